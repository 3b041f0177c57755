// Reading dates, spans and time stamps.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Unicode.h"
#include "support/DateFixture.h"

namespace {

using namespace testsupport::dateflags;
using testsupport::DescribeDate;

// Runs each test in the fixed English settings (template "d MMM y") with
// 2026 as the current year, and puts the settings back afterwards.
class DateParseTest : public testsupport::FixedDateSettingsTest {
 protected:
  void SetUp() override {
    FixedDateSettingsTest::SetUp();
    DateSettings s;
    CopyDateSettings(s);
    s.currentYear = 2026;
    SetDateSettings(s);
  }

  static void UseTemplate(const char16_t* templ) {
    DateSettings s;
    CopyDateSettings(s);
    s.templates.ymd = templ;
    FindTemplateSeparators(templ, s.separators);
    SetDateSettings(s);
  }
};

struct ParseCase {
  const char16_t* text;
  const char16_t* templ;  // null: "d MMM y"
  bool ok;
  uint32_t flags;
  int32_t year, month, day;
};

// A date text, whether it reads, the value it reads as (its Gregorian day)
// and how the calendar in force, "d MMM y", writes it.
struct WrittenAsGiven {
  const char16_t* text;
  bool ok;
  uint32_t flags;
  int32_t year, month, day;
  const char* shown;
};

// The text reads as the value, is written as shown, and both that text and
// the English form read back as the same value. Returns the value read.
DateValue ExpectReadAndWrittenAsGiven(const WrittenAsGiven& c) {
  const std::string text = U16ToUtf8(c.text);
  DateValue v;
  EXPECT_EQ(v.Parse(c.text), c.ok) << text << " -> " << DescribeDate(v);
  if (!c.ok) return v;
  EXPECT_EQ(v, (DateValue{c.flags, c.year, c.month, c.day})) << text << " -> " << DescribeDate(v);
  std::u16string shown;
  v.FormatInCalendar(shown);
  EXPECT_EQ(U16ToUtf8(shown), c.shown) << text;
  DateValue again;
  EXPECT_TRUE(again.Parse(shown)) << c.shown;
  EXPECT_EQ(again, v) << c.shown;
  std::string english;
  v.FormatEnglish(english);
  DateValue fromEnglish;
  EXPECT_TRUE(fromEnglish.ParseUtf8(english.c_str())) << english;
  EXPECT_EQ(fromEnglish, v) << english;
  return v;
}


}  // namespace

