#pragma once
// Writes XML element trees back as UTF-8 text: whole documents, only the
// modified parts of a tree, a tree embedded as the text of one element, and
// a tree shown in a window. The escaping is built so that the parser, which
// collapses white space standing raw in the text, reads back exactly what was
// written; the output is well-formed XML:
// - a name that is not an XML name is written with every character that may
//   not stand in a name replaced by '_' (and '_' in front of a name that may
//   not begin with its first character);
// - an attribute whose name (as written) repeats an earlier one of the same
//   element is left out;
// - a byte that does not belong to a well-formed UTF-8 character (or forms
//   U+FFFE or U+FFFF) is written as the character reference of its Latin-1
//   reading, so that 8-bit text comes back as the characters it meant;
// - a control character other than tab, LF and CR, which XML 1.0 cannot
//   carry in any form, is written as U+FFFD (in comments too);
// - kept comments are written as comments, "--" split by a blank.
// A tree whose top is an unnamed node with several children, or a top-level
// node with siblings, is written as the sequence of those nodes.

#include <cstdint>

#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlNode.h"
#include "platform/WindowHandle.h"

// --- writer flags (the low 24 bits are the depth: a node at depth d is
// indented by d - 1 tabs; children are written at depth + 1)
inline constexpr uint32_t kXmlWriteDepthMask = 0xFFFFFF;
inline constexpr uint32_t kXmlWriteTabs = 0x1000000;
inline constexpr uint32_t kXmlWriteLineBreaks = 0x2000000;
inline constexpr uint32_t kXmlWriteNoDeclaration = 0x4000000;
inline constexpr uint32_t kXmlWriteModifiedOnly = 0x10000000;
inline constexpr uint32_t kXmlWriteFormatted = kXmlWriteTabs | kXmlWriteLineBreaks;

inline constexpr char kXmlDeclaration[] = "<?xml version='1.0' encoding='utf-8'?>\r\n";

// Where written text goes: write in order, then finish once.
class XmlSink {
 public:
  virtual ~XmlSink() = default;
  virtual uint32_t Write(const char* text, int32_t length) = 0;
  virtual uint32_t Finish() = 0;
};

// Appends to an 8-bit text buffer.
class XmlBufferSink final : public XmlSink {
 public:
  explicit XmlBufferSink(TextBuffer& out) : m_out(out) {}
  uint32_t Write(const char* text, int32_t length) override;
  uint32_t Finish() override;

 private:
  TextBuffer& m_out;
};

// Escapes what it is given (AppendXmlEscaped) in front of another sink; it
// passes its buffer on once it holds 301 bytes or more, and the rest on
// finish, which finishes the inner sink.
class XmlEscapingSink final : public XmlSink {
 public:
  explicit XmlEscapingSink(XmlSink& inner) : m_inner(inner) {}
  uint32_t Write(const char* text, int32_t length) override;
  uint32_t Finish() override;

 private:
  XmlSink& m_inner;
  TextBuffer m_buffer;
  TextBuffer m_carry;  // the start of a character cut between two writes
};

// Appends to a UTF-16 text buffer (wide convention, terminated); a UTF-8
// character cut between two writes is joined again.
class XmlWideSink final : public XmlSink {
 public:
  explicit XmlWideSink(TextBuffer& out) : m_out(out) {}
  uint32_t Write(const char* text, int32_t length) override;
  uint32_t Finish() override;

 private:
  TextBuffer& m_out;
  char m_carry[4] = {};
  int32_t m_carryLength = 0;
};

class XmlWriter {
 public:
  // Room for 4000 bytes, then the declaration and CR LF.
  static void WriteDeclaration(TextBuffer& out);
  // One node and its subtree appended to out; with a sink, out is passed to
  // the sink whenever it holds more than 3000 bytes. Returns 0 or the sink's
  // first error (which stops the writing).
  static uint32_t WriteNode(const XmlNode* node, TextBuffer& out, uint32_t flags, XmlSink* sink = nullptr);
  // The declaration (unless kXmlWriteNoDeclaration) and the tree with
  // flags | kXmlWriteFormatted into the sink, then the sink's finish; the
  // first error wins, the finish's over the write's. A top-level node is
  // written with its following siblings.
  static uint32_t WriteTree(const XmlNode* tree, XmlSink& sink, uint32_t flags);
  // WriteTree into a UTF-16 buffer; returns the wide text.
  static const char16_t* ToWideText(const XmlNode* tree, TextBuffer& wide, uint32_t flags);
  // The wide text set as the window's text.
  static bool ShowInWindow(const XmlNode* tree, HWND window, uint32_t flags);
  // The same, then the tree's synchronisation digest in the second window.
  static bool ShowInWindowWithDigest(const XmlNode* tree, HWND window, uint32_t flags, HWND digestWindow);
  // " <name>", the tree's XML text (no declaration) as escaped character
  // data, "</name>".
  static void WriteElementWithTree(TextBuffer& out, const char* name, const XmlNode* tree);
  // " <name>", the bytes in standard Base64, "</name>".
  static void WriteElementBase64(TextBuffer& out, const char* name, const TextBuffer& data);
};

// The escaped form of a UTF-8 text appended to out (terminated, not
// counted); returns the new length. Blanks at the start and the end and all
// but the first of a run are written "&#32;"; '"', '&', '\'', '<', '>' as
// "&quot;", "&amp;", "&#39;", "&lt;", "&gt;"; other bytes below 33 as "&#n;".
// A null text appends nothing.
int32_t AppendXmlEscaped(TextBuffer& out, const char* text);
int32_t AppendXmlEscapedN(TextBuffer& out, const char* text, int32_t length);
// The same for UTF-16 and PackedText texts (encoded to UTF-8 first).
int32_t AppendXmlEscapedWide(TextBuffer& out, const char16_t* text);
int32_t AppendXmlEscapedPacked(TextBuffer& out, const char* packed);
