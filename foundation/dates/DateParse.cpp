// Reading dates, spans and time stamps from text.

#include <string>
#include <utility>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateTemplate.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Unicode.h"

namespace {

// A month name is a word of at most this many characters.
constexpr size_t kMaxMonthWord = 30;
// Longer digit runs cannot be any part of a date.
constexpr int32_t kMaxDigits = 12;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == u'\r' || c == u'\n'; }

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool IsSeparator(const DateSettings& s, char16_t c) {
  if (IsBlank(c) || c == u',' || c == u'-' || c == u'.' || c == u'/') return true;
  return c != 0 && (c == s.separators[0] || c == s.separators[1]);
}

class Cursor {
 public:
  explicit Cursor(std::u16string_view text) : m_text(text) {}
  char16_t At(size_t k = 0) const { return m_pos + k < m_text.size() ? m_text[m_pos + k] : 0; }
  bool AtEnd() const { return m_pos >= m_text.size(); }
  void Skip(size_t n = 1) { m_pos += n; }
  size_t Pos() const { return m_pos; }
  void SetPos(size_t pos) { m_pos = pos; }
  std::u16string_view Rest() const { return m_text.substr(m_pos < m_text.size() ? m_pos : m_text.size()); }
  std::u16string_view Text() const { return m_text; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(At())) Skip();
  }
  // True when the character at k (a pair as one) belongs to a word.
  bool IsLetterAt(size_t k) const { return IsDateLetterAt(m_text, m_pos + k); }
  // A case-blind ASCII word at the cursor.
  bool HasWord(const char* word) const {
    for (size_t k = 0; word[k]; ++k)
      if (AsciiLower(At(k)) != static_cast<char16_t>(word[k])) return false;
    return true;
  }

 private:
  std::u16string_view m_text;
  size_t m_pos = 0;
};

struct Field {
  bool isMonth = false;
  int32_t digits = 0;  // number of digits; 0 for a month name
  int64_t value = 0;   // the number, or the month number of a name
  bool minus = false;  // a "-" after a separator came right before the number
  int32_t dualDigits = 0;  // a year followed by "/" and the next year's last 1-2 digits
};

// A dual year: a year of three or four digits, "/" and the last one or two
// digits of the year after it, or that year in full ("1731/32", "1699/00",
// "1708/9", "1699/1700"), ending the text or followed by a blank or a
// comma. Anything else after the "/" ("1850/02/03", "1850/07") is left to
// the separators. Years were reckoned both ways where the year began in
// March, under the Julian calendar as under the Gregorian one; the other
// calendars never had two.
void ReadDualYear(Cursor& c, const DateSettings& s, bool julian, Field& field) {
  if (field.digits < 3 || field.digits > 4 || c.At() != u'/') return;
  if (!julian && !s.IsGregorian() && &s.Calendar() != &GetCalendarRecord(kCalendarJulian)) return;
  int32_t digits = 0;
  int64_t alternate = 0;
  while (digits < 5 && s.IsDigit(c.At(1 + digits))) alternate = alternate * 10 + s.DigitValue(c.At(1 + digits++));
  if (digits != 1 && digits != 2 && digits != 4) return;
  const char16_t after = c.At(1 + digits);
  if (after != 0 && !IsBlank(after) && after != u',') return;
  if (digits == 4 ? alternate != field.value + 1 : (field.value + 1) % (digits == 1 ? 10 : 100) != alternate) return;
  field.dualDigits = digits;
  c.Skip(1 + digits);
}

// Reads a run of digits (ASCII or the digits in force).
bool ReadNumber(Cursor& c, const DateSettings& s, Field& field) {
  field = Field{};
  while (!c.AtEnd() && s.IsDigit(c.At())) {
    if (++field.digits > kMaxDigits) return false;
    field.value = field.value * 10 + s.DigitValue(c.At());
    c.Skip();
  }
  return field.digits > 0;
}

