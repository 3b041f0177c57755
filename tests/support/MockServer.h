#pragma once
// Starts one of the Python test servers of tests/support/ (mock_http_server.py,
// mock_ftp_server.py...) on 127.0.0.1, reads the port it prints ("PORT n")
// and stops it at the end. The HTTP server appends every request it gets to
// a record file, one JSON line each; Records() reads them back.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

// The tests name their folders through TestPaths; a benchmark that starts a
// server defines ZQ_SOURCE_DIR and ZQ_TEST_TMP_DIR itself.
#ifndef ZQ_SOURCE_DIR
#include "support/TestPaths.h"
#endif

namespace testsupport {

// A fresh folder under the tests' temporary folder.
inline std::string MakeTempFolder(const char* stem) {
  mkdir(ZQ_TEST_TMP_DIR, 0700);
  std::string pattern = std::string(ZQ_TEST_TMP_DIR) + "/" + stem + "-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (!mkdtemp(text.data())) return {};
  return text.data();
}

class MockServer {
 public:
  MockServer() = default;
  MockServer(const MockServer&) = delete;
  MockServer& operator=(const MockServer&) = delete;
  ~MockServer() { Stop(); }

  // Runs `python3 tests/support/<script> args...`; false (with the reason in
  // Error()) when it did not print its port within the time allowed (Python
  // starts slowly on a loaded machine).
  bool Start(const std::string& script, const std::vector<std::string>& args, int waitSeconds = 60) {
    Stop();
    int out[2];
    if (pipe(out) != 0) return Fail("pipe failed");
    const std::string path = std::string(ZQ_SOURCE_DIR) + "/tests/support/" + script;
    // The system's interpreter, which sees the distribution's packages
    // (pyftpdlib) whatever interpreter manager comes first on the PATH.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> words = {python, "-u", path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0) return Fail("fork failed");
    if (m_pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd wait{out[0], POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      char block[256];
      const ssize_t got = read(out[0], block, sizeof block);
      if (got <= 0) break;
      line.append(block, static_cast<size_t>(got));
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) return Fail("no port from " + script + ": '" + line + "'");
    m_port = std::atoi(line.c_str() + 5);
    return m_port > 0 || Fail("bad port line: " + line);
  }

  // The HTTP server: records into `recordPath`; with a certificate and key,
  // speaks TLS; `more` arguments follow (such as "--extension" FILE).
  bool StartHttp(const std::string& recordPath, const std::string& cert = {}, const std::string& key = {},
                 const std::vector<std::string>& more = {}) {
    m_record = recordPath;
    std::vector<std::string> args = {"--record", recordPath};
    if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
    args.insert(args.end(), more.begin(), more.end());
    return Start("mock_http_server.py", args);
  }

  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    m_port = 0;
  }

  int Port() const { return m_port; }
  std::string Url(const std::string& path, bool https = false) const {
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
  }
  const std::string& Error() const { return m_error; }

  // The recorded requests, one JSON text each.
  std::vector<std::string> Records() const {
    std::vector<std::string> lines;
    std::ifstream in(m_record);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // How many records contain the text, of those after the first `since`
  // (a server shared by several cases: Records().size() taken before).
  size_t CountRecords(const std::string& text, size_t since = 0) const {
    const std::vector<std::string> lines = Records();
    size_t count = 0;
    for (size_t i = since; i < lines.size(); ++i) count += lines[i].find(text) != std::string::npos;
    return count;
  }

 private:
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }

  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_record;
  std::string m_error;
};

// A throw-away self-signed certificate for 127.0.0.1 (and its key) made by
// openssl in `folder`; false when openssl failed.
inline bool MakeSelfSignedCertificate(const std::string& folder, std::string& cert, std::string& key) {
  cert = folder + "/cert.pem";
  key = folder + "/key.pem";
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                              key + "' -out '" + cert + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace testsupport
