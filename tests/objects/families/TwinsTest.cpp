// Twins: the bar between the children line and the twins' links, its
// handles, validity, page, settling, menu, texts and archive, and the link
// operations that go with it.

#include "objects/families/Twins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/RecordingDevice.h"
#include "tests/objects/GenealogyFixture.h"

namespace {

using genealogytest::Person;
using genealogytest::SmallFamily;
using testsupport::RecordingDevice;

// A family whose children line is at y 160, the given children at y 260,
// all hanging from one twin.
struct TwinFamily {
  SmallFamily sf;
  std::unique_ptr<CTwin> twin = std::make_unique<CTwin>();

  // Adds one biological child at y 260 for each x and hangs its link from the twin. Centring comes
  // last because it works from the linked children: 60 and 140 put the anchor at x 100. An empty
  // list gives a twin without links, to be filled by the test.
  explicit TwinFamily(std::initializer_list<int32_t> xs) {
    int i = 0;
    for (int32_t x : xs) {
      sf.Add(("Twin " + std::to_string(++i)).c_str(), x, 260, kLinkTypeBiological);
      sf.links.back()->SetTwin(twin.get());
    }
    twin->SetFamily(sf.family.get());
    twin->SetTwinType(kTwinIdentical);
    twin->CenterOnTwins();
  }
  // The twin goes while the links in sf still exist, so that it can take itself off them.
  ~TwinFamily() { twin.reset(); }
  std::vector<POINT> Bar() {
    std::vector<POINT> bar;
    twin->GetBarPoints(bar);
    return bar;
  }
  // Brings the ratio into its allowed range. No output device is needed for this.
  void Layout() {
    CDrawContext dc;
    twin->UpdateLayout(dc);
  }
};

using genealogytest::PointsText;

TEST(Twins, BarLiesBetweenTheChildrenLineAndTheTwins) {
  struct Case {
    std::vector<int32_t> xs;
    int32_t ratio;
    const char* bar;
  };
  // The ratio is in thousandths of the way from the anchor (100,160) to a child. For a child at
  // (60,260) and ratio 250 that is x 100 - 10 = 90 and y 160 + 25 = 185. With three twins the
  // outer two set the ends, and the middle one adds no point. A ratio of 20 is raised to 50, which
  // gives y 165 and x 98.
  const Case cases[] = {
      {{60, 140}, 500, "(80,210)(120,210)"},
      {{40, 100, 160}, 500, "(70,210)(130,210)"},
      {{60, 140}, 250, "(90,185)(110,185)"},
      {{60, 140}, 1000, "(60,260)(140,260)"},
      // Read from a document out of range: the layout keeps it within
      // 50..1000.
      {{60, 140}, 20, "(98,165)(102,165)"},
      {{60, 140}, 5000, "(60,260)(140,260)"},
  };
  for (const Case& c : cases) {
    TwinFamily tf({});
    for (int32_t x : c.xs) {
      tf.sf.Add("t", x, 260, kLinkTypeBiological);
      tf.sf.links.back()->SetTwin(tf.twin.get());
    }
    // The constructor centred a twin that had no links yet, so it has to be done again now that
    // the children are there.
    tf.twin->CenterOnTwins();
    tf.twin->SetRatio(c.ratio);
    tf.Layout();
    EXPECT_EQ(PointsText(tf.Bar()), c.bar) << "ratio " << c.ratio << ", " << c.xs.size() << " twins";
    EXPECT_EQ(tf.twin->GetTwinCount(), static_cast<int32_t>(c.xs.size()));
  }
  // The links start from the bar's anchor, which sits over the twins.
  TwinFamily tf({60, 140});
  // Moves the anchor off its place first, so that the 100 expected below can come from nothing but
  // the centring.
  tf.twin->SetX(0);
  PtrArray list;
  list.Add(tf.twin.get());
  list.Add(tf.sf.family.get());
  CenterTwinsOfList(list);
  EXPECT_EQ(tf.twin->GetX(), 100);
  // A link that hangs from a twin starts at the twin's x. Without the twin this one would start
  // over its own child, at 60.
  EXPECT_EQ(tf.sf.LinkOf(0).GetStartX(), 100);
  LinkEnds ends;
  tf.sf.LinkOf(1).GetEndPoints(ends);
  EXPECT_EQ(ends.start.x, 100);
  EXPECT_EQ(ends.start.y, 160);
  int32_t low = 0, high = 0;
  ASSERT_TRUE(tf.twin->GetBarY(low, high));
  EXPECT_EQ(low, 160);
  EXPECT_EQ(high, 260);
}

TEST(Twins, FarCoordinatesDoNotOverflow) {
  // The children are 4000000000 apart, which does not fit in 32 bits, so the distances have to be
  // worked out in a wider type. Halfway down from 160 to 2000000000 is 1000000080, and halfway out
  // from x 0 is 1000000000 to either side.
  TwinFamily tf({-2000000000, 2000000000});
  for (auto& p : tf.sf.people) p->Place(p->GetX(), 2000000000);
  tf.twin->CenterOnTwins();
  EXPECT_EQ(tf.twin->GetX(), 0);
  tf.Layout();
  EXPECT_EQ(PointsText(tf.Bar()), "(-1000000000,1000000080)(1000000000,1000000080)");
  int32_t handle = kTwinHandleBarBase;
  // The point lies below the children, so the ratio would come out above 1000 and is held at the
  // maximum.
  tf.twin->DragHandle(handle, {0, 2100000000}, 0);
  EXPECT_EQ(tf.twin->GetRatio(), kTwinRatioMax);
  handle = kTwinHandleBarBase;
  // Taking the line's y of 160 from INT32_MIN would wrap round in 32 bits and could turn the
  // lowest ratio into the highest.
  tf.twin->DragHandle(handle, {0, INT32_MIN}, 0);
  EXPECT_EQ(tf.twin->GetRatio(), kTwinRatioMin);
}

TEST(Twins, ALinkThatDoesNotReachBelowTheLineGivesABarAlongTheRoutes) {
  TwinFamily tf({60, 140});
  // The second twin stands above the children line: no level bar fits, so
  // each link gives its own point at the ratio.
  tf.sf.people[1]->Place(140, 150);
  // The second route runs from the anchor (100,160) up to (140,150), and its halfway point is
  // (120,155). The first still gives (80,210), so the two ends differ in height.
  EXPECT_EQ(PointsText(tf.Bar()), "(80,210)(120,155)");
  // No link below the line at all: no bar.
  tf.sf.people[0]->Place(60, 150);
  EXPECT_TRUE(tf.Bar().empty());
  // Without a family the routes give the bar too.
  TwinFamily alone({60, 140});
  alone.twin->SetFamily(nullptr);
  // With the family gone from the links as well, no children line is left to measure from. The bar
  // still gets one point from each link.
  alone.sf.LinkOf(0).SetFamily(nullptr);
  alone.sf.LinkOf(1).SetFamily(nullptr);
  EXPECT_EQ(alone.Bar().size(), 2u);
}

TEST(Twins, PointAtFractionOfARoute) {
  SmallFamily sf;
  Person& child = sf.Add("c", 200, 260, kLinkTypeBiological);
  CPedigreeLink& link = sf.LinkOf(0);
  (void)child;
  // Route: (200,160) to (200,260), length 100.
  const std::pair<int32_t, POINT> cases[] = {
      {0, {200, 160}}, {250, {200, 185}}, {999, {200, 260}}, {1000, {200, 260}}, {4000, {200, 260}}, {-5, {200, 160}}};
  // Ratios below 0 stop at the start of the route and those above 1000 at its end. The point is
  // rounded, not cut off: 999 gives 259.9 and so y 260.
  for (auto [ratio, expected] : cases) {
    const POINT p = link.GetPointAtFraction(ratio);
    EXPECT_EQ(p.x, expected.x) << ratio;
    EXPECT_EQ(p.y, expected.y) << ratio;
  }
  // A bend point: (100,160) -> (100,200) -> (200,200) -> (200,260): 40 + 100 + 60.
  TextBuffer route;
  // The text holds x,y pairs with y counted upwards, so -200 here is y 200 on the page.
  SetPackedFromUtf8(route, "100,-200, 200,-200");
  PropertyValue points;
  points.SetText(GetPacked(route));
  ASSERT_EQ(link.SetProperty(Props::PedigreeLink::kPositionPoints, points, 0), kPropOk);
  // The route is 200 long, so half of it is 100: 40 down to the first bend, then 60 along the
  // level part from x 100 to x 160.
  const POINT mid = link.GetPointAtFraction(500);
  EXPECT_EQ(mid.x, 160);
  EXPECT_EQ(mid.y, 200);
  // A link with only its individual: its end point.
  CPedigreeLink loose;
  loose.SetIndividual(sf.people[0].get());
  EXPECT_EQ(loose.GetPointAtFraction(300).y, 260);
}

TEST(Twins, DraggingTheBarAndTheAnchor) {
  TwinFamily tf({60, 140});
  tf.Layout();
  int32_t handle = kTwinHandleBarBase;
  // The ratio follows from the y alone: 235 is 75 of the 100 units below the line, hence 750. The
  // x of 90 has no effect, and the bar stays even about the anchor, 30 to either side.
  tf.twin->DragHandle(handle, {90, 235}, 0);
  EXPECT_EQ(tf.twin->GetRatio(), 750);
  EXPECT_TRUE(tf.twin->HasFlags(kDrawLinkHighlight));
  EXPECT_EQ(PointsText(tf.Bar()), "(70,235)(130,235)");
  // Above the line the layout keeps the bar at its lowest ratio.
  tf.twin->DragHandle(handle, {90, 100}, kDragFinished);
  EXPECT_EQ(tf.twin->GetRatio(), 50);

  handle = kTwinHandleAnchor;
  tf.sf.LinkOf(0).SetFlagBits(kDrawGeometryValid, true);
  // Both links start at the anchor, so moving it makes their stored bounds stale. The link must
  // drop them and report the new x as its start.
  tf.twin->DragHandle(handle, {120, 999}, 0);
  EXPECT_EQ(tf.twin->GetX(), 120);
  EXPECT_FALSE(tf.sf.LinkOf(0).HasFlags(kDrawBoundsValid)) << "the link's route moved with the anchor";
  EXPECT_EQ(tf.sf.LinkOf(0).GetStartX(), 120);
  // Dragging a link's start moves the bar.
  handle = kHandleStart;
  // The start of a twin's link is the shared anchor, so dragging it on one link moves the twin,
  // and with it the start of the other link.
  tf.sf.LinkOf(1).DragHandle(handle, {110, 160}, 0);
  EXPECT_EQ(tf.twin->GetX(), 110);
}

TEST(Twins, HandlesHitsAndCursors) {
  TwinFamily tf({40, 160});
  // A ratio of 1000 lays the bar at the height of the children, well away from the anchor at y
  // 160, so the two cannot be hit by the same point.
  tf.twin->SetRatio(1000);
  tf.Layout();
  // Bar (40,260)-(160,260): points 100 and 102, midpoint 103.
  struct Hit {
    int32_t x, y;
    uint32_t flags;
    int32_t expected;
  };
  // Handles are found when kHitHandles is given. Without it the anchor is no hit, as it lies off
  // the bar, while a bar end counts as the body. A near miss still counts: (163,258) is 3 and 2
  // away from the end at (160,260). A point 20 below the bar hits nothing.
  const Hit hits[] = {{100, 160, kHitHandles, kTwinHandleAnchor}, {100, 160, 0, kHitNone},
                      {40, 260, kHitHandles, 100},                {163, 258, kHitHandles, 102},
                      {100, 260, kHitHandles, 103},               {70, 261, kHitHandles, kHitBody},
                      {40, 260, 0, kHitBody},                     {70, 280, kHitHandles, kHitNone}};
  for (const Hit& h : hits) EXPECT_EQ(tf.twin->HitTestPoint(h.x, h.y, h.flags), h.expected) << h.x << "," << h.y;
  POINT p{};
  ASSERT_TRUE(tf.twin->GetHandlePoint(p, kTwinHandleAnchor));
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 160);
  ASSERT_TRUE(tf.twin->GetHandlePoint(p, 102));
  EXPECT_EQ(p.x, 160);
  // Points of the bar have even numbers, and the midpoint of a segment is one more than the point
  // that ends it. So 104 would be a third point and 101 the middle of a segment before the first,
  // and neither exists here.
  EXPECT_FALSE(tf.twin->GetHandlePoint(p, 104));
  EXPECT_FALSE(tf.twin->GetHandlePoint(p, 101));
  EXPECT_EQ(tf.twin->GetHandleCursor(kTwinHandleAnchor, 1), kCursorTwinAnchor);
  EXPECT_EQ(tf.twin->GetHandleCursor(103, 1), kCursorTwinBar);
  EXPECT_EQ(tf.twin->GetHandleCursor(103, 0), 0);
  // A short bar has no midpoint handle.
  TwinFamily close({95, 105});
  // The bar is 10 long, so its middle is 5 from either end. A hit there gives the body and not
  // handle 103.
  close.twin->SetRatio(1000);
  EXPECT_EQ(close.twin->HitTestPoint(100, 260, kHitHandles), kHitBody);
}

