/*
 * Names, recognises and converts text encodings, with UTF-8 as the usual inner form and UTF-16 as
 * the other. The static kCharsets table answers the lookups by number and name and fills the
 * selection lists. File text is first examined for byte order marks or the pattern of UTF-16;
 * other code pages go through a per-thread byte table when they have one, and otherwise through
 * ICU. Conversions build their result apart from the source and replace the buffer's contents at
 * the end, so a reported failure leaves the original bytes for a fallback or a repair.
 */
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/IcuConverter.h"

namespace {

// The known character sets, ordered by display name. The names are those of
// XML "encoding" attributes and MIME; the first name is the one written.
const char* const kNames0[] = {"ASMO-708", nullptr};
const char* const kNames1[] = {"DOS-720", nullptr};
const char* const kNames2[] = {"iso-8859-6", "arabic", "csISOLatinArabic", "ECMA-114", "ISO_8859-6:1987", "iso-ir-127", nullptr};
const char* const kNames3[] = {"x-mac-arabic", nullptr};
const char* const kNames4[] = {"windows-1256", "cp1256", nullptr};
const char* const kNames5[] = {"ibm775", "cp775", nullptr};
const char* const kNames6[] = {"iso-8859-4", "csISOLatin4", "ISO_8859-4:1988", "iso-ir-110", "l4", "latin4", nullptr};
const char* const kNames7[] = {"windows-1257", nullptr};
const char* const kNames8[] = {"ibm852", "cp852", nullptr};
const char* const kNames9[] = {"iso-8859-2", "csISOLatin2", "iso_8859-2:1987", "iso8859-2", "iso-ir-101", "l2", "latin2", nullptr};
const char* const kNames10[] = {"x-mac-ce", nullptr};
const char* const kNames11[] = {"windows-1250", "x-cp1250", nullptr};
const char* const kNames12[] = {"EUC-CN", "x-euc-cn", nullptr};
const char* const kNames13[] = {"GB18030", nullptr};
const char* const kNames14[] = {"gb2312", "GBK", "chinese", "CN-GB", "csGB2312", "csGB231280", "csISO58GB231280", "GB_2312-80", "GB231280", "iso-ir-58", nullptr};
const char* const kNames15[] = {"hz-gb-2312", nullptr};
const char* const kNames16[] = {"x-mac-chinesesimp", nullptr};
const char* const kNames17[] = {"big5", "cn-big5", "csbig5", "x-x-big5", nullptr};
const char* const kNames18[] = {"x-Chinese-CNS", nullptr};
const char* const kNames19[] = {"x-Chinese-Eten", nullptr};
const char* const kNames20[] = {"x-mac-chinesetrad", nullptr};
const char* const kNames21[] = {"cp866", "ibm866", nullptr};
const char* const kNames22[] = {"iso-8859-5", "csISOLatinCyrillic", "cyrillic", "ISO_8859-5:1988", "iso-ir-144", nullptr};
const char* const kNames23[] = {"koi8-r", "csKOI8R", "koi", "koi8", "koi8r", nullptr};
const char* const kNames24[] = {"koi8-u", "koi8-ru", nullptr};
const char* const kNames25[] = {"x-mac-cyrillic", nullptr};
const char* const kNames26[] = {"windows-1251", "x-cp1251", nullptr};
const char* const kNames27[] = {"ibm737", nullptr};
const char* const kNames28[] = {"iso-8859-7", "csISOLatinGreek", "ECMA-118", "ELOT_928", "greek", "greek8", "ISO_8859-7:1987", "iso-ir-126", nullptr};
const char* const kNames29[] = {"x-mac-greek", nullptr};
const char* const kNames30[] = {"windows-1253", nullptr};
const char* const kNames31[] = {"ibm869", nullptr};
const char* const kNames32[] = {"DOS-862", nullptr};
const char* const kNames33[] = {"iso-8859-8-i", "logical", nullptr};
const char* const kNames34[] = {"iso-8859-8", "csISOLatinHebrew", "hebrew", "ISO_8859-8:1988", "iso-ir-138", "visual", nullptr};
const char* const kNames35[] = {"x-mac-hebrew", nullptr};
const char* const kNames36[] = {"windows-1255", nullptr};
const char* const kNames37[] = {"x-IA5-German", nullptr};
const char* const kNames38[] = {"x-IA5-Norwegian", nullptr};
const char* const kNames39[] = {"x-IA5-Swedish", nullptr};
const char* const kNames40[] = {"ibm861", nullptr};
const char* const kNames41[] = {"x-mac-icelandic", nullptr};
const char* const kNames42[] = {"euc-jp", "csEUCPkdFmtJapanese", "Extended_UNIX_Code_Packed_Format_for_Japanese", "x-euc", "x-euc-jp", nullptr};
const char* const kNames43[] = {"iso-2022-jp", nullptr};
const char* const kNames44[] = {"x-iso-2022-jp-sosi", nullptr};
const char* const kNames45[] = {"csISO2022JP", nullptr};
const char* const kNames46[] = {"x-mac-japanese", nullptr};
const char* const kNames47[] = {"shift_jis", "csShiftJIS", "csWindows31J", "ms_Kanji", "sjis", "x-ms-cp932", "x-sjis", nullptr};
const char* const kNames48[] = {"ks_c_5601-1987", "csKSC56011987", "iso-ir-149", "korean", "ks_c_5601", "ks_c_5601-1989", "KSC_5601", "KSC5601", nullptr};
const char* const kNames49[] = {"euc-kr", "csEUCKR", nullptr};
const char* const kNames50[] = {"iso-2022-kr", "csISO2022KR", nullptr};
const char* const kNames51[] = {"Johab", nullptr};
const char* const kNames52[] = {"x-mac-korean", nullptr};
const char* const kNames53[] = {"iso-8859-3", "csISOLatin3", "ISO_8859-3:1988", "iso-ir-109", "l3", "latin3", nullptr};
const char* const kNames54[] = {"iso-8859-15", "csISOLatin9", "l9", "latin9", nullptr};
const char* const kNames55[] = {"IBM437", "437", "cp437", "csPC8CodePage437", nullptr};
const char* const kNames56[] = {"windows-874", "DOS-874", "iso-8859-11", "TIS-620", nullptr};
const char* const kNames57[] = {"ibm857", nullptr};
const char* const kNames58[] = {"iso-8859-9", "csISOLatin5", "ISO_8859-9:1989", "iso-ir-148", "l5", "latin5", nullptr};
const char* const kNames59[] = {"x-mac-turkish", nullptr};
const char* const kNames60[] = {"windows-1254", nullptr};
const char* const kNames61[] = {"utf-16", "utf-16LE", "ucs-2", "unicode", nullptr};
const char* const kNames62[] = {"utf-16BE", "unicodeFFFE", nullptr};
const char* const kNames63[] = {"UTF-7", "csUnicode11UTF7", "unicode-1-1-utf-7", "unicode-2-0-utf-7", "x-unicode-1-1-utf-7", "x-unicode-2-0-utf-7", nullptr};
// The leading '=' makes dashes and underscores count for the whole row: "utf-8" matches, "UTF8"
// does not. PlainName takes the mark off before a name is compared or written.
const char* const kNames64[] = {"=UTF-8", "unicode-1-1-utf-8", "unicode-2-0-utf-8", "x-unicode-2-0-utf-8", nullptr};
const char* const kNames65[] = {"windows-1258", nullptr};
const char* const kNames66[] = {"ibm850", nullptr};
const char* const kNames67[] = {"x-IA5", nullptr};
const char* const kNames68[] = {"iso-8859-1", "cp819", "csISOLatin1", "ibm819", "iso_8859-1:1987", "iso-ir-100", "l1", "latin1", nullptr};
const char* const kNames69[] = {"macintosh", nullptr};
const char* const kNames70[] = {"windows-1252", "ANSI", "ascii", "us-ascii", "latin1", "x-ansi", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "cp367", "csASCII", "IBM367", "ISO_646.irv:1991", "ISO646-US", "iso-ir-6", "us", nullptr};

// The second number is the family code page, the one that stands for the same script or group: 866
// and 20866 both lead to 1251. Row order matters twice: the selection lists show it, and a lookup
// by name takes the first row that fits.
const CharsetInfo kCharsets[] = {
    {708, 1256, "Arabic (ASMO 708)", kNames0},
    {720, 1256, "Arabic (DOS)", kNames1},
    {28596, 1256, "Arabic (ISO)", kNames2},
    {10004, 1256, "Arabic (Mac)", kNames3},
    {1256, 1256, "Arabic (Windows)", kNames4},
    {775, 1257, "Baltic (DOS)", kNames5},
    {28594, 1257, "Baltic (ISO)", kNames6},
    {1257, 1257, "Baltic (Windows)", kNames7},
    {852, 1250, "Central European (DOS)", kNames8},
    {28592, 1250, "Central European (ISO)", kNames9},
    {10029, 1250, "Central European (Mac)", kNames10},
    {1250, 1250, "Central European (Windows)", kNames11},
    {51936, 936, "Chinese Simplified (EUC)", kNames12},
    {54936, 936, "Chinese Simplified (GB18030)", kNames13},
    {936, 936, "Chinese Simplified (GB2312)", kNames14},
    {52936, 936, "Chinese Simplified (HZ)", kNames15},
    {10008, 936, "Chinese Simplified (Mac)", kNames16},
    {950, 950, "Chinese Traditional (Big5)", kNames17},
    {20000, 950, "Chinese Traditional (CNS)", kNames18},
    {20002, 950, "Chinese Traditional (Eten)", kNames19},
    {10002, 950, "Chinese Traditional (Mac)", kNames20},
    {866, 1251, "Cyrillic (DOS)", kNames21},
    {28595, 1251, "Cyrillic (ISO)", kNames22},
    {20866, 1251, "Cyrillic (KOI8-R)", kNames23},
    {21866, 1251, "Cyrillic (KOI8-U)", kNames24},
    {10007, 1251, "Cyrillic (Mac)", kNames25},
    {1251, 1251, "Cyrillic (Windows)", kNames26},
    {737, 1253, "Greek (DOS)", kNames27},
    {28597, 1253, "Greek (ISO)", kNames28},
    {10006, 1253, "Greek (Mac)", kNames29},
    {1253, 1253, "Greek (Windows)", kNames30},
    {869, 1253, "Greek, Modern (DOS)", kNames31},
    {862, 1255, "Hebrew (DOS)", kNames32},
    {38598, 1255, "Hebrew (ISO-Logical)", kNames33},
    {28598, 1255, "Hebrew (ISO-Visual)", kNames34},
    {10005, 1255, "Hebrew (Mac)", kNames35},
    {1255, 1255, "Hebrew (Windows)", kNames36},
    {20106, 1252, "IA5 German (7-bit)", kNames37},
    {20108, 1252, "IA5 Norwegian (7-bit)", kNames38},
    {20107, 1252, "IA5 Swedish (7-bit)", kNames39},
    {861, 1252, "Icelandic (DOS)", kNames40},
    {10079, 1252, "Icelandic (Mac)", kNames41},
    {51932, 932, "Japanese (EUC)", kNames42},
    {50220, 932, "Japanese (JIS)", kNames43},
    {50222, 932, "Japanese (JIS-Allow 1 byte Kana - SO/SI)", kNames44},
    {50221, 932, "Japanese (JIS-Allow 1 byte Kana)", kNames45},
    {10001, 932, "Japanese (Mac)", kNames46},
    {932, 932, "Japanese (Shift-JIS)", kNames47},
    {949, 949, "Korean", kNames48},
    {51949, 949, "Korean (EUC)", kNames49},
    {50225, 949, "Korean (ISO)", kNames50},
    {1361, 1361, "Korean (Johab)", kNames51},
    {10003, 949, "Korean (Mac)", kNames52},
    {28593, 1254, "Latin 3 (ISO)", kNames53},
    {28605, 1252, "Latin 9 (ISO)", kNames54},
    {437, 1252, "OEM United States", kNames55},
    {874, 874, "Thai (Windows)", kNames56},
    {857, 1254, "Turkish (DOS)", kNames57},
    {28599, 1254, "Turkish (ISO)", kNames58},
    {10081, 1254, "Turkish (Mac)", kNames59},
    {1254, 1254, "Turkish (Windows)", kNames60},
    {1200, 1200, "Unicode", kNames61},
    {1201, 1200, "Unicode (Big-Endian)", kNames62},
    {65000, 1200, "Unicode (UTF-7)", kNames63},
    {65001, 1200, "Unicode (UTF-8)", kNames64},
    {1258, 1258, "Vietnamese (Windows)", kNames65},
    {850, 1252, "Western European (DOS)", kNames66},
    {20105, 1252, "Western European (IA5)", kNames67},
    {28591, 1252, "Western European (ISO)", kNames68},
    {10000, 1252, "Western European (Mac)", kNames69},
    {1252, 1252, "Western European/US (Windows)", kNames70},
};
constexpr int kCharsetCount = static_cast<int>(sizeof kCharsets / sizeof kCharsets[0]);

// Changes ASCII letters alone, whatever the locale, so charset names compare the same on every
// system.
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Compares without regard to case and, unless exact, without dashes and underscores. These are
// skipped before each character, including the terminator, so "ISO8859_1" equals "iso-8859-1" and
// a trailing dash does no harm. The names match when both reach their terminator together.
bool SameName(const char* a, const char* b, bool exact) {
  for (;;) {
    if (!exact) {
      while (*a == '-' || *a == '_') ++a;
      while (*b == '-' || *b == '_') ++b;
    }
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
    if (!*a) return true;
    ++a;
    ++b;
  }
}

const char* PlainName(const char* name) { return name[0] == '=' ? name + 1 : name; }

// Reads the counted bytes after the first `skip` (the byte order mark) as UTF-16 units. Nothing is
// left to read when the buffer holds no more than the mark, and the result is then empty.
std::u16string WideOf(const TextBuffer& buffer, bool bigEndian, int32_t skip) {
  int32_t bytes = buffer.GetLength() - skip;
  std::u16string out;
  if (bytes <= 0) return out;
  const uint8_t* p = buffer.GetBytes() + skip;
  out.reserve(static_cast<size_t>(bytes / 2));
  // Each unit is put together from single bytes, so neither alignment nor the machine's byte order
  // matters: 00 41 read big-endian and 41 00 read little-endian both give 0x0041.
  for (int32_t i = 0; i + 1 < bytes; i += 2)
    out.push_back(static_cast<char16_t>(bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8)));
  while (!out.empty() && out.back() == 0) out.pop_back();  // a counted terminator
  // A trailing odd byte is half a unit: the damage shows as U+FFFD.
  if (bytes % 2) out.push_back(u'\xFFFD');
  return out;
}

