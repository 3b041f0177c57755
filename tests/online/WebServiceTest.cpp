// The web-service client against a stand-in server on 127.0.0.1: what each
// kind of answer becomes, the refused certificate, the login loop, the
// file-to-user flow and the upload's compression.

#include "online/WebService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "platform/WinTypes.h"
#include "document/Global.h"
#include "support/FakeMessageTexts.h"
#include "support/GeneratedDocuments.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

using testsupport::JsonText;
using testsupport::SoapMock;

// Drives WebServiceConnection and WebServiceCall against scripted local servers and checks the
// result codes, the texts, the message boxes and the requests the server recorded. A test usually
// points InternetSession at a server, sets a script of answers by operation name, makes the call
// and reads the record back as XML. The servers are built on first use and shared by the tests, so
// a script or record stays until it is replaced or cleared. The account, the password prompt, the
// session options and the server override are shared by the whole process too, which is why the
// fixture sets them up and puts them back.
SoapMock& PlainSoap() {
  static SoapMock mock;
  return mock;
}

// Separate from the plain server because it speaks TLS; being a local static, it starts when the
// certificate test first asks for it.
SoapMock& TlsSoap() {
  static SoapMock mock(true);
  return mock;
}

// An answer holding an error node with that server code.
std::string ErrorAnswer(int code) {
  // JsonText turns the XML into a quoted JSON string, so the result can be joined with commas into
  // a script's list of answers. Code 1002 gives the name N1002.
  return "{\"result\":" + JsonText("<ErrorCode>" + std::to_string(code) + "</ErrorCode><ErrorName>N" +
                                   std::to_string(code) + "</ErrorName>") +
         "}";
}
// The token lets a test tell that the answer's own content was read, not just its zero code.
const std::string kOk = "{\"result\":\"<ErrorCode>0</ErrorCode><Token>t-1</Token>\"}";

// Message and detail may be null pointers; they compare as empty text here.
std::string Utf8(const char16_t* text) { return U16ToUtf8(text ? text : u""); }

// The requests of a record by kind ("Request" or "Refused").
std::vector<const XmlNode*> Entries(const XmlDocument& doc, const char* kind) {
  // The pointers lead into doc and are good only while it lives and is not read again. The order
  // is that of the document, which the tests take as the order of the requests.
  std::vector<const XmlNode*> out;
  for (const XmlNode* n = doc.Root()->firstChild; n; n = n->next)
    if (n->NameIs(kind)) out.push_back(n);
  return out;
}

std::string BodyOf(const XmlNode* request) {
  // A missing body and an empty one both give an empty string.
  const char* body = request->GetChildValue("Body");
  return body ? body : "";
}

std::string HeaderOf(const XmlNode* request, const char* name) {
  // The first header with a matching name wins. An absent header gives a marker text, not an empty
  // string, so a test can require that a header was not sent at all.
  for (const XmlNode* h = request->firstChild; h; h = h->next)
    if (h->NameIs("Header") && XmlNamesEqual(h->GetAttribute("name"), name)) return h->value ? h->value : "";
  return "<none>";
}

// A server address for the run, short timeouts, settings and an account of
// the test's own.
class WebServiceTest : public ::testing::Test {
 protected:
  // The settings folders are redirected before the account is reset, so that what is read or saved
  // afterwards belongs to the test. The prompt is removed as well: a test that wants one installs
  // its own.
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    options = std::make_unique<onlinetest::TestOptions>(400);
    previousPrompt = SetAccountPasswordPrompt(nullptr);
  }
  // Undoes the process-wide changes while dir still exists, so the final flush writes into the
  // test's folder and the next test finds no override and no account in memory.
  void TearDown() override {
    SetAccountPasswordPrompt(previousPrompt);
    options.reset();
    InternetSession::SetServerOverride("");
    ResetAccountInMemory();
    FlushSettings();
  }
  SoapMock& UsePlain() {
    // Uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
    // a value. The record is cleared here but the script is not, so the caller must set its own.
    SoapMock& mock = PlainSoap();
    EXPECT_TRUE(mock.Running()) << mock.Why();
    InternetSession::SetServerOverride(mock.Url());
    mock.ClearRecord();
    return mock;
  }
  // Closes the request with End, so it carries no account block; the name and password are plain
  // parameters.
  static void LoginRequest(WebRequest& request) {
    request.Begin("Login");
    request.AddParamWide("Username", u"ann@example.org");
    request.AddParamWide("Password", u"pw");
    request.End();
  }

  testsupport::TempDir dir;
  std::unique_ptr<onlinetest::TestOptions> options;
  AccountPromptFn previousPrompt = nullptr;
};