TEST(Twins, ValidOnlyWithAFamilyAndTwoPresentLinks) {
  TwinFamily tf({60, 140, 220});
  // Validity is judged by the scratch marks: a family or link with the mark 0 counts as on its way
  // out, although the pointers to it are still set.
  auto present = [&](bool on) {
    tf.sf.family->SetScratch(on);
    for (auto& l : tf.sf.links) l->SetScratch(on);
  };
  present(true);
  EXPECT_TRUE(tf.twin->IsValid());
  // Three links less one leaves two, which is just enough. The next one to go makes the twin
  // invalid.
  tf.sf.LinkOf(0).SetScratch(0);  // being removed
  EXPECT_TRUE(tf.twin->IsValid());
  tf.sf.LinkOf(1).SetScratch(0);
  EXPECT_FALSE(tf.twin->IsValid()) << "one remaining link";
  present(true);
  tf.sf.family->SetScratch(0);
  EXPECT_FALSE(tf.twin->IsValid());
  present(true);
  // Destroying a link takes it off the twin's list, so the two removed here leave one, without a
  // dangling pointer to them.
  tf.sf.links.pop_back();
  tf.sf.links.pop_back();  // a link that goes leaves the twin
  EXPECT_FALSE(tf.twin->IsValid());
  PtrArray links;
  tf.twin->GetLinkList(links);
  EXPECT_EQ(links.GetCount(), 1);
  // A twin that goes first leaves no link hanging from it.
  CPedigreeLink& last = tf.sf.LinkOf(0);
  tf.twin.reset();
  EXPECT_EQ(last.GetTwin(), nullptr);
  // Freed from the twin, the link starts over its own child again, at 60 and no longer at the
  // shared anchor.
  EXPECT_EQ(last.GetStartX(), 60);
}

