/*
 * Gives the automatic layout its windows: two notices the user can turn off, a yes/no/cancel
 * question and a progress line in the status bar. InstallArrangeServices registers one asker
 * object and one status function, and the model's questions and progress arrive through these.
 * Each notice is shown only while its own bit of the optional-dialogs setting is clear, and the
 * handler of its button sets that bit when the box is ticked. Controls are built in
 * CreateControls; the size warning writes its final texts afterwards, in OnInitDialog.
 */
#include "controls/TreeSizeDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/Translation.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "objects/AutoArrange.h"

namespace {

constexpr int32_t kTooLargeTitleId = 2094;
constexpr int32_t kTooLargeSizeId = 2095;
constexpr uint32_t kNotCentredMessage = 82;

// "65,536": the size with its thousands grouped, as the warning writes it.
std::string Grouped(int32_t value) {
  // Widened to 64 bits before the sign is dropped, because negating the smallest int32_t would
  // overflow.
  const std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits still to come are a multiple of three: 65536 gets one at i =
    // 2, with three left. The test on i keeps 123456 from starting with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  // The sign is added last so that it does not count as a digit: -1234 gives "-1,234".
  return value < 0 ? "-" + out : out;
}

wxWindow* TopWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

class WxTreeSizeAsker final : public ITreeSizeAsker {
 public:
  void WarnTooLarge(const std::string& pathName, int32_t size, bool tall) override {
    if (GetOptionalDialogs() & kOptionalNoSizeWarning) return;
    CTooLargeDialog dialog(pathName, size, tall, TopWindow());
    dialog.DoModal();
  }
  // Yes and No have answers of their own; whatever else the message box returns counts as cancel.
  int32_t AskNotCentred(const std::string& pathName) override {
    const FormatArg args[] = {FormatArg::Utf8(pathName.c_str())};
    const int answer =
        ShowMessageV(MB_YESNOCANCEL | MB_ICONQUESTION, kNotCentredMessage, MSGF_KIND_UTF8 | 1, FormatArgs(args, 1));
    if (answer == IDYES) return kAnswerCentre;
    if (answer == IDNO) return kAnswerLeave;
    return kAnswerCancel;
  }
};

// The button that closes a notice takes the focus and Enter: with the check
// box first, Enter would tick "Never display" and leave the notice open.
wxButton* CloseButtonFirst(wxDialog& dialog, wxWindow& checkBox, const char* label) {
  // The id is wxID_OK whatever the label says, since both dialogs bind their OnClose to that id.
  auto* button = new wxButton(&dialog, wxID_OK, wxString::FromUTF8(label));
  button->MoveBeforeInTabOrder(&checkBox);
  button->SetDefault();
  return button;
}

}  // namespace

// Reads the stored bits and writes them back with one more, so the other notices keep their
// choice: 0x1 stored and 0x4 added gives 0x5.
void SetOptionalDialogsBit(uint32_t bit) { SetOptionalDialogs(GetOptionalDialogs() | bit); }

CTooLargeDialog::CTooLargeDialog(std::string pathName, int32_t size, bool tall, wxWindow* parent)
    : CDialogBase(244, parent), m_pathName(std::move(pathName)), m_size(size), m_tall(tall) {}

void CTooLargeDialog::CreateControls() {
  SetTitle("Zarqgram Too Large!");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // This text and the next one only hold the place until OnInitDialog replaces them, so the %s and
  // %d are never formatted.
  sizer->Add(new wxStaticText(this, kTooLargeTitleId, "The zarqgram %s is too %s!"), 0, wxALL, 8);
  auto* size = new wxStaticText(this, kTooLargeSizeId,
                                "The size of your zarqgram is %d units %s, exceeding the limit of 65,536 units for "
                                "Windows 95 and Windows 98.");
  size->Wrap(420);
  sizer->Add(size, 0, wxALL, 8);
  auto* never = new wxCheckBox(this, kNeverDisplayAgainId, "&Never display this message again");
  sizer->Add(never, 0, wxALL, 8);
  sizer->Add(CloseButtonFirst(*this, *never, "OK"), 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CTooLargeDialog::OnClose, this, wxID_OK);
}

