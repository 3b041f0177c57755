// The program-wide date settings: the menu commands and their knock-on
// choices, the templates and their user mark, the locale's names and digits,
// the fixed document form and the settings a report brings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "support/DateFixture.h"

namespace {

using testsupport::dateflags::YMD;

// Each test starts from the fixed form, the Gregorian calendar with language 1, and may change the
// settings, the locale and the hook, which outlive a single test. Whatever a test alters beyond
// the settings block has to be put back here.
class DateSettingsTest : public testsupport::FixedDateSettingsTest {
 protected:
  void TearDown() override {
    // The hook goes first: the last test hands it the address of a local variable, which is gone
    // by now, so a settings change made later in the teardown must not reach it.
    SetDateSettingsChangeHook(nullptr, nullptr);
    SetDateLocaleId("en_US");
    FixedDateSettingsTest::TearDown();
  }
};

// With a null template the settings in force choose one by the parts the date has, so a year alone
// takes the year template and a full date the d-M-y one.
std::string Format(const DateValue& v, const char16_t* templ = nullptr) {
  std::u16string out;
  v.FormatInCalendar(out, templ);
  return U16ToUtf8(out);
}

// The ids come out in menu order, calendar before language before 4400, so the expected lists have
// to be written in that order too.
std::vector<int32_t> CheckedItems() {
  std::vector<int32_t> ids;
  for (const DateMenuItem& item : BuildDateMenu())
    if (item.checked) ids.push_back(item.id);
  return ids;
}

}  // namespace

// The rows build on each other: every command acts on the calendar and language left by the row
// above, so inserting or moving a row changes what the later ones must expect. A command is 4240
// plus the calendar id or 4300 plus the language id.
TEST_F(DateSettingsTest, CalendarAndLanguageCommandsPullEachOther) {
  const struct {
    int32_t command;
    int32_t calendar, language;
  } steps[] = {
      {4242, kCalendarHebrew, 3},  // the Hebrew calendar brings Hebrew (English)
      {4304, kCalendarHebrew, 4},  // a Hebrew language keeps it
      {4242, kCalendarHebrew, 4},  // and is kept by it
      {4240, kCalendarGregorian, 1},  // leaving the Hebrew calendar leaves Hebrew for English
      {4302, kCalendarGregorian, 2},
      {4245, kCalendarThai, 7},    // the Thai calendar brings Thai
      {4303, kCalendarHebrew, 3},  // a Hebrew language brings the Hebrew calendar
      {4245, kCalendarThai, 7},
      {4241, kCalendarJulian, 7},
      {4244, kCalendarKorean, 7},
      {4243, kCalendarGregorian, 7},  // no calendar 3: Gregorian
      {4299, kCalendarGregorian, 7},
      {4305, kCalendarGregorian, 0},  // no language 5: the locale's
      {4301, kCalendarGregorian, 1},
      {4230, kCalendarGregorian, 1},  // "Clear Date" is not a setting
      {12, kCalendarGregorian, 1},
  };
  // Traced from 0/1: 4242 gives 2/3, 4304 gives 2/4, a second 4242 leaves 2/4, and 4240 falls back
  // to 0/1. Only the Hebrew languages are dropped with their calendar; Thai stays through Julian,
  // Korean and Gregorian.
  for (const auto& step : steps) {
    SelectDateSetting(step.command);
    const DateSettings& s = GetDateSettings();
    EXPECT_EQ(s.calendarId, step.calendar) << step.command;
    EXPECT_EQ(s.languageId, step.language) << step.command;
    EXPECT_EQ(s.Calendar().id, step.calendar) << step.command;
    // The Hebrew calendar has a thirteenth month in leap years, so the limit follows the calendar
    // and not the language.
    EXPECT_EQ(s.maxMonth, step.calendar == kCalendarHebrew ? 13 : 12) << step.command;
  }
  // Start-up applies the stored pair in one step: Hebrew language, Hebrew calendar.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarGregorian, kDateCmdLanguageFirst + 4);
  // The two commands contradict each other, and the language wins because a Hebrew language brings
  // its calendar with it.
  EXPECT_EQ(GetDateSettings().calendarId, kCalendarHebrew);
  EXPECT_EQ(GetDateSettings().languageId, 4);
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "yyyy MMM d");
  // The current year is kept in the years of the chosen calendar. The expected value adds 3760,
  // and one more from September on: May 1850 would give 5610 and October 1850 would give 5611.
  EXPECT_EQ(GetDateSettings().currentYear, DateValue::Today().year + 3760 + (DateValue::Today().month >= 9));
}

