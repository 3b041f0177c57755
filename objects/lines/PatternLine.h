#pragma once
// Patterned lines: dash patterns drawn by walking the line one unit at a
// time, so that dashes keep their lengths at every pen width and a pattern
// runs on around corners (GDI pens cannot do either). Each dash reaches the
// device as one MoveTo/LineTo pair, so a device's own rules (integer points,
// the last point of a line not drawn) apply to dashes as to any line.
//
// Pattern codes (SetPattern (code, scale)), with a = scale + 1 and
// g = a for codes below 8, 2a for 8 and above:
//   0 solid, 1 a g, 2 1 g, 3 a g 1 g, 4 a g 1 g 1 g, 5 a g 1 g 1 g 1 g,
//   6 2a g, 7 a 2g, 8 1 g, 9 a g 1 g, 10 a g 1 g 1 g, 11 a g 1 g 1 g 1 g,
//   12 1 a 1 g.
// Lengths alternate dash and gap, the first a dash. Any other code keeps the
// lengths in force.
//
// Besides the walker: arrow heads, the combo samples, path cleaning, ticks
// across a path, all in integer units with the fixed-direction scaling.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/drawing/DrawDevice.h"
#include "platform/WinTypes.h"

struct LinePattern {
  int32_t count = 0;  // 0 solid, else 2, 4, 6 or 8
  std::array<int32_t, 8> lengths{};
};

class PatternPen {
 public:
  explicit PatternPen(IDrawDevice& dc) noexcept : m_dc(dc) {}

  // Returns the gap g of the code; the walk restarts at the first dash.
  int32_t SetPattern(int32_t code, int32_t scale);
  // Resets the phase to the first dash and moves the device there.
  void MoveTo(int32_t x, int32_t y);
  // Solid: one line. Patterned: the walk, whose phase carries over to the
  // next LineTo of this pen.
  void LineTo(int32_t x, int32_t y);

  IDrawDevice& Device() const noexcept { return m_dc; }
  const LinePattern& Pattern() const noexcept { return m_pattern; }
  bool IsSolid() const noexcept { return m_pattern.count == 0; }
  POINT Current() const noexcept { return m_current; }

 private:
  void LoadSegment(int32_t index) noexcept;
  // The pattern moved on by that many steps without drawing.
  void Skip(int64_t steps) noexcept;

  IDrawDevice& m_dc;
  POINT m_current{0, 0};
  LinePattern m_pattern;
  int32_t m_segment = 0;
  int32_t m_remaining = 0;
};

// The lengths of a code (the pen's rule without a pen).
LinePattern MakeLinePattern(int32_t code, int32_t scale, int32_t* gapOut = nullptr);

void DrawPatternRect(PatternPen& pen, const RECT& rect);
void DrawPatternPolyline(IDrawDevice& dc, const POINT* points, int32_t count, int32_t code, int32_t scale);

// Arrow-head flags: bits 0-7 the size; from the first point (head at point
// 0); tip beyond the end; closed outline; a second head behind the first.
enum : uint32_t {
  kArrowSizeMask = 0xFF,
  kArrowAtStart = 0x10000,
  kArrowBeyondEnd = 0x20000,
  kArrowClosed = 0x40000,
  kArrowDouble = 0x80000,
};
// The head on the last segment of the points (or the first, reversed). A
// brush fills the triangle first. Fewer than 2 points draw nothing.
void DrawArrowHead(IDrawDevice& dc, int32_t count, const POINT* points, uint32_t flags, HBRUSH brush);
// 0 and 1 open, 2 double open, 3 closed and filled with the colour, 4 closed
// and filled white.
void DrawArrowStyle(IDrawDevice& dc, int32_t style, COLORREF colour, int32_t count, const POINT* points,
                    uint32_t flags);
// The combo samples: a horizontal line 3 wide in the colour made to stand
// out from the background, with an arrow head of the style at its end, or
// in the pattern at scale 3.
void DrawArrowLine(IDrawDevice& dc, int32_t style, COLORREF colour, int32_t x1, int32_t x2, int32_t y);
void DrawPatternSample(IDrawDevice& dc, int32_t code, COLORREF colour, int32_t x1, int32_t x2, int32_t y);

// The path with an optional start and end point, each point equal to the one
// before dropped; with no inner point only the start and end remain.
std::vector<POINT> CleanPath(const POINT* points, int32_t count, const POINT* start, const POINT* end);

// Strokes across every segment, one spacing apart, none on a segment's ends.
// A spacing below 1 draws nothing.
void DrawTicks(IDrawDevice& dc, int32_t spacing, int32_t halfLength, const POINT* points, int32_t count);

// A direction record: a point, the step that led there and whether the step
// is steep (|dy| >= |dx|). Lengths along or across the direction are
// turned into x and y by the fixed-direction scaling, rounded.
struct LineDirection {
  POINT point{0, 0};
  POINT step{0, 0};
  bool steep = false;

  void Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;
  // A new point; the step is taken from the old one.
  void Advance(int32_t x, int32_t y) noexcept;
  // (dx, dy) becomes (dy, -dx).
  void Rotate() noexcept;
  POINT Components(int32_t distance) const noexcept;
  POINT PointAt(int32_t x, int32_t y, int32_t distance) const noexcept;
  void StepAlong(int32_t distance) noexcept;
  void StepAcross(int32_t distance) noexcept;
  // The crossing of the two lines (each through its point along its step);
  // false for parallel lines.
  bool Intersect(POINT& out, const LineDirection& other) const noexcept;
};

// The two sides of a path at +-distance: side A on the left of the
// direction of travel (y down), side B on the right, each as many points as
// the cleaned path. Fewer than two distinct points give empty sides.
struct OffsetSides {
  std::vector<POINT> path, sideA, sideB;
};
OffsetSides OffsetPath(int32_t distance, const POINT* points, int32_t count, const POINT* start, const POINT* end);

// Strokes from side to side between two parallel point lists, each a/2 further
// along than the one before. A step below 1 draws nothing.
void DrawZigZag(IDrawDevice& dc, int32_t step, const std::vector<POINT>& sideA, const std::vector<POINT>& sideB);

// A gap cut into a path at a position (ten-thousandths of its length) for a
// symbol of a half-width: the points before the gap (ending with S), the
// points after it (starting with E), the direction of the segment that holds
// the split, the split point P, S and E, and the symbol's box corners.
struct PathSplit {
  std::vector<POINT> before, after;
  POINT direction{0, 0}, split{0, 0}, gapStart{0, 0}, gapEnd{0, 0};
  POINT corners[4]{};
};
// False for a path of fewer than two points or of no length.
bool SplitPath(PathSplit& out, const POINT* points, int32_t count, int32_t position, int32_t gap, int32_t halfWidth);

// Links that end at a box: the points inside the rectangle at the path's end
// (with 0x10000000 its start) are dropped and the last one replaced by the
// path's crossing with the rectangle grown by flag bits 0-7. Returns the
// count left (0 when the whole path lies inside).
inline constexpr uint32_t kClipFromStart = 0x10000000;
int32_t ClipPathEnd(std::vector<POINT>& points, const RECT& rect, uint32_t flags);
