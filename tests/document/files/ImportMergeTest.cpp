/*
 * Runs imports against small documents built in memory and checks what ends up in the document,
 * the undo history, the log and the failure text. The fixture opens a saved, unmodified document;
 * a test writes its input to a temporary folder, fills an ImportRequest and hands both to
 * CImportSession, which reads the tree with Load and moves it into the document with Run. Refused
 * imports are held against a snapshot taken just before, merged ones against counts, exported text
 * and an Undo that must give the old text back. The remaining tests cover the stored import
 * settings and the check for a GEDCOM trailer.
 */
#include "document/files/ImportMerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/PackedText.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "tests/document/files/GedcomTestLines.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogText;
using testsupport::TempDir;

// Three generations and a stranger. I3 is the chosen one: I1 and I2 his
// parents, I5 his sister (whose child is I9), I4 his wife, I6 and I7 their
// children, I11 a grandchild; I12 belongs to nobody.
const char kFamilyTree[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Adam /Root/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Eve /Root/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Cain /Root/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Awan /Root/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Aclima /Root/\n1 SEX F\n1 FAMC @F1@\n1 FAMS @F3@\n"
    "0 @I8@ INDI\n1 NAME Seth /Other/\n1 SEX M\n1 FAMS @F3@\n"
    "0 @I9@ INDI\n1 NAME Enos /Other/\n1 SEX M\n1 FAMC @F3@\n"
    "0 @I6@ INDI\n1 NAME Enoch /Root/\n1 SEX M\n1 FAMC @F2@\n1 FAMS @F4@\n"
    "0 @I7@ INDI\n1 NAME Irad /Root/\n1 SEX M\n1 FAMC @F2@\n"
    "0 @I10@ INDI\n1 NAME Ada /Root/\n1 SEX F\n1 FAMS @F4@\n"
    "0 @I11@ INDI\n1 NAME Jabal /Root/\n1 SEX M\n1 FAMC @F4@\n"
    "0 @I12@ INDI\n1 NAME Lonely /Stranger/\n1 SEX M\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I5@\n"
    "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 CHIL @I6@\n1 CHIL @I7@\n"
    "0 @F3@ FAM\n1 HUSB @I8@\n1 WIFE @I5@\n1 CHIL @I9@\n"
    "0 @F4@ FAM\n1 HUSB @I6@\n1 WIFE @I10@\n1 CHIL @I11@\n"
    "0 TRLR\n";

// The open document: a family of its own, saved and unmodified.
const char kOpenDocument[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Home /Owner/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Home /Partner/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
    "0 TRLR\n";

// A line of fathers, I1 the youngest: Ik is the child of family Fk, whose
// husband is I(k+1).
std::string Ancestry(int generations) {
  // The header is written by hand so that the generated text is a complete GEDCOM file; the
  // trailer added at the end belongs to the same frame, as a text without one counts as cut short.
  std::string text = "0 HEAD\n1 CHAR UTF-8\n";
  for (int k = 1; k <= generations; ++k) {
    // The generation number goes into the name as well as the ID, so a test can still tell the
    // people apart after the merge, where the open document has an I1 of its own.
    text += "0 @I" + std::to_string(k) + "@ INDI\n1 NAME Gen" + std::to_string(k) + " /Line/\n1 SEX M\n";
    // The oldest father gets no FAMC line because no family is written above him. With three
    // generations, I1 points to F1 and I2 to F2, while I3 has no parents.
    if (k < generations) text += "1 FAMC @F" + std::to_string(k) + "@\n";
    // The youngest has no family as a partner. From I2 on, the partner family is numbered one
    // lower than the person: I2 is the husband in F1, I3 in F2.
    if (k > 1) text += "1 FAMS @F" + std::to_string(k - 1) + "@\n";
  }
  // One family fewer than there are people, since a family joins two neighbours in the line. The
  // HUSB and CHIL lines must mirror the FAMS and FAMC lines above: F2 has husband I3 and child I2.
  for (int k = 1; k < generations; ++k)
    text += "0 @F" + std::to_string(k) + "@ FAM\n1 HUSB @I" + std::to_string(k + 1) + "@\n1 CHIL @I" +
            std::to_string(k) + "@\n";
  return text + "0 TRLR\n";
}

// Goes through QueryKind because the lists hand out plain runtime objects. An object that is no
// document object yields an empty ID instead of a crash.
std::string Utf8Id(IRuntimeObject* object) {
  auto* doc = static_cast<CDocObject*>(object->QueryKind(kKindDocObject));
  return doc ? doc->GetId() : "";
}

// The IDs of the individuals and families the tree draws.
std::set<std::string> DrawnIds(CGlobal& tree, int32_t type) {
  // A set makes comparisons independent of drawing order, but it also folds equal IDs into one, so
  // a size taken from it counts distinct IDs, not objects.
  std::set<std::string> out;
  for (void* item : tree.DrawnObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object->GetTypeCode() == type) out.insert(Utf8Id(object));
  }
  return out;
}

// Gives each test its own folder, log and open document. The members are destroyed in reverse
// order of declaration and after TearDown, so the document goes before the log, and the folder
// last.
class ImportMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model is installed before the first document is loaded, and the settings folder is set
    // before a test can save or load ImportSettings, which keeps what the tests store inside the
    // temporary folder.
    InstallDocumentModel();
    SetSettingsFolder(dir.path() + "/settings");
    // The size leaves out the terminating zero of the literal, which is no part of the GEDCOM
    // text.
    document = LoadDocumentText(kOpenDocument, sizeof kOpenDocument - 1, nullptr);
    ASSERT_TRUE(document);
    // Starts from a clean flag, so that a set flag later on can only come from what the test did.
    document->SetModifiedFlag(false);
  }
  // Runs while the temporary folder still exists, because the fixture's members are destroyed only
  // after TearDown.
  void TearDown() override { FlushSettings(); }

  // Opens in binary mode so that line ends and control bytes reach the disk as given. The stream
  // is a temporary that closes at the end of its statement, so the content is written out before
  // the path is returned. A second call with the same name replaces the content.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Writes without the header so that two results taken at different times can be compared as
  // plain text. The check is an EXPECT because the fatal ASSERT forms cannot be used in a function
  // that returns a value.
  static std::string Saved(CGlobal& global) {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }
  // The section of the family tree that an import with these flags keeps.
  std::set<std::string> Section(const std::string& id, uint32_t flags, int32_t distance = 0) {
    // Only Load and the selection are used here, not Run, so the fixture's document is left alone.
    // The session owns the tree and lives to the end of the function, which is why the result is
    // copied out as ID strings.
    CImportSession session;
    EXPECT_TRUE(session.Load(WriteFile("tree.ged", kFamilyTree), 0, &log)) << session.FailureText();
    CDrawObject* start = nullptr;
    // Finds the start object by comparing IDs exactly, with letter case, unlike the lookup that
    // Run does for a request.
    for (void* item : session.Tree()->DrawnObjects())
      if (Utf8Id(static_cast<IRuntimeObject*>(item)) == id)
        start = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject));
    EXPECT_TRUE(start);
    // The check above only records the failure; this return keeps the null pointer from being
    // dereferenced below.
    if (!start) return {};
    PtrArray selection;
    SelectImportSection(*session.Tree(), *start, flags, distance, selection);
    std::set<std::string> out;
    for (void* item : selection) {
      // The selection may hold objects of other types; only individuals and families are compared,
      // so the expected sets need not list anything else.
      auto* object = static_cast<IRuntimeObject*>(item);
      if (object->GetTypeCode() == kTypeIndividual || object->GetTypeCode() == kTypeFamily) out.insert(Utf8Id(object));
    }
    return out;
  }
  // The document as a failed import must leave it.
  struct Snapshot {
    // The saved text without its header, as Saved gives it.
    std::string text;
    int32_t steps;
    int32_t position;
    bool modified;
  };
  Snapshot Take() {
    // The values are matched to the fields of Snapshot by position, so a change to the order of
    // the fields must be made here too.
    return {Saved(*document), document->History().GetStepCount(), document->History().GetPosition(),
            document->IsModified()};
  }
  void ExpectUnchanged(const Snapshot& before) {
    // Each value is checked on its own and without stopping, so a failing test shows whether the
    // text, the history or the modified flag changed.
    EXPECT_EQ(Saved(*document), before.text);
    EXPECT_EQ(document->History().GetStepCount(), before.steps);
    EXPECT_EQ(document->History().GetPosition(), before.position);
    EXPECT_EQ(document->IsModified(), before.modified);
  }

  TempDir dir;
  LogControl log;
  std::unique_ptr<CGlobal> document;
};

