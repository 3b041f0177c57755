#include "app/DiagramPrintout.h"

#include <cairo/cairo.h>
#include <wx/dcprint.h>
#include <wx/graphics.h>
#include <wx/paper.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <locale.h>

#include "app/ZarqView.h"
#include "document/Global.h"
#include "document/drawn/DrawObject.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/Unicode.h"
#include "platform/CairoCanvas.h"

namespace {

int g_jobs = 0;

// The framework's printer defaults as the page layout asks for them.
class CWxPrinterSource final : public IPrinterSource {
 public:
  bool QueryDefaultPrinter(int32_t orientation, PrinterDeviceInfo& out) override {
    const wxPrintData& data = ProgramPrintData();
    wxSize mm10 = data.GetPaperSize();  // tenths of a millimetre
    if (mm10.x <= 0 || mm10.y <= 0) {
      const wxPrintPaperType* type = wxThePrintPaperDatabase
                                         ? wxThePrintPaperDatabase->FindPaperType(data.GetPaperId())
                                         : nullptr;
      if (!type && wxThePrintPaperDatabase) type = wxThePrintPaperDatabase->FindPaperType(wxPAPER_A4);
      mm10 = type ? type->GetSize() : wxSize(2100, 2970);
    }
    const int ppi = data.GetQuality() > 0 ? data.GetQuality() : 600;
    out.orientation = orientation;
    out.ppiX = out.ppiY = ppi;
    out.physicalWidth = static_cast<int32_t>(std::lround(mm10.x / 254.0 * ppi));
    out.physicalHeight = static_cast<int32_t>(std::lround(mm10.y / 254.0 * ppi));
    if (orientation == kOrientationLandscape) std::swap(out.physicalWidth, out.physicalHeight);
    // Without a job the framework knows no hardware margins: the whole sheet.
    out.printableWidth = out.physicalWidth, out.printableHeight = out.physicalHeight;
    out.offsetX = out.offsetY = 0;
    return true;
  }
  void SetDefaultOrientation(int32_t orientation) override {
    ProgramPrintData().SetOrientation(orientation == kOrientationLandscape ? wxLANDSCAPE : wxPORTRAIT);
  }
};

CWxPrinterSource g_source;

std::u16string Wide(const std::string& text) { return Utf8ToU16(text); }

void TextAt(IDrawDevice& device, int32_t x, int32_t y, uint32_t align, const std::string& text) {
  const std::u16string wide = Wide(text);
  device.SetTextAlign(align);
  device.ExtTextOut(x, y, 0, nullptr, wide.data(), static_cast<int32_t>(wide.size()));
}

}  // namespace

wxPrintData& ProgramPrintData() {
  static wxPrintData data;
  return data;
}

void InstallPrinting() {
  SetPrinterSource(&g_source);
  LoadPageSettings();
}

std::string TileLabelText(int32_t column, int32_t row, int32_t columns, int32_t rows) {
  return "Tile[" + std::to_string(column) + "," + std::to_string(row) + "] of Mosaic[" + std::to_string(columns) + "," +
         std::to_string(rows) + "]";
}

std::string PageNumberText(int32_t page, int32_t pages) {
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

std::string PrintedOnText(const std::string& documentPath, std::time_t when) {
  // English names whatever the desktop's language: the line is the
  // program's, as on every printout it ever made.
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[128] = {};
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c) {
    strftime_l(buffer, sizeof buffer, "%A, %B %d, %Y at %H:%M", &local, c);
    freelocale(c);
  }
  return documentPath + " Printed " + buffer;
}

