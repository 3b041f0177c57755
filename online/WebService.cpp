/*
 * Sends requests and files to the web service and turns its answers into error codes, messages and
 * follow-up questions. WebServiceConnection owns the connection and the last answer: PostRequest
 * or UploadFile fills m_answer, and m_result and m_errorNode then point into it until the next
 * request. WebServiceCall adds its own error, the log and the status display. Above it,
 * SendWithLogin repeats a refused login with a new password, and the account functions and
 * SendToUser act on the server's numbers, which ServerCodeOf takes out of the error code. The
 * password prompt, status hook and plain http choice are shared by all connections.
 */
#include "online/WebService.h"

#include <cstring>
#include <string>
#include <string_view>

#include "document/Global.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/storage/Gzip.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/OnlineWindowHooks.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "platform/WinTypes.h"

namespace {

// -1: the stored option word decides; 0 or 1: this run's choice.
std::atomic<int> g_plainHttp{-1};
// Atomic, so that a hook can be exchanged on one thread while another loads it. Null means that
// none is installed, which the users of both hooks test for.
std::atomic<OnlineStatusFn> g_statusHook{nullptr};
std::atomic<AccountPromptFn> g_prompt{nullptr};

constexpr const char* kCorruptAnswer = "The response from server invoking web method '{0}' is corrupted or unknown format";
constexpr const char* kCorruptUpload = "The response from server uploading file '{0}' corrupted or unknown format";

// Message identifiers of the dictionary (localisation/TranslationTables.cpp).
enum : uint32_t {
  // The numbers are keys into the dictionary, so a constant can be renamed but its value must stay
  // in step with the tables there.
  kMsgUploadFailed = 25,
  kMsgFileExistsUpdate = 29,
  kMsgConnecting = 90,
  kMsgEmailNotValid = 92,
  kMsgEmailUnknownCreate = 93,
  kMsgRecipientUnknownSend = 94,
  kMsgNoActionAccount = 97,
  kMsgNoActionFileExists = 98,
  kMsgUploading = 99,
  kMsgCreatingAccount = 100,
  kMsgAccountCreated = 101,
  kMsgAccountCreateError = 102,
  kMsgPasswordResend = 110,
  kMsgPasswordSent = 111,
  kMsgPasswordSendError = 112,
  kMsgErrorSendingFile = 120,
};

// The local part of a name ("Envelope" of "soap:Envelope"), so that any
// prefix the service binds to the SOAP namespace is accepted.
bool LocalNameIs(const XmlNode* node, const char* local) {
  if (!node || !node->name) return false;
  const char* colon = std::strrchr(node->name, ':');
  return XmlNamesEqual(colon ? colon + 1 : node->name, local);
}

XmlNode* ChildByLocalName(const XmlNode* node, const char* local) {
  if (!node) return nullptr;
  for (XmlNode* child = node->firstChild; child; child = child->next)
    if (!child->IsComment() && LocalNameIs(child, local)) return child;
  return nullptr;
}

// The envelope's body: the root when it is the envelope.
XmlNode* EnvelopeBody(XmlDocument& answer) {
  XmlNode* root = answer.Root();
  if (!LocalNameIs(root, "Envelope")) return nullptr;
  return ChildByLocalName(root, "Body");
}

// The text of a SOAP fault ("Body.Fault.Reason.Text"), or null.
const char* FaultText(XmlDocument& answer) {
  // Each step accepts a null node and passes null on, so an answer without a body, fault or reason
  // needs no test of its own and ends as null here.
  XmlNode* node = ChildByLocalName(ChildByLocalName(EnvelopeBody(answer), "Fault"), "Reason");
  node = ChildByLocalName(node, "Text");
  return node && node->value && *node->value ? node->value : nullptr;
}

uint32_t ParseAnswer(XmlDocument& answer) {
  ErrorInfo parse;
  if (!answer.HasText()) return err::InvalidData;
  const uint32_t rc = answer.Parse(parse);
  // The root is looked at only after a successful parse. A parse error and a nameless root both
  // become InvalidData, so callers need to test for zero alone.
  return rc == 0 && answer.Root()->HasName() ? 0 : err::InvalidData;
}

std::string Utf8(const char16_t* text) { return U16ToUtf8(text ? text : u""); }

void SetWideText(TextBuffer& buffer, const std::u16string& text) {
  buffer.Clear();
  buffer.AppendWideString(text.c_str());
  buffer.TerminateWide();
}

// True for the two answers that a new email or password can cure; SendWithLogin repeats its
// request only for these.
bool IsLoginRefused(uint32_t code) {
  const int32_t server = ServerCodeOf(code);
  return server == 1001 || server == 1002;
}

}  // namespace

