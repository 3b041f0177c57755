// The report job's worker (a std::thread): a run over a clone of a
// generated document writes the report and times its log lines; a script
// that never returns is interrupted by the cancel presses and the run ends
// with "aborted"; past 9999 ms of presses the job gives the worker up and is
// usable at once while the worker, interrupted and never killed, ends on its
// own and is joined; a job destroyed under a running worker frees nothing
// the worker uses and receives nothing afterwards; a run to an FTP site
// (pyftpdlib) publishes what a run to a folder writes, and an unchanged
// second run uploads nothing; server destinations that cannot be opened
// start nothing.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <optional>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/OnlineServiceSlot.h"
#include "online/StorageTransfers.h"
#include "online/WebService.h"
#include "report/PrivacyFilter.h"
#include "report/ReportJob.h"
#include "report/ReportPublishing.h"
#include "report/WebConnection.h"
#include "report/WebPublishing.h"
#include "support/FaultyFtp.h"
#include "support/MockServer.h"
#include "support/SoapMock.h"
#include "tests/online/OnlineTestServers.h"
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
  // A skin of one page whose pictures go to "media/pics" (dir/pictured).
  void WritePicturedSkin() {
    WriteSkin(dir / "pictured", {{"Config.xml", "<?xml version=\"1.0\"?>\n<Skin Name=\"P\" Language=\"EN\">"
                                                "<ReportGenerator ScriptLanguage=\"JScript\">"
                                                "<Parameters _PathPictures=\"media/pics/\" />"
                                                "<Report Template=\"t.htm\" OutputFile=\"index.htm\" />"
                                                "</ReportGenerator></Skin>"},
                                 {"t.htm", "<p>pictures</p>"}});
  }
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

