// EditW over wx's text control: texts in and out, the single-line markup,
// the context menu its owners extend, the notices, Escape in a dialog and
// the character limit.
#include "controls/EditW.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/SmallControls.h"
#include "controls/WindowHandle.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/WindowTexts.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Checks the two directions against each other. A CR LF pair becomes one <BR>, and a tag that was
// already in the text gets one more "<" in front, so "<BR>" turns into "<<BR>" and "<<BR>" into
// "<<<BR>". Decoding takes one away again, which keeps real tags and real breaks apart.
TEST(EditWMarkup, LineBreaksAndTabsSurviveASingleLine) {
  struct Case {
    std::u16string text, shown;
  };
  const Case cases[] = {
      {u"a\r\nb\tc", u"a<BR>b<TAB>c"},
      {u"x\ry\nz", u"x<BR>y<BR>z"},
      {u"\r\n\r\n", u"<BR><BR>"},
      {u"<BR>", u"<<BR>"},
      {u"<TAB> and <BR>", u"<<TAB> and <<BR>"},
      {u"<<BR>", u"<<<BR>"},
      {u"<br> <Tab> < BR>", u"<br> <Tab> < BR>"},  // upper case only
      {u"<B", u"<B"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeSingleLineMarkup(c.text), c.shown);
    // All three kinds of line end are written as the same <BR>, so decoding cannot tell which one
    // it was. The text that comes back is therefore compared with the original after its line ends
    // are made plain LF.
    EXPECT_EQ(DecodeSingleLineMarkup(c.shown), NormaliseLineEnds(c.text, false));
  }
  EXPECT_EQ(DecodeSingleLineMarkup(u"typed<BR>by hand"), u"typed\nby hand") << "a typed <BR> is a line break";
  // With true every line end becomes CR LF. The closing LF CR is no pair but two line ends, hence
  // the two at the end of the result.
  EXPECT_EQ(NormaliseLineEnds(u"a\rb\r\nc\nd\n\r", true), u"a\r\nb\r\nc\r\nd\r\n\r\n");
}

class EditWWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The base may skip the test in its own SetUp. The window pointers then stay null, which is
    // why TearDown makes the same check before it uses the frame.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "EditW", wxDefaultPosition, wxSize(520, 330));
    panel = new wxPanel(frame);
    single = new CEditW(panel, 4001);
    multi = new CEditW(panel, 4002, wxTE_MULTILINE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(single, 0, wxEXPAND | wxALL, 8);
    sizer->Add(multi, 1, wxEXPAND | wxALL, 8);
    panel->SetSizer(sizer);
    frame->Show();
    PumpEvents(30);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // The direction is a setting of the whole program, so it is put back for the test that
    // follows.
    SetRightToLeftLayout(false);
    // Destroying the frame takes its child windows along. wx deletes a top-level window later,
    // from the event loop, so events are pumped before the next test begins.
    frame->Destroy();
    PumpEvents(20);
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  CEditW* single = nullptr;
  CEditW* multi = nullptr;
};

TEST_F(EditWWindow, TextsGoInAndComeBackExactly) {
  // A single-line field stores its breaks and tabs as visible tags; GetTextW turns them back, with
  // CR LF coming out as plain LF.
  single->SetTextW(u"Line one\r\nLine two\tand a tab");
  EXPECT_EQ(single->GetValue(), "Line one<BR>Line two<TAB>and a tab") << "what the user sees";
  EXPECT_EQ(single->GetTextW(), u"Line one\nLine two\tand a tab");
  single->SetTextW(u"<BR>");
  EXPECT_EQ(single->GetValue(), "<<BR>");
  EXPECT_EQ(single->GetTextW(), u"<BR>");
  single->ChangeValue("typed<BR>here");  // as the user typed it
  EXPECT_EQ(single->GetTextW(), u"typed\nhere");

  // A multi-line field needs no tags. The tree lies outside the basic plane, so it also checks
  // that a surrogate pair comes through whole.
  multi->SetTextW(u"l1\r\nl2\rl3\nl4 \U0001F333 \u05D0");
  EXPECT_EQ(multi->GetTextW(), u"l1\nl2\nl3\nl4 \U0001F333 \u05D0");
  EXPECT_EQ(multi->GetTextCrLf(), u"l1\r\nl2\r\nl3\r\nl4 \U0001F333 \u05D0");

  // Through the program's window-text layer, as code below the controls reads them.
  EXPECT_EQ(GetWholeWindowText(ToHandle(single)), u"typed\nhere");
  // The layer has to reach the field's own conversion: a tab set through it shows up as the tag.
  EXPECT_TRUE(SetWindowTextWide(ToHandle(single), u"a\tb"));
  EXPECT_EQ(single->GetValue(), "a<TAB>b");
}

