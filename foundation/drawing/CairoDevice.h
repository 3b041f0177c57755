/*
 * Declares a device that owns one canvas and adds the bookkeeping GDI callers expect: setters that
 * return the previous value, and nested saves. Drawing goes to the canvas, while selected handles
 * stay in the members so they can be returned later.
 */
#pragma once
// The drawing device over a Cairo surface (platform/CairoCanvas.h): an
// image, a PDF or SVG document, or a context the windows or the printer
// hand over. It keeps the GDI selection (which pen, brush and font objects
// are selected) and passes their values to the surface.

#include <memory>

#include "foundation/drawing/DrawDevice.h"

class CCairoDevice final : public IDrawDevice {
 public:
  // Takes over the canvas. The printing flag is fixed for the life of the device and is only
  // reported through IsPrinting.
  explicit CCairoDevice(std::unique_ptr<CairoCanvas> canvas, bool printing = false);
  ~CCairoDevice() override;

  // Null when the surface could not be made.
  static std::unique_ptr<CCairoDevice> CreateImage(int32_t width, int32_t height);

  // Requires that the canvas has not been released.
  CairoCanvas& Canvas() noexcept { return *m_canvas; }
  // Leaves the device without a canvas: GetCanvas then returns null, and the drawing and setter
  // calls, which use the canvas unchecked, must no longer be made.
  std::unique_ptr<CairoCanvas> ReleaseCanvas() noexcept { return std::move(m_canvas); }

  HPEN SelectPen(HPEN pen) override;
  HBRUSH SelectBrush(HBRUSH brush) override;
  HFONT SelectFont(HFONT font) override;
  COLORREF SetTextColor(COLORREF colour) override;
  COLORREF SetBkColor(COLORREF colour) override;
  COLORREF GetBkColor() const override;
  int32_t SetBkMode(int32_t mode) override;
  uint32_t SetTextAlign(uint32_t align) override;
  uint32_t GetTextAlign() const override;
  int32_t SetROP2(int32_t rop) override;
  void SetMapping(double scale, double offsetX, double offsetY) override;
  void GetMapping(double& scale, double& offsetX, double& offsetY) const override;
  POINT LogicalToDevice(POINT p) const override;
  bool IsPrinting() const override { return m_printing; }

  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Polyline(const POINT* points, int32_t count) override;
  void Polygon(const POINT* points, int32_t count) override;
  void Rectangle(const RECT& rect) override;
  void Ellipse(const RECT& rect) override;
  void Arc(const RECT& rect, POINT start, POINT end) override;
  void FillRect(const RECT& rect, HBRUSH brush) override;
  void FillSolidRect(const RECT& rect, COLORREF colour) override;
  void ExtTextOut(int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                  int32_t length) override;
  void BeginPath() override;
  void EndPath() override;
  void StrokePath() override;
  void SaveDC() override;
  void RestoreDC() override;
  void IntersectClipRect(const RECT& rect) override;
  int32_t GetClipBox(RECT& box) override;
  TEXTMETRIC GetTextMetrics() override;
  SIZE GetTextExtent(const char16_t* text, int32_t length) override;
  void GetTextExtentExPoint(const char16_t* text, int32_t length, std::vector<int32_t>& extents) override;
  // Lets CopyFrom of another device reach the pixels. The pointer is borrowed and ends with this
  // device.
  CairoCanvas* GetCanvas() override { return m_canvas.get(); }
  void CopyFrom(IDrawDevice& source, const RECT& rect) override;
  void DrawImage(const DrawImageData& image, const RECT& source, int32_t x, int32_t y) override;
  void DrawImageScaled(const DrawImageData& image, const RECT& source, const RECT& destination) override;

 private:
  // What one SaveDC keeps on this side; the canvas saves its own state beside it.
  struct Selection {
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    int32_t rop;
  };
  std::unique_ptr<CairoCanvas> m_canvas;
  bool m_printing = false;
  // Borrowed, never deleted here. They must stay valid while selected or saved, because they are
  // handed back as previous selections.
  HPEN m_pen = nullptr;
  HBRUSH m_brush = nullptr;
  HFONT m_font = nullptr;
  // The constructor does not set the raster mode, background mode or text colour. These starting
  // values are what the first call of each setter returns.
  int32_t m_rop = R2_COPYPEN;
  int32_t m_bkMode = OPAQUE;
  COLORREF m_textColor = 0;
  // The newest save is last, so nested saves are undone in reverse order.
  std::vector<Selection> m_saved;
};
