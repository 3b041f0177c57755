/*
 * Gives the mouse tools their shared behaviour and keeps the program-wide record of which one is
 * current. A tool's constructor enters it in a list, and SetCurrentTool or SelectToolByType puts a
 * tool in the current slot and runs its Activate. The base handlers scroll, zoom and pan the view,
 * and keep the press and pointer positions in static members that derived tools share. A tool that
 * ends without Cancel must close its own transaction, because RestoreDefaultTool only drops the
 * capture and refills the slot.
 */
#include "app/MouseTool.h"

#include <wx/defs.h>
#include <wx/event.h>

#include "app/AppShell.h"
#include "app/ViewTransform.h"
#include "app/ZarqView.h"
#include "document/Global.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "foundation/drawing/StockObjects.h"

uint32_t CMouseTool::s_buttonFlags = 0;
POINT CMouseTool::s_start{};
POINT CMouseTool::s_current{};
POINT CMouseTool::s_panAnchor{};

namespace {

// A function-local static is made on first use, so a static tool in another source file can
// register during start-up whatever the initialization order. The list is complete before that
// tool's constructor returns, so it also outlives the tool and the destructor can still search it.
PtrArray& ToolList() {
  static PtrArray list;
  return list;
}

CMouseTool*& CurrentToolSlot() {
  static CMouseTool* current = nullptr;
  return current;
}

}  // namespace

CMouseTool::CMouseTool() { ToolList().Add(this); }

CMouseTool::~CMouseTool() {
  const int32_t at = ToolList().Find(this);
  if (at >= 0) ToolList().RemoveAt(at);
  // An emptied slot makes GetCurrentTool pick the default tool again instead of returning a dead
  // pointer.
  if (CurrentToolSlot() == this) CurrentToolSlot() = nullptr;
}

int32_t CMouseTool::Activate(CZarqView& view) {
  view.SetStatusText(std::u16string());
  UpdateCursor(view, 0);
  return 0;
}

void CMouseTool::Cancel(CZarqView& view) {
  UndoHistory& history = view.GetUndoHistory();
  if (history.IsTransactionOpen()) history.CancelTransaction(&view);
  else view.InvalidateAll();
  RestoreDefaultTool(view);
}

int32_t CMouseTool::OnKeyDown(CZarqView& view, int32_t key, int32_t repeat, uint32_t flags) {
  (void)repeat;
  (void)flags;
  switch (key) {
    case WXK_PAGEUP: view.ScrollPages(0, -1); break;
    case WXK_PAGEDOWN: view.ScrollPages(0, 1); break;
    case WXK_UP: view.ScrollLines(0, -1); break;
    case WXK_DOWN: view.ScrollLines(0, 1); break;
    case WXK_LEFT:
      if (CZarqView::s_ctrl) view.ScrollPages(-1, 0);
      else view.ScrollLines(-1, 0);
      break;
    case WXK_RIGHT:
      if (CZarqView::s_ctrl) view.ScrollPages(1, 0);
      else view.ScrollLines(1, 0);
      break;
    case 'G':
      if (!CZarqView::s_ctrl) return 0;
      if (view.GetZarqDocument()) view.SetDisplayFlags(view.GetDisplayFlags() ^ kDisplayGridLines);
      break;
    default:
      return 0;
  }
  // The page may have moved under a resting pointer, so the tool gets a mouse move at the old
  // position. Keys that return 0 above skip this.
  UpdateCursor(view, 0);
  return 1;
}

int32_t CMouseTool::OnChar(CZarqView& view, int32_t character, int32_t repeat, uint32_t flags) {
  (void)repeat;
  (void)flags;
  switch (character) {
    case WXK_ESCAPE:
      Cancel(view);
      return 0;
    case '+':
      view.ZoomBy(5);
      return 1;
    case '-':
      view.ZoomBy(-5);
      return 1;
    case 'Z':
    case 'z':
      if (!CZarqView::s_shift) return 0;
      view.RestorePreviousZoom();
      return 1;
    default:
      return 0;
  }
}

void CMouseTool::OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  view.CaptureMouse();
  s_buttonFlags = flags;
  s_start = s_current = view.DeviceToLogical(POINT{x, y});
}

void CMouseTool::OnLButtonDblClk(CZarqView&, uint32_t, int32_t, int32_t) {}

