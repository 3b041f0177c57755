#pragma once
// The client of the web service: a connection that posts SOAP requests
// (online/WebRequest.h) and reads the answer as an XML tree, a call that adds
// an error state and a log, the login loop that asks for the password again
// when the server refuses it, and the account operations.
//
// Security: the service is reached over https unless the user asked for
// plain http (the plain-http option, or an "http://" address given with
// "/server="). A refused certificate is an error reported with its own text;
// the call is never repeated over plain http, so the account never travels
// in clear because of an attacker in the middle.
//
// Answers: an answer that is not XML, nests deeper than the parser accepts or
// lacks the operation's Response element is error 13; a SOAP fault's text
// becomes the message of the transport's code; an "X-Error" header (any
// case) sets the server's error. The answer stays readable on the connection
// until its next request.
//
// Calls run on one thread at a time per connection; Cancel may come from any
// thread and ends a running request at once (12017).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/xml/XmlDocument.h"
#include "online/WebRequest.h"
#include "platform/WindowHandle.h"

class CGlobal;
class InternetConnection;
class HttpRequest;
class LogControl;

// The service's host when no "/server=" is given.
inline constexpr const char* kServiceHost = "services.zarquel.com";

// Results of the flows that told the user already (reported bit set).
inline constexpr uint32_t kResultCancelled = 0x80004C7;    // a refused prompt
inline constexpr uint32_t kResultLoginHandled = 0x8000056;  // login problem dealt with
inline constexpr uint32_t kResultNoAction = 0x8000525;      // the user chose to do nothing
inline constexpr uint32_t kResultNoSession = 0x8002EFD;     // no Internet session

// Upload thresholds: smaller bodies go as they are; a compressed body is
// sent only when it saves at least kUploadMinSaving bytes.
inline constexpr size_t kUploadGzipThreshold = 1900;
inline constexpr size_t kUploadMinSaving = 800;
// UploadFile flag: send the bytes as they are.
inline constexpr uint32_t kUploadNoCompression = 1;

// Plain http to the service's own host, only when the user asked for it:
// for this run (SetPlainHttpRequested), or by the stored option word's bit
// kOnlineOptionPlainHttp ("Options" of the account's section). Describing
// an error never sets it.
inline constexpr uint32_t kOnlineOptionPlainHttp = 0x2000;
void SetPlainHttpRequested(bool plain);
// The run's choice is forgotten: the stored option word decides again.
void ForgetPlainHttpChoice();
bool IsPlainHttpRequested();
// The stored option word (0 when none is stored) and its writing.
uint32_t GetOnlineOptionWord();
uint32_t SetOnlineOptionWord(uint32_t word);

// Where a call with a positive status mode shows its message: the program's
// start-up installs the main window's status bar (0 clears it).
using OnlineStatusFn = void (*)(uint32_t messageId);
OnlineStatusFn SetOnlineStatusHook(OnlineStatusFn hook);

// --- the password prompt

// Shows the account's password prompt with a lead text (UTF-8); true when
// the user confirmed (the account in memory then holds what was typed). The
// program's start-up installs the dialog; tests install their own.
using AccountPromptFn = bool (*)(const char* leadText);
AccountPromptFn SetAccountPasswordPrompt(AccountPromptFn prompt);
// The installed prompt; false without one.
bool PromptForPassword(const char* leadText);
// The prompts with the lead texts of the account's uses.
bool PromptPasswordForAccount();
bool PromptPasswordForProjectList();
bool PromptPasswordForInvitations();

class WebServiceConnection {
 public:
  // Connects (Connect); a failure is kept and returned by every request.
  explicit WebServiceConnection(HWND mainWindow = nullptr);
  virtual ~WebServiceConnection();
  WebServiceConnection(const WebServiceConnection&) = delete;
  WebServiceConnection& operator=(const WebServiceConnection&) = delete;

  // The "/server=" address when one is set (its path, when it begins with
  // "/", prefixes every request path), else the service's host over https
  // (port 443), or over http (port 80) when plain http was asked for.
  // 0 or the error.
  uint32_t Connect(ErrorInfo& error);
  void Close();
  bool IsSecure() const noexcept { return m_secureFlags != 0; }

  // Posts the envelope and reads the answer (see the file's comment): 0 or
  // the code, also set in error. The request is never sent again by itself.
  uint32_t PostRequest(const WebRequest& request, ErrorInfo& error);
  // PostRequest, then the answer's error node checked (ErrorInfo::
  // CheckAnswerNode). 0 or the code.
  uint32_t Invoke(const WebRequest& request, ErrorInfo& error);
  // Finds "<op>Response" under the envelope's body, its "Error" child and its
  // "<op>Result" (the Response itself when there is none). Null without a
  // Response.
  XmlNode* FindResult(const char* operation);

  XmlNode* GetResult() const noexcept { return m_result; }
  XmlNode* GetErrorNode() const noexcept { return m_errorNode; }
  XmlNode* GetResultElement(const char* name) const;
  const char* GetResultText(const char* name) const;
  const char* GetErrorData() const;
  XmlDocument& Answer() noexcept { return m_answer; }

  // Posts a file to "upload.ashx" with its name, time stamp (100 ns units
  // since 1601; null for none) and the account in headers; compressed when
  // that is worth it. The answer's root must be "ZarquelResult", whose error
  // node decides. 0 or the code.
  uint32_t UploadFile(const char16_t* name, const void* bytes, size_t length, const uint64_t* timestamp,
                      uint32_t flags, ErrorInfo& error);

