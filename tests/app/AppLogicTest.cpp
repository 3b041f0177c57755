// The application's bookkeeping without windows: the timer's cadence, the
// command line, help addresses, the window rectangle and the links of the
// background page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppTimer.h"
#include "app/CommandLine.h"
#include "app/HelpTopics.h"
#include "app/MainFrame.h"
#include "app/WindowPlacement.h"

namespace {

class CountingWork final : public TimerWork {
 public:
  void HoverTick() override { ++hover; }
  void FlushRepaint() override { repaintTicks.push_back(tick); }
  bool IsMemoryLow() override { return lowMemory; }
  void MemoryHousekeeping() override { housekeepingTicks.push_back(tick); }
  void RefreshToday() override { dateTicks.push_back(tick); }
  int tick = 0;
  int hover = 0;
  bool lowMemory = false;
  std::vector<int> repaintTicks, housekeepingTicks, dateTicks;
};

void RunTicks(ApplicationTimer& timer, CountingWork& work, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    ++work.tick;
    timer.Tick(static_cast<uint32_t>(work.tick) * 250);
  }
}

}  // namespace

TEST(AppTimerCadence, RepaintOnTheFourthTickHousekeepingEverySixthDateEvery2402nd) {
  CountingWork work;
  ApplicationTimer timer(work);
  timer.ScheduleRepaint();
  RunTicks(timer, work, 4);
  EXPECT_EQ(work.repaintTicks, std::vector<int>{4});
  EXPECT_EQ(work.hover, 4);
  EXPECT_EQ(timer.GetCurrentTick(), 1000u);

  RunTicks(timer, work, 2402 * 2 - 4);
  // From a fresh start the first run comes on the second tick, then every
  // sixth (housekeeping) and every 2402nd (the date).
  ASSERT_GE(work.housekeepingTicks.size(), 3u);
  EXPECT_EQ(work.housekeepingTicks[0], 2);
  EXPECT_EQ(work.housekeepingTicks[1], 8);
  EXPECT_EQ(work.housekeepingTicks[2], 14);
  EXPECT_EQ(work.dateTicks, (std::vector<int>{2, 2404}));
  EXPECT_EQ(work.repaintTicks.size(), 1u);  // once only
}

TEST(AppTimerCadence, IdleFlushesEarlyLowMemoryAtOnceSuppressionWaits) {
  CountingWork work;
  ApplicationTimer timer(work);
  timer.ScheduleRepaint();
  RunTicks(timer, work, 1);
  timer.OnIdle();
  EXPECT_EQ(work.repaintTicks, std::vector<int>{1});
  timer.OnIdle();  // nothing pending: nothing done
  EXPECT_EQ(work.repaintTicks.size(), 1u);

  timer.SuppressRepaint(true);
  timer.ScheduleRepaint();
  RunTicks(timer, work, 10);
  timer.OnIdle();
  EXPECT_EQ(work.repaintTicks.size(), 1u);
  timer.SuppressRepaint(false);
  RunTicks(timer, work, 4);
  EXPECT_EQ(work.repaintTicks.size(), 2u);

  const size_t before = work.housekeepingTicks.size();
  work.lowMemory = true;
  RunTicks(timer, work, 3);
  EXPECT_EQ(work.housekeepingTicks.size(), before + 3);  // every tick while low
}

TEST(AppCommandLine, OnlyTheFirstArgumentIsASwitchInEitherFormCaseBlind) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::string server, open;
    std::vector<std::string> files;
  } cases[] = {
      {{}, CommandLine::Action::kStart, "", "", {}},
      {{"/INSTALL"}, CommandLine::Action::kInstall, "", "", {}},
      {{"--install"}, CommandLine::Action::kInstall, "", "", {}},
      {{"/Uninstall", "a.zql"}, CommandLine::Action::kUninstall, "", "", {}},
      {{"a.zql", "/install"}, CommandLine::Action::kStart, "", "", {"a.zql", "/install"}},
      {{"/installer"}, CommandLine::Action::kStart, "", "", {"/installer"}},
      {{"/Server=https://x.org/", "b.ged"}, CommandLine::Action::kStart, "https://x.org/", "", {"b.ged"}},
      {{"--open=Family 1"}, CommandLine::Action::kStart, "", "Family 1", {}},
      {{"--", "/install"}, CommandLine::Action::kStart, "", "", {"/install"}},
      {{"/home/ann/tree.zql", "", "c.zql"}, CommandLine::Action::kStart, "", "", {"/home/ann/tree.zql", "c.zql"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.server, c.server);
    EXPECT_EQ(line.openFromStorage, c.open);
    EXPECT_EQ(line.files, c.files);
  }
}

