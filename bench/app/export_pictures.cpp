// Exporting a real tree of 2,145 individuals and 1,042 families (the US
// presidents' GEDCOM file of tests/data/gedcom/, imported and arranged as
// the editor opens it) as one picture of its page, to PNG, SVG and PDF,
// side by side with Graphviz's dot laying out the same graph (a node per
// individual with the name, a point per family, an edge from each spouse
// to the family and from the family to each child) and rendering it to the
// same three formats. Ours is the export alone (the tree is laid out when
// it is opened); dot's is layout and rendering in one run, and its layout
// alone (-Tdot) is timed too so that its rendering can be told apart. The
// target: each format at most dot's time.
//
// Peak memory: each export runs once more with the process's peak
// resident size reset to its present size; the peak it reaches less that
// size is what the export added. dot's peak is its whole process.
//
// Runs with a display (the document needs wx): xvfb-run bench_export_pictures
// [--benchmark_filter=...]. The tree file may be named by ZQ_BENCH_GEDCOM.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/PageExport.h"
#include "app/ZarqView.h"
#include "bench/support/RatioReporter.h"
#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "localisation/Dictionary.h"
#include "objects/DocumentHooks.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string TreePath() {
  if (const char* named = std::getenv("ZQ_BENCH_GEDCOM")) return named;
  // The compiler names this file relative to the build folder, where the
  // program is.
  fs::path source = fs::path(__FILE__).parent_path();
  if (source.is_relative()) source = fs::read_symlink("/proc/self/exe").parent_path() / source;
  return (source / "../../tests/data/gedcom/US+Presidents+Trees+I.ged").lexically_normal();
}

std::string DotQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// The GEDCOM file's graph in dot's language: individuals with their first
// name line, families as points.
std::string GedcomAsDot(const std::string& gedcom) {
  std::istringstream in(gedcom);
  std::string line, current;
  bool individual = false;
  std::map<std::string, std::string> names;
  std::vector<std::pair<std::string, std::string>> edges;
  std::vector<std::string> families;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    std::istringstream fields(line);
    std::string level, tag, rest;
    fields >> level >> tag;
    std::getline(fields, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (level == "0") {
      current.clear();
      if (rest.rfind("INDI", 0) == 0) current = tag, individual = true, names[tag];
      else if (rest.rfind("FAM", 0) == 0) current = tag, individual = false, families.push_back(tag);
    } else if (level == "1" && !current.empty()) {
      if (individual && tag == "NAME" && names[current].empty()) {
        std::string name;
        for (char c : rest)
          if (c != '/') name += c;
        names[current] = name;
      } else if (!individual && (tag == "HUSB" || tag == "WIFE")) {
        edges.emplace_back(rest, current);
      } else if (!individual && tag == "CHIL") {
        edges.emplace_back(current, rest);
      }
    }
  }
  std::string dot = "digraph Tree {\n  node [shape=box, fontname=\"DejaVu Sans\", fontsize=9];\n";
  for (const auto& [id, name] : names) dot += "  " + DotQuoted(id) + " [label=" + DotQuoted(name) + "];\n";
  for (const std::string& id : families) dot += "  " + DotQuoted(id) + " [shape=point];\n";
  for (const auto& [from, to] : edges) dot += "  " + DotQuoted(from) + " -> " + DotQuoted(to) + ";\n";
  return dot + "}\n";
}

struct Fixture {
  CZarqDocument* doc = nullptr;
  CZarqView* view = nullptr;
  std::string folder;
  std::string dotFile;

  Fixture() {
    InstallLocalisation();
    InstallDocumentModel();
    const std::string tree = TreePath();
    std::ifstream file(tree, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::unique_ptr<CGlobal> global = LoadDocumentFile(tree.c_str(), nullptr);
    if (!global) {
      std::fprintf(stderr, "the tree %s could not be read\n", tree.c_str());
      std::exit(1);
    }
    doc = new CZarqDocument;
    doc->Model().SetGlobal(std::move(global));
    const DocumentCounts counts = CountDocument(doc->Global());
    view = new CZarqView;
    view->SetDocument(doc);
    view->SetDetachedClientSize(1920, 1080);
    view->OnInitialUpdate();
    folder = (fs::temp_directory_path() / ("zq-bench-export-" + std::to_string(getpid()))).string();
    fs::create_directories(folder);
    dotFile = folder + "/tree.dot";
    std::ofstream(dotFile) << GedcomAsDot(text.str());
    PagePicture probe;
    DrawPagePicture(doc->Global(), view->GetPageIndex(), PagePictureFormat::kSvg, probe);
    std::fprintf(stderr, "%d individuals, %d families; page of %d x %d units\n", counts.individuals, counts.families,
                 probe.width, probe.height);
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;  // left to the process's end, as the view needs wx
  return *fixture;
}

const char* Extension(PagePictureFormat format) {
  return format == PagePictureFormat::kPng ? "png" : format == PagePictureFormat::kSvg ? "svg" : "pdf";
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// What one export adds to the process's peak resident size: the peak is
// reset to the present size first (Linux's clear_refs), read after.
long ExportPeakKb(PagePictureFormat format) {
  Fixture& fixture = TheFixture();
  const std::string path = fixture.folder + "/memory." + Extension(format);
  // Memory the earlier runs freed but the allocator kept goes back first,
  // or it would hide what this run takes.
  malloc_trim(0);
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return -1;
  const long before = StatusKb("VmRSS");
  if (SavePagePicture(fixture.doc->Global(), fixture.view->GetPageIndex(), path) != 0) return -1;
  return StatusKb("VmHWM") - before;
}

// Runs dot; its peak resident size in kilobytes, -1 when it failed.
long RunDot(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dot's note that a bitmap was scaled is not a failure.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "dot", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_Ours(benchmark::State& state, PagePictureFormat format) {
  Fixture& fixture = TheFixture();
  const std::string path = fixture.folder + "/ours." + Extension(format);
  PagePicture drawn;
  for (auto _ : state) {
    if (SavePagePicture(fixture.doc->Global(), fixture.view->GetPageIndex(), path, &drawn) != 0) {
      state.SkipWithError("export failed");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
  state.counters["width"] = drawn.width;
  state.counters["height"] = drawn.height;
  state.counters["peak_added_MB"] = static_cast<double>(ExportPeakKb(format)) / 1024.0;
}

void BM_Dot(benchmark::State& state, const char* format) {
  Fixture& fixture = TheFixture();
  const std::string path = fixture.folder + "/dot." + format;
  long peak = 0;
  for (auto _ : state) {
    peak = RunDot({"dot", std::string("-T") + format, fixture.dotFile, "-o", path});
    if (peak < 0) {
      state.SkipWithError("dot failed (is Graphviz installed?)");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

BENCHMARK_CAPTURE(BM_Ours, Png, PagePictureFormat::kPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Dot, Png, "png")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Ours, Svg, PagePictureFormat::kSvg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Dot, Svg, "svg")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Ours, Pdf, PagePictureFormat::kPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Dot, Pdf, "pdf")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// dot's layout alone, written back as dot text.
BENCHMARK_CAPTURE(BM_Dot, LayoutOnly, "dot")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) {
    std::fprintf(stderr, "wx could not start (no display?)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({
      {"BM_Ours/Png", "BM_Dot/Png", "PNG: ours / dot", 1, benchsupport::Clock::kReal},
      {"BM_Ours/Svg", "BM_Dot/Svg", "SVG: ours / dot", 1, benchsupport::Clock::kReal},
      {"BM_Ours/Pdf", "BM_Dot/Pdf", "PDF: ours / dot", 1, benchsupport::Clock::kReal},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
