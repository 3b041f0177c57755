// The table layout view of the running editor, opened by the view's
// commands and driven as a user would: toolbar buttons pressed, cells typed
// into through the grid's keys, rows selected and deleted, text pasted,
// columns erased (and Escape held to abort). Every change to the document
// is one undo step; a kind switch during a cell edit does nothing; each kind
// keeps its own column set; the find results show in the table.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/radiobut.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/FindDialog.h"
#include "controls/Combo.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "support/ModalDialogs.h"
#include "foundation/services/Messages.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/grid/GridEditor.h"
#include "controls/grid/GridWindow.h"
#include "controls/Menus.h"
#include "controls/WindowHandle.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "app/AppShell.h"
#include "document/pages/ZarqMap.h"
#include "objects/individuals/Individual.h"
#include "objects/search/ObjectSearch.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace P = Props::Individual;

class TableLayoutWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    CTableLayoutDlg::ReloadColumnSets();
    ASSERT_NO_FATAL_FAILURE(OpenTree("Table tree.zql", 24, wxSize(1000, 700)));
  }

  CTableLayoutDlg& OpenTable(int command = kCmdTableLayoutFirstKind) {
    Menu(command, 150);
    CTableLayoutDlg* table = CTableLayoutDlg::Find(*doc);
    EXPECT_NE(table, nullptr);
    return *table;
  }
  void Menu(int id, int settle = 50) { MenuOf(*view, id, settle); }

  static void Tool(CTableLayoutDlg& table, int id) {
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(table.Toolbar());
    table.Toolbar()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(30);
  }
  // A key pressed in the grid, as the canvas hands keys to it.
  static void Key(CTableLayoutDlg& table, int code, bool shift = false, bool ctrl = false) {
    table.GridWindow().OnKey(code, shift, ctrl, false);
    testsupport::PumpEvents(10);
  }
  static void Type(CTableLayoutDlg& table, const std::u16string& text) {
    for (char16_t c : text) table.GridWindow().OnCharacter(c, false, false);
    testsupport::PumpEvents(10);
  }
  // The display position of the column of a property.
  static int32_t PositionOf(CTableLayoutDlg& table, int32_t propertyId) {
    CGrid& grid = table.Grid();
    const int32_t number = grid.ColumnNumberById(propertyId);
    return number < 0 ? -1 : grid.PositionOf(grid.ColumnAt(number));
  }
  static std::u16string CellText(CTableLayoutDlg& table, int32_t row, int32_t propertyId) {
    TextBuffer scratch;
    const char* packed = table.Grid().GetCellText(row, table.Grid().ColumnNumberById(propertyId), scratch);
    std::u16string out;
    if (packed) AppendPackedToWide(out, packed);
    return out;
  }
  std::u16string Property(IRuntimeObject* object, int32_t id) {
    TextBuffer text;
    doc->Global().GetPropertyText(*object, id, 0, text);
    std::u16string out;
    AppendPackedToWide(out, GetPacked(text));
    return out;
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

  // The user's hands: the keyboard of the X server, on the window that has
  // the focus.
  // The pointer over a window, as the keys go where it is.
  static void PointAt(wxWindow& window) {
    const wxRect r = window.GetScreenRect();
    const wxPoint to(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator().MouseMove(to);
    for (int i = 0; i < 20 && wxGetMousePosition() != to; ++i) testsupport::PumpEvents(10);
  }
  static void FocusTable(CTableLayoutDlg& table) {
    table.Raise();
    PointAt(table.GridWindow());
    table.GridWindow().SetFocus();
    testsupport::PumpEvents(80);
  }
  void FocusDiagram() {
    editor->Frame()->Raise();
    PointAt(*view->Canvas());
    view->Canvas()->SetFocus();
    testsupport::PumpEvents(80);
  }
  static void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    testsupport::PumpEvents(80);
  }
  // A command of the diagram's pop-up menu: the menu hands it to the
  // canvas, whence it reaches the view.
  void ContextCommand(uint32_t command) {
    wxCommandEvent event(wxEVT_MENU, MenuItemId(command));
    event.SetEventObject(view->Canvas());
    view->Canvas()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(80);
  }
  // A name typed into a cell, the diagram's delete while the editor stays
  // open, and the edit ended with `endKey` (Escape or Enter).
  void CellLeftOpenWhileTheDiagramDeletes(int endKey);
  static void Typed(const char* text) {
    wxUIActionSimulator().Text(text);
    testsupport::PumpEvents(80);
  }
};

