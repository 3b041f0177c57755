#pragma once
// The undo and redo history of one document.
//
// Every edit runs inside a transaction: BeginTransaction, the changes,
// EndTransaction (commit) or CancelTransaction. Only the outermost begin
// and close count; inner ones only count the nesting. A committed
// transaction is one undo step (a group of actions with one number),
// however many objects it touched.
//
// Property changes are not recorded one by one. Every object keeps an image
// of itself in the archive's memory form (its snapshot); when a transaction
// closes, each changed object is imaged again, and one that differs from its
// snapshot yields a change record holding the other image. Undo and redo
// swap the object's state with that image, so one record serves both.
//
// Which objects to image at the close: the objects the transaction was told
// about (NoteChange, or NoteObjectChange from code that does not hold the
// history), the objects of the document when MarkAllChanged was called, or
// every object in full-scan mode. Closing a transaction therefore costs the
// objects that changed, not the document. Edit code tells the history about
// an object before changing it (a first image is taken then when the
// object has none); telling it afterwards works as long as the object
// already has its snapshot. Verify mode images every object at the close
// anyway and counts (and records) the changes nobody told about: tests run
// with it.
//
// Insertions and deletions are actions of their own that own the objects
// while those are out of the document: an undone insertion dropped from the
// redo tail, or a done deletion dropped by Clear, destroys its objects.
//
// The history decides the modified flag: the document is modified exactly
// while the position differs from the position of the last save (-1 when a
// commit dropped the saved state from the redo tail).
//
// The history lives on the user-interface thread and locks nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/base/RuntimeObject.h"
#include "document/editing/ObjectStore.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/FormatArgs.h"

// Type codes of the actions.
enum : int32_t {
  kTypeUndoDescription = 306,
  kTypeUndoInsert = 307,
  kTypeUndoDelete = 308,
  kTypeUndoPropertyChanges = 309,
  kTypeUndoListSwap = 310,
};

// The commands whose state UpdateUndoRedoCommand gives.
inline constexpr uint32_t kCommandUndo = 57643;
inline constexpr uint32_t kCommandRedo = 57644;
// The longest formatted description, in UTF-16 units.
inline constexpr size_t kUndoDescriptionMax = 200;

// Flags of EndTransactionEx.
inline constexpr uint32_t kEndCancel = 1;
inline constexpr uint32_t kEndNoRefresh = 2;

// One recorded action. Undo and Redo append the objects they touched to
// `affected`; DiscardDone and DiscardUndone run when the action leaves the
// history while done or undone (the actions that own objects free them).
class UndoAction : public IRuntimeObject {
 public:
  IRuntimeObject* QueryKind(int32_t kind) override;
  virtual void Undo(IUndoView* view, PtrArray& affected);
  virtual void Redo(IUndoView* view, PtrArray& affected);
  virtual void DiscardDone();
  virtual void DiscardUndone();

  uint32_t GetGroup() const noexcept { return m_group; }
  void SetGroup(uint32_t group) noexcept { m_group = group; }

 private:
  uint32_t m_group = 0;
};

class UndoDescription final : public UndoAction {
 public:
  UndoDescription(std::u16string text, intptr_t callerValue) : m_text(std::move(text)), m_callerValue(callerValue) {}
  int32_t GetTypeCode() const override { return kTypeUndoDescription; }
  const std::u16string& GetText() const noexcept { return m_text; }
  intptr_t GetCallerValue() const noexcept { return m_callerValue; }

 private:
  std::u16string m_text;
  intptr_t m_callerValue;
};

// Insertions and deletions: the store and the objects.
class UndoObjectList : public UndoAction {
 public:
  UndoObjectList(IObjectStore* store, const PtrArray& objects);
  const PtrArray& GetObjects() const noexcept { return m_objects; }

 protected:
  void AddObjects(PtrArray& affected);
  void RemoveObjects(IUndoView* view, PtrArray& affected);
  void DeleteObjects();

 private:
  IObjectStore* m_store;
  PtrArray m_objects;
};

class UndoInsert final : public UndoObjectList {
 public:
  using UndoObjectList::UndoObjectList;
  int32_t GetTypeCode() const override { return kTypeUndoInsert; }
  void Undo(IUndoView* view, PtrArray& affected) override { RemoveObjects(view, affected); }
  void Redo(IUndoView*, PtrArray& affected) override { AddObjects(affected); }
  void DiscardUndone() override { DeleteObjects(); }
};

