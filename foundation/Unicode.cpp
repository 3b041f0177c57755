/*
 * Converts text between UTF-8 and UTF-16 and packs UTF-16 into a compact byte form. The step
 * functions read one character and report malformed input, the Put functions write one, and
 * DecodeRange and EncodeRange loop over them for the public converters. Malformed UTF-8 bytes are
 * kept as characters of the same value, while unpaired surrogates are dropped on the way to UTF-8.
 * With a null output the range workers just count, so a caller can measure first.
 */
#include "foundation/Unicode.h"

#include <cstring>

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16

namespace {

// Decodes one sequence at p (end exclusive). Returns the bytes taken and the
// code point; a byte that does not start a well-formed sequence gives
// consumed 1, bad true and its own value (the Latin-1 fallback).
struct Step {
  int consumed;
  uint32_t cp;
  bool bad;
};

inline bool IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

// The lead byte sets the number of trail bytes and the allowed range of the second byte, which
// alone can reveal overlong forms, surrogates and values above U+10FFFF. E2 82 AC starts with cp =
// 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, U+20AC.
Step DecodeStep(const uint8_t* p, const uint8_t* end) {
  uint8_t b0 = p[0];
  if (b0 < 0x80) return {1, b0, false};
  int need;
  uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  uint32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // overlong below U+0800
    else if (b0 == 0xED) hi = 0x9F;  // encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // overlong below U+10000
    else if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {1, b0, true};  // lone trail byte, C0, C1, F5-FF
  }
  // A sequence cut off by the end consumes just its lead byte; the trail bytes left over are then
  // taken one by one as bad bytes.
  if (end - p <= need) return {1, b0, true};
  uint8_t b1 = p[1];
  if (b1 < lo || b1 > hi) return {1, b0, true};
  cp = (cp << 6) | (b1 & 0x3F);
  for (int i = 2; i <= need; ++i) {
    if (!IsTrail(p[i])) return {1, b0, true};
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {need + 1, cp, false};
}

inline int Utf16Units(uint32_t cp) { return cp >= 0x10000 ? 2 : 1; }

inline int PutUtf16(char16_t* out, uint32_t cp) {
  // U+1F600 leaves 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits 0x200 give
  // DE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
  }
  out[0] = static_cast<char16_t>(cp);
  return 1;
}

inline int Utf8Bytes(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

inline int PutUtf8(char* out, uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Reads one code point of UTF-16 at p (end exclusive); unpaired surrogates
// give bad = true and consume one unit.
Step WideStep(const char16_t* p, const char16_t* end) {
  char16_t u = p[0];
  if (u < 0xD800 || u > 0xDFFF) return {1, u, false};
  if (IsHighSurrogate(u) && end - p >= 2 && IsLowSurrogate(p[1])) return {2, CombineSurrogates(u, p[1]), false};
  return {1, u, true};
}

const uint8_t* EndOfNarrow(const char* text, int32_t length) {
  auto p = reinterpret_cast<const uint8_t*>(text);
  return length < 0 ? p + std::strlen(text) : p + length;
}

const char16_t* EndOfWide(const char16_t* text, int32_t length) {
  return length < 0 ? text + WideLength(text) : text + length;
}

// Shared worker of the decoders: writes at most limit units (a character that
// does not fit ends the output) and no terminator.
int32_t DecodeRange(char16_t* out, const uint8_t* p, const uint8_t* end, int32_t limit, int32_t* errorPos) {
  const uint8_t* start = p;
  int32_t n = 0;
  if (errorPos) *errorPos = -1;
  while (p < end) {
    Step s = DecodeStep(p, end);
    // Keeps the byte offset of the first bad byte; later ones do not replace it.
    if (s.bad && errorPos && *errorPos < 0) *errorPos = static_cast<int32_t>(p - start);
    int units = Utf16Units(s.cp);
    if (limit >= 0 && n + units > limit) break;
    if (out) PutUtf16(out + n, s.cp);
    n += units;
    p += s.consumed;
  }
  return n;
}

int32_t EncodeRange(char* out, const char16_t* p, const char16_t* end, int32_t limit, int32_t* errorPos) {
  const char16_t* start = p;
  int32_t n = 0;
  if (errorPos) *errorPos = -1;
  while (p < end) {
    Step s = WideStep(p, end);
    // Unlike DecodeRange, this leaves the bad unit out of the output. The error position counts
    // UTF-16 units, not bytes.
    if (s.bad) {
      if (errorPos && *errorPos < 0) *errorPos = static_cast<int32_t>(p - start);
      p += 1;
      continue;
    }
    int bytes = Utf8Bytes(s.cp);
    if (limit >= 0 && n + bytes > limit) break;
    if (out) PutUtf8(out + n, s.cp);
    n += bytes;
    p += s.consumed;
  }
  return n;
}

}  // namespace

int32_t WideLength(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p) ++p;
  return static_cast<int32_t>(p - text);
}

