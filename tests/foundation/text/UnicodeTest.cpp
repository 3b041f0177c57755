/*
 * Checks the text layer from the bottom up: UTF-8 and UTF-16 conversion, the marked compact form,
 * collation and folding, character types, code pages, window texts, and the wide file and locale
 * calls. Expected values mostly stand in tables or literals; a few tests check properties over
 * generated input, and one compares the codec with Python. The collation locale, ANSI code page,
 * keyboard layout and debug log live outside the test objects, so a test that changes one of them
 * sets it again at its end. Window tests talk to a fake host that lives as long as their fixture.
 */
#include "foundation/text/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Bstr.h"
#include "platform/Errors.h"
#include "platform/IcuCollation.h"
#include "support/FakeWindowTexts.h"
#include "support/TestSupport.h"

namespace {

// One unit per byte is always room enough: an invalid byte gives one unit, and a four-byte
// sequence gives two. The extra unit leaves space for a terminator. The length is passed
// explicitly, so the input may hold NUL bytes.
std::u16string Decode(const std::string& bytes, int32_t* pos = nullptr) {
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t n = Utf8DecodeLen(out.data(), bytes.data(), static_cast<int32_t>(bytes.size()), pos);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Three bytes per unit is the worst case: a single unit needs at most three, and a surrogate pair
// needs four for its two units. No length is passed, so text after an embedded NUL is not encoded.
std::string Encode(const std::u16string& text, int32_t* pos = nullptr) {
  std::string out(text.size() * 3 + 1, '\0');
  int32_t n = Utf8Encode(out.data(), text.c_str(), pos);
  out.resize(static_cast<size_t>(n));
  return out;
}

class UnicodeTest : public ::testing::Test {
 protected:
  // Comparisons depend on the collation locale: pin it.
  void SetUp() override { IcuSetUserLocale("en_US"); }
  void TearDown() override { IcuSetUserLocale(""); }
};

// ---------------------------------------------------------------------------
// UTF-8

TEST_F(UnicodeTest, Utf8DecodeCopiesEveryInvalidByteAsLatin1) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string units;
    int32_t pos;
  };
  // The last column is the index of the first invalid byte, or -1 for valid input. In "resync
  // after bad lead", E2 82 is followed by another E2 instead of a trail byte, so both bytes are
  // copied singly; decoding then starts afresh at the second E2 and finds the whole euro sign.
  const Case cases[] = {
      {"bad trail", "\xC3\x28", u"\u00C3\u0028", 0},
      {"lone trail", "a\x80z", u"a\u0080z", 1},
      {"overlong two", "\xC0\xAF", u"\u00C0\u00AF", 0},
      {"overlong three", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF", 0},
      {"overlong four", "\xF0\x8F\xBF\xBF", u"\u00F0\u008F\u00BF\u00BF", 0},
      {"encoded surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u0080", 0},
      {"above 10FFFF", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080", 0},
      {"F5 lead", "\xF5\x80", u"\u00F5\u0080", 0},
      {"cut at end", "ab\xE2\x82", u"ab\u00E2\u0082", 2},
      {"resync after bad lead", "\xE2\x82\xE2\x82\xAC", u"\u00E2\u0082\u20AC", 0},
      {"valid two", "\xC3\xA9", u"\u00E9", -1},
      {"valid three", "\xE2\x82\xAC", u"\u20AC", -1},
      {"valid four", "\xF0\x9F\x98\x80", u"\U0001F600", -1},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", -1},
      {"first error reported", "ok\xC3\xA9\xFF\x80", u"ok\u00E9\u00FF\u0080", 4},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a decoder that leaves the position unwritten fails even where the
    // input is valid.
    int32_t pos = 99;
    EXPECT_EQ(Decode(c.bytes, &pos), c.units) << c.name;
    EXPECT_EQ(pos, c.pos) << c.name;
  }
}

TEST_F(UnicodeTest, Utf8DecodeStopsAtTerminatorAndMeasures) {
  char16_t out[16];
  // The literal is split because a hex escape takes as many hex digits as follow it, and "b" is
  // one.
  EXPECT_EQ(Utf8Decode(out, "a\xC3\xA9" "b"), 3);
  EXPECT_EQ(std::u16string(out), u"a\u00E9b");
  EXPECT_EQ(Utf8Decode(nullptr, "\xF0\x9F\x98\x80x"), 3);  // measuring: a pair and one unit
  // A null source counts as empty text: the result is 0, and the terminator is still written.
  EXPECT_EQ(Utf8DecodeTo(out, nullptr), 0);
  EXPECT_EQ(out[0], 0);
  // A NUL inside a sequence ends the text; the lead byte survives.
  EXPECT_EQ(Utf8Decode(out, "\xE2"), 1);
  EXPECT_EQ(out[0], 0xE2);
}

TEST_F(UnicodeTest, Utf8EncodeSkipsUnpairedSurrogates) {
  int32_t pos = 99;
  // The reported position counts UTF-16 units of the source. The high surrogate here stands at
  // index 1 with only the terminator after it, so it is dropped and "a" remains.
  const char16_t endsHigh[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(Encode(endsHigh, &pos), "a");
  EXPECT_EQ(pos, 1);
  // Both halves are unpaired: "B" follows the high one, and the low one has no high one before it.
  // Each is left out while the letters stay, and the position names the first, index 0.
  const char16_t highThenLetter[] = {0xD83D, u'B', 0xDE00, u'c', 0};
  EXPECT_EQ(Encode(highThenLetter, &pos), "Bc");
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(Encode(u"\u00E9\u20AC\U0001F600", &pos), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(pos, -1);
  // U+0800 is the lowest code point that takes three bytes. A null destination only measures.
  EXPECT_EQ(Utf8Encode(nullptr, u"\u0800"), 3);
}

TEST_F(UnicodeTest, CutConversionsNeverSplitACharacter) {
  char16_t wide[8];
  // "ab" + a surrogate pair: 3 units of room (plus terminator) hold "ab" only.
  EXPECT_EQ(Utf8DecodeN(wide, "ab\xF0\x9F\x98\x80", 4), 2);
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(Utf8DecodeN(wide, "ab\xF0\x9F\x98\x80", 5), 4);
  // The size counts the terminator, so a size of 1 has room for nothing else: the text is empty
  // but still terminated.
  EXPECT_EQ(Utf8DecodeN(wide, "abc", 1), 0);
  EXPECT_EQ(wide[0], 0);

  char bytes[8];
  EXPECT_EQ(WideToUtf8N(bytes, u"a\u20AC", 4), 1);  // the euro needs 3 bytes
  EXPECT_STREQ(bytes, "a");
  // One byte for the letter, three for the euro and one for the terminator make exactly 5; with 4
  // the euro is dropped whole. The emoji below needs 4 + 1 bytes for the same reason and vanishes
  // at size 4.
  EXPECT_EQ(WideToUtf8N(bytes, u"a\u20AC", 5), 4);
  EXPECT_EQ(WideToUtf8N(bytes, u"\U0001F600", 4), 0);
  EXPECT_STREQ(bytes, "");
}

TEST_F(UnicodeTest, CodePointHelpers) {
  char16_t u[2];
  EXPECT_EQ(CodePointToUtf16(0x41, u), 1);
  EXPECT_EQ(CodePointToUtf16(0x1F600, u), 2);
  // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00, which gives D83D and DE00.
  EXPECT_EQ(u[0], 0xD83D);
  EXPECT_EQ(u[1], 0xDE00);
  EXPECT_EQ(CombineSurrogates(u[0], u[1]), 0x1F600u);
  // Past 0x10FFFF there is no code point, so the replacement character is written instead, in a
  // single unit.
  EXPECT_EQ(CodePointToUtf16(0x110000, u), 1);
  EXPECT_EQ(u[0], 0xFFFD);
  char b[4];
  EXPECT_EQ(CodePointToUtf8(0x7FF, b), 2);
  EXPECT_EQ(CodePointToUtf8(0x10FFFF, b), 4);
  EXPECT_EQ(CodePointToUtf8(0xD800, b), 3);  // U+FFFD
  EXPECT_EQ(std::string(b, 3), "\xEF\xBF\xBD");

  char16_t dst[3] = {};
  EXPECT_EQ(CopyCodePoint(dst, u"\U0001F600"), 2);
  EXPECT_EQ(CopyCodePoint(dst, u"xy"), 1);
  const char16_t lone[] = {0xD800, u'x', 0};
  // A high surrogate without its low half is copied alone. The "x" after it must not be taken as
  // the second unit of a pair.
  EXPECT_EQ(CopyCodePoint(dst, lone), 1);
  EXPECT_TRUE(IsHighSurrogate(0xDBFF));
  EXPECT_FALSE(IsHighSurrogate(0xDC00));
}

// Python decodes what we encode and encodes what we decode to the same text.
TEST_F(UnicodeTest, CodecAgreesWithPython) {
  std::u16string text;
  // The fixed seed gives the same text on each run, so a failure can be repeated.
  uint32_t seed = 7;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The shift drops the lowest bits, which repeat with short periods in a generator of this
    // kind. The 24 bits left still reach beyond 0x10FFFF, so the remainder can be any code point.
    uint32_t cp = (seed >> 8) % 0x110000;
    // Surrogates are no characters and Python refuses them in UTF-8, so they move up to
    // 0x1D800..0x1DFFF. Zero becomes 1 on the next line because Encode would end the text there.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x10000 + cp;
    if (cp == 0) cp = 1;
    char16_t u[2];
    text.append(u, static_cast<size_t>(CodePointToUtf16(cp, u)));
  }
  testsupport::TempDir dir;
  std::string utf8 = Encode(text);
  // The units are written as they lie in memory, which matches the utf-16-le that Python reads on
  // a little-endian machine.
  std::string utf16le(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  testsupport::WriteFile(dir / "a.utf8", utf8);
  testsupport::WriteFile(dir / "a.utf16", utf16le);
  auto r = testsupport::RunCommand("python3 -c \"import sys; a=open(sys.argv[1],'rb').read().decode('utf-8'); "
                                   "b=open(sys.argv[2],'rb').read().decode('utf-16-le'); print(a==b)\" " +
                                   (dir / "a.utf8") + " " + (dir / "a.utf16"));
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "True\n");
  EXPECT_EQ(Decode(utf8), text);
}

// Random bytes decode within their bounds and re-encode to valid UTF-8.
TEST_F(UnicodeTest, RandomBytesDecodeSafely) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    // Lengths run from 1 to 61 bytes. The seed also picks the content, so each of the 300 inputs
    // can be made again from its number.
    std::string bytes = testsupport::RandomBytes(1 + seed % 61, seed);
    std::u16string wide = Decode(bytes);
    EXPECT_LE(wide.size(), bytes.size());
    std::string again = Encode(wide);
    int32_t pos = 0;
    Decode(again, &pos);
    // Encode ends at the first NUL, so with one in the text only the part before it was encoded.
    // The check is kept for texts that went through whole.
    if (wide.find(u'\0') == std::u16string::npos) {
      EXPECT_EQ(pos, -1);
    }
    char16_t cut[8];
    std::string z = bytes;
    // The functions below take terminated strings. Without the replacement, a NUL would hide the
    // rest of the random bytes from them.
    std::replace(z.begin(), z.end(), '\0', 'x');
    EXPECT_LE(Utf8DecodeN(cut, z.c_str(), 8), 7);
    std::u16string marked(z.size() + 1, u'\0');
    // The leading byte 1 sends the random bytes through the marked decoder. The result is not
    // compared; the call has to cope with any codes, given one unit of room for each byte of z and
    // a terminator.
    DecodeMarkedCompact(marked.data(), ("\x01" + z).c_str());
  }
}

// ---------------------------------------------------------------------------
// Marked compact text

TEST_F(UnicodeTest, MarkedCompactForm) {
  char out[64];
  EXPECT_EQ(EncodeMarkedCompact(out, u"a\u00E9"), 4);
  // Both strings are built with a length of 5, so the terminator after the four bytes is compared
  // too.
  EXPECT_EQ(std::string(out, 5), std::string("\x01\x02\x49\x47\x00", 5));
  char16_t back[64];
  EXPECT_EQ(DecodeMarkedCompact(back, out), 2);
  EXPECT_EQ(std::u16string(back), u"a\u00E9");

  // Plain ASCII travels without a marker: 14 characters give 14 bytes, the same as the text
  // itself.
  EXPECT_EQ(EncodeMarkedCompact(out, u"Plain text 42!"), 14);
  EXPECT_STREQ(out, "Plain text 42!");

  // A text that begins with the byte 1 must be marked to travel unchanged.
  const char16_t startsWithOne[] = {1, u'x', 0};
  // The decoder tells the two forms apart by a leading byte 1. Written plainly, this text would be
  // mistaken for marked text and lose its first character, so the encoder must mark it although it
  // is ASCII.
  EncodeMarkedCompact(out, startsWithOne);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(DecodeMarkedCompact(back, out), 2);
  EXPECT_EQ(std::u16string(back), std::u16string(startsWithOne));

  const std::u16string mixed = u"Zz 09 \u00FF\u03FF\u0400\u05D0\u4E2D\uFFFD\U0001F600~";
  // The null call measures without the terminator, hence the one byte more in the buffer. The
  // buffer is filled with 0x7F so that the zero found at index n must have been written by the
  // encoder.
  int32_t n = EncodeMarkedCompact(nullptr, mixed.c_str());
  std::string buf(static_cast<size_t>(n) + 1, '\x7F');
  EXPECT_EQ(EncodeMarkedCompact(buf.data(), mixed.c_str()), n);
  EXPECT_EQ(buf[static_cast<size_t>(n)], 0);
  // Where char is signed, bytes from 0x80 up are negative, so being greater than 0 rules out both
  // them and an early NUL.
  for (int32_t i = 1; i < n; ++i) EXPECT_GT(buf[static_cast<size_t>(i)], 0);  // 7-bit bytes only
  std::u16string decoded(buf.size(), u'\0');
  decoded.resize(static_cast<size_t>(DecodeMarkedCompact(decoded.data(), buf.c_str())));
  EXPECT_EQ(decoded, mixed);

  // A code cut by the end of the text ends the text there.
  EXPECT_EQ(DecodeMarkedCompact(back, "\x01\x02\x49"), 1);
  EXPECT_EQ(DecodeMarkedCompact(back, "\x01\x02\x61\x61"), 1);
}

// ---------------------------------------------------------------------------
// Locale operations

TEST_F(UnicodeTest, CompareTextSortsEmptiesLast) {
  // An empty text sorts after any other, and null counts as empty. The results are exactly -1, 0
  // or 1, which the callers here compare directly.
  EXPECT_EQ(CompareTextW(u"", u"a"), 1);
  EXPECT_EQ(CompareTextW(u"a", u""), -1);
  EXPECT_EQ(CompareTextW(u"", nullptr), 0);
  std::vector<std::u16string> words = {u"", u"zebra", u"\u00E9clair", u"Apple", u"", u"apple", u"eclair", u"Zebra"};
  std::stable_sort(words.begin(), words.end(),
                   [](const std::u16string& a, const std::u16string& b) { return CompareTextW(a.c_str(), b.c_str()) < 0; });
  const std::vector<std::u16string> expected = {u"apple", u"Apple", u"eclair", u"\u00E9clair", u"zebra", u"Zebra", u"", u""};
  EXPECT_EQ(words, expected);
}

TEST_F(UnicodeTest, CompareTextNoCaseDisregardsCaseAndAccents) {
  EXPECT_EQ(CompareTextNoCaseW(u"\u00C9t\u00E9", u"ete"), 0);
  EXPECT_EQ(CompareTextNoCaseW(u"MULLER", u"m\u00FCller"), 0);
  EXPECT_EQ(CompareTextNoCaseW(u"e\u0301", u"\u00E9"), 0);
  EXPECT_LT(CompareTextNoCaseW(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareTextNoCaseW(u"b", u"A"), 0);
}

TEST_F(UnicodeTest, CompareTextNumericUsesNaturalOrder) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  // Texts and numbers are compared in turn. For "a10b2" and "a10b10" the parts "a", 10 and "b" are
  // equal, so 2 against 10 decides. Leading zeros do not count, so "x007" equals "x7". The twenty
  // nines exceed a 64-bit integer, so digit runs must not be forced into one.
  const Case cases[] = {
      {u"x2", u"x10", -1},
      {u"x10", u"x2", 1},
      {u"Page 9", u"Page 10", -1},
      {u"a10b2", u"a10b10", -1},
      {u"a2b", u"b1", -1},   // the texts before the numbers decide first
      {u"x007", u"x7", 0},
      {u"x7a", u"x7b", -1},  // the rest after the last numbers
      {u"99999999999999999999", u"100000000000000000000", -1},
      {u"", u"1", 1},
      {u"1", u"", -1},
      {u"", u"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareTextNumericW(c.a, c.b), c.expected) << std::string(c.a, c.a + WideLength(c.a));
}

TEST_F(UnicodeTest, SortKeysOrderLikeTheComparison) {
  const std::vector<std::u16string> words = {u"apple", u"Apple", u"\u00E9clair", u"eclair", u"zebra", u"a-b", u"ab", u"10", u"9"};
  std::map<std::u16string, std::string> keys;
  for (const auto& w : words) {
    // A null buffer of size 0 measures the key with its closing zero. More than 1 therefore means
    // the key is not empty.
    int32_t n = MakeSortKeyW(nullptr, 0, w.c_str());
    ASSERT_GT(n, 1);
    std::string key(static_cast<size_t>(n), '\x7F');
    ASSERT_EQ(MakeSortKeyW(reinterpret_cast<uint8_t*>(key.data()), n, w.c_str()), n);
    EXPECT_EQ(key.back(), '\0');
    EXPECT_EQ(key.find('\0'), key.size() - 1);  // strcmp order is the key order
    keys[w] = key;
  }
  for (const auto& a : words)
    for (const auto& b : words) {
      // std::string compares its characters as unsigned bytes, just as strcmp does, so keys with
      // bytes from 0x80 up are ordered correctly.
      int byKey = keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0;
      // CompareStringW answers 1, 2 or 3 for less, equal and greater; taking 2 away gives -1, 0 or
      // 1. The keys have to agree with string sort, where the hyphen of "a-b" counts as a symbol
      // of its own.
      EXPECT_EQ(byKey, CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.c_str(), -1, b.c_str(), -1) - 2);
    }
}

TEST_F(UnicodeTest, LooseSortKeysDisregardCaseAccentsSymbolsAndWidth) {
  // The returned length cuts the key out of the buffer, so the comparisons below see the key bytes
  // and nothing left over behind them.
  auto loose = [](const char16_t* t) {
    uint8_t key[256];
    int32_t n = MakeSortKeyLooseW(key, sizeof key, t);
    return std::string(reinterpret_cast<char*>(key), static_cast<size_t>(n));
  };
  EXPECT_EQ(loose(u"Caf\u00E9"), loose(u"cafe"));
  EXPECT_EQ(loose(u"O'Neil-Smith"), loose(u"oneilsmith"));
  EXPECT_EQ(loose(u"\uFF21\uFF22"), loose(u"ab"));  // full-width letters
  EXPECT_NE(loose(u"cafe"), loose(u"cafes"));
}

TEST_F(UnicodeTest, FailedSortKeyIsTheEmptyKey) {
  uint8_t key[2] = {0x55, 0x55};
  // The key does not fit in two bytes, so it is not cut short: a partial key would sort wrongly
  // without notice. The result is a lone zero byte with length 1.
  EXPECT_EQ(MakeSortKeyW(key, 2, u"a long text that does not fit"), 1);
  EXPECT_EQ(key[0], 0);
  EXPECT_EQ(MakeSortKeyW(key, 0, nullptr), MakeSortKeyW(key, 0, u""));
}

TEST_F(UnicodeTest, CaseAndAccentFolding) {
  char16_t buf[64];
  // The three-parameter function type also picks the overload: LowerCaseW has an in-place form
  // with one parameter, used further down.
  struct Case {
    int32_t (*fn)(char16_t*, int32_t, const char16_t*);
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {LowerCaseW, u"\u00C9COLE \u0130 \u03A3", u"\u00E9cole i \u03C3"},
      {UpperCaseW, u"stra\u00DFe", u"STRA\u00DFE"},  // simple mapping: the length stays
      {FoldAccentsLowerCaseW, u"Cr\u00E8me Br\u00FBl\u00E9e \u00D8", u"creme brulee \u00F8"},
      {FoldAccentsLowerCaseW, u"\uD55C\uAD6D\uC5B4", u"\uD55C\uAD6D\uC5B4"},  // Hangul stays whole
      {FoldAccentsLowerCaseW, u"e\u0301\u0327", u"e"},
      {FoldAccentsSymbolsLowerCaseW, u"Jean-Pierre O'N\u00E9il, Jr.", u"jeanpierreoneiljr"},
      {RemoveAccentsEnglishW, u"Fran\u00E7ois M\u00FCller", u"Francois Muller"},
      {RemoveSymbolsW, u"a-b (c)", u"abc"},
  };
  for (const Case& c : cases) {
    c.fn(buf, 64, c.in);
    EXPECT_EQ(std::u16string(buf), std::u16string(c.out));
  }
  char16_t inPlace[] = u"\u00C4BC\U00010400";
  // Converting in place needs a result of equal length. U+10400 and its small form U+10428 both
  // take two units.
  LowerCaseW(inPlace);
  EXPECT_EQ(std::u16string(inPlace), u"\u00E4bc\U00010428");
  // Cut to the buffer without splitting a pair.
  EXPECT_EQ(LowerCaseW(buf, 3, u"a\U00010400"), 1);
  EXPECT_EQ(FoldAccentsLowerCaseW(buf, 3, u"\u00C9\U00010400"), 1);
  EXPECT_EQ(std::u16string(buf), u"e");
  // The source is cut to the room before the symbols go: 3 units of "A-B-C-D" are "A-B", which
  // leaves "ab". Cutting afterwards would have given "abc".
  EXPECT_EQ(FoldAccentsSymbolsLowerCaseCutW(buf, 4, u"A-B-C-D"), 2);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(RemoveAccentsUpper(u"\u00E9t\u00E9"), u"ETE");
  // The length limits the source to its first three units, so " x" is not read. The calls with -1
  // take the text up to its terminator.
  EXPECT_EQ(RemoveAccentsLowerBstr(u"\u00C9T\u00C9 x", 3).View(), u"ete");
  EXPECT_EQ(RemoveSymbolsBstr(u"a-b", -1).View(), u"ab");
  // Empty input comes back as a null string, while the one-character input on the next line does
  // not.
  EXPECT_TRUE(RemoveAccentsBstr(u"", -1).IsNull());
  EXPECT_FALSE(RemoveAccentsUpperBstr(u"-", -1).IsNull());
}

TEST_F(UnicodeTest, UpperBaseCharacters) {
  EXPECT_EQ(ToUpperBaseCharW(u'a'), u'A');
  EXPECT_EQ(ToUpperBaseCharW(u'\u00E9'), u'E');
  EXPECT_EQ(ToUpperBaseCharW(u'\u00F8'), u'\u00D8');
  EXPECT_EQ(ToUpperBaseCharW(u'\u0301'), u'\u0301');  // a lone mark stays
  EXPECT_EQ(ToUpperBaseCharW(u'5'), u'5');
  EXPECT_EQ(ToUpperBaseCharW(u'\u03AC'), u'\u0391');  // Greek alpha with tonos

  const char16_t* cursor = u"\U00010428x";
  // The cursor is passed by reference and moves on with each call: two units for the pair, one for
  // "x". The 0 at the terminator tells a loop to stop, so these three lines depend on their order.
  EXPECT_EQ(NextUpperCodePoint(cursor), 0x10400u);
  EXPECT_EQ(NextUpperCodePoint(cursor), static_cast<uint32_t>('X'));
  EXPECT_EQ(NextUpperCodePoint(cursor), 0u);
}

TEST_F(UnicodeTest, RightToLeftDetection) {
  struct Case {
    const char16_t* text;
    bool rtl;
  };
  // Quotes, dashes and digits above the threshold settle nothing; a later character does. That is
  // why Arabic digits before a Hebrew letter give true, and before Latin letters false.
  const Case cases[] = {
      {u"", false},
      {u"Hello", false},
      {u"\u05E9\u05DC\u05D5\u05DD", true},
      {u"abc \u05E9\u05DC\u05D5\u05DD", true},         // letters below U+05BE never decide
      {u"\u200Fabc", true},                            // right-to-left mark
      {u"\u0645\u0631\u062D\u0628\u0627", true},         // Arabic
      {u"\uFB2A\u05D0", true},                          // presentation form
      {u"\u201C\u05E9\u05DC\u05D5\u05DD\u201D", true},  // a quote first: passed over
      {u"\u2014 abc", false},
      {u"\u0661\u0662 abc", false},                     // Arabic digits, then Latin
      {u"\u0661 \u05D0", true},
      {u"\u4E2D\u6587", false},
      {u"\u0416\u0416 \u05D0", true},                  // Cyrillic is below U+05BE
  };
  for (const Case& c : cases) EXPECT_EQ(ContainsRightToLeftText(c.text, -1), c.rtl);
  std::u16string longText(10000, u'a');
  longText += u"\u05D0";
  // Only the first 10000 units are examined. The Hebrew letter stands at index 10000, just
  // outside; starting one unit later brings it to 9999, where it is found.
  EXPECT_FALSE(ContainsRightToLeftText(longText.c_str(), -1));
  EXPECT_TRUE(ContainsRightToLeftText(longText.c_str() + 1, -1));
  EXPECT_FALSE(ContainsRightToLeftText(u"abc\u05D0", 3));  // the length is honoured
}

TEST_F(UnicodeTest, CharacterTypes) {
  // Eleven units in all: the nine characters before the emoji take indexes 0 to 8, and its pair
  // takes 9 and 10.
  const char16_t text[] = u"Aa1 .\t\u00E9\u4E2D\u05D0\U0001F600";
  uint16_t t1[12] = {}, t2[12] = {};
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, text, 11, t1));
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE2, text, 11, t2));
  EXPECT_EQ(t1[0], C1_UPPER | C1_ALPHA | C1_XDIGIT | C1_DEFINED);
  EXPECT_EQ(t1[1], C1_LOWER | C1_ALPHA | C1_XDIGIT | C1_DEFINED);
  EXPECT_EQ(t1[2], C1_DIGIT | C1_XDIGIT | C1_DEFINED);
  EXPECT_EQ(t1[3], C1_SPACE | C1_BLANK | C1_DEFINED);
  EXPECT_EQ(t1[4], C1_PUNCT | C1_DEFINED);
  EXPECT_EQ(t1[5], C1_SPACE | C1_CNTRL | C1_BLANK | C1_DEFINED);
  EXPECT_EQ(t1[6], C1_LOWER | C1_ALPHA | C1_DEFINED);
  EXPECT_EQ(t1[7], C1_ALPHA | C1_DEFINED);
  EXPECT_EQ(t1[9], t1[10]);  // both units of a pair get the type of the character
  EXPECT_EQ(t2[0], C2_LEFTTORIGHT);
  EXPECT_EQ(t2[2], C2_EUROPENUMBER);
  EXPECT_EQ(t2[3], C2_WHITESPACE);
  EXPECT_EQ(t2[8], C2_RIGHTTOLEFT);
  EXPECT_FALSE(GetStringTypeW(3, text, 1, t1));

  // True means that a character of this type ends a word, so letters and digits give false, and
  // blanks and punctuation give true.
  EXPECT_FALSE(IsWordCharType(t1[0]));
  EXPECT_FALSE(IsWordCharType(t1[2]));
  EXPECT_TRUE(IsWordCharType(t1[3]));
  EXPECT_TRUE(IsWordCharType(t1[4]));
  EXPECT_TRUE(IsWordCharType(0));  // undefined characters end words too
}

