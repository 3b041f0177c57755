// Families: defaults and widths, the relation styles as the device sees
// them (marks, status letters, the second line, end-of-family marks, the
// label halo), status-string operations, hit codes, properties, children
// order, the stored image, the old relation codes, and a whole small family
// drawn with Cairo against its reference picture.

#include "objects/families/Family.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "objects/families/Union.h"
#include "support/PinnedFonts.h"
#include "support/RecordingDevice.h"
#include "support/ReferencePicture.h"
#include "support/TestSupport.h"
#include "tests/objects/GenealogyFixture.h"

namespace {

using genealogytest::Person;
using genealogytest::SmallFamily;
using testsupport::RecordingDevice;

// Compares whole recorded calls, coordinates included, so "MoveTo 91,105" does not match a call
// that merely begins that way. It says nothing about the order of calls: two hits joined with &&
// need not be neighbours in the recording.
bool Has(const RecordingDevice& dc, const std::string& call) {
  return std::find(dc.calls.begin(), dc.calls.end(), call) != dc.calls.end();
}

// Draws the family on a recording device.
RecordingDevice Drawn(CFamily& family) {
  // Each call starts with a new device, so its list holds the calls of one drawing and the results
  // of several drawings can be compared.
  RecordingDevice dc;
  CDrawContext context;
  context.Init(DrawDocument{}, &dc, nullptr);
  // Layout comes before drawing, in the same context; the other tests that draw or test hits by
  // hand keep this order too.
  family.UpdateLayout(context);
  family.Draw(context);
  return dc;
}

// Turns the packed status string into narrow text, so tests can compare it with plain literals
// such as "s25d40".
std::string Status(CFamily& f) { return PackedTextToNarrow(f.GetStatusString()); }

TEST(Family, DefaultsWidthsAndRelationKinds) {
  CFamily f;
  EXPECT_EQ(f.GetRight() - f.GetLeft(), 160);
  EXPECT_EQ(f.GetLeft(), -80);
  EXPECT_EQ(f.GetRelationType(), 0);
  EXPECT_EQ(f.GetDrawColor(), 0x808080u);
  EXPECT_EQ(f.GetLabelColor(), kColorExplicitBlack);
  EXPECT_EQ(f.GetLabelFill(), 0xFFFFFFu);
  EXPECT_EQ(f.GetZOrder(), kFamilyZOrder);
  // Kinds run from 0 to 31. 32 is one too many and is ignored, so the kind stays 0.
  f.SetRelationType(32);
  EXPECT_EQ(f.GetRelationType(), 0);
  f.SetRelationType(27);
  EXPECT_EQ(f.GetDrawColor(), 0xA08CFFu);
  // The display flags belong to the whole application, not to this family. The setter returns the
  // former flags, which are put back below so that later tests don't draw in the traditional
  // style.
  const uint32_t before = SetAppDisplayFlags(kAppDisplayTraditional);
  EXPECT_EQ(f.GetDrawColor(), 0u);  // drawn black
  SetAppDisplayFlags(before);
  // An explicit line colour wins over the colour that comes with kind 27.
  f.SetLineColor(0x123456);
  EXPECT_EQ(f.GetDrawColor(), 0x123456u);

  // The line is laid around x, and an odd width gives its extra unit to the left: 101 becomes -51
  // and 50, and 1 becomes -1 and 0.
  const struct {
    int32_t width, left, right;
  } widths[] = {{100, -50, 50}, {101, -51, 50}, {1, -1, 0}, {0, 0, 0}};
  for (const auto& w : widths) {
    f.SetWidth(w.width);
    EXPECT_EQ(f.GetLeft(), w.left) << w.width;
    EXPECT_EQ(f.GetRight(), w.right) << w.width;
  }
}

TEST(FamilyStatus, EntriesAddNormaliseAndMove) {
  CFamily f;
  // Entries are a letter followed by an offset from the left end of the line. Adding keeps them
  // sorted by offset, so s25 ends up before d40 although it came later.
  f.AddStatusEntry(kMarkDivorce, 40);
  f.AddStatusEntry(kMarkSeparation, 25);
  f.AddStatusEntry(kMarkSeparation, 25);  // a duplicate is kept once
  EXPECT_EQ(Status(f), "s25d40");
  // Normalising rounds 25.7 to 26, drops the x and the q, which have no number, and removes the
  // blanks.
  f.SetStatusString("d25.7x s40 q");
  f.NormalizeStatusEntries();  // a fraction stays with its entry; bare letters go
  EXPECT_EQ(Status(f), "d26s40");
  EXPECT_EQ(f.GetStatusEntryPosition(1), 40);
  // Moving an entry leaves its index alone: d90 stays in front of s40, so an index held by the
  // caller still means the same entry.
  f.SetStatusEntryPosition(0, 90);
  EXPECT_EQ(Status(f), "d90s40");  // not normalised afterwards
  // -1 takes the number away and leaves the bare letter, which then reads back as position -1.
  f.SetStatusEntryPosition(1, -1);
  EXPECT_EQ(Status(f), "d90s");
  EXPECT_EQ(f.GetStatusEntryPosition(1), -1);
  // A run of digits no file should hold is clamped, not overflowed.
  f.SetStatusString("d99999999999999999999");
  EXPECT_EQ(f.GetStatusEntryPosition(0), kStatusPositionLimit);
  // Long strings have no fixed buffer to overflow.
  std::string longText;
  for (int i = 0; i < 400; ++i) longText.append("s").append(std::to_string(i));
  f.SetStatusString(longText.c_str());
  // s0 to s7 and the new d7 make nine entries up to offset 7, so index 8 holds 7 whichever of the
  // two equal ones comes first. Without sorting it would hold 8.
  f.AddStatusEntry(kMarkDivorce, 7);
  EXPECT_EQ(f.GetStatusEntryPosition(8), 7);  // sorted in among the others
}

TEST(FamilyDrawing, MarksStatusLettersAndTheSecondLine) {
  SmallFamily sf;
  CFamily& f = *sf.family;  // line from 40 to 160 at y 100, size 7
  f.SetRelationType(4);     // divorce: "//" at the middle
  RecordingDevice plain = Drawn(f);
  // The two strokes run from 91 to 101 and from 99 to 109, which centres the pair on the middle of
  // the line at 100.
  EXPECT_TRUE(Has(plain, "MoveTo 91,105") && Has(plain, "LineTo 101,95")) << plain.Joined();
  EXPECT_TRUE(Has(plain, "MoveTo 99,105") && Has(plain, "LineTo 109,95"));
  EXPECT_EQ(plain.Only("SelectPen").front(), "SelectPen #000080 w3");

  // Offsets count from the left end at 40. 25.7 rounds to 26, giving a centre of 66, so the pair
  // starts nine to its left at 57. s40 gives 80, and its single stroke runs from 75 to 85.
  f.SetStatusString("d25.7s40");
  RecordingDevice status = Drawn(f);
  EXPECT_TRUE(Has(status, "MoveTo 57,105") && Has(status, "LineTo 67,95"));  // "//" at left + 26
  EXPECT_TRUE(Has(status, "MoveTo 75,105") && Has(status, "LineTo 85,95"));  // "/" at left + 40
  EXPECT_FALSE(Has(status, "MoveTo 91,105"));                                   // no middle marks
  // Offset 500 would lie at 540, far past the line, so the mark is centred on the right end at 160
  // instead.
  f.SetStatusString("s500");
  RecordingDevice beyond = Drawn(f);
  EXPECT_TRUE(Has(beyond, "MoveTo 155,105") && Has(beyond, "LineTo 165,95"));  // clamped to the right end
  // x7 has a position but no mark of its own, so kind 4 supplies its double stroke around 47,
  // which starts at 38.
  f.SetStatusString("x7");  // no letter: the kind's own marks at that place
  RecordingDevice kindMarks = Drawn(f);
  EXPECT_TRUE(Has(kindMarks, "MoveTo 38,105") && Has(kindMarks, "LineTo 48,95"));

  // The status string is emptied first so that its marks don't mix with the strokes of the second
  // line.
  f.SetStatusString("");
  f.SetRelationType(21);
  RecordingDevice two = Drawn(f);
  // The second line runs six units above the family line, and its first dash is four long, from 40
  // to 44.
  EXPECT_TRUE(Has(two, "MoveTo 40,94") && Has(two, "LineTo 44,94"));   // pattern 1 at y - 2d
  EXPECT_TRUE(Has(two, "MoveTo 40,100") && Has(two, "LineTo 160,100"));  // the line itself solid
  EXPECT_TRUE(Has(two, "MoveTo 60,160") && Has(two, "LineTo 140,160"));  // and the children line

  f.SetRelationType(15);  // cohabitation: the house, and a gap for it
  RecordingDevice house = Drawn(f);
  EXPECT_TRUE(Has(house, "MoveTo 91,105") && Has(house, "LineTo 100,90"));  // b = 5
  // The family line starts again at 110, to the right of the house around the middle at 100.
  EXPECT_TRUE(Has(house, "MoveTo 110,100"));
}

TEST(FamilyDrawing, EndOfFamilyMarksAndTheLabelHalo) {
  SmallFamily sf;
  CFamily& f = *sf.family;
  f.SetFamilyLineCode(kFamilyLineToComplete);
  RecordingDevice cross = Drawn(f);  // under the children line's right end (140, 160)
  // The cross takes x 131 to 137 and y 163 to 169, so it sits just inside the right end and below
  // the children line.
  EXPECT_TRUE(Has(cross, "MoveTo 131,163") && Has(cross, "LineTo 137,169"));
  EXPECT_TRUE(Has(cross, "MoveTo 137,163") && Has(cross, "LineTo 131,169"));
  f.SetFamilyLineCode(kFamilyLineNoMoreChildren);
  RecordingDevice square = Drawn(f);
  // Exactly one filled rectangle is expected: a five by five square in the default line colour.
  EXPECT_EQ(square.Only("FillRect").size(), 1u);
  EXPECT_EQ(square.Only("FillRect").front(), "FillRect (133,163,138,168) #808080");
  f.SetFamilyLineCode(kFamilyLinePossiblyMore);
  RecordingDevice plus = Drawn(f);
  EXPECT_TRUE(Has(plus, "MoveTo 134,170") && Has(plus, "LineTo 134,162"));

  // The end mark is switched off before the label is drawn, so the two recordings below differ by
  // the label's halo alone.
  f.SetFamilyLineCode(0);
  f.SetDisplayText("Wed 1990");
  RecordingDevice halo = Drawn(f);
  ASSERT_FALSE(halo.Only("TextOut").empty());
  PropertyValue none;
  // The halo is painted in the label fill colour. With a transparent fill its strokes are left
  // out, which shows as a shorter list of calls for the same text.
  none.SetColor(kColorTransparent);
  ASSERT_EQ(f.SetProperty(Props::Family::kDisplayColorLabelFill, none, 0), kPropOk);
  RecordingDevice bare = Drawn(f);
  EXPECT_LT(bare.calls.size(), halo.calls.size());  // no halo strokes
  EXPECT_GT(f.GetLabelSize().cx, 0);
}

TEST(FamilyDrawing, IconModeAndLinkTargetHighlight) {
  SmallFamily sf;
  CFamily& f = *sf.family;  // 120 long: three icons
  const std::vector<IconItem> icons = f.GetIconList();
  // The count is asserted because the next lines index the list. The icons go from the right end
  // inwards, 20 apart (140, then 120), with their top 18 above the line.
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[0].iconId, kFamilyIcon);
  EXPECT_EQ(icons[0].x, 140);
  EXPECT_EQ(icons[0].y, 82);
  EXPECT_EQ(icons[1].x, 120);
  // This flag reduces the drawing to the icons. The hit test follows it: (145, 90) lies inside the
  // icon placed at (140, 82) and is reported as an icon although no hit flags are passed.
  f.SetFlagBits(kDrawClassBit, true);
  RecordingDevice iconOnly = Drawn(f);
  EXPECT_TRUE(iconOnly.Only("LineTo").empty());  // nothing but the icons
  EXPECT_EQ(f.HitTestPoint(145, 90, 0), kHitIcon);
  f.SetFlagBits(kDrawClassBit, false);
  // The width changes around x 100, so the line now runs from 60 to 140 and has room for one icon.
  f.SetWidth(80);
  EXPECT_EQ(f.GetIconList().size(), 1u);