TEST_F(TableLayoutWindow, EveryKindButtonShowsItsKind) {
  // The view's commands 511-530, one kind each.
  const int32_t commandKinds[] = {200, 201, 223, 212, 211, 213, 214, 234, 210, 217,
                                  222, 220, 221, 219, 119, 230, 216, 235, 236, 202};
  for (int c = kCmdTableLayoutFirstKind; c <= kCmdTableLayoutLastKind; ++c)
    EXPECT_EQ(TableLayoutKindOfCommand(c), commandKinds[c - kCmdTableLayoutFirstKind]) << c;
  EXPECT_EQ(TableLayoutKindOfCommand(510), 0);
  EXPECT_EQ(TableLayoutKindOfCommand(531), 0);

  CTableLayoutDlg& table = OpenTable();
  ASSERT_TRUE(table.IsShown());
  struct Case {
    int button;
    int32_t kind;
  };
  const Case cases[] = {{1200, 200}, {1201, 201}, {4169, 223}, {1202, 212}, {1203, 211}, {1213, 230},
                        {1214, 216}, {1210, 213}, {1211, 214}, {1212, 234}, {1204, 210}, {1205, 217},
                        {1206, 222}, {1207, 220}, {1208, 221}, {1209, 219}, {525, 119}};
  ASSERT_EQ(TableLayoutKindButtons().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(TableLayoutKindOfButton(c.button), c.kind);
    Tool(table, c.button);
    EXPECT_EQ(table.GetKind(), c.kind);
    EXPECT_EQ(table.Grid().GetRowCount(), CountOf(c.kind));
    // Only the shown kind's button is down.
    for (const TableKindButton& other : TableLayoutKindButtons())
      EXPECT_EQ(table.Toolbar()->GetToolState(other.command), other.kind == c.kind) << other.command;
    // "<document>: <rows> <kind>".
    const CCollection* collection = doc->Global().GetCollection(c.kind);
    ASSERT_NE(collection, nullptr);
    const std::u16string caption = Utf8ToU16(table.GetTitle().utf8_string());
    EXPECT_EQ(caption, Utf8ToU16(doc->TitleText()) + u": " + Utf8ToU16(std::to_string(CountOf(c.kind))) + u" " +
                           Utf8ToU16(collection->GetPluralDisplayName() ? collection->GetPluralDisplayName()
                                                                         : collection->GetPluralElement()));
  }
  Tool(table, 1200);
  testsupport::SaveScreenshot(table, "TableLayoutIndividuals");
}

TEST_F(TableLayoutWindow, AKindSwitchDuringACellEditDoesNothing) {
  CTableLayoutDlg& table = OpenTable();
  const int32_t column = PositionOf(table, P::kNameFirst);
  ASSERT_GE(column, 0);
  table.GridWindow().SetCurCell(0, column, 0);
  Type(table, u"Zed");
  ASSERT_TRUE(table.Grid().IsEditing());
  EXPECT_FALSE(table.AcceleratorsActive());
  Tool(table, 1201);
  EXPECT_EQ(table.GetKind(), kTypeIndividual);
  EXPECT_TRUE(table.Grid().IsEditing()) << "the edit stays open with its text";
  EXPECT_EQ(table.Toolbar()->GetToolState(1200), true);
  // The edit ends as one undo step named after the column.
  IRuntimeObject* person = table.RowObjects()[0];
  const int32_t before = Steps();
  // Enter in the editor.
  EXPECT_TRUE(table.GridWindow().OnEditorKey(WXK_RETURN, false));
  testsupport::PumpEvents(20);
  EXPECT_FALSE(table.Grid().IsEditing());
  EXPECT_TRUE(table.AcceleratorsActive());
  EXPECT_EQ(Property(person, P::kNameFirst), u"Zed");
  EXPECT_EQ(Steps(), before + 1);
  const GridColumn* col = table.Grid().ColumnAtPosition(column);
  std::u16string header;
  AppendPackedToWide(header, GetPacked(col->header));
  EXPECT_EQ(UndoName(), u"Edit Cell '" + header + u"'");
  // Now the switch is taken.
  Tool(table, 1201);
  EXPECT_EQ(table.GetKind(), kTypeFamily);
}