// UTF-16 to UTF-8 for whole files: an unpaired surrogate becomes U+FFFD so
// that the damage stays visible.
std::string FileTextToUtf8(const std::u16string& wide) {
  std::string out;
  // Three bytes per unit is the upper bound: a single unit needs at most three, and a surrogate
  // pair makes four bytes out of two units.
  out.reserve(wide.size() * 3);
  char bytes[4];
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t cp = wide[i];
    // The pair D83D DE00 becomes U+1F600, and the extra step of i keeps its second half from being
    // taken for an unpaired surrogate.
    if (IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      cp = CombineSurrogates(wide[i], wide[i + 1]);
      ++i;
    } else if (IsHighSurrogate(wide[i]) || IsLowSurrogate(wide[i])) {
      cp = 0xFFFD;
    }
    out.append(bytes, static_cast<size_t>(CodePointToUtf8(cp, bytes)));
  }
  return out;
}

// Replaces the contents by `bytes` and leaves them terminated, also when there are none. The
// buffer is cleared first, so the new text must not point into it; the callers pass strings of
// their own.
void AssignText(TextBuffer& buffer, const std::string& bytes) {
  buffer.Clear();
  if (!bytes.empty()) buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
  buffer.TerminateNarrow();
}

// The buffer counts bytes, not units, hence the size times two.
void AssignWide(TextBuffer& buffer, const std::u16string& text) {
  buffer.Clear();
  if (!text.empty()) buffer.Assign(text.data(), static_cast<int32_t>(text.size() * 2));
  buffer.TerminateWide();
}