bool CTooLargeDialog::OnInitDialog() {
  // Not translated: the texts are filled in as they stand.
  const char* word = m_tall ? "tall" : "wide";
  const std::string title = "The zarqgram " + m_pathName + " is too " + word + "!";
  const std::string size = "The size of your zarqgram is " + Grouped(m_size) + " units " + word +
                           ", exceeding the limit of 65,536 units for Windows 95 and Windows 98.";
  SetItemTextUtf8(kTooLargeTitleId, title.c_str());
  SetItemTextUtf8(kTooLargeSizeId, size.c_str());
  // The final text comes without line breaks, so it is wrapped again at the width used in
  // CreateControls, and the dialog is then fitted to the new height.
  if (auto* text = dynamic_cast<wxStaticText*>(GetItem(kTooLargeSizeId))) text->Wrap(420);
  Fit();
  return true;
}

void CTooLargeDialog::OnClose(wxCommandEvent&) {
  if (IsItemChecked(kNeverDisplayAgainId) == 1) SetOptionalDialogsBit(kOptionalNoSizeWarning);
  EndDialogOk();
}

CAutoArrangeInfoDialog::CAutoArrangeInfoDialog(wxWindow* parent) : CDialogBase(1549, parent) {}

void CAutoArrangeInfoDialog::CreateControls() {
  SetTitle("AutoArrange");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Adds one wrapped label below the previous one, so the order of the calls is the order on the
  // page. The English text stands in when the pack's text is null or empty.
  const auto text = [&](const char* key, const char* english) {
    const char* translated = GetDialogText(1549, key);
    auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(translated && *translated ? translated : english));
    label->Wrap(460);
    sizer->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 8);
  };
  text("txtAutoArrange", "AutoArrange");
  text("txtAutoArrangeDescription",
       "AutoArrange places parents above their family line and children below it, each generation in a row of "
       "its own, and stands a person with several partners between them.");
  text("txtTips", "Tips");
  text("txtTip1", "Select part of a tree to arrange only that part; the rest stays where it is.");
  text("txtTip2", "Undo takes the whole arrangement back in one step.");
  text("txtTip3", "Individuals without families are left where they are.");
  text("txtSelect", "To arrange a branch, select its individuals and families first:");
  text("txtSelect2", "Edit > Select > Ancestors or Descendants selects a branch from one person.");
  text("txtHelp", "The help explains the layout rules and how to arrange part of a tree.");
  // The check box and the button are the pack's too (the button's text is
  // shared by every dialog).
  const auto packText = [](const char* key, const char* english) {
    // Same fallback to English as above, but the text is returned, because it goes into a check
    // box and a button instead of a label.
    const char* translated = LookUpDialogText(1549, key);
    return wxString::FromUTF8(translated && *translated ? translated : english);
  };
  auto* never = new wxCheckBox(this, kNeverDisplayAgainId,
                               packText("chkNeverDisplayAgain", "&Never display this message again"));
  sizer->Add(never, 0, wxALL, 8);
  // The temporary UTF-8 string lives until the end of this statement, long enough for
  // CloseButtonFirst to turn it into the button's label.
  sizer->Add(CloseButtonFirst(*this, *never, packText("btnClose", "Close").utf8_string().c_str()), 0,
             wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CAutoArrangeInfoDialog::OnClose, this, wxID_OK);
}

void CAutoArrangeInfoDialog::OnClose(wxCommandEvent&) {
  if (IsItemChecked(kNeverDisplayAgainId) == 1) SetOptionalDialogsBit(kOptionalNoArrangeInfo);
  EndDialogOk();
}

void ShowAutoArrangeInfoOnce() {
  if (GetOptionalDialogs() & kOptionalNoArrangeInfo) return;
  CAutoArrangeInfoDialog dialog(TopWindow());
  dialog.DoModal();
}

namespace {

// The arrangement's progress in the main window's status bar.
void ShowArrangeStatus(const char* utf8) {
  // Without an application object, a frame as top window or a status bar, the progress text is
  // dropped.
  auto* frame = wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
  if (frame && frame->GetStatusBar()) frame->SetStatusText(wxString::FromUTF8(utf8 ? utf8 : ""));
}

}  // namespace

void InstallArrangeServices() {
  // Static because its address is handed out and has to stay valid after this function returns; a
  // second call registers the same object again.
  static WxTreeSizeAsker asker;
  SetTreeSizeAsker(&asker);
  SetArrangeStatusSink(&ShowArrangeStatus);
}
