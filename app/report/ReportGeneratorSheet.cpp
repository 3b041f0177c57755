/*
 * Runs the report generator as a modal property sheet around one ReportJob, which
 * ShowReportGenerator creates before the sheet and destroys after it. The pages share the job's
 * settings: they load them when they are initialised and write most edits back at once, so a run
 * started from the main page sees what the other pages hold. The main page gathers the source,
 * skin and destination, calls Generate, and is then driven by the job through callbacks for
 * status, running state, passwords and the end of a run. While a run goes on, page changes are
 * vetoed and closing or Cancel stops the run instead of the sheet. With a document, the whole stay
 * in the sheet is one undo transaction, kept on OK and cancelled otherwise.
 */
#include "app/report/ReportGeneratorSheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

#include "controls/DialogBase.h"
#include "controls/DocumentSheet.h"
#include "controls/EditW.h"
#include "controls/ObjectPageLayout.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/WinTypes.h"
#include "report/PrivacyFilter.h"
#include "report/ReportJob.h"
#include "report/ReportSkin.h"
#include "app/report/WebPublishingDialog.h"

namespace {

using objectpages::PageText;

// The job of the open sheet, or null. CReportSheet sets and clears it; GetReportGeneratorJob and
// EndReportGeneratorForExit read it.
ReportJob* g_sheetJob = nullptr;
// The open sheet itself, kept beside g_sheetJob so that the program's exit can end its modal loop.
wxDialog* g_sheet = nullptr;

// The function object is allocated once and not deleted, so it stays valid even while static
// objects are being destroyed. It is empty until SetReportFolderOpener assigns it, so a caller has
// to test it first.
std::function<void(const std::u16string&)>& FolderOpener() {
  static auto* opener = new std::function<void(const std::u16string&)>;
  return *opener;
}

wxString MainText(const char* key, const char* english) { return PageText(kReportMainPageTemplate, key, english); }

// The dynamic_cast gives null both for a null window and for one that is not a text entry, and
// either then reads as an empty string.
std::u16string ControlText(wxWindow* window) {
  auto* text = dynamic_cast<wxTextEntry*>(window);
  return text ? FromWxString(text->GetValue()) : std::u16string();
}

// The folders built-in skins were unpacked into, removed when the program
// ends (after its report workers, which read them, were joined).
std::vector<std::string>& UnpackedFolders() {
  // Not deleted, so the list is still intact when the exit handler walks it, whatever the order in
  // which static objects are destroyed.
  static auto* folders = new std::vector<std::string>;
  return *folders;
}

void RemoveUnpackedFolders() {
  // With an error code, remove_all reports a failure here instead of throwing. An exception
  // leaving an exit handler would terminate the program, and one folder that cannot be removed
  // must not keep the others from being tried.
  std::error_code ec;
  for (const std::string& folder : UnpackedFolders()) std::filesystem::remove_all(folder, ec);
  UnpackedFolders().clear();
}

// A built-in skin's files written into a folder of their own, for the run
// to read as it reads any skin; the folder, or empty when a file could not
// be written. Each run gets a new private folder (mkdtemp): another
// instance of the program, another version of it, another user or a run
// given up but still reading never shares it.
std::u16string UnpackedSkinFolder(ReportSkin& skin, LogControl& log) {
  namespace fs = std::filesystem;
  // Passed to the filesystem calls so that they do not throw; its value is not examined. A folder
  // that could not be made shows up below, when the file inside it cannot be opened.
  std::error_code ec;
  std::string title = U16ToUtf8(skin.GetDisplayName());
  // The title becomes a single path component, so separators and colons are replaced: "Trees/Blue:
  // wide" gives "Trees_Blue_ wide" rather than two nested folders.
  for (char& c : title)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  std::string pattern = (fs::temp_directory_path(ec) / "zarquel-skin-XXXXXX").string();
  // mkdtemp creates the folder and replaces the six X in place, so from here on pattern holds the
  // real path.
  if (!mkdtemp(pattern.data())) return {};
  // The handler is registered just before the first entry is added. The list is emptied only by
  // the handler itself, so later runs find it filled and do not register it again.
  if (UnpackedFolders().empty()) std::atexit(&RemoveUnpackedFolders);
  // Recorded before the first file is written, so that a folder left half filled by an early
  // return below is also removed at exit.
  UnpackedFolders().push_back(pattern);
  const fs::path folder = fs::path(pattern) / title;
  fs::create_directories(folder, ec);
  for (const std::u16string& name : skin.ListFiles(&log)) {
    std::string bytes;
    if (!skin.ReadFile(name, bytes, &log)) return {};
    // relative_path drops a leading root. Without it a name such as "/css/a.css" would replace the
    // folder in the join and give the path "/css/a.css" itself.
    const fs::path path = folder / fs::path(U16ToUtf8(name)).relative_path();
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well as a failed write, because writing to a stream that did not
    // open leaves it in the failed state.
    if (!out) return {};
  }
  return Utf8ToU16(folder.string());
}

class CReportMainPage;

// The frame around the pages. It decides what closing, Cancel and a page change mean while the job
// is running, and publishes itself and its job for the functions at the end of the file.
class CReportSheet final : public CPropertySheetBase {
 public:
  CReportSheet(wxWindow* parent, ReportJob& job) : CPropertySheetBase(parent), m_job(job) {
    g_sheetJob = &m_job;
    g_sheet = this;
  }
  // Each pointer is cleared only if it is still this sheet's own, so destroying this sheet does
  // not wipe out what another one has set since.
  ~CReportSheet() override {
    if (g_sheetJob == &m_job) g_sheetJob = nullptr;
    if (g_sheet == this) g_sheet = nullptr;
  }
  ReportJob& Job() { return m_job; }

