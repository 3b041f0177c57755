// The Problem Spotter over small documents: one fixture per kind of
// problem with the object, the related object and the exact text it
// reports; the limits of the date checks on both sides; the list kept
// until the document changes; and the fix of a family that misses an
// individual on its page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/checks/ProblemSpotter.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "tests/support/DateFixture.h"

namespace {

namespace P = Props::Individual;

// Builds documents whose symbols sit where no layout check notices them:
// parents above their family's line, children below it and within its
// ends, every symbol far from the others.
struct SpotterTree {
  CGlobal doc;

  SpotterTree() {
    DateValue reference;
    // The ages of living people are counted up to this fixed day, not to today: someone born on 1
    // Jan 1879 is 121 in every run.
    reference.flags = DateValue::kFullDate;
    reference.year = 2000, reference.month = 1, reference.day = 1;
    doc.Settings().SetReferenceDate(reference);
  }
  // Adds an individual with its symbol at (x, y). A null birth or death leaves that date unset;
  // without a death the individual counts as living, which matters to the check for people too old
  // to be alive.
  CIndividual* Person(const char* name, int32_t gender, int32_t x, int32_t y, const char* birth = nullptr,
                      const char* death = nullptr) {
    CIndividual* person = doc.NewIndividualAt(nullptr, x, y, gender);
    person->SetPropertyTextMarked(P::kNameFirst, name);
    if (birth) person->SetPropertyTextMarked(P::kBirthDate, birth);
    // The date alone is not relied on to mark a death: the individual is made deceased first and
    // then gets the date.
    if (death) {
      person->SetDeceased(true);
      person->SetPropertyTextMarked(P::kDeathDate, death);
    }
    return person;
  }
  CFamily* Family(int32_t x, int32_t y) { return doc.NewFamilyAt(nullptr, x, y); }
  // Joins an individual to a family as a parent or as a child of the given type. The link takes
  // the page of the family and not that of the individual, so a family has to be moved to its page
  // before it is linked.
  CPedigreeLink* Link(CIndividual* person, CFamily* family, int32_t type) {
    auto* link = new CPedigreeLink;
    link->SetOwnerDocument(&doc);
    link->SetEnds(person, family, type);
    link->SetPageIndex(family->GetPageIndex());
    doc.AddObjectUndoable(link, nullptr);
    return link;
  }
  // A family at (0, 100) (line 0..160) with a father at x 0 and a mother at
  // x 120 above it, born as given; children go below it.
  struct Couple {
    CFamily* family;
    CIndividual* father;
    CIndividual* mother;
  };
  // Makes the usual family of the fixtures. Parents without a death date are still living in 2000,
  // so those born in 1870 are 130 years old and bring a problem of their own into many fixtures.
  Couple Parents(const char* fatherBirth, const char* motherBirth, const char* fatherDeath = nullptr,
                 const char* motherDeath = nullptr) {
    Couple c;
    c.family = Family(0, 100);
    c.father = Person("Father", kGenderMale, 0, 0, fatherBirth, fatherDeath);
    c.mother = Person("Mother", kGenderFemale, 120, 0, motherBirth, motherDeath);
    Link(c.father, c.family, kLinkTypeParent);
    Link(c.mother, c.family, kLinkTypeParent);
    return c;
  }
  // Puts the child at y 200, below the family line at y 100. The caller picks x: within 0..160 to
  // stay on the line, and rising with the birth dates unless the wrong order is the point of the
  // fixture.
  CIndividual* Child(CFamily* family, const char* name, int32_t gender, int32_t x, const char* birth,
                     int32_t type = kLinkTypeBiological) {
    CIndividual* child = Person(name, gender, x, 200, birth);
    Link(child, family, type);
    return child;
  }

