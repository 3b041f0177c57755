// The Message Log window and the message box over real windows: what a user
// sees after the program wrote to the log, and which window a box belongs to.
#include "controls/MessageLogWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstring>
#include <string>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/Monitors.h"
#include "controls/WindowHandle.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

class MessageLogWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // After a skip in the base class there may be no window to work with, so nothing more is set
    // up, and TearDown leaves early for the same reason.
    if (IsSkipped()) return;
    // The settings go to a temporary folder, so rectangles written by a test do not mix with real
    // ones.
    SetSettingsFolder(dir.path() + "/user");
    // The log is shared by the process. It is emptied before and after each test, so that text
    // positions and lengths count from zero.
    GetMessageLogEdit()->Clear();
    CreateMessageLogWindow();
    ASSERT_NE(GetMessageLogControl(), nullptr);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    HideMessageLog();
    // One test lowers the limit, and it outlives that test unless it is put back here.
    GetMessageLogEdit()->SetTrimLimit(LogControl::kDefaultTrimLimit);
    GetMessageLogEdit()->Clear();
    SetRightToLeftLayout(false);
    PumpEvents(30);
  }
  // What the window shows, as the program's text.
  static std::u16string Shown() { return FromWxString(GetMessageLogControl()->GetValue()); }
  // The log keeps "\r\n" while the window shows "\n" alone, so the two can be compared after
  // taking out the carriage returns.
  static std::u16string WithoutCr(std::u16string text) {
    std::erase(text, u'\r');
    return text;
  }
  testsupport::TempDir dir;
};

