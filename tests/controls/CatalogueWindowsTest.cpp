// The catalogue's windows on a real grid and real menus: the columns of a
// collection (its list, the custom tags, an unknown id ending the list), the
// current column's class, the individuals' property menu.
#include "controls/CatalogueWindows.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "objects/DocumentHooks.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

// Builds grid columns and a property menu from the catalogue of a fresh document and checks them
// on real controls. Each test takes a collection by object type, may add a custom tag, and passes
// it to the shared catalogue-windows object with a grid handle or a menu. Column lists are arrays
// ended by a zero entry, and flags decide on row numbers, custom tags and saved layouts. The frame
// owns the grids, so destroying it in TearDown ends them too.
class CatalogueGridWindows : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    // On a skipped test the frame stays null, which TearDown checks for before destroying it.
    if (IsSkipped()) return;
    InstallDocumentModel();
    frame = new wxFrame(nullptr, wxID_ANY, "Catalogue", wxDefaultPosition, wxSize(500, 300));
    grid = new CGridWindow(frame, 2042);
    frame->Show();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    // wxWidgets deletes a destroyed frame later, from the event loop, so events are pumped before
    // the base class takes its own state down.
    testsupport::PumpEvents(10);
    SettingsWindowTest::TearDown();
  }
  std::string HeaderOf(int32_t number) { return GridGetColumnHeader(grid->Grid(), number); }

  wxFrame* frame = nullptr;
  CGridWindow* grid = nullptr;
};

TEST_F(CatalogueGridWindows, ColumnsComeFromTheListThenTheCustomTagsAndAnUnknownIdEndsThemAll) {
  CGlobal doc;
  CCollection* places = doc.GetCollection(kTypePlace);
  ASSERT_NE(places, nullptr);
  ASSERT_NE(places->AddCustomTag("Parish"), nullptr);
  ICatalogueWindows& windows = GetGridCatalogueWindows();

  // Each entry pairs a property id with a word whose low part is the width: 0x300000C8 gives
  // column 42 the width word 0xC8. The {0, 0} entry ends the list.
  const ColumnDef listed[] = {{42, 0x300000C8}, {43, 0x30000078}, {0, 0}};
  windows.SetupGrid(*places, ToHandle(grid), nullptr, listed, kGridRowNumbersPlain | kGridNoSavedLayout);
  CGrid& g = grid->Grid();
  ASSERT_EQ(g.GetColumnCount(), 4) << "row numbers, two listed, one custom tag";
  EXPECT_EQ(HeaderOf(0), "[row#]");
  EXPECT_EQ(g.ColumnAt(1)->id, 42);
  EXPECT_EQ(g.ColumnAt(1)->widthWord, 0xC8u);
  // The first custom tag takes the first id past the built-in properties, so the column after the
  // two listed ones must carry that bound.
  EXPECT_EQ(g.ColumnAt(3)->id, places->GetBuiltInBound());
  EXPECT_STREQ(g.GetAltNameCaption(), "Permanent Name");
  EXPECT_EQ(g.GetLayoutVersion(), kTypePlace);

  CGridWindow* second = new CGridWindow(frame, 2043);
  // The unknown id stands between two known ones: 42 becomes a column, 9999 stops the setup, and
  // 43 is never reached. Row numbers are not asked for, so one column is left.
  const ColumnDef broken[] = {{42, 0x30000046}, {9999, 0x30000046}, {43, 0x30000046}, {0, 0}};
  windows.SetupGrid(*places, ToHandle(second), nullptr, broken, kGridNoSavedLayout);
  EXPECT_EQ(second->Grid().GetColumnCount(), 1) << "nothing after the unknown id, no custom tags either";

  // Makes column 1 current first, since SetCurrentColumnClass receives just the grid and has to
  // work on its current column.
  g.SetCurrent(-1, 1);
  windows.SetCurrentColumnClass(ToHandle(grid));
  GridColumn* current = g.ColumnAtPosition(g.GetCurColumn());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(GridCellKindOf(current->flags), 9u);
  windows.SetupGrid(*places, nullptr, nullptr, nullptr, 0);  // no grid: nothing happens
}

