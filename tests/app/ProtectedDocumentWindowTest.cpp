// Opening a password-protected document in the running editor: the password
// dialog comes before any window shows the document; Cancel leaves it
// unopened with a plain message (not a read error); the right text opens it.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "controls/PasswordDialog.h"
#include "document/pages/DocumentPassword.h"
#include "objects/individuals/Individual.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"

namespace {

class ProtectedDocumentWindow : public apptest::EditorFixture {
 protected:
  // One person, protected by "Green-42", saved with Fast Save.
  std::string WriteProtected() {
    CZarqDoc doc;
    auto* person = new CIndividual;
    person->SetIdText("I1");
    doc.Global().AddToLists(person);
    uint8_t digest[16];
    EXPECT_TRUE(DigestDocumentPassword(u"Green-42", PasswordBytes::kWindows1252, digest));
    doc.Global().Settings().SetPasswordHash(0, digest);
    doc.Global().SetFastSave(true);
    const std::string file = dir.path() + "/Locked.zql";
    EXPECT_TRUE(doc.SaveDocument(file.c_str()));
    return file;
  }
};

}  // namespace

TEST_F(ProtectedDocumentWindow, AsksBeforeAnyWindowShowsItAndCancelLeavesItUnopened) {
  const std::string locked = WriteProtected();
  ASSERT_NO_FATAL_FAILURE(StartEditor({}));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  CZarqDocument* untouched = doc;

  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs modal;
  bool shownWhileAsked = false;
  modal.Queue([&](wxDialog& dialog) {
    // No document holds the locked tree while its password is asked.
    for (CZarqDocument* open : editor->GetOpenDocuments())
      shownWhileAsked = shownWhileAsked || open->Model().GetPath() == locked ||
                        open->Model().Global().DrawnObjects().GetCount() > 0;
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "app-password-dialog").empty());
    dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(editor->OpenDocumentFile(locked), nullptr);
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  ASSERT_EQ(modal.Dialogs().size(), 1u);
  EXPECT_EQ(modal.Dialogs()[0].title, "Password Confirmation");
  EXPECT_FALSE(shownWhileAsked);
  for (CZarqDocument* open : editor->GetOpenDocuments()) EXPECT_NE(open->Model().GetPath(), locked);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("the password was not given"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(boxes.LastText().find("Unable"), std::string::npos) << "not reported as a read error";

  // The right text: the document opens (and takes the untouched one's place).
  modal.Queue([](wxDialog& dialog) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kPasswordEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(testsupport::FocusForTyping(*edit)) << "the password field never had the focus";
    wxUIActionSimulator typing;
    typing.Text("Green-42");
    EXPECT_TRUE(testsupport::PumpUntil([&] { return edit->GetValue() == "Green-42"; })) << edit->GetValue();
    typing.Char(WXK_RETURN);
    testsupport::PumpUntil([&] { return !dialog.IsModal(); });
    if (dialog.IsModal()) {
      ADD_FAILURE() << "Enter did not end the dialog";
      dialog.EndModal(wxID_CANCEL);
    }
  });
  CZarqDocument* opened = editor->OpenDocumentFile(locked);
  ASSERT_NE(opened, nullptr);
  testsupport::PumpEvents(300);
  wxTheApp->ProcessIdle();
  EXPECT_EQ(opened->Model().GetPath(), locked);
  EXPECT_EQ(opened->Model().Global().DrawnObjects().GetCount(), 1);
  (void)untouched;
}