TEST_F(DateParseTest, CaseTable) {
  const ParseCase cases[] = {
      // qualifier words and signs
      {u"abt 1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"ABT. 1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"Abt.1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"~1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"~ 1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"ca 1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"CA1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"c. 1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"c.1850", nullptr, true, ABT | Y, 1850, 0, 0},
      {u"bef 1850", nullptr, true, BEF | Y, 1850, 0, 0},
      {u"BEF. 12 May 1850", nullptr, true, BEF | YMD, 1850, 5, 12},
      {u"<1850", nullptr, true, BEF | Y, 1850, 0, 0},
      {u"aft 1850", nullptr, true, AFT | Y, 1850, 0, 0},
      {u">May 1850", nullptr, true, AFT | Y | M, 1850, 5, 0},
      {u"about 1850", nullptr, false, 0, 0, 0, 0},  // "abt" followed by a letter is a word
      {u"abtx 1850", nullptr, false, 0, 0, 0, 0},
      {u"abt\u0301 1850", nullptr, false, 0, 0, 0, 0},  // a combining mark belongs to the word
      {u"cat 1850", nullptr, false, 0, 0, 0, 0},
      {u"c 1850", nullptr, false, 0, 0, 0, 0},
      {u"ca. 1850", nullptr, false, 0, 0, 0, 0},  // "ca" needs a digit or a blank after it
      // yyyymm and yyyymmdd
      {u"185005", nullptr, true, Y | M, 1850, 5, 0},
      {u"18500512", nullptr, true, YMD, 1850, 5, 12},
      {u"8500512", nullptr, true, YMD, 850, 5, 12},
      {u"185013", nullptr, false, 0, 0, 0, 0},
      {u"185000", nullptr, false, 0, 0, 0, 0},
      {u"18500500", nullptr, false, 0, 0, 0, 0},
      {u"18500512 3", nullptr, false, 0, 0, 0, 0},
      // two-digit years in 2026
      {u"99", nullptr, true, Y, 1999, 0, 0},
      {u"26", nullptr, true, Y, 2026, 0, 0},
      {u"27", nullptr, true, Y, 1927, 0, 0},
      {u"00", nullptr, true, Y, 2000, 0, 0},
      {u"12 May 50", nullptr, true, YMD, 1950, 5, 12},
      {u"May 99", nullptr, true, Y | M, 1999, 5, 0},
      {u"May 32", nullptr, true, Y | M, 1932, 5, 0},
      {u"May 31", nullptr, true, M | D, 0, 5, 31},
      // day and month by the template, and the swap
      {u"12/05", u"d/M/y", true, M | D, 0, 5, 12},
      {u"12/05", u"M/d/yyyy", true, M | D, 0, 12, 5},
      {u"12.5.1850", nullptr, true, YMD, 1850, 5, 12},
      {u"5 13 2000", u"d/M/y", true, YMD, 2000, 5, 13},
      {u"13/5/2000", u"M/d/yyyy", true, YMD, 2000, 5, 13},
      {u"13 13 2000", u"d/M/y", false, 0, 0, 0, 0},
      {u"12:5:1850", u"d:M:yyyy", true, YMD, 1850, 5, 12},
      {u"12:5:1850", nullptr, false, 0, 0, 0, 0},
      // month names, year first, month and year
      {u"12 May 1850", nullptr, true, YMD, 1850, 5, 12},
      {u"12 MAY 1850", nullptr, true, YMD, 1850, 5, 12},
      {u"May 12, 1850", nullptr, true, YMD, 1850, 5, 12},
      {u"12-may-1850", nullptr, true, YMD, 1850, 5, 12},
      {u"12May1850", nullptr, true, YMD, 1850, 5, 12},
      {u"  12 September 1850  ", nullptr, true, YMD, 1850, 9, 12},
      {u"12 Sept 1850", nullptr, false, 0, 0, 0, 0},
      {u"1850 May", nullptr, true, Y | M, 1850, 5, 0},
      {u"1850 May 12", nullptr, true, YMD, 1850, 5, 12},
      {u"1850-05-12", nullptr, true, YMD, 1850, 5, 12},
      {u"850/5/12", nullptr, true, YMD, 850, 5, 12},
      {u"May 1850", nullptr, true, Y | M, 1850, 5, 0},
      {u"5/1850", nullptr, true, Y | M, 1850, 5, 0},
      {u"May 1850 12", nullptr, false, 0, 0, 0, 0},
      // signs: a signed year is taken as written, never through the two-digit window
      {u"-44", nullptr, true, NEG | Y, 44, 0, 0},
      {u"-5", nullptr, true, NEG | Y, 5, 0, 0},
      {u"-12 May 44", nullptr, true, NEG | YMD, 44, 5, 12},
      {u"44", nullptr, true, Y, 1944, 0, 0},
      {u"-0044", nullptr, true, NEG | Y, 44, 0, 0},
      {u"-044", nullptr, true, NEG | Y, 44, 0, 0},
      {u"bef -500", nullptr, true, BEF | NEG | Y, 500, 0, 0},
      {u"-12 May", nullptr, false, 0, 0, 0, 0},
      // a year written with its sign where the template puts it
      {u"12 May -0044", nullptr, true, NEG | YMD, 44, 5, 12},
      {u"May -0044", nullptr, true, NEG | Y | M, 44, 5, 0},
      {u"~12 May -44", nullptr, true, ABT | NEG | YMD, 44, 5, 12},
      {u"May -44", nullptr, true, NEG | Y | M, 44, 5, 0},
      {u"12/5/-0044", u"d/M/y", true, NEG | YMD, 44, 5, 12},
      {u"5/-0044", u"d/M/y", true, NEG | Y | M, 44, 5, 0},
      {u"12-5--0044", u"d-M-yyyy", true, NEG | YMD, 44, 5, 12},
      {u"12-5-1850", u"d-M-yyyy", true, YMD, 1850, 5, 12},
      {u"12 -5 1850", nullptr, true, YMD, 1850, 5, 12},  // a sign on the month is a separator, as before
      {u"12 May - 1850", nullptr, true, YMD, 1850, 5, 12},
      // rejections
      {u"May", nullptr, false, 0, 0, 0, 0},
      {u"12 foo 1850", nullptr, false, 0, 0, 0, 0},
      {u"12 May 1850 x", nullptr, false, 0, 0, 0, 0},
      {u"1850 5 12 3", nullptr, false, 0, 0, 0, 0},
      {u"31 Feb 1850", nullptr, false, 0, 0, 0, 0},
      {u"29 Feb 1900", nullptr, false, 0, 0, 0, 0},
      {u"29 Feb 2000", nullptr, true, YMD, 2000, 2, 29},
      {u"12 May 185", nullptr, false, 0, 0, 0, 0},
      {u"12 5 1", nullptr, false, 0, 0, 0, 0},
      {u"0000", nullptr, false, 0, 0, 0, 0},
      {u"May June", nullptr, false, 0, 0, 0, 0},
      {u"1850 May June", nullptr, false, 0, 0, 0, 0},
      {u"1234567890123", nullptr, false, 0, 0, 0, 0},
      {u"Januaryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy 1850", nullptr, false, 0, 0, 0, 0},
      {u"~", nullptr, false, 0, 0, 0, 0},
      // empty texts are the empty date
      {u"", nullptr, true, 0, 0, 0, 0},
      {u"   ", nullptr, true, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    UseTemplate(c.templ ? c.templ : u"d MMM y");
    DateValue v;
    v.flags = 0x12345;  // the parse starts from nothing
    bool ok = v.Parse(c.text);
    std::string text = U16ToUtf8(c.text);
    ASSERT_EQ(ok, c.ok) << text << " -> " << DescribeDate(v);
    DateValue expected;
    if (c.ok) expected = DateValue{c.flags, c.year, c.month, c.day};
    EXPECT_EQ(v, expected) << text << " -> " << DescribeDate(v);
  }
}

TEST_F(DateParseTest, SignedShortYearShowsAgainAsTyped) {
  for (const char16_t* text : {u"-44", u"-0044"}) {
    DateValue v;
    ASSERT_TRUE(v.Parse(text));
    std::u16string out;
    v.FormatInCalendar(out);
    EXPECT_EQ(U16ToUtf8(out), "-0044") << U16ToUtf8(text);
  }
}

TEST_F(DateParseTest, Utf8TextAndNullText) {
  DateValue v;
  EXPECT_TRUE(v.ParseUtf8("abt 12 May 1850"));
  EXPECT_EQ(v, (DateValue{ABT | YMD, 1850, 5, 12}));
  EXPECT_TRUE(v.Parse(static_cast<const char16_t*>(nullptr)));
  EXPECT_TRUE(v.IsEmpty());
}

TEST_F(DateParseTest, LanguagesCalendarsAndNativeDigits) {
  DateValue v;
  // French names, in any case, and the old spelling of October.
  SelectDateSetting(kDateCmdLanguageFirst + 2);
  EXPECT_TRUE(v.Parse(u"12 FÉVRIER 1850"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 2, 12}));
  EXPECT_TRUE(v.Parse(u"12 Octobre 1850"));
  EXPECT_EQ(v.month, 10);
  EXPECT_TRUE(v.Parse(u"12 octobrr 1850"));
  EXPECT_EQ(v.month, 10);
  EXPECT_TRUE(v.Parse(u"12 Oct 1850"));  // English names always read
  EXPECT_EQ(v.month, 10);

  // Thai calendar and language: Buddhist years, Thai names with full stops,
  // Thai digits.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarThai);
  ASSERT_EQ(GetDateSettings().languageId, 7);
  EXPECT_TRUE(v.Parse(u"12 พฤษภาคม 2393"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 12}));
  EXPECT_TRUE(v.Parse(u"๑๒ พ.ค. ๒๓๙๓"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 12}));
  EXPECT_TRUE(v.Parse(u"12 May 2393"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 12}));

  // Hebrew calendar: months from Nisan, Adar II only in leap years.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarHebrew);
  ASSERT_EQ(GetDateSettings().languageId, 3);
  EXPECT_TRUE(v.Parse(u"15 Nisan 5610"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 3, 28}));
  EXPECT_TRUE(v.Parse(u"1 AdarII 5611"));
  EXPECT_EQ(v, (DateValue{YMD, 1851, 3, 5}));
  EXPECT_FALSE(v.Parse(u"1 AdarII 5610"));
  EXPECT_FALSE(v.Parse(u"30 Tevet 5610"));  // Tevet has 29 days
  // 13 months: a 13 before a day of 13 or less stays a month.
  EXPECT_TRUE(v.Parse(u"5611 13 1"));
  EXPECT_EQ(v, (DateValue{YMD, 1851, 3, 5}));
  EXPECT_TRUE(v.Parse(u"5611 14 1"));  // 14 is no month: day and month change places
  EXPECT_EQ(v, (DateValue{YMD, 1851, 4, 16}));
  EXPECT_FALSE(v.Parse(u"5611 14 14"));

  // Julian calendar: a full date moves by the calendar difference.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarJulian);
  EXPECT_TRUE(v.Parse(u"30 Apr 1850"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 12}));
  EXPECT_TRUE(v.Parse(u"29 Feb 1900"));  // a Julian leap day, after which the calendars are 13 days apart
  EXPECT_EQ(v, (DateValue{YMD, 1900, 3, 13}));
}

