/*
 * Builds two property pages: one edits the citations listed by an object, the other lists the
 * objects that refer back to it. On the first, a single field table drives both the creation of
 * the controls and their binding to the current record, while the base page keeps the grid, the
 * buttons and the working list. The second gathers its referrers when the dialog is initialised
 * and keeps them in a list parallel to the grid's rows, so that a row number is enough to open a
 * referrer's own sheet. A factory at the end picks the page from a template id.
 */
#include "controls/RecordPages.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "controls/ControlServices.h"
#include "controls/PickControl.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/records/SourceCitations.h"

namespace {

// The kind is read twice, by CreateControls to choose the control's class and by ExchangeRecord to
// choose the binding call, so the two switches must agree. Their default branches differ: a kind
// added here without its own cases would be created as a single-line text control but bound as
// MultiLine.
enum class FieldKind { Text, MultiLine, Enumeration, Reference };
// The order of the rows in the table is the order in which the controls are created and laid out,
// multi-line ones going to a separate block below.
struct SourceField {
  int32_t controlId;
  int32_t propertyId;
  FieldKind kind;
  const char* labelKey;  // the label's dialog text
  const char* english;   // its text when no pack has it
};
// The Sources page edits the selected citation through the controls of the
// citation's own page.
const SourceField kSourceFields[] = {
    {2353, kSourcePropTitle, FieldKind::Text, "txtTitle", "Title"},
    {2469, kSourcePropMediaType, FieldKind::Enumeration, "txtMediaType", "Media Type"},
    {2360, kSourcePropOriginator, FieldKind::Text, "txtOriginator", "Originator"},
    {2374, kSourcePropReferenceNumber, FieldKind::Text, "txtReferenceNumber", "Reference Number"},
    {2369, kSourcePropWhereInSource, FieldKind::Text, "txtWhereInSource", "Where in Source"},
    {2468, kSourcePropConfidenceLevel, FieldKind::Enumeration, "txtConfidenceLevel", "Confidence Level"},
    {2367, kSourcePropPublisher, FieldKind::Text, "txtPublisher", "Publisher"},
    {2365, kSourcePropPublicationDate, FieldKind::Text, "txtPublicationDate", "Publication Date"},
    {2366, kSourcePropPublicationPlace, FieldKind::Reference, "txtPublicationPlace", "Publication Place"},
    {2370, kSourcePropRepository, FieldKind::Reference, "txtRepository", "Repository"},
    {2368, kSourcePropParent, FieldKind::Reference, "txtParentSource", "Parent Source"},
    {2332, kSourcePropQuotedText, FieldKind::MultiLine, "txtQuotedText", "Quoted Text"},
    {2331, kSourcePropComment, FieldKind::MultiLine, "txtComment", "Comment"},
};

// The grid shows what tells the citations apart.
const ColumnDef kSourceColumns[] = {
    {kSourcePropTitle, 0x310000C8},     {kSourcePropOriginator, 0x31000078},
    {kSourcePropWhereInSource, 0x31000078}, {kSourcePropPublicationDate, 0x31000078},
    {kSourcePropConfidenceLevel, 0x34000078},  {0, 0},
};

}  // namespace

// ---------------------------------------------------------------------------
// Sources

CSourcesPage::CSourcesPage(void* view, CZarqObject& object)
    : CRecordListPage(view, object, kSourcesPageTemplate, kPropSources) {}

void CSourcesPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGridAndButtons(this, *top, 140);
  // Four columns hold two label and control pairs per row, and only the control columns, 1 and 3,
  // take up extra width. The eleven fields that are not multi-line fill 22 cells, so the sixth row
  // holds just the last pair, Parent Source.
  auto* fields = new wxFlexGridSizer(4, 4, 8);
  fields->AddGrowableCol(1, 1);
  fields->AddGrowableCol(3, 1);
  auto* notes = new wxFlexGridSizer(2, 4, 8);
  notes->AddGrowableCol(1, 1);
  // A throwaway text control is measured for its natural height on this platform and destroyed
  // before the real controls are made.
  auto* probe = new wxTextCtrl(this, wxID_ANY);
  const int fieldHeight = probe->GetBestSize().y;
  probe->Destroy();
  for (const SourceField& field : kSourceFields) {
    const bool multi = field.kind == FieldKind::MultiLine;
    wxFlexGridSizer* into = multi ? notes : fields;
    // The label must be added just before its control, since the sizer fills its cells in order of
    // insertion. Its id is the control's id offset by kSourceLabelBase, which gives each label an
    // id of its own.
    into->Add(new wxStaticText(this, ToWxId(kSourceLabelBase + field.controlId), wxString::FromUTF8(field.english)),
              0, wxALIGN_CENTER_VERTICAL);
    wxWindow* control = nullptr;
    switch (field.kind) {
      case FieldKind::Enumeration: control = new wxChoice(this, field.controlId); break;
      case FieldKind::MultiLine:
        control = new wxTextCtrl(this, field.controlId, wxEmptyString, wxDefaultPosition, wxSize(-1, 44), wxTE_MULTILINE);
        break;
      case FieldKind::Reference: control = CreatePickControl(this, field.controlId, CBS_DROPDOWN); break;
      default: control = new wxTextCtrl(this, field.controlId); break;
    }
    // A pick control stands as tall as the text fields beside it.
    control->SetMinSize(wxSize(160, field.kind == FieldKind::Reference ? fieldHeight : -1));
    into->Add(control, 1, wxEXPAND);
  }
  top->Add(fields, 0, wxEXPAND | wxALL, 6);
  top->Add(notes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);
}

