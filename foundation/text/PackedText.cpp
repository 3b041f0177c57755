/*
 * Reads, converts and edits packed texts: zero-terminated byte strings that are Latin-1 unless the
 * first byte marks them as UTF-16, UTF-8 or escaped Latin-1. A TextBuffer holds one such text, a
 * list of them laid end to end, or plain UTF-16 with a counted two-byte terminator; nothing in the
 * buffer records which, so a caller must stay with one group of functions. Appending follows the
 * form already in the buffer, and texts of different forms are compared as UTF-16. List functions
 * walk from the front and stop at a truncated last item. Pointers into a buffer hold only until it
 * changes.
 */
#include "foundation/text/PackedText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/services/ControlSeam.h"
#include "foundation/services/WindowTexts.h"
#include "foundation/text/Format.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/Unicode.h"
#include "platform/IcuConverter.h"

namespace {

// Plain char may be signed, so a marker byte would compare as a negative number without this cast.
inline uint8_t Byte(const char* p) { return static_cast<uint8_t>(*p); }

// Units of the UTF-16 form starting at `units` (the byte after the marker).
int32_t WideUnitsAt(const char* units) {
  // The units follow a one-byte marker and can lie at an odd address, so bytes are tested in pairs
  // instead of reading char16_t. A unit such as U+0100 has one zero byte; only a pair of zeros
  // ends the text.
  int64_t n = 0;
  while (units[2 * n] != 0 || units[2 * n + 1] != 0) ++n;
  return CheckedBufferSize(n);
}

// An aligned work area of n units: small ones stay on the stack.
template <class Unit, size_t kInline>
class Scratch {
 public:
  // Up to kInline units use the array inside the object, larger requests go to the heap. The first
  // unit is zeroed so that the area reads as an empty text before anything is decoded into it; the
  // rest is left uninitialised.
  explicit Scratch(size_t n) {
    if (n > kInline) {
      heap_ = std::make_unique<Unit[]>(n);
      data_ = heap_.get();
    }
    data_[0] = 0;
  }
  // A copy would keep data_ pointing into the other object's inline_ array, so copying is ruled
  // out.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Unit* data() { return data_; }

 private:
  Unit inline_[kInline];
  std::unique_ptr<Unit[]> heap_;
  // Points to inline_ or to the block owned by heap_, decided once in the constructor.
  Unit* data_ = inline_;
};
using WideScratch = Scratch<char16_t, 256>;
using ByteScratch = Scratch<char, 512>;

// A PackedText decoded into an aligned work area.
class Decoded {
 public:
  // The decoded size is in bytes, hence the division. "abc" has packed size 4 and decoded size 8,
  // which gives 5 units for the 4 needed; a wide text of 3 units has decoded size 9 and gets 5
  // units too. A null text decodes to the empty text.
  explicit Decoded(const char* packed) : scratch_(static_cast<size_t>(PackedTextDecodedSize(packed)) / 2 + 1) {
    DecodePackedText(scratch_.data(), packed, &units_);
  }
  const char16_t* text() { return scratch_.data(); }
  int32_t units() const { return units_; }

 private:
  WideScratch scratch_;
  int32_t units_ = 0;
};

// The forms a buffer holding one PackedText can be in.
enum class Form { Empty, Eight, Utf8, Wide };

// One byte can hold no more than a terminator, so such a buffer counts as empty. Eight covers both
// unmarked and escaped Latin-1. A marker followed only by its terminator still reports the marked
// form, so later appends keep to it.
Form FormOf(const TextBuffer& b) {
  if (b.GetLength() <= 1) return Form::Empty;
  switch (b.GetBytes()[0]) {
    case 0: return Form::Empty;
    case kPackedWide: return Form::Wide;
    case kPackedUtf8: return Form::Utf8;
    default: return Form::Eight;
  }
}

// Takes away at most one zero byte and does nothing when the text is already open, so it can be
// called before any append to a narrow form.
void DropNarrowTerminator(TextBuffer& b) {
  const int32_t n = b.GetLength();
  if (n > 0 && b.GetChars()[n - 1] == 0) b.Truncate(n - 1);
}

// The UTF-16 form is marker + 2k bytes + terminator: its length is odd.
void DropPackedWideTerminator(TextBuffer& b) {
  // The marker, 41 00 and 00 00 make 5 bytes and are cut to 3. At an odd length the last two bytes
  // are one whole unit; at an even length they would be halves of two different units.
  const int32_t n = b.GetLength();
  const char* d = b.GetChars();
  if (n >= 3 && (n & 1) && d[n - 1] == 0 && d[n - 2] == 0) b.Truncate(n - 2);
}

// These two bytes count in the buffer's length, unlike the terminator that TerminateWide writes.
void AppendZeroUnit(TextBuffer& b) {
  static const char kZero[2] = {0, 0};
  b.Append(kZero, 2);
}

// Latin-1 bytes as UTF-8.
void AppendLatin1Utf8(TextBuffer& b, const char* text, size_t n) {
  // A Latin-1 byte needs at most two UTF-8 bytes: E9 becomes C3 (C0 | 3) and A9 (80 | 29). The
  // extra byte is for the zero written at the end, which is not counted, so a caller that needs a
  // counted terminator appends its own.
  char* out = b.AppendRoom(CheckedBufferSize(2 * static_cast<int64_t>(n) + 1));
  char* o = out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *o = 0;
  b.AddLength(static_cast<int32_t>(o - out));
}

// Latin-1 bytes as UTF-16 units (byte-wise: the destination may be odd).
void AppendLatin1Units(TextBuffer& b, const char* text, size_t n) {
  // Room for two bytes per character and a zero unit. The low byte is stored first with a zero
  // high byte; the zero unit at the end stays uncounted, so callers follow with AppendZeroUnit.
  char* out = b.AppendRoom(CheckedBufferSize(2 * static_cast<int64_t>(n) + 2));
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = text[i];
    out[2 * i + 1] = 0;
  }
  out[2 * n] = out[2 * n + 1] = 0;
  b.AddLength(static_cast<int32_t>(2 * n));
}

// UTF-16 units as UTF-8 (the units are aligned here).
void AppendUnitsUtf8(TextBuffer& b, const char16_t* text, int32_t units) {
  // Three bytes per unit is the worst case: a single unit needs at most three, and a surrogate
  // pair needs four for its two units.
  char* out = b.AppendRoom(CheckedBufferSize(3 * static_cast<int64_t>(units) + 1));
  b.AddLength(Utf8EncodeN(out, text, units));
}

// Tells whether a source text lies in the buffer that is about to be changed. Clearing, growing or
// shifting the buffer would spoil such a source, so the callers copy it aside first. Spare room
// beyond the length counts as inside as well.
bool IsInside(const TextBuffer& b, const void* p) {
  const char* d = b.GetChars();
  if (!d || !p) return false;
  const char* q = static_cast<const char*>(p);
  return q >= d && q < d + std::max(b.GetCapacity(), b.GetLength());
}

// End of the complete items: a truncated last item is not part of the list.
int32_t EndOfItems(const TextBuffer& b) {
  // With the bytes "ab", 0, "c" and no further zero, the result is 3: the last item has no
  // terminator within the length. A complete item takes at least one byte, so the walk moves
  // forward at each step.
  const char* d = b.GetChars();
  const int32_t len = b.GetLength();
  int32_t off = 0;
  while (off < len) {
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) break;
    off += s;
  }
  return off;
}

// A truncated last item is not part of the list; the editing operations drop
// its bytes so that nothing appended later is read as part of it.
void DropIncompleteTail(TextBuffer& b) { b.Truncate(EndOfItems(b)); }

// Builds a UTF-16-form PackedText (FF, units, zero unit) in out.
void BuildWideItem(TextBuffer& out, const char16_t* text, int32_t units) {
  // Without units the buffer stays at length 0 instead of holding a marked empty text; callers
  // test the length and store a plain empty item in that case.
  out.Clear();
  if (units <= 0) return;
  out.AppendByte(static_cast<char>(kPackedWide));
  out.Append(text, CheckedBufferSize(2 * static_cast<int64_t>(units)));
  AppendZeroUnit(out);
}

// Stores an 8-bit item for units that are all below 256.
void AppendUnitsAs8Bit(TextBuffer& out, const char16_t* units, int32_t n) {
  if (n == 0) {
    out.AppendByte(0);
    return;
  }
  // Byte values above 252 are read as markers at the start of a text. A text that begins with
  // U+00FE would be taken for a marked one, so the escape goes in front; later bytes need none.
  if (units[0] > 252) out.AppendByte(static_cast<char>(kPackedEscaped));
  char* o = out.AppendRoom(CheckedBufferSize(static_cast<int64_t>(n) + 1));
  for (int32_t i = 0; i < n; ++i) o[i] = static_cast<char>(units[i]);
  o[n] = 0;
  // The terminator is counted here, because the bytes form a complete list item.
  out.AddLength(n + 1);
}

bool AllBelow256(const char16_t* units, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (units[i] > 0xFF) return false;
  }
  return true;
}

// The formatter behind every '#'/'%' directive format of this file: the
// foundation's formatter (Format.h), ending the text quietly at a directive
// that does not find its argument.
bool FormatDirectives(std::u16string& out, const char* format, FormatArgs args) {
  return AppendFormatToWideString(out, format, args);
}

// Appends UTF-16 units to a buffer byte-wise, with an uncounted terminator.
void AppendUnitsTerminated(TextBuffer& b, const std::u16string& text) {
  // The terminator is written but left out of the length, so a further append continues directly
  // after the text.
  if (!text.empty()) b.Append(text.data(), CheckedBufferSize(2 * static_cast<int64_t>(text.size())));
  b.TerminateWide();
}

// A UTF-16 copy of the units after the marker, for callers that want an
// aligned text.
thread_local std::u16string t_extensionName;

}  // namespace

// ---------------------------------------------------------------------------

