#pragma once
// The five calendars in which dates are read and shown. Dates are always kept
// in the proleptic Gregorian calendar; another calendar is applied only when
// text is parsed or formatted. All arithmetic goes through day numbers
// (1 January of year 1 in the Gregorian calendar is day 366; the Julian Day
// number at noon is the day number plus kJulianDayOffset).
//
// Years here are astronomical: year 0 is the year before year 1 (1 BC), -1
// the year before that. DateValue keeps a year as a magnitude with a
// negative flag and no year 0; AstronomicalYear / SignedYearOfAstronomical
// convert.

#include <cstdint>

struct DateValue;

enum DateCalendarId : int32_t {
  kCalendarGregorian = 0,
  kCalendarJulian = 1,
  kCalendarHebrew = 2,
  kCalendarKorean = 4,  // Gregorian months with the years counted from 2333 BC
  kCalendarThai = 5,    // Gregorian months with the Buddhist era (543 BC)
};

inline constexpr int32_t kJulianDayOffset = 1721060;
// Day numbers of the origins of the clocks the program meets: file times
// (1 January 1601) and POSIX times (1 January 1970).
inline constexpr int32_t kDayNumberOf1601 = 584754;
inline constexpr int32_t kDayNumberOf1970 = 719528;
inline constexpr int32_t kKoreanYearOffset = 2333;
inline constexpr int32_t kThaiYearOffset = 543;

// floor(a / b) for b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
constexpr int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// --- Gregorian
bool IsGregorianLeapYear(int32_t astroYear);
// Days of month 1-12 (31 for month 0, which stands for "no month").
int GregorianMonthLength(int32_t astroYear, int32_t month);
// Month 1-12; the day is counted on linearly (day 0 is the last of the month
// before, day 32 of January is 1 February).
int32_t GregorianToDayNumber(int32_t astroYear, int32_t month, int32_t day);
void DayNumberToGregorian(int32_t dayNumber, int32_t& astroYear, int32_t& month, int32_t& day);

// --- Julian (a leap year every fourth year)
bool IsJulianLeapYear(int32_t astroYear);
int JulianMonthLength(int32_t astroYear, int32_t month);
int32_t JulianToDayNumber(int32_t astroYear, int32_t month, int32_t day);
void DayNumberToJulian(int32_t dayNumber, int32_t& astroYear, int32_t& month, int32_t& day);

// --- Hebrew: months numbered from Nisan (1); the year begins with Tishrei
// (7); month 12 is Adar (Adar I in a leap year), month 13 Adar II.
bool IsHebrewLeapYear(int32_t year);
int HebrewMonthsInYear(int32_t year);
int HebrewYearLength(int32_t year);
int HebrewMonthLength(int32_t year, int32_t month);
// Year 1 and later only.
int32_t HebrewToDayNumber(int32_t year, int32_t month, int32_t day);
// False for a day before the first Hebrew year.
bool DayNumberToHebrew(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day);

// --- Julian Day numbers of the Gregorian calendar. The year is signed
// without a year 0 (-1 is 1 BC); year 0, a month outside 1-12 or a day
// outside 1-31 give 0.
int32_t GregorianToJulianDay(int32_t signedYear, int32_t month, int32_t day);
void JulianDayToGregorian(int32_t julianDay, int32_t& signedYear, int32_t& month, int32_t& day);

// The astronomical year of a DateValue year (magnitude plus negative flag);
// a year of 0 (none) stays 0.
constexpr int32_t AstronomicalYear(int32_t year, bool negative) { return negative ? 1 - year : year; }
// Back: magnitude and negative flag (no year 0: astronomical 0 is 1 BC).
constexpr int32_t SignedYearOfAstronomical(int32_t astroYear, bool& negative) {
  negative = astroYear <= 0;
  return negative ? 1 - astroYear : astroYear;
}

// One calendar: its id, months per year, name for reports, the validity test
// of a date typed in it, and the conversions of a DateValue in place. A date
// without a day is converted at the 16th of its month and a date without a
// month at the 163rd day of its year, so that it lands inside the same
// stretch of time; the presence flags never change and absent parts stay 0.
// Read from a calendar, such a partial date becomes the Gregorian month or
// year that shows as it again, where there is one. A date without a year is
// converted within one fixed Gregorian year (2024) in both directions, so
// that a month and day shown in a calendar read back as the same day.
struct CalendarRecord {
  int32_t id;
  int32_t monthsPerYear;
  const char* name;
  bool (*validate)(const DateValue& date);
  bool (*toGregorian)(DateValue& date);
  bool (*fromGregorian)(DateValue& date);
};

// The record of a calendar id; ids without a calendar (3 and anything else)
// give the Gregorian record.
const CalendarRecord& GetCalendarRecord(int32_t id);
// The calendar of a report's "Calendar" name ("Gregorian", "Julian", "Hebrew",
// "Korean", "Thai", compared without regard to case; empty is Gregorian);
// -1 for any other name.
int32_t CalendarIdFromName(const char16_t* name);
