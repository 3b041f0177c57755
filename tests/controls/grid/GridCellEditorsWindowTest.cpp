// The check box and the combo editors of grid cells under X, driven with the
// window system's input simulator: the "CheckBox" control alone, then each
// editor kind opened over a cell of a grid, with screenshots in English and
// Hebrew.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridCellEditors.h"
#include "controls/grid/GridCheckBox.h"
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

// Reads a cell as UTF-8 for comparing. The scratch buffer is declared out here because the packed
// pointer may point into it and is used after the call. A null cell text gives an empty string.
std::string CellEditorsText(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  std::u16string wide;
  if (const char* packed = grid.GetCellText(row, column, scratch)) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// The pure tables first: the combo's form and inset by cell kind.
TEST(GridCellEditorKinds, ComboStyleAndInsetFollowTheCellKind) {
  // The styles share 0x40000020 and differ in the low digit: 1 for the edit and link kinds, 2 for
  // the combos, 3 for the lists. The two filled kinds add 0x100. The inset is 0 for the lists and
  // 1 for the rest.
  const struct {
    uint32_t kind, style;
    int32_t inset;
  } table[] = {{kGridCellEdit, 0x40000021, 1},     {kGridCellEditSuggest, 0x40000021, 1},
               {kGridCellList, 0x40000023, 0},     {kGridCellListFilled, 0x40000123, 0},
               {kGridCellCombo, 0x40000022, 1},    {kGridCellComboFilled, 0x40000122, 1},
               {kGridCellLink, 0x40000021, 1}};
  for (const auto& row : table) {
    EXPECT_EQ(ComboEditorStyleOfKind(row.kind), row.style) << row.kind;
    EXPECT_EQ(ComboEditorInsetOfKind(row.kind), row.inset) << row.kind;
  }
  // A grid without a window has no editor windows.
  CGrid headless;
  EXPECT_EQ(NewComboEditor(headless, 0, 0), nullptr);
  EXPECT_EQ(NewCheckBoxEditor(headless, 0, 0), nullptr);
}

class GridCheckBoxUi : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "Check box", wxPoint(20, 20), wxSize(360, 160));
    auto* panel = new wxPanel(frame);
    box = new CCheckBox(panel, 7201, 0x000000, wxPoint(10, 10), wxSize(200, 22));
    // A second control that can take the focus, and a place outside the box where the mouse button
    // can be released.
    other = new wxTextCtrl(panel, 7202, "", wxPoint(10, 60), wxSize(200, 26));
    // Bound before the frame is shown, so notices caused by early focus changes are recorded as
    // well. Tests that count clicks must therefore go through Clicks() and not use the size of the
    // list.
    box->Bind(EVT_ZQ_CHECKBOX, [this](wxCommandEvent& event) { notices.push_back(event.GetInt()); });
    frame->Show();
    frame->Raise();
    PumpEvents(100);
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    // Destroy only schedules the frame's deletion. Pumping here lets it happen while the fixture,
    // whose list the bound handler writes to, still exists.
    PumpEvents(20);
  }
  int Clicks() const { return static_cast<int>(std::count(notices.begin(), notices.end(), kCheckBoxClickedCode)); }

  wxFrame* frame = nullptr;
  CCheckBox* box = nullptr;
  wxTextCtrl* other = nullptr;
  std::vector<int> notices;
};

