// The document search over a generated tree of 100,000 files in 5,000
// folders (one file in fifty a document, hidden folders holding documents
// too, a symbolic link loop), side by side with
// `find <root> -xdev -type f -name '*.zql' -not -path '*/.*'` on the same
// tree: the ratio of the two wall-clock times, target no slower than find.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/RatioReporter.h"
#include "foundation/storage/DocumentSearch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 5000;
constexpr int kFilesPerFolder = 20;

struct Tree {
  std::string root;
  int64_t documents = 0;  // what both must find
  Tree() {
    char pattern[] = "/tmp/zq-search-bench-XXXXXX";
    root = mkdtemp(pattern);
    // 50 top folders of 100 sub-folders; every tenth top folder hidden.
    for (int f = 0; f < kFolders; ++f) {
      const int top = f / 100;
      const std::string folder = root + "/" + (top % 10 == 9 ? "." : "") + "top" + std::to_string(top) + "/sub" +
                                 std::to_string(f % 100);
      fs::create_directories(folder);
      for (int n = 0; n < kFilesPerFolder; ++n) {
        const bool document = (f * kFilesPerFolder + n) % 50 == 0;
        const std::string file = folder + "/file" + std::to_string(n) + (document ? ".zql" : ".txt");
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) close(fd);
        if (document && top % 10 != 9) ++documents;
      }
    }
    fs::create_directory_symlink("..", root + "/top0/sub0/loop");
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Tree& TheTree() {
  static const Tree tree;
  return tree;
}

struct Counter final : IDocumentSearchSink {
  int64_t documents = 0;
  void OnFolder(const std::string&) override {}
  void OnDocument(const FoundDocument&) override { ++documents; }
};

void BM_DocumentSearch_Ours(benchmark::State& state) {
  const Tree& tree = TheTree();
  for (auto _ : state) {
    Counter sink;
    std::stop_source stop;
    SearchDocuments({tree.root}, sink, stop.get_token());
    if (sink.documents != tree.documents) state.SkipWithError("the search found another count");
  }
}
BENCHMARK(BM_DocumentSearch_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DocumentSearch_Find(benchmark::State& state) {
  const Tree& tree = TheTree();
  const std::string command = "find '" + tree.root + "' -xdev -type f -name '*.zql' -not -path '*/.*' | wc -l";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    long count = -1;
    if (pipe) {
      if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
      pclose(pipe);
    }
    if (count != tree.documents) state.SkipWithError("find found another count");
  }
}
BENCHMARK(BM_DocumentSearch_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({{"DocumentSearch_Ours", "DocumentSearch_Find",
                                         "document search / find on the same tree", 1.0, benchsupport::Clock::kReal}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
