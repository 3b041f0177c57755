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

#include "foundation/HtmlText.h"
#include "foundation/XmlDocument.h"
#include "localisation/CodePages.h"
#include "online/ErrorInfo.h"

namespace {

// Byte classes of the scanner.
enum : uint8_t {
  // Must be 0, because the class tables start zeroed and set just the special bytes; the fast scan
  // loop runs over bytes of this class.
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

// Line numbers too large for the mask stick at its maximum instead of spilling into other bits of
// the node's word.
inline uint32_t LineWord(int64_t line) {
  return static_cast<uint32_t>(std::min<int64_t>(line, kXmlLineMask));
}

inline int32_t LineArg(int64_t line) { return static_cast<int32_t>(std::min<int64_t>(line, INT32_MAX)); }

int64_t CountLineFeeds(const char* p, const char* end) {
  int64_t n = 0;
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

const char* FindSequence(const char* p, const char* end, const char* seq, size_t n) {
  if (end - p < static_cast<ptrdiff_t>(n)) return nullptr;
  return static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), seq, n));
}

// The word must be given in lower case, as only the text is folded. A terminator in the text ends
// the comparison, so nothing behind it is read.
bool StartsWithNoCase(const char* p, const char* word) {
  for (; *word; ++p, ++word)
    if (*p == 0 || ToLowerAscii(static_cast<unsigned char>(*p)) != static_cast<unsigned char>(*word)) return false;
  return true;
}

}  // namespace

// Run walks the text once, gathers character data up to each '<' and branches on the byte after
// it. StartTag reads an element with its attributes, links it to the innermost open element and
// pushes it if it has content; an end tag pops it. Finish then lifts the first top-level node into
// the document's root. Names and values point into the text itself, and joined or copied strings
// lie in the arena, so nodes own no memory.
class XmlParser {
 public:
  XmlParser(XmlDocument& document, ErrorInfo& errors)
      : m_document(document), m_errors(errors), m_keepComments(document.m_flags & kXmlKeepComments),
        m_keepWhiteSpace(document.m_flags & kXmlKeepWhiteSpace) {}

  // Parses [p, end); *end is 0 and no other NUL lies in the range.
  uint32_t Run(char* p, char* end, int64_t firstLine);

 private:
  // State of an element whose end tag has not come yet. Keeping the last child and the value's
  // length here spares walking the child list or measuring the value for each addition.
  struct Open {
    XmlNode* node;
    XmlNode* lastChild;
    char* valueBuffer;  // the arena buffer holding node->value when joined by us
    int64_t valueLength;
    int64_t valueRoom;
  };

  // Hands out nodes from batches of 256. The memory is not initialised here, so the caller must
  // assign a complete XmlNode before using it. Nodes are not freed one by one.
  XmlNode* NewNode() {
    if (m_batchNext == m_batchEnd) {
      constexpr int32_t kBatch = 256;
      m_batchNext = static_cast<XmlNode*>(m_document.m_arena.AllocAligned(kBatch * sizeof(XmlNode), 8));
      m_batchEnd = m_batchNext + kBatch;
    }
    return m_batchNext++;
  }

  void AddChild(XmlNode* node) {
    Open& top = m_open.back();
    node->parent = top.node;
    if (top.lastChild) top.lastChild->next = node;
    else top.node->firstChild = node;
    top.lastChild = node;
  }

  // Character data [text, text + length) (terminated) for the open element.
  void AddText(char* text, int64_t length, bool decode);
  void Join(char* text, int64_t length);

