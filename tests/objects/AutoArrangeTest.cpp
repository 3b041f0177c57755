// The family-tree layout on real documents, measured with letters of fixed
// width: hand-worked fixtures, the trivial arrangement, centring, the check
// before a save, the commands and a randomised run over hostile graphs.
#include "objects/AutoArrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/SymbolSize.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"
#include "tests/support/RecordingDevice.h"

namespace {

using testsupport::RecordingDevice;

std::unique_ptr<IDrawDevice> FixedWidthMeasurer() { return std::make_unique<RecordingDevice>(); }

// A document built by hand; every object on page 0.
struct TreeDoc {
  CGlobal doc;
  CIndividual* Person(const char* first, int32_t gender, int32_t x = 0, int32_t y = 0, const char* birth = nullptr) {
    auto* p = new CIndividual;
    doc.AddToLists(p);
    p->SetNamePart(kNameItemFirst, first);
    p->SetGender(gender);
    if (birth) {
      EXPECT_EQ(doc.SetPropertyFromText(*p, Props::Individual::kBirthDate, birth), kPropOk);
    }
    p->MoveTo(x, y);
    return p;
  }
  CFamily* Family(int32_t x = 0, int32_t y = 0) {
    auto* f = new CFamily;
    doc.AddToLists(f);
    f->MoveTo(x, y);
    return f;
  }
  CPedigreeLink* Link(CNodeObject* p, CFamily* f, int32_t type) {
    auto* l = new CPedigreeLink;
    l->SetEnds(p, f, type);
    doc.AddToLists(l);
    return l;
  }
  bool AnyLayoutRecord() {
    for (void* item : doc.DrawnObjects()) {
      auto* owner = static_cast<COwnerObject*>(static_cast<IRuntimeObject*>(item)->QueryKind(kKindOwnerObject));
      if (owner && owner->GetChildOfType(kLayoutRecordType)) return true;
    }
    return false;
  }
};

// The bounds of an individual relative to its position, as the run
// measures them.
RECT Offsets(CDrawObject& node) {
  RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  node.InvalidateGeometry();
  node.UpdateLayout(dc);
  POINT p{};
  node.GetHandlePoint(p, -1);
  const RECT& b = node.GetBounds();
  return RECT{b.left - p.x, b.top - p.y, b.right - p.x, b.bottom - p.y};
}

class AutoArrangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDocumentModel();
    previous = SetArrangeMeasurer(FixedWidthMeasurer);
  }
  void TearDown() override { SetArrangeMeasurer(previous); }
  ArrangeMeasurerFactory previous = nullptr;
};

TEST_F(AutoArrangeTest, ACoupleWithThreeChildrenWorkedByHand) {
  TreeDoc t;
  CFamily* f = t.Family(0, 0);
  CIndividual* father = t.Person("Al", kGenderMale, 500, 500);
  CIndividual* mother = t.Person("Bea", kGenderFemale, 900, 300);
  // Linked in another order than their births; the last has no date.
  CIndividual* b1950 = t.Person("Cy", kGenderMale, 50, 800, "12 DEC 1950");
  CIndividual* b1940 = t.Person("Di", kGenderFemale, 70, 900, "3 MAR 1940");
  CIndividual* unknown = t.Person("Ed", kGenderMale, 90, 700);
  t.Link(father, f, kLinkTypeParent);
  t.Link(mother, f, kLinkTypeParent);
  t.Link(b1950, f, kLinkTypeBiological);
  t.Link(unknown, f, kLinkTypeBiological);
  t.Link(b1940, f, kLinkTypeBiological);
  const RECT fo = Offsets(*father), mo = Offsets(*mother);
  const RECT c0 = Offsets(*b1940), c1 = Offsets(*b1950), c2 = Offsets(*unknown);
  PtrArray before;
  before.Append(t.doc.DrawnObjects());

  AutoArrangePage(t.doc, 0, 0);

  // The parents at the two ends of their line (at least the family's
  // minimum width, 60, long), in one row above it, their labels clear of it.
  constexpr int32_t m = 8;
  EXPECT_EQ(father->GetY(), mother->GetY());
  EXPECT_EQ(std::min(father->GetX(), mother->GetX()), f->GetLeftEnd());
  EXPECT_EQ(std::max(father->GetX(), mother->GetX()), f->GetRightEnd());
  EXPECT_GE(f->GetRightEnd() - f->GetLeftEnd(), 60);
  EXPECT_GE(std::abs(mother->GetX() - father->GetX()), fo.right - mo.left + 2 * m);
  EXPECT_LT(father->GetY() + std::max(fo.bottom, mo.bottom), f->GetY());
  // The children: birth order, the unknown date last, in one row below the
  // children line, each record right of the one before by both margins.
  EXPECT_TRUE(f->HasChildLine());
  EXPECT_GT(f->GetChildPoint().y, f->GetY());
  EXPECT_LT(b1940->GetX(), b1950->GetX());
  EXPECT_LT(b1950->GetX(), unknown->GetX());
  EXPECT_GE(b1950->GetX() - b1940->GetX(), c0.right + 2 * m - c1.left);
  EXPECT_GE(unknown->GetX() - b1950->GetX(), c1.right + 2 * m - c2.left);
  for (auto [child, o] : {std::pair{b1940, c0}, std::pair{b1950, c1}, std::pair{unknown, c2}}) {
    EXPECT_EQ(child->GetY(), b1940->GetY());
    EXPECT_GT(child->GetY() + o.top, f->GetChildPoint().y);
  }
  // The children line runs from the first child to the last, under the
  // middle of the parents.
  POINT a[4];
  f->GetAnchorPoints(a);
  EXPECT_EQ(a[2].x, b1940->GetX());
  EXPECT_EQ(a[3].x, unknown->GetX());
  EXPECT_GE(f->GetX(), a[2].x);
  EXPECT_LE(f->GetX(), a[3].x);
  // Nothing of the run stays behind.
  EXPECT_FALSE(t.AnyLayoutRecord());
  EXPECT_FALSE(t.doc.GetGlobalFlags() & kGlobalArranging);
  EXPECT_TRUE(t.doc.DrawnObjects().IsEqual(before));
}

