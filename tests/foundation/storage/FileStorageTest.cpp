/*
 * Exercises CFileStorage in three settings: entries held in memory, a folder on disk, and remote
 * storages whose transfers are either unavailable or played by a fake. Data goes in through Put,
 * which answers 0 or an error number; the tests then look at the entry, the bytes on disk or the
 * recorded calls. Memory tests call SetMemoryMode first, and folder tests lay out files under
 * m_dir / "out" and then call Open when the first listing has to see them. Entry pointers are held
 * across later calls, so the tests also rely on an entry keeping its address when it is
 * overwritten or respelled.
 */
#include "foundation/storage/FileStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "support/FolderStorage.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderStorage;
using testsupport::Put;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::W;
using testsupport::WriteFile;

// A null buffer and one without characters both give "", so tests that must tell a missing entry
// from an empty one check the pointer first.
std::string StoredText(const TextBuffer* b) {
  return b && b->GetChars() ? std::string(b->GetChars(), b->GetLength()) : "";
}

TEST(FileStorageMemory, ListedEntryWithoutDataGivesEmptyData) {
  CFileStorage s;
  s.SetMemoryMode();
  // Starts at a value no call should give, so the check for 0 shows that success sets the error
  // too.
  uint32_t error = 99;
  StorageEntry* e = s.CreateEntryUtf8("Listed/never-written.txt", &error);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(error, 0u);
  e->size = 1234;  // listed with a size, but no data ever given
  TextBuffer* data = s.GetEntryDataUtf8("listed/NEVER-WRITTEN.txt", &error);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(data->GetLength(), 0);
  // The flag is read through the pointer from CreateEntryUtf8, so the lookup in the other spelling
  // must have reached this same entry.
  EXPECT_TRUE(e->flags & kEntryUsed);
  // A name that was never listed gives null and error 2, unlike the listed entry above, which
  // gives an empty buffer.
  EXPECT_EQ(s.GetEntryDataUtf8("Listed/other.txt", &error), nullptr);
  EXPECT_EQ(error, 2u);
  StorageEntry* folder = s.FindEntryUtf8("Listed");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(s.LoadEntryData(folder, &error), nullptr) << "a folder has no data";
  EXPECT_EQ(error, 2u);
}

TEST(FileStorageMemory, LookupAndInsertionFoldNamesAlike) {
  CFileStorage s;
  s.SetMemoryMode();
  ASSERT_EQ(Put(s, "Data.xml", "one"), 0u);
  ASSERT_EQ(Put(s, "Ärger/Straße.TXT", "two"), 0u);
  // Null data means the path must not be found; "" means it is found without data, as the folder
  // "Ärger" is.
  struct Case {
    const char* path;
    const char* data;
  } found[] = {
      {"DATA.XML", "one"},           {"data.xml", "one"},          {"/Data.xml", "one"},
      {"ärger\\straße.txt", "two"},  {"ÄRGER//Straße.txt", "two"}, {"./Ärger/./STRASSE.txt", nullptr},
      {"Ärger", ""},                 {"Data.xml/x", nullptr},      {"../Data.xml", nullptr},
  };
  // A leading slash is tolerated in a lookup, though creating "/abs" is refused. "STRASSE" does
  // not match "Straße": ß is not expanded to two letters when names are folded. "Data.xml/x" fails
  // because a file has nothing below it.
  for (const Case& c : found) {
    StorageEntry* e = s.FindEntryUtf8(c.path);
    if (!c.data) {
      EXPECT_EQ(e, nullptr) << c.path;
    } else {
      ASSERT_NE(e, nullptr) << c.path;
      EXPECT_EQ(StoredText(&e->data), c.data) << c.path;
    }
  }
  // Insertion folds the same way: another spelling is the same entry.
  uint32_t error = 0;
  // Creating or putting under another spelling must come back to this pointer rather than add a
  // sibling.
  StorageEntry* original = s.FindEntryUtf8("Ärger/Straße.TXT");
  EXPECT_EQ(s.CreateEntryUtf8("ärger/STRAßE.txt", &error), original);
  ASSERT_EQ(Put(s, "ÄRGER/straße.txt", "three"), 0u);
  EXPECT_EQ(s.FindFolder(u"ärger")->GetCount(), 1);
  EXPECT_EQ(StoredText(&original->data), "three");
  EXPECT_EQ(U16ToUtf8(original->name), "Straße.TXT") << "the first spelling stays";
  EXPECT_EQ(U16ToUtf8(original->GetPath()), "Ärger/Straße.TXT");
}

