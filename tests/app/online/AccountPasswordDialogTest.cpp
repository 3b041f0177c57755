// The account's password prompt on real windows, reached as the web-service
// client reaches it: typed into as a user would, OK stores the account in
// the user's private settings, Cancel stores nothing.

#include "app/online/AccountPasswordDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>

#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/WebService.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

class AccountPasswordWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    testsupport::WindowTest::SetUp();
    if (IsSkipped()) return;
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    SaveAccountEmail(u"ann@example.org");
    ResetAccountInMemory();
    // As the program's start-up installs it.
    previous = SetAccountPasswordPrompt(&ShowAccountPasswordPrompt);
  }
  void TearDown() override {
    SetAccountPasswordPrompt(previous);
    ResetAccountInMemory();
    FlushSettings();
    testsupport::PumpEvents(20);
  }
  AccountPromptFn previous = nullptr;
  testsupport::TempDir dir;
};

TEST_F(AccountPasswordWindow, TypedAccountIsStoredPrivately) {
  struct Case {
    bool confirm;
    bool remember;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(std::to_string(c.confirm) + std::to_string(c.remember));
    // Nothing kept from the case before.
    SetRememberPassword(false);
    SaveAccount(u"ann@example.org", u"");
    ResetAccountInMemory();
    testsupport::ModalDialogs modal;
    std::string shot;
    modal.Queue([&](wxDialog& dialog) {
      auto* lead = dynamic_cast<wxStaticText*>(dialog.FindWindow(kAccountLeadId));
      ASSERT_NE(lead, nullptr);
      EXPECT_EQ(lead->GetLabel().utf8_string(), "Zarquel needs your password to access your online account.");
      auto* email = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kAccountEmailId));
      auto* password = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kAccountPasswordId));
      auto* remember = dynamic_cast<wxCheckBox*>(dialog.FindWindow(kAccountRememberId));
      ASSERT_TRUE(email && password && remember);
      EXPECT_EQ(email->GetValue().utf8_string(), "ann@example.org");
      dialog.Raise();
      testsupport::PumpEvents(100);
      // The email is known: the password field has the focus.
      EXPECT_EQ(wxWindow::FindFocus(), password);
      wxUIActionSimulator user;
      user.Text("Green-42");
      testsupport::PumpEvents(150);
      EXPECT_EQ(password->GetValue().utf8_string(), "Green-42");
      // What the user sees once the password is typed.
      if (shot.empty()) shot = testsupport::SaveScreenshot(dialog, "account-password-dialog");
      if (c.remember) {
        user.MouseMove(remember->GetScreenRect().GetLeftTop() + wxPoint(8, remember->GetSize().y / 2));
        user.MouseClick();
        testsupport::PumpEvents(150);
        EXPECT_TRUE(remember->GetValue()) << "the click reaches the box";
      }
      if (c.confirm) {
        password->SetFocus();
        testsupport::PumpEvents(50);
        user.Char(WXK_RETURN);
      } else {
        user.Char(WXK_ESCAPE);
      }
      testsupport::PumpEvents(150);
      if (dialog.IsModal()) {
        ADD_FAILURE() << "the key did not end the dialog";
        dialog.EndModal(wxID_CANCEL);
      }
    });
    EXPECT_EQ(PromptPasswordForAccount(), c.confirm);
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(U16ToUtf8(GetAccountPassword()), c.confirm ? "Green-42" : "");
    // A new run reads back what the user chose to keep.
    ResetAccountInMemory();
    EXPECT_EQ(U16ToUtf8(GetAccountEmail()), "ann@example.org");
    EXPECT_EQ(U16ToUtf8(GetAccountPassword()), c.confirm && c.remember ? "Green-42" : "");
    if (c.confirm) {
      struct stat st {};
      ASSERT_EQ(::stat(UserSettings().FilePath().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
}

// A kept account comes back into the fields; a password typed past the
// field's limit is kept cut to it; clearing "Remember password" drops the
// stored copy but keeps the one in memory for the run.
TEST_F(AccountPasswordWindow, KeptAccountFillsTheFieldsAndComesBackCut) {
  SetRememberPassword(true);
  ASSERT_EQ(SaveAccount(u"bob@example.org", u"Old-pass-1"), 0u);
  ResetAccountInMemory();
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    auto* email = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kAccountEmailId));
    auto* password = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kAccountPasswordId));
    auto* remember = dynamic_cast<wxCheckBox*>(dialog.FindWindow(kAccountRememberId));
    ASSERT_TRUE(email && password && remember);
    EXPECT_EQ(email->GetValue().utf8_string(), "bob@example.org");
    EXPECT_EQ(password->GetValue().utf8_string(), "Old-pass-1");
    EXPECT_TRUE(remember->GetValue());
    dialog.Raise();
    testsupport::PumpEvents(100);
    wxUIActionSimulator user;
    // Forty characters typed over the password.
    password->SetFocus();
    password->SelectAll();
    testsupport::PumpEvents(50);
    user.Text(std::string(40, 'k').c_str());
    testsupport::PumpEvents(150);
    EXPECT_EQ(password->GetValue().utf8_string(), std::string(32, 'k')) << "the field holds 32 at most";
    user.MouseMove(remember->GetScreenRect().GetLeftTop() + wxPoint(8, remember->GetSize().y / 2));
    user.MouseClick();
    testsupport::PumpEvents(150);
    EXPECT_FALSE(remember->GetValue());
    testsupport::SaveScreenshot(dialog, "account-password-kept");
    password->SetFocus();
    testsupport::PumpEvents(50);
    user.Char(WXK_RETURN);
    testsupport::PumpEvents(150);
    if (dialog.IsModal()) {
      ADD_FAILURE() << "Enter did not end the dialog";
      dialog.EndModal(wxID_CANCEL);
    }
  });
  ASSERT_TRUE(PromptPasswordForAccount());
  EXPECT_EQ(U16ToUtf8(GetAccountPassword()), std::string(32, 'k'));
  ResetAccountInMemory();
  EXPECT_EQ(U16ToUtf8(GetAccountEmail()), "bob@example.org");
  EXPECT_EQ(U16ToUtf8(GetAccountPassword()), "") << "not kept once Remember was cleared";
}

}  // namespace
