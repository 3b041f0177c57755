/*
 * Draws, hit-tests, drags and stores a line that runs from one drawn object through a list of bend
 * points to another. The bend points are the link's own data, while the anchors come fresh from
 * the end objects through GetEndPoints, and an absent end is handed on as a null pointer. Hit
 * tests work on the stored m_bounds, so a layout pass has to follow a change before they are
 * asked. Settle, IsValid and SetPage read state that lives on the end objects: their scratch words
 * and page indices.
 */
#include "document/drawn/LinkObject.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/text/PackedText.h"
#include "objects/lines/ColorValue.h"

// Narrows the range t0..t1 of a + t * (b - a) edge by edge; whatever is left lies inside. From
// (0,5) to (10,5) against left 4, right 8, top 0, bottom 10, the left edge gives t0 = 0.4 and the
// right edge t1 = 0.7, so the segment meets it. An empty rectangle meets nothing, and a equal to b
// tests a single point.
bool SegmentMeetsRect(POINT a, POINT b, const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  // Liang-Barsky clipping against the covered cells [left, right - 1] x
  // [top, bottom - 1].
  const double x0 = a.x, y0 = a.y, dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - rect.left, (rect.right - 1.0) - x0, y0 - rect.top, (rect.bottom - 1.0) - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so dividing is impossible; a negative q means it
    // lies wholly on the outer side.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // With negative p the segment enters across this edge, with positive p it leaves.
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

namespace {

// The ring drawn at a free end; a point at the edge of the coordinate range
// keeps it inside.
RECT RingAround(POINT p) {
  // Right and bottom are exclusive, hence 4 against 3: x = 100 gives 97 to 104, seven cells
  // centred on the point. The sums are 64-bit so that they cannot overflow before the clamp.
  return RECT{ClampToInt32(int64_t{p.x} - 3), ClampToInt32(int64_t{p.y} - 3), ClampToInt32(int64_t{p.x} + 4),
              ClampToInt32(int64_t{p.y} + 4)};
}


// An absent anchor counts as inside, so a link with one free end is judged by its other end.
bool PointInRect(const POINT* p, const RECT& r) {
  return !p || (p->x >= r.left && p->x < r.right && p->y >= r.top && p->y < r.bottom);
}

bool Marked(const CDrawObject* end) { return end && end->GetScratch() != 0; }

}  // namespace

CLinkObject::~CLinkObject() = default;

// The scratch words are shared with Settle, so the answer holds only while the marks of the
// current pass are in place.
bool CLinkObject::IsValid() { return Marked(m_first) && Marked(m_second); }

uint32_t CLinkObject::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropPosition: value.Clear(); return kPropOk;
    case kPropLinkPoints: {
      TextBuffer text;
      m_points.AppendText(text, GetYSign());
      if (m_points.IsEmpty()) value.Clear();
      else value.SetHeldText(text);
      return kPropOk;
    }
    case kPropLinkPointCount: value.SetInteger(m_points.GetCount()); return kPropOk;
    default: return CDrawObject::GetProperty(id, value, flags);
  }
}

uint32_t CLinkObject::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    // These values follow from the ends and the point list and cannot be set on their own.
    case kPropPosition:
    case kPropPositionX:
    case kPropPositionY:
    case kPropLinkPointCount: return kPropNotHandled;
    case kPropLinkPoints: {
      const PropertyText text = value.ToText();
      const uint32_t r = m_points.FromText(text.Get(), GetYSign());
      // Done whatever FromText reports, so that old bounds do not outlast a changed list.
      InvalidateGeometry();
      return r;
    }
    default: return CDrawObject::SetProperty(id, value, flags);
  }
}

// Reading and writing share this one sequence, so changing its order changes the stored format.
void CLinkObject::Serialize(CObjectArchive& archive) {
  CDrawObject::Serialize(archive);
  m_points.Serialize(archive);
  archive.TransferObjectRef(m_first);
  archive.TransferObjectRef(m_second);
  if (archive.IsReading()) InvalidateGeometry();
}

// Shifts the bend points but not the end objects, so the bounds cannot simply be shifted along and
// are marked for recomputing.
void CLinkObject::MoveBy(int32_t dx, int32_t dy) {
  CDrawObject::MoveBy(dx, dy);
  m_points.Offset(dx, dy);
  m_flags &= ~kDrawBoundsValid;
}

void CLinkObject::UpdateLayout(CDrawContext&) {
  if (!(m_flags & kDrawBoundsValid)) UpdateBounds();
  m_flags |= kDrawGeometryValid;
}

void CLinkObject::UpdateBounds() {
  RECT r{};
  ComputeBounds(r);
  // ComputeBounds is virtual and may deliver the corners in either order; HitTestRect needs left
  // <= right and top <= bottom.
  m_bounds = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
  m_flags |= kDrawGeometryValid;
}

