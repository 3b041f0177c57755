// The program's combos under X, driven as a user drives them: clicks and
// keys from the window system's input simulator, the notices the owner
// hears, the rows of the list, and screenshots of what was shown.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/Combo.h"
#include "controls/ComboClasses.h"
#include "controls/ComboHelpers.h"
#include "controls/EditW.h"
#include "controls/Menus.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridWindow.h"
#include "foundation/services/ControlSeam.h"
#include "foundation/services/ListMenuSeam.h"
#include "foundation/text/PackedText.h"
#include "tests/support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// The owner of the combos: a frame with a panel that hears every notice,
// a Cancel button (identifier 2) and another button.
class ComboUi : public testsupport::WindowTest {
 protected:
  // The automatic list position is read and set without naming a combo, so a test that changes it
  // would affect the next one. It is put back to 0 here and again in TearDown.
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    SetComboAutoListPosition(0);
    frame = new wxFrame(nullptr, wxID_ANY, "Combos", wxPoint(20, 20), wxSize(520, 420));
    panel = new wxPanel(frame);
    // The two buttons differ in identifier, 2 against 7100, and the focus test expects different
    // notices when the focus moves to one or the other.
    cancel = new wxButton(panel, 2, "Cancel", wxPoint(300, 10), wxSize(100, 30));
    other = new wxButton(panel, 7100, "Other", wxPoint(300, 50), wxSize(100, 30));
    // Each notice is recorded by its code in the order it arrives. The fill notice also needs an
    // answer: the handler adds the items straight into the store that the event carries, before it
    // returns to the combo.
    panel->Bind(EVT_ZQ_COMBO, [this](CComboEvent& event) {
      notices.push_back(event.code);
      if (event.code == kComboNoticeKey) keys.push_back(static_cast<int>(event.value));
      if (event.code == kComboNoticeFill) {
        ++fillAsks;
        // The data shows which request made a row: the first request gives 100, 101, 102, and the
        // second starts at 2 * 100 + 0 = 200. Count() is read before the item is added, so it
        // equals the new row's index in a store that began empty.
        for (const char* item : fillWith) event.fill->store->Add(item, fillAsks * 100 + event.fill->store->Count());
      }
    });
    // Simulated clicks go to whatever window lies under the pointer on the screen, so the frame
    // has to be shown and in front before a test begins.
    frame->Show();
    frame->Raise();
    PumpEvents(100);
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    PumpEvents(50);
    SetComboAutoListPosition(0);
  }

  // Takes any of the creation functions, since they share one parameter list. The panel owns the
  // combo, which therefore goes with the frame unless a test destroys it earlier.
  template <class Make>
  CComboBase* Add(Make make, uint32_t style, int width = 220) {
    CComboBase* combo = make(panel, 7001, style, wxPoint(10, 10), wxSize(width, 28));
    PumpEvents(50);
    return combo;
  }
  void ClickButton(CComboBase& combo) {
    // The rectangle is in the combo's client coordinates, while the simulator wants screen
    // coordinates, so its centre is converted. The move is pumped before the click so that the
    // combo has seen the pointer arrive.
    const RECT button = combo.ButtonRect();
    const wxPoint at = combo.ClientToScreen(wxPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpEvents(30);
    sim.MouseClick();
    PumpEvents(80);
  }
  void ClickRow(CComboBase& combo, int32_t row) {
    CGridWindow& list = combo.GridWindow();
    wxWindow* canvas = list.Canvas();
    // Aims at the middle of the row: row 1 lies one and a half row heights below the header. No
    // scroll offset is added, so the list must be at its top and the row within view.
    const int y = list.HeaderHeight() + row * list.RowHeight() + list.RowHeight() / 2;
    wxUIActionSimulator sim;
    sim.MouseMove(canvas->ClientToScreen(wxPoint(20, y)));
    PumpEvents(40);
    sim.MouseClick();
    PumpEvents(100);
  }
  void Key(int key, int modifiers = 0) {
    // Keys go to the window that has the focus, not to a given combo, so a test has to set the
    // focus first.
    wxUIActionSimulator().Char(key, modifiers);
    PumpEvents(60);
  }
  void Type(const char* text) {
    // The events are handled before this returns, so a caller can check straight away whether
    // typing opened or closed a list.
    wxUIActionSimulator().Text(text);
    PumpEvents(120);
  }
  void Focus(wxWindow& window) {
    // The focus events are delivered through the event loop, so notices about gaining or losing
    // the focus are complete only after the pump.
    window.SetFocus();
    PumpEvents(80);
  }
  // Counts since the last time a test cleared the notices; tests clear them just before the step
  // they want to measure.
  int Count(int32_t code) const { return static_cast<int>(std::count(notices.begin(), notices.end(), code)); }
  // Reads the rows as the list shows them, after filtering. The show-all row gets a fixed marker,
  // because its text is a message and not an item; ShowAllRow() is -1 when there is none and then
  // matches no row.
  std::vector<std::string> Rows(CComboBase& combo) {
    std::vector<std::string> rows;
    for (int32_t r = 0; r < combo.GetCount(); ++r)
      rows.push_back(r == combo.ShowAllRow() ? "<show all>" : combo.GetItemText(r));
    return rows;
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  wxButton* cancel = nullptr;
  wxButton* other = nullptr;
  std::vector<int32_t> notices;
  std::vector<int> keys;  // the keys offered to the owner
  // Holds bare pointers, so the strings must outlive the test's use of them, as literals do. A
  // test with other items sets this before the list is first opened.
  std::vector<const char*> fillWith = {"Oak", "Ash", "Elm"};
  int fillAsks = 0;
};

// ---------------------------------------------------------------------------
// Filling

TEST_F(ComboUi, AnEmptyComboAsksItsOwnerOnceUntilEmptied) {
  // No items are added, so the first opening has to fetch them from the owner through the fill
  // notice.
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWNLIST);
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  EXPECT_TRUE(combo->DropDown().IsShown());
  EXPECT_EQ(fillAsks, 1);
  EXPECT_EQ(Rows(*combo), (std::vector<std::string>{"Oak", "Ash", "Elm"}));
  EXPECT_EQ(Count(CBN_DROPDOWN), 1);
  Key(WXK_ESCAPE);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_FALSE(combo->DropDown().IsShown());
  EXPECT_EQ(Count(CBN_CLOSEUP), 1);

  ClickButton(*combo);
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_EQ(fillAsks, 1) << "a filled list is not asked for again";
  Key(WXK_ESCAPE);

  // Emptying, unlike closing, makes the combo forget that it was filled, so the next opening sends
  // the fill notice again.
  combo->EmptyItems();
  EXPECT_EQ(combo->GetCount(), 0);
  ClickButton(*combo);
  EXPECT_EQ(fillAsks, 2) << "emptied, the list asks its owner again";
  // The 200 proves that the rows come from the second request; rows kept from the first would
  // start at 100.
  EXPECT_EQ(combo->GetItemData(0), 200u);
  Key(WXK_ESCAPE);
}

