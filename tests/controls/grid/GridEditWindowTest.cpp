// Editing in the grid window under X, as a user does it: typing into a cell,
// Enter, Escape, undo and redo keys, copying and pasting through the
// clipboard, and sorting by a click on a header.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridClipboard.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "tests/support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Appends a column 150 wide. The mask limits the change to the bits of the column kind, so the
// other flags are left as a new column has them.
void EditUiColumn(CGrid& grid, const char* header, uint32_t kind, int32_t id) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags | kGridColDescWidth | kGridColDescHeader | kGridColDescId;
  desc.id = id;
  desc.flagsValue = kind << kGridColKindShift;
  desc.flagsMask = kGridColKindMask;
  desc.widthWord = 150;
  desc.header = header;
  grid.InsertColumn(-1, &desc);
}

// Takes the vector by value because it adds the null pointer that ends the list of texts.
void EditUiRow(CGrid& grid, std::vector<const char*> texts, uintptr_t data) {
  texts.push_back(nullptr);
  GridAddRowTexts(grid, texts.data(), data);
}

// A cell for which the grid returns null reads as an empty string, the same as a cell with empty
// text.
std::string EditUiCell(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  std::u16string wide;
  if (const char* packed = grid.GetCellText(row, column, scratch)) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// Builds a grid of three editable columns for each test. The owner is a function set on the model;
// it records every code and decides through refuse whether an edit may be stored.
class GridEditUi : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    SetGridEditorMaker(&MakeGridEditorWindow);
    frame = new wxFrame(nullptr, wxID_ANY, "Grid editing", wxPoint(20, 20), wxSize(560, 300));
    auto* panel = new wxPanel(frame);
    grid = new CGridWindow(panel, 7101, 0, nullptr, wxDefaultPosition, wxSize(520, 240));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    EditUiColumn(Model(), "Name", kGridCellEdit, 1);
    EditUiColumn(Model(), "Place", kGridCellEdit, 2);
    EditUiColumn(Model(), "Note", kGridCellEdit, 3);
    // Place is empty for Ben and Dora: typing starts in one of these cells, and the sort test
    // needs two to see that their order is kept.
    const std::vector<std::vector<const char*>> rows = {
        {"Anna", "Lyon", "a"}, {"Ben", "", "b"}, {"Cara", "Oslo", "c"}, {"Dora", "", "d"}, {"Emil", "Bergen", "e"}};
    for (size_t r = 0; r < rows.size(); ++r) EditUiRow(Model(), rows[r], r + 1);
    // For the end of an edit, -1 refuses it and keeps the editor open, while kGridEditStoreText
    // has the grid store the text. For other notifications the result already in the structure is
    // handed back unchanged.
    Model().SetOwnerSink([this](GridNotify& n) -> intptr_t {
      codes.push_back(n.code);
      if (n.code == GN_ENDEDITCOMMIT) return refuse ? -1 : kGridEditStoreText;
      return n.result;
    });
    frame->Show();
    frame->Raise();
    PumpEvents(100);
    wxUIActionSimulator().MouseMove(grid->GetScreenRect().GetPosition() + wxPoint(30, 5));
    PumpEvents(30);
    grid->SetFocus();
    PumpEvents(60);
  }
  void TearDown() override {
    // The function holds a pointer to this fixture, so it is taken off before the window goes and
    // can't be called during the destruction. grid is null when the test was skipped.
    if (grid) Model().SetOwnerSink(nullptr);
    if (frame) frame->Destroy();
    PumpEvents(20);
    SetGridEditorMaker(nullptr);
  }
  CGrid& Model() { return grid->Grid(); }
  // Null both when no editor is open and when the open one is not a text box, so tests use it to
  // ask whether a cell is being edited.
  wxTextCtrl* EditBox() {
    auto* editor = dynamic_cast<CGridEditBox*>(Model().GetEditor());
    return editor ? editor->Control() : nullptr;
  }
  void Key(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    PumpEvents(40);
  }
  void Type(const char* text) {
    wxUIActionSimulator().Text(text);
    PumpEvents(60);
  }
  // The middle of a header, from the widths of the columns before it. Position 1 gives 150 + 75 =
  // 225. No column is hidden and the grid runs left to right here, so neither case is handled.
  wxPoint HeaderPoint(int32_t position) {
    grid->UpdateLayout();
    int32_t left = 0;
    for (int32_t p = 0; p < position; ++p) left += Model().ColumnAtPosition(p)->width;
    return grid->Canvas()->ClientToScreen(wxPoint(left + Model().ColumnAtPosition(position)->width / 2, grid->HeaderHeight() / 2));
  }
  std::vector<std::string> Column(int32_t column) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < Model().GetRowCount(); ++r) out.push_back(EditUiCell(Model(), r, column));
    return out;
  }

  wxFrame* frame = nullptr;
  CGridWindow* grid = nullptr;
  std::vector<int32_t> codes;
  // Read at each commit, so a test can switch it while an edit box is open.
  bool refuse = false;
};

