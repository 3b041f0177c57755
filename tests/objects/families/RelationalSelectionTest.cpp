// Selecting by relationship over a family with a cousin marriage, a stray
// relationship and a second page; a tree whose links go round must end.
#include "objects/families/RelationalSelection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "objects/annotations/Relationships.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/PersonFamilies.h"

namespace {

// Page 0:
//   Gpa + Gma (F0) -> Dad, Aunt
//   Dad + Mom (F1) -> Ann, Ben
//   Aunt + Unc (F2) -> Cou
//   Ann + Cou (F3) -> Kid          (first cousins married)
//   Ben ~ Pal (an emotional relationship), Lone with nobody
// Page 1: Far.
class RelationalSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFamilies = SetPersonFamilies(nullptr);
    previousKinship = SetKinshipFunc(nullptr);
    InstallFamilyTreeSeams();
    for (const char* name : {"Gpa", "Gma", "Dad", "Aunt", "Mom", "Unc", "Ann", "Ben", "Cou", "Kid", "Pal", "Lone"})
      Person(name, 0);
    Person("Far", 1);
    f0 = Family({{"Gpa", kLinkTypeParent}, {"Gma", kLinkTypeParent}, {"Dad", kLinkTypeBiological}, {"Aunt", kLinkTypeBiological}});
    f1 = Family({{"Dad", kLinkTypeParent}, {"Mom", kLinkTypeParent}, {"Ann", kLinkTypeBiological}, {"Ben", kLinkTypeAdopted}});
    Family({{"Aunt", kLinkTypeParent}, {"Unc", kLinkTypeParent}, {"Cou", kLinkTypeBiological}});
    Family({{"Ann", kLinkTypeParent}, {"Cou", kLinkTypeParent}, {"Kid", kLinkTypeBiological}});
    auto* bond = new CEmotionalRelationship;
    bond->SetEnds(people["Ben"], people["Pal"]);
    doc.AddObjectUndoable(bond, nullptr);
  }
  void TearDown() override {
    SetPersonFamilies(previousFamilies);
    SetKinshipFunc(previousKinship);
  }

  void Person(const std::string& name, int32_t page) {
    auto* person = new CIndividual;
    person->SetPageIndex(page);
    doc.AddObjectUndoable(person, nullptr);
    people[name] = person;
    names[person] = name;
  }
  struct Member {
    const char* name;
    int32_t linkType;
  };
  CFamily* Family(std::initializer_list<Member> members) {
    auto* family = new CFamily;
    doc.AddObjectUndoable(family, nullptr);
    for (const Member& m : members) {
      auto* link = new CPedigreeLink;
      link->SetEnds(people[m.name], family, m.linkType);
      doc.AddObjectUndoable(link, nullptr);
    }
    return family;
  }

  // The names of the individuals of a selection, checking on the way that
  // nothing is in it twice and nothing of another page is.
  std::set<std::string> Select(uint32_t kind, const std::vector<void*>& start) {
    PtrArray selection, out;
    for (void* item : start) selection.Add(item);
    SelectRelational(doc, 0, kind, selection, out);
    std::set<const void*> unique(out.begin(), out.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(out.GetCount())) << "an object twice, kind " << kind;
    std::set<std::string> found;
    for (void* item : out) {
      EXPECT_TRUE(static_cast<CDrawObject*>(item)->IsOnPage(0));
      if (names.count(item)) found.insert(names[item]);
    }
    return found;
  }
  std::vector<void*> Of(std::initializer_list<const char*> list) {
    std::vector<void*> out;
    for (const char* name : list) out.push_back(static_cast<IRuntimeObject*>(people[name]));
    return out;
  }

  IPersonFamilies* previousFamilies = nullptr;
  KinshipFunc previousKinship = nullptr;
  CGlobal doc;
  std::map<std::string, CIndividual*> people;
  std::map<const void*, std::string> names;
  CFamily *f0 = nullptr, *f1 = nullptr;
};

using Names = std::set<std::string>;

