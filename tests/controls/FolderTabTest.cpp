// The folder-tab strip: its split, its navigation buttons, the selection
// through removals, the parent's notifications and renaming in place,
// driven as a user drives them, left to right and right to left.
#include "controls/FolderTab.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/WindowHandle.h"
#include "foundation/services/Messages.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

// Values copied out of a notification, so that a test can compare them after the handler has
// returned. The editor is noted as present or absent, and no pointer to it is held past the
// rename.
struct SeenNotify {
  int32_t code;
  int32_t index;
  uint32_t data;
  std::u16string text;
  bool hadEditor;
};

// A strip 600 wide and 24 high at (10, 20) in a panel; the tests reckon with these numbers. The
// panel's handler stores each notification in seen and then runs onNotify, where a test plays the
// parent's part. Input goes through the simulated pointer and keyboard, so the events must be
// pumped before a result can be read.
class FolderTabWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    testsupport::WindowTest::SetUp();
    // A skip in the base SetUp ends just that function, so the derived one has to ask for it and
    // stop as well.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "FolderTab", wxPoint(40, 40), wxSize(640, 120));
    panel = new wxPanel(frame);
    // The record is taken by reference because what the parent writes into it (answer, menu,
    // menuToDestroy) has to reach the strip. It is stored in seen before onNotify runs, so seen
    // holds what the strip sent and not what a test made of it.
    panel->Bind(EVT_FOLDERTAB_NOTIFY, [this](FolderTabEvent& event) {
      FolderTabNotify& record = event.GetNotify();
      // Painting comes when the display wants it; recorded, it would turn up at random places in
      // the exact code lists the tests compare.
      if (record.code == kFolderTabPrePaint) return;
      seen.push_back({record.code, record.index, record.data, record.text, record.editor != nullptr});
      if (record.code == kFolderTabMenuCommand) commandSeen = record.command;
      if (onNotify) onNotify(record);
    });
    tab = CreateFolderTab(panel, 0, 10, 20, 600, 24, 7001);
    // A fixed face and size keep the tab widths from following the desktop's own font.
    tab->SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
    frame->Show();
    PumpEvents(80);
  }
  // The frame is null after a skipped SetUp. Destroying a top-level window is put off until events
  // are handled, hence the pump. The layout direction is not part of the frame, so it is set back
  // here or the next test would start mirrored.
  void TearDown() override {
    if (frame) frame->Destroy();
    PumpEvents(20);
    SetRightToLeftLayout(false);
  }

  // Appends behind the tabs already there. The count grows first, because SetTab refuses an index
  // that does not exist. Each tab's data is 100 plus its index: tab 1 carries 101 and tab 19
  // carries 119, the numbers the tests look for.
  void AddTabs(std::initializer_list<std::u16string> names) {
    int32_t index = tab->GetTabCount();
    tab->SetTabCount(index + static_cast<int32_t>(names.size()));
    for (const std::u16string& name : names) {
      tab->SetTab(index, name, 100 + static_cast<uint32_t>(index));
      ++index;
    }
  }
  // The names start at "Page 1" on each call while the data goes on from the count: after three
  // tabs, "Page 1" is tab 3 with data 103.
  void AddNumberedTabs(int count) {
    for (int i = 0; i < count; ++i) AddTabs({u"Page " + Utf8ToU16(std::to_string(i + 1))});
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const SeenNotify& n : seen) codes.push_back(n.code);
    return codes;
  }
  // Screen point of a client point of the strip (wx mirrors right to left).
  wxPoint Screen(wxPoint client) const { return tab->ClientToScreen(client); }
  wxPoint Centre(const wxRect& rect) const { return Screen(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2)); }
  // The pump between move and click lets the strip hear of the pointer before the button goes
  // down. Two calls close together on one spot can count as a double click, so tests wait 600
  // between them where that matters.
  void Click(wxPoint screen, int button = wxMOUSE_BTN_LEFT) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    PumpEvents(30);
    sim.MouseClick(button);
    PumpEvents(60);
  }
  void DoubleClick(wxPoint screen) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    PumpEvents(30);
    sim.MouseDblClick();
    PumpEvents(100);
  }
  // The keys go to whichever window holds the keyboard focus, so the editor must have been given
  // it before.
  void Keys(const char* text) {
    wxUIActionSimulator sim;
    sim.Text(text);
    PumpEvents(80);
  }
  void Key(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    PumpEvents(80);
  }
  // The lowest first tab from which all the rest fit before the split.
  int32_t LowestFirstThatFits() const {
    // Reckons the answer apart from the strip's own scrolling. Tabs start a quarter of the height
    // after the last button: with four buttons 24 wide that is 96 + 6 = 102, which leaves 198
    // pixels before a split at 300. Dropping tabs from the left shortens the sum, so the first fit
    // found is the lowest. RecordWidths must have run since the tabs were set, as the widths come
    // from its list.
    for (int32_t first = 0; first < tab->GetTabCount(); ++first) {
      const wxRect start = tab->GetZoneRect(kFolderTabZoneLast);
      // GetRight is the last pixel inside the rectangle, hence the added 1.
      int32_t right = start.GetRight() + 1 + 24 / 4;
      for (int32_t i = first; i < tab->GetTabCount(); ++i) right += TabWidth(i);
      if (right <= tab->GetSplitPosition()) return first;
    }
    // Not even the last tab alone fits: it is still the furthest the strip can scroll to.
    return tab->GetTabCount() - 1;
  }
  int32_t TabWidth(int32_t index) const { return widths.at(static_cast<size_t>(index)); }
  // Each tab's width, read while it is scrolled into view.
  void RecordWidths() {
    // A tab scrolled out of view has no width to read, so each is selected in turn to bring it in.
    // The selection is put back at the end; when that is tab 0, the strip is scrolled back to its
    // start too. Selection by the owner sends no notification, so seen stays as it was.
    widths.clear();
    const int32_t selected = tab->GetSelectedTab();
    for (int32_t i = 0; i < tab->GetTabCount(); ++i) {
      tab->SelectTab(i);
      widths.push_back(tab->GetTabRect(i).width);
    }
    tab->SelectTab(selected);
  }

  // Destroyed in TearDown, and the panel and the strip go with it as its children.
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  CFolderTab* tab = nullptr;
  std::vector<SeenNotify> seen;
  // Runs inside the strip's own call, after the notification was recorded; it may change the
  // record or call back into the strip.
  std::function<void(FolderTabNotify&)> onNotify;
  std::vector<int32_t> widths;
  // The command of the last menu choice, kept apart because SeenNotify has no place for it.
  int32_t commandSeen = 0;
};

