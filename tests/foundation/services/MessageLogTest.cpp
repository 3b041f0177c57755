#include "foundation/services/MessageLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/DeveloperReports.h"

namespace {

TEST(MessageLogTest, KindsChooseColoursAndFormatsContinue) {
  LogControl log;
  LogAppendKind(&log, 2, u"loaded\r\n");
  LogAppendKind(&log, 6, u"failed");
  LogAppendText(&log, kLogKeepFormat, u" again");
  LogAppendNewLine(&log);
  LogAppendText(&log, 0x123456, u"custom");
  const std::vector<LogRun> expected = {
      {0x8000, false, u"loaded\r\n"},
      {0xFF, true, u"failed again\r\n"},
      {0x123456, false, u"custom"},
  };
  EXPECT_EQ(log.Runs(), expected);
  EXPECT_EQ(log.Text(), u"loaded\r\nfailed again\r\ncustom");

  const struct {
    int32_t kind;
    int32_t colour;
  } kinds[] = {{1, 0x404040}, {2, 0x8000}, {3, 0xC40000}, {4, 0x60FF}, {5, 0x80000C4},
               {6, 0x80000FF}, {7, 0x80000FF}, {0, 0}, {8, 0}, {-3, 0}};
  for (const auto& k : kinds) EXPECT_EQ(LogColourOfKind(k.kind), k.colour) << k.kind;

  LogControl fresh;
  LogAppendText(&fresh, kLogKeepFormat, u"plain");
  EXPECT_EQ(fresh.Runs(), (std::vector<LogRun>{{0, false, u"plain"}}));
  EXPECT_EQ(LogAppendText(nullptr, 0, u"x"), 0);
  EXPECT_EQ(LogSetText(&fresh, 0x10, u"new"), 3);
  EXPECT_EQ(fresh.Text(), u"new");
}

TEST(MessageLogTest, TrimRule) {
  LogControl log;
  log.SetTrimLimit(32000);
  LogAppendKind(&log, 2, std::u16string(20000, u'a').c_str());
  LogAppendKind(&log, 3, std::u16string(20000, u'b').c_str());
  const uint64_t before = log.Revision();
  EXPECT_EQ(LogAppendText(&log, 0, u""), 0);
  EXPECT_EQ(log.Length(), 40000) << "an empty text neither appends nor trims";
  EXPECT_EQ(log.Revision(), before);

  LogAppendKind(&log, 4, u"end");
  const std::u16string text = log.Text();
  EXPECT_EQ(text.substr(0, 5), u"[...]");
  EXPECT_EQ(text.size(), 40000u - 8000u + 5u + 3u) << "the first quarter of the limit gave way";
  EXPECT_EQ(text.substr(5, 12000), std::u16string(12000, u'a'));
  const auto runs = log.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].colour, 0x8000u) << "the mark takes the format of what it replaced";
  EXPECT_EQ(runs[2].text, u"end");

  // A quarter that covers whole runs removes them.
  LogControl small;
  small.SetTrimLimit(8);
  LogAppendKind(&small, 2, u"ab");
  LogAppendKind(&small, 3, u"cdefgh");
  LogAppendKind(&small, 4, u"ij");
  LogAppendKind(&small, 5, u"k");
  EXPECT_EQ(small.Text(), u"[...]cdefghijk");
  small.SetTrimLimit(0);
  LogAppendKind(&small, 5, std::u16string(100, u'z').c_str());
  EXPECT_EQ(small.Length(), 114) << "no limit, no trimming";
}

TEST(MessageLogTest, PrintfWithTypedArguments) {
  LogControl log;
  const std::u16string expected = u"Unable to find root node named <Zarquel\u00E9>\n";
  EXPECT_EQ(LogPrintf(&log, 5, "Unable to find root node named <#U>\n", "Zarquel\xC3\xA9"),
            static_cast<int32_t>(expected.size()));
  EXPECT_EQ(log.Text(), expected);
  EXPECT_EQ(log.Runs().back().colour, 0xC4u);
  EXPECT_TRUE(log.Runs().back().bold);

  log.Clear();
  EXPECT_GT(LogPrintfColor(&log, 0x8000, "#W: %d of %d", u"Rows", 3, 10), 0);
  EXPECT_EQ(log.Text(), u"Rows: 3 of 10");

  log.Clear();
  testsupport::RecordedDeveloperReports reports;
  const int32_t bad = LogPrintf(&log, 4, "line %d in #U", "not a number", "file");
  EXPECT_LT(bad, 0) << "a directive that does not match its argument";
  EXPECT_EQ(log.Text(), u"line ");
  EXPECT_EQ(reports.Take().size(), 1u);
}

TEST(MessageLogTest, TheMessageLog) {
  LogControl* messageLog = GetMessageLogEdit();
  ASSERT_NE(messageLog, nullptr);
  EXPECT_EQ(messageLog, GetMessageLogEdit());
  messageLog->Clear();
  std::vector<bool> shown;
  SetMessageLogVisibilityObserver([&](bool visible) { shown.push_back(visible); });
  MessageLogPrintf(2, "#A %d", "opened", 1);
  MessageLogAppendTab();
  MessageLogAppendKind(5, u"error");
  MessageLogAppendNewLine();
  EXPECT_EQ(messageLog->Text(), u"opened 1\terror\r\n");
  EXPECT_FALSE(IsMessageLogVisible());
  LogControl other;
  ShowMessageLogIfLog(&other);
  EXPECT_FALSE(IsMessageLogVisible());
  ShowMessageLogIfLog(messageLog);
  EXPECT_TRUE(IsMessageLogVisible());
  HideMessageLog();
  EXPECT_FALSE(IsMessageLogVisible());
  ShowMessageLog();
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(messageLog->Text(), u"opened 1\terror\r\n") << "hiding keeps the lines";
  SetMessageLogVisibilityObserver(nullptr);
  HideMessageLog();
  messageLog->Clear();
}

TEST(MessageLogTest, WritersOnSeveralThreads) {
  LogControl log;
  std::atomic<int> changes{0};
  log.SetChangeObserver([&] { ++changes; });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) LogPrintf(&log, 1 + t, "#A%d;", "w", t);
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(log.Length(), 4 * 200 * 3);
  EXPECT_EQ(changes.load(), 800);
}

}  // namespace
