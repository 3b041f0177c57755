#pragma once
// The drawing device every part of the program draws through: the diagram on
// screen, print-outs, exported pictures, legends and the samples in menus
// and grids. It is shaped like a GDI device context on purpose (selected
// pen, brush and font; text colour, background colour and mode; text
// alignment; move/line; shapes; text out; paths; clipping; raster
// operations), because the drawing code of the object kinds was designed
// for that model. The conventions are GDI's: y grows downwards, integer
// logical coordinates, rectangles exclude their right and bottom edges,
// lines exclude their last point, a pen of width 0 is one device pixel.
//
// Implementations: CCairoDevice (drawing/CairoDevice.h) over an image, a
// PDF or SVG document, or any Cairo context the windows hand over; the
// recording device of the tests (tests/support/RecordingDevice.h).
//
// Pens, brushes and fonts are small immutable values owned by whoever made
// them (the caches of drawing/PenBrushCache.h, the stock objects of
// drawing/StockObjects.h); a device keeps a pointer to what is selected, so
// a selected object must outlive its selection, as in GDI.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CairoCanvas.h"
#include "platform/DrawingTypes.h"
#include "platform/WinTypes.h"

class CairoCanvas;

// The special colour values. Drawing reads only bits 0-23 and bit 24; the
// other flag bits belong to storage.
inline constexpr COLORREF kColorAutomatic = 0;
inline constexpr COLORREF kColorTransparent = 0x1000000;
inline constexpr COLORREF kColorExplicitBlack = 0x2000000;
inline constexpr COLORREF kColorMask = 0xFFFFFF;
constexpr bool IsTransparentColor(COLORREF colour) { return (colour & kColorTransparent) != 0; }

struct DrawPen {
  COLORREF colour = 0;  // bits 0-23
  int32_t width = 0;    // logical units; 0 is one device pixel
  bool null = false;    // draws nothing (the stock null pen)
};

struct DrawBrush {
  COLORREF colour = 0;
  bool null = false;  // fills nothing (the stock null brush)
};

using DrawFont = CanvasFont;

// A block of 0xAARRGGBB pixels (alpha not premultiplied), row by row: the
// program's small icons.
struct DrawImageData {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

using HPEN = const DrawPen*;
using HBRUSH = const DrawBrush*;
using HFONT = const DrawFont*;

class IDrawDevice {
 public:
  virtual ~IDrawDevice() = default;

  // Selection returns what was selected before; null selects nothing and
  // returns null.
  virtual HPEN SelectPen(HPEN pen) = 0;
  virtual HBRUSH SelectBrush(HBRUSH brush) = 0;
  virtual HFONT SelectFont(HFONT font) = 0;
  virtual COLORREF SetTextColor(COLORREF colour) = 0;
  virtual COLORREF SetBkColor(COLORREF colour) = 0;
  virtual COLORREF GetBkColor() const = 0;
  virtual int32_t SetBkMode(int32_t mode) = 0;
  virtual uint32_t SetTextAlign(uint32_t align) = 0;
  virtual uint32_t GetTextAlign() const = 0;
  virtual int32_t SetROP2(int32_t rop) = 0;

  // Logical to device: device = logical * scale + offset.
  virtual void SetMapping(double scale, double offsetX, double offsetY) = 0;
  virtual void GetMapping(double& scale, double& offsetX, double& offsetY) const = 0;
  virtual POINT LogicalToDevice(POINT p) const = 0;
  // True for a printer (the output-quality flag is never set then).
  virtual bool IsPrinting() const { return false; }

  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
  virtual void Polyline(const POINT* points, int32_t count) = 0;
  virtual void Polygon(const POINT* points, int32_t count) = 0;
  virtual void Rectangle(const RECT& rect) = 0;
  virtual void Ellipse(const RECT& rect) = 0;
  virtual void Arc(const RECT& rect, POINT start, POINT end) = 0;
  // Fills the rectangle with a brush (a null brush fills nothing); the
  // selection and the background colour do not change.
  virtual void FillRect(const RECT& rect, HBRUSH brush) = 0;
  // Sets the background colour and fills the rectangle with it (GDI's
  // opaque ExtTextOut fill).
  virtual void FillSolidRect(const RECT& rect, COLORREF colour) = 0;
  virtual void ExtTextOut(int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                          int32_t length) = 0;
  // Paints the source rectangle of the image with its top-left at (x, y),
  // one pixel per logical unit, blended by alpha. A device that shows no
  // images draws nothing.
  virtual void DrawImage(const DrawImageData& image, const RECT& source, int32_t x, int32_t y) {
    (void)image, (void)source, (void)x, (void)y;
  }
  // Paints the source rectangle of the image scaled into the destination
  // rectangle (logical units), smoothed and blended by alpha. A device that
  // shows no images draws nothing.
  virtual void DrawImageScaled(const DrawImageData& image, const RECT& source, const RECT& destination) {
    (void)image, (void)source, (void)destination;
  }

  virtual void BeginPath() = 0;
  virtual void EndPath() = 0;
  virtual void StrokePath() = 0;

  virtual void SaveDC() = 0;
  virtual void RestoreDC() = 0;
  virtual void IntersectClipRect(const RECT& rect) = 0;
  // NULLREGION when nothing can be drawn, else SIMPLEREGION.
  virtual int32_t GetClipBox(RECT& box) = 0;

  // Measuring with the selected font.
  virtual TEXTMETRIC GetTextMetrics() = 0;
  virtual SIZE GetTextExtent(const char16_t* text, int32_t length) = 0;
  // For each UTF-16 unit, the advance of the text up to and including it.
  virtual void GetTextExtentExPoint(const char16_t* text, int32_t length, std::vector<int32_t>& extents) = 0;

  // The Cairo surface behind the device, when there is one (the off-screen
  // buffer copies between such devices).
  virtual CairoCanvas* GetCanvas() { return nullptr; }
  // Copies a rectangle (logical units) from an off-screen device drawn with
  // the same mapping.
  virtual void CopyFrom(IDrawDevice& source, const RECT& rect) = 0;
};

// The dotted focus frame of the controls: every other pixel of the
// rectangle's outline, in black.
inline void DrawDottedFrame(IDrawDevice& dc, const RECT& r) {
  for (int32_t x = r.left; x < r.right; x += 2) {
    dc.FillSolidRect(RECT{x, r.top, x + 1, r.top + 1}, 0);
    dc.FillSolidRect(RECT{x, r.bottom - 1, x + 1, r.bottom}, 0);
  }
  for (int32_t y = r.top; y < r.bottom; y += 2) {
    dc.FillSolidRect(RECT{r.left, y, r.left + 1, y + 1}, 0);
    dc.FillSolidRect(RECT{r.right - 1, y, r.right, y + 1}, 0);
  }
}

// Selects a pen, brush or font for one scope and puts the previous one back.
template <class Handle, Handle (IDrawDevice::*Select)(Handle)>
class ScopedSelection {
 public:
  ScopedSelection(IDrawDevice& device, Handle handle) : m_device(device), m_previous((device.*Select)(handle)) {}
  ~ScopedSelection() {
    if (m_previous) (m_device.*Select)(m_previous);
  }
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;

 private:
  IDrawDevice& m_device;
  Handle m_previous;
};
using ScopedPen = ScopedSelection<HPEN, &IDrawDevice::SelectPen>;
using ScopedBrush = ScopedSelection<HBRUSH, &IDrawDevice::SelectBrush>;
using ScopedFont = ScopedSelection<HFONT, &IDrawDevice::SelectFont>;