  // The highlight is a small square around the left end of the target line: 56 to 65 across for an
  // end at 60, and 96 to 105 down for y 100.
  f.SetFlagBits(kDrawLinkHighlight, true);
  RecordingDevice family = Drawn(f);
  EXPECT_EQ(family.Only("FillSolidRect").front(), "FillSolidRect (56,96,65,105) #0000FF");
  // With the children line as target the square moves down to y 160. Its x stays the same because
  // both lines now begin at 60.
  f.SetLinkTargetOnChildren(true);
  RecordingDevice children = Drawn(f);
  EXPECT_EQ(children.Only("FillSolidRect").front(), "FillSolidRect (56,156,65,165) #0000FF");
}

TEST(FamilyHits, CodesInTheirOrder) {
  SmallFamily sf;
  CFamily& f = *sf.family;
  CDrawContext context;
  RecordingDevice dc;
  context.Init(DrawDocument{}, &dc, nullptr);
  // The hit codes are checked against a family that has been laid out, so this has to come before
  // the first query.
  f.UpdateLayout(context);
  // Codes 10, 11 and 12 are the left end, middle and right end of the family line; 15 and 17 are
  // the ends of the children line.
  EXPECT_EQ(f.FindHitCode(40, 100), 10);
  EXPECT_EQ(f.FindHitCode(160, 100), 12);
  EXPECT_EQ(f.FindHitCode(140, 160), 17);
  EXPECT_EQ(f.FindHitCode(60, 160), 15);
  // The handles have some tolerance: two units below the middle still counts as the middle.
  EXPECT_EQ(f.FindHitCode(100, 102), 11);
  EXPECT_EQ(f.FindHitCode(100, 130), 93);  // the connector's midpoint
  EXPECT_EQ(f.FindHitCode(100, 120), -2);  // on the connector
  EXPECT_EQ(f.FindHitCode(70, 100), -2);   // on the line
  EXPECT_EQ(f.FindHitCode(70, 130), 0);
  EXPECT_EQ(f.FindHitCode(1000, 100), 0);
  // Status entries answer 20 plus their index. s30 lies at 70, so 71 hits entry 0, and s500 is
  // held at the right end, 160, where entry 1 answers.
  f.SetStatusString("s30s500");
  EXPECT_EQ(f.FindHitCode(71, 100), 20);
  EXPECT_EQ(f.FindHitCode(160, 100), 21);  // the status entry beats the right end
  f.SetStatusString("");
  // HitTestPoint filters the codes by its flags. With 0 the middle at (100, 100) counts as the
  // plain line, -2; the right end needs kHitHandles before it is reported as 12.
  EXPECT_EQ(f.HitTestPoint(100, 100, 4), 11);  // any flag: 11 and 16 stay
  EXPECT_EQ(f.HitTestPoint(100, 100, 0), -2);
  EXPECT_EQ(f.HitTestPoint(160, 100, 4), -2);
  EXPECT_EQ(f.HitTestPoint(160, 100, kHitHandles), 12);
  POINT p{};
  // Code 16 is the middle of the children line: halfway between 60 and 140, at y 160.
  ASSERT_TRUE(f.GetHandlePoint(p, 16));
  EXPECT_TRUE(p == (POINT{100, 160}));
}

