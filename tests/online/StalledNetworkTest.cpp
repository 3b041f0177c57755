// A network that swallows packets, at both stages a request waits in before
// the server is reached: a name lookup that does not come back and a connect
// that never completes. A cancel from another thread ends the request at
// once at either stage, a connection's own limits end it without one, and
// the automatic update check stops at once wherever it waits, so the
// program's exit never waits on the network.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/Updates.h"
#include "platform/InternetErrors.h"
#include "support/BlackHolePort.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

// The system's resolver, as it is on a network that drops its packets, for
// one reserved name: the lookup does not come back until the test lets it
// (or after a long while). Every other name goes to the real resolver (the
// sanitizer's wrapper of it when there is one).
namespace stalledlookup {

constexpr const char* kHost = "lookup-stall.invalid";
constexpr auto kLongest = std::chrono::seconds(20);

std::mutex lock;
std::condition_variable wake;
int generation = 0;
std::atomic<int> waiting{0};

using Resolver = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

Resolver RealResolver() {
  static const Resolver real = [] {
    if (void* wrapped = dlsym(RTLD_DEFAULT, "__interceptor_getaddrinfo")) return reinterpret_cast<Resolver>(wrapped);
    return reinterpret_cast<Resolver>(dlsym(RTLD_NEXT, "getaddrinfo"));
  }();
  return real;
}

// Lets every stalled lookup come back (failed, as a resolver that gave up).
void Release() {
  std::lock_guard<std::mutex> hold(lock);
  ++generation;
  wake.notify_all();
}

}  // namespace stalledlookup

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  using namespace stalledlookup;
  if (node && std::strcmp(node, kHost) == 0) {
    std::unique_lock<std::mutex> hold(lock);
    const int seen = generation;
    ++waiting;
    wake.wait_for(hold, kLongest, [seen] { return generation != seen; });
    --waiting;
    return EAI_AGAIN;
  }
  const Resolver real = RealResolver();
  return real ? real(node, service, hints, result) : EAI_SYSTEM;
}

namespace {

using StallClock = std::chrono::steady_clock;

// Not a timing but a hang detector: a request left to the system takes it
// minutes; ended, it takes a poll period.
constexpr long kPromptMs = 5000;

long MillisecondsSinceStall(StallClock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(StallClock::now() - start).count());
}

enum class Stage { Lookup, Connect };

const char* StageName(Stage stage) { return stage == Stage::Lookup ? "name lookup" : "connect"; }

// Where a request waits in the stage, and the wait until it does.
class StalledNetwork {
 public:
  StalledNetwork() {
    // A proxy named by the machine would take the request past both stages.
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
  }
  ~StalledNetwork() { stalledlookup::Release(); }
  StalledNetwork(const StalledNetwork&) = delete;
  StalledNetwork& operator=(const StalledNetwork&) = delete;

  bool Ready() const { return m_hole.Ready(); }
  std::string Url(Stage stage) const {
    return stage == Stage::Lookup ? std::string("http://") + stalledlookup::kHost + ":8080/" : m_hole.Url();
  }
  // True once a request waits in the stage (bounded).
  bool WaitIn(Stage stage) const {
    if (stage == Stage::Connect) return m_hole.WaitForConnect(10);
    for (int i = 0; i < 1000 && stalledlookup::waiting == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return stalledlookup::waiting > 0;
  }

 private:
  testsupport::BlackHolePort m_hole;
};

TEST(StalledNetwork, ACancelEndsARequestWhereverItWaits) {
  onlinetest::TestOptions options(60000);
  StalledNetwork network;
  ASSERT_TRUE(network.Ready()) << "the loopback queue could not be filled";
  InternetOptions slow = InternetSession::GetOptions();
  slow.connectTimeoutMs = 120000;
  InternetSession::SetOptions(slow);
  for (Stage stage : {Stage::Lookup, Stage::Connect}) {
    SCOPED_TRACE(StageName(stage));
    ErrorInfo error;
    uint32_t secure = 0;
    std::string path;
    auto connection = InternetSession::ConnectUrl(network.Url(stage), secure, path, error);
    ASSERT_NE(connection, nullptr);
    HttpRequest request;
    ASSERT_TRUE(request.Open(*connection, path, kHttpPostFlags));
    std::atomic<bool> waited{false};
    StallClock::time_point askedAt = StallClock::now();
    std::thread canceller([&] {
      waited = network.WaitIn(stage);
      askedAt = StallClock::now();
      connection->Cancel();
    });
    TextBuffer answer;
    const uint32_t code = HttpSendAndCheck(answer, request, error, "x", 1);
    // Read the canceller's time only once it has been joined.
    const StallClock::time_point returnedAt = StallClock::now();
    canceller.join();
    const long took = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - askedAt).count());
    stalledlookup::Release();
    EXPECT_TRUE(waited) << "the request never reached the stage";
    EXPECT_EQ(code, err::InternetOperationCancelled);
    EXPECT_LT(took, kPromptMs);
  }
}