char16_t LoadPackedUnit(const char* at) {
  // Copies the bytes because a unit of a packed text usually lies at an odd address, where a
  // direct char16_t read is not allowed on every machine.
  char16_t u;
  std::memcpy(&u, at, 2);
  return u;
}

void StorePackedUnit(char* at, char16_t unit) { std::memcpy(at, &unit, 2); }

// One buffer per thread, kept between calls: what a caller leaves in it lasts only until the next
// user on the same thread changes it.
TextBuffer& SharedScratchBuffer() {
  thread_local TextBuffer scratch;
  return scratch;
}

// ---------------------------------------------------------------------------
// Tests and sizes

bool IsPackedTextEmpty(const char* text) {
  // A marker directly followed by its terminator counts as empty, as do null and a lone zero byte.
  // The wide form needs two zero bytes, since the first unit of a real text may have one.
  if (!text) return true;
  switch (Byte(text)) {
    case 0: return true;
    case kPackedWide: return text[1] == 0 && text[2] == 0;
    case kPackedUtf8:
    case kPackedEscaped: return text[1] == 0;
    default: return false;
  }
}

bool IsPackedTextNullOrEmpty(const char* text) { return !text || IsPackedTextEmpty(text); }

// Gives a UTF-8 reading without copying, or null when a conversion is needed. Pure ASCII is the
// same in both encodings and is returned as it stands. Wide and escaped texts start with a byte
// above 7F, so the scan stops at once and yields null.
const char* PackedUtf8View(const char* text) {
  if (!text) return nullptr;
  if (Byte(text) == kPackedUtf8) return text + 1;
  const char* p = text;
  while (*p && static_cast<uint8_t>(*p) < 0x80) ++p;
  return *p ? nullptr : text;
}

// Only the space character counts as blank; a tab or a line end makes the text non-blank.
bool IsPackedTextBlank(const char* text) {
  if (IsPackedTextNullOrEmpty(text)) return true;
  if (Byte(text) == kPackedWide) {
    for (const char* p = text + 1; p[0] || p[1]; p += 2) {
      if (LoadPackedUnit(p) != u' ') return false;
    }
    return true;
  }
  const char* p = (Byte(text) == kPackedUtf8 || Byte(text) == kPackedEscaped) ? text + 1 : text;
  for (; *p; ++p) {
    if (*p != ' ') return false;
  }
  return true;
}

// Wide units from 256 up are reported as 255 so that cutting them to a byte cannot produce a false
// match: U+0131 would otherwise read as '1'. For UTF-8 the result is the first byte of the
// sequence, not the character.
uint8_t FirstCharOfPacked(const char* text) {
  if (!text) return 0;
  switch (Byte(text)) {
    case kPackedWide: {
      const char16_t u = LoadPackedUnit(text + 1);
      return u >= 256 ? 255 : static_cast<uint8_t>(u);
    }
    case kPackedUtf8:
    case kPackedEscaped: return Byte(text + 1);
    default: return Byte(text);
  }
}

// The first character alone decides, so "yes", "True" and "1" are all true; null, empty and other
// texts are false.
bool ParseBoolText(const char* text) {
  switch (FirstCharOfPacked(text)) {
    case '1': case 'T': case 't': case 'Y': case 'y': return true;
    default: return false;
  }
}

// This is not the opposite of ParseBoolText: for an empty text or one such as "maybe" both return
// false, which lets a caller tell an explicit no from no answer.
bool IsFalseText(const char* text) {
  switch (FirstCharOfPacked(text)) {
    case '0': case 'F': case 'f': case 'N': case 'n': return true;
    default: return false;
  }
}

// The size takes in marker and terminator: "ab" gives 3 as Latin-1, 4 as marked UTF-8 and 7 as
// wide. Null gives 0 while an empty text gives 1. The text must be terminated, as nothing bounds
// the search; list walks use PackedTextSizeIn instead.
int32_t PackedTextSize(const char* text) {
  if (!text) return 0;
  switch (Byte(text)) {
    case 0: return 1;
    case kPackedWide: return CheckedBufferSize(3 + 2 * static_cast<int64_t>(WideUnitsAt(text + 1)));
    case kPackedUtf8:
    case kPackedEscaped: return CheckedBufferSize(static_cast<int64_t>(std::strlen(text + 1)) + 2);
    default: return CheckedBufferSize(static_cast<int64_t>(std::strlen(text)) + 1);
  }
}

// The bounded form of PackedTextSize: -1 means that no terminator lies within the available bytes.
// Because a successful result is at least 1, a loop that adds it to an offset always ends.
int32_t PackedTextSizeIn(const char* text, int32_t available) {
  if (!text || available <= 0) return -1;
  const uint8_t b0 = Byte(text);
  if (b0 == 0) return 1;
  if (b0 == kPackedWide) {
    // Steps over whole units from the byte after the marker, and i + 1 < available keeps both
    // bytes of the pair in range. For the marker, 41 00, 00 00 and 5 available bytes, i = 3 finds
    // the end and returns 5.
    for (int32_t i = 1; i + 1 < available; i += 2) {
      if (text[i] == 0 && text[i + 1] == 0) return i + 2;
    }
    return -1;
  }
  const int32_t start = (b0 == kPackedUtf8 || b0 == kPackedEscaped) ? 1 : 0;
  if (available <= start) return -1;
  const void* zero = std::memchr(text + start, 0, static_cast<size_t>(available - start));
  return zero ? static_cast<int32_t>(static_cast<const char*>(zero) - text) + 1 : -1;
}

// Returns the bytes written, terminator included. The result is a complete packed text whenever
// there is room for at least one byte; with no room nothing is written and 0 comes back.
int32_t CopyPackedTruncated(char* dst, const char* text, int32_t maxBytes) {
  if (!dst || maxBytes <= 0) return 0;
  const char* src = text ? text : "";
  const int32_t size = PackedTextSize(src);
  if (size <= maxBytes) {
    std::memcpy(dst, src, static_cast<size_t>(size));
    return size;
  }
  const uint8_t b0 = Byte(src);
  if (b0 == kPackedWide) {
    // A wide text has an odd length, so an even limit loses one byte. For maxBytes 10 the limit is
    // 9 and (9 - 3) / 2 = 3 units fit. Below 3 bytes not even marker and terminator fit, and the
    // plain empty text is stored.
    const int32_t odd = (maxBytes & 1) ? maxBytes : maxBytes - 1;
    if (odd < 3) {
      dst[0] = 0;
      return 1;
    }
    int32_t units = (odd - 3) / 2;
    // A surrogate pair is kept whole or not at all.
    if (units > 0 && IsHighSurrogate(LoadPackedUnit(src + 1 + 2 * (units - 1)))) --units;
    std::memcpy(dst, src, static_cast<size_t>(1 + 2 * units));
    dst[1 + 2 * units] = dst[2 + 2 * units] = 0;
    return 3 + 2 * units;
  }
  int32_t keep = maxBytes - 1;
  // Take a marked text of marker, 'a', C3 A9, 0 and a limit of 4: keep starts at 3, where A9
  // continues a sequence, and drops to 2, so only marker and 'a' are copied and 3 is returned.
  if (b0 == kPackedUtf8) {
    // Back off to the start of a UTF-8 sequence so that none is cut.
    while (keep > 1 && (Byte(src + keep) & 0xC0) == 0x80) --keep;
  }
  std::memcpy(dst, src, static_cast<size_t>(keep));
  dst[keep] = 0;
  return keep + 1;
}

// An upper bound in bytes for the UTF-16 form and its terminator. No narrow form yields more units
// than it has bytes, so twice the packed size is enough.
int32_t PackedTextDecodedSize(const char* text) {
  if (!text) return 2;
  if (Byte(text) == kPackedWide) return CheckedBufferSize(2 * static_cast<int64_t>(WideUnitsAt(text + 1)) + 3);
  return CheckedBufferSize(2 * static_cast<int64_t>(PackedTextSize(text)));
}

// The room PackedTextToUtf8 wants in its buffer. Text already marked as UTF-8 needs next to none,
// because it is returned in place; Latin-1 can double in size.
int32_t PackedTextUtf8Size(const char* text) {
  if (!text) return 2;
  switch (Byte(text)) {
    case kPackedUtf8: return 1;
    case kPackedWide: return PackedWideUtf8Size(text);
    default: return CheckedBufferSize(2 * static_cast<int64_t>(PackedTextSize(text)));
  }
}

// For n units this comes to 3n + 4 bytes, above the worst case of 3n + 1: 4 units give 3 * 11 / 2
// = 16 where 13 can be needed.
int32_t PackedWideUtf8Size(const char* text) {
  if (!text || Byte(text) != kPackedWide) return 1;
  return CheckedBufferSize(3 * (2 * static_cast<int64_t>(WideUnitsAt(text + 1)) + 3) / 2);
}

// ---------------------------------------------------------------------------
// Conversions

char16_t* DecodePackedText(char16_t* dst, const char* text, int32_t* units) {
  // The destination must hold PackedTextDecodedSize bytes. It is terminated in every case, also
  // for null, and the reported count leaves the terminator out.
  int32_t n = 0;
  if (!IsPackedTextNullOrEmpty(text)) {
    switch (Byte(text)) {
      case kPackedWide:
        n = WideUnitsAt(text + 1);
        // A byte copy, since the source units may be misaligned while dst is not.
        std::memcpy(dst, text + 1, 2 * static_cast<size_t>(n));
        break;
      case kPackedUtf8:
        n = Utf8Decode(dst, text + 1);
        break;
      default: {
        const char* p = Byte(text) == kPackedEscaped ? text + 1 : text;
        for (; p[n]; ++n) dst[n] = static_cast<uint8_t>(p[n]);
        break;
      }
    }
  }
  dst[n] = 0;
  if (units) *units = n;
  return dst;
}

void AppendLatin1ToWide(std::u16string& out, const char* text) {
  // Latin-1 values equal the first 256 code points. The cast to uint8_t matters: a signed E9 would
  // otherwise widen to FFE9.
  for (; text && *text; ++text) out.push_back(static_cast<uint8_t>(*text));
}

