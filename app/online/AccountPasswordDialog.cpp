/*
 * Shows the login prompt, fills it from the stored account and writes it back when the user
 * confirms. CreateControls builds the window, then OnInitDialog translates, fills and sizes it,
 * finding the controls by id. The OK button and Enter in the password field both end in OnConfirm,
 * while the resend button leaves the dialog open. FillAccountControls and SaveAccountFromDialog
 * take the controls as pointers, so they don't depend on this dialog's class.
 */
#include "app/online/AccountPasswordDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

#include "controls/WindowHandle.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "localisation/DialogTable.h"
#include "online/Account.h"
#include "online/WebService.h"

namespace {

constexpr int32_t kEmailLabelId = 2606;
constexpr int32_t kPasswordLabelId = 2607;
constexpr uint32_t kEmailNotValidMessage = 92;
constexpr int kFieldWidth = 320;

// Pairs each text key with the id of the control it labels. kAccountRow is given no count, so the
// {nullptr, 0} entry marks the end and new pairs go before it.
const DialogBinding kAccountBindings[] = {{"txtEmail", kEmailLabelId},
                                          {"txtPassword", kPasswordLabelId},
                                          {"chkRememberPassword", kAccountRememberId},
                                          {"btnResendPassword", kAccountResendId},
                                          {"btnOK", 1},
                                          {"btnCancel", 2},
                                          {nullptr, 0}};
const DialogTableRow kAccountRow{kAccountPasswordDialogId, "Login", kAccountBindings};

// The initialiser of a function-local static runs once, so the row is registered by the first
// dialog constructed and later ones add nothing. The row is passed by address and has static
// storage, so the pointer outlives every dialog.
void RegisterAccountDialog() {
  static const bool registered = [] {
    RegisterDialogRow(&kAccountRow);
    return true;
  }();
  (void)registered;
}

// A plausible address: one "@" with text before it and a dotted domain
// after it, no blanks.
bool LooksLikeEmail(const std::u16string& email) {
  // Refuses a missing "@", one at the very start, and a second one.
  const size_t at = email.find(u'@');
  if (at == 0 || at == std::u16string::npos || email.find(u'@', at + 1) != std::u16string::npos) return false;
  if (email.find(u' ') != std::u16string::npos) return false;
  const size_t dot = email.find(u'.', at + 2);
  return dot != std::u16string::npos && dot + 1 < email.size();
}

// A label of the dialog in the current language; its English when no
// dictionary is installed.
wxString LoginText(const char* key, const char* english) {
  const char* text = GetDialogText(kAccountPasswordDialogId, key);
  // An empty entry counts as missing too, so a label never comes out blank.
  return wxString::FromUTF8(text && *text ? text : english);
}

// A null window or one that isn't a text control gives an empty string, as dynamic_cast yields
// null for both.
std::u16string FieldText(wxWindow* window) {
  auto* edit = dynamic_cast<wxTextCtrl*>(window);
  return edit ? FromWxString(edit->GetValue()) : std::u16string();
}

}  // namespace

// The lead text is only kept here. Its label is made in CreateControls, an override that a call
// from the base constructor could not reach.
CAccountPasswordDialog::CAccountPasswordDialog(std::string leadText, wxWindow* parent)
    : CDialogBase(kAccountPasswordDialogId, parent), m_lead(std::move(leadText)) {
  RegisterAccountDialog();
}

void CAccountPasswordDialog::CreateControls() {
  const char* caption = GetDialogCaptionByKey("Login");
  SetTitle(wxString::FromUTF8(caption && *caption ? caption : "Zarquel Account - Login Password"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* lead = new wxStaticText(this, kAccountLeadId, wxString::FromUTF8(m_lead));
  // Wraps at 420 pixels, the field width plus 100 for the label column; unwrapped, a long lead
  // text would stretch the dialog.
  lead->Wrap(kFieldWidth + 100);
  sizer->Add(lead, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, kEmailLabelId, LoginText("txtEmail", "&Email:")), 0, wxALIGN_CENTER_VERTICAL);
  auto* email = new wxTextCtrl(this, kAccountEmailId, wxString(), wxDefaultPosition, wxSize(kFieldWidth, -1));
  email->SetMaxLength(kMaxAccountEmail);
  grid->Add(email, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, kPasswordLabelId, LoginText("txtPassword", "&Password:")), 0, wxALIGN_CENTER_VERTICAL);
  // wxTE_PROCESS_ENTER is what makes the field send wxEVT_TEXT_ENTER, which is bound to OnConfirm
  // below.
  auto* password = new wxTextCtrl(this, kAccountPasswordId, wxString(), wxDefaultPosition, wxSize(kFieldWidth, -1),
                                  wxTE_PASSWORD | wxTE_PROCESS_ENTER);
  password->SetMaxLength(kMaxAccountPassword);
  grid->Add(password, 1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxCheckBox(this, kAccountRememberId, LoginText("chkRememberPassword", "&Remember password")), 1, wxALIGN_CENTER_VERTICAL);
  auto* resend = new wxButton(this, kAccountResendId, LoginText("btnResendPassword", "&Send my password by email"));
  row->Add(resend, 0, wxLEFT, 10);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
  resend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResend(); });
  password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnConfirm(); });
  // The handler doesn't skip the event, so wxDialog's own OK handling doesn't run and closing is
  // left to OnConfirm.
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConfirm(); });
}

