// The grid window under X, driven as a user drives it: keys and clicks from
// the window system's input simulator, the result read from the grid, and
// screenshots of what was shown.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "controls/DataTip.h"
#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "controls/grid/Grid.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/drawn/BitmapStrip.h"
#include "foundation/services/ControlSeam.h"
#include "foundation/text/PackedText.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Appends a column with a number for its owner. Each field filled in below needs its bit in the
// mask to be taken over.
int32_t AddGridColumn(CGrid& grid, const char* header, uint32_t flags, uint32_t width, int32_t id = 0) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags | kGridColDescWidth | kGridColDescHeader | kGridColDescId;
  desc.id = id;
  desc.flagsValue = flags;
  desc.flagsMask = 0x0FFFFFFF;
  desc.widthWord = width;
  desc.header = header;
  return grid.InsertColumn(-1, &desc);
}

// The texts are taken by value because the closing null pointer that GridAddRowTexts needs is
// appended to them.
void AddGridRow(CGrid& grid, std::vector<const char*> texts, uintptr_t data) {
  texts.push_back(nullptr);
  GridAddRowTexts(grid, texts.data(), data);
}

// A filter that lets every row pass: only its mark shows.
class PassAll final : public GridFilter {
 public:
  bool TestRow(const CGrid&, const GridRow&, const GridColumn&) const override { return true; }
};

// Builds a frame with a button, the grid and a text field for each test. The controls are created
// in this order because it is also the order in which Tab visits them.
class GridWindowUi : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The base class may skip the test. No window is created then, and the null frame tells
    // TearDown that there is nothing to destroy.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "Grid", wxPoint(20, 20), wxSize(720, 420));
    panel = new wxPanel(frame);
    before = new wxButton(panel, wxID_ANY, "Before");
    grid = new CGridWindow(panel, 7001, 0, nullptr, wxDefaultPosition, wxSize(680, 300));
    after = new wxTextCtrl(panel, 7002, "");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(before, 0, wxALL, 4);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 4);
    sizer->Add(after, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    frame->Show();
    frame->Raise();
    PumpEvents(100);
  }
  void TearDown() override {
    // Destroying the frame takes its child windows along. A top-level window is deleted from the
    // event loop, hence the events pumped afterwards.
    if (frame) frame->Destroy();
    PumpEvents(20);
  }
  CGrid& Model() { return grid->Grid(); }
  // Brings the keyboard to the grid before keys are sent. Tests call it again when the focus has
  // gone elsewhere.
  void Focus() {
    frame->Raise();
    // Without a window manager the keyboard follows the pointer.
    // On a loaded machine the pointer and the focus arrive late; keys sent
    // before would go to no window.
    const wxPoint to = grid->GetScreenRect().GetPosition() + wxPoint(30, 5);
    wxUIActionSimulator().MouseMove(to);
    // The wait ends as soon as the pointer has arrived and gives up after 50 rounds, so a missing
    // pointer cannot hang the test.
    for (int i = 0; i < 50 && wxGetMousePosition() != to; ++i) PumpEvents(10);
    PumpEvents(30);
    grid->SetFocus();
    for (int i = 0; i < 50 && wxWindow::FindFocus() != grid; ++i) PumpEvents(10);
    PumpEvents(60);
  }
  // Sends one key through the window system and lets the events run, so the caller can read the
  // grid's new state straight away.
  void Key(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    PumpEvents(40);
  }
  // The screen point of a cell's middle (display position).
  wxPoint CellPoint(int32_t row, int32_t position) {
    // Widths may still be waiting for a layout, and the sum below needs the final ones.
    grid->UpdateLayout();
    int32_t left = -Model().GetScrollX();
    // Adds up the visible columns before the wanted one, starting from the scrolled-out width.
    // Hidden columns keep a width but take no room.
    for (int32_t p = 0; p < position; ++p)
      if (!Model().ColumnAtPosition(p)->IsHidden()) left += Model().ColumnAtPosition(p)->width;
    const int32_t width = Model().ColumnAtPosition(position)->width;
    int32_t x = left + width / 2;
    // In a right-to-left grid the columns run from the right edge, so the x is mirrored within the
    // canvas.
    if (grid->IsRightToLeft()) x = grid->Canvas()->GetClientSize().x - 1 - x;
    // Rows count from the first visible one below the header. With a header of 16 and rows of 17,
    // row 3 of an unscrolled grid has its middle at 16 + 51 + 8 = 75. The row must be in view for
    // the point to be of use.
    const int32_t y = grid->HeaderHeight() + (row - Model().GetFirstVisibleRow()) * grid->RowHeight() + grid->RowHeight() / 2;
    return grid->Canvas()->ClientToScreen(wxPoint(x, y));
  }
  // A simulated click acts where the pointer is, so the move has to be processed before the button
  // goes down.
  void Click(wxPoint at, int button = wxMOUSE_BTN_LEFT) {
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpEvents(30);
    sim.MouseClick(button);
    PumpEvents(60);
  }

  // Plain pointers, since the windows belong to their parents and go with the frame.
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  wxButton* before = nullptr;
  CGridWindow* grid = nullptr;
  wxTextCtrl* after = nullptr;
};

