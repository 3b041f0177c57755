/*
 * Drives the undo history over a small in-memory store and checks that undo, redo and cancel
 * restore the same objects with the same bytes. Edits are bracketed by BeginTransaction and
 * EndTransaction, which nest; only the outermost close commits a step. Property changes reach the
 * open transaction through notes, while insertions and deletions are recorded explicitly and pass
 * the ownership of objects between store and history. The Counted::alive counter shows who frees
 * what. Further tests cover the saved marker, the step limit, unnoted changes, several histories
 * open at once and the separation of threads.
 */
#include "document/editing/UndoHistory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text/Unicode.h"
#include "tests/document/DocumentTestKinds.h"
#include "tests/document/UndoTestStore.h"

using namespace testkinds;

namespace {

// Every image of the store's objects, by object.
std::map<IRuntimeObject*, SnapshotBytes> Images(UndoTestStore& store) {
  // Keyed by address, so comparing two maps demands the very same objects, not equal copies, as
  // well as equal bytes.
  std::map<IRuntimeObject*, SnapshotBytes> out;
  for (void* item : store.objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    out[object] = object->MakeImage();
  }
  return out;
}

// Starts each test with three records in the store, Ann, Bob and Cy, and a history that verifies
// its notes.
class UndoHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is static and carries over between tests, so it is reset before the records are
    // made; a test then starts from 3.
    Counted::alive = 0;
    for (const char* name : {"Ann", "Bob", "Cy"}) records.push_back(store.Add(name));
    history.SetOwner(&store);
    history.SetVerifyNotes(true);
  }
  void TearDown() override {
    // In tests that leave checkNotes on, a change that bypassed the notes fails the test even if
    // its own expectations hold.
    if (checkNotes) {
      EXPECT_EQ(history.GetUnnotedChangeCount(), 0);
    }
  }

  // Sets the name and tells the open transaction about it. Tests that want a silent change call
  // SetProperty directly instead.
  void Rename(Counted* record, const char* name) { SetPropertyUndoable(*record, kPropName, Text(name)); }

  // Declared before history, so it is destroyed after it and the history's owner pointer stays
  // valid to the end.
  UndoTestStore store;
  UndoHistory history;
  UndoTestView view;
  std::vector<Counted*> records;
  bool checkNotes = true;
};

TEST_F(UndoHistoryTest, NestedCreateChangeDeleteUndoAndRedoToIdenticalImages) {
  const auto before = Images(store);
  PtrArray listBefore;
  listBefore.Copy(store.objects);

  // The leading \x01 doesn't appear in the description read back below. The 42 is what Undo and
  // Redo return for this step.
  history.BeginTransaction(u"\x01" u"Edit family", 42);
  Rename(records[0], "Anna");
  // Inside an open transaction this only raises the nesting; neither its text nor its 7 turns up
  // in the finished step.
  history.BeginTransaction(u"inner ignored", 7);
  auto* added = new Counted;
  added->SetName("Dee");
  PtrArray inserted;
  inserted.Add(added);
  // RecordInsert also puts the object into the store; the test doesn't add it itself. In the same
  // way RecordDelete below takes the record out.
  history.RecordInsert(&view, inserted);
  Rename(records[1], "Robert");
  // Changes an object inserted in the same transaction, so redo has to bring it back as Deirdre
  // and not as Dee.
  Rename(added, "Deirdre");
  history.EndTransaction(&view);
  EXPECT_EQ(history.GetActionCount(), 0) << "an inner close commits nothing";
  PtrArray doomed;
  doomed.Add(records[2]);
  history.RecordDelete(&view, doomed);
  history.EndTransaction(&view);

  ASSERT_EQ(history.GetStepCount(), 1);
  EXPECT_EQ(store.objects.Find(records[2]), -1);
  EXPECT_GE(store.objects.Find(added), 0);
  const auto after = Images(store);
  std::u16string description;
  ASSERT_TRUE(history.GetUndoDescription(description));
  EXPECT_EQ(description, u"Edit family");

  // The second round undoes a state that redo produced, which catches a redo that looks right but
  // can't be undone again.
  for (int round = 0; round < 2; ++round) {
    PtrArray affected;
    EXPECT_EQ(history.Undo(&view, affected), 42);
    EXPECT_EQ(store.objects.GetCount(), listBefore.GetCount());
    for (void* item : listBefore) EXPECT_GE(store.objects.Find(item), 0);
    EXPECT_EQ(Images(store), before);
    EXPECT_EQ(store.objects.Find(added), -1);
    // The snapshot kept in the object must follow the restored state as well, or the next close
    // would compare against outdated bytes.
    for (const auto& [object, image] : before) EXPECT_EQ(object->GetSnapshot(), image);

    EXPECT_EQ(history.Redo(&view, affected), 42);
    EXPECT_EQ(Images(store), after);
    EXPECT_EQ(store.objects.Find(records[2]), -1);
    for (const auto& [object, image] : after) EXPECT_EQ(object->GetSnapshot(), image);
  }
  // Three records and the added one: Cy is out of the store but still allocated, since undo must
  // be able to put it back.
  EXPECT_EQ(Counted::alive, 4) << "the deleted record lives in its action";
}

