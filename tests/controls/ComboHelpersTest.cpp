// The combo operations of the dialogs over wx's item containers, together
// with the seam's adding, emptying and selecting.
#include "controls/ComboHelpers.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "controls/WindowHandle.h"
#include "support/WxTest.h"

namespace {

// The frame is never shown here: the tests reach the boxes through their handles, so no clicks or
// keys are needed.
class ComboHelpersWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    testsupport::WindowTest::SetUp();
    // A skip in the base class does not end this function, so it must return itself; frame then
    // stays null, which TearDown checks.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "Combos", wxPoint(40, 40), wxSize(300, 200));
    panel = new wxPanel(frame);
  }
  void TearDown() override {
    // Destroying a frame is deferred to the event loop, so events are pumped afterwards to let the
    // frame and its children go before the next test.
    if (frame) frame->Destroy();
    testsupport::PumpEvents(20);
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
};

// Rows 0 and 2 both carry data 1, which makes the direction of the search visible: row 2 is found
// first.
TEST_F(ComboHelpersWindow, ItemDataFoundFromTheLastItem) {
  wxWindow* boxes[] = {new wxComboBox(panel, 3001), new wxChoice(panel, 3002)};
  for (wxWindow* box : boxes) {
    const HWND combo = ToHandle(box);
    const std::string kind = wxString(box->GetClassInfo()->GetClassName()).utf8_string();
    EXPECT_EQ(ComboAddPackedItem(combo, "Alpha", 1), 0) << kind;
    EXPECT_EQ(ComboAddText(combo, u"\u05D1\u05D9\u05EA", 2), 1) << kind;
    EXPECT_EQ(ComboAddText(combo, u"Gamma", 1), 2) << kind;
    EXPECT_EQ(ComboAddText(combo, u"Delta", -7), 3) << kind;

    struct Case {
      intptr_t data;
      int32_t index;
    };
    // The rows hold 1, 2, 1, -7, so 0 and 9 belong to no row and give -1, while a negative value
    // is found like any other.
    const Case finds[] = {{1, 2}, {2, 1}, {-7, 3}, {0, -1}, {9, -1}};
    for (const Case& c : finds) EXPECT_EQ(ComboFindItemData(combo, c.data), c.index) << kind << " data " << c.data;

    // No selection reads as 0, so a caller cannot tell it from a selected row whose data is 0.
    EXPECT_EQ(ComboGetSelectedData(combo), 0) << kind << ": nothing selected yet";
    EXPECT_EQ(ComboSelectItemData(combo, 1), 2) << kind;
    EXPECT_EQ(dynamic_cast<wxItemContainerImmutable*>(box)->GetSelection(), 2);
    EXPECT_EQ(ComboGetSelectedData(combo), 1);
    EXPECT_TRUE(ComboSetCurSel(combo, 3));
    EXPECT_EQ(ComboGetSelectedData(combo), -7);
    EXPECT_EQ(ComboSelectItemData(combo, 9), -1) << kind << ": unknown data clears the selection";
    EXPECT_EQ(dynamic_cast<wxItemContainerImmutable*>(box)->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ComboGetSelectedData(combo), 0);

    // The result is the number of rows left, 4 - 1 = 3, and the row with -7 moves up to index 2.
    EXPECT_EQ(ComboDeleteString(combo, 2), 3) << kind;
    EXPECT_EQ(ComboFindItemData(combo, 1), 0) << kind << ": the first Alpha is the last with data 1 now";
    // Rows 0 to 2 remain, so 3 is the first index past the end.
    EXPECT_EQ(ComboDeleteString(combo, 3), -1);
    EXPECT_EQ(ComboDeleteString(combo, -1), -1);
    ComboShowDropDown(combo);  // closed already: nothing happens
    ComboResetContent(combo);
    EXPECT_EQ(ComboFindItemData(combo, 1), -1) << kind;
    EXPECT_EQ(ComboGetSelectedData(combo), 0);
  }

  // A window that holds no items answers as a missing one does.
  const HWND notACombo = ToHandle(panel);
  EXPECT_EQ(ComboAddText(notACombo, u"x", 1), -1);
  EXPECT_EQ(ComboFindItemData(notACombo, 1), -1);
  EXPECT_EQ(ComboSelectItemData(notACombo, 1), -1);
  EXPECT_EQ(ComboGetSelectedData(notACombo), 0);
  EXPECT_EQ(ComboDeleteString(nullptr, 0), -1);
}

TEST_F(ComboHelpersWindow, EnablingTellsTheStateBefore) {
  auto* box = new wxChoice(panel, 3003);
  const HWND window = ToHandle(box);
  // Both calls answer whether the window was disabled before the call, so the first disabling
  // gives false and the enabling after it gives true.
  EXPECT_FALSE(DisableWindow(window));
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_TRUE(DisableWindow(window)) << "already disabled";
  EXPECT_TRUE(EnableWindow(window));
  EXPECT_TRUE(box->IsEnabled());
  EXPECT_FALSE(EnableWindow(window));
  EXPECT_FALSE(EnableWindow(nullptr));
}

}  // namespace
