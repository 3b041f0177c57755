/*
 * Pure arithmetic on rectangles and points, plus a reader for rectangles written as text. The
 * functions share no state, so they may be called in any order and from any thread. Edges are
 * widened to 64 bits before they are added or subtracted, and sums that go back into a RECT pass
 * through ClampToInt32. The text reader takes two points through ReadPoint and flips their y
 * values with Negate.
 */
#include "foundation/drawing/Geometry.h"

#include <algorithm>
#include <climits>

#include "foundation/text/Numbers.h"

namespace {


// Each edge is clamped by itself, so a rectangle pushed against the end of the 32-bit range loses
// size instead of wrapping.
void Offset(RECT& r, int64_t dx, int64_t dy) {
  r.left = ClampToInt32(r.left + dx);
  r.right = ClampToInt32(r.right + dx);
  r.top = ClampToInt32(r.top + dy);
  r.bottom = ClampToInt32(r.bottom + dy);
}

// One point of the point text: spaces, an optional '(', a number, up to the
// ',', a number, up to an optional ')'. Numbers round at the first decimal.
bool ReadPoint(const char*& p, int32_t& x, int32_t& y) {
  while (*p == ' ') ++p;
  if (*p == '(') ++p;
  NumberParse number;
  // On failure p and x may already have changed, so the caller has to give up the whole text.
  if (!ParseNumber(number, p, 0x400C)) return false;
  x = number.value;
  p = number.end;
  while (*p == ' ') ++p;
  if (*p != ',') return false;
  if (!ParseNumber(number, p + 1, 0x400C)) return false;
  y = number.value;
  p = number.end;
  while (*p == ' ') ++p;
  if (*p == ')') ++p;
  return true;
}

// Subtracting as unsigned keeps INT32_MIN defined: it comes back as itself, where a signed
// negation would overflow.
inline int32_t Negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

}  // namespace

// The extra 1 on the right and bottom is there because those edges are exclusive: x = 10 with r =
// 2 needs left 8 and right 13. A rectangle that starts as all zeros keeps the origin in the
// result.
void IncludePointInRect(RECT& rect, int32_t x, int32_t y, int32_t r) {
  rect.left = ClampToInt32(std::min<int64_t>(rect.left, int64_t{x} - r));
  rect.top = ClampToInt32(std::min<int64_t>(rect.top, int64_t{y} - r));
  rect.right = ClampToInt32(std::max<int64_t>(rect.right, int64_t{x} + r + 1));
  rect.bottom = ClampToInt32(std::max<int64_t>(rect.bottom, int64_t{y} + r + 1));
}

// A positive margin demands that much overlap, and with 0 touching edges count. With a.right = 10
// and b.left = 8, a margin of 2 passes that test (10 >= 10) and 3 fails.
bool RectsOverlapWithMargin(const RECT& a, const RECT& b, int32_t margin) {
  return int64_t{a.bottom} >= int64_t{b.top} + margin && int64_t{a.right} >= int64_t{b.left} + margin &&
         int64_t{b.bottom} - margin >= a.top && int64_t{b.right} - margin >= a.left;
}

// Each test reads the edges left by the move before it, so the order matters. In bounds 0 to 100,
// a rectangle from 50 to 170 first goes to -20 to 100, then to 0 to 120.
void KeepRectInside(RECT& rect, const RECT& bounds) {
  if (rect.right > bounds.right) Offset(rect, int64_t{bounds.right} - rect.right, 0);
  if (rect.left < bounds.left) Offset(rect, int64_t{bounds.left} - rect.left, 0);
  if (rect.bottom > bounds.bottom) Offset(rect, 0, int64_t{bounds.bottom} - rect.bottom);
  if (rect.top < bounds.top) Offset(rect, 0, int64_t{bounds.top} - rect.top);
}

