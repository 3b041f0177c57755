#pragma once
// The encoders that reports and the web features put text through: HTML
// (element text and attribute values), line breaks, URLs (form fields and
// links), JavaScript string literals, and their decoders, with the HTML link
// writer. Unless said otherwise an encoder appends UTF-16 to the buffer and
// leaves an uncounted terminator after it; the "To" forms append to a
// std::u16string instead.
//
// Passages (HtmlEncode): the unit U+FFFF followed by a code unit c opens a
// passage that the same two units close; a passage is copied without
// encoding (c = 0xDC00 asks for separators, c = 0xDC01 for an upper-case
// next letter). CONTRACT: U+FFFF may reach HtmlEncode only from text that the
// program made (report templates, phrase output). Every setter and importer
// of user text strips U+FFFF, so that no document can put raw markup into a
// report through a passage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/TextBuffer.h"
#include "platform/WindowHandle.h"

// HtmlEncode flags.
inline constexpr uint32_t kHtmlEncodeBody = 0x10000;            // element text (otherwise attribute value)
inline constexpr uint32_t kHtmlEncodeLineBreaksOnly = 0x40000;  // NormalizeLineBreaks only
inline constexpr uint32_t kHtmlEncodeAscii = 0x80000;           // characters of 128 and above as "&#n;"
inline constexpr uint32_t kHtmlEncodeKeepLeadingSpace = 0x100000;
inline constexpr uint32_t kHtmlEncodePlainTrailingSpace = 0x200000;
// JavaScriptEscape flag: characters of 127 and above escaped.
inline constexpr uint32_t kJavaScriptAscii = 0x80000;

inline constexpr char16_t kPassageMark = 0xFFFF;
inline constexpr char16_t kPassageSeparators = 0xDC00;
inline constexpr char16_t kPassageUpperCase = 0xDC01;

// ---------------------------------------------------------------------------
// HTML

// Mode texts: element text (kHtmlEncodeBody) writes a space as "&nbsp;", a
// line break as "<br />" and a tab as four "&nbsp;"; an attribute value
// writes them as "&#32;", "&#10;" and "&#9;".
// - A first character that is a space (unless kHtmlEncodeKeepLeadingSpace):
//   in an attribute value the space text; in element text the space text
//   when the buffer is empty or ends with a space.
// - '"' "&quot;", '&' "&amp;", '<' "&lt;", '>' "&gt;", '\'' "&#39;"; other
//   characters below 32 except tab, CR and LF as "&#n;". In a run of spaces
//   every space but the last is the space text; the last is a plain space, or
//   the space text when it ends the text (kHtmlEncodePlainTrailingSpace:
//   plain). With kHtmlEncodeAscii characters of 128 and above become "&#n;"
//   (a surrogate pair as one code point). An unpaired surrogate becomes
//   U+FFFD (so the output is always well-formed).
// - The first CR or LF decides the pairing: its partner (LF after CR, CR
//   after LF) is dropped for the rest of the text; every other CR or LF
//   writes the line-break text.
// - Passages (see above). In a 0xDC00 passage the first unit n is the number
//   of separators wanted before what follows: the end of the output is read
//   backwards, a run of white space counting as one separator and each
//   "&nbsp;" (or "&#32;") as one; at the start of the output or after a
//   line-break tag nothing is added; otherwise the missing m separators are
//   written as m - 1 space texts and one plain space. After a 0xDC01 passage
//   the blanks that follow are skipped and the next character is written
//   upper-cased when it is a letter a-z or lies above 'z' (as "&#n;" above
//   U+FFFF or with kHtmlEncodeAscii). Other passages are copied as they
//   stand. An unclosed passage ends the output.
void HtmlEncode(TextBuffer& out, const char16_t* text, uint32_t flags);
void HtmlEncodeN(TextBuffer& out, const char16_t* text, int32_t units, uint32_t flags);
void HtmlEncodeUtf8(TextBuffer& out, const char* utf8, uint32_t flags);
void HtmlEncodePacked(TextBuffer& out, const char* packed, uint32_t flags);
// Element text (flags | kHtmlEncodeBody); nothing at all for an empty text.
void HtmlEncodeBody(TextBuffer& out, const char16_t* text, uint32_t flags = 0);
void HtmlEncodeBodyUtf8(TextBuffer& out, const char* utf8, uint32_t flags = 0);
void HtmlEncodeBodyPacked(TextBuffer& out, const char* packed, uint32_t flags = 0);
void HtmlEncodeTo(std::u16string& out, std::u16string_view text, uint32_t flags);

