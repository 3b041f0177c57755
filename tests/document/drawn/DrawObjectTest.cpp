#include <gtest/gtest.h>

#include <algorithm>

#include "document/drawn/BoxObject.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PointList.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/text/PackedText.h"
#include "tests/document/DrawTestKinds.h"
#include "tests/support/RecordingDevice.h"

using namespace drawkinds;

namespace {

RECT Bounds(const CDrawObject& o) { return o.GetBounds(); }

}  // namespace

// Handles sit 4 units inside the left and top edges and 5 inside the right
// and bottom ones (those edges are exclusive); a handle answers within 4
// units of its point in x and y.
TEST(DrawObjectHitTest, HandlesAndBodyAtTheEdges) {
  Label box;  // (0, 0, 160, 40)
  ASSERT_TRUE(Bounds(box) == (RECT{0, 0, 160, 40}));
  struct Case {
    int32_t x, y;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {4, 4, 1, 1},     {80, 4, 1, 2},    {84, 4, 1, 2},   {85, 4, 1, kHitBody},  // 4 right of 2 hits, 5 does not
      {155, 4, 1, 3},   {155, 20, 1, 4},  {155, 35, 1, 5}, {80, 35, 1, 6},
      {4, 35, 1, 7},    {4, 20, 1, 8},    {0, 0, 1, 1},    {159, 39, 1, 5},       // the last covered unit
      {160, 20, 1, 0},  {20, 40, 1, 0},   {-1, 20, 1, 0},                          // right and bottom exclusive
      {80, 4, 0, kHitBody},                                                       // no handles unless asked
  };
  for (const Case& c : cases) {
    // The base answer: the box asks it first.
    EXPECT_EQ(box.CDrawObject::HitTestPoint(c.x, c.y, c.flags), c.expected) << c.x << "," << c.y;
  }
  // Cursors by handle, none without flag bit 0.
  const int32_t cursors[9] = {0, 312, 310, 313, 311, 312, 310, 313, 311};
  for (int32_t h = 1; h <= 8; ++h) EXPECT_EQ(box.GetHandleCursor(h, 1), cursors[h]);
  EXPECT_EQ(box.GetHandleCursor(1, 0), 0);
}

TEST(DrawObjectHitTest, BoxInteriorOfLargeBoxesLetsClicksThrough) {
  Label small;  // 160 x 40 = 6400: large by area
  small.SetRect({0, 0, 60, 100});  // 6000: small
  EXPECT_EQ(small.HitTestPoint(30, 50, 0), kHitWeak);  // no text: a weak hit
  Label large;
  large.SetRect({0, 0, 200, 200});
  EXPECT_EQ(large.HitTestPoint(100, 100, 0), kHitNone);
  EXPECT_EQ(large.HitTestPoint(4, 100, 0), kHitBody);    // within 4 of the border
  EXPECT_EQ(large.HitTestPoint(5, 100, 0), kHitNone);
  EXPECT_EQ(large.HitTestPoint(195, 100, 0), kHitBody);  // the last unit is 199
  EXPECT_EQ(large.HitTestPoint(194, 100, 0), kHitNone);
  // A box far too large for 32-bit area arithmetic is still large.
  Label huge;
  huge.SetRect({0, 0, 70000, 70000});
  EXPECT_EQ(huge.HitTestPoint(35000, 35000, 0), kHitNone);
}

TEST(DrawObjectHitTest, RectangleAnswers) {
  Individual node(100, 100);  // bounds (92, 92, 109, 109)
  struct Case {
    RECT r;
    int32_t expected;
  } cases[] = {
      {{0, 0, 92, 200}, kRectOutside},        // ends where the node begins
      {{109, 0, 200, 200}, kRectOutside},     // begins where it ends
      {{92, 92, 109, 109}, kRectWhollyInside},
      {{0, 0, 101, 200}, kRectCentreInside},  // centre 100 is inside
      {{0, 0, 100, 200}, kRectPartly},        // centre on the exclusive edge
      {{101, 0, 200, 200}, kRectPartly},      // centre left of the rectangle
  };
  for (const Case& c : cases) EXPECT_EQ(node.HitTestRect(c.r), c.expected) << c.r.left << "," << c.r.right;
}