TEST(FileStorageMemory, PathsThatLeaveTheRootAreRefused) {
  CFileStorage s;
  s.SetMemoryMode();
  // "a/../../x" goes down one level and up two, so it ends above the root although it starts
  // inside. The last three name no entry at all and are refused alike.
  for (const char* path : {"..", "../x", "a/../../x", "/abs", "\\abs", "\\\\server\\share\\x", "C:\\x", "c:x", "",
                           "/", "./"}) {
    // Reset for each path, so that 161 must come from this call and not from the one before.
    uint32_t error = 0;
    EXPECT_EQ(s.CreateEntryUtf8(path, &error), nullptr) << path;
    EXPECT_EQ(error, 161u) << path;
    EXPECT_EQ(Put(s, path, "x"), 161u) << path;
  }
  // A refused path leaves nothing half made, such as the folder "a" of "a/../../x".
  EXPECT_EQ(s.Root().GetCount(), 0);
}

TEST(FileStorageMemory, OverwriteRulesAndTargetSpelling) {
  CFileStorage s;
  s.SetMemoryMode();
  ASSERT_EQ(Put(s, "a.txt", "1"), 0u);
  uint32_t error = 0;
  // This flag protects one entry, against both CreateEntryUtf8 and Put; kStorageRefuseOverwrite
  // below does so for the whole storage.
  s.FindEntryUtf8("a.txt")->flags |= kEntryNoReplace;
  EXPECT_EQ(s.CreateEntryUtf8("A.TXT", &error), nullptr);
  EXPECT_EQ(error, 183u);
  EXPECT_EQ(Put(s, "a.txt", "2"), 183u);

  ASSERT_EQ(Put(s, "b.txt", "1"), 0u);
  s.SetOptions(s.GetOptions() | kStorageRefuseOverwrite);
  EXPECT_EQ(s.CreateEntryUtf8("b.txt", &error), nullptr);
  EXPECT_EQ(error, 183u);
  ASSERT_NE(s.CreateEntryUtf8("c.txt", &error), nullptr) << "new entries are still made";

  // The refusing option has to go first: "B.Txt" names the existing b.txt, so creating it would
  // otherwise end in error 183 again.
  s.SetOptions((s.GetOptions() & ~kStorageRefuseOverwrite) | kStorageTargetSpelling);
  StorageEntry* b = s.CreateEntryUtf8("B.Txt", &error);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(U16ToUtf8(b->name), "B.Txt") << "takes the new spelling";
  // The old spelling still finds the same entry, since only the stored name changed.
  EXPECT_EQ(s.FindEntryUtf8("b.txt"), b);
  // A file where a folder is needed, and the other way round.
  EXPECT_EQ(s.CreateEntryUtf8("b.txt/x", &error), nullptr);
  // b.txt is a file and cannot have children, so the path itself is bad.
  EXPECT_EQ(error, 161u);
  ASSERT_EQ(Put(s, "dir/x", "x"), 0u);
  // The other way round the path is good but names a folder, which gives 5 instead of 161.
  EXPECT_EQ(Put(s, "dir", "x"), 5u);
}

