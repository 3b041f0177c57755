#include "foundation/dates/Calendars.h"

#include "foundation/dates/DateValue.h"

namespace {

constexpr int32_t kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
constexpr int kMonthDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int32_t DaysBeforeYear(int64_t astroYear) {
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
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // floor(365.25 (y + 4716)) + floor(30.6001 (m + 1)) + day - 1524
  int64_t jd = FloorDiv(1461 * (y + 4716), 4) + FloorDiv(306001 * (m + 1), 10000) + day - 1524;
  return static_cast<int32_t>(jd - kJulianDayOffset);
}

void DayNumberToJulian(int32_t dayNumber, int32_t& astroYear, int32_t& month, int32_t& day) {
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
  int32_t m = dayNumber < HebrewToDayNumber(yy, 1, 1) ? 7 : 1;
  while (dayNumber > HebrewToDayNumber(yy, m, HebrewMonthLength(yy, m))) ++m;
  year = yy;
  month = m;
  day = dayNumber - HebrewToDayNumber(yy, m, 1) + 1;
  return true;
}

// --- Julian Day numbers

int32_t GregorianToJulianDay(int32_t signedYear, int32_t month, int32_t day) {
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

// The arithmetic of one calendar in which dates are read and shown.
struct CalendarMath {
  bool (*to)(const Ymd& date, int32_t& dayNumber);
  bool (*from)(int32_t dayNumber, Ymd& date);
  // Days of a month in a year of the calendar; 0 for a month the year has not.
  int (*monthLength)(int32_t year, int32_t month);
};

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
  // A common year has no Adar II: reading it as another month would give a
  // date nobody wrote.
  if (d.month == 13 && !IsHebrewLeapYear(d.astroYear)) return false;
  n = HebrewToDayNumber(d.astroYear, d.month, d.day);
  return true;
}
bool HebrewFrom(int32_t n, Ymd& d) { return DayNumberToHebrew(n, d.astroYear, d.month, d.day); }
int HebrewMonthLengthInYear(int32_t year, int32_t month) {
  if (year < 1 || month < 1 || month > HebrewMonthsInYear(year)) return 0;
  return HebrewMonthLength(year, month);
}

// Korean and Thai years count the Gregorian ones from another start: months,
// days and the leap rule are those of the Gregorian year they stand for.
template <int32_t kOffset>
bool ShiftedTo(const Ymd& d, int32_t& n) {
  n = GregorianToDayNumber(d.astroYear - kOffset, d.month, d.day);
  return true;
}
template <int32_t kOffset>
bool ShiftedFrom(int32_t n, Ymd& d) {
  DayNumberToGregorian(n, d.astroYear, d.month, d.day);
  d.astroYear += kOffset;
  return true;
}
template <int32_t kOffset>
int ShiftedMonthLength(int32_t year, int32_t month) {
  return month < 1 || month > 12 ? 0 : GregorianMonthLength(year - kOffset, month);
}

constexpr CalendarMath kJulianMath{JulianTo, JulianFrom, JulianMonthLength};
constexpr CalendarMath kHebrewMath{HebrewTo, HebrewFrom, HebrewMonthLengthInYear};
constexpr CalendarMath kKoreanMath{ShiftedTo<kKoreanYearOffset>, ShiftedFrom<kKoreanYearOffset>,
                                   ShiftedMonthLength<kKoreanYearOffset>};
constexpr CalendarMath kThaiMath{ShiftedTo<kThaiYearOffset>, ShiftedFrom<kThaiYearOffset>,
                                 ShiftedMonthLength<kThaiYearOffset>};

// A date without a year is placed in this Gregorian year, both when it is
// shown in a calendar and when it is read from one, so that what is shown
// reads back as the same day. A fixed year keeps such a date showing the same
// from one year to the next. 2024 is a leap year in both the Gregorian and
// the Julian calendar (29 February exists on both sides), the Julian calendar
// runs 13 days behind all through it, and Hebrew 5784, which covers January
// to September, is a leap year: each day of 2024 has a Hebrew month and day
// of its own, Adar I and Adar II included.
constexpr int32_t kYearlessReferenceYear = 2024;

// The day a partial date is converted at, the middle of its span: the 16th
// of a month without a day, the 163rd day of a year without a month. Returns
// the days to add to the day number of `at`.
int32_t MiddleOf(const DateValue& date, int32_t year, Ymd& at) {
  at.astroYear = year;
  if (!date.HasMonth()) {
    at.month = 1;
    at.day = 1;
    return 162;
  }
  at.month = date.month;
  at.day = date.HasDay() ? date.day : 1;
  return date.HasDay() ? 0 : 15;
}

// Takes the parts the value has from a converted date; absent parts stay as
// they are.
void TakeParts(DateValue& date, const Ymd& converted) {
  if (date.HasYear()) {
    bool negative = false;
    date.year = SignedYearOfAstronomical(converted.astroYear, negative);
    date.flags = negative ? (date.flags | DateValue::kNegative) : (date.flags & ~DateValue::kNegative);
  }
  if (date.HasMonth()) {
    date.month = converted.month;
    if (date.HasDay()) date.day = converted.day;
  }
}

// The calendar date at the middle of a Gregorian value's span.
bool MiddleInCalendar(const DateValue& date, const CalendarMath& calendar, Ymd& target) {
  Ymd source{};
  const int32_t year = date.HasYear() ? AstronomicalYear(date.year, date.IsNegative()) : kYearlessReferenceYear;
  const int32_t offset = MiddleOf(date, year, source);
  return calendar.from(GregorianToDayNumber(source.astroYear, source.month, source.day) + offset, target);
}

DateValue Neighbour(const DateValue& date, int32_t step);

bool FromGregorian(DateValue& date, const CalendarMath& calendar) {
  if (!date.HasYear() && !date.HasMonth() && !date.HasDay()) return true;
  Ymd target{};
  if (!MiddleInCalendar(date, calendar, target)) return false;
  if (date.HasMonth() && !date.HasDay()) {
    // The middles of two Gregorian months can fall in one month of the
    // calendar: those of February and March, 28 or 29 days apart, in a
    // Hebrew month of 30 days. The later month then shows as the month after
    // that one when no Gregorian month has its middle there, so that the two
    // do not show as the same month and each reads back as itself.
    Ymd before{}, next{}, after{};
    int32_t last = 0;
    if (MiddleInCalendar(Neighbour(date, -1), calendar, before) && before.astroYear == target.astroYear &&
        before.month == target.month &&
        calendar.to(Ymd{target.astroYear, target.month, calendar.monthLength(target.astroYear, target.month)},
                    last) &&
        calendar.from(last + 1, next) && MiddleInCalendar(Neighbour(date, 1), calendar, after) &&
        !(after.astroYear == next.astroYear && after.month == next.month))
      target = next;
  }
  TakeParts(date, target);
  return true;
}

// True when the Gregorian value shows as the calendar value.
bool ShowsAs(const DateValue& gregorian, const DateValue& inCalendar, const CalendarMath& calendar) {
  DateValue shown = gregorian;
  return FromGregorian(shown, calendar) && shown == inCalendar;
}

// The Gregorian month (or, without a month, year) next to the one a partial
// value stands for; a month without a year stays within the year.
DateValue Neighbour(const DateValue& date, int32_t step) {
  DateValue next = date;
  int32_t astro = AstronomicalYear(date.year, date.IsNegative());
  if (date.HasMonth()) {
    int32_t month = date.month + step;
    if (month < 1 || month > 12) {
      month = month < 1 ? 12 : 1;
      astro += step;
    }
    next.month = month;
    if (!date.HasYear()) return next;
  } else if (date.HasYear()) {
    astro += step;
  } else {
    return next;
  }
  bool negative = false;
  next.year = SignedYearOfAstronomical(astro, negative);
  next.flags = negative ? (next.flags | DateValue::kNegative) : (next.flags & ~DateValue::kNegative);
  return next;
}

// A date without a year, read in a calendar, is the day of that month and
// day that falls in the reference year. One that does not (a day a month has
// only in some years) is taken in the calendar year that holds the middle of
// the reference year, a day beyond its month running on into the next.
bool YearlessToGregorian(const DateValue& date, const CalendarMath& calendar, Ymd& target) {
  const int32_t first = GregorianToDayNumber(kYearlessReferenceYear, 1, 1);
  const int32_t end = GregorianToDayNumber(kYearlessReferenceYear + 1, 1, 1);
  Ymd middle{};
  if (!calendar.from(GregorianToDayNumber(kYearlessReferenceYear, 7, 1), middle)) return false;
  for (int32_t year : {middle.astroYear, middle.astroYear - 1, middle.astroYear + 1}) {
    Ymd source{};
    const int32_t offset = MiddleOf(date, year, source);
    if (source.day > calendar.monthLength(year, source.month)) continue;
    int32_t n = 0;
    if (!calendar.to(source, n)) continue;
    n += offset;
    if (n >= first && n < end) {
      GregorianFrom(n, target);
      return true;
    }
  }
  Ymd source{};
  const int32_t offset = MiddleOf(date, middle.astroYear, source);
  int32_t n = 0;
  if (!calendar.to(source, n)) return false;
  GregorianFrom(n + offset, target);
  return true;
}

bool ToGregorian(DateValue& date, const CalendarMath& calendar) {
  if (!date.HasYear() && !date.HasMonth() && !date.HasDay()) return true;
  Ymd target{};
  if (!date.HasYear()) {
    if (!YearlessToGregorian(date, calendar, target)) return false;
  } else {
    Ymd source{};
    const int32_t offset = MiddleOf(date, AstronomicalYear(date.year, date.IsNegative()), source);
    int32_t n = 0;
    if (!calendar.to(source, n)) return false;
    GregorianFrom(n + offset, target);
  }
  DateValue result = date;
  TakeParts(result, target);
  // The middle of a month of the calendar can lie in a Gregorian month that
  // shows as the calendar month next to it (the middle of a Julian February
  // lies in the Gregorian March in common years since 1900); the
  // neighbouring Gregorian month that shows as the given one is then taken,
  // so that the text that was read shows again.
  if (!date.HasDay() && !ShowsAs(result, date, calendar)) {
    for (int32_t step : {-1, 1}) {
      DateValue candidate = Neighbour(result, step);
      if (ShowsAs(candidate, date, calendar)) {
        result = candidate;
        break;
      }
    }
  }
  date = result;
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

// The leap day of a Korean or Thai year is that of the Gregorian year it
// stands for; without a year, 29 February is accepted as in the Gregorian
// calendar.
template <int32_t kOffset>
bool ValidateShifted(const DateValue& d) {
  if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 12 || d.day < 0) return false;
  const int32_t gregorian = d.year == 0 ? 0 : AstronomicalYear(d.year, d.IsNegative()) - kOffset;
  return d.day <= GregorianMonthLength(gregorian, d.month);
}

bool ValidateHebrew(const DateValue& d) {
  if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 13 || d.day < 0) return false;
  if (d.year > 0 && d.IsNegative()) return false;  // no Hebrew years before the first
  if (d.year == 0 || d.month == 0) return d.day <= 30;
  if (d.month == 13 && !IsHebrewLeapYear(d.year)) return false;
  return d.day <= HebrewMonthLength(d.year, d.month);
}

