// The view's one mapping between logical units and pixels, headless: the
// rounding of every conversion (nearest, halves towards +infinity, the same
// for negative coordinates), the zoom limits, coordinates far from the
// origin at 1000 % (no overflow), zooming about a pointer, and the scroll
// arithmetic (extent, range, steps, clamping, the half-client rule).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "app/ViewTransform.h"

namespace {

struct PointCase {
  int32_t zoom;
  int64_t offset;
  int32_t logical;
  int32_t device;  // expected logical -> device
};

// device = round(logical x zoom / 100) - offset, halves up.
const PointCase kToDevice[] = {
    {100, 0, 0, 0},
    {100, 0, -7, -7},
    {50, 0, 1, 1},      // 0.5 rounds up
    {50, 0, -1, 0},     // -0.5 rounds up to 0
    {50, 0, 3, 2},      // 1.5 -> 2
    {50, 0, -3, -1},    // -1.5 -> -1
    {5, 0, 10, 1},      // 0.5 -> 1
    {5, 0, -10, 0},     // -0.5 -> 0
    {5, 0, 29, 1},      // 1.45 -> 1
    {5, 0, -31, -2},    // -1.55 -> -2
    {1000, 0, 1, 10},
    {1000, 0, -1, -10},
    {125, 0, 2, 3},     // 2.5 -> 3
    {125, 0, -2, -2},   // -2.5 -> -2
    {1000, 21474836470, INT32_MAX, 0},  // the far corner at the window origin
    {1000, -21474836480, INT32_MIN, 0},
    {1000, 0, INT32_MAX, INT32_MAX},     // clamped, not wrapped
    {1000, 0, INT32_MIN, INT32_MIN},
    {150, 100, 100, 50},
};

TEST(ViewTransformRounding, LogicalToDeviceTable) {
  for (const PointCase& c : kToDevice) {
    ViewTransform t;
    t.SetZoom(c.zoom);
    t.SetOffset(c.offset, c.offset);
    const POINT d = t.LogicalToDevice(POINT{c.logical, c.logical});
    EXPECT_EQ(d.x, c.device) << "zoom " << c.zoom << " offset " << c.offset << " logical " << c.logical;
    EXPECT_EQ(d.y, c.device);
  }
}

struct BackCase {
  int32_t zoom;
  int64_t offset;
  int32_t device;
  int32_t logical;  // expected device -> logical
};

const BackCase kToLogical[] = {
    {100, 0, 5, 5},     {100, 0, -5, -5},  {200, 0, 1, 1},     // 0.5 -> 1
    {200, 0, -1, 0},    // -0.5 -> 0
    {200, 0, -3, -1},   // -1.5 -> -1
    {5, 0, 1, 20},      {5, 0, -1, -20},   {1000, 0, 5, 1},    // 0.5 -> 1
    {1000, 0, -5, 0},   {1000, 0, -6, -1}, {1000, 0, 4, 0},
    {1000, 21474836470, 0, INT32_MAX},
    {1000, 21474836470, 1000, INT32_MAX},  // beyond the range: clamped
    {5, 2000000000, 2000000000, INT32_MAX},
    {5, -2000000000, -2000000000, INT32_MIN},
};

TEST(ViewTransformRounding, DeviceToLogicalTable) {
  for (const BackCase& c : kToLogical) {
    ViewTransform t;
    t.SetZoom(c.zoom);
    t.SetOffset(c.offset, c.offset);
    const POINT l = t.DeviceToLogical(POINT{c.device, c.device});
    EXPECT_EQ(l.x, c.logical) << "zoom " << c.zoom << " offset " << c.offset << " device " << c.device;
    EXPECT_EQ(l.y, c.logical);
  }
}

// Zoomed in, every logical point comes back from its pixel; zoomed out,
// every pixel comes back from its logical point: hit tests find what was
// drawn there.
TEST(ViewTransformRounding, RoundTripsAtEveryZoom) {
  for (int32_t zoom : {5, 7, 33, 99, 100, 101, 125, 333, 999, 1000}) {
    ViewTransform t;
    t.SetZoom(zoom);
    t.SetOffset(-12345, 678);
    for (int32_t v = -3000; v <= 3000; v += 7) {
      if (zoom >= 100) {
        const POINT p{v, -v};
        const POINT back = t.DeviceToLogical(t.LogicalToDevice(p));
        EXPECT_EQ(back.x, p.x) << zoom;
        EXPECT_EQ(back.y, p.y) << zoom;
      } else {
        const POINT p{v, -v};
        const POINT back = t.LogicalToDevice(t.DeviceToLogical(p));
        EXPECT_EQ(back.x, p.x) << zoom;
        EXPECT_EQ(back.y, p.y) << zoom;
      }
    }
  }
}

TEST(ViewTransformRounding, RectanglesConvertOutwards) {
  ViewTransform t;
  t.SetZoom(33);
  t.SetOffset(0, 0);
  // 1 x 0.33 = 0.33, 4 x 0.33 = 1.32: the pixels 0..2 cover it.
  const RECT d = t.LogicalToDevice(RECT{1, -4, 4, -1});
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.right, 2);
  EXPECT_EQ(d.top, -2);
  EXPECT_EQ(d.bottom, 0);
  t.SetZoom(1000);
  const RECT l = t.DeviceToLogical(RECT{-15, 15, 25, 35});
  EXPECT_EQ(l.left, -2);
  EXPECT_EQ(l.right, 3);
  EXPECT_EQ(l.top, 1);
  EXPECT_EQ(l.bottom, 4);
  // Far from the origin at 1000 %: clamped, ordered, no wrap.
  const RECT far = t.LogicalToDevice(RECT{INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 10});
  EXPECT_EQ(far.right, INT32_MAX);
  EXPECT_EQ(far.top, INT32_MIN);
  EXPECT_LE(far.left, far.right);
}