TEST(FamilyProperties, EndsChildrenLineAndSnapping) {
  SmallFamily sf;
  CFamily& f = *sf.family;
  PropertyValue v;
  ASSERT_EQ(f.GetProperty(Props::Family::kPositionTopLeft, v, 0), kPropOk);
  POINT p{};
  ASSERT_EQ(v.ToPointInternal(p), kPropOk);
  EXPECT_TRUE(p == (POINT{40, 100 * GetYSign()}));  // the outside's y grows upwards
  // Setting the top right corner moves the right end and the height of the line together but keeps
  // the left end at 40, so the width below reads 170 - 40 = 130.
  v.SetPoint(170, 90);
  ASSERT_EQ(f.SetProperty(Props::Family::kPositionTopRight, v, 0), kPropOk);
  EXPECT_EQ(f.GetRightEnd(), 170);
  EXPECT_EQ(f.GetY(), 90);
  ASSERT_EQ(f.GetProperty(Props::Family::kPositionWidth, v, 0), kPropOk);
  EXPECT_EQ(v.ToIntegerQuick(), 130);
  // The ends of the children line are kept as offsets from its own point at x 100, so 150 is
  // stored as 50.
  v.SetPoint(150, 160);
  ASSERT_EQ(f.SetProperty(Props::Family::kPositionBottomRight, v, 0), kPropOk);
  EXPECT_EQ(f.GetChildRight(), 50);
  PropertyValue bad;
  // 40 lies above the last kind, 31, and is answered with a wrong type error; 11 is in range and
  // is taken as a plain number.
  bad.SetInteger(40);
  EXPECT_EQ(f.SetProperty(Props::Family::kRelation, bad, 0), kPropWrongType);
  bad.SetInteger(11);
  EXPECT_EQ(f.SetProperty(Props::Family::kRelation, bad, 0), kPropOk);
  EXPECT_EQ(f.GetRelationType(), 11);

  // Snapping first moves x so that left <= 0 <= right, then snaps each end.
  CFamily g;
  // The point starts at x 102 with no width; the two corner settings below then put the ends at
  // 113 and 128, both to its right.
  g.MoveBy(102, 51);
  g.SetWidth(0);
  PropertyValue right;
  right.SetPoint(128, 51);
  g.SetProperty(Props::Family::kPositionTopRight, right, 0);
  PropertyValue left;
  left.SetPoint(113, 51);
  g.SetProperty(Props::Family::kPositionTopLeft, left, 0);  // both ends right of x
  // Traced: x first moves from 102 to 113, so that the left offset becomes 0. Then the end at 113
  // snaps to 115 and the one at 128 to 130.
  g.SnapToGrid();
  EXPECT_EQ(g.GetLeft(), 0);
  EXPECT_EQ(g.GetX(), 115);
  EXPECT_EQ(g.GetRightEnd(), 130);
}