TEST_F(DateSettingsTest, MenuItems) {
  std::vector<DateMenuItem> items = BuildDateMenu();
  // An entry with id 0 and no text is a separator. The ids have gaps, since there is no calendar 3
  // and no language 5 or 6, so an id cannot be worked out from a position in the menu.
  const struct {
    int32_t id;
    const char* text;
  } expected[] = {{4230, "Clear Date"},
                  {0, nullptr},
                  {4240, "Gregorian Calendar"},
                  {4241, "Julian Calendar"},
                  {4242, "Hebrew Calendar"},
                  {4244, "Korean Calendar"},
                  {4245, "Thai Buddhist Calendar"},
                  {0, nullptr},
                  {4300, "Default Language (from Control Panel)"},
                  {4301, "English"},
                  {4302, "French"},
                  {4303, "Hebrew (English)"},
                  {4304, "Hebrew"},
                  {4307, "Thai"},
                  {0, nullptr},
                  {4400, "Use Date Format from Control Panel"}};
  // This has to stop the test on a mismatch, because the loop below indexes the expected table by
  // the size of the real menu.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].id, expected[i].id);
    if (expected[i].text) { EXPECT_EQ(U16ToUtf8(items[i].text), expected[i].text); }
    else { EXPECT_EQ(items[i].text, nullptr); }
  }
  // The fixed form is not the user's template: 4400 is checked.
  EXPECT_EQ(CheckedItems(), (std::vector<int32_t>{4240, 4301, 4400}));
  SelectDateSetting(4245);
  // One command moves two check marks, as the Thai calendar pulls language 7. It also clears 4400,
  // because the template that comes with the language counts as the user's.
  EXPECT_EQ(CheckedItems(), (std::vector<int32_t>{4245, 4307}));
  SelectDateSetting(4400);
  EXPECT_EQ(CheckedItems(), (std::vector<int32_t>{4245, 4307, 4400}));
}

TEST_F(DateSettingsTest, TemplatesAndTheUserMark) {
  // A language chosen from the menu brings its template, marked as the user's.
  SelectDateSetting(kDateCmdLanguageFirst + 2);
  // The shorter templates are cut from the full one: without the day it leaves "MMM yyyy", without
  // the year "d MMM".
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "d MMM yyyy");
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ym), "MMM yyyy");
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.md), "d MMM");
  EXPECT_EQ(U16ToUtf8(DateTemplateForSaving()), "d MMM yyyy");
  // 4400: the locale's short date format, no longer the user's.
  SelectDateSetting(kDateCmdLocaleFormat);
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "M/d/yyyy");
  // Only a template with the user's mark is handed out for saving; an empty string means the
  // locale's format is in use.
  EXPECT_EQ(DateTemplateForSaving(), u"");
  EXPECT_EQ(GetDateSettings().languageId, 2);

  // A stored template: accepted with d, M and y in at most 70 characters.
  EXPECT_TRUE(IsAcceptableDateTemplate(u"d/M/y"));
  EXPECT_FALSE(IsAcceptableDateTemplate(u"d/M"));
  // The letters are case-sensitive: capital D and Y do not count as day and year.
  EXPECT_FALSE(IsAcceptableDateTemplate(u"D/M/Y"));
  // Five characters plus 65 full stops make exactly 70, the longest length accepted; one more is
  // refused below.
  std::u16string seventy = u"d M y" + std::u16string(65, u'.');
  EXPECT_TRUE(IsAcceptableDateTemplate(seventy));
  EXPECT_FALSE(IsAcceptableDateTemplate(seventy + u"."));
  EXPECT_FALSE(SetUserDateTemplate(u"MMMM"));
  // A refused template changes nothing, so the locale's format is still in force.
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "M/d/yyyy");
  ASSERT_TRUE(SetUserDateTemplate(u"dd.MM.yyyy"));
  // Dropping the day also drops the separator behind it, so no leading full stop is left.
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ym), "MM.yyyy");
  EXPECT_EQ(U16ToUtf8(DateTemplateForSaving()), "dd.MM.yyyy");
  // The locale's language keeps the template; a language of its own replaces it.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarGregorian, kDateCmdLanguageFirst + 0);
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "dd.MM.yyyy");
  EXPECT_EQ(U16ToUtf8(DateTemplateForSaving()), "dd.MM.yyyy");
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarGregorian, kDateCmdLanguageFirst + 1);
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "d MMM yyyy");

  // Putting back a copied block puts back the mark with it, so that writing
  // a document in the fixed form does not forget the user's template.
  ASSERT_TRUE(SetUserDateTemplate(u"yyyy-MM-dd"));
  // The call copies the settings in force into the block before it installs the fixed form, so the
  // block needs no filling beforehand.
  DateSettings saved;
  UseFixedDateSettings(saved, false);
  EXPECT_EQ(DateTemplateForSaving(), u"");
  SetDateSettings(saved);
  EXPECT_EQ(U16ToUtf8(DateTemplateForSaving()), "yyyy-MM-dd");

  // Without any template the locale's short date format is taken, whatever the language.
  DateSettings bare;
  CopyDateSettings(bare);
  bare.templates = DateTemplateSet{};
  SetDateSettings(bare);
  // The same command gave "d MMM yyyy" at the top of this test. The emptied template set is what
  // makes the difference here.
  SelectDateSetting(kDateCmdLanguageFirst + 2);
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "M/d/yyyy");
}

