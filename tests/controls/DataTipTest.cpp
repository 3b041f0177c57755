// The DataTip: where it goes, how long it stays, what hides it, and the
// hover tracker driving it over real windows under X with the pointer moved
// and keys and clicks posted as a user would make them.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "controls/DataTip.h"
#include "controls/DialogBase.h"
#include "controls/HoverTracker.h"
#include "controls/SmallControls.h"
#include "controls/WindowHandle.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// --- the rules

TEST(DataTipRules, DisplayTimeIs128MillisecondsACharacterWithinBounds) {
  struct Case {
    size_t characters;
    uint32_t milliseconds;
  };
  for (const Case& c : {Case{0, 10000}, Case{50, 10000}, Case{78, 10000}, Case{79, 10112}, Case{1000, 128000},
                        Case{2343, 299904}, Case{2344, 300000}, Case{5000, 300000},
                        Case{static_cast<size_t>(-1), 300000}})
    EXPECT_EQ(DataTipDisplayTime(c.characters), c.milliseconds) << c.characters << " characters";
}

TEST(DataTipRules, PlacementTable) {
  const RECT screen{0, 0, 1920, 1050};  // the bottom 30 pixels are a panel
  const RECT second{1920, 0, 3200, 1024};
  const SIZE tip{200, 40};
  struct Case {
    const char* what;
    POINT anchor;
    bool pointGiven;
    uint32_t options;
    RECT work;
    bool rtl;
    POINT expected;
  };
  const Case cases[] = {
      {"cursor in the middle", {500, 400}, false, 0, screen, false, {490, 425}},
      {"cursor near the right edge", {1900, 400}, false, 0, screen, false, {1720, 425}},
      {"cursor near the bottom: above the cursor", {500, 1040}, false, 0, screen, false, {490, 996}},
      {"cursor in the bottom-right corner", {1915, 1045}, false, 0, screen, false, {1720, 1001}},
      {"cursor near the top-left corner", {3, 2}, false, 0, screen, false, {0, 27}},
      {"right to left: right edge 10 right of the cursor", {500, 400}, false, 0, screen, true, {310, 425}},
      {"right to left near the left edge", {50, 400}, false, 0, screen, true, {0, 425}},
      {"right to left near the right edge", {1915, 400}, false, 0, screen, true, {1720, 425}},
      {"point as given", {300, 300}, true, 0, screen, false, {300, 300}},
      {"point moved 3 left, 1 up", {300, 300}, true, kDataTipAdjustPoint, screen, false, {297, 299}},
      {"point near the bottom is pulled up, not moved above", {300, 1040}, true, 0, screen, false, {300, 1010}},
      {"point beyond the right edge", {1950, 10}, true, 0, screen, false, {1720, 10}},
      {"second monitor's right edge", {3190, 500}, false, 0, second, false, {3000, 525}},
      {"second monitor's left edge in RTL", {1925, 500}, false, 0, second, true, {1920, 525}},
  };
  for (const Case& c : cases) {
    const POINT at = PlaceDataTip(c.anchor, c.pointGiven, c.options, tip, c.work, c.rtl);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
    EXPECT_GE(at.x, c.work.left) << c.what;
    EXPECT_LE(at.x + tip.cx, c.work.right) << c.what;
    EXPECT_LE(at.y + tip.cy, c.work.bottom) << c.what;
  }
  // A tip larger than the work area keeps its left and top edges inside.
  const POINT huge = PlaceDataTip({100, 100}, false, 0, SIZE{3000, 2000}, screen, false);
  EXPECT_EQ(huge.x, 0);
  EXPECT_EQ(huge.y, 0);
}

// --- the window

uint32_t g_clock = 0;
uint32_t FakeClock() { return g_clock; }
bool NotInForeground() { return false; }
bool InForeground() { return true; }

// A window that shows its hover text as a user of the program sees it.
class HoverPanel final : public wxPanel, public IHoverTarget {
 public:
  HoverPanel(wxWindow* parent, std::u16string text) : wxPanel(parent, wxID_ANY), m_text(std::move(text)) {
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
      GetHoverTracker().SetWindow(ToHandle(this));
      event.Skip();
    });
  }
  ~HoverPanel() override { GetHoverTracker().Forget(ToHandle(this)); }
  void OnHoverLeave(intptr_t, intptr_t) override {
    messages.push_back(kHoverLeave);
    HideDataTip();
  }
  void OnHoverRest(intptr_t, intptr_t) override { messages.push_back(kHoverRest); }
  void OnHoverShowTip(intptr_t, intptr_t) override {
    messages.push_back(kHoverShowTip);
    ShowDataTipWide(m_text.c_str());
  }
  void OnHoverHideTip(intptr_t, intptr_t) override {
    messages.push_back(kHoverHideTip);
    HideDataTip();
  }
  std::vector<uint32_t> messages;

 private:
  std::u16string m_text;
};

