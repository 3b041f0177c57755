// Newer versions from the web service, the download of a setup by its
// worker, the setup started with its argument vector, and the version
// dialogs' request. Servers are the stand-ins on 127.0.0.1.

#include "online/Updates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/FileVersions.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "support/SetupFiles.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

using testsupport::JsonText;
using testsupport::ResultAnswer;


// One mock serves every test that calls this and lives until the program ends. Its script and
// record therefore carry over from test to test, and each test sets its own script and clears the
// record before reading it.
testsupport::SoapMock& Service() {
  static testsupport::SoapMock mock;
  return mock;
}

// The download server, plain.
testsupport::MockServer& Files() {
  // Started on first use and then shared. The outcome of Start is not looked at here; each test
  // checks Port() first and prints Error() when the server did not come up.
  static std::unique_ptr<testsupport::MockServer> server;
  if (!server) {
    server = std::make_unique<testsupport::MockServer>();
    const std::string folder = testsupport::MakeTempFolder("files");
    server->Start("mock_http_server.py",
                  {"--record", folder + "/record.jsonl", "--extension",
                   std::string(ZQ_SOURCE_DIR) + "/tests/support/mock_download_routes.py"});
  }
  return *server;
}

std::string SetupFile(bool damaged) { return testsupport::SetupFile(damaged); }

// A file that cannot be opened reads as an empty string, not as an error. The wait for the setup's
// marker file relies on this.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Points the settings at a fresh temporary folder and forgets the account before each test, so a
// stored check time or login cannot pass from one test to the next. The 3000 given to the options
// is the limit behind the "3 seconds" that the silent server's failure text names.
class UpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    options = std::make_unique<onlinetest::TestOptions>(3000);
  }
  void TearDown() override {
    // The server override and the account are shared by the whole process, so they are put back
    // here. Flushing belongs here too: the temporary folder is a member and is deleted only after
    // TearDown, while the settings still point into it.
    InternetSession::SetServerOverride("");
    ResetAccountInMemory();
    FlushSettings();
  }
  testsupport::TempDir dir;
  std::unique_ptr<onlinetest::TestOptions> options;
};

// These need neither server nor settings, hence no fixture. They have a suite name of their own
// because googletest does not let TEST and TEST_F share one.
TEST(UpdateNames, VersionsAddressesAndFileNames) {
  struct Newer {
    const char16_t* a;
    const char16_t* b;
    bool newer;
  };
  for (const Newer& c : {Newer{u"3.1", u"3.0.0.7", true}, Newer{u"3.0.0.7", u"3.0.0.7", false},
                         Newer{u"3.0.0.10", u"3.0.0.9", true}, Newer{u"3", u"3.0.0.0", false},
                         Newer{u"2.9.9", u"3.0", false}, Newer{u"4 beta", u"3.9", true}, Newer{u"", u"1", false}})
    EXPECT_EQ(IsVersionNewer(c.a, c.b), c.newer) << U16ToUtf8(c.a) << " > " << U16ToUtf8(c.b);
  struct Url {
    const char* url;
    bool secure;
    const char* file;
  };
  // The scheme is matched without regard to case, and an address without a host is not secure. The
  // query and fragment are cut from the name, so b.bin?x=1#y gives b.bin, and a path that ends in
  // a slash falls back to zarquel-setup. A null file means that only the general rules below
  // apply.
  for (const Url& c : {Url{"https://dl.example/setup/zarquel-setup", true, "zarquel-setup"},
                       Url{"http://dl.example/zarquel-setup", false, "zarquel-setup"},
                       Url{"HTTPS://dl.example/a/b.bin?x=1#y", true, "b.bin"},
                       Url{"https://dl.example/", true, "zarquel-setup"},
                       Url{"https://dl.example/..%2F..%2Fetc", true, nullptr},
                       Url{"file:///etc/passwd", false, nullptr}, Url{"https:///x", false, nullptr}}) {
    EXPECT_EQ(IsSecureSetupUrl(c.url), c.secure) << c.url;
    const std::string name = FileNameOfUrl(c.url);
    // These hold for every address, the insecure ones included: the name must stay a single path
    // component, so that joining it to a folder cannot lead out of that folder.
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name, "..");
    if (c.file) { EXPECT_EQ(name, c.file) << c.url; }
  }
}