TEST_F(FolderTabWindow, SplitRatioIsClampedAndPlacesTheBar) {
  struct Case {
    int32_t asked, kept;
  };
  // The ratio counts ten-thousandths of the width. Zero and less mean the default half; other
  // values are held between 1000 and 9000, so 500 becomes 1000 and 9500 becomes 9000.
  const Case cases[] = {{0, 5000}, {-40, 5000}, {500, 1000}, {1000, 1000}, {4321, 4321},
                        {9000, 9000}, {9500, 9000}, {100000, 9000}};
  for (const Case& c : cases) {
    EXPECT_EQ(tab->SetSplitRatio(c.asked), c.kept) << c.asked;
    EXPECT_EQ(tab->GetSplitRatio(), c.kept);
    // Whole-number division: 600 * 4321 / 10000 gives 259.
    EXPECT_EQ(tab->GetSplitPosition(), 600 * c.kept / 10000) << c.asked;
    // A bar with less room than GTK draws one in is hidden, not squeezed.
    const int32_t room = 600 - (tab->GetSplitPosition() + kFolderTabSplitterWidth);
    wxScrollBar* scroll = tab->GetScrollBar();
    EXPECT_EQ(scroll->IsShown(), room >= LeastScrollBarSize(*scroll).x) << c.asked;
    // A hidden bar has no place worth checking. At 9000 the split is at 540 and the bar would have
    // 55 pixels left.
    if (!scroll->IsShown()) continue;
    const wxRect bar = scroll->GetRect();
    EXPECT_EQ(bar.x, tab->GetSplitPosition() + kFolderTabSplitterWidth) << c.asked;
    EXPECT_EQ(bar.GetRight() + 1, 600) << "the bar reaches the right edge";
  }
}

