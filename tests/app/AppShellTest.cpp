/*
 * Checks the program-wide helpers for the status bar, the tick counter and the settings read at
 * start and written at exit. They are free functions over shared state, so the tests first put
 * their own object or value in place: a bar that records what it is told, a known counter value,
 * or settings folders in a temporary directory. Status texts end up as UTF-8 in the bar's map of
 * panes, where they are compared.
 */
#include "app/AppShell.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <map>
#include <string>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "foundation/services/Messages.h"
#include "support/DeveloperReports.h"
#include "support/FakeMessageTexts.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

// Installs itself on construction and puts the previous bar back on destruction, so it must live
// as a local variable and nested ones must end in reverse order. Reading a pane that was never set
// gives an empty text, because the map creates the entry.
class RecordingStatusBar final : public IStatusBar {
 public:
  RecordingStatusBar() : m_previous(InstallStatusBar(this)) {}
  ~RecordingStatusBar() override { InstallStatusBar(m_previous); }
  void SetPaneText(int pane, const std::u16string& text) override { panes[pane] = U16ToUtf8(text); }
  std::u16string GetPaneText(int pane) override { return Utf8ToU16(panes[pane]); }
  void RefreshPane(int pane) override { ++refreshed[pane]; }
  std::map<int, std::string> panes;
  std::map<int, int> refreshed;

 private:
  IStatusBar* m_previous;
};

class AppSettingsTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both stores are redirected, so neither the user's nor the machine's real settings can reach
    // the defaults under test.
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
  }
  // Settings still waiting to be written go out now, while the temporary folder exists; it is
  // removed with the fixture, after TearDown.
  void TearDown() override { FlushSettings(); }
  testsupport::TempDir dir;
};

}  // namespace

TEST(AppShellTicks, TheCounterAdvancesAndAgesSurviveTheWrap) {
  SetProgramTickCounter(100);
  EXPECT_EQ(AdvanceProgramTickCounter(), 101u);
  EXPECT_EQ(GetProgramTickCounter(), 101u);
  EXPECT_EQ(ProgramTickAge(90), 11u);
  EXPECT_EQ(ProgramTickAge(101), 0u);
  // A stamp from before the counter wrapped around counts as old.
  EXPECT_EQ(ProgramTickAge(0xFFFFFFF0u), UINT32_MAX);
  SetProgramTickCounter(UINT32_MAX);
  EXPECT_EQ(AdvanceProgramTickCounter(), 0u);
  EXPECT_EQ(ProgramTickAge(UINT32_MAX), UINT32_MAX);
}

TEST(AppShellStatus, TextsGoToTheInstalledBarAndNowhereWithoutOne) {
  SetStatusTextA("nobody listens");  // no bar: nothing happens
  EXPECT_EQ(GetStatusText(), u"");
  RecordingStatusBar bar;
  SetStatusTextA("Caf\xC3\xA9");
  EXPECT_EQ(bar.panes[0], "Caf\xC3\xA9");
  EXPECT_EQ(GetStatusText(), u"Caf\u00E9");
  StatusPrintf("#W: %d of %d", u"Loading", 3, 7);
  EXPECT_EQ(bar.panes[0], "Loading: 3 of 7");
  {
    testsupport::RecordedDeveloperReports reports;
    // "#W" takes a UTF-16 text but gets the number 5; the recorder in this scope collects the one
    // report this causes.
    StatusPrintf("#W and %d", 5);  // a wrong argument ends the text
    EXPECT_EQ(reports.Take().size(), 1u);
  }
  SetStatusText(nullptr);
  EXPECT_EQ(bar.panes[0], "");

  // The coordinates pane shows y with its sign turned.
  POINT p{10, 20};
  SetCoordinatesPane(&p);
  EXPECT_EQ(bar.panes[2], "10,-20");
  // The lowest 32-bit value has no positive counterpart in 32 bits, so the sign must be turned in
  // a wider type to print 2147483648.
  p = POINT{-5, -2147483647 - 1};
  SetCoordinatesPane(&p);
  EXPECT_EQ(bar.panes[2], "-5,2147483648");
  SetCoordinatesPane(nullptr);
  EXPECT_EQ(bar.panes[2], "");
  RefreshProblemPane();
  EXPECT_EQ(bar.refreshed[1], 1);
}

