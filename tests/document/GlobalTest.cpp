/*
 * Checks the document class through its own operations: adding, deleting, replacing, merging,
 * copying, drawing order, custom tags, page bounds, archives and XML output. The fixture installs
 * the test kinds and a kinship rule before each test and puts the previous ones back afterwards.
 * Edits run through the document's undo history, and many tests then undo them and compare the
 * stored back references with a set worked out from the links and pages. Archive tests go through
 * one pair of helpers that save a document to bytes and load it again.
 */
#include "document/Global.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "document/base/ObjectArrays.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/xml/XmlWriter.h"
#include "objects/lines/ObjectColors.h"
#include "tests/document/DocumentTestKinds.h"
#include "tests/document/DrawTestKinds.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TestSupport.h"

using drawkinds::Family;
using drawkinds::Individual;
using drawkinds::PedigreeLink;
using drawkinds::Relationship;

namespace {

// The archive makes the test kinds; everything else comes from the model's
// own factory.
IArchiveObject* MakeTestKind(int32_t type) {
  // The kinds named here win over the model's factory, so a loaded document holds the same C++
  // classes the tests put in and casts to them succeed.
  switch (type) {
    case kTypeIndividual: return new Individual;
    case kTypeFamily: return new Family;
    case kTypePedigreeLink: return new PedigreeLink;
    case kTypeEmotionalRelationship: return new Relationship;
    case kTypeSourceCitation: return new testkinds::Source;
    default: return CreateObjectByType(type);
  }
}

// The test tree's kinship: a pedigree link joins a child (first) to the
// family it is a child of (second); a partner link (the relationship kind)
// joins a parent (first) to its family (second).
void TestKinship(CDrawObject& from, bool towardsAncestors, PtrArray& kin, PtrArray& connections) {
  // Works from the back references alone, so a link not registered on its end is not found. The
  // two output arrays grow in step: entry n of connections is the link that led to entry n of kin.
  const bool isIndividual = from.GetTypeCode() == kTypeIndividual;
  for (void* item : from.BackReferences()) {
    auto* link = dynamic_cast<CLinkObject*>(static_cast<IRuntimeObject*>(item));
    if (!link) continue;
    const bool pedigree = link->GetTypeCode() == kTypePedigreeLink;
    // Up from an individual: its pedigree link to its parents' family. Up
    // from a family: its partners. Down is the other way round.
    const bool wanted = towardsAncestors ? (isIndividual == pedigree) : (isIndividual != pedigree);
    if (!wanted) continue;
    CDrawObject* other = link->GetFirst() == &from ? link->GetSecond() : link->GetFirst();
    // An individual counts only as a link's first end, a family only as its second. A relationship
    // between two individuals is therefore followed downwards from its first end alone, and never
    // upwards.
    if (isIndividual && link->GetFirst() != &from) continue;
    if (!isIndividual && link->GetSecond() != &from) continue;
    kin.Add(other);
    connections.Add(link);
  }
}

// An individual that keeps custom tag values (ids from the collection's
// bound) in its text properties, from item 10, so that they travel through
// its images like any stored field.
class TaggedIndividual : public Individual {
 public:
  // Shared by all instances and alive beyond a single test. At 0 the tag handling is off and the
  // class behaves like Individual, so a test that sets it must put it back to 0.
  static inline int32_t bound = 0;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override {
    if (bound && id >= bound) {
      // With a bound of 200, id 202 is stored in item 10 + 202 - 200 = 12. SetProperty must use
      // the same sum.
      value.SetText(GetItem(GetTextProperties(), 10 + id - bound));
      return kPropOk;
    }
    return Individual::GetProperty(id, value, flags);
  }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override {
    if (bound && id >= bound) {
      SetItem(GetTextProperties(), 10 + id - bound, value.ToText().GetOrEmpty());
      return kPropOk;
    }
    return Individual::SetProperty(id, value, flags);
  }
};

// Plays the document window: it keeps the last modified state and the hints in the order they
// came, so a test can clear the hints and see exactly what one call sends. A hint without a
// rectangle leaves lastRect as it was.
class TestHost : public IDocumentHost {
 public:
  bool modified = false;
  std::vector<int32_t> hints;
  RECT lastRect{0, 0, 0, 0};
  void SetDocumentModified(bool m) override { modified = m; }
  void UpdateAllViews(int32_t hint, const RECT* rect) override {
    hints.push_back(hint);
    if (rect) lastRect = *rect;
  }
};

// Fills both view roles with one object, so the same pointer serves the history and the document.
// The page and the flags are plain fields that a test sets before the call that reads them.
class TestView : public IUndoView, public IDocumentView {
 public:
  int32_t page = 0;
  uint32_t flags = kViewFlagsAtBirth;
  int cleared = 0;
  int32_t GetCurrentPage() override { return page; }
  uint32_t GetViewFlags() override { return flags; }
  IUndoView* GetUndoView() override { return this; }
  void ClearSelection() override { ++cleared; }
};

// The document and the view are members, so they exist before SetUp installs the factories and
// outlive TearDown, which takes them out again.
class GlobalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFactory = SetArchiveObjectFactory(&MakeTestKind);
    InstallGlobalServices();
    previousKinship = SetKinshipFunc(&TestKinship);
    // TearDown demands an unnoted change count of zero. A test that alters an object itself
    // therefore has Edit to announce it, or switches the check off as the tag merge test does.
    doc.History().SetVerifyNotes(true);
  }
  void TearDown() override {
    EXPECT_EQ(doc.History().GetUnnotedChangeCount(), 0);
    SetKinshipFunc(previousKinship);
    SetArchiveObjectFactory(previousFactory);
  }

  template <class T>
  T* Add(T* object, const char* id = nullptr) {
    // The ID is set while the object still stands outside the document, so naming it needs no undo
    // step of its own.
    if (id) object->SetIdText(id);
    doc.AddObjectUndoable(object, &view);
    return object;
  }
  template <class T>
  T* Link(CDrawObject* first, CDrawObject* second, const char* id = nullptr) {
    // An end may be any drawn object, another link included. Both ends are set before the link is
    // added, so the add already sees what it joins.
    auto* link = new T;
    link->SetEnds(first, second);
    return Add(link, id);
  }

  // Every object's back references are exactly the links that end on it
  // and the page it lies on.
  void ExpectExactBackReferences(CGlobal& global) {
    // References are rebuilt on demand, so they are brought up to date before the comparison. The
    // expected set knows only links and pages; a record reference such as a primary picture is not
    // in it, so call this only while the document has none.
    global.UpdateReferences();
    PtrArray all;
    global.CountAll(all);
    for (void* item : all) {
      auto* object = static_cast<IRuntimeObject*>(item);
      std::set<const void*> expected;
      for (void* other : all) {
        if (auto* link = dynamic_cast<CLinkObject*>(static_cast<IRuntimeObject*>(other))) {
          if (link->GetFirst() == object || link->GetSecond() == object) expected.insert(link);
        }
      }
      if (auto* drawn = dynamic_cast<CDrawObject*>(object)) {
        if (CZarqMap* page = global.GetPage(drawn->GetPageIndex())) expected.insert(page);
      }
      std::set<const void*> actual(object->BackReferences().begin(), object->BackReferences().end());
      EXPECT_EQ(actual, expected) << "object of type " << object->GetTypeCode();
      // A set swallows repeats, so the raw count is compared too: one link registered twice gives
      // a count of 2 against a set of 1.
      EXPECT_EQ(static_cast<size_t>(object->BackReferences().GetCount()), actual.size()) << "duplicates";
    }
  }

  // A change the test makes itself, told to the history like any edit.
  template <class Fn>
  void Edit(IRuntimeObject* object, Fn fn) {
    // The note has to come before the change, while the object still has the state an undo must
    // bring back.
    doc.History().BeginTransaction(u"Test edit", 0);
    doc.History().NoteChange(object);
    fn();
    doc.History().EndTransaction(&view);
  }

  // Compares the pointer without reading through it, so it can be asked about an object that has
  // left the document.
  bool Holds(const void* object) {
    PtrArray all;
    doc.CountAll(all);
    return all.Find(object) >= 0;
  }

  ArchiveObjectFactory previousFactory = nullptr;
  KinshipFunc previousKinship = nullptr;
  CGlobal doc;
  TestView view;
};

// The document is the first root and its drawn objects follow in list order. The bytes are copied
// out while the archive still exists, and an empty vector means that saving failed.
std::vector<uint8_t> SaveDocument(CGlobal& global) {
  CObjectArchive archive;
  archive.SetOptions(kArchiveOptionNoScramble);
  archive.AddRoot(&global);
  for (void* item : global.DrawnObjects()) archive.AddRoot(static_cast<IArchiveObject*>(item));
  const uint8_t* block = archive.SaveGraphToBlock(true);
  if (!block) return {};
  return std::vector<uint8_t>(block, block + archive.GetSize());
}

