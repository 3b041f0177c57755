/*
 * Builds and runs the property sheet of a document. ShowDocumentSheet opens an undo transaction,
 * publishes the caller's request in a file-level pointer and has the document add its pages;
 * AddDocumentPropertyPages reads that pointer and the document's mode bits to decide which pages
 * to create and in which order. The pages note an object before they change it, so that ending or
 * cancelling the transaction decides the fate of the edits. The page choice travels back through
 * the same request, while the grid layout and the default font go to the program's settings
 * instead of the document.
 */
#include "controls/DocumentSheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fontdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/FontGrid.h"
#include "controls/Fonts.h"
#include "controls/IndividualDisplayPage.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "controls/ObjectPageLayout.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/DisplaySettings.h"
#include "document/pages/ZarqMap.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

using objectpages::PageText;

// The request of the sheet ShowDocumentSheet runs; sheets run modally on the
// main thread, and a nested document sheet keeps the outer one's aside.
DocumentSheetRequest* g_docSheetRequest = nullptr;

// Returns an owned string, so a caller may pass c_str() of the temporary straight into a call, but
// must store the string if the pointer is needed beyond that statement.
std::string DocSheetTextUtf8(uint32_t templateId, const char* key, const char* english) {
  return PageText(templateId, key, english).ToStdString(wxConvUTF8);
}

// "{0}" in a dictionary pattern replaced by the value.
std::string DocSheetFill(std::string pattern, const std::string& value) {
  // Only the first "{0}" is replaced, and a pattern without one comes back unchanged. "ZarqMaps
  // ({0})" with "3" finds the mark at index 10 and gives "ZarqMaps (3)".
  const size_t at = pattern.find("{0}");
  if (at != std::string::npos) pattern.replace(at, 3, value);
  return pattern;
}

// Row matcher for SelectRowByData. Row data in the ZarqMaps grid is a page's address, so equal
// numbers mean the same page object.
bool DocSheetMatchData(uintptr_t a, uintptr_t b) { return a == b; }

std::string DocSheetUtf8(const char* packed) {
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// Gives 0 when the property cannot be read, is no integer, or is zero or negative, so the sums in
// the statistics never shrink because of one object.
int32_t DocSheetPictureCount(CZarqObject& object) {
  PropertyValue value;
  int32_t count = 0;
  if (object.GetProperty(kPropPicturesCount, value, 0) == kPropOk && value.ToInteger(count) == kPropOk && count > 0)
    return count;
  return 0;
}

// The ZarqMaps layout of this run: read from the settings once, kept as the
// page writes it back.
TextBuffer& ZarqMapsLayout(bool& read) {
  // The statics are shared by every ZarqMaps page of the process, so a layout stored by one sheet
  // is what the next sheet loads.
  static TextBuffer layout;
  static bool wasRead = false;
  // The old state is handed out before it is set: the first call reports false and its caller has
  // to load the layout, later calls report true. The flag records that a call was made, not that
  // the buffer holds any text.
  read = wasRead;
  wasRead = true;
  return layout;
}

// The individuals' page of the selection: the Display page in list mode,
// which the individuals' pages provide.
CPropertyPageBase* MakeSelectedIndividualsPage(void* view, CGlobal& document, const PtrArray& individuals) {
  // The pointers are copied into a vector of their own, which is then moved into the page maker;
  // the caller's array can go away afterwards.
  std::vector<CZarqObject*> list;
  list.reserve(static_cast<size_t>(individuals.GetCount()));
  for (void* item : individuals) list.push_back(static_cast<CZarqObject*>(item));
  // An empty list would mean the defaults of new individuals: no page then.
  if (list.empty()) return nullptr;
  return MakeIndividualsDisplayPage(view, document, std::move(list));
}

}  // namespace

// ---------------------------------------------------------------------------
// Statistics

