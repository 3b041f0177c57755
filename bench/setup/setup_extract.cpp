// Installing from the setup program's payload beside `tar -xzf` of the same
// files: the editor's program (when the build has one) and 2,000 generated
// files of a few hundred bytes to some tens of kilobytes in nested folders,
// packed by both at zlib level 6. Each side extracts into a fresh folder
// per run; ours writes each file as the installer does (temporary file,
// mode, time, rename) and its record, tar only the files. Printed: the
// median wall time of each side and the ratio of ours to tar's (target: at
// most 1).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "setup/Installer.h"
#include "setup/Payload.h"

#ifndef ZQ_PROGRAM_PATH
#define ZQ_PROGRAM_PATH ""
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every question gets an immediate answer (abort, cancel or false), so no run can stop to wait for
// a person.
class QuietUi : public setup::InstallUi {
 public:
  void ShowStep(const std::string&) override {}
  setup::FileErrorChoice AskFileError(const std::string&) override { return setup::FileErrorChoice::kAbort; }
  setup::Answer AskYesNoCancel(const std::string&) override { return setup::Answer::kCancel; }
  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
  bool WaitForProgramEnd(const std::string&) override { return false; }
};

// State shared by the two benchmarks and main: the packed set, built once, and the times that the
// runs add to it.
struct Fixture {
  std::string root;
  std::vector<uint8_t> payload;
  size_t files = 0;
  uint64_t bytes = 0;
  // Seconds on the steady clock, one entry per iteration; main takes the medians and prints them
  // as milliseconds.
  std::vector<double> ours, tars;
  // One counter for both sides, so a target folder's number is not used twice within a process.
  int runs = 0;
  // Set from tar's packing alone; when false, both benchmarks skip with an error.
  bool ok = false;
};

// Words of a family diagram's texts, so that the files pack as documents
// and skins do rather than as noise.
std::string GeneratedText(std::mt19937& random, size_t size) {
  static const char* words[] = {"family", "individual", "born", "married", "<td>", "</td>", "child", "1887",
                                "Geneva", "the", "of", "and", "relationship", "page", "style=\"x\"", "\n"};
  std::string text;
  // The loop stops at or past the size and the resize cuts the excess, so the length is exact: for
  // size 10, "family " and "married " give 15 characters, cut to "family mar".
  while (text.size() < size) {
    text += words[random() % (sizeof words / sizeof words[0])];
    text += ' ';
  }
  text.resize(size);
  return text;
}

// The static is built by the first caller, before that benchmark's loop starts, so packing is in
// neither side's time. The reference is mutable because the benchmarks append their times to it.
Fixture& Shared() {
  static Fixture f = [] {
    Fixture fx;
    // The process id keeps two benchmarks running at once out of each other's folders.
    fx.root = (fs::temp_directory_path() / ("zq-setup-bench-" + std::to_string(getpid()))).string();
    const std::string tree = fx.root + "/tree";
    fs::create_directories(tree);
    std::vector<setup::PackItem> items;
    // The fixed seed gives the same sizes and texts on each run, so that figures from different
    // runs can be compared.
    std::mt19937 random(78);
    if (*ZQ_PROGRAM_PATH) {
      std::ifstream in(ZQ_PROGRAM_PATH, std::ios::binary);
      std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The copy for tar is written before the bytes are moved into the item, which leaves the
      // vector without them.
      std::ofstream(tree + "/zarquel", std::ios::binary).write(reinterpret_cast<const char*>(program.data()),
                                                               std::streamsize(program.size()));
      items.push_back({"zarquel", std::move(program), setup::TicksFromUnixTime(1700000000, 0)});
    }
    for (int i = 0; i < 2000; ++i) {
      // 40 and 7 share no factor, so the pairs repeat only after 280 files: 280 folders of 7 or 8
      // files. File 45 goes to Skins/skin5/part3.
      const std::string folder = "Skins/skin" + std::to_string(i % 40) + "/part" + std::to_string(i % 7);
      const std::string name = folder + "/file" + std::to_string(i) + ".htm";
      const std::string text = GeneratedText(random, 200 + random() % 30000);
      fs::create_directories(tree + "/" + folder);
      // The temporary stream closes its file at the end of this statement, so the text is on disk
      // before tar packs the tree.
      std::ofstream(tree + "/" + name, std::ios::binary) << text;
      std::string stored = name;
      // The payload's names use backslashes, while the tree that tar packs keeps slashes.
      std::replace(stored.begin(), stored.end(), '/', '\\');
      items.push_back({stored, std::vector<uint8_t>(text.begin(), text.end()), setup::TicksFromUnixTime(1700000000, 0)});
    }
    for (const setup::PackItem& item : items) fx.bytes += item.bytes.size();
    fx.files = items.size();
    fx.payload = setup::PackPayload(items, 6);
    const std::string pack = "tar -C '" + tree + "' -I 'gzip -6' -cf '" + fx.root + "/set.tgz' .";
    fx.ok = std::system(pack.c_str()) == 0;
    return fx;
  }();
  return f;
}

