// The narrative web site skin over a GEDCOM file, beside Gramps' narrated
// web site report on the same file: a generated document of 200 and of
// 10,000 individuals, written by our own GEDCOM exporter. Both sides read
// the file and write about one page per individual. One run each, each side
// in a process of its own so that its peak memory is its own (Gramps' side
// runs it twice: the import into a family tree of a name, then the report).
//
// Printed per size: wall time, pages per second, seconds per 1,000
// individuals and peak memory of both, and the ratio of the times. The
// target is a run at least 3 times faster than Gramps' at 10,000
// individuals with a lower peak memory. Without Gramps the run fails:
// there is nothing to compare with.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/Goal.h"
#include "bench/support/NarrativePeer.h"
#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "document/files/GedcomExport.h"
#include "foundation/services/MessageLog.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "report/ReportGenerator.h"
#include "tests/support/GeneratedDocuments.h"

namespace fs = std::filesystem;

namespace {

using benchsupport::SideRun;

const std::string& Folder() {
  static const auto* folder = new std::string([] {
    char pattern[] = "/tmp/zq-narrative-peer-XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp/zq-narrative-peer");
  }());
  return *folder;
}

void Print(const char* who, int people, const SideRun& side) {
  std::printf("%-7s %6d people: %8.2f s, %8.1f pages/s, %7.3f s per 1,000 individuals, peak %7.1f MB (%d pages)\n", who,
              people, side.seconds, side.pages / side.seconds, side.seconds * 1000.0 / people, side.peakKb / 1024.0,
              side.pages);
}

void BM_NarrativeSiteBesideGramps(benchmark::State& state) {
  benchsupport::RequireGramps("narrative_site_peer");
  InstallDocumentModel();
  const int people = static_cast<int>(state.range(0));
  const std::string gedcom = Folder() + "/tree-" + std::to_string(people) + ".ged";
  {
    auto document = testsupport::MakeGeneratedDocument(people);
    TextBuffer text;
    WriteGedcom(*document, text, 0);
    std::ofstream(gedcom, std::ios::binary).write(text.GetChars(), text.GetLength());
  }
  SideRun ours, gramps;
  for (auto _ : state) {
    const std::string ourSite = Folder() + "/ours-" + std::to_string(people);
    ours = benchsupport::RunInChild([&] {
      const auto start = std::chrono::steady_clock::now();
      LogControl log;
      std::unique_ptr<CGlobal> document = LoadDocumentFile(gedcom.c_str(), &log);
      if (!document) return 2;
      const auto loaded = std::chrono::steady_clock::now();
      fs::create_directories(ourSite);
      CFileStorage target;
      target.SetFolder(Utf8ToU16(ourSite).c_str());
      ReportGenerator generator(*document, Utf8ToU16(benchsupport::NarrativeSkinFolder()));
      const int result = generator.RunReport(target);
      // Where our time goes: reading the file, and the report itself.
      std::printf("ours    %6d people: reading the file %.2f s, the report %.2f s\n", people,
                  std::chrono::duration<double>(loaded - start).count(),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - loaded).count());
      std::fflush(stdout);
      return result == 1 ? 0 : 3;
    });
    if (std::getenv("ZQ_BENCH_OURS_ONLY")) {
      ours.pages = benchsupport::CountHtmlPages(ourSite);
      Print("ours", people, ours);
      std::error_code ec;
      fs::remove_all(ourSite, ec);
      continue;
    }
    ours.pages = benchsupport::CountHtmlPages(ourSite);
    const std::string theirSite = Folder() + "/gramps-" + std::to_string(people);
    const std::string home = Folder() + "/home-" + std::to_string(people);
    gramps = benchsupport::RunGrampsNarratedWeb(gedcom, theirSite, home);
    std::error_code ec;
    for (const std::string& written : {ourSite, theirSite, home}) fs::remove_all(written, ec);
  }
  if (std::getenv("ZQ_BENCH_OURS_ONLY")) return;  // a look at our side alone, no comparison
  if (ours.seconds < 0 || gramps.seconds < 0) {
    std::fprintf(stderr, "FAILED: %s\n",
                 ours.seconds < 0 ? "our run failed" : ("gramps' run failed (its log: " + Folder() + ")").c_str());
    std::exit(1);
  }
  Print("ours", people, ours);
  Print("gramps", people, gramps);
  std::printf("        gramps / ours: %.2fx the time, %.2fx the peak memory\n", gramps.seconds / ours.seconds,
              static_cast<double>(gramps.peakKb) / ours.peakKb);
  if (people >= 10000) {
    const std::string size = "narrative site, " + std::to_string(people) + " people: Gramps / ours, ";
    benchsupport::AtLeast((size + "time").c_str(), gramps.seconds / ours.seconds, 3);
    benchsupport::AtLeast((size + "peak memory").c_str(), static_cast<double>(gramps.peakKb) / ours.peakKb, 1);
  }
  state.counters["ours_s"] = ours.seconds;
  state.counters["gramps_s"] = gramps.seconds;
  state.counters["ratio"] = gramps.seconds / ours.seconds;
}

}  // namespace

BENCHMARK(BM_NarrativeSiteBesideGramps)->Arg(200)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
