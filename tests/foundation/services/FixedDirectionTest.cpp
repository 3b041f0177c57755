#include "foundation/services/FixedDirection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(FixedDirectionTest, TablesFollowTheirDefinition) {
  for (int i = 0; i < 64; ++i) {
    const double angle = std::atan((i + 0.5) / 64.0);
    EXPECT_EQ(kFixedSinTable[i], static_cast<int32_t>(std::floor(256 * std::sin(angle) + 0.5))) << i;
    EXPECT_EQ(kFixedCosTable[i], static_cast<int32_t>(std::floor(256 * std::cos(angle) + 0.5))) << i;
  }
  EXPECT_EQ(kFixedSinTable[64], 181);
  EXPECT_EQ(kFixedCosTable[64], 181);
}

TEST(FixedDirectionTest, Cases) {
  struct Case {
    int32_t a, b, v;
    int32_t sin, cos;
  };
  const Case cases[] = {
      {100, 0, 1000, 0, 1000},
      {0, 100, 1000, 1000, 0},
      {100, 100, 1000, 707, 707},
      {-100, 100, 1000, 707, -707},
      {100, -100, 1000, -707, 707},
      {100, 100, -1000, -707, -707},
      {0, 0, 1000, 0, 0},
      // 3-4-5: index 64*3/4 = 48 picks sin 155 (0.605) and cos 204
      {4, 3, 500, 303, 398},
      // 155 x 1 / 256 = 0.6 rounds to 1; 2 x 181 / 256 = 1.41 to 1
      {4, 3, 1, 1, 1},
      {1, 1, 2, 1, 1},
      // 181 x 128 / 256 = 90.5 exactly: half away from zero
      {7, 7, 128, 91, 91},
      {7, 7, -128, -91, -91},
      // |a| just above |b|: index 63 (sin 180, cos 182), no overflow
      {INT32_MIN, INT32_MAX, INT32_MAX, 1509949439, -1526726655},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedSinScale(c.a, c.b, c.v), c.sin) << c.a << "," << c.b << "," << c.v;
    EXPECT_EQ(FixedCosScale(c.a, c.b, c.v), c.cos) << c.a << "," << c.b << "," << c.v;
  }
}

// The tables step by 1/64 of the smaller-to-larger ratio, so every result is
// close to the exact projection.
TEST(FixedDirectionTest, CloseToTheExactProjection) {
  for (int a = -60; a <= 60; a += 7) {
    for (int b = -60; b <= 60; b += 5) {
      if (a == 0 && b == 0) continue;
      const double h = std::hypot(a, b);
      for (int v : {1, 10, 1000, -2500}) {
        EXPECT_NEAR(FixedSinScale(a, b, v), v * b / h, 0.02 * std::abs(v) + 1) << a << "," << b << "," << v;
        EXPECT_NEAR(FixedCosScale(a, b, v), v * a / h, 0.02 * std::abs(v) + 1) << a << "," << b << "," << v;
      }
    }
  }
}

TEST(FixedDirectionTest, SegmentLength) {
  struct Case {
    int32_t x1, y1, x2, y2, length;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {5, 7, -3, 7, 8},
      {5, 7, 5, -20, 27},
      {0, 0, 3, 4, 5},
      {0, 0, 1, 1, 1},
      {0, 0, 10, 10, 14},
      {-2000000000, 0, 2000000000, 0, INT32_MAX},
      {0, 0, 46340, 46341, 65535},
      // exact root of a square just under 2^63: no rounding up from the
      // floating estimate
      {0, 0, 2147483647, 1, 2147483647},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SegmentLength(c.x1, c.y1, c.x2, c.y2), c.length) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

}  // namespace
