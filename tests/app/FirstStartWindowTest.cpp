// What a user meets in the first minutes with the editor: files that cannot
// be opened are named for what they are, in a box over the main window and
// with the Message Log clear of the menu bar; the main window's title with
// no document; the tip of the day at start-up, which leaves the main window
// free to be closed; the status bar's problem count, which says what it
// counts; the table's caption, which counts in the singular for one row.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include <fstream>
#include <string>

#include "app/AppShell.h"
#include "app/MainFrame.h"
#include "app/ProblemSpotterWindow.h"
#include "app/TableLayoutWindow.h"
#include "app/TipOfTheDay.h"
#include "app/ZarqView.h"
#include "controls/ControlServices.h"
#include "controls/MessageLogWindow.h"
#include "document/Global.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

using namespace std::string_literals;

class FirstStart : public apptest::EditorFixture {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string file = dir.path() + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

TEST_F(FirstStart, AFileThatCannotBeOpenedIsNamedForWhatItIs) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  const std::string png = WriteFile("photo.ged", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s + std::string(300, '\x7F'));
  const std::string emptyGedcom = WriteFile("empty.ged", "");
  const std::string emptyDocument = WriteFile("empty.zql", "");
  const std::string missing = dir.path() + "/gone.ged";
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {png, "The file '" + png + "' is a PNG picture, not a Zarquel document or a GEDCOM family tree."},
      {emptyGedcom,
       "The file '" + emptyGedcom + "' is empty: it holds neither a Zarquel document nor a GEDCOM family tree."},
      {emptyDocument,
       "The file '" + emptyDocument + "' is empty: it holds neither a Zarquel document nor a GEDCOM family tree."},
      {missing, "Unable to read file '" + missing + "': No such file or directory."},
  };
  // The new document the editor starts with has a name in the title.
  const std::string title = editor->Frame()->GetTitle().utf8_string();
  EXPECT_NE(title.substr(title.size() - 2), "- ") << title;
  const size_t documents = editor->GetOpenDocuments().size();
  for (const Case& c : cases) {
    GetMessageLogEdit()->Clear();
    MessageBoxRecorder boxes;
    EXPECT_EQ(editor->OpenDocumentFile(c.path), nullptr) << c.path;
    testsupport::PumpEvents(50);
    ASSERT_EQ(boxes.boxes().size(), 1u) << c.path;
    EXPECT_EQ(boxes.LastText(), c.message);
    // The log keeps the same words, and never the loaders' guess.
    const std::string log = U16ToUtf8(GetMessageLogEdit()->Text());
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("text file"), std::string::npos) << log;
  }
  EXPECT_EQ(editor->GetOpenDocuments().size(), documents);
}

TEST_F(FirstStart, TheBoxOfAFailedOpenIsOwnedByTheMainWindowAndTheLogKeepsClearOfTheMenuBar) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  CMainFrame* frame = editor->Frame();
  frame->Move(0, 0);
  testsupport::PumpEvents(100);
  // Text in no format the loaders know: the loader's reasons go to the log.
  const std::string unknown = WriteFile("notes.ged", "These are my notes about the family.\n");
  const MessageBoxSink previous = SetMessageBoxSink(&ShowWxMessageBox);
  testsupport::ModalDialogs dialogs;
  std::string shot;
  wxRect logRect;
  dialogs.Queue([&](wxDialog& box) {
    testsupport::PumpEvents(100);
    if (wxFrame* log = GetMessageLogFrame()) logRect = log->GetScreenRect();
    shot = testsupport::SaveScreenshot(*frame, "app-open-failure-box-and-log");
    box.EndModal(wxID_OK);
  });
  EXPECT_EQ(editor->OpenDocumentFile(unknown), nullptr);
  SetMessageBoxSink(previous);
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(dialogs.Dialogs()[0].owner, frame) << "owned by the window the user is in";
  EXPECT_FALSE(shot.empty());
  ASSERT_NE(GetMessageLogFrame(), nullptr);
  EXPECT_TRUE(GetMessageLogFrame()->IsShown());
  EXPECT_EQ(GetMessageLogFrame()->GetTitle(), "Message Log");
  // Inside the main window's client area, below its menu bar and toolbars.
  const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
  EXPECT_TRUE(client.Contains(logRect)) << "log " << logRect.x << "," << logRect.y << " " << logRect.width << "x"
                                        << logRect.height << " client " << client.x << "," << client.y << " "
                                        << client.width << "x" << client.height;
  HideMessageLog();
}

TEST_F(FirstStart, WithNoDocumentTheTitleIsTheProgramsNameAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Family.zql", 4, wxSize(1000, 700)));
  EXPECT_EQ(editor->Frame()->GetTitle().utf8_string(), "Zarquel 2016 - Family");
  MessageBoxRecorder boxes(IDNO);
  MenuOf(*view, kCmdFileClose, 200);
  wxTheApp->ProcessIdle();
  testsupport::PumpEvents(100);
  ASSERT_TRUE(editor->GetOpenDocuments().empty());
  EXPECT_EQ(editor->Frame()->GetTitle().utf8_string(), "Zarquel 2016");
  testsupport::SaveScreenshot(*editor->Frame(), "app-no-document-title");
}