// Scores one byte order of BOM-less UTF-16: the share of units whose high
// byte is zero (ASCII letters, digits, blanks and line breaks of any
// script's text) against the share whose low byte is zero, after ruling out
// what UTF-16 text cannot hold (zero units inside, unpaired surrogates, the
// non-characters U+FFFE/U+FFFF).
constexpr int32_t kShortSampleUnits = 16;

// Returns -1 when the units cannot be text of this byte order, otherwise the zero high bytes less
// the zero low bytes. For "ABCD" stored as 41 00 42 00 43 00 44 00 the little-endian reading
// scores 4 - 0 = 4; the big-endian reading sees no zero high byte and is refused.
int UnicodeScore(const uint8_t* p, int32_t units, bool bigEndian) {
  int highZero = 0, lowZero = 0;
  for (int32_t i = 0; i < units; ++i) {
    uint8_t lo = bigEndian ? p[2 * i + 1] : p[2 * i];
    uint8_t hi = bigEndian ? p[2 * i] : p[2 * i + 1];
    uint32_t u = static_cast<uint32_t>(lo | (hi << 8));
    // A zero unit is accepted in the last place, as a terminator, and counts for neither side.
    if (u == 0) {
      if (i != units - 1) return -1;
      continue;
    }
    if (u == 0xFFFE || u == 0xFFFF) return -1;
    // A surrogate pair is proper text but says nothing about zero bytes, so it is stepped over
    // without being counted.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return -1;
      uint8_t lo2 = bigEndian ? p[2 * i + 3] : p[2 * i + 2];
      uint8_t hi2 = bigEndian ? p[2 * i + 2] : p[2 * i + 3];
      uint32_t u2 = static_cast<uint32_t>(lo2 | (hi2 << 8));
      if (u2 < 0xDC00 || u2 > 0xDFFF) return -1;
      ++i;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return -1;
    if (hi == 0) ++highZero;
    if (lo == 0) ++lowZero;
  }
  // Zero high bytes must be common and zero low bytes rare.
  if (highZero * 100 < units * 15) return -1;
  // In a short sample one or two NULs of an 8-bit text (a terminator, a
  // padding byte) would already make the share: there the zero high bytes
  // must stand in most units, as they do in any Latin-script UTF-16 text.
  if (units < kShortSampleUnits && highZero * 2 <= units) return -1;
  // At most one zero low byte to four zero high bytes: 20 high allow 5 low, not 6. As the test
  // above requires some zero high bytes, a score that gets past here is positive and cannot be
  // confused with -1.
  if (lowZero * 4 > highZero) return -1;
  return highZero - lowZero;
}

}  // namespace

