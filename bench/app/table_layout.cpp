// The table layout view opening on the 100,000 individuals of a generated
// document (with its families, links and places): the switch to the kind
// as the toolbar makes it (the kind's columns, the objects of the kind
// gathered, the rows filled, the caption), beside filling a grid of the
// same columns with the same 100,000 rows alone. The ratio is what the
// table adds over the grid; at most 2 is the aim.
//
// Runs with a display (the table is a window): xvfb-run bench_table_layout.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/TableLayoutWindow.h"
#include "controls/ControlServices.h"
#include "controls/grid/GridWindow.h"
#include "document/base/KindCodes.h"
#include "localisation/Dictionary.h"
#include "objects/DocumentHooks.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

constexpr int kIndividuals = 100000;

struct Fixture {
  CZarqDocument* doc = nullptr;
  CTableLayoutDlg* table = nullptr;
  std::vector<uintptr_t> rows;

  Fixture() {
    InstallLocalisation();
    InstallControls();
    InstallDocumentModel();
    doc = new CZarqDocument;
    doc->Model().SetGlobal(testsupport::MakeGeneratedDocument(kIndividuals));
    PtrArray people;
    doc->Global().GetObjectsOfType(people, kTypeIndividual);
    for (void* item : people) rows.push_back(reinterpret_cast<uintptr_t>(item));
    table = CTableLayoutDlg::Open(*doc);
    std::fprintf(stderr, "%d individuals listed\n", table->Grid().GetRowCount());
  }
  ~Fixture() {
    table->Detach();
    delete table;
    delete doc;
  }
};

std::unique_ptr<Fixture>& FixtureSlot() {
  static std::unique_ptr<Fixture> fixture;
  return fixture;
}
Fixture& TheFixture() {
  if (!FixtureSlot()) FixtureSlot() = std::make_unique<Fixture>();
  return *FixtureSlot();
}

// The toolbar's switch from the families to the individuals.
void BM_TableOpensOnIndividuals(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    fixture.table->SwitchKind(kTypeFamily);
    state.ResumeTiming();
    fixture.table->SwitchKind(kTypeIndividual);
  }
  state.counters["rows"] = fixture.table->Grid().GetRowCount();
}
BENCHMARK(BM_TableOpensOnIndividuals)->Unit(benchmark::kMillisecond);

// The same grid's rows filled with the same objects, nothing else.
void BM_GridRowsAlone(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  fixture.table->SwitchKind(kTypeIndividual);
  CGrid& grid = fixture.table->Grid();
  for (auto _ : state) {
    state.PauseTiming();
    grid.DeleteAllRows(false);
    state.ResumeTiming();
    grid.SetCallbackRows(fixture.rows.data(), static_cast<int32_t>(fixture.rows.size()));
  }
  state.counters["rows"] = grid.GetRowCount();
}
BENCHMARK(BM_GridRowsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The benchmark's own options first: the toolkit takes the rest.
  benchmark::Initialize(&argc, argv);
  // A GUI application: the table is a window of the toolkit.
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "wx could not start (no display?)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FixtureSlot().reset();
  wxEntryCleanup();
  return 0;
}