// The first character carries the state and the rest is the label: Y, T and 1 check the box, while
// N, 0 and an empty text clear it. Reading back puts 1 or 0 in front of the label, so "Tyes"
// returns as "1yes".
TEST_F(GridCheckBoxUi, TextSetsStateAndLabelAndReadsBackNormalised) {
  const struct {
    const char16_t* in;
    bool checked;
    const char16_t* label;
    const char16_t* out;
  } table[] = {{u"Y", true, u"", u"1"},         {u"Tyes", true, u"yes", u"1yes"}, {u"t", true, u"", u"1"},
               {u"y label", true, u" label", u"1 label"}, {u"1", true, u"", u"1"}, {u"0abc", false, u"abc", u"0abc"},
               {u"Nno", false, u"no", u"0no"}, {u"", false, u"", u"0"}};
  for (const auto& row : table) {
    // Starts from the opposite state, so a SetTextW that left the state alone would fail on every
    // row.
    box->SetCheck(!row.checked);
    box->SetTextW(row.in);
    EXPECT_EQ(box->GetCheck(), row.checked) << U16ToUtf8(row.in);
    EXPECT_EQ(box->Label(), row.label);
    EXPECT_EQ(box->GetTextW(), row.out);
    // The length counts the state character, so an empty label still has length 1.
    EXPECT_EQ(box->GetTextLength(), static_cast<int32_t>(std::u16string(row.label).size()) + 1);
  }
  // Only clicks count: the window manager may move the focus away from the
  // box while the table runs (after other windows of the process closed),
  // and the box rightly tells its parent so.
  EXPECT_EQ(Clicks(), 0) << "setting the text is no click";
  // Into a caller's buffer: cut to fit, terminated, the full length + 2.
  box->SetTextW(u"1abc");
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  // Size 3 leaves room for two characters and the terminator. The result does not depend on the
  // size given: three label characters, the state character and the terminator make 5.
  EXPECT_EQ(box->GetTextInto(buffer, 3), 5);
  EXPECT_EQ(std::u16string(buffer), u"1a");
  EXPECT_EQ(box->GetTextInto(buffer, 0), 5);
  // The '1' is left over from the call before. Writing even a terminator would have replaced it.
  EXPECT_EQ(buffer[0], u'1') << "size 0 writes nothing";
  // A null buffer just asks for the length, whatever size is passed with it.
  EXPECT_EQ(box->GetTextInto(nullptr, 50), 5);
  EXPECT_EQ(box->GetTextInto(buffer, 8), 5);
  EXPECT_EQ(std::u16string(buffer), u"1abc");
}