TEST_F(UnicodeTest, MapStringCountsTheTerminatorLikeItsSource) {
  char16_t out[16];
  // With a length of -1 the terminator belongs to the source and is counted: 3 + 1 = 4. An
  // explicit length of 2 counts just those two units. Room for 3 is therefore too small for "ABC"
  // with -1, and the call returns 0.
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, u"abc", -1, out, 16), 4);
  EXPECT_EQ(std::u16string(out), u"ABC");
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, u"ABC", 2, out, 16), 2);
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, u"ABC", -1, nullptr, 0), 4);
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, u"ABC", -1, out, 3), 0);
}

// ---------------------------------------------------------------------------
// Platform state

TEST_F(UnicodeTest, AnsiCodePageState) {
  EXPECT_EQ(InitTextLayer(), 1);
  EXPECT_EQ(IsNtPlatform(), 1);
  EXPECT_EQ(GetWindowsVersionClass(), 4);
  EXPECT_EQ(GetAnsiCodePage(), 1252u);
  EXPECT_FALSE(IsAnsiLeadByte(0x81));
  EXPECT_FALSE(IsMultiByteCodePage(1252));
  EXPECT_TRUE(IsMultiByteCodePage(932));
  // Code page 65001 is UTF-8. It does not count as multi-byte here, although its characters may
  // take several bytes.
  EXPECT_FALSE(IsMultiByteCodePage(65001));

  ASSERT_TRUE(SetAnsiCodePage(932));
  EXPECT_EQ(GetAnsiCodePage(), 932u);
  EXPECT_TRUE(IsAnsiLeadByte(0x81));
  EXPECT_TRUE(IsAnsiLeadByte(0xE0));
  EXPECT_FALSE(IsAnsiLeadByte(0x41));
  EXPECT_FALSE(IsAnsiLeadByte(0xA1));  // half-width katakana: one byte
  // An unknown code page is refused and the current one stays in force.
  EXPECT_FALSE(SetAnsiCodePage(54321));
  EXPECT_EQ(GetAnsiCodePage(), 932u);
  // Later tests read and write 8-bit window text as Windows-1252, so the code page has to be set
  // back here.
  ASSERT_TRUE(SetAnsiCodePage(1252));
}

