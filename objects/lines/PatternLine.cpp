/*
 * Draws dashed lines, arrow heads, ticks and zigzags on a device, and does the path geometry that
 * goes with them: offsetting, splitting and clipping. A PatternPen holds the pattern, the current
 * segment and the units left in it; MoveTo resets that phase and LineTo carries it on, so a
 * polyline must go through one pen for its dashes to run round corners. The shapes turn a distance
 * along or across a direction into whole x and y units with the Components helper.
 */
#include "objects/lines/PatternLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/FixedDirection.h"
#include "objects/lines/ColorValue.h"

// With scale 3, a is 4: code 1 gives 4, 4 and code 9 gives 4, 8, 1, 8, since g doubles from code 8
// up. gapOut is filled for an unknown code too.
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
  // Each list has an even count, so odd indexes are gaps even after the index wraps to 0; LineTo
  // tells dash from gap by that parity alone.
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

int32_t PatternPen::SetPattern(int32_t code, int32_t scale) {
  int32_t g = 0;
  const LinePattern p = MakeLinePattern(code, scale, &g);
  // The count of -1 for an unknown code must not reach m_pattern, because LineTo takes indexes
  // modulo the count. The phase restarts either way.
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

namespace {

// A line that runs this many steps is walked only where it can be seen: a
// file may draw lines across the whole coordinate range, four billion steps.
constexpr int64_t kWalkAllUpTo = 4096;
// How far outside the visible box the walk starts and stops: wider than any
// pen, so the dashes there are never seen.
constexpr int64_t kWalkMargin = 64;

// The steps k in [first, last] whose coordinate start + sign * k lies within
// [lo, hi].
void Within(int64_t start, int64_t sign, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
  // Going down, start - k <= hi gives k >= start - hi. With start 100, sign -1 and a range of 10
  // to 70, k is cut to 30 to 90.
  if (sign > 0) {
    first = std::max(first, lo - start);
    last = std::min(last, hi - start);
  } else if (sign < 0) {
    first = std::max(first, start - hi);
    last = std::min(last, start - lo);
  } else if (start < lo || start > hi) {
    last = first - 1;
  }
}

}  // namespace

// Leaves the same segment and remainder as that many rounds of the loop in LineTo. With lengths 4,
// 4 at the start of a dash, Skip(10) uses up the dash, leaves 6, passes the gap, leaves 2, and
// ends with 2 units of the next dash remaining.
void PatternPen::Skip(int64_t steps) noexcept {
  if (m_pattern.count <= 0 || steps <= 0) return;
  if (steps < m_remaining) {
    m_remaining -= static_cast<int32_t>(steps);
    return;
  }
  steps -= m_remaining;
  LoadSegment((m_segment + 1) % m_pattern.count);
  int64_t period = 0;
  for (int32_t i = 0; i < m_pattern.count; ++i) period += m_pattern.lengths[static_cast<size_t>(i)];
  // Whole periods can be dropped only from the start of a segment, where a full round comes back
  // to the same state. This keeps the loop below under one round, however long the line.
  steps %= period;
  while (steps >= m_remaining) {
    steps -= m_remaining;
    LoadSegment((m_segment + 1) % m_pattern.count);
  }
  m_remaining -= static_cast<int32_t>(steps);
}

void PatternPen::LineTo(int32_t x, int32_t y) {
  if (m_pattern.count == 0) {
    m_dc.LineTo(x, y);
    m_current = {x, y};
    return;
  }
  // Differences of coordinates at opposite edges of the range take 33 bits.
  const int64_t dx = int64_t{x} - m_current.x, dy = int64_t{y} - m_current.y;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
  const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int64_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
  const int64_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  // The point k steps along: the major coordinate moves every step, the
  // minor one each time the error falls below 1, floor(k * minor / steps)
  // times in all.
  const POINT start = m_current;
  const auto minorSteps = [&](int64_t k) {
    // Both factors can come near 2^32, so the product may not fit 64 bits. The maximum with 1
    // covers a line of no length, where steps is 0.
    return static_cast<int64_t>(static_cast<__int128>(k) * minor / std::max<int64_t>(steps, 1));
  };
  const auto pointAt = [&](int64_t k) {
    const int64_t m = minorSteps(k);
    return xMajor ? POINT{static_cast<int32_t>(start.x + sx * k), static_cast<int32_t>(start.y + sy * m)}
                  : POINT{static_cast<int32_t>(start.x + sx * m), static_cast<int32_t>(start.y + sy * k)};
  };
  int64_t first = 1, last = steps;
  RECT box{};
  if (steps > kWalkAllUpTo && m_dc.GetClipBox(box) != 0) {
    // The steps near the visible box: exact along the major axis, along the
    // minor one within a step of the line's slope.
    const int64_t left = int64_t{box.left} - kWalkMargin, right = int64_t{box.right} + kWalkMargin;
    const int64_t top = int64_t{box.top} - kWalkMargin, bottom = int64_t{box.bottom} + kWalkMargin;
    const int64_t majorStart = xMajor ? start.x : start.y, majorSign = xMajor ? sx : sy;
    Within(majorStart, majorSign, xMajor ? left : top, xMajor ? right : bottom, first, last);
    if (minor > 0) {
      const int64_t minorStart = xMajor ? start.y : start.x, minorSign = xMajor ? sy : sx;
      int64_t lo = 0, hi = 0;
      // m(k) within [lo, hi] for the minor coordinate to be near the box.
      const int64_t a = xMajor ? top : left, b = xMajor ? bottom : right;
      if (minorSign > 0) lo = a - minorStart, hi = b - minorStart;
      else lo = minorStart - b, hi = minorStart - a;
      lo = std::max<int64_t>(lo, 0);
      if (hi < lo) {
        last = first - 1;
      } else {
        // Inverts m = floor(k * minor / steps). The upper bound uses hi + 1 because m stays at hi
        // until just before the next minor step; the extra step on either side makes up for the
        // division rounding down.
        const auto stepsFor = [&](int64_t m) {
          return static_cast<int64_t>(static_cast<__int128>(m) * steps / minor);
        };
        first = std::max(first, stepsFor(lo) - 1);
        last = std::min(last, stepsFor(hi + 1) + 1);
      }
    } else if (!(xMajor ? (start.y >= top && start.y <= bottom) : (start.x >= left && start.x <= right))) {
      last = first - 1;
    }
    first = std::max<int64_t>(first, 1);
    if (last < first) {
      // Nothing of it can be seen.
      Skip(steps);
      m_dc.MoveTo(x, y);
      m_current = {x, y};
      return;
    }
    if (first > 1) {
      Skip(first - 1);
      const POINT from = pointAt(first - 1);
      m_dc.MoveTo(from.x, from.y);
    }
  }
  // After each round error lies between 1 and steps. For dx 10 and dy 4 it goes 10, 6, 2, then -2,
  // which moves y and becomes 8; y next moves at step 5, as floor(5 * 4 / 10) = 2 says.
  int64_t error = steps;
  // A walk that starts late takes up the error the skipped steps would have left, so its dashes
  // fall on the same points as in a full walk.
  if (first > 1) error -= static_cast<int64_t>(static_cast<__int128>(first - 1) * minor % steps);
  POINT p = pointAt(first - 1);
  for (int64_t step = first; step <= last; ++step) {
    if (xMajor) p.x = static_cast<int32_t>(p.x + sx);
    else p.y = static_cast<int32_t>(p.y + sy);
    error -= minor;
    if (error < 1) {
      if (xMajor) p.y = static_cast<int32_t>(p.y + sy);
      else p.x = static_cast<int32_t>(p.x + sx);
      error += steps;
    }
    if (--m_remaining > 0) continue;
    LoadSegment((m_segment + 1) % m_pattern.count);
    if (m_segment & 1) m_dc.LineTo(p.x, p.y);  // a gap begins: the dash so far
    else m_dc.MoveTo(p.x, p.y);                // a dash begins
    // The pattern changed exactly at the end point and the device call for it is already made;
    // going on would add a dash of no length when a new one has just begun.
    if (step == steps) {
      m_current = {x, y};
      return;
    }
  }
  // Past the visible part the rest of the line is never seen: its pattern
  // moves on and a dash under way runs straight to the end.
  if (last < steps) Skip(steps - last);
  // A line walked to its end inside a gap leaves the device behind at an earlier point. m_current
  // holds the true end, and the next dash begins with its own MoveTo.
  if (!(m_segment & 1)) m_dc.LineTo(x, y);
  else if (last < steps) m_dc.MoveTo(x, y);
  m_current = {x, y};
}

void DrawPatternRect(PatternPen& pen, const RECT& r) {
  pen.MoveTo(r.left, r.top);
  pen.LineTo(r.right, r.top);
  pen.LineTo(r.right, r.bottom);
  pen.LineTo(r.left, r.bottom);
  pen.LineTo(r.left, r.top);
}

void DrawPatternPolyline(IDrawDevice& dc, const POINT* points, int32_t count, int32_t code, int32_t scale) {
  if (!points || count <= 0) return;
  // The pen is new, so each call starts with a full first dash, and a code that MakeLinePattern
  // does not know draws solid.
  PatternPen pen(dc);
  pen.SetPattern(code, scale);
  pen.MoveTo(points[0].x, points[0].y);
  for (int32_t i = 1; i < count; ++i) pen.LineTo(points[i].x, points[i].y);
}

namespace {

POINT Components(int32_t dx, int32_t dy, int32_t length) {
  return {FixedCosScale(dx, dy, length), FixedSinScale(dx, dy, length)};
}

int32_t Mid(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

// The wings stand size units to either side of base, so a head is twice as wide as it is deep.
// With tip (100, 0), base (94, 0) and size 6 they are (94, -6) and (94, 6). The strokes follow the
// fill so that the outline stays on top.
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

void DrawArrowHead(IDrawDevice& dc, int32_t count, const POINT* points, uint32_t flags, HBRUSH brush) {
  if (!points || count < 2) return;
  const int32_t size = static_cast<int32_t>(flags & kArrowSizeMask);
  const POINT from = (flags & kArrowAtStart) ? points[1] : points[count - 2];
  const POINT end = (flags & kArrowAtStart) ? points[0] : points[count - 1];
  const int32_t dx = end.x - from.x, dy = end.y - from.y;
  const POINT along = Components(dx, dy, size);
  POINT tip = end, base{end.x - along.x, end.y - along.y};
  // With the end at (100, 0) and size 6, a head pointing right spans x 94 to 100; with this flag
  // it spans 100 to 106.
  if (flags & kArrowBeyondEnd) {
    tip = {end.x + along.x, end.y + along.y};
    base = end;
  }
  DrawOneHead(dc, tip, base, dx, dy, size, flags, brush);
  if (flags & kArrowDouble) {
    // back is the depth of one head, so the second tip lands on the first base: 94 to 100, then 88
    // to 94.
    const POINT back{tip.x - base.x, tip.y - base.y};
    DrawOneHead(dc, {tip.x - back.x, tip.y - back.y}, {base.x - back.x, base.y - back.y}, dx, dy, size, flags,
                brush);
  }
}

// The style adds to the caller's flags and removes none. The brushes come from the cache and the
// stock objects and are not deleted here. Style 0 draws an open head, though DrawArrowLine draws
// nothing for it.
void DrawArrowStyle(IDrawDevice& dc, int32_t style, COLORREF colour, int32_t count, const POINT* points,
                    uint32_t flags) {
  switch (style) {
    case 2: DrawArrowHead(dc, count, points, flags | kArrowDouble, nullptr); break;
    case 3: DrawArrowHead(dc, count, points, flags | kArrowClosed, GetCachedBrush(colour)); break;
    case 4: DrawArrowHead(dc, count, points, flags | kArrowClosed, GetStockObjects().whiteBrush); break;
    default: DrawArrowHead(dc, count, points, flags, nullptr); break;
  }
}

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

// Each segment starts its count anew. From (0, 0) to (10, 0) with spacing 4 and halfLength 3, the
// ticks stand at x 4 and 8, each from y -3 to 3.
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
      // A step of 0 along the major axis would never reach the segment's end.
      if (s.x == 0) continue;
      for (int64_t k = 1;; ++k) {
        const int64_t x = a.x + k * s.x;
        if (dx > 0 ? x >= b.x : x <= b.x) break;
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

// --- directions and paths ---------------------------------------------------

void LineDirection::Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
  point = {x2, y2};
  step = {x2 - x1, y2 - y1};
  steep = std::abs(step.y) >= std::abs(step.x);
}

void LineDirection::Advance(int32_t x, int32_t y) noexcept { Set(point.x, point.y, x, y); }

void LineDirection::Rotate() noexcept {
  step = {step.y, -step.x};
  steep = !steep;
}

POINT LineDirection::Components(int32_t distance) const noexcept { return ::Components(step.x, step.y, distance); }

POINT LineDirection::PointAt(int32_t x, int32_t y, int32_t distance) const noexcept {
  const POINT c = Components(distance);
  return {x + c.x, y + c.y};
}

void LineDirection::StepAlong(int32_t distance) noexcept { point = PointAt(point.x, point.y, distance); }

// Moves by (-c.y, c.x), which with y down is to the right of travel for a positive distance:
// heading right, 5 adds 5 to y. Rotate turns the other way.
void LineDirection::StepAcross(int32_t distance) noexcept {
  const POINT c = Components(distance);
  point.y += c.x;
  point.x -= c.y;
}

// t is not limited, so the crossing may lie outside both steps. From (0, 0) along (10, 0) against
// (4, 5) along (0, 2), cross is 20, t is 8 / 20 = 0.4 and the crossing is (4, 0). A zero step also
// makes cross 0; on false, out is left as it was.
bool LineDirection::Intersect(POINT& out, const LineDirection& other) const noexcept {
  const double dx = step.x, dy = step.y, ex = other.step.x, ey = other.step.y;
  const double cross = dx * ey - dy * ex;
  if (cross == 0) return false;
  const double qx = static_cast<double>(other.point.x) - point.x, qy = static_cast<double>(other.point.y) - point.y;
  const double t = (qx * ey - qy * ex) / cross;
  const double x = point.x + t * dx, y = point.y + t * dy;
  // Nearly parallel lines can cross very far off; the bound keeps the rounded result within
  // int32_t.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2e9 || std::fabs(y) > 2e9) return false;
  out = {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
  return true;
}

OffsetSides OffsetPath(int32_t distance, const POINT* points, int32_t count, const POINT* start, const POINT* end) {
  OffsetSides out;
  out.path = CleanPath(points, count, start, end);
  const size_t n = out.path.size();
  if (n < 2) {
    out.path.clear();
    return out;
  }
  const std::vector<POINT>& c = out.path;
  auto across = [&c, distance](size_t i) {  // the offset of segment i to side A
    const int32_t dx = c[i + 1].x - c[i].x, dy = c[i + 1].y - c[i].y;
    return Components(dy, -dx, distance);
  };
  POINT off = across(0);
  out.sideA.push_back({c[0].x + off.x, c[0].y + off.y});
  out.sideB.push_back({c[0].x - off.x, c[0].y - off.y});
  for (size_t i = 1; i + 1 < n; ++i) {
    const POINT next = across(i);
    // A corner is where the offset lines before and after it meet. For (0, 0), (10, 0), (10, 10)
    // at distance 3, side A turns at (13, -3) and side B at (7, 3). Where the path runs straight
    // on there is no crossing, and the corner's own offset is used.
    auto side = [&](const POINT& previous, int sign) {
      LineDirection before, after;
      before.point = previous;
      before.step = {c[i].x - c[i - 1].x, c[i].y - c[i - 1].y};
      after.point = {c[i].x + sign * next.x, c[i].y + sign * next.y};
      after.step = {c[i + 1].x - c[i].x, c[i + 1].y - c[i].y};
      POINT p{};
      if (!before.Intersect(p, after)) p = after.point;
      return p;
    };
    POINT a = side(out.sideA.back(), 1);
    POINT b = side(out.sideB.back(), -1);
    const int64_t ux = static_cast<int64_t>(a.x) - out.sideB.back().x, uy = static_cast<int64_t>(a.y) - out.sideB.back().y;
    const int64_t vx = static_cast<int64_t>(b.x) - out.sideA.back().x, vy = static_cast<int64_t>(b.y) - out.sideA.back().y;
    // The lines from each side's last point to the other side's new one normally cross as
    // diagonals. If they are parallel, the new points have changed sides: (0, 0), (10, 0), (0, 0)
    // at distance 3 gives a = (10, 3) and b = (10, -3), and the swap puts a back level with side
    // A's start at y -3.
    if (ux * vy - uy * vx == 0) std::swap(a, b);
    out.sideA.push_back(a);
    out.sideB.push_back(b);
  }
  off = across(n - 2);
  out.sideA.push_back({c[n - 1].x + off.x, c[n - 1].y + off.y});
  out.sideB.push_back({c[n - 1].x - off.x, c[n - 1].y - off.y});
  return out;
}

// Strokes end on the two sides by turns, each side advancing by a. With a = 8 the first lead is 6,
// so the first end on B lies 8 - 6 = 2 along. The cursor on A starts 6 - 4 = 2 behind, so its
// first end lies 6 along, and the next two ends at 10 and 14.
void DrawZigZag(IDrawDevice& dc, int32_t a, const std::vector<POINT>& sideA, const std::vector<POINT>& sideB) {
  const size_t n = std::min(sideA.size(), sideB.size());
  if (a < 1 || n == 0) return;
  const std::vector<POINT>* sides[2] = {&sideA, &sideB};
  dc.MoveTo(Mid(sideA[0].x, sideB[0].x), Mid(sideA[0].y, sideB[0].y));
  int turn = 1;  // B first
  bool first = true;
  for (size_t i = 1; i < n; ++i) {
    const std::vector<POINT>& t = *sides[turn];
    const std::vector<POINT>& o = *sides[1 - turn];
    const int32_t dx = t[i].x - t[i - 1].x, dy = t[i].y - t[i - 1].y;
    if (dx == 0 && dy == 0) continue;
    const bool flat = std::abs(dy) < std::abs(dx);
    auto major = [flat](POINT p) { return flat ? p.x : p.y; };
    const int32_t lo = std::max(std::min(major(t[i - 1]), major(t[i])), std::min(major(o[i - 1]), major(o[i])));
    const int32_t hi = std::min(std::max(major(t[i - 1]), major(t[i])), std::max(major(o[i - 1]), major(o[i])));
    const int32_t lead = first ? (3 * a) / 4 : a;
    first = false;
    const POINT u = Components(dx, dy, a);
    POINT cursor[2];
    const POINT back = Components(dx, dy, lead);
    cursor[turn] = {t[i - 1].x - back.x, t[i - 1].y - back.y};
    {
      const POINT half = Components(dx, dy, lead - a / 2);
      LineDirection across, line;
      across.point = {t[i - 1].x - half.x, t[i - 1].y - half.y};
      across.step = {-dy, dx};
      line.point = o[i - 1];
      line.step = {o[i].x - o[i - 1].x, o[i].y - o[i - 1].y};
      // The other side's segment can shrink to a point at a corner. Without a direction borrowed
      // from this side, Intersect would find no crossing.
      if (line.step.x == 0 && line.step.y == 0) line.step = {dx, dy};
      if (!across.Intersect(cursor[1 - turn], line)) cursor[1 - turn] = across.point;
    }
    const std::vector<POINT>* lines[2] = {sides[0], sides[1]};
    for (int strokes = 0;; ++strokes) {
      POINT p = cursor[turn];
      const POINT base = (*lines[turn])[i - 1];
      if (flat) {
        p.x += u.x;
        p.y = static_cast<int32_t>(base.y + (static_cast<int64_t>(p.x) - base.x) * dy / dx);
      } else {
        p.y += u.y;
        p.x = static_cast<int32_t>(base.x + (static_cast<int64_t>(p.y) - base.y) * dx / dy);
      }
      const int32_t m = major(p);
      // The first three strokes are drawn even outside the window, so a short segment still gets
      // some. On leaving, turn keeps the side that is due, and the next segment starts with it.
      if ((m < lo || m > hi) && strokes >= 3) break;
      if (strokes > 1000000) break;  // a degenerate window cannot run away
      dc.LineTo(p.x, p.y);
      cursor[turn] = p;
      turn = 1 - turn;
    }
  }
}

bool SplitPath(PathSplit& out, const POINT* points, int32_t count, int32_t position, int32_t gap, int32_t halfWidth) {
  out = PathSplit{};
  if (!points || count < 2) return false;
  std::vector<int64_t> lengths;
  int64_t total = 0;
  for (int32_t i = 1; i < count; ++i) {
    const double dx = static_cast<double>(points[i].x) - points[i - 1].x;
    const double dy = static_cast<double>(points[i].y) - points[i - 1].y;
    lengths.push_back(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
    total += lengths.back();
  }
  if (total <= 0) return false;
  // Position 7500 on (0, 0), (100, 0), (100, 100) gives at = 150 of 200. The first segment is
  // passed, before becomes 100, and the split lies 50 into the second, at (100, 50); a gap of 10
  // puts S at (100, 40) and E at (100, 60). A position exactly on a joint stays on the earlier
  // segment.
  const int64_t at = static_cast<int64_t>(static_cast<double>(position) * static_cast<double>(total) * 0.0001);
  int32_t k = 0;
  int64_t before = 0;
  while (k < count - 2 && before + lengths[static_cast<size_t>(k)] < at) before += lengths[static_cast<size_t>(k++)];
  while (k < count - 2 && lengths[static_cast<size_t>(k)] == 0) ++k;
  const POINT a0 = points[k], a1 = points[k + 1];
  const int32_t dx = a1.x - a0.x, dy = a1.y - a0.y;
  const POINT along = Components(dx, dy, static_cast<int32_t>(std::clamp<int64_t>(at - before, INT32_MIN, INT32_MAX)));
  out.direction = {dx, dy};
  out.split = {a0.x + along.x, a0.y + along.y};
  const POINT g = Components(dx, dy, gap);
  out.gapStart = {out.split.x - g.x, out.split.y - g.y};
  out.gapEnd = {out.split.x + g.x, out.split.y + g.y};
  const POINT w = Components(-dy, dx, halfWidth);
  const POINT& s = out.gapStart;
  const POINT& e = out.gapEnd;
  out.corners[0] = {s.x - w.x, s.y - w.y};
  out.corners[1] = {s.x + w.x, s.y + w.y};
  out.corners[2] = {e.x + w.x, e.y + w.y};
  out.corners[3] = {e.x - w.x, e.y - w.y};
  // Corners 0 and 2 are opposite ones, so these are the edges of an upright box through them. An
  // end of the split segment that lies inside it is left out, since the line would otherwise
  // double back under the symbol.
  const int32_t left = std::min(out.corners[0].x, out.corners[2].x), right = std::max(out.corners[0].x, out.corners[2].x);
  const int32_t top = std::min(out.corners[0].y, out.corners[2].y), bottom = std::max(out.corners[0].y, out.corners[2].y);
  auto outside = [&](POINT p) { return p.x < left || p.x > right || p.y < top || p.y > bottom; };
  for (int32_t i = 0; i < k; ++i) out.before.push_back(points[i]);
  if (outside(a0)) out.before.push_back(a0);
  out.before.push_back(s);
  out.after.push_back(e);
  if (outside(a1)) out.after.push_back(a1);
  for (int32_t i = k + 2; i < count; ++i) out.after.push_back(points[i]);
  return true;
}

int32_t ClipPathEnd(std::vector<POINT>& points, const RECT& r, uint32_t flags) {
  const bool fromStart = (flags & kClipFromStart) != 0;
  // Reversed, the start is handled as an end; the second reverse restores the caller's order.
  if (fromStart) std::reverse(points.begin(), points.end());
  auto inside = [&r](POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  int32_t n = static_cast<int32_t>(points.size());
  int32_t j = n - 1;
  while (j >= 0 && inside(points[static_cast<size_t>(j)])) --j;
  if (j < 0) {
    points.clear();
  } else if (j < n - 1) {
    const int32_t grow = static_cast<int32_t>(flags & 0xFF);
    const RECT g{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
    const POINT a = points[static_cast<size_t>(j)], b = points[static_cast<size_t>(j + 1)];
    // The segment from the outside point enters the grown rectangle where
    // the later of its vertical and horizontal edge crossings lies.
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    // t is the share of the way from a to b. For a box from (100, 0) to (200, 100) grown by 5,
    // with a = (0, 50) and b = (150, 50), t is 95 / 150 and the new end is (95, 50). If a already
    // lies in the grown box, t stays 0 and the new end falls on a.
    double t = 0;
    if (dx != 0 && (a.x < g.left || a.x > g.right)) t = std::max(t, ((a.x < g.left ? g.left : g.right) - a.x) / dx);
    if (dy != 0 && (a.y < g.top || a.y > g.bottom)) t = std::max(t, ((a.y < g.top ? g.top : g.bottom) - a.y) / dy);
    t = std::clamp(t, 0.0, 1.0);
    points.resize(static_cast<size_t>(j + 2));
    points.back() = {static_cast<int32_t>(std::lround(a.x + t * dx)), static_cast<int32_t>(std::lround(a.y + t * dy))};
  }
  if (fromStart) std::reverse(points.begin(), points.end());
  return static_cast<int32_t>(points.size());
}