std::vector<DocumentStatisticsRow> ComputeDocumentStatistics(CGlobal& document, const PtrArray& objects) {
  // Holds the full object list when the caller's list is empty. It is declared outside the branch
  // because the list pointer refers to it during the whole loop below.
  PtrArray all;
  const PtrArray* list = &objects;
  // An empty list stands for the whole document, so a sheet opened without a selection shows
  // totals for everything.
  if (objects.IsEmpty()) {
    document.GetAllObjects(all);
    list = &all;
  }
  std::vector<DocumentStatisticsRow> rows;
  for (CCollection& collection : document.Collections()) {
    // Any one of the five low bits excludes the collection: flags 0x08 are skipped, flags 0x20 are
    // not.
    if (collection.GetFlags() & 0x1F) continue;
    const int32_t type = collection.GetTypeId();
    DocumentStatisticsRow row;
    row.typeCode = type;
    int32_t hyperlinks = 0, males = 0, females = 0, adopted = 0, foster = 0;
    for (void* item : *list) {
      // The array holds untyped pointers, so the entry is first taken as the runtime base and then
      // tested. A null entry or an object of another kind yields null and is passed over.
      auto* object = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
      if (!object || object->GetTypeCode() != type) continue;
      ++row.count;
      row.pictures += DocSheetPictureCount(*object);
      // An individual that is the holder but neither male nor female adds to the count only, so
      // the note need not sum to it. Five individuals, of which one is a copy, two are male, one
      // is female and one is of unknown gender, give "1 hyperlinks, 2 males, 1 females".
      if (auto* individual = dynamic_cast<CIndividual*>(object)) {
        // A hyperlinked copy counts once as a copy; the person is counted
        // through the copy that holds the data (or the only one).
        if (!individual->IsHolder()) ++hyperlinks;
        else if (individual->GetGender() == kGenderMale) ++males;
        else if (individual->GetGender() == kGenderFemale) ++females;
      } else if (auto* link = dynamic_cast<CPedigreeLink*>(object)) {
        // Links of other types are part of the row's count but appear in neither figure of the
        // note.
        if (link->GetLinkType() == kLinkTypeAdopted) ++adopted;
        else if (link->GetLinkType() == kLinkTypeFoster) ++foster;
      }
    }
    if (row.count == 0) continue;
    // One object takes the singular, more take the plural. If the display name is null the element
    // name is used, and after that an empty text, because a std::string must not be built from a
    // null pointer.
    const char* name = row.count == 1 ? collection.GetSingularDisplayName() : collection.GetPluralDisplayName();
    const char* element = row.count == 1 ? collection.GetSingularElement() : collection.GetPluralElement();
    row.name = name ? name : element ? element : "";
    row.customTags = collection.CountVisibleCustomTags();
    if (type == kTypeIndividual)
      row.note = std::to_string(hyperlinks) + " hyperlinks, " + std::to_string(males) + " males, " +
                 std::to_string(females) + " females";
    else if (type == kTypePedigreeLink)
      row.note = std::to_string(adopted) + " adopted, " + std::to_string(foster) + " foster";
    rows.push_back(std::move(row));
  }
  return rows;
}

CDocumentStatisticsPage::CDocumentStatisticsPage(CGlobal& document, const PtrArray& objects)
    : CPropertyPageBase(kDocumentStatisticsPageTemplate), m_document(document) {
  // The list is copied because AddDocumentPropertyPages passes a local array that is gone before
  // the sheet runs. The objects themselves are not copied and must stay alive.
  m_objects.Copy(objects);
}

void CDocumentStatisticsPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_grid = new CGridWindow(this, kGrid, 0, nullptr, wxDefaultPosition, wxSize(520, 260));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
}

bool CDocumentStatisticsPage::OnInitDialog() {
  OnInitDialogTranslated();
  if (!m_grid) return true;
  CGrid& grid = m_grid->Grid();
  // Rows are cleared on each initialisation while columns are added only when there are none, so
  // running this again refreshes the figures without doubling anything.
  GridDeleteAllRows(grid);
  if (grid.GetColumnCount() == 0) {
    const uint32_t t = kDocumentStatisticsPageTemplate;
    const struct {
      const char* key;
      const char* english;
      uint32_t width;
    } columns[] = {{"colObject", "Object", 105},
                   {"colCount", "Count", 50},
                   {"colPictures", "Pictures", 60},
                   {"colCustomTags", "Custom Tags", 95},
                   {"colNote", "Note", 235}};
    // The column order here has to match the order of the texts in each row below.
    for (const auto& c : columns) GridAddColumn(grid, DocSheetTextUtf8(t, c.key, c.english).c_str(), c.width, 0);
    GridMakeAllColumnsReadOnly(grid);
  }
  // The page counts are recomputed for the pages' own statistics too.
  m_document.Pages().UpdateStatistics(m_document.DrawnObjects());
  for (const DocumentStatisticsRow& row : ComputeDocumentStatistics(m_document, m_objects)) {
    const std::string count = std::to_string(row.count);
    // Zero pictures or tags are shown as an empty cell; the count is never zero, since rows
    // without objects are not produced.
    const std::string pictures = row.pictures ? std::to_string(row.pictures) : std::string();
    const std::string tags = row.customTags ? std::to_string(row.customTags) : std::string();
    // The array only borrows the characters of the strings above, which therefore stay in named
    // variables until the row is added. The null entry ends the list after the five column texts.
    const char* texts[] = {row.name.c_str(), count.c_str(), pictures.c_str(), tags.c_str(), row.note.c_str(), nullptr};
    GridAddRowTexts(grid, texts, static_cast<uintptr_t>(row.typeCode));
  }
  m_grid->Refresh();
  return true;
}

// ---------------------------------------------------------------------------
// ZarqMaps

CZarqMapsPage::CZarqMapsPage(CGlobal& document, void* view, DocumentSheetRequest* request, bool choosePage)
    : CPropertyPageBase(kDocumentZarqMapsPageTemplate),
      m_document(document),
      m_view(view),
      m_request(request),
      m_choosePage(choosePage) {
  // A choice starts as "none", so a sheet left without OnApply does not report an index from an
  // earlier run.
  if (m_choosePage && m_request) m_request->chosenPage = -1;
}

