#pragma once
// Numbers read out of 8-bit text and written back: the number parser and the
// pattern scanner (attribute values, GEDCOM lines, colour and point texts),
// the integer formatters, hexadecimal and Base64 forms.
//
// Everything here is independent of the process locale: "2.5" reads as two
// and a half, and 2.5 is written "2.5", whatever LC_NUMERIC says.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

class TextBuffer;

// ---------------------------------------------------------------------------
// Character classes of the ASCII range, shared by the parser and the encoders.

enum : uint8_t {
  kCharHexDigit = 0x80,  // low 4 bits hold the digit's value
  kCharDigit = 0x40,
  kCharLetter = 0x20,
  kCharSpace = 0x10,     // tab, LF, VT, FF, CR, space
};
extern const uint8_t kCharClass[128];

inline uint8_t CharClassOf(unsigned char c) { return c < 128 ? kCharClass[c] : 0; }
inline bool IsDecimalDigitChar(unsigned char c) { return (CharClassOf(c) & kCharDigit) != 0; }
inline bool IsHexDigitChar(unsigned char c) { return (CharClassOf(c) & kCharHexDigit) != 0; }
// The value of a hexadecimal digit, or -1.
inline int HexDigitValue(unsigned char c) { return IsHexDigitChar(c) ? (kCharClass[c] & 0x0F) : -1; }

// Upper-case hexadecimal digits, the digit text of every formatter.
extern const char kHexDigits[17];

// ---------------------------------------------------------------------------
// ParseNumber

enum : uint32_t {
  kParseHex = 0x1,             // base 16 without a prefix
  kParseAllowHexPrefix = 0x2,  // "0x" / "0X" switches to base 16
  kParseRoundHalf = 0x4,       // ".5".."9" raises the integer by one; further digits skipped
  kParseAllowTrailing = 0x8,   // text may follow the number
  kParseFloat = 0x20,          // real number stored as float
  kParseDouble = 0x40,         // real number stored as double
  kParseReal = 0x60,
  kParseNoLeadingSpace = 0x1000,
  kParseNoTrailingSpace = 0x2000,
  kParseEmptyIsError = 0x4000,
  kParseNoMinus = 0x8000,
};

enum : int {
  kParseOk = 0,
  kParseOverflow = 1,
  kParseBadChar = 2,  // a bad character or text after the number
  kParseEmpty = 3,
  kParseMinus = 4,    // a minus sign where none is allowed
};

// The number-parse record: flags and text in; end, error and value out.
// An integer is held in `value` (its 32 bits; a negative number is the two's
// complement of the magnitude), a real in `real` (double) or `single` (float).
struct NumberParse {
  uint32_t flags = 0;
  const char* text = nullptr;
  const char* end = nullptr;
  int error = 0;
  int32_t value = 0;
  double real = 0.0;
  float single = 0.0f;

  uint32_t unsignedValue() const { return static_cast<uint32_t>(value); }
};

// Reads the number of the record; true when it was read without error.
bool ParseNumber(NumberParse& record);
// Convenience: the record filled from text and flags.
bool ParseNumber(NumberParse& record, const char* text, uint32_t flags);
// A decimal number (integer or fraction) of a whole text, surrounded by
// spaces at most; 0 when the text is not a number.
double ParseNumber(const char* text);

// ---------------------------------------------------------------------------
// ScanText
//
// The pattern is matched against the input from the cursor. Ordinary
// characters must match; "%%" matches '%'; "%V" skips white space, "%v"
// spaces and tabs, "%N" line ends; "%d", "%i" (accepts 0x), "%u", "%x" and
// "%f" read numbers; "%s" copies a field into a char buffer and "%W" into a
// TextBuffer as UTF-16 (wide convention, terminator counted). A field ends
// where the literal text that follows in the pattern matches, at a character
// of the class of a following "%N", "%V", "%u" or "%v", or at the end of the
// input.
//
// Targets are typed: each directive takes the next target and a target of
// the wrong kind (or a missing one) stops the scan with kScanBadTarget, so a
// pattern can never write through a pointer of another type. A null target
// (nullptr) reads the field without storing it.

