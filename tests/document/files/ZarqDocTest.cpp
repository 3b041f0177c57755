#include "document/files/ZarqDoc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/MessageLog.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/Unicode.h"
#include "objects/AutoArrange.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "platform/CompoundFile.h"
#include "platform/Errors.h"
#include "foundation/storage/ZipPackage.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

std::string DataXmlOf(CGlobal& global) {
  TextBuffer out;
  EXPECT_TRUE(global.WriteXml(out));
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

class ZarqDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
  }
  void Fill(CZarqDoc& doc) {
    CGlobal& g = doc.Global();
    auto* a = new CIndividual;
    a->SetIdText("I1");
    g.AddToLists(a);
    ASSERT_EQ(g.SetPropertyFromText(*a, Props::Individual::kNameFirst, "\xFE" "Zo\xC3\xAB"), 0u);
    auto* b = new CIndividual;
    b->SetIdText("I2");
    g.AddToLists(b);
    auto* f = new CFamily;
    f->SetIdText("F1");
    g.AddToLists(f);
    auto* link = new CPedigreeLink;
    link->SetEnds(b, f, 2);
    g.AddToLists(link);
  }
  LogControl log;
  TempDir dir;
};

TEST_F(ZarqDocTest, SaveGivesAValidPackageThatOpensToTheSameDocument) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetFileTitle(), "Tree");
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -q Tree.zql Data.xml").exitCode, 0);
  EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / "Data.xml") + " 2>&1").exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "Data.xml"), DataXmlOf(doc.Global()));

  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  EXPECT_EQ(reopened.GetSourceFormat(), CZarqDoc::kSourceNative);
  EXPECT_EQ(DataXmlOf(reopened.Global()), DataXmlOf(doc.Global()));
}

// A tree whose text runs to megabytes is deflated into the package while it
// is written, in pieces and in batches of blocks: the package holds exactly
// the text the writer gives, as a package made of the whole text would,
// other tools read it, and it opens to the same document.
TEST_F(ZarqDocTest, ALargeTreeIsSavedPieceByPieceIntoTheSamePackage) {
  CZarqDoc doc(&log);
  doc.SetGlobal(testsupport::MakeGeneratedDocument(12000));
  const std::string path = dir / "Large.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  // After the save, which places the people's boxes first.
  const std::string text = DataXmlOf(doc.Global());
  ASSERT_GT(text.size(), size_t(5) << 20) << "several pieces and several batches of blocks";
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -q Large.zql Data.xml").exitCode, 0);
  const std::string unpacked = ReadFile(dir / "Data.xml");
  ASSERT_EQ(unpacked.size(), text.size());
  EXPECT_TRUE(unpacked == text);
  const std::string saved = ReadFile(path);
  TextBuffer whole;
  TextBuffer xml;
  xml.Assign(text.data(), static_cast<int32_t>(text.size()));
  ASSERT_TRUE(MakeDocumentPackage(whole, xml));
  std::string expected(whole.CStr(), static_cast<size_t>(whole.GetLength()));
  // The date is today's in both: only a save across midnight differs.
  ASSERT_EQ(saved.size(), expected.size());
  expected.replace(12, 2, saved, 12, 2);
  const size_t central = saved.size() - 22 - 54;
  expected.replace(central + 14, 2, saved, central + 14, 2);
  EXPECT_TRUE(saved == expected) << "the package of the whole text";
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  EXPECT_TRUE(DataXmlOf(reopened.Global()) == text);
}

// A disk that fills while the package is written, at any point of it, or a
// target that takes no byte at all (/dev/full): the save fails and says
// so, the file keeps its previous contents, nothing is left beside it, and
// the document stays open with its changes.
TEST_F(ZarqDocTest, ADiskThatFillsWhileSavingKeepsTheFileAndTheDocument) {
  CZarqDoc doc(&log);
  doc.SetGlobal(testsupport::MakeGeneratedDocument(3000));
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  const std::string before = ReadFile(path);
  auto* more = new CIndividual;
  more->SetIdText("I99999");
  doc.Global().AddToLists(more);
  doc.SetModified(true);
  const std::string changed = DataXmlOf(doc.Global());
  for (rlim_t room : {rlim_t(0), rlim_t(30), rlim_t(before.size() / 2), rlim_t(before.size() - 1)}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{room, room};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool saved = doc.SaveDocument(path.c_str());
      const bool said = doc.GetLastSaveError() == err::DiskFull && doc.IsModified();
      _exit(saved ? 1 : said ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << room << ": 1 when it said it saved, 2 when it did not say the disk is full";
    EXPECT_TRUE(ReadFile(path) == before) << room;
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(dir.path()) + " | wc -l").output, "1\n") << room;
  }
  log.Clear();
  EXPECT_FALSE(doc.SaveDocument("/dev/full"));
  EXPECT_EQ(doc.GetLastSaveError(), err::DiskFull);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(DataXmlOf(doc.Global()) == changed);
  EXPECT_TRUE(ReadFile(path) == before);
  // Once there is room, the same document saves.
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  EXPECT_TRUE(DataXmlOf(reopened.Global()) == changed);
}

