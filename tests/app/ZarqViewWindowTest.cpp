// The diagram view driven as a user drives it, in the running editor: a
// generated family tree of several hundred individuals opens in its tab and
// is scrolled, zoomed (menu presets, the wheel about the pointer, the Zoom
// dialog) and panned with the middle button; the first click into a view
// just activated only activates it; a scroll of half the client repaints
// the whole view while a smaller one moves the bits. Each look of the page
// is photographed.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/MouseTool.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "app/ZoomDialog.h"
#include "controls/FolderTab.h"
#include "document/base/KindCodes.h"
#include "document/drawn/BitmapStrip.h"
#include "document/drawn/DrawObject.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/StockObjects.h"
#include "document/drawn/PageObjects.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "objects/DocumentHooks.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTreeIndividuals = 400;

class ZarqViewWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    savedFlags = GetAppFlags();
    // The generated tree, arranged by its import, saved as a document.
    ASSERT_NO_FATAL_FAILURE(OpenTree("Generated tree.zql", kTreeIndividuals, wxSize(1100, 760)));
    ASSERT_NE(view->Canvas(), nullptr);
    testsupport::PumpEvents(200);
    // Moving over it first: a click is a click, not an activation.
    Mouse(wxEVT_MOTION, 3, 3);
  }
  void TearDown() override {
    SetAppFlags(savedFlags);
    EditorFixture::TearDown();
  }

  void Mouse(wxEventType type, int x, int y, bool left = false, bool middle = false) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = left;
    event.m_middleDown = middle;
    event.SetEventObject(view->Canvas());
    view->Canvas()->GetEventHandler()->ProcessEvent(event);
  }
  void Wheel(int x, int y, int rotation) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_x = x;
    event.m_y = y;
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    event.SetEventObject(view->Canvas());
    view->Canvas()->GetEventHandler()->ProcessEvent(event);
  }
  bool Checked(int id) {
    wxUpdateUIEvent event(id);
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    return event.GetSetChecked() && event.GetChecked();
  }
  std::string Shot(const std::string& name) {
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    testsupport::PumpEvents(100);
    return testsupport::SaveScreenshot(*editor->Frame(), name);
  }
  // A pixel of the client that shows an individual: its symbol's centre.
  bool FindIndividualPixel(POINT& pixel) {
    const wxSize size = view->GetClientSizeDevice();
    for (void* item : doc->Global().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() != kTypeIndividual || !object->IsOnPage(view->GetPageIndex())) continue;
      const RECT b = object->GetBounds();
      const POINT centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
      const POINT p = view->LogicalToDevice(centre);
      if (p.x < 20 || p.y < 20 || p.x > size.x - 20 || p.y > size.y - 20) continue;
      if (view->HitTest(view->DeviceToLogical(p)) != object) continue;
      pixel = p;
      return true;
    }
    return false;
  }
  // The middle of what the page holds.
  POINT TreeCentre() {
    const RECT b = GetObjectsUnionRect(doc->Global().DrawnObjects());
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }
  // The middle of the first family of the page: a couple and their lines.
  POINT FamilyCentre() {
    for (void* item : doc->Global().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() != kTypeFamily || !object->IsOnPage(view->GetPageIndex())) continue;
      const RECT b = object->GetBounds();
      return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    return TreeCentre();
  }
  // The count of pixels of the canvas that are not the background.
  int InkedPixels() {
    view->Canvas()->Update();
    testsupport::PumpEvents(50);
    const wxSize size = view->GetClientSizeDevice();
    const wxImage image = GrabCanvas();
    int inked = 0;
    for (int y = 0; y < size.y; y += 2)
      for (int x = 0; x < size.x; x += 2)
        if (image.GetRed(x, y) < 200 || image.GetGreen(x, y) < 200 || image.GetBlue(x, y) < 200) ++inked;
    return inked;
  }

  uint32_t savedFlags = 0;
};

}  // namespace

