/*
 * Writes drawing calls as SVG text, one element per line, into a string that Finish closes and
 * hands over. Selections, mapping and clip are only remembered; each drawing call turns logical
 * coordinates into device units, builds its element from that state and passes it to Emit, which
 * first brings the open clip group up to date. Between BeginPath and StrokePath, lines, arcs and
 * text are collected instead and written when the path is stroked. A small Cairo image does the
 * text measuring, so its font and saved states must move in step with this device's.
 */
#include "foundation/drawing/SvgDevice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "foundation/drawing/StockObjects.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/Unicode.h"
#include "platform/PngStreamWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A number as SVG reads it: at most two decimals, no trailing zeros, never
// the user's decimal comma.
void AppendNumber(std::string& out, double value) {
  // Infinity and NaN have no spelling in an SVG number, so they become 0.
  if (!std::isfinite(value)) value = 0;
  const double rounded = std::round(value * 100.0) / 100.0;
  char buffer[64];
  // The test against 0 also catches negative zero: -0.001 rounds to -0.0 and would otherwise come
  // out as "-0".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                                    std::chars_format::fixed, 2);
  // Fixed format with two decimals puts a point in the text, and the loop stops there, so zeros of
  // the whole part survive: 100 goes from "100.00" to "100." to "100", and 12.5 from "12.50" to
  // "12.5".
  char* end = result.ptr;
  while (end > buffer && end[-1] == '0') --end;
  if (end > buffer && end[-1] == '.') --end;
  out.append(buffer, end);
}

void AppendAttribute(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNumber(out, value);
  out += '"';
}

void AppendColour(std::string& out, COLORREF colour) {
  static const char kHex[] = "0123456789abcdef";
  // A COLORREF holds red in its lowest byte while SVG wants red first, so 0x800000 becomes
  // #000080, a dark blue.
  const uint8_t rgb[3] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                          static_cast<uint8_t>((colour >> 16) & 0xFF)};
  out += '#';
  for (uint8_t c : rgb) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

// Escapes text for an attribute or element content; characters XML 1.0
// cannot hold (most controls, lone surrogates, U+FFFE/U+FFFF) are left out.
void AppendEscaped(std::string& out, std::u16string_view text) {
  std::u16string clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A valid pair is copied whole and the index moves past its second half; otherwise the check
      // for low surrogates below would drop that half as a lone one.
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        clean += c;
        clean += text[++i];
      }
      continue;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF) continue;
    clean += c;
  }
  // Going byte by byte is enough here, since the bytes of a multi-byte UTF-8 character are all
  // 0x80 or above and cannot match one of the five escaped characters.
  for (char c : U16ToUtf8(clean)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c; break;
    }
  }
}

}  // namespace

