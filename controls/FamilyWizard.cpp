/*
 * Lets the user build a family, or complete an existing one, in a modal dialog, and then places
 * the new symbols on the drawing. The command turns the selection into a father, a mother, a
 * family and a child list, and makes whatever is lacking through a builder that holds the new
 * objects back. An undo transaction opens before the dialog, because the dialog writes straight
 * into the persons while the user types. The command and the dialog share one state struct by
 * reference, and children are edited in a second, nested dialog. After OK the new objects get
 * their size and position and are committed; after Cancel the transaction is rolled back and the
 * builder commits nothing.
 */
#include "controls/FamilyWizard.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/FamilyBuilder.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

namespace Ind = Props::Individual;

// The size code the wizard starts from when there is no family: above
// every code a symbol can have, so that any parent's code is lower.
constexpr int32_t kNoFamilySizeCode = 16;

// Set once the wizard's dialog is initialised and cleared by its destructor, so it is null
// whenever no wizard is up.
wxDialog* g_openWizard = nullptr;

// A missing translation and an empty one both fall back to the English text, so a label cannot
// come out blank through a gap in the language data.
std::string WizardText(uint32_t dialog, const char* key, const char* english) {
  const char* text = GetDialogText(dialog, key);
  return text && *text ? std::string(text) : std::string(english);
}

std::string Prop(CIndividual& person, int32_t id) { return person.GetPropertyText(id).ToUtf8(); }

// An object of the document (not one the wizard made and holds back until
// OK) is told to the open step before it changes.
void NoteChangeOf(CIndividual& person) {
  // Membership in the drawn objects decides. A person without a document, or one not yet among the
  // drawn objects, is changed without a note to the history.
  CGlobal* data = person.GetOwnerDocument();
  if (data && data->DrawnObjects().Find(&person) >= 0) data->History().NoteChange(&person);
}

// Written as the user's input; the open step records the change.
void SetProp(CIndividual& person, int32_t id, const std::string& text) {
  NoteChangeOf(person);
  person.SetPropertyTextMarked(id, text.c_str(), kPropFlagTyped);
  person.InvalidateGeometry();
}

// One input row: the control to create, the property it edits, and the key and English fallback of
// its label. Rows and the arrays of created controls share one index, so row i of a table
// describes control i.
struct Field {
  int32_t controlId;
  int32_t propertyId;
  const char* key;
  const char* english;
};
constexpr Field kFatherFields[] = {
    {kWizardFatherFirstId, Ind::kNameFirst, "txtFirstName", "First Name:"},
    {kWizardFatherMiddleId, Ind::kNameMiddle, "txtMiddleName", "Middle Name:"},
    {kWizardFatherLastId, Ind::kNameLast, "txtLastName", "Last Name:"},
    {kWizardFatherBirthId, Ind::kBirthDate, "txtBirth", "Birth:"},
    {kWizardFatherDeathId, Ind::kDeathDate, "txtDeath", "Death:"},
};
// Holds the same properties in the same order as the father's table. The control ids must differ,
// because both columns live in one dialog.
constexpr Field kMotherFields[] = {
    {kWizardMotherFirstId, Ind::kNameFirst, "txtFirstName", "First Name:"},
    {kWizardMotherMiddleId, Ind::kNameMiddle, "txtMiddleName", "Middle Name:"},
    {kWizardMotherLastId, Ind::kNameLast, "txtLastName", "Last Name:"},
    {kWizardMotherBirthId, Ind::kBirthDate, "txtBirth", "Birth:"},
    {kWizardMotherDeathId, Ind::kDeathDate, "txtDeath", "Death:"},
};
// The last name has to stay at index 2: the child dialog fills its name list through that index.
constexpr Field kChildFields[] = {
    {kNewChildFirstId, Ind::kNameFirst, "txtFirstName", "First Name:"},
    {kNewChildMiddleId, Ind::kNameMiddle, "txtMiddleName", "Middle Name:"},
    {kNewChildLastId, Ind::kNameLast, "txtLastName", "Last Name:"},
    {kNewChildBirthId, Ind::kBirthDate, "txtBirth", "Birth:"},
    {kNewChildDeathId, Ind::kDeathDate, "txtDeath", "Death:"},
};