TEST(FileStorageMemory, PutFileSkipsUnchangedDataUnlessForced) {
  CFileStorage s;
  s.SetMemoryMode();
  // The times differ by 1000 ticks of 100 ns, a tenth of a millisecond, so the checks below see
  // which one was stored exactly.
  FILETIME t1{1000, 30000000}, t2{2000, 30000000};
  ASSERT_EQ(Put(s, "x.txt", "same", 0, &t1), 0u);
  StorageEntry* e = s.FindEntryUtf8("x.txt");
  EXPECT_TRUE(e->HasMd5());
  EXPECT_EQ(e->size, 4);
  EXPECT_EQ(e->lastWriteTime, t1);
  EXPECT_EQ(e->creationTime, t1);
  // The bytes decide, not the time: a later time with equal data counts as unchanged and leaves
  // the old time in place.
  ASSERT_EQ(Put(s, "x.txt", "same", 0, &t2), 0u);
  EXPECT_EQ(s.GetUnchangedCount(), 1);
  EXPECT_EQ(e->lastWriteTime, t1) << "skipped: nothing changed";
  ASSERT_EQ(Put(s, "x.txt", "same", kPutForce, &t2), 0u);
  EXPECT_EQ(e->lastWriteTime, t2);
  EXPECT_EQ(e->creationTime, t1) << "the creation time is set once";
  ASSERT_NE(s.GetEntryTime(u"X.TXT"), nullptr);
  EXPECT_EQ(*s.GetEntryTime(u"X.TXT"), t2);
  EXPECT_EQ(s.GetEntryTime(u"y.txt"), nullptr);
  ASSERT_EQ(Put(s, "x.txt", "different"), 0u);
  EXPECT_EQ(StoredText(&e->data), "different");
  EXPECT_EQ(e->lastWriteTime, s.GetDefaultTime()) << "no time given: the storage's time stamp";
  // "different" fills indexes 0 to 8. Two zero bytes follow it, enough to end the data as narrow
  // or as 16-bit text.
  EXPECT_EQ(e->data.GetChars()[9], 0);
  EXPECT_EQ(e->data.GetChars()[10], 0);
}

TEST(FileStorageMemory, ListingFromAPackage) {
  CFileStorage source;
  source.SetMemoryMode();
  ASSERT_EQ(Put(source, "Data.xml", "<Zarquel/>"), 0u);
  ASSERT_EQ(Put(source, "skin/Config.xml", "<Config/>"), 0u);
  TextBuffer image;
  // The package is built in memory from one storage and read back by another, so no file is
  // involved.
  ASSERT_EQ(ZipPackage::WriteAll(source, image), 0u);
  CFileStorage s;
  // LoadListing answers 1 for success and puts the storage into memory mode by itself;
  // SetMemoryMode is not called here.
  ASSERT_EQ(s.LoadListing(image), 1);
  EXPECT_EQ(s.GetMode(), kStorageMemory);
  EXPECT_EQ(StoredText(s.GetEntryData(u"skin\\config.xml")), "<Config/>");
  DirectoryListing* skin = s.FindFolder(u"SKIN");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetCount(), 1);
  // A file is not a folder, so this gives null, while the empty path stands for the root.
  EXPECT_EQ(s.FindFolder(u"Data.xml"), nullptr);
  EXPECT_EQ(s.FindFolder(u""), &s.Root());
}

TEST(FileStorageMemory, NamePrefixIsSkipped) {
  CFileStorage s;
  s.SetMemoryMode();
  // While it is set, the prefix is taken off the incoming path. It is cleared before the lookups,
  // so they see the names as stored: index.html at the root and no folder Report1.
  s.SetNamePrefix(u"Report1/", nullptr);
  ASSERT_EQ(Put(s, "Report1/index.html", "<html/>"), 0u);
  s.ClearNamePrefix();
  EXPECT_NE(s.FindEntryUtf8("index.html"), nullptr);
  EXPECT_EQ(s.FindEntryUtf8("Report1"), nullptr);
}

// --- folder storages

TEST_F(FolderStorage, WritesOnceAndRewritesWhatChangedOnDisk) {
  Open();
  FILETIME when{0xD53E8000u, 0x01D00000u};
  ASSERT_EQ(Put(m_s, "pages/index.html", "<html>1</html>", 0, &when), 0u);
  const std::string file = m_dir / "out/pages/index.html";
  EXPECT_EQ(ReadFile(file), "<html>1</html>");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // FILETIME counts 100 ns ticks from 1601. Dividing by 10000000 gives seconds, and 11644473600 is
  // the number of seconds from 1601 to 1970, where st_mtime starts.
  EXPECT_EQ(static_cast<int64_t>(st.st_mtime),
            static_cast<int64_t>(FileTimeTicks(when) / 10000000) - 11644473600LL);
  // The same data again writes nothing.
  WriteFile(m_dir / "marker", "");
  ASSERT_EQ(Put(m_s, "pages/index.html", "<html>1</html>"), 0u);
  EXPECT_EQ(m_s.GetWrittenCount(), 1);
  EXPECT_EQ(m_s.GetUnchangedCount(), 1);
  // Gone from disk, or changed in size: written again.
  fs::remove(file);
  ASSERT_EQ(Put(m_s, "pages/index.html", "<html>1</html>"), 0u);
  EXPECT_EQ(ReadFile(file), "<html>1</html>");
  // 22 bytes stand where 14 were written, so the size alone shows that the file is no longer the
  // one stored.
  WriteFile(file, "edited by hand, longer");
  ASSERT_EQ(Put(m_s, "pages/index.html", "<html>1</html>"), 0u);
  EXPECT_EQ(ReadFile(file), "<html>1</html>");
  // The first write, the one after the removal and the one after the edit; the unchanged put is
  // not counted.
  EXPECT_EQ(m_s.GetWrittenCount(), 3);
}

