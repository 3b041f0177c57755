#pragma once
// The transport of every online feature: one process-wide Internet session
// over libcurl, connections to HTTP and FTP servers, HTTP requests with their
// headers, sending with the status check, downloads of a whole URL, the FTP
// operations and the process-wide transfer counters.
//
// Results are numbers of the program's error model (platform/Errors.h): the
// transport's failures as the Internet numbers (platform/InternetErrors.h:
// 12002 timeout, 12007 name not resolved, 12029 cannot connect, 12037, 12038
// and 12169 certificate refused...), HTTP statuses as status | 0x5000000.
//
// Security: TLS peers and host names are always verified; a redirect never
// leaves https for http and never reaches file:// or any scheme but http(s);
// proxies come from the environment (http_proxy, https_proxy, no_proxy). A
// trusted certificate file (PEM) can be named by the setting
// "TrustedCertificates" or by SetOptions; it replaces the system's store.
//
// Bodies: requests send "Accept-Encoding: gzip" themselves and inflate the
// answer with ReadHttpBody (foundation/storage/Gzip.h); answers larger than
// the body cap (raw or inflated) are refused with 8, damaged or cut gzip
// with 13, answers shorter than their Content-Length with 12030.
//
// Threads: the session starts once (std::call_once) from any thread. A
// connection and its requests belong to one thread at a time; only Cancel
// may be called from another thread, and it ends a running transfer at once
// (12017), at every stage: a transfer still waiting for its name lookup is
// left to it, and the lookup's thread ends on its own when the resolver
// answers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PosixFileCalls.h"

class ErrorInfo;
class TextBuffer;

// Request flags as the callers pass them.
inline constexpr uint32_t kInternetFlagSecure = 0x800000;
// HttpRequest::Open with these flags (the secure flag aside) sends a POST.
inline constexpr uint32_t kHttpPostFlags = 0x4400100;
// OpenGet: reload, no cache.
inline constexpr uint32_t kHttpGetFlags = 0x84480900;

// The process-wide counters that report publishing reads.
struct TransferCounters {
  std::atomic<uint64_t> bytesSent{0};
  std::atomic<uint32_t> filesUploaded{0};
  std::atomic<uint64_t> bytesSavedByCompression{0};
};

// Transport settings of the session (all requests started after SetOptions
// use them).
struct InternetOptions {
  // A PEM file of trusted certificates instead of the system's store; empty:
  // the system's store (or the "TrustedCertificates" setting when present).
  std::string trustedCertificates;
  // Connecting (name lookup, TCP and TLS handshakes) may take this long.
  int32_t connectTimeoutMs = 30000;
  // A transfer in which no byte moves for this long ends with 12002.
  int32_t stallTimeoutMs = 60000;
  // A transfer ends with 12002 when it lasts longer than this in all,
  // whatever moves (0: no such limit).
  int32_t totalTimeoutMs = 0;
  // The largest answer body, as received and as inflated.
  size_t maxBodySize = size_t(256) << 20;
  // The largest total of an answer's header lines.
  size_t maxHeaderSize = size_t(64) << 10;
};

class InternetConnection;

class InternetSession {
 public:
  static constexpr const char* kUserAgent = "Zarquel/3.0.0.7";

  // Starts the session once per process (curl_global_init); true when it is
  // usable. Safe from any thread.
  static bool Open();
  static bool IsOpen();

  static InternetOptions GetOptions();
  static void SetOptions(const InternetOptions& options);

  // The server given by "/server=" (empty when none) and the path prefix
  // taken from it.
  static void SetServerOverride(std::string_view server);
  static std::string GetServerOverride();
  static void SetPathPrefix(std::string_view prefix);
  static std::string GetPathPrefix();

  // An HTTP connection to "host[:port]"; a port in the text wins over
  // `port`, and port 0 becomes 443. Null with *error set when the session
  // cannot be opened (12159) or the host is empty (12005). Nothing is sent
  // until a request is.
  static std::unique_ptr<InternetConnection> ConnectHost(std::string_view hostAndPort, uint16_t port,
                                                         uint32_t* error = nullptr);
  // An HTTP connection from a URL ("https://host/ws/", "http://host:8080/x",
  // "host"): `secureFlags` gets kInternetFlagSecure for port 443, `path` the
  // path with its leading "/" (empty for "/" alone). Null with the error set
  // (12159 no session, 12005 no host).
  static std::unique_ptr<InternetConnection> ConnectUrl(std::string_view url, uint32_t& secureFlags,
                                                        std::string& path, ErrorInfo& error);
  // An FTP connection (passive mode), logged in before it is returned. Null
  // with *error set on failure (12014 login refused, 12007, 12029, 12002...);
  // GetLastResponseText then gives the server's reason.
  static std::unique_ptr<InternetConnection> ConnectFtp(std::string_view server, uint16_t port,
                                                        std::string_view user, std::string_view password,
                                                        uint32_t* error = nullptr);
  static std::unique_ptr<InternetConnection> ConnectFtp(std::u16string_view server, uint16_t port,
                                                        std::u16string_view user, std::u16string_view password,
                                                        uint32_t* error = nullptr);

