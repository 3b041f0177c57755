#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OnlineTestServers.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "online/InternetSession.h"
#include "platform/InternetErrors.h"

namespace {

using CancelClock = std::chrono::steady_clock;

long MillisecondsSince(CancelClock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(CancelClock::now() - start).count());
}

// A cancel must end a call within this bound of being asked, however long
// the timeouts are.
constexpr long kCancelBoundMs = 500;

}  // namespace

// Each way to cancel, from another thread, ends a request to a server that
// never answers; the timeouts are far longer than the bound.
TEST(InternetCancel, AnotherThreadEndsAStalledCallAtOnce) {
  testsupport::MockServer* server = onlinetest::PlainServer();
  ASSERT_GT(server->Port(), 0) << server->Error();
  onlinetest::TestOptions options(60000);
  enum class Way { Request, Connection, DownloadFlag };
  for (Way way : {Way::Request, Way::Connection, Way::DownloadFlag}) {
    ErrorInfo error;
    uint32_t secure = 0;
    std::string path;
    auto connection = InternetSession::ConnectUrl(server->Url("/stall"), secure, path, error);
    ASSERT_NE(connection, nullptr);
    HttpRequest request;
    request.Open(*connection, path, kHttpPostFlags);
    std::atomic<bool> flag{false};
    std::atomic<bool> asked{false};
    CancelClock::time_point askedAt;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      askedAt = CancelClock::now();
      asked = true;
      if (way == Way::Request) request.Cancel();
      if (way == Way::Connection) connection->Cancel();
      if (way == Way::DownloadFlag) flag = true;
    });
    TextBuffer answer;
    uint32_t code = 0;
    if (way == Way::DownloadFlag) {
      code = DownloadUrlToBuffer(answer, server->Url("/stall"), &flag);
    } else {
      code = HttpSendAndCheck(answer, request, error, "x", 1);
    }
    canceller.join();
    ASSERT_TRUE(asked);
    EXPECT_EQ(code, err::InternetOperationCancelled) << static_cast<int>(way);
    const long latency = MillisecondsSince(askedAt);
    EXPECT_LT(latency, kCancelBoundMs) << static_cast<int>(way);
    RecordProperty("cancel_ms_" + std::to_string(static_cast<int>(way)), static_cast<int>(latency));
    if (way == Way::Connection) {
      // The connection stays cancelled until told otherwise, and then works.
      HttpRequest again;
      again.Open(*connection, "/ok", kHttpPostFlags);
      EXPECT_EQ(HttpSendAndCheck(answer, again, error, "x", 1), err::InternetOperationCancelled);
      connection->ClearCancel();
      EXPECT_EQ(HttpSendAndCheck(answer, again, error, "x", 1), 0u);
    }
  }
}

// The session starts once, whichever threads ask first.
TEST(InternetCancel, SessionOpensOnceFromManyThreads) {
  std::atomic<int> open{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { open += InternetSession::Open() ? 1 : 0; });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(open, 8);
  EXPECT_TRUE(InternetSession::IsOpen());
}
