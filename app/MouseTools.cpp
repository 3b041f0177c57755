/*
 * Implements the tools for drawing links, zooming to a rectangle, marking relationships, editing
 * household members and painting formats, together with the commands that start them. A Begin
 * function or RunToolCommand stores what the tool needs and makes it current; mouse moves then
 * update a preview, and a click or release commits it and restores the default tool. The household
 * and format tools preview by changing the document inside an open undo transaction, which they
 * keep on release or take back. The drag points are shared static members of CMouseTool, so a tool
 * reads them before another one can take over. The Forget functions must run while the view or
 * document still exists, because cancelling uses it.
 */
#include "app/MouseTools.h"
#include "app/CommandRegistry.h"

#include <wx/event.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/AppShell.h"
#include "app/ZarqView.h"
#include "controls/LinkPages.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/individuals/Conditions.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"

namespace {

constexpr int32_t kZoomSmallest = 5;
constexpr int32_t kZoomLargest = 1000;

// The logical point under a client point, on the grid while snapping is on.
POINT SnappedLogical(CZarqView& view, int32_t x, int32_t y) {
  const POINT p = view.DeviceToLogical(POINT{x, y});
  return IsSnapActive() ? SnapPointToGrid(p.x, p.y) : p;
}

CIndividual* IndividualAt(CZarqView& view, POINT p) {
  CDrawObject* hit =
      HitTestPageByType(view.GetData().DrawnObjects(), p.x, p.y, view.GetPageIndex(), kTypeIndividual);
  // A miss gives a null hit, which the cast passes on, so callers get null for empty space.
  return dynamic_cast<CIndividual*>(hit);
}

void SetHighlight(CDrawObject* object, bool on) {
  // Null is accepted so that callers can clear the highlight without first asking whether anything
  // was under the pointer.
  if (object) object->SetFlagBits(kDrawLinkHighlight, on);
}

// A tool whose preview runs in an open transaction must never change the
// document once that transaction is gone (a cancel that redraws asks the
// current tool for its cursor again).
bool PreviewOpen(CMouseTool& tool, CZarqView& view, bool open) {
  // The tool's own flag is not enough: the history may have closed the transaction, and an open
  // transaction may belong to another tool.
  return open && GetCurrentTool() == &tool && view.GetUndoHistory().IsTransactionOpen();
}

}  // namespace

// ---------------------------------------------------------------------------
// The link tool

int32_t CLinkTool::Activate(CZarqView& view) {
  // The base Activate is not called, so no mouse move is replayed here. The text is kept in
  // m_status so that Track can tell whether the status line needs a change.
  m_clicked = false;
  m_status = kStatusLinkTool;
  view.SetStatusText(m_status);
  view.SetToolCursor(GetProgramCursor(kCursorLinkTool));
  return 0;
}

// Starts a link at the source object and returns false when the view refuses changes or no
// creation starts. A held creation implies a non-null m_view: Begin sets them together, and Finish
// and Cancel clear both.
bool CLinkTool::BeginLink(CZarqView& view, CDrawObject& source, int32_t linkType, intptr_t extra) {
  if (view.IsReadOnlyRefused()) return false;
  // A link of the last gesture still held goes first: a state never
  // outlives the document it was drawn in.
  if (m_creation) Cancel(*m_view);
  // Set before the creation starts, because Begin prefers this view to the active one.
  m_view = &view;
  m_lastPoint = view.GetCursorLogicalPos();
  if (IsSnapActive()) m_lastPoint = SnapPointToGrid(m_lastPoint.x, m_lastPoint.y);
  if (!StartLinkCreation(view.GetData(), &view, *this, source, linkType, extra)) {
    m_view = nullptr;
    return false;
  }
  return true;
}

// Takes ownership of the creation and makes this tool current. Without a creation or a view to
// draw in, the creation is dropped and the current tool stays as it was.
void CLinkTool::Begin(std::unique_ptr<CLinkCreation> creation) {
  m_creation = std::move(creation);
  CZarqView* view = m_view ? m_view : CZarqView::GetActive();
  if (!view || !m_creation) {
    m_creation.reset();
    return;
  }
  m_view = view;
  // SetCurrentTool does nothing for a tool that is already current, so the activation is run
  // directly to reset the status text and the click flag.
  if (GetCurrentTool() == this) Activate(*view);
  else SetCurrentTool(this, *view);
  view->InvalidateAll();
}