// The expected sets follow from the links in kFamilyTree. Upwards, I3 leads through F1 to I1 and
// I2; downwards, through F2 to I6 and I7 and on through F4 to I11. The wives I4 and I10 are
// absent, as they are neither ancestors nor descendants. Starting from F2 with distance 1, both
// partners and both children come along, together with F1 and F4, the further families of I3 and
// I6, but without the other members of those two.
TEST_F(ImportMergeTest, AncestorsAndDescendantsBothStartFromTheChosenObject) {
  // Descendants walked from the ancestors too would bring the sister (I5)
  // and her child (I9).
  EXPECT_EQ(Section("I3", kImportAncestors | kImportDescendants),
            (std::set<std::string>{"I1", "I2", "I3", "F1", "F2", "I6", "I7", "F4", "I11"}));
  EXPECT_EQ(Section("I3", kImportAncestors), (std::set<std::string>{"I1", "I2", "I3", "F1"}));
  EXPECT_EQ(Section("I3", kImportDescendants), (std::set<std::string>{"I3", "F2", "I6", "I7", "F4", "I11"}));
  // Only the chosen object without the boxes.
  EXPECT_EQ(Section("I3", 0), (std::set<std::string>{"I3"}));
  // One generation around the individuals chosen: the parents and the
  // children.
  EXPECT_EQ(Section("I3", kImportWithinDistance, 1), (std::set<std::string>{"I1", "I2", "I3", "F1", "F2", "I6", "I7"}));
  // A distance without its box counts for nothing.
  EXPECT_EQ(Section("I3", 0, 5), (std::set<std::string>{"I3"}));
  // A family starts its own walk: its partners and its children.
  EXPECT_EQ(Section("F2", kImportWithinDistance, 1),
            (std::set<std::string>{"F2", "I3", "I4", "I6", "I7", "F1", "F4"}));
}