TEST_F(EditWWindow, NoFieldHoldsMoreThanAMillionCharacters) {
  // Five characters over the limit, so a field that does not cut is caught by its length.
  const std::u16string longer(kEditWTextLimit + 5, u'x');
  single->SetTextW(longer);
  EXPECT_LE(single->GetLastPosition(), 65535) << "GTK's entry holds a single line to its own bound";
  EXPECT_GT(single->GetLastPosition(), 60000);
  multi->SetTextW(longer);
  EXPECT_EQ(multi->GetLastPosition(), kEditWTextLimit);
  // Never half a surrogate pair at the cut.
  std::u16string pairs(kEditWTextLimit - 1, u'y');
  // The limit falls between the two halves of the first tree: limit - 1 letters leave room for one
  // more unit, but the tree needs two. The whole tree is dropped, so the text ends one unit short
  // of the limit.
  pairs += u"\U0001F333\U0001F333";
  multi->SetTextW(pairs);
  const std::u16string back = multi->GetTextW();
  EXPECT_EQ(back.size(), static_cast<size_t>(kEditWTextLimit - 1));
  // What the user types past the limit is cut too.
  multi->SetTextW(std::u16string(kEditWTextLimit, u'z'));
  // The field is exactly full here, so each of the four added characters is beyond the limit.
  multi->AppendText("more");
  PumpEvents(30);
  EXPECT_EQ(multi->GetLastPosition(), kEditWTextLimit);
}

TEST_F(EditWWindow, TheContextMenuFollowsTheStateAndItsOwnersExtendIt) {
  std::vector<int> order;
  // The event carries the address of the menu pointer, so a handler adds its items to the menu
  // that is about to be shown. Neither handler calls Skip, so wx alone would stop after the first;
  // the owner still has its turn.
  multi->Bind(EVT_EDITW_CONTEXT_MENU, [&](wxCommandEvent& e) {
    order.push_back(1);
    (*static_cast<wxMenu**>(e.GetClientData()))->Append(4241, "Own item");
  });
  panel->Bind(EVT_EDITW_CONTEXT_MENU, [&](wxCommandEvent& e) {
    order.push_back(2);
    (*static_cast<wxMenu**>(e.GetClientData()))->Append(4242, "Owner's item");
  });
  int command = 0;
  panel->Bind(EVT_EDITW_COMMAND, [&](wxCommandEvent& e) { command = e.GetInt(); });

  multi->SetTextW(u"some text");
  multi->SetSelection(0, 4);
  // The menu belongs to the caller, who has to delete it; the later resets free the one before.
  std::unique_ptr<wxMenu> menu(multi->BuildContextMenu());
  EXPECT_EQ(order, (std::vector<int>{1, 2})) << "the control first, then its owner";
  EXPECT_TRUE(menu->IsEnabled(ID_EDIT_CUT));
  EXPECT_TRUE(menu->IsEnabled(ID_EDIT_COPY));
  EXPECT_NE(menu->FindItem(4241), nullptr);
  EXPECT_NE(menu->FindItem(4242), nullptr);
  // 4242 is the item the owner added. The control does not know the number and passes it on as the
  // int of its command event.
  multi->CarryOutCommand(4242);
  EXPECT_EQ(command, 4242) << "a command the control does not know goes to its owner";
  multi->CarryOutCommand(ID_EDIT_SELECT_ALL);
  long from = 0, to = 0;
  multi->GetSelection(&from, &to);
  // "some text" has nine characters. The selection made here is also what the Clear command below
  // removes, which leaves the field empty.
  EXPECT_EQ(to - from, 9);
  multi->CarryOutCommand(ID_EDIT_CLEAR);
  EXPECT_TRUE(multi->IsEmpty());

  auto* readOnly = new CEditW(panel, 4003, wxTE_READONLY);
  readOnly->SetTextW(u"fixed");
  readOnly->SetSelection(0, 3);
  menu.reset(readOnly->BuildContextMenu());
  // In a read-only field with text selected, Copy is the one of these four commands that stays
  // available.
  EXPECT_FALSE(menu->IsEnabled(ID_EDIT_CUT)) << "Cut is greyed in a read-only field";
  EXPECT_TRUE(menu->IsEnabled(ID_EDIT_COPY));
  EXPECT_FALSE(menu->IsEnabled(ID_EDIT_PASTE));
  EXPECT_FALSE(menu->IsEnabled(ID_EDIT_CLEAR));
  readOnly->SetSelection(0, 0);
  menu.reset(readOnly->BuildContextMenu());
  EXPECT_FALSE(menu->IsEnabled(ID_EDIT_COPY)) << "nothing selected, nothing to copy";
}