TEST_F(TableLayoutWindow, EachKindKeepsItsColumnSet) {
  CTableLayoutDlg& table = OpenTable();
  CGrid& grid = table.Grid();
  const int32_t first = PositionOf(table, P::kNameFirst);
  ASSERT_GT(first, 0);
  // Individuals: the first-name column moved to the front.
  grid.MoveColumn(first, 0);
  EXPECT_EQ(grid.ColumnAtPosition(0)->id, P::kNameFirst);
  // Families keep their own order.
  Tool(table, 1201);
  ASSERT_EQ(table.GetKind(), kTypeFamily);
  EXPECT_NE(grid.ColumnAtPosition(0)->id, P::kNameFirst);
  const int32_t familyFirst = grid.ColumnAtPosition(0)->id;
  grid.MoveColumn(1, 0);
  const int32_t familyMoved = grid.ColumnAtPosition(0)->id;
  EXPECT_NE(familyMoved, familyFirst);
  Tool(table, 1200);
  EXPECT_EQ(grid.ColumnAtPosition(0)->id, P::kNameFirst);
  Tool(table, 1201);
  EXPECT_EQ(grid.ColumnAtPosition(0)->id, familyMoved);

  // Written with the settings under the collections' names.
  Tool(table, 1200);
  Tool(table, 1201);
  CTableLayoutDlg::WriteColumnSets();
  TextBuffer bytes;
  ASSERT_TRUE(ReadTableLayoutColumns("Individuals", bytes));
  EXPECT_GT(bytes.GetLength(), 8);
  ASSERT_TRUE(ReadTableLayoutColumns("Families", bytes));

  // A damaged set gives the kind's default columns (the ID first).
  ASSERT_EQ(WriteTableLayoutColumns("Individuals", "\x07garbage", 8), 0u);
  table.Close();  // hides: the window stays with the document
  EXPECT_FALSE(table.IsShown());
  EXPECT_EQ(CTableLayoutDlg::Find(*doc), &table);
  CloseDocumentToolWindows(*doc);
  testsupport::PumpEvents(100);
  CTableLayoutDlg::ReloadColumnSets();
  CTableLayoutDlg& again = OpenTable();
  EXPECT_EQ(again.Grid().ColumnAtPosition(0)->id, P::kID);
  EXPECT_GT(again.Grid().GetRowCount(), 0);
}

TEST_F(TableLayoutWindow, DeletingRowsIsOneUndoStep) {
  CTableLayoutDlg& table = OpenTable();
  const int32_t people = CountOf(kTypeIndividual);
  ASSERT_GE(people, 6);
  // Three rows selected as a user does: a click, then shift and ctrl clicks.
  table.GridWindow().SetCurCell(1, 0, 0);
  table.GridWindow().SetCurCell(3, 0, kGridMoveExtend);
  EXPECT_EQ(table.Grid().GetSelectionCount(), 3);
  std::vector<IRuntimeObject*> rows = table.RowObjects();
  const int32_t before = Steps();
  Tool(table, kTableDeleteRows);
  testsupport::PumpEvents(100);
  EXPECT_EQ(CountOf(kTypeIndividual), people - 3);
  EXPECT_EQ(table.Grid().GetRowCount(), people - 3);
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_EQ(UndoName(), u"Delete Individuals");
  // Undo brings all three back, in one step.
  Tool(table, kTableUndo);
  testsupport::PumpEvents(100);
  EXPECT_EQ(CountOf(kTypeIndividual), people);
  EXPECT_EQ(table.Grid().GetRowCount(), people);

  // Hide takes rows off the list, never out of the document.
  table.GridWindow().SetCurCell(0, 0, 0);
  const int32_t position = doc->Global().History().GetPosition();
  Tool(table, kTableHideRows);
  EXPECT_EQ(table.Grid().GetRowCount(), people - 1);
  EXPECT_EQ(CountOf(kTypeIndividual), people);
  EXPECT_EQ(doc->Global().History().GetPosition(), position);
}

TEST_F(TableLayoutWindow, PasteAndEraseAreOneStepEachAndEscapeLeavesTheDocument) {
  CTableLayoutDlg& table = OpenTable();
  const int32_t column = PositionOf(table, P::kNameLast);
  ASSERT_GE(column, 0);
  const std::vector<IRuntimeObject*> rows = table.RowObjects();
  ASSERT_GE(rows.size(), 4u);
  std::vector<std::u16string> original;
  for (IRuntimeObject* row : rows) original.push_back(Property(row, P::kNameLast));

  // Three names pasted down the column: one step.
  table.GridWindow().SetCurCell(0, column, 0);
  const int32_t before = Steps();
  EXPECT_EQ(table.Grid().PasteText(u"Alpha\r\nBeta\r\nGamma"), 3);
  testsupport::PumpEvents(50);
  EXPECT_EQ(Property(rows[0], P::kNameLast), u"Alpha");
  EXPECT_EQ(Property(rows[2], P::kNameLast), u"Gamma");
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_EQ(UndoName(), u"Paste");
  EXPECT_FALSE(table.IsOperationRunning());

  // Erase column from the second row down: one step.
  EXPECT_GT(table.Grid().EraseColumn(1, column), 0);
  testsupport::PumpEvents(50);
  EXPECT_EQ(Steps(), before + 2);
  EXPECT_EQ(UndoName(), u"Erase Column");
  EXPECT_EQ(Property(rows[0], P::kNameLast), u"Alpha");
  EXPECT_EQ(Property(rows[3], P::kNameLast), u"");

  // Escape held from the first cell on: nothing of the paste stays.
  std::vector<std::u16string> now;
  for (IRuntimeObject* row : rows) now.push_back(Property(row, P::kNameLast));
  table.Grid().isEscapeHeld = [] { return true; };
  table.GridWindow().SetCurCell(0, column, 0);
  table.Grid().PasteText(u"X1\r\nX2\r\nX3");
  testsupport::PumpEvents(50);
  EXPECT_TRUE(table.Grid().EscapeStopped());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Property(rows[i], P::kNameLast), now[i]) << i;
  EXPECT_EQ(Steps(), before + 2);
  table.Grid().isEscapeHeld = nullptr;

  // Undo twice: the names as they were.
  Tool(table, kTableUndo);
  Tool(table, kTableUndo);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Property(rows[i], P::kNameLast), original[i]) << i;
}

