/*
 * Edits a list property of one object as a grid of records beside controls bound to the current
 * record. OnInitDialog fills m_working from the property, with copies in place of shared records;
 * controls, cells and buttons change those records, and Apply writes the list back. m_created owns
 * the records the document does not have yet, and m_originals runs parallel to it: the record a
 * copy was made from, or null for a new one. Selecting another row saves the controls into the old
 * record before the new one is loaded. CPropertyGridPage supplies the exchange from a table of
 * fields.
 */
#include "controls/RecordListPage.h"

#include "controls/DateFields.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/sizer.h>

#include <utility>

#include "controls/Combo.h"
#include "controls/Menus.h"
#include "controls/PickControl.h"
#include "controls/grid/GridCellEditors.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/base/ObjectLists.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/records/SourceCitations.h"
#include "controls/WindowHandle.h"
#include "platform/WindowHandle.h"

namespace {

constexpr int32_t kRowNumberColumnId = -1;
constexpr int32_t kParentProperty = 32;  // places and sources

IRuntimeObject* AsRecord(uintptr_t data) { return reinterpret_cast<IRuntimeObject*>(data); }

// A record that is not a CZarqObject counts as filled, so it is not dropped as blank.
bool IsEmptyRecord(IRuntimeObject& record) {
  auto* object = dynamic_cast<CZarqObject*>(&record);
  return object && object->GetPropertyBool(kPropIsEmptyRecord);
}

// Whether a copy still says what its original says: every stored property
// but the identity. (Their images differ even untouched: the copy has no
// ID, and saving the page writes every value back in the form typed.)
bool SaysTheSame(IRuntimeObject& copy, IRuntimeObject& original) {
  auto* a = dynamic_cast<CZarqObject*>(&copy);
  auto* b = dynamic_cast<CZarqObject*>(&original);
  const CCollection* collection = b ? b->GetCollection() : nullptr;
  // Where nothing can be compared the answer is false, which makes Apply keep the copy as a
  // changed record.
  if (!a || !collection) return false;
  PtrArray definitions;
  collection->ListPersistent(definitions);
  for (void* item : definitions) {
    const int32_t id = static_cast<const CPropertyDef*>(item)->GetId();
    if (id == kPropId || id == kPropZqId) continue;
    if (a->GetPropertyText(id).ToUtf8() != b->GetPropertyText(id).ToUtf8()) return false;
  }
  return true;
}

// The row-number column of a grid set up from the catalogue.
bool IsRowNumberKind(int32_t kind) { return kind == 209 || kind == 213; }

// A number as a key that sorts bytewise in the number's order.
void AppendNumberKey(TextBuffer& out, int64_t number) {
  // Flipping the sign bit moves negative numbers below the positive ones in unsigned order: -1
  // becomes 7FFFFFFFFFFFFFFF, 0 becomes 8000000000000000 and 1 becomes 8000000000000001. The fixed
  // width of 16 digits, with 0-9 before A-F, makes byte order equal to number order.
  const uint64_t biased = static_cast<uint64_t>(number) ^ (uint64_t{1} << 63);
  char hex[17];
  for (int i = 15; i >= 0; --i) hex[15 - i] = "0123456789ABCDEF"[(biased >> (i * 4)) & 0xF];
  hex[16] = 0;
  out.Append(hex, 16);
}

// The sort key of a record's value: dates and ages in the order of time,
// enumerations in the order of their table, numbers and pairs by value. An
// empty value gives the empty key (sorted last).
void MakeSortKey(CZarqObject& record, const CPropertyDef* definition, int32_t id, TextBuffer& out) {
  if (!definition) return;
  PropertyValue value;
  record.GetProperty(id, value, 0);
  if (value.IsEmpty()) return;
  switch (definition->GetValueType()) {
    case kValueDate:
    case kValueAge: {
      DateValue date;
      // A value gives either a whole DateValue or its encoded bytes. Bytes that do not decode
      // leave the key empty, so the row sorts with the empty ones.
      if (const DateValue* full = value.GetDateValue()) date = *full;
      else if (const char* bytes = value.GetDateData(); bytes && *bytes && date.Decode(bytes) <= 0) return;
      GridDateSortKey(date, out);
      return;
    }
    case kValueEnumeration: AppendNumberKey(out, record.GetPropertyIndex(id)); return;
    case kValueBoolean: AppendNumberKey(out, value.IsTrue() ? 1 : 0); return;
    case kValuePoint:
    case kValueDimension:
    case kValueRectangle: {
      RECT r{};
      POINT p{};
      // A rectangle is tried first, then a pair. Each number takes sixteen characters, so the
      // joined key compares by left, then top, right and bottom, or for a pair by x and then y.
      if (value.ToRect(r) == kPropOk) {
        for (int64_t n : {int64_t{r.left}, int64_t{r.top}, int64_t{r.right}, int64_t{r.bottom}}) AppendNumberKey(out, n);
      } else if (value.ToPair(p) == kPropOk) {
        AppendNumberKey(out, p.x);
        AppendNumberKey(out, p.y);
      }
      return;
    }
    default: {
      int32_t number = 0;
      // A value that does not convert to an integer leaves the key empty.
      if (value.ToInteger(number) == kPropOk) AppendNumberKey(out, number);
      return;
    }
  }
}

}  // namespace