TEST_F(ReportJobThreads, APageDataSourceReportsOnlyThePeopleDrawnOnThatPageAndLeavesTheDocumentWhole) {
  auto document = GeneratedDocument(24);
  CZarqMap* second = document->AddPage(1, u"Second");
  ASSERT_NE(second, nullptr);
  const int32_t page = document->Pages().GetIndexOf(second);
  // The second half of the people moves over; the families that joined
  // them to the first half stay behind on the first page.
  for (int i = 13; i <= 24; ++i) {
    CDrawObject* person = document->FindObjectById(("I" + std::to_string(i)).c_str());
    ASSERT_NE(person, nullptr) << i;
    person->SetPageIndex(page);
  }
  const size_t objects = document->DrawnObjects().GetCount();
  auto job = MakeJob(document.get(), dir.path() + "/page");
  job->SetDataSourcePage(page);
  const ReportJobSkin skin = Skin(NarrativeSkin());
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  EXPECT_EQ(job->LastResult(), 1) << LogOf(*job);
  for (int i = 1; i <= 24; ++i)
    EXPECT_EQ(fs::exists(dir.path() + "/page/person_I" + std::to_string(i) + ".htm"), i > 12) << i;
  EXPECT_EQ(document->DrawnObjects().GetCount(), objects);
  EXPECT_EQ(document->FindObjectById("I1")->GetPageIndex(), 0);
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

// One press stops a script that never returns, whether it only loops or
// allocates at every step, within a second; the later presses of the
// escalation then find the run idle.
TEST_F(ReportJobThreads, OneCancelEndsAnEndlessOrAllocatingScriptPromptly) {
  const struct {
    const char* name;
    const char* loop;
  } cases[] = {
      {"loop", "while (true) {}"},
      {"allocating", "var a = [], s = new Array(1001).join('x'); while (true) { a.push(s + a.length); if (a.length > 20000) a = []; }"},
      {"allocating and catching", "while (true) { try { var b = []; for (;;) b.push({n: b.length}); } catch (e) {} }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string skin = dir.path() + "/" + c.name;
    WriteSkin(skin, {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.htm\" />")},
                     {"s.css", "p{}"},
                     {"t.htm", std::string("<%[ReportGenerator.FileCopy('s.css', 'started.css'); ") + c.loop + "]%>"}});
    auto document = GeneratedDocument(5);
    const std::string out = dir.path() + "/out-" + c.name;
    auto job = MakeJob(document.get(), out);
    const ReportJobSkin jobSkin = Skin(skin);
    ASSERT_EQ(job->Generate(&jobSkin), ReportJob::GenerateResult::Started);
    ASSERT_TRUE(WaitUntilStarted(out)) << LogOf(*job);
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(job->CancelReportJob(), CancelPressAction::SetCancelFlag);
    ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
    // Generous for a loaded machine; an ignored Cancel never ends at all.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(8));
    const std::string log = LogOf(*job);
    EXPECT_NE(log.find("Aborting the report..."), std::string::npos) << log;
    EXPECT_NE(log.find("The report was aborted."), std::string::npos) << log;
    // An interrupted script is no script error, whatever it was doing.
    EXPECT_EQ(log.find("memory"), std::string::npos) << log;
    EXPECT_EQ(job->LastResult(), 0);
    // Idle again: the next press closes the sheet.
    EXPECT_EQ(job->CancelReportJob(), CancelPressAction::CloseSheet);
  }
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

TEST_F(ReportJobThreads, ASkinsPicturesFolderReceivesTheDocumentsPicturesOnce) {
  auto document = GeneratedDocument(3);
  const std::string photos = dir.path() + "/photos";
  fs::create_directories(photos);
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"ann.jpg", std::string(3000, 'a')}, {"bob.png", std::string(10, 'b')}};
  for (const auto& file : files) {
    testsupport::WriteFile(photos + "/" + file.name, file.bytes);
    auto* picture = new CPicture;
    picture->SetFile(Utf8ToU16(photos + "/" + file.name).c_str(), true);
    document->AddObjectUndoable(picture, nullptr);
  }
  // One missing file: told in the log, the others still published.
  auto* missing = new CPicture;
  missing->SetFile(Utf8ToU16(photos + "/gone.jpg").c_str(), true);
  document->AddObjectUndoable(missing, nullptr);
  WritePicturedSkin();
  const std::string out = dir.path() + "/out";
  for (int run = 0; run < 2; ++run) {
    auto job = MakeJob(document.get(), out);
    // Nobody refers to these pictures: only kept stray objects reach the run.
    job->Settings().privacy |= kPrivacyKeepStrayObjects;
    const ReportJobSkin skin = Skin(dir.path() + "/pictured");
    ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
    ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
    const std::string log = LogOf(*job);
    EXPECT_EQ(job->LastResult(), 1) << log;
    EXPECT_NE(log.find("Writing 3 pictures"), std::string::npos) << log;
    EXPECT_NE(log.find("gone.jpg"), std::string::npos) << log;
    for (const auto& file : files)
      EXPECT_EQ(testsupport::ReadFile(out + "/media/pics/" + file.name), file.bytes) << file.name << "\n" << log;
    // The second run finds every picture there, at its size.
    if (run == 1) {
      EXPECT_EQ(job->LastWrittenCount(), 0) << log;
    }
  }
  // By default the run's copy loses them, and the document keeps them.
  PtrArray before;
  document->GetUnreferencedRecords(before);
  auto job = MakeJob(document.get(), dir.path() + "/bare");
  job->Settings().privacy &= ~static_cast<uint32_t>(kPrivacyKeepStrayObjects);
  const ReportJobSkin skin = Skin(dir.path() + "/pictured");
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  EXPECT_NE(LogOf(*job).find("Writing 0 pictures"), std::string::npos) << LogOf(*job);
  EXPECT_FALSE(fs::exists(dir.path() + "/bare/media/pics/ann.jpg"));
  PtrArray stray;
  document->GetUnreferencedRecords(stray);
  EXPECT_EQ(stray.GetCount(), before.GetCount());
}

// ------------------------------------------------------------ publishing

// Pages the finished runs opened (on the test's thread, as the program's
// main loop opens them).
std::vector<std::string> g_opened;
void RecordOpened(const std::u16string& url) { g_opened.push_back(U16ToUtf8(url)); }