void CLinkObject::GetEndPoints(LinkEnds& out) {
  out = LinkEnds{};
  if (m_first) {
    m_first->GetHandlePoint(out.start, -1);
    out.hasStart = true;
  }
  if (m_second) {
    m_second->GetHandlePoint(out.end, -1);
    out.hasEnd = true;
  }
}

void CLinkObject::ComputeBounds(RECT& out) {
  LinkEnds ends;
  GetEndPoints(ends);
  out = m_points.GetBoundsWithEnds(ends.Start(), ends.End());
}

void CLinkObject::DrawFreeEndRings(IDrawDevice& dc, const LinkEnds& ends) const {
  // A free end shows a small ring at its last bend point.
  if (m_points.IsEmpty()) return;
  // The null brush leaves the ring unfilled; its outline uses the pen that Draw still has
  // selected.
  ScopedBrush brush(dc, GetStockObjects().nullBrush);
  if (!ends.hasStart) {
    const POINT p = m_points.GetAt(0);
    dc.Ellipse(RingAround(p));
  }
  if (!ends.hasEnd) {
    const POINT p = m_points.GetAt(m_points.GetCount() - 1);
    dc.Ellipse(RingAround(p));
  }
}

void CLinkObject::Draw(CDrawContext& context) {
  IDrawDevice* device = context.Device();
  if (!device) return;
  IDrawDevice& dc = *device;
  LinkEnds ends;
  GetEndPoints(ends);
  ScopedPen pen(dc, GetPenForStyle(GetRouteColor(), GetSizeCode()));
  if (ends.hasStart) dc.MoveTo(ends.start.x, ends.start.y);
  for (int32_t i = 0; i < m_points.GetCount(); ++i) {
    const POINT p = m_points.GetAt(i);
    // Without a start object the route begins at bend point 0, which is therefore moved to and not
    // drawn to.
    if (!ends.hasStart && i == 0) dc.MoveTo(p.x, p.y);
    else dc.LineTo(p.x, p.y);
  }
  // With neither a start nor a bend point nothing has set the pen position, and a line would begin
  // wherever the device was left.
  if (ends.hasEnd && (ends.hasStart || m_points.GetCount() > 0)) {
    dc.LineTo(ends.end.x, ends.end.y);
  }
  DrawFreeEndRings(dc, ends);
}

void CLinkObject::SnapToGrid() {
  m_points.SnapToGrid();
  m_flags &= ~kDrawBoundsValid;
}

int32_t CLinkObject::HitTestRect(const RECT& r) {
  const RECT& b = m_bounds;
  if (b.right <= r.left || b.left >= r.right || b.bottom <= r.top || b.top >= r.bottom) return kRectOutside;
  if (b.left >= r.left && b.right <= r.right && b.top >= r.top && b.bottom <= r.bottom) return kRectWhollyInside;
  LinkEnds ends;
  GetEndPoints(ends);
  // The route: start, bend points, end.
  bool meets = false;
  const POINT* previous = ends.Start();
  POINT last{};
  for (int32_t i = 0; i < m_points.GetCount() && !meets; ++i) {
    const POINT p = m_points.GetAt(i);
    // Without a start anchor the first bend point is tested as a segment of no length, so a lone
    // point can still be hit.
    meets = previous ? SegmentMeetsRect(*previous, p, r) : SegmentMeetsRect(p, p, r);
    // p ends with this turn of the loop, so the next turn points at a copy.
    last = p;
    previous = &last;
  }
  if (!meets && ends.hasEnd) meets = previous ? SegmentMeetsRect(*previous, ends.end, r) : SegmentMeetsRect(ends.end, ends.end, r);
  if (!meets) return kRectPartly;
  return PointInRect(ends.Start(), r) && PointInRect(ends.End(), r) ? kRectCentreInside : kRectPartly;
}

// Bend point i has the code kHandlePointBase + 2 * i, so the last of three points is the base plus
// 4. A lone point is both first and last, and is free when either end is missing.
bool CLinkObject::IsFreeEndHandle(int32_t code) const noexcept {
  const int32_t n = m_points.GetCount();
  if (n == 0) return false;
  if (code == kHandlePointBase && !m_first) return true;
  return code == kHandlePointBase + 2 * (n - 1) && !m_second;
}

int32_t CLinkObject::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  const RECT& b = m_bounds;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return kHitNone;
  LinkEnds ends;
  GetEndPoints(ends);
  const int32_t hit = m_points.HitTestHandle(x, y, ends.Start(), ends.End());
  if (hit <= 0) return hit;
  // A plain test with no flags reports a handle just for a free end; other handles then count as
  // the body.
  if ((flags & kHitHandles) || (flags == 0 && IsFreeEndHandle(hit))) return hit;
  return kHitBody;
}

