// Errors told in boxes and as list items, the status a call shows while it
// runs, and the stored choice of plain http.

#include "online/ErrorMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/WebService.h"
#include "platform/WinTypes.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

// The error node of an answer's text ("<Error>...</Error>").
struct Node {
  // The document keeps its own copy of the text, so the argument may be a temporary. The parse
  // result is dropped here; get gives null if the root ended up without a name.
  explicit Node(const std::string& xml) {
    doc.SetTextCopy(xml.data(), static_cast<int32_t>(xml.size()));
    ErrorInfo parse;
    doc.Parse(parse);
  }
  const XmlNode* get() { return doc.Root()->HasName() ? doc.Root() : nullptr; }
  XmlDocument doc;
};

TEST(DescribeServerErrorNode, OneItemPerNodeEndedOnce) {
  struct Case {
    const char* xml;  // null: no node
    int32_t server;   // the code whose text is expected; 0: none
    const char* name;
    const char* description;
    const char* data;
  };
  // A code of 0 and the bare text Ok both mean no error and leave an empty item. Other bare text
  // is taken as the error's name under code 9999, and a code such as 4711 is described from the
  // name, description and data sent with it.
  const Case cases[] = {
      {nullptr, 0, nullptr, nullptr, nullptr},
      {"<Error><ErrorCode>0</ErrorCode><ErrorDescription>fine</ErrorDescription></Error>", 0, nullptr, nullptr,
       nullptr},
      {"<Error>Ok</Error>", 0, nullptr, nullptr, nullptr},
      {"<Error>Disk full on server</Error>", 9999, "Disk full on server", nullptr, nullptr},
      {"<Error><ErrorCode>1002</ErrorCode><ErrorName>InvalidPassword</ErrorName></Error>", 1002, "InvalidPassword",
       nullptr, nullptr},
      {"<Error><ErrorCode>4711</ErrorCode><ErrorName>Odd</ErrorName><ErrorDescription>Odd &amp; rare"
       "</ErrorDescription><ErrorData>row 7</ErrorData></Error>",
       4711, "Odd", "Odd & rare", "row 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml ? c.xml : "(none)");
    std::unique_ptr<Node> node = c.xml ? std::make_unique<Node>(c.xml) : nullptr;
    TextBuffer text;
    // Text from before must be replaced, not added to; otherwise it would show up in the
    // comparison below.
    text.AssignString("left over from before");
    DescribeServerErrorNode(text, node ? node->get() : nullptr);
    const std::string bytes(text.GetChars(), static_cast<size_t>(text.GetLength()));
    ASSERT_FALSE(bytes.empty());
    // The byte FF ends an item and never occurs in valid UTF-8, so it cannot be mistaken for part
    // of the message. It must be there even when there is no error to tell.
    EXPECT_EQ(bytes.back(), '\xFF');
    EXPECT_EQ(bytes.find('\xFF'), bytes.size() - 1) << "one item end only";
    // The expected text comes from DescribeServerError, so this checks which parts of the node are
    // passed on and not the wording.
    const std::string expected = c.server ? U16ToUtf8(DescribeServerError(c.server, c.name, c.description, c.data))
                                          : std::string();
    EXPECT_EQ(bytes.substr(0, bytes.size() - 1), expected);
    if (c.data) { EXPECT_NE(bytes.find(c.data), std::string::npos); }
  }
}

TEST(ShowErrorMessage, LeadMessageAndDetailToldOnce) {
  MessageBoxRecorder boxes;
  ErrorInfo none;
  EXPECT_EQ(ShowErrorMessageText(none, u"Lead"), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << "no error, no box";

  ErrorInfo error;
  error.SetCode(0x5000194);
  error.SetMessageUtf8("HTTP Error 404: file not found");
  error.Detail().AppendWideString(u"http://127.0.0.1/ws.asmx");
  // The detail is collected piece by piece and has to be terminated before it is read as text.
  error.Detail().TerminateWide();
  // The first showing joins lead, message and detail with line breaks and returns the code with
  // the reported bit set. The error itself remembers that it was told, which is why the second
  // call below returns 0 and opens no box.
  const uint32_t rc = ShowErrorMessageText(error, u"Unable to download file 'a.zql'.");
  EXPECT_EQ(rc, 0x5000194u | ErrorInfo::kReportedBit);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // The mask leaves just the icon part of the box type, so the choice of buttons does not matter
  // here.
  EXPECT_EQ(boxes.boxes()[0].type & 0xF0u, static_cast<uint32_t>(MB_ICONWARNING));
  EXPECT_EQ(boxes.LastText(),
            "Unable to download file 'a.zql'.\nHTTP Error 404: file not found\nhttp://127.0.0.1/ws.asmx");
  EXPECT_EQ(ShowErrorMessageText(error, u"again"), 0u);
  EXPECT_EQ(boxes.boxes().size(), 1u) << "an error is shown once";

  // A message that says what the lead says is not repeated; a dictionary
  // lead is formatted with its argument.
  const FormatArg arg[] = {FormatArg("x")};
  const std::string lead = U16ToUtf8(FormatMessageText(25, 1 | MSGF_KIND_UTF8, FormatArgs(arg, 1)));
  // Makes sure that the text really takes the argument; otherwise the comparison below could pass
  // without any formatting.
  ASSERT_NE(lead.find("'x'"), std::string::npos);
  ErrorInfo same;
  same.SetCode(13);
  same.SetMessageUtf8(lead.c_str());
  ShowErrorMessage(same, 25, "x");
  EXPECT_EQ(boxes.LastText(), lead);
}

TEST(ShowMessageWithError, MessageThenDescription) {
  MessageBoxRecorder boxes;
  ShowMessageWithError(24, u"/tmp/gone/a.zql", 2);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const std::string expected =
      "Unable to write file '/tmp/gone/a.zql'.\n\n" + U16ToUtf8(DescribeErrorCode(2));
  EXPECT_EQ(boxes.LastText(), expected);
  // The reported bit does not hide what the code is.
  ShowMessageWithError(24, u"b", 2 | ErrorInfo::kReportedBit);
  EXPECT_EQ(boxes.LastText(), "Unable to write file 'b'.\n\n" + U16ToUtf8(DescribeErrorCode(2)));
}

// The status hook is a lambda without captures, so it cannot reach the fixture and records into
// this static list. It outlives each test and therefore has to be cleared.
std::vector<uint32_t>& StatusShown() {
  static std::vector<uint32_t> shown;
  return shown;
}

class OnlineStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    options = std::make_unique<onlinetest::TestOptions>(2000);
    previous = SetOnlineStatusHook([](uint32_t id) { StatusShown().push_back(id); });
    StatusShown().clear();
  }
  // The hook, the server override and the choice of plain http all belong to the process, so they
  // are put back here even when a test stopped early.
  void TearDown() override {
    SetOnlineStatusHook(previous);
    InternetSession::SetServerOverride("");
    ForgetPlainHttpChoice();
    ResetAccountInMemory();
    FlushSettings();
  }
  testsupport::TempDir dir;
  std::unique_ptr<onlinetest::TestOptions> options;
  OnlineStatusFn previous = nullptr;
};

