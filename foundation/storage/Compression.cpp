#include "foundation/storage/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "platform/Errors.h"

// zlib is the program's named dependency for deflate; this file is the only
// one that calls it, so the rest of the program deals in the error numbers
// and the small stream object declared in the header.

namespace {

constexpr size_t kMaxChunk = UINT_MAX;

uint32_t ErrorOfZlib(int rc) {
  switch (rc) {
    case Z_OK:
    case Z_STREAM_END:
      return err::Success;
    case Z_BUF_ERROR:
      return err::InsufficientBuffer;
    case Z_MEM_ERROR:
      return err::OutOfMemory;
    case Z_DATA_ERROR:
    case Z_NEED_DICT:
      return err::InvalidData;
    default:
      return kErrorInternal;
  }
}

}  // namespace

bool CompressBuffer(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) {
  if (!destinationLength || !destination) return false;
  if (!source && sourceLength != 0) return false;
  static const Bytef kNothing = 0;
  uLongf room = static_cast<uLongf>(*destinationLength);
  int rc = ::compress(static_cast<Bytef*>(destination), &room,
                      source ? static_cast<const Bytef*>(source) : &kNothing, static_cast<uLong>(sourceLength));
  if (rc != Z_OK) return false;
  *destinationLength = static_cast<size_t>(room);
  return true;
}