// The context is not needed here, as the inherited Exchange calls take only the control and the
// property. Single-line text asks for kBindTrim; multi-line text, which takes the default branch,
// does not.
void CSourcesPage::ExchangeRecord(ExchangeContext&) {
  for (const SourceField& field : kSourceFields) {
    switch (field.kind) {
      case FieldKind::Enumeration: ExchangeCombo(field.controlId, field.propertyId); break;
      case FieldKind::Reference: ExchangePicker(field.controlId, field.propertyId); break;
      case FieldKind::Text: ExchangeControl(field.controlId, field.propertyId, kBindTrim | kBindComputedLook); break;
      default: ExchangeControl(field.controlId, field.propertyId, kBindComputedLook); break;
    }
  }
}

bool CSourcesPage::ValidateRecord(CZarqObject&) { return true; }

const ColumnDef* CSourcesPage::GridColumns() const { return kSourceColumns; }

// ---------------------------------------------------------------------------
// References

CReferencesPage::CReferencesPage(void* view, CZarqObject& object)
    : CObjectPropertyPage(view, object, kReferencesPageTemplate) {}

// The label starts empty because its text depends on the object's kind, which OnInitDialog fills
// in. The button and a double click in the grid both end in OpenReferrer, one with the current
// row, the other with the row of the notification.
void CReferencesPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, kLabelId, wxEmptyString), 0, wxEXPAND | wxALL, 6);
  m_grid = new CGridWindow(this, CRecordListPage::kGridId, 0, nullptr, wxDefaultPosition, wxSize(420, 220));
  top->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
  top->Add(new wxButton(this, kPropertiesButton, "&Properties..."), 0, wxALL, 6);
  SetSizer(top);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        if (m_grid) OpenReferrer(m_grid->Grid().GetCurRow());
      },
      kPropertiesButton);
  m_grid->Grid().SetOwnerSink([this](GridNotify& notify) -> intptr_t {
    if (notify.code == GN_DBLCLICK) OpenReferrer(notify.rowIndex);
    return 0;
  });
}

bool CReferencesPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  const char* kind = GetObject().GetKindDisplayName();
  // A missing or empty dialog text falls back to the English pattern. The three characters of the
  // first {0} give way to the kind's name: for a kind shown as "Person" the fallback becomes
  // "Objects referencing this Person:". A pattern without the marker is shown as it stands.
  const char* pattern = GetDialogText(kReferencesPageTemplate, "txtReferences0");
  std::u16string text = Utf8ToU16(pattern && *pattern ? pattern : "Objects referencing this {0}:");
  const size_t at = text.find(u"{0}");
  if (at != std::u16string::npos) text.replace(at, 3, Utf8ToU16(kind ? kind : ""));
  if (wxWindow* label = GetItem(kLabelId)) SetWxWindowText(*label, text);
  Fill();
  return true;
}

// Rebuilds the list and the grid together from empty, so that entry n of m_referrers always
// belongs to the nth row added.
void CReferencesPage::Fill() {
  m_referrers.RemoveAll();
  if (!m_grid) return;
  CGrid& grid = m_grid->Grid();
  GridDeleteAllRows(grid);
  // Columns are added only while the grid has none, so filling it again would not double them.
  if (grid.GetColumnCount() == 0) {
    GridAddColumn(grid, "Name", 200, 0);
    GridAddColumn(grid, "Kind", 150, 0);
    GridMakeAllColumnsReadOnly(grid);
  }
  for (void* item : GetObject().BackReferences()) {
    auto* referrer = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
    // Skips anything that is not a CZarqObject, the object itself, and a referrer already listed:
    // one that appears twice among the back references still gets a single row.
    if (!referrer || referrer == &GetObject() || m_referrers.Find(referrer) >= 0) continue;
    m_referrers.Add(referrer);
    const std::string name = referrer->GetDisplayName();
    const char* kind = referrer->GetKindDisplayName();
    const char* texts[] = {name.c_str(), kind ? kind : "", nullptr};
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(referrer));
  }
  m_grid->Refresh();
}

// Uses the row as an index into m_referrers. With three referrers, rows 0 to 2 are accepted, while
// -1 or 3 returns 0 and opens nothing; otherwise the result is that of the referrer's sheet.
int CReferencesPage::OpenReferrer(int32_t row) {
  if (row < 0 || row >= m_referrers.GetCount()) return 0;
  auto* referrer = static_cast<CZarqObject*>(m_referrers.GetAt(row));
  // The object may have gone while the sheet was open.
  CGlobal* document = GetObject().GetOwnerDocument();
  PtrArray live;
  if (document) document->CollectObjectsOfType(referrer->GetTypeCode(), live);
  if (document && live.Find(referrer) < 0) return 0;
  return referrer->ShowProperties(0, GetSheet(), nullptr);
}

// ---------------------------------------------------------------------------

CPropertyPageBase* MakeRecordPage(void* view, IRuntimeObject& object, uint32_t templateId) {
  // Returns null both for an object that is not a CZarqObject and for a template id other than the
  // two handled below, so a caller has to test the result before using it.
  auto* owner = dynamic_cast<CZarqObject*>(&object);
  if (!owner) return nullptr;
  switch (templateId) {
    case kSourcesPageTemplate: return new CSourcesPage(view, *owner);
    case kReferencesPageTemplate: return new CReferencesPage(view, *owner);
    default: return nullptr;
  }
}