TEST_F(UndoHistoryTest, CancelLeavesNothingBehind) {
  const auto before = Images(store);
  history.BeginTransaction(u"Edit", 0);
  Rename(records[0], "Changed");
  history.BeginTransaction(u"inner", 0);
  history.CancelTransaction(&view);  // an inner cancel only counts down
  EXPECT_TRUE(history.IsTransactionOpen());
  PtrArray inserted;
  inserted.Add(new Counted);
  history.RecordInsert(&view, inserted);
  PtrArray doomed;
  doomed.Add(records[1]);
  history.RecordDelete(&view, doomed);
  Rename(records[2], "Also changed");
  history.CancelTransaction(&view);

  EXPECT_EQ(Images(store), before);
  EXPECT_EQ(store.objects.GetCount(), 3);
  // Three records plus the inserted one, less its destruction, leaves 3; the deleted Bob is back
  // in the store and not freed.
  EXPECT_EQ(Counted::alive, 3) << "the inserted record is destroyed";
  EXPECT_EQ(history.GetActionCount(), 0);
  EXPECT_EQ(history.GetPendingCount(), 0);
  EXPECT_FALSE(history.IsModifiedSinceSave());
  EXPECT_FALSE(history.IsTransactionOpen());
  EXPECT_EQ(GetOpenUndoHistory(), nullptr);
  for (const auto& [object, image] : before) EXPECT_EQ(object->GetSnapshot(), image);
}

TEST_F(UndoHistoryTest, EmptyTransactionLeavesNoStep) {
  history.BeginTransaction(u"Nothing", 0);
  NoteObjectChange(records[0]);  // noted but not changed
  auto* scratch = new Counted;   // a helper object that never enters the document
  history.NoteChange(scratch);
  // The helper must be forgotten before it is deleted, so that the close doesn't look at freed
  // memory.
  history.Forget(scratch);
  delete scratch;
  history.EndTransaction(&view);
  EXPECT_EQ(history.GetActionCount(), 0);
  EXPECT_FALSE(history.IsModifiedSinceSave());
  EXPECT_EQ(store.commits, 0);
}

TEST_F(UndoHistoryTest, ModifiedFlagFollowsTheSavedPosition) {
  auto edit = [&](const char* name) {
    history.BeginTransaction(u"Rename", 0);
    Rename(records[0], name);
    history.EndTransaction(&view);
  };
  edit("One");
  // Ties the saved state to the current position in the history, so moving off it by undo counts
  // as modified and returning by redo doesn't.
  history.MarkSaved();
  EXPECT_FALSE(history.IsModifiedSinceSave());
  PtrArray affected;
  history.Undo(&view, affected);
  EXPECT_TRUE(history.IsModifiedSinceSave());
  history.Redo(&view, affected);
  EXPECT_FALSE(history.IsModifiedSinceSave()) << "undo then redo returns to the saved state";

  history.Undo(&view, affected);
  edit("Two");  // drops the saved state from the redo tail
  // The state named One could only be reached by redo; the new edit cuts that branch off, so the
  // marker becomes -1 for unreachable.
  EXPECT_EQ(history.GetSavedMarker(), -1);
  history.Undo(&view, affected);
  // The name is Ann again, but the file was saved with One, so the document still counts as
  // modified at the start of the history.
  EXPECT_TRUE(history.IsModifiedSinceSave());
  EXPECT_EQ(records[0]->GetPropertyText(kPropName).ToUtf8(), "Ann");
  history.MarkSaved();
  EXPECT_FALSE(history.IsModifiedSinceSave());
}