void AppendUtf8ToWide(std::u16string& out, const char* utf8) {
  if (!utf8 || !*utf8) return;
  const size_t at = out.size();
  // One unit per byte and a terminator is the most the decoder can need. The string is then cut to
  // the units really produced.
  out.resize(at + std::strlen(utf8) + 1);
  const int32_t units = Utf8Decode(out.data() + at, utf8);
  out.resize(at + static_cast<size_t>(units));
}

void AppendPackedToWide(std::u16string& out, const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(PackedTextDecodedSize(packed)) / 2 + 1);
  int32_t units = 0;
  DecodePackedText(out.data() + at, packed, &units);
  out.resize(at + static_cast<size_t>(units));
}

// The result may be buf, a place inside text or the shared empty text, so callers must use the
// returned pointer and keep text alive. The buffer is written only for Latin-1 and wide texts and
// must have PackedTextUtf8Size bytes.
const char* PackedTextToUtf8(char* buf, const char* text) {
  if (IsPackedTextNullOrEmpty(text)) return kEmptyText;
  switch (Byte(text)) {
    case kPackedUtf8: return text + 1;
    case kPackedWide: {
      Decoded d(text);
      Utf8EncodeN(buf, d.text(), d.units());
      return buf;
    }
    default: {
      const char* p = Byte(text) == kPackedEscaped ? text + 1 : text;
      char* o = buf;
      for (; *p; ++p) {
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c < 0x80) {
          *o++ = static_cast<char>(c);
        } else {
          *o++ = static_cast<char>(0xC0 | (c >> 6));
          *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      *o = 0;
      return buf;
    }
  }
}

// The result carries no marker, so its encoding follows from the form of text: wide and marked
// UTF-8 texts come back as UTF-8, the others as unchanged 8-bit text. Only the wide form uses buf.
const char* PackedTextTo8BitOrUtf8(char* buf, const char* text) {
  if (IsPackedTextNullOrEmpty(text)) return kEmptyText;
  switch (Byte(text)) {
    case kPackedWide: {
      Decoded d(text);
      Utf8EncodeN(buf, d.text(), d.units());
      return buf;
    }
    case kPackedUtf8:
    case kPackedEscaped: return text + 1;
    default: return text;
  }
}

namespace {
// UTF-16 to the ANSI code page; lossy tells whether a character had no form.
std::string WideToAnsiString(const char16_t* text, int32_t units, bool* lossy) {
  std::string out;
  bool lost = false;
  if (units > 0 && !IcuEncode(GetAnsiCodePage(), text, units, out, &lost)) {
    // No converter for the code page: Latin-1 keeps what it can.
    for (int32_t i = 0; i < units; ++i) {
      // Units up to FF keep their value as one byte; a higher one becomes '?' and marks the result
      // as lossy.
      lost |= text[i] > 0xFF;
      out.push_back(text[i] > 0xFF ? '?' : static_cast<char>(text[i]));
    }
  }
  // The flag is written for an empty text too, so the caller need not preset it.
  if (lossy) *lossy = lost;
  return out;
}

std::u16string AnsiToWideString(const char* text) {
  std::u16string out;
  if (!text || !*text) return out;
  const auto n = CheckedBufferSize(static_cast<int64_t>(std::strlen(text)));
  if (!IcuDecode(GetAnsiCodePage(), text, n, out)) {
    // Without a converter each byte is taken as Latin-1, the counterpart of the fallback in
    // WideToAnsiString.
    for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(text[i]));
  }
  return out;
}
}  // namespace

// At most size - 1 bytes are kept and the terminator follows them; a size of 0 or less leaves the
// buffer untouched. Characters without a form in the code page are not reported here, which is
// what ToAnsiChecked is for.
char* PackedTextToAnsi(char* buf, int32_t size, const char* text) {
  if (!buf || size <= 0) return buf;
  Decoded d(text);
  const std::string ansi = WideToAnsiString(d.text(), d.units(), nullptr);
  const size_t n = std::min(ansi.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, ansi.data(), n);
  buf[n] = 0;
  return buf;
}

// Null means that some character has no form in the code page; the buffer is then unchanged. An
// empty text returns the shared empty text, also without touching the buffer. A maxBytes of 0 or
// less sets no limit.
const char* ToAnsiChecked(TextBuffer& buffer, const char* text, int32_t maxBytes) {
  if (IsPackedTextNullOrEmpty(text)) return kEmptyText;
  Decoded d(text);
  bool lossy = false;
  std::string ansi = WideToAnsiString(d.text(), d.units(), &lossy);
  if (lossy) return nullptr;
  if (maxBytes > 0 && static_cast<size_t>(maxBytes) < ansi.size()) ansi.resize(static_cast<size_t>(maxBytes));
  buffer.AssignPadded(ansi.data(), CheckedBufferSize(static_cast<int64_t>(ansi.size())), 1);
  return buffer.CStr();
}

// Pure ASCII needs no marker and is returned as the caller's own pointer, with dst unused.
// Otherwise dst must hold the text and two more bytes, for marker and terminator.
const char* MakePackedUtf8(char* dst, const char* utf8) {
  if (!utf8) return kEmptyText;
  const char* p = utf8;
  while (*p && static_cast<uint8_t>(*p) < 0x80) ++p;
  if (!*p) return utf8;
  dst[0] = static_cast<char>(kPackedUtf8);
  std::strcpy(dst + 1, utf8);
  return dst;
}

// The caller owns the result and releases it with delete[]. An empty text gives null, not an empty
// string.
char* WideToNewUtf8(const char16_t* text) {
  const int32_t units = WideLength(text);
  if (units == 0) return nullptr;
  char* out = new char[3 * static_cast<size_t>(units) + 1];
  Utf8EncodeN(out, text, units);
  return out;
}

// Compares characters, not bytes: U+00E9 stored as E9, as marked C3 A9 or as a wide unit is the
// same text. Two empty texts are equal whatever their markers.
bool EqualPackedTexts(const char* a, const char* b) {
  const bool ea = IsPackedTextNullOrEmpty(a), eb = IsPackedTextNullOrEmpty(b);
  if (ea || eb) return ea == eb;
  // The same 8-bit form compares byte by byte without decoding.
  const uint8_t fa = Byte(a), fb = Byte(b);
  const bool eightA = fa != kPackedWide && fa != kPackedUtf8;
  const bool eightB = fb != kPackedWide && fb != kPackedUtf8;
  if (eightA && eightB) {
    return std::strcmp(fa == kPackedEscaped ? a + 1 : a, fb == kPackedEscaped ? b + 1 : b) == 0;
  }
  Decoded da(a), db(b);
  return da.units() == db.units() &&
         std::memcmp(da.text(), db.text(), 2 * static_cast<size_t>(da.units())) == 0;
}

bool EqualsPackedW(const char16_t* wide, const char* packed) {
  const char16_t* w = wide ? wide : u"";
  if (IsPackedTextNullOrEmpty(packed)) return *w == 0;
  if (Byte(packed) == kPackedWide) {
    const char* p = packed + 1;
    // Compares in place, unit by unit. Both texts must reach their zero unit at the same step to
    // be equal, so neither is read past its end.
    for (;; p += 2, ++w) {
      const char16_t u = LoadPackedUnit(p);
      if (u != *w) return false;
      if (u == 0) return true;
    }
  }
  Decoded d(packed);
  // The extra unit brings in the terminator: without it "ab" would equal "abc", because only the
  // first two units would be looked at.
  return std::char_traits<char16_t>::compare(d.text(), w, static_cast<size_t>(d.units()) + 1) == 0;
}

int ComparePackedTexts(const char* a, const char* b) {
  const bool ea = IsPackedTextNullOrEmpty(a), eb = IsPackedTextNullOrEmpty(b);
  // Empty texts sort after all others: an empty a gives 1, an empty b gives -1.
  if (ea || eb) return ea == eb ? 0 : (ea ? 1 : -1);
  Decoded da(a), db(b);
  return CompareTextW(da.text(), db.text());
}

uint32_t LargestNumberInPackedText(const char* text) {
  if (IsPackedTextNullOrEmpty(text)) return 0;
  if (Byte(text) == kPackedWide) {
    Decoded d(text);
    return LargestNumberInTextW(d.text());
  }
  // The wide form is handled above, so this test picks out the escaped and UTF-8 markers. UTF-8
  // can be searched byte by byte because digits are ASCII and the bytes of longer sequences are
  // all 80 or above.
  return LargestNumberInText(Byte(text) >= kPackedEscaped ? text + 1 : text);
}

// Takes no size: out must have one unit per byte of text and one for the terminator. Null is
// treated as the empty text.
char16_t* WidenText(char16_t* out, const char* text) {
  int32_t n = 0;
  for (const char* p = text ? text : ""; p[n]; ++n) out[n] = static_cast<uint8_t>(p[n]);
  out[n] = 0;
  return out;
}

char16_t* CopyWideTo(char16_t* out, const char16_t* text) {
  const int32_t n = WideLength(text);
  if (n) std::memcpy(out, text, 2 * static_cast<size_t>(n));
  out[n] = 0;
  return out;
}

char16_t* AnsiToWide(char16_t* out, const char* text) {
  const std::u16string w = AnsiToWideString(text);
  std::memcpy(out, w.c_str(), 2 * (w.size() + 1));
  return out;
}

char* WideToAnsi(char* out, const char16_t* text) {
  const std::string a = WideToAnsiString(text, WideLength(text), nullptr);
  std::memcpy(out, a.c_str(), a.size() + 1);
  return out;
}

char16_t* AnsiToWideCp(char16_t* out, const char* text) { return AnsiToWide(out, text); }
char* WideToAnsiCp(char* out, const char16_t* text) { return WideToAnsi(out, text); }

