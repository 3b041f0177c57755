#pragma once
// DateValue: the one value type for genealogical dates (partial, qualified,
// possibly before year 1) and for time spans (ages, durations). Four 32-bit
// words, all zero for an empty value:
//
//   flags  0x80000000 negative (a year before year 1, or a negative span)
//          0x10000000 about "~", 0x20000000 after ">", 0x40000000 before "<"
//          0x08000000 year, 0x04000000 month, 0x01000000 day present;
//          0x02000000 a week was given (spans only)
//          time of day (set by the ISO time-stamp reader only): hour in
//          bits 0-4 with 0x800000, minute in bits 5-10 with 0x400000,
//          second in bits 11-16 with 0x200000
//          0x00100000 dual year: the year was written old style and new
//          style ("1731/32", the year reckoned from 25 March beside the one
//          reckoned from 1 January); the year held is the later, new-style
//          one, by which the date sorts; 0x00080000 with it: the second
//          year was written with one digit ("1708/9"), 0x00020000: in full
//          ("1699/1700")
//          0x00040000 the date was written in the Julian calendar (a GEDCOM
//          calendar escape, "@#DJULIAN@ 11 FEB 1731/32"): the value held is
//          the same day in the Gregorian calendar, and writers give it back
//          in the Julian one, behind the escape
//          bit 0: computed (a difference, or a date moved by a span)
//   year   1-9999 in use (the magnitude when negative); 0 = none
//   month  1-12 (13 while a Hebrew date is read or shown); 0 = none
//   day    1-31; 0 = none
//
// Dates are kept in the Gregorian calendar; the calendar, names, digits and
// templates of the program-wide date settings (foundation/DateSettings.h)
// apply when text is read or written. Text results are appended to the
// output string.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Bstr.h"
#include "platform/WinTypes.h"

class CObjectArchive;
class TextBuffer;

// The four templates of a date text, chosen by the parts a date has.
struct DateTemplateSet {
  std::u16string ymd;  // full date
  std::u16string ym;   // year and month
  std::u16string y;    // year alone (empty: the year as four digits)
  std::u16string md;   // month and day
};

struct DateValue {
  uint32_t flags = 0;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;

  static constexpr uint32_t kNegative = 0x80000000u;
  static constexpr uint32_t kBefore = 0x40000000u;
  static constexpr uint32_t kAfter = 0x20000000u;
  static constexpr uint32_t kAbout = 0x10000000u;
  static constexpr uint32_t kQualifierMask = 0x70000000u;
  static constexpr uint32_t kYear = 0x08000000u;
  static constexpr uint32_t kMonth = 0x04000000u;
  static constexpr uint32_t kWeek = 0x02000000u;
  static constexpr uint32_t kDay = 0x01000000u;
  static constexpr uint32_t kFullDate = 0x0D000000u;
  static constexpr uint32_t kPartsMask = 0x0D000000u;
  static constexpr uint32_t kHour = 0x00800000u;
  static constexpr uint32_t kMinute = 0x00400000u;
  static constexpr uint32_t kSecond = 0x00200000u;
  static constexpr uint32_t kDualYear = 0x00100000u;
  static constexpr uint32_t kDualYearOneDigit = 0x00080000u;
  static constexpr uint32_t kDualYearFourDigits = 0x00020000u;
  static constexpr uint32_t kDualYearMask = kDualYear | kDualYearOneDigit | kDualYearFourDigits;
  static constexpr uint32_t kJulian = 0x00040000u;
  static constexpr uint32_t kHourMask = 0x1Fu;
  static constexpr uint32_t kMinuteShift = 5;
  static constexpr uint32_t kMinuteMask = 0x3Fu << 5;
  static constexpr uint32_t kSecondShift = 11;
  static constexpr uint32_t kSecondMask = 0x3Fu << 11;
  static constexpr uint32_t kComputed = 0x1u;

