// The in-place XML parser behind XmlDocument::Parse: one pass over the text,
// terminators written into it, nodes carved from the document's arena.
//
// Lists are built in document order as the parser goes (each open element
// remembers its last child), so no reordering pass is needed at the end;
// character data on both sides of a child element is joined into the
// element's value through a growing buffer per open element, so that a text
// of many pieces costs linear time.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/HtmlText.h"
#include "foundation/text/MarkupScan.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"

namespace {

// Byte classes of the scanner.
enum : uint8_t {
  kPlain = 0,
  kLessThan,
  kAmpersand,
  kLineFeed,
  kBlank,
  kOtherSpace,  // tab, VT, FF, CR
  kNul,
  kQuote,
};

// Attribute values stop at their quote; character data takes quotes as
// plain bytes.
struct ClassTable {
  uint8_t byte[256] = {};
  constexpr explicit ClassTable(bool quotes) {
    byte[static_cast<int>('<')] = kLessThan;
    byte[static_cast<int>('&')] = kAmpersand;
    byte[static_cast<int>('\n')] = kLineFeed;
    byte[static_cast<int>(' ')] = kBlank;
    byte[9] = byte[11] = byte[12] = byte[13] = kOtherSpace;
    byte[0] = kNul;
    if (quotes) byte[static_cast<int>('"')] = byte[static_cast<int>('\'')] = kQuote;
  }
};
constexpr ClassTable kTextClass(false);
constexpr ClassTable kClass(true);

// Bytes that end an element or attribute name: white space, '>', '/', '=',
// NUL (a '/' not followed by '>' is taken back into the name).
struct NameStopTable {
  bool byte[256] = {};
  constexpr explicit NameStopTable(bool stopAtEquals) {
    for (int c = 9; c <= 13; ++c) byte[c] = true;
    byte[static_cast<int>(' ')] = byte[static_cast<int>('>')] = byte[static_cast<int>('/')] = byte[0] = true;
    if (stopAtEquals) byte[static_cast<int>('=')] = true;
  }
};
constexpr NameStopTable kElementNameStop(false);
constexpr NameStopTable kAttributeNameStop(true);

inline unsigned char ToLowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

inline bool IsSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// White space for the skipping loops: 2 for LF, 1 for the others.
constexpr struct SpaceTable {
  uint8_t byte[256] = {};
  constexpr SpaceTable() {
    for (int c = 9; c <= 13; ++c) byte[c] = 1;
    byte[static_cast<int>(' ')] = 1;
    byte[static_cast<int>('\n')] = 2;
  }
} kSpace;

// The first byte from p whose entry in the table is not 0 (the tables end
// every scan at NUL); four bytes a step, as most runs are several bytes long.
template <class Table>
inline char* SkipWhileZero(char* p, const Table& table) {
  for (;;) {
    if (table.byte[static_cast<unsigned char>(p[0])]) return p;
    if (table.byte[static_cast<unsigned char>(p[1])]) return p + 1;
    if (table.byte[static_cast<unsigned char>(p[2])]) return p + 2;
    if (table.byte[static_cast<unsigned char>(p[3])]) return p + 3;
    p += 4;
  }
}

// Skips white space, counting line feeds.
inline char* SkipSpace(char* p, int64_t& line) {
  for (uint8_t k; (k = kSpace.byte[static_cast<unsigned char>(*p)]) != 0; ++p) line += k >> 1;
  return p;
}

inline uint32_t LineWord(int64_t line) {
  return static_cast<uint32_t>(std::min<int64_t>(line, kXmlLineMask));
}

inline int32_t LineArg(int64_t line) { return static_cast<int32_t>(std::min<int64_t>(line, INT32_MAX)); }

int64_t CountLineFeeds(const char* p, const char* end) {
  int64_t n = 0;
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

bool StartsWithNoCase(const char* p, const char* word) {
  for (; *word; ++p, ++word)
    if (*p == 0 || ToLowerAscii(static_cast<unsigned char>(*p)) != static_cast<unsigned char>(*word)) return false;
  return true;
}

// True when a reference in [p, end) may stand for character 0 ("&#0",
// "&#x0", "&#X0" begin every such reference).
bool MayReferToZero(const char* p, const char* end) {
  for (; end - p >= 3; ++p) {
    if (p[0] != '&' || p[1] != '#') continue;
    if (p[2] == '0' || ((p[2] == 'x' || p[2] == 'X') && end - p >= 4 && p[3] == '0')) return true;
  }
  return false;
}

// Decodes the references of [p, end) in place, every other byte kept;
// references to character 0 are dropped. Returns the new end (terminated).
char* DecodeReferences(char* p, char* end) {
  char* out = p;
  while (p < end) {
    if (*p != '&') {
      *out++ = *p++;
      continue;
    }
    uint32_t codePoint = 0;
    size_t length = 0;
    if (!ReadCharacterReference(p, end, codePoint, length)) {
      *out++ = *p++;
      continue;
    }
    p += length;
    if (codePoint == 0) continue;
    if (codePoint < 128) *out++ = static_cast<char>(codePoint);
    else out += CodePointToUtf8(codePoint, out);
  }
  *out = 0;
  return out;
}

// The '>' that closes a markup declaration ("<!DOCTYPE ...>") whose text
// starts at p, or null at the end of the text. Quoted literals and a
// bracketed internal subset are skipped whole, with the comments and
// processing instructions inside the subset, so that an entity value
// holding markup ("<!ENTITY e '<i></i>'>") stays part of the declaration.
const char* FindDeclarationEnd(const char* p, const char* end) {
  int64_t subset = 0;
  while (p < end) {
    const char c = *p;
    if (c == '"' || c == '\'') {
      p = static_cast<const char*>(std::memchr(p + 1, c, static_cast<size_t>(end - p - 1)));
      if (!p) return nullptr;
    } else if (subset > 0 && c == '<' && end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      p = FindSequence(p + 4, end, "-->", 3);
      if (!p) return nullptr;
      p += 2;
    } else if (subset > 0 && c == '<' && end - p >= 2 && p[1] == '?') {
      p = FindSequence(p + 2, end, "?>", 2);
      if (!p) return nullptr;
      ++p;
    } else if (c == '[') {
      ++subset;
    } else if (c == ']' && subset > 0) {
      --subset;
    } else if (c == '>' && subset == 0) {
      return p;
    }
    ++p;
  }
  return nullptr;
}

}  // namespace

class XmlParser {
 public:
  XmlParser(XmlDocument& document, ErrorInfo& errors)
      : m_document(document), m_errors(errors), m_keepComments(document.m_flags & kXmlKeepComments),
        m_keepWhiteSpace(document.m_flags & kXmlKeepWhiteSpace) {
    m_topLevel.name = kEmptyText;
  }

