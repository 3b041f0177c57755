// Shapes and households: closing and opening figures, the presets, the
// drawing decisions, bounds, validity and properties; the household
// outline around its members (also at negative and very large
// coordinates), its layout among the individuals of a page, and both kinds
// through the archive and undo.

#include "objects/annotations/Shapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/PackedText.h"
#include "objects/annotations/HouseholdOutline.h"
#include "objects/annotations/Relationships.h"
#include "support/RecordingDevice.h"
#include "tests/objects/GenealogyFixture.h"
#include "tests/objects/AtBirthView.h"

namespace {

using genealogytest::Person;
using testsupport::RecordingDevice;

std::vector<POINT> PointsOf(const PointList& list) {
  return std::vector<POINT>(list.GetData(), list.GetData() + list.GetCount());
}

using genealogytest::PointsText;

std::string ShapePoints(const std::vector<POINT>& points) { return PointsText(points); }
std::string ShapePoints(const PointList& list) { return PointsText(PointsOf(list)); }

void SetPoints(CShape& shape, std::initializer_list<POINT> points) {
  std::vector<POINT> v(points);
  shape.Points().SetPoints(v.data(), static_cast<int32_t>(v.size()));
}

const char* const kOctagonText = "(-50,150)(50,150)(150,50)(150,-50)(50,-150)(-50,-150)(-150,-50)(-150,50)(-50,150)";

TEST(Shape, ClosingAndOpening) {
  struct Case {
    std::vector<POINT> points;
    const char* closed;
  } cases[] = {
      {{}, kOctagonText},
      {{{5, 5}}, kOctagonText},
      {{{0, 0}, {10, 0}}, "(0,0)(10,0)(10,-10)(0,0)"},  // a right angle at the second point
      {{{0, 0}, {10, 0}, {10, 10}}, "(0,0)(10,0)(10,10)(0,0)"},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, "(0,0)(10,0)(10,10)(0,0)"},  // already closed: unchanged
  };
  for (const Case& c : cases) {
    CShape shape;
    shape.Points().SetPoints(c.points.data(), static_cast<int32_t>(c.points.size()));
    shape.SetClosed(true);
    EXPECT_EQ(ShapePoints(shape.Points()), c.closed) << ShapePoints(c.points);
    EXPECT_TRUE(shape.IsClosed());
  }
  CShape shape;
  SetPoints(shape, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  shape.SetClosed(false);
  EXPECT_EQ(ShapePoints(shape.Points()), "(0,0)(10,0)(10,10)");
  shape.SetClosed(false);  // open stays as it is
  EXPECT_EQ(ShapePoints(shape.Points()), "(0,0)(10,0)(10,10)");
  shape.ToggleClosed();
  EXPECT_EQ(ShapePoints(shape.Points()), "(0,0)(10,0)(10,10)(0,0)");

  // A single point counts as closed, yet toggling it must not lose it.
  SetPoints(shape, {{3, 4}});
  shape.ToggleClosed();
  EXPECT_EQ(ShapePoints(shape.Points()), kOctagonText);

  PropertyValue v;
  v.SetBool(false);
  EXPECT_EQ(shape.SetProperty(Props::Shape::kDisplayIsClosed, v, 0), kPropOk);
  EXPECT_FALSE(shape.IsClosed());
  EXPECT_EQ(shape.GetProperty(Props::Shape::kDisplayIsClosed, v, 0), kPropOk);
  EXPECT_EQ(v.GetWord1(), 0);
}

TEST(Shape, PresetsValidityAndProperties) {
  CShape arrow, line, polygon;
  EXPECT_EQ(arrow.GetZOrder(), 95);
  EXPECT_EQ(arrow.GetLineColor(), kColorExplicitBlack);
  EXPECT_EQ(arrow.GetFillColor(), 0xDCFFDCu);
  EXPECT_FALSE(arrow.IsValid());
  arrow.MakePreset(kShapeArrowLine);
  line.MakePreset(kShapeStraightLine);
  polygon.MakePreset(kShapePolygon);
  EXPECT_EQ(ShapePoints(arrow.Points()), "(-100,50)(100,-50)");
  EXPECT_EQ(arrow.GetArrowEnd(), 1);
  EXPECT_EQ(ShapePoints(line.Points()), "(-100,0)(100,0)");
  EXPECT_EQ(line.GetPattern(), 2);
  EXPECT_EQ(ShapePoints(polygon.Points()), kOctagonText);
  EXPECT_EQ(polygon.GetZOrder(), 60);
  EXPECT_TRUE(arrow.IsValid());

  // The end arrow takes the last point in with a margin of 15.
  RECT r{};
  arrow.ComputeBounds(r);
  EXPECT_EQ(r.right, 115);
  EXPECT_EQ(r.top, -65);
  EXPECT_EQ(r.left, -100);

  PropertyValue v;
  for (int32_t id : {Props::Shape::kDisplayPattern, Props::Shape::kDisplayArrowBegin, Props::Shape::kDisplayArrowEnd}) {
    v.SetInteger(-1);
    EXPECT_EQ(arrow.SetProperty(id, v, 0), kPropWrongType) << id;
  }
  EXPECT_EQ(arrow.GetArrowEnd(), 1);
  EXPECT_EQ(arrow.GetPattern(), 0);
  v.SetInteger(3);
  EXPECT_EQ(arrow.SetProperty(Props::Shape::kDisplayPattern, v, 0), kPropOk);
  EXPECT_EQ(arrow.GetPattern(), 3);
  EXPECT_EQ(arrow.GetProperty(Props::Shape::kPositionPointsCount, v, 0), kPropOk);
  EXPECT_EQ(v.GetWord1(), 2);
}

// The stored form leaves out what a new object already has; a value set to
// anything else (the default of another kind too) is kept.
TEST(Shape, StoredFormLeavesEachKindsDefaultsOut) {
  // A new object of each kind: 0 shape, 1 household, 2 social relationship.
  auto make = [](int kind) -> std::unique_ptr<IRuntimeObject> {
    if (kind == 0) return std::make_unique<CShape>();
    if (kind == 1) return std::make_unique<CHousehold>();
    return std::make_unique<CSocialRelationship>();
  };
  const struct {
    int kind;
    int32_t id;
    int32_t other;  // a value that is not this kind's default
    bool colour;
  } kRows[] = {
      {0, Props::Shape::kDisplayPattern, 2, false},
      {0, Props::Shape::kDisplayArrowBegin, 1, false},
      {0, Props::Shape::kDisplayArrowEnd, 1, false},
      {0, Props::Shape::kDisplayColorLine, 0x8000, true},
      {0, Props::Shape::kDisplayColorFill, static_cast<int32_t>(kColorTransparent), true},
      {1, Props::Household::kDisplayPattern, 0, false},  // the solid line has no name
      {1, Props::Household::kDisplayPattern, 1, false},
      {1, Props::Household::kDisplayColorLine, 0x0000FF, true},
      {1, Props::Household::kDisplayColorFill, static_cast<int32_t>(kShapeDefaultFill), true},
      {2, Props::SocialRelationship::kDisplayPattern, 2, false},
      {2, Props::SocialRelationship::kDisplayArrowBegin, 1, false},
      {2, Props::SocialRelationship::kDisplayArrowEnd, 1, false},
  };
  for (const auto& row : kRows) {
    std::unique_ptr<IRuntimeObject> object = make(row.kind);
    PropertyValue stored;
    object->GetProperty(row.id, stored, kPropFlagStorage);
    EXPECT_TRUE(stored.ToText().IsEmpty()) << row.id;
    PropertyValue v;
    if (row.colour) v.SetColor(static_cast<ColorValue>(row.other));
    else v.SetInteger(row.other);
    ASSERT_EQ(object->SetProperty(row.id, v, 0), kPropOk) << row.id;
    stored.Clear();
    object->GetProperty(row.id, stored, kPropFlagStorage);
    const std::string text = stored.ToText().ToUtf8();
    EXPECT_FALSE(text.empty()) << row.id;
    // The text a file gets gives a new object the same value.
    std::unique_ptr<IRuntimeObject> read = make(row.kind);
    TextBuffer packed;
    SetPackedFromUtf8(packed, text.c_str());
    PropertyValue fromFile;
    fromFile.SetText(GetPacked(packed));
    ASSERT_EQ(read->SetProperty(row.id, fromFile, 0), kPropOk) << row.id << " " << text;
    PropertyValue again;
    read->GetProperty(row.id, again, kPropFlagStorage);
    EXPECT_EQ(again.ToText().ToUtf8(), text) << row.id;
  }
}

TEST(Shape, DrawingDecisions) {
  auto draw = [](CShape& shape) {
    RecordingDevice device;
    CDrawContext dc;
    dc.Init(DrawDocument{}, &device, nullptr);
    shape.Draw(dc);
    return device;
  };
  CShape square;
  SetPoints(square, {{0, 0}, {100, 0}, {100, 100}, {0, 0}});

  // Solid with a fill: the outline is the polygon's, no pattern pass.
  RecordingDevice solid = draw(square);
  ASSERT_EQ(solid.Only("Polygon").size(), 1u) << solid.Joined();
  EXPECT_EQ(solid.Only("Polygon")[0], "Polygon 0,0 100,0 100,100");
  EXPECT_TRUE(solid.Only("LineTo").empty()) << solid.Joined();
  EXPECT_NE(solid.Joined().find("SelectBrush #DCFFDC"), std::string::npos);

  // A pattern: the polygon has no outline and the pattern is walked.
  square.SetPattern(2);
  RecordingDevice patterned = draw(square);
  const std::string all = patterned.Joined();
  const size_t nullPen = all.find("SelectPen null");
  const size_t polygon = all.find("Polygon");
  ASSERT_NE(nullPen, std::string::npos) << all;
  EXPECT_LT(nullPen, polygon);
  EXPECT_FALSE(patterned.Only("LineTo").empty());

  // A transparent fill: only the line.
  square.SetFillColor(kColorTransparent);
  square.SetPattern(0);
  RecordingDevice line = draw(square);
  EXPECT_TRUE(line.Only("Polygon").empty());
  EXPECT_EQ(line.Only("LineTo").size(), 3u);

  // A transparent line and fill: nothing at all.
  square.SetLineColor(kColorTransparent);
  EXPECT_TRUE(draw(square).Only("LineTo").empty());

  // Open figures carry arrows; closed ones never.
  CShape arrow;
  arrow.MakeArrowLine();
  RecordingDevice open = draw(arrow);
  EXPECT_GE(open.Only("LineTo").size(), 3u) << open.Joined();  // the line and the head
  CShape tooFew;
  SetPoints(tooFew, {{1, 1}});
  EXPECT_TRUE(draw(tooFew).calls.empty());
}

TEST(HouseholdOutline, HullAndObstacles) {
  std::vector<POINT> out;
  BuildHouseholdOutline({}, {}, out);
  EXPECT_TRUE(out.empty());

  // Two members side by side: the hull of their corners.
  BuildHouseholdOutline({{0, 0, 40, 40}, {100, 0, 140, 40}}, {}, out);
  EXPECT_EQ(ShapePoints(out), "(0,0)(140,0)(140,40)(0,40)(0,0)");

  // Three members, two of them at negative coordinates; a non-member in
  // the middle pulls its far corner into the nearest edge (the overshoot
  // penalty makes the slanted edge nearer than the flat top one); one far
  // away changes nothing.
  const std::vector<RECT> members = {{-220, -120, -179, -79}, {-20, -120, 21, -79}, {-120, 30, -79, 71}};
  BuildHouseholdOutline(members, {{500, 500, 541, 541}}, out);
  const std::string hull = "(-220,-120)(21,-120)(21,-79)(-79,71)(-120,71)(-220,-79)(-220,-120)";
  EXPECT_EQ(ShapePoints(out), hull);
  BuildHouseholdOutline(members, {{-120, -80, -80, -40}}, out);
  EXPECT_EQ(ShapePoints(out), "(-220,-120)(21,-120)(21,-79)(-79,71)(-120,71)(-80,-80)(-220,-79)(-220,-120)");

  // Far out on a large page the same figure keeps its shape: no product
  // overflows.
  const int32_t k = 40000;
  std::vector<RECT> far;
  for (RECT r : members) far.push_back({r.left * k / 100, r.top * k / 100, r.right * k / 100, r.bottom * k / 100});
  BuildHouseholdOutline(far, {{-120 * k / 100, -80 * k / 100, -80 * k / 100, -40 * k / 100}}, out);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[5].x, -80 * k / 100);
  EXPECT_EQ(out[5].y, -80 * k / 100);
}

