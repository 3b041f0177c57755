// The grid's own dialogs under X, opened from the grid's menu commands and
// driven as a user drives them (clicks from the window system's input
// simulator, the dialogs' buttons), the results read from the target grid;
// screenshots in English and Hebrew.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/Combo.h"
#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridDialogs.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "tests/support/FakeLanguagePack.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SettingsWindowTest.h"
#include "tests/support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Reads one cell by row and column index, as UTF-8. A null from GetCellText leaves the result
// empty, so a check against "" can't tell a cell without text from an empty one. The scratch
// buffer is declared here so that it outlives the last use of packed.
std::string DialogsCell(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  std::u16string wide;
  if (const char* packed = grid.GetCellText(row, column, scratch)) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// Appends a column, so indexes follow the order of the calls. The mask names the descriptor fields
// that are filled in; every column gets the same description, which the column properties test
// reads back from the dialog's list.
void DialogsColumn(CGrid& grid, const char* header, uint32_t flags, uint32_t width, int32_t id) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags | kGridColDescWidth | kGridColDescHeader | kGridColDescId | kGridColDescDescription;
  desc.id = id;
  desc.flagsValue = flags;
  // The low 28 bits are set, so the top four bits of flagsValue lie outside the mask.
  desc.flagsMask = 0x0FFFFFFF;
  desc.widthWord = width;
  desc.header = header;
  desc.description = "About this column";
  grid.InsertColumn(-1, &desc);
}

// A user's click on a window of a dialog (its middle, or a point in it).
void ClickOn(wxWindow& window, wxPoint offset = wxPoint(-1, -1)) {
  const wxRect r = window.GetScreenRect();
  // A negative x alone selects the middle and y is not looked at then. A window of 100 by 20 at
  // (200, 300) is clicked at (250, 310); with the offset (8, 5) it would be (208, 305).
  const wxPoint at = offset.x < 0 ? r.GetPosition() + wxPoint(r.width / 2, r.height / 2) : r.GetPosition() + offset;
  wxUIActionSimulator sim;
  sim.MouseMove(at);
  // The move is pumped before the click so that the window under the pointer has seen the motion
  // first.
  PumpEvents(40);
  sim.MouseClick();
  PumpEvents(80);
}

// Sends the button's event straight to its handler, without the mouse, so it doesn't matter where
// the button lies on the screen. The assertion returns only from this function: after a wrong id
// the caller goes on, with the dialog still open.
void Press(wxDialog& dialog, int id) {
  wxWindow* button = dialog.FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
  PumpEvents(40);
}

// The middle of a cell of a grid window on the screen (display position).
wxPoint GridCellPoint(CGridWindow& grid, int32_t row, int32_t position, int32_t dx = -1) {
  // The widths and heights read below come from the layout, so it has to be current first. The
  // cell must be in view, as nothing here scrolls to it.
  grid.UpdateLayout();
  CGrid& model = grid.Grid();
  int32_t left = 0;
  // Adds up the widths of the visible columns before the position. In the grid made by Build,
  // position 2 starts at 120: the first column's 120 counts and the hidden second one is passed
  // over.
  for (int32_t p = 0; p < position; ++p)
    if (!model.ColumnAtPosition(p)->IsHidden()) left += model.ColumnAtPosition(p)->width;
  // dx counts from the column's starting edge and 0 is a valid value; only a negative dx means the
  // middle. For Year, 60 wide and starting at 120, the middle is 120 + 30 = 150.
  int32_t x = left + (dx >= 0 ? dx : model.ColumnAtPosition(position)->width / 2);
  // Columns run from the right edge in a mirrored grid. The extra 1 is there because pixels go
  // from 0 to width - 1: in a canvas 600 wide, 150 becomes 449.
  if (grid.IsRightToLeft()) x = grid.Canvas()->GetClientSize().x - 1 - x;
  // Rows are counted from the first visible one. With a header of 24, rows of 20 and row 1 at the
  // top, the middle of row 3 is 24 + 2 * 20 + 10 = 74.
  const int32_t y = grid.HeaderHeight() + (row - model.GetFirstVisibleRow()) * grid.RowHeight() + grid.RowHeight() / 2;
  return grid.Canvas()->ClientToScreen(wxPoint(x, y));
}

