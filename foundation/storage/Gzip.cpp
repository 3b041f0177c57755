#include "foundation/storage/Gzip.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/containers/ByteOrder.h"
#include "foundation/text/TextBuffer.h"
#include "platform/Errors.h"

namespace {

// No flags, no time, XFL 0 (the default level) and OS 3 (Unix): the header
// zlib itself writes, so that tools see a plain member from this system.
constexpr uint8_t kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};

// Room for one block of the body: generous for short blocks, whose
// compression ratio is least known, and proportional for the rest.
size_t RoomForBlock(size_t length) { return length < 1800 ? length * 4 + 1024 : length * 8 + 2048; }

}  // namespace

size_t GzipBound(size_t length) { return length + length / 256 + 32; }

bool GzipCompress(const void* source, size_t length, void* destination, size_t* destinationLength) {
  if (!destination || !destinationLength) return false;
  const size_t room = *destinationLength;
  // Eight bytes before zlib's output, four after its Adler-32 for ISIZE.
  if (room < 8 + 12 + 4) return false;
  auto* out = static_cast<uint8_t*>(destination);
  size_t zlibSize = room - 12;
  if (!CompressBuffer(source, length, out + 8, &zlibSize) || zlibSize < 6) return false;
  // zlib's header lands on bytes 8 and 9 and is overwritten here.
  std::memcpy(out, kGzipHeader, sizeof kGzipHeader);
  uint8_t* trailer = out + 8 + zlibSize - 4;  // over the Adler-32
  StoreLe32(trailer, Crc32Update(source, length));
  StoreLe32(trailer + 4, static_cast<uint32_t>(length));
  *destinationLength = zlibSize + 12;
  return true;
}

bool SetGzip(TextBuffer& buffer, const void* source, int32_t length) {
  TextBuffer old;
  old.TakeOver(buffer);  // keeps a source inside the buffer readable
  if (length <= 0) return true;
  size_t room = GzipBound(static_cast<size_t>(length));
  char* out = buffer.ResetWithCapacity(static_cast<int32_t>(std::min<size_t>(room, INT32_MAX)));
  size_t n = static_cast<size_t>(buffer.GetCapacity());
  if (!GzipCompress(source, static_cast<size_t>(length), out, &n)) {
    buffer.Clear();
    return false;
  }
  buffer.AddLength(static_cast<int32_t>(n));
  return true;
}

bool GzipSelf(TextBuffer& buffer) { return SetGzip(buffer, buffer.GetChars(), buffer.GetLength()); }

// ---------------------------------------------------------- GzipBodyDecoder

uint32_t GzipBodyDecoder::Feed(TextBuffer& out, const void* block, size_t length) {
  if (m_error) return m_error;
  if (length == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(block);
  m_input += length;
  if (!m_started) {
    m_started = true;
    if (!m_stream.Open(47)) return m_error = err::OutOfMemory;
  }
  while (length > 0 || !m_ended) {
    if (m_ended) {
      // Only another gzip member may follow the end of one.
      if (in[0] != 0x1F) return m_error = err::InvalidData;
      if (!m_stream.Reset()) return m_error = err::OutOfMemory;
      m_ended = false;
    }
    size_t left = m_maxSize - static_cast<size_t>(m_output);
    // One byte more than the cap allows shows that the body passes it.
    size_t room = std::min(RoomForBlock(length), left + 1);
    // The buffer may already hold much: it ends at the largest block, with
    // a byte left for the terminator, and a body that passes it is refused
    // like one that passes the cap, never with bad_alloc.
    const int64_t fits = int64_t{INT32_MAX} - 1 - out.GetLength();
    if (fits <= 0) return m_error = err::NotEnoughMemory;
    room = std::min(room, static_cast<size_t>(fits));
    char* at = out.AppendRoom(static_cast<int32_t>(room));
    size_t produced = 0;
    const size_t lengthBefore = length;
    InflateStream::Status status =
        m_stream.Inflate(&in, &length, reinterpret_cast<uint8_t*>(at), room, &produced);
    out.AddLength(static_cast<int32_t>(produced));
    m_output += produced;
    if (m_output > m_maxSize) return m_error = err::NotEnoughMemory;
    if (status == InflateStream::kDamaged) return m_error = err::InvalidData;
    if (status == InflateStream::kNoMemory) return m_error = err::OutOfMemory;
    if (status == InflateStream::kEnded) {
      m_ended = true;
      continue;
    }
    if (produced == 0 && length == lengthBefore) {
      // With no input left, the previous turn filled its room exactly as the
      // block ran out and nothing was held back: wait for the next block.
      if (length == 0) break;
      return m_error = err::InvalidData;  // stuck
    }
    // The stream wants more input; a full room may still hold back output.
    if (length == 0 && produced < room) break;
  }
  return 0;
}

uint32_t GzipBodyDecoder::Finish() {
  if (m_error) return m_error;
  if (m_started && !m_ended) m_error = err::InvalidData;
  m_stream.Close();
  return m_error;
}

uint32_t GunzipBuffer(TextBuffer& out, const void* data, size_t length, size_t maxSize) {
  GzipBodyDecoder decoder(maxSize);
  if (length == 0) return err::InvalidData;
  uint32_t rc = decoder.Feed(out, data, length);
  uint32_t end = decoder.Finish();
  out.TerminateNarrow();
  return rc ? rc : end;
}

// ---------------------------------------------------------------- HTTP body

uint32_t ReadHttpBody(TextBuffer& buffer, IHttpBodySource& request, bool acceptGzip, size_t maxSize) {
  bool gzip = false;
  if (acceptGzip) {
    std::string encoding;
    if (request.QueryContentEncoding(encoding)) gzip = strcasecmp(encoding.c_str(), "gzip") == 0;
  }
  GzipBodyDecoder decoder(maxSize);
  // zlib inflates blocks of a few KB several times slower than blocks of
  // 16 KB (each call ends in its slow path), and a large answer is mostly
  // inflating.
  uint8_t block[16384];
  uint32_t result = 0;
  for (;;) {
    uint32_t got = 0;
    result = request.ReadBody(block, sizeof block, got);
    if (result != 0) break;
    if (got == 0) break;
    got = std::min<uint32_t>(got, sizeof block);
    if (!gzip) {
      if (static_cast<uint64_t>(buffer.GetLength()) + got > maxSize) {
        result = err::NotEnoughMemory;
        break;
      }
      buffer.Append(block, static_cast<int32_t>(got));
      continue;
    }
    result = decoder.Feed(buffer, block, got);
    if (result != 0) break;
  }
  if (gzip) {
    uint32_t end = decoder.Finish();
    if (result == 0) result = end;
  }
  buffer.TerminateNarrow();
  return result;
}
