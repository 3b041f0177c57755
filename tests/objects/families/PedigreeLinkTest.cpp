// Pedigree links: end points and heights on straight and routed links,
// dragging (insert, merge, trim, the start handle), the wrong-way mark,
// drawing by link type, settling and spreading, properties, the load
// fix-up, the misplaced mark, and both archive forms.

#include "objects/families/PedigreeLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "document/base/ObjectFactory.h"
#include "foundation/drawing/DrawContext.h"
#include "support/RecordingDevice.h"
#include "tests/objects/GenealogyFixture.h"

namespace {

using genealogytest::Person;
using genealogytest::SmallFamily;
using testsupport::RecordingDevice;

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(PedigreeLinkRoute, EndPointsAndHeights) {
  SmallFamily sf;  // family line y 100, children line y 160
  sf.Add("Ann", 40, 60, kLinkTypeParent);
  sf.Add("Cid", 130, 250, kLinkTypeBiological);
  CPedigreeLink& parent = sf.LinkOf(0);
  CPedigreeLink& child = sf.LinkOf(1);
  LinkEnds ends;
  child.GetEndPoints(ends);
  ASSERT_TRUE(ends.hasStart && ends.hasEnd);
  EXPECT_TRUE(Same(ends.start, {130, 160}));  // straight above the child, on the children line
  EXPECT_TRUE(Same(ends.end, {130, 250}));
  parent.GetEndPoints(ends);
  EXPECT_TRUE(Same(ends.start, {40, 100}));  // a parent hangs from the family line
  EXPECT_EQ(child.GetXAtY(200), 130);
  EXPECT_EQ(child.GetLowestY(), 250);

  // Routed: across at 200, then down to the child.
  child.Points().Append(100, 200);
  child.Points().Append(200, 200);
  child.GetEndPoints(ends);
  EXPECT_TRUE(Same(ends.start, {100, 160}));  // the first bend point's column
  sf.people[1]->Place(200, 300);
  EXPECT_EQ(child.GetXAtY(250), 200);
  EXPECT_EQ(child.GetXAtY(180), 100);
  child.Points().SetAt(1, 200, 260);  // a sloped segment: interpolated
  EXPECT_EQ(child.GetXAtY(230), 150);
  child.Points().SetAt(1, 200, 200);
  sf.people[1]->Place(200, 200);  // the last two at one height: their middle
  EXPECT_EQ(child.GetXAtY(200), 200);
  child.Points().RemoveAll();
  sf.people[1]->Place(300, 300);
  child.Points().Append(100, 300);  // flat final segment
  EXPECT_EQ(child.GetXAtY(300), 200);
  // Far-apart points do not overflow the interpolation.
  child.Points().SetAt(0, -2000000000, 160);
  sf.people[1]->Place(2000000000, 2000000000);
  EXPECT_GT(child.GetXAtY(1000000000), -2000000000);

  CPedigreeLink lone;
  lone.GetEndPoints(ends);
  EXPECT_FALSE(ends.hasStart || ends.hasEnd);
}

TEST(PedigreeLinkDrag, InsertMergeTrimAndTheStartHandle) {
  SmallFamily sf;
  sf.Add("Cid", 130, 250, kLinkTypeBiological);
  CPedigreeLink& link = sf.LinkOf(0);
  link.SetOptions(kLinkAutoRoute);
  link.Points().Append(100, 200);
  link.Points().Append(130, 200);
  // The midpoint of the segment ending at bend point 1 inserts a point.
  int32_t handle = 103;
  link.DragHandle(handle, {115, 210}, 0);
  EXPECT_EQ(handle, 102);
  EXPECT_EQ(link.Points().GetCount(), 3);
  EXPECT_FALSE(link.GetOptions() & kLinkAutoRoute);  // any drag ends the automatic route
  // Dropped within 7 units of bend point 0: the two merge.
  link.DragHandle(handle, {106, 205}, kDragFinished);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(link.Points().GetCount(), 2);
  // 8 units away is no merge.
  handle = 93;
  link.DragHandle(handle, {130, 230}, 0);
  EXPECT_EQ(handle, 104);  // appended: 98 + 2 x count
  link.DragHandle(handle, {138, 230}, kDragFinished);
  EXPECT_NE(handle, 0);

  // Collinear ends are trimmed when the drag is finished.
  link.Points().RemoveAll();
  const POINT route[4] = {{100, 170}, {100, 200}, {130, 200}, {130, 230}};
  link.Points().SetPoints(route, 4);
  handle = 102;
  link.DragHandle(handle, {100, 205}, kDragFinished);
  ASSERT_EQ(link.Points().GetCount(), 2);
  EXPECT_TRUE(Same(link.Points().GetAt(0), {100, 205}));
  EXPECT_TRUE(Same(link.Points().GetAt(1), {130, 200}));
  EXPECT_EQ(handle, 102);

  // The start moves the first bend point sideways only.
  handle = kHandleStart;
  link.DragHandle(handle, {90, 999}, 0);
  EXPECT_TRUE(Same(link.Points().GetAt(0), {90, 205}));
  EXPECT_EQ(handle, 100);
  // Without bend points the start moves the individual sideways only.
  link.Points().RemoveAll();
  handle = kHandleStart;
  link.DragHandle(handle, {150, 999}, kDragFinished);
  EXPECT_EQ(sf.people[0]->GetX(), 150);
  EXPECT_EQ(sf.people[0]->GetY(), 250);
  EXPECT_EQ(handle, kHandleEnd);  // no bend point left
  handle = kHandleEnd;
  link.DragHandle(handle, {170, 260}, 0);
  EXPECT_TRUE(Same(sf.people[0]->GetPosition(), {170, 260}));
  EXPECT_GE(link.GetBounds().right, 190);  // the individual's bounds are taken in
}

TEST(PedigreeLinkDrawing, WrongWayMarkAndStylesByType) {
  SmallFamily sf;
  sf.Add("Ann", 40, 140, kLinkTypeParent);  // a parent below its family line
  sf.Add("Cid", 130, 250, kLinkTypeAdopted);
  sf.Add("Dee", 70, 250, kLinkTypeFoster);
  CPedigreeLink& parent = sf.LinkOf(0);
  EXPECT_TRUE(parent.IsInverted());
  parent.UpdateInvertedMark();
  EXPECT_TRUE(parent.HasFlags(kLinkInverted));
  sf.people[0]->Place(40, 60);
  EXPECT_FALSE(parent.IsInverted());
  parent.UpdateInvertedMark();
  EXPECT_FALSE(parent.HasFlags(kLinkInverted));
  CPedigreeLink& adopted = sf.LinkOf(1);
  EXPECT_FALSE(adopted.IsInverted());
  sf.people[1]->Place(130, 120);  // a child above the children line
  EXPECT_TRUE(adopted.IsInverted());
  adopted.UpdateInvertedMark();

  RecordingDevice dc;
  CDrawContext context;
  context.Init(DrawDocument{}, &dc, nullptr);
  adopted.Draw(context);
  ASSERT_FALSE(dc.Only("SelectPen").empty()) << dc.Joined();
  EXPECT_EQ(dc.Only("SelectPen").front(), "SelectPen #FF0000 w3");
  EXPECT_EQ(dc.calls[1], "MoveTo 130,160");
  EXPECT_EQ(dc.calls[2], "LineTo 130,156");  // dashes of w + 1
  // The wrong-way link shows its selection feedback in red.
  ASSERT_FALSE(dc.Only("FillSolidRect").empty()) << dc.Joined();
  EXPECT_EQ(dc.Only("FillSolidRect").front(), "FillSolidRect (126,156,135,165) #0000FF");

  RecordingDevice foster;
  CDrawContext fc;
  fc.Init(DrawDocument{}, &foster, nullptr);
  sf.LinkOf(2).Draw(fc);
  EXPECT_EQ(foster.Only("SelectPen").front(), "SelectPen #008000 w3");
  EXPECT_EQ(foster.calls[2], "LineTo 70,161");  // dots

  // The traditional doubled adoption line: solid at x - w, dashed at x + w.
  sf.people[1]->Place(130, 250);
  adopted.UpdateInvertedMark();
  const uint32_t before = SetAppDisplayFlags(kAppDisplayTraditional);
  RecordingDevice twice;
  CDrawContext tc;
  tc.Init(DrawDocument{}, &twice, nullptr);
  adopted.Draw(tc);
  SetAppDisplayFlags(before);
  EXPECT_EQ(twice.calls[1], "MoveTo 127,160");
  EXPECT_EQ(twice.calls[2], "LineTo 127,250");
  EXPECT_EQ(twice.calls[3], "MoveTo 133,160");
  EXPECT_EQ(GetPedigreeDefaultColor(1), kColorExplicitBlack);
  EXPECT_EQ(GetPedigreeDefaultColor(7), 0u);
  EXPECT_EQ(GetPedigreeDefaultColor(40), 0x808080u);
}

TEST(PedigreeLinkSettle, DependentsAndSpreading) {
  SmallFamily sf;
  Person& ann = sf.Add("Ann", 40, 60, kLinkTypeParent);
  Person& cid = sf.Add("Cid", 130, 250, kLinkTypeBiological);
  CPedigreeLink& parent = sf.LinkOf(0);
  CPedigreeLink& child = sf.LinkOf(1);
  auto clear = [&] {
    for (CDrawObject* o : {static_cast<CDrawObject*>(sf.family.get()), static_cast<CDrawObject*>(&ann),
                           static_cast<CDrawObject*>(&cid), static_cast<CDrawObject*>(&parent),
                           static_cast<CDrawObject*>(&child)})
      o->SetScratch(0);
  };
  PtrArray list;
  list.Add(&parent);
  clear();
  parent.SetScratch(kSettleGiven);
  EXPECT_EQ(parent.Settle(list), 1);
  EXPECT_EQ(ann.GetScratch(), kSettleReached);
  EXPECT_EQ(sf.family->GetScratch(), kSettleDependent);
  EXPECT_EQ(parent.Settle(list), 0);  // nothing further changes

  clear();
  ann.SetScratch(kSettleGiven);
  EXPECT_EQ(parent.Settle(list), 0);  // marks, but reports no change
  EXPECT_EQ(parent.GetScratch(), kSettleDependent);

  // Upward from a child: the family, then the parents.
  clear();
  cid.SetScratch(kSpreadReached);
  EXPECT_EQ(child.SettleFlags(kSpreadUpward), 1);
  EXPECT_EQ(sf.family->GetScratch(), kSpreadReached);
  EXPECT_EQ(child.GetScratch(), kSpreadReached);
  EXPECT_EQ(parent.SettleFlags(kSpreadUpward), 1);
  EXPECT_EQ(ann.GetScratch(), kSpreadReached);
  EXPECT_EQ(parent.GetScratch(), kSpreadReached);
  // The excluded mark blocks everything.
  clear();
  cid.SetScratch(kSpreadReached);
  sf.family->SetScratch(kSpreadExcluded);
  EXPECT_EQ(child.SettleFlags(kSpreadConnected), 0);
  // Generations count down.
  clear();
  ann.SetScratch(kSpreadReached | 3);
  EXPECT_EQ(parent.SettleFlags(1), 1);
  EXPECT_EQ(sf.family->GetScratch(), kSpreadReached | 2);
}

TEST(PedigreeLinkProperties, TypesReferencesAndFixups) {
  SmallFamily sf;
  Person& cid = sf.Add("Cid", 130, 250, 0);
  CPedigreeLink& link = sf.LinkOf(0);
  PropertyValue v;
  v.SetInteger(0);
  EXPECT_EQ(link.SetProperty(Props::PedigreeLink::kPedigreeLink, v, 0), kPropWrongType);
  EXPECT_EQ(link.GetLinkType(), 0);
  sf.family->SetSizeCode(11);
  link.SetScratch(kScratchTakeEndSize);
  ASSERT_EQ(link.SetProperty(kPropLoadFixup, v, 0), kPropOk);
  EXPECT_EQ(link.GetLinkType(), kLinkTypeBiological);  // untyped links become biological
  EXPECT_EQ(link.GetSizeCode(), 11);
  // The two reasons to reverse a route reverse it once.
  link.Points().Append(1, 1);
  link.Points().Append(2, 2);
  PropertyValue file;
  file.SetInteger(kFixupReversedConnections | kFixupEarlyBeta);
  ASSERT_EQ(link.SetProperty(kPropLoadFixup, file, 0), kPropOk);
  EXPECT_EQ(link.Points().GetAt(0).x, 2);
  file.SetInteger(kFixupEarlyBeta);
  link.SetProperty(kPropLoadFixup, file, 0);
  EXPECT_EQ(link.Points().GetAt(0).x, 1);
  link.Points().RemoveAll();
  v.SetInteger(4);
  ASSERT_EQ(link.SetProperty(Props::PedigreeLink::kPedigreeLink, v, 0), kPropOk);
  PropertyValue out;
  link.GetProperty(Props::PedigreeLink::kChild, out, 0);
  EXPECT_EQ(out.GetObject(), &cid);
  link.GetProperty(Props::PedigreeLink::kParent, out, 0);
  EXPECT_EQ(out.GetObject(), nullptr);
  link.GetProperty(3, out, 0);
  EXPECT_EQ(PackedTextToNarrow(out.ToText().GetOrEmpty()), "PedigreeLink: Foster Child (Cid)");
  PropertyValue comment;
  comment.SetPooledText(std::string_view("Placed 1970"));
  ASSERT_EQ(link.SetProperty(Props::PedigreeLink::kComment, comment, 0), kPropOk);
  TextBuffer tip;
  link.GetToolTipText(tip, nullptr, 0, 0);
  EXPECT_EQ(PackedTextToNarrow(tip.CStr()), "PedigreeLink: Foster Child (Cid)\r\nPlaced 1970");
  PropertyValue family;
  family.SetObject(&cid);  // not a family
  EXPECT_NE(link.SetProperty(Props::PedigreeLink::kFamily, family, 0), kPropOk);
  PropertyValue agency;
  agency.SetPooledText(std::string_view("County"));
  ASSERT_EQ(link.SetProperty(Props::PedigreeLink::kAdoptionAgency, agency, 0), kPropOk);
  link.GetProperty(Props::PedigreeLink::kDataLevel, out, 0);
  EXPECT_EQ(out.ToIntegerQuick(), 2);  // the adoption data and the comment
  EXPECT_EQ(link.GetDefaultZOrder(), kPedigreeLinkZOrder);
  EXPECT_EQ(link.GetZOrder(), kPedigreeLinkZOrder);

  // Automatic routes.
  link.SetAutoRoute(122);
  ASSERT_EQ(link.Points().GetCount(), 1);
  EXPECT_TRUE(Same(link.Points().GetAt(0), {120, 175}));  // halfway between the family line and the child
  EXPECT_EQ(link.GetColumnX(), 130);
  link.ClearAutoRoute();
  EXPECT_TRUE(link.Points().IsEmpty());
}

TEST(PedigreeLinkPages, MisplacedLinksStayAndDoNotReloadHidden) {
  SmallFamily sf;
  Person& cid = sf.Add("Cid", 130, 250, kLinkTypeBiological);
  CPedigreeLink& link = sf.LinkOf(0);
  sf.family->SetPageIndex(2);
  cid.SetPageIndex(3);
  EXPECT_EQ(link.SetPage(-1), 0);
  EXPECT_TRUE(link.IsMisplaced());
  EXPECT_FALSE(link.IsHidden());
  CPedigreeLink back;
  ASSERT_TRUE(back.ReadImage(link.MakeImage()));
  EXPECT_FALSE(back.IsHidden());
  cid.SetPageIndex(2);
  EXPECT_EQ(link.SetPage(-1), 1);
  EXPECT_FALSE(link.IsMisplaced());
  EXPECT_EQ(link.GetPageIndex(), 2);
}

// Saves the family, its people and links as a graph in a format and loads
// them back.
struct Reloaded {
  CObjectArchive ar;
  PtrArray* objects = nullptr;
  std::vector<uint8_t> block;
  Reloaded(SmallFamily& sf, uint32_t version) {
    CObjectArchive out;
    out.SetFormatVersion(version);
    out.AddRoot(sf.family.get());
    for (auto& p : sf.people) out.AddRoot(p.get());
    for (auto& l : sf.links) out.AddRoot(l.get());
    const uint8_t* data = out.SaveGraphToBlock(false);
    if (!data) return;
    block.assign(data, data + out.GetSize());
    ar.SetObjectFactory(genealogytest::MakeForTests);
    objects = ar.LoadGraphFromBlock(block.data(), block.size());
  }
  ~Reloaded() {
    if (!objects) return;
    // In the archive's order: families and links forget each other whichever
    // goes first.
    std::vector<IArchiveObject*> all;
    for (void* o : *objects) all.push_back(static_cast<IArchiveObject*>(o));
    for (IArchiveObject* o : all) delete o;
  }
  CPedigreeLink* Link(int n) {
    for (void* o : *objects)
      if (static_cast<IArchiveObject*>(o)->GetTypeCode() == kTypePedigreeLink && n-- == 0)
        return static_cast<CPedigreeLink*>(o);
    return nullptr;
  }
  bool HasInts(std::initializer_list<int32_t> ints) const {
    std::vector<uint8_t> want;
    for (int32_t v : ints)
      for (int k = 0; k < 4; ++k) want.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return std::search(block.begin(), block.end(), want.begin(), want.end()) != block.end();
  }
};

TEST(PedigreeLinkArchive, CurrentAndOldForms) {
  SmallFamily sf;
  sf.Add("Cid", 130, 250, kLinkTypeFoster);
  sf.Add("Ann", 40, 60, kLinkTypeParent);
  CPedigreeLink& link = sf.LinkOf(0);
  link.Points().Append(101, 202);
  link.Points().Append(303, 404);
  link.SetColor(0x123456);

  Reloaded current(sf, 0x20400);
  ASSERT_TRUE(current.objects);
  CPedigreeLink* a = current.Link(0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetLinkType(), kLinkTypeFoster);
  EXPECT_EQ(a->GetColor(), 0x123456u);
  ASSERT_EQ(a->Points().GetCount(), 2);
  EXPECT_TRUE(Same(a->Points().GetAt(0), {101, 202}));
  ASSERT_TRUE(a->GetFamily() && a->GetIndividual());
  EXPECT_EQ(a->GetFamily()->GetLinks().Find(a), 0);  // the family knows its links again
  EXPECT_EQ(a->GetIndividual()->GetX(), 130);

  Reloaded old(sf, 0x10000);
  ASSERT_TRUE(old.objects);
  EXPECT_TRUE(old.HasInts({2, 303, 404, 101, 202}));  // stored in the old, reversed order
  EXPECT_TRUE(Same(link.Points().GetAt(0), {101, 202}));  // the saved link is left as it was
  CPedigreeLink* b = old.Link(0);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->Points().GetCount(), 2);
  EXPECT_TRUE(Same(b->Points().GetAt(0), {101, 202}));  // read back right
  EXPECT_TRUE(Same(b->Points().GetAt(1), {303, 404}));
  EXPECT_EQ(b->GetLinkType(), kLinkTypeAdopted);  // types above 2 are stored as 3
  EXPECT_EQ(old.Link(1)->GetLinkType(), kLinkTypeParent);
  ASSERT_TRUE(b->GetIndividual());
  EXPECT_EQ(b->GetIndividual()->GetY(), 250);
}