// Reads a month name; names holding separator characters ("ม.ค.") are tried
// when the word up to the next separator is not a name.
bool ReadMonthName(Cursor& c, const DateSettings& s, Field& field) {
  size_t start = c.Pos();
  size_t end = start;
  std::u16string_view text = c.Text();
  while (end < text.size() && !IsSeparator(s, text[end]) && !s.IsDigit(text[end])) ++end;
  if (end == start) return false;
  field = Field{};
  field.isMonth = true;
  if (end - start <= kMaxMonthWord) {
    field.value = s.LookupMonth(text.substr(start, end - start));
    if (field.value > 0) {
      c.SetPos(end);
      return true;
    }
  }
  size_t best = 0;
  for (const auto& [key, month] : s.monthLookup) {
    if (key.size() <= best || key.size() > text.size() - start) continue;
    bool hasSeparator = false;
    for (char16_t k : key) hasSeparator = hasSeparator || IsSeparator(s, k);
    if (!hasSeparator) continue;
    if (LowerCase(text.substr(start, key.size())) == key) {
      best = key.size();
      field.value = month;
    }
  }
  if (best == 0) return false;
  c.SetPos(start + best);
  return true;
}

// GEDCOM's escape for a date of the Julian calendar, any letter case.
bool SkipJulianEscape(Cursor& c) {
  static constexpr char kEscape[] = "@#djulian@";
  for (size_t k = 0; kEscape[k]; ++k)
    if (AsciiLower(c.At(k)) != static_cast<char16_t>(kEscape[k])) return false;
  c.Skip(sizeof kEscape - 1);
  c.SkipBlanks();
  return true;
}

int32_t TwoDigitYear(int64_t value, int32_t currentYear) {
  int32_t year = currentYear - currentYear % 100 + static_cast<int32_t>(value);
  if (year > currentYear && year - 100 > 0) year -= 100;
  return year;
}

}  // namespace

