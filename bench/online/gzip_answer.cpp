// A 5 MB answer sent gzip-encoded by the local test server, received and
// inflated through HttpSendAndCheck (ReadHttpBody), beside `curl
// --compressed` fetching the same answer the same number of times over one
// connection. One row: our time and curl's per answer, and their ratio
// (below 1.0: we are faster). Fails loudly when curl or the server is
// missing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "online/InternetSession.h"
#include "bench/support/PeerRun.h"
#include "tests/support/MockServer.h"

namespace {

constexpr size_t kAnswerBytes = size_t(5) << 20;
constexpr int kAnswers = 10;

[[noreturn]] void FailLoudly(const std::string& why) {
  std::fprintf(stderr, "bench_gzip_answer: %s\n", why.c_str());
  std::exit(1);
}

// Stopped when the program ends (a server left behind would keep the
// caller's output open).
testsupport::MockServer g_server;

testsupport::MockServer& Server() {
  static const bool started = [] {
    const std::string folder = testsupport::MakeTempFolder("gzip-answer");
    if (folder.empty() || !g_server.StartHttp(folder + "/record.jsonl"))
      FailLoudly("the test server (tests/support/mock_http_server.py) did not start: " + g_server.Error());
    return true;
  }();
  (void)started;
  return g_server;
}

std::string AnswerUrl() { return Server().Url("/gzip?text=1&size=" + std::to_string(kAnswerBytes)); }

double OursSeconds() {
  ErrorInfo error;
  uint32_t secure = 0;
  std::string path;
  auto connection = InternetSession::ConnectUrl(AnswerUrl(), secure, path, error);
  if (!connection) FailLoudly("no connection to the test server");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kAnswers; ++i) {
    HttpRequest request;
    request.OpenGet(*connection, std::u16string(path.begin(), path.end()));
    TextBuffer answer;
    if (HttpSendAndCheck(answer, request, error, nullptr, 0) != 0 ||
        static_cast<size_t>(answer.GetLength()) != kAnswerBytes)
      FailLoudly("the answer did not arrive whole");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CurlSeconds() {
  std::vector<std::string> words = {"curl", "--compressed", "-s", "-f"};
  const std::string url = AnswerUrl();
  for (int i = 0; i < kAnswers; ++i) words.insert(words.end(), {"-o", "/dev/null", url});
  return benchsupport::TimedPeerRun("bench_gzip_answer", std::move(words));
}

void BM_GzipAnswer5MB(benchmark::State& state) {
  InternetSession::Open();
  InternetOptions options = InternetSession::GetOptions();
  options.maxBodySize = kAnswerBytes * 2;
  InternetSession::SetOptions(options);
  // Once each before timing: the server compresses the answer on first use.
  OursSeconds();
  CurlSeconds();
  double ours = 0;
  double curl = 0;
  for (auto _ : state) {
    ours += OursSeconds();
    curl += CurlSeconds();
  }
  const double runs = static_cast<double>(state.iterations()) * kAnswers;
  state.counters["ours_ms"] = ours / runs * 1000;
  state.counters["curl_ms"] = curl / runs * 1000;
  state.counters["ratio"] = curl > 0 ? ours / curl : 0;
  std::printf("5 MB gzip answer: ours %.2f ms, curl --compressed %.2f ms, ratio %.2f\n", ours / runs * 1000,
              curl / runs * 1000, curl > 0 ? ours / curl : 0.0);
}
BENCHMARK(BM_GzipAnswer5MB)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