// Each column sorts in its type's order: numbers by value (a text sort
// puts "10" before "9"), the row numbers' column is told by its kind.
TEST_F(CatalogueGridWindows, NumbersSortByValueAndTheRowNumbersColumnCarriesItsKind) {
  CGlobal doc;
  CCollection* places = doc.GetCollection(kTypePlace);
  ASSERT_NE(places, nullptr);
  const CPropertyDef* counted = places->GetDefinition(11);
  ASSERT_NE(counted, nullptr);
  ASSERT_EQ(GridSortModeOf(*counted), GridSortMode::Numeric);
  const ColumnDef listed[] = {{11, 0x30000064}, {0, 0}};
  // With custom tags switched off, the count is the row-number column plus the one listed
  // property.
  GetGridCatalogueWindows().SetupGrid(*places, ToHandle(grid), nullptr, listed,
                                      kGridRowNumbers | kGridNoSavedLayout | kGridNoCustomTags);
  CGrid& g = grid->Grid();
  ASSERT_EQ(g.GetColumnCount(), 2);
  EXPECT_EQ(g.ColumnAt(0)->value2, 213) << "row numbers with their style";
  EXPECT_TRUE(g.ColumnAt(0)->IsHidden());
  EXPECT_EQ(g.ColumnAt(1)->flags & kGridColSortKeyMask, kGridSortKeyStored);
  ASSERT_NE(g.ColumnAt(1)->compare, nullptr);
  // A comparison other than the default is what lets this column order its texts as numbers.
  EXPECT_NE(g.ColumnAt(1)->compare, &GridDefaultCompare);

  // Rows 1-5: "10", "9", "-2.5", "x", "100 (estimated)".
  const char* const rows[][3] = {{"", "10", nullptr}, {"", "9", nullptr}, {"", "-2.5", nullptr},
                                 {"", "x", nullptr},  {"", "100 (estimated)", nullptr}};
  // The row data is the row's original position counted from 1, so the order can be read back
  // after sorting without comparing texts.
  for (size_t i = 0; i < std::size(rows); ++i) GridAddRowTexts(g, rows[i], i + 1);
  g.Sort(1, 1);
  std::vector<uintptr_t> order;
  for (int32_t r = 0; r < g.GetRowCount(); ++r) order.push_back(g.GetRowData(r));
  // By value the rows run -2.5, 9, 10, 100, which are rows 3, 2, 1 and 5; "100 (estimated)" counts
  // by its leading number, and "x" in row 4 has none and goes last.
  EXPECT_EQ(order, (std::vector<uintptr_t>{3, 2, 1, 5, 4})) << "numbers by value, a text without one last";
}

TEST_F(CatalogueGridWindows, TheIndividualsMenuCarriesEachPropertyAsItsCommandAndTheDisplayLines) {
  CGlobal doc;
  CCollection* individuals = doc.GetCollection(kTypeIndividual);
  ASSERT_NE(individuals, nullptr);
  // Taken before the tag is added: the current id count is the id the new tag will receive.
  const int32_t tag = individuals->GetIdCount();
  ASSERT_NE(individuals->AddCustomTag("Nickname2"), nullptr);
  wxMenu menu;
  GetGridCatalogueWindows().BuildIndividualPropertyMenu(*individuals, &menu);
  // The property command is masked to its low 16 bits, the form in which the menu items carry
  // their ids.
  EXPECT_NE(menu.FindItem(static_cast<int>(PropertyMenuCommand(121) & 0xFFFF)), nullptr) << "YoB_YoD at the top";
  EXPECT_NE(menu.FindItem(static_cast<int>(PropertyMenuCommand(51) & 0xFFFF)), nullptr) << "in the Name submenu";
  EXPECT_NE(menu.FindItem(static_cast<int>(PropertyMenuCommand(tag) & 0xFFFF)), nullptr) << "the custom tag";
  // The display-line entries use eight consecutive ids, starting with the automatic one.
  for (int n = 0; n <= 7; ++n)
    EXPECT_NE(menu.FindItem(static_cast<int>(kDisplayLinesAutomaticCommand) + n), nullptr) << n;
}

}  // namespace
