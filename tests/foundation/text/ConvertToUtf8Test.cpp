// Converting whole texts to UTF-8: the result words and recorded errors of
// ConvertToUtf8, byte-order marks and damaged UTF-16 and UTF-8, the active
// code page, and a differential check of every byte of the single-byte code
// pages and every pair of the double-byte ones against glibc's iconv and
// Python's codecs.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "support/TestSupport.h"

namespace {

// Replaces the content and puts a terminator behind it; the length does not count the terminator.
void Utf8TestLoad(TextBuffer& b, const std::string& bytes) {
  b.Clear();
  b.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
  b.TerminateNarrow();
}

// Does not touch the character pointer when the length is 0.
std::string Utf8TestText(const TextBuffer& b) {
  return b.GetLength() > 0 ? std::string(b.GetChars(), static_cast<size_t>(b.GetLength())) : std::string();
}

// Writes the low byte first by shifting, so the result does not depend on the machine's byte
// order: U+0061 becomes 61 00.
std::string Utf8TestLe(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

TEST(ConvertToUtf8Test, ResultWordsAndRecordedErrors) {
  struct Case {
    const char* what;
    const char* name;
    uint32_t codePage;
    std::string bytes;
    uint32_t result;
    uint32_t error;
    std::string text;
  };
  // The result combines a page number with a flag. Plain success is the number alone, a missing
  // converter keeps the number that was asked for, and an unknown name leaves only the flag.
  // Declared UTF-8 or UTF-16 records no error, yet its bytes are still repaired. In the last row
  // 82 A0 is one character, and the 82 cut off at the end becomes U+FFFD.
  const Case cases[] = {
      {"UTF-8 name", "UTF-8", 0, "caf\xC3\xA9", 65001 | CHARSET_NOT_NEEDED, 0, "caf\xC3\xA9"},
      {"UTF-8 without the dash is unknown", "UTF8", 0, "caf\xC3\xA9", CHARSET_UNKNOWN, 0x48000C9, "caf\xC3\xA9"},
      {"UTF-16 name", "utf-16", 0, "abc", 1200 | CHARSET_NOT_NEEDED, 0, "abc"},
      {"UTF-16BE by number", nullptr, 1201, "abc", 1201 | CHARSET_NOT_NEEDED, 0, "abc"},
      {"UTF-8 name over invalid bytes", "utf-8", 0, "a\xFF" "b", 65001 | CHARSET_NOT_NEEDED, 0, "a\xEF\xBF\xBD" "b"},
      {"unknown name", "x-klingon", 0, "caf\xE9", CHARSET_UNKNOWN, 0x48000C9, "caf\xEF\xBF\xBD"},
      {"no name at all", nullptr, 0, "abc", CHARSET_UNKNOWN, 0x48000C9, "abc"},
      {"missing page", "x-IA5", 0, "abc", 20105 | CHARSET_UNAVAILABLE, 0x48000CA, "abc"},
      {"missing page by number", nullptr, 4711, "\xE9", 4711 | CHARSET_UNAVAILABLE, 0x48000CA, "\xEF\xBF\xBD"},
      {"converted page", "windows-1252", 0, "caf\xE9 \x80", 1252, 0, "caf\xC3\xA9 \xE2\x82\xAC"},
      {"converted by cp number", "cp1251", 0, "\xC4\xE0", 1251, 0, "\xD0\x94\xD0\xB0"},
      {"underscores ignored", "iso_8859_1", 0, "\xE9", 28591, 0, "\xC3\xA9"},
      {"double-byte page", "shift_jis", 0, "\x82\xA0\x82", 932, 0, "\xE3\x81\x82\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextBuffer b;
    Utf8TestLoad(b, c.bytes);
    CharsetError error;
    EXPECT_EQ(ConvertToUtf8(b, c.name, c.codePage, &error), c.result);
    EXPECT_EQ(error.code, c.error);
    EXPECT_EQ(Utf8TestText(b), c.text);
    // Must hold for every result, errors included: whatever the caller does with the result word,
    // the buffer is UTF-8 afterwards.
    EXPECT_TRUE(IsValidUtf8(b.GetChars(), static_cast<size_t>(b.GetLength())));
    // The reporting form records the same error.
    Utf8TestLoad(b, c.bytes);
    // The buffer had to be loaded again above, because the first call already rewrote it and
    // converting the result would decode it twice.
    ErrorInfo errors;
    EXPECT_EQ(ConvertToUtf8(b, c.name, c.codePage, errors), c.result);
    EXPECT_EQ(errors.GetCode(), c.error);
    EXPECT_EQ(Utf8TestText(b), c.text);
  }
  CharsetError error;
  TextBuffer b;
  Utf8TestLoad(b, "x");
  // Without a name the error makes one from the number, so a message can still say which encoding
  // was meant.
  ConvertToUtf8(b, nullptr, 4711, &error);
  EXPECT_EQ(error.codePage, 4711u);
  EXPECT_EQ(error.name, "cp4711");
}

TEST(ConvertToUtf8Test, DamagedUtf8BecomesReplacementCharacters) {
  // Each maximal bad part is one U+FFFD; what follows it is read again.
  const std::string r = "\xEF\xBF\xBD";
  // How many marks appear depends on how far the bytes could still have become a character. E2 82
  // is a correct beginning, so the cut form is a single U+FFFD. After E0 the byte 80 is not
  // allowed, so E0 fails alone and 80 and AF follow as two stray bytes, three in all.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC0\x80", r + r},                           // overlong NUL
      {"\xE0\x80\xAF", r + r + r},                   // overlong slash
      {"\xED\xA0\x80", r + r + r},                   // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},           // beyond U+10FFFF
      {"\xF5\x80", r + r},                           // no such lead
      {"a\xE2\x82", "a" + r},                        // cut at the end
      {"\xE2\x82" "b", r + "b"},                     // cut before a letter
      {"\xF0\x9F\x98", r},                           // cut four-byte form
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},      // whole
      {"\x80\x80", r + r},                           // stray continuations
      {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9" + r + "\xC3\xA9"},
  };
  for (const auto& [in, out] : cases) {
    TextBuffer b;
    Utf8TestLoad(b, in);
    RepairUtf8(b);
    EXPECT_EQ(Utf8TestText(b), out) << in;
    // Ties the two functions together: a text changes under repair exactly when the validity test
    // refuses it, so valid text passes through byte for byte.
    EXPECT_EQ(IsValidUtf8(in.data(), in.size()), in == out) << in;
  }
}

TEST(ConvertToUtf8Test, FilesWithMarksOddLengthsAndLoneSurrogates) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t codePage;
    std::string text;
  };
  // The mark outranks the content. In the lying case 6F 6B is read as the unit U+6B6F, which is E6
  // AD AF, and the remaining 21 has no partner. The surrogates D83D and DE00 join into the four
  // bytes of U+1F600. A single FF is too short to be a mark, so it stays as it is with code page
  // 0.
  const Case cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFok", 65001, "   ok"},
      {"UTF-16 mark over UTF-8 text (the mark lies)", "\xFF\xFEok!", 1200, "\xE6\xAD\xAF" + r},
      {"UTF-16 LE odd length", "\xFF\xFE" + Utf8TestLe(u"ab") + "c", 1200, "ab" + r},
      {"UTF-16 BE odd length", std::string("\xFE\xFF\x00" "a\x00", 5), 1201, "a" + r},
      {"lone high surrogate at the end", "\xFF\xFE" + Utf8TestLe(u"a") + std::string("\x00\xD8", 2), 1200, "a" + r},
      {"lone low surrogate", "\xFF\xFE" + std::string("\x00\xDC", 2) + Utf8TestLe(u"b"), 1200, r + "b"},
      {"pair", "\xFF\xFE" + std::string("\x3D\xD8\x00\xDE", 4), 1200, "\xF0\x9F\x98\x80"},
      {"mark only", "\xFF\xFE", 1200, ""},
      {"one byte", "\xFF", 0, "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextBuffer b;
    Utf8TestLoad(b, c.bytes);
    // No case expects 99, so a call that leaves the code page unwritten fails.
    uint32_t codePage = 99;
    DecodeTextFileToUtf8(b, &codePage);
    EXPECT_EQ(codePage, c.codePage);
    EXPECT_EQ(Utf8TestText(b), c.text);
  }
}

