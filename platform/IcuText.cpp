/*
 * Answers questions about characters, strings and locales by asking ICU and recoding the answers
 * into the program's own numbers and flag bits. Folding runs in two stages: marks are removed over
 * the whole string, then each remaining code point is filtered and mapped alone. The character
 * classifiers take one code point and keep no state. The locale lookup switches on a type number
 * and leaves much of the work to helpers that open an ICU formatter, copy one string out and close
 * it. Folding and lookup append to the caller's string, so a reused string must be cleared first.
 */
#include "platform/IcuText.h"

#include <unicode/uchar.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/unum.h>
#include <unicode/unumsys.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <cstring>

namespace {

// Above U+FFFF the code point is split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
// whose upper bits give D83D and lower ten bits DE00. A lone surrogate is below that limit and
// passes through as it is.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Asks ICU for the length first, then normalizes into a string of just that size. The two must be
// different strings, since out is resized before in is read again.
bool Normalize(const UNormalizer2* n, const std::u16string& in, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = unorm2_normalize(n, in.data(), static_cast<int32_t>(in.size()), nullptr, 0, &status);
  // Overflow is the expected answer to the measuring call with no buffer.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  out.assign(static_cast<size_t>(len), u'\0');
  // ICU functions return at once when handed a failed status, so the overflow has to be cleared
  // before the real call.
  status = U_ZERO_ERROR;
  unorm2_normalize(n, in.data(), static_cast<int32_t>(in.size()), out.data(), len, &status);
  return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// Goes by general category, so tab and line feed, which are control characters, do not count as
// separators here.
bool IsSymbolOrSeparator(uint32_t cp) {
  int32_t mask = U_GET_GC_MASK(cp);
  return (mask & (U_GC_P_MASK | U_GC_S_MASK | U_GC_Z_MASK)) != 0;
}

// Full- and half-width forms: their compatibility decomposition is the
// ordinary character.
uint32_t FoldWidth(uint32_t cp) {
  // The ideographic space lies outside the block tested next, so it needs its own case.
  if (cp == 0x3000) return 0x20;
  if (cp < 0xFF01 || cp > 0xFFEE) return cp;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
  if (U_FAILURE(status)) return cp;
  UChar one[2] = {static_cast<UChar>(cp), 0};
  UChar out[8];
  int32_t n = unorm2_normalize(nfkc, one, 1, out, 8, &status);
  if (U_FAILURE(status) || n < 1) return cp;
  UChar32 r;
  int32_t i = 0;
  U16_NEXT(out, i, n, r);
  // Only a form that turns into exactly one code point is folded: U+FF21 becomes "A", but U+FFE3
  // becomes a space and a combining macron and is therefore returned unchanged.
  return i == n ? static_cast<uint32_t>(r) : cp;
}

}  // namespace

// Both case mappings go from one code point to one, without regard to locale; U+00DF has no single
// capital in this mapping and stays itself.
uint32_t IcuToLower(uint32_t codePoint) { return static_cast<uint32_t>(u_tolower(static_cast<UChar32>(codePoint))); }
uint32_t IcuToUpper(uint32_t codePoint) { return static_cast<uint32_t>(u_toupper(static_cast<UChar32>(codePoint))); }

// A null text leaves out as it was; a negative length means zero-terminated. When both case flags
// are set, lower case wins.
void IcuFoldText(const char16_t* text, int32_t length, uint32_t flags, std::u16string& out) {
  if (!text) return;
  if (length < 0) length = u_strlen(text);
  std::u16string work(text, static_cast<size_t>(length));
  if (flags & ICU_FOLD_MARKS) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    std::u16string decomposed;
    // If ICU cannot supply the normalizers or decompose the text, work keeps its marks and the
    // other foldings still run.
    if (U_SUCCESS(status) && Normalize(nfd, work, decomposed)) {
      std::u16string kept;
      kept.reserve(decomposed.size());
      for (size_t i = 0; i < decomposed.size();) {
        UChar32 cp;
        int32_t next = static_cast<int32_t>(i);
        U16_NEXT(decomposed.data(), next, static_cast<int32_t>(decomposed.size()), cp);
        // Decomposition has split U+00E9 into "e" and U+0301, so dropping the mark leaves "e".
        // Spacing and enclosing marks are other categories and are kept.
        if (u_charType(cp) != U_NON_SPACING_MARK) kept.append(decomposed, i, static_cast<size_t>(next) - i);
        i = static_cast<size_t>(next);
      }
      // Decomposition also splits what holds no mark, such as Hangul U+AC00 into U+1100 and
      // U+1161; composing again restores it.
      std::u16string recomposed;
      if (Normalize(nfc, kept, recomposed)) work.swap(recomposed);
      else work.swap(kept);
    }
  }
  out.reserve(out.size() + work.size());
  int32_t n = static_cast<int32_t>(work.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    // This advances i by one or two units, which is why the loop has no step of its own and the
    // symbol test below may simply continue.
    U16_NEXT(work.data(), i, n, c);
    uint32_t cp = static_cast<uint32_t>(c);
    if ((flags & ICU_FOLD_SYMBOLS) && IsSymbolOrSeparator(cp)) continue;
    if (flags & ICU_FOLD_WIDTH) cp = FoldWidth(cp);
    if (flags & ICU_FOLD_LOWER) cp = IcuToLower(cp);
    else if (flags & ICU_FOLD_UPPER) cp = IcuToUpper(cp);
    AppendCodePoint(out, cp);
  }
}

