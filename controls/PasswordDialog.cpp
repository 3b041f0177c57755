/*
 * Asks for the password of a protected document, checks it, and asks what to do when such a
 * document is saved as a package. InstallPasswordDialogs hands both questions to the model as
 * function pointers. PromptDocumentPassword repeats AskDocumentPassword until the answer is right
 * or cancelled; each round builds a new CPasswordDialog, runs it modally, then takes the typed
 * text out of it and compares it with the digests. The dialog's table row is registered before
 * either question is shown.
 */
#include "controls/PasswordDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

#include "controls/WindowHandle.h"
#include "document/pages/DisplaySettings.h"
#include "document/pages/DocumentPassword.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/DialogTable.h"

namespace {

constexpr int32_t kFileNameLabelId = 2391;
constexpr int32_t kPasswordLabelId = 2071;
// The dialog's own messages (Messages.h: template << 20 | row).
constexpr uint32_t kNoHintMessage = (kPasswordDialogId << 20) | 0x10001;
// With template 500 (0x1F4) this gives 0x1F410002. The low 20 bits must equal the id bound to
// msgProtectedPackage0 below.
constexpr uint32_t kProtectedPackageMessage = (kPasswordDialogId << 20) | 0x10002;
constexpr int kTextWidth = 360;

wxWindow* TopWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The dialog's texts in the language packs ("PasswordConfirmation"), with
// its own messages: the notice without a hint and the package question.
const DialogBinding kPasswordBindings[] = {
    {"txtNotice", kPasswordNoticeId}, {"txtFileName", kFileNameLabelId}, {"txtPassword", kPasswordLabelId},
    {"btnOK", 1},                     {"btnCancel", 2},                  {"msgPasswordNoHint", 0x10001},
    {"msgProtectedPackage0", 0x10002}, {nullptr, 0}};
const DialogTableRow kPasswordRow{kPasswordDialogId, "PasswordConfirmation", kPasswordBindings};

// The initialiser of the static local runs once, so each entry point can call this without
// registering the row twice.
void RegisterPasswordDialog() {
  static const bool registered = [] {
    RegisterDialogRow(&kPasswordRow);
    return true;
  }();
  (void)registered;
}

// Turns packed text into UTF-8 by way of UTF-16. Null and "" both give an empty string, which
// OnInitDialog takes as "no hint".
std::string HintOf(const char* packed) {
  if (!packed || !*packed) return {};
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

}  // namespace

CPasswordDialog::CPasswordDialog(std::string fileName, std::string hint, wxWindow* parent)
    : CDialogBase(kPasswordDialogId, parent), m_fileName(std::move(fileName)), m_hint(std::move(hint)) {
  RegisterPasswordDialog();
}

// Builds the controls with English texts. The file name and the hint stay empty here, because
// OnInitDialog fills them in.
void CPasswordDialog::CreateControls() {
  SetTitle("Password Confirmation");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* notice = new wxStaticText(this, kPasswordNoticeId, "This document is protected by a password.");
  sizer->Add(notice, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* hint = new wxStaticText(this, kPasswordHintId, wxString());
  sizer->Add(hint, 0, wxLEFT | wxRIGHT | wxTOP, 10);

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, kFileNameLabelId, "Document:"), 0, wxALIGN_CENTER_VERTICAL);
  // A long name loses its middle, so its start and its extension stay visible; the tooltip set in
  // OnInitDialog holds the whole name.
  grid->Add(new wxStaticText(this, kPasswordFileNameId, wxString(), wxDefaultPosition, wxSize(kTextWidth, -1),
                             wxST_ELLIPSIZE_MIDDLE),
            1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(this, kPasswordLabelId, "&Password:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* edit = new wxTextCtrl(this, kPasswordEditId, wxString(), wxDefaultPosition, wxSize(kTextWidth, -1),
                              wxTE_PASSWORD | wxTE_PROCESS_ENTER);
  edit->SetMaxLength(kMaxDocumentPasswordLength);
  grid->Add(edit, 1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
  // Enter in the field is OK, as in any password box.
  edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndDialogOk(); });
}

