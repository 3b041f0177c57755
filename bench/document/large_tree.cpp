// Importing, saving and reopening generated GEDCOM trees of growing size
// (tests/support/LargeTree.h): 10,000 and 100,000 individuals by default,
// 1,000,000 when ZQ_BENCH_MILLION=1 is set (by hand: it needs several
// gigabytes and minutes). Each step is timed once per size (a round is a
// whole import, save or reopen), and its peak memory is the peak resident
// size of the process during the step, less the resident size before it
// (the peak is reset before each step through /proc/self/clear_refs). Both
// are printed per individual at the end: time and memory per individual
// that stay level from size to size mean linear growth. Beside the time on
// the clock stands the processor time of the thread that ran the step: on
// a shared machine the clock also counts the time others took. A million
// individuals spread the tree over gigabytes of 4 KiB pages, whose address
// translations no longer stay cached: run it once more with
// GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (the heap in huge pages) to tell
// that cost from the program's own.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/StepMeasure.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/ZarqDoc.h"
#include "foundation/containers/PtrArray.h"
#include "objects/DocumentHooks.h"
#include "tests/support/LargeTree.h"

namespace {

using benchsupport::Measure;
using benchsupport::Step;

struct SizeResult {
  int32_t individuals = 0;
  Step import, save, reopen;
  int64_t fileBytes = 0;
  bool ok = false;
};

std::vector<SizeResult>& Results() {
  static std::vector<SizeResult> results;
  return results;
}

void BM_ImportSaveReopen(benchmark::State& state) {
  InstallDocumentModel();
  const auto individuals = static_cast<int32_t>(state.range(0));
  char pattern[] = "/tmp/zq-largetree-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = pattern;
  const std::string gedcomPath = folder + "/tree.ged";
  const std::string savedPath = folder + "/tree.zql";
  {
    const std::string text = testsupport::LargeTreeGedcom(individuals);
    std::ofstream(gedcomPath, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  SizeResult result;
  result.individuals = individuals;
  for (auto _ : state) {
    auto doc = std::make_unique<CZarqDoc>();
    bool ok = true;
    result.import = Measure([&] { ok = doc->OpenDocument(gedcomPath.c_str()) && ok; });
    result.save = Measure([&] { ok = doc->SaveDocument(savedPath.c_str()) && ok; });
    doc.reset();
    auto reopened = std::make_unique<CZarqDoc>();
    result.reopen = Measure([&] { ok = reopened->OpenDocument(savedPath.c_str()) && ok; });
    PtrArray people;
    reopened->Global().GetObjectsOfType(people, kTypeIndividual);
    result.ok = ok && people.GetCount() == individuals;
    if (!result.ok) state.SkipWithError("the tree did not import, save and reopen whole");
  }
  std::error_code error;
  result.fileBytes = static_cast<int64_t>(std::filesystem::file_size(savedPath, error));
  std::filesystem::remove_all(folder, error);
  Results().push_back(result);
}

void Sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(10000)->Arg(100000);
  if (const char* million = std::getenv("ZQ_BENCH_MILLION"); million && *million == '1') bench->Arg(1000000);
}
BENCHMARK(BM_ImportSaveReopen)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void PrintPerIndividual() {
  std::printf("\n%12s %10s | %30s | %30s | %30s | %s\n", "individuals", "file", "import us (cpu us), bytes /ind",
              "save us (cpu us), bytes /ind", "reopen us (cpu us), bytes /ind", "whole");
  for (const SizeResult& r : Results()) {
    const double n = r.individuals;
    const auto cell = [&](const Step& s) {
      char text[96];
      std::snprintf(text, sizeof text, "%8.1f (%7.1f), %10.0f", s.seconds * 1e6 / n, s.cpuSeconds * 1e6 / n,
                    static_cast<double>(s.peakBytes) / n);
      return std::string(text);
    };
    std::printf("%12d %9.1fM | %30s | %30s | %30s | %s\n", r.individuals, static_cast<double>(r.fileBytes) / 1e6,
                cell(r.import).c_str(), cell(r.save).c_str(), cell(r.reopen).c_str(), r.ok ? "yes" : "NO");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintPerIndividual();
  benchmark::Shutdown();
  return 0;
}