TEST_F(ComboUi, AClickOnARowChoosesItAndTellsTheOwner) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN);
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  // Drops the notices of the opening, so the counts below belong to the click on the row alone.
  notices.clear();
  ClickRow(*combo, 1);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetTextW(), u"Ash");
  // The helper that works on a handle has to report the same text as the combo object.
  EXPECT_EQ(ComboGetSelectedText(ToHandle(combo)), u"Ash");
  EXPECT_EQ(Count(CBN_SELCHANGE), 1);
  EXPECT_EQ(Count(kComboNoticeTextChanged), 1);
  EXPECT_EQ(Count(CBN_CLOSEUP), 1);
}

// ---------------------------------------------------------------------------
// Typing

TEST_F(ComboUi, AccentedAndPlainTypingMatchEachOther) {
  fillWith = {"Zürich", "Zug", "Bern", "Émile"};
  CComboBase* combo = Add(CreateEditLB, 0);
  ASSERT_NE(combo->Edit(), nullptr);
  // This kind of combo has no button, so typing is what opens its list.
  EXPECT_TRUE(combo->Flags() & kComboAutoListMode);
  EXPECT_TRUE(combo->Flags() & kComboNoButton);
  Focus(*combo->Edit());
  Type("zu");
  ASSERT_TRUE(combo->IsDropped()) << "typing opens the automatic list";
  EXPECT_TRUE(combo->Flags() & kComboAutoListShown);
  // Matching looks at the beginning of an item and ignores case and accents: "zu" fits Zürich and
  // Zug but not Bern or Émile.
  EXPECT_EQ(Rows(*combo), (std::vector<std::string>{"Zürich", "Zug"}));
  EXPECT_EQ(fillAsks, 1);

  // Typed with accents, the plain item still matches.
  combo->Edit()->ChangeValue(wxString::FromUTF8("ZÜG"));
  // ChangeValue sends no text event, so the filter has to be run by hand. With "ZÜG" the third
  // letter rules out Zürich and leaves Zug.
  combo->TypingRefresh(0, true);
  EXPECT_EQ(Rows(*combo), (std::vector<std::string>{"Zug"}));
  combo->Edit()->ChangeValue(wxString::FromUTF8("emi"));
  combo->TypingRefresh(0, true);
  EXPECT_EQ(Rows(*combo), (std::vector<std::string>{"Émile"}));

  // Nothing matches: the list closes without a close-up notice.
  notices.clear();
  // The x may land before or after "emi", depending on the caret, but no item begins with either
  // text.
  Type("x");
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_FALSE(combo->DropDown().IsShown());
  EXPECT_EQ(Count(CBN_CLOSEUP), 0);
  EXPECT_GE(Count(kComboNoticeChar), 1) << "the owner heard the character first";
}