namespace {

// The tiles [first, last] of one axis that a span [low, high) inks: those
// it meets, less an end tile that it reaches from its neighbour by no more
// than a sliver (a span that lies within one tile inks it whatever its
// size, and one that is a sliver on both sides of an edge inks one).
bool InkedRange(int64_t low, int64_t high, int64_t origin, int64_t tile, int32_t count, int64_t& first,
                int64_t& last) {
  const int64_t end = origin + tile * count;
  if (high <= origin || low >= end) return false;
  first = std::max<int64_t>(0, (low - origin) / tile);
  last = std::min<int64_t>(count - 1, (high - 1 - origin) / tile);
  if (first == last) return true;
  // Into the first tile from its right edge, into the last from its left.
  const int64_t intoFirst = origin + (first + 1) * tile - std::max(low, origin);
  const int64_t intoLast = std::min(high, end) - (origin + last * tile);
  if (last == first + 1 && intoFirst <= kTileSliver && intoLast <= kTileSliver) {
    // Small and astride an edge: the tile it reaches deeper (the first on
    // a tie) carries it.
    if (intoFirst >= intoLast) last = first;
    else first = last;
    return true;
  }
  if (intoFirst <= kTileSliver) ++first;
  if (intoLast <= kTileSliver) --last;
  return first <= last;
}

}  // namespace

std::vector<int32_t> TilesWithInk(CGlobal& data, int32_t pageIndex, const TileGrid& grid, uint32_t flags) {
  const int32_t across = std::max(1, grid.across), down = std::max(1, grid.down);
  const int64_t tileW = std::max(1, grid.tileWidth), tileH = std::max(1, grid.tileHeight);
  const RECT mosaic = MosaicRect(grid, flags);
  std::vector<char> inked(static_cast<size_t>(int64_t{across} * down), 0);
  for (void* item : data.DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(item);
    if (!object || !object->IsOnPage(pageIndex)) continue;
    const RECT& b = object->GetBounds();
    // A straight line's bounds may have no width or height; it still
    // inks the unit it runs through.
    const int64_t left = int64_t{b.left} - kTileInkMargin, top = int64_t{b.top} - kTileInkMargin;
    const int64_t right = std::max<int64_t>(b.right, b.left + 1) + kTileInkMargin;
    const int64_t bottom = std::max<int64_t>(b.bottom, b.top + 1) + kTileInkMargin;
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (!InkedRange(left, right, mosaic.left, tileW, across, c0, c1) ||
        !InkedRange(top, bottom, mosaic.top, tileH, down, r0, r1))
      continue;
    for (int64_t r = r0; r <= r1; ++r)
      for (int64_t c = c0; c <= c1; ++c) inked[static_cast<size_t>(r * across + c)] = 1;
  }
  std::vector<int32_t> tiles;
  for (size_t i = 0; i < inked.size(); ++i)
    if (inked[i]) tiles.push_back(static_cast<int32_t>(i));
  return tiles;
}

// ---------------------------------------------------------------------------

CDiagramPrintout::CDiagramPrintout(CZarqView& view) : wxPrintout("Zarquel"), m_view(view) {
  ++g_jobs;
}

CDiagramPrintout::~CDiagramPrintout() { --g_jobs; }

bool CDiagramPrintout::IsPrinting() { return g_jobs > 0; }

void CDiagramPrintout::OnPreparePrinting() {
  // The framework asks for the page count before it begins the job, so the
  // layout is worked out here, with the printer's own metrics.
  m_page = m_view.GetCurrentZarqMap();
  m_pageIndex = m_view.GetPageIndex();
  const PageSettings& settings = GetPageSettings();
  m_flags = settings.flags;
  m_threshold = ThresholdForDialog(settings);
  if (!m_page) {
    m_refused = true;
    return;
  }
  m_view.GetPrintPageBounds();
  int ppiX = 0, ppiY = 0, w = 0, h = 0;
  GetPPIPrinter(&ppiX, &ppiY);
  GetPageSizePixels(&w, &h);
  const wxRect paper = GetPaperRectPixels();
  PrinterDeviceInfo info;
  info.orientation = w > h ? kOrientationLandscape : kOrientationPortrait;
  info.ppiX = ppiX, info.ppiY = ppiY;
  info.printableWidth = w, info.printableHeight = h;
  info.physicalWidth = std::max(paper.width, w), info.physicalHeight = std::max(paper.height, h);
  info.offsetX = std::max(0, -paper.x), info.offsetY = std::max(0, -paper.y);
  m_metrics = GetPrinterMetrics(&info);
  m_grid = ComputeTilesForPage(*m_page, m_metrics.valid ? &info : nullptr);
  m_refused = m_grid.tooMany;
  m_sheets.clear();
  m_skipped = 0;
  if (m_refused) return;
  const int32_t tiles = static_cast<int32_t>(m_grid.TileCount());
  if (m_flags & kPageSkipBlankPages) {
    m_sheets = TilesWithInk(m_view.GetData(), m_pageIndex, m_grid, m_flags);
    // A page with nothing on it still prints its one sheet: a job of no
    // pages is an error to the printing system, not an empty printout.
    if (m_sheets.empty()) m_sheets.push_back(0);
    m_skipped = tiles - static_cast<int32_t>(m_sheets.size());
  } else {
    m_sheets.resize(static_cast<size_t>(tiles));
    for (int32_t i = 0; i < tiles; ++i) m_sheets[static_cast<size_t>(i)] = i;
  }
}