TEST_F(GridWindowUi, ArrowsEndHomeAndCtrlJumpsOverEmptyCells) {
  AddGridColumn(Model(), "Name", 0, 120);
  AddGridColumn(Model(), "Place", 0, 120);
  AddGridColumn(Model(), "Year", kGridColHidden, 60);
  AddGridColumn(Model(), "Note", 0, 120);
  // The empty cells decide the jumps: \"Name\" has text in rows 0, 3 and 5 only. Ctrl+Down from
  // row 0 therefore stops at 3 and 5, then falls through to the last row, 6.
  const std::vector<std::vector<const char*>> rows = {
      {"Anna", "Lyon", "", "a"}, {"", "Oslo", "", ""}, {"", "", "", ""}, {"Dora", "", "", "d"},
      {"", "Rome", "", ""},      {"Fay", "", "", "f"}, {"", "", "", ""},
  };
  for (size_t r = 0; r < rows.size(); ++r) AddGridRow(Model(), rows[r], r + 1);
  Focus();
  Model().SetCurrent(0, 0);

  // The position counts hidden columns too, so \"Note\" is at 3 although it is the third column
  // seen. Each step starts from the cell the step before ended in, so the order of the table
  // matters.
  struct Step {
    int key, modifiers;
    int32_t row, position;
  };
  const Step steps[] = {
      {WXK_DOWN, wxMOD_CONTROL, 3, 0},  // the next non-empty "Name" below
      {WXK_DOWN, wxMOD_CONTROL, 5, 0},
      {WXK_DOWN, wxMOD_CONTROL, 6, 0},  // none left: the last row
      {WXK_UP, wxMOD_CONTROL, 5, 0},
      {WXK_UP, wxMOD_CONTROL, 3, 0},
      {WXK_RIGHT, wxMOD_NONE, 3, 1},
      {WXK_RIGHT, wxMOD_NONE, 3, 3},  // the hidden column is passed over
      {WXK_LEFT, wxMOD_NONE, 3, 1},
      {WXK_END, wxMOD_NONE, 3, 3},    // to the last visible column
      {WXK_END, wxMOD_NONE, 6, 3},    // already there: to the last row
      {WXK_HOME, wxMOD_NONE, 6, 0},   // to the first column
      {WXK_HOME, wxMOD_NONE, 0, 0},   // already there: to the first row
      {WXK_RIGHT, wxMOD_CONTROL, 0, 1},  // the next non-empty cell to the right
      {WXK_PAGEDOWN, wxMOD_CONTROL, 6, 1},
      {WXK_PAGEUP, wxMOD_CONTROL, 0, 1},
      {WXK_UP, wxMOD_NONE, 0, 1},  // clamped at the top
  };
  int changes = 0;
  // Installed after the first SetCurrent, so that call is not counted. There are 16 steps and the
  // last one cannot move, which leaves 15 reports.
  Model().SetOwnerSink([&](GridNotify& n) {
    if (n.code == GN_CURCELLCHANGED) ++changes;
    return n.result;
  });
  for (const Step& s : steps) {
    Key(s.key, s.modifiers);
    EXPECT_EQ(Model().GetCurRow(), s.row) << "key " << s.key << " mod " << s.modifiers;
    EXPECT_EQ(Model().GetCurColumn(), s.position) << "key " << s.key << " mod " << s.modifiers;
  }
  EXPECT_EQ(changes, 15) << "every move but the one held at the top reported the new cell";
  // The sink refers to a local counter, and the grid lives on until TearDown, so it is taken out
  // here.
  Model().SetOwnerSink(nullptr);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-keys").empty());
}