// A column of labels and fields; a label stands before its field in the
// reading order (sizers mirror under a right-to-left layout).
wxFlexGridSizer* FieldRows(wxWindow* parent, uint32_t dialog, const Field (&fields)[5], wxWindow** controls,
                           bool lastNameCombo) {
  // The five created controls are written to the caller's array in table order, so that array must
  // have room for five. The parent window owns the controls; the caller just keeps pointers.
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1, 1);
  for (size_t i = 0; i < 5; ++i) {
    grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(WizardText(dialog, fields[i].key, fields[i].english))),
              0, wxALIGN_CENTER_VERTICAL);
    wxWindow* control = nullptr;
    // The combo has no read-only style, so the names in its list are suggestions and any other
    // name can be typed.
    if (lastNameCombo && fields[i].propertyId == Ind::kNameLast)
      control = new wxComboBox(parent, ToWxId(fields[i].controlId), wxEmptyString, wxDefaultPosition, wxSize(180, -1));
    else
      control = new wxTextCtrl(parent, ToWxId(fields[i].controlId), wxEmptyString, wxDefaultPosition, wxSize(180, -1));
    controls[i] = control;
    grid->Add(control, 1, wxEXPAND);
  }
  return grid;
}

// Works for both kinds of control that FieldRows makes. A null pointer or another kind of control
// gives an empty string.
std::string ControlText(wxWindow* control) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(control)) return text->GetValue().utf8_string();
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo->GetValue().utf8_string();
  return std::string();
}

// ChangeValue sends no text event, so filling a parent's field does not look like typing and does
// not write back to the person.
void SetControlText(wxWindow* control, const std::string& value) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(control)) text->ChangeValue(wxString::FromUTF8(value));
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) combo->SetValue(wxString::FromUTF8(value));
}

// --- New Child (164)