TEST(Twins, AReferencePassThatDropsTheTwinLeavesNoStaleLink) {
  // Held by pointer so that the whole family can be destroyed at the end of the test while the
  // other twin still exists.
  auto tf = std::make_unique<TwinFamily>(std::initializer_list<int32_t>{60, 140});
  CTwin* twin = tf->twin.get();
  CTwin other;
  ReferenceRedirect redirect;
  redirect.Map(twin, nullptr);
  // Mapping the twin to null tells the pass to drop it. The pass runs on this link alone, yet the
  // twin must lose the link too, or it would keep counting a link that no longer points back.
  tf->sf.LinkOf(0).RunPass(kArchivePassReplaceReferences, &redirect);
  EXPECT_EQ(tf->sf.LinkOf(0).GetTwin(), nullptr);
  EXPECT_EQ(twin->GetTwinCount(), 1);
  // The old mapping of this twin to null has to go before the same twin is mapped to a new target.
  redirect.Clear();
  redirect.Map(twin, &other);
  tf->sf.LinkOf(1).RunPass(kArchivePassReplaceReferences, &redirect);
  EXPECT_EQ(tf->sf.LinkOf(1).GetTwin(), &other);
  EXPECT_EQ(twin->GetTwinCount(), 0);
  EXPECT_EQ(other.GetTwinCount(), 1);
  // The links go before the twin that no longer knows them.
  tf->sf.links.clear();
  // The link that was moved over must leave its new twin when it is destroyed, not the one it
  // started with.
  EXPECT_EQ(other.GetTwinCount(), 0);
  tf.reset();
}

