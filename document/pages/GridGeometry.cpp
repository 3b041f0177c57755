/*
 * Snaps coordinates to a grid of five units, tests points against line segments and adjusts
 * rectangles. Most functions are pure; the two snap switches are the only shared state, and of the
 * functions here only SnapPointToSegment consults them, so the other snapping functions work
 * regardless of the switches. Intermediate sums are widened to 64 or 128 bits, and results that
 * could leave the 32-bit range are clamped.
 */
#include "document/pages/GridGeometry.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "foundation/drawing/Geometry.h"

namespace {

// Read by report workers that lay out pages, written by the user-interface
// thread: atomics, so a read never tears.
std::atomic<bool> g_snapOption{false};
std::atomic<bool> g_snapToggle{false};

// Floor division for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }


}  // namespace

POINT GetGridStep() { return {kGridStep, kGridStep}; }

// Rounds the magnitude and puts the sign back, which makes it symmetric about zero: 7 gives (14 +
// 5) / 10 = 1 step, so 5; 8 gives 10 and -8 gives -10. A step of zero or less returns v unchanged.
int32_t NearestMultiple(int32_t v, int32_t step) {
  if (step <= 0) return v;
  const int64_t magnitude = std::llabs(static_cast<int64_t>(v));
  const int64_t snapped = (2 * magnitude + step) / (2 * static_cast<int64_t>(step)) * step;
  return ClampToInt32(v < 0 ? -snapped : snapped);
}

int32_t SnapToGrid(int32_t v) { return NearestMultiple(v, kGridStep); }

// Rounding up is floor division of the negated value, negated again: 7 becomes 10 and -7 becomes
// -5.
int32_t CeilToGrid(int32_t v) { return ClampToInt32(-FloorDiv(-static_cast<int64_t>(v), kGridStep) * kGridStep); }

POINT SnapPointToGrid(int32_t x, int32_t y) { return {SnapToGrid(x), SnapToGrid(y)}; }

POINT SnapPointToGridInRect(int32_t x, int32_t y, const RECT* rect) {
  POINT p = SnapPointToGrid(x, y);
  if (rect) {
    // Each axis is decided alone. With left 0 and right 14, x = 13 would snap to 15, so 13 stays,
    // while y may still snap.
    if (p.x < rect->left || p.x >= rect->right) p.x = x;
    if (p.y < rect->top || p.y >= rect->bottom) p.y = y;
  }
  return p;
}

int32_t SnapToNear(int32_t v, int32_t reference) {
  return std::llabs(static_cast<int64_t>(v) - reference) <= kGridStep ? reference : v;
}

void SetSnapOption(bool on) { g_snapOption.store(on, std::memory_order_relaxed); }
void SetSnapToggle(bool on) { g_snapToggle.store(on, std::memory_order_relaxed); }
// Relaxed order is enough because the switches stand for themselves and announce no other data.
// Equal values, both on included, mean no snapping.
bool IsSnapActive() { return g_snapOption.load(std::memory_order_relaxed) != g_snapToggle.load(std::memory_order_relaxed); }

bool HitTestSegment(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t px = x, py = y;
  const int64_t lox = std::min(x1, x2), hix = std::max(x1, x2);
  const int64_t loy = std::min(y1, y2), hiy = std::max(y1, y2);
  // Along an axis-parallel segment the ends get no tolerance, only the distance across it does. A
  // segment of zero length is handled here too, which keeps zero spans out of the divisions below.
  if (x1 == x2) return std::llabs(px - x1) <= kSegmentHitTolerance && py >= loy && py <= hiy;
  if (y1 == y2) return std::llabs(py - y1) <= kSegmentHitTolerance && px >= lox && px <= hix;
  if (px < lox - kSegmentHitTolerance || px > hix + kSegmentHitTolerance || py < loy - kSegmentHitTolerance ||
      py > hiy + kSegmentHitTolerance) {
    return false;
  }
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  // Measured across the flatter axis, where a unit of distance along the
  // segment moves the other coordinate least.
  // The products of two 33-bit spans need more than 64 bits.
  using Wide = __int128;
  // dx cannot be zero here, as equal x values returned earlier. From (0,0) to (10,4), px = 5 gives
  // onY = 5 * 4 / 10 = 2, and py may differ from that by up to 6.
  if (std::llabs(dx) >= std::llabs(dy)) {
    const Wide onY = y1 + static_cast<Wide>(px - x1) * dy / dx;
    const Wide off = py - onY;
    return off <= kSlopedHitTolerance && off >= -kSlopedHitTolerance;
  }
  const Wide onX = x1 + static_cast<Wide>(py - y1) * dx / dy;
  const Wide off = px - onX;
  return off <= kSlopedHitTolerance && off >= -kSlopedHitTolerance;
}

