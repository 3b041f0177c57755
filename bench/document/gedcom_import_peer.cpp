// Our whole GEDCOM import (reading the file, building the tree, laying it
// out) beside Gramps' command-line import of the same file (the peer: a
// test-only package), for the 2,145-person tree of tests/data/gedcom and
// generated trees (tests/support/LargeTree.h) of 10,000 and 100,000
// people. The target: at least 100 times faster than Gramps.
//
// Ours is timed in this process, the best of three imports; Gramps once per
// file, "gramps -y -C tree -i file.ged" in a throw-away home of its own
// (where it keeps its databases). Both are reported as time on the clock and
// as processor time (ours: this thread's; Gramps': its process's user and
// system time), the ratio of each printed at the end: on a shared machine
// the processor times compare the work, the clock also counts the others'
// share. Our processor time without the layout (the import alone) is
// printed beside, to show where the time goes, and the layout's share of
// the whole open against its goal, a fifth. Gramps takes minutes over 100,000 people: that size runs it only
// when ZQ_BENCH_GRAMPS_LARGE=1 is set (ours is timed anyway). Without
// gramps installed the peer's side is left out, with a message.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "bench/support/Goal.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/DocumentImporter.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "objects/DocumentHooks.h"
#include "tests/support/LargeTree.h"

namespace {

struct Times {
  double seconds = -1;
  double cpuSeconds = -1;
};

struct Row {
  std::string name;
  int32_t people = 0;
  Times ours, gramps;
  double noLayoutCpuSeconds = -1;  // ours without the layout: where the time goes
};

// Never destroyed: the report reads them when the program ends.
std::vector<Row>& Rows() {
  static auto* rows = new std::vector<Row>;
  return *rows;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool GrampsInstalled() { return std::system("command -v gramps >/dev/null 2>&1") == 0; }

const std::string& Folder() {
  static const auto* folder = new std::string([] {
    char pattern[] = "/tmp/zq-gedcom-peer-XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp/zq-gedcom-peer");
  }());
  return *folder;
}

// The file of the case: the real tree, or a generated one written once.
std::string CaseFile(int32_t people) {
  if (people == 0) {
    if (const char* path = std::getenv("ZQ_BENCH_GEDCOM")) return path;
    // From the checkout's top (as tools/bench.sh runs), else beside this
    // source file (a compiler cache may have made its name relative).
    const std::string name = "tests/data/gedcom/US+Presidents+Trees+I.ged";
    if (std::filesystem::exists(name)) return name;
    return (std::filesystem::path(__FILE__).parent_path() / "../.." / name).lexically_normal().string();
  }
  const std::string path = Folder() + "/tree-" + std::to_string(people) + ".ged";
  if (!std::filesystem::exists(path)) {
    const std::string text = testsupport::LargeTreeGedcom(people);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return path;
}

Times GrampsImport(const std::string& file, const std::string& name) {
  const std::string home = Folder() + "/home-" + name;
  const std::string command = "HOME='" + home + "' LANG=C.UTF-8 gramps -y -C tree -i '" + file + "' >'" + home +
                              ".log' 2>&1";
  const double cpuBefore = ChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  Times t;
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpuSeconds = ChildrenCpuSeconds() - cpuBefore;
  std::filesystem::remove_all(home);
  if (status != 0) t.seconds = t.cpuSeconds = -1;
  return t;
}

void BM_GedcomImportBesideGramps(benchmark::State& state) {
  InstallDocumentModel();
  const auto people = static_cast<int32_t>(state.range(0));
  const std::string file = CaseFile(people);
  Row row;
  row.name = people == 0 ? "US+Presidents+Trees+I.ged" : "generated " + std::to_string(people);
  for (auto _ : state) {
    row.ours = {};
    for (int round = 0; round < 3; ++round) {
      LogControl log;
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuSeconds();
      std::unique_ptr<CGlobal> doc = LoadDocumentFile(file.c_str(), &log);
      const double cpu = ThreadCpuSeconds() - cpuStart;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!doc) {
        state.SkipWithError("the import failed");
        return;
      }
      PtrArray individuals;
      static_cast<IObjectContainer&>(*doc).GetObjectsOfKind(individuals, kTypeIndividual);
      row.people = individuals.GetCount();
      if (row.ours.seconds < 0 || wall < row.ours.seconds) row.ours.seconds = wall;
      if (row.ours.cpuSeconds < 0 || cpu < row.ours.cpuSeconds) row.ours.cpuSeconds = cpu;
      benchmark::DoNotOptimize(doc.get());
    }
    LogControl log;
    const double cpuStart = ThreadCpuSeconds();
    std::unique_ptr<CGlobal> unarranged = LoadDocumentFile(file.c_str(), &log, kImportNoLayout);
    row.noLayoutCpuSeconds = ThreadCpuSeconds() - cpuStart;
    benchmark::DoNotOptimize(unarranged.get());
  }
  state.counters["people"] = row.people;
  const bool large = people >= 100000 && std::getenv("ZQ_BENCH_GRAMPS_LARGE") == nullptr;
  if (GrampsInstalled() && !large) row.gramps = GrampsImport(file, std::to_string(people));
  Rows().push_back(row);
}
BENCHMARK(BM_GedcomImportBesideGramps)->Arg(0)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Report {
  ~Report() {
    if (Rows().empty()) return;
    std::printf("\nGEDCOM import, ours (parse, build, layout; best of 3) beside Gramps' command-line import:\n");
    std::printf("%-28s %9s %12s %12s %12s %12s %12s %10s %10s\n", "file", "people", "ours s", "ours cpu s",
                "no layout", "Gramps s", "Gramps cpu", "x (clock)", "x (cpu)");
    for (const Row& r : Rows()) {
      if (r.gramps.seconds < 0) {
        std::printf("%-28s %9d %12.3f %12.3f %12.3f %12s %12s %10s %10s\n", r.name.c_str(), r.people, r.ours.seconds,
                    r.ours.cpuSeconds, r.noLayoutCpuSeconds, "-", "-", "-", "-");
        continue;
      }
      std::printf("%-28s %9d %12.3f %12.3f %12.3f %12.1f %12.1f %10.0f %10.0f\n", r.name.c_str(), r.people,
                  r.ours.seconds, r.ours.cpuSeconds, r.noLayoutCpuSeconds, r.gramps.seconds, r.gramps.cpuSeconds,
                  r.gramps.seconds / r.ours.seconds, r.gramps.cpuSeconds / r.ours.cpuSeconds);
    }
    std::printf("(\"-\": Gramps not run: not installed, or 100,000 people without ZQ_BENCH_GRAMPS_LARGE=1)\n");
    // Where the open's time goes: the layout (ours less the import
    // without it) against the whole open, processor time.
    for (const Row& r : Rows()) {
      if (r.ours.cpuSeconds <= 0 || r.noLayoutCpuSeconds < 0) continue;
      const std::string name = "GEDCOM open, " + r.name + ": layout / whole open (cpu)";
      benchsupport::AtMost(name.c_str(), (r.ours.cpuSeconds - r.noLayoutCpuSeconds) / r.ours.cpuSeconds, 0.2);
    }
    for (const Row& r : Rows()) {
      if (r.gramps.seconds < 0 || r.ours.seconds <= 0) continue;
      const std::string name = "GEDCOM open, " + r.name + " (" + std::to_string(r.people) + " people): Gramps / ours";
      benchsupport::AtLeast(name.c_str(), r.gramps.seconds / r.ours.seconds, 100);
    }
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }
} g_report;

}  // namespace
