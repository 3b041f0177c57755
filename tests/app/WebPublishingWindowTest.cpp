// The Web Publishing dialog, the Create Account dialog and the login prompt
// on real windows, clicked and typed into as a user would: the directory's
// checks before a connection is kept, the list of saved connections, the
// account made on the service's stand-in, the password asked for a
// connection saved without one.

#include "app/report/WebPublishingDialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/WebService.h"
#include "support/ModalDialogs.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

// Drives modal dialogs from the inside: a test queues a callback, then calls the function that
// shows the dialog, and the callback clicks and types while that call is blocked. Once the call
// returns, the test checks the connection or name handed back, the saved settings and the recorded
// message boxes or requests. The callback has to bring the dialog to an end, through OK or
// EndModal, or the call would not return. The fixture keeps settings in a temporary folder and
// resets the account before and after a test, so that one test's state does not reach the next.
class WebPublishingWindow : public testsupport::WindowTest {
 protected:
  // Gives null both when no window has the id and when the control is of another class than T, so
  // a wrong control type shows up as a missing one.
  template <class T>
  static T* Item(wxDialog& dialog, int32_t id) {
    return dynamic_cast<T*>(dialog.FindWindow(id));
  }

  // Aims at the middle of the window in screen coordinates, because the simulator moves the real
  // pointer. The events are pumped between move and click so that the window sees the pointer
  // arrive first. A failed assertion here leaves only this helper; the caller goes on.
  static void Click(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    wxUIActionSimulator user;
    user.MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2));
    testsupport::PumpEvents(30);
    user.MouseClick();
    testsupport::PumpEvents(120);
  }

  // Clicks a radio button on its circle, left of the label.
  static void ClickRadio(wxWindow* radio) {
    ASSERT_NE(radio, nullptr);
    wxUIActionSimulator user;
    // The offset is from the left edge: x is 8 pixels in, y is half the height.
    user.MouseMove(radio->GetScreenRect().GetLeftTop() + wxPoint(8, radio->GetSize().y / 2));
    testsupport::PumpEvents(30);
    user.MouseClick();
    testsupport::PumpEvents(120);
  }

  // Replaces a field's text by typing, as a user would after selecting it.
  static void Type(wxTextCtrl* field, const std::string& text) {
    ASSERT_NE(field, nullptr);
    // The click gives the field the focus, which the simulated keys below need: they go to
    // whichever window has it.
    Click(field);
    field->SelectAll();
    wxUIActionSimulator user;
    user.Char(WXK_DELETE);
    user.Text(text.c_str());
    testsupport::PumpEvents(150);
  }

  void SetUp() override {
    testsupport::WindowTest::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be tested for again
    // here.
    if (IsSkipped()) return;
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
  }
  void TearDown() override {
    ResetAccountInMemory();
    // Flushed while the temporary folder still exists: dir is a member and is destroyed only after
    // TearDown.
    FlushSettings();
    testsupport::PumpEvents(20);
  }
  testsupport::TempDir dir;
};