  // Called after the base class has set up the dialog. wxWidgets tries handlers bound later first,
  // so these see an event before any bound earlier on the same window, and Skip passes it on to
  // them.
  void Wire() {
    Bind(wxEVT_BUTTON, &CReportSheet::OnCancelButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CReportSheet::OnCloseWindow, this);
    // Keeps the user on the current page during a run, so the settings edited on the other pages
    // cannot change under it.
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
      if (m_job.IsRunning()) event.Veto();
      else event.Skip();
    });
  }

 protected:
  bool OnInitDialog() override {
    CPropertySheetBase::OnInitDialog();
    Wire();
    return true;
  }

 private:
  // During a run the event is not skipped, so Cancel stops the job and the sheet stays open.
  // Pressed again once the run has ended, it closes the sheet through the default handling.
  void OnCancelButton(wxCommandEvent& event) {
    if (m_job.IsRunning()) m_job.CancelReportJob();
    else event.Skip();
  }
  void OnCloseWindow(wxCloseEvent& event) {
    // A close that cannot be vetoed goes through even with a run in progress; the job, which
    // outlives the sheet, then deals with the run.
    if (m_job.IsRunning() && event.CanVeto()) {
      m_job.CancelReportJob();
      event.Veto();
      return;
    }
    event.Skip();
  }

  // A reference, so the job must exist before the sheet and be destroyed after it.
  ReportJob& m_job;
};

// --- the main page

class CReportMainPage final : public CPropertyPageBase {
 public:
  CReportMainPage(ReportJob& job) : CPropertyPageBase(kReportMainPageTemplate), m_job(job) {}
  // The callbacks set in OnInitDialog capture this page, and the job lives longer than the page.
  // Leaving them in place would let the job call into a destroyed window.
  ~CReportMainPage() override {
    m_job.onStatus = nullptr;
    m_job.onRunning = nullptr;
    m_job.onRunEnded = nullptr;
    m_job.askPassword = nullptr;
  }

  // Reads the skins folder named in the settings and rebuilds both lists from it. FillSkins has to
  // follow the load, because m_entries and m_selected still refer to skins of the previous list
  // until it has run. CReportOptionsPage also calls this when the folder is edited.
  void ReloadSkins() {
    LoadSkinList(m_skins, m_job.Settings().skins, &m_job.Log());
    FillLanguages();
    FillSkins();
  }

