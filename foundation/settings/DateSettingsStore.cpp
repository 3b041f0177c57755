/*
 * Carries the calendar, language and user template between the settings key and the date module.
 * Loading checks both numbers, selects them as commands and then applies the template; saving asks
 * the date module for what is in force, writes it and flushes the store. The forms without a
 * parameter open the settings key themselves, creating it only to save.
 */
#include "foundation/settings/DateSettingsStore.h"

#include "foundation/dates/DateSettings.h"
#include "foundation/settings/Settings.h"
#include "platform/Errors.h"

namespace {

constexpr char kCalendarValue[] = "Date.Calendar";
constexpr char kLanguageValue[] = "Date.Language";
constexpr char kTemplateValue[] = "Date.Template";
constexpr int32_t kMaxStoredId = 100;

}  // namespace

void LoadDateSettings(HKEY settingsKey) {
  int32_t calendar = 0;
  int32_t language = 0;
  char16_t templ[kMaxStoredDateTemplate + 1] = {};
  bool haveTemplate = false;
  if (settingsKey) {
    // A missing or out-of-range number leaves the variable at its initial 0: a stored 250 loads as
    // 0.
    RegReadDwordInRange(settingsKey, kCalendarValue, calendar, 0, kMaxStoredId);
    RegReadDwordInRange(settingsKey, kLanguageValue, language, 0, kMaxStoredId);
    haveTemplate = RegReadTextW(settingsKey, kTemplateValue, templ, kMaxStoredDateTemplate + 1);
  }
  // A number within 0-100 that no command of its kind has would select the
  // neighbouring command (calendar 60 is language 0, language 100 is the
  // locale-format command): it counts as out of range.
  if (calendar > kDateCmdCalendarLast - kDateCmdCalendarFirst) calendar = 0;
  if (language > kDateCmdLanguageLast - kDateCmdLanguageFirst) language = 0;
  SelectDateSetting(kDateCmdCalendarFirst + calendar, kDateCmdLanguageFirst + language);
  if (haveTemplate) SetUserDateTemplate(templ);
}

void LoadDateSettings() { LoadDateSettings(GetSettingsKey(false)); }

uint32_t SaveDateSettings(HKEY settingsKey) {
  if (!settingsKey) return err::InvalidHandle;
  uint32_t error = RegWriteDword(settingsKey, kCalendarValue, static_cast<uint32_t>(CurrentDateCalendarId()));
  if (error == err::Success)
    error = RegWriteDword(settingsKey, kLanguageValue, static_cast<uint32_t>(CurrentDateLanguageId()));
  if (error == err::Success) {
    std::u16string templ = DateTemplateForSaving();
    error = RegWriteTextW(settingsKey, kTemplateValue, templ.c_str());
  }
  // Flushed even after a failed write, so that values set before the failure are still saved; the
  // write's error is returned ahead of the flush's.
  uint32_t saved = RegCloseKey(settingsKey);
  return error != err::Success ? error : saved;
}

uint32_t SaveDateSettings() { return SaveDateSettings(GetSettingsKey(true)); }
