/*
 * Turns drawing calls into lines of text in `calls`, in the order they are made. Most state
 * setters only swap a field and return the old value, so their effect shows up later, in the lines
 * of the text or strokes drawn with that state. Coordinates are written as passed in, before any
 * mapping. Measuring goes through WidthOf and the public size fields, which a test sets before it
 * runs the drawing code, as it does with the clip box.
 */
#pragma once
// A drawing device that records every primitive with its arguments and the
// state it was drawn with, one line of text per call, so that tests read
// what drawing code did. It measures with a fixed width per character
// (overridable per character) and a fixed line height, which makes text
// layout tests independent of fonts.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/drawing/DrawDevice.h"
#include "foundation/text/Unicode.h"

namespace testsupport {

class RecordingDevice final : public IDrawDevice {
 public:
  int32_t charWidth = 6;
  int32_t lineHeight = 13;
  std::map<char16_t, int32_t> widths;  // per-character widths that differ
  std::vector<std::string> calls;
  RECT clipBox{0, 0, 10000, 10000};

  std::string Joined() const {
    std::string all;
    for (const std::string& c : calls) all += c + "\n";
    return all;
  }
  // The recorded calls that start with a prefix.
  std::vector<std::string> Only(const std::string& prefix) const {
    // A prefix can match more than one kind of call: "DrawImage" also finds the "DrawImageScaled"
    // lines, while "DrawImage " with the blank does not.
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
  int32_t WidthOf(char16_t c) const {
    auto it = widths.find(c);
    return it == widths.end() ? charWidth : it->second;
  }

  HPEN SelectPen(HPEN pen) override {
    // A null pen changes and records nothing. The first real selection returns null, as no pen was
    // set before it, so handing that result back later leaves the current pen in place and adds no
    // line.
    if (!pen) return nullptr;
    Record("SelectPen " + PenText(pen));
    HPEN previous = m_pen;
    m_pen = pen;
    return previous;
  }
  HBRUSH SelectBrush(HBRUSH brush) override {
    if (!brush) return nullptr;
    Record(brush->null ? std::string("SelectBrush null") : "SelectBrush " + Hex(brush->colour));
    HBRUSH previous = m_brush;
    m_brush = brush;
    return previous;
  }
  HFONT SelectFont(HFONT font) override {
    // Fonts leave no line and do not affect measuring; only the handle is kept, to be returned by
    // the next selection.
    if (!font) return nullptr;
    HFONT previous = m_font;
    m_font = font;
    return previous;
  }
  COLORREF SetTextColor(COLORREF colour) override { return Exchange(m_textColor, colour); }
  COLORREF SetBkColor(COLORREF colour) override { return Exchange(m_bkColor, colour); }
  COLORREF GetBkColor() const override { return m_bkColor; }
  int32_t SetBkMode(int32_t mode) override { return Exchange(m_bkMode, mode); }
  uint32_t SetTextAlign(uint32_t align) override { return Exchange(m_align, align); }
  uint32_t GetTextAlign() const override { return m_align; }
  int32_t SetROP2(int32_t rop) override {
    // Unlike the colours and modes, the raster operation gets a line of its own, because the lines
    // of the primitives do not mention it.
    Record("SetROP2 " + std::to_string(rop));
    return Exchange(m_rop, rop);
  }
  void SetMapping(double scale, double offsetX, double offsetY) override {
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
  }
  void GetMapping(double& scale, double& offsetX, double& offsetY) const override {
    scale = m_scale;
    offsetX = m_offsetX;
    offsetY = m_offsetY;
  }
  POINT LogicalToDevice(POINT p) const override {
    // The casts cut towards zero: with scale 1.5 and no offset, x = 5 gives 7.5 and so 7, and x =
    // -5 gives -7.
    return {static_cast<int32_t>(p.x * m_scale + m_offsetX), static_cast<int32_t>(p.y * m_scale + m_offsetY)};
  }

  void MoveTo(int32_t x, int32_t y) override { Record("MoveTo " + Pt(x, y)); }
  void LineTo(int32_t x, int32_t y) override { Record("LineTo " + Pt(x, y)); }
  void Polyline(const POINT* points, int32_t count) override { Record("Polyline " + Points(points, count)); }
  void Polygon(const POINT* points, int32_t count) override { Record("Polygon " + Points(points, count)); }
  void Rectangle(const RECT& r) override { Record("Rectangle " + Rc(r)); }
  void Ellipse(const RECT& r) override { Record("Ellipse " + Rc(r)); }
  void Arc(const RECT& r, POINT a, POINT b) override { Record("Arc " + Rc(r) + " " + Pt(a.x, a.y) + " " + Pt(b.x, b.y)); }
  void FillRect(const RECT& r, HBRUSH brush) override {
    // A missing brush and a null brush both read "null". The brush selected in the device plays no
    // part and stays as it is.
    Record("FillRect " + Rc(r) + " " + (brush && !brush->null ? Hex(brush->colour) : std::string("null")));
  }
  void FillSolidRect(const RECT& r, COLORREF colour) override {
    // The colour stays behind as the background colour, so opaque text drawn afterwards reports
    // it.
    m_bkColor = colour;
    Record("FillSolidRect " + Rc(r) + " " + Hex(colour));
  }
  void ExtTextOut(int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                  int32_t length) override {
    // The length is taken as given, with no search for a terminator. With the initial state, "Ab"
    // at 3,4 gives: TextOut 3,4 "Ab" align=0x0 opt=0x0 text=#000000 opaque=#FFFFFF.
    std::string line = std::string(m_inPath ? "PathText " : "TextOut ") + Pt(x, y) + " \"" +
                       U16ToUtf8(std::u16string_view(text, static_cast<size_t>(length))) + "\" align=" +
                       HexShort(m_align) + " opt=" + HexShort(options);
    if (rect) line += " clip=" + Rc(*rect);
    // Text inside a path only adds to the outline, so its colours are left out; the pen appears in
    // the StrokePath line instead.
    if (!m_inPath) line += " text=" + Hex(m_textColor) + (m_bkMode == OPAQUE ? " opaque=" + Hex(m_bkColor) : "");
    Record(line);
  }
  void BeginPath() override {
    m_inPath = true;
    Record("BeginPath");
  }
  void EndPath() override {
    m_inPath = false;
    Record("EndPath");
  }
  // Names the pen selected at the moment of the stroke, which need not be the one selected when
  // the path was begun.
  void StrokePath() override { Record("StrokePath " + PenText(m_pen)); }
  // Saving and restoring are only recorded: the pen, the colours, the mapping and the other fields
  // keep their current values across RestoreDC.
  void SaveDC() override { Record("SaveDC"); }
  void RestoreDC() override { Record("RestoreDC"); }
  void IntersectClipRect(const RECT& r) override { Record("IntersectClipRect " + Rc(r)); }
  int32_t GetClipBox(RECT& box) override {
    // The box is whatever the test has put in clipBox; IntersectClipRect does not narrow it. A box
    // without width or height is reported as an empty region.
    box = clipBox;
    return (box.right <= box.left || box.bottom <= box.top) ? NULLREGION : SIMPLEREGION;
  }
  TEXTMETRIC GetTextMetrics() override {
    TEXTMETRIC tm;
    tm.tmHeight = lineHeight;
    // Integer division, with the descent taken as the remainder so that the two add up to the
    // height: 13 gives 10 and 3.
    tm.tmAscent = lineHeight * 4 / 5;
    tm.tmDescent = lineHeight - tm.tmAscent;
    tm.tmAveCharWidth = charWidth;
    return tm;
  }
  SIZE GetTextExtent(const char16_t* text, int32_t length) override {
    int32_t w = 0;
    for (int32_t i = 0; i < length; ++i) w += WidthOf(text[i]);
    return {w, lineHeight};
  }
  void GetTextExtentExPoint(const char16_t* text, int32_t length, std::vector<int32_t>& extents) override {
    extents.clear();
    int32_t w = 0;
    // Each entry is the width up to and including that character: three characters of width 6 give
    // 6, 12, 18, and if the second is 10 wide, 6, 16, 22.
    for (int32_t i = 0; i < length; ++i) extents.push_back(w += WidthOf(text[i]));
  }
  void CopyFrom(IDrawDevice&, const RECT& r) override { Record("CopyFrom " + Rc(r)); }
  // The image's size, the source rectangle, the place and the first pixel
  // of the source.
  void DrawImage(const DrawImageData& image, const RECT& source, int32_t x, int32_t y) override {
    char first[16] = "none";
    // The pixel is read only if the source's top left corner lies inside the image; otherwise the
    // line says "none". Rows are taken to follow each other without padding: in an image 4 wide,
    // the corner 1,2 is pixel 2 * 4 + 1 = 9.
    if (image.pixels && source.left >= 0 && source.top >= 0 && source.left < image.width && source.top < image.height)
      std::snprintf(first, sizeof first, "%08X", image.pixels[source.top * image.width + source.left]);
    Record("DrawImage " + std::to_string(image.width) + "x" + std::to_string(image.height) + " " + Rc(source) +
           " at " + Pt(x, y) + " first=" + first);
  }
  // The same with the destination rectangle of a scaled image.
  void DrawImageScaled(const DrawImageData& image, const RECT& source, const RECT& destination) override {
    Record("DrawImageScaled " + std::to_string(image.width) + "x" + std::to_string(image.height) + " " + Rc(source) +
           " into " + Rc(destination));
  }

  static std::string Hex(COLORREF c) {
    char buf[16];
    // Prints the colour's numeric value, at least six digits long, so 0xFF reads "#0000FF".
    std::snprintf(buf, sizeof buf, "#%06X", c);
    return buf;
  }
  static std::string Rc(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  }

 private:
  template <class T>
  static T Exchange(T& slot, T value) {
    T previous = slot;
    slot = value;
    return previous;
  }
  void Record(std::string line) { calls.push_back(std::move(line)); }
  static std::string HexShort(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
  }
  static std::string Pt(int32_t x, int32_t y) { return std::to_string(x).append(",").append(std::to_string(y)); }
  static std::string Points(const POINT* p, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s.append(i ? " " : "").append(Pt(p[i].x, p[i].y));
    return s;
  }
  static std::string PenText(HPEN pen) {
    // "none" means that no pen was ever selected, "null" that the selected pen draws nothing. A
    // pen of colour 0xFF and width 2 reads "#0000FF w2".
    if (!pen) return "none";
    return pen->null ? std::string("null") : Hex(pen->colour) + " w" + std::to_string(pen->width);
  }

  HPEN m_pen = nullptr;
  HBRUSH m_brush = nullptr;
  HFONT m_font = nullptr;
  COLORREF m_textColor = 0;
  COLORREF m_bkColor = 0xFFFFFF;
  int32_t m_bkMode = OPAQUE;
  uint32_t m_align = 0;
  int32_t m_rop = R2_COPYPEN;
  double m_scale = 1;
  double m_offsetX = 0;
  double m_offsetY = 0;
  bool m_inPath = false;
};

}  // namespace testsupport
