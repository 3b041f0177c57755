// FTP against servers that misbehave (pyftpdlib with faults): one login
// carries a whole series of operations, refusals included; a control
// connection the server drops under a command is replaced once, unseen; a
// server that stops answering, after its greeting or at a file, ends the
// call with a timeout, and a cancel from another thread ends it at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OnlineTestServers.h"
#include "foundation/text/TextBuffer.h"
#include "online/InternetSession.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "support/FaultyFtp.h"
#include "support/TestSupport.h"

namespace {

using FaultClock = std::chrono::steady_clock;

using testsupport::FaultyFtp;

// The server that stalls at "stalled.htm" and drops the connection at the
// first "dropped.htm"; `silent`: one that answers nothing after its greeting.
FaultyFtp& Faulty(bool silent = false) {
  static std::unique_ptr<FaultyFtp> servers[2];
  std::unique_ptr<FaultyFtp>& ftp = servers[silent ? 1 : 0];
  if (!ftp) {
    ftp = std::make_unique<FaultyFtp>();
    ftp->Start(onlinetest::kFtpUser, onlinetest::kFtpPassword,
               silent ? std::vector<std::string>{"--stall-greeting"}
                      : std::vector<std::string>{"--stall-stor", "stalled.htm", "--drop-stor-once", "dropped.htm"});
  }
  return *ftp;
}

std::unique_ptr<InternetConnection> Login(FaultyFtp& ftp, uint32_t& error) {
  return InternetSession::ConnectFtp("127.0.0.1", static_cast<uint16_t>(ftp.server.Port()), onlinetest::kFtpUser,
                                     onlinetest::kFtpPassword, &error);
}

long FaultMsSince(FaultClock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(FaultClock::now() - start).count());
}

}  // namespace

// Folders made (one refused as existing), files stored in them and into a
// folder that is not there (refused), a listing, a read, a refused delete:
// all on the one control connection of the login.
TEST(FtpFaults, OneLoginCarriesEveryOperationRefusalsIncluded) {
  FaultyFtp& ftp = Faulty();
  ASSERT_GT(ftp.server.Port(), 0) << ftp.server.Error();
  onlinetest::TestOptions options;
  const size_t loginsBefore = ftp.Count("USER ");
  uint32_t error = 0;
  auto connection = Login(ftp, error);
  ASSERT_NE(connection, nullptr) << error;
  ASSERT_EQ(FtpCreateDirectory(*connection, std::string_view("one")), 0u);
  EXPECT_EQ(FtpCreateDirectory(*connection, std::string_view("one")), err::InternetExtendedError);
  EXPECT_EQ(InternetSession::GetLastReplyCode(), 550);
  std::string why;
  EXPECT_EQ(InternetSession::GetLastResponseText(why), err::InternetExtendedError);
  EXPECT_FALSE(why.empty()) << "the server's reason";
  ASSERT_EQ(FtpCreateDirectory(*connection, std::string_view("one/two")), 0u);
  for (int i = 0; i < 20; ++i) {
    const std::string name = (i % 2 ? "one/two/page" : "one/page") + std::to_string(i) + ".htm";
    ASSERT_EQ(FtpUploadBuffer(*connection, std::string_view(name), name.data(), name.size()), 0u) << name;
  }
  EXPECT_EQ(FtpUploadBuffer(*connection, std::string_view("missing/page.htm"), "x", 1), err::InternetExtendedError);
  EXPECT_EQ(InternetSession::GetLastReplyCode(), 550);
  PosixFindEntry entry;
  uint32_t findError = 0;
  auto find = FtpFindFirstFile(*connection, std::string_view("one/*.htm"), entry, &findError);
  ASSERT_NE(find, nullptr) << findError;
  int listed = 1;
  while (find->Next(entry)) ++listed;
  EXPECT_EQ(listed, 10);
  TextBuffer back;
  ASSERT_EQ(FtpDownloadBuffer(*connection, std::string_view("one/two/page1.htm"), back), 0u);
  EXPECT_EQ(std::string(back.CStr(), static_cast<size_t>(back.GetLength())), "one/two/page1.htm");
  EXPECT_EQ(FtpDeleteFile(*connection, std::string_view("one/none.htm")), err::InternetExtendedError);
  EXPECT_EQ(FtpUploadBuffer(*connection, std::string_view("one/last.htm"), "x", 1), 0u) << "still usable";
  EXPECT_EQ(ftp.Count("USER ") - loginsBefore, 1u) << "one login for everything";
}