TEST_F(ZarqViewWindow, AGeneratedTreeIsScrolledZoomedAndPanned) {
  ASSERT_GE(CountDocument(doc->Global()).individuals, kTreeIndividuals);
  ASSERT_GT(CountDocument(doc->Global()).families, 100);
  const wxSize client = view->GetClientSizeDevice();
  ASSERT_GT(client.x, 400);
  ASSERT_GT(client.y, 300);

  // 100 %, scrolled to the middle of the tree.
  Menu(1933);
  EXPECT_EQ(view->GetZoom(), 100);
  view->CenterOn(FamilyCentre());
  EXPECT_GT(InkedPixels(), 200);
  EXPECT_FALSE(Shot("app-view-100-percent").empty());

  // The scroll bar scrolls by lines and pages of the client's size.
  const POINT before = view->Transform().Origin();
  wxScrollEvent line(wxEVT_SCROLL_LINEDOWN, view->VerticalBar()->GetId(), 0, wxVERTICAL);
  line.SetEventObject(view->VerticalBar());
  view->VerticalBar()->GetEventHandler()->ProcessEvent(line);
  const RECT logical = view->GetClientLogicalRect();
  EXPECT_EQ(view->Transform().Origin().y - before.y, (logical.bottom - logical.top) / 25);
  wxScrollEvent page(wxEVT_SCROLL_PAGEDOWN, view->VerticalBar()->GetId(), 0, wxVERTICAL);
  page.SetEventObject(view->VerticalBar());
  view->VerticalBar()->GetEventHandler()->ProcessEvent(page);
  EXPECT_EQ(view->Transform().Origin().y - before.y,
            (logical.bottom - logical.top) / 25 + (logical.bottom - logical.top) * 8 / 10);
  // Dragging the thumbs to another family of the tree brings it into sight.
  POINT target = FamilyCentre();
  int seen = 0;
  for (void* item : doc->Global().DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(item);
    if (object->GetTypeCode() == kTypeFamily && ++seen == 40) {
      const RECT b = object->GetBounds();
      target = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
  }
  const RECT shownArea = view->GetClientLogicalRect();
  const RECT ext = view->GetScrollExtent();
  for (bool horizontal : {true, false}) {
    wxScrollBar* bar = horizontal ? view->HorizontalBar() : view->VerticalBar();
    const int thumb = horizontal ? target.x - (shownArea.right - shownArea.left) / 2 - ext.left
                                 : target.y - (shownArea.bottom - shownArea.top) / 2 - ext.top;
    wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), thumb, horizontal ? wxHORIZONTAL : wxVERTICAL);
    track.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(track);
  }
  const POINT shown = view->LogicalToDevice(target);
  EXPECT_NEAR(shown.x, client.x / 2, 2);
  EXPECT_NEAR(shown.y, client.y / 2, 2);
  EXPECT_GT(InkedPixels(), 200);
  EXPECT_FALSE(Shot("app-view-100-percent-scrolled").empty());

  // 25 %: the whole tree.
  Menu(1930);
  EXPECT_EQ(view->GetZoom(), 25);
  EXPECT_TRUE(Checked(1930));
  view->CenterOn(TreeCentre());
  EXPECT_GT(InkedPixels(), 500);
  EXPECT_FALSE(Shot("app-view-25-percent").empty());

  // 400 %: a few people, large.
  Menu(1939);
  EXPECT_EQ(view->GetZoom(), 400);
  view->CenterOn(FamilyCentre());
  EXPECT_GT(InkedPixels(), 50);
  EXPECT_FALSE(Shot("app-view-400-percent").empty());

  // Back to the zoom before (1040), which is 25 % again.
  Menu(1040);
  EXPECT_EQ(view->GetZoom(), 25);
  Menu(1933);
  view->CenterOn(FamilyCentre());

  // Panned with the middle button: the point under the pointer follows it.
  const POINT start{client.x / 2, client.y / 2};
  const POINT grabbed = view->DeviceToLogical(start);
  Mouse(wxEVT_MIDDLE_DOWN, start.x, start.y, false, true);
  EXPECT_TRUE(view->IsPanning());
  for (int step = 1; step <= 20; ++step) Mouse(wxEVT_MOTION, start.x - step * 10, start.y - step * 6, false, true);
  const POINT now = view->LogicalToDevice(grabbed);
  EXPECT_NEAR(now.x, start.x - 200, 1);
  EXPECT_NEAR(now.y, start.y - 120, 1);
  Mouse(wxEVT_MIDDLE_UP, start.x - 200, start.y - 120);
  EXPECT_FALSE(view->IsPanning());
  EXPECT_FALSE(view->HasCapture());
  EXPECT_FALSE(Shot("app-view-panned").empty());
}

