// Building families on a page without windows: sorting a selection into a
// couple, the family builder's sides and widths, children under a family
// (after the children there, or at a cursor on the children line), parents
// over an individual (with a bend beside existing parents), the first
// content of a new document, and the family former behind a child link
// dropped on an individual. Undo must give back the document each time.

#include "objects/families/FamilyBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Global.h"
#include "document/drawn/BoxObject.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/Messages.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "tests/objects/AtBirthView.h"

namespace {

using genealogytest::AtBirthView;

class FamilyBuilderDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
    InstallKindDocumentHooks();
    previousSink = SetMessageBoxSink([this](uint32_t, const std::u16string& text) {
      boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { SetMessageBoxSink(previousSink); }

  CIndividual* Person(int32_t gender, int32_t x, int32_t y) {
    history().BeginTransaction(u"t", 0);
    CIndividual* p = doc.NewIndividual();
    p->SetGender(gender);
    p->MoveBy(x - p->GetX(), y - p->GetY());
    doc.AddObject(p, &view);
    history().EndTransaction(&view);
    return p;
  }
  UndoHistory& history() { return doc.History(); }
  void Undo() {
    PtrArray affected;
    history().Undo(&view, affected);
  }
  std::string Text() {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(doc, out, kWriteNoHeader), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }
  template <class T>
  std::vector<T*> All(int32_t type) {
    std::vector<T*> out;
    for (void* item : doc.DrawnObjects())
      if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == type) out.push_back(static_cast<T*>(item));
    return out;
  }

  CGlobal doc;
  AtBirthView view;
  MessageBoxSink previousSink;
  std::vector<std::u16string> boxes;
};

TEST_F(FamilyBuilderDoc, CoupleSortingPutsTheManFirstWhateverTheOrder) {
  CIndividual* woman = Person(kGenderFemale, 0, 0);
  CIndividual* man = Person(kGenderMale, 100, 0);
  auto* family = new CFamily;
  auto* link = new CPedigreeLink;
  PtrArray selection;
  selection.Add(woman);
  selection.Add(link);
  selection.Add(man);
  CoupleSelection couple = SortSelectionIntoCouple(selection);
  EXPECT_EQ(couple.father, man);
  EXPECT_EQ(couple.mother, woman);
  EXPECT_EQ(couple.others, 0) << "pedigree links do not count";
  EXPECT_TRUE(couple.SuitsWizard());
  // A lone woman is the mother; a family beside an individual does not
  // suit the wizard, nor does a third kind of object.
  PtrArray lone;
  lone.Add(woman);
  EXPECT_EQ(SortSelectionIntoCouple(lone).mother, woman);
  EXPECT_EQ(SortSelectionIntoCouple(lone).father, nullptr);
  selection.Add(family);
  EXPECT_FALSE(SortSelectionIntoCouple(selection).SuitsWizard());
  PtrArray empty;
  EXPECT_TRUE(SortSelectionIntoCouple(empty).SuitsWizard());
  delete link;
  delete family;
}

TEST_F(FamilyBuilderDoc, BuilderPutsAFemaleMateRightAndAMaleMateLeft) {
  CIndividual* man = Person(kGenderMale, 200, 100);
  CIndividual* woman = Person(kGenderFemale, 1000, 100);
  const int32_t s = SymbolSizeFromCode(man->GetSizeCode());
  const int32_t width = 4 * SnapToGrid(4 * s + 12);
  const std::string before = Text();
  history().BeginTransaction(u"Mate", 0);
  CFamilyBuilder builder(doc, 0);
  CFamily* his = builder.CreateFamilyForIndividual(*man, 0, nullptr);
  CFamily* hers = builder.CreateFamilyForIndividual(*woman, 300, nullptr);
  builder.Commit(&view);
  history().EndTransaction(&view);

  EXPECT_EQ(his->GetY(), SnapToGrid(100 + 7 * s));
  EXPECT_EQ(his->GetLeftEnd(), 200);
  EXPECT_EQ(his->GetRightEnd(), 200 + width);
  EXPECT_EQ(hers->GetLeftEnd(), 1000 - 300) << "the minimum width wins when larger";
  EXPECT_EQ(hers->GetRightEnd(), 1000);
  std::vector<CNodeObject*> parents;
  his->GetParents(parents);
  ASSERT_EQ(parents.size(), 2u);
  CNodeObject* wife = parents[0] == man ? parents[1] : parents[0];
  EXPECT_EQ(static_cast<CIndividual*>(wife)->GetGender(), kGenderFemale);
  EXPECT_EQ(wife->GetX(), 200 + width);
  EXPECT_EQ(wife->GetY(), 100);
  hers->GetParents(parents);
  CNodeObject* husband = parents[0] == woman ? parents[1] : parents[0];
  EXPECT_EQ(static_cast<CIndividual*>(husband)->GetGender(), kGenderMale);
  EXPECT_EQ(husband->GetX(), 700);
  EXPECT_EQ(All<CPedigreeLink>(kTypePedigreeLink).size(), 4u);

  // A second family of the man starts beyond his first wife.
  history().BeginTransaction(u"Second", 0);
  CFamilyBuilder again(doc, 0);
  CFamily* second = again.CreateFamilyForIndividual(*man, 0, nullptr);
  again.Commit(&view);
  history().EndTransaction(&view);
  EXPECT_EQ(second->GetLeftEnd(), 200 + width);
  EXPECT_EQ(second->GetRightEnd(), 200 + 2 * width);

  Undo();
  Undo();
  EXPECT_EQ(Text(), before);
}

TEST_F(FamilyBuilderDoc, BuilderJoinsTwoGivenMatesBelowTheLowerOne) {
  CIndividual* man = Person(kGenderMale, 300, 100);
  CIndividual* woman = Person(kGenderFemale, 100, 140);
  const int32_t s = SymbolSizeFromCode(man->GetSizeCode());
  CFamilyBuilder builder(doc, 0);
  CFamily* family = builder.CreateFamilyForIndividual(*man, 0, woman);
  EXPECT_EQ(family->GetLeftEnd(), 100);
  EXPECT_EQ(family->GetRightEnd(), 300);
  EXPECT_EQ(family->GetY(), SnapToGrid(140 + 7 * s));
  EXPECT_EQ(builder.Created().GetCount(), 3) << "a family and two links, no new mate";
  // Never committed: the builder deletes what it made (LSan watches).
}

TEST_F(FamilyBuilderDoc, ChildrenFollowTheChildrenThereOrStandAtTheCursor) {
  CIndividual* man = Person(kGenderMale, 0, 0);
  CFamilyBuilder builder(doc, 0);
  CFamily* family = builder.CreateFamilyForIndividual(*man, 0, nullptr);
  builder.Commit(&view);
  const int32_t s = SymbolSizeFromCode(family->GetSizeCode());
  const int32_t lineY = family->GetY() + 6 * s;

  CIndividual* first = Person(kGenderMale, 999, 999);
  CIndividual* second = Person(kGenderFemale, 999, 999);
  CFamilyBuilder children(doc, 0);
  PtrArray two;
  two.Add(first);
  two.Add(second);
  children.PlaceChildren(*family, two, nullptr);
  children.Commit(&view);
  EXPECT_EQ(first->GetY(), lineY);
  EXPECT_EQ(first->GetX(), SnapToGrid(family->GetLeftEnd() + HalfWidthOf(*first)));
  EXPECT_GT(second->GetX(), first->GetX() + HalfWidthOf(*first));
  std::vector<CNodeObject*> kids;
  family->GetChildren(kids);
  EXPECT_EQ(kids.size(), 2u);

  // A cursor on the children line, clear of the children, takes the next.
  CIndividual* third = Person(kGenderMale, 999, 999);
  const POINT cursor{first->GetX() + 63, lineY + 2};
  CFamilyBuilder atCursor(doc, 0);
  PtrArray one;
  one.Add(third);
  atCursor.PlaceChildren(*family, one, &cursor);
  atCursor.Commit(&view);
  EXPECT_EQ(third->GetX(), SnapToGrid(cursor.x));
  EXPECT_EQ(third->GetY(), lineY);
  // A cursor right on a child does not count, nor one off the line.
  CIndividual* fourth = Person(kGenderMale, 999, 999);
  const POINT onChild{first->GetX() + 3, lineY};
  CFamilyBuilder notThere(doc, 0);
  PtrArray four;
  four.Add(fourth);
  notThere.PlaceChildren(*family, four, &onChild);
  notThere.Commit(&view);
  EXPECT_NE(fourth->GetX(), SnapToGrid(onChild.x));
  EXPECT_GE(family->GetRightEnd(), fourth->GetX()) << "the family line reaches its rightmost child";
}

TEST_F(FamilyBuilderDoc, ParentsGoOverTheChildAndBesideParentsAlreadyThere) {
  CIndividual* child = Person(kGenderFemale, 400, 300);
  const int32_t s = SymbolSizeFromCode(child->GetSizeCode());
  EXPECT_FALSE(NewParentsNeedAdoptionQuestion(doc, *child));
  CFamilyBuilder builder(doc, 0);
  CFamily* birth = builder.AddParents(*child, kLinkTypeBiological);
  builder.Commit(&view);
  EXPECT_EQ(birth->GetY(), 300 - 6 * s);
  EXPECT_EQ(birth->GetLeftEnd(), 400 - SnapToGrid(6 * s));
  EXPECT_EQ(birth->GetRightEnd(), 400 + SnapToGrid(6 * s));
  std::vector<CNodeObject*> parents;
  birth->GetParents(parents);
  ASSERT_EQ(parents.size(), 2u);
  for (CNodeObject* p : parents) {
    EXPECT_EQ(p->GetY(), birth->GetY() - SnapToGrid(7 * s));
    const int32_t gender = static_cast<CIndividual*>(p)->GetGender();
    EXPECT_EQ(p->GetX(), gender == kGenderMale ? birth->GetLeftEnd() : birth->GetRightEnd());
  }
  // Parents already there: the question comes, and the adoptive family
  // goes beside the birth family with a bend in the child's link.
  EXPECT_TRUE(NewParentsNeedAdoptionQuestion(doc, *child));
  CFamilyBuilder adoptive(doc, 0);
  CFamily* second = adoptive.AddParents(*child, kLinkTypeAdopted);
  adoptive.Commit(&view);
  const int32_t x = (second->GetLeftEnd() + second->GetRightEnd()) / 2;
  EXPECT_TRUE(x == birth->GetLeftEnd() - 2 * SnapToGrid(6 * s) || x == birth->GetRightEnd() + 2 * SnapToGrid(6 * s));
  CPedigreeLink* link = second->FindPedigreeLinkOfChild(child);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLinkType(), kLinkTypeAdopted);
  ASSERT_EQ(link->Points().GetCount(), 1);
  EXPECT_EQ(link->Points().GetAt(0).x, x);
  EXPECT_EQ(link->Points().GetAt(0).y, 300 - 2 * s);
  // With an adoptive family there, no further question.
  EXPECT_FALSE(NewParentsNeedAdoptionQuestion(doc, *child));
}

