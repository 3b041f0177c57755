// The family's and the union's enumerated properties take what a combo of
// the enumeration hands over (an entry) as well as numbers and texts, and
// refuse entries outside their range; a family's explicit children order
// reads back as it was set.
#include <gtest/gtest.h>

#include <cstdint>

#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "objects/families/Family.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"

namespace {

// One row of the range table: entry goes to the property id as an enumeration value, and accepted
// says whether the setter has to answer kPropOk. The what text labels the row in a failure trace.
struct FamilyEnumCase {
  const char* what;
  int32_t id;
  int32_t entry;
  bool accepted;
};

TEST(FamilyEnumEntries, TheFamilyTakesEntriesInRangeAndRefusesOthers) {
  const FamilyEnumCase cases[] = {
      {"relation", Props::Family::kRelation, 4, true},
      {"relation, last", Props::Family::kRelation, 31, true},
      {"relation above", Props::Family::kRelation, 32, false},
      {"relation below", Props::Family::kRelation, -1, false},
      {"family line", Props::Family::kFamilyLine, 3, true},
      {"family line above", Props::Family::kFamilyLine, 4, false},
  };
  for (const FamilyEnumCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFamily family;
    // The start values 2 and 1 differ from each accepted entry in the table (4, 31 and 3), so an
    // accepted row has to show a real change, while a refused one, such as relation 32, must still
    // read 2.
    family.SetRelationType(2);
    family.SetFamilyLineCode(1);
    PropertyValue value;
    value.SetEnum(c.entry);
    const uint32_t result = family.SetProperty(c.id, value, 0);
    EXPECT_EQ(result == kPropOk, c.accepted);
    const int32_t now = c.id == Props::Family::kRelation ? family.GetRelationType() : family.GetFamilyLineCode();
    const int32_t before = c.id == Props::Family::kRelation ? 2 : 1;
    EXPECT_EQ(now, c.accepted ? c.entry : before) << "a refused entry changes nothing";
  }
}

TEST(FamilyEnumEntries, TheUnionTypeTakesEntriesNumbersAndNothing) {
  CUnion wedding;
  PropertyValue value;
  value.SetEnum(kUnionCivil);
  EXPECT_EQ(wedding.SetProperty(Props::Marriage::kType, value, 0), kPropOk);
  EXPECT_EQ(wedding.GetUnionType(), kUnionCivil);
  // 6 lies outside the union types, so the civil type set just before has to survive the refusal.
  value.SetEnum(6);
  EXPECT_NE(wedding.SetProperty(Props::Marriage::kType, value, 0), kPropOk);
  EXPECT_EQ(wedding.GetUnionType(), kUnionCivil);
  value.SetInteger(kUnionOther);
  EXPECT_EQ(wedding.SetProperty(Props::Marriage::kType, value, 0), kPropOk);
  EXPECT_EQ(wedding.GetUnionType(), kUnionOther);
  // A cleared value is not refused like a bad entry: it succeeds and resets the type to 0.
  value.Clear();
  EXPECT_EQ(wedding.SetProperty(Props::Marriage::kType, value, 0), kPropOk);
  EXPECT_EQ(wedding.GetUnionType(), 0);
}

TEST(FamilyEnumEntries, AFamilysChildrenOrderReadsBackAndEmptiesToNothing) {
  CFamily family;
  CIndividual first, second;
  PtrArray order;
  // The second individual goes in first, so the read-back shows that the given positions are kept.
  order.Add(&second);
  order.Add(&first);
  PropertyValue value;
  value.SetList(&order);
  ASSERT_EQ(family.SetProperty(Props::Family::kChildrenOrder, value, 0), kPropOk);
  PtrArray back;
  family.GetPropertyList(Props::Family::kChildrenOrder, back);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetAt(0), &second);
  EXPECT_EQ(back.GetAt(1), &first);
  // Writing a cleared value removes the stored order. The read after it still succeeds but hands
  // back an empty value.
  value.Clear();
  ASSERT_EQ(family.SetProperty(Props::Family::kChildrenOrder, value, 0), kPropOk);
  PropertyValue empty;
  EXPECT_EQ(family.GetProperty(Props::Family::kChildrenOrder, empty, 0), kPropOk);
  EXPECT_TRUE(empty.IsEmpty()) << "no order reads as nothing";
}

}  // namespace