// Goes by way of UTF-16, since the code page conversion takes units. The loss flag is not asked
// for, so a caller cannot see from the result that a character was replaced.
char* Utf8ToAnsiCp(char* out, const char* utf8) {
  std::u16string w;
  AppendUtf8ToWide(w, utf8);
  const std::string a = WideToAnsiString(w.c_str(), CheckedBufferSize(static_cast<int64_t>(w.size())), nullptr);
  std::memcpy(out, a.c_str(), a.size() + 1);
  return out;
}

char* Latin1ToAnsiCp(char* out, const char* latin1) {
  std::u16string w;
  for (const char* p = latin1 ? latin1 : ""; *p; ++p) w.push_back(static_cast<uint8_t>(*p));
  const std::string a = WideToAnsiString(w.c_str(), CheckedBufferSize(static_cast<int64_t>(w.size())), nullptr);
  std::memcpy(out, a.c_str(), a.size() + 1);
  return out;
}

char* WideToUtf8(char* out, const char16_t* text) {
  Utf8EncodeN(out, text ? text : u"", WideLength(text));
  return out;
}

char16_t* Utf8ToWide(char16_t* out, const char* utf8) {
  Utf8Decode(out, utf8 ? utf8 : "");
  return out;
}

// Works in place and changes only a to z. Bytes from 80 up stay as they are, so UTF-8 sequences
// are not damaged.
char* ToUpperAscii(char* text) {
  for (char* p = text; p && *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  }
  return text;
}

Bstr Utf8ToBstr(const char* utf8) {
  if (!utf8 || !*utf8) return Bstr();
  std::u16string w;
  AppendUtf8ToWide(w, utf8);
  return Bstr(w.data(), w.size());
}

// A size in bytes, not units: one unit for each byte of the text plus the terminator.
int32_t WideSizeOfAnsi(const char* text) {
  return CheckedBufferSize(2 * (static_cast<int64_t>(text ? std::strlen(text) : 0) + 1));
}
int32_t AnsiSize(const char* text) { return CheckedBufferSize(static_cast<int64_t>(text ? std::strlen(text) : 0) + 1); }
int32_t WideSize(const char16_t* text) { return CheckedBufferSize(2 * (static_cast<int64_t>(WideLength(text)) + 1)); }
// Comes to 4n + 4 bytes, more than the 3n + 1 that n units can take: 3 units give 16 where at most
// 10 are needed.
int32_t Utf8BufferSizeOfWide(const char16_t* text) {
  return CheckedBufferSize(2 * (2 * static_cast<int64_t>(WideLength(text)) + 2));
}
// The two extra bytes are for a marker and the terminator.
int32_t PackedSizeOfAnsi(const char* text) {
  return CheckedBufferSize(static_cast<int64_t>(text ? std::strlen(text) : 0) + 2);
}

// ---------------------------------------------------------------------------
// A buffer holding one PackedText

const char* GetPacked(const TextBuffer& buffer) {
  // A buffer with no text yields the shared empty text, so the result is never null.
  return buffer.GetLength() > 1 ? buffer.GetChars() : kEmptyText;
}

// Removes the marker and passes the text to the append function of its encoding. The form already
// in the buffer wins; only an empty buffer takes the form of the new text. Appending an empty text
// changes nothing.
void AppendPacked(TextBuffer& buffer, const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  switch (Byte(packed)) {
    case kPackedEscaped: AppendPacked8Bit(buffer, packed + 1); break;
    case kPackedUtf8: AppendPackedUtf8(buffer, packed + 1); break;
    case kPackedWide: {
      // The decoded copy is aligned and lies outside the buffer, so packed may point into the
      // buffer itself.
      Decoded d(packed);
      AppendPackedWideN(buffer, d.text(), d.units());
      break;
    }
    default: AppendPacked8Bit(buffer, packed); break;
  }
}

void AppendPacked8Bit(TextBuffer& buffer, const char* text) {
  if (!text || !*text) return;
  // The append may move or overwrite the buffer while the source is still being read. The copy
  // lies outside the buffer, so the function calls itself only once.
  if (IsInside(buffer, text)) {
    const std::string aside(text);
    AppendPacked8Bit(buffer, aside.c_str());
    return;
  }
  const size_t n = std::strlen(text);
  switch (FormOf(buffer)) {
    case Form::Empty:
      buffer.Clear();
      // Only the first byte of a text can be mistaken for a marker. The escape is therefore
      // settled when the text begins, and the later append to an 8-bit form does not test for it.
      if (NeedsPackedEscape(text)) buffer.AppendByte(static_cast<char>(kPackedEscaped));
      buffer.Append(text, CheckedBufferSize(static_cast<int64_t>(n) + 1));
      break;
    case Form::Eight:
      DropNarrowTerminator(buffer);
      buffer.Append(text, CheckedBufferSize(static_cast<int64_t>(n) + 1));
      break;
    case Form::Wide:
      DropPackedWideTerminator(buffer);
      AppendLatin1Units(buffer, text, n);
      // Counts the terminator that AppendLatin1Units left uncounted.
      AppendZeroUnit(buffer);
      break;
    case Form::Utf8:
      DropNarrowTerminator(buffer);
      AppendLatin1Utf8(buffer, text, n);
      buffer.AppendByte(0);
      break;
  }
}

void AppendPackedUtf8(TextBuffer& buffer, const char* utf8) {
  if (!utf8 || !*utf8) return;
  if (IsInside(buffer, utf8)) {
    const std::string aside(utf8);
    AppendPackedUtf8(buffer, aside.c_str());
    return;
  }
  const auto n = CheckedBufferSize(static_cast<int64_t>(std::strlen(utf8)));
  switch (FormOf(buffer)) {
    case Form::Empty:
      buffer.Clear();
      // The marker is set even for pure ASCII, so later UTF-8 appends find the buffer in UTF-8
      // form and need no conversion.
      buffer.AppendByte(static_cast<char>(kPackedUtf8));
      buffer.Append(utf8, CheckedBufferSize(static_cast<int64_t>(n) + 1));
      break;
    case Form::Utf8:
      DropNarrowTerminator(buffer);
      buffer.Append(utf8, CheckedBufferSize(static_cast<int64_t>(n) + 1));
      break;
    case Form::Wide: {
      DropPackedWideTerminator(buffer);
      // UTF-8 never decodes to more units than it has bytes, so n units and a terminator suffice.
      WideScratch w(static_cast<size_t>(n) + 1);
      const int32_t units = Utf8Decode(w.data(), utf8);
      buffer.Append(w.data(), CheckedBufferSize(2 * static_cast<int64_t>(units)));
      AppendZeroUnit(buffer);
      break;
    }
    // The old Latin-1 text is rewritten first, because one buffer cannot mix encodings. A buffer
    // with E9, 0 that gets C3 A8 ends as marker, C3 A9, C3 A8, 0.
    case Form::Eight:
      ConvertPackedForm(buffer, kPackedUtf8, CheckedBufferSize(static_cast<int64_t>(n) + 1));
      buffer.Append(utf8, CheckedBufferSize(static_cast<int64_t>(n) + 1));
      break;
  }
}

void AppendPackedWide(TextBuffer& buffer, const char16_t* text) {
  AppendPackedWideN(buffer, text, WideLength(text));
}

void AppendPackedWideN(TextBuffer& buffer, const char16_t* text, int32_t units) {
  if (!text || units <= 0) return;
  if (IsInside(buffer, text)) {
    const std::u16string aside(text, static_cast<size_t>(units));
    AppendPackedWideN(buffer, aside.data(), units);
    return;
  }
  switch (FormOf(buffer)) {
    case Form::Empty:
      buffer.Clear();
      buffer.AppendByte(static_cast<char>(kPackedWide));
      buffer.Append(text, CheckedBufferSize(2 * static_cast<int64_t>(units)));
      AppendZeroUnit(buffer);
      break;
    case Form::Wide:
      DropPackedWideTerminator(buffer);
      buffer.Append(text, CheckedBufferSize(2 * static_cast<int64_t>(units)));
      AppendZeroUnit(buffer);
      break;
    // A UTF-8 buffer keeps its form and the units are encoded to match.
    case Form::Utf8:
      DropNarrowTerminator(buffer);
      AppendUnitsUtf8(buffer, text, units);
      buffer.AppendByte(0);
      break;
    // New units may have no 8-bit form, so the existing Latin-1 text is widened before they are
    // added.
    case Form::Eight:
      ConvertPackedForm(buffer, kPackedWide, CheckedBufferSize(2 * static_cast<int64_t>(units) + 2));
      buffer.Append(text, CheckedBufferSize(2 * static_cast<int64_t>(units)));
      AppendZeroUnit(buffer);
      break;
  }
}

void AppendPackedFromAnsi(TextBuffer& buffer, const char* ansi) {
  const std::u16string w = AnsiToWideString(ansi);
  AppendPackedWideN(buffer, w.data(), CheckedBufferSize(static_cast<int64_t>(w.size())));
}

// Leaves the buffer marked but open, with no terminator and with room for extra bytes, so the
// caller must append and terminate. Only Latin-1 or empty buffers are rewritten; one in either
// marked form keeps it, whichever marker was asked for. The callers here use it for 8-bit buffers
// only.
char* ConvertPackedForm(TextBuffer& buffer, uint8_t marker, int32_t extra) {
  if (marker != kPackedWide && marker != kPackedUtf8) return buffer.AppendRoom(std::max(extra, 0));
  const Form form = FormOf(buffer);
  std::string old;
  if (form == Form::Eight) {
    const char* d = buffer.GetChars();
    int32_t n = buffer.GetLength();
    // The old terminator and the escape, if there is one, are not part of the text and must not be
    // converted as characters.
    if (d[n - 1] == 0) --n;
    const int32_t start = Byte(d) == kPackedEscaped ? 1 : 0;
    old.assign(d + start, static_cast<size_t>(std::max(n - start, 0)));
  } else if (form != Form::Empty) {
    // Already in a marked form: nothing to rewrite.
    if (form == Form::Wide) DropPackedWideTerminator(buffer);
    else DropNarrowTerminator(buffer);
    return buffer.AppendRoom(std::max(extra, 0));
  }
  TextBuffer out;
  // Each old byte can become two; the 3 spare bytes cover the marker and a two-byte terminator.
  out.ResetWithCapacity(CheckedBufferSize(2 * static_cast<int64_t>(old.size()) + std::max(extra, 0) + 3));
  out.AppendByte(static_cast<char>(marker));
  if (marker == kPackedWide) AppendLatin1Units(out, old.data(), old.size());
  else AppendLatin1Utf8(out, old.data(), old.size());
  buffer.TakeOver(out);
  return buffer.AppendRoom(std::max(extra, 0));
}

