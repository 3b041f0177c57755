#pragma once
// The XML element tree with its text, its arena and its pool: parsing in
// place (documents, language packs, web answers, collaboration data), the
// GEDCOM line reader, editing, copies, deletion marks and writing.
//
// The parser writes terminators into the text it parses and the tree points
// into that text: a parsed document costs one copy of the file plus one node
// record per element and attribute. Nodes and joined texts of the parser come
// from the arena (reset by every parse); editing takes nodes and text copies
// from the pool.
//
// Shape after parsing: when the text held at least one top-level node and no
// top-level character data, the root node is a copy of the first top-level
// node; that node and the top-level nodes after it (its sibling chain) have
// no parent. An empty text leaves an unnamed root without children; a text
// with top-level character data leaves an unnamed root holding that text as
// its value and the top-level nodes as its children.
//
// Parse results: 0, an error code of the XML reader (ErrorInfo.h) with the
// tree left unfinished, or kXmlWarnTruncated when the text ended with
// elements still open: the tree is then complete as far as it was read, but
// the result is not 0, so that no caller takes it for the whole document.
// The parser accepts nesting up to kXmlMaxDepth elements; NUL bytes inside
// the text are refused.

#include <cstdint>

#include "foundation/containers/MemoryArena.h"
#include "foundation/containers/MemoryPool.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlNode.h"
#include "platform/WindowHandle.h"

class ErrorInfo;
class LogControl;

// --- document flags
inline constexpr uint32_t kXmlKeepComments = 0x10000;
inline constexpr uint32_t kXmlKeepWhiteSpace = 0x20000;

// --- ReadGedcom flags
inline constexpr uint32_t kGedcomStripTrailingWhiteSpace = 0x20000;
inline constexpr uint32_t kGedcomStripOneTrailingBlank = 0x10000;

