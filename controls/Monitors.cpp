/*
 * Chooses a monitor for a rectangle or point and fits window positions into its work area.
 * Choosing goes through NearestArea over the full display areas, while fitting uses the client
 * area from GetMonitorWorkRect; the index passed between them is a wxDisplay index. The clamping
 * functions apply the left and top limits last, so those edges win when space is short. Saved
 * rectangles are written as given and clamped on loading, against the displays present then.
 */
#include "controls/Monitors.h"

#include <wx/display.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/settings/Settings.h"

namespace {

RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

std::vector<RECT> MonitorAreas() {
  std::vector<RECT> areas;
  const unsigned count = wxDisplay::GetCount();
  for (unsigned i = 0; i < count; ++i) areas.push_back(ToRect(wxDisplay(i).GetGeometry()));
  return areas;
}

// Both sides must be positive before multiplying, since two negative gaps would give a positive
// area. The 64-bit type keeps the product of two 32-bit lengths from overflowing.
int64_t Overlap(const RECT& a, const RECT& b) {
  const int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
  const int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared gap between the rectangle and the area, zero on an axis where they overlap. The 1 is
// added because right and bottom are excluded: for an area ending at 1920, a rectangle starting at
// 1920 is 1 pixel away, not 0.
int64_t Distance(const RECT& area, const RECT& rect) {
  const int64_t dx = rect.right <= area.left ? area.left - rect.right + 1 : rect.left >= area.right ? rect.left - area.right + 1 : 0;
  const int64_t dy = rect.bottom <= area.top ? area.top - rect.bottom + 1 : rect.top >= area.bottom ? rect.top - area.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

}  // namespace

// Distance counts only when nothing overlaps, as with an empty rectangle. Strict comparisons let
// the lower index win a tie, and an empty list gives 0.
int NearestArea(const std::vector<RECT>& areas, const RECT& rect) {
  int best = 0;
  int64_t bestOverlap = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < areas.size(); ++i) {
    const int64_t overlap = Overlap(areas[i], rect);
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      best = static_cast<int>(i);
    }
  }
  if (bestOverlap > 0) return best;
  for (size_t i = 0; i < areas.size(); ++i) {
    const int64_t distance = Distance(areas[i], rect);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

int MonitorFromRectNearest(const RECT& rect) { return NearestArea(MonitorAreas(), rect); }

// The point becomes a one-pixel rectangle, as an empty one would overlap no area.
int MonitorFromPointNearest(int32_t x, int32_t y) { return MonitorFromRectNearest(RECT{x, y, x + 1, y + 1}); }

RECT GetMonitorWorkRect(int monitor) {
  const unsigned count = wxDisplay::GetCount();
  // An index out of range falls back to 0, and the count is tested before a wxDisplay is built
  // from it.
  const unsigned index = monitor >= 0 && static_cast<unsigned>(monitor) < count ? static_cast<unsigned>(monitor) : 0;
  if (count == 0) return RECT{0, 0, 1024, 768};
  return ToRect(wxDisplay(index).GetClientArea());
}

POINT KeepRectInWorkArea(int monitor, POINT point, int32_t width, int32_t height) {
  const RECT work = GetMonitorWorkRect(monitor);
  POINT p = point;
  if (p.x + width > work.right) p.x = work.right - width;
  if (p.y + height > work.bottom) p.y = work.bottom - height;
  p.x = std::max(p.x, work.left);
  p.y = std::max(p.y, work.top);
  return p;
}

POINT ClampToWorkArea(int32_t x, int32_t y) {
  const RECT work = GetMonitorWorkRect(MonitorFromPointNearest(x, y));
  // With a work area from 0 to 1920, x = 1900 becomes 1720.
  POINT p{std::min(x, work.right - 200), std::min(y, work.bottom - 200)};
  p.x = std::max(p.x, work.left);
  p.y = std::max(p.y, work.top);
  return p;
}

RECT ClampRectToArea(RECT rect, const RECT& work) {
  const int64_t workWidth = int64_t{work.right} - work.left;
  const int64_t workHeight = int64_t{work.bottom} - work.top;
  // An inverted rectangle gets size 0 instead of a negative one.
  int64_t width = std::clamp<int64_t>(int64_t{rect.right} - rect.left, 0, workWidth);
  int64_t height = std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, workHeight);
  int64_t left = rect.left, top = rect.top;
  if (left + width > work.right) left = work.right - width;
  if (top + height > work.bottom) top = work.bottom - height;
  // This matters for windows narrower than 200: with a right edge of 1920, one 100 wide at 1900
  // first moves to 1820, then to 1720. The size stays the same.
  left = std::max<int64_t>(std::min<int64_t>(left, int64_t{work.right} - 200), work.left);
  top = std::max<int64_t>(std::min<int64_t>(top, int64_t{work.bottom} - 200), work.top);
  return RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
              static_cast<int32_t>(top + height)};
}

void ClampRectToWorkArea(RECT& rect) { rect = ClampRectToArea(rect, GetMonitorWorkRect(MonitorFromRectNearest(rect))); }

bool LoadWindowRect(RECT& rect, const char* valueName) {
  uint8_t bytes[16];
  bool read = false;
  if (HKEY key = GetSettingsKey(false)) {
    read = RegReadBinaryExact(key, valueName, bytes, sizeof bytes);
    RegCloseKey(key);
  }
  // When nothing was read, rect keeps the caller's values as the default. Bytes are widened to
  // unsigned before shifting, so a high top byte cannot overflow a signed int; F6 FF FF FF gives
  // -10.
  if (read) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = static_cast<int32_t>(uint32_t{bytes[i * 4]} | uint32_t{bytes[i * 4 + 1]} << 8 |
                                  uint32_t{bytes[i * 4 + 2]} << 16 | uint32_t{bytes[i * 4 + 3]} << 24);
    rect = RECT{v[0], v[1], v[2], v[3]};
  }
  ClampRectToWorkArea(rect);
  return read;
}

uint32_t SaveWindowRect(const RECT& rect, const char* valueName) {
  uint8_t bytes[16];
  const int32_t v[4] = {rect.left, rect.top, rect.right, rect.bottom};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * b));
  HKEY key = GetSettingsKey(true);
  const uint32_t result = RegWriteBinary(key, valueName, bytes, sizeof bytes);
  RegCloseKey(key);
  return result;
}