// One person married twice stands between the two partners: each family's
// line runs from the person to that partner, the two at one height and
// meeting only at the person, so each partner's link reaches its own line;
// a woman's families run the other way round.
TEST_F(AutoArrangeTest, TwoMarriagesStandEitherSideOfThePerson) {
  for (const int32_t gender : {kGenderMale, kGenderFemale}) {
    SCOPED_TRACE(gender);
    TreeDoc t;
    const int32_t other = gender == kGenderMale ? kGenderFemale : kGenderMale;
    CIndividual* person = t.Person("Pat", gender, 300, 300);
    CIndividual* first = t.Person("Fay", other, 700, 100);
    CIndividual* second = t.Person("Sal", other, -400, 200);
    CFamily* f1 = t.Family(100, 100);
    CFamily* f2 = t.Family(-100, 400);
    CIndividual* c1 = t.Person("One", kGenderMale, 0, 900);
    CIndividual* c2 = t.Person("Two", kGenderFemale, 0, 950);
    t.Link(person, f1, kLinkTypeParent);
    t.Link(first, f1, kLinkTypeParent);
    t.Link(c1, f1, kLinkTypeBiological);
    t.Link(person, f2, kLinkTypeParent);
    t.Link(second, f2, kLinkTypeParent);
    t.Link(c2, f2, kLinkTypeBiological);

    AutoArrangePage(t.doc, 0, 0);

    EXPECT_EQ(f1->GetY(), f2->GetY());
    if (gender == kGenderMale) {
      EXPECT_EQ(first->GetX(), f1->GetLeftEnd());
      EXPECT_EQ(person->GetX(), f1->GetRightEnd());
      EXPECT_EQ(person->GetX(), f2->GetLeftEnd());
      EXPECT_EQ(second->GetX(), f2->GetRightEnd());
    } else {
      EXPECT_EQ(person->GetX(), f1->GetLeftEnd());
      EXPECT_EQ(first->GetX(), f1->GetRightEnd());
      EXPECT_EQ(second->GetX(), f2->GetLeftEnd());
      EXPECT_EQ(person->GetX(), f2->GetRightEnd());
    }
    for (CIndividual* parent : {person, first, second}) EXPECT_LT(parent->GetY(), f1->GetY());
    // Each child under its own family's line.
    EXPECT_GT(c1->GetY(), f1->GetY());
    EXPECT_GT(c2->GetY(), f2->GetY());
    EXPECT_GE(c1->GetX(), f1->GetLeftEnd());
    EXPECT_LE(c1->GetX(), f1->GetRightEnd());
    EXPECT_GE(c2->GetX(), f2->GetLeftEnd());
    EXPECT_LE(c2->GetX(), f2->GetRightEnd());
    EXPECT_FALSE(t.AnyLayoutRecord());
  }
}

TEST_F(AutoArrangeTest, AFemaleOnlyParentStandsAtTheRightEnd) {
  TreeDoc t;
  CFamily* f = t.Family(0, 0);
  CIndividual* mother = t.Person("Ma", kGenderFemale, 300, 300);
  CIndividual* child = t.Person("Kid", kGenderMale, 500, 500);
  t.Link(mother, f, kLinkTypeParent);
  t.Link(child, f, kLinkTypeBiological);
  AutoArrangePage(t.doc, 0, 0);
  EXPECT_EQ(mother->GetX(), f->GetRightEnd());
  EXPECT_LT(mother->GetY(), f->GetY());
  EXPECT_GT(child->GetY(), f->GetY());
}

