/*
 * Runs the import of a genealogy file into an open document: the user names a file, picks the
 * whole of it or a section around one ID, and reads the outcome in a log. The settings are loaded
 * when the dialog object is made, shown on both pages once the controls exist, and read back from
 * the pages before a load. Select and Import both go through LoadFile, which fills the one
 * session; Select then lists the loaded tree to choose an ID, while Import merges into the
 * document. The log belongs to the dialog and the Summary page only displays it. After an import
 * the same button closes the dialog.
 */
#include "controls/ImportFileDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>

#include "controls/EditW.h"
#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/Messages.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/PhraseTemplate.h"
#include "platform/WinTypes.h"

namespace {

// The size is passed along, so the text need not end at its first null byte. Bytes that are not
// valid UTF-8 give an empty wxString rather than an error.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string ToUtf8(const wxString& text) {
  // The scoped buffer keeps the bytes alive until they are copied into the string.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

// A text of one of the dialog's templates; the English of the program when
// no dictionary has it.
std::string ImportText(uint32_t templateId, const char* key, const char* fallback) {
  // An entry that is found but empty counts as missing, so the fallback is used for it as well.
  const char* text = LookUpDialogText(templateId, key);
  return text && *text ? text : fallback;
}

// A phrase template of the Summary page with the ID and the two check
// states (a condition holds for an argument that is not empty).
wxString PhraseText(const char* key, const char* fallback, const std::string& id, bool ancestors, bool descendants) {
  const std::u16string templ = Utf8ToU16(ImportText(kImportSummaryPageId, key, fallback));
  const std::u16string wideId = Utf8ToU16(id);
  // The position in the array is the number a template uses: 0 is the ID, 1 the ancestors and 2
  // the descendants. Templates from a dictionary rely on the same order. The u"1" is just some
  // text that is not empty, which makes the condition true.
  const FormatArg args[] = {FormatArg(wideId), FormatArg(ancestors ? u"1" : u""), FormatArg(descendants ? u"1" : u"")};
  std::u16string out;
  AppendPhraseMessage(out, 3 | MSGF_KIND_WIDE, templ, FormatArgs(args, 3));
  return FromUtf8(U16ToUtf8(out));
}

// Null and empty packed text both give an empty string, so a caller needs to test only for empty.
// The result is copied out because the buffer ends with this function.
std::string PackedToUtf8(const char* packed) {
  if (!packed || !*packed) return {};
  std::string buffer(static_cast<size_t>(PackedTextUtf8Size(packed)) + 4, '\0');
  const char* utf8 = PackedTextToUtf8(buffer.data(), packed);
  return utf8 ? std::string(utf8) : std::string();
}

// Takes only the first of several dropped files and puts its path into the file box; nothing is
// loaded until the user presses Select or Import.
class ImportDropTarget final : public wxFileDropTarget {
 public:
  explicit ImportDropTarget(CImportFileDialog& dialog) : m_dialog(dialog) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    if (files.empty()) return false;
    m_dialog.DropFile(ToUtf8(files[0]));
    return true;
  }

 private:
  CImportFileDialog& m_dialog;
};

}  // namespace

// ---------------------------------------------------------------------------
// Summary

