/*
 * Lets the mouse select, move, copy and reshape drawn objects. A left press chooses a gesture in
 * m_mode, and mouse moves feed it to BandMove, MoveStep or HandleStep while m_phase tells how far
 * it has come. A move or handle drag opens its undo step at the first real movement and closes it
 * on release. BeginMove starts the other kind of move, tracked by m_moveState, where the selection
 * follows the cursor with no button held until EndMove or Cancel. Both kinds first collect the
 * moved objects and their dependents, note them in the undo history and only then shift them.
 */
#include "app/SelectionTool.h"

#include <wx/cursor.h>
#include <wx/defs.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <memory>

#include "app/CommandRegistry.h"
#include "app/ViewClipboardCommands.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/ObjectMenu.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/GridGeometry.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"

namespace {

// The status text while new objects follow the mouse.
constexpr char16_t kMoveStatus[] = u"Use the mouse to position objects; use the keyboard arrow keys to navigate.";

// Commands of the context menu.
constexpr uint32_t kCmdFirstPageItem = 10000;
constexpr uint32_t kCmdMoveFamilyHere = 849;
constexpr uint32_t kCmdPrimaryPicture = 751;
constexpr uint32_t kCmdPositionMenu = 3000;
constexpr uint32_t kCmdSizeMenu = 3001;
constexpr uint32_t kCmdLinkSelection = 4106;
constexpr int32_t kCmdSelectionProperties = 809;

// The cursors are made on first use, not at program start, because the toolkit must be running
// before a wxCursor can be created.
const wxCursor& MoveCursor() {
  static const wxCursor cursor(wxCURSOR_SIZING);
  return cursor;
}
const wxCursor& CopyCursor() {
  static const wxCursor cursor(wxCURSOR_CROSS);
  return cursor;
}
const wxCursor& AddCursor() {
  static const wxCursor cursor(wxCURSOR_POINT_RIGHT);
  return cursor;
}
const wxCursor& NoDropCursor() {
  static const wxCursor cursor(wxCURSOR_NO_ENTRY);
  return cursor;
}
const wxCursor& HotSpotCursor() {
  static const wxCursor cursor(wxCURSOR_HAND);
  return cursor;
}

// The lists hold untyped pointers and the cast checks nothing, so only pointers stored as
// CDrawObject may be passed.
CDrawObject* Drawn(void* item) { return static_cast<CDrawObject*>(item); }

// The English names of the context menu's commands, for a language pack
// that names none.
struct CommandName {
  uint32_t command;
  const char16_t* text;
};
// Searched from end to end by number, so the order of the rows does not matter.
constexpr CommandName kCommandNames[] = {
    {701, u"&Restore Layer Order"}, {702, u"Snap to &Grid Again"},  {703, u"Bring &Forward"},
    {704, u"Send &Backward"},       {705, u"Bring to Fron&t"},      {706, u"Send to Bac&k"},
    {710, u"&Compress"},            {711, u"&Inflate"},             {717, u"Make &All Equal"},
    {718, u"&Enlarge"},             {719, u"&Reduce"},              {720, u"&Tiny"},
    {721, u"&Small"},               {722, u"&Medium"},              {723, u"&Large"},
    {724, u"&X-Large"},             {725, u"XX-Large"},             {726, u"XXX-Large"},
    {727, u"XXXX-Large"},           {751, u"Display &Primary Picture"}, {849, u"&Move Family to This ZarqMap"},
    {4106, u"&Link"},               {809, u"P&roperties..."},
};

// The command's item with the dictionary's text, or the English name when
// the dictionary has none.
wxMenuItem* AddCommandItem(wxMenu& menu, uint32_t flags) {
  wxMenuItem* item = InsertMenuItemFromDictionary(menu, flags);
  // This label is the mark of a text the dictionary lacks; the fallbacks below depend on its exact
  // spelling.
  if (!item || item->GetItemLabel() != "<Missing Text>") return item;
  // The low 24 bits are the command; the bits above carry placement such as kMenuAtStart or
  // kMenuSeparatorFirst and would spoil the lookups.
  const uint32_t command = flags & 0xFFFFFF;
  // A registered command is named by its row's name.
  if (const CommandInfo* row = FindRegisteredCommand(MenuItemId(command)); row && !row->last && row->name)
    if (const char* text = GetMenuItemTextAndHint(row->name, nullptr); text && *text) {
      item->SetItemLabel(wxString::FromUTF8(text));
      return item;
    }
  // The last resort, after the dictionary and the registered row. A command with no entry here
  // keeps the placeholder label.
  for (const CommandName& name : kCommandNames)
    if (name.command == command) item->SetItemLabel(wxString::FromUTF8(U16ToUtf8(name.text)));
  return item;
}

bool IsHotSpot(int32_t code) { return code >= kHotSpotFirst && code <= kHotSpotLast; }

RECT Normalised(POINT a, POINT b) {
  RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  // Right and bottom are exclusive, so one is added to take in both points: a press at (5,5)
  // without movement gives 5,5,6,6 and not an empty rectangle.
  r.right += 1, r.bottom += 1;
  return r;
}

// An empty rectangle is not neutral here: joining one at the origin stretches the result to (0,0).
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// A dotted outline: dots of two pixels with two-pixel gaps at any zoom.
void DrawDottedRect(IDrawDevice& device, const RECT& r, int32_t zoom) {
  ScopedPen pen(device, GetCachedPen(RGB(0x40, 0x40, 0x40), 0));
  // The dot length in logical units: 2 at zoom 100, 4 at zoom 50. At zoom 400 the division gives 0
  // and is raised to 1, without which the loop below would never advance.
  const int64_t step = std::max<int64_t>(1, 200 / std::max(1, zoom));
  auto dots = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t length = std::max(std::llabs(int64_t{x2} - x1), std::llabs(int64_t{y2} - y1));
    // One dot and one gap per turn: a side of 10 with step 2 draws 0-2, 4-6 and 8-10. The last dot
    // is cut at the corner.
    for (int64_t at = 0; at < length; at += 2 * step) {
      const int64_t end = std::min(length, at + step);
      // Interpolating between the ends lets the same code run leftwards or upwards, as the bottom
      // and left sides do.
      const auto px = [&](int64_t t) { return static_cast<int32_t>(x1 + (x2 - x1) * t / std::max<int64_t>(1, length)); };
      const auto py = [&](int64_t t) { return static_cast<int32_t>(y1 + (y2 - y1) * t / std::max<int64_t>(1, length)); };
      device.MoveTo(px(at), py(at));
      device.LineTo(px(end), py(end));
    }
  };
  // Back from exclusive to inclusive edges, so the outline stays inside the rectangle.
  const int32_t right = r.right - 1, bottom = r.bottom - 1;
  dots(r.left, r.top, right, r.top);
  dots(right, r.top, right, bottom);
  dots(right, bottom, r.left, bottom);
  dots(r.left, bottom, r.left, r.top);
}

