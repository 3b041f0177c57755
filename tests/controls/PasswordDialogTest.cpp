// The password dialog on real windows: a protected document asks before it
// opens, warns after a wrong password and asks again, stays unopened on
// Cancel; English and Hebrew screenshots; the package question's answers.
#include "controls/PasswordDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/DisplaySettings.h"
#include "document/pages/DocumentPassword.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "objects/individuals/Individual.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

// Typed through the X server's keyboard: ASCII only (the byte forms of
// other characters are the document tests' concern).
const std::u16string kDialogSecret = u"Green-42";

// Seconds and nanoseconds are joined into one number, so a rewrite within the same second still
// changes the result: 2 s and 5 ns give 2000000005. The cast to 64 bits comes before the
// multiplication to keep it from overflowing a narrower type. A failed stat gives -1.
int64_t DialogFileTimeNs(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Routes password questions to the real dialogs for the length of one test. The hooks found at the
// start are kept in the two previous... fields and put back in TearDown.
class PasswordDialogWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    testsupport::WindowTest::SetUp();
    // A skip in the base SetUp ends just that function, so this one has to ask for itself before
    // it installs anything.
    if (IsSkipped()) return;
    InstallGlobalServices();
    InstallDocumentWriter();
    // Setting null is how the hook in place is read out: the call returns it. This has to come
    // before InstallPasswordDialogs, or TearDown would put back the dialogs instead of what was
    // there before.
    previousPrompt = SetPasswordPrompt(nullptr);
    previousAsker = SetProtectedPackageAsker(nullptr);
    InstallPasswordDialogs();
  }
  void TearDown() override {
    SetPasswordPrompt(previousPrompt);
    SetProtectedPackageAsker(previousAsker);
    // The Hebrew test switches the layout for the whole process. Resetting it here also covers a
    // test that an ASSERT ended early.
    SetRightToLeftLayout(false);
    testsupport::PumpEvents(20);
  }

  // Writes a document with one person, protected by kDialogSecret, and returns its path. A null
  // hint leaves the hint setting untouched, which is the case where the dialog hides its hint
  // line.
  std::string SaveProtected(const char* hint) {
    CZarqDoc doc(&log);
    auto* person = new CIndividual;
    person->SetIdText("I1");
    doc.Global().AddToLists(person);
    uint8_t digest[16];
    // The digest is taken from the UTF-8 bytes of the secret and stored in slot 0. Opening
    // succeeds later if the typed text leads to this same digest.
    EXPECT_TRUE(DigestDocumentPassword(kDialogSecret, PasswordBytes::kUtf8, digest));
    doc.Global().Settings().SetPasswordHash(0, digest);
    if (hint) doc.Global().Settings().SetText(DisplaySettings::kItemPasswordHint, hint);
    // Fast save goes with keeping the password: the package question tested below pairs the two in
    // its kKeepWithFastSave answer.
    doc.Global().SetFastSave(true);
    const std::string path = dir / "Protected family.zql";
    EXPECT_TRUE(doc.SaveDocument(path.c_str()));
    return path;
  }

  // Types the text into the password field as a user would, saves a
  // screenshot when named, then presses Enter (OK).
  static testsupport::ModalDialogs::Action TypeAndPressEnter(const wxString& text, std::string shot = {},
                                                             std::string* shotPath = nullptr) {
    // The action runs later, when a dialog opens, so the text and the screenshot name are captured
    // by value. shotPath is a bare pointer: the string behind it must live until the dialog has
    // ended.
    return [text, shot, shotPath](wxDialog& dialog) {
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kPasswordEditId));
      ASSERT_NE(edit, nullptr);
      dialog.Raise();
      edit->SetFocus();
      // Simulated keys go to whichever window has the focus, so the focus change must be processed
      // before the first key is sent.
      testsupport::PumpEvents(100);
      wxUIActionSimulator typing;
      typing.Text(text.utf8_str());
      testsupport::PumpEvents(150);
      // Keys arrive through the event queue. Without this check a lost character would look like a
      // wrong password further on.
      EXPECT_EQ(edit->GetValue(), text) << "the typed text reaches the field";
      if (!shot.empty()) {
        const std::string path = testsupport::SaveScreenshot(dialog, shot);
        if (shotPath) *shotPath = path;
      }
      // Enter comes after the screenshot, because it ends the dialog and takes the typed text with
      // it.
      typing.Char(WXK_RETURN);
      testsupport::PumpEvents(100);
      // Should the key not arrive, the dialog must not wait for ever.
      if (dialog.IsModal()) {
        // ADD_FAILURE records the failure without returning, so the EndModal below still runs and
        // the test goes on.
        ADD_FAILURE() << "Enter did not end the dialog";
        dialog.EndModal(wxID_CANCEL);
      }
    };
  }

  PasswordPrompt previousPrompt = nullptr;
  CZarqDoc::ProtectedPackageAsker previousAsker = nullptr;
  // The documents get a pointer to this log. They are locals of the tests and of SaveProtected, so
  // the fixture's member outlives them.
  LogControl log;
  testsupport::TempDir dir;
};

