// Printing a page of about 5,000 symbols (a generated tree of 3,334
// individuals and their 1,667 families) as a mosaic of 4 x 4 sheets to a
// PDF file, beside exporting the same page as one PDF page, same run. The
// mosaic draws every object of a tile once per sheet it touches, plus the
// sheet's labels and cut marks; the design allows at most 4x one page.
//
// Runs with a display (the view is a wx view): xvfb-run bench_print_mosaic.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "app/DiagramPrintout.h"
#include "app/DocumentWindows.h"
#include "app/PageExport.h"
#include "app/ZarqView.h"
#include "document/drawn/PageObjects.h"
#include "document/pages/PrintTiles.h"
#include "document/pages/ZarqMap.h"
#include "localisation/Dictionary.h"
#include "objects/DocumentHooks.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

constexpr int kIndividuals = 3334;

PropertyValue Text(const char* text) {
  PropertyValue v;
  v.SetText(text);
  return v;
}

struct Fixture {
  CZarqDocument* doc = nullptr;
  CZarqView* view = nullptr;
  std::string folder;
  int32_t symbols = 0;

  Fixture() {
    InstallLocalisation();
    InstallDocumentModel();
    InstallPrinting();  // the printer's metrics, as the program's start-up has them
    doc = new CZarqDocument;
    doc->Model().SetGlobal(testsupport::MakeArrangedTree(kIndividuals));
    const DocumentCounts counts = CountDocument(doc->Global());
    symbols = counts.individuals + counts.families;
    view = new CZarqView;
    view->SetDocument(doc);
    view->SetDetachedClientSize(1920, 1080);
    view->OnInitialUpdate();
    // Sheets shaped like the tree (inside the default half-inch margins),
    // so that four across make four down and every sheet holds a part of it.
    CZarqMap* page = view->GetCurrentZarqMap();
    // The page is the tree's own rectangle (a page keeps room around its
    // objects that would print as empty sheets).
    const RECT b = GetObjectsUnionRect(doc->Global().DrawnObjects());
    page->SetBounds(b, page->GetBoundsStamp());
    const double width = b.right - b.left, height = b.bottom - b.top;
    // A wide tree needs wide sheets: a sheet's printable height is never
    // less than an inch.
    const double sheetWidth = std::max(9.0, 4.0 * width / height + 1.0);
    char paper[64];
    std::snprintf(paper, sizeof paper, "%.3f x %.3f", sheetWidth, (sheetWidth - 1.0) * height / width + 1.0);
    if (page->SetProperty(CZarqMap::kPropPrintDimensionPaper, Text(paper), 0) != kPropOk ||
        page->SetProperty(CZarqMap::kPropPrintPagesHorizontal, Text("4"), 0) != kPropOk) {
      std::fprintf(stderr, "the page's print layout could not be set\n");
      std::exit(1);
    }
    folder = (std::filesystem::temp_directory_path() / ("zq-bench-print-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::fprintf(stderr, "page of %d symbols (%d individuals, %d families), %.0f x %.0f units, paper %s\n", symbols,
                 counts.individuals, counts.families, width, height, paper);
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;  // left to the process's end, as the view needs wx
  return *fixture;
}

void BM_PrintMosaicToPdf(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  const std::string path = fixture.folder + "/mosaic.pdf";
  for (auto _ : state) {
    if (!PrintViewToPdf(*fixture.view, path, wxPAPER_A4, wxPORTRAIT)) {
      state.SkipWithError("printing failed");
      break;
    }
  }
  CDiagramPrintout probe(*fixture.view);
  probe.OnPreparePrinting();
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  probe.GetPageInfo(&minPage, &maxPage, &from, &to);
  state.counters["sheets"] = maxPage;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_PrintMosaicToPdf)->Unit(benchmark::kMillisecond);

void BM_ExportOnePdfPage(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  const std::string path = fixture.folder + "/page.pdf";
  for (auto _ : state) {
    if (SavePagePicture(fixture.doc->Global(), fixture.view->GetPageIndex(), path) != 0) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_ExportOnePdfPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) {
    std::fprintf(stderr, "wx could not start (no display?)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({{"Mosaic", "OnePdfPage", "4 x 4 mosaic to PDF / one PDF page", 4, benchsupport::Clock::kReal}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // As the redraw bench: the process ends without tearing wx down.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