TEST(ViewTransformZoom, ClampedToFiveAndOneThousand) {
  ViewTransform t;
  for (auto [asked, kept] : {std::pair<int64_t, int32_t>{4, 5}, {5, 5}, {1000, 1000}, {1001, 1000}, {-7, 5},
                             {INT64_MAX, 1000}, {INT64_MIN, 5}}) {
    t.SetZoom(ViewTransform::ClampZoom(asked));
    EXPECT_EQ(t.Zoom(), kept) << asked;
  }
}

// Zooming about a pixel keeps the exact logical point under it within half
// a pixel, over a long chain of wheel steps in and out, far from the origin
// too: the drift never exceeds a pixel.
TEST(ViewTransformZoom, AboutAPointKeepsThePointUnderIt) {
  for (int32_t origin : {0, -5000, 2000000000}) {
    ViewTransform t;
    t.SetOrigin(POINT{origin, -origin});
    const POINT pointer{317, 211};
    // The logical point exactly at the pointer at 100 %.
    const POINT under = t.DeviceToLogical(pointer);
    int32_t zoom = 100;
    for (int step = 0; step < 400; ++step) {
      zoom += step < 200 ? 5 : -5;
      if (zoom > 1000) zoom = 1000;
      t.ZoomAbout(zoom, pointer);
      const POINT at = t.LogicalToDevice(under);
      EXPECT_NEAR(at.x, pointer.x, 1) << "zoom " << zoom << " origin " << origin;
      EXPECT_NEAR(at.y, pointer.y, 1) << "zoom " << zoom << " origin " << origin;
    }
  }
}

TEST(ViewTransformZoom, OriginIsTheLogicalPointAtTheTopLeftPixel) {
  ViewTransform t;
  t.SetZoom(250);
  t.SetOrigin(POINT{-400, 1200});
  EXPECT_EQ(t.Origin().x, -400);
  EXPECT_EQ(t.Origin().y, 1200);
  EXPECT_EQ(t.LogicalToDevice(POINT{-400, 1200}).x, 0);
  t.ScrollDevice(25, -50);  // 10 and -20 logical units at 250 %
  EXPECT_EQ(t.Origin().x, -390);
  EXPECT_EQ(t.Origin().y, 1180);
}