// The limit has to hold in three places: in the clamping function, in what is stored and read
// back, and in a request that has not passed through the settings at all.
TEST_F(ImportMergeTest, ADistanceOf150IsStoredAndUsedAs99) {
  EXPECT_EQ(ImportSettings::ClampDistance(150), 99);
  EXPECT_EQ(ImportSettings::ClampDistance(-3), 0);
  ImportSettings settings;
  // Set directly on the field, past ClampDistance, so the 99 read back below shows that the way
  // through Save and Load applies the limit.
  settings.distance = 150;
  settings.id = "I1";
  ASSERT_EQ(settings.Save(), 0u);
  // A second object, so the values can only have come from the settings store and not from the one
  // that was saved.
  ImportSettings read;
  read.Load();
  EXPECT_EQ(read.distance, 99);
  EXPECT_EQ(read.id, "I1");

  // 120 generations of fathers: 99 of them above the youngest come along,
  // the rest do not (a distance used as 150, or cut to its low byte, would
  // differ).
  ImportRequest request;
  // The line must be longer than the 100 people expected, or a distance that was not cut would go
  // unnoticed: with 150 in force, the whole line of 120 would come along.
  request.path = WriteFile("line.ged", Ancestry(120));
  request.flags = kImportSectionOnly | kImportWithinDistance;
  request.id = "I1";
  request.distance = 150;
  CImportSession session;
  ASSERT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kMerged) << LogText(log);
  const std::set<std::string> individuals = DrawnIds(*document, kTypeIndividual);
  // Counts by name and not by ID, since the document's own people have IDs too. Their names begin
  // with Home, so they add nothing to the count.
  int lineMembers = 0;
  for (void* item : document->DrawnObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object->GetTypeCode() != kTypeIndividual) continue;
    const std::string name = static_cast<CDocObject*>(object->QueryKind(kKindDocObject))->GetDisplayName();
    lineMembers += name.find("Gen") != std::string::npos;
    // The youngest plus 99 generations ends at Gen100, which makes Gen101 the first that must stay
    // out.
    EXPECT_EQ(name.find("Gen101"), std::string::npos);
  }
  // 100 and not 99, because the chosen person himself is counted along with the 99 generations
  // above him.
  EXPECT_EQ(lineMembers, 100);
  // The log must name the distance that was used, not the 150 that was asked for.
  EXPECT_NE(LogText(log).find(" + 99 generations"), std::string::npos) << LogText(log);
}

// One session makes both attempts. The first must stop before it touches the document, and the
// second shows that the refusal left the loaded tree usable.
TEST_F(ImportMergeTest, AnUnknownIdMergesNothing) {
  const Snapshot before = Take();
  ImportRequest request;
  request.path = WriteFile("tree.ged", kFamilyTree);
  request.flags = kImportSectionOnly | kImportAncestors;
  request.id = "I99";
  CImportSession session;
  EXPECT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kUnknownId);
  EXPECT_EQ(session.FailureText(), "Unable to locate Individual or Family ID 'I99'");
  EXPECT_NE(LogText(log).find("Unable to locate Individual or Family ID 'I99'"), std::string::npos);
  ExpectUnchanged(before);
  // The tree stays loaded for another try with a better ID, without a
  // second read.
  request.id = "i3";  // IDs compare case-blind
  EXPECT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kMerged);
  EXPECT_EQ(session.ReadCount(), 1);
}