int32_t Utf8Encode(char* out, const char16_t* text, int32_t* errorPos) {
  return Utf8EncodeN(out, text, -1, errorPos);
}

int32_t Utf8EncodeN(char* out, const char16_t* text, int32_t length, int32_t* errorPos) {
  // A negative length means the text ends at its terminator. The result leaves out the terminator
  // that is written after it, so out needs one byte more than a measuring call with null out
  // returns.
  if (!text) {
    if (errorPos) *errorPos = -1;
    if (out) out[0] = 0;
    return 0;
  }
  int32_t n = EncodeRange(out, text, EndOfWide(text, length), -1, errorPos);
  if (out) out[n] = 0;
  return n;
}

int32_t Utf8Decode(char16_t* out, const char* text, int32_t* errorPos) {
  return Utf8DecodeLen(out, text, -1, errorPos);
}

int32_t Utf8DecodeLen(char16_t* out, const char* text, int32_t length, int32_t* errorPos) {
  if (!text) {
    if (errorPos) *errorPos = -1;
    if (out) out[0] = 0;
    return 0;
  }
  auto p = reinterpret_cast<const uint8_t*>(text);
  int32_t n = DecodeRange(out, p, EndOfNarrow(text, length), -1, errorPos);
  if (out) out[n] = 0;
  return n;
}

int32_t Utf8DecodeTo(char16_t* out, const char* text) { return Utf8Decode(out, text, nullptr); }

int32_t Utf8DecodeN(char16_t* out, const char* text, int32_t size) {
  // The size counts units including the terminator, hence size - 1 below. A size of 1 yields an
  // empty string, and a size of 0 writes nothing at all.
  if (size <= 0 || !out) return 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  auto p = reinterpret_cast<const uint8_t*>(text);
  int32_t n = DecodeRange(out, p, EndOfNarrow(text, -1), size - 1, nullptr);
  out[n] = 0;
  return n;
}

int32_t WideToUtf8N(char* out, const char16_t* text, int32_t size) {
  if (size <= 0 || !out) return 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  int32_t n = EncodeRange(out, text, EndOfWide(text, -1), size - 1, nullptr);
  out[n] = 0;
  return n;
}

int CodePointToUtf16(uint32_t codePoint, char16_t* out) {
  // Surrogate values and values above U+10FFFF have no valid encoding and become the replacement
  // character U+FFFD.
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  return PutUtf16(out, codePoint);
}

int CodePointToUtf8(uint32_t codePoint, char* out) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  return PutUtf8(out, codePoint);
}

int CopyCodePoint(char16_t* dst, const char16_t* src) {
  dst[0] = src[0];
  // The second unit is read only after a high surrogate, so on terminated text the read goes no
  // further than the terminator, which is not a low surrogate.
  if (IsHighSurrogate(src[0]) && IsLowSurrogate(src[1])) {
    dst[1] = src[1];
    return 2;
  }
  return 1;
}

uint32_t ReadCodePoint(const char16_t* src, int* advance) {
  if (IsHighSurrogate(src[0]) && IsLowSurrogate(src[1])) {
    if (advance) *advance = 2;
    return CombineSurrogates(src[0], src[1]);
  }
  if (advance) *advance = 1;
  return src[0];
}