// Each test calls Build itself instead of getting the grid from SetUp, so that the Hebrew test can
// put its texts in place before a window exists. The grid's notifications are collected in codes,
// closed and resets while a dialog runs, and the tests read them there.
class GridDialogsUi : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    // The base class may have skipped the test. The body doesn't run then, but TearDown still
    // does, with frame null.
    if (IsSkipped()) return;
    // The editor maker is set for the whole process, not for one grid, so TearDown takes it away
    // again.
    SetGridEditorMaker(&MakeGridEditorWindow);
    // The history outlives a single grid. Without clearing it, the exact comparison of the history
    // in the Find test would depend on the tests run before.
    ClearGridFindHistory();
  }
  void Build(bool hebrew = false) {
    // Set before the first window is created; ApplyRtlLayout follows further down, when the frame
    // has all its children.
    SetRightToLeftLayout(hebrew);
    frame = new wxFrame(nullptr, wxID_ANY, "Grid dialogs", wxPoint(20, 20), wxSize(660, 300));
    auto* panel = new wxPanel(frame);
    // The panel is the parent and so owns the grid: destroying the frame destroys the grid too.
    grid = new CGridWindow(panel, 7401, 0, nullptr, wxDefaultPosition, wxSize(620, 240));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    // The four columns have the indexes 0 to 3 and the ids 1 to 4. ColumnAt and the cell functions
    // take an index, ColumnAtPosition a display position, and Order returns ids, so the numbers in
    // the checks differ by kind.
    DialogsColumn(Model(), hebrew ? "\xD7\xA9\xD7\x9D" : "Name", kGridColReadOnly, 120, 1);
    // Hidden and of width 0 at once: showing it has to give it a width, which the column
    // properties test checks.
    DialogsColumn(Model(), hebrew ? "\xD7\x9B\xD7\x99\xD7\xA0\xD7\x95\xD7\x99" : "Nickname", kGridColHidden, 0, 2);
    DialogsColumn(Model(), hebrew ? "\xD7\xA9\xD7\xA0\xD7\x94" : "Year", kGridColRightAligned, 60, 3);
    DialogsColumn(Model(), hebrew ? "\xD7\x94\xD7\xA2\xD7\xA8\xD7\x94" : "Note", kGridCellEdit << kGridColKindShift,
                  GridWidthWord(kGridWidthProportional, 100), 4);
    // The texts are chosen for the searches: Ben occurs twice, "anna maria" matches Anna only when
    // case is ignored, "Red wine" differs from red in case, and "red red" has two matches in one
    // cell.
    const char* rows[][4] = {{"Anna", "", "1887", "red apple"},
                             {"Ben", "", "1901", "green"},
                             {"anna maria", "", "1923", "red"},
                             {"Cara", "", "1950", "Red wine"},
                             {"Ben", "", "1960", "red red"}};
    for (int r = 0; r < 5; ++r) {
      // The list of texts ends with a null pointer, and the row's own data is r + 1, so 1 to 5.
      const char* texts[] = {rows[r][0], rows[r][1], rows[r][2], rows[r][3], nullptr};
      GridAddRowTexts(Model(), texts, static_cast<uintptr_t>(r + 1));
    }
    // The owner through the grid's event: it stores commits, has a default
    // layout to go back to, and records what it hears.
    grid->Bind(EVT_ZQ_GRID, [this](CGridEvent& event) {
      // The reference leads to the sender's own notification; only event.result carries an answer
      // back.
      GridNotify& n = *event.notify;
      codes.push_back(n.code);
      if (n.code == GN_ENDEDITCOMMIT) event.result = kGridEditStoreText;
      // The same code arrives in two meanings. With argA 1 it asks whether there is a default
      // layout, and the answer 1 goes with an enabled Reset Layout button; otherwise it is the
      // reset itself, and only that is counted.
      if (n.code == GN_RESETLAYOUT) {
        if (n.argA == 1) event.result = 1;
        else ++resets;
      }
      // Keeps how the dialog was closed: the first test expects 2 after Cancel and 1 after OK.
      if (n.code == GN_COLUMNPROPERTIESCLOSED) closed.push_back(n.argA);
    });
    if (hebrew) ApplyRtlLayout(*frame);
    frame->Show();
    frame->Raise();
    PumpEvents(100);
    // The pointer is put over the grid, near its top left corner, and the events are pumped before
    // the focus is set, so that the move is dealt with first.
    wxUIActionSimulator().MouseMove(grid->GetScreenRect().GetPosition() + wxPoint(30, 5));
    PumpEvents(30);
    grid->SetFocus();
    PumpEvents(60);
  }
  void TearDown() override {
    // frame is null when the test was skipped. Destroy only queues a frame for deletion, so the
    // pumping that follows lets it go while the editor maker is still set.
    if (frame) frame->Destroy();
    PumpEvents(20);
    SetGridEditorMaker(nullptr);
    // The layout direction is global as well; left on, it would mirror the windows of later tests.
    SetRightToLeftLayout(false);
    SettingsWindowTest::TearDown();
  }
  CGrid& Model() { return grid->Grid(); }
  // Lists ids in display order. Hidden columns are included, so there are always as many entries
  // as columns.
  std::vector<int32_t> Order() {
    std::vector<int32_t> out;
    for (int32_t p = 0; p < Model().GetColumnCount(); ++p) out.push_back(Model().ColumnAtPosition(p)->id);
    return out;
  }
  // Reads by column index, so moving columns on the screen doesn't change what it returns; entries
  // are in the current row order.
  std::vector<std::string> NoteColumn() {
    std::vector<std::string> out;
    for (int32_t r = 0; r < Model().GetRowCount(); ++r) out.push_back(DialogsCell(Model(), r, 3));
    return out;
  }

  wxFrame* frame = nullptr;
  CGridWindow* grid = nullptr;
  // Every notification code in the order heard, over the whole test and not per dialog.
  std::vector<int32_t> codes;
  std::vector<intptr_t> closed;
  // Counts real resets; the question whether a default layout exists is left out.
  int resets = 0;
};

