/*
 * Turns an ErrorInfo or a bare code into text for a warning box or a list item. ShowErrorMessageV
 * formats its lead and hands over to ShowErrorMessageText, which joins the parts through
 * ErrorMessageWithLead. The reported mark on the error is their shared state: once set, later
 * calls show nothing.
 */
#include "online/ErrorMessages.h"

#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/WinTypes.h"

std::u16string ErrorMessageWithLead(ErrorInfo& error, const std::u16string& lead) {
  std::u16string text = lead;
  const std::u16string message = error.GetMessage(lead.empty());
  if (!message.empty() && message != lead) {
    // Line ends go only between parts that exist: lead "A", message "A" and detail "B" give "A",
    // then "B".
    if (!text.empty()) text += u"\n";
    text += message;
  }
  if (error.HasDetail()) {
    if (!text.empty()) text += u"\n";
    text += error.GetDetail();
  }
  return text;
}

uint32_t ShowErrorMessageText(ErrorInfo& error, const char16_t* leadText) {
  if (error.GetCode() == 0 || error.IsReported()) return 0;
  AppMessageBox(MB_ICONWARNING, ErrorMessageWithLead(error, leadText ? leadText : u""));
  error.MarkReported();
  // Read after MarkReported, so the returned code carries the reported bit.
  return error.GetCode();
}

uint32_t ShowErrorMessageV(ErrorInfo& error, uint32_t leadId, FormatArgs args) {
  if (error.GetCode() == 0 || error.IsReported()) return 0;
  // The count shares a word with the kind flag, so it is held to four bits: 20 becomes 15, -1
  // becomes 0.
  const uint32_t count = args.count < 0 ? 0 : static_cast<uint32_t>(args.count > 15 ? 15 : args.count);
  const std::u16string lead = leadId ? FormatMessageText(leadId, count | MSGF_KIND_UTF8, args) : std::u16string();
  return ShowErrorMessageText(error, lead.c_str());
}

int ShowMessageWithError(uint32_t messageId, const char16_t* argument, uint32_t code) {
  const FormatArg args[] = {FormatArg(argument ? argument : u"")};
  std::u16string text = FormatMessageText(messageId, 1 | MSGF_KIND_WIDE, FormatArgs(args, 1));
  const std::u16string described = DescribeErrorCode(code & ~ErrorInfo::kReportedBit);
  if (!described.empty()) text += u"\n\n" + described;
  return AppMessageBox(MB_ICONWARNING, text);
}

void DescribeServerErrorNode(TextBuffer& text, const XmlNode* errorNode) {
  text.Clear();
  ErrorInfo error;
  if (error.CheckAnswerNode(errorNode) != 0) {
    const std::string utf8 = U16ToUtf8(error.GetMessage(false));
    text.Append(utf8.data(), static_cast<int32_t>(utf8.size()));
  }
  // Written even without an error, so the item still ends; UTF-8 text never contains this byte.
  text.AppendByte(static_cast<char>(0xFF));
}

std::u16string OnlineTextV(const char* key, const char* english, FormatArgs args) {
  std::u16string out;
  const uint32_t count = args.count < 0 ? 0 : static_cast<uint32_t>(args.count > 15 ? 15 : args.count);
  FormatTemplate(out, Utf8ToU16(MessageTextOr(key, english)), count | MSGF_KIND_WIDE, args);
  return out;
}
