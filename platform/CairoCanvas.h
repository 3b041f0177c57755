#pragma once
// A GDI-shaped drawing surface over Cairo, with Pango for text. It is the
// only code that calls Cairo and Pango; the program reaches it through its
// drawing-device interface (foundation/drawing/DrawDevice.h).
//
// GDI's conventions are kept on purpose, because the program's geometry was
// designed for them: y grows downwards; coordinates are integer logical
// units (one unit is one device pixel at scale 1); rectangles exclude their
// right and bottom edges; lines exclude their last point; a pen of width 0
// is one device pixel whatever the scale. Strokes are antialiased, and
// strokes of odd width sit on half-pixel centres so that they stay crisp.
//
// A canvas draws into an image surface (in memory; also what worker threads
// use), a PDF or SVG document (a file or a block of bytes), or any cairo_t
// handed to it (the screen and the printer through the window toolkit).
// Text measuring uses metrics without hinting, so that a text measures the
// same on every surface. A canvas belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DrawingTypes.h"
#include "platform/WinTypes.h"

typedef struct _cairo cairo_t;

// The font a canvas draws with. The height is the font's pixel size (the em
// square) in logical units.
struct CanvasFont {
  std::string face = "DejaVu Sans";
  int32_t height = 13;
  int32_t weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const CanvasFont&, const CanvasFont&) = default;
};

// Cairo's red, green and blue (0..1) of a colour: bits 0-23 only, so the
// program's flag bits (automatic, transparent, explicit black) never reach
// a surface.
struct CanvasRgb {
  double red = 0;
  double green = 0;
  double blue = 0;
};
CanvasRgb CairoRgbFromColor(COLORREF colour);

// Frees the calling thread's font map (worker threads' maps go with their
// threads). For the end of the program; text drawn afterwards builds the
// map again. The font caches of Cairo and fontconfig stay until exit.
void ReleaseTextRenderingCaches();

class CairoCanvas {
 public:
  enum class Kind { Image, Pdf, Svg, Borrowed, Recording };

  // A white image of width x height device pixels; null when Cairo cannot
  // make one (a size above 32767 or no memory).
  static std::unique_ptr<CairoCanvas> CreateImage(int32_t width, int32_t height);
  // A one-page PDF or SVG of width x height logical units, one unit being
  // 1/96 inch (0.75 pt) as on a screen at 96 dpi. The document is kept in
  // memory (Bytes()) and, with a path, written by Finish in one step, so a
  // failed write leaves any older file whole.
  static std::unique_ptr<CairoCanvas> CreatePdf(const std::string& path, int32_t width, int32_t height);
  static std::unique_ptr<CairoCanvas> CreateSvg(const std::string& path, int32_t width, int32_t height);
  // Draws into a context made elsewhere (the toolkit's window or printer
  // context); the canvas keeps a reference for its life and restores the
  // context's state when it ends.
  static std::unique_ptr<CairoCanvas> Wrap(cairo_t* context);
  // A canvas that records the Cairo calls made on it, to be replayed onto
  // another canvas (the peer of the drawing benchmark).
  static std::unique_ptr<CairoCanvas> CreateRecording(int32_t width, int32_t height);
  void ReplayOnto(CairoCanvas& target);
  // An image canvas holding a PNG file; null when it cannot be read.
  static std::unique_ptr<CairoCanvas> LoadPng(const std::string& path);

  ~CairoCanvas();
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  Kind GetKind() const noexcept { return m_kind; }
  // The Cairo context drawn into (for handing to another canvas or to the
  // window toolkit; never null for a canvas that was made).
  cairo_t* NativeContext() const noexcept;
  int32_t GetDeviceWidth() const noexcept { return m_width; }
  int32_t GetDeviceHeight() const noexcept { return m_height; }

  // Completes a PDF or SVG and writes its file; 0, or the error number
  // (a full disk, a folder as the path...). Drawing after Finish does
  // nothing.
  uint32_t Finish();
  // The document written so far when it was made without a path.
  const std::string& Bytes() const noexcept { return m_bytes; }
  // An image canvas as a PNG file; 0 or an error number.
  uint32_t WritePng(const std::string& path);
  // The colour of one device pixel of an image canvas (0 outside it), and
  // the whole image as 0x00BBGGRR values row by row.
  COLORREF GetPixel(int32_t x, int32_t y);
  std::vector<COLORREF> GetPixels();
  // The pixels of an image canvas as they lie in memory, for reading: rows
  // `stride` bytes apart, each pixel a native 32-bit 0x00RRGGBB. Valid
  // until the canvas is drawn on again; null data for another kind.
  struct ImageRows {
    const uint8_t* data = nullptr;
    int32_t stride = 0;
  };
  ImageRows GetImageRows();

  // Logical to device: device = logical * scale + offset (device pixels).
  void SetTransform(double scale, double offsetX, double offsetY);
  double GetScale() const noexcept { return m_scale; }
  double GetOffsetX() const noexcept { return m_offsetX; }
  double GetOffsetY() const noexcept { return m_offsetY; }
  POINT LogicalToDevice(POINT p) const;