// Common path of moves and presses. The cursor and the coordinates pane are updated even when no
// link is in progress in this view; the creation is stepped only after the guard below.
void CLinkTool::Track(CZarqView& view, int32_t x, int32_t y, int32_t step) {
  const POINT point = SnappedLogical(view, x, y);
  m_lastPoint = point;
  s_current = point;
  view.SetToolCursor(GetProgramCursor(kCursorLinkTool));
  SetCoordinatesPane(&point);
  // Closing the link's undo step asks the current tool for its cursor
  // again: that move must not step the finished link once more.
  if (!m_creation || m_view != &view || m_tracking || m_creation->IsComplete()) return;
  // Stays null when the message is unchanged. A message without characters brings back the tool's
  // standard text; other text is converted from UTF-8.
  const char* changed = nullptr;
  m_tracking = true;
  const bool done = m_creation->Track(point, step, &changed);
  m_tracking = false;
  if (changed) {
    const std::u16string text = *changed ? Utf8ToU16(changed) : std::u16string(kStatusLinkTool);
    if (text != m_status) {
      m_status = text;
      view.SetStatusText(m_status);
    }
  }
  // Finish destroys the creation, so nothing after this may use it.
  if (done) Finish(view);
}

// Ends a completed link and keeps its settings for the next one. It needs a creation to be held,
// and reads the link through it before letting it go.
void CLinkTool::Finish(CZarqView& view) {
  // The link is the document's now; the state only let go of it.
  if (auto* social = dynamic_cast<CSocialRelationship*>(&m_creation->Link())) {
    // The connection is remembered in the tool while the look goes to the program's defaults;
    // StartLinkFromTool puts the two together again.
    m_social.connection = social->GetConnection();
    // The look goes on to the next one through the program's defaults, which
    // the relationship's sheet can also set.
    SetSocialRelationshipDefaults(SocialLinkLook::Of(*social));
  }
  m_creation.reset();
  m_view = nullptr;
  view.ReleaseMouse();
  RestoreDefaultTool(view);
  view.InvalidateAll();
}

void CLinkTool::OnMouseMove(CZarqView& view, uint32_t, int32_t x, int32_t y) { Track(view, x, y, kLinkStepMove); }

void CLinkTool::OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  // The base runs first: it captures the mouse, which Finish may have to release again during
  // Track, and it stores an unsnapped point that Track replaces with the snapped one.
  CMouseTool::OnLButtonDown(view, flags, x, y);
  m_clicked = true;
  // The link advances at the press, although the step is named for the release; letting the button
  // go makes no step.
  Track(view, x, y, kLinkStepRelease);
}

void CLinkTool::OnLButtonUp(CZarqView& view, uint32_t, int32_t, int32_t) {
  // The link goes on following the pointer without a button held: no grab
  // is kept for it.
  view.ReleaseMouse();
}

void CLinkTool::OnLButtonDblClk(CZarqView& view, uint32_t, int32_t, int32_t) { Cancel(view); }

void CLinkTool::OnRButtonUp(CZarqView& view, uint32_t, int32_t, int32_t) { Cancel(view); }

void CLinkTool::Cancel(CZarqView& view) {
  // The state takes its link out of the document as it goes.
  std::unique_ptr<CLinkCreation> creation = std::move(m_creation);
  CZarqView* drawnIn = m_view;
  m_view = nullptr;
  if (creation) {
    // The link may be drawn in another view than the one that received the cancel. The base Cancel
    // below is handed only the latter, so the other is repainted here.
    if (drawnIn && drawnIn != &view) drawnIn->InvalidateAll();
    creation.reset();
    // The link being drawn may have widened the page's bounds, which the
    // document stores; measured again, they are what they were before it.
    CZarqView& page = drawnIn ? *drawnIn : view;
    page.GetData().RecalcPageBounds(page.GetPageIndex());
    page.RecomputeExtent();
  }
  SetCoordinatesPane(nullptr);
  CMouseTool::Cancel(view);
  view.SetStatusText(std::u16string());
}

void CLinkTool::Draw(CZarqView& view, CDrawContext& dc, bool after) {
  if (!after || !m_creation || m_view != &view || !dc.Device()) return;
  m_creation->DrawCursorMark(*dc.Device());
}

// Gives a new link its source and its starting look; a link of neither type is left untouched. The
// meaning of extra depends on the type: a look number or command for an emotional link, a value
// handed on to SetStart for a social one.
void StartLinkFromTool(CLinkObject& link, CDrawObject& source, intptr_t extra) {
  if (auto* emotional = dynamic_cast<CEmotionalRelationship*>(&link)) {
    int32_t look = static_cast<int32_t>(extra);
    // Both a plain look number and a menu command are accepted: the base plus 1 becomes 1, while a
    // number up to the base is kept. What then lies outside 0 to the look count falls back to 0.
    if (look > kEmotionalLinkCommandBase) look -= kEmotionalLinkCommandBase;
    if (look < 0 || look > kEmotionalLinkCount) look = 0;
    emotional->SetStart(source, look);
  } else if (auto* social = dynamic_cast<CSocialRelationship*>(&link)) {
    // This is a copy, so the defaults written over it below do not alter the state kept in the
    // tool.
    CSocialRelationship::ToolState state = GetLinkTool().SocialState();
    const SocialLinkLook look = GetSocialRelationshipDefaults();
    state.lineColor = look.lineColor;
    state.lastWidth = look.sizeCode;
    state.pattern = static_cast<uint8_t>(look.pattern);
    state.arrowBegin = static_cast<uint8_t>(look.arrowBegin);
    state.arrowEnd = static_cast<uint8_t>(look.arrowEnd);
    social->SetStart(source, state, static_cast<int32_t>(extra));
  }
}

