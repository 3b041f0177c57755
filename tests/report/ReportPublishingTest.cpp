// Publishing reports: to a folder, to an FTP site (pyftpdlib) and to the web
// service's stand-in, with the cache that skips unchanged files, the saved
// connections and what a hostile server may list.

#include "report/ReportPublishing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/services/MD5.h"
#include "foundation/services/MessageLog.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/OnlineServiceSlot.h"
#include "online/StorageTransfers.h"
#include "online/WebService.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "report/WebConnection.h"
#include "support/MockServer.h"
#include "support/SoapMock.h"
#include "tests/online/OnlineTestServers.h"
#include "tests/report/ReportRunFixture.h"

namespace {

using namespace reporttest;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr char kSiteUser[] = "family";
// Every character that would break a connection text left bare.
constexpr char kSitePassword[] = "p@ss:w/rd";

IRuntimeObject* PublishedIndividual(CGlobal& document, int n) {
  PtrArray list;
  document.GetObjectsOfType(list, 200);
  return static_cast<IRuntimeObject*>(list.GetAt(n));
}

// The files below a folder with their bytes (the cache file left out).
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListFiles(folder)) {
    if (name.empty() || name.back() == '/' || name.find("ZarquelCache.xml") != std::string::npos) continue;
    files[name] = ReadFile(folder + "/" + name);
  }
  return files;
}

// The names whose bytes differ between two folders (or that only one has).
std::set<std::string> ChangedFiles(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  std::set<std::string> changed;
  for (const auto& [name, bytes] : b) {
    auto found = a.find(name);
    if (found == a.end() || found->second != bytes) changed.insert(name);
  }
  return changed;
}

std::string LogText() {
  LogControl* log = GetMessageLogEdit();
  return log ? U16ToUtf8(log->Text().c_str()) : "";
}

void ClearLog() {
  if (LogControl* log = GetMessageLogEdit()) log->Clear();
}

// The storage's transfers, with the paths written kept.
class RecordingTransfers final : public IStorageTransfers {
 public:
  RecordingTransfers() : m_real(GetOnlineStorageTransfers()) { m_previous = SetStorageTransfers(this); }
  ~RecordingTransfers() override { SetStorageTransfers(m_previous); }
  int32_t ReadListing(CFileStorage& s, DirectoryListing& t, const std::u16string& p, uint32_t* e) override {
    return m_real.ReadListing(s, t, p, e);
  }
  uint32_t ReadFile(CFileStorage& s, const StorageEntry& e, TextBuffer& out) override {
    return m_real.ReadFile(s, e, out);
  }
  uint32_t WriteFile(CFileStorage& s, const StorageEntry& e, const void* d, size_t n) override {
    written.insert(U16ToUtf8(e.GetPath(u'/')));
    return m_real.WriteFile(s, e, d, n);
  }
  uint32_t CreateFolder(CFileStorage& s, const std::u16string& p) override { return m_real.CreateFolder(s, p); }
  uint32_t DeleteFile(CFileStorage& s, const std::u16string& p) override { return m_real.DeleteFile(s, p); }
  std::set<std::string> written;

 private:
  IStorageTransfers& m_real;
  IStorageTransfers* m_previous;
};

// The FTP site of these tests: its user's password is kSitePassword, and
// "locked" may be read but not written.
struct FtpSite {
  testsupport::MockServer server;
  std::string outer;  // the folder around the server's root
  std::string root;
};

FtpSite& Site() {
  static std::unique_ptr<FtpSite> site;
  if (!site) {
    site = std::make_unique<FtpSite>();
    site->outer = testsupport::MakeTempFolder("publish-ftp");
    site->root = site->outer + "/root";
    fs::create_directories(site->root);
    site->server.Start("mock_ftp_server.py",
                       {"--root", site->root, "--user", kSiteUser, "--password", kSitePassword, "--read-only", "locked"});
  }
  return *site;
}

// An FTP server whose "hostile" folder lists the given LIST lines and whose
// "huge" folder lists 100,000 files, as an old server (no MLSD) would.
FtpSite& HostileSite() {
  static std::unique_ptr<FtpSite> site;
  if (!site) {
    site = std::make_unique<FtpSite>();
    site->outer = testsupport::MakeTempFolder("publish-hostile");
    site->root = site->outer + "/root";
    fs::create_directories(site->root);
    std::string hostile;
    for (const char* name : {"../a", "/etc/x", "..", "ok.htm", "bad\x01name", "sub/../../b", "c:boot.ini",
                             "..\\up.htm", "twice.htm", "twice.htm"})
      hostile += std::string("-rw-r--r--   1 owner group        12 Jan 01 12:00 ") + name + "\r\n";
    hostile += "drwxr-xr-x   2 owner group      4096 Jan 01 12:00 ..\r\n";
    hostile += "drwxr-xr-x   2 owner group      4096 Jan 01 12:00 pics\r\n";
    WriteFile(site->outer + "/hostile.txt", hostile);
    std::string huge;
    huge.reserve(100000 * 64);
    for (int i = 0; i < 100000; ++i)
      huge += "-rw-r--r--   1 owner group      1234 Jan 01 12:00 page" + std::to_string(i) + ".htm\r\n";
    WriteFile(site->outer + "/huge.txt", huge);
    site->server.Start("mock_ftp_server.py", {"--root", site->root, "--user", kSiteUser, "--password", kSitePassword,
                                              "--no-mlsd", "--canned", "hostile=" + site->outer + "/hostile.txt",
                                              "--canned", "huge=" + site->outer + "/huge.txt"});
  }
  return *site;
}

