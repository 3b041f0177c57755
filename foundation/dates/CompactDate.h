#pragma once
// The compact date form: the short byte string in which object properties
// keep a DateValue inside their packed text lists. It sorts and compares
// without parsing, and keeps a date text that did not parse as free text.
//
//   [kind] year1 year2 [month] [day...] 0
//
//   kind   present only for a qualifier, a negative year or a dual year:
//          0x80, plus 0x40 about, 0x10 after or 0x20 before, plus 0x01
//          negative (the year is written as its magnitude), plus 0x04 a dual
//          year ("1731/32"; the year is the later one) and with it 0x02 when
//          its second year has one digit, or 0x01 when it was written in
//          full ("1699/1700"; a dual year is never negative), plus 0x08 a
//          date written in the Julian calendar (the year, month and day are
//          still the Gregorian ones). 0xF0 is the free-text form: the
//          text in UTF-8 and a 0.
//   year   year / 250 + 1, year % 250 + 1 (no year: 1, 1). The first byte
//          stays below 0x80, so years run to 31749.
//   month  present when the month or the day is: month + 1 (1-14), or 126
//          for a day without a month.
//   day    present when the day is: day + 1 (1-125) for days 0-124, else 128
//          (positive) or 129 (negative) and the magnitude in base 125, most
//          significant digit first, each digit + 1.
//
// The empty date is the single byte 0. Computed values (differences, dates
// moved by a span) and values without year, month and day encode as empty.
// The time of day and the week mark of a span are not kept.
//
// Decoding checks every byte: a form that is cut short or holds a byte that
// means nothing in its place is refused, never guessed at.
//
// DateValue::Encode, Decode, IsSame and Transfer (declared in
// foundation/DateValue.h) are defined in CompactDate.cpp.

#include <cstdint>
#include <string>

#include "foundation/dates/DateValue.h"
#include "platform/WinTypes.h"

class CObjectArchive;
class TextBuffer;

// The longest form Encode writes (kind, year, month, a five-digit long day
// and the 0) with room to spare: the size of a caller's buffer.
inline constexpr int32_t kMaxEncodedDate = 16;
// The kind byte of the free-text form.
inline constexpr uint8_t kEncodedFreeText = 0xF0;

// Length of a compact form that ends within `available` bytes, its 0
// included; 0 when it is malformed or not terminated within them.
int32_t EncodedDateLength(const char* bytes, int32_t available);
// True when the bytes are a well-formed compact form (free text included).
bool IsValidEncodedDate(const char* bytes, int32_t available);
inline bool IsEncodedDateEmpty(const char* bytes) { return !bytes || bytes[0] == 0; }

// -1, 0 or 1 for sorting: empty forms last; years before year 1 first, the
// larger magnitude first (their months and days in their own order); else
// the bytes after the kind byte, unsigned; on equal bytes "before" sorts
// first, then none (or "about"), then "after". Null reads as empty.
int CompareEncodedDates(const char* a, const char* b);

// The UTF-8 text of a free-text form, else null.
const char* GetFreeTextOfEncoded(const char* bytes);

// The free-text form of a PackedText into out (kMaxEncodedDate does not
// apply: the text's own length): 0xF0, the text as UTF-8 (8-bit text is read
// as Latin-1, UTF-16 converted), 0. An empty text gives the empty form.
// Returns the form.
const char* EncodeFreeText(TextBuffer& out, const char* packed);

// The date without its qualifier and sign, encoded again. A free-text form
// is copied as it is; a malformed one gives the empty form. Returns the
// length written (0 included).
int32_t EncodeWithoutQualifier(char out[kMaxEncodedDate], const char* bytes);

// Parses a UTF-8 text as a date (or, with `span`, as a time span) and
// encodes it. False (out holds the empty form) when the text does not parse
// or gives a value the form cannot hold; the caller keeps the text then. An
// empty text gives the empty form (true).
bool EncodeDateText(char out[kMaxEncodedDate], const char* utf8, bool span);

// --- dates in text item lists (item n of a packed list)

// The compact form of item n decoded into `date`; false (date empty) when
// the item is empty, free text or malformed.
bool GetDateItem(const TextBuffer& list, int32_t n, DateValue& date);
// Item n := the compact form of the date (empty item for an empty date).
// False, and the item left as it was, for a value the form cannot hold.
bool StoreDateValueItem(TextBuffer& list, int32_t n, const DateValue& date);
// Item n := the given compact form (null or empty: an empty item). False,
// and the item left as it was, when the bytes are malformed.
bool StoreEncodedDateItem(TextBuffer& list, int32_t n, const char* encoded);
// Item n := the date or span of a UTF-8 text, or, when the text does not
// parse, its free-text form, so that nothing typed is lost. True when it
// parsed.
bool StoreDateTextItem(TextBuffer& list, int32_t n, const char* utf8, bool span);
// Item n := the free-text form of a PackedText.
void StoreFreeTextDateItem(TextBuffer& list, int32_t n, const char* packed);
// When the stored date has a day, the day is cleared and the form stored
// again; true when the item changed.
bool DropDayOfDateItem(TextBuffer& list, int32_t n);

// --- display (PackedText results in `out`)

inline constexpr uint32_t kEncodedTextEnglish = 0x100000;

// The date in the calendar, language and template in force as a UTF-16
// PackedText; with kEncodedTextEnglish its 8-bit English form ("~12 May
// 1850"). A free-text form gives its text unchanged; an empty or malformed
// form the shared empty text.
const char* EncodedDateToText(TextBuffer& out, const char* bytes, uint32_t flags = 0);
// The span text ("30y 2m") of a compact span, likewise.
const char* EncodedSpanToText(TextBuffer& out, const char* bytes);
// An ISO time stamp ("2016-01-21T10:30:00", a web date...) read as UTC,
// converted to local time and shown as a date with its time; the text itself
// (as a PackedText) when it does not read as a time stamp.
const char* TimestampTextToDateText(TextBuffer& out, const char* utf8);
// A FILETIME (UTC) in local time, shown as a date with its time; the shared
// empty text for a zero time or one outside the local range.
const char* FileTimeToDateText(TextBuffer& out, const FILETIME& time);

// --- ages (the short span text of later - earlier)

// The age at `later` of a date given in compact form; nothing when either
// date is empty, free text or malformed.
void AgeTextFromEncoded(const char* encodedEarlier, const DateValue& later, std::u16string& out);
void AgeTextFromEncodedPair(const char* encodedEarlier, const char* encodedLater, std::u16string& out);

// --- the 32-bit archive form
//
// day number x 384 + 1,600,000,000 when the year is present, plus 8 (year),
// 4 (month), 2 (day) for the parts present. The day number is taken with a
// missing month or day as 1. Dates are whole days, so the value / 16 modulo
// 24 is free; the qualifier is kept there (1 about, 2 after, 3 before): a
// reader that divides it away sees the date without its qualifier. Reading
// divides rounding down, so that day numbers before 1 BC come back too.

// The word of a date; 0 for an empty, computed or free-text value.
uint32_t DateToArchiveWord(const DateValue& date);
// The date of a word; false (date empty) for a word that holds no date.
bool DateFromArchiveWord(uint32_t word, DateValue& date);

// Item n of a list through the object archive. The load and save forms carry
// the 32-bit word above (a free-text date has no word and is not kept
// there); the in-process memory form, which undo snapshots and object copies
// use, carries the compact form itself, so that nothing of the item is lost.
// Reading a form that is not well-formed raises code 5.
void ArchiveDateValue(CObjectArchive& archive, TextBuffer& list, int32_t n);
