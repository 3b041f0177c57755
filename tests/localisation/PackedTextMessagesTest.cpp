// A message as a packed text: the foundation's formatter packs it, the
// language layer gives its English text.

#include "foundation/text/PackedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/services/Messages.h"
#include "foundation/text/Format.h"
#include "support/PackedTexts.h"

namespace {

using testsupport::Decode;

TEST(FormatterTest, MessagesAsPackedText) {
  TextBuffer p;
  const char* packed = FormatMessageAsPacked(p, 0x41, MSG_FILE_ERROR_WRITE, "/tmp/x");
  EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0xFF);
  const FormatArg path[] = {FormatArg("/tmp/x")};
  const std::u16string expected = FormatMessageText(MSG_FILE_ERROR_WRITE, 0x41, FormatArgs(path, 1));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Decode(packed), expected);
}

}  // namespace
