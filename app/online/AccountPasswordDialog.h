#pragma once
// The account's password prompt (template 1577, "Zarquel Account - Login
// Password"): a lead text saying why the password is needed, the email, the
// password, "Remember password" and a button that has the password mailed.
// OK stores the account (online/Account.h) and confirms.

#include <cstdint>
#include <string>

#include "controls/DialogBase.h"

inline constexpr uint32_t kAccountPasswordDialogId = 1577;
inline constexpr int32_t kAccountLeadId = 2601;
inline constexpr int32_t kAccountEmailId = 2602;
inline constexpr int32_t kAccountPasswordId = 2603;
inline constexpr int32_t kAccountRememberId = 2604;
inline constexpr int32_t kAccountResendId = 2605;

class CAccountPasswordDialog : public CDialogBase {
 public:
  explicit CAccountPasswordDialog(std::string leadText, wxWindow* parent = nullptr);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnResend();
  void OnConfirm();
  std::string m_lead;
};

class wxCheckBox;
class wxTextCtrl;

// The account's exchange with the controls of a dialog (the password
// prompt, Online Backup, Send File): the stored account into the fields
// (email at most 100 characters, password at most 32), and back: the
// remember box decides whether the password is stored, the email and the
// password are saved (SaveAccount). Null controls are skipped. 0 or the
// error of writing the settings.
void FillAccountControls(wxTextCtrl* email, wxTextCtrl* password, wxCheckBox* remember);
uint32_t SaveAccountFromDialog(wxTextCtrl* email, wxTextCtrl* password, wxCheckBox* remember);

// The prompt as the web-service client asks for it (AccountPromptFn):
// shows the dialog; true on OK.
bool ShowAccountPasswordPrompt(const char* leadText);