// Twenty characters pass unasked and 21 bring one question, where Yes keeps the name. For "my
// family!" the question is about characters: Yes strips it to "myfamily" but leaves the dialog
// open to show the result, No keeps it as typed, Cancel changes nothing. The last case has 21
// characters and unwanted ones, so both questions come, length first; its comma survives the
// stripping.
TEST_F(WebPublishingWindow, DirectoryIsQuestionedFromItsTwentyFirstCharacterAndStrippedOnYes) {
  struct Case {
    const char* typed;
    std::vector<int> answers;  // to the boxes, in turn
    int boxes;
    const char* kept;          // the directory of the connection chosen; null: the dialog stayed
    const char* field;         // the field afterwards, when the dialog stayed
  };
  const Case cases[] = {
      {"abcdefghijklmnopqrst", {}, 0, "abcdefghijklmnopqrst", nullptr},
      {"abcdefghijklmnopqrstu", {IDNO}, 1, nullptr, "abcdefghijklmnopqrstu"},
      {"abcdefghijklmnopqrstu", {IDYES}, 1, "abcdefghijklmnopqrstu", nullptr},
      {"my family!", {IDYES}, 1, nullptr, "myfamily"},
      {"my family!", {IDNO}, 1, "my family!", nullptr},
      {"my family!", {IDCANCEL}, 1, nullptr, "my family!"},
      {"a long name, with #s!", {IDYES, IDYES}, 2, nullptr, "alongname,withs"},
  };
  int shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SaveWebConnections({});  // each case opens on the service, as the first time
    // IDCANCEL answers a box that has no queued answer left.
    MessageBoxRecorder boxes(IDCANCEL);
    for (int answer : c.answers) boxes.QueueAnswer(answer);
    testsupport::ModalDialogs modal;
    std::string field;
    bool stayed = false;
    // Queued before ShowWebPublishing, which does not return until the dialog ends. The results go
    // out through field and stayed, since the controls cannot be read after that.
    modal.Queue([&](wxDialog& dialog) {
      dialog.Raise();
      testsupport::PumpEvents(100);
      // The FTP choice comes first because the server field is disabled while the service is
      // chosen.
      ClickRadio(Item<wxRadioButton>(dialog, kWebFtpRadioId));
      EXPECT_TRUE(Item<wxRadioButton>(dialog, kWebFtpRadioId)->GetValue());
      // The service's default directory (the report's name) goes with it;
      // an FTP site's port starts at 21.
      EXPECT_EQ(Item<wxTextCtrl>(dialog, kWebDirectoryId)->GetValue().utf8_string(), "Smith family");
      EXPECT_EQ(Item<wxTextCtrl>(dialog, kWebPortId)->GetValue().utf8_string(), "21");
      Type(Item<wxTextCtrl>(dialog, kWebServerId), "ftp.example.org");
      Type(Item<wxTextCtrl>(dialog, kWebUserId), "family");
      // The password holds the characters that separate the parts of a connection's text, so
      // parsing it back below proves that they are escaped.
      Type(Item<wxTextCtrl>(dialog, kWebPasswordId), "p@ss:w/rd");
      Type(Item<wxTextCtrl>(dialog, kWebDirectoryId), c.typed);
      EXPECT_EQ(Item<wxTextCtrl>(dialog, kWebUrlId)->GetValue().utf8_string(),
                std::string("http://www.example.org/") + c.typed);
      if (shot++ == 0) testsupport::SaveScreenshot(dialog, "web-publishing-dialog");
      Click(dialog.FindWindow(wxID_OK));
      // A dialog that accepted OK is no longer modal. This must be read before the EndModal below,
      // which would make both outcomes look alike.
      stayed = dialog.IsModal();
      field = Item<wxTextCtrl>(dialog, kWebDirectoryId)->GetValue().utf8_string();
      if (stayed) dialog.EndModal(wxID_CANCEL);
    });
    // A marker that no connection text equals, so a cancelled dialog can be seen to leave the
    // caller's string alone.
    std::u16string destination = u"unchanged";
    ShowWebPublishing(nullptr, destination, u"Smith family");
    EXPECT_EQ(static_cast<int>(boxes.boxes().size()), c.boxes) << boxes.LastText();
    EXPECT_EQ(stayed, c.kept == nullptr);
    if (c.kept) {
      WebConnection chosen;
      ASSERT_TRUE(ParseWebConnection(destination, chosen)) << U16ToUtf8(destination);
      EXPECT_EQ(U16ToUtf8(chosen.directory), c.kept);
      EXPECT_EQ(chosen.password, u"p@ss:w/rd");
      EXPECT_EQ(chosen.server, u"ftp.example.org");
      // The chosen connection goes to the front of the saved list, password included, as saving it
      // was not switched off here.
      EXPECT_EQ(LoadWebConnections().front(), destination);
    } else {
      EXPECT_EQ(destination, u"unchanged");
      EXPECT_EQ(field, c.field);
    }
    // The texts are plain ASCII, so size() counts characters. The cases over 20 all have exactly
    // 21, which is why the number can be fixed.
    if (c.boxes >= 1 && std::string(c.typed).size() > 20) {
      EXPECT_NE(U16ToUtf8(boxes.boxes()[0].text).find("21 characters"), std::string::npos) << boxes.LastText();
    }
  }
}