TEST_F(ComboUi, ShowAllRowOnlyWhileRowsAreHidden) {
  fillWith = {"Anna", "Andrew", "Bob", "Anton", "Berta"};
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN, 240);
  // The owner paints the 80-pixel column (shown first) with each item's year.
  struct Years final : CGridCallback {
    // The notices of the grid are not needed here; just the cell data below is supplied.
    intptr_t OnNotify(GridNotify&) override { return 0; }
    // Acts at the prepare step of column 1 and leaves other calls alone, so the item texts are
    // untouched. The items were filled with data 100 to 104, so 1900 + data % 100 gives the years
    // 1900 to 1904.
    void GetCellData(int32_t code, GridCellContext& cell) override {
      if (code == kGridCellDataPrepare && cell.columnNumber == 1 && cell.painter && cell.row)
        cell.painter->SetTextUtf8(std::to_string(1900 + cell.row->data % 100).c_str());
    }
  } years;
  ComboSetupTwoColumns(ToHandle(combo), &years, true);
  EXPECT_EQ(combo->Grid().GetColumnCount(), 2);
  // A column's number is not its place on the screen: number 1 stands at position 0 here, which is
  // why the callback tests the number.
  EXPECT_EQ(combo->Grid().ColumnAtPosition(0)->number, 1) << "the 80-pixel column shows first";

  Focus(*combo->Edit());
  Type("an");
  ASSERT_TRUE(combo->IsDropped());
  // Three of the five names begin with "an". Bob and Berta are hidden, so a fourth row is added
  // that offers to show them.
  EXPECT_EQ(Rows(*combo), (std::vector<std::string>{"Anna", "Andrew", "Anton", "<show all>"}));
  PumpEvents(100);
  const std::string shot = SaveScreenshot(*frame, "combo-two-columns-show-all");
  EXPECT_FALSE(shot.empty());

  // The show-all row reads as the general message, bold italic.
  CGridCellPainter& painter = combo->GridWindow().Painter();
  // Prepares a single cell without drawing it, which leaves the text, the weight and the font in
  // the painter to be examined.
  painter.Prepare(combo->Grid(), combo->ShowAllRow(), combo->Grid().ColumnAt(0), RECT{0, 0, 100, 20}, false);
  EXPECT_FALSE(painter.WideText().empty());
  EXPECT_TRUE(painter.bold);
  EXPECT_EQ(painter.font, painter.Variant(kGridFontBoldItalic));

  // Choosing it shows every row again, with no show-all row.
  ClickRow(*combo, combo->ShowAllRow());
  // This row is a command and not an item, so the click does not close the list as a click on an
  // item does. The list turns from an automatic one into a full one, and the flag for the
  // automatic list goes.
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_EQ(combo->ShowAllRow(), -1);
  EXPECT_EQ(combo->GetCount(), 5);
  EXPECT_FALSE(combo->Flags() & kComboAutoListShown);
  Key(WXK_ESCAPE);

  // A prefix that every row has hides nothing: no show-all row.
  combo->Edit()->ChangeValue("");
  // The old five items must go first, or Bob and Berta would again be hidden by the prefix and
  // bring the row back.
  combo->ResetContent(false);
  for (const char* item : {"Anna", "Andrew", "Anton"}) ComboAddItemUtf8(ToHandle(combo), item, 1);
  Focus(*combo->Edit());
  Type("an");
  ASSERT_TRUE(combo->IsDropped());
  EXPECT_EQ(combo->ShowAllRow(), -1);
  // Three matches out of three items, so the count has no extra row in it.
  EXPECT_EQ(combo->GetCount(), 3);
  Key(WXK_ESCAPE);
}

