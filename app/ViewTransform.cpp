/*
 * Converts between logical units and device pixels in integer arithmetic, and works out scroll
 * limits and zoom levels. Points and lengths round to the nearest value, rectangles outwards, all
 * from the shared zoom and pixel offset. Setting the origin or offset, or scrolling, ends a chain
 * of zooms about one point; ZoomAbout starts or continues one.
 */
#include "app/ViewTransform.h"

#include <algorithm>
#include <limits>

namespace {

// The offsets stay far inside 64 bits: every document coordinate at 1000 %
// needs less than 2^35.
constexpr int64_t kOffsetLimit = int64_t{1} << 40;

// C++ division truncates towards zero, so a negative quotient with a remainder is lowered by one:
// -7 / 2 gives -3, corrected to -4.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
// Nearest a / b for b > 0, halves towards +infinity.
int64_t RoundDiv(int64_t a, int64_t b) { return FloorDiv(2 * a + b, 2 * b); }

// Values out of range stop at the 32-bit limits instead of wrapping round to the other sign.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
int64_t ClampOffset(int64_t v) { return std::clamp(v, -kOffsetLimit, kOffsetLimit); }

}  // namespace

int32_t ViewTransform::ClampZoom(int64_t zoom) {
  return static_cast<int32_t>(std::clamp<int64_t>(zoom, kMinZoom, kMaxZoom));
}

void ViewTransform::SetOrigin(POINT origin) {
  m_anchored = false;
  // At zoom 150 an origin of 3 gives 4.5, rounded to 5. No clamp is needed, since a 32-bit
  // coordinate at ten times its size stays well below the offset limit.
  m_offsetX = RoundDiv(int64_t{origin.x} * m_zoom, 100);
  m_offsetY = RoundDiv(int64_t{origin.y} * m_zoom, 100);
}

void ViewTransform::SetOffset(int64_t x, int64_t y) {
  m_anchored = false;
  m_offsetX = ClampOffset(x);
  m_offsetY = ClampOffset(y);
}

POINT ViewTransform::LogicalToDevice(POINT p) const {
  // The product is rounded before the whole offset is subtracted, so a scroll shifts all points by
  // the same number of pixels.
  return {Clamp32(RoundDiv(int64_t{p.x} * m_zoom, 100) - m_offsetX),
          Clamp32(RoundDiv(int64_t{p.y} * m_zoom, 100) - m_offsetY)};
}

POINT ViewTransform::DeviceToLogical(POINT p) const {
  return {Clamp32(RoundDiv((p.x + m_offsetX) * 100, m_zoom)), Clamp32(RoundDiv((p.y + m_offsetY) * 100, m_zoom))};
}

RECT ViewTransform::LogicalToDevice(const RECT& r) const {
  // At zoom 50 with no offset, left 3 becomes 1 and right 5 becomes 3.
  return {Clamp32(FloorDiv(int64_t{r.left} * m_zoom, 100) - m_offsetX),
          Clamp32(FloorDiv(int64_t{r.top} * m_zoom, 100) - m_offsetY),
          Clamp32(CeilDiv(int64_t{r.right} * m_zoom, 100) - m_offsetX),
          Clamp32(CeilDiv(int64_t{r.bottom} * m_zoom, 100) - m_offsetY)};
}

RECT ViewTransform::DeviceToLogical(const RECT& r) const {
  return {Clamp32(FloorDiv((r.left + m_offsetX) * 100, m_zoom)), Clamp32(FloorDiv((r.top + m_offsetY) * 100, m_zoom)),
          Clamp32(CeilDiv((r.right + m_offsetX) * 100, m_zoom)),
          Clamp32(CeilDiv((r.bottom + m_offsetY) * 100, m_zoom))};
}

int32_t ViewTransform::LengthToDevice(int32_t logical) const {
  return Clamp32(RoundDiv(int64_t{logical} * m_zoom, 100));
}

int32_t ViewTransform::LengthToLogical(int32_t device) const {
  return Clamp32(RoundDiv(int64_t{device} * 100, m_zoom));
}

