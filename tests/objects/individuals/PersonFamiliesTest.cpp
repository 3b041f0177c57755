// Individuals, families and pedigree links of one document answering for
// one another: relatives through the person-family seam and the relative
// selection of the data object.
#include "objects/individuals/PersonFamilies.h"

#include <gtest/gtest.h>

#include <set>

#include "document/Global.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

using PeopleSet = std::set<const void*>;

PeopleSet AsSet(const PtrArray& list) { return PeopleSet(list.begin(), list.end()); }

// Three generations on page 0:
//   Gpa + Gma  (F0)  ->  Dad
//   Dad + Mom  (F1)  ->  Ann, Ben (biological), Cal (adopted)
//   Dad + Eve  (F2)  ->  Dan
// and on page 1 a second appearance of Ann with Ann + Ray (F3) -> Kim.
class PersonFamiliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFamilies = SetPersonFamilies(nullptr);
    previousKinship = SetKinshipFunc(nullptr);
    InstallFamilyTreeSeams();
    gpa = Person(0, 0, kGenderMale);
    gma = Person(200, 0, kGenderFemale);
    dad = Person(100, 200, kGenderMale);
    mom = Person(300, 200, kGenderFemale);
    eve = Person(-100, 200, kGenderFemale);
    ann = Person(100, 400, kGenderFemale);
    ben = Person(200, 400, kGenderMale);
    cal = Person(300, 400, kGenderMale);
    dan = Person(-100, 400, kGenderMale);
    f0 = Family(100, 100, {{gpa, kLinkTypeParent}, {gma, kLinkTypeParent}, {dad, kLinkTypeBiological}});
    f1 = Family(200, 300,
                {{dad, kLinkTypeParent}, {mom, kLinkTypeParent}, {ann, kLinkTypeBiological},
                 {ben, kLinkTypeBiological}, {cal, kLinkTypeAdopted}});
    f2 = Family(0, 300, {{eve, kLinkTypeParent}, {dad, kLinkTypeParent}, {dan, kLinkTypeBiological}});
  }
  void TearDown() override {
    SetPersonFamilies(previousFamilies);
    SetKinshipFunc(previousKinship);
  }

  CIndividual* Person(int32_t x, int32_t y, int32_t gender, int32_t page = 0) {
    auto* person = new CIndividual;
    person->MoveBy(x, y);
    person->SetGender(gender);
    person->SetPageIndex(page);
    doc.AddObjectUndoable(person, nullptr);
    return person;
  }
  struct Member {
    CIndividual* person;
    int32_t linkType;
  };
  CFamily* Family(int32_t x, int32_t y, std::initializer_list<Member> members, int32_t page = 0) {
    auto* family = new CFamily;
    family->MoveBy(x, y);
    family->SetPageIndex(page);
    doc.AddObjectUndoable(family, nullptr);
    for (const Member& m : members) {
      auto* link = new CPedigreeLink;
      link->SetEnds(m.person, family, m.linkType);
      link->SetPageIndex(page);
      doc.AddObjectUndoable(link, nullptr);
    }
    return family;
  }
  CPedigreeLink* LinkOf(CFamily* family, CIndividual* person) {
    for (void* l : family->GetLinks())
      if (static_cast<CPedigreeLink*>(l)->GetIndividual() == person) return static_cast<CPedigreeLink*>(l);
    return nullptr;
  }

  IPersonFamilies* previousFamilies = nullptr;
  KinshipFunc previousKinship = nullptr;
  CGlobal doc;
  CIndividual *gpa, *gma, *dad, *mom, *eve, *ann, *ben, *cal, *dan;
  CFamily *f0, *f1, *f2;
};