TEST_F(ZarqDocTest, AnImportedTextIsNeverOverwrittenByAPackage) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string xmlPath = dir / "Tree.xml";
  WriteFile(xmlPath, DataXmlOf(doc.Global()));
  CZarqDoc imported(&log);
  ASSERT_TRUE(imported.OpenDocument(xmlPath.c_str()));
  EXPECT_EQ(imported.GetSourceFormat(), CZarqDoc::kSourceXmlText);
  EXPECT_FALSE(imported.SaveDocument());
  EXPECT_EQ(ReadFile(xmlPath), DataXmlOf(doc.Global()));
  ASSERT_TRUE(imported.SaveDocument((dir / "Tree.zql").c_str()));
  EXPECT_EQ(imported.GetSourceFormat(), CZarqDoc::kSourceNative);
}

TEST_F(ZarqDocTest, AFailedSaveLeavesThePreviousFileWhole) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  const std::string before = ReadFile(path);
  // A full disk: the child may write no more than 100 bytes to any file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(doc.SaveDocument(path.c_str()) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success on a full disk";
  EXPECT_EQ(ReadFile(path), before);
}

// A tree whose text outgrows what memory (or the text buffer) can take:
// the save says so and fails, the file stays as it was, the document stays
// open with its changes, and once there is room the same save works.
TEST_F(ZarqDocTest, ASaveThatRunsOutOfMemoryKeepsTheFileAndTheDocument) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  const std::string before = ReadFile(path);
  auto* more = new CIndividual;
  more->SetIdText("I3");
  doc.Global().AddToLists(more);
  ASSERT_EQ(doc.Global().SetPropertyFromText(*more, Props::Individual::kComment, std::string(5000, 'x').c_str()), 0u);
  doc.SetModified(true);
  const std::string changed = DataXmlOf(doc.Global());
  log.Clear();
  SetDocumentTextLimitForTests(changed.size() / 2);
  const bool saved = doc.SaveDocument(path.c_str());
  SetDocumentTextLimitForTests(0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(doc.GetLastSaveError(), err::OutOfMemory);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(DataXmlOf(doc.Global()), changed);
  std::u16string logged;
  for (const LogRun& run : log.Runs()) logged += run.text;
  // In words when the dictionary is loaded, else by its key.
  const std::string said = U16ToUtf8(logged);
  EXPECT_TRUE(said.find("too large to be saved") != std::string::npos ||
              said.find("logDocumentTooLargeToSave0") != std::string::npos)
      << said;
  // Nothing of the failed attempt is left beside the file.
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(dir.path()) + " | wc -l").output, "1\n");

  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  EXPECT_FALSE(doc.IsModified());
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  EXPECT_EQ(DataXmlOf(reopened.Global()), changed);
}

// A document whose text is longer than a package is read back (the
// reader's limit stands in smaller here, as gigabytes would): the save says
// the file would be too large, the file and the document stay as they
// were; a text of exactly the limit still saves and opens.
TEST_F(ZarqDocTest, ASaveBeyondWhatThePackageHoldsFailsAndSaysSo) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  const std::string before = ReadFile(path);
  auto* more = new CIndividual;
  more->SetIdText("I3");
  doc.Global().AddToLists(more);
  ASSERT_EQ(doc.Global().SetPropertyFromText(*more, Props::Individual::kComment, std::string(5000, 'y').c_str()), 0u);
  doc.SetModified(true);
  const std::string changed = DataXmlOf(doc.Global());
  log.Clear();
  CZarqDoc::SetPackageTextLimitForTests(changed.size() - 1);
  const bool saved = doc.SaveDocument(path.c_str());
  const uint32_t error = doc.GetLastSaveError();
  CZarqDoc::SetPackageTextLimitForTests(0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, err::FileTooLarge);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(DataXmlOf(doc.Global()), changed);
  std::u16string logged;
  for (const LogRun& run : log.Runs()) logged += run.text;
  const std::string said = U16ToUtf8(logged);
  EXPECT_NE(said.find(err::DescribeError(err::FileTooLarge)), std::string::npos) << said;
  EXPECT_EQ(said.find(err::DescribeError(err::OutOfMemory)), std::string::npos) << said;
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(dir.path()) + " | wc -l").output, "1\n");

  CZarqDoc::SetPackageTextLimitForTests(changed.size());
  const bool savedAtTheLimit = doc.SaveDocument(path.c_str());
  CZarqDoc::SetPackageTextLimitForTests(0);
  ASSERT_TRUE(savedAtTheLimit);
  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  EXPECT_EQ(DataXmlOf(reopened.Global()), changed);
}

