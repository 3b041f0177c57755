// The name index and the record index over small object kinds of the tests'
// own: names by type or kind, duplicates walked, keys the same whatever the
// text form, duplicate IDs and identities cleared, and equal records found
// and merged by their archive images.

#include "foundation/containers/IdIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/RecordIndex.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"

namespace {

constexpr int32_t kPlace = 217, kSource = 219, kPerson = 200;
constexpr int32_t kKindRecord = 263;  // a kind query with bit 0x100

class Obj : public IArchiveObject, public IIndexedObject {
 public:
  Obj(int32_t type, const char* id = "", const char* identity = "", bool identified = true)
      : m_type(type), m_identified(identified) {
    SetItem(texts, kTextItemId, id);
    SetItem(texts, kTextItemIdentity, identity);
  }
  int32_t GetTypeCode() const override { return m_type; }
  IArchiveObject* QueryKind(int32_t kind) override {
    if (kind == kKindIdentified && m_identified) return this;
    if (kind == kKindRecord && m_type != kPerson) return this;
    return nullptr;
  }
  // The content only: copies made for merging carry no ID.
  void Serialize(CObjectArchive& ar) override {
    ar.TransferText(content);
    ar.TransferObjectRef(parent);
  }
  TextBuffer& GetTextList() override { return texts; }
  bool IsMergeable() const override { return mergeable; }
  const char* GetCollectionName() const override { return m_type == kPlace ? "Places" : "Other"; }

  TextBuffer texts;
  TextBuffer content;
  IArchiveObject* parent = nullptr;
  bool mergeable = true;