CZarqMapsPage::~CZarqMapsPage() {
  // The grid is a child window and is destroyed later, by the window base class. Its callback
  // points to this page, so it is cleared while the page still exists; otherwise the grid could
  // call into a destroyed object.
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
}

void CZarqMapsPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_grid = new CGridWindow(this, kGrid, 0, nullptr, wxDefaultPosition, wxSize(520, 260));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
}

bool CZarqMapsPage::OnInitDialog() {
  OnInitDialogTranslated();
  if (!m_grid) return true;
  CGrid& grid = m_grid->Grid();
  CZarqMapList& pages = m_document.Pages();
  pages.UpdateStatistics(m_document.DrawnObjects());
  // One-time setup, and its order matters: the columns must exist before they are fitted to their
  // titles, and the saved layout comes after the fitting so that its widths win.
  if (grid.GetColumnCount() == 0) {
    grid.SetStyle(0x10000000, 0x10000000);
    grid.SetCallback(this);
    CCollection* collection = m_document.GetCollection(kTypeZarqMap);
    if (ICatalogueWindows* windows = GetCatalogueWindows(); windows && collection)
      windows->SetupGrid(*collection, ToHandle(m_grid), nullptr, nullptr, kGridNoPermanentName | kGridNoSavedLayout);
    // Every title shows whole; a saved layout may narrow them again.
    GridFitColumnsToTitles(*m_grid);
    bool read = false;
    TextBuffer& layout = ZarqMapsLayout(read);
    // Only the first page of the run reads the settings. Later ones take the shared buffer, which
    // OnApply keeps up to date.
    if (!read) CCollectionSet::ReadDialogLayout(kTypeZarqMap, layout);
    // With no saved layout the widths fitted to the titles remain.
    if (layout.GetLength() > 0) GridLoadLayout(grid, layout);
    if (IsReadOnly()) GridMakeAllColumnsReadOnly(grid);
  }
  std::vector<uintptr_t> rows;
  // Each row carries the address of its page and no text; GetCellData supplies the text when the
  // grid asks for it. The rows follow the display order, which need not be the index order used
  // for the chosen page.
  for (void* page : pages.DisplayOrder()) rows.push_back(reinterpret_cast<uintptr_t>(page));
  GridSetCallbackRows(grid, rows);
  IDocumentView* view = m_document.GetActiveView();
  // Without an active view page 0 is looked up. If there is no such page, no row is selected here.
  if (CZarqMap* current = pages.GetPageOrNull(view ? view->GetCurrentPage() : 0))
    grid.SelectRowByData(&DocSheetMatchData, reinterpret_cast<uintptr_t>(current));
  m_grid->Refresh();
  return true;
}

bool CZarqMapsPage::RenameFromGrid(int32_t row, const std::u16string& name) {
  if (!m_grid || IsReadOnly()) return false;
  auto* page = reinterpret_cast<CZarqMap*>(GridGetRowData(m_grid->Grid(), row));
  CZarqMapList& pages = m_document.Pages();
  // The row data is a bare address, so the page list is asked whether it still contains the page
  // before anything is read through the pointer.
  if (!page || pages.GetPositionOf(page) < 0) return false;
  // An unchanged name counts as success but notes no change, so leaving the cell without editing
  // adds nothing to the undo step.
  if (page->GetPageNameWide() == name) return true;
  // The page has to be noted while it still has its old name, or undo would have nothing to return
  // to.
  NoteObjectChange(page);
  if (!pages.RenamePage(page, name)) return false;
  m_document.ContentChanged(true);
  return true;
}

intptr_t CZarqMapsPage::CommitCell(GridNotify& notify) {
  auto* page = reinterpret_cast<CZarqMap*>(notify.rowData);
  // An answer of -1 refuses the edit. This covers a read-only sheet, a missing editor and a row
  // whose page is no longer in the list.
  if (!page || IsReadOnly() || !notify.editor || m_document.Pages().GetPositionOf(page) < 0) return -1;
  const std::u16string typed = notify.editor->GetText();
  // The name goes through the page list, which can refuse it, while other columns are set as
  // properties of the page. The column id doubles as the property id.
  if (notify.columnId == CZarqMap::kPropPageName) {
    if (!RenameFromGrid(notify.rowIndex, typed)) {
      wxBell();
      return -1;
    }
    return kGridEditRowChanged;
  }
  TextBuffer packed;
  AppendPackedWide(packed, typed.c_str());
  PropertyValue value;
  value.SetText(GetPacked(packed));
  NoteObjectChange(page);
  // The typed text is handed over as text and the property decides whether it is acceptable. On
  // refusal the bell sounds, the edit is rejected and the document is not told of a change.
  if (page->SetProperty(notify.columnId, value, kPropFlagTyped) != kPropOk) {
    wxBell();
    return -1;
  }
  m_document.ContentChanged(true);
  return kGridEditRowChanged;
}