 protected:
  void CreateControls() override {
    // Without a document the report is made from a GEDCOM file. Only one of m_gedcom and
    // m_dataSource is created, the other stays null, and the rest of the page tests these pointers
    // to know its mode.
    const bool gedcom = !m_job.GetDocument();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    // The grid has three columns, and the spacers below fill cells that would otherwise be taken
    // by the next control and shift the rows after it.
    grid->AddGrowableCol(1, 1);
    if (gedcom) {
      grid->Add(new wxStaticText(this, wxID_ANY, MainText("txtSourceGedcom", "&GEDCOM file:")), 0,
                wxALIGN_CENTER_VERTICAL);
      m_gedcom = new wxComboBox(this, kReportSourceGedcom, wxEmptyString, wxDefaultPosition, wxSize(360, -1));
      grid->Add(m_gedcom, 1, wxEXPAND);
      grid->Add(new wxButton(this, kReportBrowseGedcom, MainText("btnBrowseGedcom", "B&rowse...")));
    } else {
      grid->Add(new wxStaticText(this, wxID_ANY, MainText("txtDataSource", "&Data source:")), 0,
                wxALIGN_CENTER_VERTICAL);
      m_dataSource = new wxChoice(this, kReportDataSource, wxDefaultPosition, wxSize(360, -1));
      grid->Add(m_dataSource, 1, wxEXPAND);
      grid->AddSpacer(1);
    }
    grid->Add(new wxStaticText(this, wxID_ANY, MainText("txtSkin", "&Skin:")), 0, wxALIGN_CENTER_VERTICAL);
    m_skinList = new wxChoice(this, kReportSkinList, wxDefaultPosition, wxSize(360, -1));
    grid->Add(m_skinList, 1, wxEXPAND);
    m_language = new wxChoice(this, kReportLanguageFilter, wxDefaultPosition, wxSize(170, -1));
    grid->Add(m_language);
    grid->AddSpacer(1);
    auto* skinButtons = new wxBoxSizer(wxHORIZONTAL);
    skinButtons->Add(new wxButton(this, kReportNewSkin, MainText("btnNewSkin", "&New Skin")), 0, wxRIGHT, 6);
    skinButtons->Add(new wxButton(this, kReportEditSkin, MainText("btnEditSkin", "&Edit Skin")));
    grid->Add(skinButtons);
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, MainText("txtDestination", "Destination &folder:")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_destination = new wxTextCtrl(this, kReportDestination, wxEmptyString, wxDefaultPosition, wxSize(360, -1));
    grid->Add(m_destination, 1, wxEXPAND);
    grid->Add(new wxButton(this, kReportBrowseDestination, MainText("btnBrowse", "&Browse...")));
    grid->AddSpacer(1);
    auto* direction = new wxBoxSizer(wxHORIZONTAL);
    direction->Add(new wxCheckBox(this, kReportDirectionAutomatic,
                                  MainText("chkTextDirectionAutomatic", "&Automatic text direction")),
                   0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
    // wxRB_GROUP starts a new group here, so this button and the next one exclude each other.
    direction->Add(new wxRadioButton(this, kReportDirectionLtr, MainText("chkTextDirectionLTR", "&Left to right"),
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                   0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
    direction->Add(new wxRadioButton(this, kReportDirectionRtl, MainText("chkTextDirectionRTL", "&Right to left")),
                   0, wxALIGN_CENTER_VERTICAL);
    grid->Add(direction);
    grid->Add(new wxButton(this, kReportWebPublishing, MainText("btnWebPublishing", "&Web Publishing...")));
    grid->AddSpacer(1);
    grid->AddSpacer(1);
    grid->Add(new wxButton(this, kReportDocumentation, MainText("btnDocumentation", "D&ocumentation")));
    top->Add(grid, 0, wxEXPAND | wxALL, 8);
    m_log = new CEditW(this, kReportLog, wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultPosition,
                       wxSize(560, 220));
    top->Add(m_log, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_status[0] = new wxStaticText(this, kReportStatus1, " ", wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    m_status[1] = new wxStaticText(this, kReportStatus2, " ", wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    top->Add(m_status[0], 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(m_status[1], 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_generate = new wxButton(this, kReportGenerate, MainText("btnGenerate", "&Generate"));
    top->Add(m_generate, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGenerate(); }, kReportGenerate);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseDestination(); }, kReportBrowseDestination);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseGedcom(); }, kReportBrowseGedcom);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnWebPublishing(); }, kReportWebPublishing);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { BrowsePublishedReport(ReportDocumentationAddress()); },
         kReportDocumentation);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSkinFolder(true); }, kReportNewSkin);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSkinFolder(false); }, kReportEditSkin);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSkinChosen(); }, kReportSkinList);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLanguageChosen(); }, kReportLanguageFilter);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDirection(); }, kReportDirectionAutomatic);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDirection(); }, kReportDirectionLtr);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDirection(); }, kReportDirectionRtl);
    // The destination is stored at each change of the text. SetValue raises this event too, which
    // is how the folder chooser and the web publishing dialog get their result into the settings.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_job.Settings().output = ControlText(m_destination); },
         kReportDestination);
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    ReportSettings& s = m_job.Settings();
    // ChangeValue, unlike SetValue, raises no text event, so filling the field does not write back
    // into the settings.
    m_destination->ChangeValue(ToWxString(s.output));
    if (m_gedcom) {
      if (!s.sourceGedcom.empty()) m_gedcom->Append(ToWxString(s.sourceGedcom));
      m_gedcom->ChangeValue(ToWxString(s.sourceGedcom));
    }
    if (m_dataSource) {
      // The document can be dereferenced because m_dataSource is created only when there is one.
      m_sources = ReportDataSources(*m_job.GetDocument(), DocumentName());
      for (const ReportDataSource& source : m_sources) m_dataSource->Append(ToWxString(source.text));
      m_dataSource->SetSelection(static_cast<int>(ChooseReportDataSource(m_sources, s.dataSource)));
    }
    // The right-to-left bit counts only together with the by-hand bit. With right-to-left alone,
    // the automatic box is ticked and the left-to-right button is selected.
    const bool byHand = (s.flags & kReportFlagDirectionByHand) != 0;
    static_cast<wxCheckBox*>(GetItem(kReportDirectionAutomatic))->SetValue(!byHand);
    static_cast<wxRadioButton*>(GetItem(byHand && (s.flags & kReportFlagRightToLeft) ? kReportDirectionRtl
                                                                                      : kReportDirectionLtr))
        ->SetValue(true);
    EnableDirection();
    m_log->ShowLog(&m_job.Log());
    m_job.onStatus = [this](int line, const std::u16string& text) { m_status[line & 1]->SetLabel(ToWxString(text)); };
    m_job.onRunning = [this](bool running) { ShowRunning(running); };
    m_job.askPassword = [this](WebConnection& connection) { return AskPassword(connection); };
    m_job.onRunEnded = [this](bool succeeded) {
      // Focus after the run: the Close button after a success, the
      // destination after a failure.
      wxWindow* sheet = GetSheet();
      wxWindow* close = sheet ? sheet->FindWindow(wxID_CANCEL) : nullptr;
      if (succeeded && close) close->SetFocus();
      else m_destination->SetFocus();
    };
    // Comes after ShowLog, so that messages written while the skins are loaded go to a log that is
    // already attached to its window.
    ReloadSkins();
    return true;
  }

  // The handlers have already put the edits into the settings, which are saved here in one go. The
  // GEDCOM file and the data source are the exception: this page takes them over in OnGenerate.
  bool OnApply() override {
    m_job.Settings().Save();
    return true;
  }

 private:
  std::u16string DocumentName() const { return m_job.GetTitle(); }

  // Lists the languages of the loaded skins and selects the one saved as filter, ignoring case, so
  // "DE" finds "de". With no filter, or one that matches nothing, the first entry is selected.
  void FillLanguages() {
    m_languages = ListSkinLanguages(m_skins);
    m_language->Clear();
    int chosen = 0;
    const std::string filter = U16ToUtf8(m_job.Settings().languageFilter);
    for (size_t i = 0; i < m_languages.size(); ++i) {
      m_language->Append(ToWxString(m_languages[i].text));
      if (!filter.empty() && wxString::FromUTF8(m_languages[i].value).IsSameAs(wxString::FromUTF8(filter), false))
        chosen = static_cast<int>(i);
    }
    if (!m_languages.empty()) m_language->SetSelection(chosen);
  }

  // Shows the skins that pass the language filter and picks one of them. The settings are only
  // read here: a filter that hides the saved skin does not overwrite its name, so the skin can be
  // found again when the filter changes back.
  void FillSkins() {
    m_entries = ListSkinsForCombo(m_skins, U16ToUtf8(m_job.Settings().languageFilter));
    m_skinList->Clear();
    // Filled in step with m_entries, so the index chosen from these names and languages is also
    // the index of the entry and of the row in the list.
    std::vector<std::u16string> names;
    std::vector<std::string> languages;
    for (const SkinComboEntry& entry : m_entries) {
      m_skinList->Append(ToWxString(entry.text));
      names.push_back(entry.skin->GetDisplayName());
      languages.push_back(entry.skin->GetLanguage());
    }
    const ReportSettings& s = m_job.Settings();
    const int index = ChooseReportSkin(names, languages, s.skinName, s.skinLanguage);
    // A negative index means no skin could be chosen. m_selected is then null, the skin buttons
    // are disabled, and OnGenerate passes a null skin to the job.
    m_selected = index >= 0 ? m_entries[static_cast<size_t>(index)].skin : nullptr;
    if (index >= 0) m_skinList->SetSelection(index);
    EnableSkinButtons();
  }

  void EnableSkinButtons() {
    EnableItem(kReportNewSkin, m_selected && !m_job.IsRunning());
    EnableItem(kReportEditSkin, m_selected && !m_job.IsRunning());
  }

  void OnSkinChosen() {
    const int index = m_skinList->GetSelection();
    // GetSelection gives -1 when nothing is selected, so this must be tested before the cast to an
    // unsigned index.
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return;
    m_selected = m_entries[static_cast<size_t>(index)].skin;
    m_job.Settings().skinName = m_selected->GetDisplayName();
    m_job.Settings().skinLanguage = Utf8ToU16(m_selected->GetLanguage());
    EnableSkinButtons();
  }

  void OnLanguageChosen() {
    const int index = m_language->GetSelection();
    // Stored before FillSkins runs, because FillSkins takes the filter from the settings and not
    // from the control.
    m_job.Settings().languageFilter =
        index >= 0 && static_cast<size_t>(index) < m_languages.size()
            ? Utf8ToU16(m_languages[static_cast<size_t>(index)].value)
            : std::u16string();
    FillSkins();
  }

  // The two direction buttons need both the automatic box unticked and no run in progress, so this
  // is called again whenever either changes.
  void EnableDirection() {
    const bool automatic = static_cast<wxCheckBox*>(GetItem(kReportDirectionAutomatic))->GetValue();
    EnableItem(kReportDirectionLtr, !automatic && !m_job.IsRunning());
    EnableItem(kReportDirectionRtl, !automatic && !m_job.IsRunning());
  }

  void OnDirection() {
    uint32_t& flags = m_job.Settings().flags;
    const bool automatic = static_cast<wxCheckBox*>(GetItem(kReportDirectionAutomatic))->GetValue();
    // Both bits are cleared first and then set again from the controls. Ticking the automatic box
    // thus drops right-to-left from the settings, but the radio button keeps its state, so
    // unticking the box brings the earlier choice back.
    flags &= ~static_cast<uint32_t>(kReportFlagDirectionByHand | kReportFlagRightToLeft);
    if (!automatic) {
      flags |= kReportFlagDirectionByHand;
      if (static_cast<wxRadioButton*>(GetItem(kReportDirectionRtl))->GetValue()) flags |= kReportFlagRightToLeft;
    }
    EnableDirection();
  }

  void OnBrowseDestination() {
    const std::u16string documents = ReportDocumentsFolder();
    // The chooser opens at the destination, or the nearest folder above it
    // that exists (a report's folder is made by its first run).
    std::filesystem::path start(U16ToUtf8(ControlText(m_destination)));
    std::error_code ec;
    // The root is its own parent, which ends the climb for an absolute path. A relative path
    // shrinks until it is empty: "Reports/New" becomes "Reports" and then nothing, unless one of
    // them exists.
    while (!start.empty() && start != start.parent_path() && !std::filesystem::is_directory(start, ec))
      start = start.parent_path();
    // An empty or relative result gives no usable starting point, so the chooser opens in the
    // documents folder. A web address typed as the destination normally ends up here too.
    if (start.empty() || !start.is_absolute()) start = U16ToUtf8(documents);
    wxDirDialog dialog(this, MainText("txtBrowseFolder", "Please select the folder where you want to output the report"),
                       wxString::FromUTF8(start.string()));
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) return;
    // The title goes into the proposed folder; without a document it comes from the name of the
    // GEDCOM file.
    const std::u16string title = m_job.GetDocument() ? DocumentName() : GedcomTitle();
    m_destination->SetValue(ToWxString(BrowsedReportFolder(FromWxString(dialog.GetPath()), documents, title)));
  }

  // The file name without folder and last extension: "/data/family.2.ged" gives "family.2". A name
  // whose only dot comes first, such as ".ged", is kept whole, since cutting it would leave
  // nothing.
  std::u16string GedcomTitle() const {
    std::u16string path = m_gedcom ? ControlText(m_gedcom) : std::u16string();
    const size_t slash = path.find_last_of(u'/');
    if (slash != std::u16string::npos) path = path.substr(slash + 1);
    const size_t dot = path.find_last_of(u'.');
    return dot == std::u16string::npos || dot == 0 ? path : path.substr(0, dot);
  }

  void OnBrowseGedcom() {
    wxFileDialog dialog(this, MainText("txtBrowseGedcom", "Convert GEDCOM to HTML"), wxEmptyString, wxEmptyString,
                        "GEDCOM Files (*.ged)|*.ged;*.GED|All Files|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    m_gedcom->SetValue(dialog.GetPath());
  }

  void OnWebPublishing() {
    std::u16string destination = ControlText(m_destination);
    ShowWebPublishing(this, destination);
    // The password stays with the sheet for its runs: the field, the log
    // and the saved destination show the connection without it.
    WebConnection chosen;
    // Text that does not parse as a connection, such as a plain folder, and a connection without a
    // password both go into the field as they are.
    if (ParseWebConnection(destination, chosen) && !chosen.password.empty()) {
      m_passwords[PasswordKey(chosen)] = chosen.password;
      destination = FormatWebConnection(chosen, false);
    }
    m_destination->SetValue(ToWxString(destination));
  }

  // Builds the key from kind, server, directory, user and port, leaving the two fields in between
  // empty. Storing and looking up both go through here, so the same connection gives the same key
  // whether or not it carries a password. The values are given by position and depend on the order
  // of WebConnection's members.
  static std::u16string PasswordKey(const WebConnection& c) {
    return FormatWebConnection(WebConnection{c.kind, c.server, c.directory, c.user, {}, {}, c.port}, false);
  }

  // A connection without its password: the one chosen in this sheet, else
  // the login prompt's.
  bool AskPassword(WebConnection& connection) {
    const auto known = m_passwords.find(PasswordKey(connection));
    if (known != m_passwords.end()) {
      connection.password = known->second;
      return true;
    }
    if (!AskPublishingPassword(this, connection)) return false;
    // Remembered for the life of the sheet, so a second run to the same connection does not prompt
    // again. A prompt that was cancelled stores nothing.
    m_passwords[PasswordKey(connection)] = connection.password;
    return true;
  }

  // Serves both skin buttons. A skin without a folder is first copied into the skins folder,
  // whichever button was pressed; newSkin matters only for a skin that already has a folder, where
  // it adds an explanation before the folder is opened.
  void OnSkinFolder(bool newSkin) {
    if (!m_selected) return;
    std::u16string folder;
    if (!m_selected->GetFolder(folder)) {
      const SkinCustomizeOutcome outcome = m_selected->Customize(m_job.Settings().skins, m_skins, &m_job.Log());
      // The user is told where the existing copy lies; it is left alone and no folder is opened.
      if (outcome.result == SkinCustomizeResult::AlreadyExists) {
        AppMessageBox(MB_ICONWARNING, FormatKeyedMessage("msgSkinAlreadyExists0", outcome.folder));
        return;
      }
      if (outcome.result != SkinCustomizeResult::Copied || !outcome.skin) return;
      folder = outcome.folder;
      // The copy is made the saved skin before the lists are filled again, because FillSkins
      // chooses by these two settings and would otherwise go back to the skin that was copied.
      m_job.Settings().skinName = outcome.skin->GetDisplayName();
      m_job.Settings().skinLanguage = Utf8ToU16(outcome.skin->GetLanguage());
      FillLanguages();
      FillSkins();
    } else if (newSkin) {
      AppMessageBox(MB_ICONINFORMATION, FormatKeyedMessage("msgSkinNew0", folder));
    }
    // The opener is installed from outside, so without one the skin is still customised but no
    // folder is shown.
    if (FolderOpener()) FolderOpener()(folder);
  }

  void OnGenerate() {
    // The same button is labelled Cancel during a run, so a press then stops the job instead of
    // starting another.
    if (m_job.IsRunning()) {
      m_job.CancelReportJob();
      return;
    }
    // Only from a page that validates.
    if (CPropertySheetBase* sheet = GetSheet(); sheet && sheet->GetActivePageIndex() != 0) return;
    ReportSettings& s = m_job.Settings();
    s.output = ControlText(m_destination);
    if (m_gedcom) s.sourceGedcom = ControlText(m_gedcom);
    if (m_dataSource) {
      const int chosen = m_dataSource->GetSelection();
      const bool valid = chosen >= 0 && static_cast<size_t>(chosen) < m_sources.size();
      s.dataSource = valid ? m_sources[static_cast<size_t>(chosen)].text : std::u16string();
      // The page goes along with the stored text because the job needs the chosen source itself;
      // -1 stands for no valid choice.
      m_job.SetDataSourcePage(valid ? m_sources[static_cast<size_t>(chosen)].page : -1);
    }
    ReportJobSkin skin;
    if (m_selected) {
      // Reloaded before the name, language and folder are read, so that the run gets them as the
      // skin gives them now.
      m_selected->Reload();
      skin.displayName = m_selected->GetDisplayName();
      skin.language = Utf8ToU16(m_selected->GetLanguage());
      // A skin without a folder of its own is unpacked into a temporary one. If that fails, the
      // folder stays empty and is passed to the job as such.
      if (!m_selected->GetFolder(skin.folder)) skin.folder = UnpackedSkinFolder(*m_selected, m_job.Log());
    }
    bool forced = false;
    ReportJob::GenerateResult result;
    {
      // The inner scope ends the busy cursor before a message box can appear.
      wxBusyCursor wait;
      result = m_job.Generate(m_selected ? &skin : nullptr, &forced);
    }
    switch (result) {
      case ReportJob::GenerateResult::NoSkin:
        AppMessageBox(MB_ICONWARNING, ReportJob::Text("msgSkinSelect"));
        // After each of these messages the focus goes to the control that has to be corrected.
        m_skinList->SetFocus();
        break;
      case ReportJob::GenerateResult::NoGedcom:
        AppMessageBox(MB_ICONWARNING, ReportJob::Text("msgMissingFileNameGedcom"));
        if (m_gedcom) m_gedcom->SetFocus();
        break;
      case ReportJob::GenerateResult::NoDestination:
        AppMessageBox(MB_ICONWARNING, ReportJob::Text("msgMissingFolderReport"));
        m_destination->SetFocus();
        break;
      case ReportJob::GenerateResult::InvalidConnection:
        AppMessageBox(MB_ICONWARNING, ReportJob::Text("msgInvalidWebConnectionString"));
        m_destination->SetFocus();
        break;
      default:
        break;
    }
    // Generate sets the flag through its pointer argument. It is tested apart from the result, so
    // this message can appear whatever the outcome.
    if (forced) AppMessageBox(MB_ICONINFORMATION, ReportJob::Text("msgPrivacyFilterEnabled"));
  }

  // Called by the job when a run starts or stops. EnableSkinButtons and EnableDirection ask the
  // job and not this argument, so IsRunning must already give the new state when the callback is
  // made.
  void ShowRunning(bool running) {
    static constexpr int32_t kPageItems[] = {kReportDataSource, kReportSourceGedcom, kReportBrowseGedcom,
                                             kReportSkinList,   kReportLanguageFilter, kReportDestination,
                                             kReportBrowseDestination, kReportWebPublishing,
                                             kReportDirectionAutomatic, 0};
    // The zero ends the list. The list names the controls of both modes, so GetItem may find
    // nothing for those not created, such as the GEDCOM field when there is a document.
    for (const int32_t* id = kPageItems; *id; ++id)
      if (wxWindow* item = GetItem(*id)) item->Enable(!running);
    EnableSkinButtons();
    EnableDirection();
    // The button itself stays enabled, since it is now the way to cancel. Its label can change in
    // width, hence the Layout at the end.
    m_generate->SetLabel(running ? MainText("btnCancelReport", "&Cancel") : MainText("btnGenerate", "&Generate"));
    if (wxWindow* sheet = GetSheet())
      if (wxWindow* ok = sheet->FindWindow(wxID_OK)) ok->Enable(!running);
    Layout();
  }

  ReportJob& m_job;
  // The loaded skins. m_entries and m_selected refer to them without owning them, so they have to
  // be refreshed whenever this list is reloaded or extended.
  ReportSkinList m_skins;
  std::vector<SkinComboEntry> m_entries;
  std::vector<SkinLanguageEntry> m_languages;
  ReportSkin* m_selected = nullptr;
  wxChoice* m_dataSource = nullptr;
  std::vector<ReportDataSource> m_sources;
  wxComboBox* m_gedcom = nullptr;
  wxChoice* m_skinList = nullptr;
  wxChoice* m_language = nullptr;
  wxTextCtrl* m_destination = nullptr;
  // Passwords for this sheet's runs, by PasswordKey. They are held in memory only and are gone
  // when the page is destroyed.
  std::map<std::u16string, std::u16string> m_passwords;
  CEditW* m_log = nullptr;
  wxStaticText* m_status[2] = {nullptr, nullptr};
  wxButton* m_generate = nullptr;
};