void SetPacked(TextBuffer& buffer, const char* packed) {
  if (IsInside(buffer, packed)) {
    TextBuffer aside;
    aside.Assign(packed, PackedTextSize(packed));
    SetPacked(buffer, aside.GetChars());
    return;
  }
  // Clearing first lets the buffer take the form of the new text, since AppendPacked would
  // otherwise keep the old one. That is also why a text inside the buffer is copied out above.
  buffer.Clear();
  AppendPacked(buffer, packed);
}

const char* SetPackedFromWide(TextBuffer& buffer, const char16_t* text) {
  if (IsInside(buffer, text)) {
    const std::u16string aside(text ? text : u"");
    return SetPackedFromWide(buffer, aside.c_str());
  }
  buffer.Clear();
  AppendPackedWide(buffer, text);
  return GetPacked(buffer);
}

const char* SetPackedFromUtf8(TextBuffer& buffer, const char* utf8) {
  if (IsInside(buffer, utf8)) {
    const std::string aside(utf8);
    return SetPackedFromUtf8(buffer, aside.c_str());
  }
  buffer.Clear();
  AppendPackedUtf8(buffer, utf8);
  return GetPacked(buffer);
}

void SetPackedFrom8Bit(TextBuffer& buffer, const char* text) {
  if (IsInside(buffer, text)) {
    const std::string aside(text);
    SetPackedFrom8Bit(buffer, aside.c_str());
    return;
  }
  buffer.Clear();
  AppendPacked8Bit(buffer, text);
}

// Brings the buffer to marker and units without a terminator, so that raw UTF-16 can be appended.
// Until ClosePackedWide is called the contents are not a complete packed text.
void OpenPackedWide(TextBuffer& buffer) {
  switch (FormOf(buffer)) {
    case Form::Empty:
      buffer.Clear();
      buffer.AppendByte(static_cast<char>(kPackedWide));
      break;
    case Form::Wide:
      DropPackedWideTerminator(buffer);
      break;
    case Form::Eight:
      ConvertPackedForm(buffer, kPackedWide, 0);
      break;
    case Form::Utf8: {
      DropNarrowTerminator(buffer);
      // Dropping and then adding the zero makes sure that there is exactly one, which the decoder
      // needs to find the end.
      buffer.AppendByte(0);
      std::u16string w;
      AppendUtf8ToWide(w, buffer.GetChars() + 1);
      buffer.Clear();
      buffer.AppendByte(static_cast<char>(kPackedWide));
      if (!w.empty()) buffer.Append(w.data(), CheckedBufferSize(2 * static_cast<int64_t>(w.size())));
      break;
    }
  }
}

const char* ClosePackedWide(TextBuffer& buffer) {
  // A buffer that was never opened gets its marker here, so the result is a well-formed empty wide
  // text of three bytes.
  if (buffer.GetLength() == 0) buffer.AppendByte(static_cast<char>(kPackedWide));
  AppendZeroUnit(buffer);
  return GetPacked(buffer);
}

void AppendPackedWithSeparator(TextBuffer& buffer, const char* separator, const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  TextBuffer aside;
  if (IsInside(buffer, packed)) {
    aside.Assign(packed, PackedTextSize(packed));
    packed = aside.GetChars();
  }
  // The separator is written only between two non-empty texts. Adding it may move the buffer,
  // which is why a packed text inside it was copied above.
  if (!IsPackedTextEmpty(GetPacked(buffer))) AppendPacked8Bit(buffer, separator);
  AppendPacked(buffer, packed);
}

void AppendUtf8WithComma(TextBuffer& buffer, const char* utf8) {
  if (!utf8 || !*utf8) return;
  if (!IsPackedTextEmpty(GetPacked(buffer))) AppendPacked8Bit(buffer, ", ");
  AppendPackedUtf8(buffer, utf8);
}

int AppendPackedList(TextBuffer& buffer, std::initializer_list<const char*> texts) {
  int n = 0;
  for (const char* t : texts) {
    // A null entry ends the list, while an empty one is skipped: "a", "", "b" gives "a, b" and the
    // result 2.
    if (!t) break;
    if (IsPackedTextEmpty(t)) continue;
    AppendPackedWithSeparator(buffer, ", ", t);
    ++n;
  }
  return n;
}

bool AppendFormatPackedWideV(TextBuffer& buffer, const char* format, FormatArgs args) {
  std::u16string text;
  // The text is formatted before the buffer is changed, so arguments that point into the buffer
  // are still read whole.
  const bool ok = FormatDirectives(text, format, args);
  OpenPackedWide(buffer);
  if (!text.empty()) buffer.Append(text.data(), CheckedBufferSize(2 * static_cast<int64_t>(text.size())));
  ClosePackedWide(buffer);
  return ok;
}

const char* FormatAsPackedWideV(TextBuffer& buffer, const char* format, FormatArgs args) {
  // The buffer is cleared before the arguments are read, so unlike in the append form none of them
  // may point into it.
  buffer.Clear();
  AppendFormatPackedWideV(buffer, format, args);
  return GetPacked(buffer);
}

const char* FormatAsPackedWideFlagsV(TextBuffer& buffer, uint32_t flags, const char16_t* format, FormatArgs args) {
  std::u16string text;
  FormatTemplate(text, format ? std::u16string_view(format) : std::u16string_view(), flags, args);
  buffer.Clear();
  buffer.AppendByte(static_cast<char>(kPackedWide));
  if (!text.empty()) buffer.Append(text.data(), CheckedBufferSize(2 * static_cast<int64_t>(text.size())));
  return ClosePackedWide(buffer);
}

const char* FormatMessageAsPackedV(TextBuffer& buffer, uint32_t flags, uint32_t id, FormatArgs args) {
  // The message is formatted into an aligned buffer of its own: the units of
  // the packed form start at an odd offset.
  TextBuffer wide;
  AppendMessageV(wide, flags, id, args);
  buffer.Clear();
  buffer.AppendByte(static_cast<char>(kPackedWide));
  // Keeps whole units only; a stray odd byte would shift the terminator against them.
  buffer.Append(wide.GetChars(), wide.GetLength() & ~1);
  return ClosePackedWide(buffer);
}

const char* GetWindowTextPacked(TextBuffer& buffer, HWND window, uint32_t flags) {
  const std::u16string text = GetWholeWindowText(window, (flags & 1) != 0);
  buffer.Clear();
  buffer.AppendByte(static_cast<char>(kPackedWide));
  if (!text.empty()) buffer.Append(text.data(), CheckedBufferSize(2 * static_cast<int64_t>(text.size())));
  return ClosePackedWide(buffer);
}

bool GetWindowTextPackedChanged(TextBuffer& buffer, HWND window, uint32_t flags) {
  TextBuffer fresh;
  GetWindowTextPacked(fresh, window, flags);
  // The comparison is by characters, so a stored UTF-8 or Latin-1 text equal to the window's does
  // not count as a change. The buffer takes the fresh wide text in either case.
  const bool changed = !EqualPackedTexts(GetPacked(buffer), GetPacked(fresh));
  buffer.TakeOver(fresh);
  return changed;
}

// The extension is given without its dot. The result is a copy in per-thread storage, aligned
// unlike the packed units, and lasts until the next call on the same thread.
const char16_t* EnsureExtension(TextBuffer& buffer, const char16_t* extension) {
  Decoded name(GetPacked(buffer));
  const char16_t* t = name.text();
  const int32_t n = name.units();
  // The extension begins after the last '.' of the last path element.
  int32_t dot = -1;
  // Searching from the end and stopping at a slash keeps dots in folder names out: "a.b/report"
  // has no extension and gets dot and extension, "report." gets the extension alone, and
  // "report.txt" stays as it is.
  for (int32_t i = n - 1; i >= 0; --i) {
    if (t[i] == u'/' || t[i] == u'\\') break;
    if (t[i] == u'.') {
      dot = i;
      break;
    }
  }
  if (dot < 0) {
    AppendPackedWide(buffer, u".");
    AppendPackedWide(buffer, extension);
  } else if (dot == n - 1) {
    AppendPackedWide(buffer, extension);
  }
  Decoded result(GetPacked(buffer));
  t_extensionName.assign(result.text(), static_cast<size_t>(result.units()));
  return t_extensionName.c_str();
}

const char* SetDecimal(TextBuffer& buffer, int32_t n) {
  char text[kIntegerTextRoom];
  const int length = FormatInteger(text, n);
  // The terminator is counted, as the packed form requires. The length cannot be -1, since a
  // 32-bit number takes at most 11 characters.
  buffer.Assign(text, length + 1);
  return buffer.CStr();
}

const char* SetPointText(TextBuffer& buffer, int32_t x, int32_t y) {
  char text[2 * kIntegerTextRoom];
  // Two numbers of at most 11 characters, the comma and the terminator need 24 of the 64 bytes.
  // This matters because a cut result would return -1 and spoil the index on the next line.
  int length = FormatIntegerN(text, sizeof text, x, 0);
  text[length++] = ',';
  length += FormatIntegerN(text + length, sizeof text - static_cast<size_t>(length), y, 0);
  buffer.Assign(text, length + 1);
  return buffer.CStr();
}

