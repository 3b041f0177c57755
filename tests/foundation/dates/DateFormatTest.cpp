// Writing dates and spans: every template letter, qualifier groups, quotes,
// native digits, derived templates, the calendars, the fixed document form,
// spans in figures and in words, and the report phrases.

#include <gtest/gtest.h>

#include <string>

#include "foundation/dates/DatePhrases.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/LocaleDates.h"
#include "support/DateFixture.h"

namespace {

using namespace testsupport::dateflags;

// Each test writes dates through the small helpers below, which give every call a fresh string and
// return UTF-8, so a failing comparison prints readable text. The formatter also draws on state
// outside the value: the date settings, the report's number words and the phrases. Tests change
// all three, and the fixture restores them, so no test depends on the order in which they run.
class DateFormatTest : public testsupport::FixedDateSettingsTest {
 protected:
  // Number words and phrases are registered apart from the date settings, so they are reset here
  // after the base class has done its part. Left in place, they would make a later test read
  // "12th" or "twelve" where it expects plain digits.
  void TearDown() override {
    FixedDateSettingsTest::TearDown();
    SetDateNumberWords(DateNumberWords{});
    ResetDatePhrases();
  }
};

// A null template makes the formatter choose one from the settings by the parts the value has.
std::string Template(const DateValue& v, const char16_t* templ) {
  std::u16string out;
  v.FormatTemplate(out, templ);
  return U16ToUtf8(out);
}

// Converts to the calendar in force before writing and adds the time of day if the value has one,
// neither of which the Template tests rely on.
std::string InCalendar(const DateValue& v, const char16_t* templ = nullptr) {
  std::u16string out;
  v.FormatInCalendar(out, templ);
  return U16ToUtf8(out);
}

std::string Span(const DateValue& v, bool shortForm = false) {
  std::u16string out;
  v.FormatSpan(out, shortForm);
  return U16ToUtf8(out);
}

// Only for spans that can be put in words. Negative and empty ones make the call return false, so
// the tests check those directly.
std::string DateInWords(const DateValue& v) {
  std::u16string out;
  EXPECT_TRUE(v.FormatSpanInWords(out));
  return U16ToUtf8(out);
}

// A report's number words that know only twelve.
bool Ordinal(int32_t n, bool inWords, std::u16string& out, void*) {
  // A refusal must come before anything is appended. For "DD" the formatter first asks for the
  // word and, when refused, asks again with inWords false: 5 is refused as a word and then comes
  // out as "5th".
  if (inWords) {
    if (n != 12) return false;
    out += u"twelfth";
    return true;
  }
  out += Utf8ToU16(std::to_string(n) + "th");
  return true;
}
// There is no second attempt for a cardinal: false makes the formatter write digits and report
// that it fell back.
bool Cardinal(int32_t n, std::u16string& out, void*) {
  if (n != 12) return false;
  out += u"twelve";
  return true;
}

}  // namespace

TEST_F(DateFormatTest, EveryTemplateLetter) {
  const DateValue tuesday{YMD, 1850, 2, 5};  // 5 February 1850 was a Tuesday
  // The value has no qualifier, so a bracket group yields its first alternative, "no" in
  // "[no|ca|bef|aft]". Outside a group, "]" and "|" are ordinary text. With no number words
  // registered, D, DD and DDD all come out as plain digits.
  const struct {
    const char16_t* templ;
    const char* expected;
  } cases[] = {
      {u"d", "5"},
      {u"dd", "05"},
      {u"ddd", "Tue"},
      {u"dddd", "Tuesday"},
      {u"ddddd", "Tuesday"},
      {u"M", "2"},
      {u"MM", "02"},
      {u"MMM", "Feb"},
      {u"MMMM", "February"},
      {u"y", "1850"},
      {u"yy", "1850"},
      {u"yyyyy", "1850"},
      {u"D", "5"},
      {u"DD", "5"},
      {u"DDD", "5"},
      {u"d.M.y", "5.2.1850"},
      {u"'d' \"MMM\" y", "d MMM 1850"},
      {u"dd 'of MMMM", "05 of MMMM"},  // an open quote runs to the end
      {u"dddd, MMMM d, yyyy", "Tuesday, February 5, 1850"},
      {u"[|~|<|>]y", "1850"},
      {u"[no|ca|bef|aft] y", "no 1850"},
      {u"x]|y", "x]|1850"},
  };
  for (const auto& c : cases) EXPECT_EQ(Template(tuesday, c.templ), c.expected) << U16ToUtf8(c.templ);

  // A year before the era, and a small year, keep four digits.
  EXPECT_EQ(Template(DateValue{Y | NEG, 44, 0, 0}, u"y"), "-0044");
  EXPECT_EQ(Template(DateValue{YMD, 5, 2, 3}, u"dddd d/M/y"), "Thursday 3/2/0005");
}

