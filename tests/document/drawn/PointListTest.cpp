// Point lists beyond their storage: the route's text both ways, point and
// size texts with units, trimming of vertical ends and the patterned route.

#include "document/drawn/PointList.h"

#include <gtest/gtest.h>

#include <string>

#include "document/values/PropertyValue.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/PatternLine.h"
#include "support/RecordingDevice.h"

namespace {

// A null start or end is left out of the text. The default sign of -1 turns stored y values, which
// grow downwards, back into the upward ones of the text.
std::string PointListText(const PointList& list, const POINT* start, const POINT* end, int32_t ySign = -1) {
  TextBuffer out;
  list.ToText(out, start, end, ySign);
  return PackedTextToNarrow(out.CStr());
}

TEST(PointListText, BothWaysWithTheYSign) {
  PointList list;
  ASSERT_EQ(list.FromText("(10, 20), (30, 40)"), 0u);
  ASSERT_EQ(list.GetCount(), 2);
  // FromText negates y as it reads, the counterpart of the sign in ToText: 20 is stored as -20.
  EXPECT_EQ(list.GetAt(0).y, -20);
  EXPECT_EQ(list.GetAt(1).x, 30);
  const POINT start{10, 0}, end{30, -90};
  EXPECT_EQ(PointListText(list, &start, &end), "10,0, 10,20, 30,40, 30,90");
  EXPECT_EQ(PointListText(list, nullptr, nullptr), "10,20, 30,40");
  // The text of the whole route reads back as start, bends and end.
  PointList back;
  ASSERT_EQ(back.FromText(PointListText(list, &start, &end).c_str()), 0u);
  ASSERT_EQ(back.GetCount(), 4);
  EXPECT_EQ(back.GetAt(3).y, -90);
  // Rounding of a first decimal, and a bad point keeps what was read.
  ASSERT_EQ(back.FromText("1.5,2.4"), 0u);
  // 1.5 rounds up to 2; 2.4 rounds to 2 and is then negated to -2.
  EXPECT_EQ(back.GetAt(0).x, 2);
  EXPECT_EQ(back.GetAt(0).y, -2);
  EXPECT_EQ(back.FromText("1,2, 3;4"), 13u);
  EXPECT_EQ(back.GetCount(), 1);
}

TEST(PointParsers, PointsLengthsAndSizes) {
  POINT p{};
  // Blank text has its own code, 4306, apart from the 13 for malformed text such as a trailing
  // letter or an unclosed bracket. ParsePoint keeps the sign of y as written.
  EXPECT_EQ(ParsePoint("", p), 4306u);
  EXPECT_EQ(ParsePoint("  ", p), 4306u);
  EXPECT_EQ(ParsePoint("(3, -4)", p), 0u);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -4);
  EXPECT_EQ(ParsePoint("3,4x", p), 13u);
  EXPECT_EQ(ParsePoint("(3,4", p), 13u);

  // The results are cut, not rounded: 10mm at 96 dpi is 37.8 and gives 37. 1P6 means one pica and
  // six points, 18 points in all, so 18 / 72 * 96 = 24. A bare number is taken as dots.
  const struct {
    const char* text;
    int32_t dots;
  } lengths[] = {{"1in", 96},  {"2.54cm", 96}, {"10mm", 37}, {"72pt", 96}, {"72 p", 96},
                 {"6pc", 96},  {"6P", 96},     {"1P6", 24},  {"10", 10},   {"1\"", 96}};
  for (const auto& c : lengths) {
    int32_t v = -1;
    EXPECT_EQ(ParseLengthAtDpi(c.text, 96, v), 0u) << c.text;
    EXPECT_EQ(v, c.dots) << c.text;
  }
  int32_t v = 0;
  EXPECT_EQ(ParseLengthAtDpi("1 parsec", 96, v), 13u);
  EXPECT_EQ(ParseLengthAtDpi("cm", 96, v), 13u);
  EXPECT_EQ(ParseLengthAtDpi("1e400", 96, v), 13u);

  SIZE size{};
  // Width and height have separate resolutions: one inch across at 96 gives 96, and 2.54cm down at
  // 72 gives 72.
  EXPECT_EQ(ParseSizeAtDpi("1in x 2.54cm", 96, 72, size), 0u);
  EXPECT_EQ(size.cx, 96);
  EXPECT_EQ(size.cy, 72);
  EXPECT_TRUE(IsValidSizeText("640x480"));
  EXPECT_FALSE(IsValidSizeText("640 by 480"));
  EXPECT_EQ(ParseSizeUnsigned(" 640 x 480 ", size), 0u);
  EXPECT_EQ(size.cy, 480);
  EXPECT_EQ(ParseSizeUnsigned("-1x2", size), 13u);
  EXPECT_EQ(ParseSizeUnsigned("99999999999x2", size), 13u);
  EXPECT_EQ(ParseSizeUnsignedW(u"3x4", size), 0u);
  EXPECT_EQ(FormatSize(640, 480, 0), "640 x 480");
  EXPECT_EQ(FormatSize(640, 480, 0x80000), "640x480");

  RECT r{10, 10, 20, 20};
  // Right and bottom are exclusive, so taking in x 25 moves the right edge to 26, while y 5
  // becomes the top itself.
  ExtendRectByPoint(r, {25, 5});
  EXPECT_TRUE(r == (RECT{10, 5, 26, 20}));
}

TEST(PointListRoute, TrimmingEndsAndDrawing) {
  PointList list;
  const POINT pts[4] = {{0, 10}, {0, 20}, {50, 30}, {50, 40}};
  list.SetPoints(pts, 4);
  // The first two points share column 0 and the last two column 50, so the outer one of each pair
  // goes and (0,20) and (50,30) stay.
  list.TrimCollinearEnds(0, 50);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0).y, 20);
  EXPECT_EQ(list.GetAt(1).y, 30);
  // Never fewer than two by the loops; a lone point on both columns goes.
  const POINT one[1] = {{7, 7}};
  list.SetPoints(one, 1);
  list.TrimCollinearEnds(7, 8);
  EXPECT_EQ(list.GetCount(), 1);
  list.TrimCollinearEnds(7, 7);
  EXPECT_EQ(list.GetCount(), 0);

  RECT r{0, 0, 10, 10};
  list.SetPoints(pts, 4);
  // The ends (0,10) and (50,40) widened by 2 reach from -2 to 52 and down to 42; the top stays 0
  // because 10 - 2 is still inside.
  list.IncludeEndsInRect(r, 2, true, true);
  EXPECT_TRUE(r == (RECT{-2, 0, 52, 42}));
  EXPECT_FALSE(list.IsInsideRect(RECT{0, 0, 50, 50}));
  EXPECT_TRUE(list.IsInsideRect(RECT{0, 0, 51, 41}));

  testsupport::RecordingDevice dc;
  PatternPen pen(dc);
  const POINT start{0, 0}, end{50, 50};
  list.DrawPolyline(pen, &start, &end);
  EXPECT_EQ(dc.Only("MoveTo").size(), 1u);
  // Four stored points and the end make five lines after the one move to the start.
  EXPECT_EQ(dc.Only("LineTo").size(), 5u);
  EXPECT_EQ(dc.calls.back(), "LineTo 50,50");
}

}  // namespace
