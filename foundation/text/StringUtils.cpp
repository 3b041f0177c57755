/*
 * Text helpers for zero-terminated 8-bit and UTF-16 strings, for PackedText and for text held in a
 * TextBuffer. The in-place edits let a write position trail the read position, so the result never
 * needs more room than the text had, and templates give the 8-bit and UTF-16 versions the same
 * code. The PackedText edits branch on the marker byte first, because the marker decides the width
 * of a character and where the text starts. Functions that change a TextBuffer also correct its
 * length afterwards, since that length counts the terminator. Plain copies trust the caller to
 * supply enough room; the ones with a size argument cut the text instead.
 */
#include "foundation/text/StringUtils.h"

#include <array>
#include <cstring>
#include <string>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

// Evaluated at compile time, so the table is ready before any static initializer in another file
// could use it.
constexpr std::array<uint8_t, 256> MakeCaseFold() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(ToLowerAsciiChar(c));
  return table;
}
constexpr std::array<uint8_t, 256> kFold = MakeCaseFold();

// The cast keeps bytes of 0x80 and above from becoming negative indexes where char is signed.
inline uint8_t Fold(char c) { return kFold[static_cast<uint8_t>(c)]; }
// Units of 256 and above lie outside the table and so match only themselves.
inline char16_t FoldW(char16_t c) { return c < 256 ? kFold[c] : c; }
inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

template <class Ch>
size_t Length(const Ch* text) {
  return text ? std::char_traits<Ch>::length(text) : 0;
}

template <class Ch>
int32_t TrimBlanks(Ch* text) {
  if (!text) return 0;
  const size_t n = Length(text);
  size_t b = 0, e = n;
  while (b < e && IsBlank(static_cast<char16_t>(text[b]))) ++b;
  while (e > b && IsBlank(static_cast<char16_t>(text[e - 1]))) --e;
  // The ranges may overlap, hence memmove; the terminator is written separately after the move.
  if (b > 0) std::memmove(text, text + b, (e - b) * sizeof(Ch));
  text[e - b] = 0;
  return static_cast<int32_t>(e - b);
}

template <class Ch>
void CollapseSpaces(Ch* text) {
  if (!text) return;
  Ch* out = text;
  for (const Ch* p = text; *p; ++p) {
    // Reading p[-1] from the source is sound although the text is being rewritten: the write
    // position has passed p - 1 only when nothing was dropped yet, and then it holds the same
    // character.
    if (*p == ' ' && p > text && p[-1] == ' ') continue;
    *out++ = *p;
  }
  *out = 0;
}

