#include "app/AppShell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/RecordingAppShell.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "platform/Errors.h"
#include "support/DeveloperReports.h"
#include "support/TestSupport.h"

namespace {

class AppShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
  }
  void TearDown() override { FlushSettings(); }
  testsupport::TempDir dir;
};

CZarqView* const kView = reinterpret_cast<CZarqView*>(0x1000);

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

  SetAppFlags(kAppFlagPlainRelationMarks | kAppFlagGridOffByDefault);
  EXPECT_EQ(GetAppFlags() & kAppFlagPlainRelationMarks, kAppFlagPlainRelationMarks);
  SetAppFlags(0);
  EXPECT_EQ(GetAppFlags(), 0u);
}

TEST_F(AppShellTest, CustomColorsAreReadOnlyWhenTheyHaveExactlyTheirSize) {
  uint8_t colours[kCustomColorsSize];
  std::memset(colours, 0x5A, sizeof colours);
  EXPECT_FALSE(GetProfileBinary(kProfileSettings, kProfileCustomColors, colours, kCustomColorsSize));
  EXPECT_EQ(colours[0], 0x5A);

  uint8_t mine[kCustomColorsSize];
  for (uint32_t i = 0; i < kCustomColorsSize; ++i) mine[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteProfileBinary(kProfileSettings, kProfileCustomColors, mine, kCustomColorsSize));
  SetSettingsFolder(dir.path() + "/user");  // a new start
  ASSERT_TRUE(GetProfileBinary(kProfileSettings, kProfileCustomColors, colours, kCustomColorsSize));
  EXPECT_EQ(std::memcmp(colours, mine, sizeof mine), 0);

  ASSERT_TRUE(WriteProfileBinary(kProfileSettings, kProfileCustomColors, mine, 60));
  std::memset(colours, 0x5A, sizeof colours);
  EXPECT_FALSE(GetProfileBinary(kProfileSettings, kProfileCustomColors, colours, kCustomColorsSize));
  EXPECT_EQ(colours[0], 0x5A);
  EXPECT_EQ(colours[63], 0x5A);
}

TEST_F(AppShellTest, ProfileNumbersAndTexts) {
  EXPECT_EQ(GetProfileInt("Print", "Orientation", 7), 7);
  EXPECT_EQ(GetProfileString("Print", "Printer", u"none"), u"none");
  ASSERT_TRUE(WriteProfileInt("Print", "Orientation", -2));
  ASSERT_TRUE(WriteProfileString("Print", "Printer", u"Laser \u00E9"));
  SetSettingsFolder(dir.path() + "/user");
  EXPECT_EQ(GetProfileInt("Print", "Orientation", 7), -2);
  EXPECT_EQ(GetProfileString("Print", "Printer", u"none"), u"Laser \u00E9");
  EXPECT_EQ(GetProfileInt("Print", "Printer", 3), 3);  // a text is not a number
}

TEST(AppShellCalls, WithoutAShellEveryCallIsAnsweredNeutrally) {
  IAppShell& shell = AppShell();
  EXPECT_EQ(shell.IsReadOnlyRefused(kView), 0);
  EXPECT_TRUE(shell.CheckDiagramExtents(nullptr, 0));
  EXPECT_EQ(shell.GetData(kView), nullptr);
  EXPECT_EQ(shell.GetActiveDocumentWebBrowser(), nullptr);
  EXPECT_FALSE(shell.IsShiftDown());
  EXPECT_TRUE(shell.EndInPlaceEditing(kView));
  EXPECT_EQ(shell.GetClientCenter(kView), POINT{});
  EXPECT_EQ(OpenUrlMarked("www.example.org"), err::NotSupported);
  SetStatusTextA("nobody listens");
  shell.SaveTableLayoutColumns();
}