TEST_F(AutoArrangeTest, ASingleChildNeverNarrowsItsLine) {
  TreeDoc t;
  CFamily* f = t.Family(0, 0);
  // A long name makes the child's record wider than the family line.
  CIndividual* child = t.Person("Maximiliana Wilhelmina", kGenderFemale, 400, 400);
  t.Link(t.Person("A", kGenderMale), f, kLinkTypeParent);
  t.Link(t.Person("B", kGenderFemale), f, kLinkTypeParent);
  t.Link(child, f, kLinkTypeBiological);
  AutoArrangePage(t.doc, 0, 0);
  EXPECT_GE(f->GetRightEnd() - f->GetLeftEnd(), 60);
  // The child stands under the line, its children line no wider than it.
  EXPECT_GT(child->GetX(), f->GetLeftEnd());
  EXPECT_LT(child->GetX(), f->GetRightEnd());
  POINT a[4];
  f->GetAnchorPoints(a);
  EXPECT_EQ(a[2].x, child->GetX());
  EXPECT_EQ(a[3].x, child->GetX());
}

TEST_F(AutoArrangeTest, SeparateTreesStandSideBySideTouchingAndCentred) {
  TreeDoc t;
  CFamily* fa = t.Family(0, 0);
  std::vector<CDrawObject*> a{fa}, b;
  for (auto [name, gender, type] : {std::tuple{"A1", kGenderMale, kLinkTypeParent},
                                    std::tuple{"A2", kGenderFemale, kLinkTypeParent},
                                    std::tuple{"A3", kGenderMale, kLinkTypeBiological}}) {
    CIndividual* p = t.Person(name, gender, 100, 100);
    a.push_back(p);
    a.push_back(t.Link(p, fa, type));
  }
  CFamily* fb = t.Family(5000, 5000);
  b.push_back(fb);
  for (auto [name, gender] : {std::pair{"B1", kGenderMale}, std::pair{"B2", kGenderFemale}}) {
    CIndividual* p = t.Person(name, gender, 5000, 5000);
    b.push_back(p);
    b.push_back(t.Link(p, fb, kLinkTypeParent));
  }
  AutoArrangePage(t.doc, 0, kArrangeSideBySide);
  RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  const auto bounds = [&dc](const std::vector<CDrawObject*>& objects) {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (CDrawObject* o : objects) {
      o->UpdateLayout(dc);
      const RECT& ob = o->GetBounds();
      r = {std::min(r.left, ob.left), std::min(r.top, ob.top), std::max(r.right, ob.right), std::max(r.bottom, ob.bottom)};
    }
    return r;
  };
  const RECT ra = bounds(a), rb = bounds(b);
  EXPECT_EQ(rb.left, ra.right);  // touching
  EXPECT_LE(std::abs((rb.top + rb.bottom) - (ra.top + ra.bottom)), 2);  // centred on each other
  const RECT all{ra.left, std::min(ra.top, rb.top), rb.right, std::max(ra.bottom, rb.bottom)};
  EXPECT_LE(std::abs(all.left + all.right), 5);  // the page centred on the origin
  EXPECT_LE(std::abs(all.top + all.bottom), 5);
}

TEST_F(AutoArrangeTest, ASetOfOneObjectIsLeftAlone) {
  TreeDoc t;
  CIndividual* p = t.Person("Solo", kGenderMale, 123, 456);
  CFamily* f = t.Family(700, 800);
  t.Link(p, f, kLinkTypeParent);
  PtrArray one;
  one.Add(static_cast<IRuntimeObject*>(p));
  EXPECT_EQ(AutoArrange(t.doc, one, 0, kArrangeSideBySide), 0);
  EXPECT_EQ(p->GetX(), 123);
  EXPECT_EQ(p->GetY(), 456);
  EXPECT_EQ(f->GetX(), 700);
  EXPECT_FALSE(t.AnyLayoutRecord());
  EXPECT_FALSE(t.doc.GetGlobalFlags() & kGlobalArranging);
}

TEST_F(AutoArrangeTest, TrivialArrangementPutsNamesOnAGridAndKeepsDrawings) {
  TreeDoc t;
  const char* lasts[9] = {"Ivy", "Hale", "Gray", "Fox", "Eddy", "Dunn", "Cole", "Bell", "Abel"};
  std::vector<CIndividual*> people;
  for (const char* last : lasts) {
    CIndividual* p = t.Person("X", kGenderMale, 3, 7);
    p->SetNamePart(kNameItemLast, last);
    people.push_back(p);
  }
  CFamily* f = t.Family();
  CPedigreeLink* link = t.Link(people[0], f, kLinkTypeParent);
  EXPECT_EQ(TrivialAutoArrange(t.doc, 0), 9);
  // s = 3, half = 400: five to a row from (-400, -400).
  const POINT expected[9] = {{-400, -400}, {-200, -400}, {0, -400}, {200, -400}, {400, -400},
                             {-400, -200}, {-200, -200}, {0, -200}, {200, -200}};
  for (int i = 0; i < 9; ++i) {
    CIndividual* p = people[static_cast<size_t>(8 - i)];  // "Abel" first
    EXPECT_EQ(p->GetX(), expected[i].x) << i;
    EXPECT_EQ(p->GetY(), expected[i].y) << i;
  }
  EXPECT_TRUE(f->IsHidden());
  EXPECT_TRUE(link->IsHidden());
  // AutoArrange brings the family and its link back onto the page.
  AutoArrangePage(t.doc, 0, 0);
  EXPECT_TRUE(f->IsOnPage(0));
  EXPECT_TRUE(link->IsOnPage(0));
}

