/*
 * Draws dashed and dotted lines, arrowheads and tick marks on a device with plain moves and lines.
 * A pattern is a list of lengths, dash first and then gap by turns, which PatternPen walks one
 * unit at a time; its place in the pattern carries over from one LineTo to the next until MoveTo
 * or SetPattern starts it again. The arrow functions build on one another, from a style number
 * down to a single triangle.
 */
#include "objects/PatternLine.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/FixedDirection.h"
#include "objects/ColorValue.h"

// Every list set here has an even count, so an even index is a dash and an odd one a gap, also
// after wrapping round; LineTo relies on this. With scale 3, a is 4: code 3 gives 4, 4, 1, 4 and
// code 9 gives 4, 8, 1, 8. Count 0 means a solid line.
LinePattern MakeLinePattern(int32_t code, int32_t scale, int32_t* gapOut) {
  // A negative scale would make empty dashes and a walk that never ends.
  const int32_t a = std::max<int32_t>(1, scale + 1);
  const int32_t g = code < 8 ? a : 2 * a;
  if (gapOut) *gapOut = g;
  LinePattern p;
  auto set = [&p](std::initializer_list<int32_t> lengths) {
    p.count = static_cast<int32_t>(lengths.size());
    std::copy(lengths.begin(), lengths.end(), p.lengths.begin());
  };
  switch (code) {
    case 0: p.count = 0; break;
    case 1: set({a, g}); break;
    case 2: set({1, g}); break;
    case 3: set({a, g, 1, g}); break;
    case 4: set({a, g, 1, g, 1, g}); break;
    case 5: set({a, g, 1, g, 1, g, 1, g}); break;
    case 6: set({2 * a, g}); break;
    case 7: set({a, 2 * g}); break;
    case 8: set({1, g}); break;
    case 9: set({a, g, 1, g}); break;
    case 10: set({a, g, 1, g, 1, g}); break;
    case 11: set({a, g, 1, g, 1, g, 1, g}); break;
    case 12: set({1, a, 1, g}); break;
    default: p.count = -1; break;  // not a code: the caller keeps its lengths
  }
  return p;
}

// An unknown code leaves the lengths as they were, but the walk still restarts at the first dash
// and the gap for the scale is still returned.
int32_t PatternPen::SetPattern(int32_t code, int32_t scale) {
  int32_t g = 0;
  const LinePattern p = MakeLinePattern(code, scale, &g);
  if (p.count >= 0) m_pattern = p;
  LoadSegment(0);
  return g;
}

void PatternPen::LoadSegment(int32_t index) noexcept {
  m_segment = index;
  m_remaining = m_pattern.count > 0 ? m_pattern.lengths[static_cast<size_t>(index)] : 0;
}

void PatternPen::MoveTo(int32_t x, int32_t y) {
  LoadSegment(0);
  m_current = {x, y};
  m_dc.MoveTo(x, y);
}

// Steps along the longer axis, so lengths count units of that axis and a slanted dash comes out
// longer than a level one. With lengths 4, 4, a level line of 10 draws 0 to 4 and 8 to 10, and the
// next LineTo begins with the 2 units left of that dash.
void PatternPen::LineTo(int32_t x, int32_t y) {
  if (m_pattern.count == 0) {
    m_dc.LineTo(x, y);
    m_current = {x, y};
    return;
  }
  const int32_t dx = x - m_current.x, dy = y - m_current.y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int32_t steps = xMajor ? std::abs(dx) : std::abs(dy);
  const int32_t minor = xMajor ? std::abs(dy) : std::abs(dx);
  const int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
  const int32_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  // The error falls by the minor distance each step, and the other axis moves when it drops below
  // 1. For dx 4 and dy 2 it runs 4, 2, 0, so y moves at steps 2 and 4 and the walk ends exactly on
  // the target.
  int32_t error = steps;
  POINT p = m_current;
  for (int32_t step = 1; step <= steps; ++step) {
    if (xMajor) p.x += sx;
    else p.y += sy;
    error -= minor;
    if (error < 1) {
      if (xMajor) p.y += sy;
      else p.x += sx;
      error += steps;
    }
    if (--m_remaining > 0) continue;
    LoadSegment((m_segment + 1) % m_pattern.count);
    if (m_segment & 1) m_dc.LineTo(p.x, p.y);  // a gap begins: the dash so far
    else m_dc.MoveTo(p.x, p.y);                // a dash begins
    // The change fell on the end point itself: the dash is already drawn or the device already
    // moved there, so the closing LineTo would only add a line of no length.
    if (step == steps) {
      m_current = {x, y};
      return;
    }
  }
  // A dash still under way is drawn up to the corner, which also leaves the device where the next
  // LineTo continues it.
  if (!(m_segment & 1)) m_dc.LineTo(x, y);
  m_current = {x, y};
}

