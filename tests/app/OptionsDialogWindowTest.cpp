// The Options dialog and the Tip of the Day, driven in the running editor as
// a user drives them: every option box moves its own bit of "Flags" both
// ways and no other, the memory monitor's values apply while typing only
// when they are in range and go back on Cancel or the close box, a storage
// address too long to keep is refused with the dialog still open, and the
// tips wrap around both ways from a stored index even when it is out of
// range.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/LinkLauncher.h"
#include "app/MainFrame.h"
#include "app/OptionsDialog.h"
#include "app/StartUp.h"
#include "app/TipOfTheDay.h"
#include "app/ZarqView.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The box table and the typed percentage, without windows

TEST(OptionsFlagTable, EachBoxOwnsOneBitAndKeepsTheOthers) {
  struct Row {
    int32_t id;
    uint32_t bit;
    bool inverted;
  };
  const Row expected[] = {{2092, 0x4, true},    {2095, 0x40000, true}, {2094, 0x20000, true},
                          {2093, 0x10000, true}, {2013, 0x1000, false}, {2014, 0x2000, false},
                          {2015, 0x4000, false}, {2090, 0x20, false}};
  ASSERT_EQ(OptionFlagBoxes().size(), std::size(expected));
  EXPECT_EQ(OptionFlagMask(), 0x77024u);
  for (const Row& row : expected) {
    const OptionFlagBox* box = nullptr;
    for (const OptionFlagBox& b : OptionFlagBoxes())
      if (b.controlId == row.id) box = &b;
    ASSERT_NE(box, nullptr) << row.id;
    EXPECT_EQ(box->bit, row.bit) << row.id;
    EXPECT_EQ(box->inverted, row.inverted) << row.id;
    for (uint32_t around : {0u, 0xFFFFFFFFu, 0x80000003u}) {
      const uint32_t on = ApplyOptionBox(*box, true, around);
      const uint32_t off = ApplyOptionBox(*box, false, around);
      EXPECT_EQ(on & ~row.bit, around & ~row.bit) << row.id;
      EXPECT_EQ(off & ~row.bit, around & ~row.bit) << row.id;
      EXPECT_EQ((on & row.bit) != 0, !row.inverted) << row.id;
      EXPECT_EQ((off & row.bit) != 0, row.inverted) << row.id;
      EXPECT_TRUE(IsOptionBoxChecked(*box, on));
      EXPECT_FALSE(IsOptionBoxChecked(*box, off));
    }
  }
}

TEST(OptionsFlagTable, MemoryPercentIsAnIntegerFromZeroToAThousand) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {{"0", true, 0},     {"1000", true, 1000}, {" 500 ", true, 500}, {"1001", false, 0},
               {"1500", false, 0}, {"-1", false, 0},     {"", false, 0},       {"5a", false, 0},
               {"99999999999", false, 0}, {"+5", false, 0}};
  for (const auto& c : cases) {
    uint32_t value = 77;
    EXPECT_EQ(ParseMemoryPercent(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 77u) << c.text;
  }
}

TEST(OptionsTipCursor, WrapsBothWaysAndCorrectsStoredIndexes) {
  const struct {
    int32_t stored;
    int32_t shown;
    int32_t next;
  } cases[] = {{0, 0, 1}, {25, 25, 26}, {26, 0, 1}, {40, 0, 1}, {-1, 25, 26}, {-3, 25, 26}};
  for (const auto& c : cases) {
    CTipCursor cursor(c.stored);
    EXPECT_EQ(cursor.Show(), c.shown) << c.stored;
    EXPECT_EQ(cursor.Next(), c.next) << c.stored;
  }
  // Next after the last tip is the first; Previous on the first is the last.
  CTipCursor cursor(25);
  EXPECT_EQ(cursor.Show(), 25);
  EXPECT_EQ(cursor.Show(), 0);
  cursor.Back();
  EXPECT_EQ(cursor.Show(), 25);
  // Rows without a topic are exactly these.
  const std::vector<int32_t> none = {5, 9, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24};
  for (int32_t i = 0; i < kTipCount; ++i) {
    const bool without = std::find(none.begin(), none.end(), i) != none.end();
    EXPECT_EQ(GetTip(i).topic == nullptr, without) << i;
    EXPECT_NE(GetTip(i).text, nullptr);
  }
  EXPECT_STREQ(GetTip(8).topic, "/gedcom");
  EXPECT_STREQ(GetTip(25).topic, "/setup/check-for-update");
}

