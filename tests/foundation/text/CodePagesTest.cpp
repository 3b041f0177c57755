/*
 * Checks the table of code pages, its name lookups, and the conversions between code pages, UTF-8
 * and UTF-16. Most tests load raw bytes into a TextBuffer, let one conversion rewrite it in place,
 * and compare both the returned number and the bytes left in the buffer. The expected bytes are
 * literals, or come from ICU called directly, from the C library's iconv or from Python, so that
 * the program's shortcuts are measured against something else. Sweeps over the whole table end
 * with a minimum count, because pages without a converter are skipped and a sweep that skipped too
 * much would otherwise pass.
 */
#include "foundation/text/CodePages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/IcuConverter.h"
#include "support/Buffers.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

namespace {

using testsupport::BytesOf;
using testsupport::Utf16BeBytes;
using testsupport::Utf16LeBytes;

// The C library's converter from one encoding to UTF-8, for one text at a
// time from its initial state.
class IconvDecoder {
 public:
  // On failure iconv_open returns minus one cast to its handle type, not null. IsOpen tests for
  // that value, and the destructor must not close such a handle.
  IconvDecoder(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~IconvDecoder() {
    if (IsOpen()) iconv_close(m_cd);
  }
  // A copy would hold the same handle, and both destructors would close it.
  IconvDecoder(const IconvDecoder&) = delete;
  IconvDecoder& operator=(const IconvDecoder&) = delete;
  bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  // False when iconv refuses the bytes or leaves them incomplete.
  bool Convert(const std::string& in, std::string& out) {
    // With no buffers at all this call only resets the shift state, so a byte refused or left
    // incomplete earlier cannot affect the next text.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    // Enough for the single bytes decoded here. A text that needs more than 64 bytes of UTF-8
    // makes iconv fail, which reads as a refusal.
    char buffer[64];
    // iconv wants a pointer to non-const characters, though it only advances the pointer and does
    // not write to the input.
    char* from = const_cast<char*>(in.data());
    size_t left = in.size();
    char* to = buffer;
    size_t room = sizeof buffer;
    if (iconv(m_cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) return false;
    // Flushes what the converter still holds. One that joins a letter with a following mark may
    // keep the last character back, and without this call it would be missing from the output.
    if (iconv(m_cd, nullptr, nullptr, &to, &room) == static_cast<size_t>(-1)) return false;
    out.assign(buffer, static_cast<size_t>(to - buffer));
    return true;
  }

 private:
  iconv_t m_cd;
};

// Puts bytes into failure messages as digits, since control characters and partial UTF-8 would be
// unreadable there. The four bytes of the scratch array hold two digits and the terminator.
std::string HexOf(const std::string& bytes) {
  std::string out;
  char two[4];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X", c);
    out += two;
  }
  return out;
}

// Replaces whatever an earlier step left in the buffer. Empty input leaves it merely cleared, with
// no call to Assign.
void LoadCodePageBytes(TextBuffer& b, const std::string& bytes) {
  b.Clear();
  if (!bytes.empty()) b.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(CodePagesTest, TableIsOrderedAndSelfConsistent) {
  CharsetTable table = CodePageTable();
  // The count is fixed on purpose: a row added to the table must also be reflected here, in the
  // item count of the lists below and in the iconv rows.
  ASSERT_EQ(table.count, 71);
  for (int i = 1; i < table.count; ++i)
    EXPECT_LT(std::strcmp(table.rows[i - 1].displayName, table.rows[i].displayName), 0) << table.rows[i].displayName;
  // The lookup must return the address of this very row. Two rows with the same code page would
  // fail, because one address cannot equal both. The name given for a page must also lead back to
  // the same page.
  for (const CharsetInfo& row : table) {
    ASSERT_NE(row.names[0], nullptr);
    EXPECT_EQ(CodePageFromName(CodePageName(row.codePage).c_str()), row.codePage) << row.displayName;
    EXPECT_EQ(FindCharsetByCodePage(row.codePage), &row);
  }
}

TEST(CodePagesTest, NameLookup) {
  struct Case {
    const char* name;
    uint32_t codePage;
    uint32_t family;
  };
  // A name found in a row brings that row's family with it. A name of the form cp and a number is
  // resolved by the number and reports family 0, so CP1252 and Windows-1252 agree on the page but
  // not on the family.
  const Case cases[] = {
      {"UTF8", 0, 0},           // the UTF-8 row compares exactly
      {"utf-8", 65001, 1200},
      {"UTF-8", 65001, 1200},
      {"iso_8859_1", 28591, 1252},  // dashes and underscores disregarded
      {"ISO88591", 28591, 1252},
      {"latin1", 28591, 1252},      // the first row that has the name
      {"Windows-1252", 1252, 1252},
      {"us-ascii", 1252, 1252},
      {"Shift_JIS", 932, 932},
      {"utf-16BE", 1201, 1200},
      {"cp850", 850, 0},
      {"CP1252", 1252, 0},
      {"cp85x", 0, 0},
      {"cp", 0, 0},
      {"cp999999", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a lookup that fails without writing the family is
    // noticed.
    uint32_t family = 99;
    EXPECT_EQ(CodePageFromName(c.name, &family), c.codePage) << c.name;
    EXPECT_EQ(family, c.family) << c.name;
  }
  EXPECT_EQ(CodePageFromName(nullptr), 0u);
  EXPECT_EQ(CodePageName(65001), "UTF-8");
  EXPECT_EQ(CodePageName(1252), "windows-1252");
  // A page without a row still gets a name, made from its number.
  EXPECT_EQ(CodePageName(12345), "cp12345");
  EXPECT_EQ(DescribeCodePage(FindCharsetByCodePage(1251)), "Cyrillic (Windows)  (code page 1251)");
  EXPECT_EQ(DescribeCodePage(nullptr), "<unknown>");
  EXPECT_STREQ(CodePageDisplayName(1200), "Unicode");

  auto all = CodePageComboItems(false);
  auto installed = CodePageComboItems(true);
  EXPECT_EQ(all.size(), 71u);
  EXPECT_LT(installed.size(), all.size());  // ICU lacks a few (IA5, Johab...)
  int i = FindCodePageItem(all, 1252);
  // Stops here on -1, because the index is converted to an unsigned subscript on the next line.
  ASSERT_GE(i, 0);
  EXPECT_EQ(all[static_cast<size_t>(i)].text, "Western European/US (Windows)  (1252)");
  // The list of installed pages leaves 20105 out, although the table has a row for it. This is the
  // page the tests below use as known but not convertible.
  EXPECT_EQ(FindCodePageItem(installed, 20105), -1);
}

TEST(CodePagesTest, DecodeTextFileByteOrderMarkMatrix) {
  // Covers each length of UTF-8: ASCII, two bytes for U+00E9 and U+05E9, three for U+20AC, and
  // four for U+1F600, which is a surrogate pair in UTF-16.
  const std::u16string text = u"<a b=\"\u00E9\u20AC\U0001F600\">\u05E9</a>\r\n";
  const std::string utf8 = U16ToUtf8(text);
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t codePage;
    std::string result;
  };
  // A UTF-8 mark is overwritten with three spaces, so the text keeps its length and offsets; a
  // UTF-16 mark disappears in the conversion. Unmarked 8-bit text reports 0 and keeps its bytes,
  // even where they are not valid UTF-8. A byte or surrogate left without its partner becomes
  // U+FFFD.
  const Case cases[] = {
      {"no mark", "<a>caf\xE9</a>", 0, "<a>caf\xE9</a>"},
      {"UTF-8 mark", "\xEF\xBB\xBF" + utf8, 65001, "   " + utf8},
      {"UTF-16 LE mark", "\xFF\xFE" + Utf16LeBytes(text), 1200, utf8},
      {"UTF-16 BE mark", "\xFE\xFF" + Utf16BeBytes(text), 1201, utf8},
      {"UTF-16 LE without mark", Utf16LeBytes(text), 1200, utf8},
      {"UTF-16 BE without mark", Utf16BeBytes(text), 1201, utf8},
      {"UTF-16 LE odd last byte", "\xFF\xFE" + Utf16LeBytes(u"ab") + "x", 1200, "ab\xEF\xBF\xBD"},
      {"lone surrogate", "\xFF\xFE" + Utf16LeBytes(std::u16string(u"a") + char16_t(0xD800) + u"b"), 1200, "a\xEF\xBF\xBD" "b"},
      {"only a mark", "\xFF\xFE", 1200, ""},
  };
  for (const Case& c : cases) {
    TextBuffer b;
    LoadCodePageBytes(b, c.bytes);
    // Zero is a real answer here, meaning that no encoding was recognised, so the variable starts
    // at something else.
    uint32_t cp = 99;
    const char* out = DecodeTextFileToUtf8(b, &cp);
    EXPECT_EQ(cp, c.codePage) << c.name;
    EXPECT_EQ(std::string(out), c.result) << c.name;
    // The returned pointer is read up to its terminator and the buffer by its length; both must
    // give the same text.
    EXPECT_EQ(BytesOf(b), c.result) << c.name;
  }
  // Empty input is reported as UTF-8, unlike unmarked text with content, which reports 0.
  TextBuffer empty;
  uint32_t cp = 0;
  EXPECT_EQ(DecodeTextFileToUtf8(empty, &cp), kEmptyText);
  EXPECT_EQ(cp, 65001u);
}

TEST(CodePagesTest, UnicodeTestRejectsEightBitAndBinary) {
  struct Case {
    const char* name;
    std::string bytes;
    bool unicode;
    bool bigEndian;
  };
  std::string binary;
  // Puts a zero at every fifth position: 0, 5, 10 and so on. These alternate between even and odd
  // offsets, so neither byte order is favoured; the other bytes are the low eight bits of i * 13.
  for (int i = 0; i < 512; ++i) binary.push_back(static_cast<char>((i * 7) % 5 == 0 ? 0 : i * 13));
  // Texts that contain a zero are given with an explicit length, since a plain literal would end
  // at it. A whole zero unit, as between ab and cd, rules UTF-16 out even when the rest fits.
  const Case cases[] = {
      {"ASCII", "Hello, world! This is plain text.\r\n", false, false},
      {"Latin-1", "Fran\xE7ois M\xFCller, na\xEFve caf\xE9", false, false},
      {"UTF-8", U16ToUtf8(u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"), false, false},
      {"binary", binary, false, false},
      {"one byte", "a", false, false},
      {"Cyrillic UTF-16", Utf16LeBytes(u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440, \u043A\u0430\u043A \u0434\u0435\u043B\u0430?\r\n"), true, false},
      {"Latin UTF-16 BE", Utf16BeBytes(u"Plain words"), true, true},
      {"zero unit inside", Utf16LeBytes(std::u16string(u"ab\0cd", 5)), false, false},
      // Short 8-bit texts with a NUL: the zero byte alone does not make them UTF-16.
      {"terminated word", std::string("abc\0", 4), false, false},
      {"terminated phrase", std::string("Hello world\0", 12), false, false},
      {"NUL inside", std::string("ab c\0de", 7), false, false},
      {"one character and NUL", std::string("a\0", 2), false, false},
      {"short UTF-16", Utf16LeBytes(u"Hi!"), true, false},
      {"short UTF-16 BE", Utf16BeBytes(u"\u00E9t\u00E9"), true, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected order, so the check below passes only if the function
    // wrote the value.
    bool be = !c.bigEndian;
    EXPECT_EQ(IsTextUnicode(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &be), c.unicode) << c.name;
    if (c.unicode) {
      EXPECT_EQ(be, c.bigEndian) << c.name;
    }
  }
}

TEST(CodePagesTest, ConvertFromCharset) {
  TextBuffer b;
  CharsetError error;
  // Success returns the code page used and sets the error code to 0.
  LoadCodePageBytes(b, "\xCF\xF0\xE8\xE2\xE5\xF2");  // Windows-1251
  EXPECT_EQ(ConvertTextFromCharset(b, "windows-1251", 0, &error), 1251u);
  EXPECT_EQ(error.code, 0u);
  EXPECT_EQ(BytesOf(b), U16ToUtf8(u"\u041F\u0440\u0438\u0432\u0435\u0442"));

  // Text that is not converted stays as it is where it is valid UTF-8; an
  // invalid byte becomes U+FFFD, so that it never reaches a tree.
  LoadCodePageBytes(b, "keep \xE9");
  // An unknown name has no code page to report, so the result is the flag alone, and the error
  // keeps the name as it was given.
  EXPECT_EQ(ConvertTextFromCharset(b, "x-no-such-charset", 0, &error), 0x2000000u);
  EXPECT_EQ(error.code, 0x48000C9u);
  EXPECT_EQ(error.name, "x-no-such-charset");
  EXPECT_EQ(BytesOf(b), "keep \xEF\xBF\xBD");

  LoadCodePageBytes(b, "keep \xC3\xA9");
  // Text declared as UTF-8 or UTF-16 is not converted; a flag is added to the page number. For
  // 1200 this means that the narrow bytes are not reinterpreted as 16-bit units.
  EXPECT_EQ(ConvertTextFromCharset(b, "utf-8", 0, &error), 65001u | 0x10000000u);
  EXPECT_EQ(ConvertTextFromCharset(b, "", 1200, &error), 1200u | 0x10000000u);
  EXPECT_EQ(BytesOf(b), "keep \xC3\xA9");

  LoadCodePageBytes(b, "keep \xE9");
  // Here the name is known but its converter is missing. The result carries the page number as
  // well as a flag, and the error differs from the one for an unknown name.
  EXPECT_EQ(ConvertTextFromCharset(b, "x-IA5", 0, &error), 20105u | 0x1000000u);
  EXPECT_EQ(error.code, 0x48000CAu);
  EXPECT_EQ(error.codePage, 20105u);
  EXPECT_EQ(error.name, "x-IA5");
  EXPECT_EQ(BytesOf(b), "keep \xEF\xBF\xBD");

  LoadCodePageBytes(b, "\x82\xA0");
  // The name and the error record may both be null; the number then decides alone. 82 A0 is
  // U+3042, three bytes in UTF-8.
  EXPECT_EQ(ConvertTextFromCharset(b, nullptr, 932, nullptr), 932u);
  EXPECT_EQ(BytesOf(b), "\xE3\x81\x82");
}

TEST(CodePagesTest, ConvertFromCodePage) {
  TextBuffer b;
  std::u16string wide = u"x\u00E9\u20AC";
  // Assign counts bytes, so three units are six bytes.
  b.Assign(wide.data(), static_cast<int32_t>(wide.size() * 2));
  b.AppendWideChar(0);  // a counted terminator is not text
  // This form returns 0 for success and an error number otherwise, unlike ConvertTextFromCharset,
  // which returns the page.
  EXPECT_EQ(ConvertTextFromCodePage(b, 1200), 0u);
  EXPECT_EQ(BytesOf(b), "x\xC3\xA9\xE2\x82\xAC");
  EXPECT_STREQ(b.CStr(), "x\xC3\xA9\xE2\x82\xAC");

  LoadCodePageBytes(b, "\x80");
  EXPECT_EQ(ConvertTextFromCodePage(b, 0), 0u);  // the ANSI code page
  EXPECT_EQ(BytesOf(b), "\xE2\x82\xAC");
  LoadCodePageBytes(b, "abc");
  // A page without a converter gives an error and leaves the buffer as it was.
  EXPECT_EQ(ConvertTextFromCodePage(b, 54321), 1113u);
  EXPECT_EQ(BytesOf(b), "abc");
  LoadCodePageBytes(b, "\xE9");
  // The logged form falls back to the ANSI code page instead and returns the page it really used,
  // so E9 is read as U+00E9.
  EXPECT_EQ(ConvertTextFromCodePageLogged(b, 54321), 1252u);
  EXPECT_EQ(BytesOf(b), "\xC3\xA9");
}

// Every code page converts as its converter decodes, whichever way the text
// takes (a table of bytes for single-byte pages, the converter for the
// others): all bytes in order and reversed, byte pairs a double-byte page
// reads as characters, runs of ASCII, random text, ASCII alone, and an
// empty text.
TEST(CodePagesTest, EveryCodePageConvertsAsItsConverterDecodes) {
  std::string all, reversed;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    reversed += static_cast<char>(255 - b);
  }
  std::string pairs;
  // The first group is 81 43 61: the trail byte is 0x40 plus 0x81 % 0x3F, which is 3. Trail bytes
  // stay within 0x40 to 0x7E, and the letter after each pair lets the decoder find its place again
  // if the pair was no character.
  for (int b = 0x81; b < 0xFF; b += 3) pairs += {static_cast<char>(b), static_cast<char>(0x40 + b % 0x3F), 'a'};
  // ASCII runs of every length around a word of eight, between other bytes.
  std::string runs;
  // Lengths 0 to 17 fall short of, meet and pass both one and two words of eight bytes, each run
  // starting at a different offset.
  for (size_t n = 0; n <= 17; ++n) runs += std::string(n, static_cast<char>('a' + n)) + "\xE9";
  // The shortened copy ends inside an ASCII run instead of on E9, so the end of the text is
  // reached from that path too.
  const std::string texts[] = {all, reversed, pairs, runs, runs.substr(0, runs.size() - 1),
                               testsupport::RandomBytes(4000, 7), "plain ASCII only", ""};
  std::vector<uint32_t> pages{0, 20127, 28591, 37, 500, 1026, 20866, 21866};  // also EBCDIC and KOI8
  for (const CharsetInfo& row : CodePageTable()) pages.push_back(row.codePage);
  int converted = 0;
  for (uint32_t page : pages) {
    // ConvertTextFromCodePage accepts 0 for the ANSI code page, but the direct calls to ICU are
    // given the real number.
    const uint32_t resolved = page ? page : GetAnsiCodePage();
    // The Unicode pages are not single-byte or double-byte pages and are tested elsewhere; pages
    // ICU lacks have nothing to be compared with.
    if (resolved == 1200 || resolved == 1201 || resolved == 65001 || !IcuHasCodePage(resolved)) continue;
    for (const std::string& text : texts) {
      std::u16string wide;
      ASSERT_TRUE(IcuDecode(resolved, text.data(), static_cast<int32_t>(text.size()), wide)) << page;
      const std::string expected = U16ToUtf8(wide);
      // Twice: the second conversion of a page reuses what the first made.
      for (int round = 0; round < 2; ++round) {
        TextBuffer b;
        LoadCodePageBytes(b, text);
        ASSERT_EQ(ConvertTextFromCodePage(b, page), 0u) << page;
        ASSERT_EQ(BytesOf(b), expected) << "code page " << page << ", text of " << text.size() << " bytes";
        // The terminator must sit right after the converted text. Where the text itself contains a
        // NUL, strlen stops at the first one: for all bytes in order, a page that keeps byte 0 as
        // NUL gives 0.
        EXPECT_EQ(std::strlen(b.CStr()), expected.find('\0') == std::string::npos ? expected.size() : expected.find('\0'));
      }
    }
    ++converted;
  }
  // Fails if the loop skipped nearly everything, for instance because ICU came without its
  // converter data.
  EXPECT_GT(converted, 40);
}

// Every byte of every code page the program has, alone, decodes as the C
// library's iconv decodes it. Bytes iconv itself refuses alone (undefined
// bytes, lead bytes of double-byte pages, shifts of the stateful ones) are
// not compared; the few listed exceptions are where iconv's table is not the
// one the code page has.
TEST(CodePagesTest, EveryByteOfEveryCodePageDecodesAsIconvDecodesIt) {
  struct Exception {
    // Read by people only; the comparison below uses the byte alone.
    uint8_t byte;
    const char* why;
  };
  struct Row {
    uint32_t codePage;
    const char* iconvName;  // null: iconv lacks it
    std::vector<Exception> exceptions;
  };
  const Exception kMacRoman[] = {
      {0xC6, "U+2206 INCREMENT in the code page's own table; iconv keeps the older U+0394"},
      {0xF0, "the maker's logo, U+F8FF in the code page's own table; iconv puts it at U+E01E"}};
  const Exception kKanaShifts[] = {{0x0E, "SO shifts to one-byte kana in this code page; iconv's ISO-2022-JP lacks it"},
                                   {0x0F, "SI shifts back; iconv's ISO-2022-JP lacks it"}};
  const Row rows[] = {
      {708, "ASMO-708", {}},       {720, nullptr, {}},          {28596, "ISO-8859-6", {}},
      {10004, nullptr, {}},        {1256, "CP1256", {}},        {775, "CP775", {}},
      {28594, "ISO-8859-4", {}},   {1257, "CP1257", {}},        {852, "CP852", {}},
      {28592, "ISO-8859-2", {}},   {10029, "MAC-CENTRALEUROPE", {}}, {1250, "CP1250", {}},
      {51936, "EUC-CN", {}},       {54936, "GB18030", {}},      {936, "CP936", {}},
      {52936, nullptr, {}},        {10008, nullptr, {}},        {950, "CP950", {}},
      {20000, nullptr, {}},        {20002, nullptr, {}},        {10002, nullptr, {}},
      {866, "CP866", {}},          {28595, "ISO-8859-5", {}},   {20866, "KOI8-R", {}},
      {21866, "KOI8-U", {}},       {10007, "MS-MAC-CYRILLIC", {}}, {1251, "CP1251", {}},
      {737, "CP737", {}},          {28597, "ISO-8859-7", {}},   {10006, nullptr, {}},
      {1253, "CP1253", {}},        {869, "CP869", {}},          {862, "CP862", {}},
      {38598, "ISO-8859-8", {}},   {28598, "ISO-8859-8", {}},   {10005, nullptr, {}},
      {1255, "CP1255", {}},        {20106, nullptr, {}},        {20108, nullptr, {}},
      {20107, nullptr, {}},        {861, "CP861", {}},          {10079, nullptr, {}},
      {51932, "EUC-JP", {}},       {50220, "ISO-2022-JP", {}},
      {50222, "ISO-2022-JP", {std::begin(kKanaShifts), std::end(kKanaShifts)}},
      {50221, "ISO-2022-JP", {}},  {10001, nullptr, {}},        {932, "CP932", {}},
      {949, "CP949", {}},          {51949, "EUC-KR", {}},       {50225, "ISO-2022-KR", {}},
      {1361, "JOHAB", {}},         {10003, nullptr, {}},        {28593, "ISO-8859-3", {}},
      {28605, "ISO-8859-15", {}},  {437, "CP437", {}},          {874, "CP874", {}},
      {857, "CP857", {}},          {28599, "ISO-8859-9", {}},   {10081, nullptr, {}},
      {1254, "CP1254", {}},        {1200, nullptr, {}},         {1201, nullptr, {}},
      {65000, "UTF-7", {}},        {65001, nullptr, {}},        {1258, "CP1258", {}},
      {850, "CP850", {}},          {20105, nullptr, {}},        {28591, "ISO-8859-1", {}},
      {10000, "MACINTOSH", {std::begin(kMacRoman), std::end(kMacRoman)}}, {1252, "CP1252", {}},
  };
  // Each code page of the table has its row here.
  for (const CharsetInfo& info : CodePageTable()) {
    bool listed = false;
    // The rows are written by hand, so a code page new to the table fails here until someone
    // decides which iconv name it is compared with.
    for (const Row& row : rows) listed = listed || row.codePage == info.codePage;
    EXPECT_TRUE(listed) << info.codePage << " has no row";
  }
  int compared = 0;
  for (const Row& row : rows) {
    // UTF-8 and UTF-16 are no tables of bytes.
    if (!row.iconvName || !IcuHasCodePage(row.codePage)) continue;
    IconvDecoder iconv("UTF-8", row.iconvName);
    // A misspelt or missing iconv name ends the test instead of passing as a page with nothing to
    // compare.
    ASSERT_TRUE(iconv.IsOpen()) << row.iconvName;
    int undefined = 0;
    for (int byte = 0; byte < 256; ++byte) {
      // Built with a count, so byte 0 is a text of one byte and not an empty one.
      const std::string one(1, static_cast<char>(byte));
      std::string expected;
      // A lead byte alone is incomplete for iconv and counts as undefined here, just like a byte
      // it rejects outright.
      if (!iconv.Convert(one, expected)) {
        ++undefined;
        continue;
      }
      bool excepted = false;
      for (const Exception& e : row.exceptions) excepted = excepted || e.byte == byte;
      if (excepted) continue;
      TextBuffer b;
      LoadCodePageBytes(b, one);
      ASSERT_EQ(ConvertTextFromCodePage(b, row.codePage), 0u) << row.codePage;
      EXPECT_EQ(HexOf(BytesOf(b)), HexOf(expected))
          << "code page " << row.codePage << ", byte 0x" << std::hex << byte;
      ++compared;
    }
    // If all 256 bytes were refused, the row would have compared nothing.
    EXPECT_LT(undefined, 256) << row.codePage << ": iconv decodes none of its bytes alone";
  }
  // 5120 comparisons, as many as forty pages with 128 usable bytes each would give.
  EXPECT_GT(compared, 40 * 128);
}

// The bytes mended above go back to themselves when encoded.
TEST(CodePagesTest, MendedBytesEncodeBackToThemselves) {
  struct Case {
    uint32_t codePage;
    char16_t unit;
    uint8_t byte;
  } cases[] = {{852, 0x00AC, 0xAA}, {437, 0x00B5, 0xE6}, {861, 0x00B5, 0xE6}, {862, 0x00B5, 0xE6},
               {869, 0x00B7, 0x88}, {869, 0x0384, 0xEF}, {10007, 0x00A2, 0xA2}, {10007, 0x00A4, 0xFF}};
  for (const Case& c : cases) {
    // The letters on both sides show that the unit takes exactly one byte and leaves its
    // neighbours alone. The length passed below is 3, without the terminator.
    const char16_t text[] = {u'a', c.unit, u'z', 0};
    std::string out;
    bool lossy = true;
    ASSERT_TRUE(IcuEncode(c.codePage, text, 3, out, &lossy)) << c.codePage;
    ASSERT_EQ(out.size(), 3u) << c.codePage;
    EXPECT_EQ(static_cast<uint8_t>(out[1]), c.byte) << c.codePage;
    std::u16string back;
    ASSERT_TRUE(IcuDecode(c.codePage, out.data(), 3, back));
    EXPECT_EQ(back, std::u16string(text, 3)) << c.codePage;
  }
  // In a longer text, through the program's own way.
  TextBuffer b;
  // The byte appears in the middle and at the end. On page 852, AA is U+00AC, which is C2 AC in
  // UTF-8.
  LoadCodePageBytes(b, "x\xAAy\xAA");
  ASSERT_EQ(ConvertTextFromCodePage(b, 852), 0u);
  EXPECT_EQ(BytesOf(b), "x\xC2\xACy\xC2\xAC");
}

TEST(CodePagesTest, EncodeToCodePages) {
  TextBuffer b;
  // Bit 0x10000 asks for a byte-order mark and bit 0x20000 for a charset line; when both are set,
  // the mark comes first. A length of -1 means the text ends at its terminator.
  EXPECT_EQ(EncodeText(b, 1201 | 0x10000, u"A\u00E9", -1), 0u);
  // The length is given because the expected bytes contain zeros.
  EXPECT_EQ(BytesOf(b), std::string("\xFE\xFF\x00\x41\x00\xE9", 6));
  EXPECT_EQ(EncodeText(b, 1200 | 0x10000, u"A", -1), 0u);
  EXPECT_EQ(BytesOf(b), std::string("\xFF\xFE\x41\x00", 4));
  EXPECT_EQ(EncodeText(b, 65001 | 0x10000 | 0x20000, u"\u20AC", -1), 0u);
  EXPECT_EQ(BytesOf(b), "\xEF\xBB\xBF[Charset=UTF-8]\r\n\xE2\x82\xAC");
  // A question mark that belongs to the text is no loss: the result stays 0, unlike the case
  // below, where the mark replaces a character the page lacks.
  EXPECT_EQ(EncodeText(b, 1251 | 0x20000, u"\u041F?", -1), 0u);
  EXPECT_EQ(BytesOf(b), "[Charset=windows-1251]\r\n\xCF?");
  // U+4E2D has no byte in 1252. The rest is still written, and the nonzero result tells the caller
  // that something was replaced.
  EXPECT_EQ(EncodeText(b, 1252, u"\u00E9\u4E2D", -1), 10002u);
  EXPECT_EQ(BytesOf(b), "\xE9?");
  EXPECT_EQ(EncodeText(b, 20105, u"\u00E9", -1), 10001u);  // not installed: the ANSI code page
  EXPECT_EQ(BytesOf(b), "\xE9");

  std::u16string wide = u"Gr\u00FC\u00DFe";
  // This direction reads the buffer itself as UTF-16 and replaces it with the encoded bytes, so
  // the length assigned is again in bytes.
  b.Assign(wide.data(), static_cast<int32_t>(wide.size() * 2));
  EXPECT_EQ(ConvertTextToCodePage(b, 28591), 0u);
  EXPECT_EQ(BytesOf(b), "Gr\xFC\xDF" "e");

  // The bytes are what python's codec makes of the same text.
  EXPECT_EQ(EncodeText(b, 932, u"\u65E5\u672C", -1), 0u);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "sjis.txt", BytesOf(b));
  // Python decodes the file and prints the UTF-8 as hexadecimal digits, so the console encoding
  // cannot change the answer. Six digits stand for each of the two characters, and print adds the
  // newline.
  auto r = testsupport::RunCommand("python3 -c \"import sys; print(open(sys.argv[1],'rb').read().decode('shift_jis')"
                                   ".encode('utf-8').hex())\" " + (dir / "sjis.txt"));
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "e697a5e69cac\n");
}

TEST(CodePagesTest, ReadTextAsWide) {
  TextBuffer b;
  std::string bytes = "\xFE\xFF" + Utf16BeBytes(u"\u05D0b");
  // Returns the encoding the bytes were in; the mark does not reach the wide text.
  EXPECT_EQ(ReadTextAsWide(b, bytes.data(), static_cast<int32_t>(bytes.size())), 1201u);
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"\u05D0b");
  EXPECT_EQ(ReadTextAsWide(b, "\xEF\xBB\xBF\xC3\xA9", 5), 65001u);
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"\u00E9");
  // Text without a mark counts as UTF-8 here, while DecodeTextFileToUtf8 reports 0 for it. The
  // length that follows is in bytes: five letters make ten.
  EXPECT_EQ(ReadTextAsWide(b, "plain", 5), 65001u);
  EXPECT_EQ(b.GetLength(), 10);
  // A null pointer with length 0 is accepted and must also remove the text of the previous call.
  EXPECT_EQ(ReadTextAsWide(b, nullptr, 0), 65001u);
  EXPECT_EQ(b.GetLength(), 0);

  LoadCodePageBytes(b, "\xC6\xE8");
  EXPECT_EQ(ConvertToWide(b, 1251), 0u);
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"\u0416\u0438");
  EXPECT_EQ(ConvertToWide(b, 54321), 1113u);
}

TEST(CodePagesTest, RandomFilesDecodeSafely) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // Lengths run from 0 to 96, and the remainder by 3 chooses a little-endian mark, a big-endian
    // mark or none. Seed 97 therefore gives a big-endian mark with nothing after it, and seed 194
    // an empty buffer.
    std::string bytes = testsupport::RandomBytes(seed % 97, seed);
    if (seed % 3 == 0) bytes = "\xFF\xFE" + bytes;
    if (seed % 3 == 1) bytes = "\xFE\xFF" + bytes;
    TextBuffer b;
    LoadCodePageBytes(b, bytes);
    uint32_t cp = 0;
    const char* text = DecodeTextFileToUtf8(b, &cp);
    ASSERT_NE(text, nullptr);
    // What random bytes decode to is not compared with anything; only the reported encoding must
    // be one of the four possible answers.
    EXPECT_TRUE(cp == 0 || cp == 1200 || cp == 1201 || cp == 65001);
    // The answer is ignored. The call has to finish on such input, including length 0 and odd
    // lengths, and without the optional argument for the byte order.
    IsTextUnicode(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
}

}  // namespace
