/*
 * Carries out GDI-style drawing calls on a Cairo canvas. Pens, brushes and fonts arrive as
 * handles; the device remembers the handle, to return it as the previous selection, and gives the
 * canvas its plain values. Shapes, text, paths and images are passed on with little change. SaveDC
 * and RestoreDC work on two stacks in step: the selection kept here and the state kept by the
 * canvas.
 */
#include "foundation/drawing/CairoDevice.h"

#include "foundation/drawing/StockObjects.h"

// The canvas must not be null: the selections below already draw on it to set its pen, brush and
// font.
CCairoDevice::CCairoDevice(std::unique_ptr<CairoCanvas> canvas, bool printing)
    : m_canvas(std::move(canvas)), m_printing(printing) {
  // A new device context starts with the black pen, the white brush and the
  // program's default font selected.
  const StockObjects& stock = GetStockObjects();
  SelectPen(stock.blackPen);
  SelectBrush(stock.whiteBrush);
  SelectFont(stock.defaultFont);
}

// Only the canvas is freed. The selected pen, brush and font are borrowed handles and stay with
// their owners.
CCairoDevice::~CCairoDevice() = default;

std::unique_ptr<CCairoDevice> CCairoDevice::CreateImage(int32_t width, int32_t height) {
  std::unique_ptr<CairoCanvas> canvas = CairoCanvas::CreateImage(width, height);
  if (!canvas) return nullptr;
  return std::make_unique<CCairoDevice>(std::move(canvas));
}

HPEN CCairoDevice::SelectPen(HPEN pen) {
  // A null handle changes nothing and returns null, so passing back the result of a refused
  // selection does no harm.
  if (!pen) return nullptr;
  HPEN previous = m_pen;
  m_pen = pen;
  // The colour is masked before it reaches the canvas. A null pen is still recorded as selected,
  // but the canvas is told not to draw with it.
  m_canvas->SetPen(pen->colour & kColorMask, pen->width, !pen->null);
  return previous;
}

HBRUSH CCairoDevice::SelectBrush(HBRUSH brush) {
  if (!brush) return nullptr;
  HBRUSH previous = m_brush;
  m_brush = brush;
  m_canvas->SetBrush(brush->colour & kColorMask, !brush->null);
  return previous;
}

HFONT CCairoDevice::SelectFont(HFONT font) {
  if (!font) return nullptr;
  HFONT previous = m_font;
  m_font = font;
  m_canvas->SetFont(*font);
  return previous;
}

COLORREF CCairoDevice::SetTextColor(COLORREF colour) {
  // The previous colour is returned as the caller gave it, unmasked, so setting it again restores
  // the same value.
  const COLORREF previous = m_textColor;
  m_textColor = colour;
  m_canvas->SetTextColor(colour & kColorMask);
  return previous;
}

COLORREF CCairoDevice::SetBkColor(COLORREF colour) {
  // The background colour has no copy here. The canvas is the one holder, so changes made by
  // FillSolidRect are seen as well.
  const COLORREF previous = m_canvas->GetBkColor();
  m_canvas->SetBkColor(colour & kColorMask);
  return previous;
}

COLORREF CCairoDevice::GetBkColor() const { return m_canvas->GetBkColor(); }

int32_t CCairoDevice::SetBkMode(int32_t mode) {
  // The mode is remembered here because the return value must be the one set before, as in GDI.
  const int32_t previous = m_bkMode;
  m_bkMode = mode;
  m_canvas->SetBkMode(mode);
  return previous;
}

uint32_t CCairoDevice::SetTextAlign(uint32_t align) {
  const uint32_t previous = m_canvas->GetTextAlign();
  m_canvas->SetTextAlign(align);
  return previous;
}

uint32_t CCairoDevice::GetTextAlign() const { return m_canvas->GetTextAlign(); }

int32_t CCairoDevice::SetROP2(int32_t rop) {
  const int32_t previous = m_rop;
  m_rop = rop;
  m_canvas->SetRop2(rop);
  return previous;
}

void CCairoDevice::SetMapping(double scale, double offsetX, double offsetY) {
  // Logical coordinates of later calls are read through this mapping; GetMapping returns the same
  // three values, so a caller can carry them to another device.
  m_canvas->SetTransform(scale, offsetX, offsetY);
}

