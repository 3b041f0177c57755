/*
 * Computes MD5 digests, either piece by piece through a context or in one call over a buffer, and
 * converts digests from and to hexadecimal text. Updates add to the byte count, run whole 64-byte
 * blocks through the compression function and keep the rest in the context's block until more data
 * or the final step arrives. The final step pads that rest, adds the message length and writes out
 * the four state words. A context must be in its initial state before the first update, and the
 * one-shot functions get this from the defaults of a fresh one.
 */
#include "foundation/services/MD5.h"

#include <bit>
#include <cstring>

#include "foundation/containers/ByteOrder.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/TextBuffer.h"

namespace {

// The round functions. G is written as a sum of two disjoint masks so that
// both halves can be computed while the previous step is still finishing;
// the chain of dependent operations per step is what limits MD5's speed.
#define ZQ_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZQ_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define ZQ_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// The four step macros differ only in the mixing function: each adds it, a message word and a
// constant to a, rotates a left by s and adds b. They expand to two statements and use their
// arguments several times, so pass plain variables and do not put one under an if without braces.
#define ZQ_MD5_STEP_F(a, b, c, d, m, k, s) \
  a += ZQ_MD5_F(b, c, d) + (m) + (k);      \
  a = std::rotl(a, s) + (b)
// Where a bit of d is set the sum takes the bit of b, elsewhere that of c. The two masks never
// share a set bit, so adding them carries nothing and equals an OR.
#define ZQ_MD5_STEP_G(a, b, c, d, m, k, s)           \
  a += ((~(d)) & (c)) + ((m) + (k)) + ((d) & (b));   \
  a = std::rotl(a, s) + (b)
#define ZQ_MD5_STEP_H(a, b, c, d, m, k, s) \
  a += ZQ_MD5_H(b, c, d) + (m) + (k);      \
  a = std::rotl(a, s) + (b)
#define ZQ_MD5_STEP_I(a, b, c, d, m, k, s) \
  a += ZQ_MD5_I(b, c, d) + (m) + (k);      \
  a = std::rotl(a, s) + (b)

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void Md5Blocks(uint32_t state[4], const uint8_t* p, size_t blocks) noexcept {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, p += 64) {
    // Words are read as little-endian from any address, whatever the byte order of the machine.
    const uint32_t m0 = LoadLe32(p), m1 = LoadLe32(p + 4), m2 = LoadLe32(p + 8), m3 = LoadLe32(p + 12),
                   m4 = LoadLe32(p + 16), m5 = LoadLe32(p + 20), m6 = LoadLe32(p + 24), m7 = LoadLe32(p + 28),
                   m8 = LoadLe32(p + 32), m9 = LoadLe32(p + 36), m10 = LoadLe32(p + 40), m11 = LoadLe32(p + 44),
                   m12 = LoadLe32(p + 48), m13 = LoadLe32(p + 52), m14 = LoadLe32(p + 56), m15 = LoadLe32(p + 60);
    // The state before this block is added back after the 64 steps, so it must be saved before
    // they change a to d.
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    // Round one takes the words in order. The variables change places from step to step (a, d, c,
    // b) instead of being copied around, and after four steps each is back in its first role.
    ZQ_MD5_STEP_F(a, b, c, d, m0, 0xd76aa478u, 7);
    ZQ_MD5_STEP_F(d, a, b, c, m1, 0xe8c7b756u, 12);
    ZQ_MD5_STEP_F(c, d, a, b, m2, 0x242070dbu, 17);
    ZQ_MD5_STEP_F(b, c, d, a, m3, 0xc1bdceeeu, 22);
    ZQ_MD5_STEP_F(a, b, c, d, m4, 0xf57c0fafu, 7);
    ZQ_MD5_STEP_F(d, a, b, c, m5, 0x4787c62au, 12);
    ZQ_MD5_STEP_F(c, d, a, b, m6, 0xa8304613u, 17);
    ZQ_MD5_STEP_F(b, c, d, a, m7, 0xfd469501u, 22);
    ZQ_MD5_STEP_F(a, b, c, d, m8, 0x698098d8u, 7);
    ZQ_MD5_STEP_F(d, a, b, c, m9, 0x8b44f7afu, 12);
    ZQ_MD5_STEP_F(c, d, a, b, m10, 0xffff5bb1u, 17);
    ZQ_MD5_STEP_F(b, c, d, a, m11, 0x895cd7beu, 22);
    ZQ_MD5_STEP_F(a, b, c, d, m12, 0x6b901122u, 7);
    ZQ_MD5_STEP_F(d, a, b, c, m13, 0xfd987193u, 12);
    ZQ_MD5_STEP_F(c, d, a, b, m14, 0xa679438eu, 17);
    ZQ_MD5_STEP_F(b, c, d, a, m15, 0x49b40821u, 22);

    // Round two starts at word 1 and goes on by 5 modulo 16: 1, 6, 11, 0, 5 and so on. Each round
    // uses every word once.
    ZQ_MD5_STEP_G(a, b, c, d, m1, 0xf61e2562u, 5);
    ZQ_MD5_STEP_G(d, a, b, c, m6, 0xc040b340u, 9);
    ZQ_MD5_STEP_G(c, d, a, b, m11, 0x265e5a51u, 14);
    ZQ_MD5_STEP_G(b, c, d, a, m0, 0xe9b6c7aau, 20);
    ZQ_MD5_STEP_G(a, b, c, d, m5, 0xd62f105du, 5);
    ZQ_MD5_STEP_G(d, a, b, c, m10, 0x02441453u, 9);
    ZQ_MD5_STEP_G(c, d, a, b, m15, 0xd8a1e681u, 14);
    ZQ_MD5_STEP_G(b, c, d, a, m4, 0xe7d3fbc8u, 20);
    ZQ_MD5_STEP_G(a, b, c, d, m9, 0x21e1cde6u, 5);
    ZQ_MD5_STEP_G(d, a, b, c, m14, 0xc33707d6u, 9);
    ZQ_MD5_STEP_G(c, d, a, b, m3, 0xf4d50d87u, 14);
    ZQ_MD5_STEP_G(b, c, d, a, m8, 0x455a14edu, 20);
    ZQ_MD5_STEP_G(a, b, c, d, m13, 0xa9e3e905u, 5);
    ZQ_MD5_STEP_G(d, a, b, c, m2, 0xfcefa3f8u, 9);
    ZQ_MD5_STEP_G(c, d, a, b, m7, 0x676f02d9u, 14);
    ZQ_MD5_STEP_G(b, c, d, a, m12, 0x8d2a4c8au, 20);

    // Round three starts at word 5 and goes on by 3 modulo 16: 5, 8, 11, 14, 1.
    ZQ_MD5_STEP_H(a, b, c, d, m5, 0xfffa3942u, 4);
    ZQ_MD5_STEP_H(d, a, b, c, m8, 0x8771f681u, 11);
    ZQ_MD5_STEP_H(c, d, a, b, m11, 0x6d9d6122u, 16);
    ZQ_MD5_STEP_H(b, c, d, a, m14, 0xfde5380cu, 23);
    ZQ_MD5_STEP_H(a, b, c, d, m1, 0xa4beea44u, 4);
    ZQ_MD5_STEP_H(d, a, b, c, m4, 0x4bdecfa9u, 11);
    ZQ_MD5_STEP_H(c, d, a, b, m7, 0xf6bb4b60u, 16);
    ZQ_MD5_STEP_H(b, c, d, a, m10, 0xbebfbc70u, 23);
    ZQ_MD5_STEP_H(a, b, c, d, m13, 0x289b7ec6u, 4);
    ZQ_MD5_STEP_H(d, a, b, c, m0, 0xeaa127fau, 11);
    ZQ_MD5_STEP_H(c, d, a, b, m3, 0xd4ef3085u, 16);
    ZQ_MD5_STEP_H(b, c, d, a, m6, 0x04881d05u, 23);
    ZQ_MD5_STEP_H(a, b, c, d, m9, 0xd9d4d039u, 4);
    ZQ_MD5_STEP_H(d, a, b, c, m12, 0xe6db99e5u, 11);
    ZQ_MD5_STEP_H(c, d, a, b, m15, 0x1fa27cf8u, 16);
    ZQ_MD5_STEP_H(b, c, d, a, m2, 0xc4ac5665u, 23);

    // Round four starts at word 0 and goes on by 7 modulo 16: 0, 7, 14, 5, 12.
    ZQ_MD5_STEP_I(a, b, c, d, m0, 0xf4292244u, 6);
    ZQ_MD5_STEP_I(d, a, b, c, m7, 0x432aff97u, 10);
    ZQ_MD5_STEP_I(c, d, a, b, m14, 0xab9423a7u, 15);
    ZQ_MD5_STEP_I(b, c, d, a, m5, 0xfc93a039u, 21);
    ZQ_MD5_STEP_I(a, b, c, d, m12, 0x655b59c3u, 6);
    ZQ_MD5_STEP_I(d, a, b, c, m3, 0x8f0ccc92u, 10);
    ZQ_MD5_STEP_I(c, d, a, b, m10, 0xffeff47du, 15);
    ZQ_MD5_STEP_I(b, c, d, a, m1, 0x85845dd1u, 21);
    ZQ_MD5_STEP_I(a, b, c, d, m8, 0x6fa87e4fu, 6);
    ZQ_MD5_STEP_I(d, a, b, c, m15, 0xfe2ce6e0u, 10);
    ZQ_MD5_STEP_I(c, d, a, b, m6, 0xa3014314u, 15);
    ZQ_MD5_STEP_I(b, c, d, a, m13, 0x4e0811a1u, 21);
    ZQ_MD5_STEP_I(a, b, c, d, m4, 0xf7537e82u, 6);
    ZQ_MD5_STEP_I(d, a, b, c, m11, 0xbd3af235u, 10);
    ZQ_MD5_STEP_I(c, d, a, b, m2, 0x2ad7d2bbu, 15);
    ZQ_MD5_STEP_I(b, c, d, a, m9, 0xeb86d391u, 21);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef ZQ_MD5_F
#undef ZQ_MD5_H
#undef ZQ_MD5_I
#undef ZQ_MD5_STEP_F
#undef ZQ_MD5_STEP_G
#undef ZQ_MD5_STEP_H
#undef ZQ_MD5_STEP_I

inline uint64_t ByteCount(const Md5Context& context) noexcept {
  return (static_cast<uint64_t>(context.countHigh) << 32) | context.countLow;
}

}  // namespace

void Md5Init(Md5Context& context) { context = Md5Context{}; }

void Md5Update(Md5Context& context, const void* bytes, size_t length) {
  // Returning here also allows a null pointer with length 0, as memcpy is then never reached.
  if (length == 0) return;
  const auto* p = static_cast<const uint8_t*>(bytes);
  const uint64_t before = ByteCount(context);
  const uint64_t after = before + length;
  context.countLow = static_cast<uint32_t>(after);
  context.countHigh = static_cast<uint32_t>(after >> 32);

  // The low six bits of the old count tell how many bytes wait in the block, so the fill level
  // needs no field of its own. With 60 bytes waiting and 10 arriving, 4 complete the block, it is
  // digested, and the other 6 start the next one.
  size_t used = static_cast<size_t>(before & 63);
  if (used != 0) {
    const size_t take = 64 - used;
    if (length < take) {
      std::memcpy(context.block + used, p, length);
      return;
    }
    std::memcpy(context.block + used, p, take);
    Md5Blocks(context.state, context.block, 1);
    p += take;
    length -= take;
  }
  // Whole blocks are digested where they lie, without a copy.
  const size_t blocks = length / 64;
  if (blocks != 0) {
    Md5Blocks(context.state, p, blocks);
    p += blocks * 64;
    length -= blocks * 64;
  }
  // Fewer than 64 bytes are left and the block is empty at this point, either from the start or
  // because it was just digested, so they go to its beginning.
  if (length != 0) std::memcpy(context.block, p, length);
}

void Md5Final(Md5Context& context, uint8_t out[16]) {
  // MD5 appends the length in bits modulo 2^64, so losing the top three bits in the shift is
  // correct.
  const uint64_t bits = ByteCount(context) << 3;
  const size_t used = static_cast<size_t>(ByteCount(context) & 63);
  // Zeroed, so the padding between the 0x80 byte and the length is already there. Two blocks are
  // enough for the longest rest of 63 bytes.
  uint8_t tail[128] = {};
  std::memcpy(tail, context.block, used);
  tail[used] = 0x80;
  // The length goes into the last 8 bytes of the block that still has room
  // for them after the 0x80 byte.
  const size_t tailBlocks = used < 56 ? 1 : 2;
  // The length is stored lowest byte first. With 55 bytes left the 0x80 byte lands at 55 and the
  // length at 56 to 63 of one block; with 56 left there is no room, and it goes to 120 to 127 of a
  // second one.
  for (int i = 0; i < 8; ++i) tail[tailBlocks * 64 - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  Md5Blocks(context.state, tail, tailBlocks);
  for (int i = 0; i < 4; ++i) StoreLe32(out + 4 * i, context.state[i]);
  // The spent context no longer holds the message.
  std::memset(context.block, 0, sizeof context.block);
}

void Md5OfBuffer(uint8_t out[16], const void* bytes, size_t length) {
  Md5Context context;
  Md5Update(context, bytes, length);
  Md5Final(context, out);
}

void Md5OfText(uint8_t out[16], const char* text) {
  Md5OfBuffer(out, text, text ? std::strlen(text) : 0);
}

void Md5OfTextBuffer(uint8_t out[16], const TextBuffer& buffer) {
  const int32_t length = buffer.GetLength();
  if (length <= 0) {
    std::memset(out, 0, 16);
    return;
  }
  Md5OfBuffer(out, buffer.GetData(), static_cast<size_t>(length));
}

int Md5FromHex(uint8_t out[16], const char* text) {
  uint8_t digest[16];
  // Parsed into a local array first, so a text that fails halfway leaves none of its bytes in the
  // result.
  if (!ParseHexBytes(text, digest, sizeof digest)) {
    std::memset(out, 0, 16);
    return 0;
  }
  std::memcpy(out, digest, 16);
  return 1;
}

void Md5ToHexLower(char out[33], const uint8_t digest[16]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first: 0xAF becomes "af".
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  out[32] = '\0';
}

CMD5::Digest CMD5::Final() noexcept {
  Digest digest;
  Md5Final(m_context, digest.data());
  // Puts the count and state back to their start values; without this the next message would
  // continue from the finished one.
  Md5Init(m_context);
  return digest;
}

CMD5::Digest CMD5::Of(const void* bytes, size_t length) noexcept {
  Digest digest;
  Md5OfBuffer(digest.data(), bytes, length);
  return digest;
}