const char* SetSizeText(TextBuffer& buffer, int32_t width, int32_t height) {
  char text[2 * kIntegerTextRoom];
  int length = FormatIntegerN(text, sizeof text, width, 0);
  text[length++] = 'x';
  length += FormatIntegerN(text + length, sizeof text - static_cast<size_t>(length), height, 0);
  buffer.Assign(text, length + 1);
  return buffer.CStr();
}

// Removes spaces and tabs at both ends, in place and without changing the encoding. A narrow text
// that is all blanks leaves the buffer cleared, while a wide one keeps its marker and terminator;
// both read as empty.
void TrimPacked(TextBuffer& buffer) {
  const Form form = FormOf(buffer);
  if (form == Form::Empty) return;
  char* d = buffer.GetChars();
  if (form == Form::Wide) {
    DropPackedWideTerminator(buffer);
    const int32_t units = (buffer.GetLength() - 1) / 2;
    int32_t b = 0, e = units;
    auto unit = [&](int32_t i) { return LoadPackedUnit(d + 1 + 2 * i); };
    while (b < e && (unit(b) == u' ' || unit(b) == u'\t')) ++b;
    while (e > b && (unit(e - 1) == u' ' || unit(e - 1) == u'\t')) --e;
    // For two blanks, 'a' and a blank, b = 2 and e = 3: one unit moves to the front, the length
    // becomes 3, and the terminator brings it to 5. The ranges can overlap, hence memmove.
    if (b > 0) std::memmove(d + 1, d + 1 + 2 * b, 2 * static_cast<size_t>(e - b));
    buffer.Truncate(1 + 2 * (e - b));
    AppendZeroUnit(buffer);
    return;
  }
  DropNarrowTerminator(buffer);
  const int32_t start = (Byte(d) == kPackedUtf8 || Byte(d) == kPackedEscaped) ? 1 : 0;
  int32_t b = start, e = buffer.GetLength();
  while (b < e && (d[b] == ' ' || d[b] == '\t')) ++b;
  while (e > b && (d[e - 1] == ' ' || d[e - 1] == '\t')) --e;
  // Bytes 20 FF show the case: with the blank gone, FF would read as a marker, so the escape takes
  // the place of the blank and the text becomes escape, FF, 0.
  int32_t at = start;
  // A plain text whose new first byte is a marker byte gets the escape; the
  // blanks removed in front of it make the room.
  if (start == 0 && b > 0 && e > b && Byte(d + b) > 252) d[at++] = static_cast<char>(kPackedEscaped);
  if (b > at) std::memmove(d + at, d + b, static_cast<size_t>(e - b));
  const int32_t length = at + (e - b);
  // Nothing is left but a possible marker, so the buffer is emptied instead of keeping a marked
  // empty text.
  if (length == start) {
    buffer.Clear();
    return;
  }
  buffer.Truncate(length);
  buffer.AppendByte(0);
}

// ---------------------------------------------------------------------------
// Text item lists

int32_t ItemOffset(const TextBuffer& buffer, int32_t n) {
  // Returns a byte offset, or -1 for an item that is missing or truncated. In "ab", 0, 0, "c", 0
  // the items start at 0, 3 and 4. Each call walks from the front, so reading all items by number
  // costs more and more as the list grows.
  if (n < 0) return -1;
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  int32_t off = 0;
  for (int32_t i = 0;; ++i) {
    if (off >= len) return -1;
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) return -1;
    if (i == n) return off;
    off += s;
  }
}

const char* GetItem(const TextBuffer& buffer, int32_t n) {
  const int32_t off = ItemOffset(buffer, n);
  // A missing item reads like an empty one; use ItemOffset where the difference matters.
  return off < 0 ? kEmptyText : buffer.GetChars() + off;
}

const char* GetItemIfNotEmpty(const TextBuffer& buffer, int32_t n) {
  const int32_t off = ItemOffset(buffer, n);
  if (off < 0) return nullptr;
  const char* item = buffer.GetChars() + off;
  return IsPackedTextEmpty(item) ? nullptr : item;
}

// Returns everything after the k-th separator up to the end of the item, not just one part:
// "a;b;c" with k = 1 gives "b;c". For k = 0 the whole item comes back with its marker; later parts
// have none and stay in the item's encoding. Too few separators give the empty text.
const char* GetItemPart(const TextBuffer& buffer, int32_t n, int32_t k, char16_t separator) {
  const char* item = GetItemIfNotEmpty(buffer, n);
  if (!item) return kEmptyText;
  if (k <= 0) return item;
  if (Byte(item) == kPackedWide) {
    int32_t found = 0;
    for (const char* p = item + 1; p[0] || p[1]; p += 2) {
      if (LoadPackedUnit(p) == separator && ++found == k) return p + 2;
    }
    return kEmptyText;
  }
  // A separator above FF cannot occur in an 8-bit text. In UTF-8 one from 80 up takes two bytes,
  // and matching a single byte could hit the middle of another character.
  if (separator > 0xFF || (Byte(item) == kPackedUtf8 && separator >= 0x80)) return kEmptyText;
  const char sep = static_cast<char>(separator);
  int32_t found = 0;
  for (const char* p = (Byte(item) >= kPackedEscaped) ? item + 1 : item; *p; ++p) {
    if (*p == sep && ++found == k) return p + 1;
  }
  return kEmptyText;
}

void SplitItems(const TextBuffer& buffer, const char** items, int32_t count, ByteSpan* rest) {
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  int32_t off = 0;
  bool complete = true;
  for (int32_t i = 0; i < count; ++i) {
    // Once an item is missing or truncated, complete stays false and the remaining entries are all
    // set to null, so the caller gets count valid entries in every case.
    const int32_t s = complete && off < len ? PackedTextSizeIn(d + off, len - off) : -1;
    if (s < 0) {
      complete = false;
      if (items) items[i] = nullptr;
      continue;
    }
    if (items) items[i] = d + off;
    off += s;
  }
  if (rest) {
    // The rest is given only when all the requested items were found; it may itself hold further
    // items.
    if (complete && off < len) *rest = ByteSpan{d + off, len - off};
    else *rest = ByteSpan{};
  }
}

void SetItem(TextBuffer& buffer, int32_t n, const char* packed) {
  if (n < 0) return;
  const char* text = packed ? packed : "";
  TextBuffer aside;
  int32_t size;
  if (IsInside(buffer, text)) {
    const char* end = buffer.GetChars() + buffer.GetLength();
    // A text inside the buffer may lack a terminator before the buffer's end, so its size is
    // bounded; a truncated one counts as empty. The copy is needed because replacing bytes shifts
    // the source.
    size = PackedTextSizeIn(text, static_cast<int32_t>(end - text));
    if (size < 0) {
      text = "";
      size = 1;
    }
    aside.Assign(text, size);
    if (size > 0) text = aside.GetChars();
  } else {
    size = PackedTextSize(text);
  }
  // One walk finds item n and the end of the complete items (a truncated
  // last item is dropped).
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  int32_t end = 0;
  int32_t count = 0;
  int32_t at = -1;
  int32_t atSize = 0;
  while (end < len) {
    const int32_t s = PackedTextSizeIn(d + end, len - end);
    if (s < 0) break;
    if (count == n) {
      at = end;
      atSize = s;
    }
    end += s;
    ++count;
  }
  // Cutting the incomplete tail before either branch keeps the new item from being read as its
  // continuation.
  buffer.Truncate(end);
  if (at >= 0) {
    buffer.ReplaceBytes(at, atSize, text, size);
    return;
  }
  // Each zero byte is one empty item. Setting item 5 of a list of 2 adds three of them, for items
  // 2, 3 and 4, before the new one.
  buffer.AppendByteRepeated(0, n - count);
  buffer.Append(text, size);
}

void SetItemWide(TextBuffer& buffer, int32_t n, const char16_t* text) {
  TextBuffer item;
  BuildWideItem(item, text, WideLength(text));
  // A text without units produced no bytes, so it is stored as the one-byte empty item.
  SetItem(buffer, n, item.GetLength() ? item.GetChars() : "");
}

void SetItemUtf8(TextBuffer& buffer, int32_t n, const char* utf8) {
  if (!utf8 || !*utf8) {
    SetItem(buffer, n, "");
    return;
  }
  const size_t length = std::strlen(utf8);
  const char* p = utf8;
  while (*p && Byte(p) < 0x80) ++p;
  const bool marked = *p != 0;
  // Names and dates are short: their packed form is made on the stack (a
  // load stores tens of thousands of them).
  char near[256];
  TextBuffer far;
  char* item = near;
  // Two bytes are reserved for marker and terminator, so texts of up to 254 bytes stay on the
  // stack.
  if (length + 2 > sizeof near) {
    // Only the room of this buffer is used; its length stays 0, and SetItem finds the end of the
    // text by its terminator.
    far.ResetWithCapacity(CheckedBufferSize(static_cast<int64_t>(length) + 2));
    item = far.GetChars();
  }
  if (marked) *item = static_cast<char>(kPackedUtf8);
  std::memcpy(item + (marked ? 1 : 0), utf8, length + 1);
  SetItem(buffer, n, item);
}

void SetItemFromWindow(TextBuffer& buffer, int32_t n, HWND window) {
  const std::u16string text = GetWholeWindowText(window);
  TextBuffer item;
  BuildWideItem(item, text.data(), CheckedBufferSize(static_cast<int64_t>(text.size())));
  SetItem(buffer, n, item.GetLength() ? item.GetChars() : "");
}

void SetItemInteger(TextBuffer& buffer, int32_t n, int32_t v) {
  // Zero is stored as an empty item, which GetItemInteger reads back as 0; a stored 0 and a
  // missing item are therefore the same.
  if (v == 0) {
    SetItem(buffer, n, "");
    return;
  }
  char text[kIntegerTextRoom];
  FormatInteger(text, v);
  SetItem(buffer, n, text);
}

uint32_t SetItemNonNegative(TextBuffer& buffer, int32_t n, int32_t v) {
  // A negative value is refused with a non-zero result and the list stays unchanged.
  if (v < 0) return 13;
  SetItemInteger(buffer, n, v);
  return 0;
}

