#pragma once
// The servers the online tests talk to, started once per test program (a
// Python start costs seconds on a loaded machine): a plain HTTP server, the
// same over TLS with a throw-away self-signed certificate, and an FTP server
// on a temporary folder. Each is started on first use; a test whose server
// could not start fails with the reason.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "online/InternetSession.h"
#include "support/MockServer.h"

namespace onlinetest {

inline testsupport::MockServer* PlainServer() {
  static std::unique_ptr<testsupport::MockServer> server;
  if (!server) {
    server = std::make_unique<testsupport::MockServer>();
    const std::string folder = testsupport::MakeTempFolder("http");
    if (!folder.empty()) server->StartHttp(folder + "/record.jsonl");
  }
  return server.get();
}

// The plain server with the download routes (mock_download_routes.py:
// files of a given size, slow drips, redirect loops).
inline testsupport::MockServer& DownloadServer() {
  static std::unique_ptr<testsupport::MockServer> server;
  if (!server) {
    server = std::make_unique<testsupport::MockServer>();
    const std::string folder = testsupport::MakeTempFolder("downloads");
    if (!folder.empty())
      server->StartHttp(folder + "/record.jsonl", {}, {},
                        {"--extension", std::string(ZQ_SOURCE_DIR) + "/tests/support/mock_download_routes.py"});
  }
  return *server;
}

struct TlsServer {
  testsupport::MockServer server;
  std::string cert;
  std::string key;
  std::string why;
};

inline TlsServer& SecureServer() {
  static std::unique_ptr<TlsServer> tls;
  if (!tls) {
    tls = std::make_unique<TlsServer>();
    const std::string folder = testsupport::MakeTempFolder("https");
    if (folder.empty() || !testsupport::MakeSelfSignedCertificate(folder, tls->cert, tls->key)) {
      tls->why = "openssl could not make a certificate";
    } else if (!tls->server.StartHttp(folder + "/record.jsonl", tls->cert, tls->key)) {
      tls->why = tls->server.Error();
    }
  }
  return *tls;
}

struct FtpServer {
  testsupport::MockServer server;
  std::string root;
};

inline constexpr const char* kFtpUser = "family";
inline constexpr const char* kFtpPassword = "s3cret pass";

// The FTP server; `oldListing`: one that lists with LIST only.
inline FtpServer& Ftp(bool oldListing = false) {
  static std::unique_ptr<FtpServer> servers[2];
  std::unique_ptr<FtpServer>& ftp = servers[oldListing ? 1 : 0];
  if (!ftp) {
    ftp = std::make_unique<FtpServer>();
    ftp->root = testsupport::MakeTempFolder("ftp");
    std::vector<std::string> args = {"--root", ftp->root, "--user", kFtpUser, "--password", kFtpPassword};
    if (oldListing) args.push_back("--no-mlsd");
    if (!ftp->root.empty()) ftp->server.Start("mock_ftp_server.py", args);
  }
  return *ftp;
}

// A port on 127.0.0.1 that nobody listens on (bound, then let go).
inline int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Short timeouts and a small body cap for the tests; the former options come
// back at the end of the scope.
class TestOptions {
 public:
  // The stall timeout must outlast a slow answer of a Python server on a
  // loaded machine, and still end the stall cases soon.
  explicit TestOptions(int32_t stallMs = 2000, size_t maxBody = size_t(4) << 20)
      : m_saved(InternetSession::GetOptions()) {
    // Proxies come from the environment; the local servers are reached
    // directly whatever proxy the machine names.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    InternetOptions options = m_saved;
    options.connectTimeoutMs = 5000;
    options.stallTimeoutMs = stallMs;
    options.maxBodySize = maxBody;
    InternetSession::SetOptions(options);
  }
  ~TestOptions() { InternetSession::SetOptions(m_saved); }
  TestOptions(const TestOptions&) = delete;
  TestOptions& operator=(const TestOptions&) = delete;

 private:
  InternetOptions m_saved;
};

// The same bytes the HTTP server's /gzip answer inflates to.
inline std::string PatternBytes(size_t size) {
  const std::string line = "Zarquel answer line 0123456789 abcdefghijklmnopqrstuvwxyz\n";
  std::string out;
  while (out.size() < size) out += line;
  out.resize(size);
  return out;
}

}  // namespace onlinetest
