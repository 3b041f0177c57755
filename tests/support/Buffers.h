#pragma once
// The contents of a text buffer as plain strings, for comparing in tests.

#include <cstddef>
#include <string>

#include "foundation/text/TextBuffer.h"

namespace testsupport {

// Every byte of the buffer (a terminator counts when the length does).
inline std::string BytesOf(const TextBuffer& buffer) {
  return buffer.GetLength() > 0 ? std::string(buffer.GetChars(), static_cast<size_t>(buffer.GetLength()))
                                : std::string();
}

// Every UTF-16 unit of a buffer in the wide convention (an odd last byte is
// left out).
inline std::u16string WideOf(const TextBuffer& buffer) {
  return buffer.GetLength() > 1 ? std::u16string(buffer.GetWideChars(), static_cast<size_t>(buffer.GetLength() / 2))
                                : std::u16string();
}

}  // namespace testsupport