TEST_F(GridCheckBoxUi, ClickMessageChecksOnlyWhenAskedAndNotifiesChanges) {
  box->SetTextW(u"0");
  // The result says whether the state changed, not what it is now: the third call below returns
  // true although it leaves the box unchecked. A notice goes out exactly when the result is true.
  EXPECT_TRUE(box->Click(false, true)) << "check-only checks an unchecked box";
  EXPECT_TRUE(box->GetCheck());
  EXPECT_EQ(Clicks(), 1);
  EXPECT_FALSE(box->Click(false, true)) << "and leaves a checked one";
  EXPECT_TRUE(box->GetCheck());
  EXPECT_EQ(Clicks(), 1) << "no change, no notice";
  EXPECT_TRUE(box->Click(false));
  EXPECT_FALSE(box->GetCheck());
  // Without the second argument the call clears the box and does not toggle it, so a repeat
  // changes nothing and the count stays at 2.
  EXPECT_FALSE(box->Click(false));
  EXPECT_EQ(Clicks(), 2);
  // SetCheck changes the state silently.
  box->SetCheck(true);
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(GridCheckBoxUi, MouseTogglesOnlyWhenReleasedInsideAndSpaceTogglesOnKeyUp) {
  box->SetTextW(u"0Living");
  wxUIActionSimulator sim;
  // The simulator takes screen coordinates, so the box's position on the screen is added.
  const wxPoint inside = box->GetScreenRect().GetPosition() + wxPoint(8, 10);
  // Pressed inside, released outside: nothing changes.
  sim.MouseMove(inside);
  PumpEvents(30);
  sim.MouseDown();
  // Each simulated step is pumped before the next check or step, because the box learns of it
  // through the event loop.
  PumpEvents(40);
  EXPECT_TRUE(box->IsPressed());
  sim.MouseMove(other->GetScreenRect().GetPosition() + wxPoint(40, 10));
  PumpEvents(40);
  EXPECT_FALSE(box->IsPressed()) << "the pushed look follows the mouse";
  sim.MouseUp();
  PumpEvents(40);
  EXPECT_FALSE(box->GetCheck());
  EXPECT_EQ(Clicks(), 0);
  // Pressed and released inside: toggled, one notice.
  sim.MouseMove(inside);
  PumpEvents(30);
  sim.MouseClick();
  PumpEvents(60);
  EXPECT_TRUE(box->GetCheck());
  EXPECT_EQ(Clicks(), 1);
  // The click must have moved the focus here, or the Space below would go to another window.
  EXPECT_EQ(wxWindow::FindFocus(), box);
  // Space toggles on its key-up and notifies.
  sim.Char(WXK_SPACE);
  PumpEvents(60);
  EXPECT_FALSE(box->GetCheck());
  EXPECT_EQ(Clicks(), 2);
  EXPECT_FALSE(box->IsPressed());
  // Losing the focus tells the parent (code 7).
  other->SetFocus();
  PumpEvents(60);
  // Searched for anywhere in the list, as focus changes earlier in the test may have added notices
  // of their own.
  EXPECT_NE(std::find(notices.begin(), notices.end(), kCheckBoxFocusLostCode), notices.end());
  // Disabled: greyed.
  box->SetTextW(u"1Disabled");
  box->Disable();
  PumpEvents(40);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-checkbox-control").empty());
}

// Each editor kind over a grid cell.
class GridCellEditorsUi : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    // The maker stays installed after the test unless it is taken out, so TearDown resets it to
    // null and also switches the layout direction back.
    SetGridEditorMaker(&MakeGridEditorWindow);
  }
  // Called by the tests and not by SetUp, because the direction has to be set before the windows
  // are made. ApplyRtlLayout follows once the grid and its sizer are in place.
  void Build(bool hebrew) {
    SetRightToLeftLayout(hebrew);
    frame = new wxFrame(nullptr, wxID_ANY, "Cell editors", wxPoint(20, 20), wxSize(640, 300));
    auto* panel = new wxPanel(frame);
    grid = new CGridWindow(panel, 7301, 0, nullptr, wxDefaultPosition, wxSize(600, 240));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    const char* english[] = {"Name", "Living", "Sex", "Place"};
    const char* hebrewHeaders[] = {"\xD7\xA9\xD7\x9D", "\xD7\x91\xD7\x97\xD7\x99\xD7\x99\xD7\x9D", "\xD7\x9E\xD7\x99\xD7\x9F",
                                   "\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9D"};
    const char** h = hebrew ? hebrewHeaders : english;
    const uint32_t kinds[] = {kGridCellEdit, kGridCellCheck, kGridCellList, kGridCellCombo};
    for (int i = 0; i < 4; ++i) {
      GridColumnDesc desc;
      desc.mask = kGridColDescFlags | kGridColDescWidth | kGridColDescHeader | kGridColDescId;
      desc.id = i + 1;
      // The kind is shifted to its place in the column flags, and the mask limits the change to
      // those bits.
      desc.flagsValue = kinds[i] << kGridColKindShift;
      desc.flagsMask = kGridColKindMask;
      // The tests rely on this width: the columns start at 0, 140, 280 and 420.
      desc.widthWord = 140;
      desc.header = h[i];
      Model().InsertColumn(-1, &desc);
    }
    // "Tyes" is stored in this form on purpose. The check box reads it back as "1yes", which lets
    // a test tell an untouched cell from a rewritten one.
    const char* rows[][4] = {{"Anna", "Tyes", "Female", "Lyon"}, {"Ben", "0", "Male", "Oslo"}, {"Cara", "1", "", "Rome"}};
    const char* hebrewRows[][4] = {{"\xD7\xA9\xD7\xA8\xD7\x94", "Tyes", "\xD7\xA0\xD7\xA7\xD7\x91\xD7\x94", "\xD7\x97\xD7\x99\xD7\xA4\xD7\x94"},
                                   {"\xD7\x99\xD7\x95\xD7\xA1\xD7\xA3", "0", "\xD7\x96\xD7\x9B\xD7\xA8", "\xD7\x99\xD7\xA4\xD7\x95"},
                                   {"\xD7\x9C\xD7\x90\xD7\x94", "1", "", "\xD7\xA2\xD7\x9B\xD7\x95"}};
    for (int r = 0; r < 3; ++r) {
      // The null ends the list of texts. The check column uses the same values in both languages.
      const char* texts[] = {hebrew ? hebrewRows[r][0] : rows[r][0], rows[r][1], hebrew ? hebrewRows[r][2] : rows[r][2],
                             hebrew ? hebrewRows[r][3] : rows[r][3], nullptr};
      GridAddRowTexts(Model(), texts, static_cast<uintptr_t>(r + 1));
    }
    // The owner: it stores commits, and fills the drop-downs as they open.
    grid->Bind(EVT_ZQ_GRID, [this, hebrew](CGridEvent& event) {
      // The handler answers by setting the event's result: a commit gets the code for storing the
      // text. It also logs every code and the state sent with a check-box click for the tests to
      // look at.
      GridNotify& n = *event.notify;
      codes.push_back(n.code);
      if (n.code == GN_CHECKCLICKED) checked.push_back(n.argA);
      if (n.code == GN_ENDEDITCOMMIT) event.result = kGridEditStoreText;
      // Columns are numbered from 0 here, so these are Sex and Place. Both get the same three
      // items, which is why the cities in the Place cells are not in their list.
      if (n.code == GN_EDITORCREATED && (n.columnNumber == 2 || n.columnNumber == 3)) {
        const char* items[] = {"Female", "Male", "Unknown"};
        const char* hebrewItems[] = {"\xD7\xA0\xD7\xA7\xD7\x91\xD7\x94", "\xD7\x96\xD7\x9B\xD7\xA8", "\xD7\x9C\xD7\x90 \xD7\x99\xD7\x93\xD7\x95\xD7\xA2"};
        for (int i = 0; i < 3; ++i) ComboAddItemUtf8(n.editorWindow, hebrew ? hebrewItems[i] : items[i], static_cast<uintptr_t>(i + 1));
      }
    });
    if (hebrew) ApplyRtlLayout(*frame);
    frame->Show();
    frame->Raise();
    PumpEvents(100);
    wxUIActionSimulator().MouseMove(grid->GetScreenRect().GetPosition() + wxPoint(30, 5));
    PumpEvents(30);
    // The tests send keys to whichever window has the focus, so the grid must have it before they
    // begin.
    grid->SetFocus();
    PumpEvents(60);
  }
  void TearDown() override {
    if (frame) {
      // An editor that is still open is cancelled while the grid exists, before its frame is
      // destroyed. The call goes through the grid pointer, which is why it sits behind the check
      // of frame.
      Model().EndEdit(kGridEndCancel, false);
      frame->Destroy();
    }
    PumpEvents(20);
    SetGridEditorMaker(nullptr);
    SetRightToLeftLayout(false);
  }
  CGrid& Model() { return grid->Grid(); }
  // Gives the screen point of a cell from its row and the column's displayed position. A dx of 0
  // or more counts from the cell's leading edge, and a negative one means the middle: position 2
  // gives 280 + 70 = 350, and position 1 with dx 8 gives 148. In a right-to-left grid x is
  // mirrored within the canvas. Scrolling is not considered, so the cell must be in view with the
  // grid at its start.
  wxPoint CellPoint(int32_t row, int32_t position, int32_t dx = -1) {
    grid->UpdateLayout();
    int32_t left = 0;
    for (int32_t p = 0; p < position; ++p) left += Model().ColumnAtPosition(p)->width;
    int32_t x = left + (dx >= 0 ? dx : Model().ColumnAtPosition(position)->width / 2);
    if (grid->IsRightToLeft()) x = grid->Canvas()->GetClientSize().x - 1 - x;
    const int32_t y = grid->HeaderHeight() + row * grid->RowHeight() + grid->RowHeight() / 2;
    return grid->Canvas()->ClientToScreen(wxPoint(x, y));
  }
  void Click(wxPoint at) {
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    // The move is handled before the click is sent, so the window under the pointer already knows
    // where it is.
    PumpEvents(30);
    sim.MouseClick();
    PumpEvents(80);
  }
  void Key(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    PumpEvents(60);
  }

  wxFrame* frame = nullptr;
  CGridWindow* grid = nullptr;
  std::vector<int32_t> codes;
  std::vector<intptr_t> checked;
};

