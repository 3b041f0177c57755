/*
 * Finds the object whose order property is to be edited, lets the user arrange its rows in a grid,
 * and writes the result back. The Show functions run the whole path: a Find function fills a
 * target, a dialog is built from it, and OK leads to Store. COrderDialog holds the shared controls
 * and moves, while the derived classes supply the rows and the writing. Each grid row carries its
 * object's pointer as row data; after the grid is filled, the working order lives there alone and
 * GridRows reads it back. An empty list written to the order property means that no explicit order
 * is kept.
 */
#include "controls/ChildOrderDialogs.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <string>

#include "controls/DialogBase.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "controls/ObjectPageLayout.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"

namespace {

using objectpages::PageText;

namespace PI = Props::Individual;
namespace PF = Props::Family;

// A caption that is null or empty gives way to the English text.
wxString OrderCaption(const char* key, const char* english) {
  const char* text = GetDialogCaptionByKey(key);
  return wxString::FromUTF8(text && *text ? text : english);
}

// The lists hold untyped pointers, which have to be read back as IRuntimeObject before
// dynamic_cast can find the object's real type. An entry of another class gives null, and so does
// null itself.
CZarqObject* OrderObjectOf(void* item) { return dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item)); }

std::vector<void*> OrderItems(const PtrArray& list) {
  std::vector<void*> out;
  for (void* item : list) out.push_back(item);
  return out;
}

PtrArray& OrderFill(PtrArray& out, const std::vector<void*>& items) {
  out.RemoveAll();
  for (void* item : items) out.Add(item);
  return out;
}

// The list in the order of `order` first (entries of `order` not in the
// list are skipped), then the rest in their own order.
std::vector<void*> OrderedBy(const PtrArray& list, const PtrArray& order) {
  // The list decides which items there are, the order only how they stand. With the list A, B, C,
  // D and the order C, X, A, C the result is C, A, B, D: X is not in the list and the second C is
  // already placed.
  PtrArray out;
  for (void* item : order)
    if (list.Find(item) >= 0 && out.Find(item) < 0) out.Add(item);
  for (void* item : list)
    if (out.Find(item) < 0) out.Add(item);
  return OrderItems(out);
}

// The object's list in the order it keeps beside it; an order of more than
// one entry is one the user gave.
std::vector<void*> StoredOrderOf(CZarqObject& object, int32_t listId, int32_t orderId, bool& explicitOrder) {
  PtrArray list;
  object.GetPropertyList(listId, list);
  PtrArray order;
  object.GetPropertyList(orderId, order);
  // Counts the order as stored, before entries that are not in the list drop out of it.
  explicitOrder = order.GetCount() > 1;
  return OrderedBy(list, order);
}

// The two text helpers give an empty string for a null object, so a row whose entry cannot be cast
// still appears, with blank cells.
std::string OrderNameOf(CZarqObject* object) { return object ? object->GetDisplayName() : std::string(); }

std::string OrderPropertyText(CZarqObject* object, int32_t id) {
  return object ? object->GetPropertyText(id).ToUtf8() : std::string();
}

// The change is one step of the document's history, or of the caller's
// step when one is open.
class OrderStep {
 public:
  // Without an owner document there is no history, and each method of this class then does
  // nothing.
  OrderStep(CZarqObject& owner, const wxString& description) : m_history(HistoryOf(owner)) {
    if (m_history) m_history->BeginTransaction(ToU16String(description));
  }
  // The destructor closes the step, so it ends on every way out of Store, after the last write.
  ~OrderStep() {
    if (m_history) m_history->EndTransaction(nullptr);
  }
  // Has to come before the object is written, so that the history can keep its former state.
  void Note(CZarqObject* object) {
    if (m_history && object) m_history->NoteChange(object);
  }
  // A family keeps its children order beside its stored image: the list
  // itself is recorded.
  void NoteList(PtrArray* list) {
    if (m_history && list) m_history->RecordListChange(list);
  }
  // Belongs after the write, when it is known whether the recorded list has changed at all.
  void DropUnchangedList() {
    if (m_history) m_history->DropUnchangedListChange();
  }