intptr_t CZarqMapsPage::OnNotify(GridNotify& notify) {
  switch (notify.code) {
    case GN_ENDEDITCOMMIT: return CommitCell(notify);
    case GN_DBLCLICK:
      // Choosing a page: a double click is the choice.
      if (m_choosePage) PressSheetOk();
      return 0;
    // Notifications that are not handled here pass on the answer already stored in the
    // notification.
    default: return notify.result;
  }
}

void CZarqMapsPage::GetCellData(int32_t code, GridCellContext& cell) {
  // Requests for anything but text, or without a row or column, return with the answered mark
  // untouched.
  if (code != kGridCellDataText || !cell.row || !cell.column) return;
  auto* page = reinterpret_cast<CZarqMap*>(cell.row->data);
  if (!page || m_document.Pages().GetPositionOf(page) < 0) return;
  // The text is appended below, so whatever the context still holds must be removed first.
  cell.text.Clear();
  const PropertyText text = page->GetPropertyText(cell.column->id);
  AppendPacked(cell.text, text.GetOrEmpty());
  cell.answered = true;
}

bool CZarqMapsPage::OnApply() {
  if (!m_grid) return true;
  CGrid& grid = m_grid->Grid();
  bool read = false;
  TextBuffer& layout = ZarqMapsLayout(read);
  TextBuffer written;
  // The layout is saved into a separate buffer and swapped in only if something was written, so a
  // failed save leaves the shared layout and the settings as they were.
  if (grid.SaveLayout(kGridLayoutProgramMask, written) > 0) {
    layout.Swap(written);
    CCollectionSet::WriteDialogLayout(kTypeZarqMap, layout);
  }
  if (m_choosePage && m_request) {
    auto* page = reinterpret_cast<CZarqMap*>(GridGetCurRowData(grid));
    // With no current row the result is -1. The index is looked up at this moment, from the page's
    // address, and not derived from the row's position in the grid.
    m_request->chosenPage = page ? m_document.Pages().GetIndexOf(page) : -1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Document

CDocumentPage::CDocumentPage(void* view, CGlobal& document, std::string fileName, bool withFastSave)
    : CObjectPropertyPage(view, document, kDocumentPageTemplate),
      m_document(document),
      m_fileName(std::move(fileName)),
      m_withFastSave(withFastSave) {}

void CDocumentPage::CreateControls() {
  const uint32_t t = kDocumentPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* file = new wxBoxSizer(wxHORIZONTAL);
  file->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtFileName", "File name:")), 0,
            wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* name = new CEditW(this, kFileName, wxTE_READONLY);
  name->SetMinSize(wxSize(260, -1));
  file->Add(name, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  file->Add(new wxButton(this, kBrowse, PageText(t, "btnBrowse", "&Browse...")), 0, wxALIGN_CENTER_VERTICAL);
  top->Add(file, 0, wxEXPAND | wxALL, 6);

  auto* fields = new wxFlexGridSizer(2, 4, 8);
  fields->AddGrowableCol(1, 1);
  fields->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtTitle", "Title:")), 0, wxALIGN_CENTER_VERTICAL);
  auto* title = new CEditW(this, kTitle);
  title->SetMinSize(wxSize(260, -1));
  fields->Add(title, 1, wxEXPAND);
  fields->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtDescription", "Description:")), 0, wxALIGN_TOP);
  auto* description = new CEditW(this, kDescription, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, 70));
  fields->Add(description, 1, wxEXPAND);
  fields->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtComment", "Private comments:")), 0, wxALIGN_TOP);
  auto* comment = new CEditW(this, kComment, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, 90));
  fields->Add(comment, 1, wxEXPAND);
  // Rows count from 0, so the description and the comment share extra height while the title keeps
  // its single line.
  fields->AddGrowableRow(1, 1);
  fields->AddGrowableRow(2, 1);
  top->Add(fields, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
  auto* fast = new wxCheckBox(this, kFastSave, PageText(t, "chkFastSave", "&Fast Save"));
  top->Add(fast, 0, wxALL, 6);
  // The box is always created and merely hidden; DoExchange checks the same flag and leaves the
  // option alone.
  if (!m_withFastSave) fast->Hide();
  SetSizer(top);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // The folder that holds the document, in the desktop's file manager.
        const wxString path = wxString::FromUTF8(m_fileName);
        // "/data/trees/a.doc" has its last slash at index 11 and opens "/data/trees". A name
        // without a slash, or a file directly in the root where the index is 0, opens nothing.
        const size_t slash = path.find_last_of('/');
        if (slash != wxString::npos && slash > 0) wxLaunchDefaultApplication(path.substr(0, slash));
      },
      kBrowse);
}

