/*
 * Supplies locale texts and clock conversions in two independent halves. The locale half forces
 * the Gregorian calendar into the locale name, opens one ICU short-date formatter with it and
 * reads the month names, weekday names and pattern from that formatter. The pattern is still in
 * ICU's letters and needs the separate rewriting step to become a template. The time half converts
 * between SYSTEMTIME fields and FILETIME ticks by way of Unix seconds, with the C library applying
 * the time zone.
 */
#include "platform/LocaleDates.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unumsys.h>

#include <ctime>
#include <memory>

namespace {

// Lets unique_ptr close the ICU handle on every return path, the early ones included.
struct DateFormatCloser {
  void operator()(UDateFormat* f) const { udat_close(f); }
};
struct NumberingCloser {
  void operator()(UNumberingSystem* n) const { unumsys_close(n); }
};

// Gives an empty string when ICU fails or has no text. A name longer than the buffer makes ICU
// report a failure; one of exactly 128 units brings only a warning and is cut to 127.
std::u16string ReadSymbol(const UDateFormat* fmt, UDateFormatSymbolType type, int32_t index) {
  UErrorCode status = U_ZERO_ERROR;
  char16_t buffer[128];
  int32_t n = udat_getSymbols(fmt, type, index, reinterpret_cast<UChar*>(buffer), 128, &status);
  if (U_FAILURE(status) || n <= 0) return {};
  if (n >= 128) n = 127;
  return std::u16string(buffer, static_cast<size_t>(n));
}

// The locale with its calendar forced to the Gregorian one: some locales
// default to another calendar (Thai, for one), whose pattern and names the
// program must not take because it applies its calendars itself.
std::string GregorianLocale(const char* localeId) {
  // Each failure below falls back to this name, so the caller still has a locale to open, though
  // without the calendar keyword.
  std::string base = (localeId && *localeId) ? localeId : GetUserLocaleId();
  char buffer[ULOC_FULLNAME_CAPACITY + 64];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = uloc_canonicalize(base.c_str(), buffer, sizeof buffer - 1, &status);
  if (U_FAILURE(status) || n <= 0 || n >= static_cast<int32_t>(sizeof buffer) - 1) return base;
  buffer[n] = '\0';
  status = U_ZERO_ERROR;
  uloc_setKeywordValue("calendar", "gregorian", buffer, sizeof buffer, &status);
  return U_FAILURE(status) ? base : std::string(buffer);
}

bool IsPatternLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters that the program's template reads as something other than text.
bool IsTemplateSpecial(char16_t c) {
  return c == 'd' || c == 'M' || c == 'y' || c == 'D' || c == '[' || c == ']' || c == '|' || c == '"' || c == '\'';
}

// Chooses the least quoting that keeps the text literal: none for ". ", double quotes for " de "
// because of its d, and single quotes when the text itself holds a double one.
void AppendLiteral(std::u16string& out, std::u16string_view literal) {
  bool special = false, hasDouble = false, hasSingle = false;
  for (char16_t c : literal) {
    special = special || IsTemplateSpecial(c);
    hasDouble = hasDouble || c == u'"';
    hasSingle = hasSingle || c == u'\'';
  }
  if (!special) {
    out.append(literal);
    return;
  }
  if (!hasDouble || !hasSingle) {
    char16_t quote = hasDouble ? u'\'' : u'"';
    out += quote;
    out.append(literal);
    out += quote;
    return;
  }
  // Both quote marks: each special character on its own.
  for (char16_t c : literal) {
    // A double quote goes between single ones; any other special character, the apostrophe
    // included, goes between double ones.
    if (c == u'"') out += u"'\"'";
    else if (IsTemplateSpecial(c)) {
      out += u'"';
      out += c;
      out += u'"';
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string GetUserLocaleId() {
  const char* id = uloc_getDefault();
  return id ? std::string(id) : std::string("en_US_POSIX");
}

// Fails only when the formatter cannot be opened. A missing name, an overlong pattern or an
// unsuitable numbering system leaves its field at the default, and the result is still true.
bool GetLocaleDateInfo(const char* localeId, LocaleDateInfo& info) {
  info = LocaleDateInfo{};
  info.digits = u"0123456789";
  std::string locale = GregorianLocale(localeId);

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UDateFormat, DateFormatCloser> fmt(
      udat_open(UDAT_NONE, UDAT_SHORT, locale.c_str(), nullptr, 0, nullptr, 0, &status));
  if (U_FAILURE(status) || !fmt) return false;

  for (int i = 0; i < 12; ++i) {
    info.monthLong[i] = ReadSymbol(fmt.get(), UDAT_MONTHS, i);
    info.monthShort[i] = ReadSymbol(fmt.get(), UDAT_SHORT_MONTHS, i);
  }
  // The library counts weekdays from Sunday = 1; the program from Monday = 0.
  for (int i = 0; i < 7; ++i) {
    // Monday, i = 0, gives (0 + 1) % 7 + 1 = 2; Sunday, i = 6, gives 7 % 7 + 1 = 1.
    int32_t index = (i + 1) % 7 + 1;
    info.dayLong[i] = ReadSymbol(fmt.get(), UDAT_WEEKDAYS, index);
    info.dayShort[i] = ReadSymbol(fmt.get(), UDAT_SHORT_WEEKDAYS, index);
  }

  char16_t pattern[256];
  status = U_ZERO_ERROR;
  int32_t n = udat_toPattern(fmt.get(), false, reinterpret_cast<UChar*>(pattern), 256, &status);
  // A pattern that does not fit leaves the field empty, since a cut one could end inside a quote
  // or a field.
  if (U_SUCCESS(status) && n > 0 && n < 256) info.shortDatePattern.assign(pattern, static_cast<size_t>(n));

  status = U_ZERO_ERROR;
  std::unique_ptr<UNumberingSystem, NumberingCloser> numbering(unumsys_open(locale.c_str(), &status));
  // Algorithmic systems, such as Roman numerals, have no ten digits to put in place of 0 to 9, so
  // the ASCII digits set above stay.
  if (U_SUCCESS(status) && numbering && !unumsys_isAlgorithmic(numbering.get()) &&
      unumsys_getRadix(numbering.get()) == 10) {
    char16_t digits[32];
    status = U_ZERO_ERROR;
    int32_t count = unumsys_getDescription(numbering.get(), reinterpret_cast<UChar*>(digits), 32, &status);
    // Only digits of the basic plane, ten in a row, can serve as a digit range.
    if (U_SUCCESS(status) && count == 10) {
      bool consecutive = true;
      for (int i = 1; i < 10; ++i) consecutive = consecutive && digits[i] == digits[0] + i;
      if (consecutive) info.digits.assign(digits, 10);
    }
  }
  return true;
}

// Gathers literal text until the next field that is kept, then writes both, so the text around a
// dropped field runs together. The pattern d 'de' MMMM becomes d" de "MMMM: the source's quotes
// vanish, and AppendLiteral adds new ones because of the d in "de".
std::u16string LocalePatternToDateTemplate(std::u16string_view pattern) {
  std::u16string out;
  std::u16string literal;
  size_t i = 0;
  const size_t n = pattern.size();
  while (i < n) {
    char16_t c = pattern[i];
    if (c == '\'') {
      if (i + 1 < n && pattern[i + 1] == '\'') {  // '' is one apostrophe
        literal += u'\'';
        i += 2;
        continue;
      }
      // Letters inside quotes are plain text. A doubled apostrophe stands for one, and an unclosed
      // quote runs to the end of the pattern.
      ++i;
      while (i < n) {
        if (pattern[i] == '\'') {
          if (i + 1 < n && pattern[i + 1] == '\'') {
            literal += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal += pattern[i++];
      }
      continue;
    }
    if (!IsPatternLetter(c)) {
      literal += c;
      ++i;
      continue;
    }
    // A field is a run of one letter, and the length of the run chooses its form: MM is a number,
    // MMMM a full name.
    size_t run = 1;
    while (i + run < n && pattern[i + run] == c) ++run;
    i += run;
    std::u16string field;
    switch (c) {
      case 'y':
      case 'Y':
      case 'u':
      case 'U':
        field = u"yyyy";
        break;
      case 'M':
      case 'L':
        field.assign(run >= 5 ? 3 : run, u'M');  // narrow names read as short ones
        break;
      case 'd':
        field.assign(run >= 2 ? 2 : 1, u'd');
        break;
      case 'E':
      case 'c':
      case 'e':
        // E names the day at any length, so only c and e are tested for the numeric form.
        if (c != 'E' && run < 3) break;  // numeric weekdays have no template letter
        field = run == 4 ? u"dddd" : u"ddd";
        break;
      default:
        break;  // eras, times, quarters, day of year: not part of a date template
    }
    // With "G y/M/d" the era and its blank go, and the result is yyyy/M/d.
    if (field.empty()) {
      // A dropped field takes the blank after it along, so that no double
      // separator is left behind.
      if (i < n && pattern[i] == ' ') ++i;
      continue;
    }
    AppendLiteral(out, literal);
    literal.clear();
    out += field;
  }
  // Trailing blanks and separators of dropped fields go; trailing text such as
  // a full stop stays.
  while (!literal.empty() && literal.back() == ' ') literal.pop_back();
  AppendLiteral(out, literal);
  return out;
}

namespace {


// A tick is 100 ns, so a millisecond is 10,000 of them. The range check has to come before the
// multiplication: at the upper limit the product is 9.0e18 ticks, and with about 1.2e17 more for
// the years 1601 to 1970 it still fits below the 9.22e18 that int64_t holds.
bool TimeToFileTime(int64_t seconds, uint32_t milliseconds, FILETIME& out) {
  // FILETIME holds unsigned ticks from 1601; keep well inside 64 bits.
  constexpr int64_t kMinSeconds = -kUnixEpochAsFileTime / kFileTimeTicksPerSecond;
  constexpr int64_t kMaxSeconds = 900000000000LL;  // about year 30000
  if (seconds < kMinSeconds || seconds > kMaxSeconds) return false;
  int64_t ticks = (seconds * kFileTimeTicksPerSecond) + kUnixEpochAsFileTime + static_cast<int64_t>(milliseconds) * 10000;
  if (ticks < 0) return false;
  out = FileTimeFromTicks(static_cast<uint64_t>(ticks));
  return true;
}

}  // namespace

// The weekday counts from Sunday = 0, as tm_wday does, unlike the name arrays of LocaleDateInfo,
// which start with Monday.
SYSTEMTIME GetLocalSystemTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
  st.wDay = static_cast<uint16_t>(local.tm_mday);
  st.wHour = static_cast<uint16_t>(local.tm_hour);
  st.wMinute = static_cast<uint16_t>(local.tm_min);
  st.wSecond = static_cast<uint16_t>(local.tm_sec);
  st.wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return st;
}

// The weekday field is not read. The milliseconds bypass mktime, which works in whole seconds, and
// are added to the ticks afterwards.
bool LocalSystemTimeToFileTime(const SYSTEMTIME& local, FILETIME& out) {
  if (local.wYear < 1601 || local.wYear > 30827 || local.wMonth < 1 || local.wMonth > 12 || local.wDay < 1 ||
      local.wDay > 31 || local.wHour > 23 || local.wMinute > 59 || local.wSecond > 59 || local.wMilliseconds > 999)
    return false;
  struct tm tm {};
  tm.tm_year = local.wYear - 1900;
  tm.tm_mon = local.wMonth - 1;
  tm.tm_mday = local.wDay;
  tm.tm_hour = local.wHour;
  tm.tm_min = local.wMinute;
  tm.tm_sec = local.wSecond;
  // Minus one leaves it to the zone rules whether daylight saving applies at that date and time.
  tm.tm_isdst = -1;
  tm.tm_wday = -1;  // set by a successful mktime; -1 is also a valid result
  time_t t = mktime(&tm);
  if (tm.tm_wday < 0) return false;
  return TimeToFileTime(static_cast<int64_t>(t), local.wMilliseconds, out);
}

bool FileTimeToLocalSystemTime(const FILETIME& utc, SYSTEMTIME& out) {
  uint64_t ticks = FileTimeTicks(utc);
  // A larger count would turn negative in the signed arithmetic below.
  if (ticks > 0x7FFFFFFFFFFFFFFFULL) return false;
  int64_t sinceUnix = static_cast<int64_t>(ticks) - kUnixEpochAsFileTime;
  // Rounds down, not toward zero, so that the rest is never negative. One tick before 1970,
  // sinceUnix = -1, gives seconds = -1 and rest = 9,999,999, which reads as 999 milliseconds of
  // the second before.
  int64_t seconds = sinceUnix >= 0 ? sinceUnix / kFileTimeTicksPerSecond : -((-sinceUnix + kFileTimeTicksPerSecond - 1) / kFileTimeTicksPerSecond);
  int64_t rest = sinceUnix - seconds * kFileTimeTicksPerSecond;
  time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local)) return false;
  int64_t year = static_cast<int64_t>(local.tm_year) + 1900;
  // Tested after the shift to local time, because the zone can carry a moment across a year's end,
  // and before the year is narrowed to 16 bits.
  if (year < 1601 || year > 30827) return false;
  out.wYear = static_cast<uint16_t>(year);
  out.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  out.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
  out.wDay = static_cast<uint16_t>(local.tm_mday);
  out.wHour = static_cast<uint16_t>(local.tm_hour);
  out.wMinute = static_cast<uint16_t>(local.tm_min);
  out.wSecond = static_cast<uint16_t>(local.tm_sec);
  out.wMilliseconds = static_cast<uint16_t>(rest / 10000);
  return true;
}
