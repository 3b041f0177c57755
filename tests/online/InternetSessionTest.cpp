/*
 * Checks how addresses are split, how HTTP, TLS and FTP calls turn an answer or a failure into a
 * code, a body and a detail text, and what reaches the server. Most HTTP cases go through SendTo,
 * which connects, opens a request, sends it and returns a Sent snapshot; cases that need one
 * connection for several requests, or the request afterwards, drive HttpRequest themselves. The
 * servers and the byte counters outlive a case, so a case notes the record count or counter first
 * and looks at what came after, or marks its requests with a query of its own. A TestOptions
 * object is made before the first call, so that the timeouts and the answer cap are in force when
 * it runs.
 */
#include "online/InternetSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "OnlineTestServers.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"

using onlinetest::TestOptions;

namespace {

// Built from pointer and length rather than as a C string, so zero bytes inside an answer survive;
// the FTP case compares a page that ends in one.
std::string AnswerText(const TextBuffer& answer) { return std::string(answer.GetChars(), answer.GetLength()); }

// A missing detail and an empty one both come out as an empty string, so a case that expects none
// cannot tell the two apart.
std::string DetailOf(const ErrorInfo& error) { return error.HasDetail() ? U16ToUtf8(error.GetDetail()) : ""; }

// What one request left behind, copied out because the connection, the request and the ErrorInfo
// end with SendTo. When the address itself is refused only the code is filled in; the other fields
// keep their defaults, so a status of 0 can mean that no request was made.
struct Sent {
  uint32_t code = 0;
  std::string answer;
  std::string detail;
  int32_t status = 0;
  std::string rawHeaders;
  long milliseconds = 0;
};

// One request on a fresh connection to the server's URL, as the web-service
// client makes it.
Sent SendTo(const std::string& url, bool post, const std::string& body = {},
            const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  Sent sent;
  ErrorInfo error;
  uint32_t secure = 0;
  std::string path;
  auto connection = InternetSession::ConnectUrl(url, secure, path, error);
  if (!connection) {
    sent.code = error.GetCode();
    return sent;
  }
  HttpRequest request;
  if (post) {
    // ConnectUrl reports https through this flag, and a POST must hand it on because Open takes
    // the scheme from its flags. Leaving it out would turn an https address into a plain request.
    request.Open(*connection, path, kHttpPostFlags | secure);
  } else {
    request.OpenGet(*connection, Utf8ToU16(path));
  }
  // Applied in the order given, which the header case relies on: a later entry replaces an earlier
  // one of the same name, and an empty value takes it away.
  for (const auto& [name, value] : headers) request.AddHeader(name, value);
  TextBuffer answer;
  // ConnectUrl also succeeds for hosts that do not exist, as the address cases show, so the time
  // spent reaching the server falls inside this measurement, along with sending and waiting for
  // the answer.
  const auto start = std::chrono::steady_clock::now();
  sent.code = HttpSendAndCheck(answer, request, error, body.data(), body.size());
  sent.milliseconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // The returned code and the one stored in the ErrorInfo must agree, success included. Checking
  // it here covers each request made through this helper.
  EXPECT_EQ(sent.code, error.GetCode()) << url;
  sent.answer = AnswerText(answer);
  sent.detail = DetailOf(error);
  sent.status = request.GetStatus();
  sent.rawHeaders = request.GetRawHeaders();
  return sent;
}

}  // namespace

// --- addresses and reply texts (no server)