TEST(Twins, ColoursStylesAndDrawing) {
  const std::pair<int32_t, ColorValue> colours[] = {
      {0, 0x808080}, {1, kColorTransparent}, {2, kColorExplicitBlack}, {3, 0x808080}, {9, 0x808080}};
  // Type 9 is not a twin type and falls back to the grey of type 0.
  for (auto [type, colour] : colours) EXPECT_EQ(CTwin::GetDefaultColor(type), colour) << type;
  struct Style {
    int32_t type;
    bool solid;
    int32_t style;
  };
  // The solid line property overrides the style of the type: types 0 and 3 change from 8 and 3 to
  // 0. Type 2 has style 0 without it.
  for (const Style& s : {Style{0, false, 8}, Style{1, false, 3}, Style{2, false, 0}, Style{3, false, 3},
                         Style{0, true, 0}, Style{3, true, 0}}) {
    CTwin t;
    t.SetTwinType(s.type);
    PropertyValue v;
    v.SetBool(s.solid);
    t.SetProperty(kTwinPropSolidLine, v, 0);
    EXPECT_EQ(t.GetLineStyle(), s.style) << s.type << " " << s.solid;
  }

  TwinFamily tf({60, 140});
  // Each call draws into a new recorder, so that an earlier drawing cannot leave calls behind in
  // the next result.
  auto draw = [&] {
    RecordingDevice dc;
    CDrawContext context;
    context.Init(DrawDocument{}, &dc, nullptr);
    tf.twin->Draw(context);
    return dc;
  };
  RecordingDevice identical = draw();
  ASSERT_FALSE(identical.Only("SelectPen").empty()) << identical.Joined();
  EXPECT_EQ(identical.Only("MoveTo").front(), "MoveTo 80,210");
  EXPECT_EQ(identical.Only("LineTo").back(), "LineTo 120,210");
  // Fraternal twins without a colour of their own are not drawn.
  tf.twin->SetTwinType(kTwinFraternal);
  EXPECT_TRUE(draw().calls.empty());
  // A colour set on the twin wins over the transparent default of its type, so the bar appears.
  tf.twin->SetColor(0x0000FF);
  EXPECT_FALSE(draw().Only("LineTo").empty());
}