void CCairoDevice::GetMapping(double& scale, double& offsetX, double& offsetY) const {
  scale = m_canvas->GetScale();
  offsetX = m_canvas->GetOffsetX();
  offsetY = m_canvas->GetOffsetY();
}

POINT CCairoDevice::LogicalToDevice(POINT p) const { return m_canvas->LogicalToDevice(p); }

void CCairoDevice::MoveTo(int32_t x, int32_t y) { m_canvas->MoveTo(x, y); }
void CCairoDevice::LineTo(int32_t x, int32_t y) { m_canvas->LineTo(x, y); }
void CCairoDevice::Polyline(const POINT* points, int32_t count) { m_canvas->Polyline(points, count); }
void CCairoDevice::Polygon(const POINT* points, int32_t count) { m_canvas->Polygon(points, count); }
void CCairoDevice::Rectangle(const RECT& rect) { m_canvas->Rectangle(rect); }
void CCairoDevice::Ellipse(const RECT& rect) { m_canvas->Ellipse(rect); }
void CCairoDevice::Arc(const RECT& rect, POINT start, POINT end) { m_canvas->Arc(rect, start, end); }

void CCairoDevice::FillRect(const RECT& rect, HBRUSH brush) {
  // The colour goes straight to the canvas, so the selected brush stays as it is. A missing or
  // null brush paints nothing.
  if (brush && !brush->null) m_canvas->FillRect(rect, brush->colour & kColorMask);
}

void CCairoDevice::FillSolidRect(const RECT& rect, COLORREF colour) {
  // As with the MFC call of this name, the background colour stays changed after the fill.
  m_canvas->SetBkColor(colour & kColorMask);
  m_canvas->FillRect(rect, colour & kColorMask);
}

void CCairoDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                              int32_t length) {
  // The canvas takes its arguments in another order: options and rectangle come after the text and
  // its length.
  m_canvas->TextOut(x, y, text, length, options, rect);
}

void CCairoDevice::BeginPath() { m_canvas->BeginPath(); }
void CCairoDevice::EndPath() { m_canvas->EndPath(); }
void CCairoDevice::StrokePath() { m_canvas->StrokePath(); }

void CCairoDevice::SaveDC() {
  // Each entry here belongs to one saved canvas state; pushing one without the other would mix up
  // later restores.
  m_saved.push_back({m_pen, m_brush, m_font, m_rop});
  m_canvas->Save();
}

void CCairoDevice::RestoreDC() {
  // A restore without a matching save is ignored, before the canvas is touched.
  if (m_saved.empty()) return;
  const Selection s = m_saved.back();
  m_saved.pop_back();
  m_canvas->Restore();
  // The handles are put back without selecting them again, since the canvas has restored its own
  // state above.
  m_pen = s.pen;
  m_brush = s.brush;
  m_font = s.font;
  m_rop = s.rop;
}

void CCairoDevice::IntersectClipRect(const RECT& rect) { m_canvas->IntersectClipRect(rect); }
int32_t CCairoDevice::GetClipBox(RECT& box) { return m_canvas->GetClipBox(box); }
TEXTMETRIC CCairoDevice::GetTextMetrics() { return m_canvas->GetTextMetrics(); }
SIZE CCairoDevice::GetTextExtent(const char16_t* text, int32_t length) { return m_canvas->MeasureText(text, length); }

void CCairoDevice::GetTextExtentExPoint(const char16_t* text, int32_t length, std::vector<int32_t>& extents) {
  m_canvas->GetCumulativeExtents(text, length, extents);
}

void CCairoDevice::DrawImage(const DrawImageData& image, const RECT& source, int32_t x, int32_t y) {
  m_canvas->DrawPixels(image.pixels, image.width, image.height, source, x, y);
}

void CCairoDevice::DrawImageScaled(const DrawImageData& image, const RECT& source, const RECT& destination) {
  m_canvas->DrawPixelsScaled(image.pixels, image.width, image.height, source, destination);
}

void CCairoDevice::CopyFrom(IDrawDevice& source, const RECT& rect) {
  // Pixels can be copied only from a device that has a canvas. For any other source the call does
  // nothing and reports nothing.
  if (CairoCanvas* canvas = source.GetCanvas()) m_canvas->CopyFrom(*canvas, rect);
}