// ---------------------------------------------------------------------------
// In the running editor

class OptionsTestLauncher final : public ILinkLauncher {
 public:
  uint32_t Launch(LaunchKind, const std::string& target) override {
    targets.push_back(target);
    return 0;
  }
  std::vector<std::string> targets;
};

// Counts the refresh commands dispatched anywhere in the program.
class OptionsRefreshCounter final : public wxEventFilter {
 public:
  OptionsRefreshCounter() { wxEvtHandler::AddFilter(this); }
  ~OptionsRefreshCounter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU && event.GetId() == kCmdRefreshAll) ++count;
    return Event_Skip;
  }
  int count = 0;
};

class OptionsDialogWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    savedFlags = GetAppFlags();
    savedOptional = GetOptionalDialogs();
    savedSettings = GetAppSettings();
    previousLauncher = SetLinkLauncher(&launcher);
    ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  }
  void TearDown() override {
    CloseEditor();
    SetLinkLauncher(previousLauncher);
    SetAppFlags(savedFlags);
    SetOptionalDialogs(savedOptional);
    GetAppSettings() = savedSettings;
    EditorFixture::TearDown();
  }

  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(editor->Frame());
    editor->Frame()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(50);
  }
  static void Press(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(event);
  }
  static wxCheckBox& Box(wxDialog& dialog, int id) {
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    EXPECT_NE(box, nullptr) << id;
    return *box;
  }
  // A click: the box changes and tells the dialog.
  static void Click(wxDialog& dialog, int id) {
    wxCheckBox& box = Box(dialog, id);
    box.SetValue(!box.GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(&box);
    event.SetInt(box.GetValue() ? 1 : 0);
    box.GetEventHandler()->ProcessEvent(event);
  }
  static void Type(wxDialog& dialog, int id, const wxString& text) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetValue(text);  // sends the change as typing does
  }
  static wxString Text(wxDialog& dialog, int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    return edit ? edit->GetValue() : wxString();
  }

  OptionsTestLauncher launcher;
  ILinkLauncher* previousLauncher = nullptr;
  uint32_t savedFlags = 0;
  uint32_t savedOptional = 0;
  AppSettings savedSettings;
};

TEST_F(OptionsDialogWindow, EachBoxMovesItsBitBothWaysAndNoOther) {
  // Bits the dialog does not own, and a mix of its own, must come back as
  // they were.
  const uint32_t start = 0x80000003u | 0x8u | kAppFlagReverseWheel | kAppFlagNoContextToolbar;
  SetAppFlags(start);
  testsupport::ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDOK);
  for (const OptionFlagBox& box : OptionFlagBoxes()) {
    for (uint32_t expected : {start ^ box.bit, start}) {
      bool shownBefore = false;
      dialogs.Queue([&](wxDialog& dialog) {
        shownBefore = Box(dialog, box.controlId).GetValue();
        Click(dialog, box.controlId);
        Press(dialog, wxID_OK);
      });
      const uint32_t before = GetAppFlags();
      Menu(kCmdPreferences);
      EXPECT_EQ(shownBefore, IsOptionBoxChecked(box, before)) << box.controlId;
      EXPECT_EQ(GetAppFlags(), expected) << "box " << box.controlId;
    }
  }
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(dialogs.Dialogs().size(), 2 * OptionFlagBoxes().size());
  ASSERT_FALSE(dialogs.Dialogs().empty());
  EXPECT_EQ(dialogs.Dialogs()[0].title, "Options");

  // "OptionalDialogs" bit 5, both ways, its other bits kept.
  SetOptionalDialogs(0x201);
  for (uint32_t expected : {0x221u, 0x201u}) {
    dialogs.Queue([&](wxDialog& dialog) {
      Click(dialog, kOptionsDiagramDialogId);
      Press(dialog, wxID_OK);
    });
    Menu(kCmdPreferences);
    EXPECT_EQ(GetOptionalDialogs(), expected);
  }
}

