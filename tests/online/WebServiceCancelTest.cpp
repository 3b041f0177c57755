// Cancel, from another thread, ends a web-service call whose server never
// answers: at once, not when a timeout runs out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "online/InternetSession.h"
#include "online/WebService.h"
#include "platform/InternetErrors.h"
#include "support/SoapMock.h"
#include "tests/online/OnlineTestServers.h"

namespace {

using CallClock = std::chrono::steady_clock;
// The bound a cancelled call returns within, far below every timeout.
constexpr long kCallCancelBoundMs = 500;

TEST(WebServiceCancel, CancelEndsAStalledCallAtOnce) {
  testsupport::SoapMock mock;
  ASSERT_TRUE(mock.Running()) << mock.Why();
  mock.SetScript("{\"Login\":[{\"stall\":30,\"result\":\"<ErrorCode>0</ErrorCode>\"}]}");
  onlinetest::TestOptions options(60000);
  InternetSession::SetServerOverride(mock.Url());
  WebServiceConnection connection;
  WebRequest request;
  request.Begin("Login");
  request.End();
  std::atomic<bool> asked{false};
  CallClock::time_point askedAt;
  std::thread canceller([&] {
    // Cancel once the server holds the request (bounded wait).
    for (int i = 0; i < 500 && mock.CountRequests() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    askedAt = CallClock::now();
    asked = true;
    connection.Cancel();
  });
  ErrorInfo error;
  const uint32_t rc = connection.Invoke(request, error);
  const CallClock::time_point returnedAt = CallClock::now();
  canceller.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - askedAt).count();
  InternetSession::SetServerOverride("");
  ASSERT_TRUE(asked);
  EXPECT_EQ(rc, err::InternetOperationCancelled);
  EXPECT_LT(took, kCallCancelBoundMs);
  EXPECT_EQ(mock.CountRequests(), 1);
}

}  // namespace
