#pragma once
// The error state that online operations, the XML parser's callers and the
// file functions fill and then report: one numeric code of the program's
// error model (platform/Errors.h), a severity, a message, a detail line and a
// line number, and whether the user has been told already.
//
// This is the core that the foundation needs (the XML reader's codes, the
// line prefix, reporting to a log) with the web service's codes and answer
// checks, which need no transport; the web-service client (online/) adds the
// checks that read a transfer.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/services/Messages.h"
#include "foundation/text/TextBuffer.h"

class LogControl;
struct XmlNode;

// The XML reader's codes. C9, CA and D9 are warnings (severity 4): the text
// was read, but not as it claimed to be (C9, CA) or not to its end (D9).
enum : uint32_t {
  kXmlErrInvalidCharset = 0x48000C9,        // "#U" the encoding name
  kXmlErrCodePageUnavailable = 0x48000CA,   // "%d" code page, "#U" name
  kXmlErrClosingMismatch = 0x48000D2,       // "#U" closing text, "#U" open name, "%d" open line
  kXmlErrBadAttributeName = 0x48000D3,      // "#U" name
  kXmlErrMissingOpeningQuote = 0x48000D4,   // "#U" attribute name
  kXmlErrMissingClosingQuote = 0x48000D5,   // "#U" attribute name
  kXmlErrMissingValue = 0x48000D6,          // "#U" attribute name
  kXmlErrUnexpectedEnd = 0x48000D7,         // "%d" line
  kXmlErrCDataNotClosed = 0x48000D8,        // "%d" line
  kXmlWarnTruncated = 0x48000D9,            // "#U" open element, "%d" its line
  kXmlErrInvalidText = 0x48000DA,           // "#U" what was found
  kXmlErrTooDeep = 0x48000DB,               // "%d" the deepest nesting allowed
  kXmlErrRootMissing = 0x48000DC,
};

// The severities are the message kinds of the logs.
inline constexpr int32_t kSeverityWarning = 4;
inline constexpr int32_t kSeverityError = 5;

class ErrorInfo {
 public:
  ErrorInfo() = default;
  ErrorInfo(const ErrorInfo&) = delete;
  ErrorInfo& operator=(const ErrorInfo&) = delete;

  uint32_t GetCode() const noexcept { return m_code; }
  int32_t GetSeverity() const noexcept { return m_severity; }
  void SetSeverity(int32_t severity) noexcept { m_severity = severity; }
  // A positive line is put in front of the message once (GetMessage) and
  // then kept negated; a negative line means the message names it already.
  int32_t GetLine() const noexcept { return m_line; }
  void SetLine(int32_t line) noexcept { m_line = line; }
  bool IsReported() const noexcept { return (m_code & kReportedBit) != 0; }
  void MarkReported() noexcept {
    if (m_code) m_code |= kReportedBit;
  }
  // The message and the detail as UTF-16 buffers (wide convention).
  const TextBuffer& Message() const noexcept { return m_message; }
  TextBuffer& Detail() noexcept { return m_detail; }
  const char16_t* GetDetail() const noexcept;
  bool HasDetail() const noexcept { return m_detail.GetLength() >= 2 && m_detail.GetWideChars()[0] != 0; }

  // Code 0, line 0, message and detail emptied.
  void Clear() noexcept;
  // Nothing when the code equals the current one; otherwise the current
  // message (with its line prefix) moves into the detail, the message is
  // emptied, the code set and the severity made 5.
  void SetCode(uint32_t code);
  // The message as UTF-16 text (replacing it).
  void SetMessageWide(const char16_t* text);
  void SetMessageUtf8(const char* text);

  // SetCode, then the message of one of the XML reader's codes formatted
  // with its arguments (texts as UTF-8, numbers as numbers); the warnings get
  // severity 4. A code without a text is set without a message.
  template <class... Args>
  void SetXmlParseError(uint32_t code, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
    SetXmlParseErrorV(code, FormatArgs(list, static_cast<int>(sizeof...(Args))));
  }
  void SetXmlParseErrorV(uint32_t code, FormatArgs args);

  // The message text (UTF-16): an empty message is first filled with the
  // description of the code; a positive line is then put in front once as
  // "Error at line {0}: " (withErrorPrefix) or "Line {0}: " and negated.
  const char16_t* GetMessage(bool withErrorPrefix = true);