TEST(BoxResize, MirrorsHandlesAndKeepsTheMinimumSize) {
  Label box;
  box.SetRect({100, 100, 200, 150});
  int32_t handle = 5;
  box.DragHandle(handle, {40, 170}, 0);  // right edge dragged left of the left one
  EXPECT_EQ(handle, 7);
  EXPECT_TRUE(box.GetRect() == (RECT{40, 100, 100, 170}));
  handle = 2;
  box.DragHandle(handle, {0, 300}, 0);  // top below the bottom
  EXPECT_EQ(handle, 6);
  EXPECT_TRUE(box.GetRect() == (RECT{40, 170, 100, 300}));
  EXPECT_TRUE(Bounds(box) == box.GetRect());
  // Dragged onto the opposite edge: the box keeps its minimum size.
  handle = 4;
  box.DragHandle(handle, {41, 0}, 0);
  EXPECT_EQ(handle, 4);
  EXPECT_EQ(box.GetRect().right - box.GetRect().left, kBoxMinimumSize);
  handle = 1;
  box.DragHandle(handle, {1000, 1000}, 0);  // past both: mirrored twice
  EXPECT_EQ(handle, 5);
  EXPECT_GE(box.GetRect().right - box.GetRect().left, kBoxMinimumSize);
  EXPECT_GE(box.GetRect().bottom - box.GetRect().top, kBoxMinimumSize);
  // Handles outside 1..8 change nothing.
  const RECT before = box.GetRect();
  for (int32_t h : {0, 9, -1, 90}) {
    handle = h;
    box.DragHandle(handle, {-500, -500}, 0);
    EXPECT_EQ(handle, h);
    EXPECT_TRUE(box.GetRect() == before);
  }
}

TEST(DrawObjectFlags, OnlyTheLowBitsSurviveTheArchive) {
  Label box;
  box.SetFlags(0xFFFFFFFF & ~kDrawHiddenByType);
  box.SetPageIndex(0x2A5);
  box.SetZOrder(40);
  box.SetSizeCode(11);
  const uint32_t flags = box.GetFlags();
  const SnapshotBytes image = box.MakeImage();
  ASSERT_FALSE(image.empty());
  Label copy;
  ASSERT_TRUE(copy.ReadImage(image));
  EXPECT_EQ(copy.GetFlags(), flags & kDrawStoredMask);
  EXPECT_FALSE(copy.IsSelected());
  EXPECT_FALSE(copy.HasFlags(kDrawGeometryValid | kDrawLinkHighlight | kDrawHiddenByType));
  EXPECT_TRUE(copy.IsHidden());
  EXPECT_EQ(copy.GetPageIndex(), 0x2A5);
  EXPECT_EQ(copy.GetZOrder(), 40);
  EXPECT_EQ(copy.GetSizeCode(), 11);
  EXPECT_TRUE(copy.GetRect() == box.GetRect());
  // Each stored bit alone round-trips; each transient one is dropped.
  for (int bit = 0; bit < 32; ++bit) {
    Label one, back;
    one.SetFlags(1u << bit);
    ASSERT_TRUE(back.ReadImage(one.MakeImage()));
    EXPECT_EQ(back.GetFlags(), (1u << bit) & kDrawStoredMask) << bit;
  }
}

TEST(DrawObjectProperties, ZOrderSizeAndPosition) {
  Individual node(10, 20);
  PropertyValue v;
  ASSERT_EQ(node.GetProperty(kPropPositionZ, v, 0), kPropOk);
  EXPECT_EQ(v.ToIntegerQuick(), kDefaultZOrder);
  node.GetProperty(kPropPositionZ, v, kPropFlagStorage);
  EXPECT_TRUE(v.IsEmpty());
  for (int32_t z : {19, 201}) {
    v.SetInteger(z);
    EXPECT_EQ(node.SetProperty(kPropPositionZ, v, 0), kPropWrongType);
  }
  v.SetInteger(200);
  EXPECT_EQ(node.SetProperty(kPropPositionZ, v, 0), kPropOk);
  EXPECT_EQ(node.GetZOrder(), 200);
  node.GetProperty(kPropPositionSize, v, kPropFlagStorage);
  EXPECT_TRUE(v.IsEmpty());
  v.SetPooledText(std::string_view("L"));
  EXPECT_EQ(node.SetProperty(kPropPositionSize, v, 0), kPropOk);
  EXPECT_EQ(node.GetSizeCode(), 9);
  v.SetPooledText(std::string_view("Gigantic"));
  EXPECT_EQ(node.SetProperty(kPropPositionSize, v, 0), kPropWrongType);
  EXPECT_EQ(node.GetSizeCode(), 9);
  // y goes through the Y sign both ways and marks the scratch word.
  node.SetScratch(0);
  v.SetInteger(-50);
  EXPECT_EQ(node.SetProperty(kPropPositionY, v, 0), kPropOk);
  EXPECT_EQ(node.GetY(), 50);
  EXPECT_EQ(node.GetScratch(), kScratchYRead);
  node.GetProperty(kPropPositionY, v, 0);
  EXPECT_EQ(v.ToIntegerQuick(), -50);
  {
    ScopedYSign up(1);
    node.SetProperty(kPropPositionY, v, 0);
    EXPECT_EQ(node.GetY(), -50);
    node.GetProperty(kPropPositionY, v, 0);
    EXPECT_EQ(v.ToIntegerQuick(), -50);
  }
  EXPECT_TRUE(Bounds(node) == (RECT{2, -58, 19, -41}));  // the node moved with its position
}

