/*
 * Checks the text export from a single table to the finished file, and the settings that the
 * export dialogs keep. A small document with two individuals and one place is turned into
 * tab-separated tables, into a whole text in a chosen code page, and finally into a file. A
 * conversion result decides whether that file is written, refused or asked about first. Columns
 * and settings are saved and loaded through a temporary settings folder, so a table asked for
 * without columns depends on what the same test stored before it.
 */
#include "document/files/TextExport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentWriter.h"
#include "document/files/ExportSettings.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "platform/WinTypes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::BufferBytes;

// Cuts the table at each CR LF, so "a\r\nb\r\n" gives "a" and "b", and an empty table gives no
// rows. A tail without CR LF fails the test and is left out of the result.
std::vector<std::string> Rows(const std::u16string& table) {
  std::vector<std::string> rows;
  const std::string text = U16ToUtf8(table);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a row without CR LF: " << text.substr(at);
    if (end == std::string::npos) break;
    rows.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return rows;
}

// One more than the number of tabs: an empty first cell still counts, so "\tI2" has two cells.
size_t Cells(const std::string& row) { return static_cast<size_t>(std::count(row.begin(), row.end(), '\t')) + 1; }

class TextExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both settings folders lie inside the temporary directory, so stored columns of one test
    // reach neither the next test nor the settings of whoever runs it.
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    InstallGlobalServices();
    auto* ada = new CIndividual;
    ada->SetIdText("I1");
    doc.AddToLists(ada);
    EXPECT_EQ(doc.SetPropertyFromText(*ada, Props::Individual::kNameFirst, "Ada"), 0u);
    // The UTF-8 marker comes first, then a letter that code page 1252 does not have. The test of
    // code pages relies on it to provoke a loss.
    EXPECT_EQ(doc.SetPropertyFromText(*ada, Props::Individual::kNameLast, "\xFE\xC5\x81ukasz"), 0u);
    // Holds both separators of the table format, a line break and a tab, to show that a value
    // cannot break the grid.
    EXPECT_EQ(doc.SetPropertyFromText(*ada, Props::Individual::kComment, "line one\r\nline\ttwo"), 0u);
    auto* bob = new CIndividual;
    bob->SetIdText("I2");
    doc.AddToLists(bob);
    EXPECT_EQ(doc.SetPropertyFromText(*bob, Props::Individual::kNameFirst, "Bob"), 0u);
    auto* place = new CPlace;
    place->SetIdText("pl1");
    doc.AddToLists(place);
    EXPECT_EQ(doc.SetPropertyFromText(*place, Props::Place::kName, "Springfield"), 0u);
  }
  // Runs while the temporary folder still exists, since the fixture's members are destroyed only
  // after TearDown.
  void TearDown() override { FlushSettings(); }
  CCollection& Individuals() { return *doc.GetCollection(kTypeIndividual); }
  testsupport::TempDir dir;
  CGlobal doc;
};

TEST_F(TextExportTest, TablesHaveTheChosenColumnsOneRowPerObject) {
  const std::vector<ColumnDef> columns = {{Props::Individual::kID, 0}, {Props::Individual::kNameFirst, 0},
                                          {Props::Individual::kComment, 0}};
  // Each flag is tried alone, and the shape must stay the same: one heading row and two
  // individuals, hence three rows.
  for (uint32_t flags : {0u, kExportSecondHeadings, kExportRawValues}) {
    const std::vector<std::string> rows = Rows(TextExportTable(doc, Individuals(), flags, columns));
    ASSERT_EQ(rows.size(), 3u) << flags;
    const CCollection& set = Individuals();
    const std::string first = (flags & kExportSecondHeadings) ? "Name.First" : set.GetDisplayName(Props::Individual::kNameFirst);
    // The nested finds cut the row before its second tab, which leaves the first two cells to
    // compare. For the first individual below, a third find takes in the comment cell as well.
    EXPECT_EQ(rows[0].substr(0, rows[0].find('\t', rows[0].find('\t') + 1)),
              std::string((flags & kExportSecondHeadings) ? "ID" : set.GetDisplayName(Props::Individual::kID)) + "\t" + first)
        << flags;
    // A tab or a line break inside a value never adds a cell or a row.
    EXPECT_EQ(rows[1].substr(0, rows[1].find('\t', rows[1].find('\t', rows[1].find('\t') + 1) + 1)),
              "I1\tAda\tline one line two")
        << flags;
    EXPECT_EQ(rows[2].substr(0, rows[2].find('\t', rows[2].find('\t') + 1)), "I2\tBob");
    for (const std::string& row : rows) EXPECT_EQ(Cells(row), Cells(rows[0])) << row;
  }
}