// The caller owns the result. Null stands for a block that did not load, which the tests on cut
// archives rely on.
CGlobal* LoadDocument(const std::vector<uint8_t>& bytes) {
  CObjectArchive archive;
  PtrArray* loaded = archive.LoadGraphFromBlock(bytes.data(), bytes.size());
  if (!loaded) return nullptr;
  return TakeLoadedDataObject(*loaded).release();
}

}  // namespace

// The only page of a fresh document is also the only entry among its other objects, yet IsEmpty
// holds: a page alone is no content. Since a page sits in two lists, undo and redo are checked on
// both counts.
TEST_F(GlobalTest, NewDocumentHasOnePageAndTheInitialWords) {
  EXPECT_EQ(doc.Pages().GetCount(), 1);
  EXPECT_EQ(doc.OtherObjects().GetCount(), 1);
  EXPECT_EQ(doc.OtherObjects().GetAt(0), doc.Pages().GetDefaultPage());
  EXPECT_EQ(doc.GetGlobalFlags(), 0x10000000u);
  EXPECT_EQ(doc.GetViewFlags(), 0x1010000u);
  EXPECT_EQ(doc.GetDisplayTag(), 121);
  EXPECT_EQ(doc.GetOwnerDocument(), &doc);
  EXPECT_TRUE(doc.IsEmpty());
  std::unique_ptr<IRuntimeObject> made(CreateDocumentObject(kTypeGlobal));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTypeCode(), kTypeGlobal);
  // The drawn objects find their document through their owner.
  Individual* a = Add(new Individual(10, 10), "I1");
  EXPECT_EQ(GetDrawingDocument(a->GetOwnerDocument()), static_cast<IDrawingDocument*>(&doc));
  EXPECT_STREQ(a->GetPageName(), doc.Pages().GetDefaultPage()->GetPageName());

  // A page inserted and undone leaves the lists as they were.
  CZarqMap* page = doc.Pages().InsertPageUndoable(doc.History(), &view, 1, u"");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(doc.OtherObjects().Find(page), 1);
  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_EQ(doc.Pages().GetCount(), 1);
  EXPECT_EQ(doc.OtherObjects().GetCount(), 1);
  doc.History().Redo(&view, affected);
  EXPECT_EQ(doc.Pages().GetCount(), 2);
  EXPECT_EQ(doc.OtherObjects().GetCount(), 2);
}

// Runs deletion, replacement and their undo over the same five objects. Undo must bring back the
// very same objects, not copies, because the later steps go on using these pointers.
TEST_F(GlobalTest, AddDeleteAndReplaceUndoWithExactBackReferences) {
  Individual* a = Add(new Individual(0, 0), "I1");
  Individual* b = Add(new Individual(50, 0), "I2");
  Family* f = Add(new Family(25, 10), "F1");
  auto* la = Link<PedigreeLink>(a, f);
  auto* lb = Link<PedigreeLink>(b, f);
  ExpectExactBackReferences(doc);
  EXPECT_EQ(doc.DrawnObjects().GetCount(), 5);

  // Deleting the family takes both links with it, as one step.
  const int32_t steps = doc.History().GetStepCount();
  PtrArray gone;
  gone.Add(f);
  doc.DeleteObjects(gone, &view);
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);
  EXPECT_FALSE(Holds(f));
  EXPECT_FALSE(Holds(la));
  EXPECT_FALSE(Holds(lb));
  EXPECT_TRUE(Holds(a) && Holds(b));
  // The view has to drop its selection, which might otherwise still name objects that are gone.
  EXPECT_EQ(view.cleared, 1);
  ExpectExactBackReferences(doc);

  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_TRUE(Holds(f) && Holds(la) && Holds(lb));
  // Membership alone would not be enough: a link that is back in the list but has lost an end
  // would still pass Holds.
  EXPECT_EQ(la->GetFirst(), a);
  EXPECT_EQ(la->GetSecond(), f);
  ExpectExactBackReferences(doc);
  doc.History().Redo(&view, affected);
  EXPECT_FALSE(Holds(f) || Holds(la) || Holds(lb));
  ExpectExactBackReferences(doc);
  // Undone once more so that the replacements below start from all five objects.
  doc.History().Undo(&view, affected);
  ExpectExactBackReferences(doc);

  // Replacing a by b: a's link now ends on b, a goes.
  doc.ReplaceObject(&view, a, b);
  EXPECT_FALSE(Holds(a));
  EXPECT_TRUE(Holds(la));
  EXPECT_EQ(la->GetFirst(), b);
  ExpectExactBackReferences(doc);
  doc.History().Undo(&view, affected);
  EXPECT_TRUE(Holds(a));
  EXPECT_EQ(la->GetFirst(), a);
  ExpectExactBackReferences(doc);

  // Replacing by nothing deletes through every dependent.
  doc.ReplaceObject(&view, b, nullptr);
  // Only lb ends on b. The link la was set back to a by the undo before, so it does not depend on
  // b and stays.
  EXPECT_FALSE(Holds(b) || Holds(lb));
  EXPECT_TRUE(Holds(la));
  ExpectExactBackReferences(doc);
  doc.History().Undo(&view, affected);
  EXPECT_TRUE(Holds(b) && Holds(lb));
  ExpectExactBackReferences(doc);
}

// The deletion must go on until no new dependent turns up. From a it reaches child, and only from
// child does it reach onLink, which does not touch a itself; a single pass over a's links would
// leave onLink with a missing end.
TEST_F(GlobalTest, DeletingAnIndividualRemovesTheChainThatDependsOnIt) {
  Individual* a = Add(new Individual(0, 0), "I1");
  Individual* b = Add(new Individual(40, 0), "I2");
  Family* f = Add(new Family(20, 20), "F1");
  auto* child = Link<PedigreeLink>(a, f);
  // A connection that ends on another connection goes when that one goes.
  auto* onLink = Link<Relationship>(child, b);
  auto* other = Link<PedigreeLink>(b, f);
  auto* source = new testkinds::Source;
  source->SetIdText("S1");
  doc.AddObjectUndoable(source, &view);

  PtrArray gone;
  gone.Add(a);
  doc.DeleteObjects(gone, &view);
  EXPECT_FALSE(Holds(a) || Holds(child) || Holds(onLink));
  EXPECT_TRUE(Holds(b) && Holds(f) && Holds(other) && Holds(source));
  ExpectExactBackReferences(doc);

  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_TRUE(Holds(a) && Holds(child) && Holds(onLink));
  EXPECT_EQ(onLink->GetFirst(), child);
  ExpectExactBackReferences(doc);
  // Back references are rebuilt once; a second call finds nothing to do.
  EXPECT_FALSE(doc.AreReferencesStale());
}

// The largest number is 5 here and 7 in the source, so counting goes on at 8: i1 becomes 8 and I2
// becomes 9. Counting from this document's 5 alone would hand out 6 and 7 and run into the
// source's own I7.
TEST_F(GlobalTest, MergeDocumentRenumbersEveryClashWithoutCaseAndAboveBothTrees) {
  for (const char* id : {"I1", "I2", "I5"}) Add(new Individual(0, 0), id);
  CGlobal source;
  std::vector<Individual*> theirs;
  // "i1" clashes without case; I3 and I7 are free here and keep their IDs.
  for (const char* id : {"i1", "I2", "I3", "I7"}) {
    auto* person = new Individual(50, 50);
    person->SetIdText(id);
    source.AddToLists(person);
    theirs.push_back(person);
  }
  {
    ScopedActiveGlobal active(&doc);
    doc.MergeDocument(source, &view, false);
  }
  // The clashes count on above the largest number of either tree, in order.
  EXPECT_EQ(theirs[0]->GetIdNumber(), 8u);
  EXPECT_EQ(theirs[1]->GetIdNumber(), 9u);
  EXPECT_STREQ(theirs[2]->GetId(), "I3");
  EXPECT_STREQ(theirs[3]->GetId(), "I7");
  std::set<uint32_t> numbers;
  PtrArray people;
  doc.GetObjectsOfType(people, kTypeIndividual);
  // The second part of insert's result is false for a number already in the set, so a repeat fails
  // here. Three objects of our own and four merged ones make seven.
  for (void* item : people) EXPECT_TRUE(numbers.insert(static_cast<Individual*>(item)->GetIdNumber()).second);
  EXPECT_EQ(numbers.size(), 7u);
}