// A view for the data object's undoable commands.
using genealogytest::AtBirthView;

IArchiveObject* MakeKind(int32_t type) {
  if (type == kTypeIndividual) return new Person;
  return CreateObjectByType(type);
}

class HouseholdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = SetArchiveObjectFactory(&MakeKind);
    InstallGlobalServices();
  }
  void TearDown() override { SetArchiveObjectFactory(previous); }

  Person* AddPerson(int32_t x, int32_t y) {
    auto* p = new Person;
    p->Place(x, y);
    doc.AddObjectUndoable(p, &view);
    return p;
  }
  void Layout(CDrawObject& o) {
    CDrawContext dc;
    dc.Init(DrawDocument{}, &device, nullptr);
    o.InvalidateGeometry();
    o.UpdateLayout(dc);
  }

  ArchiveObjectFactory previous = nullptr;
  CGlobal doc;
  AtBirthView view;
  RecordingDevice device;
};

TEST_F(HouseholdTest, OutlineAroundThreeIndividualsAvoidsOthers) {
  Person* a = AddPerson(-200, -100);
  Person* b = AddPerson(0, -100);
  Person* c = AddPerson(-100, 50);
  Person* lodger = AddPerson(-100, -60);  // inside the hull, not a member
  AddPerson(900, 900);                    // far away
  auto* household = new CHousehold;
  EXPECT_EQ(household->GetZOrder(), 55);
  PtrArray members;
  for (Person* p : {a, b}) members.Add(p);
  household->SetMembers(members);
  household->AddMember(c);
  household->AddMember(c);  // once only
  EXPECT_EQ(household->Members().GetCount(), 3);
  doc.AddObjectUndoable(household, &view);
  Layout(*household);
  EXPECT_EQ(household->Excluded().GetCount(), 1);
  EXPECT_EQ(household->Excluded().GetAt(0), lodger);
  EXPECT_EQ(ShapePoints(household->Outline()),
            "(-220,-120)(21,-120)(21,-79)(-120,-80)(-79,71)(-120,71)(-220,-79)(-220,-120)");
  EXPECT_EQ(household->GetBounds().left, -224);
  EXPECT_EQ(household->GetBounds().bottom, 77);  // the outline's bounds end after its last row

  // Moving a member only asks for a new outline.
  household->MoveBy(5, 5);
  EXPECT_FALSE(household->HasFlags(kDrawBoundsValid));
  b->Place(100, -100);
  Layout(*household);
  EXPECT_EQ(household->Outline().GetBounds().right, 122) << ShapePoints(household->Outline());

  // Drawn as the pattern line only (transparent fill), hit on its outline.
  RecordingDevice d;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &d, nullptr);
  household->Draw(dc);
  EXPECT_TRUE(d.Only("Polygon").empty());
  EXPECT_FALSE(d.Only("LineTo").empty());
  EXPECT_EQ(household->HitTestPoint(-220, -100, 0), kHitBody);
  EXPECT_EQ(household->HitTestPoint(-150, 0, 0), kHitNone);
  EXPECT_EQ(household->HitTestPoint(5000, 0, 0), kHitNone);
  EXPECT_EQ(household->HitTestRect({-1000, -1000, 1000, 1000}), kRectWhollyInside);

  // Settling marks the members as dependents.
  for (Person* p : {a, b, c}) p->SetScratch(0);
  EXPECT_EQ(household->Settle(PtrArray{}), 0);
  EXPECT_EQ(a->GetScratch(), kSettleDependent);
  for (Person* p : {a, b, c}) p->SetScratch(0);

  CHousehold single;
  single.AddMember(a);
  EXPECT_FALSE(single.IsValid());
}