  // Parses [p, end); *end is 0 and no other NUL lies in the range.
  uint32_t Run(char* p, char* end, int64_t firstLine);

 private:
  struct Open {
    XmlNode* node;
    XmlNode* lastChild;
    char* valueBuffer;  // the arena buffer holding node->value when joined by us
    int64_t valueLength;
    int64_t valueRoom;
  };

  XmlNode* NewNode() {
    if (m_batchNext == m_batchEnd) {
      // Nodes are carved in batches that start on a cache line, so that no
      // node straddles two lines.
      constexpr int32_t kBatch = 256;
      constexpr uintptr_t kLine = 64;
      auto* raw = static_cast<char*>(m_document.m_arena.AllocAligned(kBatch * sizeof(XmlNode) + kLine - 16, 16));
      const auto address = reinterpret_cast<uintptr_t>(raw);
      m_batchNext = reinterpret_cast<XmlNode*>(raw + ((kLine - address % kLine) % kLine));
      m_batchEnd = m_batchNext + kBatch;
    }
    return m_batchNext++;
  }

  // A node for an element or a kept comment: the first top-level one is
  // built in the document's root itself, which it becomes unless top-level
  // character data turns up (Finish then moves it out), so that the
  // children of a large document element never have to be relinked.
  XmlNode* NewElementNode() {
    if (m_open.size() == 1 && !m_rootTaken && !m_topLevel.value) {
      m_rootTaken = true;
      return &m_document.m_root;
    }
    return NewNode();
  }

