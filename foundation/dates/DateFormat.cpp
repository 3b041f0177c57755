// Writing dates and spans as text.

#include <cstdio>
#include <string>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateTemplate.h"
#include "foundation/dates/DateValue.h"

namespace {

DateNumberWords g_numberWords;
bool g_numberFellBack = false;

// Appends a non-negative number with at least minDigits digits, in the digits in force.
void AppendNumber(std::u16string& out, int64_t value, int minDigits, const DateSettings& s) {
  if (value < 0) value = -value;
  char buffer[24];
  int n = std::snprintf(buffer, sizeof buffer, "%0*lld", minDigits, static_cast<long long>(value));
  for (int i = 0; i < n; ++i) out += static_cast<char16_t>(s.firstDigit + (buffer[i] - '0'));
}

void AppendAsciiNumber(std::u16string& out, int64_t value, int minDigits) {
  char buffer[24];
  int n = std::snprintf(buffer, sizeof buffer, "%0*lld", minDigits, static_cast<long long>(value));
  for (int i = 0; i < n; ++i) out += static_cast<char16_t>(buffer[i]);
}

const std::u16string& NameOr(const std::u16string& preferred, const std::u16string& fallback) {
  return preferred.empty() ? fallback : preferred;
}

// "D", "DD", "DDD": the day as the running report writes numbers.
void AppendDayInWords(std::u16string& out, int32_t day, int32_t count, const DateSettings& s) {
  std::u16string words;
  bool done = false;
  if (count <= 2) {
    // "DD" asks for the ordinal in words and falls back to "D", the ordinal as written.
    if (count == 2 && g_numberWords.ordinal) done = g_numberWords.ordinal(day, true, words, g_numberWords.context);
    if (!done && g_numberWords.ordinal) {
      words.clear();
      done = g_numberWords.ordinal(day, false, words, g_numberWords.context);
    }
  } else if (g_numberWords.cardinal) {
    done = g_numberWords.cardinal(day, words, g_numberWords.context);
  }
  if (done) {
    out += words;
  } else {
    g_numberFellBack = true;
    AppendNumber(out, day, 1, s);
  }
}

void AppendYear(std::u16string& out, const DateValue& date, const DateSettings& s) {
  if (date.IsNegative()) out += u'-';
  // A dual year is written as it was given ("1731/32"), in the calendar it
  // was given in; another calendar shows the year it holds.
  if (date.IsDualYear() && (s.IsGregorian() || date.IsJulian() || &s.Calendar() == &GetCalendarRecord(kCalendarJulian))) {
    AppendNumber(out, date.year - 1, 4, s);
    out += u'/';
    AppendNumber(out, date.DualYearEnding(), date.DualYearDigits(), s);
    return;
  }
  AppendNumber(out, date.year, 4, s);
}

// Chooses the text of a qualifier group "[none|about|before|after]".
std::u16string_view GroupChoice(std::u16string_view inside, uint32_t qualifier) {
  int index = qualifier & DateValue::kAbout ? 1 : qualifier & DateValue::kBefore ? 2 : qualifier & DateValue::kAfter ? 3 : 0;
  size_t start = 0;
  for (int k = 0; k < index; ++k) {
    size_t bar = inside.find(u'|', start);
    if (bar == std::u16string_view::npos) return {};
    start = bar + 1;
  }
  size_t bar = inside.find(u'|', start);
  return inside.substr(start, bar == std::u16string_view::npos ? std::u16string_view::npos : bar - start);
}

bool HasField(std::u16string_view templ) {
  for (const DateTemplateToken& t : TokenizeDateTemplate(templ))
    if (t.IsField()) return true;
  return false;
}

void Render(const DateValue& date, std::u16string& out, std::u16string_view templ, int32_t weekday,
            const DateSettings& s) {
  for (const DateTemplateToken& t : TokenizeDateTemplate(templ)) {
    switch (t.kind) {
      case DateTemplateToken::kLiteral:
      case DateTemplateToken::kQuoted:
        out.append(templ.substr(t.start, t.length));
        break;
      case DateTemplateToken::kGroup:
        out.append(GroupChoice(templ.substr(t.start, t.length), date.GetQualifier()));
        break;
      case DateTemplateToken::kDay:
        if (t.count >= 3 && weekday >= 0 && weekday < 7) {
          out += t.count == 3 ? NameOr(s.names.dayShort[weekday], s.names.dayLong[weekday]) : s.names.dayLong[weekday];
        } else {
          AppendNumber(out, date.day, t.count >= 2 ? 2 : 1, s);
        }
        break;
      case DateTemplateToken::kMonth:
        if (t.count >= 3) {
          if (date.month >= 1 && date.month <= 13) {
            const std::u16string& longName = s.names.monthLong[date.month - 1];
            out += t.count == 3 ? NameOr(s.names.monthShort[date.month - 1], longName) : longName;
          }
        } else {
          AppendNumber(out, date.month, t.count, s);
        }
        break;
      case DateTemplateToken::kYear:
        AppendYear(out, date, s);
        break;
      case DateTemplateToken::kDayWords:
        AppendDayInWords(out, date.day, t.count, s);
        break;
    }
  }
}

// The formatting step: the template of the parts present (derived from an
// explicit template, or taken from the settings), then the time of day.
void FormatDate(const DateValue& date, std::u16string& out, const char16_t* templ, int32_t weekday) {
  const DateSettings& s = GetDateSettings();
  g_numberFellBack = false;
  const uint32_t parts = date.flags & DateValue::kPartsMask;
  std::u16string chosen;
  // A Julian date shown where another calendar is in force says so.
  const char16_t* escape = date.IsJulian() ? u"@#DJULIAN@ " : u"";
  if (!templ) {
    out += QualifierText(date.flags);
    out += escape;
    if (parts == DateValue::kFullDate) chosen = s.templates.ymd;
    else if (parts == (DateValue::kYear | DateValue::kMonth)) chosen = s.templates.ym;
    else if (parts == (DateValue::kMonth | DateValue::kDay)) chosen = s.templates.md;
    else if (parts == DateValue::kYear) chosen = s.templates.y;
    if (chosen.empty() && parts != DateValue::kYear) chosen = DeriveDateTemplate(s.templates.ymd, parts);
  } else {
    std::u16string_view given(templ);
    chosen = parts == DateValue::kFullDate ? std::u16string(given) : DeriveDateTemplate(given, parts);
    out += escape;
  }
  if (parts == DateValue::kYear && !HasField(chosen)) {
    // A year alone without a template of its own: the year as four digits,
    // still under the qualifier groups of the template.
    for (const DateTemplateToken& t : TokenizeDateTemplate(chosen))
      if (t.kind == DateTemplateToken::kGroup) out.append(GroupChoice(std::u16string_view(chosen).substr(t.start, t.length), date.GetQualifier()));
    AppendYear(out, date, s);
  } else {
    Render(date, out, chosen, weekday, s);
  }
  if (date.HasTime()) {
    out += u" @ ";
    AppendAsciiNumber(out, date.GetHour(), 1);
    out += u':';
    AppendAsciiNumber(out, date.GetMinute(), 2);
  }
}

// The date converted into the calendar in force; the weekday stays that of
// the stored day, since every weekday list is Monday-first whatever the calendar.
// A date written in the Julian calendar goes back into it, whatever the
// calendar in force; it keeps its mark (and so its escape) only where that
// calendar is another.
bool ToCalendarInForce(const DateValue& date, DateValue& converted) {
  converted = date;
  const DateSettings& s = GetDateSettings();
  const CalendarRecord& julian = GetCalendarRecord(kCalendarJulian);
  const CalendarRecord& calendar = date.IsJulian() ? julian : s.Calendar();
  if (&s.Calendar() == &julian) converted.flags &= ~DateValue::kJulian;
  if (!calendar.fromGregorian(converted)) {
    converted = date;
    converted.flags &= ~DateValue::kJulian;
    return false;
  }
  return true;
}

}  // namespace

