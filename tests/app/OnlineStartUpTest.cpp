// The program started with "/server=" sends the lower layers' web-service
// calls to that address: the start-up installs the client behind the
// foundation's online slot.

#include <gtest/gtest.h>

#include "EditorTestFixture.h"
#include "app/CommandLine.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/text/Unicode.h"
#include "online/InternetSession.h"
#include "support/SoapMock.h"

namespace apptest {
namespace {

// A mock SOAP server scripts one Login answer, the editor starts with that server's address, and
// the test then checks both ends: the answer InvokeWebService parsed and the request the mock
// recorded.
class OnlineStartUpTest : public EditorFixture {};

TEST_F(OnlineStartUpTest, ServerSwitchReachesTheWebService) {
  if (IsSkipped()) GTEST_SKIP();
  testsupport::SoapMock mock;
  ASSERT_TRUE(mock.Running()) << mock.Why();
  // Keyed by operation; the result text becomes the content of LoginResult, where the path lookup
  // below finds Server.
  mock.SetScript("{\"Login\":[{\"result\":\"<ErrorCode>0</ErrorCode><Server>files.example</Server>\"}]}");

  editor = std::make_unique<Editor>();
  // The mock must already be running to supply its address. The client appends its page to this
  // base, so "/svc/" is requested as "/svc/ws.asmx".
  const CommandLine line = ParseCommandLine({"/server=" + mock.Url("http", "/svc/")});
  ASSERT_TRUE(editor->Start(line));
  testsupport::PumpEvents(200);

  ASSERT_NE(GetOnlineServices(), nullptr);
  const WebParameter parameters[] = {{"Username", "ann@example.org"}, {"Password", "pw"}};
  ErrorInfo errors;
  XmlDocument answer;
  EXPECT_EQ(InvokeWebService("Login", parameters, 2, errors, answer), 0u) << U16ToUtf8(errors.GetMessage());
  const XmlNode* server = answer.Root()->FindPath("soap:Body.LoginResponse.LoginResult.Server");
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(server->value, "files.example");

  XmlDocument record;
  mock.ReadRecord(record);
  // Exactly one also proves that start-up itself sent the mock nothing.
  ASSERT_EQ(record.Root()->CountChildren(), 1);
  const XmlNode* request = record.Root()->firstChild;
  EXPECT_STREQ(request->GetAttribute("path"), "/svc/ws.asmx");
  EXPECT_STREQ(request->GetAttribute("operation"), "Login");
  EXPECT_NE(std::string(request->GetChildValue("Body")).find("<Username>ann@example.org</Username>"),
            std::string::npos);
  // The override is static and would outlive this editor, reaching later tests in the process.
  InternetSession::SetServerOverride("");
}

}  // namespace
}  // namespace apptest