// Goes through the dialog twice on one grid: the first round changes visibility, order and a width
// and is cancelled, the second resets, hides a column and is accepted. The second relies on the
// first having restored the layout.
TEST_F(GridDialogsUi, ColumnPropertiesShowsAndMovesAtOnceAndCancelRestoresEverything) {
  Build();
  // Makes the computed widths valid before Year's is remembered for the comparison after Cancel.
  grid->UpdateLayout();
  const std::vector<int32_t> order = Order();
  const int32_t yearWidth = Model().ColumnAt(2)->width;
  testsupport::ModalDialogs dialogs;
  // Queued before the command, since a modal dialog holds RunCommand until it closes. The function
  // therefore works on the open dialog and has to end by closing it.
  dialogs.Queue([&](wxDialog& dialog) {
    // A cast to a reference throws when another dialog has opened, so the checks below can't run
    // on the wrong one.
    auto& properties = dynamic_cast<CGridColumnPropertiesDialog&>(dialog);
    CGridWindow& list = properties.GridWindow();
    CGrid& rows = list.Grid();
    EXPECT_EQ(dialog.GetTitle(), "Column Properties");
    EXPECT_TRUE(Model().IsDialogOpen(kGridDialogColumnProperties));
    EXPECT_EQ(Model().Dispatch(GM_ISDIALOGOPEN, 0, 0), 1);
    ASSERT_EQ(rows.GetRowCount(), 4);
    // The list has a row for each target column, the hidden one included, so Year at display
    // position 2 is row 2.
    EXPECT_EQ(rows.GetCurRow(), 2) << "the column asked for is current";
    // The list's columns by index: 0 shown or not, 1 name, 2 second name, 3 width, 4 description.
    EXPECT_EQ(DialogsCell(rows, 0, 0), "Y");
    EXPECT_EQ(DialogsCell(rows, 1, 0), "N");
    EXPECT_EQ(DialogsCell(rows, 1, 1), "Nickname");
    EXPECT_EQ(DialogsCell(rows, 0, 3), "120");
    EXPECT_EQ(DialogsCell(rows, 3, 3), "100 prop");
    EXPECT_EQ(DialogsCell(rows, 3, 4), "About this column");
    EXPECT_TRUE(rows.ColumnAt(2)->IsHidden()) << "no second names, no column for them";
    EXPECT_TRUE(dialog.FindWindow(kGridResetLayout)->IsEnabled());
    // Its own menus: no Column Properties in the header's, no Paste.
    EXPECT_EQ(list.BuildHeaderMenu(1)->FindItem(GridMenuIdOf(kGridCmdColumnProperties)), nullptr);
    EXPECT_EQ(list.BuildCellMenu(0, 1)->FindItem(GridMenuIdOf(kGridCmdPaste)), nullptr);

    // A click on the hidden column's box shows it, 50 pixels wide since it
    // had no width.
    ClickOn(*list.Canvas(), list.Canvas()->ScreenToClient(GridCellPoint(list, 1, 0, 8)));
    EXPECT_FALSE(Model().ColumnAt(1)->IsHidden());
    // The low part 0x32 is 50, the width checked next; comparing the whole word also fixes the
    // bits above it.
    EXPECT_EQ(Model().ColumnAt(1)->widthWord, 0x10000032u);
    EXPECT_EQ(Model().ColumnAt(1)->width, 50);
    // Year, made current by a click, moves first at once.
    ClickOn(*list.Canvas(), list.Canvas()->ScreenToClient(GridCellPoint(list, 2, 1)));
    EXPECT_EQ(Model().GetCurColumn(), 2) << "the row's column becomes the target's current column";
    ClickOn(*dialog.FindWindow(kGridMoveFirst));
    // Year, id 3, goes to the front and the others keep their order: 1, 2, 3, 4 becomes 3, 1, 2,
    // 4. The hidden-by-default column takes part like any other.
    EXPECT_EQ(Order(), (std::vector<int32_t>{3, 1, 2, 4}));
    // The current row follows the moved column from 2 to 0, so a further move would act on the
    // same column.
    EXPECT_EQ(rows.GetCurRow(), 0);
    // Written past the dialog, straight into the target. Index 2 is still Year after the move,
    // because moving changes positions and not indexes. Cancel has to undo this too.
    Model().ColumnAt(2)->widthWord = 90;  // a width changed meanwhile
    EXPECT_TRUE(properties.Changed());
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-column-properties-english").empty());
    ClickOn(*dialog.FindWindow(wxID_CANCEL));
  });
  // The arguments after the command are the row and the column; column 2 is why the list opens on
  // Year.
  grid->RunCommand(kGridCmdColumnProperties, 0, 2);
  PumpEvents(60);
  EXPECT_EQ(dialogs.Dialogs().size(), 1u);
  // Cancel: visibility, order and widths as they were.
  EXPECT_TRUE(Model().ColumnAt(1)->IsHidden());
  EXPECT_EQ(Order(), order);
  // Only widthWord is certain to be back after Cancel; width is computed from it, so the layout is
  // brought up to date before comparing.
  grid->UpdateLayout();
  EXPECT_EQ(Model().ColumnAt(2)->width, yearWidth);
  EXPECT_FALSE(Model().IsLayoutChangedByUser());
  EXPECT_FALSE(Model().IsDialogOpen(kGridDialogColumnProperties));
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], 2);
  // Showing the column was reported to the owner while the dialog was open, although Cancel took
  // it back later.
  EXPECT_NE(std::find(codes.begin(), codes.end(), GN_COLUMNSHOWN), codes.end());

  // OK keeps a change and marks the layout as the user's; Reset Layout asks
  // the owner for its own.
  dialogs.Queue([&](wxDialog& dialog) {
    auto& properties = dynamic_cast<CGridColumnPropertiesDialog&>(dialog);
    CGridWindow& list = properties.GridWindow();
    Press(dialog, kGridResetLayout);
    // The owner here only counts the reset and rearranges nothing, so the list still has its four
    // rows afterwards.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(list.Grid().GetRowCount(), 4);
    // Eight pixels into the first cell lies the box of the Name row; the click hides that column
    // in the target at once.
    ClickOn(*list.Canvas(), list.Canvas()->ScreenToClient(GridCellPoint(list, 0, 0, 8)));
    EXPECT_TRUE(Model().ColumnAt(0)->IsHidden());
    Press(dialog, wxID_OK);
  });
  grid->RunCommand(kGridCmdColumnProperties, 0, 0);
  PumpEvents(60);
  EXPECT_TRUE(Model().ColumnAt(0)->IsHidden());
  EXPECT_TRUE(Model().IsLayoutChangedByUser());
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[1], 1);
}