TEST_F(GridWindowUi, TypeAheadCyclesOnARepeatedCharacter) {
  AddGridColumn(Model(), "Name", 0, 200);
  // \"Blue\" has a capital on purpose: typing b must find it, so the comparison ignores case.
  for (const char* name : {"apple", "banana", "berry", "cherry", "Blue", "bolt"}) AddGridRow(Model(), {name}, 1);
  Focus();
  Model().SetCurrent(0, 0);
  // b, b, b, b, b: each press the next row starting with b, round the end.
  for (int32_t expected : {1, 2, 4, 5, 1}) {
    Key('b');
    EXPECT_EQ(Model().GetCurRow(), expected);
  }
  wxMilliSleep(900);  // a pause starts a new text
  // The first key goes to \"cherry\" in row 3. The second extends the text to \"ch\", which still
  // matches that row, so the current row must stay and not move on.
  Key('c');
  Key('h');
  EXPECT_EQ(Model().GetCurRow(), 3) << "\"ch\": the longest shared prefix";
}

TEST_F(GridWindowUi, TabLeavesTheGridWithoutStyle4AndWalksEditableCellsWithIt) {
  AddGridColumn(Model(), "Name", kGridCellEdit << kGridColKindShift, 120);
  AddGridColumn(Model(), "Id", 0, 60);  // no editor: skipped
  AddGridColumn(Model(), "Place", kGridCellEdit << kGridColKindShift, 120);
  AddGridRow(Model(), {"Anna", "1", "Lyon"}, 1);
  AddGridRow(Model(), {"Ben", "2", "Oslo"}, 2);
  // The edit kind alone must have given the column its editor. The Tab walk below stops only at
  // columns that have one.
  ASSERT_NE(Model().ColumnAt(0)->editor, nullptr);
  Focus();
  Model().SetCurrent(0, 0);
  Key(WXK_TAB);
  EXPECT_EQ(wxWindow::FindFocus(), after) << "no style 4: Tab goes to the next control";
  EXPECT_EQ(Model().GetCurColumn(), 0);

  Model().SetStyle(kGridStyleTabCells, kGridStyleTabCells);
  // The Tab before has moved the focus to the text field, so the grid needs it back.
  Focus();
  struct Step {
    int modifiers;
    int32_t row, position;
  };
  // Tab from (0,0) skips the \"Id\" column to (0,2), goes on to the next row and ends at (1,2).
  // Shift+Tab retraces the way and crosses the row border backwards.
  for (const Step& s : {Step{wxMOD_NONE, 0, 2}, Step{wxMOD_NONE, 1, 0}, Step{wxMOD_NONE, 1, 2},
                        Step{wxMOD_SHIFT, 1, 0}, Step{wxMOD_SHIFT, 0, 2}}) {
    Key(WXK_TAB, s.modifiers);
    EXPECT_EQ(Model().GetCurRow(), s.row);
    EXPECT_EQ(Model().GetCurColumn(), s.position);
    EXPECT_EQ(wxWindow::FindFocus(), grid->Canvas()) << "style 4 keeps the focus";
  }
  // Past the last editable cell the focus moves on.
  Model().SetCurrent(1, 2);
  // Row 1, position 2 is the last cell with an editor, so the walk has nowhere left to go.
  Key(WXK_TAB);
  EXPECT_EQ(wxWindow::FindFocus(), after);
}