TEST(ConvertToUtf8Test, LongUtf16TextGrowsIntoANewBuffer) {
  // Two bytes of UTF-16 become three of UTF-8: converted in place, this
  // text would run over its buffer.
  const size_t n = 300000;
  std::string bytes = "\xFF\xFE";
  // 00 08 is U+0800 in little-endian order, the first character that needs three bytes in UTF-8.
  // The count in the string constructor is needed because the first byte is zero.
  for (size_t i = 0; i < n; ++i) bytes += std::string("\x00\x08", 2);
  TextBuffer b;
  Utf8TestLoad(b, bytes);
  uint32_t codePage = 0;
  DecodeTextFileToUtf8(b, &codePage);
  EXPECT_EQ(codePage, 1200u);
  // 600,002 bytes go in, mark included, and 900,000 come out.
  ASSERT_EQ(b.GetLength(), static_cast<int32_t>(3 * n));
  // The step is a multiple of three, so each sample starts on a character. About three hundred
  // samples are spread over the text, enough to show a damaged stretch after the buffer grew.
  for (size_t i = 0; i < 3 * n; i += 3 * 997)
    EXPECT_EQ(Utf8TestText(b).substr(i, 3), "\xE0\xA0\x80") << i;
  // The same through the converter by name.
  Utf8TestLoad(b, bytes.substr(2));
  // The mark was cut off before loading, because the encoding comes from the argument here and a
  // mark would be one more character in the count.
  EXPECT_EQ(ConvertTextFromCodePage(b, 1200), 0u);
  EXPECT_EQ(b.GetLength(), static_cast<int32_t>(3 * n));
  // Double-byte text grows by half; a lead byte cut off at the very end
  // becomes U+FFFD and nothing is read beyond it.
  std::string japanese;
  for (size_t i = 0; i < n; ++i) japanese += "\x88\x9F";  // U+4E9C
  Utf8TestLoad(b, japanese + "\x88");
  CharsetError error;
  EXPECT_EQ(ConvertToUtf8(b, "shift_jis", 0, &error), 932u);
  // 300,000 characters of three bytes, then one U+FFFD for the lone lead byte.
  ASSERT_EQ(b.GetLength(), static_cast<int32_t>(3 * n + 3));
  EXPECT_EQ(Utf8TestText(b).substr(0, 3), "\xE4\xBA\x9C");
  EXPECT_EQ(Utf8TestText(b).substr(3 * n), "\xEF\xBF\xBD");
}