class UndoDelete final : public UndoObjectList {
 public:
  using UndoObjectList::UndoObjectList;
  int32_t GetTypeCode() const override { return kTypeUndoDelete; }
  void Undo(IUndoView*, PtrArray& affected) override { AddObjects(affected); }
  void Redo(IUndoView* view, PtrArray& affected) override { RemoveObjects(view, affected); }
  void DiscardDone() override { DeleteObjects(); }
};

// One changed object and its other image.
struct UndoChangeRecord {
  IRuntimeObject* object;
  SnapshotBytes image;
};

class UndoPropertyChanges final : public UndoAction {
 public:
  explicit UndoPropertyChanges(std::vector<UndoChangeRecord> records) : m_records(std::move(records)) {}
  int32_t GetTypeCode() const override { return kTypeUndoPropertyChanges; }
  void Undo(IUndoView* view, PtrArray& affected) override { Swap(affected); (void)view; }
  void Redo(IUndoView* view, PtrArray& affected) override { Swap(affected); (void)view; }
  const std::vector<UndoChangeRecord>& GetRecords() const noexcept { return m_records; }

 private:
  void Swap(PtrArray& affected);
  std::vector<UndoChangeRecord> m_records;
};

// A list's earlier contents. The list must live as long as the action: a
// list of the store, or of an object that leaves the document only through
// the history (a deletion keeps it alive in its action).
class UndoListSwap final : public UndoAction {
 public:
  explicit UndoListSwap(PtrArray* list);
  int32_t GetTypeCode() const override { return kTypeUndoListSwap; }
  void Undo(IUndoView*, PtrArray&) override { m_list->Swap(m_copy); }
  void Redo(IUndoView*, PtrArray&) override { m_list->Swap(m_copy); }
  bool IsUnchanged() const noexcept { return m_list->IsEqual(m_copy); }

 private:
  PtrArray* m_list;
  PtrArray m_copy;
};

// ---------------------------------------------------------------------------

class UndoHistory {
 public:
  UndoHistory() = default;
  ~UndoHistory();
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  // Called when the data object is made and when it is attached to a
  // document: the first transaction takes every object's snapshot again.
  void SetOwner(IObjectStore* store) noexcept;
  IObjectStore* GetOwner() const noexcept { return m_store; }

  // --- transactions
  // A first character of code 1 is skipped.
  void BeginTransaction(std::u16string_view description, intptr_t callerValue = 0);
  // The message's text in the current language.
  void BeginTransactionById(uint32_t messageId);
  // The dictionary text of the key, formatted with the arguments (at most
  // kUndoDescriptionMax units).
  template <typename... Args>
  void BeginTransactionFormat(const char* key, uint32_t formatFlags, const Args&... args) {
    BeginTransactionFormatWithValue(0, key, formatFlags, args...);
  }
  template <typename... Args>
  void BeginTransactionFormatWithValue(intptr_t callerValue, const char* key, uint32_t formatFlags, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
    BeginTransactionFormatV(callerValue, key, formatFlags, FormatArgs(list, static_cast<int>(sizeof...(Args))));
  }
  void BeginTransactionFormatV(intptr_t callerValue, const char* key, uint32_t formatFlags, FormatArgs args);
  // kEndCancel, kEndNoRefresh. An unbalanced close does nothing.
  void EndTransactionEx(IUndoView* view, uint32_t flags);
  void EndTransaction(IUndoView* view) { EndTransactionEx(view, 0); }
  void CancelTransaction(IUndoView* view) { EndTransactionEx(view, kEndCancel); }
  void EndTransactionIf(IUndoView* view, bool ok) { EndTransactionEx(view, ok ? 0 : kEndCancel); }
  // Commits the open transaction, however deep.
  void CloseOpenTransaction(IUndoView* view);
  bool IsTransactionOpen() const noexcept { return m_nesting > 0; }
  int32_t GetNesting() const noexcept { return m_nesting; }

  // --- what changed
  // The object is about to change (or just changed) in the open transaction.
  void NoteChange(IRuntimeObject* object);
  // The object is destroyed outside the history (it never was in the
  // document's undo record): the open transaction forgets it was noted.
  void Forget(IRuntimeObject* object);
  // Every object of the document may have changed (bulk edits).
  void MarkAllChanged() noexcept { m_allChanged = true; }
  // Every close images every object (for stores whose edit code does not
  // tell the history what it changes).
  void SetFullScan(bool on) noexcept { m_fullScan = on; }
  // Every close also images every object and counts the changes nobody
  // noted (they are recorded all the same).
  void SetVerifyNotes(bool on) noexcept { m_verify = on; }
  int32_t GetUnnotedChangeCount() const noexcept { return m_unnoted; }

