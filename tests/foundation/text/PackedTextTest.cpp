/*
 * Checks texts packed into byte buffers, where the first byte tells the form: 0xFF for UTF-16 with
 * the low byte first, 0xFE for UTF-8, 0xFD as an escape before 8-bit text, and other values for
 * plain 8-bit text. Tests write through one form and read back through Decode or BytesOf, so both
 * the meaning and the exact bytes are held. An item list is a row of such texts in one TextBuffer,
 * each with its own terminator, and an item is found by walking from the start. Later tests cover
 * bare UTF-16 buffers, typed formatting, window texts and sizes near the 32-bit limit.
 */
#include "foundation/text/PackedText.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/ControlSeam.h"
#include "foundation/text/Unicode.h"
#include "support/Buffers.h"
#include "support/DeveloperReports.h"
#include "support/FakeWindowTexts.h"
#include "support/PackedTexts.h"

namespace {

using testsupport::BytesOf;
using testsupport::Decode;
using testsupport::FakeWindowTexts;
using testsupport::Window;
using Bytes = std::string;

// Takes ints so that bytes above 127 can be listed without narrowing errors. The result is a
// std::string, because the zeros inside UTF-16 texts and item lists would end a C string.
Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// Stores the bytes as they stand, adding neither marker nor terminator, so tests can build
// truncated lists. With no bytes the buffer is left at length 0.
void SetBytes(TextBuffer& buffer, const Bytes& bytes) {
  buffer.Clear();
  if (!bytes.empty()) buffer.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The result is taken from the returned pointer and not from buf: for the UTF-8 form the reported
// size is 1, so buf is too small to hold such a text. The return value is copied before buf is
// freed.
std::string ToUtf8(const char* packed) {
  std::vector<char> buf(static_cast<size_t>(PackedTextUtf8Size(packed)) + 1);
  return PackedTextToUtf8(buf.data(), packed);
}

// ---------------------------------------------------------------------------

TEST(PackedTextTest, MarkerBytesOfTheWriters) {
  TextBuffer b;
  SetPackedFrom8Bit(b, "abc");
  EXPECT_EQ(BytesOf(b), Bytes("abc", 4)) << "plain 8-bit costs nothing";

  // The literal is split because "\xFEabc" would read a, b and c as further hex digits.
  SetPackedFrom8Bit(b, "\xFE" "abc");
  EXPECT_EQ(BytesOf(b), B({0xFD, 0xFE, 'a', 'b', 'c', 0})) << "a first byte above 252 is escaped";
  EXPECT_EQ(Decode(GetPacked(b)), u"\u00FEabc");
  // The escape is not part of the text, so the first character is FE. It does count in the size:
  // escape, four characters and terminator make 6.
  EXPECT_EQ(FirstCharOfPacked(GetPacked(b)), 0xFE);
  EXPECT_EQ(PackedTextSize(GetPacked(b)), 6);

  // An empty text takes no bytes at all, not even a terminator.
  SetPackedFrom8Bit(b, "");
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_TRUE(IsPackedTextEmpty(GetPacked(b)));

  EXPECT_STREQ(SetPackedFromUtf8(b, "\xC3\xA9"), "\xFE\xC3\xA9");
  EXPECT_EQ(BytesOf(b), B({0xFE, 0xC3, 0xA9, 0}));

  // U+20AC is stored low byte first as AC 20, and the UTF-16 form ends with two zero bytes.
  SetPackedFromWide(b, u"\u20AC");
  EXPECT_EQ(BytesOf(b), B({0xFF, 0xAC, 0x20, 0, 0}));

  // A one-byte buffer reads as empty.
  SetBytes(b, B({'x'}));
  EXPECT_STREQ(GetPacked(b), "");
}

// Every text travels through the three forms and back unchanged.
TEST(PackedTextTest, RoundTripsAcrossForms) {
  // FD, FE and FF at the front would look like markers in 8-bit form, the euro sign does not fit
  // in a byte, and U+1F600 needs two UTF-16 units.
  const std::u16string texts[] = {
      u"", u"abc", u"\u00FEx", u"\u00FF", u"\u00FD", u"\u00E9t\u00E9", u"\u20AC 5", u"a\U0001F600b", u"  ",
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const std::string utf8 = U16ToUtf8(text);
    TextBuffer wide, viaUtf8, narrow;
    SetPackedFromWide(wide, text.c_str());
    SetPackedFromUtf8(viaUtf8, utf8.c_str());
    EXPECT_EQ(Decode(GetPacked(wide)), text);
    EXPECT_EQ(Decode(GetPacked(viaUtf8)), text);
    EXPECT_EQ(ToUtf8(GetPacked(wide)), utf8);
    EXPECT_EQ(ToUtf8(GetPacked(viaUtf8)), utf8);
    EXPECT_TRUE(EqualPackedTexts(GetPacked(wide), GetPacked(viaUtf8)));
    EXPECT_TRUE(EqualsPackedW(text.c_str(), GetPacked(viaUtf8)));
    EXPECT_EQ(IsPackedTextEmpty(GetPacked(wide)), text.empty());

    // Units below 256 become one byte each with the same number, so only such texts can also take
    // the 8-bit route. The empty text qualifies as well.
    bool latin1 = true;
    for (char16_t u : text) latin1 &= u < 256;
    if (latin1) {
      const std::string bytes(text.begin(), text.end());
      SetPackedFrom8Bit(narrow, bytes.c_str());
      EXPECT_EQ(Decode(GetPacked(narrow)), text);
      EXPECT_EQ(ToUtf8(GetPacked(narrow)), utf8);
      EXPECT_TRUE(EqualPackedTexts(GetPacked(narrow), GetPacked(wide)));
      std::vector<char> buf(static_cast<size_t>(PackedTextUtf8Size(GetPacked(narrow))) + 1);
      // The reader has to drop the escape again: the stored FD FE x must come back as the bytes FE
      // x.
      EXPECT_STREQ(PackedTextTo8BitOrUtf8(buf.data(), GetPacked(narrow)), bytes.c_str());
    }
    // Compacting finds the narrowest form, which reads the same.
    TextBuffer list;
    AppendPackedTextItem(list, GetPacked(wide));
    // CompactItems drops empty items at the end of a list, so this second item keeps an empty text
    // from being the last one.
    AppendPackedTextItem(list, "end");
    CompactItems(list);
    EXPECT_EQ(Decode(GetItem(list, 0)), text);
    if (latin1 && !text.empty()) {
      // An 8-bit item begins with its own first character or with the escape, both below FE. The
      // escape is due just for first characters above 252, since elsewhere it would waste a byte.
      const uint8_t first = static_cast<uint8_t>(GetItem(list, 0)[0]);
      EXPECT_TRUE(first < 0xFE) << "8-bit form";
      EXPECT_EQ(first == 0xFD, text[0] > 252) << "escaped only when needed";
    }
  }
}

// The form in the buffer changes when the appended kind calls for it: 8-bit text turns into UTF-16
// for a wide append and into UTF-8 for a UTF-8 append. A UTF-8 buffer stays UTF-8 even when UTF-16
// is added, so the new text is the one converted.
TEST(PackedTextTest, AppendingKeepsTheNarrowestFormThatHoldsEverything) {
  TextBuffer b;
  SetPackedFrom8Bit(b, "ab");
  AppendPackedWide(b, u"x");
  EXPECT_EQ(BytesOf(b), B({0xFF, 'a', 0, 'b', 0, 'x', 0, 0, 0}));
  // One marker byte, three units of two bytes and a two-byte terminator make 9.
  EXPECT_EQ(b.GetLength(), 9);

  SetPackedFromUtf8(b, "a");
  AppendPacked8Bit(b, "\xE9");
  EXPECT_EQ(BytesOf(b), B({0xFE, 'a', 0xC3, 0xA9, 0}));

  SetPackedFrom8Bit(b, "\xFE" "a");
  // Converting the old text turns its FE into C3 BE. The FD before it was no character and must
  // not be converted along.
  AppendPackedUtf8(b, "\xC3\xA9");
  EXPECT_EQ(BytesOf(b), B({0xFE, 0xC3, 0xBE, 'a', 0xC3, 0xA9, 0})) << "escape left out";

  SetPackedFrom8Bit(b, "\xFE" "a");
  AppendPackedWide(b, u"\u20AC");
  EXPECT_EQ(BytesOf(b), B({0xFF, 0xFE, 0, 'a', 0, 0xAC, 0x20, 0, 0}));

  SetPackedFromUtf8(b, "a");
  AppendPackedWide(b, u"\u20AC");
  EXPECT_EQ(BytesOf(b), B({0xFE, 'a', 0xE2, 0x82, 0xAC, 0}));

  SetPackedFromWide(b, u"a");
  AppendPacked8Bit(b, "\xE9");
  AppendPackedUtf8(b, "\xE2\x82\xAC");
  EXPECT_EQ(Decode(GetPacked(b)), u"a\u00E9\u20AC");
  EXPECT_EQ(static_cast<uint8_t>(GetPacked(b)[0]), 0xFF);

  // Just the first byte of a text can be a marker, so FE after 'a' is stored bare.
  SetPackedFrom8Bit(b, "a");
  AppendPacked8Bit(b, "\xFE");
  EXPECT_EQ(BytesOf(b), B({'a', 0xFE, 0})) << "no escape inside a text";

  b.Clear();
  AppendPacked(b, "\xFD\xFEz");
  EXPECT_EQ(BytesOf(b), B({0xFD, 0xFE, 'z', 0}));
  AppendPacked(b, "\xFE\xC3\xA9");
  EXPECT_EQ(Decode(GetPacked(b)), u"\u00FEz\u00E9");

  // Appending a text to itself works.
  SetPackedFrom8Bit(b, "ab");
  // The source lies in the buffer that is growing. The append has to cope with the block moving
  // and with the old terminator being overwritten by the first new character.
  AppendPacked8Bit(b, GetPacked(b));
  EXPECT_STREQ(GetPacked(b), "abab");

  SetPackedFromWide(b, u"\u0100");
  // The separator goes in only together with a text that is not empty, so the second call adds
  // nothing and leaves no ", " at the end.
  AppendPackedWithSeparator(b, ", ", "x");
  AppendPackedWithSeparator(b, ", ", "");
  EXPECT_EQ(Decode(GetPacked(b)), u"\u0100, x");
  b.Clear();
  // The empty text is skipped without a separator and null ends the list, so "never" is not
  // reached. The result counts the texts that were added, here 2.
  EXPECT_EQ(AppendPackedList(b, "a", "", "\xFE\xC3\xA9", nullptr, "never"), 2);
  EXPECT_EQ(Decode(GetPacked(b)), u"a, \u00E9");
}

// Blank and empty differ: a blank text may hold spaces, while an empty one has no characters, even
// if a marker byte is present.
TEST(PackedTextTest, TestsAndSizes) {
  EXPECT_TRUE(IsPackedTextBlank("\xFE  "));
  EXPECT_FALSE(IsPackedTextBlank(B({0xFF, ' ', 0, 'A', 0, 0, 0}).c_str()));
  const Bytes wideBlank = B({0xFF, ' ', 0, ' ', 0, 0, 0});
  EXPECT_TRUE(IsPackedTextBlank(wideBlank.c_str()));
  EXPECT_TRUE(IsPackedTextBlank(nullptr));
  EXPECT_TRUE(IsPackedTextEmpty(B({0xFF, 0, 0}).c_str()));
  EXPECT_TRUE(IsPackedTextEmpty("\xFE"));
  EXPECT_TRUE(IsPackedTextEmpty("\xFD"));

  // size is exact, with marker and terminator, but decoded and utf8 are room to reserve. "abc"
  // asks for 8 UTF-8 bytes, as each of its four bytes might need two. The UTF-8 form of U+00E9
  // asks for 8 decoded bytes though it needs 4, and for 1 UTF-8 byte, as its text is already
  // there.
  const struct {
    Bytes text;
    int32_t size, decoded, utf8;
  } sizes[] = {
      {B({'a', 'b', 'c', 0}), 4, 8, 8},
      {B({0}), 1, 2, 2},
      {B({0xFF, 0, 0}), 3, 3, 4},
      {B({0xFF, 'a', 0, 0, 0}), 5, 5, 7},
      {B({0xFE, 0xC3, 0xA9, 0}), 4, 8, 1},
      {B({0xFD, 0xFE, 0}), 3, 6, 6},
  };
  for (const auto& s : sizes) {
    EXPECT_EQ(PackedTextSize(s.text.data()), s.size);
    EXPECT_EQ(PackedTextSizeIn(s.text.data(), s.size), s.size);
    // For UTF-16 this leaves one of the two zero bytes, which is not a terminator. For the row
    // with a single zero byte the length becomes 0.
    EXPECT_EQ(PackedTextSizeIn(s.text.data(), s.size - 1), -1) << "terminator outside the bytes";
    EXPECT_EQ(PackedTextDecodedSize(s.text.data()), s.decoded);
    EXPECT_EQ(PackedTextUtf8Size(s.text.data()), s.utf8);
  }
  EXPECT_EQ(PackedWideUtf8Size("abc"), 1);
  EXPECT_EQ(PackedTextSize(nullptr), 0);

  // U+20AC is above what a byte can hold and is reported as 255, so this result does not identify
  // the character.
  EXPECT_EQ(FirstCharOfPacked(B({0xFF, 0xAC, 0x20, 0, 0}).c_str()), 255);
  EXPECT_EQ(FirstCharOfPacked(B({0xFF, 'Y', 0, 0, 0}).c_str()), 'Y');
  // ParseBoolText gives false for unknown text and for null as well. IsFalseText is the test for a
  // text that really spells out a no.
  for (const char* yes : {"1", "True", "t", "Yes", "y", "\xFEyes"}) EXPECT_TRUE(ParseBoolText(yes)) << yes;
  for (const char* no : {"0", "no", "", "x"}) EXPECT_FALSE(ParseBoolText(no)) << no;
  EXPECT_FALSE(ParseBoolText(nullptr));
  for (const char* f : {"0", "False", "f", "No", "n"}) EXPECT_TRUE(IsFalseText(f)) << f;
  EXPECT_FALSE(IsFalseText("1"));
  // The bytes 60 06 are U+0660, a digit in Unicode that does not count as one here. It separates
  // the runs 1 and 23; read as a zero it would give 1023.
  EXPECT_EQ(LargestNumberInPackedText(B({0xFF, '1', 0, 0x60, 0x06, '2', 0, '3', 0, 0, 0}).c_str()), 23u);
  EXPECT_EQ(LargestNumberInPackedText("\xFE" "I042"), 42u);
  EXPECT_EQ(LargestNumberInPackedText(nullptr), 0u);

  // The UTF-8 bytes where they lie: ASCII and the UTF-8 form only.
  EXPECT_STREQ(PackedUtf8View("abc"), "abc");
  EXPECT_STREQ(PackedUtf8View(""), "");
  EXPECT_STREQ(PackedUtf8View("\xFE\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  // Null means that the stored bytes are not UTF-8 as they lie, so the text has to be converted
  // into a buffer instead.
  EXPECT_EQ(PackedUtf8View("caf\xE9"), nullptr);  // 8-bit with a high byte
  EXPECT_EQ(PackedUtf8View("\xFD\xFE"), nullptr);
  EXPECT_EQ(PackedUtf8View(B({0xFF, 'a', 0, 0, 0}).c_str()), nullptr);
  EXPECT_EQ(PackedUtf8View(nullptr), nullptr);
}

// The room given includes marker and terminator, and the result is the number of bytes written,
// terminator included. The copy is thus a complete packed text whenever there is any room.
TEST(PackedTextTest, CopyTruncatedNeverCutsACharacter) {
  char dst[16];
  const Bytes wide = B({0xFF, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0});
  EXPECT_EQ(CopyPackedTruncated(dst, wide.c_str(), 11), 11);
  EXPECT_EQ(Bytes(dst, 11), wide);
  // Marker, two units and terminator take 7 of the 8 bytes; a third unit would need 9.
  EXPECT_EQ(CopyPackedTruncated(dst, wide.c_str(), 8), 7);
  EXPECT_EQ(Bytes(dst, 7), B({0xFF, 'a', 0, 'b', 0, 0, 0}));
  // Even an empty UTF-16 text needs three bytes, so with room for two a single zero byte is
  // written, which reads as an empty 8-bit text.
  EXPECT_EQ(CopyPackedTruncated(dst, wide.c_str(), 2), 1);
  EXPECT_EQ(dst[0], 0);

  const Bytes pair = B({0xFF, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0});
  // The whole text needs 9 bytes. Half of the pair would fit, with 7 in all, but would leave a
  // lone surrogate, so the copy stops after 'a' at 5.
  EXPECT_EQ(CopyPackedTruncated(dst, pair.c_str(), 8), 5) << "a surrogate pair goes whole or not at all";
  EXPECT_EQ(Decode(dst), u"a");

  EXPECT_EQ(CopyPackedTruncated(dst, "abcdef", 4), 4);
  EXPECT_STREQ(dst, "abc");
  const Bytes utf8 = B({0xFE, 'a', 0xC3, 0xA9, 'b', 0});
  // With 4 bytes of room, C3 would fit without its A9. The copy ends before the character instead,
  // and one more byte of room lets it in whole.
  EXPECT_EQ(CopyPackedTruncated(dst, utf8.c_str(), 4), 3);
  EXPECT_EQ(Bytes(dst, 3), B({0xFE, 'a', 0}));
  EXPECT_EQ(CopyPackedTruncated(dst, utf8.c_str(), 5), 5);
  EXPECT_EQ(Decode(dst), u"a\u00E9");
  EXPECT_EQ(CopyPackedTruncated(dst, "x", 0), 0);
}

// Texts are compared by their characters, so U+00E9 as E9 and as FE C3 A9 is equal. Comparing the
// stored bytes would treat the same text in two forms as different.
TEST(PackedTextTest, ComparisonsDecodeFirst) {
  EXPECT_EQ(ComparePackedTexts("", "a"), 1);
  // An empty text sorts after one with characters, contrary to a plain string comparison. Null and
  // an empty UTF-16 text both count as empty.
  EXPECT_EQ(ComparePackedTexts("a", ""), -1);
  EXPECT_EQ(ComparePackedTexts("", nullptr), 0);
  EXPECT_EQ(ComparePackedTexts(B({0xFF, 0, 0}).c_str(), ""), 0);
  EXPECT_EQ(ComparePackedTexts("a", B({0xFF, 'b', 0, 0, 0}).c_str()), -1);
  EXPECT_EQ(ComparePackedTexts("\xFE\xC3\xA9", "\xE9"), 0);
  EXPECT_TRUE(EqualPackedTexts("\xE9", "\xFE\xC3\xA9"));
  EXPECT_TRUE(EqualPackedTexts("\xFD\xFE", B({0xFF, 0xFE, 0, 0, 0}).c_str()));
  EXPECT_FALSE(EqualPackedTexts("ab", "abc"));
  EXPECT_TRUE(EqualPackedTexts(nullptr, ""));
  EXPECT_TRUE(EqualsPackedW(nullptr, ""));
  EXPECT_FALSE(EqualsPackedW(u"ab", B({0xFF, 'a', 0, 0, 0}).c_str()));
  EXPECT_TRUE(EqualsPackedW(u"\u00E9", "\xE9"));
}

TEST(PackedTextTest, ConversionsIntoCallerBuffers) {
  char16_t wide[16];
  EXPECT_EQ(std::u16string(WidenText(wide, "\xE9x")), u"\u00E9x");
  EXPECT_EQ(std::u16string(CopyWideTo(wide, u"abc")), u"abc");
  EXPECT_EQ(std::u16string(Utf8ToWide(wide, "\xE2\x82\xAC")), u"\u20AC");
  char narrow[16];
  EXPECT_STREQ(WideToUtf8(narrow, u"\u00E9"), "\xC3\xA9");
  std::strcpy(narrow, "abc-Z\xE9");
  // Only ASCII letters change: the byte E9 stays as it is.
  EXPECT_STREQ(ToUpperAscii(narrow), "ABC-Z\xE9");
  // The ANSI code page is Windows-1252 here.
  EXPECT_STREQ(WideToAnsi(narrow, u"\u20AC\u00E9"), "\x80\xE9");
  EXPECT_EQ(std::u16string(AnsiToWide(wide, "\x80\xE9")), u"\u20AC\u00E9");
  EXPECT_STREQ(Utf8ToAnsiCp(narrow, "\xE2\x82\xAC"), "\x80");
  EXPECT_STREQ(Latin1ToAnsiCp(narrow, "\xE9"), "\xE9");
  EXPECT_STREQ(PackedTextToAnsi(narrow, sizeof narrow, B({0xFF, 0xAC, 0x20, 'x', 0, 0, 0}).c_str()), "\x80x");
  // Two bytes of room hold one character and the terminator.
  EXPECT_STREQ(PackedTextToAnsi(narrow, 2, "abc"), "a");

  TextBuffer ansi;
  EXPECT_STREQ(ToAnsiChecked(ansi, "\xFE\xE2\x82\xAC" "ab"), "\x80" "ab");
  // The limit counts characters of the result and not source bytes: the euro sign takes three
  // bytes in UTF-8 but is one of the two kept.
  EXPECT_STREQ(ToAnsiChecked(ansi, "\xFE\xE2\x82\xAC" "ab", 2), "\x80" "a");
  // U+4E2D has no place in Windows-1252. Null lets a caller notice this, where a replacement
  // character would lose it silently.
  EXPECT_EQ(ToAnsiChecked(ansi, B({0xFF, 0x2D, 0x4E, 0, 0}).c_str()), nullptr) << "no ANSI form";
  EXPECT_STREQ(ToAnsiChecked(ansi, ""), "");

  char packed[16];
  const char* ascii = "plain";
  // For ASCII the caller's own pointer comes back and no copy is made, so the result lives only as
  // long as the input. Other text is written to the buffer behind an FE marker.
  EXPECT_EQ(MakePackedUtf8(packed, ascii), ascii);
  EXPECT_STREQ(MakePackedUtf8(packed, "\xC3\xA9"), "\xFE\xC3\xA9");

  // The caller owns the new array and frees it with delete[]. An empty text gives null instead of
  // an empty array.
  char* copy = WideToNewUtf8(u"\u00E9!");
  EXPECT_STREQ(copy, "\xC3\xA9!");
  delete[] copy;
  EXPECT_EQ(WideToNewUtf8(u""), nullptr);
  EXPECT_TRUE(Utf8ToBstr("").IsNull());
  EXPECT_EQ(Utf8ToBstr("\xC3\xA9").View(), u"\u00E9");

  // These sizes include the terminator. PackedSizeOfAnsi adds one byte for a marker in front,
  // giving 5 for "abc", and Utf8BufferSizeOfWide is room to reserve, well above the 4 bytes "abc"
  // takes.
  EXPECT_EQ(WideSizeOfAnsi("abc"), 8);
  EXPECT_EQ(AnsiSize("abc"), 4);
  EXPECT_EQ(WideSize(u"abc"), 8);
  EXPECT_EQ(Utf8BufferSizeOfWide(u"abc"), 16);
  EXPECT_EQ(PackedSizeOfAnsi("abc"), 5);

  TextBuffer marked;
  marked.AppendMarkedAsWide(B({0xFE, 0xC3, 0xA9, 0}).c_str());
  marked.AppendMarkedAsWide("x");
  // Two units make 4 bytes: no terminator is counted here, unlike in the buffers that SetWide
  // fills.
  EXPECT_EQ(marked.GetLength(), 4);
  EXPECT_EQ(std::u16string(marked.GetWideChars()), u"\u00E9x");
}

// ---------------------------------------------------------------------------
// Item lists

TEST(ItemListTest, GetAndSetByNumber) {
  TextBuffer list;
  // The explicit length keeps the zeros inside and leaves out the one the compiler adds to the
  // literal.
  SetBytes(list, Bytes("a\0b\0", 4));
  // Reading beyond the end is allowed and gives an empty text; GetItemIfNotEmpty gives null for
  // the same item.
  EXPECT_STREQ(GetItem(list, 3), "");
  EXPECT_EQ(GetItemIfNotEmpty(list, 3), nullptr);
  // Item 2 does not exist yet, so it is created empty to keep the numbering: a, b, an empty item,
  // then x, 7 bytes in all.
  SetItem(list, 3, "x");
  EXPECT_EQ(BytesOf(list), Bytes("a\0b\0\0x\0", 7));
  EXPECT_EQ(CountItems(list), 4);
  EXPECT_EQ(CountNonEmptyItems(list), 3);
  EXPECT_TRUE(IsItemEmpty(list, 2));
  // Numbers are tried in the order given: 2 is empty, 5 does not exist, 3 holds "x". In the next
  // call -1 ends the search, so item 0 is not tried although it holds text.
  EXPECT_STREQ(FirstNonEmptyItem(list, {2, 5, 3, 0}), "x");
  EXPECT_STREQ(FirstNonEmptyItem(list, {2, -1, 0}), nullptr);

  SetItem(list, 1, "longer");
  EXPECT_EQ(BytesOf(list), Bytes("a\0longer\0\0x\0", 12));
  // The source lies in the list being rewritten, so its bytes must not be lost while the items
  // behind it move.
  SetItem(list, 0, GetItem(list, 1));
  EXPECT_STREQ(GetItem(list, 0), "longer") << "a text from the same buffer";
  // Null empties the item but keeps its place, so the items after it keep their numbers.
  SetItem(list, 1, nullptr);
  EXPECT_EQ(BytesOf(list), Bytes("longer\0\0\0x\0", 11));

  SetItemWide(list, 2, u"\u20AC");
  EXPECT_EQ(Decode(GetItem(list, 2)), u"\u20AC");
  SetItemWide(list, 2, u"");
  EXPECT_TRUE(IsItemEmpty(list, 2));
  // Plain ASCII is stored without a marker; the FE appears once a character outside ASCII needs
  // it.
  SetItemUtf8(list, 0, "ascii");
  EXPECT_STREQ(GetItem(list, 0), "ascii");
  SetItemUtf8(list, 0, "\xC3\xA9");
  EXPECT_EQ(static_cast<uint8_t>(GetItem(list, 0)[0]), 0xFE);
  // Around the length whose packed form no longer fits the setter's own
  // room, plain and marked; and a text taken from the list itself.
  for (size_t length : {253u, 254u, 255u, 256u, 1000u}) {
    for (const char* last : {"a", "\xC3\xA9"}) {
      // length counts bytes: the two-byte character at the end replaces two of the x, so both
      // variants have the same size before a marker is added.
      const std::string text = std::string(length - std::strlen(last), 'x') + last;
      TextBuffer items;
      SetItem(items, 0, "before");
      SetItemUtf8(items, 1, text.c_str());
      SetItem(items, 2, "after");
      const char* stored = GetItem(items, 1);
      const bool marked = static_cast<uint8_t>(stored[0]) == 0xFE;
      EXPECT_EQ(marked, std::strlen(last) > 1) << length;
      EXPECT_EQ(std::string(stored + (marked ? 1 : 0)), text) << length;
      EXPECT_STREQ(GetItem(items, 2), "after");
      SetItemUtf8(items, 0, GetItem(items, 2));
      EXPECT_STREQ(GetItem(items, 0), "after");
    }
  }
  SetItemInteger(list, 1, -17);
  EXPECT_STREQ(GetItem(list, 1), "-17");
  // Zero is stored as an empty item, and GetItemInteger reads a missing or empty item as 0 again.
  SetItemInteger(list, 1, 0);
  EXPECT_TRUE(IsItemEmpty(list, 1));
  // A negative value is refused with a nonzero code, while 0 reports that the number was stored.
  EXPECT_EQ(SetItemNonNegative(list, 1, -1), 13u);
  EXPECT_EQ(SetItemNonNegative(list, 1, 5), 0u);
  EXPECT_EQ(GetItemInteger(list, 1), 5);

  AppendToItem(list, 1, "; ", "six");
  EXPECT_STREQ(GetItem(list, 1), "5; six");
  AppendToItem(list, 6, "; ", "new");
  EXPECT_STREQ(GetItem(list, 6), "new") << "no separator before an empty item";

  TruncateItems(list, 2);
  EXPECT_EQ(CountItems(list), 2);
  // Unlike setting an item to null, this closes the gap, so the former item 1 is now item 0.
  RemoveItemAt(list, 0);
  EXPECT_STREQ(GetItem(list, 0), "5; six");
  EXPECT_EQ(CountItems(list), 1);

  TextBuffer none;
  EXPECT_TRUE(AreAllItemsEmpty(none));
  EXPECT_EQ(CountItems(none), 0);
  EXPECT_STREQ(GetItem(none, 0), "");
  SetBytes(none, Bytes("\0\0\0", 3));
  EXPECT_TRUE(AreAllItemsEmpty(none));
}

// Reading is lenient where ParseNumber is strict: leading blanks and text after the digits are
// accepted, and values out of range stop at the nearest int32_t limit. Items in a marked form read
// as 0, even when their characters are digits.
TEST(ItemListTest, GetItemIntegerClamps) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"42", 42}, {" 42x", 42}, {"-7", -7}, {"+8", 8}, {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
               {"x1", 0}, {"\xFE" "12", 0}};
  for (const auto& c : cases) {
    TextBuffer list;
    SetItem(list, 1, c.text);
    EXPECT_EQ(GetItemInteger(list, 1), c.value) << c.text;
  }
  TextBuffer list;
  SetItemWide(list, 0, u"12");
  EXPECT_EQ(GetItemInteger(list, 0), 0) << "a UTF-16 item reads as 0";
  EXPECT_EQ(GetItemInteger(list, 9), 0);
}

// Walks never read past the buffer: a truncated item ends the list.
TEST(ItemListTest, TruncatedItemEndsTheList) {
  TextBuffer list;
  // The last item is UTF-16 that breaks off in the middle of a unit and has no terminator, so just
  // a and b count.
  SetBytes(list, Bytes("a\0b\0", 4) + B({0xFF, 'c', 0, 'd'}));
  EXPECT_EQ(CountItems(list), 2);
  EXPECT_STREQ(GetItem(list, 2), "");
  EXPECT_EQ(ItemOffset(list, 2), -1);
  EXPECT_EQ(FindItem(list, "c"), -1);
  const char* items[3];
  ByteSpan rest;
  // Places without an item are set to null, and so is rest, so a caller must test them before use.
  SplitItems(list, items, 3, &rest);
  EXPECT_STREQ(items[1], "b");
  EXPECT_EQ(items[2], nullptr);
  EXPECT_EQ(rest.data, nullptr);
  SetItem(list, 2, "c");
  EXPECT_EQ(BytesOf(list), Bytes("a\0b\0c\0", 6)) << "the truncated bytes are replaced";

  // Without a terminator there is no complete item at all, and adding one replaces the loose bytes
  // instead of joining them.
  SetBytes(list, Bytes("ab", 2));
  EXPECT_EQ(CountItems(list), 0);
  AddItemUnique(list, "x");
  EXPECT_EQ(BytesOf(list), Bytes("x\0", 2));
  // The cursor is a byte offset that moves on only when an item was read. After "one" it is 4, and
  // the truncated item leaves it there, so a repeated call would fail the same way.
  int32_t cursor = 0;
  TextBuffer out;
  SetBytes(list, Bytes("one\0", 4) + B({0xFE, 't', 'w'}));
  EXPECT_TRUE(ReadPackedTextItem(list, cursor, out));
  EXPECT_STREQ(GetPacked(out), "one");
  EXPECT_EQ(cursor, 4);
  EXPECT_FALSE(ReadPackedTextItem(list, cursor, out)) << "truncated";
  EXPECT_EQ(cursor, 4);
}

// Item walks over arbitrary bytes agree with a plain reference walk, never
// read past the bytes, and every rewrite leaves a list of complete items.
TEST(ItemListTest, ArbitraryBytesAreWalkedSafely) {
  // A deliberately simple second walk that returns where each complete item starts. It shares no
  // code with the functions under test, so a mistake there cannot hide in both.
  auto referenceItems = [](const Bytes& bytes) {
    std::vector<size_t> offsets;
    size_t off = 0;
    while (off < bytes.size()) {
      const uint8_t b0 = static_cast<uint8_t>(bytes[off]);
      size_t end;
      if (b0 == 0) {
        end = off + 1;
      } else if (b0 == 0xFF) {
        end = std::string::npos;
        // Units are checked two bytes at a time from behind the marker. In the bytes 61 00 00 01
        // the two zeros belong to different units and must not end the item.
        for (size_t i = off + 1; i + 1 < bytes.size(); i += 2) {
          if (bytes[i] == 0 && bytes[i + 1] == 0) {
            end = i + 2;
            break;
          }
        }
      } else {
        const size_t zero = bytes.find('\0', off + ((b0 == 0xFE || b0 == 0xFD) ? 1 : 0));
        end = zero == std::string::npos ? zero : zero + 1;
      }
      // An item without an end stops the walk, and nothing after it is counted.
      if (end == std::string::npos || end > bytes.size()) break;
      offsets.push_back(off);
      off = end;
    }
    return offsets;
  };
  // A list is well formed when its last complete item ends exactly at the buffer's length, leaving
  // no loose bytes. A list without items must have no bytes.
  auto wellFormed = [&](const TextBuffer& list) {
    const Bytes bytes = BytesOf(list);
    const auto offsets = referenceItems(bytes);
    if (offsets.empty()) return bytes.empty();
    const int32_t last = ItemOffset(list, static_cast<int32_t>(offsets.size()) - 1);
    return last >= 0 && last + PackedTextSize(list.GetChars() + last) == list.GetLength();
  };
  // Zero appears three times to make terminators, and so complete items, more frequent. The
  // markers are included, C3 A9 can form a valid UTF-8 character, and D8 as a high byte gives
  // surrogates without a partner.
  const uint8_t alphabet[] = {0, 0, 0, 'a', ' ', '7', 0xFD, 0xFE, 0xFF, 0xC3, 0xA9, 0xD8};
  // The fixed seed makes each run use the same bytes, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 gen(1234);
  for (int round = 0; round < 400; ++round) {
    const size_t n = gen() % 40;
    Bytes bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(alphabet[gen() % sizeof alphabet]));
    SCOPED_TRACE(round);

    // Exact-size copies: any read past the end is caught by the sanitizer.
    for (size_t at = 0; at < n; ++at) {
      // Starting at each offset gives every byte a turn as the first one, and so as a marker. The
      // vector holds just the remaining bytes, where the list buffer may have spare room that
      // hides an overrun.
      std::vector<char> exact(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
      PackedTextSizeIn(exact.data(), static_cast<int32_t>(exact.size()));
    }
    TextBuffer list;
    SetBytes(list, bytes);
    const auto offsets = referenceItems(bytes);
    ASSERT_EQ(CountItems(list), static_cast<int32_t>(offsets.size()));
    for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(ItemOffset(list, static_cast<int32_t>(i)), offsets[i]);
    EXPECT_EQ(ItemOffset(list, static_cast<int32_t>(offsets.size())), -1);
    // Two numbers past the end are asked for as well. The results are ignored, as these calls are
    // made for the memory they touch.
    for (int32_t i = 0; i < static_cast<int32_t>(offsets.size()) + 2; ++i) {
      GetItemInteger(list, i);
      GetItemPart(list, i, 1, u'7');
      FindItem(list, GetItem(list, i));
    }

    TextBuffer compacted;
    SetBytes(compacted, bytes);
    CompactItems(compacted);
    EXPECT_TRUE(wellFormed(compacted));
    // The count may shrink, because empty items at the end are dropped, but it must not grow.
    EXPECT_LE(CountItems(compacted), CountItems(list));
    for (int32_t i = 0; i < CountItems(compacted); ++i) {
      EXPECT_TRUE(EqualPackedTexts(GetItem(compacted, i), GetItem(list, i))) << "item " << i;
    }

    TextBuffer edited;
    SetBytes(edited, bytes);
    // Numbers from 0 to 5 can lie inside the list, right at its end or beyond it.
    const auto item = static_cast<int32_t>(gen() % 6);
    SetItem(edited, item, "set");
    EXPECT_TRUE(wellFormed(edited));
    // The item set, the complete ones before it as they were, empty ones
    // where the list was shorter.
    EXPECT_STREQ(GetItem(edited, item), "set");
    for (int32_t i = 0; i < item; ++i) {
      if (i < CountItems(list)) { EXPECT_TRUE(EqualPackedTexts(GetItem(edited, i), GetItem(list, i))) << "item " << i; }
      else { EXPECT_TRUE(IsItemEmpty(edited, i)) << "item " << i; }
    }
    // The random bytes are put back before this edit and the next one. RemoveItemAt then works on
    // the list that AddItemUnique left, which has at least one item.
    SetBytes(edited, bytes);
    PushRecentItem(edited, "\xFE" "recent", 4);
    EXPECT_TRUE(wellFormed(edited));
    EXPECT_STREQ(GetItem(edited, 0), "\xFE" "recent");
    SetBytes(edited, bytes);
    AddItemUnique(edited, "unique");
    EXPECT_TRUE(wellFormed(edited));
    RemoveItemAt(edited, 0);
    EXPECT_TRUE(wellFormed(edited));
  }
}

TEST(ItemListTest, PartsAndSplitting) {
  TextBuffer list;
  SetItem(list, 0, "a|bb|c");
  SetItemWide(list, 1, u"x|\u20AC|z");
  // A part runs to the end of the item and is not cut at the next separator, so part 0 is the
  // whole item. A caller has to look for the following '|' itself.
  EXPECT_STREQ(GetItemPart(list, 0, 0, u'|'), "a|bb|c");
  EXPECT_STREQ(GetItemPart(list, 0, 1, u'|'), "bb|c");
  EXPECT_STREQ(GetItemPart(list, 0, 2, u'|'), "c");
  EXPECT_STREQ(GetItemPart(list, 0, 3, u'|'), "");
  // In a UTF-16 item the part points at the units behind the separator, where there is no marker.
  // It therefore has to be read unit by unit and not as a packed text.
  const char* part = GetItemPart(list, 1, 1, u'|');
  EXPECT_EQ(LoadPackedUnit(part), u'\u20AC');
  EXPECT_STREQ(GetItemPart(list, 7, 1, u'|'), "");

  SetItem(list, 2, "tail");
  const char* items[2];
  ByteSpan rest;
  SplitItems(list, items, 2, &rest);
  EXPECT_STREQ(items[0], "a|bb|c");
  EXPECT_EQ(Decode(items[1]), u"x|\u20AC|z");
  // rest covers what follows the two requested items, here the four letters of "tail" and the
  // terminator.
  ASSERT_EQ(rest.length, 5);
  EXPECT_STREQ(rest.data, "tail");
}

TEST(ItemListTest, FindRemoveAndUniqueCompareDecoded) {
  TextBuffer list;
  SetItem(list, 0, "\xE9");
  SetItemWide(list, 1, u"x");
  SetItem(list, 2, "y");
  // FindItem returns a byte offset and not an item number. The first item takes two bytes, E9 and
  // its terminator, so "x" is found at 2 although it is item 1.
  EXPECT_EQ(FindItem(list, "\xFE\xC3\xA9"), 0);
  EXPECT_EQ(FindItem(list, "x"), 2);
  EXPECT_EQ(FindItem(list, "z"), -1);
  TextBuffer empty;
  // An empty list holds no items, so not even the empty text is found in it.
  EXPECT_EQ(FindItem(empty, ""), -1);

  AddItemUnique(list, B({0xFF, 'y', 0, 0, 0}).c_str());
  EXPECT_EQ(CountItems(list), 3) << "already there in another form";
  AddItemUnique(list, "");
  EXPECT_EQ(CountItems(list), 3);
  AddItemUnique(list, "z");
  EXPECT_STREQ(GetItem(list, 3), "z");

  // The result is the offset at which the item started, or -1 when it was not there. The items
  // behind it move up.
  EXPECT_EQ(RemoveItem(list, "x"), 2);
  EXPECT_EQ(CountItems(list), 3);
  EXPECT_STREQ(GetItem(list, 1), "y");
  EXPECT_EQ(RemoveItem(list, "x"), -1);
}

TEST(ItemListTest, RecentItems) {
  TextBuffer list;
  // The latest text goes to the front, so pushing from f to a leaves them in the order a to f.
  for (const char* t : {"f", "e", "d", "c", "b", "a"}) PushRecentItem(list, t, 20);
  EXPECT_EQ(BytesOf(list), Bytes("a\0b\0c\0d\0e\0f\0", 12));
  // The text comes from the list being reordered, so it has to survive its own removal.
  PushRecentItem(list, GetItem(list, 5), 20);
  EXPECT_EQ(BytesOf(list), Bytes("f\0a\0b\0c\0d\0e\0", 12)) << "moved to the front, the rest in order";
  PushRecentWide(list, u"C", 20);
  EXPECT_EQ(CountItems(list), 7) << "case matters";
  // Before this call the list is C, f, a, b, c, d, e. The old c moves to the front, and the limit
  // of 3 cuts the rest after f.
  PushRecentWide(list, u"c", 3);
  EXPECT_EQ(CountItems(list), 3);
  // The comparison stops at the high byte of 'c', which is zero, so it sees the marker and one
  // letter of the UTF-16 text.
  EXPECT_STREQ(GetItem(list, 0), "\xFF" "c");
  EXPECT_EQ(Decode(GetItem(list, 1)), u"C");
  EXPECT_STREQ(GetItem(list, 2), "f");
  // Empty and null texts are ignored, so they cannot push a real entry out of a full list.
  PushRecentItem(list, "", 3);
  PushRecentWide(list, nullptr, 3);
  EXPECT_EQ(CountItems(list), 3);
}

// Units all below 256 give the 8-bit form, escaped if needed. Otherwise the shorter form wins: the
// euro sign with abc takes 8 bytes in UTF-8 against 11 in UTF-16. The euro sign alone takes 5 in
// both, and the tie goes to UTF-16. A lone surrogate stays in UTF-16, because UTF-8 cannot express
// it.
TEST(ItemListTest, CompactItems) {
  const struct {
    Bytes item;
    Bytes compact;
  } cases[] = {
      {Bytes("abc\0", 4), Bytes("abc\0", 4)},
      {B({0xFD, 'a', 0}), B({'a', 0})},
      {B({0xFD, 0xFE, 0}), B({0xFD, 0xFE, 0})},
      {B({0xFE, 0xC3, 0xA9, 0}), B({0xE9, 0})},
      {B({0xFE, 0xC3, 0xBE, 0}), B({0xFD, 0xFE, 0})},
      {B({0xFE, 0xE2, 0x82, 0xAC, 'a', 'b', 'c', 0}), B({0xFE, 0xE2, 0x82, 0xAC, 'a', 'b', 'c', 0})},
      {B({0xFE, 0xE2, 0x82, 0xAC, 0}), B({0xFF, 0xAC, 0x20, 0, 0})},
      {B({0xFF, 'a', 0, 0, 0}), B({'a', 0})},
      {B({0xFF, 0xFF, 0, 0, 0}), B({0xFD, 0xFF, 0})},
      {B({0xFF, 0xAC, 0x20, 'a', 0, 'b', 0, 'c', 0, 0, 0}), B({0xFE, 0xE2, 0x82, 0xAC, 'a', 'b', 'c', 0})},
      {B({0xFF, 0x2D, 0x4E, 0, 0}), B({0xFF, 0x2D, 0x4E, 0, 0})},
      {B({0xFF, 0x00, 0xD8, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0}),
       B({0xFF, 0x00, 0xD8, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0})},
      {B({0xFF, 0, 0}), B({0})},
  };
  for (const auto& c : cases) {
    TextBuffer list;
    // The item z behind the tested one keeps an empty result from being dropped at the end, and
    // shows that later items still follow directly when sizes change.
    SetBytes(list, c.item + Bytes("z\0", 2));
    CompactItems(list);
    EXPECT_EQ(BytesOf(list), c.compact + Bytes("z\0", 2));
  }
  TextBuffer list;
  SetBytes(list, Bytes("a\0\0", 3) + B({0xFF, 0, 0, 0xFE, 0, 0}));
  CompactItems(list);
  EXPECT_EQ(BytesOf(list), Bytes("a\0", 2)) << "empty items at the end dropped";
}

TEST(ItemListTest, FillsTheComboControl) {
  // The fakes must exist before the first call and stay in scope until the last, as the list code
  // reaches the combo box through them.
  RecordingControlSeam controls;
  ScopedControlSeam installed(&controls);
  FakeWindowTexts windows;
  const HWND combo = Window(0x100);
  TextBuffer list;
  SetItem(list, 0, "first");
  SetItem(list, 2, "third");
  SetItemWide(list, 3, u"\u20AC");
  LoadComboBoxWithText(list, combo);
  const auto items = controls.ComboItems(combo);
  // Item 1 is empty and gets no entry, so positions in the combo box differ from item numbers:
  // entry 2 is item 3.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].packed, Bytes("first\0", 6));
  EXPECT_EQ(items[2].packed, B({0xFF, 0xAC, 0x20, 0, 0}));
  EXPECT_EQ(controls.ComboResets(combo), 1);
  EXPECT_EQ(windows.texts[combo], u"first");

  PushRecentAndFill(list, combo, u"third");
  EXPECT_EQ(Decode(GetItem(list, 0)), u"third");
  // The empty item still counts in the list, while the combo box shows three entries.
  EXPECT_EQ(CountItems(list), 4);
  EXPECT_EQ(controls.ComboItems(combo).size(), 3u);
  EXPECT_EQ(windows.texts[combo], u"third");
  LoadComboBox(list, combo);
  // Each of the three fill calls empties the control once before adding entries; otherwise they
  // would pile up.
  EXPECT_EQ(controls.ComboResets(combo), 3);
}

// ---------------------------------------------------------------------------

TEST(WideBufferTest, Convention) {
  TextBuffer b;
  SetBytes(b, B({0, 0}));
  EXPECT_EQ(std::u16string(GetWide(b)), u"");
  EXPECT_EQ(GetLengthWide(b), 0);
  EXPECT_TRUE(IsEmptyWide(b));
  EXPECT_TRUE(ToBSTRWide(b).IsNull());

  SetWide(b, u"ab");
  // GetLength counts bytes with the terminator, 2 x 3, while GetLengthWide counts the units
  // without it.
  EXPECT_EQ(b.GetLength(), 6);
  EXPECT_EQ(GetLengthWide(b), 2);
  AppendUnitWide(b, u'c');
  AppendAsciiWide(b, "\xE9");
  AppendPackedAsWideText(b, "\xFE\xE2\x82\xAC");
  // The buffer is appended to itself, so the source must stay readable while the buffer grows.
  AppendWideText(b, GetWide(b));
  EXPECT_EQ(std::u16string(GetWide(b)), u"abc\u00E9\u20AC" u"abc\u00E9\u20AC");
  EXPECT_EQ(ToBSTRWide(b).View(), u"abc\u00E9\u20AC" u"abc\u00E9\u20AC");
  // Ten units of two bytes remain once the terminator is gone, and that byte count is returned.
  EXPECT_EQ(DropTerminatorWide(b), 20);

  b.Clear();
  AppendWithCommaWide(b, u"a");
  // An empty text adds no comma, so the result has one separator between a and b.
  AppendWithCommaWide(b, u"");
  AppendWithCommaWide(b, u"b");
  AppendNewLineWide(b);
  EXPECT_EQ(std::u16string(GetWide(b)), u"a, b\r\n");

  SetWide(b, u"http://h/p");
  EnsureTrailingSlashWide(b);
  // The second call finds the slash in place and adds nothing.
  EnsureTrailingSlashWide(b);
  // The first parameter is introduced with '?', the next with '&'. The value is read as UTF-8 and
  // put in without percent encoding.
  AppendQueryParameterWide(b, "q", "\xC3\xA9");
  AppendQueryParameterWide(b, "n", "2");
  EXPECT_EQ(std::u16string(GetWide(b)), u"http://h/p/?q=\u00E9&n=2");

  EXPECT_FALSE(SetWideIfChanged(b, u"http://h/p/?q=\u00E9&n=2"));
  EXPECT_TRUE(SetWideIfChanged(b, u"other"));
  TextBuffer empty;
  // The result tells whether the text differed. The buffer is empty after this call, so setting an
  // empty text again reports no change.
  EXPECT_TRUE(SetWideIfChanged(b, empty)) << "clearing a non-empty buffer";
  EXPECT_FALSE(SetWideIfChanged(b, u""));

  SetWideFromAscii(b, "\xE9x");
  EXPECT_EQ(std::u16string(GetWide(b)), u"\u00E9x");
  SetWideFromUtf8(b, "\xC3\xA9x");
  EXPECT_EQ(std::u16string(GetWide(b)), u"\u00E9x");
  SetWideFromAnsi(b, "\x80");
  EXPECT_EQ(std::u16string(GetWide(b)), u"\u20AC");
  SetWideFromPacked(b, "\xFD\xFF");
  EXPECT_EQ(std::u16string(GetWide(b)), u"\u00FF");
  SetWideN(b, u"abcdef", 3);
  EXPECT_EQ(std::u16string(GetWide(b)), u"abc");
  // Source and target overlap here, with the source one unit further on, so a copy that overwrites
  // units before reading them would spoil the text.
  SetWide(b, GetWide(b) + 1);
  EXPECT_EQ(std::u16string(GetWide(b)), u"bc");
  // Null leaves no bytes at all, not even a terminator.
  SetWide(b, nullptr);
  EXPECT_EQ(b.GetLength(), 0);
}

TEST(FormatterTest, DirectivesAndTypedArguments) {
  TextBuffer b;
  // The letter says how the argument is read: #A as 8-bit, #U as UTF-8, #W as UTF-16, #X by its
  // marker and #C as a character code. An unknown # directive is written as it stands, while an
  // unknown % directive loses its percent sign.
  EXPECT_TRUE(AppendFormatToWide(b, "#A|#U|#W|#X|#C|%d|%D|%p|%%|#Q|%q|#%d", "\xE9", "\xC3\xA9", u"\u20AC",
                                 "\xFE\xC3\xA9", 0x41, -5, 1234567, 255, 7));
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"\u00E9|\u00E9|\u20AC|\u00E9|A|-5|1,234,567|000000FF|%|#Q|q|#7");
  EXPECT_EQ(b.GetLength(), 2 * 41);

  b.Clear();
  // #Z with 1 ends the text there and still counts as success. In the next call #z with 1 and #C
  // with 0 add nothing, and the text goes on.
  EXPECT_TRUE(AppendFormatToWide(b, "a#Zb", 1));
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"a");
  b.Clear();
  EXPECT_TRUE(AppendFormatToWide(b, "a#zb#C", 1, 0));
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"ab");
  b.Clear();
  // The cast gives the null pointer the type that #A expects; it then writes nothing.
  EXPECT_TRUE(AppendFormatToWide(b, "[#A]", static_cast<const char*>(nullptr)));
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"[]");

  // A directive that does not match its argument stops the text; nothing is
  // read as the wrong kind, and the developer is told.
  testsupport::RecordedDeveloperReports reports;
  b.Clear();
  // The text before the failing directive stays in the buffer, so a caller has to look at the
  // result before using it.
  EXPECT_FALSE(AppendFormatToWide(b, "n=%d, t=#W", "text", u"w"));
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"n=");
  b.Clear();
  EXPECT_FALSE(AppendFormatToWide(b, "#W", "narrow"));
  b.Clear();
  EXPECT_FALSE(AppendFormatToWide(b, "%d and %d", 1));
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"1 and ");
  EXPECT_FALSE(AppendFormatToWide(b, "#U", FormatArg::Packed("x")));
  // Each of the four refused calls reports once. They cover a wrong kind, a narrow text for #W, a
  // missing argument and a packed text for #U.
  EXPECT_EQ(reports.Take().size(), 4u);

  TextBuffer p;
  EXPECT_STREQ(FormatAsPackedWide(p, "#A-%d", "x", 3), "\xFF" "x");
  EXPECT_EQ(Decode(GetPacked(p)), u"x-3");
  SetPackedFrom8Bit(p, "ab");
  AppendFormatPackedWide(p, "#W", u"\u20AC");
  EXPECT_EQ(BytesOf(p), B({0xFF, 'a', 0, 'b', 0, 0xAC, 0x20, 0, 0}));
  // Numbered places pick their arguments by position, counted from 0, so a translated text can
  // change the order: {1}-{0} gives b-a.
  FormatAsPackedWideFlags(p, 0x12, u"{1}-{0}", u"a", u"b");
  EXPECT_EQ(Decode(GetPacked(p)), u"b-a");
  FormatWide(b, "#A%d", "n", 5);
  EXPECT_EQ(std::u16string(GetWide(b)), u"n5");
  AppendFormatWide(b, "!");
  EXPECT_EQ(std::u16string(GetWide(b)), u"n5!");
  // Three units and the terminator make 8 bytes. AppendFormatToWide above counts no terminator, so
  // the two kinds of buffer must not be mixed up.
  EXPECT_EQ(b.GetLength(), 8);
}