  // --- state
  void Clear() { *this = DateValue{}; }
  bool IsEmpty() const { return (flags & kPartsMask) == 0; }
  bool HasYear() const { return (flags & kYear) != 0; }
  bool HasMonth() const { return (flags & kMonth) != 0; }
  bool HasDay() const { return (flags & kDay) != 0; }
  bool IsFullDate() const { return (flags & kFullDate) == kFullDate; }
  bool IsNegative() const { return (flags & kNegative) != 0; }
  // The year was written as a dual year ("1731/32"); `year` is the later one.
  // Only a positive year after the first has an earlier one to write.
  bool IsDualYear() const { return (flags & kDualYear) != 0 && HasYear() && !IsNegative() && year > 1; }
  // The dual year's second year as written: its last one or two digits, or
  // all four.
  int32_t DualYearDigits() const {
    return (flags & kDualYearFourDigits) ? 4 : (flags & kDualYearOneDigit) ? 1 : 2;
  }
  int32_t DualYearEnding() const {
    const int32_t digits = DualYearDigits();
    return digits == 4 ? year : year % (digits == 1 ? 10 : 100);
  }
  // Written in the Julian calendar (see kJulian).
  bool IsJulian() const { return (flags & kJulian) != 0; }
  uint32_t GetQualifier() const { return flags & kQualifierMask; }
  bool HasTime() const { return (flags & (kHour | kMinute)) == (kHour | kMinute); }
  int32_t GetHour() const { return static_cast<int32_t>(flags & kHourMask); }
  int32_t GetMinute() const { return static_cast<int32_t>((flags & kMinuteMask) >> kMinuteShift); }
  int32_t GetSecond() const { return static_cast<int32_t>((flags & kSecondMask) >> kSecondShift); }
  // Bit 0 shares its place with the hour of a time stamp, so it marks a
  // computed value only when no hour is set.
  bool IsComputed() const { return (flags & kComputed) != 0 && (flags & kHour) == 0; }
  // The year with its sign (no year 0: -1 is 1 BC); 0 without a year.
  int32_t GetSignedYear() const { return IsNegative() ? -year : year; }

  friend bool operator==(const DateValue&, const DateValue&) = default;

  // --- parsing (false leaves the value empty; the caller keeps the text)
  // A date typed in the calendar, language and template in force; converted
  // to Gregorian. An empty text is the empty date (true).
  bool Parse(std::u16string_view text);
  bool Parse(const char16_t* text) { return Parse(text ? std::u16string_view(text) : std::u16string_view()); }
  bool ParseUtf8(const char* text);
  // Day, month (name or number), year in that order; the numbers change
  // places when the first has more than two digits or no year follows.
  // Two-digit years are 20xx; years must have two or four digits.
  bool ParseSimple(std::u16string_view text);
  // A span such as "~2y 3m 1w 4d"; a trailing bare number is years.
  bool ParseSpan(std::u16string_view text);
  bool ParseSpanUtf8(const char* text);
  // "yyyy-mm-dd" optionally followed by "T" and "hh:mm:ss"; also a time
  // stamp with a blank in place of "T", fractions of a second, a zone
  // ("Z", "+hh:mm"; ignored) and the web form "Sun, 06 Nov 1994 08:49:37 GMT".
  bool ParseIsoTimestamp(std::string_view text);
  bool ParseIsoTimestamp(std::u16string_view text);

  // --- formatting (appends to out)
  // Empty unless year, month or day is present; converts a copy into the
  // calendar in force and formats it (with the template, or the settings'
  // templates by the parts present).
  void FormatInCalendar(std::u16string& out, const char16_t* templ = nullptr) const;
  // The formatting step itself, without a calendar conversion.
  void FormatTemplate(std::u16string& out, const char16_t* templ = nullptr) const;
  // The qualifier sign and the year in the calendar in force; without a
  // year the free text (of a stored form that did not parse), or nothing.
  void FormatYear(std::u16string& out, const char16_t* freeText = nullptr) const;
  // Picks the template of the set by the parts present, in the calendar in force.
  void FormatWithTemplateSet(std::u16string& out, const DateTemplateSet& set) const;
  // "~12 May 1850" in English, for data exchange (8-bit).
  void FormatEnglish(std::string& out) const;
  // "%04d-%02d-%02d" of year, month and day.
  void FormatIso(std::string& out) const;
  // Span text: "30", "30y 2m", "30y 0m 5d", "6m 3d", "~-2m 3d" (parts of 0
  // left out); the short form keeps only the first number: "30", "2m", and
  // "0" under a month.
  void FormatSpan(std::u16string& out, bool shortForm = false) const;
  // "30 years, 2 months and 5 days" through the span word formats in force
  // (foundation/DateSettings.h); false (nothing written) for a negative span
  // or one without parts.
  bool FormatSpanInWords(std::u16string& out) const;
  // The span in its largest known unit, singular or plural ("3 years").
  bool FormatSpanLargestUnit(std::u16string& out) const;