 private:
  static UndoHistory* HistoryOf(CZarqObject& owner) {
    CGlobal* document = owner.GetOwnerDocument();
    return document ? &document->History() : nullptr;
  }
  static std::u16string ToU16String(const wxString& text) { return Utf8ToU16(text.utf8_string()); }
  UndoHistory* m_history;
};

void MarkModified(CZarqObject& owner) {
  if (CGlobal* document = owner.GetOwnerDocument()) document->SetModified();
}

}  // namespace

ChildOrderTarget FindChildOrderTarget(CZarqObject& object) {
  ChildOrderTarget target;
  if (object.GetTypeCode() == kTypeFamily) {
    target.owner = &object;
    target.propertyId = PF::kChildrenOrder;
    // The family's children come sorted by its order already.
    PtrArray children;
    object.GetPropertyList(PF::kChildren, children);
    target.rows = OrderItems(children);
    PtrArray order;
    object.GetPropertyList(PF::kChildrenOrder, order);
    target.explicitOrder = order.GetCount() > 1;
    return target;
  }
  // For any other kind of object the owner stays null, which tells the caller that there is no
  // order to edit.
  if (object.GetTypeCode() != kTypeIndividual) return target;
  PtrArray families;
  object.GetPropertyList(PI::kFamilies, families);
  CZarqObject* withChildren = nullptr;
  // withChildren ends as the last family found with children, so it is used only when the count is
  // exactly 1. Three families with 0, 2 and 0 children give count 1 and the second family; with 1,
  // 2 and 0 children the count is 2 and the individual's own order is used.
  int32_t familiesWithChildren = 0;
  for (int32_t n = 0; n < families.GetCount(); ++n) {
    CZarqObject* family = OrderObjectOf(families.GetAt(n));
    if (!family) continue;
    PtrArray children;
    family->GetPropertyList(PF::kChildren, children);
    if (children.IsEmpty()) continue;
    ++familiesWithChildren;
    withChildren = family;
  }
  if (familiesWithChildren == 1) {
    // The call for the family replaces the whole target, so replacedOwnOrder can be set only after
    // it.
    target = FindChildOrderTarget(*withChildren);
    PtrArray own;
    object.GetPropertyList(PI::kChildrenOrder, own);
    if (!own.IsEmpty()) target.replacedOwnOrder = &object;
    return target;
  }
  // Reached with no family that has children as well as with several; the rows then come from the
  // individual's own list of children.
  target.owner = &object;
  target.propertyId = PI::kChildrenOrder;
  target.rows = StoredOrderOf(object, PI::kChildren, PI::kChildrenOrder, target.explicitOrder);
  return target;
}

SpouseOrderTarget FindSpouseOrderTarget(CZarqObject& individual) {
  SpouseOrderTarget target;
  if (individual.GetTypeCode() != kTypeIndividual) return target;
  target.owner = &individual;
  // explicitOrder is filled through the reference parameter, from the same lists as the rows.
  target.rows = StoredOrderOf(individual, PI::kFamilies, PI::kFamiliesOrder, target.explicitOrder);
  return target;
}

// ---------------------------------------------------------------------------

COrderDialog::COrderDialog(wxWindow* parent, uint32_t templateId, std::vector<void*> rows, bool explicitOrder)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_template(templateId),
      m_rows(std::move(rows)),
      m_explicit(explicitOrder) {}