CharsetTable CodePageTable() { return {kCharsets, kCharsetCount}; }

const CharsetInfo* FindCharsetByCodePage(uint32_t codePage) {
  for (const CharsetInfo& row : kCharsets)
    if (row.codePage == codePage) return &row;
  return nullptr;
}

// Takes the first row with a fitting name, so table order settles duplicates: "latin1" stands
// under both 28591 and 1252 and gives 28591. Null, empty and unknown names give null.
const CharsetInfo* FindCharsetByName(const char* name) {
  if (!name || !*name) return nullptr;
  for (const CharsetInfo& row : kCharsets) {
    // The mark on a row's first name decides for all names of that row.
    bool exact = row.names[0][0] == '=';
    for (const char* const* n = row.names; *n; ++n)
      if (SameName(PlainName(*n), name, exact)) return &row;
  }
  return nullptr;
}

// Looks the name up in the table first and then accepts "cp" followed by decimal digits. Returns 0
// for anything else, so 0 means that the name says nothing. The family is set for table rows alone
// and is 0 otherwise.
uint32_t CodePageFromName(const char* name, uint32_t* familyCodePage) {
  if (familyCodePage) *familyCodePage = 0;
  if (!name) return 0;
  if (const CharsetInfo* row = FindCharsetByName(name)) {
    if (familyCodePage) *familyCodePage = row->familyCodePage;
    return row->codePage;
  }
  // "cp1252" is in no row of the table and gets its number here. The number is not compared with
  // the available code pages; that is left to IsValidCodePage.
  if (AsciiLower(name[0]) == 'c' && AsciiLower(name[1]) == 'p' && name[2]) {
    uint32_t n = 0;
    for (const char* p = name + 2; *p; ++p) {
      if (*p < '0' || *p > '9') return 0;
      n = n * 10 + static_cast<uint32_t>(*p - '0');
      // Testing after each digit keeps n from overflowing however long the digits run: it is at
      // most 0xFFFF before the next multiplication.
      if (n > 0xFFFF) return 0;
    }
    return n;
  }
  return 0;
}

// The inverse of CodePageFromName: a page without a row is written as "cp" and its number, a form
// which that function reads back. For 65001 the name is "UTF-8", without the mark of the table.
std::string CodePageName(uint32_t codePage) {
  if (const CharsetInfo* row = FindCharsetByCodePage(codePage)) return PlainName(row->names[0]);
  return "cp" + std::to_string(codePage);
}

const char* CodePageDisplayName(uint32_t codePage) {
  const CharsetInfo* row = FindCharsetByCodePage(codePage);
  return row ? row->displayName : "";
}

std::string DescribeCodePage(const CharsetInfo* row) {
  if (!row) return "<unknown>";
  return std::string(row->displayName) + "  (code page " + std::to_string(row->codePage) + ")";
}

// The two UTF-16 orders and UTF-8 are converted by this code's own routines, so they are valid
// whatever ICU offers; the other pages depend on its converters.
bool IsValidCodePage(uint32_t codePage) {
  return codePage == 1200 || codePage == 1201 || codePage == 65001 || IcuHasCodePage(codePage);
}

// With installedOnly the rows that have no converter are left out, so an item's position is not
// its row in kCharsets. Use FindCodePageItem to find a page in the list.
std::vector<CodePageItem> CodePageComboItems(bool installedOnly) {
  std::vector<CodePageItem> items;
  for (const CharsetInfo& row : kCharsets) {
    if (installedOnly && !IsValidCodePage(row.codePage)) continue;
    items.push_back({std::string(row.displayName) + "  (" + std::to_string(row.codePage) + ")", row.codePage});
  }
  return items;
}