CRecordListPage::CRecordListPage(void* view, CZarqObject& object, uint32_t templateId, int32_t listPropertyId)
    : CObjectPropertyPage(view, object, templateId), m_global(object.GetOwnerDocument()), m_listId(listPropertyId) {
  const CCollection* collection = object.GetCollection();
  const CPropertyDef* definition = collection ? collection->GetDefinition(listPropertyId) : nullptr;
  // Only the low ten bits of the referenced kind are the element type, so 0x405 gives 5. The type
  // is 0 when the property has no definition, and NewRecord then makes nothing.
  m_elementType = definition ? (definition->GetReferencedKind() & 0x3FF) : 0;
}

CRecordListPage::~CRecordListPage() {
  // The grid's callback is this page; it is cut first so that no notice reaches a page that is
  // being destroyed.
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
  // Records never applied go with the page, and nothing keeps pointing at
  // them.
  PtrArray created;
  created.Append(m_created);
  PtrArray named;
  for (void* item : created)
    if (!KnownToPageAlone(*static_cast<IRuntimeObject*>(item))) named.Add(item);
  // KnownToPageAlone reads both lists, so they are emptied only after the loop above has asked it.
  // From here the local list owns the records.
  m_created.RemoveAll();
  m_originals.RemoveAll();
  // The records are announced before the deletes, while their pointers are still good, and in one
  // call for the whole group.
  if (m_global && !named.IsEmpty()) m_global->ObjectsFreed(named);
  for (void* item : created) {
    auto* record = static_cast<IRuntimeObject*>(item);
    UnbindRecord(record);
    if (m_global) m_global->History().Forget(record);
    delete record;
  }
}

// Looks for the pointer in the lists and never reads through it, so it may be asked about a record
// that has already been deleted. Callers rely on this and ask before they cast or read. Without a
// document, the created and working lists are all there is to search.
bool CRecordListPage::IsLive(const IRuntimeObject* record) const {
  if (!record) return false;
  void* item = const_cast<IRuntimeObject*>(record);
  if (m_created.Find(item) >= 0) return true;
  if (!m_global) return m_working.Find(item) >= 0;
  return m_global->OtherObjects().Find(item) >= 0 || m_global->DrawnObjects().Find(item) >= 0;
}

// The check comes before the cast because dynamic_cast reads the object, which a stale m_current
// would not survive.
CZarqObject* CRecordListPage::GetCurrentRecord() const {
  return IsLive(m_current) ? dynamic_cast<CZarqObject*>(m_current) : nullptr;
}

void CRecordListPage::FillWorkingList() {
  m_working.RemoveAll();
  GetObject().GetPropertyList(m_listId, m_working);
  // Records that no longer belong to the document are not shown.
  for (int32_t i = m_working.GetCount(); i-- > 0;)
    if (m_global && !IsLive(static_cast<IRuntimeObject*>(m_working.GetAt(i)))) m_working.RemoveAt(i);
  m_copied = false;
  // Records of other kinds than pictures are edited as copies when they are shared.
  // CopySharedRecords replaces entries of m_working in place, so a snapshot compared position by
  // position finds them: if A, B becomes A, B2, then B2 goes into m_created and B into m_originals
  // at the same index.
  if (m_elementType != kTypePicture) {
    PtrArray before;
    before.Append(m_working);
    PtrArray copies;
    if (CopySharedRecords(m_working, copies) > 0) {
      m_copied = true;
      for (int32_t i = 0; i < m_working.GetCount(); ++i) {
        void* now = m_working.GetAt(i);
        if (now == before.GetAt(i)) continue;
        if (auto* copy = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(now))) copy->SetOwnerDocument(m_global);
        m_created.Add(now);
        m_originals.Add(before.GetAt(i));
      }
    }
  }
  m_current = m_working.IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(m_working.GetAt(0));
  // An empty list gets a blank record, so the controls have something to bind to. Apply drops it
  // again if it stays empty.
  if (!m_current) NewRecord();
}

