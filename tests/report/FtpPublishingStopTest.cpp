// An FTP publication stopped midway, against a server that stalls at one
// file: refused by the progress callback, cancelled from another thread
// while the server keeps the file waiting, or left to the stall timeout.
// Each stops within its bound; the end of the publication still runs, and
// its cache remembers exactly the files that arrived.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "online/InternetSession.h"
#include "online/OnlineServiceSlot.h"
#include "online/StorageTransfers.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "report/ReportPublishing.h"
#include "support/FaultyFtp.h"
#include "support/TestSupport.h"

namespace {

using StopClock = std::chrono::steady_clock;
constexpr char kStopUser[] = "family";
constexpr char kStopPassword[] = "stop-pass";

// Started on first use and kept for the rest of the program, so its log of requests grows over
// every case that uses it. A failed start isn't checked here; the test looks at the port before it
// relies on the server.
testsupport::FaultyFtp& StallingSite() {
  static std::unique_ptr<testsupport::FaultyFtp> site;
  if (!site) {
    site = std::make_unique<testsupport::FaultyFtp>();
    site->Start(kStopUser, kStopPassword, {"--stall-stor", "stalled.htm"});
  }
  return *site;
}

// The timeouts of the session for one case, restored afterwards.
class StallOptions {
 public:
  // Starts from the options in force, so that only the two timeouts change and the others keep
  // their values.
  explicit StallOptions(int32_t ms) : m_saved(InternetSession::GetOptions()) {
    InternetOptions options = m_saved;
    options.connectTimeoutMs = 5000;
    options.stallTimeoutMs = ms;
    InternetSession::SetOptions(options);
  }
  // Runs at the end of each pass of the case loop, also when an ASSERT leaves the test early, so
  // one case's short timeout can't leak into the next.
  ~StallOptions() { InternetSession::SetOptions(m_saved); }
  StallOptions(const StallOptions&) = delete;
  StallOptions& operator=(const StallOptions&) = delete;