TEST_F(ZarqDocTest, TheTextOfTheDocumentForScripts) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::u16string text = doc.GetTextXml();
  ASSERT_EQ(text.rfind(u"<?xml version='1.0' encoding='", 0), 0u) << U16ToUtf8(text.substr(0, 60));
  EXPECT_NE(text.find(u"<Zarquel>\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"Zo\u00EB"), std::u16string::npos);
  CZarqDoc other(&log);
  ASSERT_TRUE(other.SetTextXml(text));
  EXPECT_EQ(other.GetTextXml(), text);
  EXPECT_FALSE(other.SetTextXml(u"<Other/>"));
  EXPECT_EQ(other.GetTextXml(), text);
}

TEST_F(ZarqDocTest, AReadOnlyFileIsNotReplaced) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Tree.zql";
  WriteFile(path, "kept");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(doc.SaveDocument(path.c_str()));
  EXPECT_EQ(doc.GetLastSaveError(), 5u);
  EXPECT_EQ(ReadFile(path), "kept");
  // The document's text saved over it, itself or through a link, is refused
  // the same way: the user hears why and nothing changes.
  const std::string link = dir / "Link.xml";
  ASSERT_EQ(symlink("Tree.zql", link.c_str()), 0);
  for (const std::string& target : {path, link}) {
    EXPECT_EQ(doc.Global().SaveXmlFile(target.c_str()), 5u) << target;
    EXPECT_FALSE(doc.SaveDocument(target.c_str())) << target;
    EXPECT_EQ(doc.GetLastSaveError(), 5u) << target;
  }
  EXPECT_EQ(ReadFile(path), "kept");
}

TEST_F(ZarqDocTest, OpeningAFileTheLoaderRefusesKeepsTheTree) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string before = DataXmlOf(doc.Global());
  WriteFile(dir / "Bad.zql", "\n");
  EXPECT_FALSE(doc.OpenDocument((dir / "Bad.zql").c_str()));
  EXPECT_FALSE(doc.OpenDocument((dir / "Missing.zql").c_str()));
  EXPECT_EQ(DataXmlOf(doc.Global()), before);
}

// ---------------------------------------------------------------------------
// Compound files, events, interrupted saves

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsCompoundFile(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return compound::HasSignature(bytes.data(), bytes.size());
}

std::string DocLogText(LogControl& log) { return U16ToUtf8(log.Text()); }

TEST_F(ZarqDocTest, FastSaveWritesACompoundFileThatOpensToTheSameDocumentAndView) {
  CZarqDoc doc(&log);
  Fill(doc);
  doc.Global().SetFastSave(true);
  ViewState view;
  view.pageIndex = 0;
  view.zoomPercent = 150;
  view.scrollX = 40;
  view.scrollY = -7;
  view.selection = {static_cast<IRuntimeObject*>(static_cast<IArchiveObject*>(doc.Global().DrawnObjects().GetAt(0)))};
  doc.ViewSettings().Capture(view);
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  ASSERT_TRUE(IsCompoundFile(path));
  // The library's own tool finds the one stream.
  const auto listed = RunCommand("gsf list " + ShellQuote(path) + " 2>&1");
  EXPECT_NE(listed.output.find("Contents"), std::string::npos) << listed.output;

  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str())) << DocLogText(log);
  EXPECT_EQ(reopened.GetSourceFormat(), CZarqDoc::kSourceNative);
  EXPECT_FALSE(reopened.IsModified());
  EXPECT_EQ(DataXmlOf(reopened.Global()), DataXmlOf(doc.Global()));
  ViewState back;
  reopened.ViewSettings().Apply(back, &reopened.Global().DrawnObjects());
  EXPECT_EQ(back.zoomPercent, 150);
  EXPECT_EQ(back.scrollX, 40);
  EXPECT_EQ(back.scrollY, -7);
  ASSERT_EQ(back.selection.size(), 1u);
  EXPECT_EQ(back.selection[0]->GetTypeCode(), doc.Global().DrawnObjects().At<IArchiveObject>(0)->GetTypeCode());
  // Saved again as it came: still a compound file, still the same tree.
  ASSERT_TRUE(reopened.SaveDocument());
  EXPECT_TRUE(IsCompoundFile(path));
}

