#include "online/InternetSession.h"

#include <curl/curl.h>
#include <fnmatch.h>
#include <sys/select.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <utility>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/storage/Gzip.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "platform/WinTypes.h"

// The transport table in platform/ takes the library's codes as numbers;
// these are the ones it names specially.
static_assert(CURLE_UNSUPPORTED_PROTOCOL == 1 && CURLE_COULDNT_RESOLVE_HOST == 6 && CURLE_COULDNT_CONNECT == 7);
static_assert(CURLE_PARTIAL_FILE == 18 && CURLE_QUOTE_ERROR == 21 && CURLE_WRITE_ERROR == 23);
static_assert(CURLE_OPERATION_TIMEDOUT == 28 && CURLE_ABORTED_BY_CALLBACK == 42);
static_assert(CURLE_PEER_FAILED_VERIFICATION == 60 && CURLE_LOGIN_DENIED == 67 && CURLE_SSL_CACERT_BADFILE == 77);

namespace {

constexpr uint32_t kMsgInternetNotAvailable = 89;
constexpr const char* kServiceHostName = "www.zarquel.org";
constexpr const char* kTrustedCertificatesSetting = "TrustedCertificates";
// How often a transfer looks at its cancel flags and timers when nothing
// wakes it earlier.
constexpr int kPollMs = 50;
constexpr long kX509HostnameMismatch = 62;
constexpr size_t kReadAhead = size_t(256) << 10;
// A length the server announces is a claim: room beyond this grows as the
// bytes really come.
constexpr uint64_t kLargestReservation = uint64_t(64) << 20;
// The texts of the refusals, in the current language (English built in).
// A file that could not be written whole (ERROR_WRITE_FAULT).
constexpr uint32_t kWriteFault = 29;

const char* HeadersTooLongText() {
  return MessageTextOr("msgAnswerHeadersTooLong", "The header lines of the server's answer are too long.");
}
const char* AnswerTooLargeText() {
  return MessageTextOr("msgAnswerTooLarge", "The answer of the server is larger than allowed.");
}

struct SessionState {
  std::once_flag once;
  std::atomic<bool> open{false};
  std::mutex lock;  // guards the fields below
  InternetOptions options;
  std::string serverOverride;
  std::string pathPrefix;
};

SessionState& Session() {
  static SessionState* state = new SessionState;  // lives to the process's end: threads may still ask
  return *state;
}

// Runs `use` on the session's shared fields under their lock.
template <class Use>
auto WithSession(Use use) {
  SessionState& state = Session();
  std::lock_guard<std::mutex> guard(state.lock);
  return use(state);
}

// The reason of the last failed transfer of this thread.
struct LastResponse {
  uint32_t error = 0;
  std::string reply;
};
thread_local LastResponse t_lastResponse;

void SetLastResponse(uint32_t error, std::string reply) {
  t_lastResponse.error = error;
  t_lastResponse.reply = std::move(reply);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Control characters would end a header line or an FTP command early and
// start another the caller never wrote.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return out;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

std::string TrustedCertificates(const InternetOptions& options) {
  if (!options.trustedCertificates.empty()) return options.trustedCertificates;
  char path[1024] = {};
  bool read = false;
  if (HKEY key = GetSettingsKey(false)) {
    read = RegReadTextUtf8(key, kTrustedCertificatesSetting, path, static_cast<int32_t>(sizeof path));
    RegCloseKey(key);
  }
  return read ? std::string(path) : std::string();
}

void SetDetailUtf8(ErrorInfo& error, std::string_view text) {
  TextBuffer& detail = error.Detail();
  detail.Clear();
  const std::u16string wide = Utf8ToU16(text);
  if (!wide.empty()) detail.Append(wide.data(), static_cast<int32_t>(wide.size() * 2));
  detail.TerminateWide();
}

}  // namespace

// --- connections

struct InternetConnection::Impl {
  Kind kind = Kind::Http;
  std::string host;
  uint16_t port = 0;
  uint32_t secureFlags = 0;
  std::string user;
  std::string password;
  std::string entryPath;  // the FTP login folder, as the server named it
  std::atomic<bool> cancel{false};
  // LimitTime's bounds (0: the session's).
  int32_t connectLimitMs = 0;
  int32_t totalLimitMs = 0;
  // The multi handle keeps the connections to the server open between
  // transfers; Cancel wakes it from another thread, hence the lock.
  std::mutex lock;
  CURLM* multi = nullptr;