TEST(ConnectUrl, SplitsSchemeHostPortAndPath) {
  // The rows fix these rules: blanks before the address are skipped, the scheme is matched in any
  // case while the host keeps its own, IPv6 brackets are taken off, and a path of just a slash
  // comes back empty. Port 443 makes even an http address secure. A port above 65535, a missing
  // host or a user name before the host refuses the whole address.
  struct Case {
    const char* url;
    uint32_t error;
    const char* host;
    uint16_t port;
    uint32_t secure;
    const char* path;
  } cases[] = {
      {"https://host/", 0, "host", 443, kInternetFlagSecure, ""},
      {"http://host:8080/ws/", 0, "host", 8080, 0, "/ws/"},
      {"host", 0, "host", 80, 0, ""},
      {"  http://host/a/b.asmx", 0, "host", 80, 0, "/a/b.asmx"},
      {"http://host:443/x", 0, "host", 443, kInternetFlagSecure, "/x"},
      // An https address stays secure on any port: never plain text to a
      // server the user asked to reach over TLS.
      {"https://host:8443/ws.asmx", 0, "host", 8443, kInternetFlagSecure, "/ws.asmx"},
      {"HTTPS://Host:9/", 0, "Host", 9, kInternetFlagSecure, ""},
      {"http://[::1]:8080/ws", 0, "::1", 8080, 0, "/ws"},
      {"https://[fe80::1]/", 0, "fe80::1", 443, kInternetFlagSecure, ""},
      {"", err::InternetInvalidUrl, "", 0, 0, ""},
      {"http://", err::InternetInvalidUrl, "", 0, 0, ""},
      {"https://:8080/x", err::InternetInvalidUrl, "", 0, 0, ""},
      {"http://host:99999/", err::InternetInvalidUrl, "", 0, 0, ""},
      {"http://user@host/", err::InternetInvalidUrl, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    ErrorInfo error;
    // Both outputs start with values no row expects, so a call that forgot to write a zero flag or
    // an empty path would fail the checks below. After a refused address they are not looked at.
    uint32_t secure = 99;
    std::string path = "old";
    auto connection = InternetSession::ConnectUrl(c.url, secure, path, error);
    EXPECT_EQ(error.GetCode(), c.error) << c.url;
    if (c.error) {
      EXPECT_EQ(connection, nullptr) << c.url;
      continue;
    }
    ASSERT_NE(connection, nullptr) << c.url;
    EXPECT_EQ(connection->GetHost(), c.host) << c.url;
    EXPECT_EQ(connection->GetPort(), c.port) << c.url;
    EXPECT_EQ(secure, c.secure) << c.url;
    EXPECT_EQ(connection->GetSecureFlags(), c.secure) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
}

// The port argument counts only when the text names none: "server:8080" with 80 gives 8080,
// "server:" with 81 gives 81, and "server" with 0 gives 443. A host with a blank or a line break
// in it is refused, so it cannot carry a header line of its own into a request.
TEST(ConnectHost, PortInTheTextWinsAndZeroMeans443) {
  struct Case {
    const char* text;
    uint16_t port;
    uint32_t error;
    uint16_t expected;
  } cases[] = {
      {"server", 0, 0, 443},        {"server", 80, 0, 80},        {"server:8080", 80, 0, 8080},
      {"server:", 81, 0, 81},       {"[::1]:8080", 80, 0, 8080},  {"[::1]", 80, 0, 80},
      {"", 80, err::InternetInvalidUrl, 0},
      {"a b", 80, err::InternetInvalidUrl, 0},  {"srv\r\nX: y", 80, err::InternetInvalidUrl, 0},
  };
  for (const Case& c : cases) {
    uint32_t error = 99;
    auto connection = InternetSession::ConnectHost(c.text, c.port, &error);
    EXPECT_EQ(error, c.error) << c.text;
    if (!c.error) {
      ASSERT_NE(connection, nullptr) << c.text;
      EXPECT_EQ(connection->GetPort(), c.expected) << c.text;
      EXPECT_EQ(connection->GetSecureFlags(), 0u) << "the request's flags say https, not the port";
    }
  }
  struct UrlCase {
    const char* text;
    uint32_t flags;
    const char* url;
  } urls[] = {
      {"[::1]:8080", 0, "http://[::1]:8080/x"},
      {"server", kInternetFlagSecure, "https://server/x"},
      {"server:80", 0, "http://server/x"},
      {"server:80", kInternetFlagSecure, "https://server:80/x"},
  };
  for (const UrlCase& c : urls) {
    auto connection = InternetSession::ConnectHost(c.text, 0, nullptr);
    ASSERT_NE(connection, nullptr) << c.text;
    HttpRequest request;
    ASSERT_TRUE(request.Open(*connection, "/x", kHttpPostFlags | c.flags));
    EXPECT_EQ(request.GetUrl(), c.url) << c.text;
  }
}

// The first digit ranks the lines: 550 beats an earlier 450, but 551 does not beat an earlier 550,
// and replies of the 2xx kind give no text. From the chosen line the part after the colon is kept,
// then trailing blanks and one final dot are dropped, so "two dots.." keeps one dot. Lines too
// short to hold a text give an empty one.
TEST(ResponseTextFromReply, PicksTheWorstReplyLine) {
  struct Case {
    const char* reply;
    const char* text;
  } cases[] = {
      {"530 Login incorrect.\r\n", "Login incorrect"},
      {"220 Welcome\r\n331 Password\r\n530 Login incorrect.\r\n", "Login incorrect"},
      {"550 Can't create directory: File exists.\r\n", "File exists"},
      {"450 busy now\r\n550 no such file\r\n", "no such file"},
      {"550 first\r\n551 second\r\n", "first"},
      {"550 trailing blanks.  \r\n", "trailing blanks"},
      {"550 two dots..\r\n", "two dots."},
      {"230 Logged in.\r\n226 Done\r\n", ""},
      {"", ""},
      {"5\r\n", ""},
      {"550\r\n", ""},
      {"550 :   \r\n", ""},
      {"421 Timeout: closing control connection.\n", "closing control connection"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResponseTextFromReply(c.reply), c.text) << c.reply;
}

// --- HTTP against the test server

class HttpAnswers : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the cases can use server_
  // without checking it. The fixture only borrows the pointer and must not delete it.
  void SetUp() override {
    server_ = onlinetest::PlainServer();
    ASSERT_GT(server_->Port(), 0) << server_->Error();
  }
  testsupport::MockServer* server_ = nullptr;
};

TEST_F(HttpAnswers, EachAnswerGivesItsResult) {
  // Two seconds for a stall and a cap of 4 MiB: the 300000 inflated bytes fit under it, the 32 MiB
  // do not. The time limits checked for "/stall" below depend on the first number.
  TestOptions options(2000, size_t(4) << 20);
  const std::string pattern = onlinetest::PatternBytes(300000);
  // A refused status comes back as 0x5000000 plus the status: 404 is 0x194, giving 0x5000194, and
  // the unfollowed redirect gives 0x500012E for 302. The body that came with such a status is
  // still handed over, unlike in a download, which empties its buffer.
  struct Case {
    const char* path;
    bool post;
    uint32_t code;
    const char* answer;  // null: not checked
    bool urlInDetail;
  } cases[] = {
      {"/ok", true, 0, "hello", false},
      {"/ok", false, 0, "hello", false},
      {"/gzip?size=300000", true, 0, nullptr, false},
      {"/gzip-truncated?size=40000", true, err::InvalidData, nullptr, true},
      // 32 MiB of zeros behind a few KB: refused at the cap, not inflated.
      {"/gzip-bomb?mb=32", true, err::NotEnoughMemory, nullptr, true},
      {"/lying-length", true, err::InternetConnectionAborted, nullptr, true},
      // A claim past the cap is refused on its header, before any byte.
      {"/lying-length?claim=1000000000000", true, err::NotEnoughMemory, nullptr, true},
      {"/huge-header?kb=200", true, err::HttpInvalidServerResponse, nullptr, true},
      {"/huge-header?kb=100&lines=100", true, err::HttpInvalidServerResponse, nullptr, true},
      {"/status/404", true, 0x5000194, "status 404", true},
      {"/status/500", true, 0x50001F4, "status 500", true},
      {"/status/503", false, 0x50001F7, "status 503", true},
      // A POST is not sent on to wherever a redirect points.
      {"/redirect?to=/ok", true, 0x500012E, "moved", true},
      {"/redirect?to=/ok", false, 0, "hello", false},
      {"/redirect?to=file:///etc/passwd", false, err::InternetRedirectSchemeChange, nullptr, true},
      {"/redirect?to=ftp://127.0.0.1/x", false, err::InternetRedirectSchemeChange, nullptr, true},
      {"/stall", true, err::InternetTimeout, nullptr, true},
  };
  const size_t mark = server_->Records().size();
  for (const Case& c : cases) {
    const std::string url = server_->Url(c.path);
    const Sent sent = SendTo(url, c.post, "<body/>");
    EXPECT_EQ(sent.code, c.code) << c.path;
    if (c.answer) { EXPECT_EQ(sent.answer, c.answer) << c.path; }
    if (c.urlInDetail) {
      // The detail is the address that was asked for, not the target of a redirect, and it stays
      // empty on success.
      EXPECT_EQ(sent.detail, url) << c.path;
    } else {
      EXPECT_EQ(sent.detail, "") << c.path;
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
    if (std::strcmp(c.path, "/gzip?size=300000") == 0) { EXPECT_TRUE(sent.answer == pattern) << "inflated body"; }
    if (std::strcmp(c.path, "/stall") == 0) {
      EXPECT_GE(sent.milliseconds, 1900) << "the stall timeout, not at once";
      EXPECT_LT(sent.milliseconds, 8000) << "ended by the stall timeout";
    }
  }
  // The text searched for runs past the closing quote of the path, so it matches only records
  // whose path ends in /etc/passwd. The request for the redirect is one such record; a second
  // would mean the target had been asked of this server as well.
  EXPECT_EQ(server_->CountRecords("/etc/passwd\", \"headers\"", mark), 1u) << "the redirect itself only";
}

// An answer announcing more than the cap is refused when its header comes,
// even when the server then says nothing more: the call does not sit out
// the stall timeout. The cap itself is taken.
TEST_F(HttpAnswers, AnAnswerAnnouncingMoreThanTheCapIsRefusedOnItsHeader) {
  constexpr size_t kCap = size_t(4) << 20;
  TestOptions options(60000, kCap);
  // The rows sit on the edges: 4194305 is one byte over the cap and refused, while 4194304 equals
  // it, is let through and then fails as a body cut short. 2147483648 no longer fits a signed
  // 32-bit number, and 18446744073709551615 is the largest 64-bit one, which would read as -1 if
  // taken as signed. In the redirect row the inner query is escaped so that it stays part of the
  // target.
  struct Case {
    const char* path;
    bool post;
    uint32_t code;
  } cases[] = {
      {"/lying-length?stall=1&claim=2147483648", true, err::NotEnoughMemory},
      {"/lying-length?stall=1&claim=2147483648", false, err::NotEnoughMemory},
      {"/lying-length?stall=1&claim=4194305", true, err::NotEnoughMemory},
      {"/lying-length?stall=1&claim=18446744073709551615", true, err::NotEnoughMemory},
      {"/redirect?to=/lying-length%3Fstall%3D1%26claim%3D2147483648", false, err::NotEnoughMemory},
      {"/lying-length?claim=4194304", true, err::InternetConnectionAborted},
  };
  for (const Case& c : cases) {
    const Sent sent = SendTo(server_->Url(c.path), c.post);
    EXPECT_EQ(sent.code, c.code) << c.path;
    // The stall timeout is 60 seconds here, so ending within 30 shows that the header decided the
    // matter and not the clock.
    EXPECT_LT(sent.milliseconds, 30000) << c.path << ": waited for the stall timeout";
  }
  // A download into memory refuses it the same way.
  TextBuffer buffer;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DownloadUrlToBuffer(buffer, server_->Url("/lying-length?stall=1&claim=2147483648")), err::NotEnoughMemory);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(buffer.GetLength(), 0);
  // A download into a file refuses what passes its own limit, and leaves no file.
  const std::string file = testsupport::MakeTempFolder("announced") + "/big.bin";
  const auto fileStart = std::chrono::steady_clock::now();
  // The last argument is this download's own limit of 1000 bytes. Passing it gives FileTooLarge,
  // whereas the cap on answers held in memory gives NotEnoughMemory.
  EXPECT_EQ(DownloadUrlToFile(server_->Url("/lying-length?stall=1&claim=2147483648"), file, nullptr, {}, 1000),
            err::FileTooLarge);
  EXPECT_LT(std::chrono::steady_clock::now() - fileStart, std::chrono::seconds(30));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The first request completes on the connection before the second one stalls on it, so the timeout
// is also proven for a connection that has already served an answer. Each target gets a new
// HttpRequest; only the connection is kept.
TEST_F(HttpAnswers, StallOnAReusedConnectionEndsToo) {
  TestOptions options;
  ErrorInfo error;
  uint32_t secure = 0;
  std::string path;
  auto connection = InternetSession::ConnectUrl(server_->Url("/ok"), secure, path, error);
  ASSERT_NE(connection, nullptr);
  for (const char* target : {"/ok", "/stall"}) {
    HttpRequest request;
    request.Open(*connection, target, kHttpPostFlags);
    TextBuffer answer;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t code = HttpSendAndCheck(answer, request, error, "x", 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, std::string_view(target) == "/ok" ? 0u : err::InternetTimeout) << target;
    EXPECT_LT(took, std::chrono::seconds(8)) << target;
  }
}

TEST_F(HttpAnswers, RequestCarriesOurHeadersAndTheExactBody) {
  std::string body = "<a>\x01\x02";
  // Added on its own because appending a literal stops at its first zero byte. With the 0xFF that
  // follows, the body is neither a C string nor valid UTF-8, so any step that treated it as text
  // would change it.
  body.push_back('\0');
  body += "\xff end";
  const Sent sent = SendTo(server_->Url("/echo?case=headers"), true, body,
                           {{"X-Test", "first"}, {"x-test", "second"}, {"X-Gone", "v"}, {"X-GONE", ""},
                            {"X-Inject", "a\r\nX-Evil: 1"}, {"Content-Type", "text/xml; charset=utf-8"}});
  ASSERT_EQ(sent.code, 0u);
  EXPECT_TRUE(sent.answer == body) << "the body arrives byte for byte";
  const std::vector<std::string> records = server_->Records();
  // The loop does not stop at the first match, so this ends up as the newest record, which is the
  // right one if the case runs more than once on the same server.
  std::string line;
  for (const std::string& record : records)
    if (record.find("/echo?case=headers") != std::string::npos) line = record;
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find("[\"User-Agent\", \"Zarquel/3.0.0.7\"]"), std::string::npos) << line;
  EXPECT_NE(line.find("[\"Accept-Encoding\", \"gzip\"]"), std::string::npos) << line;
  EXPECT_NE(line.find("\"method\": \"POST\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"second\""), std::string::npos) << "replaced whatever the case";
  EXPECT_EQ(line.find("\"first\""), std::string::npos) << line;
  EXPECT_EQ(line.find("X-Gone"), std::string::npos) << "an empty value removes";
  // The bracket and quote in front restrict the search to header names; the same letters may still
  // appear inside the value of X-Inject.
  EXPECT_EQ(line.find("[\"X-Evil\""), std::string::npos) << "no header smuggled in by a line break";
  EXPECT_NE(line.find("[\"Content-Type\", \"text/xml; charset=utf-8\"]"), std::string::npos) << line;
  EXPECT_EQ(line.find("Expect"), std::string::npos) << "no waiting on 100 Continue";
}

TEST_F(HttpAnswers, PathsAreEscapedOnTheRequestLine) {
  struct Case {
    std::u16string path;
    const char* recorded;
  } cases[] = {
      {u"/echo?name=\u00e9t\u00e9 \u4e2d", "/echo?name=%C3%A9t%C3%A9%20%E4%B8%AD"},
      {u"/echo?a=%20b", "/echo?a=%20b"},
      {u"/echo?x=\r\nHost: evil", "/echo?x=%0D%0AHost:%20evil"},
      {u"/echo?q=\"<{|}>\"", "/echo?q=%22%3C%7B%7C%7D%3E%22"},
  };
  for (const Case& c : cases) {
    ErrorInfo error;
    uint32_t secure = 0;
    std::string path;
    auto connection = InternetSession::ConnectUrl(server_->Url("/"), secure, path, error);
    ASSERT_NE(connection, nullptr);
    HttpRequest request;
    ASSERT_TRUE(request.OpenGet(*connection, c.path));
    const size_t mark = server_->Records().size();
    TextBuffer answer;
    EXPECT_EQ(HttpSendAndCheck(answer, request, error, nullptr, 0), 0u) << c.recorded;
    // The closing quote makes the whole path count, so extra characters after the expected ones
    // would fail the case.
    EXPECT_EQ(server_->CountRecords(std::string("\"path\": \"") + c.recorded + "\"", mark), 1u) << c.recorded;
  }
}

TEST_F(HttpAnswers, QueryHeaderMatchesNamesWhateverTheirCase) {
  ErrorInfo error;
  uint32_t secure = 0;
  std::string path;
  auto connection = InternetSession::ConnectUrl(
      server_->Url("/ok?header=X-Error:1002%20InvalidPassword%20Wrong&header=X-TimestampWin32:01DA0B0C0D0E0F1011"),
      secure, path, error);
  ASSERT_NE(connection, nullptr);
  HttpRequest request;
  ASSERT_TRUE(request.Open(*connection, path, kHttpPostFlags));
  EXPECT_EQ(request.QueryHeader("X-Error"), "") << "nothing before the answer";
  TextBuffer answer;
  ASSERT_EQ(request.Send("", 0, error, answer), 0u);
  // The size cuts the value, so "1002 InvalidPassword Wrong" with 4 gives "1002". Names must match
  // in full: "X-Err" finds nothing although "X-Error" is there. The content length of 5 is that of
  // "hello".
  struct Case {
    const char* name;
    size_t size;
    const char* value;
  } cases[] = {
      {"X-Error", 4000, "1002 InvalidPassword Wrong"},
      {"x-error", 4000, "1002 InvalidPassword Wrong"},
      {"X-ERROR", 4, "1002"},
      {"X-Err", 4000, ""},
      {"X-Missing", 4000, ""},
      {"content-length", 4000, "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(request.QueryHeader(c.name, c.size), c.value) << c.name;
  EXPECT_EQ(request.QueryTimestamp(), "01DA0B0C0D0E0F10") << "at most 16 characters";
  EXPECT_EQ(request.GetStatus(), 200);
}

TEST_F(HttpAnswers, BytesSentCountOnlyWhatWasAccepted) {
  // A reference to the live counter, so each later use reads the current value, while the next
  // line takes a copy to subtract. The counter covers the whole session, hence the comparison of
  // differences and not of totals.
  std::atomic<uint64_t>& sent = InternetSession::Counters().bytesSent;
  const uint64_t before = sent;
  EXPECT_EQ(SendTo(server_->Url("/ok"), true, std::string(1234, 'x')).code, 0u);
  EXPECT_EQ(sent - before, 1234u);
  EXPECT_EQ(SendTo(server_->Url("/status/404"), true, std::string(99, 'x')).code, 0x5000194u);
  EXPECT_EQ(sent - before, 1234u) << "a refused body is not counted";
}

// Names under .invalid are reserved and do not resolve. Both addresses are well formed, so
// ConnectUrl accepts them and the failure only shows up when the request is sent, with the address
// as detail.
TEST_F(HttpAnswers, UnreachableServersGiveTheirNumbers) {
  TestOptions options;
  struct Case {
    std::string url;
    uint32_t code;
  } cases[] = {
      {"http://nonexistent.invalid/ws.asmx", err::InternetNameNotResolved},
      {"http://127.0.0.1:" + std::to_string(onlinetest::ClosedPort()) + "/ws.asmx", err::InternetCannotConnect},
  };
  for (const Case& c : cases) {
    const Sent sent = SendTo(c.url, true, "x");
    EXPECT_EQ(sent.code, c.code) << c.url;
    EXPECT_EQ(sent.detail, c.url) << c.url;
  }
}

TEST_F(HttpAnswers, DownloadTakesTheBodyAsSent) {
  TestOptions options;
  struct Case {
    const char* path;
    uint32_t code;
    const char* start;
  } cases[] = {
      {"/ok", 0, "hello"},
      {"/redirect?to=/ok", 0, "hello"},
      {"/gzip?size=1000", 0, "\x1f\x8b"},  // not inflated: a file is kept as it came
      {"/status/404", 0x5000194, ""},
      {"/redirect?to=file:///etc/passwd", err::InternetRedirectSchemeChange, ""},
      {"/stall", err::InternetTimeout, ""},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    // Old content must not outlive the call: after a failure the buffer has to be empty, and a
    // status such as 404 leaves nothing of its page behind.
    buffer.AssignString("old");
    EXPECT_EQ(DownloadUrlToBuffer(buffer, server_->Url(c.path)), c.code) << c.path;
    EXPECT_EQ(AnswerText(buffer).substr(0, std::strlen(c.start)), c.start) << c.path;
    if (c.code) { EXPECT_EQ(buffer.GetLength(), 0) << c.path; }
  }
  TextBuffer buffer;
  EXPECT_EQ(DownloadUrlToBuffer(buffer, "http://nonexistent.invalid/x"), err::InternetNameNotResolved);
  // A file address given directly is an unrecognized scheme, while one reached through a redirect
  // is reported as a scheme change, as in the table above.
  EXPECT_EQ(DownloadUrlToBuffer(buffer, "file:///etc/passwd"), err::InternetUnrecognizedScheme);
}

// --- TLS

class HttpsAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    onlinetest::TlsServer& tls = onlinetest::SecureServer();
    ASSERT_TRUE(tls.why.empty()) << tls.why;
    server_ = &tls.server;
    cert_ = tls.cert;
  }
  // The setting lives outside the fixture, so a certificate left trusted by one case would let the
  // self-signed server be accepted in the next, whatever order they run in.
  void TearDown() override { TrustCertificate(""); }
  // Must be called before the request that should see it. The key is opened and closed within the
  // call, so nothing stays open between cases.
  static void TrustCertificate(const std::string& path) {
    HKEY key = GetSettingsKey(true);
    RegWriteTextUtf8(key, "TrustedCertificates", path.c_str());
    RegCloseKey(key);
  }
  testsupport::MockServer* server_ = nullptr;
  std::string cert_;
};

TEST_F(HttpsAnswers, SelfSignedServerIsRefusedAndNothingIsSent) {
  TestOptions options;
  const size_t mark = server_->Records().size();
  const Sent sent = SendTo(server_->Url("/ok?account=1", true), true, "<Email>a@b.c</Email><Password>pw</Password>");
  EXPECT_EQ(sent.code, err::InternetInvalidCertificate);
  EXPECT_TRUE(err::IsCertificateError(sent.code));
  // The server is shared with the other cases: look for this request only.
  EXPECT_EQ(server_->CountRecords("account=1", mark), 0u) << "no request reached the server, over TLS or in clear";
  EXPECT_EQ(server_->CountRecords("a@b.c", mark), 0u) << "the account was not sent";
  // The failed handshake proves that the client did reach this server, so the empty counts above
  // come from the refusal and not from a connection that was never made.
  EXPECT_GE(server_->CountRecords("tls-handshake-failed", mark), 1u);
}

TEST_F(HttpsAnswers, TrustedCertificateFromTheSettingsIsAccepted) {
  TestOptions options;
  TrustCertificate(cert_);
  const size_t mark = server_->Records().size();
  const Sent sent = SendTo(server_->Url("/ok?trusted=1", true), true, "<x/>");
  EXPECT_EQ(sent.code, 0u);
  EXPECT_EQ(sent.answer, "hello");
  EXPECT_EQ(server_->CountRecords("/ok?trusted=1", mark), 1u);
  // As the web-service client connects: a host and port, https asked for by
  // the request's flags.
  uint32_t error = 0;
  auto byHost = InternetSession::ConnectHost("127.0.0.1:" + std::to_string(server_->Port()), 0, &error);
  ASSERT_NE(byHost, nullptr) << error;
  HttpRequest request;
  // A connection made from a host and port carries no secure flag of its own, so without
  // kInternetFlagSecure here the request would go out as plain http to the TLS port.
  ASSERT_TRUE(request.Open(*byHost, "/ok?byhost=1", kHttpPostFlags | kInternetFlagSecure));
  EXPECT_EQ(request.GetUrl(), server_->Url("/ok?byhost=1", true));
  ErrorInfo info;
  TextBuffer answer;
  EXPECT_EQ(request.Send("x", 1, info, answer), 0u);
  EXPECT_EQ(server_->CountRecords("/ok?byhost=1", mark), 1u);
  // The certificate names 127.0.0.1 only: the same server under another
  // name is refused for the name.
  const Sent renamed = SendTo("https://localhost:" + std::to_string(server_->Port()) + "/ok?renamed=1", true, "x");
  EXPECT_EQ(renamed.code, err::InternetCertNameInvalid);
  EXPECT_EQ(server_->CountRecords("renamed"), 0u);
}

TEST_F(HttpsAnswers, RedirectNeverLeavesTls) {
  TestOptions options;
  // Without this the handshake would fail on the certificate and the redirect would never be seen.
  TrustCertificate(cert_);
  testsupport::MockServer* plain = onlinetest::PlainServer();
  ASSERT_GT(plain->Port(), 0) << plain->Error();
  const std::string target = plain->Url("/ok?downgraded=1");
  const Sent sent = SendTo(server_->Url("/redirect?to=" + target, true), false);
  EXPECT_EQ(sent.code, err::InternetHttpsToHttpOnRedirect);
  EXPECT_EQ(plain->CountRecords("downgraded"), 0u) << "no plain request followed";
  TextBuffer buffer;
  EXPECT_EQ(DownloadUrlToBuffer(buffer, server_->Url("/redirect?to=" + target, true)),
            err::InternetHttpsToHttpOnRedirect);
  EXPECT_EQ(plain->CountRecords("downgraded"), 0u);
}

// --- FTP

class FtpSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ftp_ = &onlinetest::Ftp();
    ASSERT_GT(ftp_->server.Port(), 0) << ftp_->server.Error();
  }
  // The password is a parameter so that the failure case can pass a wrong one. The result is null
  // when the login fails, with the reason in error; the port is read from ftp_, so a case may
  // point that at another server first.
  std::unique_ptr<InternetConnection> Login(const char* password, uint32_t& error) {
    return InternetSession::ConnectFtp("127.0.0.1", static_cast<uint16_t>(ftp_->server.Port()), onlinetest::kFtpUser,
                                       password, &error);
  }
  onlinetest::FtpServer* ftp_ = nullptr;
};

