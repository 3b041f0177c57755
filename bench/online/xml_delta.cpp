// The delta of two document trees beside a line diff of the same two files:
// the Data.xml of a generated document of 100,000 people
// (tests/support/GeneratedDocuments.h, every object with its identity)
// against a copy in which 1% of the elements were edited (texts changed,
// attributes changed, elements removed, elements added, elements moved
// among their siblings). Ours: parsing both
// files, XmlTreeDiff::Compute and writing the delta as text; the peer:
// "git diff --no-index" on the two files, a process of its own, its output
// read whole. Both are timed on the clock, the best of five; the ratio is
// printed (target: ours at least as fast as git's line diff), with the
// delta's size against the unified diff's and the time of Apply on the old
// tree. Without git the benchmark fails loudly.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/DocumentHooks.h"
#include "online/CollaborationService.h"
#include "online/XmlTreeDiff.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

struct Files {
  std::string folder;
  std::string before;  // the two texts
  std::string after;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Written(const XmlDocument& doc) {
  TextBuffer out;
  doc.WriteTo(out, 0);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

void Collect(XmlNode* node, std::vector<XmlNode*>& all) {
  std::vector<XmlNode*> pending{node};
  while (!pending.empty()) {
    XmlNode* n = pending.back();
    pending.pop_back();
    all.push_back(n);
    for (XmlNode* c = n->firstChild; c; c = c->next) pending.push_back(c);
  }
}

const Files& TheFiles() {
  static const Files* files = [] {
    auto* made = new Files;
    InstallDocumentModel();
    auto tree = testsupport::MakeGeneratedDocument(100000);
    GiveCollaborationIdentities(*tree);
    TextBuffer text;
    WriteDocument(*tree, text, 0);
    // Both files as the same writer writes them, so that the line diff
    // sees only the edits.
    XmlDocument edited;
    edited.SetTextCopy(text.CStr(), text.GetLength());
    ErrorInfo errors;
    edited.Parse(errors);
    made->before = Written(edited);
    std::vector<XmlNode*> all;
    Collect(edited.Root(), all);
    std::mt19937 random(7);
    std::vector<std::string> texts;
    const size_t edits = all.size() / 100;
    for (size_t i = 0; i < edits; ++i) {
      XmlNode* at = all[1 + random() % (all.size() - 1)];
      if (!at->parent) continue;
      switch (random() % 5) {
        case 0: edited.SetValue(at, ("edited " + std::to_string(i)).c_str()); break;
        case 1: edited.SetAttribute(at, "Edited", std::to_string(i).c_str()); break;
        case 2: at->Unlink(); break;
        case 3:
          // Moved to the front of its siblings.
          if (at->parent->firstChild != at) {
            XmlNode* parent = at->parent;
            at->Unlink();
            at->parent = parent;
            at->next = parent->firstChild;
            parent->firstChild = at;
          }
          break;
        default: {
          XmlNode* note = edited.NewChildElement(at->parent, "Note");
          edited.SetValue(note, ("added " + std::to_string(i)).c_str());
        }
      }
    }
    made->after = Written(edited);
    char pattern[] = "/tmp/zq-xml-delta-XXXXXX";
    made->folder = mkdtemp(pattern) ? pattern : "/tmp";
    std::ofstream(made->folder + "/a.xml", std::ios::binary) << made->before;
    std::ofstream(made->folder + "/b.xml", std::ios::binary) << made->after;
    return made;
  }();
  return *files;
}

struct Figures {
  double ours = -1, git = -1, apply = -1;
  size_t deltaBytes = 0, diffBytes = 0;
};
Figures& Results() {
  static auto* figures = new Figures;
  return *figures;
}

void BM_XmlDeltaCompute(benchmark::State& state) {
  const Files& files = TheFiles();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    XmlDocument a, b;
    a.SetTextCopy(files.before.data(), static_cast<int32_t>(files.before.size()));
    b.SetTextCopy(files.after.data(), static_cast<int32_t>(files.after.size()));
    ErrorInfo errors;
    a.Parse(errors);
    b.Parse(errors);
    XmlTreeDiff diff;
    diff.Compute(a.Root(), b.Root(), errors);
    const std::string delta = Written(diff.Output());
    const double took = Seconds(start);
    if (Results().ours < 0 || took < Results().ours) Results().ours = took;
    Results().deltaBytes = delta.size();
    // Apply on the old tree, timed alone.
    const auto applying = std::chrono::steady_clock::now();
    XmlTreeDiff::ApplyText(a.Root(), delta.data(), delta.size(), errors);
    const double applied = Seconds(applying);
    if (Results().apply < 0 || applied < Results().apply) Results().apply = applied;
    benchmark::DoNotOptimize(delta.data());
  }
}
BENCHMARK(BM_XmlDeltaCompute)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_GitLineDiff(benchmark::State& state) {
  const Files& files = TheFiles();
  if (std::system("command -v git >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "FATAL: git is not installed (tools/install-deps.sh installs it): no peer to compare with\n");
    std::exit(2);
  }
  const std::string command = "git diff --no-index --no-color " + files.folder + "/a.xml " + files.folder + "/b.xml";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("git did not start");
      return;
    }
    std::string output;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    const double took = Seconds(start);
    // git says 1: the files differ.
    if (WEXITSTATUS(status) != 1 || output.empty()) {
      std::fprintf(stderr, "FATAL: git diff failed (status %d)\n", status);
      std::exit(2);
    }
    if (Results().git < 0 || took < Results().git) Results().git = took;
    Results().diffBytes = output.size();
  }
}
BENCHMARK(BM_GitLineDiff)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

struct Report {
  ~Report() {
    const Figures& f = Results();
    if (f.ours <= 0 || f.git <= 0) return;
    std::printf("\nXML delta of %zu-byte Data.xml files: ours %.1f ms (parse both, compare, write), git diff %.1f ms\n",
                TheFiles().before.size(), f.ours * 1e3, f.git * 1e3);
    benchsupport::AtMost("XML delta / git diff --no-index", f.ours / f.git, 1);
    std::printf("delta %zu bytes, unified diff %zu bytes: %.2f of its size; Apply %.1f ms\n", f.deltaBytes,
                f.diffBytes, static_cast<double>(f.deltaBytes) / static_cast<double>(f.diffBytes), f.apply * 1e3);
    std::error_code ignored;
    std::filesystem::remove_all(TheFiles().folder, ignored);
  }
} g_report;

}  // namespace