// Follows a session through its life: Load fills the tree, Run with the same path uses it without
// reading again, and the merge empties the session, so a later Load has to read once more.
TEST_F(ImportMergeTest, SelectThenImportReadsTheFileOnce) {
  const std::string path = WriteFile("tree.ged", kFamilyTree);
  CImportSession session;
  ASSERT_TRUE(session.Load(path, 0, &log));  // Select
  ASSERT_TRUE(session.Tree());
  ImportRequest request;
  request.path = path;
  request.flags = kImportSectionOnly;
  request.id = "I12";
  EXPECT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kMerged);  // Import
  EXPECT_EQ(session.ReadCount(), 1);
  EXPECT_EQ(session.Tree(), nullptr);  // the tree went into the document
  // The two people of the open document and I12. Without a flag for ancestors, descendants or
  // distance, the section is the chosen person alone.
  EXPECT_EQ(DrawnIds(*document, kTypeIndividual).size(), 3u);
  // Another file replaces the tree; the same file after a merge is read again.
  ASSERT_TRUE(session.Load(WriteFile("other.ged", kOpenDocument), 0, &log));
  EXPECT_EQ(session.ReadCount(), 2);
  EXPECT_EQ(session.LoadedPath(), dir.path() + "/other.ged");
  ASSERT_TRUE(session.Load(path, 0, &log));
  // The count goes up because the tree read first was given to the document, and the session has
  // held another file's tree since then.
  EXPECT_EQ(session.ReadCount(), 3);
}

// Runs the same checks for both input formats, as undo must work alike whichever reader built the
// tree.
TEST_F(ImportMergeTest, TheMergeIsOneUndoStepAndUndoGivesTheDocumentBack) {
  // A GEDCOM file and a document package, each whole.
  const std::string gedcom = WriteFile("tree.ged", kFamilyTree);
  std::string package = dir.path() + "/tree.zql";
  {
    // The extra scope destroys the source document before the package it saved is imported.
    CZarqDoc source(nullptr);
    ASSERT_TRUE(source.OpenDocument(gedcom.c_str()));
    ASSERT_TRUE(source.SaveDocument(package.c_str()));
  }
  for (const std::string& path : {gedcom, package}) {
    SCOPED_TRACE(path);
    // Each round needs a fresh document. Its history starts empty, so the CanUndo check at the end
    // of the round can prove that the import added a single step and nothing else.
    document = LoadDocumentText(kOpenDocument, sizeof kOpenDocument - 1, nullptr);
    document->SetModifiedFlag(false);
    const Snapshot before = Take();
    ImportRequest request;
    request.path = path;
    request.flags = kImportDefaultFlags | kImportSkipArrange;
    CImportSession session;
    ASSERT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kMerged) << LogText(log);
    EXPECT_EQ(document->History().GetStepCount(), before.steps + 1);
    EXPECT_TRUE(document->IsModified());
    // The document's own two people and the twelve of kFamilyTree.
    EXPECT_EQ(DrawnIds(*document, kTypeIndividual).size(), 2u + 12u);
    EXPECT_EQ(LogText(log).find("Generating layout"), std::string::npos);
    PtrArray affected;
    document->History().Undo(nullptr, affected);
    EXPECT_EQ(Saved(*document), before.text);
    EXPECT_EQ(DrawnIds(*document, kTypeIndividual).size(), 2u);
    EXPECT_FALSE(document->History().CanUndo());
  }
}