// Returns the first match. In the list of EncodingComboItems, where some pages stand twice, that
// is the entry in the short group at the top.
int FindCodePageItem(const std::vector<CodePageItem>& items, uint32_t codePage) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].codePage == codePage) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------

bool IsTextUnicode(const void* bytes, int32_t size, bool* bigEndian) {
  // Set before the early returns, so the caller's flag is defined even when the answer is false.
  if (bigEndian) *bigEndian = false;
  // A single unit cannot be told from two 8-bit characters.
  if (!bytes || size < 4) return false;
  // Enough of the text to judge; an odd last byte is not looked at.
  int32_t units = std::min<int32_t>(size, 8192) / 2;
  auto p = static_cast<const uint8_t*>(bytes);
  // Both byte orders are scored over the same sample of at most 4096 units. A refused order has -1
  // and so loses to one that passed.
  int le = UnicodeScore(p, units, false);
  int be = UnicodeScore(p, units, true);
  if (le < 0 && be < 0) return false;
  // Equal scores go to little-endian.
  if (bigEndian) *bigEndian = be > le;
  return true;
}

// Tries the byte order marks before the statistical test, as a mark settles the matter. Text
// without any sign of Unicode keeps its bytes and reports code page 0, which leaves the choice of
// a code page to the caller. The returned pointer is into the buffer, or kEmptyText when that is
// empty, so it lasts no longer than the buffer's contents.
const char* DecodeTextFileToUtf8(TextBuffer& buffer, uint32_t* codePage) {
  uint32_t cp = 0;
  int32_t n = buffer.GetLength();
  const uint8_t* p = buffer.GetBytes();
  if (n <= 0) {
    if (codePage) *codePage = 65001;
    return kEmptyText;
  }
  bool wide = false, bigEndian = false;
  int32_t skip = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    // The mark is blanked out instead of removed: no text has to be moved and offsets stay those
    // of the file, but the result begins with three blanks.
    std::memset(buffer.GetBytes(), ' ', 3);
    cp = 65001;
  } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    wide = true;
    skip = 2;
  } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    wide = true;
    bigEndian = true;
    skip = 2;
  } else if (IsNtPlatform() && IsTextUnicode(p, n, &bigEndian)) {
    wide = true;
  }
  if (wide) {
    cp = bigEndian ? 1201 : 1200;
    // WideOf drops the mark and builds its own string, so the buffer can be overwritten here. From
    // now on p points at replaced data and must not be used.
    AssignText(buffer, FileTextToUtf8(WideOf(buffer, bigEndian, skip)));
  }
  if (codePage) *codePage = cp;
  return buffer.GetLength() ? buffer.CStr() : kEmptyText;
}

// Whichever way this ends, the buffer has been either converted or repaired to valid UTF-8. The
// result is the bare code page after a conversion, the page combined with CHARSET_NOT_NEEDED or
// CHARSET_UNAVAILABLE, or CHARSET_UNKNOWN when the name gave no page.
uint32_t ConvertToUtf8(TextBuffer& buffer, const char* name, uint32_t codePage, CharsetError* error) {
  if (error) *error = CharsetError();
  // A code page given by number wins; the name is then used for the error report alone.
  if (codePage == 0) {
    codePage = CodePageFromName(name);
    if (codePage == 0) {
      if (error) *error = {0x48000C9, 0, name ? name : ""};
      RepairUtf8(buffer);
      return CHARSET_UNKNOWN;
    }
  }
  // Text declared as one of these is taken to be UTF-8 in the buffer already, even under a UTF-16
  // name: nothing is decoded, and invalid sequences are replaced.
  if (codePage == 1200 || codePage == 1201 || codePage == 65001) {
    RepairUtf8(buffer);
    return codePage | CHARSET_NOT_NEEDED;
  }
  // A failed conversion leaves the bytes alone, so the repair below works on the original text.
  if (IsValidCodePage(codePage) && ConvertTextFromCodePage(buffer, codePage) == 0) return codePage;
  if (error) *error = {0x48000CA, codePage, name ? name : CodePageName(codePage)};
  RepairUtf8(buffer);
  return codePage | CHARSET_UNAVAILABLE;
}

// Runs the overload above and passes its problem on as an XML parse error. The result is the same
// with or without a problem, so callers can look at either.
uint32_t ConvertToUtf8(TextBuffer& buffer, const char* name, uint32_t codePage, ErrorInfo& errors) {
  CharsetError problem;
  const uint32_t result = ConvertToUtf8(buffer, name, codePage, &problem);
  if (problem.code == kXmlErrInvalidCharset)
    errors.SetXmlParseError(kXmlErrInvalidCharset, problem.name.c_str());
  else if (problem.code == kXmlErrCodePageUnavailable)
    errors.SetXmlParseError(kXmlErrCodePageUnavailable, static_cast<int32_t>(problem.codePage), problem.name.c_str());
  return result;
}