void SetDateNumberWords(const DateNumberWords& words) { g_numberWords = words; }
const DateNumberWords& GetDateNumberWords() { return g_numberWords; }
bool DateNumberFellBackToDigits() { return g_numberFellBack; }

void DateValue::FormatTemplate(std::u16string& out, const char16_t* templ) const {
  FormatDate(*this, out, templ, GetWeekday());
}

void DateValue::FormatInCalendar(std::u16string& out, const char16_t* templ) const {
  if (IsEmpty()) return;
  DateValue converted;
  ToCalendarInForce(*this, converted);
  FormatDate(converted, out, templ, GetWeekday());
}

void DateValue::FormatWithTemplateSet(std::u16string& out, const DateTemplateSet& set) const {
  if (IsEmpty()) return;
  const uint32_t parts = flags & kPartsMask;
  const std::u16string* chosen = nullptr;
  if (parts == kFullDate) chosen = &set.ymd;
  else if (parts == (kYear | kMonth)) chosen = &set.ym;
  else if (parts == kYear) chosen = &set.y;
  else if (parts == (kMonth | kDay)) chosen = &set.md;
  else chosen = &set.ymd;
  if (chosen->empty() && parts != kYear) chosen = &set.ymd;
  FormatInCalendar(out, chosen->empty() ? u"" : chosen->c_str());
}

