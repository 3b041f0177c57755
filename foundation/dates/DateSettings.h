#pragma once
// The program-wide date settings: the calendar and language chosen by the
// user, the templates of date texts, the names and digits of the language,
// and the month-name table the parser reads. One block, copied out and put
// back as a whole by the code that writes dates in a fixed form (document
// XML, GEDCOM) and by reports. User-interface thread only; not locked.
//
// Start-up reads the stored values "Date.Calendar", "Date.Language" and
// "Date.Template" and applies them with SetUserDateTemplate and
// SelectDateSetting; exit writes CurrentDateCalendarId, CurrentDateLanguageId
// and DateTemplateForSaving.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateValue.h"

struct XmlNode;

// The names of one language. Index 0 is January (Nisan in the Hebrew
// calendar) and Monday; an empty short name shows as the long one.
struct DateNames {
  std::u16string monthLong[13];
  std::u16string monthShort[13];
  std::u16string dayLong[7];
  std::u16string dayShort[7];
};

inline constexpr uint32_t kDateSettingsUserTemplate = 0x2;  // the full template came from the user
// Years are read as written ("20" is the year 20), as files give them; a
// user's typing widens one or two digits to a year near this one.
inline constexpr uint32_t kDateSettingsLiteralYears = 0x4;

// Longest template accepted from the stored settings.
inline constexpr size_t kMaxStoredDateTemplate = 70;

struct DateSettings {
  uint32_t flags = 0;
  int32_t calendarId = kCalendarGregorian;
  int32_t languageId = 0;
  int32_t appliedCalendarId = -1;  // the pair the names and templates were last applied for
  int32_t appliedLanguageId = -1;
  const CalendarRecord* calendar = nullptr;
  DateTemplateSet templates;        // "FmtYMD", "FmtYM", "FmtY", "FmtMD"
  char16_t separators[2] = {0, 0};  // extra separators found in the full template
  char16_t firstDigit = u'0';       // the ten digits run from firstDigit to lastDigit
  char16_t lastDigit = u'9';
  int32_t weekdayOffset = 5;
  int32_t maxMonth = 12;            // the highest month number of the calendar
  int32_t currentYear = 0;          // this year in the calendar, for two-digit years
  DateNames names;
  // Lower-cased month names (of the language, then the English ones) to
  // month numbers. A standard map rather than the program's CHashTable: the
  // block is copied whole (copied out and put back by reports and by the
  // fixed document form), and that table, whose entries live in its own
  // arena, cannot be copied.
  std::unordered_map<std::u16string, int32_t> monthLookup;

  const CalendarRecord& Calendar() const { return calendar ? *calendar : GetCalendarRecord(kCalendarGregorian); }
  bool IsGregorian() const { return &Calendar() == &GetCalendarRecord(kCalendarGregorian); }
  bool IsDigit(char16_t c) const {
    return (c >= u'0' && c <= u'9') || (firstDigit != u'0' && c >= firstDigit && c <= lastDigit);
  }
  int32_t DigitValue(char16_t c) const { return (c >= u'0' && c <= u'9') ? c - u'0' : c - firstDigit; }
  // Month number of a name (any case), or 0.
  int32_t LookupMonth(std::u16string_view name) const;
};

// The settings in force (applied for calendar 0 and language 0 on first use).
const DateSettings& GetDateSettings();
// Copies the whole block out.
void CopyDateSettings(DateSettings& out);
// Installs a copy of a block as a whole, its user-template mark included, so
// that putting back a copied-out block also puts back whether the user's
// template is to be saved.
void SetDateSettings(const DateSettings& block);

// Copies the settings out into `saved`, then applies the Gregorian calendar,
// the English names, the digits 0-9 and the template "d MMM y" (with
// capitalMonths the short month names in capitals: JAN, FEB, ...). This is
// the form dates take in documents and GEDCOM files; restore with
// SetDateSettings(saved).
void UseFixedDateSettings(DateSettings& saved, bool capitalMonths);
// Years read as written ("20" the year 20, "MAR 9" March of the year 9), as
// GEDCOM gives them; a block put back with SetDateSettings ends it.
void SetLiteralYears(bool literal);

// --- commands of the date menu
inline constexpr int32_t kDateCmdClear = 4230;
inline constexpr int32_t kDateCmdCalendarFirst = 4240;  // 4240 + calendar id
inline constexpr int32_t kDateCmdCalendarLast = 4299;
inline constexpr int32_t kDateCmdLanguageFirst = 4300;  // 4300 + language id
inline constexpr int32_t kDateCmdLanguageLast = 4399;
inline constexpr int32_t kDateCmdLocaleFormat = 4400;   // "Use Date Format from Control Panel"