  // Computes the problems afresh, without the list kept by the document, and returns those of one
  // kind. The filter is needed because a fixture may have side problems, such as parents who would
  // be 130 today.
  std::vector<ProblemRecord> Of(int32_t kind) {
    std::vector<ProblemRecord> all, out;
    ComputeProblems(doc, all);
    for (ProblemRecord& r : all)
      if (r.kind == kind) out.push_back(r);
    return out;
  }
};

// One row of the table: a fixture, the kind it must produce exactly once, and what that record has
// to say. An object the builder leaves null is expected to be null in the record too.
struct KindCase {
  const char* name;
  int32_t kind;
  // Builds the fixture; names the object and the related object expected.
  std::function<void(SpotterTree&, IRuntimeObject*& object, IRuntimeObject*& related)> build;
  std::u16string text;
  bool hasFix = false;
};

class ProblemSpotterTest : public testsupport::FixedDateSettingsTest {
 protected:
  void SetUp() override {
    // This override replaces the SetUp of the base class, so the base has to be called by hand for
    // its date settings to apply.
    FixedDateSettingsTest::SetUp();
    InstallDocumentModel();
  }
};

// Runs each row in a document of its own. The rows are kept so that only the wanted kind appears
// once: dates or places that are not the subject are chosen to be harmless for that kind.
TEST_F(ProblemSpotterTest, EveryKindOnAFixtureOfItsOwn) {
  using O = IRuntimeObject*&;
  const KindCase cases[] = {
      {"invalid date", kProblemInvalidDate,
       [](SpotterTree& t, O o, O) { o = t.Person("Ann", kGenderFemale, 0, 0, "sometime in spring"); },
       u"The date 'sometime in spring' is invalid for Date of Birth"},
      {"alive at 121", kProblemOldAndAlive, [](SpotterTree& t, O o, O) { o = t.Person("Old", kGenderMale, 0, 0, "1 Jan 1879"); },
       u"The individual is 121 years old and still alive"},
      {"died at 121", kProblemDiedOld,
       [](SpotterTree& t, O o, O) { o = t.Person("Old", kGenderMale, 0, 0, "1 Jan 1800", "1 Jan 1921"); },
       u"The individual died at the age of 121"},
      {"died before birth", kProblemDiedBeforeBirth,
       [](SpotterTree& t, O o, O) { o = t.Person("Odd", kGenderMale, 0, 0, "1 Jan 1900", "1 Jan 1890"); },
       u"The individual died before he was born"},
      {"not linked", kProblemNotLinked, [](SpotterTree& t, O o, O) { o = t.Person("Alone", kGenderMale, 0, 0); },
       u"The individual is not linked to anyone in the family tree"},
      {"twins born apart", kProblemTwinBirthDates,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         CIndividual* first = t.Child(c.family, "A", kGenderMale, 20, "1 Jan 1900");
         // Two days after the first child. Twins must share the exact date, so even this small gap
         // is reported, on the later one with the earlier one as the related object.
         CIndividual* second = t.Child(c.family, "B", kGenderMale, 80, "3 Jan 1900");
         auto* twin = new CTwin;
         twin->SetOwnerDocument(&t.doc);
         t.doc.AddObjectUndoable(twin, nullptr);
         // The links of a family hold parents and children in one list, so the parent links are
         // skipped; otherwise the father and mother would become twins as well.
         for (void* item : c.family->GetLinks()) {
           auto* link = static_cast<CPedigreeLink*>(item);
           if (!link->IsParentLink()) link->SetTwin(twin);
         }
         twin->SetFamily(c.family);
         o = second, r = first;
       },
       u"All twins should have the same date of birth"},
      {"born before the father", kProblemBornBeforeFather,
       [](SpotterTree& t, O o, O r) {
         // Only the father is younger than the child: 1900 against 1890 gives the 10 years of the
         // text, while the mother, born in 1870, is 20 at the birth.
         SpotterTree::Couple c = t.Parents("1 Jan 1900", "1 Jan 1870");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1890"), r = c.father;
       },
       u"The child was born 10 years before his/her father"},
      {"born before the mother", kProblemBornBeforeMother,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1900");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1895"), r = c.mother;
       },
       u"The child was born 5 years before his/her mother"},
      {"young father", kProblemFatherAge,
       [](SpotterTree& t, O o, O r) {
         // Ten years of 365 days are 3650 days, which is still too young; one day more is
         // accepted, as the table of limits shows. The mother is 30 and gives no problem.
         SpotterTree::Couple c = t.Parents("1 Jan 1900", "1 Jan 1880");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1910"), r = c.father;
       },
       u"The child was born when the father was 10 years old"},
      {"old mother", kProblemMotherAge,
       [](SpotterTree& t, O o, O r) {
         // Sixty years are 60 * 365 = 21900 days, the first span that counts as too old for a
         // mother. The father is 30.
         SpotterTree::Couple c = t.Parents("1 Jan 1880", "1 Jan 1850");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1910"), r = c.mother;
       },
       u"The child was born when the mother was 60 years old"},
      {"after the mother died", kProblemBornAfterMotherDied,
       [](SpotterTree& t, O o, O r) {
         // For the mother one month is already reported. The father has a longer allowance,
         // because a child can be born months after his death.
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872", nullptr, "1 Jan 1905");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Feb 1905"), r = c.mother;
       },
       u"The child was born 1 month after his/her mother died"},
      {"long after the father died", kProblemBornAfterFatherDied,
       [](SpotterTree& t, O o, O r) {
         // From 1 January to 1 November are 10 months, counted as 10 * 30 = 300 days, the first
         // span that is reported for a father.
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872", "1 Jan 1904");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Nov 1904"), r = c.father;
       },
       u"The child was born 10 months after his/her father died"},
      {"adopted after the mother died", kProblemAdoptedAfterMotherDied,
       [](SpotterTree& t, O o, O r) {
         // No adoption date is given anywhere, so the 5 years run from the mother's death in 1900
         // to the child's birth date in 1905. The adopted link turns the birth message into the
         // adoption message.
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872", nullptr, "1 Jan 1900");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1905", kLinkTypeAdopted), r = c.mother;
       },
       u"The child was adopted 5 years after his/her adoptive mother died"},
      {"adopted after the father died", kProblemAdoptedAfterFatherDied,
       [](SpotterTree& t, O o, O r) {
         // A foster child falls under the same kind as an adopted one, and the text says adopted
         // for both. The 3 years run from 1902 to 1905.
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872", "1 Jan 1902");
         o = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1905", kLinkTypeFoster), r = c.father;
       },
       u"The child was adopted 3 years after his/her adoptive father died"},
      {"relationship before birth", kProblemRelationshipBeforeBirth,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1880");
         CUnion* u = c.family->FindUnion(0, true);
         // A failed ASSERT inside a builder leaves only the lambda. The row then goes on with both
         // expected objects null and fails at the comparisons instead.
         ASSERT_NE(u, nullptr);
         // The union is dated 2 years before the mother's birth in 1880. The father was born in
         // 1870, so of the two partners only she is reported.
         u->SetPropertyTextMarked(Props::Marriage::kDate, "1 Jan 1878");
         o = c.mother, r = c.family;
       },
       u"The individual entered into a relationship 2 years before birth"},
      {"relationship after death", kProblemRelationshipAfterDeath,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872", "1 Jan 1890");
         CUnion* u = c.family->FindUnion(0, true);
         ASSERT_NE(u, nullptr);
         // Three years after the father's death in 1890. The mother has no death date, so there is
         // one record and not two.
         u->SetPropertyTextMarked(Props::Marriage::kDate, "1 Jan 1893");
         o = c.father, r = c.family;
       },
       u"The individual entered into a relationship 3 years after death"},
      {"pet not adopted", kProblemPetNotAdopted,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         CIndividual* pet = t.Person("Rex", kGenderPet, 40, 200, "1 Jan 1900");
         // The mistake lies in the type of the link, so the link is the object and the pet only
         // the related one.
         o = t.Link(pet, c.family, kLinkTypeBiological), r = pet;
       },
       u"A pet is always 'adopted' by a family"},
      {"two birth families", kProblemSeveralBirthFamilies,
       [](SpotterTree& t, O o, O) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         // The second family stands at x 400, clear of the first one's line that ends at 160, so
         // the two families do not overlap.
         CFamily* other = t.Family(400, 100);
         // The child has one birth link from here and a second one from the next call. The message
         // only gives the number of families, and no related object is named.
         CIndividual* child = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1900");
         t.Link(child, other, kLinkTypeBiological);
         o = child;
       },
       u"The individual is linked to 2 biological families"},
      {"single parent", kProblemParentCount,
       [](SpotterTree& t, O o, O r) {
         CFamily* family = t.Family(0, 100);
         CIndividual* mother = t.Person("M", kGenderFemale, 120, 0, "1 Jan 1870");
         t.Link(mother, family, kLinkTypeParent);
         t.Child(family, "C", kGenderMale, 40, "1 Jan 1900");
         o = family, r = mother;
       },
       u"The family has a single parent"},
      {"same-sex parents", kProblemSameSexParents,
       [](SpotterTree& t, O o, O) {
         CFamily* family = t.Family(0, 100);
         t.Link(t.Person("A", kGenderFemale, 0, 0, "1 Jan 1870"), family, kLinkTypeParent);
         t.Link(t.Person("B", kGenderFemale, 120, 0, "1 Jan 1870"), family, kLinkTypeParent);
         t.Child(family, "C", kGenderMale, 40, "1 Jan 1900");
         o = family;
       },
       u"Same sex parents with 1 biological child"},
      {"children without parents", kProblemChildrenWithoutParents,
       [](SpotterTree& t, O o, O) {
         CFamily* family = t.Family(0, 100);
         t.Child(family, "C", kGenderMale, 20, "1 Jan 1900");
         t.Child(family, "D", kGenderMale, 80, "1 Jan 1903");
         o = family;
       },
       u"The family has 2 children however without parents"},
      {"siblings 200 days apart", kProblemSiblingTooClose,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         r = t.Child(c.family, "A", kGenderMale, 20, "1 Jan 1900");
         // From 1 January to 20 July is 6 months and 19 days, and the text gives the whole months
         // only. With months of 30 days that is 199 days, below the limit of 240. The word her
         // follows from the gender of this younger child.
         o = t.Child(c.family, "B", kGenderFemale, 80, "20 Jul 1900");
       },
       u"The child was born 6 months after her older sibling"},
      {"same birth, not twins", kProblemSameBirthNotTwins,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         r = t.Child(c.family, "A", kGenderMale, 20, "1 Jan 1900");
         o = t.Child(c.family, "B", kGenderMale, 80, "1 Jan 1900");
       },
       u"Children having the same date of birth should be twins"},
      {"doubled link", kProblemDoubledLink,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         CIndividual* child = t.Child(c.family, "C", kGenderMale, 40, "1 Jan 1900");
         // The child is already linked to this family by the call before. The second link is the
         // one reported, so it is the object.
         o = t.Link(child, c.family, kLinkTypeBiological), r = child;
       },
       u"Two pedigree links are connecting the same individual with his/her family"},
      {"individuals overlap", kProblemIndividualsOverlap,
       [](SpotterTree& t, O o, O r) {
         o = t.Person("A", kGenderMale, 0, 0);
         // An offset of 15 in both directions still overlaps; the table of limits has the other
         // side, 16 apart, which does not.
         r = t.Person("B", kGenderMale, 15, 15);
       },
       u"The individual is overlapping with another individual"},
      {"families overlap", kProblemFamiliesOverlap,
       [](SpotterTree& t, O o, O r) {
         o = t.Family(0, 100);
         // The line of the first family runs from 0 to 160 at the same height, so the two share
         // the stretch from 100 to 160.
         r = t.Family(100, 100);
       },
       u"The family is overlapping with another family"},
      {"children out of order", kProblemChildOrder,
       [](SpotterTree& t, O o, O r) {
         SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
         r = t.Child(c.family, "A", kGenderMale, 20, "1 Jan 1910");
         // The older child stands further right: born in 1900 at x 80, beside one born in 1910 at
         // x 20. The record names the right-hand child and relates it to the left-hand one.
         o = t.Child(c.family, "B", kGenderMale, 80, "1 Jan 1900");
       },
       u"The display order of children does not match their date of births"},
      {"parent below the line", kProblemParentBelowLine,
       [](SpotterTree& t, O o, O r) {
         CFamily* family = t.Family(0, 100);
         CIndividual* parent = t.Person("P", kGenderMale, 0, 150, "1 Jan 1870");
         t.Link(parent, family, kLinkTypeParent);
         o = parent, r = family;
       },
       u"The parent should appear above the family line"},
      {"child above the line", kProblemChildAboveLine,
       [](SpotterTree& t, O o, O r) {
         CFamily* family = t.Family(0, 100);
         CIndividual* child = t.Person("C", kGenderMale, 40, 20, "1 Jan 1900");
         t.Link(child, family, kLinkTypeBiological);
         o = child, r = family;
       },
       u"The child should appear below the family line"},
      {"child off the line", kProblemChildOffLine,
       [](SpotterTree& t, O o, O r) {
         CFamily* family = t.Family(0, 100);
         // At y 200 the child is properly below the line, but x 400 lies far beyond its end at
         // 160. What fails is the connection, so the link is the object.
         CIndividual* child = t.Person("C", kGenderMale, 400, 200, "1 Jan 1900");
         o = t.Link(child, family, kLinkTypeBiological), r = family;
       },
       u"The child is not connected to the family line"},
      {"family on another page", kProblemFamilyOnOtherPage,
       [](SpotterTree& t, O o, O r) {
         CZarqMap* second = t.doc.AddPage(1, u"Second");
         const int32_t page = t.doc.Pages().GetIndexOf(second);
         CFamily* family = t.Family(0, 100);
         // The family moves before the link is made, because the link copies its page from the
         // family. The child stays on the first page, and that split is the problem.
         family->SetPageIndex(page);
         CIndividual* child = t.Person("Carl", kGenderMale, 40, 200, "1 Jan 1900");
         CPedigreeLink* link = t.Link(child, family, kLinkTypeBiological);
         link->SetPage(page);
         o = family, r = child;
       },
       u"The family in ZarqMap 'Second' is missing child 'Carl' located ZarqMap 'ZarqMap1'", true},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each row, so that no problem or symbol of one fixture reaches the next.
    SpotterTree tree;
    IRuntimeObject* object = nullptr;
    IRuntimeObject* related = nullptr;
    c.build(tree, object, related);
    const std::vector<ProblemRecord> found = tree.Of(c.kind);
    // Fatal, because the checks below read the first record. It ends the whole test, so the rows
    // after a failing one are not run.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].object, object);
    EXPECT_EQ(found[0].related, related);
    EXPECT_EQ(U16ToUtf8(found[0].text), U16ToUtf8(c.text));
    EXPECT_EQ(found[0].HasFix(), c.hasFix);
    // Whether a problem is one of display is part of the number of its kind, so no row has to
    // state it.
    EXPECT_EQ(found[0].IsDisplay(), (c.kind & kProblemDisplayBit) != 0);
  }
}