TEST_F(ZarqViewWindow, TheWheelZoomsAboutThePointer) {
  Menu(1933);
  const POINT pointer{317, 211};
  // A logical point exactly at the pointer's pixel at 100 %.
  const POINT under = view->DeviceToLogical(pointer);
  ASSERT_EQ(view->LogicalToDevice(under).x, pointer.x);
  // Away from the user: in by 5 each notch, the point staying put.
  for (int notch = 0; notch < 60; ++notch) {
    Wheel(pointer.x, pointer.y, 120);
    const POINT at = view->LogicalToDevice(under);
    ASSERT_NEAR(at.x, pointer.x, 1) << view->GetZoom();
    ASSERT_NEAR(at.y, pointer.y, 1) << view->GetZoom();
  }
  EXPECT_EQ(view->GetZoom(), 400);
  // Towards the user: out again.
  for (int notch = 0; notch < 70; ++notch) {
    Wheel(pointer.x, pointer.y, -120);
    const POINT at = view->LogicalToDevice(under);
    ASSERT_NEAR(at.x, pointer.x, 1) << view->GetZoom();
    ASSERT_NEAR(at.y, pointer.y, 1) << view->GetZoom();
  }
  EXPECT_EQ(view->GetZoom(), 50);

  // "Flags" bit 5 reverses the wheel: away from the user zooms out.
  SetAppFlags(GetAppFlags() | kAppFlagReverseWheel);
  Wheel(pointer.x, pointer.y, 120);
  EXPECT_EQ(view->GetZoom(), 45);
  Wheel(pointer.x, pointer.y, -120);
  EXPECT_EQ(view->GetZoom(), 50);
  SetAppFlags(GetAppFlags() & ~kAppFlagReverseWheel);
  Wheel(pointer.x, pointer.y, 120);
  EXPECT_EQ(view->GetZoom(), 55);

  // Clamped at the ends; a point outside the client zooms about the centre.
  view->SetZoom(1000);
  Wheel(pointer.x, pointer.y, 120);
  EXPECT_EQ(view->GetZoom(), 1000);
  view->SetZoom(5);
  Wheel(pointer.x, pointer.y, -120);
  EXPECT_EQ(view->GetZoom(), 5);
  view->SetZoom(100);
  const POINT centre = view->GetClientCenter();
  const POINT middle = view->DeviceToLogical(centre);
  const POINT outside{-40, -40};
  view->SetZoom(200, &outside);
  EXPECT_NEAR(view->LogicalToDevice(middle).x, centre.x, 1);
  EXPECT_NEAR(view->LogicalToDevice(middle).y, centre.y, 1);
}