TEST(BoxProperties, RangesAndEnumerations) {
  Label box;
  PropertyValue v;
  v.SetInteger(101);
  EXPECT_EQ(box.SetProperty(kPropBoxPadding, v, 0), kPropWrongType);
  EXPECT_EQ(box.GetPadding(), kBoxDefaultPadding);
  v.SetPooledText(std::string_view("Right"));
  EXPECT_EQ(box.SetProperty(kPropBoxAlignH, v, 0), kPropOk);
  EXPECT_EQ(box.GetTextFlags() & kBoxAlignHMask, kBoxAlignRight);
  v.SetPooledText(std::string_view("Sideways"));
  EXPECT_EQ(box.SetProperty(kPropBoxAlignV, v, 0), kPropWrongType);
  v.SetInteger(50);
  EXPECT_EQ(box.SetProperty(kPropBoxWidth, v, 0), kPropOk);
  box.GetProperty(kPropBoxWidth, v, 0);
  EXPECT_EQ(v.ToIntegerQuick(), 50);
  // Outline typed by the user on a transparent fill takes the text's contrast.
  box.SetColours(kColorTransparent, kColorTransparent);
  v.SetBool(true);
  EXPECT_EQ(box.SetProperty(kPropBoxDrawOutline, v, kPropFlagTyped), kPropOk);
  EXPECT_FALSE(IsTransparentColor(box.GetFillColor()));
}

TEST(BoxDraw, FillBorderTextAndHighlightInOrder) {
  testsupport::RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  Label box;
  box.SetRect({0, 0, 160, 40});
  box.SetText("Hello");
  box.UpdateLayout(dc);
  box.SetFlagBits(kDrawLinkHighlight, true);
  box.Draw(dc);
  const std::string all = device.Joined();
  const size_t fill = all.find("FillRect (0,0,160,40) #FFC8C8");
  const size_t border = all.find("Rectangle (0,0,160,40)");
  const size_t text = all.find("\"Hello\"");
  const size_t handle = all.find("FillSolidRect (0,0,9,9) #0000FF");
  ASSERT_NE(fill, std::string::npos) << all;
  ASSERT_NE(border, std::string::npos) << all;
  ASSERT_NE(text, std::string::npos) << all;
  ASSERT_NE(handle, std::string::npos) << all;
  EXPECT_LT(fill, border);
  EXPECT_LT(border, text);
  EXPECT_LT(text, handle);
}

// --- links

namespace {

struct LinkFixture {
  Individual a{0, 0};
  Individual b{100, 100};
  Relationship link;
  LinkFixture() {
    link.SetEnds(&a, &b);
    link.Points().Append(0, 100);  // one bend: (0,0) -> (0,100) -> (100,100)
    link.UpdateBounds();
  }
};

}  // namespace