enum : int {
  kScanOk = 0,
  kScanMismatch = 1,     // an ordinary character of the pattern did not match
  kScanEmptyNumber = 2,
  kScanBadNumber = 3,
  kScanBadTarget = 4,    // missing target, target of the wrong kind, or unknown directive
};

struct ScanRecord {
  const char* input = nullptr;
  const char* cursor = nullptr;  // advances; set to input when null at the start
  int error = 0;
  int count = 0;                 // fields matched
};

// One target of the scanner.
struct ScanTarget {
  enum class Kind : uint8_t { Skip, Int32, UInt32, Double, Float, Chars, Wide };
  Kind kind = Kind::Skip;
  void* ptr = nullptr;
  size_t size = 0;  // Chars: room in bytes, terminator included

  ScanTarget(std::nullptr_t) {}
  ScanTarget(int32_t* p) : kind(Kind::Int32), ptr(p) {}
  ScanTarget(uint32_t* p) : kind(Kind::UInt32), ptr(p) {}
  ScanTarget(double* p) : kind(Kind::Double), ptr(p) {}
  ScanTarget(float* p) : kind(Kind::Float), ptr(p) {}
  ScanTarget(TextBuffer* p) : kind(Kind::Wide), ptr(p) {}
  ScanTarget(char* p, size_t n) : kind(Kind::Chars), ptr(p), size(n) {}
  template <size_t N>
  ScanTarget(char (&buffer)[N]) : kind(Kind::Chars), ptr(buffer), size(N) {}
  ScanTarget(std::span<char> buffer) : kind(Kind::Chars), ptr(buffer.data()), size(buffer.size()) {}
};

// True when the whole pattern was matched (the input may go on).
bool ScanTextV(ScanRecord& record, const char* pattern, std::span<const ScanTarget> targets);

template <class... Targets>
bool ScanText(ScanRecord& record, const char* pattern, Targets&&... targets) {
  const ScanTarget list[] = {ScanTarget(nullptr), ScanTarget(std::forward<Targets>(targets))...};
  return ScanTextV(record, pattern, std::span<const ScanTarget>(list + 1, sizeof...(Targets)));
}

// ---------------------------------------------------------------------------
// Integer formatters. Outputs are bounded: a formatter never writes more than
// the room it is given (terminator included); a result that does not fit is
// cut and the function reports -1. The minimum width is limited by the room.

enum : uint32_t {
  kFormatWidthMask = 0xFFFF,        // minimum width, sign included, '0'-filled
  kFormatUnsigned = 0x1000000,
  kFormatHex = 0x2000000,           // upper-case hexadecimal, no sign
  kFormatThousands = 0x4000000,     // ',' between groups of three digits
};

// Room for any 64-bit value with separators and sign, terminator included.
inline constexpr size_t kIntegerTextRoom = 32;

// Writes value and returns its length (-1 when out was too small).
int FormatIntegerN(char* out, size_t room, int32_t value, uint32_t flags);
int FormatInteger64N(char* out, size_t room, int64_t value, uint32_t flags);

template <size_t N>
int FormatInteger(char (&out)[N], int32_t value, uint32_t flags = 0) {
  return FormatIntegerN(out, N, value, flags);
}
inline int FormatInteger(std::span<char> out, int32_t value, uint32_t flags = 0) {
  return FormatIntegerN(out.data(), out.size(), value, flags);
}
template <size_t N>
int FormatInteger64(char (&out)[N], int64_t value, uint32_t flags = 0) {
  return FormatInteger64N(out, N, value, flags);
}
// The two-halves form of the 64-bit formatter.
template <size_t N>
int FormatInteger64(char (&out)[N], uint32_t low, int32_t high, uint32_t flags) {
  const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
  return FormatInteger64N(out, N, static_cast<int64_t>(bits), flags);
}
// Eight upper-case hexadecimal digits.
template <size_t N>
int FormatHex8(char (&out)[N], uint32_t value) {
  return FormatIntegerN(out, N, static_cast<int32_t>(value), kFormatHex | 8);
}
// Decimal, the empty text for 0.
template <size_t N>
int FormatIntegerOrEmpty(char (&out)[N], int32_t value) {
  if (value == 0) {
    out[0] = '\0';
    return 0;
  }
  return FormatIntegerN(out, N, value, 0);
}

