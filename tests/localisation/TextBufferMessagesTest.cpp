// A file error shown to the user: the foundation's text buffer reports a
// failed save in a message box; the language layer gives the English text
// that names the file.

#include "foundation/text/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "support/TestSupport.h"

namespace {

TEST(TextBufferFiles, SaveToFileReportErrorShowsTheFileError) {
  testsupport::TempDir dir;
  std::vector<std::u16string> shown;
  MessageBoxSink previous = SetMessageBoxSink([&](uint32_t, const std::u16string& text) {
    shown.push_back(text);
    return IDOK;
  });
  TextBuffer b;
  b.AssignString("data");
  EXPECT_EQ(b.SaveToFileReportError((dir / "ok.txt").c_str()), 0u);
  EXPECT_TRUE(shown.empty());
  testsupport::WriteFile(dir / "plain", "x");
  std::string bad = dir / "plain/below.txt";
  EXPECT_EQ(b.SaveToFileReportError(bad.c_str()), 3u | 0x8000000u);
  ASSERT_EQ(shown.size(), 1u);
  std::string text = U16ToUtf8(shown[0]);
  EXPECT_NE(text.find(bad), std::string::npos) << text;
  EXPECT_NE(text.find(err::DescribeError(3)), std::string::npos) << text;
  SetMessageBoxSink(previous);
}

}  // namespace