bool DateValue::Parse(std::u16string_view text) {
  const DateSettings& s = GetDateSettings();
  Clear();
  Cursor c(text);
  c.SkipBlanks();
  if (c.AtEnd()) return true;

  uint32_t result = 0;
  // The calendar escape stands before the date, after its qualifier in
  // GEDCOM ("ABT @#DJULIAN@ 1731/32"), either way round here.
  bool julian = SkipJulianEscape(c);
  // Qualifier prefix.
  char16_t first = c.At();
  if (first == u'<' || first == u'>' || first == u'~') {
    result |= first == u'<' ? kBefore : first == u'>' ? kAfter : kAbout;
    c.Skip();
    c.SkipBlanks();
  } else if ((c.HasWord("abt") || c.HasWord("aft") || c.HasWord("bef")) && !c.IsLetterAt(3)) {
    result |= c.HasWord("abt") ? kAbout : c.HasWord("aft") ? kAfter : kBefore;
    c.Skip(3);
    // A blank run, or one other character (a full stop), follows the word.
    if (IsBlank(c.At())) c.SkipBlanks();
    else if (!c.AtEnd() && !s.IsDigit(c.At()) && c.At() != u'-') c.Skip();
    c.SkipBlanks();
  } else if (c.HasWord("ca") && (s.IsDigit(c.At(2)) || IsBlank(c.At(2)))) {
    result |= kAbout;
    c.Skip(2);
    c.SkipBlanks();
  } else if (c.HasWord("c.")) {
    result |= kAbout;
    c.Skip(2);
    c.SkipBlanks();
  }
  if (!julian) julian = SkipJulianEscape(c);
  if (c.At() == u'-' && s.IsDigit(c.At(1))) {
    result |= kNegative;
    c.Skip();
  }

  // Up to three fields between separators.
  Field fields[3];
  int count = 0;
  for (;;) {
    // The year of a template that does not begin with it is written with its
    // sign where it stands ("12 May -0044", "12/5/-0044", "12-5--0044"): a
    // "-" that follows another separator and comes right before digits is
    // their sign. It counts only on the number that becomes the year; on
    // any other it stays a separator.
    bool minus = false;
    while (!c.AtEnd() && IsSeparator(s, c.At())) {
      if (c.At() == u'-' && c.Pos() > 0 && IsSeparator(s, c.Text()[c.Pos() - 1]) && s.IsDigit(c.At(1))) minus = true;
      c.Skip();
    }
    if (c.AtEnd()) break;
    if (count == 3) return false;  // text left after the third field
    Field& f = fields[count];
    if (s.IsDigit(c.At())) {
      if (!ReadNumber(c, s, f)) return false;
      f.minus = minus;
      ReadDualYear(c, s, julian, f);
    } else if (!ReadMonthName(c, s, f)) {
      return false;
    }
    ++count;
  }
  if (count == 0) return false;

  int64_t y = 0, m = 0, d = 0;
  bool hasY = false, hasM = false, hasD = false;
  const Field& f1 = fields[0];
  const Field& f2 = fields[1];
  const Field& f3 = fields[2];
  const Field* yearField = &f1;
  // A signed year is written as it is meant: "-44" is the year 44 before
  // year 1, never a year of the current century.
  const bool literal = (s.flags & kDateSettingsLiteralYears) != 0;
  auto shortYear = [&](const Field& field) -> int64_t {
    if ((result & kNegative) || field.minus || literal) return field.value;
    return TwoDigitYear(field.value, s.currentYear);
  };
  // After a day and a month: a four-digit year, a two-digit year, or none
  // (a file's year of any number of digits).
  auto thirdIsYear = [&]() {
    if (count < 3) return true;
    if (f3.isMonth) return false;
    if (f3.digits == 4) y = f3.value;
    else if (f3.digits == 2 || (literal && f3.digits <= 4)) y = shortYear(f3);
    else return false;
    hasY = true;
    yearField = &f3;
    return true;
  };

  if (!f1.isMonth && f1.digits >= 5) {
    if (count > 1) return false;
    if (f1.digits <= 6) {  // yyyymm
      y = f1.value / 100;
      m = f1.value % 100;
      hasY = hasM = true;
    } else {  // yyyymmdd
      y = f1.value / 10000;
      m = f1.value / 100 % 100;
      d = f1.value % 100;
      hasY = hasM = hasD = true;
    }
  } else if (!f1.isMonth && f1.digits >= 3) {
    y = f1.value;
    hasY = true;
    if (count >= 2) {
      m = f2.value;
      hasM = true;
    }
    if (count == 3) {
      if (f3.isMonth) return false;
      d = f3.value;
      hasD = true;
    }
  } else if (count == 1) {
    if (f1.isMonth) return false;  // a month name alone
    y = shortYear(f1);
    hasY = true;
  } else if (!f2.isMonth && f2.digits >= 3) {
    if (count == 3) return false;
    m = f1.value;
    y = f2.value;
    hasY = hasM = true;
    yearField = &f2;
  } else if (f1.isMonth && !f2.isMonth) {
    m = f1.value;
    hasM = true;
    // A file's "MAR 9" is March of the year 9, as "MAR 1809" is of 1809.
    if (f2.value >= 32 || (literal && count == 2)) {
      if (count == 3) return false;
      y = shortYear(f2);
      hasY = true;
      yearField = &f2;
    } else {
      d = f2.value;
      hasD = true;
      if (!thirdIsYear()) return false;
    }
  } else if (!f1.isMonth && f2.isMonth) {
    d = f1.value;
    m = f2.value;
    hasD = hasM = true;
    if (!thirdIsYear()) return false;
  } else if (!f1.isMonth && !f2.isMonth) {
    if (TemplateHasDayFirst(s.templates.ymd)) {
      d = f1.value;
      m = f2.value;
    } else {
      m = f1.value;
      d = f2.value;
    }
    hasD = hasM = true;
    if (!thirdIsYear()) return false;
  } else {
    return false;  // two month names
  }

  if (hasY && yearField->minus) result |= kNegative;
  // The year of a dual year is the later, new-style one; a second year
  // anywhere else, or on a year before year 1, is no date.
  for (int k = 0; k < count; ++k) {
    if (!fields[k].dualDigits) continue;
    if (!hasY || &fields[k] != yearField || (result & kNegative)) return false;
    y += 1;
    result |= kDualYear | (fields[k].dualDigits == 1   ? kDualYearOneDigit
                           : fields[k].dualDigits == 4 ? kDualYearFourDigits
                                                       : 0);
  }
  // A Julian date without a year names no day of the other calendar.
  if (julian && !hasY) return false;
  if (julian) result |= kJulian;
  // A month beyond the calendar's last, with a day that could be a month, was typed the other way round.
  if (hasM && hasD && m > s.maxMonth && d <= s.maxMonth) std::swap(m, d);
  // There is no year, month or day 0, and a sign needs a year.
  if ((hasY && y == 0) || (hasM && m == 0) || (hasD && d == 0) || (!hasY && (result & kNegative))) return false;
  if (y > 9999 || m > 99 || d > 99) return false;

  year = static_cast<int32_t>(y);
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(d);
  flags = result | (hasY ? kYear : 0) | (hasM ? kMonth : 0) | (hasD ? kDay : 0);
  const CalendarRecord& calendar = julian ? GetCalendarRecord(kCalendarJulian) : s.Calendar();
  if (!calendar.validate(*this) || !calendar.toGregorian(*this)) {
    Clear();
    return false;
  }
  return true;
}

