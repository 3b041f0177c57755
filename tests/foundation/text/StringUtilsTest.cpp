/*
 * Exercises the free text functions on 8-bit, UTF-16 and packed strings with GoogleTest, comparing
 * results with literal expectations. Functions that rewrite their argument get a writable copy,
 * either from InPlace or from a local array, since a string literal must not be modified. Packed
 * strings carry their form in a lead byte: 0xFF for two-byte units, low byte first, and 0xFE for
 * UTF-8, while 0xFD escapes a first character that would look like such a marker. The tests share
 * no state, so they can run in any order.
 */
#include "foundation/text/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "support/TestSupport.h"

namespace {

using ByteText = std::string;

// Takes the bytes as ints so that values above 0x7F need no cast at the call and embedded zeros
// count; a plain C literal would end at the first zero.
ByteText B(std::initializer_list<int> bytes) {
  ByteText out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// Runs f on a writable, terminated copy and returns what stands before the first zero, so units
// left behind by a shortening rewrite do not reach the comparison.
template <class Ch, class F>
std::basic_string<Ch> InPlace(const Ch* text, F&& f) {
  std::basic_string<Ch> buffer(text);
  buffer.push_back(0);
  f(buffer.data());
  return std::basic_string<Ch>(buffer.c_str());
}

TEST(StringUtilsTest, RewritesInPlace) {
  // Each row gives one input and its result under three independent rewrites. Newlines fold as
  // pairs in either order: in a\r\nb\n\rc both pairs become one \n, while \n\r\n pairs the first
  // two units and leaves a second \n.
  const struct {
    const char16_t* in;
    const char16_t* trimmed;
    const char16_t* collapsed;
    const char16_t* newlines;
  } cases[] = {
      {u"  a  b\t", u"a  b", u" a b\t", u"  a  b\t"},
      {u"\t\t", u"", u"\t\t", u"\t\t"},
      {u"a\r\nb\n\rc\rd\ne", u"a\r\nb\n\rc\rd\ne", u"a\r\nb\n\rc\rd\ne", u"a\nb\nc\nd\ne"},
      {u"\r\n\r\n", u"\r\n\r\n", u"\r\n\r\n", u"\n\n"},
      {u"\n\r\n", u"\n\r\n", u"\n\r\n", u"\n\n"},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InPlace(c.in, [](char16_t* t) { TrimBlanksW(t); }), c.trimmed);
    EXPECT_EQ(InPlace(c.in, [](char16_t* t) { CollapseSpacesW(t); }), c.collapsed);
    EXPECT_EQ(InPlace(c.in, [](char16_t* t) { NormalizeNewlinesW(t); }), c.newlines);
    // Narrowing unit by unit is lossless here because the rows hold only ASCII, so the 8-bit
    // variant can share the table.
    const std::string narrow(c.in, c.in + std::char_traits<char16_t>::length(c.in));
    const std::string expected(c.newlines, c.newlines + std::char_traits<char16_t>::length(c.newlines));
    EXPECT_EQ(InPlace(narrow.c_str(), [](char* t) { NormalizeNewlinesA(t); }), expected);
  }
  char text[] = " \tab c\t ";
  // The return value is the new length: four characters remain of the eight, and the inner blank
  // is kept.
  EXPECT_EQ(TrimBlanksA(text), 4);
  EXPECT_STREQ(text, "ab c");
  char16_t wide[] = u" x ";
  EXPECT_EQ(TrimBlanksW(wide), 1);

  EXPECT_EQ(InPlace(u"ab \t\r\n", [](char16_t* t) { TrimTrailingWhitespaceW(t); }), u"ab");
  EXPECT_EQ(InPlace(u" \t", [](char16_t* t) { TrimTrailingWhitespaceW(t); }), u" ") << "the first unit stays";
  // Removal is one pass over the text: abc, abc, ab loses two bc and keeps the final b, giving
  // aaab.
  EXPECT_EQ(InPlace(u"abcabcab", [](char16_t* t) { RemoveSubstringW(t, u"bc"); }), u"aaab");
  EXPECT_EQ(InPlace(u"aaa", [](char16_t* t) { RemoveSubstringW(t, u"aa"); }), u"a");
  // An empty pattern must leave the text alone, as it would match at every position without
  // advancing.
  EXPECT_EQ(InPlace(u"abc", [](char16_t* t) { RemoveSubstringW(t, u""); }), u"abc");
  EXPECT_EQ(InPlace(u"ab", [](char16_t* t) { RemoveSubstringW(t, u"abc"); }), u"ab");

  TextBuffer buffer;
  SetWide(buffer, u"one, two, three");
  RemoveSubstringWide(buffer, u", ");
  EXPECT_EQ(std::u16string(GetWide(buffer)), u"onetwothree");
  EXPECT_EQ(GetLengthWide(buffer), 11);
}

TEST(StringUtilsTest, PackedRewritesKeepTheirForm) {
  // Removing a character must not change how the rest is read. Dropping the a before 0xFE would
  // turn that byte into a UTF-8 marker, so 0xFD is put in front; an 0xFD already there stays even
  // when x follows it.
  const struct {
    ByteText in;
    char16_t c;
    ByteText out;
  } removals[] = {
      {ByteText("a-b-c\0", 6), u'-', ByteText("abc\0", 4)},
      {ByteText("a\xFE" "b\0", 4), u'a', B({0xFD, 0xFE, 'b', 0})},
      {B({0xFD, 0xFE, 'x', 0xFE, 0}), u'\u00FE', B({0xFD, 'x', 0})},
      {B({0xFE, 'a', 0xC3, 0xA9, 'b', 0}), u'\u00E9', B({0xFE, 'a', 'b', 0})},
      {B({0xFE, 'a', 0xC3, 0xA9, 'a', 0}), u'a', B({0xFE, 0xC3, 0xA9, 0})},
      {B({0xFF, 'a', 0, 0xAC, 0x20, 'a', 0, 0, 0}), u'a', B({0xFF, 0xAC, 0x20, 0, 0})},
      {B({0xFF, 'a', 0, 0xAC, 0x20, 0, 0}), u'\u20AC', B({0xFF, 'a', 0, 0, 0})},
      {ByteText("aaa\0", 4), u'a', ByteText("\0", 1)},
  };
  for (const auto& r : removals) {
    ByteText text = r.in;
    RemoveCharPacked(text.data(), r.c);
    // PackedTextSize counts the marker and the terminator, so the resize drops only the leftovers
    // of the longer input.
    text.resize(static_cast<size_t>(PackedTextSize(text.data())));
    EXPECT_EQ(text, r.out);
  }
  ByteText wide = B({0xFF, 'a', 0, ' ', 0, ' ', 0, 'b', 0, 0, 0});
  CollapseSpacesPacked(wide.data());
  EXPECT_EQ(ByteText(wide.data(), 7), B({0xFF, 'a', 0, ' ', 0, 'b', 0}));
  // One marker byte, three units and a two-byte terminator make 1 + 6 + 2 = 9.
  EXPECT_EQ(PackedTextSize(wide.data()), 9);
  ByteText utf8 = B({0xFE, ' ', ' ', 0xC3, 0xA9, 0});
  CollapseSpacesPacked(utf8.data());
  EXPECT_STREQ(utf8.c_str(), "\xFE \xC3\xA9");
}

TEST(StringUtilsTest, SearchingAndPrefixes) {
  const char16_t* text = u"find the needle";
  EXPECT_EQ(FindCharW(text, u'n'), text + 2);
  EXPECT_EQ(FindCharW(text, u'z'), nullptr);
  EXPECT_EQ(FindTextW(text, u"needle"), text + 9);
  // An empty needle is not found, unlike with strstr, which returns the start of the text.
  EXPECT_EQ(FindTextW(text, u""), nullptr);
  EXPECT_EQ(FindTextW(text, u"needles"), nullptr);
  const char* narrow = "Path=C:\\X; NAME=value";
  EXPECT_EQ(FindTextNoCaseA(narrow, "name="), narrow + 11);
  EXPECT_EQ(FindTextNoCaseA(narrow, ""), nullptr);
  EXPECT_EQ(FindTextNoCaseA("\xC9t", "\xE9"), nullptr) << "only ASCII letters fold";
  EXPECT_STREQ(SkipPrefixNoCase("/SERVER=host", "/server="), "host");
  EXPECT_EQ(SkipPrefixNoCase("/serv", "/server="), nullptr);
  EXPECT_EQ(SkipPrefixNoCase(nullptr, "x"), nullptr);
  EXPECT_EQ(std::u16string(SkipPrefixFoldW(u"OPEN=doc", u"open=")), u"doc");
  EXPECT_EQ(SkipPrefixFoldW(u"\u00C9x", u"\u00E9"), nullptr);
  EXPECT_EQ(kCaseFold[static_cast<uint8_t>('Q')], 'q');
  EXPECT_EQ(kCaseFold[0xC9], 0xC9);
  EXPECT_EQ(ToLowerAsciiChar('Z'), 'z');
  // The bracket directly follows Z in ASCII, so this pins the upper end of the folded range.
  EXPECT_EQ(ToLowerAsciiChar('['), '[');
}

TEST(StringUtilsTest, CopiesAndLists) {
  // The caller owns the copy and releases it with delete[]; empty and null input yield null, so
  // there is nothing to release.
  char* copy = DuplicateString("abc");
  EXPECT_STREQ(copy, "abc");
  delete[] copy;
  EXPECT_EQ(DuplicateString(""), nullptr);
  EXPECT_EQ(DuplicateString(nullptr), nullptr);

  char padded[6];
  // The fill makes it visible that the padding zeros are really written up to the end of the
  // array.
  std::memset(padded, 'z', sizeof padded);
  EXPECT_EQ(CopyPadded(padded, "ab", sizeof padded), 0);
  EXPECT_EQ(ByteText(padded, 6), ByteText("ab\0\0\0\0", 6));
  EXPECT_EQ(CopyPadded(padded, "abcdefgh", sizeof padded), 'f') << "the first character left out";
  EXPECT_STREQ(padded, "abcde");

  // A zero ends each entry and an empty entry ends the list, so index 2 is already past the last
  // one.
  const char list[] = "alpha\0Beta\0\0";
  EXPECT_STREQ(GetNthString(list, 1), "Beta");
  EXPECT_EQ(GetNthString(list, 2), nullptr);
  EXPECT_EQ(FindStringInListNoCase(list, "BETA"), 1);
  EXPECT_EQ(FindStringInListNoCase(list, "bet"), -1);
  EXPECT_EQ(FindStringInListNoCase(list, "betas"), -1);

  char16_t out[8];
  EXPECT_EQ(CopyTextW(out, u"wide"), 4);
  EXPECT_EQ(std::u16string(out), u"wide");
  char narrowOut[8];
  EXPECT_EQ(CopyTextA(narrowOut, "narrow"), 6);
  EXPECT_EQ(WidenAsciiCopy(out, "\xE9z"), 2);
  EXPECT_EQ(std::u16string(out), u"\u00E9z");
  EXPECT_EQ(TextLengthW(u"abc"), 3);
  EXPECT_EQ(TextLengthW(nullptr), 0);
  // The limit counts the terminator: of 4 units, 3 carry text.
  EXPECT_EQ(CopyTextWN(out, u"truncated", 4), 3);
  EXPECT_EQ(std::u16string(out), u"tru");
  // The literal is split because a hex escape would otherwise swallow the letters a to f that
  // follow it.
  EXPECT_EQ(DecodePackedN(out, "\xFE\xE2\x82\xAC" "abcdefgh", 4), 3);
  EXPECT_EQ(std::u16string(out), u"\u20ACab");
  EXPECT_EQ(DecodePackedN(out, nullptr, 4), 0);
  EXPECT_EQ(out[0], 0);

  char16_t target[8] = u"abcd";
  EXPECT_EQ(CopyIfChangedW(target, u"abcd"), 0);
  EXPECT_EQ(CopyIfChangedW(target, u"abXYZ"), 1);
  EXPECT_EQ(std::u16string(target), u"abXYZ");
  // The new text is a prefix of the old one, yet it counts as a change because the terminator
  // moves.
  EXPECT_EQ(CopyIfChangedW(target, u"ab"), 1);
  EXPECT_EQ(std::u16string(target), u"ab");
}

TEST(StringUtilsTest, EqualityAcrossForms) {
  EXPECT_TRUE(EqualTextA(nullptr, ""));
  EXPECT_FALSE(EqualTextA("a", "A"));
  EXPECT_TRUE(EqualTextW(nullptr, u""));
  EXPECT_FALSE(EqualTextW(u"ab", u"abc"));
  EXPECT_TRUE(EqualUtf8W("\xC3\xA9", u"\u00E9"));
  EXPECT_FALSE(EqualUtf8W("\xC3\xA9", u"e"));
  // The left side is taken byte by byte as characters and the right side is decoded first, so one
  // byte 0xE9 equals the UTF-8 pair C3 A9.
  EXPECT_TRUE(EqualsAsciiPacked("\xE9", "\xFE\xC3\xA9"));
  EXPECT_TRUE(EqualsAsciiPacked("\xFE", "\xFD\xFE"));
  EXPECT_TRUE(EqualNoCaseA("Hello", "hELLO"));
  EXPECT_TRUE(EqualNoCaseA(nullptr, ""));
  EXPECT_FALSE(EqualNoCaseA("\xC9", "\xE9"));
  EXPECT_FALSE(EqualNoCaseA("abc", "ab"));
  EXPECT_FALSE(EqualNoCaseA("ab", "abc"));
  EXPECT_TRUE(EqualNoCaseW(u"Hello", u"hELLO"));
  EXPECT_FALSE(EqualNoCaseW(u"\u00C9", u"\u00E9"));
  EXPECT_FALSE(EqualNoCaseW(u"abc", u"ab"));
  EXPECT_TRUE(EqualNoCaseWA(u"Hello", "HELLO"));
  EXPECT_FALSE(EqualNoCaseWA(u"Hello", "HELL"));
  EXPECT_TRUE(StartsWithNoCaseWA(u"Hello world", "hello"));
  EXPECT_FALSE(StartsWithNoCaseWA(u"He", "hello"));
  EXPECT_TRUE(PackedStartsWith(B({0xFF, 'a', 0, 'b', 0, 'c', 0, 0, 0}).c_str(), "ab"));
  EXPECT_FALSE(PackedStartsWith(B({0xFF, 'a', 0, 0, 0}).c_str(), "ab"));
  EXPECT_TRUE(PackedStartsWith("\xFE" "abc", "ab"));
  EXPECT_TRUE(PackedStartsWith("abc", ""));
  EXPECT_FALSE(PackedStartsWith("", "a"));
}

TEST(StringUtilsTest, BufferHelpers) {
  TextBuffer b;
  SetWide(b, u"a\tb\nc long text");
  // The limit includes the dots: five units of text plus three make 8. With false, tabs and
  // newlines become spaces; with true they stay.
  TruncateWithEllipsisW(b, 8, false);
  EXPECT_EQ(std::u16string(GetWide(b)), u"a b c...");
  EXPECT_EQ(GetLengthWide(b), 8);
  SetWide(b, u"a\tb");
  TruncateWithEllipsisW(b, 8, true);
  EXPECT_EQ(std::u16string(GetWide(b)), u"a\tb");
  SetWide(b, u"ab\U0001F600cdef");
  // Three units are left for text, which would end inside the surrogate pair at units 2 and 3, so
  // the cut moves back to ab.
  TruncateWithEllipsisW(b, 6, true);
  EXPECT_EQ(std::u16string(GetWide(b)), u"ab...") << "a pair is not split";
  SetWide(b, u"abcdef");
  TruncateWithEllipsisW(b, 2, true);
  EXPECT_EQ(std::u16string(GetWide(b)), u"..");

  EXPECT_STREQ(SetUtf8FromWide(b, u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(b.GetLength(), 3);

  b.Clear();
  AppendWithSeparatorCounted(b, ", ", "one");
  AppendWithSeparatorCounted(b, ", ", "");
  AppendWithSeparatorCounted(b, ", ", "two");
  AppendStringCounted(b, "!");
  EXPECT_STREQ(b.CStr(), "one, two!");
  // The nine characters plus a counted terminator. The empty item added no separator, and neither
  // did the first one.
  EXPECT_EQ(b.GetLength(), 10);

  testsupport::TempDir dir;
  SetWide(b, u"caf\u00E9 \u20AC");
  ASSERT_EQ(SaveWideAsUtf8File(b, (dir / "out.txt").c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(dir / "out.txt"), "caf\xC3\xA9 \xE2\x82\xAC");
  b.Clear();
  // An empty buffer reports success without creating a file.
  EXPECT_EQ(SaveWideAsUtf8File(b, (dir / "none.txt").c_str()), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.txt"));
}

}  // namespace