TEST_F(FirstStart, TheStartUpTipLeavesTheMainWindowFreeAndGoesWithIt) {
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 1);
  ASSERT_NO_FATAL_FAILURE(OpenTree("Tips.zql", 4, wxSize(1000, 700)));
  ASSERT_TRUE(ShowTipOfTheDay(true));
  testsupport::PumpEvents(100);
  CTipOfTheDayDialog* tip = GetStartupTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->IsShown());
  EXPECT_FALSE(tip->IsModal());
  EXPECT_TRUE(editor->Frame()->IsEnabled()) << "the window manager's close box must reach the main window";
  testsupport::SaveScreenshot(*tip, "app-tip-at-start-up");
  // A second start-up call (a file handed over) shows no second tip.
  EXPECT_TRUE(ShowTipOfTheDay(true));
  EXPECT_EQ(GetStartupTip(), tip);

  // Closing the main window as the window manager does closes the tip too.
  MessageBoxRecorder boxes(IDNO);
  editor->Frame()->Close(false);
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  testsupport::PumpEvents(50);
  EXPECT_EQ(editor->Frame(), nullptr);
  EXPECT_EQ(GetStartupTip(), nullptr);
}

TEST_F(FirstStart, UntickingTheTipAtStartUpKeepsItAwayFromNowOn) {
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 1);
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  LoadTipSettings();
  ASSERT_TRUE(ShowTipOfTheDay(true));
  testsupport::PumpEvents(50);
  CTipOfTheDayDialog* tip = GetStartupTip();
  ASSERT_NE(tip, nullptr);
  auto* box = dynamic_cast<wxCheckBox*>(tip->FindWindow(kTipAtStartupId));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetValue());
  box->SetValue(false);
  wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
  close.SetEventObject(tip->FindWindow(wxID_CANCEL));
  tip->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(close);
  testsupport::PumpEvents(50);
  EXPECT_EQ(GetStartupTip(), nullptr);
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDayAtStartup", -1), 0);
  // The next start reads the setting and shows nothing.
  LoadTipSettings();
  EXPECT_FALSE(ShowTipOfTheDay(true));
  EXPECT_EQ(GetStartupTip(), nullptr);
}

// The tip greets a first start and then keeps away unless the user asks
// for it; a first start ended with the tip still open counts as one.
TEST_F(FirstStart, TheTipShowsAtTheFirstStartOnlyUnlessTheUserTicksIt) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  ASSERT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDayAtStartup", -1), -1) << "a first start";
  LoadTipSettings();
  ASSERT_TRUE(ShowTipOfTheDay(true));
  testsupport::PumpEvents(50);
  CTipOfTheDayDialog* tip = GetStartupTip();
  ASSERT_NE(tip, nullptr);
  auto* box = dynamic_cast<wxCheckBox*>(tip->FindWindow(kTipAtStartupId));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->GetValue());
  EXPECT_EQ(GetProfileInt(kProfileSettings, "TipOfTheDayAtStartup", -1), 0);
  tip->Destroy();
  testsupport::PumpEvents(50);
  for (int start = 0; start < 2; ++start) {
    LoadTipSettings();
    EXPECT_FALSE(ShowTipOfTheDay(true)) << "start " << start + 2;
    EXPECT_EQ(GetStartupTip(), nullptr);
  }
  // Ticked by the user: at every start.
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 1);
  LoadTipSettings();
  EXPECT_TRUE(ShowTipOfTheDay(true));
  ASSERT_NE(GetStartupTip(), nullptr);
  GetStartupTip()->Destroy();
  testsupport::PumpEvents(50);
}

TEST_F(FirstStart, TheStatusBarSaysWhatItsNumberCounts) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Problems.zql", 12, wxSize(1000, 700)));
  // A person linked to nobody is a problem the spotter reports.
  doc->Global().NewIndividualAt(nullptr, 5000, 4000, kGenderMale);
  doc->Global().SetModified();
  for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
  testsupport::PumpEvents(100);
  const int32_t count = ProblemPaneCount();
  ASSERT_GT(count, 0);
  const std::string shown = editor->Frame()->GetStatusBar()->GetStatusText(1).utf8_string();
  EXPECT_EQ(shown, count == 1 ? "1 problem"s : std::to_string(count) + " problems");
  // The pane is wide enough for its words.
  wxRect pane;
  ASSERT_TRUE(editor->Frame()->GetStatusBar()->GetFieldRect(1, pane));
  EXPECT_GT(pane.width, editor->Frame()->GetStatusBar()->GetTextExtent(shown).x);
  testsupport::SaveScreenshot(*editor->Frame(), "app-status-bar-problems");
}

}  // namespace