TEST_F(TableLayoutWindow, HistoryAndFindResultsHoldObjectsByIdentity) {
  CTableLayoutDlg& table = OpenTable();
  const std::vector<IRuntimeObject*> rows = table.RowObjects();
  ASSERT_GE(rows.size(), 5u);
  // The find results: three people, then one more, then one less.
  PtrArray three, one;
  for (int i = 0; i < 3; ++i) three.Add(rows[static_cast<size_t>(i)]);
  one.Add(rows[4]);
  table.SetFindResults(three);
  EXPECT_TRUE(table.IsFindResultsMode());
  EXPECT_EQ(table.Grid().GetRowCount(), 3);
  EXPECT_TRUE(table.Toolbar()->GetToolState(kCmdTableLayoutFindResults));
  table.AppendFindResults(one);
  table.AppendFindResults(one);
  EXPECT_EQ(table.Grid().GetRowCount(), 4) << "appended once";
  PtrArray first;
  first.Add(rows[0]);
  table.SubtractFindResults(first);
  EXPECT_EQ(table.Grid().GetRowCount(), 3);
  testsupport::SaveScreenshot(table, "TableLayoutFindResults");

  // A jump to an object outside the results leaves the results.
  ASSERT_TRUE(table.GoToObject(rows[2], 0));
  EXPECT_TRUE(table.IsFindResultsMode());
  ASSERT_TRUE(table.GoToObject(rows[3], 0));
  EXPECT_FALSE(table.IsFindResultsMode());
  EXPECT_EQ(table.Grid().GetCurData(), reinterpret_cast<uintptr_t>(rows[3]));

  // A result deleted in the diagram leaves the list.
  table.ShowFindResults(true);
  const int32_t listed = table.Grid().GetRowCount();
  PtrArray gone;
  gone.Add(rows[1]);
  doc->Global().DeleteObjects(gone, view);
  testsupport::PumpEvents(100);
  EXPECT_EQ(table.Grid().GetRowCount(), listed - 1);
  EXPECT_FALSE(GetFindResults(doc->Global()).Contains(doc->Global(), rows[1]));

  // History: the back and forward buttons follow the visits; a visited
  // object deleted since is dropped, never reached.
  TableLayoutHistory history;
  history.Record(rows[0], kTypeIndividual, 0);
  history.Record(rows[1], kTypeIndividual, 0);
  history.Record(rows[2], kTypeIndividual, 0);
  EXPECT_FALSE(history.CanForward());
  history.DropGone(doc->Global());
  EXPECT_EQ(history.Size(), 2);
  const TableLayoutHistory::Entry* back = history.Back();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->object, rows[0]);
  EXPECT_FALSE(history.CanBack());
  EXPECT_TRUE(history.CanForward());
}

TEST_F(TableLayoutWindow, TheFindDialogOpensItsResultsInTheTable) {
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([](wxDialog& dialog) {
    auto* find = dynamic_cast<CFindDialog*>(&dialog);
    ASSERT_NE(find, nullptr);
    find->TextCombo()->SetTextW(u"*");
    testsupport::PumpEvents(20);
    wxWindow* button = dialog.FindWindow(wxID_OK);
    ASSERT_NE(button, nullptr);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ok);
    testsupport::PumpEvents(50);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  Menu(kCmdFind, 200);
  CTableLayoutDlg* table = CTableLayoutDlg::Find(*doc);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsShown());
  EXPECT_TRUE(table->IsFindResultsMode());
  EXPECT_GT(table->Grid().GetRowCount(), 0);
}

// Where a user finds the tools of the table's toolbar: the pointer moves
// along the toolbar's middle, and the toolbar says which tool it entered;
// each tool's place is the middle of the stretch where it was the one.
struct TableToolWatch {
  int entered = -2;
  void OnEnter(wxCommandEvent& event) {
    event.Skip();
    entered = event.GetInt();
  }
};

