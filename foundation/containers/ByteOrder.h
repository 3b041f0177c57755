#pragma once
// Fixed-size fields of the layouts that leave memory (archives, ZIP
// packages, gzip members, settings values, GUIDs, digests): little-endian
// whatever the host's order, at any alignment. And the packed count of the
// archives and text buffers: 1, 2 or 4 bytes, high byte first, whose top bits
// say the size (00xxxxxx one byte, 01xxxxxx two, 1xxxxxxx four).

#include <bit>
#include <cstdint>
#include <cstring>

inline uint16_t LoadLe16(const void* p) noexcept {
  uint16_t v;
  std::memcpy(&v, p, 2);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
  return v;
}

inline uint32_t LoadLe32(const void* p) noexcept {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline void StoreLe16(void* p, uint16_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
  std::memcpy(p, &v, 2);
}

inline void StoreLe32(void* p, uint32_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The largest value a packed count holds.
inline constexpr uint32_t kMaxPackedCount = 0x7FFFFFFF;

// Writes v as a packed count into out; returns the bytes written (1, 2 or
// 4), or 0 for a value beyond kMaxPackedCount.
inline int32_t StorePackedCount(uint8_t out[4], uint32_t v) noexcept {
  if (v < 0x40) {
    out[0] = static_cast<uint8_t>(v);
    return 1;
  }
  if (v < 0x4000) {
    out[0] = static_cast<uint8_t>(0x40 | (v >> 8));
    out[1] = static_cast<uint8_t>(v);
    return 2;
  }
  if (v > kMaxPackedCount) return 0;
  out[0] = static_cast<uint8_t>(0x80 | (v >> 24));
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
  return 4;
}

// Reads a packed count from the available bytes at p; returns the bytes it
// took, or 0 when they end inside it.
inline int32_t LoadPackedCount(const uint8_t* p, int64_t available, uint32_t& value) noexcept {
  if (available < 1) return 0;
  if (p[0] < 0x40) {
    value = p[0];
    return 1;
  }
  if (p[0] < 0x80) {
    if (available < 2) return 0;
    value = (static_cast<uint32_t>(p[0] & 0x3F) << 8) | p[1];
    return 2;
  }
  if (available < 4) return 0;
  value = (static_cast<uint32_t>(p[0] & 0x7F) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
          (static_cast<uint32_t>(p[2]) << 8) | p[3];
  return 4;
}
