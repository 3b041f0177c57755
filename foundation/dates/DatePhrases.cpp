/*
 * Turns dates and spans into report text by filling templates. WalkTemplate does the scanning for
 * both FillDateTemplate and FormatSpanUnit, which differ in their quote and brace rules and in
 * what they put in place of a placeholder. Both gather the text in a local string and append it to
 * out once the whole template has succeeded. The phrases come through GetDatePhrases, where the
 * calling thread's own set hides the program's, while digits come from the date settings in force.
 */
#include "foundation/dates/DatePhrases.h"

#include <cstdio>
#include <utility>

#include "foundation/dates/DateSettings.h"

namespace {

// Built on first use, so the built-in forms are ready even for a caller that runs during static
// initialisation.
DatePhrases& ProgramPhrases() {
  static DatePhrases phrases;
  return phrases;
}

// The number is printed in ASCII and each digit is then shifted to the native set: with firstDigit
// 0x0E50, 12 becomes U+0E51 U+0E52. The sign is dropped, so -5 writes 5.
void AppendDigits(std::u16string& out, int64_t value) {
  const DateSettings& s = GetDateSettings();
  char buffer[24];
  int n = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value < 0 ? -value : value));
  for (int i = 0; i < n; ++i) out += static_cast<char16_t>(s.firstDigit + (buffer[i] - '0'));
}

// Reads "{...}" at i (pointing at "{"); the text between the braces, or
// false when the brace is not closed.
bool ReadPlaceholder(std::u16string_view templ, size_t& i, std::u16string_view& inside) {
  // For "{0}" at position 0, close is 2, inside is "0" and i ends at 3. An unclosed brace leaves i
  // untouched, so the caller can still treat it as text.
  size_t close = templ.find(u'}', i + 1);
  if (close == std::u16string_view::npos) return false;
  inside = templ.substr(i + 1, close - i - 1);
  i = close + 1;
  return true;
}

// Walks a template into result: text is copied, "{{" writes "{", and the
// text inside each "{...}" goes to placeholder(inside, result), whose false
// fails the whole template. With quotes, text between two ' or two " marks is
// copied without them. A "{" that is never closed is text, or with
// strictBraces fails the template.
template <class Placeholder>
bool WalkTemplate(std::u16string_view templ, bool quotes, bool strictBraces, std::u16string& result,
                  Placeholder placeholder) {
  size_t i = 0;
  while (i < templ.size()) {
    const char16_t c = templ[i];
    if (quotes && (c == u'"' || c == u'\'')) {
      const size_t close = templ.find(c, i + 1);
      // A quote that is never closed runs to the end of the template. Two equal marks side by side
      // write nothing.
      const size_t end = close == std::u16string_view::npos ? templ.size() : close;
      result.append(templ.substr(i + 1, end - i - 1));
      i = close == std::u16string_view::npos ? templ.size() : close + 1;
      continue;
    }
    if (c != u'{') {
      result += c;
      ++i;
      continue;
    }
    // This has to come before the placeholder test, or "{{}" would be read as a placeholder
    // holding "{". As it is, the result is "{}", since a lone "}" is plain text.
    if (i + 1 < templ.size() && templ[i + 1] == u'{') {
      result += u'{';
      i += 2;
      continue;
    }
    std::u16string_view inside;
    size_t at = i;
    if (!ReadPlaceholder(templ, at, inside)) {
      if (strictBraces) return false;
      result += c;
      ++i;
      continue;
    }
    if (!placeholder(inside, result)) return false;
    i = at;
  }
  return true;
}

bool ParseIndex(std::u16string_view inside, int32_t& index) {
  // Three digits at most keep the index within 999, so the sum below cannot overflow.
  if (inside.empty() || inside.size() > 3) return false;
  index = 0;
  for (char16_t c : inside) {
    if (c < u'0' || c > u'9') return false;
    index = index * 10 + (c - u'0');
  }
  return true;
}

// Borrowed, not owned; null means that this thread reads the program's phrases.
thread_local const DatePhrases* t_threadPhrases = nullptr;

}  // namespace

const DatePhrases& GetDatePhrases() { return t_threadPhrases ? *t_threadPhrases : ProgramPhrases(); }
const DatePhrases* SetThreadDatePhrases(const DatePhrases* phrases) noexcept {
  // Handing back the previous pointer lets installations nest: the caller puts it back when done.
  return std::exchange(t_threadPhrases, phrases);
}
// A thread with its own phrases installed does not see this change until it goes back to the
// program's.
void SetDatePhrases(const DatePhrases& phrases) { ProgramPhrases() = phrases; }
void ResetDatePhrases() { ProgramPhrases() = DatePhrases{}; }

bool FillDateTemplate(std::u16string_view templ, const std::u16string* args, int32_t count, std::u16string& out) {
  std::u16string result;
  int32_t next = 0;
  // Quotes are off, so an apostrophe in a joining phrase is copied as it stands. Only "{}" moves
  // the counter: "{1} {}" writes args[1] and then args[0].
  const bool filled = WalkTemplate(templ, false, false, result, [&](std::u16string_view inside, std::u16string& to) {
    int32_t index = 0;
    if (inside.empty()) index = next++;
    else if (!ParseIndex(inside, index)) return false;
    if (index >= count) return false;
    to += args[index];
    return true;
  });
  if (filled) out += result;
  return filled;
}

