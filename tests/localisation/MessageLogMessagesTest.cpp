// A message printed to a log: the foundation's log writes it on a line of its
// own, the language layer gives its English text.

#include "foundation/services/MessageLog.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/services/Messages.h"

namespace {

TEST(MessageLogTest, PrintMessageOnALineOfItsOwn) {
  LogControl log;
  const int32_t n = LogPrintMessage(&log, 3, MSG_FILE_ERROR_WRITE, 0x41, "/tmp/out.zql");
  EXPECT_GT(n, 0);
  const std::u16string text = log.Text();
  EXPECT_EQ(text.back(), u'\n') << "a line of its own";
  EXPECT_NE(text.find(u"/tmp/out.zql"), std::u16string::npos);
  EXPECT_EQ(LogAppendUtf8Line(&log, 0, "caf\xC3\xA9"), 6);
  EXPECT_EQ(log.Text().substr(text.size()), u"caf\u00E9\r\n");
}

}  // namespace