// The buffer set to the formatted integer (uncounted terminator); returns it.
const char* FormatInteger(TextBuffer& out, int32_t value, uint32_t flags = 0);
// Appends the formatted integer to an 8-bit text buffer (uncounted terminator).
void AppendFormattedInteger(TextBuffer& out, int32_t value, uint32_t flags = 0);
void AppendFormattedInteger64(TextBuffer& out, int64_t value, uint32_t flags = 0);

// FormatInteger widened into a UTF-16 array of `room` units; returns the units.
int AppendIntegerN(char16_t* out, size_t room, int32_t value, uint32_t flags);
template <size_t N>
int AppendInteger(char16_t (&out)[N], int32_t value, uint32_t flags = 0) {
  return AppendIntegerN(out, N, value, flags);
}
template <size_t N>
int FormatHex8W(char16_t (&out)[N], uint32_t value) {
  return AppendIntegerN(out, N, static_cast<int32_t>(value), kFormatHex | 8);
}
// Unsigned decimal UTF-16 digits, no terminator (at most 10 units); returns
// the position after them.
char16_t* WriteUnsignedW(char16_t* out, uint32_t value);

// "%0.1f" of a / b (a zero b gives "inf", "-inf" or "nan"); returns the length.
int FormatRatioN(char* out, size_t room, double a, double b);
template <size_t N>
int FormatRatio(char (&out)[N], double a, double b) {
  return FormatRatioN(out, N, a, b);
}
// "%.2f" of value, then TrimTrailingZeros; returns the length.
int FormatDecimal2N(char* out, size_t room, double value);
template <size_t N>
int FormatDecimal2(char (&out)[N], double value) {
  return FormatDecimal2N(out, N, value);
}
// After a '.', trailing '0's are removed, and the '.' too when nothing is
// left after it. Returns text.
char* TrimTrailingZeros(char* text);

// A digit string (an optional leading '-' allowed) with ',' every three
// digits from the right; returns the length (-1 when cut).
int InsertThousandsSeparatorsN(char* out, size_t room, const char* digits);
template <size_t N>
int InsertThousandsSeparators(char (&out)[N], const char* digits) {
  return InsertThousandsSeparatorsN(out, N, digits);
}
// The same into the buffer (as 8-bit text, terminator counted); returns it.
const char* FormatThousands(TextBuffer& out, const char* digits);

const char* YesNoText(bool flag);
const char* YesOrEmptyText(bool flag);

// The largest run of decimal digits as an unsigned number (saturated at
// 4294967295); 0 when none.
uint32_t LargestNumberInText(const char* text);
uint32_t LargestNumberInTextW(const char16_t* text);

// ---------------------------------------------------------------------------
// Hexadecimal and Base64

// 2n upper-case digits and a terminator (out needs 2n + 1 bytes); n = 0 gives
// the empty text. Returns out.
char* BytesToHex(char* out, const void* bytes, size_t n);
// The same from the last byte to the first (number order).
char* BytesToHexReversed(char* out, const void* bytes, size_t n);
// Exactly 2n hexadecimal digits (either case) into n bytes; false on a
// non-digit, a short text or text after them (out may be partly written).
bool ParseHexBytes(const char* text, void* out, size_t n);
// The same stored from the last byte to the first; out, or null on failure.
void* HexToBytesReversed(const char* text, void* out, size_t n);

inline constexpr size_t Base64Length(size_t n) { return (n + 2) / 3 * 4; }
// Standard Base64 (RFC 4648 alphabet, '=' filling the last group) into out,
// which needs Base64Length(n) + 1 bytes; terminated; returns the length.
size_t Base64Encode(char* out, const void* bytes, size_t n);
// Appends the Base64 text to the buffer (uncounted terminator).
void AppendBase64(TextBuffer& out, const void* bytes, size_t n);