TEST_F(FolderTabWindow, TheMakersPlaceTheStrip) {
  panel->SetSize(500, 300);
  CFolderTab* bottom = CreateFolderTabAtBottom(panel);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->GetId(), 0);
  EXPECT_TRUE(bottom->IsShown());
  const wxRect place = bottom->GetRect();
  EXPECT_EQ(place.GetBottom() + 1, panel->GetClientSize().y) << "across the bottom";
  EXPECT_EQ(place.width, panel->GetClientSize().x);
  EXPECT_GT(place.height, 0);

  // Made with an empty rectangle, it lays itself out once the owner places it.
  CFolderTab* child = CreateFolderTabChild(panel, 7002);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetId(), 7002);
  EXPECT_EQ(child->GetScrollBar()->GetId(), 7002) << "the bar carries the strip's identifier";
  child->SetTabCount(2);
  EXPECT_FALSE(child->HasNavigationButtons() && child->GetTabRect(0).width > 0) << "no room, no tab shown";
  child->SetSize(0, 100, 400, 20);
  testsupport::PumpEvents(30);
  // Half of 400 is 200; the splitter takes 5, so the bar starts at 205 and has 195 left. Its
  // rectangle is in the strip's own coordinates.
  EXPECT_EQ(child->GetSplitPosition(), 200);
  EXPECT_EQ(child->GetScrollBar()->GetRect(), wxRect(205, 0, 195, 20));
  // Without a parent no strip is made, and the caller gets null.
  EXPECT_EQ(CreateFolderTab(nullptr, 0, 0, 0, 10, 10, 1), nullptr);
}

TEST_F(FolderTabWindow, DraggingTheSplitStoresTheRatioAndAResizeKeepsIt) {
  AddTabs({u"One", u"Two"});
  PumpEvents(30);
  ASSERT_EQ(tab->GetSplitPosition(), 300);
  wxUIActionSimulator sim;
  sim.MouseMove(Centre(tab->GetZoneRect(kFolderTabZoneSplitter)));
  PumpEvents(30);
  sim.MouseDown();
  PumpEvents(30);
  // The steps run from 290 down to 150, and the last one decides: 150 of 600 pixels is stored as
  // 2500.
  for (int x = 290; x >= 150; x -= 20) {
    sim.MouseMove(Screen(wxPoint(x, 12)));
    PumpEvents(15);
  }
  sim.MouseUp();
  PumpEvents(50);
  EXPECT_EQ(tab->GetSplitPosition(), 150);
  EXPECT_EQ(tab->GetSplitRatio(), 2500) << "the dragged split is stored as a ratio";
  EXPECT_EQ(tab->GetScrollBar()->GetRect().x, 155);

  tab->SetSize(900, 24);
  PumpEvents(30);
  // 900 * 2500 / 10000 = 225, and the bar begins 5 further on, at 230.
  EXPECT_EQ(tab->GetSplitPosition(), 225) << "a wider window keeps the proportion";
  EXPECT_EQ(tab->GetScrollBar()->GetRect().GetWidth(), 900 - 230);
}

TEST_F(FolderTabWindow, ButtonsAppearOnlyWhenTheTabsOverflow) {
  AddTabs({u"One", u"Two", u"Three"});
  EXPECT_FALSE(tab->HasNavigationButtons());
  EXPECT_TRUE(tab->GetZoneRect(kFolderTabZoneNext).IsEmpty());
  // The first tab's top corner lies a quarter of the height left of its
  // start: that side must stay whole inside the window.
  EXPECT_GE(tab->GetTabRect(0).x - 24 / 4, 2) << "the first tab's slanted side is not cut at the edge";
  EXPECT_LE(tab->GetTabRect(0).x, 24) << "and the inset stays small";
  AddNumberedTabs(30);
  EXPECT_TRUE(tab->HasNavigationButtons());
  // 6 for the slanted side and 4 * 24 for the buttons: the first tab starts at 102.
  EXPECT_EQ(tab->GetTabRect(0).x, 24 / 4 + 4 * 24) << "after the four buttons";
  tab->SetSplitRatio(9000);
  tab->RemoveAllTabs();
  AddTabs({u"Alone"});
  EXPECT_FALSE(tab->HasNavigationButtons());
  AddNumberedTabs(4);
  // The last of five is selected, then the count is cut to two, so the selection has to move back
  // to tab 1.
  tab->SelectTab(4);
  tab->SetTabCount(2);
  EXPECT_EQ(tab->GetSelectedTab(), 1) << "the selection stays on a tab that exists";
  tab->SetTabCount(-3);
  EXPECT_EQ(tab->GetTabCount(), 0) << "a negative count is none";
  EXPECT_EQ(tab->GetSelectedTab(), 0);
}

