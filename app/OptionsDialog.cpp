/*
 * Builds and runs the options dialog and moves its values between the controls and the program's
 * settings. A table ties check boxes to bits of one flag word, so that opening and OK work through
 * the same two conversion functions. CreateControls makes the controls and binds the handlers,
 * then OnInitDialog fills them and notes the opening values. The memory handlers write to the
 * shared AppSettings at once, which is why OnCancel has to put the noted values back. OnOk checks
 * all typed input before it applies the rest, and the language goes after the other settings.
 */
#include "app/OptionsDialog.h"
#include "online/DatabaseStorage.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/HelpTopics.h"
#include "app/ZarqView.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/LanguageTable.h"

namespace {

// The eight boxes over "Flags"; the four that say "show" or "do" own the
// bits that switch something off.
const OptionFlagBox kFlagBoxes[] = {
    {kOptionsReloadLastId, kAppFlagNoLastFile, true},
    {kOptionsProblemSpotterId, kAppFlagNoAutoProblemSpotter, true},
    {kOptionsContextToolbarId, kAppFlagNoContextToolbar, true},
    {kOptionsGridLinesId, kAppFlagGridOffByDefault, true},
    {kOptionsDatesId, kAppFlagDiagramDates, false},
    {kOptionsRelationSymbolsId, kAppFlagPlainRelationMarks, false},
    {kOptionsMarriedDefaultId, kAppFlagMarriedDefault, false},
    {kOptionsReverseWheelId, kAppFlagReverseWheel, false},
};

// Shared by the parser and the spin button's range, so that the arrows cannot reach a number that
// OK would refuse.
constexpr uint32_t kMaxMemoryPercent = 1000;
// The labels that the dictionary translates.
constexpr int kMouseGroupId = 2600;
constexpr int kMemoryGroupId = 2601;
constexpr int kMemoryDescriptionId = 2602;
constexpr int kMemoryPercentLabelId = 2603;
// Deliberately larger than kMaxStorageUrlLength. An address of 350 characters still fits the field
// whole, so OnOk can see that it is too long and refuse it, where a field limit of 300 would cut
// it silently.
constexpr int32_t kStorageReadLimit = 1000;
constexpr int kLanguageLabelId = 2097;

}  // namespace

// The span points at a static table, so callers may keep it for as long as the program runs.
std::span<const OptionFlagBox> OptionFlagBoxes() { return kFlagBoxes; }

uint32_t OptionFlagMask() {
  uint32_t mask = 0;
  for (const OptionFlagBox& box : kFlagBoxes) mask |= box.bit;
  return mask;
}

// An inverted box reads the other way round: with flags 0, the reload box gives false != true and
// is checked, while the dates box gives false != false and is not.
bool IsOptionBoxChecked(const OptionFlagBox& box, uint32_t flags) { return ((flags & box.bit) != 0) != box.inverted; }

uint32_t ApplyOptionBox(const OptionFlagBox& box, bool checked, uint32_t flags) {
  // The reverse of IsOptionBoxChecked. Checking an inverted box clears its bit and unchecking it
  // sets the bit; for the other boxes it is the plain way round. Applying a box's own check state
  // to the same flags changes nothing.
  return checked != box.inverted ? (flags | box.bit) : (flags & ~box.bit);
}