// The log callback is a lambda without captures, so the lines it receives are collected outside
// the test.
std::vector<std::string> g_debugLines;

TEST_F(UnicodeTest, KeyboardCodePageAndTranslation) {
  SetTextLayerDebugLog([](const char* line) { g_debugLines.push_back(line); });
  EXPECT_EQ(TranslateKeyboardChar(0x80), u'\u20AC');  // the keyboard follows the ANSI code page
  EXPECT_EQ(TranslateKeyboardChar(0x263A), u'\u263A');
  int layout = 0;
  // The address of a local serves as the layout handle; it only has to be a value that differs
  // from null. Only the start of the log line is compared below because the handle printed after
  // it varies.
  SetKeyboardLayout(&layout, 932);
  EXPECT_EQ(GetKeyboardCodePage(), 932u);
  ASSERT_EQ(g_debugLines.size(), 1u);
  EXPECT_EQ(g_debugLines[0].rfind("Keyboard Input Language Changed: Code Page 932 (HKL=", 0), 0u);
  EXPECT_EQ(GetKeyboardCodePage(), 932u);
  EXPECT_EQ(g_debugLines.size(), 1u);  // no change, no line
  EXPECT_EQ(TranslateKeyboardChar(0x82), 0);  // a lead byte waits for its trail
  // The lead byte 0x82 from the call before is remembered: together with 0xA0 it makes the
  // hiragana letter. The next call shows that nothing is left pending afterwards.
  EXPECT_EQ(TranslateKeyboardChar(0xA0), u'\u3042');
  EXPECT_EQ(TranslateKeyboardChar('A'), u'A');
  SetKeyboardLayout(nullptr, 0);
  SetTextLayerDebugLog(nullptr);
}

