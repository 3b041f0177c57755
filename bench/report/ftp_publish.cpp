// Publishing a generated report folder to an FTP server (pyftpdlib on
// 127.0.0.1), beside `lftp mirror -R --only-newer` of the same folder to the
// same server: a first publication into an empty folder, then an unchanged
// one. One run each.
//
// Printed: files and bytes sent, seconds, files per second and bytes per
// second of both sides for both rounds. The target: the first publication no
// slower than lftp's; the unchanged one faster than lftp's, which lists and
// compares every file where ours asks the server for each folder's listing
// once and skips by the cache. Without lftp the run fails: there is nothing
// to compare with.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench/support/Goal.h"
#include "bench/support/PeerRun.h"
#include "document/Global.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "online/InternetSession.h"
#include "online/OnlineServiceSlot.h"
#include "online/StorageTransfers.h"
#include "report/ReportGenerator.h"
#include "report/ReportPublishing.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/MockServer.h"

namespace fs = std::filesystem;

namespace {

constexpr char kBench[] = "bench_ftp_publish";
constexpr char kUser[] = "family";
constexpr char kPassword[] = "bench-pass";

struct Round {
  double seconds = 0;
  int files = 0;
  long long bytes = 0;
};

void Print(const char* who, const char* round, const Round& r) {
  std::printf("%-5s %-9s %5d files %10lld bytes %8.3f s %9.1f files/s %12.0f bytes/s\n", who, round, r.files, r.bytes,
              r.seconds, r.seconds > 0 ? r.files / r.seconds : 0.0, r.seconds > 0 ? r.bytes / r.seconds : 0.0);
}

std::string SkinFolder() {
  if (fs::exists("skins/Narrative/Config.xml")) return fs::absolute("skins/Narrative").string();
  return (fs::path(__FILE__).parent_path() / "../../skins/Narrative").lexically_normal().string();
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "%s: FAILED: %s\n", kBench, why.c_str());
  std::exit(1);
}

// Our side: the folder published into `remote` through a new target, as a
// report run would begin and end it.
Round Ours(int port, const std::string& site, const std::string& remote, const std::string& cache) {
  Round r;
  const auto start = std::chrono::steady_clock::now();
  CFileStorage source;
  source.SetFolder(Utf8ToU16(site).c_str());
  CFileStorage target;
  target.SetLocalCacheFolder(cache);
  if (target.Connect(kStorageFtp, u"127.0.0.1", kUser, kPassword, port) != 0) Fail("our FTP login failed");
  if (target.PublishReportBegin(Utf8ToU16(remote).c_str(), "Report", "report", "Narrative", "1") != 0)
    Fail("our publication could not begin");
  ResetPublishingCounters();
  const uint32_t sentBefore = InternetSession::Counters().filesUploaded.load();
  const uint64_t bytesBefore = InternetSession::Counters().bytesSent.load();
  int failures = 0;
  const uint32_t rc = PublishFolder(target, source, source.Root(), u"", [&](uint32_t code, const std::u16string&,
                                                                             const std::u16string&) {
    if (code != 0 && code != kPublishFileStart) ++failures;
    return true;
  });
  if (rc || failures || PublishReportEnd(target) != 0) Fail("our publication failed");
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.files = static_cast<int>(InternetSession::Counters().filesUploaded.load() - sentBefore);
  r.bytes = static_cast<long long>(InternetSession::Counters().bytesSent.load() - bytesBefore);
  return r;
}

Round Lftp(int port, const std::string& site, const std::string& remote, const std::string& log) {
  Round r;
  std::error_code ec;
  fs::remove(log, ec);
  const std::string script = "set ftp:passive-mode on; set cmd:fail-exit yes; set net:max-retries 1; mirror -R "
                             "--only-newer --log=" + log + " " + site + " " + remote + "; bye";
  r.seconds = benchsupport::TimedPeerRun(kBench, {"lftp", "-u", std::string(kUser) + "," + kPassword, "-p",
                                                  std::to_string(port), "-e", script, "127.0.0.1"});
  return r;
}

