/*
 * Builds the education and occupation list pages of an individual from two field tables. Each
 * table is used twice: at compile time RecBindings turns it into the binding rows the constructor
 * hands to the list page base, and in CreateControls MakeRecFields walks it to make the captions
 * and controls. The two uses meet through the control ids, so a control and its binding come from
 * the same row and can't drift apart. The date fields are the exception: their ids are also listed
 * in the constructors.
 */
#include "controls/IndividualRecordPages.h"

#include <array>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/PickControl.h"
#include "controls/ObjectPageLayout.h"
#include "document/catalogue/PropertyIds.h"
#include "document/catalogue/PropertyTables.h"
#include "foundation/services/Messages.h"

namespace {

using objectpages::PageText;
using objectpages::TextFieldHeight;

// The kind decides two things that must agree: the control MakeRecFields creates and the binding
// RecBinding returns. A new kind needs a case in both switches.
enum class RecKind { Text, MultiLine, Choice, Pick, Date, Span };

struct RecField {
  int32_t controlId;
  int32_t propertyId;
  RecKind kind;
  const char* key;
  const char* english;
};

namespace E = Props::Education;
namespace O = Props::Occupation;

// Row order is layout and creation order. The nine rows before the dates fill three grid rows of
// three pairs, so 2371, 2372 and 2373 share the fourth; a field inserted before them would break
// up that row.
constexpr RecField kEducationFields[] = {
    {1050, E::kProgram, RecKind::Text, "txtProgram", "Program:"},
    {2479, E::kInstitution, RecKind::Text, "txtInstitution", "Institution:"},
    {2370, E::kLevel, RecKind::Text, "txtLevel", "Level:"},
    {2480, E::kLevelYears, RecKind::Text, "txtLevelYears", "Years:"},
    {2376, E::kStudyType, RecKind::Choice, "txtStudyType", "Study type:"},
    {2478, E::kTermination, RecKind::Choice, "txtTermination", "Termination:"},
    {2377, E::kAchievement, RecKind::Text, "txtAchievement", "Achievement:"},
    {2374, E::kPlace, RecKind::Pick, "txtPlace", "Place:"},
    {2750, E::kSource, RecKind::Pick, "txtSource", "Source:"},
    {2371, E::kDateStart, RecKind::Date, "txtDateStart", "From:"},
    {2372, E::kDateEnd, RecKind::Date, "txtDateEnd", "To:"},
    {2373, E::kDuration, RecKind::Span, "txtDuration", "Duration:"},
    {2331, E::kComment, RecKind::MultiLine, "txtComment", "Comment:"},
};

// Control ids have meaning only within one page: 2370 is the place here but the level in the
// education table, and 2376 is the title here but the study type there.
constexpr RecField kOccupationFields[] = {
    {2376, O::kTitle, RecKind::Text, "txtTitle", "Title:"},
    {2377, O::kCompany, RecKind::Text, "txtCompany", "Company:"},
    {2374, O::kIndustry, RecKind::Choice, "txtIndustry", "Industry:"},
    {2375, O::kWorkType, RecKind::Choice, "txtWorkType", "Work type:"},
    {2351, O::kIncome, RecKind::Text, "txtIncome", "Income:"},
    {2378, O::kTermination, RecKind::Choice, "txtTermination", "Termination:"},
    {2370, O::kPlace, RecKind::Pick, "txtPlace", "Place:"},
    {2750, O::kSource, RecKind::Pick, "txtSource", "Source:"},
    {2371, O::kDateStart, RecKind::Date, "txtDateStart", "From:"},
    {2372, O::kDateEnd, RecKind::Date, "txtDateEnd", "To:"},
    {2373, O::kDuration, RecKind::Span, "txtDuration", "Duration:"},
    {2331, O::kComment, RecKind::MultiLine, "txtComment", "Comment:"},
};

// Captions and controls, three pairs a row; the dates in a row of their own
// and the comment below.
template <size_t N>
void MakeRecFields(wxWindow& page, uint32_t templateId, wxSizer& into, const RecField (&fields)[N]) {
  const int height = TextFieldHeight(page);
  auto* grid = new wxFlexGridSizer(6, 4, 8);
  // Columns 0, 2 and 4 hold captions and keep their width; the odd columns hold the controls and
  // share the spare width.
  for (int c : {1, 3, 5}) grid->AddGrowableCol(static_cast<size_t>(c), 1);
  auto* notes = new wxFlexGridSizer(2, 4, 8);
  notes->AddGrowableCol(1, 1);
  for (const RecField& f : fields) {
    wxFlexGridSizer* target = f.kind == RecKind::MultiLine ? notes : grid;
    target->Add(new wxStaticText(&page, wxID_ANY, PageText(templateId, f.key, f.english)), 0,
                f.kind == RecKind::MultiLine ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
    // Stays null if a kind has no case below, and the SetMinSize call after the switch would then
    // dereference it.
    wxWindow* control = nullptr;
    switch (f.kind) {
      case RecKind::Text: control = new CEditW(&page, f.controlId); break;
      case RecKind::MultiLine:
        control = new CEditW(&page, f.controlId, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, 48));
        break;
      case RecKind::Choice: control = new wxChoice(&page, f.controlId); break;
      case RecKind::Pick: control = CreatePickControl(&page, f.controlId, CBS_DROPDOWN); break;
      case RecKind::Date: control = new CDateField(&page, f.controlId, DateFieldKind::kDate); break;
      case RecKind::Span: control = new CDateField(&page, f.controlId, DateFieldKind::kSpan); break;
    }
    // A height of -1 sets no minimum of its own; only the pick controls are given the text field
    // height, so that they line up with the edits beside them.
    control->SetMinSize(wxSize(120, f.kind == RecKind::Pick ? height : -1));
    target->Add(control, 1, wxEXPAND);
  }
  into.Add(grid, 0, wxEXPAND | wxALL, 6);
  into.Add(notes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
}

// The table's bindings: texts trimmed and limited, comments as typed, the
// dates left to their group.
constexpr FieldBind RecBinding(const RecField& f) {
  switch (f.kind) {
    case RecKind::Text: return {f.controlId, f.propertyId, FieldBinding::kControl, kBindTrim | kBindTextLimit};
    case RecKind::MultiLine: return {f.controlId, f.propertyId, FieldBinding::kControl, 0};
    case RecKind::Choice: return {f.controlId, f.propertyId, FieldBinding::kCombo, 0};
    case RecKind::Pick: return {f.controlId, f.propertyId, FieldBinding::kListIndexEx, 0};
    case RecKind::Date:
    case RecKind::Span: break;
  }
  // Reached by Date and Span. The row stays in the table, marked as the page's own work, so
  // binding i still belongs to field i.
  return {f.controlId, f.propertyId, FieldBinding::kByPage, 0};
}
// N is deduced from the table, so a row added there gets its binding without a count to update.
template <size_t N>
constexpr std::array<FieldBind, N> RecBindings(const RecField (&fields)[N]) {
  std::array<FieldBind, N> rows{};
  for (size_t i = 0; i < N; ++i) rows[i] = RecBinding(fields[i]);
  return rows;
}
constexpr auto kEducationBindings = RecBindings(kEducationFields);
constexpr auto kOccupationBindings = RecBindings(kOccupationFields);

// GridColumns returns a bare pointer with no length, so the zero row has to stay last as the end
// mark.
const ColumnDef kEducationColumns[] = {
    {E::kProgram, 0x310000A0},   {E::kInstitution, 0x310000A0}, {E::kDateStart, 0x31000064},
    {E::kDateEnd, 0x31000064},   {0, 0},
};
const ColumnDef kOccupationColumns[] = {
    {O::kTitle, 0x310000A0},     {O::kCompany, 0x310000A0},     {O::kDateStart, 0x31000064},
    {O::kDateEnd, 0x31000064},   {0, 0},
};

}  // namespace

// The last argument pairs the start, end and duration controls with their properties. These ids
// must match the Date and Span rows of the field table, whose own bindings leave the values to the
// page.
CEducationListPage::CEducationListPage(void* view, CZarqObject& owner)
    : CIndividualRecordListPage(view, owner, kEducationListTemplate, Props::Individual::kEducations,
                                kEducationBindings, {2371, E::kDateStart, 2372, E::kDateEnd, 2373, E::kDuration}) {}

// The grid and its buttons go into the sizer first, which puts them above the fields.
void CEducationListPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGridAndButtons(this, *top, 120);
  MakeRecFields(*this, kEducationListTemplate, *top, kEducationFields);
  SetSizer(top);
}

const ColumnDef* CEducationListPage::GridColumns() const { return kEducationColumns; }

// Takes the same three date control ids as the education page, but pairs them with the occupation
// properties.
COccupationListPage::COccupationListPage(void* view, CZarqObject& owner)
    : CIndividualRecordListPage(view, owner, kOccupationListTemplate, Props::Individual::kOccupations,
                                kOccupationBindings, {2371, O::kDateStart, 2372, O::kDateEnd, 2373, O::kDuration}) {}

void COccupationListPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGridAndButtons(this, *top, 120);
  MakeRecFields(*this, kOccupationListTemplate, *top, kOccupationFields);
  SetSizer(top);
}

const ColumnDef* COccupationListPage::GridColumns() const { return kOccupationColumns; }
