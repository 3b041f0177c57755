#include "foundation/xml/XmlWriter.h"

#include <algorithm>
#include <deque>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/services/OnlineServices.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNames.h"

namespace {

enum : uint8_t { kEscPlain = 0, kEscBlank, kEscSpecial, kEscControl, kEscHigh, kEscEnd };

// Tab, LF and CR are written as references so that the parser, which
// collapses raw white space, reads them back. XML 1.0 allows no other
// control character, raw or as a reference (xmllint and expat reject both):
// those are written as U+FFFD, which every reader takes and which shows
// where something was. A private escape would need characters of its own,
// which other readers would show as junk and which real text may hold.
constexpr char kReplacementChar[] = "\xEF\xBF\xBD";

constexpr struct EscapeTable {
  uint8_t byte[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 32; ++c) byte[c] = kEscControl;
    byte[static_cast<int>(' ')] = kEscBlank;
    byte[static_cast<int>('"')] = byte[static_cast<int>('&')] = byte[static_cast<int>('\'')] = kEscSpecial;
    byte[static_cast<int>('<')] = byte[static_cast<int>('>')] = kEscSpecial;
    for (int c = 0x80; c < 256; ++c) byte[c] = kEscHigh;
    byte[0] = kEscEnd;
  }
} kEscape;


// Room for the escaped form of one input byte at most ("&quot;", "&#255;").
constexpr int64_t kEscapeGrowth = 6;
// Input bytes escaped per step, so that the room asked for stays small.
constexpr int64_t kEscapeStep = 1 << 16;

// A control character as XML 1.0 lets it stand: tab, LF and CR as
// references, any other as U+FFFD. Kept out of line: the escape loops stay
// as small as they were, and they are most of the writer's time.
[[gnu::noinline]] char* WriteControl(char* out, unsigned char c);

char* WriteCharReference(char* out, unsigned value) {
  *out++ = '&';
  *out++ = '#';
  char digits[4];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) *out++ = digits[--n];
  *out++ = ';';
  return out;
}

char* WriteControl(char* out, unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\r') return WriteCharReference(out, c);
  std::memcpy(out, kReplacementChar, 3);
  return out + 3;
}

// Escapes [from, to) of the text [begin, end) into out; the blank rules look
// at the whole text. Returns the end of the output and where the input
// stopped (a character may run past `to`).
char* EscapeRange(char* out, const unsigned char* begin, const unsigned char* end, const unsigned char*& from,
                  const unsigned char* to) {
  const unsigned char* p = from;
  while (p < to) {
    const unsigned char* run = p;
    while (run < to && kEscape.byte[*run] == kEscPlain) ++run;
    if (run != p) {
      std::memcpy(out, p, static_cast<size_t>(run - p));
      out += run - p;
      p = run;
      if (p >= to) break;
    }
    const unsigned char c = *p;
    switch (kEscape.byte[c]) {
      case kEscBlank:
        if (p == begin || p[-1] == ' ' || p + 1 == end) {
          std::memcpy(out, "&#32;", 5);
          out += 5;
        } else {
          *out++ = ' ';
        }
        ++p;
        break;
      case kEscSpecial: {
        const char* entity = c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '\'' ? "&#39;" : c == '<' ? "&lt;" : "&gt;";
        const size_t n = std::strlen(entity);
        std::memcpy(out, entity, n);
        out += n;
        ++p;
        break;
      }
      case kEscControl:
      case kEscEnd:  // a zero inside a counted text
        out = WriteControl(out, c);
        ++p;
        break;
      default: {
        size_t length = 0;
        uint32_t codePoint = 0;
        if (ReadXmlUtf8Char(p, static_cast<size_t>(end - p), length, codePoint)) {
          std::memcpy(out, p, length);
          out += length;
          p += length;
        } else {
          // Not UTF-8: the byte is taken as the Latin-1 character it is.
          out = WriteCharReference(out, c);
          ++p;
        }
        break;
      }
    }
  }
  from = p;
  return out;
}

void AppendEscaped(TextBuffer& out, const char* text, size_t length) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text);
  const auto* end = begin + length;
  const unsigned char* p = begin;
  while (p < end) {
    const unsigned char* to = p + std::min<int64_t>(end - p, kEscapeStep);
    const int64_t room = (to - p) * kEscapeGrowth + 8;
    char* dst = out.AppendRoom(static_cast<int32_t>(room));
    char* stop = EscapeRange(dst, begin, end, p, to);
    out.AddLength(static_cast<int32_t>(stop - dst));
  }
}