std::map<int, wxPoint> TableToolPlaces(wxToolBar& bar) {
  TableToolWatch watch;
  bar.Bind(wxEVT_TOOL_ENTER, &TableToolWatch::OnEnter, &watch);
  const wxRect r = bar.GetScreenRect();
  const int y = r.y + r.height / 2;
  wxUIActionSimulator hand;
  std::map<int, std::pair<int, int>> stretches;
  for (int x = r.x + 1; x < r.GetRight(); x += 3) {
    hand.MouseMove(x, y);
    testsupport::PumpUntil([&] { return wxGetMousePosition() == wxPoint(x, y); }, 2000);
    testsupport::PumpEvents(5);
    if (watch.entered < 0) continue;
    auto [it, added] = stretches.try_emplace(watch.entered, x, x);
    if (!added) it->second.second = x;
  }
  bar.Unbind(wxEVT_TOOL_ENTER, &TableToolWatch::OnEnter, &watch);
  std::map<int, wxPoint> places;
  for (const auto& [id, stretch] : stretches) places[id] = wxPoint((stretch.first + stretch.second) / 2, y);
  return places;
}

void ClickAt(const wxPoint& at) {
  wxUIActionSimulator hand;
  hand.MouseMove(at);
  testsupport::PumpUntil([&] { return wxGetMousePosition() == at; }, 2000);
  hand.MouseClick();
}

// Again, More and Less each open the Find dialog in their own mode: "again"
// searches within the previous results, "more" appends to them, "less"
// subtracts from them; the plain Find opens as the Find command does.
TEST_F(TableLayoutWindow, TheFindVariantsOpenTheFindDialogInTheirOwnMode) {
  CTableLayoutDlg& table = OpenTable();
  const std::vector<IRuntimeObject*> rows = table.RowObjects();
  ASSERT_GE(rows.size(), 5u);
  PtrArray three;
  for (int i = 0; i < 3; ++i) three.Add(rows[static_cast<size_t>(i)]);
  table.SetFindResults(three);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return table.Toolbar()->GetToolEnabled(kTableFindAgain); }));
  table.Raise();
  const std::map<int, wxPoint> places = TableToolPlaces(*table.Toolbar());

  // Where the others search is the Find command's choice (the selection,
  // the ZarqMap or the document); only "again" takes the results.
  const struct {
    int tool;
    bool withinResults;
    int32_t result;
    const char* name;
  } cases[] = {
      {kTableFind, false, kFindResultNewId, "Find"},
      {kTableFindAgain, true, kFindResultNewId, "Again"},
      {kTableFindMore, false, kFindResultAppendId, "More"},
      {kTableFindLess, false, kFindResultSubtractId, "Less"},
  };
  const auto checked = [](wxDialog& dialog, int32_t id) {
    auto* button = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
    return button && button->GetValue();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ModalDialogs dialogs;
    bool seen = false;
    int32_t scope = 0;
    int32_t result = 0;
    dialogs.Queue([&](wxDialog& dialog) {
      seen = dynamic_cast<CFindDialog*>(&dialog) != nullptr;
      for (int32_t id : {kFindScopeDocumentId, kFindScopePageId, kFindScopeSelectionId, kFindScopeResultsId})
        if (checked(dialog, id)) scope = id;
      for (int32_t id : {kFindResultNewId, kFindResultAppendId, kFindResultSubtractId})
        if (checked(dialog, id)) result = id;
      testsupport::SaveScreenshot(dialog, std::string("TableFindVariant") + c.name);
      dialog.EndModal(wxID_CANCEL);
    });
    ASSERT_EQ(places.count(c.tool), 1u) << "the pointer met the tool";
    ClickAt(places.at(c.tool));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return seen; }, 20000)) << "the click opened the Find dialog";
    EXPECT_NE(scope, 0);
    EXPECT_EQ(scope == kFindScopeResultsId, c.withinResults);
    EXPECT_EQ(result, c.result);
  }

  // "Again" finds within the three: everything found there is the new list,
  // never the whole document.
  testsupport::ModalDialogs dialogs;
  bool searched = false;
  dialogs.Queue([&](wxDialog& dialog) {
    auto* find = dynamic_cast<CFindDialog*>(&dialog);
    ASSERT_NE(find, nullptr);
    find->TextCombo()->SetTextW(u"*");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog.FindWindow(wxID_OK));
    dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    searched = true;
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  ClickAt(places.at(kTableFindAgain));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return searched; }, 20000));
  PtrArray found;
  GetFindResults(doc->Global()).GetObjects(doc->Global(), found);
  ASSERT_EQ(found.GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_GE(found.Find(rows[static_cast<size_t>(i)]), 0) << i;
  EXPECT_TRUE(table.IsFindResultsMode());
  EXPECT_EQ(table.Grid().GetRowCount(), 3);
}

