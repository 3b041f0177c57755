#pragma once
// The program's own formatters with 8-bit formats and '#', '%' and '$'
// directives (program messages, file names, log lines, request parameters),
// the one-shot formatter into a caller's UTF-16 array, the UTF-8 output
// primitives they stand on, and the text forms of rectangles and points that
// scripts see.
//
// Arguments are typed (FormatArg). A directive takes the next argument and
// checks its kind; when the argument is missing or of another kind (or an
// integer does not fit the directive's 32 bits) the formatter writes nothing
// for it, stops formatting there and reports false (ok false) to the caller.
// The text may reach a file or a window, so the mistake is not written into
// it: it goes to the developer (ReportDeveloperError, foundation/
// DeveloperReport.h: the Message Log, and an assertion in debug builds) as
// "%d: argument 2 is a UTF-16 text in the format ...". Nothing is ever read
// as a type it is not. A null text (nullptr, or a null
// pointer of a text type) writes nothing for every text directive.
//
// Directive kinds: "#A"/"#M" 8-bit text read as Latin-1; "#U" UTF-8; "#W"
// UTF-16; "#X" PackedText; an untagged 8-bit text (const char*) may go to any
// of the 8-bit directives, a tagged one (FormatArg::Latin1/Utf8/Packed) only
// to its own. "#C", "#Z", "#z", "%d", "%D", "%p", "%L" take integers; "%f"
// and "%g" take real numbers or integers; "#H" takes a window.
//
// The operations that the design places on TextBuffer are free functions
// taking the buffer as their first argument.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/services/Messages.h"
#include "foundation/text/FormatArgs.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

// What a formatter reports: the length it documents (bytes of the buffer or
// units written) and whether every directive found its argument and, for the
// bounded formatter, the text fitted.
struct FormatResult {
  int32_t length = 0;
  bool ok = true;
};

// ---------------------------------------------------------------------------
// UTF-8 output primitives: append to a UTF-8 buffer, uncounted terminator.

// An all-ASCII text unchanged; otherwise bytes 0x80-0xFF as two bytes each.
void AppendLatin1AsUtf8(TextBuffer& buffer, const char* text);
// Unpaired surrogates are left out.
void AppendWideAsUtf8(TextBuffer& buffer, const char16_t* text);
void AppendWideAsUtf8N(TextBuffer& buffer, const char16_t* text, int32_t units);
// By marker: 0xFE as it is, 0xFF encoded, 0xFD and plain 8-bit as Latin-1.
void AppendPackedAsUtf8(TextBuffer& buffer, const char* packed);
// The window's text (at most 2000 units) as UTF-8.
void AppendWindowTextAsUtf8(TextBuffer& buffer, HWND window);

// ---------------------------------------------------------------------------
// The UTF-8 formatter: "#A" "#C" (its low byte as a Latin-1 character,
// nothing for 0) "#H" "#U" "#W" "#X" "#Z" "#z", "%%" "%d" "%D" (',' groups)
// "%p" ("%08X"), "$u" "$w" "$x" (the UTF-8, UTF-16 or packed text
// XML-escaped). '#' before another character writes both ("#%" writes '#'
// and then reads the '%' directive that follows); '%' before another
// character writes nothing and the character is read as text; '$' before
// another character drops both; a '#' or '$' that ends the format ends the
// output. A buffer without a block first gets 200 bytes. Returns the
// buffer's length (terminator not counted).
FormatResult AppendFormatUtf8V(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
FormatResult AppendFormatUtf8(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatUtf8V(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// ---------------------------------------------------------------------------
// The UTF-16 formatter: "#A"/"#M" "#C" (its low 16 bits as one unit, nothing
// for 0) "#H" (at most 2000 units) "#U" "#W" "#X" "#Z" "#z", "%%" "%d" "%D"
// "%L" (64-bit, ',' groups) "%f" ("%.3g") "%g" ("%.5g") "%p"; '#' and '%'
// before other characters as in the UTF-8 formatter. Appends UTF-16 with an
// uncounted terminator.
bool AppendFormatToWide(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
bool AppendFormatToWideTyped(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatToWide(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// The same appended to a string.
bool AppendFormatToWideString(std::u16string& out, const char* format, FormatArgs args);

// ---------------------------------------------------------------------------
// The XML formatter: "#A" 8-bit text widened; "#u", "#w", "#x" a UTF-8,
// UTF-16 or packed text HTML-encoded in attribute mode; '#' before any other
// character writes nothing and takes no argument; every other byte is copied
// (widened). Appends UTF-16 with an uncounted terminator.
bool AppendFormatXmlV(TextBuffer& buffer, const char* format, FormatArgs args);
template <class... Args>
bool AppendFormatXml(TextBuffer& buffer, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatXmlV(buffer, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// " name=\"value\"" through the XML formatter; nothing for an empty value.
void AppendXmlAttribute(TextBuffer& buffer, const char* name, const char* utf8Value);

// ---------------------------------------------------------------------------
// The one-shot formatter into a caller's UTF-16 array of `capacity` units
// (terminator included): "#A" 8-bit text widened, "#U" UTF-8 decoded, "#W"
// UTF-16 copied, '#' with any other character takes its argument and writes
// nothing, '%' with any following character writes its argument as an
// unsigned decimal number; everything else is copied. The text stops where
// the array is full (a surrogate pair is never split) and is always
// terminated when capacity > 0; ok is false when it was cut. Returns the
// units written without the terminator.
FormatResult FormatTextWV(char16_t* dst, int32_t capacity, const char* format, FormatArgs args);
template <class... Args>
FormatResult FormatTextW(char16_t* dst, int32_t capacity, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatTextWV(dst, capacity, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
template <size_t N, class... Args>
FormatResult FormatTextW(char16_t (&dst)[N], const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatTextWV(dst, static_cast<int32_t>(N), format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// ---------------------------------------------------------------------------
// Geometry texts for scripts (8-bit). The y values are multiplied by the
// scripting y-axis sign (GetAxisYSign, -1 unless a report changed it).

// "left,top,right,bottom" into out (size bytes, terminator included; cut to
// fit); returns the length written.
int32_t RectToText(char* out, int32_t size, const RECT& rect);
// The same into the buffer (64 bytes, reset with PrepareReceive; terminator
// not counted); returns the text.
const char* RectToText(TextBuffer& buffer, const RECT& rect);
// Appends "x,y" (uncounted terminator).
void AppendPointText(TextBuffer& buffer, int32_t x, int32_t y);
