// The program from its start to the first paint of the diagram of a
// GEDCOM file named on its command line: the 8-person and the 2,145-person
// trees of the shared development data (ZQ_GEDCOM_DIR, else
// shared/data/gedcom beside the checkout or beside the folder of
// worktrees), and the empty main window
// without a file. Each run is a fresh process with settings of its own,
// started with ZARQUEL_EXIT_AFTER_FIRST_PAINT, so that it ends at its first
// paint; the wall time from the start of the process to its end is the
// measure, and the program's own phase times (ZARQUEL_STARTUP_TIMING) are
// printed once per file, showing where the time goes. Beside them runs the
// toolkit's floor: a bare window of the same toolkit, with menus, tools and
// a status bar, started to its first paint (bench/app/peer/BareFrame.cpp).
// The goal: the 2,145-person tree painted within half a second, and within
// 1.2 times the bare window's time.
//
// Runs with a display: xvfb-run -a bench_startup.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "bench/support/SharedTrees.h"

namespace {

std::string GedcomFolder() { return benchsupport::SharedGedcomFolder(ZQ_SOURCE_DIR); }

// Runs the program on `file` (none when empty) until its first paint;
// the wall time in seconds, or a negative number when it failed. Its
// standard error lands in `report`.
double RunToFirstPaint(const char* program, const std::string& file, const std::string& home, std::string& report) {
  const std::string errors = home + "/stderr.txt";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("ZARQUEL_EXIT_AFTER_FIRST_PAINT", "1", 1);
    setenv("ZARQUEL_SETTINGS_DIR", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
    if (file.empty()) execl(program, program, static_cast<char*>(nullptr));
    else execl(program, program, file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  report = text.str();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void StartToFirstPaint(benchmark::State& state, const std::string& name, const char* program = ZQ_PROGRAM_PATH) {
  const std::string file = name.empty() ? std::string() : GedcomFolder() + "/" + name;
  if (!file.empty() && !std::filesystem::exists(file)) {
    state.SkipWithError(("no file " + file).c_str());
    return;
  }
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  const std::string home = std::filesystem::temp_directory_path() / ("zarquel-startup-" + std::to_string(getpid()));
  std::string report;
  bool printed = false;
  for (auto _ : state) {
    // A first start each time: no settings, no desktop files, no last file.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/data");
    const double seconds = RunToFirstPaint(program, file, home, report);
    if (seconds < 0) {
      state.SkipWithError(("the program failed:\n" + report).c_str());
      break;
    }
    state.SetIterationTime(seconds);
    if (!printed) {
      std::fprintf(stderr, "== %s\n%s", name.empty() ? "(no file)" : name.c_str(), report.c_str());
      printed = true;
    }
  }
  std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK_CAPTURE(StartToFirstPaint, ToolkitFloor, std::string(), ZQ_FLOOR_PATH)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(StartToFirstPaint, NoFile, std::string())->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(StartToFirstPaint, Sopranos8, std::string("Sopranos.ged"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(StartToFirstPaint, UsPresidents2145, std::string("US+Presidents+Trees+I.ged"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

namespace {

// The wall time of the large tree against the goal, alone and over the
// bare window's.
class StartupReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const double seconds = run.GetAdjustedRealTime() / 1000;  // reported in milliseconds
      if (name.find("ToolkitFloor") != std::string::npos) m_floor = seconds;
      if (name.find("UsPresidents2145") != std::string::npos) m_large = seconds;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (m_large <= 0) return;
    benchsupport::AtMost("start to first paint, 2,145 people", m_large, 0.5, " s");
    if (m_floor > 0) benchsupport::AtMost("start to first paint, 2,145 people / bare window", m_large / m_floor, 1.2);
  }

 private:
  double m_floor = 0, m_large = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartupReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