bool PointInClient(CZarqView& view, POINT device) {
  const wxSize size = view.GetClientSizeDevice();
  return device.x >= 0 && device.y >= 0 && device.x < size.x && device.y < size.y;
}

// The selection's objects that lie on the view's page.
void SelectionOnPage(CZarqView& view, PtrArray& out) {
  // The output is emptied first, so it must not be the view's own selection list.
  out.RemoveAll();
  for (void* item : view.GetSelection())
    if (item && Drawn(item)->IsOnPage(view.GetPageIndex())) out.Add(item);
}

}  // namespace

// The program's default tool is the selection tool.
CMouseTool& GetDefaultTool() { return CSelectionTool::Get(); }

// One tool object serves every view, so the state of a gesture exists once and must be reset
// before the next begins.
CSelectionTool& CSelectionTool::Get() {
  static CSelectionTool tool;
  return tool;
}

RECT CSelectionTool::GetBandRect() const { return Normalised(s_start, s_current); }

// Clears the gesture only. The lists of moved objects, the undo step and the mouse capture stay as
// they are, so callers settle those themselves, and read m_phase or m_savedSelection before
// calling this.
void CSelectionTool::Reset() {
  m_mode = kIdle;
  m_phase = kNone;
  m_handleObject = nullptr;
  m_handle = 0;
  m_handleRect = RECT{};
  m_copy = false;
  m_refused = false;
  m_savedSelection.RemoveAll();
  m_moveState = kNoMove;
}

// The three lists are filled together by CollectMoved and hold for one drag only; emptying them
// keeps no object pointers beyond it.
void CSelectionTool::EndDependents() {
  m_moved.RemoveAll();
  m_dependents.RemoveAll();
  m_dependentLinks.RemoveAll();
}

int32_t CSelectionTool::Activate(CZarqView& view) {
  Reset();
  EndDependents();
  return CMouseTool::Activate(view);
}

void CSelectionTool::ReplaceSelection(CZarqView& view, const PtrArray& objects) {
  // SelectObject keeps the flags of the objects and the status in step.
  PtrArray copy;
  // Copied first, because the list passed in may be one that clearing the selection changes.
  copy.Copy(objects);
  view.SelectObject(nullptr, false);
  for (void* item : copy) view.SelectObject(Drawn(item), true);
}

void CSelectionTool::Cancel(CZarqView& view) {
  // The saved selection goes back before Reset, which empties it.
  if (m_mode == kRubberBand) {
    ReplaceSelection(view, m_savedSelection);
    view.InvalidateAll();
  }
  EndDependents();
  Reset();
  // An open drag step goes back; whatever it moved is where it was.
  CMouseTool::Cancel(view);
}

void CSelectionTool::OnViewFocus(CZarqView& view) { view.ShowSelectionStatus(); }

