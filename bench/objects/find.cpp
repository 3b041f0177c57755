// Find over a generated document of about 100,000 objects (a GEDCOM tree of
// 25,000 individuals with their families, links, unions and records), side
// by side with its peer in the same run: a plain linear scan of the same
// folded texts (the values the search looks at, folded as it folds them),
// counting those that hold the word. The search's index of folded texts
// is built once first and its build time printed; after that both sides
// only compare texts. Printed: time per 1,000 objects of each side, and the
// ratio of the search to the scan (the target is at most 2), both in the
// thread's CPU time.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "objects/DocumentHooks.h"
#include "objects/search/ObjectSearch.h"
#include "objects/search/SearchText.h"
#include "tests/support/LargeTree.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The thread's own CPU time: the machine is shared, and the other processes'
// load must not decide which side looks faster.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Fixture {
  std::unique_ptr<CZarqDoc> doc;
  PtrArray objects;
  std::vector<std::u16string> folded;  // the peer's texts
  double buildSeconds = 0;
  bool ok = false;

  Fixture() {
    InstallDocumentModel();
    char pattern[] = "/tmp/zq-findbench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    const std::string path = std::string(pattern) + "/tree.ged";
    {
      // ZQ_FIND_BENCH_INDIVIDUALS changes the size (by hand, for profiling).
      const char* size = std::getenv("ZQ_FIND_BENCH_INDIVIDUALS");
      const std::string text = testsupport::LargeTreeGedcom(size && std::atoi(size) > 0 ? std::atoi(size) : 25000);
      std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    doc = std::make_unique<CZarqDoc>();
    ok = doc->OpenDocument(path.c_str());
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
    if (!ok) return;
    CGlobal& global = doc->Global();
    global.GetAllObjects(objects);
    const auto start = Clock::now();
    SearchIndex& index = GetSearchIndex(global);
    index.Prepare(objects);
    for (uint32_t i = 0; i < index.ValueCount(); ++i) index.FoldedText(i, static_cast<int>(SearchFold::kAccentsAndCase));
    buildSeconds = Seconds(start);
    for (uint32_t i = 0; i < index.ValueCount(); ++i)
      if (IsCategorySearched(index.GetValue(i).category, kFindDefaultOptions))
        folded.emplace_back(index.FoldedText(i, static_cast<int>(SearchFold::kAccentsAndCase)));
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

struct Result {
  const char* word;
  double scan = 0, search = 0;
  int64_t scanHits = 0, searchHits = 0;
};
std::vector<Result>& Results() {
  static std::vector<Result> results;
  return results;
}

void RunWord(benchmark::State& state, const char16_t* word, const char* label) {
  Fixture& f = Shared();
  if (!f.ok) {
    state.SkipWithError("the tree did not import");
    return;
  }
  CGlobal& global = f.doc->Global();
  const SearchOptions options{kFindDefaultOptions | kFindLogNone, 70};
  const std::u16string needle = FoldSearchText(word, SearchFold::kAccentsAndCase);
  Result result{label};
  int rounds = 0;
  for (auto _ : state) {
    // Interleaved, so that both sides see the same machine.
    double start = CpuSeconds();
    int64_t hits = 0;
    for (const std::u16string& text : f.folded)
      if (std::u16string_view(text).find(needle) != std::u16string_view::npos) ++hits;
    benchmark::DoNotOptimize(hits);
    result.scan += CpuSeconds() - start;
    result.scanHits = hits;
    start = CpuSeconds();
    PtrArray found;
    SearchObjects(global, f.objects, found, word, options);
    result.search += CpuSeconds() - start;
    result.searchHits = found.GetCount();
    ++rounds;
  }
  result.scan /= rounds;
  result.search /= rounds;
  Results().push_back(result);
}

void BM_FindRareWord(benchmark::State& state) { RunWord(state, u"Zebedee", "rare word"); }
void BM_FindCommonWord(benchmark::State& state) { RunWord(state, u"smith", "common word"); }
void BM_FindAccentedWord(benchmark::State& state) { RunWord(state, u"Geneve", "accented place"); }
BENCHMARK(BM_FindRareWord)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonWord)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAccentedWord)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const Fixture& f = Shared();
  if (!f.ok) return 1;
  const double thousands = f.objects.GetCount() / 1000.0;
  std::printf("\n%d objects, %zu searched values; index of folded texts built in %.3f s (%.1f us per 1,000 objects)\n",
              f.objects.GetCount(), f.folded.size(), f.buildSeconds, f.buildSeconds * 1e6 / thousands);
  std::printf("%-15s | %16s | %16s | %6s | %s\n", "word", "scan us/1000 obj", "Find us/1000 obj", "ratio",
              "hits (values / objects)");
  for (const Result& r : Results())
    std::printf("%-15s | %16.2f | %16.2f | %6.2f | %lld / %lld\n", r.word, r.scan * 1e6 / thousands,
                r.search * 1e6 / thousands, r.search / r.scan, static_cast<long long>(r.scanHits),
                static_cast<long long>(r.searchHits));
  double worst = 0;
  for (const Result& r : Results()) worst = std::max(worst, r.search / r.scan);
  if (!Results().empty()) benchsupport::AtMost("Find / plain scan, the slowest word", worst, 2);
  benchmark::Shutdown();
  return 0;
}