TEST_F(ZarqDocTest, AVersion1DocumentIsBackedUpOnceAndThenSavedAsAPackage) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Old.zql";
  // Individuals have no 1.x record this program can read back: no copy.
  EXPECT_FALSE(doc.SaveVersion1Copy(path.c_str()));
  EXPECT_EQ(doc.GetLastSaveError(), err::NotSupported);
  EXPECT_FALSE(IsCompoundFile(path));
  CZarqDoc families(&log);
  for (const char* id : {"F1", "F2"}) {
    auto* f = new CFamily;
    f->SetIdText(id);
    families.Global().AddToLists(f);
  }
  ViewState view;
  view.displayTag = 7;
  view.displayLines = 3;
  families.ViewSettings().Capture(view);
  ASSERT_TRUE(families.SaveVersion1Copy(path.c_str()));
  EXPECT_EQ(families.GetSourceFormat(), CZarqDoc::kSourceNative);
  ASSERT_TRUE(IsCompoundFile(path));
  const std::string old = ReadFile(path);

  CZarqDoc opened(&log);
  ASSERT_TRUE(opened.OpenDocument(path.c_str())) << DocLogText(log);
  EXPECT_EQ(opened.GetSourceFormat(), CZarqDoc::kSourceVersion1);
  EXPECT_NE(DocLogText(log).find("Detected version 1.x; converting data from file '" + path + "'"), std::string::npos);
  EXPECT_EQ(opened.Global().DrawnObjects().GetCount(), 2);
  ViewState back;
  opened.ViewSettings().Apply(back);
  EXPECT_EQ(back.displayTag, 7);
  EXPECT_EQ(back.displayLines, 3);

  const std::string backup = dir / CZarqDoc::kVersion1Backup;
  ASSERT_TRUE(opened.SaveDocument());
  EXPECT_EQ(ReadFile(backup), old);
  struct stat info{};
  ASSERT_EQ(stat(backup.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  EXPECT_NE(DocLogText(log).find("Creating backup copy '" + backup + "'..."), std::string::npos);
  EXPECT_EQ(opened.GetSourceFormat(), CZarqDoc::kSourceNative);
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
  // Neither a second save nor another 1.x file in the folder touches it.
  ASSERT_TRUE(families.SaveVersion1Copy((dir / "Other.zql").c_str()));
  CZarqDoc other(&log);
  ASSERT_TRUE(other.OpenDocument((dir / "Other.zql").c_str()));
  ASSERT_TRUE(other.SaveDocument());
  ASSERT_TRUE(opened.SaveDocument());
  EXPECT_EQ(ReadFile(backup), old);
}

TEST_F(ZarqDocTest, CompoundFilesThatCannotBeReadWholeAreRefused) {
  CZarqDoc source(&log);
  Fill(source);
  source.Global().SetFastSave(true);
  ASSERT_TRUE(source.SaveDocument((dir / "Good.zql").c_str()));
  const std::string good = ReadFile(dir / "Good.zql");
  std::string wrongVersion(1, '\0');
  for (uint32_t word : {kArchiveMagic, 0x30000u, kArchiveFlagFileForm}) {
    for (int i = 0; i < 4; ++i) wrongVersion.push_back(static_cast<char>(word >> (8 * i)));
  }
  wrongVersion += std::string("9.9.9.9\0", 8) + std::string(8, '\0');
  auto compoundWith = [](const std::string& stream, const std::string& bytes) {
    std::vector<uint8_t> out;
    EXPECT_EQ(compound::Write({{stream, bytes.data(), bytes.size()}}, out), err::Success);
    return std::string(out.begin(), out.end());
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no Contents stream", compoundWith("Other", "x")},
      {"state byte only", compoundWith("Contents", std::string(1, '\0'))},
      {"not an archive", compoundWith("Contents", std::string(1, '\0') + "garbage that is no archive")},
      {"archive of another version", compoundWith("Contents", wrongVersion)},
      {"cut short", good.substr(0, good.size() / 2)},
      {"signature only", good.substr(0, 8)},
  };
  for (const auto& c : cases) {
    CZarqDoc doc(&log);
    Fill(doc);
    const std::string before = DataXmlOf(doc.Global());
    const std::string path = dir / "Bad.zql";
    WriteFile(path, c.bytes);
    EXPECT_FALSE(doc.OpenDocument(path.c_str())) << c.what;
    EXPECT_EQ(DataXmlOf(doc.Global()), before) << c.what;
    EXPECT_EQ(doc.GetPath(), "") << c.what;
  }
  // A 1.x archive holding an individual, whose 1.x record is not read: a
  // clear refusal, and no XML file beside it is taken for it.
  {
    CGlobal old;
    auto* person = new CIndividual;
    person->SetIdText("I1");
    old.AddToLists(person);
    CObjectArchive archive;
    archive.SetFormatVersion(kArchiveFormatOld);
    archive.AddRoot(&old);
    archive.AddRoot(person);
    const uint8_t* block = archive.SaveGraphToBlock(false);
    ASSERT_NE(block, nullptr);
    const std::string bytes = std::string(1, '\0') + std::string(reinterpret_cast<const char*>(block), static_cast<size_t>(archive.GetSize()));
    WriteFile(dir / "Person.zql", compoundWith("Contents", bytes));
    WriteFile(dir / "Person.xml", DataXmlOf(source.Global()));
    CZarqDoc doc(&log);
    EXPECT_FALSE(doc.OpenDocument((dir / "Person.zql").c_str()));
    EXPECT_NE(DocLogText(log).find("is a document of version 1.x holding records"), std::string::npos);
  }
  // Data of another version: the XML file beside it is opened instead.
  WriteFile(dir / "Newer.zql", compoundWith("Contents", wrongVersion));
  WriteFile(dir / "Newer.xml", DataXmlOf(source.Global()));
  CZarqDoc doc(&log);
  ASSERT_TRUE(doc.OpenDocument((dir / "Newer.zql").c_str()));
  EXPECT_NE(DocLogText(log).find("contains data unknown to Zarquel"), std::string::npos);
  EXPECT_EQ(doc.GetSourceFormat(), CZarqDoc::kSourceXmlText);
  EXPECT_EQ(DataXmlOf(doc.Global()), DataXmlOf(source.Global()));
  // A file of that kind named ".xml" is not taken for its own sibling.
  WriteFile(dir / "Loop.xml", compoundWith("Contents", wrongVersion));
  EXPECT_FALSE(doc.OpenDocument((dir / "Loop.xml").c_str()));
}

// A script's handler of the document's events.
class Sink final : public IEventSink {
 public:
  explicit Sink(CZarqDoc& doc, bool takeXml) : m_doc(doc), m_takeXml(takeXml) {}
  uint32_t InvokeEvent(int32_t dispid, const EventArgument*, int32_t) override {
    events.push_back(dispid);
    if (m_takeXml && dispid == CZarqDoc::kEventSaving) xml = m_doc.GetTextXml();
    return 0;
  }
  std::vector<int32_t> events;
  std::u16string xml;

 private:
  CZarqDoc& m_doc;
  bool m_takeXml;
};

TEST_F(ZarqDocTest, AScriptThatTakesTheTextWhileSavingHandlesTheSave) {
  for (const bool takeXml : {false, true}) {
    CZarqDoc doc(&log);
    Fill(doc);
    const std::string path = dir / "Tree.zql";
    WriteFile(path, "previous");
    ASSERT_TRUE(doc.SaveDocument(path.c_str()));
    const std::string saved = ReadFile(path);
    doc.SetModified(true);
    WriteFile(path, "changed outside");
    Sink sink(doc, takeXml);
    const uint32_t cookie = doc.Events().Advise(&sink);
    EXPECT_TRUE(doc.FileSave());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetFlags() & (CZarqDoc::kFlagSaving | CZarqDoc::kFlagXmlTaken), 0u);
    EXPECT_EQ(sink.events, std::vector<int32_t>{CZarqDoc::kEventSaving});
    if (takeXml) {
      EXPECT_EQ(ReadFile(path), "changed outside") << "the script handled the save";
      EXPECT_FALSE(sink.xml.empty());
    } else {
      EXPECT_EQ(ReadFile(path), saved);
    }
    doc.CloseDocument();
    EXPECT_EQ(sink.events.back(), CZarqDoc::kEventClosing);
    doc.Events().Unadvise(cookie);
  }
}