class CNewChildDialog final : public CDialogBase {
 public:
  // The child and the name list are kept by reference, so both must outlive the dialog. The flag
  // for an existing child affects nothing here but the title.
  CNewChildDialog(wxWindow* parent, CIndividual& child, const std::vector<std::string>& lastNames, bool existing)
      : CDialogBase(kNewChildDialogId, parent), m_child(child), m_lastNames(lastNames), m_existing(existing) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(FieldRows(this, kNewChildDialogId, kChildFields, m_fields, true), 0, wxEXPAND | wxALL, 10);
    auto* genders = new wxBoxSizer(wxHORIZONTAL);
    // The position of a button is the gender code it stands for, since Store passes the index to
    // SetGender: choosing Female, at index 2, stores code 2. The rows cannot be reordered without
    // changing what is saved.
    const struct {
      int32_t id;
      const char* key;
      const char* english;
    } buttons[] = {{kNewChildUnknownId, "optUnknown", "&Unknown"},
                   {kNewChildMaleId, "optMale", "&Male"},
                   {kNewChildFemaleId, "optFemale", "&Female"},
                   {kNewChildPetId, "optPet", "&Pet"}};
    for (size_t i = 0; i < 4; ++i) {
      // Only the first button starts a group; the other three join it, which makes the four
      // exclude one another.
      m_genders[i] = new wxRadioButton(this, ToWxId(buttons[i].id),
                                       wxString::FromUTF8(WizardText(kNewChildDialogId, buttons[i].key, buttons[i].english)),
                                       wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
      genders->Add(m_genders[i], 0, wxRIGHT, 10);
    }
    sizer->Add(genders, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
    row->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    // Nothing is written to the child before OK, so Cancel needs no restoring here. The handler
    // does not skip the event and therefore has to end the dialog itself.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Store(); }, wxID_OK);
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    if (m_existing) SetTitle(wxString::FromUTF8(WizardText(kNewChildDialogId, "txtModify", "Modify Child")));
    else SetTitle(wxString::FromUTF8(WizardText(kNewChildDialogId, "txtCaption", "New Child")));
    for (size_t i = 0; i < 5; ++i) SetControlText(m_fields[i], Prop(m_child, kChildFields[i].propertyId));
    // The current name is read beforehand and set again once the rows are in, so it is shown even
    // when it is not among the suggestions.
    if (auto* combo = dynamic_cast<wxComboBox*>(m_fields[2])) {
      const std::string current = Prop(m_child, Ind::kNameLast);
      for (const std::string& name : m_lastNames) combo->Append(wxString::FromUTF8(name));
      combo->SetValue(wxString::FromUTF8(current));
    }
    // Keeps the index inside the four buttons. A code outside 0 to 3 selects the nearest one, and
    // OK then stores that button's code: 7 shows as button 3 and is saved as 3.
    const int32_t gender = std::clamp(m_child.GetGender(), 0, 3);
    m_genders[gender]->SetValue(true);
    Fit();
    m_fields[0]->SetFocus();
    return true;
  }

 private:
  // Compares each field with the stored text and writes only the differences. Untouched properties
  // thus do not gain the flag for typed input, and a child that was merely looked at causes no
  // entry in the undo step.
  void Store() {
    for (size_t i = 0; i < 5; ++i) {
      const std::string value = ControlText(m_fields[i]);
      if (value != Prop(m_child, kChildFields[i].propertyId)) SetProp(m_child, kChildFields[i].propertyId, value);
    }
    for (int32_t g = 0; g < 4; ++g)
      if (m_genders[g]->GetValue() && m_child.GetGender() != g) {
        // The gender does not pass through SetProp, so the history has to be told here, before the
        // value changes.
        NoteChangeOf(m_child);
        m_child.SetGender(g);
      }
    EndDialogOk();
  }

  CIndividual& m_child;
  const std::vector<std::string>& m_lastNames;
  bool m_existing;
  wxWindow* m_fields[5] = {};
  wxRadioButton* m_genders[4] = {};
};

// --- Family Wizard (163)

struct WizardState {
  // Filled by the command before the dialog opens. By then the document, both parents, the family
  // and the builder are set and the dialog uses them unchecked; the view may still be null.
  CGlobal* data = nullptr;
  IDocumentView* view = nullptr;
  CIndividual* father = nullptr;
  CIndividual* mother = nullptr;
  CFamily* family = nullptr;
  // Existing and new children together. The index in this list is the row in the grid, so any
  // change to it must be followed by FillChildren.
  std::vector<CIndividual*> children;
  // Points to a local of the command, so it is valid just for the duration of that call.
  CFamilyBuilder* builder = nullptr;
  // The last name proposed for the next new child. It starts as the father's, follows what is
  // typed into the father's last-name field, and becomes the name of each child added.
  std::string lastName;
  bool readOnly = false;
};

// Shows the two parents as fields and the children as grid rows. Parent fields write to the person
// at each text change, and removing a child acts at once. Cancel therefore relies on the
// transaction the command opened beforehand to take edits of existing objects back.
class CFamilyWizardDialog final : public CDialogBase {
 public:
  CFamilyWizardDialog(wxWindow* parent, WizardState& state) : CDialogBase(kFamilyWizardDialogId, parent), m_state(state) {}
  ~CFamilyWizardDialog() override {
    // Clears the pointer only if it still refers to this dialog, so a different wizard registered
    // later would keep its entry.
    if (g_openWizard == this) g_openWizard = nullptr;
  }

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* parents = new wxBoxSizer(wxHORIZONTAL);
    // Builds one parent's column, a bold title over five rows, and fills the given array with the
    // controls that BindParent later loads and watches.
    auto column = [&](const char* key, const char* english, const Field (&fields)[5], wxWindow** controls) {
      auto* box = new wxBoxSizer(wxVERTICAL);
      auto* title = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(WizardText(kFamilyWizardDialogId, key, english)));
      title->SetFont(title->GetFont().Bold());
      box->Add(title, 0, wxBOTTOM, 6);
      box->Add(FieldRows(this, kFamilyWizardDialogId, fields, controls, false), 1, wxEXPAND);
      parents->Add(box, 1, wxEXPAND | wxALL, 8);
    };
    column("txtFather", "Father", kFatherFields, m_father);
    column("txtMother", "Mother", kMotherFields, m_mother);
    sizer->Add(parents, 0, wxEXPAND);
    m_caption = new wxStaticText(this, ToWxId(kWizardChildrenCaptionId), wxEmptyString);
    sizer->Add(m_caption, 0, wxLEFT | wxRIGHT, 16);
    m_grid = new CGridWindow(this, kWizardChildrenGridId);
    m_grid->SetMinSize(wxSize(560, 160));
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_add = new wxButton(this, ToWxId(kWizardAddId), "&Add...");
    m_modify = new wxButton(this, ToWxId(kWizardModifyId), "&Modify...");
    m_remove = new wxButton(this, ToWxId(kWizardRemoveId), "&Remove");
    row->Add(m_add, 0, wxRIGHT, 6);
    row->Add(m_modify, 0, wxRIGHT, 6);
    row->Add(m_remove, 0, wxRIGHT, 6);
    row->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, "OK");
    row->Add(m_ok, 0, wxRIGHT, 6);
    row->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    sizer->Add(row, 0, wxEXPAND | wxALL, 16);
    SetSizer(sizer);
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddChildRow(); });
    m_modify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ModifyChild(); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveChildRow(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      // The hook sees keys before the focused control does, hence the focus test: Insert and
      // Delete act on children just when the grid or a direct child window of it has the focus. In
      // a parent's field the event is skipped onwards, and Delete removes a character as usual.
      if (FindFocus() == m_grid || (FindFocus() && FindFocus()->GetParent() == m_grid)) {
        if (event.GetKeyCode() == WXK_INSERT) return AddChildRow();
        if (event.GetKeyCode() == WXK_DELETE) return RemoveChildRow();
      }
      event.Skip();
    });
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    g_openWizard = this;
    SetAppIcon();
    SetTitle(wxString::FromUTF8(WizardText(kFamilyWizardDialogId, "txtCaption", "Family Wizard")));
    m_add->SetLabel(wxString::FromUTF8(WizardText(kFamilyWizardDialogId, "btnAdd", "&Add...")));
    m_modify->SetLabel(wxString::FromUTF8(WizardText(kFamilyWizardDialogId, "btnModify", "&Modify...")));
    m_remove->SetLabel(wxString::FromUTF8(WizardText(kFamilyWizardDialogId, "btnRemove", "&Remove")));
    BindParent(m_father, kFatherFields, m_state.father);
    BindParent(m_mother, kMotherFields, m_state.mother);
    CGrid& grid = m_grid->Grid();
    GridAddColumn(grid, WizardText(kFamilyWizardDialogId, "colName", "Name").c_str(), 220, 0);
    GridAddColumn(grid, WizardText(kFamilyWizardDialogId, "colGender", "Gender").c_str(), 90, 0);
    GridAddColumn(grid, WizardText(kFamilyWizardDialogId, "colBirth", "Birth").c_str(), 120, 0);
    GridAddColumn(grid, WizardText(kFamilyWizardDialogId, "colDeath", "Death").c_str(), 120, 0);
    GridMakeAllColumnsReadOnly(grid);
    m_grid->SetStretchLastColumn(true);
    grid.SetOwnerSink([this](GridNotify& notify) -> intptr_t {
      // Opening the child dialog is put off until the grid has finished its notification.
      // ModifyChild ends by deleting and refilling all rows, which must not happen while the grid
      // is still handling the click on one of them.
      if (notify.code == GN_DBLCLICK) CallAfter([this] { ModifyChild(); });
      if (notify.code == GN_CURCELLCHANGED || notify.code == GN_CLICK) UpdateButtons();
      return notify.result;
    });
    FillChildren();
    // For a read-only view the dialog can be opened and looked through, but OK stays disabled.
    m_ok->Enable(!m_state.readOnly);
    Fit();
    m_father[0]->SetFocus();
    return true;
  }

 private:
  // Loads one parent's fields, then connects them. The value is set before the handler is bound,
  // so loading cannot trigger a write. The handler keeps the person and property id by value,
  // because the loop's variables are gone when it runs.
  void BindParent(wxWindow** controls, const Field (&fields)[5], CIndividual* person) {
    for (size_t i = 0; i < 5; ++i) {
      SetControlText(controls[i], person ? Prop(*person, fields[i].propertyId) : std::string());
      const int32_t id = fields[i].propertyId;
      controls[i]->Bind(wxEVT_TEXT, [this, person, id, control = controls[i]](wxCommandEvent&) {
        if (!person) return;
        SetProp(*person, id, ControlText(control));
        // Only the father's last name changes the proposal, and only for children added
        // afterwards; those already listed keep their names.
        if (person == m_state.father && id == Ind::kNameLast) m_state.lastName = ControlText(control);
      });
    }
  }

  void FillChildren() {
    CGrid& grid = m_grid->Grid();
    GridDeleteAllRows(grid);
    // Rows are added in list order and without gaps. SelectChild and SelectedChild convert between
    // row and index on that basis, so skipping or sorting rows here would make them pick the wrong
    // child.
    for (CIndividual* child : m_state.children) {
      const std::string name = child->GetFullName();
      const char* gender = child->GetGender() == kGenderMale     ? "Male"
                           : child->GetGender() == kGenderFemale ? "Female"
                                                                 : "Unknown";
      const std::string birth = Prop(*child, Ind::kBirthDate), death = Prop(*child, Ind::kDeathDate);
      // The array holds bare pointers into the strings above, which is why birth and death are
      // named locals and not temporaries. The null entry ends the list of texts.
      const char* texts[] = {name.c_str(), gender, birth.c_str(), death.c_str(), nullptr};
      GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(child));
    }
    m_grid->UpdateLayout();
    m_grid->Refresh();
    const std::string caption = WizardText(kFamilyWizardDialogId, "txtChildren", "Children") + " (" +
                                std::to_string(m_state.children.size()) + ")";
    m_caption->SetLabel(wxString::FromUTF8(caption));
    UpdateButtons();
  }

  // Restores the current row after FillChildren has rebuilt the grid. A child that is not in the
  // list leaves the selection alone.
  void SelectChild(CIndividual* child) {
    CGrid& grid = m_grid->Grid();
    const auto it = std::find(m_state.children.begin(), m_state.children.end(), child);
    if (it == m_state.children.end()) return;
    const int32_t row = static_cast<int32_t>(it - m_state.children.begin());
    grid.SetCurrentState(row, row, 0, 0);
    UpdateButtons();
  }

  // Gives null when there is no current row or when the row lies beyond the list, for example in
  // an empty grid. Callers test for null instead of checking rows themselves.
  CIndividual* SelectedChild() const {
    const int32_t row = m_grid->Grid().GetCurRow();
    return row >= 0 && row < static_cast<int32_t>(m_state.children.size()) ? m_state.children[static_cast<size_t>(row)]
                                                                           : nullptr;
  }

  void UpdateButtons() {
    const bool selected = SelectedChild() != nullptr;
    m_modify->Enable(selected);
    m_remove->Enable(selected);
  }

  // Suggestions in the order parents, hyphenated pairs, listed children, with empty names and
  // repeats dropped. A father Holm, a mother Berg and a child Lind give Holm, Berg, Holm-Berg,
  // Berg-Holm, Lind. The pairs are made only when both parents have a last name.
  std::vector<std::string> LastNames() const {
    std::vector<std::string> names;
    auto add = [&names](const std::string& name) {
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    const std::string father = m_state.father ? Prop(*m_state.father, Ind::kNameLast) : std::string();
    const std::string mother = m_state.mother ? Prop(*m_state.mother, Ind::kNameLast) : std::string();
    add(father);
    add(mother);
    if (!father.empty() && !mother.empty()) {
      add(father + "-" + mother);
      add(mother + "-" + father);
    }
    for (CIndividual* child : m_state.children) add(Prop(*child, Ind::kNameLast));
    return names;
  }

  void AddChildRow() {
    // Size code and position are zero for now; the command sets both after OK, once the width of
    // the whole family is known.
    CIndividual* child = m_state.builder->NewIndividual(kGenderMale, 0, 0, 0);
    // Written directly and not through SetProp: the child is still held by the builder, so there
    // is no document object whose change the history would have to note.
    if (!m_state.lastName.empty()) child->SetPropertyTextMarked(Ind::kNameLast, m_state.lastName.c_str(), kPropFlagTyped);
    const std::vector<std::string> names = LastNames();
    if (!EditChild(this, *child, names, false)) {
      m_state.builder->Discard(child);
      return;
    }
    // The child goes into both lists: one feeds the grid, the other tells new children from
    // existing ones and is what the command places on the drawing.
    m_state.children.push_back(child);
    m_added.push_back(child);
    // Siblings entered one after another usually share a name, so the last one entered becomes the
    // next proposal. An emptied name is taken over too, and the next child then starts without
    // one.
    m_state.lastName = Prop(*child, Ind::kNameLast);
    FillChildren();
    SelectChild(child);
  }

  void ModifyChild() {
    CIndividual* child = SelectedChild();
    if (!child) return;
    // A child not added during this dialog belongs to the document already.
    const bool existing = std::find(m_added.begin(), m_added.end(), child) == m_added.end();
    if (!EditChild(this, *child, LastNames(), existing)) return;
    // An existing child is on the drawing and has to be laid out again with its new texts. A new
    // one has no place there until the command positions it.
    if (existing) child->UpdateLayoutNow();
    FillChildren();
    SelectChild(child);
  }

  void RemoveChildRow() {
    CIndividual* child = SelectedChild();
    if (!child) return;
    auto& children = m_state.children;
    // The search cannot fail, as the child was just taken from this list. It leaves the list
    // before it is discarded or replaced, so FillChildren does not touch it again.
    children.erase(std::find(children.begin(), children.end(), child));
    const auto added = std::find(m_added.begin(), m_added.end(), child);
    if (added != m_added.end()) {
      // Also dropped from the added children, because the command later measures and places
      // everything in that list.
      m_added.erase(added);
      m_state.builder->Discard(child);
    } else {
      // Out of the document, undoably: Cancel brings the child back.
      IUndoView* undo = m_state.view ? m_state.view->GetUndoView() : nullptr;
      m_state.data->ReplaceObject(undo, child, nullptr);
    }
    FillChildren();
  }

 public:
  // To be read after DoModal and before the dialog is destroyed; the command copies the list for
  // that reason.
  const std::vector<CIndividual*>& Added() const { return m_added; }

 private:
  WizardState& m_state;
  wxWindow* m_father[5] = {};
  wxWindow* m_mother[5] = {};
  wxStaticText* m_caption = nullptr;
  CGridWindow* m_grid = nullptr;
  wxButton* m_add = nullptr;
  wxButton* m_modify = nullptr;
  wxButton* m_remove = nullptr;
  wxButton* m_ok = nullptr;
  // The children made in this dialog and not removed again, in the order they were added. Each of
  // them is in the shared child list as well.
  std::vector<CIndividual*> m_added;
};

