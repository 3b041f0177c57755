#pragma once
// Rectangle and point helpers over the program's 32-bit RECT (left, top,
// right, bottom). Products and sums that could leave the 32-bit range are
// computed in 64 bits; results placed back into a RECT are clamped to it.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/WinTypes.h"

// Coordinates are 32-bit; a sum or product worked out in 64 bits comes back
// to the nearest coordinate that exists instead of wrapping.
inline int32_t ClampToInt32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// left := min(left, x - r), top := min(top, y - r), right := max(right,
// x + r + 1), bottom := max(bottom, y + r + 1).
void IncludePointInRect(RECT& rect, int32_t x, int32_t y, int32_t r);
// a.bottom >= b.top + margin, a.right >= b.left + margin, b.bottom - margin
// >= a.top and b.right - margin >= a.left.
bool RectsOverlapWithMargin(const RECT& a, const RECT& b, int32_t margin);
// Moves the rectangle without resizing so that it lies inside the bounds:
// right edge first, then left, then bottom, then top (the left and top edges
// win when it does not fit).
void KeepRectInside(RECT& rect, const RECT& bounds);

enum : uint32_t {
  kPlaceAbove = 0x10000000,       // above the anchor first
  kPlaceCentred = 0x20000000,     // centred on the anchor horizontally
  kPlaceNeverBelow = 0x40000000,  // with kPlaceAbove: no fall-back to below
};
// Places a rectangle whose width and height are given in out.right and
// out.bottom next to the anchor, inside the bounds as far as it can: below
// the anchor when it fits below inside the bounds, else above it (with
// kPlaceAbove: above, falling back to below when above leaves the bounds,
// below fits and kPlaceNeverBelow is clear); left-aligned with the anchor or
// centred on it, then pulled left to end inside the bounds and not before
// their left edge. out.left and out.top receive the place; out.right and
// out.bottom keep the width and height.
void PlaceRectNear(RECT& out, const RECT& bounds, const RECT& anchor, uint32_t flags);
// (bottom - top) x (right - left) in 64 bits (saturated at the 64-bit range).
int64_t RectArea(const RECT& rect);
// Of the four strips of rect beside the obstacle (left of it, right of it,
// above it, below it), the one with the largest area (the first of equals);
// true when that area is positive and at least minimum (0: any).
bool LargestFreeStrip(const RECT& rect, const RECT& obstacle, RECT& out, int64_t minimum = 0);
// x between x1 and x2 and y between y1 and y2, in either order, inclusive.
bool PointInBox(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// |x - x2| <= tolerance and |y - y2| <= tolerance.
bool PointNear(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t tolerance);
// Two "x,y" points, each optionally in parentheses and separated by an
// optional ','; the y values are negated into top and bottom. 0 when read;
// 4306 for an empty text; 13 for a malformed one or text after the points
// (rect unchanged then).
uint32_t ParseRectText(RECT& rect, const char* text);