class ReportPublishing : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallOnlineServices();
    InstallStorageTransfers();
    ResetPublishingCounters();
    ClearLog();
  }
  // A target connected to an FTP site through a saved connection's text.
  void ConnectFtp(CFileStorage& target, FtpSite& site, const std::u16string& folder, const char* password = kSitePassword) {
    ASSERT_GT(site.server.Port(), 0) << site.server.Error();
    WebConnection c;
    c.server = u"127.0.0.1";
    c.port = site.server.Port();
    c.user = Utf8ToU16(kSiteUser);
    c.password = Utf8ToU16(password);
    c.directory = folder;
    WebConnection parsed;
    ASSERT_TRUE(ParseWebConnection(FormatWebConnection(c), parsed));
    target.SetLocalCacheFolder(dir / "cache");
    ASSERT_EQ(target.Connect(kStorageFtp, parsed.server.c_str(), U16ToUtf8(parsed.user).c_str(),
                             U16ToUtf8(parsed.password).c_str(), parsed.port),
              0u)
        << LogText();
    ASSERT_EQ(target.PublishReportBegin(parsed.directory.c_str(), "Report", "report", "Narrative", "1"), 0u) << LogText();
  }
  // Runs the narrative skin over the document into the target and ends
  // the publication.
  void Publish(CGlobal& document, CFileStorage& target) {
    ReportGenerator generator(document, Utf8ToU16(NarrativeSkin()));
    ASSERT_EQ(generator.RunReport(target), 1) << LogText();
    ASSERT_EQ(PublishReportEnd(target), 0u) << LogText();
  }
  // The same run into a fresh local folder, as the reference.
  std::map<std::string, std::string> Reference(CGlobal& document, const std::string& name) {
    const RunResult run = RunSkin(document, NarrativeSkin(), dir / name);
    EXPECT_EQ(run.result, 1) << run.Log();
    return FolderBytes(dir / name);
  }
  testsupport::TempDir dir;
};

// ------------------------------------------------------------ folders

TEST_F(ReportPublishing, FolderTargetSkipsEveryFileTheSecondTimeAndRewritesOneWhoseTimeChanged) {
  auto document = GeneratedDocument(20);
  const std::string site = dir / "site";
  int32_t files = 0;
  {
    CFileStorage target;
    ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
    Publish(*document, target);
    files = static_cast<int32_t>(FolderBytes(site).size());
    ASSERT_GT(files, 20);
    EXPECT_EQ(target.GetWrittenCount(), files + 1);  // and the cache
  }
  const auto before = FolderBytes(site);
  std::map<std::string, fs::file_time_type> times;
  for (const auto& [name, bytes] : before) times[name] = fs::last_write_time(site + "/" + name);
  {
    CFileStorage target;
    ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
    Publish(*document, target);
    EXPECT_EQ(target.GetWrittenCount(), 0);
    EXPECT_EQ(target.GetUnchangedCount(), files);
  }
  for (const auto& [name, when] : times) EXPECT_EQ(fs::last_write_time(site + "/" + name), when) << name;

  // Someone touched one page: its time no longer matches the cache's TS.
  const std::string touched = "index.htm";
  ASSERT_TRUE(before.count(touched));
  fs::last_write_time(site + "/" + touched, times[touched] - std::chrono::hours(1));
  {
    CFileStorage target;
    ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
    Publish(*document, target);
    EXPECT_EQ(target.GetWrittenCount(), 2);  // the page and the cache
    EXPECT_EQ(target.GetUnchangedCount(), files - 1);
  }
  EXPECT_EQ(FolderBytes(site), before);
}

