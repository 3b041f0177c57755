// The whole Generate press of the Report Generator, driven headless: on a
// generated document of 10,000 individuals the job clones the document,
// applies the privacy filter (living individuals stripped), runs the
// narrative skin on its worker and writes the site; the press is timed
// from Generate to the end of the run as the sheet sees it. Beside it,
// Gramps makes its narrated web site from the GEDCOM file our exporter
// writes for the same document (the file imported into a family tree,
// then the report written from it, in a process of its own).
//
// Printed: both times, pages written, Gramps' peak memory and the ratio
// (ZQ_BENCH_OURS_ONLY set: our side alone). The goal: at 10,000 people a
// press at least 10 times faster than Gramps, and a time per person at
// most 1.3 times the one at 2,000 people. Without Gramps the run fails:
// there is nothing to compare with.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "bench/support/Goal.h"
#include "bench/support/NarrativePeer.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "foundation/containers/PtrArray.h"
#include "document/files/DocumentImporter.h"
#include "document/files/GedcomExport.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "report/ReportJob.h"
#include "tests/support/GeneratedDocuments.h"

namespace fs = std::filesystem;

namespace {

// The main loop's CallAfter, for a program without windows.
class Calls {
 public:
  ReportJob::Post Poster() {
    return [this](std::function<void()> call) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
      }
      m_ready.notify_one();
    };
  }
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_calls.empty(); });
        call = std::move(m_calls.front());
        m_calls.pop_front();
      }
      call();
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_calls;
};

// The 2,145-person tree of the shared development data.
std::string SharedTree() {
  // Beside the checkout, or beside the folder of worktrees.
  const fs::path source = fs::path(__FILE__).parent_path() / "../..";
  std::string folder = (source / "../shared/data/gedcom").lexically_normal().string();
  if (const char* named = std::getenv("ZQ_GEDCOM_DIR"); named && *named) folder = named;
  else if (!fs::is_directory(folder)) folder = (source / "../../shared/data/gedcom").lexically_normal().string();
  return folder + "/US+Presidents+Trees+I.ged";
}

// Our seconds per person, by the number of people.
std::map<int, double> g_perPerson;

void BM_GeneratePressBesideGramps(benchmark::State& state) {
  if (!getenv("ZQ_BENCH_OURS_ONLY")) benchsupport::RequireGramps("generate_press_peer");
  char pattern[] = "/tmp/zq-generate-peer-XXXXXX";
  const std::string folder = mkdtemp(pattern) ? pattern : "/tmp/zq-generate-peer";
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  InstallDocumentModel();
  int people = static_cast<int>(state.range(0));
  std::unique_ptr<CGlobal> document;
  std::string gedcom = folder + "/tree.ged";
  if (people == 0) {
    // The largest tree of the shared data, as its own file gives it.
    gedcom = SharedTree();
    LogControl log;
    document = LoadDocumentFile(gedcom.c_str(), &log);
    if (!document) {
      std::fprintf(stderr, "FAILED: %s could not be read (ZQ_GEDCOM_DIR names the folder)\n", gedcom.c_str());
      std::exit(1);
    }
    PtrArray individuals;
    document->GetObjectsOfKind(individuals, kTypeIndividual);
    people = std::max(1, individuals.GetCount());
  } else {
    document = testsupport::MakeGeneratedDocument(people);
    TextBuffer text;
    WriteGedcom(*document, text, 0);
    std::ofstream(gedcom, std::ios::binary).write(text.GetChars(), text.GetLength());
  }
  double ours = 0;
  int ourPages = 0;
  benchsupport::SideRun gramps;
  for (auto _ : state) {
    const std::string site = folder + "/ours";
    Calls calls;
    ReportJob job(document.get(), u"Bench");
    job.SetPost(calls.Poster());
    job.Settings().output = Utf8ToU16(site);
    job.Settings().privacy = 0x10000000u;  // living individuals stripped
    const ReportJobSkin skin{Utf8ToU16(benchsupport::NarrativeSkinFolder()), u"Narrative", u"EN"};
    const auto start = std::chrono::steady_clock::now();
    if (job.Generate(&skin) != ReportJob::GenerateResult::Started) {
      std::fprintf(stderr, "FAILED: the press did not start:\n%s\n", U16ToUtf8(job.Log().Text()).c_str());
      std::exit(1);
    }
    calls.RunUntil([&] { return !job.IsRunning(); });
    ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (job.LastResult() != 1) {
      std::fprintf(stderr, "FAILED: our run failed:\n%s\n", U16ToUtf8(job.Log().Text()).c_str());
      std::exit(1);
    }
    ourPages = benchsupport::CountHtmlPages(site);
    std::printf("ours    %6d people: %8.2f s for the press (clone, privacy filter, run, write), %d pages\n", people,
                ours, ourPages);
    std::fflush(stdout);
    if (getenv("ZQ_BENCH_OURS_ONLY")) continue;  // a look at our side alone, no comparison

    gramps = benchsupport::RunGrampsNarratedWeb(gedcom, folder + "/gramps", folder + "/home");
  }
  g_perPerson[people] = ours / people;
  if (people == 10000 && g_perPerson.count(2000))
    benchsupport::AtMost("report Generate, time per person: 10,000 / 2,000 people", g_perPerson[10000] / g_perPerson[2000],
                         1.3);
  if (getenv("ZQ_BENCH_OURS_ONLY")) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return;
  }
  if (gramps.seconds < 0) {
    // Its log stays for a look.
    std::fprintf(stderr, "FAILED: gramps' run failed (its log: %s/home.log)\n", folder.c_str());
    std::exit(1);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  std::printf("gramps  %6d people: %8.2f s for its narrated web site (import and report), %d pages, peak %.1f MB\n",
              people, gramps.seconds, gramps.pages, gramps.peakKb / 1024.0);
  std::printf("        gramps / ours: %.2fx the time\n", gramps.seconds / ours);
  if (people == 10000) benchsupport::AtLeast("report Generate, 10,000 people: Gramps / ours", gramps.seconds / ours, 10);
  state.counters["ours_s"] = ours;
  state.counters["gramps_s"] = gramps.seconds;
  state.counters["ratio"] = gramps.seconds / ours;
}

}  // namespace

// 2,000 for a figure when the 10,000 one is out of reach on a loaded machine
// (--benchmark_filter=/2000); 0 is the shared real tree of 2,145 people,
// 20,000 shows the growth past the goal's sizes.
BENCHMARK(BM_GeneratePressBesideGramps)->Arg(0)->Arg(2000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);