TEST_F(ComboUi, NeverDisplayStopsAutomaticListsButNotTheButton) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN);
  // The menu is built without being shown, so its items and ticks can be read directly. The owner
  // is told while it is built, as the notice count below confirms.
  std::unique_ptr<wxMenu> menu = combo->BuildContextMenu();
  for (int command : {kComboCmdCopyList, kComboCmdAutoBelow, kComboCmdAutoAbove, kComboCmdAutoNever})
    EXPECT_NE(menu->FindItem(MenuItemId(static_cast<uint32_t>(command))), nullptr) << command;
  // SetUp set the position to 0, and the menu ticks the item for a list below in that state.
  EXPECT_TRUE(menu->IsChecked(MenuItemId(kComboCmdAutoBelow)));
  EXPECT_GE(Count(kComboNoticeContextMenu), 1);
  // Runs the command as if it had been chosen from the menu. The tick is read from a newly built
  // menu, because the first one was made before the change.
  combo->RunCommand(kComboCmdAutoNever);
  EXPECT_EQ(GetComboAutoListPosition(), kComboAutoNever);
  EXPECT_TRUE(combo->BuildContextMenu()->IsChecked(MenuItemId(kComboCmdAutoNever)));

  Focus(*combo->Edit());
  // Oak begins with "o", so without the setting this letter would have a match to show.
  Type("o");
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_FALSE(combo->DropDown().IsShown());
  ClickButton(*combo);
  EXPECT_TRUE(combo->IsDropped());
  EXPECT_TRUE(combo->DropDown().IsShown());
  Key(WXK_ESCAPE);

  // The copy item opens the list and copies every row.
  combo->RunCommand(kComboCmdCopyList);
  EXPECT_TRUE(combo->IsDropped());
  wxString copied;
  // If the clipboard cannot be opened, the text stays empty and the comparison below fails. It
  // must be closed again, since other users of the clipboard are kept out while it is open.
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) copied = data.GetText();
    wxTheClipboard->Close();
  }
  // The edit field still holds "o", yet all three rows are copied, so the copy uses the full list.
  // The line ends stand between the rows, with none after the last.
  EXPECT_EQ(copied.utf8_string(), "Oak\r\nAsh\r\nElm");
  Key(WXK_ESCAPE);

  // A list-mode combo offers only the copy item.
  CComboBase* list = CreateComboGrid(panel, 7002, CBS_DROPDOWNLIST, wxPoint(10, 60), wxSize(200, 28));
  // This combo has no edit field to type in, so the choices about the automatic list do not apply
  // to it.
  std::unique_ptr<wxMenu> listMenu = list->BuildContextMenu();
  EXPECT_NE(listMenu->FindItem(MenuItemId(kComboCmdCopyList)), nullptr);
  EXPECT_EQ(listMenu->FindItem(MenuItemId(kComboCmdAutoNever)), nullptr);
}