  ~Impl() {
    std::lock_guard<std::mutex> guard(lock);
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
  }
  CURLM* Multi() {
    std::lock_guard<std::mutex> guard(lock);
    if (!multi) multi = curl_multi_init();
    return multi;
  }
  void Wake() {
    std::lock_guard<std::mutex> guard(lock);
    if (multi) curl_multi_wakeup(multi);
  }
};

namespace {

bool FindHeader(const std::string& raw, std::string_view name, std::string& value);

// The session's options within the connection's own limits.
InternetOptions LimitedOptions(const InternetConnection::Impl& connection) {
  InternetOptions options = InternetSession::GetOptions();
  const auto tighter = [](int32_t& value, int32_t limit) {
    if (limit > 0 && (value <= 0 || limit < value)) value = limit;
  };
  tighter(options.connectTimeoutMs, connection.connectLimitMs);
  tighter(options.totalTimeoutMs, connection.totalLimitMs);
  return options;
}

// One transfer on an easy handle, run on a multi handle so that a cancel
// from another thread ends it at once and a stall can be timed to the
// millisecond.
class Transfer {
 public:
  Transfer(CURLM* multi, const InternetOptions& options, bool ftp)
      : m_multi(multi), m_options(options), m_ftp(ftp), m_easy(curl_easy_init()) {
    if (!m_easy) return;
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, InternetSession::kUserAgent);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, options.connectTimeoutMs)));
    if (options.totalTimeoutMs > 0) curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    // Taking away a transfer whose name lookup still runs would otherwise
    // wait for the resolver thread, for as long as the system's resolver
    // tries its servers (minutes on a network that drops packets): with
    // this the thread is left to end on its own and owns what it uses.
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    // The answer's encoding is ours to undo (ReadHttpBody), never the
    // library's.
    curl_easy_setopt(m_easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string trusted = TrustedCertificates(options);
    if (!trusted.empty()) curl_easy_setopt(m_easy, CURLOPT_CAINFO, trusted.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, ftp ? "ftp" : "http,https");
  }
  ~Transfer() {
    if (m_headerList) curl_slist_free_all(m_headerList);
    if (m_quote) curl_slist_free_all(m_quote);
    if (m_easy) curl_easy_cleanup(m_easy);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* Easy() const { return m_easy; }
  void AddCancelFlag(const std::atomic<bool>* flag) {
    if (flag) m_cancelFlags.push_back(flag);
  }
  void SetHeaders(curl_slist* list) {
    m_headerList = list;
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, list);
  }
  void AddQuote(const std::string& command) {
    m_quote = curl_slist_append(m_quote, command.c_str());
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, m_quote);
  }
  // `maxBytes` 0: no limit.
  void SetSink(std::FILE* sink, std::function<void(int64_t, int64_t)> progress, uint64_t maxBytes = 0) {
    m_sink = sink;
    m_progress = std::move(progress);
    m_sinkMax = maxBytes;
  }
  void SetUpload(const void* data, size_t length) {
    m_upload = static_cast<const char*>(data);
    m_uploadLeft = length;
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &Transfer::OnRead);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(length));
  }

  // Runs the transfer to its end; 0 or the error of the model. What went
  // wrong in words, when the library or this class said more than the
  // number, is in Message().
  uint32_t Run() {
    if (!m_easy || !m_multi) return err::InternetInternalError;
    if (IsCancelled()) return Fail(err::InternetOperationCancelled, "");
    m_start = m_lastMove = Clock::now();
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return err::InternetInternalError;
    CURLcode result = CURLE_OK;
    bool done = false;
    uint32_t ownError = 0;
    while (!done) {
      int running = 0;
      if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
        ownError = err::InternetInternalError;
        break;
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
          result = message->data.result;
          done = true;
        }
      }
      if (done) break;
      if (IsCancelled()) {
        ownError = err::InternetOperationCancelled;
        break;
      }
      if (Stalled()) {
        ownError = err::InternetTimeout;
        break;
      }
      curl_multi_poll(m_multi, nullptr, 0, WaitMs(), nullptr);
    }
    // Taking the handle away in the middle ends the transfer and closes
    // its connection.
    curl_multi_remove_handle(m_multi, m_easy);
    if (ownError) return Fail(ownError, m_message);
    if (result == CURLE_OK) return 0;
    if (m_refusal) return Fail(m_refusal, m_message);
    if (result == CURLE_ABORTED_BY_CALLBACK) return Fail(err::InternetOperationCancelled, "");
    long verify = 0;
    curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &verify);
    // The library checks the name itself, after a chain the TLS library
    // accepted, and says so only in words.
    if (result == CURLE_PEER_FAILED_VERIFICATION && std::strstr(m_errorText, "host name")) verify = kX509HostnameMismatch;
    uint32_t code = err::ErrorFromCurlCode(static_cast<int>(result), verify);
    if (result == CURLE_UNSUPPORTED_PROTOCOL && RedirectedTo(m_headers, m_location)) {
      // A redirect to a scheme this transfer may not follow.
      const bool toPlain = strncasecmp(m_location.c_str(), "http:", 5) == 0;
      return Fail(toPlain ? err::InternetHttpsToHttpOnRedirect : err::InternetRedirectSchemeChange,
                  MessageTextOr("msgRedirectNotAllowed",
                                "The server redirected the request to an address that is not allowed:") +
                      std::string(" ") + m_location);
    }
    if (result == CURLE_OUT_OF_MEMORY && m_body.empty()) {
      // The library's own limit on one header line.
      return Fail(err::HttpInvalidServerResponse, HeadersTooLongText());
    }
    // The library's words say more than the number only where the number
    // is the catch-all; elsewhere the number's own description is clearer.
    return Fail(code, code == err::InternetInternalError ? m_errorText : "");
  }

  long Status() const {
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
  std::string& Headers() { return m_headers; }
  std::string& Body() { return m_body; }
  std::string& Reply() { return m_reply; }
  // The FTP reply lines to what the transfer sent once logged in (those of
  // the login left out).
  std::string RepliesAfterLogin() const { return m_reply.substr(std::min(m_loginReplyEnd, m_reply.size())); }
  const std::string& Message() const { return m_message; }

 private:
  using Clock = std::chrono::steady_clock;

  // The target of a redirect among the last answer's headers.
  static bool RedirectedTo(const std::string& headers, std::string& location) {
    return FindHeader(headers, "Location", location) && !location.empty();
  }
  uint32_t Fail(uint32_t code, std::string_view message) {
    m_message.assign(message);
    return code;
  }
  bool IsCancelled() const {
    for (const std::atomic<bool>* flag : m_cancelFlags)
      if (flag->load(std::memory_order_relaxed)) return true;
    return false;
  }
  bool Stalled() {
    // Before the connection stands (new or reused) the connect timeout is
    // the judge.
    if (!m_connected) return false;
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastMove);
    return quiet.count() >= std::max(1, m_options.stallTimeoutMs);
  }
  // How long to wait for the library's sockets. It may move on to a step
  // that has neither a socket to watch nor a timer set (on FTP, connecting
  // the data connection after the passive-mode reply): waiting the full
  // poll then would cost every such file a pause, so it runs again almost
  // at once.
  int WaitMs() const {
    long timer = -1;
    curl_multi_timeout(m_multi, &timer);
    if (timer >= 0 && timer < kPollMs) return static_cast<int>(timer);
    fd_set reading, writing, failing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    FD_ZERO(&failing);
    int highest = -1;
    if (curl_multi_fdset(m_multi, &reading, &writing, &failing, &highest) == CURLM_OK && highest < 0)
      return 1;
    return kPollMs;
  }
  uint32_t Refuse(uint32_t code, const char* message) {
    m_refusal = code;
    m_message = message;
    return 0;
  }

  static int OnConnected(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->m_connected = true;
    transfer->m_loginReplyEnd = transfer->m_reply.size();
    transfer->m_lastMove = Clock::now();
    return CURL_PREREQFUNC_OK;
  }
  static int OnProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->m_progress && now != transfer->m_lastDown) transfer->m_progress(now, total);
    if (now != transfer->m_lastDown || sent != transfer->m_lastUp) {
      transfer->m_lastDown = now;
      transfer->m_lastUp = sent;
      transfer->m_lastMove = Clock::now();
    }
    return transfer->IsCancelled() ? 1 : 0;
  }
  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t length = size * count;
    transfer->m_lastMove = Clock::now();
    if (transfer->m_sink) {
      // Error pages count too: a server may not send an endless one.
      transfer->m_sinkBytes += length;
      if (transfer->m_sinkMax && transfer->m_sinkBytes > transfer->m_sinkMax) {
        transfer->Refuse(err::FileTooLarge, "");
        return 0;
      }
      if (transfer->Status() != 200) return length;  // an error page is not the file
      if (std::fwrite(data, 1, length, transfer->m_sink) != length) {
        transfer->Refuse(kWriteFault, "");
        return 0;
      }
      return length;
    }
    if (transfer->m_body.size() + length > transfer->m_options.maxBodySize) {
      transfer->Refuse(err::NotEnoughMemory, AnswerTooLargeText());
      return 0;
    }
    transfer->m_body.append(data, length);
    return length;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t length = size * count;
    transfer->m_lastMove = Clock::now();
    transfer->m_headerTotal += length;
    if (transfer->m_headerTotal > transfer->m_options.maxHeaderSize) {
      transfer->Refuse(err::HttpInvalidServerResponse, HeadersTooLongText());
      return 0;
    }
    std::string_view line(data, length);
    if (transfer->m_ftp) {
      transfer->m_reply.append(line);
    } else if (line.size() > 15 && EqualsNoCase(line.substr(0, 15), "Content-Length:")) {
      // Room for the body at once (never more than the cap allows).
      const uint64_t announced = std::strtoull(std::string(line.substr(15)).c_str(), nullptr, 10);
      // An answer announcing more than may be taken is refused now: waiting
      // for its bytes would only end at the cap or at the stall timeout. A
      // redirect's or an interim answer's body is never taken.
      const long status = transfer->m_answerStatus;
      if (status >= 200 && (status < 300 || status >= 400)) {
        if (transfer->m_sink) {
          if (transfer->m_sinkMax && announced > transfer->m_sinkMax) {
            transfer->Refuse(err::FileTooLarge, "");
            return 0;
          }
        } else if (announced > transfer->m_options.maxBodySize) {
          transfer->Refuse(err::NotEnoughMemory, AnswerTooLargeText());
          return 0;
        }
      }
      transfer->m_body.reserve(
          static_cast<size_t>(std::min<uint64_t>({announced, transfer->m_options.maxBodySize, kLargestReservation})));
      transfer->m_headers.append(line);
    } else {
      // A new status line (after a redirect or an interim answer) starts
      // the headers of the answer that counts.
      if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        transfer->m_headers.clear();
        // "HTTP/1.1 200 OK": the status of the answer whose headers follow.
        const size_t space = line.find(' ');
        transfer->m_answerStatus =
            space == line.npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
      }
      transfer->m_headers.append(line);
    }
    return length;
  }
  static size_t OnRead(char* out, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t length = std::min(size * count, transfer->m_uploadLeft);
    if (length) std::memcpy(out, transfer->m_upload, length);
    transfer->m_upload += length;
    transfer->m_uploadLeft -= length;
    return length;
  }

  CURLM* m_multi;
  InternetOptions m_options;
  bool m_ftp;
  CURL* m_easy;
  // A download into a file: the body goes there, not into memory, and the
  // progress is told as it comes.
  std::FILE* m_sink = nullptr;
  std::function<void(int64_t, int64_t)> m_progress;
  uint64_t m_sinkMax = 0;
  uint64_t m_sinkBytes = 0;
  curl_slist* m_headerList = nullptr;
  curl_slist* m_quote = nullptr;
  std::vector<const std::atomic<bool>*> m_cancelFlags;
  char m_errorText[CURL_ERROR_SIZE] = {};
  std::string m_message;
  std::string m_headers;
  std::string m_body;
  std::string m_reply;
  std::string m_location;
  size_t m_headerTotal = 0;
  long m_answerStatus = 0;  // from the status line of the answer being read
  uint32_t m_refusal = 0;
  const char* m_upload = nullptr;
  size_t m_uploadLeft = 0;
  Clock::time_point m_start;
  Clock::time_point m_lastMove;
  bool m_connected = false;
  size_t m_loginReplyEnd = 0;
  curl_off_t m_lastDown = 0;
  curl_off_t m_lastUp = 0;
};