TEST(PedigreeLinkArrays, ColumnsAndRanges) {
  SmallFamily sf;
  sf.Add("A", 150, 250, kLinkTypeBiological);
  sf.Add("B", 50, 250, kLinkTypeBiological);
  sf.Add("C", 100, 250, kLinkTypeBiological);
  PtrArray links;
  for (auto& l : sf.links) links.Add(l.get());
  SortLinksByColumn(links);
  EXPECT_EQ(links.GetAt(0), sf.links[1].get());
  int32_t lo = 0, hi = 0;
  GetLinksXRange(links, lo, hi);
  EXPECT_EQ(lo, 50);
  EXPECT_EQ(hi, 150);
  EXPECT_EQ(GetLinksCenterX(links), 100);
  EXPECT_EQ(sf.LinkOf(0).GetOtherEnd(sf.people[0].get()), sf.family.get());
  EXPECT_EQ(sf.LinkOf(0).GetChildFamily(), sf.family.get());
  EXPECT_EQ(sf.LinkOf(0).GetNonBiologicalFamily(), nullptr);
  EXPECT_EQ(sf.LinkOf(0).GetFamilyOfChild(sf.people[0].get()), sf.family.get());
  EXPECT_EQ(sf.LinkOf(0).GetFamilyOfParent(sf.people[0].get()), nullptr);
  EXPECT_EQ(sf.LinkOf(0).GetChildOfFamily(sf.family.get()), sf.people[0].get());
  EXPECT_EQ(sf.LinkOf(0).GetChildOfFamily(sf.people[1].get()), nullptr);
}