// ---------------------------------------------------------------------------
// Keys and focus

TEST_F(ComboUi, FocusMovingToCancelSendsNoKillFocusNotice) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN);
  Focus(*combo->Edit());
  // Gaining the focus may send notices of its own; they are dropped so that the counts cover the
  // leaving alone.
  notices.clear();
  Focus(*cancel);
  PumpEvents(80);
  EXPECT_EQ(Count(kComboNoticeFocusLeft), 0);
  EXPECT_EQ(Count(CBN_KILLFOCUS), 0);

  // The same departure is repeated towards an ordinary button, to show that it is the target that
  // decides whether the two notices are sent.
  Focus(*combo->Edit());
  notices.clear();
  Focus(*other);
  PumpEvents(80);
  EXPECT_EQ(Count(kComboNoticeFocusLeft), 1);
  EXPECT_EQ(Count(CBN_KILLFOCUS), 1);

  // An open list closes when the focus leaves, leaving the focus there.
  Focus(*combo->Edit());
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  Focus(*other);
  PumpEvents(80);
  EXPECT_FALSE(combo->IsDropped());
  // Closing the list must not pull the focus back to the combo, which would undo the user's move.
  EXPECT_EQ(wxWindow::FindFocus(), other);
}

TEST_F(ComboUi, UpAndDownInAClosedSortedComboStepTheSortedRows) {
  // The items are added out of order and in mixed case. Sorting ignores case and gives apple, Fig,
  // Pear; a plain comparison of character codes would put apple last.
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWNLIST | CBS_SORT);
  for (const char* item : {"Pear", "apple", "Fig"}) ComboAddItemUtf8(ToHandle(combo), item, 5);
  // A combo in list mode has no edit field, so the combo itself takes the focus and the keys.
  Focus(*combo);
  notices.clear();
  Key(WXK_DOWN);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_TRUE(combo->Flags() & kComboSorted);
  EXPECT_EQ(combo->GetTextW(), u"apple") << "sorted before the first step";
  Key(WXK_DOWN);
  EXPECT_EQ(combo->GetTextW(), u"Fig");
  // The first Up goes from Fig to apple, and the second finds no row above and stays.
  Key(WXK_UP);
  Key(WXK_UP);
  EXPECT_EQ(combo->GetTextW(), u"apple");
  EXPECT_EQ(combo->GetCurSel(), 0);
  // The three notices are for apple, Fig and apple again. The fourth key changed no selection, so
  // it sent none.
  EXPECT_EQ(Count(CBN_SELCHANGE), 3) << "the step past the top changes nothing";
  EXPECT_EQ(fillAsks, 0) << "a combo with items does not ask";

  // Typing in list mode searches the list.
  Key('p');
  // The lower-case letter finds the capitalised item, so this search ignores case too.
  EXPECT_EQ(combo->GetTextW(), u"Pear");
  PumpEvents(50);
  SaveScreenshot(*frame, "combo-list-face-focused");
}