TEST_F(TextExportTest, StoredColumnsAndTheirDefaults) {
  // Nothing is stored yet, so the table falls back on its default columns, as many as the grid
  // plans without its permanent name column and saved layout.
  const std::vector<std::string> defaults = Rows(TextExportTable(doc, Individuals(), 0));
  ASSERT_FALSE(defaults.empty());
  const GridPlan plan = PlanGridColumns(Individuals(), nullptr, kGridNoPermanentName | kGridNoSavedLayout);
  EXPECT_EQ(Cells(defaults[0]), plan.columns.size());

  // The last name is put before the ID on purpose: the stored order must decide the order of the
  // cells.
  ASSERT_EQ(SaveTextExportColumns(Individuals(), {{Props::Individual::kNameLast, 0}, {Props::Individual::kID, 0}}), 0u);
  const std::vector<ColumnDef> stored = LoadTextExportColumns(Individuals());
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].id, Props::Individual::kNameLast);
  const std::vector<std::string> rows = Rows(TextExportTable(doc, Individuals(), kExportSecondHeadings));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "Name.Last\tID");
  EXPECT_EQ(rows[1], "\xC5\x81ukasz\tI1");
  // Bob has no last name. His empty cell keeps its tab, so the ID stays under its heading.
  EXPECT_EQ(rows[2], "\tI2");

  // Hostile stored bytes: a cut pair, unknown and negative ids are skipped.
  const unsigned char hostile[] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                                   Props::Individual::kID, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  {
    // Overwrites the two columns saved above with 27 bytes: three pairs of 8 bytes and 3 left
    // over. The block closes the section before the columns are loaded again.
    SettingsExchange ex = SettingsExchange::ForSection("Export.Text\\Data.Individuals", SettingsExchange::kWrite);
    ASSERT_NE(ex.Key(), nullptr);
    ASSERT_EQ(RegWriteBinary(ex.Key(), "Columns", hostile, sizeof hostile), 0u);
  }
  const std::vector<ColumnDef> survived = LoadTextExportColumns(Individuals());
  // Only the ID pair is usable. Two columns here would mean that the bytes had not replaced the
  // earlier ones.
  ASSERT_EQ(survived.size(), 1u);
  EXPECT_EQ(survived[0].id, Props::Individual::kID);
}