  void AddChild(XmlNode* node) {
    Open& top = m_open.back();
    node->parent = m_open.size() == 1 ? nullptr : top.node;
    if (top.lastChild) top.lastChild->next = node;
    else top.node->firstChild = node;
    top.lastChild = node;
  }

  // Decodes a text in place as HtmlToText does and returns its new length.
  // A text without white space to collapse keeps every byte but its
  // references, so it goes through the parser's own reference decoder from
  // its first '&' on; the rest (and the rare reference to character 0, whose
  // neighbouring blanks HtmlToText treats as it treats raw white space) goes
  // through HtmlToText.
  // `amp` is the first '&' of the text (null without one).
  int64_t Decode(char* text, int64_t length, bool collapse, char* amp) {
    const uint32_t flags = m_keepWhiteSpace ? kHtmlKeepWhiteSpace : 0;
    char* end = text + length;
    if (!collapse) {
      if (!amp) return length;
      if (m_keepWhiteSpace || !MayReferToZero(amp, end)) return DecodeReferences(amp, end) - text;
    }
    return HtmlToTextN(text, text, static_cast<size_t>(length), flags);
  }

  // Character data [text, text + length) (terminated) for the open element.
  void AddText(char* text, int64_t length, char* amp, bool rawSpace) {
    const bool collapse = rawSpace && !m_keepWhiteSpace;
    if (amp || collapse) length = Decode(text, length, collapse, amp);
    Open& top = m_open.back();
    if (!top.node->value) {
      // The usual case: the element's only text.
      top.node->value = text;
      top.valueBuffer = nullptr;
      top.valueLength = length;
      top.valueRoom = 0;
      return;
    }
    Join(text, length);
  }
  void Join(char* text, int64_t length);