namespace {

// The UTF-8 form of each byte of a single-byte code page, so that a long
// text (a GEDCOM file of megabytes) is converted in one pass over it, into
// one buffer of the right size, instead of through a UTF-16 copy and two
// more of UTF-8. The converter is asked for all 256 bytes in one text and
// then in the reverse order: a code page whose bytes give other characters
// beside other bytes, or more than one unit each, has no table, and its
// texts take the general way.
struct ByteTable {
  // Entries are four bytes wide although three is the longest accepted, so that the converter can
  // copy a fixed four bytes instead of a varying number.
  char utf8[256][4];
  uint8_t length[256];
  bool identity;  // every byte stands for itself (ASCII only)
};

bool MakeByteTable(uint32_t codePage, ByteTable& table) {
  // Pages with multi-byte characters are turned away before any decoding.
  if (IcuMaxCharSize(codePage) != 1) return false;
  char bytes[256], reversed[256];
  for (int b = 0; b < 256; ++b) {
    bytes[b] = static_cast<char>(b);
    reversed[b] = static_cast<char>(255 - b);
  }
  std::u16string forward, backward;
  // Byte b stands at index b in the first text and at 255 - b in the second: 0xE9 is at 233 and at
  // 22. If its neighbours influenced it, the two results would differ.
  if (!IcuDecode(codePage, bytes, 256, forward) || !IcuDecode(codePage, reversed, 256, backward)) return false;
  if (forward.size() != 256 || backward.size() != 256) return false;
  table.identity = true;
  for (int b = 0; b < 256; ++b) {
    const char16_t unit = forward[static_cast<size_t>(b)];
    // A surrogate is half a character and has no UTF-8 form of its own, so such a page cannot have
    // a table.
    if (unit != backward[static_cast<size_t>(255 - b)] || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
    const int32_t n = Utf8EncodeN(table.utf8[b], &unit, 1);
    if (n < 1 || n > 3) return false;
    table.length[b] = static_cast<uint8_t>(n);
    // Only the bytes below 0x80 decide this. In Windows-1252 it stays true although 0xE9 becomes
    // the two bytes C3 A9; it allows the converter to copy ASCII runs untouched.
    if (b < 0x80 && (n != 1 || table.utf8[b][0] != static_cast<char>(b))) table.identity = false;
  }
  return true;
}

// The length of the run of ASCII bytes at p (before end), eight at a time.
size_t AsciiRun(const uint8_t* p, const uint8_t* end) {
  // The mask tests the top bits of eight bytes at once, which works in either byte order, and
  // memcpy allows any alignment. A word with a non-ASCII byte ends the fast loop, and the byte
  // loop then finds the exact place within it.
  const uint8_t* start = p;
  for (uint64_t word; end - p >= 8; p += 8) {
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (p < end && *p < 0x80) ++p;
  return static_cast<size_t>(p - start);
}

// False when the code page has no byte table.
bool ConvertSingleByteText(TextBuffer& buffer, uint32_t codePage) {
  // The table of the last code page asked for, or the answer that it has
  // none.
  thread_local uint32_t t_tablePage = 0;
  // One table is kept per thread, so no lock is needed and a series of texts in the same code page
  // builds it once. A negative answer is remembered too, which spares asking ICU again; changing
  // between pages rebuilds the table each time.
  thread_local bool t_hasTable = false;
  thread_local ByteTable t_table;
  if (t_tablePage != codePage) {
    t_hasTable = MakeByteTable(codePage, t_table);
    t_tablePage = codePage;
  }
  if (!t_hasTable) return false;
  const ByteTable& table = t_table;
  const uint8_t* const in = buffer.GetBytes();
  const uint8_t* const end = in + buffer.GetLength();
  // In a code page that keeps ASCII, runs of ASCII are copied as they are
  // and only the other bytes are looked up; text that is all ASCII is
  // already its own UTF-8.
  const size_t step = table.identity ? 1 : 0;
  // First pass: the exact size of the result, in 64 bits because the text can grow threefold. In
  // Windows-1252 the bytes 61 E9 62 count 1 + 2 + 1 = 4.
  int64_t size = 0;
  for (const uint8_t* p = in; p < end;) {
    const size_t run = step ? AsciiRun(p, end) : 0;
    size += static_cast<int64_t>(run);
    p += run;
    if (p < end) size += table.length[*p++];
  }
  // An unchanged size does not prove that the text is ASCII, since a byte from 0x80 on could stand
  // for a one-byte character; the run over the whole text does.
  if (table.identity && size == end - in && AsciiRun(in, end) == static_cast<size_t>(end - in)) {
    buffer.TerminateNarrow();
    return true;
  }
  // The margin keeps the size plus the four spare bytes within int32_t.
  if (size > INT32_MAX - 8) throw std::bad_alloc();
  TextBuffer out;
  // Room for the terminator and for the whole last entry.
  char* o = out.Allocate(static_cast<int32_t>(size) + 4);
  // Second pass, with the same steps as the first, so exactly `size` bytes count. The spare bytes
  // take what the last four-byte copy writes beyond its entry's length.
  for (const uint8_t* p = in; p < end;) {
    if (const size_t run = step ? AsciiRun(p, end) : 0) {
      std::memcpy(o, p, run);
      o += run;
      p += run;
      if (p == end) break;
    }
    std::memcpy(o, table.utf8[*p], 4);  // a whole entry: the next one overwrites what is beyond its length
    o += table.length[*p++];
  }
  // Cuts off the spare bytes before the buffer takes the result over; `in` and `end` point at the
  // old text and are finished with by then.
  out.Truncate(static_cast<int32_t>(size));
  buffer.TakeOver(out);
  buffer.TerminateNarrow();
  return true;
}

}  // namespace

// Returns 0 with UTF-8 in the buffer, or an error with the buffer unchanged. Code page 0 stands
// for the ANSI code page. For 65001 nothing is done, not even a check of the bytes; RepairUtf8 is
// there for that.
uint32_t ConvertTextFromCodePage(TextBuffer& buffer, uint32_t codePage) {
  if (codePage == 0) codePage = GetAnsiCodePage();
  if (codePage == 65001) return 0;
  if (codePage == 1200 || codePage == 1201) {
    AssignText(buffer, FileTextToUtf8(WideOf(buffer, codePage == 1201, 0)));
    return 0;
  }
  if (ConvertSingleByteText(buffer, codePage)) return 0;
  // Straight to UTF-8 into a new buffer: never in place, and no UTF-16 copy
  // between.
  const int32_t n = buffer.GetLength();
  // Reckons with three bytes of UTF-8 for each input byte. The limit on n keeps 3 * n + 4, and the
  // one byte more that is allocated, from overflowing.
  if (n > (INT32_MAX - 8) / 3) throw std::bad_alloc();
  const int32_t capacity = 3 * n + 4;
  TextBuffer out;
  const int32_t written = IcuDecodeToUtf8(codePage, buffer.GetChars(), n, out.Allocate(capacity + 1), capacity);
  // The decoder wrote into `out`, so the source is still whole for the caller's fallback.
  if (written < 0) return err::NoUnicodeTranslation;
  out.Truncate(written);
  buffer.TakeOver(out);
  buffer.TerminateNarrow();
  return 0;
}

// Converts in any case and returns the code page really used, which may differ from the one asked
// for: an unknown page gives way to the ANSI page, and that to 28591. The upper 16 bits are flags
// and are masked off first.
uint32_t ConvertTextFromCodePageLogged(TextBuffer& buffer, uint32_t codePage) {
  codePage &= 0xFFFF;
  if (codePage == 0 || !IsValidCodePage(codePage)) codePage = GetAnsiCodePage();
  if (ConvertTextFromCodePage(buffer, codePage) != 0) {
    // Not even the ANSI code page converts: the bytes are kept as Latin-1.
    std::u16string wide;
    // In Latin-1 the byte value is the code point, so this step cannot fail: 0xE9 becomes U+00E9,
    // in UTF-8 C3 A9.
    for (int32_t i = 0; i < buffer.GetLength(); ++i) wide.push_back(buffer.GetBytes()[i]);
    AssignText(buffer, U16ToUtf8(wide));
    return 28591;
  }
  return codePage;
}

// The low 16 bits of flags are the code page (0: ANSI), 0x10000 asks for a byte order mark and
// 0x20000 for a header line naming the charset. A negative length means zero-terminated text.
// Returns 0, 10001 when the page is not available or the encoding failed, or 10002 when characters
// were lost.
uint32_t EncodeText(TextBuffer& buffer, uint32_t flags, const char16_t* text, int32_t length) {
  if (!text) text = u"", length = 0;
  if (length < 0) length = WideLength(text);
  std::u16string source(text, static_cast<size_t>(length));  // text may live in buffer
  uint32_t codePage = flags & 0xFFFF;
  if (codePage == 0) codePage = GetAnsiCodePage();
  uint32_t result = 0;
  // An unavailable page does not stop the writing: the text goes out in the ANSI code page, and
  // 10001 tells the caller of the change.
  if (!IsValidCodePage(codePage)) {
    codePage = GetAnsiCodePage();
    result = 10001;
  }
  std::string out;
  if (flags & 0x20000) {
    // The header names the code page actually written.
    std::string header = "[Charset=" + CodePageName(codePage) + "]\r\n";
    // For UTF-8 the header is already in its final bytes. Elsewhere it is put before the text, so
    // that both go through the same encoding; in a UTF-16 file the header has to be UTF-16 as
    // well.
    if (codePage == 65001) out += header;
    else source.insert(0, Utf8ToU16(header));
  }
  bool bom = flags & 0x10000;
  if (codePage == 65001) {
    // Inserted at the front, since the header may already be in `out` and the mark must be the
    // first thing in the file.
    if (bom) out.insert(0, "\xEF\xBB\xBF");
    out += U16ToUtf8(source);
  } else if (codePage == 1200 || codePage == 1201) {
    bool be = codePage == 1201;
    // Done after the header was put in, so the mark comes before it. U+FEFF passes through the
    // loop like any unit and comes out as FF FE or FE FF.
    if (bom) source.insert(source.begin(), u'\xFEFF');
    for (char16_t u : source) {
      char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out.push_back(be ? hi : lo);
      out.push_back(be ? lo : hi);
    }
  } else {
    bool lossy = false;
    // The mark has no meaning in these code pages, so its flag has no effect here. On failure the
    // buffer still holds what it held before, unlike the 10001 that comes with text in the ANSI
    // page.
    if (!IcuEncode(codePage, source.data(), static_cast<int32_t>(source.size()), out, &lossy)) return 10001;
    // An earlier 10001 is kept: that another code page was used outranks the loss of characters.
    if (lossy && result == 0) result = 10002;
  }
  AssignText(buffer, out);
  return result;
}

// Takes the buffer as little-endian UTF-16 and drops zero units at its end. The mask lets the code
// page and the byte order mark flag through but not 0x20000, so no header is written this way.
uint32_t ConvertTextToCodePage(TextBuffer& buffer, uint32_t codePageAndFlags) {
  std::u16string wide = WideOf(buffer, false, 0);
  return EncodeText(buffer, codePageAndFlags & 0x1FFFF, wide.data(), static_cast<int32_t>(wide.size()));
}

// Fills the buffer with UTF-16 and returns the code page the bytes were read as. The tests run in
// the same order as in DecodeTextFileToUtf8, but a mark is left out here, not blanked, and text
// without signs of UTF-16 is read as UTF-8.
uint32_t ReadTextAsWide(TextBuffer& buffer, const void* bytes, int32_t size) {
  auto p = static_cast<const uint8_t*>(bytes);
  if (!p || size <= 0) {
    AssignWide(buffer, u"");
    return 65001;
  }
  bool bigEndian = false;
  if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    AssignWide(buffer, Utf8ToU16(std::string_view(reinterpret_cast<const char*>(p) + 3, static_cast<size_t>(size - 3))));
    return 65001;
  }
  // -1 means no UTF-16, 0 means UTF-16 without a mark, and 2 steps over the mark.
  int32_t skip = -1;
  if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) skip = 2;
  else if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) skip = 2, bigEndian = true;
  else if (IsNtPlatform() && IsTextUnicode(p, size, &bigEndian)) skip = 0;
  if (skip >= 0) {
    // WideOf reads from a TextBuffer, so the raw bytes, mark included, are copied into one first.
    TextBuffer raw;
    raw.Assign(p, size);
    AssignWide(buffer, WideOf(raw, bigEndian, skip));
    return bigEndian ? 1201 : 1200;
  }
  AssignWide(buffer, Utf8ToU16(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(size))));
  return 65001;
}

