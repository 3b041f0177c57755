/*
 * Tests text against the XML name rules and rewrites text that breaks them. ReadXmlUtf8Char
 * decodes and vets one character at a time; IsValidXmlName and MakeValidXmlName walk a name with
 * it and ask the two code point tests whether each character may begin or continue a name. An
 * ASCII class table built at compile time settles common names without decoding, and is also
 * copied into an array that other files can read.
 */
#include "foundation/xml/XmlNames.h"

namespace {

// Bytes not set here stay 0, those from 0x80 on included, so the quick check in IsValidXmlName
// stops at them and leaves them to the decoder.
constexpr struct AsciiNameTable {
  uint8_t byte[256] = {};
  constexpr AsciiNameTable() {
    for (int c = 'a'; c <= 'z'; ++c) byte[c] = 2;
    for (int c = 'A'; c <= 'Z'; ++c) byte[c] = 2;
    byte[static_cast<int>('_')] = byte[static_cast<int>(':')] = 2;
    for (int c = '0'; c <= '9'; ++c) byte[c] = 1;
    byte[static_cast<int>('-')] = byte[static_cast<int>('.')] = 1;
  }
} kAscii;

bool IsNameStartCodePoint(uint32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameCodePoint(uint32_t c) {
  if (IsNameStartCodePoint(c)) return true;
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

}  // namespace

// Each row expands to 16 constant expressions, so the array is filled before any code runs and
// other static initializers may read it.
const uint8_t kXmlAsciiNameClass[256] = {
#define ZQ_ROW(r)                                                                                               \
  kAscii.byte[r + 0], kAscii.byte[r + 1], kAscii.byte[r + 2], kAscii.byte[r + 3], kAscii.byte[r + 4],           \
      kAscii.byte[r + 5], kAscii.byte[r + 6], kAscii.byte[r + 7], kAscii.byte[r + 8], kAscii.byte[r + 9],       \
      kAscii.byte[r + 10], kAscii.byte[r + 11], kAscii.byte[r + 12], kAscii.byte[r + 13], kAscii.byte[r + 14], \
      kAscii.byte[r + 15]
    ZQ_ROW(0x00), ZQ_ROW(0x10), ZQ_ROW(0x20), ZQ_ROW(0x30), ZQ_ROW(0x40), ZQ_ROW(0x50), ZQ_ROW(0x60), ZQ_ROW(0x70),
    ZQ_ROW(0x80), ZQ_ROW(0x90), ZQ_ROW(0xA0), ZQ_ROW(0xB0), ZQ_ROW(0xC0), ZQ_ROW(0xD0), ZQ_ROW(0xE0), ZQ_ROW(0xF0),
#undef ZQ_ROW
};

bool ReadXmlUtf8Char(const unsigned char* text, size_t available, size_t& length, uint32_t& codePoint) {
  if (available == 0) return false;
  const unsigned char c = text[0];
  if (c < 0x80) {
    length = 1;
    codePoint = c;
    return true;
  }
  size_t n;
  uint32_t value;
  // The smallest code point that needs n bytes. E0 80 80 decodes to 0, which is below 0x800, so it
  // is refused as overlong.
  uint32_t minimum;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    value = c & 0x1F;
    minimum = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    value = c & 0x0F;
    minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    value = c & 0x07;
    minimum = 0x10000;
  } else {
    return false;
  }
  if (available < n) return false;
  for (size_t i = 1; i < n; ++i) {
    if ((text[i] & 0xC0) != 0x80) return false;
    // Each continuation byte adds six low bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    value = (value << 6) | (text[i] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF) return false;
  if (value >= 0xD800 && value <= 0xDFFF) return false;
  if (value == 0xFFFE || value == 0xFFFF) return false;
  length = n;
  codePoint = value;
  return true;
}

bool IsValidXmlName(const char* name, size_t length) {
  if (!name || length == 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  // Most names are ASCII letters, digits and a few marks.
  if (kAscii.byte[p[0]] == 2) {
    size_t i = 1;
    while (i < length && kAscii.byte[p[i]] != 0) ++i;
    // A byte of class 0 may still be part of a valid non-ASCII name, so the full check then starts
    // over from the first byte.
    if (i == length) return true;
  }
  size_t at = 0;
  bool first = true;
  while (at < length) {
    size_t n = 0;
    uint32_t c = 0;
    if (!ReadXmlUtf8Char(p + at, length - at, n, c)) return false;
    if (first ? !IsNameStartCodePoint(c) : !IsNameCodePoint(c)) return false;
    first = false;
    at += n;
  }
  return true;
}

std::string MakeValidXmlName(const char* name, size_t length) {
  std::string out;
  if (!name || length == 0) return "_";
  // The result is at most one byte longer: a replacement never grows the text, and '_' goes in
  // front at most once.
  out.reserve(length + 1);
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  size_t at = 0;
  bool first = true;
  while (at < length) {
    size_t n = 0;
    uint32_t c = 0;
    if (!ReadXmlUtf8Char(p + at, length - at, n, c)) {
      // One byte of a malformed sequence at a time, so that the rest of the
      // name keeps its characters.
      out += '_';
      at += 1;
      first = false;
      continue;
    }
    if (first && !IsNameStartCodePoint(c)) {
      out += '_';
      // A character that may follow but not begin is kept behind the '_', so "1a" becomes "_1a";
      // one that fits nowhere is replaced, so " a" becomes "_a".
      if (IsNameCodePoint(c)) out.append(name + at, n);
    } else if (!IsNameCodePoint(c)) {
      out += '_';
    } else {
      out.append(name + at, n);
    }
    first = false;
    at += n;
  }
  return out;
}
