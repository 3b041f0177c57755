/*
 * Saves, opens and rereads whole documents through CZarqDoc and judges the outcome by text:
 * DataXmlOf writes a document out as XML, and two documents count as the same when those texts
 * match. Fill gives the tests a common small tree, and their files live in a temporary directory
 * owned by the fixture. The package test also runs unzip and xmllint as outside judges, so both
 * tools must be installed.
 */
#include "document/ZarqDoc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "document/DocumentWriter.h"
#include "document/Global.h"
#include "document/PropertyIds.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/Family.h"
#include "objects/Individual.h"
#include "objects/PedigreeLink.h"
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
  // The ASSERT in here returns from Fill alone. The calling test carries on, then with a document
  // that holds just I1.
  void Fill(CZarqDoc& doc) {
    CGlobal& g = doc.Global();
    auto* a = new CIndividual;
    a->SetIdText("I1");
    g.AddToLists(a);
    // C3 AB is the UTF-8 form of U+00EB, which the script text test finds again as one UTF-16
    // unit.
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
  // unzip -t checks the stored checksums of the members, so a damaged package gives a non-zero
  // exit code.
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -q Tree.zql Data.xml").exitCode, 0);
  EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / "Data.xml") + " 2>&1").exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "Data.xml"), DataXmlOf(doc.Global()));

  CZarqDoc reopened(&log);
  ASSERT_TRUE(reopened.OpenDocument(path.c_str()));
  EXPECT_EQ(reopened.GetSourceFormat(), CZarqDoc::kSourceNative);
  EXPECT_EQ(DataXmlOf(reopened.Global()), DataXmlOf(doc.Global()));
}

TEST_F(ZarqDocTest, AnImportedTextIsNeverOverwrittenByAPackage) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string xmlPath = dir / "Tree.xml";
  WriteFile(xmlPath, DataXmlOf(doc.Global()));
  CZarqDoc imported(&log);
  ASSERT_TRUE(imported.OpenDocument(xmlPath.c_str()));
  EXPECT_EQ(imported.GetSourceFormat(), CZarqDoc::kSourceXmlText);
  // Without a path the save would go back to the XML file that was opened, so it is refused. An
  // explicit new path is accepted and turns the document into a native one.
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
    // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write fail with
    // an error that the save has to notice.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips destructors and exit handlers, so the child does not remove the directory the
    // parent still needs. Code 0 means the save failed, as wanted.
    _exit(doc.SaveDocument(path.c_str()) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success on a full disk";
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ZarqDocTest, TheTextOfTheDocumentForScripts) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::u16string text = doc.GetTextXml();
  // rfind from position 0 can match at the very start only, so this is a starts-with test.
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
  // On POSIX, renaming over a file needs write permission on the directory only. Mode 0444 would
  // not stop a save that swaps in a new file, so the document itself must refuse.
  EXPECT_FALSE(doc.SaveDocument(path.c_str()));
  EXPECT_EQ(doc.GetLastSaveError(), 5u);
  EXPECT_EQ(ReadFile(path), "kept");
}

TEST_F(ZarqDocTest, OpeningAFileTheLoaderRefusesKeepsTheTree) {
  CZarqDoc doc(&log);
  Fill(doc);
  const std::string before = DataXmlOf(doc.Global());
  WriteFile(dir / "Bad.zql", "\n");
  EXPECT_FALSE(doc.OpenDocument((dir / "Bad.zql").c_str()));
  EXPECT_FALSE(doc.OpenDocument((dir / "Missing.zql").c_str()));
  // One comparison covers both failed opens, since the text was taken before either.
  EXPECT_EQ(DataXmlOf(doc.Global()), before);
}

}  // namespace