TEST_F(ZarqDocTest, FileSaveAsksForANameWhenTheFileCannotTakeIt) {
  CZarqDoc doc(&log);
  Fill(doc);
  EXPECT_FALSE(doc.FileSave());
  EXPECT_TRUE(doc.NeedsNewName());
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(doc.FileSave());
  EXPECT_TRUE(doc.NeedsNewName());
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_FALSE(doc.FileSave());
  EXPECT_TRUE(doc.NeedsNewName());
  EXPECT_TRUE(doc.SaveDocument(path.c_str()));
  EXPECT_FALSE(doc.NeedsNewName());
}

TEST_F(ZarqDocTest, AnOnlineNameIsNeverReadFromDisk) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string before = DataXmlOf(doc.Global());
  ASSERT_TRUE(doc.SaveDocument((dir / ":Tree.zql").c_str()));
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  CZarqDoc other(&log);
  const bool opened = other.OpenDocument(":Tree.zql");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_FALSE(opened);
  EXPECT_EQ(other.GetPath(), "");
}

TEST_F(ZarqDocTest, TheWindowTitle) {
  CZarqDoc doc(&log);
  ASSERT_TRUE(doc.SaveDocument((dir / "Family.zql").c_str()));
  EXPECT_EQ(doc.GetFileName(), "Family.zql");
  EXPECT_EQ(doc.GetBaseFolder(), dir.path() + "/");
  const std::string longName(250, 'x');
  const struct {
    bool modified;
    std::string page;
    std::string expected;
  } cases[] = {
      {false, "", "Family"},
      {true, "", "Family *"},
      {false, "Page 1", "Family @ Page 1"},
      {true, "Page 1", "Family * @ Page 1"},
      {false, longName, ("Family @ " + longName).substr(0, 200)},
      // Cut by characters, never inside one.
      {false, std::string(190, 'x') + "\xC3\xA9\xC3\xA9", ""},
  };
  for (const auto& c : cases) {
    doc.SetModified(c.modified);
    const std::string title = doc.GetTitleText(c.page);
    if (!c.expected.empty()) {
      EXPECT_EQ(title, c.expected);
    } else {
      EXPECT_EQ(Utf8ToU16(title).size(), 200u);
      EXPECT_EQ(title.substr(title.size() - 2), "\xC3\xA9");
    }
  }
}

// Interrupted at each step of a save, the previous file stays whole and
// opens, and nothing of the interrupted save is left beside it.
struct StopAt {
  CZarqDoc::SaveStep step;
  static bool Hook(CZarqDoc::SaveStep reached, void* self) { return reached != static_cast<StopAt*>(self)->step; }
};