TEST_F(FolderTabWindow, NextStopsWhenTheLastTabIsFullyVisible) {
  AddNumberedTabs(20);
  RecordWidths();
  ASSERT_TRUE(tab->HasNavigationButtons());
  // Taken once for the whole run of clicks: the buttons stay where they are while the tabs scroll.
  const wxPoint next = Centre(tab->GetZoneRect(kFolderTabZoneNext));
  const int32_t stop = LowestFirstThatFits();
  ASSERT_GT(stop, 2);
  // Five clicks more than needed, to show that the strip stops by itself.
  for (int i = 0; i < stop + 5; ++i) Click(next);
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop);
  const wxRect last = tab->GetTabRect(19);
  ASSERT_FALSE(last.IsEmpty());
  EXPECT_LE(last.GetRight() + 1, tab->GetSplitPosition()) << "the last tab shows whole";

  Click(Centre(tab->GetZoneRect(kFolderTabZoneFirst)));
  EXPECT_EQ(tab->GetFirstVisibleTab(), 0);
  Click(Centre(tab->GetZoneRect(kFolderTabZonePrevious)));
  EXPECT_EQ(tab->GetFirstVisibleTab(), 0) << "never before the first";
  Click(Centre(tab->GetZoneRect(kFolderTabZoneLast)));
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop) << "last: the lowest first tab from which the rest fit";
  Click(Centre(tab->GetZoneRect(kFolderTabZonePrevious)));
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop - 1);
  tab->SelectTab(stop + 1);
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "foldertab-scrolled").empty());

  // The wheel over the strip steps the same way; over the bar it is not ours.
  EXPECT_TRUE(tab->HandleWheel(-120, Centre(tab->GetTabRect(stop))));
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop);
  // Already at the end: nothing moves, yet the strip still reports the wheel as handled.
  EXPECT_TRUE(tab->HandleWheel(-120, Centre(tab->GetTabRect(stop))));
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop);
  EXPECT_TRUE(tab->HandleWheel(120, Centre(tab->GetTabRect(stop))));
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop - 1);
  // False leaves the turn to the scroll bar under the pointer.
  EXPECT_FALSE(tab->HandleWheel(120, tab->GetScrollBar()->GetScreenRect().GetPosition() + wxPoint(20, 5)));
  EXPECT_EQ(tab->GetFirstVisibleTab(), stop - 1);

  // Selecting by message scrolls the tab into view, both ways.
  EXPECT_EQ(tab->SelectTab(0), 0);
  EXPECT_EQ(tab->GetFirstVisibleTab(), 0);
  // Data 119 belongs to tab 19, as AddTabs counts from 100.
  EXPECT_EQ(FolderTabSelectByData(*tab, 119), 19);
  EXPECT_FALSE(tab->GetTabRect(19).IsEmpty());
  EXPECT_LE(tab->GetTabRect(19).GetRight() + 1, tab->GetSplitPosition());
  EXPECT_TRUE(Codes().empty()) << "selection by the owner is not notified";
}

TEST_F(FolderTabWindow, PreviousAndNextRepeatWhileHeld) {
  AddNumberedTabs(40);
  ASSERT_TRUE(tab->HasNavigationButtons());
  wxUIActionSimulator sim;
  sim.MouseMove(Centre(tab->GetZoneRect(kFolderTabZoneNext)));
  PumpEvents(30);
  sim.MouseDown();
  PumpEvents(800);
  const int32_t pressed = tab->GetFirstVisibleTab();
  // Held for 800, the button should give one step at once and five more, six in all; the bounds
  // leave room for a slow display.
  EXPECT_GE(pressed, 4) << "one step at the press, then one every 150 ms";
  EXPECT_LE(pressed, 8);
  // Off the button the repeat pauses, back on it resumes. On a loaded
  // display one more step may come before the move arrives.
  const wxPoint off = Screen(wxPoint(tab->GetSplitPosition() - 10, 12));
  sim.MouseMove(off);
  testsupport::PumpUntil([&] { return wxGetMousePosition() == off; }, 2000);
  PumpEvents(200);
  // The count is read again once the pointer has surely left, so a late step is not taken for a
  // repeat. The 500 that follow would bring three more steps if the pause failed.
  const int32_t held = tab->GetFirstVisibleTab();
  EXPECT_LE(held, pressed + 1);
  PumpEvents(500);
  EXPECT_EQ(tab->GetFirstVisibleTab(), held);
  sim.MouseUp();
  PumpEvents(400);
  EXPECT_EQ(tab->GetFirstVisibleTab(), held) << "released: no more steps";

  sim.MouseMove(Centre(tab->GetZoneRect(kFolderTabZonePrevious)));
  PumpEvents(30);
  sim.MouseDown();
  // Long enough for 1 + 13 steps at one every 150, while the strip stands at 9 at the furthest.
  PumpEvents(2000);
  sim.MouseUp();
  PumpEvents(50);
  EXPECT_EQ(tab->GetFirstVisibleTab(), 0) << "previous repeats down to the first";
}

