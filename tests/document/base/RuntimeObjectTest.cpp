/*
 * Exercises the base classes of the document objects through small test kinds such as Contact,
 * Place and Picture, mostly built on the stack and put into lists as raw pointers. Reference tests
 * fill the forward lists first and let RebuildBackReferences derive the opposite direction, so
 * that call has to come before anything that reads back references and again after a redirect.
 * Snapshot and archive tests write an object out and compare what a fresh object reads back.
 * Factory, active document, sheet host, catalogue and cross-reference writer are shared hooks: a
 * test installs its own and puts the previous one back, by a scope object or by hand at its end.
 */
#include "document/base/RuntimeObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/base/ObjectLists.h"
#include "foundation/containers/IdIndex.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Guid.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "platform/WinTypes.h"
#include "support/FakeWindowTexts.h"
#include "tests/document/DocumentTestKinds.h"

using namespace testkinds;

namespace {

// The ID is held as packed text; going through UTF-8 lets the tests compare it with plain
// literals.
std::string IdOf(const CDocObject& o) { return PropertyText::FromPacked(o.GetId()).ToUtf8(); }

// Makes only the text value. Whether the text counts as user input is decided by the
// kPropFlagTyped flag given to SetProperty, so the same value serves both cases.
PropertyValue Typed(const char* text) {
  PropertyValue v;
  v.SetText(text);
  return v;
}

// Makes MakeKind the archive's factory for one test. The setter returns the factory it replaces,
// which the destructor installs again, even when a failed ASSERT leaves the test early.
class FactoryScope {
 public:
  FactoryScope() : m_previous(SetArchiveObjectFactory(&MakeKind)) {}
  ~FactoryScope() { SetArchiveObjectFactory(m_previous); }

 private:
  ArchiveObjectFactory m_previous;
};

}  // namespace

// QueryKind answers the object itself for each kind in its chain and null outside it. A Contact
// answers 257 and 259 to 263 but not 264, which Place adds, while a child holder answers 259 and
// not 262.
TEST(RuntimeObjectTest, KindChain) {
  Contact contact;
  Place place;
  Plain plain;
  CChildHolder child(kTypeChildHolder);
  for (int32_t kind : {257, 259, 260, 261, 262, 263}) EXPECT_EQ(contact.QueryKind(kind), &contact) << kind;
  EXPECT_EQ(contact.QueryKind(264), nullptr);
  EXPECT_EQ(place.QueryKind(264), &place);
  EXPECT_EQ(plain.QueryKind(257), &plain);
  EXPECT_EQ(child.QueryKind(262), nullptr);
  EXPECT_EQ(child.QueryKind(259), &child);
  EXPECT_TRUE(plain.IsUnnumbered());
  EXPECT_FALSE(contact.IsUnnumbered());
  // The unnumbered kind accepts the negative id -3 with kPropOk, while the positive id 3 comes
  // back as not handled.
  EXPECT_EQ(plain.SetProperty(-3, PropertyValue(), 0), kPropOk);
  EXPECT_EQ(plain.SetProperty(3, PropertyValue(), 0), kPropNotHandled);
}

// Asking twice for one type gives the same child, and a newly made child goes to the front of the
// list, so b is first although a is older. A type that is no holder type gives null.
TEST(RuntimeObjectTest, ChildrenOnlyOfHolderTypesAreMade) {
  Contact c;
  IRuntimeObject* a = c.GetOrCreateChild(kTypeChildHolder);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(c.GetOrCreateChild(kTypeChildHolder), a);
  IRuntimeObject* b = c.GetOrCreateChild(kTypeChildHolderAlt);
  EXPECT_EQ(c.GetChildren().GetFirst(), b);
  EXPECT_EQ(c.GetOrCreateChild(kTypeSavedTextsChild), nullptr);
  EXPECT_TRUE(c.DeleteChild(kTypeChildHolder));
  EXPECT_EQ(c.GetChildOfType(kTypeChildHolder), nullptr);
}