// A Korean or Thai leap day is that of the Gregorian year the year stands for.
TEST_F(DateParseTest, KoreanAndThaiLeapDays) {
  const struct {
    int32_t calendar;
    const char16_t* text;
    bool ok;
    DateValue expected;
  } cases[] = {
      {kCalendarKorean, u"29 Feb 4357", true, {YMD, 2024, 2, 29}},
      {kCalendarKorean, u"29 Feb 4333", true, {YMD, 2000, 2, 29}},
      {kCalendarKorean, u"29 Feb 4358", false, {}},
      {kCalendarKorean, u"29 Feb 4233", false, {}},  // 1900
      {kCalendarKorean, u"29 Feb", true, {M | D, 0, 2, 29}},
      {kCalendarThai, u"29 ก.พ. 2567", true, {YMD, 2024, 2, 29}},
      {kCalendarThai, u"๒๙ กุมภาพันธ์ ๒๕๖๗", true, {YMD, 2024, 2, 29}},
      {kCalendarThai, u"29 Feb 2543", true, {YMD, 2000, 2, 29}},
      {kCalendarThai, u"29 Feb 2443", false, {}},  // 1900
      {kCalendarThai, u"29 Feb 2568", false, {}},
      {kCalendarThai, u"29 Feb", true, {M | D, 0, 2, 29}},
  };
  for (const auto& c : cases) {
    SelectDateSetting(kDateCmdCalendarFirst + c.calendar, kDateCmdLanguageFirst + (c.calendar == kCalendarThai ? 7 : 1));
    DateValue v;
    EXPECT_EQ(v.Parse(c.text), c.ok) << U16ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.expected) << U16ToUtf8(c.text) << ": " << DescribeDate(v);
    }
  }
}