bool BeginLinkFromSelection(CZarqView& view, int32_t linkType, intptr_t extra) {
  const PtrArray& selection = view.GetSelection();
  // A link needs one unambiguous source, so an empty or multiple selection is refused, as is an
  // object on another page.
  if (selection.GetCount() != 1) return false;
  auto* source = static_cast<CDrawObject*>(selection.GetAt(0));
  if (!source || !source->IsOnPage(view.GetPageIndex())) return false;
  return GetLinkTool().BeginLink(view, *source, linkType, extra);
}

// ---------------------------------------------------------------------------
// The zoom-rectangle tool

int32_t ZoomForRectangle(POINT from, POINT to, int32_t width, int32_t height, int32_t zoom) {
  // The differences are taken in 64 bits because two distant 32-bit coordinates can overflow. A
  // zero side would divide by zero below, so it yields 0, which callers treat as no valid zoom.
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  if (width <= 0 || height <= 0 || dx == 0 || dy == 0) return 0;
  const double rx = static_cast<double>(width) / static_cast<double>(std::llabs(dx));
  const double ry = static_cast<double>(height) / static_cast<double>(std::llabs(dy));
  double result = 0;
  // With both coordinates growing the rectangle is enlarged to fit the client area; with both
  // shrinking the client area is reduced to fit the rectangle. For an 800 by 600 area at zoom 100
  // and a 200 by 100 rectangle the ratios are 4 and 6, giving 400 one way and 100 / 6, truncated
  // to 16, the other. A drag of mixed direction gives 0.
  if (dx > 0 && dy > 0) result = zoom * std::min(rx, ry);
  else if (dx < 0 && dy < 0) result = zoom / std::max(rx, ry);
  else return 0;
  // Truncated; anything beyond the int range is refused by the caller's
  // 5..1000 test anyway.
  if (result >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(result);
}

// Orders the corners, so the result is the same whichever way the user drags. The direction
// itself, which decides between zooming in and out, must be read from the two points.
RECT CZoomRectTool::DragRect() const {
  return RECT{std::min(s_start.x, s_current.x), std::min(s_start.y, s_current.y), std::max(s_start.x, s_current.x),
              std::max(s_start.y, s_current.y)};
}

int32_t CZoomRectTool::Activate(CZarqView& view) {
  // Cleared before the base Activate, whose replayed mouse move would otherwise continue an old
  // drag. The base also clears the status text, so the tool's own text follows it.
  m_dragging = false;
  CMouseTool::Activate(view);
  view.SetStatusText(kStatusZoomTool);
  SetCoordinatesPane(nullptr);
  return 0;
}

// Plain Z leaves the tool unless a drag is running. Z is reported as handled in either case, so
// the base's Shift+Z does not change the zoom while this tool is current.
int32_t CZoomRectTool::OnChar(CZarqView& view, int32_t character, int32_t repeat, uint32_t flags) {
  if (character == 'Z' || character == 'z') {
    if (!m_dragging && !CZarqView::s_shift) RestoreDefaultTool(view);
    return 1;
  }
  return CMouseTool::OnChar(view, character, repeat, flags);
}

void CZoomRectTool::OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  CMouseTool::OnLButtonDown(view, flags, x, y);
  m_dragging = true;
}

void CZoomRectTool::OnMouseMove(CZarqView& view, uint32_t, int32_t x, int32_t y) {
  // Taken before the current point moves, so that the old outline can be erased along with drawing
  // the new one.
  const RECT before = DragRect();
  s_current = view.DeviceToLogical(POINT{x, y});
  if (!m_dragging) {
    view.SetToolCursor(GetProgramCursor(kCursorZoomTool));
    return;
  }
  const RECT client = view.GetClientLogicalRect();
  const int32_t zoom = ZoomForRectangle(s_start, s_current, client.right - client.left, client.bottom - client.top,
                                        view.GetZoom());
  int32_t cursor = kCursorZoomTool;
  // The cursor foretells what a release would do: the plain tool cursor stands for a zoom that
  // would be refused, and an unchanged zoom shows the zoom-in cursor.
  if (zoom >= kZoomSmallest && zoom <= kZoomLargest) cursor = zoom < view.GetZoom() ? kCursorZoomOut : kCursorZoomIn;
  view.SetToolCursor(GetProgramCursor(cursor));
  const RECT after = DragRect();
  // One rectangle covers the old and new outlines. The extra unit takes in the right and bottom
  // lines, which are drawn on the edge coordinates themselves.
  view.InvalidateLogicalRect(RECT{std::min(before.left, after.left), std::min(before.top, after.top),
                                  std::max(before.right, after.right) + 1, std::max(before.bottom, after.bottom) + 1});
}