TEST_F(ZarqViewWindow, HalfTheClientRepaintsAllAndLessMovesTheBits) {
  Menu(1933);
  const RECT extent = view->GetScrollExtent();
  view->CenterOn(TreeCentre());
  testsupport::PumpEvents(100);
  const int32_t width = view->GetClientLogicalRect().right - view->GetClientLogicalRect().left;
  ASSERT_GT(width, 100);
  const int32_t half = (width + 1) / 2;  // |d| x 2 >= width

  POINT origin = view->Transform().Origin();
  ASSERT_TRUE(view->ScrollBy(half, 0));
  EXPECT_FALSE(view->LastScrollMovedBits());
  EXPECT_EQ(view->Transform().Origin().x, origin.x + half);

  origin = view->Transform().Origin();
  ASSERT_TRUE(view->ScrollBy(-(half - 1), 0));
  EXPECT_TRUE(view->LastScrollMovedBits());
  EXPECT_EQ(view->Transform().Origin().x, origin.x - (half - 1));

  // After the deferred repaint the moved bits show what a full redraw
  // shows.
  editor->FlushDeferredRepaint();
  testsupport::PumpEvents(100);
  const int moved = InkedPixels();
  view->InvalidateAll();
  view->Canvas()->Update();
  testsupport::PumpEvents(100);
  EXPECT_EQ(InkedPixels(), moved);

  // At the end of the extent a scroll stops there.
  const int32_t range = extent.right - extent.left;
  view->ScrollBy(range * 4, 0);
  EXPECT_EQ(view->GetClientLogicalRect().right, extent.right);
  EXPECT_FALSE(view->ScrollBy(10, 0));
}

TEST_F(ZarqViewWindow, PanningCapturesOnlyPastFivePixels) {
  Menu(1933);
  view->CenterOn(TreeCentre());
  const POINT start{300, 200};
  const POINT origin = view->Transform().Origin();
  Mouse(wxEVT_MIDDLE_DOWN, start.x, start.y, false, true);
  ASSERT_TRUE(view->IsPanning());
  EXPECT_EQ(GetStatusText(), u"Move the mouse to scroll the view");
  // 5 pixels: still inside the square; nothing captured, nothing moved.
  Mouse(wxEVT_MOTION, start.x + 5, start.y - 5, false, true);
  EXPECT_FALSE(view->IsPanCaptured());
  EXPECT_FALSE(view->HasCapture());
  EXPECT_EQ(view->Transform().Origin().x, origin.x);
  // 6 pixels: out of it; the mouse is held while the button is.
  Mouse(wxEVT_MOTION, start.x + 6, start.y, false, true);
  EXPECT_TRUE(view->IsPanCaptured());
  EXPECT_TRUE(view->HasCapture());
  EXPECT_EQ(view->Transform().Origin().x, origin.x - 6);
  Mouse(wxEVT_MIDDLE_UP, start.x + 6, start.y);
  EXPECT_FALSE(view->HasCapture());
  EXPECT_FALSE(view->IsPanning());
  EXPECT_EQ(GetStatusText(), u"");

  // A capture lost in the middle of a pan ends it as Esc would.
  Mouse(wxEVT_MIDDLE_DOWN, start.x, start.y, false, true);
  Mouse(wxEVT_MOTION, start.x + 20, start.y, false, true);
  ASSERT_TRUE(view->HasCapture());
  view->Canvas()->ReleaseMouse();
  view->HandleCaptureLost();
  EXPECT_FALSE(view->IsPanning());
  EXPECT_FALSE(view->HasCapture());
  Mouse(wxEVT_MIDDLE_UP, start.x + 20, start.y);
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
}

