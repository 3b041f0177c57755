#pragma once
// A drawing device that writes an SVG document itself, element by element,
// for the exported pictures of pages. Cairo's own SVG surface turns every
// text into glyph outlines (a name cannot be searched, selected or read by
// a screen reader, and each glyph costs a path); here a text call becomes a
// <text> element in the font the drawing asked for, and lines, shapes and
// fills become the SVG shapes that say the same.
//
// Text is measured exactly as the Cairo surfaces measure it (a Cairo image
// device of one pixel does the measuring), so the drawing code lays out a
// page for SVG as it does for the screen; the text's anchor (start, middle,
// end) follows its alignment, so a viewer with another font keeps centred
// names centred. One device unit is one SVG "px" (1/96 inch), as in the
// PDF and SVG surfaces of the Cairo device.
//
// Clipping rectangles become clip paths on groups; pictures become PNG
// images inside the document. Raster operations (rubber bands) have no
// meaning in a file and draw as plain copies. Coordinates are written
// without the user's locale.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawDevice.h"

class CSvgDevice final : public IDrawDevice {
 public:
  // A picture of width x height device units.
  CSvgDevice(int32_t width, int32_t height);
  ~CSvgDevice() override;

  // Ends the document and hands over its text; the device draws nothing
  // afterwards.
  std::string Finish();
  // The number of <text> elements written so far.
  size_t TextCount() const noexcept { return m_texts; }

  HPEN SelectPen(HPEN pen) override;
  HBRUSH SelectBrush(HBRUSH brush) override;
  HFONT SelectFont(HFONT font) override;
  COLORREF SetTextColor(COLORREF colour) override;
  COLORREF SetBkColor(COLORREF colour) override;
  COLORREF GetBkColor() const override { return m_state.bkColor; }
  int32_t SetBkMode(int32_t mode) override;
  uint32_t SetTextAlign(uint32_t align) override;
  uint32_t GetTextAlign() const override { return m_state.align; }
  int32_t SetROP2(int32_t rop) override;
  void SetMapping(double scale, double offsetX, double offsetY) override;
  void GetMapping(double& scale, double& offsetX, double& offsetY) const override;
  POINT LogicalToDevice(POINT p) const override;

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
  void DrawImage(const DrawImageData& image, const RECT& source, int32_t x, int32_t y) override;
  void DrawImageScaled(const DrawImageData& image, const RECT& source, const RECT& destination) override;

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
  void CopyFrom(IDrawDevice& source, const RECT& rect) override { (void)source, (void)rect; }

 private:
  // A rectangle in device units (doubles: the mapping may scale).
  struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
  };
  struct State {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int32_t bkMode = OPAQUE;
    uint32_t align = TA_LEFT | TA_TOP;
    int32_t rop = R2_COPYPEN;
    double scale = 1, offsetX = 0, offsetY = 0;
    bool clipped = false;
    Box clip;
  };

  double X(double x) const { return x * m_state.scale + m_state.offsetX; }
  double Y(double y) const { return y * m_state.scale + m_state.offsetY; }
  // GDI's pixel centring of thin and odd strokes, in logical units.
  double StrokeOffset() const;
  // The group whose clip is the current one, opened when it is not.
  void UseClip();
  void CloseGroup();
  // " stroke=... stroke-width=..." or " stroke=\"none\"".
  void AppendStroke(std::string& out) const;
  void AppendFill(std::string& out) const;
  void AppendPoint(std::string& out, double x, double y) const;
  void Emit(const std::string& element);
  void EmitImage(const DrawImageData& image, const RECT& source, const Box& where, bool smooth);

  int32_t m_width;
  int32_t m_height;
  std::unique_ptr<CCairoDevice> m_measure;
  std::string m_out;
  State m_state;
  std::vector<State> m_saved;
  POINT m_current{0, 0};
  bool m_finished = false;
  // The open group's clip (none: no group open).
  bool m_groupOpen = false;
  Box m_groupClip;
  std::vector<Box> m_clipIds;  // the clip paths defined, by number
  bool m_inPath = false;
  std::string m_path;                    // the path's "d" data
  std::vector<std::string> m_pathTexts;  // texts added to the path, drawn with it
  size_t m_texts = 0;
  std::string m_scratch;
};