TEST_F(MessageLogWindow, EveryKindShowsInItsColourAndWeight) {
  struct Line {
    int kind;
    const char16_t* text;
    wxColour colour;
    bool bold;
  };
  // Kinds 1 to 7 have their colours, and bold starts at 5. The 9 stands for a kind outside that
  // range, which falls back to plain black.
  const Line lines[] = {
      {1, u"Kind 1: a comment\r\n", wxColour(0x40, 0x40, 0x40), false},
      {2, u"Kind 2: progress\r\n", wxColour(0, 0x80, 0), false},
      {3, u"Kind 3: a summary\r\n", wxColour(0, 0, 0xC4), false},
      {4, u"Kind 4: a warning\r\n", wxColour(0xFF, 0x60, 0), false},
      {5, u"Kind 5: an error\r\n", wxColour(0xC4, 0, 0), true},
      {6, u"Kind 6: a severe error\r\n", wxColour(0xFF, 0, 0), true},
      {7, u"Kind 7: a fatal error\r\n", wxColour(0xFF, 0, 0), true},
      {9, u"Any other kind: black\r\n", wxColour(0, 0, 0), false},
  };
  for (const Line& line : lines) MessageLogAppendKind(line.kind, line.text);
  // Leaves the log in bold red in the middle of a line, so the next append has a format worth
  // keeping.
  MessageLogAppendKind(6, u"Bold red, then ");
  MessageLogAppend(kLogKeepFormat, u"-1 keeps the format\r\n");
  ShowMessageLog();
  PumpEvents(100);
  EXPECT_TRUE(GetMessageLogFrame()->IsShown());
  EXPECT_EQ(Shown(), WithoutCr(GetMessageLogEdit()->Text()));

  CEditW* edit = GetMessageLogControl();
  // The start of the current line in the control's positions, which do not count carriage returns.
  // The first line takes 17 characters and a newline, so the second starts at 18.
  long at = 0;
  for (const Line& line : lines) {
    wxTextAttr attr;
    // Two characters in, the style read belongs to this line and not to the boundary with the one
    // before.
    ASSERT_TRUE(edit->GetStyle(at + 2, attr)) << "style of line " << line.kind;
    EXPECT_EQ(attr.GetTextColour(), line.colour) << "kind " << line.kind;
    EXPECT_EQ(attr.GetFontWeight() == wxFONTWEIGHT_BOLD, line.bold) << "kind " << line.kind;
    at += static_cast<long>(WithoutCr(line.text).size());
  }
  wxTextAttr kept;
  // "Bold red, then " is 15 characters long, so 20 lies five characters into the text appended
  // with kLogKeepFormat.
  ASSERT_TRUE(edit->GetStyle(at + 20, kept));  // inside "-1 keeps the format"
  EXPECT_EQ(kept.GetTextColour(), wxColour(0xFF, 0, 0));
  EXPECT_EQ(kept.GetFontWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_FALSE(SaveScreenshot(*GetMessageLogFrame(), "message-log-kinds").empty());
}

TEST_F(MessageLogWindow, TheTrimExampleAndAnEmptyTextShowInTheWindow) {
  LogControl* log = GetMessageLogEdit();
  log->SetTrimLimit(32000);
  ShowMessageLog();
  // Two long appends take the log to 40000 characters without a trim.
  std::u16string half;
  // Each row is 99 letters and a newline, and 200 rows make 20000 characters. There are no
  // carriage returns, so log and window have equal lengths.
  for (int i = 0; i < 200; ++i) half += std::u16string(99, static_cast<char16_t>(u'a' + i % 26)) + u"\n";
  // The second of these appends passes the limit of 32000 itself, yet nothing is cut: the trim
  // waits for the next append that has text.
  MessageLogAppendKind(2, half.c_str());
  MessageLogAppendKind(3, half.c_str());
  PumpEvents(50);
  ASSERT_EQ(GetMessageLogControl()->GetLastPosition(), 40000);

  const std::u16string before = Shown();
  // The log is over its limit at this point, so a trim triggered by an empty or null text would
  // show in the comparison below.
  EXPECT_EQ(MessageLogAppend(0, u""), 0);
  EXPECT_EQ(MessageLogAppend(0, nullptr), 0);
  PumpEvents(30);
  EXPECT_EQ(Shown(), before) << "an empty text neither appends nor trims";

  MessageLogAppendKind(4, u"end");
  PumpEvents(50);
  const std::u16string shown = Shown();
  // The 40000 characters lose their first 8000, leaving 32000. The mark "[...]" adds 5 and "end"
  // adds 3, which makes 32008.
  EXPECT_EQ(shown.size(), 40000u - 8000u + 5u + 3u);
  EXPECT_EQ(shown.substr(0, 5), u"[...]");
  // 8000 characters are exactly 80 rows, so what is kept begins with the 81st row.
  EXPECT_EQ(shown.substr(5), before.substr(8000) + u"end");
  EXPECT_EQ(shown, log->Text());
}

TEST_F(MessageLogWindow, ClosingHidesAndTheLinesSurvive) {
  MessageLogAppendKind(2, u"first line\r\n");
  ShowMessageLog();
  PumpEvents(50);
  wxFrame* frame = GetMessageLogFrame();
  EXPECT_TRUE(IsMessageLogVisible());
  // wx returns false from Close when the handler vetoes it. The frame therefore stays valid and
  // the same pointer can be used below.
  EXPECT_FALSE(frame->Close()) << "closing is refused: the window hides";
  PumpEvents(50);
  EXPECT_EQ(GetMessageLogFrame(), frame) << "never destroyed";
  EXPECT_FALSE(frame->IsShown());
  EXPECT_FALSE(IsMessageLogVisible());

  // Written while the window is hidden; it has to be there when the window shows again, after the
  // earlier line.
  MessageLogAppendKind(5, u"written while hidden\r\n");
  ShowMessageLog();
  PumpEvents(50);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(Shown(), u"first line\nwritten while hidden\n");
}

TEST_F(MessageLogWindow, ClearLogEmptiesTheLogAndLeavesTheWindowOpen) {
  MessageLogAppendKind(3, u"something\r\n");
  ShowMessageLog();
  PumpEvents(50);
  CEditW* edit = GetMessageLogControl();
  // The selection is what enables Copy, so it must exist before the menu is built.
  edit->SetSelection(0, 4);
  // The caller owns the menu. It is inspected without being shown, so no modal loop has to be
  // ended.
  std::unique_ptr<wxMenu> menu(edit->BuildContextMenu());
  ASSERT_EQ(menu->GetMenuItemCount(), 4u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), ID_EDIT_COPY);
  EXPECT_TRUE(menu->FindItemByPosition(0)->IsEnabled()) << "a selection can be copied";
  EXPECT_EQ(menu->FindItemByPosition(1)->GetId(), ID_EDIT_SELECT_ALL);
  EXPECT_TRUE(menu->FindItemByPosition(2)->IsSeparator());
  EXPECT_EQ(menu->FindItemByPosition(3)->GetId(), ID_EDIT_CLEAR);
  EXPECT_EQ(menu->FindItemByPosition(3)->GetItemLabel(), "Clear &Log");
  EXPECT_EQ(menu->FindItem(ID_EDIT_CUT), nullptr);

  // Runs the command directly, as if chosen from the menu. It must empty the log as well as the
  // control, or the old text would return with the next update.
  edit->CarryOutCommand(ID_EDIT_CLEAR);
  PumpEvents(50);
  EXPECT_EQ(GetMessageLogEdit()->Length(), 0);
  EXPECT_TRUE(edit->IsEmpty());
  EXPECT_TRUE(GetMessageLogFrame()->IsShown());
  // Shows that the log goes on from an empty start after clearing, without bringing back the
  // earlier line.
  MessageLogAppendKind(2, u"after clearing\r\n");
  PumpEvents(50);
  EXPECT_EQ(Shown(), u"after clearing\n");
}

