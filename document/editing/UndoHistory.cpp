/*
 * Keeps a document's undo history as one flat list of actions, where neighbours with the same
 * group number form a step and m_position divides done from undone actions. While a transaction is
 * open, actions gather in m_pending; the outermost close compares the touched objects with their
 * snapshots, adds the differences as a property action, and either moves everything into the list
 * as a new group or undoes it. Undo and redo walk one group and swap its effects back or forward.
 * An action's side of m_position also decides whether it owns its objects, so discarding a done
 * action differs from discarding an undone one.
 */
#include "document/editing/UndoHistory.h"

#include <algorithm>
#include <unordered_map>

#include "document/base/ObjectLists.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"

namespace {

// Head of this thread's chain of histories with an open transaction, linked through
// m_previousOpen; the one opened last receives the noted changes.
thread_local UndoHistory* t_openHistory = nullptr;

bool IsDrawn(void* item) { return item && static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject) != nullptr; }

void DrawnOnly(const PtrArray& objects, PtrArray& out) {
  for (void* item : objects) {
    if (IsDrawn(item)) out.Add(item);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Actions

IRuntimeObject* UndoAction::QueryKind(int32_t kind) {
  if (kind == GetTypeCode()) return this;
  return IRuntimeObject::QueryKind(kind);
}
// Empty defaults for actions that change nothing or own nothing, such as a step's description.
void UndoAction::Undo(IUndoView*, PtrArray&) {}
void UndoAction::Redo(IUndoView*, PtrArray&) {}
void UndoAction::DiscardDone() {}
void UndoAction::DiscardUndone() {}

// Copies the list of pointers, not the objects, so the caller may reuse its array.
UndoObjectList::UndoObjectList(IObjectStore* store, const PtrArray& objects) : m_store(store) { m_objects.Copy(objects); }

void UndoObjectList::AddObjects(PtrArray& affected) {
  if (m_store) m_store->AddList(m_objects);
  affected.Append(m_objects);
}

void UndoObjectList::RemoveObjects(IUndoView* view, PtrArray& affected) {
  if (m_store) m_store->RemoveList(m_objects);
  // Records have no place on a page: what the user sees go are the drawn
  // objects that referred to them, which stay and are shown instead.
  PtrArray gone;
  DrawnOnly(m_objects, gone);
  if (gone.IsEmpty() && !m_objects.IsEmpty()) {
    PtrArray referrers;
    for (void* item : m_objects) {
      for (void* referrer : static_cast<IRuntimeObject*>(item)->BackReferences()) {
        // Referrers that are being removed too are skipped, and one that refers to several of the
        // records is listed once.
        if (IsDrawn(referrer) && m_objects.Find(referrer) < 0) referrers.AddUnique(referrer);
      }
    }
    affected.Append(referrers);
  }
  if (view) view->ObjectsRemoved(m_objects);
}

void UndoObjectList::DeleteObjects() {
  // The store is told while the pointers are still valid, so that it can drop its mentions of them
  // before they are deleted.
  if (m_store && !m_objects.IsEmpty()) m_store->ObjectsFreed(m_objects);
  for (void* item : m_objects) delete static_cast<IRuntimeObject*>(item);
  m_objects.RemoveAll();
}

// One exchange serves both directions. If an object went from A to B, the record holds A; undo
// puts A into the object and keeps B, and redo does the reverse.
void UndoPropertyChanges::Swap(PtrArray& affected) {
  for (UndoChangeRecord& record : m_records) {
    // The current state is imaged afresh rather than taken from the kept
    // snapshot, so a change nobody noted is kept in the record, not lost.
    SnapshotBytes now = record.object->MakeImage();
    // When the image cannot be read, the record keeps it and the object is not reported as
    // affected.
    if (!record.object->ReadImage(record.image)) continue;
    // The snapshot must match the restored state, or the next transaction would record the undo
    // itself as a fresh change. It is set before the next line overwrites the image.
    record.object->SetSnapshotBytes(record.image);
    record.image = std::move(now);
    affected.Add(record.object);
  }
}

// The contents are copied now, so the action must be made before the list changes. The list is
// kept by address and must outlive the action.
UndoListSwap::UndoListSwap(PtrArray* list) : m_list(list) { m_copy.Copy(*list); }

// ---------------------------------------------------------------------------
// The history

UndoHistory::~UndoHistory() {
  if (m_nesting > 0) {
    // The edit never closed: what it did stays done, and the objects its
    // deletions hold are freed with it.
    for (ActionPtr& action : m_pending) action->DiscardDone();
    m_pending.clear();
    m_nesting = 0;
    // The history may sit anywhere in the chain, since another one can have been opened after it;
    // leaving it linked would keep a dangling pointer.
    for (UndoHistory** link = &t_openHistory; *link; link = &(*link)->m_previousOpen) {
      if (*link == this) {
        *link = m_previousOpen;
        break;
      }
    }
  }
  Clear();
}

void UndoHistory::SetOwner(IObjectStore* store) noexcept {
  m_store = store;
  // The next outermost begin then takes images of the new store's objects.
  m_snapshotsTaken = false;
}

void UndoHistory::TakeFirstSnapshots() {
  // Without a store the flag stays unset, so a later begin tries again.
  if (!m_store) return;
  PtrArray all;
  m_store->GatherAll(all);
  SnapshotAll(all);
  m_snapshotsTaken = true;
}

void UndoHistory::BeginTransaction(std::u16string_view description, intptr_t callerValue) {
  // Inner begins only count; their description and caller value are dropped in favour of the
  // outermost.
  if (m_nesting++ > 0) return;
  // Must happen before the edit starts, because these images are what later changes are compared
  // with.
  if (!m_snapshotsTaken) TakeFirstSnapshots();
  m_previousOpen = t_openHistory;
  t_openHistory = this;
  if (!description.empty() && description.front() == u'\x01') description.remove_prefix(1);
  // The description is the first pending action, which is why CloseOutermost treats a single
  // pending action as an empty transaction.
  AppendPending(std::make_unique<UndoDescription>(std::u16string(description), callerValue));
}

void UndoHistory::BeginTransactionById(uint32_t messageId) {
  BeginTransaction(Utf8ToU16(GetMessageText(messageId)), 0);
}

void UndoHistory::BeginTransactionFormatV(intptr_t callerValue, const char* key, uint32_t formatFlags, FormatArgs args) {
  std::u16string text;
  // An unknown or null key leaves the description empty but still opens the transaction, so the
  // caller's matching end stays balanced.
  const uint32_t id = key ? GetMessageIdByKey(key) : 0;
  if (id != 0) text = FormatMessageText(id, formatFlags, args);
  text.resize(CodePointCutLength(text, kUndoDescriptionMax));
  BeginTransaction(text, callerValue);
}

// Call before changing the object: without a snapshot, its present state becomes the image to go
// back to. An existing snapshot is kept. The set finds repeats quickly, and the vector keeps the
// order of first touch.
void UndoHistory::Touch(IRuntimeObject* object) {
  if (!object) return;
  if (!object->HasSnapshot()) object->TakeSnapshot();
  if (m_touchedSet.insert(object).second) m_touched.push_back(object);
}

void UndoHistory::NoteChange(IRuntimeObject* object) {
  // Outside a transaction no close would follow to compare the object.
  if (m_nesting <= 0) return;
  Touch(object);
}

void UndoHistory::Forget(IRuntimeObject* object) {
  // Set and vector hold the same objects, so a successful erase from the set guarantees that find
  // succeeds.
  if (m_touchedSet.erase(object)) m_touched.erase(std::find(m_touched.begin(), m_touched.end(), object));
}

// Turns the differences between objects and their snapshots into one property action. Normally
// only touched objects are compared; a full scan, a change of everything or verify mode compares
// every object of the store.
void UndoHistory::CollectChanges(bool refresh) {
  std::vector<UndoChangeRecord> records;
  auto compare = [&records](IRuntimeObject* object) {
    if (!object->HasSnapshot()) {
      // No earlier image to go back to: this is where its history starts.
      object->TakeSnapshot();
      return false;
    }
    SnapshotBytes previous;
    // An unchanged object yields no record; a changed one hands over its previous image and keeps
    // the new one as its snapshot.
    if (!object->RefreshSnapshot(previous)) return false;
    records.push_back({object, std::move(previous)});
    return true;
  };
  if (m_store && (m_fullScan || m_allChanged || m_verify)) {
    PtrArray all;
    m_store->GatherAll(all);
    // Objects noted but no longer in the document (deleted in this
    // transaction) were compared when they left.
    for (void* item : all) {
      auto* object = static_cast<IRuntimeObject*>(item);
      // compare stands first so that it runs for every object whatever the other conditions say.
      // In verify mode this counts changed objects that nobody noted.
      if (compare(object) && m_verify && !m_allChanged && !m_fullScan && !m_touchedSet.count(object)) ++m_unnoted;
    }
  } else {
    for (IRuntimeObject* object : m_touched) compare(object);
  }
  m_touched.clear();
  m_touchedSet.clear();
  // Holds for one transaction only, unlike m_fullScan and m_verify, which are not reset here.
  m_allChanged = false;
  // Adding no empty action lets a transaction without effect be recognised as such.
  if (records.empty()) return;
  AppendPending(std::make_unique<UndoPropertyChanges>(std::move(records)));
  if (refresh && m_store) m_store->ContentChanged(true);
}

void UndoHistory::EndTransactionEx(IUndoView* view, uint32_t flags) {
  // An unbalanced close is a caller's slip; it must not push the counter
  // below zero, where the next begin would no longer be the outermost.
  if (m_nesting <= 0) return;
  if (--m_nesting > 0) return;
  CloseOutermost(view, flags);
}

void UndoHistory::CloseOpenTransaction(IUndoView* view) {
  if (m_nesting <= 0) return;
  // Collapses the nesting so that one end closes everything. From depth 3 it goes to 1 and then 0,
  // and ends still to come from the callers are ignored.
  m_nesting = 1;
  EndTransactionEx(view, 0);
}

void UndoHistory::CloseOutermost(IUndoView* view, uint32_t flags) {
  // Runs for a cancel too, so that property changes become a pending action and are undone with
  // the rest.
  CollectChanges((flags & kEndNoRefresh) == 0);
  for (UndoHistory** link = &t_openHistory; *link; link = &(*link)->m_previousOpen) {
    if (*link == this) {
      *link = m_previousOpen;
      break;
    }
  }
  m_previousOpen = nullptr;

  // Only the description is there: nothing happened, so no step is added and the redoable steps
  // survive.
  if (m_pending.size() <= 1) {
    m_pending.clear();
  } else if (flags & kEndCancel) {
    PtrArray affected;
    // Newest first, so each action finds the state it left behind. Freeing waits for a second
    // pass, because older actions may still work on objects that a newer one would release.
    for (size_t i = m_pending.size(); i-- > 0;) m_pending[i]->Undo(view, affected);
    for (size_t i = m_pending.size(); i-- > 0;) m_pending[i]->DiscardUndone();
    m_pending.clear();
    if (m_store) m_store->MarkReferencesStale();
  } else {
    // The saved state lies among the redoable actions about to be dropped and can no longer be
    // reached. Saved at 6, undone to 3 and then edited, the marker becomes -1.
    if (m_position < m_savedMarker) m_savedMarker = -1;
    ++m_groupSerial;
    DropRedoTail();
    for (ActionPtr& action : m_pending) {
      action->SetGroup(m_groupSerial);
      m_actions.push_back(std::move(action));
    }
    m_pending.clear();
    // Set before trimming, which drops only actions below the position.
    m_position = static_cast<int32_t>(m_actions.size());
    TrimToLimit();
    if (m_store) m_store->HistoryCommitted();
  }
  if (view) view->RestoreCursor();
}

void UndoHistory::DropRedoTail() {
  // An undone insertion owns its objects, so the actions must release them before they are cut
  // off.
  for (size_t i = m_actions.size(); i-- > static_cast<size_t>(m_position);) m_actions[i]->DiscardUndone();
  m_actions.resize(static_cast<size_t>(m_position));
}

// ---------------------------------------------------------------------------
// Recording

void UndoHistory::RecordInsert(IUndoView* view, const PtrArray& objects) {
  if (objects.IsEmpty()) return;
  if (view) view->ExtendPageBounds(objects);
  if (m_store) m_store->MarkReferencesStale();
  // Gives the new objects a base image, so that later edits to them are compared with the state
  // they were inserted in.
  SnapshotAll(objects);
  auto action = std::make_unique<UndoInsert>(m_store, objects);
  PtrArray affected;
  // The insertion is carried out by the action's own Redo, so the first run and a later redo take
  // the same path.
  action->Redo(view, affected);
  AppendPending(std::move(action));
  if (view) {
    PtrArray drawn;
    DrawnOnly(objects, drawn);
    view->SelectAndShow(drawn);
  }
  if (m_store) m_store->AfterChange();
}

// For objects the store already holds: they are recorded but not added again, so Redo is not run
// here.
void UndoHistory::RecordAlreadyInserted(const PtrArray& objects) {
  if (objects.IsEmpty()) return;
  SnapshotAll(objects);
  AppendPending(std::make_unique<UndoInsert>(m_store, objects));
}

void UndoHistory::RecordDelete(IUndoView* view, const PtrArray& objects) {
  if (m_store) m_store->MarkReferencesStale();
  std::vector<ChangedSnapshot> changed;
  // Changes made earlier in this transaction are saved now, since the objects will be out of the
  // store when the close scans it. Their action precedes the deletion, so undo first brings the
  // objects back and then restores their properties.
  CollectChangedSnapshots(objects, changed);
  if (!changed.empty()) {
    std::vector<UndoChangeRecord> records;
    records.reserve(changed.size());
    for (ChangedSnapshot& c : changed) records.push_back({c.object, std::move(c.previous)});
    AppendPending(std::make_unique<UndoPropertyChanges>(std::move(records)));
  }
  auto action = std::make_unique<UndoDelete>(m_store, objects);
  PtrArray affected;
  action->Redo(view, affected);
  AppendPending(std::move(action));
  if (view) view->ClearSelection();
  if (m_store) m_store->AfterChange();
}

// The object must already be out of the document: no removal is run here, and the action takes
// over its ownership.
void UndoHistory::RecordDeletedObject(IRuntimeObject* object) {
  if (!object) return;
  PtrArray one;
  one.Add(object);
  AppendPending(std::make_unique<UndoDelete>(m_store, one));
}

void UndoHistory::RecordListChange(PtrArray* list) {
  // Call before the list is altered, because the action copies its contents at this moment.
  if (list) AppendPending(std::make_unique<UndoListSwap>(list));
}

void UndoHistory::DropUnchangedListChange() {
  // Only the last pending action is looked at, so this must follow the list edit before anything
  // else is recorded.
  if (m_pending.empty() || m_pending.back()->GetTypeCode() != kTypeUndoListSwap) return;
  if (static_cast<UndoListSwap*>(m_pending.back().get())->IsUnchanged()) m_pending.pop_back();
}

// ---------------------------------------------------------------------------
// Undo and redo

intptr_t UndoHistory::Undo(IUndoView* view, PtrArray& affected) {
  return CanUndo() ? Step(view, affected, true) : 0;
}

intptr_t UndoHistory::Redo(IUndoView* view, PtrArray& affected) {
  return CanRedo() ? Step(view, affected, false) : 0;
}

intptr_t UndoHistory::Step(IUndoView* view, PtrArray& affected, bool back) {
  // The actions of one group, newest first going back, oldest first going
  // forward.
  intptr_t result = 0;
  const int32_t end = static_cast<int32_t>(m_actions.size());
  const int32_t step = back ? -1 : 1;
  int32_t i = back ? m_position - 1 : m_position;
  // The index is valid because Undo and Redo check CanUndo and CanRedo first.
  const uint32_t group = m_actions[static_cast<size_t>(i)]->GetGroup();
  for (; i >= 0 && i < end && m_actions[static_cast<size_t>(i)]->GetGroup() == group; i += step) {
    UndoAction* action = m_actions[static_cast<size_t>(i)].get();
    if (back) action->Undo(view, affected);
    else action->Redo(view, affected);
    if (action->GetTypeCode() == kTypeUndoDescription) result = static_cast<UndoDescription*>(action)->GetCallerValue();
  }
  // Going back, the loop stops one below the group. With groups 1,1,2,2,2 and position 5, undo
  // runs 4, 3, 2 and sets position 2; redo runs 2, 3, 4 and returns to 5.
  m_position = back ? i + 1 : i;
  if (m_store) m_store->ContentChanged(true);
  // Several actions of a step may name the same object; it is selected once.
  RemoveDuplicateObjects(affected);
  if (m_store) m_store->MarkReferencesStale();
  if (view) view->SelectAndShow(affected);
  // Comes after the position has moved, since the store takes its modified flag from the history.
  if (m_store) m_store->AfterChange();
  return result;
}

bool UndoHistory::GetUndoDescription(std::u16string& out) const {
  // Each step starts with its description, so the nearest one below the position belongs to the
  // step that undo would take.
  for (int32_t i = m_position - 1; i >= 0; --i) {
    const UndoAction* action = m_actions[static_cast<size_t>(i)].get();
    if (action->GetTypeCode() == kTypeUndoDescription) {
      out = static_cast<const UndoDescription*>(action)->GetText();
      return true;
    }
  }
  return false;
}

bool UndoHistory::GetRedoDescription(std::u16string& out) const {
  // The action at the position starts the next redoable step, so its description is found first.
  for (size_t i = static_cast<size_t>(m_position); i < m_actions.size(); ++i) {
    const UndoAction* action = m_actions[i].get();
    if (action->GetTypeCode() == kTypeUndoDescription) {
      out = static_cast<const UndoDescription*>(action)->GetText();
      return true;
    }
  }
  return false;
}

bool UndoHistory::UpdateUndoRedoCommand(uint32_t command, bool& enabled, std::u16string* menuText) const {
  if (command != kCommandUndo && command != kCommandRedo) return false;
  const bool undo = command == kCommandUndo;
  enabled = undo ? m_position > 0 : m_position < static_cast<int32_t>(m_actions.size());
  if (menuText) {
    std::u16string description;
    if (undo) {
      GetUndoDescription(description);
    } else {
      GetRedoDescription(description);
    }
    const FormatArg list[] = {FormatArg(description)};
    menuText->clear();
    FormatTemplate(*menuText, Utf8ToU16(GetMenuItemText(undo ? "Undo0" : "Redo0")), 1 | MSGF_KIND_WIDE,
                   FormatArgs(list, 1));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Size

int32_t UndoHistory::GetStepCount() const {
  int32_t steps = 0;
  for (size_t i = 0; i < m_actions.size(); ++i) {
    // Counting changes of group number works because a step's actions are neighbours: 1,1,2,2,2 is
    // two steps.
    if (i == 0 || m_actions[i]->GetGroup() != m_actions[i - 1]->GetGroup()) ++steps;
  }
  return steps;
}

void UndoHistory::SetStepLimit(int32_t steps) {
  // Zero, or a negative value raised to zero, means no limit.
  m_stepLimit = std::max(0, steps);
  TrimToLimit();
}

void UndoHistory::TrimToLimit() {
  if (m_stepLimit <= 0) return;
  // The count includes redoable steps, so the history may stay above the limit when too few steps
  // are done.
  int32_t steps = GetStepCount();
  size_t drop = 0;
  // Only done steps go, oldest first: what can still be redone stays.
  while (steps > m_stepLimit && drop < static_cast<size_t>(m_position)) {
    const uint32_t group = m_actions[drop]->GetGroup();
    while (drop < static_cast<size_t>(m_position) && m_actions[drop]->GetGroup() == group) ++drop;
    --steps;
  }
  if (drop == 0) return;
  // Done deletions own their objects, which are freed here before the actions go.
  for (size_t i = 0; i < drop; ++i) m_actions[i]->DiscardDone();
  m_actions.erase(m_actions.begin(), m_actions.begin() + static_cast<std::ptrdiff_t>(drop));
  m_position -= static_cast<int32_t>(drop);
  // With groups 1,1,2,2,2,3, all done, and a limit of 2, two actions go: position 6 becomes 4 and
  // a marker at 5 becomes 3. A marker at 1 pointed into the dropped part and becomes -1.
  if (m_savedMarker >= 0) m_savedMarker = m_savedMarker >= static_cast<int32_t>(drop) ? m_savedMarker - static_cast<int32_t>(drop) : -1;
}

void UndoHistory::GatherHeldObjects(PtrArray& out) const {
  // A step owns its objects while they are out of the document: a done
  // deletion, an undone insertion. A done insertion's list may name
  // objects a later step has freed since.
  auto gather = [&out](const ActionPtr& action, bool done) {
    const int32_t type = action->GetTypeCode();
    if ((type == kTypeUndoDelete && done) || (type == kTypeUndoInsert && !done))
      out.Append(static_cast<const UndoObjectList&>(*action).GetObjects());
  };
  for (size_t i = 0; i < m_actions.size(); ++i) gather(m_actions[i], static_cast<int32_t>(i) < m_position);
  // Pending actions have already taken effect, so they count as done.
  for (const ActionPtr& action : m_pending) gather(action, true);
}

void UndoHistory::Clear() {
  // Asked first, because the lines below reset the position and marker.
  const bool unmodified = !IsModifiedSinceSave();
  DropRedoTail();
  for (ActionPtr& action : m_actions) action->DiscardDone();
  m_actions.clear();
  m_position = 0;
  // If the document matched its saved state, the empty history stands for that state; otherwise no
  // position does.
  m_savedMarker = unmodified ? 0 : -1;
}

// ---------------------------------------------------------------------------

UndoHistory* GetOpenUndoHistory() { return t_openHistory; }

// Does nothing when no transaction is open on this thread; otherwise only the history opened last
// is told.
void NoteObjectChange(IRuntimeObject* object) {
  if (t_openHistory) t_openHistory->NoteChange(object);
}

uint32_t SetPropertyUndoable(IRuntimeObject& object, int32_t id, const PropertyValue& value, uint32_t flags) {
  // Noted before the property is set, so that a first snapshot still shows the old value. Without
  // an open transaction the property is set but no undo record is made.
  NoteObjectChange(&object);
  return object.SetProperty(id, value, flags);
}