// Starts on row 0 of Name, the read-only column. The searches go down from the current row, so
// Anna in row 0 itself is found last.
TEST_F(GridDialogsUi, FindOnAReadOnlyColumnShowsOnlyFindAndReportsNoMatch) {
  Build();
  testsupport::ModalDialogs dialogs;
  // Has to exist before the command runs, to catch the message box raised while the dialog is
  // open.
  MessageBoxRecorder boxes;
  dialogs.Queue([&](wxDialog& dialog) {
    auto& find = dynamic_cast<CGridFindReplaceDialog&>(dialog);
    EXPECT_EQ(dialog.GetTitle(), "Find");
    EXPECT_TRUE(find.IsFindOnly());
    // The replace controls exist even in this mode and are merely hidden; FindWindow's result is
    // used without a null check on that ground.
    for (int id : {kGridReplaceText, kGridReplaceCombo, kGridReplaceButton, kGridReplaceAllButton})
      EXPECT_FALSE(dialog.FindWindow(id)->IsShown()) << id;
    EXPECT_TRUE(dialog.FindWindow(kGridFindCombo)->IsShown());
    find.FindCombo()->SetTextW(u"ANNA");
    ClickOn(*dialog.FindWindow(wxID_OK));
    EXPECT_EQ(Model().GetCurRow(), 2) << "the next match down, case ignored";
    EXPECT_EQ(Model().GetCurColumn(), 0);
    // From row 2 the search passes Cara and Ben and comes round to Anna in row 0.
    ClickOn(*dialog.FindWindow(wxID_OK));
    EXPECT_EQ(Model().GetCurRow(), 0) << "the search wraps";
    EXPECT_TRUE(boxes.boxes().empty());
    // Match case: nothing; the message names the text and the column.
    dynamic_cast<wxCheckBox*>(dialog.FindWindow(kGridMatchCase))->SetValue(true);
    // With case matched, ANNA fits neither Anna nor "anna maria", so this search is the first to
    // raise a box.
    ClickOn(*dialog.FindWindow(wxID_OK));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.LastText(), "'ANNA' was not found in the column 'Name'.");
    EXPECT_TRUE(boxes.boxes()[0].type & MB_ICONINFORMATION);
    EXPECT_TRUE(dialog.IsShown()) << "the dialog stays open";
    find.FindCombo()->SetTextW(u"Ben");
    Press(dialog, wxID_OK);
    // Row 1 also shows that the failed search left the current row at 0: from row 1, 2 or 3 the
    // next Ben would be the one in row 4.
    EXPECT_EQ(Model().GetCurRow(), 1);
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-find-english").empty());
    Press(dialog, wxID_CANCEL);
  });
  grid->RunCommand(kGridCmdFind, 0, 0);
  PumpEvents(60);
  EXPECT_EQ(dialogs.Dialogs().size(), 1u);
  // The find history: most recent first, each text once.
  EXPECT_EQ(GridFindHistory(), (std::vector<std::u16string>{u"Ben", u"ANNA"}));
  // The flags went to the settings.
  uint32_t flags = 0;
  ASSERT_TRUE(RegReadDword(GetSettingsKey(false), kFindReplaceFlagsValue, flags));
  // Compared for equality, so every other option has to be stored as off.
  EXPECT_EQ(flags, kFindReplaceMatchCase);
}