class DataTipWindows : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "DataTip", wxPoint(100, 100), wxSize(600, 400));
    wxTheApp->SetTopWindow(frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    hover = new HoverPanel(frame, u"Jonathan Smith\nborn 12 March 1901 in Leeds, died 1980");
    hover->SetBackgroundColour(*wxWHITE);
    other = new wxPanel(frame);
    other->SetBackgroundColour(wxColour(220, 230, 240));
    sizer->Add(hover, 1, wxEXPAND);
    sizer->Add(other, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Raise();
    PumpEvents(150);
    previousProbe = SetDataTipForegroundProbe(&InForeground);
  }
  void TearDown() override {
    if (!frame) return;
    HideDataTip();
    SetDataTipForegroundProbe(previousProbe);
    SetHoverClock(nullptr);
    SetRightToLeftLayout(false);
    GetHoverTracker().Forget(ToHandle(hover));
    frame->Destroy();
    PumpEvents(50);
  }
  // Moves the real pointer and waits until the window system has moved it.
  void MovePointer(wxPoint to) {
    wxUIActionSimulator().MouseMove(to);
    for (int i = 0; i < 20 && wxGetMousePosition() != to; ++i) PumpEvents(20);
    PumpEvents(30);
    ASSERT_EQ(wxGetMousePosition(), to);
  }
  void PostKey(int key) {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.SetEventObject(hover);
    hover->GetEventHandler()->ProcessEvent(down);
  }
  void PostMouse(wxEventType type, wxPoint screen) {
    wxMouseEvent event(type);
    const wxPoint client = hover->ScreenToClient(screen);
    event.m_x = client.x;
    event.m_y = client.y;
    event.SetEventObject(hover);
    hover->GetEventHandler()->ProcessEvent(event);
  }
  wxRect TipRect() const { return GetDataTipWindow() ? GetDataTipWindow()->GetScreenRect() : wxRect(); }

  wxFrame* frame = nullptr;
  HoverPanel* hover = nullptr;
  wxPanel* other = nullptr;
  ForegroundProbe previousProbe = nullptr;
};

TEST_F(DataTipWindows, ShowsByTheCursorAndHidesOnKeysMovesAndClicks) {
  const wxPoint at = hover->GetScreenRect().GetPosition() + wxPoint(60, 50);
  MovePointer(at);
  ShowDataTipWide(u"Hello from the DataTip");
  PumpEvents(50);
  ASSERT_TRUE(IsDataTipShown());
  EXPECT_EQ(GetDataTipText(), u"Hello from the DataTip");
  EXPECT_EQ(TipRect().GetPosition(), at + wxPoint(-10, 25));
  EXPECT_GT(TipRect().width, 60);
  EXPECT_LT(TipRect().height, 40) << "one line";

  // Shift and Ctrl keep the tip; any other key hides it.
  PostKey(WXK_SHIFT);
  PostKey(WXK_CONTROL);
  EXPECT_TRUE(IsDataTipShown());
  PostKey('A');
  EXPECT_FALSE(IsDataTipShown());

  // The same tip again without a move of the mouse stays hidden.
  ShowDataTipWide(u"Hello from the DataTip");
  EXPECT_FALSE(IsDataTipShown());

  // After a move it shows; a mouse event where it showed keeps it, one over
  // the tip too, one elsewhere hides it.
  MovePointer(at + wxPoint(5, 0));
  ShowDataTipWide(u"Hello again");
  ASSERT_TRUE(IsDataTipShown());
  PostMouse(wxEVT_MOTION, at + wxPoint(5, 0));
  EXPECT_TRUE(IsDataTipShown());
  PostMouse(wxEVT_MOTION, TipRect().GetPosition() + wxPoint(4, 4));
  EXPECT_TRUE(IsDataTipShown());
  PostMouse(wxEVT_MOTION, at + wxPoint(40, 0));
  EXPECT_FALSE(IsDataTipShown());

  // A click hides it.
  MovePointer(at + wxPoint(10, 0));
  ShowDataTipWide(u"Click me away");
  ASSERT_TRUE(IsDataTipShown());
  PostMouse(wxEVT_LEFT_DOWN, at + wxPoint(10, 0));
  EXPECT_FALSE(IsDataTipShown());
  // Hidden tips do not watch the keys: nothing breaks on more events.
  PostKey('B');
  PumpEvents(30);
  EXPECT_FALSE(IsDataTipShown());
}