TEST_F(ComboUi, TabInAFullListIsConsumedAndInAnAutomaticListMovesOn) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN);
  Focus(*combo->Edit());
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  // The button opened the full list, so Tab does no more than close it. The key is not offered to
  // the owner either, as the recorded keys show.
  Key(WXK_TAB);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(wxWindow::FindFocus(), combo->Edit()) << "consumed: the focus stays";
  EXPECT_EQ(std::count(keys.begin(), keys.end(), WXK_TAB), 0);

  // The letter matches Elm and opens the automatic list, which must not hold the user up: Tab
  // closes it and still reaches the owner.
  Type("e");
  ASSERT_TRUE(combo->IsDropped());
  ASSERT_TRUE(combo->Flags() & kComboAutoListShown);
  Key(WXK_TAB);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(std::count(keys.begin(), keys.end(), WXK_TAB), 1) << "the owner heard it";

  // A list-mode face passes Tab on too.
  CComboBase* list = CreateComboGrid(panel, 7002, CBS_DROPDOWNLIST, wxPoint(10, 60), wxSize(200, 28));
  Focus(*list);
  // Without this check the last expectation would pass even if the combo had never received the
  // focus.
  ASSERT_EQ(wxWindow::FindFocus(), list);
  keys.clear();
  Key(WXK_TAB);
  EXPECT_NE(wxWindow::FindFocus(), list);
}

TEST_F(ComboUi, SettingTheTextSendsNoChangeNotice) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN);
  combo->SetTextW(u"set by the program");
  // Gives a notice that might arrive late the time to do so before the count is checked.
  PumpEvents(50);
  EXPECT_EQ(Count(kComboNoticeTextChanged), 0);
  EXPECT_EQ(combo->GetTextW(), u"set by the program");
  Focus(*combo->Edit());
  // Puts the caret behind the text so that the typed character is appended. Typing has to send the
  // notice that setting the text did not.
  combo->Edit()->SetInsertionPointEnd();
  Type("!");
  EXPECT_GE(Count(kComboNoticeTextChanged), 1);
}

TEST_F(ComboUi, KeysInAnOpenListMoveAndEnterChooses) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWNLIST);
  Focus(*combo);
  Key(WXK_DOWN, wxMOD_ALT);
  ASSERT_TRUE(combo->IsDropped()) << "Alt+Down opens";
  // The three rows are numbered 0 to 2, so End lands on 2; Home and then Down lead to 1, which is
  // Ash. These keys move the current row, and Enter makes it the choice.
  Key(WXK_END);
  EXPECT_EQ(combo->Grid().GetCurRow(), 2);
  Key(WXK_HOME);
  Key(WXK_DOWN);
  EXPECT_EQ(combo->Grid().GetCurRow(), 1);
  Key(WXK_RETURN);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetTextW(), u"Ash");
  Key(WXK_DOWN, wxMOD_ALT);
  EXPECT_TRUE(combo->IsDropped());
  Key(WXK_UP, wxMOD_ALT);
  EXPECT_FALSE(combo->IsDropped()) << "Alt+Up closes";
}

TEST_F(ComboUi, APressOutsideTheComboClosesItsList) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWNLIST);
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  // A press inside the list does not close it.
  wxUIActionSimulator sim;
  wxWindow* canvas = combo->GridWindow().Canvas();
  // The press and the release are sent separately, so the list can be checked while the button is
  // still held down.
  sim.MouseMove(canvas->ClientToScreen(wxPoint(10, 2)));
  PumpEvents(40);
  sim.MouseDown();
  PumpEvents(60);
  EXPECT_TRUE(combo->IsDropped());
  sim.MouseUp();
  PumpEvents(60);
  // The list chose the row under the mouse; open it again.
  if (!combo->IsDropped()) ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  notices.clear();
  // The point lies on the panel well below the combo, away from its list, so the click belongs to
  // another window.
  sim.MouseMove(panel->ClientToScreen(wxPoint(150, 380)));
  PumpEvents(40);
  sim.MouseClick();
  PumpEvents(100);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_FALSE(combo->DropDown().IsShown());
  EXPECT_EQ(Count(CBN_CLOSEUP), 1);
  // Closing the list from outside drops it without choosing, so the owner hears one close-up and
  // no change of selection.
  EXPECT_EQ(Count(CBN_SELCHANGE), 0);
}