TEST(RuntimeObjectTest, SetIdNumbersAndTypedRules) {
  // A number becomes a prefix plus at least five digits: "abc" and 7 give abc00007. Set as a bare
  // property it gets the prefix "rec", and 123456 keeps its six digits. A point cannot become an
  // ID and is refused as the wrong type.
  Contact c;
  PropertyValue n;
  n.SetInteger(7);
  EXPECT_EQ(c.SetId("abc", n, 0), kPropOk);
  EXPECT_EQ(IdOf(c), "abc00007");
  n.SetInteger(123456);
  EXPECT_EQ(c.SetProperty(kPropId, n, 0), kPropOk);
  EXPECT_EQ(IdOf(c), "rec123456");
  PropertyValue point;
  point.SetPoint(1, 1);
  EXPECT_EQ(c.SetProperty(kPropId, point, 0), kPropWrongType);

  // The hyphen makes typed text illegal: one box is shown, kPropNotFound comes back and the old ID
  // stays. Letters, digits and the underscore pass.
  MessageBoxRecorder boxes;
  EXPECT_EQ(c.SetProperty(kPropId, Typed("bad-id"), kPropFlagTyped), kPropNotFound);
  EXPECT_EQ(IdOf(c), "rec123456");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("The permanent ID 'bad-id' contains an illegal character."), std::string::npos);
  EXPECT_EQ(c.SetProperty(kPropId, Typed("Good_ID9"), kPropFlagTyped), kPropOk);
  EXPECT_EQ(IdOf(c), "Good_ID9");
  // Untyped and unchanged-kind texts are taken as they are.
  EXPECT_EQ(c.SetProperty(kPropId, Typed("any-thing"), 0), kPropOk);
  // Raw text skips the character check even with the typed flag, so its space is kept. Typed empty
  // text clears the ID without asking. The box count at the end is still 1, from the hyphen alone.
  PropertyValue raw;
  raw.SetText("raw id", kPvTextRaw);
  EXPECT_EQ(c.SetProperty(kPropId, raw, kPropFlagTyped), kPropOk);
  EXPECT_EQ(IdOf(c), "raw id");
  EXPECT_EQ(c.SetProperty(kPropId, Typed(""), kPropFlagTyped), kPropOk);
  EXPECT_EQ(IdOf(c), "");
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST(RuntimeObjectTest, DuplicateTypedIdAsksTheUser) {
  Contact a, b;
  a.SetIdText("X1");
  // The duplicate is found among the objects of the active document, so both records have to be
  // listed there before b is given the ID.
  FakeDocument doc;
  doc.objects.Add(&a);
  doc.objects.Add(&b);
  ScopedActiveDocument scope(&doc);
  // No and Cancel come to the same here: the call reports kPropNotFound, a keeps X1 and b stays
  // without an ID.
  for (int answer : {IDNO, IDCANCEL}) {
    MessageBoxRecorder boxes(answer);
    EXPECT_EQ(b.SetProperty(kPropId, Typed("X1"), kPropFlagTyped), kPropNotFound);
    // The low four bits of a message box type select the buttons; the mask drops the icon and
    // default button bits.
    EXPECT_EQ(boxes.boxes().at(0).type & 0xF, static_cast<uint32_t>(MB_YESNOCANCEL));
    EXPECT_NE(boxes.LastText().find("'X1' is already assigned"), std::string::npos);
    EXPECT_EQ(IdOf(a), "X1");
    EXPECT_EQ(IdOf(b), "");
  }
  // Yes moves the ID: a loses X1 and b gets it, so the two never end up sharing it.
  MessageBoxRecorder yes(IDYES);
  EXPECT_EQ(b.SetProperty(kPropId, Typed("X1"), kPropFlagTyped), kPropOk);
  EXPECT_EQ(IdOf(a), "");
  EXPECT_EQ(IdOf(b), "X1");
}

// A plain read must not create a zqID, or merely looking at a record would change it. With the
// create flag the first read makes one, and later reads return that same text, which also serves
// as the key text.
TEST(RuntimeObjectTest, ZqIdOnlyOnDemand) {
  Contact c;
  PropertyValue v;
  c.GetProperty(kPropZqId, v, 0);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_TRUE(IsPackedTextEmpty(c.GetZqId()));
  c.GetProperty(kPropZqId, v, kPropFlagCreateZqId);
  const std::string made = v.ToText().ToUtf8();
  EXPECT_TRUE(IsGuidHex(made.c_str()));
  c.GetProperty(kPropZqId, v, kPropFlagCreateZqId);
  EXPECT_EQ(v.ToText().ToUtf8(), made);
  EXPECT_EQ(std::string(c.GetKeyText()), made);
}

TEST(RuntimeObjectTest, PrimaryPicture) {
  Contact c;
  Picture p1, p2, p3;
  p1.SetIdText("p1");
  p3.SetIdText("p3");
  PtrArray pics;
  pics.Add(&p1);
  pics.Add(&p2);
  PropertyValue v;
  // The value carries the list together with the chosen picture. p2 is second in the list, so the
  // choice has to be remembered separately.
  v.SetListWithPrimary(&pics, &p2);
  ASSERT_EQ(c.SetProperty(kPropPictures, v, 0), kPropOk);
  EXPECT_EQ(c.GetPrimaryPicture(), &p2);
  // Choosing the first picture leaves the primary slot empty, because the first of the list is
  // primary by default. Reading the property still answers p1, marked as a list item.
  v.SetListWithPrimary(&pics, &p1);
  c.SetProperty(kPropPictures, v, 0);
  EXPECT_TRUE(c.GetPrimarySlot().IsEmpty());
  PropertyValue primary;
  c.GetProperty(kPropPrimaryPicture, primary, 0);
  EXPECT_EQ(primary.GetObject(), &p1);
  EXPECT_EQ(primary.GetKindWord(), kPvListItem);

  // Text set as primary picture is looked up as an ID in the active document. "nope" is not found;
  // "p3" is found, appended to the two pictures already there and made primary, hence the count of
  // 3.
  FakeDocument doc;
  doc.objects.Add(&p3);
  ScopedActiveDocument scope(&doc);
  EXPECT_EQ(c.SetProperty(kPropPrimaryPicture, Typed("nope"), 0), kPropNotFound);
  EXPECT_EQ(c.SetProperty(kPropPrimaryPicture, Typed("p3"), 0), kPropOk);
  EXPECT_EQ(c.GetPictureCount(), 3);
  EXPECT_EQ(c.GetPrimaryPicture(), &p3);
  PropertyValue count;
  c.GetProperty(kPropPicturesCount, count, 0);
  EXPECT_EQ(count.GetWord1(), 3);
}