TEST_F(ZarqDocTest, ASaveInterruptedAtAnyStepLeavesThePreviousDocument) {
  for (const bool fastSave : {false, true}) {
    for (const auto step : {CZarqDoc::SaveStep::kBackupMade, CZarqDoc::SaveStep::kDataWritten,
                            CZarqDoc::SaveStep::kFileBuilt, CZarqDoc::SaveStep::kBeforeMove}) {
      TempDir folder;
      CZarqDoc doc(&log);
      Fill(doc);
      const std::string path = folder / "Tree.zql";
      ASSERT_TRUE(doc.SaveDocument(path.c_str()));
      const std::string before = ReadFile(path);
      const std::string xml = DataXmlOf(doc.Global());
      doc.Global().SetFastSave(fastSave);
      auto* extra = new CIndividual;
      extra->SetIdText("I9");
      doc.Global().AddToLists(extra);
      StopAt stop{step};
      CZarqDoc::SetSaveStepHookForTests(&StopAt::Hook, &stop);
      const bool saved = doc.SaveDocument();
      CZarqDoc::SetSaveStepHookForTests(nullptr, nullptr);
      EXPECT_FALSE(saved) << static_cast<int>(step);
      EXPECT_EQ(doc.GetLastSaveError(), err::Cancelled);
      EXPECT_EQ(ReadFile(path), before);
      EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"Tree.zql"});
      EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
      CZarqDoc reopened(&log);
      ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
      EXPECT_EQ(DataXmlOf(reopened.Global()), xml);
    }
  }
}

int g_signalFd = -1;
bool SignalAndWait(CZarqDoc::SaveStep step, void*) {
  if (step != CZarqDoc::SaveStep::kBeforeMove) return true;
  const char ready = 'r';
  (void)!write(g_signalFd, &ready, 1);
  for (;;) pause();
}

TEST_F(ZarqDocTest, AProcessKilledBeforeTheMoveLeavesThePreviousDocument) {
  for (const bool fastSave : {false, true}) {
    CZarqDoc doc(&log);
    Fill(doc);
    const std::string path = dir / "Tree.zql";
    ASSERT_TRUE(doc.SaveDocument(path.c_str()));
    const std::string before = ReadFile(path);
    const std::string xml = DataXmlOf(doc.Global());
    doc.Global().SetFastSave(fastSave);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      g_signalFd = fds[1];
      CZarqDoc::SetSaveStepHookForTests(&SignalAndWait, nullptr);
      doc.SaveDocument();
      _exit(3);
    }
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1) << "the child never reached the move";
    close(fds[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
    CZarqDoc reopened(&log);
    ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
    EXPECT_EQ(DataXmlOf(reopened.Global()), xml);
    // The complete temporary file stays until the next save of the document.
    EXPECT_EQ(FilesIn(dir.path()).size(), 2u);
    doc.Global().SetFastSave(false);
    ASSERT_TRUE(doc.SaveDocument());
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Tree.zql"});
  }
}

// What the log says, in words when the dictionary is loaded, else by keys.
std::string LoggedText(const LogControl& log) {
  std::u16string logged;
  for (const LogRun& run : log.Runs()) logged += run.text;
  return U16ToUtf8(logged);
}

// The folder as a save finds it just before it replaces the file.
struct FolderAtMove {
  std::string folder, target;
  std::vector<std::string> files;
  std::string staged;
  // Run at the move (with the staged copy complete): what the test does to
  // the folder then.
  void (*meddle)(FolderAtMove&) = nullptr;
  static bool Hook(CZarqDoc::SaveStep step, void* self) {
    auto& at = *static_cast<FolderAtMove*>(self);
    if (step != CZarqDoc::SaveStep::kBeforeMove) return true;
    at.files = FilesIn(at.folder);
    at.staged = ReadFile(at.folder + "/" + CZarqDoc::TemporaryBackupName());
    if (at.meddle) at.meddle(at);
    return true;
  }
};

// Saving over a file goes through a complete copy beside it, named
// "TemporaryBackup" and today's date: the copy is the new document when the
// file is replaced, and nothing is left after. A new file is written
// without a copy; a file that has the copy's name is never taken for one.
TEST_F(ZarqDocTest, SavingOverAFileGoesThroughTodaysTemporaryBackup) {
  const std::string backup = CZarqDoc::TemporaryBackupName();
  ASSERT_EQ(backup.size(), std::string("TemporaryBackup20261214.zql").size()) << backup;
  EXPECT_EQ(backup.rfind("TemporaryBackup20", 0), 0u) << backup;
  for (const std::string& name : {std::string("Tree.zql"), backup}) {
    SCOPED_TRACE(name);
    TempDir folder;
    const std::string path = folder / name;
    CZarqDoc doc(&log);
    Fill(doc);
    FolderAtMove at{folder.path(), path};
    CZarqDoc::SetSaveStepHookForTests(&FolderAtMove::Hook, &at);
    ASSERT_TRUE(doc.SaveDocument(path.c_str()));
    EXPECT_EQ(at.files.size(), 1u) << "a new file is written without a copy";
    const std::string first = ReadFile(path);
    auto* extra = new CIndividual;
    extra->SetIdText("I9");
    doc.Global().AddToLists(extra);
    // A leftover of an earlier save under the name goes first.
    if (name != backup) WriteFile(folder / backup, "left by an earlier save");
    at.files.clear();
    const bool saved = doc.SaveDocument();
    CZarqDoc::SetSaveStepHookForTests(nullptr, nullptr);
    ASSERT_TRUE(saved) << LoggedText(log);
    if (name == backup) {
      // The document itself, as it was until it is replaced.
      EXPECT_TRUE(at.staged == first);
    } else {
      EXPECT_EQ(at.files, (std::vector<std::string>{backup, name})) << "the copy beside the file, nothing else";
      EXPECT_TRUE(at.staged == ReadFile(path)) << "the copy is the new document";
    }
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{name});
    CZarqDoc reopened(&log);
    ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
    EXPECT_EQ(DataXmlOf(reopened.Global()), DataXmlOf(doc.Global()));
  }
}

