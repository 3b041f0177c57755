#pragma once
// HTML text routines on 8-bit (UTF-8) text: turning markup into plain text,
// reading attribute lists, and finding attributes and the character set of a
// page. The XML parser decodes every attribute value and element text through
// HtmlToText, so its white-space and entity rules are those of the program's
// documents.

#include <cstddef>
#include <cstdint>

class PtrArray;
class TextBuffer;

// Line breaks are written as CR LF instead of LF.
inline constexpr uint32_t kHtmlCrLf = 0x10000000;
// The text starts inside a "pre" element: white space is kept until its end
// tag.
inline constexpr uint32_t kHtmlStartInPre = 0x40000000;
// All white space is kept as it stands.
inline constexpr uint32_t kHtmlKeepWhiteSpace = 0x80000000;

// Decodes `html` into `out` (which may be `html` itself: the text never
// grows) and terminates it.
// - Runs of white space standing raw in the text (bytes 9-13 and 32) become
//   one blank; none is written at the start of the text or of a line that a
//   tag began, nor at the end of the text or before such a line break. Inside
//   "pre" and with kHtmlKeepWhiteSpace white space is copied as it stands.
//   A character that an entity or a numeric reference produced is always
//   kept: "&#32;" and "&#10;" carry blanks and line breaks through.
// - "<br>", "<br/>", "</br>" and "</p>" (any case) become a line break; other
//   tags, comments and declarations are dropped. A '<' that begins no tag (no
//   name after it, or no closing '>') stays as it is.
// - "&nbsp;" (a blank), "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" and the
//   numeric references "&#n;", "&#0xh;" and "&#xh;" are decoded; code points
//   above 127 are written as UTF-8 and a reference to 0 is dropped. Anything
//   else after '&' (an unknown name, a surrogate, a value above U+10FFFF or
//   one that overflows) leaves the text as it stands.
// Without a line list the length written is returned (terminator not
// counted). With a line list, for every line break written the 1-based
// number of the source line it came from is added to the list (as an integer
// item) and the number of lines written (breaks + 1) is returned.
int32_t HtmlToText(char* out, const char* html, uint32_t flags, PtrArray* lineList = nullptr);
// The same over `length` bytes that need no terminator; `out` needs room for
// length + 1 bytes.
int32_t HtmlToTextN(char* out, const char* html, size_t length, uint32_t flags, PtrArray* lineList = nullptr);
// The same into a text buffer (replaces its contents; the terminator follows
// the counted bytes).
int32_t HtmlToText(TextBuffer& out, const char* html, uint32_t flags, PtrArray* lineList = nullptr);

// Reads attribute pairs (name = "value" or 'value') into `out` as a list of
// zero-terminated entries "name=value" ended by an empty entry (the list that
// StringListCursor walks); each value is decoded with HtmlToText. A name
// without a value gives an empty value, an unquoted value runs to white space
// or '>'. Reading stops at '>' or the end of the text. An unterminated quoted
// value empties the list. Returns the number of entries.
int32_t ParseAttributeList(TextBuffer& out, const char* text);

// The value of an attribute in a list made by ParseAttributeList, its name
// compared ASCII case-blind; null when absent.
const char* FindAttributeValue(const TextBuffer& list, const char* name);

// At a '<': true when the tag is "br" or "/br" (any case) followed by white
// space, '/' or '>'.
bool IsBrTag(const char16_t* text);
bool IsBrTag(const char* text);

// In the text of one tag (from its '<' to its '>' or the end of the text):
// where the value of the named attribute begins (after its opening quote when
// it is quoted); null when the attribute is absent or its value is empty.
// Names are compared ASCII case-blind.
const char* FindHtmlAttribute(const char* tag, const char* name);

// The character set that the first "meta" tag with http-equiv="content-type"
// and a "content" attribute (in either order) names after "charset" in its
// content, copied into `out` (at most size - 1 bytes and a terminator).
// Returns the length, 0 when there is none (out then holds an empty text).
int32_t FindMetaCharset(const char* html, char* out, int32_t size);