TEST(LinkHitTest, HandlesOfEndsBendsAndMidpoints) {
  LinkFixture f;
  EXPECT_TRUE(Bounds(f.link) == (RECT{0, 0, 101, 101}));
  struct Case {
    int32_t x, y, expected;
  } cases[] = {
      {4, 4, kHandleStart},      {0, 5, kHandleBody},  // 5 below the start: on the first segment
      {100, 96, kHandleEnd},     {0, 100, 100},        // the bend point
      {0, 50, kHandleStartMid},  {50, 100, kHandleEndMid},
      {4, 70, kHandleBody},      {5, 70, 0},           // line tolerance 4
      {101, 100, 0},                                   // outside the exclusive bounds
  };
  for (const Case& c : cases) EXPECT_EQ(f.link.HitTestPoint(c.x, c.y, 1), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(f.link.HitTestPoint(0, 100, 0), kHandleBody);  // handles only when selected
  // A segment of 19 has no midpoint handle, one of 20 has.
  PointList shortList;
  const POINT s{0, 0}, e{19, 0}, e20{20, 0};
  EXPECT_EQ(shortList.HitTestHandle(10, 0, &s, &e), kHandleBody);
  EXPECT_EQ(shortList.HitTestHandle(10, 0, &s, &e20), kHandleEndMid);
}

TEST(LinkDrag, EndsMoveTheirObjectsAndPointsMerge) {
  LinkFixture f;
  int32_t handle = kHandleEnd;
  f.link.DragHandle(handle, {300, 50}, 0);
  EXPECT_EQ(f.b.GetX(), 300);
  EXPECT_EQ(f.b.GetY(), 50);
  EXPECT_GE(Bounds(f.link).right, Bounds(f.b).right);
  // A midpoint inserts a bend point and becomes its handle.
  handle = kHandleEndMid;
  f.link.DragHandle(handle, {150, 100}, 0);
  EXPECT_EQ(handle, 102);
  EXPECT_EQ(f.link.Points().GetCount(), 2);
  // Dropped within 7 of its neighbour when the drag finishes: merged.
  handle = 102;
  f.link.DragHandle(handle, {7, 93}, kDragFinished);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(f.link.Points().GetCount(), 1);
  // 8 away stays.
  handle = kHandleEndMid;
  f.link.DragHandle(handle, {150, 100}, 0);
  f.link.DragHandle(handle, {8, 100}, kDragFinished);
  EXPECT_EQ(handle, 102);
  EXPECT_EQ(f.link.Points().GetCount(), 2);
}

TEST(LinkPages, EndsOnDifferentPagesHideTheLink) {
  LinkFixture f;
  f.a.SetPageIndex(2);
  f.b.SetPageIndex(3);
  f.link.SetPageIndex(2);
  EXPECT_EQ(f.link.SetPage(-1), 0);
  EXPECT_TRUE(f.link.IsHidden());
  EXPECT_FALSE(f.link.IsOnPage(2));
  LinkFixture g;
  g.a.SetPageIndex(4);
  g.b.SetPageIndex(4);
  EXPECT_EQ(g.link.SetPage(-1), 1);
  EXPECT_EQ(g.link.GetPageIndex(), 4);
}

TEST(LinkSettle, ReportsOnlyRealChanges) {
  LinkFixture f;
  PtrArray one;
  one.Add(&f.link);
  f.a.SetScratch(0);
  f.b.SetScratch(0);
  f.link.SetScratch(kSettleGiven);
  EXPECT_EQ(f.link.Settle(one), 1);
  EXPECT_EQ(f.a.GetScratch(), kSettleReached);
  EXPECT_EQ(f.b.GetScratch(), kSettleReached);
  EXPECT_EQ(f.link.Settle(one), 0);  // nothing left to change: the loop ends
  // A marked end makes an unmarked link a dependent.
  LinkFixture g;
  g.link.SetScratch(0);
  g.a.SetScratch(kSettleGiven);
  g.link.Settle(one);
  EXPECT_EQ(g.link.GetScratch(), kSettleDependent);
}

TEST(PointList, TextArchiveAndHostileCounts) {
  PointList points;
  EXPECT_EQ(points.FromText("(10, 20), (30, 40)"), 0u);
  ASSERT_EQ(points.GetCount(), 2);
  EXPECT_EQ(points.GetAt(0).y, -20);
  EXPECT_EQ(points.GetAt(1).x, 30);
  EXPECT_EQ(points.FromText("1,2, 3"), 13u);
  EXPECT_EQ(points.GetCount(), 1);  // the points read before stay
  // Growth: exact from empty, then twice (count + added).
  PointList grow;
  grow.AppendSpace(3);
  EXPECT_EQ(grow.GetCapacity(), 3);
  grow.AppendSpace(2);
  EXPECT_EQ(grow.GetCapacity(), 10);
  // A stored count larger than the bytes that follow is refused before any
  // block is made.
  Relationship link;
  link.Points().Append(1, 2);
  SnapshotBytes image = link.MakeImage();
  const uint8_t stored[12] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};  // count 1, point (1, 2)
  const auto at = std::search(image.begin(), image.end(), stored, stored + 12);
  ASSERT_NE(at, image.end());
  const size_t countAt = static_cast<size_t>(at - image.begin());
  Relationship probe;
  ASSERT_TRUE(probe.ReadImage(image));
  ASSERT_EQ(probe.Points().GetCount(), 1);
  image[countAt] = 0xFF, image[countAt + 1] = 0xFF, image[countAt + 2] = 0xFF, image[countAt + 3] = 0x7F;
  Relationship hostile;
  EXPECT_FALSE(hostile.ReadImage(image));
}

