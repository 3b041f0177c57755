/*
 * Converts dates between five calendars through one running day number, where day 0 is 1 January
 * of astronomical year 0 in the Gregorian calendar. Each calendar has functions to and from that
 * number; thin wrappers give them a common shape, and Convert chains two of them to carry a
 * DateValue across. The records near the end tie a calendar's id and name to its validator and
 * conversions. Gregorian and Julian arithmetic uses astronomical years, so 1 BC is year 0.
 */
#include "foundation/Calendars.h"

#include "foundation/DateValue.h"

namespace {

// Days of the year before each month, with index 0 for January; the second row is for leap years.
// The last entry is the length of the year.
constexpr int32_t kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
// Entry 0 serves a date without a month and allows up to 31 days.
constexpr int kMonthDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int32_t DaysBeforeYear(int64_t astroYear) {
  // Leap days are counted over the years before this one. Year 0 gives 0 - 1 + 1 - 1 + 1 = 0, and
  // year 1 gives 365 + 1 = 366, as year 0 is a leap year. FloorDiv keeps negative years right,
  // where plain division would round towards zero.
  int64_t y = astroYear - 1;
  return static_cast<int32_t>(365 * astroYear + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) + 1);
}

}  // namespace

// --- Gregorian

bool IsGregorianLeapYear(int32_t astroYear) {
  return FloorMod(astroYear, 4) == 0 && (FloorMod(astroYear, 100) != 0 || FloorMod(astroYear, 400) == 0);
}

int GregorianMonthLength(int32_t astroYear, int32_t month) {
  if (month < 0 || month > 12) return 0;
  if (month == 2 && IsGregorianLeapYear(astroYear)) return 29;
  return kMonthDays[month];
}

int32_t GregorianToDayNumber(int32_t astroYear, int32_t month, int32_t day) {
  // Months outside 1-12 roll into the neighbouring years.
  int64_t m = static_cast<int64_t>(month) - 1;
  // Month 14 of 2023 gives m = 13, which becomes index 1 of 2024, February. The day is not checked
  // and runs on: day 31 of April gives the number of 1 May.
  int64_t y = astroYear + FloorDiv(m, 12);
  m = FloorMod(m, 12);
  return DaysBeforeYear(y) + kDaysBefore[IsGregorianLeapYear(static_cast<int32_t>(y)) ? 1 : 0][m] + day - 1;
}

void DayNumberToGregorian(int32_t dayNumber, int32_t& astroYear, int32_t& month, int32_t& day) {
  // 146097 days in 400 years; the estimate is at most one year off.
  int64_t y = FloorDiv(static_cast<int64_t>(dayNumber) * 400, 146097);
  while (DaysBeforeYear(y + 1) <= dayNumber) ++y;
  while (DaysBeforeYear(y) > dayNumber) --y;
  int32_t dayOfYear = dayNumber - DaysBeforeYear(y);
  const int32_t* table = kDaysBefore[IsGregorianLeapYear(static_cast<int32_t>(y)) ? 1 : 0];
  // In a leap year, dayOfYear 59 passes January (31 <= 59) and stops at February (60 > 59), so the
  // day is 59 - 31 + 1 = 29.
  int32_t m = 1;
  while (m < 12 && table[m] <= dayOfYear) ++m;
  astroYear = static_cast<int32_t>(y);
  month = m;
  day = dayOfYear - table[m - 1] + 1;
}

// --- Julian calendar, by the integer forms of the usual 365.25 / 30.6001 formulas

bool IsJulianLeapYear(int32_t astroYear) { return FloorMod(astroYear, 4) == 0; }

int JulianMonthLength(int32_t astroYear, int32_t month) {
  if (month < 0 || month > 12) return 0;
  if (month == 2 && IsJulianLeapYear(astroYear)) return 29;
  return kMonthDays[month];
}

int32_t JulianToDayNumber(int32_t astroYear, int32_t month, int32_t day) {
  int64_t m = static_cast<int64_t>(month) - 1;
  int64_t y = astroYear + FloorDiv(m, 12);
  m = FloorMod(m, 12) + 1;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year. 1 January 2000 becomes y = 1999, m = 13 and gives 2452653 + 428 +
  // 1 - 1524 = 2451558.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // floor(365.25 (y + 4716)) + floor(30.6001 (m + 1)) + day - 1524
  int64_t jd = FloorDiv(1461 * (y + 4716), 4) + FloorDiv(306001 * (m + 1), 10000) + day - 1524;
  return static_cast<int32_t>(jd - kJulianDayOffset);
}