void CMouseTool::OnLButtonUp(CZarqView& view, uint32_t, int32_t, int32_t) { view.ReleaseMouse(); }

void CMouseTool::OnRButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  // A right press during a left drag must not overwrite the drag's start point. The flags outlive
  // the release, so the capture is tested as well.
  if (s_buttonFlags & kToolButtonLeft && view.HasCapture()) return;
  s_buttonFlags = flags;
  s_start = s_current = view.DeviceToLogical(POINT{x, y});
}

void CMouseTool::OnRButtonDblClk(CZarqView&, uint32_t, int32_t, int32_t) {}
void CMouseTool::OnRButtonUp(CZarqView&, uint32_t, int32_t, int32_t) {}
void CMouseTool::OnMouseMove(CZarqView&, uint32_t, int32_t, int32_t) {}

void CMouseTool::UpdateCursor(CZarqView& view, uint32_t modifiers) {
  OnMouseMove(view, modifiers, CZarqView::s_cursor.x, CZarqView::s_cursor.y);
}

void CMouseTool::OnMouseWheel(CZarqView& view, uint32_t keys, int32_t delta, int32_t x, int32_t y) {
  (void)keys;
  // Only the sign counts: with the option off, a delta of 120 becomes -120 and zooms by 5, and 240
  // does the same.
  if (!(GetAppFlags() & kAppFlagReverseWheel)) delta = -delta;
  if (delta == 0) return;
  const POINT at{x, y};
  view.ZoomBy(delta < 0 ? 5 : -5, &at);
}

const wxCursor* CMouseTool::GetPanCursor(CZarqView& view) {
  (void)view;
  if (!CZarqView::s_alt && !CZarqView::s_middle) return nullptr;
  return &GetProgramCursor(kCursorPan);
}

void CMouseTool::OnPanMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  (void)flags;
  // The anchor's logical point comes under the pointer.
  const POINT here = view.DeviceToLogical(POINT{x, y});
  view.ScrollBy(s_panAnchor.x - here.x, s_panAnchor.y - here.y);
  // The scroll changed the mapping, so the pointer is converted again. With the anchor at 100 and
  // the pointer at 130 the view scrolls by -30; keeping 130 as the anchor would make the next move
  // jump back.
  s_panAnchor = view.DeviceToLogical(POINT{x, y});
}

void CMouseTool::Draw(CZarqView&, CDrawContext&, bool) {}


// ---------------------------------------------------------------------------
// The current tool

void EndToolBeforeCommand(CZarqView& view, int id) {
  CMouseTool* tool = GetCurrentTool();
  if (tool == &GetDefaultTool() || !view.GetZarqDocument() || !view.GetUndoHistory().IsTransactionOpen()) return;
  const bool viewOnly = (id >= kCmdZoomPresetFirst && id <= kCmdZoomCustom) || id == kCmdZoomIn ||
                        id == kCmdZoomOut || id == kCmdPreviousZoom || id == kCmdGridLines || id == kCmdDataTips;
  if (!viewOnly) tool->Cancel(view);
}

const PtrArray& GetToolList() { return ToolList(); }

CMouseTool* GetCurrentTool() {
  if (!CurrentToolSlot()) CurrentToolSlot() = &GetDefaultTool();
  return CurrentToolSlot();
}

int32_t SetCurrentTool(CMouseTool* tool, CZarqView& view) {
  if (!tool) {
    RestoreDefaultTool(view);
    return 0;
  }
  if (tool == GetCurrentTool()) return 0;
  // The slot is filled before Activate, since the base Activate sends a mouse move and a tool may
  // check there that it is current.
  CurrentToolSlot() = tool;
  return tool->Activate(view);
}

void RestoreDefaultTool(CZarqView& view) {
  view.ReleaseMouse();
  CurrentToolSlot() = &GetDefaultTool();
}

int32_t SelectToolByType(int32_t code, CZarqView& view) {
  GetDefaultTool();  // listed first
  for (void* item : ToolList()) {
    auto* tool = static_cast<CMouseTool*>(item);
    if (tool->GetTypeCode() == code) return SetCurrentTool(tool, view);
  }
  return SetCurrentTool(&GetDefaultTool(), view);
}

void SetPanAnchor(CZarqView& view) { CMouseTool::s_panAnchor = view.GetCursorLogicalPos(); }