TEST_F(FtpSession, CreateUploadListReadDelete) {
  // A server with machine listings, and one that knows only LIST.
  for (bool oldListing : {false, true}) {
    SCOPED_TRACE(oldListing ? "LIST only" : "machine listing");
    ftp_ = &onlinetest::Ftp(oldListing);
    ASSERT_GT(ftp_->server.Port(), 0) << ftp_->server.Error();
    TestOptions options;
    uint32_t error = 99;
    auto connection = Login(onlinetest::kFtpPassword, error);
    ASSERT_NE(connection, nullptr) << error;
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(connection->GetKind(), InternetConnection::Kind::Ftp);
    // A folder of its own each time the case runs on the shared server.
    static int runs = 0;
    const std::string folder = "Family tree " + std::to_string(++runs);
    const std::u16string wideFolder = Utf8ToU16(folder);
    ASSERT_EQ(FtpCreateDirectory(*connection, std::u16string_view(wideFolder)), 0u);
    std::string text;
    EXPECT_EQ(FtpCreateDirectory(*connection, std::string_view(folder)), err::InternetExtendedError);
    EXPECT_EQ(InternetSession::GetLastResponseText(text), err::InternetExtendedError);
    EXPECT_FALSE(text.empty()) << "the server's reason for refusing";

    // The page holds non-ASCII bytes and ends in a zero byte, so the size, counter and download
    // checks below fail if the transfer stops at a terminator or converts the content.
    std::string page = "<html>\xc3\xa9t\xc3\xa9</html>";
    page.push_back('\0');
    const uint64_t before = InternetSession::Counters().bytesSent;
    const std::string index = folder + "/index.html";
    ASSERT_EQ(FtpUploadBuffer(*connection, std::string_view(index), page.data(), page.size()), 0u);
    EXPECT_EQ(InternetSession::Counters().bytesSent - before, page.size());
    ASSERT_EQ(FtpUploadBuffer(*connection, std::u16string_view(wideFolder + u"/\u00e9t\u00e9.txt"), "x", 1), 0u);

    // A pattern with a wildcard lists the inside of the folder; the bare folder name finds the
    // folder itself, as an entry with the 0x10 bit set. A pattern that matches nothing gives a
    // null handle and NoMoreFiles.
    struct Case {
      std::string pattern;
      std::vector<std::string> names;
    } cases[] = {
        {folder + "/*.html", {"index.html"}},
        {folder + "/*.*", {"index.html", "\xc3\xa9t\xc3\xa9.txt"}},
        {folder, {folder}},
        {folder + "/*.gif", {}},
    };
    for (const Case& c : cases) {
      PosixFindEntry entry;
      uint32_t findError = 99;
      std::vector<std::string> names;
      auto find = FtpFindFirstFile(*connection, std::string_view(c.pattern), entry, &findError);
      if (find) {
        // The first entry is already filled in by FtpFindFirstFile, so it has to be handled before
        // asking for the next; a plain while loop would lose it.
        do {
          names.push_back(entry.name);
          if (entry.name == "index.html") { EXPECT_EQ(entry.size, page.size()); }
          if (entry.name == folder) { EXPECT_EQ(entry.attributes & 0x10, 0x10u); }
        } while (FtpFindNextFile(*find, entry));
        EXPECT_EQ(findError, 0u) << c.pattern;
      } else {
        EXPECT_EQ(findError, err::NoMoreFiles) << c.pattern;
      }
      // The server may list in any order, so both sides are sorted before they are compared.
      std::sort(names.begin(), names.end());
      std::vector<std::string> expected = c.names;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names, expected) << c.pattern;
    }

    TextBuffer back;
    ASSERT_EQ(FtpDownloadBuffer(*connection, std::string_view(index), back), 0u);
    EXPECT_TRUE(AnswerText(back) == page);
    EXPECT_EQ(FtpDeleteFile(*connection, std::string_view(index)), 0u);
    PosixFindEntry entry;
    uint32_t findError = 0;
    EXPECT_EQ(FtpFindFirstFile(*connection, std::string_view(folder + "/*.html"), entry, &findError), nullptr);
    EXPECT_EQ(findError, err::NoMoreFiles);
    EXPECT_NE(FtpDeleteFile(*connection, std::string_view(index)), 0u) << "gone already";
  }
}