void DayNumberToJulian(int32_t dayNumber, int32_t& astroYear, int32_t& month, int32_t& day) {
  // Undoes JulianToDayNumber. Julian Day 2451558 gives b = 2453082, c = 6715, d = 2452653 and e =
  // 14, hence day 429 - 428 = 1, month 14 - 13 = 1 and year 6715 - 4715 = 2000.
  int64_t b = static_cast<int64_t>(dayNumber) + kJulianDayOffset + 1524;
  int64_t c = FloorDiv(100 * b - 12210, 36525);       // floor((b - 122.1) / 365.25)
  int64_t d = FloorDiv(1461 * c, 4);                   // floor(365.25 c)
  int64_t e = FloorDiv(10000 * (b - d), 306001);       // floor((b - d) / 30.6001)
  day = static_cast<int32_t>(b - d - FloorDiv(306001 * e, 10000));
  month = static_cast<int32_t>(e < 14 ? e - 1 : e - 13);
  astroYear = static_cast<int32_t>(month > 2 ? c - 4716 : c - 4715);
}

// --- Hebrew calendar

namespace {

// Days from the epoch to the molad of Tishrei of the year, with the
// postponement that keeps the new year off Sunday, Wednesday and Friday.
int64_t HebrewElapsedDays(int64_t year) {
  // Nineteen years hold 235 months, each of 29 days and 13753 parts of 1/25920 day. Before year 2
  // lie 12 months: 177120 parts make 6 days, so day is 348 + 6 = 354, and since 3 * 355 leaves 1
  // modulo 7 it moves to 355.
  int64_t months = FloorDiv(235 * year - 234, 19);
  int64_t parts = 12084 + 13753 * months;
  int64_t day = 29 * months + FloorDiv(parts, 25920);
  if (FloorMod(3 * (day + 1), 7) < 3) ++day;
  return day;
}

// The two further postponements that keep year lengths to their six values.
int64_t HebrewYearLengthCorrection(int64_t year) {
  int64_t last = HebrewElapsedDays(year - 1);
  int64_t present = HebrewElapsedDays(year);
  int64_t next = HebrewElapsedDays(year + 1);
  // A year of 356 days is cut to 354 by starting it two days later. Where the year before would
  // have 382 days, starting this one a day later gives that one 383.
  if (next - present == 356) return 2;
  if (present - last == 382) return 1;
  return 0;
}

// Day number of 1 Tishrei of the year (1 Tishrei of year 1 is the day
// before 7 October 3761 BC in the Julian calendar, Julian Day 347998).
constexpr int64_t kHebrewEpochDayNumber = 347998 - kJulianDayOffset;

int64_t HebrewNewYear(int64_t year) {
  return kHebrewEpochDayNumber + HebrewElapsedDays(year) + HebrewYearLengthCorrection(year);
}

}  // namespace

bool IsHebrewLeapYear(int32_t year) { return FloorMod(7 * static_cast<int64_t>(year) + 1, 19) < 7; }

int HebrewMonthsInYear(int32_t year) { return IsHebrewLeapYear(year) ? 13 : 12; }

int HebrewYearLength(int32_t year) { return static_cast<int>(HebrewNewYear(year + 1) - HebrewNewYear(year)); }

int HebrewMonthLength(int32_t year, int32_t month) {
  switch (month) {
    case 2:
    case 4:
    case 6:
    case 10:
    case 13:
      return 29;
    case 12:
      return IsHebrewLeapYear(year) ? 30 : 29;
    // Months 8 and 9 take up the difference in year length: 355 or 385 days lengthen month 8, 353
    // or 383 days shorten month 9.
    case 8:
      return HebrewYearLength(year) % 10 == 5 ? 30 : 29;
    case 9:
      return HebrewYearLength(year) % 10 == 3 ? 29 : 30;
    default:
      return 30;
  }
}

int32_t HebrewToDayNumber(int32_t year, int32_t month, int32_t day) {
  int64_t n = HebrewNewYear(year);
  int months = HebrewMonthsInYear(year);
  // The year begins with month 7, so months 1 to 6 follow its last month, which is 12 or 13.
  if (month < 7) {
    for (int m = 7; m <= months; ++m) n += HebrewMonthLength(year, m);
    for (int m = 1; m < month; ++m) n += HebrewMonthLength(year, m);
  } else {
    for (int m = 7; m < month; ++m) n += HebrewMonthLength(year, m);
  }
  return static_cast<int32_t>(n + day - 1);
}