void CSelectionTool::OnViewKillFocus(CZarqView& view) {
  // A move begun by BeginMove leaves m_mode idle, so it passes both branches here and goes on
  // after the focus is lost.
  if (m_mode == kRubberBand) {
    ReplaceSelection(view, m_savedSelection);
    view.InvalidateAll();
    view.ReleaseMouse();
    Reset();
    return;
  }
  // A move or handle drag cut short: its open step is cancelled, as Esc
  // would, so no half-done step stays open behind another window.
  if (m_mode == kMoving || m_mode == kHandleDrag) {
    // Read before Reset clears the phase. A drag that never moved, or was refused, has no step of
    // its own to cancel.
    const bool open = m_phase >= kMovingNow;
    EndDependents();
    Reset();
    view.ReleaseMouse();
    if (open && view.GetUndoHistory().IsTransactionOpen()) view.GetUndoHistory().CancelTransaction(&view);
    view.InvalidateAll();
  }
}

// ---------------------------------------------------------------------------
// Keys

int32_t CSelectionTool::OnKeyDown(CZarqView& view, int32_t key, int32_t repeat, uint32_t flags) {
  // Digits (without Ctrl or Alt, which belong to the menus) act on the
  // bookmarks.
  if (key >= '0' && key <= '9' && !CZarqView::s_ctrl && !CZarqView::s_alt) {
    const int32_t digit = key - '0';
    // The digit after a request for a new bookmark sets it, and 0 only gives up the request.
    // Without a request every digit, 0 included, goes to GoToBookmark.
    if (m_newBookmark) {
      m_newBookmark = false;
      if (digit != 0) view.SetBookmark(digit);
      return 1;
    }
    view.GoToBookmark(digit);
    return 1;
  }
  // The arrow keys scroll while new objects follow the mouse: the objects
  // stay under the cursor.
  const int32_t handled = CMouseTool::OnKeyDown(view, key, repeat, flags);
  // Runs after the key was handled: once the view has scrolled, the same cursor position stands
  // for a different logical point.
  if (handled && m_moveState != kNoMove) FollowCursor(view, view.DeviceToLogical(CZarqView::s_cursor), false);
  return handled;
}

int32_t CSelectionTool::OnChar(CZarqView& view, int32_t character, int32_t repeat, uint32_t flags) {
  if ((character == 'Z' || character == 'z') && !CZarqView::s_shift) {
    // The key is swallowed in the middle of a gesture, since changing the tool would leave the
    // drag unfinished.
    if (!IsIdle() || view.HasCapture()) return 1;
    SelectToolByType(GetCurrentTool() == this ? kToolZoomRect : kToolSelection, view);
    return 1;
  }
  // Escape ends the buttonless move here; in every other state it goes to the base class.
  if (character == WXK_ESCAPE && m_moveState != kNoMove) {
    Cancel(view);
    view.SetStatusText(std::u16string());
    return 0;
  }
  return CMouseTool::OnChar(view, character, repeat, flags);
}

// ---------------------------------------------------------------------------
// Hit tests and cursors

CDrawObject* CSelectionTool::HitSelected(CZarqView& view, POINT logical) const {
  PtrArray selected;
  SelectionOnPage(view, selected);
  // The list is walked from its end, so where selected objects overlap the later one in the sorted
  // order is asked first.
  SortByZOrder(selected);
  // Asked with the handles counting: the handle squares of a selected
  // object reach past its body (a large box's interior lets clicks through,
  // its corner handles do not).
  const uint32_t mode = selected.GetCount() == 1 ? kHitModeOne : kHitModeSeveral;
  // A weak hit is only remembered: any firm hit further down the list wins over it, and among weak
  // hits the first found is kept.
  CDrawObject* weak = nullptr;
  for (int32_t i = selected.GetCount() - 1; i >= 0; --i) {
    CDrawObject* object = Drawn(selected.GetAt(i));
    const int32_t hit = object->HitTestPoint(logical.x, logical.y, mode);
    if (hit == kHitNone) continue;
    if (hit == kHitWeak) {
      if (!weak) weak = object;
      continue;
    }
    return object;
  }
  return weak;
}

POINT CSelectionTool::DragPoint(CZarqView& view, int32_t x, int32_t y, const RECT* within) const {
  POINT p = view.DeviceToLogical(POINT{x, y});
  // An empty rectangle sets no limit, and skipping it also keeps std::clamp from a lower bound
  // above the upper. Right is exclusive: with 0 to 100, an x of 120 becomes 99.
  if (within && within->right > within->left && within->bottom > within->top) {
    p.x = std::clamp(p.x, within->left, within->right - 1);
    p.y = std::clamp(p.y, within->top, within->bottom - 1);
  }
  if (IsSnapActive()) p = SnapPointToGridInRect(p.x, p.y, within && within->right > within->left ? within : nullptr);
  return p;
}