TEST_F(TableLayoutWindow, ListsAHundredThousandIndividualsToTheLast) {
  // The people are added to the open document as a generator would, on a
  // page of their own, each in a place of its own.
  SetAppFlags(GetAppFlags() | kAppFlagNoAutoProblemSpotter);
  CGlobal& global = doc->Global();
  CZarqMap* page = global.AddPage(1, u"Many");
  ASSERT_NE(page, nullptr);
  const int32_t pageIndex = global.Pages().GetIndexOf(page);
  constexpr int kPeople = 100000;
  PtrArray added;
  for (int i = 0; i < kPeople; ++i) {
    auto* person = new CIndividual;
    person->SetIdText(("\xFE" "T" + std::to_string(i + 1)).c_str());
    person->SetPageIndex(pageIndex);
    person->MoveTo((i % 300) * 60, (i / 300) * 60);
    global.SetPropertyFromText(*person, P::kNameFirst, ("\xFE" "Person " + std::to_string(i + 1)).c_str());
    added.Add(person);
  }
  global.AddList(added);
  global.ContentChanged(false);
  const int32_t total = CountOf(kTypeIndividual);
  ASSERT_GE(total, kPeople);
  CTableLayoutDlg& table = OpenTable();
  EXPECT_EQ(table.Grid().GetRowCount(), total);
  // Ctrl+Page Down: the last row, scrolled into sight.
  Key(table, WXK_PAGEDOWN, false, true);
  table.GridWindow().Update();
  testsupport::PumpEvents(100);
  EXPECT_EQ(table.Grid().GetCurRow(), total - 1);
  EXPECT_EQ(table.Grid().GetCurData(), reinterpret_cast<uintptr_t>(table.RowObjects().back()));
  EXPECT_GE(table.Grid().GetFirstVisibleRow() + table.GridWindow().PageRows(), total - 1);
  EXPECT_EQ(CellText(table, total - 1, P::kNameFirst), Property(table.RowObjects().back(), P::kNameFirst));
  EXPECT_LE(table.GridWindow().PaintedRowCount(), 200) << "painting reads only the rows in sight";
  testsupport::SaveScreenshot(table, "TableLayoutLastOf100000");
}

