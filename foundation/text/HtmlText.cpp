/*
 * Turns HTML into plain text and reads attributes out of tags. The decoder makes one pass that
 * collapses white space, resolves character references, drops tags and comments, and turns br tags
 * and closing p tags into line breaks. It writes no faster than it reads, so a text can be decoded
 * in its own memory, as the attribute list does with its values. The attribute functions share one
 * scanner of raw names and values, and the charset search builds on the decoded list.
 */
#include "foundation/text/HtmlText.h"

#include <cstring>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/MarkupScan.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

inline bool IsSpaceByte(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// True when the text at p starts with the lower-case ASCII word, compared
// case-blind, and the text does not end before it.
template <class Char>
bool StartsWithNoCase(const Char* p, const Char* end, const char* word) {
  for (; *word; ++p, ++word) {
    if (p >= end) return false;
    const auto c = static_cast<uint32_t>(*p);
    // Only the text side is folded, so the word must be lower case. The test for 128 comes first
    // because the cast to a byte would let a UTF-16 unit such as 0x0162 pass for 'b'.
    if (c >= 128 || LowerAscii(static_cast<unsigned char>(c)) != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

// The tag name (after '<' and an optional '/') ends at one of these.
template <class Char>
bool EndsTagName(const Char* p, const Char* end, bool slashEnds) {
  // Callers pass the position of the closing '>' as the end, so reaching it means the name is
  // complete.
  if (p >= end) return true;
  const auto c = static_cast<uint32_t>(*p);
  return c == '>' || (c < 128 && IsSpaceByte(static_cast<unsigned char>(c))) || (slashEnds && c == '/');
}

// The '>' that ends a tag; null when the text ends first. Quotes are not
// paired: a stray apostrophe in a tag must not swallow the text after it.
const char* FindTagEnd(const char* p, const char* end) {
  return static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
}

// Bytes that end a run of plain text: white space, '<' and '&'.
constexpr struct NeedsDecisionTable {
  bool byte[256] = {};
  constexpr NeedsDecisionTable() {
    for (int c = 9; c <= 13; ++c) byte[c] = true;
    byte[static_cast<int>(' ')] = byte[static_cast<int>('<')] = byte[static_cast<int>('&')] = true;
  }
  constexpr bool operator[](unsigned char c) const { return byte[c]; }
} kNeedsDecision;

// Holds the state of one decoding run. White space is only remembered in m_pendingSpace and
// written when content follows, which drops it at the start and end of a line. The output needs
// room for the input length plus the terminator.
class HtmlDecoder {
 public:
  HtmlDecoder(char* out, uint32_t flags, PtrArray* lineList)
      : m_out(out), m_write(out), m_flags(flags), m_lines(lineList), m_preDepth((flags & kHtmlStartInPre) ? 1 : 0) {}

  int32_t Run(const char* p, const char* end) {
    while (p < end) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (IsSpaceByte(c)) {
        // Emit records a kept newline before m_sourceLine moves on, so the break carries the
        // number of the source line it ends.
        if (KeepsWhiteSpace()) Emit(static_cast<char>(c));
        else m_pendingSpace = true;
        if (c == '\n') ++m_sourceLine;
        ++p;
      } else if (c == '&') {
        uint32_t codePoint = 0;
        size_t length = 0;
        if (ReadCharacterReference(p, end, codePoint, length)) {
          // A reference to code point 0 is consumed without output, because a zero byte would end
          // the text early for callers that measure it with strlen.
          if (codePoint != 0) EmitCodePoint(codePoint);
          p += length;
        } else {
          Emit('&');
          ++p;
        }
      } else if (c == '<') {
        p = Tag(p, end);
      } else {
        // Plain bytes up to the next byte that needs a decision.
        const char* run = p + 1;
        while (run < end && !kNeedsDecision[static_cast<unsigned char>(*run)]) ++run;
        // The space goes out before the run is moved, since it shifts the write position. When
        // decoding in place it cannot overwrite the run: the white space it stands for has already
        // been read.
        FlushPending();
        const size_t n = static_cast<size_t>(run - p);
        // In-place decoding can make source and target overlap, hence memmove; nothing has to move
        // until something has been dropped or shortened.
        if (m_write != p) std::memmove(m_write, p, n);
        m_write += n;
        m_lineStart = false;
        p = run;
      }
    }
    *m_write = '\0';
    const auto length = static_cast<int32_t>(m_write - m_out);
    // With a line list the result is the number of output lines, not the length. It starts at 1,
    // so an empty text counts as one line.
    return m_lines ? m_lineCount : length;
  }

 private:
  bool KeepsWhiteSpace() const { return (m_flags & kHtmlKeepWhiteSpace) || m_preDepth > 0; }

  void FlushPending() {
    if (m_pendingSpace && !m_lineStart) *m_write++ = ' ';
    m_pendingSpace = false;
  }

  void Emit(char c) {
    FlushPending();
    *m_write++ = c;
    m_lineStart = false;
    if (c == '\n') RecordBreak();
  }

  void EmitCodePoint(uint32_t codePoint) {
    // ASCII goes through Emit so that a newline written as a reference is counted as a break too.
    if (codePoint < 128) {
      Emit(static_cast<char>(codePoint));
      return;
    }
    FlushPending();
    m_write += CodePointToUtf8(codePoint, m_write);
    m_lineStart = false;
  }

  void RecordBreak() {
    ++m_lineCount;
    // The list holds plain numbers in its pointer slots: the source line at which each break was
    // found. The first output line has no entry, so three lines add two entries.
    if (m_lines) m_lines->Add(reinterpret_cast<void*>(static_cast<intptr_t>(m_sourceLine)));
  }

  void LineBreak() {
    // Writes directly instead of through Emit, which would put the pending space before the break.
    // "a <br> b" becomes "a", a newline and "b".
    m_pendingSpace = false;
    if (m_flags & kHtmlCrLf) *m_write++ = '\r';
    *m_write++ = '\n';
    RecordBreak();
    m_lineStart = true;
  }

  // Newlines inside dropped tags and comments never reach the main loop, so they are added here to
  // keep later line numbers right.
  void CountLines(const char* p, const char* end) {
    for (; p < end; ++p)
      if (*p == '\n') ++m_sourceLine;
  }

  // At '<': drops a tag (turning the line-breaking ones into a break) or
  // keeps the '<' when no tag begins here. Returns where to go on.
  const char* Tag(const char* p, const char* end) {
    const char* after = p + 1;
    if (after < end && *after == '!' && end - after >= 3 && after[1] == '-' && after[2] == '-') {
      const char* close = FindSequence(after + 3, end, "-->", 3);
      // An unclosed comment is kept as text from its '<' on, rather than swallowing the remainder.
      if (!close) return Literal(p);
      CountLines(p, close);
      return close + 3;
    }
    const bool closing = after < end && *after == '/';
    const char* name = closing ? after + 1 : after;
    // A letter must follow '<' or "</", or a '!' or '?' must follow '<' directly; "a < b" and "<3"
    // therefore stay text.
    const bool startsTag = name < end && (IsAsciiLetter(static_cast<unsigned char>(*name)) ||
                                          (!closing && (*name == '!' || *name == '?')));
    if (!startsTag) return Literal(p);
    const char* close = FindTagEnd(name, end);
    if (!close) return Literal(p);
    CountLines(p, close);

    // The closing flag is not consulted here, so "</br>" breaks the line as well. The check after
    // the name keeps a tag like "<broken>" from matching.
    if (StartsWithNoCase(name, close, "br") && EndsTagName(name + 2, close, true)) {
      LineBreak();
    } else if (closing && StartsWithNoCase(name, close, "p") && EndsTagName(name + 1, close, false)) {
      LineBreak();
    } else if (StartsWithNoCase(name, close, "pre") && EndsTagName(name + 3, close, true)) {
      // Blocks may nest, and white space collapses again only when the depth is back to 0. A
      // closing tag without an opening one is ignored.
      if (!closing) ++m_preDepth;
      else if (m_preDepth > 0) --m_preDepth;
    }
    return close + 1;
  }

  // Consumes just the '<', so the main loop reads what follows again and still finds references
  // and tags in it.
  const char* Literal(const char* p) {
    Emit('<');
    return p + 1;
  }

  char* m_out;
  char* m_write;
  uint32_t m_flags;
  PtrArray* m_lines;
  int32_t m_preDepth;
  int32_t m_sourceLine = 1;
  int32_t m_lineCount = 1;
  bool m_pendingSpace = false;
  bool m_lineStart = true;
};

}  // namespace

// The output may be html itself, but needs length + 1 bytes either way. A null html gives an
// empty, terminated text.
int32_t HtmlToTextN(char* out, const char* html, size_t length, uint32_t flags, PtrArray* lineList) {
  if (!html) length = 0;
  HtmlDecoder decoder(out, flags, lineList);
  return decoder.Run(html, html + length);
}

int32_t HtmlToText(char* out, const char* html, uint32_t flags, PtrArray* lineList) {
  return HtmlToTextN(out, html, html ? std::strlen(html) : 0, flags, lineList);
}

int32_t HtmlToText(TextBuffer& out, const char* html, uint32_t flags, PtrArray* lineList) {
  const size_t length = html ? std::strlen(html) : 0;
  // A text of 2 GiB or more does not fit a buffer's 32-bit length.
  if (length >= 0x7FFFFFFF) return 0;
  // The decoder writes behind where it reads, so it may work in the buffer's
  // own copy of the text, which also covers html pointing into `out`.
  TextBuffer copy;
  // The extra byte is for the terminator. The check above keeps this sum within 32 bits.
  char* data = copy.ResetWithCapacity(static_cast<int32_t>(length) + 1);
  if (length) std::memcpy(data, html, length);
  const int32_t result = HtmlToTextN(data, data, length, flags, lineList);
  // Measured again because the result is a line count when a list was passed.
  copy.AddLength(static_cast<int32_t>(std::strlen(data)));
  out.TakeOver(copy);
  return result;
}

namespace {

inline const char* SkipSpaces(const char* p) {
  while (IsSpaceByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Stops at the first difference, so a text that ends early is not read past its terminator as long
// as the other has no zero byte within n.
bool EqualNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (LowerAscii(static_cast<unsigned char>(*a)) != LowerAscii(static_cast<unsigned char>(*b))) return false;
    if (*a == '\0') return true;
  }
}

// One attribute of a tag: its name and its raw value (not decoded).
struct RawAttribute {
  // Both pointers lead into the scanned text, are not terminated and last only as long as that
  // text does.
  const char* name = nullptr;
  size_t nameLength = 0;
  const char* value = nullptr;  // after the opening quote when quoted
  size_t valueLength = 0;
};

// Reads the next attribute at p, stopping at '>' or the end. Returns 1 with
// an attribute, 0 at the end, -1 for a quoted value without its closing
// quote.
int NextAttribute(const char*& p, RawAttribute& attribute) {
  for (;;) {
    p = SkipSpaces(p);
    if (*p == '\0' || *p == '>') return 0;
    if (*p != '/') break;
    ++p;  // the slash of "/>"
  }
  attribute = RawAttribute{};
  attribute.name = p;
  // A slash belongs to the name unless '>' follows it. The name may be empty before a '=', but the
  // '=' is then consumed, so each call that returns 1 moves p forward.
  while (*p && !IsSpaceByte(static_cast<unsigned char>(*p)) && *p != '=' && *p != '>' && !(*p == '/' && p[1] == '>'))
    ++p;
  attribute.nameLength = static_cast<size_t>(p - attribute.name);
  const char* afterName = p;
  p = SkipSpaces(p);
  if (*p != '=') {
    // An attribute without '=' gets an empty value that still points into the text. Going back to
    // the end of the name leaves the skipped spaces to the next call.
    attribute.value = afterName;
    p = afterName;
    return 1;
  }
  p = SkipSpaces(p + 1);
  if (*p == '"' || *p == '\'') {
    // Only the same quote character closes the value, so it may contain the other one and '>'.
    const char* close = std::strchr(p + 1, *p);
    if (!close) return -1;
    attribute.value = p + 1;
    attribute.valueLength = static_cast<size_t>(close - p - 1);
    p = close + 1;
  } else {
    attribute.value = p;
    while (*p && !IsSpaceByte(static_cast<unsigned char>(*p)) && *p != '>') ++p;
    attribute.valueLength = static_cast<size_t>(p - attribute.value);
  }
  return 1;
}

}  // namespace

// Builds entries of "name=value", each ended by a zero byte, with one more zero after the last:
// a=1 b="x&amp;y" gives "a=1" and "b=x&y" and returns 2. The text starts behind the tag name and
// must not lie in out, which is written while the text is read.
int32_t ParseAttributeList(TextBuffer& out, const char* text) {
  out.Clear();
  int32_t count = 0;
  const char* p = text ? text : "";
  RawAttribute attribute;
  int state;
  while ((state = NextAttribute(p, attribute)) > 0) {
    out.Append(attribute.name, static_cast<int32_t>(attribute.nameLength));
    out.AppendByte('=');
    char* room = out.AppendRoom(CheckedBufferSize(static_cast<int64_t>(attribute.valueLength) + 1));
    std::memcpy(room, attribute.value, attribute.valueLength);
    const int32_t length = HtmlToTextN(room, room, attribute.valueLength, 0);
    // The added 1 counts the terminator the decoder wrote, which separates this entry from the
    // next.
    out.AddLength(length + 1);
    ++count;
  }
  // A quote that is never closed discards the attributes already read, leaving an empty list.
  if (state < 0) {
    out.Clear();
    count = 0;
  }
  out.AppendByte('\0');
  return count;
}

const char* FindAttributeValue(const TextBuffer& list, const char* name) {
  if (!name) return nullptr;
  const size_t nameLength = std::strlen(name);
  StringListCursor cursor{&list, 0};
  for (const char* entry = cursor.Next(); entry && *entry; entry = cursor.Next()) {
    // The '=' must follow directly, so "con" does not find "content". The first match wins, and
    // the result points into the list.
    if (EqualNoCaseN(entry, name, nameLength) && entry[nameLength] == '=') return entry + nameLength + 1;
  }
  return nullptr;
}

template <class Char>
static bool IsBrTagAt(const Char* text) {
  if (!text || text[0] != '<') return false;
  const Char* name = text + 1;
  if (*name == '/') ++name;
  // The tests run left to right and stop at a terminator, so a short text is not read past its
  // end. Unlike in the decoder, "<br" at the end of the text is not a tag here.
  if ((name[0] | 0x20) != 'b' || (name[1] | 0x20) != 'r') return false;
  const auto c = static_cast<uint32_t>(name[2]);
  return c == '>' || c == '/' || (c < 128 && IsSpaceByte(static_cast<unsigned char>(c)));
}

bool IsBrTag(const char16_t* text) { return IsBrTagAt(text); }
bool IsBrTag(const char* text) { return IsBrTagAt(text); }

// Takes a whole tag or just its attributes. The value is returned raw and unterminated, so the
// caller must find its end. The first attribute of that name decides, and an empty value gives
// null just as a missing one does.
const char* FindHtmlAttribute(const char* tag, const char* name) {
  if (!tag || !name) return nullptr;
  const char* p = tag;
  if (*p == '<') {
    // Past the tag's own name.
    ++p;
    while (*p && !IsSpaceByte(static_cast<unsigned char>(*p)) && *p != '>' && !(*p == '/' && p[1] == '>')) ++p;
  }
  const size_t nameLength = std::strlen(name);
  RawAttribute attribute;
  while (NextAttribute(p, attribute) > 0) {
    if (attribute.nameLength == nameLength && EqualNoCaseN(attribute.name, name, nameLength))
      return attribute.valueLength > 0 ? attribute.value : nullptr;
  }
  return nullptr;
}

int32_t FindMetaCharset(const char* html, char* out, int32_t size) {
  if (out && size > 0) out[0] = '\0';
  if (!html || !out || size <= 0) return 0;
  for (const char* p = std::strchr(html, '<'); p; p = std::strchr(p + 1, '<')) {
    if (!EqualNoCaseN(p + 1, "meta", 4) || !EndsTagName(p + 5, p + 6, true)) continue;
    TextBuffer list;
    ParseAttributeList(list, p + 5);
    const char* equiv = FindAttributeValue(list, "http-equiv");
    const char* content = FindAttributeValue(list, "content");
    // A meta tag that lacks either attribute, or has another http-equiv, is passed over and the
    // search goes on.
    if (!equiv || !content || !EqualNoCase(equiv, "content-type")) continue;
    // "text/html; charset=utf-8": the name after "charset" and its '='.
    for (const char* c = content; *c; ++c) {
      if (!EqualNoCaseN(c, "charset", 7)) continue;
      const char* q = SkipSpaces(c + 7);
      if (*q != '=') continue;
      q = SkipSpaces(q + 1);
      if (*q == '"' || *q == '\'') ++q;
      int32_t n = 0;
      // Keeps one byte for the terminator: "utf-8" needs a size of 6, and a longer name is cut. A
      // closing quote or ';' is outside the accepted characters and ends the name.
      while (n < size - 1 && (IsAsciiLetter(static_cast<unsigned char>(q[n])) || (q[n] >= '0' && q[n] <= '9') ||
                              q[n] == '-' || q[n] == '_' || q[n] == '.' || q[n] == ':')) {
        out[n] = q[n];
        ++n;
      }
      out[n] = '\0';
      if (n > 0) return n;
    }
    // The first matching meta tag decides, even when it names no set.
    return 0;
  }
  return 0;
}