TEST_F(FolderTabWindow, RemovingTabsKeepsASensibleSelection) {
  struct Case {
    const char* what;
    int32_t count, selected, index;
    uint32_t data;
    int32_t result;
    const char16_t* selectedText;
  };
  // The result is the index selected after the removal, or -1 when nothing was removed. Data that
  // matches a tab wins over the index: index 2 with data 100 removes "A", not "C". Data 0 or
  // unknown falls back to the index. A removal before the selection moves it down by one, so "C"
  // stays selected at 1; removing the selected middle tab leaves index 1, which is now "C".
  const Case cases[] = {
      {"the selected last tab", 3, 2, 2, 0, 1, u"B"},
      {"a tab before the selection", 3, 2, 0, 0, 1, u"C"},
      {"a tab after the selection", 3, 0, 2, 0, 0, u"A"},
      {"the selected middle tab", 3, 1, 1, 0, 1, u"C"},
      {"the only tab", 1, 0, 0, 0, 0, u""},
      {"by data", 3, 2, -1, 101, 1, u"C"},
      {"by data, the index ignored", 3, 0, 2, 100, 0, u"B"},
      {"unknown data falls back to the index", 3, 0, 1, 999, 0, u"A"},
      {"no such index", 3, 1, 3, 0, -1, u"B"},
      {"no such data and no index", 3, 1, -1, 999, -1, u"B"},
  };
  for (const Case& c : cases) {
    tab->RemoveAllTabs();
    const std::u16string names[] = {u"A", u"B", u"C"};
    // The strip was just emptied, so the data starts again at 100 in each case, which the cases by
    // data count on.
    for (int32_t i = 0; i < c.count; ++i) AddTabs({names[i]});
    tab->SelectTab(c.selected);
    EXPECT_EQ(tab->RemoveTab(c.index, c.data), c.result) << c.what;
    EXPECT_EQ(tab->GetTabText(tab->GetSelectedTab()), c.selectedText) << c.what;
  }
  // Left over from the last case, which removed nothing: "B" with data 101 is still selected.
  EXPECT_EQ(tab->GetSelectedTab(), 1);
  EXPECT_EQ(tab->GetSelectedData(), 101u);
  tab->RemoveAllTabs();
  EXPECT_EQ(tab->GetSelectedData(), 0u) << "no tab: no data";
  EXPECT_FALSE(tab->SetTab(0, u"x", 1)) << "no tab to set";
  EXPECT_EQ(tab->SelectTab(0), -1);
}

TEST_F(FolderTabWindow, ClicksSelectAndTheRightButtonAsksTheParent) {
  AddTabs({u"Family", u"Clinic", u"School"});
  Click(Centre(tab->GetTabRect(1)));
  EXPECT_EQ(tab->GetSelectedTab(), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, kFolderTabSelChanged);
  EXPECT_EQ(seen[0].data, 101u);
  PumpEvents(600);  // no double click
  Click(Centre(tab->GetTabRect(1)));
  EXPECT_EQ(seen.size(), 1u) << "the selected tab again: no change to tell";
  PumpEvents(600);

  // The right button selects the tab under it first.
  seen.clear();
  Click(Centre(tab->GetTabRect(2)), wxMOUSE_BTN_RIGHT);
  // The order matters: when the parent is asked for a menu, the selection is already the tab under
  // the pointer.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabSelChanged, kFolderTabRightButton}));
  EXPECT_EQ(seen.back().index, 2);

  // Past the last tab: one past the last, and the menu the parent gave to
  // be destroyed is destroyed even when none is shown.
  seen.clear();
  onNotify = [](FolderTabNotify& record) {
    if (record.code == kFolderTabRightButton) record.menuToDestroy = new wxMenu;
  };
  const wxRect last = tab->GetTabRect(2);
  Click(Screen(wxPoint(last.GetRight() + 40, 12)), wxMOUSE_BTN_RIGHT);
  ASSERT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRightButton}));
  // Three tabs have the indexes 0 to 2, so 3 says that the click hit none.
  EXPECT_EQ(seen[0].index, 3);
  EXPECT_EQ(tab->GetSelectedTab(), 2);
}

TEST_F(FolderTabWindow, AChoiceFromTheParentsMenuComesBack) {
  AddTabs({u"Family", u"Clinic"});
  wxMenu menu;
  menu.Append(4242, "Rename");
  menu.Append(4243, "Delete");
  // Given as menu and not as menuToDestroy, because it lives on this test's stack.
  onNotify = [&menu](FolderTabNotify& record) {
    if (record.code == kFolderTabRightButton) record.menu = &menu;
  };
  // The menu holds the pointer until the user picks: pick its first item.
  wxTimer pick;
  pick.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    wxMilliSleep(50);
    keys.Char(WXK_RETURN);
  });
  // Started before the click, since the click's events do not finish while the menu is open; the
  // timer fires while the menu waits.
  pick.StartOnce(400);
  Click(Centre(tab->GetTabRect(1)), wxMOUSE_BTN_RIGHT);
  PumpEvents(300);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabSelChanged, kFolderTabRightButton, kFolderTabMenuCommand}));
  if (!seen.empty()) {
    EXPECT_EQ(seen.back().code, kFolderTabMenuCommand);
    EXPECT_EQ(seen.back().index, 1);
  }
  EXPECT_EQ(commandSeen, 4242);
}