void CSelectionTool::ChooseCursor(CZarqView& view, POINT logical) {
  // Only over the client area of the view itself.
  if (!PointInClient(view, CZarqView::s_cursor)) return;
  const PtrArray& selection = view.GetSelection();
  // Selected objects come first, even under an unselected one, as in OnLButtonDown, so the cursor
  // announces what a press would do.
  CDrawObject* selected = HitSelected(view, logical);
  CDrawObject* any = selected ? selected : view.HitTest(logical);
  const bool shift = CZarqView::s_shift, ctrl = CZarqView::s_ctrl;
  const wxCursor* cursor = &GetProgramCursor(kCursorArrow);
  if (selection.IsEmpty() && any) {
    // With nothing selected, the object is asked as if it alone were selected, so its handles
    // already show their cursors.
    const int32_t code = any->HitTestPoint(logical.x, logical.y, kHitModeOne);
    if (IsHotSpot(code)) cursor = &HotSpotCursor();
    else if (const int32_t id = code > 0 ? any->GetHandleCursor(code, kHitModeOne) : 0) cursor = &GetProgramCursor(id);
  } else if (selected) {
    const uint32_t mode = selection.GetCount() == 1 ? kHitModeOne : kHitModeSeveral;
    const int32_t code = selected->HitTestPoint(logical.x, logical.y, mode);
    // The order follows the press: Shift with several selected takes the object out, Ctrl copies,
    // then come hot spots and handles, and the rest moves. A handle cursor id of 0 means there is
    // none.
    if (shift && selection.GetCount() > 1) cursor = &AddCursor();
    else if (ctrl) cursor = &CopyCursor();
    else if (IsHotSpot(code)) cursor = &HotSpotCursor();
    else if (const int32_t id = code > 0 ? selected->GetHandleCursor(code, mode) : 0) cursor = &GetProgramCursor(id);
    else cursor = &MoveCursor();
  } else if (shift || ctrl) {
    cursor = &AddCursor();
  } else if (any && IsHotSpot(any->HitTestPoint(logical.x, logical.y, 0))) {
    cursor = &HotSpotCursor();
  }
  view.SetToolCursor(*cursor);
}

// ---------------------------------------------------------------------------
// Buttons

void CSelectionTool::OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  if (m_moveState != kNoMove) {
    // A press inside the view puts the objects down. One outside only shows that they cannot be
    // dropped there, and the move goes on.
    if (PointInClient(view, POINT{x, y})) {
      EndMove(view);
    } else {
      m_moveState = kMoveOutside;
      view.SetToolCursor(NoDropCursor());
    }
    return;
  }
  const POINT logical = view.DeviceToLogical(POINT{x, y});
  const bool shift = (flags & kToolButtonShift) != 0, ctrl = (flags & kToolButtonCtrl) != 0;
  const PtrArray& selection = view.GetSelection();
  Reset();
  EndDependents();
  if (CDrawObject* hit = HitSelected(view, logical)) {
    if (selection.GetCount() > 1 && shift) {
      PtrArray rest;
      rest.Copy(selection);
      // HitSelected returns only objects from the selection, so Find succeeds here.
      rest.RemoveAt(rest.Find(hit));
      ReplaceSelection(view, rest);
      view.InvalidateAll();
      return;
    }
    // Ctrl is looked at before handles and hot spots, so a Ctrl press on a handle copies the
    // object instead of reshaping it.
    if (ctrl) {
      m_mode = kMoving;
      m_copy = true;
    } else {
      const uint32_t mode = selection.GetCount() == 1 ? kHitModeOne : kHitModeSeveral;
      const int32_t code = hit->HitTestPoint(logical.x, logical.y, mode);
      // The objects' command icons and hot spots act on the click alone.
      if (IsHotSpot(code)) return;
      if (code > 0 && hit->GetHandleCursor(code, mode) != 0) {
        m_mode = kHandleDrag;
        m_handleObject = hit;
        m_handle = code;
        CDrawContext dc;
        view.InitLayoutContext(dc);
        // The rectangle is asked once, at the press, and limits every drag point of this handle
        // until the release.
        hit->GetHandleRect(dc, code, m_handleRect);
        dc.End();
      } else {
        m_mode = kMoving;
      }
    }
  } else if (CDrawObject* other = view.HitTest(logical)) {
    if (IsHotSpot(other->HitTestPoint(logical.x, logical.y, 0))) return;
    if (shift || ctrl) {
      // Only adds the object: m_mode stays idle, so moving on with the button down drags nothing.
      view.SelectObject(other, true);
    } else {
      view.SelectObject(other, false);
      m_mode = kMoving;
    }
  } else {
    if (!shift && !ctrl) view.ClearSelection();
    // What the band adds to. A plain press has just cleared the selection; with Shift or Ctrl the
    // former one is kept and restored if the band is cancelled.
    m_savedSelection.Copy(view.GetSelection());
    m_mode = kRubberBand;
  }
  CMouseTool::OnLButtonDown(view, flags, x, y);
  // Comes after the base class call because it reads s_start. It is computed the same way as the
  // points in OnMouseMove, so a shake that snaps to the same point counts as no movement and opens
  // no undo step.
  m_last = m_mode == kRubberBand ? s_start : DragPoint(view, x, y, m_mode == kHandleDrag ? &m_handleRect : nullptr);
  m_phase = kPressed;
  UpdateCursor(view, 0);
  // OnMouseMove starts dragging only from this phase on.
  m_phase = kNotMoved;
}