TEST_F(GridWindowUi, ClicksToggleWithStyle0x20000000AndARightClickKeepsTheSelection) {
  Model().SetStyle(kGridStyleMultiSelectCounted, kGridStyleMultiSelectCounted);
  AddGridColumn(Model(), "Name", 0, 200);
  // The row data is the index plus 1, and GetSelected returns data values: rows 1, 3 and 5 come
  // back as 2, 4 and 6.
  for (int i = 0; i < 8; ++i) AddGridRow(Model(), {"row"}, static_cast<uintptr_t>(i + 1));
  Focus();
  int opened = 0;
  // Takes the place of the menu on the screen, which would wait for the user. It looks at the menu
  // that was built and answers that nothing was picked.
  grid->showMenu = [&](wxMenu& menu, const wxPoint&) {
    ++opened;
    EXPECT_NE(menu.FindItem(GridMenuIdOf(kGridCmdClearSelection)), nullptr) << "rows are selected";
    return wxID_NONE;
  };
  Click(CellPoint(1, 0));
  Click(CellPoint(3, 0));
  Click(CellPoint(5, 0));
  std::vector<uintptr_t> selected;
  EXPECT_EQ(Model().GetSelected(&selected), 3);
  EXPECT_EQ(selected, (std::vector<uintptr_t>{2, 4, 6}));
  Click(CellPoint(3, 0));
  EXPECT_EQ(Model().GetSelected(&selected), 2) << "a second click toggles the row off";
  EXPECT_EQ(Model().GetSelectionCount(), 2);
  // The right click still moves the current row to 5, which is the start of the range for the
  // Shift+click below.
  Click(CellPoint(5, 0), wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(Model().GetSelected(&selected), 2) << "a right click on a selected row keeps the selection";
  EXPECT_EQ(Model().GetCurRow(), 5);
  EXPECT_EQ(opened, 1);
  // Shift+click extends from the current row.
  wxUIActionSimulator sim;
  sim.MouseMove(CellPoint(7, 0));
  PumpEvents(20);
  // Shift is pressed and released as a real key around the click, so the grid sees it as held.
  sim.KeyDown(WXK_SHIFT);
  sim.MouseClick();
  sim.KeyUp(WXK_SHIFT);
  PumpEvents(60);
  EXPECT_EQ(Model().GetSelected(&selected), 4);
  // Rows 5 to 7 are joined to the selection and row 1 stays in it, which gives the data values 2,
  // 6, 7 and 8.
  EXPECT_EQ(selected, (std::vector<uintptr_t>{2, 6, 7, 8}));
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-selection").empty());
}

TEST_F(GridWindowUi, HeaderPressSortsAndABorderDragResizes) {
  const int32_t name = AddGridColumn(Model(), "Name", 0, GridWidthWord(kGridWidthProportional, 100));
  AddGridColumn(Model(), "Place", 0, GridWidthWord(kGridWidthProportional, 50));
  for (const char* n : {"Cleo", "Anna", "Bert"}) AddGridRow(Model(), {n, "x"}, 1);
  Focus();
  grid->UpdateLayout();
  const int32_t before0 = Model().ColumnAt(0)->width;
  // A width above the value 100 shows that the room was really shared out. The drag below also
  // needs space to take away 40 pixels.
  ASSERT_GT(before0, 100) << "proportional columns share the width";
  const wxPoint header = grid->Canvas()->ClientToScreen(wxPoint(before0 / 2, grid->HeaderHeight() / 2));
  Click(header);
  TextBuffer scratch;
  // Sorting reorders the rows themselves, so row 0 now reads as the smallest name.
  EXPECT_EQ(std::string(Model().GetCellText(0, name, scratch)), "Anna");
  EXPECT_TRUE(Model().ColumnAt(0)->flags & kGridColSortedUp);
  wxMilliSleep(700);  // not a double click
  Click(header);
  EXPECT_EQ(std::string(Model().GetCellText(0, name, scratch)), "Cleo") << "a second press sorts descending";

  // Drag the first border 40 pixels left: every proportional column
  // becomes fixed, the dragged one at its new width.
  const wxPoint border = grid->Canvas()->ClientToScreen(wxPoint(before0 - 1, grid->HeaderHeight() / 2));
  wxUIActionSimulator sim;
  // Move, press, drag and release are each followed by pumped events, so that the grid handles
  // them as separate steps of one drag.
  sim.MouseMove(border);
  PumpEvents(30);
  sim.MouseDown();
  PumpEvents(30);
  sim.MouseMove(border + wxPoint(-40, 0));
  PumpEvents(30);
  sim.MouseUp();
  PumpEvents(60);
  // Mode bits of 0 mean a fixed width in pixels, so later layouts leave the dragged width alone.
  EXPECT_EQ((Model().ColumnAt(0)->widthWord & kGridWidthModeMask), 0u);
  EXPECT_EQ((Model().ColumnAt(1)->widthWord & kGridWidthModeMask), 0u) << "the other proportional column is fixed too";
  // Two pixels of tolerance allow for where exactly the border was grabbed.
  EXPECT_NEAR(Model().ColumnAt(0)->width, before0 - 40, 2);
  // SetColumnWidth returns the width it applied, not the one asked for.
  EXPECT_EQ(grid->SetColumnWidth(0, 9000), 4000) << "the clamp";
  const int32_t fit = grid->SetColumnWidth(0, -5);
  EXPECT_EQ(fit, grid->BestFitOf(*Model().ColumnAt(0)) + 5) << "negative: best fit of the texts";
}

TEST_F(GridWindowUi, ScrollingPaintsOnlyTheRowsThatCameIntoView) {
  AddGridColumn(Model(), "Row", 0, 200);
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("row " + std::to_string(i));
  for (int i = 0; i < 1000; ++i) AddGridRow(Model(), {names[static_cast<size_t>(i)].c_str()}, static_cast<uintptr_t>(i + 1));
  Focus();
  // Update paints at once, so the counts below belong to the call just before them and not to a
  // repaint still waiting.
  grid->Canvas()->Update();
  PumpEvents(50);
  ASSERT_TRUE(grid->VerticalBar()->IsShown());
  // The page depends on the size the sizer gave the grid, so the expectations use it and no fixed
  // number.
  const int32_t page = grid->PageRows();
  ASSERT_GT(page, 8);
  grid->Refresh();
  grid->Canvas()->Update();
  EXPECT_GE(grid->PaintedRowCount(), page) << "a whole repaint paints the page";
  grid->ScrollToRow(3);
  grid->Canvas()->Update();
  // Scrolling by three moves the picture already there and paints the rest. The upper limit of 5
  // fails if the whole page is painted again, the lower limit of 3 if new rows are left blank.
  EXPECT_LE(grid->PaintedRowCount(), 3 + 2) << "three rows came into view (and the partly shown ones beside them)";
  EXPECT_GE(grid->PaintedRowCount(), 3);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-scrolled").empty());
  EXPECT_EQ(Model().GetFirstVisibleRow(), 3);
  EXPECT_EQ(grid->VerticalBar()->GetThumbPosition(), 3);
  // The wheel: three lines a notch, upwards for a positive delta.
  grid->OnWheel(-120, 3);
  EXPECT_EQ(Model().GetFirstVisibleRow(), 6);
  grid->ScrollToRow(5000);
  EXPECT_EQ(Model().GetFirstVisibleRow(), 1000 - page) << "held to the last page";
  // Keys scroll the current row into view.
  Model().SetCurrent(0, 0);
  grid->ScrollToRow(0);
  Key(WXK_PAGEDOWN);
  Key(WXK_PAGEDOWN);
  // Each Page Down moves the current row by the model's own page, which need not equal the
  // window's page count.
  EXPECT_EQ(Model().GetCurRow(), 2 * Model().GetPageRows());
  // Together with the next check this places the current row between the first visible row and the
  // end of the page.
  EXPECT_LE(Model().GetFirstVisibleRow(), Model().GetCurRow());
  EXPECT_GT(Model().GetFirstVisibleRow() + page, Model().GetCurRow());
}

// Runs a real modal dialog, because only there can it be seen whether Escape is used up by the
// grid or passed on to the dialog.
TEST_F(GridWindowUi, EscapeReachesTheDialogUnlessRowsAreSelected) {
  auto* dialog = new wxDialog(frame, wxID_ANY, "Grid dialog", wxDefaultPosition, wxSize(400, 300));
  auto* inner = new CGridWindow(dialog, 7100, 0, nullptr, wxDefaultPosition, wxSize(380, 200));
  inner->Grid().SetStyle(kGridStyleMultiSelectCounted, kGridStyleMultiSelectCounted);
  AddGridColumn(inner->Grid(), "Name", 0, 200);
  for (int i = 0; i < 4; ++i) AddGridRow(inner->Grid(), {"row"}, static_cast<uintptr_t>(i + 1));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(inner, 1, wxEXPAND | wxALL, 4);
  sizer->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
  dialog->SetSizer(sizer);
  // Starts at a value no selection count can have, so a callback that never ran would fail the
  // test.
  int selectedAfterFirstEscape = -1;
  testsupport::ModalDialogs dialogs;
  wxTimer guard;
  // ShowModal blocks, so everything to be done with the open dialog is queued beforehand and runs
  // inside its event loop.
  dialogs.Queue([&](wxDialog& shown) {
    shown.Raise();
    inner->SetFocus();
    PumpEvents(50);
    // Puts a selection in place for the first Escape to clear.
    inner->Grid().SelectRows(1, nullptr, 0);
    // If Escape never reaches the dialog, this ends it after five seconds with another result, so
    // the test fails and does not hang.
    guard.Bind(wxEVT_TIMER, [&shown](wxTimerEvent&) {
      if (shown.IsModal()) shown.EndModal(wxID_ABORT);
    });
    guard.StartOnce(5000);
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);  // clears the selection; the dialog stays
    PumpEvents(60);
    // Read between the two key presses, while the dialog is still open.
    selectedAfterFirstEscape = inner->Grid().GetSelectionCount();
    keys.Char(WXK_ESCAPE);  // nothing selected: the dialog's
  });
  EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
  // The timer's handler refers to the dialog and must not fire once that is destroyed.
  guard.Stop();
  EXPECT_EQ(selectedAfterFirstEscape, 0);
  dialog->Destroy();
}

