// The catalogue's windows on a real grid and real menus: the columns of a
// collection (its list, the custom tags, an unknown id ending the list), the
// current column's class, the individuals' property menu.
#include "controls/CatalogueWindows.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>
#include <string>

#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "objects/DocumentHooks.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

class CatalogueGridWindows : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    if (IsSkipped()) return;
    InstallDocumentModel();
    frame = new wxFrame(nullptr, wxID_ANY, "Catalogue", wxDefaultPosition, wxSize(500, 300));
    grid = new CGridWindow(frame, 2042);
    frame->Show();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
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

  const ColumnDef listed[] = {{42, 0x300000C8}, {43, 0x30000078}, {0, 0}};
  windows.SetupGrid(*places, ToHandle(grid), nullptr, listed, kGridRowNumbersPlain | kGridNoSavedLayout);
  CGrid& g = grid->Grid();
  ASSERT_EQ(g.GetColumnCount(), 4) << "row numbers, two listed, one custom tag";
  EXPECT_EQ(HeaderOf(0), "[row#]");
  EXPECT_EQ(g.ColumnAt(1)->id, 42);
  EXPECT_EQ(g.ColumnAt(1)->widthWord, 0xC8u);
  EXPECT_EQ(g.ColumnAt(3)->id, places->GetBuiltInBound());
  EXPECT_STREQ(g.GetAltNameCaption(), "Permanent Name");
  EXPECT_EQ(g.GetLayoutVersion(), kTypePlace);

  CGridWindow* second = new CGridWindow(frame, 2043);
  const ColumnDef broken[] = {{42, 0x30000046}, {9999, 0x30000046}, {43, 0x30000046}, {0, 0}};
  windows.SetupGrid(*places, ToHandle(second), nullptr, broken, kGridNoSavedLayout);
  EXPECT_EQ(second->Grid().GetColumnCount(), 1) << "nothing after the unknown id, no custom tags either";

  g.SetCurrent(-1, 1);
  windows.SetCurrentColumnClass(ToHandle(grid));
  GridColumn* current = g.ColumnAtPosition(g.GetCurColumn());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(GridCellKindOf(current->flags), 9u);
  windows.SetupGrid(*places, nullptr, nullptr, nullptr, 0);  // no grid: nothing happens
}

TEST_F(CatalogueGridWindows, TheIndividualsMenuCarriesEachPropertyAsItsCommandAndTheDisplayLines) {
  CGlobal doc;
  CCollection* individuals = doc.GetCollection(kTypeIndividual);
  ASSERT_NE(individuals, nullptr);
  const int32_t tag = individuals->GetIdCount();
  ASSERT_NE(individuals->AddCustomTag("Nickname2"), nullptr);
  wxMenu menu;
  GetGridCatalogueWindows().BuildIndividualPropertyMenu(*individuals, &menu);
  EXPECT_NE(menu.FindItem(static_cast<int>(PropertyMenuCommand(121) & 0xFFFF)), nullptr) << "YoB_YoD at the top";
  EXPECT_NE(menu.FindItem(static_cast<int>(PropertyMenuCommand(51) & 0xFFFF)), nullptr) << "in the Name submenu";
  EXPECT_NE(menu.FindItem(static_cast<int>(PropertyMenuCommand(tag) & 0xFFFF)), nullptr) << "the custom tag";
  for (int n = 0; n <= 7; ++n)
    EXPECT_NE(menu.FindItem(static_cast<int>(kDisplayLinesAutomaticCommand) + n), nullptr) << n;
}

}  // namespace