TEST_F(ReportPublishing, CacheFileHasItsExactBytesAndParses) {
  const std::string site = dir / "site";
  CFileStorage target;
  ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
  const FILETIME when = FileTimeFromTicks(0x01DB4C2A12345678ULL);
  // Sorted by name, ASCII letters case-blind; names escaped; folders keep
  // caches of their own.
  ASSERT_EQ(target.PutFileUtf8("b.htm", "bee", 3, 0, &when), 0u);
  ASSERT_EQ(target.PutFileUtf8("A&<'>.htm", "a", 1, 0, &when), 0u);
  ASSERT_EQ(target.PutFileUtf8("sub/c.htm", "", 0, 0, &when), 0u);
  ASSERT_EQ(target.SaveCache(), 0u);
  auto md5 = [](const std::string& bytes) {
    uint8_t digest[16];
    Md5OfBuffer(digest, bytes.data(), bytes.size());
    char hex[33];
    Md5ToHexLower(hex, digest);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  };
  const std::string head =
      "<?xml version='1.0' encoding='utf-8'?>\r\n"
      "<!-- Written by Zarquel when it published this report, to skip the files that did not change.\r\n"
      "     It may be deleted without any loss of data: the next publication then writes every file. -->\r\n"
      "<ZarquelCache Version='1.0'>\r\n";
  EXPECT_EQ(ReadFile(site + "/ZarquelCache.xml"),
            head + "<F MD5='" + md5("a") + "' TS='01DB4C2A12345678'>A&amp;&lt;&apos;&gt;.htm</F>\r\n" + "<F MD5='" +
                md5("bee") + "' TS='01DB4C2A12345678'>b.htm</F>\r\n</ZarquelCache>");
  EXPECT_EQ(ReadFile(site + "/sub/ZarquelCache.xml"),
            head + "<F MD5='" + md5("") + "' TS='01DB4C2A12345678'>c.htm</F>\r\n</ZarquelCache>");
  EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(site + "/ZarquelCache.xml")).exitCode, 0);
}

TEST_F(ReportPublishing, CorruptOrHostileCacheCostsOnlyTheSkipping) {
  const std::string site = dir / "site";
  const FILETIME when = FileTimeFromTicks(0x01DB4C2A00000000ULL);
  {
    CFileStorage target;
    ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
    ASSERT_EQ(target.PutFileUtf8("a.htm", "a", 1, 0, &when), 0u);
    ASSERT_EQ(target.PutFileUtf8("b.htm", "b", 1, 0, &when), 0u);
    ASSERT_EQ(target.SaveCache(), 0u);
  }
  const std::string good = ReadFile(site + "/ZarquelCache.xml");
  struct Case {
    const char* what;
    std::string cache;
    int written;  // of a.htm and b.htm
    bool logged;
  };
  std::string pathRow = good;
  pathRow.replace(pathRow.find(">a.htm<"), 7, ">../a.htm<");
  std::string badTs = good;
  badTs.replace(badTs.find("TS='") + 4, 1, "Z");
  const Case cases[] = {
      {"intact", good, 0, false},
      {"cut", good.substr(0, good.size() / 2), 2, true},
      {"not xml", "\x01\x02garbage", 2, true},
      {"a row naming a path", pathRow, 1, false},
      {"a bad TS", badTs, 1, false},
      {"another root", "<Other/>", 2, true},
  };
  for (const Case& c : cases) {
    WriteFile(site + "/ZarquelCache.xml", c.cache);
    ClearLog();
    CFileStorage target;
    ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
    ASSERT_EQ(target.PutFileUtf8("a.htm", "a", 1, 0, &when), 0u);
    ASSERT_EQ(target.PutFileUtf8("b.htm", "b", 1, 0, &when), 0u);
    EXPECT_EQ(target.GetWrittenCount(), c.written) << c.what;
    EXPECT_EQ(LogText().find("The cache is invalid or corrupted") != std::string::npos, c.logged) << c.what << LogText();
    EXPECT_EQ(ReadFile(site + "/a.htm"), "a");
  }
}

TEST_F(ReportPublishing, SkinFolderPublishingLeavesOutPrivateFilesAndStopsWhenRefused) {
  const std::string skin = dir / "skin";
  for (const char* name : {"a.css", "b.js", "_notes.txt", "images/c.png", "images/_d.png", "e.htm"})
    WriteSkin(skin, {{name, std::string("bytes of ") + name}});
  CFileStorage source;
  ASSERT_EQ(source.SetFolder(Utf8ToU16(skin).c_str()), 0u);
  // A file the run read for itself (a template) stays out unless asked for.
  ASSERT_NE(source.GetEntryDataUtf8("e.htm"), nullptr);
  struct Case {
    uint32_t flags;
    int refuseAfter;  // files started before the callback refuses; -1 never
    uint32_t result;
    std::set<std::string> written;
  };
  const Case cases[] = {
      {0, -1, 0u, {"a.css", "b.js", "images/c.png"}},
      {kPublishExcludedToo, -1, 0u, {"a.css", "b.js", "e.htm", "images/c.png"}},
      {0, 2, err::Cancelled, {"a.css", "b.js"}},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::string out = dir / ("out" + std::to_string(round++));
    CFileStorage target;
    ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(out).c_str(), "Report", "report", "Skin", "1"), 0u);
    int started = 0;
    const uint32_t rc = PublishFolder(target, source, source.Root(), u"", [&](uint32_t code, const std::u16string&,
                                                                               const std::u16string&) {
      if (code != kPublishFileStart) return true;
      return c.refuseAfter < 0 || started++ < c.refuseAfter;
    }, c.flags);
    EXPECT_EQ(rc, c.result);
    std::set<std::string> written;
    for (const auto& [name, bytes] : FolderBytes(out)) {
      written.insert(name);
      EXPECT_EQ(bytes, "bytes of " + name);
    }
    EXPECT_EQ(written, c.written);
  }
}

