/*
 * Connecting, fetching and downloading report failure while no service is installed, whereas the
 * URL check works from the text alone.
 */
#include "foundation/services/OnlineServices.h"

#include <gtest/gtest.h>

#include "foundation/text/TextBuffer.h"

namespace {

TEST(OnlineServicesTest, NotAvailableUntilInstalled) {
  EXPECT_EQ(FtpConnect("host", "u", "p", 21), 0u);
  EXPECT_FALSE(FetchAttachment(u"a.jpg"));
  TextBuffer path;
  EXPECT_FALSE(DownloadUrlToCacheFile(u"http://x/y.png", path));
  EXPECT_TRUE(IsUrlW(u"http://example.com/a.png"));
  EXPECT_TRUE(IsUrlW(u"ftp://host/file"));
  // A colon with two slashes isn't enough, since a drive letter is no scheme.
  EXPECT_FALSE(IsUrlW(u"C://not/a/url"));
  EXPECT_FALSE(IsUrlW(u"C:\\Pictures\\a.jpg"));
  EXPECT_FALSE(IsUrlW(u"mailto:someone"));
  EXPECT_FALSE(IsUrlW(nullptr));
}

}  // namespace