// ---------------------------------------------------------------------------
// Window text

// One own control (answers the private messages) and one foreign window
// (8-bit text only).
class WindowTextTest : public UnicodeTest {
 protected:
  // The body runs after the member initialisers below, so the handle and the fake host already
  // exist here.
  WindowTextTest() { windows_.altTexts[own_] = u"alternative"; }
  const HWND own_ = testsupport::Window(0x10);
  const HWND foreign_ = testsupport::Window(0x2);
  testsupport::FakeWindowTexts windows_{0x10};
};

TEST_F(WindowTextTest, OwnControlsTakeUtf16) {
  ASSERT_TRUE(SetWindowTextWide(own_, u"  Fran\u00E7ois \U0001F600\t"));
  char16_t buf[64];
  // Two blanks, eight letters, a blank, a pair and a tab make 14 units. Trimming both ends leaves
  // 11. In UTF-8 the whole text takes 17 bytes, as the cedilla letter needs two and the emoji
  // four.
  EXPECT_EQ(GetWindowTextWide(own_, buf, 64), 14);
  EXPECT_EQ(GetWindowTextWide(own_, buf, 64, true), 11);
  EXPECT_EQ(std::u16string(buf), u"Fran\u00E7ois \U0001F600");
  EXPECT_EQ(GetWindowTextAlt(own_, buf, 64), 11);
  char utf8[64];
  EXPECT_EQ(GetWindowTextUtf8(own_, utf8, 64), 17);
  EXPECT_FALSE(WindowTextDiffers(own_, u"  Fran\u00E7ois \U0001F600\t", 64));
  EXPECT_TRUE(WindowTextDiffers(own_, u"  Francois", 64));
  // A control that claims a longer text than the buffer holds is held to it.
  windows_.lengthClaim = 1000;
  // The buffer's size wins over the claimed 1000: four units and the terminator at index 4.
  EXPECT_EQ(GetWindowTextWide(own_, buf, 5), 4);
  EXPECT_EQ(buf[4], 0);
}

