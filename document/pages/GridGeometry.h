#pragma once
// The grid every drawn object snaps to, and the small rectangle helpers the
// drawn objects share. Coordinates are diagram units; rectangles are left,
// top, right, bottom, and the right and bottom edges are outside (GDI's
// rule), which is why a snapped coordinate is kept only in [left, right).
//
// Snapping is on when exactly one of the user's snap option and the
// temporary toggle (a key held while dragging) is on; the application sets
// both on the user-interface thread, the model only reads them.

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

inline constexpr int32_t kGridStep = 5;
// How near a point must be to an axis-parallel segment, and along a sloped
// one, to hit it.
inline constexpr int32_t kSegmentHitTolerance = 5;
inline constexpr int32_t kSlopedHitTolerance = 6;
inline constexpr int32_t kUnboundedCoordinate = 1000000000;

POINT GetGridStep();
// The nearest multiple of step; halves go away from zero.
int32_t NearestMultiple(int32_t v, int32_t step);
int32_t SnapToGrid(int32_t v);
// The next multiple of the grid step at or above v.
int32_t CeilToGrid(int32_t v);
POINT SnapPointToGrid(int32_t x, int32_t y);
// With a rectangle, a snapped coordinate is kept only inside it; outside,
// the coordinate stays as given.
POINT SnapPointToGridInRect(int32_t x, int32_t y, const RECT* rect);
// The reference when v is within a grid step of it, else v.
int32_t SnapToNear(int32_t v, int32_t reference);

void SetSnapOption(bool on);
void SetSnapToggle(bool on);
bool IsSnapActive();

bool HitTestSegment(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// When the point hits the horizontal segment from x1 to x2 at y: snapped
// within the segment (only while snapping is on), and true.
bool SnapPointToSegment(POINT& point, int32_t x1, int32_t x2, int32_t y);
// The offset that moves most of the points onto the grid: for each point
// its distance from its snapped place (0 to 4 in x and in y), the most
// frequent pair, negated into the move. The drawn objects' AlignGroupToGrid
// moves a group by it.
POINT MostFrequentGridOffset(const std::vector<POINT>& points);

// The point clamped into the normalised rectangle; with `snapped`, also
// its snapped place within the rectangle.
POINT ClampPointToRect(const RECT& rect, POINT point, POINT* snapped = nullptr);
RECT NormalizedRect(RECT rect);
// Each moves one edge inwards to v when v is tighter.
void RaiseLeft(RECT& rect, int32_t v);
void RaiseTop(RECT& rect, int32_t v);
void LowerRight(RECT& rect, int32_t v);
void LowerBottom(RECT& rect, int32_t v);
RECT UnboundedRect();
// The rectangle a handle at the rectangle draws and is hit in.
RECT HandleRect(const RECT& rect);
RECT InflateRectBy20(const RECT& rect);