TEST_F(FamilyBuilderDoc, FirstContentIsAManHisParentsAndAGreenLabelInOneStep) {
  const std::string before = Text();
  const int32_t stepsBefore = history().GetActionCount();
  CIndividual* man = CreateFirstContent(doc, &view);
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(man->GetGender(), kGenderMale);
  EXPECT_EQ(man->GetX(), -300);
  EXPECT_EQ(man->GetY(), 100);
  EXPECT_EQ(All<CIndividual>(kTypeIndividual).size(), 3u);
  EXPECT_EQ(All<CFamily>(kTypeFamily).size(), 1u);
  auto labels = All<CLabel>(kTypeLabel);
  ASSERT_EQ(labels.size(), 1u);
  const RECT r = labels[0]->GetRect();
  EXPECT_EQ(r.left, -180);
  EXPECT_EQ(r.top, -90);
  EXPECT_EQ(r.right, 620);
  EXPECT_EQ(r.bottom, 260);
  EXPECT_EQ(labels[0]->GetFillColor(), 0x97FD97u);
  EXPECT_GT(history().GetActionCount(), stepsBefore);
  Undo();
  EXPECT_EQ(Text(), before) << "one undo step takes it all back";
}

TEST_F(FamilyBuilderDoc, FormerGivesTheParentsOnlyFamilyOrANewOneAndRefusesMany) {
  CIndividual* father = Person(kGenderMale, 0, 0);
  CIndividual* child = Person(kGenderFemale, 500, 300);
  auto* link = new CPedigreeLink;
  history().BeginTransaction(u"New Link", 0);
  doc.AddObject(link, &view);
  link->SetIndividual(child);
  ASSERT_TRUE(FormFamilyFromLink(doc, *link, *child, *father));
  history().EndTransaction(&view);
  CFamily* family = link->GetFamily();
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(link->GetLinkType(), kLinkTypeBiological);
  std::vector<CNodeObject*> parents;
  family->GetParents(parents);
  EXPECT_EQ(parents.size(), 2u) << "a new mate joined the father";
  // The child stands right of the family: a bend at the anchors' middle
  // after the stand-in point the linking tool takes off.
  EXPECT_EQ(link->Points().GetCount(), 2);

  // A second child link onto the same father joins that family.
  CIndividual* second = Person(kGenderMale, 60, 300);
  auto* another = new CPedigreeLink;
  doc.AddObject(another, &view);
  another->SetIndividual(second);
  ASSERT_TRUE(FormFamilyFromLink(doc, *another, *second, *father));
  EXPECT_EQ(another->GetFamily(), family);

  // A father of two families is refused with a warning naming the count.
  CFamilyBuilder builder(doc, 0);
  builder.CreateFamilyForIndividual(*father, 0, nullptr);
  builder.Commit(&view);
  auto* third = new CPedigreeLink;
  doc.AddObject(third, &view);
  third->SetIndividual(child);
  boxes.clear();
  EXPECT_FALSE(FormFamilyFromLink(doc, *third, *child, *father));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"2"), std::u16string::npos);
  EXPECT_EQ(third->GetFamily(), nullptr);
}

}  // namespace