// A cell editor left open while the user works in the diagram: the
// diagram's delete is a step of its own, which neither Escape nor Enter in
// the cell later takes back; Enter makes the cell's change one step more.
void TableLayoutWindow::CellLeftOpenWhileTheDiagramDeletes(int endKey) {
  CTableLayoutDlg& table = OpenTable();
  // Below the main window, so that both can be seen and pointed at.
  table.SetSize(0, 720, 1000, 460);
  const int32_t column = PositionOf(table, P::kNameFirst);
  ASSERT_GE(column, 0);
  UndoHistory& history = doc->Global().History();
  const auto Done = [this] { return Steps(); };
  struct Round {
    int key;          // ends the cell's edit
    bool cellChanges;
  };
  {
    const Round round{endKey, endKey == WXK_RETURN};
    // Typing into the first row's first name.
    FocusTable(table);
    table.GridWindow().SetCurCell(0, column, 0);
    IRuntimeObject* edited = table.RowObjects()[0];
    const std::u16string name = Property(edited, P::kNameFirst);
    Typed("Zed");
    ASSERT_TRUE(table.Grid().IsEditing());
    EXPECT_FALSE(history.IsTransactionOpen()) << "an open editor holds no step";
    if (round.key == WXK_ESCAPE) { EXPECT_FALSE(testsupport::SaveScreenshot(table, "app-table-cell-open").empty()); }

    // Over to the diagram: a person who is not the row's is selected and
    // deleted with the Delete key.
    const int32_t people = CountOf(kTypeIndividual);
    const int32_t steps = Done();
    CIndividual* victim = nullptr;
    for (IRuntimeObject* row : table.RowObjects())
      if (row != edited && (victim = dynamic_cast<CIndividual*>(row)) != nullptr) break;
    ASSERT_NE(victim, nullptr);
    FocusDiagram();
    view->SelectObject(victim, false);
    // The diagram's Delete, as its pop-up menu hands it to the canvas.
    ContextCommand(57632);
    ASSERT_EQ(CountOf(kTypeIndividual), people - 1) << "the diagram's delete";
    EXPECT_EQ(Done(), steps + 1);
    EXPECT_FALSE(history.IsTransactionOpen());
    if (round.key == WXK_ESCAPE) { EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-table-diagram-delete").empty()); }

    // Back in the table, the cell's edit ends.
    FocusTable(table);
    ASSERT_TRUE(table.Grid().IsEditing()) << "the editor waited";
    if (CGridCellEditor* cell = table.Grid().GetEditor()) {
      if (wxWindow* window = ToWindow(cell->Window())) window->SetFocus();
      testsupport::PumpEvents(50);
    }
    Press(round.key);
    EXPECT_FALSE(table.Grid().IsEditing());
    EXPECT_EQ(CountOf(kTypeIndividual), people - 1) << "the delete stays";
    EXPECT_FALSE(history.IsTransactionOpen());
    EXPECT_EQ(Property(edited, P::kNameFirst), round.cellChanges ? u"Zed" : name);
    EXPECT_EQ(Done(), steps + (round.cellChanges ? 2 : 1));
    if (round.cellChanges) { EXPECT_EQ(UndoName().rfind(u"Edit Cell '", 0), 0u) << U16ToUtf8(UndoName()); }
    // Undo goes back one step at a time: the cell, then the delete.
    if (round.cellChanges) {
      Tool(table, kTableUndo);
      EXPECT_EQ(Property(edited, P::kNameFirst), name);
      EXPECT_EQ(CountOf(kTypeIndividual), people - 1);
    }
    Tool(table, kTableUndo);
    EXPECT_EQ(CountOf(kTypeIndividual), people);
    EXPECT_TRUE(history.CanRedo());
  }
}

TEST_F(TableLayoutWindow, ACellLeftOpenAndEscapedNeverTakesBackTheDiagramsDelete) {
  CellLeftOpenWhileTheDiagramDeletes(WXK_ESCAPE);
}

TEST_F(TableLayoutWindow, ACellLeftOpenAndEnteredIsAStepAfterTheDiagramsDelete) {
  CellLeftOpenWhileTheDiagramDeletes(WXK_RETURN);
}

// Deletes in the diagram before or while a cell of another row is edited,
// that row below the deleted one: Enter applies the edit to the row's
// person as one step. When the row's own person went, Enter says so and
// nothing changes.
TEST_F(TableLayoutWindow, ACellEditAfterADeleteInTheDiagramAppliesOrSaysWhy) {
  CTableLayoutDlg& table = OpenTable();
  table.SetSize(0, 720, 1000, 460);
  const int32_t column = PositionOf(table, P::kNameFirst);
  ASSERT_GE(column, 0);
  UndoHistory& history = doc->Global().History();
  struct Round {
    const char* what;
    bool editFirst;      // the editor opens before the delete
    bool deleteEdited;   // the row's own person is the one deleted
  } rounds[] = {
      {"deleted, then edited", false, false},
      {"edited, deleted, entered", true, false},
      {"the edited person deleted", true, true},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.what);
    ASSERT_GE(table.RowObjects().size(), 4u);
    CIndividual* victim = dynamic_cast<CIndividual*>(table.RowObjects()[0]);
    ASSERT_NE(victim, nullptr);
    IRuntimeObject* edited = round.deleteEdited ? victim : table.RowObjects()[2];
    const std::u16string name = Property(edited, P::kNameFirst);
    const int32_t people = CountOf(kTypeIndividual);
    const int32_t at = history.GetPosition();
    auto openEditor = [&] {
      FocusTable(table);
      const std::vector<IRuntimeObject*> rows = table.RowObjects();
      const auto at = std::find(rows.begin(), rows.end(), edited);
      ASSERT_NE(at, rows.end());
      table.GridWindow().SetCurCell(static_cast<int32_t>(at - rows.begin()), column, 0);
      Typed("Zed");
      ASSERT_TRUE(table.Grid().IsEditing());
    };
    if (round.editFirst) { ASSERT_NO_FATAL_FAILURE(openEditor()); }
    FocusDiagram();
    view->SelectObject(victim, false);
    ContextCommand(57632);
    ASSERT_EQ(CountOf(kTypeIndividual), people - 1);
    if (!round.editFirst) { ASSERT_NO_FATAL_FAILURE(openEditor()); }
    else FocusTable(table);
    if (CGridCellEditor* cell = table.Grid().GetEditor()) {
      if (wxWindow* window = ToWindow(cell->Window())) window->SetFocus();
      testsupport::PumpEvents(50);
    }
    MessageBoxRecorder boxes(IDOK);
    Press(WXK_RETURN);
    EXPECT_FALSE(table.Grid().IsEditing());
    EXPECT_FALSE(history.IsTransactionOpen());
    if (round.deleteEdited) {
      EXPECT_NE(UndoName().rfind(u"Edit Cell '", 0), 0u) << "no step for the edit";
      ASSERT_EQ(boxes.boxes().size(), 1u) << "the edit that cannot be made says why";
      EXPECT_NE(boxes.boxes()[0].text.find(u"deleted"), std::u16string::npos) << U16ToUtf8(boxes.boxes()[0].text);
    } else {
      EXPECT_TRUE(boxes.boxes().empty());
      EXPECT_EQ(Property(edited, P::kNameFirst), u"Zed");
      EXPECT_EQ(UndoName().rfind(u"Edit Cell '", 0), 0u) << U16ToUtf8(UndoName());
      // The cell's own step: undo takes it back and leaves the delete.
      Tool(table, kTableUndo);
      EXPECT_EQ(Property(edited, P::kNameFirst), name);
      EXPECT_EQ(CountOf(kTypeIndividual), people - 1);
    }
    testsupport::SaveScreenshot(table, std::string("app-table-edit-after-delete-") + (round.editFirst ? "open" : "later") +
                                           (round.deleteEdited ? "-own" : ""));
    // The delete taken back for the next round: the history stands where
    // the round began.
    Tool(table, kTableUndo);
    EXPECT_EQ(CountOf(kTypeIndividual), people);
    EXPECT_EQ(history.GetPosition(), at);
    testsupport::PumpEvents(50);
  }
}