// The deepest nesting of elements the parser accepts (and of GEDCOM levels).
inline constexpr int32_t kXmlMaxDepth = 10000;

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // The live document whose root tree holds the node (through its parent
  // chain), or null.
  static XmlDocument* FromNode(const XmlNode* node);

  // --- state
  XmlNode* Root() noexcept { return &m_root; }
  const XmlNode* Root() const noexcept { return &m_root; }
  uint32_t GetFlags() const noexcept { return m_flags; }
  void SetFlags(uint32_t flags) noexcept { m_flags = flags; }
  TextBuffer& Text() noexcept { return m_text; }
  CMemoryArena& Arena() noexcept { return m_arena; }
  CMemoryPool& Pool() noexcept { return m_pool; }

  // --- life cycle
  // Root reset to an unnamed empty node, text emptied, arena reset (its
  // largest chunk kept), pool freed.
  void Clear();
  // Adopts the buffer's block as the text (the buffer is left empty).
  void TakeText(TextBuffer& text);
  void TakeTextAndReset(TextBuffer& text);
  // A copy of the bytes as the text, followed by two zero bytes.
  void SetTextCopy(const TextBuffer& text);
  void SetTextCopy(const void* bytes, int32_t length);
  // The whole file as the text; 0 or the error of the read.
  uint32_t LoadFile(const char* path);
  // The window's UTF-16 text as the text (no byte-order mark; the parser
  // recognises it as Unicode).
  void SetTextFromWindow(HWND window);
  bool HasText() const noexcept { return m_text.GetLength() > 0; }
  // Root reset, arena reset with room for the nodes of a text of that
  // length (three bytes a byte of text: node records are 64 bytes here).
  void PrepareParse(int32_t textLength);

  // --- parsing
  // Parses text in place, or the document's own text when text is null (the
  // own text is first made UTF-8: byte-order marks, UTF-16 and an encoding
  // declaration are honoured). A text passed in is taken as UTF-8. Returns 0
  // or a code as described above; errors receives its code and message.
  uint32_t Parse(ErrorInfo& errors, char* text = nullptr);
  // Parse with a fresh ErrorInfo that, when it holds a code, is reported to
  // the log (and the Message Log); true when the parse returned 0.
  bool ParseAndReport(LogControl* log, char* text = nullptr);
  // A copy of the buffer, parsed as UTF-8.
  bool ParseCopy(LogControl* log, const TextBuffer& text);
  // The bytes as the text, parsed; errors are dropped. Returns the result.
  uint32_t ParseBytes(const void* bytes, int32_t length);
  // ParseAndReport of the own text; null on failure. With a name, GetRoot;
  // without one, the root when it has children, else "The root element is
  // missing" is reported and null returned.
  XmlNode* ParseAndGetRoot(LogControl* log, const char* rootName);
  // The root when it is the single top-level element of that name (comments
  // aside); else "Unable to find root node named <name>" is logged as an
  // error and null returned.
  XmlNode* GetRoot(const char* rootName, LogControl* log = nullptr);
  // Parses a copy of the text (errors go to the Message Log); on success the
  // tree is shown in the window as indented XML and 1 returned; otherwise the
  // window shows the text as it was and 0 is returned (also for null).
  int ShowXmlInWindow(const char* text, HWND window, uint32_t writerFlags, int32_t indent);
  int ShowXmlInWindow(const TextBuffer& text, HWND window, uint32_t writerFlags, int32_t indent);

  // Reads the own text as GEDCOM lines into the tree (see XmlGedcom.cpp);
  // returns the number of hierarchy errors, each logged as an error.
  int32_t ReadGedcom(LogControl* log, uint32_t flags);

  // --- writing
  // The declaration (unless kXmlWriteNoDeclaration) and the whole tree with
  // tabs and line breaks into out (appended), terminated.
  void WriteTo(TextBuffer& out, uint32_t writerFlags) const;

  // --- editing (pool nodes; every change marks the node and its ancestors
  // modified). A null parent stands for the root.
  // A new empty child element at the front of the children; the name is
  // stored as given and must live as long as the document.
  XmlNode* NewChildElement(XmlNode* parent, const char* name);
  // The first child element of that name, else a new one.
  XmlNode* FindOrAddChild(XmlNode* parent, const char* name);
  // A new attribute at the front of the attribute list; the name is stored
  // as given, a non-empty value is copied, an empty or null one is the shared
  // empty text.
  XmlNode* NewAttribute(XmlNode* parent, const char* name, const char* value);
  // Nothing when the value is unchanged; else the new value (a pool copy, or
  // the shared empty text) replaces the old one, which is freed when owned.
  void SetValue(XmlNode* node, const char* value);
  // SetValue on the attribute, or NewAttribute; returns the element.
  XmlNode* SetAttribute(XmlNode* node, const char* name, const char* value);
  XmlNode* SetAttributeWide(XmlNode* node, const char* name, const char16_t* value);
  // The first child element of that name whose attribute equals the value
  // (ASCII case-blind), else a new child element carrying that attribute.
  XmlNode* FindOrAddChildWithAttribute(XmlNode* parent, const char* element, const char* attribute,
                                       const char* value);
  void MarkModified(XmlNode* node) noexcept;

  // Arena nodes for callers that build trees from other sources: zeroed,
  // texts not copied, pushed at the front of the lists (RestoreDocumentOrder
  // puts them in order).
  XmlNode* NewParsedNode(const char* name);
  XmlNode* NewParsedChild(XmlNode* parent, const char* name);
  XmlNode* NewParsedAttribute(XmlNode* parent, const char* name, const char* value);
  // Character data for an element: not raw, white space alone is dropped and
  // the text is decoded in place as the parser decodes it; raw text is taken
  // as it is. A second text is joined to the value with one blank.
  void AppendText(XmlNode* element, char* text, bool raw);

  // --- copies (into this document's pool, in document order)
  // Name, value, line, user word, attributes and children of source into
  // target; the target's own former contents are not released.
  void CopyTree(XmlNode* target, const XmlNode* source);
  // Clear, then the source tree as this document's tree.
  void CopyFrom(const XmlNode* source);
  void CopyFrom(const XmlDocument& source) { CopyFrom(source.Root()); }
  // A copy of source inserted after node among its siblings; returns it.
  XmlNode* InsertCopyAfter(XmlNode* node, const XmlNode* source);
  // Deep copies of the source's attributes and children appended after the
  // element's own, in order; the element is marked modified.
  void AppendCopy(XmlNode* element, const XmlNode* source);
  // Releases what node owns, then copies source into it.
  void ReplaceWithCopy(XmlNode* node, const XmlNode* source);
  // Unlinks the node, releases its attributes and children and its owned
  // texts, and frees it when it is a pool node; a node not from the pool is
  // reset to an empty name, an empty value and flags 0 instead.
  void FreeSubtree(XmlNode* node);
  // A skeleton of source built into target in the arena: the same names,
  // every attribute with an empty value, every child likewise; a node whose
  // source value is not empty gets an empty value and the attribute
  // zqDeleted="T".
  void MakeDeletionMark(XmlNode* target, const XmlNode* source);

 private:
  friend class XmlParser;
  friend class GedcomReader;

  XmlNode* NewPoolNode();
  const char* PoolCopy(const char* text, uint32_t* flags, uint32_t ownFlag);
  // Releases the owned texts and every pool node below node; node itself
  // keeps its place with empty lists.
  void FreeContents(XmlNode* node);
  // Copies the attributes and children of source after those of target.
  void CopyChildren(XmlNode* target, const XmlNode* source, uint32_t extraFlags);
  void ResetRoot() noexcept;

  XmlNode m_root;
  uint32_t m_flags = 0;
  TextBuffer m_text;
  CMemoryArena m_arena;
  CMemoryPool m_pool;
};