TEST_F(DateSettingsTest, TheLocaleGivesNamesDigitsAndFormat) {
  // The locale's language keeps the template in force; 4400 takes the locale's.
  SetDateLocaleId("fr_FR");
  // Language 0 stands for the locale's own language, so names and digits come from the locale
  // while the fixed form's template stays.
  SelectDateSetting(kDateCmdLanguageFirst + 0);
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "d MMM y");
  SelectDateSetting(kDateCmdLocaleFormat);
  const DateSettings& s = GetDateSettings();
  EXPECT_EQ(U16ToUtf8(s.names.monthLong[0]), "janvier");
  // Weekdays are counted from Monday, so Sunday is index 6. Months have thirteen slots, and the
  // last stays empty outside the Hebrew names.
  EXPECT_EQ(U16ToUtf8(s.names.dayLong[0]), "lundi");
  EXPECT_EQ(U16ToUtf8(s.names.dayLong[6]), "dimanche");
  EXPECT_TRUE(s.names.monthLong[12].empty());
  EXPECT_EQ(U16ToUtf8(s.templates.ymd), "dd/MM/yyyy");
  DateValue v;
  ASSERT_TRUE(v.Parse(u"12 janv. 1850"));  // a short name with its full stop
  EXPECT_EQ(v, (DateValue{YMD, 1850, 1, 12}));
  // The capital F shows that names are matched without regard to case, as the locale itself writes
  // "février".
  ASSERT_TRUE(v.Parse(u"12 Février 1850"));
  EXPECT_EQ(Format(v), "12/02/1850");
  EXPECT_EQ(Format(v, u"dddd d MMMM y"), "mardi 12 février 1850");
  ASSERT_TRUE(v.Parse(u"05/03"));  // day first, as the locale writes dates
  // Day and month are checked in one number: 5 March gives 5 * 100 + 3 = 503, while month-first
  // reading would give 305.
  EXPECT_EQ(v.day * 100 + v.month, 503);

  SetDateLocaleId("ar_EG");
  SelectDateSetting(kDateCmdLanguageFirst + 0);
  EXPECT_EQ(GetDateSettings().firstDigit, 0x0660);
  EXPECT_EQ(GetDateSettings().lastDigit, 0x0669);
  ASSERT_TRUE(v.Parse(u"١٢/٥/١٨٥٠"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 12}));

  SetDateLocaleId("de_DE");
  // Language 0 is still in force, so the digits follow the new locale as well, without the
  // language being chosen again.
  SelectDateSetting(kDateCmdLocaleFormat);
  EXPECT_EQ(GetDateSettings().firstDigit, u'0');
  EXPECT_EQ(U16ToUtf8(GetDateSettings().templates.ymd), "dd.MM.yyyy");
}

