/*
 * Checks how property names are turned into dispatch ids and sort keys, using the collections of a
 * freshly made document set. The name map takes dotted names and answers with an id that encodes
 * either the property or a running number. The sort tests parse a text of names into keys, order a
 * list of ValueObject pointers in place and compare the resulting sequence. Repeated sorts in one
 * test start from the order the last one left, which matters because equal objects keep their
 * places.
 */
#include "document/catalogue/AutomationNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/containers/PtrArray.h"
#include "tests/document/ValueObject.h"

using testkinds::ValueObject;
namespace Ind = Props::Individual;

namespace {

// ---------------------------------------------------------------------------
// Dispatch ids

TEST(AutomationNames, DispatchIdsOfPropertiesAndPrefixes) {
  auto set = CCollectionSet::MakeDocumentSet();
  CAutomationNameMap& map = set->GetCollection(200)->GetNameMap();
  // The counter gives out its start value first: the first counted name in
  // id order is "Name" (property 3), met as the prefix of "Name.Display"
  // (4); the list of references (10) comes next.
  EXPECT_EQ(map.FindDispatchId("Name"), 0x20000000);
  EXPECT_EQ(map.FindDefinition("Name")->GetId(), 3);
  EXPECT_EQ(map.FindDispatchId("References"), 0x20000001);
  // A plain property keeps its own id with the bit 0x10000000 added: 145 is 0x91, so the result is
  // 0x10000091.
  EXPECT_EQ(map.FindDispatchId("Birth.Date"), 145 | 0x10000000);
  EXPECT_EQ(map.FindDispatchId("birth.date"), 145 | 0x10000000) << "names disregard case";
  // Numbers from the counter start at 0x20000000. "Birth" only groups other names, so it gets such
  // a number but has no definition to return.
  const int32_t birth = map.FindDispatchId("Birth");
  EXPECT_GT(birth, 0x20000000);
  EXPECT_LT(birth, 0x30000000);
  EXPECT_EQ(map.FindDefinition("Birth"), nullptr) << "a prefix only";
  // An enumeration and a list take counter numbers.
  EXPECT_TRUE(map.FindDispatchId("Gender") & 0x20000000);
  EXPECT_TRUE(map.FindDispatchId("Children") & 0x20000000);
  // A property that is also a prefix keeps its definition but is counted.
  const int32_t death = map.FindDispatchId("Death");
  EXPECT_TRUE(death & 0x20000000);
  ASSERT_NE(map.FindDefinition("Death"), nullptr);
  EXPECT_EQ(map.FindDefinition("Death")->GetId(), 168);
  EXPECT_EQ(map.FindDispatchId("Nothing"), -1);
  // The map remembers its latest lookup, so the two checks that follow hold only as long as no
  // other name is asked for in between.
  EXPECT_EQ(map.FindDispatchId("Name.Last"), 53 | 0x10000000);
  EXPECT_STREQ(map.GetLastName(), "Name.Last");
  EXPECT_EQ(map.GetLastDispatchId(), 53 | 0x10000000);
  // Every counter number is given once.
  std::vector<int32_t> seen;
  // Mixes properties, lists, an enumeration and prefixes, which all draw on one counter. After
  // sorting, two equal numbers would stand side by side.
  for (const char* name : {"References", "Birth", "Gender", "Children", "Death", "Birth.Baptism", "Name"})
    seen.push_back(map.FindDispatchId(name));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(AutomationNames, GetIDsOfNames) {
  auto set = CCollectionSet::MakeDocumentSet();
  CAutomationNameMap& map = set->GetCollection(200)->GetNameMap();
  const char16_t* names[] = {u"Birth.Date", u"Nothing", u"Name.First"};
  int32_t ids[3];
  // An unknown name does not stop the loop: its place gets -1, the third name is still resolved,
  // and only the result tells of the failure.
  EXPECT_EQ(map.GetIDsOfNames(names, 3, ids), kDispMemberNotFound);
  EXPECT_EQ(ids[0], 145 | 0x10000000);
  EXPECT_EQ(ids[1], -1);
  EXPECT_EQ(ids[2], 51 | 0x10000000);
  EXPECT_EQ(map.GetIDsOfNames(names, 1, ids), 0u);
  // The leaves are joined to the qualifier, so "Date" under "Birth" gives the id of Birth.Date. An
  // unknown leaf is answered with a different error code than in the unqualified call.
  const char16_t* leaves[] = {u"Date", u"Place", u"Nowhere"};
  EXPECT_EQ(map.GetIDsOfQualifiedNames("Birth", leaves, 2, ids), 0u);
  EXPECT_EQ(ids[0], 145 | 0x10000000);
  EXPECT_EQ(map.GetIDsOfQualifiedNames("Birth", leaves, 3, ids), kDispUnknownName);
  EXPECT_EQ(ids[2], -1);
}

TEST(AutomationNames, CustomTagsAreNamedToo) {
  auto set = CCollectionSet::MakeDocumentSet();
  CCollection& individuals = *set->GetCollection(200);
  EXPECT_EQ(individuals.GetNameMap().FindDispatchId("Hobby"), -1);
  individuals.AddCustomTag("Hobby");
  // Adding a tag makes the map again.
  EXPECT_EQ(individuals.GetNameMap().FindDispatchId("Hobby"), 288 | 0x10000000);
  // Renaming keeps the id 288 and changes only the name it is found under. The map is fetched from
  // the collection again for each lookup, so a reference from before the change is not used.
  individuals.RenameCustomTag(288, "Pastime");
  EXPECT_EQ(individuals.GetNameMap().FindDispatchId("Hobby"), -1);
  EXPECT_EQ(individuals.GetNameMap().FindDispatchId("Pastime"), 288 | 0x10000000);
}

// ---------------------------------------------------------------------------
// Sorting

struct People {
  // Owns the objects, while the list holds bare pointers to them. Each object is allocated by
  // itself, so its address stays valid when the vector grows and when the list is sorted.
  std::vector<std::unique_ptr<ValueObject>> owned;
  PtrArray list;
  ValueObject* Add(const char* last, const char* birth, const char* id = "") {
    owned.push_back(std::make_unique<ValueObject>(200));
    ValueObject* o = owned.back().get();
    o->values[Ind::kNameLast] = last;
    o->values[Ind::kBirthDate] = birth;
    o->values[Ind::kID] = id;
    list.Add(o);
    return o;
  }
  std::vector<ValueObject*> Order() const {
    std::vector<ValueObject*> out;
    for (void* item : list) out.push_back(static_cast<ValueObject*>(item));
    return out;
  }
};

TEST(SortByProperties, TwoKeysOneDescendingStableOnEqualKeys) {
  auto set = CCollectionSet::MakeDocumentSet();
  People p;
  ValueObject* smith1950a = p.Add("Smith", "1950");
  ValueObject* brown1960 = p.Add("Brown", "1960");
  ValueObject* smith1970 = p.Add("Smith", "1970");
  ValueObject* smith1950b = p.Add("Smith", "1950");
  ValueObject* brown1940 = p.Add("Brown", "1940");
  ValueObject* smith1950c = p.Add("Smith", "1950");
  std::string unknown;
  // The last name decides first, then the birth date in falling order because of the minus sign.
  // The three Smiths of 1950 tie on both keys and keep the order in which they were added.
  EXPECT_EQ(SortObjectsByText(p.list, "Name.Last, -Birth.Date", *set, unknown), 1);
  EXPECT_EQ(unknown, "");
  EXPECT_EQ(p.Order(), (std::vector<ValueObject*>{brown1960, brown1940, smith1970, smith1950a, smith1950b,
                                                  smith1950c}));
  // The UTF-16 form parses alike; "+" is ascending.
  EXPECT_EQ(SortObjectsByText(p.list, u" +Birth.Date Name.Last", *set, unknown), 1);
  EXPECT_EQ(p.Order(), (std::vector<ValueObject*>{brown1940, smith1950a, smith1950b, smith1950c, brown1960,
                                                  smith1970}));
}

TEST(SortByProperties, UnknownNamesAreReportedAndTheOthersApplied) {
  auto set = CCollectionSet::MakeDocumentSet();
  People p;
  ValueObject* b = p.Add("B", "");
  ValueObject* a = p.Add("A", "");
  std::string unknown;
  // The result is 0 as soon as one name is unknown, but the list is still sorted by the names that
  // are known. The unknown ones are collected with a space between them.
  EXPECT_EQ(SortObjectsByText(p.list, "Shoe.Size Name.Last Birth", *set, unknown), 0);
  EXPECT_EQ(unknown, "Shoe.Size Birth") << "a naming node is no property";
  EXPECT_EQ(p.Order(), (std::vector<ValueObject*>{a, b}));
  // Fewer than two objects: nothing to do, still an answer.
  PtrArray one;
  one.Add(a);
  unknown.clear();
  EXPECT_EQ(SortObjectsByText(one, "Name.Last", *set, unknown), 1);
}

TEST(SortByProperties, NumbersAndEmptyValues) {
  auto set = CCollectionSet::MakeDocumentSet();
  People p;
  ValueObject* none = p.Add("", "", "");
  ValueObject* ten = p.Add("", "", "a10");
  ValueObject* nine = p.Add("", "", "a9");
  ValueObject* minusTwo = p.Add("", "", "a-2");
  std::string unknown;
  // Digits are compared by value: -2, 9, 10. Compared byte by byte, "a10" would come before "a9".
  // The object without an ID goes last.
  EXPECT_EQ(SortObjectsByText(p.list, "ID", *set, unknown), 1);
  EXPECT_EQ(p.Order(), (std::vector<ValueObject*>{minusTwo, nine, ten, none})) << "empty last";
  // The minus sign turns the whole order round, empty values included, so the object without an ID
  // is now first.
  EXPECT_EQ(SortObjectsByText(p.list, "-ID", *set, unknown), 1);
  EXPECT_EQ(p.Order(), (std::vector<ValueObject*>{none, ten, nine, minusTwo}));
  // Objects without a last name come after those with one.
  People q;
  ValueObject* blank = q.Add("", "");
  ValueObject* zed = q.Add("Zed", "");
  EXPECT_EQ(SortObjectsByText(q.list, "Name.Last", *set, unknown), 1);
  EXPECT_EQ(q.Order(), (std::vector<ValueObject*>{zed, blank}));
}

TEST(SortByProperties, NaturalComparisonOfNumberTexts) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The cases cover signs, leading zeros (x007 equals x7), numbers too long for a 64-bit integer,
  // a byte above 127, which has to sort after "z", and a text that begins with the other one.
  const Case cases[] = {
      {"a9", "a10", -1},
      {"a-2", "a9", -1},
      {"a-10", "a-9", -1},
      {"x007", "x7", 0},
      {"-0", "0", 0},
      {"99999999999999999999999", "100000000000000000000000", -1},
      {"-99999999999999999999999", "-100000000000000000000000", 1},
      {"a", "b", -1},
      {"\xE9", "z", 1},
      {"a1b2", "a1b10", -1},
      {"abc", "ab", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNaturalBytes(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Each pair is compared the other way round too, as a sort needs a comparison that simply
    // changes its sign when the sides are swapped.
    EXPECT_EQ(CompareNaturalBytes(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(SortByProperties, KeyLimitAndIdsWithoutDefinition) {
  auto set = CCollectionSet::MakeDocumentSet();
  const CCollection& individuals = *set->GetCollection(200);
  std::string order;
  // Two names more than the limit allows. The keys are filled up to the limit and closed by a 0,
  // which makes limit plus one entries, and the two left over are reported as unknown.
  for (int i = 0; i < kMaxSortKeys + 2; ++i) order += "Name.Last ";
  std::vector<uint32_t> keys;
  std::string unknown;
  EXPECT_FALSE(ParseSortOrder(individuals, order.c_str(), keys, unknown));
  EXPECT_EQ(keys.size(), static_cast<size_t>(kMaxSortKeys) + 1);
  EXPECT_EQ(keys.back(), 0u);
  EXPECT_EQ(unknown, "Name.Last Name.Last");
  // A key whose id has no definition is left out.
  People p;
  ValueObject* b = p.Add("B", "");
  ValueObject* a = p.Add("A", "");
  // The keys end with 0. The id 9999 has no definition and is passed over, so the last name alone
  // decides and the call still succeeds.
  const uint32_t raw[] = {9999, static_cast<uint32_t>(Ind::kNameLast), 0};
  EXPECT_TRUE(SortObjects(p.list, raw, *set));
  EXPECT_EQ(p.Order(), (std::vector<ValueObject*>{a, b}));
}

// The sort keeps equal items in their order in both directions, on many
// duplicates, as a stable sort does.
TEST(SortByProperties, MatchesAStableSortOnRandomLists) {
  auto set = CCollectionSet::MakeDocumentSet();
  // The fixed seed gives the same lists in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    People p;
    const int n = 1 + static_cast<int>(random() % 60);
    // Four different letters for up to 60 objects give many equal keys, which is where an unstable
    // sort would show.
    for (int i = 0; i < n; ++i) p.Add(std::string(1, static_cast<char>('A' + random() % 4)).c_str(), "");
    for (bool descending : {false, true}) {
      // The expected order starts from the list as it is now, so the descending pass builds on the
      // result of the ascending one.
      std::vector<ValueObject*> expected = p.Order();
      std::stable_sort(expected.begin(), expected.end(), [&](ValueObject* x, ValueObject* y) {
        // Descending uses the opposite comparison and does not reverse an ascending result, since
        // reversing would also turn round the order of equal objects.
        return descending ? x->Value(Ind::kNameLast) > y->Value(Ind::kNameLast)
                          : x->Value(Ind::kNameLast) < y->Value(Ind::kNameLast);
      });
      std::string unknown;
      SortObjectsByText(p.list, descending ? "-Name.Last" : "Name.Last", *set, unknown);
      EXPECT_EQ(p.Order(), expected) << "round " << round << (descending ? " descending" : "");
    }
  }
}

}  // namespace