// Runs two rounds of the question in one OpenDocument call: a wrong text, then Cancel. The file's
// bytes and time are taken before and compared after, which shows that a refused opening writes
// nothing.
TEST_F(PasswordDialogWindow, AWrongTextWarnsAndAsksAgainAndCancelLeavesTheFileUnopened) {
  const std::string path = SaveProtected("The colour of the door");
  const std::string bytes = testsupport::ReadFile(path);
  const int64_t modified = DialogFileTimeNs(path);

  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs modal;
  std::string shot;
  // The wrong text differs from the secret in one letter's case, "green-42" against "Green-42", so
  // this also shows that case counts. Queued actions are used up in order, one for each dialog
  // that opens.
  modal.Queue(TypeAndPressEnter("green-42", "password-dialog-english", &shot));
  modal.Queue([](wxDialog& dialog) {
    // Asked again: the field is empty, the hint still there.
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kPasswordEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetValue().empty());
    auto* hint = dynamic_cast<wxStaticText*>(dialog.FindWindow(kPasswordHintId));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetLabel().utf8_string(), "The colour of the door");
    EXPECT_TRUE(hint->IsShown());
    dialog.EndModal(wxID_CANCEL);  // Cancel
  });

  CZarqDoc doc(&log);
  EXPECT_FALSE(doc.OpenDocument(path.c_str()));
  // Two entries mean that asking again opens a new dialog. The ASSERT guards the indexing on the
  // next line.
  ASSERT_EQ(modal.Dialogs().size(), 2u);
  EXPECT_EQ(modal.Dialogs()[0].title, "Password Confirmation");
  ASSERT_EQ(boxes.boxes().size(), 1u) << "one warning, for the one wrong text";
  // The mask 0xF0 keeps the icon bits of the box type and drops the button bits, so the check
  // holds whichever buttons the box has.
  EXPECT_EQ(boxes.boxes()[0].type & 0xF0, static_cast<uint32_t>(MB_ICONWARNING));
  EXPECT_EQ(boxes.LastText(), "The password is invalid.");
  EXPECT_TRUE(doc.GetFlags() & CZarqDoc::kFlagOpenCancelled);
  // Nothing was loaded. The same count is 1 once the right password has opened the file, for the
  // one person in it.
  EXPECT_EQ(doc.Global().DrawnObjects().GetCount(), 0);
  EXPECT_EQ(testsupport::ReadFile(path), bytes);
  EXPECT_EQ(DialogFileTimeNs(path), modified);
  EXPECT_FALSE(shot.empty());
}

// Opens one file twice with the same document object: first the dialog is closed without an
// answer, then the right text is typed. A cancelled attempt must leave the object fit for another.
TEST_F(PasswordDialogWindow, TheRightTextOpensTheDocument) {
  const std::string path = SaveProtected(nullptr);
  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs modal;
  modal.Queue([](wxDialog& dialog) {
    // No hint: the notice says what to do and the hint line is hidden.
    auto* notice = dynamic_cast<wxStaticText*>(dialog.FindWindow(kPasswordNoticeId));
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->GetLabel().utf8_string().find("Type the password"), std::string::npos);
    // A hidden control still exists as a child window, so the lookup finds it and its visibility
    // can be asked.
    EXPECT_FALSE(dialog.FindWindow(kPasswordHintId)->IsShown());
    auto* name = dynamic_cast<wxStaticText*>(dialog.FindWindow(kPasswordFileNameId));
    ASSERT_NE(name, nullptr);
    EXPECT_NE(name->GetLabel().utf8_string().find("Protected family.zql"), std::string::npos);
    dialog.EndModal(wxID_NONE);  // handed on below
  });
  // The first dialog above is closed without OK: that is Cancel too.
  CZarqDoc doc(&log);
  EXPECT_FALSE(doc.OpenDocument(path.c_str()));
  // Closing the dialog is not a wrong text, so no warning may have been shown.
  EXPECT_TRUE(boxes.boxes().empty());

  // Queued after the first dialog has used up its action, so this one answers the second opening.
  modal.Queue(TypeAndPressEnter("Green-42", "password-dialog-no-hint"));
  ASSERT_TRUE(doc.OpenDocument(path.c_str()));
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(doc.Global().DrawnObjects().GetCount(), 1);
  EXPECT_EQ(doc.GetPath(), path);
}