// Follows one replacement from the dialog through undo, redo and the stored history, then opens
// the dialog a second time on what the first left behind.
TEST_F(GridDialogsUi, ReplaceAllIsUndoneInOneStepAndTheReplacementHistoryIsKept) {
  Build();
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    auto& find = dynamic_cast<CGridFindReplaceDialog&>(dialog);
    EXPECT_EQ(dialog.GetTitle(), "Find & Replace");
    EXPECT_FALSE(find.IsFindOnly());
    find.FindCombo()->SetTextW(u"red");
    find.ReplaceCombo()->SetTextW(u"blue");
    dynamic_cast<wxCheckBox*>(dialog.FindWindow(kGridMatchCase))->SetValue(true);
    // Of the five notes, rows 0, 2 and 4 contain "red" in this case; "Red wine" is passed over
    // because Match Case is on.
    ClickOn(*dialog.FindWindow(kGridReplaceAllButton));
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-find-replace-english").empty());
    Press(dialog, wxID_CANCEL);
  });
  // Column 3 can be edited, which is why the command opens the dialog with its replace half.
  grid->RunCommand(kGridCmdFindReplace, 0, 3);
  PumpEvents(60);
  // The first occurrence in each cell, case matched.
  EXPECT_EQ(NoteColumn(), (std::vector<std::string>{"blue apple", "green", "blue", "Red wine", "blue red"}));
  // One Ctrl+Z puts every cell back; one Ctrl+Y replaces them all again.
  grid->SetFocus();
  PumpEvents(40);
  wxUIActionSimulator().Char('z', wxMOD_CONTROL);
  PumpEvents(80);
  EXPECT_EQ(NoteColumn(), (std::vector<std::string>{"red apple", "green", "red", "Red wine", "red red"}));
  wxUIActionSimulator().Char('y', wxMOD_CONTROL);
  PumpEvents(80);
  EXPECT_EQ(NoteColumn(), (std::vector<std::string>{"blue apple", "green", "blue", "Red wine", "blue red"}));
  // A single replacement stays its own step.
  Model().SetCurrent(0, 3);
  // Changes row 1 after the redo, so that one Undo can show where the step ends: only "grey" goes,
  // and the replaced cells stay.
  ASSERT_EQ(Model().SetCellText(1, 3, u"grey"), 1);
  Model().Undo();
  EXPECT_EQ(NoteColumn()[1], "green");
  EXPECT_EQ(NoteColumn()[0], "blue apple");

  // The replacement history survives in the settings; the dialog opens on it.
  TextBuffer stored;
  ASSERT_TRUE(LoadItemsFromProfile(stored, kFindReplaceWithValue));
  std::u16string first;
  // Item 0 is the most recent replacement.
  AppendPackedToWide(first, GetItem(stored, 0));
  EXPECT_EQ(first, u"blue");
  dialogs.Queue([&](wxDialog& dialog) {
    auto& find = dynamic_cast<CGridFindReplaceDialog&>(dialog);
    EXPECT_EQ(find.ReplaceCombo()->GetTextW(), u"blue");
    EXPECT_EQ(find.FindCombo()->GetTextW(), u"red");
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(dialog.FindWindow(kGridMatchCase))->GetValue());
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(dialog.FindWindow(kGridEntireCells))->GetValue());
    // Replace: the match at the current cell, then the next one is shown.
    find.FindCombo()->SetTextW(u"blue");
    find.ReplaceCombo()->SetTextW(u"pink");
    // Replace acts on the match at the current cell, so the current cell is set to a note holding
    // "blue".
    Model().SetCurrent(0, 3);
    // Row 0 is replaced, row 1 is "green" again since the undo, and so the next "blue" is in row
    // 2.
    EXPECT_EQ(find.Replace(false), 2);
    Press(dialog, wxID_CANCEL);
  });
  grid->RunCommand(kGridCmdFindReplace, 0, 3);
  PumpEvents(60);
  EXPECT_EQ(NoteColumn()[0], "pink apple");
  EXPECT_EQ(NoteColumn()[2], "blue");
  EXPECT_EQ(Model().GetCurRow(), 2) << "the next match is shown";
  ASSERT_TRUE(LoadItemsFromProfile(stored, kFindReplaceWithValue));
  // "blue" and "pink", one item for each replacement text used.
  EXPECT_EQ(CountItems(stored), 2);
}