TEST(FamilyUnions, OldFlatPropertiesGoToUnionsByType) {
  CFamily f;
  PropertyValue date;
  date.SetPooledText(std::string_view("12 MAY 1970"));
  // Without a document to take the records, nothing is made.
  EXPECT_EQ(f.SetProperty(Props::Family::kMarriageCivilDate, date, 0), kPropNotHandled);
  EXPECT_TRUE(f.GetUnions().IsEmpty());
  // The sink lambda captures nothing, so the list it fills has to be static. It takes over each
  // new union; the family keeps plain pointers in its own list.
  static std::vector<std::unique_ptr<CUnion>> owned;
  const UnionRecordSink before = SetUnionRecordSink([](CGlobal*, CUnion* u) {
    owned.emplace_back(u);
    return true;
  });
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageCivilDate, date, 0), kPropOk);
  PropertyValue priest;
  priest.SetPooledText(std::string_view("Fr. Brown"));
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageReligiousPriest, priest, 0), kPropOk);
  // The notary belongs to a civil marriage, so it goes to the union the civil date made. That is
  // why three settings leave two unions.
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageCivilNotary, priest, 0), kPropOk);
  ASSERT_EQ(f.GetUnions().GetCount(), 2);
  EXPECT_EQ(f.FindUnion(kUnionCivil, false), f.GetUnions().GetAt(0));
  EXPECT_EQ(f.FindUnion(kUnionReligious, false)->GetUnionType(), kUnionReligious);
  PropertyValue comment;
  comment.SetPooledText(std::string_view("Garden party"));
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageComment, comment, 0), kPropOk);
  PropertyValue out;
  f.FindUnion(kUnionCivil, false)->GetProperty(Props::Marriage::kComment, out, 0);
  EXPECT_EQ(PackedTextToNarrow(out.ToText().GetOrEmpty()), "Garden party");  // the first union
  EXPECT_EQ(owned.size(), 2u);
  // The order matters: the former sink goes back first, then the family forgets its unions, and
  // after that they are freed. Freeing them earlier would leave dangling pointers in the family's
  // list.
  SetUnionRecordSink(before);
  f.Unions().RemoveAll();
  owned.clear();

  // Anchor points: the ends of both lines.
  SmallFamily sf;
  POINT anchors[4];
  sf.family->GetAnchorPoints(anchors);
  EXPECT_TRUE(anchors[0] == (POINT{40, 100}));
  EXPECT_TRUE(anchors[3] == (POINT{140, 160}));
  // The anchors are the left and right end of the family line, then the left and right end of the
  // children line. Moving anchor 2 to 50 therefore gives a left offset of 50 - 100 = -50.
  anchors[1].x = 200;
  anchors[2].x = 50;
  sf.family->SetAnchorPoints(anchors);
  EXPECT_EQ(sf.family->GetRightEnd(), 200);
  EXPECT_EQ(sf.family->GetChildLeft(), -50);
}

TEST(FamilyArrange, TheLineSpansItsParentsWithoutOverlaps) {
  // Bob has two partners: Ann on his left, Cat on his right.
  SmallFamily first, second;
  Person& ann = first.Add("Ann", 20, 100, kLinkTypeParent);
  Person& bob = first.Add("Bob", 120, 100, kLinkTypeParent);
  // The second family moves to x 200, between Bob at 120 and Cat at 220 on one side and clear of
  // the first family's centre.
  second.family->MoveBy(100, 0);
  Person& cat = second.Add("Cat", 220, 100, kLinkTypeParent);
  // Bob was added through the first fixture, so his link to the second family is made by hand.
  CPedigreeLink second2;
  second2.SetEnds(&bob, second.family.get(), kLinkTypeParent);
  // 300 around x 200 reaches from 50 to 350, well across the first line, which runs between Ann at
  // 20 and Bob at 120 once arranged.
  second.family->SetWidth(300);  // overlapping the first family's line
  PtrArray page;
  page.Add(first.family.get());
  page.Add(second.family.get());
  // One call for the first family is enough: the second family shares Bob, and its line is fitted
  // between Bob and Cat as well.
  ArrangeFamilyLine(*first.family, page);
  EXPECT_EQ(first.family->GetLeftEnd(), ann.GetX());
  EXPECT_EQ(first.family->GetRightEnd(), bob.GetX());
  EXPECT_EQ(second.family->GetLeftEnd(), bob.GetX());
  EXPECT_EQ(second.family->GetRightEnd(), cat.GetX());
  // The children line follows the children.
  Person& kid = first.Add("Kid", 10, 220, kLinkTypeBiological);
  // Kid stands at 10, left of where the children line began, so the line has to stretch to him.
  // The sum below turns the stored offset into a page position.
  ArrangeFamilyLine(*first.family, page);
  EXPECT_EQ(first.family->GetChildPoint().x + first.family->GetChildLeft(), kid.GetX());
  second2.SetFamily(nullptr);
}