TEST(ConvertToUtf8Test, XmlTextsReachTheTreeAsValidUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string value;
  };
  const std::string r = "\xEF\xBF\xBD";
  // The encoding is chosen in steps: a mark, then the declaration, and without either the text is
  // taken as UTF-8. E9 is therefore damaged where nothing is declared and a letter where
  // windows-1252 is. An unknown name does not stop the parse; the byte it leaves unreadable is
  // replaced.
  const Case cases[] = {
      {"no declaration", "<a>caf\xE9</a>", "caf" + r},
      {"declaration without encoding", "<?xml version=\"1.0\"?><a>\xC3\xA9\xFF</a>", "\xC3\xA9" + r},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-nothing\"?><a>\xE9</a>", r},
      {"known encoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>", "\xC3\xA9"},
      {"UTF-8 mark", "\xEF\xBB\xBF<a>\xC3\xA9\xC3</a>", "\xC3\xA9" + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument doc;
    doc.SetTextCopy(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    ErrorInfo errors;
    // Only the value in the tree is checked for these texts, not what Parse returns.
    doc.Parse(errors);
    const XmlNode* a = doc.Root()->FindSingleRoot("a");
    ASSERT_NE(a, nullptr);
    // A missing value counts as empty, so the comparison fails with a readable message instead of
    // reading a null pointer.
    EXPECT_EQ(std::string(a->value ? a->value : ""), c.value);
  }
  // A file with a UTF-8 mark, written back: the declaration comes first.
  XmlDocument doc;
  const std::string marked = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"1\"/>\n";
  doc.SetTextCopy(marked.data(), static_cast<int32_t>(marked.size()));
  // Decoding turns the mark into three spaces, and keeping white space is the setting under which
  // they could be written out again. An XML declaration has to be the very first thing in its
  // file, so the output must not begin with them.
  doc.SetFlags(doc.GetFlags() | kXmlKeepWhiteSpace);
  ErrorInfo errors;
  EXPECT_EQ(doc.Parse(errors), 0u);
  TextBuffer out;
  doc.WriteTo(out, 0);
  EXPECT_EQ(Utf8TestText(out).substr(0, 5), "<?xml") << Utf8TestText(out);
}