  // The reason of the last failed transfer of this thread: the text of the
  // server's reply lines when they give one (ResponseTextFromReply), else a
  // fixed text for 12013/12014 (login), 12015 and 12029; empty when neither.
  // Returns that transfer's error (0 when it succeeded).
  static uint32_t GetLastResponseText(std::string& text);
  // The reply code (such as 550) of the line GetLastResponseText takes its
  // text from; 0 when the last failed transfer gave no 4xx or 5xx line.
  static int32_t GetLastReplyCode();

  static TransferCounters& Counters();

  // The server override when there is one, else the service's host name;
  // for progress messages only.
  static std::string GetServiceHostName();
};

// Opens the session; when that fails, says so in an information box
// ("Your computer does not have the required components to connect to the
// Internet.") and returns false. Every online feature calls it first.
bool EnsureInternetSession();

// The text a server's reply lines give as the reason of a failure: of the
// lines that begin with "4" or "5" (reply codes), the one with the highest
// first digit wins; its text starts after the first blank, or after the
// first ":" (blanks skipped) when the line has one; trailing blanks and one
// final "." are cut. Empty when no line qualifies.
std::string ResponseTextFromReply(std::string_view reply);

// A connection to one server: host, port, scheme and, for FTP, the login.
class InternetConnection {
 public:
  enum class Kind { Http, Ftp };
  ~InternetConnection();
  InternetConnection(const InternetConnection&) = delete;
  InternetConnection& operator=(const InternetConnection&) = delete;

  Kind GetKind() const noexcept;
  const std::string& GetHost() const noexcept;
  uint16_t GetPort() const noexcept;
  // kInternetFlagSecure when requests on it go over https.
  uint32_t GetSecureFlags() const noexcept;

  // From any thread: the transfer running on this connection ends at once
  // with 12017, and later ones refuse with 12017 until ClearCancel.
  void Cancel() noexcept;
  void ClearCancel() noexcept;
  bool IsCancelled() const noexcept;

  // Tighter limits than the session's for the requests on this connection:
  // connecting (the name lookup included) and the whole transfer, in
  // milliseconds; 0 keeps the session's. For work nobody waits for, such
  // as a check made at start, which must never keep a network that drops
  // packets busy for minutes. Set before the first request.
  void LimitTime(int32_t connectMs, int32_t totalMs) noexcept;

  struct Impl;
  Impl& GetImpl() noexcept { return *m_impl; }

 private:
  friend class InternetSession;
  explicit InternetConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

// One HTTP request on a connection: opened, given headers, sent once.
class HttpRequest {
 public:
  HttpRequest();
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // A POST when the flags (without kInternetFlagSecure) are kHttpPostFlags,
  // else a GET; https when the flags or the connection's secure flags hold
  // kInternetFlagSecure. The server override's path prefix is not added
  // here: `path` is the whole path ("/ws.asmx"). False when the connection
  // is not an HTTP one.
  bool Open(InternetConnection& connection, std::string_view path, uint32_t flags);
  // A GET of a path given as UTF-16, never served from a cache.
  bool OpenGet(InternetConnection& connection, std::u16string_view path);
  void Close();
  bool IsOpen() const noexcept;
  bool IsPost() const noexcept;

  // Adds the header, replacing one of the same name (names match whatever
  // their case). An empty value removes the header.
  void AddHeader(std::string_view name, std::string_view value);
  void AddHeaderWide(std::string_view name, std::u16string_view value);
  void SetContentType(std::string_view type);

  // After sending: the value of an answer's header (the name matched
  // whatever its case), cut to `maxLength` bytes; empty when absent.
  std::string QueryHeader(std::string_view name, size_t maxLength = 4000) const;
  // The "X-TimestampWin32" header (at most 16 characters).
  std::string QueryTimestamp() const;
  // The answer's status (0 before an answer) and its raw header lines.
  int32_t GetStatus() const noexcept;
  const std::string& GetRawHeaders() const noexcept;
  // The full URL of the request.
  std::string GetUrl() const;

  // HttpSendAndCheck with this request.
  uint32_t Send(const void* body, size_t length, ErrorInfo& error, TextBuffer& answer);

  // From any thread: ends the running send at once (12017).
  void Cancel() noexcept;