 private:
  int32_t m_type;
  bool m_identified;
};

void FillList(PtrArray& list, std::initializer_list<Obj*> objects) {
  for (Obj* o : objects) list.Add(static_cast<IArchiveObject*>(o));
}

std::string Id(Obj& o) { return GetItem(o.texts, kTextItemId); }
std::string Identity(Obj& o) { return GetItem(o.texts, kTextItemIdentity); }

TEST(IdIndexTest, NamesByTypeOrKind) {
  Obj place(kPlace), source(kSource), person(kPerson), place2(kPlace);
  IdIndex index;
  EXPECT_EQ(index.AddIfUnique("Springfield", &place), 1);
  EXPECT_EQ(index.AddIfUnique("SPRINGFIELD", &source), 1);  // another type: both kept
  EXPECT_EQ(index.AddIfUnique("springfield", &place2), 0);  // same type, ASCII case disregarded
  EXPECT_EQ(index.AddIfUnique("", &place2), 1);             // empty: accepted, not entered
  EXPECT_EQ(index.AddIfUnique(nullptr, &place2), 1);
  EXPECT_EQ(index.AddIfUnique("Shelbyville", &person), 1);
  EXPECT_EQ(index.GetCount(), 3);

  EXPECT_EQ(index.FindByName("springfield", kPlace), &place);
  EXPECT_EQ(index.FindByName("Springfield", kSource), &source);
  EXPECT_EQ(index.FindByName("Springfield", kPerson), nullptr);
  // A kind query finds the most recently added object that answers it.
  EXPECT_EQ(index.FindByName("Springfield", kKindRecord), &source);
  EXPECT_EQ(index.FindByName("Shelbyville", kKindRecord), nullptr);
  EXPECT_EQ(index.FindByName("Shelbyville", kPerson), &person);
  EXPECT_EQ(index.FindByName("Capital City", kPlace), nullptr);
  EXPECT_EQ(index.FindByName("", kPlace), nullptr);

  // Several objects under one name are all reachable.
  index.Add("Springfield", static_cast<IArchiveObject*>(&place2));
  EXPECT_EQ(index.FindByName("Springfield", kPlace), &place2);
  EXPECT_EQ(index.FindByName("Springfield", kSource), &source);
  index.RemoveAll();
  EXPECT_EQ(index.FindByName("Springfield", kPlace), nullptr);
}

// One name stored as 8-bit (Latin-1), UTF-8 or UTF-16 text is one key.
TEST(IdIndexTest, KeysAreTheTextWhateverItsForm) {
  Obj place(kPlace), other(kPlace);
  IdIndex index;
  ASSERT_EQ(index.AddIfUnique("Jos\xE9", &place), 1);
  TextBuffer wide;
  SetPackedFromWide(wide, u"Jos\u00E9");
  EXPECT_EQ(index.FindByName(GetPacked(wide), kPlace), &place);
  EXPECT_EQ(index.FindByName("\xFEJos\xC3\xA9", kPlace), &place);
  EXPECT_EQ(index.FindByName("JOS\xE9", kPlace), &place);
  EXPECT_EQ(index.AddIfUnique(GetPacked(wide), &other), 0);
  // Only ASCII letters fold: another accented letter is another name.
  EXPECT_EQ(index.FindByName("Jos\xC9", kPlace), nullptr);
  // UTF-16 names are not cut at their first zero byte.
  SetPackedFromWide(wide, u"Anna");
  ASSERT_EQ(static_cast<uint8_t>(GetPacked(wide)[0]), kPackedWide);
  EXPECT_EQ(index.AddIfUnique(GetPacked(wide), &place), 1);
  SetPackedFromWide(wide, u"Anton");
  EXPECT_EQ(index.FindByName(GetPacked(wide), kPlace), nullptr);
  EXPECT_EQ(index.AddIfUnique(GetPacked(wide), &other), 1);
  EXPECT_EQ(index.FindByName("anton", kPlace), &other);
}

TEST(IdIndexTest, OtherObjectWithTheSameName) {
  Obj place(kPlace, "P1"), namesake(kPlace, "x"), person(kPerson);
  IdIndex index;
  index.AddIfUnique("p1", &namesake);
  index.AddIfUnique("P1", &person);
  index.AddIfUnique("P1", &place);

  TextBuffer collection;
  IArchiveObject* other = nullptr;
  EXPECT_STREQ(index.FindOtherWithSameName(&place, kPlace, collection, &other), "P1");
  EXPECT_EQ(other, &namesake);
  EXPECT_STREQ(collection.CStr(), "Places");
  EXPECT_STREQ(index.FindOtherWithSameName(&place, kPerson, collection, &other), "P1");
  EXPECT_EQ(other, &person);

  Obj alone(kSource, "S9");
  index.AddIfUnique("S9", &alone);
  EXPECT_EQ(index.FindOtherWithSameName(&alone, kKindRecord, collection, &other), nullptr);  // only itself
  EXPECT_EQ(other, nullptr);
  Obj noId(kPlace);
  EXPECT_EQ(index.FindOtherWithSameName(&noId, kPlace, collection), nullptr);
}

struct Row {
  const char* text;
  int value;
};
const char* RowText(const void* item) { return static_cast<const Row*>(item)->text; }

TEST(IdIndexTest, ObjectsByIdentityAndItemsByText) {
  Obj a(kPlace, "pl1", "022C87DD8B4BD911835400C0A836451B"), b(kPlace, "pl2", ""),
      c(kSource, "sr1", "A0A0A0A0B1B1C2C2D3D3E4E4E4E4E4E4");
  PtrArray objects;
  FillList(objects, {&a, &b, &c});
  objects.Add(nullptr);
  IdIndex index;
  EXPECT_EQ(index.AddObjectsByName(objects), 2);
  EXPECT_EQ(index.FindByName("022c87dd8b4bd911835400c0a836451b", kPlace), &a);
  EXPECT_EQ(index.FindByName("A0A0A0A0B1B1C2C2D3D3E4E4E4E4E4E4", kSource), &c);
  EXPECT_EQ(index.FindByName("pl2", kPlace), nullptr);

  Row rows[] = {{"red", 1}, {"", 2}, {"Green", 3}};
  PtrArray items;
  for (Row& r : rows) items.Add(&r);
  IdIndex byText;
  EXPECT_EQ(byText.AddItemsByText(items, RowText), 2);
  EXPECT_EQ(static_cast<Row*>(byText.FindAny("GREEN"))->value, 3);
  EXPECT_EQ(byText.FindAny(""), nullptr);
}

TEST(IdIndexTest, DuplicateIdsAndIdentitiesAreCleared) {
  Obj a(kPlace, "pl1", "11111111111111111111111111111111");
  Obj b(kPlace, "PL1", "22222222222222222222222222222222");  // ID taken by a: ID emptied
  Obj c(kSource, "pl1", "33333333333333333333333333333333");  // another type may share it
  Obj d(kPlace, "pl2", "11111111111111111111111111111111");  // a copy of a: all texts emptied
  Obj e(kPlace, "pl2", "");                                  // pl2 was never entered for d
  Obj f(kPlace, "pl1", "22222222222222222222222222222222", false);  // answers no identity kind
  Obj g(kPerson, "i1", "33333333333333333333333333333333");  // identity of c: a copy whatever its kind
  PtrArray list;
  FillList(list, {&a, &b, &c, &d, &e, &f, &g});
  list.Add(nullptr);

  EXPECT_EQ(IdIndex::ClearDuplicateIds(list), 3);
  EXPECT_EQ(Id(a), "pl1");
  EXPECT_EQ(Id(b), "");
  EXPECT_EQ(Identity(b), "22222222222222222222222222222222");
  EXPECT_EQ(Id(c), "pl1");
  EXPECT_EQ(d.texts.GetLength(), 0);
  EXPECT_EQ(Id(e), "pl2");
  EXPECT_EQ(Id(f), "pl1");
  EXPECT_EQ(g.texts.GetLength(), 0);
  EXPECT_EQ(IdIndex::ClearDuplicateIds(list), 0);  // nothing left to clear
}

uintptr_t Word(Obj* o) { return reinterpret_cast<uintptr_t>(static_cast<IArchiveObject*>(o)); }

std::unique_ptr<Obj> Place(const char* content, bool mergeable = true, int32_t type = kPlace) {
  auto o = std::make_unique<Obj>(type);
  o->content.AssignString(content);
  o->mergeable = mergeable;
  return o;
}

TEST(RecordIndexTest, EqualRecordsAreFound) {
  MessageBoxRecorder boxes;
  auto p1 = Place("Springfield"), p2 = Place("Springfield"), p3 = Place("Shelbyville"),
       s1 = Place("Springfield", true, kSource);
  RecordIndex index;
  EXPECT_EQ(index.AddUnique(p1.get()), nullptr);
  EXPECT_EQ(index.AddUnique(p2.get()), p1.get());
  EXPECT_EQ(index.AddUnique(p3.get()), nullptr);
  EXPECT_EQ(index.AddUnique(s1.get()), nullptr);  // same text, another type
  EXPECT_EQ(index.GetCount(), 3);

  CObjectArchive ar;
  auto probe = Place("Shelbyville");
  ASSERT_NE(ar.SaveObjectToBlock(probe.get(), false), nullptr);
  EXPECT_EQ(index.FindSame(ar.GetData(), kPlace), p3.get());
  EXPECT_EQ(index.FindSame(ar.GetData(), kSource), nullptr);
  EXPECT_EQ(index.FindSame(nullptr, kPlace), nullptr);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(RecordIndexTest, DuplicatesMergeIntoTheFirst) {
  MessageBoxRecorder boxes;
  Obj town(kPlace), county(kPlace);
  town.SetScratch(1);  // identity numbers, as a numbering pass leaves them
  county.SetScratch(2);

  auto earlier = Place("Springfield");
  auto a = Place("Springfield"), b = Place("Shelbyville"), c = Place("Shelbyville"), d = Place("Shelbyville", false),
       e = Place("Ogdenville"), f = Place("Ogdenville"), g = Place("Shelbyville", true, kSource);
  e->parent = &town;
  f->parent = &county;  // same text, another parent: another record
  RecordIndex index;
  ASSERT_EQ(index.AddUnique(earlier.get()), nullptr);

  PtrArray list;
  FillList(list, {a.get(), b.get(), c.get(), d.get(), e.get(), f.get(), g.get(), b.get()});
  EXPECT_EQ(index.MergeDuplicates(list), 2);
  EXPECT_EQ(a->GetScratch(), Word(earlier.get()));
  EXPECT_EQ(b->GetScratch(), Word(b.get()));
  EXPECT_EQ(c->GetScratch(), Word(b.get()));
  EXPECT_EQ(d->GetScratch(), Word(d.get()));  // not shared
  EXPECT_EQ(e->GetScratch(), Word(e.get()));
  EXPECT_EQ(f->GetScratch(), Word(f.get()));
  EXPECT_EQ(g->GetScratch(), Word(g.get()));
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