// Sizes below 1 are raised to 1 so that the page has an area. The 1 x 1 Cairo image is there for
// measuring text only; nothing is drawn on it, and the methods that use it check for null.
CSvgDevice::CSvgDevice(int32_t width, int32_t height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_measure(CCairoDevice::CreateImage(1, 1)) {
  m_out.reserve(1 << 16);
  m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  m_out += "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
  AppendAttribute(m_out, "width", m_width);
  AppendAttribute(m_out, "height", m_height);
  // The viewBox equals the width and height, so one SVG unit is one device unit and the
  // coordinates written later need no further scaling.
  m_out += " viewBox=\"0 0 ";
  AppendNumber(m_out, m_width);
  m_out += ' ';
  AppendNumber(m_out, m_height);
  m_out += "\">\n";
  const StockObjects& stock = GetStockObjects();
  // The defaults go through the Select methods rather than straight into the state, so that the
  // measuring device gets the font as well.
  SelectPen(stock.blackPen);
  SelectBrush(stock.whiteBrush);
  SelectFont(stock.defaultFont);
}

CSvgDevice::~CSvgDevice() = default;

std::string CSvgDevice::Finish() {
  // The text is moved out once: a second call returns an empty string, and Emit ignores drawing
  // after this.
  if (m_finished) return {};
  CloseGroup();
  m_out += "</svg>\n";
  m_finished = true;
  return std::move(m_out);
}

// --- selection and state

HPEN CSvgDevice::SelectPen(HPEN pen) {
  // Null leaves the current pen selected. Only the pointer is kept, and width and colour are read
  // when an element is built, so a pen must outlive its selection; the same holds for brushes and
  // fonts.
  if (!pen) return nullptr;
  return std::exchange(m_state.pen, pen);
}

HBRUSH CSvgDevice::SelectBrush(HBRUSH brush) {
  if (!brush) return nullptr;
  return std::exchange(m_state.brush, brush);
}

HFONT CSvgDevice::SelectFont(HFONT font) {
  if (!font) return nullptr;
  // Measuring must use the font the text will name, or alignment and background boxes would not
  // fit it.
  if (m_measure) m_measure->SelectFont(font);
  return std::exchange(m_state.font, font);
}

COLORREF CSvgDevice::SetTextColor(COLORREF colour) { return std::exchange(m_state.textColor, colour); }
COLORREF CSvgDevice::SetBkColor(COLORREF colour) { return std::exchange(m_state.bkColor, colour); }
int32_t CSvgDevice::SetBkMode(int32_t mode) { return std::exchange(m_state.bkMode, mode); }
uint32_t CSvgDevice::SetTextAlign(uint32_t align) { return std::exchange(m_state.align, align); }
int32_t CSvgDevice::SetROP2(int32_t rop) { return std::exchange(m_state.rop, rop); }

void CSvgDevice::SetMapping(double scale, double offsetX, double offsetY) {
  // Written as a negation so that NaN is refused along with zero and negative scales; GetClipBox
  // and StrokeOffset divide by the scale.
  if (!(scale > 0)) return;
  m_state.scale = scale;
  m_state.offsetX = offsetX;
  m_state.offsetY = offsetY;
}

void CSvgDevice::GetMapping(double& scale, double& offsetX, double& offsetY) const {
  scale = m_state.scale;
  offsetX = m_state.offsetX;
  offsetY = m_state.offsetY;
}

POINT CSvgDevice::LogicalToDevice(POINT p) const {
  return {static_cast<int32_t>(std::lround(X(p.x))), static_cast<int32_t>(std::lround(Y(p.y)))};
}

void CSvgDevice::SaveDC() {
  // The copy includes the clip and the mapping. The measuring device is saved alongside, so that
  // its stack stays as deep as this one.
  m_saved.push_back(m_state);
  if (m_measure) m_measure->SaveDC();
}

void CSvgDevice::RestoreDC() {
  // A restore without a matching save changes nothing on either device.
  if (m_saved.empty()) return;
  m_state = m_saved.back();
  m_saved.pop_back();
  if (m_measure) {
    m_measure->RestoreDC();
    // Selecting the restored font again keeps measuring and writing on the same font.
    if (m_state.font) m_measure->SelectFont(m_state.font);
  }
}

void CSvgDevice::IntersectClipRect(const RECT& rect) {
  // The clip is kept in device units, so a later SetMapping does not move a clip already set.
  Box box{X(rect.left), Y(rect.top), X(rect.right), Y(rect.bottom)};
  if (box.right < box.left) box.right = box.left;
  if (box.bottom < box.top) box.bottom = box.top;
  if (m_state.clipped) {
    box.left = std::max(box.left, m_state.clip.left);
    box.top = std::max(box.top, m_state.clip.top);
    // The outer max keeps a clip without overlap at zero width rather than negative: an old clip
    // of 0 to 10 and a new one of 20 to 30 give left 20 and right 10, which is raised to 20.
    box.right = std::max(box.left, std::min(box.right, m_state.clip.right));
    box.bottom = std::max(box.top, std::min(box.bottom, m_state.clip.bottom));
  }
  m_state.clip = box;
  m_state.clipped = true;
}

int32_t CSvgDevice::GetClipBox(RECT& box) {
  Box device{0, 0, static_cast<double>(m_width), static_cast<double>(m_height)};
  if (m_state.clipped) {
    device.left = std::max(device.left, m_state.clip.left);
    device.top = std::max(device.top, m_state.clip.top);
    device.right = std::min(device.right, m_state.clip.right);
    device.bottom = std::min(device.bottom, m_state.clip.bottom);
  }
  const double s = m_state.scale;
  // Back in logical units the box is rounded outwards, so that it covers partly visible units: at
  // scale 2 with no offset, a device range of 0 to 5 becomes 0 to 3.
  box = {static_cast<int32_t>(std::floor((device.left - m_state.offsetX) / s)),
         static_cast<int32_t>(std::floor((device.top - m_state.offsetY) / s)),
         static_cast<int32_t>(std::ceil((device.right - m_state.offsetX) / s)),
         static_cast<int32_t>(std::ceil((device.bottom - m_state.offsetY) / s))};
  // Emptiness is judged on the device box before rounding, since rounding outwards could give an
  // empty clip some width. The box is filled in either way.
  return (device.right <= device.left || device.bottom <= device.top) ? NULLREGION : SIMPLEREGION;
}

// --- measuring: the Cairo device's, in logical units

TEXTMETRIC CSvgDevice::GetTextMetrics() { return m_measure ? m_measure->GetTextMetrics() : TEXTMETRIC{}; }

SIZE CSvgDevice::GetTextExtent(const char16_t* text, int32_t length) {
  return m_measure ? m_measure->GetTextExtent(text, length) : SIZE{};
}

void CSvgDevice::GetTextExtentExPoint(const char16_t* text, int32_t length, std::vector<int32_t>& extents) {
  // Without a measuring device the list is emptied, so the caller does not read extents left from
  // an earlier text.
  if (m_measure) m_measure->GetTextExtentExPoint(text, length, extents);
  else extents.clear();
}

// --- writing

double CSvgDevice::StrokeOffset() const {
  // The offset is in logical units and moves a stroke onto pixel centres. A hairline is one device
  // unit wide at any scale and needs half a device unit: 0.25 logical at scale 2. Wider pens scale
  // with the drawing, so an odd width such as 3 needs half a logical unit and an even one none.
  const int32_t width = m_state.pen ? m_state.pen->width : 0;
  if (width == 0) return 0.5 / m_state.scale;
  return (width & 1) ? 0.5 : 0.0;
}

void CSvgDevice::CloseGroup() {
  if (!m_groupOpen) return;
  m_out += "</g>\n";
  m_groupOpen = false;
}

void CSvgDevice::UseClip() {
  // Clip changes cost nothing until an element is written. Output is needed only if a group is
  // open without a clip, a clip is set without a group, or the open group has another clip.
  if (m_state.clipped == m_groupOpen && (!m_groupOpen || m_state.clip == m_groupClip)) return;
  // A group's clip cannot be changed once written, so the old group ends first. This also puts a
  // new clipPath definition outside any clipped group.
  CloseGroup();
  if (!m_state.clipped) return;
  // A clip used before is named again rather than defined twice: a page
  // drawn in bands clips to the same few rectangles over and over.
  size_t id = 0;
  while (id < m_clipIds.size() && !(m_clipIds[id] == m_state.clip)) ++id;
  // The id is the clip's index in m_clipIds, so entries must not be removed or reordered while the
  // document is being written.
  if (id == m_clipIds.size()) {
    m_clipIds.push_back(m_state.clip);
    const Box& c = m_state.clip;
    m_out += "<clipPath id=\"c" + std::to_string(id) + "\"><rect";
    AppendAttribute(m_out, "x", c.left);
    AppendAttribute(m_out, "y", c.top);
    AppendAttribute(m_out, "width", c.right - c.left);
    AppendAttribute(m_out, "height", c.bottom - c.top);
    m_out += "/></clipPath>\n";
  }
  m_out += "<g clip-path=\"url(#c" + std::to_string(id) + ")\">\n";
  m_groupOpen = true;
  m_groupClip = m_state.clip;
}

void CSvgDevice::Emit(const std::string& element) {
  // Drawing elements reach the output through here, which makes this the one place that stops them
  // after Finish and puts them under the right clip.
  if (m_finished) return;
  UseClip();
  m_out += element;
  m_out += '\n';
}

void CSvgDevice::AppendStroke(std::string& out) const {
  const DrawPen* pen = m_state.pen;
  // The attribute is written even without a pen, so that the outline does not depend on a viewer's
  // default.
  if (!pen || pen->null) {
    out += " stroke=\"none\"";
    return;
  }
  out += " stroke=\"";
  AppendColour(out, pen->colour & kColorMask);
  out += '"';
  // Width 0 is one device unit whatever the scale.
  AppendAttribute(out, "stroke-width", pen->width == 0 ? 1.0 : pen->width * m_state.scale);
}

void CSvgDevice::AppendFill(std::string& out) const {
  const DrawBrush* brush = m_state.brush;
  // An SVG shape without a fill attribute is filled black, so an absent or null brush has to say
  // "none".
  if (!brush || brush->null) {
    out += " fill=\"none\"";
    return;
  }
  out += " fill=\"";
  AppendColour(out, brush->colour & kColorMask);
  out += '"';
}

void CSvgDevice::AppendPoint(std::string& out, double x, double y) const {
  // Takes logical coordinates and maps them at once, so points collected in a path keep the
  // mapping that was in force when they were added.
  AppendNumber(out, X(x));
  out += ',';
  AppendNumber(out, Y(y));
}

void CSvgDevice::MoveTo(int32_t x, int32_t y) { m_current = {x, y}; }

void CSvgDevice::LineTo(int32_t x, int32_t y) {
  const POINT from = m_current;
  // The position moves on before the early returns, so the next LineTo starts at the right place
  // even when this one draws nothing.
  m_current = {x, y};
  if (from == m_current) return;
  const double off = StrokeOffset();
  // As on the Cairo surfaces: the stroke ends where GDI's line ends (its
  // last point left out) and sits on the pixel centres across it.
  double x1 = from.x + off, y1 = from.y + off, x2 = x + off, y2 = y + off;
  // Axis-parallel lines are exact along their direction. From x 0 to 10 the stroke spans 0 to 10,
  // pixels 0 to 9; from 10 to 0 it is shifted by 1 and spans 11 to 1, pixels 10 to 1, so the end
  // pixel is left out both ways. Slanted lines keep the plain offset at both ends.
  if (from.y == y) {
    const double shift = x < from.x ? 1 : 0;
    x1 = from.x + shift, x2 = x + shift;
  } else if (from.x == x) {
    const double shift = y < from.y ? 1 : 0;
    y1 = from.y + shift, y2 = y + shift;
  }
  // Each line becomes a subpath of its own with its own M, so collected lines are not joined to
  // one another.
  if (m_inPath) {
    m_path += 'M';
    AppendPoint(m_path, x1, y1);
    m_path += 'L';
    AppendPoint(m_path, x2, y2);
    return;
  }
  if (!m_state.pen || m_state.pen->null) return;
  std::string& e = m_scratch;
  e = "<line";
  AppendAttribute(e, "x1", X(x1));
  AppendAttribute(e, "y1", Y(y1));
  AppendAttribute(e, "x2", X(x2));
  AppendAttribute(e, "y2", Y(y2));
  AppendStroke(e);
  e += "/>";
  Emit(e);
}

void CSvgDevice::Polyline(const POINT* points, int32_t count) {
  if (!points || count < 2) return;
  const double off = StrokeOffset();
  // In a path the points form one connected subpath, to be stroked later with the pen selected
  // then; the offset, though, comes from the pen selected now. The current position is neither
  // used nor changed.
  if (m_inPath) {
    for (int32_t i = 0; i < count; ++i) {
      m_path += i == 0 ? 'M' : 'L';
      AppendPoint(m_path, points[i].x + off, points[i].y + off);
    }
    return;
  }
  if (!m_state.pen || m_state.pen->null) return;
  std::string& e = m_scratch;
  e = "<polyline points=\"";
  for (int32_t i = 0; i < count; ++i) {
    if (i) e += ' ';
    AppendPoint(e, points[i].x + off, points[i].y + off);
  }
  e += "\" fill=\"none\"";
  AppendStroke(e);
  e += "/>";
  Emit(e);
}

void CSvgDevice::Polygon(const POINT* points, int32_t count) {
  // Filled shapes are not collected: while a path is open, this method, Rectangle and Ellipse draw
  // nothing.
  if (!points || count < 2 || m_inPath) return;
  const double off = StrokeOffset();
  std::string& e = m_scratch;
  e = "<polygon points=\"";
  for (int32_t i = 0; i < count; ++i) {
    if (i) e += ' ';
    AppendPoint(e, points[i].x + off, points[i].y + off);
  }
  // GDI fills polygons by the alternate rule.
  e += "\" fill-rule=\"evenodd\"";
  AppendFill(e);
  AppendStroke(e);
  e += "/>";
  Emit(e);
}

void CSvgDevice::Rectangle(const RECT& rect) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0 || m_inPath) return;
  std::string& e = m_scratch;
  const bool stroked = m_state.pen && !m_state.pen->null;
  e = "<rect";
  if (stroked) {
    // The outline runs through the outermost pixels, as on the surfaces.
    const double off = StrokeOffset();
    // The outline is a line along pixel centres, so it is one unit shorter than the rectangle: a
    // width of 10 from x 0 with a pen of width 1 runs from 0.5 to 9.5, and its stroke covers
    // exactly 0 to 10. Without a pen the fill takes the full width.
    AppendAttribute(e, "x", X(rect.left + off));
    AppendAttribute(e, "y", Y(rect.top + off));
    AppendAttribute(e, "width", std::max(0, w - 1) * m_state.scale);
    AppendAttribute(e, "height", std::max(0, h - 1) * m_state.scale);
  } else {
    AppendAttribute(e, "x", X(rect.left));
    AppendAttribute(e, "y", Y(rect.top));
    AppendAttribute(e, "width", w * m_state.scale);
    AppendAttribute(e, "height", h * m_state.scale);
  }
  AppendFill(e);
  AppendStroke(e);
  e += "/>";
  Emit(e);
}

