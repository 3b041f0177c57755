#pragma once
// A packed text (foundation/PackedText.h) decoded for comparing in tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"

namespace testsupport {

// The text's UTF-16 units; the decoder's count must match where the
// terminator lies.
inline std::u16string Decode(const char* packed) {
  std::vector<char16_t> out(static_cast<size_t>(PackedTextDecodedSize(packed)) / 2 + 1);
  int32_t units = -1;
  DecodePackedText(out.data(), packed, &units);
  EXPECT_EQ(units, static_cast<int32_t>(std::char_traits<char16_t>::length(out.data())));
  return std::u16string(out.data(), static_cast<size_t>(units));
}

// A UTF-8 text in the packed form the model's setters take.
inline std::string Packed(const char* utf8) {
  TextBuffer text;
  AppendPackedUtf8(text, utf8);
  return std::string(text.CStr(), static_cast<size_t>(text.GetLength()));
}

}  // namespace testsupport