TEST_F(AutoArrangeTest, TheAnchorEndsWhereItWas) {
  TreeDoc t;
  CFamily* f = t.Family(1000, 1000);
  CIndividual* dad = t.Person("D", kGenderMale, 1200, 900);
  CIndividual* kid = t.Person("K", kGenderMale, 1235, 1415);
  t.Link(dad, f, kLinkTypeParent);
  t.Link(kid, f, kLinkTypeBiological);
  PtrArray all;
  for (void* item : t.doc.DrawnObjects()) all.Add(item);
  AutoArrangeKeepingAnchor(t.doc, all, 0, kid);
  // Snapped to the grid step: at most half a step away.
  EXPECT_LE(std::abs(kid->GetX() - 1235), 2);
  EXPECT_LE(std::abs(kid->GetY() - 1415), 2);
  EXPECT_LT(dad->GetY(), f->GetY());
  EXPECT_GT(kid->GetY(), f->GetY());
}

TEST_F(AutoArrangeTest, BalancingMovesThePageMiddleToTheOriginOnTheGrid) {
  TreeDoc t;
  CFamily* f = t.Family(10003, -20001);
  RECT b = Offsets(*f);
  const int32_t cx = 10003 + (b.left + b.right) / 2, cy = -20001 + (b.top + b.bottom) / 2;
  const POINT moved = BalanceTreeAtOrigin(t.doc, 0);
  EXPECT_EQ(moved.x % 5, 0);
  EXPECT_EQ(moved.y % 5, 0);
  EXPECT_LE(std::abs(moved.x + cx), 3);
  EXPECT_LE(std::abs(moved.y + cy), 3);
  EXPECT_EQ(f->GetX(), 10003 + moved.x);
}

// The windows' questions, recorded.
struct FakeAsker : ITreeSizeAsker {
  void WarnTooLarge(const std::string& path, int32_t size, bool tall) override {
    warnings.push_back(path + " " + std::to_string(size) + (tall ? " tall" : " wide"));
  }
  int32_t AskNotCentred(const std::string& path) override {
    asked.push_back(path);
    return answer;
  }
  std::vector<std::string> warnings, asked;
  int32_t answer = kAnswerCancel;
};

TEST_F(AutoArrangeTest, TheSaveCheckAsksOnceAndOnlyForATreeAwayFromTheOrigin) {
  FakeAsker asker;
  ITreeSizeAsker* before = SetTreeSizeAsker(&asker);
  {
    TreeDoc near;
    near.Family(100, 100);
    EXPECT_EQ(CheckDiagramExtents(near.doc, 0, "near.zqm"), 1);
    EXPECT_TRUE(asker.asked.empty());
  }
  {
    TreeDoc away;
    CFamily* f = away.Family(20000, 0);
    EXPECT_EQ(CheckDiagramExtents(away.doc, 0, "away.zqm"), 0);  // Cancel
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0], "away.zqm");
    EXPECT_EQ(f->GetX(), 20000);
    EXPECT_EQ(CheckDiagramExtents(away.doc, 0, "away.zqm"), 1);  // once per document
    EXPECT_EQ(asker.asked.size(), 1u);
  }
  {
    // Wide and centred elsewhere: the warning, then Yes centres in one undo step.
    TreeDoc wide;
    wide.Family(-70000, 0);
    CFamily* f = wide.Family(9000, 20000);
    asker.answer = kAnswerCentre;
    EXPECT_EQ(CheckDiagramExtents(wide.doc, 0, "wide.zqm"), 1);
    ASSERT_EQ(asker.warnings.size(), 1u);
    EXPECT_NE(asker.warnings[0].find(" wide"), std::string::npos) << asker.warnings[0];
    EXPECT_LT(f->GetY(), 20000);
    EXPECT_TRUE(wide.doc.History().CanUndo());
  }
  {
    TreeDoc tall;
    tall.Family(0, -40000);
    tall.Family(0, 40000);
    asker.answer = kAnswerLeave;
    EXPECT_EQ(CheckDiagramExtents(tall.doc, 0, "tall.zqm"), 1);
    ASSERT_EQ(asker.warnings.size(), 2u);
    EXPECT_NE(asker.warnings[1].find(" tall"), std::string::npos) << asker.warnings[1];
  }
  SetTreeSizeAsker(before);
}

// The view's side of the commands, recorded.
struct FakeHost : IPageCommandHost {
  explicit FakeHost(CGlobal& g) : global(g) {}
  bool IsReadOnlyRefused() override { return readOnly; }
  void SelectObject(CDrawObject*) override {}
  void BeginTransaction(uint32_t id) override {
    ids.push_back(id);
    global.History().BeginTransaction(u"step", id);
  }
  void EndTransaction() override { global.History().EndTransaction(nullptr); }
  IDrawDevice* MeasuringDevice() override { return &device; }
  CGlobal& global;
  RecordingDevice device;
  bool readOnly = false;
  std::vector<uint32_t> ids;
};

