#include "foundation/drawing/ScaleTransform.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ScaleTransform, IdentityAndFixedOrigin) {
  const CScaleTransform same(13, -7, 1.0);
  for (int32_t c : {-1001, -1, 0, 1, 999}) {
    EXPECT_EQ(same.ScalePoint(c, c).x, c);
    EXPECT_EQ(same.ScalePoint(c, c).y, c);
  }
  for (double f : {0.0, 0.3, 2.5, -1.0}) {
    const CScaleTransform t(-40, 25, f);
    EXPECT_EQ(t.ScalePoint(-40, 25).x, -40);
    EXPECT_EQ(t.ScalePoint(-40, 25).y, 25);
  }
}

// Rounding is to the nearest integer with halves upwards on both sides of
// zero, so a figure mirrored to negative coordinates keeps its shape.
TEST(ScaleTransform, RoundsHalfUpAtNegativeCoordinates) {
  struct Case {
    int32_t x;
    double factor;
    int32_t expected;
  } cases[] = {
      {27, 0.1, 3},    // 2.7
      {-17, 0.1, -2},  // -1.7 (truncation would give -1)
      {-13, 0.1, -1},  // -1.3
      {25, 0.1, 3},    // 2.5
      {-25, 0.1, -2},  // -2.5: halves go up
      {-5, 0.1, 0},    // -0.5
      {-6, 0.5, -3},
      {7, 0.5, 4},     // 3.5
      {-7, 0.5, -3},   // -3.5
  };
  for (const Case& c : cases) {
    const CScaleTransform t(0, 0, c.factor);
    EXPECT_EQ(t.ScaleX(c.x), c.expected) << c.x << " x " << c.factor;
    EXPECT_EQ(t.ScalePoint(0, c.x).y, c.expected);
  }
  // About an origin: the same figure either side of zero has the same shape.
  const CScaleTransform right(100, 0, 0.5), left(-100, 0, 0.5);
  for (int32_t d = -9; d <= 9; ++d) EXPECT_EQ(right.ScaleX(100 + d) - 100, left.ScaleX(-100 + d) + 100) << d;
}

TEST(ScaleTransform, HoldsTheIntegerRange) {
  const CScaleTransform t(0, 0, 4.0);
  EXPECT_EQ(t.ScaleX(std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(t.ScaleX(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
  const CScaleTransform far(std::numeric_limits<int32_t>::min(), 0, 0.5);
  EXPECT_EQ(far.ScaleX(std::numeric_limits<int32_t>::max()), 0);  // no wrap of the offset
}
