// The table layout view's row and column commands as a user reaches them
// from the grid's context menus (consolidate, delete a custom tag), its link
// cells that stand for related objects, and the editor's own ways to the
// document's tool windows: the problem pane's double click and the tool
// windows going out of sight with the documents' windows.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "app/ProblemSpotterWindow.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/grid/GridWindow.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace P = Props::Individual;

class TableLayoutCommands : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    CTableLayoutDlg::ReloadColumnSets();
    ASSERT_NO_FATAL_FAILURE(OpenTree("Commands tree.zql", 24, wxSize(1000, 700)));
  }

  CTableLayoutDlg& OpenTable() {
    MenuOf(*view, kCmdTableLayoutFirstKind, 150);
    CTableLayoutDlg* table = CTableLayoutDlg::Find(*doc);
    EXPECT_NE(table, nullptr);
    return *table;
  }
  // The item of a built menu whose text begins with `text`; 0 for none.
  static int ItemOf(wxMenu& menu, const std::u16string& text) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSubMenu()) continue;
      if (FromWxString(item->GetItemLabelText()).rfind(text, 0) == 0) return item->GetId();
    }
    return 0;
  }
  int32_t Steps() { return doc->Global().History().GetStepCount(); }
  std::u16string UndoName() {
    std::u16string name;
    doc->Global().History().GetUndoDescription(name);
    return name;
  }
  int32_t CountOf(int32_t kind) {
    PtrArray list;
    doc->Global().GetObjectsOfType(list, kind);
    return list.GetCount();
  }
  static std::u16string FromWxString(const wxString& text) { return Utf8ToU16(text.utf8_string()); }
  void Undo(CTableLayoutDlg& table) {
    wxCommandEvent event(wxEVT_TOOL, kTableUndo);
    table.Toolbar()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(50);
  }
};