// Trailing bytes of a chunk that begin a UTF-8 character whose rest has not
// come yet.
size_t IncompleteTail(const char* text, size_t length) {
  const size_t look = std::min<size_t>(length, 3);
  for (size_t back = 1; back <= look; ++back) {
    const auto c = static_cast<unsigned char>(text[length - back]);
    if ((c & 0xC0) == 0x80) continue;  // a trail byte: look further back
    size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

// The text of a comment as a comment may hold it: no "--" and no '-' at the
// end; bytes that are not UTF-8 become the UTF-8 form of their Latin-1
// reading (a comment has no character references), and control characters
// other than tab, LF and CR become U+FFFD, as in text.
void AppendCommentText(TextBuffer& out, const char* text) {
  if (!text) return;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const size_t n = std::strlen(text);
  std::string safe;
  safe.reserve(n + 8);
  for (size_t i = 0; i < n;) {
    size_t length = 0;
    uint32_t codePoint = 0;
    if (p[i] < 0x20 && p[i] != '\t' && p[i] != '\n' && p[i] != '\r') {
      safe += kReplacementChar;
      ++i;
    } else if (ReadXmlUtf8Char(p + i, n - i, length, codePoint)) {
      if (p[i] == '-' && !safe.empty() && safe.back() == '-') safe += ' ';
      safe.append(text + i, length);
      i += length;
    } else {
      char bytes[4];
      safe.append(bytes, static_cast<size_t>(CodePointToUtf8(p[i], bytes)));
      ++i;
    }
  }
  if (!safe.empty() && safe.back() == '-') safe += ' ';
  out.Append(safe.data(), static_cast<int32_t>(safe.size()));
}

// Writes straight into the buffer through a cursor: room is asked for in
// blocks, and the bytes go in without a call per piece.
class NodeWriter {
 public:
  NodeWriter(TextBuffer& out, uint32_t flags, XmlSink* sink) : m_out(out), m_flags(flags), m_sink(sink) {}

  uint32_t Write(const XmlNode* top);

 private:
  struct WrittenName {
    const char* text;
    size_t length;
  };
  struct Frame {
    const XmlNode* node;
    const XmlNode* nextChild;
    uint32_t depth;
    bool named;
    size_t nameLength;
    std::string fixedName;  // the written name when the node's own is no XML name
    WrittenName Name() const {
      return fixedName.empty() ? WrittenName{node->name, nameLength} : WrittenName{fixedName.data(), fixedName.size()};
    }
  };

  // --- the cursor
  void Need(size_t n) {
    if (static_cast<size_t>(m_end - m_cur) < n) Grow(n);
  }
  void Grow(size_t n) {
    Commit();
    const int64_t room = std::max<int64_t>(static_cast<int64_t>(n), 1 << 16);
    m_cur = m_out.AppendRoom(static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX / 2)));
    m_end = m_out.GetChars() + m_out.GetCapacity();
  }
  // Counts what the cursor wrote into the buffer's length.
  void Commit() {
    if (m_cur) m_out.AddLength(static_cast<int32_t>(m_cur - (m_out.GetChars() + m_out.GetLength())));
  }
  void Put(char c) {
    Need(1);
    *m_cur++ = c;
  }
  void Put(const char* text, size_t n) {
    Need(n);
    std::memcpy(m_cur, text, n);
    m_cur += n;
  }
  void Indent(uint32_t depth) {
    if ((m_flags & kXmlWriteTabs) && depth > 1) {
      Need(depth - 1);
      std::memset(m_cur, '\t', depth - 1);
      m_cur += depth - 1;
    }
  }
  void LineBreak() {
    if (m_flags & kXmlWriteLineBreaks) Put("\r\n", 2);
  }

  // The name as written: the node's own when it is an XML name, else its
  // repair (kept in `fixed`).
  WrittenName NameOf(const char* name, std::string& fixed) {
    if (!name) name = "";
    // Most names are ASCII letters, digits and a few marks: checked as they
    // are measured.
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    if (kXmlAsciiNameClass[*p] == 2) {
      size_t n = 1;
      while (kXmlAsciiNameClass[p[n]]) ++n;
      if (p[n] == 0) return {name, n};
    }
    return OtherName(name, fixed);
  }
  WrittenName OtherName(const char* name, std::string& fixed);
  void PutName(const WrittenName& name) { Put(name.text, name.length); }
  void PutEscaped(const char* text);
  void WriteAttributes(const XmlNode* node);
  bool Open(const XmlNode* node, uint32_t depth);
  bool Flush() {
    if (m_sink) {
      Commit();
      m_cur = m_end = nullptr;
      if (m_out.GetLength() > 3000) {
        m_error = m_sink->Write(m_out.GetChars(), m_out.GetLength());
        m_out.Clear();
      }
    }
    return m_error == 0;
  }

  TextBuffer& m_out;
  const uint32_t m_flags;
  XmlSink* const m_sink;
  char* m_cur = nullptr;
  char* m_end = nullptr;
  uint32_t m_error = 0;
  std::vector<Frame> m_stack;
  std::vector<WrittenName> m_names;
  std::deque<std::string> m_fixedNames;
};