void CDiagramPrintout::OnBeginPrinting() {
  wxPrintout::OnBeginPrinting();
  // One time for every page of the job, so that all its pages agree.
  m_printedOn = PrintedOnText(U16ToUtf8(m_view.GetDocumentName()), std::time(nullptr));
  m_font = std::make_unique<DrawFont>();
  m_font->face = "Arial";
  m_font->height = std::max(1, m_metrics.device.ppiY / 9);
  m_cutPen = std::make_unique<DrawPen>();
  m_cutPen->colour = 0x808080;
  m_begun = true;
}

bool CDiagramPrintout::OnBeginDocument(int startPage, int endPage) {
  if (m_refused) return false;
  return wxPrintout::OnBeginDocument(startPage, endPage);
}

void CDiagramPrintout::OnEndPrinting() {
  m_font.reset();
  m_cutPen.reset();
  m_begun = false;
  wxPrintout::OnEndPrinting();
}

void CDiagramPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  const int pages = m_refused ? 0 : static_cast<int>(m_sheets.size());
  *minPage = pages > 0 ? 1 : 0;
  *maxPage = pages;
  *pageFrom = *minPage;
  *pageTo = pages;
}

bool CDiagramPrintout::HasPage(int page) {
  return !m_refused && page >= 1 && static_cast<size_t>(page) <= m_sheets.size();
}

bool CDiagramPrintout::OnPrintPage(int page) {
  if (!HasPage(page)) return false;
  wxDC* dc = GetDC();
  if (!dc) return false;
  cairo_t* cr = nullptr;
  std::unique_ptr<wxGraphicsContext> owned;
  if (wxGraphicsContext* context = dc->GetGraphicsContext()) {
    cr = static_cast<cairo_t*>(context->GetNativeContext());
  } else if (auto* printer = wxDynamicCast(dc, wxPrinterDC)) {
    owned.reset(wxGraphicsContext::Create(*printer));
    if (owned) cr = static_cast<cairo_t*>(owned->GetNativeContext());
  }
  if (!cr) return false;
  // The preview's DC is a bitmap a fraction of the sheet's size while the
  // printout lays out in the printer's pixels: the bitmap is scaled to the
  // sheet here, or the whole drawing would land beyond its edges.
  double previewScale = 1.0;
  if (IsPreview()) {
    int pageWidth = 0, pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    wxCoord dcWidth = 0, dcHeight = 0;
    dc->GetSize(&dcWidth, &dcHeight);
    if (pageWidth <= 0 || pageHeight <= 0 || dcWidth <= 0 || dcHeight <= 0) return false;
    previewScale = std::min(static_cast<double>(dcWidth) / pageWidth, static_cast<double>(dcHeight) / pageHeight);
  }
  cairo_save(cr);
  if (previewScale != 1.0) cairo_scale(cr, previewScale, previewScale);
  bool drawn = false;
  if (std::unique_ptr<CairoCanvas> canvas = CairoCanvas::Wrap(cr)) {
    CCairoDevice device(std::move(canvas));
    DrawPage(device, page);
    drawn = true;
  }
  cairo_restore(cr);
  return drawn;
}