TEST_F(EditWWindow, OwnersHearOfFocusPastesAndTheWheel) {
  int focus = 0, pasted = 0;
  long wheel = 0;
  panel->Bind(EVT_EDITW_FOCUS, [&](wxCommandEvent& e) { focus = e.GetId(); });
  panel->Bind(EVT_EDITW_PASTED, [&](wxCommandEvent& e) { pasted = e.GetId(); });
  panel->Bind(EVT_EDITW_WHEEL, [&](wxCommandEvent& e) {
    wheel = e.GetInt();
    e.SetExtraLong(1);  // the owner scrolled: the field drops the wheel
  });
  // A focus event does not climb to the parent by itself in wx, so the owner depends on the
  // field's own notice, which carries the field's id.
  wxFocusEvent gotFocus(wxEVT_SET_FOCUS, multi->GetId());
  gotFocus.SetEventObject(multi);
  multi->GetEventHandler()->ProcessEvent(gotFocus);
  EXPECT_EQ(focus, 4002);

  wxClipboardTextEvent paste(wxEVT_TEXT_PASTE, multi->GetId());
  paste.SetEventObject(multi);
  multi->GetEventHandler()->ProcessEvent(paste);
  // The notice comes once the paste is over, not during the paste event, so the event loop has to
  // run before it can be checked.
  PumpEvents(20);
  EXPECT_EQ(pasted, 4002) << "told after the paste";

  wxMouseEvent roll(wxEVT_MOUSEWHEEL);
  roll.m_wheelRotation = -120;
  roll.SetEventObject(multi);
  multi->GetEventHandler()->ProcessEvent(roll);
  EXPECT_EQ(wheel, -120);
}

TEST_F(EditWWindow, EscapeInAMultiLineFieldClosesTheDialog) {
  auto* dialog = new wxDialog(frame, wxID_ANY, "Notes", wxDefaultPosition, wxSize(360, 220));
  auto* notes = new CEditW(dialog, 4010, wxTE_MULTILINE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notes, 1, wxEXPAND | wxALL, 8);
  sizer->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dialog->SetSizer(sizer);
  notes->SetTextW(u"first line\r\nsecond line");

  testsupport::ModalDialogs dialogs;
  wxTimer guard;
  // The function runs once the dialog is up, inside its modal loop, since ShowModal below does not
  // return before the dialog closes.
  dialogs.Queue([&](wxDialog& shown) {
    shown.Raise();  // the window system's focus, as a click would give it
    wxUIActionSimulator().MouseMove(notes->GetScreenRect().GetPosition() + wxPoint(20, 20));
    notes->SetFocus();
    notes->SetInsertionPointEnd();
    PumpEvents(50);
    SaveScreenshot(shown, "editw-dialog");
    // Nobody must wait for ever if Escape went astray.
    guard.Bind(wxEVT_TIMER, [&shown](wxTimerEvent&) {
      if (shown.IsModal()) shown.EndModal(wxID_ABORT);
    });
    // If the key is lost, the guard ends the dialog after four seconds with wxID_ABORT, and the
    // test fails on the result where it would otherwise hang.
    guard.StartOnce(4000);
    wxUIActionSimulator keys;
    // A simulated key goes through the window system, so it takes the same way through the native
    // text control as a real Escape.
    keys.Char(WXK_ESCAPE);
  });
  EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
  // The timer's handler refers to the shown dialog, so the timer is stopped before the dialog is
  // destroyed.
  guard.Stop();
  EXPECT_EQ(notes->GetTextW(), u"first line\nsecond line") << "Escape changed nothing in the field";
  dialog->Destroy();
}

