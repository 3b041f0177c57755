/*
 * Works out how a drawing is spread over printed sheets. Printer data and the page settings become
 * PrinterMetrics, GetPageSize turns those and the page's paper text into a usable sheet in device
 * pixels, and ComputeTileGrid divides the drawing into tiles in drawing units, which MosaicRect
 * and TileRect then place. Settings, orientation and the default printer's metrics are
 * unsynchronised globals. The metrics are cached, so a change to the settings must be followed by
 * ClearPrinterMetrics before it shows.
 */
#include "document/pages/PrintTiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "document/pages/ZarqMap.h"
#include "document/values/PropertyValue.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/PackedText.h"

namespace {

PageSettings g_settings;
IPrinterSource* g_source = nullptr;
PrinterMetrics g_metrics;
// True once the default printer has been asked, even if the query failed, so a missing printer is
// not queried again on each call.
bool g_metricsKnown = false;
int32_t g_orientation = kOrientationPortrait;
// Kept apart from g_metrics so that a query for a given device leaves the default printer's cached
// answer alone.
PrinterMetrics g_deviceMetrics;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// a * b / c in 64 bits, rounded as the platform's MulDiv (half away from
// zero); 0 for c == 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  // Long double holds products beyond 64 bits. The result is rounded, not cut: 5 * 1 / 2 gives 3.
  const long double r = static_cast<long double>(a) * static_cast<long double>(b) / static_cast<long double>(c);
  return static_cast<int64_t>(std::llround(r));
}