  // --- the web service's errors
  // SetCode((serverCode + 0x3000) | 0x6000000), severity 4 for server codes
  // 0 to 999, and the message DescribeServerError gives. Texts are UTF-8
  // (null for none). Returns the code.
  uint32_t SetServerError(int32_t serverCode, const char* name, const char* description, const char* data);
  // Reads "ErrorCode", "ErrorName", "ErrorDescription" and "ErrorData" under
  // an answer's error node (null: no node) and sets what they say: 0 (no
  // error, nothing set) or the folded server code.
  uint32_t CheckAnswerNode(const XmlNode* errorNode);
  // The value of an "X-Error" answer header: a signed decimal code, a blank,
  // a name, a blank and the text. Empty, "0" and "-9999" are no error; a value
  // that does not begin with a number is taken as the server's own text
  // (server code 9999), since the server said that something went wrong.
  uint32_t CheckErrorHeaderValue(std::string_view value);

  static constexpr uint32_t kReportedBit = 0x8000000;

 private:
  uint32_t m_code = 0;
  int32_t m_severity = kSeverityError;
  TextBuffer m_message;
  TextBuffer m_detail;
  int32_t m_line = 0;
};

// The standard description of a code (the reported bit left aside): empty
// for 0; HTTP statuses (bit 0x1000000) and web-service codes (bit 0x2000000)
// by their class; the dictionary message of GetErrorMessageId (path is the
// file the code is about, or null); the program's own codes by their
// messages; system codes in the C library's words when an errno value maps
// onto them, else the system table's; connection codes by our own texts or
// the certificate text; else "Error n - <Unknown Error>". Describing a code
// changes nothing else (no transport setting among them).
std::u16string DescribeErrorCode(uint32_t code, const char* path = nullptr);

// The text of a web-service error code: the dictionary message of the codes
// that have one, the server's own text for 9999, and for any other code
// except 0 and -9999 "description  (Quorvant Error code: name)"; then the
// data after a line break and a tab unless the text holds them already.
// Texts are UTF-8 (null for none).
std::u16string DescribeServerError(int32_t serverCode, const char* name, const char* description, const char* data);

// The dictionary message that describes a system or connection code, or 0.
// For the path codes (2, 3, 15, 161) a path whose top-level folder or drive
// does not exist gives the invalid-drive message; for 5 an existing path
// that cannot be written gives the read-only message. path may be null.
uint32_t GetErrorMessageId(uint32_t code, const char* path = nullptr);

// Our own short text of a connection code (12000-12200), or null.
const char* InternetErrorText(uint32_t code);

// The text of the connection codes that stand for a refused certificate or
// a dropped secure connection (12031, 12037, 12038, 12169); HasCertificateText
// tells them. The English is the fallback of the "msgCertificateInvalid"
// message; CertificateErrorText answers the current language's.
inline constexpr const char* kCertificateErrorText =
    "The encryption certificate is considered invalid by your computer. Please try again one more time.";
bool HasCertificateText(uint32_t code);
const char* CertificateErrorText();

// The "Messages" text of a key in the current language, else the built-in
// English given (so a program without its dictionary still says it).
const char* MessageTextOr(const char* key, const char* english);

// SetCode, then the message formatted from the program's 8-bit directives
// ("#U", "#W", "#A", "%d"...). Returns the code.
uint32_t ReportErrorV(ErrorInfo& error, uint32_t code, const char* format, FormatArgs args);
template <class... Args>
uint32_t ReportError(ErrorInfo& error, uint32_t code, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return ReportErrorV(error, code, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// SetCode, then the message of a dictionary key ("{n}" form; english when
// no language has it) filled in with the arguments. Returns the code.
uint32_t ReportKeyedErrorV(ErrorInfo& error, uint32_t code, const char* key, const char* english, FormatArgs args);
template <class... Args>
uint32_t ReportKeyedError(ErrorInfo& error, uint32_t code, const char* key, const char* english,
                          const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return ReportKeyedErrorV(error, code, key, english, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// Writes an error to a log unless its code is 0 or it was reported already:
// the lead message (a dictionary message with its arguments, when leadId is
// not 0) and "\n\t", the message (with "Error at line" without a lead, "Line"
// with one), a line break, and the detail after a tab when there is one. The
// text goes to the log in the colour of the severity; an error above
// severity 3 also goes to the Message Log (a null log writes to the Message
// Log only) and shows it. The error is marked reported. Returns 1 when
// something was written, else 0.
int ReportErrorToLogV(ErrorInfo& error, LogControl* log, uint32_t leadId, FormatArgs args);
inline int ReportErrorToLog(ErrorInfo& error, LogControl* log) { return ReportErrorToLogV(error, log, 0, {}); }
template <class... Args>
int ReportErrorToLog(ErrorInfo& error, LogControl* log, uint32_t leadId, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return ReportErrorToLogV(error, log, leadId, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