TEST(RuntimeObjectTest, AssignMissingIdsContinuesPerTypeAndSkipsWhatDoesNotFit) {
  Contact a, b, c;
  Source big, next;
  Unnumbered link;
  a.SetIdText("rec00003");
  // The highest ID in use is INT32_MAX, so there is no number left for the next source and it
  // stays without an ID. The unnumbered link is passed over as well, and the result of 2 counts
  // only b and c.
  big.SetIdText("src2147483647");
  PtrArray list;
  for (IRuntimeObject* o : std::initializer_list<IRuntimeObject*>{&a, &b, &c, &big, &next, &link}) list.Add(o);
  // Numbering goes on per type from the highest number found: rec00003 is followed by rec00004 and
  // rec00005, in list order.
  EXPECT_EQ(AssignMissingIds(list), 2);
  EXPECT_EQ(IdOf(b), "rec00004");
  EXPECT_EQ(IdOf(c), "rec00005");
  EXPECT_EQ(IdOf(next), "");  // would wrap
  EXPECT_EQ(IdOf(link), "");
}

TEST(RuntimeObjectTest, AssignMissingIdsTakesAnyTypeCode) {
  struct Stray : CDataRecord {
    // A type code for which no numbered kind is set up must still work. The number 9 is followed
    // by 10, padded to five digits although the existing ID has no padding.
    int32_t GetTypeCode() const override { return 251; }
  } first, second;
  first.SetIdText("id9");
  PtrArray list;
  list.Add(&first);
  list.Add(&second);
  EXPECT_EQ(AssignMissingIds(list), 1);
  EXPECT_EQ(IdOf(second), "id00010");
}

namespace {

// Three records pointing at two pictures and one source:
//   a -> p1, p2 ; b -> p1, s ; s -> p2
struct Graph {
  Contact a, b;
  Source s;
  Picture p1, p2;
  PtrArray all;
  // Only the forward lists are filled here; the back references stay empty until a test rebuilds
  // them. The order in which the objects enter the list is the order in which referrers later
  // appear.
  Graph() {
    for (IRuntimeObject* o : std::initializer_list<IRuntimeObject*>{&a, &b, &s, &p1, &p2}) all.Add(o);
    a.GetOrCreateReferenceList(kRefSlotPictures).Add(&p1);
    a.GetOrCreateReferenceList(kRefSlotPictures).Add(&p2);
    b.GetOrCreateReferenceList(kRefSlotPictures).Add(&p1);
    b.GetOrCreateReferenceList(kRefSlotSources).Add(&s);
    s.GetOrCreateReferenceList(kRefSlotPictures).Add(&p2);
  }
};

// Copies the pointers so that a comparison covers the number of entries, their order and repeated
// entries, by address and not by content.
std::vector<void*> Items(const PtrArray& list) { return std::vector<void*>(list.begin(), list.end()); }

}  // namespace

TEST(RuntimeObjectTest, ReferencePassesRebuildBackReferencesExactly) {
  Graph g;
  // Nothing in s refers to p1, so the rebuild has to empty the old entries before it collects new
  // ones; otherwise s would still show up beside a and b.
  g.p1.BackReferences().Add(&g.s);  // stale entry
  RebuildBackReferences(g.all);
  EXPECT_EQ(Items(g.p1.BackReferences()), (std::vector<void*>{&g.a, &g.b}));
  EXPECT_EQ(Items(g.p2.BackReferences()), (std::vector<void*>{&g.a, &g.s}));
  EXPECT_EQ(Items(g.s.BackReferences()), (std::vector<void*>{&g.b}));
  EXPECT_TRUE(g.a.BackReferences().IsEmpty());
  PropertyValue refs;
  // The count is read from the back references just rebuilt: a and b make 2.
  g.p1.GetProperty(kPropReferencesCount, refs, 0);
  EXPECT_EQ(refs.GetWord1(), 2);

  // Pass 4 through the mapping: p2 is merged into p1, s is deleted; the
  // scratch words (numbering) are never read as targets.
  NumberObjects(g.all);
  ReferenceRedirect redirect;
  // A mapping to another object replaces the reference, while a mapping to null removes it from
  // the lists that hold it.
  redirect.Map(&g.p2, &g.p1);
  redirect.Map(&g.s, nullptr);
  RedirectReferences(g.all, redirect);
  // The redirect keeps both entries of a, so p1, p2 turns into p1, p1. The source list of b loses
  // its only entry and is then reported as null. The list of s is redirected too, since s itself
  // is still among the objects.
  EXPECT_EQ(Items(*g.a.GetReferenceList(kRefSlotPictures)), (std::vector<void*>{&g.p1, &g.p1}));
  EXPECT_EQ(g.b.GetReferenceList(kRefSlotSources), nullptr);
  EXPECT_EQ(Items(*g.s.GetReferenceList(kRefSlotPictures)), (std::vector<void*>{&g.p1}));
  // The redirect changed forward lists only, so the back references have to be collected again. As
  // a now names p1 twice, the duplicate pass follows and leaves each referrer once: a, b and s.
  RebuildBackReferences(g.all);
  RemoveDuplicateBackReferences(g.all);
  EXPECT_EQ(Items(g.p1.BackReferences()), (std::vector<void*>{&g.a, &g.b, &g.s}));
  EXPECT_TRUE(g.p2.BackReferences().IsEmpty());

  // Pass 4 without a mapping changes nothing.
  g.a.RunPass(kArchivePassReplaceReferences);
  EXPECT_EQ(g.a.GetReferenceList(kRefSlotPictures)->GetCount(), 2);
}