// A document whose file cannot be written: every change the table offers
// is refused with the diagram's read-only message, and nothing changes.
TEST_F(TableLayoutWindow, AReadOnlyDocumentRefusesEveryChangeOfTheTable) {
  // The document again, from a file of mode 0444.
  {
    MessageBoxRecorder closing(IDNO);
    Menu(kCmdFileClose, 200);
  }
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_NE(editor->OpenDocumentFile(path), nullptr);
  testsupport::PumpEvents(200);
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  ASSERT_TRUE(view->IsReadOnly());
  CTableLayoutDlg& table = OpenTable();
  table.SetSize(0, 720, 1000, 460);
  const int32_t people = CountOf(kTypeIndividual);
  const int32_t rows = table.Grid().GetRowCount();
  ASSERT_GE(rows, 6);
  const int32_t steps = Steps();
  const int32_t position = doc->Global().History().GetPosition();
  const std::vector<IRuntimeObject*> objects = table.RowObjects();
  const int32_t column = PositionOf(table, P::kNameLast);
  ASSERT_GE(column, 0);
  std::vector<std::u16string> names;
  for (IRuntimeObject* row : objects) names.push_back(Property(row, P::kNameLast));
  MessageBoxRecorder boxes(IDOK);
  const std::string refusal = U16ToUtf8(FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0)));
  size_t seen = 0;
  auto refusedOnce = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(boxes.boxes().size(), seen + 1) << "one read-only message";
    if (boxes.boxes().size() > seen) { EXPECT_EQ(boxes.LastText(), refusal); }
    seen = boxes.boxes().size();
    EXPECT_EQ(CountOf(kTypeIndividual), people);
    EXPECT_EQ(table.Grid().GetRowCount(), rows);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(doc->Global().History().GetPosition(), position);
    EXPECT_FALSE(doc->Global().History().IsTransactionOpen());
    EXPECT_FALSE(table.Grid().IsEditing());
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(Property(objects[i], P::kNameLast), names[i]) << i;
  };

  // Three rows selected and Shift+Delete.
  FocusTable(table);
  table.GridWindow().SetCurCell(1, 0, 0);
  table.GridWindow().SetCurCell(3, 0, kGridMoveExtend);
  ASSERT_EQ(table.Grid().GetSelectionCount(), 3);
  Tool(table, kTableDeleteRows);
  refusedOnce("rows deleted");
  table.GridWindow().SetCurCell(1, 0, 0);
  // Two cells pasted with Ctrl+V.
  {
    wxClipboardLocker locker;
    ASSERT_TRUE(!!locker);
    wxTheClipboard->SetData(new wxTextDataObject("Alpha\nBeta"));
  }
  table.GridWindow().SetCurCell(0, column, 0);
  Press('V', wxMOD_CONTROL);
  refusedOnce("cells pasted");
  // A name typed into a cell.
  table.GridWindow().SetCurCell(0, column, 0);
  Typed("Q");
  refusedOnce("a cell typed into");
  // The column erased, the rows' properties, undo.
  EXPECT_EQ(table.Grid().EraseColumn(0, column), 0);
  refusedOnce("a column erased");
  table.ShowSelectedProperties();
  refusedOnce("properties");
  Tool(table, kTableUndo);
  refusedOnce("undo");
  EXPECT_FALSE(testsupport::SaveScreenshot(table, "app-table-read-only").empty());
  chmod(path.c_str(), 0644);
}

}  // namespace
