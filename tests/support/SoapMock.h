#pragma once
// The web service's stand-in (tests/support/mock_soap_server.py) as a test
// sees it: started on 127.0.0.1 at a free port, plain or over TLS with a
// throw-away certificate; answers set per operation; every request it got
// read back as an XML tree. The server ends when this object closes its
// standard input.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/xml/XmlDocument.h"
#include "tests/support/TestPaths.h"

namespace testsupport {

// A JSON string literal of a text.
inline std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Makes a self-signed certificate for 127.0.0.1 in the folder with openssl;
// false when openssl failed.
inline bool MakeSelfSignedCertificate(const std::string& folder, std::string& cert, std::string& key) {
  cert = folder + "/cert.pem";
  key = folder + "/key.pem";
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                              key + "' -out '" + cert + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class SoapMock {
 public:
  // folder: a fresh folder of the test's own (script, record, certificate).
  explicit SoapMock(const std::string& folder, bool tls = false) : m_folder(folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    m_script = folder + "/script.json";
    m_record = folder + "/record.xml";
    SetScript("{}");
    std::vector<std::string> args = {"python3", std::string(ZQ_SOURCE_DIR) + "/tests/support/mock_soap_server.py",
                                     "--script", m_script, "--record", m_record};
    if (tls) {
      if (!MakeSelfSignedCertificate(folder, m_cert, m_key)) return;
      args.insert(args.end(), {"--cert", m_cert, "--key", m_key});
    }
    Start(args);
  }
  ~SoapMock() { Stop(); }
  SoapMock(const SoapMock&) = delete;
  SoapMock& operator=(const SoapMock&) = delete;

  int Port() const { return m_port; }
  bool Running() const { return m_port > 0; }
  const std::string& CertificatePath() const { return m_cert; }
  std::string Url(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + "/";
  }

  // The answers, as the script's JSON text ({"Login": [{...}], "*": [...]}).
  void SetScript(const std::string& json) {
    const std::string temp = m_script + ".new";
    { std::ofstream(temp, std::ios::binary) << json; }
    std::filesystem::rename(temp, m_script);
  }
  // Forgets the requests recorded so far.
  void ClearRecord() { std::filesystem::remove(m_record); }
  // The requests so far: a root "Records" with one "Request" per request
  // (attributes method, path, operation, tls; children Header name=...,
  // Body with attribute length).
  void ReadRecord(XmlDocument& doc) const {
    std::ifstream in(m_record, std::ios::binary);
    std::stringstream all;
    all << "<Records>" << in.rdbuf() << "</Records>";
    const std::string text = all.str();
    doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
    ErrorInfo errors;
    doc.Parse(errors);
  }
  int CountRequests() const {
    XmlDocument doc;
    ReadRecord(doc);
    return doc.Root()->CountChildren();
  }

 private:
  void Start(const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    // The first line is the port; a server that says nothing in 20 s failed.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 200) <= 0) continue;
      char c[64];
      const ssize_t n = read(out[0], c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    close(out[0]);
    m_port = std::atoi(line.c_str());
  }

  void Stop() {
    if (m_stdin >= 0) close(m_stdin);
    m_stdin = -1;
    if (m_pid <= 0) return;
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) return;
      usleep(20000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }

  std::string m_folder;
  std::string m_script;
  std::string m_record;
  std::string m_cert;
  std::string m_key;
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

}  // namespace testsupport
