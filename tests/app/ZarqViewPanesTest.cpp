// The child frame's panes and the view's pages and tips, driven in the
// running editor: the frame splits into four views of the document with
// one page tab strip per column, the tabs of a column choose the page of
// that column only, a column removed gives the first bar id back; a page
// chosen by its tab shows its own objects however far apart the pages'
// objects lie; the pointer resting over an individual shows its DataTip
// (on the tracker's own clock, faked here) while "Data Tips" is on.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "controls/DataTip.h"
#include "controls/FolderTab.h"
#include "controls/HoverTracker.h"
#include "controls/WindowHandle.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

uint32_t g_paneClock = 0;
uint32_t PaneFakeClock() { return g_paneClock; }
bool PaneInForeground() { return true; }

class ZarqViewPanes : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Panes.zql", 120, wxSize(1100, 760)));
    frame = dynamic_cast<CChildFrame*>(view->GetFrame());
    ASSERT_NE(frame, nullptr);
    testsupport::PumpEvents(200);
    previousProbe = SetDataTipForegroundProbe(&PaneInForeground);
  }
  void TearDown() override {
    HideDataTip();
    SetHoverClock(nullptr);
    SetDataTipForegroundProbe(previousProbe);
    EditorFixture::TearDown();
  }

  // A command as the menu sends it: to the document's frame.
  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(100);
  }
  void ClickTab(CFolderTab& tabs, int32_t index) {
    const wxRect rect = tabs.GetTabRect(index);
    ASSERT_FALSE(rect.IsEmpty());
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent event(type);
      event.m_x = rect.x + rect.width / 2;
      event.m_y = rect.y + rect.height / 2;
      event.m_leftDown = type == wxEVT_LEFT_DOWN;
      event.SetEventObject(&tabs);
      tabs.GetEventHandler()->ProcessEvent(event);
    }
    testsupport::PumpEvents(100);
  }
  // The tab of a page in a strip.
  int32_t TabOf(CFolderTab& tabs, int32_t page) {
    for (int32_t i = 0; i < tabs.GetTabCount(); ++i)
      if (tabs.GetTabData(i) == static_cast<uint32_t>(page + 1)) return i;
    return -1;
  }
  // Whether the object's middle lies inside the view's client.
  static bool OnScreen(CZarqView& v, CDrawObject& object) {
    const RECT b = object.GetBounds();
    const POINT p = v.LogicalToDevice(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    const wxSize size = v.GetClientSizeDevice();
    return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
  }
  // Individuals of a page.
  std::vector<CIndividual*> IndividualsOn(int32_t page) {
    std::vector<CIndividual*> found;
    for (void* item : doc->Global().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() == kTypeIndividual && object->IsOnPage(page))
        found.push_back(static_cast<CIndividual*>(object));
    }
    return found;
  }
  // A second page holding a few individuals far from the first page's.
  int32_t AddFarPage(int count) {
    CZarqMapList& pages = doc->Global().Pages();
    CZarqMap* second = pages.InsertPageUndoable(doc->Global().History(), nullptr, pages.GetCount(), u"Far away");
    EXPECT_NE(second, nullptr);
    if (!second) return -1;
    const int32_t page = pages.GetIndexOf(second);
    for (int i = 0; i < count; ++i) {
      auto* person = new CIndividual;
      person->SetNamePart(kNameItemFirst, ("Far " + std::to_string(i)).c_str());
      person->SetPosition(60000 + i * 120, 45000);
      person->SetPageIndex(page);
      doc->Global().AddObjectUndoable(person, nullptr);
    }
    return page;
  }

  CChildFrame* frame = nullptr;
  ForegroundProbe previousProbe = nullptr;
};

