#pragma once
// The phrases that reports build from dates: the short, long and narrative
// date texts, date ranges ("since", "until", from-to) and spans in words.
// Built-in English forms; a report skin's dictionary replaces them while the
// report runs (SetDatePhrases) and puts them back afterwards
// (ResetDatePhrases).
//
// Unit templates of spans: "{}" and "{0}" are the number in digits, "{N}"
// the number in words (the cardinal of the running report; digits when the
// report asks for digits or has no word), "{{" a "{", quoted text is copied
// without its quotes; any other placeholder makes that part empty. Join and
// range templates: "{}" is the next argument, "{0}" / "{1}" an argument by
// position, "{{" a "{".

#include <string>

#include "foundation/dates/DateValue.h"

struct DateSpanWords {
  std::u16string year = u"{} year";
  std::u16string years = u"{} years";
  std::u16string month = u"{} month";
  std::u16string months = u"{} months";
  std::u16string day = u"{} day";
  std::u16string days = u"{} days";
  std::u16string joinYMD = u"{}, {} and {}";
  std::u16string joinYM = u"{} and {}";
  std::u16string joinYD = u"{} and {}";
  std::u16string joinMD = u"{} and {}";
  bool numbersInDigits = false;  // "{N}" writes digits
};

struct DatePhrases {
  // Short and long date formats; an empty one uses the templates in force.
  std::u16string shortFormat;
  std::u16string longFormat = u"dddd, MMMM d, yyyy";
  // The narrative forms, with their leading word.
  DateTemplateSet narrative{u" on MMMM D, yyyy", u" in MMMM yyyy", u" in 'year' yyyy", u" on MMMM D"};
  // The same forms without the leading word, for date ranges.
  DateTemplateSet range{u"MMMM D, yyyy", u"MMMM yyyy", u"'year' yyyy", u"MMMM D"};
  std::u16string since = u" since {}";
  std::u16string until = u" until {1}";
  std::u16string fromTo = u" from {0} to {1}";
  DateSpanWords span;
};

// The phrases in force on the calling thread: its own when it installed
// some (SetThreadDatePhrases), else the program's.
const DatePhrases& GetDatePhrases();
void SetDatePhrases(const DatePhrases& phrases);
// Back to the built-in forms.
void ResetDatePhrases();
// Phrases for the calling thread only (null: the program's again), so that
// a report on a worker writes its skin's phrases while every other thread
// keeps reading the program's; returns the thread's previous ones. The
// phrases must outlive their installation.
const DatePhrases* SetThreadDatePhrases(const DatePhrases* phrases) noexcept;

// The default text of a date for the parts it has (the templates in force).
void FormatDateDefault(const DateValue& date, std::u16string& out);
// The short or long date text: the format when the date is full, else the
// default text.
void FormatDateShort(const DateValue& date, std::u16string& out);
void FormatDateLong(const DateValue& date, std::u16string& out);
// The narrative text (" on May 12th, 1850"); without the leading word when
// forRange is set.
void FormatDateNarrative(const DateValue& date, std::u16string& out, bool forRange = false);
// A date range from two dates, each in its range form: "since" when only the
// first has a text, from-to when both have, "until" when only the second
// has; nothing when neither has. A free text stands for a date that did not
// parse (null or empty when there is none).
void FormatDateRange(const DateValue& from, const char16_t* fromFreeText, const DateValue& until,
                     const char16_t* untilFreeText, std::u16string& out);

// Fills a "{}" template with texts (see above); false when the template
// names an argument that is not given (out is left as it was).
bool FillDateTemplate(std::u16string_view templ, const std::u16string* args, int32_t count, std::u16string& out);
// One unit of a span in words ("3 years"); false when the template holds a
// placeholder it cannot fill.
bool FormatSpanUnit(int32_t number, std::u16string_view templ, std::u16string& out);
