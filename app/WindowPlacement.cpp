#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

bool Meets(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

RECT RestoredWindowRect(const RECT& stored, const std::vector<RECT>& workAreas, int minWidth, int minHeight) {
  RECT r = stored;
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
  if (!visible) {
    const int width = std::min<int>(r.right - r.left, work.right - work.left);
    const int height = std::min<int>(r.bottom - r.top, work.bottom - work.top);
    r.left = work.left + (work.right - work.left - width) / 2;
    r.top = work.top + (work.bottom - work.top - height) / 2;
    r.right = r.left + width;
    r.bottom = r.top + height;
  }
  return r;
}