TEST(Twins, PropertiesAndArchive) {
  TwinFamily tf({60, 140});
  CTwin& t = *tf.twin;
  PropertyValue v;
  // A refused value must leave the old type in place. This holds for both -1 and 256, and for the
  // direct setter, which returns false.
  v.SetInteger(-1);
  EXPECT_EQ(t.SetProperty(kTwinPropType, v, 0), kPropWrongType);
  EXPECT_EQ(t.GetTwinType(), kTwinIdentical);
  v.SetInteger(256);
  EXPECT_EQ(t.SetProperty(kTwinPropType, v, 0), kPropWrongType) << "the type word keeps 8 bits";
  EXPECT_FALSE(t.SetTwinType(-3));
  EXPECT_EQ(t.GetTwinType(), kTwinIdentical);
  v.SetInteger(3);
  EXPECT_EQ(t.SetProperty(kTwinPropTypeAlias, v, 0), kPropOk);
  EXPECT_EQ(t.GetTwinType(), kTwinUnknown);

  // Reads a property as plain text. With kPropFlagStorage it gives the form meant for saving, in
  // which a ratio of 500 is empty and 300 is written out.
  auto text = [&](int32_t id, uint32_t flags = 0) {
    PropertyValue out;
    t.GetProperty(id, out, flags);
    return PackedTextToNarrow(out.ToText().GetOrEmpty());
  };
  EXPECT_EQ(text(kTwinPropRatio), "500");
  EXPECT_EQ(text(kTwinPropRatio, kPropFlagStorage), "") << "the default is left out";
  v.SetInteger(300);
  t.SetProperty(kTwinPropRatio, v, 0);
  EXPECT_EQ(text(kTwinPropRatio, kPropFlagStorage), "300");
  EXPECT_EQ(text(kPropName), "Twins");
  EXPECT_EQ(text(kTwinPropMultiples), "Twins");
  EXPECT_EQ(text(kTwinPropX), "100");
  PropertyValue siblings;
  t.GetProperty(kTwinPropSiblings, siblings, 0);
  ASSERT_NE(siblings.GetObjectList(), nullptr);
  EXPECT_EQ(siblings.GetObjectList()->GetCount(), 2);
  v.SetText("born at dawn");
  t.SetProperty(kTwinPropComment, v, 0);

  // Through a snapshot.
  CTwin copy;
  // The snapshot keeps the reference to the family as it is, so the copy points to the same live
  // family and not to a duplicate.
  ASSERT_TRUE(copy.ReadImage(t.MakeImage()));
  EXPECT_EQ(copy.GetRatio(), 300);
  EXPECT_EQ(copy.GetTwinType(), kTwinUnknown);
  EXPECT_EQ(copy.GetX(), 100);
  EXPECT_EQ(copy.GetFamily(), tf.sf.family.get());
  EXPECT_EQ(copy.GetZOrder(), kTwinZOrder);
  EXPECT_EQ(PackedTextToNarrow(copy.Comment().CStr()), "born at dawn");

  // Through a saved graph: the loaded links find their loaded twin.
  ArchiveObjectFactory previous = SetArchiveObjectFactory(&genealogytest::MakeForTests);
  CObjectArchive out;
  out.AddRoot(&t);
  for (auto& l : tf.sf.links) out.AddRoot(l.get());
  const uint8_t* block = out.SaveGraphToBlock(true);
  ASSERT_NE(block, nullptr);
  // Copied out so that the reading archive works on memory separate from the block of the writing
  // one.
  const std::vector<uint8_t> bytes(block, block + out.GetSize());
  CObjectArchive in;
  PtrArray* loaded = in.LoadGraphFromBlock(bytes.data(), bytes.size());
  // The factory is a global setting, so it is put back before the next assertion can end the test.
  SetArchiveObjectFactory(previous);
  ASSERT_NE(loaded, nullptr);
  std::vector<std::unique_ptr<IRuntimeObject>> objects;
  CTwin* loadedTwin = nullptr;
  for (void* item : *loaded) {
    // The list holds void pointers made from IArchiveObject, so they have to be cast back to that
    // type first. Going straight to IRuntimeObject could give a wrong address if the two bases lie
    // at different places in the object.
    auto* o = static_cast<IRuntimeObject*>(static_cast<IArchiveObject*>(item));
    if (o->GetTypeCode() == kTypeTwin) loadedTwin = static_cast<CTwin*>(o);
  }
  ASSERT_NE(loadedTwin, nullptr);
  PtrArray loadedLinks;
  loadedTwin->GetLinkList(loadedLinks);
  // The twin was saved along with its links, and after loading it must know both of them again
  // without any call to SetTwin here.
  EXPECT_EQ(loadedLinks.GetCount(), 2);
  EXPECT_EQ(loadedTwin->GetRatio(), 300);
  // Links first, so that the twin never outlives its family's links.
  for (void* item : *loaded) {
    auto* o = static_cast<IRuntimeObject*>(static_cast<IArchiveObject*>(item));
    if (o->GetTypeCode() == kTypePedigreeLink) objects.emplace_back(o);
  }
  for (void* item : *loaded) {
    auto* o = static_cast<IRuntimeObject*>(static_cast<IArchiveObject*>(item));
    if (o->GetTypeCode() != kTypePedigreeLink) objects.emplace_back(o);
  }
}