void PlaceRectNear(RECT& out, const RECT& bounds, const RECT& anchor, uint32_t flags) {
  const int64_t width = out.right;
  const int64_t height = out.bottom;
  const int64_t below = anchor.bottom;
  const int64_t above = int64_t{anchor.top} - height;
  const bool fitsBelow = below + height <= bounds.bottom;
  const bool fitsAbove = above >= bounds.top;
  int64_t top;
  if (!(flags & kPlaceAbove)) {
    // With bounds ending at 100, an anchor from 60 to 80 and height 30, below would end at 110, so
    // top becomes 30. This top is not pulled back into the bounds.
    top = fitsBelow ? below : above;
  } else {
    top = above;
    if (!fitsAbove && !(flags & kPlaceNeverBelow) && fitsBelow) top = below;
  }
  int64_t left = anchor.left;
  // A rectangle wider than the anchor gets a negative half: anchor 10 to 50 and width 60 give 10 +
  // (40 - 60) / 2 = 0.
  if (flags & kPlaceCentred) left = int64_t{anchor.left} + ((int64_t{anchor.right} - anchor.left) - width) / 2;
  if (left + width > bounds.right) left = int64_t{bounds.right} - width;
  if (left < bounds.left) left = bounds.left;
  out.left = ClampToInt32(left);
  out.top = ClampToInt32(top);
}

int64_t RectArea(const RECT& rect) {
  // Two 33-bit sides can multiply beyond 64 bits: the product is saturated.
  const __int128 area = static_cast<__int128>(int64_t{rect.bottom} - rect.top) * (int64_t{rect.right} - rect.left);
  return static_cast<int64_t>(std::clamp<__int128>(area, INT64_MIN, INT64_MAX));
}

bool LargestFreeStrip(const RECT& rect, const RECT& obstacle, RECT& out, int64_t minimum) {
  // Each strip is a part of the rectangle, even when the obstacle reaches
  // beyond it.
  const RECT strips[4] = {
      {rect.left, rect.top, std::min(obstacle.left, rect.right), rect.bottom},
      {std::max(obstacle.right, rect.left), rect.top, rect.right, rect.bottom},
      {rect.left, rect.top, rect.right, std::min(obstacle.top, rect.bottom)},
      {rect.left, std::max(obstacle.bottom, rect.top), rect.right, rect.bottom},
  };
  // A strip with an empty or negative side has no area, whatever the sign of
  // the product.
  auto area = [](const RECT& r) {
    return (r.right > r.left && r.bottom > r.top) ? RectArea(r) : 0;
  };
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    // The strict comparison keeps the earlier strip on a tie. For a 100 x 50 rectangle at the
    // origin and obstacle (20, 10, 40, 30) the areas are 1000, 3000, 1000 and 2000, so the right
    // strip wins.
    if (area(strips[i]) > area(strips[best])) best = i;
  }
  // Written even when the result is false.
  out = strips[best];
  const int64_t a = area(strips[best]);
  return a > 0 && a >= minimum;
}

bool PointInBox(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) && y <= std::max(y1, y2);
}

bool PointNear(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t tolerance) {
  const int64_t dx = int64_t{x} - x2;
  const int64_t dy = int64_t{y} - y2;
  return (dx < 0 ? -dx : dx) <= tolerance && (dy < 0 ? -dy : dy) <= tolerance;
}

uint32_t ParseRectText(RECT& rect, const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  if (*p == '\0') return 4306;
  int32_t x1, y1, x2, y2;
  if (!ReadPoint(p, x1, y1)) return 13;
  while (*p == ' ') ++p;
  if (*p == ',') ++p;
  if (!ReadPoint(p, x2, y2)) return 13;
  while (*p == ' ') ++p;
  if (*p != '\0') return 13;
  // Reached once both points are read, which leaves rect untouched on errors. The corners are not
  // sorted: "(1,2),(3,4)" gives left 1, top -2, right 3, bottom -4.
  rect = RECT{x1, Negate(y1), x2, Negate(y2)};
  return 0;
}