TEST_F(GridCellEditorsUi, CheckBoxCellTogglesOnOneClickAndCommitsItsState) {
  Build(false);
  // One click on an unchecked cell opens its box and toggles it.
  Click(CellPoint(1, 1, 8));
  auto* editor = dynamic_cast<CGridCheckBoxEditor*>(Model().GetEditor());
  ASSERT_NE(editor, nullptr) << "a check-box cell edits in a CheckBox";
  CCheckBox* box = editor->Control();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(editor->LeftInset(), 0);
  EXPECT_EQ(box->GetPosition().x, 140) << "flush with the cell's left edge";
  EXPECT_EQ(box->GetSize().x, 139) << "one pixel short of the right";
  EXPECT_TRUE(box->GetCheck());
  // The opening click already counts as one toggle, so the two presses of Space below bring the
  // total to 3 and leave the box checked again.
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0], 1) << "notification 29 with the checked state";
  EXPECT_EQ(wxWindow::FindFocus(), box);
  // Space toggles back; Enter commits what the box shows.
  Key(WXK_SPACE);
  EXPECT_FALSE(box->GetCheck());
  Key(WXK_SPACE);
  EXPECT_EQ(checked.size(), 3u);
  Key(WXK_RETURN);
  EXPECT_EQ(Model().GetEditor(), nullptr);
  EXPECT_EQ(CellEditorsText(Model(), 1, 1), "1");

  // A stored "Tyes" opened and left alone is no edit: no history entry.
  const int32_t history = Model().HistorySize();
  // The history size was read after the first commit, so the comparison below covers this second
  // edit alone.
  Model().SetCurrent(0, 1);
  Key(WXK_F2);
  editor = dynamic_cast<CGridCheckBoxEditor*>(Model().GetEditor());
  ASSERT_NE(editor, nullptr);
  // The editor shows the normalised text while the cell holds "Tyes". Comparing the two as plain
  // strings would see a change, so IsUnchanged has to allow for the difference, or Enter would
  // rewrite the cell.
  EXPECT_EQ(editor->GetText(), u"1yes");
  EXPECT_TRUE(editor->IsUnchanged());
  Key(WXK_RETURN);
  EXPECT_EQ(CellEditorsText(Model(), 0, 1), "Tyes");
  EXPECT_EQ(Model().HistorySize(), history);
  // Space on the grid opens a check cell's box and toggles it at once.
  Model().SetCurrent(2, 1);
  Key(WXK_SPACE);
  ASSERT_NE(dynamic_cast<CGridCheckBoxEditor*>(Model().GetEditor()), nullptr);
  // The row was filled with "1", so opening and toggling in one key press must give "0".
  EXPECT_EQ(Model().GetEditor()->GetText(), u"0");
  Key(WXK_RETURN);
  EXPECT_EQ(CellEditorsText(Model(), 2, 1), "0");
  // Back to row 0, so that Down has a row to move to and the final check can expect row 1.
  Model().SetCurrent(0, 1);
  // Keys other than Space go to the grid: Down commits and moves.
  Key(WXK_F2);
  ASSERT_NE(Model().GetEditor(), nullptr);
  Key(WXK_DOWN);
  EXPECT_EQ(Model().GetEditor(), nullptr);
  EXPECT_EQ(Model().GetCurRow(), 1);
}

