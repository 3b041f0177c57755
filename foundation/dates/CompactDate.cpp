/*
 * Packs a DateValue into a short run of bytes ended by a 0, unpacks it again, and builds
 * comparison, list storage, display, ages and archiving on that form. The bytes are an optional
 * kind byte, two year bytes, then month and day as far as present; text that is no date takes the
 * same place behind a kind byte of its own. EncodeForm and DecodeForm are the two ends and must
 * change together, since list items, archives and IsSame rest on their bytes. DateToArchiveWord
 * and DateFromArchiveWord handle a second, narrower form: one 32-bit word without free text.
 */
#include "foundation/dates/CompactDate.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "platform/LocaleDates.h"

namespace {

// A first byte of 0x80 or more is a kind; a smaller one is already the first year byte.
constexpr uint8_t kKindBase = 0x80;
// Shares its bit with kKindDualFourDigits; when decoding, kKindDualYear tells which of the two is
// meant.
constexpr uint8_t kKindNegative = 0x01;
constexpr uint8_t kKindAbout = 0x40;
constexpr uint8_t kKindAfter = 0x10;
constexpr uint8_t kKindBefore = 0x20;
constexpr uint8_t kKindQualifiers = 0x70;
// A dual year ("1731/32": the later year is the one written as the year),
// with 0x02 when its second year had one digit.
constexpr uint8_t kKindDualYear = 0x04;
constexpr uint8_t kKindDualOneDigit = 0x02;
// With a dual year only: its second year was written in full.
constexpr uint8_t kKindDualFourDigits = 0x01;
constexpr uint8_t kKindJulian = 0x08;
// Fills the month's place when a day follows without a month. Real months are stored plus one and
// end at 14, so 126 cannot be one of them.
constexpr uint8_t kNoMonth = 126;
// Days outside 0-124 start with one of these two marks, which lie above the digit bytes 1-125; the
// magnitude follows in base 125.
constexpr uint8_t kLongDay = 128;
constexpr uint8_t kLongNegativeDay = 129;
// Digits 0-124 are stored plus one, because a 0 byte would end the form early. The year limit
// below comes to 31749, whose first byte is 126 + 1 = 127, one under the kind bytes.
constexpr int32_t kDayBase = 125;
// The first year byte must stay below a kind byte.
constexpr int32_t kMaxYear = 126 * 250 + 249;
// Accepted by the compact form and by Transfer; the archive word takes months 1-12 only.
constexpr int32_t kMaxMonth = 13;

bool IsDigitByte(uint8_t b) { return b >= 1 && b <= kDayBase; }

// At most one qualifier may be set, and the digit marks depend on the dual-year bit: 0x86 (dual,
// one digit) passes, while 0x82 (one digit without a dual year) and 0x87 (both digit marks) fail.
bool IsValidKind(uint8_t kind) {
  if ((kind & ~(kKindQualifiers | kKindNegative | kKindDualYear | kKindDualOneDigit | kKindJulian)) != kKindBase)
    return false;
  if ((kind & kKindDualOneDigit) && !(kind & kKindDualYear)) return false;
  if ((kind & kKindDualYear) && (kind & kKindDualOneDigit) && (kind & kKindDualFourDigits)) return false;
  const uint8_t q = kind & kKindQualifiers;
  return q == 0 || q == kKindAbout || q == kKindAfter || q == kKindBefore;
}

// Offset just after the 0 that ends a text starting at `i`, or 0 when no 0
// lies within the bytes available.
int64_t SkipText(const uint8_t* p, int64_t i, int64_t available) {
  for (; i < available; ++i) {
    if (p[i] == 0) return i + 1;
  }
  return 0;
}

// The decoder proper: the bytes consumed, or 0 for malformed or unterminated
// bytes. `out` (when given) receives the value; it is cleared first.
int64_t DecodeForm(const uint8_t* p, int64_t available, DateValue* out) {
  DateValue d;
  // Cleared before the first test, so a caller that ignores the result finds an empty date after
  // malformed bytes. The decoded value reaches out only through finish.
  if (out) out->Clear();
  if (!p || available <= 0) return 0;
  int64_t i = 0;
  uint8_t kind = 0;
  // A lone 0 is a well-formed "no date" of length 1, distinct from the 0 returned for malformed
  // bytes.
  if (p[0] == 0) return 1;
  if (p[0] >= kKindBase) {
    // Free text also counts as well formed but leaves out cleared, so a caller that needs a date
    // must test IsEmpty as well.
    if (p[0] == kEncodedFreeText) return SkipText(p, 1, available);
    if (!IsValidKind(p[0])) return 0;
    kind = p[0];
    i = 1;
  }

  if (i + 2 > available) return 0;
  const uint8_t y1 = p[i], y2 = p[i + 1];
  if (y1 < 1 || y1 >= kKindBase || y2 < 1 || y2 > 250) return 0;
  i += 2;
  // Both year bytes start at 1, and 251 takes off the two offsets at once: bytes 7 and 232 give
  // 1750 + 232 - 251 = 1731. Bytes 1 and 1 give 0, which means no year.
  d.year = y1 * 250 + y2 - 251;
  if (d.year != 0) d.flags |= DateValue::kYear;
  if ((kind & kKindNegative) && !(kind & kKindDualYear)) d.flags |= DateValue::kNegative;
  // The year written is the later of the pair, so it must be at least 2 for the earlier one to be
  // a year too.
  if ((kind & kKindDualYear) && d.year > 1)
    d.flags |= DateValue::kDualYear | ((kind & kKindDualOneDigit)     ? DateValue::kDualYearOneDigit
                                       : (kind & kKindDualFourDigits) ? DateValue::kDualYearFourDigits
                                                                      : 0);
  else if (kind & kKindDualYear)
    return 0;
  // A Julian date has a year (see DateValue::Parse).
  if ((kind & kKindJulian) && d.year == 0) return 0;
  if (kind & kKindJulian) d.flags |= DateValue::kJulian;
  switch (kind & kKindQualifiers) {
    case kKindAbout: d.flags |= DateValue::kAbout; break;
    case kKindAfter: d.flags |= DateValue::kAfter; break;
    case kKindBefore: d.flags |= DateValue::kBefore; break;
    default: break;
  }

  auto finish = [&](int64_t consumed) {
    if (out) *out = d;
    return consumed;
  };

  // Running out of bytes before the closing 0 is malformed, whereas a 0 in the month's or day's
  // place properly ends a shorter date.
  if (i >= available) return 0;
  const uint8_t m = p[i++];
  if (m == 0) return finish(i);
  if (m != kNoMonth) {
    if (m > kMaxMonth + 1) return 0;
    d.month = m - 1;
    d.flags |= DateValue::kMonth;
  }

  if (i >= available) return 0;
  const uint8_t first = p[i++];
  if (first == 0) return finish(i);
  if (IsDigitByte(first)) {
    d.day = first - 1;
  } else if (first == kLongDay || first == kLongNegativeDay) {
    int64_t value = 0;
    int digits = 0;
    // Digits come highest first: bytes 3 and 51 give 2 * 125 + 50 = 300. The limit is tested after
    // each digit so that a long run of them cannot overflow the 64-bit value.
    while (i < available && IsDigitByte(p[i])) {
      value = value * kDayBase + (p[i] - 1);
      if (value > INT32_MAX) return 0;
      ++digits;
      ++i;
    }
    if (digits == 0) return 0;
    d.day = static_cast<int32_t>(first == kLongNegativeDay ? -value : value);
  } else {
    return 0;
  }
  d.flags |= DateValue::kDay;

  if (i >= available) return 0;
  if (p[i] == 0) return finish(i + 1);
  // A text after the day (written by no encoder here) is stepped over.
  int64_t end = SkipText(p, i, available);
  return end ? finish(end) : 0;
}

// The encoder proper: the length with the 0, or 0 for a value the form
// cannot hold. `out` has room for kMaxEncodedDate bytes.
int32_t EncodeForm(const DateValue& d, uint8_t* out) {
  out[0] = 0;
  const bool hasYear = d.HasYear() && d.year != 0;
  const bool hasMonth = d.HasMonth();
  const bool hasDay = d.HasDay();
  // Having nothing to store is no failure: the result is the 0 already written, with length 1. A
  // year of 0 counts as no year.
  if (d.IsComputed() || (!hasYear && !hasMonth && !hasDay)) return 1;
  if (hasYear && (d.year < 0 || d.year > kMaxYear)) return 0;
  if (hasMonth && (d.month < 0 || d.month > kMaxMonth)) return 0;

  int32_t n = 0;
  uint8_t kind = 0;
  const uint32_t q = d.GetQualifier();
  // The kind has room for one qualifier, so if several flags are set, before wins over after and
  // after over about.
  if (q & DateValue::kBefore) {
    kind = kKindBefore;
  } else if (q & DateValue::kAfter) {
    kind = kKindAfter;
  } else if (q & DateValue::kAbout) {
    kind = kKindAbout;
  }
  if (d.IsNegative()) kind |= kKindNegative;
  if (d.IsDualYear())
    kind |= kKindDualYear | (d.DualYearDigits() == 1   ? kKindDualOneDigit
                             : d.DualYearDigits() == 4 ? kKindDualFourDigits
                                                       : 0);
  if (d.IsJulian() && hasYear) kind |= kKindJulian;
  // A plain date gets no kind byte. 12 May 1900 becomes 8, 151, 6, 13, 0: 1900 is 7 * 250 + 150,
  // and each number is stored plus one.
  if (kind) out[n++] = static_cast<uint8_t>(kKindBase | kind);

  const int32_t year = hasYear ? d.year : 0;
  out[n++] = static_cast<uint8_t>(year / 250 + 1);
  out[n++] = static_cast<uint8_t>(year % 250 + 1);
  // A day without a month needs the filler, or its byte would be read as the month. A year alone
  // ends after its two bytes and so sorts ahead of the same year with a month.
  if (hasMonth || hasDay) out[n++] = static_cast<uint8_t>(hasMonth ? d.month + 1 : kNoMonth);
  if (hasDay) {
    if (d.day >= 0 && d.day < kDayBase) {
      out[n++] = static_cast<uint8_t>(d.day + 1);
    } else {
      out[n++] = d.day < 0 ? kLongNegativeDay : kLongDay;
      // Widened first, since the smallest 32-bit number has no positive counterpart. The digits
      // come out lowest first and are written in reverse: day 300 is stored as 128, 3, 51. Five
      // digits are enough for any 32-bit magnitude, so the longest form is 11 bytes.
      int64_t magnitude = d.day < 0 ? -static_cast<int64_t>(d.day) : d.day;
      uint8_t digits[8];
      int count = 0;
      do {
        digits[count++] = static_cast<uint8_t>(magnitude % kDayBase + 1);
        magnitude /= kDayBase;
      } while (magnitude > 0);
      while (count > 0) out[n++] = digits[--count];
    }
  }
  out[n++] = 0;
  return n;
}

const uint8_t* Bytes(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

int Sign(int v) { return (v > 0) - (v < 0); }

// -1 before, 0 none or about, 1 after; the free-text kind counts as none.
int QualifierRank(uint8_t kind) {
  if (kind < kKindBase || kind == kEncodedFreeText) return 0;
  if (kind & kKindBefore) return -1;
  if (kind & kKindAfter) return 1;
  return 0;
}

// Item n of a list decoded within the list's bytes.
bool DecodeItem(const TextBuffer& list, int32_t n, DateValue& date) {
  date.Clear();
  const int32_t offset = ItemOffset(list, n);
  if (offset < 0) return false;
  return date.Decode(list.GetChars() + offset, list.GetLength() - offset) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// DateValue members

int32_t DateValue::Encode(char* out) const {
  uint8_t bytes[kMaxEncodedDate];
  // Built in a local array, so out receives either the complete form or, on failure, a single 0.
  int32_t n = EncodeForm(*this, bytes);
  if (n == 0) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, bytes, static_cast<size_t>(n));
  return n;
}

// With no length given, the caller must make sure that the bytes end in a 0.
int32_t DateValue::Decode(const char* bytes) { return Decode(bytes, INT32_MAX); }

int32_t DateValue::Decode(const char* bytes, int32_t available) {
  return static_cast<int32_t>(DecodeForm(Bytes(bytes), available, this));
}

// Compares the compact forms, so whatever they leave out does not count: a time of day makes no
// difference, and a computed value is the same as an empty one.
bool DateValue::IsSame(const DateValue& other) const {
  char a[kMaxEncodedDate], b[kMaxEncodedDate];
  const int32_t na = Encode(a);
  const int32_t nb = other.Encode(b);
  return na == nb && std::memcmp(a, b, static_cast<size_t>(na ? na : 1)) == 0;
}

// ---------------------------------------------------------------------------
// Forms

int32_t EncodedDateLength(const char* bytes, int32_t available) {
  return static_cast<int32_t>(DecodeForm(Bytes(bytes), available, nullptr));
}

bool IsValidEncodedDate(const char* bytes, int32_t available) { return EncodedDateLength(bytes, available) > 0; }

// Empty dates sort last, and null counts as empty. Year bytes are stored high byte first so that a
// plain byte comparison follows the years: 1749 (7, 250) comes before 1750 (8, 1).
int CompareEncodedDates(const char* a, const char* b) {
  const uint8_t* pa = Bytes(a ? a : "");
  const uint8_t* pb = Bytes(b ? b : "");
  const bool emptyA = pa[0] == 0, emptyB = pb[0] == 0;
  if (emptyA || emptyB) return emptyA == emptyB ? 0 : (emptyA ? 1 : -1);

  const uint8_t kindA = pa[0] >= kKindBase ? pa[0] : 0;
  const uint8_t kindB = pb[0] >= kKindBase ? pb[0] : 0;
  const bool negativeA = kindA && kindA != kEncodedFreeText && (kindA & kKindNegative);
  const bool negativeB = kindB && kindB != kEncodedFreeText && (kindB & kKindNegative);
  if (negativeA != negativeB) return negativeA ? -1 : 1;

  // Free text loses its kind byte too and is compared with year bytes as it stands: a text
  // starting with "A" (65) sorts after dates up to the year 15999.
  const uint8_t* ra = pa + (kindA ? 1 : 0);
  const uint8_t* rb = pb + (kindB ? 1 : 0);
  int c = 0;
  if (negativeA) {
    // Before year 1 the larger year lies further back, but within one year
    // the months and days still run forward: only the two year bytes compare
    // in reverse.
    for (int i = 0; i < 2 && c == 0; ++i) {
      c = Sign(static_cast<int>(rb[i]) - static_cast<int>(ra[i]));
      if (ra[i] == 0 || rb[i] == 0) break;
    }
    if (c == 0 && ra[0] && ra[1] && rb[0] && rb[1]) {
      c = Sign(std::strcmp(reinterpret_cast<const char*>(ra + 2), reinterpret_cast<const char*>(rb + 2)));
    }
  } else {
    c = Sign(std::strcmp(reinterpret_cast<const char*>(ra), reinterpret_cast<const char*>(rb)));
  }
  if (c) return c;
  // Qualifiers only break ties: "before 1900" precedes plain or about 1900, and "after 1900"
  // follows them.
  return Sign(QualifierRank(kindA) - QualifierRank(kindB));
}

// The result points into the bytes passed in and is good only as long as they are.
const char* GetFreeTextOfEncoded(const char* bytes) {
  return bytes && Bytes(bytes)[0] == kEncodedFreeText ? bytes + 1 : nullptr;
}

const char* EncodeFreeText(TextBuffer& out, const char* packed) {
  out.Clear();
  if (IsPackedTextNullOrEmpty(packed)) {
    out.AppendByte(0);
    return out.GetChars();
  }
  std::vector<char> buffer(static_cast<size_t>(PackedTextUtf8Size(packed)) + 1);
  const char* utf8 = PackedTextToUtf8(buffer.data(), packed);
  const size_t length = std::strlen(utf8);
  // Packed text can be non-empty and still convert to nothing; it is then stored as the empty
  // form, not as a kind byte with no text.
  if (length == 0) {
    out.AppendByte(0);
    return out.GetChars();
  }
  out.AppendByte(static_cast<char>(kEncodedFreeText));
  out.Append(utf8, static_cast<int32_t>(length));
  out.AppendByte(0);
  return out.GetChars();
}

// The sign is cleared along with the qualifiers, while Julian and dual-year marks stay. Free text
// and malformed bytes decode to an empty date, so they give the lone 0 and length 1.
int32_t EncodeWithoutQualifier(char out[kMaxEncodedDate], const char* bytes) {
  DateValue d;
  d.Decode(bytes);
  d.flags &= ~(DateValue::kQualifierMask | DateValue::kNegative);
  const int32_t n = d.Encode(out);
  return n ? n : 1;
}

// False means that the text did not parse or that the form cannot hold the date, as with a year
// above 31749. In both cases out is left as the empty form.
bool EncodeDateText(char out[kMaxEncodedDate], const char* utf8, bool span) {
  out[0] = 0;
  DateValue d;
  const bool parsed = span ? d.ParseSpanUtf8(utf8 ? utf8 : "") : d.ParseUtf8(utf8 ? utf8 : "");
  if (!parsed) return false;
  return d.Encode(out) > 0;
}

// ---------------------------------------------------------------------------
// Items

bool GetDateItem(const TextBuffer& list, int32_t n, DateValue& date) {
  // A free-text item decodes successfully into a cleared date; the second test keeps it from
  // passing as a date.
  return DecodeItem(list, n, date) && !date.IsEmpty();
}

bool StoreDateValueItem(TextBuffer& list, int32_t n, const DateValue& date) {
  char bytes[kMaxEncodedDate];
  // A value that the form cannot hold leaves the list as it was.
  if (date.Encode(bytes) == 0) return false;
  SetItem(list, n, bytes);
  return true;
}

bool StoreEncodedDateItem(TextBuffer& list, int32_t n, const char* encoded) {
  if (IsEncodedDateEmpty(encoded)) {
    SetItem(list, n, "");
    return true;
  }
  // The bytes are checked before the list is touched; they must end in a 0, since no length comes
  // with them.
  if (EncodedDateLength(encoded, INT32_MAX) == 0) return false;
  SetItem(list, n, encoded);
  return true;
}

bool StoreDateTextItem(TextBuffer& list, int32_t n, const char* utf8, bool span) {
  char bytes[kMaxEncodedDate];
  if (EncodeDateText(bytes, utf8, span)) {
    SetItem(list, n, bytes);
    return true;
  }
  // Text that gives no date is kept as free text. The false returned here means "stored, but not
  // as a date".
  TextBuffer packed;
  SetPackedFromUtf8(packed, utf8 ? utf8 : "");
  StoreFreeTextDateItem(list, n, GetPacked(packed));
  return false;
}

void StoreFreeTextDateItem(TextBuffer& list, int32_t n, const char* packed) {
  TextBuffer form;
  SetItem(list, n, EncodeFreeText(form, packed));
}

bool DropDayOfDateItem(TextBuffer& list, int32_t n) {
  DateValue d;
  if (!DecodeItem(list, n, d) || !d.HasDay()) return false;
  // Flag and number go together. 12 May 1900 shrinks from 8, 151, 6, 13, 0 to 8, 151, 6, 0; an
  // item that held only a day becomes empty.
  d.flags &= ~DateValue::kDay;
  d.day = 0;
  return StoreDateValueItem(list, n, d);
}

// ---------------------------------------------------------------------------
// Display

const char* EncodedDateToText(TextBuffer& out, const char* bytes, uint32_t flags) {
  // Free text has to be caught before decoding, which would turn it into an empty date and show
  // nothing.
  if (const char* text = GetFreeTextOfEncoded(bytes)) return SetPackedFromUtf8(out, text);
  DateValue d;
  d.Decode(bytes);
  out.Clear();
  if (d.IsEmpty()) return kEmptyText;
  if (flags & kEncodedTextEnglish) {
    std::string text;
    d.FormatEnglish(text);
    SetPackedFrom8Bit(out, text.c_str());
    return GetPacked(out);
  }
  std::u16string text;
  d.FormatInCalendar(text);
  return SetPackedFromWide(out, text.c_str());
}

// Spans use the same bytes as dates and nothing in them tells the two apart, so the caller has to
// know which display function applies.
const char* EncodedSpanToText(TextBuffer& out, const char* bytes) {
  if (const char* text = GetFreeTextOfEncoded(bytes)) return SetPackedFromUtf8(out, text);
  DateValue d;
  d.Decode(bytes);
  out.Clear();
  if (d.IsEmpty()) return kEmptyText;
  std::u16string text;
  d.FormatSpan(text);
  return SetPackedFromWide(out, text.c_str());
}

// A timestamp with a time goes through a file time to local time. Text that does not parse, lacks
// a year or yields no usable file time is shown as it came.
const char* TimestampTextToDateText(TextBuffer& out, const char* utf8) {
  if (!utf8 || !*utf8) {
    out.Clear();
    return kEmptyText;
  }
  DateValue d;
  if (d.ParseIsoTimestamp(std::string_view(utf8)) && d.HasYear()) {
    if (!d.HasTime()) {
      // A date without a time names a day, not a moment: no zone applies.
      std::u16string text;
      d.FormatInCalendar(text);
      return SetPackedFromWide(out, text.c_str());
    }
    const FILETIME time = d.ToFileTime();
    if (time.dwLowDateTime || time.dwHighDateTime) {
      const char* text = FileTimeToDateText(out, time);
      if (!IsPackedTextEmpty(text)) return text;
    }
  }
  return SetPackedFromUtf8(out, utf8);
}

const char* FileTimeToDateText(TextBuffer& out, const FILETIME& time) {
  out.Clear();
  SYSTEMTIME local;
  if ((!time.dwLowDateTime && !time.dwHighDateTime) || !FileTimeToLocalSystemTime(time, local)) return kEmptyText;
  DateValue d;
  d.year = local.wYear;
  d.month = local.wMonth;
  d.day = local.wDay;
  // The time shares one word with the presence flags: the hour needs no shift, minute and second
  // are shifted into their own fields, and the masks keep each from spilling into its neighbours.
  d.flags = DateValue::kFullDate | DateValue::kHour | DateValue::kMinute | DateValue::kSecond |
            (local.wHour & DateValue::kHourMask) | ((local.wMinute << DateValue::kMinuteShift) & DateValue::kMinuteMask) |
            ((local.wSecond << DateValue::kSecondShift) & DateValue::kSecondMask);
  std::u16string text;
  d.FormatInCalendar(text);
  return SetPackedFromWide(out, text.c_str());
}

// ---------------------------------------------------------------------------
// Ages

void AgeTextFromEncoded(const char* encodedEarlier, const DateValue& later, std::u16string& out) {
  DateValue earlier;
  earlier.Decode(encodedEarlier);
  // When either date is missing, which includes free text and malformed bytes on the encoded side,
  // out is left untouched.
  if (earlier.IsEmpty() || later.IsEmpty()) return;
  AgeText(earlier, later, out);
}

void AgeTextFromEncodedPair(const char* encodedEarlier, const char* encodedLater, std::u16string& out) {
  DateValue later;
  later.Decode(encodedLater);
  AgeTextFromEncoded(encodedEarlier, later, out);
}

// ---------------------------------------------------------------------------
// Archive word

namespace {

// Lifts dates with a year so that those before day 0 still give a non-negative word. It is a
// multiple of 16 and so leaves alone the low four bits, where the part marks below are kept.
constexpr int64_t kArchiveYearOffset = 1600000000;
constexpr uint32_t kArchiveYear = 8, kArchiveMonth = 4, kArchiveDay = 2;

// Plain division rounds toward zero and would spoil days before day 0: -237 units (day -10, slot
// 3) must give -10, so that the slot comes out as 3; rounding to -9 would make it -21.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// A result of 0 stands both for no date and for one outside the word's range. Julian and dual-year
// marks and the time have no place in the word and are dropped.
uint32_t DateToArchiveWord(const DateValue& date) {
  const bool hasYear = date.HasYear() && date.year != 0;
  if (date.IsComputed() || (!hasYear && !date.HasMonth() && !date.HasDay())) return 0;
  DateValue probe = date;
  if (!hasYear) {
    probe.year = 0;
    probe.flags &= ~DateValue::kNegative;
  }
  if (probe.year < 0 || probe.year > kMaxYear) return 0;
  if (date.HasMonth() && (date.month < 1 || date.month > 12)) return 0;
  if (date.HasDay() && (date.day < 1 || date.day > 31)) return 0;
  // A part whose flag is off may still hold a number, which must not shift the day number.
  if (!date.HasMonth()) probe.month = 0;
  if (!date.HasDay()) probe.day = 0;

  int64_t slot = 0;
  const uint32_t q = date.GetQualifier();
  if (q & DateValue::kBefore) {
    slot = 3;
  } else if (q & DateValue::kAfter) {
    slot = 2;
  } else if (q & DateValue::kAbout) {
    slot = 1;
  }
  // Day number 719528 (1 January 1970) with all parts and no qualifier gives 719528 * 24 * 16 =
  // 276298752, plus 1600000000 and 8 + 4 + 2, so 1876298766. "About" would add 16.
  int64_t value = (static_cast<int64_t>(probe.GetDayNumber()) * 24 + slot) * 16;
  if (hasYear) value += kArchiveYearOffset + kArchiveYear;
  if (date.HasMonth()) value += kArchiveMonth;
  if (date.HasDay()) value += kArchiveDay;
  // The 32 bits run out after day number 7018143, well before kMaxYear.
  if (value < 0 || value > UINT32_MAX) return 0;
  return static_cast<uint32_t>(value);
}

bool DateFromArchiveWord(uint32_t word, DateValue& date) {
  date.Clear();
  const bool hasYear = (word & kArchiveYear) != 0;
  const bool hasMonth = (word & kArchiveMonth) != 0;
  const bool hasDay = (word & kArchiveDay) != 0;
  if (!hasYear && !hasMonth && !hasDay) return false;
  int64_t units = word / 16;
  if (hasYear) units -= kArchiveYearOffset / 16;
  const int64_t dayNumber = FloorDiv(units, 24);
  const int64_t slot = units - dayNumber * 24;

  // This yields a whole date, so parts whose mark is missing are taken out again below. The flags
  // are built anew, and of those set here only the sign survives, and only with a year.
  date.SetFromDayNumber(static_cast<int32_t>(dayNumber));
  uint32_t flags = 0;
  if (hasYear) {
    flags |= DateValue::kYear | (date.flags & DateValue::kNegative);
  } else {
    date.year = 0;
  }
  if (hasMonth) {
    flags |= DateValue::kMonth;
  } else {
    date.month = 0;
  }
  if (hasDay) {
    flags |= DateValue::kDay;
  } else {
    date.day = 0;
  }
  // Slots 4 to 23 are read as no qualifier.
  switch (slot) {
    case 1: flags |= DateValue::kAbout; break;
    case 2: flags |= DateValue::kAfter; break;
    case 3: flags |= DateValue::kBefore; break;
    default: break;
  }
  date.flags = flags;
  return true;
}

// ---------------------------------------------------------------------------
// Object archive

void DateValue::Transfer(CObjectArchive& archive) {
  if (!archive.IsDataPass()) return;
  if (archive.IsWriting()) {
    uint32_t f = flags;
    // The flags go first, and a value of 0 ends the record, so the reading branch has to stop at
    // the same point and take the parts in the same order.
    archive.TransferUInt32(f);
    if (f == 0) return;
    int32_t parts[3] = {year, month, day};
    for (int32_t& part : parts) archive.TransferInt32(part);
    return;
  }
  uint32_t f = 0;
  archive.TransferUInt32(f);
  Clear();
  if (f == 0) return;
  int32_t parts[3] = {0, 0, 0};
  for (int32_t& part : parts) archive.TransferInt32(part);
  // Spans reach further than dates: years and days as far as a span text
  // may give them.
  if (parts[0] < 0 || parts[0] > 999999 || parts[1] < 0 || parts[1] > kMaxMonth || parts[2] < -99999999 ||
      parts[2] > 99999999) {
    throw CStorageException(CStorageException::kCorrupted);
  }
  // Assigned only after the range check, so that the exception leaves an empty value behind.
  flags = f;
  year = parts[0];
  month = parts[1];
  day = parts[2];
}

void ArchiveDateValue(CObjectArchive& archive, TextBuffer& list, int32_t n) {
  if (!archive.IsDataPass()) return;
  // The memory form carries the compact bytes, free text included. The other form carries the
  // archive word, where a free-text item is written as 0 and read back as empty.
  if (archive.IsMemoryForm()) {
    TextBuffer form;
    if (archive.IsWriting()) {
      const int32_t offset = ItemOffset(list, n);
      if (offset >= 0) {
        const int32_t length = EncodedDateLength(list.GetChars() + offset, list.GetLength() - offset);
        if (length > 1) form.Assign(list.GetChars() + offset, length - 1);  // without its 0
      }
      archive.TransferText(form);
      return;
    }
    archive.TransferText(form);
    const int32_t length = form.GetLength();
    // The closing 0 was left off when writing, so sound bytes decode to exactly length + 1. A 0 in
    // the middle would end the form sooner and is refused like malformed bytes.
    if (length > 0 && EncodedDateLength(form.CStr(), length + 1) != length + 1) {
      throw CStorageException(CStorageException::kCorrupted);
    }
    SetItem(list, n, length > 0 ? form.CStr() : "");
    return;
  }
  if (archive.IsWriting()) {
    DateValue date;
    DecodeItem(list, n, date);
    uint32_t word = DateToArchiveWord(date);
    archive.TransferUInt32(word);
    return;
  }
  uint32_t word = 0;
  archive.TransferUInt32(word);
  DateValue date;
  // A word without part marks leaves the date cleared, so the item is then stored as empty.
  DateFromArchiveWord(word, date);
  StoreDateValueItem(list, n, date);
}