// One row of the limits: how many records of the kind the fixture must give, 0 just inside the
// limit and 1 at or beyond it.
struct Boundary {
  const char* name;
  int32_t kind;
  std::function<void(SpotterTree&)> build;
  size_t expected;
};

TEST_F(ProblemSpotterTest, TheLimitsOfTheDateChecks) {
  // Makes the builder for a row from dates alone. The inner lambda captures by value since it runs
  // long after this call has returned; the captured pointers stay good because the rows pass
  // string literals or null.
  const auto child = [](const char* fatherBirth, const char* motherBirth, const char* birth,
                        const char* fatherDeath = nullptr) {
    return [=](SpotterTree& t) {
      SpotterTree::Couple c = t.Parents(fatherBirth, motherBirth, fatherDeath);
      t.Child(c.family, "C", kGenderMale, 40, birth);
    };
  };
  // The first sibling is always born on 1 Jan 1900; the row only moves the second one.
  const auto siblings = [](const char* second) {
    return [=](SpotterTree& t) {
      SpotterTree::Couple c = t.Parents("1 Jan 1870", "1 Jan 1872");
      t.Child(c.family, "A", kGenderMale, 20, "1 Jan 1900");
      t.Child(c.family, "B", kGenderMale, 80, second);
    };
  };
  // Spans are weighed with years of 365 and months of 30 days, not by the calendar. From 1 Jan to
  // 1 Sep 1900 are 243 real days, but 8 months make 8 * 30 = 240, which is still too close; 2
  // September makes 241 and passes. In the same way 1 January to 30 October is 9 * 30 + 29 = 299.
  const Boundary cases[] = {
      {"alive at 120", kProblemOldAndAlive, [](SpotterTree& t) { t.Person("P", kGenderMale, 0, 0, "1 Jan 1880"); }, 0},
      {"alive at 121", kProblemOldAndAlive, [](SpotterTree& t) { t.Person("P", kGenderMale, 0, 0, "1 Jan 1879"); }, 1},
      {"died at 120", kProblemDiedOld,
       [](SpotterTree& t) { t.Person("P", kGenderMale, 0, 0, "1 Jan 1800", "1 Jan 1920"); }, 0},
      {"father 3650 days", kProblemFatherAge, child("1 Jan 1900", "1 Jan 1880", "1 Jan 1910"), 1},
      {"father 3651 days", kProblemFatherAge, child("1 Jan 1900", "1 Jan 1880", "2 Jan 1910"), 0},
      // 29199 days is no difference of two dates (79 years, 11 months and
      // 30 days is 29195): the nearest span below the limit.
      {"father 29195 days", kProblemFatherAge, child("2 Jan 1830", "1 Jan 1880", "1 Jan 1910"), 0},
      {"father 29200 days", kProblemFatherAge, child("1 Jan 1830", "1 Jan 1880", "1 Jan 1910"), 1},
      {"mother 21895 days", kProblemMotherAge, child("1 Jan 1880", "2 Jan 1850", "1 Jan 1910"), 0},
      {"mother 21900 days", kProblemMotherAge, child("1 Jan 1880", "1 Jan 1850", "1 Jan 1910"), 1},
      {"299 days after the father's death", kProblemBornAfterFatherDied,
       child("1 Jan 1870", "1 Jan 1872", "30 Oct 1904", "1 Jan 1904"), 0},
      {"300 days after the father's death", kProblemBornAfterFatherDied,
       child("1 Jan 1870", "1 Jan 1872", "1 Nov 1904", "1 Jan 1904"), 1},
      {"siblings 240 days apart", kProblemSiblingTooClose, siblings("1 Sep 1900"), 1},
      {"siblings 241 days apart", kProblemSiblingTooClose, siblings("2 Sep 1900"), 0},
      // Kind 22 needs month precision: two births known to the year only.
      {"siblings in one year", kProblemSiblingTooClose, siblings("1900"), 0},
      {"same-sex parents without a biological child", kProblemSameSexParents,
       [](SpotterTree& t) {
         CFamily* family = t.Family(0, 100);
         t.Link(t.Person("A", kGenderMale, 0, 0, "1 Jan 1870"), family, kLinkTypeParent);
         t.Link(t.Person("B", kGenderMale, 120, 0, "1 Jan 1870"), family, kLinkTypeParent);
         // The same family with a biological child is reported in the table of kinds; the adopted
         // link alone removes the problem.
         t.Child(family, "C", kGenderMale, 40, "1 Jan 1900", kLinkTypeAdopted);
       },
       0},
      {"families on two pages", kProblemFamiliesOverlap,
       [](SpotterTree& t) {
         CZarqMap* second = t.doc.AddPage(1, u"Second");
         t.Family(0, 100);
         // These positions overlap when both families are on one page, so only the page index
         // keeps them apart here.
         t.Family(100, 100)->SetPageIndex(t.doc.Pages().GetIndexOf(second));
       },
       0},
      {"individuals 16 apart", kProblemIndividualsOverlap,
       [](SpotterTree& t) {
         t.Person("A", kGenderMale, 0, 0);
         t.Person("B", kGenderMale, 16, 0);
       },
       0},
  };
  for (const Boundary& c : cases) {
    SCOPED_TRACE(c.name);
    SpotterTree tree;
    c.build(tree);
    EXPECT_EQ(tree.Of(c.kind).size(), c.expected);
  }
  // The span test itself at the limits no pair of dates reaches.
  struct SpanLimit {
    int32_t years, days, limit;
    bool atLeast;
  };
  // 79 * 365 + 364 = 29199 is one day short of the father's limit of 29200, and 59 * 365 + 364 =
  // 21899 one short of the mother's 21900. One more day reaches each limit, and the limit itself
  // counts as reached.
  const SpanLimit limits[] = {
      {79, 364, kProblemFatherMaxDays, false},
      {79, 365, kProblemFatherMaxDays, true},
      {59, 364, kProblemMotherMaxDays, false},
      {59, 365, kProblemMotherMaxDays, true},
  };
  for (const SpanLimit& l : limits) {
    SCOPED_TRACE(l.years * 365 + l.days);
    DateValue span;
    span.flags = DateValue::kYear | DateValue::kMonth | DateValue::kDay;
    // Month 0 and day 364 are no calendar date. The value is a length of time, which IsAtLeast
    // turns into days.
    span.year = l.years, span.month = 0, span.day = l.days;
    EXPECT_EQ(span.IsAtLeast(l.limit), l.atLeast);
  }
}