void CSvgDevice::Ellipse(const RECT& rect) {
  // As with the outlined rectangle, the curve passes through the outermost pixels: a box from 0 to
  // 11 gives w 10, and with a pen of width 1 a centre of 5.5 and a radius of 5, so the curve runs
  // from 0.5 to 10.5.
  const double w = rect.right - rect.left - 1, h = rect.bottom - rect.top - 1;
  if (w <= 0 || h <= 0 || m_inPath) return;
  const double off = StrokeOffset();
  std::string& e = m_scratch;
  e = "<ellipse";
  AppendAttribute(e, "cx", X(rect.left + off + w / 2));
  AppendAttribute(e, "cy", Y(rect.top + off + h / 2));
  AppendAttribute(e, "rx", w / 2 * m_state.scale);
  AppendAttribute(e, "ry", h / 2 * m_state.scale);
  AppendFill(e);
  AppendStroke(e);
  e += "/>";
  Emit(e);
}

void CSvgDevice::Arc(const RECT& rect, POINT start, POINT end) {
  const double w = rect.right - rect.left - 1, h = rect.bottom - rect.top - 1;
  if (w <= 0 || h <= 0) return;
  const double off = StrokeOffset();
  const double cx = rect.left + off + w / 2, cy = rect.top + off + h / 2, rx = w / 2, ry = h / 2;
  // The start and end points give only directions from the centre and need not lie on the curve.
  // Dividing by the radii turns each direction into the ellipse's own angle, which the cosine and
  // sine in the helper below expect.
  const double a1 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  const double a2 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  // Counter-clockwise on the screen (y down) is the angle decreasing.
  double sweep = a1 - a2;
  while (sweep <= 0) sweep += 2 * kPi;
  std::string d;
  const auto point = [&](double a) { AppendPoint(d, cx + rx * std::cos(a), cy + ry * std::sin(a)); };
  d += 'M';
  point(a1);
  // An SVG arc cannot close on itself: a whole turn is two halves.
  const int halves = sweep >= 2 * kPi - 1e-9 ? 2 : 1;
  for (int i = 1; i <= halves; ++i) {
    // Angles fall from a1. With the start to the right of the centre and the end straight above
    // it, a1 is 0, a2 is -90 degrees and the sweep is 90, so the arc is the upper right quarter.
    // Equal directions give a sweep of 0, which the loop above raises to a full turn.
    const double to = a1 - sweep * i / halves;
    d += 'A';
    AppendNumber(d, rx * m_state.scale);
    d += ',';
    AppendNumber(d, ry * m_state.scale);
    // The middle flag asks for the longer way round and is set for a single arc over half a turn;
    // the last flag, 0, is counter-clockwise on the screen. Each half of a full turn needs no long
    // way.
    d += (halves == 1 && sweep > kPi) ? " 0 1 0 " : " 0 0 0 ";
    point(to);
  }
  if (m_inPath) {
    m_path += d;
    return;
  }
  if (!m_state.pen || m_state.pen->null) return;
  std::string& e = m_scratch;
  e = "<path d=\"" + d + "\" fill=\"none\"";
  AppendStroke(e);
  e += "/>";
  Emit(e);
}