bool DateValue::ParseSimple(std::u16string_view text) {
  const DateSettings& s = GetDateSettings();
  Clear();
  Cursor c(text);
  c.SkipBlanks();
  Field first, middle, last;
  if (!ReadNumber(c, s, first)) return false;
  while (!c.AtEnd() && IsSeparator(s, c.At())) c.Skip();
  if (s.IsDigit(c.At())) {
    if (!ReadNumber(c, s, middle)) return false;
  } else if (!ReadMonthName(c, s, middle)) {
    return false;
  }
  while (!c.AtEnd() && IsSeparator(s, c.At())) c.Skip();
  bool hasLast = s.IsDigit(c.At()) && ReadNumber(c, s, last);
  if (first.digits > 2 || !hasLast) {
    std::swap(first, last);
    if (!hasLast) first = Field{};
  }
  int64_t y = last.value;
  if (last.digits == 2) y += 2000;
  else if (last.digits != 4) return false;
  if (middle.value > 99 || first.value > 99) return false;

  year = static_cast<int32_t>(y);
  month = static_cast<int32_t>(middle.value);
  day = static_cast<int32_t>(first.value);
  flags = kYear | (month > 0 ? kMonth : 0) | (day > 0 ? kDay : 0);
  if (year == 0 || !GetCalendarRecord(kCalendarGregorian).validate(*this)) {
    Clear();
    return false;
  }
  return true;
}

bool DateValue::ParseSpan(std::u16string_view text) {
  const DateSettings& s = GetDateSettings();
  Clear();
  Cursor c(text);
  c.SkipBlanks();
  if (c.AtEnd()) return true;

  uint32_t result = 0;
  if (c.At() == u'<' || c.At() == u'>' || c.At() == u'~') {
    result |= c.At() == u'<' ? kBefore : c.At() == u'>' ? kAfter : kAbout;
    c.Skip();
  }
  int64_t years = 0, months = 0, days = 0;
  bool seenY = false, seenM = false, seenW = false, seenD = false, any = false;
  for (;;) {
    c.SkipBlanks();
    if (c.AtEnd()) break;
    if (c.At() == u'-') {
      if (result & kNegative) return false;
      result |= kNegative;
      c.Skip();
      continue;
    }
    Field number;
    if (!s.IsDigit(c.At()) || !ReadNumber(c, s, number)) return false;
    if (number.value > 999999) return false;
    c.SkipBlanks();
    char16_t unit = AsciiLower(c.At());
    bool* seen = nullptr;
    if (c.AtEnd()) {
      unit = u'y';  // a trailing bare number is years
    } else {
      c.Skip();
    }
    switch (unit) {
      case u'y': seen = &seenY; years = number.value; break;
      case u'm': seen = &seenM; months = number.value; break;
      case u'w': seen = &seenW; days += 7 * number.value; break;
      case u'd': seen = &seenD; days += number.value; break;
      default: return false;
    }
    if (*seen) return false;
    *seen = true;
    any = true;
  }
  if (!any) return false;
  if (months >= 12) {
    years += months / 12;
    months %= 12;
    seenY = true;
  }
  if (years > 999999 || days > 99999999) return false;
  year = static_cast<int32_t>(years);
  month = static_cast<int32_t>(months);
  day = static_cast<int32_t>(days);
  flags = result | (seenY ? kYear : 0) | (seenM ? kMonth : 0) | (seenW || seenD ? kDay : 0) | (seenW ? kWeek : 0);
  return true;
}

namespace {

bool ReadFixedDigits(std::u16string_view t, size_t& i, int minDigits, int maxDigits, int32_t& value) {
  int n = 0;
  value = 0;
  while (i < t.size() && n < maxDigits && t[i] >= u'0' && t[i] <= u'9') {
    value = value * 10 + (t[i] - u'0');
    ++i;
    ++n;
  }
  return n >= minDigits;
}

// "hh:mm[:ss][.fff]" at i; false when the time is malformed or out of range.
bool ReadTime(std::u16string_view t, size_t& i, int32_t& h, int32_t& m, int32_t& sec, bool& hasSeconds) {
  hasSeconds = false;
  sec = 0;
  if (!ReadFixedDigits(t, i, 1, 2, h) || i >= t.size() || t[i] != u':') return false;
  ++i;
  if (!ReadFixedDigits(t, i, 2, 2, m)) return false;
  if (i < t.size() && t[i] == u':') {
    ++i;
    if (!ReadFixedDigits(t, i, 2, 2, sec)) return false;
    hasSeconds = true;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
      ++i;
      int32_t fraction = 0;
      if (!ReadFixedDigits(t, i, 1, 9, fraction)) return false;
    }
  }
  return h <= 23 && m <= 59 && sec <= 59;
}