TEST_F(UndoHistoryTest, DroppedActionsFreeTheObjectsTheyOwn) {
  // An undone insertion dropped from the redo tail.
  history.BeginTransaction(u"Insert", 0);
  PtrArray inserted;
  inserted.Add(new Counted);
  history.RecordInsert(&view, inserted);
  history.EndTransaction(&view);
  PtrArray affected;
  history.Undo(&view, affected);
  // The undone insertion is held for redo, so its object still counts: 3 + 1.
  EXPECT_EQ(Counted::alive, 4);
  history.BeginTransaction(u"Other", 0);
  Rename(records[0], "New");
  history.EndTransaction(&view);
  // The new step discards the redo tail and with it the inserted object, which the history owned
  // at that point.
  EXPECT_EQ(Counted::alive, 3);

  // A done deletion dropped by Clear.
  history.BeginTransaction(u"Delete", 0);
  PtrArray doomed;
  doomed.Add(records[1]);
  history.RecordDelete(&view, doomed);
  history.EndTransaction(&view);
  // Deleting moves Bob from the store to the history without freeing him; Clear then drops the
  // action and the count falls to 2.
  EXPECT_EQ(Counted::alive, 3);
  history.Clear();
  EXPECT_EQ(Counted::alive, 2);
  EXPECT_EQ(store.objects.GetCount(), 2);
}

TEST_F(UndoHistoryTest, RefusalsAndUnbalancedCloses) {
  PtrArray affected;
  // 0 stands for nothing undone, which is why the step below uses 5 to be told apart from it.
  EXPECT_EQ(history.Undo(&view, affected), 0);
  history.EndTransaction(&view);  // unbalanced: ignored
  EXPECT_EQ(history.GetNesting(), 0);
  history.BeginTransaction(u"Edit", 5);
  Rename(records[0], "X");
  EXPECT_FALSE(history.CanUndo());
  history.BeginTransaction(u"deeper", 0);
  history.BeginTransaction(u"deepest", 0);
  // Closes three levels in one call and commits them as a single step.
  history.CloseOpenTransaction(&view);
  EXPECT_FALSE(history.IsTransactionOpen());
  EXPECT_EQ(history.GetStepCount(), 1);
  EXPECT_EQ(history.Undo(&view, affected), 5);
  EXPECT_EQ(history.Redo(&view, affected), 5);
  EXPECT_EQ(history.Redo(&view, affected), 0) << "nothing to redo";
}

TEST_F(UndoHistoryTest, StepLimitDropsTheOldestDoneSteps) {
  // With room for two steps, the close of A3 drops the first one, Ann to A1. Two undos then lead
  // back to A1, the saved state, and Ann is out of reach.
  history.SetStepLimit(2);
  for (const char* name : {"A1", "A2", "A3"}) {
    history.BeginTransaction(u"Rename", 0);
    Rename(records[0], name);
    history.EndTransaction(&view);
    if (std::string(name) == "A1") history.MarkSaved();
  }
  EXPECT_EQ(history.GetStepCount(), 2);
  EXPECT_EQ(history.GetSavedMarker(), 0) << "the saved state is now the oldest one kept";
  PtrArray affected;
  history.Undo(&view, affected);
  history.Undo(&view, affected);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.IsModifiedSinceSave());
  EXPECT_EQ(records[0]->GetPropertyText(kPropName).ToUtf8(), "A1");

  // Saved before the oldest kept step: that state can no longer be reached.
  history.Redo(&view, affected);
  history.Redo(&view, affected);
  // Keeps only the step from A2 to A3, so the saved A1 lies before everything that can be undone
  // and the marker turns to -1.
  history.SetStepLimit(1);
  EXPECT_EQ(history.GetSavedMarker(), -1);
  EXPECT_TRUE(history.IsModifiedSinceSave());
}