// Odd codes are midpoints, even ones are ends and bend points.
int32_t CLinkObject::GetHandleCursor(int32_t handle, uint32_t flags) {
  if (!(flags & 1) || handle < kHandleStart) return 0;
  return (handle & 1) ? kCursorLinkMidpoint : kCursorLinkPoint;
}

bool CLinkObject::GetHandlePoint(POINT& out, int32_t handle) {
  LinkEnds ends;
  GetEndPoints(ends);
  // Code -1 asks for the centre: halfway between the two anchors, ignoring the bends, or the
  // centre of the point list when an end is missing.
  if (handle == -1) {
    if (ends.hasStart && ends.hasEnd) {
      out = {static_cast<int32_t>((static_cast<int64_t>(ends.start.x) + ends.end.x) / 2),
             static_cast<int32_t>((static_cast<int64_t>(ends.start.y) + ends.end.y) / 2)};
    } else {
      out = m_points.GetCenter();
    }
    return true;
  }
  out = m_points.GetHandlePoint(handle, ends.Start(), ends.End());
  return handle >= kHandleStart;
}

void CLinkObject::DragEnd(CDrawObject* end, POINT point) {
  if (!end) return;
  end->MoveTo(point.x, point.y);
  const RECT& e = end->GetBounds();
  // The bounds are not shrunk here, so the area the link covered before stays included.
  m_bounds = {std::min(m_bounds.left, e.left), std::min(m_bounds.top, e.top), std::max(m_bounds.right, e.right),
              std::max(m_bounds.bottom, e.bottom)};
}

void CLinkObject::DragHandle(int32_t& handle, POINT point, uint32_t flags) {
  if (handle == kHandleStart) {
    DragEnd(m_first, point);
    return;
  }
  if (handle == kHandleEnd) {
    DragEnd(m_second, point);
    return;
  }
  if (handle < kHandleStart) return;
  m_points.MoveHandle(handle, point.x, point.y);
  // Merging waits for the end of the drag; otherwise a point would vanish while merely passing a
  // neighbour.
  if (flags & kDragFinished) {
    LinkEnds ends;
    GetEndPoints(ends);
    if (m_points.FindMergeNeighbour(handle, ends.Start(), ends.End()) != 0) {
      m_points.RemoveHandlePoint(handle);
      handle = 0;
    }
  }
  UpdateBounds();
}

void CLinkObject::DrawSelection(IDrawDevice& dc) {
  LinkEnds ends;
  GetEndPoints(ends);
  m_points.DrawHandles(dc, ends.Start(), ends.End(), HasFlags(kDrawLinkHighlight));
}

// A link without a state becomes dependent once either end has one. A given link that is alone in
// the list marks its unmarked ends and reports 1; the next call finds them marked and reports 0,
// which lets the loop stop.
int32_t CLinkObject::Settle(const PtrArray& list) {
  const uintptr_t own = GetScratch();
  const uintptr_t a = m_first ? m_first->GetScratch() : 0;
  const uintptr_t b = m_second ? m_second->GetScratch() : 0;
  if ((a || b) && !own) {
    SetScratch(kSettleDependent);
    return 0;
  }
  if (own != kSettleGiven || list.GetCount() != 1) return 0;
  // Only a state that really changed counts: the settling loop runs until
  // nothing changes.
  int32_t changed = 0;
  for (CDrawObject* end : {m_first, m_second}) {
    if (end && end->GetScratch() == 0) {
      end->SetScratch(kSettleReached);
      changed = 1;
    }
  }
  return changed;
}

// The argument is ignored, since the page follows from the ends. With the first end on page 1 and
// the second on 3, a duplicate of the first on page 3 replaces it and the link goes to page 3;
// failing that, a duplicate of the second on page 1 is sought. At most one end is exchanged. If
// the pages still differ, the link is hidden and keeps its page index.
int32_t CLinkObject::SetPage(int32_t) {
  int32_t p1 = m_first ? m_first->GetPageIndex() : GetPageIndex();
  int32_t p2 = m_second ? m_second->GetPageIndex() : p1;
  if (p1 != p2 && m_first && m_first->GetTypeCode() == kTypeIndividual) {
    if (CDrawObject* duplicate = m_first->FindDuplicateOnPage(p2)) {
      m_first = duplicate;
      p1 = p2;
    }
  }
  if (p1 != p2 && m_second && m_second->GetTypeCode() == kTypeIndividual) {
    if (CDrawObject* duplicate = m_second->FindDuplicateOnPage(p1)) {
      m_second = duplicate;
      p2 = p1;
    }
  }
  if (p1 != p2) {
    m_flags |= kDrawHidden;
    return 0;
  }
  SetPageIndex(p1);
  return 1;
}

// Ends and points turn round together, so the route keeps its shape and bend point 0 still adjoins
// the first end.
void CLinkObject::ReverseLink() {
  std::swap(m_first, m_second);
  m_points.Reverse();
  InvalidateGeometry();
}