TEST(RuntimeObjectTest, MergeEqualRecordsComparesImagesAfterHash) {
  Contact a, b, c;
  a.SetPropertyText(kPropName, "Same");
  b.SetPropertyText(kPropName, "Same");
  c.SetPropertyText(kPropName, "Other");
  // The two records with the same name differ in their IDs and are merged all the same, so the ID
  // takes no part in the comparison.
  a.SetIdText("c1");
  b.SetIdText("c2");
  Contact holder;
  holder.GetOrCreateReferenceList(kRefSlotSources).Add(&b);
  PtrArray list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  ReferenceRedirect redirect;
  EXPECT_EQ(MergeEqualRecords(list, redirect), 1);
  // After merging, the scratch word holds the address of the record that survives: b points at a,
  // and c, which has no equal, points at itself.
  EXPECT_EQ(b.GetScratch(), reinterpret_cast<uintptr_t>(&a));
  EXPECT_EQ(c.GetScratch(), reinterpret_cast<uintptr_t>(&c));
  PtrArray refs;
  // Merging alone leaves references as they were. The redirect filled by MergeEqualRecords has to
  // be applied to the holders before a merged record is deleted, or they would keep a dangling
  // pointer.
  refs.Add(&holder);
  RedirectReferences(refs, redirect);
  EXPECT_EQ(holder.GetReferenceList(kRefSlotSources)->GetAt(0), &a);
  // b goes; DeleteUnmerged deletes, so work on heap copies.
  PtrArray heap;
  auto* x = new Contact;
  auto* y = new Contact;
  heap.Add(x);
  heap.Add(y);
  // An object whose scratch word is its own address stays. y names x as its survivor, so y is
  // deleted and taken out of the list, and x remains for the test to delete.
  x->SetScratch(reinterpret_cast<uintptr_t>(x));
  y->SetScratch(reinterpret_cast<uintptr_t>(x));
  EXPECT_EQ(DeleteUnmerged(heap), 1);
  ASSERT_EQ(heap.GetCount(), 1);
  delete x;
}

TEST(RuntimeObjectTest, HierarchicalRecordsFallBackToTheirParent) {
  Place world, country, town;
  world.SetPropertyText(40, "Earth");
  country.SetPropertyText(kPropName, "Ruritania");
  town.SetPropertyText(kPropName, "Strelsau");
  country.SetParentRecord(&world);
  town.SetParentRecord(&country);
  // Property 40 is set on neither town nor country, so the lookup climbs two steps to world and
  // marks the answer as computed. With the storage flag the climb is left out, which keeps
  // inherited values from being stored as the record's own.
  PropertyValue v;
  town.GetProperty(40, v, 0);
  EXPECT_EQ(v.ToText().ToUtf8(), "Earth");
  EXPECT_TRUE(v.IsComputed());
  town.GetProperty(40, v, kPropFlagStorage);
  EXPECT_TRUE(v.IsEmpty());
  town.GetProperty(kPropName, v, 0);
  EXPECT_EQ(v.ToText().ToUtf8(), "Strelsau");
  EXPECT_FALSE(v.IsComputed());
  // The zqID and ID are never inherited.
  world.GetOrCreateUniqueId();
  town.GetProperty(kPropZqId, v, 0);
  EXPECT_TRUE(v.IsEmpty());

  // Children are the same-type back references.
  PtrArray all;
  all.Add(&world);
  all.Add(&country);
  all.Add(&town);
  RebuildBackReferences(all);
  // This list is derived from the back references, so it is right only after the rebuild above.
  // Only town names country as its parent.
  country.GetProperty(kPropChildren, v, 0);
  ASSERT_NE(v.GetObjectList(), nullptr);
  EXPECT_EQ(Items(*v.GetObjectList()), (std::vector<void*>{&town}));

  // A cycle stops; a self-parent is cleared.
  world.SetParentRecord(&town);
  // The parents now form the ring world, town, country, world. No record in it has property 99, so
  // the lookup goes through the whole ring and has to end by itself.
  world.GetProperty(99, v, 0);
  town.SetParentRecord(&town);
  EXPECT_EQ(town.GetParentRecord(), nullptr);
  PropertyValue self;
  self.SetObject(&town);
  // Setting the parent as a property follows the same rule as the direct call: a record given as
  // its own parent ends up with none.
  town.SetProperty(kPropParent, self, 0);
  town.GetProperty(kPropParent, v, 0);
  EXPECT_EQ(v.GetObject(), nullptr);
}

