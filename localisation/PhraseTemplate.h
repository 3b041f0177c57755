#pragma once
// Phrase templates: message texts that read naturally whatever their
// arguments, e.g. "[{?0=1}One picture][{!}{0} pictures] removed". Literal
// text, placeholders {n} (optional {!n}, with a default {n=text}), conditions
// {?n}, {?!n}, {?n=value}, {?n&m}, {?n|m} and the negation {!} of the
// previous condition; sub-phrases in [...] disappear when their condition is
// false, or when they write no argument.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/services/Messages.h"

// Evaluates a template with the arguments (count and 8-bit kind from the low
// byte of flags) and appends the text to out; markers are left in the text
// (0xFFFF 0xDC00 n: n spaces wanted; 0xFFFF 0xDC01 twice: upper-case the next
// character; 0xFFFF 0xDC02 around a raw argument). Returns -1, or the first
// argument index beyond the count (the text then ends there). On a parse
// error returns -2 and appends nothing; error receives the description.
int EvaluatePhraseTemplate(std::u16string& out, std::u16string_view templ, uint32_t flags, FormatArgs args,
                           std::u16string* error);
// True when the template has a placeholder or condition (a template of
// literal text alone evaluates to nothing).
bool PhraseTemplateHasArguments(std::u16string_view templ);
// The final text: raw markers dropped (their text kept), the character after
// the upper-case marker upper-cased, space markers dropped.
std::u16string ResolvePhraseMarkers(std::u16string_view text);
// For dictionary messages: evaluates the template and appends the resolved
// text; a parse error puts its description in place of the message; a
// template without placeholders is formatted by the plain formatter instead.
void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ, FormatArgs args);