// Both documents hold an I1 with the same zqID. The object already here keeps both values, the
// incoming one gets new ones, and the incoming link must still join the incoming objects.
TEST_F(GlobalTest, MergeDocumentRenumbersSharedIdsAndZqIdsInOneStep) {
  auto* mine = new Individual(0, 0);
  SetItem(mine->GetTextList(), 1, "ZQ-SHARED");
  Add(mine, "I1");
  Add(new Individual(30, 0), "I2");

  CGlobal source;
  auto* theirs = new Individual(100, 100);
  theirs->SetIdText("I1");
  SetItem(theirs->GetTextList(), 1, "ZQ-SHARED");
  auto* theirFamily = new Family(120, 120);
  theirFamily->SetIdText("F1");
  auto* theirLink = new PedigreeLink;
  theirLink->SetEnds(theirs, theirFamily);
  // The element type is written out because the three pointers have different classes, from which
  // none could be deduced.
  for (IRuntimeObject* o : std::initializer_list<IRuntimeObject*>{theirs, theirFamily, theirLink}) source.AddToLists(o);

  const int32_t steps = doc.History().GetStepCount();
  {
    ScopedActiveGlobal active(&doc);
    doc.MergeDocument(source, &view, false);
  }
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);
  // The objects themselves move over rather than being copied, which is why the source ends up
  // empty and the same pointers are then looked for in doc.
  EXPECT_TRUE(source.DrawnObjects().IsEmpty());
  EXPECT_TRUE(Holds(theirs) && Holds(theirFamily) && Holds(theirLink));
  EXPECT_EQ(theirs->GetOwnerDocument(), &doc);
  // No two objects answer to one ID or one zqID.
  std::set<std::string> ids, zqIds;
  PtrArray all;
  doc.CountAll(all);
  for (void* item : all) {
    auto* object = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    if (!object || object->GetTypeCode() == kTypeZarqMap) continue;
    // The type code goes in front because an ID only has to be unique within its type; an
    // individual and a family may both be called I1.
    EXPECT_TRUE(ids.insert(std::to_string(object->GetTypeCode()) + object->GetId()).second) << object->GetId();
    // An empty zqID identifies nothing. Compared like the others, two objects without one would
    // count as a clash.
    if (*object->GetZqId()) {
      EXPECT_TRUE(zqIds.insert(object->GetZqId()).second) << object->GetZqId();
    }
  }
  EXPECT_STREQ(mine->GetZqId(), "ZQ-SHARED");
  EXPECT_STRNE(theirs->GetZqId(), "ZQ-SHARED");
  EXPECT_STRNE(theirs->GetId(), "I1");
  EXPECT_EQ(theirLink->GetFirst(), theirs);
  // The source's page went; the objects lie on the view's page.
  EXPECT_EQ(theirs->GetPageIndex(), view.page);
  ExpectExactBackReferences(doc);

  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_FALSE(Holds(theirs) || Holds(theirFamily) || Holds(theirLink));
  ExpectExactBackReferences(doc);
}

// Colours and settings are taken over only while the target is empty; the second merge finds
// objects there and leaves both alone.
TEST_F(GlobalTest, MergeIntoAnEmptyDocumentTakesColoursAndSettings) {
  CGlobal source;
  source.Colors().Set(3, 0x123456);
  source.Settings().SetDisplayLines(5);
  source.AddToLists(new Individual(3, 4));
  doc.MergeDocument(source, nullptr, true);
  EXPECT_EQ(doc.Colors().Get(3), 0x123456u);
  EXPECT_EQ(doc.Settings().GetDisplayLines(), 5);
  // Arranged: the bounds' top-left corner (-5, -4) lands on the grid.
  auto* moved = doc.DrawnObjects().At<Individual>(0);
  // A node reaches 8 units to the left and up, so (3, 4) has its corner at (-5, -4). With a grid
  // step of 5 the corner goes to (-5, -5), which puts the position at (3, 3). The second merge
  // moves 8 to 8 + 5 = 13.
  EXPECT_EQ(moved->GetX(), 3);
  EXPECT_EQ(moved->GetY(), 3);

  // A document that is no longer empty keeps its own.
  CGlobal second;
  second.Colors().Set(3, 0x654321);
  second.Settings().SetDisplayLines(2);
  auto* onGrid = new Individual(8, 8);  // bounds from (0, 0)
  second.AddToLists(onGrid);
  doc.MergeDocument(second, nullptr, true);
  // Already on the grid: one grid step off, never exactly onto what is there.
  EXPECT_EQ(onGrid->GetX(), 13);
  EXPECT_EQ(onGrid->GetY(), 13);
  EXPECT_EQ(doc.Colors().Get(3), 0x123456u);
  EXPECT_EQ(doc.Settings().GetDisplayLines(), 5);
  // Merging a document into itself does nothing.
  const int32_t count = doc.DrawnObjects().GetCount();
  doc.MergeDocument(doc, nullptr, false);
  EXPECT_EQ(doc.DrawnObjects().GetCount(), count);
}

// A merge carries none of the source's own document values, so none of its
// document tags either: the open document keeps its tags and values as they
// were, while the tags of the merged objects still come along.
TEST_F(GlobalTest, MergeDocumentLeavesTheDocumentsOwnTagsAndValuesAlone) {
  // The tags are made here directly, outside the history.
  doc.History().SetVerifyNotes(false);
  Add(new Individual(0, 0), "I1");
  CCollection* ours = doc.Collections().GetCollection(kTypeGlobal);
  ASSERT_NE(ours, nullptr);
  const int32_t records = ours->AddCustomTag("GedcomRecords")->GetId();
  doc.SetPropertyFromText(doc, records, "0 @R1@ TITL Mine");
  const int32_t ourTags = ours->CountCustomTags();

  CGlobal source;
  CCollection* theirs = source.Collections().GetCollection(kTypeGlobal);
  ASSERT_NE(theirs, nullptr);
  // The source adds this tag before GedcomRecords, so the shared name does not hold the same place
  // in the two documents. Values carried over by number would land under the wrong tag.
  const int32_t otherTag = theirs->AddCustomTag("Theirs")->GetId();
  const int32_t theirRecords = theirs->AddCustomTag("GedcomRecords")->GetId();
  source.SetPropertyFromText(source, theirRecords, "0 @R1@ TITL Theirs");
  source.SetPropertyFromText(source, otherTag, "x");
  // This tag belongs to individuals, a kind that has objects in the merge, so unlike the
  // document's own tags it must arrive in doc.
  source.Collections().GetCollection(kTypeIndividual)->AddCustomTag("Nickname");
  auto* person = new Individual(100, 100);
  person->SetIdText("I7");
  source.AddToLists(person);
  {
    ScopedActiveGlobal active(&doc);
    doc.MergeDocument(source, &view, false);
  }
  EXPECT_TRUE(Holds(person));
  EXPECT_EQ(ours->CountCustomTags(), ourTags);
  EXPECT_EQ(ours->FindDefinitionByName("Theirs"), nullptr);
  TextBuffer value;
  doc.GetPropertyText(doc, records, 0, value);
  EXPECT_STREQ(value.CStr(), "0 @R1@ TITL Mine");
  EXPECT_NE(doc.Collections().GetCollection(kTypeIndividual)->FindDefinitionByName("Nickname"), nullptr);
}

TEST_F(GlobalTest, SelectRelativesOverThreeGenerations) {
  // grandparent g -> family f1 -> parent p -> family f2 -> child c
  Individual* g = Add(new Individual(0, 0), "G");
  Family* f1 = Add(new Family(0, 20), "F1");
  Individual* p = Add(new Individual(0, 40), "P");
  Family* f2 = Add(new Family(0, 60), "F2");
  Individual* c = Add(new Individual(0, 80), "C");
  Individual* stranger = Add(new Individual(200, 0), "X");
  auto* gf1 = Link<Relationship>(g, f1);
  auto* pf1 = Link<PedigreeLink>(p, f1);
  auto* pf2 = Link<Relationship>(p, f2);
  auto* cf2 = Link<PedigreeLink>(c, f2);

  // SelectRelatives extends the list it is given, and the start object stays in it. The set drops
  // the order in which relatives were found, so only membership is compared.
  auto select = [&](uint32_t mode, CDrawObject* start) {
    PtrArray list;
    list.Add(start);
    doc.SelectRelatives(mode, list);
    return std::set<const void*>(list.begin(), list.end());
  };
  EXPECT_EQ(select(kRelativesAncestors, c), (std::set<const void*>{c, cf2, f2, pf2, p, pf1, f1, gf1, g}));
  EXPECT_EQ(select(kRelativesDescendants, g), (std::set<const void*>{g, gf1, f1, pf1, p, pf2, f2, cf2, c}));
  // One generation around the parent: its parents' family and its own
  // family's child and partner, not further.
  EXPECT_EQ(select(1, p), (std::set<const void*>{p, pf1, f1, gf1, g, pf2, f2, cf2, c}));
  // A generation ends at the next individuals, not at the family between. One step up from c takes
  // f2 and p with the two links joining them, and stops before p's parents' family f1.
  EXPECT_EQ(select(kRelativesAncestors | 1, c), (std::set<const void*>{c, cf2, f2, pf2, p}));
  // Everything drawn is taken, the stranger included, although no link leads to it: six objects
  // and four links.
  EXPECT_EQ(select(kRelativesAll, c).size(), static_cast<size_t>(doc.DrawnObjects().GetCount()));
  // Asked with the connections: also those joining two selected objects
  // that the walk up did not take.
  auto* feud = Link<Relationship>(g, p);
  // The feud joins two individuals who are both selected, but going up from an individual
  // TestKinship wants pedigree links only, so the plain walk passes it by.
  EXPECT_EQ(select(kRelativesAncestors, c).count(feud), 0u);
  EXPECT_EQ(select(kRelativesAncestorsThenLinks, c), (std::set<const void*>{c, cf2, f2, pf2, p, pf1, f1, gf1, g, feud}));
  EXPECT_EQ(select(kRelativesAncestors, stranger), (std::set<const void*>{stranger}));
  // The scratch words are left clear.
  for (void* item : doc.DrawnObjects()) EXPECT_EQ(static_cast<IRuntimeObject*>(item)->GetScratch(), 0u);
}

