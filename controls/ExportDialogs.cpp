/*
 * Runs the GEDCOM and the text export dialogs on one shared base. The base loads the stored
 * settings when it is constructed, shows them in the controls in OnInitDialog, and on OK reads the
 * controls back and saves them before the export is written. GEDCOM goes straight to a file sink,
 * while the text export is built in memory from the column choices just saved. CreateControls must
 * run before OnInitDialog, which uses the controls unchecked. A dialog closes when FinishExport
 * reports success and otherwise stays open with the user's choices.
 */
#include "controls/ExportDialogs.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>

#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/files/TextExport.h"
#include "foundation/services/Messages.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
// The explicit length keeps what follows an embedded null character.
std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

// The value behind the list entry "ANSEL  (1)", held where the other entries hold a code page.
constexpr uint32_t kAnselCodePage = 1;

// A text of the text export dialog that no control binding carries.
std::string ExportDialogText(const char* key) {
  // A missing text shows as its key instead of passing null to std::string. The base class uses
  // this too, so the GEDCOM dialog takes its "txtUntitled" from template 190.
  const char* text = GetDialogText(190, key);
  return text ? text : key;
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared base

CExportDialogBase::CExportDialogBase(uint32_t templateId, CGlobal& global, const char* section, const char* extension,
                                     const char* filterName, std::u16string documentTitle, wxWindow* parent)
    : CDialogBase(templateId, parent),
      m_global(global),
      m_section(section),
      m_extension(extension),
      m_filterName(filterName),
      m_documentTitle(std::move(documentTitle)) {
  // Loaded before the controls exist; OnInitDialog shows the values later.
  m_settings.Load(m_section);
}

void CExportDialogBase::AddCommonControls(wxWindow* parent, wxSizer* sizer, bool withAnsel) {
  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  m_path = new wxComboBox(parent, kExportPathId, wxString(), wxDefaultPosition, wxSize(360, -1));
  pathRow->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* browse = new wxButton(parent, kExportBrowseId, "Browse...");
  pathRow->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  sizer->Add(pathRow, 0, wxEXPAND);

  auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
  codeRow->Add(new wxStaticText(parent, kExportCodePageLabelId, "Alphabet (code page):"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_codePage = new wxChoice(parent, kExportCodePageId);
  // Runs parallel to the entries of m_codePage: entry n stands for m_codePages[n]. The two must be
  // filled together and in the same order, or a selection would yield another entry's code page.
  m_codePages.clear();
  // Passed as true by the GEDCOM dialog; the text dialog does not offer ANSEL.
  if (withAnsel) {
    m_codePage->Append("ANSEL  (1)");
    m_codePages.push_back(kAnselCodePage);
  }
  for (const CodePageItem& item : CodePageComboItems(true)) {
    m_codePage->Append(FromUtf8(item.text));
    m_codePages.push_back(item.codePage);
  }
  codeRow->Add(m_codePage, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  sizer->Add(codeRow, 0, wxEXPAND);
  m_byteOrderMark = new wxCheckBox(parent, kExportByteOrderMarkId, "Write the byte-order mark");
  sizer->Add(m_byteOrderMark, 0, wxALL, 5);
  browse->Bind(wxEVT_BUTTON, &CExportDialogBase::OnBrowse, this);
  m_codePage->Bind(wxEVT_CHOICE, &CExportDialogBase::OnCodePage, this);
}

bool CExportDialogBase::OnInitDialog() {
  // Comes before the layout below, which measures the texts as they then stand.
  OnInitDialogTranslated();
  // The translated texts may be longer than the ones laid out first.
  if (wxSizer* sizer = GetSizer()) {
    // Notebook pages have sizers of their own, so each page is laid out before the dialog is
    // measured.
    for (wxWindow* child : GetChildren())
      if (auto* book = dynamic_cast<wxNotebook*>(child))
        for (size_t i = 0; i < book->GetPageCount(); ++i)
          if (wxSizer* pageSizer = book->GetPage(i)->GetSizer()) pageSizer->Layout();
    // Fits the dialog to its contents and makes that its smallest size.
    sizer->SetSizeHints(this);
    Layout();
  }
  // An empty path: the documents folder and the document's title.
  if (m_settings.GetPath().empty()) {
    std::string title = U16ToUtf8(m_documentTitle);
    // With the title "Tree" and the extension "ged" the path becomes the documents folder plus
    // "/Tree.ged"; without a title the translated word for untitled takes its place.
    if (title.empty()) title = ExportDialogText("txtUntitled");
    const std::string folder = ToUtf8(wxStandardPaths::Get().GetDocumentsDir());
    m_settings.SetPath(Utf8ToU16(folder + "/" + title + "." + m_extension));
  }
  m_path->Clear();
  for (int32_t i = 0; i < CountItems(m_settings.paths); ++i) {
    std::u16string item;
    // The stored paths are packed text, unpacked to UTF-16 and then passed to wx as UTF-8.
    AppendPackedToWide(item, ::GetItem(m_settings.paths, i));
    m_path->Append(FromUtf8(U16ToUtf8(item)));
  }
  // Set after the list is filled, because wxComboBox::Clear empties the text along with the
  // entries.
  SetPathText(U16ToUtf8(m_settings.GetPath()));
  // A stored 0 means no choice yet and takes the system's ANSI code page. SelectCodePage makes the
  // selection as it tests; if the page is not in the list, the first entry is selected.
  if (!SelectCodePage(m_settings.codePage ? m_settings.codePage : GetAnsiCodePage()) && !m_codePages.empty())
    m_codePage->SetSelection(0);
  // The flag is stored the other way round: set means no mark, so cleared flags show a ticked box.
  m_byteOrderMark->SetValue(!(m_settings.flags & kExportNoByteOrderMark));
  // Needed for the fallback to entry 0 above, which does not go through SelectCodePage.
  UpdateByteOrderMark();
  return true;
}

std::string CExportDialogBase::GetPathText() const { return m_path ? ToUtf8(m_path->GetValue()) : std::string(); }
void CExportDialogBase::SetPathText(const std::string& utf8) {
  if (m_path) m_path->SetValue(FromUtf8(utf8));
}

// Selecting from code raises no wxEVT_CHOICE, so the check box is updated here. When the page is
// not in the list the selection stays as it was and the answer is false.
bool CExportDialogBase::SelectCodePage(uint32_t codePage) {
  for (size_t i = 0; i < m_codePages.size(); ++i) {
    if (m_codePages[i] != codePage) continue;
    m_codePage->SetSelection(static_cast<int>(i));
    UpdateByteOrderMark();
    return true;
  }
  return false;
}

// Answers 0 when nothing is selected. StoreSettings saves that 0, and the next OnInitDialog reads
// it as "use the system's code page".
uint32_t CExportDialogBase::GetSelectedCodePage() const {
  const int n = m_codePage ? m_codePage->GetSelection() : wxNOT_FOUND;
  return n >= 0 && static_cast<size_t>(n) < m_codePages.size() ? m_codePages[static_cast<size_t>(n)] : 0;
}

void CExportDialogBase::UpdateByteOrderMark() {
  // Disabling the box leaves its tick alone, so the user's choice reappears on going back to a
  // code page that takes a mark.
  if (m_byteOrderMark) m_byteOrderMark->Enable(ExportSettings::CodePageTakesByteOrderMark(GetSelectedCodePage()));
}

void CExportDialogBase::OnCodePage(wxCommandEvent&) { UpdateByteOrderMark(); }

void CExportDialogBase::OnBrowse(wxCommandEvent&) {
  const std::string path = GetPathText();
  // Pairs of description and pattern: "GEDCOM Files (*.ged)|*.ged" and then all files.
  const wxString wildcard = wxString::Format("%s (*.%s)|*.%s|*.*|*.*", m_filterName, m_extension, m_extension);
  wxFileDialog dialog(this, GetTitle(), wxString(), FromUtf8(path), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // Cancelling leaves the path field as it was.
  if (dialog.ShowModal() == wxID_OK) SetPathText(ToUtf8(dialog.GetPath()));
}

// Copies the shared controls into m_settings and saves them, returning the path as typed. A
// derived dialog must put its own flags into m_settings first, or they miss the save.
std::string CExportDialogBase::StoreSettings() {
  m_settings.codePage = GetSelectedCodePage();
  // Set first and cleared when the box is ticked, so both answers overwrite the old one.
  m_settings.flags |= kExportNoByteOrderMark;
  if (m_byteOrderMark->GetValue()) m_settings.flags &= ~kExportNoByteOrderMark;
  const std::string path = GetPathText();
  // An empty field does not replace the stored path, but the caller still gets the empty text.
  if (!path.empty()) m_settings.SetPath(Utf8ToU16(path));
  // Saved before anything is written, so the choices are kept even when the export fails.
  m_settings.Save(m_section);
  return path;
}

// ---------------------------------------------------------------------------
// GEDCOM

CGedcomExportDialog::CGedcomExportDialog(CGlobal& global, std::u16string documentTitle, wxWindow* parent)
    : CExportDialogBase(195, global, kGedcomExportSection, "ged", "GEDCOM Files", std::move(documentTitle), parent) {}

void CGedcomExportDialog::CreateControls() {
  SetTitle("Export GEDCOM");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  AddCommonControls(this, sizer, true);
  m_forOtherPrograms = new wxCheckBox(this, kExportForOtherProgramsId,
                                      "For other programs: without Zarquel's own data (the diagram, the document's "
                                      "settings)");
  sizer->Add(m_forOtherPrograms, 0, wxALL, 5);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  // The handler does not skip the event, so wx's own OK handling, which would close the dialog at
  // once, does not run.
  Bind(wxEVT_BUTTON, &CGedcomExportDialog::OnOk, this, wxID_OK);
}

bool CGedcomExportDialog::OnInitDialog() {
  const bool shown = CExportDialogBase::OnInitDialog();
  // Reads m_settings, which the constructor has loaded; the base shows the shared settings and
  // this adds the one flag of its own.
  m_forOtherPrograms->SetValue((m_settings.flags & kExportForOtherPrograms) != 0);
  return shown;
}

void CGedcomExportDialog::OnOk(wxCommandEvent&) {
  bool written = false;
  {
    // The inner block restores the cursor and destroys the file sink before the dialog ends.
    wxBusyCursor wait;
    // This flag goes in before StoreSettings, which saves all of m_settings.
    m_settings.flags &= ~kExportForOtherPrograms;
    if (m_forOtherPrograms->GetValue()) m_settings.flags |= kExportForOtherPrograms;
    const std::string path = StoreSettings();
    m_global.UpdateReferences();
    // Taken after StoreSettings, so the mode reflects what the controls say now.
    const uint32_t mode = m_settings.WriteMode();
    // Written to the file as it is made (a large tree's text is never held
    // whole); the file replaces the old one once the user keeps it.
    FileBytesSink file(path.c_str());
    // If the file could not be opened, nothing is written. kWriteOk then just says that the writer
    // has no error of its own; the sink carries the failure, and FinishExport is given both.
    const uint32_t result = file.GetError() ? kWriteOk : WriteGedcomTo(m_global, file, mode);
    written = FinishExport(file, result, mode & kWriteCodePageMask, path.c_str());
  }
  // Without success the dialog stays open, so the user can change the path or the settings and try
  // again.
  if (written) EndDialogOk();
}

// ---------------------------------------------------------------------------
// Text

CTextExportDialog::CTextExportDialog(CGlobal& global, std::u16string documentTitle, wxWindow* parent)
    : CExportDialogBase(190, global, kTextExportSection, "txt", "Text Files", std::move(documentTitle), parent) {}

namespace {

// The grids' check-box columns keep "1" or "0" in their first text.
bool IsRowChecked(CGrid& grid, int32_t row) {
  TextBuffer scratch;
  const char* packed = grid.GetCellText(row, 0, scratch);
  std::u16string text;
  if (packed) AppendPackedToWide(text, packed);
  // The first character decides: "1", or Y or T in either case, counts as checked. Missing or
  // empty text counts as unchecked.
  return !text.empty() && (text[0] == u'1' || text[0] == u'Y' || text[0] == u'T' || text[0] == u'y' || text[0] == u't');
}

void AddGridColumnOf(CGrid& grid, const std::string& header, uint32_t flagsAndWidth) {
  // One column followed by a null row that ends the table.
  const GridColumnTableRow table[] = {{header.c_str(), flagsAndWidth, nullptr, &GridDefaultCompare},
                                      {nullptr, 0, nullptr, nullptr}};
  GridInsertColumns(grid, table);
}

}  // namespace

void CTextExportDialog::CreateControls() {
  SetTitle("Export Text");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pages = new wxNotebook(this, kExportPagesId);
  auto* general = new wxPanel(m_pages);
  auto* generalSizer = new wxBoxSizer(wxVERTICAL);
  AddCommonControls(general, generalSizer, false);
  // wxRB_GROUP starts a new group here and again at the values, so the two pairs switch
  // independently.
  m_headingsFirst = new wxRadioButton(general, kExportHeadingsFirstId, "Headings: display names", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
  m_headingsSecond = new wxRadioButton(general, kExportHeadingsSecondId, "Headings: tag names");
  m_valuesShown = new wxRadioButton(general, kExportValuesShownId, "Values as shown", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  m_valuesRaw = new wxRadioButton(general, kExportValuesRawId, "Values as stored");
  for (wxWindow* radio : {static_cast<wxWindow*>(m_headingsFirst), static_cast<wxWindow*>(m_headingsSecond),
                          static_cast<wxWindow*>(m_valuesShown), static_cast<wxWindow*>(m_valuesRaw)})
    generalSizer->Add(radio, 0, wxALL, 3);
  // The types: a check box each, in a grid of their own.
  m_types = new CGridWindow(general, kExportTypeListId, 0, nullptr, wxDefaultPosition, wxSize(-1, 180));
  CGrid& types = m_types->Grid();
  AddGridColumnOf(types, ExportDialogText("colExport"), 0x3000000 | 0x1D);
  AddGridColumnOf(types, ExportDialogText("colType"), 0x30000064);
  types.SetStyle(kGridStyleNoHeader, kGridStyleNoHeader);
  generalSizer->Add(m_types, 1, wxEXPAND | wxALL, 5);
  general->SetSizer(generalSizer);
  m_pages->AddPage(general, FromUtf8(ExportDialogText("tabGeneral")));
  // Each type gets a row in the types grid and a page of its own. The controls on the page take a
  // base id plus n, from which the handlers work out the type again.
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    CCollection* collection = m_global.GetCollection(kTextExportTypes[n]);
    const char* title = collection ? collection->GetPluralDisplayName() : nullptr;
    // Falls back from the plural display name to the plural element name, and to "?" when the
    // document has no such collection.
    const wxString name = FromUtf8(title ? title : (collection ? collection->GetPluralElement() : "?"));
    const std::string row = (name + " " + FromUtf8(ExportDialogText("txtUnsorted"))).utf8_string();
    const char* texts[] = {"1", row.c_str(), nullptr};
    // The row carries n + 1 as its data; SetTypeChecked searches for that number and OnTypeGrid
    // subtracts the 1 again.
    GridAddRowTexts(types, texts, static_cast<uintptr_t>(n + 1));
    auto* page = new wxPanel(m_pages);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    auto* include = new wxCheckBox(page, kExportTypeIncludeId + n, FromUtf8(ExportDialogText("chkIncludeUnsorted")));
    // The type's columns: checked ones are written, in the grid's order.
    auto* columns = new CGridWindow(page, kExportTypeColumnsId + n, 0, nullptr, wxDefaultPosition, wxSize(-1, 180));
    CGrid& grid = columns->Grid();
    AddGridColumnOf(grid, ExportDialogText("colExport"), 0x3000000 | 0x3C);
    AddGridColumnOf(grid, ExportDialogText("colColumn"), 0x30000064);
    AddGridColumnOf(grid, ExportDialogText("colTag"), 0x30000064);
    auto* moves = new wxBoxSizer(wxHORIZONTAL);
    moves->Add(new wxButton(page, kExportColumnUpId + n, FromUtf8(ExportDialogText("btnMoveUp"))), 0, wxRIGHT, 5);
    moves->Add(new wxButton(page, kExportColumnDownId + n, FromUtf8(ExportDialogText("btnMoveDown"))), 0);
    pageSizer->Add(include, 0, wxALL, 5);
    pageSizer->Add(columns, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    pageSizer->Add(moves, 0, wxALL, 5);
    page->SetSizer(pageSizer);
    m_pages->AddPage(page, name);
    // Filled for each type, even one without a collection, so that index n in both vectors is type
    // n.
    m_include.push_back(include);
    m_columns.push_back(columns);
    include->Bind(wxEVT_CHECKBOX, &CTextExportDialog::OnTypeInclude, this);
    columns->Bind(EVT_ZQ_GRID, &CTextExportDialog::OnColumnGrid, this);
  }
  sizer->Add(m_pages, 1, wxEXPAND | wxALL, 5);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CTextExportDialog::OnOk, this, wxID_OK);
  // One handler serves the up and the down buttons of all pages. It reads direction and type from
  // the id, and ColumnGrid answers null for a number that is no type.
  Bind(wxEVT_BUTTON, &CTextExportDialog::OnMoveColumn, this, kExportColumnUpId, kExportColumnDownId + kTextExportTypeCount);
  m_headingsFirst->Bind(wxEVT_RADIOBUTTON, &CTextExportDialog::OnHeadings, this);
  m_headingsSecond->Bind(wxEVT_RADIOBUTTON, &CTextExportDialog::OnHeadings, this);
  m_types->Bind(EVT_ZQ_GRID, &CTextExportDialog::OnTypeGrid, this);
}

bool CTextExportDialog::OnInitDialog() {
  CExportDialogBase::OnInitDialog();
  // Both buttons of a pair are set from the one flag, so exactly one of them ends up selected.
  m_headingsSecond->SetValue((m_settings.flags & kExportSecondHeadings) != 0);
  m_headingsFirst->SetValue(!(m_settings.flags & kExportSecondHeadings));
  m_valuesRaw->SetValue((m_settings.flags & kExportRawValues) != 0);
  m_valuesShown->SetValue(!(m_settings.flags & kExportRawValues));
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    // Bit n set means type n is left out: flags of 0 include all types, and a 5 in these bits
    // leaves out types 0 and 2.
    const bool included = !(m_settings.flags & (1u << n));
    m_include[static_cast<size_t>(n)]->SetValue(included);
    // The page's check box and the row in the types grid show the same choice and must be set
    // together.
    SetTypeChecked(n, included);
  }
  FillColumns();
  return true;
}

void CTextExportDialog::SetTypeChecked(int type, bool included) {
  CGrid& grid = m_types->Grid();
  // Found by its data and not by its position, so the lookup does not depend on the row order.
  // Without a matching record nothing is changed.
  const int32_t row = grid.FindRowByData(nullptr, static_cast<uintptr_t>(type + 1));
  if (GridRow* record = grid.GetRowRecord(row)) {
    grid.SetCellText(*record, 0, included ? "1" : "0");
    m_types->Refresh();
  }
}

void CTextExportDialog::FillColumns() {
  // One list per type, also for a type without a collection, whose list and grid stay empty.
  // GetChosenColumns looks up the columns' flags here.
  m_known.assign(static_cast<size_t>(kTextExportTypeCount), {});
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    CGrid& grid = m_columns[static_cast<size_t>(n)]->Grid();
    grid.DeleteAllRows(true);
    CCollection* collection = m_global.GetCollection(kTextExportTypes[n]);
    if (!collection) continue;
    std::vector<ColumnDef>& known = m_known[static_cast<size_t>(n)];
    known = LoadTextExportColumns(*collection);
    // Without stored columns the collection's defaults are taken, up to the entry with id 0 that
    // ends them.
    if (known.empty())
      for (const ColumnDef* c = collection->GetDefaultColumns(); c && c->id; ++c) known.push_back(*c);
    // The plan takes a plain pointer and needs the {0, 0} entry to find the end. That entry goes
    // on a copy, so `known` holds real columns alone.
    std::vector<ColumnDef> planned = known;
    planned.push_back({0, 0});
    const GridPlan plan = PlanGridColumns(*collection, planned.data(), kGridNoPermanentName | kGridNoSavedLayout);
    std::vector<int32_t> shown;
    // Adds one row with the property's id as its data, which GetChosenColumns reads back, and
    // notes the id in `shown` so that no property is listed twice.
    auto add = [&](int32_t id, const std::string& title, const char* tag, bool checked) {
      const char* texts[] = {checked ? "1" : "0", title.c_str(), tag, nullptr};
      GridAddRowTexts(grid, texts, static_cast<uintptr_t>(id));
      shown.push_back(id);
    };
    // The exported columns first, in their order; then every other
    // property of the type, to be chosen.
    for (const GridColumnPlan& column : plan.columns) {
      // A column without a property definition has no id to store, so it cannot be offered here.
      if (!column.definition) continue;
      const int32_t id = column.definition->GetId();
      if (id <= 0 || std::find(shown.begin(), shown.end(), id) != shown.end()) continue;
      add(id, column.title, column.definition->GetName(), true);
    }
    PtrArray all;
    collection->ListBuiltIn(all);
    for (void* item : all) {
      const auto* definition = static_cast<const CPropertyDef*>(item);
      const int32_t id = definition->GetId();
      // Groups are passed over, as are properties already listed among the exported columns.
      if (id <= 0 || definition->IsGroup() || std::find(shown.begin(), shown.end(), id) != shown.end()) continue;
      const char* display = collection->GetDisplayName(id);
      // An absent or empty display name is replaced by the tag name. These rows start unchecked.
      add(id, display && *display ? display : definition->GetName(), definition->GetName(), false);
    }
    // Gives the move buttons a current row to act on from the start.
    if (grid.GetRowCount() > 0) grid.SetCurrent(0, 1);
    m_columns[static_cast<size_t>(n)]->Refresh();
  }
}

// The reverse of the reading in OnInitDialog: each unticked box sets its bit, so leaving out types
// 0 and 2 gives 1 | 4 = 5. The boxes on the pages are read, which OnTypeGrid keeps in step with
// the types grid.
uint32_t CTextExportDialog::GetTypeFlags() const {
  uint32_t flags = 0;
  for (int n = 0; n < kTextExportTypeCount; ++n)
    if (!m_include[static_cast<size_t>(n)]->GetValue()) flags |= 1u << n;
  return flags;
}

CGridWindow* CTextExportDialog::ColumnGrid(int type) const {
  // Callers pass numbers worked out from control ids, so anything outside the types gives null.
  return type >= 0 && type < kTextExportTypeCount ? m_columns[static_cast<size_t>(type)] : nullptr;
}

// Returns the checked rows from top to bottom, so the order the user arranged is the order of the
// columns.
std::vector<ColumnDef> CTextExportDialog::GetChosenColumns(int type) const {
  std::vector<ColumnDef> chosen;
  CGridWindow* window = ColumnGrid(type);
  if (!window) return chosen;
  CGrid& grid = window->Grid();
  // What the user checked but has not left yet counts too.
  grid.EndEdit(kGridEndCommit, false);
  // The conditional yields a temporary in both cases, and the reference keeps it alive to the end
  // of the function. The list is empty if FillColumns has not run yet.
  const std::vector<ColumnDef>& known = m_known.size() > static_cast<size_t>(type) ? m_known[static_cast<size_t>(type)]
                                                                                   : std::vector<ColumnDef>{};
  for (int32_t r = 0; r < grid.GetRowCount(); ++r) {
    if (!IsRowChecked(grid, r)) continue;
    const auto id = static_cast<int32_t>(grid.GetRowData(r));
    // A property the user has newly checked is not in `known` and keeps flags of 0; one that was
    // exported before keeps the flags it had.
    uint32_t flags = 0;
    for (const ColumnDef& k : known)
      if (k.id == id) flags = k.flags;
    chosen.push_back({id, flags});
  }
  return chosen;
}

std::vector<std::string> CTextExportDialog::GetColumnTitles(int type) const {
  std::vector<std::string> titles;
  CGridWindow* window = ColumnGrid(type);
  if (!window) return titles;
  CGrid& grid = window->Grid();
  // Numbers follow the order in which CreateControls added the columns: 0 the check box, 1 the
  // display name, 2 the tag.
  const int32_t column = m_headingsSecond->GetValue() ? 2 : 1;
  TextBuffer scratch;
  for (int32_t r = 0; r < grid.GetRowCount(); ++r) {
    // The same rows pass as in GetChosenColumns and in the same order, so title i belongs to
    // column i.
    if (!IsRowChecked(grid, r)) continue;
    std::u16string text;
    if (const char* packed = grid.GetCellText(r, column, scratch)) AppendPackedToWide(text, packed);
    titles.push_back(U16ToUtf8(text));
  }
  return titles;
}

void CTextExportDialog::OnHeadings(wxCommandEvent&) {
  // Both names show in the grids; the headings choose the one written.
  for (CGridWindow* grid : m_columns) grid->Refresh();
}

void CTextExportDialog::OnTypeGrid(CGridEvent& event) {
  GridNotify& n = *event.notify;
  // The grid asks what to do with a finished edit; this answer has it store the text, here the new
  // "1" or "0".
  if (n.code == GN_ENDEDITCOMMIT) event.result = kGridEditStoreText;
  if (n.code == GN_CHECKCLICKED) {
    const int type = static_cast<int>(n.rowData) - 1;
    // Carries a click in the types grid over to the box on the type's page. SetValue raises no
    // check-box event, so OnTypeInclude does not answer back.
    if (type >= 0 && type < kTextExportTypeCount) m_include[static_cast<size_t>(type)]->SetValue(n.argA != 0);
  }
}

void CTextExportDialog::OnColumnGrid(CGridEvent& event) {
  GridNotify& n = *event.notify;
  switch (n.code) {
    case GN_ENDEDITCOMMIT: event.result = kGridEditStoreText; break;
    case GN_MAYMOVEROW: event.result = n.argB; break;  // the order is the user's
    // Adds the move commands to whatever the grid already offers in its menu.
    case GN_CELLMENU: event.result = n.result | kGridMenuMove; break;
    default: break;
  }
}

void CTextExportDialog::OnMoveColumn(wxCommandEvent& event) {
  const int id = event.GetId();
  // Relies on the ids of the up buttons all lying below kExportColumnDownId. The id
  // kExportColumnDownId + 2, for example, means down in type 2.
  const bool up = id < kExportColumnDownId;
  const int type = id - (up ? kExportColumnUpId : kExportColumnDownId);
  CGridWindow* window = ColumnGrid(type);
  if (!window) return;
  // An open edit is committed while its row is still in place, before the rows change order.
  window->Grid().EndEdit(kGridEndCommit, false);
  window->Grid().MoveCurRow(up ? -1 : 1);
  window->Refresh();
  // The click took the focus to the button; this returns it to the grid.
  window->SetFocus();
}

void CTextExportDialog::OnTypeInclude(wxCommandEvent& event) {
  const int n = event.GetId() - kExportTypeIncludeId;
  // The counterpart of OnTypeGrid: the box on a page carries over to the type's row in the types
  // grid.
  if (n >= 0 && n < kTextExportTypeCount) SetTypeChecked(n, m_include[static_cast<size_t>(n)]->GetValue());
}

void CTextExportDialog::OnOk(wxCommandEvent&) {
  bool written = false;
  {
    wxBusyCursor wait;
    // Clears just the bits this dialog owns and sets them anew, so other stored flags stay. This
    // must precede StoreSettings, which adds the byte-order mark and saves.
    m_settings.flags = (m_settings.flags & ~(kExportTypeMask | kExportSecondHeadings | kExportRawValues)) |
                       GetTypeFlags() | (m_headingsSecond->GetValue() ? kExportSecondHeadings : 0) |
                       (m_valuesRaw->GetValue() ? kExportRawValues : 0);
    const std::string path = StoreSettings();
    // Each page's chosen columns, in their order: this export writes them
    // and the next one shows them.
    for (int n = 0; n < kTextExportTypeCount; ++n) {
      CCollection* collection = m_global.GetCollection(kTextExportTypes[n]);
      // A type without a collection has no columns to save.
      if (!collection) continue;
      SaveTextExportColumns(*collection, GetChosenColumns(n));
    }
    // Holds the complete text in memory, unlike the GEDCOM export, and FinishExport is handed the
    // buffer and the path.
    TextBuffer bytes;
    const uint32_t result = WriteTextExport(m_global, m_settings, bytes);
    written = FinishExport(bytes, result, m_settings.WriteMode() & kWriteCodePageMask, path.c_str());
  }
  // Comes after the block, so the busy cursor is gone before the dialog closes.
  if (written) EndDialogOk();
}

int ExportGedcom(CGlobal& global, const std::u16string& documentTitle, wxWindow* parent) {
  // References are brought up to date before the dialog opens, and OnOk does it again just before
  // writing.
  global.UpdateReferences();
  CGedcomExportDialog dialog(global, documentTitle, parent);
  return dialog.DoModal();
}

int ExportText(CGlobal& global, const std::u16string& documentTitle, wxWindow* parent) {
  // Done before the dialog is built, since its pages are filled from the document's collections.
  global.UpdateReferences();
  CTextExportDialog dialog(global, documentTitle, parent);
  return dialog.DoModal();
}