// A control connection the server closes under a command: the command runs
// once more on a new connection and succeeds; the next ones use that one.
TEST(FtpFaults, DroppedConnectionIsReplacedOnceAndTheFileArrives) {
  FaultyFtp& ftp = Faulty();
  ASSERT_GT(ftp.server.Port(), 0) << ftp.server.Error();
  onlinetest::TestOptions options;
  uint32_t error = 0;
  auto connection = Login(ftp, error);
  ASSERT_NE(connection, nullptr) << error;
  const size_t loginsBefore = ftp.Count("USER ");
  const size_t dropsBefore = ftp.Count("DROP ");
  const std::string page = "<html>arrived</html>";
  EXPECT_EQ(FtpUploadBuffer(*connection, std::string_view("dropped.htm"), page.data(), page.size()), 0u);
  EXPECT_EQ(ftp.Count("DROP ") - dropsBefore, 1u) << "the server did drop it";
  EXPECT_EQ(testsupport::ReadFile(ftp.root + "/dropped.htm"), page);
  EXPECT_EQ(FtpUploadBuffer(*connection, std::string_view("after.htm"), "x", 1), 0u);
  EXPECT_EQ(ftp.Count("USER ") - loginsBefore, 1u) << "one new login, kept for what follows";
}

// A server that stops answering: silent after its greeting (the login
// waits), or at a file (the store waits for a reply). Each ends with the
// timeout after about the time allowed, or with 12017 at once when another
// thread cancels; the timeouts of the cancel cases are far longer.
TEST(FtpFaults, StalledServerTimesOutOrIsCancelledAtOnce) {
  ASSERT_GT(Faulty().server.Port(), 0) << Faulty().server.Error();
  ASSERT_GT(Faulty(true).server.Port(), 0) << Faulty(true).server.Error();
  struct Case {
    const char* what;
    bool silent;     // stalls at the login rather than at the file
    bool cancel;     // cancelled from another thread once the server stalls
    uint32_t error;
  } cases[] = {
      {"silent after the greeting", true, false, err::InternetTimeout},
      {"no reply to the store", false, false, err::InternetTimeout},
      {"no reply to the store, cancelled", false, true, err::InternetOperationCancelled},
  };
  constexpr int32_t kAllowedMs = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFtp& ftp = Faulty(c.silent);
    onlinetest::TestOptions options(c.cancel ? 60000 : kAllowedMs);
    InternetOptions shorter = InternetSession::GetOptions();
    shorter.connectTimeoutMs = c.cancel ? 60000 : kAllowedMs;
    InternetSession::SetOptions(shorter);
    const auto start = FaultClock::now();
    uint32_t error = 0;
    auto connection = Login(ftp, error);
    if (c.silent) {
      EXPECT_EQ(connection, nullptr);
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_NE(connection, nullptr) << error;
      const size_t stallsBefore = ftp.Count("STALL ");
      std::atomic<bool> cancelled{false};
      FaultClock::time_point cancelledAt;
      std::thread canceller;
      if (c.cancel) {
        canceller = std::thread([&] {
          if (!ftp.WaitFor("STALL ", stallsBefore)) return;
          cancelledAt = FaultClock::now();
          cancelled = true;
          connection->Cancel();
        });
      }
      error = FtpUploadBuffer(*connection, std::string_view("stalled.htm"), "x", 1);
      if (canceller.joinable()) canceller.join();
      EXPECT_EQ(error, c.error);
      if (c.cancel) {
        ASSERT_TRUE(cancelled);
        EXPECT_LT(FaultMsSince(cancelledAt), 500) << "the cancel ends the call at once";
      }
    }
    const long took = FaultMsSince(start);
    if (!c.cancel) {
      EXPECT_GE(took, kAllowedMs - 50);
      EXPECT_LT(took, kAllowedMs + 5000) << "bounded by the time allowed";
    }
  }
}