// Two dialogs are open one inside the other here. The functions are queued in the order the
// dialogs open, so the second runs while the first is still waiting in its Press.
TEST_F(GridDialogsUi, PickTextCountsTheColumnsTextsAndFillsTheFindBox) {
  Build();
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    auto& find = dynamic_cast<CGridFindReplaceDialog&>(dialog);
    find.FindCombo()->SetTextW(u"Cara");
    // Returns only when the Pick Text dialog has closed, so the find box can be checked on the
    // next line.
    Press(dialog, kGridPickTextButton);
    EXPECT_EQ(find.FindCombo()->GetTextW(), u"Ben");
    Press(dialog, wxID_CANCEL);
  });
  dialogs.Queue([&](wxDialog& dialog) {
    auto& pick = dynamic_cast<CGridPickTextDialog&>(dialog);
    EXPECT_EQ(dialog.GetTitle(), "Pick Text");
    CGrid& list = pick.GridWindow().Grid();
    // Five rows give four texts, because Ben stands in two of them; "Anna" and "anna maria" are
    // separate texts.
    ASSERT_EQ(list.GetRowCount(), 4);
    // Sorted by text (as the user's language orders them); each distinct
    // text once with its count.
    EXPECT_EQ(DialogsCell(list, 0, 0), "Anna");
    EXPECT_EQ(DialogsCell(list, 1, 0), "anna maria");
    EXPECT_EQ(DialogsCell(list, 1, 1), "1");
    EXPECT_EQ(DialogsCell(list, 2, 0), "Ben");
    EXPECT_EQ(DialogsCell(list, 2, 1), "2");
    EXPECT_EQ(DialogsCell(list, 3, 0), "Cara");
    EXPECT_EQ(DialogsCell(list, list.GetCurRow(), 0), "Cara") << "the find text's row is current";
    std::u16string header;
    AppendPackedToWide(header, GridGetColumnHeader(list, 1));
    EXPECT_EQ(header, u"# Instances");
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-pick-text-english").empty());
    // A double click on a row takes it.
    wxUIActionSimulator sim;
    // Row 2 of the list is Ben, the text the find box must hold afterwards instead of Cara.
    sim.MouseMove(GridCellPoint(pick.GridWindow(), 2, 0));
    PumpEvents(40);
    // No button is pressed in this function: the double click itself has to close the dialog.
    sim.MouseDblClick();
    PumpEvents(120);
  });
  // Row -1 is no cell; the column alone decides what is listed.
  grid->RunCommand(kGridCmdFind, -1, 0);
  PumpEvents(60);
  EXPECT_EQ(dialogs.Dialogs().size(), 2u);
}