TEST_F(WebServiceTest, AnswersBecomeResults) {
  SoapMock& mock = UsePlain();
  // Sent with status 500: the code stays that of the HTTP status, while the message is taken from
  // the fault's Text element.
  const std::string fault =
      "<?xml version='1.0'?><soap:Envelope xmlns:soap='http://www.w3.org/2003/05/soap-envelope'><soap:Body>"
      "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
      "<soap:Text xml:lang='en'>Server was unable to process request</soap:Text></soap:Reason></soap:Fault>"
      "</soap:Body></soap:Envelope>";
  std::string deep;
  // The bound is inclusive, so this opens kXmlMaxDepth + 1 nested elements, one more than the
  // limit.
  for (int i = 0; i <= kXmlMaxDepth; ++i) deep += "<a>";
  const std::string corrupt = "The response from server invoking web method 'Login' is corrupted or unknown format";
  struct Case {
    const char* what;
    std::string answer;
    uint32_t code;
    std::string message;  // "" when not checked
  };
  // An HTTP status is added to 0x5000000: 404 is 0x194, giving 0x5000194. A server code is added
  // to 0x6003000: 1031 is 0x407, giving 0x6003407. The X-Error rows show that a nonzero header
  // overrides a body reporting 0, and that a header of 0 changes nothing. GetMessageText takes the
  // number of a message, which is not the server's code.
  const Case cases[] = {
      {"success", kOk, 0, ""},
      {"gzip inflated", "{\"result\":\"<ErrorCode>0</ErrorCode><Token>t-1</Token>\",\"gzip\":true}", 0, ""},
      {"SOAP fault", "{\"status\":500,\"body\":" + JsonText(fault) + "}", 0x50001F4,
       "Server was unable to process request"},
      {"error node", ErrorAnswer(1031), 0x6003407, GetMessageText(105)},
      {"X-Error refuses", "{\"result\":\"<ErrorCode>0</ErrorCode>\",\"headers\":{\"X-Error\":\"1002 InvalidPassword "
                          "Wrong\"}}",
       0x60033EA, GetMessageText(114)},
      {"x-error says none", "{\"result\":\"<ErrorCode>0</ErrorCode><Token>t-1</Token>\",\"headers\":{\"x-error\":"
                            "\"0\"}}",
       0, ""},
      {"404", "{\"status\":404,\"body\":\"gone\"}", 0x5000194, "HTTP Error 404: file not found"},
      {"500", "{\"status\":500,\"body\":\"oops\"}", 0x50001F4, "HTTP Error 500: internal server error"},
      {"truncated gzip", "{\"result\":\"<ErrorCode>0</ErrorCode>\",\"gzip\":true,\"truncate\":40}", err::InvalidData,
       ""},
      {"not XML", "{\"body\":\"this is no answer\"}", err::InvalidData, corrupt},
      {"too deep", "{\"body\":" + JsonText(deep) + "}", err::InvalidData, corrupt},
      {"no Response", "{\"body\":" + JsonText("<soap:Envelope><soap:Body><OtherResponse/></soap:Body>"
                                              "</soap:Envelope>") +
                          "}",
       err::InvalidData, corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mock.SetScript("{\"Login\":[" + c.answer + "]}");
    // A new connection and error for the row, so a token or message left by an earlier answer
    // cannot satisfy the checks.
    WebServiceConnection connection;
    ErrorInfo error;
    WebRequest request;
    LoginRequest(request);
    EXPECT_EQ(connection.Invoke(request, error), c.code);
    // The code is held in two places, the return value and the error object, and they must agree.
    EXPECT_EQ(error.GetCode(), c.code);
    if (!c.message.empty()) { EXPECT_EQ(Utf8(error.GetMessage()), c.message); }
    if (c.code == 0) { EXPECT_STREQ(connection.GetResultText("Token"), "t-1"); }
    // The mask keeps the bits that tell the kind of code: 0x5000194 leaves 0x5000000. For such
    // failures the detail must name the address that was called.
    if ((c.code & 0x7000000) == err::HttpStatusFlag) {
      EXPECT_NE(Utf8(error.GetDetail()).find(mock.Url("http", "/ws.asmx")), std::string::npos) << Utf8(error.GetDetail());
    }
  }
  // Every request went out once, as a SOAP POST to ws.asmx.
  XmlDocument record;
  mock.ReadRecord(record);
  const auto requests = Entries(record, "Request");
  // One request to a row also proves that no failed answer was retried. The assertion is fatal
  // because the loop below would otherwise check an incomplete list.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (const XmlNode* r : requests) {
    EXPECT_STREQ(r->GetAttribute("method"), "POST");
    EXPECT_STREQ(r->GetAttribute("path"), "/ws.asmx");
    EXPECT_EQ(HeaderOf(r, "Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(HeaderOf(r, "Accept-Encoding"), "gzip");
  }
}

TEST_F(WebServiceTest, TransportFailuresAreTheirCodes) {
  SoapMock& mock = UsePlain();
  // The stall outlasts the 400 ms set in SetUp, so the timeout comes before the answer that would
  // have succeeded.
  mock.SetScript("{\"Login\":[{\"stall\":5,\"result\":\"<ErrorCode>0</ErrorCode>\"}]}");
  struct Case {
    std::string server;
    uint32_t code;
  };
  // The top-level domain invalid is reserved and does not resolve, so the first row does not
  // depend on a real host. The second uses a port nobody listens on.
  const Case cases[] = {
      {"http://no-such-host.invalid/", err::InternetNameNotResolved},
      {"http://127.0.0.1:" + std::to_string(onlinetest::ClosedPort()) + "/", err::InternetCannotConnect},
      {mock.Url(), err::InternetTimeout},  // the server stalls past the 400 ms allowed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    // Replaces the address set by UsePlain; TearDown clears whichever row came last.
    InternetSession::SetServerOverride(c.server);
    WebServiceConnection connection;
    ErrorInfo error;
    WebRequest request;
    LoginRequest(request);
    EXPECT_EQ(connection.Invoke(request, error), c.code);
    EXPECT_EQ(error.GetCode(), c.code);
    EXPECT_FALSE(Utf8(error.GetMessage()).empty());
  }
}

TEST_F(WebServiceTest, PathPrefixOfTheServerAddress) {
  SoapMock& mock = UsePlain();
  // The star answers any operation name, so the script does not depend on the request.
  mock.SetScript("{\"*\":[" + kOk + "]}");
  // With or without the closing slash, the prefix must be joined to ws.asmx by exactly one slash.
  for (const char* path : {"/api", "/api/"}) {
    mock.ClearRecord();
    InternetSession::SetServerOverride(mock.Url("http", path));
    WebServiceConnection connection;
    ErrorInfo error;
    WebRequest request;
    LoginRequest(request);
    EXPECT_EQ(connection.Invoke(request, error), 0u) << path;
    XmlDocument record;
    mock.ReadRecord(record);
    const auto requests = Entries(record, "Request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_STREQ(requests[0]->GetAttribute("path"), "/api/ws.asmx");
  }
}

TEST_F(WebServiceTest, RefusedCertificateIsNeverRetriedInClear) {
  SoapMock& tls = TlsSoap();
  ASSERT_TRUE(tls.Running()) << tls.Why();
  tls.SetScript("{\"*\":[" + kOk + "]}");
  InternetSession::SetServerOverride(tls.Url("https"));
  SetRememberPassword(true);
  // The password must be known beforehand, because the calls below pass no prompt. It is also the
  // text looked for in the request that gets through.
  ASSERT_EQ(SaveAccount(u"ann@example.org", u"Secret-7"), 0u);

  struct Case {
    bool trusted;
    uint32_t code;
  };
  // The same call is made twice, and the trust setting alone differs: refused without the server's
  // certificate, accepted with it.
  for (const Case c : {Case{false, err::InternetInvalidCertificate}, Case{true, 0}}) {
    SCOPED_TRACE(c.trusted);
    tls.ClearRecord();
    // Changes a copy of the current options and sets it back whole, so the short timeouts made in
    // SetUp stay in force.
    InternetOptions trust = InternetSession::GetOptions();
    trust.trustedCertificates = c.trusted ? tls.CertificatePath() : std::string();
    InternetSession::SetOptions(trust);
    WebServiceCall call;
    WebRequest request;
    // Left open on purpose: SendWithLogin adds the account block and closes the request, as the
    // password found in the trusted row's body shows.
    request.Begin("FileListing");
    const uint32_t rc = SendWithLogin(request, nullptr, call);
    EXPECT_EQ(rc, c.code);
    XmlDocument record;
    tls.ReadRecord(record);
    const auto requests = Entries(record, "Request");
    const auto refused = Entries(record, "Refused");
    if (!c.trusted) {
      EXPECT_EQ(Utf8(call.Error().GetMessage()), kCertificateErrorText);
      EXPECT_TRUE(call.IsSecure());
      // The client gave up at the handshake: no request reached the
      // server, and nothing in clear followed on its port.
      EXPECT_TRUE(requests.empty());
      // One refused entry means one attempt at a connection. HTTP_REQUEST is the reason OpenSSL
      // gives when plain HTTP arrives where a handshake is expected, so a retry in clear on this
      // port would show up under that name.
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_STRNE(refused[0]->GetAttribute("reason"), "HTTP_REQUEST");
      // Describing the error changes nothing of the transport, and a second
      // call of the run goes to https again.
      const InternetOptions before = InternetSession::GetOptions();
      EXPECT_EQ(U16ToUtf8(DescribeErrorCode(c.code)), kCertificateErrorText);
      EXPECT_FALSE(IsPlainHttpRequested());
      EXPECT_EQ(InternetSession::GetOptions().trustedCertificates, before.trustedCertificates);
      // Built but not sent: whether a call is secure is already known after construction.
      WebServiceCall again;
      EXPECT_TRUE(again.IsSecure());
    } else {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_STREQ(requests[0]->GetAttribute("tls"), "1");
      // Shows that the account does travel once the certificate is trusted, so the empty record of
      // the other row is not due to a request without a password.
      EXPECT_NE(BodyOf(requests[0]).find("<Password>Secret-7</Password>"), std::string::npos);
    }
  }
}

// A prompt the test answers: each round stores the next account it is given.
struct PromptScript {
  // Email and password, by round; running out of entries counts as a refusal.
  std::vector<std::pair<std::u16string, std::u16string>> accounts;
  size_t asked = 0;
  bool refuse = false;
};
// The prompt is installed as a plain function, which cannot capture anything, so it finds its
// script here. It must point to a live script whenever the prompt can run.
PromptScript* g_prompt = nullptr;

bool ScriptedPrompt(const char*) {
  PromptScript& s = *g_prompt;
  // Counted before the refusal is decided, so asked includes the rounds that were turned down.
  const size_t round = s.asked++;
  if (s.refuse || round >= s.accounts.size()) return false;
  // The new account is passed on through the stored one, not through the return value, which says
  // only whether to go on.
  SaveAccount(s.accounts[round].first.c_str(), s.accounts[round].second.c_str());
  return true;
}

TEST_F(WebServiceTest, LoginLoopReplacesOnlyTheAccount) {
  SoapMock& mock = UsePlain();
  SetAccountPasswordPrompt(&ScriptedPrompt);
  struct Case {
    const char* what;
    std::string answers;
    std::vector<int> boxAnswers;
    bool refuse;
    uint32_t result;
    size_t prompts;
    size_t boxes;
    int requests;
  };
  // The first refused login leads straight to the prompt; in these rows a box appears only at the
  // second. Traced for the second row: 1001, prompt, 1002, box answered No, prompt, success, which
  // makes 3 requests, 2 prompts and 1 box. Cancel in the box ends the loop before another prompt,
  // and code 1031 is no login matter, so nothing is asked.
  const Case cases[] = {
      {"wrong once", ErrorAnswer(1002) + "," + kOk, {}, false, 0, 1, 0, 2},
      {"unknown, then wrong", ErrorAnswer(1001) + "," + ErrorAnswer(1002) + "," + kOk, {IDNO}, false, 0, 2, 1, 3},
      {"prompt refused", ErrorAnswer(1002), {}, true, kResultCancelled, 1, 0, 1},
      {"cancel in the box", ErrorAnswer(1002) + "," + ErrorAnswer(1002), {IDCANCEL}, false, kResultCancelled, 1, 1, 2},
      {"other errors end it", ErrorAnswer(1031), {}, false, 0x6003407, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mock.SetScript("{\"Publish\":[" + c.answers + "]}");
    mock.ClearRecord();
    // The prompt of the row before has saved another account, so the starting one must be restored
    // or the old texts would not be found in the first body.
    ResetAccountInMemory();
    SetRememberPassword(false);
    SaveAccount(u"ann@example.org", u"old<pw>");
    PromptScript script{{{u"bob@example.org", u"n&w1"}, {u"cy@example.org", u"third"}}, 0, c.refuse};
    // Points at a local of this round; the next round sets it again, and it is cleared after the
    // loop.
    g_prompt = &script;
    MessageBoxRecorder boxes(IDNO);
    for (int answer : c.boxAnswers) boxes.QueueAnswer(answer);
    WebServiceCall call;
    WebRequest request;
    request.Begin("Publish");
    // Has the same element name as the account's address but stands before the account block, so a
    // replacement that took the first Email would change this one.
    request.AddParamWide("Email", u"not-the-account@example.org");
    // The call reaches ScriptedPrompt by way of PromptPasswordForAccount, which uses the prompt
    // installed at the top of the test.
    const uint32_t rc = SendWithLogin(request, [] { return PromptPasswordForAccount(); }, call);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(script.asked, c.prompts);
    EXPECT_EQ(boxes.boxes().size(), c.boxes);
    // A cancelled call must leave nothing to show: either the error is marked as reported or there
    // is none.
    if (rc == kResultCancelled) { EXPECT_TRUE(call.Error().IsReported() || call.Error().GetCode() == 0); }
    // After a refused login the password is asked again next time.
    if (c.result == kResultCancelled) { EXPECT_TRUE(GetAccountPassword().empty()); }

    XmlDocument record;
    mock.ReadRecord(record);
    const auto requests = Entries(record, "Request");
    ASSERT_EQ(static_cast<int>(requests.size()), c.requests);
    // Each repeat is the first request with the account's two texts
    // replaced; the parameter named Email before the account stays.
    for (size_t i = 1; i < requests.size(); ++i) {
      std::string expected = BodyOf(requests[0]);
      const std::string email = U16ToUtf8(script.accounts[i - 1].first);
      const std::string password = i == 1 ? "n&amp;w1" : "third";
      // 22 is the length of the old tag and address, 7 + 15. Searching for both together skips the
      // parameter, whose address starts differently.
      expected.replace(expected.find("<Email>ann@example.org"), 22, "<Email>" + email);
      // 23 covers the tag, 10, and the escaped old password, 13.
      expected.replace(expected.find("<Password>old&lt;pw&gt;"), 23, "<Password>" + password);
      EXPECT_EQ(BodyOf(requests[i]), expected) << i;
    }
    EXPECT_NE(BodyOf(requests[0]).find("<Email>not-the-account@example.org</Email>"), std::string::npos);
  }
  g_prompt = nullptr;
}

TEST_F(WebServiceTest, LoginCheckForgetsARefusedPassword) {
  SoapMock& mock = UsePlain();
  struct Case {
    std::string answer;
    bool mayPrompt;
    int box;  // 0: no box expected
    uint32_t result;
    bool forgotten;
    std::string operations;
  };
  // A box is due only for a wrong password, 1002, and only when prompting is allowed; an unknown
  // account, 1001, returns its code without one. Yes in the box sends a second operation,
  // SendPassword, and changes the result to kResultLoginHandled. The password is dropped after
  // both kinds of refusal, whatever the box answers.
  const Case cases[] = {
      {kOk, true, 0, 0, false, "Probe"},
      {ErrorAnswer(1001), true, 0, 0x60033E9, true, "Probe"},
      {ErrorAnswer(1002), false, 0, 0x60033EA, true, "Probe"},
      {ErrorAnswer(1002), true, IDNO, 0x60033EA, true, "Probe"},
      {ErrorAnswer(1002), true, IDYES, kResultLoginHandled, true, "Probe SendPassword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + (c.mayPrompt ? " may prompt" : ""));
    mock.SetScript("{\"Probe\":[" + c.answer + "],\"SendPassword\":[" + ErrorAnswer(100) + "]}");
    mock.ClearRecord();
    // With remembering off the password is held in memory for the run, and the successful row
    // shows that an accepted login keeps it there.
    SetRememberPassword(false);
    SaveAccount(u"ann@example.org", u"pw");
    // Where no box is expected the answer given here does not matter: the count below would expose
    // the box.
    MessageBoxRecorder boxes(c.box ? c.box : IDCANCEL);
    LogControl log;
    WebServiceCall call(&log);
    WebRequest request;
    request.Begin("Probe");
    // InvokeWithLoginCheck is given a finished request, unlike SendWithLogin, so the account block
    // is added here.
    request.AddUsageAndEnd(nullptr);
    EXPECT_EQ(call.InvokeWithLoginCheck(request, c.mayPrompt), c.result);
    EXPECT_EQ(boxes.boxes().size(), c.box ? 1u : 0u);
    EXPECT_EQ(GetAccountPassword().empty(), c.forgotten);
    XmlDocument record;
    mock.ReadRecord(record);
    std::string operations;
    for (const XmlNode* r : Entries(record, "Request"))
      operations += (operations.empty() ? "" : " ") + std::string(r->GetAttribute("operation"));
    EXPECT_EQ(operations, c.operations);
  }
}

TEST_F(WebServiceTest, StatusModeSaysWhereTheCallGoes) {
  SoapMock& mock = UsePlain();
  mock.SetScript("{\"*\":[" + kOk + "]}");
  struct Case {
    int32_t mode;
    std::string log;
  };
  // Mode 0 announces the connection in the log and -1 keeps it silent; the call succeeds either
  // way.
  for (const Case& c : {Case{0, "Connecting to Zarquel web site...\n"}, Case{-1, ""}}) {
    LogControl log;
    WebServiceCall call(&log);
    call.SetStatusMode(c.mode);
    WebRequest request;
    LoginRequest(request);
    EXPECT_EQ(call.InvokeWithStatus(request), 0u);
    EXPECT_EQ(U16ToUtf8(log.Text()), c.log) << c.mode;
  }
}

TEST_F(WebServiceTest, CreateAccountSaysWhatTheServerDid) {
  SoapMock& mock = UsePlain();
  struct Case {
    std::string answer;
    bool created;
    std::string log;
  };
  // Success is reported as code 101, so a plain 0 does not count as created and is logged as
  // invalid data.
  const Case cases[] = {
      {ErrorAnswer(101), true,
       "An account has been created for email 'new@example.org'.  Please check your mail to retrieve your password."
       "  If the mail does not arrive, look in your junk mail folder.\n"},
      {ErrorAnswer(-1110), false,
       "Error creating account 'new@example.org': \n\tThe email 'new@example.org' is not valid\n"},
      {kOk, false, "Error creating account 'new@example.org': \n\tThe data is invalid.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    mock.SetScript("{\"CreateAccount\":[" + c.answer + "]}");
    LogControl log;
    WebServiceCall call(&log);
    EXPECT_EQ(CreateAccount(call, u"new@example.org", "SendToUser", false), c.created);
    EXPECT_EQ(U16ToUtf8(log.Text()), c.log);
    // The address becomes the account's email even in the rows where no account was created.
    EXPECT_EQ(U16ToUtf8(GetAccountEmail()), "new@example.org");
  }
}

TEST_F(WebServiceTest, SendToUserDecisions) {
  SoapMock& mock = UsePlain();
  struct Case {
    const char* what;
    std::string script;
    std::vector<int> boxAnswers;
    uint32_t result;
    std::string operations;  // the requests in order
  };
  // Code 105 needs no second SendFile: Yes turns it into success and No returns it with the
  // reported bit. Code 1031 answered Yes makes a friend account and sends again, where 0 and 101
  // both count as made and 1034 stops before the resend. A script's last answer repeats, so the
  // row with a single 1031 gets it twice and ends there without another friend account. 4711 is
  // 0x1267, which gives 0x6004267 before the reported bit.
  const Case cases[] = {
      {"sent", "{\"SendFile\":[" + kOk + "]}", {}, 0, "SendFile"},
      {"exists, update", "{\"SendFile\":[" + ErrorAnswer(105) + "]}", {IDYES}, 0, "SendFile"},
      {"exists, leave", "{\"SendFile\":[" + ErrorAnswer(105) + "]}", {IDNO}, 0x6003069 | ErrorInfo::kReportedBit,
       "SendFile"},
      {"no sender account, create",
       "{\"SendFile\":[" + ErrorAnswer(1001) + "],\"CreateAccount\":[" + ErrorAnswer(101) + "]}", {IDYES},
       kResultLoginHandled, "SendFile CreateAccount"},
      {"no sender account, leave", "{\"SendFile\":[" + ErrorAnswer(1001) + "]}", {IDNO}, kResultNoAction, "SendFile"},
      {"wrong password, mail it", "{\"SendFile\":[" + ErrorAnswer(1002) + "],\"SendPassword\":[" + ErrorAnswer(100) + "]}",
       {IDYES}, kResultLoginHandled, "SendFile SendPassword"},
      {"wrong password, no", "{\"SendFile\":[" + ErrorAnswer(1002) + "]}", {IDNO}, kResultLoginHandled, "SendFile"},
      {"unknown recipient, send anyway",
       "{\"SendFile\":[" + ErrorAnswer(1031) + "," + kOk + "],\"CreateFriendAccount\":[" + kOk + "]}", {IDYES}, 0,
       "SendFile CreateFriendAccount SendFile"},
      {"unknown recipient, friend made (101)",
       "{\"SendFile\":[" + ErrorAnswer(1031) + "," + kOk + "],\"CreateFriendAccount\":[" + ErrorAnswer(101) + "]}",
       {IDYES}, 0, "SendFile CreateFriendAccount SendFile"},
      {"unknown recipient, leave", "{\"SendFile\":[" + ErrorAnswer(1031) + "]}", {IDNO},
       0x6003407 | ErrorInfo::kReportedBit, "SendFile"},
      {"unknown recipient, friend refused",
       "{\"SendFile\":[" + ErrorAnswer(1031) + "],\"CreateFriendAccount\":[" + ErrorAnswer(1034) + "]}", {IDYES},
       0x600340A | ErrorInfo::kReportedBit, "SendFile CreateFriendAccount"},
      {"recipient still unknown after the friend account",
       "{\"SendFile\":[" + ErrorAnswer(1031) + "],\"CreateFriendAccount\":[" + kOk + "]}", {IDYES},
       0x6003407 | ErrorInfo::kReportedBit, "SendFile CreateFriendAccount SendFile"},
      {"other error", "{\"SendFile\":[" + ErrorAnswer(4711) + "]}", {}, 0x6000000 | (4711 + 0x3000) | ErrorInfo::kReportedBit,
       "SendFile"},
  };
  LogControl log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mock.SetScript(c.script);
    mock.ClearRecord();
    // No is the answer once the queued ones are used up, so an unplanned box declines and starts
    // no further operation.
    MessageBoxRecorder boxes(IDNO);
    for (int answer : c.boxAnswers) boxes.QueueAnswer(answer);
    WebServiceCall call(&log);
    WebRequest request;
    request.Begin("SendFile");
    request.AddParamWide("To", u"dee@example.org");
    // The account block is already in the request, so a resend after the friend account carries
    // the same one.
    request.AddUsageAndEnd(nullptr);
    EXPECT_EQ(call.SendToUser(request, u"Tree.zql", u"ann@example.org", u"dee@example.org", u"Ann"), c.result);
    XmlDocument record;
    mock.ReadRecord(record);
    std::string operations;
    for (const XmlNode* r : Entries(record, "Request"))
      operations += (operations.empty() ? "" : " ") + std::string(r->GetAttribute("operation"));
    EXPECT_EQ(operations, c.operations);
  }
}

TEST_F(WebServiceTest, UploadCompressesOnlyWhenItPays) {
  SoapMock& mock = UsePlain();
  mock.SetScript("{\"upload.ashx\":[{\"body\":\"<ZarquelResult><ErrorCode>0</ErrorCode></ZarquelResult>\"}]}");
  SetRememberPassword(false);
  SaveAccount(u"ann@example.org", u"pw");
  // Bytes that do not compress (a simple generator), and bytes that do.
  std::string noise(4000, '\0');
  // A fixed seed gives the same bytes in every run. The unsigned product wraps by definition, and
  // the top byte is taken because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string text = onlinetest::PatternBytes(4000);
  struct Case {
    std::string bytes;
    uint32_t flags;
    const char* type;
  };
  // Compression is tried from 1900 bytes up and kept when it saves at least 800. The rows take the
  // conditions in turn: one byte too short, forbidden by the flag, too little saved, and
  // compressed.
  const Case cases[] = {
      {text.substr(0, 1899), 0, "application/binary/octet-stream"},
      {text.substr(0, 1900), kUploadNoCompression, "application/binary/octet-stream"},
      {noise.substr(0, 1900), 0, "application/binary/octet-stream"},  // saves less than 800
      {text.substr(0, 1900), 0, "application/x-gzip-compressed"},
  };
  // The counter runs for the whole process, so the difference is compared, not the value.
  const uint32_t uploadsBefore = InternetSession::Counters().filesUploaded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    mock.ClearRecord();
    WebServiceConnection connection;
    ErrorInfo error;
    const uint64_t stamp = 0x01D2A3B4C5D6E7F8ull;
    EXPECT_EQ(connection.UploadFile(u"family/Tree é.zql", c.bytes.data(), c.bytes.size(), &stamp, c.flags, error),
              0u);
    XmlDocument record;
    mock.ReadRecord(record);
    const auto requests = Entries(record, "Request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_STREQ(requests[0]->GetAttribute("path"), "/upload.ashx");
    EXPECT_EQ(HeaderOf(requests[0], "Content-Type"), c.type);
    // The slash of the folder is sent as a backslash, and the accent as the two bytes C3 A9.
    EXPECT_EQ(HeaderOf(requests[0], "X-FileName"), "family\\Tree Ã©.zql");  // UTF-8 bytes, read as Latin-1
    // The stamp is written as 16 upper-case hexadecimal digits, with its leading zero kept.
    EXPECT_EQ(HeaderOf(requests[0], "X-TimestampWin32"), "01D2A3B4C5D6E7F8");
    EXPECT_EQ(HeaderOf(requests[0], "L"), "ann@example.org");
    EXPECT_EQ(HeaderOf(requests[0], "P"), "pw");
    // The length comes from the record's attribute, because the body may be compressed bytes that
    // do not compare as text.
    const int sent = std::atoi(requests[0]->FindChild("Body")->GetAttribute("length"));
    // At least 800 saved out of 1900 means that at most 1100 bytes were sent.
    if (std::string(c.type) == "application/x-gzip-compressed") { EXPECT_LE(sent + 800, 1900); }
    else { EXPECT_EQ(sent, static_cast<int>(c.bytes.size())); }
  }
  EXPECT_EQ(InternetSession::Counters().filesUploaded, uploadsBefore + std::size(cases));

  // An answer without the result root is refused.
  mock.SetScript("{\"upload.ashx\":[{\"body\":\"<Other/>\"}]}");
  WebServiceConnection connection;
  ErrorInfo error;
  // A single byte with no stamp is enough here, since the refusal depends on the answer's root
  // element.
  EXPECT_EQ(connection.UploadFile(u"a.zql", "x", 1, nullptr, 0, error), err::InvalidData);
  EXPECT_EQ(Utf8(error.GetMessage()), "The response from server uploading file 'a.zql' corrupted or unknown format");
  // In another language the words are the dictionary's; braces of the file
  // name are the name's, not placeholders.
  testsupport::FakeMessageTexts language;
  language.texts["Messages|msgUploadAnswerCorrupt"] = "Réponse illisible pour « {0} »";
  mock.SetScript("{\"upload.ashx\":[{\"body\":\"<Other/>\"}]}");
  ErrorInfo translated;
  // The name goes in for the placeholder once and is not scanned again; otherwise its own {0}
  // would be replaced in turn.
  EXPECT_EQ(connection.UploadFile(u"b{1}{0}.zql", "x", 1, nullptr, 0, translated), err::InvalidData);
  EXPECT_EQ(Utf8(translated.GetMessage()), "Réponse illisible pour « b{1}{0}.zql »");
}

TEST_F(WebServiceTest, UploadDocumentSendsAPackage) {
  SoapMock& mock = UsePlain();
  std::unique_ptr<CGlobal> tree = testsupport::MakeGeneratedDocument(12);
  // Fatal, because the document is dereferenced in the loop below.
  ASSERT_NE(tree, nullptr);
  SetRememberPassword(false);
  SaveAccount(u"ann@example.org", u"pw");
  struct Case {
    const char* answer;
    const char16_t* recipient;
    uint32_t result;
    std::string log;
  };
  // 1012 is 0x3F4, so the result is 0x60033F4 with the reported bit. The recipient decides the
  // wording alone: with one the log names the addressee, with a null pointer it speaks of an
  // upload. Success writes nothing to the log.
  const Case cases[] = {
      {"<ZarquelResult><ErrorCode>0</ErrorCode></ZarquelResult>", u"dee@example.org", 0, ""},
      {"<ZarquelResult><ErrorCode>1012</ErrorCode></ZarquelResult>", u"dee@example.org",
       0x60033F4 | ErrorInfo::kReportedBit,
       "Error sending file 'Tree.zql' to dee@example.org: \n\tThe file is too large; the maximum upload size is "
       "100 MB per file\n"},
      {"<ZarquelResult><ErrorCode>1012</ErrorCode></ZarquelResult>", nullptr, 0x60033F4 | ErrorInfo::kReportedBit,
       "Unable to upload file 'Tree.zql'.\n\tThe file is too large; the maximum upload size is 100 MB per file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    mock.SetScript(std::string("{\"upload.ashx\":[{\"body\":") + JsonText(c.answer) + "}]}");
    mock.ClearRecord();
    LogControl log;
    WebServiceCall call(&log);
    EXPECT_EQ(call.UploadDocument(u"Tree.zql", *tree, c.recipient), c.result);
    EXPECT_EQ(U16ToUtf8(log.Text()), c.log);
    XmlDocument record;
    mock.ReadRecord(record);
    const auto requests = Entries(record, "Request");
    ASSERT_EQ(requests.size(), 1u);
    // A package as it is (never compressed again): a ZIP file.
    EXPECT_EQ(HeaderOf(requests[0], "Content-Type"), "application/binary/octet-stream");
    // PK are the first two bytes of a ZIP file.
    EXPECT_EQ(BodyOf(requests[0]).substr(0, 2), "PK");
    // A document upload carries no stamp, unlike the file upload above that was handed one.
    EXPECT_EQ(HeaderOf(requests[0], "X-TimestampWin32"), "<none>");
  }
}

TEST(ServerErrorChecks, LastResponseBecomesTheDetail) {
  onlinetest::FtpServer& ftp = onlinetest::Ftp();
  ASSERT_GT(ftp.server.Port(), 0) << ftp.server.Error();
  onlinetest::TestOptions options;
  struct Case {
    int port;
    const char* password;
    uint32_t code;
    const char* detail;  // null: the server's own words, whatever they are
  };
  // The refused login must bring the server's reply as the detail; with nobody listening there is
  // no reply, so a fixed explanation is expected.
  const Case cases[] = {
      {ftp.server.Port(), "wrong", 12014, nullptr},
      {onlinetest::ClosedPort(), "x", err::InternetCannotConnect,
       "The attempt to connect to the server failed; verify the server name and port number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    uint32_t code = 0;
    // The failed connection is what the next check works on: SetFromLastResponse reads the state
    // it leaves behind, so no other session call may come between them.
    EXPECT_EQ(InternetSession::ConnectFtp("127.0.0.1", static_cast<uint16_t>(c.port), onlinetest::kFtpUser,
                                          c.password, &code),
              nullptr);
    ErrorInfo error;
    // 4711 is passed in but must not come out, because the code of the failure just recorded takes
    // its place.
    EXPECT_EQ(SetFromLastResponse(error, 4711), c.code);
    EXPECT_EQ(error.GetCode(), c.code);
    const std::string detail = Utf8(error.GetDetail());
    if (c.detail) { EXPECT_EQ(detail, c.detail); }
    else { EXPECT_FALSE(detail.empty()); }
    // The server chooses the length of its reply, so the detail is held to 260 bytes.
    EXPECT_LE(detail.size(), 260u);
  }
}

}  // namespace