// Feeds damaged and foreign content to one and the same document, which grows by one person a
// round, and checks that a refused load leaves it exactly as it was just before the attempt.
TEST_F(ImportMergeTest, AFileThatDoesNotLoadIsRefusedAndTheDocumentStaysAsItWas) {
  const std::string gedcom = WriteFile("tree.ged", kFamilyTree);
  std::string package = dir.path() + "/tree.zql";
  {
    // A real package is made first, so the broken variants below differ from a good one only in
    // the damage done to them.
    CZarqDoc source(nullptr);
    ASSERT_TRUE(source.OpenDocument(gedcom.c_str()));
    ASSERT_TRUE(source.SaveDocument(package.c_str()));
  }
  std::ifstream in(package, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string zql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string ged(kFamilyTree);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the message
  };
  // The first case is cut at the start of the F3 record, so what is left consists of whole lines
  // and only the trailer and later records are missing. The cut package keeps half its bytes; the
  // flipped one keeps its length and has 64 bytes overwritten a third of the way in. The noise and
  // the picture bytes test names whose ending does not fit the content.
  const std::vector<Case> cases = {
      {"cut.ged", ged.substr(0, ged.find("0 @F3@")), "cut short"},
      {"noise.ged", "GEDCOM? no: \x01\x02\x03 binary", "format is unknown"},
      {"cut.zql", zql.substr(0, zql.size() / 2), ""},
      {"flipped.zql", std::string(zql).replace(zql.size() / 3, 64, std::string(64, '\xAA')), ""},
      {"empty.ged", "", "format is unknown"},
      {"picture.zql", "\x89PNG\r\n\x1A\n0000", "format is unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A document with an undo history and unsaved changes keeps both.
    auto* extra = document->NewIndividualAt(nullptr, 500, 500, 1);
    ASSERT_TRUE(extra);
    const Snapshot before = Take();
    ASSERT_TRUE(before.modified);
    ImportRequest request;
    request.path = WriteFile(c.name, c.bytes);
    CImportSession session;
    // A log for this round alone, apart from the fixture's.
    LogControl shown;
    EXPECT_EQ(session.Run(*document, nullptr, request, &shown), ImportResult::kLoadFailed);
    ExpectUnchanged(before);
    EXPECT_EQ(session.Tree(), nullptr);
    // The message names the file and says why.
    EXPECT_NE(session.FailureText().find(request.path), std::string::npos) << session.FailureText();
    EXPECT_NE(session.FailureText().find(c.reason), std::string::npos) << session.FailureText();
    // Being more than 40 characters longer than the path, the message must hold a sentence and not
    // just the name.
    EXPECT_GT(session.FailureText().size(), request.path.size() + 40);
  }
  // A file that is not there, and no file at all.
  const Snapshot before = Take();
  ImportRequest request;
  request.path = dir.path() + "/missing.ged";
  CImportSession session;
  EXPECT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kLoadFailed);
  EXPECT_NE(session.FailureText().find("No such file"), std::string::npos) << session.FailureText();
  // An empty path is told apart from a path that cannot be opened: it has its own result and its
  // own message.
  request.path.clear();
  EXPECT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kNoFile);
  EXPECT_NE(session.FailureText().find("You must supply a source file."), std::string::npos);
  ExpectUnchanged(before);
}

// The input is a complete GEDCOM file with a source record but no person or family. Load must
// still succeed; the user is told through the log.
TEST_F(ImportMergeTest, ATreeWithoutDrawnObjectsIsAcceptedWithAWarning) {
  const std::string notesOnly = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL A register\n0 TRLR\n";
  CImportSession session;
  ASSERT_TRUE(session.Load(WriteFile("sources.ged", notesOnly), 0, &log)) << session.FailureText();
  bool warned = false;
  // Text and colour must match in the same run, so the words printed in an ordinary colour would
  // not pass as a warning.
  for (const LogRun& run : log.Runs())
    warned = warned || (run.text.find(u"No data found!") != std::u16string::npos &&
                        run.colour == static_cast<uint32_t>(LogColourOfKind(kLogWarning)));
  EXPECT_TRUE(warned) << LogText(log);
}

// The four imports go into the same document one after another. The log is cleared between them,
// because a message left from an earlier import would satisfy or spoil the searches that follow.
TEST_F(ImportMergeTest, LayoutMessagesFollowTheOptionsAndTheTreeSize) {
  // Without positions the tree needs a layout; skipping AutoArrange sorts
  // names instead and never speaks of the layout.
  ImportRequest request;
  request.path = WriteFile("tree.ged", kFamilyTree);
  request.flags = kImportSkipArrange;
  CImportSession skip;
  ASSERT_EQ(skip.Run(*document, nullptr, request, &log), ImportResult::kMerged);
  // Skipping AutoArrange does not mean that no layout was made: the people from GEDCOM still need
  // places, so this is true here and false only for the placed package at the end.
  EXPECT_TRUE(skip.MadeLayout());
  EXPECT_NE(LogText(log).find("Sorting Names..."), std::string::npos);
  EXPECT_EQ(LogText(log).find("Generating layout"), std::string::npos);

  log.Clear();
  request.flags = 0;
  CImportSession arrange;
  ASSERT_EQ(arrange.Run(*document, nullptr, request, &log), ImportResult::kMerged);
  EXPECT_NE(LogText(log).find("Generating layout using AutoArrange...\n"), std::string::npos) << LogText(log);
  EXPECT_EQ(LogText(log).find("please be patient"), std::string::npos);

  // More than 1000 individuals: the patience note.
  log.Clear();
  // 1001 people is the smallest tree above the limit of 1000. The flags are still 0 from the
  // import before, so AutoArrange runs.
  request.path = WriteFile("long.ged", Ancestry(1001));
  CImportSession large;
  ASSERT_EQ(large.Run(*document, nullptr, request, &log), ImportResult::kMerged);
  EXPECT_NE(LogText(log).find("Generating layout using AutoArrange (please be patient; this may take a few minutes)..."),
            std::string::npos);

  // A document with positions keeps them: no layout at all.
  std::string package = dir.path() + "/placed.zql";
  {
    CZarqDoc source(nullptr);
    // Saving a person at a fixed place gives a package whose tree already has positions.
    source.Global().NewIndividualAt(nullptr, 1000, 2000, 1);
    ASSERT_TRUE(source.SaveDocument(package.c_str()));
  }
  log.Clear();
  request.path = package;
  // With this flag, a tree that needed a layout would log the sorting of names, as in the first
  // import, so the missing message shows that the layout step was left out.
  request.flags = kImportSkipArrange;
  CImportSession placed;
  ASSERT_EQ(placed.Run(*document, nullptr, request, &log), ImportResult::kMerged);
  EXPECT_FALSE(placed.MadeLayout());
  EXPECT_EQ(LogText(log).find("Sorting Names"), std::string::npos);
}