bool DayNumberToHebrew(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day) {
  if (dayNumber < kHebrewEpochDayNumber) return false;
  // Mean year 35975351 / 98496 days; the estimate is then corrected.
  int64_t y = FloorDiv((static_cast<int64_t>(dayNumber) - kHebrewEpochDayNumber) * 98496, 35975351) + 1;
  while (y > 1 && HebrewNewYear(y) > dayNumber) --y;
  while (HebrewNewYear(y + 1) <= dayNumber) ++y;
  int32_t yy = static_cast<int32_t>(y);
  // A day before the first of month 1 is sought from month 7 on, a later one from month 1. The
  // loop needs no bound because the day is known to lie within the year.
  int32_t m = dayNumber < HebrewToDayNumber(yy, 1, 1) ? 7 : 1;
  while (dayNumber > HebrewToDayNumber(yy, m, HebrewMonthLength(yy, m))) ++m;
  year = yy;
  month = m;
  day = dayNumber - HebrewToDayNumber(yy, m, 1) + 1;
  return true;
}

// --- Julian Day numbers

int32_t GregorianToJulianDay(int32_t signedYear, int32_t month, int32_t day) {
  // Signed years have no year 0. The result 0 marks a refused date; a day past the end of a short
  // month is accepted and runs on.
  if (signedYear == 0 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  int32_t astro = signedYear < 0 ? signedYear + 1 : signedYear;
  return GregorianToDayNumber(astro, month, day) + kJulianDayOffset;
}

void JulianDayToGregorian(int32_t julianDay, int32_t& signedYear, int32_t& month, int32_t& day) {
  int32_t astro = 0;
  DayNumberToGregorian(julianDay - kJulianDayOffset, astro, month, day);
  signedYear = astro <= 0 ? astro - 1 : astro;
}

// --- calendar records

namespace {

struct Ymd {
  int32_t astroYear;
  int32_t month;
  int32_t day;
};

using ToDayNumberFunc = bool (*)(const Ymd& date, int32_t& dayNumber);
using FromDayNumberFunc = bool (*)(int32_t dayNumber, Ymd& date);

bool GregorianTo(const Ymd& d, int32_t& n) {
  n = GregorianToDayNumber(d.astroYear, d.month, d.day);
  return true;
}
bool GregorianFrom(int32_t n, Ymd& d) {
  DayNumberToGregorian(n, d.astroYear, d.month, d.day);
  return true;
}
bool JulianTo(const Ymd& d, int32_t& n) {
  n = JulianToDayNumber(d.astroYear, d.month, d.day);
  return true;
}
bool JulianFrom(int32_t n, Ymd& d) {
  DayNumberToJulian(n, d.astroYear, d.month, d.day);
  return true;
}
bool HebrewTo(const Ymd& d, int32_t& n) {
  if (d.astroYear < 1) return false;
  int32_t month = d.month;
  // Adar II of a year without it (only for a date without a year, converted
  // within a reference year) is taken as Adar.
  if (month == 13 && !IsHebrewLeapYear(d.astroYear)) month = 12;
  n = HebrewToDayNumber(d.astroYear, month, d.day);
  return true;
}
bool HebrewFrom(int32_t n, Ymd& d) { return DayNumberToHebrew(n, d.astroYear, d.month, d.day); }
bool KoreanTo(const Ymd& d, int32_t& n) {
  n = GregorianToDayNumber(d.astroYear - kKoreanYearOffset, d.month, d.day);
  return true;
}
bool KoreanFrom(int32_t n, Ymd& d) {
  DayNumberToGregorian(n, d.astroYear, d.month, d.day);
  d.astroYear += kKoreanYearOffset;
  return true;
}
bool ThaiTo(const Ymd& d, int32_t& n) {
  n = GregorianToDayNumber(d.astroYear - kThaiYearOffset, d.month, d.day);
  return true;
}
bool ThaiFrom(int32_t n, Ymd& d) {
  DayNumberToGregorian(n, d.astroYear, d.month, d.day);
  d.astroYear += kThaiYearOffset;
  return true;
}

// The year that holds today, in a calendar.
int32_t ReferenceYear(FromDayNumberFunc from) {
  Ymd today{};
  if (!from(DateValue::Today().GetDayNumber(), today)) return 1;
  return today.astroYear;
}

// Moves a DateValue from one calendar to another through the day number.
bool Convert(DateValue& date, ToDayNumberFunc to, FromDayNumberFunc sourceFrom, FromDayNumberFunc from) {
  // Nothing is written to date until both steps have succeeded, so a failure leaves it unchanged.
  // Missing parts are filled in to get a full day, but the result goes back into the parts that
  // were present.
  const bool hasYear = date.HasYear(), hasMonth = date.HasMonth(), hasDay = date.HasDay();
  if (!hasYear && !hasMonth && !hasDay) return true;
  Ymd source{};
  // Without a year the conversion takes place in the current year of the source calendar, and that
  // year is not written back.
  source.astroYear = hasYear ? AstronomicalYear(date.year, date.IsNegative()) : ReferenceYear(sourceFrom);
  int32_t offset = 0;
  if (!hasMonth) {
    // A year alone is represented by a day well inside it: 1 January plus 162 days is 12 June in a
    // common year, and day 1 of Hebrew month 1 plus 162 is day 15 of month 6.
    source.month = 1;
    source.day = 1;
    offset = 162;
  } else {
    source.month = date.month;
    // A month without a day is represented by its 16th day, so the target month is the one
    // covering its middle.
    source.day = hasDay ? date.day : 1;
    if (!hasDay) offset = 15;
  }
  int32_t n = 0;
  if (!to(source, n)) return false;
  Ymd target{};
  if (!from(n + offset, target)) return false;
  if (hasYear) {
    bool negative = false;
    date.year = SignedYearOfAstronomical(target.astroYear, negative);
    date.flags = negative ? (date.flags | DateValue::kNegative) : (date.flags & ~DateValue::kNegative);
  }
  if (hasMonth) {
    date.month = target.month;
    if (hasDay) date.day = target.day;
  }
  return true;
}

bool ValidateGregorianLike(const DateValue& d, bool julian) {
  if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 12 || d.day < 0) return false;
  int32_t astro = AstronomicalYear(d.year, d.IsNegative());
  int length = julian ? JulianMonthLength(astro, d.month) : GregorianMonthLength(astro, d.month);
  return d.day <= length;
}

bool ValidateGregorian(const DateValue& d) { return ValidateGregorianLike(d, false); }
bool ValidateJulian(const DateValue& d) { return ValidateGregorianLike(d, true); }

bool ValidateHebrew(const DateValue& d) {
  if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 13 || d.day < 0) return false;
  if (d.year > 0 && d.IsNegative()) return false;  // no Hebrew years before the first
  // With the year or month absent the true length is unknown, so the longest month sets the limit.
  // Month 13 without a year passes here.
  if (d.year == 0 || d.month == 0) return d.day <= 30;
  if (d.month == 13 && !IsHebrewLeapYear(d.year)) return false;
  return d.day <= HebrewMonthLength(d.year, d.month);
}