TEST(FamilyChildren, ExplicitOrderThenBirthThenPosition) {
  SmallFamily sf;
  sf.Add("Ann", 40, 100, kLinkTypeParent);
  sf.Add("Bob", 160, 100, kLinkTypeParent);
  Person& c1 = sf.Add("C1", 60, 220, kLinkTypeBiological);
  // An adopted child counts among the children just like a biological one.
  Person& c2 = sf.Add("C2", 100, 220, kLinkTypeAdopted);
  Person& c3 = sf.Add("C3", 140, 220, kLinkTypeBiological);
  c1.SetBirth("1 JAN 1990");
  c2.SetBirth("1 JAN 1980");
  std::vector<CNodeObject*> parents, children;
  sf.family->GetParents(parents);
  ASSERT_EQ(parents.size(), 2u);
  sf.family->GetChildren(children);
  ASSERT_EQ(children.size(), 3u);
  // C2 was born in 1980 and C1 in 1990. C3 has no birth date and yet goes to the front once it is
  // listed in the explicit order below.
  EXPECT_EQ(children[0], &c2);  // older first
  sf.family->ChildrenOrder().Add(&c3);
  sf.family->GetChildren(children);
  EXPECT_EQ(children[0], &c3);  // the explicit order comes first
  // The fixture's links follow the order of the Add calls: Ann 0, Bob 1, C1 2, C2 3.
  EXPECT_EQ(sf.family->FindPedigreeLinkOfChild(&c2), &sf.LinkOf(3));
  PropertyValue name;
  // The family has no name set here; the text is put together from the names of its two parents.
  sf.family->GetProperty(Props::Family::kName, name, 0);
  EXPECT_EQ(PackedTextToNarrow(name.ToText().GetOrEmpty()), "Ann & Bob");
}

TEST(FamilyArchive, ImageRoundTripAndOldRelationCodes) {
  SmallFamily sf;
  CFamily& f = *sf.family;
  f.SetRelationType(16);
  f.SetStatusString("s30");
  f.SetLineColor(0x00FF00);
  f.Connector().Append(100, 130);
  // The image is read into a fresh family, so each value checked below has to come from the image
  // and not from the defaults.
  const SnapshotBytes image = f.MakeImage();
  CFamily back;
  ASSERT_TRUE(back.ReadImage(image));
  EXPECT_EQ(back.GetRelationType(), 16);
  EXPECT_EQ(back.GetLeftEnd(), 40);
  EXPECT_EQ(back.GetChildPoint().y, 160);
  EXPECT_EQ(back.Connector().GetCount(), 1);
  EXPECT_EQ(back.GetLineColor(), 0x00FF00u);
  EXPECT_EQ(Status(back), "s30");

  // The old format has fewer relation codes, so the two conversions don't undo each other: kind 12
  // is written as 3, and 3 is read as 15.
  EXPECT_EQ(RelationKindTo1x(12), 3);
  EXPECT_EQ(RelationKindFrom1x(3), 15);
  // The 32 kinds share the old codes 1 to 8; a result outside that range could not be stored as an
  // old code.
  for (int32_t kind = 0; kind < 32; ++kind) {
    const int32_t code = RelationKindTo1x(kind);
    EXPECT_GE(code, 1) << kind;
    EXPECT_LE(code, 8) << kind;
  }
  // A number above the old codes passes through unchanged.
  EXPECT_EQ(RelationKindFrom1x(17), 17);
}

TEST(FamilyArchive, TheOldFileRecord) {
  CFamily f;
  f.MoveBy(100, 100);
  f.SetRelationType(12);  // written as 3, read back as 15
  f.SetFamilyLineCode(kFamilyLineNoMoreChildren);
  f.SetDisplayText("The Smiths");
  f.SetChildLine({100, 150}, -30, 30);
  static std::vector<std::unique_ptr<CUnion>> owned;
  // The sink stays in place until after the load fixup, because the fixup makes a union for the
  // loaded family too and the test has to own it.
  const UnionRecordSink before = SetUnionRecordSink([](CGlobal*, CUnion* u) {
    owned.emplace_back(u);
    return true;
  });
  PropertyValue date;
  date.SetPooledText(std::string_view("12 MAY 1970"));
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageReligiousDate, date, 0), kPropOk);

  CObjectArchive out;
  // The format version picks the old record layout and with it the old relation codes; it has to
  // be set before the graph is saved.
  out.SetFormatVersion(0x10000);
  out.AddRoot(&f);
  ASSERT_TRUE(out.SaveGraphToBlock(false));
  // The bytes are copied out, so the reading archive works on a buffer of its own.
  const std::vector<uint8_t> block(out.GetData(), out.GetData() + out.GetSize());
  CObjectArchive in;
  // The reader needs the factory to make the family object, so it is set before loading.
  in.SetObjectFactory(genealogytest::MakeForTests);
  PtrArray* loaded = in.LoadGraphFromBlock(block.data(), block.size());
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->GetCount(), 1);
  auto* back = static_cast<CFamily*>(loaded->GetAt(0));
  EXPECT_EQ(back->GetRelationType(), 15);
  EXPECT_EQ(back->GetFamilyLineCode(), kFamilyLineNoMoreChildren);
  EXPECT_EQ(back->GetChildRight(), 30);
  EXPECT_EQ(PackedTextToNarrow(GetItem(back->FamilyTexts(), 0)), "The Smiths");
  // Right after loading, the old wedding date has not yet become a union; that happens in the
  // fixup step below.
  EXPECT_TRUE(back->GetUnions().IsEmpty());
  PropertyValue none;
  back->SetProperty(kPropLoadFixup, none, 0);  // the document is read: the wedding date finds its union
  ASSERT_EQ(back->GetUnions().GetCount(), 1);
  PropertyValue wedding;
  static_cast<CUnion*>(back->GetUnions().GetAt(0))->GetProperty(Props::Marriage::kDate, wedding, 0);
  EXPECT_FALSE(wedding.IsEmpty());
  // Both families drop their union pointers before owned frees the unions. The loaded family is
  // deleted here by the test, which holds its last use.
  back->Unions().RemoveAll();
  f.Unions().RemoveAll();
  delete back;
  SetUnionRecordSink(before);
  owned.clear();
}