TEST_F(ProblemSpotterTest, AFamilyWithoutMistakesAndTwinsGiveNothing) {
  SpotterTree tree;
  // Both parents need a death date here, since living they would be over 120 in 2000. The children
  // may stay alive: the eldest is 100.
  SpotterTree::Couple c = tree.Parents("1 Jan 1870", "1 Jan 1872", "1 Jan 1940", "1 Jan 1945");
  CUnion* u = c.family->FindUnion(0, true);
  ASSERT_NE(u, nullptr);
  // The union falls within both lives and before the first child. The children stand 40 apart,
  // inside the line and in order of birth, so no layout check is touched either.
  u->SetPropertyTextMarked(Props::Marriage::kDate, "1 Jun 1895");
  tree.Child(c.family, "A", kGenderMale, 10, "1 Jan 1900");
  tree.Child(c.family, "B", kGenderFemale, 50, "1 Jan 1902");
  tree.Child(c.family, "C", kGenderMale, 90, "1 Jan 1902");
  tree.Child(c.family, "D", kGenderMale, 130, "1 Jan 1905");
  // B and C are twins: their one date is right, and they are not siblings
  // born too close.
  auto* twin = new CTwin;
  twin->SetOwnerDocument(&tree.doc);
  tree.doc.AddObjectUndoable(twin, nullptr);
  std::vector<CPedigreeLink*> childLinks;
  for (void* item : c.family->GetLinks())
    if (!static_cast<CPedigreeLink*>(item)->IsParentLink()) childLinks.push_back(static_cast<CPedigreeLink*>(item));
  // The indices used next depend on this: the child links come in the order the children were
  // added, so 1 and 2 are B and C.
  ASSERT_EQ(childLinks.size(), 4u);
  childLinks[1]->SetTwin(twin);
  childLinks[2]->SetTwin(twin);
  twin->SetFamily(c.family);
  ASSERT_EQ(twin->GetTwinCount(), 2);
  std::vector<ProblemRecord> all;
  ComputeProblems(tree.doc, all);
  // Nothing is filtered by kind, so any record fails the test and is printed with its kind and
  // text.
  for (const ProblemRecord& r : all) ADD_FAILURE() << r.kind << " " << U16ToUtf8(r.text);
}

