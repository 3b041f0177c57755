// Patterned lines: the lengths of every code, the walk as the device sees it
// (dashes, phase across lines and corners, the end-on-switch rule), arrow
// heads, ticks, cleaned paths and the combo samples.

#include "objects/lines/PatternLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/drawing/StockObjects.h"
#include "support/RecordingDevice.h"

namespace {

using testsupport::RecordingDevice;

std::vector<int32_t> Lengths(int32_t code, int32_t scale) {
  const LinePattern p = MakeLinePattern(code, scale);
  return std::vector<int32_t>(p.lengths.begin(), p.lengths.begin() + std::max(0, p.count));
}

std::vector<std::string> Strokes(const RecordingDevice& dc) {
  std::vector<std::string> out;
  for (const std::string& c : dc.calls)
    if (c.rfind("MoveTo", 0) == 0 || c.rfind("LineTo", 0) == 0) out.push_back(c);
  return out;
}

TEST(LinePattern, LengthsOfEveryCodeAtTwoScales) {
  using V = std::vector<int32_t>;
  const struct {
    int32_t code, scale;
    V lengths;
  } cases[] = {
      {0, 2, V{}},           {1, 2, V{3, 3}},          {2, 2, V{1, 3}},
      {3, 2, V{3, 3, 1, 3}}, {4, 2, V{3, 3, 1, 3, 1, 3}}, {5, 0, V{1, 1, 1, 1, 1, 1, 1, 1}},
      {6, 2, V{6, 3}},       {7, 2, V{3, 6}},          {8, 2, V{1, 6}},
      {9, 2, V{3, 6, 1, 6}}, {10, 1, V{2, 4, 1, 4, 1, 4}}, {11, 1, V{2, 4, 1, 4, 1, 4, 1, 4}},
      {12, 2, V{1, 3, 1, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lengths(c.code, c.scale), c.lengths) << c.code;
  RecordingDevice dc;
  PatternPen pen(dc);
  EXPECT_EQ(pen.SetPattern(9, 2), 6);
  EXPECT_EQ(pen.SetPattern(1, 2), 3);
  // An unknown code keeps the lengths in force but still answers its gap.
  EXPECT_EQ(pen.SetPattern(40, 2), 6);
  EXPECT_EQ(pen.Pattern().count, 2);
  EXPECT_EQ(pen.Pattern().lengths[0], 3);
  // A negative scale cannot make empty dashes (the walk would never end).
  EXPECT_EQ(Lengths(1, -5), (V{1, 1}));
}

TEST(PatternPen, DashesPhaseAcrossCornersAndTheEndOnASwitch) {
  RecordingDevice dc;
  PatternPen pen(dc);
  pen.SetPattern(1, 2);  // 3 on, 3 off
  pen.MoveTo(0, 0);
  pen.LineTo(20, 0);
  pen.LineTo(20, 5);  // the dash begun at 18 runs on round the corner
  const std::vector<std::string> expected = {"MoveTo 0,0",  "LineTo 3,0",  "MoveTo 6,0",  "LineTo 9,0",
                                             "MoveTo 12,0", "LineTo 15,0", "MoveTo 18,0", "LineTo 20,0",
                                             "LineTo 20,1", "MoveTo 20,4", "LineTo 20,5"};
  EXPECT_EQ(Strokes(dc), expected);

  // Shorter than the first dash: drawn whole, and the next line continues it.
  RecordingDevice shortDc;
  PatternPen shortPen(shortDc);
  shortPen.SetPattern(1, 2);
  shortPen.MoveTo(0, 0);
  shortPen.LineTo(2, 0);
  shortPen.LineTo(5, 0);
  EXPECT_EQ(Strokes(shortDc), (std::vector<std::string>{"MoveTo 0,0", "LineTo 2,0", "LineTo 3,0"}));

  // A switch on the last step ends the walk there; MoveTo restarts the phase.
  RecordingDevice exact;
  PatternPen exactPen(exact);
  exactPen.SetPattern(1, 2);
  exactPen.MoveTo(0, 0);
  exactPen.LineTo(3, 0);
  exactPen.MoveTo(0, 10);
  exactPen.LineTo(2, 10);
  EXPECT_EQ(Strokes(exact),
            (std::vector<std::string>{"MoveTo 0,0", "LineTo 3,0", "MoveTo 0,10", "LineTo 2,10"}));
}

TEST(PatternPen, SlopedLinesFollowTheIntegerLineRule) {
  RecordingDevice dc;
  PatternPen pen(dc);
  pen.SetPattern(2, 1);  // dots: 1 on, 2 off
  pen.MoveTo(0, 0);
  pen.LineTo(6, 3);
  // Every point the walk passes lies on the integer line from (0,0) to (6,3).
  for (const std::string& s : Strokes(dc)) {
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(s.c_str() + 7, "%d,%d", &x, &y), 2) << s;
    EXPECT_LE(std::abs(2 * y - x), 1) << s;
  }
  EXPECT_EQ(Strokes(dc).back(), "MoveTo 6,3");
}

// A line far longer than the view is walked only near the visible box: the
// dashes that can be seen are the very ones of the whole walk, for sloped
// lines both ways, and a line across the whole coordinate range ends at once.
TEST(PatternPen, LongLinesDrawTheSameDashesWhereTheyCanBeSeen) {
  const RECT view{4000, 3000, 4400, 3300};
  const auto inView = [&view](const std::string& call) {
    int32_t x = 0, y = 0;
    std::sscanf(call.c_str() + 7, "%d,%d", &x, &y);
    return x >= view.left && x <= view.right && y >= view.top && y <= view.bottom;
  };
  const struct {
    POINT from, to;
  } lines[] = {
      {{-5000, 3100}, {15000, 3100}}, {{15000, 3100}, {-5000, 3100}}, {{-3000, -2000}, {11000, 8000}},
      {{4200, -9000}, {4100, 12000}}, {{11000, 8000}, {-3000, -2000}}, {{-6000, 3299}, {20000, 3000}},
  };
  for (const auto& line : lines) {
    for (int32_t code : {1, 3, 12}) {
      SCOPED_TRACE(code);
      RecordingDevice whole, clipped;
      whole.clipBox = RECT{-100000, -100000, 100000, 100000};
      clipped.clipBox = view;
      for (RecordingDevice* dc : {&whole, &clipped}) {
        PatternPen pen(*dc);
        pen.SetPattern(code, 2);
        pen.MoveTo(line.from.x, line.from.y);
        pen.LineTo(line.to.x, line.to.y);
        pen.LineTo(line.to.x + 7, line.to.y);  // the phase carries on
      }
      std::vector<std::string> seen, shown;
      for (const std::string& c : Strokes(whole))
        if (inView(c)) seen.push_back(c);
      for (const std::string& c : Strokes(clipped))
        if (inView(c)) shown.push_back(c);
      EXPECT_FALSE(seen.empty());
      EXPECT_EQ(shown, seen);
      EXPECT_LT(clipped.calls.size(), whole.calls.size() / 4);
      EXPECT_EQ(Strokes(clipped).back(), Strokes(whole).back());
    }
  }
  RecordingDevice dc;
  PatternPen pen(dc);
  pen.SetPattern(1, 2);
  pen.MoveTo(INT32_MIN, 5);
  pen.LineTo(INT32_MAX, 5);
  pen.LineTo(INT32_MIN, INT32_MAX);
  EXPECT_LT(dc.calls.size(), 10000u);
}

TEST(PatternPen, RectAndPolylineCarryOnePhase) {
  RecordingDevice dc;
  PatternPen pen(dc);
  pen.SetPattern(6, 1);  // 4 on, 2 off
  DrawPatternRect(pen, RECT{0, 0, 5, 5});
  const std::vector<std::string> s = Strokes(dc);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front(), "MoveTo 0,0");
  EXPECT_EQ(s[1], "LineTo 4,0");
  EXPECT_EQ(s[2], "MoveTo 5,1");  // the gap turns the corner

  RecordingDevice solid;
  const POINT pts[3] = {{0, 0}, {10, 0}, {10, 10}};
  DrawPatternPolyline(solid, pts, 3, 0, 5);
  EXPECT_EQ(Strokes(solid), (std::vector<std::string>{"MoveTo 0,0", "LineTo 10,0", "LineTo 10,10"}));
}

TEST(ArrowHead, TipWingsAndFlags) {
  const POINT pts[2] = {{0, 0}, {10, 0}};
  RecordingDevice open;
  DrawArrowHead(open, 2, pts, 4, nullptr);
  EXPECT_EQ(Strokes(open), (std::vector<std::string>{"MoveTo 6,-4", "LineTo 10,0", "LineTo 6,4"}));

  RecordingDevice atStart;
  DrawArrowHead(atStart, 2, pts, 4 | kArrowAtStart, nullptr);
  EXPECT_EQ(Strokes(atStart), (std::vector<std::string>{"MoveTo 4,4", "LineTo 0,0", "LineTo 4,-4"}));

  RecordingDevice beyond;
  DrawArrowHead(beyond, 2, pts, 4 | kArrowBeyondEnd | kArrowClosed | kArrowDouble, nullptr);
  EXPECT_EQ(Strokes(beyond), (std::vector<std::string>{"MoveTo 10,-4", "LineTo 14,0", "LineTo 10,4", "LineTo 10,-4",
                                                       "MoveTo 6,-4", "LineTo 10,0", "LineTo 6,4", "LineTo 6,-4"}));

  RecordingDevice none;
  DrawArrowHead(none, 2, pts, 0, nullptr);  // size 0: every point is the tip
  for (const std::string& s : Strokes(none)) EXPECT_NE(s.find("10,0"), std::string::npos) << s;
  DrawArrowHead(none, 1, pts, 4, nullptr);  // one point: nothing
  EXPECT_EQ(Strokes(none).size(), 3u);

  RecordingDevice filled;
  DrawArrowStyle(filled, 3, 0x123456, 2, pts, 4);
  EXPECT_EQ(filled.Only("SelectBrush").front(), "SelectBrush #123456");
  EXPECT_EQ(filled.Only("Polygon").front(), "Polygon 10,0 6,-4 6,4");
  RecordingDevice white;
  DrawArrowStyle(white, 4, 0x123456, 2, pts, 4);
  EXPECT_EQ(white.Only("SelectBrush").front(), "SelectBrush #FFFFFF");
}

TEST(PathHelpers, TicksAndCleanPaths) {
  RecordingDevice dc;
  const POINT seg[2] = {{0, 0}, {10, 0}};
  DrawTicks(dc, 3, 2, seg, 2);
  EXPECT_EQ(Strokes(dc), (std::vector<std::string>{"MoveTo 3,-2", "LineTo 3,2", "MoveTo 6,-2", "LineTo 6,2",
                                                   "MoveTo 9,-2", "LineTo 9,2"}));
  RecordingDevice steep;
  const POINT down[2] = {{0, 0}, {0, -7}};
  DrawTicks(steep, 3, 1, down, 2);
  EXPECT_EQ(Strokes(steep).size(), 4u);  // at y -3 and -6
  RecordingDevice zero;
  DrawTicks(zero, 0, 2, seg, 2);  // a spacing of 0 would never end: nothing
  EXPECT_TRUE(zero.calls.empty());

  const POINT same[3] = {{4, 4}, {4, 4}, {4, 4}};
  EXPECT_EQ(CleanPath(same, 3, nullptr, nullptr).size(), 1u);
  const POINT start{0, 0}, end{9, 9};
  const std::vector<POINT> p = CleanPath(same, 3, &start, &end);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].x, 4);
}

