#pragma once
// What the HTML-text decoder and the XML parser read alike: character
// references, and the searches for the ends of comments, sections and
// instructions. Inline, because both call them from their inner loops.

#include <cstddef>
#include <cstdint>
#include <cstring>

// The first place of the n bytes seq in [p, end), or null.
inline const char* FindSequence(const char* p, const char* end, const char* seq, size_t n) {
  if (end - p < static_cast<ptrdiff_t>(n)) return nullptr;
  return static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), seq, n));
}

// Reads the reference at p ('&'): the named entities for blank (nbsp), '&',
// '"', '\'', '<', '>', and decimal or hexadecimal ("&#x41;", "&#0x41;")
// character references up to U+10FFFF that are not surrogates. Sets the
// code point (0 for a reference to character 0, which the callers drop) and
// the bytes read; false for anything else.
inline bool ReadCharacterReference(const char* p, const char* end, uint32_t& codePoint, size_t& length) {
  const size_t available = static_cast<size_t>(end - p);
  if (available >= 3 && p[1] == '#') {
    const char* q = p + 2;
    uint32_t base = 10;
    if (*q == 'x' || *q == 'X') {
      base = 16;
      ++q;
    } else if (end - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
      base = 16;
      q += 2;
    }
    uint32_t value = 0;
    const char* digits = q;
    for (; q < end; ++q) {
      const auto c = static_cast<unsigned char>(*q);
      uint32_t digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') digit = (c | 0x20) - 'a' + 10;
      else break;
      value = value * base + digit;
      if (value > 0x10FFFF) return false;  // also stops any overflow
    }
    if (q == digits || q >= end || *q != ';') return false;
    if (value >= 0xD800 && value <= 0xDFFF) return false;
    codePoint = value;
    length = static_cast<size_t>(q + 1 - p);
    return true;
  }
  if (available < 2) return false;
  auto is = [p, available](const char* name, size_t n) { return available >= n && std::memcmp(p + 1, name, n - 1) == 0; };
  char value;
  switch (p[1]) {
    case 'a':
      if (is("amp;", 5)) value = '&', length = 5;
      else if (is("apos;", 6)) value = '\'', length = 6;
      else return false;
      break;
    case 'l':
      if (!is("lt;", 4)) return false;
      value = '<', length = 4;
      break;
    case 'g':
      if (!is("gt;", 4)) return false;
      value = '>', length = 4;
      break;
    case 'q':
      if (!is("quot;", 6)) return false;
      value = '"', length = 6;
      break;
    case 'n':
      if (!is("nbsp;", 6)) return false;
      value = ' ', length = 6;
      break;
    default:
      return false;
  }
  codePoint = static_cast<unsigned char>(value);
  return true;
}