TEST_F(AutoArrangeTest, EachCommandIsOneUndoStepAndRefusedWhenReadOnly) {
  TreeDoc t;
  CFamily* f = t.Family(0, 0);
  CIndividual* dad = t.Person("D", kGenderMale, 800, 800);
  CIndividual* kid = t.Person("K", kGenderMale, -800, 800);
  t.Link(dad, f, kLinkTypeParent);
  t.Link(kid, f, kLinkTypeBiological);
  t.doc.History().SetVerifyNotes(true);
  FakeHost host(t.doc);
  host.readOnly = true;
  PtrArray selection;
  selection.Add(static_cast<IRuntimeObject*>(dad));
  selection.Add(static_cast<IRuntimeObject*>(f));
  selection.Add(static_cast<IRuntimeObject*>(kid));
  EXPECT_FALSE(AutoArrangePageCommand(t.doc, host, 0));
  EXPECT_FALSE(BalanceTreeCommand(t.doc, host, 0));
  EXPECT_FALSE(TrivialArrangeCommand(t.doc, host, 0));
  EXPECT_FALSE(AutoArrangeSelectionCommand(t.doc, host, 0, selection));
  EXPECT_TRUE(host.ids.empty());
  EXPECT_EQ(dad->GetX(), 800);

  host.readOnly = false;
  const POINT start = dad->GetPosition();
  ASSERT_TRUE(AutoArrangePageCommand(t.doc, host, 0));
  const POINT arranged = dad->GetPosition();
  EXPECT_TRUE(arranged.x != start.x || arranged.y != start.y);
  PtrArray affected;
  EXPECT_NE(t.doc.History().Undo(nullptr, affected), 0);
  EXPECT_EQ(dad->GetX(), start.x);
  EXPECT_EQ(dad->GetY(), start.y);
  EXPECT_NE(t.doc.History().Redo(nullptr, affected), 0);
  EXPECT_EQ(dad->GetX(), arranged.x);
  ASSERT_TRUE(TrivialArrangeCommand(t.doc, host, 0));
  ASSERT_TRUE(AutoArrangeSelectionCommand(t.doc, host, 0, selection));
  ASSERT_TRUE(BalanceTreeCommand(t.doc, host, 0));
  EXPECT_EQ(host.ids, (std::vector<uint32_t>{kCommandArrangePage, kCommandArrangeTrivial, kCommandArrangeSelection,
                                             kCommandBalanceTree}));
  // Four steps back lead to where the tree started.
  for (int i = 0; i < 4; ++i) EXPECT_NE(t.doc.History().Undo(nullptr, affected), 0) << i;
  EXPECT_EQ(dad->GetX(), start.x);
  EXPECT_EQ(dad->GetY(), start.y);
  EXPECT_EQ(t.doc.History().GetUnnotedChangeCount(), 0);
}

TEST_F(AutoArrangeTest, TheSelectionAnchorIsTheOneObjectLinkedOutside) {
  TreeDoc t;
  CFamily* f = t.Family();
  CIndividual* dad = t.Person("D", kGenderMale);
  CIndividual* kid = t.Person("K", kGenderMale);
  CIndividual* mum = t.Person("M", kGenderFemale);
  t.Link(dad, f, kLinkTypeParent);
  t.Link(kid, f, kLinkTypeBiological);
  t.Link(mum, f, kLinkTypeParent);
  PtrArray selection;
  selection.Add(static_cast<IRuntimeObject*>(f));
  selection.Add(static_cast<IRuntimeObject*>(kid));
  selection.Add(static_cast<IRuntimeObject*>(dad));
  EXPECT_EQ(FindSelectionAnchor(t.doc, selection), f);  // only the family reaches the mother
  selection.Remove(static_cast<IRuntimeObject*>(kid));
  EXPECT_EQ(FindSelectionAnchor(t.doc, selection), f);
  PtrArray two;
  two.Add(static_cast<IRuntimeObject*>(kid));
  two.Add(static_cast<IRuntimeObject*>(dad));
  EXPECT_EQ(FindSelectionAnchor(t.doc, two), nullptr);  // both link outside
}

TEST_F(AutoArrangeTest, MovingAFamilyBringsItsPeopleToThePage) {
  TreeDoc t;
  t.doc.AddPage(1, u"Second");
  CFamily* f = t.Family();
  CIndividual* dad = t.Person("D", kGenderMale);
  CIndividual* kid = t.Person("K", kGenderMale);
  t.Link(dad, f, kLinkTypeParent);
  t.Link(kid, f, kLinkTypeBiological);
  for (CDrawObject* o : {static_cast<CDrawObject*>(f), static_cast<CDrawObject*>(kid)}) o->SetPageIndex(1);
  FakeHost host(t.doc);
  PtrArray selection;
  selection.Add(static_cast<IRuntimeObject*>(dad));
  EXPECT_TRUE(MoveFamilyToPageCommand(t.doc, host, 0, selection));
  EXPECT_TRUE(f->IsOnPage(0));
  EXPECT_TRUE(kid->IsOnPage(0));
  EXPECT_LT(dad->GetY(), kid->GetY());
  EXPECT_FALSE(MoveFamilyToPageCommand(t.doc, host, 0, selection));  // nothing left to bring
}