TEST_F(FolderStorage, AFailedWriteIsRetried) {
  Open();
  // A folder stands where the file is to go; the storage does not know it.
  fs::create_directories(m_dir / "out/blocked.html");
  EXPECT_NE(Put(m_s, "blocked.html", "data"), 0u);
  // The entry exists but has no digest, so the next put of the same data cannot be taken for
  // unchanged.
  EXPECT_FALSE(m_s.FindEntryUtf8("blocked.html")->HasMd5());
  fs::remove(m_dir / "out/blocked.html");
  ASSERT_EQ(Put(m_s, "blocked.html", "data"), 0u);
  EXPECT_EQ(ReadFile(m_dir / "out/blocked.html"), "data");
}

TEST_F(FolderStorage, ListsLazilyAndLoadsCheckedData) {
  fs::create_directories(m_dir / "out/skin/images");
  WriteFile(m_dir / "out/Config.xml", "<Config/>");
  WriteFile(m_dir / "out/.hidden", "x");
  WriteFile(m_dir / "out/skin/images/a.png", "PNG");
  WriteFile(m_dir / "out/skin/#private.txt", "x");
  // Returning false leaves a name out. The filter is installed before Open so that it applies to
  // the root's listing as well as to the later ones.
  m_s.SetListingFilter([](const char16_t* name, bool, void*) { return name[0] != u'#'; }, nullptr);
  Open();
  EXPECT_EQ(m_s.Root().GetCount(), 2) << "Config.xml and skin; dot names skipped";
  EXPECT_EQ(m_s.FindEntryUtf8(".hidden"), nullptr);
  StorageEntry* skin = m_s.FindEntryUtf8("SKIN");
  ASSERT_NE(skin, nullptr);
  // The folder is known from the root's listing, but its own contents have not been read yet.
  // Reaching for a file below it reads them and clears the flag.
  EXPECT_TRUE(skin->flags & kEntryListPending);
  EXPECT_EQ(StoredText(m_s.GetEntryDataUtf8("skin/images/A.PNG")), "PNG");
  EXPECT_FALSE(skin->flags & kEntryListPending);
  EXPECT_EQ(m_s.FindEntryUtf8("skin/#private.txt"), nullptr) << "the filter decided";
  // A file that changed size since it was listed is not the entry listed.
  WriteFile(m_dir / "out/Config.xml", "<Config version='2'/>");
  uint32_t error = 0;
  // The listing says 9 bytes and the file now has 21, so the data is refused until Refresh reads
  // the listing again.
  EXPECT_EQ(m_s.GetEntryDataUtf8("Config.xml", &error), nullptr);
  EXPECT_EQ(error, 2u);
  ASSERT_EQ(m_s.Refresh(), 1);
  EXPECT_EQ(StoredText(m_s.GetEntryDataUtf8("Config.xml", &error)), "<Config version='2'/>");
  // Data read once is kept.
  fs::remove(m_dir / "out/Config.xml");
  EXPECT_EQ(StoredText(m_s.GetEntryDataUtf8("Config.xml", &error)), "<Config version='2'/>");
}