  // Drawing state, as selected into a GDI device context.
  void SetPen(COLORREF colour, int32_t width, bool visible);
  void SetBrush(COLORREF colour, bool visible);
  void SetFont(const CanvasFont& font);
  const CanvasFont& GetFont() const noexcept { return m_font; }
  void SetTextColor(COLORREF colour) noexcept { m_textColor = colour; }
  void SetBkColor(COLORREF colour) noexcept { m_bkColor = colour; }
  COLORREF GetBkColor() const noexcept { return m_bkColor; }
  void SetBkMode(int32_t mode) noexcept { m_bkMode = mode; }
  void SetTextAlign(uint32_t align) noexcept { m_textAlign = align; }
  uint32_t GetTextAlign() const noexcept { return m_textAlign; }
  void SetRop2(int32_t rop) noexcept { m_rop = rop; }

  // Lines and shapes with the selected pen and brush.
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Polyline(const POINT* points, int32_t count);
  void Polygon(const POINT* points, int32_t count);
  void Rectangle(const RECT& rect);
  void Ellipse(const RECT& rect);
  // The arc of the ellipse in rect, counter-clockwise on screen from the ray
  // through start to the ray through end.
  void Arc(const RECT& rect, POINT start, POINT end);
  // An opaque fill of the rectangle in one colour, whatever is selected.
  void FillRect(const RECT& rect, COLORREF colour);

  // Text at (x, y) by the text alignment; options ETO_CLIPPED (clip to
  // *clip), ETO_OPAQUE (fill *clip with the background colour first) and
  // ETO_RTLREADING (the paragraph reads right to left). Without
  // ETO_RTLREADING or TA_RTLREADING the paragraph reads left to right and
  // right-to-left runs inside it are still shown right to left.
  void TextOut(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t options,
               const RECT* clip);

  // Between BeginPath and EndPath, lines, shapes and text add to the path
  // instead of drawing; StrokePath strokes it with the pen (round joins).
  void BeginPath();
  void EndPath();
  void StrokePath();

  // The clip: saved and restored with the rest of the state.
  void Save();
  void Restore();
  void IntersectClipRect(const RECT& rect);
  int32_t GetClipBox(RECT& box);

  // Measuring with the selected font, in logical units.
  TEXTMETRIC GetTextMetrics();
  SIZE MeasureText(const char16_t* text, int32_t length);
  // For each UTF-16 unit, the advance of the text up to and including it,
  // in reading order (both units of a surrogate pair get the same value).
  void GetCumulativeExtents(const char16_t* text, int32_t length, std::vector<int32_t>& extents);
  // For each UTF-16 unit, the left edge of its character as shown on one
  // line read left to right or right to left.
  void GetCharacterLefts(const char16_t* text, int32_t length, bool rtlReading,
                         std::vector<int32_t>& lefts);

  // Copies a rectangle (logical units of this canvas) from an image canvas
  // drawn at the same device origin: the off-screen buffer's blit.
  void CopyFrom(CairoCanvas& source, const RECT& rect);
  // Paints the source rectangle of a block of 0xAARRGGBB pixels (alpha not
  // premultiplied, rows of `width` pixels) with its top-left at (x, y), one
  // pixel per logical unit, blended by alpha; sharp when scaled.
  void DrawPixels(const uint32_t* pixels, int32_t width, int32_t height, const RECT& source, int32_t x, int32_t y);
  // The same, the source rectangle scaled into the destination rectangle
  // (logical units), smoothed: photographs shrunk or grown to a frame.
  void DrawPixelsScaled(const uint32_t* pixels, int32_t width, int32_t height, const RECT& source,
                        const RECT& destination);

 private:
  // GetCumulativeExtents measured through Pango, for a text not measured
  // before.
  void MeasureExtents(const char16_t* text, int32_t length, std::vector<int32_t>& extents);
  struct Impl;
  CairoCanvas(Kind kind, int32_t width, int32_t height);
  static std::unique_ptr<CairoCanvas> CreateVector(Kind kind, const std::string& path, int32_t width,
                                                   int32_t height);
  // The text in m_impl->utf8 shaped with the current font, from the cache.
  struct CanvasShapedText* Shape(bool rtl);
  void StrokeCurrentPath(bool roundJoins);
  void FillAndStrokeCurrentPath();
  double PixelOffset() const;
  void ApplyOperator(COLORREF colour);

  std::unique_ptr<Impl> m_impl;
  Kind m_kind;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::string m_bytes;
  std::string m_path;
  bool m_finished = false;
  bool m_inPath = false;
  double m_scale = 1;
  double m_offsetX = 0;
  double m_offsetY = 0;
  POINT m_current;
  COLORREF m_penColor = 0;
  int32_t m_penWidth = 0;
  bool m_penVisible = true;
  COLORREF m_brushColor = 0xFFFFFF;
  bool m_brushVisible = true;
  CanvasFont m_font;
  COLORREF m_textColor = 0;
  COLORREF m_bkColor = 0xFFFFFF;
  int32_t m_bkMode = OPAQUE;
  uint32_t m_textAlign = TA_LEFT | TA_TOP;
  int32_t m_rop = R2_COPYPEN;
};
