/*
 * Keeps the program's one set of date settings: calendar, language, names, digits and templates,
 * with a lookup from month names to numbers. Access goes through Mutable, which applies Gregorian
 * and the locale's defaults on first use. Menu commands are resolved to a calendar and language
 * pair and passed to Apply, while reports, fixed settings and user templates change the same block
 * directly. The year-month, year and month-day templates are derived from the full one, and the
 * lookup from the names, so both must be redone after their source changes.
 */
#include "foundation/dates/DateSettings.h"

#include <string>

#include "foundation/text/Unicode.h"
#include "platform/LocaleDates.h"

namespace {

// Names come in pairs, short then long, from January on. The commas at the end add an empty
// thirteenth pair, because the name tables have 13 month slots.
constexpr const char16_t* kEnglishMonths =
    u"Jan,January,Feb,February,Mar,March,Apr,April,May,May,Jun,June,Jul,July,Aug,August,Sep,September,Oct,October,"
    u"Nov,November,Dec,December,,,";
// Weekdays are paired the same way and start with Monday, which goes to slot 0.
constexpr const char16_t* kEnglishDays =
    u"Mon,Monday,Tue,Tuesday,Wed,Wednesday,Thu,Thursday,Fri,Friday,Sat,Saturday,Sun,Sunday,";

// The ids have gaps, so entries are found by id and not by index. A first native digit of 0 stands
// for ASCII digits.
const DateLanguage kLanguages[] = {
    {1, "EN", kEnglishMonths, kEnglishDays, 0, u"d MMM yyyy", u"English"},
    {2, "FR",
     u"Jan,Janvier,F\u00e9v,F\u00e9vrier,Mar,Mars,Avr,Avril,Mai,Mai,Jun,Juin,Jul,Juillet,Ao\u00fb,Ao\u00fbt,"
     u"Sep,Septembre,Oct,Octobre,Nov,Novembre,D\u00e9c,D\u00e9cembre,,,",
     u"Lun,Lundi,Mar,Mardi,Mer,Mercredi,Jeu,Jeudi,Ven,Vendredi,Sam,Samedi,Dim,Dimanche,", 0, u"d MMM yyyy",
     u"French"},
    {3, nullptr,
     u",Nisan,,Iyyar,,Sivan,,Tamuz,,Av,,Elul,,Tishrei,,Cheshvan,,Kislev,,Tevet,,Shvat,,AdarI,,AdarII,",
     u"She,YomSheni,Shl,YomShlishi,Rev,YomReviee,Cha,YomChamishi,Shi,YomShishi,Sha,Shabat,Ris,YomRishon,", 0,
     u"d MMM yyyy", u"Hebrew (English)"},
    {4, "HE", u",ניסן,,אייר,,סיוון,,תמוז,,אב,,אלול,,תשרי,,חשוון,,כסלו,,טבת,,שבט,,אדר,,אדרב,",
     u"ב,יום\u00a0שני,ג,יום\u00a0שלישי,ד,יום\u00a0רביעי,ה,יום\u00a0חמישי,ו,יום\u00a0שישי,ש,שבת,א,יום\u00a0ראשון,", 0,
     u"yyyy MMM d", u"Hebrew"},
    {7, "TH",
     u"ม.ค.,มกราคม,ก.พ.,กุมภาพันธ์,มี.ค.,มีนาคม,เม.ย.,เมษายน,พ.ค.,พฤษภาคม,มิ.ย.,มิถุนายน,ก.ค.,กรกฎาคม,ส.ค.,สิงหาคม,"
     u"ก.ย.,กันยายน,ต.ค.,ตุลาคม,พ.ย.,พฤศจิกายน,ธ.ค.,ธันวาคม,,,",
     u"จ.,จันทร์,อ.,อังคาร,พ.,พุธ,พฤ.,พฤหัสบดี,ศ.,ศุกร์,ส.,เสาร์,อา.,อาทิตย์,", 0x0E50, u"d MMM yyyy", u"Thai"},
};

// The French list once spelt October "Octobrr"; texts typed that way still read.
constexpr const char16_t* kFrenchOldOctober = u"octobrr";

constexpr const char16_t* kFixedTemplate = u"d MMM y";

struct Globals {
  DateSettings settings;
  bool initialised = false;
  std::string localeId;
  DateSettingsChangeHook hook = nullptr;
  void* hookContext = nullptr;
};

Globals& G() {
  static Globals globals;
  return globals;
}

// Splits "a,b,c," into its items; a missing last comma ends the last item.
std::vector<std::u16string> SplitNames(const char16_t* list) {
  // Empty items are kept, so "a,,b" gives three items and the short and long names stay at even
  // and odd positions.
  std::vector<std::u16string> items;
  if (!list) return items;
  std::u16string current;
  for (const char16_t* p = list; *p; ++p) {
    if (*p == u',') {
      items.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  if (!current.empty()) items.push_back(current);
  return items;
}

void AddMonthKey(DateSettings& s, const std::u16string& name, int32_t month) {
  // An empty name must not become a key, or an empty text would be found as a month.
  if (name.empty()) return;
  s.monthLookup.emplace(LowerCase(name), month);  // the first name given keeps its number
}

// The names in force go in first and the English ones after them, so an English month still reads
// under another language unless its spelling is taken. With French names, "may" is found through
// the English list as 5.
void RebuildMonthLookup(DateSettings& s) {
  s.monthLookup.clear();
  for (int i = 0; i < 13; ++i) {
    AddMonthKey(s, s.names.monthLong[i], i + 1);
    AddMonthKey(s, s.names.monthShort[i], i + 1);
  }
  std::vector<std::u16string> english = SplitNames(kEnglishMonths);
  // Items i and i + 1 are one month: i = 8 is May, and 8 / 2 + 1 gives 5. The limit of 12 leaves
  // out the empty last pair.
  for (size_t i = 0; i + 1 < english.size() && i / 2 < 12; i += 2) {
    AddMonthKey(s, english[i], static_cast<int32_t>(i / 2 + 1));
    AddMonthKey(s, english[i + 1], static_cast<int32_t>(i / 2 + 1));
  }
  if (s.languageId == 2) AddMonthKey(s, kFrenchOldOctober, 10);
}

void SetDigitsFromText(DateSettings& s, std::u16string_view digits) {
  // The highest character is taken as the digit nine: for Thai digits that is 0x0E59, so
  // firstDigit becomes 0x0E50. Text that is empty or all ASCII falls back to 0 to 9.
  char16_t highest = 0;
  for (char16_t c : digits) highest = c > highest ? c : highest;
  if (highest >= 128) {
    s.lastDigit = highest;
    s.firstDigit = static_cast<char16_t>(highest - 9);
  } else {
    s.firstDigit = u'0';
    s.lastDigit = u'9';
  }
}

int32_t CurrentYearIn(const CalendarRecord& calendar) {
  DateValue today = DateValue::Today();
  // The conversion works on today in place, so the fallback asks for a new date and returns its
  // unconverted year.
  if (!calendar.fromGregorian(today) || !today.HasYear()) return DateValue::Today().year;
  return today.GetSignedYear();
}

// Call this after every change of the full template. It overwrites the three shorter templates, so
// any set on their own must be assigned afterwards.
void DeriveTemplates(DateSettings& s) {
  s.templates.ym = DeriveDateTemplate(s.templates.ymd, DateValue::kYear | DateValue::kMonth);
  s.templates.y = DeriveDateTemplate(s.templates.ymd, DateValue::kYear);
  s.templates.md = DeriveDateTemplate(s.templates.ymd, DateValue::kMonth | DateValue::kDay);
  FindTemplateSeparators(s.templates.ymd, s.separators);
}

// The settings keep a pointer to the record, and copies of the settings share it. The limit on
// months and the current year change together with the calendar.
void SetCalendar(DateSettings& s, int32_t calendarId) {
  const CalendarRecord& record = GetCalendarRecord(calendarId);
  s.calendarId = record.id;
  s.calendar = &record;
  s.maxMonth = record.monthsPerYear;
  s.currentYear = CurrentYearIn(record);
}

int32_t NormaliseCalendar(int32_t id) {
  switch (id) {
    case kCalendarJulian:
    case kCalendarHebrew:
    case kCalendarKorean:
    case kCalendarThai: return id;
    default: return kCalendarGregorian;
  }
}

// Language 0 means no entry of the table: Apply then takes names and digits from the locale.
int32_t NormaliseLanguage(int32_t id) { return GetDateLanguage(id) ? id : 0; }

bool IsHebrewLanguage(int32_t id) { return id == 3 || id == 4; }

// Applies a calendar and language pair with the names, digits and templates
// that come with it.
void Apply(int32_t calendarId, int32_t languageId, bool useLocaleFormat, bool fromMenu) {
  Globals& g = G();
  DateSettings& s = g.settings;
  // Compared before the applied ids are overwritten below. The first run never counts as a change,
  // so start-up does not call the hook.
  const bool changed = g.initialised && (calendarId != s.appliedCalendarId || languageId != s.appliedLanguageId);
  // The hook is called with false while the old settings still stand, and with true once the new
  // ones are complete.
  if (changed && g.hook) g.hook(false, g.hookContext);

  SetCalendar(s, calendarId);
  s.languageId = languageId;
  s.weekdayOffset = 5;

  LocaleDateInfo locale;
  GetLocaleDateInfo(g.localeId.c_str(), locale);
  std::u16string localeFormat = LocalePatternToDateTemplate(locale.shortDatePattern);
  // A usable short date needs day, month and year; a locale pattern that lacks one of them is
  // replaced as a whole.
  if (localeFormat.find(u'd') == std::u16string::npos || localeFormat.find(u'M') == std::u16string::npos ||
      localeFormat.find(u'y') == std::u16string::npos)
    localeFormat = u"d/M/yyyy";

  // Cleared first so that no name of the former language survives in a slot the new one does not
  // fill.
  s.names = DateNames{};
  const DateLanguage* language = GetDateLanguage(languageId);
  if (language) {
    LoadDateNames(*language, s.names);
    // Thai starts at 0x0E50, which makes its last digit 0x0E59.
    s.firstDigit = language->firstNativeDigit ? language->firstNativeDigit : u'0';
    s.lastDigit = static_cast<char16_t>(s.firstDigit + 9);
  } else {
    for (int i = 0; i < 13; ++i) {
      s.names.monthLong[i] = locale.monthLong[i];
      s.names.monthShort[i] = locale.monthShort[i];
    }
    for (int i = 0; i < 7; ++i) {
      s.names.dayLong[i] = locale.dayLong[i];
      s.names.dayShort[i] = locale.dayShort[i];
    }
    SetDigitsFromText(s, locale.digits);
  }

  // Without a full template the locale's short date format is taken whatever
  // the language; a language of its own brings its template; the locale's
  // default language keeps the one there is.
  if (s.templates.ymd.empty() || useLocaleFormat) s.templates.ymd = localeFormat;
  else if (language) s.templates.ymd = language->templ;
  DeriveTemplates(s);
  RebuildMonthLookup(s);

  s.appliedCalendarId = calendarId;
  s.appliedLanguageId = languageId;
  // Only a menu choice decides whether the template counts as the user's own; other callers leave
  // the flag as it was.
  if (fromMenu) {
    if (useLocaleFormat) s.flags &= ~kDateSettingsUserTemplate;
    else s.flags |= kDateSettingsUserTemplate;
  }
  g.initialised = true;
  if (changed && g.hook) g.hook(true, g.hookContext);
}

DateSettings& Mutable() {
  Globals& g = G();
  // Apply reaches the settings through G and not through this function, which would call itself
  // without end while nothing is initialised.
  if (!g.initialised) Apply(kCalendarGregorian, 0, false, false);
  return g.settings;
}

}  // namespace

int32_t DateSettings::LookupMonth(std::u16string_view name) const {
  // Keys are stored in lower case, so case does not matter. Months count from 1, which leaves 0
  // free for an unknown name.
  auto it = monthLookup.find(LowerCase(name));
  return it == monthLookup.end() ? 0 : it->second;
}

// The reference is to the live settings, so later changes show through it; use CopyDateSettings
// for a snapshot.
const DateSettings& GetDateSettings() { return Mutable(); }

void CopyDateSettings(DateSettings& out) { out = Mutable(); }

void SetDateSettings(const DateSettings& block) {
  // The block is taken whole, with no hook call and nothing derived again, so its templates, names
  // and month lookup must already agree.
  Mutable() = block;
  G().initialised = true;
}

void UseFixedDateSettings(DateSettings& saved, bool capitalMonths) {
  DateSettings& s = Mutable();
  // Copied before the first change, so that the caller can hand it to SetDateSettings to undo
  // everything below.
  saved = s;
  SetCalendar(s, kCalendarGregorian);
  s.languageId = 1;
  s.appliedCalendarId = kCalendarGregorian;
  s.appliedLanguageId = 1;
  s.flags &= ~kDateSettingsUserTemplate;
  s.weekdayOffset = 5;
  s.firstDigit = u'0';
  s.lastDigit = u'9';
  s.names = DateNames{};
  LoadDateNames(*GetDateLanguage(1), s.names);
  if (capitalMonths) {
    // Starts at the second letter and stops after the third, so "Jan" becomes "JAN".
    for (std::u16string& name : s.names.monthShort)
      for (size_t i = 1; i < name.size() && i < 3; ++i)
        if (name[i] >= u'a' && name[i] <= u'z') name[i] = static_cast<char16_t>(name[i] - 32);
  }
  s.templates.ymd = kFixedTemplate;
  DeriveTemplates(s);
  RebuildMonthLookup(s);
}

void SetLiteralYears(bool literal) {
  DateSettings& s = Mutable();
  s.flags = literal ? (s.flags | kDateSettingsLiteralYears) : (s.flags & ~kDateSettingsLiteralYears);
}

void SelectDateSetting(int32_t commandId, int32_t languageCommand) {
  DateSettings& s = Mutable();
  // A language command of 0 means a single menu choice. Otherwise the call sets a calendar and a
  // language together and leaves the user template flag alone.
  const bool fromMenu = languageCommand == 0;
  int32_t calendar = s.calendarId;
  int32_t language = s.languageId;
  bool useLocaleFormat = false;

  auto selectCalendar = [&](int32_t id) {
    id = NormaliseCalendar(id);
    // The Hebrew calendar needs one of the two Hebrew languages: 4 is kept if already chosen,
    // anything else becomes 3.
    if (id == kCalendarHebrew) {
      if (!IsHebrewLanguage(language)) language = 3;
    } else {
      // Leaving the Hebrew calendar drops its language for English. The Thai test comes after it,
      // so going from Hebrew to Thai ends with 7 and not 1.
      if (calendar == kCalendarHebrew && IsHebrewLanguage(language)) language = 1;
      if (id == kCalendarThai) language = 7;
    }
    // Set last, because the test above needs to know the calendar being left.
    calendar = id;
  };
  auto selectLanguage = [&](int32_t id) {
    language = NormaliseLanguage(id);
    // This works in one direction only: choosing French while the Hebrew calendar is on keeps that
    // calendar.
    if (IsHebrewLanguage(language)) calendar = kCalendarHebrew;
  };

  if (commandId >= kDateCmdCalendarFirst && commandId <= kDateCmdCalendarLast)
    selectCalendar(commandId - kDateCmdCalendarFirst);
  else if (commandId >= kDateCmdLanguageFirst && commandId <= kDateCmdLanguageLast)
    selectLanguage(commandId - kDateCmdLanguageFirst);
  else if (commandId == kDateCmdLocaleFormat)
    useLocaleFormat = true;
  else if (languageCommand == 0)
    return;  // not a date setting (4230 "Clear Date" belongs to the date fields)
  // Runs after the calendar so that an explicit language wins: the Thai calendar with an English
  // language command first picks 7 and then settles on 1.
  if (languageCommand >= kDateCmdLanguageFirst && languageCommand <= kDateCmdLanguageLast)
    selectLanguage(languageCommand - kDateCmdLanguageFirst);

  Apply(calendar, language, useLocaleFormat, fromMenu);
}

std::vector<DateMenuItem> BuildDateMenu() {
  const DateSettings& s = GetDateSettings();
  std::vector<DateMenuItem> items;
  items.push_back({kDateCmdClear, u"Clear Date", false});
  // An entry with id 0 and no text divides the groups of the menu.
  items.push_back({0, nullptr, false});
  const struct {
    int32_t id;
    const char16_t* text;
  } calendars[] = {{kCalendarGregorian, u"Gregorian Calendar"},
                   {kCalendarJulian, u"Julian Calendar"},
                   {kCalendarHebrew, u"Hebrew Calendar"},
                   {kCalendarKorean, u"Korean Calendar"},
                   {kCalendarThai, u"Thai Buddhist Calendar"}};
  // The command is the base plus the calendar id, which SelectDateSetting subtracts again; the
  // language entries work the same way.
  for (const auto& c : calendars) items.push_back({kDateCmdCalendarFirst + c.id, c.text, s.calendarId == c.id});
  items.push_back({0, nullptr, false});
  items.push_back({kDateCmdLanguageFirst, u"Default Language (from Control Panel)", s.languageId == 0});
  for (const DateLanguage& language : kLanguages)
    items.push_back({kDateCmdLanguageFirst + language.id, language.menuText, s.languageId == language.id});
  items.push_back({0, nullptr, false});
  // Ticked as long as the template does not count as the user's own.
  items.push_back({kDateCmdLocaleFormat, u"Use Date Format from Control Panel",
                   (s.flags & kDateSettingsUserTemplate) == 0});
  return items;
}

bool IsAcceptableDateTemplate(std::u16string_view templ) {
  // The letters are case-sensitive: "dd-MM-yyyy" passes, while "DD-MM-YYYY" fails for want of a
  // small d and y.
  return templ.size() <= kMaxStoredDateTemplate && templ.find(u'd') != std::u16string_view::npos &&
         templ.find(u'M') != std::u16string_view::npos && templ.find(u'y') != std::u16string_view::npos;
}

bool SetUserDateTemplate(std::u16string_view templ) {
  if (!IsAcceptableDateTemplate(templ)) return false;
  DateSettings& s = Mutable();
  s.templates.ymd.assign(templ);
  // The month lookup needs no rebuild here, since the names stay the same.
  DeriveTemplates(s);
  s.flags |= kDateSettingsUserTemplate;
  return true;
}

std::u16string DateTemplateForSaving() {
  const DateSettings& s = GetDateSettings();
  // Empty unless the user's flag is set, so a template taken from the locale or a report is not
  // saved as a user choice.
  return (s.flags & kDateSettingsUserTemplate) ? s.templates.ymd : std::u16string();
}

int32_t CurrentDateCalendarId() { return GetDateSettings().calendarId; }
int32_t CurrentDateLanguageId() { return GetDateSettings().languageId; }

const DateLanguage* GetDateLanguage(int32_t id) {
  for (const DateLanguage& language : kLanguages)
    if (language.id == id) return &language;
  return nullptr;
}

void LoadDateNames(const DateLanguage& language, DateNames& names) {
  std::vector<std::u16string> months = SplitNames(language.months);
  // The first test ensures a complete pair and the second stays within the 13 slots. Slots without
  // a pair keep their old names, which is why callers clear the names beforehand.
  for (size_t i = 0; i + 1 < months.size() && i / 2 < 13; i += 2) {
    names.monthShort[i / 2] = months[i];
    names.monthLong[i / 2] = months[i + 1];
  }
  std::vector<std::u16string> days = SplitNames(language.weekdays);
  for (size_t i = 0; i + 1 < days.size() && i / 2 < 7; i += 2) {
    names.dayShort[i / 2] = days[i];
    names.dayLong[i / 2] = days[i + 1];
  }
}

void SetDateLocaleId(const char* localeId) {
  Globals& g = G();
  // Only stored here: settings already in use keep their names and formats until the next Apply
  // reads the locale.
  g.localeId = localeId ? localeId : "";
}

bool ApplyReportDateSettings(const ReportDateSettings& report) {
  DateSettings& s = Mutable();
  int32_t calendarId = CalendarIdFromName(report.calendar.c_str());
  const bool known = calendarId >= 0;
  // An unknown calendar name falls back to Gregorian and makes the result false, but the rest of
  // the report's settings still take effect.
  SetCalendar(s, known ? calendarId : kCalendarGregorian);
  s.appliedCalendarId = s.calendarId;

  // A list that is too short replaces just the first names, and entries beyond the slots are
  // ignored.
  for (size_t i = 0; i < report.weekdays.size() && i < 7; ++i) s.names.dayLong[i] = report.weekdays[i];
  for (size_t i = 0; i < report.weekdaysShort.size() && i < 7; ++i) s.names.dayShort[i] = report.weekdaysShort[i];
  for (size_t i = 0; i < report.months.size() && i < 13; ++i) s.names.monthLong[i] = report.months[i];
  for (size_t i = 0; i < report.monthsShort.size() && i < 13; ++i) s.names.monthShort[i] = report.monthsShort[i];

  // The full template goes first because deriving overwrites the other three; the report's own
  // shorter forms then replace the derived ones.
  if (report.fmtYMD) {
    s.templates.ymd = *report.fmtYMD;
    DeriveTemplates(s);
  }
  if (report.fmtYM) s.templates.ym = *report.fmtYM;
  if (report.fmtY) s.templates.y = *report.fmtY;
  if (report.fmtMD) s.templates.md = *report.fmtMD;
  if (!report.digits.empty()) SetDigitsFromText(s, report.digits);

  s.flags &= ~kDateSettingsUserTemplate;
  // Has to follow the name changes above, so that the report's month names can be looked up.
  RebuildMonthLookup(s);
  return known;
}

// One hook at a time: a new one replaces the last. The context is handed back unchanged on each
// call, so it must stay valid while the hook is installed.
void SetDateSettingsChangeHook(DateSettingsChangeHook hook, void* context) {
  Globals& g = G();
  g.hook = hook;
  g.hookContext = context;
}