// Whatever a calendar shows with the default templates reads back as the
// stored value: full dates (with every qualifier), years with a month,
// years alone and days of the year without a year, in each calendar with
// its languages, names and digits.
TEST_F(DateParseTest, EveryCalendarReadsBackWhatItShows) {
  const struct {
    int32_t calendar;
    int32_t language;
    bool localeFormat;  // the locale's short date format ("M/d/yyyy") in place of the language's
  } settings[] = {
      {kCalendarGregorian, 1, false}, {kCalendarGregorian, 0, true}, {kCalendarJulian, 1, false},
      {kCalendarJulian, 2, false},    {kCalendarHebrew, 3, false},   {kCalendarHebrew, 4, false},
      {kCalendarHebrew, 3, true},     {kCalendarKorean, 1, false},   {kCalendarKorean, 0, true},
      {kCalendarThai, 7, false},
  };
  const uint32_t qualifiers[] = {0, ABT, BEF, AFT};

  // The Gregorian values: full dates every 211 days from 3000 BC to AD 6000,
  // with every leap day and the turns of the years from 1896 to 2104; each
  // month of every 13th year from 1400 BC and of 1890 to 2030 (the Julian
  // months that cannot come back, before 1400 BC and in 2300, are the
  // calendar test's); every 7th year; and every day of the year without a
  // year.
  std::vector<DateValue> values;
  const int32_t first = GregorianToDayNumber(-2999, 1, 1), last = GregorianToDayNumber(6000, 12, 31);
  for (int32_t n = first, k = 0; n <= last; n += 211, ++k) {
    DateValue v;
    v.SetFromDayNumber(n);
    v.flags |= qualifiers[k % 4];
    values.push_back(v);
  }
  for (int32_t year = 1896; year <= 2104; year += 4) {
    for (const auto& [month, day] : {std::pair{2, 28}, {2, 29}, {3, 1}, {12, 31}}) {
      if (day <= GregorianMonthLength(year, month)) values.push_back(DateValue{YMD, year, month, day});
    }
  }
  auto addMonths = [&](int32_t astroYear) {
    bool negative = false;
    const int32_t year = SignedYearOfAstronomical(astroYear, negative);
    for (int32_t month = 1; month <= 12; ++month)
      values.push_back(DateValue{Y | M | (negative ? NEG : 0u) | qualifiers[month % 4], year, month, 0});
  };
  for (int32_t year = -1398; year <= 6000; year += 13) addMonths(year);
  for (int32_t year = 1890; year <= 2030; ++year) addMonths(year);
  for (int32_t year = -2999; year <= 6000; year += 7) {
    bool negative = false;
    const int32_t magnitude = SignedYearOfAstronomical(year, negative);
    values.push_back(DateValue{Y | (negative ? NEG : 0u), magnitude, 0, 0});
  }
  for (int32_t month = 1; month <= 12; ++month)
    for (int32_t day = 1; day <= GregorianMonthLength(2024, month); ++day)
      values.push_back(DateValue{M | D | qualifiers[day % 4], 0, month, day});

  for (const auto& setting : settings) {
    SelectDateSetting(kDateCmdCalendarFirst + setting.calendar, kDateCmdLanguageFirst + setting.language);
    if (setting.localeFormat) SelectDateSetting(kDateCmdLocaleFormat);
    const DateSettings& s = GetDateSettings();
    ASSERT_EQ(s.calendarId, setting.calendar);
    ASSERT_EQ(s.languageId, setting.language);
    const std::string where = std::string(s.Calendar().name) + " in \"" + U16ToUtf8(s.templates.ymd) + "\"";
    int32_t failures = 0, shown = 0;
    for (const DateValue& stored : values) {
      // Years the calendar cannot show: Hebrew years before the first or
      // after 9999, Korean years after 9999.
      DateValue inCalendar = stored;
      if (!s.Calendar().fromGregorian(inCalendar) || inCalendar.year > 9999 ||
          (setting.calendar == kCalendarHebrew && inCalendar.IsNegative()))
        continue;
      ++shown;
      std::u16string text;
      stored.FormatInCalendar(text, nullptr);
      DateValue back;
      const bool ok = back.Parse(text);
      if ((!ok || back != stored) && ++failures <= 5)
        ADD_FAILURE() << where << ": " << DescribeDate(stored) << " shows as \"" << U16ToUtf8(text) << "\", read as "
                      << (ok ? DescribeDate(back) : "nothing");
    }
    EXPECT_EQ(failures, 0) << where;
    EXPECT_GT(shown, 15000) << where;
  }
}