TEST_F(GridEditUi, TypingEditsACellEnterCommitsAndUndoRedoSwapIt) {
  Model().SetCurrent(1, 1);
  Type("Riga");
  // Kept to compare with later: after the refused Enter it must be the very same control and not a
  // new one with the same text. It isn't used once the edit is committed.
  wxTextCtrl* box = EditBox();
  ASSERT_NE(box, nullptr) << "a typed character opens the cell's edit box";
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->GetValue(), "Riga");
  EXPECT_EQ(wxWindow::FindFocus(), box);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-cell-editing").empty());

  // Refused: the edit box stays with the typed text.
  refuse = true;
  Key(WXK_RETURN);
  ASSERT_EQ(EditBox(), box);
  EXPECT_EQ(box->GetValue(), "Riga");
  EXPECT_EQ(EditUiCell(Model(), 1, 1), "");
  refuse = false;
  Key(WXK_RETURN);
  EXPECT_EQ(EditBox(), nullptr);
  EXPECT_EQ(EditUiCell(Model(), 1, 1), "Riga");

  Key('z', wxMOD_CONTROL);
  EXPECT_EQ(EditUiCell(Model(), 1, 1), "");
  Key('y', wxMOD_CONTROL);
  EXPECT_EQ(EditUiCell(Model(), 1, 1), "Riga");

  // Escape in the edit box puts everything back.
  Model().SetCurrent(0, 0);
  Key(WXK_F2);
  ASSERT_NE(EditBox(), nullptr);
  EXPECT_EQ(EditBox()->GetValue(), "Anna");
  // The added letters must vanish with Escape; the cell is checked to hold "Anna" again.
  Type("bel");
  Key(WXK_ESCAPE);
  EXPECT_EQ(EditBox(), nullptr);
  EXPECT_EQ(EditUiCell(Model(), 0, 0), "Anna");
  // Down in the edit box commits and moves down.
  Key(WXK_F2);
  // F2 puts the caret behind the existing text, so the letter is appended and "Anna" becomes
  // "Annax".
  Type("x");
  Key(WXK_DOWN);
  EXPECT_EQ(EditUiCell(Model(), 0, 0), "Annax");
  EXPECT_EQ(Model().GetCurRow(), 1);
}

TEST_F(GridEditUi, HeaderClicksSortWithEmptyCellsLastBothWays) {
  wxUIActionSimulator sim;
  // The first pass clicks an unsorted column and expects ascending order, the second clicks the
  // same header and expects descending. The empty cells are last in both.
  for (const std::vector<std::string>& expected :
       {std::vector<std::string>{"Bergen", "Lyon", "Oslo", "", ""}, std::vector<std::string>{"Oslo", "Lyon", "Bergen", "", ""}}) {
    sim.MouseMove(HeaderPoint(1));
    PumpEvents(30);
    sim.MouseClick();
    PumpEvents(60);
    wxMilliSleep(700);  // two clicks, not a double click
    // The whole column is compared, so rows lost or doubled by the sort would show too.
    EXPECT_EQ(Column(1), expected);
    // The empty ones keep their order: Ben before Dora.
    EXPECT_EQ(EditUiCell(Model(), 3, 0), "Ben");
    EXPECT_EQ(EditUiCell(Model(), 4, 0), "Dora");
  }
  EXPECT_NE(std::find(codes.begin(), codes.end(), GN_BEFORESORT), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), GN_AFTERSORT), codes.end());
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-sorted-descending").empty());
}

