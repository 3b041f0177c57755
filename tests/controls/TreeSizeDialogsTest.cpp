// The windows' side of the checks before a save: the size warning with its
// texts filled in and its check box remembered, the question about a tree
// away from the origin answered through the message box, and the
// AutoArrange information turned off by its check box.
#include "controls/TreeSizeDialogs.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/services/Messages.h"
#include "objects/AutoArrange.h"
#include "platform/WinTypes.h"
#include "support/TestSupport.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

class TreeSizeDialogs : public testsupport::SettingsWindowTest {
 protected:
  static void Press(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(event);
  }
};

TEST_F(TreeSizeDialogs, TheSizeWarningNamesTheFileAndTheSizeAndCanBeTurnedOff) {
  auto dialog = std::make_unique<CTooLargeDialog>("/home/ann/Smith family.zql", 81234, false);
  ASSERT_TRUE(dialog->CreateModeless());
  EXPECT_EQ(dialog->GetTitle(), "Zarqgram Too Large!");
  auto* title = dynamic_cast<wxStaticText*>(dialog->GetItem(2094));
  auto* size = dynamic_cast<wxStaticText*>(dialog->GetItem(2095));
  ASSERT_TRUE(title && size);
  EXPECT_EQ(title->GetLabel().utf8_string(), "The zarqgram /home/ann/Smith family.zql is too wide!");
  std::string sizeText = size->GetLabel().utf8_string();
  std::replace(sizeText.begin(), sizeText.end(), '\n', ' ');  // wrapped to the dialog's width
  EXPECT_NE(sizeText.find("81,234 units wide, exceeding the limit of 65,536 units"), std::string::npos) << sizeText;
  testsupport::PumpEvents(100);
  testsupport::SaveScreenshot(*dialog, "zarqgram-too-large-dialog");
  EXPECT_EQ(GetOptionalDialogs() & kOptionalNoSizeWarning, 0u);
  auto* never = dynamic_cast<wxCheckBox*>(dialog->GetItem(kNeverDisplayAgainId));
  ASSERT_NE(never, nullptr);
  never->SetValue(true);
  Press(*dialog, wxID_OK);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(GetOptionalDialogs() & kOptionalNoSizeWarning, kOptionalNoSizeWarning);
}

TEST_F(TreeSizeDialogs, TheCentringQuestionAnswersYesNoAndCancel) {
  InstallArrangeServices();
  ITreeSizeAsker* asker = SetTreeSizeAsker(nullptr);
  ASSERT_NE(asker, nullptr);
  ArrangeStatusSink status = SetArrangeStatusSink(nullptr);
  EXPECT_NE(status, nullptr);
  SetArrangeStatusSink(status);
  MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);
  boxes.QueueAnswer(IDNO);
  boxes.QueueAnswer(IDCANCEL);
  EXPECT_EQ(asker->AskNotCentred("Tree.zql"), kAnswerCentre);
  EXPECT_EQ(asker->AskNotCentred("Tree.zql"), kAnswerLeave);
  EXPECT_EQ(asker->AskNotCentred("Tree.zql"), kAnswerCancel);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].type & 0xF, static_cast<uint32_t>(MB_YESNOCANCEL));
  EXPECT_NE(boxes.LastText().find("The family tree Tree.zql is not centered!"), std::string::npos) << boxes.LastText();
  // Turned off: the size warning shows no window at all.
  SetOptionalDialogsBit(kOptionalNoSizeWarning);
  asker->WarnTooLarge("Tree.zql", 70000, true);
  SetTreeSizeAsker(asker);
}

TEST_F(TreeSizeDialogs, TheInformationCanBeTurnedOff) {
  auto dialog = std::make_unique<CAutoArrangeInfoDialog>();
  ASSERT_TRUE(dialog->CreateModeless());
  testsupport::PumpEvents(100);
  testsupport::SaveScreenshot(*dialog, "autoarrange-information-dialog");
  auto* never = dynamic_cast<wxCheckBox*>(dialog->GetItem(kNeverDisplayAgainId));
  ASSERT_NE(never, nullptr);
  // Enter closes the notice: its button comes first and is the default, so
  // the focus never starts on the check box (where Enter would tick it).
  wxWindow* close = dialog->FindWindow(wxID_OK);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(dialog->GetDefaultItem(), close);
  const wxWindowList& children = dialog->GetChildren();
  const auto first = std::find_if(children.begin(), children.end(), [](wxWindow* w) { return w->AcceptsFocus(); });
  ASSERT_NE(first, children.end());
  EXPECT_EQ(*first, close);
  never->SetValue(true);
  Press(*dialog, wxID_OK);
  EXPECT_EQ(GetOptionalDialogs() & kOptionalNoArrangeInfo, kOptionalNoArrangeInfo);
  ShowAutoArrangeInfoOnce();  // returns at once: nothing to answer
}

}  // namespace