// One unbroken path, so the pattern runs on round the corners.
void DrawPatternRect(PatternPen& pen, const RECT& r) {
  pen.MoveTo(r.left, r.top);
  pen.LineTo(r.right, r.top);
  pen.LineTo(r.right, r.bottom);
  pen.LineTo(r.left, r.bottom);
  pen.LineTo(r.left, r.top);
}

void DrawPatternPolyline(IDrawDevice& dc, const POINT* points, int32_t count, int32_t code, int32_t scale) {
  if (!points || count <= 0) return;
  PatternPen pen(dc);
  pen.SetPattern(code, scale);
  pen.MoveTo(points[0].x, points[0].y);
  for (int32_t i = 1; i < count; ++i) pen.LineTo(points[i].x, points[i].y);
}

namespace {

POINT Components(int32_t dx, int32_t dy, int32_t length) {
  return {FixedCosScale(dx, dy, length), FixedSinScale(dx, dy, length)};
}

// The wings lie at right angles to the line, each size units from the base, so the head is twice
// as wide as it is long. The fill comes first so that the strokes stay on top.
void DrawOneHead(IDrawDevice& dc, POINT tip, POINT base, int32_t dx, int32_t dy, int32_t size, uint32_t flags,
                 HBRUSH brush) {
  const POINT across = Components(-dy, dx, size);
  const POINT w1{base.x - across.x, base.y - across.y};
  const POINT w2{base.x + across.x, base.y + across.y};
  if (brush) {
    ScopedBrush selected(dc, brush);
    const POINT triangle[3] = {tip, w1, w2};
    dc.Polygon(triangle, 3);
  }
  dc.MoveTo(w1.x, w1.y);
  dc.LineTo(tip.x, tip.y);
  dc.LineTo(w2.x, w2.y);
  if (flags & kArrowClosed) dc.LineTo(w1.x, w1.y);
}

}  // namespace

// The direction comes from the end point and its neighbour, so these two must differ. For a level
// line ending at (100, 50) with size 6, the tip is (100, 50) and the base (94, 50); with
// kArrowBeyondEnd they become (106, 50) and (100, 50).
void DrawArrowHead(IDrawDevice& dc, int32_t count, const POINT* points, uint32_t flags, HBRUSH brush) {
  if (!points || count < 2) return;
  const int32_t size = static_cast<int32_t>(flags & kArrowSizeMask);
  const POINT from = (flags & kArrowAtStart) ? points[1] : points[count - 2];
  const POINT end = (flags & kArrowAtStart) ? points[0] : points[count - 1];
  const int32_t dx = end.x - from.x, dy = end.y - from.y;
  const POINT along = Components(dx, dy, size);
  POINT tip = end, base{end.x - along.x, end.y - along.y};
  if (flags & kArrowBeyondEnd) {
    tip = {end.x + along.x, end.y + along.y};
    base = end;
  }
  DrawOneHead(dc, tip, base, dx, dy, size, flags, brush);
  // The second head is shifted back by one head length, so its tip touches the base of the first.
  if (flags & kArrowDouble) {
    const POINT back{tip.x - base.x, tip.y - base.y};
    DrawOneHead(dc, {tip.x - back.x, tip.y - back.y}, {base.x - back.x, base.y - back.y}, dx, dy, size, flags,
                brush);
  }
}

