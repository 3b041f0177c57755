// The table of a person's links that whole-document readers set up: it
// answers as the walk over the families does, and never with old links
// once the document changed under it.

#include <gtest/gtest.h>

#include "document/Global.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/PersonFamilies.h"

namespace {

CPedigreeLink* LinkUp(CGlobal& doc, CIndividual* person, CFamily* family, int32_t type) {
  auto* link = new CPedigreeLink;
  link->SetOwnerDocument(&doc);
  link->SetEnds(person, family, type);
  doc.AddObjectUndoable(link, nullptr);
  return link;
}

TEST(PersonLinkTable, AnswersAsTheWalkAndStepsAsideAfterAChange) {
  InstallDocumentModel();
  CGlobal doc;
  CFamily* first = doc.NewFamilyAt(nullptr, 0, 100);
  CFamily* second = doc.NewFamilyAt(nullptr, 400, 100);
  CIndividual* father = doc.NewIndividualAt(nullptr, 0, 0, kGenderMale);
  CIndividual* child = doc.NewIndividualAt(nullptr, 40, 200, kGenderFemale);
  LinkUp(doc, father, first, kLinkTypeParent);
  LinkUp(doc, child, first, kLinkTypeBiological);
  LinkUp(doc, father, second, kLinkTypeParent);

  PtrArray walked, families;
  father->GetFamilies(walked);
  {
    const ScopedPersonLinkTable table(doc);
    father->GetFamilies(families);
    EXPECT_TRUE(families.IsEqual(walked));
    PtrArray parents;
    child->GetParents(parents);
    ASSERT_EQ(parents.GetCount(), 1);
    EXPECT_EQ(parents.GetAt(0), father);
    {
      const ScopedPersonLinkTable nested(doc);  // shares the outer table
      child->GetParents(parents);
      EXPECT_EQ(parents.GetCount(), 1);
    }
    // A change under the table: the new link is seen.
    CIndividual* mother = doc.NewIndividualAt(nullptr, 120, 0, kGenderFemale);
    LinkUp(doc, mother, first, kLinkTypeParent);
    child->GetParents(parents);
    EXPECT_EQ(parents.GetCount(), 2);
  }
  PtrArray parents;
  child->GetParents(parents);
  EXPECT_EQ(parents.GetCount(), 2);
}

}  // namespace