TEST(ViewTransformScroll, ExtentRangeStepsAndClamp) {
  const RECT extent = ScrollExtentOf(RECT{-100, -50, 900, 450});
  EXPECT_EQ(extent.left, -1600);
  EXPECT_EQ(extent.right, 2400);
  EXPECT_EQ(extent.top, -1550);
  EXPECT_EQ(extent.bottom, 1950);
  // The margin never wraps at the ends of the range.
  const RECT far = ScrollExtentOf(RECT{INT32_MIN + 5, 0, INT32_MAX - 5, 0});
  EXPECT_EQ(far.left, INT32_MIN);
  EXPECT_EQ(far.right, INT32_MAX);

  const ScrollAxis axis{-1600, 4000, 1000};
  EXPECT_EQ(axis.Range(), 3000);
  EXPECT_EQ(axis.LineStep(), 40);
  EXPECT_EQ(axis.PageStep(), 800);
  EXPECT_EQ(axis.Thumb(-1600), 0);
  EXPECT_EQ(axis.Thumb(-5000), 0);
  EXPECT_EQ(axis.Thumb(9000), 3000);
  EXPECT_EQ(axis.ClampDelta(0, 100), 100);
  EXPECT_EQ(axis.ClampDelta(1300, 500), 100);   // stops where the client meets the extent's end
  EXPECT_EQ(axis.ClampDelta(-1500, -500), -100);
  // Outside already: may come back, never further out.
  EXPECT_EQ(axis.ClampDelta(5000, 10), 0);
  EXPECT_EQ(axis.ClampDelta(5000, -10), -10);

  // A client wider than the extent: the range is 0, not negative.
  const ScrollAxis wide{0, 300, 1000};
  EXPECT_EQ(wide.Range(), 0);
  EXPECT_TRUE(wide.Fits());
  EXPECT_EQ(wide.Thumb(50), 0);
  EXPECT_EQ(wide.ClampDelta(0, 40), 0);
  EXPECT_EQ(wide.ClampDelta(0, -40), 0);
}

TEST(ViewTransformScroll, HalfTheClientRepaintsEverything) {
  EXPECT_TRUE(ScrollRepaintsAll(500, 1000));   // exactly half
  EXPECT_TRUE(ScrollRepaintsAll(-500, 1000));
  EXPECT_FALSE(ScrollRepaintsAll(499, 1000));
  EXPECT_FALSE(ScrollRepaintsAll(-499, 1000));
  EXPECT_TRUE(ScrollRepaintsAll(251, 501));    // odd client: 251 x 2 >= 501
  EXPECT_FALSE(ScrollRepaintsAll(250, 501));
  EXPECT_TRUE(ScrollRepaintsAll(INT32_MIN, 10));
}

TEST(ViewTransformZoom, FitAndMenuCheck) {
  // 1000 x 500 pixels showing 200 x 100 units: 500 %, but at most the maximum.
  EXPECT_EQ(ZoomToFit(1000, 500, RECT{0, 0, 200, 100}, 1000), 500);
  EXPECT_EQ(ZoomToFit(1000, 500, RECT{0, 0, 200, 100}, 100), 100);
  EXPECT_EQ(ZoomToFit(1000, 500, RECT{0, 0, 100000, 100}, 1000), 5);
  // A side below 1 counts as 1: no division by zero.
  EXPECT_EQ(ZoomToFit(1000, 500, RECT{10, 10, 10, 10}, 1000), 1000);
  EXPECT_EQ(ZoomToFit(1000, 500, RECT{10, 10, 5, 5}, 400), 400);
  EXPECT_EQ(ZoomToFit(0, 0, RECT{0, 0, 10, 10}, 100), 5);
  EXPECT_EQ(ZoomToFit(1000, 1000, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 100), 5);

  const int32_t presets[] = {25, 50, 75, 100, 125, 150, 200, 250, 300, 400};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(ZoomMenuCheck(presets[i]), 1930 + i);
  for (int32_t zoom : {5, 110, 99, 1000, 401}) EXPECT_EQ(ZoomMenuCheck(zoom), 1940) << zoom;
}

}  // namespace