bool CDocumentPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  SetItemTextUtf8(kFileName, m_fileName.c_str());
  // A long path shows its end: the file's own name.
  if (auto* name = dynamic_cast<wxTextCtrl*>(GetItem(kFileName))) name->SetInsertionPointEnd();
  // An unsaved document has no file name and therefore no folder to show.
  EnableItem(kBrowse, !m_fileName.empty());
  return true;
}

// Runs in both directions, from the document to the controls and back. The three texts are bound
// to properties, but fast save is a bit of the options word and is moved by hand, depending on the
// direction.
void CDocumentPage::DoExchange(ExchangeContext& context) {
  ExchangeControl(kTitle, CGlobal::kPropTitle);
  ExchangeControl(kDescription, CGlobal::kPropDescription, kBindTrim);
  ExchangeControl(kComment, CGlobal::kPropComment, kBindTrim);
  if (!m_withFastSave) return;
  auto* fast = dynamic_cast<wxCheckBox*>(GetItem(kFastSave));
  if (!fast) return;
  // The document's present state is read in either direction: loading shows it, saving compares
  // with it, so an unchanged box causes no undo note.
  const bool on = (m_document.GetOptions() & kOptionFastSave) != 0;
  if (!context.IsSaving()) {
    fast->SetValue(on);
  } else if (fast->GetValue() != on) {
    NoteObjectChange(&m_document);
    m_document.SetFastSave(fast->GetValue());
  }
}

// ---------------------------------------------------------------------------
// Font

void SendFontToWindow(wxWindow& window, const std::string& face) {
  if (face.empty()) return;
  // Starting from the dialog font keeps its size and style and changes only the face.
  wxFont font = GetDialogFont();
  // The face is tried on the local font first, so an unknown one returns before any window has
  // been touched.
  if (!font.SetFaceName(wxString::FromUTF8(face))) return;
  window.SetFont(font);
  // Only direct children get the font; windows nested deeper are not visited.
  for (wxWindow* child : window.GetChildren())
    if (child) child->SetFont(font);
  window.Refresh();
}

CDocumentFontPage::CDocumentFontPage(CGlobal& document)
    : CPropertyPageBase(kDocumentFontPageTemplate), m_document(document) {}

CDocumentFontPage::~CDocumentFontPage() {
  // The grid outlives this destructor as a child window, so it must let go of the page first. The
  // family list is owned by the page, and deleting it is harmless if it was never filled.
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
  delete m_families;
}

void CDocumentFontPage::CreateControls() {
  const uint32_t t = kDocumentFontPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* name = new wxBoxSizer(wxHORIZONTAL);
  name->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtFont", "Font:")), 0,
            wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* field = new CEditW(this, kFontName, wxTE_READONLY);
  field->SetMinSize(wxSize(220, -1));
  name->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  name->Add(new wxButton(this, kBrowse, PageText(t, "btnBrowse", "&Browse...")), 0, wxALIGN_CENTER_VERTICAL);
  top->Add(name, 0, wxEXPAND | wxALL, 6);
  m_grid = new CGridWindow(this, kGrid, 0, nullptr, wxDefaultPosition, wxSize(560, 220));
  top->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
  top->Add(new wxCheckBox(this, kDefaultFont, PageText(t, "chkDefaultFont", "&Default Font")), 0, wxALL, 6);
  auto* uses = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
  uses->Add(new wxStaticText(this, kSample, wxEmptyString), 0, wxEXPAND | wxALL, 3);
  uses->Add(new wxCheckBox(this, kNamesBox, PageText(t, "chkNames", "&Names")), 0, wxALL, 3);
  uses->Add(new wxCheckBox(this, kDatesBox, PageText(t, "chkDates", "Da&tes")), 0, wxALL, 3);
  uses->Add(new wxCheckBox(this, kLabelsBox, PageText(t, "chkLabels", "&Labels")), 0, wxALL, 3);
  top->Add(uses, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);
  Bind(wxEVT_BUTTON, &CDocumentFontPage::OnBrowse, this, kBrowse);
}

bool CDocumentFontPage::OnInitDialog() {
  OnInitDialogTranslated();
  const char* current = m_document.Settings().GetFontName();
  m_face = current ? DocSheetUtf8(current) : std::string();
  // Used for display when the document names no font; the document itself is not changed by this.
  if (m_face.empty()) m_face = "Arial";
  if (m_grid && m_grid->Grid().GetColumnCount() == 0) {
    CGrid& grid = m_grid->Grid();
    grid.SetCallback(this);
    FontGridAddCharsetColumns(grid);
    // OnNotify uses a row's data as an index into this list, so the list must keep its order and
    // size as long as the rows exist.
    if (!m_families) m_families = new std::vector<FontFamilyAlphabets>(ListFontFamilies());
    FontGridAddFontRows(grid, *m_families);
    GridFitColumnsToTitles(*m_grid);
  }
  const uint32_t flags = m_document.Settings().GetFlags();
  // The boxes show the bits inverted. Flags of 0x30 leave names and dates unchecked and labels
  // checked.
  for (const auto& [id, bit] : {std::pair{kNamesBox, kNamesBit}, std::pair{kDatesBox, kDatesBit},
                                std::pair{kLabelsBox, kLabelsBit}})
    if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(id))) box->SetValue((flags & bit) == 0);
  if (IsReadOnly()) {
    for (int32_t id : {kBrowse, kDefaultFont, kNamesBox, kDatesBox, kLabelsBox}) DisableItem(id);
  }
  // Comes after the rows are added, because it searches them for the current face.
  ShowFace();
  return true;
}

