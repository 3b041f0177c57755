// A 50 MB file from the local test server fetched by the download worker
// (StartDownload, the one the Download window runs) into a file, beside
// `curl -o` fetching the same file. One row: both times and their ratio
// (below 1.0: we are faster). Fails loudly when curl or the server is
// missing, or when a file does not arrive whole.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "online/InternetSession.h"
#include "online/Updates.h"
#include "bench/support/Goal.h"
#include "bench/support/PeerRun.h"
#include "tests/support/MockServer.h"

namespace {

constexpr int64_t kFileBytes = int64_t(50) << 20;

[[noreturn]] void FailLoudly(const std::string& why) {
  std::fprintf(stderr, "bench_download: %s\n", why.c_str());
  std::exit(1);
}

testsupport::MockServer g_server;
std::string g_folder;

testsupport::MockServer& Server() {
  static const bool started = [] {
    g_folder = testsupport::MakeTempFolder("download");
    if (g_folder.empty() ||
        !g_server.Start("mock_http_server.py",
                        {"--record", g_folder + "/record.jsonl", "--extension",
                         std::string(ZQ_SOURCE_DIR) + "/tests/support/mock_download_routes.py"}))
      FailLoudly("the test server (tests/support/mock_http_server.py) did not start: " + g_server.Error());
    return true;
  }();
  (void)started;
  return g_server;
}

std::string FileUrl() { return Server().Url("/file/zarquel-setup?size=" + std::to_string(kFileBytes)); }

void CheckWhole(const std::string& path) {
  std::error_code ec;
  if (static_cast<int64_t>(std::filesystem::file_size(path, ec)) != kFileBytes || ec)
    FailLoudly("the file did not arrive whole: " + path);
  std::filesystem::remove(path, ec);
}

double OursSeconds() {
  const std::string path = g_folder + "/ours.bin";
  const auto start = std::chrono::steady_clock::now();
  auto job = StartDownload(FileUrl(), path, kFileBytes);
  if (!job) FailLoudly("a download was running already");
  if (!WaitForDownloadEnd(*job, 120000) || job->state != DownloadJob::kDone)
    FailLoudly("the worker's download failed (error " + std::to_string(job->error.load()) + ")");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CheckWhole(path);
  return seconds;
}

double CurlSeconds() {
  const std::string path = g_folder + "/curl.bin";
  const double seconds = benchsupport::TimedPeerRun("bench_download", {"curl", "-s", "-f", "-o", path, FileUrl()});
  CheckWhole(path);
  return seconds;
}

void BM_Download50MB(benchmark::State& state) {
  InternetSession::Open();
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  // Once each before timing: the server makes its bytes on first use.
  OursSeconds();
  CurlSeconds();
  double ours = 0;
  double curl = 0;
  for (auto _ : state) {
    ours += OursSeconds();
    curl += CurlSeconds();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / runs * 1000;
  state.counters["curl_ms"] = curl / runs * 1000;
  state.counters["ratio"] = curl > 0 ? ours / curl : 0;
  std::printf("50 MB download: worker %.1f ms, curl -o %.1f ms\n", ours / runs * 1000, curl / runs * 1000);
  if (curl > 0) benchsupport::AtMost("50 MB download: worker / curl -o", ours / curl, 1.1);
}
BENCHMARK(BM_Download50MB)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