TEST_F(TableLayoutCommands, ConsolidateAndDeleteCustomTagAreOneUndoStepEach) {
  CGlobal& global = doc->Global();
  // Three places, the middle one named by a person's birth.
  std::vector<CPlace*> places;
  for (const char* name : {"Avon", "Bree", "Cole"}) {
    auto* place = new CPlace;
    place->SetIdText((std::string("pl") + name).c_str());
    global.AddToLists(place);
    ASSERT_EQ(global.SetPropertyFromText(*place, Props::Place::kName, name), 0u);
    places.push_back(place);
  }
  PtrArray people;
  global.GetObjectsOfType(people, kTypeIndividual);
  ASSERT_FALSE(people.IsEmpty());
  auto* person = static_cast<IRuntimeObject*>(people.GetAt(0));
  {
    ScopedActiveGlobal active(&global);
    ASSERT_EQ(global.SetPropertyFromText(*person, P::kBirthPlace, "plBree"), 0u);
  }
  PropertyValue born;
  person->GetProperty(P::kBirthPlace, born, 0);
  ASSERT_EQ(born.GetObject(), places[1]);
  global.ContentChanged(false);
  const int32_t placesBefore = CountOf(kTypePlace);

  CTableLayoutDlg& table = OpenTable();
  wxCommandEvent placesButton(wxEVT_TOOL, 1205);
  table.Toolbar()->GetEventHandler()->ProcessEvent(placesButton);
  testsupport::PumpEvents(50);
  ASSERT_EQ(table.GetKind(), kTypePlace);
  ASSERT_EQ(table.Grid().GetRowCount(), placesBefore);
  auto rowOf = [&](IRuntimeObject* object) {
    const std::vector<IRuntimeObject*> rows = table.RowObjects();
    return static_cast<int32_t>(std::find(rows.begin(), rows.end(), object) - rows.begin());
  };
  // One row: nothing to consolidate.
  table.GridWindow().SetCurCell(rowOf(places[0]), 0, 0);
  EXPECT_FALSE(table.CanConsolidate());
  EXPECT_EQ(ItemOf(*table.GridWindow().BuildCellMenu(rowOf(places[0]), 0), u"Consolidate"), 0);
  // The three, Cole clicked last: they merge into its record.
  table.GridWindow().SetCurCell(rowOf(places[1]), 0, kGridMoveToggle);
  table.GridWindow().SetCurCell(rowOf(places[2]), 0, kGridMoveToggle);
  ASSERT_EQ(table.Grid().GetSelectionCount(), 3);
  IRuntimeObject* keep = places[2];
  const int item = ItemOf(*table.GridWindow().BuildCellMenu(rowOf(keep), 0), u"Consolidate Places");
  ASSERT_NE(item, 0);
  const int32_t before = Steps();
  table.GridWindow().RunCommand(GridCommandOfMenuId(item), rowOf(keep), 0);
  testsupport::PumpEvents(100);
  EXPECT_EQ(CountOf(kTypePlace), placesBefore - 2);
  EXPECT_EQ(table.Grid().GetRowCount(), placesBefore - 2);
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_EQ(UndoName(), u"Consolidate Places");
  person->GetProperty(P::kBirthPlace, born, 0);
  EXPECT_EQ(born.GetObject(), keep) << "the reference follows the merged record";
  // One undo: the three places and the reference as they were.
  Undo(table);
  EXPECT_EQ(CountOf(kTypePlace), placesBefore);
  EXPECT_EQ(table.Grid().GetRowCount(), placesBefore);
  person->GetProperty(P::kBirthPlace, born, 0);
  EXPECT_EQ(born.GetObject(), places[1]);

  // A custom tag of the individuals: its header menu deletes it.
  CCollection* individuals = global.GetCollection(kTypeIndividual);
  ASSERT_NE(individuals, nullptr);
  // Added as an edit of the document (the history images the catalogue).
  global.History().BeginTransaction(u"New tag", 0);
  global.History().NoteChange(&global.Collections());
  const int32_t tagId = individuals->AddCustomTag("Hobby")->GetId();
  global.History().EndTransaction(view);
  wxCommandEvent peopleButton(wxEVT_TOOL, 1200);
  table.Toolbar()->GetEventHandler()->ProcessEvent(peopleButton);
  testsupport::PumpEvents(50);
  CGrid& grid = table.Grid();
  const int32_t number = grid.ColumnNumberById(tagId);
  ASSERT_GE(number, 0);
  const int32_t position = grid.PositionOf(grid.ColumnAt(number));
  // A built-in column offers no deletion.
  EXPECT_EQ(ItemOf(*table.GridWindow().BuildHeaderMenu(grid.PositionOf(grid.ColumnAt(grid.ColumnNumberById(P::kNameFirst)))),
                   u"Delete custom tag"),
            0);
  const int deleteItem = ItemOf(*table.GridWindow().BuildHeaderMenu(position), u"Delete custom tag 'Hobby'");
  ASSERT_NE(deleteItem, 0);
  const int32_t tags = individuals->CountCustomTags();
  const int32_t position0 = global.History().GetPosition();
  table.GridWindow().RunCommand(GridCommandOfMenuId(deleteItem), -1, position);
  testsupport::PumpEvents(100);
  EXPECT_EQ(global.GetCollection(kTypeIndividual)->CountCustomTags(), tags - 1);
  EXPECT_LT(grid.ColumnNumberById(tagId), 0) << "the columns are built again without it";
  EXPECT_EQ(UndoName(), u"Delete custom tag 'Hobby'");
  Undo(table);
  EXPECT_EQ(global.History().GetPosition(), position0);
  EXPECT_EQ(UndoName(), u"New tag") << "the deletion was one step";
  EXPECT_EQ(global.GetCollection(kTypeIndividual)->CountCustomTags(), tags);
  EXPECT_GE(grid.ColumnNumberById(tagId), 0) << "its column is back";
  testsupport::SaveScreenshot(table, "TableLayoutAfterCommands");
}