TEST_F(OptionsDialogWindow, GridDatesAndBackgroundFollowOk) {
  SetAppFlags(3);
  view->SetDisplayFlags(view->GetDisplayFlags() | kDisplayGridLines);
  const bool datesBefore = (view->GetDisplayFlags() & kDisplayDates) != 0;
  GetAppSettings().backgroundImage = 1;
  // OK asks the documents to refresh (1002 to the main window); Cancel not.
  OptionsRefreshCounter refreshes;
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) { Press(dialog, wxID_CANCEL); });
  Menu(kCmdPreferences);
  EXPECT_EQ(refreshes.count, 0);
  dialogs.Queue([&](wxDialog& dialog) {
    EXPECT_TRUE(Box(dialog, kOptionsGridLinesId).GetValue());
    EXPECT_EQ(Box(dialog, kOptionsDatesId).GetValue(), false);
    Click(dialog, kOptionsGridLinesId);
    Click(dialog, kOptionsBackgroundId);
    if (!datesBefore) Click(dialog, kOptionsDatesId);
    Press(dialog, wxID_OK);
  });
  Menu(kCmdPreferences);
  testsupport::PumpEvents(50);
  EXPECT_GE(refreshes.count, 1);
  EXPECT_EQ(GetAppFlags() & kAppFlagGridOffByDefault, kAppFlagGridOffByDefault);
  EXPECT_EQ(view->GetDisplayFlags() & kDisplayGridLines, 0u);
  EXPECT_NE(view->GetDisplayFlags() & kDisplayDates, 0u);
  EXPECT_NE(GetAppFlags() & kAppFlagDiagramDates, 0u);
  // Written at once, not at exit.
  EXPECT_EQ(GetProfileInt(kProfileSettings, "BackgroundImage", 7), 0);
  EXPECT_EQ(GetAppSettings().backgroundImage, 0u);

  // And back: the grid returns and the dates go.
  dialogs.Queue([&](wxDialog& dialog) {
    Click(dialog, kOptionsGridLinesId);
    Click(dialog, kOptionsDatesId);
    Press(dialog, wxID_OK);
  });
  Menu(kCmdPreferences);
  EXPECT_EQ(GetAppFlags() & (kAppFlagGridOffByDefault | kAppFlagDiagramDates), 0u);
  EXPECT_NE(view->GetDisplayFlags() & kDisplayGridLines, 0u);
  EXPECT_EQ(view->GetDisplayFlags() & kDisplayDates, 0u);
}