TEST_F(FolderTabWindow, TheScrollBarSpeaksToTheParent) {
  // The bar needs a range to move in: a thumb of 10 in 100, at the start.
  tab->GetScrollBar()->SetScrollbar(0, 10, 100, 10);
  std::vector<wxEventType> scrolls;
  auto record = [&scrolls](wxScrollEvent& event) { scrolls.push_back(event.GetEventType()); };
  // Which event a click on the trough gives depends on the platform's settings, so several kinds
  // count.
  panel->Bind(wxEVT_SCROLL_LINEDOWN, record);
  panel->Bind(wxEVT_SCROLL_PAGEDOWN, record);
  panel->Bind(wxEVT_SCROLL_THUMBTRACK, record);
  panel->Bind(wxEVT_SCROLL_THUMBRELEASE, record);
  panel->Bind(wxEVT_SCROLL_CHANGED, record);
  const wxRect bar = tab->GetScrollBar()->GetScreenRect();
  // Near the right end, well away from the thumb at the left.
  Click(wxPoint(bar.GetRight() - 30, bar.y + bar.height / 2));
  PumpEvents(100);
  EXPECT_FALSE(scrolls.empty()) << "a click on the bar's trough reaches the parent";
  EXPECT_GT(tab->GetScrollBar()->GetThumbPosition(), 0);
}

// --- renaming

class FolderTabRename : public FolderTabWindow {
 protected:
  void SetUp() override {
    FolderTabWindow::SetUp();
    if (IsSkipped()) return;
    AddTabs({u"Family", u"Clinic", u"School"});
    // Selected by the owner, which is not notified, so each rename test starts with seen empty.
    tab->SelectTab(1);
    PumpEvents(30);
    // The typed keys reach the editor only if the frame is the active window.
    frame->Raise();
    PumpEvents(50);
  }
  // A failed ASSERT here leaves this helper alone; the calling test goes on.
  void StartByDoubleClick() {
    DoubleClick(Centre(tab->GetTabRect(1)));
    ASSERT_TRUE(tab->IsRenaming());
    ASSERT_NE(tab->GetRenameEditor(), nullptr);
    tab->GetRenameEditor()->SetFocus();
    PumpEvents(50);
  }
};

TEST_F(FolderTabRename, EnterConfirmsTheNewName) {
  StartByDoubleClick();
  // The tab was selected already, so the double click brings no change of selection before the
  // rename begins.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan}));
  EXPECT_TRUE(seen[0].hadEditor);
  EXPECT_EQ(tab->GetRenameEditor()->GetTextW(), u"Clinic");
  // The editor opens with the whole name selected, so typing replaces it.
  Keys("Therapy");
  EXPECT_EQ(tab->GetTabText(1), u"Therapy") << "the tab follows the typing";
  Key(WXK_RETURN);
  EXPECT_FALSE(tab->IsRenaming());
  // The parent is asked first and told of the end last; the confirm notification carries the new
  // name and the tab's data.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameConfirm, kFolderTabRenameEnded}));
  EXPECT_EQ(seen[1].text, u"Therapy");
  EXPECT_EQ(seen[1].data, 101u);
  EXPECT_EQ(tab->GetTabText(1), u"Therapy");
}

TEST_F(FolderTabRename, AnEmptyNameIsRefusedWithAWarning) {
  MessageBoxRecorder boxes;
  StartByDoubleClick();
  Key(WXK_BACK);  // the whole name was selected
  EXPECT_EQ(tab->GetRenameEditor()->GetTextW(), u"");
  // Tab tries to accept the name, as Enter does.
  Key(WXK_TAB);
  EXPECT_FALSE(tab->IsRenaming());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(boxes.boxes()[0].type & MB_ICONWARNING);
  EXPECT_EQ(boxes.LastText(), "The ZarqMap is empty.");
  // An empty name never reaches the parent as one to confirm; it is cancelled, and that
  // notification carries the old name.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameCancelled, kFolderTabRenameEnded}));
  EXPECT_EQ(seen[1].text, u"Clinic");
  EXPECT_EQ(tab->GetTabText(1), u"Clinic") << "the old name is back";
}

