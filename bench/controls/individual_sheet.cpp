// Opening an individual's property sheet and showing each of its pages in
// turn, then cancelling, in a generated tree of 10,000 individuals against
// the same in a tree of 10 (tests/support/LargeTree.h: the same shape, the
// same kind of individual: a child of one family and a parent in another),
// in the same run. The sheet runs modally as a user meets it: shown, every
// page brought to the front and painted. What a page shows of the
// individual is the same in both trees, so the time must not grow with the
// tree. Target: the large tree at most 1.5x the small one. Beside it, the
// same for opening the sheet and cancelling at once, as a user who only
// looks at the first page does (the other pages are then never built).
//
// The sheet is a window: wx must start with a display (run under xvfb-run
// when there is none).

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/RatioReporter.h"
#include "bench/support/WxBench.h"
#include "controls/CatalogueWindows.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/PropertyPageFactory.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/ZarqDoc.h"
#include "foundation/containers/PtrArray.h"
#include "objects/DocumentHooks.h"
#include "tests/support/LargeTree.h"

namespace {

struct Tree {
  std::unique_ptr<CZarqDoc> doc;
  CZarqObject* individual = nullptr;
  int pages = 0;
};

wxFrame* g_frame = nullptr;

// The tree of that size, opened from its GEDCOM text; its individual is
// the fifth of the file (a child of the first family, a parent in the
// third), the same in every size.
Tree& TreeOf(int32_t individuals) {
  static Tree small, large;
  Tree& tree = individuals <= 10 ? small : large;
  if (tree.doc) return tree;
  char pattern[] = "/tmp/zq-sheetbench-XXXXXX";
  if (!mkdtemp(pattern)) return tree;
  const std::string path = std::string(pattern) + "/tree.ged";
  {
    const std::string text = testsupport::LargeTreeGedcom(individuals);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  tree.doc = std::make_unique<CZarqDoc>();
  const bool opened = tree.doc->OpenDocument(path.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (!opened) {
    tree.doc.reset();
    return tree;
  }
  PtrArray people;
  tree.doc->Global().CollectObjectsOfType(kTypeIndividual, people);
  if (people.GetCount() > 4) tree.individual = static_cast<CZarqObject*>(people.GetAt(4));
  return tree;
}

// Opens the sheet, shows every page once (or only the first) and cancels;
// the pages shown.
int OpenAndVisit(CZarqObject& individual, bool everyPage) {
  int shown = 0;
  wxTheApp->CallAfter([&shown, everyPage] {
    CPropertySheetBase* sheet = CPropertySheetBase::GetNewestSheet();
    if (!sheet) return;
    for (int i = 0; i < (everyPage ? sheet->GetPageCount() : 1); ++i) {
      sheet->SetActivePage(i);
      sheet->Update();  // painted as the user sees it
      shown += sheet->GetActivePageIndex() == i ? 1 : 0;
    }
    sheet->EndDialog(IDCANCEL);
  });
  individual.ShowProperties(0, g_frame, nullptr);
  return shown;
}

void SheetOf(benchmark::State& state, bool everyPage) {
  Tree& tree = TreeOf(static_cast<int32_t>(state.range(0)));
  if (!tree.individual) {
    state.SkipWithError("the tree did not open");
    return;
  }
  int shown = 0;
  for (auto _ : state) shown = OpenAndVisit(*tree.individual, everyPage);
  if (shown < (everyPage ? 8 : 1)) state.SkipWithError("the sheet showed too few pages");
  state.counters["pages"] = shown;
}

void BM_IndividualSheetLargeTree(benchmark::State& state) { SheetOf(state, true); }
void BM_IndividualSheetSmallTree(benchmark::State& state) { SheetOf(state, true); }
void BM_FirstPageOnlyLargeTree(benchmark::State& state) { SheetOf(state, false); }
void BM_FirstPageOnlySmallTree(benchmark::State& state) { SheetOf(state, false); }

BENCHMARK(BM_IndividualSheetSmallTree)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IndividualSheetLargeTree)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FirstPageOnlySmallTree)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FirstPageOnlyLargeTree)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::WxBench bench(argc, argv);
  if (!bench.IsOk()) return 1;
  InstallDocumentModel();
  InstallControls();
  InstallPropertyPages();
  SetCatalogueWindows(&GetGridCatalogueWindows());
  SetGridEditorMaker(&MakeGridEditorWindow);
  g_frame = new wxFrame(nullptr, wxID_ANY, "bench");
  g_frame->Show();
  benchsupport::RatioReporter reporter(
      {{"IndividualSheetLargeTree", "IndividualSheetSmallTree",
        "individual's sheet, all pages shown: 10,000 / 10 individuals", 1.5, benchsupport::Clock::kReal},
       {"FirstPageOnlyLargeTree", "FirstPageOnlySmallTree",
        "individual's sheet, first page only: 10,000 / 10 individuals", 1.5, benchsupport::Clock::kReal}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_frame->Destroy();
  return 0;
}