void CSelectionTool::OnLButtonDblClk(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  // The toolkit sends the second press of a double click before the double
  // click itself, and that press began a gesture: one that never moved ends
  // here, so that the command below finds the tool idle rather than being
  // swallowed as a command given in the middle of a drag.
  if (m_mode != kIdle && m_moveState == kNoMove && m_phase < kMovingNow) {
    if (m_mode == kRubberBand) view.InvalidateLogicalRect(GetBandRect());
    Reset();
    EndDependents();
    view.ReleaseMouse();
  }
  const POINT logical = view.DeviceToLogical(POINT{x, y});
  CDrawObject* hit = view.HitTest(logical);
  if (!hit) return;
  if (flags & kToolButtonShift) {
    if (hit->IsSelected()) {
      PtrArray rest;
      rest.Copy(view.GetSelection());
      rest.RemoveAt(rest.Find(hit));
      ReplaceSelection(view, rest);
    } else {
      view.SelectObject(hit, true);
    }
    return;
  }
  view.SelectObject(hit, false);
  // The command works on the selection, so the object is selected first. While objects still
  // follow the cursor the tool is not idle and nothing opens.
  if (IsIdle()) RunViewCommand(view, kCmdSelectionProperties);
}

void CSelectionTool::OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  const POINT logical = view.DeviceToLogical(POINT{x, y});
  if (m_moveState == kNoMove) {
    // Called for its effect on the object, which learns of the release; the result is not needed.
    if (CDrawObject* hit = HitSelected(view, logical)) hit->HitTestPoint(logical.x, logical.y, kHitModeRelease);
  }
  if (m_mode == kRubberBand) {
    view.InvalidateLogicalRect(GetBandRect());
  } else if ((m_mode == kMoving || m_mode == kHandleDrag) && m_phase >= kMovingNow) {
    // The handle gets its last point once more, marked as final, before layout and the end of the
    // step.
    if (m_mode == kHandleDrag && m_handleObject) m_handleObject->DragHandle(m_handle, m_last, kDragFinished);
    // Laid out before the step closes, so that the step holds the family
    // lines and link routes as they are drawn now.
    for (const PtrArray* list : {&m_moved, &m_dependents})
      for (void* item : *list) Drawn(item)->UpdateLayoutNow();
    view.RecomputeExtent();
    m_phase = kFinishing;
    UpdateCursor(view, 0);
    view.GetUndoHistory().EndTransaction(&view);
    view.InvalidateAll();
    view.ShowSelectionStatus();
  }
  EndDependents();
  // Reset would also end a buttonless move. Its state is carried over, so letting go after a press
  // outside the view leaves the objects following.
  const int32_t moveState = m_moveState;
  Reset();
  m_moveState = moveState;
  CMouseTool::OnLButtonUp(view, flags, x, y);
}

void CSelectionTool::OnRButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  // A right press in the middle of a left drag is ignored.
  if (m_mode != kIdle) return;
  if (m_moveState != kNoMove) {
    if (PointInClient(view, POINT{x, y})) EndMove(view);
    return;
  }
  const POINT logical = view.DeviceToLogical(POINT{x, y});
  // The menu belongs to the selection, so an unselected object under the pointer becomes the
  // selection first. On empty ground the hit is null and the selection is cleared.
  if (!HitSelected(view, logical)) {
    CDrawObject* hit = view.HitTest(logical);
    view.SelectObject(hit, false);
    view.InvalidateAll();
  }
  m_rightFlags = flags;
  CMouseTool::OnRButtonDown(view, flags, x, y);
}

