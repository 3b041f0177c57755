/*
 * Text goes into a LogControl through the free append functions and is read back three ways: as
 * runs of colour, bold and text, as one plain string, and as the changes since an earlier
 * position. The trimming tests depend on the order of appends, because the limit is checked
 * against what the log already holds when the next text arrives. A small mirror replays the
 * reported changes to show that they suffice to follow the log. The tests of the shared message
 * log clear it before and after use, since its lines outlive a test.
 */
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
  // Keeping the format extends the run before it, so "failed", " again" and the line break come
  // back as one bold run and not three.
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

  // Kinds 5 to 7 carry the bit 0x8000000 above the colour. In a run that bit comes back as bold,
  // so kind 6 with 0x80000FF gives colour 0xFF and bold true. Kinds outside 1 to 7 give 0.
  const struct {
    int32_t kind;
    int32_t colour;
  } kinds[] = {{1, 0x404040}, {2, 0x8000}, {3, 0xC40000}, {4, 0x60FF}, {5, 0x80000C4},
               {6, 0x80000FF}, {7, 0x80000FF}, {0, 0}, {8, 0}, {-3, 0}};
  for (const auto& k : kinds) EXPECT_EQ(LogColourOfKind(k.kind), k.colour) << k.kind;

  // With no earlier text there is no format to keep, and the run gets colour 0 without bold.
  LogControl fresh;
  LogAppendText(&fresh, kLogKeepFormat, u"plain");
  EXPECT_EQ(fresh.Runs(), (std::vector<LogRun>{{0, false, u"plain"}}));
  EXPECT_EQ(LogAppendText(nullptr, 0, u"x"), 0);
  // Setting replaces all the text held and returns the length of the new text, here 3.
  EXPECT_EQ(LogSetText(&fresh, 0x10, u"new"), 3);
  EXPECT_EQ(fresh.Text(), u"new");
}

TEST(MessageLogTest, TrimRule) {
  LogControl log;
  log.SetTrimLimit(32000);
  // The second append finds 20000 characters, below the limit of 32000, so nothing is cut and the
  // log may grow to 40000.
  LogAppendKind(&log, 2, std::u16string(20000, u'a').c_str());
  LogAppendKind(&log, 3, std::u16string(20000, u'b').c_str());
  const uint64_t before = log.Revision();
  EXPECT_EQ(LogAppendText(&log, 0, u""), 0);
  EXPECT_EQ(log.Length(), 40000) << "an empty text neither appends nor trims";
  EXPECT_EQ(log.Revision(), before);

  // Now 40000 characters are over the limit. A quarter of it, 8000, goes from the front, the
  // five-character mark takes its place, and then "end" is added: 32008 in all.
  LogAppendKind(&log, 4, u"end");
  const std::u16string text = log.Text();
  EXPECT_EQ(text.substr(0, 5), u"[...]");
  EXPECT_EQ(text.size(), 40000u - 8000u + 5u + 3u) << "the first quarter of the limit gave way";
  // All 8000 characters came out of the first run, which keeps 20000 - 8000 = 12000 of its own.
  EXPECT_EQ(text.substr(5, 12000), std::u16string(12000, u'a'));
  const auto runs = log.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].colour, 0x8000u) << "the mark takes the format of what it replaced";
  EXPECT_EQ(runs[2].text, u"end");

  // A quarter that covers whole runs removes them.
  LogControl small;
  // A log exactly at its limit is not cut. "ab" and "cdefgh" make 8, so "ij" still goes in
  // untrimmed and makes 10. Only "k" finds the log over the limit and removes a quarter, 2
  // characters, which is the whole run "ab".
  small.SetTrimLimit(8);
  LogAppendKind(&small, 2, u"ab");
  LogAppendKind(&small, 3, u"cdefgh");
  LogAppendKind(&small, 4, u"ij");
  LogAppendKind(&small, 5, u"k");
  EXPECT_EQ(small.Text(), u"[...]cdefghijk");
  small.SetTrimLimit(0);
  LogAppendKind(&small, 5, std::u16string(100, u'z').c_str());
  // The 14 characters left by the earlier cut, mark included, plus the 100 new ones.
  EXPECT_EQ(small.Length(), 114) << "no limit, no trimming";
}