void CDocumentFontPage::ShowFace() {
  SetItemTextUtf8(kFontName, m_face.c_str());
  std::string sample = DocSheetTextUtf8(kDocumentFontPageTemplate, "txtSample", "Use the '#W' font to display text for:");
  // Only the first "#W" is replaced by the face; a translation without the mark is shown as it
  // stands.
  const size_t at = sample.find("#W");
  if (at != std::string::npos) sample.replace(at, 2, m_face);
  SetItemTextUtf8(kSample, sample.c_str());
  if (m_grid) {
    CGrid& grid = m_grid->Grid();
    // A face that has no row, such as one not installed, leaves the grid's current row where it
    // was.
    const int32_t row = GridFindRowByTextUtf8(grid, m_face.c_str(), 0);
    if (row >= 0) GridSetCurRowIndex(grid, row);
    SendFontToWindow(*m_grid, m_face);
  }
  if (wxWindow* sampleText = GetItem(kSample)) SendFontToWindow(*sampleText, m_face);
  // The sample sentence changes length with the face, so the controls are arranged anew.
  Layout();
}

// Takes effect at once instead of waiting for OnApply. The document is noted before its property
// is set, so that cancelling the sheet can bring the old font back. An empty face or a read-only
// sheet changes nothing.
void CDocumentFontPage::ChooseFont(const std::string& face) {
  if (face.empty() || IsReadOnly()) return;
  m_face = face;
  TextBuffer packed;
  AppendPackedUtf8(packed, face.c_str());
  PropertyValue value;
  value.SetText(GetPacked(packed));
  NoteObjectChange(&m_document);
  m_document.SetProperty(CGlobal::kPropFont, value, 0);
  m_document.ContentChanged(true);
  ShowFace();
}

void CDocumentFontPage::OnBrowse(wxCommandEvent&) {
  wxFontData data;
  wxFont initial = GetDialogFont();
  initial.SetFaceName(wxString::FromUTF8(m_face));
  // The diagram's text size: 11 pixels.
  initial.SetPixelSize(wxSize(0, 11));
  data.SetInitialFont(initial);
  wxFontDialog dialog(this, data);
  if (dialog.ShowModal() != wxID_OK) return;
  // Only the face is taken from the dialog; a size or style picked there is dropped.
  const wxString face = dialog.GetFontData().GetChosenFont().GetFaceName();
  if (!face.empty()) ChooseFont(face.ToStdString(wxConvUTF8));
}

intptr_t CDocumentFontPage::OnNotify(GridNotify& notify) {
  // A row index below 0 is no font row. The index taken from the row data is also checked against
  // the list before it is used.
  if (notify.code == GN_DBLCLICK && m_families && notify.rowIndex >= 0) {
    const uintptr_t index = notify.rowData;
    if (index < m_families->size()) ChooseFont((*m_families)[index].family);
    return 0;
  }
  return notify.result;
}