// Takes the server's own number out of an error code, or 0 when the code did not come from the
// service. The number sits in the low 16 bits, moved up by 0x3000 so that negative ones fit too:
// 0x33EA gives 0x3EA, which is 1002, and 0x2BAA gives -0x456, which is -1110. The cast to 16
// signed bits brings the minus sign back. The reported bit is removed first, so a code reads the
// same before and after it was shown.
int32_t ServerCodeOf(uint32_t code) {
  code &= ~ErrorInfo::kReportedBit;
  if ((code & 0x7000000) != err::WebServiceFlag) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>((code & 0xFFFF) - 0x3000));
}

// Prefers the code kept with the last response and falls back to the caller's `code` when that is
// zero. At most 260 bytes of the response text go into the error's detail.
uint32_t SetFromLastResponse(ErrorInfo& error, uint32_t code) {
  std::string text;
  const uint32_t last = InternetSession::GetLastResponseText(text);
  if (text.size() > 260) text.resize(260);
  const uint32_t result = last ? last : code;
  error.SetCode(result);
  SetWideText(error.Detail(), Utf8ToU16(text));
  return result;
}

uint32_t CheckErrorHeader(ErrorInfo& error, const HttpRequest& request) {
  return error.CheckErrorHeaderValue(request.QueryHeader("X-Error", 1000));
}

uint32_t CheckAnswer(ErrorInfo& error, const WebServiceConnection& connection) {
  return error.CheckAnswerNode(connection.GetErrorNode());
}

void SetPlainHttpRequested(bool plain) { g_plainHttp = plain ? 1 : 0; }
void ForgetPlainHttpChoice() { g_plainHttp = -1; }
bool IsPlainHttpRequested() {
  // Loaded once, so that the test and the answer use the same value even if the choice changes in
  // between. Without a choice for this run, the stored option word decides.
  const int chosen = g_plainHttp.load();
  if (chosen >= 0) return chosen != 0;
  return (GetOnlineOptionWord() & kOnlineOptionPlainHttp) != 0;
}

uint32_t GetOnlineOptionWord() {
  uint32_t word = 0;
  HKEY key = GetSectionKey(kAccountSection, false);
  // A section or value that cannot be read counts as a word with no option set, so callers cannot
  // tell it from a stored 0.
  if (!key || !RegReadDword(key, "Options", word)) return 0;
  return word;
}

uint32_t SetOnlineOptionWord(uint32_t word) {
  HKEY key = GetSectionKey(kAccountSection, true);
  return key ? RegWriteDword(key, "Options", word) : err::InvalidHandle;
}

// Gives back the hook that was installed before, so that a caller can put it back when it is done.
OnlineStatusFn SetOnlineStatusHook(OnlineStatusFn hook) { return g_statusHook.exchange(hook); }

AccountPromptFn SetAccountPasswordPrompt(AccountPromptFn prompt) { return g_prompt.exchange(prompt); }

bool PromptForPassword(const char* leadText) {
  AccountPromptFn prompt = g_prompt.load();
  // Without an installed prompt the answer is false, the same as when the user refuses.
  return prompt && prompt(leadText);
}

bool PromptPasswordForAccount() {
  return PromptForPassword(
      MessageTextOr("txtPasswordForAccount", "Zarquel needs your password to access your online account."));
}
bool PromptPasswordForProjectList() {
  return PromptForPassword(MessageTextOr(
      "txtPasswordForProjectList",
      "Zarquel needs your password to list the collaboration projects you are allowed to join."));
}
bool PromptPasswordForInvitations() {
  return PromptForPassword(MessageTextOr(
      "txtPasswordForInvitations",
      "Zarquel needs your password to determine if you have permission to send invitations to other users to join "
      "the collaboration project."));
}

// ---------------------------------------------------------------------------
// WebServiceConnection

WebServiceConnection::WebServiceConnection(HWND mainWindow) : m_mainWindow(mainWindow) {
  // The local error is dropped, since a constructor cannot return it. Connect keeps the code in
  // m_connectError, and PostRequest and UploadFile report it when they find no connection.
  ErrorInfo error;
  Connect(error);
}

