#pragma once
// The bend points of a connection (pedigree links, relationships, shapes,
// households): integer points in order from the connection's start to its
// end. The start and end points themselves are not stored; each connection
// computes them from the objects it joins and passes them in (null when the
// connection has no start or no end).
//
// Handle codes, shared by every connection kind: 90 the start point, 91 the
// midpoint between the start and bend point 0, 92 the end point, 93 the
// midpoint between the last bend point and the end, 100 + 2i bend point i,
// 101 + 2i the midpoint of the segment ending at bend point i, -2 on the
// line but on no handle, 0 no hit. A segment has a midpoint handle only when
// it is at least 20 units long in x or in y; hit tests use +-4 units.
//
// Growth: from empty a block of exactly the points asked for; appending past
// the capacity makes room for twice (count + added); inserting into a full
// list doubles it (from empty: 1). Removing all points keeps the block.

#include <cstdint>
#include <memory>
#include <string>

#include "document/pages/GridGeometry.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/storage/ObjectArchive.h"
#include "platform/WinTypes.h"

class CScaleTransform;
class PatternPen;
class TextBuffer;

enum : int32_t {
  kHandleStart = 90,
  kHandleStartMid = 91,
  kHandleEnd = 92,
  kHandleEndMid = 93,
  kHandlePointBase = 100,
  kHandleBody = -2,
};
inline constexpr int32_t kHandleTolerance = 4;
inline constexpr int32_t kMidpointMinLength = 20;
inline constexpr int32_t kMergeDistance = 7;

// The nearest multiple of the grid step (halves upwards).
int32_t SnapToGridStep(int32_t v);

class PointList {
 public:
  PointList() noexcept = default;
  PointList(const PointList&) = delete;
  PointList& operator=(const PointList&) = delete;

  bool IsEmpty() const noexcept { return m_count == 0; }
  int32_t GetCount() const noexcept { return m_count; }
  int32_t GetCapacity() const noexcept { return m_capacity; }
  const POINT* GetData() const noexcept { return m_points.get(); }
  // Point i, null outside the list.
  const POINT* GetPtr(int32_t i) const noexcept { return i >= 0 && i < m_count ? &m_points[i] : nullptr; }
  POINT GetAt(int32_t i) const noexcept { return i >= 0 && i < m_count ? m_points[i] : POINT{0, 0}; }

  POINT* AppendSpace(int32_t n);
  void Append(int32_t x, int32_t y);
  // Before index i; i < 0 or past the end appends.
  void InsertAt(int32_t x, int32_t y, int32_t i);
  // Nothing outside the list.
  void SetAt(int32_t i, int32_t x, int32_t y) noexcept;
  void RemoveAt(int32_t i) noexcept;
  void RemoveAll() noexcept { m_count = 0; }
  void SetPoints(const POINT* points, int32_t n);
  void Reverse() noexcept;
  bool IsClosed() const noexcept;

  void Offset(int32_t dx, int32_t dy) noexcept;
  void SnapToGrid() noexcept;
  void Transform(const CScaleTransform& scale) noexcept;
  // Right and bottom exclusive; all zero for no points.
  RECT GetBounds() const noexcept;
  RECT GetBoundsWithEnds(const POINT* start, const POINT* end) const noexcept;
  POINT GetCenter() const noexcept;

  // The handle code under (x, y), -2 on the line, 0 for no hit.
  int32_t HitTestHandle(int32_t x, int32_t y, const POINT* start, const POINT* end) const;
  // Where a handle is; (0, 0) for an unknown code.
  POINT GetHandlePoint(int32_t code, const POINT* start, const POINT* end) const;
  // Moves the handle to (x, y): a midpoint handle inserts a bend point there
  // and the code becomes the new point's. Codes 90 and 92 are the
  // connection's own (they move its ends) and change nothing here.
  void MoveHandle(int32_t& code, int32_t x, int32_t y);
  // The neighbour handle the bend point of the code now covers (within 7
  // units in x and y), or 0.
  int32_t FindMergeNeighbour(int32_t code, const POINT* start, const POINT* end) const;
  // Removes the bend point of an even code >= 100.
  void RemoveHandlePoint(int32_t code) noexcept;
  // Filled 9 x 9 squares, in 255 when selected, else 0x800000.
  void DrawHandles(IDrawDevice& dc, const POINT* start, const POINT* end, bool selected) const;

  // "x,y, x,y" with y multiplied by the sign.
  void AppendText(TextBuffer& packedOut, int32_t ySign) const;
  // The whole route as text: the start point (when given), the bend points
  // and the end point (when given), y multiplied by the sign.
  void ToText(TextBuffer& packedOut, const POINT* start, const POINT* end, int32_t ySign) const;

  // Grows the rectangle by the first point (when first is set) and the last
  // point (when last is set and there are at least two), each with the
  // margin on every side.
  void IncludeEndsInRect(RECT& rect, int32_t margin, bool first, bool last) const noexcept;
  // True when empty or when every point lies inside (right, bottom
  // exclusive).
  bool IsInsideRect(const RECT& rect) const noexcept;
  // Moves to the start (or the first point), draws to every point and then
  // to the end when at least one point was drawn.
  void DrawPolyline(PatternPen& pen, const POINT* start, const POINT* end) const;
  // Removes bend points that only repeat a vertical end: while three or more
  // points remain and the last two stand at endX, the last goes; then while
  // three or more remain and the first two stand at startX, the first goes;
  // a single point left on the column of both ends goes too.
  void TrimCollinearEnds(int32_t startX, int32_t endX) noexcept;
  // The points of "x,y, x,y" (each optionally in parentheses); y is
  // multiplied by the sign (the text's y grows upwards). 13 on a malformed
  // point (the points read before stay), 0 otherwise.
  uint32_t FromText(const char* text, int32_t ySign = -1);

  // The count, then the points (8 bytes each). A count that is negative or
  // larger than the bytes left throws the archive's corrupt-data error.
  void Serialize(CObjectArchive& archive);

 private:
  void Grow(int64_t capacity);
  bool SegmentLongEnough(POINT a, POINT b) const noexcept;

  std::unique_ptr<POINT[]> m_points;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
};

// "x, y", optionally in parentheses: 4306 for empty text, 13 for anything
// else that is not exactly one point.
uint32_t ParsePoint(const char* text, POINT& out);
// A length with its unit, in dots at the resolution: "cm", "mm", "in" or a
// closing double quote, "pt" or "p" (points), "pc" or "P" (picas), "3P6"
// (picas and points); no unit is pixels. Truncated. 13 when malformed.
uint32_t ParseLengthAtDpi(const char* text, double dpi, int32_t& out);
// Two such lengths separated by "x".
uint32_t ParseSizeAtDpi(const char* text, double dpiX, double dpiY, SIZE& out);
bool IsValidSizeText(const char* text);
// "w x h" of two unsigned whole numbers.
uint32_t ParseSizeUnsigned(const char* text, SIZE& out);
uint32_t ParseSizeUnsignedW(const char16_t* text, SIZE& out);
// "%dx%d" with either of the flag bits 0x180000, else "%d x %d".
std::string FormatSize(int32_t cx, int32_t cy, uint32_t flags);
// Left and top take the minimum; right and bottom become the point + 1 when
// the point is not left of (above) them.
void ExtendRectByPoint(RECT& rect, POINT p) noexcept;
