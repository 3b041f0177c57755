// Drawing pedigree links with the linking tool on a data object: from an
// individual to a family (parent and child links, the children line), from
// a family to an individual, onto another link's line (joining its
// family), the question before a third parent, individual onto individual
// (a new family through the installed former), the cancel path, the undo
// step a completed link makes, and which drops the targets refuse.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/LinkCreation.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/services/Messages.h"
#include "objects/annotations/Relationships.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "platform/WinTypes.h"
#include "support/RecordingDevice.h"
#include "tests/objects/AtBirthView.h"

namespace {

// An individual as the linking tool sees it: a node of the individual's
// kind with the individual's link-target test.
class Ind final : public CNodeObject {
 public:
  int32_t GetTypeCode() const override { return kTypeIndividual; }
  // Any individual kind is answered with this object itself, so callers that ask by kind instead
  // of casting to a class accept it. Other kinds are left to the node base.
  IRuntimeObject* QueryKind(int32_t kind) override {
    return IsIndividualKind(kind) ? this : CNodeObject::QueryKind(kind);
  }
  // The point is passed by reference because an accepted hit moves it onto the individual; a
  // refusal leaves it unchanged.
  int32_t HitTestLinkTarget(void* tool, POINT& point) override { return IndividualLinkTargetTest(*this, tool, point); }
  // The bounds are rebuilt from the new position after the base has moved it, giving a box of 41
  // by 41 units. An individual at 100,300 gets {80, 280, 121, 321}, so a drop at 105,305 lies
  // inside.
  void MoveBy(int32_t dx, int32_t dy) override {
    CNodeObject::MoveBy(dx, dy);
    m_bounds = {m_position.x - 20, m_position.y - 20, m_position.x + 21, m_position.y + 21};
  }
  // Goes through MoveBy with the difference so that the bounds follow. Writing the position alone
  // would leave the hit area behind.
  void Place(int32_t x, int32_t y) { MoveBy(x - GetX(), y - GetY()); }
};

using genealogytest::AtBirthView;

// Owns the state of the link being drawn. The start functions hand the state over through Begin
// and return a plain pointer to it, which is valid only while the tool keeps the state.
class Tool : public ILinkTool {
 public:
  // The count lets a test tell a refused start, which never gets here, from an accepted one.
  void Begin(std::unique_ptr<CLinkCreation> c) override {
    creation = std::move(c);
    ++begun;
  }
  // Tests set the mouse field before they start a link, since the start takes place inside a
  // single call that gets no point of its own.
  POINT GetLastMousePoint() override { return mouse; }
  // One mouse move or release at the point; true when the link completed.
  bool At(int32_t x, int32_t y, int32_t step) {
    // The point has to be set first, because Step is told only the kind of step. A link must have
    // been started, or creation is null.
    creation->SetPoint({x, y});
    return creation->Step(step);
  }
  std::unique_ptr<CLinkCreation> creation;
  POINT mouse{0, 0};
  int begun = 0;
};

// Two parents over a family at y 100 (line 40..160, children line at 160),
// and a loose individual below.
struct Page {
  // The services go in before any object is made. The family then gets its position, width and
  // children line before its layout is computed, and the parents and their links follow. A width
  // of 120 around x 100 puts the line's ends at 40 and 160, where the two parents stand.
  Page() {
    InstallGlobalServices();
    family = Add(new CFamily);
    family->MoveBy(100, 100);
    family->SetWidth(120);
    family->SetChildLine({100, 160}, -40, 40);
    testsupport::RecordingDevice device;
    CDrawContext context;
    context.Init(DrawDocument{}, &device, nullptr);
    family->UpdateLayout(context);
    father = Person(40, 100);
    mother = Person(160, 100);
    Link(father, kLinkTypeParent);
    Link(mother, kLinkTypeParent);
    child = Person(100, 300);
  }
  // Objects enter the document by the undoable route, so building the page may itself touch the
  // history. Tests therefore compare step counts with one taken after the page is built. The page
  // keeps plain pointers and deletes nothing itself.
  template <typename T>
  T* Add(T* o) {
    doc.AddObjectUndoable(o, &view);
    return o;
  }
  Ind* Person(int32_t x, int32_t y) {
    auto* p = Add(new Ind);
    p->Place(x, y);
    return p;
  }
  // The ends are set before the bounds are updated, so that the bounds are worked out from a link
  // that is already joined at both sides.
  CPedigreeLink* Link(Ind* p, int32_t type) {
    auto* link = Add(new CPedigreeLink);
    link->SetEnds(p, family, type);
    link->UpdateBounds();
    return link;
  }
  // The cast is unchecked: call this only after a pedigree link was started and while the tool
  // still holds its state. Tests fetch the pointer early and go on using it after completion, when
  // the document holds the link.
  CPedigreeLink* Drawing() { return static_cast<CPedigreeLink*>(&tool.creation->Link()); }

