// The report job's worker (a std::thread): a run over a clone of a
// generated document writes the report and times its log lines; a script
// that never returns is interrupted by the cancel presses and the run ends
// with "aborted"; past 9999 ms of presses the job gives the worker up and is
// usable at once while the worker, interrupted and never killed, ends on its
// own and is joined; a job destroyed under a running worker frees nothing
// the worker uses and receives nothing afterwards.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>

#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "report/ReportJob.h"
#include "tests/report/ReportRunFixture.h"

using namespace reporttest;

namespace {

// What the workers post, run on the test's thread as the program's main
// loop runs CallAfter.
class PostQueue {
 public:
  ReportJob::Post Poster() {
    return [this](std::function<void()> call) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
      }
      m_ready.notify_all();
    };
  }
  // Runs what arrives until the condition holds (false after a minute).
  bool RunUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      std::function<void()> call;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_until(lock, deadline, [&] { return !m_calls.empty(); })) return condition();
        call = std::move(m_calls.front());
        m_calls.pop_front();
      }
      call();
    }
    return true;
  }
  void Drain() {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_calls.empty()) return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
      }
      call();
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_calls;
};

class ReportJobThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    WriteSkin(dir / "endless", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.htm\" />")},
                                {"s.css", "p{}"},
                                // The copy shows that the script runs; then it never returns.
                                {"t.htm", "<%[ReportGenerator.FileCopy('s.css', 'started.css'); while (true) {}]%>"}});
  }
  void TearDown() override {
    WaitForReportWorkers();
    posts.Drain();
    FlushSettings();
  }
  std::unique_ptr<ReportJob> MakeJob(CGlobal* document, const std::string& output) {
    auto job = std::make_unique<ReportJob>(document, u"Tree");
    job->SetPost(posts.Poster());
    job->SetClock([this] { return now; });
    job->Settings().output = Utf8ToU16(output);
    return job;
  }
  ReportJobSkin Skin(const std::string& folder) { return {Utf8ToU16(folder), u"Test", u"EN"}; }
  static std::string LogOf(ReportJob& job) { return U16ToUtf8(job.Log().Text()); }
  // Waits (running what the worker posts) for the endless script to run.
  bool WaitUntilStarted(const std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(output + "/started.css")) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      posts.Drain();
      std::this_thread::yield();
    }
    return true;
  }

  testsupport::TempDir dir;
  PostQueue posts;
  int64_t now = 1000;
};

TEST_F(ReportJobThreads, GenerateRunsOnACloneWritesTheReportAndTimesItsLines) {
  auto document = GeneratedDocument(40);
  const size_t objects = document->DrawnObjects().GetCount();
  auto job = MakeJob(document.get(), dir.path() + "/out");
  const ReportJobSkin skin = Skin(NarrativeSkin());
  int runningChanges = 0;
  job->onRunning = [&](bool) { ++runningChanges; };
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
  EXPECT_TRUE(job->IsRunning());
  // A second press of Generate while it runs starts nothing.
  EXPECT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Busy);
  now += 250;
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  EXPECT_EQ(job->LastResult(), 1) << LogOf(*job);
  EXPECT_EQ(runningChanges, 2);
  const std::string log = LogOf(*job);
  EXPECT_NE(log.find("[0.250] "), std::string::npos) << log;
  EXPECT_NE(log.find("The report is ready."), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/index.htm"));
  EXPECT_TRUE(fs::exists(dir.path() + "/out/person_I1.htm"));
  // The document itself is untouched, and the status lines are blank.
  EXPECT_EQ(document->DrawnObjects().GetCount(), objects);
  EXPECT_EQ(U16ToUtf8(job->StatusLine(0)), " ");
  EXPECT_EQ(U16ToUtf8(job->StatusLine(1)), " ");
}

TEST_F(ReportJobThreads, GedcomConversionReadsTheFileAndWritesItsPages) {
  const std::string gedcom = dir.path() + "/tree.ged";
  testsupport::WriteFile(gedcom, testsupport::MakeGeneratedGedcom(12));
  auto job = MakeJob(nullptr, dir.path() + "/html");
  job->Settings().sourceGedcom = Utf8ToU16(gedcom);
  const ReportJobSkin skin = Skin(NarrativeSkin());
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  EXPECT_EQ(job->LastResult(), 1) << LogOf(*job);
  EXPECT_TRUE(fs::exists(dir.path() + "/html/index.htm"));
}