// The value of a header in raw header lines, the name matched whatever its
// case; false when absent.
bool FindHeader(const std::string& raw, std::string_view name, std::string& value) {
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\n', start);
    if (end == raw.npos) end = raw.size();
    std::string_view line(raw.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon == line.npos || !EqualsNoCase(line.substr(0, colon), name)) continue;
    std::string_view rest = line.substr(colon + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    value.assign(rest);
    return true;
  }
  return false;
}

// An answer already received, read through ReadHttpBody.
class ReceivedBody final : public IHttpBodySource {
 public:
  ReceivedBody(const std::string& headers, const std::string& body) : m_headers(headers), m_body(body) {}
  bool QueryContentEncoding(std::string& value) override { return FindHeader(m_headers, "Content-Encoding", value); }
  uint32_t ReadBody(void* out, uint32_t room, uint32_t& got) override {
    got = static_cast<uint32_t>(std::min<size_t>(room, m_body.size() - m_offset));
    if (got) std::memcpy(out, m_body.data() + m_offset, got);
    m_offset += got;
    return 0;
  }

 private:
  const std::string& m_headers;
  const std::string& m_body;
  size_t m_offset = 0;
};

std::unique_ptr<InternetConnection::Impl> NewImpl(InternetConnection::Kind kind, std::string host, uint16_t port) {
  auto impl = std::make_unique<InternetConnection::Impl>();
  impl->kind = kind;
  impl->host = std::move(host);
  impl->port = port;
  return impl;
}

// "host[:port]" split; the port of the text wins over `port`.
bool SplitHostPort(std::string_view text, std::string& host, uint16_t& port) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  const size_t bracket = text.empty() || text.front() != '[' ? text.npos : text.find(']');
  const size_t colon = text.find(':', bracket == text.npos ? 0 : bracket);
  host.assign(bracket != text.npos ? text.substr(1, bracket - 1) : text.substr(0, colon));
  if (colon != text.npos) {
    uint32_t value = 0;
    bool digits = false;
    for (size_t i = colon + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value = value * 10 + static_cast<uint32_t>(text[i] - '0');
      digits = true;
      if (value > 65535) return false;
    }
    if (digits) port = static_cast<uint16_t>(value);
  }
  return !host.empty() && !HasLineBreak(host) && host.find_first_of(" /@?#") == host.npos;
}

std::string HostForUrl(const std::string& host) {
  return host.find(':') != host.npos ? "[" + host + "]" : host;
}

}  // namespace

InternetConnection::InternetConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
InternetConnection::~InternetConnection() = default;
InternetConnection::Kind InternetConnection::GetKind() const noexcept { return m_impl->kind; }
const std::string& InternetConnection::GetHost() const noexcept { return m_impl->host; }
uint16_t InternetConnection::GetPort() const noexcept { return m_impl->port; }
uint32_t InternetConnection::GetSecureFlags() const noexcept { return m_impl->secureFlags; }
void InternetConnection::Cancel() noexcept {
  m_impl->cancel = true;
  m_impl->Wake();
}
void InternetConnection::ClearCancel() noexcept { m_impl->cancel = false; }
void InternetConnection::LimitTime(int32_t connectMs, int32_t totalMs) noexcept {
  m_impl->connectLimitMs = std::max(0, connectMs);
  m_impl->totalLimitMs = std::max(0, totalMs);
}
bool InternetConnection::IsCancelled() const noexcept { return m_impl->cancel; }