TEST_F(ZarqViewWindow, TheFirstClickIntoAViewJustActivatedIsSwallowed) {
  Menu(1933);
  POINT pixel{};
  view->CenterOn(FamilyCentre());
  ASSERT_TRUE(FindIndividualPixel(pixel));

  // Activated again (another document's tab was in front), not yet hovered.
  view->OnActivateView(true, view, nullptr);
  const POINT before = CMouseTool::s_current;
  Mouse(wxEVT_LEFT_DOWN, pixel.x, pixel.y, true);
  EXPECT_EQ(view->GetSelection().GetCount(), 0);
  // Until the release no move reaches the tool.
  Mouse(wxEVT_MOTION, pixel.x + 30, pixel.y + 30, true);
  EXPECT_EQ(CMouseTool::s_current.x, before.x);
  EXPECT_EQ(CMouseTool::s_current.y, before.y);
  Mouse(wxEVT_LEFT_UP, pixel.x + 30, pixel.y + 30);
  EXPECT_FALSE(view->HasCapture());

  // The next click is the tool's: it selects the person, whose marks
  // then show.
  const int inkBefore = InkedPixels();
  Mouse(wxEVT_MOTION, pixel.x, pixel.y);
  Mouse(wxEVT_LEFT_DOWN, pixel.x, pixel.y, true);
  EXPECT_TRUE(view->HasCapture());  // held while the button is
  Mouse(wxEVT_LEFT_UP, pixel.x, pixel.y);
  EXPECT_FALSE(view->HasCapture());
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(static_cast<CDrawObject*>(view->GetSelection().GetAt(0))->GetTypeCode(), kTypeIndividual);
  EXPECT_FALSE(GetStatusText().empty());
  EXPECT_GT(InkedPixels(), inkBefore);
  EXPECT_FALSE(Shot("app-view-selected").empty());
}

TEST_F(ZarqViewWindow, TheZoomMenuChecksCustomAtOneHundredAndTen) {
  view->SetZoom(110);
  EXPECT_TRUE(Checked(1940));
  for (int id = 1930; id <= 1939; ++id) EXPECT_FALSE(Checked(id)) << id;
  view->SetZoom(125);
  EXPECT_TRUE(Checked(1934));
  EXPECT_FALSE(Checked(1940));
  // The menu bar of the document's frame carries the items.
  wxMenuBar* bar = view->GetFrame() ? dynamic_cast<wxFrame*>(view->GetFrame())->GetMenuBar() : nullptr;
  ASSERT_NE(bar, nullptr);
  for (int id : {1925, 1926, 1930, 1939, 1940, 1040, 1045, 1019, 1020, 1082}) EXPECT_NE(bar->FindItem(id), nullptr) << id;
  Menu(1925);
  EXPECT_EQ(view->GetZoom(), 130);
  Menu(1926);
  Menu(1926);
  EXPECT_EQ(view->GetZoom(), 120);
  // Grid lines and read-only protection are the view's switches.
  const uint32_t flags = view->GetDisplayFlags();
  Menu(1019);
  EXPECT_EQ(view->GetDisplayFlags() ^ flags, 0x10000u);
  MessageBoxRecorder boxes(IDOK);
  Menu(1082);
  EXPECT_TRUE(view->IsReadOnlyRefused());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  Menu(1082);
  EXPECT_FALSE(view->IsReadOnlyRefused());
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(ZarqViewWindow, TheZoomDialogAppliesOnOkAndCancelRestores) {
  view->SetZoom(150);
  testsupport::ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDOK);
  int32_t seenAtFour = 0, seenAtTooMuch = 0, seenAtTwoFifty = 0;
  bool stayedOpen = false;
  dialogs.Queue([&](wxDialog& dialog) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kZoomEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "150");
    edit->SetValue("4");
    seenAtFour = view->GetZoom();
    edit->SetValue("1001");
    seenAtTooMuch = view->GetZoom();
    // Typed on the way to a value OK refuses, the prefixes of 99999 leave
    // the view alone; so does a value OK would take, until OK.
    for (const char* typed : {"9", "99", "999", "9999", "99999", "250"}) {
      edit->SetValue(typed);
      EXPECT_EQ(view->GetZoom(), 150) << typed;
    }
    seenAtTwoFifty = view->GetZoom();
    testsupport::SaveScreenshot(dialog, "app-zoom-dialog");
    // OK with 3: the range message, and the dialog stays.
    edit->SetValue("3");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(ok);
    stayedOpen = dialog.IsModal();
    edit->SetValue("75");
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(cancel);
  });
  Menu(kCmdSetZoom);
  testsupport::PumpEvents(100);
  EXPECT_EQ(seenAtFour, 150);
  EXPECT_EQ(seenAtTooMuch, 150);
  EXPECT_EQ(seenAtTwoFifty, 150);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(view->GetZoom(), 150);  // Cancel put the first value back
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);

  // OK keeps the value typed; Custom (1940) opens the same dialog.
  dialogs.Queue([&](wxDialog& dialog) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kZoomEditId));
    ASSERT_NE(edit, nullptr);
    edit->SetValue("333");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(ok);
  });
  Menu(kCmdZoomCustom);
  testsupport::PumpEvents(100);
  EXPECT_EQ(view->GetZoom(), 333);
  EXPECT_TRUE(Checked(1940));
}