TEST_F(GridWindowUi, ContextMenusTranslatedByTheirKeys) {
  AddGridColumn(Model(), "Name", kGridCellEdit << kGridColKindShift, 200);
  AddGridColumn(Model(), "Id", 0, 60);
  AddGridRow(Model(), {"Anna", "1"}, 1);
  Model().SetCurrent(0, 0);
  // The menu is built without being shown, so its items can be looked up by command.
  std::unique_ptr<wxMenu> cell = grid->BuildCellMenu(0, 0);
  EXPECT_EQ(cell->FindItem(GridMenuIdOf(kGridCmdFind)), nullptr) << "an editable column offers Find & Replace";
  ASSERT_NE(cell->FindItem(GridMenuIdOf(kGridCmdFindReplace)), nullptr);
  // A doubled ampersand is how wxWidgets writes a literal one in a label, since a single one marks
  // the access key.
  EXPECT_EQ(cell->FindItem(GridMenuIdOf(kGridCmdFindReplace))->GetItemLabel(), "Find && Replace...");
  EXPECT_NE(cell->FindItem(GridMenuIdOf(kGridCmdCopyCell)), nullptr);
  EXPECT_EQ(cell->FindItem(GridMenuIdOf(kGridCmdSelectAll)), nullptr) << "no multiple selection";
  EXPECT_EQ(cell->FindItem(GridMenuIdOf(kGridCmdMoveUp)), nullptr) << "the owner did not agree to moves";
  EXPECT_EQ(cell->FindItem(GridMenuIdOf(kGridCmdDeleteRow)), nullptr);
  std::unique_ptr<wxMenu> header = grid->BuildHeaderMenu(1);
  ASSERT_NE(header->FindItem(GridMenuIdOf(kGridCmdMoveColumnLeft)), nullptr);
  EXPECT_TRUE(header->FindItem(GridMenuIdOf(kGridCmdMoveColumnLeft))->IsEnabled());
  EXPECT_FALSE(header->FindItem(GridMenuIdOf(kGridCmdMoveColumnRight))->IsEnabled()) << "no column on the right";
  EXPECT_NE(header->FindItem(GridMenuIdOf(kGridCmdFind)), nullptr) << "a read-only column gets Find";
  EXPECT_NE(header->FindItem(GridMenuIdOf(kGridCmdSortAscending)), nullptr);
  // A column without a comparison cannot be sorted.
  Model().ColumnAt(1)->compare = nullptr;
  // The menu reflects the column at the time it was built, so it has to be built again after the
  // change.
  header = grid->BuildHeaderMenu(1);
  EXPECT_EQ(header->FindItem(GridMenuIdOf(kGridCmdSortAscending)), nullptr);
  // Commands: hide, move, colour.
  grid->RunCommand(kGridCmdMoveColumnRight, 0, 0);
  EXPECT_EQ(Model().ColumnAtPosition(1)->number, 0);
  // After the move, position 1 is the column with number 0, so that is the one hidden.
  grid->RunCommand(kGridCmdHideColumn, 0, 1);
  EXPECT_TRUE(Model().ColumnAt(0)->IsHidden());
  grid->RunCommand(kGridCmdColourColumn, 0, 0);
  // As a COLORREF this is red 255 with green and blue at 220, a pale red. It lands on column
  // number 1, which is now at position 0.
  EXPECT_EQ(Model().ColumnAtPosition(0)->background, 0xDCDCFFu);
}