// Carries out a date command: 4240-4299 select a calendar, 4300-4399 a
// language, 4400 drops the user's template for the locale's short date
// format. `languageCommand` (4300-4399) selects a language in the same step;
// it is how start-up applies the stored pair, and such a call does not mark
// the template as chosen by the user. A call without it is a menu choice,
// which marks the template as the user's (4400 clears that mark).
void SelectDateSetting(int32_t commandId, int32_t languageCommand = 0);

struct DateMenuItem {
  int32_t id = 0;                 // 0 for a separator
  const char16_t* text = nullptr;
  bool checked = false;
};
// The items of the date menu in order, with the current calendar, language
// and (without a user template) item 4400 checked.
std::vector<DateMenuItem> BuildDateMenu();

// --- stored template
// A stored template is used only when it has at most 70 characters and holds
// "d", "M" and "y".
bool IsAcceptableDateTemplate(std::u16string_view templ);
// Sets the full template from the stored settings and marks it as the
// user's; false (nothing changed) when it is not acceptable.
bool SetUserDateTemplate(std::u16string_view templ);
// What "Date.Template" is written as: the full template when it is the
// user's, else empty.
std::u16string DateTemplateForSaving();
int32_t CurrentDateCalendarId();
int32_t CurrentDateLanguageId();

// --- languages
struct DateLanguage {
  int32_t id;
  const char* code;           // "EN", "FR", "HE", "TH"; null for Hebrew (English)
  const char16_t* months;     // 13 pairs "short,long," (short may be empty)
  const char16_t* weekdays;   // 7 pairs, Monday first
  char16_t firstNativeDigit;  // 0 for the ASCII digits
  const char16_t* templ;      // the language's full template
  const char16_t* menuText;
};
// The record of a language id (1 English, 2 French, 3 Hebrew (English),
// 4 Hebrew, 7 Thai); null for 0 (the user's locale) and unused ids.
const DateLanguage* GetDateLanguage(int32_t id);
// Splits a names record into its 13 months and 7 weekdays.
void LoadDateNames(const DateLanguage& language, DateNames& names);
// The locale that language 0 takes its names, digits and short date format
// from; empty (the default) is the user's locale.
void SetDateLocaleId(const char* localeId);

// --- templates
// The template for the parts of a date (kYear | kMonth | kDay bits), made
// from a full template by dropping the fields of the missing parts together
// with the separator text they would leave over.
std::u16string DeriveDateTemplate(std::u16string_view full, uint32_t parts);
// Up to two characters of the template that are neither letters nor the
// ordinary separators (blank , - . /), outside quoted text.
void FindTemplateSeparators(std::u16string_view templ, char16_t out[2]);
// True when a day field comes before a month field in the template (also
// when it has neither).
bool TemplateHasDayFirst(std::u16string_view templ);

// --- reports
// What a report's settings give (each part optional).
struct ReportDateSettings {
  std::u16string calendar;  // "Calendar": Hebrew, Julian, Korean, Thai, Gregorian or empty
  std::vector<std::u16string> weekdays, weekdaysShort;  // "Weekdays" children, Monday first ("S" the short form)
  std::vector<std::u16string> months, monthsShort;      // "Months" children, month 1 first
  std::optional<std::u16string> fmtYMD, fmtYM, fmtY, fmtMD;  // "FmtDateDefault"
  std::u16string digits;    // "Digits"
};
// Applies a report's settings over the ones in force (which the report has
// copied out to restore afterwards). The calendar is set alone, the language
// stays. False when the calendar name is not known: the Gregorian calendar is
// used and the caller reports it ("logInvalidCalendar0").
bool ApplyReportDateSettings(const ReportDateSettings& report);
// The same from a report's settings element: the children "Calendar",
// "Weekdays" and "Months" (one child per name, its text the long name and
// its attribute "S" the short one), "FmtDateDefault" (with "FmtYMD", "FmtYM",
// "FmtY", "FmtMD") and "Digits". A null element changes nothing.
bool ApplyReportDateSettings(const XmlNode* node);

// --- open date fields
// Called with after = false before the calendar or language changes and with
// after = true once it has: the controls parse their fields' texts first and
// show them again in the new settings afterwards.
using DateSettingsChangeHook = void (*)(bool after, void* context);
void SetDateSettingsChangeHook(DateSettingsChangeHook hook, void* context);