void CRecordListPage::NewRecord() {
  // A current record that is still blank is used as it is, so asking repeatedly does not pile up
  // blank rows.
  if (CZarqObject* current = GetCurrentRecord(); current && IsEmptyRecord(*current)) return;
  IArchiveObject* made = m_elementType ? CreateObjectByType(m_elementType) : nullptr;
  auto* record = dynamic_cast<CZarqObject*>(made);
  // An object of another class cannot be edited here and is freed at once. Deleting null is
  // harmless when nothing was made.
  if (!record) {
    delete made;
    return;
  }
  record->SetOwnerDocument(m_global);
  // Both lists grow together to keep their indexes in step; the null original marks the record as
  // new rather than a copy.
  m_created.Add(record);
  m_originals.Add(nullptr);
  m_working.Add(record);
  m_current = record;
}

// Takes the record out of both parallel lists without deleting it, so the caller becomes its
// owner. A record the page did not create is ignored.
void CRecordListPage::ForgetCreated(IRuntimeObject* record) {
  const int32_t at = m_created.Find(record);
  if (at < 0) return;
  m_created.RemoveAt(at);
  m_originals.RemoveAt(at);
}

// True for a record made here that is no copy, was never opened in a sheet of its own and is still
// blank. The callers use the answer to leave out the ObjectsFreed call for such a record.
bool CRecordListPage::KnownToPageAlone(IRuntimeObject& record) const {
  const int32_t at = m_created.Find(&record);
  return at >= 0 && !m_originals.GetAt(at) && m_opened.Find(&record) < 0 && IsEmptyRecord(record);
}

// Frees a record the page owns, after everything known to point at it has let go. Entries in
// m_working and the m_current pointer are left to the caller.
void CRecordListPage::DeleteCreated(IRuntimeObject* record) {
  // This has to be asked first, because the next two lines remove the entries it looks at.
  const bool alone = KnownToPageAlone(*record);
  ForgetCreated(record);
  m_opened.Remove(record);
  UnbindRecord(record);
  // Other new records of the page that name it as their parent let go.
  if (m_elementType == kTypePlace || m_elementType == kTypeSourceCitation) {
    for (void* item : m_created) {
      auto* other = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
      if (other && other->GetPropertyObject(kParentProperty) == record) {
        PropertyValue none;
        none.SetObject(nullptr);
        other->SetProperty(kParentProperty, none, 0);
      }
    }
  }
  PtrArray one;
  one.Add(record);
  if (m_global) {
    // ObjectsFreed and the history's Forget both take the pointer, so they come before the delete.
    if (!alone) m_global->ObjectsFreed(one);
    m_global->History().Forget(record);
  }
  delete record;
}

bool CRecordListPage::AddExistingRecords() {
  // The controls are saved before the choice, since the LoadData further down would overwrite text
  // not yet stored. A refused value ends the command before the dialog opens.
  if (!m_global || IsReadOnly() || !SaveData()) return false;
  PtrArray chosen;
  if (!PickObjects(this, *m_global, m_elementType, m_working, chosen)) return false;
  // A blank current record gives way to the chosen ones instead of staying as an empty row beside
  // them. It is deleted only when the page created it.
  if (CZarqObject* current = GetCurrentRecord(); current && IsEmptyRecord(*current)) {
    m_working.Remove(current);
    if (m_created.Find(current) >= 0) DeleteCreated(current);
  }
  // A record that is already in the list is not added twice.
  for (void* item : chosen)
    if (m_working.Find(item) < 0) m_working.Add(item);
  m_current = chosen.IsEmpty() ? m_current : static_cast<IRuntimeObject*>(chosen.GetAt(0));
  LoadData();
  ShowRows();
  if (m_grid) m_grid->SetFocus();
  return true;
}

bool CRecordListPage::EditCurrentRecord() {
  CZarqObject* current = GetCurrentRecord();
  // Saving first lets the record's own sheet start from what the user has typed here.
  if (!current || !SaveData()) return false;
  // Once a sheet has shown the record, other objects may have come to refer to it.
  // KnownToPageAlone is false from then on, and a later deletion is announced.
  if (m_created.Find(current) >= 0) m_opened.AddUnique(current);
  int32_t changed = 0;
  const bool ok = current->EditPropertiesAll(changed) == kSheetOk;
  if (ok) {
    LoadData();
    ShowRows();
  }
  return ok;
}