TEST_F(ComboUi, DestroyingAnOpenComboLeavesNothingBehind) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWN);
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  // A child window is deleted at once, so the pointer must not be used after this. The pump then
  // runs events that were queued while the list was open.
  combo->Destroy();
  PumpEvents(80);
  // Nothing to check but the sanitizers: the popup and its grid went first.
  SUCCEED();
}

// ---------------------------------------------------------------------------
// The classes on top

TEST_F(ComboUi, SampleCombosShowTheirSamples) {
  CComboBase* lines = Add(CreateLineStyleCombo, 0, 200);
  CComboBase* arrows = CreateArrowStyleCombo(panel, 7003, 0, wxPoint(10, 330), wxSize(200, 28));
  // The samples are already there after creation, before any list has been opened.
  EXPECT_EQ(lines->GetCount(), 13);
  EXPECT_EQ(arrows->GetCount(), 5);
  lines->SetCurSel(3);
  arrows->SetCurSel(3);
  // The cast holds because the creation function for arrow styles makes this class; the base class
  // pointer is all that it returns.
  static_cast<CSampleCombo*>(arrows)->SetSampleColour(0x0000C0);
  // The owner never sees the face offered: these controls draw it.
  notices.clear();
  ClickButton(*lines);
  ASSERT_TRUE(lines->IsDropped());
  PumpEvents(150);
  EXPECT_EQ(Count(kComboNoticeOwnerDraw), 0);
  const std::string shot = SaveScreenshot(*frame, "combo-linestyle-open");
  EXPECT_FALSE(shot.empty());
  // The list opens on the selected row 3, so one Down leads to row 4 and Enter chooses it. The
  // data of that row equals its index.
  Key(WXK_DOWN);
  Key(WXK_RETURN);
  EXPECT_EQ(lines->GetCurSel(), 4);
  EXPECT_EQ(lines->GetItemData(4), 4u);
  arrows->Enable(false);
  PumpEvents(50);
  SaveScreenshot(*frame, "combo-linestyle-chosen-arrow-disabled");
}

TEST_F(ComboUi, CountryStartsOnTheUsersCountryAndKeepsItsBuffers) {
  const char* saved = std::getenv("LC_ALL");
  // The pointer from getenv may become invalid once the variable is changed, so the value is
  // copied now. Afterwards the pointer serves just to tell whether the variable was set.
  const std::string keep = saved ? saved : "";
  setenv("LC_ALL", "de_CH.UTF-8", 1);
  EXPECT_EQ(UserCountryCode(), "CH");
  // Created without the starting flag, this combo selects nothing. The second has the flag and
  // must be created while the variable still names the Swiss locale.
  CComboBase* plain = Add(CreateCountryCombo, 0);
  auto* country = static_cast<CCountryCombo*>(CreateCountryCombo(panel, 7004, kCountryStartOnUser, wxPoint(10, 60),
                                                                  wxSize(200, 28)));
  // A variable that was not set before is removed and not left empty, so later tests find the
  // environment as it was.
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
  EXPECT_GT(country->GetCount(), 200);
  EXPECT_EQ(plain->GetCurSel(), -1);
  EXPECT_EQ(country->GetTextW(), u"CH");
  // A country code has two letters, and the length of 3 also counts the terminating zero.
  EXPECT_EQ(CCountryCombo::GetTextLength(), 3);
  country->SetTextW(u"FR");
  EXPECT_EQ(country->GetTextW(), u"FR");
  // An unknown code falls back to the user's country.
  setenv("LC_ALL", "de_CH.UTF-8", 1);
  // No country has this code. The locale is set again for the call, so that the fallback does not
  // depend on the machine that runs the test.
  country->SetTextW(u"\u00C4\u00C4");
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
  EXPECT_EQ(country->GetTextW(), u"CH");
  // A short buffer is never written past.
  char16_t buffer[4] = {u'x', u'x', u'x', u'#'};
  // With room for two characters, one letter and the terminating zero are written. The result is
  // still 3, the full length and not the number of characters stored.
  EXPECT_EQ(country->GetTextInto(buffer, 2), 3);
  EXPECT_EQ(buffer[0], u'C');
  EXPECT_EQ(buffer[1], u'\0');
  // The mark at the end of the buffer lies beyond the given size and must survive.
  EXPECT_EQ(buffer[3], u'#');
}