WebServiceConnection::~WebServiceConnection() { Close(); }

void WebServiceConnection::Close() { m_connection.reset(); }

// Opens the connection anew, dropping an earlier one. A server override comes first, then the
// choice of plain http on port 80, and https on port 443 otherwise. m_secureFlags is set here and
// added to every later request, so it must match the way the connection was opened. Returns 0 or
// the code that it also keeps in m_connectError.
uint32_t WebServiceConnection::Connect(ErrorInfo& error) {
  Close();
  m_connectError = 0;
  m_pathPrefix.clear();
  const std::string server = InternetSession::GetServerOverride();
  if (!server.empty()) {
    std::string path;
    uint32_t secure = 0;
    m_connection = InternetSession::ConnectUrl(server, secure, path, error);
    // An address given as https stays https whatever its port.
    std::string_view text(server);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.size() >= 6 && (text.substr(0, 6) == "https:" || text.substr(0, 6) == "HTTPS:"))
      secure |= kInternetFlagSecure;
    m_secureFlags = secure;
    // Only a path that starts with a slash serves as prefix; RequestPath relies on this to build
    // an absolute path.
    if (!path.empty() && path.front() == '/') m_pathPrefix = path;
    InternetSession::SetPathPrefix(m_pathPrefix);
  } else if (IsPlainHttpRequested()) {
    m_secureFlags = 0;
    uint32_t code = 0;
    m_connection = InternetSession::ConnectHost(kServiceHost, 80, &code);
    if (!m_connection) error.SetCode(code ? code : err::InternetNotAvailable);
  } else {
    m_secureFlags = kInternetFlagSecure;
    uint32_t code = 0;
    m_connection = InternetSession::ConnectHost(kServiceHost, 443, &code);
    if (!m_connection) error.SetCode(code ? code : err::InternetNotAvailable);
  }
  // A failure must not look like success: when the error holds no code, InternetNotAvailable
  // stands in, so m_connectError is nonzero whenever there is no connection.
  if (!m_connection) m_connectError = error.GetCode() ? error.GetCode() : err::InternetNotAvailable;
  // The limits live in members because each new connection has to be given them again.
  if (m_connection) m_connection->LimitTime(m_connectLimitMs, m_totalLimitMs);
  return m_connectError;
}

void WebServiceConnection::LimitTime(int32_t connectMs, int32_t totalMs) noexcept {
  m_connectLimitMs = connectMs;
  m_totalLimitMs = totalMs;
  if (m_connection) m_connection->LimitTime(connectMs, totalMs);
}

// An endpoint with a leading slash is taken as it is and skips the prefix. Otherwise prefix and
// endpoint are joined with one slash between them: "/test" and "/test/" both give "/test/ws.asmx",
// and an empty prefix gives "/ws.asmx".
std::string WebServiceConnection::RequestPath(const std::string& endpoint) const {
  if (!endpoint.empty() && endpoint.front() == '/') return endpoint;
  std::string path = m_pathPrefix.empty() ? std::string("/") : m_pathPrefix;
  if (path.back() != '/') path += '/';
  return path + endpoint;
}

void WebServiceConnection::Cancel() noexcept {
  // The flag is set before m_running is looked at, while SendRequest sets m_running before it
  // looks at the flag. Whichever thread comes first, one of the two sees the other and the request
  // is cancelled; turning either order round would leave a gap.
  m_cancelled = true;
  if (m_connection) m_connection->Cancel();
  // Held during the call as well, so that SendRequest cannot clear m_running and let its caller
  // destroy the request while it is being cancelled here.
  std::lock_guard<std::mutex> hold(m_runningLock);
  if (m_running) m_running->Cancel();
}

uint32_t WebServiceConnection::SendRequest(HttpRequest& request, const void* body, size_t length, ErrorInfo& error) {
  {
    std::lock_guard<std::mutex> hold(m_runningLock);
    m_running = &request;
  }
  if (m_cancelled) request.Cancel();
  const uint32_t rc = request.Send(body, length, error, m_answer.Text());
  {
    // The request is a local object of the caller, so the pointer must be gone before this method
    // returns, after a failure too.
    std::lock_guard<std::mutex> hold(m_runningLock);
    m_running = nullptr;
  }
  // The reported bit is masked out, as the test expects the bare code.
  if (rc && err::IsCertificateError(rc & ~ErrorInfo::kReportedBit)) {
    // The connection's refusal says why in the certificate's own words; the
    // request is not repeated over plain http.
    error.SetMessageUtf8(CertificateErrorText());
  }
  return rc;
}

