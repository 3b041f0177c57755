// The calendars against independent implementations: Python's proleptic
// Gregorian ordinals, and ICU's Julian, Hebrew and Buddhist calendars.

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "support/TestSupport.h"

namespace {

constexpr double kMillisPerDay = 86400000.0;
constexpr double kNeverGregorian = 8.64e15;

// ICU calendars, opened in UTC so that a day is a day.
class IcuCalendar {
 public:
  // changeMillis: where a calendar of the Gregorian family switches from
  // Julian to Gregorian rules (ICU's default is October 1582).
  explicit IcuCalendar(const char* locale, double changeMillis = 0) {
    UErrorCode status = U_ZERO_ERROR;
    m_cal = ucal_open(u"UTC", -1, locale, UCAL_DEFAULT, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << locale;
    if (changeMillis != 0) {
      status = U_ZERO_ERROR;
      ucal_setGregorianChange(m_cal, changeMillis, &status);
      EXPECT_TRUE(U_SUCCESS(status));
    }
  }
  ~IcuCalendar() { ucal_close(m_cal); }

  // Day number of our calendar (1 January of year 1 is 366) to ICU fields.
  void SetDayNumber(int32_t dayNumber) {
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(m_cal, (dayNumber - kDayNumberOf1970) * kMillisPerDay, &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  int32_t Get(UCalendarDateFields field) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t v = ucal_get(m_cal, field, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return v;
  }
  int32_t DayNumber() {
    UErrorCode status = U_ZERO_ERROR;
    double ms = ucal_getMillis(m_cal, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return static_cast<int32_t>(ms / kMillisPerDay) + kDayNumberOf1970;
  }
  void SetFields(int32_t era, int32_t year, int32_t month, int32_t day) {
    ucal_clear(m_cal);
    ucal_set(m_cal, UCAL_ERA, era);
    ucal_set(m_cal, UCAL_YEAR, year);
    ucal_set(m_cal, UCAL_MONTH, month);
    ucal_set(m_cal, UCAL_DATE, day);
  }

 private:
  UCalendar* m_cal = nullptr;
};

// ICU numbers Hebrew months from Tishrei (0) with Adar I (5) only in leap
// years; ours run from Nisan (1) with Adar II as 13.
int32_t IcuHebrewMonthToOurs(int32_t icu, bool leap) {
  static const int32_t kMap[13] = {7, 8, 9, 10, 11, 12, 12, 1, 2, 3, 4, 5, 6};
  if (icu == 6 && leap) return 13;
  return kMap[icu];
}
int32_t OurHebrewMonthToIcu(int32_t ours, bool leap) {
  if (ours == 13) return 6;
  if (ours == 12) return leap ? 5 : 6;
  return ours >= 7 ? ours - 7 : ours + 6;
}

DateValue FullDate(int32_t year, int32_t month, int32_t day, bool negative = false) {
  DateValue d;
  d.year = year;
  d.month = month;
  d.day = day;
  d.flags = DateValue::kFullDate | (negative ? DateValue::kNegative : 0);
  return d;
}

}  // namespace

TEST(CalendarTest, GregorianDayNumbersMatchPythonOrdinals) {
  // Python's date.toordinal() counts 1 January of year 1 as 1; ours as 366.
  std::ostringstream script;
  script << "import datetime\n"
            "d=datetime.date(1,1,1)\n"
            "while d.year<9999:\n"
            "  print(d.year,d.month,d.day,d.toordinal(),d.weekday())\n"
            "  d+=datetime.timedelta(days=97)\n";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "ordinals.py", script.str());
  testsupport::CommandResult result = testsupport::RunCommand("python3 " + testsupport::ShellQuote(dir / "ordinals.py"));
  ASSERT_EQ(result.exitCode, 0);
  std::istringstream lines(result.output);
  int checked = 0;
  int32_t y, m, d, ordinal, weekday;
  while (lines >> y >> m >> d >> ordinal >> weekday) {
    ASSERT_EQ(GregorianToDayNumber(y, m, d), ordinal + 365) << y << "-" << m << "-" << d;
    int32_t yy = 0, mm = 0, dd = 0;
    DayNumberToGregorian(ordinal + 365, yy, mm, dd);
    ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
    ASSERT_EQ(FullDate(y, m, d).GetDayNumber(), ordinal + 365);
    ASSERT_EQ(FullDate(y, m, d).GetWeekday(), weekday) << y << "-" << m << "-" << d;
    ++checked;
  }
  EXPECT_GT(checked, 37000);
}

TEST(CalendarTest, DayNumbersRunOnThroughTheStartOfTheEra) {
  // 1 January of year 1 is day 366 and a Monday; 31 December 1 BC is the day before.
  EXPECT_EQ(GregorianToDayNumber(1, 1, 1), 366);
  EXPECT_EQ(GregorianToDayNumber(1601, 1, 1), kDayNumberOf1601);
  EXPECT_EQ(GregorianToDayNumber(1970, 1, 1), kDayNumberOf1970);
  EXPECT_EQ(FullDate(1, 1, 1).GetWeekday(), 0);
  DateValue bc = FullDate(1, 12, 31, true);
  EXPECT_EQ(bc.GetDayNumber(), 365);
  DateValue back;
  back.SetFromDayNumber(365);
  EXPECT_EQ(back, bc);
  for (int32_t n = -800000; n < 800000; n += 1013) {
    DateValue v;
    v.SetFromDayNumber(n);
    ASSERT_EQ(v.GetDayNumber(), n);
  }
  // Julian Day numbers: 1 January 2000 is 2451545, and day 0 is 24 November 4714 BC.
  EXPECT_EQ(GregorianToJulianDay(2000, 1, 1), 2451545);
  EXPECT_EQ(GregorianToJulianDay(-4714, 11, 24), 0);
  EXPECT_EQ(GregorianToJulianDay(0, 1, 1), 0);
  EXPECT_EQ(GregorianToJulianDay(2000, 13, 1), 0);
  int32_t y = 0, m = 0, d = 0;
  JulianDayToGregorian(1721426, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 10101);
  JulianDayToGregorian(1721425, y, m, d);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(m * 100 + d, 1231);
}

TEST(CalendarTest, JulianCalendarMatchesIcuBothWays) {
  IcuCalendar icu("en@calendar=gregorian", kNeverGregorian);
  // From 4000 BC to AD 4000, every 29th day.
  for (int32_t n = GregorianToDayNumber(-3999, 1, 1); n < GregorianToDayNumber(4000, 1, 1); n += 29) {
    icu.SetDayNumber(n);
    int32_t era = icu.Get(UCAL_ERA), icuYear = icu.Get(UCAL_YEAR);
    int32_t astro = era == 0 ? 1 - icuYear : icuYear;
    int32_t month = icu.Get(UCAL_MONTH) + 1, day = icu.Get(UCAL_DATE);
    int32_t y = 0, m = 0, d = 0;
    DayNumberToJulian(n, y, m, d);
    ASSERT_EQ(y, astro) << n;
    ASSERT_EQ(m * 100 + d, month * 100 + day) << n;
    ASSERT_EQ(JulianToDayNumber(astro, month, day), n);
  }
  // The records: 4 October 1582 (Julian) was followed by 15 October (Gregorian).
  DateValue v = FullDate(1582, 10, 5);
  ASSERT_TRUE(GetCalendarRecord(kCalendarJulian).toGregorian(v));
  EXPECT_EQ(v, FullDate(1582, 10, 15));
  ASSERT_TRUE(GetCalendarRecord(kCalendarJulian).fromGregorian(v));
  EXPECT_EQ(v, FullDate(1582, 10, 5));
}

// The Hebrew new years by the classical rules (molad of Tishrei and the four
// postponements), computed by Python from the molad itself rather than from
// elapsed-day formulas, anchored at 1 Tishrei 5760 = 11 September 1999.
TEST(CalendarTest, HebrewNewYearsFollowTheClassicalRules) {
  const char* script =
      "import datetime\n"
      "def leap(y): return (7*y+1)%19 < 7\n"
      "def ny(y):\n"
      "  p=((235*y-234)//19)*765433 + 29*1080 + 204\n"
      "  d,r=divmod(p,25920)\n"
      "  if r>=18*1080: d+=1\n"
      "  elif d%7==2 and r>=9*1080+204 and not leap(y): d+=2\n"
      "  elif d%7==1 and r>=15*1080+589 and leap(y-1): d+=1\n"
      "  if d%7 in (0,3,5): d+=1\n"
      "  return d\n"
      "base=datetime.date(1999,9,11).toordinal()+365-ny(5760)\n"
      "for y in range(2,10000): print(y, ny(y)+base)\n";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "hebrew.py", script);
  testsupport::CommandResult result = testsupport::RunCommand("python3 " + testsupport::ShellQuote(dir / "hebrew.py"));
  ASSERT_EQ(result.exitCode, 0);
  std::istringstream lines(result.output);
  int32_t year = 0, dayNumber = 0, checked = 0;
  while (lines >> year >> dayNumber) {
    ASSERT_EQ(HebrewToDayNumber(year, 7, 1), dayNumber) << year;
    int32_t y = 0, m = 0, d = 0;
    ASSERT_TRUE(DayNumberToHebrew(dayNumber, y, m, d));
    ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + 701);
    ASSERT_TRUE(DayNumberToHebrew(dayNumber - 1, y, m, d));
    ASSERT_EQ(y * 10000 + m * 100 + d, (year - 1) * 10000 + 600 + 29);  // 29 Elul
    ++checked;
  }
  EXPECT_EQ(checked, 9998);
  int32_t y = 0, m = 0, d = 0;
  EXPECT_TRUE(DayNumberToHebrew(HebrewToDayNumber(1, 7, 1), y, m, d));
  EXPECT_EQ(y * 10000 + m * 100 + d, 10701);
  EXPECT_FALSE(DayNumberToHebrew(HebrewToDayNumber(1, 7, 1) - 1, y, m, d));
}

// Day by day against ICU from 1800 to 2045. (ICU 72 puts about one new year
// in 180 a day off, those of 1799 and 2046 among them; the classical rules
// above settle those years.)
TEST(CalendarTest, HebrewCalendarMatchesIcuBothWays) {
  IcuCalendar icu("en@calendar=hebrew");
  for (int32_t n = HebrewToDayNumber(5561, 7, 1); n < HebrewToDayNumber(5806, 7, 1); n += 3) {
    icu.SetDayNumber(n);
    int32_t icuYear = icu.Get(UCAL_YEAR);
    bool leap = IsHebrewLeapYear(icuYear);
    int32_t month = IcuHebrewMonthToOurs(icu.Get(UCAL_MONTH), leap), day = icu.Get(UCAL_DATE);
    int32_t y = 0, m = 0, d = 0;
    ASSERT_TRUE(DayNumberToHebrew(n, y, m, d));
    ASSERT_EQ(y, icuYear) << n;
    ASSERT_EQ(m * 100 + d, month * 100 + day) << n << " in " << y;
    ASSERT_EQ(HebrewToDayNumber(y, m, d), n);
    icu.SetFields(0, y, OurHebrewMonthToIcu(m, leap), d);
    ASSERT_EQ(icu.DayNumber(), n);
  }
  for (int32_t year = 5561; year < 5806; ++year) {
    icu.SetFields(0, year, 0, 1);
    int32_t start = icu.DayNumber();
    icu.SetFields(0, year + 1, 0, 1);
    ASSERT_EQ(HebrewYearLength(year), icu.DayNumber() - start) << year;
  }
  // Through the calendar record: 15 Nisan 5610 was 28 March 1850, a Thursday.
  DateValue v = FullDate(5610, 1, 15);
  ASSERT_TRUE(GetCalendarRecord(kCalendarHebrew).toGregorian(v));
  EXPECT_EQ(v, FullDate(1850, 3, 28));
  EXPECT_EQ(v.GetWeekday(), 3);
  ASSERT_TRUE(GetCalendarRecord(kCalendarHebrew).fromGregorian(v));
  EXPECT_EQ(v, FullDate(5610, 1, 15));
}

TEST(CalendarTest, ThaiAndKoreanYearsAreOffsets) {
  // ICU's Buddhist calendar keeps Julian months before October 1582.
  IcuCalendar icu("th_TH@calendar=buddhist");
  for (int32_t n = GregorianToDayNumber(1583, 1, 1); n < GregorianToDayNumber(9000, 1, 1); n += 401) {
    icu.SetDayNumber(n);
    DateValue v;
    v.SetFromDayNumber(n);
    DateValue thai = v;
    ASSERT_TRUE(GetCalendarRecord(kCalendarThai).fromGregorian(thai));
    ASSERT_EQ(thai.year, icu.Get(UCAL_YEAR));
    ASSERT_EQ(thai.month, icu.Get(UCAL_MONTH) + 1);
    ASSERT_EQ(thai.day, icu.Get(UCAL_DATE));
    ASSERT_TRUE(GetCalendarRecord(kCalendarThai).toGregorian(thai));
    ASSERT_EQ(thai, v);
  }
  // Korean years count from 2333 BC: 4183 is 1850, 2333 is 1 BC, 1 is 2333 BC.
  const struct {
    int32_t korean;
    int32_t gregorian;
    bool negative;
  } cases[] = {{4183, 1850, false}, {2334, 1, false}, {2333, 1, true}, {1, 2333, true}};
  for (const auto& c : cases) {
    DateValue v = FullDate(c.korean, 6, 15);
    ASSERT_TRUE(GetCalendarRecord(kCalendarKorean).toGregorian(v));
    EXPECT_EQ(v.year, c.gregorian) << c.korean;
    EXPECT_EQ(v.IsNegative(), c.negative) << c.korean;
    ASSERT_TRUE(GetCalendarRecord(kCalendarKorean).fromGregorian(v));
    EXPECT_EQ(v.year, c.korean);
    EXPECT_FALSE(v.IsNegative());
  }
}

TEST(CalendarTest, PartialDatesConvertAtTheirMiddleAndKeepTheirParts) {
  const CalendarRecord& hebrew = GetCalendarRecord(kCalendarHebrew);
  const CalendarRecord& julian = GetCalendarRecord(kCalendarJulian);
  // Nisan 5610 is taken at its 16th (29 March 1850) and stays a month-and-year date.
  DateValue ym;
  ym.year = 5610;
  ym.month = 1;
  ym.flags = DateValue::kYear | DateValue::kMonth;
  ASSERT_TRUE(hebrew.toGregorian(ym));
  EXPECT_EQ(ym.flags, DateValue::kYear | DateValue::kMonth);
  EXPECT_EQ(ym.year, 1850);
  EXPECT_EQ(ym.month, 3);
  EXPECT_EQ(ym.day, 0);
  ASSERT_TRUE(hebrew.fromGregorian(ym));
  EXPECT_EQ(ym.year, 5610);
  EXPECT_EQ(ym.month, 1);
  EXPECT_EQ(ym.day, 0);

  // A year alone at its 163rd day: Hebrew 5610 began in September 1849,
  // but its 163rd day counted from 1 Nisan lies in 1850.
  DateValue y;
  y.year = 5610;
  y.flags = DateValue::kYear | DateValue::kAbout;
  ASSERT_TRUE(hebrew.toGregorian(y));
  EXPECT_EQ(y.flags, DateValue::kYear | DateValue::kAbout);
  EXPECT_EQ(y.year, 1850);
  EXPECT_EQ(y.month, 0);
  ASSERT_TRUE(hebrew.fromGregorian(y));
  EXPECT_EQ(y.year, 5610);

  // Every Julian year alone and every month of a few years round-trips.
  for (int32_t year = 1; year < 3000; year += 7) {
    DateValue v;
    v.year = year;
    v.flags = DateValue::kYear;
    ASSERT_TRUE(julian.toGregorian(v));
    ASSERT_TRUE(julian.fromGregorian(v));
    ASSERT_EQ(v.year, year);
    ASSERT_EQ(v.flags, DateValue::kYear);
  }
  // While the Julian calendar runs less than a fortnight behind, the middle
  // of a Julian month lies in the Gregorian month of the same number and
  // back.
  for (int32_t year = 1; year < 1300; year += 3) {
    for (int32_t month = 1; month <= 12; ++month) {
      DateValue v;
      v.year = year;
      v.month = month;
      v.flags = DateValue::kYear | DateValue::kMonth | DateValue::kBefore;
      ASSERT_TRUE(julian.toGregorian(v));
      ASSERT_EQ(v.flags, DateValue::kYear | DateValue::kMonth | DateValue::kBefore);
      ASSERT_EQ(v.day, 0);
      ASSERT_TRUE(julian.fromGregorian(v));
      ASSERT_EQ(v.year * 100 + v.month, year * 100 + month);
    }
  }
}

TEST(CalendarTest, ValidationFollowsEachCalendar) {
  auto valid = [](int32_t calendar, int32_t y, int32_t m, int32_t d) {
    DateValue v;
    v.year = y;
    v.month = m;
    v.day = d;
    v.flags = (y ? DateValue::kYear : 0) | (m ? DateValue::kMonth : 0) | (d ? DateValue::kDay : 0);
    return GetCalendarRecord(calendar).validate(v);
  };
  EXPECT_TRUE(valid(kCalendarGregorian, 2000, 2, 29));
  EXPECT_FALSE(valid(kCalendarGregorian, 1900, 2, 29));
  EXPECT_TRUE(valid(kCalendarJulian, 1900, 2, 29));
  EXPECT_FALSE(valid(kCalendarJulian, 1901, 2, 29));
  EXPECT_TRUE(valid(kCalendarGregorian, 0, 0, 31));
  EXPECT_FALSE(valid(kCalendarGregorian, 1850, 13, 1));
  EXPECT_FALSE(valid(kCalendarGregorian, 10000, 1, 1));
  EXPECT_TRUE(valid(kCalendarHebrew, 5611, 13, 29));   // a leap year has Adar II
  EXPECT_FALSE(valid(kCalendarHebrew, 5610, 13, 1));   // a common year has not
  EXPECT_TRUE(valid(kCalendarHebrew, 5610, 12, 29));
  EXPECT_FALSE(valid(kCalendarHebrew, 5610, 12, 30));
  EXPECT_TRUE(valid(kCalendarHebrew, 5611, 12, 30));
  EXPECT_TRUE(valid(kCalendarHebrew, 0, 13, 30));
  EXPECT_FALSE(valid(kCalendarHebrew, 0, 14, 1));
  EXPECT_FALSE(valid(kCalendarThai, 2393, 2, 29));     // 1850 is not a leap year
  // Korean and Thai leap days are those of the Gregorian year they stand for.
  EXPECT_TRUE(valid(kCalendarKorean, 4357, 2, 29));    // 2024
  EXPECT_FALSE(valid(kCalendarKorean, 4356, 2, 29));   // 2023
  EXPECT_FALSE(valid(kCalendarKorean, 4233, 2, 29));   // 1900
  EXPECT_TRUE(valid(kCalendarKorean, 4333, 2, 29));    // 2000
  EXPECT_TRUE(valid(kCalendarThai, 2567, 2, 29));      // 2024
  EXPECT_FALSE(valid(kCalendarThai, 2443, 2, 29));     // 1900
  EXPECT_TRUE(valid(kCalendarThai, 2543, 2, 29));      // 2000
  EXPECT_FALSE(valid(kCalendarThai, 2567, 2, 30));
  EXPECT_TRUE(valid(kCalendarKorean, 0, 2, 29));       // without a year, as in the Gregorian calendar
  EXPECT_TRUE(valid(kCalendarThai, 0, 2, 29));
  EXPECT_FALSE(valid(kCalendarThai, 0, 2, 30));
  EXPECT_EQ(GetCalendarRecord(3).id, kCalendarGregorian);
  EXPECT_EQ(CalendarIdFromName(u"hebrew"), kCalendarHebrew);
  EXPECT_EQ(CalendarIdFromName(u""), kCalendarGregorian);
  EXPECT_EQ(CalendarIdFromName(u"Mayan"), -1);
}

// Dates are stored in the Gregorian calendar and shown in another: whatever
// a calendar shows of a Gregorian year, month of a year, or day and month
// without a year must read back as that same Gregorian value. The one
// exception is where the middles of two Gregorian months fall in one month of
// the calendar and no month next to it is free: the Julian calendar while it
// runs about half a month ahead (from 1801 to 1401 BC), and where it falls
// one more day behind at the end of February 2300 and 6500.
TEST(CalendarTest, EveryPartialDateReadsBackFromEachCalendar) {
  const int32_t calendars[] = {kCalendarJulian, kCalendarHebrew, kCalendarKorean, kCalendarThai};
  for (int32_t id : calendars) {
    const CalendarRecord& calendar = GetCalendarRecord(id);
    // False for a value the calendar cannot show (Hebrew years before the
    // first or after 9999, Korean years after 9999).
    auto show = [&](const DateValue& gregorian, DateValue& shown) {
      shown = gregorian;
      return calendar.fromGregorian(shown) && shown.year <= 9999 && !(id == kCalendarHebrew && shown.IsNegative());
    };
    auto readsBack = [&](const DateValue& gregorian) {
      DateValue v;
      if (!show(gregorian, v)) return true;
      return calendar.validate(v) && calendar.toGregorian(v) && v == gregorian;
    };
    std::vector<std::string> failures;
    int32_t checked = 0;
    for (int32_t astro = -4700; astro <= 9999; ++astro) {
      for (int32_t month = 0; month <= 12; ++month) {
        DateValue g;
        bool negative = false;
        g.year = SignedYearOfAstronomical(astro, negative);
        g.month = month;
        g.flags = DateValue::kYear | (month ? DateValue::kMonth : 0) | (negative ? DateValue::kNegative : 0);
        DateValue shown;
        if (!show(g, shown)) continue;
        ++checked;
        if (readsBack(g)) continue;
        const std::string name = std::to_string(astro) + "-" + std::to_string(month);
        failures.push_back(name);
        // Only a month that shows as its neighbour does may fail to come back.
        DateValue before = g, after = g, shownBefore, shownAfter;
        before.month = month - 1;
        after.month = month + 1;
        const bool collides = month > 0 && ((month > 1 && show(before, shownBefore) && shownBefore == shown) ||
                                            (month < 12 && show(after, shownAfter) && shownAfter == shown));
        EXPECT_TRUE(collides) << calendar.name << " " << name;
        EXPECT_TRUE(id == kCalendarJulian && ((astro >= -1800 && astro <= -1400) || astro == 2300 || astro == 6500))
            << calendar.name << " " << name;
      }
    }
    EXPECT_GT(checked, 100000) << calendar.name;
    EXPECT_LT(failures.size(), id == kCalendarJulian ? 500u : 1u) << calendar.name;

    // Without a year: every day of the year, and every month alone.
    for (int32_t month = 1; month <= 12; ++month) {
      DateValue m;
      m.month = month;
      m.flags = DateValue::kMonth;
      EXPECT_TRUE(readsBack(m)) << calendar.name << " month " << month;
      for (int32_t day = 1; day <= GregorianMonthLength(2024, month); ++day) {
        DateValue md = m;
        md.day = day;
        md.flags |= DateValue::kDay;
        EXPECT_TRUE(readsBack(md)) << calendar.name << " " << month << "/" << day;
      }
    }
  }
}

// The conversion itself refuses Adar II in a common year, so that a caller
// that skips the validation gets no date nobody wrote.
TEST(CalendarTest, HebrewConversionRefusesAdarTwoInACommonYear) {
  const CalendarRecord& hebrew = GetCalendarRecord(kCalendarHebrew);
  const struct {
    int32_t year, month, day;
    bool ok;
  } cases[] = {
      {5610, 13, 1, false},  // common year
      {5610, 13, 0, false},  // the month alone too
      {5784, 13, 1, true},   // leap year: 1 Adar II 5784 was 11 March 2024
      {5610, 12, 29, true},
  };
  for (const auto& c : cases) {
    DateValue v;
    v.year = c.year;
    v.month = c.month;
    v.day = c.day;
    v.flags = DateValue::kYear | DateValue::kMonth | (c.day ? DateValue::kDay : 0);
    const DateValue before = v;
    EXPECT_EQ(hebrew.toGregorian(v), c.ok) << c.year << "/" << c.month << "/" << c.day;
    if (!c.ok) {
      EXPECT_EQ(v, before);  // left as it was
    }
  }
  DateValue adar2;
  adar2.year = 5784;
  adar2.month = 13;
  adar2.day = 1;
  adar2.flags = DateValue::kFullDate;
  ASSERT_TRUE(hebrew.toGregorian(adar2));
  EXPECT_EQ(adar2, (DateValue{DateValue::kFullDate, 2024, 3, 11}));
}

// A Hebrew month and day without a year is placed in the same Gregorian year
// both ways, whatever today is; a Hebrew year-less day that 2024 does not
// hold (early Tevet) is read in Hebrew 5784.
TEST(CalendarTest, HebrewDatesWithoutAYearUseOneReferenceYear) {
  const CalendarRecord& hebrew = GetCalendarRecord(kCalendarHebrew);
  const struct {
    int32_t month, day;          // Gregorian, no year
    int32_t hebrewMonth, hebrewDay;
  } cases[] = {
      {7, 4, 3, 28},    // 28 Sivan 5784
      {1, 1, 10, 20},   // 20 Tevet 5784
      {2, 29, 12, 20},  // 20 Adar I
      {3, 11, 13, 1},   // 1 Adar II
      {10, 3, 7, 1},    // 1 Tishrei 5785
      {12, 31, 9, 30},  // 30 Kislev 5785
  };
  for (const auto& c : cases) {
    DateValue v;
    v.month = c.month;
    v.day = c.day;
    v.flags = DateValue::kMonth | DateValue::kDay;
    ASSERT_TRUE(hebrew.fromGregorian(v));
    EXPECT_EQ(v.month * 100 + v.day, c.hebrewMonth * 100 + c.hebrewDay) << c.month << "/" << c.day;
    EXPECT_EQ(v.year, 0);
    ASSERT_TRUE(hebrew.toGregorian(v));
    EXPECT_EQ(v.month * 100 + v.day, c.month * 100 + c.day);
    EXPECT_EQ(v.flags, DateValue::kMonth | DateValue::kDay);
  }
  DateValue tevet;
  tevet.month = 10;
  tevet.day = 1;
  tevet.flags = DateValue::kMonth | DateValue::kDay;
  ASSERT_TRUE(hebrew.toGregorian(tevet));
  EXPECT_EQ(tevet.month * 100 + tevet.day, 1213);  // 1 Tevet 5784 was 13 December 2023
}