void CZoomRectTool::OnLButtonUp(CZarqView& view, uint32_t, int32_t x, int32_t y) {
  view.ReleaseMouse();
  // A release can arrive without a press seen by this tool, for example when it was chosen while
  // the button was down.
  if (!m_dragging) return;
  m_dragging = false;
  s_current = view.DeviceToLogical(POINT{x, y});
  const RECT rect = DragRect();
  view.InvalidateLogicalRect(RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
  const RECT client = view.GetClientLogicalRect();
  // The rectangle and the zoom are worked out before the default tool takes over, since the drag
  // points are shared. The tool ends even when the zoom is then refused.
  const int32_t zoom = ZoomForRectangle(s_start, s_current, client.right - client.left, client.bottom - client.top,
                                        view.GetZoom());
  RestoreDefaultTool(view);
  if (zoom < kZoomSmallest || zoom > kZoomLargest) {
    view.SetStatusText(std::u16string());
    return;
  }
  // The sums are made in 64 bits to avoid overflow; edges at 100 and 301 give 200.
  const POINT centre{static_cast<int32_t>((int64_t{rect.left} + rect.right) / 2),
                     static_cast<int32_t>((int64_t{rect.top} + rect.bottom) / 2)};
  // Zoom first, then centre: the scroll position that centres a point depends on the scale.
  view.SetZoom(zoom);
  view.CenterOn(centre);
  view.InvalidateAll();
  view.SetStatusText(u"Set zoom to " + Utf8ToU16(std::to_string(zoom)) + u"%");
}

void CZoomRectTool::Cancel(CZarqView& view) {
  // The outline must be invalidated while the drag points still describe it. The base Cancel does
  // not invalidate the view itself when it cancels a transaction.
  if (m_dragging) {
    const RECT rect = DragRect();
    view.InvalidateLogicalRect(RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
  }
  m_dragging = false;
  CMouseTool::Cancel(view);
}

void CZoomRectTool::Draw(CZarqView&, CDrawContext& dc, bool after) {
  if (!after || !m_dragging || !dc.Device()) return;
  IDrawDevice& device = *dc.Device();
  const RECT r = DragRect();
  // The fifth point repeats the first to close the outline.
  const POINT outline[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  ScopedPen pen(device, GetStockObjects().navyPen);
  device.Polyline(outline, 5);
}

// ---------------------------------------------------------------------------
// The special-relationship tool

int32_t SpecialRelationshipKind(int32_t command) {
  // Turns a menu command into the mark to draw. Values other than 930 to 933 pass through
  // unchanged.
  switch (command) {
    case 930: return kMarkSeparation;
    case 931: return kMarkSeparationReconciled;
    case 932: return kMarkDivorce;
    case 933: return kMarkDivorceReconciled;
    default: return command;
  }
}

int32_t CSpecialRelationshipTool::Activate(CZarqView& view) {
  // Cleared before the base Activate, because its replayed mouse move may already find a family
  // under the pointer; clearing later would lose a family that has just been highlighted.
  m_family = nullptr;
  CMouseTool::Activate(view);
  view.SetStatusText(kStatusSpecialRelationshipTool);
  return 0;
}

// Moves the highlight from the old family to the new one and repaints both places. Null means no
// family, and the same family again costs nothing.
void CSpecialRelationshipTool::SetFamily(CZarqView& view, CFamily* family) {
  if (family == m_family) return;
  if (m_family) {
    SetHighlight(m_family, false);
    view.InvalidateLogicalRect(m_family->GetBounds());
  }
  m_family = family;
  if (m_family) {
    SetHighlight(m_family, true);
    view.InvalidateLogicalRect(m_family->GetBounds());
  }
}

void CSpecialRelationshipTool::OnMouseMove(CZarqView& view, uint32_t, int32_t x, int32_t y) {
  const POINT point = SnappedLogical(view, x, y);
  s_current = point;
  CDrawObject* hit =
      HitTestPageByType(view.GetData().DrawnObjects(), point.x, point.y, view.GetPageIndex(), kTypeFamily);
  SetFamily(view, dynamic_cast<CFamily*>(hit));
  // The mark drawn at the pointer moves even while the family stays the same, so the repaint in
  // SetFamily is not enough.
  view.InvalidateAll();
  view.SetToolCursor(GetProgramCursor(kCursorSpecialRelationshipTool));
}

// Adds the mark to the family found by the last mouse move; the release position is not tested
// again. Without a family the tool just ends and no transaction is opened.
void CSpecialRelationshipTool::OnLButtonUp(CZarqView& view, uint32_t, int32_t x, int32_t y) {
  view.ReleaseMouse();
  RestoreDefaultTool(view);
  (void)x, (void)y;
  CFamily* family = m_family;
  if (family) {
    POINT anchors[4];
    family->GetAnchorPoints(anchors);
    // Distance of the mark from the family's first anchor point, not below zero: an anchor at 120
    // gives 30 for a pointer at 150 and 0 for one at 100.
    const int32_t offset = static_cast<int32_t>(std::max<int64_t>(0, int64_t{s_current.x} - anchors[0].x));
    UndoHistory& history = view.GetUndoHistory();
    view.BeginTransaction(static_cast<uint32_t>(m_command));
    // The change is announced before the entry is added, so that the undo step can hold the
    // earlier state.
    history.NoteChange(family);
    SetHighlight(family, false);
    family->AddStatusEntry(m_kind, offset);
    view.EndTransaction();
    view.GetData().SetModified();
  }
  SetFamily(view, nullptr);
  view.InvalidateAll();
}

void CSpecialRelationshipTool::Cancel(CZarqView& view) {
  SetFamily(view, nullptr);
  CMouseTool::Cancel(view);
}

void CSpecialRelationshipTool::Draw(CZarqView&, CDrawContext& dc, bool after) {
  if (!after || !dc.Device()) return;
  IDrawDevice& device = *dc.Device();
  if (m_family) m_family->DrawSelection(device);
  ScopedPen pen(device, GetCachedPen(kColorExplicitBlack, 1));
  // Drawn with or without a family under the pointer, so the user sees which mark the tool
  // carries.
  DrawRelationMarks(device, m_kind, s_current.x, s_current.x, s_current.y - 4, 7);
}

bool BeginSpecialRelationshipTool(CZarqView& view, int32_t command) {
  if (view.IsReadOnlyRefused()) return false;
  // If this tool is already current, SetCurrentTool does not activate it again: the new command
  // and mark simply replace the old ones and the family found so far stays.
  GetSpecialRelationshipTool().SetCommand(command, SpecialRelationshipKind(command));
  SetCurrentTool(&GetSpecialRelationshipTool(), view);
  return true;
}

// ---------------------------------------------------------------------------
// The household tool

int32_t CHouseholdTool::Activate(CZarqView& view) {
  // The view, the transaction and the flag are set up before the base Activate. Its replayed mouse
  // move can then pass the checks in OnMouseMove and preview the individual already under the
  // pointer.
  m_view = &view;
  view.BeginTransaction(kUndoHouseholdMembers);
  m_open = true;
  m_individual = nullptr;
  CMouseTool::Activate(view);
  view.SetStatusText(kStatusHouseholdTool);
  return 0;
}

// Shows what a click would do by toggling the individual's membership in the real household. With
// members A and B, pointing at B leaves A; moving on to C first restores A and B, then adds C.
void CHouseholdTool::Preview(CZarqView& view, CIndividual* individual) {
  if (individual == m_individual) return;
  UndoHistory& history = view.GetUndoHistory();
  if (m_individual) {
    SetHighlight(m_individual, false);
    // The membership goes back exactly as it was: the preview's
    // transaction is taken back and a new one opened.
    history.CancelTransaction(nullptr);
    view.BeginTransaction(kUndoHouseholdMembers);
  }
  // Recorded even when null, so that resting on empty space does not cancel and reopen the
  // transaction at each move.
  m_individual = individual;
  if (m_individual && m_household) {
    SetHighlight(m_individual, true);
    history.NoteChange(m_household);
    if (m_household->Members().Find(m_individual) >= 0) {
      PtrArray members;
      // The removal is made on a copy and handed over through SetMembers, so the household's list
      // is replaced in one call.
      members.Copy(m_household->Members());
      members.RemoveAt(members.Find(m_individual));
      m_household->SetMembers(members);
    } else {
      m_household->AddMember(m_individual);
    }
  }
  view.InvalidateAll();
}

void CHouseholdTool::OnMouseMove(CZarqView& view, uint32_t, int32_t x, int32_t y) {
  view.SetToolCursor(GetProgramCursor(kCursorHouseholdTool));
  // Another view shows the tool's cursor but starts no preview, since the transaction belongs to
  // the view the tool was activated in.
  if (&view != m_view || !PreviewOpen(*this, view, m_open)) return;
  const POINT point = SnappedLogical(view, x, y);
  s_current = point;
  Preview(view, IndividualAt(view, point));
}

void CHouseholdTool::OnLButtonUp(CZarqView& view, uint32_t, int32_t, int32_t) {
  view.ReleaseMouse();
  // Handing over first makes PreviewOpen fail, so a mouse move caused by closing the transaction
  // cannot start another preview.
  RestoreDefaultTool(view);
  if (!m_open || !m_view) return;
  m_open = false;
  // The transaction is the document's the tool started in.
  CZarqView& owner = *m_view;
  UndoHistory& history = owner.GetUndoHistory();
  // Preview has already made the change, so accepting it only means closing the transaction. A
  // release in another view is treated like a click on nothing.
  if (m_individual && &view == &owner) {
    SetHighlight(m_individual, false);
    history.EndTransaction(&owner);
    owner.GetData().SetModified();
  } else {
    // A click on nothing: no change and no empty undo step.
    SetHighlight(m_individual, false);
    history.CancelTransaction(&owner);
  }
  m_individual = nullptr;
  m_view = nullptr;
  owner.InvalidateAll();
}

// Ends the preview without the base Cancel, because the transaction may belong to another view
// than the one passed in.
void CIndividualPreviewTool::Cancel(CZarqView& view) {
  SetHighlight(m_individual, false);
  m_individual = nullptr;
  // The flag is copied and cleared before the hand-over, which releases the mouse: a second Cancel
  // arriving from there finds nothing open and does not cancel the transaction twice.
  const bool open = m_open;
  m_open = false;
  CZarqView& owner = m_view ? *m_view : view;
  m_view = nullptr;
  RestoreDefaultTool(view);
  if (open) owner.GetUndoHistory().CancelTransaction(&owner);
  owner.InvalidateAll();
}

bool BeginHouseholdTool(CZarqView& view, CHousehold* household, int32_t value) {
  if (!household || view.IsReadOnlyRefused()) return false;
  // A running household tool is cancelled first. This takes back its preview, and it also makes
  // SetCurrentTool activate the tool again, which it would not do for the current one.
  if (GetCurrentTool() == &GetHouseholdTool()) GetCurrentTool()->Cancel(view);
  GetHouseholdTool().SetHousehold(household, value);
  SetCurrentTool(&GetHouseholdTool(), view);
  return true;
}

// ---------------------------------------------------------------------------
// Formats and the format painter

bool GetFormatLook(int32_t format, FormatLook& look) {
  // An unknown format returns false and leaves the caller's look as it was.
  const ConditionEntry* row = FindConditionEntry(format);
  if (!row) return false;
  look = FormatLook{};
  if (row->flags & kConditionFill) look.fill = row->value;
  // This format has no fixed quarter, and a sample has no occupied quarters to skip, so the first
  // quarter stands for it.
  if (row->flags & kConditionNextQuarter) {
    look.quarters[0] = row->value;
    look.quarterMask = 1;
  }
  // The low four flag bits select the quarters, which share the entry's one value. Bits 0 and 2
  // set quarters 0 and 2 and give a mask of 5.
  for (int q = 0; q < 4; ++q)
    if (row->flags & (1u << q)) {
      look.quarters[q] = row->value;
      look.quarterMask |= 1 << q;
    }
  return true;
}

bool ApplyIndividualFormat(CIndividual& individual, int32_t format) { return ApplyCondition(individual, format); }

// The sample shown at the pointer while no individual is under it: a
// symbol in the format's look, laid out the first time the painter runs.
struct CFormatPainterTool::Sample {
  FormatLook look;
  // Half the side of the square in logical units: around a point at 100 it reaches from 85 to 115.
  int32_t half = 15;
};

int32_t CFormatPainterTool::Activate(CZarqView& view) {
  // As in the household tool, the transaction and the flag must be ready before the base Activate
  // replays a mouse move. The format code serves as the transaction's number.
  m_view = &view;
  view.BeginTransaction(static_cast<uint32_t>(m_format));
  m_open = true;
  m_individual = nullptr;
  CMouseTool::Activate(view);
  view.SetStatusText(kStatusFormatPainter);
  if (!m_sample) m_sample = std::make_unique<Sample>();
  // Reset first, because GetFormatLook writes nothing for an unknown format and the previous
  // format's sample would remain.
  m_sample->look = FormatLook{};
  GetFormatLook(m_format, m_sample->look);
  return 0;
}

// Applies the format to the real individual, after taking back the one tried before. Without that
// step the pointer would leave a trail of formatted individuals behind it.
void CFormatPainterTool::Preview(CZarqView& view, CIndividual* individual) {
  if (individual == m_individual) return;
  UndoHistory& history = view.GetUndoHistory();
  if (m_individual) {
    SetHighlight(m_individual, false);
    // The individual gets its own formatting back exactly.
    history.CancelTransaction(nullptr);
    view.BeginTransaction(static_cast<uint32_t>(m_format));
  }
  m_individual = individual;
  if (m_individual) {
    ApplyIndividualFormat(*m_individual, m_format);
    SetHighlight(m_individual, true);
  }
}

void CFormatPainterTool::OnMouseMove(CZarqView& view, uint32_t, int32_t x, int32_t y) {
  view.SetToolCursor(GetProgramCursor(kCursorFormatPainter));
  if (&view != m_view || !PreviewOpen(*this, view, m_open)) return;
  // The painter aims 5 client pixels above the pointer. The shift is made before the conversion to
  // logical units, so it looks the same at every zoom.
  const POINT above = view.DeviceToLogical(POINT{x, y - 5});
  m_point = IsSnapActive() ? SnapPointToGrid(above.x, above.y) : above;
  s_current = m_point;
  Preview(view, IndividualAt(view, m_point));
  // The sample follows the pointer, so the view is repainted even when Preview finds the same
  // individual and returns early.
  view.InvalidateAll();
}

void CFormatPainterTool::OnLButtonUp(CZarqView& view, uint32_t, int32_t, int32_t) {
  view.ReleaseMouse();
  // The default tool takes over before the transaction is closed, so that a mouse move caused by
  // closing it cannot format another individual.
  RestoreDefaultTool(view);
  if (!m_open || !m_view) return;
  m_open = false;
  CZarqView& owner = *m_view;
  UndoHistory& history = owner.GetUndoHistory();
  SetHighlight(m_individual, false);
  if (m_individual && &view == &owner) {
    history.EndTransaction(&owner);
    owner.GetData().SetModified();
  } else {
    history.CancelTransaction(&owner);
  }
  m_individual = nullptr;
  m_view = nullptr;
  owner.InvalidateAll();
}

void CFormatPainterTool::Draw(CZarqView&, CDrawContext& dc, bool after) {
  if (!after || !m_open || !dc.Device()) return;
  IDrawDevice& device = *dc.Device();
  // An individual under the pointer already shows the format itself, so its selection is drawn in
  // place of the sample.
  if (m_individual) {
    m_individual->DrawSelection(device);
    return;
  }
  if (!m_sample) return;
  // A square symbol at the pointer: its fill, its quarters, its outline.
  const int32_t h = m_sample->half;
  const RECT box{m_point.x - h, m_point.y - h, m_point.x + h, m_point.y + h};
  // Zero means that no fill is set and is drawn white below, so black needs a code of its own,
  // turned into the real colour here.
  auto colour = [](uint32_t c) -> COLORREF { return c == kColorExplicitBlack ? 0 : c; };
  device.FillSolidRect(box, m_sample->look.fill ? colour(m_sample->look.fill) : 0xFFFFFF);
  // Top left, top right, bottom left, bottom right, matching mask bits 0 to 3. They are painted
  // over the fill, and the outline comes last so that it covers their edges.
  const RECT quarters[4] = {{box.left, box.top, m_point.x, m_point.y},
                            {m_point.x, box.top, box.right, m_point.y},
                            {box.left, m_point.y, m_point.x, box.bottom},
                            {m_point.x, m_point.y, box.right, box.bottom}};
  for (int q = 0; q < 4; ++q)
    if (m_sample->look.quarterMask & (1 << q)) device.FillSolidRect(quarters[q], colour(m_sample->look.quarters[q]));
  const POINT outline[5] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
                            {box.left, box.bottom}, {box.left, box.top}};
  ScopedPen pen(device, GetCachedPen(kColorExplicitBlack, 2));
  device.Polyline(outline, 5);
}

bool ApplyFormatOrBeginPainter(CZarqView& view, int32_t format) {
  if (!FindConditionEntry(format) || view.IsReadOnlyRefused()) return false;
  // The individuals on the current page are collected first, which decides between formatting them
  // at once and starting the painter. Selected objects of other types are passed over.
  PtrArray individuals;
  for (void* item : view.GetSelection()) {
    auto* object = static_cast<CDrawObject*>(item);
    if (object && object->IsOnPage(view.GetPageIndex()) && dynamic_cast<CIndividual*>(object))
      individuals.Add(object);
  }
  if (individuals.IsEmpty()) {
    // A painter still running must close its transaction under the old format before SetFormat
    // changes it; once it is no longer current, SetCurrentTool will activate it anew.
    if (GetCurrentTool() == &GetFormatPainterTool()) GetCurrentTool()->Cancel(view);
    GetFormatPainterTool().SetFormat(format);
    SetCurrentTool(&GetFormatPainterTool(), view);
    return true;
  }
  view.BeginTransaction(static_cast<uint32_t>(format));
  bool changed = false;
  // The call stands before the test of changed on purpose: the other way round, the first success
  // would keep the remaining individuals from being formatted.
  for (void* item : individuals) changed = ApplyIndividualFormat(*static_cast<CIndividual*>(item), format) || changed;
  view.GetUndoHistory().EndTransactionIf(&view, changed);
  if (changed) view.GetData().SetModified();
  view.InvalidateAll();
  return true;
}

// ---------------------------------------------------------------------------
// The tools and their commands

namespace {

// Members are constructed in the order declared, and the constructor of each appends it to the
// tool list, so moving a member changes the list's order.
struct Tools {
  CLinkTool link;
  CZoomRectTool zoom;
  CHouseholdTool household;
  CSpecialRelationshipTool special;
  CFormatPainterTool painter;
};

Tools& TheTools() {
  // The default tool heads the list.
  GetDefaultTool();
  static Tools tools;
  return tools;
}

}  // namespace

CLinkTool& GetLinkTool() { return TheTools().link; }
CZoomRectTool& GetZoomRectTool() { return TheTools().zoom; }
CHouseholdTool& GetHouseholdTool() { return TheTools().household; }
CSpecialRelationshipTool& GetSpecialRelationshipTool() { return TheTools().special; }
CFormatPainterTool& GetFormatPainterTool() { return TheTools().painter; }

// Makes the tools exist and so enter the tool list. Until that happens SelectToolByType cannot
// find them and falls back to the default tool.
void InstallMouseTools() { TheTools(); }

// Cancels whatever a tool still holds in this view, and must run while the view is alive because
// Cancel repaints it. The link is checked even if its tool is not current, since BeginLink would
// otherwise later cancel it through the stored view.
void ForgetViewInTools(CZarqView& view) {
  Tools& tools = TheTools();
  if (tools.link.Creation() && tools.link.DrawnIn() == &view) tools.link.Cancel(view);
  // Read after the link is dealt with, because that cancel makes the default tool current.
  CMouseTool* current = GetCurrentTool();
  if (current == &tools.household && tools.household.View() == &view) tools.household.Cancel(view);
  if (current == &tools.painter && tools.painter.View() == &view) tools.painter.Cancel(view);
  // This tool stores no view, so its family's document is compared with the view's instead.
  CFamily* family = tools.special.GetFamily();
  if (current == &tools.special && family && family->GetOwnerDocument() == &view.GetData()) tools.special.Cancel(view);
}

// Does the same for a document, cancelling through the view each tool remembers. The document must
// still be intact, since a cancel rolls back its transaction and measures its page again.
void ForgetDocumentInTools(const CGlobal& data) {
  Tools& tools = TheTools();
  if (CZarqView* view = tools.link.DrawnIn(); view && tools.link.Creation() && &tools.link.Creation()->Data() == &data)
    tools.link.Cancel(*view);
  CMouseTool* current = GetCurrentTool();
  if (CZarqView* view = tools.household.View(); current == &tools.household && view && &view->GetData() == &data)
    tools.household.Cancel(*view);
  if (CZarqView* view = tools.painter.View(); current == &tools.painter && view && &view->GetData() == &data)
    tools.painter.Cancel(*view);
  CFamily* family = tools.special.GetFamily();
  if (current == &tools.special && family && family->GetOwnerDocument() == &data) {
    // With no view of its own, the special-relationship tool is cancelled through the active one.
    if (CZarqView* view = CZarqView::GetActive()) tools.special.Cancel(*view);
  }
}

// Returns true when the command belongs to a tool, even if a read-only view then refused to start
// it, so the caller does not look for another handler.
bool RunToolCommand(CZarqView& view, int id) {
  if (id == kCmdZoomRectangle) {
    // The command works as a switch: choosing it again while the tool is current ends it.
    if (GetCurrentTool() == &GetZoomRectTool()) GetZoomRectTool().Cancel(view);
    else SetCurrentTool(&GetZoomRectTool(), view);
    return true;
  }
  if (id >= kCmdSpecialRelationshipFirst && id <= kCmdSpecialRelationshipLast) {
    BeginSpecialRelationshipTool(view, id);
    return true;
  }
  // A number inside the range without a condition entry is not a format and is reported as not
  // handled.
  if (id >= kCmdFormatFirst && id <= kCmdFormatLast && FindConditionEntry(id)) {
    ApplyFormatOrBeginPainter(view, id);
    return true;
  }
  return false;
}

namespace {

// The row's handler dereferences the target's view, so it must be set whenever the command runs.
bool RunZoomRectangle(CommandTarget& target, int id) { return RunToolCommand(*target.view, id); }
void QueryZoomRectangle(CommandTarget&, wxUpdateUIEvent& event) { event.Check(GetCurrentTool() == &GetZoomRectTool()); }

}  // namespace

std::vector<CommandInfo> ToolCommandRows() {
  return {{kCmdZoomRectangle, "ZoomRectangle", CommandScope::kView, RunZoomRectangle, QueryZoomRectangle}};
}