TEST(Union, TypedTextsAndEmptiness) {
  CUnion u;
  PropertyValue v;
  ASSERT_EQ(u.GetProperty(kPropIsEmptyRecord, v, 0), kPropOk);
  EXPECT_TRUE(v.IsTrue());
  // The type can be given as a plain number; 2 is the civil union, while 9 lies outside the range
  // and is refused.
  v.SetInteger(2);
  ASSERT_EQ(u.SetProperty(Props::Marriage::kType, v, 0), kPropOk);
  EXPECT_EQ(u.GetUnionType(), kUnionCivil);
  v.SetInteger(9);
  EXPECT_EQ(u.SetProperty(Props::Marriage::kType, v, 0), kPropWrongType);
  v.SetPooledText(std::string_view("Rev. Smith"));
  ASSERT_EQ(u.SetProperty(Props::Marriage::kOfficiator, v, 0), kPropOk);
  // Type and officiator both have to travel through the image; the officiator's text is then read
  // from the copy, which must no longer count as empty.
  const SnapshotBytes image = u.MakeImage();
  CUnion back;
  ASSERT_TRUE(back.ReadImage(image));
  PropertyValue out;
  back.GetProperty(Props::Marriage::kOfficiator, out, 0);
  EXPECT_EQ(PackedTextToNarrow(out.ToText().GetOrEmpty()), "Rev. Smith");
  EXPECT_FALSE(back.IsEmptyRecord());
  EXPECT_STREQ(back.GetIdPrefix(), "marr");
}

TEST(FamilyPicture, SmallFamilyMatchesTheReference) {
  // Text has to be drawn with the same fonts as in the reference picture, so they are pinned
  // before anything is measured or drawn.
  testsupport::PinDejaVuFonts();
  SmallFamily sf;
  sf.Add("Ann", 40, 100, kLinkTypeParent);
  sf.Add("Bob", 160, 100, kLinkTypeParent);
  sf.Add("C1", 70, 210, kLinkTypeBiological);
  sf.Add("C2", 130, 210, kLinkTypeAdopted);
  sf.family->SetRelationType(11);
  sf.family->SetStatusString("s20");
  sf.family->SetFamilyLineCode(kFamilyLinePossiblyMore);
  sf.family->SetDisplayText("m. 1990");
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(200, 240);
  ASSERT_TRUE(image);
  {
    CDrawContext dc;
    dc.Init(DrawDocument{}, image.get(), nullptr);
    dc.FillBackground(RECT{0, 0, 200, 240});
    sf.family->UpdateLayout(dc);
    sf.family->Draw(dc);
    // The links are drawn after the family, so their strokes lie on top where they meet its lines.
    for (auto& link : sf.links) {
      link->UpdateLayout(dc);
      link->Draw(dc);
    }
  }
  // A pixel differs beyond 64 levels in a channel; at most 0.5% may.
  const int differing = testsupport::CountDifferingPixels(image->Canvas(), "drawing/small-family.png", 64);
  ASSERT_GE(differing, 0) << "the reference picture is missing or has another size";
  const std::vector<COLORREF> got = image->Canvas().GetPixels();
  int inked = 0;
  // The mask drops the top byte of the pixel, so anything but pure white counts as ink.
  for (COLORREF pixel : got) inked += (pixel & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(inked, 300);  // something was drawn
  // The picture has 200 x 240 = 48000 pixels, so up to 240 may differ.
  EXPECT_LE(differing, static_cast<int>(got.size() / 200));
}

}  // namespace

