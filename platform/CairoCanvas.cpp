#include "platform/CairoCanvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#include "platform/Errors.h"
#include "platform/FileReplace.h"

namespace {

// Cairo's PDF and SVG surfaces measure in points; the program's logical unit
// is a pixel at 96 dpi.
constexpr double kPointsPerUnit = 72.0 / 96.0;

// UTF-16 to UTF-8 with the UTF-8 offset of every UTF-16 unit (a lone
// surrogate becomes U+FFFD), so that Pango's byte indexes map back to the
// program's unit indexes.
void ToUtf8(const char16_t* text, int32_t length, std::string& out, std::vector<int32_t>& offsets) {
  out.clear();
  offsets.assign(static_cast<size_t>(std::max(length, 0)) + 1, 0);
  for (int32_t i = 0; i < length; ++i) {
    offsets[static_cast<size_t>(i)] = static_cast<int32_t>(out.size());
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      offsets[static_cast<size_t>(i) + 1] = static_cast<int32_t>(out.size());
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  offsets[static_cast<size_t>(std::max(length, 0))] = static_cast<int32_t>(out.size());
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

uint32_t ErrorFromCairo(cairo_status_t status) {
  switch (status) {
    case CAIRO_STATUS_SUCCESS: return err::Success;
    case CAIRO_STATUS_NO_MEMORY: return err::NotEnoughMemory;
    case CAIRO_STATUS_WRITE_ERROR: return err::DiskFull;
    case CAIRO_STATUS_FILE_NOT_FOUND: return err::PathNotFound;
    default: return err::GenFailure;
  }
}

int32_t RoundUnits(double v) { return static_cast<int32_t>(std::lround(v)); }

// Saved GDI state (SaveDC) beside Cairo's own saved state.
struct SavedState {
  COLORREF penColor;
  int32_t penWidth;
  bool penVisible;
  COLORREF brushColor;
  bool brushVisible;
  CanvasFont font;
  COLORREF textColor;
  COLORREF bkColor;
  int32_t bkMode;
  uint32_t textAlign;
  int32_t rop;
};

}  // namespace

void ReleaseTextRenderingCaches() { pango_cairo_font_map_set_default(nullptr); }

CanvasRgb CairoRgbFromColor(COLORREF colour) {
  return {GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0};
}

// Texts drawn recently, shaped: a diagram redraws the same names and dates
// on every paint, and shaping a text and walking Pango's renderer cost far
// more than drawing its glyphs. Each entry keeps the layout and its glyphs
// ready for Cairo (positions from the layout's top-left corner). Keyed by
// the text, the font and the reading direction; the least recently drawn
// goes first. Entries hold for one transformation: a new zoom empties the
// cache.
struct CanvasGlyphRun {
  cairo_scaled_font_t* font = nullptr;  // referenced
  std::vector<cairo_glyph_t> glyphs;
};

struct CanvasShapedText {
  PangoLayout* layout = nullptr;
  // Empty when the text needs Pango's renderer (underline, missing glyphs).
  std::vector<CanvasGlyphRun> runs;
  bool direct = false;
  // The logical extents and the first baseline, taken once: placing a
  // text by its centre or baseline is most of what a diagram draws.
  double width = 0, height = 0, baseline = 0;

  void Release() {
    for (CanvasGlyphRun& run : runs) cairo_scaled_font_destroy(run.font);
    runs.clear();
    if (layout) g_object_unref(layout);
    layout = nullptr;
  }
};

// The glyphs of a laid-out text, or false when it needs the renderer.
static bool CollectGlyphs(PangoLayout* layout, std::vector<CanvasGlyphRun>& runs) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  bool ok = true;
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const double baseline = pango_layout_iter_get_baseline(iter) / static_cast<double>(PANGO_SCALE);
    cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
    if (!font) {
      ok = false;
      break;
    }
    CanvasGlyphRun out;
    out.font = cairo_scaled_font_reference(font);
    double x = logical.x;
    const PangoGlyphString* glyphs = run->glyphs;
    for (int g = 0; g < glyphs->num_glyphs; ++g) {
      const PangoGlyphInfo& info = glyphs->glyphs[g];
      if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) ok = false;
      if (info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
        out.glyphs.push_back({info.glyph, (x + info.geometry.x_offset) / PANGO_SCALE,
                              baseline + info.geometry.y_offset / static_cast<double>(PANGO_SCALE)});
      }
      x += info.geometry.width;
    }
    runs.push_back(std::move(out));
  } while (ok && pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return ok;
}

class CanvasShapedTextCache {
 public:
  static constexpr size_t kCapacity = 16384;

  ~CanvasShapedTextCache() { Clear(); }