  uint32_t UnexpectedEnd(int64_t tagLine) {
    m_errors.SetXmlParseError(kXmlErrUnexpectedEnd, LineArg(tagLine));
    m_errors.SetLine(-LineArg(tagLine));
    return kXmlErrUnexpectedEnd;
  }
  // Keeps the error of StartTag; returns the null position.
  char* Fail(uint32_t code) {
    m_result = code;
    return nullptr;
  }
  uint32_t AttributeError(uint32_t code, const char* nameBegin, const char* nameEnd, int64_t line) {
    const std::string name(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
    m_errors.SetXmlParseError(code, name.c_str());
    m_errors.SetLine(LineArg(line));
    return code;
  }

  // Reads a start tag whose name begins at p; returns where the text goes
  // on, or null with m_result set on an error. The position travels by
  // value: a pointer whose address escaped would be reloaded after every
  // byte stored through a char pointer.
  char* StartTag(char* p, int64_t tagLine);
  void Finish();

  XmlDocument& m_document;
  ErrorInfo& m_errors;
  const bool m_keepComments;
  const bool m_keepWhiteSpace;
  int64_t m_line = 1;
  uint32_t m_result = 0;  // the error of StartTag
  std::vector<Open> m_open;
  XmlNode m_topLevel{};  // holds the top-level nodes and character data
  bool m_rootTaken = false;
  XmlNode* m_batchNext = nullptr;
  XmlNode* m_batchEnd = nullptr;
};

void XmlParser::Join(char* text, int64_t length) {
  Open& top = m_open.back();
  XmlNode* element = top.node;
  if (!element->value) {
    element->value = text;
    top.valueBuffer = nullptr;
    top.valueLength = length;
    top.valueRoom = 0;
    return;
  }
  const int64_t need = top.valueLength + 1 + length + 1;
  if (top.valueBuffer != element->value || top.valueRoom < need) {
    const int64_t room = std::max<int64_t>(64, need * 2);
    if (room > INT32_MAX) throw std::bad_alloc();
    char* buffer = static_cast<char*>(m_document.m_arena.Alloc(static_cast<int32_t>(room)));
    std::memcpy(buffer, element->value, static_cast<size_t>(top.valueLength));
    top.valueBuffer = buffer;
    top.valueRoom = room;
    element->value = buffer;
  }
  char* out = top.valueBuffer + top.valueLength;
  *out++ = ' ';
  std::memcpy(out, text, static_cast<size_t>(length));
  out[length] = 0;
  top.valueLength = need - 1;
}

uint32_t XmlParser::Run(char* p, char* end, int64_t firstLine) {
  // Kept in a local: stores through char pointers could alias a member.
  int64_t line = firstLine;
  m_open.reserve(64);
  m_open.push_back(Open{&m_topLevel, nullptr, nullptr, 0, 0});
  for (;;) {
    // Character data up to the next '<'.
    char* text = p;
    bool nonSpace = false;
    bool rawSpace = false;
    char* amp = nullptr;
    // Indentation between tags is the commonest text of all.
    p = SkipSpace(p, line);
    if (p != text) {
      rawSpace = true;
      if (*p == '<') goto tag;
    }
    for (;;) {
      char* q = p;
      q = SkipWhileZero(q, kTextClass);
      if (q != p) {
        nonSpace = true;
        p = q;
      }
      const uint8_t c = kTextClass.byte[static_cast<unsigned char>(*p)];
      if (c == kLessThan || c == kNul) break;
      if (c == kAmpersand) {
        nonSpace = true;
        if (!amp) amp = p;
      } else if (c == kLineFeed) {
        ++line;
        rawSpace = true;
      } else if (c == kBlank) {
        const auto after = static_cast<unsigned char>(p[1]);
        if (!nonSpace || IsSpace(after) || after == '<' || after == 0) rawSpace = true;
      } else {
        rawSpace = true;
      }
      ++p;
    }
    if (p == end) {
      if (nonSpace) AddText(text, p - text, amp, rawSpace);
      break;
    }
    if (nonSpace) {
      *p = 0;
      AddText(text, p - text, amp, rawSpace);
    }
  tag:
    *p = 0;
    const int64_t tagLine = line;
    ++p;
    if (*p == '/') {
      // End tag: compared byte for byte with the open element's name, which
      // holds no white space, so a match needs no line counting.
      char* name = p + 1;
      if (m_open.size() > 1) {
        const char* open = m_open.back().node->name;
        char* q = name;
        while (*open && *q == *open) ++q, ++open;
        if (*open == 0 && *q == '>') {
          *q = 0;
          m_open.pop_back();
          p = q + 1;
          continue;
        }
      }
      char* gt = static_cast<char*>(std::memchr(name, '>', static_cast<size_t>(end - name)));
      if (!gt) return UnexpectedEnd(tagLine);
      line += CountLineFeeds(name, gt);
      *gt = 0;
      {
        const XmlNode* open = m_open.back().node;
        m_errors.SetXmlParseError(kXmlErrClosingMismatch, static_cast<const char*>(p), open->name,
                                  static_cast<int32_t>(open->GetLine()));
        m_errors.SetLine(LineArg(tagLine));
        return kXmlErrClosingMismatch;
      }
      p = gt + 1;
    } else if (*p == '!') {
      if (p[1] == '-' && p[2] == '-') {
        char* content = p + 3;
        char* close = const_cast<char*>(FindSequence(content, end, "-->", 3));
        if (!close) return UnexpectedEnd(tagLine);
        line += CountLineFeeds(p, close);
        if (m_keepComments) {
          char* last = close;
          while (content < last && IsSpace(static_cast<unsigned char>(*content))) ++content;
          while (last > content && IsSpace(static_cast<unsigned char>(last[-1]))) --last;
          *last = 0;
          XmlNode* comment = NewElementNode();
          *comment = XmlNode{kXmlCommentName, content, LineWord(tagLine), nullptr, nullptr, nullptr, nullptr, nullptr};
          AddChild(comment);
        }
        p = close + 3;
      } else if (p[1] == '[' && StartsWithNoCase(p + 2, "cdata[")) {
        char* content = p + 8;
        char* close = const_cast<char*>(FindSequence(content, end, "]]>", 3));
        if (!close) {
          m_errors.SetXmlParseError(kXmlErrCDataNotClosed, LineArg(tagLine));
          m_errors.SetLine(-LineArg(tagLine));
          return kXmlErrCDataNotClosed;
        }
        line += CountLineFeeds(content, close);
        *close = 0;
        Join(content, close - content);
        p = close + 3;
      } else {
        // A document type declaration is skipped whole, internal subset and
        // all; any other declaration ends at its first '>'.
        char* gt = StartsWithNoCase(p + 1, "doctype")
                       ? const_cast<char*>(FindDeclarationEnd(p, end))
                       : static_cast<char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
        if (!gt) return UnexpectedEnd(tagLine);
        line += CountLineFeeds(p, gt);
        p = gt + 1;
      }
    } else if (*p == '?') {
      const char* close = FindSequence(p + 1, end, "?>", 2);
      if (!close) return UnexpectedEnd(tagLine);
      line += CountLineFeeds(p, close);
      p = const_cast<char*>(close) + 2;
    } else {
      m_line = line;
      p = StartTag(p, tagLine);
      if (!p) return m_result;
      line = m_line;
    }
  }
  Finish();
  if (m_open.size() > 1) {
    const XmlNode* open = m_open.back().node;
    m_errors.SetXmlParseError(kXmlWarnTruncated, open->name, static_cast<int32_t>(open->GetLine()));
    m_errors.SetLine(-static_cast<int32_t>(open->GetLine()));
    return kXmlWarnTruncated;
  }
  return 0;
}

char* XmlParser::StartTag(char* p, int64_t tagLine) {
  int64_t line = m_line;
  char* name = p;
  for (;;) {
    p = SkipWhileZero(p, kElementNameStop);
    if (*p == '/' && p[1] != '>') {
      ++p;
      continue;
    }
    break;
  }
  if (*p == 0) return Fail(UnexpectedEnd(tagLine));
  if (p == name) {
    m_errors.SetXmlParseError(kXmlErrInvalidText, "an element without a name");
    m_errors.SetLine(LineArg(tagLine));
    return Fail(kXmlErrInvalidText);
  }
  XmlNode* element = NewElementNode();
  *element = XmlNode{name, nullptr, LineWord(tagLine), nullptr, nullptr, nullptr, nullptr, nullptr};
  XmlNode* lastAttribute = nullptr;
  bool open;
  char stop = *p;
  *p = 0;
  if (stop == '>') {
    ++p;
    open = true;
  } else if (stop == '/') {
    p += 2;
    open = false;
  } else {
    if (stop == '\n') ++line;
    ++p;
    for (;;) {
      p = SkipSpace(p, line);
      if (*p == '>') {
        ++p;
        open = true;
        break;
      }
      if (*p == '/' && p[1] == '>') {
        p += 2;
        open = false;
        break;
      }
      if (*p == 0) return Fail(UnexpectedEnd(tagLine));
      char* attributeName = p;
      const int64_t attributeLine = line;
      for (;;) {
        p = SkipWhileZero(p, kAttributeNameStop);
        if (*p == '/' && p[1] != '>') {
          ++p;
          continue;
        }
        break;
      }
      char* nameEnd = p;
      p = SkipSpace(p, line);
      if (*p != '=') {
        if (*p == 0) return Fail(UnexpectedEnd(tagLine));
        if (lastAttribute) {
          const size_t n = std::strlen(lastAttribute->value);
          if (n > 0 && lastAttribute->value[n - 1] == '=') {
            return Fail(AttributeError(kXmlErrMissingClosingQuote, lastAttribute->name,
                                       lastAttribute->name + std::strlen(lastAttribute->name),
                                       lastAttribute->GetLine()));
          }
        }
        return Fail(AttributeError(kXmlErrMissingValue, attributeName, nameEnd, attributeLine));
      }
      if (nameEnd == attributeName ||
          std::find_if(attributeName, nameEnd, [](char c) { return c == '"' || c == '\''; }) != nameEnd)
        return Fail(AttributeError(kXmlErrBadAttributeName, attributeName, nameEnd, attributeLine));
      ++p;
      *nameEnd = 0;
      p = SkipSpace(p, line);
      const char quote = *p;
      if (quote != '"' && quote != '\'') {
        if (quote == 0) return Fail(UnexpectedEnd(tagLine));
        return Fail(AttributeError(kXmlErrMissingOpeningQuote, attributeName, nameEnd, attributeLine));
      }
      char* value = ++p;
      bool nonSpace = false;
      bool rawSpace = false;
      char* amp = nullptr;
      for (;;) {
        char* run = p;
        run = SkipWhileZero(run, kClass);
        if (run != p) {
          nonSpace = true;
          p = run;
        }
        const char c = *p;
        const uint8_t k = kClass.byte[static_cast<unsigned char>(c)];
        if (k == kQuote) {
          if (c == quote) break;
          nonSpace = true;
        } else if (k == kAmpersand) {
          nonSpace = true;
          if (!amp) amp = p;
        } else if (k == kLineFeed) {
          ++line;
          rawSpace = true;
        } else if (k == kBlank) {
          const auto after = static_cast<unsigned char>(p[1]);
          if (!nonSpace || IsSpace(after) || after == static_cast<unsigned char>(quote)) rawSpace = true;
        } else if (k == kOtherSpace) {
          rawSpace = true;
        } else if (k == kLessThan) {
          return Fail(AttributeError(kXmlErrMissingClosingQuote, attributeName, nameEnd, attributeLine));
        } else {
          return Fail(UnexpectedEnd(tagLine));
        }
        ++p;
      }
      *p++ = 0;
      if (amp || (rawSpace && !m_keepWhiteSpace)) Decode(value, p - 1 - value, rawSpace && !m_keepWhiteSpace, amp);
      XmlNode* attribute = NewNode();
      *attribute = XmlNode{attributeName, value, LineWord(attributeLine), nullptr, element, nullptr, nullptr, nullptr};
      if (lastAttribute) lastAttribute->next = attribute;
      else element->firstAttribute = attribute;
      lastAttribute = attribute;
    }
  }
  m_line = line;
  AddChild(element);
  if (open) {
    if (m_open.size() > static_cast<size_t>(kXmlMaxDepth)) {
      m_errors.SetXmlParseError(kXmlErrTooDeep, static_cast<int32_t>(kXmlMaxDepth));
      m_errors.SetLine(LineArg(tagLine));
      return Fail(kXmlErrTooDeep);
    }
    m_open.push_back(Open{element, nullptr, nullptr, 0, 0});
  }
  return p;
}

void XmlParser::Finish() {
  XmlNode& root = m_document.m_root;
  if (!m_topLevel.value) return;  // the root is the first top-level node, or empty
  // Top-level character data: an unnamed root holds it as its value and the
  // top-level nodes as its children.
  XmlNode* first = m_topLevel.firstChild;
  if (m_rootTaken) {
    XmlNode* moved = NewNode();
    *moved = root;
    for (XmlNode* a = moved->firstAttribute; a; a = a->next) a->parent = moved;
    for (XmlNode* c = moved->firstChild; c; c = c->next) c->parent = moved;
    first = moved;
  }
  root = XmlNode{kEmptyText, m_topLevel.value, 0, nullptr, nullptr, nullptr, nullptr, first};
  for (XmlNode* n = first; n; n = n->next) n->parent = &root;
}

namespace {

// The own text made UTF-8 (byte-order marks, UTF-16, and the encoding
// declaration of an 8-bit text); returns where parsing begins (null for an
// empty text) and the line there.
char* PrepareOwnText(TextBuffer& textBuffer, ErrorInfo& errors, int64_t& firstLine) {
  uint32_t codePage = 0;
  DecodeTextFileToUtf8(textBuffer, &codePage);
  // Text taken as UTF-8 is checked first: invalid bytes never reach the tree.
  if (codePage == 65001) RepairUtf8(textBuffer);
  if (codePage != 0 || textBuffer.GetLength() <= 0) return textBuffer.GetChars();
  // The end of the declaration ('>'), or null when the text has none.
  auto declarationEnd = [&textBuffer]() -> char* {
    char* p = textBuffer.GetChars();
    char* limit = p + textBuffer.GetLength();
    while (p < limit && IsSpace(static_cast<unsigned char>(*p))) ++p;
    if (limit - p < 5 || p[0] != '<' || p[1] != '?' || !StartsWithNoCase(p + 2, "xml")) return nullptr;
    // A text cut off inside its declaration is parsed as it is, so that the
    // parser reports the unexpected end where the declaration begins.
    return static_cast<char*>(std::memchr(p, '>', static_cast<size_t>(limit - p)));
  };
  char* gt = declarationEnd();
  if (!gt) {
    RepairUtf8(textBuffer);
    return textBuffer.GetChars();
  }
  char* p = textBuffer.GetChars();
  while (IsSpace(static_cast<unsigned char>(*p))) ++p;
  std::string declaration(p + 5, gt);
  if (!declaration.empty() && declaration.back() == '?') declaration.pop_back();
  TextBuffer pairs;
  ParseAttributeList(pairs, declaration.c_str());
  const char* encoding = FindAttributeValue(pairs, "encoding");
  if (!encoding) {
    if (RepairUtf8(textBuffer) > 0) gt = declarationEnd();
    firstLine += CountLineFeeds(textBuffer.GetChars(), gt + 1);
    return gt + 1;
  }
  // Reported by the caller; the text goes on converted, or checked as UTF-8.
  ConvertToUtf8(textBuffer, std::string(encoding).c_str(), 0, errors);
  return textBuffer.GetChars();
}

}  // namespace

uint32_t XmlDocument::Parse(ErrorInfo& errors, char* text) {
  char* begin;
  char* end;
  int64_t firstLine = 1;
  if (text && text != m_text.GetChars()) {
    // A text handed in is taken as UTF-8 and ends at its first NUL.
    begin = text;
    end = text + std::strlen(text);
    PrepareParse(static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(end - begin), INT32_MAX)));
  } else {
    begin = text ? text : PrepareOwnText(m_text, errors, firstLine);
    if (!begin || !m_text.GetChars()) {
      PrepareParse(0);
      return 0;
    }
    end = m_text.GetChars() + m_text.GetLength();
    // A counted terminator or padding at the end is no part of the text.
    while (end > begin && end[-1] == 0) --end;
    *end = 0;
    if (const void* nul = std::memchr(begin, 0, static_cast<size_t>(end - begin))) {
      PrepareParse(0);
      const int64_t line = firstLine + CountLineFeeds(begin, static_cast<const char*>(nul));
      errors.SetXmlParseError(kXmlErrInvalidText, "a NUL character");
      errors.SetLine(LineArg(line));
      return kXmlErrInvalidText;
    }
    PrepareParse(static_cast<int32_t>(end - begin));
  }
  // Line ends: a text whose first line end is a lone CR has CR line ends.
  for (char* p = begin; p < end; ++p) {
    if (*p == '\n') break;
    if (*p == '\r') {
      if (p[1] != '\n')
        for (char* cr = p; cr; cr = static_cast<char*>(std::memchr(cr, '\r', static_cast<size_t>(end - cr)))) *cr = '\n';
      break;
    }
  }
  XmlParser parser(*this, errors);
  return parser.Run(begin, end, firstLine);
}