TEST_F(DateParseTest, SimpleReader) {
  const ParseCase cases[] = {
      {u"21/01/2016", nullptr, true, YMD, 2016, 1, 21},
      {u"2016-01-21", nullptr, true, YMD, 2016, 1, 21},
      {u"21 Jan 16", nullptr, true, YMD, 2016, 1, 21},
      {u"21/01", nullptr, true, Y | M, 2021, 1, 0},  // no year follows: the numbers change places
      {u"0/0/1850", nullptr, true, Y, 1850, 0, 0},
      {u"21/01/216", nullptr, false, 0, 0, 0, 0},
      {u"31/02/2016", nullptr, false, 0, 0, 0, 0},
      {u"21 foo 2016", nullptr, false, 0, 0, 0, 0},
      {u"", nullptr, false, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    DateValue v;
    ASSERT_EQ(v.ParseSimple(c.text), c.ok) << U16ToUtf8(c.text) << " -> " << DescribeDate(v);
    DateValue expected;
    if (c.ok) expected = DateValue{c.flags, c.year, c.month, c.day};
    EXPECT_EQ(v, expected) << U16ToUtf8(c.text) << " -> " << DescribeDate(v);
  }
}

TEST_F(DateParseTest, Spans) {
  constexpr uint32_t W = DateValue::kWeek;
  const ParseCase cases[] = {
      {u"2y 3m 1w 4d", nullptr, true, Y | M | D | W, 2, 3, 11},
      {u"2Y3M4D", nullptr, true, Y | M | D, 2, 3, 4},
      {u"~5y", nullptr, true, ABT | Y, 5, 0, 0},
      {u"<3m", nullptr, true, BEF | M, 0, 3, 0},
      {u">10d", nullptr, true, AFT | D, 0, 0, 10},
      {u"-3m", nullptr, true, NEG | M, 0, 3, 0},
      {u"2y -3m", nullptr, true, NEG | Y | M, 2, 3, 0},
      {u"30", nullptr, true, Y, 30, 0, 0},
      {u"3m 30", nullptr, true, Y | M, 30, 3, 0},
      {u"14m", nullptr, true, Y | M, 1, 2, 0},
      {u"2w", nullptr, true, D | W, 0, 0, 14},
      {u"", nullptr, true, 0, 0, 0, 0},
      {u"2y 3y", nullptr, false, 0, 0, 0, 0},
      {u"1w 2w", nullptr, false, 0, 0, 0, 0},
      {u"--2y", nullptr, false, 0, 0, 0, 0},
      {u"- 2y -", nullptr, false, 0, 0, 0, 0},
      {u"2x", nullptr, false, 0, 0, 0, 0},
      {u"30 3m", nullptr, false, 0, 0, 0, 0},  // a bare number only at the end
      {u"y", nullptr, false, 0, 0, 0, 0},
      {u"~", nullptr, false, 0, 0, 0, 0},
      {u"9999999y", nullptr, false, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    DateValue v;
    ASSERT_EQ(v.ParseSpan(c.text), c.ok) << U16ToUtf8(c.text) << " -> " << DescribeDate(v);
    DateValue expected;
    if (c.ok) expected = DateValue{c.flags, c.year, c.month, c.day};
    EXPECT_EQ(v, expected) << U16ToUtf8(c.text) << " -> " << DescribeDate(v);
  }
  DateValue v;
  EXPECT_TRUE(v.ParseSpanUtf8("1y 1d"));
  EXPECT_EQ(v, (DateValue{Y | D, 1, 0, 1}));
}

TEST_F(DateParseTest, IsoTimestamps) {
  constexpr uint32_t H = DateValue::kHour, MI = DateValue::kMinute, S = DateValue::kSecond;
  const struct {
    const char* text;
    bool ok;
    uint32_t flags;
    int32_t year, month, day;
  } cases[] = {
      {"2016-01-21", true, YMD, 2016, 1, 21},
      {"2016-01-21T13:45:30", true, YMD | H | MI | S | 13 | (45u << 5) | (30u << 11), 2016, 1, 21},
      {"2016-01-21 09:05", true, YMD | H | MI | 9 | (5u << 5), 2016, 1, 21},
      {"2016-01-21T13:45:30.250Z", true, YMD | H | MI | S | 13 | (45u << 5) | (30u << 11), 2016, 1, 21},
      {"2016-01-21T00:00:00+01:00", true, YMD | H | MI | S, 2016, 1, 21},
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, YMD | H | MI | S | 8 | (49u << 5) | (37u << 11), 1994, 11, 6},
      {"Sunday, 06-Nov-1994 08:49:37 GMT", true, YMD | H | MI | S | 8 | (49u << 5) | (37u << 11), 1994, 11, 6},
      {"2016-01-21T24:00:00", false, 0, 0, 0, 0},
      {"2016-01-21T23:60", false, 0, 0, 0, 0},
      {"2016-13-01", false, 0, 0, 0, 0},
      {"2015-02-29", false, 0, 0, 0, 0},
      {"16-01-21", false, 0, 0, 0, 0},
      {"2016-01-21 x", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DateValue v;
    ASSERT_EQ(v.ParseIsoTimestamp(std::string_view(c.text)), c.ok) << c.text << " -> " << DescribeDate(v);
    DateValue expected;
    if (c.ok) expected = DateValue{c.flags, c.year, c.month, c.day};
    EXPECT_EQ(v, expected) << c.text << " -> " << DescribeDate(v);
  }
  // A time stamp with an odd hour is not a computed value for all its bit 0.
  DateValue v;
  ASSERT_TRUE(v.ParseIsoTimestamp(std::u16string_view(u"2016-01-21T13:00:00")));
  EXPECT_EQ(v.GetHour(), 13);
  EXPECT_FALSE(v.IsComputed());
}

// A year written in both reckonings ("1731/32", GEDCOM's dual year) is read
// as one year, the later: the date sorts and counts by it and is written
// back as it was given. A slash that does not join a year to the next one
// keeps its old meaning, and nothing else takes the second year for a month.
TEST_F(DateParseTest, DualYearsAreReadAsTheLaterYearAndWrittenAsGiven) {
  constexpr uint32_t DUAL = DateValue::kDualYear, ONE = DateValue::kDualYearOneDigit,
                     FOUR = DateValue::kDualYearFourDigits;
  const WrittenAsGiven cases[] = {
      {u"1601/02", true, DUAL | Y, 1602, 0, 0, "1601/02"},
      {u"FEB 1601/02", true, DUAL | Y | M, 1602, 2, 0, "Feb 1601/02"},
      {u"11 FEB 1731/32", true, DUAL | YMD, 1732, 2, 11, "11 Feb 1731/32"},
      {u"1699/00", true, DUAL | Y, 1700, 0, 0, "1699/00"},
      {u"31 DEC 1799/00", true, DUAL | YMD, 1800, 12, 31, "31 Dec 1799/00"},
      {u"1708/9", true, DUAL | ONE | Y, 1709, 0, 0, "1708/9"},
      {u"1 JAN 1700/1", true, DUAL | ONE | YMD, 1701, 1, 1, "1 Jan 1700/1"},
      {u"ABT 1731/32", true, ABT | DUAL | Y, 1732, 0, 0, "~1731/32"},
      {u"BEF 5 MAR 1748/49", true, BEF | DUAL | YMD, 1749, 3, 5, "<5 Mar 1748/49"},
      {u"AFT JAN 1699/00", true, AFT | DUAL | Y | M, 1700, 1, 0, ">Jan 1699/00"},
      {u"12 1731/32", true, DUAL | Y | M, 1732, 12, 0, "Dec 1731/32"},
      {u"29 FEB 1703/04", true, DUAL | YMD, 1704, 2, 29, "29 Feb 1703/04"},
      {u"999/00", true, DUAL | Y, 1000, 0, 0, "0999/00"},
      // the second year in full
      {u"1999/2000", true, DUAL | FOUR | Y, 2000, 0, 0, "1999/2000"},
      {u"1 MAR 1699/1700", true, DUAL | FOUR | YMD, 1700, 3, 1, "1 Mar 1699/1700"},
      // the slash keeps its other meanings
      {u"1850/05", true, Y | M, 1850, 5, 0, "May 1850"},
      {u"850/5/12", true, YMD, 850, 5, 12, "12 May 0850"},
      // not a date: ranges, a year that is not the next, a sign, a leap day of neither year
      {u"BET 1731/32 AND 1740", false, 0, 0, 0, 0, ""},
      {u"FROM 1731/32 TO 1735", false, 0, 0, 0, 0, ""},
      {u"1731/33", false, 0, 0, 0, 0, ""},
      {u"1731/32/05", false, 0, 0, 0, 0, ""},
      {u"1999/2001", false, 0, 0, 0, 0, ""},
      {u"1731/01732", false, 0, 0, 0, 0, ""},
      {u"-1731/32", false, 0, 0, 0, 0, ""},
      {u"29 FEB 1699/00", false, 0, 0, 0, 0, ""},
      {u"9999/00", false, 0, 0, 0, 0, ""},
      {u"1731/32 1733", false, 0, 0, 0, 0, ""},
  };
  for (const WrittenAsGiven& c : cases) ExpectReadAndWrittenAsGiven(c);
  // The Julian calendar in force reads and shows dual years as well.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarJulian);
  DateValue julian;
  ASSERT_TRUE(julian.Parse(u"1731/32"));
  EXPECT_EQ(julian, (DateValue{DUAL | Y, 1732, 0, 0}));
  std::u16string inJulian;
  julian.FormatInCalendar(inJulian);
  EXPECT_EQ(U16ToUtf8(inJulian), "1731/32");
  // Another calendar reads and shows the year it holds; the slash is no dual year there.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarHebrew);
  DateValue hebrew;
  EXPECT_FALSE(hebrew.Parse(u"5491/92") && (hebrew.flags & DUAL));
  DateValue dual{DateValue::kDualYear | Y, 1732, 0, 0};
  std::u16string shown;
  dual.FormatInCalendar(shown);
  EXPECT_EQ(shown.find(u'/'), std::u16string::npos) << U16ToUtf8(shown);
}

// A date GEDCOM marks as one of the Julian calendar ("@#DJULIAN@", the
// calendar of England before 1752, whose dual years are the usual case) is
// held as the same day of the Gregorian calendar, by which it sorts and
// counts, and is written back in the calendar and the form it was given in.
TEST_F(DateParseTest, JulianDatesAreHeldAsTheirGregorianDayAndWrittenAsGiven) {
  constexpr uint32_t DUAL = DateValue::kDualYear, FOUR = DateValue::kDualYearFourDigits, JUL = DateValue::kJulian;
  const WrittenAsGiven cases[] = {
      {u"@#DJULIAN@ 1601/02", true, JUL | DUAL | Y, 1602, 0, 0, "@#DJULIAN@ 1601/02"},
      {u"@#DJULIAN@ 11 FEB 1731/32", true, JUL | DUAL | YMD, 1732, 2, 22, "@#DJULIAN@ 11 Feb 1731/32"},
      {u"ABT @#DJULIAN@ 1699/1700", true, ABT | JUL | DUAL | FOUR | Y, 1700, 0, 0, "~@#DJULIAN@ 1699/1700"},
      {u"@#djulian@ 25 DEC 1642", true, JUL | YMD, 1643, 1, 4, "@#DJULIAN@ 25 Dec 1642"},
      {u"@#DJULIAN@ 4 OCT 1582", true, JUL | YMD, 1582, 10, 14, "@#DJULIAN@ 4 Oct 1582"},
      // a leap day the Julian calendar has and the Gregorian one has not
      {u"@#DJULIAN@ 29 FEB 1700", true, JUL | YMD, 1700, 3, 11, "@#DJULIAN@ 29 Feb 1700"},
      {u"BEF @#DJULIAN@ MAR 1748/49", true, BEF | JUL | DUAL | Y | M, 1749, 3, 0, "<@#DJULIAN@ Mar 1748/49"},
      // not a date: no year, a day the calendar has not, a second year that is not the next, no date at all
      {u"@#DJULIAN@ 11 FEB", false, 0, 0, 0, 0, ""},
      {u"@#DJULIAN@ 30 FEB 1700", false, 0, 0, 0, 0, ""},
      {u"@#DJULIAN@ 1731/33", false, 0, 0, 0, 0, ""},
      {u"@#DJULIAN@", false, 0, 0, 0, 0, ""},
      {u"@#DJULIAN 1731", false, 0, 0, 0, 0, ""},
      {u"@#DHEBREW@ 5780", false, 0, 0, 0, 0, ""},
  };
  for (const WrittenAsGiven& c : cases) {
    const DateValue v = ExpectReadAndWrittenAsGiven(c);
    if (!c.ok) continue;
    // The stored form keeps the calendar and the form of the second year.
    char encoded[kMaxEncodedDate];
    ASSERT_TRUE(EncodeDateText(encoded, c.shown, false)) << c.shown;
    DateValue decoded;
    ASSERT_TRUE(decoded.Decode(encoded)) << c.shown;
    EXPECT_EQ(decoded, v) << c.shown;
  }
  // With the Julian calendar in force the date is shown in it, without the escape.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarJulian);
  DateValue v;
  ASSERT_TRUE(v.Parse(u"@#DJULIAN@ 11 FEB 1731/32"));
  std::u16string shown;
  v.FormatInCalendar(shown);
  EXPECT_EQ(shown.find(u"@#"), std::u16string::npos) << U16ToUtf8(shown);
  EXPECT_NE(shown.find(u"1731/32"), std::u16string::npos) << U16ToUtf8(shown);
}