// A leftover copy that cannot be removed, or a replacement that fails at the
// last step: the save says which file, the old file stays whole, and after
// a failed replacement the new document is the complete copy beside it,
// which the next save removes.
TEST_F(ZarqDocTest, ATemporaryBackupThatCannotGoOrReplaceTheFileIsReported) {
  const std::string backup = CZarqDoc::TemporaryBackupName();
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string path = dir / "Tree.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  const std::string before = ReadFile(path);
  auto* extra = new CIndividual;
  extra->SetIdText("I9");
  doc.Global().AddToLists(extra);
  doc.SetModified(true);

  // The name is taken by a folder with a file in it.
  ASSERT_EQ(mkdir((dir / backup).c_str(), 0755), 0);
  WriteFile(dir / backup + "/inside", "x");
  log.Clear();
  EXPECT_FALSE(doc.SaveDocument());
  EXPECT_NE(doc.GetLastSaveError(), 0u);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(ReadFile(path), before);
  const std::string said = LoggedText(log);
  EXPECT_TRUE(said.find("Error deleting previous temporary file '" + (dir / backup) + "'") != std::string::npos ||
              said.find("msgFileErrorDeleteTemporary0") != std::string::npos)
      << said;
  ASSERT_EQ(RunCommand("rm -r " + ShellQuote(dir / backup)).exitCode, 0);

  // The file becomes a folder just before it is replaced.
  FolderAtMove at{dir.path(), path};
  at.meddle = [](FolderAtMove& self) {
    ::unlink(self.target.c_str());
    ::mkdir(self.target.c_str(), 0755);
    WriteFile(self.target + "/inside", "x");
  };
  CZarqDoc::SetSaveStepHookForTests(&FolderAtMove::Hook, &at);
  log.Clear();
  const bool saved = doc.SaveDocument();
  CZarqDoc::SetSaveStepHookForTests(nullptr, nullptr);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(doc.IsModified());
  const std::string renaming = LoggedText(log);
  EXPECT_TRUE(renaming.find("Error renaming file '" + (dir / backup) + "' to '" + path + "'") != std::string::npos ||
              renaming.find("msgFileErrorRename1") != std::string::npos)
      << renaming;
  // The new document waits, complete, beside the folder.
  ASSERT_FALSE(at.staged.empty());
  EXPECT_TRUE(ReadFile(dir / backup) == at.staged);
  CZarqDoc waiting(&log);
  ASSERT_TRUE(waiting.OpenDocument((dir / backup).c_str()));
  EXPECT_EQ(DataXmlOf(waiting.Global()), DataXmlOf(doc.Global()));
  ASSERT_EQ(RunCommand("rm -r " + ShellQuote(path)).exitCode, 0);
  WriteFile(path, before);
  ASSERT_TRUE(doc.SaveDocument());
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Tree.zql"});
}

// Two programs saving two documents in one folder at once share the copy's
// name: each file ends with its own document.
TEST_F(ZarqDocTest, TwoProgramsSavingInOneFolderKeepTheirOwnDocuments) {
  const std::string paths[] = {dir / "One.zql", dir / "Two.zql"};
  std::string texts[2];
  pid_t children[2];
  for (int n = 0; n < 2; ++n) {
    CZarqDoc doc(&log);
    doc.SetGlobal(testsupport::MakeGeneratedDocument(n == 0 ? 300 : 500));
    ASSERT_TRUE(doc.SaveDocument(paths[n].c_str()));
    texts[n] = DataXmlOf(doc.Global());
  }
  for (int n = 0; n < 2; ++n) {
    children[n] = fork();
    ASSERT_GE(children[n], 0);
    if (children[n] == 0) {
      CZarqDoc doc(&log);
      if (!doc.OpenDocument(paths[n].c_str())) _exit(2);
      for (int round = 0; round < 10; ++round)
        if (!doc.SaveDocument()) _exit(1);
      _exit(0);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int n = 0; n < 2; ++n) {
    CZarqDoc reopened(&log);
    ASSERT_TRUE(reopened.OpenDocument(paths[n].c_str()));
    EXPECT_TRUE(DataXmlOf(reopened.Global()) == texts[n]) << paths[n];
  }
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"One.zql", "Two.zql"}));
}