// --- Options

class CReportOptionsPage final : public CPropertyPageBase {
 public:
  // Takes the main page because a new skins folder has to refresh the lists there; see Store.
  CReportOptionsPage(ReportJob& job, CReportMainPage& main)
      : CPropertyPageBase(kReportOptionsPageTemplate), m_job(job), m_main(main) {}

 protected:
  void CreateControls() override {
    const uint32_t t = kReportOptionsPageTemplate;
    auto* top = new wxBoxSizer(wxVERTICAL);
    const struct {
      int32_t id;
      const char* key;
      const char* english;
    } boxes[] = {
        {kReportOptionResume, "chkUpdateReport", "&Resume Report (until Zarquel ends)"},
        {kReportOptionParameters, "chkParameters", "Do not show the skin's &parameters dialog"},
        {kReportOptionLinkFullPath, "chkLinkFullPath", "Link the pictures of this &computer instead of copying them"},
        {kReportOptionLinkLocalNetwork, "chkLinkLocalNetwork", "Link the pictures of the local &network"},
        {kReportOptionLinkWeb, "chkLinkWeb", "Link the pictures that are on the &web"},
    };
    for (const auto& box : boxes)
      top->Add(new wxCheckBox(this, box.id, PageText(t, box.key, box.english)), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtPathPictures", "Folder of the report's &pictures:")), 0,
             wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(new wxTextCtrl(this, kReportOptionPictures, wxEmptyString, wxDefaultPosition, wxSize(420, -1)), 0,
             wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtPathSkins", "&Skins folder:")), 0,
             wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(new wxTextCtrl(this, kReportOptionSkins, wxEmptyString, wxDefaultPosition, wxSize(420, -1)), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    // Bound without an id: command events travel up from the controls to the page, so one handler
    // serves each box, and the next line does the same for both text fields.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Store(); });
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Store(); });
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    const ReportSettings& s = m_job.Settings();
    // While this is set Store does nothing. Were it to run halfway through, it would write
    // controls not yet loaded over the settings they are about to show.
    m_loading = true;
    // The resume option is kept outside ReportSettings, so it has its own pair of functions and is
    // not part of the flags below.
    Check(kReportOptionResume, IsReportResume());
    Check(kReportOptionParameters, s.flags & kReportFlagNoParametersDialog);
    Check(kReportOptionLinkFullPath, s.flags & kReportFlagLinkFullPath);
    Check(kReportOptionLinkLocalNetwork, s.flags & kReportFlagLinkLocalNetwork);
    Check(kReportOptionLinkWeb, s.flags & kReportFlagLinkWeb);
    static_cast<wxTextCtrl*>(GetItem(kReportOptionPictures))->ChangeValue(ToWxString(s.pictures));
    static_cast<wxTextCtrl*>(GetItem(kReportOptionSkins))->ChangeValue(ToWxString(s.skins));
    m_loading = false;
    return true;
  }

 private:
  void Check(int32_t id, bool on) { static_cast<wxCheckBox*>(GetItem(id))->SetValue(on); }
  bool Checked(int32_t id) { return static_cast<wxCheckBox*>(GetItem(id))->GetValue(); }

  // Writes the whole page on any change, which is simpler than tracking the control that changed
  // and has no side effects except for the skins folder.
  void Store() {
    if (m_loading) return;
    ReportSettings& s = m_job.Settings();
    SetReportResume(Checked(kReportOptionResume));
    const struct {
      int32_t id;
      uint32_t bit;
    } bits[] = {{kReportOptionParameters, kReportFlagNoParametersDialog},
                {kReportOptionLinkFullPath, kReportFlagLinkFullPath},
                {kReportOptionLinkLocalNetwork, kReportFlagLinkLocalNetwork},
                {kReportOptionLinkWeb, kReportFlagLinkWeb}};
    // Replaces just the bit of each box, so flags owned by other pages, such as the text
    // direction, are kept.
    for (const auto& b : bits) s.flags = Checked(b.id) ? s.flags | b.bit : s.flags & ~b.bit;
    s.pictures = ControlText(GetItem(kReportOptionPictures));
    const std::u16string skins = ControlText(GetItem(kReportOptionSkins));
    // Reloading reads the skins folder again, so it is done only when this text differs, not for a
    // tick in a box. The new path must be stored first, because ReloadSkins takes it from the
    // settings.
    if (skins != s.skins) {
      s.skins = skins;
      m_main.ReloadSkins();
    }
  }

  ReportJob& m_job;
  CReportMainPage& m_main;
  bool m_loading = false;
};

// --- Privacy

constexpr int32_t kBirthRemove = kReportPrivacyFirst + 20;
// These three ids must stay consecutive and in this order, since Load adds 0, 1 or 2 to
// kBirthRemove to find the button. The check boxes take their ids from kReportPrivacyFirst
// upwards, so there can be at most 20 of them before they collide.
constexpr int32_t kBirthYearMonth = kReportPrivacyFirst + 21;
constexpr int32_t kBirthFull = kReportPrivacyFirst + 22;

// Edits the privacy word of the settings. The check boxes come from the table
// ReportPrivacyChoices, and a box, its id and its entry are tied together by their index there.
// The three birth buttons and the names box only apply while the box for living individuals is
// ticked.
class CReportPrivacyPage final : public CPropertyPageBase {
 public:
  explicit CReportPrivacyPage(ReportJob& job) : CPropertyPageBase(kReportPrivacyPageTemplate), m_job(job) {}