// A time zone after the time: "Z", "+hh", "+hhmm", "+hh:mm" (read and ignored).
bool SkipZone(std::u16string_view t, size_t& i) {
  if (i < t.size() && (t[i] == u'Z' || t[i] == u'z')) {
    ++i;
    return true;
  }
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    ++i;
    int32_t v = 0;
    if (!ReadFixedDigits(t, i, 2, 2, v)) return false;
    if (i < t.size() && t[i] == u':') ++i;
    ReadFixedDigits(t, i, 0, 2, v);
  }
  return true;
}

const char* const kEnglishMonthAbbrev[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};

}  // namespace

bool DateValue::ParseIsoTimestamp(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (char ch : text) wide += static_cast<char16_t>(static_cast<unsigned char>(ch));
  return ParseIsoTimestamp(std::u16string_view(wide));
}

bool DateValue::ParseIsoTimestamp(std::u16string_view t) {
  Clear();
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  int32_t y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0;
  bool hasTime = false, hasSeconds = false;
  size_t start = i;
  if (ReadFixedDigits(t, i, 4, 4, y) && i < t.size() && t[i] == u'-') {
    ++i;
    if (!ReadFixedDigits(t, i, 1, 2, m) || i >= t.size() || t[i] != u'-') return false;
    ++i;
    if (!ReadFixedDigits(t, i, 1, 2, d)) return false;
    if (i < t.size() && (t[i] == u'T' || t[i] == u't' || t[i] == u' ')) {
      size_t timeStart = i + 1;
      i = timeStart;
      if (!ReadTime(t, i, h, mi, sec, hasSeconds) || !SkipZone(t, i)) return false;
      hasTime = true;
    }
  } else {
    // The web's form: "Sun, 06 Nov 1994 08:49:37 GMT" (also with "-" between
    // day, month and year).
    i = start;
    while (i < t.size() && ((t[i] >= u'A' && t[i] <= u'Z') || (t[i] >= u'a' && t[i] <= u'z'))) ++i;
    if (i == start || i >= t.size() || t[i] != u',') return false;
    ++i;
    while (i < t.size() && t[i] == u' ') ++i;
    if (!ReadFixedDigits(t, i, 1, 2, d) || i >= t.size() || (t[i] != u' ' && t[i] != u'-')) return false;
    ++i;
    if (i + 3 > t.size()) return false;
    m = 0;
    for (int k = 0; k < 12; ++k) {
      if (AsciiLower(t[i]) == kEnglishMonthAbbrev[k][0] && AsciiLower(t[i + 1]) == kEnglishMonthAbbrev[k][1] &&
          AsciiLower(t[i + 2]) == kEnglishMonthAbbrev[k][2])
        m = k + 1;
    }
    if (m == 0) return false;
    i += 3;
    if (i >= t.size() || (t[i] != u' ' && t[i] != u'-')) return false;
    ++i;
    if (!ReadFixedDigits(t, i, 4, 4, y)) return false;
    if (i < t.size() && t[i] == u' ') {
      ++i;
      if (!ReadTime(t, i, h, mi, sec, hasSeconds)) return false;
      hasTime = true;
      while (i < t.size() && t[i] == u' ') ++i;
      size_t zone = i;
      while (i < t.size() && t[i] >= u'A' && t[i] <= u'Z') ++i;
      if (i == zone && !SkipZone(t, i)) return false;
    }
  }
  while (i < t.size() && IsBlank(t[i])) ++i;
  if (i != t.size() || y == 0) return false;
  year = y;
  month = m;
  day = d;
  flags = kFullDate;
  if (!GetCalendarRecord(kCalendarGregorian).validate(*this) || m == 0 || d == 0) {
    Clear();
    return false;
  }
  if (hasTime) {
    flags |= kHour | kMinute | static_cast<uint32_t>(h) | (static_cast<uint32_t>(mi) << kMinuteShift);
    if (hasSeconds) flags |= kSecond | (static_cast<uint32_t>(sec) << kSecondShift);
  }
  return true;
}