TEST_F(EditWWindow, ScreenshotsInEnglishAndHebrew) {
  single->SetTextW(u"Name\tJohn <BR> Smith\r\nborn 1901");
  multi->SetTextW(u"Notes on the family:\r\n\tThe first line.\r\n\tThe second line.");
  // In a label a single "&" marks the access key and "&&" stands for a visible ampersand.
  auto* label = new CStaticW(panel, wxID_ANY, u"&Name && title:", 0, wxDefaultPosition, wxSize(300, 22));
  panel->GetSizer()->Insert(0, label, 0, wxALL, 8);
  panel->Layout();
  EXPECT_FALSE(SaveScreenshot(*frame, "editw-english").empty());

  SetRightToLeftLayout(true);
  label->SetTextW(u"&\u05E9\u05DD \u05D5\u05EA\u05D5\u05D0\u05E8:");
  single->SetTextW(u"\u05D9\u05D5\u05E1\u05E3 \u05DB\u05D4\u05DF\t1901");
  multi->SetTextW(u"\u05D4\u05E2\u05E8\u05D5\u05EA \u05E2\u05DC \u05D4\u05DE\u05E9\u05E4\u05D7\u05D4:\r\n"
                  u"\u05E9\u05D5\u05E8\u05D4 \u05E8\u05D0\u05E9\u05D5\u05E0\u05D4.");
  // The windows were made left to right, and switching the program's direction does not turn them;
  // this applies it to the frame and what it contains.
  ApplyRtlLayout(*frame);
  panel->Layout();
  PumpEvents(50);
  EXPECT_EQ(multi->GetLayoutDirection(), wxLayout_RightToLeft);
  EXPECT_FALSE(SaveScreenshot(*frame, "editw-hebrew").empty());
}

TEST_F(EditWWindow, ALogShownByAFieldMadeForAnotherThread) {
  LogControl log;
  std::atomic<CEditW*> made{nullptr};
  std::atomic<bool> returned{false};
  // The window has to be made on the main thread, so the worker's call waits for it. Joining the
  // worker straight away would leave both waiting, hence the flag and the pumping loop before the
  // join.
  std::thread worker([&] {
    made = CreateEditWInThread(wxTE_MULTILINE | wxTE_READONLY, 0, 0, 200, 100, panel, 4020);
    returned = true;
  });
  while (!returned) PumpEvents(5);  // the main thread makes it
  worker.join();
  CEditW* edit = made.load();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetParent(), panel);
  edit->ShowLog(&log);
  std::thread writer([&] {
    for (int i = 0; i < 50; ++i) LogPrintf(&log, 2, "line %d\r\n", i);
  });
  // Lines written on another thread reach the field through the main thread's events, so the
  // writer is finished first and events are pumped afterwards.
  writer.join();
  PumpEvents(50);
  // The log ends each of its 50 lines with CR LF and the field holds just LF, so the field is 50
  // characters shorter.
  EXPECT_EQ(FromWxString(edit->GetValue()).size() + 50, log.Text().size());
  EXPECT_EQ(edit->GetCaretLine(), 51);
  edit->GoToLine(3);
  EXPECT_EQ(edit->GetCaretLine(), 3);
  edit->GoToLine(500);  // no such line: nothing moves
  EXPECT_EQ(edit->GetCaretLine(), 3);
  // The field lets go of the log before it is ended, because the log is a local of this test.
  edit->ShowLog(nullptr);
  EndEditWThread(edit);
  PumpEvents(20);
}

}  // namespace