// --- icon strips

#include "document/drawn/BitmapStrip.h"

TEST(BitmapStrip, CellsSpecsAndIcons) {
  // Three cells of 4 x 2; cell i is filled with 0xFF0000i0 + 1, one pixel
  // of cell 1 transparent.
  std::vector<uint32_t> pixels(12 * 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 12; ++x) pixels[y * 12 + x] = 0xFF000001u + static_cast<uint32_t>(x / 4) * 0x10;
  pixels[4] = 0x00000000;
  CBitmapStrip strip;
  EXPECT_FALSE(strip.LoadPixels(pixels, 12, 2, 0));                         // no cells
  EXPECT_FALSE(strip.LoadPixels(pixels, 12, 2, kStripLayoutCellWidth | 0));   // cell width 0
  EXPECT_FALSE(strip.LoadPixels(pixels, 12, 2, kStripLayoutCellWidth | 13));  // wider than the image
  EXPECT_FALSE(strip.LoadPixels(pixels, 12, 3, 3));                         // size does not match
  ASSERT_TRUE(strip.LoadPixels(pixels, 12, 2, kStripLayoutCellWidth | 4));
  EXPECT_EQ(strip.GetCellCount(), 3);
  testsupport::RecordingDevice device;
  strip.DrawCell(device, 100, 50, 60, 2);  // band of 10, image of 2: 4 down
  strip.DrawCell(device, 100, 50, 52, 0);  // band exactly the height: no shift
  strip.DrawCell(device, 100, 50, 52, 3);  // beyond the strip: nothing
  strip.DrawCell(device, 0, 0, 2, 1 | kCellGreyed);
  const std::vector<std::string> drawn = device.Only("DrawImage");
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], "DrawImage 12x2 (8,0,12,2) at 100,54 first=FF000021");
  EXPECT_EQ(drawn[1], "DrawImage 12x2 (0,0,4,2) at 100,50 first=FF000001");
  EXPECT_EQ(drawn[2], "DrawImage 12x2 (4,0,8,2) at 0,0 first=00000000");  // transparent stays so when greyed

  // Icons are hit inclusively on all four edges of their 16 x 16 square.
  const IconItem items[] = {{10, 10, 814}, {40, 10, 817}};
  EXPECT_EQ(FindIcon(10, 10, items, 2), 814);
  EXPECT_EQ(FindIcon(26, 26, items, 2), 814);
  EXPECT_EQ(FindIcon(27, 26, items, 2), 0);
  EXPECT_EQ(FindIcon(40, 26, items, 2), 817);
  EXPECT_EQ(FindIcon(9, 10, items, 2), 0);
}

#include "tests/document/DocumentTestKinds.h"

TEST(BoxDraw, UnreadablePictureShowsTheRedCrossAndSelectedCentre) {
  testsupport::RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  testkinds::Picture picture;
  Label box;
  box.SetRect({0, 0, 100, 60});
  box.AddPrimaryPicture(&picture);
  box.SetFlagBits(kDrawSelected, true);
  box.Draw(dc);
  const std::string all = device.Joined();
  EXPECT_NE(all.find("SelectPen #0000FF w1\nMoveTo 0,0\nLineTo 100,60\nMoveTo 100,0\nLineTo 0,60"), std::string::npos)
      << all;
  EXPECT_NE(all.find("FillSolidRect (46,26,55,35) #800000"), std::string::npos) << all;
}

