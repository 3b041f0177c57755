/*
 * Fetches a picture of a collaboration document from the web service and writes it to the local
 * path the document expects. DownloadMissingAttachment drives it: the path alone gives the
 * attachment's identifier and the project number, the folder check follows, then one GET, then the
 * file is written with the server's time. Nothing goes over the network until both path checks
 * have passed, and an unusable time stamp costs only the file's date, not the download.
 */
#include "online/CollaborationAttachment.h"

#include <cstring>

#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/WebService.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "platform/WinTypes.h"

namespace {

// Range tests on the char itself: a negative char, such as a UTF-8 byte where char is signed,
// simply fails, while isxdigit would need a cast first.
bool IsAttachmentHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Lexically: no "..", no "." and no empty step, and under the folder.
bool AttachmentStaysInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  std::string rest = path.substr(folder.size());
  // A prefix match alone would let "/docs/ab/x" pass for the folder "/docs/a", so a folder given
  // without its final slash must be followed by one in the path.
  if (!folder.empty() && folder.back() != '/') {
    if (rest.empty() || rest[0] != '/') return false;
    rest.erase(0, 1);
  }
  size_t start = 0;
  // The bound is inclusive so that a trailing slash counts: "12/" yields "12" and then an empty
  // step at start 3, which is refused.
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find('/', start), rest.size());
    const std::string step = rest.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

// The connection's request path and transport, for a GET of our own.
class AttachmentConnection final : public WebServiceConnection {
 public:
  uint32_t Get(const std::string& fileId, int32_t projectId, TextBuffer& body, std::string& timestamp,
               ErrorInfo& error) {
    if (!m_connection) {
      error.SetCode(m_connectError ? m_connectError : err::InternetNotAvailable);
      return error.GetCode();
    }
    HttpRequest http;
    if (!http.OpenGet(*m_connection, Utf8ToU16(RequestPath("Attachment.ashx")))) {
      error.SetCode(err::InternetInvalidUrl);
      return error.GetCode();
    }
    // The email is asked for first because that call loads the account when needed; the password
    // call gives what is in memory by then.
    const std::u16string email = GetAccountEmail();
    if (!email.empty()) http.AddHeader("L", U16ToUtf8(email));
    const std::u16string password = GetAccountPassword();
    if (!password.empty()) http.AddHeader("P", U16ToUtf8(password));
    http.AddHeader("fID", fileId);
    http.AddHeader("pID", std::to_string(projectId));
    const uint32_t rc = SendRequest(http, nullptr, 0, error);
    if (rc) {
      error.CheckErrorHeaderValue(http.QueryHeader("X-Error"));
      return rc;
    }
    body.Swap(m_answer.Text());
    timestamp = http.QueryHeader("X-TimestampWin32", 64);
    return 0;
  }
};

}  // namespace

bool ParseAttachmentPath(const std::string& localPath, std::string& fileId, int32_t& projectId) {
  const size_t slash = localPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  const std::string name = localPath.substr(slash + 1);
  bool found = false;
  // A brace that does not open a full identifier is passed over and the search goes on, so
  // "a{1}{<32 digits>}.jpg" still gives the 32 digits.
  for (size_t at = name.find('{'); at != std::string::npos && !found; at = name.find('{', at + 1)) {
    if (at + 33 >= name.size() || name[at + 33] != '}') continue;
    found = true;
    for (size_t i = 1; i <= 32; ++i) found = found && IsAttachmentHex(name[at + i]);
    if (found) fileId = name.substr(at + 1, 32);
  }
  if (!found) return false;
  const size_t before = localPath.rfind('/', slash - 1);
  const std::string folder = localPath.substr(before == std::string::npos ? 0 : before + 1,
                                              slash - (before == std::string::npos ? 0 : before + 1));
  // Nine digits reach at most 999999999, which fits int32_t, so std::stoi below cannot throw;
  // "000" passes here and is refused as not positive.
  if (folder.empty() || folder.size() > 9) return false;
  for (char c : folder)
    if (c < '0' || c > '9') return false;
  projectId = std::stoi(folder);
  return projectId > 0;
}

bool ParseTimestampWin32(const std::string& text, uint64_t& time) {
  // Sixteen digits of four bits fill the 64 bits exactly, so the shifts below push no digit out.
  if (text.size() != 16) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsAttachmentHex(c)) return false;
    value = value << 4 | static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  time = value;
  return true;
}

int DownloadMissingAttachment(const std::string& localPath, const std::string& documentFolder, std::string* why) {
  std::string fileId;
  int32_t projectId = 0;
  if (!ParseAttachmentPath(localPath, fileId, projectId)) return 0;
  if (!AttachmentStaysInside(localPath, documentFolder)) {
    if (why) *why = "The attachment '" + localPath + "' would lie outside the document's folder";
    return 0;
  }
  AttachmentConnection connection;
  ErrorInfo error;
  TextBuffer body;
  std::string stamp;
  if (connection.Get(fileId, projectId, body, stamp, error) != 0) {
    if (why) *why = "Unable to open '" + localPath + "'. " + U16ToUtf8(error.GetMessage());
    return 0;
  }
  uint64_t time = 0;
  FILETIME when{};
  const bool dated = ParseTimestampWin32(stamp, time);
  when.dwLowDateTime = static_cast<uint32_t>(time);
  when.dwHighDateTime = static_cast<uint32_t>(time >> 32);
  // The length is passed along, so zero bytes inside a picture do not end it.
  const uint32_t rc = WriteFileWithTimes(Utf8ToU16(localPath).c_str(), body.CStr(),
                                         static_cast<size_t>(body.GetLength()), nullptr, dated ? &when : nullptr);
  if (rc) {
    if (why) {
      *why = "Downloading file content from server was successful, however Zarquel was unable to write the "
             "downloaded data into file '" + localPath + "': " + U16ToUtf8(DescribeErrorCode(rc, localPath.c_str()));
    }
    return 0;
  }
  return 1;
}