TEST_F(DateSettingsTest, LanguageRecords) {
  DateNames names;
  // The same names object is loaded three times, so each load has to replace what the record
  // before it left behind, including slots the new record leaves empty.
  LoadDateNames(*GetDateLanguage(2), names);
  EXPECT_EQ(U16ToUtf8(names.monthLong[9]), "Octobre");
  EXPECT_EQ(U16ToUtf8(names.monthShort[1]), "Fév");
  EXPECT_EQ(U16ToUtf8(names.dayShort[0]), "Lun");
  EXPECT_TRUE(names.monthLong[12].empty());
  LoadDateNames(*GetDateLanguage(4), names);
  // Hebrew months are counted from Nissan, which puts the two Adars at indexes 11 and 12.
  EXPECT_EQ(U16ToUtf8(names.monthLong[12]), "אדרב");
  EXPECT_TRUE(names.monthShort[0].empty());
  EXPECT_EQ(names.dayLong[0], u"יום\u00a0שני");  // a no-break space inside
  LoadDateNames(*GetDateLanguage(3), names);
  EXPECT_EQ(U16ToUtf8(names.monthLong[11]), "AdarI");
  EXPECT_EQ(U16ToUtf8(names.dayLong[6]), "YomRishon");
  EXPECT_EQ(GetDateLanguage(7)->firstNativeDigit, 0x0E50);
  // The locale's language has no record, and neither has an unused id. Both give null, so a caller
  // must check before loading names.
  EXPECT_EQ(GetDateLanguage(0), nullptr);
  EXPECT_EQ(GetDateLanguage(5), nullptr);
}

TEST_F(DateSettingsTest, FixedFormCopiesOutAndCapitalises) {
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarThai);
  DateSettings saved;
  UseFixedDateSettings(saved, true);
  EXPECT_EQ(saved.calendarId, kCalendarThai);
  EXPECT_EQ(saved.languageId, 7);
  const DateSettings& s = GetDateSettings();
  EXPECT_EQ(s.calendarId, kCalendarGregorian);
  EXPECT_EQ(U16ToUtf8(s.templates.ymd), "d MMM y");
  // English has "May" as both the short and the long name, so this month shows that only the short
  // names are put in capitals.
  EXPECT_EQ(U16ToUtf8(s.names.monthShort[4]), "MAY");
  EXPECT_EQ(U16ToUtf8(s.names.monthLong[4]), "May");
  EXPECT_EQ(s.firstDigit, u'0');
  EXPECT_EQ(Format(DateValue{YMD, 1850, 5, 12}), "12 MAY 1850");
  SetDateSettings(saved);
  EXPECT_EQ(GetDateSettings().calendarId, kCalendarThai);
  // The saved block brings back calendar, names and digits together: 1850 + 543 = 2393, written in
  // Thai digits.
  EXPECT_EQ(Format(DateValue{YMD, 1850, 5, 12}), "๑๒ พ.ค. ๒๓๙๓");
}

TEST_F(DateSettingsTest, ReportSettings) {
  DateSettings saved;
  CopyDateSettings(saved);
  ReportDateSettings report;
  report.calendar = u"julian";
  // The lists may be shorter than a full year or week; the dates below use names that are given,
  // apart from the short name for March.
  report.months = {u"Ianuarius", u"Februarius", u"Martius", u"Aprilis", u"Maius"};
  report.monthsShort = {u"Ian", u"Feb"};
  report.weekdays = {u"dies Lunae"};
  report.fmtYMD = u"d MMMM y";
  report.fmtY = u"'anno' y";
  report.digits = u"0123456789";
  EXPECT_TRUE(ApplyReportDateSettings(report));
  const DateSettings& s = GetDateSettings();
  EXPECT_EQ(s.calendarId, kCalendarJulian);
  EXPECT_EQ(s.languageId, 1);  // the language stays
  // A DateValue holds the Gregorian date and is converted when written. The Julian calendar is 12
  // days behind in 1850, so 12 May becomes 30 April.
  EXPECT_EQ(Format(DateValue{YMD, 1850, 5, 12}), "30 Aprilis 1850");
  EXPECT_EQ(Format(DateValue{DateValue::kYear, 1850, 0, 0}), "anno 1850");
  // Without a day there is nothing to convert exactly, so month 5 stays the fifth month. The
  // template is the full one with its day cut off.
  EXPECT_EQ(Format(DateValue{DateValue::kYear | DateValue::kMonth, 1850, 5, 0}), "Maius 1850");
  EXPECT_EQ(Format(DateValue{YMD, 1850, 4, 1}, u"dddd MMM"), "dies Lunae Mar");
  DateValue v;
  ASSERT_TRUE(v.Parse(u"1 Maius 1850"));
  // Parsing converts the other way: 1 May Julian plus 12 days is stored as 13 May.
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 13}));

  report = ReportDateSettings{};
  report.calendar = u"Mayan";
  report.digits = u"٠١٢٣٤٥٦٧٨٩";
  // An unknown calendar name gives false, but the rest of the report is still applied: the
  // calendar falls back to Gregorian and the digits are taken over.
  EXPECT_FALSE(ApplyReportDateSettings(report));
  EXPECT_EQ(GetDateSettings().calendarId, kCalendarGregorian);
  EXPECT_EQ(GetDateSettings().firstDigit, 0x0660);
  report = ReportDateSettings{};
  EXPECT_TRUE(ApplyReportDateSettings(report));  // an empty name is the Gregorian calendar
  SetDateSettings(saved);
  EXPECT_EQ(Format(DateValue{YMD, 1850, 5, 12}), "12 May 1850");
}