bool GregorianIdentity(DateValue&) { return true; }
bool JulianToGregorian(DateValue& d) { return ToGregorian(d, kJulianMath); }
bool JulianFromGregorian(DateValue& d) { return FromGregorian(d, kJulianMath); }
bool HebrewToGregorian(DateValue& d) { return ToGregorian(d, kHebrewMath); }
bool HebrewFromGregorian(DateValue& d) { return FromGregorian(d, kHebrewMath); }
bool KoreanToGregorian(DateValue& d) { return ToGregorian(d, kKoreanMath); }
bool KoreanFromGregorian(DateValue& d) { return FromGregorian(d, kKoreanMath); }
bool ThaiToGregorian(DateValue& d) { return ToGregorian(d, kThaiMath); }
bool ThaiFromGregorian(DateValue& d) { return FromGregorian(d, kThaiMath); }

constexpr CalendarRecord kCalendars[] = {
    {kCalendarGregorian, 12, "Gregorian", ValidateGregorian, GregorianIdentity, GregorianIdentity},
    {kCalendarJulian, 12, "Julian", ValidateJulian, JulianToGregorian, JulianFromGregorian},
    {kCalendarHebrew, 13, "Hebrew", ValidateHebrew, HebrewToGregorian, HebrewFromGregorian},
    {kCalendarKorean, 12, "Korean", ValidateShifted<kKoreanYearOffset>, KoreanToGregorian, KoreanFromGregorian},
    {kCalendarThai, 12, "Thai", ValidateShifted<kThaiYearOffset>, ThaiToGregorian, ThaiFromGregorian},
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
  if (!name || !*name) return kCalendarGregorian;
  for (const CalendarRecord& record : kCalendars)
    if (EqualsNoCase(name, record.name)) return record.id;
  return -1;
}