TEST_F(ProblemSpotterTest, TheListIsMadeAgainOnlyAfterAChange) {
  SpotterTree tree;
  CIndividual* alone = tree.Person("Alone", kGenderMale, 0, 0);
  // The reference is held through all the edits below, so the count it gives is that of one list
  // over its whole life.
  ProblemList& list = GetProblemList(tree.doc);
  // The individual has no dates and no links, so not being linked is the one problem. This first
  // request is also the first computation.
  ASSERT_EQ(GetProblems(tree.doc).size(), 1u);
  EXPECT_TRUE(IsProblemListCurrent(tree.doc));
  GetProblems(tree.doc);
  GetProblems(tree.doc);
  EXPECT_EQ(list.GetComputeCount(), 1);
  // The window's visibility bit does not make a stale list current.
  tree.doc.SetProblemFlags(tree.doc.GetProblemFlags() | kProblemWindowVisible);
  EXPECT_EQ(list.GetComputeCount(), 1);

  CIndividual* other = tree.Person("Other", kGenderMale, 200, 0);
  EXPECT_FALSE(IsProblemListCurrent(tree.doc));
  // The edit made the list out of date but must leave this bit alone, as it says something about
  // the window and not about the document.
  EXPECT_TRUE(tree.doc.GetProblemFlags() & kProblemWindowVisible);
  // The second individual stands 200 away, so the two do not overlap and each adds only its
  // missing link.
  EXPECT_EQ(GetProblems(tree.doc).size(), 2u);
  EXPECT_EQ(list.GetComputeCount(), 2);
  // An undone edit is a change too.
  PtrArray affected;
  tree.doc.History().Undo(nullptr, affected);
  EXPECT_EQ(GetProblems(tree.doc).size(), 1u);
  EXPECT_EQ(list.GetComputeCount(), 3);
  (void)alone, (void)other;
}