TEST_F(WebPublishingWindow, SavedConnectionsFillTheFieldsAndAPasswordLeftOutIsAskedFor) {
  // The middle entry cannot be parsed, so the two that remain become rows 0 and 1.
  SaveWebConnections({u"ftp://old:pw@ftp.old.example/site", u"not one", u"zarquel://ann:x@publish/smith"});
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    dialog.Raise();
    testsupport::PumpEvents(100);
    auto* list = Item<wxListCtrl>(dialog, kWebListId);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 2);  // the text that is no connection was dropped
    // The first fills the fields.
    EXPECT_EQ(Item<wxTextCtrl>(dialog, kWebServerId)->GetValue().utf8_string(), "ftp.old.example");
    // The service's row: the fixed site and the service's user label.
    wxRect row;
    // The row's rectangle is in the list's own coordinates, hence ClientToScreen before the
    // pointer is moved.
    list->GetItemRect(1, row);
    wxUIActionSimulator user;
    user.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2)));
    user.MouseClick();
    testsupport::PumpEvents(150);
    EXPECT_TRUE(Item<wxRadioButton>(dialog, kWebServiceRadioId)->GetValue());
    EXPECT_EQ(Item<wxTextCtrl>(dialog, kWebUserId)->GetValue().utf8_string(), "ann");
    EXPECT_EQ(Item<wxStaticText>(dialog, kWebUserLabelId)->GetLabel().utf8_string(), "Login &Username or Email:");
    EXPECT_FALSE(Item<wxTextCtrl>(dialog, kWebServerId)->IsEnabled());
    // Back to the FTP site; its password is not to be saved.
    list->GetItemRect(0, row);
    user.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2)));
    user.MouseClick();
    testsupport::PumpEvents(150);
    // The box starts ticked, so one click turns saving off.
    Click(dialog.FindWindow(kWebSavePasswordId));
    Type(Item<wxTextCtrl>(dialog, kWebPasswordId), "n3w:p@ss");
    Click(dialog.FindWindow(wxID_OK));
  });
  std::u16string destination;
  ShowWebPublishing(nullptr, destination);
  WebConnection chosen;
  // The returned text still carries the password, while the saved copy checked below does not:
  // publishing now needs no second question.
  ASSERT_TRUE(ParseWebConnection(destination, chosen));
  EXPECT_EQ(chosen.password, u"n3w:p@ss");  // for this run
  const auto saved = LoadWebConnections();
  ASSERT_EQ(saved.size(), 2u);
  // Kept without it (and with the address the fields gave).
  EXPECT_EQ(saved[0], u"ftp://old:@ftp.old.example/site=http://www.old.example/site");

  // Publishing with the saved text asks for the password.
  WebConnection fromSettings;
  ASSERT_TRUE(ParseWebConnection(saved[0], fromSettings));
  modal.Queue([&](wxDialog& dialog) {
    dialog.Raise();
    testsupport::PumpEvents(100);
    EXPECT_EQ(Item<wxStaticText>(dialog, kLoginServerId)->GetLabel().utf8_string(), "ftp.old.example");
    EXPECT_EQ(Item<wxStaticText>(dialog, kLoginUrlId)->GetLabel().utf8_string(), "http://www.old.example/site");
    // The password field must have the focus from the start, as the text below is typed without
    // clicking it.
    EXPECT_EQ(wxWindow::FindFocus(), dialog.FindWindow(kLoginPasswordId));
    wxUIActionSimulator user;
    user.Text("again:1");
    testsupport::PumpEvents(150);
    testsupport::SaveScreenshot(dialog, "web-publishing-login");
    Click(dialog.FindWindow(wxID_OK));
  });
  ASSERT_TRUE(AskPublishingPassword(nullptr, fromSettings));
  EXPECT_EQ(fromSettings.password, u"again:1");
}