TEST_F(PasswordDialogWindow, ReadsRightToLeftInHebrew) {
  testsupport::FakeLanguagePack hebrew;
  hebrew.texts = {{"Dialogs|PasswordConfirmation", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8 \xD7\xA1\xD7\x99\xD7\xA1\xD7\x9E\xD7\x94"},
                  {"500|txtNotice", "\xD7\x94\xD7\x9E\xD7\xA1\xD7\x9E\xD7\x9A \xD7\x9E\xD7\x95\xD7\x92\xD7\x9F \xD7\x91\xD7\xA1\xD7\x99\xD7\xA1\xD7\x9E\xD7\x94. \xD7\xA8\xD7\x9E\xD7\x96:"},
                  {"500|txtFileName", "\xD7\x9E\xD7\xA1\xD7\x9E\xD7\x9A:"},
                  {"500|txtPassword", "\xD7\xA1\xD7\x99\xD7\xA1\xD7\x9E\xD7\x94:"},
                  {"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},
                  {"0|btnCancel", "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C"}};
  // The direction is worked out from the language code instead of being passed as true, so the
  // code's lookup is tested too. It has to be set before the dialog is built.
  SetRightToLeftLayout(IsRightToLeftLanguageCode("he"));
  // The dialog is cancelled with nothing typed, so the contents of the digests play no part in
  // this test.
  const uint8_t digests[32] = {};
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&shot](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetLayoutDirection(), wxLayout_RightToLeft);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8 \xD7\xA1\xD7\x99\xD7\xA1\xD7\x9E\xD7\x94");
    // The label of a row stands right of its field.
    const wxRect label = dialog.FindWindow(2071)->GetScreenRect();
    // Screen positions are compared because client coordinates are mirrored in a right-to-left
    // window. On the screen the label's left edge must have the larger x.
    const wxRect field = dialog.FindWindow(kPasswordEditId)->GetScreenRect();
    EXPECT_GT(label.GetLeft(), field.GetLeft());
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetLabel().utf8_string(), "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C");
    dialog.Raise();
    testsupport::PumpEvents(200);
    shot = testsupport::SaveScreenshot(dialog, "password-dialog-hebrew");
    dialog.EndModal(wxID_CANCEL);
  });
  // Asks directly, without a document. Folder, file name and hint hold Hebrew letters, and the
  // hint starts with the byte 0xFE, which cannot occur in valid UTF-8, ahead of its UTF-8 text.
  EXPECT_EQ(AskDocumentPassword(digests, 1, "/home/\xD7\x93\xD7\x95\xD7\x93/\xD7\x9E\xD7\xA9\xD7\xA4\xD7\x97\xD7\x94.zql",
                                "\xFE\xD7\x94\xD7\xA2\xD7\x99\xD7\xA8 \xD7\xA9\xD7\x9C \xD7\xA1\xD7\x91\xD7\xAA\xD7\x90"),
            PasswordAnswer::kCancelled);
  EXPECT_FALSE(shot.empty());
}

// Asks the same question about the same path three times, so the queued answer is the one thing
// that changes: Yes keeps the password with fast save, No saves unprotected, Cancel stops.
TEST_F(PasswordDialogWindow, ThePackageQuestionNamesTheFileAndMapsEachAnswer) {
  MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);
  boxes.QueueAnswer(IDNO);
  boxes.QueueAnswer(IDCANCEL);
  EXPECT_EQ(AskProtectedPackageSave("/tmp/Tree.zql"), CZarqDoc::ProtectedPackageAnswer::kKeepWithFastSave);
  EXPECT_EQ(AskProtectedPackageSave("/tmp/Tree.zql"), CZarqDoc::ProtectedPackageAnswer::kSaveUnprotected);
  EXPECT_EQ(AskProtectedPackageSave("/tmp/Tree.zql"), CZarqDoc::ProtectedPackageAnswer::kCancel);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  // The mask 0xF keeps the button bits of the box type, leaving out the icon.
  EXPECT_EQ(boxes.boxes()[0].type & 0xF, static_cast<uint32_t>(MB_YESNOCANCEL));
  EXPECT_NE(boxes.LastText().find("'/tmp/Tree.zql'"), std::string::npos) << boxes.LastText();
  EXPECT_NE(boxes.LastText().find("Fast Save"), std::string::npos);
}

}  // namespace