// The bits combine: "A" gives 0x381 (defined, upper, hexadecimal, alphabetic) and a space gives
// 0x248. An unassigned code point gives 0, without even the defined bit.
uint16_t IcuCharType1(uint32_t codePoint) {
  UChar32 c = static_cast<UChar32>(codePoint);
  if (!u_isdefined(c)) return 0;
  uint16_t t = 0x200;  // defined
  if (u_isupper(c)) t |= 0x1;
  if (u_islower(c)) t |= 0x2;
  if (u_isdigit(c)) t |= 0x4;
  if (u_isspace(c) || (c >= 9 && c <= 13)) t |= 0x8;
  if (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) t |= 0x10;
  if (u_iscntrl(c)) t |= 0x20;
  if (c == ' ' || c == '\t' || u_charType(c) == U_SPACE_SEPARATOR) t |= 0x40;
  // Hexadecimal digits are the ASCII ones only, while the digit bit above also takes decimal
  // digits of other scripts.
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) t |= 0x80;
  // Combining marks count as alphabetic along with the letters.
  if (u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK)) t |= 0x100;
  return t;
}

// Gives a single class number, not bits to combine: "5" gives 3, a comma 7, a space 10. Directions
// without a case, such as non-spacing marks and embedding controls, give 0.
uint16_t IcuCharType2(uint32_t codePoint) {
  switch (u_charDirection(static_cast<UChar32>(codePoint))) {
    case U_LEFT_TO_RIGHT: return 1;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC: return 2;
    case U_EUROPEAN_NUMBER: return 3;
    case U_EUROPEAN_NUMBER_SEPARATOR: return 4;
    case U_EUROPEAN_NUMBER_TERMINATOR: return 5;
    case U_ARABIC_NUMBER: return 6;
    case U_COMMON_NUMBER_SEPARATOR: return 7;
    case U_BLOCK_SEPARATOR: return 8;
    case U_SEGMENT_SEPARATOR: return 9;
    case U_WHITE_SPACE_NEUTRAL: return 10;
    case U_OTHER_NEUTRAL: return 11;
    default: return 0;
  }
}