  // The line is set negated, as for an unclosed CDATA section and a truncated text; the other
  // parse errors set it positive.
  uint32_t UnexpectedEnd(int64_t tagLine) {
    m_errors.SetXmlParseError(kXmlErrUnexpectedEnd, LineArg(tagLine));
    m_errors.SetLine(-LineArg(tagLine));
    return kXmlErrUnexpectedEnd;
  }
  uint32_t AttributeError(uint32_t code, const char* nameBegin, const char* nameEnd, int64_t line) {
    const std::string name(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
    m_errors.SetXmlParseError(code, name.c_str());
    m_errors.SetLine(LineArg(line));
    return code;
  }

  uint32_t StartTag(char*& p, int64_t tagLine);
  void Finish();

  XmlDocument& m_document;
  ErrorInfo& m_errors;
  const bool m_keepComments;
  const bool m_keepWhiteSpace;
  // The line at the scan position. Code that skips a stretch of text must add its line feeds here,
  // or later nodes and errors get wrong lines.
  int64_t m_line = 1;
  // The bottom entry is the document's root, which is never popped, so back() is valid throughout
  // Run.
  std::vector<Open> m_open;
  XmlNode* m_batchNext = nullptr;
  XmlNode* m_batchEnd = nullptr;
};

void XmlParser::Join(char* text, int64_t length) {
  Open& top = m_open.back();
  XmlNode* element = top.node;
  // The first piece is used where it lies in the text, without a copy. This is the usual case of
  // an element with one run of text.
  if (!element->value) {
    element->value = text;
    top.valueBuffer = nullptr;
    top.valueLength = length;
    top.valueRoom = 0;
    return;
  }
  const int64_t need = top.valueLength + 1 + length + 1;
  // A value still lying in the text has no free room behind it, so the second piece forces a
  // buffer. Joining "ab" and "cd" needs 2 + 1 + 2 + 1 = 6 bytes, takes 64, and leaves "ab cd" with
  // length 5. Doubling the need keeps later copies rare.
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

void XmlParser::AddText(char* text, int64_t length, bool decode) {
  // Decoding works in place and may change the length, so the returned one is passed on. CDATA
  // bypasses this step and keeps its ampersands as written.
  if (decode) length = HtmlToTextN(text, text, static_cast<size_t>(length), m_keepWhiteSpace ? kHtmlKeepWhiteSpace : 0);
  Join(text, length);
}

uint32_t XmlParser::Run(char* p, char* end, int64_t firstLine) {
  m_line = firstLine;
  XmlNode* root = &m_document.m_root;
  m_open.reserve(64);
  m_open.push_back(Open{root, nullptr, nullptr, 0, 0});
  for (;;) {
    // Character data up to the next '<'.
    char* text = p;
    // These three flags decide whether the costlier HtmlToTextN pass is needed. Data without any
    // non-space byte is dropped even when white space is kept. rawSpace marks white space that
    // normalising would alter: "a b" leaves it false, "a  b" sets it.
    bool nonSpace = false;
    bool rawSpace = false;
    bool ampersand = false;
    for (;;) {
      char* q = p;
      while (kTextClass.byte[static_cast<unsigned char>(*q)] == kPlain) ++q;
      if (q != p) {
        nonSpace = true;
        p = q;
      }
      const uint8_t c = kTextClass.byte[static_cast<unsigned char>(*p)];
      if (c == kLessThan || c == kNul) break;
      if (c == kAmpersand) {
        nonSpace = ampersand = true;
      } else if (c == kLineFeed) {
        ++m_line;
        rawSpace = true;
      } else if (c == kBlank) {
        const auto after = static_cast<unsigned char>(p[1]);
        // A single blank between words is already in its final form; a leading one, one before
        // more white space, or one at the end of the data is not.
        if (!nonSpace || IsSpace(after) || after == '<' || after == 0) rawSpace = true;
      } else {
        rawSpace = true;
      }
      ++p;
    }
    if (p == end) {
      if (nonSpace) AddText(text, p - text, ampersand || (rawSpace && !m_keepWhiteSpace));
      break;
    }
    *p = 0;
    // The '<' has just been overwritten with the terminator, which the text needs before it can
    // serve as a value.
    if (nonSpace) AddText(text, p - text, ampersand || (rawSpace && !m_keepWhiteSpace));
    const int64_t tagLine = m_line;
    ++p;
    if (*p == '/') {
      // End tag: compared byte for byte with the open element's name.
      char* name = p + 1;
      char* gt = static_cast<char*>(std::memchr(name, '>', static_cast<size_t>(end - name)));
      if (!gt) return UnexpectedEnd(tagLine);
      m_line += CountLineFeeds(name, gt);
      *gt = 0;
      // The size test protects the root entry from being popped. A stray end tag with no element
      // open is therefore reported as a mismatch against the root node.
      if (m_open.size() > 1 && std::strcmp(name, m_open.back().node->name) == 0) {
        m_open.pop_back();
      } else {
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
        m_line += CountLineFeeds(p, close);
        if (m_keepComments) {
          // Trimming moves both ends inward, and the terminator then lands on the first trailing
          // space or on the closing mark itself.
          char* last = close;
          while (content < last && IsSpace(static_cast<unsigned char>(*content))) ++content;
          while (last > content && IsSpace(static_cast<unsigned char>(last[-1]))) --last;
          *last = 0;
          XmlNode* comment = NewNode();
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
        m_line += CountLineFeeds(content, close);
        *close = 0;
        // The content is joined untouched, even if empty or all white space. An empty section thus
        // still gives an element without a value an empty, non-null one.
        Join(content, close - content);
        p = close + 3;
      } else {
        char* gt = static_cast<char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
        if (!gt) return UnexpectedEnd(tagLine);
        m_line += CountLineFeeds(p, gt);
        p = gt + 1;
      }
    } else if (*p == '?') {
      const char* close = FindSequence(p + 1, end, "?>", 2);
      if (!close) return UnexpectedEnd(tagLine);
      m_line += CountLineFeeds(p, close);
      p = const_cast<char*>(close) + 2;
    } else {
      if (uint32_t result = StartTag(p, tagLine)) return result;
    }
  }
  // Runs before the check for open elements, so a truncated text still leaves a finished tree
  // along with its warning.
  Finish();
  if (m_open.size() > 1) {
    const XmlNode* open = m_open.back().node;
    m_errors.SetXmlParseError(kXmlWarnTruncated, open->name, static_cast<int32_t>(open->GetLine()));
    m_errors.SetLine(-static_cast<int32_t>(open->GetLine()));
    return kXmlWarnTruncated;
  }
  return 0;
}

// Enters with p on the first byte of the name and, on success, leaves it just behind the '>'. On
// an error the element is not linked into the tree.
uint32_t XmlParser::StartTag(char*& p, int64_t tagLine) {
  char* name = p;
  for (;;) {
    while (!kElementNameStop.byte[static_cast<unsigned char>(*p)]) ++p;
    if (*p == '/' && p[1] != '>') {
      ++p;
      continue;
    }
    break;
  }
  if (*p == 0) return UnexpectedEnd(tagLine);
  if (p == name) {
    m_errors.SetXmlParseError(kXmlErrInvalidText, "an element without a name");
    m_errors.SetLine(LineArg(tagLine));
    return kXmlErrInvalidText;
  }
  XmlNode* element = NewNode();
  *element = XmlNode{name, nullptr, LineWord(tagLine), nullptr, nullptr, nullptr, nullptr, nullptr};
  XmlNode* lastAttribute = nullptr;
  bool open;
  // The stop byte is saved because the name's terminator overwrites it, and it still decides how
  // the tag goes on.
  char stop = *p;
  *p = 0;
  if (stop == '>') {
    ++p;
    open = true;
  } else if (stop == '/') {
    p += 2;
    open = false;
  } else {
    if (stop == '\n') ++m_line;
    ++p;
    for (;;) {
      while (IsSpace(static_cast<unsigned char>(*p))) m_line += *p++ == '\n';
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
      if (*p == 0) return UnexpectedEnd(tagLine);
      char* attributeName = p;
      const int64_t attributeLine = m_line;
      for (;;) {
        while (!kAttributeNameStop.byte[static_cast<unsigned char>(*p)]) ++p;
        if (*p == '/' && p[1] != '>') {
          ++p;
          continue;
        }
        break;
      }
      char* nameEnd = p;
      while (IsSpace(static_cast<unsigned char>(*p))) m_line += *p++ == '\n';
      if (*p != '=') {
        if (*p == 0) return UnexpectedEnd(tagLine);
        // A value ending in '=' suggests that an earlier quote was left out. In a="b c="d" the
        // value of a is read as "b c=", and the rest has no '='; the error then names a and its
        // missing closing quote rather than the remainder.
        if (lastAttribute) {
          const size_t n = std::strlen(lastAttribute->value);
          if (n > 0 && lastAttribute->value[n - 1] == '=') {
            return AttributeError(kXmlErrMissingClosingQuote, lastAttribute->name,
                                  lastAttribute->name + std::strlen(lastAttribute->name), lastAttribute->GetLine());
          }
        }
        return AttributeError(kXmlErrMissingValue, attributeName, nameEnd, attributeLine);
      }
      if (nameEnd == attributeName ||
          std::find_if(attributeName, nameEnd, [](char c) { return c == '"' || c == '\''; }) != nameEnd)
        return AttributeError(kXmlErrBadAttributeName, attributeName, nameEnd, attributeLine);
      // The terminator can be written only now: without white space before it, the '=' is the very
      // byte at nameEnd and had to be tested first.
      ++p;
      *nameEnd = 0;
      while (IsSpace(static_cast<unsigned char>(*p))) m_line += *p++ == '\n';
      const char quote = *p;
      if (quote != '"' && quote != '\'') {
        if (quote == 0) return UnexpectedEnd(tagLine);
        return AttributeError(kXmlErrMissingOpeningQuote, attributeName, nameEnd, attributeLine);
      }
      char* value = ++p;
      bool nonSpace = false;
      bool rawSpace = false;
      bool ampersand = false;
      for (;;) {
        const char c = *p;
        const uint8_t k = kClass.byte[static_cast<unsigned char>(c)];
        if (k == kPlain) {
          nonSpace = true;
        } else if (k == kQuote) {
          if (c == quote) break;
          nonSpace = true;
        } else if (k == kAmpersand) {
          nonSpace = ampersand = true;
        } else if (k == kLineFeed) {
          ++m_line;
          rawSpace = true;
        } else if (k == kBlank) {
          const auto after = static_cast<unsigned char>(p[1]);
          if (!nonSpace || IsSpace(after) || after == static_cast<unsigned char>(quote)) rawSpace = true;
        } else if (k == kOtherSpace) {
          rawSpace = true;
        } else if (k == kLessThan) {
          // A '<' is not allowed inside a value, and meeting one most likely means the value ran
          // on into the next tag.
          return AttributeError(kXmlErrMissingClosingQuote, attributeName, nameEnd, attributeLine);
        } else {
          return UnexpectedEnd(tagLine);
        }
        ++p;
      }
      *p++ = 0;
      // The length is p - 1 - value because p already stands behind the terminator. Unlike
      // character data, a value of white space alone is not dropped, and is normalised unless
      // white space is kept.
      if (ampersand || (rawSpace && !m_keepWhiteSpace))
        HtmlToTextN(value, value, static_cast<size_t>(p - 1 - value), m_keepWhiteSpace ? kHtmlKeepWhiteSpace : 0);
      XmlNode* attribute = NewNode();
      *attribute = XmlNode{attributeName, value, LineWord(attributeLine), nullptr, element, nullptr, nullptr, nullptr};
      if (lastAttribute) lastAttribute->next = attribute;
      else element->firstAttribute = attribute;
      lastAttribute = attribute;
    }
  }
  // Must come before the push below, since AddChild attaches to the top of the stack and the
  // element would become its own child.
  AddChild(element);
  if (open) {
    // The stack also holds the root entry, so this lets exactly kXmlMaxDepth elements be open at
    // once. An element closed in its own tag is not pushed and not counted.
    if (m_open.size() > static_cast<size_t>(kXmlMaxDepth)) {
      m_errors.SetXmlParseError(kXmlErrTooDeep, static_cast<int32_t>(kXmlMaxDepth));
      m_errors.SetLine(LineArg(tagLine));
      return kXmlErrTooDeep;
    }
    m_open.push_back(Open{element, nullptr, nullptr, 0, 0});
  }
  return 0;
}

void XmlParser::Finish() {
  // The first top-level node becomes the root when there was no top-level
  // character data; the nodes after it stand beside the root.
  XmlNode& root = m_document.m_root;
  if (root.value || !root.firstChild) return;
  // A copy is taken because the root's links are overwritten below. Attributes and children still
  // point at the old node and must be given the root as their parent.
  const XmlNode first = *root.firstChild;
  root.name = first.name;
  root.value = first.value;
  root.flags = first.flags;
  root.user = first.user;
  root.parent = nullptr;
  root.next = first.next;
  root.firstAttribute = first.firstAttribute;
  root.firstChild = first.firstChild;
  for (XmlNode* a = root.firstAttribute; a; a = a->next) a->parent = &root;
  for (XmlNode* c = root.firstChild; c; c = c->next) c->parent = &root;
  for (XmlNode* s = root.next; s; s = s->next) s->parent = nullptr;
}

namespace {

// The own text made UTF-8 (byte-order marks, UTF-16, and the encoding
// declaration of an 8-bit text); returns where parsing begins (null for an
// empty tree) and the line there.
char* PrepareOwnText(TextBuffer& textBuffer, ErrorInfo& errors, int64_t& firstLine) {
  uint32_t codePage = 0;
  DecodeTextFileToUtf8(textBuffer, &codePage);
  if (codePage != 0 || textBuffer.GetLength() <= 0) return textBuffer.GetChars();
  char* p = textBuffer.GetChars();
  char* limit = p + textBuffer.GetLength();
  while (p < limit && IsSpace(static_cast<unsigned char>(*p))) ++p;
  if (limit - p < 5 || p[0] != '<' || p[1] != '?' || !StartsWithNoCase(p + 2, "xml")) return textBuffer.GetChars();
  char* gt = static_cast<char*>(std::memchr(p, '>', static_cast<size_t>(limit - p)));
  if (!gt) return nullptr;
  std::string declaration(p + 5, gt);
  if (!declaration.empty() && declaration.back() == '?') declaration.pop_back();
  TextBuffer pairs;
  ParseAttributeList(pairs, declaration.c_str());
  const char* encoding = FindAttributeValue(pairs, "encoding");
  // Without an encoding the declaration is stepped over here and its lines are counted. Otherwise
  // parsing starts at the beginning of the converted text, and Run skips the declaration itself.
  if (!encoding) {
    firstLine += CountLineFeeds(textBuffer.GetChars(), gt + 1);
    return gt + 1;
  }
  const std::string name(encoding);
  CharsetError problem;
  // A charset problem is recorded in errors but does not stop the parse, which goes on with the
  // text as it then stands.
  ConvertTextFromCharset(textBuffer, name.c_str(), 0, &problem);
  if (problem.code == kXmlErrInvalidCharset) {
    errors.SetXmlParseError(kXmlErrInvalidCharset, problem.name.c_str());
  } else if (problem.code == kXmlErrCodePageUnavailable) {
    errors.SetXmlParseError(kXmlErrCodePageUnavailable, static_cast<int32_t>(problem.codePage), problem.name.c_str());
  }
  return textBuffer.GetChars();
}

}  // namespace

// Parses either the text handed in or, for null or the document's own buffer, m_text. The text is
// modified in place and the nodes point into it, so a caller's text must be writable and outlive
// the tree. PrepareParse is called on each path before nodes are made or the function returns.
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
    // The scanner takes a NUL for the end of the text, so one in the middle has to be refused
    // before Run.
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
    // The first line end decides for the whole text. After a lone CR every CR from there on
    // becomes a line feed, so lines are counted properly; in CR LF text the CR stays and counts as
    // plain white space.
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