// The caller owns the menu returned; the submenus belong to it once they are attached.
wxMenu* CSelectionTool::BuildContextMenu(CZarqView& view) {
  PtrArray selection;
  SelectionOnPage(view, selection);
  if (selection.IsEmpty()) return CopyContextMenu(kContextDiagram);
  CDrawObject* primary = GetSelectionPrimaryObject(selection);
  if (!primary) primary = Drawn(selection.GetAt(0));
  CObjectMenuData description;
  primary->BuildContextMenu(description);
  wxMenu* menu = BuildObjectMenu(description);
  // The object's own sheet first, as a double click opens it, unless the
  // object's items already offer it.
  if (!menu->FindItem(MenuItemId(kCmdSelectionProperties)) && !menu->FindItem(MenuItemId(kCmdProperties))) {
    // The separator goes in first, so that the item inserted at the start ends up above it.
    if (menu->GetMenuItemCount() > 0) menu->PrependSeparator();
    AddCommandItem(*menu, kMenuAtStart | static_cast<uint32_t>(kCmdSelectionProperties));
  }
  // The pages: the objects go to another page from here.
  const std::vector<PageMenuItem> pages =
      view.GetData().Pages().BuildPageMenu(kCmdFirstPageItem, 0, view.GetCurrentZarqMap(), GetMenuRowsPerColumn());
  const int32_t type = primary->GetTypeCode();
  // An individual or a family gets this submenu even without other pages, because the family
  // command lives in it.
  if (!pages.empty() || type == kTypeIndividual || type == kTypeFamily) {
    auto* sub = new wxMenu;
    AppendPageMenu(*sub, pages);
    if (type == kTypeIndividual || type == kTypeFamily) {
      if (sub->GetMenuItemCount() > 0) sub->AppendSeparator();
      AddCommandItem(*sub, kCmdMoveFamilyHere);
    }
    if (menu->GetMenuItemCount() > 0) menu->AppendSeparator();
    AppendNamedSubmenu(*menu, sub, "SelectionZarqMapsMenu");
  }
  if (type != kTypeEmotionalRelationship && !primary->QueryKind(kKindBoxObject))
    AddCommandItem(*menu, kMenuSeparatorFirst | kCmdPrimaryPicture);
  // Positioning and sizing: the commands of the selection's table rows,
  // named by the dictionary.
  auto* position = new wxMenu;
  for (uint32_t command : {701u, 702u, 703u, 704u, 705u, 706u}) AddCommandItem(*position, command);
  AddCommandItem(*position, kMenuSeparatorFirst | 710u);
  AddCommandItem(*position, 711u);
  menu->AppendSeparator();
  AppendNamedSubmenu(*menu, position, "SelectionPositionMenu", MenuItemId(kCmdPositionMenu));
  auto* size = new wxMenu;
  // Sizes 720 to 727. Each item is made once through the dictionary to get its label, then
  // replaced by a checkable item with the same number.
  for (uint32_t command = 720; command <= 727; ++command) {
    // Checked when the selection has that size.
    wxMenuItem* item = AddCommandItem(*size, command);
    // The label is copied out here because the item is destroyed on the next line.
    const wxString label = item ? item->GetItemLabel() : wxString();
    if (item) size->Destroy(item);
    size->AppendCheckItem(MenuItemId(command), label);
  }
  AddCommandItem(*size, kMenuSeparatorFirst | 717u);
  AddCommandItem(*size, 718u);
  AddCommandItem(*size, 719u);
  AppendNamedSubmenu(*menu, size, "SelectionSizeMenu", MenuItemId(kCmdSizeMenu));
  // Selecting by relationship, from what is selected.
  AppendNamedSubmenu(*menu, CopyContextMenu(kContextSelect), "SelectionSelectMenu");
  // Linking the selection needs two individuals or an individual and a
  // family.
  if (HasTwoIndividuals(selection) ||
      (GetSelectedIndividual(selection) && GetSingleOfType(selection, kTypeFamily)))
    AddCommandItem(*menu, kMenuSeparatorFirst | kCmdLinkSelection);
  // Done last: the optional groups bring their own separators, which can end up doubled or at an
  // edge.
  TrimMenuSeparators(*menu);
  return menu;
}

void CSelectionTool::OnRButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  (void)flags, (void)x, (void)y;
  if (m_mode != kIdle || m_moveState != kNoMove) return;
  // Held by the pointer so that the menu is freed once the popup has closed.
  std::unique_ptr<wxMenu> menu(BuildContextMenu(view));
  if (!menu || !view.Canvas()) return;
  ShowPopupMenuAtCursor(view.Canvas(), menu.get());
}

// ---------------------------------------------------------------------------
// Moves

void CSelectionTool::OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) {
  (void)flags;
  const POINT logical = view.DeviceToLogical(POINT{x, y});
  if (m_moveState != kNoMove) {
    // The objects follow the pointer outside the view as well; the state only records where it is.
    m_moveState = PointInClient(view, POINT{x, y}) ? kMoveInside : kMoveOutside;
    FollowCursor(view, logical, false);
    view.SetToolCursor(MoveCursor());
    return;
  }
  // Also reached after a press that set no gesture, such as a Shift click that added an object.
  if (m_mode == kIdle || m_phase < kNotMoved) {
    s_current = logical;
    ChooseCursor(view, logical);
    return;
  }
  switch (m_mode) {
    case kRubberBand:
      BandMove(view, logical);
      break;
    case kMoving:
      MoveStep(view, DragPoint(view, x, y, nullptr));
      break;
    case kHandleDrag:
      HandleStep(view, DragPoint(view, x, y, &m_handleRect));
      break;
    default:
      break;
  }
}

void CSelectionTool::BandMove(CZarqView& view, POINT logical) {
  // Taken before s_current changes, so that the old outline is wiped along with the new one being
  // drawn.
  const RECT before = GetBandRect();
  s_current = logical;
  const RECT band = GetBandRect();
  PtrArray inside;
  // Built anew from the saved selection at each move, so objects drop out again when the band
  // shrinks away from them.
  inside.Copy(m_savedSelection);
  PtrArray caught;
  CollectHitRect(view.GetData().DrawnObjects(), band, view.GetPageIndex(), kRectWhollyInside, caught);
  for (void* item : caught) inside.AddUnique(item);
  ReplaceSelection(view, inside);
  if (!m_savedSelection.IsEmpty()) view.SetToolCursor(AddCursor());
  view.InvalidateLogicalRect(Union(before, band));
}