// Sends the finished envelope and makes sure that the answer has the right shape: 0 means that the
// operation's response was found, not that the service did what was asked. Invoke checks the
// service's own error afterwards.
uint32_t WebServiceConnection::PostRequest(const WebRequest& request, ErrorInfo& error) {
  // Both pointers lead into m_answer, so they are reset before its nodes are cleared.
  m_result = nullptr;
  m_errorNode = nullptr;
  m_answer.Clear();
  if (!m_connection) {
    error.SetCode(m_connectError ? m_connectError : err::InternetNotAvailable);
    return error.GetCode();
  }
  HttpRequest http;
  if (!http.Open(*m_connection, RequestPath(request.Endpoint()), kHttpPostFlags | m_secureFlags)) {
    error.SetCode(err::InternetInvalidUrl);
    return error.GetCode();
  }
  http.SetContentType("text/xml; charset=utf-8");
  const std::string_view body = request.View();
  uint32_t rc = SendRequest(http, body.data(), body.size(), error);
  if (rc) {
    // A SOAP fault says in words what went wrong on the server.
    if (ParseAnswer(m_answer) == 0) {
      if (const char* fault = FaultText(m_answer)) error.SetMessageUtf8(fault);
    }
    error.SetCode(rc);
    return rc;
  }
  // Looked at before the body, so that an error named in the header is reported as such even when
  // the body cannot be parsed.
  if (const uint32_t refused = CheckErrorHeader(error, http)) return refused;
  // FindResult is needed for more than the test: it sets m_result and m_errorNode for CheckAnswer
  // and the GetResult methods.
  if (ParseAnswer(m_answer) != 0 || !FindResult(request.Operation().c_str()))
    return ReportKeyedError(error, err::InvalidData, "msgWebMethodAnswerCorrupt", kCorruptAnswer,
                            request.Operation().c_str());
  return 0;
}

uint32_t WebServiceConnection::Invoke(const WebRequest& request, ErrorInfo& error) {
  const uint32_t rc = PostRequest(request, error);
  if (rc) return rc;
  return CheckAnswer(error, *this);
}

// Looks for "<operation>Response" in the body and "<operation>Result" inside it, for Login
// "LoginResponse" and "LoginResult". An answer without the inner element uses the response itself
// as result. The error node is the response's "Error", else the result's, else the result itself,
// so it is set whenever a result is returned. A missing body or response leaves both members null.
XmlNode* WebServiceConnection::FindResult(const char* operation) {
  m_result = nullptr;
  m_errorNode = nullptr;
  XmlNode* body = EnvelopeBody(m_answer);
  if (!body || !operation) return nullptr;
  const std::string op(operation);
  XmlNode* response = body->FindChild((op + "Response").c_str());
  if (!response) return nullptr;
  m_errorNode = response->FindChild("Error");
  m_result = response->FindChild((op + "Result").c_str());
  if (!m_result) m_result = response;
  if (!m_errorNode) {
    m_errorNode = m_result->FindChild("Error");
    if (!m_errorNode) m_errorNode = m_result;
  }
  return m_result;
}

XmlNode* WebServiceConnection::GetResultElement(const char* name) const {
  return m_result ? m_result->FindChild(name) : nullptr;
}

// A missing element and an empty one both give "", so the caller need not test for null. The text
// belongs to m_answer and must be copied if it is needed after the next request.
const char* WebServiceConnection::GetResultText(const char* name) const {
  const XmlNode* node = GetResultElement(name);
  return node && node->value ? node->value : "";
}

const char* WebServiceConnection::GetErrorData() const {
  const char* data = m_errorNode ? m_errorNode->GetChildValue("ErrorData") : nullptr;
  return data ? data : "";
}