TEST_F(ReportJobThreads, CancelPressesInterruptAnEndlessScriptAndTheRunEndsAborted) {
  auto document = GeneratedDocument(5);
  const std::string out = dir.path() + "/out";
  auto job = MakeJob(document.get(), out);
  const ReportJobSkin skin = Skin(dir.path() + "/endless");
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started);
  ASSERT_TRUE(WaitUntilStarted(out)) << LogOf(*job);
  EXPECT_EQ(job->CancelReportJob(), CancelPressAction::SetCancelFlag);
  // The flag alone does not reach a loop that never polls it.
  posts.Drain();
  EXPECT_TRUE(job->IsRunning());
  now += 500;
  EXPECT_EQ(job->CancelReportJob(), CancelPressAction::NoteTime);
  now += 100;
  EXPECT_EQ(job->CancelReportJob(), CancelPressAction::AbortScript);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  const std::string log = LogOf(*job);
  EXPECT_NE(log.find("Aborting the report..."), std::string::npos) << log;
  EXPECT_NE(log.find("its script is interrupted now"), std::string::npos) << log;
  EXPECT_NE(log.find("The report was aborted."), std::string::npos) << log;
  EXPECT_EQ(log.find("abandoned"), std::string::npos) << log;
  EXPECT_EQ(job->LastResult(), 0);
  // Idle again: the next press closes the sheet.
  EXPECT_EQ(job->CancelReportJob(), CancelPressAction::CloseSheet);
}

TEST_F(ReportJobThreads, ACancelRightAfterGenerateIsNeverLost) {
  auto document = GeneratedDocument(60);
  auto job = MakeJob(document.get(), dir.path() + "/out");
  const ReportJobSkin skin = Skin(NarrativeSkin());
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started);
    job->CancelReportJob();
    ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
    EXPECT_EQ(job->LastResult(), 0) << round;
    EXPECT_NE(LogOf(*job).find("The report was aborted."), std::string::npos) << round;
  }
}

TEST_F(ReportJobThreads, PastTheLimitTheJobGivesTheWorkerUpAndIsUsableAtOnce) {
  auto document = GeneratedDocument(5);
  const std::string out = dir.path() + "/out";
  auto job = MakeJob(document.get(), out);
  const ReportJobSkin endless = Skin(dir.path() + "/endless");
  ASSERT_EQ(job->Generate(&endless), ReportJob::GenerateResult::Started);
  ASSERT_TRUE(WaitUntilStarted(out));
  job->CancelReportJob();
  job->CancelReportJob();  // the time of this press counts
  now += 10000;
  EXPECT_EQ(job->CancelReportJob(), CancelPressAction::GiveUp);
  EXPECT_FALSE(job->IsRunning());
  EXPECT_NE(LogOf(*job).find("abandoned"), std::string::npos);
  // A new run starts and ends while the given-up worker may still be going.
  job->Settings().output = Utf8ToU16(dir.path() + "/second");
  const ReportJobSkin narrative = Skin(NarrativeSkin());
  ASSERT_EQ(job->Generate(&narrative), ReportJob::GenerateResult::Started);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  EXPECT_EQ(job->LastResult(), 1) << LogOf(*job);
  // The given-up worker ends on its own; whatever it still sent is dropped.
  WaitForReportWorkers();
  posts.Drain();
  EXPECT_EQ(LogOf(*job).find("The report was aborted."), std::string::npos) << LogOf(*job);
  EXPECT_TRUE(fs::exists(dir.path() + "/second/index.htm"));
}

TEST_F(ReportJobThreads, AJobDestroyedUnderItsWorkerFreesNothingTheWorkerUses) {
  const std::string out = dir.path() + "/out";
  {
    auto document = GeneratedDocument(5);
    auto job = MakeJob(document.get(), out);
    const ReportJobSkin skin = Skin(dir.path() + "/endless");
    ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started);
    ASSERT_TRUE(WaitUntilStarted(out));
    job.reset();
    // The worker reads only its clone: the document may go too.
  }
  WaitForReportWorkers();
  posts.Drain();  // reaches no job
  EXPECT_EQ(GetOpenReportJob(), nullptr);
}

}  // namespace