bool CAccountPasswordDialog::OnInitDialog() {
  OnInitDialogTranslated();
  FillAccountControls(dynamic_cast<wxTextCtrl*>(GetItem(kAccountEmailId)),
                      dynamic_cast<wxTextCtrl*>(GetItem(kAccountPasswordId)),
                      dynamic_cast<wxCheckBox*>(GetItem(kAccountRememberId)));
  const std::u16string email = GetAccountEmail();
  // Sized only after the labels are translated, since their lengths decide how much room the sizer
  // asks for.
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  // With an email already stored only the password is likely to be needed, so the cursor starts
  // there.
  FocusItem(email.empty() ? kAccountEmailId : kAccountPasswordId);
  return true;
}

// Works on the email as typed, not the stored one, and saves nothing. After a successful request
// the cursor goes to the password, otherwise back to the email.
void CAccountPasswordDialog::OnResend() {
  const std::u16string email = FieldText(GetItem(kAccountEmailId));
  if (!LooksLikeEmail(email)) {
    ShowMessage(MB_ICONWARNING, kEmailNotValidMessage, 1 | MSGF_KIND_WIDE, email.c_str());
    FocusItem(kAccountEmailId);
    return;
  }
  WebServiceCall call;
  const bool sent = RequestPasswordReminder(call, email.c_str(), "FileListing", true);
  FocusItem(sent ? kAccountPasswordId : kAccountEmailId);
}

void CAccountPasswordDialog::OnConfirm() {
  // The controls are read and saved before the dialog ends; the OK result is what
  // ShowAccountPasswordPrompt tests for.
  SaveAccountFromDialog(dynamic_cast<wxTextCtrl*>(GetItem(kAccountEmailId)),
                        dynamic_cast<wxTextCtrl*>(GetItem(kAccountPasswordId)),
                        dynamic_cast<wxCheckBox*>(GetItem(kAccountRememberId)));
  EndDialogOk();
}

// Sets the length limits itself, so fields handed in by another dialog get them too. ChangeValue,
// unlike SetValue, sends no text event, so filling doesn't look like typing.
void FillAccountControls(wxTextCtrl* email, wxTextCtrl* password, wxCheckBox* remember) {
  if (email) {
    email->SetMaxLength(kMaxAccountEmail);
    email->ChangeValue(ToWxString(GetAccountEmail()));
  }
  if (password) {
    password->SetMaxLength(kMaxAccountPassword);
    password->ChangeValue(ToWxString(GetAccountPassword()));
  }
  if (remember) remember->SetValue(GetRememberPassword());
}

uint32_t SaveAccountFromDialog(wxTextCtrl* email, wxTextCtrl* password, wxCheckBox* remember) {
  // Set before SaveAccount, because this choice decides whether the password is stored.
  if (remember) SetRememberPassword(remember->GetValue());
  // Without a control the stored value is read and saved again, so a dialog lacking a field
  // doesn't wipe that part of the account.
  std::u16string emailText = email ? FieldText(email) : GetAccountEmail();
  std::u16string passwordText = password ? FieldText(password) : GetAccountPassword();
  // The fields' limits hold for text put in by other means too.
  if (emailText.size() > static_cast<size_t>(kMaxAccountEmail)) emailText.resize(kMaxAccountEmail);
  // The size counts UTF-16 units: a password of 40 is cut to its first 32.
  if (passwordText.size() > static_cast<size_t>(kMaxAccountPassword)) passwordText.resize(kMaxAccountPassword);
  return SaveAccount(emailText.c_str(), passwordText.c_str());
}

bool ShowAccountPasswordPrompt(const char* leadText) {
  // A null lead text becomes an empty one, as a std::string can't be built from null.
  CAccountPasswordDialog dialog(leadText ? leadText : "", wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return dialog.DoModal() == IDOK;
}