TEST(MessageLogTest, OneLongAppendIsBroughtBackUnderTheLimitByTheNextCut) {
  LogControl log;
  log.SetTrimLimit(1000);
  LogAppendKind(&log, 2, std::u16string(5000, u'a').c_str());
  EXPECT_EQ(log.Length(), 5000) << "text is never refused";
  LogAppendKind(&log, 3, u"b");
  // Removing only a quarter of the limit would leave 4750 characters, still far over 1000. The cut
  // goes deeper here and leaves 1000 - 250 = 750 of the old text.
  EXPECT_EQ(log.Text(), u"[...]" + std::u16string(750, u'a') + u"b") << "the last three quarters of the limit stay";
  // The kinds change with each append, so the cuts meet runs of differing formats.
  for (int i = 0; i < 200; ++i) LogAppendKind(&log, 1 + i % 6, std::u16string(97, u'x').c_str());
  // Since cutting comes before appending, the log can exceed its limit by the latest append, 97,
  // and the mark, 5.
  EXPECT_LE(log.Length(), 1000 + 97 + 5);
  EXPECT_EQ(log.Text().substr(0, 5), u"[...]") << "the mark is never cut in half";
  // A later cut takes the previous mark away with the old text, so marks don't pile up.
  EXPECT_EQ(log.Text().find(u"[...]", 1), std::u16string::npos);
}

// A window's mirror of a log, kept up to date only from the changes: shown
// characters without carriage returns, surrogate pairs as one.
std::u32string Shown(std::u16string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A line break counts as one shown character, the line feed. The cut counts that the mirror
    // applies use the same measure.
    if (c == U'\r') continue;
    // For U+1F333 the pair is D83C DF33: 0x3C shifted left by 10 is 0xF000, the low half adds
    // 0x333, and with 0x10000 the sum is 0x1F333. The low half is consumed here by the increment.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

struct Mirror {
  std::u32string text;
  std::vector<uint32_t> colours;  // one per character
  LogPosition at;
  int refills = 0;
  // The order matters: a cut is counted from the front of the text as it was at the last update,
  // so it must be applied before the new runs are added. The position is stored last because the
  // cut test compares against the old one.
  void Apply(const LogUpdate& u) {
    if (u.refill) {
      ++refills;
      text.clear();
      colours.clear();
    }
    // The mark and the start are compared as well as the count, so a cut that reports no shown
    // characters still brings in the mark. After a refill the branch does nothing, and the
    // appended runs alone supply the text.
    if (u.cutChars > 0 || u.now.marked != at.marked || u.now.start != at.start) {
      if (!u.refill) {
        // Erasing past the end of the colours would be undefined, so a count that is too large
        // ends Apply here.
        ASSERT_LE(static_cast<size_t>(u.cutChars), text.size());
        // The mark is inserted again after each cut, so the count has to cover an older mark at
        // the front too.
        text.erase(0, static_cast<size_t>(u.cutChars));
        colours.erase(colours.begin(), colours.begin() + u.cutChars);
        text.insert(0, U"[...]");
        colours.insert(colours.begin(), 5, u.mark.colour);
      }
    }
    for (const LogRun& run : u.appended) {
      const std::u32string add = Shown(run.text);
      text += add;
      colours.insert(colours.end(), add.size(), run.colour);
    }
    at = u.now;
  }
};

TEST(MessageLogTest, AWindowKeepsUpFromTheChangesAlone) {
  LogControl log;
  log.SetTrimLimit(1000);
  Mirror mirror;
  mirror.Apply(log.ChangesSince(mirror.at));
  uint32_t seed = 7;
  // A fixed seed makes each run of the test produce the same lines. The comma expression first
  // advances the seed, then returns 16 of its middle bits.
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 8) & 0xFFFF; };
  for (int step = 0; step < 3000; ++step) {
    std::u16string line;
    const int length = 1 + static_cast<int>(next() % 40);
    for (int i = 0; i < length; ++i) {
      // The mix covers the cases where stored units and shown characters differ: a line break and
      // a surrogate pair are each two units but one shown character.
      switch (next() % 8) {
        case 0: line += u"\r\n"; break;
        case 1: line += u"\U0001F333"; break;
        case 2: line += u"\u05D0"; break;
        default: line += static_cast<char16_t>(u'a' + next() % 26);
      }
    }
    LogAppendKind(&log, 1 + static_cast<int>(next() % 7), line.c_str());
    if (step % 500 == 499) log.Clear();
    // Updating at every third step makes the mirror digest several appends at once, and sometimes
    // an append together with a cut or a Clear.
    if (step % 3 == 0) mirror.Apply(log.ChangesSince(mirror.at));
  }
  // The last step, 2999, clears the log but does not update the mirror, so this call is the one
  // that picks up that Clear.
  mirror.Apply(log.ChangesSince(mirror.at));
  EXPECT_EQ(mirror.text, Shown(log.Text()));
  std::vector<uint32_t> colours;
  for (const LogRun& run : log.Runs()) colours.insert(colours.end(), Shown(run.text).size(), run.colour);
  EXPECT_EQ(mirror.colours, colours);
  // Clear runs at steps 499, 999 and so on up to 2999, which is six times; the first showing makes
  // seven.
  EXPECT_EQ(mirror.refills, 7) << "only the first showing and each Clear redraw everything";
  const LogUpdate none = log.ChangesSince(mirror.at);
  EXPECT_FALSE(none.refill);
  EXPECT_TRUE(none.appended.empty());

  // A window that fell behind further than the log keeps is redrawn whole.
  LogPosition old = log.Position();
  // These 2000 characters exceed the limit of 1000, so the text following the old position has
  // partly been cut away.
  for (int i = 0; i < 200; ++i) LogAppendKind(&log, 2, u"0123456789");
  EXPECT_TRUE(log.ChangesSince(old).refill);
}