uint32_t ConvertToWide(TextBuffer& buffer, uint32_t codePage) {
  if (codePage == 0) codePage = GetAnsiCodePage();
  // An empty buffer may have no characters to point to, and a std::string must not be built from
  // null.
  std::string bytes(buffer.GetChars() ? buffer.GetChars() : "", static_cast<size_t>(buffer.GetLength()));
  std::u16string wide;
  if (codePage == 65001) wide = Utf8ToU16(bytes);
  else if (!IcuDecode(codePage, bytes.data(), static_cast<int32_t>(bytes.size()), wide))
    return err::NoUnicodeTranslation;
  AssignWide(buffer, wide);
  return 0;
}

namespace {

// The length of the valid UTF-8 sequence at p (before end), or 0 when the
// bytes there are no valid sequence; bad is then the length of the maximal
// part of one (at least 1), which becomes one U+FFFD.
int32_t Utf8SequenceAt(const uint8_t* p, const uint8_t* end, int32_t* bad) {
  const uint8_t b = *p;
  *bad = 1;
  if (b < 0x80) return 1;
  int32_t need;
  // The bounds of the second byte, narrowed for some lead bytes: E0 and F0 exclude forms longer
  // than necessary, F4 excludes what lies beyond U+10FFFF. The leads C0, C1 and F5 to FF, like a
  // stray continuation byte, fit no branch and are bad on their own.
  uint8_t low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) need = 1;
  else if (b == 0xE0) need = 2, low = 0xA0;
  else if (b == 0xED) need = 2, high = 0x9F;  // no surrogates
  else if (b >= 0xE1 && b <= 0xEF) need = 2;
  else if (b == 0xF0) need = 3, low = 0x90;
  else if (b == 0xF4) need = 3, high = 0x8F;
  else if (b >= 0xF1 && b <= 0xF3) need = 3;
  else return 0;
  for (int32_t i = 1; i <= need; ++i) {
    // In E2 82 41 the third byte fails, so bad is 2: the two bytes become one replacement
    // character and 41 is read afresh as "A". A sequence cut off by the end is treated alike.
    if (p + i >= end || p[i] < low || p[i] > high) {
      *bad = i;
      return 0;
    }
    // The special bounds apply to the second byte alone; later ones have the full range.
    low = 0x80, high = 0xBF;
  }
  return need + 1;
}

}  // namespace