TEST_F(HouseholdTest, PatternChangesUndoAndEverythingReloads) {
  Person* a = AddPerson(0, 0);
  Person* b = AddPerson(100, 0);
  auto* household = new CHousehold;
  household->AddMember(a);
  household->AddMember(b);
  doc.AddObjectUndoable(household, &view);
  PropertyValue v;
  v.SetInteger(-1);
  EXPECT_EQ(household->SetProperty(Props::Household::kDisplayPattern, v, 0), kPropWrongType);
  EXPECT_EQ(household->GetPattern(), 2);

  doc.History().BeginTransaction(u"Pattern", 0);
  doc.History().NoteChange(household);
  v.SetInteger(5);
  EXPECT_EQ(household->SetProperty(Props::Household::kDisplayPattern, v, 0), kPropOk);
  v.SetColor(0x0000FF);
  EXPECT_EQ(household->SetProperty(Props::Household::kDisplayColorLine, v, 0), kPropOk);
  doc.History().EndTransaction(&view);
  EXPECT_EQ(household->GetPattern(), 5);
  PtrArray affected;
  doc.History().Undo(&view, affected);
  EXPECT_EQ(household->GetPattern(), 2);
  EXPECT_EQ(household->GetLineColor(), 0x8000u);
  doc.History().Redo(&view, affected);
  EXPECT_EQ(household->GetPattern(), 5);

  // A shape's change undoes as well.
  auto* shape = new CShape;
  shape->MakePolygon();
  doc.AddObjectUndoable(shape, &view);
  doc.History().BeginTransaction(u"Open", 0);
  doc.History().NoteChange(shape);
  shape->SetClosed(false);
  doc.History().EndTransaction(&view);
  EXPECT_EQ(shape->Points().GetCount(), 8);
  doc.History().Undo(&view, affected);
  EXPECT_EQ(ShapePoints(shape->Points()), kOctagonText);

  // Through the archive: members, outline, colours and the shape's fields.
  Layout(*household);
  TextBuffer comment;
  AppendPackedUtf8(comment, "the Rivers house");
  v.SetText(comment.CStr());
  household->SetProperty(Props::Household::kComment, v, 0);
  shape->SetPattern(4);
  CObjectArchive out;
  for (IArchiveObject* o : std::initializer_list<IArchiveObject*>{a, b, household, shape}) out.AddRoot(o);
  const uint8_t* data = out.SaveGraphToBlock(false);
  ASSERT_NE(data, nullptr);
  std::vector<uint8_t> block(data, data + out.GetSize());
  CObjectArchive in;
  in.SetObjectFactory(MakeKind);
  PtrArray* loaded = in.LoadGraphFromBlock(block.data(), block.size());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetCount(), 4);
  std::vector<std::unique_ptr<IArchiveObject>> owned;
  for (void* o : *loaded) owned.emplace_back(static_cast<IArchiveObject*>(o));
  auto* h2 = dynamic_cast<CHousehold*>(owned[2].get());
  auto* s2 = dynamic_cast<CShape*>(owned[3].get());
  ASSERT_TRUE(h2 && s2);
  EXPECT_EQ(h2->Members().GetCount(), 2);
  EXPECT_EQ(h2->Members().GetAt(0), owned[0].get());
  EXPECT_EQ(ShapePoints(h2->Outline()), ShapePoints(household->Outline()));
  EXPECT_EQ(h2->GetLineColor(), 0x0000FFu);
  EXPECT_EQ(PackedTextToNarrow(h2->GetComment()), "the Rivers house");
  EXPECT_EQ(ShapePoints(s2->Points()), kOctagonText);
  EXPECT_EQ(s2->GetPattern(), 4);
  EXPECT_EQ(s2->GetZOrder(), 60);
  // The household goes before its members: it holds them by reference only.
  owned[2].reset();
}

}  // namespace