// The seams the view fills for the layers below: the program's cursors on
// the view (the wait cursor for the whole program, put back by a guard),
// the screen device with the view's own mapping, the icon strips of the
// diagram's command icons, and the temporary snap toggle.
TEST_F(ZarqViewWindow, TheViewServesTheLowerLayersSeams) {
  view->SetZoom(200);
  {
    CursorGuard guard;
    SetWaitCursor();
    EXPECT_TRUE(wxIsBusy());
  }
  EXPECT_FALSE(wxIsBusy());
  for (int32_t id : kResourceCursorIds) EXPECT_TRUE(GetProgramCursor(id).IsOk()) << id;

  // Drawing outside a paint lands where the view draws: its mapping.
  {
    CDrawContext dc;
    const uint32_t options[3] = {121, 0, view->GetDisplayFlags()};
    ASSERT_TRUE(dc.BeginScreen(doc->Global().GetDrawDocument(), options));
    const POINT logical{137, -59};
    const POINT expected = view->LogicalToDevice(logical);
    const POINT drawn = dc.Device()->LogicalToDevice(logical);
    EXPECT_NEAR(drawn.x, expected.x, 1);
    EXPECT_NEAR(drawn.y, expected.y, 1);
  }

  // Every command icon of families and individuals has its cell.
  const IconStripLookup lookup = SetIconStripLookup(nullptr);
  SetIconStripLookup(lookup);
  ASSERT_NE(lookup, nullptr);
  for (int32_t id = 814; id <= 818; ++id) {
    CBitmapStrip* strip = nullptr;
    uint32_t cell = 99;
    ASSERT_TRUE(lookup(id, strip, cell)) << id;
    ASSERT_NE(strip, nullptr);
    EXPECT_LT(static_cast<int32_t>(cell), strip->GetCellCount());
    EXPECT_EQ(strip->GetHeight(), 16);
  }
  CBitmapStrip* none = nullptr;
  uint32_t cell = 0;
  EXPECT_FALSE(lookup(813, none, cell));
  EXPECT_FALSE(lookup(-1, none, cell));

  // Shift held turns snapping the other way while it is held.
  const bool snapping = IsSnapActive();
  wxKeyEvent shift(wxEVT_KEY_DOWN);
  shift.m_keyCode = WXK_SHIFT;
  shift.m_shiftDown = true;
  view->Canvas()->GetEventHandler()->ProcessEvent(shift);
  EXPECT_NE(IsSnapActive(), snapping);
  wxKeyEvent up(wxEVT_KEY_UP);
  up.m_keyCode = WXK_SHIFT;
  view->Canvas()->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(IsSnapActive(), snapping);
}

