/*
 * Checks that asking a document for its objects of one type gives exactly what a plain walk over
 * its drawn and other lists gives, in the same order. ExpectKindIndexExact is the yardstick: it
 * asks through CGlobal and compares with KindIndexScan, which reads the type codes afresh. Between
 * such checks the tests change the lists by undoable edits, undo, merges, direct writes or the
 * reuse of an address. The last test drives ObjectKindIndex alone and counts its scans.
 */
#include "document/base/KindIndex.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/DocumentImporter.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "tests/support/GeneratedDocuments.h"

namespace {

// One object plays both parts: GetUndoView returns the view itself, so the same pointer serves
// calls that take either interface.
class KindIndexTestView : public IUndoView, public IDocumentView {
 public:
  int32_t GetCurrentPage() override { return 0; }
  uint32_t GetViewFlags() override { return kViewFlagsAtBirth; }
  IUndoView* GetUndoView() override { return this; }
  void ClearSelection() override {}
};

// What a plain walk over the lists gives.
std::vector<void*> KindIndexScan(const PtrArray& drawn, const PtrArray& other, int32_t type, bool both) {
  std::vector<void*> out;
  for (void* item : drawn)
    if (item && static_cast<IRuntimeObject*>(item)->GetTypeCode() == type) out.push_back(item);
  // Without `both`, the other list is a fallback: a single match in the drawn list hides every
  // match in the other one.
  if (both || out.empty())
    for (void* item : other)
      if (item && static_cast<IRuntimeObject*>(item)->GetTypeCode() == type) out.push_back(item);
  return out;
}

std::vector<void*> KindIndexItems(const PtrArray& array) { return std::vector<void*>(array.begin(), array.end()); }

// Every type the document holds, and one it does not, answered by the
// document as a walk over its lists answers.
void ExpectKindIndexExact(CGlobal& doc, const std::string& step) {
  // The fixed types are asked for even when no object has them, so empty answers are compared too.
  // The set asks for each type once.
  std::set<int32_t> types = {kTypeIndividual, kTypeFamily, kTypePedigreeLink, kTypePlace, 9999};
  for (const PtrArray* list : {&doc.DrawnObjects(), &doc.OtherObjects()})
    for (void* item : *list)
      if (item) types.insert(static_cast<IRuntimeObject*>(item)->GetTypeCode());
  for (int32_t type : types) {
    PtrArray ofType, both;
    ofType.Add(nullptr);  // appended after what is there
    doc.GetObjectsOfType(ofType, type);
    doc.CollectObjectsOfType(type, both);
    std::vector<void*> expected = KindIndexScan(doc.DrawnObjects(), doc.OtherObjects(), type, false);
    // Matches the null put into ofType before the question. An answer that replaced the array's
    // contents would lose it.
    expected.insert(expected.begin(), nullptr);
    EXPECT_EQ(KindIndexItems(ofType), expected) << step << ", type " << type;
    EXPECT_EQ(KindIndexItems(both), KindIndexScan(doc.DrawnObjects(), doc.OtherObjects(), type, true))
        << step << ", type " << type;
  }
}

class KindIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  KindIndexTestView view;
};