bool GregorianIdentity(DateValue&) { return true; }
bool JulianToGregorian(DateValue& d) { return Convert(d, JulianTo, JulianFrom, GregorianFrom); }
bool JulianFromGregorian(DateValue& d) { return Convert(d, GregorianTo, GregorianFrom, JulianFrom); }
bool HebrewToGregorian(DateValue& d) { return Convert(d, HebrewTo, HebrewFrom, GregorianFrom); }
bool HebrewFromGregorian(DateValue& d) { return Convert(d, GregorianTo, GregorianFrom, HebrewFrom); }
bool KoreanToGregorian(DateValue& d) { return Convert(d, KoreanTo, KoreanFrom, GregorianFrom); }
bool KoreanFromGregorian(DateValue& d) { return Convert(d, GregorianTo, GregorianFrom, KoreanFrom); }
bool ThaiToGregorian(DateValue& d) { return Convert(d, ThaiTo, ThaiFrom, GregorianFrom); }
bool ThaiFromGregorian(DateValue& d) { return Convert(d, GregorianTo, GregorianFrom, ThaiFrom); }

// The Gregorian record must stay first, since GetCalendarRecord returns entry 0 for an id it does
// not find. The conversion to Gregorian comes before the one from it.
constexpr CalendarRecord kCalendars[] = {
    {kCalendarGregorian, 12, "Gregorian", ValidateGregorian, GregorianIdentity, GregorianIdentity},
    {kCalendarJulian, 12, "Julian", ValidateJulian, JulianToGregorian, JulianFromGregorian},
    {kCalendarHebrew, 13, "Hebrew", ValidateHebrew, HebrewToGregorian, HebrewFromGregorian},
    {kCalendarKorean, 12, "Korean", ValidateGregorian, KoreanToGregorian, KoreanFromGregorian},
    {kCalendarThai, 12, "Thai", ValidateGregorian, ThaiToGregorian, ThaiFromGregorian},
};

bool EqualsNoCase(const char16_t* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a;
    char y = *b;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != static_cast<char16_t>(y)) return false;
  }
  return *a == 0 && *b == 0;
}

}  // namespace

const CalendarRecord& GetCalendarRecord(int32_t id) {
  for (const CalendarRecord& record : kCalendars)
    if (record.id == id) return record;
  return kCalendars[0];
}

int32_t CalendarIdFromName(const char16_t* name) {
  // No name means Gregorian, whereas an unknown name gives -1.
  if (!name || !*name) return kCalendarGregorian;
  for (const CalendarRecord& record : kCalendars)
    if (EqualsNoCase(name, record.name)) return record.id;
  return -1;
}