TEST(AppHelpTopics, TableRangesRootTopicsAndLanguage) {
  EXPECT_STREQ(HelpTopicForId(161), "families");
  EXPECT_STREQ(HelpTopicForId(168), "document-properties");
  EXPECT_STREQ(HelpTopicForId(1574), "/sdk/Report-Generator/Phrase/Editor");
  EXPECT_EQ(HelpTopicForId(169), nullptr);
  EXPECT_EQ(HelpAddress("families", ""), std::string(kHelpSiteRoot) + "help/families/");
  EXPECT_EQ(HelpAddress("/introduction", "de"), std::string(kHelpSiteRoot) + "introduction/?Lang=de");
  EXPECT_EQ(HelpAddress(nullptr, ""), std::string(kHelpSiteRoot) + "help/");
}

TEST(AppWindowPlacement, OverhangShrinksAndLostWindowsComeBack) {
  const std::vector<RECT> one = {RECT{0, 0, 1280, 1024}};
  // 30 pixels left of the work area: the left edge moves onto it and the
  // right edge 30 pixels further left.
  RECT r = RestoredWindowRect(RECT{-30, 10, 770, 610}, one);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 740);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.bottom, 610);
  // A huge overhang does not give a negative width.
  r = RestoredWindowRect(RECT{-900, 0, 100, 500}, one);
  EXPECT_GE(r.right - r.left, 400);
  // On a monitor that is gone: centred on the first display.
  r = RestoredWindowRect(RECT{3000, 100, 3800, 700}, one);
  EXPECT_EQ(r.left, 240);
  EXPECT_EQ(r.right, 1040);
  EXPECT_EQ(r.top, 212);
  // On a second display it stays.
  r = RestoredWindowRect(RECT{1400, 100, 2000, 700}, {RECT{0, 0, 1280, 1024}, RECT{1280, 0, 2560, 1024}});
  EXPECT_EQ(r.left, 1400);
  // Past the right and bottom edges, or larger than the screen: whole on it.
  const std::vector<RECT> screen = {RECT{0, 0, 1600, 1000}};
  struct Case {
    RECT stored, expected;
  };
  for (const Case& c : {Case{RECT{1000, 500, 1900, 1100}, RECT{700, 400, 1600, 1000}},
                        Case{RECT{100, 50, 1900, 1250}, RECT{0, 0, 1600, 1000}},
                        Case{RECT{200, 100, 1000, 700}, RECT{200, 100, 1000, 700}}}) {
    r = RestoredWindowRect(c.stored, screen);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
  }
  // Mostly on the second display: fitted to that one.
  r = RestoredWindowRect(RECT{1200, 0, 2700, 900}, {RECT{0, 0, 1280, 1024}, RECT{1280, 0, 2560, 1024}});
  EXPECT_EQ(r.left, 1280);
  EXPECT_EQ(r.right, 2560);
}

TEST(AppBackgroundLinks, TheVersionTextGivesWayToTheBannerWhenNarrow) {
  const wxSize banner(200, 15), version(180, 15), logo(64, 64);
  LinkTextLayout wide = MeasureLinkText(wxSize(800, 600), banner, version, logo);
  EXPECT_EQ(wide.version, wxRect(800 - 4 - 180, 600 - 4 - 15, 180, 15));
  EXPECT_EQ(wide.logo, wxRect(4, 600 - 4 - 64, 64, 64));
  EXPECT_EQ(wide.banner.GetBottom(), wide.logo.GetTop() - 5);
  EXPECT_EQ(HitTestLinkText(wide, wide.version.GetTopLeft()), 1);
  EXPECT_EQ(HitTestLinkText(wide, wide.banner.GetTopLeft()), 2);
  EXPECT_EQ(HitTestLinkText(wide, wxPoint(10, 590)), 3);
  EXPECT_EQ(HitTestLinkText(wide, wxPoint(400, 300)), 0);
  // Both fit with 10 pixels to spare, or the version text is left out.
  EXPECT_FALSE(MeasureLinkText(wxSize(200 + 180 + 10 + 8, 600), banner, version, logo).version.IsEmpty());
  LinkTextLayout narrow = MeasureLinkText(wxSize(200 + 180 + 9 + 8, 600), banner, version, logo);
  EXPECT_TRUE(narrow.version.IsEmpty());
  EXPECT_FALSE(narrow.banner.IsEmpty());
  EXPECT_EQ(HitTestLinkText(narrow, wxPoint(395, 590)), 0);
  // Without a banner there is no banner text to hit.
  EXPECT_TRUE(MeasureLinkText(wxSize(800, 600), wxSize(), version, logo).banner.IsEmpty());
}