// After 25 additions the list holds f24 down to f5, the first five having dropped out. Adding f10
// again moves it to the front instead of listing it twice, so the size stays 20 and f24 comes
// second.
TEST_F(ImportMergeTest, TheFileHistoryKeepsTwentyNewestFirst) {
  ImportSettings settings;
  for (int i = 0; i < 25; ++i) settings.AddFile("/f" + std::to_string(i));
  settings.AddFile("/f10");
  ASSERT_EQ(settings.files.size(), 20u);
  EXPECT_EQ(settings.files.front(), "/f10");
  EXPECT_EQ(settings.files[1], "/f24");
  EXPECT_EQ(std::count(settings.files.begin(), settings.files.end(), "/f10"), 1);
  settings.flags = kImportSectionOnly | kImportSkipArrange;
  settings.codePage = 1252;
  ASSERT_EQ(settings.Save(), 0u);
  ImportSettings read;
  // Checked before Load, to show that the new object starts with the defaults and that the flags
  // compared further down were really read from the store.
  EXPECT_EQ(read.flags, kImportDefaultFlags);
  read.Load();
  EXPECT_EQ(read.files, settings.files);
  EXPECT_EQ(read.flags, settings.flags);
  EXPECT_EQ(read.codePage, 1252u);
}

// How often `part` stands in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
  // The search goes on one character after the last hit, so overlapping hits are counted too: "aa"
  // stands twice in "aaa".
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

using gedcomtest::BrokenPointers;