// Accepts decimal digits with spaces or tabs around them, so signs, a percent mark and a decimal
// point are refused. Leading zeros pass: " 0150 " gives 150. The value is written only on success,
// and a null text counts as empty and is refused.
bool ParseMemoryPercent(const char* text, uint32_t& value) {
  std::string s(text ? text : "");
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  s = s.substr(start);
  // Nine digits at most keeps the number within a 32-bit long: 999999999 fits, so strtol cannot
  // overflow and the range test below sees the true number.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const long number = std::strtol(s.c_str(), nullptr, 10);
  if (number > static_cast<long>(kMaxMemoryPercent)) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

COptionsDialog::COptionsDialog(wxWindow* parent) : CDialogBase(kOptionsDialogTemplate, parent) {}

void COptionsDialog::CreateControls() {
  SetTitle("Options");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto box = [this](wxSizer& to, int32_t id, const char* text) {
    to.Add(new wxCheckBox(this, id, wxString::FromUTF8(text)), 0, wxBOTTOM, 4);
  };
  auto* general = new wxBoxSizer(wxVERTICAL);
  box(*general, kOptionsReloadLastId, "Automatically &reload of last document at startup");
  box(*general, kOptionsProblemSpotterId, "Automatic Problem Spotter");
  box(*general, kOptionsContextToolbarId, "Display Contextual Toolbar");
  box(*general, kOptionsGridLinesId, "Display Gridlines");
  box(*general, kOptionsBackgroundId, "Display &background Image");
  sizer->Add(general, 0, wxLEFT | wxRIGHT | wxTOP, 12);

  // The language the program shows; a change applies at OK, to the open
  // windows' menus too.
  auto* language = new wxBoxSizer(wxHORIZONTAL);
  language->Add(new wxStaticText(this, kLanguageLabelId, "&Language:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* languages = new wxChoice(this, kOptionsLanguageId);
  // Entry i of the choice belongs to m_languageCodes[i], and the two must grow together. Entry 0
  // is the automatic language with an empty code.
  m_languageCodes.assign(1, std::string());
  languages->Append("Automatic");
  for (const LanguageEntry& entry : GetLanguageList()) {
    // Skips a code already listed, so a language named twice appears once. An empty code is
    // skipped as well, since it equals that of entry 0.
    if (std::find(m_languageCodes.begin(), m_languageCodes.end(), entry.code) != m_languageCodes.end()) continue;
    m_languageCodes.push_back(entry.code);
    languages->Append(wxString::FromUTF8(LanguageDisplayName(entry.code.c_str()).c_str()));
  }
  language->Add(languages, 1, wxALIGN_CENTER_VERTICAL);
  sizer->Add(language, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

  // The box is made by hand so that it gets an id of its own, by which the dictionary finds the
  // label. The double ampersand shows as a single one.
  auto* mouse = new wxStaticBoxSizer(new wxStaticBox(this, kMouseGroupId, "Mouse Zoom In && Zoom Out"), wxVERTICAL);
  // Controls inside a group are children of its static box, not of the dialog, as wxWidgets
  // advises for static box sizers.
  mouse->Add(new wxCheckBox(mouse->GetStaticBox(), kOptionsReverseWheelId, "Reverse Mouse &Wheel"), 0, wxALL, 4);
  sizer->Add(mouse, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

  auto* diagram = new wxStaticBoxSizer(wxVERTICAL, this, "Zarqgram Options");
  wxWindow* diagramBox = diagram->GetStaticBox();
  diagram->Add(new wxCheckBox(diagramBox, kOptionsDiagramDialogId, "Display &Zarqgram Dialog"), 0, wxALL, 4);
  diagram->Add(new wxCheckBox(diagramBox, kOptionsDatesId, "Display Zarqgram Dates"), 0, wxALL, 4);
  diagram->Add(new wxCheckBox(diagramBox, kOptionsRelationSymbolsId,
                              "Display Zarqgram Symbols for Family Relationships"),
               0, wxALL, 4);
  diagram->Add(new wxCheckBox(diagramBox, kOptionsMarriedDefaultId,
                              "Assume 'Married' as the default Family Relationship"),
               0, wxALL, 4);
  sizer->Add(diagram, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

  auto* memory = new wxStaticBoxSizer(new wxStaticBox(this, kMemoryGroupId, "Memory M&onitor"), wxVERTICAL);
  wxWindow* memoryBox = memory->GetStaticBox();
  memory->Add(new wxStaticText(memoryBox, kMemoryDescriptionId,
                               "Zarquel watches the free memory of the computer and frees its caches when it "
                               "runs low."),
              0, wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(memoryBox, kMemoryPercentLabelId, "Percent PageFile size vs PhysicalMemory (0% to 1000%)"), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(new wxTextCtrl(memoryBox, kOptionsMemoryPercentId, wxEmptyString, wxDefaultPosition, wxSize(70, -1)), 0,
           wxALIGN_CENTER_VERTICAL);
  auto* spin = new wxSpinButton(memoryBox, kOptionsMemorySpinId, wxDefaultPosition, wxDefaultSize,
                                wxSP_VERTICAL | wxSP_ARROW_KEYS);
  spin->SetRange(0, static_cast<int>(kMaxMemoryPercent));
  row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  memory->Add(row, 0, wxALL, 4);
  memory->Add(new wxCheckBox(memoryBox, kOptionsMemoryStatsId, "Display memory s&tatistics on status bar"), 0,
              wxALL, 4);
  sizer->Add(memory, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

  auto* storage = new wxStaticBoxSizer(wxVERTICAL, this, "Database Storage / Third-Party Storage");
  wxWindow* storageBox = storage->GetStaticBox();
  auto* url = new wxTextCtrl(storageBox, kOptionsStorageUrlId, wxEmptyString, wxDefaultPosition, wxSize(420, -1));
  url->SetMaxLength(kStorageReadLimit);
  storage->Add(url, 0, wxEXPAND | wxALL, 4);
  storage->Add(new wxHyperlinkCtrl(storageBox, kOptionsStorageHelpId, "About database and third-party storage",
                                   HelpAddress("external-storage", "")),
               0, wxALL, 4);
  sizer->Add(storage, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 12);
  SetSizerAndFit(sizer);

  Bind(wxEVT_CHECKBOX, &COptionsDialog::OnMemoryStats, this, kOptionsMemoryStatsId);
  Bind(wxEVT_TEXT, &COptionsDialog::OnPercentChanged, this, kOptionsMemoryPercentId);
  // The arrows only write the number into the text field, which remains the one place OnOk reads
  // the percentage from.
  spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) { SetItemInt(kOptionsMemoryPercentId, event.GetPosition()); });
  // OnOk and OnCancel do not skip their events, so the toolkit's own closing of the dialog does
  // not run. That lets OnOk return early and keep the dialog open after bad input.
  Bind(wxEVT_BUTTON, &COptionsDialog::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &COptionsDialog::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { OpenHelpTopic("options"); }, wxID_HELP);
  // The close box must not leave a live memory change behind.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // OnCancel does not look at its event, so an empty one will do.
    wxCommandEvent none;
    OnCancel(none);
  });
}

bool COptionsDialog::OnInitDialog() {
  // Filling the controls below can raise change events. While this is false, the memory handlers
  // ignore them and leave the settings alone.
  m_initialised = false;
  OnInitDialogTranslated();
  const AppSettings& settings = GetAppSettings();
  // Both values are noted before a handler may change them; OnCancel restores exactly these.
  m_openDebugInfo = settings.memoryDisplayDebugInfo;
  m_openPercent = settings.memoryPageFilePercent;
  const uint32_t flags = GetAppFlags();
  auto check = [this](int32_t id, bool on) {
    if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(id))) box->SetValue(on);
  };
  for (const OptionFlagBox& box : kFlagBoxes) check(box.controlId, IsOptionBoxChecked(box, flags));
  check(kOptionsDiagramDialogId, (GetOptionalDialogs() & kOptionalDiagramDialog) != 0);
  check(kOptionsBackgroundId, (settings.backgroundImage & 1) != 0);
  // Only the lowest bit drives the box, yet the whole value is kept in m_openDebugInfo, so that
  // cancelling brings back other bits as well.
  check(kOptionsMemoryStatsId, (m_openDebugInfo & 1) != 0);
  SetItemInt(kOptionsMemoryPercentId, static_cast<int32_t>(m_openPercent));
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kOptionsMemorySpinId)))
    spin->SetValue(static_cast<int>(m_openPercent));
  const std::u16string url = GetProfileString(kProfileSettings, kStorageUrlValue, u"");
  SetItemTextWide(kOptionsStorageUrlId, url.c_str());
  m_openLanguage = IsAutomaticLanguage() ? std::string() : std::string(GetCurrentLanguageCode());
  if (auto* languages = dynamic_cast<wxChoice*>(GetItem(kOptionsLanguageId))) {
    // Entry 0 stays selected for the automatic language and for a current language that is not in
    // the list. Codes are compared without regard to case.
    int at = 0;
    for (size_t i = 0; i < m_languageCodes.size(); ++i)
      if (!m_openLanguage.empty() && wxString::FromUTF8(m_languageCodes[i].c_str()).IsSameAs(m_openLanguage, false))
        at = static_cast<int>(i);
    languages->SetSelection(at);
  }
  m_initialised = true;
  return true;
}