// Removes the record from the list; only one the page created is deleted as well, while a record
// of the document stays there. The controls are not saved first, since their text belongs to the
// record that goes.
void CRecordListPage::DeleteCurrentRecord() {
  if (IsReadOnly() || !m_current) return;
  const int32_t at = m_working.Find(m_current);
  if (at >= 0) m_working.RemoveAt(at);
  if (m_created.Find(m_current) >= 0) DeleteCreated(m_current);
  m_current = nullptr;
  // The record that moved up into the freed position becomes current, otherwise the first one.
  // Removing B from A, B, C selects C; removing C from the same list selects A.
  if (at >= 0 && at < m_working.GetCount()) m_current = static_cast<IRuntimeObject*>(m_working.GetAt(at));
  else if (!m_working.IsEmpty()) m_current = static_cast<IRuntimeObject*>(m_working.GetAt(0));
  else NewRecord();
  LoadData();
  ShowRows();
}

// Stores the controls, drops dead and blank records, validates the rest, gives unchanged copies
// back and then sets the list property. It can fail only before the property is set; blank records
// already dropped by then stay dropped.
bool CRecordListPage::Apply() {
  if (IsReadOnly()) return true;
  if (!SaveData()) return false;
  for (int32_t i = 0; i < m_working.GetCount();) {
    auto* record = static_cast<IRuntimeObject*>(m_working.GetAt(i));
    // IsLive is asked first so that IsEmptyRecord never reads a deleted record. The index stays
    // put after a removal, because the next record has moved into its place.
    if (!IsLive(record) || IsEmptyRecord(*record)) {
      m_working.RemoveAt(i);
      if (m_created.Find(record) >= 0) DeleteCreated(record);
      if (m_current == record) m_current = nullptr;
      continue;
    }
    record->ReleaseReferences();
    if (auto* object = dynamic_cast<CZarqObject*>(record); object && !ValidateRecord(*object)) {
      // The record that failed is made current and shown, so the user sees the values that need
      // changing.
      m_current = record;
      LoadData();
      ShowRows();
      return false;
    }
    ++i;
  }
  // A copy the user left as it was goes back to the shared record.
  for (int32_t i = m_created.GetCount(); i-- > 0;) {
    // The loop runs from the end because DeleteCreated removes entries from both lists. An
    // original deleted in the meantime is not restored; its copy stays in the list.
    auto* copy = static_cast<IRuntimeObject*>(m_created.GetAt(i));
    auto* original = static_cast<IRuntimeObject*>(m_originals.GetAt(i));
    if (!original || !IsLive(original) || !SaysTheSame(*copy, *original)) continue;
    const int32_t at = m_working.Find(copy);
    // The original takes the copy's position, so the order of the list does not change.
    if (at >= 0) m_working.GetItems()[at] = original;
    if (m_current == copy) m_current = original;
    DeleteCreated(copy);
  }
  NoteObjectChange(&GetObject());
  GetObject().SetPropertyList(m_listId, m_working);
  // The new records pass to the document here. Both lists are emptied, since otherwise the
  // destructor or a later removal would delete records the document now holds.
  if (!m_created.IsEmpty()) {
    PtrArray inserted;
    inserted.Append(m_created);
    m_created.RemoveAll();
    m_originals.RemoveAll();
    if (m_global) m_global->RecordInsertedObjects(inserted, nullptr);
  }
  m_copied = false;
  // The current record may have been dropped as blank above. The blank one made here belongs to
  // the page again, and the next Apply drops it unless it is filled.
  if (!m_current) {
    if (!m_working.IsEmpty()) m_current = static_cast<IRuntimeObject*>(m_working.GetAt(0));
    else NewRecord();
  }
  return true;
}

bool CRecordListPage::OnKillActive() {
  // An open cell editor is committed before Apply, or the text in it would miss the save.
  if (m_grid && m_grid->Grid().IsEditing()) m_grid->Grid().EndEdit(kGridEndCommit, false);
  if (!Apply()) return false;
  if (m_grid && m_elementType) GridSaveCollectionLayout(m_grid->Grid(), m_elementType, true);
  ShowRows();
  return true;
}

