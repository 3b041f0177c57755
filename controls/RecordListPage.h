#pragma once
// A property page that edits one list property of an object (its sources,
// educations, contacts...): the records in a grid, the current record's
// values in the page's bound controls.
//
// The page works on its own copy of the list. Records that other objects
// also use are replaced in it by copies, so that an edit here changes this
// object's record only; a copy the user leaves unchanged goes back to the
// shared record when the page is applied. New and copied records belong to
// the page until it is applied: then they join the document in one
// undoable insertion, and the object's list becomes the page's list. A page
// closed without applying deletes them, and they leave every list that
// refers back to them.
//
// The page holds records by pointer but uses one only after checking it is
// still one of its own new records or still an object of the document.
//
// The list is taken, and copies and the new record made, when the page is
// built (first shown): a sheet whose list pages are never shown makes and
// frees nothing. Freeing a record that others may name walks the whole
// document; the blank record a page offers, which only the page knows,
// goes without that walk, so leaving a page costs the same in any document.

#include <cstdint>
#include <span>

#include "controls/PropertyBinding.h"
#include "controls/grid/Grid.h"
#include "foundation/containers/PtrArray.h"

class CGridWindow;
class CZarqObject;
class CGlobal;
struct ColumnDef;

class CRecordListPage : public CObjectPropertyPage, public CGridCallback {
 public:
  static constexpr int32_t kGridId = 2042;
  // The page's record buttons.
  static constexpr int32_t kNewButton = 1012;
  static constexpr int32_t kAddButton = 1013;
  static constexpr int32_t kEditButton = 1011;
  static constexpr int32_t kDeleteButton = 1014;
  static constexpr int32_t kCmdEdit = 809;
  static constexpr int32_t kCmdOpenSource = 848;

  CRecordListPage(void* view, CZarqObject& object, uint32_t templateId, int32_t listPropertyId);
  ~CRecordListPage() override;

  // --- the records
  void FillWorkingList();
  void NewRecord();
  // Appends records of the element type the user picks; false when none.
  bool AddExistingRecords();
  // The current record's own sheet; true on OK.
  bool EditCurrentRecord();
  void DeleteCurrentRecord();
  // Writes the page's list into the object; false (the page stays) when a
  // value or a record is refused.
  bool Apply();
  // Makes the record of that row current (saving the page first); false
  // when the page refused to be saved.
  bool SelectRecord(int32_t row);

  const PtrArray& WorkingList() const { return m_working; }
  const PtrArray& CreatedList() const { return m_created; }
  CZarqObject* GetCurrentRecord() const;
  bool RecordsWereCopied() const { return m_copied; }
  int32_t GetElementType() const { return m_elementType; }
  CGridWindow* GetGridWindow() const { return m_grid; }
  bool IsLive(const IRuntimeObject* record) const;

  // --- the grid's callback
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 protected:
  // Creates the grid and the record buttons into the sizer.
  void AddGridAndButtons(wxWindow* parent, class wxSizer& sizer, int gridHeight);
  // The grid's columns (null: the collection's own list).
  virtual const ColumnDef* GridColumns() const { return nullptr; }
  // The controls of the current record.
  virtual void ExchangeRecord(ExchangeContext& context) = 0;
  // A record about to be written into the list: false refuses it (the page
  // has told the user).
  virtual bool ValidateRecord(CZarqObject& record) { (void)record; return true; }
  bool OnInitDialog() override;
  bool OnApply() override { return IsReadOnly() || Apply(); }
  bool OnKillActive() override;
  CZarqObject* GetBoundObject() override { return GetCurrentRecord(); }
  void DoExchange(ExchangeContext& context) override;
  void ShowRows();
  void EnableRecordControls();

 private:
  void OnButton(class wxCommandEvent& event);
  // A cell edited in the grid: the record's property as typed.
  intptr_t CommitCell(GridNotify& notify);
  // The live record of a notification's row (null when it has gone).
  CZarqObject* RecordOf(uintptr_t rowData) const;
  // The definition of a grid column's property among the element's.
  const class CPropertyDef* ColumnDefinition(int32_t columnId) const;
  // Editing starts: an enumeration's combo gets its rows, a date or age
  // its stored text.
  intptr_t PrepareEditor(GridNotify& notify);
  // A row chosen in a cell's drop-down is stored at once.
  intptr_t StoreComboChoice(GridNotify& notify);
  void AddCellMenuItems(GridNotify& notify);
  // A link of a list cell: that element's own sheet.
  void OpenListElement(GridNotify& notify);
  void OpenSourceLink();
  // A record leaves the page: controls bound to it let go.
  void UnbindRecord(IRuntimeObject* record);
  void ForgetCreated(IRuntimeObject* record);
  void DeleteCreated(IRuntimeObject* record);
  // A new record of the page that nothing outside it can name: never given
  // a value (so it names nothing either), not a copy of a shared record and
  // never opened in a sheet of its own.
  bool KnownToPageAlone(IRuntimeObject& record) const;

  CGlobal* m_global;
  int32_t m_listId;
  int32_t m_elementType = 0;
  IRuntimeObject* m_current = nullptr;
  CGridWindow* m_grid = nullptr;
  bool m_copied = false;
  bool m_loaded = false;
  bool m_filled = false;
  PtrArray m_working;
  // Records made or copied on this page, owned by it until applied; for a
  // copy, m_originals holds the shared record at the same index (null for
  // a new record).
  PtrArray m_created;
  PtrArray m_originals;
  // Records of the page opened in a sheet of their own.
  PtrArray m_opened;
};

// A record list page whose current record's controls are bound by a field
// table (the educations and occupations of an individual): each exchange
// binds the table's rows over the current record, then the record's date
// group when the page has one (a start, an end and a duration bound
// together, see BindDateFields).
class CPropertyGridPage : public CRecordListPage {
 public:
  // Controls and properties; all 0: no group.
  struct DateGroup {
    int32_t startControl, startProperty;
    int32_t endControl, endProperty;
    int32_t durationControl, durationProperty;
  };
  CPropertyGridPage(void* view, CZarqObject& object, uint32_t templateId, int32_t listPropertyId,
                    std::span<const FieldBind> fields, const DateGroup& dates = DateGroup{0, 0, 0, 0, 0, 0});

 protected:
  void ExchangeRecord(ExchangeContext& context) override;

 private:
  std::span<const FieldBind> m_fields;
  DateGroup m_dates;
};