TEST(BoxHelpers, CountLabelAndMenu) {
  testsupport::RecordingDevice device;
  Label label;
  const int32_t right = label.MakeCountLabel(device, 10, 100, 20, "Children", 3);
  EXPECT_EQ(PackedTextToNarrow(label.GetText()), "3 Children");
  EXPECT_EQ(right, 10 + 10 * device.charWidth + 10);
  EXPECT_TRUE(label.GetRect() == (RECT{10, 90, right, 110}));
  EXPECT_TRUE(IsTransparentColor(label.GetFillColor()));
  struct Menu : IObjectMenu {
    std::vector<int32_t> parts;
    void AddViewMenuPart(int32_t part) override { parts.push_back(part); }
    void RemoveCommand(int32_t) override {}
  } menu;
  label.BuildContextMenu(menu);
  EXPECT_EQ(menu.parts, std::vector<int32_t>{kMenuPartBox});
}

// A move past the edge of the coordinate space stops there: no coordinate
// wraps round to the other side of the diagram.
TEST(DrawObjectMove, StopsAtTheEdgeOfTheCoordinateSpace) {
  struct Plain : CNodeObject {
    int32_t GetTypeCode() const override { return kTypeIndividual; }
  };
  Plain node;
  for (int i = 0; i < 2; ++i) node.MoveBy(INT32_MAX, INT32_MIN);
  EXPECT_EQ(node.GetX(), INT32_MAX);
  EXPECT_EQ(node.GetY(), INT32_MIN);
  EXPECT_EQ(node.GetBounds().right, INT32_MAX);
  EXPECT_EQ(node.GetBounds().top, INT32_MIN);
}

// The text of an object is as high as its size code says: 11 pixels for
// the usual code 7, whatever the symbol's half-size.
TEST(DrawObjectFonts, HeightsFollowTheSizeCodes) {
  for (int32_t code = 0; code < 16; ++code) {
    HFONT font = GetObjectFont(nullptr, code);
    ASSERT_NE(font, nullptr) << code;
    EXPECT_EQ(font->height, FontHeightFromCode(code)) << code;
  }
  EXPECT_EQ(GetObjectFont(nullptr, 7)->height, 11);
  EXPECT_EQ(GetObjectFont(nullptr, 11)->height, 22);
}

TEST(DrawObjectMove, CoordinatesAFilePlacesAtTheLimitsStayDefined) {
  // Positions, box corners and points read from a file may lie anywhere in
  // the 32-bit range; every move and bound worked out from them stops at
  // the edge (UBSan checks that nothing overflows on the way).
  Label box;
  PropertyValue corner;
  corner.SetPoint(INT32_MAX - 10, 0);
  ASSERT_EQ(box.SetProperty(kPropPosition, corner, 0), kPropOk);
  box.MoveBy(INT32_MAX, INT32_MIN);
  EXPECT_EQ(box.GetX(), INT32_MAX);
  EXPECT_EQ(box.GetRect().right, INT32_MAX);
  EXPECT_EQ(box.GetY(), INT32_MIN);
  EXPECT_LE(box.GetRect().top, box.GetRect().bottom);
  // From one end of the range to the other, by property and by MoveTo.
  corner.SetPoint(INT32_MIN, 0);
  EXPECT_EQ(box.SetProperty(kPropPosition, corner, 0), kPropOk);
  box.MoveTo(INT32_MIN, INT32_MAX);
  PropertyValue width;
  box.GetProperty(kPropBoxWidth, width, 0);
  EXPECT_GE(width.ToIntegerQuick(), 0);
  const RECT grown = InflateRectBy20(RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  EXPECT_EQ(grown.left, INT32_MIN);
  EXPECT_EQ(grown.right, INT32_MAX);
  EXPECT_EQ(HandleRect(RECT{0, 0, INT32_MAX - 1, 1}).right, INT32_MAX);
  box.InvalidateArea();

  PointList points;
  points.Append(INT32_MAX, INT32_MIN);
  points.Append(INT32_MIN, INT32_MAX);
  points.Offset(INT32_MAX, INT32_MAX);
  EXPECT_EQ(points.GetAt(0).x, INT32_MAX);
  EXPECT_EQ(points.GetAt(1).y, INT32_MAX);
  points.Offset(INT32_MIN, INT32_MIN);
  EXPECT_EQ(points.GetAt(1).x, INT32_MIN);
  const RECT around = points.GetBounds();
  EXPECT_LE(around.left, around.right);
}