TEST_F(PersonFamiliesTest, RelativesOfARealFamily) {
  PtrArray out;
  ann->GetParents(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{dad, mom}));
  EXPECT_EQ(ann->GetFather(), dad);
  EXPECT_EQ(ann->GetMother(), mom);
  dad->GetChildren(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{ann, ben, cal, dan}));
  dad->GetMates(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{mom, eve}));
  dad->GetFamilies(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{f1, f2}));
  dad->GetParents(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{gpa, gma}));
  mom->GetMates(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{dad}));

  ann->GetSiblingsAll(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{ben, cal, dan}));
  ann->GetSiblings(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{ben, cal}));
  ann->GetSiblingsHalf(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{dan}));
  dan->GetSiblingsAll(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{ann, ben, cal}));

  // The link type travels with the family.
  EXPECT_FALSE(ann->IsAdopted());
  EXPECT_TRUE(cal->IsAdopted());
  EXPECT_EQ(ann->GetBirthFamily(), f1);
  EXPECT_EQ(cal->GetBirthFamily(), f1);  // the adoptive family when there is no birth family
  EXPECT_EQ(gpa->GetBirthFamily(), nullptr);
  gpa->GetParents(out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(PersonFamiliesTest, EveryAppearanceOfAPersonCounts) {
  // Ann's own family is drawn on another page, linked to her second
  // appearance there.
  CIndividual* annAgain = ann->CreateDuplicate();
  annAgain->SetPageIndex(1);
  doc.AddObjectUndoable(annAgain, nullptr);
  CIndividual* ray = Person(0, 0, kGenderMale, 1);
  CIndividual* kim = Person(0, 200, kGenderFemale, 1);
  CFamily* f3 = Family(50, 100, {{annAgain, kLinkTypeParent}, {ray, kLinkTypeParent}, {kim, kLinkTypeBiological}}, 1);

  PtrArray out;
  ann->GetChildren(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{kim}));
  ann->GetMates(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{ray}));
  annAgain->GetParents(out);  // her parents' family is on the first page only
  EXPECT_EQ(AsSet(out), (PeopleSet{dad, mom}));
  kim->GetParents(out);  // a person is answered by the holder of its data
  EXPECT_EQ(AsSet(out), (PeopleSet{ann, ray}));
  EXPECT_EQ(kim->GetMother(), ann);
  ann->GetFamilies(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{f3}));
}

TEST_F(PersonFamiliesTest, OddButLegalShapes) {
  // A person outside any document, a family without parents, a link whose
  // family went away: no relatives, no crash.
  CIndividual loose;
  PtrArray out;
  loose.GetParents(out);
  EXPECT_TRUE(out.IsEmpty());
  loose.GetSiblingsAll(out);
  EXPECT_TRUE(out.IsEmpty());

  CIndividual* orphan = Person(500, 400, kGenderUnknown);
  CIndividual* sibling = Person(600, 400, kGenderUnknown);
  Family(550, 300, {{orphan, kLinkTypeBiological}, {sibling, kLinkTypeFoster}});
  orphan->GetParents(out);
  EXPECT_TRUE(out.IsEmpty());
  orphan->GetSiblingsAll(out);  // the children of a family without parents
  EXPECT_EQ(AsSet(out), (PeopleSet{sibling}));

  // A person linked twice to one family counts it once.
  auto* twice = new CPedigreeLink;
  twice->SetEnds(ann, f1, kLinkTypeBiological);
  doc.AddObjectUndoable(twice, nullptr);
  dad->GetChildren(out);
  EXPECT_EQ(out.GetCount(), 4);
  ann->GetParents(out);
  EXPECT_EQ(out.GetCount(), 2);
  LinkOf(f1, mom)->SetFamily(nullptr);
  ann->GetParents(out);
  EXPECT_EQ(AsSet(out), (PeopleSet{dad}));
}

TEST_F(PersonFamiliesTest, SelectRelativesOverThreeGenerations) {
  auto select = [&](uint32_t mode, CDrawObject* start) {
    PtrArray list;
    list.Add(start);
    doc.SelectRelatives(mode, list);
    return AsSet(list);
  };
  EXPECT_EQ(select(kRelativesAncestors, ann),
            (PeopleSet{ann, LinkOf(f1, ann), f1, LinkOf(f1, dad), dad, LinkOf(f1, mom), mom, LinkOf(f0, dad), f0,
                       LinkOf(f0, gpa), gpa, LinkOf(f0, gma), gma}));
  EXPECT_EQ(select(kRelativesDescendants, gpa),
            (PeopleSet{gpa, LinkOf(f0, gpa), f0, LinkOf(f0, dad), dad, LinkOf(f1, dad), f1, LinkOf(f2, dad), f2,
                       LinkOf(f1, ann), ann, LinkOf(f1, ben), ben, LinkOf(f1, cal), cal, LinkOf(f2, dan), dan}));
  // One generation around Dad: his parents and his children, not his mates.
  const PeopleSet around = select(1, dad);
  for (const void* p : {gpa, gma, ann, ben, cal, dan}) EXPECT_EQ(around.count(p), 1u);
  for (const void* p : {mom, eve}) EXPECT_EQ(around.count(p), 0u);
  // Asked with the links: the mates' links join two selected objects.
  const PeopleSet withLinks = select(kRelativesDescendantsThenLinks, dad);
  EXPECT_EQ(withLinks.count(mom), 0u);
  EXPECT_EQ(withLinks.count(LinkOf(f1, ann)), 1u);
  EXPECT_EQ(select(kRelativesAncestors, gpa), (PeopleSet{gpa}));
  // The selection left the links among the individuals' back references:
  // the document must still delete its objects cleanly (links go first).
  for (void* item : doc.DrawnObjects()) EXPECT_EQ(static_cast<IRuntimeObject*>(item)->GetScratch(), 0u);
}

}  // namespace