class ReportJobPublishing : public ReportJobThreads {
 protected:
  void SetUp() override {
    ReportJobThreads::SetUp();
    InstallOnlineServices();
    InstallStorageTransfers();
    const char* cache = std::getenv("XDG_CACHE_HOME");
    m_cache = cache ? std::optional<std::string>(cache) : std::nullopt;
    // The FTP sites' cache copies stay in the test's folder.
    setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    m_browser = SetWebPublishingBrowser(&RecordOpened);
    g_opened.clear();
    fs::create_directories(dir.path() + "/ftp");
    ftp.Start("mock_ftp_server.py", {"--root", dir.path() + "/ftp", "--user", "family", "--password", "p@ss:w/rd"});
  }
  void TearDown() override {
    SetWebPublishingBrowser(m_browser);
    if (m_cache) setenv("XDG_CACHE_HOME", m_cache->c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    ReportJobThreads::TearDown();
  }
  std::u16string Site(const char16_t* password, const char16_t* directory = u"family/smith") const {
    WebConnection c;
    c.server = u"127.0.0.1";
    c.port = ftp.Port();
    c.user = u"family";
    c.password = password;
    c.directory = directory;
    c.url = u"http://www.example.org/smith";
    return FormatWebConnection(c);
  }
  // The files below a folder with their bytes, the cache left out.
  static std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFiles(folder))
      if (!name.empty() && name.back() != '/' && name.find("ZarquelCache.xml") == std::string::npos)
        files[name] = testsupport::ReadFile(folder + "/" + name);
    return files;
  }

  // The reference: the same run into the folder dir/out, with the filter a
  // server destination forces; its files (empty when it failed), its log.
  std::map<std::string, std::string> FolderRun(CGlobal& document, const ReportJobSkin& skin, std::string& log) {
    auto local = MakeJob(&document, dir.path() + "/out");
    local->Settings().privacy = 0x10800000;
    const bool started = local->Generate(&skin) == ReportJob::GenerateResult::Started;
    const bool ended = started && posts.RunUntil([&] { return !local->IsRunning(); });
    log = LogOf(*local);
    EXPECT_TRUE(ended && local->LastResult() == 1) << log;
    return ended && local->LastResult() == 1 ? Files(dir.path() + "/out") : std::map<std::string, std::string>();
  }

  testsupport::MockServer ftp;

 private:
  std::optional<std::string> m_cache;
  WebBrowseFn m_browser = nullptr;
};

TEST_F(ReportJobPublishing, FtpRunPublishesWhatAFolderRunWritesAndAnUnchangedRunUploadsNothing) {
  ASSERT_GT(ftp.Port(), 0) << ftp.Error();
  auto document = GeneratedDocument(20);
  // The narrative skin with files of its own that no template copies, one
  // in a folder, and a "Code" folder that is never published.
  const std::string skinFolder = dir.path() + "/skin";
  fs::copy(NarrativeSkin(), skinFolder, fs::copy_options::recursive);
  WriteSkin(skinFolder, {{"logo.txt", "logo"}, {"images/bg.txt", "background"}, {"Code/tool.js", "var x;"}});
  const ReportJobSkin skin = Skin(skinFolder);
  std::string localLog;
  const auto reference = FolderRun(*document, skin, localLog);
  ASSERT_FALSE(reference.empty());
  // The skin's own files are published beside the pages; its templates,
  // configuration and private files are not.
  for (const char* published : {"style.css", "logo.txt", "images/bg.txt"})
    EXPECT_EQ(reference.count(published), 1u) << published << "\n" << localLog;
  for (const char* kept : {"Config.xml", "Dictionary.xml", "Individual.htm", "Family.htm", "_Common.js", "Code/tool.js"})
    EXPECT_EQ(reference.count(kept), 0u) << kept;
  EXPECT_EQ(reference.at("index.htm").find("<%"), std::string::npos);
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], dir.path() + "/out/index.htm");

  const std::string site = dir.path() + "/ftp/family/smith";
  int32_t firstWritten = 0;
  for (int run = 0; run < 2; ++run) {
    auto job = MakeJob(document.get(), "");
    job->Settings().output = Site(u"p@ss:w/rd");
    ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
    ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
    const std::string log = LogOf(*job);
    ASSERT_EQ(job->LastResult(), 1) << log;
    for (const char* line : {"Publishing the report to http://www.example.org/smith", "Connecting to the server 127.0.0.1",
                             "Creating the folder 'family/smith' on the server 127.0.0.1", "Writing the skin's files",
                             "The report is ready."})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("p@ss"), std::string::npos) << log;
    EXPECT_EQ(log.find("FTP servers refuse"), std::string::npos) << log;
    EXPECT_EQ(Files(site), reference) << log;
    ASSERT_EQ(g_opened.size(), 2u + run);
    EXPECT_EQ(g_opened.back(), "http://www.example.org/smith/index.htm");
    if (run == 0) {
      firstWritten = job->LastWrittenCount();
      EXPECT_EQ(firstWritten, static_cast<int32_t>(reference.size()));
      EXPECT_EQ(job->LastUnchangedCount(), 0);
    } else {
      EXPECT_EQ(job->LastWrittenCount(), 0) << log;
      EXPECT_EQ(job->LastUnchangedCount(), firstWritten) << log;
    }
  }
}