TEST_F(TextExportTest, WholeTextInPageOrderAndCodePages) {
  ASSERT_EQ(SaveTextExportColumns(Individuals(), {{Props::Individual::kNameLast, 0}}), 0u);
  ASSERT_EQ(SaveTextExportColumns(*doc.GetCollection(kTypePlace), {{Props::Place::kName, 0}}), 0u);
  ExportSettings settings;
  settings.codePage = 65001;
  // A set bit leaves its type out, so the two cleared bits are the types that are written.
  settings.flags = kExportTypeMask & ~1u & ~(1u << 4);  // individuals and places only
  TextBuffer out;
  ASSERT_EQ(WriteTextExport(doc, settings, out), kWriteOk);
  std::string text = BufferBytes(out);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the mark.
  ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);  // the byte-order mark unless the flags say no
  text.erase(0, 3);
  const size_t individuals = text.find("\r\n[Individuals]\r\n");
  const size_t places = text.find("\r\n[Places]\r\n");
  EXPECT_EQ(individuals, 0u) << text;
  EXPECT_NE(places, std::string::npos) << text;
  EXPECT_LT(individuals, places);
  EXPECT_EQ(text.find("[Families]"), std::string::npos);
  EXPECT_NE(text.find("Springfield"), std::string::npos);
  EXPECT_NE(text.find("\xC5\x81ukasz"), std::string::npos);

  settings.flags |= kExportNoByteOrderMark;
  // The buffer still holds the previous export. Were the new text appended, it would still begin
  // with the old mark.
  ASSERT_EQ(WriteTextExport(doc, settings, out), kWriteOk);
  EXPECT_EQ(BufferBytes(out).rfind("\r\n[Individuals]", 0), 0u);

  settings.codePage = 1252;
  settings.flags &= ~kExportNoByteOrderMark;  // no mark in 1252 whatever the flags say
  // Lost characters are reported but do not stop the conversion: the buffer holds the full text,
  // with a question mark for the letter that 1252 lacks.
  ASSERT_EQ(WriteTextExport(doc, settings, out), kWriteCharactersLost);
  EXPECT_EQ(BufferBytes(out).rfind("\r\n[Individuals]", 0), 0u);
  EXPECT_NE(BufferBytes(out).find("?ukasz"), std::string::npos);

  // Every type left out: an empty file, not even a mark.
  settings.codePage = 65001;
  settings.flags = kExportTypeMask;
  ASSERT_EQ(WriteTextExport(doc, settings, out), kWriteOk);
  EXPECT_EQ(out.GetLength(), 0);
}

TEST_F(TextExportTest, SettingsComeBackWithTheirPathHistory) {
  ExportSettings written;
  written.flags = kExportNoByteOrderMark | 5;
  written.codePage = 1252;
  // Five paths more than the history holds, so the count checked after loading shows that the list
  // is cut to its limit.
  for (int i = 0; i < kExportPathHistory + 5; ++i) written.SetPath(u"/home/a/file" + Utf8ToU16(std::to_string(i)) + u".ged");
  written.SetPath(u"/home/a/file3.ged");  // again: to the top, not twice
  ASSERT_EQ(written.Save(kGedcomExportSection), 0u);
  ExportSettings read;
  ASSERT_TRUE(read.Load(kGedcomExportSection));
  EXPECT_EQ(read.flags, written.flags);
  EXPECT_EQ(read.codePage, 1252u);
  EXPECT_EQ(U16ToUtf8(read.GetPath()), "/home/a/file3.ged");
  EXPECT_EQ(CountItems(read.paths), kExportPathHistory);
  int found = 0;
  // The stored items are packed text and are widened before comparing. Each match adds one, so a
  // path listed twice would give 2.
  for (int i = 0; i < CountItems(read.paths); ++i) {
    std::u16string item;
    AppendPackedToWide(item, GetItem(read.paths, i));
    found += item == u"/home/a/file3.ged";
  }
  EXPECT_EQ(found, 1);
  // The other dialog's section is its own.
  ExportSettings other;
  // A section that was never saved reports failure and leaves the flags at zero.
  EXPECT_FALSE(other.Load(kTextExportSection));
  EXPECT_EQ(other.flags, 0u);
  // The mode word: the mark only where the code page can carry one.
  struct Case {
    uint32_t codePage, flags, mode;
  } cases[] = {
      {65001, 0, 65001 | kWriteByteOrderMark}, {65001, kExportNoByteOrderMark, 65001},
      {1200, 0, 1200 | kWriteByteOrderMark},   {1252, 0, 1252},
      {1, 0, 1},
  };
  // The mode is the code page with the mark's bit added for 65001 and 1200, unless the flag
  // forbids it; 1252 and 1 come back unchanged.
  for (const Case& c : cases) {
    ExportSettings s;
    s.codePage = c.codePage;
    s.flags = c.flags;
    EXPECT_EQ(s.WriteMode(), c.mode) << c.codePage;
  }
}