TEST_F(WebPublishingWindow, CreateAccountTakesTheServicesNameOrSaysTheNameIsTaken) {
  testsupport::SoapMock mock;
  ASSERT_TRUE(mock.Running()) << mock.Why();
  // The override and the prompt are shared by the whole process, so both are put back at the end
  // of the test.
  InternetSession::SetServerOverride(mock.Url());
  const AccountPromptFn previous = SetAccountPasswordPrompt(nullptr);
  // The answers are used in order: the first CreateAccount is refused with 1004, the second
  // succeeds with 101 and a name other than the one typed.
  mock.SetScript("{\"CreateAccount\": [" +
                 testsupport::ResultAnswer("<ErrorCode>1004</ErrorCode><ErrorName>UsernameTaken</ErrorName>"
                                           "<ErrorDescription>Taken</ErrorDescription>") +
                 "," + testsupport::ResultAnswer("<ErrorCode>101</ErrorCode><Username>smith2</Username>") + "]}");
  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    dialog.Raise();
    testsupport::PumpEvents(100);
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    EXPECT_FALSE(ok->IsEnabled());  // no email yet
    Type(Item<wxTextCtrl>(dialog, kAccountEmailFieldId), "ann@example.org");
    EXPECT_TRUE(ok->IsEnabled());
    Type(Item<wxTextCtrl>(dialog, kAccountUserFieldId), "smith");
    // The address joins the user name just typed with the directory "reports" passed to
    // ShowCreatePublishingAccount.
    EXPECT_NE(Item<wxStaticText>(dialog, kAccountAddressId)->GetLabel().utf8_string().find("/smith/reports"),
              std::string::npos);
    testsupport::SaveScreenshot(dialog, "web-publishing-create-account");
    Click(ok);
    // Taken: said so, and the dialog stays with the name to change.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("The username 'smith' is already taken"), std::string::npos) << boxes.LastText();
    EXPECT_TRUE(dialog.IsModal());
    EXPECT_EQ(wxWindow::FindFocus(), dialog.FindWindow(kAccountUserFieldId));
    // Sends "smith" again unchanged; this time the script's second answer accepts it and the
    // dialog closes.
    Click(ok);
  });
  std::u16string user = u"";
  EXPECT_TRUE(ShowCreatePublishingAccount(nullptr, user, u"reports"));
  // The name handed back is the one from the service's answer, not the "smith" in the field.
  EXPECT_EQ(user, u"smith2");
  // The first box was the refusal; the second comes after the success and mentions junk mail.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_NE(boxes.LastText().find("junk mail"), std::string::npos) << boxes.LastText();
  XmlDocument record;
  mock.ReadRecord(record);
  int creates = 0;
  for (const XmlNode* r = record.Root()->firstChild; r; r = r->next) {
    const char* op = r->GetAttribute("operation");
    if (!op || std::string(op) != "CreateAccount") continue;
    ++creates;
    const XmlNode* body = r->FindChild("Body");
    // A missing body becomes an empty string, since a std::string must not be built from null; the
    // searches below then fail with a message.
    const std::string text = body && body->value ? body->value : "";
    EXPECT_NE(text.find("<For>PublishReport</For>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Username>smith</Username>"), std::string::npos) << text;
  }
  // One request for each click on OK, both with the typed name.
  EXPECT_EQ(creates, 2);
  SetAccountPasswordPrompt(previous);
  InternetSession::SetServerOverride("");
}

}  // namespace