TEST_F(AutoArrangeTest, TheCursorComesBackEvenWhenTheRunFindsNothing) {
  TreeDoc t;
  SetResourceCursor();
  AutoArrangePage(t.doc, 0, 0);
  EXPECT_EQ(GetCurrentCursor(), kCursorDefaultResource);
  SetArrowCursor();
}

// A family whose layout runs out of memory on its second layout.
class FailingFamily final : public CFamily {
 public:
  void UpdateLayout(CDrawContext& dc) override {
    if (armed && !HasFlags(kDrawBoundsValid) && ++layouts == 2) throw std::bad_alloc();
    CFamily::UpdateLayout(dc);
  }
  bool armed = false;
  int layouts = 0;
};

TEST_F(AutoArrangeTest, AFailureMidwayLeavesNothingOfTheRunBehind) {
  TreeDoc t;
  CFamily* f = t.Family();
  t.Link(t.Person("A", kGenderMale), f, kLinkTypeParent);
  t.Link(t.Person("B", kGenderFemale), f, kLinkTypeBiological);
  auto* failing = new FailingFamily;
  t.doc.AddToLists(failing);
  t.Link(t.Person("C", kGenderMale), failing, kLinkTypeParent);
  PtrArray before;
  before.Append(t.doc.DrawnObjects());
  failing->armed = true;
  SetResourceCursor();
  EXPECT_THROW(AutoArrangePage(t.doc, 0, kArrangeSideBySide), std::bad_alloc);
  EXPECT_EQ(failing->layouts, 2);
  EXPECT_FALSE(t.AnyLayoutRecord());
  EXPECT_FALSE(t.doc.GetGlobalFlags() & kGlobalArranging);
  EXPECT_TRUE(t.doc.DrawnObjects().IsEqual(before));
  EXPECT_EQ(GetCurrentCursor(), kCursorDefaultResource);
  SetArrowCursor();
}

// Hostile graphs: cycles (a person their own ancestor), a person both parent
// and child of one family, families without parents or children, label
// individuals and empty names. Every run ends, leaves nothing behind, and
// the children of one family never stand on each other.
TEST_F(AutoArrangeTest, RandomGraphsAlwaysEndCleanly) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    TreeDoc t;
    const int people = 5 + static_cast<int>(random() % 60);
    const int families = 1 + static_cast<int>(random() % 30);
    std::vector<CIndividual*> persons;
    std::vector<CFamily*> groups;
    for (int i = 0; i < people; ++i) {
      const bool nameless = random() % 5 == 0;
      persons.push_back(t.Person(nameless ? "" : "P", static_cast<int32_t>(random() % 4),
                                 static_cast<int32_t>(random() % 2000), static_cast<int32_t>(random() % 2000)));
    }
    for (int i = 0; i < families; ++i)
      groups.push_back(t.Family(static_cast<int32_t>(random() % 2000), static_cast<int32_t>(random() % 2000)));
    const int links = static_cast<int>(random() % static_cast<unsigned>(3 * people));
    for (int i = 0; i < links; ++i) {
      CIndividual* p = persons[random() % persons.size()];
      CFamily* f = groups[random() % groups.size()];
      t.Link(p, f, random() % 3 == 0 ? kLinkTypeParent : static_cast<int32_t>(2 + random() % 3));
      if (random() % 10 == 0) t.Link(p, f, kLinkTypeParent);  // own parent
    }
    PtrArray before;
  before.Append(t.doc.DrawnObjects());
    const uint32_t options = random() % 2;
    if (round % 3 == 2) {
      PtrArray some;
      for (void* item : before)
        if (random() % 2) some.Add(item);
      AutoArrange(t.doc, some, 0, options);
    } else {
      AutoArrangePage(t.doc, 0, options);
    }
    EXPECT_FALSE(t.AnyLayoutRecord());
    EXPECT_FALSE(t.doc.GetGlobalFlags() & kGlobalArranging);
    EXPECT_TRUE(t.doc.DrawnObjects().IsEqual(before));
    RecordingDevice device;
    CDrawContext dc;
    dc.Init(DrawDocument{}, &device, nullptr);
    for (CFamily* f : groups) {
      std::vector<CNodeObject*> children;
      f->GetChildren(children);
      for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j) {
          if (children[i] == children[j] || children[i]->GetY() != children[j]->GetY()) continue;
          children[i]->UpdateLayout(dc);
          children[j]->UpdateLayout(dc);
          const RECT& a = children[i]->GetBounds();
          const RECT& b = children[j]->GetBounds();
          EXPECT_TRUE(a.right <= b.left || b.right <= a.left) << i << " " << j;
        }
      }
    }
  }
}