TEST_F(TextExportTest, ConversionResultsTellTheDialogWhatToDo) {
  EXPECT_EQ(DecideAfterConversion(kWriteOk, 1252).action, ExportAction::Write);
  EXPECT_TRUE(DecideAfterConversion(kWriteOk, 1252).message.empty());
  // A missing alphabet leaves the user no choice, while lost characters below lead to a question.
  // The number passed in serves to name the alphabet in the message.
  const ExportDecision missing = DecideAfterConversion(kWriteAlphabetMissing, 874);
  EXPECT_EQ(missing.action, ExportAction::Refuse);
  EXPECT_NE(missing.message.find("(code page 874) is not installed on this machine and therefore Zarquel cannot "
                                 "encode/convert the text to this alphabet.\n\nPlease select a different alphabet"),
            std::string::npos)
      << missing.message;
  const ExportDecision lossy = DecideAfterConversion(kWriteCharactersLost, 1);
  EXPECT_EQ(lossy.action, ExportAction::AskYesNo);
  EXPECT_EQ(lossy.message,
            "The text you are about to export contains characters (symbols) not available in the alphabet ANSEL "
            "(code page 1).  Any unknown character will be replaced by the question mark (?).\n\nDo you still want "
            "to encode your data using the alphabet ANSEL?");
}

TEST_F(TextExportTest, FinishingWritesOnlyWhatTheUserAccepted) {
  TextBuffer bytes;
  // The length is given without the closing zero: two lines of 8 bytes each.
  bytes.Assign("0 HEAD\r\n0 TRLR\r\n", 16);
  const std::string path = dir.path() + "/out.ged";
  const auto read = [&] { return testsupport::ReadFile(path); };
  struct Case {
    uint32_t result;
    int answer;          // what the user presses, if asked
    bool written;
    size_t boxes;
    uint32_t boxType;
  } cases[] = {
      {kWriteOk, 0, true, 0, 0},
      {kWriteAlphabetMissing, IDYES, false, 1, MB_ICONWARNING},
      {kWriteCharactersLost, IDNO, false, 1, MB_YESNO | MB_ICONQUESTION},
      {kWriteCharactersLost, IDYES, true, 1, MB_YESNO | MB_ICONQUESTION},
  };
  for (const Case& c : cases) {
    // Without this, the file written by an earlier case would pass for output of a case that must
    // write nothing.
    std::remove(path.c_str());
    // Answers each box with the case's answer. For the missing alphabet that is Yes, and still
    // nothing may be written.
    MessageBoxRecorder boxes(c.answer);
    EXPECT_EQ(FinishExport(bytes, c.result, 1252, path.c_str()), c.written) << c.result;
    EXPECT_EQ(read(), c.written ? std::string("0 HEAD\r\n0 TRLR\r\n") : std::string()) << c.result;
    // Stops the test on a wrong count, so that the first box is read below only if there is one.
    ASSERT_EQ(boxes.boxes().size(), c.boxes) << c.result;
    if (c.boxes) {
      EXPECT_EQ(boxes.boxes()[0].type, c.boxType);
    }
  }
  // A file that cannot be written: the message names it, the dialog stays.
  {
    MessageBoxRecorder boxes;
    const std::string folder = dir.path() + "/a-folder";
    // A folder already has the name of the output file, so writing to it must fail.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(FinishExport(bytes, kWriteOk, 65001, folder.c_str()));
    EXPECT_EQ(boxes.LastText().rfind("Unable to write file '" + folder + "'.", 0), 0u) << boxes.LastText();
  }
  // A full disk: the old file stays whole, never half of the new one.
  {
    std::remove(path.c_str());
    TextBuffer old;
    old.Assign("old", 3);
    ASSERT_EQ(old.SaveToFile(path.c_str()), 0u);
    TextBuffer big;
    const std::string large(1 << 20, 'x');
    big.Assign(large.data(), static_cast<int32_t>(large.size()));
    // The size limit is set in a child process so that it does not bind the later tests. The new
    // text of 1048576 bytes cannot fit into 4096, and exit code 0 means that the export reported
    // failure.
    const int status = testsupport::RunInChild([&] {
      testsupport::LimitFileSize(4096, false);
      MessageBoxRecorder boxes;
      return FinishExport(big, kWriteOk, 65001, path.c_str()) ? 1 : 0;
    });
    EXPECT_EQ(testsupport::ExitCodeOf(status), 0);
    EXPECT_EQ(read(), "old");
  }
}

}  // namespace