// A second window on the document numbers both frames; the page tabs
// beside the horizontal scroll bar switch the page, each page keeping its
// own zoom.
TEST_F(ZarqViewWindow, FramesAreNumberedAndThePageTabsSwitchPages) {
  wxWindow* first = view->GetFrame();
  EXPECT_EQ(first->GetLabel(), "Generated tree");
  Menu(kCmdWindowNew);
  testsupport::PumpEvents(200);
  ASSERT_EQ(doc->GetViewsVector().size(), 2u);
  auto* second = dynamic_cast<CZarqView*>(doc->GetViewsVector()[1]);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->GetFrame(), nullptr);
  EXPECT_EQ(first->GetLabel(), "Generated tree:1");
  EXPECT_EQ(second->GetFrame()->GetLabel(), "Generated tree:2");
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-second-window").empty());
  // Closing one leaves the other unnumbered.
  ASSERT_TRUE(second->Close(true));
  delete second;
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  ASSERT_EQ(doc->GetViewsVector().size(), 1u);
  EXPECT_EQ(first->GetLabel(), "Generated tree");

  // The tabs name the pages; a second page is added for the switch.
  CZarqMapList& pages = doc->Global().Pages();
  if (pages.GetCount() < 2) {
    ASSERT_NE(pages.InsertPageUndoable(doc->Global().History(), view, pages.GetCount(), u"Second page"), nullptr);
  }
  view->FillPageTabs();
  CFolderTab* tabs = view->PageTabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetTabCount(), pages.GetCount());
  EXPECT_EQ(tabs->GetScrollBar(), view->HorizontalBar());
  const int32_t firstPage = view->GetPageIndex();
  view->SetZoom(150);
  testsupport::PumpEvents(100);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-view-page-tabs").empty());

  const int32_t other = tabs->GetSelectedTab() == 0 ? 1 : 0;
  const wxRect rect = tabs->GetTabRect(other);
  ASSERT_FALSE(rect.IsEmpty());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.m_x = rect.x + rect.width / 2;
  down.m_y = rect.y + rect.height / 2;
  down.m_leftDown = true;
  down.SetEventObject(tabs);
  tabs->GetEventHandler()->ProcessEvent(down);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.m_x = down.m_x;
  up.m_y = down.m_y;
  up.SetEventObject(tabs);
  tabs->GetEventHandler()->ProcessEvent(up);
  testsupport::PumpEvents(100);
  EXPECT_NE(view->GetPageIndex(), firstPage);
  EXPECT_EQ(tabs->GetSelectedTab(), other);
  EXPECT_EQ(view->GetZoom(), 100);
  // Back: the first page's zoom again.
  view->SwitchToPage(firstPage);
  EXPECT_EQ(view->GetZoom(), 150);
  EXPECT_EQ(tabs->GetSelectedData(), static_cast<uint32_t>(firstPage + 1));
}

namespace {

// An editor started without a file: its new, untouched document is the
// first of the run.
class ZarqViewFirstDocument : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    path = WriteTreeDocument("Small tree.zql", 20);
    ASSERT_FALSE(path.empty());
    ASSERT_NO_FATAL_FAILURE(StartEditor({}));
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
    first = doc;
    ASSERT_TRUE(first->Model().GetPath().empty());
  }

  CZarqDocument* first = nullptr;
};

}  // namespace

TEST_F(ZarqViewFirstDocument, AnUntouchedFirstDocumentMakesWayForTheNext) {
  ASSERT_NE(editor->OpenDocumentFile(path), nullptr);
  testsupport::PumpEvents(300);
  wxTheApp->ProcessIdle();
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  EXPECT_EQ(editor->GetOpenDocuments()[0]->Model().GetPath(), path);
}

TEST_F(ZarqViewFirstDocument, AFirstDocumentChangedBeforeItsTurnStays) {
  // Changed after the next one opened, before the close came round: the
  // check is made again at the moment of closing.
  ASSERT_NE(editor->OpenDocumentFile(path), nullptr);
  first->Modify(true);
  testsupport::PumpEvents(300);
  wxTheApp->ProcessIdle();
  EXPECT_EQ(editor->GetOpenDocuments().size(), 2u);
}