TEST_F(ZarqViewPanes, TheFrameSplitsIntoFourViewsWithTabsPerColumn) {
  const int32_t far = AddFarPage(3);
  ASSERT_GE(far, 0);
  // An individual in the middle: every pane split off keeps it there.
  std::vector<CIndividual*> people = IndividualsOn(view->GetPageIndex());
  ASSERT_FALSE(people.empty());
  const POINT middle = people[people.size() / 2]->GetPosition();
  view->CenterOn(middle);
  testsupport::PumpEvents(50);
  Menu(kCmdWindowSplit);
  ASSERT_EQ(frame->GetRowCount(), 2);
  ASSERT_EQ(frame->GetColumnCount(), 2);
  EXPECT_EQ(doc->GetViewsVector().size(), 4u);
  std::vector<CZarqView*> panes;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      CZarqView* pane = frame->GetPaneView(r, c);
      ASSERT_NE(pane, nullptr) << r << "," << c;
      for (CZarqView* seen : panes) EXPECT_NE(pane, seen);
      panes.push_back(pane);
      EXPECT_EQ(pane->GetDocument(), doc);
      EXPECT_EQ(pane->GetFrame(), frame);
      ASSERT_NE(pane->Canvas(), nullptr);
      EXPECT_TRUE(pane->Canvas()->IsShownOnScreen());
      const wxSize size = pane->GetClientSizeDevice();
      EXPECT_GT(size.x, 100) << r << "," << c;
      EXPECT_GT(size.y, 100) << r << "," << c;
      EXPECT_EQ(pane->PaneWindow()->GetId(), WxCommandId(kFirstPaneId + 16 * r + c));
      const POINT centre = pane->DeviceToLogical(pane->GetClientCenter());
      EXPECT_NEAR(centre.x, middle.x, 2) << r << "," << c;
      EXPECT_NEAR(centre.y, middle.y, 2) << r << "," << c;
      // The lowest pane of each column carries the column's page tabs.
      ASSERT_NE(pane->PageTabs(), nullptr);
      EXPECT_EQ(pane->PageTabs()->IsShown(), r == 1) << r << "," << c;
      EXPECT_NE(pane->HorizontalBar(), nullptr);
      EXPECT_TRUE(pane->HorizontalBar()->IsShownOnScreen()) << "every pane scrolls sideways";
    }
  // Side by side and one above the other.
  const wxRect topLeft = frame->GetPaneView(0, 0)->Canvas()->GetScreenRect();
  const wxRect topRight = frame->GetPaneView(0, 1)->Canvas()->GetScreenRect();
  const wxRect bottomLeft = frame->GetPaneView(1, 0)->Canvas()->GetScreenRect();
  EXPECT_GE(topRight.x, topLeft.GetRight());
  EXPECT_GE(bottomLeft.y, topLeft.GetBottom());
  for (int c = 0; c < 2; ++c) {
    CFolderTab* tabs = frame->GetPaneView(1, c)->PageTabs();
    EXPECT_EQ(tabs->GetTabCount(), doc->Global().Pages().GetCount());
    EXPECT_EQ(tabs->GetId(), WxCommandId(kFirstHScrollId + c));
    EXPECT_EQ(tabs->GetScrollBar()->GetId(), WxCommandId(kFirstHScrollId + c));
    EXPECT_TRUE(tabs->IsShownOnScreen());
  }
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-split-2x2").empty());
  // Four views, one frame: the title is not numbered.
  doc->RefreshTitles();
  EXPECT_EQ(frame->GetLabel().Find(':'), wxNOT_FOUND) << frame->GetLabel();

  // The right column's tabs choose the far page for that column only.
  const int32_t first = view->GetPageIndex();
  CFolderTab* right = frame->GetPaneView(1, 1)->PageTabs();
  ClickTab(*right, TabOf(*right, far));
  EXPECT_EQ(frame->GetPaneView(0, 1)->GetPageIndex(), far);
  EXPECT_EQ(frame->GetPaneView(1, 1)->GetPageIndex(), far);
  EXPECT_EQ(frame->GetPaneView(0, 0)->GetPageIndex(), first);
  EXPECT_EQ(frame->GetPaneView(1, 0)->GetPageIndex(), first);
  EXPECT_TRUE(OnScreen(*frame->GetPaneView(1, 1), *IndividualsOn(far)[0]));
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-split-2x2-far-page").empty());

  // The frame's commands go to the pane that has the focus.
  CZarqView* lowerRight = frame->GetPaneView(1, 1);
  lowerRight->Canvas()->SetFocus();
  lowerRight->HandleFocus(true);
  EXPECT_EQ(frame->GetView(), lowerRight);
  const int32_t zoomLeft = frame->GetPaneView(0, 0)->GetZoom();
  Menu(kCmdZoomIn);
  EXPECT_EQ(lowerRight->GetZoom(), 105);
  EXPECT_EQ(frame->GetPaneView(0, 0)->GetZoom(), zoomLeft);

  // The first column goes: the right one is the first now, its bars take
  // the first horizontal bar id, the focused pane keeps the commands.
  ASSERT_TRUE(frame->RemoveColumn(0));
  testsupport::PumpEvents(100);
  EXPECT_EQ(frame->GetColumnCount(), 1);
  EXPECT_EQ(doc->GetViewsVector().size(), 2u);
  EXPECT_EQ(frame->GetPaneView(1, 0), lowerRight);
  EXPECT_EQ(frame->GetView(), lowerRight);
  EXPECT_EQ(lowerRight->PageTabs()->GetId(), WxCommandId(kFirstHScrollId));
  EXPECT_EQ(lowerRight->PageTabs()->GetScrollBar()->GetId(), WxCommandId(kFirstHScrollId));
  EXPECT_FALSE(frame->RemoveColumn(0)) << "the last column stays";

  // The lower row goes too: one pane, its tabs below it again.
  ASSERT_TRUE(frame->RemoveRow(1));
  testsupport::PumpEvents(100);
  EXPECT_EQ(frame->GetRowCount(), 1);
  ASSERT_EQ(doc->GetViewsVector().size(), 1u);
  CZarqView* last = frame->GetPaneView(0, 0);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(frame->GetView(), last);
  EXPECT_TRUE(last->PageTabs()->IsShownOnScreen());
  EXPECT_EQ(last->PageTabs()->GetScrollBar()->GetId(), WxCommandId(kFirstHScrollId));
  EXPECT_EQ(last->PaneWindow()->GetId(), WxCommandId(kFirstPaneId));

  // Split again; the user drags the left column's row sash to the edge:
  // the lower row goes from both columns.
  Menu(kCmdWindowSplit);
  EXPECT_EQ(doc->GetViewsVector().size(), 4u);
  CZarqView* upperRight = frame->GetPaneView(0, 1);
  ASSERT_TRUE(frame->RowSplitter(0)->Unsplit(frame->GetPaneView(1, 0)->PaneWindow()));
  testsupport::PumpEvents(100);
  EXPECT_EQ(frame->GetRowCount(), 1);
  EXPECT_EQ(frame->GetColumnCount(), 2);
  EXPECT_EQ(doc->GetViewsVector().size(), 2u);
  EXPECT_EQ(frame->GetPaneView(0, 1), upperRight);
  EXPECT_TRUE(upperRight->PageTabs()->IsShownOnScreen()) << "the lowest pane of its column now";
  // Close the document with two panes open: every view goes with the
  // frame.
  MessageBoxRecorder boxes(IDNO);
  ASSERT_TRUE(frame->Close(true));
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  EXPECT_TRUE(editor->GetOpenDocuments().empty());
}