TEST_F(GridWindowUi, StandInsFillTheGrid) {
  // These functions take a window handle and not the grid, and find the grid behind it.
  GridEnsureColumns(ToHandle(grid), 2, 1);
  EXPECT_EQ(Model().GetColumnCount(), 2);
  EXPECT_TRUE(Model().ColumnAt(1)->flags & kGridColRightAligned);
  int data = 0;
  EXPECT_EQ(GridAddRowTexts(ToHandle(grid), {u"\u05D0 one", u"two"}, &data), 0);
  TextBuffer scratch;
  std::u16string text;
  // The text is stored packed, and converting it back shows that the Hebrew letter got through
  // unharmed.
  AppendPackedToWide(text, Model().GetCellText(0, 0, scratch));
  EXPECT_EQ(text, u"\u05D0 one");
  // The row data is the address itself, so nothing is copied from the variable.
  EXPECT_EQ(Model().GetRowData(0), reinterpret_cast<uintptr_t>(&data));
  // The handle of a button is a valid window but no grid, and is refused with -1.
  EXPECT_EQ(GridAddRowTexts(ToHandle(before), {u"x"}, nullptr), -1) << "not a grid";
}

TEST_F(GridWindowUi, ACutCellShowsItsWholeTextInTheDataTip) {
  AddGridColumn(Model(), "Name", 0, 80);
  AddGridRow(Model(), {"Cleo Marchetti-Rossi of the long name"}, 1);
  AddGridRow(Model(), {"Dora"}, 2);
  Focus();
  // Whether a tip appears depends on this probe. A fixed answer makes the test independent of
  // which application is in front, and the former probe is put back at the end.
  const ForegroundProbe previous = SetDataTipForegroundProbe([] { return true; });
  wxUIActionSimulator sim;
  sim.MouseMove(CellPoint(0, 0));
  PumpEvents(80);
  // LastTip is what the grid asked for and GetDataTipText what the tip window holds. Comparing
  // both shows on which side a failure lies.
  EXPECT_EQ(grid->LastTip().text, u"Cleo Marchetti-Rossi of the long name");
  EXPECT_EQ(GetDataTipText(), u"Cleo Marchetti-Rossi of the long name");
  EXPECT_TRUE(IsDataTipShown());
  sim.MouseMove(CellPoint(1, 0));
  PumpEvents(80);
  EXPECT_TRUE(grid->LastTip().text.empty()) << "a text that fits has no tip";
  HideDataTip();
  SetDataTipForegroundProbe(previous);
}