// Runs from the constructors of the derived classes, once: it makes the controls, has FillGrid add
// columns and rows, and then connects the events.
void COrderDialog::Build(const char* byDateKey, const char* byDateText, const char* byListKey, const char* byListText,
                         const char* hintText) {
  const uint32_t t = m_template;
  // Before the controls are made: they take the direction from the dialog.
  SetLayoutDirection(IsRightToLeftLayout() ? wxLayout_RightToLeft : wxLayout_LeftToRight);
  auto* top = new wxBoxSizer(wxVERTICAL);
  // wxRB_GROUP starts a group that the next radio button joins, so setting one of the two clears
  // the other.
  m_byDate = new wxRadioButton(this, kByDate, PageText(t, byDateKey, byDateText), wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
  m_byList = new wxRadioButton(this, kByList, PageText(t, byListKey, byListText));
  top->Add(m_byDate, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(m_byList, 0, wxALL, 10);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  m_grid = new CGridWindow(this, kGrid, 0, nullptr, wxDefaultPosition, wxSize(380, 200));
  middle->Add(m_grid, 1, wxEXPAND);
  auto* moves = new wxBoxSizer(wxVERTICAL);
  moves->Add(new wxButton(this, kMoveBefore, PageText(t, "btnMoveBefore", "Move &Before")), 0, wxEXPAND | wxBOTTOM, 6);
  moves->Add(new wxButton(this, kMoveAfter, PageText(t, "btnMoveAfter", "Move &After")), 0, wxEXPAND);
  middle->Add(moves, 0, wxLEFT, 8);
  top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* hint = new wxStaticText(this, kHint, PageText(t, "txtHint", hintText));
  hint->Wrap(380);
  top->Add(hint, 0, wxEXPAND | wxALL, 10);
  if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK | wxCANCEL)) top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->SetLabel(PageText(0, "btnOK", "OK"));
  if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(PageText(0, "btnCancel", "Cancel"));

  // FillGrid adds the columns, so it must run before they are made read-only and before a current
  // row can be chosen.
  FillGrid();
  GridMakeAllColumnsReadOnly(m_grid->Grid());
  if (GridGetRowCount(m_grid->Grid()) > 0) GridSetCurRowIndex(m_grid->Grid(), 0);
  // An order of one entry tells nothing: the birth dates rule.
  (m_explicit && m_rows.size() > 1 ? m_byList : m_byDate)->SetValue(true);

  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); }, kByDate);
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); }, kByList);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(-1); }, kMoveBefore);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(1); }, kMoveAfter);
  Bind(wxEVT_BUTTON, &COrderDialog::OnOk, this, wxID_OK);
  m_grid->Grid().SetOwnerSink([this](GridNotify& notify) -> intptr_t {
    // The rows are moved by the buttons only, one place at a time.
    if (notify.code == GN_MAYMOVEROW) return notify.argB;
    // CallAfter puts the update off until the grid has finished the change it is reporting, so
    // that UpdateControls reads the new current row.
    if (notify.code == GN_CURCELLCHANGED || notify.code == GN_CLICK || notify.code == GN_ROWMOVED)
      CallAfter([this] { UpdateControls(); });
    return 0;
  });
  // Setting a radio button from code sends no event, so the first state of the controls is set
  // here.
  UpdateControls();
}

bool COrderDialog::UsesList() const { return m_byList && m_byList->GetValue(); }

// Gives the objects from top to bottom as the grid holds them; rows without a data word are left
// out.
std::vector<void*> COrderDialog::GridRows() const {
  std::vector<void*> out;
  if (!m_grid) return out;
  std::vector<uintptr_t> data;
  GridGetAllRowData(m_grid->Grid(), data);
  for (uintptr_t word : data)
    if (word) out.push_back(reinterpret_cast<void*>(word));
  return out;
}