  CanvasShapedText* Find(const std::string& key) {
    auto it = m_index.find(key);
    if (it == m_index.end()) return nullptr;
    m_order.splice(m_order.begin(), m_order, it->second);
    return &it->second->second;
  }
  CanvasShapedText* Add(const std::string& key, CanvasShapedText text) {
    if (m_index.size() >= kCapacity) {
      m_order.back().second.Release();
      m_index.erase(m_order.back().first);
      m_order.pop_back();
    }
    m_order.emplace_front(key, text);
    m_index.emplace(key, m_order.begin());
    return &m_order.front().second;
  }
  void Clear() {
    for (auto& entry : m_order) entry.second.Release();
    m_order.clear();
    m_index.clear();
  }

 private:
  std::list<std::pair<std::string, CanvasShapedText>> m_order;
  std::unordered_map<std::string, std::list<std::pair<std::string, CanvasShapedText>>::iterator> m_index;
};

struct CairoCanvas::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_matrix_t base{};
  PangoLayout* layout = nullptr;
  PangoFontDescription* fontDesc = nullptr;  // one of `descriptions`
  // The fonts described to Pango, by key: a diagram's labels switch among
  // a few fonts for every symbol.
  std::unordered_map<std::string, PangoFontDescription*> descriptions;
  static constexpr size_t kMostDescriptions = 256;
  bool underlined = false;  // what the measuring layout's attributes say
  void ForgetDescriptions() {
    for (auto& [key, desc] : descriptions) pango_font_description_free(desc);
    descriptions.clear();
    fontDesc = nullptr;
  }
  std::vector<SavedState> saved;
  // Text of the last measuring call, so that a layout pass that measures
  // the same text repeatedly does not shape it again.
  std::string utf8;
  std::vector<int32_t> offsets;
  bool rtl = false;  // the base direction the layout's context holds
  // The contexts of the shaped texts, left to right and right to left.
  PangoContext* shapingContexts[2] = {nullptr, nullptr};
  std::string fontKey;
  CanvasShapedTextCache shaped;
  std::string shapeKey;  // kept to spare an allocation for every text drawn
  std::vector<cairo_glyph_t> placedGlyphs;  // a run's glyphs where the text goes
  // Measurements taken through Pango, by font (and, for the extents, by
  // text and direction): a layout measures the same few fonts and many
  // repeated names (a tree's surnames and dates) over and over. The
  // measuring layout's context is set once (metrics are not hinted), so a
  // measurement holds for the canvas's life; the extents are dropped when
  // they grow past a bound.
  std::unordered_map<std::string, TEXTMETRIC> metrics;
  std::unordered_map<std::string, std::vector<int32_t>> extents;
  std::unordered_map<std::string, int32_t> widths;
  std::string extentKey;
  static constexpr size_t kMostExtents = 1 << 16;
  // The font, the direction and the text's length before its bytes: no
  // two measurements share a key.
  void KeyOf(const char16_t* text, int32_t length) {
    extentKey = fontKey;
    extentKey += '\0';
    extentKey += rtl ? 'R' : 'L';
    extentKey += std::to_string(length);
    extentKey += ':';
    extentKey.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length) * sizeof(char16_t));
  }
  cairo_matrix_t shapedFor{};  // the transformation the cached texts were shaped for
  bool shapedForSet = false;

  // Changing the direction makes Pango drop what it cached for the
  // context, so it is set only when it changes.
  void SetDirection(bool rightToLeft) {
    if (rightToLeft == rtl) return;
    rtl = rightToLeft;
    pango_context_set_base_dir(pango_layout_get_context(layout), rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_layout_context_changed(layout);
  }

  ~Impl() {
    shaped.Clear();
    for (PangoContext* context : shapingContexts)
      if (context) g_object_unref(context);
    if (layout) g_object_unref(layout);
    ForgetDescriptions();
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

CairoCanvas::CairoCanvas(Kind kind, int32_t width, int32_t height)
    : m_impl(std::make_unique<Impl>()), m_kind(kind), m_width(width), m_height(height) {}

CairoCanvas::~CairoCanvas() {
  if (m_kind == Kind::Borrowed && m_impl->cr) {
    // Hand the context back as it was given.
    for (size_t i = 0; i < m_impl->saved.size(); ++i) cairo_restore(m_impl->cr);
    cairo_restore(m_impl->cr);
  } else if (!m_finished && (m_kind == Kind::Pdf || m_kind == Kind::Svg)) {
    Finish();
  }
}

namespace {

// The layout every text call uses: metrics without hinting so that a text
// measures the same on an image, a PDF and the screen.
PangoLayout* MakeLayout(cairo_t* cr) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
  // Paragraphs read in the direction they are given, as in GDI, never by
  // their first strong character.
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_context_changed(layout);
  return layout;
}

}  // namespace

std::unique_ptr<CairoCanvas> CairoCanvas::CreateImage(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas(Kind::Image, width, height));
  Impl& impl = *canvas->m_impl;
  impl.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(impl.surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl.cr = cairo_create(impl.surface);
  if (cairo_status(impl.cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_set_source_rgb(impl.cr, 1, 1, 1);
  cairo_paint(impl.cr);
  cairo_get_matrix(impl.cr, &impl.base);
  impl.layout = MakeLayout(impl.cr);
  canvas->SetFont(CanvasFont());
  return canvas;
}

std::unique_ptr<CairoCanvas> CairoCanvas::CreateRecording(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas(Kind::Recording, width, height));
  Impl& impl = *canvas->m_impl;
  const cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
  impl.surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
  if (cairo_surface_status(impl.surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl.cr = cairo_create(impl.surface);
  if (cairo_status(impl.cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_get_matrix(impl.cr, &impl.base);
  impl.layout = MakeLayout(impl.cr);
  canvas->SetFont(CanvasFont());
  return canvas;
}

void CairoCanvas::ReplayOnto(CairoCanvas& target) {
  if (m_kind != Kind::Recording || target.m_finished) return;
  cairo_t* cr = target.m_impl->cr;
  cairo_save(cr);
  cairo_set_matrix(cr, &target.m_impl->base);
  cairo_set_source_surface(cr, m_impl->surface, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

std::unique_ptr<CairoCanvas> CairoCanvas::LoadPng(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  std::unique_ptr<CairoCanvas> canvas =
      CreateImage(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
  if (canvas) {
    cairo_set_source_surface(canvas->m_impl->cr, png, 0, 0);
    cairo_paint(canvas->m_impl->cr);
  }
  cairo_surface_destroy(png);
  return canvas;
}

std::unique_ptr<CairoCanvas> CairoCanvas::CreateVector(Kind kind, const std::string& path, int32_t width,
                                                       int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas(kind, width, height));
  Impl& impl = *canvas->m_impl;
  const double w = width * kPointsPerUnit;
  const double h = height * kPointsPerUnit;
  // The document is built in memory and written by Finish in one step:
  // Cairo's own file output does not report every failed write, and a
  // picture must never be left half-written over an older one.
  canvas->m_path = path;
  if (kind == Kind::Pdf) {
    impl.surface = cairo_pdf_surface_create_for_stream(AppendToString, &canvas->m_bytes, w, h);
    if (cairo_surface_status(impl.surface) == CAIRO_STATUS_SUCCESS)
      cairo_pdf_surface_set_metadata(impl.surface, CAIRO_PDF_METADATA_CREATOR, "Zarquel");
  } else {
    impl.surface = cairo_svg_surface_create_for_stream(AppendToString, &canvas->m_bytes, w, h);
  }
  if (cairo_surface_status(impl.surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl.cr = cairo_create(impl.surface);
  if (cairo_status(impl.cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_scale(impl.cr, kPointsPerUnit, kPointsPerUnit);
  cairo_get_matrix(impl.cr, &impl.base);
  impl.layout = MakeLayout(impl.cr);
  canvas->SetFont(CanvasFont());
  return canvas;
}

std::unique_ptr<CairoCanvas> CairoCanvas::CreatePdf(const std::string& path, int32_t width, int32_t height) {
  return CreateVector(Kind::Pdf, path, width, height);
}

std::unique_ptr<CairoCanvas> CairoCanvas::CreateSvg(const std::string& path, int32_t width, int32_t height) {
  return CreateVector(Kind::Svg, path, width, height);
}

std::unique_ptr<CairoCanvas> CairoCanvas::Wrap(cairo_t* context) {
  if (!context || cairo_status(context) != CAIRO_STATUS_SUCCESS) return nullptr;
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas(Kind::Borrowed, 0, 0));
  Impl& impl = *canvas->m_impl;
  impl.cr = cairo_reference(context);
  cairo_save(impl.cr);
  cairo_get_matrix(impl.cr, &impl.base);
  double x1, y1, x2, y2;
  cairo_clip_extents(impl.cr, &x1, &y1, &x2, &y2);
  canvas->m_width = RoundUnits(x2);
  canvas->m_height = RoundUnits(y2);
  impl.layout = MakeLayout(impl.cr);
  canvas->SetFont(CanvasFont());
  return canvas;
}

cairo_t* CairoCanvas::NativeContext() const noexcept { return m_impl->cr; }

uint32_t CairoCanvas::Finish() {
  if (m_finished) return err::Success;
  m_finished = true;
  if (!m_impl->cr) return err::GenFailure;  // a canvas whose making failed
  cairo_status_t status = cairo_status(m_impl->cr);
  if (m_impl->surface) {
    cairo_surface_flush(m_impl->surface);
    cairo_surface_finish(m_impl->surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(m_impl->surface);
  }
  if (status != CAIRO_STATUS_SUCCESS) return ErrorFromCairo(status);
  if (!m_path.empty()) return fileio::ReplaceFileContents(m_path.c_str(), m_bytes.data(), m_bytes.size());
  return err::Success;
}

uint32_t CairoCanvas::WritePng(const std::string& path) {
  if (m_kind != Kind::Image) return err::NotSupported;
  cairo_surface_flush(m_impl->surface);
  return ErrorFromCairo(cairo_surface_write_to_png(m_impl->surface, path.c_str()));
}

COLORREF CairoCanvas::GetPixel(int32_t x, int32_t y) {
  if (m_kind != Kind::Image || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  cairo_surface_flush(m_impl->surface);
  const unsigned char* data = cairo_image_surface_get_data(m_impl->surface);
  const int stride = cairo_image_surface_get_stride(m_impl->surface);
  uint32_t pixel;
  std::memcpy(&pixel, data + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
  return RGB(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
}

std::vector<COLORREF> CairoCanvas::GetPixels() {
  std::vector<COLORREF> pixels;
  const ImageRows rows = GetImageRows();
  if (!rows.data) return pixels;
  // The surface is flushed once, not once a pixel.
  pixels.reserve(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
  for (int32_t y = 0; y < m_height; ++y) {
    const unsigned char* row = rows.data + static_cast<ptrdiff_t>(y) * rows.stride;
    for (int32_t x = 0; x < m_width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, row + static_cast<ptrdiff_t>(x) * 4, 4);
      pixels.push_back(RGB(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                           static_cast<uint8_t>(pixel)));
    }
  }
  return pixels;
}

CairoCanvas::ImageRows CairoCanvas::GetImageRows() {
  if (m_kind != Kind::Image) return {};
  cairo_surface_flush(m_impl->surface);
  return {cairo_image_surface_get_data(m_impl->surface), cairo_image_surface_get_stride(m_impl->surface)};
}

void CairoCanvas::SetTransform(double scale, double offsetX, double offsetY) {
  if (!(scale > 0)) return;
  m_scale = scale;
  m_offsetX = offsetX;
  m_offsetY = offsetY;
  cairo_matrix_t m;
  cairo_matrix_init(&m, scale, 0, 0, scale, offsetX, offsetY);
  cairo_matrix_multiply(&m, &m, &m_impl->base);
  cairo_set_matrix(m_impl->cr, &m);
}

POINT CairoCanvas::LogicalToDevice(POINT p) const {
  return {RoundUnits(p.x * m_scale + m_offsetX), RoundUnits(p.y * m_scale + m_offsetY)};
}

void CairoCanvas::SetPen(COLORREF colour, int32_t width, bool visible) {
  m_penColor = colour;
  m_penWidth = std::max(width, 0);
  m_penVisible = visible;
}

void CairoCanvas::SetBrush(COLORREF colour, bool visible) {
  m_brushColor = colour;
  m_brushVisible = visible;
}

void CairoCanvas::SetFont(const CanvasFont& font) {
  // Labels select their font one after another: the same font again
  // changes nothing and is not described to Pango anew.
  if (m_impl->fontDesc && font == m_font) return;
  const bool first = !m_impl->fontDesc;
  m_font = font;
  Impl& impl = *m_impl;
  impl.fontKey = font.face + '\0' + std::to_string(font.height) + '/' + std::to_string(font.weight) +
                 (font.italic ? "i" : "") + (font.underline ? "u" : "");
  auto known = impl.descriptions.find(impl.fontKey);
  if (known == impl.descriptions.end()) {
    if (impl.descriptions.size() >= Impl::kMostDescriptions) {
      // The layout holds its own copy of the description it was given.
      impl.ForgetDescriptions();
    }
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.face.empty() ? "DejaVu Sans" : font.face.c_str());
    pango_font_description_set_absolute_size(desc, std::max(font.height, 1) * static_cast<double>(PANGO_SCALE));
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    known = impl.descriptions.emplace(impl.fontKey, desc).first;
  }
  impl.fontDesc = known->second;
  pango_layout_set_font_description(impl.layout, impl.fontDesc);
  // New attributes make the layout lay out anew: set only when they change.
  if (first || font.underline != impl.underlined) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(impl.layout, attrs);
    pango_attr_list_unref(attrs);
    impl.underlined = font.underline;
  }
}

double CairoCanvas::PixelOffset() const {
  // Width 0 and odd widths are centred on pixel centres at scale 1.
  return (m_penWidth == 0 || (m_penWidth & 1)) ? 0.5 / (m_penWidth == 0 ? m_scale : 1.0) : 0.0;
}

void CairoCanvas::ApplyOperator(COLORREF colour) {
  cairo_t* cr = m_impl->cr;
  if (m_rop == R2_NOT) {
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    return;
  }
  cairo_set_operator(cr, m_rop == R2_XORPEN ? CAIRO_OPERATOR_DIFFERENCE : CAIRO_OPERATOR_OVER);
  const CanvasRgb rgb = CairoRgbFromColor(colour);
  cairo_set_source_rgb(cr, rgb.red, rgb.green, rgb.blue);
}

void CairoCanvas::StrokeCurrentPath(bool roundJoins) {
  cairo_t* cr = m_impl->cr;
  if (!m_penVisible || m_finished) {
    cairo_new_path(cr);
    return;
  }
  double width = m_penWidth;
  if (width == 0) {
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    width = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, roundJoins ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, roundJoins ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  ApplyOperator(m_penColor);
  cairo_stroke(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void CairoCanvas::MoveTo(int32_t x, int32_t y) { m_current = {x, y}; }

void CairoCanvas::LineTo(int32_t x, int32_t y) {
  if (m_finished) return;
  cairo_t* cr = m_impl->cr;
  const double off = PixelOffset();
  const POINT from = m_current;
  m_current = {x, y};
  if (from == m_current) return;
  // Butt caps end the stroke exactly at the last point, which GDI leaves
  // out; across the line the stroke sits on the pixel centre. A line drawn
  // towards smaller coordinates covers the pixels from its first point down
  // to the one after its last, so the span moves by one.
  if (from.y == y) {
    const double shift = x < from.x ? 1 : 0;
    cairo_move_to(cr, from.x + shift, y + off);
    cairo_line_to(cr, x + shift, y + off);
  } else if (from.x == x) {
    const double shift = y < from.y ? 1 : 0;
    cairo_move_to(cr, x + off, from.y + shift);
    cairo_line_to(cr, x + off, y + shift);
  } else {
    cairo_move_to(cr, from.x + off, from.y + off);
    cairo_line_to(cr, x + off, y + off);
  }
  if (!m_inPath) StrokeCurrentPath(false);
}

void CairoCanvas::Polyline(const POINT* points, int32_t count) {
  if (m_finished || !points || count < 2) return;
  cairo_t* cr = m_impl->cr;
  const double off = PixelOffset();
  cairo_move_to(cr, points[0].x + off, points[0].y + off);
  for (int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + off, points[i].y + off);
  if (!m_inPath) StrokeCurrentPath(false);
}

void CairoCanvas::FillAndStrokeCurrentPath() {
  cairo_t* cr = m_impl->cr;
  if (m_inPath) return;
  if (m_brushVisible) {
    ApplyOperator(m_brushColor);
    cairo_fill_preserve(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  StrokeCurrentPath(false);
}

void CairoCanvas::Polygon(const POINT* points, int32_t count) {
  if (m_finished || !points || count < 2) return;
  cairo_t* cr = m_impl->cr;
  const double off = PixelOffset();
  cairo_move_to(cr, points[0].x + off, points[0].y + off);
  for (int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + off, points[i].y + off);
  cairo_close_path(cr);
  FillAndStrokeCurrentPath();
}

void CairoCanvas::Rectangle(const RECT& rect) {
  if (m_finished) return;
  cairo_t* cr = m_impl->cr;
  const int32_t w = rect.right - rect.left;
  const int32_t h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  const double off = PixelOffset();
  if (m_brushVisible && !m_inPath) {
    cairo_rectangle(cr, rect.left, rect.top, w, h);
    ApplyOperator(m_brushColor);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // The outline runs through the outermost pixels, so the shape covers the
  // rectangle without its right and bottom edges.
  cairo_rectangle(cr, rect.left + off, rect.top + off, w - 1, h - 1);
  if (!m_inPath) StrokeCurrentPath(false);
}

void CairoCanvas::Ellipse(const RECT& rect) {
  if (m_finished) return;
  cairo_t* cr = m_impl->cr;
  const double w = rect.right - rect.left - 1;
  const double h = rect.bottom - rect.top - 1;
  if (w <= 0 || h <= 0) return;
  const double off = PixelOffset();
  cairo_save(cr);
  cairo_translate(cr, rect.left + off + w / 2, rect.top + off + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
  FillAndStrokeCurrentPath();
}

void CairoCanvas::Arc(const RECT& rect, POINT start, POINT end) {
  if (m_finished) return;
  cairo_t* cr = m_impl->cr;
  const double w = rect.right - rect.left - 1;
  const double h = rect.bottom - rect.top - 1;
  if (w <= 0 || h <= 0) return;
  const double off = PixelOffset();
  const double cx = rect.left + off + w / 2;
  const double cy = rect.top + off + h / 2;
  const double a1 = std::atan2((start.y - cy) / (h / 2), (start.x - cx) / (w / 2));
  const double a2 = std::atan2((end.y - cy) / (h / 2), (end.x - cx) / (w / 2));
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  // Counter-clockwise on a y-down screen is Cairo's negative direction.
  cairo_arc_negative(cr, 0, 0, 1, a1, a2);
  cairo_restore(cr);
  if (!m_inPath) StrokeCurrentPath(false);
}

void CairoCanvas::FillRect(const RECT& rect, COLORREF colour) {
  if (m_finished) return;
  const int32_t w = rect.right - rect.left;
  const int32_t h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  cairo_t* cr = m_impl->cr;
  const CanvasRgb rgb = CairoRgbFromColor(colour);
  cairo_set_source_rgb(cr, rgb.red, rgb.green, rgb.blue);
  cairo_rectangle(cr, rect.left, rect.top, w, h);
  cairo_fill(cr);
}

void CairoCanvas::TextOut(int32_t x, int32_t y, const char16_t* text, int32_t length, uint32_t options,
                          const RECT* clip) {
  if (m_finished || !text || length < 0) return;
  Impl& impl = *m_impl;
  cairo_t* cr = impl.cr;
  ToUtf8(text, length, impl.utf8, impl.offsets);
  CanvasShapedText& shaped = *Shape((options & ETO_RTLREADING) || (m_textAlign & TA_RTLREADING));
  PangoLayout* layout = shaped.layout;
  // The extents are needed only to place the text other than by its
  // top-left corner, or to fill behind it.
  double width = 0;
  double height = 0;
  double baseline = 0;
  if ((m_textAlign & (TA_HORIZONTAL_MASK | TA_VERTICAL_MASK)) != 0 || (m_bkMode == OPAQUE && !m_inPath)) {
    width = shaped.width;
    height = shaped.height;
    baseline = shaped.baseline;
  }
  double left = x;
  switch (m_textAlign & TA_HORIZONTAL_MASK) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
  }
  double top = y;
  switch (m_textAlign & TA_VERTICAL_MASK) {
    case TA_BOTTOM: top = y - height; break;
    case TA_BASELINE: top = y - baseline; break;
    default: break;
  }
  if (m_inPath) {
    // Building a path: no clip (clipping would consume the path built so
    // far) and no background.
    cairo_move_to(cr, left, top);
    pango_cairo_layout_path(cr, layout);
    return;
  }
  // Every drawing call sets its own source, and a text unclipped drawn by
  // its glyphs changes nothing else that lasts: only a clip, or Pango's
  // renderer, needs the state kept around it (a save and a restore for
  // each of a diagram's labels is a good part of what they cost).
  const bool keep = (clip && (options & ETO_CLIPPED)) || !shaped.direct;
  if (keep) cairo_save(cr);
  if (clip && (options & ETO_CLIPPED)) {
    cairo_new_path(cr);
    cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    cairo_clip(cr);
  }
  if (clip && (options & ETO_OPAQUE)) {
    FillRect(*clip, m_bkColor);
  } else if (m_bkMode == OPAQUE) {
    const CanvasRgb bk = CairoRgbFromColor(m_bkColor);
    cairo_set_source_rgb(cr, bk.red, bk.green, bk.blue);
    cairo_rectangle(cr, left, top, width, height);
    cairo_fill(cr);
  }
  const CanvasRgb rgb = CairoRgbFromColor(m_textColor);
  cairo_set_source_rgb(cr, rgb.red, rgb.green, rgb.blue);
  if (shaped.direct) {
    std::vector<cairo_glyph_t>& placed = impl.placedGlyphs;
    for (const CanvasGlyphRun& run : shaped.runs) {
      placed.assign(run.glyphs.begin(), run.glyphs.end());
      for (cairo_glyph_t& glyph : placed) {
        glyph.x += left;
        glyph.y += top;
      }
      cairo_set_scaled_font(cr, run.font);
      cairo_show_glyphs(cr, placed.data(), static_cast<int>(placed.size()));
    }
  } else {
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout);
  }
  if (keep) cairo_restore(cr);
}

CanvasShapedText* CairoCanvas::Shape(bool rtl) {
  Impl& impl = *m_impl;
  cairo_matrix_t matrix;
  cairo_get_matrix(impl.cr, &matrix);
  if (!impl.shapedForSet || std::memcmp(&matrix, &impl.shapedFor, sizeof matrix) != 0) {
    impl.shaped.Clear();
    for (PangoContext* context : impl.shapingContexts)
      if (context) pango_cairo_update_context(impl.cr, context);
    impl.shapedFor = matrix;
    impl.shapedForSet = true;
  }
  std::string& key = impl.shapeKey;
  key.assign(impl.utf8);
  key += '\0';
  key += impl.fontKey;
  key += rtl ? 'R' : 'L';
  if (CanvasShapedText* found = impl.shaped.Find(key)) return found;
  PangoContext*& context = impl.shapingContexts[rtl ? 1 : 0];
  if (!context) {
    PangoLayout* model = MakeLayout(impl.cr);
    context = pango_layout_get_context(model);
    g_object_ref(context);
    g_object_unref(model);
    pango_context_set_base_dir(context, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_cairo_update_context(impl.cr, context);
  }
  CanvasShapedText text;
  text.layout = pango_layout_new(context);
  pango_layout_set_auto_dir(text.layout, FALSE);
  pango_layout_set_font_description(text.layout, impl.fontDesc);
  pango_layout_set_attributes(text.layout, pango_layout_get_attributes(impl.layout));
  pango_layout_set_text(text.layout, impl.utf8.data(), static_cast<int>(impl.utf8.size()));
  text.direct = !m_font.underline && CollectGlyphs(text.layout, text.runs);
  PangoRectangle logical;
  pango_layout_get_extents(text.layout, nullptr, &logical);
  text.width = logical.width / static_cast<double>(PANGO_SCALE);
  text.height = logical.height / static_cast<double>(PANGO_SCALE);
  text.baseline = pango_layout_get_baseline(text.layout) / static_cast<double>(PANGO_SCALE);
  return impl.shaped.Add(key, text);
}

void CairoCanvas::BeginPath() {
  cairo_new_path(m_impl->cr);
  m_inPath = true;
}

void CairoCanvas::EndPath() { m_inPath = false; }

void CairoCanvas::StrokePath() {
  m_inPath = false;
  StrokeCurrentPath(true);
}

void CairoCanvas::Save() {
  m_impl->saved.push_back({m_penColor, m_penWidth, m_penVisible, m_brushColor, m_brushVisible, m_font,
                           m_textColor, m_bkColor, m_bkMode, m_textAlign, m_rop});
  cairo_save(m_impl->cr);
}

void CairoCanvas::Restore() {
  if (m_impl->saved.empty()) return;
  const SavedState s = m_impl->saved.back();
  m_impl->saved.pop_back();
  cairo_restore(m_impl->cr);
  m_penColor = s.penColor;
  m_penWidth = s.penWidth;
  m_penVisible = s.penVisible;
  m_brushColor = s.brushColor;
  m_brushVisible = s.brushVisible;
  if (!(s.font == m_font)) SetFont(s.font);
  m_textColor = s.textColor;
  m_bkColor = s.bkColor;
  m_bkMode = s.bkMode;
  m_textAlign = s.textAlign;
  m_rop = s.rop;
}

void CairoCanvas::IntersectClipRect(const RECT& rect) {
  cairo_t* cr = m_impl->cr;
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.left, rect.top, std::max(rect.right - rect.left, 0), std::max(rect.bottom - rect.top, 0));
  cairo_clip(cr);
}

int32_t CairoCanvas::GetClipBox(RECT& box) {
  double x1, y1, x2, y2;
  cairo_clip_extents(m_impl->cr, &x1, &y1, &x2, &y2);
  box = {static_cast<int32_t>(std::floor(x1)), static_cast<int32_t>(std::floor(y1)),
         static_cast<int32_t>(std::ceil(x2)), static_cast<int32_t>(std::ceil(y2))};
  return (box.right <= box.left || box.bottom <= box.top) ? NULLREGION : SIMPLEREGION;
}

TEXTMETRIC CairoCanvas::GetTextMetrics() {
  const auto known = m_impl->metrics.find(m_impl->fontKey);
  if (known != m_impl->metrics.end()) return known->second;
  PangoContext* context = pango_layout_get_context(m_impl->layout);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, m_impl->fontDesc, nullptr);
  TEXTMETRIC tm;
  tm.tmAscent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics));
  tm.tmDescent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(metrics));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics));
  pango_font_metrics_unref(metrics);
  m_impl->metrics.emplace(m_impl->fontKey, tm);
  return tm;
}

SIZE CairoCanvas::MeasureText(const char16_t* text, int32_t length) {
  if (!text || length <= 0) return {};
  Impl& impl = *m_impl;
  impl.KeyOf(text, length);
  auto known = impl.widths.find(impl.extentKey);
  if (known == impl.widths.end()) {
    if (impl.widths.size() >= Impl::kMostExtents) impl.widths.clear();
    const std::string key = impl.extentKey;
    ToUtf8(text, length, impl.utf8, impl.offsets);
    pango_layout_set_text(impl.layout, impl.utf8.data(), static_cast<int>(impl.utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(impl.layout, nullptr, &logical);
    known = impl.widths.emplace(key, PANGO_PIXELS(logical.width)).first;
  }
  return {known->second, GetTextMetrics().tmHeight};
}

void CairoCanvas::GetCumulativeExtents(const char16_t* text, int32_t length, std::vector<int32_t>& extents) {
  extents.assign(static_cast<size_t>(std::max(length, 0)), 0);
  if (!text || length <= 0) return;
  Impl& impl = *m_impl;
  impl.KeyOf(text, length);
  const auto known = impl.extents.find(impl.extentKey);
  if (known != impl.extents.end()) {
    extents = known->second;
    return;
  }
  MeasureExtents(text, length, extents);
  if (impl.extents.size() >= Impl::kMostExtents) impl.extents.clear();
  impl.extents.emplace(impl.extentKey, extents);
}

void CairoCanvas::MeasureExtents(const char16_t* text, int32_t length, std::vector<int32_t>& extents) {
  Impl& impl = *m_impl;
  ToUtf8(text, length, impl.utf8, impl.offsets);
  pango_layout_set_text(impl.layout, impl.utf8.data(), static_cast<int>(impl.utf8.size()));
  // Glyph advances summed per cluster start, whatever the visual order of
  // the runs, then accumulated in reading order.
  std::vector<int64_t> advanceAtByte(impl.utf8.size() + 1, 0);
  PangoLayoutIter* iter = pango_layout_get_iter(impl.layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    const PangoGlyphString* glyphs = run->glyphs;
    for (int g = 0; g < glyphs->num_glyphs; ++g) {
      const size_t byte = static_cast<size_t>(run->item->offset + glyphs->log_clusters[g]);
      if (byte < advanceAtByte.size()) advanceAtByte[byte] += glyphs->glyphs[g].geometry.width;
    }
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  int64_t sum = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t start = impl.offsets[static_cast<size_t>(i)];
    const bool sameCharAsPrevious = i > 0 && impl.offsets[static_cast<size_t>(i) - 1] == start;
    if (!sameCharAsPrevious) sum += advanceAtByte[static_cast<size_t>(start)];
    extents[static_cast<size_t>(i)] = static_cast<int32_t>((sum + PANGO_SCALE / 2) / PANGO_SCALE);
  }
}

void CairoCanvas::GetCharacterLefts(const char16_t* text, int32_t length, bool rtlReading,
                                    std::vector<int32_t>& lefts) {
  lefts.assign(static_cast<size_t>(std::max(length, 0)), 0);
  if (!text || length <= 0) return;
  Impl& impl = *m_impl;
  ToUtf8(text, length, impl.utf8, impl.offsets);
  impl.SetDirection(rtlReading);
  pango_layout_set_text(impl.layout, impl.utf8.data(), static_cast<int>(impl.utf8.size()));
  for (int32_t i = 0; i < length; ++i) {
    PangoRectangle pos;
    pango_layout_index_to_pos(impl.layout, impl.offsets[static_cast<size_t>(i)], &pos);
    lefts[static_cast<size_t>(i)] = PANGO_PIXELS(std::min(pos.x, pos.x + pos.width));
  }
}

namespace {

// The source rectangle of 0xAARRGGBB pixels as a premultiplied Cairo image;
// null when the rectangle is empty or Cairo cannot make the image.
cairo_surface_t* MakePixelSurface(const uint32_t* pixels, int32_t width, int32_t height, const RECT& source) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  const int32_t left = std::max<int32_t>(source.left, 0), top = std::max<int32_t>(source.top, 0);
  const int32_t right = std::min(source.right, width), bottom = std::min(source.bottom, height);
  if (right <= left || bottom <= top) return nullptr;
  const int32_t w = right - left, h = bottom - top;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int32_t row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * static_cast<size_t>(stride));
    const uint32_t* in = pixels + static_cast<size_t>(top + row) * static_cast<size_t>(width) + left;
    for (int32_t col = 0; col < w; ++col) {
      // Cairo wants premultiplied alpha.
      const uint32_t p = in[col], a = p >> 24;
      const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
      out[col] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(image);
  return image;
}

}  // namespace

void CairoCanvas::DrawPixels(const uint32_t* pixels, int32_t width, int32_t height, const RECT& source,
                             int32_t x, int32_t y) {
  if (m_finished) return;
  cairo_surface_t* image = MakePixelSurface(pixels, width, height, source);
  if (!image) return;
  const int32_t w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  cairo_t* cr = m_impl->cr;
  cairo_save(cr);
  cairo_set_source_surface(cr, image, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void CairoCanvas::DrawPixelsScaled(const uint32_t* pixels, int32_t width, int32_t height, const RECT& source,
                                   const RECT& destination) {
  if (m_finished) return;
  const double dw = static_cast<double>(destination.right) - destination.left;
  const double dh = static_cast<double>(destination.bottom) - destination.top;
  if (dw <= 0 || dh <= 0) return;
  cairo_surface_t* image = MakePixelSurface(pixels, width, height, source);
  if (!image) return;
  const int32_t w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  cairo_t* cr = m_impl->cr;
  cairo_save(cr);
  cairo_rectangle(cr, destination.left, destination.top, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, destination.left, destination.top);
  cairo_scale(cr, dw / w, dh / h);
  cairo_set_source_surface(cr, image, 0, 0);
  // The edge pixels repeat outwards, so a smoothed edge does not fade into
  // whatever lies beside the frame.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void CairoCanvas::CopyFrom(CairoCanvas& source, const RECT& rect) {
  if (m_finished || source.m_kind != Kind::Image) return;
  cairo_t* cr = m_impl->cr;
  cairo_surface_flush(source.m_impl->surface);
  cairo_save(cr);
  // The source holds device pixels drawn with this canvas's mapping, so
  // the copy goes through the rectangle in logical units and the source in
  // device space.
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m_impl->base);
  cairo_set_source_surface(cr, source.m_impl->surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}