// Partners with a gender, a birth date and an appearance on another page.
namespace {

// A minimal individual for the wedding tests. It answers as an individual to type and kind queries
// and supplies gender, birth date and the hyperlink flag itself; other properties go to the base
// class. The family reads its partners through these calls.
class Partner final : public CNodeObject {
 public:
  Partner(int32_t x, int32_t g, const char* born = nullptr) : gender(g) {
    MoveBy(x, 100);
    // A partner made without a date keeps an empty date buffer, for tests in which age plays no
    // part.
    if (born) StoreDateTextItem(dates, 0, born, false);
  }
  int32_t GetTypeCode() const override { return kTypeIndividual; }
  IRuntimeObject* QueryKind(int32_t kind) override {
    return kind == kTypeIndividual ? this : CNodeObject::QueryKind(kind);
  }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override {
    switch (id) {
      case Props::Individual::kGender: value.SetInteger(gender); return kPropOk;
      case Props::Individual::kBirthDate: value.SetCompactDateFromItem(dates, 0); return kPropOk;
      // shownTwice plays the part of an appearance on another page; the hyperlink marker test
      // switches it on.
      case Props::Individual::kHyperlinkInternal: value.SetBool(shownTwice); return kPropOk;
      default: return CNodeObject::GetProperty(id, value, flags);
    }
  }
  int32_t gender;
  bool shownTwice = false;
  TextBuffer dates;
};

// A family at (100, 100) with the given partners linked as parents in list order. The links hold
// plain pointers to partners and family, so both must outlive them.
struct Couple {
  explicit Couple(std::vector<std::unique_ptr<Partner>> people) : partners(std::move(people)) {
    family.MoveBy(100, 100);
    for (auto& p : partners) {
      links.push_back(std::make_unique<CPedigreeLink>());
      links.back()->SetEnds(p.get(), &family, kLinkTypeParent);
    }
  }
  // The links go first, while the family and the partners at their ends still exist.
  ~Couple() { links.clear(); }
  Partner* At(size_t i) { return partners[i].get(); }
  std::vector<std::unique_ptr<Partner>> partners;
  CFamily family;
  std::vector<std::unique_ptr<CPedigreeLink>> links;
};

// Reads a property as narrow text and expects the read to succeed; a value without text comes back
// as an empty string, which the tests use to mean nothing there.
std::string FamilyText(CFamily& f, int32_t id, uint32_t flags = 0) {
  PropertyValue v;
  EXPECT_EQ(f.GetProperty(id, v, flags), kPropOk);
  return PackedTextToNarrow(v.ToText().GetOrEmpty());
}

TEST(FamilyWedding, HusbandAndWifeByGenderThenSide) {
  enum { U = 0, M = 1, F = 2 };
  // Known genders come first and the side settles the rest: two unknowns make the left one the
  // husband, a woman leaves the husband's place to an unknown partner, and of two men the left one
  // is the husband and there is no wife.
  struct Case {
    std::vector<int32_t> genders;  // left to right
    int husband, wife;             // index of the partner, -1 none
  };
  const Case cases[] = {
      {{M, F}, 0, 1}, {{F, M}, 1, 0}, {{U, U}, 0, 1}, {{F, U}, 1, 0}, {{U, F}, 0, 1},
      {{M}, 0, -1},   {{U}, 0, -1},   {{F}, -1, 0},   {{}, -1, -1},   {{M, M}, 0, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<Partner>> people;
    for (size_t i = 0; i < c.genders.size(); ++i)
      people.push_back(std::make_unique<Partner>(40 + 100 * static_cast<int32_t>(i), c.genders[i]));
    // Listed right to left: the side is the position, not the order.
    std::reverse(people.begin(), people.end());
    Couple couple(std::move(people));
    const size_t n = c.genders.size();
    // Turns a partner back into its place from left to right. The list is reversed, so with two
    // people place 0 is found at list index 1. A null spouse matches nobody and gives -1.
    auto index = [&](CNodeObject* o) {
      for (size_t i = 0; i < n; ++i)
        if (couple.At(n - 1 - i) == o) return static_cast<int>(i);
      return -1;
    };
    EXPECT_EQ(index(couple.family.GetSpouse(false)), c.husband) << "case " << &c - cases;
    EXPECT_EQ(index(couple.family.GetSpouse(true)), c.wife) << "case " << &c - cases;
  }
}

TEST(FamilyWedding, DateAgesAndTheDivorceFlag) {
  std::vector<std::unique_ptr<Partner>> people;
  // By 12 May 1970 the man born on 3 March 1940 has turned 30, while the woman born on 1 June 1945
  // has not had her birthday yet and is still 24.
  people.push_back(std::make_unique<Partner>(40, 1, "3 MAR 1940"));
  people.push_back(std::make_unique<Partner>(160, 2, "1 JUN 1945"));
  Couple couple(std::move(people));
  CFamily& f = couple.family;
  // Without a union there is no date and no age.
  EXPECT_EQ(FamilyText(f, Props::Family::kMarriageDate), "");
  EXPECT_EQ(FamilyText(f, Props::Family::kAgeAtWeddingHusband), "");
  static std::vector<std::unique_ptr<CUnion>> owned;
  const UnionRecordSink before = SetUnionRecordSink([](CGlobal*, CUnion* u) {
    owned.emplace_back(u);
    return true;
  });
  PropertyValue date;
  date.SetPooledText(std::string_view("12 MAY 1970"));
  // The family has no union yet, so setting the date makes one through the sink.
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageDate, date, 0), kPropOk);
  ASSERT_EQ(f.GetUnions().GetCount(), 1);
  EXPECT_NE(FamilyText(f, Props::Family::kMarriageDate).find("1970"), std::string::npos);
  EXPECT_NE(FamilyText(f, Props::Family::kAgeAtWeddingHusband).find("30"), std::string::npos)
      << FamilyText(f, Props::Family::kAgeAtWeddingHusband);
  EXPECT_NE(FamilyText(f, Props::Family::kAgeAtWeddingWife).find("24"), std::string::npos)
      << FamilyText(f, Props::Family::kAgeAtWeddingWife);
  // A dateless union in front does not hide the dated one; setting the
  // date again changes that union, no new one is made.
  f.Unions().InsertAt(0, new CUnion);
  // The test made this union itself, without the sink, so it has to add it to the owned list by
  // hand.
  owned.emplace_back(static_cast<CUnion*>(f.Unions().GetAt(0)));
  date.SetPooledText(std::string_view("1971"));
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriageDate, date, 0), kPropOk);
  EXPECT_EQ(f.GetUnions().GetCount(), 2);
  EXPECT_NE(FamilyText(f, Props::Family::kMarriageDate).find("1971"), std::string::npos);

  // An imported bare marriage event marries an unrelated couple and keeps
  // the union it already has.
  PropertyValue married;
  married.SetPooledText(std::string_view("Y"));
  // Kind 0 is the starting point here, so the change to 1 has to come from the marriage event.
  f.SetRelationType(0);
  ASSERT_EQ(f.SetProperty(Props::Family::kMarriage, married, 0), kPropOk);
  EXPECT_EQ(f.GetRelationType(), 1);
  EXPECT_EQ(f.GetUnions().GetCount(), 2);

  // The divorce flag: "Y" in the GEDCOM form of a divorced family only.
  EXPECT_EQ(FamilyText(f, Props::Family::kDivorce, kPropFlagsGedcomForm), "");
  PropertyValue yes;
  yes.SetPooledText(std::string_view("Y"));
  // On a family of kind 1 the flag sets kind 4, divorced. The GEDCOM form then reads Y, but the
  // XML form stays empty.
  ASSERT_EQ(f.SetProperty(Props::Family::kDivorce, yes, 0), kPropOk);
  EXPECT_EQ(f.GetRelationType(), 4);
  EXPECT_EQ(FamilyText(f, Props::Family::kDivorce, kPropFlagsGedcomForm), "Y");
  EXPECT_EQ(FamilyText(f, Props::Family::kDivorce, kPropFlagsXmlForm), "");
  f.SetRelationType(3);  // a legal separation stays what it is
  ASSERT_EQ(f.SetProperty(Props::Family::kDivorce, yes, 0), kPropOk);
  EXPECT_EQ(f.GetRelationType(), 3);
  SetUnionRecordSink(before);
  f.Unions().RemoveAll();
  owned.clear();
}