// Clears the buffer, encodes with kHtmlEncodeAscii and turns the buffer into
// UTF-8 text (terminator not counted); returns it. An empty text gives the
// shared empty text.
const char* HtmlEncodeToUtf8(TextBuffer& buffer, const char16_t* text);

// Every CR or LF becomes "\r\n", with the pairing rule of HtmlEncode (the
// partner of the first line-break character met is dropped everywhere).
void NormalizeLineBreaks(TextBuffer& out, const char16_t* text);
void NormalizeLineBreaksTo(std::u16string& out, std::u16string_view text);

// The text reduced to plain text: entities resolved, markup removed, line
// breaks as CR LF (the HTML text decoder of HtmlText.h).
void HtmlDecode(TextBuffer& out, const char16_t* text);

// ---------------------------------------------------------------------------
// URLs. The UTF-16 text is encoded as UTF-8 first (unpaired surrogates left
// out).

// Form encoding: space '+'; A-Z, a-z, 0-9 unchanged; every other byte
// "%XX" (upper-case digits).
void UrlEncode(TextBuffer& out, const char16_t* text);
void UrlEncodeTo(std::u16string& out, std::u16string_view text);
// The same into an 8-bit buffer (uncounted terminator).
void UrlEncodeNarrow(TextBuffer& out, const char16_t* text);
// 8-bit: '&' first when the buffer is not empty, then name, '=' and the
// form-encoded value.
void AppendQueryParam(TextBuffer& out, const char* name, const char16_t* value);
void AppendQueryParamUtf8(TextBuffer& out, const char* name, const char* utf8Value);
// The window's text (at most 300 units) as the value; nothing when empty.
void AppendQueryParamFromWindow(TextBuffer& out, const char* name, HWND window);

// The link (href) encoding: letters, digits and ! $ & ' ( ) * + , - . / : ;
// = [ ] _ ~ @ stay; '#' and '?' stay and start the query part; a space is
// "%20" before the query part and '+' in it; a backslash is '/' before the
// query part and "%5C" in it; '%' stays when two hexadecimal digits follow,
// else "%25"; every other byte "%XX".
void UrlEncodeKeepReserved(TextBuffer& out, const char16_t* text);
void UrlEncodeKeepReservedTo(std::u16string& out, std::u16string_view text);

// '+' becomes a space, "%XX" that byte, other characters below 256 that
// byte, characters from 256 on their UTF-8 bytes; the bytes are then read as
// UTF-8 (a byte that begins no well-formed sequence as Latin-1).
void UrlDecode(TextBuffer& out, const char16_t* text);

// ---------------------------------------------------------------------------
// JavaScript string literals: in a run of two or more spaces every space but
// the last is "\x20"; characters 0-31, '"', '&', '\'', '<', '>', '\\',
// U+2028 and U+2029 (and with kJavaScriptAscii every character from 127 on)
// are escaped: line feed "\n", tab "\t", backslash "\\", others up to 255 as
// "\xHH", above as "\uHHHH".
void JavaScriptEscape(TextBuffer& out, const char16_t* text, uint32_t flags);
void JavaScriptEscapeTo(std::u16string& out, std::u16string_view text, uint32_t flags);

// ---------------------------------------------------------------------------
// HTML links (UTF-16 output, uncounted terminator)

// Empty url: the text as element text. Otherwise "<a href=\"", the url
// link-encoded, "\"", a space and the attributes when given, ">", the text
// as element text (the url when the text is empty), "</a>".
void AppendHtmlLink(TextBuffer& out, const char16_t* url, const char16_t* text, const char16_t* attributes);