bool FormatSpanUnit(int32_t number, std::u16string_view templ, std::u16string& out) {
  const DatePhrases& phrases = GetDatePhrases();
  std::u16string result;
  // Here quotes are honoured and an unclosed "{" fails the template instead of being written.
  const bool filled = WalkTemplate(templ, true, true, result, [&](std::u16string_view inside, std::u16string& to) {
    if (inside.empty() || inside == u"0") {
      AppendDigits(to, number);
      return true;
    }
    if (inside != u"N") return false;
    const DateNumberWords& words = GetDateNumberWords();
    // The word goes to its own string first, so a cardinal function that fails halfway leaves
    // nothing in the result.
    std::u16string text;
    if (!phrases.span.numbersInDigits && words.cardinal && words.cardinal(number, text, words.context))
      to += text;
    else
      AppendDigits(to, number);
    return true;
  });
  if (filled) out += result;
  return filled;
}

bool DateValue::FormatSpanInWords(std::u16string& out) const {
  if (IsNegative() || (flags & (kYear | kMonth | kDay)) == 0) return false;
  const DateSpanWords& w = GetDatePhrases().span;
  std::u16string parts[3];
  bool present[3] = {false, false, false};
  auto unit = [&](int slot, bool has, int32_t value, const std::u16string& one, const std::u16string& many) {
    if (!has) return;
    std::u16string text;
    // A unit whose template fails or writes nothing is treated as missing, and the join is chosen
    // from the units that are left.
    if (FormatSpanUnit(value, value == 1 ? one : many, text) && !text.empty()) {
      parts[slot] = text;
      present[slot] = true;
    }
  };
  unit(0, HasYear(), year, w.year, w.years);
  unit(1, HasMonth(), month, w.month, w.months);
  unit(2, HasDay(), day, w.day, w.days);

  std::u16string args[3];
  int32_t count = 0;
  // Closes the gaps: with a year and a day but no month, args holds the year at 0 and the day at
  // 1, and count is 2.
  for (int k = 0; k < 3; ++k)
    if (present[k]) args[count++] = parts[k];
  if (count == 0) return false;
  if (count == 1) {
    out += args[0];
    return true;
  }
  const std::u16string* join = &w.joinYMD;
  // With two units, the one that is missing picks the phrase: 2 years and 5 days lack a month, so
  // joinYD gives "2 years and 5 days".
  if (count == 2) join = !present[2] ? &w.joinYM : !present[1] ? &w.joinYD : &w.joinMD;
  return FillDateTemplate(*join, args, count, out);
}

bool DateValue::FormatSpanLargestUnit(std::u16string& out) const {
  const DateSpanWords& w = GetDatePhrases().span;
  struct Unit {
    bool has;
    int32_t value;
    const std::u16string* one;
    const std::u16string* many;
  } units[3] = {{HasYear(), year, &w.year, &w.years},
                {HasMonth(), month, &w.month, &w.months},
                {HasDay(), day, &w.day, &w.days}};
  const Unit* chosen = nullptr;
  // The first unit that is not zero wins, so 0 years 3 months gives "3 months". If all are zero,
  // the second loop takes the largest unit present, as in "0 years".
  for (const Unit& u : units)
    if (u.has && u.value != 0 && !chosen) chosen = &u;
  for (const Unit& u : units)
    if (u.has && !chosen) chosen = &u;
  if (!chosen) return false;
  return FormatSpanUnit(chosen->value, chosen->value == 1 ? *chosen->one : *chosen->many, out);
}

void FormatDateDefault(const DateValue& date, std::u16string& out) { date.FormatInCalendar(out); }

void FormatDateShort(const DateValue& date, std::u16string& out) {
  const DatePhrases& p = GetDatePhrases();
  if (date.IsFullDate() && !p.shortFormat.empty()) date.FormatInCalendar(out, p.shortFormat.c_str());
  else date.FormatInCalendar(out);
}

void FormatDateLong(const DateValue& date, std::u16string& out) {
  const DatePhrases& p = GetDatePhrases();
  if (date.IsFullDate() && !p.longFormat.empty()) date.FormatInCalendar(out, p.longFormat.c_str());
  else date.FormatInCalendar(out);
}

void FormatDateNarrative(const DateValue& date, std::u16string& out, bool forRange) {
  const DatePhrases& p = GetDatePhrases();
  date.FormatWithTemplateSet(out, forRange ? p.range : p.narrative);
}

void FormatDateRange(const DateValue& from, const char16_t* fromFreeText, const DateValue& until,
                     const char16_t* untilFreeText, std::u16string& out) {
  std::u16string args[2];
  if (!from.IsEmpty()) FormatDateNarrative(from, args[0], true);
  else if (fromFreeText) args[0] = fromFreeText;
  if (!until.IsEmpty()) FormatDateNarrative(until, args[1], true);
  else if (untilFreeText) args[1] = untilFreeText;
  const DatePhrases& p = GetDatePhrases();
  // Both arguments are passed even when one is empty, because the until phrase names its text by
  // position as "{1}".
  if (!args[0].empty() && !args[1].empty()) FillDateTemplate(p.fromTo, args, 2, out);
  else if (!args[0].empty()) FillDateTemplate(p.since, args, 2, out);
  else if (!args[1].empty()) FillDateTemplate(p.until, args, 2, out);
}
