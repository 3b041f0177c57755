// Two downloads of one web address at once (two report runs, or a run and
// the picture loader): each ends whole, and the cache holds one whole copy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/UrlCache.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

TEST(UrlCacheThreads, TwoDownloadsOfOneAddressAtOnceEachEndWhole) {
  testsupport::MockServer& server = onlinetest::DownloadServer();
  ASSERT_GT(server.Port(), 0) << server.Error();
  onlinetest::TestOptions options(5000);
  testsupport::TempDir dir;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> saved = cache ? std::optional<std::string>(cache) : std::nullopt;
  setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
  // Ten pieces 10 ms apart: the two transfers overlap.
  const std::string url = server.Url("/drip/same.jpg?size=200000&piece=20000&ms=10");
  const std::u16string wide(url.begin(), url.end());
  uint32_t results[2] = {99, 99};
  std::string paths[2];
  std::thread other([&] { results[1] = DownloadUrlToCache(wide, paths[1]); });
  results[0] = DownloadUrlToCache(wide, paths[0]);
  other.join();
  if (saved) setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(results[0], 0u);
  EXPECT_EQ(results[1], 0u);
  EXPECT_EQ(paths[0], paths[1]);
  std::string expected;
  const std::string line = "Zarquel setup bytes 0123456789 abcdefghijklmnopqrstuvwxyz\n";
  while (expected.size() < 200000) expected += line;
  expected.resize(200000);
  EXPECT_TRUE(testsupport::ReadFile(paths[0]) == expected);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/zarquel/downloads"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 1u);
}

}  // namespace