NodeWriter::WrittenName NodeWriter::OtherName(const char* name, std::string& fixed) {
  const size_t n = std::strlen(name);
  if (IsValidXmlName(name, n)) return {name, n};
  fixed = MakeValidXmlName(name, n);
  return {fixed.data(), fixed.size()};
}

void NodeWriter::PutEscaped(const char* text) {
  // Up to kBlock input bytes a step, each at most six output bytes.
  constexpr int kBlock = 32;
  const auto* begin = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = begin;
  for (;;) {
    Need(kBlock * 6);
    char* out = m_cur;
    for (int i = 0; i < kBlock; ++i) {
      const unsigned char c = *p;
      const uint8_t k = kEscape.byte[c];
      if (k == kEscPlain) {
        *out++ = static_cast<char>(c);
        ++p;
        continue;
      }
      switch (k) {
        case kEscEnd:
          m_cur = out;
          return;
        case kEscBlank:
          if (p == begin || p[-1] == ' ' || p[1] == 0) {
            std::memcpy(out, "&#32;", 5);
            out += 5;
          } else {
            *out++ = ' ';
          }
          ++p;
          break;
        case kEscSpecial: {
          const char* entity = c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '\'' ? "&#39;" : c == '<' ? "&lt;" : "&gt;";
          const size_t n = c == '"' ? 6 : c == '&' ? 5 : c == '\'' ? 5 : 4;
          std::memcpy(out, entity, n);
          out += n;
          ++p;
          break;
        }
        case kEscControl:
          out = WriteControl(out, c);
          ++p;
          break;
        default: {
          // A NUL ends every UTF-8 sequence it cuts, so four bytes may be
          // looked at.
          size_t length = 0;
          uint32_t codePoint = 0;
          if (ReadXmlUtf8Char(p, 4, length, codePoint)) {
            std::memcpy(out, p, length);
            out += length;
            p += length;
          } else {
            out = WriteCharReference(out, c);
            ++p;
          }
          break;
        }
      }
    }
    m_cur = out;
  }
}