void CDiagramPrintout::PrintPageOn(IDrawDevice& device, int page) {
  if (HasPage(page)) DrawPage(device, page);
}

void CDiagramPrintout::DrawPage(IDrawDevice& device, int page) {
  const int32_t columns = std::max(1, m_grid.across);
  const int32_t number = m_sheets[static_cast<size_t>(page - 1)];
  const int32_t column = number % columns, row = number / columns;
  const RECT tile = TileRect(m_grid, m_flags, column, row);
  const PrinterMetrics& m = m_metrics;
  int w = 0, h = 0;
  GetPageSizePixels(&w, &h);
  // The usable area: the sheet less the margins, less a line for each of
  // the label and the printed-on line.
  const int32_t line = m_font ? m_font->height : std::max(1, m.device.ppiY / 9);
  const int32_t textLines = ((m_flags & kPagePrintHeader) ? 1 : 0) + ((m_flags & kPagePrintFooter) ? 1 : 0);
  const int32_t areaLeft = m.marginLeft, areaTop = m.marginTop;
  const int32_t areaWidth = std::max(1, w - m.marginLeft - m.marginRight);
  const int32_t areaHeight = std::max(1, h - m.marginTop - m.marginBottom - (textLines * line * 5) / 4);
  const int32_t tileW = std::max(1, m_grid.tileWidth), tileH = std::max(1, m_grid.tileHeight);
  if (areaWidth <= 0 || areaHeight <= 0) return;
  // Isotropic: the tile fills the area along its tighter axis.
  const double scale = std::min(static_cast<double>(areaWidth) / tileW, static_cast<double>(areaHeight) / tileH);
  if (!(scale > 0) || !std::isfinite(scale)) return;
  const double originX = areaLeft - tile.left * scale, originY = areaTop - tile.top * scale;

  // The overlap reaches into the neighbours' tiles, never on a one-tile
  // mosaic.
  RECT clip = tile;
  const bool overlap = (m_flags & kPageEasyClipping) && m_grid.TileCount() > 1;
  int32_t overlapUnits = 0;
  if (overlap) {
    const double dots = static_cast<double>(m_threshold) * m.device.ppiX / 1000.0;
    overlapUnits = static_cast<int32_t>(std::lround(dots / scale));
    if (column > 0) clip.left -= overlapUnits;
    if (column + 1 < m_grid.across) clip.right += overlapUnits;
    if (row > 0) clip.top -= overlapUnits;
    if (row + 1 < m_grid.down) clip.bottom += overlapUnits;
  }

  device.SaveDC();
  device.SetMapping(scale, originX, originY);
  device.IntersectClipRect(clip);
  m_view.DrawPageForOutput(device);
  device.RestoreDC();

  device.SaveDC();
  device.SetMapping(scale, originX, originY);
  if ((m_flags & kPagePrintMarginLines) && m_cutPen) {
    // Cut marks: the tile's edges, kept 2 units clear of the overlap.
    const HPEN old = device.SelectPen(m_cutPen.get());
    const int32_t gap = overlap ? overlapUnits + 2 : 0;
    const RECT r = tile;
    device.MoveTo(r.left, clip.top - gap), device.LineTo(r.left, clip.bottom + gap);
    device.MoveTo(r.right, clip.top - gap), device.LineTo(r.right, clip.bottom + gap);
    device.MoveTo(clip.left - gap, r.top), device.LineTo(clip.right + gap, r.top);
    device.MoveTo(clip.left - gap, r.bottom), device.LineTo(clip.right + gap, r.bottom);
    device.SelectPen(old);
  }
  device.RestoreDC();

  if (textLines > 0 && m_font) {
    device.SaveDC();
    device.SetMapping(1.0, 0, 0);
    const HFONT oldFont = device.SelectFont(m_font.get());
    device.SetTextColor(0x808080);
    device.SetBkMode(TRANSPARENT);
    int32_t y = areaTop + static_cast<int32_t>(std::lround(tileH * scale)) + line / 4;
    const int32_t right = areaLeft + static_cast<int32_t>(std::lround(tileW * scale));
    if (m_flags & kPagePrintHeader) {
      TextAt(device, areaLeft, y, TA_LEFT | TA_TOP, TileLabelText(column + 1, row + 1, m_grid.across, m_grid.down));
      TextAt(device, right, y, TA_RIGHT | TA_TOP,
             PageNumberText(number + 1, static_cast<int32_t>(m_grid.TileCount())));
      y += line;
    }
    if (m_flags & kPagePrintFooter) TextAt(device, areaLeft, y, TA_LEFT | TA_TOP, m_printedOn);
    device.SelectFont(oldFont);
    device.RestoreDC();
  }
}

