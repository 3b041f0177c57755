#pragma once
// The one mapping between the diagram's logical units and the pixels of a
// view: drawing, hit tests, scrolling and zooming all go through it, so what
// is drawn at a pixel is what a click there hits.
//
// Device = logical x zoom / 100 - offset. The offset is kept in whole device
// pixels (64 bits), not as a logical origin: a scroll then moves the drawing
// by an exact number of pixels (the bits the window moves match what a full
// redraw would draw), and zooming about a pointer keeps the point under it
// to within half a pixel at any zoom. One logical unit is one pixel at 100 %.
//
// Rounding is defined, not left to the floating point: a conversion gives the
// nearest value, halves going towards +infinity, for negative coordinates as
// for positive ones. Every product is formed in 64 bits and every result is
// clamped into the 32-bit range, so no coordinate of a document, however far
// from the origin, overflows at 1000 %.
//
// Rectangles convert outwards (left and top rounded down, right and bottom
// up), so that a converted rectangle always covers what the original covers.

#include <cstdint>

#include "platform/WinTypes.h"

inline constexpr int32_t kMinZoom = 5;
inline constexpr int32_t kMaxZoom = 1000;

class ViewTransform {
 public:
  static int32_t ClampZoom(int64_t zoom);

  int32_t Zoom() const { return m_zoom; }
  // Clamped to 5..1000; the device offset stays (the caller re-centres).
  void SetZoom(int32_t zoom) {
    m_zoom = ClampZoom(zoom);
    m_anchored = false;
  }
  // The logical point at device (0, 0) becomes `origin`.
  void SetOrigin(POINT origin);
  // The logical point at device (0, 0), rounded as a conversion is.
  POINT Origin() const { return DeviceToLogical(POINT{0, 0}); }
  int64_t OffsetX() const { return m_offsetX; }
  int64_t OffsetY() const { return m_offsetY; }
  void SetOffset(int64_t x, int64_t y);

  POINT LogicalToDevice(POINT p) const;
  POINT DeviceToLogical(POINT p) const;
  RECT LogicalToDevice(const RECT& r) const;
  RECT DeviceToLogical(const RECT& r) const;
  // Lengths (sizes, distances), nearest, never negative for a positive one.
  int32_t LengthToDevice(int32_t logical) const;
  int32_t LengthToLogical(int32_t device) const;

  // Moves the drawing by whole device pixels: a positive dx shows what lies
  // further right.
  void ScrollDevice(int64_t dx, int64_t dy);
  // Sets the zoom keeping the logical point under the device point where
  // it is (within half a pixel). A chain of zooms about the same point (the
  // wheel turned on) is worked out from the point's place before the first
  // of them, so the rounding never adds up to a drift.
  void ZoomAbout(int32_t zoom, POINT devicePoint);

  // The same mapping for a Cairo matrix: device = logical x scale + offset.
  double Scale() const { return m_zoom / 100.0; }
  double CairoOffsetX() const { return -static_cast<double>(m_offsetX); }
  double CairoOffsetY() const { return -static_cast<double>(m_offsetY); }

 private:
  int32_t m_zoom = 100;
  int64_t m_offsetX = 0;
  int64_t m_offsetY = 0;
  // The start of a chain of zooms about one point.
  bool m_anchored = false;
  POINT m_anchorPoint{};
  int32_t m_anchorZoom = 100;
  int64_t m_anchorOffsetX = 0;
  int64_t m_anchorOffsetY = 0;
};

// ---------------------------------------------------------------------------
// Scrolling along one axis, in logical units: the extent is the page grown
// by 1500 units on each side; the client shows [position, position + client).

inline constexpr int32_t kScrollMargin = 1500;

struct ScrollAxis {
  int32_t extentStart = 0;
  int32_t extentSize = 0;
  int32_t clientSize = 0;  // logical units

  // Extent size less client size, never negative.
  int32_t Range() const;
  // The thumb: client start less extent start, clamped into 0..Range.
  int32_t Thumb(int32_t position) const;
  int32_t LineStep() const { return clientSize / 25 > 0 ? clientSize / 25 : 1; }
  int32_t PageStep() const { return clientSize * 8 / 10 > 0 ? clientSize * 8 / 10 : 1; }
  // The part of a scroll by d from position that keeps the client inside
  // the extent; a view already outside the extent may come back but never
  // goes further out.
  int32_t ClampDelta(int32_t position, int32_t d) const;
  // True when the client fits in the extent (no scroll bar).
  bool Fits() const { return Range() == 0; }
};

// The extent of a page's bounds: grown by the margin on every side, in 64
// bits and clamped.
RECT ScrollExtentOf(const RECT& pageBounds);

// A scroll by |d| at least half the client size repaints the whole view;
// a smaller one moves the window's bits.
inline bool ScrollRepaintsAll(int32_t d, int32_t clientSize) {
  const int64_t a = d < 0 ? -int64_t{d} : int64_t{d};
  return a * 2 >= clientSize;
}

// The zoom that shows a logical rectangle in a client of that many pixels:
// min(client width x 100 / width, client height x 100 / height), within 5
// and `maximum`; a side below 1 counts as 1.
int32_t ZoomToFit(int32_t clientWidth, int32_t clientHeight, const RECT& rect, int32_t maximum);

// The presets of the zoom menu (commands 1930-1939) and the custom item.
inline constexpr int32_t kZoomPresets[10] = {25, 50, 75, 100, 125, 150, 200, 250, 300, 400};
inline constexpr int32_t kCmdZoomPresetFirst = 1930;
inline constexpr int32_t kCmdZoomCustom = 1940;
// The command that is checked at that zoom: a preset, else Custom.
int32_t ZoomMenuCheck(int32_t zoom);
