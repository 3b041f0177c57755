/*
 * Cuts a date template into tokens and works on those tokens, not on raw characters, to shorten
 * the template, find its unusual separators and tell its day and month order. The tokens cover the
 * template from end to end without gaps, and hold offsets into it instead of copies, so the
 * template's text must outlive their use. Nothing is kept between calls.
 */
#include "foundation/dates/DateTemplate.h"

#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Unicode.h"

// A surrogate pair is passed as two units and judged by the type of its first; an unpaired
// surrogate is tested alone. An offset past the end gives false, so callers may probe there.
bool IsDateLetterAt(std::u16string_view text, size_t at) {
  if (at >= text.size()) return false;
  const int32_t units = IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 1;
  uint16_t types[2] = {};
  return GetStringTypeW(CT_CTYPE1, text.data() + at, units, types) && (types[0] & C1_ALPHA) != 0;
}

// Weekday names map to the day bit too, so "ddd, d MMM" loses both fields when the day is missing.
// Zero means no field, hence callers test IsField() first.
uint32_t DateTemplateToken::Part() const {
  switch (kind) {
    case kDay:
    case kDayWords: return DateValue::kDay;
    case kMonth: return DateValue::kMonth;
    case kYear: return DateValue::kYear;
    default: return 0;
  }
}

// Field letters are case-sensitive: "m" or "Y" is literal text. A run of one letter makes one
// field, so "dMMyyyy" gives three tokens with counts 1, 2 and 4.
std::vector<DateTemplateToken> TokenizeDateTemplate(std::u16string_view templ) {
  std::vector<DateTemplateToken> tokens;
  const size_t n = templ.size();
  size_t i = 0;
  auto addLiteralChar = [&](size_t at) {
    if (!tokens.empty() && tokens.back().kind == DateTemplateToken::kLiteral &&
        tokens.back().start + tokens.back().length == at) {
      ++tokens.back().length;
      ++tokens.back().sourceLength;
      return;
    }
    DateTemplateToken t;
    t.kind = DateTemplateToken::kLiteral;
    t.start = t.sourceStart = at;
    t.length = t.sourceLength = 1;
    tokens.push_back(t);
  };
  while (i < n) {
    char16_t c = templ[i];
    DateTemplateToken t;
    t.sourceStart = i;
    if (c == u'"' || c == u'\'') {
      size_t close = templ.find(c, i + 1);
      // An unclosed quote or bracket takes the rest of the template, and the inner text may be
      // empty.
      size_t end = close == std::u16string_view::npos ? n : close;
      t.kind = DateTemplateToken::kQuoted;
      t.start = i + 1;
      t.length = end - (i + 1);
      i = close == std::u16string_view::npos ? n : close + 1;
    } else if (c == u'[') {
      size_t close = templ.find(u']', i + 1);
      size_t end = close == std::u16string_view::npos ? n : close;
      t.kind = DateTemplateToken::kGroup;
      t.start = i + 1;
      t.length = end - (i + 1);
      i = close == std::u16string_view::npos ? n : close + 1;
    } else if (c == u'd' || c == u'M' || c == u'y' || c == u'D') {
      size_t run = 1;
      while (i + run < n && templ[i + run] == c) ++run;
      t.kind = c == u'd'   ? DateTemplateToken::kDay
               : c == u'M' ? DateTemplateToken::kMonth
               : c == u'y' ? DateTemplateToken::kYear
                           : DateTemplateToken::kDayWords;
      t.start = i;
      t.length = run;
      t.count = static_cast<int32_t>(run);
      i += run;
    } else {
      addLiteralChar(i);
      ++i;
      continue;
    }
    t.sourceLength = i - t.sourceStart;
    tokens.push_back(t);
  }
  return tokens;
}

namespace {

bool IsSeparatorToken(const DateTemplateToken& t) {
  return t.kind == DateTemplateToken::kLiteral || t.kind == DateTemplateToken::kQuoted;
}

bool RunHasLetter(std::u16string_view templ, const std::vector<DateTemplateToken>& tokens, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k)
    for (size_t j = 0; j < tokens[k].length; ++j)
      if (IsDateLetterAt(templ, tokens[k].start + j)) return true;
  return false;
}

}  // namespace

// Each pass removes one unwanted field, so the loop ends. Bracket groups are neither fields nor
// separators: they stay, and stop the search for separator text.
std::u16string DeriveDateTemplate(std::u16string_view full, uint32_t parts) {
  std::vector<DateTemplateToken> tokens = TokenizeDateTemplate(full);
  for (;;) {
    size_t i = 0;
    while (i < tokens.size() && !(tokens[i].IsField() && (tokens[i].Part() & parts) == 0)) ++i;
    if (i == tokens.size()) break;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
    // The separator text after the dropped field goes when a field follows
    // it ("d MMM yyyy" -> "MMM yyyy"); at the end of the template the text
    // before it goes ("yyyy-MM-dd" -> "yyyy-MM"), unless the text after is a
    // word that belongs to the field ("d日").
    size_t after = i;
    while (after < tokens.size() && IsSeparatorToken(tokens[after])) ++after;
    // Quoted words go too: without the day, "d 'de' MMMM 'de' yyyy" becomes "MMMM 'de' yyyy".
    if (after < tokens.size() && tokens[after].IsField()) {
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.begin() + static_cast<std::ptrdiff_t>(after));
    } else if (after == tokens.size() && after > i && RunHasLetter(full, tokens, i, after)) {
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
    } else if (after == tokens.size()) {
      // Closing punctuation stays and the separator before the field goes: "yyyy-MM-dd." without
      // its day becomes "yyyy-MM.". With no field before that separator text, it is kept.
      size_t before = i;
      while (before > 0 && IsSeparatorToken(tokens[before - 1])) --before;
      if (before > 0 && tokens[before - 1].IsField())
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(before), tokens.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  std::u16string out;
  // Source ranges include quotes and brackets, so the result can be tokenized again.
  for (const DateTemplateToken& t : tokens) out.append(full.substr(t.sourceStart, t.sourceLength));
  return out;
}

// Unused places stay 0 and a repeated character counts once: "d:M:y" gives ':' and 0. Stray "]"
// and "|", letters and digits are passed over as well.
void FindTemplateSeparators(std::u16string_view templ, char16_t out[2]) {
  out[0] = out[1] = 0;
  int found = 0;
  for (const DateTemplateToken& t : TokenizeDateTemplate(templ)) {
    if (t.kind != DateTemplateToken::kLiteral) continue;
    for (size_t j = 0; j < t.length && found < 2; ++j) {
      char16_t c = templ[t.start + j];
      if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/' || c == u']' || c == u'|') continue;
      if (IsDateLetterAt(templ, t.start + j) || (c >= u'0' && c <= u'9')) continue;
      if (found == 1 && out[0] == c) continue;
      out[found++] = c;
    }
  }
}

// Weekday names don't count as a day, so "ddd, MMM d" gives false; years are ignored.
bool TemplateHasDayFirst(std::u16string_view templ) {
  for (const DateTemplateToken& t : TokenizeDateTemplate(templ)) {
    if (t.kind == DateTemplateToken::kMonth) return false;
    if ((t.kind == DateTemplateToken::kDay && !t.IsWeekday()) || t.kind == DateTemplateToken::kDayWords) return true;
  }
  return true;
}