namespace {

// The small helpers the pages and logs call on any field: each does its
// part on an EditW, what applies on a plain text control, and nothing (no
// crash, readers 0) on a window that holds no text or on none.
TEST_F(EditWWindow, TheFieldHelpersActOnTextFieldsOnlyAndSurviveAnyOther) {
  auto* plain = new wxTextCtrl(panel, 4030, "p1\np2\np3", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  auto* button = new wxButton(panel, 4031, "Not a field");
  multi->SetTextW(u"one\ntwo\nthree\nfour");
  single->SetTextW(u"alone");
  struct Case {
    wxWindow* control;
    bool isText;
    bool multiLine;
  };
  // Covers both kinds of EditW, a plain wx text control, a window without text and no window at
  // all.
  const Case cases[] = {{single, true, false}, {multi, true, true}, {plain, true, true}, {button, false, false},
                        {nullptr, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control ? c.control->GetId() : 0);
    // True is the answer for multi-line text fields alone; the single-line field gives false like
    // the button and null.
    EXPECT_EQ(EditWSetRichTextMode(c.control), c.multiLine);
    EditWSetTabStops(c.control);
    EditWSetEventMask(c.control);
    EditWSetReadOnly(c.control, true);
    EditWSetReadOnlyBackground(c.control);
    EditWSelectAll(c.control);
    EditWGoToLine(c.control, 2);
    EditWGoToLine(c.control, 99);  // no such line
    EditWScrollToTop(c.control);
    auto* field = dynamic_cast<wxTextCtrl*>(c.control);
    // The calls above have already shown that a button and null are tolerated; what follows needs
    // a real text field.
    if (!c.isText) {
      EXPECT_EQ(EditWGetCaretLine(c.control), 0);
      continue;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->IsEditable());
    EXPECT_EQ(field->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    EditWSetReadOnly(c.control, false);
    EXPECT_TRUE(field->IsEditable());
    EditWSelectAll(c.control);
    long from = -1, to = -1;
    field->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, field->GetLastPosition());
    field->SetInsertionPointEnd();
    // With the caret at the end, its line is the last one: 4 for the EditW, 3 for the plain
    // control and 1 for the single-line field.
    EXPECT_EQ(EditWGetCaretLine(c.control), c.multiLine ? field->GetNumberOfLines() : 1);
  }
  // GoToLine is the EditW's: the caret lands at the start of line 3, and a
  // line past the end moves nothing.
  EditWGoToLine(multi, 3);
  EXPECT_EQ(EditWGetCaretLine(multi), 3);
  EXPECT_EQ(multi->GetInsertionPoint(), multi->XYToPosition(0, 2));
  EditWGoToLine(multi, 0);
  EditWGoToLine(multi, 5);
  EXPECT_EQ(EditWGetCaretLine(multi), 3);
}

// Selection moves reach the owner once asked for, once per move, and never
// before.
TEST_F(EditWWindow, SelectionMovesAreReportedOnlyOnceAskedFor) {
  std::vector<std::pair<int, long>> moves;
  panel->Bind(EVT_EDITW_SELCHANGE, [&](wxCommandEvent& e) { moves.emplace_back(e.GetInt(), e.GetExtraLong()); });
  multi->SetTextW(u"some words here");
  // Setting the selection from code reports nothing by itself. The field compares the selection
  // when a key or the mouse button comes up, so the test has to send such an event after each
  // move.
  auto keyUp = [&] {
    wxKeyEvent up(wxEVT_KEY_UP);
    up.SetEventObject(multi);
    multi->GetEventHandler()->ProcessEvent(up);
  };
  multi->SetSelection(0, 4);
  keyUp();
  EXPECT_TRUE(moves.empty()) << "no notices before the mask";
  // Turning the notices on also takes the present selection, 0 to 4, as the starting point, so the
  // key that follows has no move to report.
  EditWSetEventMask(multi);
  keyUp();
  EXPECT_TRUE(moves.empty()) << "the selection the mask found is no move";
  multi->SetSelection(5, 10);
  keyUp();
  // The second key finds the same selection as the first and adds no entry.
  keyUp();
  wxMouseEvent click(wxEVT_LEFT_UP);
  click.SetEventObject(multi);
  // An empty selection is a move too: the caret at 2 is reported as the pair 2 and 2.
  multi->SetSelection(2, 2);
  multi->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(moves, (std::vector<std::pair<int, long>>{{5, 10}, {2, 2}}));
}

}  // namespace