TEST_F(DateFormatTest, QualifierGroupsAndSigns) {
  // Alternatives in a group stand in the order none, about, before, after. A group with fewer
  // leaves the qualifier out altogether: "[|ca ]y" writes a "before" year as plain "1850".
  const struct {
    uint32_t qualifier;
    const char* group;
    const char* sign;
  } cases[] = {{0, "1850", "1850"}, {ABT, "~1850", "~1850"}, {BEF, "<1850", "<1850"}, {AFT, ">1850", ">1850"}};
  for (const auto& c : cases) {
    DateValue year{c.qualifier | Y, 1850, 0, 0};
    EXPECT_EQ(Template(year, u"[|~|<|>]y"), c.group);
    EXPECT_EQ(Template(year, nullptr), c.sign);  // without a template the sign comes first
  }
  // Missing alternatives are empty.
  EXPECT_EQ(Template(DateValue{BEF | Y, 1850, 0, 0}, u"[|ca ]y"), "1850");
  EXPECT_EQ(Template(DateValue{ABT | YMD, 1850, 5, 12}, u"[|ca. ]d MMM y"), "ca. 12 May 1850");
}

TEST_F(DateFormatTest, TemplatesByThePartsPresent) {
  // From the settings: "d MMM y" and the templates derived from it.
  EXPECT_EQ(Template(DateValue{YMD, 1850, 5, 12}, nullptr), "12 May 1850");
  EXPECT_EQ(Template(DateValue{Y | M, 1850, 5, 0}, nullptr), "May 1850");
  EXPECT_EQ(Template(DateValue{M | D, 0, 5, 12}, nullptr), "12 May");
  EXPECT_EQ(Template(DateValue{Y, 1850, 0, 0}, nullptr), "1850");
  EXPECT_EQ(Template(DateValue{M, 0, 5, 0}, nullptr), "May");
  // An empty year template writes the year in four digits.
  DateSettings s;
  // Copying the settings first keeps everything but the year template as it was. The sign is still
  // written in front of the bare year, hence ">0850".
  CopyDateSettings(s);
  s.templates.y.clear();
  SetDateSettings(s);
  EXPECT_EQ(Template(DateValue{Y | AFT, 850, 0, 0}, nullptr), ">0850");

  // An explicit template loses the fields of missing parts with their separators.
  EXPECT_EQ(Template(DateValue{Y | M, 1850, 5, 0}, u"dddd d MMMM y"), "May 1850");
  EXPECT_EQ(Template(DateValue{M | D, 0, 5, 12}, u"d MMM y"), "12 May");
  EXPECT_EQ(Template(DateValue{Y, 1850, 0, 0}, u"d MMM y"), "1850");
  EXPECT_EQ(Template(DateValue{Y | BEF, 1850, 0, 0}, u"[|~|<|>]y"), "<1850");
  // The only field here is a month the value lacks. The group survives its removal, and the year
  // is written although the template never asks for it.
  EXPECT_EQ(Template(DateValue{Y | BEF, 1850, 0, 0}, u"[|~|<|>]MMMM"), "<1850");
  // A weekday needs a full date; without one the day is written in two digits.
  EXPECT_EQ(Template(DateValue{M | D, 0, 5, 12}, u"dddd d MMM"), "12 12 May");
}