TEST_F(DataTipWindows, NothingShowsForEmptyTextsOrOverOtherPrograms) {
  MovePointer(hover->GetScreenRect().GetPosition() + wxPoint(30, 30));
  ShowDataTipWide(u"");
  ShowDataTipWide(nullptr);
  ShowDataTipUtf8("");
  ShowDataTipPacked(nullptr);
  EXPECT_FALSE(IsDataTipShown());
  SetDataTipForegroundProbe(&NotInForeground);
  ShowDataTipUtf8("Not over another program");
  EXPECT_FALSE(IsDataTipShown());
  SetDataTipForegroundProbe(&InForeground);
  ShowDataTipUtf8("Over our own window");
  EXPECT_TRUE(IsDataTipShown());
  EXPECT_EQ(GetDataTipText(), u"Over our own window");
}

TEST_F(DataTipWindows, TheWindowSystemsOwnAnswerSaysWhetherWeAreInFront) {
  // The real probe: with our frame active under X the tip shows.
  SetDataTipForegroundProbe(nullptr);
  frame->Raise();
  frame->SetFocus();
  MovePointer(hover->GetScreenRect().GetPosition() + wxPoint(35, 35));
  ShowDataTipUtf8("In front");
  EXPECT_TRUE(IsDataTipShown());
}

TEST_F(DataTipWindows, LongTextsWrapAndSetTheDisplayTime) {
  MovePointer(hover->GetScreenRect().GetPosition() + wxPoint(20, 20));
  std::u16string text;
  while (text.size() < 1000) text += u"word and another ";
  text.resize(1000);
  ShowDataTipWide(text.c_str());
  ASSERT_TRUE(IsDataTipShown());
  EXPECT_EQ(GetHoverTracker().GetDisplayTime(), 128000u);
  // Wrapped near 450 pixels, widened in steps for long texts, never beyond
  // what the screen holds.
  EXPECT_GE(TipRect().width, 300);
  EXPECT_LE(TipRect().width, wxGetDisplaySize().x);
  EXPECT_GT(TipRect().height, 40);
  EXPECT_LE(TipRect().GetBottom(), wxGetDisplaySize().y - 1);
}

TEST_F(DataTipWindows, NearTheScreensCornerTheTipStaysOnScreenAboveTheCursor) {
  // The virtual display's size differs between machines and runs.
  const wxSize display = wxGetDisplaySize();
  const wxPoint corner(display.x - 5, display.y - 5);
  MovePointer(corner);
  ShowDataTipWide(u"In the corner of the screen");
  ASSERT_TRUE(IsDataTipShown());
  const wxRect rect = TipRect();
  EXPECT_LE(rect.GetRight(), display.x - 1);
  EXPECT_LE(rect.GetBottom(), corner.y - 1) << "above the cursor, not over it";
  EXPECT_GE(rect.x, 0);
}

TEST_F(DataTipWindows, TheHoverTrackerShowsAndHidesTheTipOfTheWindowUnderTheMouse) {
  g_clock = 100000;
  SetHoverClock(&FakeClock);
  const wxPoint at = hover->GetScreenRect().GetPosition() + wxPoint(80, 60);
  MovePointer(at);
  // The real move made the panel the tracked window; a posted move does the
  // same.
  GetHoverTracker().Forget(ToHandle(hover));
  PostMouse(wxEVT_MOTION, at);
  ASSERT_EQ(GetHoverTracker().GetWindow(), ToHandle(hover));
  auto tick = [](uint32_t ms) {
    g_clock += ms;
    HoverTrackerTick();
  };
  tick(150);
  EXPECT_TRUE(hover->messages.empty()) << "not before the hover delay";
  tick(100);
  EXPECT_EQ(hover->messages, (std::vector<uint32_t>{kHoverRest}));
  EXPECT_FALSE(IsDataTipShown());
  tick(250);
  EXPECT_EQ(hover->messages, (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));
  ASSERT_TRUE(IsDataTipShown());
  EXPECT_EQ(TipRect().GetPosition(), at + wxPoint(-10, 25));
  // The tip's text set its display time: 10 seconds for a short text.
  EXPECT_EQ(GetHoverTracker().GetDisplayTime(), 10000u);
  tick(9999);
  EXPECT_TRUE(IsDataTipShown());
  tick(2);
  EXPECT_FALSE(IsDataTipShown());
  EXPECT_EQ(hover->messages.back(), kHoverHideTip);

  // A move over the window starts again; the tip shows again and a move
  // hides it.
  MovePointer(at + wxPoint(20, 0));
  tick(250);  // the move is seen: the wait starts again
  tick(250);
  EXPECT_FALSE(IsDataTipShown());
  tick(250);
  EXPECT_TRUE(IsDataTipShown());
  MovePointer(at + wxPoint(30, 10));
  tick(250);
  EXPECT_FALSE(IsDataTipShown());

  // Leaving for another window tells the panel and ends the tracking.
  hover->messages.clear();
  MovePointer(other->GetScreenRect().GetPosition() + wxPoint(40, 40));
  tick(250);
  EXPECT_EQ(hover->messages, (std::vector<uint32_t>{kHoverLeave}));
  EXPECT_EQ(GetHoverTracker().GetWindow(), nullptr);
}