TEST_F(ZarqViewPanes, AChosenPageShowsItsObjectsHoweverFarApartThePagesAre) {
  const int32_t first = view->GetPageIndex();
  const int32_t far = AddFarPage(4);
  ASSERT_GE(far, 0);
  view->FillPageTabs();
  CFolderTab* tabs = view->PageTabs();
  ASSERT_NE(tabs, nullptr);
  // The first page at 150 % on one of its individuals.
  std::vector<CIndividual*> home = IndividualsOn(first);
  ASSERT_FALSE(home.empty());
  view->SetZoom(150);
  const RECT b = home[0]->GetBounds();
  view->CenterOn(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  ASSERT_TRUE(OnScreen(*view, *home[0]));

  // The far page has never been shown: it shows its objects.
  ClickTab(*tabs, TabOf(*tabs, far));
  ASSERT_EQ(view->GetPageIndex(), far);
  EXPECT_EQ(view->GetZoom(), 100);
  for (CIndividual* person : IndividualsOn(far)) EXPECT_TRUE(OnScreen(*view, *person));
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-far-page").empty());

  // Back: the first page as it was left.
  ClickTab(*tabs, TabOf(*tabs, first));
  ASSERT_EQ(view->GetPageIndex(), first);
  EXPECT_EQ(view->GetZoom(), 150);
  EXPECT_TRUE(OnScreen(*view, *home[0]));
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-first-page-again").empty());

  // A centre kept far from everything (a stale one from a file) still
  // shows the page's objects.
  doc->Global().Pages().GetPageOrNull(far)->SetScrollPosition(POINT{-900000, 900000});
  ClickTab(*tabs, TabOf(*tabs, far));
  ASSERT_EQ(view->GetPageIndex(), far);
  EXPECT_TRUE(OnScreen(*view, *IndividualsOn(far)[0]));
}

TEST_F(ZarqViewPanes, ThePointerRestingOverAnIndividualShowsItsDataTip) {
  // An individual in the middle of the client.
  std::vector<CIndividual*> people = IndividualsOn(view->GetPageIndex());
  ASSERT_FALSE(people.empty());
  CIndividual* person = people[people.size() / 2];
  view->CenterOn(person->GetPosition());
  testsupport::PumpEvents(50);
  const POINT pixel = view->LogicalToDevice(person->GetPosition());
  ASSERT_EQ(view->HitTest(person->GetPosition()), person);
  const std::u16string expected = view->TipTextAt(pixel);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(view->TipTextAt(POINT{-5, -5}), u"") << "no object, no tip";

  g_paneClock = 200000;
  SetHoverClock(&PaneFakeClock);
  const wxPoint screen = view->Canvas()->ClientToScreen(wxPoint(pixel.x, pixel.y));
  auto movePointer = [](wxPoint to) {
    wxUIActionSimulator().MouseMove(to);
    for (int i = 0; i < 20 && wxGetMousePosition() != to; ++i) testsupport::PumpEvents(20);
    testsupport::PumpEvents(50);
  };
  // A first move over the view, then the one onto the individual.
  movePointer(screen + wxPoint(-30, -30));
  movePointer(screen);
  ASSERT_EQ(wxGetMousePosition(), screen);
  // The real move made the canvas the tracked window.
  ASSERT_EQ(GetHoverTracker().GetWindow(), ToHandle(view->Canvas()));
  auto tick = [](uint32_t ms) {
    g_paneClock += ms;
    HoverTrackerTick();
  };
  // The rest is counted from here (the moves before were seen already or
  // not, as the window system delivered them).
  GetHoverTracker().SetWindowAndParams(ToHandle(view->Canvas()), 0, 0);
  tick(250);
  EXPECT_FALSE(IsDataTipShown()) << "resting, not yet long enough";
  tick(250);
  ASSERT_TRUE(IsDataTipShown());
  EXPECT_EQ(GetDataTipText(), expected);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-datatip").empty());
  // Its time over, the tip goes.
  tick(GetHoverTracker().GetDisplayTime() + 1);
  EXPECT_FALSE(IsDataTipShown());

  // The pointer goes by `away` (where the tracker sees it) to rest at `to`,
  // both beside the individual, for long enough to show a tip.
  auto restAt = [&](wxPoint away, wxPoint to) {
    movePointer(screen + away);
    tick(250);
    movePointer(screen + to);
    GetHoverTracker().SetWindowAndParams(ToHandle(view->Canvas()), 0, 0);
    for (int i = 0; i < 3; ++i) tick(250);
  };
  // "Data Tips" off: resting shows nothing.
  Menu(kCmdDataTips);
  ASSERT_TRUE(view->GetDisplayFlags() & kDisplayDataTipsOff);
  restAt(wxPoint(5, 0), wxPoint(0, 0));
  EXPECT_FALSE(IsDataTipShown()) << U16ToUtf8(GetDataTipText());
  // On again: the tip comes back.
  Menu(kCmdDataTips);
  restAt(wxPoint(6, 0), wxPoint(1, 1));
  EXPECT_TRUE(IsDataTipShown());
  // Gone elsewhere and back to that very pixel, the pointer rests anew: the
  // tip shows again.
  tick(GetHoverTracker().GetDisplayTime() + 1);
  ASSERT_FALSE(IsDataTipShown());
  restAt(wxPoint(40, 0), wxPoint(1, 1));
  EXPECT_TRUE(IsDataTipShown());
  // Zooming hides it.
  view->SetZoom(view->GetZoom() + 10);
  EXPECT_FALSE(IsDataTipShown());
}

}  // namespace
