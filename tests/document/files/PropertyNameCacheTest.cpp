#include "document/files/PropertyNameCache.h"

#include <gtest/gtest.h>

#include <string>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"

namespace {

class PropertyNameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallGlobalServices(); }
  CCollection& Individuals() { return *doc.Collections().GetCollection(kTypeIndividual); }
  CGlobal doc;
};

TEST_F(PropertyNameCacheTest, NamesResolveUnderTheirEnclosingElement) {
  CCollection& individuals = Individuals();
  CPropertyNameCache cache;
  // The names as a parsed text holds them: separate copies of equal bytes.
  const std::string birth = "Birth", date1 = "Date", date2 = "Date", name = "Name";
  const CPropertyNameCache::Slot* birthSlot = cache.Find(individuals, nullptr, birth, "Birth");
  const CPropertyNameCache::Slot* nameSlot = cache.Find(individuals, nullptr, name, "Name");
  const CPropertyNameCache::Slot* birthDate = cache.Find(individuals, birthSlot, date1, "Birth.Date");
  ASSERT_NE(birthDate->definition, nullptr);
  EXPECT_EQ(birthDate->definition, individuals.FindDefinitionByName("Birth.Date"));
  // Found again by its bytes, not by where they stand.
  EXPECT_EQ(cache.Find(individuals, birthSlot, date2, "Birth.Date"), birthDate);
  // The same name under another element is another property (or none).
  const CPropertyNameCache::Slot* nameDate = cache.Find(individuals, nameSlot, date2, "Name.Date");
  EXPECT_NE(nameDate, birthDate);
  EXPECT_EQ(nameDate->definition, individuals.FindDefinitionByName("Name.Date"));
  // Other collections keep their own slots.
  CCollection& families = *doc.Collections().GetCollection(kTypeFamily);
  EXPECT_NE(cache.Find(families, nullptr, birth, "Birth"), birthSlot);
}

TEST_F(PropertyNameCacheTest, AMissIsAskedAgainOnceTheCollectionGainsATag) {
  CCollection& individuals = Individuals();
  CPropertyNameCache cache;
  const std::string hobby = "Hobby";
  const CPropertyNameCache::Slot* slot = cache.Find(individuals, nullptr, hobby, "Hobby");
  EXPECT_EQ(slot->definition, nullptr);
  EXPECT_EQ(cache.Find(individuals, nullptr, hobby, "Hobby")->definition, nullptr);
  // Another tag does not make this name known, but asks again.
  ASSERT_NE(individuals.AddCustomTag("Pastime"), nullptr);
  EXPECT_EQ(cache.Find(individuals, nullptr, hobby, "Hobby")->definition, nullptr);
  const CPropertyDef* tag = individuals.AddCustomTag("Hobby");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(cache.Find(individuals, nullptr, hobby, "Hobby")->definition, tag);
  EXPECT_EQ(cache.Find(individuals, nullptr, hobby, "Hobby"), slot);  // the slot stays where it was
}

}  // namespace