void COrderDialog::UpdateControls() {
  if (!m_grid) return;
  const int32_t count = GridGetRowCount(m_grid->Grid());
  // With fewer than two rows there is nothing to order.
  m_byList->Enable(count >= 2);
  // With one row or none the choice falls back to the first option. This must come before the list
  // option is read below, or the grid would stay enabled for a choice that is switched off.
  if (count < 2 && m_byList->GetValue()) m_byDate->SetValue(true);
  const bool list = m_byList->GetValue();
  const int32_t row = GridGetCurRow(m_grid->Grid());
  // Disabling leaves the rows as they are, so changing to the other option and back loses no
  // moves.
  m_grid->Enable(list);
  if (wxWindow* hint = FindWindow(kHint)) hint->Enable(list);
  // With three rows, row 0 can only move after, row 2 only before, and row 1 both ways. Without a
  // current row (below 0) both buttons are off.
  FindWindow(kMoveBefore)->Enable(list && row > 0);
  FindWindow(kMoveAfter)->Enable(list && row >= 0 && row < count - 1);
}

void COrderDialog::Move(int offset) {
  if (!UsesList()) return;
  CGrid& grid = m_grid->Grid();
  const int32_t row = GridGetCurRow(grid);
  const int32_t count = GridGetRowCount(grid);
  // Stops a move past either end: row 0 with offset -1 gives -1, and row 2 of 3 with offset 1
  // gives 3.
  if (row < 0 || row + offset < 0 || row + offset >= count) return;
  GridMoveCurRow(grid, offset);
  m_grid->Refresh();
  UpdateControls();
}

void COrderDialog::OnOk(wxCommandEvent&) {
  // The event is not skipped, so wxDialog's own handling of OK does not run and the dialog must be
  // closed here.
  if (!Store()) return;
  EndModal(wxID_OK);
}

// ---------------------------------------------------------------------------

CChildrenOrderDialog::CChildrenOrderDialog(wxWindow* parent, ChildOrderTarget target)
    : COrderDialog(parent, kChildrenOrderTemplate, target.rows, target.explicitOrder), m_target(std::move(target)) {
  SetTitle(OrderCaption("ChangeChildOrder", "Change Children Order"));
  // Build calls the virtual FillGrid, which is not yet available while the base class is being
  // constructed; that is why this call stands here and not in the base constructor.
  Build("optByBirthDate", "Use the date of &birth", "optByList", "Use the child &order from the list below",
        "Select a child and use the buttons to move it before or after its siblings.");
}

void CChildrenOrderDialog::FillGrid() {
  CGrid& grid = Grid()->Grid();
  GridAddColumn(grid, PageText(kChildrenOrderTemplate, "colName", "Name").utf8_str(), 220, 0);
  GridAddColumn(grid, PageText(kChildrenOrderTemplate, "colBirthDate", "Date of Birth").utf8_str(), 120, 0);
  for (void* item : Rows()) {
    CZarqObject* child = OrderObjectOf(item);
    const std::string name = OrderNameOf(child);
    const std::string birth = OrderPropertyText(child, PI::kBirthDate);
    // The null entry ends the list of cell texts. The strings are kept in named variables because
    // the array only points into them.
    const char* texts[] = {name.c_str(), birth.c_str(), nullptr};
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(item));
  }
}

bool CChildrenOrderDialog::Store() {
  if (!m_target.owner) return true;
  CZarqObject& owner = *m_target.owner;
  OrderStep step(owner, GetTitle());
  // Both objects are noted before the first write below, so that undo brings back the family's
  // order and the individual's own order together.
  step.Note(&owner);
  step.Note(m_target.replacedOwnOrder);
  // Null when the owner is an individual, whose order needs no separate record of a list.
  auto* family = dynamic_cast<CFamily*>(&owner);
  if (family) step.NoteList(&family->ChildrenOrder());
  // The family's order now answers for the individual.
  if (m_target.replacedOwnOrder) m_target.replacedOwnOrder->SetPropertyList(PI::kChildrenOrder, PtrArray());
  PtrArray rows;
  // With the birth date option rows stays empty, and writing it removes the explicit order.
  if (UsesList()) OrderFill(rows, GridRows());
  owner.SetPropertyList(m_target.propertyId, rows);
  if (family) step.DropUnchangedList();
  MarkModified(owner);
  return true;
}

// ---------------------------------------------------------------------------