TEST(RuntimeObjectTest, SnapshotRoundTripOfEveryBaseField) {
  Contact c;
  Picture p1, p2;
  Source s;
  c.SetIdText("rec00001");
  c.GetOrCreateUniqueId();
  c.SetPropertyText(kPropName, "Name");
  c.GetOrCreateReferenceList(kRefSlotPictures).Add(&p1);
  c.GetOrCreateReferenceList(kRefSlotPictures).Add(&p2);
  // p2 is not the first picture, so the choice needs the primary slot and the snapshot has to
  // carry it.
  c.AddPrimaryPicture(&p2);
  c.GetOrCreateReferenceList(kRefSlotSources).Add(&s);
  c.GetSecondReferenceList().Add(&s);
  c.GetSecondReferenceLists().GetOrCreate(1)->Add(&p1);
  // The block contains a zero byte, so its length is given explicitly; treated as a string it
  // would end after two bytes.
  c.GetDataBlock().Assign("\x01\x02\x00\x03", 4);
  c.TakeSnapshot();
  ASSERT_TRUE(c.HasSnapshot());

  // The references come back as pointers to the very same s, p1 and p2, so a snapshot can be
  // restored only while the objects it names still exist.
  Contact copy;
  ASSERT_TRUE(copy.RestoreFrom(c.GetSnapshot()));
  EXPECT_TRUE(copy.SnapshotEquals(c.GetSnapshot()));
  EXPECT_EQ(IdOf(copy), "rec00001");
  EXPECT_STREQ(copy.GetZqId(), c.GetZqId());
  EXPECT_EQ(copy.GetPropertyText(kPropName).ToUtf8(), "Name");
  EXPECT_EQ(copy.GetPrimaryPicture(), &p2);
  EXPECT_EQ(copy.GetPictureCount(), 2);
  EXPECT_EQ(copy.GetReferenceList(kRefSlotSources)->GetAt(0), &s);
  EXPECT_EQ(copy.GetSecondReferenceList().GetAt(0), &s);
  EXPECT_EQ(copy.GetSecondReferenceLists().GetNested(1)->GetAt(0), &p1);
  EXPECT_TRUE(copy.GetDataBlock().Equals(c.GetDataBlock()));

  // A change is found and undone.
  c.SetPropertyText(kPropName, "Changed");
  // The first refresh finds the change, takes a new snapshot and hands the old one to previous.
  // The second finds nothing and leaves previous alone, which the next step relies on.
  SnapshotBytes previous;
  EXPECT_TRUE(c.RefreshSnapshot(previous));
  EXPECT_FALSE(c.RefreshSnapshot(previous));
  // Puts the object back to the given bytes, so the name is "Name" again, and returns bytes that
  // must not be empty.
  SnapshotBytes changed = c.ReplaceSnapshot(previous);
  EXPECT_EQ(c.GetPropertyText(kPropName).ToUtf8(), "Name");
  EXPECT_TRUE(c.SnapshotEqualsBytes(previous));
  EXPECT_FALSE(changed.empty());

  // Hierarchical records add their parent link to the snapshot, again as a pointer to the same
  // object.
  Place parent, child;
  child.SetParentRecord(&parent);
  child.TakeSnapshot();
  Place back;
  ASSERT_TRUE(back.RestoreFrom(child.GetSnapshot()));
  EXPECT_EQ(back.GetParentRecord(), &parent);
}

TEST(RuntimeObjectTest, CopySharedRecordsReplacesOnlyShared) {
  FactoryScope factory;
  Graph g;
  g.p1.SetIdText("p1");
  g.p1.GetOrCreateUniqueId();
  // Whether a record is shared is judged by its back references, so they must be up to date: p1
  // has a and b as referrers and is copied, s has only b and stays.
  RebuildBackReferences(g.all);
  PtrArray list;
  list.Add(&g.p1);
  list.Add(&g.s);
  PtrArray copies;
  EXPECT_EQ(CopySharedRecords(list, copies), 1);
  ASSERT_EQ(copies.GetCount(), 1);
  auto* copy = static_cast<Picture*>(copies.GetAt(0));
  EXPECT_EQ(list.GetAt(0), copy);
  EXPECT_EQ(list.GetAt(1), &g.s);
  // The copy starts without ID and zqID, since both would otherwise exist twice. It belongs to the
  // caller, who deletes it here.
  EXPECT_TRUE(IsPackedTextEmpty(copy->GetId()));
  EXPECT_TRUE(IsPackedTextEmpty(copy->GetZqId()));
  EXPECT_TRUE(copy->HasSnapshot());
  delete copy;
}