// ---------------------------------------------------------------------------
// The calls of the code below the controls

TEST_F(ComboUi, TheSeamsFillAndSelectTheProgramsCombos) {
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWNLIST);
  const HWND handle = ToHandle(combo);
  TextBuffer packed;
  // The same buffer is refilled for the second item, and the first item keeps its text, as the
  // check for Plain further down shows.
  SetPackedFromUtf8(packed, "Plain");
  EXPECT_EQ(ComboAddPackedItem(handle, GetPacked(packed), 11), 0);
  // These are the UTF-8 bytes of the three Hebrew letters that the selected text is compared with
  // below.
  SetPackedFromUtf8(packed, "\xD7\x91\xD7\x99\xD7\xAA");
  EXPECT_EQ(ComboAddPackedItem(handle, GetPacked(packed), 22), 1);
  EXPECT_TRUE(ComboSetCurSel(handle, 1));
  // Two rows exist, so index 2 is out of range. The call is refused and row 1 stays selected, as
  // the next two checks rely on.
  EXPECT_FALSE(ComboSetCurSel(handle, 2));
  EXPECT_EQ(ComboGetSelectedData(handle), 22);
  EXPECT_EQ(ComboGetSelectedText(handle), u"\u05D1\u05D9\u05EA");
  // This search also selects what it finds: the text changes from the Hebrew item to Plain.
  EXPECT_EQ(ComboFindByData(handle, 11), 0);
  EXPECT_EQ(combo->GetTextW(), u"Plain");
  EXPECT_EQ(ComboFindByData(handle, 99), -1);
  EXPECT_EQ(ComboFindItemData(handle, 22), 1);
  ComboResetContent(handle);
  EXPECT_EQ(combo->GetCount(), 0);
  // Resetting clears the selection and the shown text along with the rows, so no text of a removed
  // item stays behind.
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetTextW(), u"");
  // The list was never opened in this test, so there was no occasion to ask the owner for items.
  EXPECT_EQ(fillAsks, 0);
}

TEST_F(ComboUi, RightToLeftDrawsTheTextNotTheButtonMirrored) {
  panel->SetLayoutDirection(wxLayout_RightToLeft);
  CComboBase* combo = Add(CreateComboGrid, CBS_DROPDOWNLIST, 240);
  // The combo takes its reading direction from the panel when it is created, so the panel can be
  // set back at once. The checks below show that the combo has kept the direction without being
  // mirrored itself.
  panel->SetLayoutDirection(wxLayout_LeftToRight);
  EXPECT_TRUE(combo->IsRightToLeft());
  EXPECT_EQ(combo->GetLayoutDirection(), wxLayout_LeftToRight) << "the combo itself is never mirrored";
  EXPECT_TRUE(combo->GridWindow().IsRightToLeft()) << "its list follows the language";
  EXPECT_EQ(combo->ButtonRect().right, combo->GetClientSize().x) << "the drop button stays at the right";
  // Hebrew items make the screenshot show how right-to-left text is drawn in both the face and the
  // open list.
  ComboAddItemWide(ToHandle(combo), u"\u05E9\u05DC\u05D5\u05DD", 1);
  ComboAddItemWide(ToHandle(combo), u"\u05E2\u05D5\u05DC\u05DD", 2);
  combo->SetCurSel(0);
  PumpEvents(50);
  ClickButton(*combo);
  ASSERT_TRUE(combo->IsDropped());
  SaveScreenshot(*frame, "combo-right-to-left");
  Key(WXK_ESCAPE);
}

}  // namespace