void AppendToItem(TextBuffer& buffer, int32_t n, const char* separator, const char* packed) {
  // The new content is put together in a separate buffer, since the item cannot grow in place
  // without moving those behind it. An empty item gets no separator in front of the added text.
  TextBuffer joined;
  SetPacked(joined, GetItem(buffer, n));
  AppendPackedWithSeparator(joined, separator, packed);
  SetItem(buffer, n, GetPacked(joined));
}

int32_t GetItemInteger(const TextBuffer& buffer, int32_t n) {
  const char* p = GetItem(buffer, n);
  if (Byte(p) == kPackedWide) return 0;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Capping at 2147483648, one above INT32_MAX, stops the sum from overflowing on long digit
    // runs and still lets "-2147483648" through. The clamp below then turns a positive 2147483648
    // into 2147483647.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Empty items count as well; a truncated last one does not.
int32_t CountItems(const TextBuffer& buffer) {
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  int32_t count = 0;
  for (int32_t off = 0; off < len; ++count) {
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) break;
    off += s;
  }
  return count;
}

int32_t CountNonEmptyItems(const TextBuffer& buffer) {
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  int32_t count = 0;
  for (int32_t off = 0; off < len;) {
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) break;
    if (!IsPackedTextEmpty(d + off)) ++count;
    off += s;
  }
  return count;
}

void TruncateItems(TextBuffer& buffer, int32_t n) {
  // Done first, so the tail is gone even when the list has fewer than n items and nothing else is
  // cut.
  DropIncompleteTail(buffer);
  if (n <= 0) {
    buffer.Truncate(0);
    return;
  }
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  int32_t off = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (off >= len) return;
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) return;
    off += s;
  }
  buffer.Truncate(off);
}

bool AreAllItemsEmpty(const TextBuffer& buffer) { return CountNonEmptyItems(buffer) == 0; }

bool IsItemEmpty(const TextBuffer& buffer, int32_t n) { return IsPackedTextEmpty(GetItem(buffer, n)); }

const char* FirstNonEmptyItem(const TextBuffer& buffer, std::initializer_list<int32_t> indices) {
  for (int32_t i : indices) {
    // A negative index ends the list of candidates. The order of the indices is their priority,
    // not the order of the items.
    if (i < 0) break;
    if (const char* item = GetItemIfNotEmpty(buffer, i)) return item;
  }
  return nullptr;
}

// Returns the byte offset of the first match, not its item number. The wanted text is decoded once
// and compared with items of any form, so the same text is found in another encoding; an empty
// text finds the first empty item.
int32_t FindItem(const TextBuffer& buffer, const char* packed) {
  const int32_t len = buffer.GetLength();
  if (len <= 0) return -1;
  Decoded wanted(packed);
  const char* d = buffer.GetChars();
  for (int32_t off = 0; off < len;) {
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) break;
    if (EqualsPackedW(wanted.text(), d + off)) return off;
    off += s;
  }
  return -1;
}

int32_t RemoveItem(TextBuffer& buffer, const char* packed) {
  const int32_t off = FindItem(buffer, packed);
  if (off < 0) return -1;
  // The match is a complete item, so it lies before the cut and its offset stays valid.
  DropIncompleteTail(buffer);
  buffer.RemoveBytes(off, PackedTextSizeIn(buffer.GetChars() + off, buffer.GetLength() - off));
  return off;
}

// Later items move down by one number. Where positions have a meaning, setting the item to an
// empty text keeps the others in place.
void RemoveItemAt(TextBuffer& buffer, int32_t n) {
  const int32_t off = ItemOffset(buffer, n);
  if (off < 0) return;
  DropIncompleteTail(buffer);
  buffer.RemoveBytes(off, PackedTextSizeIn(buffer.GetChars() + off, buffer.GetLength() - off));
}

void AddItemUnique(TextBuffer& buffer, const char* packed) {
  if (IsPackedTextNullOrEmpty(packed) || FindItem(buffer, packed) >= 0) return;
  // The copy is taken before the buffer is cut or grown, in case packed points into it.
  TextBuffer aside;
  aside.Assign(packed, PackedTextSize(packed));
  buffer.Truncate(EndOfItems(buffer));
  buffer.Append(aside.GetChars(), aside.GetLength());
}

// Puts the text at the front and keeps at most max items: with A, B, C and a limit of 3, pushing B
// gives B, A, C, and pushing D gives D, A, B. Empty texts are ignored.
void PushRecentItem(TextBuffer& buffer, const char* packed, int32_t max) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  TextBuffer aside;
  if (IsInside(buffer, packed)) {
    const char* end = buffer.GetChars() + buffer.GetLength();
    const int32_t size = PackedTextSizeIn(packed, static_cast<int32_t>(end - packed));
    if (size < 0) return;
    aside.Assign(packed, size);
  } else {
    aside.Assign(packed, PackedTextSize(packed));
  }
  // RemoveItem leaves a truncated tail in place when it finds nothing, so the cut on the next line
  // is still needed.
  RemoveItem(buffer, aside.GetChars());
  buffer.Truncate(EndOfItems(buffer));
  buffer.InsertBytes(0, aside.GetChars(), aside.GetLength());
  TruncateItems(buffer, max);
}

void PushRecentWide(TextBuffer& buffer, const char16_t* text, int32_t max) {
  TextBuffer item;
  BuildWideItem(item, text, WideLength(text));
  if (item.GetLength()) PushRecentItem(buffer, item.GetChars(), max);
}

void PushRecentFromWindow(TextBuffer& buffer, HWND window, int32_t max) {
  const std::u16string text = GetWholeWindowText(window);
  PushRecentWide(buffer, text.c_str(), max);
}

// Rewrites each item in its shortest form and drops empty items at the end. The result is built in
// a second buffer, because items are read from the first while their sizes change.
void CompactItems(TextBuffer& buffer) {
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  TextBuffer out;
  int32_t keep = 0;  // length of out up to the last non-empty item
  for (int32_t off = 0; off < len;) {
    const char* item = d + off;
    const int32_t s = PackedTextSizeIn(item, len - off);
    if (s < 0) break;
    off += s;
    if (IsPackedTextEmpty(item)) {
      // An empty item in the middle stays as one byte, so the items after it keep their numbers.
      out.AppendByte(0);
      continue;
    }
    switch (Byte(item)) {
      case kPackedEscaped:
        // The escape is kept only where the first character would otherwise read as a marker.
        if (Byte(item + 1) > 252) out.Append(item, s);
        else out.Append(item + 1, s - 1);
        break;
      case kPackedUtf8:
      case kPackedWide: {
        Decoded text(item);
        const int32_t units = text.units();
        // One byte per character is the shortest form available, so it is tried before UTF-8 and
        // UTF-16 are weighed.
        if (AllBelow256(text.text(), units)) {
          AppendUnitsAs8Bit(out, text.text(), units);
          break;
        }
        int32_t badUnit = -1;
        const int32_t utf8Bytes = Utf8EncodeN(nullptr, text.text(), units, &badUnit);
        // A text with an unpaired surrogate has no faithful UTF-8 form: it
        // stays UTF-16 rather than lose the unit.
        const bool utf8Shorter = badUnit < 0 && static_cast<int64_t>(utf8Bytes) + 1 < 2 * static_cast<int64_t>(units) + 2;
        // Sizes are compared with terminators; the marker costs one byte either way. Four letters
        // taking 7 UTF-8 bytes need 8 against 10 and become UTF-8, while three characters of 3
        // bytes each need 10 against 8 and stay wide.
        if (utf8Shorter) {
          if (Byte(item) == kPackedUtf8) {
            out.Append(item, s);
          } else {
            out.AppendByte(static_cast<char>(kPackedUtf8));
            AppendUnitsUtf8(out, text.text(), units);
            out.AppendByte(0);
          }
        } else {
          TextBuffer wide;
          BuildWideItem(wide, text.text(), units);
          out.AppendBuffer(wide);
        }
        break;
      }
      default:
        out.Append(item, s);
        break;
    }
    keep = out.GetLength();
  }
  // Cuts the empty items written after the last one with text.
  out.Truncate(keep);
  buffer.TakeOver(out);
}

void AppendPackedTextItem(TextBuffer& buffer, const char* packed) {
  const char* text = packed ? packed : "";
  TextBuffer aside;
  if (IsInside(buffer, text)) {
    aside.Assign(text, PackedTextSize(text));
    text = aside.GetChars();
  }
  // A null text is added as an empty item, so the number of items a later reader meets does not
  // depend on the values.
  buffer.Append(text, PackedTextSize(text));
}

// Call repeatedly with a cursor that starts at 0. The cursor moves only when an item was read;
// false means the end, a truncated item or a cursor out of range.
bool ReadPackedTextItem(const TextBuffer& buffer, int32_t& cursor, TextBuffer& out) {
  const int32_t len = buffer.GetLength();
  if (cursor < 0 || cursor >= len) return false;
  const int32_t s = PackedTextSizeIn(buffer.GetChars() + cursor, len - cursor);
  if (s < 0) return false;
  // Assigning the buffer from its own bytes would destroy the source, so the item is copied first.
  if (&out == &buffer) {
    TextBuffer copy;
    copy.Assign(buffer.GetChars() + cursor, s);
    cursor += s;
    out.TakeOver(copy);
    return true;
  }
  out.Assign(buffer.GetChars() + cursor, s);
  cursor += s;
  return true;
}

void FillComboBox(const TextBuffer& buffer, HWND combo, bool setText) {
  const char* d = buffer.GetChars();
  const int32_t len = buffer.GetLength();
  for (int32_t off = 0; off < len;) {
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    if (s < 0) break;
    // Empty items are left out of the list box, so positions in the control can differ from item
    // numbers.
    if (!IsPackedTextEmpty(d + off)) ComboAddPackedItem(combo, d + off, 0);
    off += s;
  }
  if (setText) SetWindowTextPacked(combo, GetItem(buffer, 0));
}

