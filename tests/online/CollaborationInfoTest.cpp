// The collaboration information of a document and the package entries that
// carry it.

#include "online/CollaborationInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/DocumentHooks.h"
#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"
#include "support/XmlParsing.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// Set checks both arguments before it stores either: with "x" and -1 the date alone would do, yet
// it stays "before". A null date is refused but an empty one is accepted, and 0 is the lowest
// version allowed.
TEST(CollaborationInfo, SetRefusesWhatDoesNotHoldAndChangesNothing) {
  struct Case {
    const char* what;
    const char* date;
    int32_t version;
    uint32_t result;
    std::string dateAfter;
    int32_t versionAfter;
  };
  const Case cases[] = {
      {"a date and a version", "2026-12-14", 4, 0, "2026-12-14", 4},
      {"no date", nullptr, 5, CollaborationInfo::kInvalidInfo, "before", 2},
      {"a negative version", "x", -1, CollaborationInfo::kInvalidInfo, "before", 2},
      {"version 0 is a version", "", 0, 0, "", 0},
      {"cut at 31 characters", "0123456789012345678901234567890123456789", 1, 0, "0123456789012345678901234567890", 1},
      {"never inside a character", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                   "\xC3\xA9\xC3\xA9",
       1, 0, std::string(31, 'x'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CollaborationInfo info;
    // Known values go in first, so a refused call can be seen to have left both of them alone.
    ASSERT_EQ(info.Set("before", 2), 0u);
    EXPECT_EQ(info.Set(c.date, c.version), c.result);
    // The row of accented letters is marked by 31 times "x", which is not the text expected. The
    // limit counts characters, not bytes: 31 letters of two bytes each make 62 bytes, and a cut by
    // bytes would have kept only about half of them.
    if (c.dateAfter == std::string(31, 'x')) {
      EXPECT_EQ(info.GetDateLastSync().size(), 62u);
      EXPECT_EQ(Utf8ToU16(info.GetDateLastSync()).size(), 31u);
    } else {
      EXPECT_EQ(info.GetDateLastSync(), c.dateAfter);
    }
    EXPECT_EQ(info.GetVersion(), c.versionAfter);
  }
}

// The date is the one element that must be there, though it may be empty. A missing version or
// project id reads as 0, but a version that isn't a number fails the whole read. The root's name
// plays no part: "C" serves here.
TEST(CollaborationInfo, ReadXmlLooksUpNamesWithoutRegardToCase) {
  struct Case {
    const char* xml;
    uint32_t result;
    int32_t version;
    const char* date;
    int32_t project;
  };
  const Case cases[] = {
      {"<C><ProjectId>12</ProjectId><Version>3</Version><DateLastSync>d</DateLastSync></C>", 0, 3, "d", 12},
      {"<C><version>7</version><DATELASTSYNC>e</DATELASTSYNC></C>", 0, 7, "e", 0},
      {"<C><DateLastSync>e</DateLastSync></C>", 0, 0, "e", 0},  // no version: 0
      {"<C><DateLastSync/></C>", 0, 0, "", 0},
      {"<C><Version>three</Version><DateLastSync>e</DateLastSync></C>", CollaborationInfo::kInvalidInfo, 0, "", 0},
      {"<C><Version>3</Version></C>", CollaborationInfo::kInvalidInfo, 0, "", 0},  // no date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc;
    ErrorInfo errors;
    // The parse has to succeed first, so that a refusal below can only come from ReadXml.
    ASSERT_EQ(testsupport::ParseOwn(doc, c.xml, errors), 0u);
    CollaborationInfo info;
    EXPECT_EQ(info.ReadXml(doc.Root()), c.result);
    EXPECT_EQ(info.GetVersion(), c.version);
    EXPECT_EQ(info.GetDateLastSync(), c.date);
    EXPECT_EQ(info.GetProjectId(), c.project);
  }
}

TEST(CollaborationInfo, ACorruptEntryIsReportedOnceAndLeavesNoProject) {
  // Three kinds of damage: XML that breaks off inside a tag, plain text, and raw bytes. The last
  // string is given its length, because without it the literal would end at its leading zero byte
  // and come out empty.
  for (const std::string& text : {std::string("<CollaborationInfo><Version>3</Vers"), std::string("not xml at all"),
                                 std::string("\x00\x01", 2)}) {
    SCOPED_TRACE(text);
    // Made anew for each text, so the count of one box holds for each load by itself.
    MessageBoxRecorder boxes;
    CollaborationInfo info;
    // The object starts with a date, a version and a project, so the checks at the end show that a
    // failed Load clears old values and doesn't just leave defaults in place.
    ASSERT_EQ(info.Set("x", 9), 0u);
    info.SetProjectId(4);
    ErrorInfo errors;
    EXPECT_EQ(info.Load(text.data(), text.size(), errors), 0xC800142u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(U16ToUtf8(boxes.boxes()[0].text), "The data stream CollaborationInfo.xml is corrupted");
    // The type also carries the choice of buttons. The mask 0xF0 keeps only the icon bits, so the
    // check doesn't depend on the buttons.
    EXPECT_EQ(boxes.boxes()[0].type & 0xF0u, static_cast<uint32_t>(MB_ICONWARNING));
    EXPECT_FALSE(info.IsInProject());
    EXPECT_EQ(info.GetVersion(), 0);
  }
}

class CollaborationPackageTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  // The documents are given this log's address. They are locals of the tests, so the fixture's
  // member outlives them.
  LogControl log;
  testsupport::TempDir dir;
};

// The two entries travel with the package: written beside "Data.xml" on
// save (every entry a valid ZIP member and well-formed XML), read back when
// the package opens, kept by a second save, and gone when the document
// leaves the project.
TEST_F(CollaborationPackageTest, EntriesAreWrittenReadAndKept) {
  const std::string path = dir / "Shared.zql";
  std::string lastSync;
  {
    // The inner block ends this document before the package is looked at and opened again, so what
    // is read back comes from the file and not from memory.
    CZarqDoc doc(&log);
    doc.SetGlobal(testsupport::MakeGeneratedDocument(6));
    TextBuffer xml;
    ASSERT_TRUE(doc.Global().WriteXml(xml));
    // The document's own XML serves as the last synchronised state, which gives the entry real and
    // sizeable content. It is copied by length and compared in full after reopening.
    lastSync.assign(xml.CStr(), static_cast<size_t>(xml.GetLength()));
    doc.SetPackageEntry(CZarqDoc::kDataLastSyncEntry, lastSync);
    CollaborationInfo info;
    // The date holds "<", ">" and "&" so that the entry is well formed only if they are escaped on
    // writing, and equal on reading only if they are turned back.
    ASSERT_EQ(info.Set("14 Dec 2026 <04:20> & later", 3), 0u);
    info.SetProjectId(12);
    // SaveTo only puts the entry into the document; the file is written by SaveDocument.
    info.SaveTo(doc);
    ASSERT_TRUE(doc.SaveDocument(path.c_str())) << U16ToUtf8(log.Text());
  }
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
  // Sorted, so the check doesn't depend on the order in which the members were written.
  const auto listing = RunCommand("unzip -Z1 " + ShellQuote(path) + " | sort");
  EXPECT_EQ(listing.output, "CollaborationInfo.xml\nData.xml\nDataLastSync.xml\n");
  for (const char* entry : {"Data.xml", "DataLastSync.xml", "CollaborationInfo.xml"}) {
    SCOPED_TRACE(entry);
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -oq Shared.zql " + entry).exitCode, 0);
    EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(dir / entry) + " 2>&1").exitCode, 0);
  }
  // The second round reads what the first one saved. Neither round sets the entries again, so they
  // last only if opening and saving carry them through.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CZarqDoc doc(&log);
    ASSERT_TRUE(doc.OpenDocument(path.c_str()));
    ASSERT_NE(doc.GetPackageEntry(CZarqDoc::kDataLastSyncEntry), nullptr);
    EXPECT_EQ(*doc.GetPackageEntry(CZarqDoc::kDataLastSyncEntry), lastSync);
    CollaborationInfo info;
    ErrorInfo errors;
    ASSERT_EQ(info.LoadFrom(doc, errors), 0u);
    EXPECT_EQ(info.GetProjectId(), 12);
    EXPECT_EQ(info.GetVersion(), 3);
    EXPECT_EQ(info.GetDateLastSync(), "14 Dec 2026 <04:20> & later");
    ASSERT_TRUE(doc.SaveDocument());
  }
  CZarqDoc doc(&log);
  ASSERT_TRUE(doc.OpenDocument(path.c_str()));
  // A new CollaborationInfo belongs to no project, and saving it takes the entry out of the
  // document. The other entry is removed by storing an empty text, which leaves "Data.xml" alone
  // in the package.
  CollaborationInfo none;
  none.SaveTo(doc);
  doc.SetPackageEntry(CZarqDoc::kDataLastSyncEntry, "");
  ASSERT_TRUE(doc.SaveDocument());
  EXPECT_EQ(RunCommand("unzip -Z1 " + ShellQuote(path)).output, "Data.xml\n");
}

TEST_F(CollaborationPackageTest, ACorruptEntryStillOpensTheDocument) {
  const std::string path = dir / "Broken.zql";
  {
    CZarqDoc doc(&log);
    doc.SetGlobal(testsupport::MakeGeneratedDocument(2));
    // The broken text is stored as it is, with no check on setting or saving, so the damage really
    // reaches the file.
    doc.SetPackageEntry(CZarqDoc::kCollaborationInfoEntry, "<CollaborationInfo><Version>");
    ASSERT_TRUE(doc.SaveDocument(path.c_str()));
  }
  // Recording starts before the package is opened, so the single box expected at the end covers
  // opening and LoadFrom together. The damage costs only the project information: the document
  // opens with its objects, and the error code comes from LoadFrom.
  MessageBoxRecorder boxes;
  CZarqDoc doc(&log);
  ASSERT_TRUE(doc.OpenDocument(path.c_str()));
  PtrArray objects;
  EXPECT_GT(doc.Global().GetAllObjects(objects), 0);
  CollaborationInfo info;
  ErrorInfo errors;
  EXPECT_EQ(info.LoadFrom(doc, errors), 0xC800142u);
  EXPECT_FALSE(info.IsInProject());
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

}  // namespace