bool SnapPointToSegment(POINT& point, int32_t x1, int32_t x2, int32_t y) {
  if (!HitTestSegment(point.x, point.y, x1, y, x2, y)) return false;
  if (IsSnapActive()) {
    // The rectangle has no height, so no y lies inside it and the point's own y is kept; only x
    // snaps. For a segment from 0 to 20 at y = 12, (8,14) becomes (10,14).
    const RECT segment{std::min(x1, x2), y, std::max(x1, x2), y};
    point = SnapPointToGridInRect(point.x, point.y, &segment);
  }
  return true;
}

POINT MostFrequentGridOffset(const std::vector<POINT>& points) {
  int counts[kGridStep][kGridStep] = {};
  for (const POINT& p : points) {
    // Floor division keeps the offset within 0 to 4 for negative coordinates too, as the array
    // index requires: -3 gives -3 + 5 = 2.
    const int64_t ox = static_cast<int64_t>(p.x) - FloorDiv(p.x, kGridStep) * kGridStep;
    const int64_t oy = static_cast<int64_t>(p.y) - FloorDiv(p.y, kGridStep) * kGridStep;
    ++counts[ox][oy];
  }
  int bestX = 0, bestY = 0;
  for (int ox = 0; ox < kGridStep; ++ox) {
    for (int oy = 0; oy < kGridStep; ++oy) {
      // The strict comparison keeps the first of equally frequent pairs; with no points at all the
      // pair stays (0,0) and the move is zero.
      if (counts[ox][oy] > counts[bestX][bestY]) bestX = ox, bestY = oy;
    }
  }
  // The nearer grid line: an offset past the middle moves up to the next.
  auto move = [](int offset) { return offset * 2 > kGridStep ? kGridStep - offset : -offset; };
  // An offset of 2 moves by -2, an offset of 3 by +2.
  return {move(bestX), move(bestY)};
}

RECT NormalizedRect(RECT rect) {
  // A reversed edge is pulled onto its opposite, giving an empty rectangle; the edges are not
  // swapped.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  return rect;
}

POINT ClampPointToRect(const RECT& rect, POINT point, POINT* snapped) {
  // std::clamp requires the lower bound not to exceed the upper, so the rectangle is normalised
  // first. The clamped point may lie on the right or bottom edge itself.
  const RECT r = NormalizedRect(rect);
  point.x = std::clamp(point.x, r.left, r.right);
  point.y = std::clamp(point.y, r.top, r.bottom);
  if (snapped) *snapped = SnapPointToGridInRect(point.x, point.y, &r);
  return point;
}

void RaiseLeft(RECT& rect, int32_t v) { rect.left = std::max(rect.left, v); }
void RaiseTop(RECT& rect, int32_t v) { rect.top = std::max(rect.top, v); }
void LowerRight(RECT& rect, int32_t v) { rect.right = std::min(rect.right, v); }
void LowerBottom(RECT& rect, int32_t v) { rect.bottom = std::min(rect.bottom, v); }

// Even the full width, 2000000000, still fits in 32 bits.
RECT UnboundedRect() { return {-kUnboundedCoordinate, -kUnboundedCoordinate, kUnboundedCoordinate, kUnboundedCoordinate}; }

namespace {

// Grown in 64 bits: the bounds of an object a file placed at the edge of the
// coordinates stop there.
RECT Grown(const RECT& rect, int32_t before, int32_t after) {
  return {ClampToInt32(int64_t{rect.left} - before), ClampToInt32(int64_t{rect.top} - before),
          ClampToInt32(int64_t{rect.right} + after), ClampToInt32(int64_t{rect.bottom} + after)};
}

}  // namespace

// Around the single point 10 this gives 6 to 15, and with the right edge outside that is nine
// units centred on 10.
RECT HandleRect(const RECT& rect) { return Grown(rect, 4, 5); }

RECT InflateRectBy20(const RECT& rect) { return Grown(rect, 20, 20); }