// Posts the bytes as they are, not in an envelope; name, time and account travel as headers. The
// answer is a plain "ZarquelResult" document, so the SOAP helpers are not used on it. A null
// timestamp leaves its header out.
uint32_t WebServiceConnection::UploadFile(const char16_t* name, const void* bytes, size_t length,
                                          const uint64_t* timestamp, uint32_t flags, ErrorInfo& error) {
  m_result = nullptr;
  m_errorNode = nullptr;
  m_answer.Clear();
  if (!m_connection) {
    error.SetCode(m_connectError ? m_connectError : err::InternetNotAvailable);
    return error.GetCode();
  }
  HttpRequest http;
  if (!http.Open(*m_connection, RequestPath("upload.ashx"), kHttpPostFlags | m_secureFlags)) {
    error.SetCode(err::InternetInvalidUrl);
    return error.GetCode();
  }
  std::string fileName = Utf8(name);
  for (char& c : fileName)
    if (c == '/') c = '\\';
  http.AddHeader("X-FileName", fileName);
  if (timestamp) {
    // Sixteen digits and the ending zero: the 64-bit time is written with leading zeros at full
    // width.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(*timestamp));
    http.AddHeader("X-TimestampWin32", hex);
  }
  const std::u16string email = GetAccountEmail();
  if (!email.empty()) http.AddHeader("L", U16ToUtf8(email));
  if (GetAccountPassword().empty()) PromptPasswordForAccount();
  const std::u16string password = GetAccountPassword();
  if (!password.empty()) http.AddHeader("P", U16ToUtf8(password));

  // Declared outside the test below because `body` may point into it until the request is sent.
  TextBuffer packed;
  const void* body = bytes;
  size_t bodyLength = length;
  uint64_t saved = 0;
  const char* type = "application/binary/octet-stream";
  // The order matters: the size is known to fit 32 bits before the cast, and the packing is tried
  // only after the cheap tests. The packed form is used only when it saves at least
  // kUploadMinSaving bytes; otherwise the original bytes are sent and `saved` stays 0.
  if (length >= kUploadGzipThreshold && !(flags & kUploadNoCompression) && length < size_t(INT32_MAX) &&
      SetGzip(packed, bytes, static_cast<int32_t>(length)) &&
      static_cast<size_t>(packed.GetLength()) + kUploadMinSaving <= length) {
    body = packed.CStr();
    bodyLength = static_cast<size_t>(packed.GetLength());
    saved = length - bodyLength;
    type = "application/x-gzip-compressed";
  }
  http.SetContentType(type);
  const uint32_t rc = SendRequest(http, body, bodyLength, error);
  if (rc) return rc;
  if (ParseAnswer(m_answer) != 0 || !m_answer.Root()->NameIs("ZarquelResult"))
    return ReportKeyedError(error, err::InvalidData, "msgUploadAnswerCorrupt", kCorruptUpload, name);
  // The root carries the result and the error alike, so the GetResult methods and GetErrorData
  // work after an upload too.
  m_result = m_errorNode = m_answer.Root();
  const uint32_t checked = error.CheckAnswerNode(m_errorNode);
  if (checked) return checked;
  // Counted only once the server has accepted the file, so a refused upload changes neither
  // number.
  InternetSession::Counters().filesUploaded += 1;
  InternetSession::Counters().bytesSavedByCompression += saved;
  return 0;
}

// ---------------------------------------------------------------------------
// WebServiceCall

WebServiceCall::WebServiceCall(LogControl* log, HWND mainWindow) : WebServiceConnection(mainWindow), m_log(log) {}

uint32_t WebServiceCall::Invoke(const WebRequest& request) {
  // Prompts and questions come between calls, never under the cursor.
  OnlineBusyCursor busy;
  m_error.Clear();
  return WebServiceConnection::Invoke(request, m_error);
}

uint32_t WebServiceCall::InvokeWithStatus(const WebRequest& request) {
  // The hook is loaded once, so that the closing call with 0 goes to the same function as the
  // opening one. A mode above 0 is handed to the hook, 0 writes a line to the log, and a negative
  // mode shows nothing.
  const OnlineStatusFn status = m_statusMode > 0 ? g_statusHook.load() : nullptr;
  if (m_statusMode == 0) LogProgress(2, kMsgConnecting);
  if (status) status(static_cast<uint32_t>(m_statusMode));
  const uint32_t rc = Invoke(request);
  if (status) status(0);
  return rc;
}

void WebServiceCall::LogProgressV(int32_t kind, uint32_t messageId, FormatArgs args) {
  std::u16string text = FormatMessageText(messageId, static_cast<uint32_t>(args.count) | MSGF_KIND_WIDE, args);
  text += u"\n";
  // Without a log of its own the call writes to the program's message log.
  LogAppendKind(m_log ? m_log : GetMessageLogEdit(), kind, text.c_str());
}