// The translation step comes first, so that the texts set after it are the ones that stay.
// Wrapping, size hints and centring follow in that order, since each depends on the result of the
// one before.
bool CPasswordDialog::OnInitDialog() {
  OnInitDialogTranslated();
  SetItemTextUtf8(kPasswordFileNameId, m_fileName.c_str());
  if (auto* name = GetItem(kPasswordFileNameId)) name->SetToolTip(wxString::FromUTF8(m_fileName));
  // Without a hint the notice changes to the no-hint message, but only if that message has a text;
  // otherwise the notice keeps the one it has. The hidden hint then takes no room in the sizer.
  if (m_hint.empty()) {
    const std::u16string noHint = FormatMessageText(kNoHintMessage, 0, FormatArgs(nullptr, 0));
    if (!noHint.empty()) SetItemTextWide(kPasswordNoticeId, noHint.c_str());
    if (auto* hint = GetItem(kPasswordHintId)) hint->Hide();
  } else {
    SetItemTextUtf8(kPasswordHintId, m_hint.c_str());
  }
  // Wrap breaks the label as it is now, so it has to follow the last change of text. The width is
  // 360 + 80 = 440 pixels.
  for (const int32_t id : {kPasswordNoticeId, kPasswordHintId})
    if (auto* text = dynamic_cast<wxStaticText*>(GetItem(id))) text->Wrap(kTextWidth + 80);
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  if (auto* edit = GetItem(kPasswordEditId)) edit->SetFocus();
  return true;
}

// Has to be called while the dialog object still exists, which is why AskDocumentPassword keeps it
// on the stack after DoModal. A missing field gives an empty text.
std::u16string CPasswordDialog::TakePassword() {
  auto* edit = dynamic_cast<wxTextCtrl*>(GetItem(kPasswordEditId));
  if (!edit) return {};
  wxString value = edit->GetValue();
  // Converted before the wipe below, which destroys the characters of `value`.
  std::u16string typed = FromWxString(value);
  // The copies wx made go too: the string's characters and the field's.
  if (!value.empty()) WipeBytes(const_cast<wchar_t*>(value.wc_str()), value.length() * sizeof(wchar_t));
  // ChangeValue, unlike SetValue, sends no text event.
  edit->ChangeValue(wxString());
  return typed;
}

PasswordAnswer AskDocumentPassword(const uint8_t (&digests)[32], uint32_t which, const char* fileName,
                                   const char* packedHint) {
  // A std::string must not be built from a null pointer, so a null name becomes "".
  CPasswordDialog dialog(fileName ? fileName : "", HintOf(packedHint), TopWindow());
  const int result = dialog.DoModal();
  // Taken before the result is looked at, so the field is emptied on Cancel as well.
  std::u16string typed = dialog.TakePassword();
  if (result != IDOK) {
    WipeText(typed);
    return PasswordAnswer::kCancelled;
  }
  if (MatchDocumentPassword(typed, digests, which)) return PasswordAnswer::kRight;
  ShowMessage(MB_ICONWARNING, kPasswordWrongMessage, 0);
  return PasswordAnswer::kWrong;
}

bool PromptDocumentPassword(const char* documentName, const uint8_t (&digests)[32], uint32_t which,
                            const char* packedHint) {
  for (;;) {
    switch (AskDocumentPassword(digests, which, documentName, packedHint)) {
      case PasswordAnswer::kRight: return true;
      case PasswordAnswer::kCancelled: return false;
      // This break leaves only the switch; the loop then goes round with a new dialog and an empty
      // field.
      case PasswordAnswer::kWrong: break;
    }
  }
}

CZarqDoc::ProtectedPackageAnswer AskProtectedPackageSave(const char* nativePath) {
  // The question can come up before a CPasswordDialog has ever been built, so the row holding its
  // text is registered here too.
  RegisterPasswordDialog();
  const int answer = ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, kProtectedPackageMessage, MSGF_KIND_UTF8 | 1,
                                 nativePath ? nativePath : "");
  if (answer == IDYES) return CZarqDoc::ProtectedPackageAnswer::kKeepWithFastSave;
  if (answer == IDNO) return CZarqDoc::ProtectedPackageAnswer::kSaveUnprotected;
  // Whatever is neither Yes nor No counts as Cancel.
  return CZarqDoc::ProtectedPackageAnswer::kCancel;
}

void InstallPasswordDialogs() {
  RegisterPasswordDialog();
  SetPasswordPrompt(&PromptDocumentPassword);
  SetProtectedPackageAsker(&AskProtectedPackageSave);
}