void BM_PayloadExtract(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ok) {
    state.SkipWithError("the set could not be packed");
    return;
  }
  for (auto _ : state) {
    const std::string target = f.root + "/ours" + std::to_string(f.runs++);
    QuietUi ui;
    setup::InstallPlan plan;
    plan.installFolder = target;
    plan.skinsFolder = target + "/skins";
    plan.silent = true;
    // The clock starts before the installation is constructed and stops after CloseRecord, so
    // setting up and the record count as our time.
    const auto start = Clock::now();
    setup::Installation installation(plan, ui);
    bool ok = installation.PrepareInstallFolder() == 0 && installation.ExtractPayload(f.payload.data(), f.payload.size());
    installation.CloseRecord();
    f.ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok) state.SkipWithError("the payload did not extract");
    // Deleting the folder is kept out of the library's table; our own median was already taken
    // from the separate clock above.
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
}

void BM_TarXzf(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ok) {
    state.SkipWithError("the set could not be packed");
    return;
  }
  for (auto _ : state) {
    const std::string target = f.root + "/tar" + std::to_string(f.runs++);
    // tar's -C needs an existing folder. It is made before the clock starts, while the time to
    // start the shell and tar is counted.
    fs::create_directories(target);
    const std::string command = "tar -xzf '" + f.root + "/set.tgz' -C '" + target + "'";
    const auto start = Clock::now();
    const bool ok = std::system(command.c_str()) == 0;
    f.tars.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok) state.SkipWithError("tar failed");
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
}

// Real time is needed for a fair table, as tar works in child processes whose processor time is
// not this process's.
BENCHMARK(BM_PayloadExtract)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarXzf)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes a copy, so sorting leaves the fixture's order alone. Seven runs give v[3]; an even count
// gives the upper of the two middle values, and an empty list gives 0, which main reads as a side
// that did not run.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Fixture& f = Shared();
  const double ours = Median(f.ours), tar = Median(f.tars);
  std::printf("\n%zu files, %.1f MB unpacked, payload %.1f MB (zlib level 6)\n", f.files, double(f.bytes) / 1e6,
              double(f.payload.size()) / 1e6);
  std::printf("%-22s | %10s\n%-22s | %10.1f\n%-22s | %10.1f\n", "side", "median ms", "payload extract", ours * 1e3,
              "tar -xzf", tar * 1e3);
  // A filter on the command line can leave a side without times; its median is then 0 and no ratio
  // is printed.
  if (ours > 0 && tar > 0) benchsupport::AtMost("installer extraction / tar -xzf, medians", ours / tar, 1);
  std::error_code ec;
  // Removes the tree and the archive too; with the error code, a failed removal does not throw.
  fs::remove_all(f.root, ec);
  benchmark::Shutdown();
  return 0;
}