uint32_t WebServiceCall::InvokeWithLoginCheck(const WebRequest& request, bool mayPrompt) {
  uint32_t rc = Invoke(request);
  const int32_t server = ServerCodeOf(rc);
  if (server == 1002 && mayPrompt) {
    const int answer = ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, kMsgPasswordResend, 0);
    if (answer == IDYES) {
      // A separate call object, because the reminder's request would clear m_error, which still
      // describes the refusal.
      WebServiceCall reminder(m_log, m_mainWindow);
      RequestPasswordReminder(reminder, GetAccountEmail().c_str(), request.Operation().c_str(), false);
      m_error.MarkReported();
      rc = kResultLoginHandled;
    }
  }
  // Tests the number saved from the first answer, as `rc` may have become kResultLoginHandled by
  // now. The refused password is dropped whatever the user chose, so it is not used again.
  if (server == 1001 || server == 1002) ForgetPassword();
  return rc;
}

// Completes the request with the account block and sends it, asking for a new password as long as
// the login is refused. The caller must have called Begin and added the parameters but not End,
// since the closing tags are written here. The first refusal leads straight to the prompt; from
// the second on, the user is first offered the password by mail. Success, any other error or a
// cancelled question or prompt ends the loop, and without a prompt the refusal is returned at
// once.
uint32_t SendWithLogin(WebRequest& request, const PasswordCallback& prompt, WebServiceCall& call) {
  if (!request.AddUsageAndEnd(prompt)) {
    // The error gets the code without the reported bit and is then marked, while the returned
    // value carries its own.
    call.Error().SetCode(kResultCancelled & ~ErrorInfo::kReportedBit);
    call.Error().MarkReported();
    return kResultCancelled;
  }
  uint32_t rc = call.Invoke(request);
  bool first = true;
  while (IsLoginRefused(rc) && prompt) {
    ForgetPassword();
    if (!first) {
      // Refused again: the user may have the password mailed before trying
      // once more.
      const int answer = ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, kMsgPasswordResend, 0);
      if (answer == IDCANCEL) {
        call.Error().MarkReported();
        return kResultCancelled;
      }
      if (answer == IDYES) {
        WebServiceCall reminder(call.Log());
        RequestPasswordReminder(reminder, GetAccountEmail().c_str(), request.Operation().c_str(), true);
      }
    }
    first = false;
    if (!prompt()) {
      call.Error().MarkReported();
      return kResultCancelled;
    }
    // The envelope is already closed, so only the two account texts are exchanged; the parameters
    // go out again unchanged.
    request.ReplaceAccountTexts(GetAccountEmail().c_str(), GetAccountPassword().c_str());
    rc = call.Invoke(request);
  }
  return rc;
}

// ---------------------------------------------------------------------------
// Account operations

uint32_t LoginToService(WebServiceCall& call, const char16_t* user, const char16_t* password) {
  WebRequest request;
  request.Begin("Login");
  request.AddParamWide("Username", user);
  request.AddParamWide("Password", password);
  // End and not AddUsageAndEnd: the name and password to be tried are parameters here, and the
  // account in memory plays no part.
  request.End();
  return call.Invoke(request);
}

namespace {

// A success text with the junk-mail hint, to the log in kind 3 or a box.
void TellSuccess(WebServiceCall& call, uint32_t messageId, const std::u16string& email, bool inBox) {
  const FormatArg args[] = {FormatArg(email.c_str())};
  std::u16string text = FormatMessageText(messageId, 1 | MSGF_KIND_WIDE, FormatArgs(args, 1));
  // A dictionary without the hint gives the bare message.
  if (const char* hint = GetDictionaryText("Messages", "txtCheckFolderJunkMail")) {
    text += u"  ";
    text += Utf8ToU16(hint);
  }
  if (inBox) {
    AppMessageBox(MB_OK | MB_ICONINFORMATION, text);
  } else {
    text += u"\n";
    LogAppendKind(call.Log() ? call.Log() : GetMessageLogEdit(), 3, text.c_str());
  }
}

// A failure with a lead message, to the log or a warning box.
void TellFailure(WebServiceCall& call, uint32_t leadId, const std::u16string& email, bool inBox) {
  // Nothing to tell when there is no error or the user has seen it already; this keeps one failure
  // from being shown twice.
  if (call.Error().GetCode() == 0 || call.Error().IsReported()) return;
  if (!inBox) {
    ReportErrorToLog(call.Error(), call.Log(), leadId, email.c_str());
    return;
  }
  const FormatArg args[] = {FormatArg(email.c_str())};
  std::u16string text = FormatMessageText(leadId, 1 | MSGF_KIND_WIDE, FormatArgs(args, 1));
  text += u"\n";
  text += call.Error().GetMessage(true);
  if (call.Error().HasDetail()) {
    text += u"\n";
    text += call.Error().GetDetail();
  }
  AppMessageBox(MB_OK | MB_ICONWARNING, text);
  call.Error().MarkReported();
}

}  // namespace