TEST(ConvertToUtf8Test, TheActiveCodePageDecidesUnmarkedText) {
  // The active code page is shared by all conversions that are given page 0, including those of
  // other tests. It is remembered here and set back in the last line.
  const uint32_t before = GetActiveCodePage();
  EXPECT_EQ(before, 1252u);
  // Page 1252 has no double-byte characters, so 82 starts nothing there. The answer changes with
  // the page, not with the byte.
  EXPECT_FALSE(IsActiveLeadByte(0x82));
  ASSERT_TRUE(SetActiveCodePage(932));
  EXPECT_EQ(GetActiveCodePage(), 932u);
  // Lead bytes of Shift-JIS; half-width katakana and ASCII are single.
  for (int b : {0x81, 0x82, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsActiveLeadByte(static_cast<uint8_t>(b))) << b;
  for (int b : {0x41, 0x7F, 0xA1, 0xDF}) EXPECT_FALSE(IsActiveLeadByte(static_cast<uint8_t>(b))) << b;
  TextBuffer b;
  Utf8TestLoad(b, "\x82\xA0");
  // Page 0 resolves to the active page at the time of the call, and the number returned is the
  // page it resolved to.
  EXPECT_EQ(ConvertTextFromCodePageLogged(b, 0), 932u);  // an import without a charset
  EXPECT_EQ(Utf8TestText(b), "\xE3\x81\x82");
  // Refused: nothing changes.
  EXPECT_FALSE(SetActiveCodePage(1200));
  // A UTF-16 page and a page without a converter are both turned down, and the following line
  // shows that 932 stays in force.
  EXPECT_FALSE(SetActiveCodePage(4711));
  EXPECT_EQ(GetActiveCodePage(), 932u);
  ASSERT_TRUE(SetActiveCodePage(1251));
  // Going from a double-byte to a single-byte page must also clear the lead bytes: 82 was one
  // under 932.
  EXPECT_FALSE(IsActiveLeadByte(0x82));
  // Under 1251 the byte C4 is U+0414; under 1252 it would be U+00C4, so this shows that page 0
  // really follows the new setting.
  Utf8TestLoad(b, "\xC4");
  EXPECT_EQ(ConvertTextFromCodePageLogged(b, 0), 1251u);
  EXPECT_EQ(Utf8TestText(b), "\xD0\x94");
  ASSERT_TRUE(SetActiveCodePage(before));
}

TEST(ConvertToUtf8Test, EncodingListItems) {
  const auto withAuto = EncodingComboItems(true);
  const auto without = EncodingComboItems(false);
  // Guards the subscripts below.
  ASSERT_GE(withAuto.size(), 5u);
  EXPECT_EQ(withAuto[0].text, "Auto-Detect / Auto-Select");
  EXPECT_EQ(withAuto[0].codePage, 0u);
  EXPECT_EQ(withAuto[1].text, "Unicode (UTF-8)  (65001)");
  // The flag adds one item at the front and moves the others down by one, so positions in the two
  // lists differ. Items are therefore better found by code page than by index.
  EXPECT_EQ(without.size(), withAuto.size() - 1);
  EXPECT_EQ(without[0].codePage, 65001u);
  // Five items come on top of the rows of the table, the automatic choice among them; the list
  // without it has four more than the table.
  EXPECT_EQ(withAuto.size(), 5u + static_cast<size_t>(CodePageTable().count));
  // Page 0 stands for the automatic choice, which this list does not offer, so the search finds
  // nothing.
  EXPECT_EQ(FindCodePageItem(without, 0), -1);
}

// --- the differential check

// What converters nobody here wrote say about one input.
struct OracleLine {
  uint32_t codePage;
  uint32_t input;  // one byte, or lead << 8 | trail
  std::string glibc, python;  // UTF-8 hex, "!" refused, "-" no such page
};

// Lower-case digits, as in the table of known differences; the strings are compared as text, so
// the case of the digits matters.
std::string Utf8TestHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Our decoding of each input of a code page: one conversion of all of them,
// each on a line of its own.
std::map<uint32_t, std::string> OurDecodings(uint32_t codePage, const std::vector<uint32_t>& inputs) {
  // Each input is followed by a newline, and the answers are read back by counting lines. The
  // input 0A itself would add a line and move every later answer to the wrong input.
  std::string text;
  for (uint32_t in : inputs) {
    // Lead byte first: 0x82A0 is written as 82 A0 0A.
    if (in > 0xFF) text.push_back(static_cast<char>(in >> 8));
    text.push_back(static_cast<char>(in & 0xFF));
    text.push_back('\n');
  }
  TextBuffer b;
  Utf8TestLoad(b, text);
  CharsetError error;
  const uint32_t result = ConvertToUtf8(b, nullptr, codePage, &error);
  std::map<uint32_t, std::string> out;
  if (result & (CHARSET_UNAVAILABLE | CHARSET_UNKNOWN)) {
    // Without a converter the buffer holds the repaired input and no decoding, so each input gets
    // the sign for a missing page instead.
    for (uint32_t in : inputs) out.try_emplace(in, "-");
    return out;
  }
  std::istringstream lines{Utf8TestText(b)};
  std::string line;
  for (uint32_t in : inputs) {
    std::getline(lines, line);
    // One U+FFFD anywhere makes the whole line count as refused. A pair of which only the first
    // byte failed is thus the same as a pair that failed entirely, which matches the single sign
    // used for the other converters.
    out[in] = line.find("\xEF\xBF\xBD") != std::string::npos ? "!" : Utf8TestHex(line);
  }
  return out;
}

// A difference the check found and why: the converters follow different
// vendors' tables there. What we give: "!" refused, "-" no converter (the
// missing result), "=" the character of the byte's own number, "pua" a
// private-use character, else the UTF-8 hex of the character.
struct KnownDifference {
  uint32_t codePage;
  // Both ends belong to the range. It may also cover inputs on which the converters agree, since
  // rows are looked up only after a difference was found.
  uint32_t first, last;  // inputs
  const char* ours;
  const char* reason;
};

const char kWindowsBestFit[] =
    "Windows gives a byte that the code page leaves undefined the C1 control of its own number; glibc and Python "
    "refuse it";
const char kUserDefined[] =
    "Windows maps the user-defined rows of the code page to private-use characters; glibc and Python refuse them";
const char kNoIa5[] = "ICU has no converter for the 7-bit national variants of IA5: the missing result";

// A row excuses a difference only if the input lies in its range and our answer has the form
// given, so a new wrong answer inside a listed range is still reported. Each row must also be used
// at least once, which the end of the test below checks.
const KnownDifference kKnownDifferences[] = {
    {874, 0x80, 0xDA, "=", kWindowsBestFit},
    {874, 0xDB, 0xFF, "pua", "Windows maps the unassigned Thai bytes to private-use characters U+F8C1 to U+F8C8"},
    {1250, 0x80, 0xFF, "=", kWindowsBestFit},
    {1251, 0x80, 0xFF, "=", kWindowsBestFit},
    {1252, 0x80, 0xFF, "=", kWindowsBestFit},
    {1253, 0x80, 0xFF, "=", kWindowsBestFit},
    {1254, 0x80, 0xFF, "=", kWindowsBestFit},
    {1255, 0x80, 0xFF, "=", kWindowsBestFit},
    {1257, 0x80, 0xFF, "=", kWindowsBestFit},
    {1258, 0x80, 0xFF, "=", kWindowsBestFit},
    {720, 0x80, 0x90, "!", "Python's table passes the bytes IBM leaves undefined through as C1 controls; ICU refuses them"},
    {10000, 0xC6, 0xC6, "e28886", "Apple's later table has INCREMENT (as Python) where glibc keeps the capital delta"},
    {10000, 0xF0, 0xF0, "efa3bf", "the Apple logo: Apple's private-use U+F8FF (as Python), glibc another one"},
    {10007, 0xA2, 0xA2, "c2a2",
     "Windows' 10007 (glibc's MS-MAC-CYRILLIC) has the cent sign where Apple's later table has Ghe with upturn"},
    {936, 0xA140, 0xFEFE, "pua", kUserDefined},
    {949, 0xC9A1, 0xFEFE, "pua", kUserDefined},
    {950, 0x8140, 0xFEFE, "pua", kUserDefined},
    {10079, 0x00, 0xFF, "-", "ICU has no Mac Icelandic converter: the missing result"},
    {20106, 0x00, 0xFF, "-", kNoIa5},
    {20107, 0x00, 0xFF, "-", kNoIa5},
    {20108, 0x00, 0xFF, "-", kNoIa5},
};

bool KnownDifferenceMatches(const KnownDifference& known, uint32_t input, const std::string& ours) {
  const std::string pattern = known.ours;
  if (pattern == "=") {
    // For 0x81 this is U+0081, written c281. Inputs of two bytes never match this form.
    std::u16string own(1, static_cast<char16_t>(input));
    return input < 0x100 && ours == Utf8TestHex(U16ToUtf8(own));
  }
  // U+E000 to U+F8FF: EE 80 80 to EF A3 BF.
  if (pattern == "pua") return ours.size() == 6 && ours >= "ee8080" && ours <= "efa3bf";
  // Refusal and missing page are compared like any other text, because OurDecodings returns the
  // same signs that the table uses.
  return ours == pattern;
}

TEST(ConvertToUtf8Test, EveryByteAndPairDecodesAsIndependentConvertersDo) {
  const std::string script = std::string(ZQ_SOURCE_DIR) + "/tests/foundation/text/codepage_oracle.py";
  // The script runs the other converters and prints one line for each input: page, input, glibc's
  // answer and Python's answer.
  const auto oracle = testsupport::RunCommand("python3 " + testsupport::ShellQuote(script));
  ASSERT_EQ(oracle.exitCode, 0);
  std::map<uint32_t, std::vector<OracleLine>> pages;
  std::istringstream lines(oracle.output);
  for (std::string line; std::getline(lines, line);) {
    OracleLine o;
    char input[8], glibc[32], python[32];
    // The widths leave room for the terminator in each array, and a line without exactly four
    // fields ends the test.
    ASSERT_EQ(std::sscanf(line.c_str(), "%u %7s %31s %31s", &o.codePage, input, glibc, python), 4) << line;
    o.input = static_cast<uint32_t>(std::stoul(input, nullptr, 16));
    o.glibc = glibc;
    o.python = python;
    // Grouped by page, so each page can be converted in a single call below.
    pages[o.codePage].push_back(o);
  }
  // Every single-byte page of the table and the four double-byte ones.
  int singleBytePages = 0;
  // 255 and not 256: one byte value is left out for each single-byte page. The count is tested
  // first because the subscript would create an empty entry for a page the script did not print.
  for (const CharsetInfo& row : CodePageTable())
    if (pages.count(row.codePage) && pages[row.codePage].size() == 255) ++singleBytePages;
  EXPECT_EQ(singleBytePages, 47);
  // 126 lead bytes, 81 to FE, times 191 trail bytes, 40 to FE, make 24,066 pairs. A page missing
  // from the output gets an empty entry here and fails on its size.
  for (uint32_t page : {932u, 936u, 949u, 950u}) EXPECT_EQ(pages[page].size(), 126u * 191u) << page;

  std::string unexplained;
  // Counts how often each row was needed, keyed by its address in the constant array.
  std::map<const KnownDifference*, int> used;
  int compared = 0;
  for (const auto& [page, inputs] : pages) {
    std::vector<uint32_t> keys;
    for (const OracleLine& o : inputs) keys.push_back(o.input);
    // All inputs of a page go through in one text, so about a hundred thousand comparisons take
    // only one conversion per page.
    const auto ours = OurDecodings(page, keys);
    for (const OracleLine& o : inputs) {
      const std::string& mine = ours.at(o.input);
      // iconv decides; where glibc lacks the page, Python does.
      const std::string& reference = o.glibc != "-" ? o.glibc : o.python;
      // Neither of the other converters has the page, so there is nothing to compare with. Where
      // one has the page but refuses the input, the refusal itself is compared: we must refuse too
      // or have a row that explains why not.
      if (reference == "-" ) continue;
      ++compared;
      if (mine == reference) continue;
      const KnownDifference* known = nullptr;
      for (const KnownDifference& k : kKnownDifferences)
        if (k.codePage == page && o.input >= k.first && o.input <= k.last && KnownDifferenceMatches(k, o.input, mine)) known = &k;
      if (known) {
        ++used[known];
        continue;
      }
      char row[160];
      std::snprintf(row, sizeof row, "%u %04x ours %s glibc %s python %s\n", page, o.input, mine.c_str(),
                    o.glibc.c_str(), o.python.c_str());
      // Differences are collected, not reported one at a time, so that a failing run prints all of
      // them together.
      unexplained += row;
    }
  }
  // The four double-byte pages alone give 96,264 inputs, so this also needs several thousand from
  // the single-byte pages.
  EXPECT_GT(compared, 100000);
  EXPECT_EQ(unexplained, "");
  // A row that no longer excuses anything fails the test, so the list cannot keep exceptions that
  // a change of ICU, glibc or Python has made obsolete.
  for (const KnownDifference& k : kKnownDifferences)
    EXPECT_GT(used[&k], 0) << "no longer differs: " << k.codePage << " " << k.reason;
}

}  // namespace