// Copies first a closed group, two ends with their link, and then a link on its own. The output
// follows the order of the input, with ends that had to be added coming after it.
TEST_F(GlobalTest, CopyObjectsToPageKeepsLinksBetweenCopies) {
  auto* a = new Individual(0, 0);
  SetItem(a->GetTextList(), 1, "ZQ-A");
  Add(a, "I1");
  Individual* b = Add(new Individual(40, 0), "I2");
  Family* f = Add(new Family(20, 20), "F1");
  auto* af = Link<PedigreeLink>(a, f);
  auto* bf = Link<PedigreeLink>(b, f);
  CZarqMap* second = doc.Pages().InsertPageUndoable(doc.History(), &view, 1, u"");
  ASSERT_NE(second, nullptr);
  const int32_t page = doc.Pages().GetIndexOf(second);

  PtrArray copy, copies;
  copy.Add(a);
  copy.Add(f);
  copy.Add(af);
  {
    ScopedActiveGlobal active(&doc);
    doc.CopyObjectsToPage(copy, page, copies, &view);
  }
  ASSERT_EQ(copies.GetCount(), 3);
  EXPECT_FALSE(doc.GetGlobalFlags() & kGlobalPageCopy);
  auto* a2 = dynamic_cast<Individual*>(static_cast<IRuntimeObject*>(copies.GetAt(0)));
  auto* f2 = dynamic_cast<Family*>(static_cast<IRuntimeObject*>(copies.GetAt(1)));
  auto* af2 = dynamic_cast<PedigreeLink*>(static_cast<IRuntimeObject*>(copies.GetAt(2)));
  ASSERT_TRUE(a2 && f2 && af2);
  // The copied link has to join the copies. The original links are checked as well, since
  // redirecting them instead would pull the first page apart.
  EXPECT_EQ(af2->GetFirst(), a2);
  EXPECT_EQ(af2->GetSecond(), f2);
  EXPECT_EQ(af->GetFirst(), a);
  EXPECT_EQ(bf->GetSecond(), f);
  for (CDrawObject* o : {static_cast<CDrawObject*>(a2), static_cast<CDrawObject*>(f2), static_cast<CDrawObject*>(af2)}) {
    EXPECT_EQ(o->GetPageIndex(), page);
    EXPECT_TRUE(Holds(o));
  }
  EXPECT_EQ(a2->GetPosition().x, a->GetPosition().x);
  // Copies live in the same document as their originals, so neither the ID nor the zqID may be
  // carried over.
  EXPECT_STRNE(a2->GetId(), a->GetId());
  EXPECT_STRNE(a2->GetZqId(), "ZQ-A");
  ExpectExactBackReferences(doc);

  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_FALSE(Holds(a2) || Holds(f2) || Holds(af2));
  ExpectExactBackReferences(doc);

  // A connection is copied with its ends.
  copy.RemoveAll();
  copy.Add(bf);
  copies.RemoveAll();
  doc.CopyObjectsToPage(copy, page, copies, &view);
  // One link was listed, and its two ends follow it as further copies, the first end before the
  // second.
  ASSERT_EQ(copies.GetCount(), 3);
  auto* lone = static_cast<PedigreeLink*>(static_cast<IRuntimeObject*>(copies.GetAt(0)));
  EXPECT_EQ(lone->GetFirst(), copies.GetAt(1));
  EXPECT_EQ(lone->GetSecond(), copies.GetAt(2));
  EXPECT_EQ(lone->GetPageIndex(), page);
  EXPECT_FALSE(lone->IsHidden());
  ExpectExactBackReferences(doc);
}

// A family counts as empty here when no link ends on it, so only the one tied to the individual
// stays.
TEST_F(GlobalTest, RemoveEmptyFamiliesIsOneStep) {
  Individual* a = Add(new Individual(0, 0), "I1");
  Family* linked = Add(new Family(0, 20), "F1");
  Family* empty1 = Add(new Family(50, 20), "F2");
  Family* empty2 = Add(new Family(90, 20), "F3");
  Link<PedigreeLink>(a, linked);
  const int32_t steps = doc.History().GetStepCount();
  EXPECT_EQ(doc.RemoveEmptyFamilies(&view), 2);
  EXPECT_EQ(doc.History().GetStepCount(), steps + 1);
  EXPECT_TRUE(Holds(linked));
  EXPECT_FALSE(Holds(empty1) || Holds(empty2));
  ExpectExactBackReferences(doc);
  // Finding nothing must not leave a step behind, or the undo below would take back that step and
  // not the removal.
  EXPECT_EQ(doc.RemoveEmptyFamilies(&view), 0);
  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_TRUE(Holds(empty1) && Holds(empty2));
}

// Saving, loading and saving again must give the same bytes, which shows that loading neither
// loses nor reorders what was saved. Colours, settings, options and a second page are set first so
// that there is something to lose.
TEST_F(GlobalTest, ArchiveRoundTripIsByteIdentical) {
  Individual* a = Add(new Individual(5, 5), "I1");
  Family* f = Add(new Family(20, 20), "F1");
  Link<PedigreeLink>(a, f, "L1");
  auto* source = new testkinds::Source;
  source->SetIdText("S1");
  doc.AddObjectUndoable(source, &view);
  doc.AddPage(1, u"Second");
  doc.Colors().Set(2, 0xABCDEF);
  doc.Settings().SetDisplayLines(4);
  doc.SetFastSave(true);
  doc.SetCollaborationPage(*doc.Pages().GetDefaultPage());

  const std::vector<uint8_t> first = SaveDocument(doc);
  ASSERT_FALSE(first.empty());
  std::unique_ptr<CGlobal> loaded(LoadDocument(first));
  ASSERT_NE(loaded, nullptr);
  // Equal bytes cannot reveal a value that saving leaves out on both sides, so counts, colours,
  // options and the collaboration GUID are compared directly too.
  EXPECT_EQ(loaded->DrawnObjects().GetCount(), 3);
  EXPECT_EQ(loaded->Pages().GetCount(), 2);
  EXPECT_EQ(loaded->Colors().Get(2), 0xABCDEFu);
  EXPECT_EQ(loaded->GetOptions(), doc.GetOptions());
  EXPECT_EQ(std::memcmp(loaded->GetCollaborationGuid(), doc.GetCollaborationGuid(), 16), 0);
  EXPECT_EQ(SaveDocument(*loaded), first);
  ExpectExactBackReferences(*loaded);

  std::unique_ptr<CGlobal> clone = CloneDataObject(doc);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(SaveDocument(*clone), first);
  // The clone shares no object with the document (a report reads it while
  // the document is edited).
  PtrArray mine, theirs;
  doc.CountAll(mine);
  clone->CountAll(theirs);
  for (void* item : theirs) {
    // Find gives a negative index for a pointer it does not know. No object of the clone may be
    // known to the original, while the ends of the clone's links must be known to the clone.
    EXPECT_LT(mine.Find(item), 0);
    if (auto* link = dynamic_cast<CLinkObject*>(static_cast<IRuntimeObject*>(item))) {
      EXPECT_GE(theirs.Find(link->GetFirst()), 0);
      EXPECT_GE(theirs.Find(link->GetSecond()), 0);
    }
    if (auto* object = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item))) {
      EXPECT_EQ(object->GetOwnerDocument(), clone.get());
    }
  }
}

// Without a type the search covers drawn objects only, so a record such as S1 is found just when
// its type is given. A wrong type gives null even though the ID exists.
TEST_F(GlobalTest, FindObjectByIdIsCaseBlindAndByType) {
  Individual* a = Add(new Individual(0, 0), "Ind7");
  auto* source = new testkinds::Source;
  source->SetIdText("S1");
  doc.AddObjectUndoable(source, &view);
  EXPECT_EQ(doc.FindObjectById("IND7"), a);
  EXPECT_EQ(doc.FindObjectById("s1"), nullptr);  // drawn objects only
  EXPECT_EQ(doc.FindObjectById("s1", kTypeSourceCitation), source);
  EXPECT_EQ(doc.FindObjectById("ind7", kTypeFamily), nullptr);
  // A reference to an abstract kind takes any object that answers it.
  EXPECT_EQ(doc.FindObjectById("ind7", kKindNodeObject), a);
  EXPECT_EQ(doc.FindObjectById("ind7", kKindDrawObject), a);
  EXPECT_EQ(doc.FindObjectById("s1", kKindDrawObject), nullptr);
  {
    ScopedActiveGlobal active(&doc);
    EXPECT_EQ(GetActiveDocumentLookup(), &doc);
    {
      CGlobal other;
      // Declared after the document it names, so it is destroyed first and the lookup never points
      // at a document that is gone.
      ScopedActiveGlobal inner(&other);
      EXPECT_EQ(GetActiveDocumentLookup(), &other);
    }
    EXPECT_EQ(GetActiveDocumentLookup(), &doc);
  }
  EXPECT_EQ(GetActiveDocumentLookup(), nullptr);
}

