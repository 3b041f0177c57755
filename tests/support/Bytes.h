#pragma once
// Byte layouts written out by hand, apart from the code under test: the
// little-endian fields of stored formats in byte strings, vectors or arrays,
// and UTF-16 texts as bytes in either order.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// Writes the `count` low bytes of `v` at `at`, low byte first. A field that
// would reach past the end of a sized buffer throws (the test fails) rather
// than write beyond it: a hand-made layout shorter than the test thinks.
template <class Bytes>
void SetLeAt(Bytes& bytes, size_t at, uint32_t v, size_t count) {
  if constexpr (requires { bytes.size(); }) {
    if (at > bytes.size() || count > bytes.size() - at) throw std::out_of_range("field past the end of the bytes");
  }
  using Unit = std::remove_cvref_t<decltype(bytes[0])>;
  for (size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<Unit>(v >> (8 * i));
}

template <class Bytes>
void SetLe16At(Bytes& bytes, size_t at, uint16_t v) {
  SetLeAt(bytes, at, v, 2);
}

template <class Bytes>
void SetLe32At(Bytes& bytes, size_t at, uint32_t v) {
  SetLeAt(bytes, at, v, 4);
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
