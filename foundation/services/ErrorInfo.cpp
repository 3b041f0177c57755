#include "foundation/services/ErrorInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"

namespace {

bool IsXmlReaderCode(uint32_t code) { return code >= kXmlErrInvalidCharset && code <= kXmlErrRootMissing; }

bool IsWarningCode(uint32_t code) {
  return code == kXmlErrInvalidCharset || code == kXmlErrCodePageUnavailable || code == kXmlWarnTruncated;
}

uint32_t KindFlags(const FormatArgs& args) {
  const uint32_t count = args.count < 0 ? 0 : (args.count > 15 ? 15u : static_cast<uint32_t>(args.count));
  return count | MSGF_KIND_UTF8;
}

void SetWide(TextBuffer& buffer, std::u16string_view text) {
  buffer.Clear();
  if (!text.empty()) buffer.Append(text.data(), static_cast<int32_t>(text.size() * 2));
  buffer.TerminateWide();
}

std::u16string_view WideView(const TextBuffer& buffer) {
  if (buffer.GetLength() < 2) return {};
  const char16_t* text = buffer.GetWideChars();
  size_t units = static_cast<size_t>(buffer.GetLength() / 2);
  while (units > 0 && text[units - 1] == 0) --units;
  return std::u16string_view(text, units);
}

}  // namespace

const char16_t* ErrorInfo::GetDetail() const noexcept {
  return m_detail.GetLength() >= 2 ? m_detail.GetWideChars() : EmptyWideText();
}

void ErrorInfo::Clear() noexcept {
  m_code = 0;
  m_line = 0;
  m_message.Clear();
  m_detail.Clear();
}

void ErrorInfo::SetCode(uint32_t code) {
  if (code == m_code) return;
  // What was said about the former code stays readable as the detail.
  std::u16string former(WideView(m_message));
  if (!former.empty()) {
    if (m_line > 0) {
      GetMessage(true);
      former.assign(WideView(m_message));
    }
    SetWide(m_detail, former);
  }
  m_message.Clear();
  m_line = 0;
  m_code = code;
  m_severity = kSeverityError;
}

void ErrorInfo::SetMessageWide(const char16_t* text) {
  SetWide(m_message, text ? std::u16string_view(text) : std::u16string_view());
}

void ErrorInfo::SetMessageUtf8(const char* text) { SetWide(m_message, Utf8ToU16(text ? text : "")); }

void ErrorInfo::SetXmlParseErrorV(uint32_t code, FormatArgs args) {
  SetCode(code);
  m_message.Clear();
  if (IsXmlReaderCode(code)) SetWide(m_message, FormatMessageText(code, KindFlags(args), args));
  m_severity = IsWarningCode(code) ? kSeverityWarning : kSeverityError;
}

const char16_t* ErrorInfo::GetMessage(bool withErrorPrefix) {
  if (WideView(m_message).empty() && m_code != 0) SetWide(m_message, DescribeErrorCode(m_code));
  if (m_line > 0) {
    const FormatArg args[] = {FormatArg(static_cast<int>(m_line))};
    std::u16string text = FormatMessageText(withErrorPrefix ? MSG_ERROR_AT_LINE : MSG_LINE, 1, FormatArgs(args));
    text += WideView(m_message);
    SetWide(m_message, text);
    m_line = -m_line;
  }
  if (m_message.GetLength() < 2) SetWide(m_message, {});
  return m_message.GetWideChars();
}

std::u16string DescribeErrorCode(uint32_t code) {
  code &= ~ErrorInfo::kReportedBit;
  if (code == 0) return {};
  std::string text;
  if ((code & 0x7000000) == err::HttpStatusFlag) {
    const uint32_t status = code & 0xFFFF;
    const char* reason = nullptr;
    switch (status) {
      case 0: reason = "<error code missing> - perhaps verify the settings of your firewall or anti-virus software..."; break;
      case 301:
      case 404:
      case 410: reason = "file not found"; break;
      case 400: reason = "bad request"; break;
      case 500: reason = "internal server error"; break;
      case 503: reason = "unable to handle the request due to a temporary overloading"; break;
      default: break;
    }
    text = "HTTP Error " + std::to_string(status);
    if (reason) text += std::string(": ") + reason;
    return Utf8ToU16(text);
  }
  if ((code & 0x7000000) == err::WebServiceFlag) {
    const auto server = static_cast<int16_t>((code & 0xFFFF) - 0x3000);
    return Utf8ToU16("Server error " + std::to_string(server));
  }
  if (IsXmlReaderCode(code)) {
    std::u16string message = Utf8ToU16(GetMessageText(code));
    if (!message.empty()) return message;
  }
  if (code < 0x48000000) {
    // The system's table answers "Error n (0x...)." for codes it lacks.
    text = err::DescribeError(code);
    if (!text.empty() && text.rfind("Error ", 0) != 0) {
      for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
      return Utf8ToU16(text);
    }
  }
  char number[16];
  if (code < 0xFFFF) std::snprintf(number, sizeof number, "%u", code);
  else std::snprintf(number, sizeof number, "0x%08X", code);
  return Utf8ToU16(std::string("Error ") + number + " - <Unknown Error>");
}

uint32_t ReportErrorV(ErrorInfo& error, uint32_t code, const char* format, FormatArgs args) {
  error.SetCode(code);
  std::u16string text;
  if (format) FormatTemplate(text, Utf8ToU16(format), KindFlags(args), args, true);
  error.SetMessageWide(text.c_str());
  return code;
}

int ReportErrorToLogV(ErrorInfo& error, LogControl* log, uint32_t leadId, FormatArgs args) {
  if (error.GetCode() == 0 || error.IsReported()) return 0;
  std::u16string text;
  if (leadId != 0) {
    text = FormatMessageText(leadId, KindFlags(args), args);
    text += u"\n\t";
  }
  text += error.GetMessage(leadId == 0);
  text += u"\n";
  if (error.HasDetail()) {
    text += u"\t";
    text += error.GetDetail();
    text += u"\n";
  }
  LogControl* messageLog = GetMessageLogEdit();
  const int32_t kind = error.GetSeverity();
  if (log) LogAppendKind(log, kind, text.c_str());
  if (kind > 3 || !log) {
    if (log != messageLog) LogAppendKind(messageLog, kind, text.c_str());
    if (kind > 3) ShowMessageLog();
  }
  error.MarkReported();
  return 1;
}