void LoadComboBox(const TextBuffer& buffer, HWND combo) {
  ComboResetContent(combo);
  FillComboBox(buffer, combo, false);
}

void LoadComboBoxWithText(const TextBuffer& buffer, HWND combo) {
  ComboResetContent(combo);
  FillComboBox(buffer, combo, true);
}

void PushRecentAndFill(TextBuffer& buffer, HWND combo, const char16_t* text) {
  // The list keeps 20 entries. The pushed text becomes item 0, which is the one the combo box then
  // shows; an empty text leaves the list and its first entry as they were.
  PushRecentWide(buffer, text, 20);
  LoadComboBoxWithText(buffer, combo);
}

// ---------------------------------------------------------------------------
// The wide convention

bool IsEmptyWide(const TextBuffer& buffer) { return buffer.GetLength() <= 2; }

int32_t GetLengthWide(const TextBuffer& buffer) {
  const int32_t len = buffer.GetLength();
  // The length counts the two-byte terminator: "ab" takes 6 bytes and gives 2 units.
  return len >= 3 ? (len - 2) / 2 : 0;
}

const char16_t* GetWide(const TextBuffer& buffer) {
  // In this convention the units start at the beginning of the buffer, with no marker in front, so
  // they can be read directly as char16_t.
  return buffer.GetLength() > 1 ? buffer.GetWideChars() : EmptyWideText();
}

Bstr ToBSTRWide(const TextBuffer& buffer) {
  if (buffer.GetLength() < 3) return Bstr();
  return Bstr(buffer.GetWideChars(), static_cast<size_t>((buffer.GetLength() - 2) / 2));
}

const char16_t* SetWideN(TextBuffer& buffer, const char16_t* text, int32_t units) {
  if (!text || units <= 0) {
    buffer.Clear();
    return GetWide(buffer);
  }
  if (IsInside(buffer, text)) {
    const std::u16string aside(text, static_cast<size_t>(units));
    return SetWideN(buffer, aside.data(), units);
  }
  // Room for units and terminator is reserved at once. The old contents go here, which is why a
  // text inside the buffer was copied above.
  buffer.ResetWithCapacity(CheckedBufferSize(2 * static_cast<int64_t>(units) + 2));
  buffer.Append(text, 2 * units);
  AppendZeroUnit(buffer);
  return GetWide(buffer);
}

const char16_t* SetWide(TextBuffer& buffer, const char16_t* text) { return SetWideN(buffer, text, WideLength(text)); }

const char16_t* SetWideFromAscii(TextBuffer& buffer, const char* text) {
  buffer.Clear();
  if (!text || !*text) return GetWide(buffer);
  const std::string aside(text);
  AppendLatin1Units(buffer, aside.data(), aside.size());
  AppendZeroUnit(buffer);
  return GetWide(buffer);
}

const char16_t* SetWideFromUtf8(TextBuffer& buffer, const char* utf8) {
  std::u16string w;
  AppendUtf8ToWide(w, utf8);
  return SetWideN(buffer, w.data(), CheckedBufferSize(static_cast<int64_t>(w.size())));
}

const char16_t* SetWideFromAnsi(TextBuffer& buffer, const char* ansi) {
  const std::u16string w = AnsiToWideString(ansi);
  return SetWideN(buffer, w.data(), CheckedBufferSize(static_cast<int64_t>(w.size())));
}

const char16_t* SetWideFromPacked(TextBuffer& buffer, const char* packed) {
  // The decoded text lies outside the buffer, so packed may point into the buffer being set.
  Decoded d(packed);
  return SetWideN(buffer, d.text(), d.units());
}

const char16_t* GetWindowTextWide(TextBuffer& buffer, HWND window, uint32_t flags) {
  const std::u16string text = GetWholeWindowText(window, (flags & 1) != 0);
  return SetWideN(buffer, text.data(), CheckedBufferSize(static_cast<int64_t>(text.size())));
}

// Removes the last two bytes without looking at them, so the terminator must be there; a second
// call would take away a character. OpenWide does the tested form of this.
int32_t DropTerminatorWide(TextBuffer& buffer) {
  const int32_t len = buffer.GetLength();
  if (len >= 2) buffer.Truncate(len - 2);
  return buffer.GetLength();
}

namespace {
// Drops the counted terminator when there is one (an even length ending in a
// zero unit), so that appending to a buffer without one loses nothing.
void OpenWide(TextBuffer& b) {
  const int32_t n = b.GetLength();
  const char* d = b.GetChars();
  if (n >= 2 && d[n - 1] == 0 && d[n - 2] == 0) b.Truncate(n - 2);
}
}  // namespace

void AppendUnitWide(TextBuffer& buffer, char16_t unit) {
  OpenWide(buffer);
  buffer.Append(&unit, 2);
  AppendZeroUnit(buffer);
}

void AppendAsciiWide(TextBuffer& buffer, const char* text) {
  if (!text || !*text) return;
  // Copied before the terminator is cut and the buffer grows, so the text may come from the buffer
  // itself.
  const std::string aside(text);
  OpenWide(buffer);
  AppendLatin1Units(buffer, aside.data(), aside.size());
  AppendZeroUnit(buffer);
}

void AppendWideText(TextBuffer& buffer, const char16_t* text) {
  const int32_t n = WideLength(text);
  if (n == 0) return;
  const std::u16string aside(text, static_cast<size_t>(n));
  OpenWide(buffer);
  buffer.Append(aside.data(), CheckedBufferSize(2 * static_cast<int64_t>(n)));
  AppendZeroUnit(buffer);
}

void AppendPackedAsWideText(TextBuffer& buffer, const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  Decoded d(packed);
  OpenWide(buffer);
  buffer.Append(d.text(), CheckedBufferSize(2 * static_cast<int64_t>(d.units())));
  AppendZeroUnit(buffer);
}

void AppendNewLineWide(TextBuffer& buffer) { AppendWideText(buffer, u"\r\n"); }
void AppendTwoNewLinesWide(TextBuffer& buffer) { AppendWideText(buffer, u"\r\n\r\n"); }

void AppendWithSeparatorWide(TextBuffer& buffer, const char* separator, const char16_t* text) {
  if (WideLength(text) == 0) return;
  // Writing the separator can move the buffer, so the text is copied before that and not only in
  // AppendWideText.
  const std::u16string aside(text);
  if (!IsEmptyWide(buffer)) AppendAsciiWide(buffer, separator);
  AppendWideText(buffer, aside.c_str());
}

void EnsureTrailingSlashWide(TextBuffer& buffer) {
  const int32_t n = GetLengthWide(buffer);
  // The slash is not doubled; an empty buffer does receive one.
  if (n > 0 && GetWide(buffer)[n - 1] == u'/') return;
  AppendUnitWide(buffer, u'/');
}

void AppendQueryParameterWide(TextBuffer& buffer, const char* name, const char* utf8Value) {
  const char16_t* text = GetWide(buffer);
  const int32_t n = GetLengthWide(buffer);
  const bool hasQuery = std::char_traits<char16_t>::find(text, static_cast<size_t>(n), u'?') != nullptr;
  // "page" becomes "page?name=value" and "page?a=1" becomes "page?a=1&name=value". Name and value
  // are added as given, without percent-encoding.
  std::u16string add(1, hasQuery ? u'&' : u'?');
  for (const char* p = name ? name : ""; *p; ++p) add.push_back(static_cast<uint8_t>(*p));
  add.push_back(u'=');
  AppendUtf8ToWide(add, utf8Value);
  AppendWideText(buffer, add.c_str());
}

bool SetWideIfChanged(TextBuffer& buffer, const char16_t* text) {
  const int32_t n = WideLength(text);
  // The lengths are checked first, so the comparison reads n units that both texts have. True
  // means that the buffer was rewritten.
  if (n == GetLengthWide(buffer) &&
      std::char_traits<char16_t>::compare(GetWide(buffer), text ? text : u"", static_cast<size_t>(n)) == 0) {
    return false;
  }
  SetWideN(buffer, text, n);
  return true;
}

bool SetWideIfChanged(TextBuffer& buffer, const TextBuffer& other) {
  return SetWideIfChanged(buffer, GetWide(other));
}

// Appends at the exact end of the buffer and leaves the new terminator uncounted, for buffers
// whose length covers text only. AppendFormatWideV is the one for the wide convention: it drops a
// counted terminator first and counts the new one.
bool AppendFormatToWideV(TextBuffer& buffer, const char* format, FormatArgs args) {
  std::u16string text;
  const bool ok = FormatDirectives(text, format, args);
  AppendUnitsTerminated(buffer, text);
  return ok;
}

bool AppendFormatWideV(TextBuffer& buffer, const char* format, FormatArgs args) {
  std::u16string text;
  const bool ok = FormatDirectives(text, format, args);
  // Opened only after formatting, so arguments that point into the buffer are read before its
  // terminator is cut.
  OpenWide(buffer);
  if (!text.empty()) buffer.Append(text.data(), CheckedBufferSize(2 * static_cast<int64_t>(text.size())));
  AppendZeroUnit(buffer);
  return ok;
}

const char16_t* FormatWideV(TextBuffer& buffer, const char* format, FormatArgs args) {
  buffer.Clear();
  AppendFormatWideV(buffer, format, args);
  return GetWide(buffer);
}

// ---------------------------------------------------------------------------
// The text buffer's own decode of a PackedText.

void TextBuffer::AppendMarkedAsWide(const char* packed) {
  // The terminator is written even when there is nothing to add, so the buffer can be read as
  // UTF-16 afterwards. It stays uncounted, and the length covers the units alone.
  if (IsPackedTextNullOrEmpty(packed)) {
    TerminateWide();
    return;
  }
  Decoded d(packed);
  Append(d.text(), CheckedBufferSize(2 * static_cast<int64_t>(d.units())));
  TerminateWide();
}