TEST_F(WindowTextTest, WholeTextsGrowTheirRoom) {
  // Controls that give no length: the room grows from its first guess, and
  // blanks at the end of a room too small are not the end of the text.
  struct Unmeasured : testsupport::FakeWindowTexts {
    int32_t GetWindowTextLengthA(HWND) override { return 0; }
  } windows;
  // The three inner blanks stand at indexes 126 to 128. A reader that trims each partial result
  // before asking for more room would lose them.
  const std::u16string text = u"  " + std::u16string(124, u'x') + u"   " + std::u16string(5000, u'y') + u"\t ";
  windows.texts[own_] = text;
  EXPECT_EQ(GetWholeWindowText(own_), text);
  // Two blanks go at the front, and a tab and a blank at the back, so four units in all; the inner
  // blanks stay.
  EXPECT_EQ(GetWholeWindowText(own_, true), text.substr(2, text.size() - 4));
  EXPECT_EQ(GetWholeWindowText(testsupport::Window(0x40)), u"");
}

TEST_F(WindowTextTest, ForeignWindowsGetTheMarkedFormOrAnsi) {
  ASSERT_TRUE(SetWindowTextWide(foreign_, u"a\u00E9"));
  // The window takes only 8-bit text, so it gets the same four bytes that EncodeMarkedCompact
  // makes of this text, and reading turns them back.
  EXPECT_EQ(windows_.narrow[foreign_], std::string("\x01\x02\x49\x47", 4));
  char16_t buf[16];
  EXPECT_EQ(GetWindowTextWide(foreign_, buf, 16), 2);
  EXPECT_EQ(std::u16string(buf), u"a\u00E9");

  // Without the leading byte 1 the text is read in the ANSI code page, where 0xE9 is the accented
  // letter and 0x80 the euro sign.
  windows_.narrow[foreign_] = "caf\xE9 \x80";  // Windows-1252
  EXPECT_EQ(GetWindowTextWide(foreign_, buf, 16), 6);
  EXPECT_EQ(std::u16string(buf), u"caf\u00E9 \u20AC");

  // This setter sends a foreign window plain ANSI text rather than the marked form, so the euro
  // becomes the one byte 0x80.
  ASSERT_TRUE(SetWindowTextUtf8AnsiFallback(foreign_, "\xE2\x82\xAC 5"));
  EXPECT_EQ(windows_.narrow[foreign_], "\x80 5");
  ASSERT_TRUE(SetWindowTextUtf8AnsiFallback(own_, nullptr));
  EXPECT_EQ(windows_.texts[own_], u"");

  windows_.narrow[foreign_] = std::string(40, 'x');
  EXPECT_EQ(GetWindowTextShort(foreign_, buf, 16), 15);
  EXPECT_EQ(GetWindowTextShort(foreign_, nullptr, 16), 0);
  EXPECT_EQ(GetWindowTextLengthA(foreign_), 40);
}