TEST_F(UndoHistoryTest, ChangesNobodyNotedAreFoundByTheVerifyingClose) {
  // This test makes unnoted changes on purpose, so the check in TearDown has to be off.
  checkNotes = false;
  history.SetVerifyNotes(false);
  history.BeginTransaction(u"Silent", 0);
  records[0]->SetProperty(kPropName, Text("Quiet"), 0);
  history.EndTransaction(&view);
  EXPECT_EQ(history.GetActionCount(), 0) << "a tracked close images only what it was told about";

  history.SetVerifyNotes(true);
  history.BeginTransaction(u"Silent", 0);
  records[1]->SetProperty(kPropName, Text("Quieter"), 0);
  history.EndTransaction(&view);
  // The first transaction missed the change to Ann, so her record still differs from its snapshot;
  // the verifying close finds it together with Bob's.
  EXPECT_EQ(history.GetUnnotedChangeCount(), 2) << "both silent changes are counted and kept";
  PtrArray affected;
  history.Undo(&view, affected);
  EXPECT_EQ(records[1]->GetPropertyText(kPropName).ToUtf8(), "Bob");
  history.SetVerifyNotes(false);
}

TEST_F(UndoHistoryTest, ListSwapsAndDescriptions) {
  PtrArray order;
  order.Copy(store.objects);
  history.BeginTransactionFormat("nonexistent-key", 0, 1);
  history.RecordListChange(&order);
  history.DropUnchangedListChange();
  // The list was not altered after it was recorded, so its entry is dropped. The one that remains
  // comes from opening the transaction.
  EXPECT_EQ(history.GetPendingCount(), 1);
  history.RecordListChange(&order);
  // Altered after RecordListChange, so this time the entry survives and undo can restore the old
  // order.
  order.Reverse();
  history.DropUnchangedListChange();
  history.EndTransaction(&view);
  PtrArray affected;
  history.Undo(&view, affected);
  EXPECT_TRUE(order.IsEqual(store.objects));
  history.Redo(&view, affected);
  EXPECT_EQ(order.GetFirst(), store.objects.GetLast());

  bool enabled = false;
  std::u16string text;
  history.BeginTransaction(u"Rename Ann", 0);
  Rename(records[0], "Anne");
  history.EndTransaction(&view);
  ASSERT_TRUE(history.UpdateUndoRedoCommand(kCommandUndo, enabled, &text));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(text, u"&Undo Rename Ann");
  ASSERT_TRUE(history.UpdateUndoRedoCommand(kCommandRedo, enabled, nullptr));
  EXPECT_FALSE(enabled);
  // A command other than undo and redo is not handled, which the false result tells the caller.
  EXPECT_FALSE(history.UpdateUndoRedoCommand(1, enabled, nullptr));
}

// A formatted description is cut at 200 units between characters: a
// character outside the basic plane (two units) that would straddle the cut
// goes as a whole.
TEST_F(UndoHistoryTest, LongDescriptionsAreCutBetweenCharacters) {
  checkNotes = false;
  const std::u16string face = u"\U0001F600";
  // 197 units and the face make 199, so one unit of the following text still fits; 198 fills
  // exactly 200. With 199 the face would end at 201, so the text stops at 199.
  for (size_t before : {197u, 198u, 199u}) {
    const std::u16string name = std::u16string(before, u'a') + face;
    history.BeginTransactionFormat("txtChildren0", MSGF_KIND_WIDE | 1, name.c_str());
    // Alternates the name so that every pass makes a real change; an unchanged record would leave
    // no step to describe.
    Rename(records[0], before % 2 ? "Odd" : "Even");
    history.EndTransaction(&view);
    std::u16string description;
    ASSERT_TRUE(history.GetUndoDescription(description));
    const std::u16string whole = name + u" children";
    const size_t expected = before + 2 <= 200 ? 200 : before;
    EXPECT_EQ(description, whole.substr(0, expected)) << before;
    EXPECT_FALSE(IsHighSurrogate(description.back())) << before;
  }
}

TEST_F(UndoHistoryTest, NotesGoToTheInnermostOpenDocument) {
  UndoTestStore otherStore;
  Counted* other = otherStore.Add("Other");
  UndoHistory otherHistory;
  otherHistory.SetOwner(&otherStore);
  history.BeginTransaction(u"Outer doc", 0);
  // Opened while the first history is still open, so it takes the notes until its close hands them
  // back to the outer one.
  otherHistory.BeginTransaction(u"Inner doc", 0);
  EXPECT_EQ(GetOpenUndoHistory(), &otherHistory);
  Rename(other, "Changed");
  otherHistory.EndTransaction(nullptr);
  EXPECT_EQ(GetOpenUndoHistory(), &history);
  Rename(records[0], "Changed too");
  history.EndTransaction(nullptr);
  EXPECT_EQ(GetOpenUndoHistory(), nullptr);
  EXPECT_EQ(otherHistory.GetStepCount(), 1);
  EXPECT_EQ(history.GetStepCount(), 1);
}

