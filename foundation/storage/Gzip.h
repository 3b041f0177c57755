#pragma once
// gzip: members written for upload bodies, and bodies of downloads that the
// server sent gzip-encoded. The member layout is the program's own framing
// around zlib's deflate data:
//
//   1F 8B 08 00 00 00 00 00 00 03   ID1 ID2, deflate, no flags, mtime 0, XFL 0, OS 3 (Unix)
//   raw deflate data
//   CRC-32 of the data, ISIZE (the length mod 2^32), each 4 bytes little-endian
//
// The deflate data is compressed straight into place: zlib's output begins
// two bytes before it, so that its 2-byte header falls on the XFL and OS
// bytes, which are written afterwards, and its Adler-32 on the trailer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/storage/Compression.h"

class TextBuffer;

// The room GzipCompress asks of its caller for `length` bytes:
// length + length / 256 + 32.
size_t GzipBound(size_t length);

// One gzip member of the source at `destination`. *destinationLength gives
// the room (at least GzipBound(length)) and receives the member's size (the
// zlib output size + 12). False when zlib failed or the room was too small.
bool GzipCompress(const void* source, size_t length, void* destination, size_t* destinationLength);

// The buffer's contents become the gzip member of the source. The old
// contents are moved aside first, so the source may lie in this very buffer.
// A length of 0 or less empties the buffer. False (and the buffer empty)
// when compression failed.
bool SetGzip(TextBuffer& buffer, const void* source, int32_t length);
// SetGzip of the buffer's own bytes (before an upload with a gzip body).
bool GzipSelf(TextBuffer& buffer);

// Decodes a body that was sent gzip-encoded (one or more gzip members; a
// zlib stream is recognised too) block by block into a text buffer. The
// stream must come to its end: a damaged stream, bytes after its end that
// do not start another member, or a body that stops before the end is an
// error, never a shorter body.
class GzipBodyDecoder {
 public:
  // `maxSize` caps the decoded size (a small body may claim to inflate to
  // gigabytes).
  explicit GzipBodyDecoder(size_t maxSize = kMaxInflatedBody) noexcept : m_maxSize(maxSize) {}

  // Appends the bytes that one block of the body inflates to. 0, 13 for a
  // damaged stream or bytes after its end, 8 when the decoded body would
  // pass the cap or the buffer's largest size, 14 when zlib ran out of
  // memory. After an error the
  // decoder refuses every further block with the same error.
  uint32_t Feed(TextBuffer& out, const void* block, size_t length);
  // After the last block: 0 when the stream ended (or no byte came at all),
  // 13 when it was cut off, else the error already given by Feed.
  uint32_t Finish();

  // Bytes of the body taken in so far.
  uint64_t InputBytes() const noexcept { return m_input; }

 private:
  InflateStream m_stream;
  size_t m_maxSize;
  uint64_t m_input = 0;
  uint64_t m_output = 0;
  uint32_t m_error = 0;
  bool m_started = false;
  bool m_ended = false;
};

// A whole gzip-encoded body (gzip members or a zlib stream) decoded and
// appended to `out`: 0, 13 damaged or cut, 8 above the cap.
uint32_t GunzipBuffer(TextBuffer& out, const void* data, size_t length, size_t maxSize = kMaxInflatedBody);

// The response side of an HTTP request, as ReadHttpBody reads it. The online
// subsystem gives its requests this shape; tests give buffers.
class IHttpBodySource {
 public:
  virtual ~IHttpBodySource() = default;
  // The value of the response header Content-Encoding; false when the
  // response has none.
  virtual bool QueryContentEncoding(std::string& value) = 0;
  // Reads the next bytes of the body, at most `room`; `got` is 0 at the end
  // of the body. 0, or the error of the transfer.
  virtual uint32_t ReadBody(void* out, uint32_t room, uint32_t& got) = 0;
};

// Appends a response body to the buffer, reading it in blocks of up to 16 KB. With `acceptGzip` and a Content-Encoding of "gzip" (any case) the
// body is inflated as it arrives. The buffer is terminated after the body.
// 0, the transfer's error, or the decoder's (13 for a damaged or unfinished
// gzip body; 8 above the cap). On an error the bytes appended so far stay in
// the buffer, so the caller can show them, but the result says the body is
// not whole. `maxSize` caps the body as it ends up in the buffer.
uint32_t ReadHttpBody(TextBuffer& buffer, IHttpBodySource& request, bool acceptGzip,
                      size_t maxSize = kMaxInflatedBody);