TEST(RuntimeObjectTest, ShowPropertiesThroughTheSheetHost) {
  Contact c;
  c.SetPropertyText(kPropName, "Before");
  int32_t changed = 0;
  // With no sheet host installed nothing can be shown, and the call says so by its own result.
  EXPECT_EQ(c.EditProperties(changed), kNoPropertySheet);

  // A sheet that edits the name and answers as told.
  struct Host : IPropertySheetHost {
    int answer = kSheetOk;
    uint32_t flags = 0;
    // The edit is made before the answer is given, so with Cancel the object has already been
    // changed and the caller has to undo it.
    int RunSheet(CZarqObject& object, uint32_t f, void*, void*) override {
      flags = f;
      static_cast<CDocObject&>(object).SetPropertyText(kPropName, "Edited");
      return answer;
    }
  } host;
  IPropertySheetHost* previous = SetPropertySheetHost(&host);
  EXPECT_EQ(c.EditPropertiesAll(changed), kSheetOk);
  EXPECT_EQ(host.flags, 0x10000000u);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(c.GetPropertyText(kPropName).ToUtf8(), "Edited");
  // On Cancel the state from before the sheet is restored: the name is "Kept" again, not "Edited",
  // and the changed flag stays 0.
  host.answer = kSheetCancel;
  c.SetPropertyText(kPropName, "Kept");
  changed = 0;
  EXPECT_EQ(c.EditProperties(changed), kSheetCancel);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(c.GetPropertyText(kPropName).ToUtf8(), "Kept");
  // The host lives on this test's stack, so the hook must not point to it after the test returns.
  SetPropertySheetHost(previous);
}

TEST(RuntimeObjectTest, CrossReferenceFormWhileTheGedcomWriterRuns) {
  Contact c, none;
  c.SetIdText("I7");
  struct Writer : ICrossReferenceWriter {
    // Encloses the ID in at signs, which makes the writer's form easy to tell from the plain one:
    // I7 becomes @I7@.
    void AppendCrossReference(IRuntimeObject&, const char* id, TextBuffer& out) override {
      AppendPacked8Bit(out, "@");
      AppendPacked(out, id);
      AppendPacked8Bit(out, "@");
    }
  } writer;
  PropertyValue v;
  c.GetProperty(kPropId, v, kPropFlagStorage);
  EXPECT_EQ(v.ToText().ToUtf8(), "I7");
  // While the writer is installed only reads with the storage flag go through it; an ordinary read
  // still gives I7. A record without an ID gives null text and not an empty pair of signs.
  ScopedCrossReferenceWriter scope(&writer);
  c.GetProperty(kPropId, v, kPropFlagStorage);
  EXPECT_EQ(v.ToText().ToUtf8(), "@I7@");
  c.GetProperty(kPropId, v, 0);
  EXPECT_EQ(v.ToText().ToUtf8(), "I7");
  none.GetProperty(kPropId, v, kPropFlagStorage);
  EXPECT_TRUE(v.ToText().IsNull());
}

namespace {

// Knows one definition, property 50 with the gender table. Other ids have no definition and are
// named "Gone", which lets the test tell a known property from an obsolete one.
struct FakeCatalogue : IPropertyCatalogue {
  struct Def : IPropertyDefinition {
    uint32_t GetDefinitionFlags() const override { return 0; }
    const EnumEntry* GetEnumTable() const override { return Enums::Gender; }
  } gender;
  std::vector<std::pair<std::string, std::string>> obsolete;
  const IPropertyDefinition* FindDefinition(int32_t, int32_t id) override { return id == 50 ? &gender : nullptr; }
  const char* GetCollectionName(int32_t) override { return "Contacts"; }
  const char* GetPropertyName(int32_t, int32_t id) override { return id == 50 ? "Gender" : "Gone"; }
  const char* GetDisplayName(int32_t, int32_t id) override { return id == kPropName ? "Name" : ""; }
};

// The tag callback is a lambda without captures, as a plain function pointer requires, so it
// reaches the catalogue through this variable.
FakeCatalogue* g_catalogue = nullptr;

}  // namespace