TEST_F(FolderTabRename, EscapeRestoresTheWholeOldNameWithoutAWarning) {
  // Longer than any fixed buffer: a cancel gives back every character.
  std::u16string longName;
  // Ten names of 11 characters and twenty of 12 make 350.
  for (int i = 0; i < 30; ++i) longName += u"Generation" + Utf8ToU16(std::to_string(i));
  ASSERT_GT(longName.size(), 200u);
  tab->SetTab(1, longName, 101);
  MessageBoxRecorder boxes;
  tab->BeginRename();  // the tab reaches past the split: no place to click
  ASSERT_TRUE(tab->IsRenaming());
  tab->GetRenameEditor()->SetFocus();
  PumpEvents(50);
  Keys("x");
  EXPECT_EQ(tab->GetTabText(1), u"x");
  Key(WXK_ESCAPE);
  EXPECT_FALSE(tab->IsRenaming());
  EXPECT_TRUE(boxes.boxes().empty());
  ASSERT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameCancelled, kFolderTabRenameEnded}));
  EXPECT_EQ(seen[1].text, longName);
  EXPECT_EQ(tab->GetTabText(1), longName);
}

TEST_F(FolderTabRename, TheParentCanKeepTheEditorOpen) {
  int32_t answer = kFolderTabKeepEditing;
  // Held by reference, so the test can change its answer later while the same handler stays in
  // place.
  onNotify = [&answer](FolderTabNotify& record) {
    if (record.code == kFolderTabRenameConfirm) record.answer = answer;
  };
  StartByDoubleClick();
  Keys("Taken");
  Key(WXK_RETURN);
  EXPECT_TRUE(tab->IsRenaming()) << "answer 2 keeps the editor";
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameConfirm}));
  // False asks to accept the name and true to cancel. The parent is asked again and still says no,
  // so the rename stays open.
  EXPECT_FALSE(tab->EndRename(false)) << "the end reports failure while kept open";
  // A click elsewhere on the strip tries to end it too, and does nothing.
  Click(Centre(tab->GetTabRect(0)));
  // The click has to end the rename before it may select, and the refusal stops both.
  EXPECT_EQ(tab->GetSelectedTab(), 1);
  EXPECT_TRUE(tab->IsRenaming());

  answer = kFolderTabAcceptName;
  EXPECT_TRUE(tab->EndRename(false));
  EXPECT_FALSE(tab->IsRenaming());
  EXPECT_EQ(tab->GetTabText(1), u"Taken");
  EXPECT_EQ(seen.back().code, kFolderTabRenameEnded);
  EXPECT_TRUE(tab->EndRename(true)) << "nothing open: nothing to end";
}

TEST_F(FolderTabRename, TheOwnerChangingTheTabsNeverRenamesAnother) {
  StartByDoubleClick();
  Keys("Typed");
  EXPECT_EQ(tab->SelectTab(0), 0);
  // The cancel comes before the selection moves; in the other order the old name could be written
  // back to the wrong tab.
  EXPECT_FALSE(tab->IsRenaming()) << "another selection cancels the rename first";
  EXPECT_EQ(tab->GetTabText(0), u"Family");
  EXPECT_EQ(tab->GetTabText(1), u"Clinic");
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameCancelled, kFolderTabRenameEnded}));

  // A parent that rebuilds the tabs, and ends the rename itself, while it
  // hears of the new name.
  seen.clear();
  tab->SelectTab(1);
  // Starts as true, so the check below fails if the handler never runs.
  bool nestedEnd = true;
  // The handler is called from within the ending itself. The nested EndRename is turned away, and
  // the tabs are then removed and made anew, so the strip cannot rely on the tab it was renaming
  // still being there. The name in the record is read after the removal and must still hold.
  onNotify = [&](FolderTabNotify& record) {
    if (record.code != kFolderTabRenameConfirm) return;
    nestedEnd = tab->EndRename(false);
    tab->RemoveAllTabs();
    AddTabs({u"Family", record.text, u"School"});
    tab->SelectTab(1);
  };
  PumpEvents(600);  // not a triple click
  StartByDoubleClick();
  Keys("Rebuilt");
  Key(WXK_RETURN);
  EXPECT_FALSE(nestedEnd) << "the first ending goes on alone";
  EXPECT_FALSE(tab->IsRenaming());
  EXPECT_EQ(tab->GetTabCount(), 3);
  EXPECT_EQ(tab->GetTabText(1), u"Rebuilt");
  // One confirm and one end, although the rename was ended twice.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameConfirm, kFolderTabRenameEnded}));
}