TEST(WindowTextTest, PackedTextsFromWindows) {
  FakeWindowTexts windows;
  const HWND edit = Window(0x200);
  windows.texts[edit] = u"  Name \u20AC\t";
  TextBuffer b;
  EXPECT_EQ(Decode(GetWindowTextPacked(b, edit)), u"  Name \u20AC\t");
  // With the last argument 1, blanks and tabs at both ends are removed.
  EXPECT_EQ(Decode(GetWindowTextPacked(b, edit, 1)), u"Name \u20AC");
  // The buffer already holds the trimmed name from the call before, so nothing has changed. The
  // same option is needed, or the blanks would count as a difference.
  EXPECT_FALSE(GetWindowTextPackedChanged(b, edit, 1));
  windows.texts[edit] = u"Other";
  EXPECT_TRUE(GetWindowTextPackedChanged(b, edit, 1));
  EXPECT_EQ(std::u16string(GetWindowTextWide(b, edit)), u"Other");

  windows.texts[edit] = std::u16string(5000, u'x');
  EXPECT_EQ(GetLengthWide(b), 5) << "unchanged until read";
  GetWindowTextWide(b, edit);
  EXPECT_EQ(GetLengthWide(b), 5000) << "a long text is read whole";

  TextBuffer list;
  windows.texts[edit] = u"\u0100";
  SetItemFromWindow(list, 1, edit);
  EXPECT_EQ(Decode(GetItem(list, 1)), u"\u0100");
  PushRecentFromWindow(list, edit, 5);
  EXPECT_EQ(Decode(GetItem(list, 0)), u"\u0100");
  // Item 0 was created empty when item 1 was set. The push finds the equal text in item 1 and
  // moves it to the front, so the count stays 2.
  EXPECT_EQ(CountItems(list), 2) << "the equal item moved to the front";
}