void CSelectionTool::CollectMoved(CZarqView& view, const PtrArray& moved) {
  // This empties m_moved, so the list passed in must be a different one.
  EndDependents();
  m_moved.Copy(moved);
  CGlobal& data = view.GetData();
  for (void* item : m_moved) {
    PtrArray dependents;
    data.CollectDependents(*Drawn(item), dependents);
    for (void* dependent : dependents)
      if (m_moved.Find(dependent) < 0) m_dependents.AddUnique(dependent);
  }
  // The highlighted pedigree links are kept apart for DrawSegmentHandles.
  for (void* item : m_dependents)
    if (Drawn(item)->GetTypeCode() == kTypePedigreeLink && Drawn(item)->HasFlags(kDrawLinkHighlight))
      m_dependentLinks.Add(item);
}

void CSelectionTool::NoteMovedChanges(CZarqView& view) {
  // Needs an open undo step and comes before the shared shift, so that the step can hold the
  // places the objects start from.
  UndoHistory& history = view.GetUndoHistory();
  for (const PtrArray* list : {&m_moved, &m_dependents})
    for (void* item : *list) history.NoteChange(Drawn(item));
}

void CSelectionTool::RefreshMoved(CZarqView& view, const RECT& before) {
  // Dependents take their shape from the moved objects, so their geometry is stale too. The new
  // bounds are read only after both lists are marked.
  for (void* item : m_dependents) Drawn(item)->InvalidateGeometry();
  for (void* item : m_moved) Drawn(item)->InvalidateGeometry();
  const RECT after = GetObjectsBoundingRect(m_moved);
  view.InvalidateLogicalRect(Union(before, after));
  view.InvalidateAll();
  view.ShowSelectionStatus();
}

void CSelectionTool::MoveStep(CZarqView& view, POINT point) {
  // A refusal holds until the next press resets it, so the check is not repeated at every mouse
  // move.
  if (m_refused) return;
  if (point.x == m_last.x && point.y == m_last.y) return;
  UndoHistory& history = view.GetUndoHistory();
  if (m_phase < kMovingNow) {
    if (view.IsReadOnlyRefusedQuietly()) {
      m_refused = true;
      return;
    }
    history.BeginTransactionById(m_copy ? kUndoCopyDrag : kUndoMoveDrag);
    if (m_copy) {
      PtrArray originals, copies;
      SelectionOnPage(view, originals);
      // The centre of the originals is taken before copying, as the selection changes with it.
      // With originals centred at (100,100) and copies at (110,110), the copies are shifted by -10
      // both ways.
      const POINT from = GetObjectsCenterPoint(originals);
      if (!DuplicateSelection(view, &copies) || copies.IsEmpty()) {
        // Nothing was copied, so the step is taken back. The phase stays below kMovingNow and the
        // release finds nothing to end.
        history.CancelTransaction(&view);
        m_refused = true;
        return;
      }
      // The copies start where the originals are and follow the mouse
      // from there; the originals stay.
      const POINT to = GetObjectsCenterPoint(copies);
      OffsetObjects(copies, CoordinateDelta(from.x, to.x), CoordinateDelta(from.y, to.y));
    }
    PtrArray moved;
    // Read again, because after a copy the selection is no longer the originals.
    SelectionOnPage(view, moved);
    CollectMoved(view, moved);
    NoteMovedChanges(view);
    m_phase = kMovingNow;
  }
  const RECT before = GetObjectsBoundingRect(m_moved);
  // Shifts by the way since the last point only: from (10,10) to (13,10) is 3 to the right. m_last
  // must therefore advance with every shift.
  OffsetObjects(m_moved, CoordinateDelta(point.x, m_last.x), CoordinateDelta(point.y, m_last.y));
  m_last = point;
  RefreshMoved(view, before);
}

void CSelectionTool::HandleStep(CZarqView& view, POINT point) {
  if (m_refused || !m_handleObject) return;
  if (point.x == m_last.x && point.y == m_last.y) return;
  if (m_phase < kMovingNow) {
    if (view.IsReadOnlyRefusedQuietly()) {
      m_refused = true;
      return;
    }
    PtrArray selection;
    SelectionOnPage(view, selection);
    // The step is named by whether one object or several take part, since the others move along
    // with the handle.
    view.GetUndoHistory().BeginTransactionById(selection.GetCount() > 1 ? kUndoHandleDragSeveral : kUndoHandleDragOne);
    CollectMoved(view, selection);
    NoteMovedChanges(view);
    m_phase = kMovingNow;
  }
  const RECT before = GetObjectsBoundingRect(m_moved);
  POINT from{}, to{};
  // The handle's real position before and after the drag is compared, because an object may let it
  // go less far than the pointer went.
  const bool known = m_handleObject->GetHandlePoint(from, m_handle);
  m_handleObject->DragHandle(m_handle, point, 0);
  m_handleObject->InvalidateGeometry();
  // Laid out at once, so that the handle's new position can be read on the next line.
  m_handleObject->UpdateLayoutNow();
  if (!known || !m_handleObject->GetHandlePoint(to, m_handle)) {
    // A handle without a point of its own moves as the pointer does.
    from = m_last;
    to = point;
  }
  // The other selected objects keep their places relative to the handle.
  PtrArray others;
  others.Copy(m_moved);
  // The handle's object is already reshaped and must not be shifted as well.
  others.RemoveAt(others.Find(m_handleObject));
  OffsetObjects(others, CoordinateDelta(to.x, from.x), CoordinateDelta(to.y, from.y));
  m_last = point;
  RefreshMoved(view, before);
  if (const int32_t id = m_handleObject->GetHandleCursor(m_handle, m_moved.GetCount() > 1 ? kHitModeSeveral : kHitModeOne))
    view.SetToolCursor(GetProgramCursor(id));
}