// The bits combine here too: katakana U+30A2 gives 0x8090 (katakana, wide, alphabetic), its
// half-width form U+FF71 gives 0x8050.
uint16_t IcuCharType3(uint32_t codePoint) {
  UChar32 c = static_cast<UChar32>(codePoint);
  uint16_t t = 0;
  int8_t gc = u_charType(c);
  if (gc == U_NON_SPACING_MARK) t |= 0x1;                                   // non-spacing
  if (u_hasBinaryProperty(c, UCHAR_DIACRITIC)) t |= 0x2;                    // diacritic
  if (gc == U_COMBINING_SPACING_MARK || gc == U_NON_SPACING_MARK) {
    if (u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_VOWEL_DEPENDENT) t |= 0x4;  // vowel mark
  }
  if (U_GET_GC_MASK(c) & U_GC_S_MASK) t |= 0x8;                             // symbol
  // This is the one primary script, so a character shared by both kana, such as the sound mark
  // U+30FC, gets neither bit.
  UScriptCode script = static_cast<UScriptCode>(u_getIntPropertyValue(c, UCHAR_SCRIPT));
  if (script == USCRIPT_KATAKANA) t |= 0x10;
  if (script == USCRIPT_HIRAGANA) t |= 0x20;
  int32_t width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  if (width == U_EA_HALFWIDTH) t |= 0x40;
  if (width == U_EA_FULLWIDTH || width == U_EA_WIDE) t |= 0x80;
  if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) t |= 0x100;
  if (c == 0x0640) t |= 0x200;                                               // kashida
  if (u_isalpha(c)) t |= 0x8000;
  return t;
}

// 1 for left-to-right, 2 for right-to-left, 0 for digits, neutrals and the rest. Unlike
// IcuCharType2, the controls that open an embedding, override or isolate count with their
// direction.
int IcuBidiStrength(uint32_t codePoint) {
  switch (u_charDirection(static_cast<UChar32>(codePoint))) {
    case U_LEFT_TO_RIGHT:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_LEFT_TO_RIGHT_ISOLATE: return 1;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE: return 2;
    default: return 0;
  }
}

std::string IcuDefaultLocale() { return uloc_getDefault(); }

namespace {

// Widens byte by byte, so a multi-byte character would fall apart into several units. The result
// is true in every case so that callers can return it directly.
bool FromUtf8(const char* s, std::u16string& out) {
  for (const char* p = s; *p; ++p) out.push_back(static_cast<unsigned char>(*p));  // ASCII texts only
  return true;
}

// The index is ICU's own, which depends on the type: weekdays start at 1, months at 0. A name too
// long for the buffer is an ICU failure, so out stays untouched instead of getting a cut name.
bool DateSymbol(const char* locale, UDateFormatSymbolType type, int32_t index, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* f = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, locale, nullptr, 0, nullptr, 0, &status);
  if (U_FAILURE(status)) {
    if (f) udat_close(f);
    return false;
  }
  UChar buf[128];
  int32_t n = udat_getSymbols(f, type, index, buf, 128, &status);
  udat_close(f);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.append(buf, buf + (n < 128 ? n : 128));
  return true;
}

bool DatePattern(const char* locale, UDateFormatStyle style, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  // The first style is the time's; with none, the pattern holds the date alone.
  UDateFormat* f = udat_open(UDAT_NONE, style, locale, nullptr, 0, nullptr, 0, &status);
  if (U_FAILURE(status)) {
    if (f) udat_close(f);
    return false;
  }
  UChar buf[128];
  int32_t n = udat_toPattern(f, false, buf, 128, &status);
  udat_close(f);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.append(buf, buf + (n < 128 ? n : 128));
  return true;
}

bool NumberSymbol(const char* locale, UNumberFormatSymbol symbol, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
  if (U_FAILURE(status)) {
    if (f) unum_close(f);
    return false;
  }
  UChar buf[32];
  int32_t n = unum_getSymbol(f, symbol, buf, 32, &status);
  unum_close(f);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.append(buf, buf + (n < 32 ? n : 32));
  return true;
}

// Chinese is decided by country before the table is searched: TW, HK and MO give 950, others 936.
// Languages without a row fall to 1252.
uint32_t AnsiCodePageOfLanguage(const char* language, const char* country) {
  struct Row {
    const char* language;
    uint32_t codePage;
  };
  static const Row rows[] = {
      {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"he", 1255}, {"el", 1253}, {"tr", 1254}, {"az", 1254},
      {"ru", 1251}, {"uk", 1251}, {"bg", 1251}, {"be", 1251}, {"sr", 1251}, {"mk", 1251}, {"kk", 1251},
      {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"ro", 1250}, {"hr", 1250}, {"sl", 1250},
      {"sq", 1250}, {"bs", 1250}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258}, {"th", 874},
      {"ja", 932},  {"ko", 949},
  };
  if (std::strcmp(language, "zh") == 0)
    return (std::strcmp(country, "TW") == 0 || std::strcmp(country, "HK") == 0 || std::strcmp(country, "MO") == 0)
               ? 950
               : 936;
  for (const Row& r : rows)
    if (std::strcmp(r.language, language) == 0) return r.codePage;
  return 1252;
}

}  // namespace