bool DeflateRawBuffer(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) {
  if (!destinationLength || !destination) return false;
  if (!source && sourceLength != 0) return false;
  if (sourceLength > kMaxChunk || *destinationLength > kMaxChunk) return false;
  z_stream zs{};
  // The settings compress() uses, less the wrapper.
  if (::deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  static const Bytef kNothing = 0;
  zs.next_in = source ? const_cast<Bytef*>(static_cast<const Bytef*>(source)) : const_cast<Bytef*>(&kNothing);
  zs.avail_in = static_cast<uInt>(sourceLength);
  zs.next_out = static_cast<Bytef*>(destination);
  zs.avail_out = static_cast<uInt>(*destinationLength);
  const int rc = ::deflate(&zs, Z_FINISH);
  const size_t written = static_cast<size_t>(zs.total_out);
  ::deflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  *destinationLength = written;
  return true;
}

size_t CompressBufferBound(size_t sourceLength) { return static_cast<size_t>(::compressBound(sourceLength)); }

uint32_t UncompressBuffer(void* destination, size_t* destinationLength, const void* source, size_t sourceLength) {
  if (!destinationLength) return err::InvalidParameter;
  if (!source || sourceLength == 0) return err::InvalidData;
  uint8_t scratch = 0;
  // zlib refuses a null output even when no room is asked for.
  Bytef* out = destination ? static_cast<Bytef*>(destination) : &scratch;
  uLongf room = destination ? static_cast<uLongf>(*destinationLength) : 0;
  uLong used = static_cast<uLong>(sourceLength);
  int rc = ::uncompress2(out, &room, static_cast<const Bytef*>(source), &used);
  if (rc != Z_OK) return ErrorOfZlib(rc);
  *destinationLength = static_cast<size_t>(room);
  return err::Success;
}

uint32_t Crc32Continue(uint32_t crc, const void* data, size_t length) {
  const auto* p = static_cast<const Bytef*>(data);
  uLong value = crc;
  if (!p) return crc;
  // crc32_z takes a size_t length; no piecing needed.
  value = ::crc32_z(value, p, length);
  return static_cast<uint32_t>(value);
}

uint32_t Crc32Update(const void* data, size_t length) { return Crc32Continue(0, data, length); }

uint32_t InflateRaw(void* out, size_t outLength, const void* in, size_t inLength, size_t* consumed) {
  if (consumed) *consumed = 0;
  if (outLength > kMaxChunk || inLength > kMaxChunk) return err::InvalidData;
  if (!in && inLength != 0) return err::InvalidData;
  z_stream zs{};
  int rc = ::inflateInit2(&zs, -MAX_WBITS);
  if (rc != Z_OK) return rc == Z_MEM_ERROR ? err::OutOfMemory : kErrorInternal;
  static const Bytef kNoInput = 0;
  uint8_t scratch = 0;
  zs.next_in = in ? const_cast<Bytef*>(static_cast<const Bytef*>(in)) : const_cast<Bytef*>(&kNoInput);
  zs.avail_in = static_cast<uInt>(inLength);
  zs.next_out = outLength ? static_cast<Bytef*>(out) : &scratch;
  zs.avail_out = static_cast<uInt>(outLength);
  rc = ::inflate(&zs, Z_FINISH);
  if (rc != Z_STREAM_END && zs.avail_out == 0 && rc != Z_DATA_ERROR && rc != Z_MEM_ERROR) {
    // The room is full but the stream has not said it ended: one more byte
    // of room tells an end code still to be read from data that goes on.
    zs.next_out = &scratch;
    zs.avail_out = 1;
    rc = ::inflate(&zs, Z_FINISH);
    if (zs.avail_out == 0) rc = Z_DATA_ERROR;  // longer than stated
  }
  uint32_t result = err::Success;
  if (rc == Z_MEM_ERROR) result = err::OutOfMemory;
  else if (rc != Z_STREAM_END || zs.total_out != outLength) result = err::InvalidData;
  if (consumed) *consumed = static_cast<size_t>(zs.total_in);
  ::inflateEnd(&zs);
  return result;
}

// ------------------------------------------------------------ InflateStream

struct InflateStream::State {
  z_stream zs{};
};

InflateStream::InflateStream() noexcept = default;

InflateStream::~InflateStream() { Close(); }

void InflateStream::Close() noexcept {
  if (!m_stream) return;
  ::inflateEnd(&m_stream->zs);
  delete m_stream;
  m_stream = nullptr;
}

bool InflateStream::Open(int windowBits) {
  Close();
  auto* state = new (std::nothrow) State;
  if (!state) return false;
  if (::inflateInit2(&state->zs, windowBits) != Z_OK) {
    delete state;
    return false;
  }
  m_stream = state;
  m_windowBits = windowBits;
  return true;
}

bool InflateStream::Reset() {
  if (!m_stream) return Open(m_windowBits);
  return ::inflateReset(&m_stream->zs) == Z_OK;
}

uint64_t InflateStream::TotalOut() const noexcept { return m_stream ? m_stream->zs.total_out : 0; }

InflateStream::Status InflateStream::Inflate(const uint8_t** in, size_t* inLength, uint8_t* out, size_t outRoom,
                                             size_t* produced) {
  *produced = 0;
  if (!m_stream) return kDamaged;
  z_stream& zs = m_stream->zs;
  uint8_t scratch = 0;
  for (;;) {
    uInt inChunk = static_cast<uInt>(std::min(*inLength, kMaxChunk));
    uInt outChunk = static_cast<uInt>(std::min(outRoom - *produced, kMaxChunk));
    zs.next_in = const_cast<Bytef*>(*in ? *in : &scratch);
    zs.avail_in = inChunk;
    zs.next_out = outChunk ? out + *produced : &scratch;
    zs.avail_out = outChunk;
    int rc = ::inflate(&zs, Z_SYNC_FLUSH);
    size_t took = inChunk - zs.avail_in;
    size_t gave = outChunk - zs.avail_out;
    *in += took;
    *inLength -= took;
    *produced += gave;
    if (rc == Z_STREAM_END) return kEnded;
    if (rc == Z_MEM_ERROR) return kNoMemory;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return kDamaged;
    // Z_BUF_ERROR only says that no progress was possible: input or room ran
    // out, which the caller sees in the counts.
    if (*inLength == 0 || *produced == outRoom || (took == 0 && gave == 0)) return kMore;
  }
}