TEST(Twins, PageSettlingMenuAndTip) {
  TwinFamily tf({60, 140});
  tf.sf.family->SetPageIndex(2);
  for (auto& p : tf.sf.people) p->SetPageIndex(2);
  // With -1 the twin takes its page from the family and the children. They agree on 2, so the call
  // succeeds.
  EXPECT_EQ(tf.twin->SetPage(-1), 1);
  EXPECT_EQ(tf.twin->GetPageIndex(), 2);
  EXPECT_FALSE(tf.twin->IsMisplaced());
  tf.sf.people[1]->SetPageIndex(3);
  // One twin is on page 3 and the other on 2, so no single page fits. The call returns 0 and the
  // twin counts as misplaced.
  EXPECT_EQ(tf.twin->SetPage(-1), 0);
  EXPECT_TRUE(tf.twin->IsMisplaced());
  EXPECT_FALSE(tf.twin->IsHidden()) << "the mark is not stored";

  // A marked family marks the twin; a marked twin its family and twins.
  auto clear = [&] {
    // Resets the marks between the cases. The links are not included, so the case that starts from
    // a link clears them itself.
    tf.twin->SetScratch(0);
    tf.sf.family->SetScratch(0);
    for (auto& p : tf.sf.people) p->SetScratch(0);
  };
  clear();
  tf.sf.family->SetScratch(kSettleGiven);
  // The list is empty, so the marks alone drive this. One call passes the family's mark on to the
  // twin and to its children, and 1 reports that something was marked.
  EXPECT_EQ(tf.twin->Settle(PtrArray{}), 1);
  EXPECT_EQ(tf.twin->GetScratch(), kSettleDependent);
  EXPECT_EQ(tf.sf.people[0]->GetScratch(), kSettleDependent);
  clear();
  EXPECT_EQ(tf.twin->SettleFlags(kSpreadUpward), 0) << "an unmarked twin spreads nothing";
  tf.twin->SetScratch(kSpreadReached);
  EXPECT_EQ(tf.twin->SettleFlags(kSpreadUpward), 1);
  EXPECT_EQ(tf.sf.family->GetScratch(), kSpreadReached);
  // The twin still has its mark from the upward step. This time the spread goes to the children,
  // who get kSpreadSecond and not kSpreadReached.
  EXPECT_EQ(tf.twin->SettleFlags(kSpreadChildren), 1);
  EXPECT_EQ(tf.sf.people[1]->GetScratch(), kSpreadSecond);
  // A child's link that reaches the family takes the twin along.
  clear();
  for (auto& l : tf.sf.links) l->SetScratch(0);
  tf.sf.people[0]->SetScratch(kSpreadReached);
  EXPECT_EQ(tf.sf.LinkOf(0).SettleFlags(kSpreadUpward), 1);
  EXPECT_EQ(tf.sf.family->GetScratch(), kSpreadReached);
  EXPECT_EQ(tf.twin->GetScratch(), kSpreadSecond);
  clear();
  tf.twin->SetScratch(kSpreadReached | kSpreadExcluded);
  // The excluded mark outweighs the reached one, so nothing is passed on.
  EXPECT_EQ(tf.twin->SettleFlags(kSpreadDownward), 0);

  // The type menu checks the current type.
  for (const TwinMenuItem& item : tf.twin->GetTypeMenu()) {
    // The fixture makes its twins identical, so that entry alone may be checked. The command of an
    // entry must also lead back to the same type.
    EXPECT_EQ(item.checked, item.command == kCommandTwinIdentical) << item.command;
    EXPECT_EQ(TwinTypeOfCommand(item.command), item.type);
  }
  struct Menu : IObjectMenu {
    std::vector<int32_t> parts, removed;
    void AddViewMenuPart(int32_t part) override { parts.push_back(part); }
    void RemoveCommand(int32_t command) override { removed.push_back(command); }
  } menu;
  // A link that hangs from a twin adds the twin's part to its menu and takes command 824 out.
  tf.sf.LinkOf(0).BuildContextMenu(menu);
  EXPECT_NE(std::find(menu.parts.begin(), menu.parts.end(), kMenuPartTwin), menu.parts.end());
  EXPECT_NE(std::find(menu.removed.begin(), menu.removed.end(), 824), menu.removed.end());

  tf.sf.people[0]->SetBirth("2 JAN 2000");
  tf.sf.people[1]->SetBirth("1 JAN 2000");
  TextBuffer tip;
  tf.twin->GetToolTipText(tip, nullptr, 0, 0);
  // The children are listed by birth and not by the order they were added: Twin 2 was born a day
  // earlier and comes first.
  EXPECT_EQ(PackedTextToNarrow(GetPacked(tip)), "Identical Twins: Twin 2, Twin 1");

  const std::pair<int32_t, const char*> words[] = {{0, "Twin?"},      {1, "Single Twin?"}, {2, "Twins"},
                                                    {3, "Triplets"},   {8, "Octuplets"},    {9, "Multiple Births"},
                                                    {-4, "Twin?"}};
  // Numbers below 1 give the same word as 0, and 9 already falls under the general term.
  for (auto [n, word] : words) EXPECT_STREQ(GetTwinCountText(n), word) << n;
}

