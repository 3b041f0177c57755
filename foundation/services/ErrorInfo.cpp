/*
 * Turns error codes from the system, HTTP, a web service and the XML reader into readable text,
 * and keeps the current one in an ErrorInfo until it is logged. SetCode comes first in each setter
 * that takes a code, because it moves the former message into the detail and resets line and
 * severity. A message may stay empty; GetMessage then fills it through DescribeErrorCode.
 * CheckAnswerNode and CheckErrorHeaderValue feed server answers into SetServerError, and
 * ReportErrorToLogV writes message and detail out once, then marks the error as reported.
 */
#include "foundation/services/ErrorInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "platform/Errors.h"

namespace {

bool IsXmlReaderCode(uint32_t code) { return code >= kXmlErrInvalidCharset && code <= kXmlErrRootMissing; }

bool IsWarningCode(uint32_t code) {
  return code == kXmlErrInvalidCharset || code == kXmlErrCodePageUnavailable || code == kXmlWarnTruncated;
}

// The argument count is clamped to 0..15 so that it fits in four bits beside the flag: -1 gives 0
// and 20 gives 15.
uint32_t KindFlags(const FormatArgs& args) {
  const uint32_t count = args.count < 0 ? 0 : (args.count > 15 ? 15u : static_cast<uint32_t>(args.count));
  return count | MSGF_KIND_UTF8;
}

// The text must not be a view into the same buffer, since that is cleared before the append.
// Lengths in the buffer are bytes, hence two per unit.
void SetWide(TextBuffer& buffer, std::u16string_view text) {
  buffer.Clear();
  if (!text.empty()) buffer.Append(text.data(), static_cast<int32_t>(text.size() * 2));
  buffer.TerminateWide();
}

// Drops trailing zero units, so the result is the same whether or not the buffer's length includes
// the terminator. The view is only good until the buffer changes.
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

// Setting the code already held changes nothing, so message, line and severity survive. Callers
// that need a fresh message or severity must set them after this call.
void ErrorInfo::SetCode(uint32_t code) {
  if (code == m_code) return;
  // What was said about the former code stays readable as the detail.
  std::u16string former(WideView(m_message));
  if (!former.empty()) {
    // A positive line has not been put into the text yet. GetMessage adds it now, while m_line
    // still belongs to the former code, and the copy is then taken again.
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
  // Needed when the code is unchanged: SetCode returns early then and would leave the previous
  // text. For a code outside the XML reader's range the message stays empty, and GetMessage
  // describes the code later.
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
  // With code 0 and no text the buffer may hold nothing, so an empty terminated string is stored
  // before its pointer is handed out.
  if (m_message.GetLength() < 2) SetWide(m_message, {});
  return m_message.GetWideChars();
}

namespace {

// Server codes with a dictionary message of their own; the server's
// description is dropped for them.
uint32_t ServerMessageId(int32_t serverCode) {
  switch (serverCode) {
    case 1001: return 103;
    case 1002: return 114;
    case 1030: return 104;
    case 1031: return 105;
    case 1032: return 106;
    case 1033: return 107;
    case 1034: return 108;
    case 1203: return 56;
    case -1110: return 91;
    default: return 0;
  }
}

const char* ServerFixedText(int32_t serverCode) {
  switch (serverCode) {
    case 1012: return MessageTextOr("msgServerFileTooLarge", "The file is too large; the maximum upload size is 100 MB per file");
    case 1051:
      return MessageTextOr("msgServerVersionMissing",
                           "The requested version of Zarquel does not exist on the server; the versions that are "
                           "still offered are listed on the Zarquel web site");
    case 1201:
      return MessageTextOr("msgServerInviteDenied",
                           "You are not authorized to invite users.  You need to be a Moderator or Administrator "
                           "to invite other users.");
    case 1202:
      return MessageTextOr("msgServerPromoteDenied",
                           "Permission Denied.  You need to be a Moderator or Administrator to promote other users.");
    default: return nullptr;
  }
}

bool HasText(const char* text) { return text && *text; }

std::string TextOf(const XmlNode* node, const char* child) {
  if (!node) return {};
  const char* value = node->GetChildValue(child);
  return value ? value : "";
}

// The text the C library gives for the errno values that map onto the code:
// only codes that some errno value maps to have one, so glibc's "Unknown
// error n" never stands for a text.
std::string ErrnoText(uint32_t code) {
  if (code == 0 || code == err::GenFailure) return {};
  for (int e = 1; e < 140; ++e) {
    // The lowest errno that maps to the code supplies the text when several share it.
    if (err::ErrorFromErrno(e) != code) continue;
    char buffer[256];
    // This form of strerror_r returns the text and may leave the buffer untouched, so the returned
    // pointer is what counts.
    const char* text = strerror_r(e, buffer, sizeof buffer);
    return text ? text : "";
  }
  return {};
}

// The first folder of an absolute path ("/media" of "/media/usb/a.zql"),
// or the drive of a Windows-form path ("C:"); empty for a relative path.
std::string TopFolderOf(const char* path) {
  if (!path || !*path) return {};
  // Setting bit 0x20 folds upper case to lower, so "C:" and "c:" both match.
  if (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') return std::string(path, 2);
  if (path[0] != '/') return {};
  const char* end = path + 1;
  while (*end && *end != '/') ++end;
  return std::string(path, static_cast<size_t>(end - path));
}

// A failed stat of any kind counts as missing. A relative or empty path has no top folder and
// gives false.
bool TopFolderMissing(const char* path) {
  const std::string top = TopFolderOf(path);
  if (top.empty()) return false;
  if (top.size() == 2 && top[1] == ':') return true;  // no drives here
  struct stat st {};
  return ::stat(top.c_str(), &st) != 0;
}

bool ExistsReadOnly(const char* path) {
  if (!path || !*path) return false;
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  // The mode bits are tested as well as access because root passes the access check even on a file
  // with no write bits. access in turn catches files that this user may not write, or that lie on
  // a read-only mount.
  return (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}

// Ranges of the connection codes that have a text of their own; the codes
// left out stand for a refused certificate or a dropped secure connection.
bool HasInternetText(uint32_t code) {
  return code >= 12000 && code <= 12200 && !HasCertificateText(code);
}

}  // namespace

// An empty dictionary entry counts as missing. The result can be the english pointer itself, so
// that string must live as long as the result is used.
const char* MessageTextOr(const char* key, const char* english) {
  const char* text = GetDictionaryText("Messages", key);
  return text && *text ? text : english;
}

const char* CertificateErrorText() { return MessageTextOr("msgCertificateInvalid", kCertificateErrorText); }

bool HasCertificateText(uint32_t code) {
  code &= ~ErrorInfo::kReportedBit;
  return code == 12031 || code == 12037 || code == 12038 || code == 12169;
}

// A code with its own text ignores name and description. 9999 shows the description, or else the
// name, without a number; 0 and -9999 give no text. Other codes give, for 1500, "description
// (Quorvant Error 1500: name)".
std::u16string DescribeServerError(int32_t serverCode, const char* name, const char* description,
                                   const char* data) {
  std::u16string text;
  if (const uint32_t id = ServerMessageId(serverCode)) {
    text = Utf8ToU16(GetMessageText(id));
  } else if (const char* fixed = ServerFixedText(serverCode)) {
    text = Utf8ToU16(fixed);
  } else if (serverCode == 9999) {
    text = Utf8ToU16(HasText(description) ? description : (name ? name : ""));
  } else if (serverCode != 0 && serverCode != -9999) {
    text = Utf8ToU16(std::string(description ? description : "") + "  (Quorvant Error " +
                     std::to_string(serverCode) + ": " + (name ? name : "") + ")");
  }
  if (HasText(data)) {
    const std::u16string more = Utf8ToU16(data);
    // Data that the text already contains is not repeated.
    if (text.find(more) == std::u16string::npos) {
      text += u"\n\t";
      text += more;
    }
  }
  return text;
}

uint32_t GetErrorMessageId(uint32_t code, const char* path) {
  switch (code & ~ErrorInfo::kReportedBit) {
    case 2:
    case 3:
    case 15:
    case 161:
      // A missing top folder takes precedence over the separate messages for these four codes.
      if (TopFolderMissing(path)) return 31;
      return code == 2 ? 33 : code == 3 ? 32 : 34;
    case 5: return ExistsReadOnly(path) ? 36 : 37;
    case 14: return 67;
    case 29: return 39;
    case 32: return 38;
    case 54:
    case 12002: return 45;
    case 112: return 40;
    case 183: return 35;
    case 12007: return 42;
    case 12013:
    case 12014:
    case 12015: return 46;
    case 12029: return 43;
    case 12057: return 44;
    case 0x4800136: return 41;
    default: return 0;
  }
}

// The tests run from specific to general, and a source with no text lets the next one try. Only
// the HTTP branch always returns, so 0x1000194 gives "HTTP Error 404: file not found".
std::u16string DescribeErrorCode(uint32_t code, const char* path) {
  code &= ~ErrorInfo::kReportedBit;
  if (code == 0) return {};
  std::string text;
  if (code & 0x1000000) {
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
  if (code & 0x2000000) {
    // Reverses the offset added by SetServerError. The signed 16-bit cast brings negative codes
    // back: 0x2BAA - 0x3000 becomes -1110.
    const auto server = static_cast<int16_t>(static_cast<uint16_t>((code & 0xFFFF) - 0x3000));
    std::u16string described = DescribeServerError(server, nullptr, nullptr, nullptr);
    // Without name and description, 9999 has no text, so it goes on to the tests below.
    if (!described.empty()) return described;
  }
  if (const uint32_t id = GetErrorMessageId(code, path)) {
    std::u16string message = Utf8ToU16(GetMessageText(id));
    if (!message.empty()) return message;
  }
  if (IsXmlReaderCode(code)) {
    std::u16string message = Utf8ToU16(GetMessageText(code));
    if (!message.empty()) return message;
  }
  if (code < 0x48000000) {
    text = ErrnoText(code);
    // The system's table answers "Error n (0x...)." for codes it lacks.
    if (text.empty()) text = err::DescribeError(code);
    if (text.rfind("Error ", 0) == 0) text.clear();
    // These texts are a fallback, used only when neither errno nor the system table had a real
    // one.
    if (text.empty() && HasInternetText(code)) {
      if (const char* own = InternetErrorText(code)) text = own;
    }
    if (text.empty() && HasCertificateText(code)) text = CertificateErrorText();
    if (!text.empty()) {
      // Line breaks become blanks so that the description stays on one line wherever it is
      // inserted.
      for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
      return Utf8ToU16(text);
    }
  }
  char number[16];
  // Codes up to 65534 are printed in decimal; 65535 already appears as 0x0000FFFF.
  if (code < 0xFFFF) std::snprintf(number, sizeof number, "%u", code);
  else std::snprintf(number, sizeof number, "0x%08X", code);
  return Utf8ToU16(std::string("Error ") + number + " - <Unknown Error>");
}

uint32_t ErrorInfo::SetServerError(int32_t serverCode, const char* name, const char* description,
                                   const char* data) {
  // The offset is added before cutting to 16 bits, so -1110 is stored as 0x2BAA. Server codes from
  // -32768 to 32767 can be recovered by DescribeErrorCode.
  const uint32_t code = ((static_cast<uint32_t>(serverCode) + 0x3000) & 0xFFFF) | err::WebServiceFlag;
  SetCode(code);
  // This must follow SetCode, which sets the severity to error for a new code.
  if (serverCode >= 0 && serverCode < 1000) m_severity = kSeverityWarning;
  SetWide(m_message, DescribeServerError(serverCode, name, description, data));
  return code;
}

// Returns 0 and leaves the object untouched when the answer reports no error, which includes a
// null node.
uint32_t ErrorInfo::CheckAnswerNode(const XmlNode* errorNode) {
  const int32_t code = errorNode ? errorNode->GetPathIntegerOr("ErrorCode", -1) : -1;
  if (code == 0) return 0;
  std::string name = TextOf(errorNode, "ErrorName");
  int32_t serverCode = code;
  // A missing ErrorCode reads as -1, so the name decides here. If ErrorName is empty, the text of
  // an "Error" element stands in for it. An empty name or "Ok" means success; anything else is
  // reported under 9999.
  if (code == -1 || code == -9999) {
    if (name.empty() && errorNode && errorNode->NameIs("Error") && errorNode->value) name = errorNode->value;
    if (name.empty() || name == "Ok") return 0;
    serverCode = 9999;
  }
  const std::string description = TextOf(errorNode, "ErrorDescription");
  const std::string data = TextOf(errorNode, "ErrorData");
  return SetServerError(serverCode, name.c_str(), description.c_str(), data.c_str());
}

// Splits a value such as "1500 NotFound The item is gone" into code 1500, name "NotFound" and
// description "The item is gone". An empty value, 0 or -9999 means no error.
uint32_t ErrorInfo::CheckErrorHeaderValue(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
  if (value.empty()) return 0;
  // strtol needs a terminated string, which a string_view does not promise. The end pointer and
  // the views made from it point into this copy.
  const std::string text(value);
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // If there is no leading number, or it is out of range, the whole value becomes the description
  // under 9999.
  if (end == text.c_str() || errno == ERANGE || parsed < -32768 || parsed > 65535)
    return SetServerError(9999, nullptr, text.c_str(), nullptr);
  const auto code = static_cast<int32_t>(parsed);
  if (code == 0 || code == -9999) return 0;
  std::string_view rest(end);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const size_t blank = rest.find(' ');
  const std::string name(rest.substr(0, blank));
  std::string description;
  if (blank != std::string_view::npos) {
    std::string_view after = rest.substr(blank);
    while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
    description.assign(after);
  }
  return SetServerError(code, name.c_str(), description.c_str(), nullptr);
}

// SetCode has to come before the new text, or that text would be moved into the detail. A null
// format leaves the message empty, and GetMessage then describes the code.
uint32_t ReportErrorV(ErrorInfo& error, uint32_t code, const char* format, FormatArgs args) {
  error.SetCode(code);
  std::u16string text;
  if (format) FormatTemplate(text, Utf8ToU16(format), KindFlags(args), args, true);
  error.SetMessageWide(text.c_str());
  return code;
}

uint32_t ReportKeyedErrorV(ErrorInfo& error, uint32_t code, const char* key, const char* english, FormatArgs args) {
  error.SetCode(code);
  std::u16string text;
  FormatTemplate(text, Utf8ToU16(MessageTextOr(key, english)), KindFlags(args), args);
  error.SetMessageWide(text.c_str());
  return code;
}

// Returns 1 if the error was written, 0 if there is none or it was reported before. A lead message
// takes the first line and the error follows indented; without one, a line number gets the error
// prefix instead.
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
  // The message log also receives the text when the severity is above 3 or no log was given. The
  // comparison prevents a double entry when the given log is the message log itself.
  if (kind > 3 || !log) {
    if (log != messageLog) LogAppendKind(messageLog, kind, text.c_str());
    if (kind > 3) ShowMessageLog();
  }
  error.MarkReported();
  return 1;
}