TEST_F(GridCellEditorsUi, DropDownListIsFlushAndEditableComboIsInsetAndBothCommitAChoice) {
  Build(false);
  // The first click makes the cell current, the second opens its editor.
  Click(CellPoint(0, 2));
  Click(CellPoint(0, 2));
  auto* list = dynamic_cast<CGridComboEditor*>(Model().GetEditor());
  ASSERT_NE(list, nullptr) << "a drop-down cell edits in a ComboGrid";
  CComboBase* combo = list->Control();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(list->Style(), 0x40000023u);
  EXPECT_TRUE(combo->IsListMode());
  EXPECT_EQ(combo->GetPosition().x, 280) << "a drop-down list is flush with the cell";
  // The list is checked after another round of events and not directly after the click.
  PumpEvents(80);
  EXPECT_TRUE(combo->IsDropped()) << "a drop-down cell opens its list";
  EXPECT_TRUE(list->IsListOpen());
  EXPECT_EQ(combo->GetCount(), 3);
  EXPECT_FALSE(SaveScreenshot(*frame, "grid-editor-list-english").empty());
  // Down and Enter take "Male" and the cell takes it when the list closes.
  Key(WXK_DOWN);
  Key(WXK_DOWN);
  Key(WXK_RETURN);
  PumpEvents(80);
  // Taking an item ends the edit by itself: no second Enter is sent to commit the cell.
  EXPECT_EQ(Model().GetEditor(), nullptr);
  EXPECT_EQ(CellEditorsText(Model(), 0, 2), "Male");
  EXPECT_NE(std::find(codes.begin(), codes.end(), GN_DROPDOWNCLOSED), codes.end());

  // The editable combo starts one pixel right of the cell and has an edit.
  Click(CellPoint(1, 3));
  Click(CellPoint(1, 3));
  auto* edit = dynamic_cast<CGridComboEditor*>(Model().GetEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Style(), 0x40000022u);
  // The column starts at 3 * 140 = 420, and the inset of 1 from the table of kinds is added.
  EXPECT_EQ(edit->Control()->GetPosition().x, 421);
  EXPECT_TRUE(edit->HasCaret());
  PumpEvents(80);
  Key(WXK_ESCAPE);  // closes the list, keeps the editor
  EXPECT_NE(Model().GetEditor(), nullptr);
  // "Bergen" is not among the three items, so this shows that the editable combo commits free text
  // as well as a choice.
  edit->Control()->SetTextW(u"Bergen");
  Key(WXK_RETURN);
  EXPECT_EQ(Model().GetEditor(), nullptr);
  EXPECT_EQ(CellEditorsText(Model(), 1, 3), "Bergen");
}

