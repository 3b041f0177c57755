#pragma once
// The password dialog (template 500, "Password Confirmation"): asked before
// a password-protected document opens, with the document's file name and
// the hint its owner left. Also the question asked before such a document
// is saved as a package, which cannot keep the password.

#include <cstdint>
#include <string>

#include "controls/DialogBase.h"
#include "document/files/ZarqDoc.h"

inline constexpr uint32_t kPasswordDialogId = 500;
inline constexpr int32_t kPasswordNoticeId = 4021;
inline constexpr int32_t kPasswordFileNameId = 2392;
inline constexpr int32_t kPasswordEditId = 2072;
inline constexpr int32_t kPasswordHintId = 2432;
// The message shown when the typed password is not the document's.
inline constexpr uint32_t kPasswordWrongMessage = 114;

class CPasswordDialog : public CDialogBase {
 public:
  // hint: the owner's hint as UTF-8, "" when none.
  CPasswordDialog(std::string fileName, std::string hint, wxWindow* parent = nullptr);
  // The typed text, taken out of the field, which is emptied: the caller
  // wipes it once used.
  std::u16string TakePassword();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  std::string m_fileName;
  std::string m_hint;
};

enum class PasswordAnswer { kRight, kWrong, kCancelled };
// One round of the dialog: OK with a text that gives one of the digests
// `which` names answers kRight; another text shows the warning (message 114)
// and answers kWrong; Cancel or a closed dialog answers kCancelled. The hint
// is packed text ("" or null for none).
PasswordAnswer AskDocumentPassword(const uint8_t (&digests)[32], uint32_t which, const char* fileName,
                                   const char* packedHint);

// The model's password prompt: asks again after each wrong password, until
// the right one (true) or Cancel (false).
bool PromptDocumentPassword(const char* documentName, const uint8_t (&digests)[32], uint32_t which,
                            const char* packedHint);

// The question before a protected document is saved as a package.
CZarqDoc::ProtectedPackageAnswer AskProtectedPackageSave(const char* nativePath);

// Installs both as the model's password prompt and package asker.
void InstallPasswordDialogs();
