/*
 * Converts dates to and from day numbers, the Windows time structures and text, and compares span
 * lengths. Day numbers are the common ground: the weekday, the file time and the rebuilding of a
 * date go through them. Both file time conversions start from ToSystemTime, so its range check
 * governs them too. Today's date is one program-wide copy, filled on first use and renewed by
 * RefreshToday. The text functions are adapters around the UTF-16 overloads.
 */
#include "foundation/dates/DateValue.h"

#include <iterator>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/LocaleDates.h"

namespace {

DateValue g_today;
bool g_todaySet = false;

constexpr int64_t kSecondsPerDay = 86400;

void AppendWide(TextBuffer& out, const std::u16string& text) {
  if (!text.empty()) out.AppendWideStringN(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

int32_t DateValue::GetWeekday() const {
  if (!IsFullDate()) return -1;
  // FloorMod keeps the result within 0 to 6 for a negative sum as well, where % would give a
  // negative weekday.
  return static_cast<int32_t>(FloorMod(static_cast<int64_t>(GetDayNumber()) + GetDateSettings().weekdayOffset, 7));
}

int32_t DateValue::GetDayNumber() const {
  int32_t astro = AstronomicalYear(year, IsNegative());
  return GregorianToDayNumber(astro, month > 0 ? month : 1, day > 0 ? day : 1);
}

void DateValue::SetFromDayNumber(int32_t dayNumber) {
  int32_t astro = 0, m = 0, d = 0;
  DayNumberToGregorian(dayNumber, astro, m, d);
  bool negative = false;
  year = SignedYearOfAstronomical(astro, negative);
  month = m;
  day = d;
  // Only the qualifier survives. Time of day, dual-year, Julian and computed bits described the
  // old value and are dropped.
  flags = (flags & kQualifierMask) | kFullDate | (negative ? kNegative : 0);
}

void DateValue::RefreshToday() {
  SYSTEMTIME now = GetLocalSystemTime();
  g_today.Clear();
  g_today.year = now.wYear;
  g_today.month = now.wMonth;
  g_today.day = now.wDay;
  g_today.flags = kFullDate;
  g_todaySet = true;
}

// The reference is to the shared copy, so a later RefreshToday changes what a holder of it sees.
const DateValue& DateValue::Today() {
  if (!g_todaySet) RefreshToday();
  return g_today;
}

void DateValue::SetToday() {
  RefreshToday();
  *this = g_today;
}

bool DateValue::ToSystemTime(SYSTEMTIME& out) const {
  // Zeroed first, so a caller that gets false never sees parts of a date.
  out = SYSTEMTIME{};
  if (!HasYear() || IsNegative() || year < 1601 || year > 30827) return false;
  int32_t m = HasMonth() && month >= 1 && month <= 12 ? month : 1;
  int32_t d = HasDay() && day >= 1 ? day : 1;
  // A day past the end of its month fails instead of rolling over: 31 April gives false.
  if (d > GregorianMonthLength(year, m)) return false;
  out.wYear = static_cast<uint16_t>(year);
  out.wMonth = static_cast<uint16_t>(m);
  out.wDay = static_cast<uint16_t>(d);
  // SYSTEMTIME counts from Sunday = 0, while FloorMod gives Monday = 0. Day number 366 (1 January
  // of year 1): 371 mod 7 = 0, so 1, Monday; a Sunday gives 6, then 7 % 7 = 0.
  out.wDayOfWeek = static_cast<uint16_t>((FloorMod(GregorianToDayNumber(year, m, d) + 5, 7) + 1) % 7);
  if (HasTime()) {
    out.wHour = static_cast<uint16_t>(GetHour() < 24 ? GetHour() : 0);
    out.wMinute = static_cast<uint16_t>(GetMinute() < 60 ? GetMinute() : 0);
    if (flags & kSecond) out.wSecond = static_cast<uint16_t>(GetSecond() < 60 ? GetSecond() : 0);
  }
  return true;
}

FILETIME DateValue::ToFileTime() const {
  SYSTEMTIME st;
  if (!ToSystemTime(st)) return FILETIME{};
  int64_t days = GregorianToDayNumber(st.wYear, st.wMonth, st.wDay) - kDayNumberOf1601;
  // 2 January 1601, 01:00 is 1 day and 3600 seconds, so 90000 seconds.
  int64_t seconds = days * kSecondsPerDay + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  return FileTimeFromTicks(static_cast<uint64_t>(seconds * kFileTimeTicksPerSecond));
}

FILETIME DateValue::ToLocalFileTime() const {
  FILETIME ft;
  SYSTEMTIME st;
  if (!ToSystemTime(st) || !LocalSystemTimeToFileTime(st, ft)) return FILETIME{};
  return ft;
}

bool DateValue::SetFromFileTime(const FILETIME& time, bool toLocalTime) {
  int32_t y = 0, m = 0, d = 0;
  if (toLocalTime) {
    SYSTEMTIME st;
    // Leaves before Clear, so a failed conversion keeps the old value.
    if (!FileTimeToLocalSystemTime(time, st)) return false;
    y = st.wYear;
    m = st.wMonth;
    d = st.wDay;
  } else {
    // Whole-number division drops the time of day: 90000 seconds become day 1, which is 2 January
    // 1601.
    int64_t days = static_cast<int64_t>(FileTimeTicks(time) / kFileTimeTicksPerSecond / kSecondsPerDay);
    DayNumberToGregorian(static_cast<int32_t>(days + kDayNumberOf1601), y, m, d);
  }
  Clear();
  year = y;
  month = m;
  day = d;
  flags = kFullDate;
  return true;
}

int64_t DateValue::ApproximateDays() const {
  // 1 year, 2 months and 3 days give 365 + 60 + 3 = 428. The sign flag is not looked at, so
  // callers test it themselves.
  return 365LL * year + 30LL * month + day;
}

bool DateValue::IsLongerThan(int32_t days) const {
  return HasYear() && !IsNegative() && ApproximateDays() > days;
}

bool DateValue::IsAtLeast(int32_t days) const {
  return HasYear() && !IsNegative() && ApproximateDays() >= days;
}

// Not the opposite of IsLongerThan: for a span without a year that is not negative, both are
// false.
bool DateValue::IsAtMost(int32_t days) const {
  if (IsNegative()) return true;
  return HasYear() && ApproximateDays() <= days;
}

void DateValue::FormatInCalendar(TextBuffer& out, const char16_t* templ) const {
  std::u16string text;
  FormatInCalendar(text, templ);
  AppendWide(out, text);
}

void DateValue::FormatSpan(TextBuffer& out, bool shortForm) const {
  std::u16string text;
  FormatSpan(text, shortForm);
  AppendWide(out, text);
}

bool DateValue::FormatSpanInWords(TextBuffer& out) const {
  std::u16string text;
  if (!FormatSpanInWords(text)) return false;
  AppendWide(out, text);
  return true;
}

namespace {

// A short ASCII text widened on the stack: a load parses every date of the
// tree, nearly all of them a few ASCII characters.
template <class Parse>
bool ParseNarrow(const char* text, Parse parse) {
  if (!text) text = "";
  char16_t units[64];
  size_t n = 0;
  for (; n < std::size(units) && text[n] && static_cast<unsigned char>(text[n]) < 0x80; ++n) units[n] = text[n];
  // Holds for at most 63 ASCII characters. A longer text, or one stopped at a byte from 0x80 up,
  // is converted from UTF-8 as a whole below.
  if (!text[n] && n < std::size(units)) return parse(std::u16string_view(units, n));
  const std::u16string wide = Utf8ToU16(text);
  return parse(std::u16string_view(wide));
}

}  // namespace

bool DateValue::ParseUtf8(const char* text) {
  return ParseNarrow(text, [this](std::u16string_view t) { return Parse(t); });
}

bool DateValue::ParseSpanUtf8(const char* text) {
  return ParseNarrow(text, [this](std::u16string_view t) { return ParseSpan(t); });
}

// With several qualifier bits set, about wins over after, and after over before.
const char16_t* QualifierText(uint32_t flags) {
  if (flags & DateValue::kAbout) return u"~";
  if (flags & DateValue::kAfter) return u">";
  if (flags & DateValue::kBefore) return u"<";
  return u"";
}

Bstr QualifierToBstr(uint32_t flags) { return Bstr::FromText(QualifierText(flags)); }

void AgeText(const DateValue& earlier, const DateValue& later, std::u16string& out) {
  DateValue span;
  span.SetDifference(earlier, later);
  span.FormatSpan(out, true);
}