// --- the session

bool InternetSession::Open() {
  SessionState& state = Session();
  std::call_once(state.once, [&state] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    // The library must support what the checks rely on (TLS, and the
    // protocol lists that keep redirects on https).
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    state.open = info && (info->features & CURL_VERSION_SSL) != 0 && info->version_num >= 0x075500;
  });
  return state.open;
}

bool InternetSession::IsOpen() { return Session().open; }

InternetOptions InternetSession::GetOptions() {
  return WithSession([](SessionState& state) { return state.options; });
}
void InternetSession::SetOptions(const InternetOptions& options) {
  WithSession([&](SessionState& state) { state.options = options; });
}
void InternetSession::SetServerOverride(std::string_view server) {
  WithSession([&](SessionState& state) { state.serverOverride.assign(server); });
}
std::string InternetSession::GetServerOverride() {
  return WithSession([](SessionState& state) { return state.serverOverride; });
}
void InternetSession::SetPathPrefix(std::string_view prefix) {
  WithSession([&](SessionState& state) { state.pathPrefix.assign(prefix); });
}
std::string InternetSession::GetPathPrefix() {
  return WithSession([](SessionState& state) { return state.pathPrefix; });
}

std::string InternetSession::GetServiceHostName() {
  std::string server = GetServerOverride();
  return server.empty() ? std::string(kServiceHostName) : server;
}

TransferCounters& InternetSession::Counters() {
  static TransferCounters counters;
  return counters;
}

std::unique_ptr<InternetConnection> InternetSession::ConnectHost(std::string_view hostAndPort, uint16_t port,
                                                                 uint32_t* error) {
  if (error) *error = 0;
  if (!Open()) {
    if (error) *error = err::InternetNotAvailable;
    return nullptr;
  }
  std::string host;
  if (!SplitHostPort(hostAndPort, host, port)) {
    if (error) *error = err::InternetInvalidUrl;
    return nullptr;
  }
  if (port == 0) port = 443;
  return std::unique_ptr<InternetConnection>(new InternetConnection(NewImpl(InternetConnection::Kind::Http, host, port)));
}

std::unique_ptr<InternetConnection> InternetSession::ConnectUrl(std::string_view url, uint32_t& secureFlags,
                                                                std::string& path, ErrorInfo& error) {
  secureFlags = 0;
  path.clear();
  if (!Open()) {
    error.SetCode(err::InternetNotAvailable);
    return nullptr;
  }
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t')) url.remove_prefix(1);
  uint32_t port = 0;
  bool https = false;
  if (url.size() >= 5 && strncasecmp(url.data(), "https", 5) == 0) {
    url.remove_prefix(std::min<size_t>(6, url.size()));
    port = 443;
    https = true;
  } else if (url.size() >= 4 && strncasecmp(url.data(), "http", 4) == 0) {
    url.remove_prefix(std::min<size_t>(5, url.size()));
    port = 80;
  }
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  // An IPv6 address is written in brackets ("[::1]:8080").
  const size_t bracket = url.empty() || url.front() != '[' ? url.npos : url.find(']');
  const size_t hostEnd = bracket != url.npos ? bracket + 1 : url.find_first_of("/:");
  std::string host(url.substr(0, hostEnd));
  if (bracket != url.npos) host = host.substr(1, host.size() - 2);
  std::string_view rest = hostEnd == url.npos ? std::string_view() : url.substr(hostEnd);
  if (!rest.empty() && rest.front() == ':') {
    rest.remove_prefix(1);
    uint32_t value = 0;
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(rest.front() - '0'), 65536);
      rest.remove_prefix(1);
    }
    port = value;
    const size_t slash = rest.find('/');
    rest = slash == rest.npos ? std::string_view() : rest.substr(slash);
  }
  if (rest != "/") path.assign(rest);
  if (port == 0) port = 80;
  // An https address stays secure whatever its port.
  if (port == 443 || https) secureFlags = kInternetFlagSecure;
  if (host.empty() || port > 65535 || HasLineBreak(host) || host.find_first_of(" @?#") != host.npos) {
    error.SetCode(err::InternetInvalidUrl);
    return nullptr;
  }
  auto impl = NewImpl(InternetConnection::Kind::Http, host, static_cast<uint16_t>(port));
  impl->secureFlags = secureFlags;
  return std::unique_ptr<InternetConnection>(new InternetConnection(std::move(impl)));
}

namespace {

std::string FtpUrl(const InternetConnection::Impl& connection, std::string_view name, CURL* easy) {
  std::string url = "ftp://" + HostForUrl(connection.host) + ":" + std::to_string(connection.port) + "/";
  // A name from the root of the server rather than the login folder.
  if (!name.empty() && name.front() == '/') {
    url += "%2F";
    name.remove_prefix(1);
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == name.npos) end = name.size();
    const std::string segment(name.substr(start, end - start));
    if (char* escaped = curl_easy_escape(easy, segment.c_str(), static_cast<int>(segment.size()))) {
      url += escaped;
      curl_free(escaped);
    }
    if (end < name.size()) url += '/';
    start = end + 1;
  }
  return url;
}

// Prepares an FTP transfer on the connection with its login.
void SetFtpLogin(Transfer& transfer, const InternetConnection::Impl& connection) {
  curl_easy_setopt(transfer.Easy(), CURLOPT_USERNAME, connection.user.c_str());
  curl_easy_setopt(transfer.Easy(), CURLOPT_PASSWORD, connection.password.c_str());
  curl_easy_setopt(transfer.Easy(), CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
}

// Runs an FTP transfer and keeps the server's reply lines as this thread's
// last response.
uint32_t RunFtp(Transfer& transfer) {
  const uint32_t result = transfer.Run();
  SetLastResponse(result, result ? transfer.Reply() : std::string());
  return result;
}

// Whether a transfer failed because its connection broke (closed or reset
// under it, or a reply that makes no sense) rather than by a refusal, a
// timeout or a cancel.
bool BrokenConnection(uint32_t result) {
  return result == err::InternetConnectionAborted || result == err::InternetConnectionReset ||
         result == err::HttpInvalidServerResponse;
}

// One FTP operation on the connection, set up by `prepare`. Every
// operation of a connection goes over the same control connection, which
// the connection's multi handle keeps open between them, so a publication
// logs in once. A server may still drop it (an idle timeout, a restart):
// the operation then runs once more on a new connection, which costs a
// login rather than the file. Its body goes to `body` when given.
uint32_t RunFtpOperation(InternetConnection::Impl& impl, const std::function<void(Transfer&)>& prepare,
                         const std::function<void(Transfer&)>& finish = {}) {
  uint32_t result = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Transfer transfer(impl.Multi(), LimitedOptions(impl), true);
    SetFtpLogin(transfer, impl);
    if (attempt > 0) curl_easy_setopt(transfer.Easy(), CURLOPT_FRESH_CONNECT, 1L);
    prepare(transfer);
    transfer.AddCancelFlag(&impl.cancel);
    result = RunFtp(transfer);
    if (finish) finish(transfer);
    if (!BrokenConnection(result) || impl.cancel) break;
  }
  return result;
}