TEST_F(MessageLogWindow, TheSavedRectangleMustHaveSixteenBytes) {
  // The expected corner is worked out from the monitor the test runs on, so it holds for different
  // screen sizes.
  const RECT work = GetMonitorWorkRect(MonitorFromRectNearest(kMessageLogDefaultRect));
  const RECT corner{work.right - 600, work.bottom - 200, work.right, work.bottom};
  HKEY key = GetSettingsKey(true);
  // Three 32-bit numbers, 10, 20 and 110, where a rectangle needs four. Taken as it is, it would
  // leave the bottom edge undefined.
  const uint8_t twelve[12] = {10, 0, 0, 0, 20, 0, 0, 0, 110, 0, 0, 0};
  RegWriteBinary(key, kMessageLogRectValue, twelve, sizeof twelve);
  RECT rect = kMessageLogDefaultRect;
  // False means that nothing was read, but the rectangle is still changed: the default passed in
  // comes back moved into the work area.
  EXPECT_FALSE(LoadWindowRect(rect, kMessageLogRectValue)) << "a wrongly sized value is not read";
  EXPECT_EQ(rect, corner) << "the default goes to the bottom-right corner, 600 by 200";

  // Left, top, right and bottom of a window 400 wide and 300 high.
  const int32_t saved[4] = {30, 40, 430, 340};
  uint8_t bytes[16];
  std::memcpy(bytes, saved, sizeof bytes);  // little-endian on every machine we build for
  RegWriteBinary(key, kMessageLogRectValue, bytes, sizeof bytes);
  RegCloseKey(key);
  // The earlier call changed the rectangle, so it is reset to the default before the next load.
  rect = kMessageLogDefaultRect;
  EXPECT_TRUE(LoadWindowRect(rect, kMessageLogRectValue));
  EXPECT_EQ(rect, (RECT{30, 40, 430, 340})) << "on screen: as saved";

  RECT none = kMessageLogDefaultRect;
  // A value that does not exist is handled like one of the wrong size: false, and the default in
  // the corner.
  EXPECT_FALSE(LoadWindowRect(none, "NoSuchRectangle"));
  EXPECT_EQ(none, corner);
}

// The clamping works on plain rectangles, so this needs neither a window nor the fixture, and the
// areas can be made up.
TEST(MessageLogWorkArea, AnOffScreenRectangleIsPulledInWithItsSizeKept) {
  const RECT work{0, 0, 1280, 1000};
  struct Case {
    RECT in, out;
  };
  // The first is 600 by 200, so its left edge becomes 1280 - 600 = 680 and its top 1000 - 200 =
  // 800. The fourth is just 60 high and would fit at 940, but its top is held at 800. The last, 10
  // by 10, shows the same 200 pixels kept from the right: 1280 - 200 = 1080.
  const Case cases[] = {
      {{5000, 5000, 5600, 5200}, {680, 800, 1280, 1000}},       // far right and below: into the corner
      {{-3000, -900, -2500, -500}, {0, 0, 500, 400}},           // far left and above
      {{1200, 100, 1500, 400}, {980, 100, 1280, 400}},          // beyond the right edge only
      {{100, 900, 400, 960}, {100, 800, 400, 860}},             // 200 pixels from the bottom at least
      {{10, 10, 3000, 2000}, {0, 0, 1280, 1000}},               // larger than the screen: cut to it
      {{100, 100, 500, 400}, {100, 100, 500, 400}},             // on screen: unchanged
      {{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}, {1080, 800, 1090, 810}},  // no overflow
  };
  for (const Case& c : cases) {
    const RECT got = ClampRectToArea(c.in, work);
    EXPECT_EQ(got, c.out) << c.in.left << "," << c.in.top;
  }
  // The nearest of two monitors side by side takes it.
  const std::vector<RECT> monitors = {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}};
  // The result is an index into the list. A rectangle lying on one monitor belongs to it; one
  // across both goes to the larger share, so 1200 to 1300 with 80 pixels on the first and 20 on
  // the second gives 0.
  EXPECT_EQ(NearestArea(monitors, RECT{1300, 10, 1400, 100}), 1);
  EXPECT_EQ(NearestArea(monitors, RECT{1200, 10, 1300, 100}), 0);  // overlaps more of the first
  // With no overlap at all the distance decides: far to the right is nearest to the second
  // monitor, far to the left to the first.
  EXPECT_EQ(NearestArea(monitors, RECT{9000, 10, 9100, 100}), 1);
  EXPECT_EQ(NearestArea(monitors, RECT{-900, 10, -800, 100}), 0);
}