void CSvgDevice::FillRect(const RECT& rect, HBRUSH brush) {
  if (!brush || brush->null) return;
  FillSolidRect(rect, brush->colour);
  // FillRect leaves the background colour as it was.
}

void CSvgDevice::FillSolidRect(const RECT& rect, COLORREF colour) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  std::string& e = m_scratch;
  e = "<rect";
  // There is no pixel-centre offset here: without a stroke the edges lie on the pixel borders, and
  // neighbouring fills meet without a gap.
  AppendAttribute(e, "x", X(rect.left));
  AppendAttribute(e, "y", Y(rect.top));
  AppendAttribute(e, "width", w * m_state.scale);
  AppendAttribute(e, "height", h * m_state.scale);
  e += " fill=\"";
  AppendColour(e, colour & kColorMask);
  // Said outright: some renderers stroke what does not say "none".
  e += "\" stroke=\"none\"/>";
  Emit(e);
}

void CSvgDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const RECT* rect, const char16_t* text,
                            int32_t length) {
  // An empty text passes this check, because with ETO_OPAQUE the call may still have a rectangle
  // to paint.
  if (m_finished || length < 0 || (length > 0 && !text)) return;
  if (rect && (options & ETO_OPAQUE) && !m_inPath) {
    const COLORREF bk = m_state.bkColor;
    FillSolidRect(*rect, bk);
  }
  if (length == 0) return;
  const std::u16string_view view(text, static_cast<size_t>(length));
  const TEXTMETRIC tm = GetTextMetrics();
  const uint32_t align = m_state.align;
  // The width matters only for right or centred alignment and for the box behind opaque text;
  // plain left-aligned text skips the measuring.
  const bool needWidth = (align & TA_HORIZONTAL_MASK) != TA_LEFT || (m_state.bkMode == OPAQUE && !m_inPath);
  const double width = needWidth ? GetTextExtent(text, length).cx : 0.0;
  // Left and top become the corner of the text box in logical units, whatever the alignment. With
  // TA_BOTTOM, y 100, height 15 and ascent 12, top is 85 and the baseline is written at 97.
  double left = x;
  switch (align & TA_HORIZONTAL_MASK) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
  }
  double top = y;
  switch (align & TA_VERTICAL_MASK) {
    case TA_BOTTOM: top = y - tm.tmHeight; break;
    case TA_BASELINE: top = y - tm.tmAscent; break;
    default: break;
  }
  // ETO_CLIPPED holds for this one call: the clip is narrowed after the opaque rectangle has been
  // painted and put back at the end, once the text is out.
  const bool saveClip = rect && (options & ETO_CLIPPED) && !m_inPath;
  const State before = m_state;
  if (saveClip) IntersectClipRect(*rect);
  // Opaque mode paints a box behind the text, unless the opaque rectangle has already done so.
  if (m_state.bkMode == OPAQUE && !m_inPath && !(rect && (options & ETO_OPAQUE))) {
    const int32_t l = static_cast<int32_t>(std::floor(left)), t = static_cast<int32_t>(std::floor(top));
    FillSolidRect({l, t, static_cast<int32_t>(std::ceil(left + width)), t + tm.tmHeight}, m_state.bkColor);
  }
  // The anchor follows the alignment, so that a viewer's font of another
  // width keeps the text where the alignment puts it.
  const bool rtl = (options & ETO_RTLREADING) || (align & TA_RTLREADING);
  const char* anchor = "start";
  double at = left;
  switch (align & TA_HORIZONTAL_MASK) {
    case TA_RIGHT: anchor = rtl ? "start" : "end", at = x; break;
    case TA_CENTER: anchor = "middle", at = x; break;
    default: anchor = rtl ? "end" : "start", at = x; break;
  }
  const DrawFont& font = m_state.font ? *m_state.font : *GetStockObjects().defaultFont;
  std::string e = "<text";
  AppendAttribute(e, "x", X(at));
  // SVG places text by its baseline, so the ascent is added to the top of the box.
  AppendAttribute(e, "y", Y(top + tm.tmAscent));
  e += " font-family=\"";
  AppendEscaped(e, Utf8ToU16(font.face.empty() ? std::string("DejaVu Sans") : font.face));
  e += ", sans-serif\"";
  AppendAttribute(e, "font-size", std::max(font.height, 1) * m_state.scale);
  // SVG weights run from 100 to 900, so values outside are brought to the nearer end.
  if (font.weight != FW_NORMAL) e += " font-weight=\"" + std::to_string(std::clamp(font.weight, 100, 900)) + '"';
  if (font.italic) e += " font-style=\"italic\"";
  if (font.underline) e += " text-decoration=\"underline\"";
  if (std::string_view(anchor) != "start") e += std::string(" text-anchor=\"") + anchor + '"';
  if (rtl) e += " direction=\"rtl\" unicode-bidi=\"embed\"";
  if (m_inPath) {
    // Outline text: stroked with the pen when the path is.
    e += " fill=\"none\"";
  } else {
    e += " fill=\"";
    AppendColour(e, m_state.textColor & kColorMask);
    e += "\" stroke=\"none\"";
  }
  // Without this attribute a viewer would collapse runs of spaces. StrokePath also searches for it
  // to find where to insert the stroke, so the two must change together.
  e += " xml:space=\"preserve\">";
  AppendEscaped(e, view);
  e += "</text>";
  if (m_inPath) {
    // Path text waits for StrokePath and is counted only when written there, so text of a path
    // that is never stroked does not count.
    m_pathTexts.push_back(std::move(e));
  } else {
    Emit(e);
    ++m_texts;
  }
  if (saveClip) {
    m_state.clip = before.clip;
    m_state.clipped = before.clipped;
  }
}

