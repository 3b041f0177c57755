#pragma once
// XML names (the Name production of XML 1.0, fifth edition) and the repair
// that turns any text into one, shared by the writer and the GEDCOM reader so
// that every tree the program builds can be written and read back.

#include <cstddef>
#include <cstdint>
#include <string>

// The ASCII bytes of names: 2 may begin a name, 1 may only follow, 0 is no
// ASCII name byte (bytes from 0x80 on need the full check).
extern const uint8_t kXmlAsciiNameClass[256];

// True when the text is a well-formed UTF-8 XML name (":" included).
bool IsValidXmlName(const char* name, size_t length);
inline bool IsValidXmlName(const char* name) {
  size_t n = 0;
  if (name)
    while (name[n]) ++n;
  return name && IsValidXmlName(name, n);
}

// The name with every character that may not stand in a name (and every
// byte of a malformed UTF-8 sequence) replaced by '_', and '_' put in front
// when the first character may not begin a name; "_" for an empty text.
std::string MakeValidXmlName(const char* name, size_t length);

// True when the UTF-8 sequence at text (of at most `available` bytes) is a
// well-formed character that XML allows (not a surrogate, not above
// U+10FFFF, not U+FFFE or U+FFFF, no overlong form); its length then goes to
// `length` and the code point to `codePoint`.
bool ReadXmlUtf8Char(const unsigned char* text, size_t available, size_t& length, uint32_t& codePoint);