// At least one tile comes out, even for a divisor of zero or less; 101 over 50 gives 3.
int64_t CeilDiv(int64_t a, int64_t b) { return b <= 0 ? 1 : std::max<int64_t>(1, (a + b - 1) / b); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool StartsWithCaseless(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only s is folded to lower case, so the prefix must be given in lower case.
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// A number at the start of s (digits with one optional point); consumed.
bool TakeNumber(std::string_view& s, double& value) {
  // Signs and exponents are not part of a number here. From "8.5 x 11" it takes "8.5" and leaves "
  // x 11"; a lone point is refused, and on failure s stays as it was.
  size_t n = 0;
  bool digits = false, point = false;
  while (n < s.size()) {
    if (s[n] >= '0' && s[n] <= '9') {
      digits = true;
    } else if (s[n] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++n;
  }
  if (!digits) return false;
  const std::from_chars_result r = std::from_chars(s.data(), s.data() + n, value);
  if (r.ec != std::errc() || r.ptr != s.data() + n) return false;
  s.remove_prefix(n);
  return true;
}

enum class Unit { kNone, kInch, kMillimetre, kCentimetre, kPoint, kPica };

double InchesPer(Unit unit) {
  switch (unit) {
    case Unit::kMillimetre: return 1.0 / 25.4;
    case Unit::kCentimetre: return 1.0 / 2.54;
    case Unit::kPoint: return 1.0 / 72.0;
    case Unit::kPica: return 1.0 / 6.0;
    // A side without a unit counts as inches.
    default: return 1.0;
  }
}

// A unit word at the start of s; consumed. "p" and "pc" are picas.
Unit TakeUnit(std::string_view& s) {
  s = Trim(s);
  // Longer words stand before their own beginnings: with "in" ahead of "inches", the letters
  // "ches" would be left over and the side refused.
  struct Word {
    const char* text;
    Unit unit;
  } const words[] = {{"inches", Unit::kInch}, {"inch", Unit::kInch}, {"in", Unit::kInch}, {"\"", Unit::kInch},
                     {"mm", Unit::kMillimetre}, {"cm", Unit::kCentimetre}, {"pt", Unit::kPoint},
                     {"pc", Unit::kPica},     {"p", Unit::kPica}};
  for (const Word& w : words) {
    if (StartsWithCaseless(s, w.text)) {
      s.remove_prefix(std::string_view(w.text).size());
      return w.unit;
    }
  }
  return Unit::kNone;
}

// One side: a number and a unit, or picas and points ("17pc6pt", "17p6").
// Returns the value in the side's own unit when it has none.
bool ParseSide(std::string_view s, double& value, Unit& unit) {
  s = Trim(s);
  double first = 0;
  if (!TakeNumber(s, first)) return false;
  unit = TakeUnit(s);
  value = first;
  // Twelve points make a pica, so "17p6" is 17 + 6 / 12 = 17.5 picas. After the second number only
  // points or no unit may follow.
  if (unit == Unit::kPica) {
    s = Trim(s);
    double points = 0;
    if (!s.empty() && TakeNumber(s, points)) {
      const Unit after = TakeUnit(s);
      if (after != Unit::kNone && after != Unit::kPoint) return false;
      value = first + points / 12.0;
    }
  }
  // Anything left over refuses the side, so trailing text is not silently dropped.
  return Trim(s).empty();
}

std::string Dimension(double w, double h) { return FormatGeneral(w) + " x " + FormatGeneral(h); }

}  // namespace

// ---------------------------------------------------------------------------
// Settings

PageSettings& GetPageSettings() { return g_settings; }

void LoadPageSettings() {
  // Filled in a local copy and assigned at once. Margins are thousandths of an inch, so the
  // default 500 is half an inch; stored values outside the limits are pulled to the nearest one.
  PageSettings s;
  s.flags = static_cast<uint32_t>(GetProfileInt(kPrintSection, "Flags", static_cast<int32_t>(kPageSettingsDefaultFlags)));
  s.threshold = std::clamp(GetProfileInt(kPrintSection, "PageClippingThreshold", 100), 0, kPageThresholdStoredMax);
  s.marginLeft = std::clamp(GetProfileInt(kPrintSection, "Margin.Left", 500), 0, kPageMarginMax);
  s.marginRight = std::clamp(GetProfileInt(kPrintSection, "Margin.Right", 500), 0, kPageMarginMax);
  s.marginTop = std::clamp(GetProfileInt(kPrintSection, "Margin.Top", 500), 0, kPageMarginMax);
  s.marginBottom = std::clamp(GetProfileInt(kPrintSection, "Margin.Bottom", 500), 0, kPageMarginMax);
  g_settings = s;
  // The cached metrics were derived with the old margins.
  ClearPrinterMetrics();
}

void SavePageSettings() {
  const PageSettings& s = g_settings;
  // The cast keeps the bit pattern, and LoadPageSettings casts it back.
  WriteProfileInt(kPrintSection, "Flags", static_cast<int32_t>(s.flags));
  WriteProfileInt(kPrintSection, "PageClippingThreshold", s.threshold);
  WriteProfileInt(kPrintSection, "Margin.Left", s.marginLeft);
  WriteProfileInt(kPrintSection, "Margin.Right", s.marginRight);
  WriteProfileInt(kPrintSection, "Margin.Top", s.marginTop);
  WriteProfileInt(kPrintSection, "Margin.Bottom", s.marginBottom);
}

// ---------------------------------------------------------------------------
// Printer

PrinterMetrics DerivePrinterMetrics(const PrinterDeviceInfo& device, const PageSettings& settings) {
  PrinterMetrics m;
  m.device = device;
  // Later code divides by both resolutions and relies on this check; callers test `valid` before
  // using the numbers.
  m.valid = device.ppiX > 0 && device.ppiY > 0 && device.printableWidth > 0 && device.printableHeight > 0;
  if (!m.valid) return m;
  // What remains of the paper after the left offset and the printable width: 5100 - 100 - 4900
  // leaves 100 pixels.
  m.unprintableRight = std::max(0, device.physicalWidth - device.offsetX - device.printableWidth);
  m.unprintableBottom = std::max(0, device.physicalHeight - device.offsetY - device.printableHeight);
  auto margin = [](int32_t ppi, int32_t thousandths, int32_t unprintable) {
    // Settings count from the paper's edge, the result from the printable area's edge. At 600 ppi,
    // 500 thousandths are 300 pixels; with 100 unprintable, 200 remain. A setting smaller than the
    // hardware margin gives 0.
    return std::max(0, Clamp32(MulDiv64(ppi, thousandths, 1000) - unprintable));
  };
  m.marginLeft = margin(device.ppiX, settings.marginLeft, device.offsetX);
  m.marginRight = margin(device.ppiX, settings.marginRight, m.unprintableRight);
  m.marginTop = margin(device.ppiY, settings.marginTop, device.offsetY);
  m.marginBottom = margin(device.ppiY, settings.marginBottom, m.unprintableBottom);
  auto usable = [](int32_t printable, int32_t a, int32_t b, int32_t ppi) {
    const int64_t sum = int64_t{a} + b;
    const int64_t size = sum > 0 ? printable - sum : printable;
    // One inch is the least size, however wide the margins are, so later divisions get a positive
    // extent.
    return Clamp32(std::max<int64_t>(size, ppi));
  };
  m.usableWidth = usable(device.printableWidth, m.marginLeft, m.marginRight, device.ppiX);
  m.usableHeight = usable(device.printableHeight, m.marginTop, m.marginBottom, device.ppiY);
  return m;
}

IPrinterSource* SetPrinterSource(IPrinterSource* source) {
  IPrinterSource* previous = g_source;
  // The source is borrowed: it is not deleted here and must outlive its use, or be replaced first.
  g_source = source;
  ClearPrinterMetrics();
  return previous;
}

void ClearPrinterMetrics() {
  g_metrics = PrinterMetrics{};
  g_metricsKnown = false;
}

const PrinterMetrics& GetPrinterMetrics(const PrinterDeviceInfo* device) {
  if (device) {
    // Derived afresh on each call with a device. The returned reference is to a single shared
    // record, so the next such call overwrites it.
    g_deviceMetrics = DerivePrinterMetrics(*device, g_settings);
    return g_deviceMetrics;
  }
  if (!g_metricsKnown) {
    PrinterDeviceInfo info;
    info.orientation = g_orientation;
    if (g_source && g_source->QueryDefaultPrinter(g_orientation, info)) {
      g_metrics = DerivePrinterMetrics(info, g_settings);
    } else {
      // A failed query is remembered as empty metrics until ClearPrinterMetrics runs.
      g_metrics = PrinterMetrics{};
    }
    g_metricsKnown = true;
  }
  return g_metrics;
}

void SetPrinterOrientation(int32_t orientation) {
  // Any value other than landscape counts as portrait.
  orientation = orientation == kOrientationLandscape ? kOrientationLandscape : kOrientationPortrait;
  if (g_source) g_source->SetDefaultOrientation(orientation);
  // Compared before the assignment below; the cached metrics belong to the old orientation.
  if (orientation != g_orientation) ClearPrinterMetrics();
  g_orientation = orientation;
}

// ---------------------------------------------------------------------------
// Paper

bool ParsePaperDimension(std::string_view text, double& widthInches, double& heightInches) {
  text = Trim(text);
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first separator decides. As a comma is one of them, it cannot serve as a decimal sign:
    // "21,6 x 27,9" splits after 21, and the rest is refused.
    if (text[i] == 'x' || text[i] == 'X' || text[i] == '*' || text[i] == ',') {
      cut = i;
      break;
    }
  }
  if (cut == std::string_view::npos) return false;
  double a = 0, b = 0;
  Unit ua = Unit::kNone, ub = Unit::kNone;
  if (!ParseSide(text.substr(0, cut), a, ua) || !ParseSide(text.substr(cut + 1), b, ub)) return false;
  // "17p6 x 47" and "8.5 x 11 in": one side's unit serves both.
  if (ua == Unit::kNone) ua = ub;
  // If neither side names a unit, both stay without one and are read as inches.
  if (ub == Unit::kNone) ub = ua;
  const double w = a * InchesPer(ua), h = b * InchesPer(ub);
  // Zero sizes and sizes over the limit are refused; the outputs are written only after this, so a
  // refusal leaves them untouched.
  if (!(w > 0) || !(h > 0) || w > kPaperMaxInches || h > kPaperMaxInches) return false;
  widthInches = w, heightInches = h;
  return true;
}

std::u16string PaperDimensionRefusal() {
  return u"The paper dimension is not valid!\n\nExamples:\n"
         u"  8.5 x 11 (inches)\n  216 x 279 mm\n  21.6 x 27.9 cm\n  17pc6pt x 47pc or 17p6 x 47 (picas and points)";
}

int32_t PageOrientation(const CZarqMap& page) {
  return (page.GetFlags() & CZarqMap::kFlagLandscape) ? kOrientationLandscape : kOrientationPortrait;
}

SIZE GetPageSize(const CZarqMap& page, const PrinterMetrics& m) {
  // An empty size makes ComputeTileGrid fall back to a single sheet.
  if (!m.valid) return {0, 0};
  const bool landscape = PageOrientation(page) == kOrientationLandscape;
  double w = 0, h = 0;
  const std::string paper = PackedTextToNarrow(GetItem(page.GetTexts(), CZarqMap::kItemPaper));
  if (!paper.empty() && ParsePaperDimension(paper, w, h)) {
    // The text describes the sheet upright, so "8.5 x 11" on a landscape page is 11 wide and 8.5
    // high.
    if (landscape) std::swap(w, h);
    const int32_t ppiX = m.device.ppiX, ppiY = m.device.ppiY;
    const int64_t width = std::llround(w * ppiX) - m.marginLeft - m.marginRight;
    const int64_t height = std::llround(h * ppiY) - m.marginTop - m.marginBottom;
    // As with the printer's own paper, the sheet is kept at one inch or more each way.
    return {Clamp32(std::max<int64_t>(width, ppiX)), Clamp32(std::max<int64_t>(height, ppiY))};
  }
  const bool printerLandscape = m.device.orientation == kOrientationLandscape;
  // The metrics describe the sheet as the printer holds it; a page turned the other way gets the
  // two extents exchanged.
  if (landscape != printerLandscape) return {m.usableHeight, m.usableWidth};
  return {m.usableWidth, m.usableHeight};
}

// ---------------------------------------------------------------------------
// Tiles

PageLayoutChoice ReadLayoutChoice(const CZarqMap& page) {
  PageLayoutChoice c;
  c.fit = (page.GetFlags() & CZarqMap::kFlagSinglePage) != 0;
  auto item = [&](int32_t n) {
    const std::string text(Trim(PackedTextToNarrow(GetItem(page.GetTexts(), n))));
    int32_t v = 0;
    // Reads the leading number and ignores what follows, so "80%" gives 80. Empty, non-numeric or
    // overflowing text gives 0, which ComputeTileGrid treats as not chosen.
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() ? v : 0;
  };
  c.scale = item(CZarqMap::kItemPrintScale);
  c.across = item(CZarqMap::kItemPrintAcross);
  c.down = item(CZarqMap::kItemPrintDown);
  return c;
}

TileGrid ComputeTileGrid(const PageLayoutChoice& choice, const RECT& bounds, SIZE sheet, const PrinterMetrics& m) {
  TileGrid g;
  // A drawing counts as at least 100 units each way, so an empty one still gets a tile. The extra
  // space goes to the right and the bottom, as g.document keeps the original corner.
  const int64_t docW = std::max<int64_t>(100, int64_t{bounds.right} - bounds.left);
  const int64_t docH = std::max<int64_t>(100, int64_t{bounds.bottom} - bounds.top);
  g.documentWidth = Clamp32(docW), g.documentHeight = Clamp32(docH);
  g.document = {bounds.left, bounds.top, Clamp32(int64_t{bounds.left} + docW), Clamp32(int64_t{bounds.top} + docH)};
  g.scale = choice.scale > 0 ? choice.scale : 100;
  const int64_t W = sheet.cx, H = sheet.cy;
  if (!m.valid || W <= 0 || H <= 0) {
    // No printer: the whole drawing on one sheet.
    g.tileWidth = g.documentWidth, g.tileHeight = g.documentHeight;
    return g;
  }
  const int64_t ppiX = m.device.ppiX, ppiY = m.device.ppiY;
  // The branches rank the choices: fitting to one sheet wins over a count across, that over a
  // count down, and the scale is used last.
  int64_t tileW = 0, tileH = 0, across = 1, down = 1, scale = g.scale;
  if (choice.fit) {
    // The smallest rectangle of the sheet's proportions around the drawing:
    // by width when the drawing is wider than the sheet, else by height.
    if (docW * H >= docH * W) {
      tileW = docW;
      tileH = std::max<int64_t>(1, MulDiv64(docW, H, W));
    } else {
      tileH = docH;
      tileW = std::max<int64_t>(1, MulDiv64(docH, W, H));
    }
    across = CeilDiv(docW, tileW), down = CeilDiv(docH, tileH);
    // Inverse of the scale branch below: 800 pixels at 100 ppi for 1000 units give 80 percent.
    scale = MulDiv64(W, 10000, ppiX * tileW);
  } else if (choice.across > 0) {
    across = choice.across;
    // Rounded up so that the requested columns cover the drawing: 1000 units over 3 columns make
    // tiles of 334, where 333 would leave one unit over. The tile height follows from the sheet's
    // proportions, and the rows from that height.
    tileW = std::max<int64_t>(1, CeilDiv(docW, across));
    tileH = std::max<int64_t>(1, MulDiv64(tileW, H, W));
    down = CeilDiv(docH, tileH);
    scale = MulDiv64(W, 10000, ppiX * tileW);
  } else if (choice.down > 0) {
    down = choice.down;
    // The same with the axes exchanged, so the scale comes from the vertical resolution.
    tileH = std::max<int64_t>(1, CeilDiv(docH, down));
    tileW = std::max<int64_t>(1, MulDiv64(tileH, W, H));
    across = CeilDiv(docW, tileW);
    scale = MulDiv64(H, 10000, ppiY * tileH);
  } else {
    // At 100 percent an inch of paper holds 100 units: 800 pixels at 100 ppi cover 800 units, at
    // 50 percent 1600. The division cuts the fraction, so a tile does not claim more than the
    // sheet holds.
    tileW = std::max<int64_t>(1, 10000 * W / (ppiX * scale));
    tileH = std::max<int64_t>(1, 10000 * H / (ppiY * scale));
    across = CeilDiv(docW, tileW), down = CeilDiv(docH, tileH);
  }
  // The single counts are tested first, so the product is formed only from small numbers and
  // cannot overflow. The grid is still filled in; the caller has to look at tooMany.
  g.tooMany = across > kMaxTiles || down > kMaxTiles || across * down > kMaxTiles;
  g.across = Clamp32(across), g.down = Clamp32(down);
  g.tileWidth = Clamp32(tileW), g.tileHeight = Clamp32(tileH);
  g.scale = Clamp32(std::max<int64_t>(scale, 1));
  return g;
}

TileGrid ComputeTiles(const CZarqMap& page, const PrinterDeviceInfo* device) {
  const int32_t orientation = PageOrientation(page);
  // Has to come before GetPrinterMetrics, because it clears metrics made for the other
  // orientation. It also changes the default printer's orientation beyond this call; with an
  // explicit device nothing global is turned.
  if (!device && orientation != g_orientation) SetPrinterOrientation(orientation);
  const PrinterMetrics& m = GetPrinterMetrics(device);
  return ComputeTileGrid(ReadLayoutChoice(page), page.GetBounds(), GetPageSize(page, m), m);
}

TileGrid ComputeTilesForPage(CZarqMap& page, const PrinterDeviceInfo* device) {
  const TileGrid g = ComputeTiles(page, device);
  CPagePrintLayout& layout = page.GetOrCreatePrintLayout();
  // The page remembers the computed result here, not the user's choice, which stays in its texts.
  layout.scale = g.scale, layout.pagesAcross = g.across, layout.pagesDown = g.down;
  return g;
}

RECT MosaicRect(const TileGrid& g, uint32_t flags) {
  // Widened before multiplying, since the tile size times the count can pass 32 bits.
  const int64_t w = int64_t{g.tileWidth} * g.across, h = int64_t{g.tileHeight} * g.down;
  int64_t left = g.document.left, top = g.document.top;
  // Half of the spare space goes before the drawing: three tiles of 334 around 1000 units leave 2,
  // so the mosaic starts 1 unit further left. With the flag set it starts at the drawing's edge.
  if (!(flags & kPageNoCenterHorizontally)) left -= (w - g.documentWidth) / 2;
  if (!(flags & kPageNoCenterVertically)) top -= (h - g.documentHeight) / 2;
  return {Clamp32(left), Clamp32(top), Clamp32(left + w), Clamp32(top + h)};
}

RECT TileRect(const TileGrid& g, uint32_t flags, int32_t column, int32_t row) {
  const RECT mosaic = MosaicRect(g, flags);
  // Columns and rows count from 0 and are not checked against the grid. Neighbouring tiles share
  // an edge, so no strip is lost between them.
  const int64_t left = mosaic.left + int64_t{column} * g.tileWidth, top = mosaic.top + int64_t{row} * g.tileHeight;
  return {Clamp32(left), Clamp32(top), Clamp32(left + g.tileWidth), Clamp32(top + g.tileHeight)};
}

// ---------------------------------------------------------------------------
// Texts

std::string FormatGeneral(double value) {
  char buffer[64];
  // Six significant digits with a point in any locale, so 8.5 prints as "8.5".
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, r.ptr);
}

