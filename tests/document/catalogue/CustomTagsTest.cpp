/*
 * Checks the custom tags that a document adds to its property collections: adding, naming, hiding,
 * grouping, removing, storing and merging them. The tests work on a fresh Document and mainly on
 * its individuals, type 200, where the first free id is 288. For storage, WriteTags runs a
 * transfer inside a Chunk and returns the bytes, and Read runs a transfer over such bytes. The
 * same serialize call serves both directions, so the archive's mode decides whether values go out
 * or come in, and both sides must visit the fields in the same order. Blocks with damaged content
 * are built field by field after WriteTagsHead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/PackedText.h"
#include "support/TestSupport.h"
#include "tests/document/ValueObject.h"

using testkinds::ValueObject;

namespace {

using Bytes = std::vector<uint8_t>;

// Converts a stored group text to UTF-8 so it can be compared with a literal. A text of length
// zero gives an empty string without going through the conversion.
std::string TagText(const TextBuffer& packed) {
  return packed.GetLength() ? PropertyText::FromPacked(packed.CStr()).ToUtf8() : std::string();
}

// The transfers run inside one object chunk, as they do inside the
// document's own object.
class Chunk : public IArchiveObject {
 public:
  // Holds the transfer to run, so one class serves for writing and reading whatever fields a test
  // needs.
  explicit Chunk(std::function<void(CObjectArchive&)> transfer) : m_transfer(std::move(transfer)) {}
  // The same type code that the document's collection set reports for itself.
  int32_t GetTypeCode() const override { return 110; }
  void Serialize(CObjectArchive& archive) override { m_transfer(archive); }

 private:
  std::function<void(CObjectArchive&)> m_transfer;
};

// Returns the bytes that the transfer writes in the given mode. The chunk lives on the stack,
// which is enough because the archive is used and dropped within this call.
Bytes WriteTags(uint32_t mode, std::function<void(CObjectArchive&)> transfer) {
  Chunk chunk(std::move(transfer));
  CObjectArchive archive;
  archive.SetMode(mode);
  IArchiveObject* slot = &chunk;
  archive.TransferObject(slot);
  // The bytes are copied out here because the archive, and its buffer with it, ends with the
  // function.
  return Bytes(archive.GetData(), archive.GetData() + archive.GetSize());
}

// The head the set and each collection store: a word, two texts (both
// empty here), then the count of what follows (collections, tags).
void WriteTagsHead(CObjectArchive& a, int32_t count) {
  // These locals supply the values when the archive writes. Their order is the stored order, so
  // moving one call would make a reader take the count from the wrong place.
  uint32_t word = 0;
  TextBuffer empty;
  a.TransferUInt32(word);
  a.TransferText(empty);
  a.TransferText(empty);
  a.TransferInt(count);
}

// Runs the transfer over a stored block. A CStorageException raised on the way is not caught here,
// so the tests can expect it from this call.
void Read(uint32_t mode, const Bytes& block, std::function<void(CObjectArchive&)> transfer) {
  Chunk chunk(std::move(transfer));
  CObjectArchive archive;
  archive.SetMode(mode);
  // The archive works on the caller's bytes, which outlive it because the block is a reference
  // parameter held for the whole call.
  archive.SetBlock(block.data(), block.size(), CObjectArchive::kBorrow);
  IArchiveObject* slot = &chunk;
  archive.TransferObject(slot);
}

// Each instance owns a set of its own, so tags added in one test, or in one of two documents, do
// not show up in another.
struct Document {
  std::unique_ptr<CCollectionSet> set = CCollectionSet::MakeDocumentSet();
  CCollection& individuals() { return *set->GetCollection(200); }
};

// Collects the ids in the order in which the collection lists its tags, so a comparison checks the
// order as well as the content.
std::vector<int32_t> Ids(const CCollection& collection) {
  std::vector<int32_t> ids;
  PtrArray tags;
  collection.ListCustomTags(tags);
  // The array holds untyped pointers. The cast is right because ListCustomTags fills it with
  // property definitions.
  for (void* item : tags) ids.push_back(static_cast<CPropertyDef*>(item)->GetId());
  return ids;
}

TEST(CustomTags, AddedAfterTheBuiltInRows) {
  Document doc;
  CPropertyDef* tag = doc.individuals().AddCustomTag("Hobby");
  // The built-in rows of individuals end at 287, so the first tag takes 288 and the second 289.
  EXPECT_EQ(tag->GetId(), 288);
  EXPECT_EQ(tag->GetTypeWord(), 0xC000820Bu);
  EXPECT_STREQ(tag->GetDisplayName(), "Hobby");
  EXPECT_FALSE(tag->GetIdWord() & kIdHidden);
  // The name is looked up in lower case on purpose: lookups disregard case.
  EXPECT_EQ(doc.individuals().FindDefinitionByName("hobby"), tag);
  EXPECT_EQ(doc.individuals().AddCustomTag("Pets")->GetId(), 289);
  // The id count is one past the highest id, so tags 288 and 289 make it 290. It is not the number
  // of tags.
  EXPECT_EQ(doc.individuals().GetIdCount(), 290);
  // An error tag is an ordinary custom tag whose name is the keyword behind a fixed prefix. Asking
  // again for the same keyword returns the existing definition, which is why three tags are
  // counted below and not four.
  CPropertyDef* error = doc.individuals().GetOrAddGedcomErrorTag("NOTE");
  EXPECT_STREQ(error->GetName(), "_GEDCOM_ERROR.NOTE");
  EXPECT_EQ(doc.individuals().GetOrAddGedcomErrorTag("NOTE"), error);
  EXPECT_EQ(doc.individuals().CountCustomTags(), 3);
}

// MakeUniqueName changes the string in place and returns the number it appended, or 0 if the name
// was free. With Hobby and Hobby1 taken, the first free number is 2.
TEST(CustomTags, UniqueNames) {
  Document doc;
  doc.individuals().AddCustomTag("Hobby");
  doc.individuals().AddCustomTag("Hobby1");
  std::string name = "Hobby";
  EXPECT_EQ(doc.individuals().MakeUniqueName(name), 2);
  EXPECT_EQ(name, "Hobby2");
  name = "Free";
  EXPECT_EQ(doc.individuals().MakeUniqueName(name), 0);
  EXPECT_EQ(name, "Free");
  name = "Gender";  // a built-in name is taken too
  EXPECT_EQ(doc.individuals().MakeUniqueName(name), 1);
}

// Custom tag ids have no gaps, so removing one moves each later tag down by one. Anything that
// stores ids, such as the groups, has to be renumbered in the same step.
TEST(CustomTags, RemovingRenumbersTheLaterTagsAndTheGroups) {
  Document doc;
  CCollection& c = doc.individuals();
  for (const char* name : {"t288", "t289", "t290", "t291", "t292"}) c.AddCustomTag(name);
  TagGroup& all = c.AddTagGroup();
  // Removing 290 drops it from this list and turns 291 and 292 into 290 and 291, which leaves 288,
  // 290, 291.
  all.ids = {288, 290, 291, 292};
  TagGroup& only = c.AddTagGroup();
  only.ids = {290};
  ASSERT_TRUE(c.RemoveCustomTag(290));
  EXPECT_EQ(Ids(c), (std::vector<int32_t>{288, 289, 290, 291}));
  EXPECT_STREQ(c.GetDefinition(290)->GetName(), "t291");
  EXPECT_STREQ(c.GetDefinition(291)->GetName(), "t292");
  // After the shift the former last id is vacant, and a lookup by it gives null.
  EXPECT_EQ(c.GetDefinition(292), nullptr);
  EXPECT_EQ(c.FindDefinitionByName("t290"), nullptr);
  ASSERT_EQ(c.GetTagGroupCount(), 1) << "the group that held only 290 is gone";
  EXPECT_EQ(c.GetTagGroup(0)->ids, (std::vector<int32_t>{288, 290, 291}));
  // Neither a built-in id nor one past the end is accepted. The false result is how the caller
  // learns that nothing was removed.
  EXPECT_FALSE(c.RemoveCustomTag(145)) << "built-in rows are not custom tags";
  EXPECT_FALSE(c.RemoveCustomTag(500));
}

TEST(CustomTags, GroupsAreRemovedAndMovedWithinRangeOnlyAndEmptyOnesDropped) {
  Document doc;
  CCollection& c = doc.individuals();
  const int32_t tag = c.AddCustomTag("t288")->GetId();
  // The second group is left without name, description or tags, so that it is the one
  // DropEmptyTagGroups has to take out.
  for (const char* name : {"A", "", "C", "D"}) SetPackedFromUtf8(c.AddTagGroup().name, name);
  // Gives the last group a tag, so that the move below shows whether the ids travel with the name.
  c.GetTagGroup(3)->ids = {tag};
  // Each name is followed by a bar, so a nameless group still shows, as two bars in a row.
  const auto names = [&c] {
    std::string out;
    for (int32_t g = 0; g < c.GetTagGroupCount(); ++g) out += TagText(c.GetTagGroup(g)->name) + "|";
    return out;
  };
  // With four groups the valid positions are 0 to 3, for the source as well as for the target. A
  // refused call must leave the order as it was, which the names check after these calls confirms.
  EXPECT_FALSE(c.MoveTagGroup(0, 4));
  EXPECT_FALSE(c.MoveTagGroup(-1, 0));
  EXPECT_FALSE(c.RemoveTagGroup(4));
  EXPECT_FALSE(c.RemoveTagGroup(-1));
  EXPECT_EQ(names(), "A||C|D|");
  ASSERT_TRUE(c.MoveTagGroup(3, 0));
  EXPECT_EQ(names(), "D|A||C|");
  EXPECT_EQ(c.GetTagGroup(0)->ids, (std::vector<int32_t>{tag})) << "the tags go with their group";
  // The target is the position the group has afterwards. Taking A out of D, A, empty, C leaves
  // three groups, and putting it at 3 makes it the last.
  ASSERT_TRUE(c.MoveTagGroup(1, 3));
  EXPECT_EQ(names(), "D||C|A|");
  c.DropEmptyTagGroups();
  EXPECT_EQ(names(), "D|C|A|");
  // A group with only a description or only tags is not empty.
  SetPackedFromUtf8(c.AddTagGroup().description, "kept");
  c.AddTagGroup().ids = {tag};
  c.DropEmptyTagGroups();
  EXPECT_EQ(c.GetTagGroupCount(), 5);
  // The two groups added last have no name, so once D is gone the string ends in two bars of their
  // own after the one behind A.
  ASSERT_TRUE(c.RemoveTagGroup(0));
  EXPECT_EQ(names(), "C|A|||");
}

TEST(CustomTags, RenamingAndTexts) {
  Document doc;
  CCollection& c = doc.individuals();
  CPropertyDef* tag = c.AddCustomTag("old");
  // Hidden first, so that the rename can be seen to show the tag again.
  c.SetCustomTagHidden(288, true);
  ASSERT_TRUE(c.RenameCustomTag(288, "new"));
  EXPECT_STREQ(tag->GetName(), "new");
  EXPECT_STREQ(tag->GetDisplayName(), "new") << "the display name followed the name";
  EXPECT_FALSE(tag->GetIdWord() & kIdHidden);
  // The bit marks a definition that holds its own name text, as a renamed tag does.
  EXPECT_TRUE(tag->GetIdWord() & kIdOwnsName);
  EXPECT_TRUE(c.GetFlags() & kCollectionTextsEdited);
  // The name index must follow the rename: the old name no longer finds the tag and the new one
  // does.
  EXPECT_EQ(c.FindDefinitionByName("old"), nullptr);
  EXPECT_EQ(c.FindDefinitionByName("new"), tag);

  // The text comes in as UTF-16 and is kept as UTF-8, so the single unit 00E9 comes back as the
  // two bytes C3 A9.
  ASSERT_TRUE(c.SetCustomTagDisplayName(288, u"Nouveaut\u00E9"));
  EXPECT_STREQ(tag->GetDisplayName(), "Nouveaut\xC3\xA9");
  // From here on the display name differs from the name, so it no longer follows a rename.
  c.RenameCustomTag(288, "newer");
  EXPECT_STREQ(tag->GetDisplayName(), "Nouveaut\xC3\xA9") << "an own display name stays";
  EXPECT_TRUE(c.SetCustomTagDescription(288, u"What it holds"));
  // This overload takes the definition itself and narrow text. It compares with what the UTF-16
  // call above stored and returns false if there is no change.
  EXPECT_FALSE(c.SetCustomTagDescription(*tag, "What it holds")) << "equal: nothing to do";
  EXPECT_STREQ(tag->GetDescription(), "What it holds");

  // Clearing puts the id count back to the built-in bound, empties the name index of the tags and
  // resets the mark for edited texts.
  c.ClearCustomTags();
  EXPECT_EQ(c.GetIdCount(), 288);
  EXPECT_EQ(c.FindDefinitionByName("newer"), nullptr);
  EXPECT_FALSE(c.GetFlags() & kCollectionTextsEdited);
}

TEST(CustomTags, TheDefaultGroup) {
  Document doc;
  CCollection& c = doc.individuals();
  // Returns the number of groups. In a collection without tags it also makes five hidden
  // placeholders, ids 288 to 292, and puts them in the new group.
  EXPECT_EQ(c.CreateDefaultTagGroup(), 1);
  EXPECT_EQ(c.CountCustomTags(), 5);
  EXPECT_EQ(c.CountVisibleCustomTags(), 0);
  EXPECT_STREQ(c.GetDefinition(288)->GetName(), "custom_tag1");
  ASSERT_EQ(c.GetTagGroupCount(), 1);
  EXPECT_EQ(TagText(c.GetTagGroup(0)->name), "Custom Tags");
  EXPECT_EQ(TagText(c.GetTagGroup(0)->description), "Description");
  EXPECT_EQ(c.GetTagGroup(0)->ids, (std::vector<int32_t>{288, 289, 290, 291, 292}));
  EXPECT_TRUE(c.GetFlags() & kCollectionDefaultGroup);
  EXPECT_EQ(c.CreateDefaultTagGroup(), 1) << "groups exist: their number";
  PtrArray items;
  // Type 113 asks for the groups and type 112, further down, for the tags. Groups are listed only
  // once the collection has a visible tag.
  c.ListItems(items, 113);
  EXPECT_EQ(items.GetCount(), 0) << "no visible tag: no groups listed";
  // Taking the mark away also shows the first placeholder, so one tag becomes visible and the
  // group can be listed.
  c.ClearDefaultGroupMark();
  EXPECT_FALSE(c.GetFlags() & kCollectionDefaultGroup);
  EXPECT_EQ(c.CountVisibleCustomTags(), 1) << "the first tag is shown";
  c.ListItems(items, 113);
  EXPECT_EQ(items.GetCount(), 1);
  // Emptied so that the next count covers the tags alone.
  items.RemoveAll();
  c.ListItems(items, 112);
  EXPECT_EQ(items.GetCount(), 1);

  // A collection that has tags keeps them and gets a group over them.
  Document other;
  other.individuals().AddCustomTag("Hobby");
  EXPECT_EQ(other.individuals().CreateDefaultTagGroup(), 1);
  EXPECT_EQ(other.individuals().CountCustomTags(), 1);
}

// Memory snapshots keep everything, hidden tags included, and mark the
// collection as restored.
TEST(CustomTags, MemoryFormRoundTrip) {
  Document doc;
  CCollection& c = doc.individuals();
  c.AddCustomTag("Hobby");
  c.AddCustomTag("Secret");
  // The hidden tag is the last one. A snapshot must keep it, whereas a file leaves out hidden tags
  // at the end.
  c.SetCustomTagHidden(289, true);
  c.SetCustomTagDisplayName(288, "Hobbies");
  c.SetCustomTagDescription(288, u"Pastimes");
  TagGroup& group = c.AddTagGroup();
  group.value = 9;
  group.name.AssignString("Mine");
  // Listed against the order of the ids, so that a reader that sorted them would be noticed.
  group.ids = {289, 288};
  const Bytes image = WriteTags(kArchiveModeWriteMemory, [&](CObjectArchive& a) { c.SerializeCustomTags(a); });

  Document back;
  CCollection& r = back.individuals();
  // This tag holds id 288 before the read. Reading has to replace the tags already there, not add
  // to them, and must also take the old name out of the index.
  r.AddCustomTag("Stale");
  Read(kArchiveModeReadMemory, image, [&](CObjectArchive& a) { r.SerializeCustomTags(a); });
  ASSERT_EQ(r.CountCustomTags(), 2);
  EXPECT_STREQ(r.GetDefinition(288)->GetName(), "Hobby");
  EXPECT_STREQ(r.GetDefinition(288)->GetDisplayName(), "Hobbies");
  EXPECT_STREQ(r.GetDefinition(288)->GetDescription(), "Pastimes");
  EXPECT_TRUE(r.GetDefinition(289)->IsHiddenTag());
  EXPECT_EQ(r.FindDefinitionByName("Stale"), nullptr);
  ASSERT_EQ(r.GetTagGroupCount(), 1);
  EXPECT_EQ(r.GetTagGroup(0)->value, 9u);
  EXPECT_EQ(TagText(r.GetTagGroup(0)->name), "Mine");
  EXPECT_EQ(r.GetTagGroup(0)->ids, (std::vector<int32_t>{289, 288}));
  // The first call reports the mark and clears it, so the second one finds nothing.
  EXPECT_TRUE(r.TestAndClearMark());
  EXPECT_FALSE(r.TestAndClearMark());
}

// In files hidden tags that a visible tag follows are kept: leaving one out
// would move the values of every later tag onto the wrong tag when the file
// is read. (Those at the end are left out: HiddenTagsRoundTripTest.)
TEST(CustomTags, FileFormKeepsHiddenTagsSoLaterIdsStay) {
  Document doc;
  CCollection& c = doc.individuals();
  c.CreateDefaultTagGroup();  // five hidden placeholders, 288-292
  c.AddCustomTag("Hobby");    // 293
  // The new tag joins the group by hand, so that its id is stored in the group as well as being
  // implied by the tag's position.
  c.GetTagGroup(0)->ids.push_back(293);
  const Bytes file = WriteTags(kArchiveModeSave, [&](CObjectArchive& a) { c.SerializeCustomTags(a); });
  Document back;
  Read(kArchiveModeLoad, file, [&](CObjectArchive& a) { back.individuals().SerializeCustomTags(a); });
  // Ids are given out by position when reading. Without the five placeholders in the file, Hobby
  // would come back as 288 and the group's 293 would point at nothing.
  EXPECT_EQ(back.individuals().GetPropertyIdByName("Hobby"), 293);
  EXPECT_EQ(back.individuals().GetTagGroup(0)->ids.back(), 293);
  EXPECT_FALSE(back.individuals().TestAndClearMark()) << "only snapshots mark";
}

TEST(CustomTags, HostileStoredDataIsRefusedOrDropped) {
  // A tag count far beyond the bytes present.
  Bytes block = WriteTags(kArchiveModeWriteMemory, [](CObjectArchive& a) { WriteTagsHead(a, 0x7FFFFFF0); });
  Document doc;
  // The block announces 2147483632 tags and ends there, so the read has to fail with a storage
  // exception.
  EXPECT_THROW(Read(kArchiveModeReadMemory, block, [&](CObjectArchive& a) { doc.individuals().SerializeCustomTags(a); }),
               CStorageException);

  // A group that lists ids outside the tags read: those ids are dropped.
  block = WriteTags(kArchiveModeWriteMemory, [](CObjectArchive& a) {
    uint32_t word = 0;
    TextBuffer empty, name;
    name.AssignString("One");
    // One tag follows the head: a hidden byte and three texts. After the tags come the number of
    // groups and, for each group, a word, two texts, the number of ids and the ids.
    WriteTagsHead(a, 1);
    uint8_t hidden = 0;
    a.TransferUInt8(hidden);
    a.TransferText(name);
    a.TransferText(name);
    a.TransferText(empty);
    // With a single tag read, 288 is the only custom id that exists. 145 belongs to a built-in row
    // and 5000 lies past the end.
    int32_t groups = 1, n = 3, inside = 288, below = 145, beyond = 5000;
    a.TransferInt(groups);
    a.TransferUInt32(word);
    a.TransferText(name);
    a.TransferText(empty);
    a.TransferInt(n);
    a.TransferInt(inside);
    a.TransferInt(below);
    a.TransferInt(beyond);
  });
  // The same document is used again after the refused read, so that failure must leave the
  // collection in a state that can still be read into.
  Read(kArchiveModeReadMemory, block, [&](CObjectArchive& a) { doc.individuals().SerializeCustomTags(a); });
  EXPECT_EQ(doc.individuals().GetTagGroup(0)->ids, (std::vector<int32_t>{288}));

  // A stored tag with a built-in name is kept under a free name.
  block = WriteTags(kArchiveModeWriteMemory, [](CObjectArchive& a) {
    TextBuffer empty, name;
    name.AssignString("Gender");
    WriteTagsHead(a, 1);
    int32_t groups = 0;
    uint8_t hidden = 0;
    a.TransferUInt8(hidden);
    a.TransferText(name);
    a.TransferText(name);
    a.TransferText(empty);
    a.TransferInt(groups);
  });
  Read(kArchiveModeReadMemory, block, [&](CObjectArchive& a) { doc.individuals().SerializeCustomTags(a); });
  // The stored name gets the first free number, as with MakeUniqueName, and the built-in row keeps
  // its name and its id 140.
  EXPECT_STREQ(doc.individuals().GetDefinition(288)->GetName(), "Gender1");
  EXPECT_EQ(doc.individuals().GetPropertyIdByName("Gender"), 140);
}

// The set stores the custom tags of every object collection in one go.
TEST(CustomTags, TheSetStoresEveryCollectionsTags) {
  Document doc;
  // The value and the first text belong to the head of the set, before the collections, and have
  // to come back too.
  doc.set->SetValue(3);
  doc.set->GetText1().AssignString("first");
  doc.individuals().AddCustomTag("Hobby");
  doc.set->GetCollection(217)->AddCustomTag("Parish");
  doc.set->GetCollection(112)->AddCustomTag("NotStored");  // not an object collection
  const Bytes image = WriteTags(kArchiveModeWriteMemory, [&](CObjectArchive& a) { doc.set->Serialize(a); });
  Document back;
  Read(kArchiveModeReadMemory, image, [&](CObjectArchive& a) { back.set->Serialize(a); });
  EXPECT_EQ(back.set->GetValue(), 3u);
  EXPECT_STREQ(back.set->GetText1().CStr(), "first");
  EXPECT_EQ(back.individuals().GetPropertyIdByName("Hobby"), 288);
  // Ids are counted per collection: the built-in rows of type 217 end at 67, so its first tag is
  // 68.
  EXPECT_EQ(back.set->GetCollection(217)->GetPropertyIdByName("Parish"), 68);
  EXPECT_EQ(back.set->GetCollection(112)->CountCustomTags(), 0);
}

// Merging another document: tags found by name or added, values of the
// merged objects follow the new ids, groups come along remapped.
TEST(CustomTags, MergedFromASecondDocument) {
  // Pets is 288 there and 289 here, and Car is new here and becomes 290. The merge therefore has
  // to map 288 to 289 and 289 to 290.
  Document here, there;
  here.individuals().AddCustomTag("Hobby");  // 288
  here.individuals().AddCustomTag("Pets");   // 289
  there.individuals().AddCustomTag("Pets");  // 288 there
  there.individuals().AddCustomTag("Car");   // 289 there
  TagGroup& group = there.individuals().AddTagGroup();
  group.name.AssignString("Theirs");
  group.ids = {289, 288};
  there.individuals().SetCustomTagDescription(289, u"What they drive");

  ValueObject person(200), place(217);
  // The two moves overlap: the target of the first value is the source of the second. Moving 288
  // to 289 before 289 has been read would lose the van.
  person.values[288] = "a cat";
  person.values[289] = "a van";
  // An object of another collection that uses the same id number. The mapping made for individuals
  // must not touch it.
  place.values[288] = "untouched";
  PtrArray objects;
  objects.Add(&person);
  objects.Add(&place);
  here.individuals().MergeCustomTagsFrom(there.individuals(), objects);

  EXPECT_EQ(here.individuals().GetPropertyIdByName("Pets"), 289);
  EXPECT_EQ(here.individuals().GetPropertyIdByName("Car"), 290);
  EXPECT_STREQ(here.individuals().GetDefinition(290)->GetDescription(), "What they drive");
  EXPECT_EQ(person.Value(289), "a cat");
  EXPECT_EQ(person.Value(290), "a van");
  EXPECT_EQ(person.Value(288), "") << "the old id no longer holds a value";
  EXPECT_EQ(place.Value(288), "untouched");
  ASSERT_EQ(objects.GetCount(), 1) << "the individuals are done with";
  EXPECT_EQ(objects.GetAt(0), &place);
  ASSERT_EQ(here.individuals().GetTagGroupCount(), 1);
  // The group's ids go through the same mapping in their own order, so 289, 288 becomes 290, 289.
  EXPECT_EQ(here.individuals().GetTagGroup(0)->ids, (std::vector<int32_t>{290, 289}));
  EXPECT_EQ(there.individuals().GetPropertyIdByName("Car"), 289) << "the other document is not changed";
}

// With no tags here, Car is added as 288, the id it had there. A value whose id does not change
// must survive the move onto itself.
TEST(CustomTags, MergingIntoACollectionWithoutTagsKeepsTheIds) {
  Document here, there;
  there.individuals().AddCustomTag("Car");
  ValueObject person(200);
  person.values[288] = "a van";
  PtrArray objects;
  objects.Add(&person);
  here.individuals().MergeCustomTagsFrom(there.individuals(), objects);
  EXPECT_EQ(here.individuals().GetPropertyIdByName("Car"), 288);
  EXPECT_EQ(person.Value(288), "a van");
}

// The writer reads tag definitions and groups through their properties.
TEST(CustomTags, ItemPropertiesForTheWriter) {
  Document doc;
  CCollection& c = doc.individuals();
  CPropertyDef* hobby = c.AddCustomTag("Hobby");
  c.AddCustomTag("Secret");
  c.SetCustomTagHidden(289, true);
  c.SetCustomTagDisplayName(288, "Hobbi\xC3\xA9s");
  TagGroup& group = c.AddTagGroup();
  group.name.AssignString("Mine");
  group.ids = {289, 288};
  PropertyValue value;
  // The return value is 0 when the property is answered. Property 30 gives the name and 32 the
  // display name.
  EXPECT_EQ(CCollection::GetTagProperty(*hobby, 30, value, 0), 0u);
  EXPECT_EQ(value.ToText().ToUtf8(), "Hobby");
  EXPECT_EQ(CCollection::GetTagProperty(*hobby, 32, value, 0), 0u);
  EXPECT_EQ(value.ToText().ToUtf8(), "Hobbi\xC3\xA9s");
  PropertyValue none;
  EXPECT_EQ(CCollection::GetTagProperty(*hobby, 31, none, 0), 0u);
  EXPECT_TRUE(none.IsEmpty()) << "no identity unless asked to make one";
  // Only with this flag is an identity made and kept with the tag. Asking again with the flag
  // returns the same 32 characters.
  EXPECT_EQ(CCollection::GetTagProperty(*hobby, 31, value, kPropFlagCreateZqId), 0u);
  const std::string id = value.ToText().ToUtf8();
  EXPECT_EQ(id.size(), 32u);
  CCollection::GetTagProperty(*hobby, 31, value, kPropFlagCreateZqId);
  EXPECT_EQ(value.ToText().ToUtf8(), id) << "made once";
  // An id that the tag does not answer gives a nonzero result.
  EXPECT_EQ(CCollection::GetTagProperty(*hobby, 34, value, 0), 87u);
  EXPECT_EQ(c.GetTagGroupProperty(group, 40, value, 0), 0u);
  EXPECT_EQ(value.ToText().ToUtf8(), "Mine");
  // Property 43 joins the names of the group's visible tags with commas, in the group's order.
  // Once 289 is shown, Secret comes before Hobby because the group lists 289 first.
  EXPECT_EQ(c.GetTagGroupProperty(group, 43, value, 0), 0u);
  EXPECT_EQ(value.ToText().ToUtf8(), "Hobby") << "hidden tags are not named";
  c.SetCustomTagHidden(289, false);
  c.GetTagGroupProperty(group, 43, value, 0);
  EXPECT_EQ(value.ToText().ToUtf8(), "Secret,Hobby");
}

// A stored count of collections beyond those the program has is refused.
TEST(CustomTags, TheSetRefusesAHostileCollectionCount) {
  // The set has 30 collections, so a stored count of 1000 cannot be right and must stop the read.
  const Bytes block = WriteTags(kArchiveModeWriteMemory, [](CObjectArchive& a) { WriteTagsHead(a, 1000); });
  Document doc;
  EXPECT_THROW(Read(kArchiveModeReadMemory, block, [&](CObjectArchive& a) { doc.set->Serialize(a); }),
               CStorageException);
}

// Writes the seeds of the custom tags fuzzer (run by hand with
// --gtest_also_run_disabled_tests and ZQ_CUSTOM_TAGS_SEED_DIR set).
TEST(CustomTagsSeeds, DISABLED_WriteFuzzSeeds) {
  const char* dir = std::getenv("ZQ_CUSTOM_TAGS_SEED_DIR");
  // The test has to stop here if the variable is missing, because the path below is built from
  // this pointer.
  ASSERT_NE(dir, nullptr);
  Document doc;
  doc.individuals().AddCustomTag("Hobby");
  doc.individuals().AddCustomTag("Pets");
  doc.set->GetCollection(217)->AddCustomTag("Parish");
  TagGroup& group = doc.individuals().AddTagGroup();
  group.name.AssignString("Mine");
  group.ids = {289, 288};
  // Written in the file form, with tags in two collections and a group in one, so the seed reaches
  // the tag and the group fields.
  const Bytes block = WriteTags(kArchiveModeSave, [&](CObjectArchive& a) { doc.set->Serialize(a); });
  // Built from a pair of iterators, so zero bytes in the block are kept.
  testsupport::WriteFile(std::string(dir) + "/two-collections", std::string(block.begin(), block.end()));
}

}  // namespace
