#pragma once
// The pieces of a date template, shared by the formatter and by the code
// that derives the shorter templates and finds separators. Letters: d (day,
// ddd/dddd weekday names), M (month), y (year), D (day as the report writes
// numbers); "..." and '...' quoted text; [a|b|c|d] a choice by qualifier;
// everything else is copied.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct DateTemplateToken {
  enum Kind : uint8_t { kLiteral, kQuoted, kGroup, kDay, kMonth, kYear, kDayWords } kind = kLiteral;
  size_t start = 0;   // the text of a literal, the inside of quotes or brackets
  size_t length = 0;
  size_t sourceStart = 0;  // the whole token in the template
  size_t sourceLength = 0;
  int32_t count = 0;  // run length of a field letter

  bool IsField() const { return kind >= kDay; }
  bool IsWeekday() const { return kind == kDay && count >= 3; }
  // The presence bit of the part the field shows (weekdays need a day).
  uint32_t Part() const;
};

std::vector<DateTemplateToken> TokenizeDateTemplate(std::u16string_view templ);

// True when the character at `at` of a date text (a surrogate pair as one) is
// a letter or a mark that belongs to a word (Thai vowels, Hebrew points,
// combining accents), by the text layer's character types. The template code
// and the parser tell words from separators with it.
bool IsDateLetterAt(std::u16string_view text, size_t at);
