/*
 * Adjusts a copy of the stored rectangle in a fixed order: first work area, minimum size, then
 * fitting or centring, so a display smaller than the minimum still wins.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

// Strict comparisons: rectangles that merely share an edge do not meet, nor does an empty one.
bool Meets(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

RECT RestoredWindowRect(const RECT& stored, const std::vector<RECT>& workAreas, int minWidth, int minHeight) {
  RECT r = stored;
  // Without displays even the minimum size is not applied; front() below needs an entry.
  if (workAreas.empty()) return r;
  const RECT& work = workAreas.front();
  if (r.left < work.left) {
    const int d = work.left - r.left;
    r.left = work.left;
    r.right -= d;
  }
  if (r.top < work.top) {
    const int d = work.top - r.top;
    r.top = work.top;
    r.bottom -= d;
  }
  if (r.right - r.left < minWidth) r.right = r.left + minWidth;
  if (r.bottom - r.top < minHeight) r.bottom = r.top + minHeight;
  const bool visible = std::any_of(workAreas.begin(), workAreas.end(), [&](const RECT& w) { return Meets(r, w); });
  if (visible) {
    // Whole on the display that shows most of it: a window stored on a
    // larger screen, or grown past this one, is made to fit and moved on.
    const RECT* best = &work;
    // 64-bit areas avoid overflow, and on a tie the earlier display stays chosen.
    int64_t most = -1;
    for (const RECT& w : workAreas) {
      const int64_t width = std::max<int64_t>(0, int64_t{std::min(r.right, w.right)} - std::max(r.left, w.left));
      const int64_t height = std::max<int64_t>(0, int64_t{std::min(r.bottom, w.bottom)} - std::max(r.top, w.top));
      if (width * height > most) most = width * height, best = &w;
    }
    // Size is capped first because the clamping below relies on it.
    const int width = std::min<int>(r.right - r.left, best->right - best->left);
    const int height = std::min<int>(r.bottom - r.top, best->bottom - best->top);
    // On a display spanning 0 to 1920, width 800 at left 1500 moves to 1120.
    r.left = std::max<int>(best->left, std::min<int>(r.left, best->right - width));
    r.top = std::max<int>(best->top, std::min<int>(r.top, best->bottom - height));
    r.right = r.left + width;
    r.bottom = r.top + height;
  } else {
    const int width = std::min<int>(r.right - r.left, work.right - work.left);
    const int height = std::min<int>(r.bottom - r.top, work.bottom - work.top);
    // Width 800 in 1920 leaves 1120, so left is 560 in.
    r.left = work.left + (work.right - work.left - width) / 2;
    r.top = work.top + (work.bottom - work.top - height) / 2;
    r.right = r.left + width;
    r.bottom = r.top + height;
  }
  return r;
}
