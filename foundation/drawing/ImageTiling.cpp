#include "foundation/drawing/ImageTiling.h"

#include <algorithm>

namespace {

// The largest multiple of step at or below value (steps are positive).
int64_t FloorTo(int64_t value, int64_t step) {
  const int64_t q = value / step;
  return (q * step > value ? q - 1 : q) * step;
}

}  // namespace

bool TileBitmap(IDrawDevice& device, const DrawImageData& image, const RECT& rect) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return false;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  // Only what can show is drawn: a huge rectangle with a tiny image costs
  // no more than the visible part.
  RECT clip{};
  if (device.GetClipBox(clip) == NULLREGION) return false;
  const int64_t left = std::max<int64_t>(rect.left, clip.left), top = std::max<int64_t>(rect.top, clip.top);
  const int64_t right = std::min<int64_t>(rect.right, clip.right), bottom = std::min<int64_t>(rect.bottom, clip.bottom);
  if (right <= left || bottom <= top) return false;
  device.SaveDC();
  device.IntersectClipRect(rect);
  const RECT whole{0, 0, image.width, image.height};
  for (int64_t y = FloorTo(top, image.height); y < bottom; y += image.height) {
    for (int64_t x = FloorTo(left, image.width); x < right; x += image.width) {
      device.DrawImage(image, whole, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
  }
  device.RestoreDC();
  return true;
}