TEST_F(MessageLogWindow, BytesThatAreNotUtf8ShowByteForByte) {
  // The frame is its parent and outlives the test, so the control is destroyed explicitly at the
  // end.
  auto* edit = new CEditW(GetMessageLogFrame(), wxID_ANY);
  struct Case {
    std::string bytes;
    std::u16string shown;
  };
  // Valid UTF-8 is decoded. Otherwise each byte becomes the character of the same value, so C3 28
  // gives U+00C3 and "(". A zero byte shows as U+0001 so that it does not end the text. The second
  // case passes its length, 3, because a plain literal would stop at the zero.
  const Case cases[] = {
      {"Zo\xC3\xAB", u"Zo\u00EB"},
      {std::string("\xFF\0A", 3), u"\u00FF\u0001A"},
      {"\xC3\x28", u"\u00C3("},
      {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},  // an encoded surrogate is not UTF-8
      {"", u""},
  };
  for (const Case& c : cases) {
    SetWindowTextFromBytes(*edit, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(edit->GetTextW(), c.shown);
  }
  // A null pointer gives an empty text even with a length of 5, so the length must not be trusted
  // before the pointer is checked.
  SetWindowTextFromBytes(*edit, nullptr, 5);
  EXPECT_EQ(edit->GetTextW(), u"");
  edit->Destroy();
}

// A box of the program with the real window: its owner, its direction.
class MessageBoxWindows : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    // Boxes go to the real wx dialog in these tests. The sink in place before is kept and put back
    // in TearDown.
    previous = SetMessageBoxSink(&ShowWxMessageBox);
    frame = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(500, 300));
    frame->Show();
    PumpEvents(50);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SetMessageBoxSink(previous);
    SetRightToLeftLayout(false);
    frame->Destroy();
    PumpEvents(30);
  }
  MessageBoxSink previous;
  wxFrame* frame = nullptr;
};