bool CRecordListPage::SelectRecord(int32_t row) {
  if (!m_grid) return false;
  auto* record = AsRecord(m_grid->Grid().GetRowData(row));
  // A dead row or the row already shown needs no exchange, and the answer true means only that
  // nothing was refused.
  if (!IsLive(record) || record == m_current) return true;
  // The save has to run while m_current is still the old record, because the exchange binds
  // whatever record is current. When it is refused, the grid's selection goes back to the old
  // record, whose controls still hold the refused text.
  if (!SaveData()) {
    m_grid->Grid().SelectRowByData([](uintptr_t a, uintptr_t b) { return a == b; },
                                   reinterpret_cast<uintptr_t>(m_current));
    return false;
  }
  m_current = record;
  LoadData();
  m_grid->Grid().SelectRowByData([](uintptr_t a, uintptr_t b) { return a == b; }, reinterpret_cast<uintptr_t>(record));
  m_grid->Refresh();
  return true;
}

void CRecordListPage::DoExchange(ExchangeContext& context) {
  // Without a live current record no control is bound, and the exchange still counts as finished.
  if (GetCurrentRecord()) ExchangeRecord(context);
  if (!context.IsSaving() && m_grid) m_grid->Grid().RepaintRow(-1);
  if (context.IsSaving() && m_grid) m_grid->Refresh();
}

void CRecordListPage::AddGridAndButtons(wxWindow* parent, wxSizer& sizer, int gridHeight) {
  m_grid = new CGridWindow(parent, kGridId, 0, nullptr, wxDefaultPosition, wxSize(-1, gridHeight));
  sizer.Add(m_grid, 1, wxEXPAND | wxALL, 4);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(parent, kNewButton, "&New"), 0, wxRIGHT, 4);
  buttons->Add(new wxButton(parent, kAddButton, "&Add..."), 0, wxRIGHT, 4);
  buttons->Add(new wxButton(parent, kEditButton, "&Properties..."), 0, wxRIGHT, 4);
  buttons->Add(new wxButton(parent, kDeleteButton, "&Remove"), 0, wxRIGHT, 4);
  sizer.Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
  // One handler serves the whole id range from kEditButton to kDeleteButton, so the New and Add
  // ids have to lie within it to be heard.
  parent->Bind(wxEVT_BUTTON, &CRecordListPage::OnButton, this, kEditButton, kDeleteButton);
}

bool CRecordListPage::OnInitDialog() {
  // Filling happens once per page. A second fill would replace m_working and lose the user's
  // additions and removals. It comes before the base class's OnInitDialog so that a current record
  // exists by then.
  if (!m_filled) {
    m_filled = true;
    FillWorkingList();
  }
  if (m_grid && !m_loaded) {
    m_loaded = true;
    CGrid& grid = m_grid->Grid();
    grid.SetStyle(0x10000000, 0x10000000);
    grid.SetCallback(this);
    // The document's own collection for the type is preferred; the static one serves when there is
    // no document or it has none.
    const CCollection* collection = m_global ? m_global->GetCollection(m_elementType) : nullptr;
    if (!collection) collection = CCollectionSet::Static().GetCollection(m_elementType);
    if (ICatalogueWindows* windows = GetCatalogueWindows(); windows && collection)
      windows->SetupGrid(const_cast<CCollection&>(*collection), ToHandle(m_grid), nullptr, GridColumns(),
                         kGridNoPermanentName);
    // The saved layout is restored after SetupGrid, since it applies to the columns made there.
    if (m_elementType) GridRestoreCollectionLayout(grid, m_elementType, true);
  }
  CObjectPropertyPage::OnInitDialog();
  ShowRows();
  EnableRecordControls();
  return true;
}

// Rebuilds the rows from m_working with each record's address as its row data. Dead records are
// left out of the rows but stay in m_working until Apply removes them. The selection is matched by
// address, so it follows the record when rows move.
void CRecordListPage::ShowRows() {
  if (!m_grid) return;
  std::vector<uintptr_t> rows;
  for (void* item : m_working)
    if (IsLive(static_cast<IRuntimeObject*>(item))) rows.push_back(reinterpret_cast<uintptr_t>(item));
  CGrid& grid = m_grid->Grid();
  GridSetCallbackRows(grid, rows);
  grid.SelectRowByData([](uintptr_t a, uintptr_t b) { return a == b; }, reinterpret_cast<uintptr_t>(m_current));
  m_grid->Refresh();
}

void CRecordListPage::EnableRecordControls() {
  const bool edit = !IsReadOnly();
  // The Properties button is not in this list, so records can still be opened on a read-only page.
  for (int32_t id : {kNewButton, kAddButton, kDeleteButton}) EnableItem(id, edit);
}

