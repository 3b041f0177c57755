/*
 * Edits two stored permissions, downloading and uploading language packs without asking, and the
 * account that uploads run under. Uploading counts only together with downloading: UpdateStates
 * expresses that by enabling controls, and StoreChoices applies it again to the bits it writes.
 * The values are loaded into the controls first and the enabling follows from them. OK and the
 * send button both go through StoreChoices, so Cancel after a send does not take the choices back.
 */
#include "app/online/LanguagePackOptionsDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "controls/WindowHandle.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/LanguagePackExchange.h"
#include "platform/WinTypes.h"

namespace {

// One "@" with text before it and a dotted domain after it, no blanks.
bool PackOptionsEmailValid(const std::u16string& email) {
  const size_t at = email.find(u'@');
  if (at == 0 || at == std::u16string::npos || email.find(u'@', at + 1) != std::u16string::npos) return false;
  if (email.find(u' ') != std::u16string::npos) return false;
  // Starting two places after the "@" demands at least one character before the dot: "a@.com"
  // finds no dot from there and fails.
  const size_t dot = email.find(u'.', at + 2);
  return dot != std::u16string::npos && dot + 1 < email.size();
}

// A missing window or one of another kind reads as an empty text.
std::u16string PackOptionsField(wxWindow* window) {
  auto* edit = dynamic_cast<wxTextCtrl*>(window);
  return edit ? FromWxString(edit->GetValue()) : std::u16string();
}

}  // namespace

CLanguagePackOptionsDialog::CLanguagePackOptionsDialog(bool uploadMode, wxWindow* parent)
    : CDialogBase(kLanguagePackOptionsDialogId, parent), m_uploadMode(uploadMode) {}

void CLanguagePackOptionsDialog::CreateControls() {
  SetTitle("Language Pack Options");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // wxRB_GROUP opens the group and the next radio button joins it, so it must stay directly behind
  // this one.
  sizer->Add(new wxRadioButton(this, kPackOptionsAskId, "&Ask before connecting to the Internet", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(new wxRadioButton(this, kPackOptionsWithoutAskingId, "&Download the latest language packs without asking"),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(new wxCheckBox(this, kPackOptionsUploadId, "&Upload my modifications of language packs without asking"),
             0, wxLEFT | wxTOP, 30);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Email:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(this, kPackOptionsEmailId, wxString(), wxDefaultPosition, wxSize(300, -1)), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Password:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(this, kPackOptionsPasswordId, wxString(), wxDefaultPosition, wxSize(300, -1), wxTE_PASSWORD),
            1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 30);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxCheckBox(this, kPackOptionsRememberId, "&Remember password"), 1, wxALIGN_CENTER_VERTICAL);
  row->Add(new wxButton(this, kPackOptionsSendId, "&Send my modifications now"), 0, wxLEFT, 10);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 30);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizer(sizer);
  // A radio button reports being chosen, not being cleared, so both need the handler.
  for (int id : {kPackOptionsAskId, kPackOptionsWithoutAskingId})
    GetItem(id)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateStates(); });
  GetItem(kPackOptionsUploadId)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateStates(); });
  GetItem(kPackOptionsEmailId)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateStates(); });
  // The choices are stored before the exchange starts, and the dialog stays open afterwards.
  GetItem(kPackOptionsSendId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    StoreChoices();
    LanguagePackExchange(kOpLanguagePackUpdate);
  });
  if (wxWindow* ok = FindWindow(wxID_OK))
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      StoreChoices();
      EndDialogOk();
    });
}

bool CLanguagePackOptionsDialog::OnInitDialog() {
  OnInitDialogTranslated();
  const uint32_t bits = GetOptionalDialogs();
  // Either bit selects the second radio button, so a stored upload bit without the download bit
  // still shows as "without asking".
  const bool without = (bits & (kOptionalPackDownloads | kOptionalPackUploads)) != 0;
  dynamic_cast<wxRadioButton*>(GetItem(without ? kPackOptionsWithoutAskingId : kPackOptionsAskId))->SetValue(true);
  // Upload mode checks the box on screen whatever is stored; the permission itself changes with
  // StoreChoices.
  dynamic_cast<wxCheckBox*>(GetItem(kPackOptionsUploadId))
      ->SetValue(m_uploadMode || (bits & kOptionalPackUploads) != 0);
  LoadAccount();
  SetItemTextWide(kPackOptionsEmailId, GetAccountEmail().c_str());
  SetItemTextWide(kPackOptionsPasswordId, GetAccountPassword().c_str());
  dynamic_cast<wxCheckBox*>(GetItem(kPackOptionsRememberId))->SetValue(GetRememberPassword());
  // Comes after the fields are filled, since the send button depends on the radio buttons, the box
  // and the address.
  UpdateStates();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  if (m_uploadMode) FocusItem(kPackOptionsPasswordId);
  return true;
}

void CLanguagePackOptionsDialog::UpdateStates() {
  const bool without = IsItemChecked(kPackOptionsWithoutAskingId) == 1;
  // A checked upload box counts for nothing while "Ask" is chosen. It keeps its check mark though
  // disabled, so switching back restores the earlier choice.
  const bool upload = without && IsItemChecked(kPackOptionsUploadId) == 1;
  EnableItem(kPackOptionsUploadId, without);
  for (int id : {kPackOptionsEmailId, kPackOptionsPasswordId, kPackOptionsRememberId}) EnableItem(id, upload);
  EnableItem(kPackOptionsSendId, upload && PackOptionsEmailValid(PackOptionsField(GetItem(kPackOptionsEmailId))));
}

void CLanguagePackOptionsDialog::StoreChoices() {
  // Clears just the two pack bits, then sets them anew: "Ask" leaves neither, "without asking"
  // sets downloads, and the checked box adds uploads.
  uint32_t bits = GetOptionalDialogs() & ~(kOptionalPackDownloads | kOptionalPackUploads);
  const bool without = IsItemChecked(kPackOptionsWithoutAskingId) == 1;
  if (without) bits |= kOptionalPackDownloads;
  if (without && IsItemChecked(kPackOptionsUploadId) == 1) bits |= kOptionalPackUploads;
  SetOptionalDialogs(bits);
  // Without the permission the question may come again in this run.
  if (!(bits & kOptionalPackUploads)) LanguagePackRun().askedUpload = false;
  // The account fields are disabled in the other cases, so the stored account is left as it is.
  if (without && IsItemChecked(kPackOptionsUploadId) == 1) {
    SetRememberPassword(IsItemChecked(kPackOptionsRememberId) == 1);
    const std::u16string email = PackOptionsField(GetItem(kPackOptionsEmailId));
    const std::u16string password = PackOptionsField(GetItem(kPackOptionsPasswordId));
    SaveAccount(email.c_str(), password.c_str());
  }
}

// False does not mean that nothing was stored: the send button stores the choices even if Cancel
// follows.
bool ShowLanguagePackOptions(bool uploadMode) {
  CLanguagePackOptionsDialog dialog(uploadMode, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return dialog.DoModal() == IDOK;
}
