// The language-pack options on real windows: which choices enable what, the
// permissions OK stores, and the upload mode the exchange opens it in.

#include "app/online/LanguagePackOptionsDialog.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/LanguagePackExchange.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

// Opens the language-pack options as a real modal window and operates it through a handler queued
// before the call that shows it. The handler presses controls, checks which fields are enabled and
// presses OK; once the call returns, the test compares the stored permission bits with the
// expected mask. Permissions, account and run state live outside the dialog, so the fixture points
// the settings at a temporary folder and resets the account and the run before and after each
// test. The second test opens the upload mode and types a password with simulated keys.
class LanguagePackOptionsWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    testsupport::WindowTest::SetUp();
    // When the base class skips the test, execution comes back here, so the return keeps the
    // settings folders and account state untouched.
    if (IsSkipped()) return;
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    LanguagePackRun() = {};
  }
  void TearDown() override {
    LanguagePackRun() = {};
    ResetAccountInMemory();
    // The temporary folder is a member and goes away after TearDown, so settings are flushed while
    // it still exists.
    FlushSettings();
    testsupport::PumpEvents(20);
  }
  // Chooses the event by the control's real class, because SetValue on a wx radio button or check
  // box changes the state without sending an event. A failed assertion leaves just this function,
  // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  static void Click(wxDialog& dialog, int id) {
    wxWindow* window = dialog.FindWindow(id);
    ASSERT_NE(window, nullptr);
    if (auto* radio = dynamic_cast<wxRadioButton*>(window)) {
      radio->SetValue(true);
      wxCommandEvent event(wxEVT_RADIOBUTTON, id);
      event.SetEventObject(radio);
      radio->GetEventHandler()->ProcessEvent(event);
    } else if (auto* check = dynamic_cast<wxCheckBox*>(window)) {
      // A check box is flipped, not set: pressing one that starts ticked clears it, which the last
      // table case depends on.
      check->SetValue(!check->GetValue());
      wxCommandEvent event(wxEVT_CHECKBOX, id);
      event.SetEventObject(check);
      event.SetInt(check->GetValue());
      check->GetEventHandler()->ProcessEvent(event);
    } else {
      wxCommandEvent event(wxEVT_BUTTON, id);
      event.SetEventObject(window);
      window->GetEventHandler()->ProcessEvent(event);
    }
    testsupport::PumpEvents(60);
  }
  static bool Enabled(wxDialog& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

  testsupport::TempDir dir;
};

TEST_F(LanguagePackOptionsWindow, ChoicesEnableTheirFieldsAndOkStoresThePermissions) {
  struct Case {
    const char* what;
    uint32_t before;
    int radio;          // the radio button pressed
    bool toggleUpload;  // the upload box pressed
    const char* email;  // typed
    bool uploadEnabled, accountEnabled, sendEnabled;
    uint32_t after;
  };
  // Bits outside the two pack permissions must survive OK: 0x4 before becomes 0x4 plus downloads
  // and uploads. In the last case the upload bit starts set, the press unticks the box, and
  // downloads alone remain.
  const Case cases[] = {
      {"ask clears both", 0x1 | kOptionalPackDownloads | kOptionalPackUploads, kPackOptionsAskId, false, "",
       false, false, false, 0x1},
      {"without asking: downloads", 0, kPackOptionsWithoutAskingId, false, "ann@example.org", true, false, false,
       kOptionalPackDownloads},
      {"and uploads", 0x4, kPackOptionsWithoutAskingId, true, "ann@example.org", true, true, true,
       0x4 | kOptionalPackDownloads | kOptionalPackUploads},
      {"uploads need a valid address to send", 0, kPackOptionsWithoutAskingId, true, "not an address", true, true,
       false, kOptionalPackDownloads | kOptionalPackUploads},
      {"upload box off again", kOptionalPackUploads, kPackOptionsWithoutAskingId, true, "ann@example.org", true,
       false, false, kOptionalPackDownloads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOptionalDialogs(c.before);
    // Starts as true in each case, so a false value after OK shows that the dialog cleared it.
    LanguagePackRun().askedUpload = true;
    testsupport::ModalDialogs modal;
    int shown = 0;
    // The handler runs inside ShowLanguagePackOptions, while the dialog is modal. It captures by
    // reference, which holds because the call returns within the same loop pass.
    modal.Queue([&](wxDialog& dialog) {
      ++shown;
      testsupport::PumpEvents(100);
      ASSERT_NO_FATAL_FAILURE(Click(dialog, c.radio));
      if (c.toggleUpload) {
        ASSERT_NO_FATAL_FAILURE(Click(dialog, kPackOptionsUploadId));
      }
      auto* email = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kPackOptionsEmailId));
      ASSERT_NE(email, nullptr);
      // SetValue works on a disabled field too, so the address is typed in every case, even where
      // the account fields are expected to be off.
      email->SetValue(wxString::FromUTF8(c.email));
      testsupport::PumpEvents(60);
      EXPECT_EQ(Enabled(dialog, kPackOptionsUploadId), c.uploadEnabled);
      EXPECT_EQ(Enabled(dialog, kPackOptionsEmailId), c.accountEnabled);
      EXPECT_EQ(Enabled(dialog, kPackOptionsPasswordId), c.accountEnabled);
      EXPECT_EQ(Enabled(dialog, kPackOptionsSendId), c.sendEnabled);
      if (c.sendEnabled) {
        EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "language-pack-options").empty());
      }
      ASSERT_NO_FATAL_FAILURE(Click(dialog, wxID_OK));
    });
    EXPECT_TRUE(ShowLanguagePackOptions(false));
    // Without this count a dialog that never opened would skip all the checks in the handler
    // unnoticed.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(GetOptionalDialogs(), c.after);
    // Without the upload permission the question may come again.
    EXPECT_EQ(LanguagePackRun().askedUpload, (c.after & kOptionalPackUploads) != 0);
  }
}

TEST_F(LanguagePackOptionsWindow, UploadModeAsksForThePassword) {
  SaveAccountEmail(u"ann@example.org");
  ResetAccountInMemory();
  // An upload without asking that found no password.
  SetOptionalDialogs(kOptionalPackUploads);
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    dialog.Raise();
    testsupport::PumpEvents(150);
    auto* upload = dynamic_cast<wxCheckBox*>(dialog.FindWindow(kPackOptionsUploadId));
    ASSERT_NE(upload, nullptr);
    EXPECT_TRUE(upload->GetValue());
    auto* password = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kPackOptionsPasswordId));
    ASSERT_NE(password, nullptr);
    // The simulated keys go to whichever window has the focus, so the password field must already
    // hold it before the typing starts.
    EXPECT_EQ(wxWindow::FindFocus(), password);
    wxUIActionSimulator user;
    user.Text("Green-42");
    testsupport::PumpEvents(150);
    EXPECT_EQ(password->GetValue().utf8_string(), "Green-42");
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "language-pack-options-upload").empty());
    ASSERT_NO_FATAL_FAILURE(Click(dialog, wxID_OK));
  });
  EXPECT_TRUE(ShowLanguagePackOptions(true));
  // The mask held uploads alone before the dialog; OK adds downloads, since uploading without
  // asking is stored together with downloading.
  EXPECT_EQ(GetOptionalDialogs(), kOptionalPackDownloads | kOptionalPackUploads);
  // Clearing the copy in memory first makes LoadAccount supply the address that is compared.
  ResetAccountInMemory();
  LoadAccount();
  EXPECT_EQ(U16ToUtf8(GetAccountEmail()), "ann@example.org");
}

}  // namespace