TEST_F(ProblemSpotterTest, TheSelectionFiltersByObjectOrRelatedObject) {
  SpotterTree tree;
  CIndividual* a = tree.Person("A", kGenderMale, 0, 0);
  CIndividual* b = tree.Person("B", kGenderMale, 15, 15);
  CIndividual* c = tree.Person("C", kGenderMale, 300, 0);
  std::vector<ProblemRecord> all;
  ComputeProblems(tree.doc, all);
  // Without the selection there are four records: three individuals without a link, and the
  // overlap of A and B. C only adds a record that must be filtered out.
  PtrArray selection;
  selection.Add(b);
  // The result points into the full list, so that list has to stay alive and unchanged while these
  // pointers are used.
  std::vector<const ProblemRecord*> shown;
  FilterProblemsBySelection(all, selection, shown);
  // B's own "not linked" and the overlap whose related object it is.
  ASSERT_EQ(shown.size(), 2u);
  for (const ProblemRecord* r : shown) EXPECT_TRUE(r->object == b || r->related == b);
  (void)a, (void)c;
}

TEST_F(ProblemSpotterTest, TheFixPutsOneCopyOnTheFamilysPageInOneStep) {
  SpotterTree tree;
  CZarqMap* second = tree.doc.AddPage(1, u"Second");
  const int32_t page = tree.doc.Pages().GetIndexOf(second);
  CFamily* family = tree.Family(0, 100);
  family->SetPageIndex(page);
  CIndividual* carl = tree.Person("Carl", kGenderMale, 40, 200, "1 Jan 1900");
  CPedigreeLink* link = tree.Link(carl, family, kLinkTypeBiological);
  link->SetPage(page);
  ASSERT_TRUE(link->IsMisplaced());

  // Reads the list kept by the document, unlike the Of of the tree, which computes a new one. The
  // returned pointers are good only until that list is made again.
  const auto of = [&](int32_t kind) {
    std::vector<const ProblemRecord*> out;
    for (const ProblemRecord& r : GetProblems(tree.doc))
      if (r.kind == kind) out.push_back(&r);
    return out;
  };
  ASSERT_EQ(of(kProblemFamilyOnOtherPage).size(), 1u);
  // The key is taken by value before the fix, because the record it comes from may vanish when the
  // list is rebuilt.
  const ProblemKey key = MakeProblemKey(*of(kProblemFamilyOnOtherPage)[0]);
  const int32_t steps = tree.doc.History().GetStepCount();
  const int32_t drawn = tree.doc.DrawnObjects().GetCount();

  EXPECT_EQ(ProblemFix(tree.doc, key, nullptr), ProblemFixResult::kFixed);
  // The fix adds a copy and moves the link over to it, yet both belong to one step of the history.
  EXPECT_EQ(tree.doc.History().GetStepCount(), steps + 1);
  EXPECT_EQ(tree.doc.DrawnObjects().GetCount(), drawn + 1);
  CIndividual* copy = carl->FindAppearanceOnPage(page);
  ASSERT_NE(copy, nullptr);
  // The copy is another appearance of Carl and not a new person: its holder is the original
  // individual.
  EXPECT_EQ(&copy->Holder(), carl);
  EXPECT_FALSE(link->IsMisplaced());
  EXPECT_EQ(link->GetIndividual(), copy);
  // Nothing asked for the list since the fix, so the fix itself has brought it up to date after
  // changing the document.
  EXPECT_TRUE(IsProblemListCurrent(tree.doc));
  EXPECT_TRUE(of(kProblemFamilyOnOtherPage).empty());
  // The copy shares the person: Carl is not "not linked" on either page.
  EXPECT_TRUE(of(kProblemNotLinked).empty());

  // The same fix again: no longer listed, nothing changes.
  EXPECT_EQ(ProblemFix(tree.doc, key, nullptr), ProblemFixResult::kNotListed);
  EXPECT_EQ(tree.doc.History().GetStepCount(), steps + 1);

  // One undo takes the whole fix back.
  PtrArray affected;
  tree.doc.History().Undo(nullptr, affected);
  EXPECT_EQ(tree.doc.DrawnObjects().GetCount(), drawn);
  // With the copy gone the link leads to the other page once more, and the problem is listed
  // again.
  EXPECT_EQ(of(kProblemFamilyOnOtherPage).size(), 1u);
}