TEST(RuntimeObjectTest, CatalogueNamesEnumerationsAndObsoleteTags) {
  FakeCatalogue catalogue;
  g_catalogue = &catalogue;
  IPropertyCatalogue* previous = SetPropertyCatalogue(&catalogue);
  ObsoleteTagFunc previousTag = SetObsoleteTagFunc([](const char* collection, const char* property) {
    g_catalogue->obsolete.emplace_back(collection, property);
  });
  Contact c;
  c.SetPropertyText(kPropName, "Ann");
  TextBuffer line;
  c.AppendPropertyLine(line, kPropName);
  // Property 50 has no value on this contact, so neither label nor separator is added and the line
  // stays "Name: Ann".
  c.AppendLabelledValue(line, 50, "");
  EXPECT_EQ(PropertyText::FromBuffer(line).ToUtf8(), "Name: Ann");
  EXPECT_EQ(std::string(c.GetCollectionName()), "Contacts");

  PropertyValue v;
  // A key text needs the property's table: under 50 it gives 1, under 51, which has no definition,
  // it gives -1. A value that already holds the number 2 gives 2 even under 51.
  v.SetText(EnumKeyFromId(1, Enums::Gender));
  EXPECT_EQ(c.GetEnumValue(v, 50), 1);
  EXPECT_EQ(c.GetEnumValue(v, 51), -1);
  v.SetEnum(2);
  EXPECT_EQ(c.GetEnumValue(v, 51), 2);
  // A bound value has no table of its own; it finds one through the object and property it is
  // bound to.
  PropertyValue bound;
  bound.SetKindWord(kPvBoundEnumValue);
  bound.SetBinding(&c, 50);
  EXPECT_EQ(bound.GetEnumTable(), Enums::Gender);

  // An unknown property leaves the caller's value as it was, here 5, and is reported once with its
  // collection and property name.
  PropertyValue untouched;
  untouched.SetInteger(5);
  c.GetProperty(77, untouched, 0);
  EXPECT_EQ(untouched.GetWord1(), 5);
  ASSERT_EQ(catalogue.obsolete.size(), 1u);
  EXPECT_EQ(catalogue.obsolete[0].first, "Contacts");
  EXPECT_EQ(catalogue.obsolete[0].second, "Gone");
  SetObsoleteTagFunc(previousTag);
  SetPropertyCatalogue(previous);
}

TEST(RuntimeObjectTest, FileFormGraphRoundTrip) {
  FactoryScope factory;
  Graph g;
  g.a.SetIdText("rec00001");
  g.a.SetPropertyText(kPropName, "Ann");
  g.p1.SetIdText("pic1");
  g.a.AddPrimaryPicture(&g.p2);
  CObjectArchive out;
  // Only a and b are added as roots; the pictures are reached through the reference lists and
  // saved along with them.
  for (IRuntimeObject* o : std::initializer_list<IRuntimeObject*>{&g.a, &g.b}) out.AddRoot(o);
  const uint8_t* block = out.SaveGraphToBlock(true);
  ASSERT_NE(block, nullptr);
  const std::vector<uint8_t> bytes(block, block + out.GetSize());
  CObjectArchive in;
  PtrArray* loaded = in.LoadGraphFromBlock(bytes.data(), bytes.size());
  ASSERT_NE(loaded, nullptr);
  // The loaded objects belong to the caller, so each is handed to a unique_ptr before any ASSERT
  // can leave the test.
  std::vector<std::unique_ptr<IArchiveObject>> owned;
  Contact* a = nullptr;
  for (void* item : *loaded) {
    owned.emplace_back(static_cast<IArchiveObject*>(item));
    auto* doc = dynamic_cast<Contact*>(static_cast<IArchiveObject*>(item));
    if (doc && IdOf(*doc) == "rec00001") a = doc;
  }
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetPropertyText(kPropName).ToUtf8(), "Ann");
  ASSERT_EQ(a->GetPictureCount(), 2);
  auto* firstPicture = dynamic_cast<Picture*>(a->GetFirstPicture());
  ASSERT_NE(firstPicture, nullptr);
  EXPECT_EQ(IdOf(*firstPicture), "pic1");
  // Loading makes new objects, so the primary picture is compared with the second entry of the
  // loaded list and not with the original p2.
  EXPECT_EQ(a->GetPrimaryPicture(), a->GetReferenceList(kRefSlotPictures)->GetAt(1));
}

TEST(RuntimeObjectTest, OldFormatMovesNoBaseFields) {
  Contact c;
  c.SetIdText("rec00001");
  CObjectArchive archive;
  archive.SetFormatVersion(kArchiveFormatOld);
  archive.SetMode(kArchiveModeWriteMemory);
  // The size is compared with the position reached before Serialize, so whatever the setup may
  // have written does not count.
  const int32_t start = archive.GetPosition();
  c.Serialize(archive);
  EXPECT_EQ(archive.GetSize(), start);
}

TEST(RuntimeObjectTest, IdIndexFindsDocumentObjects) {
  Contact a, b, dup;
  a.SetIdText("c1");
  a.GetOrCreateUniqueId();
  b.SetIdText("c2");
  dup.SetIdText("c1");
  PtrArray all;
  all.Add(&a);
  all.Add(&b);
  all.Add(&dup);
  // The first holder of c1 keeps it and the later one is cleared, so list order decides.
  EXPECT_EQ(IdIndex::ClearDuplicateIds(all), 1);
  EXPECT_EQ(IdOf(dup), "");
  IdIndex index;
  // The index is built on the zqID. Only a has one, so one object is added, although b has an ID.
  EXPECT_EQ(index.AddObjectsByName(all), 1);
  EXPECT_EQ(index.FindByName(a.GetZqId(), 222), &a);
  EXPECT_STREQ(GetObjectIdText(&b), "c2");
}