// Limits tighter than the session's, held by one connection, end a request
// that nobody cancels: one that cannot connect (or find its server's
// address), and one whose server never answers.
TEST(StalledNetwork, AConnectionsOwnLimitsEndAStalledRequest) {
  onlinetest::TestOptions options(60000);
  StalledNetwork network;
  ASSERT_TRUE(network.Ready()) << "the loopback queue could not be filled";
  testsupport::MockServer* silent = onlinetest::PlainServer();
  ASSERT_GT(silent->Port(), 0) << silent->Error();
  InternetOptions slow = InternetSession::GetOptions();
  slow.connectTimeoutMs = 120000;
  InternetSession::SetOptions(slow);
  struct Case {
    const char* what;
    std::string url;
    int32_t connectMs;
    int32_t totalMs;
  };
  for (const Case& c : {Case{"name lookup", network.Url(Stage::Lookup), 300, 0},
                        Case{"connect", network.Url(Stage::Connect), 300, 0},
                        Case{"silent server", silent->Url("/stall"), 0, 400}}) {
    SCOPED_TRACE(c.what);
    ErrorInfo error;
    uint32_t secure = 0;
    std::string path;
    auto connection = InternetSession::ConnectUrl(c.url, secure, path, error);
    ASSERT_NE(connection, nullptr);
    connection->LimitTime(c.connectMs, c.totalMs);
    HttpRequest request;
    ASSERT_TRUE(request.Open(*connection, path, kHttpPostFlags));
    TextBuffer answer;
    const StallClock::time_point start = StallClock::now();
    EXPECT_EQ(HttpSendAndCheck(answer, request, error, "x", 1), err::InternetTimeout);
    EXPECT_LT(MillisecondsSinceStall(start), kPromptMs);
    stalledlookup::Release();
  }
}

TEST(StalledNetwork, TheAutomaticUpdateCheckStopsAtOnceWhereverItWaits) {
  StalledNetwork network;
  ASSERT_TRUE(network.Ready()) << "the loopback queue could not be filled";
  testsupport::TempDir dir;
  SetSettingsFolder(dir.path() + "/user");
  SetMachineSettingsFolder(dir.path() + "/machine");
  ResetAccountInMemory();
  for (Stage stage : {Stage::Lookup, Stage::Connect}) {
    SCOPED_TRACE(StageName(stage));
    InternetSession::SetServerOverride(network.Url(stage));
    WriteProfileString(kProfileSettings, kLastUpdateCheckValue, u"");
    std::atomic<bool> delivered{false};
    long took = 0;
    {
      AutomaticUpdateCheck check;
      ASSERT_TRUE(check.Start([&](const std::vector<UpdateOffer>&) { delivered = true; }));
      EXPECT_TRUE(network.WaitIn(stage)) << "the check never reached the stage";
      const StallClock::time_point stopAt = StallClock::now();
      check.Stop();
      took = MillisecondsSinceStall(stopAt);
    }
    stalledlookup::Release();
    EXPECT_LT(took, kPromptMs);
    EXPECT_FALSE(delivered);
  }
  InternetSession::SetServerOverride("");
  ResetAccountInMemory();
  FlushSettings();
}

}  // namespace