TEST_F(GlobalTest, DocumentOptionsAnswerWithoutAView) {
  PropertyValue value;
  // Gridlines shown: "hide gridlines" reads false.
  ASSERT_EQ(doc.GetProperty(CGlobal::kPropHideGridlines, value, 0), kPropOk);
  EXPECT_FALSE(value.IsTrue());
  value.SetBool(true);
  doc.SetProperty(CGlobal::kPropHideGridlines, value, 0);
  // The property is the opposite of the flag. Comparing both bits with kViewExplicit alone demands
  // that the gridlines bit is off and the explicit bit on.
  EXPECT_EQ(doc.GetViewFlags() & (kViewGridlines | kViewExplicit), kViewExplicit);
  // A view answers what the user sees; writes still go to the document.
  view.flags = kViewFlagsAtBirth | kViewPictures;
  doc.SetActiveView(&view);
  doc.GetProperty(CGlobal::kPropPictures, value, 0);
  EXPECT_TRUE(value.IsTrue());
  doc.GetProperty(CGlobal::kPropHideGridlines, value, 0);
  // The document hides its gridlines by now, but the attached view still shows them, and the
  // view's answer counts.
  EXPECT_FALSE(value.IsTrue());
  doc.SetActiveView(nullptr);
  doc.GetProperty(CGlobal::kPropPictures, value, 0);
  EXPECT_FALSE(value.IsTrue());

  const struct {
    int32_t lines;
    int expected;
  } cases[] = {{0, 3}, {1, 1}, {7, 7}, {8, 7}, {-2, 7}};
  // 0 turns into 3 and both 1 and 7 are kept. 8 is cut to 7, and -2 also ends at 7 rather than at
  // the low end.
  for (const auto& c : cases) {
    value.SetInteger(c.lines);
    EXPECT_EQ(doc.SetProperty(CGlobal::kPropNameDisplayLines, value, 0), kPropOk);
    EXPECT_EQ(doc.Settings().GetDisplayLines(), c.expected) << c.lines;
  }
  value.SetText("");
  EXPECT_EQ(doc.SetProperty(CGlobal::kPropFont, value, 0), kPropWrongType);
  // Whether a text is accepted depends on the property: the same one is taken for the privacy
  // report and refused for the full name format.
  value.SetText("x");
  EXPECT_EQ(doc.SetProperty(CGlobal::kPropPrivacyReport, value, 0), kPropOk);
  EXPECT_EQ(doc.SetProperty(CGlobal::kPropFullNameFormat, value, 0), kPropWrongType);
  value.SetText("Title");
  doc.SetProperty(CGlobal::kPropTitle, value, 0);
  EXPECT_STREQ(doc.GetPropertyText(CGlobal::kPropTitle).GetOrEmpty(), "Title");
}

// The link goes five layers below the lower of the two objects: with 100 and 60 it gets 60 - 5 =
// 55. With 22 the result would be 17, which is raised to 20, the lowest layer there is.
TEST_F(GlobalTest, PlaceBelowKeepsTheObjectUnderBoth) {
  Individual* a = Add(new Individual(0, 0), "I1");
  Family* f = Add(new Family(20, 20), "F1");
  auto* link = Link<PedigreeLink>(a, f);
  Edit(a, [&] { a->SetZOrder(100); });
  Edit(f, [&] { f->SetZOrder(60); });
  Edit(link, [&] { link->SetZOrder(105); });
  // Changing a layer does not move the object in the draw list, so the list is sorted before
  // positions in it mean anything.
  doc.SortDrawList();
  doc.PlaceBelow(&view, link, a, f);
  EXPECT_EQ(link->GetZOrder(), 55);
  EXPECT_EQ(doc.DrawnObjects().GetAt(0), link);
  Edit(f, [&] { f->SetZOrder(22); });
  doc.PlaceBelow(&view, link, a, f);
  EXPECT_EQ(link->GetZOrder(), 20);
  // Already below both: nothing changes, nothing is recorded.
  const int32_t steps = doc.History().GetStepCount();
  doc.PlaceBelow(&view, link, a, f);
  EXPECT_EQ(link->GetZOrder(), 20);
  EXPECT_EQ(doc.History().GetStepCount(), steps);
}

// The question is for values that would be lost, and here there are none. The sink answers No, so
// a question asked all the same would raise the counter and also keep the tag.
TEST_F(GlobalTest, DeletingACustomTagWithoutValuesAsksNothing) {
  CCollection* individuals = doc.GetCollection(kTypeIndividual);
  ASSERT_NE(individuals, nullptr);
  individuals->AddCustomTag("Eye");
  individuals->AddCustomTag("Hair");
  Add(new Individual(0, 0), "I1");
  int asked = 0;
  MessageBoxSink previous = SetMessageBoxSink([&](uint32_t, const std::u16string&) {
    ++asked;
    return IDNO;
  });
  EXPECT_EQ(doc.DeleteCustomTagColumn(kTypeIndividual, 0, &view), 1);
  SetMessageBoxSink(previous);
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(individuals->CountCustomTags(), 1);
  // One tag is left, so column 5 does not exist and the answer is 0 deleted columns.
  EXPECT_EQ(doc.DeleteCustomTagColumn(kTypeIndividual, 5, &view), 0);
}

// The nodes a, b and c are 17 units wide and 2 apart, so each overlaps the others, while far
// touches none of them and is left out of the compared order. A command moves its object one layer
// past the neighbour it has to pass, and reports false when there is nothing to do.
TEST_F(GlobalTest, DrawOrderCommandsShiftBySpecifiedAmounts) {
  // Three overlapping objects on page 0 at layers 50, 100, 150.
  auto* a = new Individual(0, 0);
  auto* b = new Individual(2, 2);
  auto* c = new Individual(4, 4);
  a->SetZOrder(50);
  b->SetZOrder(100);
  c->SetZOrder(150);
  for (Individual* o : {a, b, c}) Add(o);
  auto* far = Add(new Individual(500, 500));
  PtrArray selection;
  // The one array is emptied and filled again at each call, so a returned selection is good only
  // until the next one.
  auto one = [&](CDrawObject* o) -> PtrArray& {
    selection.RemoveAll();
    selection.Add(o);
    return selection;
  };
  auto order = [&] {
    std::vector<const void*> v;
    for (void* item : doc.DrawnObjects()) {
      if (item != far) v.push_back(item);
    }
    return v;
  };
  PtrArray affected;
  struct Case {
    const char* name;
    bool (CGlobal::*command)(const PtrArray&, IDocumentView*);
    Individual* moved;
    int32_t layer;
  };
  const Case cases[] = {
      {"forward", &CGlobal::BringForward, b, 151},   // A - H + 1 = 51
      {"backward", &CGlobal::SendBackward, b, 49},   // B - L - 1 = -51
      {"to front", &CGlobal::BringToFront, a, 151},  // OH - L + 1 = 101
      {"to back", &CGlobal::SendToBack, c, 49},      // OL - H - 1 = -101
  };
  // Forward, b at 100 has to pass c at 150: 150 - 100 + 1 = 51, which gives 151. To the back, c at
  // 150 has to pass a at 50: 50 - 150 - 1 = -101, which gives 49.
  for (const Case& k : cases) {
    const int32_t position = doc.History().GetPosition();
    EXPECT_TRUE((doc.*k.command)(one(k.moved), &view)) << k.name;
    EXPECT_EQ(k.moved->GetZOrder(), k.layer) << k.name;
    // The position is compared and not the number of steps, which need not grow when a new step
    // takes the place of one just undone.
    EXPECT_GT(doc.History().GetPosition(), position) << k.name;
    doc.History().Undo(&view, affected);
    // Packs the three layers into one number, so one check covers them: 500000 + 10000 + 15 =
    // 510015.
    EXPECT_EQ(a->GetZOrder() * 10000 + b->GetZOrder() * 100 + c->GetZOrder() / 10, 50 * 10000 + 100 * 100 + 15)
        << k.name;
    EXPECT_EQ(order(), (std::vector<const void*>{a, b, c})) << k.name;
  }
  // Already just below every other: nothing to do, nothing recorded.
  Edit(a, [&] { a->SetZOrder(101); });
  const int32_t steps = doc.History().GetStepCount();
  // With a at 101 the shift for b at 100 is 101 - 100 - 1 = 0, so the command reports false and
  // records no step.
  EXPECT_FALSE(doc.SendToBack(one(b), &view));
  EXPECT_EQ(doc.History().GetStepCount(), steps);
  // Nothing else meets the selection: nothing happens.
  EXPECT_FALSE(doc.BringToFront(one(far), &view));
  // The topmost brought forward stays last in the drawing order.
  EXPECT_TRUE(doc.BringForward(one(c), &view));
  EXPECT_EQ(doc.DrawnObjects().GetLast(), c);
  EXPECT_GT(c->GetZOrder(), b->GetZOrder());
  // Layers never leave 20..200.
  Edit(c, [&] { c->SetZOrder(195); });
  EXPECT_TRUE(doc.BringToFront(one(a), &view));
  EXPECT_LE(a->GetZOrder(), 200);
  EXPECT_EQ(doc.DrawnObjects().GetLast(), a);
  doc.ResetLayers(one(a), &view);
  EXPECT_EQ(a->GetZOrder(), a->GetDefaultZOrder());
}