std::string COptionsDialog::ChosenLanguage() const {
  auto* languages = dynamic_cast<wxChoice*>(GetItem(kOptionsLanguageId));
  const int at = languages ? languages->GetSelection() : wxNOT_FOUND;
  // Entry 0, no selection (wxNOT_FOUND is negative) and a missing control all give the empty code,
  // which stands for the automatic language.
  return at > 0 && static_cast<size_t>(at) < m_languageCodes.size() ? m_languageCodes[static_cast<size_t>(at)]
                                                                    : std::string();
}

bool COptionsDialog::IsBoxChecked(int32_t id) const {
  auto* box = dynamic_cast<wxCheckBox*>(GetItem(id));
  // An id with no check box behind it counts as unchecked.
  return box && box->GetValue();
}

void COptionsDialog::OnMemoryStats(wxCommandEvent&) {
  if (!m_initialised) return;
  const bool on = IsBoxChecked(kOptionsMemoryStatsId);
  // Applied while the dialog is still open, so that the user sees the effect. Switching it off
  // also clears the status bar, where the last figures would otherwise remain.
  GetAppSettings().memoryDisplayDebugInfo = on ? 1 : 0;
  if (!on) ClearStatusText();
}

void COptionsDialog::OnPercentChanged(wxCommandEvent&) {
  if (!m_initialised) return;
  char text[64] = {};
  GetItemTextUtf8(kOptionsMemoryPercentId, text, sizeof text);
  uint32_t value = 0;
  // A value on its way ("15" of "150") or out of range changes nothing.
  if (!ParseMemoryPercent(text, value)) return;
  // Every text that parses is stored at once: typing 150 digit by digit stores 1, 15 and then 150.
  // The spin button follows, so that its next step starts from the typed number.
  GetAppSettings().memoryPageFilePercent = value;
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kOptionsMemorySpinId))) spin->SetValue(static_cast<int>(value));
}