TEST_F(FolderTabRename, UnchangedOrDisabled) {
  StartByDoubleClick();
  // Accepting an unchanged name succeeds, but the parent hears a cancel and is not asked to
  // confirm.
  EXPECT_TRUE(tab->EndRename(false));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kFolderTabRenameBegan, kFolderTabRenameCancelled, kFolderTabRenameEnded}))
      << "the same name is no new name";
  seen.clear();
  tab->SetRenameDisabled(true);
  tab->BeginRename();
  EXPECT_FALSE(tab->IsRenaming());
  EXPECT_TRUE(seen.empty());
}

TEST_F(FolderTabRename, ScreenshotsInEnglishAndHebrew) {
  AddNumberedTabs(12);
  tab->SelectTab(1);
  tab->SetSplitRatio(6500);
  StartByDoubleClick();
  Keys("Therapy sessions");
  EXPECT_TRUE(tab->HasNavigationButtons()) << "forced while renaming";
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "foldertab-rename-english").empty());
  // Cancelled with true, since the tabs are about to be replaced.
  ASSERT_TRUE(tab->EndRename(true));

  // The direction is set first and then applied to the frame already built; the size event further
  // down makes it lay itself out again.
  SetRightToLeftLayout(true);
  ApplyRtlLayout(*frame);
  tab->RemoveAllTabs();
  AddTabs({u"\u05DE\u05E9\u05E4\u05D7\u05D4", u"\u05DE\u05E8\u05E4\u05D0\u05D4", u"\u05D1\u05D9\u05EA \u05E1\u05E4\u05E8",
           u"\u05E1\u05D1\u05D0 \u05D5\u05E1\u05D1\u05EA\u05D0", u"\u05D3\u05D5\u05D3\u05D9\u05DD"});
  tab->SelectTab(0);
  frame->SendSizeEvent();
  PumpEvents(80);
  ASSERT_TRUE(tab->IsMirrored());
  // Mirrored: the first tab at the right edge, the bar on the left. wx
  // gives a right-to-left window's coordinates from its right edge, so the
  // user's clicks go to places reckoned from the frame, which is placed on
  // the screen as it is.
  const wxPoint origin = frame->GetScreenPosition();
  const int panelWidth = panel->GetClientSize().x;
  // The strip's offset of 10 now counts from the panel's right edge, and its 600 pixels run left
  // from there.
  const int stripRight = origin.x + panelWidth - 10, stripLeft = stripRight - 600;
  int scrolled = 0;
  panel->Bind(wxEVT_SCROLL_PAGEDOWN, [&scrolled](wxScrollEvent&) { ++scrolled; });
  panel->Bind(wxEVT_SCROLL_PAGEUP, [&scrolled](wxScrollEvent&) { ++scrolled; });
  panel->Bind(wxEVT_SCROLL_CHANGED, [&scrolled](wxScrollEvent&) { ++scrolled; });
  // With the thumb at 50 there is trough on both sides, so the click can page either way; both are
  // bound above.
  tab->GetScrollBar()->SetScrollbar(50, 10, 100, 10);
  Click(wxPoint(stripLeft + 20, origin.y + 20 + 12));
  EXPECT_GT(scrolled, 0) << "the bar is at the strip's left";
  const int firstWidth = tab->GetTabRect(0).width;
  // Down the strip by half its height of 24, below its top at 20; across by the slant of 6 and
  // half a tab, leftwards from the right edge.
  Click(wxPoint(stripRight - 24 / 4 - firstWidth / 2, origin.y + 20 + 12));
  EXPECT_EQ(tab->GetSelectedTab(), 0) << "the first tab is at the strip's right";
  PumpEvents(600);
  Click(wxPoint(stripRight - 24 / 4 - firstWidth - tab->GetTabRect(1).width / 2, origin.y + 20 + 12));
  EXPECT_EQ(tab->GetSelectedTab(), 1) << "the second one left of it";
  PumpEvents(600);
  seen.clear();
  StartByDoubleClick();
  // End drops the selection of the whole name, so the next keys are added to it instead of
  // replacing it.
  Key(WXK_END);
  Keys(" 2");
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "foldertab-rename-hebrew").empty());
  Key(WXK_RETURN);
  EXPECT_FALSE(tab->IsRenaming());
  EXPECT_EQ(tab->GetTabText(1), u"\u05DE\u05E8\u05E4\u05D0\u05D4 2");
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "foldertab-hebrew").empty());
}

}  // namespace
