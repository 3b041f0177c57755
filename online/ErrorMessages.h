#pragma once
// Telling the user about an error in a box: the lead text of what failed,
// the error's message and its detail (ShowErrorMessage), a dictionary
// message with the description of a code (ShowMessageWithError), and the
// text of an answer's error node as one item of a text list
// (DescribeServerErrorNode).
//
// An error is told once: an error with code 0 or one already reported shows
// nothing; a shown one is marked reported and its code comes back with the
// reported bit, so a caller further up does not show it again.

#include <cstdint>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"

struct XmlNode;

// The lead text, a line end and the message (unless it repeats the lead),
// then the detail after a line end, in a warning box. Returns the code with
// the reported bit, or 0 when nothing was shown.
uint32_t ShowErrorMessageText(ErrorInfo& error, const char16_t* leadText);
// The same with a dictionary message (formatted with the arguments) as the
// lead; no lead when leadId is 0.
uint32_t ShowErrorMessageV(ErrorInfo& error, uint32_t leadId, FormatArgs args);
template <class... Args>
uint32_t ShowErrorMessage(ErrorInfo& error, uint32_t leadId, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return ShowErrorMessageV(error, leadId, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The dictionary message with one UTF-16 argument, a blank line and the
// description of the code (DescribeErrorCode), in a warning box. Returns
// the box's answer.
int ShowMessageWithError(uint32_t messageId, const char16_t* argument, uint32_t code);

// The text of the box ShowErrorMessageText shows (for the dialogs that put
// it into a log instead).
std::u16string ErrorMessageWithLead(ErrorInfo& error, const std::u16string& lead);

// Empties the text, then writes the description of the node's server error
// (UTF-8; nothing when the node says no error) followed by one 0xFF byte,
// the item end of the rows lists are made of.
void DescribeServerErrorNode(TextBuffer& text, const XmlNode* errorNode);

// The "Messages" text of a key in the current language (else the English
// given), its "{n}" filled with the arguments (UTF-16 texts or numbers).
std::u16string OnlineTextV(const char* key, const char* english, FormatArgs args);
template <class... Args>
std::u16string OnlineText(const char* key, const char* english, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return OnlineTextV(key, english, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