void CRecordListPage::OnButton(wxCommandEvent& event) {
  switch (FromWxId(event.GetId())) {
    case kNewButton:
      // A refused value keeps the user on the current record, and no new one is made.
      if (SaveData()) {
        NewRecord();
        LoadData();
        ShowRows();
      }
      break;
    case kAddButton: AddExistingRecords(); break;
    case kEditButton: EditCurrentRecord(); break;
    case kDeleteButton: DeleteCurrentRecord(); break;
    default: event.Skip(); break;
  }
}

// Stores a cell's typed text in its record. The result -1 refuses the commit; otherwise the grid
// is told that the row changed.
intptr_t CRecordListPage::CommitCell(GridNotify& notify) {
  auto* record = IsLive(AsRecord(notify.rowData)) ? dynamic_cast<CZarqObject*>(AsRecord(notify.rowData)) : nullptr;
  // Column ids of 0 and below, such as the row number's -1, are not properties and take no edits.
  if (!record || IsReadOnly() || notify.columnId <= 0 || !notify.editor) return -1;
  TextBuffer packed;
  AppendPackedWide(packed, notify.editor->GetText().c_str());
  PropertyValue value;
  value.SetText(GetPacked(packed));
  NoteObjectChange(record);
  const uint32_t result = record->SetProperty(notify.columnId, value, kPropFlagTyped);
  if (result != kPropOk) {
    // The object told the user already, or the grid's refusal tells them:
    // the editor keeps what they typed.
    if (!(result & kResultReported)) wxBell();
    return -1;
  }
  // The controls show the same record, so they are loaded again; otherwise the next save would
  // write their old text over the new value.
  if (record == GetCurrentRecord()) LoadData();
  RedrawObject();
  return kGridEditRowChanged;
}

void CRecordListPage::GetCellData(int32_t code, GridCellContext& cell) {
  if (!cell.row || !cell.column) return;
  CZarqObject* object = RecordOf(cell.row->data);
  if (!object) return;
  if (code == kGridCellDataSortKey) {
    // An empty key is still an answer: the cell is marked answered even when MakeSortKey adds
    // nothing.
    cell.text.Clear();
    MakeSortKey(*object, ColumnDefinition(cell.column->id), cell.column->id, cell.text);
    cell.answered = true;
    return;
  }
  if (code != kGridCellDataText) return;
  cell.text.Clear();
  // The number comes from the row's index and not from the record, so index 0 shows 1 whatever the
  // sort order.
  if (cell.column->id == kRowNumberColumnId || IsRowNumberKind(cell.column->value2)) {
    AppendPacked8Bit(cell.text, std::to_string(cell.rowIndex + 1).c_str());
  } else {
    const PropertyText text = object->GetPropertyText(cell.column->id);
    AppendPacked(cell.text, text.GetOrEmpty());
  }
  cell.answered = true;
}

intptr_t CRecordListPage::OnNotify(GridNotify& notify) {
  switch (notify.code) {
    case GN_CURCELLCHANGED:
      // A negative index means that no row is current, and the record shown stays.
      if (notify.rowIndex >= 0) SelectRecord(notify.rowIndex);
      return 0;
    case GN_DBLCLICK:
    case GN_ENTERREADONLY:
      EditCurrentRecord();
      return 0;
    case GN_CREATENEWROW:
      NewRecord();
      ShowRows();
      return 0;
    case GN_CELLMENU: AddCellMenuItems(notify); return notify.result;
    case GN_COMMAND:
      // The grid hands on the commands it does not run itself.
      if (notify.argB == kGridCmdRemove) DeleteCurrentRecord();
      else if (notify.argB == kCmdEdit) EditCurrentRecord();
      else if (notify.argB == kCmdOpenSource) OpenSourceLink();
      else return notify.result;
      return 0;
    case GN_BEFORESORT: {
      // Values whose text does not sort as they do (numbers, dates, ages,
      // enumerations) sort by keys the page makes.
      const CPropertyDef* definition = ColumnDefinition(notify.columnId);
      // The comparison relies on the value types from kValueBoolean to kValueEnumeration being
      // numbered without a gap that matters here. List columns keep the grid's own way of sorting.
      if (definition && !definition->IsList() && definition->GetValueType() >= kValueBoolean &&
          definition->GetValueType() <= kValueEnumeration)
        notify.argB = kGridSortKeyCallback;
      return notify.result;
    }
    case GN_EDITORCREATED: return PrepareEditor(notify);
    case GN_DROPDOWNSELCHANGE: return StoreComboChoice(notify);
    case GN_LINKCLICKED: OpenListElement(notify); return 0;
    case GN_ROWDELETED: DeleteCurrentRecord(); return 0;
    case GN_ENDEDITCOMMIT: return CommitCell(notify);
    case GN_CHECKCLICKED: {
      CZarqObject* record = RecordOf(notify.rowData);
      if (!record || IsReadOnly() || notify.columnId <= 0) return 0;
      // The change is noted before the value is set, in the same order as for a typed cell, and
      // the controls are reloaded when they show this record.
      NoteObjectChange(record);
      record->SetPropertyBool(notify.columnId, notify.argA != 0);
      if (record == GetCurrentRecord()) LoadData();
      RedrawObject();
      return 0;
    }
    // Everything else gets the grid's own answer.
    default: return notify.result;
  }
}