void CSvgDevice::EmitImage(const DrawImageData& image, const RECT& source, const Box& where, bool smooth) {
  if (!image.pixels || image.width <= 0 || image.height <= 0 || m_inPath) return;
  // The source is cut to the image first, so the row copy below cannot read outside the pixels.
  const RECT s{std::clamp(source.left, 0, image.width), std::clamp(source.top, 0, image.height),
               std::clamp(source.right, 0, image.width), std::clamp(source.bottom, 0, image.height)};
  const int32_t w = s.right - s.left, h = s.bottom - s.top;
  if (w <= 0 || h <= 0) return;
  // The part is packed into rows of w pixels, because the image's rows are image.width apart and
  // the PNG needs them without gaps.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t row = 0; row < h; ++row)
    std::copy_n(image.pixels + static_cast<ptrdiff_t>(s.top + row) * image.width + s.left, w,
                pixels.begin() + static_cast<ptrdiff_t>(row) * w);
  std::string png;
  std::unique_ptr<PngStreamWriter> writer = PngStreamWriter::Create(w, h, png, 6, true);
  // If encoding fails, the picture is left out and the rest of the drawing goes on.
  if (!writer || writer->AppendPixelRows(pixels.data(), h) != 0 || writer->Finish() != 0) return;
  std::string encoded(Base64Length(png.size()) + 1, '\0');
  // The buffer is cut to the length the encoder returns, so no spare zero byte reaches the XML.
  encoded.resize(Base64Encode(encoded.data(), png.data(), png.size()));
  std::string e = "<image";
  AppendAttribute(e, "x", where.left);
  AppendAttribute(e, "y", where.top);
  AppendAttribute(e, "width", where.right - where.left);
  AppendAttribute(e, "height", where.bottom - where.top);
  // The picture fills its box exactly even if the box has other proportions; by default SVG would
  // keep the ratio and leave margins.
  e += " preserveAspectRatio=\"none\"";
  if (!smooth) e += " image-rendering=\"optimizeSpeed\"";
  e += " xlink:href=\"data:image/png;base64,";
  e += encoded;
  e += "\"/>";
  Emit(e);
}

