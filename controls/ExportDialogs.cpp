#include "controls/ExportDialogs.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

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
std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

constexpr uint32_t kAnselCodePage = 1;

// A text of the text export dialog that no control binding carries.
std::string ExportDialogText(const char* key) {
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
  m_codePages.clear();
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
  OnInitDialogTranslated();
  // The translated texts may be longer than the ones laid out first.
  if (wxSizer* sizer = GetSizer()) {
    for (wxWindow* child : GetChildren())
      if (auto* book = dynamic_cast<wxNotebook*>(child))
        for (size_t i = 0; i < book->GetPageCount(); ++i)
          if (wxSizer* pageSizer = book->GetPage(i)->GetSizer()) pageSizer->Layout();
    sizer->SetSizeHints(this);
    Layout();
  }
  // An empty path: the documents folder and the document's title.
  if (m_settings.GetPath().empty()) {
    std::string title = U16ToUtf8(m_documentTitle);
    if (title.empty()) title = ExportDialogText("txtUntitled");
    const std::string folder = ToUtf8(wxStandardPaths::Get().GetDocumentsDir());
    m_settings.SetPath(Utf8ToU16(folder + "/" + title + "." + m_extension));
  }
  m_path->Clear();
  for (int32_t i = 0; i < CountItems(m_settings.paths); ++i) {
    std::u16string item;
    AppendPackedToWide(item, ::GetItem(m_settings.paths, i));
    m_path->Append(FromUtf8(U16ToUtf8(item)));
  }
  SetPathText(U16ToUtf8(m_settings.GetPath()));
  if (!SelectCodePage(m_settings.codePage ? m_settings.codePage : GetAnsiCodePage()) && !m_codePages.empty())
    m_codePage->SetSelection(0);
  m_byteOrderMark->SetValue(!(m_settings.flags & kExportNoByteOrderMark));
  UpdateByteOrderMark();
  return true;
}

std::string CExportDialogBase::GetPathText() const { return m_path ? ToUtf8(m_path->GetValue()) : std::string(); }
void CExportDialogBase::SetPathText(const std::string& utf8) {
  if (m_path) m_path->SetValue(FromUtf8(utf8));
}

bool CExportDialogBase::SelectCodePage(uint32_t codePage) {
  for (size_t i = 0; i < m_codePages.size(); ++i) {
    if (m_codePages[i] != codePage) continue;
    m_codePage->SetSelection(static_cast<int>(i));
    UpdateByteOrderMark();
    return true;
  }
  return false;
}

uint32_t CExportDialogBase::GetSelectedCodePage() const {
  const int n = m_codePage ? m_codePage->GetSelection() : wxNOT_FOUND;
  return n >= 0 && static_cast<size_t>(n) < m_codePages.size() ? m_codePages[static_cast<size_t>(n)] : 0;
}

void CExportDialogBase::UpdateByteOrderMark() {
  if (m_byteOrderMark) m_byteOrderMark->Enable(ExportSettings::CodePageTakesByteOrderMark(GetSelectedCodePage()));
}

void CExportDialogBase::OnCodePage(wxCommandEvent&) { UpdateByteOrderMark(); }

void CExportDialogBase::OnBrowse(wxCommandEvent&) {
  const std::string path = GetPathText();
  const wxString wildcard = wxString::Format("%s (*.%s)|*.%s|*.*|*.*", m_filterName, m_extension, m_extension);
  wxFileDialog dialog(this, GetTitle(), wxString(), FromUtf8(path), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) SetPathText(ToUtf8(dialog.GetPath()));
}

std::string CExportDialogBase::StoreSettings() {
  m_settings.codePage = GetSelectedCodePage();
  m_settings.flags |= kExportNoByteOrderMark;
  if (m_byteOrderMark->GetValue()) m_settings.flags &= ~kExportNoByteOrderMark;
  const std::string path = GetPathText();
  if (!path.empty()) m_settings.SetPath(Utf8ToU16(path));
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
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CGedcomExportDialog::OnOk, this, wxID_OK);
}