bool CreateAccount(WebServiceCall& call, const char16_t* email, const char* forOperation, bool inBox) {
  const std::u16string address = email ? email : u"";
  // Saved before the request is built, because AddUsageAndEnd writes the email from the account in
  // memory.
  SaveAccountEmail(address.c_str());
  WebRequest request;
  request.Begin("CreateAccount");
  request.AddParam("Username", "");
  request.AddParam("For", forOperation);
  // No prompt is given, so the request goes out with whatever password is stored, or with an empty
  // one.
  request.AddUsageAndEnd(nullptr);
  call.Invoke(request);
  const int32_t server = ServerCodeOf(call.Error().GetCode());
  // Success arrives as a server number too: 100 when the password was mailed, 101 when the account
  // was made. The result of Invoke alone would read as a failure, so the code is taken from the
  // error, which is cleared after the message.
  if (server == 100 || server == 101) {
    TellSuccess(call, server == 100 ? kMsgPasswordSent : kMsgAccountCreated, address, inBox);
    call.Error().Clear();
    return true;
  }
  if (call.Error().GetCode() == 0) call.Error().SetCode(err::InvalidData);  // no code at all: not created
  if (server == -1110) {
    // The address itself was refused: say which.
    const FormatArg args[] = {FormatArg(address.c_str())};
    call.Error().SetMessageWide(FormatMessageText(kMsgEmailNotValid, 1 | MSGF_KIND_WIDE, FormatArgs(args, 1)).c_str());
  }
  TellFailure(call, kMsgAccountCreateError, address, inBox);
  return false;
}

// Asks the service to mail the password of `email`. Both 0 and the server's 100 count as sent. The
// address goes in as a parameter and is not saved as the account's, unlike in CreateAccount.
bool RequestPasswordReminder(WebServiceCall& call, const char16_t* email, const char* forOperation, bool inBox) {
  const std::u16string address = email ? email : u"";
  WebRequest request;
  request.Begin("SendPassword");
  request.AddParamWide("Username", address.c_str());
  request.AddParam("For", forOperation);
  request.AddUsageAndEnd(nullptr);
  const uint32_t rc = call.Invoke(request);
  if (rc != 0 && ServerCodeOf(rc) != 100) {
    TellFailure(call, kMsgPasswordSendError, address, inBox);
    return false;
  }
  call.Error().Clear();
  TellSuccess(call, kMsgPasswordSent, address, inBox);
  return true;
}

uint32_t CreateFriendAccount(WebServiceCall& call, const char16_t* sender, const char16_t* recipient) {
  WebRequest request;
  request.Begin("CreateFriendAccount");
  // A null sender is treated as empty and gives "'s Friend".
  const std::u16string name = std::u16string(sender ? sender : u"") + u"'s Friend";
  request.AddParamWide("FirstName", name.c_str());
  request.AddParamWide("Email", recipient);
  request.AddUsageAndEnd(nullptr);
  // The bare code is returned with nothing shown; the caller must know that 101 means that the
  // account was made.
  return call.Invoke(request);
}

uint32_t WebServiceCall::UploadDocument(const char16_t* name, CGlobal& document, const char16_t* recipient) {
  m_error.Clear();
  TextBuffer xml;
  TextBuffer package;
  // The recipient opens the package as a saved document.
  document.AssignMissingIds();
  uint32_t rc = WriteDocument(document, xml, 0);
  // Each step runs only if the one before it worked, so `rc` holds the first failure and a
  // half-made package is not sent.
  if (rc == kWriteOk && !MakeDocumentPackage(package, xml)) rc = err::NotEnoughMemory;
  if (rc != kWriteOk) m_error.SetCode(rc);
  else
    rc = UploadFile(name, package.CStr(), static_cast<size_t>(package.GetLength()), nullptr, kUploadNoCompression,
                    m_error);
  if (rc == 0) return 0;
  if (recipient && *recipient) {
    ReportErrorToLog(m_error, m_log, kMsgErrorSendingFile, name, recipient);
  } else {
    ReportErrorToLog(m_error, m_log, kMsgUploadFailed, name);
  }
  // The failure is in the log by now; the bit tells the caller not to show it again.
  return rc | ErrorInfo::kReportedBit;
}