TEST_F(RelationalSelectionTest, EachKindFromIndividuals) {
  struct Case {
    uint32_t kind;
    std::initializer_list<const char*> start;
    Names expected;
  };
  const Case cases[] = {
      {kSelectRelParents, {"Ann"}, {"Ann", "Dad", "Mom"}},
      {kSelectRelParents, {"Gpa"}, {"Gpa"}},
      {kSelectRelChildren, {"Dad"}, {"Dad", "Ann", "Ben"}},
      {kSelectRelChildren, {"Kid"}, {"Kid"}},
      {kSelectRelMates, {"Ann"}, {"Ann", "Cou"}},
      {kSelectRelMates, {"Ben"}, {"Ben"}},  // an emotional bond is no marriage
      {kSelectRelSiblings, {"Ann"}, {"Ann", "Ben"}},
      {kSelectRelSiblings, {"Cou"}, {"Cou"}},
      {kSelectRelSiblings, {"Ann", "Cou"}, {"Ann", "Ben", "Cou"}},
      // The cousins' ancestors meet again at Gpa and Gma.
      {kSelectRelAncestors, {"Kid"}, {"Kid", "Ann", "Cou", "Dad", "Mom", "Aunt", "Unc", "Gpa", "Gma"}},
      {kSelectRelDescendants, {"Gpa"}, {"Gpa", "Dad", "Aunt", "Ann", "Ben", "Cou", "Kid"}},
      {kSelectRelAncestors | kSelectRelDescendants, {"Ann"}, {"Ann", "Dad", "Mom", "Gpa", "Gma", "Kid"}},
      {kSelectRelAncestorsWithLinks, {"Cou"}, {"Cou", "Aunt", "Unc", "Gpa", "Gma"}},
      {1, {"Ann"}, {"Ann", "Dad", "Mom", "Kid"}},
      {kSelectRelConnected, {"Kid"},
       {"Gpa", "Gma", "Dad", "Aunt", "Mom", "Unc", "Ann", "Ben", "Cou", "Kid", "Pal"}},
      {kSelectRelInvert, {"Ann", "Ben", "Cou", "Kid", "Pal", "Lone"}, {"Gpa", "Gma", "Dad", "Aunt", "Mom", "Unc"}},
      // Nothing selected: nothing to walk from, everything to invert.
      {kSelectRelAncestors, {}, {}},
      {kSelectRelInvert, {}, {"Gpa", "Gma", "Dad", "Aunt", "Mom", "Unc", "Ann", "Ben", "Cou", "Kid", "Pal", "Lone"}},
      // An individual of another page is not walked from.
      {kSelectRelConnected, {"Far"}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Select(c.kind, Of(c.start)), c.expected) << "kind " << std::hex << c.kind << " from "
                                                       << (c.start.size() ? *c.start.begin() : "nothing");
}

TEST_F(RelationalSelectionTest, FromAFamilyAndKeepingTheSelectionFirst) {
  EXPECT_EQ(Select(kSelectRelParents, {static_cast<IRuntimeObject*>(f1)}), (Names{"Dad", "Mom"}));
  EXPECT_EQ(Select(kSelectRelChildren, {static_cast<IRuntimeObject*>(f0)}), (Names{"Dad", "Aunt"}));
  PtrArray selection, out;
  selection.Add(static_cast<IRuntimeObject*>(people["Kid"]));
  selection.Add(static_cast<IRuntimeObject*>(f1));
  SelectRelational(doc, 0, kSelectRelAncestors, selection, out);
  ASSERT_GE(out.GetCount(), 2);
  EXPECT_EQ(out.GetAt(0), selection.GetAt(0));
  EXPECT_EQ(out.GetAt(1), selection.GetAt(1));
  // The data object's scratch marks are left clear.
  for (void* item : doc.DrawnObjects()) EXPECT_EQ(static_cast<IRuntimeObject*>(item)->GetScratch(), 0u);
}

TEST_F(RelationalSelectionTest, LinksThatGoRoundEnd) {
  // A mistake in the data: Kid is made a parent of Gpa, so Gpa is his own
  // ancestor and every walk meets its start again.
  Family({{"Kid", kLinkTypeParent}, {"Gpa", kLinkTypeBiological}});
  const Names everyone{"Gpa", "Gma", "Dad", "Aunt", "Mom", "Unc", "Ann", "Ben", "Cou", "Kid"};
  for (uint32_t kind : std::initializer_list<uint32_t>{kSelectRelAncestors, kSelectRelDescendants, kSelectRelAncestors | kSelectRelDescendants,
                        kSelectRelConnected, 255u}) {
    Names found = Select(kind, Of({"Ann"}));
    found.erase("Pal");
    for (const std::string& name : found) EXPECT_EQ(everyone.count(name), 1u) << name;
    EXPECT_GE(found.size(), 5u) << std::hex << kind;
  }
  EXPECT_EQ(Select(kSelectRelParents, Of({"Gpa"})), (Names{"Gpa", "Kid"}));
}

}  // namespace