// Every cell kind, a filter mark, a sort arrow and a selection, in English
// and in Hebrew.
void FillShowcase(CGrid& grid, CBitmapStrip& images, bool hebrew) {
  // Set before any row is selected, since several rows are marked below.
  grid.SetStyle(kGridStyleMultiSelectCounted, kGridStyleMultiSelectCounted);
  const char* headers[] = {"Name", "Living", "Web page", "Sources", "Mark", "Place", "Born"};
  const char* hebrewHeaders[] = {"\xD7\xA9\xD7\x9D", "\xD7\x91\xD7\x97\xD7\x99\xD7\x99\xD7\x9D", "\xD7\x90\xD7\xAA\xD7\xA8",
                                 "\xD7\x9E\xD7\xA7\xD7\x95\xD7\xA8\xD7\x95\xD7\xAA", "\xD7\xA1\xD7\x99\xD7\x9E\xD7\x9F",
                                 "\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9D", "\xD7\xA0\xD7\x95\xD7\x9C\xD7\x93"};
  const char** h = hebrew ? hebrewHeaders : headers;
  // The seven widths add up to 660, so all columns find room in a grid 680 pixels wide.
  AddGridColumn(grid, h[0], kGridCellEdit << kGridColKindShift, 130);
  AddGridColumn(grid, h[1], kGridCellCheck << kGridColKindShift, 80);
  AddGridColumn(grid, h[2], kGridCellLink << kGridColKindShift, 130);
  AddGridColumn(grid, h[3], kGridCellMultiLink << kGridColKindShift, 110);
  AddGridColumn(grid, h[4], kGridCellImage << kGridColKindShift, 50);
  AddGridColumn(grid, h[5], kGridColReadOnly, 90);
  AddGridColumn(grid, h[6], kGridColRightAligned, 70);
  grid.ColumnAt(4)->imageList = &images;
  GridColumnDesc filter;
  // Only the filter bit is in the mask, so the read-only flag and width of column 5 stay as they
  // were.
  filter.mask = kGridColDescFilter;
  filter.filter = new PassAll;
  grid.SetColumn(5, &filter);
  if (hebrew) {
    AddGridRow(grid, {"\xD7\x99\xD7\x95\xD7\xA1\xD7\xA3 \xD7\x9B\xD7\x94\xD7\x9F", "1\xD7\x9B\xD7\x9F", "www.example.org",
                      "S1\tS2", "0", "\xD7\x97\xD7\x99\xD7\xA4\xD7\x94", "1901"}, 1);
    AddGridRow(grid, {"\xD7\xA9\xD7\xA8\xD7\x94 \xD7\x9C\xD7\x95\xD7\x99", "0\xD7\x9C\xD7\x90", "", "S3", "1",
                      "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D", "1923"}, 2);
  } else {
    // A check cell keeps its state in the first character and its label in the rest, so \"Tyes\"
    // is checked and labelled \"yes\". The tabs separate the parts of the \"Sources\" cell.
    AddGridRow(grid, {"Anna Lindqvist", "Tyes", "www.example.org", "S1\tS2\tS7", "0", "Uppsala", "1887"}, 1);
    AddGridRow(grid, {"Bert Okafor", "Nno", "", "S3", "1", "Lagos", "1923"}, 2);
  }
  // Index 7 lies beyond the two images, so the picture also shows an image cell that stays empty.
  AddGridRow(grid, {"Cleo Marchetti-Rossi of the long name", "1", "mailto:cleo@example.org", "", "7", "Verona", "1950"}, 3);
  AddGridRow(grid, {"Dora", "0", "", "S4", "1", "", "2001"}, 4);
  AddGridRow(grid, {"Emil", "Y", "", "", "0", "Graz", "1899"}, 5);
  // Sorting comes before SetCurrent, which goes by row index and would otherwise mark a cell that
  // moves afterwards.
  grid.Sort(0, 1);
  std::vector<uintptr_t> picked = {2, 4};
  grid.SelectRows(3, picked.data(), 2);
  grid.SetCurrent(2, 0);
}