TEST_F(OptionsDialogWindow, MemoryValuesApplyLiveInRangeOnlyAndCancelRestoresThem) {
  GetAppSettings().memoryPageFilePercent = 300;
  GetAppSettings().memoryDisplayDebugInfo = 0;
  const uint32_t flags = GetAppFlags();
  testsupport::ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDOK);
  uint32_t atFiveHundred = 0, atFifteenHundred = 0, statsLive = 0;
  bool stayedOpen = false;
  dialogs.Queue([&](wxDialog& dialog) {
    EXPECT_EQ(Text(dialog, kOptionsMemoryPercentId), "300");
    Type(dialog, kOptionsMemoryPercentId, "500");
    atFiveHundred = GetAppSettings().memoryPageFilePercent;
    Type(dialog, kOptionsMemoryPercentId, "1500");
    atFifteenHundred = GetAppSettings().memoryPageFilePercent;
    Click(dialog, kOptionsMemoryStatsId);
    statsLive = GetAppSettings().memoryDisplayDebugInfo;
    Click(dialog, kOptionsGridLinesId);  // must not survive the refusal
    // OK with 1500: the range message, and the dialog stays for another try.
    Press(dialog, wxID_OK);
    stayedOpen = dialog.IsModal();
    testsupport::SaveScreenshot(dialog, "app-options-dialog");
    Press(dialog, wxID_CANCEL);
  });
  Menu(kCmdPreferences);
  EXPECT_EQ(atFiveHundred, 500u);
  EXPECT_EQ(atFifteenHundred, 500u);
  EXPECT_EQ(statsLive, 1u);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(U16ToUtf8(boxes.boxes()[0].text).find("between 0 and 1000"), std::string::npos);
  EXPECT_EQ(GetAppSettings().memoryPageFilePercent, 300u);
  EXPECT_EQ(GetAppSettings().memoryDisplayDebugInfo, 0u);
  EXPECT_EQ(GetAppFlags(), flags);

  // The close box restores as Cancel does.
  dialogs.Queue([&](wxDialog& dialog) {
    Type(dialog, kOptionsMemoryPercentId, "750");
    Click(dialog, kOptionsMemoryStatsId);
    atFiveHundred = GetAppSettings().memoryPageFilePercent;
    dialog.Close();
  });
  Menu(kCmdPreferences);
  EXPECT_EQ(atFiveHundred, 750u);
  EXPECT_EQ(GetAppSettings().memoryPageFilePercent, 300u);
  EXPECT_EQ(GetAppSettings().memoryDisplayDebugInfo, 0u);

  // OK keeps what was typed.
  dialogs.Queue([&](wxDialog& dialog) {
    Type(dialog, kOptionsMemoryPercentId, "1000");
    Press(dialog, wxID_OK);
  });
  Menu(kCmdPreferences);
  EXPECT_EQ(GetAppSettings().memoryPageFilePercent, 1000u);
}

TEST_F(OptionsDialogWindow, AStorageAddressTooLongToKeepIsRefusedNeverCut) {
  testsupport::ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDOK);
  const std::string longest = "https://storage.example.org/" + std::string(300 - 28, 'a');
  ASSERT_EQ(longest.size(), 300u);
  const uint32_t flags = GetAppFlags();
  bool stayedOpen = false;
  dialogs.Queue([&](wxDialog& dialog) {
    Type(dialog, kOptionsStorageUrlId, wxString::FromUTF8(longest + "b"));
    Click(dialog, kOptionsReverseWheelId);
    Press(dialog, wxID_OK);
    stayedOpen = dialog.IsModal();
    EXPECT_EQ(Text(dialog, kOptionsStorageUrlId).size(), 301u);  // the user's text is left as typed
    Type(dialog, kOptionsStorageUrlId, wxString::FromUTF8(longest));
    Press(dialog, wxID_OK);
  });
  Menu(kCmdPreferences);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(U16ToUtf8(boxes.boxes()[0].text).find("300"), std::string::npos);
  EXPECT_EQ(U16ToUtf8(GetProfileString(kProfileSettings, kStorageUrlValue, u"")), longest);
  EXPECT_EQ(GetAppFlags(), flags ^ kAppFlagReverseWheel);

  // Shown again as stored.
  std::string shown;
  dialogs.Queue([&](wxDialog& dialog) {
    shown = Text(dialog, kOptionsStorageUrlId).utf8_string();
    Press(dialog, wxID_HELP);
    Press(dialog, wxID_CANCEL);
  });
  Menu(kCmdPreferences);
  EXPECT_EQ(shown, longest);
  ASSERT_EQ(launcher.targets.size(), 1u);
  EXPECT_EQ(launcher.targets[0].rfind("https://www.zarquel.org/help/options/", 0), 0u) << launcher.targets[0];
}