TEST(PackedTextTest, BufferHelpers) {
  TextBuffer b;
  SetPackedFromWide(b, u"report");
  EXPECT_EQ(std::u16string(EnsureExtension(b, u"htm")), u"report.htm");
  // An existing extension is kept, whatever is asked for.
  EXPECT_EQ(std::u16string(EnsureExtension(b, u"xml")), u"report.htm");
  // A dot in a folder name does not count as the start of an extension, after '/' here or '\\'
  // below. A dot at the end is used instead of adding a second one.
  SetPackedFromWide(b, u"dir.d/report.");
  EXPECT_EQ(std::u16string(EnsureExtension(b, u"zql")), u"dir.d/report.zql");
  SetPackedFrom8Bit(b, "a.b\\c");
  EXPECT_EQ(std::u16string(EnsureExtension(b, u"txt")), u"a.b\\c.txt");

  EXPECT_STREQ(SetDecimal(b, -42), "-42");
  EXPECT_EQ(b.GetLength(), 4);
  EXPECT_STREQ(SetPointText(b, 3, -4), "3,-4");
  EXPECT_STREQ(SetSizeText(b, 640, 480), "640x480");

  // In the second row the text is 8-bit with a blank in front of FE. Once the blank is gone FE
  // comes first and would be read as the UTF-8 marker, so an escape has to be added. A text of
  // blanks alone leaves no bytes.
  const struct {
    Bytes in;
    Bytes out;
  } trims[] = {
      {Bytes(" \tab \0", 6), Bytes("ab\0", 3)},
      {Bytes(" ", 1) + B({0xFE, 'a', ' ', 0}), B({0xFD, 0xFE, 'a', 0})},
      {B({0xFE, ' ', 0xC3, 0xA9, ' ', 0}), B({0xFE, 0xC3, 0xA9, 0})},
      {B({0xFF, ' ', 0, 'a', 0, '\t', 0, 0, 0}), B({0xFF, 'a', 0, 0, 0})},
      {Bytes("  \0", 3), Bytes()},
  };
  for (const auto& t : trims) {
    SetBytes(b, t.in);
    TrimPacked(b);
    EXPECT_EQ(BytesOf(b), t.out);
  }
  // Opening leaves the buffer in UTF-16 form without a terminator, so raw units can be appended
  // directly. Closing adds the terminator, and until then the buffer must not be read as a packed
  // text.
  OpenPackedWide(b);
  b.Append(u"hi", 4);
  EXPECT_STREQ(ClosePackedWide(b), "\xFFh");
  EXPECT_EQ(Decode(GetPacked(b)), u"hi");
  // Opening converts text that is already there: the 8-bit x becomes a UTF-16 unit.
  SetPackedFrom8Bit(b, "x");
  OpenPackedWide(b);
  ClosePackedWide(b);
  EXPECT_EQ(BytesOf(b), B({0xFF, 'x', 0, 0, 0}));
}