// The answers of the server to a file sent to a user, and what follows:
//   0     sent
//   105   the file is there already: Yes updates it (0), else nothing (98)
//   1001  the sender has no account: Yes creates it (the user then reads
//         the mail), else nothing (97)
//   1002  wrong password: Yes mails it, No reports the refusal
//   1031  the recipient has no account: Yes creates a friend account and
//         sends again, No leaves it (97)
//   other reported to the log
uint32_t WebServiceCall::SendToUser(WebRequest& request, const char16_t* fileName, const char16_t* senderEmail,
                                    const char16_t* recipientEmail, const char16_t* sender) {
  if (!InternetSession::Open()) return kResultNoSession;
  const char16_t* recipient = recipientEmail ? recipientEmail : u"";
  const char16_t* senderAddress = senderEmail ? senderEmail : u"";
  // A friend account is made once; a server that keeps answering 1031 after
  // it does not make the flow loop.
  bool friendMade = false;
  // The same finished request is sent on each round. Only the creation of a friend account leads
  // to another round, and friendMade allows that once, so the file is sent at most twice.
  for (;;) {
    LogProgress(2, kMsgUploading, fileName, recipient);
    const uint32_t rc = Invoke(request);
    if (rc == 0) return 0;
    switch (ServerCodeOf(rc)) {
      case 105:
        if (ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, kMsgFileExistsUpdate, 1 | MSGF_KIND_WIDE, fileName) ==
            IDYES)
          return 0;
        LogProgress(3, kMsgNoActionFileExists, fileName);
        m_error.MarkReported();
        return rc | ErrorInfo::kReportedBit;
      case 1001:
        if (ShowMessage(MB_YESNO | MB_ICONQUESTION, kMsgEmailUnknownCreate, 1 | MSGF_KIND_WIDE, senderAddress) ==
            IDYES) {
          LogProgress(2, kMsgCreatingAccount, senderAddress);
          WebServiceCall create(m_log, m_mainWindow);
          // The file is not sent again here, since the user first needs the password from the
          // mail. When the account could not be made, the flow goes on below as if the user had
          // said No.
          if (CreateAccount(create, senderAddress, "SendToUser", false)) return kResultLoginHandled;
        }
        LogProgress(3, kMsgNoActionAccount, senderAddress);
        m_error.MarkReported();
        return kResultNoAction;
      case 1002: {
        // Dropped before the question, so the refused password is gone from memory whichever
        // answer is given.
        ForgetPassword();
        if (ShowMessage(MB_YESNO | MB_ICONQUESTION, kMsgPasswordResend, 0) == IDYES) {
          WebServiceCall reminder(m_log, m_mainWindow);
          RequestPasswordReminder(reminder, senderAddress, "SendToUser", false);
        } else {
          ReportErrorToLog(m_error, m_log);
        }
        m_error.MarkReported();
        return kResultLoginHandled;
      }
      case 1031: {
        // The second 1031 comes after a friend account was made, so asking again would not help;
        // it is reported like any other error.
        if (friendMade) {
          ReportErrorToLog(m_error, m_log);
          return rc | ErrorInfo::kReportedBit;
        }
        if (ShowMessage(MB_YESNO | MB_ICONQUESTION, kMsgRecipientUnknownSend, 1 | MSGF_KIND_WIDE, recipient) !=
            IDYES) {
          LogProgress(3, kMsgNoActionAccount, recipient);
          m_error.MarkReported();
          return rc | ErrorInfo::kReportedBit;
        }
        WebServiceCall friendCall(m_log, m_mainWindow);
        const uint32_t made = CreateFriendAccount(friendCall, sender, recipient);
        // 101 is the service's word for a created account and therefore no failure. Any other
        // number ends the flow with the friend call's own error, as m_error still holds the 1031.
        if (made != 0 && ServerCodeOf(made) != 101) {
          ReportErrorToLog(friendCall.Error(), m_log, kMsgAccountCreateError, recipient);
          return made | ErrorInfo::kReportedBit;
        }
        friendMade = true;
        continue;  // send the file again
      }
      default:
        ReportErrorToLog(m_error, m_log);
        return rc | ErrorInfo::kReportedBit;
    }
  }
}