TEST(FamilyDrawing, HyperlinkMarkerOnlyWhenAskedAndLinked) {
  std::vector<std::unique_ptr<Partner>> people;
  people.push_back(std::make_unique<Partner>(40, 1));
  people.push_back(std::make_unique<Partner>(160, 2));
  Couple couple(std::move(people));
  // Draws the couple again with the given display option and tells whether the marker's blue
  // square, left of the centre and just above the line, was recorded.
  auto marker = [&couple](uint32_t option) {
    RecordingDevice dc;
    CDrawContext context;
    DrawViewState view;
    view.options[2] = option;
    context.Init(DrawDocument{}, &dc, &view);
    couple.family.UpdateLayout(context);
    couple.family.Draw(context);
    return Has(dc, "FillSolidRect (90,93,95,98) #0000FF");
  };
  EXPECT_FALSE(marker(kDisplayShowMarkers));
  // One partner with the hyperlink flag is enough for the marker, but the option must be on as
  // well.
  couple.At(1)->shownTwice = true;
  EXPECT_TRUE(marker(kDisplayShowMarkers));
  EXPECT_FALSE(marker(0));
}

TEST(FamilyLinkTarget, LinksFromIndividualsLandOnTheirLine) {
  SmallFamily sf;
  Person& ann = sf.Add("Ann", 40, 100, kLinkTypeParent);
  sf.Add("Kid", 100, 220, kLinkTypeBiological);
  RecordingDevice dc;
  CDrawContext context;
  context.Init(DrawDocument{}, &dc, nullptr);
  sf.family->UpdateLayout(context);
  Person newcomer, someone;
  newcomer.Place(300, 300);
  someone.Place(200, 300);
  CPedigreeLink asParent, asChild, fromAnn, finished;
  asParent.SetEnds(&newcomer, nullptr, kLinkTypeParent);
  asChild.SetEnds(&newcomer, nullptr, kLinkTypeFoster);
  fromAnn.SetEnds(&ann, nullptr, kLinkTypeBiological);
  // This link already has its family, so it serves as a refused case. It also makes someone a
  // child, which the last lines of the test use.
  finished.SetEnds(&someone, sf.family.get(), kLinkTypeBiological);
  CFamily other;
  // Each row gives the dragged object, the point where it is held, the point the family should
  // move it to, and the hit expected. A refused row has the same point twice.
  struct Case {
    const char* what;
    void* dragged;
    POINT at, landed;
    int32_t expected;
  };
  // The link type picks the line. A parent link held at (163, 98) lands on the end of the family
  // line at (160, 100), while a child link at (120, 100) drops to the children line at (120, 160)
  // although it is over the family line.
  const Case cases[] = {
      {"a parent link near the family line", &asParent, {150, 102}, {150, 100}, kHitBody},
      {"a parent link just past the line's end", &asParent, {163, 98}, {160, 100}, kHitBody},
      {"a child link over the family line", &asChild, {120, 100}, {120, 160}, kHitBody},
      {"a child link past the children line", &asChild, {60, 161}, {60, 160}, kHitBody},
      {"far from the family", &asChild, {400, 400}, {400, 400}, kHitNone},
      {"a parent already linked", &fromAnn, {100, 100}, {100, 100}, kHitNone},
      {"a link that has its family", &finished, {100, 100}, {100, 100}, kHitNone},
      {"no link at all", &other, {100, 100}, {100, 100}, kHitNone},
  };
  for (const Case& c : cases) {
    // The hit test writes the landing point back into its argument, so it gets a copy and the row
    // keeps its input.
    POINT p = c.at;
    EXPECT_EQ(sf.family->HitTestLinkTarget(c.dragged, p), c.expected) << c.what;
    EXPECT_TRUE(p.x == c.landed.x && p.y == c.landed.y) << c.what << ": " << p.x << "," << p.y;
  }
  EXPECT_EQ(sf.family->GetLastChild(), &someone);
  // Once the link lets go of the family, someone is no longer a child and Kid, the person added
  // last, is the last child again.
  finished.SetFamily(nullptr);
  EXPECT_EQ(sf.family->GetLastChild(), sf.people.back().get());
}

}  // namespace
