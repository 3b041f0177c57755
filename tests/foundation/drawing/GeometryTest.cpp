/*
 * Runs the rectangle helpers and the type-ahead buffer on fixed numbers and compares the exact
 * results. Helpers that produce a rectangle write it into a RECT the test passes in, so that
 * variable is checked after the call. Several cases sit at the ends of the 32-bit range, where
 * plain int arithmetic would wrap. The type-ahead test hands in tick counts itself and leaves the
 * time out only for its last key. Each test builds its own data, so they can run in any order.
 */
#include "foundation/drawing/Geometry.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/text/TypeAhead.h"

namespace {

TEST(GeometryTest, IncludePointAndOverlap) {
  RECT r{10, 10, 20, 20};
  // Right and bottom lie one past the last unit, so the point at 30 with margin 2 needs right = 30
  // + 2 + 1 = 33, while top becomes 5 - 2 = 3. Left and bottom already cover it.
  IncludePointInRect(r, 30, 5, 2);
  EXPECT_EQ(r, (RECT{10, 3, 33, 20}));
  IncludePointInRect(r, 0, 15, 0);
  EXPECT_EQ(r, (RECT{0, 3, 33, 20}));
  RECT far{INT32_MAX - 1, 0, INT32_MAX - 1, 0};
  IncludePointInRect(far, INT32_MAX - 1, 0, 5);
  EXPECT_EQ(far.right, INT32_MAX) << "clamped, not wrapped";

  const RECT a{0, 0, 10, 10};
  const struct {
    RECT b;
    int32_t margin;
    bool overlap;
  } cases[] = {
      {{5, 5, 15, 15}, 0, true},  {{10, 10, 20, 20}, 0, true}, {{10, 10, 20, 20}, 1, false},
      {{11, 0, 20, 10}, 0, false}, {{-5, -5, 2, 2}, 2, true},   {{-5, -5, 2, 2}, 3, false},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, true},
  };
  // The margin is the depth by which the two must overlap: {-5,-5,2,2} reaches 2 units into a, so
  // 2 passes and 3 fails. At margin 0 a shared edge is enough.
  for (const auto& c : cases) EXPECT_EQ(RectsOverlapWithMargin(a, c.b, c.margin), c.overlap) << c.b.left;
}

TEST(GeometryTest, KeepRectInside) {
  const RECT bounds{0, 100, 200, 300};
  RECT above{10, 50, 20, 60};
  KeepRectInside(above, bounds);
  EXPECT_EQ(above, (RECT{10, 100, 20, 110})) << "top on the bounds' top, size kept";
  RECT right{190, 120, 230, 130};
  KeepRectInside(right, bounds);
  EXPECT_EQ(right, (RECT{160, 120, 200, 130}));
  // This one is 450 units each way, more than the bounds hold, so it is moved to their left and
  // top edges and sticks out on the other sides.
  RECT tooBig{-50, 50, 400, 500};
  KeepRectInside(tooBig, bounds);
  EXPECT_EQ(tooBig.left, 0) << "the left edge wins";
  EXPECT_EQ(tooBig.top, 100) << "the top edge wins";
  EXPECT_EQ(tooBig.right - tooBig.left, 450);
}

TEST(GeometryTest, PlaceRectNear) {
  const RECT bounds{0, 0, 100, 100};
  const struct {
    RECT anchor;
    int32_t width, height;
    uint32_t flags;
    int32_t left, top;
  } cases[] = {
      {{10, 10, 30, 20}, 20, 30, 0, 10, 20},                          // below
      {{10, 80, 30, 90}, 20, 30, 0, 10, 50},                          // no room below: above
      {{10, 50, 30, 60}, 20, 30, kPlaceAbove, 10, 20},                // above first
      {{10, 10, 30, 20}, 20, 30, kPlaceAbove, 10, 20},                // above leaves the bounds: below
      {{10, 10, 30, 20}, 20, 30, kPlaceAbove | kPlaceNeverBelow, 10, -20},
      {{10, 10, 30, 20}, 10, 5, kPlaceCentred, 15, 20},               // centred
      {{90, 10, 99, 20}, 20, 5, 0, 80, 20},                           // pulled left
      {{0, 10, 10, 20}, 150, 5, 0, 0, 20},                            // not before the left edge
  };
  for (const auto& c : cases) {
    RECT out{0, 0, c.width, c.height};
    PlaceRectNear(out, bounds, c.anchor, c.flags);
    EXPECT_EQ(out.left, c.left) << c.anchor.left << "," << c.anchor.top << " flags " << c.flags;
    EXPECT_EQ(out.top, c.top) << c.anchor.left << "," << c.anchor.top << " flags " << c.flags;
    // Only left and top are written. Right and bottom still hold the width and height passed in,
    // so the result is a position with a size, not four edges.
    EXPECT_EQ(out.right, c.width);
    EXPECT_EQ(out.bottom, c.height);
  }
}