 protected:
  void CreateControls() override {
    const uint32_t t = kReportPrivacyPageTemplate;
    auto* top = new wxBoxSizer(wxVERTICAL);
    const auto& choices = ReportPrivacyChoices();
    // The names box and the birth choices belong to the living individuals'
    // box: indented under it.
    auto* inner = new wxBoxSizer(wxVERTICAL);
    for (size_t i = 0; i < choices.size(); ++i) {
      auto* box = new wxCheckBox(this, kReportPrivacyFirst + static_cast<int32_t>(i),
                                 PageText(t, choices[i].key, choices[i].english));
      if (choices[i].bit == kPrivacyRemoveNames) inner->Add(box, 0, wxTOP, 6);
      else top->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    }
    // Starts the group of three birth buttons, of which exactly one is selected once Load has run.
    inner->Add(new wxRadioButton(this, kBirthRemove, PageText(t, "chkRemoveAllDateOfBirths", "Remove their &dates of birth"),
                                 wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
               0, wxTOP, 6);
    inner->Add(new wxRadioButton(this, kBirthYearMonth, PageText(t, "chkKeepYearAndMonth", "Keep the &year and month of birth")),
               0, wxTOP, 6);
    inner->Add(new wxRadioButton(this, kBirthFull, PageText(t, "chkKeepFullDate", "Keep the full date of &birth")), 0,
               wxTOP, 6);
    top->Add(inner, 0, wxLEFT, 32);
    SetSizer(top);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Store(); });
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Store(); });
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    Load();
    return true;
  }

 private:
  void Load() {
    const uint32_t word = m_job.Settings().privacy;
    const auto& choices = ReportPrivacyChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
      const bool set = (word & choices[i].bit) != 0;
      // Some choices work in reverse: their tick means the bit is clear. For such an entry a word
      // without the bit shows a ticked box, and a word with it an empty one.
      Box(i)->SetValue(choices[i].clearedWhenTicked ? !set : set);
    }
    // The full date wins if both bits are set. The result is 2 for the full date, 1 for year and
    // month and 0 for removal, the same numbering that Store passes on.
    const int birth = (word & kPrivacyKeepFullBirthDate) ? 2 : (word & kPrivacyKeepYearAndMonth) ? 1 : 0;
    static_cast<wxRadioButton*>(GetItem(kBirthRemove + birth))->SetValue(true);
    EnableLiving();
  }

  // The index must lie inside ReportPrivacyChoices, because the control found is used without a
  // null test.
  wxCheckBox* Box(size_t i) { return static_cast<wxCheckBox*>(GetItem(kReportPrivacyFirst + static_cast<int32_t>(i))); }

  void EnableLiving() {
    const auto& choices = ReportPrivacyChoices();
    bool living = false;
    // The state of the living box is found in a pass of its own, so the result does not depend on
    // whether it stands before or after the names box in the table. Disabled controls keep their
    // values and come back unchanged.
    for (size_t i = 0; i < choices.size(); ++i)
      if (choices[i].bit == kPrivacyRemoveLiving) living = Box(i)->GetValue();
    for (size_t i = 0; i < choices.size(); ++i)
      if (choices[i].bit == kPrivacyRemoveNames) Box(i)->Enable(living);
    for (int32_t id : {kBirthRemove, kBirthYearMonth, kBirthFull}) EnableItem(id, living);
  }

  void Store() {
    const auto& choices = ReportPrivacyChoices();
    std::vector<bool> ticked;
    // Collected in table order, since ApplyPrivacyChoices gets the ticks without their ids and can
    // match them only by position.
    for (size_t i = 0; i < choices.size(); ++i) ticked.push_back(Box(i)->GetValue());
    int birth = 0;
    if (static_cast<wxRadioButton*>(GetItem(kBirthYearMonth))->GetValue()) birth = 1;
    if (static_cast<wxRadioButton*>(GetItem(kBirthFull))->GetValue()) birth = 2;
    // The current word goes in as well, so the new one is derived from it and not built from
    // nothing.
    m_job.Settings().privacy = ApplyPrivacyChoices(m_job.Settings().privacy, ticked, birth);
    EnableLiving();
  }

  ReportJob& m_job;
};

}  // namespace