TEST_F(GridCellEditorsUi, ScreenshotsOfEachEditorKindInEnglishAndHebrew) {
  for (const bool hebrew : {false, true}) {
    Build(hebrew);
    const std::string language = hebrew ? "hebrew" : "english";
    const struct {
      int32_t position;
      const char* name;
    } kinds[] = {{0, "edit"}, {1, "checkbox"}, {2, "list"}, {3, "combo"}};
    for (const auto& kind : kinds) {
      Model().SetCurrent(1, kind.position);
      grid->Refresh();
      PumpEvents(40);
      Key(WXK_F2);
      PumpEvents(80);
      // A failure here leaves the test at once with frame still set, and TearDown then cancels the
      // edit and destroys the frame.
      ASSERT_NE(Model().GetEditor(), nullptr) << kind.name;
      EXPECT_FALSE(SaveScreenshot(*frame, std::string("grid-editor-") + kind.name + "-" + language).empty());
      Key(WXK_ESCAPE);
      // With a list open the first Escape closes just the list, so the editor kinds that drop one
      // need a second press.
      if (Model().GetEditor()) Key(WXK_ESCAPE);
      EXPECT_EQ(Model().GetEditor(), nullptr) << kind.name;
    }
    Model().EndEdit(kGridEndCancel, false);
    frame->Destroy();
    // Cleared so that TearDown neither destroys the frame a second time nor uses the grid that
    // went with it.
    frame = nullptr;
    PumpEvents(40);
  }
}

}  // namespace