void ViewTransform::ScrollDevice(int64_t dx, int64_t dy) { SetOffset(m_offsetX + dx, m_offsetY + dy); }

void ViewTransform::ZoomAbout(int32_t zoom, POINT devicePoint) {
  zoom = ClampZoom(zoom);
  // Returning before the anchor is touched lets a chain go on after a step that hit the zoom
  // limit.
  if (zoom == m_zoom) return;
  if (!m_anchored || m_anchorPoint.x != devicePoint.x || m_anchorPoint.y != devicePoint.y) {
    m_anchorPoint = devicePoint;
    m_anchorZoom = m_zoom;
    m_anchorOffsetX = m_offsetX;
    m_anchorOffsetY = m_offsetY;
  }
  // The exact logical point under the pointer, (p + offset) x 100 / zoom,
  // lands at the same pixel: the new offset is that point at the new zoom
  // less the pixel.
  const int64_t x = RoundDiv((devicePoint.x + m_anchorOffsetX) * zoom, m_anchorZoom) - devicePoint.x;
  // With offset 10 at zoom 100, going to 200 about pixel 50 gives 60 x 2 - 50 = 70; logical 60
  // then lands on 120 - 70 = 50 again.
  const int64_t y = RoundDiv((devicePoint.y + m_anchorOffsetY) * zoom, m_anchorZoom) - devicePoint.y;
  m_zoom = zoom;
  SetOffset(x, y);
  // Must follow SetOffset, which clears the flag.
  m_anchored = true;
}

// ---------------------------------------------------------------------------

int32_t ScrollAxis::Range() const { return std::max(0, extentSize - clientSize); }

int32_t ScrollAxis::Thumb(int32_t position) const {
  return Clamp32(std::clamp<int64_t>(int64_t{position} - extentStart, 0, Range()));
}

int32_t ScrollAxis::ClampDelta(int32_t position, int32_t d) const {
  const int64_t low = extentStart;
  const int64_t high = int64_t{extentStart} + Range();
  int64_t target = int64_t{position} + d;
  // With extent 0 to 1000 and client 400, high is 600: from 500 a scroll of 200 is cut to 100.
  // From 700, already outside, a scroll further out gives 0, but one of -200 passes whole.
  if (d > 0) target = std::min(target, std::max<int64_t>(position, high));
  if (d < 0) target = std::max(target, std::min<int64_t>(position, low));
  return Clamp32(target - position);
}

RECT ScrollExtentOf(const RECT& b) {
  return {Clamp32(int64_t{b.left} - kScrollMargin), Clamp32(int64_t{b.top} - kScrollMargin),
          Clamp32(int64_t{b.right} + kScrollMargin), Clamp32(int64_t{b.bottom} + kScrollMargin)};
}

int32_t ZoomToFit(int32_t clientWidth, int32_t clientHeight, const RECT& rect, int32_t maximum) {
  const int64_t width = std::max<int64_t>(1, int64_t{rect.right} - rect.left);
  const int64_t height = std::max<int64_t>(1, int64_t{rect.bottom} - rect.top);
  // Division rounds down, so the rectangle does not outgrow the client: 1000 x 1000 in 800 x 600
  // gives 60.
  const int64_t zoom = std::min(int64_t{std::max(clientWidth, 0)} * 100 / width,
                                int64_t{std::max(clientHeight, 0)} * 100 / height);
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
  return static_cast<int32_t>(std::clamp<int64_t>(zoom, kMinZoom, std::max(kMinZoom, maximum)));
}

int32_t ZoomMenuCheck(int32_t zoom) {
  // Zoom 150 is at index 5 and gives 1935; 110 matches no preset and gives 1940. The bound must
  // equal the size of kZoomPresets.
  for (int32_t i = 0; i < 10; ++i)
    if (kZoomPresets[i] == zoom) return kCmdZoomPresetFirst + i;
  return kCmdZoomCustom;
}