// The type code is what makes the cast valid. A null node or a node of another type gives null,
// which callers skip.
CIndividual* AsPerson(CNodeObject* node) {
  return node && node->GetTypeCode() == kTypeIndividual ? static_cast<CIndividual*>(node) : nullptr;
}

int32_t HalfSize(int32_t code) { return SymbolSizeFromCode(code); }

}  // namespace

// True means OK was pressed and the changed values are in the child. On false the child is as it
// was, and the caller decides whether to discard it.
bool EditChild(wxWindow* parent, CIndividual& child, const std::vector<std::string>& lastNames, bool existing) {
  CNewChildDialog dialog(parent, child, lastNames, existing);
  return dialog.DoModal() == IDOK;
}

wxDialog* GetOpenFamilyWizard() { return g_openWizard; }

// Works in stages: settle who is involved, make the missing objects, run the dialog inside a
// transaction, then size, place and commit. An unsuitable selection, an ambiguous couple or Cancel
// returns a result in which nothing has been filled in.
FamilyWizardResult FamilyWizardCommand(wxWindow* parent, IDocumentView* view, CGlobal& data, const PtrArray& selection,
                                       POINT cursor, POINT centre) {
  FamilyWizardResult result;
  data.UpdateReferences();
  CoupleSelection couple = SortSelectionIntoCouple(selection);
  if (!couple.SuitsWizard()) return result;
  WizardState state;
  state.data = &data;
  state.view = view;
  state.readOnly = view && (view->GetViewFlags() & kViewReadOnly);
  state.father = couple.father;
  state.mother = couple.mother;
  state.family = couple.family;
  // For two selected parents the families they share decide: none leads to a new family, exactly
  // one is opened for editing, and with several the wizard stops because it cannot tell which is
  // meant.
  if (state.father && state.mother) {
    PtrArray shared;
    SharedFamilies(data, *state.father, *state.mother, shared);
    if (shared.GetCount() > 1) {
      const std::string text = "'" + state.father->GetDisplayName() + "' and '" + state.mother->GetDisplayName() +
                               "' share " + std::to_string(shared.GetCount()) + " families.";
      AppMessageBox(MB_ICONINFORMATION | MB_OK, Utf8ToU16(text));
      return result;
    }
    if (shared.GetCount() == 1) state.family = static_cast<CFamily*>(shared.GetAt(0));
  }
  if (state.family) {
    std::vector<CNodeObject*> parents;
    state.family->GetParents(parents);
    if (parents.size() > 2) {
      ShowMessage(MB_ICONWARNING, kMsgFamilyHasTooManyParents, MSGF_KIND_UTF8 | 1, std::to_string(parents.size()));
      return result;
    }
    // The family's own parents take the place of the selected ones, so that selecting one parent
    // and the family still shows both.
    state.father = state.mother = nullptr;
    for (CNodeObject* node : parents) {
      CIndividual* person = AsPerson(node);
      if (!person) continue;
      // The first man becomes the father and anyone else goes to the mother's side first; a
      // remaining person takes whichever side is free. Two women thus fill mother, then father,
      // and two men father, then mother, so neither of two parents is lost.
      if (!state.father && person->GetGender() == kGenderMale) state.father = person;
      else if (!state.mother) state.mother = person;
      else if (!state.father) state.father = person;
    }
    std::vector<CNodeObject*> children;
    state.family->GetChildren(children);
    for (CNodeObject* node : children)
      if (CIndividual* child = AsPerson(node)) state.children.push_back(child);
  }
  // The size code: the family's (none: above any), lowered to the
  // parents', and the usual one when outside the ladder's middle.
  int32_t sizeCode = state.family ? state.family->GetSizeCode() : kNoFamilySizeCode;
  if (state.father) sizeCode = std::min(sizeCode, state.father->GetSizeCode());
  if (state.mother) sizeCode = std::min(sizeCode, state.mother->GetSizeCode());
  // With no family, a father of code 6 and a mother of 9, the start value 16 drops to 6 and is
  // kept. With no family and no parents it is still 16, lies above 11, and becomes the default.
  if (sizeCode < 3 || sizeCode > 11) sizeCode = kDefaultSymbolSizeCode;

  const int32_t page = view ? view->GetCurrentPage() : 0;
  CFamilyBuilder builder(data, page);
  state.builder = &builder;
  // Must be taken before the next lines fill the gaps: afterwards no pointer is null, and the
  // links and the placement below depend on what existed at the start.
  const bool hadFather = state.father != nullptr, hadMother = state.mother != nullptr, hadFamily = state.family != nullptr;
  if (!state.family) state.family = builder.NewFamily(sizeCode, 0, 0, 0);
  if (!state.father) state.father = builder.NewIndividual(kGenderMale, sizeCode, 0, 0);
  if (!state.mother) state.mother = builder.NewIndividual(kGenderFemale, sizeCode, 0, 0);
  // A link is needed when either of its ends is new. An existing family that lacked a father gets
  // just the father's link, while a new family gets both.
  if (!hadFamily || !hadFather) builder.NewLink(*state.father, *state.family, kLinkTypeParent, sizeCode);
  if (!hadFamily || !hadMother) builder.NewLink(*state.mother, *state.family, kLinkTypeParent, sizeCode);
  state.lastName = state.father->GetNamePart(kNameItemLast);

  UndoHistory& history = data.History();
  IUndoView* undo = view ? view->GetUndoView() : nullptr;
  // Opened before the dialog is shown, so that edits of existing persons and removals of children
  // made inside it belong to one undoable step.
  history.BeginTransactionById(kFamilyWizardUndoId);
  history.MarkAllChanged();
  std::vector<CIndividual*> added;
  {
    // The inner scope destroys the dialog before placement starts, which also clears the pointer
    // to the open wizard.
    CFamilyWizardDialog dialog(parent, state);
    if (dialog.DoModal() != IDOK) {
      // Takes back what the dialog did to objects of the document. The builder's own objects have
      // not been committed at this point.
      history.CancelTransaction(undo);
      return result;
    }
    added = dialog.Added();
  }
  // Placement: m is the room the children need.
  const int32_t s = HalfSize(sizeCode);
  int32_t m = 0;
  // Each new child counts with its full width, twice the half: three children of half width 40
  // need 240. Existing children are not counted.
  for (CIndividual* child : added) m += 2 * HalfWidthOf(*child);
  // The lower limit gives a family with few or no new children a line of usable length.
  m = std::max(m, MinimumFamilyWidth(sizeCode));
  for (void* item : builder.Created()) static_cast<CDrawObject*>(item)->SetSizeCode(sizeCode);
  CFamily& family = *state.family;
  // Both parents stand already and stay put. The new line goes below the lower of them and spans
  // the distance between them.
  if (!hadFamily && hadFather && hadMother) {
    int32_t left = std::min(state.father->GetX(), state.mother->GetX());
    int32_t right = std::max(state.father->GetX(), state.mother->GetX());
    int32_t y = SnapToGrid(std::max(state.father->GetY(), state.mother->GetY()) + 7 * s);
    if (right - left < m && !added.empty()) {
      // Widens the line equally on both sides. Parents at 100 and 300 with a needed width of 260
      // lack 60, so each end moves by 30, to 70 and 330, and the middle stays at 200. The line is
      // also set 3 units lower.
      const int32_t shortfall = (m - (right - left)) / 2;
      left -= shortfall;
      right += shortfall;
      y += 3 * s;
    }
    // MoveBy takes a distance, so the current position is subtracted from the target, here and in
    // the branches below.
    family.MoveBy((left + right) / 2 - family.GetX(), y - family.GetY());
    family.SetLineEnds(left, right);
  } else if (!hadFamily && !hadFather && !hadMother) {
    // Nothing existed, so the group is laid out around the given centre: at x 500 with a width of
    // 240 the ends are 380 and 620 before snapping, and the parents stand above them.
    const int32_t left = SnapToGrid(centre.x - m / 2), right = SnapToGrid(centre.x + m / 2);
    family.MoveBy(centre.x - family.GetX(), centre.y - family.GetY());
    family.SetLineEnds(left, right);
    const int32_t parentsY = SnapToGrid(centre.y - 7 * s);
    state.father->MoveBy(left - state.father->GetX(), parentsY - state.father->GetY());
    state.mother->MoveBy(right - state.mother->GetX(), parentsY - state.mother->GetY());
    // Tells the caller that the group still has to be positioned with the mouse; the transaction
    // stays open for that.
    result.placeByMouse = true;
  } else if (!hadFamily) {
    // One parent: the family and the other parent beside it, as for a mate.
    CIndividual& existing = hadFather ? *state.father : *state.mother;
    CIndividual& mate = hadFather ? *state.mother : *state.father;
    // The plan is made from the existing parent, who is not moved; it supplies the line's ends and
    // height and the place of the mate.
    const FamilyPlan plan = builder.PlanFamilyFor(existing, m, nullptr);
    family.MoveBy(plan.left - family.GetX(), plan.y - family.GetY());
    family.SetLineEnds(plan.left, plan.right);
    mate.MoveBy(plan.mate.x - mate.GetX(), plan.mate.y - mate.GetY());
  } else {
    // A family that lacked a parent: the new one stands over its end.
    const int32_t parentsY = family.GetY() - SnapToGrid(7 * s);
    // The family itself is not moved in this branch. If it had both parents from the start,
    // neither line applies and only new children remain to be placed.
    if (!hadFather) state.father->MoveBy(family.GetLeftEnd() - state.father->GetX(), parentsY - state.father->GetY());
    if (!hadMother) state.mother->MoveBy(family.GetRightEnd() - state.mother->GetX(), parentsY - state.mother->GetY());
  }
  PtrArray children;
  for (CIndividual* child : added) children.Add(child);
  // Runs after the family has its final position and line ends. Only the children added in the
  // dialog are handed over.
  builder.PlaceChildren(family, children, &cursor);
  // Read after PlaceChildren, so that whatever the builder makes during that call is reported as
  // well.
  for (void* item : builder.Created()) result.created.push_back(item);
  builder.Commit(undo);
  result.ok = true;
  result.family = &family;
  // When the mouse is still to place the group, the transaction is left open, and the caller must
  // end or cancel it once the position is settled.
  if (!result.placeByMouse) history.EndTransaction(undo);
  return result;
}