TEST_F(DateSettingsTest, ReportSettingsFromXml) {
  const char text[] =
      "<Settings><Calendar>Hebrew</Calendar>"
      "<Months><M S=\"Nis\">Nissan</M><!-- a note --><M>Iyar</M></Months>"
      "<Weekdays><D S=\"Mo\">Montag</D></Weekdays>"
      "<FmtDateDefault><FmtYMD>d MMMM yyyy</FmtYMD><FmtY>[|ca. ]y</FmtY></FmtDateDefault>"
      "<Digits>0123456789</Digits></Settings>";
  XmlDocument doc;
  // The array's closing zero byte is not part of the document, hence the size less one. A result
  // of 0 means the text was parsed.
  ASSERT_EQ(doc.ParseBytes(text, static_cast<int32_t>(sizeof text - 1)), 0u);
  const XmlNode* settings = doc.GetRoot("Settings");
  ASSERT_NE(settings, nullptr);
  DateSettings saved;
  CopyDateSettings(saved);
  EXPECT_TRUE(ApplyReportDateSettings(settings));
  const DateSettings& s = GetDateSettings();
  EXPECT_EQ(s.calendarId, kCalendarHebrew);
  EXPECT_EQ(U16ToUtf8(s.names.monthShort[0]), "Nis");
  // The XML comment between the two months does not count as an entry, so Iyar keeps index 1. The
  // S attribute gives the short name.
  EXPECT_EQ(U16ToUtf8(s.names.monthLong[1]), "Iyar");
  EXPECT_EQ(U16ToUtf8(s.names.dayLong[0]), "Montag");
  EXPECT_EQ(U16ToUtf8(s.templates.ymd), "d MMMM yyyy");
  EXPECT_EQ(U16ToUtf8(s.templates.ym), "MMMM yyyy");
  EXPECT_EQ(Format(DateValue{YMD, 1850, 3, 28}), "15 Nissan 5610");
  // A year without a month simply gets 3760 added, 1850 to 5610, and the bracketed part of the
  // year template appears for an "about" date.
  EXPECT_EQ(Format(DateValue{DateValue::kAbout | DateValue::kYear, 1850, 0, 0}), "~ca. 5610");
  DateValue v;
  // The lower-case short name from the S attribute is enough to find the month, and the date comes
  // back as the Gregorian 28 March.
  ASSERT_TRUE(v.Parse(u"15 nis 5610"));
  EXPECT_EQ(v, (DateValue{YMD, 1850, 3, 28}));
  // The cast selects the overload that takes a node; a missing node counts as success.
  EXPECT_TRUE(ApplyReportDateSettings(static_cast<const XmlNode*>(nullptr)));
  SetDateSettings(saved);
}

TEST_F(DateSettingsTest, ChangeHookSurroundsEveryChangeOfCalendarOrLanguage) {
  struct Log {
    std::vector<std::string> calls;
  } log;
  // The lambda captures nothing and gets the log through the context pointer. It reads the live
  // settings, so the "before" call must still see the old pair and the "after" call the new one.
  SetDateSettingsChangeHook(
      [](bool after, void* context) {
        const DateSettings& s = GetDateSettings();
        static_cast<Log*>(context)->calls.push_back((after ? "after " : "before ") + std::to_string(s.calendarId) +
                                                    "/" + std::to_string(s.languageId));
      },
      &log);
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarHebrew);
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarHebrew);  // nothing changes
  SelectDateSetting(kDateCmdLocaleFormat);                      // nor here
  SelectDateSetting(kDateCmdLanguageFirst + 4);
  // Four commands give two pairs of calls. The first changes calendar and language together, 0/1
  // to 2/3, yet is reported once.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"before 0/1", "after 2/3", "before 2/3", "after 2/4"}));
}