TEST(RuntimeObjectTest, ReadersOnTwoThreadsShareNoBuffers) {
  Contact c;
  c.SetIdText("rec00001");
  c.SetPropertyText(kPropName, "Concurrent");
  // Both threads only read the shared contact, and each counts its failures in its own variable.
  // The sum is taken after the join, so the counters need no lock.
  auto reader = [&c](int rounds, int* bad) {
    for (int i = 0; i < rounds; ++i) {
      PropertyValue v;
      c.GetProperty(kPropPicturesCount, v, kPropFlagCountZero);
      const PropertyText count = v.ToText();
      const PropertyText name = c.GetPropertyText(kPropName);
      PropertyValue p;
      p.SetPoint(i, i);
      // The flag makes a count of zero read as "0". A point keeps its second coordinate negated,
      // so SetPoint(i, i) has to give -i back.
      if (count.ToUtf8() != "0" || name.ToUtf8() != "Concurrent" || p.GetWord2() != -i) ++*bad;
    }
  };
  int bad1 = 0, bad2 = 0;
  std::thread worker(reader, 2000, &bad1);
  reader(2000, &bad2);
  worker.join();
  EXPECT_EQ(bad1 + bad2, 0);
}

TEST(RuntimeObjectTest, OwnerThroughInternalProperty) {
  Contact c;
  // The value holds the address of the owner variable, not the owner itself, so the setter reads
  // one level deeper. The pointer is made by a cast and serves only for comparing addresses.
  CGlobal* owner = reinterpret_cast<CGlobal*>(&c);
  PropertyValue v;
  v.SetObject(reinterpret_cast<IRuntimeObject*>(&owner), kPvRuntimeObject);
  EXPECT_EQ(c.SetProperty(kPropOwner, v, 0), kPropOk);
  EXPECT_EQ(c.GetOwnerDocument(), owner);
  PtrArray list;
  list.Add(&c);
  ClearOwners(list);
  EXPECT_EQ(c.GetOwnerDocument(), nullptr);
}

TEST(RuntimeObjectTest, TextFromAControlCountsAsTyped) {
  testsupport::FakeWindowTexts windows(1);
  const HWND edit = testsupport::Window(5);
  // No typed flag is passed, yet the space is refused with a box: text read from a control goes
  // through the same check as typed text.
  windows.texts[edit] = u"Bad ID";
  Contact c;
  c.SetIdText("rec00001");
  MessageBoxRecorder boxes;
  EXPECT_EQ(c.SetPropertyFromControl(kPropId, edit), kPropNotFound);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  // Letters outside A..Z are refused too.
  windows.texts[edit] = u"Caf\u00e9";
  EXPECT_EQ(c.SetPropertyFromControl(kPropId, edit), kPropNotFound);
  EXPECT_EQ(IdOf(c), "rec00001");
  windows.texts[edit] = u"Name_2";
  EXPECT_EQ(c.SetPropertyFromControl(kPropId, edit), kPropOk);
  EXPECT_EQ(IdOf(c), "Name_2");
}

namespace {

// The marks a writer skips properties by: an id outside the set is never
// marked, whatever is asked of it, so such a property is always asked.
TEST(RuntimeObjectTest, UnstoredMarksHoldOnlyIdsInsideTheSet) {
  UnstoredProperties marks;
  // Covers both sides of the range and its extremes. The limit itself is the first id outside, and
  // setting any of these must not touch a word of the set.
  for (const int32_t outside : {-1, INT32_MIN, kUnstoredIdLimit, kUnstoredIdLimit + 1, INT32_MAX}) {
    marks.Set(outside);
    EXPECT_FALSE(marks.Has(outside)) << outside;
  }
  EXPECT_TRUE(marks.IsEmpty());

  // The first and last id of each word land in their own bit.
  const int32_t inside[] = {0, 1, 63, 64, 127, 128, 300, kUnstoredIdLimit - 1};
  for (const int32_t id : inside) marks.Set(id);
  // Runs from two below zero to one past the limit, so a mark landing in a neighbouring bit or
  // word would be noticed.
  for (int32_t id = -2; id < kUnstoredIdLimit + 2; ++id)
    EXPECT_EQ(marks.Has(id), std::find(std::begin(inside), std::end(inside), id) != std::end(inside)) << id;
  // Ids 0 and 1 give the low bits, 3 together, and id 63 the top bit. The last id below the limit
  // is likewise the top bit of the last word.
  EXPECT_EQ(marks.Word(0), 0x8000000000000003u);
  EXPECT_EQ(marks.Word(UnstoredProperties::kWords - 1), 0x8000000000000000u);

  UnstoredProperties some;
  some.Set(63);
  some.Set(300);
  // Removing takes out just the ids marked in the other set, so 64 stays while 63 and 300 go;
  // adding brings them back.
  marks.Remove(some);
  EXPECT_FALSE(marks.Has(63));
  EXPECT_FALSE(marks.Has(300));
  EXPECT_TRUE(marks.Has(64));
  marks.Add(some);
  EXPECT_TRUE(marks.Has(63));
  marks.Clear();
  EXPECT_TRUE(marks.IsEmpty());
}

// A class that knows nothing better marks nothing: every property is asked.
TEST(RuntimeObjectTest, AnObjectMarksNothingUnlessItsClassKnows) {
  Source object;
  UnstoredProperties marks;
  object.MarkUnstoredProperties(marks, kPropFlagsXmlForm);
  EXPECT_TRUE(marks.IsEmpty());
}

}  // namespace