// A cancel while the server keeps a file waiting ends the run at once, not
// at the stall timeout; the end of the publication still runs, and the local
// cache remembers the pages that arrived and neither the waiting file nor
// what was never sent.
TEST_F(ReportJobPublishing, CancelWhileTheServerStallsEndsTheRunAtOnce) {
  testsupport::FaultyFtp stalling;
  // The index page copies the style sheet first, after every person's and
  // family's page.
  ASSERT_TRUE(stalling.Start("family", "p@ss:w/rd", {"--stall-stor", "style.css"})) << stalling.server.Error();
  auto document = GeneratedDocument(6);
  const ReportJobSkin skin = Skin(NarrativeSkin());
  auto job = MakeJob(document.get(), "");
  WebConnection c;
  c.server = u"127.0.0.1";
  c.port = stalling.server.Port();
  c.user = u"family";
  c.password = u"p@ss:w/rd";
  c.directory = u"stalls";
  job->Settings().output = FormatWebConnection(c);
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stalling.Count("STALL ") == 0 && std::chrono::steady_clock::now() < deadline) {
    posts.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(stalling.Count("STALL "), 1u) << LogOf(*job);
  const auto cancelled = std::chrono::steady_clock::now();
  EXPECT_EQ(job->CancelReportJob(), CancelPressAction::SetCancelFlag);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5)) << "not the stall timeout";
  const std::string log = LogOf(*job);
  EXPECT_NE(job->LastResult(), 1) << log;
  EXPECT_NE(log.find("The report was aborted."), std::string::npos) << log;
  EXPECT_TRUE(g_opened.empty()) << "a cancelled run opens no page";
  std::string cache;
  for (const auto& file : fs::directory_iterator(dir.path() + "/cache/zarquel/publishing"))
    cache += testsupport::ReadFile(file.path().string());
  for (const char* arrived : {"person_I1.htm", "family_F1.htm"})
    EXPECT_NE(cache.find(std::string(">") + arrived + "<"), std::string::npos) << arrived << "\n" << cache;
  for (const char* missing : {"style.css", "index.htm"})
    EXPECT_EQ(cache.find(std::string(">") + missing + "<"), std::string::npos) << missing << "\n" << cache;
}

TEST_F(ReportJobPublishing, ServerDestinationsThatCannotBeOpenedStartNothing) {
  ASSERT_GT(ftp.Port(), 0) << ftp.Error();
  auto document = GeneratedDocument(3);
  const ReportJobSkin skin = Skin(NarrativeSkin());
  const struct {
    const char* name;
    std::u16string output;
    int answer;  // the login prompt: -1 not expected, 0 declined, 1 the right password
    ReportJob::GenerateResult expected;
    const char* logged;
  } cases[] = {
      {"not a connection", u"ftp://127.0.0.1/family", -1, ReportJob::GenerateResult::InvalidConnection,
       "cannot be read as a web connection"},
      {"a port that is no number", u"ftp://a:b@127.0.0.1:2x/d", -1, ReportJob::GenerateResult::InvalidConnection,
       "cannot be read as a web connection"},
      {"wrong password", Site(u"wrong"), -1, ReportJob::GenerateResult::NotStarted, "errCode="},
      {"password not saved, prompt declined", Site(u""), 0, ReportJob::GenerateResult::NotStarted, ""},
      {"password not saved, given at the prompt", Site(u""), 1, ReportJob::GenerateResult::Started,
       "Connecting to the server"},
      {"risky folder is warned of", Site(u"p@ss:w/rd", u"my site"), -1, ReportJob::GenerateResult::Started,
       "FTP servers refuse"},
  };
  for (const auto& c : cases) {
    auto job = MakeJob(document.get(), "");
    job->Settings().output = c.output;
    int asked = 0;
    job->askPassword = [&](WebConnection& connection) {
      ++asked;
      EXPECT_EQ(connection.server, u"127.0.0.1") << c.name;
      if (c.answer != 1) return false;
      connection.password = u"p@ss:w/rd";
      return true;
    };
    EXPECT_EQ(job->Generate(&skin), c.expected) << c.name << "\n" << LogOf(*job);
    EXPECT_EQ(asked, c.answer < 0 ? 0 : 1) << c.name;
    EXPECT_NE(LogOf(*job).find(c.logged), std::string::npos) << c.name << "\n" << LogOf(*job);
    if (c.expected == ReportJob::GenerateResult::Started) {
      ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); })) << c.name;
      EXPECT_EQ(job->LastResult(), 1) << c.name << "\n" << LogOf(*job);
    } else {
      EXPECT_FALSE(job->IsRunning()) << c.name;
    }
  }
  EXPECT_TRUE(fs::exists(dir.path() + "/ftp/my site/index.htm"));
}