TEST_F(GridEditUi, CopyAndPasteThroughTheClipboardAndEndAfterPasteEdits) {
  // A cell copied alone goes whole under the grid's own format, registered
  // by this first use.
  GridSetCellText(Model(), 0, 2, "tab\there");
  Model().SetCurrent(0, 2);
  Key('c', wxMOD_CONTROL);
  EXPECT_TRUE(IsGridCellClipboardFormatRegistered());
  std::u16string text;
  // Zero is success for the clipboard functions. The text form has a space for the tab, because a
  // tab in plain text separates cells when pasted.
  ASSERT_EQ(GridClipboardGetText(text), 0);
  EXPECT_EQ(text, u"tab here");
  ASSERT_EQ(GridClipboardGetCell(text), 0);
  EXPECT_EQ(text, u"tab\there");
  Model().SetCurrent(3, 2);
  Key('v', wxMOD_CONTROL);
  EXPECT_EQ(EditUiCell(Model(), 3, 2), "tab\there") << "pasted as it was, tab and all";
  // End right after the paste opens the editor on the pasted cell.
  Key(WXK_END);
  // The editor opens without F2 and with the pasted text in it; Escape then closes it, so the next
  // paste starts without an open edit.
  ASSERT_NE(EditBox(), nullptr);
  EXPECT_EQ(EditBox()->GetValue(), "tab\there");
  Key(WXK_ESCAPE);

  // Plain text pastes as a block from the current cell.
  ASSERT_EQ(GridClipboardSetText(u"P1\tP2\r\nP3"), 0);
  Model().SetCurrent(2, 1);
  Key('v', wxMOD_CONTROL);
  // The tab leads to the next column and the line end to the next row, back in the starting
  // column: from row 2, column 1, P1 and P2 lie side by side and P3 below P1.
  EXPECT_EQ(EditUiCell(Model(), 2, 1), "P1");
  EXPECT_EQ(EditUiCell(Model(), 2, 2), "P2");
  EXPECT_EQ(EditUiCell(Model(), 3, 1), "P3");
  EXPECT_EQ(EditBox(), nullptr) << "no editor is left open by a paste";
  // Ctrl+X copies the cell and empties it.
  Model().SetCurrent(0, 0);
  Key('x', wxMOD_CONTROL);
  EXPECT_EQ(EditUiCell(Model(), 0, 0), "");
  // The cut text is read back in the grid's own format, so it was copied before the cell was
  // emptied.
  ASSERT_EQ(GridClipboardGetCell(text), 0);
  EXPECT_EQ(text, u"Anna");
}

TEST_F(GridEditUi, ArrowsLeaveTheEditBoxOnlyAtTheTextsEnds) {
  Model().SetCurrent(0, 0);
  Key(WXK_F2);
  ASSERT_NE(EditBox(), nullptr);
  Key(WXK_LEFT);
  ASSERT_NE(EditBox(), nullptr) << "the caret moves inside the text";
  // F2 left the caret at 4, behind "Anna", and one step left makes it 3.
  EXPECT_EQ(EditBox()->GetInsertionPoint(), 3);
  Key(WXK_RIGHT);
  ASSERT_NE(EditBox(), nullptr);
  Type("s");
  // The caret stands at 5 of 5 after the "s", so this Right leaves the box, while the one before
  // it only went from 3 to 4.
  Key(WXK_RIGHT);
  EXPECT_EQ(EditBox(), nullptr) << "at the end: the edit is committed and the next cell is current";
  EXPECT_EQ(EditUiCell(Model(), 0, 0), "Annas");
  EXPECT_EQ(Model().GetCurColumn(), 1);
  // With style 8, Enter commits and moves down to the next editable cell.
  Model().SetStyle(kGridStyleEnterMovesDown, kGridStyleEnterMovesDown);
  // Typing without F2 starts a new text instead of adding to the old one: "Lyon" becomes "Q" and
  // not "LyonQ".
  Type("Q");
  Key(WXK_RETURN);
  EXPECT_EQ(EditUiCell(Model(), 0, 1), "Q");
  EXPECT_EQ(Model().GetCurRow(), 1);
  EXPECT_EQ(EditBox(), nullptr);
}

}  // namespace