// Skips ASCII in runs and checks the other sequences one by one. An empty text is valid, and zero
// bytes count as ASCII.
bool IsValidUtf8(const char* bytes, size_t length) {
  auto p = reinterpret_cast<const uint8_t*>(bytes);
  const uint8_t* end = p + length;
  int32_t bad;
  while (p < end) {
    p += AsciiRun(p, end);
    if (p == end) break;
    const int32_t n = Utf8SequenceAt(p, end, &bad);
    if (!n) return false;
    p += n;
  }
  return true;
}

// Returns the number of replacements. Valid text, the usual case, is recognised first and left
// untouched without a copy.
int32_t RepairUtf8(TextBuffer& buffer) {
  const int32_t length = buffer.GetLength();
  if (length <= 0 || IsValidUtf8(buffer.GetChars(), static_cast<size_t>(length))) return 0;
  const uint8_t* p = buffer.GetBytes();
  const uint8_t* end = p + length;
  std::string out;
  // The reservation is an estimate: a single bad byte grows to three, so the string may have to
  // grow further.
  out.reserve(static_cast<size_t>(length) + 16);
  int32_t replaced = 0, bad;
  while (p < end) {
    const int32_t n = Utf8SequenceAt(p, end, &bad);
    if (n) {
      out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
      p += n;
    } else {
      out += "\xEF\xBF\xBD";
      // bad is at least 1, so the loop moves on even through bytes that are all invalid.
      p += bad;
      ++replaced;
    }
  }
  AssignText(buffer, out);
  return replaced;
}

bool SetActiveCodePage(uint32_t codePage) { return SetAnsiCodePage(codePage); }

// This is the page the conversions above use when they are given code page 0.
uint32_t GetActiveCodePage() { return GetAnsiCodePage(); }

bool IsActiveLeadByte(uint8_t byte) { return IsAnsiLeadByte(byte); }

// Puts the frequent encodings before the full list, so those four appear twice. The optional first
// entry has code page 0, which is no real page and stands for automatic choice.
std::vector<CodePageItem> EncodingComboItems(bool withAuto) {
  std::vector<CodePageItem> items;
  if (withAuto) items.push_back({"Auto-Detect / Auto-Select", 0});
  for (uint32_t codePage : {65001u, 1200u, 1201u, 1252u}) {
    // The row is used without a null test, so a page added to this loop must also have a row in
    // kCharsets.
    const CharsetInfo* row = FindCharsetByCodePage(codePage);
    items.push_back({std::string(row->displayName) + "  (" + std::to_string(codePage) + ")", codePage});
  }
  // Asks for the whole table, including pages without a converter; choosing one of those must
  // still be expected to fail.
  const std::vector<CodePageItem> all = CodePageComboItems(false);
  items.insert(items.end(), all.begin(), all.end());
  return items;
}