TEST_F(TableLayoutCommands, LinkCellsOfRelatedObjectsGoToThem) {
  CGlobal& global = doc->Global();
  global.UpdateReferences();
  // A family with two children or more.
  PtrArray families;
  global.GetObjectsOfType(families, kTypeFamily);
  CFamily* family = nullptr;
  std::vector<CNodeObject*> children;
  for (void* item : families) {
    children.clear();
    static_cast<CFamily*>(item)->GetSortedChildren(children);
    if (children.size() >= 2) {
      family = static_cast<CFamily*>(item);
      break;
    }
  }
  ASSERT_NE(family, nullptr);
  // The family's children's ages: the part is the child.
  EXPECT_EQ(ResolveTableLink(*family, Props::Family::kChildrenAge, 1).object, children[1]);
  EXPECT_EQ(ResolveTableLink(*family, Props::Family::kChildrenAge, 0).object, children[0]);
  EXPECT_EQ(ResolveTableLink(*family, Props::Family::kChildrenAge, static_cast<int32_t>(children.size())).object,
            nullptr);
  EXPECT_EQ(ResolveTableLink(*family, Props::Family::kChildrenAge, -1).object, nullptr);
  // A parent's children's ages and mates go through the parent.
  auto* child = static_cast<CIndividual*>(static_cast<IRuntimeObject*>(children[0]));
  PtrArray parents;
  PropertyValue value;
  family->GetProperty(Props::Family::kParents, value, 0);
  ASSERT_NE(value.GetObjectList(), nullptr);
  ASSERT_FALSE(value.GetObjectList()->IsEmpty());
  auto* parent = static_cast<CIndividual*>(value.GetObjectList()->GetAt(0));
  PtrArray own, mates;
  parent->GetChildren(own);
  parent->GetMates(mates);
  ASSERT_FALSE(own.IsEmpty());
  EXPECT_EQ(ResolveTableLink(*parent, P::kChildrenAge, 0).object, own.GetAt(0));
  EXPECT_EQ(ResolveTableLink(*parent, P::kAgeAtChildBirths, own.GetCount() - 1).object, own.GetAt(own.GetCount() - 1));
  if (!mates.IsEmpty()) {
    EXPECT_EQ(ResolveTableLink(*parent, P::kMates, 0).object, mates.GetAt(0));
  }
  // Addresses open; they go to no object.
  ASSERT_EQ(global.SetPropertyFromText(*child, P::kEmail, "someone@example.org"), 0u);
  const TableLinkTarget mail = ResolveTableLink(*child, P::kEmail, 0);
  EXPECT_EQ(mail.open, TableLinkTarget::Open::kMail);
  EXPECT_EQ(mail.address, u"someone@example.org");
  EXPECT_EQ(mail.object, nullptr);
  EXPECT_EQ(ResolveTableLink(*child, P::kHomepage, 0).open, TableLinkTarget::Open::kWeb);

  // In the window: a click on the second child's age in the family's row
  // goes to the child; back returns to the family.
  CTableLayoutDlg& table = OpenTable();
  wxCommandEvent familiesButton(wxEVT_TOOL, 1201);
  table.Toolbar()->GetEventHandler()->ProcessEvent(familiesButton);
  testsupport::PumpEvents(50);
  ASSERT_EQ(table.GetKind(), kTypeFamily);
  CGrid& grid = table.Grid();
  const int32_t number = grid.ColumnNumberById(Props::Family::kChildrenAge);
  ASSERT_GE(number, 0);
  EXPECT_EQ(grid.ColumnAt(number)->Kind(), kGridCellMultiLink);
  const std::vector<IRuntimeObject*> rows = table.RowObjects();
  const auto at = std::find(rows.begin(), rows.end(), static_cast<IRuntimeObject*>(family));
  ASSERT_NE(at, rows.end());
  const int32_t row = static_cast<int32_t>(at - rows.begin());
  table.GridWindow().SetCurCell(row, 0, 0);
  grid.NotifyCell(GN_LINKCLICKED, row, grid.GetRowRecord(row), grid.ColumnAt(number), 1);
  testsupport::PumpEvents(100);
  EXPECT_EQ(table.GetKind(), kTypeIndividual);
  EXPECT_EQ(grid.GetCurData(), reinterpret_cast<uintptr_t>(static_cast<IRuntimeObject*>(children[1])));
  EXPECT_TRUE(table.Toolbar()->GetToolEnabled(kTableHyperlinkBack));
  wxCommandEvent back(wxEVT_TOOL, kTableHyperlinkBack);
  table.Toolbar()->GetEventHandler()->ProcessEvent(back);
  testsupport::PumpEvents(50);
  EXPECT_EQ(table.GetKind(), kTypeFamily);
  EXPECT_EQ(grid.GetCurData(), reinterpret_cast<uintptr_t>(static_cast<IRuntimeObject*>(family)));
}