// Where each object stands, on which page, shown or taken off, and its
// link's bends (the flags that only cache a measurement are left out).
struct ObjectState {
  int32_t x, y;
  uint32_t flags;
  int32_t bends;
  bool operator==(const ObjectState&) const = default;
};
std::vector<ObjectState> StateOf(CGlobal& doc) {
  std::vector<ObjectState> out;
  for (void* item : doc.DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item));
    auto* link = dynamic_cast<CPedigreeLink*>(object);
    POINT p{};
    object->GetHandlePoint(p, -1);
    out.push_back({p.x, p.y, object->GetFlags() & (kDrawPageMask | kDrawHidden), link ? static_cast<int32_t>(link->Points().GetCount()) : -1});
  }
  return out;
}


// Generated family trees as real files hold them: generations, spouses
// marrying in, some children without families, and in the second half
// people married twice or three times (men and women). A tree has room for
// every family: no family's line runs over another family's line at the
// same height, nor over the symbol of someone who is not one of its parents
// or children, and no two symbols meet. A person's later marriages chain
// along one line from the first: a family waits with its children's row
// until every child's own families stand, so no late chain runs over a
// sibling's family.
constexpr int32_t kChainedOverlapsLeft = 0;
TEST_F(AutoArrangeTest, GeneratedTreesKeepEachFamilyLineClearOfOthers) {
  std::mt19937 random(52122);
  int32_t chainedOverlaps = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    const bool remarriages = round >= 60;
    TreeDoc t;
    std::vector<CIndividual*> persons;
    std::vector<CFamily*> families;
    const auto person = [&](int32_t gender) {
      persons.push_back(t.Person("P", gender));
      return persons.back();
    };
    std::vector<CFamily*> open;
    const auto marry = [&](CIndividual* a, CIndividual* b) {
      CFamily* f = t.Family();
      families.push_back(f);
      t.Link(a, f, kLinkTypeParent);
      t.Link(b, f, kLinkTypeParent);
      open.push_back(f);
    };
    const int size = 10 + static_cast<int>(random() % 120);
    marry(person(kGenderMale), person(kGenderFemale));
    for (size_t next = 0; static_cast<int>(persons.size()) < size && next < open.size(); ++next) {
      CFamily* f = open[next];
      const int count = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < count; ++c) {
        const int32_t gender = 1 + static_cast<int32_t>(random() % 2);
        CIndividual* child = person(gender);
        t.Link(child, f, kLinkTypeBiological);
        if (random() % 10 < 7) {
          marry(child, person(3 - gender));
          for (int again = 0; remarriages && again < 2 && random() % 4 == 0; ++again) marry(child, person(3 - gender));
        }
      }
    }
    AutoArrangePage(t.doc, 0, 0);
    // Arranged again, nothing moves.
    const std::vector<ObjectState> arranged = StateOf(t.doc);
    AutoArrangePage(t.doc, 0, 0);
    EXPECT_TRUE(StateOf(t.doc) == arranged) << "arranged again, the tree moved";

    const auto symbol = [](CNodeObject* p) {
      const int32_t s = SymbolSizeFromCode(p->GetSizeCode());
      return RECT{p->GetX() - s, p->GetY() - s, p->GetX() + s, p->GetY() + s};
    };
    const auto meets = [](const RECT& a, const RECT& b) {
      return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    struct Span {
      RECT line;
      CFamily* family;
      std::vector<CNodeObject*> own;
    };
    std::vector<Span> spans;
    for (CFamily* f : families) {
      std::vector<CNodeObject*> parents, children;
      f->GetParents(parents);
      f->GetChildren(children);
      POINT a[4];
      f->GetAnchorPoints(a);
      spans.push_back({RECT{a[0].x, a[0].y, a[1].x + 1, a[0].y + 1}, f, parents});
      if (f->HasChildLine()) spans.push_back({RECT{a[2].x, a[2].y, a[3].x + 1, a[2].y + 1}, f, children});
    }
    for (size_t i = 0; i < spans.size(); ++i) {
      for (size_t j = i + 1; j < spans.size(); ++j) {
        const RECT& a = spans[i].line;
        const RECT& b = spans[j].line;
        // Lines that only touch end to end are a person's chained families.
        if (spans[i].family == spans[j].family || a.top != b.top || a.left >= b.right - 1 || b.left >= a.right - 1)
          continue;
        if (remarriages) ++chainedOverlaps;
        else
          ADD_FAILURE() << "family lines at " << a.top << ": " << a.left << ".." << a.right - 1 << " and " << b.left
                        << ".." << b.right - 1;
      }
      for (CIndividual* p : persons) {
        const std::vector<CNodeObject*>& own = spans[i].own;
        if (std::find(own.begin(), own.end(), p) == own.end() && meets(symbol(p), spans[i].line)) {
          if (remarriages) ++chainedOverlaps;
          else
            ADD_FAILURE() << "a symbol at " << p->GetX() << "," << p->GetY() << " on a family line at "
                          << spans[i].line.top;
        }
      }
    }
    for (size_t i = 0; i < persons.size(); ++i)
      for (size_t j = i + 1; j < persons.size(); ++j)
        EXPECT_FALSE(meets(symbol(persons[i]), symbol(persons[j]))) << i << " on " << j;
    if (HasFailure()) break;
  }
  std::printf("generated trees with remarriages: %d family lines over another family's line or symbol\n",
              chainedOverlaps);
  EXPECT_LE(chainedOverlaps, kChainedOverlapsLeft);
}

}  // namespace