void DateValue::FormatYear(std::u16string& out, const char16_t* freeText) const {
  if (!HasYear()) {
    if (freeText) out += freeText;
    return;
  }
  DateValue converted;
  ToCalendarInForce(*this, converted);
  out += QualifierText(flags);
  AppendYear(out, converted, GetDateSettings());
}

void DateValue::FormatEnglish(std::string& out) const {
  if (IsJulian()) {
    DateValue converted = *this;
    converted.flags &= ~(kJulian | kQualifierMask);
    if (GetCalendarRecord(kCalendarJulian).fromGregorian(converted)) {
      const char16_t* q = QualifierText(flags);
      if (*q) out += static_cast<char>(*q);
      out += "@#DJULIAN@ ";
      converted.FormatEnglish(out);
      return;
    }
  }
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char16_t* q = QualifierText(flags);
  if (*q) out += static_cast<char>(*q);
  std::string parts;
  char buffer[32];
  if (HasDay()) {
    std::snprintf(buffer, sizeof buffer, "%d", day);
    parts += buffer;
  }
  if (HasMonth() && month >= 1 && month <= 12) {
    if (!parts.empty()) parts += ' ';
    parts += kMonths[month - 1];
  }
  if (HasYear()) {
    if (!parts.empty()) parts += ' ';
    std::snprintf(buffer, sizeof buffer, "%s%04d", IsNegative() ? "-" : "", IsDualYear() ? year - 1 : year);
    parts += buffer;
    if (IsDualYear()) {
      std::snprintf(buffer, sizeof buffer, "/%0*d", DualYearDigits(), DualYearEnding());
      parts += buffer;
    }
  }
  out += parts;
}

void DateValue::FormatIso(std::string& out) const {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%04d-%02d-%02d", IsNegative() ? "-" : "", year, month, day);
  out += buffer;
}

void DateValue::FormatSpan(std::u16string& out, bool shortForm) const {
  const DateSettings& s = GetDateSettings();
  if (!shortForm) out += QualifierText(flags);
  if (IsNegative()) out += u'-';
  // Parts of 0 are left out ("6m", not "0y 6m"), except the months between
  // years and days, so that "30y 0m 5d" reads back as it was.
  const int32_t y = HasYear() ? year : 0, m = HasMonth() ? month : 0, d = HasDay() ? day : 0;
  if (shortForm) {
    // The first number only: years bare, months with "m"; under a month, "0".
    if (y) {
      AppendNumber(out, y, 1, s);
    } else if (m) {
      AppendNumber(out, m, 1, s);
      out += u'm';
    } else {
      AppendNumber(out, 0, 1, s);
    }
    return;
  }
  bool written = false;
  if (y) {
    AppendNumber(out, y, 1, s);
    if (m || d) out += u'y';
    written = true;
  }
  if (m || (y && d)) {
    if (written) out += u' ';
    AppendNumber(out, m, 1, s);
    out += u'm';
    written = true;
  }
  if (d) {
    if (written) out += u' ';
    AppendNumber(out, d, 1, s);
    out += u'd';
    written = true;
  }
  if (!written) AppendNumber(out, 0, 1, s);
}