  // --- recording (a transaction is open)
  void RecordInsert(IUndoView* view, const PtrArray& objects);
  void RecordAlreadyInserted(const PtrArray& objects);
  void RecordDelete(IUndoView* view, const PtrArray& objects);
  void RecordDeletedObject(IRuntimeObject* object);
  void RecordListChange(PtrArray* list);
  void DropUnchangedListChange();

  // --- undo and redo: the caller value of the step, 0 when refused
  intptr_t Undo(IUndoView* view, PtrArray& affected);
  intptr_t Redo(IUndoView* view, PtrArray& affected);
  bool CanUndo() const noexcept { return m_nesting <= 0 && m_position > 0; }
  bool CanRedo() const noexcept { return m_nesting <= 0 && m_position < static_cast<int32_t>(m_actions.size()); }
  // Nothing is written when there is no description.
  bool GetUndoDescription(std::u16string& out) const;
  bool GetRedoDescription(std::u16string& out) const;
  // The state of the Undo or Redo command: enabled, and the menu text
  // ("Undo0" or "Redo0" formatted with the description). False for other
  // commands.
  bool UpdateUndoRedoCommand(uint32_t command, bool& enabled, std::u16string* menuText) const;

  // --- saving
  bool IsModifiedSinceSave() const noexcept { return m_position != m_savedMarker; }
  void MarkSaved() noexcept { m_savedMarker = m_position; }

  // --- size
  // The most steps kept (0: no limit); the oldest steps go first.
  void SetStepLimit(int32_t steps);
  void Clear();
  // The objects the steps own, out of the document (deleted objects and
  // undone inserts); objects may repeat.
  void GatherHeldObjects(PtrArray& out) const;
  int32_t GetPosition() const noexcept { return m_position; }
  int32_t GetActionCount() const noexcept { return static_cast<int32_t>(m_actions.size()); }
  int32_t GetPendingCount() const noexcept { return static_cast<int32_t>(m_pending.size()); }
  int32_t GetStepCount() const;
  int32_t GetSavedMarker() const noexcept { return m_savedMarker; }
  const UndoAction* GetAction(int32_t i) const { return m_actions.at(static_cast<size_t>(i)).get(); }

 private:
  // Undoes (back) or redoes the next group of actions; the caller checked there is one.
  intptr_t Step(IUndoView* view, PtrArray& affected, bool back);
  using ActionPtr = std::unique_ptr<UndoAction>;
  void TakeFirstSnapshots();
  void CollectChanges(bool refresh);
  void CloseOutermost(IUndoView* view, uint32_t flags);
  void DropRedoTail();
  void TrimToLimit();
  void AppendPending(ActionPtr action) { m_pending.push_back(std::move(action)); }
  void Touch(IRuntimeObject* object);

  IObjectStore* m_store = nullptr;
  int32_t m_nesting = 0;
  uint32_t m_groupSerial = 0;
  bool m_snapshotsTaken = false;
  std::vector<ActionPtr> m_actions;
  int32_t m_position = 0;
  std::vector<ActionPtr> m_pending;
  int32_t m_savedMarker = 0;
  int32_t m_stepLimit = 0;

  // The objects noted in the open transaction, in the order first noted.
  std::vector<IRuntimeObject*> m_touched;
  std::unordered_set<IRuntimeObject*> m_touchedSet;
  bool m_allChanged = false;
  bool m_fullScan = false;
  bool m_verify = false;
  int32_t m_unnoted = 0;
  // The history whose transaction was open on this thread before this one.
  UndoHistory* m_previousOpen = nullptr;
};

// Tells the transaction open on this thread (the innermost document's)
// that the object is about to change; nothing when none is open.
void NoteObjectChange(IRuntimeObject* object);
// The history whose transaction is open on this thread, or null.
UndoHistory* GetOpenUndoHistory();
// Notes the change, then sets the property.
uint32_t SetPropertyUndoable(IRuntimeObject& object, int32_t id, const PropertyValue& value, uint32_t flags = 0);