TEST(GeometryTest, AreasAndStrips) {
  EXPECT_EQ(RectArea(RECT{0, 0, 100000, 100000}), 10000000000LL) << "computed in 64 bits";
  // Each side is 2^32 - 1, and their product is beyond even 64 bits.
  EXPECT_EQ(RectArea(RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}), INT64_MAX) << "saturated";
  EXPECT_EQ(RectArea(RECT{INT32_MIN, 0, INT32_MAX, -1}), -4294967295LL);

  const RECT page{0, 0, 100, 50};
  RECT strip;
  // The strips beside the obstacle are 10 x 50 on the left, 70 x 50 on the right and 100 x 10
  // above and below; the right one wins with 3500, which is also the smallest area limit that
  // still passes below.
  EXPECT_TRUE(LargestFreeStrip(page, RECT{10, 10, 30, 40}, strip));
  EXPECT_EQ(strip, (RECT{30, 0, 100, 50})) << "right of the obstacle";
  EXPECT_TRUE(LargestFreeStrip(page, RECT{0, 30, 100, 50}, strip));
  EXPECT_EQ(strip, (RECT{0, 0, 100, 30})) << "above it";
  EXPECT_FALSE(LargestFreeStrip(page, RECT{10, 10, 30, 40}, strip, 3501));
  EXPECT_TRUE(LargestFreeStrip(page, RECT{10, 10, 30, 40}, strip, 3500));
  EXPECT_FALSE(LargestFreeStrip(page, RECT{-10, -10, 200, 200}, strip)) << "no room beside a covering obstacle";
  // Strips stay inside the rectangle when the obstacle lies beyond it.
  EXPECT_TRUE(LargestFreeStrip(page, RECT{200, 100, 300, 200}, strip));
  EXPECT_EQ(strip, page);
}

TEST(GeometryTest, PointsAndRectTexts) {
  EXPECT_TRUE(PointInBox(5, 5, 10, 10, 0, 0));
  EXPECT_TRUE(PointInBox(10, 0, 0, 10, 10, 0));
  EXPECT_FALSE(PointInBox(11, 5, 0, 0, 10, 10));
  EXPECT_TRUE(PointNear(10, 10, 14, 6, 4));
  EXPECT_FALSE(PointNear(10, 10, 15, 10, 4));
  // The distance is 2^32 - 1, which 32-bit subtraction would turn into 1 or -1, well within 10.
  EXPECT_FALSE(PointNear(INT32_MIN, 0, INT32_MAX, 0, 10)) << "no wrap-around";

  const struct {
    const char* text;
    uint32_t error;
    RECT rect;
  } cases[] = {
      {"10,20,30,40", 0, {10, -20, 30, -40}},
      {"(10, 20) (30, 40)", 0, {10, -20, 30, -40}},
      {" (1,2),(3,4) ", 0, {1, -2, 3, -4}},
      {"2.5,-2.5 0,0", 0, {3, 3, 0, 0}},
      {"", 4306, {}},
      {"   ", 4306, {}},
      {nullptr, 4306, {}},
      {"1,2", 13, {}},
      {"1,2,3", 13, {}},
      {"1,2,3,4 x", 13, {}},
      {"a,b,c,d", 13, {}},
  };
  for (const auto& c : cases) {
    // The sevens show that a failed parse leaves the caller's rectangle as it was. In a good parse
    // both y values change sign.
    RECT r{7, 7, 7, 7};
    EXPECT_EQ(ParseRectText(r, c.text), c.error) << (c.text ? c.text : "null");
    EXPECT_EQ(r, c.error ? (RECT{7, 7, 7, 7}) : c.rect) << (c.text ? c.text : "null");
  }
}

TEST(TypeAheadTest, PausesStartANewText) {
  TypeAhead t;
  t.Init(10000);
  t.OnChar(u'a', 10000);
  t.OnChar(u'b', 10500);
  EXPECT_EQ(std::u16string(t.Text()), u"ab");
  t.OnChar(u'c', 11400);
  EXPECT_EQ(std::u16string(t.Text()), u"c") << "900 ms after the last key";
  t.OnChar(u'd', 12199);
  EXPECT_EQ(std::u16string(t.Text()), u"cd") << "799 ms still continues";
  t.OnChar(u'\x1B', 12200);
  EXPECT_EQ(t.Length(), 0) << "a control character empties it";

  // Keys across the wrap of the tick count continue the text.
  t.Init(0xFFFFFF00u);
  t.OnChar(u'x', 0xFFFFFF00u);
  // The unsigned difference across the wrap is 0x110, or 272 ms, short enough to continue.
  t.OnChar(u'y', 0x00000010u);
  EXPECT_EQ(std::u16string(t.Text()), u"xy");

  t.Init(0);
  // The keys come 1 ms apart, so no pause empties the text and only the size limit acts.
  for (int i = 0; i < 70; ++i) t.OnChar(static_cast<char16_t>(u'a' + i % 26), static_cast<uint32_t>(i));
  EXPECT_EQ(t.Length(), TypeAhead::kMaxUnits);
  EXPECT_EQ(t.FirstChar(), u'a');

  TypeAhead fresh;
  fresh.OnChar(u'q');
  EXPECT_EQ(std::u16string(fresh.Text()), u"q");
  EXPECT_EQ(&SharedTypeAhead(), &SharedTypeAhead());
}

}  // namespace