  // From any thread: ends the running request at once.
  void Cancel() noexcept;
  // Tighter limits for connecting and for a whole request than the
  // session's (InternetConnection::LimitTime); they outlive a new Connect.
  void LimitTime(int32_t connectMs, int32_t totalMs) noexcept;

 protected:
  // The full path of a request: the prefix, one "/" and the endpoint.
  std::string RequestPath(const std::string& endpoint) const;
  uint32_t SendRequest(HttpRequest& request, const void* body, size_t length, ErrorInfo& error);

  HWND m_mainWindow;
  std::unique_ptr<InternetConnection> m_connection;
  uint32_t m_secureFlags = 0;
  uint32_t m_connectError = 0;
  std::string m_pathPrefix;
  XmlDocument m_answer;
  XmlNode* m_result = nullptr;
  XmlNode* m_errorNode = nullptr;
  // The request being sent, for Cancel from another thread; the lock keeps
  // it alive while Cancel reaches it.
  std::mutex m_runningLock;
  HttpRequest* m_running = nullptr;
  std::atomic<bool> m_cancelled{false};
  int32_t m_connectLimitMs = 0;
  int32_t m_totalLimitMs = 0;
};

class WebServiceCall : public WebServiceConnection {
 public:
  explicit WebServiceCall(LogControl* log = nullptr, HWND mainWindow = nullptr);

  ErrorInfo& Error() noexcept { return m_error; }
  LogControl* Log() const noexcept { return m_log; }
  // 0: message 90 into the log before each call; a positive message id: the
  // status bar; negative: nothing.
  void SetStatusMode(int32_t mode) noexcept { m_statusMode = mode; }

  // The error cleared, then WebServiceConnection::Invoke.
  uint32_t Invoke(const WebRequest& request);
  uint32_t InvokeWithStatus(const WebRequest& request);
  // Invoke; on a wrong password (server code 1002) and when mayPrompt, offers
  // to mail the password; on 1001 or 1002 the password in memory is
  // forgotten.
  uint32_t InvokeWithLoginCheck(const WebRequest& request, bool mayPrompt);
  // A dictionary message with its arguments and a line end, in a log kind.
  template <class... Args>
  void LogProgress(int32_t kind, uint32_t messageId, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
    LogProgressV(kind, messageId, FormatArgs(list, static_cast<int>(sizeof...(Args))));
  }
  void LogProgressV(int32_t kind, uint32_t messageId, FormatArgs args);

  // The document's data as a package holding "Data.xml", uploaded as it is
  // under the name. A failure is logged ("Error sending file ... to
  // recipient" when one is given, else "Unable to upload file"). 0, or the
  // code with the reported bit.
  uint32_t UploadDocument(const char16_t* name, CGlobal& document, const char16_t* recipient);
  // Sending a file to a user: the request (ended, with the account) is
  // invoked and the server's answer handled with the user (see the source
  // for the table of answers). 0, or a code with the reported bit.
  uint32_t SendToUser(WebRequest& request, const char16_t* fileName, const char16_t* senderEmail,
                      const char16_t* recipientEmail, const char16_t* sender);

 private:
  LogControl* m_log;
  ErrorInfo m_error;
  int32_t m_statusMode = 0;
};

// Completes the request with the account (AddUsageAndEnd) and invokes it;
// while the server refuses the login (1001, 1002) and a prompt is given, asks
// again and sends the same request with only the Email and Password texts
// replaced. A refused prompt ends with kResultCancelled (error marked
// reported). 0 or the code.
uint32_t SendWithLogin(WebRequest& request, const PasswordCallback& prompt, WebServiceCall& call);

// --- account operations
// `Login`: the error node only.
uint32_t LoginToService(WebServiceCall& call, const char16_t* user, const char16_t* password);
// `CreateAccount` for an email (stored as the account's email); the result
// is reported to the call's log (or a box when inBox). True when the server
// created it (100 or 101).
bool CreateAccount(WebServiceCall& call, const char16_t* email, const char* forOperation, bool inBox);
// `SendPassword`: mails the password of the account; true when sent.
bool RequestPasswordReminder(WebServiceCall& call, const char16_t* email, const char* forOperation,
                             bool inBox);
// `CreateFriendAccount` for a recipient; 0 or the code.
uint32_t CreateFriendAccount(WebServiceCall& call, const char16_t* sender, const char16_t* recipient);

// --- the error state's checks that need the transport

// The detail receives the server's reason for the last failed transfer of
// this thread (at most 260 bytes) and the code becomes that transfer's error
// (`code` when it has none). Returns the code.
uint32_t SetFromLastResponse(ErrorInfo& error, uint32_t code);
// The answer's "X-Error" header (any case) checked (ErrorInfo::
// CheckErrorHeaderValue). 0 or the server's code.
uint32_t CheckErrorHeader(ErrorInfo& error, const HttpRequest& request);
// The connection's error node checked (ErrorInfo::CheckAnswerNode).
uint32_t CheckAnswer(ErrorInfo& error, const WebServiceConnection& connection);

// Server code of a folded code, or 0 when the code is not a server code.
int32_t ServerCodeOf(uint32_t code);
