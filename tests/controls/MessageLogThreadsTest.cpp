// Four threads write to the Message Log while its window shows: the window
// ends with every line whole and each thread's lines in their order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "controls/EditW.h"
#include "controls/MessageLogWindow.h"
#include "controls/WindowHandle.h"
#include "foundation/services/MessageLog.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

class MessageLogThreads : public testsupport::WindowTest {};

TEST_F(MessageLogThreads, FourWritersLeaveEveryLineWholeAndInOrder) {
  constexpr int kThreads = 4;
  constexpr int kLines = 1000;
  GetMessageLogEdit()->Clear();
  CreateMessageLogWindow();
  ShowMessageLog();
  PumpEvents(30);

  std::atomic<int> finished{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t, &finished] {
      for (int i = 0; i < kLines; ++i) {
        MessageLogPrintf(1 + t, "thread %d line %d\r\n", t, i);
      }
      ++finished;
    });
  }
  // The main thread keeps the window going while they write.
  while (finished.load() < kThreads) PumpEvents(5);
  for (std::thread& w : writers) w.join();
  PumpEvents(100);

  const std::string shown = GetMessageLogControl()->GetValue().utf8_string();
  std::vector<int> next(kThreads, 0);
  int lines = 0;
  size_t start = 0;
  while (start < shown.size()) {
    const size_t end = shown.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line is whole";
    const std::string line = shown.substr(start, end - start);
    start = end + 1;
    ++lines;
    int t = -1, i = -1, used = 0;
    // A line in which two writers met would not read back whole.
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d%n", &t, &i, &used), 2) << line;
    ASSERT_EQ(static_cast<size_t>(used), line.size()) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t << " out of order";
    next[static_cast<size_t>(t)] = i + 1;
  }
  EXPECT_EQ(lines, kThreads * kLines);
  EXPECT_EQ(FromWxString(GetMessageLogControl()->GetValue()).size() + kThreads * kLines,
            GetMessageLogEdit()->Text().size())
      << "the window shows the log, carriage returns aside";
  HideMessageLog();
  GetMessageLogEdit()->Clear();
  PumpEvents(20);
}

}  // namespace