// False means an unknown type or an ICU failure; true with nothing appended means the item exists
// but is empty.
bool IcuLocaleInfo(const char* locale, uint32_t type, std::u16string& out) {
  // The root collation locale has no names of its own: the process locale's serve.
  const char* loc = (locale && *locale && std::strcmp(locale, "root") != 0) ? locale : uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  char language[16] = "", country[16] = "";
  uloc_getLanguage(loc, language, sizeof language, &status);
  // A failure to read the language must not keep the country from being read.
  status = U_ZERO_ERROR;
  uloc_getCountry(loc, country, sizeof country, &status);
  // Day names come Monday first; ICU counts Sunday as 1.
  auto weekday = [](uint32_t i) { return static_cast<int32_t>(i == 6 ? 1 : i + 2); };
  // Type 0x2A is index 0 and becomes ICU's 2, Monday; 0x30 is index 6 and becomes 1, Sunday.
  if (type >= 0x2A && type <= 0x30) return DateSymbol(loc, UDAT_WEEKDAYS, weekday(type - 0x2A), out);
  if (type >= 0x31 && type <= 0x37) return DateSymbol(loc, UDAT_SHORT_WEEKDAYS, weekday(type - 0x31), out);
  if (type >= 0x38 && type <= 0x43) return DateSymbol(loc, UDAT_MONTHS, static_cast<int32_t>(type - 0x38), out);
  if (type >= 0x44 && type <= 0x4F)
    return DateSymbol(loc, UDAT_SHORT_MONTHS, static_cast<int32_t>(type - 0x44), out);
  switch (type) {
    case 0x100E:  // thirteenth month: none in the Gregorian calendar
    case 0x100F: return true;
    case 0x13: {  // native digits
      UNumberingSystem* ns = unumsys_open(loc, &status);
      if (U_FAILURE(status)) {
        if (ns) unumsys_close(ns);
        return false;
      }
      UChar buf[64];
      // An algorithmic system is described by rules, not by ten digits, so it counts as having
      // none and the ASCII digits are given.
      int32_t n = unumsys_isAlgorithmic(ns) ? 0 : unumsys_getDescription(ns, buf, 64, &status);
      unumsys_close(ns);
      if (n == 0 || U_FAILURE(status)) {
        out.append(u"0123456789");
        return true;
      }
      out.append(buf, buf + (n < 64 ? n : 64));
      return true;
    }
    case 0xE: return NumberSymbol(loc, UNUM_DECIMAL_SEPARATOR_SYMBOL, out);
    case 0xF: return NumberSymbol(loc, UNUM_GROUPING_SEPARATOR_SYMBOL, out);
    case 0x1F: return DatePattern(loc, UDAT_SHORT, out);
    case 0x20: return DatePattern(loc, UDAT_FULL, out);
    case 0x59: return FromUtf8(language, out);
    case 0x5A: return FromUtf8(country, out);
    case 0x1001:
    case 0x2: {
      UChar buf[128];
      // Type 0x2 names the locale in its own language, 0x1001 in English.
      int32_t n = uloc_getDisplayName(loc, type == 0x2 ? loc : "en", buf, 128, &status);
      if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
      out.append(buf, buf + (n < 128 ? n : 128));
      return true;
    }
    case 0x1004: {
      char digits[16];
      // The code page is returned as decimal text: language "pl" gives "1250".
      std::snprintf(digits, sizeof digits, "%u", AnsiCodePageOfLanguage(language, country));
      return FromUtf8(digits, out);
    }
    default: return false;
  }
}