  // The order of these members matters. They are destroyed in reverse, so an unfinished creation
  // in the tool goes first and can still take its link out of the document and reach the view.
  CGlobal doc;
  AtBirthView view;
  Tool tool;
  CFamily* family = nullptr;
  Ind* father = nullptr;
  Ind* mother = nullptr;
  Ind* child = nullptr;
};

TEST(PedigreeLinking, ChildLinkFromAnIndividualEndsOnTheChildrenLineAsOneUndoStep) {
  Page page;
  // Taken after the page is built, so that the later difference counts the new link alone.
  const int32_t steps = page.doc.History().GetStepCount();
  page.tool.mouse = {100, 300};
  CLinkCreation* state = StartPedigreeLink(page.doc, &page.view, page.tool, *page.child, kLinkTypeBiological);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(page.tool.begun, 1);
  CPedigreeLink* link = page.Drawing();
  EXPECT_EQ(link->GetIndividual(), page.child);
  EXPECT_EQ(link->GetLinkingState(), kLinkingSeeksFamily);
  EXPECT_EQ(link->GetLinkType(), kLinkTypeBiological);
  EXPECT_GE(page.doc.DrawnObjects().Find(link), 0);

  // Over empty ground: nothing highlighted, the default text stands.
  EXPECT_FALSE(page.tool.At(400, 400, kLinkStepMove));
  EXPECT_EQ(state->GetTarget(), nullptr);
  EXPECT_EQ(state->GetMessage(), nullptr);
  // Over the family: highlighted, the family shows the children line.
  EXPECT_FALSE(page.tool.At(120, 158, kLinkStepMove));
  EXPECT_EQ(state->GetTarget(), page.family);
  EXPECT_TRUE(page.family->HasFlags(kDrawLinkHighlight));
  EXPECT_STREQ(state->GetMessage(), "Click the mouse button to link individual to family");
  // Bend points run from the family's end to the individual's, so a link that seeks a family has
  // its free end at index 0. The mouse is at y 158 and the point is pulled to 160.
  EXPECT_EQ(link->Points().GetAt(0).y, 160) << "the free end snaps onto the children line";

  EXPECT_TRUE(page.tool.At(120, 158, kLinkStepRelease));
  EXPECT_EQ(link->GetFamily(), page.family);
  EXPECT_FALSE(page.family->HasFlags(kDrawLinkHighlight));
  EXPECT_EQ(link->GetLinkingState(), 0);
  std::vector<CNodeObject*> children;
  page.family->GetChildren(children);
  EXPECT_EQ(children, std::vector<CNodeObject*>{page.child});
  // The starting point lay on the child's column: no bend point is left.
  EXPECT_EQ(link->Points().GetCount(), 0);
  EXPECT_TRUE(link->GetOptions() & kLinkOnColumn);
  // Adding the link, the moves and the joining together make one step, so a single undo is enough
  // below.
  EXPECT_EQ(page.doc.History().GetStepCount(), steps + 1);
  EXPECT_TRUE(page.doc.IsModified());

  PtrArray affected;
  page.doc.History().Undo(&page.view, affected);
  // After the undo the pointer serves only as a search key and is not followed. Finding the same
  // pointer after the redo shows that the object itself came back, not a copy.
  EXPECT_LT(page.doc.DrawnObjects().Find(link), 0) << "undo takes the whole new link back";
  page.family->GetChildren(children);
  EXPECT_TRUE(children.empty()) << "and the family forgets it";
  page.doc.History().Redo(&page.view, affected);
  EXPECT_GE(page.doc.DrawnObjects().Find(link), 0);
  page.family->GetChildren(children);
  EXPECT_EQ(children, std::vector<CNodeObject*>{page.child});
}

TEST(PedigreeLinking, TheToolTracksTheMouseAndShowsEachStatusOnce) {
  Page page;
  page.tool.mouse = {100, 300};
  CLinkCreation* state = StartPedigreeLink(page.doc, &page.view, page.tool, *page.child, kLinkTypeBiological);
  // Track combines setting the point, stepping and reporting the text. It writes null here when
  // the text has not changed, and the last call below passes no pointer at all, so the status is
  // optional.
  const char* status = nullptr;
  EXPECT_FALSE(state->Track({400, 400}, kLinkStepMove, &status));
  EXPECT_STREQ(status, "To create a link, use the mouse and click on a target object.");
  EXPECT_FALSE(state->Track({410, 400}, kLinkStepMove, &status));
  EXPECT_EQ(status, nullptr) << "the same text is not shown again";
  EXPECT_FALSE(state->Track({120, 158}, kLinkStepMove, &status));
  EXPECT_STREQ(status, "Click the mouse button to link individual to family");
  const RECT dirty = state->GetDirty();
  EXPECT_TRUE(dirty.right <= dirty.left) << "the area was redrawn and cleared";
  EXPECT_TRUE(state->Track({120, 158}, kLinkStepRelease, nullptr));
  EXPECT_TRUE(state->IsComplete());
}

TEST(PedigreeLinking, ReleasesElsewhereLeaveBendPointsAndCancelRemovesTheLink) {
  Page page;
  const int32_t steps = page.doc.History().GetStepCount();
  const int32_t objects = page.doc.DrawnObjects().GetCount();
  page.tool.mouse = {100, 300};
  StartPedigreeLink(page.doc, &page.view, page.tool, *page.child, kLinkTypeBiological);
  CPedigreeLink* link = page.Drawing();
  EXPECT_EQ(page.doc.DrawnObjects().GetCount(), objects + 1);
  EXPECT_FALSE(page.tool.At(300, 250, kLinkStepRelease));
  EXPECT_FALSE(page.tool.At(300, 200, kLinkStepMove));
  // The free end at 300,200 comes first, then the released point 300,250, which leaves one point
  // for the start. A release over empty ground fixes the current point and carries on with a new
  // free end.
  EXPECT_EQ(link->Points().GetCount(), 3);
  EXPECT_EQ(link->Points().GetAt(0).x, 300);
  EXPECT_EQ(link->Points().GetAt(1).y, 250) << "the released point stays";
  // The tool is cancelled: the state goes and takes the link with it.
  page.tool.creation.reset();
  EXPECT_EQ(page.doc.DrawnObjects().GetCount(), objects);
  // Cancelling must leave neither a step nor an open transaction, or the next edit would be caught
  // up in the abandoned link.
  EXPECT_EQ(page.doc.History().GetStepCount(), steps);
  EXPECT_FALSE(page.doc.History().IsTransactionOpen());
  std::vector<CNodeObject*> children;
  page.family->GetChildren(children);
  EXPECT_TRUE(children.empty());
}

// The reverse direction: the family end is fixed and the individual is sought, so the free end is
// now the last bend point instead of the first.
TEST(PedigreeLinking, FromAFamilyToAnIndividualAndTheRefusedDrops) {
  Page page;
  page.tool.mouse = {100, 160};
  StartPedigreeLink(page.doc, &page.view, page.tool, *page.family, kLinkTypeAdopted);
  CPedigreeLink* link = page.Drawing();
  EXPECT_EQ(link->GetFamily(), page.family);
  EXPECT_EQ(link->GetLinkingState(), kLinkingSeeksIndividual);
  // A parent of the family is linked to it already: no target.
  page.tool.At(40, 100, kLinkStepMove);
  EXPECT_EQ(page.tool.creation->GetTarget(), nullptr);
  page.tool.At(105, 305, kLinkStepMove);
  EXPECT_EQ(page.tool.creation->GetTarget(), page.child);
  EXPECT_EQ(link->Points().GetAt(link->Points().GetCount() - 1).x, 100) << "the end snaps onto the individual";
  EXPECT_TRUE(page.tool.At(105, 305, kLinkStepRelease));
  EXPECT_EQ(link->GetIndividual(), page.child);
  EXPECT_EQ(link->GetLinkType(), kLinkTypeAdopted);
}

TEST(PedigreeLinking, AThirdParentIsAskedFor) {
  // Each answer gets a page of its own, because Yes leaves a third parent on the family and would
  // spoil the count for the other case.
  for (const int answer : {IDNO, IDYES}) {
    Page page;
    auto* other = page.Person(300, 100);
    page.tool.mouse = {300, 100};
    StartPedigreeLink(page.doc, &page.view, page.tool, *other, kLinkTypeParent);
    CPedigreeLink* link = page.Drawing();
    MessageBoxRecorder boxes;
    // The answer is queued before the move and the release. Exactly one box is expected from both
    // together, so merely hovering over the family must not ask a second time.
    boxes.QueueAnswer(answer);
    page.tool.At(150, 100, kLinkStepMove);
    ASSERT_EQ(page.tool.creation->GetTarget(), page.family);
    const bool done = page.tool.At(150, 100, kLinkStepRelease);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The number in the question includes the parent about to be added: two are linked already and
    // this would be the third.
    EXPECT_NE(boxes.LastText().find("3 parents"), std::string::npos) << boxes.LastText();
    // After No the release does not complete the link. It keeps no family, and its state is still
    // in the tool when the page is destroyed.
    EXPECT_EQ(done, answer == IDYES);
    EXPECT_EQ(link->GetFamily(), answer == IDYES ? page.family : nullptr);
    std::vector<CNodeObject*> parents;
    page.family->GetParents(parents);
    EXPECT_EQ(parents.size(), answer == IDYES ? 3u : 2u);
  }
}

TEST(PedigreeLinking, DroppedOnAnotherLinkJoinsItsFamily) {
  Page page;
  // With no bend points this link runs straight down x 60 from the children line at 160 to the
  // individual at 300, so 60,240 lies on it.
  CPedigreeLink* existing = page.Link(page.Person(60, 300), kLinkTypeBiological);
  existing->UpdateBounds();
  auto* second = page.Person(200, 300);
  page.tool.mouse = {200, 300};
  StartPedigreeLink(page.doc, &page.view, page.tool, *second, kLinkTypeBiological);
  CPedigreeLink* link = page.Drawing();
  // On the existing link's vertical line, below the children line.
  page.tool.At(60, 240, kLinkStepMove);
  EXPECT_EQ(page.tool.creation->GetTarget(), existing);
  EXPECT_TRUE(page.tool.At(60, 240, kLinkStepRelease));
  EXPECT_EQ(link->GetFamily(), page.family);
  // The existing link refuses a link that has its family already, and a
  // relationship.
  POINT p{60, 240};
  // The new link was joined to this family by the release above, so dropping it here again would
  // link it to the same family twice.
  EXPECT_EQ(existing->HitTestLinkTarget(link, p), kHitNone);
  CEmotionalRelationship relationship;
  EXPECT_EQ(existing->HitTestLinkTarget(&relationship, p), kHitNone);
}

bool g_formed = false;
// Forms no family. It records whether it was called with the link's own individual as the source
// and a different one as the target, and returns true so that the release counts as complete.
bool FormForTest(CGlobal&, CPedigreeLink& link, CNodeObject& from, CNodeObject& to) {
  g_formed = link.GetIndividual() == &from && &to != &from;
  return true;
}

TEST(PedigreeLinking, IndividualOntoIndividualNeedsTheFamilyFormer) {
  Page page;
  auto* other = page.Person(300, 300);
  page.tool.mouse = {100, 300};
  StartPedigreeLink(page.doc, &page.view, page.tool, *page.child, kLinkTypeParent);
  page.tool.At(300, 300, kLinkStepMove);
  EXPECT_EQ(page.tool.creation->GetTarget(), nullptr) << "no former: no target";
  // The former is shared by the whole program, so the earlier one is kept and put back at the end.
  // The checks in between are EXPECTs, which do not leave the test early and skip that.
  const FamilyFormer before = SetFamilyFormer(&FormForTest);
  page.tool.At(300, 300, kLinkStepMove);
  EXPECT_EQ(page.tool.creation->GetTarget(), other);
  g_formed = false;
  EXPECT_TRUE(page.tool.At(300, 300, kLinkStepRelease));
  EXPECT_TRUE(g_formed);
  SetFamilyFormer(before);
}

TEST(PedigreeLinking, IndividualTargetTest) {
  Ind person;
  person.Place(0, 0);
  Ind other;
  other.Place(200, 0);
  CEmotionalRelationship emotional;
  CSocialRelationship social;
  social.SetEnds(&person, nullptr);
  CPedigreeLink own;
  own.SetEnds(&person, nullptr, kLinkTypeBiological);
  CFamily family;
  CPedigreeLink fromFamily;
  fromFamily.SetEnds(nullptr, &family, kLinkTypeBiological);
  CPedigreeLink linked;
  linked.SetEnds(&person, &family, kLinkTypeBiological);
  CPedigreeLink fromOther;
  fromOther.SetEnds(&other, nullptr, kLinkTypeBiological);
  CFamily plain;

  // The test function is called directly, without a document or tool. The point 5,5 lies inside
  // the box of the individual at 0,0, whose right edge is at 21, while 50,5 lies outside it.
  struct Case {
    const char* what;
    void* dragged;
    POINT at;
    int32_t expected;
  };
  const Case cases[] = {
      {"an emotional relationship", &emotional, {5, 5}, kHitBody},
      {"outside the individual", &emotional, {50, 5}, kHitNone},
      {"a relationship that starts here", &social, {5, 5}, kHitNone},
      {"a pedigree link of the individual", &own, {5, 5}, kHitNone},
      {"a family already linked with it", &linked, {5, 5}, kHitNone},
      {"a link from an individual, no former", &fromOther, {5, 5}, kHitNone},
      {"an object that is no link", &plain, {5, 5}, kHitNone},
      {"nothing", nullptr, {5, 5}, kHitNone},
  };
  for (const Case& c : cases) {
    // A copy, because the function may write to the point and the table's own value is needed for
    // the comparison afterwards.
    POINT p = c.at;
    EXPECT_EQ(IndividualLinkTargetTest(person, c.dragged, p), c.expected) << c.what;
    if (c.expected == kHitBody) { EXPECT_TRUE(p.x == 0 && p.y == 0) << "the point moves onto the individual"; }
    else { EXPECT_TRUE(p.x == c.at.x && p.y == c.at.y) << c.what << ": a refusal leaves the point"; }
  }
  // The family link is refused only while the family is linked with it.
  linked.SetFamily(nullptr);
  POINT p{5, 5};
  // The family alone decides here: the dragged link comes from the same family that the linked
  // object joined to this individual until its family was cleared.
  EXPECT_EQ(IndividualLinkTargetTest(person, &fromFamily, p), kHitBody);
}

TEST(PedigreeLinking, StartRefusesOtherKindsAndRelationshipsStartAtTheirFirstEnd) {
  Page page;
  page.tool.mouse = {100, 300};
  // A family is no link kind, so the start returns null and the tool is never asked to begin.
  EXPECT_EQ(StartLinkCreation(page.doc, &page.view, page.tool, *page.child, kTypeFamily, 0), nullptr);
  EXPECT_EQ(page.tool.begun, 0);
  // Static, so that the lambda below can write to it without a capture.
  static CDrawObject* hooked = nullptr;
  const LinkStartHook before = SetLinkStartHook([](CLinkObject& link, CDrawObject& source, intptr_t extra) {
    hooked = &source;
    // The value 7 given to the start call arrives here as the extra argument and becomes the
    // relationship's type.
    if (auto* e = dynamic_cast<CEmotionalRelationship*>(&link)) e->SetLinkType(static_cast<int32_t>(extra));
  });
  CLinkCreation* state = StartEmotionalRelationship(page.doc, &page.view, page.tool, *page.child, 7);
  // Restored before the first ASSERT, which would leave the test on failure and keep the hook in
  // place for later tests.
  SetLinkStartHook(before);
  ASSERT_NE(state, nullptr);
  auto& link = static_cast<CEmotionalRelationship&>(state->Link());
  EXPECT_EQ(link.GetFirst(), page.child);
  EXPECT_EQ(hooked, page.child);
  EXPECT_EQ(link.GetLinkType(), 7);
  // A new relationship begins with two points, the start and the free end; the first lies at the
  // source's column.
  EXPECT_EQ(link.Points().GetCount(), 2);
  EXPECT_EQ(link.Points().GetAt(0).x, 100);
}

}  // namespace