TEST(PackedTextTest, ScratchBufferIsPerThread) {
  TextBuffer* mine = &SharedScratchBuffer();
  TextBuffer* theirs = nullptr;
  std::thread other([&] {
    theirs = &SharedScratchBuffer();
    SetPackedFrom8Bit(*theirs, "other thread");
  });
  // The join makes sure that theirs has been written before it is read here, and afterwards just
  // the address is compared.
  other.join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine, &SharedScratchBuffer());
}

}  // namespace

// Texts of about a gigabyte: every size derived from their length (two bytes
// a unit, three UTF-8 bytes a unit) is computed in 64 bits and refused when
// no buffer can hold it, instead of wrapping around to a small block that
// the text then overruns. The units live in untouched mapped memory, so the
// test costs no real memory.
TEST(PackedTextSizes, GigabyteTextsAreRefusedNotWrapped) {
  // 2 x 1073741825 + 2 is 2147483652, four more than 2^31, so a 32-bit signed size would turn
  // negative.
  const int32_t units = 0x40000001;  // 2 x units + 2 and 3 x units + 1 pass 2^31
  const size_t bytes = 2 * static_cast<size_t>(units);
  // Untouched pages read as zeros, so this memory looks like an empty text to anything that
  // searches for a terminator. The calls below therefore have to pass the length.
  void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto* text = static_cast<const char16_t*>(mapped);

  TextBuffer wide;
  EXPECT_THROW(SetWideN(wide, text, units), std::bad_alloc);
  TextBuffer utf8;
  AppendPackedUtf8(utf8, "caf\xC3\xA9");
  const std::string before = BytesOf(utf8);
  // 3 x 715827883 + 1 is 2147483650, just past the limit, while two bytes a unit would still fit.
  // This count therefore tests the size computed for UTF-8.
  EXPECT_THROW(AppendPackedWideN(utf8, text, 0x2AAAAAAB), std::bad_alloc);  // 3 x units + 1
  EXPECT_EQ(BytesOf(utf8).substr(0, 5), before.substr(0, 5)) << "the text so far stays";
  TextBuffer eight;
  AppendPacked8Bit(eight, "abc");
  // Wide text turns an 8-bit buffer into UTF-16, so here the size at two bytes a unit is the one
  // refused.
  EXPECT_THROW(AppendPackedWideN(eight, text, units), std::bad_alloc);
  munmap(mapped, bytes);
}