TEST_F(DataTipWindows, WindowsWithoutTheInterfaceReceiveHoverEvents) {
  std::vector<uint32_t> received;
  other->Bind(EVT_ZQ_HOVER, [&](HoverEvent& event) {
    received.push_back(event.GetMessage());
    EXPECT_EQ(event.GetWParam(), 11);
  });
  g_clock = 5000;
  SetHoverClock(&FakeClock);
  MovePointer(other->GetScreenRect().GetPosition() + wxPoint(30, 30));
  GetHoverTracker().SetWindowAndParams(ToHandle(other), 11, 0);
  g_clock += 250;
  HoverTrackerTick();
  g_clock += 250;
  HoverTrackerTick();
  EXPECT_EQ(received, (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));
  // A destroyed window is forgotten without a message.
  other->Destroy();
  other = nullptr;
  PumpEvents(30);
  g_clock += 250;
  HoverTrackerTick();
  EXPECT_EQ(GetHoverTracker().GetWindow(), nullptr);
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(DataTipWindows, ScreenshotsInEnglishAndHebrew) {
  const wxPoint at = hover->GetScreenRect().GetPosition() + wxPoint(40, 40);
  MovePointer(at);
  ShowDataTipWide(u"Jonathan Smith\nborn 12 March 1901 in Leeds\n"
                  u"A long note that goes on and on so that the tip has to wrap it at its width of four "
                  u"hundred and fifty pixels, as every DataTip does.");
  ASSERT_TRUE(IsDataTipShown());
  const std::string english = SaveScreenshot(*GetDataTipWindow(), "datatip-english");
  EXPECT_FALSE(english.empty());
  HideDataTip();

  SetRightToLeftLayout(true);
  MovePointer(at + wxPoint(300, 0));
  ShowDataTipWide(u"\u05D9\u05D5\u05E1\u05E3 \u05DB\u05D4\u05DF\n"
                  u"\u05E0\u05D5\u05DC\u05D3 \u05D1-12 \u05D1\u05DE\u05E8\u05E5 1901 "
                  u"\u05D1\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD");
  ASSERT_TRUE(IsDataTipShown());
  // Right to left the tip's right edge is 10 pixels right of the cursor.
  EXPECT_EQ(TipRect().GetRight() + 1, at.x + 300 + 10);
  EXPECT_FALSE(SaveScreenshot(*GetDataTipWindow(), "datatip-hebrew").empty());
}

}  // namespace

namespace {

TEST_F(DataTipWindows, ALabelAsksItsParentForATipWhenTheMouseRests) {
  auto* label = new CStaticW(other, 5101, u"&Birth date:", 0, wxPoint(10, 10), wxSize(200, 24));
  std::vector<int> asked;
  other->Bind(EVT_STATICW_HOVER, [&](wxCommandEvent& event) {
    asked.push_back(event.GetId());
    EXPECT_EQ(event.GetEventObject(), label);
    ShowDataTipUtf8("The day the individual was born");
  });
  PumpEvents(30);
  g_clock = 70000;
  SetHoverClock(&FakeClock);
  const wxPoint at = label->GetScreenRect().GetPosition() + wxPoint(30, 10);
  MovePointer(at);
  ASSERT_EQ(GetHoverTracker().GetWindow(), ToHandle(label)) << "the real move tracks the label";
  g_clock += 250;
  HoverTrackerTick();
  g_clock += 250;
  HoverTrackerTick();
  EXPECT_EQ(asked, (std::vector<int>{5101}));
  ASSERT_TRUE(IsDataTipShown());
  // The time is over: the tip goes, the label waits for the next rest (which
  // shows nothing until the mouse moves).
  g_clock += 10001;
  HoverTrackerTick();
  EXPECT_FALSE(IsDataTipShown());
  EXPECT_EQ(GetHoverTracker().GetWindow(), ToHandle(label));
  EXPECT_EQ(GetHoverTracker().GetStage(), 0);
  for (int i = 0; i < 3; ++i) {
    g_clock += 250;
    HoverTrackerTick();
  }
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(IsDataTipShown());
  // Leaving the label hides any tip.
  MovePointer(hover->GetScreenRect().GetPosition() + wxPoint(5, 5));
  GetHoverTracker().SetWindow(ToHandle(label));
  ShowDataTipUtf8("again");
  g_clock += 250;
  HoverTrackerTick();
  EXPECT_FALSE(IsDataTipShown());
  label->Destroy();
}

}  // namespace