CSpouseOrderDialog::CSpouseOrderDialog(wxWindow* parent, SpouseOrderTarget target)
    : COrderDialog(parent, kSpouseOrderTemplate, target.rows, target.explicitOrder), m_target(std::move(target)) {
  SetTitle(OrderCaption("ChangeSpouseOrder", "Change Spouse Order"));
  // FillGrid reads m_target to leave out the owner, so Build can run only after the members are
  // initialised, as they are in this body.
  Build("optByPosition", "Use the &position on the diagram", "optByList", "Use the spouse &order from the list below",
        "Select a family and use the buttons to move it before or after the others.");
}

CSpouseOrderDialog::~CSpouseOrderDialog() = default;

void CSpouseOrderDialog::FillGrid() {
  CGrid& grid = Grid()->Grid();
  GridAddColumn(grid, PageText(kSpouseOrderTemplate, "colMate", "Mate").utf8_str(), 200, 0);
  GridAddColumn(grid, PageText(kSpouseOrderTemplate, "colFamily", "Family").utf8_str(), 160, 0);
  GridAddColumn(grid, PageText(kSpouseOrderTemplate, "colChildren", "Children").utf8_str(), 70, 0);
  TextBuffer layout;
  // The stored layout refers to the columns, so it is loaded after they are added.
  if (RegReadPathValue(kSpouseOrderLayoutSetting, layout) && layout.GetLength() > 0) GridLoadLayout(grid, layout);
  for (void* item : Rows()) {
    CZarqObject* family = OrderObjectOf(item);
    std::string mates;
    PtrArray parents;
    if (family) family->GetPropertyList(PF::kParents, parents);
    for (int32_t p = 0; p < parents.GetCount(); ++p) {
      CZarqObject* parent = OrderObjectOf(parents.GetAt(p));
      // The individual whose families are listed is left out, so the cell names the other parents
      // only. If two others remain, they are joined as "A, B".
      if (!parent || parent == m_target.owner) continue;
      if (!mates.empty()) mates += ", ";
      mates += OrderNameOf(parent);
    }
    const std::string name = OrderNameOf(family);
    const std::string count = OrderPropertyText(family, PF::kChildrenCount);
    const char* texts[] = {mates.c_str(), name.c_str(), count.c_str(), nullptr};
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(item));
  }
}

bool CSpouseOrderDialog::Store() {
  TextBuffer layout;
  // The column layout is a setting and not part of the document, so it is written outside the undo
  // step. Cancel never comes here and leaves the stored layout as it was.
  if (Grid()->Grid().SaveLayout(kGridLayoutProgramMask, layout) > 0)
    RegWritePathValueBuffer(kSpouseOrderLayoutSetting, layout);
  if (!m_target.owner) return true;
  CZarqObject& owner = *m_target.owner;
  OrderStep step(owner, GetTitle());
  step.Note(&owner);
  PtrArray rows;
  // As with the children, an empty list is written when the list option is off.
  if (UsesList()) OrderFill(rows, GridRows());
  owner.SetPropertyList(PI::kFamiliesOrder, rows);
  MarkModified(owner);
  return true;
}

// ---------------------------------------------------------------------------

bool ShowChildrenOrderDialog(wxWindow* parent, CZarqObject& object) {
  ChildOrderTarget target = FindChildOrderTarget(object);
  // An object that cannot have such an order gives false without a dialog, the same answer as
  // Cancel.
  if (!target.owner) return false;
  CChildrenOrderDialog dialog(parent, std::move(target));
  return dialog.ShowModal() == wxID_OK;
}

bool ShowSpouseOrderDialog(wxWindow* parent, CZarqObject& individual) {
  SpouseOrderTarget target = FindSpouseOrderTarget(individual);
  if (!target.owner) return false;
  // The rows hold plain pointers, so the listed objects must stay alive while the dialog runs.
  CSpouseOrderDialog dialog(parent, std::move(target));
  return dialog.ShowModal() == wxID_OK;
}