void SetReportFolderOpener(std::function<void(const std::u16string&)> opener) { FolderOpener() = std::move(opener); }

// Null while no sheet is open, so callers have to test the result.
ReportJob* GetReportGeneratorJob() { return g_sheetJob; }

// Stops the job before ending the modal loop, so that no worker is still running while the sheet
// is torn down. The actual cleanup happens when DoModal returns inside ShowReportGenerator, after
// this function; ending with Cancel also makes that code cancel the undo transaction. False means
// there was no sheet to end.
bool EndReportGeneratorForExit() {
  if (!g_sheet) return false;
  if (g_sheetJob) g_sheetJob->StopAndJoin();
  if (g_sheet->IsModal()) g_sheet->EndModal(wxID_CANCEL);
  return true;
}

int ShowReportGenerator(wxWindow* parent, CGlobal* document, void* view, const std::u16string& title,
                        const std::string& fileName, int page, const std::function<void(ReportJob&)>& configure) {
  UndoHistory* history = document ? &document->History() : nullptr;
  // Opened before the sheet exists, so that changes made to the document from its pages fall
  // inside and can be taken back together.
  if (history) history->BeginTransaction(u"Report Generator");
  int answer = IDCANCEL;
  // The job outlives the sheet's windows (its log is shown by one of them).
  ReportJob job(document, document ? title : std::u16string());
  // Runs before the pages are built, so that what it changes in the settings is what they load and
  // show.
  if (configure) configure(job);
  {
    // The enclosing scope destroys the sheet and its pages while the job still exists, which the
    // pages need in order to take their callbacks off it.
    CReportSheet sheet(parent, job);
    sheet.SetTitleWide(
        ReportJob::Text(document ? "ReportGeneratorCaption" : "ReportGeneratorCaptionGedcomToHtml").c_str());
    auto* main = new CReportMainPage(job);
    sheet.AddPageTranslated(main);
    sheet.AddPageTranslated(new CReportOptionsPage(job, *main));
    // The privacy and document pages need a document, so a GEDCOM conversion has two pages and not
    // four.
    if (document) {
      sheet.AddPageTranslated(new CReportPrivacyPage(job));
      sheet.AddPageTranslated(new CDocumentPage(view, *document, fileName, false));
    }
    // A page number out of range is ignored: asking for page 2 without a document leaves the first
    // page open, as there are only pages 0 and 1.
    if (page > 0 && page < sheet.GetPageCount()) sheet.SetActivePage(page);
    answer = sheet.DoModal();
    // A run still going (the sheet was destroyed under it by its owner) is
    // given up by the job; its worker keeps what it uses.
  }
  if (history) {
    // On OK the transaction is ended subject to whether the document is modified; any other answer
    // cancels it. Each path closes the transaction opened above, so none is left pending on the
    // history.
    if (answer == IDOK) history->EndTransactionIf(nullptr, document->IsModified());
    else history->CancelTransaction(nullptr);
  }
  return answer;
}