void CSelectionTool::FollowCursor(CZarqView& view, POINT logical, bool first) {
  PtrArray selection;
  SelectionOnPage(view, selection);
  if (selection.IsEmpty()) return;
  // Only the first call collects and notes the objects; later calls reuse m_moved.
  if (first) {
    CollectMoved(view, selection);
    NoteMovedChanges(view);
  }
  // Snapped here regardless of IsSnapActive, unlike the drags through DragPoint.
  const POINT cursor = SnapPointToGrid(logical.x, logical.y);
  POINT from{};
  if (selection.GetCount() == 1) {
    if (!Drawn(selection.GetAt(0))->GetHandlePoint(from, -1)) from = GetObjectsCenterPoint(selection);
  } else {
    const POINT centre = GetObjectsCenterPoint(selection);
    // With both points on the grid the shift is a whole number of grid steps: a centre snapped to
    // 50 and a cursor at 80 move the group by 30, and its members keep their distances.
    from = SnapPointToGrid(centre.x, centre.y);
  }
  // The distance is measured from where the objects are now, not from the last mouse point, so no
  // error builds up and an equal position costs no repaint.
  if (from.x == cursor.x && from.y == cursor.y) return;
  const RECT before = GetObjectsBoundingRect(m_moved);
  OffsetObjects(m_moved, CoordinateDelta(cursor.x, from.x), CoordinateDelta(cursor.y, from.y));
  RefreshMoved(view, before);
}

void CSelectionTool::BeginMove(CZarqView& view) {
  CSelectionTool& tool = Get();
  if (GetCurrentTool() != &tool) SetCurrentTool(&tool, view);
  PtrArray selection;
  SelectionOnPage(view, selection);
  if (selection.IsEmpty()) {
    // The caller's undo step is expected to be open already; with nothing to move it is closed
    // here, as EndMove would do.
    view.GetUndoHistory().CloseOpenTransaction(&view);
    return;
  }
  tool.Reset();
  // The tool counts as moving only while the first shift runs. After that m_mode is idle again and
  // m_moveState alone marks the move, set last because Reset clears it.
  tool.m_mode = kMoving;
  tool.m_phase = kMovingNow;
  tool.FollowCursor(view, view.DeviceToLogical(CZarqView::s_cursor), true);
  tool.m_mode = kIdle;
  tool.m_phase = kNone;
  tool.m_moveState = PointInClient(view, CZarqView::s_cursor) ? kMoveInside : kMoveOutside;
  view.SetStatusText(kMoveStatus);
  view.SetToolCursor(MoveCursor());
}

void CSelectionTool::EndMove(CZarqView& view) {
  CSelectionTool& tool = Get();
  // Layout is brought up to date before the step closes, so the step holds the final shapes; the
  // lists are emptied only afterwards.
  for (void* item : tool.m_moved) Drawn(item)->UpdateLayoutNow();
  for (void* item : tool.m_dependents) Drawn(item)->UpdateLayoutNow();
  view.RecomputeExtent();
  view.GetUndoHistory().CloseOpenTransaction(&view);
  tool.EndDependents();
  view.ReleaseMouse();
  tool.Reset();
  view.InvalidateAll();
  view.SetStatusText(std::u16string());
  view.ShowSelectionStatus();
}

// ---------------------------------------------------------------------------
// Drawing

bool CSelectionTool::AllowsDataTips(CZarqView& view) {
  (void)view;
  // No data tips appear while a gesture is under way.
  return IsIdle();
}

void CSelectionTool::Draw(CZarqView& view, CDrawContext& dc, bool after) {
  // Everything here lies on top of the page, so the pass before the objects draws nothing.
  if (!after || !dc.Device()) return;
  // The page drawing marks the selected objects themselves.
  DrawSegmentHandles(view, dc);
  // The band is drawn from the press on, with the same rectangle that BandMove and OnLButtonUp
  // repaint, so no trace of it is left behind.
  if (m_mode == kRubberBand && m_phase >= kNotMoved) DrawDottedRect(*dc.Device(), GetBandRect(), view.GetZoom());
}

// The list is filled only during a move or handle drag, so at other times this draws nothing. Draw
// has already checked that the context has a device.
void CSelectionTool::DrawSegmentHandles(CZarqView& view, CDrawContext& dc) {
  (void)view;
  // The pedigree links drawn from the moved objects show where they go.
  for (void* item : m_dependentLinks) Drawn(item)->DrawSelection(*dc.Device());
}