std::string Exported(CGlobal& global) {
  TextBuffer out;
  // The form for other programs: the program's own annex names the
  // records of its links in lines of its own.
  EXPECT_EQ(WriteGedcom(global, out, 65001 | kWriteGedcomForOtherPrograms), kWriteOk);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

// The records the open document keeps of kinds it has no objects of.
const char kDocumentWithRecords[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Home /Owner/\n1 SEX M\n"
    "0 @N1@ NOTE Our note\n"
    "0 @U1@ SUBM\n1 NAME Our submitter\n"
    "0 @T1@ TITL Our title\n"
    "0 TRLR\n";

// Each case imports one person plus some records into a document that already uses the names N1,
// U1 and T1 for records and I1 for a person. The export is searched for each record under its
// final name, then the round trip through saving, undo and redo is checked.
TEST_F(ImportMergeTest, KeptRecordsJoinTheDocumentsUnderNamesOfTheirOwnAndUndoTakesThemAway) {
  struct Case {
    const char* name;
    const char* records;                  // the file's, after its one person
    std::vector<std::string> once;        // each in the export exactly once
    std::vector<std::string> renamed;     // the log's renames
  };
  // A clashing name keeps its letters and takes the next free number, where free means unused in
  // the document, in the file and among names already given out. T1 becomes T3 because the file
  // has its own T2. In the last case N1 becomes N2, and n1 must then go on to n3, as n2 would
  // equal N2 without letter case. Pointers follow: the SUBM line of S1 reads U2 after the rename.
  const std::vector<Case> cases = {
      {"apart", "0 @N7@ NOTE Their note\n", {"0 @N1@ NOTE Our note\r\n", "0 @N7@ NOTE Their note\r\n"}, {}},
      {"same names",
       "0 @N1@ NOTE Their note\n0 @U1@ SUBM\n1 NAME Their submitter\n0 @S1@ SUBN\n1 SUBM @U1@\n",
       {"0 @N1@ NOTE Our note\r\n", "0 @N2@ NOTE Their note\r\n", "0 @U1@ SUBM\r\n1 NAME Our submitter\r\n",
        "0 @U2@ SUBM\r\n1 NAME Their submitter\r\n", "0 @S1@ SUBN\r\n1 SUBM @U2@\r\n"},
       {"@N1@ -> @N2@", "@U1@ -> @U2@"}},
      // Readers compare names without letter case.
      {"other case", "0 @n1@ NOTE Lower case\n", {"0 @N1@ NOTE Our note\r\n", "0 @n2@ NOTE Lower case\r\n"},
       {"@n1@ -> @n2@"}},
      // The name of one of the document's people is no record's either.
      {"a person's name", "0 @I1@ NOTE Named like a person\n", {"0 @I2@ NOTE Named like a person\r\n"},
       {"@I1@ -> @I2@"}},
      // Values of the file's objects follow the record they point at; a
      // name the file uses itself is not given away.
      {"pointed at",
       "0 @S5@ SOUR\n1 TITL @T1@\n0 @T1@ TITL Their title\n0 @T2@ TITL Their second\n",
       {"0 @T1@ TITL Our title\r\n", "0 @T3@ TITL Their title\r\n", "0 @T2@ TITL Their second\r\n",
        "1 TITL @T3@\r\n"},
       {"@T1@ -> @T3@"}},
      // Names that differ in letter case only each take one of their own;
      // the log names them four to a line.
      {"many",
       "0 @N1@ NOTE a\n0 @n1@ NOTE b\n0 @U1@ NOTE c\n0 @u1@ NOTE d\n0 @T1@ NOTE e\n0 @t1@ NOTE f\n",
       {"0 @N2@ NOTE a\r\n", "0 @n3@ NOTE b\r\n", "0 @U2@ NOTE c\r\n", "0 @u3@ NOTE d\r\n", "0 @T2@ NOTE e\r\n",
        "0 @t3@ NOTE f\r\n"},
       {"@N1@ -> @N2@, @n1@ -> @n3@, @U1@ -> @U2@, @u1@ -> @u3@,\n\t@T1@ -> @T2@, @t1@ -> @t3@\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document = LoadDocumentText(kDocumentWithRecords, sizeof kDocumentWithRecords - 1, nullptr);
    ASSERT_TRUE(document);
    document->SetModifiedFlag(false);
    const Snapshot before = Take();
    // Kept for the check after Undo, because the export shows the records in their GEDCOM form,
    // which the saved text is not searched for.
    const std::string exportedBefore = Exported(*document);
    ImportRequest request;
    // The person has the ID I1 like the document's own, so an object and the records clash in the
    // same import.
    request.path = WriteFile("records.ged", std::string("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Away /Guest/\n") +
                                                c.records + "0 TRLR\n");
    request.flags = kImportDefaultFlags | kImportSkipArrange;
    CImportSession session;
    LogControl shown;
    ASSERT_EQ(session.Run(*document, nullptr, request, &shown), ImportResult::kMerged) << LogText(shown);
    // The person and the records must arrive as one step; otherwise a single Undo would leave part
    // of the import behind.
    EXPECT_EQ(document->History().GetStepCount(), before.steps + 1);
    const std::string merged = Exported(*document);
    // Exactly one hit rules out both a lost record and one that was written twice.
    for (const std::string& part : c.once) EXPECT_EQ(Occurrences(merged, part), 1u) << part << "\n" << merged;
    // The document's own records, as they were.
    for (const char* ours :
         {"0 @N1@ NOTE Our note\r\n", "0 @U1@ SUBM\r\n1 NAME Our submitter\r\n", "0 @T1@ TITL Our title\r\n"})
      EXPECT_EQ(Occurrences(merged, ours), 1u) << ours << "\n" << merged;
    // Catches a record that was renamed while a line pointing at it kept the old name.
    EXPECT_EQ(BrokenPointers(merged), "") << merged;
    const std::string said = LogText(shown);
    EXPECT_EQ(said.find("are not imported"), std::string::npos) << said;
    EXPECT_NE(said.find("kept with the document"), std::string::npos) << said;
    for (const std::string& rename : c.renamed) EXPECT_NE(said.find(rename), std::string::npos) << said;
    // Compares two conditions, so the heading must appear when the case has renames and must be
    // absent when it has none.
    EXPECT_EQ(said.find("took new names") != std::string::npos, !c.renamed.empty()) << said;
    // Saved and opened again, the records are still the document's.
    // (The header's date aside.)
    const std::string saved = Saved(*document);
    // Loads from the saved text into a second document, which leaves the first one and its history
    // free for the undo below.
    std::unique_ptr<CGlobal> reopened = LoadDocumentText(saved.data(), saved.size(), nullptr);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(gedcomtest::AfterHeaderDate(Exported(*reopened)), gedcomtest::AfterHeaderDate(merged));
    PtrArray affected;
    document->History().Undo(nullptr, affected);
    EXPECT_EQ(Saved(*document), before.text);
    EXPECT_EQ(gedcomtest::AfterHeaderDate(Exported(*document)), gedcomtest::AfterHeaderDate(exportedBefore));
    document->History().Redo(nullptr, affected);
    EXPECT_EQ(Exported(*document), merged);
  }
}

// Here the document has no definition for kGedcomRecordsTag, so the merge has to create it. That
// creation belongs to the same undo step as the records, and Redo must bring both back.
TEST_F(ImportMergeTest, ADocumentWithoutRecordsTakesTheFilesAndUndoLeavesNoTagBehind) {
  const Snapshot before = Take();
  // The pointer is fetched once and used again after the merge, Undo and Redo, which relies on the
  // collection staying the same object throughout.
  CCollection* globals = document->Collections().GetCollection(kTypeGlobal);
  ASSERT_NE(globals, nullptr);
  ASSERT_EQ(globals->FindDefinitionByName(kGedcomRecordsTag), nullptr);
  // The count is taken before the import, so a definition left behind under another name would
  // also be noticed after Undo.
  const int32_t tags = globals->CountCustomTags();
  ImportRequest request;
  // The submitter's name starts with a two-byte UTF-8 letter, which must come out of the export
  // with the same bytes.
  request.path = WriteFile("records.ged",
                           "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Away /Guest/\n0 @N1@ NOTE Only note\n"
                           "0 @U1@ SUBM\n1 NAME \xC3\x89mile\n0 TRLR\n");
  request.flags = kImportDefaultFlags | kImportSkipArrange;
  CImportSession session;
  ASSERT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kMerged) << LogText(log);
  const std::string merged = Exported(*document);
  EXPECT_EQ(Occurrences(merged, "0 @N1@ NOTE Only note\r\n"), 1u) << merged;
  EXPECT_EQ(Occurrences(merged, "0 @U1@ SUBM\r\n1 NAME \xC3\x89mile\r\n"), 1u) << merged;
  EXPECT_EQ(BrokenPointers(merged), "") << merged;
  EXPECT_NE(globals->FindDefinitionByName(kGedcomRecordsTag), nullptr);
  PtrArray affected;
  document->History().Undo(nullptr, affected);
  EXPECT_EQ(Saved(*document), before.text);
  EXPECT_FALSE(document->History().CanUndo());
  // The document was unmodified before the import, so undoing the only step must also clear the
  // flag.
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(globals->FindDefinitionByName(kGedcomRecordsTag), nullptr);
  EXPECT_EQ(globals->CountCustomTags(), tags);
  EXPECT_EQ(Occurrences(Exported(*document), "NOTE"), 0u);
  document->History().Redo(nullptr, affected);
  EXPECT_EQ(Exported(*document), merged);
  EXPECT_NE(globals->FindDefinitionByName(kGedcomRecordsTag), nullptr);
}

TEST_F(ImportMergeTest, GedcomTrailerCheck) {
  EXPECT_TRUE(GedcomHasTrailer("0 HEAD\n0 TRLR\n"));
  // Lower case, Windows line ends and a closing control byte after the last line must not hide the
  // trailer.
  EXPECT_TRUE(GedcomHasTrailer("0 HEAD\r\n0 trlr\r\n\x1A"));
  // The same characters with a zero byte after each, as in UTF-16 little-endian, and without a
  // line end. The length of 12 has to be given, because the string would otherwise stop at the
  // first zero.
  EXPECT_TRUE(GedcomHasTrailer(std::string("0\0 \0T\0R\0L\0R\0", 12)));
  EXPECT_FALSE(GedcomHasTrailer("0 HEAD\n1 SOUR X\n"));
  // The tag alone is not enough: at level 1 it is a line inside a record, not the end of the file.
  EXPECT_FALSE(GedcomHasTrailer("0 HEAD\n1 TRLR\n"));
  // The tag must match as a whole word, not just by its first four letters.
  EXPECT_FALSE(GedcomHasTrailer("0 HEAD\n0 TRLRX\n"));
  EXPECT_FALSE(GedcomHasTrailer(""));
}

}  // namespace