TEST_F(KindIndexTest, StaysExactThroughEditsUndoRedoMergeAndImport) {
  std::unique_ptr<CGlobal> doc = testsupport::MakeGeneratedDocument(40);
  CGlobal& d = *doc;
  ExpectKindIndexExact(d, "generated");

  auto* added = new CIndividual;
  added->SetIdText("I900");
  d.AddObjectUndoable(added, &view);
  ExpectKindIndexExact(d, "added");

  PtrArray doomed;
  PtrArray people, families;
  // These pointers are used again after the deletion: slots 3, 17 and 2 are deleted, while slot 0
  // of each array stays in the document for the z-order steps.
  d.GetObjectsOfType(people, kTypeIndividual);
  d.GetObjectsOfType(families, kTypeFamily);
  doomed.Add(people.GetAt(3));
  doomed.Add(people.GetAt(17));
  doomed.Add(families.GetAt(2));
  d.DeleteObjects(doomed, &view);
  ExpectKindIndexExact(d, "deleted");

  PtrArray affected;
  // The two undos go back over the deletion and the addition, the two redos repeat them, and the
  // last undo takes the deletion back again. The steps below therefore start with the doomed
  // objects restored.
  for (const char* step : {"undo", "undo", "redo", "redo", "undo"}) {
    // The std::string makes this a comparison of characters; two plain pointers would be compared
    // by address.
    if (std::string(step) == "undo") d.History().Undo(&view, affected);
    else d.History().Redo(&view, affected);
    ExpectKindIndexExact(d, step);
  }

  // The z-order moves objects inside the drawn list.
  PtrArray front;
  front.Add(people.GetAt(0));
  front.Add(families.GetAt(0));
  d.BringToFront(front, &view);
  ExpectKindIndexExact(d, "to front");
  d.SendToBack(front, &view);
  ExpectKindIndexExact(d, "to back");
  d.SortDrawList();
  ExpectKindIndexExact(d, "sorted");

  std::unique_ptr<CGlobal> other = testsupport::MakeGeneratedDocument(9);
  d.MergeDocument(*other, &view, false);
  ExpectKindIndexExact(d, "merged");
  // The source of the merge must still answer for its own lists, whatever the merge did to them.
  ExpectKindIndexExact(*other, "merged away");

  const std::string gedcom = testsupport::MakeGeneratedGedcom(12);
  std::unique_ptr<CGlobal> imported = LoadDocumentText(gedcom.data(), gedcom.size(), nullptr);
  ASSERT_TRUE(imported);
  ExpectKindIndexExact(*imported, "imported");
  d.MergeDocument(*imported, &view, true);
  ExpectKindIndexExact(d, "import merged");
  d.History().Undo(&view, affected);
  ExpectKindIndexExact(d, "import undone");
  d.History().Redo(&view, affected);
  ExpectKindIndexExact(d, "import redone");

  // The undo history lets its objects go: their addresses may come back.
  d.History().Clear();
  ExpectKindIndexExact(d, "history cleared");
  // Forty new objects of two types follow the clearing at once, so freed addresses have a good
  // chance of being used again for another type.
  for (int i = 0; i < 20; ++i) {
    auto* place = new CPlace;
    place->SetIdText(testsupport::GeneratedKey('P', 100 + i).c_str());
    d.AddToLists(place);
    auto* person = new CIndividual;
    person->SetIdText(testsupport::GeneratedKey('I', 2000 + i).c_str());
    d.AddToLists(person);
  }
  ExpectKindIndexExact(d, "added after clearing");
}

// Callers hold the lists themselves and change them in place: every kind
// of change is seen at the next question.
TEST_F(KindIndexTest, SeesChangesMadeDirectlyToTheLists) {
  std::unique_ptr<CGlobal> doc = testsupport::MakeGeneratedDocument(12);
  CGlobal& d = *doc;
  PtrArray& drawn = d.DrawnObjects();
  struct Case {
    const char* what;
    void (*change)(CGlobal&);
  };
  // The cases run in this order on one document and build on each other: the null slot, for
  // example, is still there when the lists are swapped. The second swap undoes the first, so the
  // last case empties the original other list.
  const Case cases[] = {
      {"two items swapped in place",
       [](CGlobal& g) { std::swap(g.DrawnObjects().GetItems()[0], g.DrawnObjects().GetItems()[5]); }},
      {"an item overwritten by another",
       [](CGlobal& g) {
         // The list keeps its length and its storage here, so only the contents of slot 1 tell
         // that something changed.
         PtrArray families;
         g.GetObjectsOfType(families, kTypeFamily);
         g.DrawnObjects().GetItems()[1] = families.GetAt(0);
       }},
      {"a null slot", [](CGlobal& g) { g.DrawnObjects().GetItems()[2] = nullptr; }},
      {"the last item popped", [](CGlobal& g) { g.DrawnObjects().Pop(); }},
      {"the lists swapped", [](CGlobal& g) { g.DrawnObjects().Swap(g.OtherObjects()); }},
      {"the lists swapped back", [](CGlobal& g) { g.DrawnObjects().Swap(g.OtherObjects()); }},
      {"the other list emptied", [](CGlobal& g) { g.OtherObjects().TruncateTo(0); }},
  };
  // The removed objects stay owned here so that nothing leaks.
  PtrArray keep;
  // Taken before the first case, because the cases overwrite, pop and cut off pointers that the
  // lists would otherwise be the last to hold.
  keep.Append(d.DrawnObjects());
  keep.Append(d.OtherObjects());
  for (const Case& c : cases) {
    // Asking before the change makes the index take in the old state, so the second check proves
    // that the change was noticed.
    ExpectKindIndexExact(d, std::string("before: ") + c.what);
    c.change(d);
    ExpectKindIndexExact(d, c.what);
  }
  // Hand every object back once, so the document deletes each exactly once.
  drawn.RemoveAll();
  d.OtherObjects().RemoveAll();
  std::set<void*> once;
  for (void* item : keep)
    if (item && once.insert(item).second) d.AddToLists(static_cast<IRuntimeObject*>(item));
  ExpectKindIndexExact(d, "handed back");
}