TEST_F(GridWindowUi, ScreenshotsOfEveryCellKindInEnglishAndHebrew) {
  CBitmapStrip images;
  std::vector<uint32_t> pixels(32 * 16);
  // Draws two tiles of 16 by 16 side by side, each with a coloured square over pixels 3 to 12. The
  // first is green and the second red, and the pixels around them have an alpha of 0.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      pixels[static_cast<size_t>(y * 32 + x)] =
          (x % 16 > 2 && x % 16 < 13 && y > 2 && y < 13) ? (x < 16 ? 0xFF2E8B57 : 0xFFB22222) : 0;
  ASSERT_TRUE(images.LoadPixels(pixels, 32, 16, 2));
  FillShowcase(Model(), images, false);
  Focus();
  grid->Refresh();
  PumpEvents(80);
  EXPECT_TRUE(Model().ColumnAt(5)->flags & kGridColFilterActive);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-cells-english").empty());

  // Switched on before the second grid is constructed. The setting is not tied to this window, so
  // it is switched off again at the end to keep later tests left to right.
  SetRightToLeftLayout(true);
  auto* hebrewGrid = new CGridWindow(panel, 7003, 0, nullptr, wxDefaultPosition, wxSize(680, 300));
  // The sizer is given the new grid before the old one is destroyed, so it never lays out a dead
  // window.
  panel->GetSizer()->Replace(grid, hebrewGrid);
  grid->Destroy();
  // Model, Focus and CellPoint all go through this member, so from here on they serve the Hebrew
  // grid.
  grid = hebrewGrid;
  FillShowcase(Model(), images, true);
  ApplyRtlLayout(*frame);
  panel->Layout();
  Focus();
  grid->Refresh();
  PumpEvents(80);
  EXPECT_TRUE(grid->IsRightToLeft());
  // The first column is on the right: a click there makes it current.
  Click(CellPoint(3, 0));
  EXPECT_EQ(Model().GetCurColumn(), 0);
  // The first column is 130 pixels wide and starts at the right edge, so its middle must lie in
  // the right half of the canvas.
  EXPECT_GT(grid->Canvas()->ScreenToClient(CellPoint(3, 0)).x, grid->Canvas()->GetClientSize().x / 2);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-cells-hebrew").empty());
  SetRightToLeftLayout(false);
}

TEST_F(GridWindowUi, DropDownSizesItselfBesideItsAnchor) {
  auto* dropDown = new CGridDropDown(before);
  CGrid& list = dropDown->GridWindow().Grid();
  EXPECT_TRUE(list.IsDropDown());
  // With best fit the list's width follows from its texts, and the placement below has a content
  // width to work with.
  AddGridColumn(list, "Item", 0, kGridBestFitWidth);
  for (int i = 0; i < 40; ++i) AddGridRow(list, {"Choice of the list"}, static_cast<uintptr_t>(i + 1));
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // An anchor at the bottom right of the screen: the list opens above it
  // and ends inside the screen.
  const RECT anchor{screen.GetRight() - 60, screen.GetBottom() - 30, screen.GetRight() - 10, screen.GetBottom() - 10};
  // A word of 0 asks for no particular number of rows, so the count comes from the free height
  // beside the anchor.
  const GridDropDownPlace place = dropDown->SizeToContent(0, anchor);
  EXPECT_LE(place.rect.bottom, anchor.top) << "above the anchor";
  // GetRight is the last pixel inside the screen, while the right side of a RECT lies one beyond,
  // hence the 1.
  EXPECT_LE(place.rect.right, screen.GetRight() + 1);
  EXPECT_GE(place.rect.left, screen.GetLeft());
  EXPECT_TRUE(place.verticalBar);
  dropDown->Show();
  PumpEvents(60);
  // The computed place must also be where the window really appears.
  EXPECT_EQ(dropDown->GetScreenRect().GetTop(), place.rect.top);
  // Hovering selects.
  const wxPoint row2 = dropDown->GridWindow().Canvas()->ClientToScreen(
      wxPoint(20, dropDown->GridWindow().HeaderHeight() + dropDown->GridWindow().RowHeight() * 5 / 2));
  wxUIActionSimulator sim;
  // The point lies two and a half row heights below the header, which is the middle of row 2
  // counted from 0. No button is pressed.
  sim.MouseMove(row2);
  PumpEvents(60);
  EXPECT_EQ(list.GetCurRow(), 2);
  EXPECT_FALSE(SaveScreenshot(*dropDown, "grid-dropdown").empty());
  dropDown->Destroy();
}

}  // namespace