TEST_F(UndoHistoryTest, TheBaseSettersTellTheOpenTransaction) {
  history.BeginTransaction(u"Through the setters", 0);
  records[0]->SetName("Named by helper");
  records[1]->SetPropertyBool(kPropName, true);
  history.EndTransaction(&view);
  // Action 0 is the entry made by opening the transaction; both property changes are gathered in
  // action 1, which is why the cast below uses that index.
  ASSERT_EQ(history.GetActionCount(), 2);
  EXPECT_EQ(static_cast<const UndoPropertyChanges*>(history.GetAction(1))->GetRecords().size(), 2u);
}

TEST_F(UndoHistoryTest, FullScanFindsEveryChange) {
  // Verification is off, so it is the full scan alone that finds the two silent changes. The
  // untouched record 1 gets no entry.
  history.SetVerifyNotes(false);
  history.SetFullScan(true);
  history.BeginTransaction(u"Bulk", 0);
  records[0]->SetProperty(kPropName, Text("B1"), 0);
  records[2]->SetProperty(kPropName, Text("B3"), 0);
  history.EndTransaction(&view);
  ASSERT_EQ(history.GetActionCount(), 2);
  const auto* changes = static_cast<const UndoPropertyChanges*>(history.GetAction(1));
  EXPECT_EQ(changes->GetRecords().size(), 2u);
}

// A drawn object that refers to a record.
class Shape : public Record<200> {
 public:
  // Answers as a draw object, which lets undo recognise it among the back references of a record;
  // other kinds go to the base.
  IRuntimeObject* QueryKind(int32_t kind) override { return kind == kKindDrawObject ? this : Record<200>::QueryKind(kind); }
};

TEST_F(UndoHistoryTest, UndoingARecordsInsertionShowsTheDrawnObjectsThatReferToIt) {
  Shape shape;
  history.BeginTransaction(u"New place", 0);
  auto* place = new Counted;
  PtrArray one;
  one.Add(place);
  history.RecordInsert(&view, one);
  history.EndTransaction(&view);
  place->BackReferences().Add(&shape);
  PtrArray affected;
  history.Undo(&view, affected);
  EXPECT_EQ(view.removals, 1);
  ASSERT_EQ(affected.GetCount(), 1);
  EXPECT_EQ(affected.GetFirst(), &shape) << "the record has no place on a page; its referrer is shown";
  // The undone action owns place and outlives the local shape, so the reference is removed before
  // shape is destroyed.
  place->BackReferences().RemoveAll();
}

TEST_F(UndoHistoryTest, AnotherThreadNeverReachesThisThreadsTransaction) {
  history.BeginTransaction(u"Edit", 0);
  // A start value that is not null shows that the nullptr checked below was really written by the
  // worker.
  UndoHistory* seen = reinterpret_cast<UndoHistory*>(1);
  std::thread worker([&] {
    seen = GetOpenUndoHistory();
    // The worker has no open transaction of its own, so this note goes nowhere, and the close on
    // the main thread commits nothing.
    NoteObjectChange(records[0]);
  });
  worker.join();
  history.EndTransaction(&view);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(history.GetActionCount(), 0);
}

TEST(UndoHistoryLifetime, AnOpenTransactionAtDestructionKeepsItsEditsAndFreesItsDeletions) {
  Counted::alive = 0;
  UndoTestStore store;
  Counted* doomed = store.Add("Gone");
  store.Add("Stays");
  {
    // The inner scope destroys the history while its transaction is open and the store still
    // exists.
    UndoHistory history;
    history.SetOwner(&store);
    history.BeginTransaction(u"Never closed", 0);
    PtrArray list;
    list.Add(doomed);
    history.RecordDelete(nullptr, list);
  }
  EXPECT_EQ(GetOpenUndoHistory(), nullptr);
  // Two records less the deleted one, which the history had taken over; the deletion is not rolled
  // back.
  EXPECT_EQ(Counted::alive, 1);
}

}  // namespace
