#pragma once
// Byte layouts written out by hand, apart from the code under test: the
// little-endian fields of stored formats in byte strings, vectors or arrays,
// and UTF-16 texts as bytes in either order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testsupport {

template <class Bytes>
uint16_t Le16At(const Bytes& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

template <class Bytes>
uint32_t Le32At(const Bytes& bytes, size_t at) {
  return Le16At(bytes, at) | (static_cast<uint32_t>(Le16At(bytes, at + 2)) << 16);
}

template <class Bytes>
void SetLe16At(Bytes& bytes, size_t at, uint16_t v) {
  using Unit = std::remove_cvref_t<decltype(bytes[0])>;
  for (size_t i = 0; i < 2; ++i) bytes[at + i] = static_cast<Unit>(v >> (8 * i));
}

template <class Bytes>
void SetLe32At(Bytes& bytes, size_t at, uint32_t v) {
  using Unit = std::remove_cvref_t<decltype(bytes[0])>;
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<Unit>(v >> (8 * i));
}

// The four bytes of a 32-bit word, low byte first.
inline std::string Le32Bytes(uint32_t v) {
  std::string out(4, '\0');
  SetLe32At(out, 0, v);
  return out;
}

// A UTF-16 text as bytes, without a terminator.
inline std::string Utf16LeBytes(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}
inline std::string Utf16BeBytes(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
  return out;
}

// A UTF-16 text as a stored string value holds it: little-endian, with the
// terminator unless told otherwise.
inline std::vector<uint8_t> Utf16LeValue(std::u16string_view text, bool terminator = true) {
  std::string bytes = Utf16LeBytes(text);
  if (terminator) bytes.append(2, '\0');
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace testsupport