// The files of a folder with their write times.
std::map<std::string, fs::file_time_type> FolderTimes(const std::string& folder) {
  std::map<std::string, fs::file_time_type> times;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) times[it->path().string()] = it->last_write_time();
  return times;
}

int FilesWrittenSince(const std::map<std::string, fs::file_time_type>& before, const std::string& folder) {
  int written = 0;
  for (const auto& [path, when] : FolderTimes(folder)) {
    const auto found = before.find(path);
    written += found == before.end() || found->second != when;
  }
  return written;
}

long long FolderBytes(const std::string& folder) {
  long long total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) total += static_cast<long long>(it->file_size());
  return total;
}

void BM_FtpPublishBesideLftp(benchmark::State& state) {
  if (std::system("command -v lftp >/dev/null 2>&1") != 0)
    Fail("lftp is not installed (tools/install-deps.sh): there is no peer to compare with");
  InstallOnlineServices();
  InstallStorageTransfers();
  InstallDocumentModel();
  char pattern[] = "/tmp/zq-ftp-publish-XXXXXX";
  const std::string folder = mkdtemp(pattern) ? pattern : "/tmp/zq-ftp-publish";
  const std::string site = folder + "/site";
  const std::string root = folder + "/server";
  fs::create_directories(site);
  fs::create_directories(root);
  const int people = static_cast<int>(state.range(0));
  {
    auto document = testsupport::MakeGeneratedDocument(people);
    CFileStorage target;
    target.SetFolder(Utf8ToU16(site).c_str());
    ReportGenerator generator(*document, Utf8ToU16(SkinFolder()));
    if (generator.RunReport(target) != 1) Fail("the report could not be generated");
  }
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(site); it != fs::recursive_directory_iterator(); ++it)
    files += it->is_regular_file();
  const long long bytes = FolderBytes(site);
  testsupport::MockServer server;
  if (!server.Start("mock_ftp_server.py", {"--root", root, "--user", kUser, "--password", kPassword}))
    Fail("the FTP server did not start: " + server.Error());
  Round oursFirst, oursAgain, lftpFirst, lftpAgain;
  for (auto _ : state) {
    oursFirst = Ours(server.Port(), site, "ours", folder + "/cache");
    oursAgain = Ours(server.Port(), site, "ours", folder + "/cache");
    lftpFirst = Lftp(server.Port(), site, "lftp", folder + "/lftp-1.log");
    // What the server holds tells which files lftp sent.
    lftpFirst.files = FilesWrittenSince({}, root + "/lftp");
    const auto afterFirst = FolderTimes(root + "/lftp");
    lftpAgain = Lftp(server.Port(), site, "lftp", folder + "/lftp-2.log");
    lftpAgain.files = FilesWrittenSince(afterFirst, root + "/lftp");
  }
  // lftp's sent bytes are the folder's; ours come from the transfer counters.
  lftpFirst.bytes = FolderBytes(root + "/lftp");
  if (lftpFirst.bytes != bytes) Fail("lftp's first mirror is incomplete");
  lftpAgain.bytes = 0;
  if (oursFirst.files != files || FolderBytes(root + "/ours") != bytes) Fail("our first publication is incomplete");
  if (oursAgain.files != 0) Fail("our unchanged publication sent files");
  std::printf("a report of %d individuals: %d files, %lld bytes\n", people, files, bytes);
  Print("ours", "first", oursFirst);
  Print("lftp", "first", lftpFirst);
  Print("ours", "unchanged", oursAgain);
  Print("lftp", "unchanged", lftpAgain);
  benchsupport::AtLeast("FTP publication, first: lftp / ours", lftpFirst.seconds / oursFirst.seconds, 1);
  benchsupport::AtLeast("FTP publication, unchanged: lftp / ours", lftpAgain.seconds / oursAgain.seconds, 1);
  state.counters["first_ratio"] = lftpFirst.seconds / oursFirst.seconds;
  state.counters["unchanged_ratio"] = lftpAgain.seconds / oursAgain.seconds;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(BM_FtpPublishBesideLftp)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);
