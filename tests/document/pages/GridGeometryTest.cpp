/*
 * These tests fix the integer arithmetic behind a drawing grid of step 5: rounding, snapping to
 * rectangles and lines, hit testing and small rectangle helpers. Many cases sit one unit either
 * side of a limit or at the ends of the 32-bit range, where a careless sum would wrap. Whether
 * snapping is on depends on two switches shared by the whole process, so the tests that set them
 * turn them off again.
 */
#include "document/pages/GridGeometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(GridGeometry, SnappingRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t v, snapped, ceiled;
  } cases[] = {{-3, -5, 0}, {-2, 0, 0}, {2, 0, 5}, {3, 5, 5}, {11, 10, 15}, {15, 15, 15}, {-5, -5, -5}, {-7, -5, -5},
               {-8, -10, -5}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SnapToGrid(c.v), c.snapped) << c.v;
    EXPECT_EQ(CeilToGrid(c.v), c.ceiled) << c.v;
  }
  // A step of 5 has no whole-number halves, so the tie is tested with 10: 5 goes up to 10 and -5
  // down to -10.
  EXPECT_EQ(NearestMultiple(5, 10), 10);
  EXPECT_EQ(NearestMultiple(-5, 10), -10);
  EXPECT_EQ(NearestMultiple(INT32_MAX, 5), 2147483645);
  // The nearest multiple would be -2147483650, which is 2 below what 32 bits can hold.
  EXPECT_EQ(NearestMultiple(-2147483647, 10), INT32_MIN) << "the far end clamps, never wraps";
  EXPECT_EQ(CeilToGrid(INT32_MAX), INT32_MAX);
  EXPECT_EQ(SnapToGrid(INT32_MIN), INT32_MIN);
  EXPECT_EQ(GetGridStep(), (POINT{5, 5}));
}

// x and y are judged separately. For (3, 17) they become 5 and 15. A coordinate whose snapped
// value falls outside keeps its own value, and a null rectangle sets no limit.
TEST(GridGeometry, ASnappedCoordinateStaysOnlyInsideTheRectangle) {
  const RECT r{0, 0, 20, 20};
  EXPECT_EQ(SnapPointToGridInRect(3, 17, &r), (POINT{5, 15}));
  EXPECT_EQ(SnapPointToGridInRect(18, 19, &r), (POINT{18, 19})) << "20 is outside: right and bottom are excluded";
  EXPECT_EQ(SnapPointToGridInRect(-2, 4, &r), (POINT{0, 5}));
  EXPECT_EQ(SnapPointToGridInRect(-3, 4, nullptr), (POINT{-5, 5}));
  // A distance of 5 still snaps to the target, while 6 leaves the value alone.
  EXPECT_EQ(SnapToNear(12, 17), 17);
  EXPECT_EQ(SnapToNear(11, 17), 11);
}

TEST(GridGeometry, SnappingIsOnWhenExactlyOneSwitchIs) {
  for (int option = 0; option < 2; ++option) {
    for (int toggle = 0; toggle < 2; ++toggle) {
      SetSnapOption(option != 0);
      SetSnapToggle(toggle != 0);
      EXPECT_EQ(IsSnapActive(), option != toggle);
    }
  }
  SetSnapOption(false);
  SetSnapToggle(false);
}

TEST(GridGeometry, SegmentsAreHitWithinTheirTolerances) {
  EXPECT_TRUE(HitTestSegment(15, 50, 10, 0, 10, 100));
  EXPECT_FALSE(HitTestSegment(16, 50, 10, 0, 10, 100)) << "6 units beside a vertical segment";
  EXPECT_FALSE(HitTestSegment(10, 101, 10, 0, 10, 100)) << "past its end";
  EXPECT_TRUE(HitTestSegment(50, 5, 0, 0, 100, 0));
  EXPECT_FALSE(HitTestSegment(50, -6, 0, 0, 100, 0));
  // A sloped segment: 6 across the flatter axis.
  EXPECT_TRUE(HitTestSegment(50, 31, 0, 0, 100, 50));
  EXPECT_FALSE(HitTestSegment(50, 32, 0, 0, 100, 50));
  EXPECT_TRUE(HitTestSegment(31, 50, 0, 0, 50, 100));
  EXPECT_FALSE(HitTestSegment(-6, 0, 0, 0, 100, 50)) << "outside the box grown by 5";
  // Spans of the whole coordinate range: no overflow.
  EXPECT_TRUE(HitTestSegment(0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 7));
  // The ends lie 4294967295 apart in x, too much for 32 bits. Near x = 0 the line passes at about
  // y = -3.5, so 0 is a hit and 100 is not.
  EXPECT_FALSE(HitTestSegment(0, 100, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 7));
  EXPECT_TRUE(HitTestSegment(INT32_MAX, INT32_MAX - 2, INT32_MAX, INT32_MAX - 7, INT32_MIN, INT32_MIN));
}

TEST(GridGeometry, PointsSnapOntoSegmentsWhileSnappingIsOn) {
  POINT p{23, 41};
  // The line lies at 50: a point 9 away is refused, one 3 away is accepted.
  EXPECT_FALSE(SnapPointToSegment(p, 0, 100, 50));
  p = {23, 47};
  ASSERT_TRUE(SnapPointToSegment(p, 0, 100, 50));
  EXPECT_EQ(p, (POINT{23, 47})) << "snapping is off";
  SetSnapOption(true);
  // The ends may come in either order. With snapping on, x moves from 23 to the grid line at 25.
  ASSERT_TRUE(SnapPointToSegment(p, 100, 0, 50));
  EXPECT_EQ(p.x, 25);
  SetSnapOption(false);
}

TEST(GridGeometry, GroupsMoveByTheMostFrequentOffset) {
  // x offsets are -1, -1, -2 and -1, and y is 2 for all four points, so the group moves by (-1,
  // 2).
  EXPECT_EQ(MostFrequentGridOffset({{11, 23}, {21, 33}, {7, 3}, {-4, 13}}), (POINT{-1, 2}));
  EXPECT_EQ(MostFrequentGridOffset({}), (POINT{0, 0}));
}

TEST(GridGeometry, RectangleHelpers) {
  // A right edge left of the left edge is pulled up to it; the two are not swapped.
  EXPECT_EQ(NormalizedRect({10, 10, 5, 20}), (RECT{10, 10, 10, 20}));
  POINT snapped;
  // The right edge itself counts as inside here, unlike in SnapPointToGridInRect.
  EXPECT_EQ(ClampPointToRect({0, 0, 50, 50}, {70, -3}, &snapped), (POINT{50, 0}));
  EXPECT_EQ(snapped, (POINT{50, 0}));
  RECT r{0, 0, 100, 100};
  // These helpers only move an edge inwards, so the later 5 and 95 change nothing.
  RaiseLeft(r, 10);
  RaiseLeft(r, 5);
  RaiseTop(r, 20);
  LowerRight(r, 90);
  LowerRight(r, 95);
  LowerBottom(r, 80);
  EXPECT_EQ(r, (RECT{10, 20, 90, 80}));
  EXPECT_EQ(UnboundedRect(), (RECT{-1000000000, -1000000000, 1000000000, 1000000000}));
  // The handle reaches 4 units out to the left and top but 5 to the right and bottom.
  EXPECT_EQ(HandleRect({10, 10, 20, 20}), (RECT{6, 6, 25, 25}));
  EXPECT_EQ(InflateRectBy20({0, 0, 1, 1}), (RECT{-20, -20, 21, 21}));
}

}  // namespace