// Uses the document as a file reader does: objects are made by type, properties arrive as text,
// and kPropFixUp at the end settles what had to wait.
TEST_F(GlobalTest, ContainerAndEndOfLoad) {
  // Asked for its own type the document answers with itself instead of making a second one. Other
  // types are made and listed, and an unknown one gives null.
  EXPECT_EQ(doc.CreateObject(kTypeGlobal, "Global"), &doc);
  IRuntimeObject* made = doc.CreateObject(kTypeIndividual, "Individual");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(doc.DrawnObjects().Find(made), 0);
  EXPECT_EQ(doc.CreateObject(9999, "Nothing"), nullptr);
  PtrArray pages;
  doc.GetObjectsOfKind(pages, kTypeZarqMap);
  EXPECT_EQ(pages.GetCount(), 1);
  // A property that is an object of its own answers with that object; a plain value answers with
  // the document, which then takes the text.
  EXPECT_EQ(doc.GetSubObject(CGlobal::kPropTags), static_cast<IRuntimeObject*>(&doc.Collections()));
  EXPECT_EQ(doc.GetSubObject(CGlobal::kPropTitle), static_cast<IRuntimeObject*>(&doc));
  EXPECT_EQ(doc.SetPropertyFromText(doc, CGlobal::kPropTitle, "From file"), kPropOk);
  TextBuffer text;
  doc.GetPropertyText(doc, CGlobal::kPropTitle, 0, text);
  EXPECT_STREQ(GetPacked(text), "From file");
  // The reference date as a file gives it.
  EXPECT_EQ(doc.SetPropertyFromText(doc, CGlobal::kPropDateReference, "12 May 1950"), kPropOk);
  EXPECT_FALSE(doc.Settings().GetReferenceDate().IsEmpty());
  // A text that is no date is refused, whereas an empty text is accepted and clears the date.
  EXPECT_EQ(doc.SetPropertyFromText(doc, CGlobal::kPropDateReference, "no date"), kPropWrongType);
  EXPECT_EQ(doc.SetPropertyFromText(doc, CGlobal::kPropDateReference, ""), kPropOk);
  EXPECT_TRUE(doc.Settings().GetReferenceDate().IsEmpty());

  // The display tag given by name is resolved when the load ends.
  CCollection* individuals = doc.GetCollection(kTypeIndividual);
  const int32_t tagId = individuals->AddCustomTag("Eye")->GetId();
  PropertyValue value;
  value.SetText("Eye");
  doc.SetProperty(CGlobal::kPropDisplayTag, value, 0);
  EXPECT_TRUE(doc.GetViewFlags() & kViewTagNamePending);
  // Emotional relationships hidden by the file are hidden after the load.
  Individual* a = Add(new Individual(0, 0));
  Individual* b = Add(new Individual(40, 0));
  auto* feeling = Link<Relationship>(a, b);
  value.SetBool(true);
  doc.SetProperty(CGlobal::kPropHideEmotional, value, 0);
  // One fix-up settles both open matters: the pending tag name becomes a number, and the option to
  // hide emotional relationships reaches the objects.
  doc.SetProperty(kPropFixUp, value, 0);
  EXPECT_EQ(doc.GetDisplayTag(), tagId);
  EXPECT_FALSE(doc.GetViewFlags() & kViewTagNamePending);
  EXPECT_TRUE(feeling->IsHidden());
  doc.ToggleEmotionalRelationships();
  EXPECT_FALSE(feeling->IsHidden());
  // The option must go off together with the hiding, or the next fix-up would hide the
  // relationships again.
  EXPECT_FALSE(doc.GetOptions() & kOptionHideEmotional);
  // The tag as the writer gives it, by number; a number no property has
  // leaves the tag as it was.
  const std::string tagNumber = std::to_string(tagId);
  // Each round first sets the custom tag again, so a result equal to tagId shows that the text
  // under test changed nothing and is no leftover of the round before.
  for (const auto& [text, expected] : {std::pair{"121", 121}, std::pair{"99999", tagId}, std::pair{"", tagId}}) {
    value.SetText(tagNumber.c_str());  // the value keeps the pointer
    doc.SetProperty(CGlobal::kPropDisplayTag, value, 0);
    doc.SetProperty(kPropFixUp, value, 0);
    EXPECT_EQ(doc.GetDisplayTag(), tagId);
    value.SetText(text);
    doc.SetProperty(CGlobal::kPropDisplayTag, value, 0);
    doc.SetProperty(kPropFixUp, value, 0);
    EXPECT_EQ(doc.GetDisplayTag(), expected) << text;
  }
}

// The saved bytes are cut one short, in half and after 24. Each cut must give no document at all
// rather than one with part of its objects.
TEST_F(GlobalTest, CutArchivesLoadNothingAndLeakNothing) {
  Individual* a = Add(new Individual(5, 5), "I1");
  Link<PedigreeLink>(a, Add(new Family(20, 20), "F1"));
  const std::vector<uint8_t> whole = SaveDocument(doc);
  ASSERT_FALSE(whole.empty());
  // Any message the failed load raises is answered here, so no dialog can hold up the run.
  MessageBoxSink previous = SetMessageBoxSink([](uint32_t, const std::u16string&) { return IDOK; });
  for (size_t cut : {whole.size() - 1, whole.size() / 2, size_t{24}}) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    std::unique_ptr<CGlobal> loaded(LoadDocument(part));
    EXPECT_EQ(loaded, nullptr) << cut;
  }
  SetMessageBoxSink(previous);
}


TEST_F(GlobalTest, AnArchiveThatListsObjectsTwiceOrItselfLoadsEachOnce) {
  Individual* a = Add(new Individual(5, 5), "I1");
  auto* source = new testkinds::Source;
  doc.AddObjectUndoable(source, &view);
  // A damaged writer's lists: an object twice, one in the wrong list, the
  // data object inside its own list.
  doc.DrawnObjects().Add(a);
  doc.RemainingObjects().Add(source);
  doc.OtherObjects().Add(static_cast<IRuntimeObject*>(&doc));
  const std::vector<uint8_t> bytes = SaveDocument(doc);
  // The extra entries go before doc is torn down, so that its lists again name each object once
  // and never the document itself.
  doc.DrawnObjects().Remove(a);
  doc.RemainingObjects().Remove(source);
  doc.OtherObjects().Remove(static_cast<IRuntimeObject*>(&doc));
  ASSERT_FALSE(bytes.empty());
  std::unique_ptr<CGlobal> loaded(LoadDocument(bytes));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->DrawnObjects().GetCount(), 1);
  EXPECT_EQ(loaded->OtherObjects().GetCount(), 2);  // the page and the source
  // The source stood in two lists when it was saved; its place among the other objects is the one
  // that stays.
  EXPECT_TRUE(loaded->RemainingObjects().IsEmpty());
}