  // TextBuffer forms: the UTF-16 text is appended to the buffer's wide text.
  void FormatInCalendar(TextBuffer& out, const char16_t* templ = nullptr) const;
  void FormatSpan(TextBuffer& out, bool shortForm = false) const;
  bool FormatSpanInWords(TextBuffer& out) const;

  // --- days
  // 0 Monday .. 6 Sunday of the stored (Gregorian) date; -1 unless full.
  int32_t GetWeekday() const;
  // Days since the origin of the proleptic Gregorian calendar (1 January of
  // year 1 is day 366); a missing month or day counts as 1.
  int32_t GetDayNumber() const;
  // A full date from a day number (the qualifier is kept).
  void SetFromDayNumber(int32_t dayNumber);

  // --- clock
  // Today's local date (a full date); also renews the program-wide copy.
  void SetToday();
  // The program-wide today's date, and its renewal (start-up and the
  // application timer).
  static const DateValue& Today();
  static void RefreshToday();

  // SYSTEMTIME: missing month or day = 1, hour and minute when both present;
  // false without a year or outside 1601-30827.
  bool ToSystemTime(SYSTEMTIME& out) const;
  // The date as a UTC FILETIME; all zero without a year or when the
  // conversion fails.
  FILETIME ToFileTime() const;
  // The date read as local time, as the UTC FILETIME of that moment.
  FILETIME ToLocalFileTime() const;
  // A full date from a FILETIME (UTC, or converted to local time first).
  bool SetFromFileTime(const FILETIME& time, bool toLocalTime = false);

  // --- spans
  // this = later - earlier as years, months and days (computed, with the
  // sign flag and the combined qualifier).
  void SetDifference(const DateValue& earlier, const DateValue& later);
  // Moves a date with a year by a span; false (nothing changed) without a year.
  bool AddSpan(int32_t years, int32_t months, int32_t days, uint32_t qualifier = 0);
  bool AddDateValueSpan(const DateValue& span);
  bool SubtractSpan(const DateValue& span);
  void Negate() { flags ^= kNegative; }
  // Span length approximated as 365 x years + 30 x months + days. A span
  // without a year is unknown.
  int64_t ApproximateDays() const;
  // Known, not negative, and longer than / at least the days.
  bool IsLongerThan(int32_t days) const;
  bool IsAtLeast(int32_t days) const;
  // Negative, or known and not longer than the days.
  bool IsAtMost(int32_t days) const;

  // --- compact form (foundation/CompactDate.h; defined in CompactDate.cpp)
  // Writes the compact form with its 0 into out (kMaxEncodedDate bytes);
  // returns its length with the 0, or 0 for a value the form cannot hold
  // (out then holds the empty form).
  int32_t Encode(char* out) const;
  // Reads a compact form; returns the bytes consumed: 1 for the empty date,
  // the whole length for a free-text form (the value stays empty), 0 for
  // null or malformed bytes (the value stays empty). The first form reads up
  // to the form's own 0; the second never past `available` bytes.
  int32_t Decode(const char* bytes);
  int32_t Decode(const char* bytes, int32_t available);
  // True when both compact forms are identical.
  bool IsSame(const DateValue& other) const;
  // The whole value through the object archive: the flags word, then, only
  // when it is not 0, year, month and day (32 bits each). Reading refuses
  // parts outside any date or span (code 5).
  void Transfer(CObjectArchive& archive);
};
static_assert(sizeof(DateValue) == 16, "DateValue is four 32-bit words");

// "", "~", ">" or "<" of a flags word.
const char16_t* QualifierText(uint32_t flags);
Bstr QualifierToBstr(uint32_t flags);

// The short span text of later - earlier (an age).
void AgeText(const DateValue& earlier, const DateValue& later, std::u16string& out);

// Numbers in words while a report runs. "D" in a template asks for the day
// as the report writes ordinals ("12th"), "DD" for the ordinal in words
// ("twelfth"), "DDD" and "{N}" for the cardinal in words ("twelve"). A
// callback returns false when it has nothing for the number; digits are
// written then and the fall-back flag is raised. Without callbacks (no
// report running) every number is written in digits.
struct DateNumberWords {
  bool (*ordinal)(int32_t number, bool inWords, std::u16string& out, void* context) = nullptr;
  bool (*cardinal)(int32_t number, std::u16string& out, void* context) = nullptr;
  void* context = nullptr;
};
void SetDateNumberWords(const DateNumberWords& words);
const DateNumberWords& GetDateNumberWords();
// True when the last formatting call wrote a number in digits because the
// callbacks had no words for it.
bool DateNumberFellBackToDigits();
