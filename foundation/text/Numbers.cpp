/*
 * Converts text to numbers and numbers to text with no use of the locale, and writes bytes as
 * hexadecimal or Base64. A parse runs on a record that carries the text and flags in and the
 * value, error and stopping place out; the pattern scanner hands its numeric fields to that parser
 * and goes on from the place where it stopped. Integer formatters split the value into sign and
 * magnitude and share one digit writer. The bounded writers return -1 when the text did not fit,
 * and the text-buffer variants reserve room first, write into it and then count what was written.
 */
#include "foundation/text/Numbers.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/text/TextBuffer.h"

namespace {

// Packs the class flags and the digit value of each ASCII character into one byte: 'B' gets the
// letter and hexadecimal flags plus 11. The value takes the low four bits, so no class flag may
// use them. Bytes above 127 have no entry.
constexpr std::array<uint8_t, 128> MakeCharClass() {
  std::array<uint8_t, 128> table{};
  for (int c = 0; c < 128; ++c) {
    uint8_t bits = 0;
    if (c >= '0' && c <= '9') bits |= kCharDigit | kCharHexDigit | static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z') bits |= kCharLetter;
    if (c >= 'a' && c <= 'z') bits |= kCharLetter;
    if (c >= 'A' && c <= 'F') bits |= kCharHexDigit | static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') bits |= kCharHexDigit | static_cast<uint8_t>(c - 'a' + 10);
    if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kCharSpace;
    table[c] = bits;
  }
  return table;
}
constexpr std::array<uint8_t, 128> kCharClassTable = MakeCharClass();

// Digit value of c in the given base, or -1.
inline int DigitIn(unsigned char c, unsigned base) {
  // The lookup knows hexadecimal digits only, so the base is tested here: 'A' is 10, which is a
  // digit in base 16 but gives -1 in base 10.
  const int v = HexDigitValue(c);
  return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

// The characters a real number can be made of; bounds what the converter
// looks at so that reading many numbers out of one long text stays linear.
inline bool IsRealChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Applies the trailing-space and trailing-text rules and stores the end.
bool FinishParse(NumberParse& r, const char* p) {
  // Spaces are skipped before the test for trailing text, so "12  " passes without
  // kParseAllowTrailing, and the stored end lies behind the spaces. The number is already in the
  // record by now and stays there when this test fails.
  if (!(r.flags & kParseNoTrailingSpace)) {
    while (*p == ' ') ++p;
  }
  if (*p != '\0' && !(r.flags & kParseAllowTrailing)) r.error = kParseBadChar;
  r.end = p;
  return r.error == kParseOk;
}

// Records the error and where it happened. Values not yet stored keep the zeros that ParseNumber
// put there at its start.
bool Fail(NumberParse& r, const char* at, int error) {
  r.error = error;
  r.end = at;
  return false;
}

// Checks the start of the number by hand, then lets from_chars convert it. The check is needed
// because the '+' is removed below: without it "+-5" would reach the converter as "-5" and be
// accepted.
bool ParseReal(NumberParse& r, const char* p) {
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (*q == '.') ++q;
  if (!IsDecimalDigitChar(static_cast<unsigned char>(*q))) {
    // Text that ends here, even after a sign or a point, counts as empty: it is an error only with
    // kParseEmptyIsError and otherwise gives 0.
    if (*q == '\0') {
      if (r.flags & kParseEmptyIsError) return Fail(r, q, kParseEmpty);
      return FinishParse(r, q);
    }
    return Fail(r, q, kParseBadChar);
  }
  // from_chars takes no '+' and never consults the locale.
  const char* start = (*p == '+') ? p + 1 : p;
  const char* limit = start;
  while (IsRealChar(*limit)) ++limit;
  double d = 0.0;
  // The range may hold more than one number: for "1-2" it covers all three characters, but the
  // conversion ends at the '-', and parsing goes on from res.ptr.
  const auto res = std::from_chars(start, limit, d, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) return Fail(r, res.ptr, kParseOverflow);
  if (res.ec != std::errc()) return Fail(r, start, kParseBadChar);
  r.real = d;
  if (r.flags & kParseFloat) {
    // Tested before the cast, because converting a double beyond the range of float is undefined.
    // 1e39 fails here: the double is already stored, while the float stays 0.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) return Fail(r, res.ptr, kParseOverflow);
    r.single = static_cast<float>(d);
  }
  return FinishParse(r, res.ptr);
}

// Writes sign, zero padding and digits for both character widths. When sign and digits do not fit,
// the result is an empty text and -1. When only the padding does not fit, it is shortened and -1
// is still returned: 7 with width 8 in a room of 4 gives "007".
template <class Ch>
int FormatCore(Ch* out, size_t room, bool negative, uint64_t magnitude, uint32_t flags) {
  if (!out || room == 0) return -1;
  const unsigned base = (flags & kFormatHex) ? 16 : 10;
  const bool groups = (flags & kFormatThousands) != 0;
  // Digits are collected from the lowest up. The longest case, a 64-bit decimal with separators,
  // takes 20 digits and 6 commas.
  char rev[48];
  int n = 0;
  int inGroup = 0;
  // The body runs at least once, so 0 gives "0". A comma is added only when a fourth digit follows
  // a full group: 123 has none, 1234 becomes "1,234".
  do {
    if (groups && inGroup == 3) {
      rev[n++] = ',';
      inGroup = 0;
    }
    rev[n++] = kHexDigits[magnitude % base];
    magnitude /= base;
    ++inGroup;
  } while (magnitude != 0);
  const size_t sign = negative ? 1 : 0;
  // The width counts the sign and the commas: -5 with width 4 gives "-005". Padding zeros are not
  // grouped, so 1234 with width 10 and separators gives "000001,234".
  const size_t width = flags & kFormatWidthMask;
  size_t total = sign + static_cast<size_t>(n);
  if (sign + static_cast<size_t>(n) >= room) {
    out[0] = 0;
    return -1;
  }
  bool cut = false;
  if (width > total) {
    total = width;
    if (total >= room) {
      total = room - 1;
      cut = true;
    }
  }
  size_t pos = 0;
  if (negative) out[pos++] = '-';
  const size_t zeros = total - sign - static_cast<size_t>(n);
  for (size_t i = 0; i < zeros; ++i) out[pos++] = '0';
  while (n > 0) out[pos++] = static_cast<Ch>(rev[--n]);
  out[pos] = 0;
  return cut ? -1 : static_cast<int>(pos);
}

// With the unsigned or hexadecimal flag the bit pattern is taken as it stands: -1 becomes
// 4294967295, or FFFFFFFF in hexadecimal.
void SplitSigned32(int32_t value, uint32_t flags, bool& negative, uint64_t& magnitude) {
  const uint32_t bits = static_cast<uint32_t>(value);
  negative = !(flags & (kFormatUnsigned | kFormatHex)) && value < 0;
  // The magnitude is taken as unsigned so that the smallest integer works.
  magnitude = negative ? (0u - bits) : bits;
}

// Text that is too long is cut to room - 1 characters and terminated, and -1 tells the caller so.
// With no room at all nothing is written.
int CopyBounded(char* out, size_t room, const char* text, size_t length) {
  if (!out || room == 0) return -1;
  if (length >= room) {
    std::memcpy(out, text, room - 1);
    out[room - 1] = '\0';
    return -1;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
  return static_cast<int>(length);
}

// "%.*f" without the locale; returns the length written into buf (>= 400 bytes).
size_t FixedText(char* buf, size_t size, double value, int precision) {
  // One byte is held back for the terminator, which to_chars does not write. The largest double
  // has 309 digits before the point, so 400 bytes hold it with the few decimals asked for here.
  const auto res = std::to_chars(buf, buf + size - 1, value, std::chars_format::fixed, precision);
  if (res.ec != std::errc()) {
    buf[0] = '\0';
    return 0;
  }
  *res.ptr = '\0';
  return static_cast<size_t>(res.ptr - buf);
}

}  // namespace

// Copies the table computed at compile time, eight entries a row. The initialiser is constant, so
// the array is filled before any code runs and other static initialisers can use it.
const uint8_t kCharClass[128] = {
#define ZQ_ROW(i) kCharClassTable[i], kCharClassTable[i + 1], kCharClassTable[i + 2], kCharClassTable[i + 3], \
                  kCharClassTable[i + 4], kCharClassTable[i + 5], kCharClassTable[i + 6], kCharClassTable[i + 7]
    ZQ_ROW(0),  ZQ_ROW(8),  ZQ_ROW(16), ZQ_ROW(24), ZQ_ROW(32), ZQ_ROW(40), ZQ_ROW(48), ZQ_ROW(56),
    ZQ_ROW(64), ZQ_ROW(72), ZQ_ROW(80), ZQ_ROW(88), ZQ_ROW(96), ZQ_ROW(104), ZQ_ROW(112), ZQ_ROW(120),
#undef ZQ_ROW
};

const char kHexDigits[17] = "0123456789ABCDEF";

// ---------------------------------------------------------------------------
// ParseNumber

bool ParseNumber(NumberParse& r) {
  // Every result is reset first, so a record can be reused and a failed parse leaves no number
  // from an earlier one. Null text is read as an empty one.
  r.error = kParseOk;
  r.value = 0;
  r.real = 0.0;
  r.single = 0.0f;
  const char* p = r.text ? r.text : "";
  r.end = p;
  const uint32_t f = r.flags;
  if (!(f & kParseNoLeadingSpace)) {
    while (*p == ' ') ++p;
  }
  if (f & kParseReal) return ParseReal(r, p);

  bool negative = false;
  // A minus is the only sign taken here: a '+' ends the number before its first digit, unlike in
  // ParseReal.
  if (*p == '-') {
    if (f & kParseNoMinus) return Fail(r, p, kParseMinus);
    negative = true;
    ++p;
  }
  bool anyDigit = false;
  // Leading zeros are passed over separately to find a prefix behind them. They count as digits,
  // so "0" is not an empty number.
  while (*p == '0') {
    ++p;
    anyDigit = true;
  }
  unsigned base = (f & kParseHex) ? 16 : 10;
  // With the hexadecimal prefix allowed, an 'x' after the leading zeros
  // switches to base 16 whether or not a zero stood before it ("x1F" is 31).
  // Without it, "0x" is a malformed number and a lone 'x' is text after one.
  if (*p == 'x' || *p == 'X') {
    if (f & kParseAllowHexPrefix) {
      ++p;
      base = 16;
    } else if (anyDigit) {
      return Fail(r, p, kParseBadChar);
    }
  }
  // The sum is frozen once it exceeds 32 bits, so it cannot wrap, but the remaining digits are
  // still read to put the end behind the whole number. The limit is the unsigned range:
  // "4294967295" passes and is stored as -1 in the signed value.
  uint64_t v = 0;
  bool overflow = false;
  for (int d; (d = DigitIn(static_cast<unsigned char>(*p), base)) >= 0; ++p) {
    anyDigit = true;
    if (!overflow) {
      v = v * base + static_cast<unsigned>(d);
      overflow = v > 0xFFFFFFFFull;
    }
  }
  // The first decimal alone decides: "2.5" gives 3 and "2.49" gives 2. Rounding works on the
  // magnitude before the sign is applied, so "-2.5" gives -3. The step up can itself overflow,
  // hence the second range test.
  if ((f & kParseRoundHalf) && *p == '.') {
    ++p;
    if (*p >= '5' && *p <= '9' && !overflow) {
      ++v;
      overflow = v > 0xFFFFFFFFull;
    }
    while (IsDecimalDigitChar(static_cast<unsigned char>(*p))) {
      ++p;
      anyDigit = true;
    }
  }
  if (overflow) return Fail(r, p, kParseOverflow);
  if (!anyDigit && (f & kParseEmptyIsError)) return Fail(r, p, kParseEmpty);
  uint32_t u = static_cast<uint32_t>(v);
  // Negated as unsigned, so "-2147483648" needs no signed overflow.
  if (negative) u = 0u - u;
  r.value = static_cast<int32_t>(u);
  return FinishParse(r, p);
}

bool ParseNumber(NumberParse& record, const char* text, uint32_t flags) {
  record.text = text;
  record.flags = flags;
  return ParseNumber(record);
}

// The return value decides, not r.real, since the record can already hold a number when the text
// behind it makes the parse fail.
double ParseNumber(const char* text) {
  NumberParse r;
  return ParseNumber(r, text, kParseDouble) ? r.real : 0.0;
}

// ---------------------------------------------------------------------------
// ScanText

namespace {

inline bool IsScanWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Where a text field that starts at `in` ends, judged by what follows the
// field's directive in the pattern.
const char* FieldEnd(const char* in, const char* rest) {
  // A directive behind the field ends it at the first character that directive is made for: "%s%u"
  // on "abc12" gives "abc", then 12. A directive without such a rule lets the field take all the
  // remaining text.
  const char* end = in;
  if (rest[0] == '%' && rest[1] != '%') {
    bool (*stop)(char) = nullptr;
    switch (rest[1]) {
      case 'N': stop = [](char c) { return c == '\r' || c == '\n'; }; break;
      case 'V': stop = IsScanWhite; break;
      case 'u': stop = [](char c) { return c >= '0' && c <= '9'; }; break;
      case 'v': stop = [](char c) { return c == ' ' || c == '\t'; }; break;
      default: break;
    }
    while (*end && !(stop && stop(*end))) ++end;
    return end;
  }
  if (rest[0] == '\0') return in + std::strlen(in);
  // The literal that follows: ordinary characters up to the next directive;
  // "%%" stands for '%'.
  char literal[64];
  // The whole literal is searched for, not just its first character: "%s--%s" on "a-b--c" gives
  // "a-b" and "c". At most 63 characters of it are compared. If it is absent the field runs to the
  // end of the text, and the scan then fails on the literal itself.
  size_t n = 0;
  for (const char* p = rest; *p && n < sizeof literal - 1;) {
    if (*p == '%') {
      if (p[1] != '%') break;
      literal[n++] = '%';
      p += 2;
    } else {
      literal[n++] = *p++;
    }
  }
  literal[n] = '\0';
  const char* found = std::strstr(in, literal);
  return found ? found : in + std::strlen(in);
}

}  // namespace

// Starts at the record's cursor when it is set, so a second pattern can carry on where the first
// ended; for new input the cursor must be null again. On failure the cursor marks the place, count
// tells how many fields were finished, and targets filled before it keep their values.
bool ScanTextV(ScanRecord& r, const char* pattern, std::span<const ScanTarget> targets) {
  if (!r.cursor) r.cursor = r.input ? r.input : "";
  r.error = kScanOk;
  r.count = 0;
  const char* in = r.cursor;
  const char* p = pattern ? pattern : "";
  size_t nextTarget = 0;
  auto stop = [&](int error, const char* at) {
    r.error = error;
    r.cursor = at;
    return false;
  };

  while (*p) {
    // Each ordinary character must match exactly, blanks included: a blank in the pattern stands
    // for one blank, not for any white space. The end of the input is a mismatch too.
    if (*p != '%') {
      if (*in != *p) return stop(kScanMismatch, in);
      ++in;
      ++p;
      continue;
    }
    const char d = p[1];
    if (d == '\0') return stop(kScanBadTarget, in);
    p += 2;
    switch (d) {
      case '%':
        if (*in != '%') return stop(kScanMismatch, in);
        ++in;
        break;
      // This and the next two directives skip a run of characters that may be empty, so they
      // cannot fail.
      case 'V':
        while (IsScanWhite(*in)) ++in;
        break;
      case 'v':
        while (*in == ' ' || *in == '\t') ++in;
        break;
      case 'N':
        while (*in == '\r' || *in == '\n') ++in;
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'f': {
        if (nextTarget >= targets.size()) return stop(kScanBadTarget, in);
        const ScanTarget& t = targets[nextTarget++];
        using K = ScanTarget::Kind;
        const bool real = d == 'f';
        const bool fits = t.kind == K::Skip || (real ? (t.kind == K::Float || t.kind == K::Double)
                                                     : (t.kind == K::Int32 || t.kind == K::UInt32));
        // The kind is checked before the input is read, so nothing is written through a pointer of
        // the wrong type. A Skip target accepts any number, which is read and counted but not
        // stored.
        if (!fits) return stop(kScanBadTarget, in);
        uint32_t flags = 0;
        switch (d) {
          case 'd': flags = 0x7008; break;
          case 'i': flags = 0x700A; break;
          case 'u': flags = 0xF008; break;
          case 'x': flags = 0xF009; break;
          default: flags = t.kind == K::Double ? 0x7048 : 0x7028; break;
        }
        NumberParse np;
        if (!ParseNumber(np, in, flags)) {
          // np.end points into the scanned text itself, so it can serve directly as the cursor.
          return stop(np.error == kParseEmpty ? kScanEmptyNumber : kScanBadNumber, np.end);
        }
        switch (t.kind) {
          case K::Int32: *static_cast<int32_t*>(t.ptr) = np.value; break;
          case K::UInt32: *static_cast<uint32_t*>(t.ptr) = np.unsignedValue(); break;
          case K::Float: *static_cast<float*>(t.ptr) = np.single; break;
          case K::Double: *static_cast<double*>(t.ptr) = np.real; break;
          default: break;
        }
        in = np.end;
        ++r.count;
        break;
      }
      case 's':
      case 'W': {
        if (nextTarget >= targets.size()) return stop(kScanBadTarget, in);
        const ScanTarget& t = targets[nextTarget++];
        using K = ScanTarget::Kind;
        const K wanted = d == 's' ? K::Chars : K::Wide;
        if (t.kind != K::Skip && t.kind != wanted) return stop(kScanBadTarget, in);
        const char* end = FieldEnd(in, p);
        const size_t length = static_cast<size_t>(end - in);
        // A field longer than the array is cut without an error, yet the scan goes on behind the
        // whole field. A size of 0 stores nothing, but the field still counts.
        if (t.kind == K::Chars && t.size > 0) {
          char* out = static_cast<char*>(t.ptr);
          const size_t n = length < t.size - 1 ? length : t.size - 1;
          std::memcpy(out, in, n);
          out[n] = '\0';
        } else if (t.kind == K::Wide) {
          TextBuffer& out = *static_cast<TextBuffer*>(t.ptr);
          out.Clear();
          if (length > 0) {
            out.AppendRangeAsWide(in, end);
            out.AppendWideTerminator();
          }
        }
        in = end;
        ++r.count;
        break;
      }
      default:
        return stop(kScanBadTarget, in);
    }
  }
  // Input left over behind the pattern is no error; the cursor shows where it begins.
  r.cursor = in;
  return true;
}

// ---------------------------------------------------------------------------
// Formatters

int FormatIntegerN(char* out, size_t room, int32_t value, uint32_t flags) {
  bool negative;
  uint64_t magnitude;
  SplitSigned32(value, flags, negative, magnitude);
  return FormatCore(out, room, negative, magnitude, flags);
}

int FormatInteger64N(char* out, size_t room, int64_t value, uint32_t flags) {
  const uint64_t bits = static_cast<uint64_t>(value);
  const bool negative = !(flags & (kFormatUnsigned | kFormatHex)) && value < 0;
  // The negation is done on unsigned bits, so the smallest 64-bit integer has a correct magnitude.
  return FormatCore(out, room, negative, negative ? (0ull - bits) : bits, flags);
}

const char* FormatInteger(TextBuffer& out, int32_t value, uint32_t flags) {
  out.Clear();
  AppendFormattedInteger(out, value, flags);
  return out.CStr();
}

void AppendFormattedInteger(TextBuffer& out, int32_t value, uint32_t flags) {
  // The width is added to the fixed room so that padding is never what runs out. The 64-bit
  // variant relies on the same constant, which must therefore cover "18,446,744,073,709,551,615"
  // and its terminator, 27 characters.
  const size_t room = (flags & kFormatWidthMask) + kIntegerTextRoom;
  char* at = out.AppendRoom(static_cast<int32_t>(room));
  const int n = FormatIntegerN(at, room, value, flags);
  // Only now do the characters count as part of the buffer; a failed format adds none.
  out.AddLength(n > 0 ? n : 0);
}

void AppendFormattedInteger64(TextBuffer& out, int64_t value, uint32_t flags) {
  const size_t room = (flags & kFormatWidthMask) + kIntegerTextRoom;
  char* at = out.AppendRoom(static_cast<int32_t>(room));
  const int n = FormatInteger64N(at, room, value, flags);
  out.AddLength(n > 0 ? n : 0);
}

// Writes from out[0] on and does not look for the end of text already there, so the caller passes
// the place to append at.
int AppendIntegerN(char16_t* out, size_t room, int32_t value, uint32_t flags) {
  bool negative;
  uint64_t magnitude;
  SplitSigned32(value, flags, negative, magnitude);
  return FormatCore(out, room, negative, magnitude, flags);
}

// Writes no terminator and returns the place behind the last digit, so calls can be chained. The
// caller needs room for ten characters, the length of 4294967295.
char16_t* WriteUnsignedW(char16_t* out, uint32_t value) {
  char16_t rev[10];
  int n = 0;
  do {
    rev[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *out++ = rev[--n];
  return out;
}

// Gives the quotient with one decimal, not a percentage: 1 and 3 give "0.3".
int FormatRatioN(char* out, size_t room, double a, double b) {
  char buf[400];
  const size_t n = FixedText(buf, sizeof buf, a / b, 1);
  return CopyBounded(out, room, buf, n);
}

int FormatDecimal2N(char* out, size_t room, double value) {
  char buf[400];
  FixedText(buf, sizeof buf, value, 2);
  // Two decimals are the most shown: 2.5 becomes "2.50" and then "2.5", and 3 becomes "3.00" and
  // then "3".
  TrimTrailingZeros(buf);
  return CopyBounded(out, room, buf, std::strlen(buf));
}

// Works in place and only behind a point, so "100" keeps its zeros. When no decimal is left the
// point goes too.
char* TrimTrailingZeros(char* text) {
  if (!text) return text;
  char* dot = std::strchr(text, '.');
  if (!dot) return text;
  char* end = dot + std::strlen(dot);
  while (end > dot + 1 && end[-1] == '0') --end;
  if (end == dot + 1) end = dot;
  *end = '\0';
  return text;
}

// Groups the first run of digits and copies the rest unchanged: "-1234567.89" becomes
// "-1,234,567.89". The output must not overlap the input, since an added comma would overwrite a
// digit not yet read.
int InsertThousandsSeparatorsN(char* out, size_t room, const char* digits) {
  if (!out || room == 0) return -1;
  const char* p = digits ? digits : "";
  size_t pos = 0;
  bool cut = false;
  auto put = [&](char c) {
    // Once the room is used up every later character is dropped as well, so a cut result is a
    // clean beginning of the full text.
    if (pos + 1 < room) out[pos++] = c;
    else cut = true;
  };
  if (*p == '-' || *p == '+') put(*p++);
  size_t run = 0;
  while (p[run] >= '0' && p[run] <= '9') ++run;
  for (size_t i = 0; i < run; ++i) {
    // A comma goes in where a multiple of three digits is still to come: with seven digits, before
    // the second and the fifth.
    if (i > 0 && (run - i) % 3 == 0) put(',');
    put(p[i]);
  }
  for (p += run; *p; ++p) put(*p);
  out[pos] = '\0';
  return cut ? -1 : static_cast<int>(pos);
}

const char* FormatThousands(TextBuffer& out, const char* digits) {
  const size_t length = digits ? std::strlen(digits) : 0;
  // At most one comma is added for every three digits, so this holds the text and its terminator
  // in any case.
  const size_t room = length + length / 3 + 2 > 40 ? length + length / 3 + 2 : 40;
  char* data = out.ResetWithCapacity(CheckedBufferSize(static_cast<int64_t>(room)));
  const int n = InsertThousandsSeparatorsN(data, room, digits);
  out.AddLength(n > 0 ? n : 0);
  return out.CStr();
}

const char* YesNoText(bool flag) { return flag ? "Y" : "N"; }
const char* YesOrEmptyText(bool flag) { return flag ? "Y" : ""; }

namespace {
// Takes each run of digits as one number, so "1.20" holds 1 and 20 and gives 20; a minus is
// ignored. Null text or text without digits gives 0.
template <class Ch>
uint32_t LargestNumber(const Ch* text) {
  if (!text) return 0;
  uint32_t best = 0;
  while (*text) {
    if (*text >= '0' && *text <= '9') {
      uint64_t v = 0;
      for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + static_cast<unsigned>(*text - '0');
        // Values too large stay at the 32-bit maximum, which also keeps the next multiplication
        // within 64 bits.
        if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
      }
      if (v > best) best = static_cast<uint32_t>(v);
    } else {
      ++text;
    }
  }
  return best;
}
}  // namespace

uint32_t LargestNumberInText(const char* text) { return LargestNumber(text); }
uint32_t LargestNumberInTextW(const char16_t* text) { return LargestNumber(text); }

// ---------------------------------------------------------------------------
// Hexadecimal and Base64

char* BytesToHex(char* out, const void* bytes, size_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  char* o = out;
  for (size_t i = 0; i < n; ++i) {
    *o++ = kHexDigits[b[i] >> 4];
    *o++ = kHexDigits[b[i] & 0x0F];
  }
  *o = '\0';
  return out;
}

// Starts from the last byte, so a number stored low byte first reads in the usual order: the bytes
// 01 02 give "0201".
char* BytesToHexReversed(char* out, const void* bytes, size_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  char* o = out;
  for (size_t i = n; i-- > 0;) {
    *o++ = kHexDigits[b[i] >> 4];
    *o++ = kHexDigits[b[i] & 0x0F];
  }
  *o = '\0';
  return out;
}

namespace {
// Accepts exactly 2 * n digits. Each one is checked before the next is read, so a short text is
// not read past its terminator. Bytes converted before a failure stay in the output.
bool ParseHexInto(const char* text, uint8_t* out, size_t n, bool reversed) {
  if (!text) return false;
  for (size_t i = 0; i < n; ++i) {
    const int hi = HexDigitValue(static_cast<unsigned char>(text[2 * i]));
    if (hi < 0) return false;
    const int lo = HexDigitValue(static_cast<unsigned char>(text[2 * i + 1]));
    if (lo < 0) return false;
    out[reversed ? n - 1 - i : i] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return text[2 * n] == '\0';
}
}  // namespace

bool ParseHexBytes(const char* text, void* out, size_t n) {
  return ParseHexInto(text, static_cast<uint8_t*>(out), n, false);
}

void* HexToBytesReversed(const char* text, void* out, size_t n) {
  return ParseHexInto(text, static_cast<uint8_t*>(out), n, true) ? out : nullptr;
}

// The output needs four characters for every three bytes begun, plus the terminator, which the
// returned length leaves out.
size_t Base64Encode(char* out, const void* bytes, size_t n) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* b = static_cast<const uint8_t*>(bytes);
  char* o = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t{b[i]} << 16) | (uint32_t{b[i + 1]} << 8) | b[i + 2];
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
    o += 4;
  }
  // One or two bytes remain; missing bits are taken as zero and missing characters become '='. The
  // single byte 0x4D gives "TQ==".
  if (i < n) {
    const uint32_t v = (uint32_t{b[i]} << 16) | (i + 1 < n ? uint32_t{b[i + 1]} << 8 : 0u);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
    o += 4;
  }
  *o = '\0';
  return static_cast<size_t>(o - out);
}

void AppendBase64(TextBuffer& out, const void* bytes, size_t n) {
  const size_t length = Base64Length(n);
  if (length == 0) return;
  // Keeps the length within a signed 32-bit integer: 0x5FFFFFF0 bytes need 2147483628 characters
  // and a terminator, just below the limit of 2147483647.
  if (n > 0x5FFFFFF0u) throw std::bad_alloc();
  char* at = out.AppendRoom(static_cast<int32_t>(length + 1));
  out.AddLength(static_cast<int32_t>(Base64Encode(at, bytes, n)));
}
