// A generated document of 10,000 individuals saved to the local storage
// server's stand-in and opened back through the program's own path (the
// document written, FileSave, FileOpen, the answer read back into a
// document), beside one curl process posting the same two requests (the
// bytes our client sent, taken from the server's record) and saving the
// answer. One row: both times per round trip and their ratio (target at
// most 2.0). Fails loudly when curl or the server is missing, or when the
// document does not come back whole.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/DocumentHooks.h"
#include "online/DatabaseStorage.h"
#include "online/InternetSession.h"
#include "bench/support/PeerRun.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/SoapMock.h"

namespace {

constexpr int kIndividuals = 10000;

[[noreturn]] void FailLoudly(const std::string& why) {
  std::fprintf(stderr, "bench_server_roundtrip: %s\n", why.c_str());
  std::exit(1);
}

struct Fixture {
  std::unique_ptr<testsupport::SoapMock> server;
  std::string url;
  std::string folder;
  std::string saveBody, openBody;  // what our client posted
  int32_t drawn = 0;
};

Fixture& Setup() {
  static Fixture f = [] {
    Fixture fx;
    InstallDocumentModel();
    fx.folder = testsupport::MakeTempFolder("server-roundtrip");
    if (fx.folder.empty()) FailLoudly("no temporary folder");
    SetSettingsFolder(fx.folder + "/settings");
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    fx.server = std::make_unique<testsupport::SoapMock>();
    if (!fx.server->Running()) FailLoudly("the test server (tests/support/mock_soap_server.py) did not start: " +
                                          fx.server->Why());
    fx.url = fx.server->Url("http", "/db/storage.asmx");
    std::unique_ptr<CGlobal> doc = testsupport::MakeGeneratedDocument(kIndividuals);
    if (!doc) FailLoudly("no generated document");
    doc->AssignMissingIds();
    fx.drawn = doc->DrawnObjects().GetCount();
    TextBuffer xml;
    if (WriteDocument(*doc, xml, 0) != kWriteOk) FailLoudly("the document could not be written");
    std::string escaped;
    for (int32_t i = 0; i < xml.GetLength(); ++i) {
      const char c = xml.GetChars()[i];
      if (c == '<') escaped += "&lt;";
      else if (c == '&') escaped += "&amp;";
      else if (c == '>') escaped += "&gt;";
      else escaped += c;
    }
    fx.server->SetScript("{\"FileSave\":[" + testsupport::ResultAnswer("id-1") + "],\"FileOpen\":[" +
                         testsupport::ResultAnswer("<Data>" + escaped + "</Data><FileName>big.zql</FileName>") +
                         "]}");
    return fx;
  }();
  return f;
}

// The document written, saved, opened and read back, as the program does.
double OursSeconds(Fixture& f, std::unique_ptr<CGlobal>& doc) {
  const auto start = std::chrono::steady_clock::now();
  doc->AssignMissingIds();
  TextBuffer xml;
  if (WriteDocument(*doc, xml, 0) != kWriteOk) FailLoudly("the document could not be written");
  const std::string text(xml.GetChars(), static_cast<size_t>(xml.GetLength()));
  std::u16string id;
  {
    DatabaseCall call(f.url);
    if (StorageFileSave(call, u"", u"big.zql", u"", text, id) != 0) FailLoudly("FileSave failed");
  }
  std::string back;
  std::u16string name;
  {
    DatabaseCall call(f.url);
    if (StorageFileOpen(call, id, u"", back, name) != 0) FailLoudly("FileOpen failed");
  }
  std::unique_ptr<CGlobal> read = LoadDocumentText(back.data(), back.size(), nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!read || read->DrawnObjects().GetCount() != f.drawn) FailLoudly("the document did not come back whole");
  return seconds;
}

// The bodies our client posted, from the server's record.
void TakeBodies(Fixture& f) {
  XmlDocument record;
  f.server->ReadRecord(record);
  for (const XmlNode* n = record.Root() ? record.Root()->firstChild : nullptr; n; n = n->next) {
    if (!n->NameIs("Request")) continue;
    const std::string operation = n->GetAttribute("operation") ? n->GetAttribute("operation") : "";
    const char* body = n->GetChildValue("Body");
    if (operation == "FileSave" && body) f.saveBody = body;
    if (operation == "FileOpen" && body) f.openBody = body;
  }
  if (f.saveBody.empty() || f.openBody.empty()) FailLoudly("the server's record holds no requests");
  std::ofstream(f.folder + "/save.xml", std::ios::binary) << f.saveBody;
  std::ofstream(f.folder + "/open.xml", std::ios::binary) << f.openBody;
}

double CurlSeconds(Fixture& f) {
  const std::string type = "Content-Type: application/soap+xml; charset=utf-8";
  const std::string answer = f.folder + "/answer.xml";
  const double seconds = benchsupport::TimedPeerRun(
      "bench_server_roundtrip", {"curl", "-s", "-f", "-H", type, "--data-binary", "@" + f.folder + "/save.xml", "-o",
                                 "/dev/null", f.url, "--next", "-s", "-f", "-H", type, "--data-binary",
                                 "@" + f.folder + "/open.xml", "-o", answer, f.url});
  std::error_code ec;
  if (std::filesystem::file_size(answer, ec) < f.openBody.size() || ec) FailLoudly("curl's answer is short");
  return seconds;
}

void BM_ServerRoundTrip10000(benchmark::State& state) {
  InternetSession::Open();
  Fixture& f = Setup();
  std::unique_ptr<CGlobal> doc = testsupport::MakeGeneratedDocument(kIndividuals);
  // Once each before timing: the server reads its script on first use.
  f.server->ClearRecord();
  OursSeconds(f, doc);
  TakeBodies(f);
  CurlSeconds(f);
  double ours = 0;
  double curl = 0;
  for (auto _ : state) {
    f.server->ClearRecord();
    ours += OursSeconds(f, doc);
    curl += CurlSeconds(f);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / runs * 1000;
  state.counters["curl_ms"] = curl / runs * 1000;
  state.counters["ratio"] = curl > 0 ? ours / curl : 0;
  std::printf("10,000-individual round trip: ours %.1f ms, curl %.1f ms (%zu + %zu bytes posted)\n", ours / runs * 1000,
              curl / runs * 1000, f.saveBody.size(), f.openBody.size());
  if (curl > 0) benchsupport::AtMost("server round trip, 10,000 individuals: ours / curl", ours / curl, 2);
}
BENCHMARK(BM_ServerRoundTrip10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