TEST(AppShellCalls, TheRecordingShellInstallsItselfAndAnswers) {
  RecordingAppShell outer;
  {
    RecordingAppShell inner;
    inner.readOnlyRefused = 1;
    inner.clientCenter = POINT{40, 50};
    EXPECT_EQ(&AppShell(), &inner);
    EXPECT_EQ(AppShell().IsReadOnlyRefused(kView), 1);
    EXPECT_EQ(AppShell().GetClientCenter(kView), (POINT{40, 50}));
    AppShell().InvalidateLogicalRect(kView, RECT{1, 2, 3, 4});
    PtrArray objects;
    int a = 0, b = 0;
    objects.Add(&a);
    objects.Add(&b);
    AppShell().SelectAffected(kView, objects);
    EXPECT_EQ(inner.calls(), (std::vector<std::string>{"IsReadOnlyRefused view", "GetClientCenter view",
                                                       "InvalidateLogicalRect view 1,2,3,4",
                                                       "SelectAffected view 2"}));
  }
  EXPECT_EQ(&AppShell(), &outer);
  EXPECT_TRUE(outer.calls().empty());
}

TEST(AppShellCalls, LinksMailAndStatusTexts) {
  RecordingAppShell shell;
  shell.hyperlinkResult = 0;
  TextBuffer wide;
  SetPackedFromWide(wide, u"  www.\u00E9xample.org/a b ");
  struct Case {
    const char* packed;
    const char* opened;  // null: nothing opened
  } cases[] = {
      {"www.example.org", "http://www.example.org"},
      {"https://x.org/?q=1", "https://x.org/?q=1"},
      {"ftp://files", "ftp://files"},
      {"file:///tmp/a.zql", "file:///tmp/a.zql"},
      {"C:\\Docs\\a.html", "http://C:\\Docs\\a.html"},
      {GetPacked(wide), "http://www.\xC3\xA9xample.org/a b"},
      {"", nullptr},
      {"   ", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened ? c.opened : "nothing");
    shell.ClearCalls();
    EXPECT_EQ(OpenUrlMarked(c.packed), 0u);
    if (c.opened) EXPECT_EQ(shell.calls(), std::vector<std::string>{std::string("OpenHyperlink ") + c.opened + " 0 null null"});
    else EXPECT_TRUE(shell.calls().empty());
  }

  shell.ClearCalls();
  SendMailTo("ann@example.org");
  SendMailTo("MailTo:bob@example.org");
  SendMailTo("");
  OpenHyperlinkFrom("C:\\Docs\\tree.zql?I00012", 2, kView, "Ann Smith");
  OpenHyperlinkFrom("back.zql", 4, nullptr, nullptr);
  EXPECT_EQ(shell.calls(), (std::vector<std::string>{"OpenHyperlink mailto:ann@example.org 0 null null",
                                                     "OpenHyperlink MailTo:bob@example.org 0 null null",
                                                     "OpenHyperlink C:\\Docs\\tree.zql?I00012 2 view Ann Smith",
                                                     "OpenHyperlink back.zql 4 null null"}));

  shell.ClearCalls();
  SetStatusTextA(nullptr);
  SetStatusTextA("Caf\xC3\xA9");
  StatusPrintf("#W: %d of %d", u"Loading", 3, 7);
  {
    testsupport::RecordedDeveloperReports reports;
    StatusPrintf("#W and %d", 5);  // a wrong argument ends the text
    EXPECT_EQ(reports.Take().size(), 1u);
  }
  EXPECT_EQ(shell.calls(), (std::vector<std::string>{"SetStatusText ", "SetStatusText Caf\xC3\xA9",
                                                     "SetStatusText Loading: 3 of 7", "SetStatusText "}));
}

TEST_F(AppShellTest, TableLayoutColumnsAreWrittenUnderTheirTypeLetter) {
  ASSERT_EQ(WriteTableLayoutColumns('I', "abc", 3), 0u);
  TextBuffer out;
  ASSERT_TRUE(RegReadPathValue("TableLayout\\Columns.I", out));
  EXPECT_EQ(std::string(out.GetChars(), static_cast<size_t>(out.GetLength())), "abc");
  EXPECT_FALSE(RegReadPathValue("TableLayout\\Columns.F", out));
}