// A large generated tree (couples, each with a few children who marry
// people from outside) and some small separate trees: the progress of its
// arrangement rises from 0 to 1 with steps between, and a stop at any
// report takes the whole arrangement back, leaving the history as it was.
TEST_F(AutoArrangeTest, ProgressRisesToOneAndAStopTakesTheWholeArrangementBack) {
  TreeDoc t;
  std::mt19937 random(62);
  int32_t x = 0;
  const auto person = [&](int32_t gender) {
    x += 40;
    return t.Person("P", gender, x % 4000, (x / 4000) * 90);
  };
  std::vector<CFamily*> open;
  const auto marry = [&](CIndividual* a, CIndividual* b) {
    CFamily* f = t.Family();
    t.Link(a, f, kLinkTypeParent);
    t.Link(b, f, kLinkTypeParent);
    open.push_back(f);
  };
  int32_t people = 2;
  marry(person(kGenderMale), person(kGenderFemale));
  for (size_t next = 0; people < 5000 && next < open.size(); ++next) {
    const int children = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < children; ++c) {
      CIndividual* child = person(c % 2 ? kGenderFemale : kGenderMale);
      t.Link(child, open[next], kLinkTypeBiological);
      ++people;
      if (next < 20 || random() % 4 != 0) {
        marry(child, person(c % 2 ? kGenderMale : kGenderFemale));
        ++people;
      }
    }
  }
  for (int k = 0; k < 20; ++k) marry(person(kGenderMale), person(kGenderFemale));
  ASSERT_GE(people, 5000);
  t.doc.History().SetVerifyNotes(true);
  FakeHost host(t.doc);
  // A first step, so that the history has something a stop must keep.
  ASSERT_TRUE(BalanceTreeCommand(t.doc, host, 0));
  std::u16string lastStep;
  ASSERT_TRUE(t.doc.History().GetUndoDescription(lastStep));
  const std::vector<ObjectState> before = StateOf(t.doc);

  std::vector<double> parts;
  const ArrangeProgress record = [&parts](double part) {
    parts.push_back(part);
    return true;
  };
  // A finished run, taken back by Undo, shows the reports a stop can meet.
  ASSERT_TRUE(AutoArrangePageCommand(t.doc, host, 0, record));
  ASSERT_GE(parts.size(), 3u) << "a tree of thousands reports between its sweeps";
  EXPECT_TRUE(parts[1] > 0 && parts[1] < 1) << parts[1];
  EXPECT_EQ(parts.front(), 0.0);
  EXPECT_EQ(parts.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end()));
  EXPECT_TRUE(std::all_of(parts.begin(), parts.end(), [](double p) { return p >= 0 && p <= 1; }));
  EXPECT_NE(StateOf(t.doc), before);
  PtrArray affected;
  ASSERT_NE(t.doc.History().Undo(nullptr, affected), 0);
  ASSERT_EQ(StateOf(t.doc), before);

  const size_t reports = parts.size();
  for (const size_t stopAt : {size_t{1}, size_t{2}, reports / 2, reports - 1, reports}) {
    SCOPED_TRACE(stopAt);
    size_t calls = 0;
    const ArrangeProgress stop = [&calls, stopAt](double) { return ++calls < stopAt; };
    EXPECT_FALSE(AutoArrangePageCommand(t.doc, host, 0, stop));
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(StateOf(t.doc), before);
    EXPECT_FALSE(t.doc.History().IsTransactionOpen());
    EXPECT_TRUE(t.doc.History().CanRedo()) << "the undone arrangement is still there to redo";
    std::u16string step;
    ASSERT_TRUE(t.doc.History().GetUndoDescription(step));
    EXPECT_EQ(step, lastStep);
    EXPECT_FALSE(t.AnyLayoutRecord());
    EXPECT_EQ(t.doc.GetGlobalFlags() & kGlobalArranging, 0u);
  }
  // The selection command is taken back the same way.
  PtrArray everything;
  for (void* item : t.doc.DrawnObjects()) everything.Add(item);
  EXPECT_FALSE(AutoArrangeSelectionCommand(t.doc, host, 0, everything, [](double) { return false; }));
  EXPECT_EQ(StateOf(t.doc), before);
  EXPECT_EQ(t.doc.History().GetUnnotedChangeCount(), 0);
}