// A row can still carry the address of a deleted record until ShowRows runs again, so the number
// is used as an object only after IsLive has found it.
CZarqObject* CRecordListPage::RecordOf(uintptr_t rowData) const {
  IRuntimeObject* record = AsRecord(rowData);
  return IsLive(record) ? dynamic_cast<CZarqObject*>(record) : nullptr;
}

const CPropertyDef* CRecordListPage::ColumnDefinition(int32_t columnId) const {
  // The row-number column and a page without an element type have no definition, and callers take
  // null as a column without a property.
  if (columnId <= 0 || !m_elementType) return nullptr;
  const CCollection* collection = m_global ? m_global->GetCollection(m_elementType) : nullptr;
  if (!collection) collection = CCollectionSet::Static().GetCollection(m_elementType);
  return collection ? collection->GetDefinition(columnId) : nullptr;
}

intptr_t CRecordListPage::PrepareEditor(GridNotify& notify) {
  CZarqObject* record = RecordOf(notify.rowData);
  const CPropertyDef* definition = ColumnDefinition(notify.columnId);
  if (!record || !definition || !notify.editor) return notify.result;
  switch (definition->GetValueType()) {
    case kValueEnumeration:
      if (auto* combo = dynamic_cast<CGridComboEditor*>(notify.editor); combo && combo->Control()) {
        CComboBase& control = *combo->Control();
        // The list is filled only when it is empty, so items the editor already has are not added
        // again.
        if (control.GetCount() == 0)
          if (const EnumEntry* table = definition->GetEnumTable())
            FillComboFromEnumWithOption(ToHandle(&control), table, -1, 0);
        PropertyValue value;
        record->GetProperty(notify.columnId, value, 0);
        // The items are matched by their data, which are the enumeration's values, and not by
        // their position in the list.
        const int32_t current = record->GetEnumValue(value, notify.columnId);
        for (int32_t i = 0; i < control.GetCount(); ++i)
          if (static_cast<int32_t>(control.GetItemData(i)) == current) control.SetCurSel(i);
      }
      break;
    case kValueDate:
    case kValueAge: {
      // The date as stored, not as worked out from other dates: what the
      // user edits is what the record keeps.
      PropertyValue value;
      record->GetProperty(notify.columnId, value, kPropFlagStorage);
      // A computed value opens an empty editor, so that committing does not turn a worked-out date
      // into a stored one.
      const PropertyText text = value.IsComputed() ? PropertyText() : value.ToText();
      const std::u16string wide = text.ToWide();
      notify.editor->SetText(wide);
      // The whole text is selected, so typing replaces it.
      notify.editor->SetSelection(0, static_cast<int32_t>(wide.size()));
      break;
    }
    default: break;
  }
  return notify.result;
}

intptr_t CRecordListPage::StoreComboChoice(GridNotify& notify) {
  CZarqObject* record = RecordOf(notify.rowData);
  const CPropertyDef* definition = ColumnDefinition(notify.columnId);
  // The grid tells a change of the list without its editor: it is the one open.
  CGridCellEditor* open = notify.editor ? notify.editor : (m_grid ? m_grid->Grid().GetEditor() : nullptr);
  auto* combo = dynamic_cast<CGridComboEditor*>(open);
  if (!record || IsReadOnly() || !definition || definition->GetValueType() != kValueEnumeration || !combo ||
      !combo->Control())
    return 0;
  const int32_t at = combo->Control()->GetCurSel();
  // No item is selected, so there is nothing to store.
  if (at < 0) return 0;
  NoteObjectChange(record);
  // What is stored is the item's data and not its row: choosing the third item with data 7 passes
  // 7.
  if (record->SetPropertyEnumIndex(notify.columnId, static_cast<int32_t>(combo->Control()->GetItemData(at))) != kPropOk)
    return 0;
  if (record == GetCurrentRecord()) LoadData();
  // Bit 0 of the notice asks for no redraw.
  if (!(notify.argA & 1)) RedrawObject();
  return 0;
}

