#pragma once
// Printing a diagram page: one printed sheet per tile of the page's mosaic
// (document/pages/PrintTiles.h), each tile scaled to fill the sheet's
// usable area, with the optional overlap, cut marks, tile and page labels
// and the printed-on line of the program's page settings. The same
// printout serves the printer, the print preview and printing to a PDF
// file; all of them draw through the program's Cairo device.
//
// The program's print data (paper, orientation, printer) lives here too,
// and the printer source that lays pages out on it: the framework's
// default printer, or, on a machine without printers, the framework's
// default paper at 600 dots per inch.

#include <wx/cmndata.h>
#include <wx/print.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document/pages/PrintTiles.h"
#include "foundation/drawing/DrawDevice.h"

class CGlobal;
class CZarqView;
class CZarqMap;

// The program's print data (one for the run).
wxPrintData& ProgramPrintData();
// Installs the printer source over ProgramPrintData and loads the page
// settings (start-up).
void InstallPrinting();

// The tile labels and the printed-on line.
std::string TileLabelText(int32_t column, int32_t row, int32_t columns, int32_t rows);
std::string PageNumberText(int32_t page, int32_t pages);
// "#W Printed #A": the document's path (its title when unsaved) and the
// time as "%A, %B %d, %Y at %H:%M" with English names.
std::string PrintedOnText(const std::string& documentPath, std::time_t when);

// The tiles of the mosaic (numbered from 0, row by row) that some object of
// the page reaches: those whose rectangle the drawn bounds of an object
// meet. Worked out from the objects' bounds alone, without drawing, so a
// job of hundreds of sheets knows at once which of them are blank.
// Each object's bounds are widened by kTileInkMargin first: a symbol's
// stroke and its antialiased edge reach a little past the bounds. An
// object that crosses into a tile from its neighbour by no more than
// kTileSliver units (a line's end, an edge of a frame) belongs to that
// neighbour's sheet: a sheet that would carry only such slivers is blank.
constexpr int32_t kTileInkMargin = 4;
constexpr int32_t kTileSliver = 12;
std::vector<int32_t> TilesWithInk(CGlobal& data, int32_t pageIndex, const TileGrid& grid, uint32_t flags);

class CDiagramPrintout : public wxPrintout {
 public:
  explicit CDiagramPrintout(CZarqView& view);
  ~CDiagramPrintout() override;

  // True while any job (print or preview) is under way.
  static bool IsPrinting();

  void OnPreparePrinting() override;
  void OnBeginPrinting() override;
  bool OnBeginDocument(int startPage, int endPage) override;
  void OnEndPrinting() override;
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  bool HasPage(int page) override;
  bool OnPrintPage(int page) override;

  // A page drawn on a device of the caller's (the PDF writer).
  void PrintPageOn(IDrawDevice& device, int page);

  const TileGrid& Grid() const { return m_grid; }
  // The sheets of the job: with "Skip blank pages" only the tiles that
  // hold something, else every tile; sheet n (from 1) prints tile
  // Sheets()[n - 1]. The labels keep the tile's own number in the mosaic.
  const std::vector<int32_t>& Sheets() const { return m_sheets; }
  // Tiles left out because they held nothing.
  int SkippedPages() const { return m_skipped; }
  // The job was refused (more tiles than the program prints).
  bool Refused() const { return m_refused; }

 private:
  void DrawPage(IDrawDevice& device, int page);

  CZarqView& m_view;
  CZarqMap* m_page = nullptr;
  int32_t m_pageIndex = 0;
  TileGrid m_grid;
  std::vector<int32_t> m_sheets;
  PrinterMetrics m_metrics;
  uint32_t m_flags = 0;
  int32_t m_threshold = 0;
  bool m_refused = false;
  bool m_begun = false;
  int m_skipped = 0;
  std::string m_printedOn;
  std::unique_ptr<DrawFont> m_font;
  std::unique_ptr<DrawPen> m_cutPen;
};

// What a job printed: the mosaic and the tiles that became sheets.
struct PrintJobSummary {
  TileGrid grid;
  std::vector<int32_t> sheets;
};
// The view's page as a PDF file, one page of the paper per sheet of the
// job (every tile, or with "Skip blank pages" those that hold something).
bool PrintViewToPdf(CZarqView& view, const std::string& path, wxPaperSize paperId, wxPrintOrientation orientation,
                    PrintJobSummary* summary = nullptr);
// Runs a print job of the view's page to the printer of the print data
// without a dialog (a PDF file for wxPRINT_MODE_FILE); false when nothing
// was printed.
bool PrintViewWithoutDialog(CZarqView& view, wxPrintData& data, PrintJobSummary* summary = nullptr);