bool PrintViewToPdf(CZarqView& view, const std::string& path, wxPaperSize paperId, wxPrintOrientation orientation,
                    PrintJobSummary* summary) {
  const wxPrintPaperType* type = wxThePrintPaperDatabase ? wxThePrintPaperDatabase->FindPaperType(paperId) : nullptr;
  wxSize mm10 = type ? type->GetSize() : wxSize(2100, 2970);
  if (orientation == wxLANDSCAPE) mm10 = wxSize(mm10.y, mm10.x);
  // The PDF's own units are 1/96 inch; the printout sees a 600 dpi printer
  // that can reach the whole sheet.
  constexpr int kPpi = 600;
  const int w = static_cast<int>(std::lround(mm10.x / 254.0 * kPpi));
  const int h = static_cast<int>(std::lround(mm10.y / 254.0 * kPpi));
  std::unique_ptr<CairoCanvas> pdf = CairoCanvas::CreatePdf(path, static_cast<int32_t>(std::lround(mm10.x / 254.0 * 96)),
                                                            static_cast<int32_t>(std::lround(mm10.y / 254.0 * 96)));
  if (!pdf) return false;
  cairo_t* cr = pdf->NativeContext();
  cairo_scale(cr, 96.0 / kPpi, 96.0 / kPpi);
  CDiagramPrintout printout(view);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(kPpi, kPpi);
  printout.SetPageSizePixels(w, h);
  printout.SetPaperRectPixels(wxRect(0, 0, w, h));
  printout.SetPageSizeMM(mm10.x / 10, mm10.y / 10);
  printout.OnPreparePrinting();
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout.GetPageInfo(&minPage, &maxPage, &from, &to);
  if (printout.Refused() || maxPage < 1) return false;
  if (summary) *summary = {printout.Grid(), printout.Sheets()};
  printout.OnBeginPrinting();
  for (int page = from; page <= to && printout.HasPage(page); ++page) {
    {
      std::unique_ptr<CairoCanvas> canvas = CairoCanvas::Wrap(cr);
      if (!canvas) break;
      CCairoDevice device(std::move(canvas));
      printout.PrintPageOn(device, page);
    }
    cairo_show_page(cr);
  }
  printout.OnEndPrinting();
  return pdf->Finish() == 0;
}

bool PrintViewWithoutDialog(CZarqView& view, wxPrintData& data, PrintJobSummary* summary) {
  // The framework's GTK printer has no file of its own to print to: a PDF
  // is made here, through the same printout.
  if (data.GetPrintMode() == wxPRINT_MODE_FILE && !data.GetFilename().empty()) {
    const wxPaperSize paper = data.GetPaperId() != wxPAPER_NONE ? data.GetPaperId() : wxPAPER_A4;
    return PrintViewToPdf(view, std::string(data.GetFilename().utf8_str()), paper, data.GetOrientation(), summary);
  }
  wxPrintDialogData dialogData(data);
  wxPrinter printer(&dialogData);
  CDiagramPrintout printout(view);
  const bool ok = printer.Print(nullptr, &printout, false);
  if (summary) *summary = {printout.Grid(), printout.Sheets()};
  return ok && !printout.Refused();
}
