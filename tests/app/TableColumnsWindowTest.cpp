// The table layout view of an imported GEDCOM family tree (a real one, with
// the custom tags its program wrote: _UID, CHAN.DATE...): the kind's own
// columns come first, the name in view at the left, the file's custom tags
// after them; the caption counts "1 Individual" and "33 Individuals".
#include <gtest/gtest.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/text/PackedText.h"
#include "support/TestPaths.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace P = Props::Individual;

// Runs the table layout window over an imported GEDCOM tree and checks its column order and its
// title. Before a test body runs, SetUp starts the editor on a copy of the sample file in the
// fixture's directory. OpenTable then sends the menu command and looks the window up by its
// document, so it needs the view and document that SetUp prepared. One test reads the grid's
// columns, the other passes in find results and reads the title back.
class TableColumns : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip in the base SetUp only returns from that call, so this one has to stop by itself.
    if (IsSkipped()) return;
    CTableLayoutDlg::ReloadColumnSets();
    const std::string copy = dir.path() + "/bach.ged";
    std::filesystem::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/gedcom/bach.ged", copy);
    ASSERT_NO_FATAL_FAILURE(StartEditor({copy}, wxSize(1200, 800)));
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  }
  CTableLayoutDlg& OpenTable() {
    MenuOf(*view, kCmdTableLayoutFirstKind, 150);
    CTableLayoutDlg* table = CTableLayoutDlg::Find(*doc);
    EXPECT_NE(table, nullptr);
    return *table;
  }
};

TEST_F(TableColumns, TheKindsOwnColumnsComeBeforeTheFilesCustomTags) {
  const CCollection* people = doc->Global().GetCollection(kTypeIndividual);
  ASSERT_NE(people, nullptr);
  // Ids from the built-in bound upwards are custom tags; without one, the order check below would
  // have nothing to compare.
  ASSERT_GT(people->GetIdCount(), people->GetBuiltInBound()) << "the file's custom tags";
  CTableLayoutDlg& table = OpenTable();
  CGrid& grid = table.Grid();
  // The shown columns in display order.
  std::vector<const GridColumn*> shown;
  for (int32_t position = 0; position < grid.GetColumnCount(); ++position)
    if (const GridColumn* column = grid.ColumnAtPosition(position); column && !column->IsHidden())
      shown.push_back(column);
  ASSERT_GE(shown.size(), 3u);
  const int32_t firstCustom = people->GetBuiltInBound();
  EXPECT_LT(shown[0]->id, firstCustom) << "a built-in column first";
  // The size stands for "not found". As at least three columns are shown, a missing name also
  // fails the check for a position below 3.
  size_t name = shown.size();
  for (size_t i = 0; i < shown.size(); ++i)
    if (name == shown.size() && std::string(GetPacked(shown[i]->header)).find("Name") != std::string::npos) name = i;
  std::string firstColumns;
  for (size_t i = 0; i < std::min<size_t>(6, shown.size()); ++i)
    firstColumns += std::to_string(shown[i]->id) + " " + GetPacked(shown[i]->header) + "; ";
  EXPECT_LT(name, 3u) << "the name in view at the left: " << firstColumns;
  // Once a custom id has been seen, a later built-in one fails: with a bound of 100, the ids 4,
  // 100, 7 fail at 7.
  bool sawCustom = false;
  for (const GridColumn* column : shown) {
    if (column->id >= firstCustom) sawCustom = true;
    else { EXPECT_FALSE(sawCustom) << "built-in column " << column->id << " after a custom tag"; }
  }
  EXPECT_TRUE(sawCustom) << "the custom tags are shown, after the kind's own";
  EXPECT_EQ(table.GetTitle().utf8_string(), "bach: 33 Individuals");
  testsupport::SaveScreenshot(table, "app-table-imported-columns");
}

TEST_F(TableColumns, OneFindResultIsCountedInTheSingular) {
  CTableLayoutDlg& table = OpenTable();
  const std::vector<IRuntimeObject*> rows = table.RowObjects();
  ASSERT_GE(rows.size(), 2u);
  PtrArray one;
  one.Add(rows[0]);
  table.SetFindResults(one);
  testsupport::PumpEvents(50);
  EXPECT_EQ(table.GetTitle().utf8_string(), "Find Results: 1 Individual");
  // Holds just the second row, so a count of 2 shows that appending kept the first result.
  PtrArray two;
  two.Add(rows[1]);
  table.AppendFindResults(two);
  EXPECT_EQ(table.GetTitle().utf8_string(), "Find Results: 2 Individuals");
  testsupport::SaveScreenshot(table, "app-table-find-results-one");
}

}  // namespace