void CRecordListPage::AddCellMenuItems(GridNotify& notify) {
  if (!IsReadOnly()) notify.result |= kGridMenuRemove;
  auto* menu = reinterpret_cast<wxMenu*>(notify.argA);
  CZarqObject* record = RecordOf(notify.rowData);
  // The type code is checked before the static_cast below, which does no check of its own.
  if (!menu || !record || record->GetTypeCode() != kTypeSourceCitation) return;
  const std::u16string link = static_cast<CSourceCitation*>(record)->GetUrl();
  // The link's ampersands are its own, not access keys.
  std::u16string shown;
  // A link ending in a=1&b=2 is shown through the menu text a=1&&b=2.
  for (char16_t c : link) {
    shown += c;
    if (c == u'&') shown += u'&';
  }
  const char* text = GetMenuItemText("SourceOpenUrl0");
  std::u16string wide = Utf8ToU16(text && *text ? text : "&Open URL {0}");
  // A menu text without the placeholder is used as it stands, without the link.
  if (const size_t at = wide.find(u"{0}"); at != std::u16string::npos) wide.replace(at, 3, shown);
  InsertMenuItemEx(*menu, 0, 0, u"");
  wxMenuItem* item = InsertMenuItemEx(*menu, 0, kCmdOpenSource, wide);
  // A source without a link still shows the command, but disabled.
  if (item && link.empty()) item->Enable(false);
  TrimMenuSeparators(*menu);
}

void CRecordListPage::OpenSourceLink() {
  CZarqObject* record = GetCurrentRecord();
  if (record && record->GetTypeCode() == kTypeSourceCitation) static_cast<CSourceCitation*>(record)->OpenUrl();
}

void CRecordListPage::OpenListElement(GridNotify& notify) {
  CZarqObject* record = RecordOf(notify.rowData);
  const CPropertyDef* definition = ColumnDefinition(notify.columnId);
  if (!record || !definition || !definition->IsList() || notify.argA < 0) return;
  PtrArray list;
  record->GetPropertyList(notify.columnId, list);
  // The page's own object is where the user is already.
  list.Remove(&GetObject());
  // The index is applied after the page's own object has been removed: with X, the page's object
  // and Y in the list, index 1 opens Y.
  if (notify.argA >= list.GetCount()) return;
  auto* element = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(list.GetAt(static_cast<int32_t>(notify.argA))));
  // An element that is not in the document is not opened. Without a document this check is left
  // out.
  if (!element || (m_global && !IsObjectInDocument(*m_global, element))) return;
  element->ShowProperties(0, GetSheet(), nullptr);
  // The element's sheet may have changed or deleted records shown here, so the rows are built
  // again.
  ShowRows();
}

// An open pick control bound to the record would keep its address after the delete, so each one is
// unbound first.
void CRecordListPage::UnbindRecord(IRuntimeObject* record) {
  for (CPickControl* picker : CPickControl::OpenControls())
    if (picker->GetBoundObject() == record) picker->BindProperty(nullptr, 0);
}

// ---------------------------------------------------------------------------
// CPropertyGridPage

CPropertyGridPage::CPropertyGridPage(void* view, CZarqObject& object, uint32_t templateId, int32_t listPropertyId,
                                     std::span<const FieldBind> fields, const DateGroup& dates)
    : CRecordListPage(view, object, templateId, listPropertyId), m_fields(fields), m_dates(dates) {}

// The leading colons are needed, because the member BindFields of the base class hides the free
// function that takes the context and the record. The rows are a span the page does not own, so
// the table has to outlive the page.
void CPropertyGridPage::ExchangeRecord(ExchangeContext& context) {
  CZarqObject* record = GetCurrentRecord();
  if (!record) return;
  ::BindFields(context, *record, *this, m_fields);
  // A page without a date group leaves startControl at 0. Dates come after the table's rows, so a
  // refusal in the table is met first.
  if (m_dates.startControl)
    BindDateFields(context, *record, *this, m_dates.startControl, m_dates.startProperty, m_dates.endControl,
                   m_dates.endProperty, m_dates.durationControl, m_dates.durationProperty);
}

