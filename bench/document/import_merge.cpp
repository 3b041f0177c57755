// Importing the generated GEDCOM file of 10,000 individuals into an open
// document (File > Import with "Skip AutoArrange": read, names sorted onto
// a grid, merged as one undo step), beside opening the same file as a new
// document (read and, being too large for the AutoArrange, put on the same
// grid). The import should cost at most 1.5x the opening. Both read the
// file from disk each round; the open document is a generated one of 20
// individuals whose IDs the file's share, so the merge renumbers some.
// Times are the CPU time of the rounds (the machine is shared); the ratio
// is printed at the end of the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/support/RatioReporter.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/DocumentImporter.h"
#include "document/files/ImportMerge.h"
#include "objects/DocumentHooks.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

constexpr int kIndividuals = 10000;
constexpr int kOpenIndividuals = 20;

struct Fixture {
  std::string path;
  Fixture() {
    InstallDocumentModel();
    const std::string gedcom = testsupport::MakeGeneratedGedcom(kIndividuals);
    char name[] = "/tmp/zq-import-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    if (write(fd, gedcom.data(), gedcom.size()) != static_cast<ssize_t>(gedcom.size())) std::abort();
    close(fd);
    path = name;
    // The import must work before it is measured.
    auto open = testsupport::MakeGeneratedDocument(kOpenIndividuals);
    ImportRequest request;
    request.path = path;
    request.flags = kImportDefaultFlags | kImportSkipArrange;
    CImportSession session;
    if (session.Run(*open, nullptr, request, nullptr) != ImportResult::kMerged) {
      std::fprintf(stderr, "the generated GEDCOM file does not import: %s\n", session.FailureText().c_str());
      std::abort();
    }
    PtrArray people;
    open->GetObjectsOfType(people, kTypeIndividual);
    std::fprintf(stderr, "after the import the open document holds %d individuals\n", people.GetCount());
  }
  ~Fixture() { std::remove(path.c_str()); }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_OpenAsNewDocument(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    auto doc = LoadDocumentFile(fixture.path.c_str(), nullptr);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAsNewDocument)->Unit(benchmark::kMillisecond);

void BM_ImportIntoOpenDocument(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  ImportRequest request;
  request.path = fixture.path;
  request.flags = kImportDefaultFlags | kImportSkipArrange;
  for (auto _ : state) {
    state.PauseTiming();
    auto open = testsupport::MakeGeneratedDocument(kOpenIndividuals);
    CImportSession session;
    state.ResumeTiming();
    benchmark::DoNotOptimize(session.Run(*open, nullptr, request, nullptr));
    state.PauseTiming();
    open.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportIntoOpenDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({{"ImportIntoOpenDocument", "OpenAsNewDocument", "import into an open document / open as a new document", 1.5}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
