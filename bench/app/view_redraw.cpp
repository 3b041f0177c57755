// Redrawing the whole client (1920 x 1080) of a diagram view that shows a
// page of about 5,000 symbols (a generated tree of 3,334 individuals and
// their 1,667 families, arranged by its import), at 100 % and at 25 %,
// through the view as a paint does (the view's transform, the grid, the
// page drawing of every object, straight into the paint's context),
// beside replaying the same view's Cairo calls, recorded once, straight
// onto an image surface. The ratio is what the view and the model add over
// Cairo itself; the design allows 1.5, today's goal is 1.1. The figure is
// taken with the two sides in turns (PairedRatio).
//
// Runs with a display (the view is a wx view): xvfb-run bench_view_redraw.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "bench/support/Goal.h"
#include "document/drawn/PageObjects.h"
#include "foundation/drawing/CairoDevice.h"
#include "localisation/Dictionary.h"
#include "objects/DocumentHooks.h"
#include "platform/CairoCanvas.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int kIndividuals = 3334;

struct Fixture {
  CZarqDocument* doc = nullptr;
  CZarqView* view = nullptr;
  POINT centre{};
  int32_t symbols = 0;

  Fixture() {
    InstallLocalisation();
    InstallDocumentModel();
    doc = new CZarqDocument;
    doc->Model().SetGlobal(testsupport::MakeArrangedTree(kIndividuals));
    const DocumentCounts counts = CountDocument(doc->Global());
    symbols = counts.individuals + counts.families;
    view = new CZarqView;
    view->SetDocument(doc);
    view->SetDetachedClientSize(kWidth, kHeight);
    view->OnInitialUpdate();
    const RECT b = GetObjectsUnionRect(doc->Global().DrawnObjects());
    centre = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    std::fprintf(stderr, "page of %d symbols (%d individuals, %d families), bounds %d,%d - %d,%d\n", symbols,
                 counts.individuals, counts.families, b.left, b.top, b.right, b.bottom);
  }
  ~Fixture() {
    delete view;
    delete doc;
  }
  void Show(int32_t zoom) {
    view->SetZoom(zoom);
    view->CenterOn(centre);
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

const RECT kClient{0, 0, kWidth, kHeight};

// As the window paints: straight into the paint's context, which GTK
// already double-buffers.
void BM_RedrawThroughView(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  fixture.Show(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  fixture.view->DrawInto(*image, kClient, true);  // the page's objects laid out once, as on the screen
  for (auto _ : state) fixture.view->DrawInto(*image, kClient, true);
}
BENCHMARK(BM_RedrawThroughView)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

// Through the program's own off-screen buffer as well (what a toolkit
// without double-buffered painting needs), for comparison: one copy of
// the whole client more.
void BM_RedrawThroughBuffer(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  fixture.Show(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  fixture.view->DrawInto(*image, kClient);
  for (auto _ : state) fixture.view->DrawInto(*image, kClient);
}
BENCHMARK(BM_RedrawThroughBuffer)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_ReplayRecordedCairoCalls(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  fixture.Show(static_cast<int32_t>(state.range(0)));
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  fixture.view->DrawInto(*image, kClient);
  // The calls the view makes, recorded without the off-screen buffer (so
  // the recording holds the drawing, not one copied picture).
  CCairoDevice recording(CairoCanvas::CreateRecording(kWidth, kHeight));
  fixture.view->DrawInto(recording, kClient, true);
  for (auto _ : state) recording.Canvas().ReplayOnto(image->Canvas());
}
BENCHMARK(BM_ReplayRecordedCairoCalls)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The figure itself: the view's redraw and the replay taken in turns, a
// few frames of each per round, and the median of the rounds' ratios. On
// a machine others are using too, the two sides then see the same load,
// which the separate runs above (seconds apart) do not.
double PairedRatio(int32_t zoom) {
  Fixture& fixture = TheFixture();
  fixture.Show(zoom);
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  fixture.view->DrawInto(*image, kClient, true);
  CCairoDevice recording(CairoCanvas::CreateRecording(kWidth, kHeight));
  fixture.view->DrawInto(recording, kClient, true);
  recording.Canvas().ReplayOnto(image->Canvas());
  constexpr int kRounds = 41, kFrames = 5;
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    double start = ThreadSeconds();
    for (int i = 0; i < kFrames; ++i) fixture.view->DrawInto(*image, kClient, true);
    const double view = ThreadSeconds() - start;
    start = ThreadSeconds();
    for (int i = 0; i < kFrames; ++i) recording.Canvas().ReplayOnto(image->Canvas());
    const double replay = ThreadSeconds() - start;
    if (replay > 0) ratios.push_back(view / replay);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios.empty() ? 0 : ratios[ratios.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) {
    std::fprintf(stderr, "wx could not start (no display?)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const int32_t zoom : {100, 25}) {
    const std::string name = "view redraw / replay of its Cairo calls at " + std::to_string(zoom) + "%, rounds in turn";
    benchsupport::AtMost(name.c_str(), PairedRatio(zoom), 1.1);
  }
  // The measuring is done: the process ends without tearing the document,
  // the view and the toolkit down in an order wx never promised.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
