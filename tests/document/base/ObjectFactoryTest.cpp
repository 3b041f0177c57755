#include "document/base/ObjectFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <memory>

#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"

// Every code of the table either makes an unowned object of exactly that
// code or is listed as still missing; the list is printed so that the day
// the last kind lands is visible.
TEST(ObjectFactory, EveryConcreteCodeIsMadeOrListedAsMissing) {
  const std::vector<int32_t> codes = FactoryCodes();
  EXPECT_EQ(codes.size(), 26u);
  const std::vector<int32_t> missing = MissingFactoryCodes();
  std::string list;
  for (int32_t code : missing) list += std::to_string(code) + " ";
  std::printf("Kinds still without a class: %s\n", list.empty() ? "none" : list.c_str());
  for (int32_t code : codes) {
    std::unique_ptr<IArchiveObject> object(CreateObjectByType(code));
    const bool isMissing = std::find(missing.begin(), missing.end(), code) != missing.end();
    if (isMissing) {
      EXPECT_EQ(object, nullptr) << code;
      continue;
    }
    ASSERT_NE(object, nullptr) << code;
    EXPECT_EQ(object->GetTypeCode(), code);
    if (auto* doc = static_cast<CDocObject*>(object->QueryKind(kKindDocObject))) {
      // The data object is its own owner; every other kind belongs to none.
      if (code == kTypeGlobal) { EXPECT_NE(doc->GetOwnerDocument(), nullptr); }
      else { EXPECT_EQ(doc->GetOwnerDocument(), nullptr); }
      EXPECT_STREQ(doc->GetId(), "");
    }
  }
}

TEST(ObjectFactory, AbstractAndUnassignedCodesGiveNothing) {
  for (int32_t code : {0, -1, 100, 111, 112, 113, 215, 218, 231, 233, 251, 257, 259, 260, 261, 262, 263, 264,
                       265, 267, 268, 270, 271, 273, 294, 297, 302}) {
    EXPECT_EQ(CreateObjectByType(code), nullptr) << code;
    EXPECT_EQ(CreateDocumentObject(code), nullptr) << code;
  }
}

TEST(ObjectFactory, ServesTheArchive) {
  const ArchiveObjectFactory previous = GetArchiveObjectFactory();
  InstallObjectFactory();
  EXPECT_EQ(GetArchiveObjectFactory(), &CreateObjectByType);
  std::unique_ptr<IArchiveObject> colours(GetArchiveObjectFactory()(kTypeObjectColors));
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->GetTypeCode(), kTypeObjectColors);
  EXPECT_EQ(CreateDocumentObject(kTypeObjectColors), nullptr);  // a record of its own, not a document object
  SetArchiveObjectFactory(previous);
}

TEST(ObjectFactory, TellsTheCatalogueWhatEachKindAnswers) {
  InstallObjectFactory();
  std::unique_ptr<CCollectionSet> set = CCollectionSet::MakeDocumentSet();
  EXPECT_TRUE(set->GetCollection(kTypeSocialEntity)->IsKindOf(kKindNodeObject));
  EXPECT_TRUE(set->GetCollection(kTypeIndividual)->IsKindOf(kKindDrawObject));
  EXPECT_FALSE(set->GetCollection(kTypePlace)->IsKindOf(kKindNodeObject));
}
