// N web-service calls through WebServiceConnection (one connection, the
// envelope built, posted, the answer parsed and its result found) beside one
// curl process posting the same N envelopes to the same local stand-in
// server (tests/support/mock_soap_server.py), one after the other on one
// connection. Printed side by side with the ratio ours / curl: the target is
// at most 1.0. Without curl or the stand-in the benchmark fails, saying why.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/support/Goal.h"
#include "foundation/text/Unicode.h"
#include "online/InternetSession.h"
#include "online/WebService.h"
#include "tests/support/MockServer.h"

namespace {

constexpr int kCalls = 200;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_soap_calls: %s\n", why.c_str());
  std::exit(1);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BuildLogin(WebRequest& request, int i) {
  request.Begin("Login");
  request.AddParam("Username", ("user" + std::to_string(i) + "@example.org").c_str());
  request.AddParam("Password", "secret");
  request.End();
}

void SoapCalls(benchmark::State& state) {
  if (std::system("curl --version >/dev/null 2>&1") != 0) Fail("curl is not installed (the peer of this benchmark)");
  const std::string folder = testsupport::MakeTempFolder("soap-bench");
  if (folder.empty()) Fail("no scratch folder");
  const std::string script = folder + "/script.json";
  std::ofstream(script) << "{\"*\":[{\"result\":\"<ErrorCode>0</ErrorCode><Token>t</Token>\"}]}";
  testsupport::MockServer mock;
  if (!mock.Start("mock_soap_server.py", {"--script", script, "--record", "/dev/null"}))
    Fail("the stand-in server did not start: " + mock.Error());
  InternetSession::SetServerOverride(mock.Url("/"));

  // The peer's input: the same envelopes, one config block each.
  const std::string config = folder + "/curl.cfg";
  {
    std::ofstream out(config);
    for (int i = 0; i < kCalls; ++i) {
      WebRequest request;
      BuildLogin(request, i);
      const std::string body = folder + "/env" + std::to_string(i) + ".xml";
      std::ofstream(body, std::ios::binary) << request.View();
      out << "url = \"" << mock.Url("/ws.asmx") << "\"\n"
          << "data-binary = \"@" << body << "\"\n"
          << "header = \"Content-Type: text/xml; charset=utf-8\"\n"
          << "header = \"Accept-Encoding: gzip\"\n"
          << "output = \"/dev/null\"\n";
      if (i + 1 < kCalls) out << "next\n";
    }
  }

  double ours = 0;
  double curl = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    WebServiceConnection connection;
    for (int i = 0; i < kCalls; ++i) {
      WebRequest request;
      BuildLogin(request, i);
      ErrorInfo error;
      if (connection.Invoke(request, error) != 0) Fail("a call failed: " + U16ToUtf8(error.GetMessage()));
    }
    ours = SecondsSince(start);

    const auto peerStart = std::chrono::steady_clock::now();
    const std::string command = "curl -s -S --fail --parallel-max 1 -K '" + config + "'";
    if (std::system(command.c_str()) != 0) Fail("curl failed: " + command);
    curl = SecondsSince(peerStart);
  }
  state.counters["ours_s"] = ours;
  state.counters["curl_s"] = curl;
  state.counters["ratio"] = ours / curl;
  std::printf("\n%d SOAP calls      ours %8.3f s   curl %8.3f s\n", kCalls, ours, curl);
  benchsupport::AtMost((std::to_string(kCalls) + " SOAP calls: ours / curl").c_str(), ours / curl, 1);
  InternetSession::SetServerOverride("");
}

BENCHMARK(SoapCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