TEST(PatternSamples, ThreeWideInTheContrastingColour) {
  RecordingDevice dc;
  dc.SetBkColor(0xFFFFFF);
  DrawPatternSample(dc, 1, 0x0000FF, 0, 20, 5);
  EXPECT_EQ(dc.Only("SelectPen").front(), "SelectPen #0000FF w3");
  EXPECT_EQ(Strokes(dc)[1], "LineTo 4,5");  // scale 3: dashes of 4
  RecordingDevice none;
  DrawArrowLine(none, 0, 0, 0, 20, 5);
  EXPECT_TRUE(none.calls.empty());
  RecordingDevice arrow;
  DrawArrowLine(arrow, 1, 0x0000FF, 0, 20, 5);
  EXPECT_EQ(Strokes(arrow).back(), "LineTo 14,11");
}

}  // namespace

namespace {

TEST(PathGeometry, DirectionsAndOffsetSides) {
  LineDirection d;
  d.Set(0, 0, 10, 0);
  EXPECT_FALSE(d.steep);
  d.StepAlong(5);
  EXPECT_TRUE(d.point == (POINT{15, 0}));
  d.StepAcross(3);
  EXPECT_TRUE(d.point == (POINT{15, 3}));
  d.Rotate();
  EXPECT_TRUE(d.step == (POINT{0, -10}));
  EXPECT_TRUE(d.steep);
  LineDirection e;
  e.Set(0, 10, 0, 20);
  POINT x{};
  LineDirection h;
  h.Set(0, 5, 10, 5);
  ASSERT_TRUE(h.Intersect(x, e));
  EXPECT_TRUE(x == (POINT{0, 5}));
  LineDirection parallel;
  parallel.Set(0, 9, 10, 9);
  EXPECT_FALSE(h.Intersect(x, parallel));

  const POINT corner[3] = {{0, 0}, {40, 0}, {40, 40}};
  const OffsetSides sides = OffsetPath(5, corner, 3, nullptr, nullptr);
  ASSERT_EQ(sides.sideA.size(), 3u);
  EXPECT_TRUE(sides.sideA[0] == (POINT{0, -5}));  // left of travel, y down
  EXPECT_TRUE(sides.sideB[0] == (POINT{0, 5}));
  EXPECT_TRUE(sides.sideA[1] == (POINT{45, -5}));  // the outer corner
  EXPECT_TRUE(sides.sideB[1] == (POINT{35, 5}));
  EXPECT_TRUE(sides.sideA[2] == (POINT{45, 40}));
  const POINT same[2] = {{3, 3}, {3, 3}};
  EXPECT_TRUE(OffsetPath(5, same, 2, nullptr, nullptr).sideA.empty());
}

TEST(PathGeometry, ZigZagBetweenTwoSides) {
  RecordingDevice dc;
  DrawZigZag(dc, 8, {{0, 0}, {40, 0}}, {{0, 10}, {40, 10}});
  std::vector<std::string> want = {"MoveTo 0,5"};
  for (int k = 0; k < 10; ++k) want.push_back("LineTo " + std::to_string(2 + 4 * k) + "," + (k % 2 ? "0" : "10"));
  EXPECT_EQ(Strokes(dc), want);
  RecordingDevice none;
  DrawZigZag(none, 0, {{0, 0}, {40, 0}}, {{0, 10}, {40, 10}});  // a step of 0 would never end
  EXPECT_TRUE(none.calls.empty());
}

TEST(PathGeometry, SplitAndClip) {
  const POINT path[3] = {{0, 0}, {100, 0}, {100, 100}};
  PathSplit split;
  ASSERT_TRUE(SplitPath(split, path, 3, 2500, 10, 6));  // a quarter of 200: 50 along the first segment
  EXPECT_TRUE(split.split == (POINT{50, 0}));
  EXPECT_TRUE(split.gapStart == (POINT{40, 0}));
  EXPECT_TRUE(split.gapEnd == (POINT{60, 0}));
  EXPECT_TRUE(split.corners[0] == (POINT{40, -6}));
  EXPECT_TRUE(split.corners[2] == (POINT{60, 6}));
  ASSERT_EQ(split.before.size(), 2u);  // (0,0) lies outside the box: kept
  ASSERT_EQ(split.after.size(), 3u);
  EXPECT_TRUE(split.after[1] == (POINT{100, 0}));
  const POINT tiny[2] = {{0, 0}, {0, 0}};
  EXPECT_FALSE(SplitPath(split, tiny, 2, 5000, 2, 2));

  std::vector<POINT> route = {{0, 50}, {100, 50}, {150, 50}};
  EXPECT_EQ(ClipPathEnd(route, RECT{80, 0, 200, 100}, 3), 2);
  EXPECT_TRUE(route.back() == (POINT{77, 50}));  // grown by 3
  std::vector<POINT> start = {{100, 50}, {0, 50}};
  EXPECT_EQ(ClipPathEnd(start, RECT{80, 0, 200, 100}, kClipFromStart), 2);
  EXPECT_TRUE(start.front() == (POINT{80, 50}));
  std::vector<POINT> inside = {{90, 10}, {95, 20}};
  EXPECT_EQ(ClipPathEnd(inside, RECT{80, 0, 200, 100}, 0), 0);
}

}  // namespace