void DrawArrowStyle(IDrawDevice& dc, int32_t style, COLORREF colour, int32_t count, const POINT* points,
                    uint32_t flags) {
  switch (style) {
    case 2: DrawArrowHead(dc, count, points, flags | kArrowDouble, nullptr); break;
    case 3: DrawArrowHead(dc, count, points, flags | kArrowClosed, GetCachedBrush(colour)); break;
    case 4: DrawArrowHead(dc, count, points, flags | kArrowClosed, GetStockObjects().whiteBrush); break;
    default: DrawArrowHead(dc, count, points, flags, nullptr); break;
  }
}

// The head sits at x2 and points away from x1, so x2 below x1 turns it left. The pen stays
// selected while the head is drawn, since its outline uses the same pen.
void DrawArrowLine(IDrawDevice& dc, int32_t style, COLORREF colour, int32_t x1, int32_t x2, int32_t y) {
  if (style <= 0) return;
  const COLORREF c = ContrastWithBackground(dc, colour);
  ScopedPen pen(dc, GetCachedPen(c, 3));
  dc.MoveTo(x1, y);
  dc.LineTo(x2, y);
  const POINT points[2] = {{x1, y}, {x2, y}};
  DrawArrowStyle(dc, style, c, 2, points, 6);
}

void DrawPatternSample(IDrawDevice& dc, int32_t code, COLORREF colour, int32_t x1, int32_t x2, int32_t y) {
  ScopedPen pen(dc, GetCachedPen(ContrastWithBackground(dc, colour), 3));
  const POINT points[2] = {{x1, y}, {x2, y}};
  DrawPatternPolyline(dc, points, 2, code, 3);
}

// Drops only a point equal to the one just before it, so a path may still return to an earlier
// place. A null start, end or points adds nothing.
std::vector<POINT> CleanPath(const POINT* points, int32_t count, const POINT* start, const POINT* end) {
  std::vector<POINT> out;
  auto add = [&out](POINT p) {
    if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
  };
  if (start) add(*start);
  for (int32_t i = 0; points && i < count; ++i) add(points[i]);
  if (end) add(*end);
  return out;
}

// Spacing starts afresh at each segment, and neither end of a segment gets a tick: a length of 90
// with spacing 30 has ticks at 30 and 60. Each tick reaches halfLength to both sides.
void DrawTicks(IDrawDevice& dc, int32_t spacing, int32_t halfLength, const POINT* points, int32_t count) {
  if (spacing < 1 || !points) return;
  for (int32_t i = 1; i < count; ++i) {
    const POINT a = points[i - 1], b = points[i];
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) continue;
    const POINT s = Components(dx, dy, spacing);
    const POINT h = Components(dx, dy, halfLength);
    auto stroke = [&dc, h](int32_t x, int32_t y) {
      dc.MoveTo(x + h.y, y - h.x);
      dc.LineTo(x - h.y, y + h.x);
    };
    if (std::abs(dy) < std::abs(dx)) {
      // A step rounded to nothing would never reach the end of the segment.
      if (s.x == 0) continue;
      for (int64_t k = 1;; ++k) {
        const int64_t x = a.x + k * s.x;
        if (dx > 0 ? x >= b.x : x <= b.x) break;
        // Worked out from the segment's start each time, so rounding doesn't add up; the product
        // is formed in 64 bits because it can outgrow 32.
        const int64_t y = a.y + (k * s.x * dy) / dx;
        stroke(static_cast<int32_t>(x), static_cast<int32_t>(y));
      }
    } else {
      if (s.y == 0) continue;
      for (int64_t k = 1;; ++k) {
        const int64_t y = a.y + k * s.y;
        if (dy > 0 ? y >= b.y : y <= b.y) break;
        const int64_t x = a.x + ((y - a.y) * dx) / dy;
        stroke(static_cast<int32_t>(x), static_cast<int32_t>(y));
      }
    }
  }
}