  struct Impl;
  Impl& GetImpl() noexcept { return *m_impl; }

 private:
  std::unique_ptr<Impl> m_impl;
};

// Sends the request with "Accept-Encoding: gzip" and the body (a POST's; none
// for a GET) and reads the answer into `answer` (emptied first, inflated when
// gzip, terminated). Status 200: 0, and the body's length is added to the
// bytes-sent counter. Another status: status | 0x5000000, the answer's body
// still in `answer` (a SOAP fault comes with 500). Transport failures: their
// Internet number (12007, 12029, 12002, 12017, 12030, 12037/12038/12169...),
// 13 for a damaged or cut gzip body, 8 for a body past the cap. On failure
// the code is set in `error` with the request's URL as the detail.
uint32_t HttpSendAndCheck(TextBuffer& answer, HttpRequest& request, ErrorInfo& error, const void* body,
                          size_t length);

// GETs a whole URL (http or https, redirects followed within the same
// security) into the buffer, as the server sent it (no gzip asked for).
// 0; 12159 when no session can be opened; the transport's number; status |
// 0x5000000 for a status other than 200; 0x4800136 when it failed without a
// finer reason. `cancel`, when given, ends it at once when set.
uint32_t DownloadUrlToBuffer(TextBuffer& buffer, std::string_view url, const std::atomic<bool>* cancel = nullptr);

// GETs a URL (http or https only, redirects within the same security) into
// a file, told as it comes (bytes so far, the total when known, 0 before);
// the file replaces `path` only once it arrived whole, a failed or
// cancelled download leaves nothing (and an older file at the path as it
// was). Results as DownloadUrlToBuffer's, and the file's errors; with
// `maxBytes` (0: none) a body, or an error page, longer than that ends it
// with 223 (file too large).
uint32_t DownloadUrlToFile(std::string_view url, const std::string& path, const std::atomic<bool>* cancel,
                           const std::function<void(int64_t received, int64_t total)>& progress,
                           uint64_t maxBytes = 0);

// --- FTP (names relative to the login folder unless they begin with "/";
// UTF-8, and UTF-16 forms). Each returns 0 or the error; the server's reason
// is then in InternetSession::GetLastResponseText. The operations of one
// connection share the control connection of its login, refusals included;
// one whose control connection breaks under it (closed or reset by the
// server) runs once more on a new connection. A server that stops answering
// ends the operation after the stall timeout (12002), or after the connect
// timeout while logging in; Cancel ends it at once (12017).

uint32_t FtpCreateDirectory(InternetConnection& connection, std::string_view name);
uint32_t FtpCreateDirectory(InternetConnection& connection, std::u16string_view name);
uint32_t FtpDeleteFile(InternetConnection& connection, std::string_view name);
uint32_t FtpDeleteFile(InternetConnection& connection, std::u16string_view name);
// Stores the bytes as the file (replacing it); adds to the bytes-sent
// counter.
uint32_t FtpUploadBuffer(InternetConnection& connection, std::string_view name, const void* data, size_t length);
uint32_t FtpUploadBuffer(InternetConnection& connection, std::u16string_view name, const void* data,
                         size_t length);
// Reads the whole file into the buffer (replacing its contents).
uint32_t FtpDownloadBuffer(InternetConnection& connection, std::string_view name, TextBuffer& out);
uint32_t FtpDownloadBuffer(InternetConnection& connection, std::u16string_view name, TextBuffer& out);

// A listing of an FTP folder, as FtpFindFirstFile gives it.
class FtpFind;
// The entries of the folder part of `pattern` ("dir/*.html", "*.*", "dir/")
// whose names match its last part ('*' and '?'; "*.*" and "" match every
// name), without "." and "..". The first entry goes to `entry`; null when
// none matches (*error 18, no more files) or the listing failed (*error).
// Folders carry attribute 0x10 (FILE_ATTRIBUTE_DIRECTORY).
std::unique_ptr<FtpFind> FtpFindFirstFile(InternetConnection& connection, std::string_view pattern,
                                          PosixFindEntry& entry, uint32_t* error = nullptr);
std::unique_ptr<FtpFind> FtpFindFirstFile(InternetConnection& connection, std::u16string_view pattern,
                                          PosixFindEntry& entry, uint32_t* error = nullptr);
// The next entry; false at the end.
bool FtpFindNextFile(FtpFind& find, PosixFindEntry& entry);

class FtpFind {
 public:
  explicit FtpFind(std::vector<PosixFindEntry> entries) : m_entries(std::move(entries)) {}
  bool Next(PosixFindEntry& entry);

 private:
  std::vector<PosixFindEntry> m_entries;
  size_t m_next = 0;
};