TEST(UpdateNames, TheAutomaticCheckIsDueOnceADay) {
  const int64_t now = 1800000000;
  struct Case {
    int64_t last;
    bool due;
  };
  // The limit itself is due and one second less is not. A last time in the future is due as well,
  // so a clock that was set back does not silence the check until it catches up.
  for (const Case& c : {Case{0, true}, Case{-5, true}, Case{now, false}, Case{now - kUpdateCheckInterval + 1, false},
                        Case{now - kUpdateCheckInterval, true}, Case{now + 60, true}, Case{1, true}})
    EXPECT_EQ(IsAutomaticUpdateCheckDue(now, c.last), c.due) << c.last;
  std::vector<UpdateOffer> offers(3);
  offers[0].version = u"3.0.0.7";
  offers[1].version = u"3.1";
  offers[2].version = u"2.9";
  const std::vector<UpdateOffer> newer = NewerThanThisBuild(offers);
  ASSERT_EQ(newer.size(), 1u);
  EXPECT_EQ(U16ToUtf8(newer[0].version), "3.1");
}

// The automatic check asks from its worker (its request reaches the server
// while the caller goes on), keeps the time, is not due again the same day,
// and Stop ends a request the server sits on, delivering nothing.
TEST_F(UpdatesTest, TheAutomaticCheckAsksOnAWorkerAndStopsWhenTold) {
  testsupport::SoapMock& mock = Service();
  ASSERT_TRUE(mock.Running()) << mock.Why();
  InternetSession::SetServerOverride(mock.Url());
  mock.ClearRecord();
  // The stall holds the answer back so that the worker is still waiting when Stop comes. The
  // answer offers a newer version, which would reach the callback if Stop let it through.
  mock.SetScript("{\"GetUpdates\":[{\"stall\":30,\"result\":" +
                 JsonText("<Version><Product>Zarquel</Product><VersionNumber>3.2</VersionNumber></Version>") + "}]}");
  WriteProfileString(kProfileSettings, kLastUpdateCheckValue, u"");
  bool delivered = false;
  // Reads the record afresh on each call, because the server adds to it while the test polls. A
  // record without a root yet counts as no requests.
  auto requests = [&] {
    XmlDocument record;
    mock.ReadRecord(record);
    int n = 0;
    for (const XmlNode* r = record.Root() ? record.Root()->firstChild : nullptr; r; r = r->next)
      n += r->NameIs("Request") && std::string(r->GetAttribute("operation")) == "GetUpdates";
    return n;
  };
  {
    AutomaticUpdateCheck check;
    ASSERT_TRUE(check.Start([&](const std::vector<UpdateOffer>&) { delivered = true; }));
    // Waits up to 250 times 20 ms, five seconds, for the request to arrive. Without this, Stop
    // could come before anything was asked and the test would not show a request ended midway.
    for (int i = 0; i < 250 && requests() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(requests(), 1);
    check.Stop();
  }
  EXPECT_FALSE(delivered);
  // The time is stored although the check was stopped before any answer. What counts is having
  // asked, so the second Start below refuses.
  const std::u16string last = GetProfileString(kProfileSettings, kLastUpdateCheckValue, u"");
  ASSERT_FALSE(last.empty());
  {
    AutomaticUpdateCheck again;
    EXPECT_FALSE(again.Start([&](const std::vector<UpdateOffer>&) { delivered = true; })) << "asked today already";
  }
  // A day later it is due again.
  const int64_t dayBefore = std::stoll(U16ToUtf8(last)) - kUpdateCheckInterval;
  WriteProfileString(kProfileSettings, kLastUpdateCheckValue, Utf8ToU16(std::to_string(dayBefore)).c_str());
  AutomaticUpdateCheck later;
  EXPECT_TRUE(later.Start([&](const std::vector<UpdateOffer>&) { delivered = true; }));
  later.Stop();
  EXPECT_FALSE(delivered);
}

TEST_F(UpdatesTest, OffersComeNewestFirst) {
  testsupport::SoapMock& mock = Service();
  ASSERT_TRUE(mock.Running()) << mock.Why();
  InternetSession::SetServerOverride(mock.Url());
  mock.ClearRecord();
  mock.SetScript("{\"GetUpdates\":[" +
                 ResultAnswer("<Version><Product>Zarquel</Product><VersionNumber>3.0.1</VersionNumber></Version>"
                        "<Version><Product>Zarquel</Product><VersionNumber>3.2.0.1</VersionNumber><Title>Big"
                        "</Title><Description>New &amp; better</Description><Items><VersionItem><Title>Faster"
                        "</Title></VersionItem><VersionItem><Title>Safer</Title></VersionItem></Items><Size>5242880"
                        "</Size><DownloadUrl>https://dl.example/zarquel-setup</DownloadUrl></Version>"
                        "<Other/><Version><VersionNumber>3.1</VersionNumber></Version>") +
                 "]}");
  WebServiceCall call;
  std::vector<UpdateOffer> offers;
  ASSERT_EQ(GetUpdates(call, offers), 0u) << U16ToUtf8(call.Error().GetMessage());
  ASSERT_EQ(offers.size(), 3u);
  EXPECT_EQ(U16ToUtf8(offers[0].version), "3.2.0.1");
  EXPECT_EQ(U16ToUtf8(offers[1].version), "3.1");
  EXPECT_EQ(U16ToUtf8(offers[2].version), "3.0.1");
  EXPECT_EQ(U16ToUtf8(offers[0].description), "New & better");
  EXPECT_EQ(offers[0].items.size(), 2u);
  EXPECT_EQ(offers[0].size, 5242880);
  EXPECT_EQ(offers[0].url, "https://dl.example/zarquel-setup");
  XmlDocument record;
  mock.ReadRecord(record);
  const std::string body = record.Root()->firstChild->GetChildValue("Body");
  EXPECT_NE(body.find("<GetUpdates xmlns="), std::string::npos);
  // Matched as exact text, spaces included, which also fixes DateSince before Usage.
  EXPECT_NE(body.find(" <DateSince>2016-01-21</DateSince> <Usage>"), std::string::npos) << body;
}

// The worker's ends: whole with the announced size; a size that differs;
// a status error; a cancel in the middle. Only a whole file with the right
// size is left at the path; an older file there survives every failure.
TEST_F(UpdatesTest, DownloadEndsAndWhatTheyLeave) {
  testsupport::MockServer& files = Files();
  ASSERT_GT(files.Port(), 0) << files.Error();
  const std::string folder = dir.path() + "/downloads";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    std::string path;
    // Zero means that no size was announced, so any length is accepted.
    int64_t expected;
    int state;
    // Zero means that the row does not check the error, not that there must be none.
    uint32_t error;
    bool cancel;
  };
  // The "size differs" row sends a single byte more than announced. The cancelled row drips
  // 5000000 bytes in pieces of 2000, 20 ms apart: 2500 pieces or about 50 seconds, so it cannot
  // finish before the cancel.
  const Case cases[] = {
      {"whole", "/file/setup?size=300000", 300000, DownloadJob::kDone, 0, false},
      {"unknown size", "/file/setup?size=1000", 0, DownloadJob::kDone, 0, false},
      {"size differs", "/file/setup?size=300001", 300000, DownloadJob::kFailed, kSetupSizeMismatch, false},
      {"not found", "/status/404", 10, DownloadJob::kFailed, 0x5000194, false},
      {"cancelled", "/drip/setup?size=5000000&piece=2000&ms=20", 5000000, DownloadJob::kCancelled, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + "/zarquel-setup";
    { std::ofstream(path, std::ios::binary) << "the older file"; }
    auto job = StartDownload(files.Url(c.path), path, c.expected);
    ASSERT_TRUE(job);
    if (c.cancel) {
      // Once bytes flow, a second download is refused, then the cancel ends
      // the transfer at once.
      const auto start = std::chrono::steady_clock::now();
      while (job->received == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_GT(job->received.load(), 0);
      // Only one download runs at a time: a second start gives null and leaves the running job in
      // place.
      EXPECT_EQ(StartDownload(files.Url("/file/x?size=10"), folder + "/other", 10), nullptr);
      EXPECT_EQ(RunningDownload(), job);
      // Cancelled from another thread, as a window's would be while the
      // worker writes the job.
      const auto asked = std::chrono::steady_clock::now();
      std::thread canceller([job] { job->cancel = true; });
      canceller.join();
      ASSERT_TRUE(WaitForDownloadEnd(*job, 2000));
      EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
    }
    // The cancelled job has already ended by here, so this wait matters only to the other rows.
    ASSERT_TRUE(WaitForDownloadEnd(*job, 20000));
    EXPECT_EQ(job->state.load(), c.state);
    if (c.error) { EXPECT_EQ(job->error.load(), c.error); }
    if (c.state == DownloadJob::kDone) {
      // The row without an announced size is measured against the 1000 bytes its path asks for.
      EXPECT_EQ(Read(path).size(), c.expected ? static_cast<size_t>(c.expected) : 1000u);
      EXPECT_EQ(job->received.load(), static_cast<int64_t>(Read(path).size()));
    } else if (c.error == kSetupSizeMismatch) {
      // The transfer stops at the announced size: the older file may stay,
      // the one that arrived never does.
      EXPECT_TRUE(!std::filesystem::exists(path) || Read(path) == "the older file")
          << "a file of another size is never kept to be run";
    } else {
      EXPECT_EQ(Read(path), "the older file");
    }
    // The .part file beside the target must be gone after every ending. The running download must
    // be cleared too, or StartDownload would give null for the next row.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_EQ(RunningDownload(), nullptr);
  }
}

// The setup runs with its arguments as they are (no shell between), and
// executable by the user only.
TEST_F(UpdatesTest, SetupStartsWithItsArgumentVector) {
  testsupport::MockServer& files = Files();
  ASSERT_GT(files.Port(), 0) << files.Error();
  const std::string marker = dir.path() + "/marker.txt";
  const std::string path = dir.path() + "/zarquel-setup";
  // The served script writes its arguments to the marker file, one to a line, which lets the test
  // see what the setup really received.
  auto job = StartDownload(files.Url("/script/zarquel-setup?marker=" + marker), path, 0);
  ASSERT_TRUE(job && WaitForDownloadEnd(*job, 20000));
  ASSERT_EQ(job->state.load(), DownloadJob::kDone);
  SetProgramFolderForSetup("/opt/zarquel app/bin");
  std::vector<std::string> arguments = DefaultSetupArguments();
  ASSERT_EQ(arguments, (std::vector<std::string>{"/Path", "/opt/zarquel app/bin"}));
  // A shell would run the touch, split at the semicolon and strip the quotes. Passed as it is, the
  // text comes back unchanged in the marker and no "injected" file appears. The space in the
  // program folder tests splitting in the same way.
  arguments.push_back("$(touch " + dir.path() + "/injected); 'quoted' \"x\"");
  ASSERT_EQ(LaunchSetup(path, arguments), 0u);
  const auto start = std::chrono::steady_clock::now();
  // LaunchSetup does not wait for the setup to do its work, so the marker is polled for up to ten
  // seconds.
  while (Read(marker).empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Read(marker), "/Path\n/opt/zarquel app/bin\n" + arguments[2] + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/injected"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(LaunchSetup(dir.path() + "/missing-setup", {}), 0u);
  // The program folder outlives the test and TearDown does not reset it.
  SetProgramFolderForSetup("");
}

TEST_F(UpdatesTest, VersionUrlRequestAndItsSizes) {
  testsupport::SoapMock& mock = Service();
  ASSERT_TRUE(mock.Running()) << mock.Why();
  InternetSession::SetServerOverride(mock.Url());
  // The answers are used up in order, so the rows below must keep this order: the first has a size
  // of 2048, the second has none and must read as 0.
  mock.SetScript("{\"GetVersionUrl\":[" +
                 ResultAnswer("<DownloadUrl>https://dl.example/zarquel-2.1</DownloadUrl><Size>2048</Size>") + "," +
                 ResultAnswer("<DownloadUrl>https://dl.example/zarquel-2.1</DownloadUrl>") + "]}");
  struct Case {
    bool warning;
    const char* operation;
    int64_t size;
  };
  for (const Case& c : {Case{false, "VersionUnknown", 2048}, Case{true, "VersionWarning", 0}}) {
    SCOPED_TRACE(c.operation);
    // Cleared for each row so that the record's first child is this row's request.
    mock.ClearRecord();
    WebServiceCall call;
    VersionUrl found;
    ASSERT_EQ(GetVersionUrl(call, u"2.1<b>", c.warning, found), 0u);
    EXPECT_EQ(found.url, "https://dl.example/zarquel-2.1");
    EXPECT_EQ(found.size, c.size);
    XmlDocument record;
    mock.ReadRecord(record);
    const std::string body = record.Root()->firstChild->GetChildValue("Body");
    // The version was passed as 2.1<b>, so this also checks that it is escaped on its way into the
    // request.
    EXPECT_NE(body.find(std::string(" <FileVersion>2.1&lt;b&gt;</FileVersion> <Operation>") + c.operation +
                        "</Operation> <Usage>"),
              std::string::npos)
        << body;
  }
  // The size shown in KB: the size / 1024; no size counts as 1024 bytes.
  struct Kb {
    int64_t size;
    int64_t kb;
  };
  // The division rounds down, 3000 giving 2, and a negative size is treated like a missing one. 5
  // << 20 is 5242880 bytes, hence 5120.
  for (const Kb& c : {Kb{2048, 2}, Kb{0, 1}, Kb{-5, 1}, Kb{1024, 1}, Kb{5 << 20, 5120}, Kb{3000, 2}})
    EXPECT_EQ(VersionDownloadKilobytes(c.size), c.kb) << c.size;
  SetProgramFolderForSetup("/opt/zarquel/bin");
  // The last folder of the program's path is replaced: /opt/zarquel/bin leads to a new folder
  // beside bin, named after the version, so the installed program is not overwritten.
  EXPECT_EQ(SideBySideSetupArguments(u"2.1.0.3"),
            (std::vector<std::string>{"/ND", "/Path", "/opt/zarquel/Zarquel 2.1.0.3"}));
  SetProgramFolderForSetup("");
}

}  // namespace

// A setup download stops at the size the service offered (and at the
// session's cap when none was offered), is kept only when its payload reads
// whole, and gives up on a server gone silent; each refusal says why in
// words, and leaves nothing in the private download folder.
TEST_F(UpdatesTest, ATooLongDamagedOrStalledSetupIsRefusedAndLeavesNothing) {
  testsupport::MockServer& files = Files();
  ASSERT_GT(files.Port(), 0) << files.Error();
  const std::string folder = dir.path() + "/cache/zarquel/downloads";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  { std::ofstream(folder + "/zarquel-setup-older") << "an earlier download"; }
  // The folder was opened to others and given an old file just above, so this call has to both
  // narrow the mode and empty it.
  ASSERT_EQ(PrepareDownloadFolder(folder), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's alone";
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "earlier downloads do not pile up";
  const std::string link = dir.path() + "/linked-downloads";
  std::filesystem::create_directory_symlink(folder, link);
  // The link leads to the very folder that was accepted a moment ago, so it is refused for being a
  // link and not for what it points to.
  EXPECT_EQ(PrepareDownloadFolder(link), err::AccessDenied) << "a link is nobody's private folder";

  const std::string sound = SetupFile(false);
  const std::string damaged = SetupFile(true);
  { std::ofstream(dir.path() + "/sound", std::ios::binary) << sound; }
  { std::ofstream(dir.path() + "/damaged", std::ios::binary) << damaged; }
  struct Case {
    const char* what;
    std::string path;
    int64_t offered;
    int state;
    uint32_t error;
    const char* says;
  };
  // The damaged setup is offered at its exact size, so only the look into its payload can refuse
  // it. The endless one offers no size and comes in pieces of 262144 bytes: sixteen of them make 4
  // MB, far short of the 50000000 it would send. The silent server sends 1000 bytes and then
  // nothing.
  const Case cases[] = {
      {"a sound setup", "/served/zarquel-setup?path=" + dir.path() + "/sound", int64_t(sound.size()),
       DownloadJob::kDone, 0, ""},
      {"more than offered", "/file/zarquel-setup?size=3000000", 300000, DownloadJob::kFailed, kSetupSizeMismatch,
       "the service announced 300000"},
      {"endless, nothing offered", "/drip/zarquel-setup?size=50000000&piece=262144&ms=1", 0,
       DownloadJob::kFailed, err::FileTooLarge, "more than 4.0 MB"},
      {"a damaged setup", "/served/zarquel-setup?path=" + dir.path() + "/damaged", int64_t(damaged.size()),
       DownloadJob::kFailed, kSetupDamaged, "directory does not unpack"},
      {"a server gone silent", "/stall/zarquel-setup?size=1000000&after=1000", 1000000, DownloadJob::kFailed,
       err::InternetTimeout, "stopped sending the file for 3 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + "/zarquel-setup";
    // The last argument is what sets this test apart: without it, the plain bodies of the earlier
    // download test count as done although they are no setups.
    auto job = StartDownload(files.Url(c.path), path, c.offered, true);
    ASSERT_TRUE(job);
    ASSERT_TRUE(WaitForDownloadEnd(*job, 60000));
    EXPECT_EQ(job->state.load(), c.state);
    EXPECT_EQ(job->error.load(), c.error);
    const std::string text = U16ToUtf8(DownloadFailureText(*job));
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (c.state == DownloadJob::kDone) {
      EXPECT_EQ(Read(path), sound);
      // Removed so that the empty-folder check below can be the same for success and refusal.
      std::filesystem::remove(path);
    }
    // Whatever arrived before the refusal is gone: nothing to run.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Bytes already on their way may still be counted, hence the allowance of 1048576. For 300000
    // offered the bound is 1348576, well under the 3000000 the server would send.
    if (c.offered > 0) { EXPECT_LE(job->received.load(), c.offered + (1 << 20)) << "it stopped at the offered size"; }
  }
}
