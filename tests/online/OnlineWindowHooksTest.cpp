// What the online services show through the program's windows arrives by
// hooks: the wait cursor ends exactly once for each begin that showed it,
// even when the hooks change meanwhile; without hooks nothing is shown and a
// document of another version is not opened; hooks changing while other
// threads show the cursor never tear.
#include "online/OnlineWindowHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/OnlineServices.h"
#include "online/OnlineServiceSlot.h"

namespace {

class OnlineWindowHooksTest : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetOnlineWindowHooks({}); }
  void TearDown() override { SetOnlineWindowHooks(previous); }
  OnlineWindowHooks previous;
};

TEST_F(OnlineWindowHooksTest, TheWaitCursorEndsOnceForEachBeginThatShowedIt) {
  const struct {
    const char* name;
    bool withBegin;
    bool withEnd;
    bool shows;
    int ends;
  } cases[] = {
      {"no hooks", false, false, false, 0},
      {"only a begin", true, false, true, 0},
      {"only an end", false, true, false, 0},
      {"a begin that shows nothing", true, true, false, 0},
      {"a begin that shows it", true, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int begins = 0;
    int ends = 0;
    OnlineWindowHooks hooks;
    if (c.withBegin) {
      hooks.beginBusy = [&] {
        ++begins;
        return c.shows;
      };
    }
    if (c.withEnd) hooks.endBusy = [&] { ++ends; };
    SetOnlineWindowHooks(hooks);
    { OnlineBusyCursor busy; }
    EXPECT_EQ(ends, c.ends);
    EXPECT_LE(begins, 1);
  }
}

TEST_F(OnlineWindowHooksTest, TheEndThatGoesWithTheBeginRunsWhenTheHooksChangeMeanwhile) {
  int firstEnds = 0;
  int secondEnds = 0;
  OnlineWindowHooks first;
  first.beginBusy = [] { return true; };
  first.endBusy = [&] { ++firstEnds; };
  SetOnlineWindowHooks(first);
  {
    OnlineBusyCursor outer;
    OnlineWindowHooks second;
    second.beginBusy = [] { return true; };
    second.endBusy = [&] { ++secondEnds; };
    SetOnlineWindowHooks(second);
    { OnlineBusyCursor inner; }
    EXPECT_EQ(secondEnds, 1);
    SetOnlineWindowHooks({});
  }
  EXPECT_EQ(firstEnds, 1);
  EXPECT_EQ(secondEnds, 1);
}

// The document loading asks through the online services' slot: without the
// program's windows nothing opens; with them the question names the file,
// not its folder, and its answer decides.
TEST_F(OnlineWindowHooksTest, TheVersionQuestionsReachTheWindowsOnlyThroughTheHooks) {
  IOnlineServices* const before = GetOnlineServices();
  InstallOnlineServices();
  EXPECT_FALSE(FileVersionWarning(u"9.0", u"/home/someone/trees/new.zql"));
  ShowIncorrectFileVersion(u"0.9");  // nothing to show, nothing happens

  std::u16string askedVersion, askedName, toldVersion;
  bool answer = true;
  OnlineWindowHooks hooks;
  hooks.fileVersionWarning = [&](const std::u16string& version, const std::u16string& name) {
    askedVersion = version;
    askedName = name;
    return answer;
  };
  hooks.incorrectFileVersion = [&](const std::u16string& version, const std::u16string&) { toldVersion = version; };
  SetOnlineWindowHooks(hooks);
  EXPECT_TRUE(FileVersionWarning(u"9.0", u"/home/someone/trees/new.zql"));
  EXPECT_EQ(askedVersion, u"9.0");
  EXPECT_EQ(askedName, u"new.zql");
  answer = false;
  EXPECT_FALSE(FileVersionWarning(u"9.1", u"C:\\trees\\old.zql"));
  EXPECT_EQ(askedName, u"old.zql");
  EXPECT_FALSE(FileVersionWarning(nullptr, nullptr));
  EXPECT_EQ(askedName, u"");
  ShowIncorrectFileVersion(u"0.9");
  EXPECT_EQ(toldVersion, u"0.9");
  SetOnlineServices(before);
}

// Workers show and end the cursor while the start-up installs hooks again
// and again: every end that ran belongs to a begin that showed.
TEST_F(OnlineWindowHooksTest, HooksReplacedWhileWorkersShowTheCursorNeverTear) {
  std::atomic<int> begins{0};
  std::atomic<int> ends{0};
  OnlineWindowHooks counting;
  counting.beginBusy = [&] {
    ++begins;
    return true;
  };
  counting.endBusy = [&] { ++ends; };
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i)
    workers.emplace_back([&] {
      while (!stop) OnlineBusyCursor busy;
    });
  for (int round = 0; round < 2000; ++round) SetOnlineWindowHooks(round % 2 ? counting : OnlineWindowHooks{});
  stop = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(begins.load(), ends.load());
}

}  // namespace