TEST_F(ZarqDocTest, PagesNamedByScripts) {
  CZarqDoc doc(&log);
  CGlobal& g = doc.Global();
  while (g.Pages().GetCount() < 3) g.AddPage(g.Pages().GetCount(), u"Extra");
  CZarqMap* second = g.GetPage(1);
  ASSERT_NE(second, nullptr);
  const std::u16string secondName = second->GetPageNameWide();
  const Variant byIndex = Variant::Integer(VT_I4, 2);
  int32_t other = 0;
  const struct {
    const char* what;
    Variant argument;
    HRESULT result;
    int32_t page;
  } cases[] = {
      {"index", Variant::Integer(VT_I4, 1), S_OK, 1},
      {"short index", Variant::Integer(VT_I2, 2), S_OK, 2},
      {"whole real", Variant::Real(1.0), S_OK, 1},
      {"name", Variant::Text(secondName), S_OK, 1},
      {"page object", Variant::Object(second), S_OK, 1},
      {"reference", Variant::Reference(&byIndex), S_OK, 2},
      {"empty", Variant(), S_OK, 0},
      {"boolean", Variant::Boolean(true), S_OK, 0},
      {"index past the end", Variant::Integer(VT_I4, 3), DISP_E_BADINDEX, 0},
      {"negative index", Variant::Integer(VT_I4, -1), DISP_E_BADINDEX, 0},
      {"huge index", Variant::Integer(VT_I8, int64_t{1} << 40), DISP_E_BADINDEX, 0},
      {"fractional real", Variant::Real(1.5), DISP_E_BADINDEX, 0},
      {"unknown name", Variant::Text(u"No such page"), DISP_E_BADINDEX, 0},
      {"other object", Variant::Object(&other), DISP_E_BADINDEX, 0},
  };
  for (const auto& c : cases) {
    int32_t page = -5;
    EXPECT_EQ(doc.ResolvePageArgument(c.argument, page), c.result) << c.what;
    EXPECT_EQ(page, c.page) << c.what;
  }
}

TEST_F(ZarqDocTest, WhatScriptsReadOfTheDocument) {
  CZarqDoc doc(&log);
  ASSERT_EQ(doc.Global().SetPropertyFromText(doc.Global(), CGlobal::kPropTitle, "Our family"), 0u);
  ASSERT_EQ(doc.Global().SetPropertyFromText(doc.Global(), CGlobal::kPropDescription, "Since 1850"), 0u);
  const std::string path = dir / "Tree.v2.zql";
  ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  CZarqDoc opened(&log);
  ASSERT_TRUE(opened.OpenDocument(path.c_str()));
  EXPECT_EQ(opened.GetTitle(), "Our family");
  EXPECT_EQ(opened.GetDescription(), "Since 1850");
  EXPECT_EQ(opened.GetFileName(), "Tree.v2.zql");
  EXPECT_EQ(opened.GetFileTitle(), "Tree.v2");
  EXPECT_NE(opened.GetFlags() & CZarqDoc::kFlagReadOnly, 0u);
  EXPECT_FALSE(opened.IsTextDirectionRtl());
  opened.SetRightToLeft(true);
  opened.EnableMultiUser(true);
  EXPECT_TRUE(opened.IsTextDirectionRtl());
  EXPECT_NE(opened.GetFlags() & CZarqDoc::kFlagMultiUser, 0u);
  opened.EnableMultiUser(false);
  EXPECT_EQ(opened.GetFlags() & CZarqDoc::kFlagMultiUser, 0u);
  // An invisible document gives scripts no text and takes none.
  opened.SetInvisible(true);
  EXPECT_TRUE(opened.GetTextXml().empty());
  EXPECT_FALSE(opened.SetTextXml(doc.GetTextXml()));
}

}  // namespace

namespace {

// The user's answers to the questions before a save.
struct CountingAsker : ITreeSizeAsker {
  void WarnTooLarge(const std::string&, int32_t, bool) override {}
  int32_t AskNotCentred(const std::string& path) override {
    asked.push_back(path);
    return kAnswerCancel;
  }
  std::vector<std::string> asked;
};

TEST_F(ZarqDocTest, CancellingTheCentringQuestionKeepsTheFileAndItIsAskedOnce) {
  CountingAsker asker;
  ITreeSizeAsker* previous = SetTreeSizeAsker(&asker);
  CZarqDoc doc(&log);
  Fill(doc);
  auto* far = new CFamily;
  far->MoveTo(30000, -20000);
  doc.Global().AddToLists(far);
  const std::string path = dir / "Away.zql";
  WriteFile(path, "the file as it was");
  EXPECT_FALSE(doc.SaveDocument(path.c_str()));
  EXPECT_EQ(doc.GetLastSaveError(), err::Cancelled);
  EXPECT_EQ(ReadFile(path), "the file as it was");
  EXPECT_EQ(far->GetX(), 30000);
  ASSERT_EQ(asker.asked, std::vector<std::string>{path});
  // The next save of the same document does not ask again.
  EXPECT_TRUE(doc.SaveDocument(path.c_str()));
  EXPECT_EQ(asker.asked.size(), 1u);
  EXPECT_NE(ReadFile(path), "the file as it was");
  SetTreeSizeAsker(previous);
}

// A GEDCOM file the user may not write imports into a tree the user can
// edit: it is saved under a new name, never over the file.
TEST_F(ZarqDocTest, AnImportFromAFileOthersOwnIsEditable) {
  const std::string path = dir / "Family.ged";
  std::ofstream(path) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  CZarqDoc imported(&log);
  ASSERT_TRUE(imported.OpenDocument(path.c_str()));
  EXPECT_EQ(imported.GetSourceFormat(), CZarqDoc::kSourceGedcom);
  EXPECT_EQ(imported.GetFlags() & CZarqDoc::kFlagReadOnly, 0u);
}

}  // namespace