TEST_F(ReportJobPublishing, PicturesAtWebAddressesAreFetchedAndACancelEndsTheDownload) {
  testsupport::MockServer& server = onlinetest::DownloadServer();
  ASSERT_GT(server.Port(), 0) << server.Error();
  onlinetest::TestOptions options(5000);
  WritePicturedSkin();
  const ReportJobSkin skin = Skin(dir.path() + "/pictured");
  const std::string fetched = server.Url("/file/web.jpg?size=4000");
  const std::string missing = server.Url("/status/404");
  auto document = GeneratedDocument(2);
  for (const std::string& url : {fetched, missing}) {
    auto* picture = new CPicture;
    picture->SetFile(Utf8ToU16(url).c_str(), true);
    document->AddObjectUndoable(picture, nullptr);
  }
  const std::string out = dir.path() + "/out";
  auto job = MakeJob(document.get(), out);
  job->Settings().privacy |= kPrivacyKeepStrayObjects;
  // What the first status line said from the first picture on (its
  // "[n/count] " progress left out).
  std::vector<std::string> reading;
  job->onStatus = [&](int line, const std::u16string& text) {
    const size_t at = text.find(u"Reading ");
    if (line == 0 && at != std::u16string::npos) reading.push_back(U16ToUtf8(text.substr(at)));
    else if (line == 0 && !reading.empty()) reading.push_back(U16ToUtf8(text));
  };
  ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
  ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
  std::string log = LogOf(*job);
  EXPECT_EQ(job->LastResult(), 1) << log;
  const std::string name = U16ToUtf8(PublishedPictureName(Utf8ToU16(fetched)));
  EXPECT_EQ(testsupport::ReadFile(out + "/media/pics/" + name).size(), 4000u) << log;
  // The address that failed is named with the server's reason, and the run went on.
  EXPECT_NE(log.find("Unable to read file '" + missing + "'.\n\tHTTP Error 404"), std::string::npos) << log;
  EXPECT_EQ(log.find(name), std::string::npos) << log;
  EXPECT_NE(log.find("The report is ready."), std::string::npos) << log;
  // The line is blanked once a picture arrived, and at the end.
  const std::vector<std::string> expected = {"Reading " + fetched, " ", "Reading " + missing, " "};
  EXPECT_EQ(reading, expected);

  // A picture that trickles in for ever: Cancel ends its download at once.
  auto slow = GeneratedDocument(1);
  const std::string drip = server.Url("/drip/slow.jpg?size=100000000&piece=1000&ms=20");
  auto* picture = new CPicture;
  picture->SetFile(Utf8ToU16(drip).c_str(), true);
  slow->AddObjectUndoable(picture, nullptr);
  auto cancelled = MakeJob(slow.get(), dir.path() + "/slow");
  cancelled->Settings().privacy |= kPrivacyKeepStrayObjects;
  bool pressed = false;
  cancelled->onStatus = [&](int line, const std::u16string& text) {
    if (line == 0 && !pressed && text.find(u"Reading " + Utf8ToU16(drip)) != std::u16string::npos) {
      pressed = true;
      cancelled->CancelReportJob();
    }
  };
  ASSERT_EQ(cancelled->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*cancelled);
  ASSERT_TRUE(posts.RunUntil([&] { return !cancelled->IsRunning(); }));
  log = LogOf(*cancelled);
  EXPECT_TRUE(pressed) << log;
  // The picture would take half an hour and never stalls: only the cancel
  // ends its download within RunUntil's minute.
  EXPECT_NE(log.find("The report was aborted."), std::string::npos) << log;
  EXPECT_EQ(log.find("Unable to read"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(dir.path() + "/slow/media/pics/" + U16ToUtf8(PublishedPictureName(Utf8ToU16(drip)))));
}

// ------------------------------------------------------------ web service

class ReportJobService : public ReportJobPublishing {
 protected:
  void SetUp() override {
    ReportJobPublishing::SetUp();
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    ASSERT_EQ(SaveAccount(u"ann@example.org", u"Secret-7"), 0u);
    m_prompt = SetAccountPasswordPrompt(nullptr);
    ASSERT_TRUE(Mock().Running()) << Mock().Why();
    siteRoot = dir.path() + "/service";
    Mock().SetScript("{\"publishing\": {\"root\": " + testsupport::JsonText(siteRoot) +
                     ", \"user\": \"ann\", \"password\": \"p@ss:w/rd\"}}");
    Mock().ClearRecord();
    InternetSession::SetServerOverride(Mock().Url());
  }
  void TearDown() override {
    InternetSession::SetServerOverride("");
    SetAccountPasswordPrompt(m_prompt);
    ResetAccountInMemory();
    ReportJobPublishing::TearDown();
  }
  static testsupport::SoapMock& Mock() {
    static testsupport::SoapMock mock;
    return mock;
  }
  // The parameters of each recorded request of one operation.
  static std::vector<std::map<std::string, std::string>> Requests(const char* operation) {
    XmlDocument record;
    Mock().ReadRecord(record);
    std::vector<std::map<std::string, std::string>> requests;
    for (const XmlNode* r = record.Root()->firstChild; r; r = r->next) {
      const char* op = r->GetAttribute("operation");
      if (!op || std::string(op) != operation) continue;
      const XmlNode* body = r->FindChild("Body");
      const std::string text = body && body->value ? body->value : "";
      std::map<std::string, std::string> parameters;
      static const std::regex kParameter("<([A-Za-z]+)>([^<]*)</\\1>");
      for (std::sregex_iterator m(text.begin(), text.end(), kParameter), end; m != end; ++m)
        parameters[(*m)[1]] = (*m)[2];
      requests.push_back(std::move(parameters));
    }
    return requests;
  }
  std::string siteRoot;

 private:
  AccountPromptFn m_prompt = nullptr;
};

TEST_F(ReportJobService, GenerateToTheServiceUploadsTheReportAndCountsItThenUploadsNothingUnchanged) {
  auto document = GeneratedDocument(12);
  const std::string skinFolder = dir.path() + "/skin";
  fs::copy(NarrativeSkin(), skinFolder, fs::copy_options::recursive);
  WriteSkin(skinFolder, {{"logo.txt", "logo"}, {"images/bg.txt", "background"}});
  const ReportJobSkin skin = Skin(skinFolder);
  std::string localLog;
  const auto reference = FolderRun(*document, skin, localLog);
  ASSERT_FALSE(reference.empty());
  size_t pages = 0;
  for (const auto& [name, bytes] : reference) pages += name.size() > 4 && name.substr(name.size() - 4) == ".htm";
  ASSERT_GT(pages, 12u);

  WebConnection connection;
  connection.kind = WebConnectionKind::Service;
  connection.server = u"127.0.0.1";
  connection.port = 80;
  connection.user = u"ann";
  connection.password = u"p@ss:w/rd";
  connection.directory = u"smith";
  for (int run = 0; run < 2; ++run) {
    Mock().ClearRecord();
    auto job = MakeJob(document.get(), "");
    job->Settings().output = FormatWebConnection(connection);
    ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
    ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
    const std::string log = LogOf(*job);
    ASSERT_EQ(job->LastResult(), 1) << log;
    EXPECT_EQ(log.find("p@ss"), std::string::npos) << log;
    EXPECT_EQ(Files(siteRoot + "/smith"), reference) << log;
    ASSERT_EQ(g_opened.size(), 2u + run);  // the reference's and each run's
    EXPECT_NE(g_opened.back().find("/ann/smith/index.htm"), std::string::npos) << g_opened.back();

    const auto logins = Requests("Login");
    ASSERT_EQ(logins.size(), 1u) << log;
    EXPECT_EQ(logins[0].at("Username"), "ann");
    EXPECT_FALSE(Requests("DirectoryListing").empty());
    size_t caches = 0;
    for (const std::string& name : ListFiles(siteRoot + "/smith"))
      caches += name.find("ZarquelCache.xml") != std::string::npos;
    const size_t uploads = Requests("upload.ashx").size();
    EXPECT_EQ(uploads, run == 0 ? reference.size() + caches : 0u) << log;
    EXPECT_EQ(job->LastWrittenCount(), static_cast<int32_t>(run == 0 ? reference.size() + caches : 0)) << log;

    const auto ends = Requests("PublishReportEnd");
    ASSERT_EQ(ends.size(), 1u) << log;
    const std::map<std::string, std::string>& end = ends[0];
    EXPECT_EQ(end.at("NbFilesUploaded"), std::to_string(uploads));
    EXPECT_EQ(end.at("NbPages"), std::to_string(pages));
    EXPECT_EQ(end.at("NbPhotos"), "0");
    // Every file of the report is a page or a file of the skin.
    EXPECT_EQ(end.at("NbFiles"), std::to_string(reference.size()));
    long long total = 0;
    for (const auto& [name, bytes] : reference) total += static_cast<long long>(bytes.size());
    const long long sent = std::stoll(end.at("SizeBandwith")) + std::stoll(end.at("SizeCompressionSaved"));
    if (run == 0) { EXPECT_GE(sent, total); }
    else { EXPECT_LT(sent, total / 10); }
  }
}

// Names in Hebrew for the first `count` people of a generated document.
void GiveHebrewNames(CGlobal& document, int count) {
  PtrArray people;
  document.GetObjectsOfType(people, kTypeIndividual);
  for (int32_t i = 0; i < people.GetCount() && i < count; ++i) {
    auto* person = static_cast<CIndividual*>(static_cast<IRuntimeObject*>(people.GetAt(i)));
    person->SetNamePart(kNameItemFirst, "\xD7\x93\xD7\x95\xD7\x93");
    person->SetNamePart(kNameItemLast, "\xD7\x9B\xD7\x94\xD7\x9F");
  }
}

// The automatic direction follows the skin's language first, then what most
// names are written in: one name among many does not turn a report over.
TEST(ReportTextDirection, AutomaticFollowsTheSkinsLanguageThenMostNames) {
  const struct {
    uint32_t flags;
    const char16_t* language;
    int hebrewNames;  // of 5 people
    bool rightToLeft;
  } cases[] = {
      {0, u"EN", 0, false},
      {0, u"EN", 2, false},
      {0, u"EN", 3, true},
      {0, u"he", 0, true},
      {0, u"FA", 0, true},
      {kReportFlagDirectionByHand, u"HE", 5, false},
      {kReportFlagDirectionByHand | kReportFlagRightToLeft, u"EN", 0, true},
      {kReportFlagRightToLeft, u"EN", 0, false},  // the right-to-left bit means nothing unless chosen by hand
  };
  for (const auto& c : cases) {
    auto document = GeneratedDocument(5);
    GiveHebrewNames(*document, c.hebrewNames);
    EXPECT_EQ(IsReportRightToLeft(c.flags, c.language, *document), c.rightToLeft)
        << std::hex << c.flags << " " << U16ToUtf8(c.language) << " " << c.hebrewNames;
  }
}

// The three choices of the main page over a left-to-right and a
// right-to-left document reach the narrative skin's pages through the
// run's document: the dir attribute of every page, pages that stay valid
// HTML, and the user's document never marked.
TEST_F(ReportJobThreads, TheTextDirectionReachesTheNarrativePagesThroughTheRunsDocument) {
  const struct {
    const char* name;
    uint32_t flags;
    bool hebrew;
    const char* dir;
  } cases[] = {
      {"automatic, latin names", 0, false, "ltr"},
      {"automatic, hebrew names", 0, true, "rtl"},
      {"left to right, hebrew names", kReportFlagDirectionByHand, true, "ltr"},
      {"left to right, latin names", kReportFlagDirectionByHand, false, "ltr"},
      {"right to left, latin names", kReportFlagDirectionByHand | kReportFlagRightToLeft, false, "rtl"},
      {"right to left, hebrew names", kReportFlagDirectionByHand | kReportFlagRightToLeft, true, "rtl"},
  };
  const ReportJobSkin skin = Skin(NarrativeSkin());
  std::string pages;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto document = GeneratedDocument(4);
    if (c.hebrew) GiveHebrewNames(*document, 4);
    const std::string out = dir.path() + "/dir" + std::to_string(i);
    auto job = MakeJob(document.get(), out);
    job->Settings().flags = (job->Settings().flags & ~0x3000u) | c.flags;
    ASSERT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << c.name << "\n" << LogOf(*job);
    ASSERT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); })) << c.name;
    ASSERT_EQ(job->LastResult(), 1) << c.name << "\n" << LogOf(*job);
    EXPECT_EQ(document->GetGlobalFlags() & kGlobalRightToLeft, 0u) << c.name;
    const std::string html = std::string("<html lang=\"en\" dir=\"") + c.dir + "\">";
    for (const char* page : {"index.htm", "person_I1.htm", "family_F1.htm"}) {
      const std::string text = testsupport::ReadFile(out + "/" + page);
      EXPECT_NE(text.find(html), std::string::npos) << c.name << " " << page << "\n" << text.substr(0, 200);
      pages += " " + testsupport::ShellQuote(out + "/" + page);
    }
  }
  const auto lint = testsupport::RunCommand("xmllint --html --noout" + pages + " 2>&1");
  EXPECT_EQ(lint.output, "");
  EXPECT_EQ(lint.exitCode, 0);
}

