#pragma once
// Tag names: the names of custom tags and of elements the document loader
// keeps. A name starts with an ASCII letter or '_' and goes on with ASCII
// letters, digits, '.' and '_'. The check answers the message id of the
// first rule broken, so callers can show it as it stands.

#include <cstdint>
#include <string>

enum : uint32_t {
  kTagNameEmpty = 0x6161045D,         // "msgTagNameEmpty"
  kTagNameAlphaStart = 0x6161045E,    // "msgTagNameAlphaStart"
  kTagNameAlphaNumeric = 0x6161045F,  // "msgTagNameAlphaNumeric"
};

// 0 for a valid name (UTF-8), else one of the three ids above.
uint32_t CheckTagName(const char* name);
// Repairs a name in place: a first character that may not start a name
// becomes '_', every later character that may not follow becomes '_'. A
// character beyond ASCII is one character: its UTF-8 bytes become a single
// '_'. An empty name becomes "_".
void MakeTagName(std::string& name);