// Values are named by person and column, so the first person has v00, v01 and v02. Deleting column
// 1 drops v01, moves v02 into its place and leaves the last column empty.
TEST_F(GlobalTest, DeletingACustomTagColumnShiftsValuesAfterAsking) {
  CCollection* individuals = doc.GetCollection(kTypeIndividual);
  // Has to be set before the first tag value is written, since below the bound the ids go to
  // Individual's own properties.
  TaggedIndividual::bound = individuals->GetBuiltInBound();
  for (const char* name : {"Eye", "Hair", "Shoe"}) individuals->AddCustomTag(name);
  const int32_t eye = TaggedIndividual::bound;
  std::vector<TaggedIndividual*> people;
  for (int i = 0; i < 2; ++i) {
    auto* person = new TaggedIndividual;
    PropertyValue v;
    for (int t = 0; t < 3; ++t) {
      const std::string text = testsupport::Numbered("v", i) + std::to_string(t);
      v.SetText(text.c_str());
      person->SetProperty(eye + t, v, 0);
    }
    people.push_back(Add(person));
  }
  // Returns a copy, because the text belongs to the object and may change with the next edit or
  // undo.
  auto valueOf = [](IRuntimeObject* o, int32_t id) {
    PropertyValue v;
    o->GetProperty(id, v, 0);
    return std::string(v.ToText().GetOrEmpty());
  };
  std::u16string asked;
  // The sink holds this variable by reference, so setting it to IDYES later changes the answer
  // without installing another sink.
  int answer = IDNO;
  MessageBoxSink previous = SetMessageBoxSink([&](uint32_t type, const std::u16string& text) {
    // The low four bits of a message box type hold the buttons; the other bits, such as the icon,
    // are left open.
    EXPECT_EQ(type & 0xF, static_cast<uint32_t>(MB_YESNO));
    asked = text;
    return answer;
  });
  // No: nothing changes.
  EXPECT_EQ(doc.DeleteCustomTagColumn(kTypeIndividual, 1, &view), 0);
  EXPECT_EQ(asked, u"The custom tag 'Hair' has 2 values assigned to it.\n\nAre you sure you want to delete custom tag 'Hair'?");
  EXPECT_EQ(individuals->CountCustomTags(), 3);
  // Yes: the later values move down one column, in one undo step.
  answer = IDYES;
  EXPECT_EQ(doc.DeleteCustomTagColumn(kTypeIndividual, 1, &view), 1);
  SetMessageBoxSink(previous);
  EXPECT_EQ(individuals->CountCustomTags(), 2);
  EXPECT_EQ(valueOf(people[0], eye), "v00");
  EXPECT_EQ(valueOf(people[0], eye + 1), "v02");
  EXPECT_EQ(valueOf(people[1], eye + 1), "v12");
  // No tag stands at this number any more, but the class still reads the item behind it, which
  // shows that the old last value was cleared and not just hidden.
  EXPECT_EQ(valueOf(people[1], eye + 2), "");
  PtrArray affected;
  doc.History().Undo(&view, affected);
  // The values and the tag definition must come back in the same undo; restored apart, the values
  // would stand under the wrong names.
  EXPECT_EQ(valueOf(people[0], eye + 1), "v01");
  EXPECT_EQ(valueOf(people[1], eye + 2), "v12");
  EXPECT_EQ(individuals->CountCustomTags(), 3);
  TaggedIndividual::bound = 0;
}

TEST_F(GlobalTest, AnObjectChangedAloneRedrawsItsAreaAndMeasuresThroughTheViews) {
  // Without a document window nothing is told and nothing is measured.
  Individual* person = Add(new Individual(40, 30));
  person->RedrawAfterChange();

  struct MeasuringHost final : TestHost {
    testsupport::RecordingDevice device;
    CGlobal* data = nullptr;
    int layouts = 0;
    // Each call counts as one measuring pass. The context gets the recording device, and true
    // tells the caller that it is ready for use.
    bool BeginLayoutContext(CDrawContext& dc) override {
      ++layouts;
      dc.Init(data->GetDrawDocument(), &device, nullptr);
      return true;
    }
  } host;
  host.data = &doc;
  doc.AttachDocument(&host, "/tmp");
  // Drops the hints sent so far, so that only those of the single redraw are compared.
  host.hints.clear();
  person->RedrawAfterChange();
  EXPECT_EQ(host.layouts, 1);
  ASSERT_EQ(host.hints, std::vector<int32_t>{kHintInvalidateRect});
  const RECT& bounds = person->GetBounds();
  EXPECT_LE(host.lastRect.left, bounds.left);
  EXPECT_LE(host.lastRect.top, bounds.top);
  EXPECT_GE(host.lastRect.right, bounds.right);
  EXPECT_GE(host.lastRect.bottom, bounds.bottom);
  // An empty rectangle would satisfy the comparisons above as well, so the bounds must also have a
  // width.
  EXPECT_GT(bounds.right, bounds.left);
}

TEST_F(GlobalTest, PageBoundsAreCachedAgainstTheChangeCounter) {
  TestHost host;
  doc.AttachDocument(&host, "/tmp");
  Individual* a = Add(new Individual(0, 0));
  Add(new Individual(100, 50));
  EXPECT_TRUE(host.modified);
  testsupport::RecordingDevice device;
  CDrawContext dc;
  DrawViewState state;
  dc.BeginView(state, device, false);
  // Nodes reach from 8 before their position to 9 after it. Those at (0, 0) and (100, 50) together
  // span -8 to 109 across and -8 to 59 down.
  const RECT expected{-8, -8, 109, 59};
  host.hints.clear();
  RECT r = doc.GetPageBounds(0, dc);
  EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(-8, -8, 109, 59));
  // The views hear of the new bounds once.
  EXPECT_EQ(host.hints, std::vector<int32_t>{kHintPageBounds});
  EXPECT_EQ(host.lastRect.right, 109);
  doc.GetPageBounds(0, dc);
  // The second query is answered from the stored bounds, so the views are not told again.
  EXPECT_EQ(host.hints.size(), 1u);
  // A move the document was not told about does not show until asked for.
  a->MoveBy(-100, 0);
  r = doc.GetPageBounds(0, dc);
  EXPECT_EQ(r.left, expected.left);
  doc.RecalcPageBounds(0);
  r = doc.GetPageBounds(0, dc);
  EXPECT_EQ(r.left, -108);
  doc.OnObjectsChanged();
  a->MoveBy(100, 0);
  // Telling the document of a change is enough to make the stored bounds out of date;
  // RecalcPageBounds is needed only when it was not told.
  doc.OnObjectsChanged();
  EXPECT_EQ(doc.GetPageBounds(0, dc).left, -8);
  // Centres and zoom after a load: 100 up to 1500 units wide, else 50.
  doc.ResetPageCentres();
  EXPECT_EQ(doc.GetPage(0)->GetZoom(), 100);
  // The middle of -8 and 109 is 101 / 2, cut to 50. The width is 117, well below the limit for
  // zoom 100.
  EXPECT_EQ(doc.GetPage(0)->GetScrollPosition().x, 50);
  a->MoveBy(-1500, 0);
  doc.OnObjectsChanged();
  // ResetPageCentres works from the bounds stored in the page, so they are refreshed first. They
  // now run from -1508 to 109, a width of 1617, which is above 1500.
  doc.GetPageBounds(0, dc);
  doc.ResetPageCentres();
  EXPECT_EQ(doc.GetPage(0)->GetZoom(), 50);
  // The document is a fixture member and outlives the host, so it must let go of the host before
  // this scope ends.
  doc.AttachDocument(nullptr, nullptr);
}

TEST_F(GlobalTest, PageCentresOfBoundsSpanningTheWholeRange) {
  // A file may place objects at both ends of the coordinates: the centre and
  // the zoom are worked out without overflow.
  CGlobal doc;
  // The width here is 2^32 - 1, which does not fit into 32 bits with a sign. Across, the ends add
  // up to -1, and half of that is cut to 0; down, they add up to 0. The local document hides the
  // fixture's, which stays untouched.
  doc.GetPage(0)->SetBounds(RECT{INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX}, 0);
  doc.ResetPageCentres();
  EXPECT_EQ(doc.GetPage(0)->GetZoom(), 50);
  EXPECT_EQ(doc.GetPage(0)->GetScrollPosition().x, 0);
  EXPECT_EQ(doc.GetPage(0)->GetScrollPosition().y, 0);
}

TEST_F(GlobalTest, TheDocumentIsModifiedUntilUndoneToTheSavedState) {
  TestHost host;
  doc.AttachDocument(&host, "/tmp");
  Add(new Individual(7, 7));
  EXPECT_TRUE(host.modified);
  doc.History().MarkSaved();
  doc.AfterChange();
  EXPECT_FALSE(host.modified);
  Add(new Individual(9, 9));
  EXPECT_TRUE(host.modified);
  PtrArray affected;
  // Undoing the second add brings the history back to the marked point, so the document counts as
  // unmodified although steps were made since.
  doc.History().Undo(&view, affected);
  EXPECT_FALSE(host.modified);
  EXPECT_FALSE(doc.IsModified());
  doc.AttachDocument(nullptr, nullptr);
}

// Objects are duplicates when type and ID both match. The twin goes and its link passes to a,
// which comes first in the list, while the family called I1 stays. Five objects less one leave
// four.
TEST_F(GlobalTest, MergeDuplicatesRedirectsToTheFirst) {
  auto* a = new Individual(0, 0);
  auto* twin = new Individual(5, 5);
  auto* f = new Family(20, 20);
  auto* sameIdOtherType = new Family(40, 40);
  a->SetIdText("I1");
  twin->SetIdText("I1");
  sameIdOtherType->SetIdText("I1");
  auto* link = new PedigreeLink;
  link->SetEnds(twin, f);
  for (IRuntimeObject* o : std::initializer_list<IRuntimeObject*>{a, twin, f, sameIdOtherType, link}) doc.AddToLists(o);
  EXPECT_EQ(doc.MergeDuplicates(), 1);
  EXPECT_EQ(link->GetFirst(), a);
  EXPECT_TRUE(Holds(sameIdOtherType));
  EXPECT_EQ(doc.DrawnObjects().GetCount(), 4);
  ExpectExactBackReferences(doc);
  EXPECT_EQ(doc.MergeDuplicates(), 0);
}