 private:
  InternetOptions m_saved;
};

// The names a cache text has rows for.
std::set<std::string> CachedNames(const std::string& text) {
  std::set<std::string> names;
  // The group takes the text between the tags: "<F x>a0.htm</F>" gives "a0.htm". Rows end up in a
  // set, so a name listed twice counts once.
  const std::regex row("<F [^>]*>([^<]+)</F>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

long StopMsSince(StopClock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(StopClock::now() - start).count());
}

}  // namespace

TEST(FtpPublishingStop, StoppedMidwayEndsInTimeAndRemembersOnlyWhatArrived) {
  testsupport::FaultyFtp& site = StallingSite();
  ASSERT_GT(site.server.Port(), 0) << site.server.Error();
  InstallOnlineServices();
  InstallStorageTransfers();
  testsupport::TempDir dir;
  // Published in name order: ten pages, the one the server stalls at, three more.
  std::set<std::string> before, after;
  // "a0.htm" to "a9.htm" sort before "stalled.htm" and "z0.htm" to "z2.htm" after it, so each set
  // tells which side of the stall a file is on.
  for (int i = 0; i < 10; ++i) before.insert("a" + std::to_string(i) + ".htm");
  for (int i = 0; i < 3; ++i) after.insert("z" + std::to_string(i) + ".htm");
  std::filesystem::create_directories(dir / "site");
  for (const std::set<std::string>* names : {&before, &after})
    for (const std::string& name : *names) testsupport::WriteFile(dir / ("site/" + name), "<p>" + name + "</p>");
  testsupport::WriteFile(dir / "site/stalled.htm", "<p>never answered</p>");

  enum class Stop { CallbackRefuses, CancelledWhileStalled, StallTimesOut };
  // The 60000 ms of the first two cases lies far above the 1000 ms allowed for a cancel, so a stop
  // that merely waited for the timeout would fail. With 700 ms the timeout ends the one file only,
  // and the publication goes on and succeeds.
  struct Case {
    const char* what;
    Stop stop;
    int32_t stallMs;
    uint32_t result;
    bool laterFilesArrive;
  } cases[] = {
      {"the callback refuses at the file", Stop::CallbackRefuses, 60000, err::Cancelled, false},
      {"cancelled while the server stalls", Stop::CancelledWhileStalled, 60000, err::Cancelled, false},
      {"nobody cancels: the stall times out", Stop::StallTimesOut, 700, err::Success, true},
  };
  int folder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StallOptions options(c.stallMs);
    CFileStorage source;
    ASSERT_EQ(source.SetFolder(Utf8ToU16(dir / "site").c_str()), 0u);
    CFileStorage target;
    target.SetLocalCacheFolder(dir / "cache");
    ASSERT_EQ(target.Connect(kStorageFtp, u"127.0.0.1", kStopUser, kStopPassword, site.server.Port()), 0u);
    // A folder of its own for each case ("stop1", "stop2", "stop3"), so files from an earlier case
    // can't pass for this one's.
    const std::u16string remote = u"stop" + Utf8ToU16(std::to_string(++folder));
    ASSERT_EQ(target.PublishReportBegin(remote.c_str(), "Report", "report", "Narrative", "1"), 0u);

    // Taken before the thread and the publication start, so only a stall of this case counts.
    const size_t stallsBefore = site.Count("STALL ");
    std::atomic<bool> cancelled{false};
    // Not atomic: the canceller writes it, and it is read only after the join.
    StopClock::time_point cancelledAt;
    std::thread canceller;
    if (c.stop == Stop::CancelledWhileStalled) {
      canceller = std::thread([&] {
        if (!site.WaitFor("STALL ", stallsBefore)) return;
        cancelledAt = StopClock::now();
        // Set before the transfers are cancelled, so the callback that hears of the broken
        // transfer already sees the flag and refuses to go on.
        cancelled = true;
        CancelStorageTransfers(target);
      });
    }
    std::vector<std::pair<uint32_t, std::string>> failures;
    const auto start = StopClock::now();
    const uint32_t rc = PublishFolder(target, source, source.Root(), u"",
                                      [&](uint32_t code, const std::u16string& from, const std::u16string&) {
                                        if (code == kPublishFileStart) {
                                          return !(c.stop == Stop::CallbackRefuses && from == u"stalled.htm");
                                        }
                                        if (code != 0) failures.emplace_back(code, U16ToUtf8(from));
                                        // After a timeout the flag is still false, so the callback
                                        // lets the later files follow.
                                        return !cancelled.load();
                                      });
    const long took = StopMsSince(start);
    // Joined ahead of the checks: an ASSERT that returned with the thread still joinable would end
    // the whole program.
    if (canceller.joinable()) canceller.join();
    EXPECT_EQ(rc, c.result);
    if (c.stop == Stop::CancelledWhileStalled) {
      ASSERT_TRUE(cancelled) << "the server never stalled";
      EXPECT_LT(StopMsSince(cancelledAt), 1000) << "the cancel reached the waiting transfer";
      // Exactly one failure: after the cancel no further file was tried and reported as failed.
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].first, err::InternetOperationCancelled);
    }
    if (c.stop == Stop::StallTimesOut) {
      // For 700 ms the limit is 5700 ms, which leaves room for the thirteen other files.
      EXPECT_LT(took, c.stallMs + 5000L) << "bounded by the stall timeout";
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0], std::make_pair(err::InternetTimeout, std::string("stalled.htm")));
      EXPECT_NE(U16ToUtf8(DescribeErrorCode(failures[0].first)).find("did not answer in time"), std::string::npos)
          << "the log says why";
    }
    if (c.stop == Stop::CallbackRefuses) {
      EXPECT_EQ(site.Count("STALL "), stallsBefore) << "nothing was sent";
    }

    // The end of the publication runs with the transfers let go again; its
    // cache names the files that arrived, never the stopped one.
    ResumeStorageTransfers(target);
    EXPECT_EQ(PublishReportEnd(target), 0u);
    // Ten names when the publication was stopped, thirteen when it went on; "stalled.htm" is in
    // neither, so a cache that lists it fails the comparison.
    std::set<std::string> arrived = before;
    if (c.laterFilesArrive) arrived.insert(after.begin(), after.end());
    EXPECT_EQ(CachedNames(testsupport::ReadFile(target.LocalCachePath(u""))), arrived);
    for (const std::string& name : arrived)
      EXPECT_EQ(testsupport::ReadFile(site.root + "/" + U16ToUtf8(remote) + "/" + name), "<p>" + name + "</p>");
  }
}