TEST_F(OnlineStatusTest, ModeChoosesLogStatusBarOrNothing) {
  static testsupport::SoapMock mock;
  ASSERT_TRUE(mock.Running()) << mock.Why();
  InternetSession::SetServerOverride(mock.Url());
  mock.SetScript("{\"*\":[{\"result\":\"<ErrorCode>0</ErrorCode>\"}]}");
  struct Case {
    int32_t mode;
    bool logged;
    std::vector<uint32_t> status;
  };
  // Mode 0 writes to the log and leaves the status bar alone. A positive mode is shown as a status
  // and cleared with 0 afterwards, so 4711 gives 4711, 0. With -1 neither happens, although the
  // call was given a log.
  const Case cases[] = {{0, true, {}}, {4711, false, {4711, 0}}, {-1, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StatusShown().clear();
    LogControl log;
    WebServiceCall call(&log);
    call.SetStatusMode(c.mode);
    WebRequest request;
    request.Begin("Ping");
    request.End();
    EXPECT_EQ(call.InvokeWithStatus(request), 0u);
    EXPECT_EQ(!log.Text().empty(), c.logged) << U16ToUtf8(log.Text());
    EXPECT_EQ(StatusShown(), c.status);
  }
  // A failed call clears the status bar too.
  StatusShown().clear();
  mock.SetScript("{\"*\":[{\"status\":500,\"body\":\"no\"}]}");
  // This call has no log at all. Its status 90 must still be followed by 0, or the bar would go on
  // showing work that has ended.
  WebServiceCall failing;
  failing.SetStatusMode(90);
  WebRequest request;
  request.Begin("Ping");
  request.End();
  EXPECT_NE(failing.InvokeWithStatus(request), 0u);
  EXPECT_EQ(StatusShown(), (std::vector<uint32_t>{90, 0}));
}

TEST_F(OnlineStatusTest, PlainHttpOnlyWhenStoredOrChosen) {
  struct Case {
    uint32_t stored;
    int chosen;  // -1: no choice for the run
    bool secure;
  };
  // A choice made for the run wins over the stored option in both directions, and without one the
  // stored option decides. The third case sets other bits, which must be kept as stored but not
  // read as a wish for plain http.
  const Case cases[] = {{0, -1, true},
                        {kOnlineOptionPlainHttp, -1, false},
                        {0x1000 | 0x4000, -1, true},
                        {kOnlineOptionPlainHttp, 0, true},
                        {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.chosen));
    ASSERT_EQ(SetOnlineOptionWord(c.stored), 0u);
    EXPECT_EQ(GetOnlineOptionWord(), c.stored);
    // The choice from the previous case would otherwise still override the option just stored.
    ForgetPlainHttpChoice();
    if (c.chosen >= 0) SetPlainHttpRequested(c.chosen == 1);
    EXPECT_EQ(IsPlainHttpRequested(), !c.secure);
    // Built only after the option and the choice are in place, so that it is set up according to
    // them.
    WebServiceConnection connection;
    EXPECT_EQ(connection.IsSecure(), c.secure);
  }
  // Describing a refused certificate leaves the choice alone.
  ForgetPlainHttpChoice();
  SetOnlineOptionWord(0);
  // Asking for the text of an error must have no side effect: neither the choice for the run nor
  // the stored option may change.
  for (uint32_t code : {12031u, 12037u, 12038u, 12169u}) DescribeErrorCode(code);
  EXPECT_FALSE(IsPlainHttpRequested());
  EXPECT_EQ(GetOnlineOptionWord(), 0u);
}

}  // namespace