TEST_F(GlobalTest, SaveXmlFileWritesThroughTheInstalledWriter) {
  testsupport::TempDir dir;
  const std::string path = dir / "Data.xml";
  testsupport::WriteFile(path, "old contents");
  // No writer installed: nothing to write, the file stays as it was.
  DocumentXmlStreamWriter previous = SetDocumentXmlStreamWriter(nullptr);
  // A result of 0 means success. Without a writer the call has to fail before it touches the file,
  // so the old contents survive.
  EXPECT_NE(doc.SaveXmlFile(path.c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "old contents");
  SetDocumentXmlStreamWriter([](CGlobal& global, XmlSink& sink) {
    // The writer reads back references that are up to date.
    EXPECT_FALSE(global.AreReferencesStale());
    // In pieces, as the writer passes them on.
    sink.Write("<Global>", 8);
    // Lengths are passed by hand and must match the texts: 8, 7 and 9 characters, or 0 here for a
    // document without drawn objects.
    sink.Write(global.DrawnObjects().IsEmpty() ? "" : "objects", global.DrawnObjects().IsEmpty() ? 0 : 7);
    sink.Write("</Global>", 9);
    sink.Finish();
  });
  Add(new Individual(0, 0));
  EXPECT_EQ(doc.SaveXmlFile(path.c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "<Global>objects</Global>");
  // A path below a file cannot be written: the error comes back.
  EXPECT_NE(doc.SaveXmlFile((path + "/x").c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "<Global>objects</Global>");
  SetDocumentXmlStreamWriter(previous);
}

TEST_F(GlobalTest, DeletingPagesTakesTheirObjectsAndKeepsOnePage) {
  CZarqMap* second = doc.AddPage(1, u"Second");
  const int32_t index = doc.Pages().GetIndexOf(second);
  Individual* here = Add(new Individual(0, 0));
  auto* there = new Individual(0, 0);
  // Placed on the second page before it is added, so it goes when that page is deleted while the
  // object on the first page stays.
  there->SetPageIndex(index);
  Add(there);
  PtrArray selection;
  selection.Add(second);
  doc.DeleteObjectsAndPages(&view, selection);
  EXPECT_EQ(doc.Pages().GetCount(), 1);
  EXPECT_FALSE(Holds(second) || Holds(there));
  EXPECT_TRUE(Holds(here));
  ExpectExactBackReferences(doc);
  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_EQ(doc.Pages().GetCount(), 2);
  EXPECT_TRUE(Holds(second) && Holds(there));
  ExpectExactBackReferences(doc);
  // The last page is never deleted.
  selection.RemoveAll();
  selection.Add(doc.Pages().GetDefaultPage());
  selection.Add(second);
  doc.DeleteObjectsAndPages(&view, selection);
  // Both pages were selected. The default page, listed first, goes; the second is then the only
  // one left, so it stays and becomes the default.
  EXPECT_EQ(doc.Pages().GetCount(), 1);
  EXPECT_EQ(doc.Pages().GetDefaultPage(), second);
  EXPECT_TRUE(Holds(second));

  // The active page of the next view, by name.
  PropertyValue value;
  value.SetText("Second");
  EXPECT_EQ(doc.SetProperty(CGlobal::kPropActiveZarqMap, value, 0), kPropOk);
  // The name is turned into an index, which is kept in the page bits of the view flags. An unknown
  // name is refused.
  EXPECT_EQ(doc.GetViewFlags() & kViewPageMask, static_cast<uint32_t>(doc.Pages().GetIndexOf(doc.Pages().GetDefaultPage())));
  value.SetText("Nowhere");
  EXPECT_EQ(doc.SetProperty(CGlobal::kPropActiveZarqMap, value, 0), kPropWrongType);
}

TEST_F(GlobalTest, OldFormatCarriesOnlyTheDrawnObjects) {
  Individual* a = Add(new Individual(5, 5), "I1");
  Family* f = Add(new Family(20, 20), "F1");
  Link<PedigreeLink>(a, f);
  auto* source = new testkinds::Source;
  doc.AddObjectUndoable(source, &view);
  CObjectArchive archive;
  // Follows the steps of SaveDocument, which has no way to choose the format.
  archive.SetFormatVersion(kArchiveFormatOld);
  archive.AddRoot(&doc);
  for (void* item : doc.DrawnObjects()) archive.AddRoot(static_cast<IArchiveObject*>(item));
  const uint8_t* block = archive.SaveGraphToBlock(true);
  ASSERT_NE(block, nullptr);
  const std::vector<uint8_t> bytes(block, block + archive.GetSize());
  // The loading archive is not told which format it gets and has to find that out from the bytes.
  std::unique_ptr<CGlobal> loaded(LoadDocument(bytes));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->DrawnObjects().GetCount(), 3);
  // Nothing but the drawn objects: the loaded document has its own page.
  EXPECT_EQ(loaded->OtherObjects().GetCount(), 1);
  EXPECT_EQ(loaded->OtherObjects().GetAt(0), loaded->Pages().GetDefaultPage());
}

TEST_F(GlobalTest, ANewFontLaysEveryObjectOutAgainAtTheNextDrawing) {
  Individual* a = Add(new Individual(0, 0));
  testsupport::RecordingDevice device;
  CDrawContext dc;
  DrawViewState state;
  dc.BeginView(state, device, false);
  doc.DrawPage(dc, 0);
  EXPECT_TRUE(a->HasFlags(kDrawBoundsValid));
  const uint32_t generation = doc.GetFontGeneration();
  PropertyValue value;
  value.SetText("DejaVu Serif");
  ASSERT_EQ(doc.SetProperty(CGlobal::kPropFont, value, 0), kPropOk);
  EXPECT_GT(doc.GetFontGeneration(), generation);
  // Marks the old layout as valid by hand, so the changed font is the only reason left for the
  // drawing to measure the object again.
  a->SetFlagBits(kDrawBoundsValid, true);
  doc.DrawPage(dc, 0);
  EXPECT_FALSE(doc.Settings().HasFontChanged());
  EXPECT_TRUE(a->HasFlags(kDrawBoundsValid));
  // The counter has risen by at least two since the start, so the drawing after a font change must
  // not leave it where it was.
  EXPECT_GT(doc.GetFontGeneration(), generation + 1);
}

// The picture is in use as a's primary picture, while nothing refers to the source, so the source
// is the only record reported. The page is not reported either.
TEST_F(GlobalTest, UnreferencedRecordsLeaveOutPagesAndBookmarks) {
  auto* used = new testkinds::Picture;
  auto* unused = new testkinds::Source;
  Individual* a = Add(new Individual(0, 0));
  doc.AddObjectUndoable(used, &view);
  doc.AddObjectUndoable(unused, &view);
  // The person is already in the document, so the new reference is announced to the history first.
  Edit(a, [&] { a->AddPrimaryPicture(used); });
  PtrArray out;
  doc.GetUnreferencedRecords(out);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out.GetAt(0), unused);
  // Deleting the referred record drops the reference, and undo brings it back.
  PtrArray gone;
  gone.Add(used);
  doc.DeleteObjects(gone, &view);
  EXPECT_EQ(a->GetPrimaryPicture(), nullptr);
  ExpectExactBackReferences(doc);
  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_EQ(a->GetPrimaryPicture(), used);
}

// The active page is stored by name (the first page, where a view starts,
// not at all) and read back by name; files that gave its number still read.
TEST_F(GlobalTest, TheActivePageIsStoredByNameAndReadByNameOrNumber) {
  // With -1 as its position the page goes to the end, which makes it page 1 in the cases below.
  ASSERT_NE(doc.AddPage(-1, u"Second"), nullptr);
  ASSERT_EQ(doc.Pages().GetCount(), 2);
  const struct {
    const char* given;
    uint32_t result;
    int32_t page;        // the active page after it
    const char* stored;  // what the file gets then
  } kCases[] = {
      {"Second", kPropOk, 1, "Second"}, {"0", kPropOk, 0, ""},           {"1", kPropOk, 1, "Second"},
      {"2", kPropWrongType, 1, "Second"}, {"Nowhere", kPropWrongType, 1, "Second"}, {"-1", kPropWrongType, 1, "Second"},
  };
  // The active page carries over from one case to the next, and a refused text leaves it alone, so
  // the order of the table matters. With pages 0 and 1, the text \"2\" is refused and page 1 from
  // the case before stays.
  for (const auto& c : kCases) {
    EXPECT_EQ(doc.SetPropertyFromText(doc, CGlobal::kPropActiveZarqMap, c.given), c.result) << c.given;
    EXPECT_EQ(static_cast<int32_t>(doc.GetViewFlags() & kViewPageMask), c.page) << c.given;
    TextBuffer text;
    doc.GetPropertyText(doc, CGlobal::kPropActiveZarqMap, kPropFlagsXmlForm, text);
    EXPECT_EQ(PropertyText::FromPacked(GetPacked(text)).ToUtf8(), c.stored) << c.given;
  }
}