bool CDocumentFontPage::OnApply() {
  if (IsReadOnly()) return true;
  // The flags are read afresh and only the three bits are altered, so all other display flags keep
  // their current values.
  uint32_t flags = m_document.Settings().GetFlags();
  const uint32_t before = flags;
  for (const auto& [id, bit] : {std::pair{kNamesBox, kNamesBit}, std::pair{kDatesBox, kDatesBit},
                                std::pair{kLabelsBox, kLabelsBit}}) {
    auto* box = dynamic_cast<wxCheckBox*>(GetItem(id));
    if (!box) continue;
    // Checked clears the bit and unchecked sets it. Starting from 0x10 with names and labels
    // checked and dates unchecked, the steps give 0x00, 0x20 and again 0x20.
    flags = box->GetValue() ? (flags & ~bit) : (flags | bit);
  }
  if (flags != before) {
    NoteObjectChange(&m_document);
    m_document.Settings().SetFlags(flags);
    m_document.ContentChanged(true);
  }
  auto* makeDefault = dynamic_cast<wxCheckBox*>(GetItem(kDefaultFont));
  // This choice is stored in the program's settings and not in the document, so the sheet's undo
  // transaction does not cover it. If the settings key cannot be opened the step is skipped and
  // the page still reports success.
  if (makeDefault && makeDefault->GetValue() && !m_face.empty()) {
    if (HKEY key = GetSettingsKey(true)) {
      RegWriteTextW(key, "FontName", Utf8ToU16(m_face).c_str());
      RegCloseKey(key);
      // The program's default face is read again from the settings.
      InitFonts();
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// General

namespace {

// The id serves both as the control's id and as the document property the box shows.
struct DocGeneralOption {
  int32_t id;
  const char* key;
  const char* english;
};
// Must hold the same ids as kOptionIds: boxes are created from this table but exchanged from that
// list, so an entry found only here would show a box that is never loaded or stored.
const DocGeneralOption kDocGeneralOptions[] = {
    {CGlobal::kPropHideEmotional, "chkHideEmotional", "Hide &emotional relationships"},
    {CGlobal::kPropHideGridlines, "chkHideGridlines", "Hide &gridlines"},
    {CGlobal::kPropNamelessBookmarks, "chkNamelessBookmarks", "Create &nameless bookmarks"},
    {CGlobal::kPropSingleDiagonal, "chkSingleDiagonal", "Draw a &single diagonal line for deceased individuals"},
    {CGlobal::kPropDiamondUnknown, "chkDiamondUnknown", "Draw a &diamond for unknown gender"},
    {CGlobal::kPropAdoptedBrackets, "chkAdoptedBrackets", "Draw adopted children in &brackets"},
    {CGlobal::kPropKinshipDiagram, "chkKinshipDiagram", "Anthropological &kinship diagram"},
    {CGlobal::kPropGenogramDates, "chkZarqgramDates", "Display Zarqgram &dates"},
    {CGlobal::kPropPictures, "chkPictures", "Display &pictures"},
};

}  // namespace

// The closing 0 ends the loop in DoExchange and has to stay last.
const int32_t CDocumentGeneralPage::kOptionIds[] = {
    CGlobal::kPropHideEmotional,    CGlobal::kPropHideGridlines,   CGlobal::kPropNamelessBookmarks,
    CGlobal::kPropSingleDiagonal,   CGlobal::kPropDiamondUnknown,  CGlobal::kPropAdoptedBrackets,
    CGlobal::kPropKinshipDiagram,   CGlobal::kPropGenogramDates,   CGlobal::kPropPictures,
    0};

CDocumentGeneralPage::CDocumentGeneralPage(void* view, CGlobal& document) : CObjectPropertyPage(view, document, 0) {}

void CDocumentGeneralPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // The page itself has template 0, so its captions are looked up under the document page's
  // template.
  for (const DocGeneralOption& option : kDocGeneralOptions)
    top->Add(new wxCheckBox(this, option.id, PageText(kDocumentPageTemplate, option.key, option.english)), 0,
             wxALL, 4);
  SetSizer(top);
}

void CDocumentGeneralPage::DoExchange(ExchangeContext&) {
  for (const int32_t* id = kOptionIds; *id; ++id) ExchangeCheckBox(*id, *id);
}

// ---------------------------------------------------------------------------
// The sheet

int AddDocumentPropertyPages(void* sheetHandle, CZarqObject& object, bool) {
  auto* sheet = static_cast<CPropertySheetBase*>(sheetHandle);
  // An object that is not a document gets no pages and the answer 0.
  auto* document = dynamic_cast<CGlobal*>(&object);
  if (!sheet || !document) return 0;
  const int before = sheet->GetPageCount();
  // Stands in when no ShowDocumentSheet is running: no lists, no view and an empty file name. It
  // lives only until this function returns.
  DocumentSheetRequest none;
  DocumentSheetRequest& request = g_docSheetRequest ? *g_docSheetRequest : none;
  const uint32_t modes = document->GetGlobalFlags() & (kGlobalSheetKeepActivePage | kGlobalSheetChoosePage);
  const bool choosePage = (modes & kGlobalSheetChoosePage) != 0;

  // 1. The objects: the preset list, or else the view's selection; a mode
  // bit asks for the document alone.
  PtrArray objects;
  // Either mode bit leaves the list empty, which makes the statistics cover the whole document and
  // suppresses the individuals' page.
  if (!modes) {
    if (request.preset) objects.Copy(*request.preset);
    else if (request.selection) objects.Copy(*request.selection);
  }
  // 2. The ZarqMaps, titled with their number.
  if (!request.preset) {
    // The page keeps the request pointer until OnApply, so it gets the global pointer, which may
    // be null, and not the address of the local fallback, which would dangle after the return.
    auto* page = new CZarqMapsPage(*document, request.view, g_docSheetRequest, choosePage);
    const std::string title = DocSheetFill(
        DocSheetTextUtf8(kDocumentZarqMapsPageTemplate, "txtTitle0", "ZarqMaps ({0})"),
        std::to_string(document->Pages().GetCount()));
    sheet->AddPageWithTitle(page, title.c_str());
  }
  // 3. Statistics, Document, Font.
  sheet->AddPageTranslated(new CDocumentStatisticsPage(*document, objects));
  sheet->AddPageTranslated(new CDocumentPage(request.view, *document, request.fileName, true));
  sheet->AddPageTranslated(new CDocumentFontPage(*document));
  // 4. The selection's individuals.
  PtrArray individuals;
  // With a preset list its individuals are taken here as well, since both sources end up in the
  // same array.
  for (void* item : objects)
    if (item && static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual) individuals.Add(item);
  if (!individuals.IsEmpty()) {
    if (CPropertyPageBase* page = MakeSelectedIndividualsPage(request.view, *document, individuals)) {
      const CCollection* collection = document->GetCollection(kTypeIndividual);
      const char* singular = collection ? collection->GetSingularDisplayName() : nullptr;
      const char* plural = collection ? collection->GetPluralDisplayName() : nullptr;
      // One individual gives the bare singular name, three give a title such as "3 Individuals".
      // The English words are used only when the collection or its name is missing.
      const std::string title = individuals.GetCount() == 1
                                    ? std::string(singular ? singular : "Individual")
                                    : std::to_string(individuals.GetCount()) + " " + (plural ? plural : "Individuals");
      sheet->AddPageWithTitle(page, title.c_str());
      // The last index is that of the page just added, so this must come before the general page
      // and the custom tag pages are appended.
      if (!(modes & kGlobalSheetKeepActivePage)) sheet->SetActivePage(sheet->GetPageCount() - 1);
    }
  }
  // 5. The document's general page and its custom tags.
  const std::string general =
      DocSheetTextUtf8(kDocumentPageTemplate, "txtGeneralPage", "General");
  sheet->AddPageWithTitle(new CDocumentGeneralPage(request.view, *document), general.c_str());
  sheet->AddCustomTagPages(request.view, *document);
  // The mode bits apply to one sheet only; left set, they would also shape the next one.
  document->SetGlobalFlag(kGlobalSheetKeepActivePage | kGlobalSheetChoosePage, false);
  // Counted as a difference because the sheet may already have had pages and AddCustomTagPages
  // adds a number not known here.
  return sheet->GetPageCount() - before;
}

int ShowDocumentSheet(CGlobal& document, wxWindow* parent, DocumentSheetRequest& request, uint32_t modeBits) {
  document.UpdateReferences();
  document.SetGlobalFlag(kGlobalSheetKeepActivePage | kGlobalSheetChoosePage, false);
  // Both bits were cleared first and the argument is masked, so old modes do not linger and other
  // bits cannot reach the flag word: 0x200001 sets only 0x200000.
  document.SetGlobalFlag(modeBits & (kGlobalSheetKeepActivePage | kGlobalSheetChoosePage), true);
  const bool readOnly = (document.GetViewFlags() & kViewReadOnly) != 0;
  DocumentSheetRequest* outer = g_docSheetRequest;
  g_docSheetRequest = &request;
  // The destructor puts the outer request back on every way out, exceptions included, so a nested
  // sheet cannot leave the pointer aimed at a request that has ended.
  struct RestoreRequest {
    DocumentSheetRequest* outer;
    ~RestoreRequest() { g_docSheetRequest = outer; }
  } restore{outer};
  UndoHistory& history = document.History();
  // Opened before any page exists, because pages such as the font page change the document while
  // the sheet is still open.
  history.BeginTransaction(u"Document Properties");
  int answer = kSheetCancel;
  {
    // The inner block destroys the sheet and its pages before the transaction is ended or
    // cancelled, so no page is left holding pointers while objects are being restored.
    CPropertySheetBase sheet(parent, readOnly);
    // The pages are made during this call, which is why the request pointer and the mode bits have
    // to be set beforehand.
    document.AddPropertyPages(&sheet, true);
    // The sheet's heading names the document's file, or the selection.
    const std::u16string file = Utf8ToU16(request.fileName);
    // Follows the same precedence as the page builder: a preset list or a mode bit overrides the
    // selection, so the title does not announce a selection that the pages ignore.
    const bool selection = request.selection && !request.selection->IsEmpty() && !request.preset &&
                           !(modeBits & (kGlobalSheetKeepActivePage | kGlobalSheetChoosePage));
    if (selection) sheet.SetTitleWide((u"Selection - " + (file.empty() ? std::u16string(u"Document") : file)).c_str());
    else sheet.SetTitleFromMessage(15, 128, file.c_str(), u"Document");
    // A sheet without pages is not shown and counts as cancelled.
    if (sheet.GetPageCount() > 0 && sheet.DoModal() == IDOK) answer = kSheetOk;
  }
  if (answer == kSheetOk) {
    history.EndTransaction(nullptr);
    document.SetModified();
  } else {
    // OnApply may already have stored an index, so it is taken back when the sheet is not
    // confirmed.
    if (modeBits & kGlobalSheetChoosePage) request.chosenPage = -1;
    // The rollback comes first, so that whatever reacts to the change notice finds the restored
    // content.
    history.CancelTransaction(nullptr);
    document.ContentChanged(true);
  }
  // Repeated here because the page builder clears the bits only if it got as far as adding pages.
  document.SetGlobalFlag(kGlobalSheetKeepActivePage | kGlobalSheetChoosePage, false);
  return answer;
}