TEST(Twins, SelectionsThatMayBecomeTwinsAndLinkOrder) {
  SmallFamily a;
  Person& a1 = a.Add("a1", 60, 260, kLinkTypeBiological);
  Person& a2 = a.Add("a2", 140, 260, kLinkTypeBiological);
  Person& parent = a.Add("p", 40, 100, kLinkTypeParent);
  SmallFamily b;
  Person& b1 = b.Add("b1", 300, 260, kLinkTypeBiological);
  // Individuals find their links through their back references here.
  for (size_t i = 0; i < a.links.size(); ++i) a.people[i]->BackReferences().Add(a.links[i].get());
  b1.BackReferences().Add(b.links[0].get());

  // Empties the array first, because the same one is used again for each case.
  auto fill = [](PtrArray& s, std::initializer_list<void*> items) {
    s.RemoveAll();
    for (void* i : items) s.Add(i);
  };
  CTwin t1, t2;
  // Two children of one family pass with a count of 1 but not with 2. A child's link stands for
  // the child, so a1 with link 1 makes two children, while a1 with link 0 is one child twice. A
  // child of another family spoils the selection, and so does a second twin. The link of a parent
  // does no harm, but the parent as an individual does.
  const struct {
    std::initializer_list<void*> selection;
    int32_t count;
    bool expected;
  } cases[] = {
      {{&a1, &a2}, 1, true},
      {{&a1, &a2}, 2, false},
      {{&a1, &a2, &b1}, 1, false},
      {{&a1, &a.LinkOf(1)}, 1, true},
      {{&a1, &a.LinkOf(0)}, 1, false},  // one child, counted once
      {{&a1, &a2, &a.LinkOf(2), &t1}, 1, true},
      {{&a1, &a2, &t1, &t2}, 1, false},
      {{&a1, &a2, &parent}, 1, false},  // a parent is no child
  };
  PtrArray selection;
  for (size_t i = 0; i < std::size(cases); ++i) {
    fill(selection, cases[i].selection);
    EXPECT_EQ(CanSelectionBeTwins(selection, cases[i].count), cases[i].expected) << "case " << i;
  }

  // Links by child: birth first, then where they start, then x.
  a1.SetBirth("1990");
  a2.SetBirth("1985");
  PtrArray links;
  fill(links, {&a.LinkOf(0), &a.LinkOf(1)});
  // The link of a2 was added second but comes first, since 1985 is before 1990.
  SortLinksByChild(links);
  EXPECT_EQ(links.GetAt(0), &a.LinkOf(1));
  a2.SetBirth("1990");
  // The list is still in the order of the last sort, so the smaller x has to move forward. A sort
  // that left equal births alone would fail here.
  SortLinksByChild(links);
  EXPECT_EQ(links.GetAt(0), &a.LinkOf(0)) << "same birth: the smaller x first";

  CTwin bar;
  SetTwinOfLinks(links, &bar);
  EXPECT_EQ(a.LinkOf(0).GetTwin(), &bar);
  EXPECT_EQ(bar.GetTwinCount(), 2);
  // Null takes the links off their twin. The count must drop to 0 as well, so that both sides of
  // the relation agree.
  SetTwinOfLinks(links, nullptr);
  EXPECT_EQ(bar.GetTwinCount(), 0);
}

}  // namespace