TEST_F(ProblemSpotterTest, AFixWhoseObjectsAreGoneChangesNothing) {
  SpotterTree tree;
  CZarqMap* second = tree.doc.AddPage(1, u"Second");
  const int32_t page = tree.doc.Pages().GetIndexOf(second);
  CFamily* family = tree.Family(0, 100);
  family->SetPageIndex(page);
  CIndividual* carl = tree.Person("Carl", kGenderMale, 40, 200, "1 Jan 1900");
  CPedigreeLink* link = tree.Link(carl, family, kLinkTypeBiological);
  link->SetPage(page);
  ProblemKey key;
  for (const ProblemRecord& r : GetProblems(tree.doc))
    if (r.kind == kProblemFamilyOnOtherPage) key = MakeProblemKey(r);
  // Makes sure the loop found the problem; with an unset key the refusals below would prove
  // nothing.
  ASSERT_EQ(key.kind, kProblemFamilyOnOtherPage);
  PtrArray gone;
  gone.Add(link);
  tree.doc.DeleteObjects(gone, nullptr);
  // Counted after the deletion, so that only what the refused fix does can show in the comparison.
  const int32_t steps = tree.doc.History().GetStepCount();
  const int32_t drawn = tree.doc.DrawnObjects().GetCount();
  EXPECT_EQ(ProblemFix(tree.doc, key, nullptr), ProblemFixResult::kNotListed);
  EXPECT_EQ(tree.doc.History().GetStepCount(), steps);
  EXPECT_EQ(tree.doc.DrawnObjects().GetCount(), drawn);
  // The deletion had made the list out of date, so the fix must have renewed it before it looked
  // for the key.
  EXPECT_TRUE(IsProblemListCurrent(tree.doc));
  // A problem without a fix is refused as such.
  for (const ProblemRecord& r : GetProblems(tree.doc)) {
    if (r.HasFix()) continue;
    EXPECT_EQ(ProblemFix(tree.doc, MakeProblemKey(r), nullptr), ProblemFixResult::kNotFixable);
    // One record is enough, and leaving at once means the walk does not go on over a list that the
    // call may have rebuilt. Without his link Carl is linked to nobody, which gives at least one
    // record that has no fix.
    break;
  }
}

}  // namespace
