// Web addresses fetched into the user's downloads folder: the local name
// comes from the address alone, only http and https are fetched, and what a
// hostile server answers (an error, a redirect loop or to a file, a body
// past the cap, nothing at all) leaves no file behind.

#include "online/UrlCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services/MD5.h"
#include "online/InternetSession.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"
#include "support/MockServer.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

namespace fs = std::filesystem;

std::string Md5Hex(const std::string& text) {
  uint8_t digest[16];
  Md5OfBuffer(digest, text.data(), text.size());
  char hex[33];
  Md5ToHexLower(hex, digest);
  return hex;
}

TEST(UrlCacheNames, AddressesAreSentEncodedAndNamedByTheirDigest) {
  const struct {
    std::u16string url;
    const char* wire;  // null: refused
    const char* extension;
  } cases[] = {
      {u"http://h/a/photo.JPG", "http://h/a/photo.JPG", ".jpg"},
      {u"https://h/p.png?size=3&x=.exe", "https://h/p.png?size=3&x=.exe", ".png"},
      {u"http://h/ph oto \u00e9.gif#part", "http://h/ph%20oto%20%C3%A9.gif", ".gif"},
      {u"http://h/a\"<b>`{|}\\^.tif", "http://h/a%22%3Cb%3E%60%7B%7C%7D%5C%5E.tif", ".tif"},
      // No extension of a sound form: the digest alone.
      {u"http://h/", "http://h/", ""},
      {u"http://h", "http://h", ""},
      {u"http://h/x.", "http://h/x.", ""},
      {u"http://h/x.verylongext", "http://h/x.verylongext", ""},
      {u"http://h/x.j-g", "http://h/x.j-g", ""},
      {u"http://h/../../etc/passwd", "http://h/../../etc/passwd", ""},
      {u"http://h/x.php/..", "http://h/x.php/..", ""},
      // A line break would smuggle a header into the request.
      {u"http://h/a.jpg\r\nX-Evil: 1", nullptr, ""},
      {std::u16string(u"http://h/a\0b.jpg", 16), nullptr, ""},
      {u"http://h/a\x7f.jpg", nullptr, ""},
  };
  for (const auto& c : cases) {
    std::string wire;
    const bool ok = NormaliseDownloadUrl(c.url, wire);
    ASSERT_EQ(ok, c.wire != nullptr) << wire;
    if (!ok) continue;
    EXPECT_EQ(wire, c.wire);
    const std::string name = UrlCacheName(wire);
    EXPECT_EQ(name, Md5Hex(wire) + c.extension) << wire;
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
}

class UrlCache : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    m_saved = cache ? std::optional<std::string>(cache) : std::nullopt;
    setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    downloads = dir.path() + "/cache/zarquel/downloads";
  }
  void TearDown() override {
    if (m_saved) setenv("XDG_CACHE_HOME", m_saved->c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
  }
  static testsupport::MockServer& Server() { return onlinetest::DownloadServer(); }
  std::vector<std::string> Downloads() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(downloads, ec)) names.push_back(entry.path().filename().string());
    return names;
  }

  testsupport::TempDir dir;
  std::string downloads;

 private:
  std::optional<std::string> m_saved;
};

TEST_F(UrlCache, HostileAnswersAndAddressesLeaveNoFile) {
  testsupport::MockServer& server = Server();
  ASSERT_GT(server.Port(), 0) << server.Error();
  // A 2 MiB cap, and a stall ended in a second.
  onlinetest::TestOptions options(1000, size_t(2) << 20);
  const std::string base = server.Url("");
  const struct {
    const char* what;
    std::string url;
    uint32_t result;
    bool requested;  // the server saw a request
  } cases[] = {
      {"missing", base + "/status/404", err::FromHttpStatus(404), true},
      {"redirect loop", base + "/loop/a.jpg", err::HttpRedirectFailed, true},
      {"redirect to a file", base + "/redirect?to=file:///etc/passwd", err::InternetRedirectSchemeChange, true},
      {"past the cap", base + "/file/huge.jpg?size=3000000", err::FileTooLarge, true},
      {"stalled", base + "/stall", err::InternetTimeout, true},
      {"file scheme", "file:///etc/passwd", err::InternetUnrecognizedScheme, false},
      {"ftp scheme", "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a.jpg", err::InternetUnrecognizedScheme,
       false},
      {"no scheme", "/etc/passwd", err::InternetUnrecognizedScheme, false},
      {"line break", base + "/file/a.jpg\r\nX-Evil: 1", err::InvalidName, false},
  };
  for (const auto& c : cases) {
    const size_t before = server.Records().size();
    std::string local = "left over";
    const std::u16string url(c.url.begin(), c.url.end());
    EXPECT_EQ(DownloadUrlToCache(url, local, nullptr), c.result) << c.what;
    EXPECT_EQ(local, "") << c.what;
    EXPECT_EQ(server.Records().size() > before, c.requested) << c.what;
    EXPECT_EQ(Downloads(), std::vector<std::string>()) << c.what;
  }
}

TEST_F(UrlCache, DownloadArrivesWholeUnderTheAddresssNameAndReplacesAnOlderCopy) {
  testsupport::MockServer& server = Server();
  ASSERT_GT(server.Port(), 0) << server.Error();
  onlinetest::TestOptions options(3000, size_t(2) << 20);
  const std::u16string port = std::u16string(u":") + [&] {
    const std::string p = std::to_string(server.Port());
    return std::u16string(p.begin(), p.end());
  }();
  // Odd characters travel encoded; the name is the digest's, whatever the
  // server or the address's path say.
  const std::u16string url = u"http://127.0.0.1" + port + u"/file/Ph oto \u00e9.JPG?size=5000";
  std::string local;
  const size_t before = server.Records().size();
  ASSERT_EQ(DownloadUrlToCache(url, local), 0u);
  std::string wire;
  ASSERT_TRUE(NormaliseDownloadUrl(url, wire));
  EXPECT_EQ(local, downloads + "/" + Md5Hex(wire) + ".jpg");
  EXPECT_EQ(testsupport::ReadFile(local).size(), 5000u);
  EXPECT_EQ(server.CountRecords("/file/Ph%20oto%20%C3%A9.JPG?size=5000", before), 1u);
  // Exactly the cap passes; the same address again replaces the copy.
  const std::u16string capped = u"http://127.0.0.1" + port + u"/file/Ph oto \u00e9.JPG?size=2097152";
  std::string again;
  ASSERT_EQ(DownloadUrlToCache(capped, again), 0u);
  EXPECT_EQ(testsupport::ReadFile(again).size(), size_t(2) << 20);
  EXPECT_EQ(Downloads().size(), 2u);  // two addresses, two files, nothing half-written
  // A failed download of the same address leaves the older copy as it was.
  onlinetest::TestOptions smaller(3000, 1000);
  std::string none;
  EXPECT_EQ(DownloadUrlToCache(url, none), err::FileTooLarge);
  EXPECT_EQ(none, "");
  EXPECT_EQ(testsupport::ReadFile(local).size(), 5000u);
  EXPECT_EQ(Downloads().size(), 2u);
}

}  // namespace