TEST(MessageLogTest, CopyingAnotherLogKeepsItsFormats) {
  LogControl source;
  LogAppendKind(&source, 2, u"green ");
  LogAppendKind(&source, 6, u"red");
  LogControl log;
  LogAppendKind(&log, 3, u"blue ");
  // The result is the number of characters copied, 6 + 3, without what the target already held.
  EXPECT_EQ(LogAppendRichEdit(&log, &source), 9);
  const std::vector<LogRun> expected = {{0xC40000, false, u"blue "}, {0x8000, false, u"green "}, {0xFF, true, u"red"}};
  EXPECT_EQ(log.Runs(), expected);
  EXPECT_EQ(LogAppendRichEdit(&log, &log), 14) << "a log copied into itself copies what it held";
  EXPECT_EQ(log.Text(), u"blue green redblue green red");
  EXPECT_EQ(LogAppendRichEdit(&log, nullptr), 0);
}

TEST(MessageLogTest, PrintfWithTypedArguments) {
  LogControl log;
  const std::u16string expected = u"Unable to find root node named <Zarquel\u00E9>\n";
  // The argument is UTF-8, but the result counts UTF-16 units, so the two bytes of the accented
  // letter count as one.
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
  // The literal text before the bad directive is already in the log when the mismatch is found. It
  // stays, nothing after it is written, and one developer report is made.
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
  // The observer holds a reference to the local vector, so it has to be removed before the test
  // ends.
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
  // Three notifications: shown through its own log, hidden, shown again. The call with another log
  // sends none.
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(messageLog->Text(), u"opened 1\terror\r\n") << "hiding keeps the lines";
  SetMessageLogVisibilityObserver(nullptr);
  HideMessageLog();
  messageLog->Clear();
}

TEST(MessageLogTest, WritersOnSeveralThreads) {
  LogControl log;
  std::atomic<int> changes{0};
  // The observer is called while four threads write, hence the atomic counter.
  log.SetChangeObserver([&] { ++changes; });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) LogPrintf(&log, 1 + t, "#A%d;", "w", t);
    });
  }
  for (auto& w : writers) w.join();
  // Each message is three characters, such as "w0;", so 800 messages make 2400 and none is lost.
  EXPECT_EQ(log.Length(), 4 * 200 * 3);
  // A message put together from several pieces still counts as one change.
  EXPECT_EQ(changes.load(), 800);
}

}  // namespace