void COptionsDialog::OnOk(wxCommandEvent&) {
  char text[64] = {};
  GetItemTextUtf8(kOptionsMemoryPercentId, text, sizeof text);
  uint32_t percent = 0;
  // Parsed again here because OnPercentChanged passes over bad text in silence and the field may
  // still hold it. The user is sent back with the text selected, ready to be typed over.
  if (!ParseMemoryPercent(text, percent)) {
    AppMessageBox(MB_ICONWARNING, u"Please enter an integer between 0 and 1000.");
    FocusItem(kOptionsMemoryPercentId);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetItem(kOptionsMemoryPercentId))) edit->SelectAll();
    return;
  }
  // A longer address would be kept cut short, naming another place; it is
  // refused before anything is applied.
  std::u16string url;
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetItem(kOptionsStorageUrlId)))
    url = Utf8ToU16(std::string(edit->GetValue().Strip(wxString::both).utf8_str()));
  // Counts UTF-16 units after the blanks at both ends are gone: 300 are accepted, 301 are refused.
  if (url.size() > kMaxStorageUrlLength) {
    AppMessageBox(MB_ICONWARNING, u"The address of the database storage is too long: it may hold at most 300 "
                                  u"characters.");
    FocusItem(kOptionsStorageUrlId);
    return;
  }
  GetAppSettings().memoryPageFilePercent = percent;

  const uint32_t optional = GetOptionalDialogs();
  // Changes the one bit this dialog owns and carries the other optional dialogs through as they
  // were.
  const uint32_t wantedOptional = IsBoxChecked(kOptionsDiagramDialogId) ? (optional | kOptionalDiagramDialog)
                                                                        : (optional & ~kOptionalDiagramDialog);
  if (wantedOptional != optional) SetOptionalDialogs(wantedOptional);

  uint32_t flags = GetAppFlags();
  // Starts from the current flags and passes them through one box after another, so bits without a
  // box survive.
  for (const OptionFlagBox& box : kFlagBoxes) flags = ApplyOptionBox(box, IsBoxChecked(box.controlId), flags);
  const bool dates = (flags & kAppFlagDiagramDates) != 0;
  if (CZarqView* view = CZarqView::GetActive()) {
    // The view's own dates switch keeps the option and the individuals'
    // texts in step, so it is the one used.
    if (((view->GetDisplayFlags() & kDisplayDates) != 0) != dates) view->ToggleDisplayFlags(kDisplayDates);
    // Read again after the toggle above. A value taken earlier would still hold the old dates bit,
    // and SetDisplayFlags would write it back.
    const uint32_t display = view->GetDisplayFlags();
    view->SetDisplayFlags(IsBoxChecked(kOptionsGridLinesId) ? (display | kDisplayGridLines)
                                                            : (display & ~kDisplayGridLines));
  }
  // Stored after the view has been dealt with, so the complete word worked out from the boxes is
  // the one that stays.
  SetAppFlags(flags);

  GetAppSettings().backgroundImage = IsBoxChecked(kOptionsBackgroundId) ? 1 : 0;
  WriteProfileInt(kProfileSettings, "BackgroundImage", static_cast<int32_t>(GetAppSettings().backgroundImage));
  WriteProfileString(kProfileSettings, kStorageUrlValue, url.c_str());
  // Comes after the profile has the new address, so that a later reading of the profile finds that
  // one.
  ForgetDatabaseStorageUrl();
  RefreshFamilyRelationTexts((flags & kAppFlagPlainRelationMarks) != 0);
  // The language last: its texts go to every open window's menus.
  if (const std::string language = ChosenLanguage(); language != m_openLanguage)
    SelectLanguage(language.c_str(), kSelectFromMenu);

  if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
    wxCommandEvent refresh(wxEVT_MENU, kCmdRefreshAll);
    refresh.SetEventObject(main);
    // Posted, not sent: the refresh waits in the queue until this handler has returned, and finds
    // all the settings above in place.
    wxPostEvent(main, refresh);
    main->Refresh(true);
  }
  EndDialog(IDOK);
}

void COptionsDialog::OnCancel(wxCommandEvent&) {
  AppSettings& settings = GetAppSettings();
  // Undoes what OnMemoryStats and OnPercentChanged applied live. The other controls need no
  // undoing, because their values are read only in OnOk.
  settings.memoryDisplayDebugInfo = m_openDebugInfo;
  settings.memoryPageFilePercent = m_openPercent;
  // If the statistics were off at opening but switched on meanwhile, their text may still stand in
  // the status bar, so it is cleared here.
  if (!(m_openDebugInfo & 1)) ClearStatusText();
  EndDialog(IDCANCEL);
}

bool ShowOptionsDialog() {
  COptionsDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return dialog.DoModal() == IDOK;
}
