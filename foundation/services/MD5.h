#pragma once
// MD5 digests (RFC 1321). The program uses them to recognise unchanged data:
// language-pack and cache digests, published files that need no upload,
// picture files, document passwords. The digest is 16 bytes; an all-zero
// digest means "no digest" to the callers that store one.

#include <array>
#include <cstddef>
#include <cstdint>

class TextBuffer;

// The running state of one digest. The byte count is kept as two 32-bit
// halves, as the program has always kept it.
struct Md5Context {
  uint32_t countLow = 0;   // bytes fed so far, low 32 bits
  uint32_t countHigh = 0;  // bytes fed so far, high 32 bits
  uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  uint8_t block[64] = {};  // bytes of the block not yet complete
};

inline constexpr int kMd5DigestSize = 16;

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const void* bytes, size_t length);
// Pads, appends the bit count and writes the 16-byte digest. The context is
// spent afterwards: Md5Init it before feeding it again.
void Md5Final(Md5Context& context, uint8_t out[16]);

// One-shot digests.
void Md5OfBuffer(uint8_t out[16], const void* bytes, size_t length);
// An 8-bit text without its terminator; a null text digests as empty.
void Md5OfText(uint8_t out[16], const char* text);
// All counted bytes of the buffer; an empty buffer gives the all-zero digest
// (the program's "no digest"), not the digest of no bytes.
void Md5OfTextBuffer(uint8_t out[16], const TextBuffer& buffer);

// Exactly 32 hexadecimal digits (either case) and nothing after them into 16
// bytes; returns 1. Anything else (a bad digit, a short or longer text, null)
// zeroes the digest and returns 0.
int Md5FromHex(uint8_t out[16], const char* text);

// The digest as 32 lower-case hexadecimal digits and a terminator, the form
// md5sum prints.
void Md5ToHexLower(char out[33], const uint8_t digest[16]);

// A digest object over the functions above, for callers that feed data in
// pieces.
class CMD5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  CMD5() noexcept = default;
  void Reset() noexcept { Md5Init(m_context); }
  void Update(const void* bytes, size_t length) noexcept { Md5Update(m_context, bytes, length); }
  // The digest of everything fed since the last reset; the object is reset
  // afterwards, ready for the next message.
  Digest Final() noexcept;

  static Digest Of(const void* bytes, size_t length) noexcept;

 private:
  Md5Context m_context;
};