// An object ends and another of another type is made at the same address
// in the same slot: the lists look the same, the answer must not.
TEST_F(KindIndexTest, AnAddressTakenAgainByAnotherTypeIsSeen) {
  CGlobal doc;
  // Room for the larger of the two types, so that either can be built in the same block.
  constexpr size_t kSize = sizeof(CIndividual) > sizeof(CFamily) ? sizeof(CIndividual) : sizeof(CFamily);
  // Holding the raw block makes the reuse certain; with plain new and delete it would depend on
  // the allocator.
  void* storage = ::operator new(kSize);
  auto* person = new (storage) CIndividual;
  doc.DrawnObjects().Add(person);
  ExpectKindIndexExact(doc, "a person");
  PtrArray people;
  doc.GetObjectsOfType(people, kTypeIndividual);
  ASSERT_EQ(people.GetCount(), 1);

  // From here until the family is built, the slot points at a dead object, so the document must
  // not be asked anything in between.
  person->~CIndividual();
  auto* family = new (storage) CFamily;
  ASSERT_EQ(static_cast<void*>(family), doc.DrawnObjects().GetAt(0));
  ExpectKindIndexExact(doc, "a family in its place");
  PtrArray none;
  doc.GetObjectsOfType(none, kTypeIndividual);
  EXPECT_EQ(none.GetCount(), 0);

  // The document outlives this block and deletes what its lists hold, so the list has to let go of
  // the family first.
  doc.DrawnObjects().RemoveAll();
  family->~CFamily();
  ::operator delete(storage);
}

// The index on its own: repeated questions over unchanged lists read the
// objects once; an answer is appended, never replacing what `out` holds.
TEST_F(KindIndexTest, UnchangedListsAreScannedOnce) {
  std::unique_ptr<CGlobal> doc = testsupport::MakeGeneratedDocument(30);
  ObjectKindIndex index;
  PtrArray out;
  for (int32_t type : std::initializer_list<int32_t>{kTypeIndividual, kTypeFamily, kTypePlace, kTypeIndividual, 12345})
    index.AppendDrawnElseOther(doc->DrawnObjects(), doc->OtherObjects(), type, out);
  EXPECT_EQ(index.ScanCount(), 1u);
  // 30 individuals, 10 families, 5 places, the 30 individuals again and nothing for 12345 make 75,
  // because `out` is not emptied between questions.
  EXPECT_EQ(out.GetCount(), 30 + 10 + 5 + 30);
  // A null adds nothing to the answers, yet it changes the list, and that alone costs a second
  // scan.
  doc->DrawnObjects().Add(nullptr);
  index.AppendBoth(doc->DrawnObjects(), doc->OtherObjects(), kTypePlace, out);
  EXPECT_EQ(index.ScanCount(), 2u);
  doc->DrawnObjects().Pop();
  // Popping the null brings the list back to its first contents, but Clear has dropped what was
  // known about them, so the next question scans a third time.
  index.Clear();
  PtrArray again;
  index.AppendDrawnElseOther(doc->DrawnObjects(), doc->OtherObjects(), kTypeFamily, again);
  EXPECT_EQ(index.ScanCount(), 3u);
  EXPECT_EQ(again.GetCount(), 10);
}

}  // namespace