TEST_F(FtpSession, HostileNamesAreRefusedBeforeAnythingIsSent) {
  TestOptions options;
  uint32_t error = 0;
  auto connection = Login(onlinetest::kFtpPassword, error);
  ASSERT_NE(connection, nullptr) << error;
  // A line break would end the command and start one of the server's own.
  const std::string_view names[] = {"a\r\nDELE victim", "b\nRMD x", std::string_view("c\0d", 3), ""};
  // The third name is built with an explicit length of 3 because its zero byte would otherwise end
  // it at "c". The empty name is refused as well, and all three calls give the same InvalidName.
  for (std::string_view name : names) {
    EXPECT_EQ(FtpCreateDirectory(*connection, name), err::InvalidName);
    EXPECT_EQ(FtpDeleteFile(*connection, name), err::InvalidName);
    EXPECT_EQ(FtpUploadBuffer(*connection, name, "x", 1), err::InvalidName);
  }
  HttpRequest request;
  EXPECT_FALSE(request.Open(*connection, "/x", kHttpPostFlags)) << "an FTP connection takes no HTTP request";
}

// The text follows the last failure whichever side it came from: a refused login gives the
// server's own words, and where no server answered a built-in sentence takes their place.
// GetLastResponseText also returns that failure's code, so it must be asked before another call
// replaces it.
TEST_F(FtpSession, LoginFailuresSayWhy) {
  TestOptions options;
  uint32_t error = 0;
  EXPECT_EQ(Login("wrong", error), nullptr);
  EXPECT_EQ(error, err::InternetIncorrectPassword);
  std::string text;
  EXPECT_EQ(InternetSession::GetLastResponseText(text), err::InternetIncorrectPassword);
  EXPECT_EQ(text, "Authentication failed") << "the server's own words";

  EXPECT_EQ(InternetSession::ConnectFtp("127.0.0.1", static_cast<uint16_t>(onlinetest::ClosedPort()), "u", "p", &error),
            nullptr);
  EXPECT_EQ(error, err::InternetCannotConnect);
  EXPECT_EQ(InternetSession::GetLastResponseText(text), err::InternetCannotConnect);
  EXPECT_EQ(text, "The attempt to connect to the server failed; verify the server name and port number");
}