TEST_F(OptionsDialogWindow, TipsWrapBothWaysAndRememberTheNextOne) {
  testsupport::ModalDialogs dialogs;
  struct Seen {
    int32_t tip;
    bool learnMore;
    std::string text;
  };
  std::vector<Seen> seen;
  auto look = [&](wxDialog& dialog) {
    auto& tip = dynamic_cast<CTipOfTheDayDialog&>(dialog);
    auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(kTipTextId));
    seen.push_back({tip.GetShownTip(), dialog.FindWindow(kTipLearnMoreId)->IsEnabled(),
                    text ? std::string(text->GetLabel().utf8_string()) : std::string()});
    // Wrapping breaks lines where spaces were.
    for (char& c : seen.back().text)
      if (c == '\n') c = ' ';
  };
  // A stored 40 starts at the first tip; a stored -3 at the last. The
  // user's choice of tips at start-up is kept as it was.
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 1);
  WriteProfileInt(kProfileSettings, "TipOfTheDay", 40);
  LoadTipSettings();
  dialogs.Queue([&](wxDialog& dialog) {
    look(dialog);
    Press(dialog, kTipPreviousId);  // before the first: the last
    look(dialog);
    Press(dialog, kTipNextId);  // after the last: the first
    look(dialog);
    Press(dialog, wxID_CANCEL);
  });
  Menu(kCmdTipOfTheDay);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].tip, 0);
  EXPECT_EQ(seen[1].tip, 25);
  EXPECT_EQ(seen[2].tip, 0);
  EXPECT_EQ(seen[0].text, GetTip(0).text);
  EXPECT_EQ(seen[1].text, GetTip(25).text);
  // Closed on tip 0: the next run starts with tip 1.
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDay", -99), 1);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDayAtStartup", -99), 1);

  seen.clear();
  WriteProfileInt(kProfileSettings, "TipOfTheDay", -3);
  LoadTipSettings();
  dialogs.Queue([&](wxDialog& dialog) {
    look(dialog);
    Press(dialog, kTipNextId);
    look(dialog);
    dialog.Close();  // the close box keeps the choices as Close does
  });
  EXPECT_TRUE(ShowTipOfTheDay(false));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].tip, 25);
  EXPECT_EQ(seen[1].tip, 0);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDay", -99), 1);
}

TEST_F(OptionsDialogWindow, LearnMoreOpensTheTipsTopicOrIsDisabled) {
  testsupport::ModalDialogs dialogs;
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 1);
  WriteProfileInt(kProfileSettings, "TipOfTheDay", 8);
  LoadTipSettings();
  bool enabledOnGedcom = false, enabledOnDates = true, stillOpen = false;
  dialogs.Queue([&](wxDialog& dialog) {
    enabledOnGedcom = dialog.FindWindow(kTipLearnMoreId)->IsEnabled();
    Press(dialog, kTipLearnMoreId);
    stillOpen = dialog.IsModal();
    testsupport::SaveScreenshot(dialog, "app-tip-of-the-day");
    // Back to tip 5, which has no page.
    for (int i = 0; i < 3; ++i) Press(dialog, kTipPreviousId);
    EXPECT_EQ(dynamic_cast<CTipOfTheDayDialog&>(dialog).GetShownTip(), 5);
    enabledOnDates = dialog.FindWindow(kTipLearnMoreId)->IsEnabled();
    // Switching the tips off at start-up is kept by Close.
    Click(dialog, kTipAtStartupId);
    Press(dialog, wxID_CANCEL);
  });
  Menu(kCmdTipOfTheDay);
  EXPECT_TRUE(enabledOnGedcom);
  EXPECT_FALSE(enabledOnDates);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(launcher.targets.size(), 1u);
  EXPECT_EQ(launcher.targets[0].rfind("https://www.zarquel.org/gedcom/", 0), 0u) << launcher.targets[0];
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDayAtStartup", -99), 0);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDay", -99), 6);

  // At start-up with the tips switched off nothing shows; the command
  // still shows them.
  const size_t before = dialogs.Dialogs().size();
  LoadTipSettings();
  EXPECT_FALSE(GetTipAtStartup());
  EXPECT_FALSE(ShowTipOfTheDay(true));
  EXPECT_EQ(dialogs.Dialogs().size(), before);
  EXPECT_TRUE(ShowTipOfTheDay(false));
  EXPECT_EQ(dialogs.Dialogs().size(), before + 1);
}

}  // namespace