// ------------------------------------------------------------ pictures

// The downloads go to a cache folder of the test's own.
class PictureDownloads : public ReportPublishing {
 protected:
  void SetUp() override {
    ReportPublishing::SetUp();
    const char* cache = std::getenv("XDG_CACHE_HOME");
    m_cache = cache ? std::optional<std::string>(cache) : std::nullopt;
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
  void TearDown() override {
    if (m_cache) setenv("XDG_CACHE_HOME", m_cache->c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
  }

 private:
  std::optional<std::string> m_cache;
};

TEST(PublishedPictureNames, AnAddressNeverNamesAFileTheSiteWouldRunOrThatLeavesTheFolder) {
  auto digest = [](const char* wire) {
    uint8_t bytes[16];
    Md5OfBuffer(bytes, wire, std::strlen(wire));
    char hex[33];
    Md5ToHexLower(hex, bytes);
    return std::string(hex);
  };
  const struct {
    std::u16string source;
    std::string name;
  } cases[] = {
      {u"/home/ann/photos/ann.jpg", "ann.jpg"},
      {u"C:\\Photos\\bob.png", "bob.png"},
      {u"http://h/a/Photo_1-b.JPEG", "Photo_1-b.JPEG"},
      {u"http://h/get.jpg?id=1", digest("http://h/get.jpg?id=1") + ".jpg"},
      {u"http://h/get.jpg?id=2", digest("http://h/get.jpg?id=2") + ".jpg"},
      {u"http://h/shell.php", digest("http://h/shell.php")},
      {u"http://h/x.php?y=.png", digest("http://h/x.php?y=.png")},
      {u"http://h/pic.svg", digest("http://h/pic.svg")},
      {u"http://h/..", digest("http://h/..")},
      {u"http://h/", digest("http://h/")},
      {u"http://h/.hidden.png", digest("http://h/.hidden.png") + ".png"},
      {u"http://h/ph oto.png", digest("http://h/ph%20oto.png") + ".png"},
      {u"https://h/d/\u00e9t\u00e9.gif#x", digest("https://h/d/%C3%A9t%C3%A9.gif") + ".gif"},
      {u"http://h/a.jpg\r\nX: y", digest("http://h/a.jpg\r\nX: y")},
  };
  for (const auto& c : cases) EXPECT_EQ(U16ToUtf8(PublishedPictureName(c.source)), c.name) << U16ToUtf8(c.source);
}

TEST_F(PictureDownloads, PictureAtAWebAddressIsDownloadedThenPublishedLikeAFile) {
  testsupport::MockServer& server = onlinetest::DownloadServer();
  ASSERT_GT(server.Port(), 0) << server.Error();
  onlinetest::TestOptions options(2000, size_t(1) << 20);
  const std::string base = server.Url("");
  const std::string site = dir / "site";
  CFileStorage target;
  ASSERT_EQ(target.PublishReportBegin(Utf8ToU16(site).c_str(), "Report", "report", "Narrative", "1"), 0u);
  const uint32_t B = kPublishFileStart, R = kPublishDownloadStart, D = kPublishDownloadDone,
                 F = kPublishDownloadFailed;
  const struct {
    const char* what;
    std::string url;
    uint32_t result;
    std::vector<uint32_t> codes;
    uint32_t reason;
  } cases[] = {
      {"fetched", base + "/file/ann.jpg?size=3000", 0, {B, R, D, 0}, 0},
      {"missing", base + "/status/404", F, {B, R, F}, err::FromHttpStatus(404)},
      {"redirect loop", base + "/loop/x.jpg", F, {B, R, F}, err::HttpRedirectFailed},
      {"past the cap", base + "/file/big.jpg?size=2000000", F, {B, R, F}, err::FileTooLarge},
      {"file scheme", "file:///etc/passwd", F, {B, R, F}, err::InternetUnrecognizedScheme},
      // Fetched again to see whether it changed; the same size is not written.
      {"unchanged", base + "/file/ann.jpg?size=3000", 0, {B, R, D, 0}, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> codes;
    std::u16string published = u"+pics/" + PublishedPictureName(Utf8ToU16(c.url));
    const uint32_t rc = PublishPicture(target, published, Utf8ToU16(c.url),
                                       [&](uint32_t code, const std::u16string& source, const std::u16string&) {
                                         EXPECT_EQ(U16ToUtf8(source), c.url) << c.what;
                                         codes.push_back(code);
                                         return true;
                                       });
    EXPECT_EQ(rc, c.result) << c.what;
    EXPECT_EQ(codes, c.codes) << c.what;
    EXPECT_EQ(LastPictureDownloadError(), c.reason) << c.what;
    EXPECT_EQ(published[0], u'!') << c.what;
  }
  EXPECT_EQ(target.GetWrittenCount(), 1);
  const auto published = FolderBytes(site);
  ASSERT_EQ(published.size(), 1u);
  // Named by the address's digest: its query tells pictures apart.
  EXPECT_EQ(published.begin()->first, "pics/" + U16ToUtf8(PublishedPictureName(Utf8ToU16(cases[0].url))));
  EXPECT_EQ(published.begin()->first.substr(published.begin()->first.size() - 4), ".jpg");
  EXPECT_EQ(published.begin()->second.size(), 3000u);

  // The standard callback tells why, not only that, a download failed.
  std::u16string gone = u"+pics/gone.jpg";
  PublishPicture(target, gone, Utf8ToU16(base + "/status/404"), MakePublishProgress(nullptr));
  EXPECT_NE(LogText().find("HTTP Error 404"), std::string::npos) << LogText();

  // A cancel ends the download: nothing failed is told.
  std::atomic<bool> cancel{true};
  std::vector<uint32_t> codes;
  std::u16string again = u"+pics/ann.jpg";
  EXPECT_EQ(PublishPicture(target, again, Utf8ToU16(cases[0].url),
                           [&](uint32_t code, const std::u16string&, const std::u16string&) {
                             codes.push_back(code);
                             return true;
                           },
                           &cancel),
            err::Cancelled);
  EXPECT_EQ(codes, (std::vector<uint32_t>{B, R}));
  // A callback that refuses on hearing of the failure ends publishing.
  std::u16string refused = u"+pics/gone.jpg";
  EXPECT_EQ(PublishPicture(target, refused, Utf8ToU16(base + "/status/404"),
                           [&](uint32_t code, const std::u16string&, const std::u16string&) { return code != F; }),
            err::Cancelled);
}

// ---------------------------------------------------------------- FTP

TEST_F(ReportPublishing, FtpUploadsEveryFileThenNothingThenOnlyTheChangedPages) {
  FtpSite& site = Site();
  auto document = GeneratedDocument(25);
  const auto first = Reference(*document, "first");
  const std::string folder = site.root + "/family/smith";
  {
    RecordingTransfers record;
    CFileStorage target;
    ConnectFtp(target, site, u"family/smith");
    Publish(*document, target);
    EXPECT_EQ(record.written.size(), first.size());
  }
  EXPECT_EQ(FolderBytes(folder), first);
  EXPECT_FALSE(fs::exists(folder + "/ZarquelCache.xml"));  // the cache is kept on this side
  {
    RecordingTransfers record;
    CFileStorage target;
    ConnectFtp(target, site, u"family/smith");
    Publish(*document, target);
    EXPECT_TRUE(record.written.empty()) << *record.written.begin();
    EXPECT_EQ(target.GetUnchangedCount(), static_cast<int32_t>(first.size()));
  }
  testsupport::SetGeneratedText(*document, *PublishedIndividual(*document, 4), Props::Individual::kNameFirst,
                                "Philippa");
  const auto second = Reference(*document, "second");
  const std::set<std::string> changed = ChangedFiles(first, second);
  ASSERT_FALSE(changed.empty());
  ASSERT_LT(changed.size(), first.size() / 2);
  {
    RecordingTransfers record;
    CFileStorage target;
    ConnectFtp(target, site, u"family/smith");
    Publish(*document, target);
    EXPECT_EQ(record.written, changed);
  }
  EXPECT_EQ(FolderBytes(folder), second);
}

TEST_F(ReportPublishing, FtpFileChangedOnTheServerIsWrittenAgain) {
  FtpSite& site = Site();
  const std::string folder = site.root + "/touched";
  const FILETIME when = FileTimeNow();
  for (int round = 0; round < 2; ++round) {
    RecordingTransfers record;
    CFileStorage target;
    ConnectFtp(target, site, u"touched");
    ASSERT_EQ(target.PutFileUtf8("a.htm", "alpha", 5, 0, &when), 0u);
    ASSERT_EQ(target.PutFileUtf8("b.htm", "beta", 4, 0, &when), 0u);
    ASSERT_EQ(PublishReportEnd(target), 0u);
    EXPECT_EQ(record.written.size(), round == 0 ? 2u : 0u);
  }
  // Someone else replaced a page (same size, another time).
  WriteFile(folder + "/a.htm", "ALPHA");
  fs::last_write_time(folder + "/a.htm", fs::last_write_time(folder + "/a.htm") + std::chrono::hours(2));
  RecordingTransfers record;
  CFileStorage target;
  ConnectFtp(target, site, u"touched");
  ASSERT_EQ(target.PutFileUtf8("a.htm", "alpha", 5, 0, &when), 0u);
  ASSERT_EQ(target.PutFileUtf8("b.htm", "beta", 4, 0, &when), 0u);
  EXPECT_EQ(record.written, std::set<std::string>{"a.htm"});
  EXPECT_EQ(ReadFile(folder + "/a.htm"), "alpha");
}

TEST_F(ReportPublishing, FtpErrorsBecomeTheProgramsNumbersAndTexts) {
  FtpSite& site = Site();
  {
    // A wrong password: refused at once, with the server's reason.
    CFileStorage target;
    const uint32_t rc = target.Connect(kStorageFtp, u"127.0.0.1", kSiteUser, "p@ss:w/rd-not", Site().server.Port());
    EXPECT_EQ(rc & ~ErrorInfo::kReportedBit, err::InternetIncorrectPassword);
    EXPECT_NE(LogText().find("(errCode=12014)"), std::string::npos) << LogText();
  }
  ClearLog();
  CFileStorage target;
  ConnectFtp(target, site, u"");
  const FILETIME when = FileTimeNow();
  // A folder without write permission: 5, and the write's lead text.
  const uint32_t refused = target.PutFileUtf8("locked/page.htm", "x", 1, 0, &when);
  EXPECT_EQ(refused, err::AccessDenied);
  EXPECT_FALSE(fs::exists(site.root + "/locked/page.htm"));
  PublishProgress(refused, u"page.htm", target.MakeFullPath(u"locked/page.htm"), nullptr);
  EXPECT_NE(LogText().find("Unable to write file 'ftp://127.0.0.1/locked/page.htm'."), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("(5)"), std::string::npos) << LogText();
  // A file listed, then gone: 2.
  WriteFile(site.root + "/gone.htm", "soon gone");
  ASSERT_EQ(target.Refresh(), 1);
  StorageEntry* gone = target.FindEntryUtf8("gone.htm");
  ASSERT_NE(gone, nullptr);
  fs::remove(site.root + "/gone.htm");
  uint32_t error = 0;
  TextBuffer bytes;
  EXPECT_EQ(target.LoadEntryData(gone, &error, &bytes), nullptr);
  EXPECT_EQ(error, err::FileNotFound);
  // A refused write leaves no digest behind: the next try writes.
  EXPECT_EQ(target.PutFileUtf8("locked/page.htm", "x", 1, 0, &when), err::AccessDenied);
}

TEST(ReportPublishingErrors, FtpRepliesFoldToTheWriteNumbers) {
  struct Case {
    uint32_t transport;
    int32_t reply;
    uint32_t write;
    uint32_t read;
  };
  const Case cases[] = {
      {err::InternetExtendedError, 550, err::AccessDenied, err::FileNotFound},
      {err::InternetExtendedError, 450, err::SharingViolation, err::FileNotFound},
      {err::InternetExtendedError, 452, err::DiskFull, err::InternetExtendedError},
      {err::InternetExtendedError, 552, err::DiskFull, err::InternetExtendedError},
      {err::InternetExtendedError, 426, 54, err::InternetExtendedError},
      {err::InternetExtendedError, 553, 29, err::InternetExtendedError},
      {err::InternetExtendedError, 0, 29, err::InternetExtendedError},
      {err::InternetTimeout, 0, err::InternetTimeout, err::InternetTimeout},
      {err::InternetOperationCancelled, 0, err::InternetOperationCancelled, err::InternetOperationCancelled},
      {err::SharingViolation, 0, err::SharingViolation, err::SharingViolation},
      {1117, 0, 29, 1117},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FtpWriteError(c.transport, c.reply), c.write) << c.transport << " " << c.reply;
    EXPECT_EQ(FtpReadError(c.transport, c.reply), c.read) << c.transport << " " << c.reply;
  }
}

TEST_F(ReportPublishing, HostileListingsAreNeverFollowedOutsideTheTarget) {
  FtpSite& site = HostileSite();
  const auto outerBefore = FolderBytes(site.outer);
  const auto listBefore = ListFiles(site.outer);
  CFileStorage target;
  ConnectFtp(target, site, u"hostile");
  // Only the sound names became entries, once each.
  std::set<std::string> names;
  target.Root().ForEach([&](StorageEntry* e) { names.insert(U16ToUtf8(e->name)); });
  EXPECT_EQ(names, (std::set<std::string>{"ok.htm", "twice.htm", "pics"}));
  for (const char* refused : {"../a", "/etc/x", "bad?name", "c:boot.ini", "..\\up.htm"})
    EXPECT_NE(LogText().find(std::string("'") + refused + "'"), std::string::npos) << refused << LogText();
  // Writes through names a script could build from them stay inside or are refused.
  const FILETIME when = FileTimeNow();
  EXPECT_EQ(target.PutFileUtf8("../a", "x", 1, 0, &when), err::BadPathName);
  EXPECT_EQ(target.PutFileUtf8("/etc/x", "x", 1, 0, &when), err::BadPathName);
  EXPECT_EQ(target.PutFileUtf8("pics/../../b", "x", 1, 0, &when), err::BadPathName);
  EXPECT_EQ(target.PutFileUtf8("ok.htm", "fine", 4, 0, &when), 0u);
  ASSERT_EQ(PublishReportEnd(target), 0u);
  auto outerAfter = FolderBytes(site.outer);
  EXPECT_EQ(outerAfter["root/hostile/ok.htm"], "fine");
  outerAfter.erase("root/hostile/ok.htm");
  EXPECT_EQ(outerAfter, outerBefore);
  auto listAfter = ListFiles(site.outer);
  listAfter.erase("root/hostile/ok.htm");
  EXPECT_EQ(listAfter, listBefore);
}

TEST_F(ReportPublishing, HugeListingIsReadWhole) {
  FtpSite& site = HostileSite();
  CFileStorage target;
  ConnectFtp(target, site, u"huge");
  EXPECT_EQ(target.Root().GetCount(), 100000);
  const StorageEntry* last = target.FindEntryUtf8("page99999.htm");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->size, 1234);
}

// ------------------------------------------------------------ web service

class ServicePublishing : public ReportPublishing {
 protected:
  void SetUp() override {
    ReportPublishing::SetUp();
    SetSettingsFolder(dir.path() + "/settings");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    ASSERT_EQ(SaveAccount(u"ann@example.org", u"Secret-7"), 0u);
    previousPrompt = SetAccountPasswordPrompt(nullptr);
    ASSERT_TRUE(Mock().Running()) << Mock().Why();
    siteRoot = dir / "service";
    Mock().SetScript("{\"publishing\": {\"root\": " + testsupport::JsonText(siteRoot) +
                     ", \"user\": \"ann\", \"password\": " + testsupport::JsonText(kSitePassword) + "}}");
    Mock().ClearRecord();
    InternetSession::SetServerOverride(Mock().Url());
  }
  void TearDown() override {
    InternetSession::SetServerOverride("");
    SetAccountPasswordPrompt(previousPrompt);
    ResetAccountInMemory();
    FlushSettings();
  }
  static testsupport::SoapMock& Mock() {
    static testsupport::SoapMock mock;
    return mock;
  }
  // The parameters of the recorded requests of one operation.
  std::vector<std::string> Bodies(const char* operation) {
    XmlDocument record;
    Mock().ReadRecord(record);
    std::vector<std::string> bodies;
    for (const XmlNode* r = record.Root()->firstChild; r; r = r->next) {
      const char* op = r->GetAttribute("operation");
      if (!op || std::string(op) != operation) continue;
      const XmlNode* body = r->FindChild("Body");
      bodies.push_back(body && body->value ? body->value : "");
    }
    return bodies;
  }
  static std::string Param(const std::string& body, const std::string& name) {
    const size_t at = body.find("<" + name + ">");
    if (at == std::string::npos) return "(none)";
    const size_t start = at + name.size() + 2;
    return body.substr(start, body.find("</" + name + ">", start) - start);
  }
  std::string siteRoot;
  AccountPromptFn previousPrompt = nullptr;
};

TEST_F(ServicePublishing, LoginListingUploadsAndEndCountersMatchWhatWasSent) {
  auto document = GeneratedDocument(12);
  const auto reference = Reference(*document, "reference");
  long long firstBandwidth = 0;
  for (int round = 0; round < 2; ++round) {
    Mock().ClearRecord();
    ResetPublishingCounters();
    CFileStorage target;
    ASSERT_EQ(target.Connect(kStorageWebService, u"", "ann", kSitePassword, 80), 0u) << LogText();
    ASSERT_EQ(target.PublishReportBegin(u"smith", "Report", "report", "Narrative", "1"), 0u) << LogText();
    ReportGenerator generator(*document, Utf8ToU16(NarrativeSkin()));
    ASSERT_EQ(generator.RunReport(target), 1) << LogText();
    GetPublishingCounters().pages = generator.Statistics().generated.load();
    ASSERT_EQ(PublishReportEnd(target), 0u) << LogText();

    const auto logins = Bodies("Login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(Param(logins[0], "Password"), kSitePassword);
    EXPECT_FALSE(Bodies("DirectoryListing").empty());
    const size_t uploads = Bodies("upload.ashx").size();
    const auto ends = Bodies("PublishReportEnd");
    ASSERT_EQ(ends.size(), 1u);
    // The first round uploads every file and the cache; the second nothing.
    EXPECT_EQ(uploads, round == 0 ? reference.size() + 1 : 0u);
    EXPECT_EQ(Param(ends[0], "NbFilesUploaded"), std::to_string(uploads));
    EXPECT_EQ(Param(ends[0], "NbPages"), std::to_string(generator.Statistics().generated.load()));
    EXPECT_EQ(Param(ends[0], "NbFiles"), std::to_string(generator.Statistics().generated.load()));
    // Bytes sent count the service's own requests too; what the pages
    // weigh shows in the first round alone.
    const long long bandwidth = std::stoll(Param(ends[0], "SizeBandwith"));
    const long long saved = std::stoll(Param(ends[0], "SizeCompressionSaved"));
    if (round == 0) {
      long long total = 0;
      for (const auto& [name, bytes] : reference) total += static_cast<long long>(bytes.size());
      EXPECT_GE(bandwidth + saved, total);
      firstBandwidth = bandwidth;
    } else {
      EXPECT_EQ(saved, 0);
      EXPECT_LT(bandwidth * 10, firstBandwidth);
    }
    EXPECT_EQ(Param(ends[0], "NbFilesEstimated"), "(none)");
  }
  EXPECT_EQ(FolderBytes(siteRoot + "/smith"), reference);
}

TEST_F(ServicePublishing, WrongPasswordIsRefusedAndNothingIsSent) {
  CFileStorage target;
  const uint32_t rc = target.Connect(kStorageWebService, u"", "ann", "p@ss:w/rd2", 80);
  EXPECT_NE(rc, 0u);
  EXPECT_TRUE(Bodies("upload.ashx").empty());
  EXPECT_NE(LogText().find("password"), std::string::npos) << LogText();
}

// ------------------------------------------------------------ connections

TEST(WebConnections, TextsRoundTripWithEveryAwkwardCharacter) {
  struct Case {
    WebConnection c;
    const char16_t* text;
  };
  auto ftp = [](const char16_t* user, const char16_t* password, const char16_t* server, int32_t port,
                const char16_t* directory, const char16_t* url) {
    WebConnection c;
    c.user = user;
    c.password = password;
    c.server = server;
    c.port = port;
    c.directory = directory;
    c.url = url;
    return c;
  };
  WebConnection service = ftp(u"ann", u"pw", u"publish.example.org", 80, u"smith", u"");
  service.kind = WebConnectionKind::Service;
  const Case cases[] = {
      {ftp(u"family", u"p@ss:w/rd", u"ftp.example.org", 21, u"www/smith", u""),
       u"ftp://family:p%40ss%3Aw%2Frd@ftp.example.org/www/smith"},
      {ftp(u"me@isp", u"100%", u"example.org", 2121, u"", u"http://www.example.org/"),
       u"ftp://me%40isp:100%25@example.org:2121/=http://www.example.org/"},
      {ftp(u"Zo\u00eb", u"\u00e9t\u00e9 =", u"h", 21, u"d", u""), u"ftp://Zo%C3%AB:%C3%A9t%C3%A9%20%3D@h/d"},
      {service, u"zarquel://ann:pw@publish.example.org/smith"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWebConnection(c.c), c.text);
    WebConnection back;
    ASSERT_TRUE(ParseWebConnection(c.text, back)) << U16ToUtf8(c.text);
    EXPECT_EQ(back, c.c) << U16ToUtf8(c.text);
  }
  // Without the password.
  EXPECT_EQ(FormatWebConnection(cases[0].c, false), u"ftp://family:@ftp.example.org/www/smith");
  // A text saved with a bare "@" in the password still reads.
  WebConnection old;
  ASSERT_TRUE(ParseWebConnection(u"ftp://bob:a@b@host:2121/dir", old));
  EXPECT_EQ(old.password, u"a@b");
  EXPECT_EQ(old.port, 2121);
}

TEST(WebConnections, TextsThatAreNoConnectionAreRefused) {
  const std::u16string longServer(261, u'h');
  const std::u16string longUser(101, u'u');
  const std::u16string cases[] = {
      u"",
      u"http://u:p@host/dir",
      u"ftp://host/dir",                // no user or password
      u"ftp://user@host/dir",           // no password
      u"ftp://u:p@/dir",                // no server
      u"ftp://u:p@host:21x/dir",        // a port that is not a number
      u"ftp://u:p@host:99999/dir",      // no such port
      u"ftp://u:p%zz@host/dir",         // a broken escape
      u"ftp://u:p%0D%0AQUIT@host/dir",  // a line break into the FTP commands
      u"ftp://u:%FF@host/dir",          // bytes that are no text
      u"ftp://u:p@" + longServer + u"/d",
      u"ftp://" + longUser + u":p@host/d",
  };
  for (const std::u16string& text : cases) {
    WebConnection c;
    EXPECT_FALSE(ParseWebConnection(text, c)) << U16ToUtf8(text);
  }
}

TEST(WebConnections, ListKeepsTwentyMostRecentFirstInAPrivateFile) {
  testsupport::TempDir dir;
  SetSettingsFolder(dir.path() + "/settings");
  SetMachineSettingsFolder(dir.path() + "/machine");
  std::vector<std::u16string> texts;
  for (int i = 0; i < 25; ++i)
    RememberWebConnection(texts, u"ftp://u:p@host" + Utf8ToU16(std::to_string(i)) + u"/d");
  // The same destination again, with another password, replaces the old.
  RememberWebConnection(texts, u"ftp://u:new@host20/d");
  ASSERT_EQ(texts.size(), kMaxWebConnections);
  EXPECT_EQ(texts[0], u"ftp://u:new@host20/d");
  EXPECT_EQ(texts[1], u"ftp://u:p@host24/d");
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::u16string& t) { return t.find(u"@host20/") != std::u16string::npos; }), 1);
  texts.push_back(u"not a connection");
  ASSERT_EQ(SaveWebConnections(texts), 0u);
  struct stat st;
  ASSERT_EQ(::stat(UserSettings().FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto loaded = LoadWebConnections();
  EXPECT_EQ(loaded, std::vector<std::u16string>(texts.begin(), texts.begin() + kMaxWebConnections));
  FlushSettings();
}

}  // namespace