void NodeWriter::WriteAttributes(const XmlNode* node) {
  const bool modifiedOnly = m_flags & kXmlWriteModifiedOnly;
  m_names.clear();
  m_fixedNames.clear();
  for (const XmlNode* a = node->firstAttribute; a; a = a->next) {
    if (modifiedOnly && !(a->flags & kXmlModified)) continue;
    std::string fixed;
    WrittenName name = NameOf(a->name, fixed);
    if (!fixed.empty()) {
      m_fixedNames.push_back(std::move(fixed));
      name = {m_fixedNames.back().data(), m_fixedNames.back().size()};
    }
    // A repeated name would make the element ill-formed; the first one is
    // the one every lookup finds.
    bool repeated = false;
    for (const WrittenName& seen : m_names) {
      if (seen.length == name.length && std::memcmp(seen.text, name.text, name.length) == 0) {
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    m_names.push_back(name);
    Need(name.length + 3);
    *m_cur++ = ' ';
    std::memcpy(m_cur, name.text, name.length);
    m_cur += name.length;
    *m_cur++ = '=';
    *m_cur++ = '"';
    if (a->value) PutEscaped(a->value);
    Put('"');
  }
}

bool NodeWriter::Open(const XmlNode* node, uint32_t depth) {
  if ((m_flags & kXmlWriteModifiedOnly) && !(node->flags & kXmlModified)) return true;
  if (node->IsComment()) {
    Indent(depth);
    Commit();
    m_out.Append("<!--", 4);
    AppendCommentText(m_out, node->value);
    m_out.Append("-->", 3);
    m_cur = m_end = nullptr;
    LineBreak();
    return Flush();
  }
  if (!node->HasName()) {
    if (node->firstChild) m_stack.push_back(Frame{node, node->firstChild, depth, false, 0, {}});
    return true;
  }
  std::string fixed;
  const WrittenName name = NameOf(node->name, fixed);
  Indent(depth);
  Need(name.length + 1);
  *m_cur++ = '<';
  std::memcpy(m_cur, name.text, name.length);
  m_cur += name.length;
  if (node->firstAttribute) WriteAttributes(node);
  if (node->firstChild) {
    Put('>');
    if (node->value) PutEscaped(node->value);
    LineBreak();
    m_stack.push_back(Frame{node, node->firstChild, depth, true, name.length, std::move(fixed)});
    return true;
  }
  if (node->value && *node->value) {
    Put('>');
    PutEscaped(node->value);
    Need(name.length + 3);
    *m_cur++ = '<';
    *m_cur++ = '/';
    std::memcpy(m_cur, name.text, name.length);
    m_cur += name.length;
    *m_cur++ = '>';
  } else {
    Put("/>", 2);
  }
  LineBreak();
  return Flush();
}

uint32_t NodeWriter::Write(const XmlNode* top) {
  if (!top) return 0;
  bool ok = Open(top, m_flags & kXmlWriteDepthMask);
  while (ok && !m_stack.empty()) {
    Frame& frame = m_stack.back();
    if (const XmlNode* child = frame.nextChild) {
      frame.nextChild = child->next;
      const uint32_t depth = frame.named ? std::min<uint32_t>(frame.depth + 1, kXmlWriteDepthMask) : frame.depth;
      ok = Open(child, depth);
      continue;
    }
    if (frame.named) {
      Indent(frame.depth);
      const WrittenName name = frame.Name();
      Need(name.length + 3);
      *m_cur++ = '<';
      *m_cur++ = '/';
      std::memcpy(m_cur, name.text, name.length);
      m_cur += name.length;
      *m_cur++ = '>';
      LineBreak();
    }
    m_stack.pop_back();
    ok = Flush();
  }
  Commit();
  m_cur = m_end = nullptr;
  return m_error;
}

}  // namespace

// ---------------------------------------------------------------- sinks

uint32_t XmlBufferSink::Write(const char* text, int32_t length) {
  if (length > 0) m_out.Append(text, length);
  return 0;
}

uint32_t XmlBufferSink::Finish() {
  m_out.TerminateNarrow();
  return 0;
}

uint32_t XmlEscapingSink::Write(const char* text, int32_t length) {
  if (length <= 0) return 0;
  // A character cut at the end of this piece is escaped with the next one.
  // The carried bytes, then the new ones: copied into room made first.
  const auto carried = static_cast<size_t>(m_carry.GetLength());
  std::string pending(carried + static_cast<size_t>(length), '\0');
  if (carried) std::memcpy(pending.data(), m_carry.GetChars(), carried);
  std::memcpy(pending.data() + carried, text, static_cast<size_t>(length));
  m_carry.Clear();
  const size_t keep = IncompleteTail(pending.data(), pending.size());
  const size_t complete = pending.size() - keep;
  if (keep) m_carry.Append(pending.data() + complete, static_cast<int32_t>(keep));
  if (m_buffer.GetCapacity() == 0) m_buffer.ResetWithCapacity(2000);
  AppendEscaped(m_buffer, pending.data(), complete);
  if (m_buffer.GetLength() < 301) return 0;
  const uint32_t error = m_inner.Write(m_buffer.GetChars(), m_buffer.GetLength());
  m_buffer.Clear();
  return error;
}

uint32_t XmlEscapingSink::Finish() {
  if (m_carry.GetLength() > 0) {
    AppendEscaped(m_buffer, m_carry.GetChars(), static_cast<size_t>(m_carry.GetLength()));
    m_carry.Clear();
  }
  uint32_t error = 0;
  if (m_buffer.GetLength() > 0) error = m_inner.Write(m_buffer.GetChars(), m_buffer.GetLength());
  m_buffer.Clear();
  const uint32_t finished = m_inner.Finish();
  return finished ? finished : error;
}

uint32_t XmlWideSink::Write(const char* text, int32_t length) {
  if (length <= 0) return 0;
  const auto carried = static_cast<size_t>(m_carryLength);
  std::string pending(carried + static_cast<size_t>(length), '\0');
  std::memcpy(pending.data(), m_carry, carried);
  std::memcpy(pending.data() + carried, text, static_cast<size_t>(length));
  const size_t keep = IncompleteTail(pending.data(), pending.size());
  const size_t complete = pending.size() - keep;
  std::memcpy(m_carry, pending.data() + complete, keep);
  m_carryLength = static_cast<int32_t>(keep);
  if (complete) m_out.AppendRangeAsWide(pending.data(), pending.data() + complete);
  return 0;
}

uint32_t XmlWideSink::Finish() {
  if (m_carryLength > 0) m_out.AppendRangeAsWide(m_carry, m_carry + m_carryLength);
  m_carryLength = 0;
  m_out.TerminateWide();
  return 0;
}

// ---------------------------------------------------------------- writer

void XmlWriter::WriteDeclaration(TextBuffer& out) {
  out.EnsureRoom(4000);
  out.Append(kXmlDeclaration, static_cast<int32_t>(sizeof kXmlDeclaration - 1));
}

uint32_t XmlWriter::WriteNode(const XmlNode* node, TextBuffer& out, uint32_t flags, XmlSink* sink) {
  NodeWriter writer(out, flags, sink);
  return writer.Write(node);
}

uint32_t XmlWriter::WriteTree(const XmlNode* tree, XmlSink& sink, uint32_t flags) {
  TextBuffer buffer;
  buffer.ResetWithCapacity(8000);
  if (!(flags & kXmlWriteNoDeclaration)) WriteDeclaration(buffer);
  uint32_t error = 0;
  // A top-level node stands for the whole document: its siblings follow it.
  for (const XmlNode* node = tree; node && !error; node = tree->parent ? nullptr : node->next)
    error = WriteNode(node, buffer, flags | kXmlWriteFormatted, &sink);
  if (!error && buffer.GetLength() > 0) error = sink.Write(buffer.GetChars(), buffer.GetLength());
  const uint32_t finished = sink.Finish();
  return finished ? finished : error;
}

const char16_t* XmlWriter::ToWideText(const XmlNode* tree, TextBuffer& wide, uint32_t flags) {
  wide.Clear();
  XmlWideSink sink(wide);
  WriteTree(tree, sink, flags);
  wide.TerminateWide();
  return wide.GetWideChars();
}

bool XmlWriter::ShowInWindow(const XmlNode* tree, HWND window, uint32_t flags) {
  TextBuffer wide;
  return SetWindowTextWide(window, ToWideText(tree, wide, flags));
}

bool XmlWriter::ShowInWindowWithDigest(const XmlNode* tree, HWND window, uint32_t flags, HWND digestWindow) {
  const bool shown = ShowInWindow(tree, window, flags);
  ShowSyncDigest(tree, digestWindow);
  return shown;
}

void XmlWriter::WriteElementWithTree(TextBuffer& out, const char* name, const XmlNode* tree) {
  out.Append(" <", 2);
  out.AppendString(name);
  out.AppendByte('>');
  XmlBufferSink inner(out);
  XmlEscapingSink escaping(inner);
  WriteTree(tree, escaping, kXmlWriteNoDeclaration);
  out.Append("</", 2);
  out.AppendString(name);
  out.AppendByte('>');
  out.TerminateNarrow();
}

void XmlWriter::WriteElementBase64(TextBuffer& out, const char* name, const TextBuffer& data) {
  out.Append(" <", 2);
  out.AppendString(name);
  out.AppendByte('>');
  const size_t n = static_cast<size_t>(std::max(data.GetLength(), 0));
  char* dst = out.AppendRoom(CheckedBufferSize(static_cast<int64_t>(Base64Length(n)) + 1));
  out.AddLength(static_cast<int32_t>(Base64Encode(dst, data.GetBytes(), n)));
  out.Append("</", 2);
  out.AppendString(name);
  out.AppendByte('>');
  out.TerminateNarrow();
}

// ---------------------------------------------------------------- escaping

int32_t AppendXmlEscapedN(TextBuffer& out, const char* text, int32_t length) {
  if (!text) return out.GetLength();
  if (out.GetCapacity() == 0) out.ResetWithCapacity(500);
  if (length > 0) AppendEscaped(out, text, static_cast<size_t>(length));
  out.TerminateNarrow();
  return out.GetLength();
}

int32_t AppendXmlEscaped(TextBuffer& out, const char* text) {
  if (!text) return out.GetLength();
  return AppendXmlEscapedN(out, text, static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX)));
}

int32_t AppendXmlEscapedWide(TextBuffer& out, const char16_t* text) {
  if (!text) return out.GetLength();
  const std::string utf8 = U16ToUtf8(text);
  return AppendXmlEscapedN(out, utf8.data(), static_cast<int32_t>(utf8.size()));
}

int32_t AppendXmlEscapedPacked(TextBuffer& out, const char* packed) {
  if (!packed) return out.GetLength();
  std::string buffer(static_cast<size_t>(std::max(PackedTextUtf8Size(packed), 1)) + 4, '\0');
  const char* utf8 = PackedTextToUtf8(buffer.data(), packed);
  return AppendXmlEscaped(out, utf8);
}