std::u16string Utf8ToU16(std::string_view utf8) {
  auto p = reinterpret_cast<const uint8_t*>(utf8.data());
  // One unit per byte is enough: a four-byte sequence gives two units and a bad byte gives one.
  std::u16string out(utf8.size(), u'\0');
  int32_t n = DecodeRange(out.data(), p, p + utf8.size(), -1, nullptr);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string U16ToUtf8(std::u16string_view text) {
  // One unit needs at most three bytes, and a surrogate pair needs four for its two units.
  std::string out(text.size() * 3, '\0');
  int32_t n = EncodeRange(out.data(), text.data(), text.data() + text.size(), -1, nullptr);
  out.resize(static_cast<size_t>(n));
  return out;
}

// ---------------------------------------------------------------------------
// Marked compact text

int32_t EncodeMarkedCompact(char* out, const char16_t* text) {
  if (!text) text = u"";
  // Text that begins with unit 1 must take the packed form even if it is all ASCII, since the
  // decoder reads a first byte of 1 as the marker.
  bool plain = text[0] != 1;
  for (const char16_t* p = text; *p && plain; ++p) plain = *p < 128;
  int32_t n = 0;
  if (plain) {
    for (const char16_t* p = text; *p; ++p, ++n)
      if (out) out[n] = static_cast<char>(*p);
    if (out) out[n] = 0;
    return n;
  }
  auto put = [&](uint32_t b) {
    if (out) out[n] = static_cast<char>(b);
    ++n;
  };
  put(1);
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c == ' ') put(1);
    else if (c >= 'a' && c <= 'z') put(c - 'a' + 2);
    else if (c >= 'A' && c <= 'Z') put(c - 'A' + 28);
    else if (c >= '0' && c <= '9') put(c - '0' + 54);
    else if (c < 1024) {
      // Low five bits go first. U+00E9 is 233 = 7 * 32 + 9 and becomes 0x49 0x47.
      put((c & 0x1F) | 0x40);
      put((c >> 5) | 0x40);
    } else {
      // U+20AC splits into 12, 5 and 8 and becomes 0x6C 0x65 0x48. The first byte's range tells
      // the decoder that three bytes follow. Surrogates are packed as separate units.
      put((c & 0x1F) | 0x60);
      put(((c >> 5) & 0x1F) | 0x60);
      put((c >> 10) | 0x40);
    }
  }
  if (out) out[n] = 0;
  return n;
}

int32_t DecodeMarkedCompact(char16_t* out, const char* text) {
  int32_t n = 0;
  if (!text) {
    out[0] = 0;
    return 0;
  }
  auto p = reinterpret_cast<const uint8_t*>(text);
  if (*p != 1) {
    for (; *p; ++p) out[n++] = *p;
    out[n] = 0;
    return n;
  }
  for (++p; *p;) {
    uint32_t b = *p;
    uint32_t c;
    if (b == 1) c = ' ', p += 1;
    else if (b <= 27) c = 'a' + (b - 2), p += 1;
    else if (b <= 53) c = 'A' + (b - 28), p += 1;
    else if (b <= 63) c = '0' + (b - 54), p += 1;
    else if (b <= 0x5F) {
      // The terminator fails this range test, so a code cut short ends the loop without reading
      // beyond it. What was decoded before stays in the output.
      if (p[1] < 0x40 || p[1] > 0x5F) break;  // cut or damaged code
      c = (b & 0x1F) | ((p[1] & 0x1F) << 5);
      p += 2;
    } else if (b <= 0x7F) {
      if (p[1] < 0x60 || p[1] > 0x7F || p[2] < 0x40 || p[2] > 0x7F) break;
      c = (b & 0x1F) | ((p[1] & 0x1F) << 5) | ((p[2] & 0x3F) << 10);
      p += 3;
    } else {
      break;  // not a byte of the form
    }
    out[n++] = static_cast<char16_t>(c);
  }
  out[n] = 0;
  return n;
}
