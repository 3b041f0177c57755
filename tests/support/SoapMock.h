#pragma once
// The web service's stand-in (tests/support/mock_soap_server.py) as a test
// sees it: started on 127.0.0.1 at a free port, plain or over TLS with a
// throw-away certificate; answers set per operation; every request it got
// read back as an XML tree.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/xml/XmlDocument.h"
#include "support/MockServer.h"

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

// A script answer whose SOAP result holds the text (XML) given.
inline std::string ResultAnswer(const std::string& inner) { return "{\"result\":" + JsonText(inner) + "}"; }

class SoapMock {
 public:
  // Starts the server; Running() tells whether it did, Why() why not.
  explicit SoapMock(bool tls = false) {
    m_folder = MakeTempFolder(tls ? "soap-tls" : "soap");
    if (m_folder.empty()) {
      m_why = "no temporary folder";
      return;
    }
    m_script = m_folder + "/script.json";
    m_record = m_folder + "/record.xml";
    SetScript("{}");
    std::vector<std::string> args = {"--script", m_script, "--record", m_record};
    if (tls) {
      if (!MakeSelfSignedCertificate(m_folder, m_cert, m_key)) {
        m_why = "openssl could not make a certificate";
        return;
      }
      args.insert(args.end(), {"--cert", m_cert, "--key", m_key});
    }
    if (!m_server.Start("mock_soap_server.py", args)) m_why = m_server.Error();
  }

  bool Running() const { return m_server.Port() > 0; }
  const std::string& Why() const { return m_why; }
  int Port() const { return m_server.Port(); }
  const std::string& CertificatePath() const { return m_cert; }
  // "http://127.0.0.1:port/" (or https, or with a path).
  std::string Url(const char* scheme = "http", const char* path = "/") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(Port()) + path;
  }

  // The answers, as the script's JSON text ({"Login": [{...}], "*": [...]});
  // the next request reads it.
  void SetScript(const std::string& json) {
    const std::string temp = m_script + ".new";
    { std::ofstream(temp, std::ios::binary) << json; }
    std::filesystem::rename(temp, m_script);
  }
  // Forgets the requests recorded so far.
  void ClearRecord() { std::filesystem::remove(m_record); }
  // The requests so far under a root "Records": one "Request" each
  // (attributes method, path, operation, tls; children "Header" with
  // attribute name, and "Body" with attribute length).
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
  MockServer m_server;
  std::string m_folder;
  std::string m_script;
  std::string m_record;
  std::string m_cert;
  std::string m_key;
  std::string m_why;
};

}  // namespace testsupport