TEST_F(MessageBoxWindows, AHebrewBoxReadsRightToLeftUnderARightToLeftLanguage) {
  const std::u16string hebrew = u"\u05D4\u05E7\u05D5\u05D1\u05E5 \u05E0\u05E9\u05DE\u05E8 (Zarquel)";
  // AppMessageBox blocks until its dialog ends, so the answers are queued beforehand. They are
  // used in order: the first closes the right-to-left box, the second the left-to-right one.
  testsupport::ModalDialogs dialogs;
  std::string screenshot;
  int answer = 0;
  dialogs.Queue([&](wxDialog& box) {
    screenshot = SaveScreenshot(box, "message-box-rtl");
    box.EndModal(wxID_NO);
  });
  dialogs.Queue([&](wxDialog& box) {
    SaveScreenshot(box, "message-box-ltr");
    box.EndModal(wxID_OK);
  });

  SetRightToLeftLayout(true);
  answer = AppMessageBox(MB_YESNO | MB_ICONQUESTION, hebrew);
  // The dialog ends with a wx id, and the caller receives the matching answer of the box, wxID_NO
  // as IDNO.
  EXPECT_EQ(answer, IDNO);
  SetRightToLeftLayout(false);
  EXPECT_EQ(AppMessageBox(MB_OK | MB_ICONINFORMATION, hebrew), IDOK);

  // Direction, owner and title were noted while each dialog was open, so they can still be checked
  // now that both are gone.
  ASSERT_EQ(dialogs.Dialogs().size(), 2u);
  EXPECT_EQ(dialogs.Dialogs()[0].direction, wxLayout_RightToLeft);
  EXPECT_EQ(dialogs.Dialogs()[1].direction, wxLayout_LeftToRight) << "the same text in a left-to-right language";
  EXPECT_EQ(dialogs.Dialogs()[0].owner, frame) << "owned by the window the user is in";
  EXPECT_EQ(dialogs.Dialogs()[0].title, "Zarquel");
  EXPECT_FALSE(screenshot.empty());

  // The flag itself, as any sink sees it: only for right-to-left text.
  MessageBoxRecorder recorder;
  SetRightToLeftLayout(true);
  AppMessageBox(MB_OK, hebrew);
  AppMessageBox(MB_OK, u"plain English");
  SetRightToLeftLayout(false);
  AppMessageBox(MB_OK, hebrew);
  ASSERT_EQ(recorder.boxes().size(), 3u);
  // The flag needs both conditions: Hebrew text under a right-to-left language has it, while
  // English text there, or Hebrew under a left-to-right language, does not.
  EXPECT_EQ(recorder.boxes()[0].type, MB_OK | MB_RTLREADING);
  EXPECT_EQ(recorder.boxes()[1].type, static_cast<uint32_t>(MB_OK));
  EXPECT_EQ(recorder.boxes()[2].type, static_cast<uint32_t>(MB_OK));
}

TEST_F(MessageBoxWindows, TheOwnerIsTheNewestWindowTheUserIsIn) {
  auto* child = new wxFrame(frame, wxID_ANY, "A dialog in front", wxPoint(40, 40), wxSize(300, 200));
  child->Show();
  PumpEvents(50);
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([](wxDialog& box) { box.EndModal(wxID_CANCEL); });  // Escape's answer
  // #U is filled from the string "3" and %d from the number 4. The answer shows that cancelling
  // the dialog comes back as IDCANCEL.
  EXPECT_EQ(AppMessageBoxFormat(MB_OKCANCEL, "#U of %d files were saved", "3", 4), IDCANCEL);
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  // The active window when the window system says which one is; else the
  // newest one shown.
  EXPECT_EQ(dialogs.Dialogs()[0].owner, frame->IsActive() ? static_cast<wxWindow*>(frame) : child);
  child->Destroy();

  // From here the recorder takes the boxes instead of the real window, so no answer has to be
  // queued and the formatted text can be read back.
  MessageBoxRecorder recorder;
  EXPECT_EQ(AppMessageBoxFormat(MB_OK, "#U of %d files were saved", "3", 4), IDOK);
  EXPECT_EQ(recorder.LastText(), "3 of 4 files were saved");
}

TEST_F(MessageLogWindow, HebrewLinesInARightToLeftLanguage) {
  SetRightToLeftLayout(true);
  // The window already exists since SetUp, so a new direction has to be applied to it. The test
  // calls this after each change of direction and checks that the frame follows both ways.
  SetMessageLogCaption();
  MessageLogAppendKind(2, u"\u05D4\u05DE\u05E1\u05DE\u05DA \u05E0\u05E4\u05EA\u05D7: family.zql\r\n");
  MessageLogAppendKind(4, u"\u05D0\u05D6\u05D4\u05E8\u05D4: 3 \u05EA\u05DE\u05D5\u05E0\u05D5\u05EA \u05D7\u05E1\u05E8\u05D5\u05EA\r\n");
  MessageLogAppendKind(6, u"\u05E9\u05D2\u05D9\u05D0\u05D4 \u05D1\u05E9\u05D5\u05E8\u05D4 12\r\n");
  ShowMessageLog();
  PumpEvents(100);
  EXPECT_EQ(GetMessageLogFrame()->GetLayoutDirection(), wxLayout_RightToLeft);
  EXPECT_FALSE(SaveScreenshot(*GetMessageLogFrame(), "message-log-hebrew").empty());
  SetRightToLeftLayout(false);
  SetMessageLogCaption();
  EXPECT_EQ(GetMessageLogFrame()->GetLayoutDirection(), wxLayout_LeftToRight);
}

}  // namespace
