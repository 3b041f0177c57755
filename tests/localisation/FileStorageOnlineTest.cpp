// The storage's FTP and web-service targets over fake online services: the
// reason a connection failed and the dictionary's texts (the language layer's)
// reach the log.

#include <gtest/gtest.h>

#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/services/ScopedInstall.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "platform/Errors.h"
#include "support/FakeLanguagePack.h"

namespace {

// Online services whose FTP connection fails with a given code and whose web
// service answers with a given XML text.
class FakeOnline final : public IOnlineServices {
 public:
  // Handed back through the error argument of FtpConnect; 0 means the services know no finer
  // reason.
  uint32_t connectError = 0;
  std::string response;
  std::string answer;

  // Handle 0 is the failed connection, so the caller has just the error argument to tell one cause
  // from another.
  InternetHandle FtpConnect(const char*, const char*, const char*, int32_t, uint32_t& error) override {
    error = connectError;
    return 0;
  }
  InternetHandle HttpConnect(const char*, int32_t) override { return 0; }
  void CloseInternetHandle(InternetHandle) override {}
  std::string GetLastResponseText() override { return response; }
  // Success is returned whatever Parse makes of the answer, and parse errors go to a local
  // ErrorInfo. The caller must therefore judge the call by the content of the document.
  uint32_t InvokeWebService(const char*, const WebParameter*, int32_t, ErrorInfo&, XmlDocument& out) override {
    out.SetTextCopy(answer.data(), static_cast<int32_t>(answer.size()));
    ErrorInfo errors;
    out.Parse(errors);
    return err::Success;
  }
  void ShowSyncDigest(const XmlNode*, HWND) override {}
  void ShowIncorrectFileVersion(const char16_t*) override {}
  bool FileVersionWarning(const char16_t*, const char16_t*) override { return false; }
  bool DownloadUrlToCacheFile(const char16_t*, TextBuffer&) override { return false; }
  bool FetchAttachment(const char16_t*) override { return false; }
  bool HasDatabaseStorage() override { return false; }

 private:
  // Puts this object in place as the online services for as long as it lives. It is declared after
  // the strings, so it is built last and destroyed first, and the services are not reachable while
  // the strings are gone.
  ScopedInstall<IOnlineServices, SetOnlineServices> m_installed{this};
};

const char* const kHint = "Check your Internet connection";

// Code 0 must come out as 12029, while 12007 passes through unchanged. The two login errors leave
// out the connection hint, since the server was reached.
TEST(FileStorageOnline, FtpConnectionErrorComesFromTheServicesAndDecidesTheHint) {
  const struct {
    uint32_t error;      // what the services say
    uint32_t reported;   // the code logged and returned
    bool hint;
  } cases[] = {
      {err::InternetIncorrectUserName, 12013, false},
      {err::InternetIncorrectPassword, 12014, false},
      {err::InternetCannotConnect, 12029, true},
      {12007, 12007, true},  // the server's name does not resolve
      {0, 12029, true},      // no finer reason known
  };
  for (const auto& c : cases) {
    FakeOnline online;
    online.connectError = c.error;
    online.response = "530 Login incorrect.";
    LogControl log;
    CFileStorage ftp;
    ftp.SetLog(&log);
    const uint32_t rc = ftp.Connect(kStorageFtp, u"ftp.example.org", "user", "wrong", 21);
    // The returned code carries the AlreadyReported bit on top of the number, while the log line
    // shows the bare number.
    EXPECT_EQ(rc, c.reported | err::AlreadyReported) << c.error;
    const std::string text = U16ToUtf8(log.Text());
    EXPECT_NE(text.find("530 Login incorrect.  (errCode=" + std::to_string(c.reported) + ")"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(kHint) != std::string::npos, c.hint) << text;
  }
}

// The three answers lack the server, the relative address, or both; each must end in AccessDenied
// and one log line.
TEST(FileStorageOnline, PublishingAnswerWithoutServerLogsTheDictionaryMessage) {
  testsupport::FakeLanguagePack pack;
  pack.Set("Messages|logSessionInitFailed0", "Sitzung für '{0}' nicht begonnen");
  for (const char* answer : {"<PublishReportBeginResult><UrlRelative>/r/</UrlRelative></PublishReportBeginResult>",
                             "<PublishReportBeginResult><Server>h</Server></PublishReportBeginResult>",
                             "<PublishReportBeginResult/>"}) {
    FakeOnline online;
    online.answer = answer;
    LogControl log;
    CFileStorage web;
    web.SetLog(&log);
    web.Connect(kStorageWebService, u"ws.example.org", "user", "secret", 80);
    EXPECT_EQ(web.PublishReportBegin(u"Reports\\Family", "Title", "Name", "Skin", "1"), err::AccessDenied) << answer;
    // The folder is logged in its normalised form: backslashes become slashes and a closing slash
    // is added, so Reports\Family reads Reports/Family/.
    EXPECT_EQ(U16ToUtf8(log.Text()), "Sitzung f\xC3\xBCr 'Reports/Family/' nicht begonnen\n") << answer;
  }
}

// With no language pack installed the same failure must give the built-in English text, again with
// the closing slash added to the folder.
TEST(FileStorageOnline, EnglishTextOfTheSessionMessage) {
  FakeOnline online;
  online.answer = "<PublishReportBeginResult/>";
  LogControl log;
  CFileStorage web;
  web.SetLog(&log);
  web.Connect(kStorageWebService, u"ws.example.org", "user", "secret", 80);
  EXPECT_EQ(web.PublishReportBegin(u"Reports", "Title", "Name", "Skin", "1"), err::AccessDenied);
  EXPECT_EQ(U16ToUtf8(log.Text()), "Unable to initialize publishing session for directory 'Reports/'\n");
}

}  // namespace
