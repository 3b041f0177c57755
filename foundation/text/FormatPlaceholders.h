#pragma once
// The formatters with numbered "{n}" placeholders and UTF-16 formats: the
// texts of dictionary messages and of script output ("{0}", "{1}"...).
// Output is UTF-16 appended to the buffer with an uncounted terminator.
//
// Flag word (the message flags of localisation/Messages.h): bits 0-3 the
// argument count (at most 10; an index below the count without an argument
// writes nothing); bits 4-7 the kind of the arguments: 0x10 UTF-16, 0x20
// Latin-1, 0x40 UTF-8, 0x80 PackedText. The kind says how an untagged 8-bit
// argument (const char*) is read; under any other kind value, the UTF-16 one
// included, such an argument writes nothing, the result is false and the
// mistake goes to the developer (foundation/DeveloperReport.h). Arguments
// that carry their own kind (UTF-16 texts, FormatArg::Latin1/Utf8/Packed,
// numbers in decimal) are written whatever the kind. 0x100 a tab first; 0x1000 a
// line feed at the end; 0x2000 a tab at the end (both written also when the
// output ended early); 0x100000 a '{' not followed by a digit is copied with
// that character.
//
// Placeholders: "{{" writes '{'; "{n}" (one digit) writes argument n; "{}"
// (and, without 0x100000, '{' before another non-digit, which stays as text)
// the argument after the last one written (the first is 0). "{n&L}" writes
// argument n through an encoder: 'J' JavaScriptEscape with 0x80000, 'T'
// HtmlEncode with 0x90000, 'U' UrlEncode, 'X' HtmlEncode with 0x80000, 'j'
// JavaScriptEscape with the report's encoding flag word, 't' HtmlEncode with
// that word | 0x10000, 'u' UrlEncodeKeepReserved, 'x' HtmlEncode with that
// word without 0x10000; "{n&L" not closed by '}' writes nothing. An index at
// or beyond the count, an encoder letter outside the table or the end of the
// format inside a placeholder ends the output (the result is then false); a
// bad letter is also written to the running report's log (message
// 0x9C104AF with the letter, the index and the format).

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/services/Messages.h"
#include "foundation/text/FormatArgs.h"
#include "foundation/text/TextBuffer.h"

class SafeArray;

bool AppendFormatV(TextBuffer& buffer, uint32_t flags, const char16_t* format, FormatArgs args);
template <class... Args>
bool AppendFormat(TextBuffer& buffer, uint32_t flags, const char16_t* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatV(buffer, flags, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// The format given as UTF-8 (decoded first).
bool AppendFormatMarkedV(TextBuffer& buffer, uint32_t flags, const char* format, FormatArgs args);
template <class... Args>
bool AppendFormatMarked(TextBuffer& buffer, uint32_t flags, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendFormatMarkedV(buffer, flags, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// Clearing forms; they return the UTF-16 text.
const char16_t* FormatV(TextBuffer& buffer, uint32_t flags, const char16_t* format, FormatArgs args);
template <class... Args>
const char16_t* Format(TextBuffer& buffer, uint32_t flags, const char16_t* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatV(buffer, flags, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
const char16_t* FormatMarkedV(TextBuffer& buffer, uint32_t flags, const char* format, FormatArgs args);
template <class... Args>
const char16_t* FormatMarked(TextBuffer& buffer, uint32_t flags, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatMarkedV(buffer, flags, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// The same appended to a string (for the message layer).
bool AppendFormatToString(std::u16string& out, uint32_t flags, std::u16string_view format, FormatArgs args);

// Script output: the arguments are the values of a one-dimensional array
// (any other array, or none, writes nothing). Differences from the above: an
// index may have several digits; "{\n}" and "{\br}" write the program's
// line-break text (GetReportLineBreakText); VT_EMPTY and VT_ERROR write
// nothing, integers their decimal number, texts themselves, other values
// their text as an automation type change makes it. Errors end the output
// and are written to the running report's log: an index beyond the
// arguments (0x9C104B1: index, format), a value without a text (0x9C104B2:
// index, format), an encoder letter outside the table (0x9C104AF: letter,
// index, format), a "{\" other than "{\n}" and "{\br}" (0x9C104B0: the
// character, format).
bool AppendFormatVariants(TextBuffer& buffer, const char16_t* format, const SafeArray* args);
const char16_t* FormatVariants(TextBuffer& buffer, const char16_t* format, const SafeArray* args);
// With a UTF-8 format.
const char16_t* FormatVariantsMarked(TextBuffer& buffer, const char* format, const SafeArray* args);