TEST(PedigreeLinkArrays, ChildOrderByBirthThenStartThenPosition) {
  SmallFamily sf;
  // D and E share a birth date and a start column: the individual's x
  // decides; C has no birth date at all.
  Person& a = sf.Add("A", 150, 250, kLinkTypeBiological);
  Person& b = sf.Add("B", 50, 250, kLinkTypeBiological);
  Person& c = sf.Add("C", 90, 250, kLinkTypeBiological);
  Person& d = sf.Add("D", 130, 250, kLinkTypeBiological);
  Person& e = sf.Add("E", 120, 250, kLinkTypeBiological);
  a.SetBirth("1 JAN 1950");
  b.SetBirth("1 JAN 1960");
  d.SetBirth("5 MAY 1955");
  e.SetBirth("5 MAY 1955");
  sf.LinkOf(3).Points().Append(125, 200);
  sf.LinkOf(4).Points().Append(125, 200);
  PtrArray links;
  for (auto& l : sf.links) links.Add(l.get());
  SortLinksByChild(links);
  std::string order;
  for (void* l : links) order += static_cast<Person*>(static_cast<CPedigreeLink*>(l)->GetIndividual())->name;
  // A child without a birth date comes last.
  EXPECT_EQ(order, "AEDBC");
  EXPECT_EQ(c.name, "C");
}

}  // namespace

namespace {

// The type lists of the sheet and the table write an enumerated value; a
// number is what files and scripts give. Both set the type; neither may
// set "no type".
TEST(PedigreeLinkTypeValue, AnEnumeratedTypeIsTakenLikeANumber) {
  CPedigreeLink link;
  struct Case {
    bool enumerated;
    int32_t type;
    uint32_t result;
    int32_t after;
  };
  const Case cases[] = {{true, kLinkTypeAdopted, kPropOk, kLinkTypeAdopted},
                        {false, kLinkTypeFoster, kPropOk, kLinkTypeFoster},
                        {true, kLinkTypeParent, kPropOk, kLinkTypeParent},
                        {true, 0, kPropWrongType, kLinkTypeParent},
                        {false, -2, kPropWrongType, kLinkTypeParent}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.enumerated ? " enumerated" : " number"));
    PropertyValue value;
    if (c.enumerated) value.SetEnum(c.type);
    else value.SetInteger(c.type);
    EXPECT_EQ(link.SetProperty(Props::PedigreeLink::kPedigreeLink, value, 0), c.result);
    EXPECT_EQ(link.GetLinkType(), c.after);
  }
}

}  // namespace