TEST_F(GridDialogsUi, TheThreeDialogsInHebrew) {
  testsupport::FakeLanguagePack hebrew;
  // The texts are UTF-8 bytes under keys of two parts. The three under "Dialogs" are the window
  // titles compared at the end of the test.
  hebrew.texts = {
      {"Dialogs|GridColumnProperties", "\xD7\x9E\xD7\x90\xD7\xA4\xD7\x99\xD7\x99\xD7\xA0\xD7\x99 \xD7\xA2\xD7\x9E\xD7\x95\xD7\x93\xD7\x95\xD7\xAA"},
      {"103|txtColumnsSelect", "\xD7\xA1\xD7\x9E\xD7\x9F \xD7\x90\xD7\xAA \xD7\x94\xD7\xA2\xD7\x9E\xD7\x95\xD7\x93\xD7\x95\xD7\xAA \xD7\x9C\xD7\x94\xD7\xA6\xD7\x92\xD7\x94:"},
      {"103|btnMoveFirst", "\xD7\x94\xD7\xA2\xD7\x91\xD7\xA8 \xD7\x9C\xD7\xA8\xD7\x90\xD7\xA9"},
      {"103|colVisible", "\xD7\x92\xD7\x9C\xD7\x95\xD7\x99"},
      {"103|colName", "\xD7\xA9\xD7\x9D"},
      {"103|colWidth", "\xD7\xA8\xD7\x95\xD7\x97\xD7\x91"},
      {"103|colDescription", "\xD7\xAA\xD7\x99\xD7\x90\xD7\x95\xD7\xA8"},
      {"Dialogs|GridFindAndReplace", "\xD7\x97\xD7\x99\xD7\xA4\xD7\x95\xD7\xA9 \xD7\x95\xD7\x94\xD7\x97\xD7\x9C\xD7\xA4\xD7\x94"},
      {"108|txtFind", "\xD7\x97\xD7\xA4\xD7\xA9:"},
      {"108|txtReplaceWith", "\xD7\x94\xD7\x97\xD7\x9C\xD7\xA3 \xD7\x91:"},
      {"108|btnFindNext", "\xD7\x97\xD7\xA4\xD7\xA9 \xD7\x94\xD7\x91\xD7\x90"},
      {"108|btnReplaceAll", "\xD7\x94\xD7\x97\xD7\x9C\xD7\xA3 \xD7\x94\xD7\x9B\xD7\x9C"},
      {"108|chkMatchCase", "\xD7\x94\xD7\xAA\xD7\x90\xD7\x9D \xD7\xA8\xD7\x99\xD7\xA9\xD7\x99\xD7\x95\xD7\xAA"},
      {"Dialogs|GridPickText", "\xD7\x91\xD7\x97\xD7\xA8 \xD7\x98\xD7\xA7\xD7\xA1\xD7\x98"},
      {"109|colText", "\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98"},
      {"103|btnMoveBefore", "\xD7\x94\xD7\x96\xD7\x96\x20\xD7\x9C\xD7\x9E\xD7\xA2\xD7\x9C\xD7\x94"},
      {"103|btnMoveAfter", "\xD7\x94\xD7\x96\xD7\x96\x20\xD7\x9C\xD7\x9E\xD7\x98\xD7\x94"},
      {"103|btnMoveLast", "\xD7\x94\xD7\xA2\xD7\x91\xD7\xA8\x20\xD7\x9C\xD7\xA1\xD7\x95\xD7\xA3"},
      {"103|btnResetLayout", "\xD7\x90\xD7\xA4\xD7\xA1\x20\xD7\xA4\xD7\xA8\xD7\x99\xD7\xA1\xD7\x94"},
      {"103|txtColumnsMove", "\xD7\x94\xD7\xA2\xD7\x9E\xD7\x95\xD7\x93\xD7\x95\xD7\xAA\x20\xD7\x9E\xD7\x95\xD7\xA6\xD7\x92\xD7\x95\xD7\xAA\x20\xD7\x91\xD7\xA1\xD7\x93\xD7\xA8\x20\xD7\xA9\xD7\x9C\x20\xD7\xA8\xD7\xA9\xD7\x99\xD7\x9E\xD7\x94\x20\xD7\x96\xD7\x95\x2E"},
      {"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},
      {"0|btnCancel", "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C"},
      {"0|btnClose", "\xD7\xA1\xD7\x92\xD7\x95\xD7\xA8"},
      {"108|btnReplace", "\xD7\x94\xD7\x97\xD7\x9C\xD7\xA3"},
      {"108|txtPickText", "\xD7\x91\xD7\x97\xD7\xA8\x2E\x2E\x2E"},
      {"108|chkEntireCells", "\xD7\x97\xD7\xA4\xD7\xA9\x20\xD7\xAA\xD7\x90\xD7\x99\xD7\x9D\x20\xD7\xA9\xD7\x9C\xD7\x9E\xD7\x99\xD7\x9D\x20\xD7\x91\xD7\x9C\xD7\x91\xD7\x93"},
      {"109|colInstances", "\xD7\x9E\xD7\xA1\xD7\xA4\xD7\xA8 \xD7\x9E\xD7\x95\xD7\xA4\xD7\xA2\xD7\x99\xD7\x9D"},
  };
  // Comes after the texts are set, so the windows are created with them available.
  Build(true);
  testsupport::ModalDialogs dialogs;
  // Filled in the order the dialogs open: column properties, then find and replace, then the pick
  // dialog opened from it.
  std::vector<std::string> titles;
  dialogs.Queue([&](wxDialog& dialog) {
    titles.push_back(dialog.GetTitle().utf8_string());
    EXPECT_EQ(dialog.GetLayoutDirection(), wxLayout_RightToLeft);
    // The list inside the dialog is asked separately, as it keeps a direction of its own beside
    // the dialog's.
    EXPECT_TRUE(dynamic_cast<CGridColumnPropertiesDialog&>(dialog).GridWindow().IsRightToLeft());
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-column-properties-hebrew").empty());
    Press(dialog, wxID_CANCEL);
  });
  grid->RunCommand(kGridCmdColumnProperties, 0, 0);
  PumpEvents(40);
  dialogs.Queue([&](wxDialog& dialog) {
    titles.push_back(dialog.GetTitle().utf8_string());
    dynamic_cast<CGridFindReplaceDialog&>(dialog).FindCombo()->SetTextW(u"red");
    // The nested dialog is cancelled by the function queued next; the screenshot below is taken
    // after that, with the find dialog alone.
    Press(dialog, kGridPickTextButton);
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-find-replace-hebrew").empty());
    Press(dialog, wxID_CANCEL);
  });
  dialogs.Queue([&](wxDialog& dialog) {
    titles.push_back(dialog.GetTitle().utf8_string());
    EXPECT_FALSE(SaveScreenshot(dialog, "grid-pick-text-hebrew").empty());
    Press(dialog, wxID_CANCEL);
  });
  grid->RunCommand(kGridCmdFindReplace, 0, 3);
  PumpEvents(40);
  // An assertion rather than an expectation, because the lines below index all three entries.
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0], "\xD7\x9E\xD7\x90\xD7\xA4\xD7\x99\xD7\x99\xD7\xA0\xD7\x99 \xD7\xA2\xD7\x9E\xD7\x95\xD7\x93\xD7\x95\xD7\xAA");
  EXPECT_EQ(titles[1], "\xD7\x97\xD7\x99\xD7\xA4\xD7\x95\xD7\xA9 \xD7\x95\xD7\x94\xD7\x97\xD7\x9C\xD7\xA4\xD7\x94");
  EXPECT_EQ(titles[2], "\xD7\x91\xD7\x97\xD7\xA8 \xD7\x98\xD7\xA7\xD7\xA1\xD7\x98");
}

}  // namespace

namespace {

TEST(GridDialogsWidthText, EachModeWithItsUnit) {
  // Percentages are held in hundredths: 3333 is 33.33 and 5 is 0.05, with the zero filled in. A
  // plain number has no mode bits and gets no unit, and 0 is shown as "0" rather than as nothing.
  const struct {
    uint32_t word;
    const char16_t* text;
  } table[] = {{120, u"120"},
               {GridWidthWord(kGridWidthPixels1, 50), u"50 px"},
               {GridWidthWord(kGridWidthPercent, 3333), u"33.33 %"},
               {GridWidthWord(kGridWidthPercent, 5), u"0.05 %"},
               {GridWidthWord(kGridWidthProportional, 100), u"100 prop"},
               {GridWidthWord(kGridWidthDialogUnits, 40), u"40 DLU"},
               {GridWidthWord(kGridWidthBestFit, 20), u"20 BF"},
               {0, u"0"}};
  for (const auto& row : table) EXPECT_EQ(GridWidthText(row.word), row.text) << row.word;
}

}  // namespace