void CGedcomExportDialog::OnOk(wxCommandEvent&) {
  bool written = false;
  {
    wxBusyCursor wait;
    const std::string path = StoreSettings();
    m_global.UpdateReferences();
    TextBuffer bytes;
    const uint32_t mode = m_settings.WriteMode();
    const uint32_t result = WriteGedcom(m_global, bytes, mode);
    written = FinishExport(bytes, result, mode & kWriteCodePageMask, path.c_str());
  }
  if (written) EndDialogOk();
}

// ---------------------------------------------------------------------------
// Text

CTextExportDialog::CTextExportDialog(CGlobal& global, std::u16string documentTitle, wxWindow* parent)
    : CExportDialogBase(190, global, kTextExportSection, "txt", "Text Files", std::move(documentTitle), parent) {}

void CTextExportDialog::CreateControls() {
  SetTitle("Export Text");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pages = new wxNotebook(this, kExportPagesId);
  auto* general = new wxPanel(m_pages);
  auto* generalSizer = new wxBoxSizer(wxVERTICAL);
  AddCommonControls(general, generalSizer, false);
  m_headingsFirst = new wxRadioButton(general, kExportHeadingsFirstId, "Headings: display names", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
  m_headingsSecond = new wxRadioButton(general, kExportHeadingsSecondId, "Headings: tag names");
  m_valuesShown = new wxRadioButton(general, kExportValuesShownId, "Values as shown", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  m_valuesRaw = new wxRadioButton(general, kExportValuesRawId, "Values as stored");
  for (wxWindow* radio : {static_cast<wxWindow*>(m_headingsFirst), static_cast<wxWindow*>(m_headingsSecond),
                          static_cast<wxWindow*>(m_valuesShown), static_cast<wxWindow*>(m_valuesRaw)})
    generalSizer->Add(radio, 0, wxALL, 3);
  m_types = new wxCheckListBox(general, kExportTypeListId, wxDefaultPosition, wxSize(-1, 160));
  generalSizer->Add(m_types, 1, wxEXPAND | wxALL, 5);
  general->SetSizer(generalSizer);
  m_pages->AddPage(general, FromUtf8(ExportDialogText("tabGeneral")));
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    CCollection* collection = m_global.GetCollection(kTextExportTypes[n]);
    const char* title = collection ? collection->GetPluralDisplayName() : nullptr;
    const wxString name = FromUtf8(title ? title : (collection ? collection->GetPluralElement() : "?"));
    m_types->Append(name + " " + FromUtf8(ExportDialogText("txtUnsorted")));
    auto* page = new wxPanel(m_pages);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    auto* include = new wxCheckBox(page, kExportTypeIncludeId + n, FromUtf8(ExportDialogText("chkIncludeUnsorted")));
    auto* columns = new wxListBox(page, kExportTypeColumnsId + n, wxDefaultPosition, wxSize(-1, 160));
    pageSizer->Add(include, 0, wxALL, 5);
    pageSizer->Add(columns, 1, wxEXPAND | wxALL, 5);
    page->SetSizer(pageSizer);
    m_pages->AddPage(page, name);
    m_include.push_back(include);
    m_columns.push_back(columns);
    include->Bind(wxEVT_CHECKBOX, &CTextExportDialog::OnTypeInclude, this);
  }
  sizer->Add(m_pages, 1, wxEXPAND | wxALL, 5);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CTextExportDialog::OnOk, this, wxID_OK);
  m_headingsFirst->Bind(wxEVT_RADIOBUTTON, &CTextExportDialog::OnHeadings, this);
  m_headingsSecond->Bind(wxEVT_RADIOBUTTON, &CTextExportDialog::OnHeadings, this);
  m_types->Bind(wxEVT_CHECKLISTBOX, &CTextExportDialog::OnTypeList, this);
}

bool CTextExportDialog::OnInitDialog() {
  CExportDialogBase::OnInitDialog();
  m_headingsSecond->SetValue((m_settings.flags & kExportSecondHeadings) != 0);
  m_headingsFirst->SetValue(!(m_settings.flags & kExportSecondHeadings));
  m_valuesRaw->SetValue((m_settings.flags & kExportRawValues) != 0);
  m_valuesShown->SetValue(!(m_settings.flags & kExportRawValues));
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    const bool included = !(m_settings.flags & (1u << n));
    m_include[static_cast<size_t>(n)]->SetValue(included);
    m_types->Check(static_cast<unsigned>(n), included);
  }
  FillColumns();
  return true;
}

