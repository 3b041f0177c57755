/*
 * Checks that the date settings pass through the settings store unharmed: calendar, language and
 * template are written as typed values, loaded into the process-wide date settings and saved
 * again. The fixture points both stores at a temporary folder and returns the date settings to
 * their defaults around each test, because they outlive it. The tests then compare the current
 * ids, the template and its user flag with what was stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/settings/DateSettingsStore.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Unicode.h"
#include "support/TestSupport.h"

namespace {

class DateSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    Reset();
  }
  void TearDown() override {
    Reset();
    // Flushes while dir still exists, since fixture members are destroyed only after TearDown.
    FlushSettings();
  }
  // Gregorian, the locale's language and format, no template of the user.
  static void Reset() {
    SelectDateSetting(kDateCmdCalendarFirst, kDateCmdLanguageFirst);
    SelectDateSetting(kDateCmdLocaleFormat);
  }
  static std::string Template() { return U16ToUtf8(GetDateSettings().templates.ymd); }
  static bool IsUsersTemplate() { return (GetDateSettings().flags & kDateSettingsUserTemplate) != 0; }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(DateSettingsStoreTest, StoredSettingsAreAppliedAndWrittenBack) {
  HKEY key = GetSettingsKey(true);
  ASSERT_EQ(RegWriteDword(key, "Date.Calendar", 1), 0u);  // Julian
  ASSERT_EQ(RegWriteDword(key, "Date.Language", 2), 0u);  // French
  ASSERT_EQ(RegWriteTextW(key, "Date.Template", u"yyyy-MM-dd"), 0u);
  ASSERT_EQ(RegCloseKey(key), 0u);

  SetSettingsFolder(dir.path() + "/user");  // a new start
  LoadDateSettings();
  EXPECT_EQ(CurrentDateCalendarId(), 1);
  EXPECT_EQ(CurrentDateLanguageId(), 2);
  // The user's template, not the language's own one.
  EXPECT_EQ(Template(), "yyyy-MM-dd");
  EXPECT_TRUE(IsUsersTemplate());
  DateValue date;  // 12 May 1850 (Gregorian)
  date.flags = DateValue::kFullDate;
  date.year = 1850;
  date.month = 5;
  date.day = 12;
  std::u16string text;
  // In 1850 the Julian calendar runs 12 days behind the Gregorian, so 12 May becomes 30 April. The
  // result needs both the stored calendar and the stored template.
  date.FormatInCalendar(text);
  EXPECT_EQ(U16ToUtf8(text), "1850-04-30");  // shown in the Julian calendar

  // Exit: the three values go back as they were read.
  Reset();
  // Ids are offsets from the first command, so + 4 and + 1 must be stored as 4 and 1.
  SelectDateSetting(kDateCmdCalendarFirst + 4, kDateCmdLanguageFirst + 1);  // Korean, English
  ASSERT_TRUE(SetUserDateTemplate(u"d. M. y"));
  ASSERT_EQ(SaveDateSettings(), 0u);
  // A separate store over the same file sees only what was really saved.
  SettingsStore reader(UserSettings().FilePath());
  HKEY stored = reader.OpenKey(nullptr, "Software\\zarquel.org\\Zarquel\\Settings", false);
  uint32_t calendar = 99, language = 99;
  EXPECT_TRUE(RegReadDword(stored, "Date.Calendar", calendar));
  EXPECT_TRUE(RegReadDword(stored, "Date.Language", language));
  EXPECT_EQ(calendar, 4u);
  EXPECT_EQ(language, 1u);
  // Room for 70 characters, the longest template the loader takes, and the terminator.
  char16_t templ[71];
  ASSERT_TRUE(RegReadTextW(stored, "Date.Template", templ, 71));
  EXPECT_EQ(U16ToUtf8(templ), "d. M. y");
}

TEST_F(DateSettingsStoreTest, ATemplateThatIsNotTheUsersIsWrittenEmpty) {
  SelectDateSetting(kDateCmdCalendarFirst + 2, kDateCmdLanguageFirst + 3);  // Hebrew, Hebrew (English)
  EXPECT_FALSE(IsUsersTemplate());
  ASSERT_EQ(SaveDateSettings(), 0u);
  HKEY key = GetSettingsKey(false);
  uint32_t size = 0, type = 0;
  auto raw = RegReadAlloc(key, "Date.Template", &type, 0, &size);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(type, static_cast<uint32_t>(REG_SZ));
  EXPECT_EQ(size, 1u);  // an empty text is one zero byte
  uint32_t calendar = 0;
  EXPECT_TRUE(RegReadDword(key, "Date.Calendar", calendar));
  EXPECT_EQ(calendar, 2u);

  // Back to the defaults first, so that 2 and 3 can only come from the stored values.
  Reset();
  LoadDateSettings();  // an empty template leaves the language's own
  EXPECT_EQ(CurrentDateCalendarId(), 2);
  EXPECT_EQ(CurrentDateLanguageId(), 3);
  EXPECT_FALSE(IsUsersTemplate());
}

TEST_F(DateSettingsStoreTest, ValuesOutOfRangeFallBackToTheDefaults) {
  // Five characters and 65 dashes make 70; one more dash crosses the limit.
  const std::u16string seventy = u"d M y" + std::u16string(65, u'-');
  const std::u16string seventyOne = seventy + u"-";
  // The parts are judged separately: in the fourth row ids 3 and 50 both become 0 while the
  // 70-character template is kept, and in the last row language 1 applies although the template is
  // refused.
  struct Case {
    const char* what;
    uint32_t calendar;
    uint32_t language;
    std::u16string templ;
    int32_t calendarApplied;
    int32_t languageApplied;
    bool templateUsed;
  } cases[] = {
      {"in range", 5, 7, u"y/M/d", 5, 7, true},
      {"above 100", 150, 101, u"yyyy", 0, 0, false},
      {"a number no command has", 62, 100, u"d-y", 0, 0, false},
      {"unknown ids in range", 3, 50, seventy, 0, 0, true},
      {"template too long", 0, 1, seventyOne, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the settings of the row before could pass for a result of this one.
    Reset();
    HKEY key = GetSettingsKey(true);
    ASSERT_EQ(RegWriteDword(key, "Date.Calendar", c.calendar), 0u);
    ASSERT_EQ(RegWriteDword(key, "Date.Language", c.language), 0u);
    ASSERT_EQ(RegWriteTextW(key, "Date.Template", c.templ.c_str()), 0u);
    LoadDateSettings(key);
    EXPECT_EQ(CurrentDateCalendarId(), c.calendarApplied);
    EXPECT_EQ(CurrentDateLanguageId(), c.languageApplied);
    EXPECT_EQ(IsUsersTemplate(), c.templateUsed);
    if (c.templateUsed) {
      EXPECT_EQ(Template(), U16ToUtf8(c.templ));
    }
  }
  // Values of the wrong type are not read; no key at all gives the defaults.
  Reset();
  HKEY key = GetSettingsKey(true);
  ASSERT_EQ(RegWriteTextW(key, "Date.Calendar", u"1"), 0u);
  ASSERT_EQ(RegWriteDword(key, "Date.Template", 7), 0u);
  ASSERT_EQ(RegWriteDword(key, "Date.Language", 1), 0u);
  // Only the language has its proper type, and it still applies beside the two unread values.
  LoadDateSettings(key);
  EXPECT_EQ(CurrentDateCalendarId(), 0);
  EXPECT_EQ(CurrentDateLanguageId(), 1);
  EXPECT_FALSE(IsUsersTemplate());
  // The language was 1 until here, so 0 shows that a null key resets the settings.
  LoadDateSettings(nullptr);
  EXPECT_EQ(CurrentDateLanguageId(), 0);
}