TEST_F(FolderStorage, PackagingReadsFoldersNotListedYetAndPassesTheirErrorsOn) {
  fs::create_directories(m_dir / "out/sub/deeper");
  WriteFile(m_dir / "out/top.txt", "top");
  WriteFile(m_dir / "out/sub/mid.txt", "mid");
  WriteFile(m_dir / "out/sub/deeper/low.txt", "low");
  Open();
  // If "sub" were already listed, the test would not show that packaging reads pending folders.
  ASSERT_TRUE(m_s.FindEntryUtf8("sub")->flags & kEntryListPending);
  TextBuffer image;
  ASSERT_EQ(ZipPackage::WriteAll(m_s, image), 0u);
  // The length is passed along because a package holds zero bytes, which would end a plain C
  // string.
  testsupport::WriteFile(m_dir / "all.zip", std::string(image.GetChars(), static_cast<size_t>(image.GetLength())));
  auto names = testsupport::RunCommand(
      "python3 -c 'import sys, zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
      testsupport::ShellQuote(m_dir / "all.zip"));
  // An independent reader sees paths relative to the root, with forward slashes and no entries for
  // the folders themselves.
  EXPECT_EQ(names.output, "['sub/deeper/low.txt', 'sub/mid.txt', 'top.txt']\n");

  // A folder that cannot be listed fails the package instead of leaving
  // its files out: here it became a link to itself after the root's listing.
  CFileStorage again;
  // The root is listed while "sub" is still a real folder, so the storage goes on expecting one
  // there.
  ASSERT_EQ(again.SetFolder(Root().c_str()), 0u);
  again.SetLog(&m_log);
  fs::remove_all(m_dir / "out/sub");
  fs::create_directory_symlink("sub", m_dir / "out/sub");
  TextBuffer failed;
  failed.AssignString("old");
  EXPECT_NE(ZipPackage::WriteAll(again, failed), 0u);
  EXPECT_STREQ(failed.CStr(), "old") << "the output is left alone";
}