std::string FormatFixed(double value, int32_t decimals) {
  // The largest double has 309 digits before the point; with 20 decimals, a sign and the point it
  // still fits.
  char buffer[400];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 20));
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

bool ParseDecimal(std::string_view text, double& value) {
  text = Trim(text);
  if (text.empty()) return false;
  double v = 0;
  // The whole text must be the number, so "-1", "1e3" and "5 mm" are refused and value keeps what
  // it had.
  if (!TakeNumber(text, v) || !text.empty()) return false;
  value = v;
  return true;
}

std::string PaperSizeText(const PrinterMetrics& m) {
  if (!m.valid) return {};
  // Pixels over pixels per inch give inches, for example 5100 / 600 = 8.5. The valid check above
  // rules out a zero divisor.
  return Dimension(static_cast<double>(m.device.physicalWidth) / m.device.ppiX,
                   static_cast<double>(m.device.physicalHeight) / m.device.ppiY);
}

std::string PrintableAreaText(const PrinterMetrics& m) {
  if (!m.valid) return {};
  return Dimension(static_cast<double>(m.usableWidth) / m.device.ppiX, static_cast<double>(m.usableHeight) / m.device.ppiY);
}

std::string HardwareMarginsText(const PrinterMetrics& m) {
  if (!m.valid) return {};
  // Held as doubles so the divisions below keep their fractions.
  const double x = m.device.ppiX, y = m.device.ppiY;
  return "left=" + FormatGeneral(m.device.offsetX / x) + ", right=" + FormatGeneral(m.unprintableRight / x) +
         ", top=" + FormatGeneral(m.device.offsetY / y) + ", bottom=" + FormatGeneral(m.unprintableBottom / y);
}

std::string PrinterAspectText(const TileGrid& g, const PrinterMetrics& m) {
  // Width and height of all tiles together, so the ratio describes the assembled sheets and not
  // one page.
  const double w = static_cast<double>(g.tileWidth) * g.across, h = static_cast<double>(g.tileHeight) * g.down;
  return "Printer Aspect Ratio: " + FormatFixed(h > 0 ? w / h : 0, 4) + " (" + std::to_string(g.TileCount()) +
         " pages having a printable area of " + PrintableAreaText(m) + " inches)";
}

std::string DocumentAspectText(const TileGrid& g) {
  // The grid must come from ComputeTileGrid, which keeps documentHeight at 100 or more.
  return "Document Aspect Ratio: " + FormatFixed(static_cast<double>(g.documentWidth) / g.documentHeight, 4);
}