void CSvgDevice::DrawImage(const DrawImageData& image, const RECT& source, int32_t x, int32_t y) {
  const double w = source.right - source.left, h = source.bottom - source.top;
  // The size comes from the source rectangle in logical units, so an unscaled picture still grows
  // and shrinks with the mapping.
  EmitImage(image, source, Box{X(x), Y(y), X(x + w), Y(y + h)}, false);
}

void CSvgDevice::DrawImageScaled(const DrawImageData& image, const RECT& source, const RECT& destination) {
  EmitImage(image, source, Box{X(destination.left), Y(destination.top), X(destination.right), Y(destination.bottom)},
            true);
}

// --- paths

void CSvgDevice::BeginPath() {
  m_inPath = true;
  // Whatever an earlier path left unstroked is discarded here.
  m_path.clear();
  m_pathTexts.clear();
}

// Ends the collecting but keeps what was collected, so a following StrokePath can still draw it.
void CSvgDevice::EndPath() { m_inPath = false; }

void CSvgDevice::StrokePath() {
  // Pen, scale for the stroke width and clip are those in force now, not those of the time the
  // parts were added. Without a visible pen the path is dropped undrawn.
  m_inPath = false;
  const bool stroked = m_state.pen && !m_state.pen->null;
  if (stroked && !m_path.empty()) {
    std::string e = "<path d=\"" + m_path + "\" fill=\"none\"";
    AppendStroke(e);
    e += " stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
    Emit(e);
  }
  for (std::string& text : m_pathTexts) {
    if (!stroked) break;
    // The text's outline in the pen: the stroke goes before the closing
    // '>' of the start tag.
    const size_t close = text.find(" xml:space=");
    std::string stroke;
    AppendStroke(stroke);
    stroke += " stroke-linejoin=\"round\"";
    // The fallback of 5 is the length of "<text", so the attributes would still land inside the
    // start tag.
    text.insert(close == std::string::npos ? 5 : close, stroke);
    Emit(text);
    ++m_texts;
  }
  // Emptied so that a second StrokePath does not draw the same path again.
  m_path.clear();
  m_pathTexts.clear();
}