void CTextExportDialog::FillColumns() {
  const bool tagNames = m_headingsSecond->GetValue();
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    wxListBox* list = m_columns[static_cast<size_t>(n)];
    list->Clear();
    CCollection* collection = m_global.GetCollection(kTextExportTypes[n]);
    if (!collection) continue;
    std::vector<ColumnDef> stored = LoadTextExportColumns(*collection);
    if (!stored.empty()) stored.push_back({0, 0});
    const GridPlan plan = PlanGridColumns(*collection, stored.empty() ? nullptr : stored.data(),
                                          kGridNoPermanentName | kGridNoSavedLayout);
    for (const GridColumnPlan& column : plan.columns) {
      if (!column.definition) continue;
      list->Append(FromUtf8(tagNames ? std::string(column.definition->GetName()) : column.title));
    }
  }
}

uint32_t CTextExportDialog::GetTypeFlags() const {
  uint32_t flags = 0;
  for (int n = 0; n < kTextExportTypeCount; ++n)
    if (!m_include[static_cast<size_t>(n)]->GetValue()) flags |= 1u << n;
  return flags;
}

std::vector<std::string> CTextExportDialog::GetColumnTitles(int type) const {
  std::vector<std::string> titles;
  if (type < 0 || type >= kTextExportTypeCount) return titles;
  const wxListBox* list = m_columns[static_cast<size_t>(type)];
  for (unsigned i = 0; i < list->GetCount(); ++i) titles.push_back(ToUtf8(list->GetString(i)));
  return titles;
}

void CTextExportDialog::OnHeadings(wxCommandEvent&) { FillColumns(); }

void CTextExportDialog::OnTypeList(wxCommandEvent& event) {
  const int n = event.GetInt();
  if (n >= 0 && n < kTextExportTypeCount) m_include[static_cast<size_t>(n)]->SetValue(m_types->IsChecked(static_cast<unsigned>(n)));
}

void CTextExportDialog::OnTypeInclude(wxCommandEvent& event) {
  const int n = event.GetId() - kExportTypeIncludeId;
  if (n >= 0 && n < kTextExportTypeCount) m_types->Check(static_cast<unsigned>(n), m_include[static_cast<size_t>(n)]->GetValue());
}

void CTextExportDialog::OnOk(wxCommandEvent&) {
  bool written = false;
  {
    wxBusyCursor wait;
    m_settings.flags = (m_settings.flags & ~(kExportTypeMask | kExportSecondHeadings | kExportRawValues)) |
                       GetTypeFlags() | (m_headingsSecond->GetValue() ? kExportSecondHeadings : 0) |
                       (m_valuesRaw->GetValue() ? kExportRawValues : 0);
    const std::string path = StoreSettings();
    // Each page's columns stay what the next export shows.
    for (int n = 0; n < kTextExportTypeCount; ++n) {
      CCollection* collection = m_global.GetCollection(kTextExportTypes[n]);
      if (!collection) continue;
      std::vector<ColumnDef> columns = LoadTextExportColumns(*collection);
      if (columns.empty()) {
        for (const ColumnDef* c = collection->GetDefaultColumns(); c && c->id; ++c) columns.push_back(*c);
      }
      SaveTextExportColumns(*collection, columns);
    }
    TextBuffer bytes;
    const uint32_t result = WriteTextExport(m_global, m_settings, bytes);
    written = FinishExport(bytes, result, m_settings.WriteMode() & kWriteCodePageMask, path.c_str());
  }
  if (written) EndDialogOk();
}

int ExportGedcom(CGlobal& global, const std::u16string& documentTitle, wxWindow* parent) {
  global.UpdateReferences();
  CGedcomExportDialog dialog(global, documentTitle, parent);
  return dialog.DoModal();
}

int ExportText(CGlobal& global, const std::u16string& documentTitle, wxWindow* parent) {
  global.UpdateReferences();
  CTextExportDialog dialog(global, documentTitle, parent);
  return dialog.DoModal();
}