TEST_F(DateFormatTest, DerivedTemplates) {
  // A dropped field takes one neighbouring separator or literal with it: without the day, "d 'de'
  // MMMM 'de' yyyy" keeps only the second 'de'. A mark that follows a kept field stays, as the
  // last full stop in "yyyy. M." does, and so does a qualifier group.
  const struct {
    const char16_t* full;
    uint32_t parts;
    const char16_t* expected;
  } cases[] = {
      {u"d MMM yyyy", Y | M, u"MMM yyyy"},
      {u"d MMM yyyy", M | D, u"d MMM"},
      {u"d MMM yyyy", Y, u"yyyy"},
      {u"yyyy-MM-dd", Y | M, u"yyyy-MM"},
      {u"yyyy-MM-dd", M | D, u"MM-dd"},
      {u"yyyy-MM-dd", Y, u"yyyy"},
      {u"MMMM d, yyyy", Y | M, u"MMMM yyyy"},
      {u"MMMM d, yyyy", M | D, u"MMMM d"},
      {u"dddd, MMMM d, yyyy", Y | M, u"MMMM yyyy"},
      {u"[|ca |bef |aft ]d MMM yyyy", Y, u"[|ca |bef |aft ]yyyy"},
      {u"d 'de' MMMM 'de' yyyy", Y | M, u"MMMM 'de' yyyy"},
      {u"d 'de' MMMM 'de' yyyy", M | D, u"d 'de' MMMM"},
      {u"yyyy年M月d日", Y | M, u"yyyy年M月"},
      {u"yyyy年M月d日", M | D, u"M月d日"},
      {u"yyyy. M. d.", Y | M, u"yyyy. M."},
      {u"d/M/y", Y | M | D, u"d/M/y"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U16ToUtf8(DeriveDateTemplate(c.full, c.parts)), U16ToUtf8(c.expected)) << U16ToUtf8(c.full);

  // Two slots without a terminator, so the array must hold exactly two entries. The repeated colon
  // takes one slot, which leaves the second for the semicolon. Blanks and commas are not recorded,
  // so "d MMM, y" leaves the first slot zero.
  char16_t separators[2];
  FindTemplateSeparators(u"d:M:y;'x:'", separators);
  EXPECT_EQ(separators[0], u':');
  EXPECT_EQ(separators[1], u';');
  FindTemplateSeparators(u"d MMM, y", separators);
  EXPECT_EQ(separators[0], 0);
  EXPECT_TRUE(TemplateHasDayFirst(u"d/M/y"));
  // "dddd" is a weekday and does not count as the day. A template with neither day nor month, as
  // in the next check, counts as day first.
  EXPECT_FALSE(TemplateHasDayFirst(u"dddd, MMMM d, yyyy"));
  EXPECT_TRUE(TemplateHasDayFirst(u"yyyy"));
}

TEST_F(DateFormatTest, LocalePatternsBecomeTemplates) {
  // Locale patterns use other letters than templates: E is the weekday, any run of y becomes four,
  // and the era G goes together with its blank. Literal text moves into double quotes along with
  // the blanks around it, so the apostrophe of "o'clock" cannot end the quote and a literal "["
  // cannot open a qualifier group.
  const struct {
    const char16_t* pattern;
    const char16_t* expected;
  } cases[] = {
      {u"M/d/yy", u"M/d/yyyy"},
      {u"dd.MM.y", u"dd.MM.yyyy"},
      {u"y-MM-dd", u"yyyy-MM-dd"},
      {u"EEEE, MMMM d, y", u"dddd, MMMM d, yyyy"},
      {u"EEE d MMM y G", u"ddd d MMM yyyy"},
      {u"d 'de' MMMM 'de' y", u"d\" de \"MMMM\" de \"yyyy"},
      {u"y/M/d", u"yyyy/M/d"},
      {u"d. MMMMM y", u"d. MMM yyyy"},
      {u"'[' d ']'", u"\"[ \"d\" ]\""},
      {u"d 'o''clock' M y", u"d\" o'clock \"M yyyy"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U16ToUtf8(LocalePatternToDateTemplate(c.pattern)), U16ToUtf8(c.expected)) << U16ToUtf8(c.pattern);
  // The converted template writes the locale's literal text as text.
  EXPECT_EQ(Template(DateValue{YMD, 1850, 5, 12}, LocalePatternToDateTemplate(u"d 'de' MMMM 'de' y").c_str()),
            "12 de May de 1850");
}

TEST_F(DateFormatTest, DayInWordsFromTheRunningReport) {
  const DateValue twelfth{YMD, 1850, 5, 12};
  const DateValue fifth{YMD, 1850, 5, 5};
  // No report: digits, and the formatter says so.
  EXPECT_EQ(Template(twelfth, u"MMMM D"), "May 12");
  // The flag describes the latest call only. "D" asks for a report number and falls back, while
  // "d" asks for digits in the first place, so the same text leaves the flag false.
  EXPECT_TRUE(DateNumberFellBackToDigits());
  EXPECT_EQ(Template(twelfth, u"MMMM d"), "May 12");
  EXPECT_FALSE(DateNumberFellBackToDigits());

  DateNumberWords words;
  words.ordinal = Ordinal;
  words.cardinal = Cardinal;
  SetDateNumberWords(words);
  // The 5th of May shows the difference between the two callbacks: "DD" ends with a successful
  // "5th" and no fallback, whereas "DDD" has no cardinal for 5 and raises the flag.
  const struct {
    const DateValue* date;
    const char16_t* templ;
    const char* expected;
    bool fellBack;
  } cases[] = {
      {&twelfth, u"MMMM D", "May 12th", false},
      {&twelfth, u"the DD of MMMM", "the twelfth of May", false},
      {&fifth, u"the DD of MMMM", "the 5th of May", false},   // no word: as "D"
      {&twelfth, u"DDD MMMM", "twelve May", false},
      {&fifth, u"DDD MMMM", "5 May", true},                    // no cardinal: digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Template(*c.date, c.templ), c.expected) << U16ToUtf8(c.templ);
    EXPECT_EQ(DateNumberFellBackToDigits(), c.fellBack) << U16ToUtf8(c.templ);
  }
}

TEST_F(DateFormatTest, TimeOfDayFollowsTheDate) {
  DateValue v;
  ASSERT_TRUE(v.ParseIsoTimestamp(std::string_view("1850-02-05T09:07:30")));
  // The hour has no leading zero, the minutes keep theirs, and the seconds are not shown. The
  // second parse into the same value must clear the earlier time, or "@ 9:07" would appear again.
  EXPECT_EQ(InCalendar(v), "5 Feb 1850 @ 9:07");
  ASSERT_TRUE(v.ParseIsoTimestamp(std::string_view("1850-02-05")));
  EXPECT_EQ(InCalendar(v), "5 Feb 1850");
}

TEST_F(DateFormatTest, FixedDocumentFormReadsBothWays) {
  DateValue v;
  ASSERT_TRUE(v.Parse(u"12 May 1850"));
  EXPECT_EQ(InCalendar(v), "12 May 1850");
  ASSERT_TRUE(v.Parse(u"12 MAY 1850"));
  EXPECT_EQ(InCalendar(v), "12 May 1850");

  DateSettings inner;
  // The call hands the settings that were in force to inner, which is why setting inner again
  // further down brings back "May" in mixed case.
  UseFixedDateSettings(inner, true);  // capitals, as the GEDCOM export writes
  EXPECT_EQ(InCalendar(v), "12 MAY 1850");
  EXPECT_EQ(InCalendar(DateValue{ABT | Y | M, 1850, 9, 0}), "~SEP 1850");
  DateValue back;
  ASSERT_TRUE(back.Parse(u"12 MAY 1850"));
  EXPECT_EQ(back, v);
  ASSERT_TRUE(back.Parse(u"12 May 1850"));
  EXPECT_EQ(back, v);
  SetDateSettings(inner);
  EXPECT_EQ(InCalendar(v), "12 May 1850");
}

TEST_F(DateFormatTest, CalendarsLanguagesAndDigits) {
  const DateValue passover{YMD, 1850, 3, 28};  // 15 Nisan 5610, a Thursday
  const DateValue adar2{YMD, 1851, 3, 5};      // 1 Adar II 5611

  // A setting is selected by the first command number of its group plus the id. Choosing a
  // calendar can also change the language, so the order of the selections in this test matters.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarHebrew);
  EXPECT_EQ(InCalendar(passover), "15 Nisan 5610");
  EXPECT_EQ(InCalendar(adar2), "1 AdarII 5611");
  EXPECT_EQ(InCalendar(DateValue{ABT | Y | M, 1850, 3, 0}), "~Nisan 5610");
  // The weekday is that of the stored day, named from Monday.
  EXPECT_EQ(InCalendar(passover, u"dddd d MMMM yyyy"), "YomChamishi 15 Nisan 5610");
  std::u16string round;
  passover.FormatInCalendar(round);
  DateValue back;
  // The text is read in the calendar that wrote it. Reading it after switching calendars would
  // take 5610 for a year of the other calendar.
  ASSERT_TRUE(back.Parse(round));
  EXPECT_EQ(back, passover);
  ASSERT_TRUE(back.Parse(Utf8ToU16(InCalendar(adar2))));
  EXPECT_EQ(back, adar2);

  SelectDateSetting(kDateCmdLanguageFirst + 4);  // Hebrew in Hebrew script
  EXPECT_EQ(InCalendar(passover), "5610 ניסן 15");
  EXPECT_EQ(InCalendar(adar2, u"dddd"), "יום\u00a0רביעי");

  SelectDateSetting(kDateCmdCalendarFirst + kCalendarJulian);
  EXPECT_EQ(GetDateSettings().languageId, 1);  // leaving the Hebrew calendar leaves Hebrew
  // In 1850 the Julian calendar runs 12 days behind the Gregorian one, so 12 May becomes 30 April.
  EXPECT_EQ(InCalendar(DateValue{YMD, 1850, 5, 12}), "30 Apr 1850");

  SelectDateSetting(kDateCmdCalendarFirst + kCalendarKorean);
  // Korean years are the Gregorian year plus 2333 (1850 gives 4183) and Thai years plus 543
  // (2393). Day and month stay as they are in both.
  EXPECT_EQ(InCalendar(DateValue{YMD, 1850, 5, 12}), "12 May 4183");

  SelectDateSetting(kDateCmdCalendarFirst + kCalendarThai);
  EXPECT_EQ(InCalendar(DateValue{YMD, 1850, 5, 12}), "๑๒ พ.ค. ๒๓๙๓");
  EXPECT_EQ(InCalendar(DateValue{YMD, 1850, 5, 12}, u"dddd d MMMM y"), "อาทิตย์ ๑๒ พฤษภาคม ๒๓๙๓");
  std::u16string year;
  DateValue{ABT | Y, 1850, 0, 0}.FormatYear(year);
  EXPECT_EQ(U16ToUtf8(year), "~๒๓๙๓");
  year.clear();
  // With no year to write, the given text takes its place.
  DateValue{}.FormatYear(year, u"spring");
  EXPECT_EQ(U16ToUtf8(year), "spring");
}

TEST_F(DateFormatTest, TemplateSetsEnglishAndIsoForms) {
  // The order is full date, year with month, year alone, month with day. "year" has to be quoted
  // because y is a template letter.
  DateTemplateSet set{u"MMMM D, yyyy", u"MMMM yyyy", u"'year' yyyy", u"MMMM D"};
  // These templates have no qualifier group, so the set writes "about 12 May" without its sign,
  // while the English form keeps it. The ISO form also drops qualifiers, fills missing parts with
  // zeros and keeps only the minus of a year before the era.
  const struct {
    DateValue date;
    const char* set;
    const char* english;
    const char* iso;
  } cases[] = {
      {DateValue{YMD, 1850, 5, 12}, "May 12, 1850", "12 May 1850", "1850-05-12"},
      {DateValue{ABT | YMD, 1850, 5, 12}, "May 12, 1850", "~12 May 1850", "1850-05-12"},
      {DateValue{Y | M, 1850, 5, 0}, "May 1850", "May 1850", "1850-05-00"},
      {DateValue{BEF | Y, 1850, 0, 0}, "year 1850", "<1850", "1850-00-00"},
      {DateValue{M | D, 0, 5, 12}, "May 12", "12 May", "0000-05-12"},
      {DateValue{NEG | Y, 44, 0, 0}, "year -0044", "-0044", "-0044-00-00"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    c.date.FormatWithTemplateSet(out, set);
    EXPECT_EQ(U16ToUtf8(out), c.set);
    std::string english, iso;
    c.date.FormatEnglish(english);
    c.date.FormatIso(iso);
    EXPECT_EQ(english, c.english);
    EXPECT_EQ(iso, c.iso);
  }
  std::u16string empty;
  DateValue{}.FormatInCalendar(empty);
  DateValue{}.FormatWithTemplateSet(empty, set);
  EXPECT_TRUE(empty.empty());
  set.y.clear();
  std::u16string year;
  DateValue{Y, 1850, 0, 0}.FormatWithTemplateSet(year, set);
  EXPECT_EQ(U16ToUtf8(year), "1850");

  TextBuffer buffer;
  DateValue{YMD, 1850, 5, 12}.FormatInCalendar(buffer);
  // The buffer counts its length in bytes, two for each UTF-16 unit, so it is halved to get the
  // number of characters.
  EXPECT_EQ(U16ToUtf8(std::u16string(buffer.GetWideChars(), static_cast<size_t>(buffer.GetLength()) / 2)),
            "12 May 1850");
}

TEST_F(DateFormatTest, SpanTexts) {
  // A year alone is a bare number, and a gap between years and days is filled with "0m". The short
  // form gives years, or else months, and never days, so 5 days becomes "0"; it drops the
  // qualifier but keeps the minus.
  const struct {
    DateValue span;
    const char* full;
    const char* shortForm;
  } cases[] = {
      {DateValue{Y, 30, 0, 0}, "30", "30"},
      {DateValue{Y | M, 30, 2, 0}, "30y 2m", "30"},
      {DateValue{Y | M | D, 30, 2, 5}, "30y 2m 5d", "30"},
      {DateValue{Y | D, 30, 0, 5}, "30y 0m 5d", "30"},
      {DateValue{M, 0, 2, 0}, "2m", "2m"},
      {DateValue{M | D, 0, 2, 5}, "2m 5d", "2m"},
      {DateValue{D, 0, 0, 5}, "5d", "0"},
      {DateValue{}, "0", "0"},
      {DateValue{ABT | NEG | M | D, 0, 2, 3}, "~-2m 3d", "-2m"},
      {DateValue{BEF | Y | M, 0, 11, 0}, "<11m", "11m"},
      {DateValue{YMD, 0, 0, 9}, "9d", "0"},
      {DateValue{YMD, 30, 0, 0}, "30", "30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Span(c.span), c.full);
    EXPECT_EQ(Span(c.span, true), c.shortForm);
    // The full form reads back as the same span.
    DateValue back;
    ASSERT_TRUE(back.ParseSpan(Utf8ToU16(c.full))) << c.full;
    if (c.span.year || c.span.month || c.span.day) {
      EXPECT_EQ(back.GetQualifier(), c.span.GetQualifier()) << c.full;
      // The amounts are compared instead of the whole values, because the text does not keep which
      // zero parts were known: year, month and day flags with 0, 0, 9 are written as "9d", which
      // names days only. Packed, 30y 2m 5d is 300205.
      EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, c.span.year * 10000 + c.span.month * 100 + c.span.day)
          << c.full;
    }
  }
  SelectDateSetting(kDateCmdLanguageFirst + 7);
  EXPECT_EQ(Span(DateValue{Y | M, 30, 2, 0}), "๓๐y ๒m");
}

TEST_F(DateFormatTest, SpansInWords) {
  EXPECT_EQ(DateInWords(DateValue{Y | M | D, 1, 2, 3}), "1 year, 2 months and 3 days");
  EXPECT_EQ(DateInWords(DateValue{Y, 2, 0, 0}), "2 years");
  EXPECT_EQ(DateInWords(DateValue{Y | M, 2, 1, 0}), "2 years and 1 month");
  EXPECT_EQ(DateInWords(DateValue{Y | D, 1, 0, 5}), "1 year and 5 days");
  EXPECT_EQ(DateInWords(DateValue{M | D, 0, 3, 1}), "3 months and 1 day");
  std::u16string out;
  // A refused span must leave the output untouched, which the check for an empty string confirms
  // after both calls.
  EXPECT_FALSE((DateValue{NEG | Y, 2, 0, 0}).FormatSpanInWords(out));
  EXPECT_FALSE(DateValue{}.FormatSpanInWords(out));
  EXPECT_TRUE(out.empty());

  // A language's formats: words for numbers, quoted text, and a format that
  // cannot be filled leaves its part out.
  DateNumberWords words;
  words.cardinal = Cardinal;
  SetDateNumberWords(words);
  DatePhrases phrases;
  phrases.span.days = u"{N} 'jours {}'";
  // "{x}" names nothing that can be filled, so the months drop out and the join for months and
  // days is not used either: 3 months and 12 days is written as the days alone.
  phrases.span.months = u"{x} mois";
  phrases.span.joinMD = u"{1} + {0}";
  // "{{" writes one brace, and a closing brace outside a field is plain text, so "{{}}" comes out
  // as "{}}". The two "{}" then take the parts in order.
  phrases.span.joinYD = u"{{}} {} et {}";
  SetDatePhrases(phrases);
  EXPECT_EQ(DateInWords(DateValue{D, 0, 0, 12}), "twelve jours {}");
  EXPECT_EQ(DateInWords(DateValue{D, 0, 0, 13}), "13 jours {}");
  EXPECT_EQ(DateInWords(DateValue{M | D, 0, 3, 12}), "twelve jours {}");
  EXPECT_EQ(DateInWords(DateValue{Y | D, 1, 0, 12}), "{}} 1 year et twelve jours {}");
  phrases.span.numbersInDigits = true;
  SetDatePhrases(phrases);
  EXPECT_EQ(DateInWords(DateValue{D, 0, 0, 12}), "12 jours {}");
  ResetDatePhrases();
  // The cardinal callback is still registered and knows twelve, yet the standard phrases write
  // digits.
  EXPECT_EQ(DateInWords(DateValue{D, 0, 0, 12}), "12 days");

  // The largest unit the span knows.
  const struct {
    DateValue span;
    const char* expected;
  } largest[] = {{DateValue{Y | M, 0, 3, 0}, "3 months"},
                 {DateValue{Y | M | D, 2, 3, 4}, "2 years"},
                 {DateValue{Y | M | D, 0, 0, 1}, "1 day"},
                 {DateValue{Y, 0, 0, 0}, "0 years"},
                 {DateValue{NEG | Y, 1, 0, 0}, "1 year"}};
  for (const auto& c : largest) {
    std::u16string text;
    EXPECT_TRUE(c.span.FormatSpanLargestUnit(text));
    EXPECT_EQ(U16ToUtf8(text), c.expected);
  }
}

TEST_F(DateFormatTest, ReportPhrases) {
  const DateValue may12{YMD, 1850, 5, 12};
  const DateValue year1900{Y, 1900, 0, 0};
  std::u16string out;
  FormatDateNarrative(may12, out);
  EXPECT_EQ(U16ToUtf8(out), " on May 12, 1850");
  // The report functions append to the string, so it is cleared before each call. The phrase
  // brings its own leading blank, ready to follow a sentence.
  out.clear();
  FormatDateNarrative(year1900, out);
  EXPECT_EQ(U16ToUtf8(out), " in year 1900");

  DateNumberWords words;
  words.ordinal = Ordinal;
  SetDateNumberWords(words);
  const struct {
    DateValue from;
    const char16_t* fromText;
    DateValue until;
    const char16_t* untilText;
    const char* expected;
  } ranges[] = {
      {may12, nullptr, DateValue{}, nullptr, " since May 12th, 1850"},
      {may12, nullptr, year1900, nullptr, " from May 12th, 1850 to year 1900"},
      {DateValue{}, nullptr, year1900, nullptr, " until year 1900"},
      {DateValue{}, u"spring 1850", DateValue{}, nullptr, " since spring 1850"},
      {DateValue{}, nullptr, DateValue{}, nullptr, ""},
  };
  // Which ends are present decides the wording: start only "since", both "from ... to", end only
  // "until", neither nothing at all. A free text counts as an end when its date is empty.
  for (const auto& r : ranges) {
    out.clear();
    FormatDateRange(r.from, r.fromText, r.until, r.untilText, out);
    EXPECT_EQ(U16ToUtf8(out), r.expected);
  }

  out.clear();
  FormatDateLong(may12, out);
  // The ordinal callback is still registered here, but the long form writes a plain 12, not "12th"
  // as the ranges do.
  EXPECT_EQ(U16ToUtf8(out), "Sunday, May 12, 1850");
  out.clear();
  FormatDateLong(year1900, out);
  EXPECT_EQ(U16ToUtf8(out), "1900");
  out.clear();
  FormatDateShort(may12, out);
  EXPECT_EQ(U16ToUtf8(out), "12 May 1850");

  const std::u16string args[2] = {u"A", u"B"};
  out.clear();
  EXPECT_TRUE(FillDateTemplate(u"{1} before {0}, {{}", args, 2, out));
  EXPECT_EQ(U16ToUtf8(out), "B before A, {}");
  // The third "{}" asks for an argument beyond the two given. A failed fill must not leave the
  // part already built, so the last check finds the earlier text unchanged.
  EXPECT_FALSE(FillDateTemplate(u"{} {} {}", args, 2, out));
  EXPECT_FALSE(FillDateTemplate(u"{a}", args, 2, out));
  EXPECT_EQ(U16ToUtf8(out), "B before A, {}");
}