// The find buttons stand in their order, each named; "again", "more" and
// "less" work on the previous results, so they wait for some.
TEST_F(TableLayoutCommands, TheFindButtonsAreNamedAndWaitForResults) {
  CTableLayoutDlg& table = OpenTable();
  wxToolBar& bar = *table.Toolbar();
  const int order[] = {kTableFind, kTableFindAgain, kTableFindMore, kTableFindLess};
  for (size_t i = 0; i < std::size(order); ++i) {
    ASSERT_NE(bar.FindById(order[i]), nullptr) << order[i];
    EXPECT_FALSE(bar.GetToolShortHelp(order[i]).empty()) << order[i];
    if (i) { EXPECT_EQ(bar.GetToolPos(order[i]), bar.GetToolPos(order[i - 1]) + 1) << order[i]; }
  }
  EXPECT_EQ(bar.GetToolShortHelp(kTableFindAgain), "Find Again");
  for (const int id : {kTableFindAgain, kTableFindMore, kTableFindLess}) EXPECT_FALSE(bar.GetToolEnabled(id)) << id;
  PtrArray people;
  doc->Global().GetObjectsOfType(people, kTypeIndividual);
  ASSERT_FALSE(people.IsEmpty());
  table.SetFindResults(people);
  testsupport::PumpEvents(50);
  for (const int id : {kTableFindAgain, kTableFindMore, kTableFindLess}) EXPECT_TRUE(bar.GetToolEnabled(id)) << id;
  EXPECT_TRUE(bar.GetToolEnabled(kTableFind));
}

TEST_F(TableLayoutCommands, TheProblemPaneAndTheMainWindowReachTheToolWindows) {
  CMainFrame* main = CMainFrame::Get();
  ASSERT_NE(main, nullptr);
  wxStatusBar* bar = main->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(CProblemSpotterDlg::Find(*doc), nullptr);
  // A double click on the coordinates pane does nothing; on the problem
  // pane it opens the Problem Spotter.
  auto doubleClick = [&](int pane) {
    wxRect rect;
    ASSERT_TRUE(bar->GetFieldRect(pane, rect));
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    click.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(click);
    testsupport::PumpEvents(100);
  };
  doubleClick(2);
  EXPECT_EQ(CProblemSpotterDlg::Find(*doc), nullptr);
  doubleClick(1);
  CProblemSpotterDlg* spotter = CProblemSpotterDlg::Find(*doc);
  ASSERT_NE(spotter, nullptr);
  EXPECT_TRUE(spotter->IsShown());

  // The main window minimised: the shown tool windows go and come back;
  // a hidden one stays hidden.
  CTableLayoutDlg& table = OpenTable();
  ASSERT_TRUE(table.IsShown());
  spotter->Hide();
  wxIconizeEvent down(main->GetId(), true);
  down.SetEventObject(main);
  main->GetEventHandler()->ProcessEvent(down);
  testsupport::PumpEvents(50);
  EXPECT_FALSE(table.IsShown());
  EXPECT_FALSE(spotter->IsShown());
  wxIconizeEvent up(main->GetId(), false);
  up.SetEventObject(main);
  main->GetEventHandler()->ProcessEvent(up);
  testsupport::PumpEvents(50);
  EXPECT_TRUE(table.IsShown());
  EXPECT_FALSE(spotter->IsShown()) << "it was hidden before";
}

}  // namespace