TEST_F(FolderStorage, NothingIsWrittenOutsideTheRoot) {
  Open();
  for (const char* path : {"../escaped.txt", "a/../../escaped.txt", "/escaped.txt", "C:\\escaped.txt"}) {
    EXPECT_EQ(Put(m_s, path, "x"), 161u) << path;
  }
  // The root is m_dir / "out", so both climbing paths would land exactly here.
  EXPECT_FALSE(fs::exists(m_dir / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/escaped.txt"));
  // A file where a folder is to be made.
  WriteFile(m_dir / "out/file", "x");
  // The file was made behind the storage's back; Refresh lets it see that "file" is not a folder.
  ASSERT_EQ(m_s.Refresh(), 1);
  EXPECT_EQ(Put(m_s, "file/inner.txt", "x"), 161u);
}

TEST(FileStorageRemote, FullPathsAndUnavailableTransfers) {
  LogControl log;
  CFileStorage ftp;
  ftp.SetLog(&log);
  uint32_t rc = ftp.Connect(kStorageFtp, u"ftp.example.org", "user", "secret", 21);
  // Connect sets a flag bit on its error once the message has been logged, so the bit is masked
  // off before the number is compared.
  EXPECT_EQ(rc & ~err::AlreadyReported, 12029u);
  EXPECT_TRUE(rc & err::AlreadyReported);
  std::string text = U16ToUtf8(log.Text());
  EXPECT_NE(text.find("Unable to connect to server!  (errCode=12029)"), std::string::npos) << text;
  EXPECT_NE(text.find("Check your Internet connection"), std::string::npos);
  EXPECT_EQ(ftp.GetSeparator(), u'/');
  EXPECT_TRUE(ftp.GetOptions() & kStorageTargetSpelling);
  EXPECT_EQ(ftp.PublishReportBegin(u"\\family\\report", "t", "n", "s", "1"), err::NotSupported);
  // Though publishing was refused, the report folder it was given is kept and goes into full
  // paths, with its backslashes turned to slashes.
  EXPECT_EQ(ftp.MakeFullPath(u"\\pages\\index.html"), u"ftp://ftp.example.org/family/report/pages/index.html");
  EXPECT_EQ(Put(ftp, "index.html", "x"), err::NotSupported);
  EXPECT_EQ(Put(ftp, "kept.html", "x", kPutKeepInMemory), 0u) << "kept data needs no transfer";

  CFileStorage web;
  web.SetLog(&log);
  EXPECT_EQ(web.Connect(kStorageWebService, u"ws.example.org", "user", "secret", 80) & ~err::AlreadyReported,
            err::NotSupported);
  EXPECT_EQ(web.GetMode(), kStorageWebService);
  EXPECT_EQ(web.PublishReportBegin(u"Reports\\Smith", "t", "n", "s", "1"), err::NotSupported);
  // Unlike FTP, the web service's full path does not contain the folder given to
  // PublishReportBegin.
  EXPECT_EQ(web.MakeFullPath(u"a/b.html"), u"http://ws.example.org/a/b.html");

  CFileStorage folder;
  ASSERT_EQ(folder.SetFolder(u"/srv/report"), 0u);
  EXPECT_EQ(folder.MakeFullPath(u"/sub\\page.html"), u"/srv/report/sub/page.html");
}

// Remote transfers recorded in memory, as the online subsystem will give them.
class FakeTransfers : public IStorageTransfers {
 public:
  // Only the root, whose path is empty, has a file; other folders list as empty. The size 3 agrees
  // with the three bytes ReadFile hands out.
  int32_t ReadListing(CFileStorage&, DirectoryListing& tree, const std::u16string& folder, uint32_t* error) override {
    calls += "list(" + U16ToUtf8(folder) + ") ";
    if (!folder.empty()) return 0;
    StorageEntry* e = tree.NewEntryUtf8("Old.html");
    e->size = 3;
    return 1;
  }
  uint32_t ReadFile(CFileStorage&, const StorageEntry& entry, TextBuffer& out) override {
    calls += "read(" + U16ToUtf8(entry.GetPath()) + ") ";
    out.Assign("old", 3);
    return 0;
  }
  uint32_t WriteFile(CFileStorage&, const StorageEntry& entry, const void* data, size_t size) override {
    calls += "write(" + U16ToUtf8(entry.GetPath()) + "," + std::string(static_cast<const char*>(data), size) + ") ";
    return failWrites ? 12029u : 0u;
  }
  uint32_t CreateFolder(CFileStorage&, const std::u16string& path) override {
    calls += "mkdir(" + U16ToUtf8(path) + ") ";
    return 0;
  }
  uint32_t DeleteFile(CFileStorage&, const std::u16string& path) override {
    calls += "delete(" + U16ToUtf8(path) + ") ";
    return 0;
  }
  // Each call adds one item and a space, so comparing the text checks the order of the calls as
  // well as their arguments.
  std::string calls;
  // Makes WriteFile answer 12029; the attempt is still recorded.
  bool failWrites = false;
};

TEST(FileStorageRemote, FtpGoesThroughTheInstalledTransfers) {
  FakeTransfers fake;
  // The installed transfers are shared by all storages, so the previous ones are put back at the
  // end. The inner block destroys the storage while the fake is still installed.
  IStorageTransfers* before = SetStorageTransfers(&fake);
  {
    LogControl log;
    CFileStorage ftp;
    ftp.SetLog(&log);
    ftp.Connect(kStorageFtp, u"ftp.example.org", "user", "secret", 21);
    ASSERT_EQ(ftp.PublishReportBegin(u"/family\\report", "t", "n", "s", "1"), 0u);
    // Remote folders are made one level at a time from the top. The listing then asks for the
    // empty path, which is the report's own root.
    EXPECT_EQ(fake.calls, "mkdir(family) mkdir(family/report) list() ");
    fake.calls.clear();
    EXPECT_EQ(StoredText(ftp.GetEntryDataUtf8("old.html")), "old");
    ASSERT_EQ(Put(ftp, "pages/a.html", "A"), 0u);
    // Another spelling replaces the file, even with the same data: the old
    // spelling's file is deleted, so the data must be written again.
    ASSERT_EQ(Put(ftp, "Pages/A.html", "A"), 0u);
    ASSERT_EQ(Put(ftp, "Pages/A.html", "A"), 0u) << "now unchanged";
    ASSERT_EQ(Put(ftp, "Pages/A.html", "B"), 0u);
    // The read uses the server's spelling, not the caller's. "Pages/A.html" respells the file but
    // not the folder, which stays "pages". The fourth put has the same name and data and adds no
    // call.
    EXPECT_EQ(fake.calls,
              "read(Old.html) mkdir(pages) write(pages/a.html,A) delete(pages/a.html) write(pages/A.html,A) "
              "write(pages/A.html,B) ");
    fake.failWrites = true;
    EXPECT_EQ(Put(ftp, "pages/A.html", "C"), 12029u);
    fake.failWrites = false;
    fake.calls.clear();
    ASSERT_EQ(Put(ftp, "pages/A.html", "B"), 0u) << "after a failed write the old digest no longer holds";
    EXPECT_EQ(fake.calls, "write(pages/A.html,B) ");
  }
  SetStorageTransfers(before);
}

}  // namespace