TEST_F(UnicodeTest, WithoutAHostWindowsAreEmpty) {
  // The buffer starts with a letter so that the test can tell a written terminator from an
  // untouched buffer.
  char16_t buf[4] = {u'x'};
  EXPECT_EQ(GetWindowTextWide(reinterpret_cast<HWND>(1), buf, 4), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(SetWindowTextWide(reinterpret_cast<HWND>(1), u"x"));
}

// ---------------------------------------------------------------------------
// The wide entry-point table

std::u16string Wide(const std::string& utf8) { return Utf8ToU16(utf8); }

TEST_F(UnicodeTest, WideFileEntryPoints) {
  const WideEntryPoints& api = WideApi();
  testsupport::TempDir dir;
  // Program paths may use either separator.
  std::u16string folder = Wide(dir.path()) + u"\\Sub \u00E9";
  ASSERT_TRUE(api.CreateDirectoryW(folder.c_str()));
  EXPECT_FALSE(api.CreateDirectoryW(folder.c_str()));
  EXPECT_EQ(err::LastError(), err::AlreadyExists);
  EXPECT_EQ(api.GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);

  std::u16string file = folder + u"\\\u05D0.txt";
  // The call returns a file descriptor, used below with write and close. CREATE_NEW succeeds only
  // while the file does not exist, so the same call fails a few lines down.
  int fd = api.CreateFileW(file.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "hello", 5), 5);
  close(fd);
  EXPECT_EQ(api.CreateFileW(file.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0), -1);
  // Reading through a plain UTF-8 path with slashes proves that both the separators and the names
  // were converted, not merely accepted.
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/Sub \xC3\xA9/\xD7\x90.txt"), "hello");
  EXPECT_EQ(api.CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), -1);
  // The last error belongs to the call just before, so it has to be read before the next one.
  EXPECT_EQ(err::LastError(), err::AccessDenied);
  fd = api.CreateFileW((folder + u"/missing").c_str(), GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(err::LastError(), err::FileNotFound);

  ASSERT_TRUE(api.SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(api.GetFileAttributesW(file.c_str()), static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(api.SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(api.GetFileAttributesW(file.c_str()), static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(api.GetFileAttributesW((folder + u"\\none").c_str()), static_cast<uint32_t>(INVALID_FILE_ATTRIBUTES));

  std::u16string other = folder + u"\\b.txt";
  testsupport::WriteFile(dir.path() + "/Sub \xC3\xA9/b.txt", "other");
  // Without the replace flag an existing target stops the move. The source must still be there for
  // the second attempt, which then overwrites "other" with "hello".
  EXPECT_FALSE(api.MoveFileExW(file.c_str(), other.c_str(), 0));
  EXPECT_EQ(err::LastError(), err::AlreadyExists);
  ASSERT_TRUE(api.MoveFileExW(file.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/Sub \xC3\xA9/b.txt"), "hello");
  testsupport::WriteFile(dir.path() + "/Sub \xC3\xA9/c.dat", "x");

  WIN32_FIND_DATAW data;
  FindFileHandle* find = api.FindFirstFileW((folder + u"\\*.txt").c_str(), &data);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(std::u16string(data.cFileName), u"b.txt");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  // The time counts steps of 100 nanoseconds since 1601, so one step of the high half is about 429
  // seconds.
  EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0x01D00000u);  // after 2015
  EXPECT_FALSE(api.FindNextFileW(find, &data));
  FindCloseW(find);
  std::vector<std::u16string> all;
  find = api.FindFirstFileW((folder + u"\\*.*").c_str(), &data);
  ASSERT_NE(find, nullptr);
  // The first find call already delivers an entry, hence the loop that tests at its end. The names
  // are sorted afterwards because a directory gives them in no fixed order.
  do all.push_back(data.cFileName);
  while (api.FindNextFileW(find, &data));
  FindCloseW(find);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::u16string>{u".", u"..", u"b.txt", u"c.dat"}));
  // No match gives null, so there is no handle to close.
  EXPECT_EQ(api.FindFirstFileW((folder + u"\\*.zip").c_str(), &data), nullptr);
  EXPECT_EQ(err::LastError(), err::FileNotFound);

  ASSERT_TRUE(api.DeleteFileW(other.c_str()));
  EXPECT_FALSE(api.DeleteFileW(other.c_str()));
}

TEST_F(UnicodeTest, LocaleInformation) {
  char16_t buf[64];
  ASSERT_GT(GetLocaleInfoW(LOCALE_EN_US, LOCALE_SMONTHNAME1, buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"January");
  GetLocaleInfoW(LOCALE_EN_US, LOCALE_SDAYNAME1, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"Monday");
  // Day names count from Monday, so an offset of 6 is Sunday.
  GetLocaleInfoW(LOCALE_EN_US, LOCALE_SABBREVDAYNAME1 + 6, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"Sun");
  GetLocaleInfoW(LOCALE_EN_US, LOCALE_SNATIVEDIGITS, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"0123456789");
  int32_t n = GetLocaleInfoW(LOCALE_EN_US, LOCALE_SISO639LANGNAME, nullptr, 0);
  // The count includes the terminator: "en" needs 3 units, and a buffer of 2 gets 0 instead of a
  // cut text.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_EN_US, LOCALE_SISO639LANGNAME, buf, 2), 0);
  GetLocaleInfoW(0x401, LOCALE_SNATIVEDIGITS, buf, 64);  // Arabic
  EXPECT_EQ(std::u16string(buf), u"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_EN_US, 0x7777, buf, 64), 0);
  GetLocaleInfoW(0x419, LOCALE_IDEFAULTANSICODEPAGE, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"1251");
}

}  // namespace