// Resume Report: a second run into the folder writes only the pages that
// are missing; every other file keeps its time, each skip is counted but
// none is logged, and the folder's cache still describes the folder, so a
// plain run after it writes nothing at all.
TEST_F(ReportJobThreads, AResumedRunWritesOnlyTheMissingPagesAndCountsTheRestQuietly) {
  struct ResumeOff {
    ~ResumeOff() { SetReportResume(false); }
  } off;
  auto document = GeneratedDocument(12);
  const std::string out = dir.path() + "/site";
  const ReportJobSkin skin = Skin(NarrativeSkin());
  auto run = [&](bool resume) {
    SetReportResume(resume);
    auto job = MakeJob(document.get(), out);
    EXPECT_EQ(job->Generate(&skin), ReportJob::GenerateResult::Started) << LogOf(*job);
    EXPECT_TRUE(posts.RunUntil([&] { return !job->IsRunning(); }));
    EXPECT_EQ(job->LastResult(), 1) << LogOf(*job);
    return job;
  };
  run(false);
  std::map<std::string, fs::file_time_type> times;
  for (const std::string& file : ListFiles(out))
    if (file.back() != '/') times[file] = fs::last_write_time(out + "/" + file);
  const std::vector<std::string> deleted = {"person_I2.htm", "person_I7.htm", "family_F1.htm"};
  for (const std::string& page : deleted) ASSERT_TRUE(fs::remove(out + "/" + page)) << page;

  auto resumed = run(true);
  const std::string log = LogOf(*resumed);
  EXPECT_NE(log.find("Resuming the report"), std::string::npos) << log;
  EXPECT_EQ(log.find("Skipping file"), std::string::npos) << log;
  for (const std::string& page : deleted) EXPECT_TRUE(fs::exists(out + "/" + page)) << page;
  int kept = 0;
  for (const auto& [file, time] : times) {
    if (std::find(deleted.begin(), deleted.end(), file) != deleted.end()) continue;
    if (file == "ZarquelCache.xml") continue;  // rewritten: it now tells of the new pages
    EXPECT_EQ(fs::last_write_time(out + "/" + file), time) << file;
    ++kept;
  }
  // Every file the run writes that was there already: the pages, the style
  // sheet and the extra files (the cache is the target's own).
  EXPECT_EQ(resumed->LastSkippedCount(), static_cast<int32_t>(times.size()) - 3 - 1) << log;
  EXPECT_EQ(kept, static_cast<int>(times.size()) - 3 - 1);

  std::map<std::string, fs::file_time_type> after;
  for (const std::string& file : ListFiles(out))
    if (file.back() != '/') after[file] = fs::last_write_time(out + "/" + file);
  auto plain = run(false);
  EXPECT_EQ(plain->LastWrittenCount(), 0) << LogOf(*plain);
  EXPECT_EQ(plain->LastSkippedCount(), 0) << LogOf(*plain);
  for (const auto& [file, time] : after) EXPECT_EQ(fs::last_write_time(out + "/" + file), time) << file;
}

}  // namespace