TEST_F(AppSettingsTable, DefaultsRangesAndExactlyTheEightValuesAtExit) {
  ReadAppSettings();
  EXPECT_EQ(GetAppFlags(), kDefaultAppFlags);
  EXPECT_EQ(GetAppSettings().memoryPageFilePercent, 300u);
  EXPECT_EQ(GetAppSettings().sessions, 1u);

  ASSERT_TRUE(WriteProfileInt(kProfileSettings, "Memory.PageFilePercent", 1001));
  // Reading counts the new session: a stored 41 becomes 42, and no stored value gave 1 above.
  ASSERT_TRUE(WriteProfileInt(kProfileSettings, "cSessions", 41));
  ASSERT_TRUE(WriteProfileInt(kProfileSettings, "Flags", 0x2004));
  ASSERT_TRUE(WriteProfileInt(kProfileSettings, "BackgroundImage", 0));
  ReadAppSettings();
  EXPECT_EQ(GetAppSettings().memoryPageFilePercent, 300u);  // out of range: the default
  EXPECT_EQ(GetAppSettings().sessions, 42u);
  EXPECT_EQ(GetAppFlags(), 0x2004u);
  EXPECT_EQ(GetAppSettings().backgroundImage, 0u);

  CountUsage(kUsageOpened);
  CountUsage(kUsageOpened);
  CountUsage(kUsageSaved);
  // Changed in memory only. The stored 0 must still be there after the exit write, which the read
  // with default 7 confirms.
  GetAppSettings().backgroundImage = 1;  // the Options dialog writes it, not the exit
  WriteAppSettings();
  SetSettingsFolder(dir.path() + "/user");  // a new start
  EXPECT_EQ(GetProfileInt(kProfileSettings, "cSessions", 0), 42);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "cFO", 0), 2);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "cFS", 0), 1);
  // The default -1 differs from the expected 0, so this proves that an unused counter is written
  // too.
  EXPECT_EQ(GetProfileInt(kProfileSettings, "cFN", -1), 0);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "Memory.PageFilePercent", 0), 300);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "BackgroundImage", 7), 0);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "Flags", 0), 0x2004);
  // The flags are shared by the whole program, so the default is put back for later tests.
  SetAppFlags(kDefaultAppFlags);
}

TEST(AppShellStatus, MessagesByIdentifierAndDialogKey) {
  RecordingStatusBar bar;
  // A message by identifier as it stands, its "{0}" left alone.
  SetStatusFromResource(114);
  EXPECT_EQ(bar.panes[0], GetMessageText(114));
  EXPECT_FALSE(bar.panes[0].empty());
  {
    // A translation longer than the pane takes is cut at 512 characters,
    // never inside a character that needs two UTF-16 units.
    testsupport::FakeMessageTexts language;
    // The emoji takes units 512 and 513. A cut at 512 would split it, so the text ends after the
    // 511 letters.
    language.texts[std::string("Messages|") + GetMessageKey(114)] = std::string(511, 'a') + "\xF0\x9F\x98\x80" + "tail";
    SetStatusFromResource(114);
    EXPECT_EQ(bar.panes[0], std::string(511, 'a'));
  }
  SetStatusFromResource(0xFFFF);  // no such message: nothing stays
  EXPECT_EQ(bar.panes[0], "");

  // A dialog's message with its argument; braces of the argument stay.
  SetStatusDialogMessage(215, "logSearching0", "Ann {1}");
  EXPECT_EQ(bar.panes[0], "Searching for Ann {1}");
  // A key without a text shows the key itself, and the argument is dropped.
  SetStatusDialogMessage(215, "logNoSuchKey0", "Ann");
  EXPECT_EQ(bar.panes[0], "logNoSuchKey0");
}

class AppShellWindow : public testsupport::WindowTest {};

TEST_F(AppShellWindow, StatusPrintfToWindowShowsTheSameText) {
  RecordingStatusBar bar;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "status");
  auto* label = new wxStaticText(frame, wxID_ANY, "");
  StatusPrintfToWindow(label, "#W: %d of %d", u"Sorting", 3, 7);
  EXPECT_EQ(bar.panes[0], "Sorting: 3 of 7");
  EXPECT_EQ(label->GetLabel().utf8_string(), "Sorting: 3 of 7");
  // Without a window only the bar changes; the label keeps its earlier text.
  StatusPrintfToWindow(nullptr, "%d", 9);
  EXPECT_EQ(bar.panes[0], "9");
  EXPECT_EQ(label->GetLabel().utf8_string(), "Sorting: 3 of 7");
  frame->Destroy();
}