// The code of the first complete reply in the lines ("550 No such file"
// after any "550-" continuation lines); 0 when there is none.
int32_t FirstReplyCode(std::string_view replies) {
  size_t start = 0;
  while (start < replies.size()) {
    size_t end = replies.find('\n', start);
    if (end == replies.npos) end = replies.size();
    const std::string_view line = replies.substr(start, end - start);
    start = end + 1;
    if (line.size() < 4 || line[3] != ' ') continue;
    if (line[0] < '1' || line[0] > '5' || line[1] < '0' || line[1] > '9' || line[2] < '0' || line[2] > '9') continue;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  }
  return 0;
}

}  // namespace

std::unique_ptr<InternetConnection> InternetSession::ConnectFtp(std::string_view server, uint16_t port,
                                                                std::string_view user, std::string_view password,
                                                                uint32_t* error) {
  if (error) *error = 0;
  if (!Open()) {
    SetLastResponse(err::InternetNotAvailable, {});
    if (error) *error = err::InternetNotAvailable;
    return nullptr;
  }
  std::string host;
  if (port == 0) port = 21;
  if (!SplitHostPort(server, host, port) || HasLineBreak(user) || HasLineBreak(password)) {
    SetLastResponse(err::InternetInvalidUrl, {});
    if (error) *error = err::InternetInvalidUrl;
    return nullptr;
  }
  auto impl = NewImpl(InternetConnection::Kind::Ftp, host, port);
  impl->user.assign(user.empty() ? std::string_view("anonymous") : user);
  impl->password.assign(password);
  // Logging in now tells a wrong password at once, as callers expect.
  Transfer transfer(impl->Multi(), LimitedOptions(*impl), true);
  SetFtpLogin(transfer, *impl);
  const std::string url = FtpUrl(*impl, "", transfer.Easy());
  curl_easy_setopt(transfer.Easy(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(transfer.Easy(), CURLOPT_NOBODY, 1L);
  transfer.AddCancelFlag(&impl->cancel);
  const uint32_t result = RunFtp(transfer);
  if (error) *error = result;
  if (result) return nullptr;
  char* entry = nullptr;
  if (curl_easy_getinfo(transfer.Easy(), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) impl->entryPath = entry;
  return std::unique_ptr<InternetConnection>(new InternetConnection(std::move(impl)));
}

std::unique_ptr<InternetConnection> InternetSession::ConnectFtp(std::u16string_view server, uint16_t port,
                                                                std::u16string_view user,
                                                                std::u16string_view password, uint32_t* error) {
  return ConnectFtp(U16ToUtf8(server), port, U16ToUtf8(user), U16ToUtf8(password), error);
}

std::string ResponseTextFromReply(std::string_view reply) {
  std::string best;
  char bestDigit = 0;
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find('\n', start);
    if (end == reply.npos) end = reply.size();
    std::string_view line = reply.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || (line.front() != '4' && line.front() != '5') || line.front() <= bestDigit) continue;
    std::string_view text;
    const size_t colon = line.find(':');
    if (colon != line.npos) {
      text = line.substr(colon + 1);
    } else {
      const size_t blank = line.find(' ');
      if (blank == line.npos) continue;
      text = line.substr(blank + 1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (text.empty()) continue;
    best.assign(text);
    bestDigit = line.front();
  }
  return best;
}

uint32_t InternetSession::GetLastResponseText(std::string& text) {
  const LastResponse& last = t_lastResponse;
  text = ResponseTextFromReply(last.reply);
  if (text.empty()) {
    switch (last.error) {
      case err::InternetIncorrectUserName:
      case err::InternetIncorrectPassword:
        text = MessageTextOr("msgFtpLoginRefused",
                             "The request to connect and log on to the FTP server could not be completed because "
                             "the supplied username and/or password is incorrect");
        break;
      case err::InternetLoginFailure:
        text = MessageTextOr("msgFtpLoginFailed", "The request to connect and log on to the FTP server failed");
        break;
      case err::InternetCannotConnect:
        text = MessageTextOr("msgFtpConnectFailed",
                             "The attempt to connect to the server failed; verify the server name and port number");
        break;
      default: break;
    }
  }
  return last.error;
}

int32_t InternetSession::GetLastReplyCode() {
  const std::string& reply = t_lastResponse.reply;
  int32_t best = 0;
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find('\n', start);
    if (end == reply.npos) end = reply.size();
    const std::string_view line(reply.data() + start, end - start);
    start = end + 1;
    if (line.size() < 3 || (line[0] != '4' && line[0] != '5')) continue;
    if (line[1] < '0' || line[1] > '9' || line[2] < '0' || line[2] > '9') continue;
    const int32_t code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (code / 100 > best / 100) best = code;
  }
  return best;
}

bool EnsureInternetSession() {
  if (InternetSession::Open()) return true;
  ShowMessage(MB_ICONINFORMATION, kMsgInternetNotAvailable, 0);
  return false;
}

// --- HTTP requests

struct HttpRequest::Impl {
  InternetConnection::Impl* connection = nullptr;
  std::string path;
  uint32_t flags = 0;
  bool post = false;
  bool get = false;  // OpenGet: no caches, redirects followed
  std::vector<std::pair<std::string, std::string>> headers;
  std::atomic<bool> cancel{false};
  int32_t status = 0;
  std::string answerHeaders;

  bool Secure() const { return ((flags | connection->secureFlags) & kInternetFlagSecure) != 0; }
  std::string Url() const {
    if (!connection) return {};
    std::string url = Secure() ? "https://" : "http://";
    url += HostForUrl(connection->host);
    if (connection->port != (Secure() ? 443 : 80)) url += ':' + std::to_string(connection->port);
    if (path.empty() || path.front() != '/') url += '/';
    url += path;
    return url;
  }
};

HttpRequest::HttpRequest() : m_impl(std::make_unique<Impl>()) {}
HttpRequest::~HttpRequest() = default;

bool HttpRequest::Open(InternetConnection& connection, std::string_view path, uint32_t flags) {
  Close();
  if (connection.GetKind() != InternetConnection::Kind::Http) return false;
  m_impl->connection = &connection.GetImpl();
  // A request line holds no blanks, control characters or raw bytes above
  // 127: they are written as %XX (an escape already there stays).
  m_impl->path.clear();
  for (unsigned char c : path) {
    if (c > 0x20 && c < 0x7F && !std::strchr("\"<>\\^`{|}", c)) {
      m_impl->path += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      m_impl->path += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  m_impl->flags = flags;
  m_impl->post = (flags & ~kInternetFlagSecure) == kHttpPostFlags;
  m_impl->get = false;
  return true;
}

bool HttpRequest::OpenGet(InternetConnection& connection, std::u16string_view path) {
  if (!Open(connection, U16ToUtf8(path), kHttpGetFlags)) return false;
  m_impl->get = true;
  AddHeader("Pragma", "no-cache");
  AddHeader("Cache-Control", "no-cache");
  return true;
}

void HttpRequest::Close() {
  m_impl->connection = nullptr;
  m_impl->path.clear();
  m_impl->headers.clear();
  m_impl->status = 0;
  m_impl->answerHeaders.clear();
  m_impl->cancel = false;
}

bool HttpRequest::IsOpen() const noexcept { return m_impl->connection != nullptr; }
bool HttpRequest::IsPost() const noexcept { return m_impl->post; }

void HttpRequest::AddHeader(std::string_view name, std::string_view value) {
  const std::string cleanName = WithoutLineBreaks(name);
  if (cleanName.empty() || cleanName.find(':') != std::string::npos) return;
  auto& headers = m_impl->headers;
  auto found = std::find_if(headers.begin(), headers.end(),
                            [&](const auto& header) { return EqualsNoCase(header.first, cleanName); });
  if (value.empty()) {
    if (found != headers.end()) headers.erase(found);
    return;
  }
  if (found != headers.end()) {
    found->second = WithoutLineBreaks(value);
  } else {
    headers.emplace_back(cleanName, WithoutLineBreaks(value));
  }
}

void HttpRequest::AddHeaderWide(std::string_view name, std::u16string_view value) { AddHeader(name, U16ToUtf8(value)); }

void HttpRequest::SetContentType(std::string_view type) { AddHeader("Content-Type", type); }

std::string HttpRequest::QueryHeader(std::string_view name, size_t maxLength) const {
  std::string value;
  if (!FindHeader(m_impl->answerHeaders, name, value)) return {};
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

std::string HttpRequest::QueryTimestamp() const { return QueryHeader("X-TimestampWin32", 16); }
int32_t HttpRequest::GetStatus() const noexcept { return m_impl->status; }
const std::string& HttpRequest::GetRawHeaders() const noexcept { return m_impl->answerHeaders; }
std::string HttpRequest::GetUrl() const { return m_impl->Url(); }

uint32_t HttpRequest::Send(const void* body, size_t length, ErrorInfo& error, TextBuffer& answer) {
  return HttpSendAndCheck(answer, *this, error, body, length);
}

void HttpRequest::Cancel() noexcept {
  m_impl->cancel = true;
  if (m_impl->connection) m_impl->connection->Wake();
}

namespace {

void ConfigureHttp(Transfer& transfer, const std::string& url, bool secure, bool follow) {
  CURL* easy = transfer.Easy();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  if (follow) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  }
  // Once on https, never back to plain http; never to any other scheme.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
}

// Room for the whole answer before it is read, so that a large body is
// written once rather than copied at every growth: a gzip member names its
// inflated size in its last four bytes (a claim only, hence the bounds).
void ReserveForBody(TextBuffer& answer, const std::string& headers, const std::string& body, size_t maxSize) {
  std::string encoding;
  size_t size = body.size();
  if (FindHeader(headers, "Content-Encoding", encoding) && EqualsNoCase(encoding, "gzip") && body.size() >= 18) {
    const auto* end = reinterpret_cast<const uint8_t*>(body.data() + body.size() - 4);
    const size_t claimed = end[0] | (size_t(end[1]) << 8) | (size_t(end[2]) << 16) | (size_t(end[3]) << 24);
    // Deflate cannot shrink data by more than about 1032 to 1.
    size = std::min(claimed, body.size() * 1032);
  }
  size = std::min(size, maxSize);
  // The decoder asks for room a block ahead of what it writes.
  size += kReadAhead;
  if (size < static_cast<size_t>(INT32_MAX) - 16) answer.EnsureRoom(static_cast<int32_t>(size) + 1);
}

uint32_t FailRequest(ErrorInfo& error, uint32_t code, const std::string& message, const std::string& url) {
  error.SetCode(code);
  if (!message.empty()) error.SetMessageUtf8(message.c_str());
  if (url.size() > 10) SetDetailUtf8(error, url);
  return code;
}

}  // namespace

uint32_t HttpSendAndCheck(TextBuffer& answer, HttpRequest& request, ErrorInfo& error, const void* body,
                          size_t length) {
  answer.Clear();
  HttpRequest::Impl& impl = request.GetImpl();
  impl.status = 0;
  impl.answerHeaders.clear();
  const std::string url = impl.Url();
  if (!impl.connection) return FailRequest(error, err::InvalidHandle, {}, url);
  if (!InternetSession::Open()) return FailRequest(error, err::InternetNotAvailable, {}, url);
  const InternetOptions options = LimitedOptions(*impl.connection);
  Transfer transfer(impl.connection->Multi(), options, false);
  ConfigureHttp(transfer, url, impl.Secure(), impl.get);
  transfer.AddCancelFlag(&impl.connection->cancel);
  transfer.AddCancelFlag(&impl.cancel);
  curl_slist* list = nullptr;
  bool acceptGiven = false;
  for (const auto& [name, value] : impl.headers) {
    acceptGiven = acceptGiven || EqualsNoCase(name, "Accept-Encoding");
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  if (!acceptGiven) list = curl_slist_append(list, "Accept-Encoding: gzip");
  // No waiting for a "100 Continue" the server may never send.
  list = curl_slist_append(list, "Expect:");
  transfer.SetHeaders(list);
  CURL* easy = transfer.Easy();
  if (impl.post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? length : 0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? static_cast<const char*>(body) : "");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  const uint32_t result = transfer.Run();
  impl.status = static_cast<int32_t>(transfer.Status());
  impl.answerHeaders = std::move(transfer.Headers());
  SetLastResponse(result, {});
  if (result) return FailRequest(error, result, transfer.Message(), url);

  // The body is read (and inflated) whatever the status: a SOAP fault comes
  // with 500.
  ReceivedBody received(impl.answerHeaders, transfer.Body());
  ReserveForBody(answer, impl.answerHeaders, transfer.Body(), options.maxBodySize);
  const uint32_t bodyError = ReadHttpBody(answer, received, true, options.maxBodySize);
  if (bodyError) {
    const char* message = bodyError == err::NotEnoughMemory
                              ? AnswerTooLargeText()
                              : MessageTextOr("msgAnswerDamaged",
                                              "The answer of the server is damaged or cut off (it could not be "
                                              "decompressed).");
    return FailRequest(error, bodyError, message, url);
  }
  if (impl.status == 200) {
    InternetSession::Counters().bytesSent += impl.post ? length : 0;
    return 0;
  }
  return FailRequest(error, err::FromHttpStatus(static_cast<uint32_t>(impl.status) & 0xFFFF), {}, url);
}

uint32_t DownloadUrlToBuffer(TextBuffer& buffer, std::string_view url, const std::atomic<bool>* cancel) {
  buffer.Clear();
  if (!InternetSession::Open()) return err::InternetNotAvailable;
  const std::string address = WithoutLineBreaks(url);
  const bool secure = address.size() >= 6 && strncasecmp(address.c_str(), "https:", 6) == 0;
  CURLM* multi = curl_multi_init();
  if (!multi) return err::OutOfMemory;
  uint32_t result = 0;
  {
    Transfer transfer(multi, InternetSession::GetOptions(), false);
    ConfigureHttp(transfer, address, secure, true);
    transfer.AddCancelFlag(cancel);
    curl_slist* list = curl_slist_append(nullptr, "Pragma: no-cache");
    list = curl_slist_append(list, "Cache-Control: no-cache");
    transfer.SetHeaders(list);
    result = transfer.Run();
    SetLastResponse(result, {});
    if (result == 0) {
      const long status = transfer.Status();
      if (status != 200) {
        result = status > 0 ? err::FromHttpStatus(static_cast<uint32_t>(status) & 0xFFFF) : 0x4800136;
      } else if (!transfer.Body().empty()) {
        buffer.Append(transfer.Body().data(), static_cast<int32_t>(transfer.Body().size()));
      }
    }
  }
  curl_multi_cleanup(multi);
  buffer.TerminateNarrow();
  return result;
}

uint32_t DownloadUrlToFile(std::string_view url, const std::string& path, const std::atomic<bool>* cancel,
                           const std::function<void(int64_t received, int64_t total)>& progress, uint64_t maxBytes) {
  if (!InternetSession::Open()) return err::InternetNotAvailable;
  const std::string address = WithoutLineBreaks(url);
  const bool secure = address.size() >= 6 && strncasecmp(address.c_str(), "https:", 6) == 0;
  // The file appears whole or not at all: the bytes go to a file beside it
  // that takes its name once everything arrived.
  const std::string part = path + ".part";
  std::FILE* sink = std::fopen(part.c_str(), "wb");
  if (!sink) return err::ErrorFromErrno(errno);
  CURLM* multi = curl_multi_init();
  if (!multi) {
    std::fclose(sink);
    std::remove(part.c_str());
    return err::OutOfMemory;
  }
  uint32_t result = 0;
  {
    Transfer transfer(multi, InternetSession::GetOptions(), false);
    ConfigureHttp(transfer, address, secure, true);
    transfer.AddCancelFlag(cancel);
    transfer.SetSink(sink, progress, maxBytes);
    curl_slist* list = curl_slist_append(nullptr, "Pragma: no-cache");
    list = curl_slist_append(list, "Cache-Control: no-cache");
    transfer.SetHeaders(list);
    result = transfer.Run();
    SetLastResponse(result, {});
    if (result == 0) {
      const long status = transfer.Status();
      if (status != 200) result = status > 0 ? err::FromHttpStatus(static_cast<uint32_t>(status) & 0xFFFF) : 0x4800136;
    }
  }
  curl_multi_cleanup(multi);
  if (std::fclose(sink) != 0 && result == 0) result = kWriteFault;
  if (result == 0 && std::rename(part.c_str(), path.c_str()) != 0) result = err::ErrorFromErrno(errno);
  if (result != 0) std::remove(part.c_str());
  return result;
}

// --- FTP

namespace {

uint32_t FtpCommand(InternetConnection& connection, const char* verb, std::string_view name) {
  if (connection.GetKind() != InternetConnection::Kind::Ftp) return err::InvalidHandle;
  if (name.empty() || HasLineBreak(name)) {
    SetLastResponse(err::InvalidName, {});
    return err::InvalidName;
  }
  InternetConnection::Impl& impl = connection.GetImpl();
  // Commands run in whatever folder the connection's last transfer left it
  // in: a relative name is made one from the login folder.
  std::string target(name);
  if (target.front() != '/' && !impl.entryPath.empty())
    target = impl.entryPath + (impl.entryPath.back() == '/' ? "" : "/") + target;
  // The library closes the control connection after a refused command
  // unless told the refusal is expected ("*"): a folder that exists already
  // would cost a new login. The refusal is then read from the reply.
  std::string replies;
  const uint32_t result = RunFtpOperation(
      impl,
      [&](Transfer& transfer) {
        const std::string url = FtpUrl(impl, "", transfer.Easy());
        curl_easy_setopt(transfer.Easy(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(transfer.Easy(), CURLOPT_NOBODY, 1L);
        transfer.AddQuote("*" + std::string(verb) + " " + target);
      },
      [&](Transfer& transfer) { replies = transfer.RepliesAfterLogin(); });
  if (result == 0 && FirstReplyCode(replies) >= 400) {
    SetLastResponse(err::InternetExtendedError, replies);
    return err::InternetExtendedError;
  }
  return result;
}

int64_t MlsdTime(std::string_view text) {
  if (text.size() < 14) return 0;
  std::tm when{};
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  for (size_t i = 0; i < 14; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  when.tm_year = number(0, 4) - 1900;
  when.tm_mon = number(4, 2) - 1;
  when.tm_mday = number(6, 2);
  when.tm_hour = number(8, 2);
  when.tm_min = number(10, 2);
  when.tm_sec = number(12, 2);
  return static_cast<int64_t>(timegm(&when)) * 1000000000LL;
}

// One line of a machine listing: "type=file;size=12;modify=20260101120000; name".
bool ParseMlsdLine(std::string_view line, PosixFindEntry& entry) {
  const size_t blank = line.find(' ');
  if (blank == line.npos) return false;
  entry = PosixFindEntry();
  entry.name.assign(line.substr(blank + 1));
  std::string_view facts = line.substr(0, blank);
  while (!facts.empty()) {
    size_t end = facts.find(';');
    std::string_view fact = facts.substr(0, end);
    facts = end == facts.npos ? std::string_view() : facts.substr(end + 1);
    const size_t equals = fact.find('=');
    if (equals == fact.npos) continue;
    std::string_view key = fact.substr(0, equals);
    std::string_view value = fact.substr(equals + 1);
    if (EqualsNoCase(key, "type")) {
      if (EqualsNoCase(value, "cdir") || EqualsNoCase(value, "pdir")) return false;
      if (EqualsNoCase(value, "dir")) entry.attributes |= 0x10;
    } else if (EqualsNoCase(key, "size")) {
      uint64_t size = 0;
      for (char c : value)
        if (c >= '0' && c <= '9') size = size * 10 + static_cast<uint64_t>(c - '0');
      entry.size = size;
    } else if (EqualsNoCase(key, "modify")) {
      entry.writeTimeNs = entry.changeTimeNs = MlsdTime(value);
    }
  }
  if (!(entry.attributes & 0x10)) entry.attributes |= 0x80;  // a normal file
  return !entry.name.empty() && entry.name != "." && entry.name != "..";
}

// One line of a Unix-style listing ("-rw-r--r-- 1 user group 12 Jan 1 12:00 name").
bool ParseListLine(std::string_view line, PosixFindEntry& entry) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (fields.size() < 8 && at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  while (at < line.size() && line[at] == ' ') ++at;
  if (fields.size() < 8 || at >= line.size()) return false;
  entry = PosixFindEntry();
  entry.name.assign(line.substr(at));
  entry.attributes = fields[0].front() == 'd' ? 0x10 : 0x80;
  for (char c : fields[4])
    if (c >= '0' && c <= '9') entry.size = entry.size * 10 + static_cast<uint64_t>(c - '0');
  return entry.name != "." && entry.name != "..";
}

bool NameMatches(const std::string& pattern, const std::string& name) {
  if (pattern.empty() || pattern == "*.*" || pattern == "*") return true;
  return fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

uint32_t ListFolder(InternetConnection& connection, const std::string& folder, const char* command,
                    std::string& listing) {
  InternetConnection::Impl& impl = connection.GetImpl();
  return RunFtpOperation(
      impl,
      [&](Transfer& transfer) {
        std::string url = FtpUrl(impl, folder, transfer.Easy());
        if (url.back() != '/') url += '/';
        curl_easy_setopt(transfer.Easy(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(transfer.Easy(), CURLOPT_CUSTOMREQUEST, command);
      },
      [&](Transfer& transfer) { listing = std::move(transfer.Body()); });
}

}  // namespace

uint32_t FtpCreateDirectory(InternetConnection& connection, std::string_view name) {
  return FtpCommand(connection, "MKD", name);
}
uint32_t FtpCreateDirectory(InternetConnection& connection, std::u16string_view name) {
  return FtpCreateDirectory(connection, std::string_view(U16ToUtf8(name)));
}
uint32_t FtpDeleteFile(InternetConnection& connection, std::string_view name) {
  return FtpCommand(connection, "DELE", name);
}
uint32_t FtpDeleteFile(InternetConnection& connection, std::u16string_view name) {
  return FtpDeleteFile(connection, std::string_view(U16ToUtf8(name)));
}

uint32_t FtpUploadBuffer(InternetConnection& connection, std::string_view name, const void* data, size_t length) {
  if (connection.GetKind() != InternetConnection::Kind::Ftp) return err::InvalidHandle;
  if (name.empty() || name.back() == '/' || HasLineBreak(name)) {
    SetLastResponse(err::InvalidName, {});
    return err::InvalidName;
  }
  InternetConnection::Impl& impl = connection.GetImpl();
  const uint32_t result = RunFtpOperation(impl, [&](Transfer& transfer) {
    const std::string url = FtpUrl(impl, name, transfer.Easy());
    curl_easy_setopt(transfer.Easy(), CURLOPT_URL, url.c_str());
    transfer.SetUpload(data, data ? length : 0);
  });
  if (result == 0) InternetSession::Counters().bytesSent += length;
  return result;
}
uint32_t FtpUploadBuffer(InternetConnection& connection, std::u16string_view name, const void* data,
                         size_t length) {
  return FtpUploadBuffer(connection, std::string_view(U16ToUtf8(name)), data, length);
}

uint32_t FtpDownloadBuffer(InternetConnection& connection, std::string_view name, TextBuffer& out) {
  out.Clear();
  if (connection.GetKind() != InternetConnection::Kind::Ftp) return err::InvalidHandle;
  if (name.empty() || name.back() == '/' || HasLineBreak(name)) {
    SetLastResponse(err::InvalidName, {});
    return err::InvalidName;
  }
  InternetConnection::Impl& impl = connection.GetImpl();
  std::string body;
  const uint32_t result = RunFtpOperation(
      impl,
      [&](Transfer& transfer) {
        const std::string url = FtpUrl(impl, name, transfer.Easy());
        curl_easy_setopt(transfer.Easy(), CURLOPT_URL, url.c_str());
      },
      [&](Transfer& transfer) { body = std::move(transfer.Body()); });
  if (result == 0 && !body.empty()) out.Append(body.data(), static_cast<int32_t>(body.size()));
  out.TerminateNarrow();
  return result;
}
uint32_t FtpDownloadBuffer(InternetConnection& connection, std::u16string_view name, TextBuffer& out) {
  return FtpDownloadBuffer(connection, std::string_view(U16ToUtf8(name)), out);
}

std::unique_ptr<FtpFind> FtpFindFirstFile(InternetConnection& connection, std::string_view pattern,
                                          PosixFindEntry& entry, uint32_t* error) {
  if (error) *error = 0;
  if (connection.GetKind() != InternetConnection::Kind::Ftp || HasLineBreak(pattern)) {
    if (error) *error = connection.GetKind() != InternetConnection::Kind::Ftp ? err::InvalidHandle : err::InvalidName;
    return nullptr;
  }
  const size_t slash = pattern.rfind('/');
  const std::string folder(slash == pattern.npos ? std::string_view() : pattern.substr(0, slash));
  const std::string namePattern(slash == pattern.npos ? pattern : pattern.substr(slash + 1));
  std::string listing;
  bool machine = true;
  uint32_t result = ListFolder(connection, folder, "MLSD", listing);
  if (result && !connection.IsCancelled()) {
    // A server without machine listings still knows LIST.
    machine = false;
    result = ListFolder(connection, folder, "LIST", listing);
  }
  if (result) {
    if (error) *error = result;
    return nullptr;
  }
  std::vector<PosixFindEntry> entries;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == listing.npos) end = listing.size();
    std::string_view line(listing.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    PosixFindEntry found;
    const bool parsed = machine ? ParseMlsdLine(line, found) : ParseListLine(line, found);
    if (parsed && NameMatches(namePattern, found.name)) entries.push_back(std::move(found));
  }
  auto find = std::make_unique<FtpFind>(std::move(entries));
  if (!find->Next(entry)) {
    if (error) *error = err::NoMoreFiles;
    return nullptr;
  }
  return find;
}

std::unique_ptr<FtpFind> FtpFindFirstFile(InternetConnection& connection, std::u16string_view pattern,
                                          PosixFindEntry& entry, uint32_t* error) {
  return FtpFindFirstFile(connection, std::string_view(U16ToUtf8(pattern)), entry, error);
}

bool FtpFindNextFile(FtpFind& find, PosixFindEntry& entry) { return find.Next(entry); }

bool FtpFind::Next(PosixFindEntry& entry) {
  if (m_next >= m_entries.size()) return false;
  entry = m_entries[m_next++];
  return true;
}