CImportSummaryPage::CImportSummaryPage(wxWindow* book, LogControl& log)
    : wxPanel(book, wxID_ANY), CDialogItems(*this, kImportSummaryPageId) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // wxRB_GROUP opens the radio group and the next radio button made joins it, so these two must be
  // created in this order to exclude each other.
  m_whole = new wxRadioButton(this, kImportWholeFileId, "Import the &entire file", wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP);
  sizer->Add(m_whole, 0, wxALL, 5);
  auto* sectionRow = new wxBoxSizer(wxHORIZONTAL);
  m_section = new wxRadioButton(this, kImportSectionId, "Import a &section of the file, from the ID");
  sectionRow->Add(m_section, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_id = new wxTextCtrl(this, kImportIdBoxId, wxString(), wxDefaultPosition, wxSize(120, -1));
  sectionRow->Add(m_id, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_select = new wxButton(this, kImportSelectId, "&Select...");
  sectionRow->Add(m_select, 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(sectionRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

  auto* boxes = new wxBoxSizer(wxVERTICAL);
  m_ancestors = new wxCheckBox(this, kImportAncestorsId, "Include all &ancestors");
  boxes->Add(m_ancestors, 0, wxBOTTOM, 4);
  m_descendants = new wxCheckBox(this, kImportDescendantsId, "Include all &descendants");
  boxes->Add(m_descendants, 0, wxBOTTOM, 4);
  auto* distanceRow = new wxBoxSizer(wxHORIZONTAL);
  m_distance = new wxCheckBox(this, kImportDistanceId, "Include relatives &within");
  distanceRow->Add(m_distance, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_generations = CreateSpinCtrl(this, kImportGenerationsId, 110, 0, kImportMaxDistance, 1);
  distanceRow->Add(m_generations, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_description = new wxStaticText(this, kImportDescriptionId, "generations");
  distanceRow->Add(m_description, 1, wxALIGN_CENTER_VERTICAL);
  boxes->Add(distanceRow, 0, wxEXPAND);
  sizer->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  sizer->AddSpacer(20);

  m_logWindow = new CEditW(this, kLogControlId, wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL,
                           wxDefaultPosition, wxSize(560, 200));
  sizer->Add(m_logWindow, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  SetSizer(sizer);
  // The page borrows the log. The dialog's destructor detaches it again, because the log is gone
  // before this window is.
  m_logWindow->ShowLog(&log);

  // Any change that affects the wording or the enabled controls rebuilds both through UpdateTexts.
  // Skip lets other handlers see the event too.
  auto changed = [this](wxCommandEvent& event) {
    UpdateTexts();
    event.Skip();
  };
  for (wxWindow* control : std::initializer_list<wxWindow*>{m_whole, m_section})
    control->Bind(wxEVT_RADIOBUTTON, changed);
  for (wxWindow* control : std::initializer_list<wxWindow*>{m_ancestors, m_descendants, m_distance})
    control->Bind(wxEVT_CHECKBOX, changed);
  m_id->Bind(wxEVT_TEXT, changed);
}

CImportSummaryPage::~CImportSummaryPage() = default;

void CImportSummaryPage::ShowSettings(const ImportSettings& settings) {
  const bool section = (settings.flags & kImportSectionOnly) != 0;
  m_whole->SetValue(!section);
  m_section->SetValue(section);
  // ChangeValue sends no wxEVT_TEXT, and setting the radio buttons and check boxes sends no event
  // either. The texts are therefore updated once, by the call at the end, when all the values are
  // in place.
  m_id->ChangeValue(FromUtf8(settings.id));
  m_ancestors->SetValue((settings.flags & kImportAncestors) != 0);
  m_descendants->SetValue((settings.flags & kImportDescendants) != 0);
  m_distance->SetValue((settings.flags & kImportWithinDistance) != 0);
  m_generations->SetValue(ImportSettings::ClampDistance(settings.distance));
  UpdateTexts();
}

void CImportSummaryPage::Read(ImportSettings& settings) const {
  // Clears only the four bits this page owns. The Options page keeps its own bit in the same
  // flags, and it must survive this call.
  settings.flags &= ~(kImportSectionOnly | kImportAncestors | kImportDescendants | kImportWithinDistance);
  if (m_section->GetValue()) settings.flags |= kImportSectionOnly;
  if (m_ancestors->GetValue()) settings.flags |= kImportAncestors;
  if (m_descendants->GetValue()) settings.flags |= kImportDescendants;
  if (m_distance->GetValue()) settings.flags |= kImportWithinDistance;
  // The spin keeps to its range, but what was typed into it may not: the
  // text counts, clamped.
  long typed = 0;
  const wxString text = m_generations->GetTextValue();
  // ToLong succeeds only when the whole text is a number: "12" is taken as typed, while "12x" or
  // an empty box falls back to the spin's own value. Both ways are clamped.
  settings.distance = text.ToLong(&typed) ? ImportSettings::ClampDistance(typed)
                                          : ImportSettings::ClampDistance(m_generations->GetValue());
  settings.id = GetId();
}

std::string CImportSummaryPage::GetId() const {
  std::string id = ToUtf8(m_id->GetValue());
  const size_t first = id.find_first_not_of(" \t");
  // A box with nothing but blanks must return here, since substr from npos would throw. Otherwise
  // the blanks at both ends go: in " I1 \t" the first kept index is 1 and the last is 2, so 2 - 1
  // + 1 = 2 characters remain, "I1".
  if (first == std::string::npos) return {};
  return id.substr(first, id.find_last_not_of(" \t") - first + 1);
}

// Unlike ChangeValue, SetValue sends wxEVT_TEXT, so the labels take up the new ID through the
// handler bound in the constructor.
void CImportSummaryPage::SetStartId(const std::string& utf8) { m_id->SetValue(FromUtf8(utf8)); }

void CImportSummaryPage::UpdateTexts() {
  const std::string id = GetId();
  const bool ancestors = m_ancestors->GetValue(), descendants = m_descendants->GetValue();
  // The English templates of these two labels use only the ID, so both conditions are passed as
  // false.
  m_ancestors->SetLabel(PhraseText("chkIncludeAncestors", "Include all &ancestors of {0='ID'}", id, false, false));
  m_descendants->SetLabel(
      PhraseText("chkIncludeDescendants", "Include all &descendants of {0='ID'}", id, false, false));
  // With the ID I1 and both boxes ticked the English reads "generations from I1 and its ancestors
  // and descendants."; with only ancestors ticked it ends "and its ancestors."; with neither it is
  // "generations from I1."
  m_description->SetLabel(PhraseText("txtGenerationsFrom",
                                     "generations from {0='ID'}[{?1|2} and its ][{?1}ancestors][{?1&2} and ][{?2}"
                                     "descendants].",
                                     id, ancestors, descendants));
  const bool section = m_section->GetValue();
  // These controls matter only for a section. Disabling them keeps their values, so Read still
  // stores them while the whole file is chosen, and they return when the user switches back.
  for (wxWindow* control : std::initializer_list<wxWindow*>{m_id, m_select, m_ancestors, m_descendants, m_distance,
                                                            m_description})
    control->Enable(section);
  // The number of generations needs two conditions: a section is imported and the distance box is
  // ticked.
  m_generations->Enable(section && m_distance->GetValue());
  // The labels change length with the ID and the ticks, so the rows are laid out again.
  Layout();
}

// ---------------------------------------------------------------------------
// Options

CImportOptionsPage::CImportOptionsPage(wxWindow* book) : wxPanel(book, wxID_ANY), CDialogItems(*this, kImportOptionsPageId) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, kImportCodePageLabelId, "Alphabet (code page) of the file:"), 0, wxALL, 5);
  m_codePages = new wxListBox(this, kImportCodePageId, wxDefaultPosition, wxSize(-1, 200));
  m_codePages->Append(FromUtf8(ImportText(kImportOptionsPageId, "lstCodePageAutomatic", "Automatic")));
  // m_pages runs parallel to the rows of the list box: entry n is the code page of row n. Row 0 is
  // the automatic choice, stored as code page 0. Each Append needs its push_back, and the list
  // must stay unsorted.
  m_pages.push_back(0);
  for (const CodePageItem& item : CodePageComboItems(true)) {
    m_codePages->Append(FromUtf8(item.text));
    m_pages.push_back(item.codePage);
  }
  sizer->Add(m_codePages, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  m_skip = new wxCheckBox(this, kImportSkipArrangeId, "Skip AutoArrange");
  sizer->Add(m_skip, 0, wxALL, 5);
  SetSizer(sizer);
}

void CImportOptionsPage::ShowSettings(const ImportSettings& settings) {
  const auto found = std::find(m_pages.begin(), m_pages.end(), settings.codePage);
  // A stored code page that the list does not offer selects row 0, so the next Read turns the
  // setting into the automatic choice.
  m_codePages->SetSelection(found == m_pages.end() ? 0 : static_cast<int>(found - m_pages.begin()));
  m_skip->SetValue((settings.flags & kImportSkipArrange) != 0);
}

void CImportOptionsPage::Read(ImportSettings& settings) const {
  const int n = m_codePages->GetSelection();
  // Without a selection n is -1, which gives code page 0, the automatic choice.
  settings.codePage = n >= 0 && static_cast<size_t>(n) < m_pages.size() ? m_pages[static_cast<size_t>(n)] : 0;
  settings.flags &= ~kImportSkipArrange;
  if (m_skip->GetValue()) settings.flags |= kImportSkipArrange;
}

// ---------------------------------------------------------------------------
// The dialog

CImportFileDialog::CImportFileDialog(CGlobal& document, IDocumentView* view, wxWindow* parent)
    : CDialogBase(kImportFileDialogId, parent), m_document(document), m_view(view) {
  // Loaded before any control exists; OnInitDialog shows the values once the pages have been made.
  m_settings.Load();
}

CImportFileDialog::~CImportFileDialog() {
  // The log goes with the dialog object, before the base class destroys the
  // window that shows it.
  if (m_summary) m_summary->LogWindow()->ShowLog(nullptr);
}

void CImportFileDialog::CreateControls() {
  SetTitle("Import File");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileRow->Add(new wxStaticText(this, kImportFileLabelId, "File name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  m_file = new wxComboBox(this, kImportFileId, wxString(), wxDefaultPosition, wxSize(380, -1));
  fileRow->Add(m_file, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  auto* browse = new wxButton(this, kImportBrowseId, "Browse...");
  fileRow->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(fileRow, 0, wxEXPAND | wxALL, 8);

  m_pages = new wxNotebook(this, kImportPagesId);
  m_summary = new CImportSummaryPage(m_pages, m_log);
  m_options = new CImportOptionsPage(m_pages);
  // The order of the pages is relied on elsewhere: OnInitDialog sets the captions of pages 0 and
  // 1, and Finish selects page 0 to show the log.
  m_pages->AddPage(m_summary, "Summary");
  m_pages->AddPage(m_options, "Options");
  sizer->Add(m_pages, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  m_import = new wxButton(this, wxID_OK, "Import");
  m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->Add(m_import, 0, wxRIGHT, 5);
  buttons->Add(m_cancel, 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizer(sizer);
  m_import->SetDefault();

  // The button has the ID wxID_OK, but OnImport does not skip the event, so the usual closing of a
  // dialog on OK does not follow. The dialog stays open until OnImport calls EndDialog.
  m_import->Bind(wxEVT_BUTTON, &CImportFileDialog::OnImport, this);
  browse->Bind(wxEVT_BUTTON, &CImportFileDialog::OnBrowse, this);
  // The button sits on the Summary page, but its handler belongs to the dialog, which holds the
  // session and the file name.
  m_summary->FindWindow(kImportSelectId)->Bind(wxEVT_BUTTON, &CImportFileDialog::OnSelect, this);
  // The window takes ownership of the drop target and deletes it, so the target's reference to the
  // dialog needs no clearing here.
  SetDropTarget(new ImportDropTarget(*this));
}

bool CImportFileDialog::OnInitDialog() {
  // Translation comes before ShowSettings, whose UpdateTexts then writes the labels that contain
  // the ID. In the opposite order the translation could replace them with texts that lack it.
  OnInitDialogTranslated();
  TranslatePropertyPage(ToHandle(m_summary), kImportSummaryPageId);
  TranslatePropertyPage(ToHandle(m_options), kImportOptionsPageId);
  // Without a caption in the dictionary the tab keeps the English name given in CreateControls.
  if (const char* caption = LookUpDialogCaptionById(kImportSummaryPageId)) m_pages->SetPageText(0, wxString::FromUTF8(caption));
  if (const char* caption = LookUpDialogCaptionById(kImportOptionsPageId)) m_pages->SetPageText(1, wxString::FromUTF8(caption));
  FillHistory();
  m_summary->ShowSettings(m_settings);
  m_options->ShowSettings(m_settings);
  // The translated texts may be longer than the ones laid out first: the
  // dialog fits them, then each page is laid out in at least the room it
  // needs (laid out at the size it was made with, its radio buttons met
  // GTK with negative sizes).
  GetSizer()->SetSizeHints(this);
  Layout();
  for (wxWindow* page : {static_cast<wxWindow*>(m_summary), static_cast<wxWindow*>(m_options)}) {
    wxSize size = page->GetSize();
    size.IncTo(page->GetBestSize());
    page->SetSize(size);
    page->Layout();
  }
  m_file->SetFocus();
  return true;
}

void CImportFileDialog::FillHistory() {
  // Clearing the combo box can take the typed text along with the rows, so the text is saved first
  // and put back afterwards. Only an empty box is given the first path of the history.
  const wxString shown = m_file->GetValue();
  m_file->Clear();
  for (const std::string& path : m_settings.files) m_file->Append(FromUtf8(path));
  if (!shown.empty()) m_file->SetValue(shown);
  else if (!m_settings.files.empty()) m_file->SetValue(FromUtf8(m_settings.files.front()));
}

// Trims the entry as GetId does; an entry of blanks alone counts as no file.
std::string CImportFileDialog::FileText() const {
  std::string path = ToUtf8(m_file->GetValue());
  const size_t first = path.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return path.substr(first, path.find_last_not_of(" \t") - first + 1);
}

void CImportFileDialog::DropFile(const std::string& utf8) {
  m_file->SetValue(FromUtf8(utf8));
}

void CImportFileDialog::OnBrowse(wxCommandEvent&) {
  const std::string path = FileText();
  // The patterns list each extension in lower and upper case because the match can depend on case.
  const wxString wildcard = FromUtf8(ImportText(kImportFileDialogId, "txtBrowseFilter",
                                                "Gedcom and Zarquel files (*.ged;*.zql;*.xml)|*.ged;*.GED;*.zql;*.ZQL;*.xml;*.XML|All files (*)|*"));
  wxFileDialog dialog(this, FromUtf8(ImportText(kImportFileDialogId, "txtBrowseTitle", "Import Gedcom")), wxString(),
                      FromUtf8(path), wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // The chosen path only replaces the text of the box; cancelling leaves the box as it was.
  if (dialog.ShowModal() == wxID_OK) m_file->SetValue(dialog.GetPath());
}

bool CImportFileDialog::LoadFile() {
  const std::string path = FileText();
  if (!path.empty()) {
    // The path enters the history before the load is tried, so a file that fails to load is listed
    // as well. An empty path is not added, but it still goes to the session, which decides the
    // outcome.
    m_settings.AddFile(path);
    FillHistory();
  }
  if (m_session.Load(path, m_settings.codePage, &m_log)) return true;
  // On failure the log is brought up to date before the message box opens, so the details can be
  // seen behind it. The callers simply return when they get false.
  m_summary->LogWindow()->UpdateFromLog();
  AppMessageBox(MB_ICONWARNING, Utf8ToU16(m_session.FailureText()));
  m_file->SetFocus();
  return false;
}

void CImportFileDialog::OnSelect(wxCommandEvent&) {
  // Only the Options page is read, because the load needs the code page. The choices on the
  // Summary page stay in its controls until Import reads them.
  m_options->Read(m_settings);
  {
    wxBusyCursor wait;
    m_log.Clear();
    if (!LoadFile()) return;
  }
  // Every individual and family, as the file lists them.
  wxArrayString lines;
  std::vector<std::string> ids;
  const std::string current = m_summary->GetId();
  int chosen = -1;
  for (void* item : m_session.Tree()->DrawnObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    const int32_t type = object->GetTypeCode();
    if (type != kTypeIndividual && type != kTypeFamily) continue;
    // The list hands out untyped pointers, so the object is asked for its CDocObject side, and one
    // that has none is passed over.
    auto* doc = static_cast<CDocObject*>(object->QueryKind(kKindDocObject));
    if (!doc) continue;
    std::string id = PackedToUtf8(doc->GetId());
    // The second kind of ID stands in when the first is empty. An object with neither is left out,
    // since the import could not be told to start from it.
    if (id.empty()) id = PackedToUtf8(doc->GetZqId());
    if (id.empty()) continue;
    // Compares without regard to case and keeps the first match. The size of ids before the push
    // is the index of the row about to be added: with 4 rows already listed, a match here gives 4.
    if (chosen < 0 && wxString(FromUtf8(id)).IsSameAs(FromUtf8(current), false)) chosen = static_cast<int>(ids.size());
    // lines and ids grow together, one entry each per object, so the chooser's selection can be
    // used directly as an index into ids.
    lines.Add(FromUtf8(id + "\t" + doc->GetDisplayName()));
    ids.push_back(std::move(id));
  }
  if (ids.empty()) {
    AppMessageBox(MB_ICONINFORMATION, Utf8ToU16(ImportText(kImportSummaryPageId, "msgNothingToSelect",
                                                           "The file holds no individual and no family.")));
    return;
  }
  wxSingleChoiceDialog chooser(this, FromUtf8(ImportText(kImportSummaryPageId, "txtSelectPrompt",
                                                         "Import the section that starts with:")),
                               FromUtf8(ImportText(kImportSummaryPageId, "txtSelectCaption", "Select")), lines);
  // The chooser follows the dialog's direction, so it is mirrored too for a right-to-left
  // language.
  chooser.SetLayoutDirection(GetLayoutDirection());
  if (chosen >= 0) chooser.SetSelection(chosen);
  if (chooser.ShowModal() != wxID_OK) return;
  const int n = chooser.GetSelection();
  if (n < 0 || static_cast<size_t>(n) >= ids.size()) return;
  m_summary->SetStartId(ids[static_cast<size_t>(n)]);
  m_summary->FindWindow(kImportSectionId)->Enable();
  // Setting a radio button from code sends no event, so UpdateTexts is called by hand below to
  // enable the controls of the section.
  static_cast<wxRadioButton*>(m_summary->FindWindow(kImportSectionId))->SetValue(true);
  m_summary->UpdateTexts();
}

void CImportFileDialog::OnImport(wxCommandEvent&) {
  // The button has two roles: after Finish has run it is the Close button, and a click only ends
  // the dialog.
  if (m_finished) {
    EndDialog(IDOK);
    return;
  }
  ImportResult result = ImportResult::kLoadFailed;
  {
    wxBusyCursor wait;
    m_log.Clear();
    m_summary->Read(m_settings);
    m_options->Read(m_settings);
    // Saved twice: here so that the choices on both pages are kept even when the load fails, and
    // after LoadFile so that the path it added to the history is stored as well.
    m_settings.Save();
    if (!LoadFile()) return;
    m_settings.Save();
    ImportRequest request;
    // LoadFile rebuilds the history list, but FillHistory puts the text back, so this is still the
    // path that was just loaded.
    request.path = FileText();
    request.codePage = m_settings.codePage;
    request.flags = m_settings.flags;
    request.id = m_settings.id;
    request.distance = m_settings.distance;
    result = m_session.Import(m_document, m_view, request, &m_log);
    m_summary->LogWindow()->UpdateFromLog();
  }
  // An unknown ID is the one result that leaves the dialog ready for another try: the cursor goes
  // to the ID box and Finish is not called.
  if (result == ImportResult::kUnknownId) {
    AppMessageBox(MB_ICONWARNING, Utf8ToU16(m_session.FailureText()));
    m_summary->FindWindow(kImportIdBoxId)->SetFocus();
    return;
  }
  // Only kMerged counts as a change to the document. Other results that get here also finish the
  // dialog, but the caller is then told IDCANCEL.
  m_merged = m_merged || result == ImportResult::kMerged;
  Finish();
}

void CImportFileDialog::Finish() {
  const char* close = GetDictionaryText("Messages", "logImportClickClose");
  // When the dictionary lacks the text, its key is written to the log instead, so the line is
  // never missing.
  m_log.AppendText(LogColourOfKind(kLogProgress), Utf8ToU16(std::string(close ? close : "logImportClickClose") + "\n"));
  m_summary->LogWindow()->UpdateFromLog();
  // The log is on the Summary page, so that page is brought forward in case Options was showing.
  m_pages->SetSelection(0);
  // Handles waiting events, so the finished log can be painted before the button changes. The true
  // makes a yield inside another yield return quietly.
  wxSafeYield(this, true);
  m_finished = true;
  m_import->SetLabel(FromUtf8(ImportText(kImportFileDialogId, "btnClose", "Close")));
  // What is done cannot be cancelled here: undo takes it back.
  m_cancel->Hide();
  Layout();
  m_import->SetFocus();
}

int32_t RunImportFileDialog(CGlobal& document, IDocumentView* view) {
  // The diagram view is a document view of the framework, whose frame owns
  // the dialog; without one, the program's active window does.
  wxWindow* owner = dynamic_cast<wxWindow*>(view);
  if (auto* framework = dynamic_cast<wxView*>(view)) owner = framework->GetFrame();
  if (owner) owner = wxGetTopLevelParent(owner);
  CImportFileDialog dialog(document, view, owner);
  dialog.DoModal();
  // The answer comes from the merge and not from how the dialog was closed, so closing the window
  // another way after a merge still reports IDOK.
  return dialog.HasMerged() ? IDOK : IDCANCEL;
}

// Hands over the function pointer through which the dialog is run, so the code that starts an
// import need not include this dialog.
void InstallImportFileDialog() { SetImportDialogRunner(&RunImportFileDialog); }