template <class Ch>
void NormalizeNewlines(Ch* text) {
  if (!text) return;
  Ch* out = text;
  for (const Ch* p = text; *p;) {
    if (*p == '\r' || *p == '\n') {
      // The partner is worked out before the write below, because out may equal p and the write
      // would then overwrite the character being tested. CR LF and LF CR each become one newline,
      // while CR CR becomes two.
      const Ch partner = *p == '\r' ? '\n' : '\r';
      *out++ = '\n';
      p += (p[1] == partner) ? 2 : 1;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
}

// Removes every c from [p, ...) in place; returns the new end.
template <class Ch>
Ch* RemoveAll(Ch* p, Ch c) {
  Ch* out = p;
  for (; *p; ++p) {
    if (*p != c) *out++ = *p;
  }
  *out = 0;
  return out;
}

}  // namespace

// A built-in array cannot be initialized from a std::array, so the macros spell out the elements:
// a row gives 8, a block 4 rows or 32, and 8 blocks make 256.
const uint8_t kCaseFold[256] = {
#define ZQ_ROW(i) kFold[i], kFold[i + 1], kFold[i + 2], kFold[i + 3], kFold[i + 4], kFold[i + 5], kFold[i + 6], \
                  kFold[i + 7]
#define ZQ_BLOCK(i) ZQ_ROW(i), ZQ_ROW(i + 8), ZQ_ROW(i + 16), ZQ_ROW(i + 24)
    ZQ_BLOCK(0), ZQ_BLOCK(32), ZQ_BLOCK(64), ZQ_BLOCK(96), ZQ_BLOCK(128), ZQ_BLOCK(160), ZQ_BLOCK(192), ZQ_BLOCK(224),
#undef ZQ_BLOCK
#undef ZQ_ROW
};

// ---------------------------------------------------------------------------

int32_t TrimBlanksA(char* text) { return TrimBlanks(text); }
int32_t TrimBlanksW(char16_t* text) { return TrimBlanks(text); }

void TrimTrailingWhitespaceW(char16_t* text) {
  if (!text) return;
  size_t n = Length(text);
  // Stops at n = 1, so the first unit stays even when it is whitespace: a space followed by a tab
  // becomes a single space.
  while (n > 1 && (text[n - 1] == u'\t' || text[n - 1] == u'\n' || text[n - 1] == u'\r' || text[n - 1] == u' ')) {
    text[--n] = 0;
  }
}

// Removes every occurrence of c in place, whatever the form. The caller must recompute the size of
// the text, for instance with PackedTextSize, because only the bytes are changed here.
void RemoveCharPacked(char* packed, char16_t c) {
  if (IsPackedTextNullOrEmpty(packed) || c == 0) return;
  const uint8_t marker = static_cast<uint8_t>(packed[0]);
  if (marker == kPackedWide) {
    char* out = packed + 1;
    // The units start at an odd address, so they are tested and moved as byte pairs; the end is a
    // pair of zero bytes, as one zero byte is normal inside a unit such as 'A' (41 00).
    for (const char* p = packed + 1; p[0] || p[1]; p += 2) {
      if (LoadPackedUnit(p) != c) {
        if (out != p) std::memmove(out, p, 2);
        out += 2;
      }
    }
    out[0] = out[1] = 0;
    return;
  }
  if (marker == kPackedUtf8) {
    // Bytes below 0x80 never occur inside a multi-byte UTF-8 sequence, so removing single bytes
    // cannot damage another character.
    if (c < 0x80) {
      RemoveAll(packed + 1, static_cast<char>(c));
      return;
    }
    // A character of the UTF-8 form is the whole sequence of its bytes.
    char seq[4];
    const int n = CodePointToUtf8(c, seq);
    char* out = packed + 1;
    for (const char* p = packed + 1; *p;) {
      // Advancing by one byte after a mismatch is enough: a lead byte never equals a continuation
      // byte, so no match can begin in the middle of a character. strncmp also stops at the
      // terminator.
      if (std::strncmp(p, seq, static_cast<size_t>(n)) == 0) {
        p += n;
      } else {
        *out++ = *p++;
      }
    }
    *out = 0;
    return;
  }
  // 8-bit text cannot hold such a character, and the narrowing casts below would remove a
  // different one: 0x141 would turn into 0x41, 'A'.
  if (c > 0xFF) return;
  if (marker == kPackedEscaped) {
    RemoveAll(packed + 1, static_cast<char>(c));
    // With nothing left after the marker, the text takes the one-byte empty form.
    if (packed[1] == 0) packed[0] = 0;
    return;
  }
  // Has to be read before RemoveAll overwrites the first byte.
  const bool firstRemoved = static_cast<uint8_t>(packed[0]) == c;
  char* end = RemoveAll(packed, static_cast<char>(c));
  // A plain text whose new first byte is a marker byte takes the escape; the
  // removed first character left the room for it.
  if (firstRemoved && NeedsPackedEscape(packed)) {
    // Moves the text and its terminator up by one. Removing 'a' from 61 FF 62 00 leaves FF 62 00,
    // which would read as UTF-16; shifted and marked it is FD FF 62 00, again four bytes.
    std::memmove(packed + 1, packed, static_cast<size_t>(end - packed) + 1);
    packed[0] = static_cast<char>(kPackedEscaped);
  }
}

void CollapseSpacesW(char16_t* text) { CollapseSpaces(text); }

void CollapseSpacesPacked(char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  const uint8_t marker = static_cast<uint8_t>(packed[0]);
  if (marker == kPackedWide) {
    char* out = packed + 1;
    // Holds the last unit kept, so a run of spaces of any length leaves just its first one.
    char16_t previous = 0;
    for (const char* p = packed + 1; p[0] || p[1]; p += 2) {
      const char16_t u = LoadPackedUnit(p);
      if (u == u' ' && previous == u' ') continue;
      previous = u;
      if (out != p) std::memmove(out, p, 2);
      out += 2;
    }
    out[0] = out[1] = 0;
    return;
  }
  // The marker must stay out of the scan. A plain text needs no new escape here, since its first
  // character is always kept.
  CollapseSpaces(marker == kPackedUtf8 || marker == kPackedEscaped ? packed + 1 : packed);
}

void NormalizeNewlinesA(char* text) { NormalizeNewlines(text); }
void NormalizeNewlinesW(char16_t* text) { NormalizeNewlines(text); }

// Makes one pass from left to right and does not rescan what a removal joins: taking "ab" out of
// "aabb" leaves "ab". The part must not lie inside the text, which is rewritten while the part is
// still being compared.
void RemoveSubstringW(char16_t* text, const char16_t* part) {
  const size_t m = Length(part);
  if (!text || m == 0) return;
  char16_t* out = text;
  for (const char16_t* p = text; *p;) {
    size_t i = 0;
    while (i < m && p[i] == part[i]) ++i;
    if (i == m) {
      p += m;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
}

void RemoveSubstringWide(TextBuffer& buffer, const char16_t* part) {
  if (IsEmptyWide(buffer)) return;
  char16_t* text = buffer.GetWideChars();
  RemoveSubstringW(text, part);
  // The length is in bytes with the terminator: 5 remaining units give 12. If all text is removed
  // it becomes 2, which the wide convention counts as empty.
  buffer.Truncate(2 * TextLengthW(text) + 2);
}

// ---------------------------------------------------------------------------

const char16_t* FindCharW(const char16_t* text, char16_t c) {
  if (!text) return nullptr;
  for (; *text; ++text) {
    if (*text == c) return text;
  }
  // Searching for 0 finds the terminator, as strchr does.
  return c == 0 ? text : nullptr;
}

// An empty part is never found, unlike with strstr. The inner loop cannot run past the text,
// because the terminator differs from each nonzero unit of the part.
const char16_t* FindTextW(const char16_t* text, const char16_t* part) {
  const size_t m = Length(part);
  if (!text || m == 0) return nullptr;
  for (; *text; ++text) {
    size_t i = 0;
    while (i < m && text[i] == part[i]) ++i;
    if (i == m) return text;
  }
  return nullptr;
}

const char* FindTextNoCaseA(const char* text, const char* part) {
  const size_t m = Length(part);
  if (!text || m == 0) return nullptr;
  for (; *text; ++text) {
    size_t i = 0;
    while (i < m && text[i] && Fold(text[i]) == Fold(part[i])) ++i;
    if (i == m) return text;
  }
  return nullptr;
}

// Returns the position just after the prefix, so a caller can go on parsing there; null means no
// match. An empty name matches and returns the text itself.
const char* SkipPrefixNoCase(const char* text, const char* name) {
  if (!text || !name) return nullptr;
  for (; *name; ++name, ++text) {
    if (!*text || Fold(*text) != Fold(*name)) return nullptr;
  }
  return text;
}

const char16_t* SkipPrefixFoldW(const char16_t* text, const char16_t* name) {
  if (!text || !name) return nullptr;
  for (; *name; ++name, ++text) {
    if (!*text || FoldW(*text) != FoldW(*name)) return nullptr;
  }
  return text;
}

// ---------------------------------------------------------------------------

char* DuplicateString(const char* text) {
  // Null and empty input both give null, so callers must be ready for it; otherwise the caller
  // owns the copy and frees it with delete[].
  if (!text || !*text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Fills all size bytes and returns the first byte that did not fit, or 0 when the text fitted.
// With size 4, "ab" gives 61 62 00 00 and returns 0, while "abcd" stores "abc" and returns 'd'.
int CopyPadded(char* out, const char* text, size_t size) {
  if (!out || size == 0) return text && *text ? static_cast<uint8_t>(*text) : 0;
  const char* t = text ? text : "";
  const size_t n = std::strlen(t);
  if (n < size) {
    std::memcpy(out, t, n);
    std::memset(out + n, 0, size - n);
    return 0;
  }
  std::memcpy(out, t, size - 1);
  out[size - 1] = 0;
  return static_cast<uint8_t>(t[size - 1]);
}

// The list is strings back to back, ended by an empty string, so an empty string cannot be an
// entry; an n past the end gives null.
const char* GetNthString(const char* list, int32_t n) {
  if (!list || n < 0) return nullptr;
  for (; *list; list += std::strlen(list) + 1) {
    if (n-- == 0) return list;
  }
  return nullptr;
}

int32_t FindStringInListNoCase(const char* list, const char* text) {
  if (!list) return -1;
  const char* t = text ? text : "";
  int32_t i = 0;
  for (; *list; list += std::strlen(list) + 1, ++i) {
    // The prefix skip becomes a whole-string test by requiring that it ends at the entry's
    // terminator. An empty text therefore matches no entry and gives -1.
    const char* end = SkipPrefixNoCase(list, t);
    if (end && !*end && std::strlen(list) == std::strlen(t)) return i;
  }
  return -1;
}

int32_t CopyTextW(char16_t* out, const char16_t* text) {
  const size_t n = Length(text);
  // A null text has length 0 and must not reach memcpy, which requires valid pointers even for
  // zero bytes. The room needed in out is n + 1 units.
  if (n) std::memcpy(out, text, 2 * n);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

int32_t CopyTextA(char* out, const char* text) {
  const size_t n = Length(text);
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

int32_t WidenAsciiCopy(char16_t* out, const char* text) {
  int32_t n = 0;
  // The cast through uint8_t widens 0xE9 to 0x00E9; a signed char would give 0xFFE9.
  for (const char* p = text ? text : ""; p[n]; ++n) out[n] = static_cast<uint8_t>(p[n]);
  out[n] = 0;
  return n;
}

int32_t TextLengthW(const char16_t* text) { return static_cast<int32_t>(Length(text)); }

// n is the capacity in units including the terminator, so at most n - 1 units are copied, and n =
// 1 yields an empty text.
int32_t CopyTextWN(char16_t* out, const char16_t* text, int32_t n) {
  if (!out || n <= 0) return 0;
  int32_t i = 0;
  for (const char16_t* p = text ? text : u""; i < n - 1 && p[i]; ++i) out[i] = p[i];
  out[i] = 0;
  return i;
}

int32_t DecodePackedN(char16_t* out, const char* packed, int32_t n) {
  if (!out || n <= 0) return 0;
  // DecodePackedText takes no limit, so the text is decoded into a buffer of its own first and
  // then cut to n.
  TextBuffer wide;
  SetWideFromPacked(wide, packed);
  return CopyTextWN(out, GetWide(wide), n);
}

// Needs a terminated text already in out. The first loop stops at the first difference or at the
// common end; only from there on is out rewritten, and the result is 1 when something changed.
int CopyIfChangedW(char16_t* out, const char16_t* text) {
  const char16_t* t = text ? text : u"";
  size_t i = 0;
  while (t[i] && out[i] == t[i]) ++i;
  if (out[i] == t[i]) return 0;
  while ((out[i] = t[i]) != 0) ++i;
  return 1;
}

// ---------------------------------------------------------------------------

bool EqualTextA(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool EqualTextW(const char16_t* a, const char16_t* b) {
  const char16_t* x = a ? a : u"";
  const char16_t* y = b ? b : u"";
  while (*x && *x == *y) ++x, ++y;
  return *x == *y;
}

bool EqualUtf8W(const char* utf8, const char16_t* wide) {
  const std::u16string decoded = Utf8ToU16(utf8 ? std::string_view(utf8) : std::string_view());
  return decoded == std::u16string_view(wide ? wide : u"");
}

bool EqualsAsciiPacked(const char* text, const char* packed) {
  TextBuffer wide;
  SetWideFromAscii(wide, text);
  return EqualsPackedW(GetWide(wide), packed);
}

bool EqualNoCaseA(const char* a, const char* b) {
  const char* x = a ? a : "";
  const char* y = b ? b : "";
  while (*x && ToLowerAsciiChar(static_cast<uint8_t>(*x)) == ToLowerAsciiChar(static_cast<uint8_t>(*y))) ++x, ++y;
  return ToLowerAsciiChar(static_cast<uint8_t>(*x)) == ToLowerAsciiChar(static_cast<uint8_t>(*y));
}

// Compares by length rather than by terminator, so the views may contain zero bytes or lack a
// terminator.
bool EqualNoCaseA(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToLowerAsciiChar(static_cast<uint8_t>(a[i])) != ToLowerAsciiChar(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

bool EqualNoCaseW(const char16_t* a, const char16_t* b) {
  const char16_t* x = a ? a : u"";
  const char16_t* y = b ? b : u"";
  while (*x && ToLowerAsciiChar(*x) == ToLowerAsciiChar(*y)) ++x, ++y;
  return ToLowerAsciiChar(*x) == ToLowerAsciiChar(*y);
}

bool EqualNoCaseWA(const char16_t* wide, const char* text) {
  const char16_t* x = wide ? wide : u"";
  const char* y = text ? text : "";
  while (*x && ToLowerAsciiChar(*x) == ToLowerAsciiChar(static_cast<uint8_t>(*y))) ++x, ++y;
  return ToLowerAsciiChar(*x) == ToLowerAsciiChar(static_cast<uint8_t>(*y));
}

bool StartsWithNoCaseWA(const char16_t* wide, const char* text) {
  const char16_t* x = wide ? wide : u"";
  for (const char* y = text ? text : ""; *y; ++x, ++y) {
    if (!*x || ToLowerAsciiChar(*x) != ToLowerAsciiChar(static_cast<uint8_t>(*y))) return false;
  }
  return true;
}

bool PackedStartsWith(const char* packed, const char* text) {
  const char* t = text ? text : "";
  if (IsPackedTextNullOrEmpty(packed)) return *t == 0;
  const uint8_t marker = static_cast<uint8_t>(packed[0]);
  if (marker == kPackedWide) {
    const char* p = packed + 1;
    for (; *t; ++t, p += 2) {
      const char16_t u = LoadPackedUnit(p);
      // Each byte of t is taken as a code point here, while the UTF-8 form below is compared byte
      // by byte; only ASCII text means the same in every form.
      if (u == 0 || u != static_cast<uint8_t>(*t)) return false;
    }
    return true;
  }
  const char* p = (marker == kPackedUtf8 || marker == kPackedEscaped) ? packed + 1 : packed;
  return std::strncmp(p, t, std::strlen(t)) == 0;
}

// ---------------------------------------------------------------------------

void TruncateWithEllipsisW(TextBuffer& buffer, int32_t maxUnits, bool keepControls) {
  int32_t n = GetLengthWide(buffer);
  if (n == 0) return;
  char16_t* text = buffer.GetWideChars();
  if (!keepControls) {
    // Runs before the length check, so controls turn into spaces even in a text that is not
    // shortened.
    for (int32_t i = 0; i < n; ++i) {
      if (text[i] < 32) text[i] = u' ';
    }
  }
  // A negative maximum means no limit.
  if (maxUnits < 0 || n <= maxUnits) return;
  // The dots count toward the maximum: 12 units with a maximum of 10 keep 7 and add 3. A maximum
  // of 2 leaves only two dots.
  const int32_t dots = maxUnits < 3 ? maxUnits : 3;
  int32_t keep = maxUnits - dots;
  // Cutting after a high surrogate would leave half a character, so the kept part gives up one
  // more unit and the result is one shorter than the maximum.
  if (keep > 0 && IsHighSurrogate(text[keep - 1])) --keep;
  for (int32_t i = 0; i < dots; ++i) text[keep + i] = u'.';
  text[keep + dots] = 0;
  buffer.Truncate(2 * (keep + dots) + 2);
}

const char* SetUtf8FromWide(TextBuffer& buffer, const char16_t* text) {
  // Encoded before the buffer is cleared, so the text may lie in that same buffer.
  const std::string utf8 = U16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  buffer.Clear();
  if (utf8.empty()) return buffer.CStr();
  buffer.Assign(utf8.c_str(), static_cast<int32_t>(utf8.size() + 1));
  return buffer.CStr();
}

void AppendStringCounted(TextBuffer& buffer, const char* text) {
  if (!text || !*text) return;
  // The text may point into the buffer, whose contents or block can change during the append, so
  // it is copied first.
  const std::string aside(text);
  const int32_t n = buffer.GetLength();
  // Drops the counted terminator so that the new text follows directly: "ab" with length 3 plus
  // "cd" goes to 2 and then to 5. A buffer without a final zero is appended to as it stands.
  if (n > 0 && buffer.GetChars()[n - 1] == 0) buffer.Truncate(n - 1);
  buffer.Append(aside.c_str(), static_cast<int32_t>(aside.size() + 1));
}

void AppendWithSeparatorCounted(TextBuffer& buffer, const char* separator, const char* text) {
  if (!text || !*text) return;
  // The copy made inside AppendStringCounted would come too late, as appending the separator can
  // already disturb a text lying in this buffer.
  const std::string aside(text);
  if (buffer.GetLength() > 1) AppendStringCounted(buffer, separator);
  AppendStringCounted(buffer, aside.c_str());
}

uint32_t SaveWideAsUtf8File(const TextBuffer& buffer, const char* path) {
  // Returns before any file access, so an existing file at the path keeps its contents.
  if (IsEmptyWide(buffer)) return 0;
  const std::string utf8 =
      U16ToUtf8(std::u16string_view(buffer.GetWideChars(), static_cast<size_t>(GetLengthWide(buffer))));
  TextBuffer bytes;
  // The size leaves out the terminator, so the file holds just the encoded text.
  bytes.Assign(utf8.data(), static_cast<int32_t>(utf8.size()));
  return bytes.SaveToFile(path);
}
