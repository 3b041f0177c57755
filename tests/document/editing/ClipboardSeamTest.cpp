// The clipboard calls of the model over the in-memory clipboard: texts
// bounded by their terminator and kept exactly, named formats kept byte for
// byte, nothing answered without an installed clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/editing/Clipboard.h"

namespace {

class ClipboardSeam : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetClipboard(&memory); }
  void TearDown() override { SetClipboard(previous); }
  MemoryClipboard memory;
  IClipboard* previous = nullptr;
};

}  // namespace

TEST_F(ClipboardSeam, TextIsKeptExactlyAndNeverReadPastItsEnd) {
  // Empty and null texts leave what is there.
  ASSERT_EQ(ClipboardSetText(u"kept"), kClipboardDone);
  EXPECT_EQ(ClipboardSetText(nullptr), kClipboardDone);
  EXPECT_EQ(ClipboardSetText(u""), kClipboardDone);
  std::u16string out;
  ASSERT_TRUE(ClipboardGetText(out));
  EXPECT_EQ(out, u"kept");

  // Non-ASCII text, surrogate pairs included, comes back unchanged.
  const std::u16string mixed = u"Zo\u00EB \u00C5ngstr\u00F6m \u4E2D\u6587 \U0001F600 \u05E9\u05DC\u05D5\u05DD";
  ASSERT_EQ(ClipboardSetText(mixed.c_str()), kClipboardDone);
  ASSERT_TRUE(ClipboardGetText(out));
  EXPECT_EQ(out, mixed);

  // A count takes that many characters; a count beyond the terminator
  // stops at the terminator (the buffer behind it is never read).
  const char16_t shortText[] = u"abc";
  ASSERT_EQ(ClipboardSetText(shortText, 2), kClipboardDone);
  ASSERT_TRUE(ClipboardGetText(out));
  EXPECT_EQ(out, u"ab");
  ASSERT_EQ(ClipboardSetText(shortText, 1000), kClipboardDone);
  ASSERT_TRUE(ClipboardGetText(out));
  EXPECT_EQ(out, u"abc");
  EXPECT_TRUE(ClipboardHasText());

  // Text another program left in the legacy 8-bit form reads widened.
  memory.SetLegacyText("caf\xC3\xA9");
  ASSERT_TRUE(ClipboardGetText(out));
  EXPECT_EQ(out, u"caf\u00E9");
}

TEST_F(ClipboardSeam, FormatsKeepTheirBytesAndAbsentOnesGiveNothing) {
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  bytes[10] = 0;  // bytes, not text: zeros inside stay
  ASSERT_EQ(ClipboardSetData(kClipboardFormatZarqMap, bytes.data(), bytes.size(), true), kClipboardDone);
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  ASSERT_EQ(ClipboardSetData(kClipboardFormatPng, png, sizeof png, false), kClipboardDone);
  std::vector<uint8_t> out{1, 2, 3};
  ASSERT_EQ(ClipboardGetData(kClipboardFormatZarqMap, out), kClipboardDone);
  EXPECT_EQ(out, bytes);
  EXPECT_TRUE(ClipboardHasData(kClipboardFormatPng));

  // Emptying first drops the others.
  ASSERT_EQ(ClipboardSetData(kClipboardFormatSvg, "<svg/>", 6, true), kClipboardDone);
  EXPECT_FALSE(ClipboardHasData(kClipboardFormatZarqMap));
  out = {1, 2, 3};
  EXPECT_EQ(ClipboardGetData(kClipboardFormatZarqMap, out), kClipboardNoData);
  EXPECT_TRUE(out.empty());
  // Text replaces every format; odd calls are refused, not followed.
  ASSERT_EQ(ClipboardSetText(u"t"), kClipboardDone);
  EXPECT_FALSE(ClipboardHasData(kClipboardFormatSvg));
  EXPECT_EQ(ClipboardSetData(nullptr, png, 4, true), kClipboardNoData);
  EXPECT_EQ(ClipboardSetData("", png, 4, true), kClipboardNoData);
  EXPECT_EQ(ClipboardSetData(kClipboardFormatPng, nullptr, 4, true), kClipboardNoData);
  EXPECT_EQ(ClipboardSetData(kClipboardFormatPng, png, kClipboardMaxBytes + 1, true), kClipboardOutOfMemory);
  EXPECT_TRUE(ClipboardHasText());
}

TEST_F(ClipboardSeam, WithoutAClipboardNothingIsThere) {
  SetClipboard(nullptr);
  std::vector<uint8_t> out{9};
  EXPECT_EQ(ClipboardGetData(kClipboardFormatZarqMap, out), kClipboardNoData);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ClipboardSetData(kClipboardFormatZarqMap, "x", 1, true), kClipboardNoData);
  EXPECT_EQ(ClipboardSetText(u"x"), kClipboardNoData);
  std::u16string text = u"old";
  EXPECT_FALSE(ClipboardGetText(text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(ClipboardHasText());
  EXPECT_FALSE(ClipboardHasData(kClipboardFormatZarqMap));
}
