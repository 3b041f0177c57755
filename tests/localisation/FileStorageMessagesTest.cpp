// A publishing root that cannot be made: the foundation's file storage
// refuses it and logs why; the language layer gives the English text.

#include "foundation/storage/FileStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/text/Unicode.h"
#include "support/FolderStorage.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderStorage;
using testsupport::Put;
using testsupport::ReadFile;
using testsupport::W;

TEST_F(FolderStorage, PublishingRootsAreCheckedAndMade) {
  CFileStorage s;
  s.SetLog(&m_log);
  EXPECT_EQ(s.PublishReportBegin(u"C:", "t", "n", "skin", "1"), 161u);
  EXPECT_EQ(s.PublishReportBegin(u"/a", "t", "n", "skin", "1"), 161u);
  // Two missing levels below an existing folder are both made.
  std::u16string root = W(m_dir.path() + "/one/two/");
  ASSERT_EQ(s.PublishReportBegin(root.c_str(), "t", "n", "skin", "1"), 0u);
  EXPECT_TRUE(fs::is_directory(m_dir / "one/two"));
  EXPECT_EQ(s.GetMode(), kStorageFolder);
  ASSERT_EQ(Put(s, "index.html", "x"), 0u);
  EXPECT_EQ(ReadFile(m_dir / "one/two/index.html"), "x");
  // A drive-letter root names nothing here: refused and logged.
  EXPECT_EQ(s.PublishReportBegin(u"C:\\Reports\\Family", "t", "n", "skin", "1"), 161u);
  std::string log = U16ToUtf8(m_log.Text());
  EXPECT_NE(log.find("Unable to create directory 'C:\\Reports\\Family'."), std::string::npos) << log;
}

}  // namespace
