/*
 * Keeps the bend points of a line in one growable block, and edits, measures, draws, stores and
 * converts them to and from text. The two ends of the line are not stored here; methods that take
 * them as pointers treat null as an absent end. Editing runs on an integer handle code:
 * HitTestHandle yields it, MoveHandle acts on it and may rewrite it, and FindMergeNeighbour and
 * RemoveHandlePoint then work on the point it names. An even offset from kHandlePointBase names a
 * point, an odd one the midpoint of the segment before that point. The free functions parse
 * points, lengths and sizes, and answer 0 on success.
 */
#include "document/drawn/PointList.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "document/values/PropertyValue.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/ScaleTransform.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/PatternLine.h"

// Rounds to the nearest multiple of the grid step, with halves going up, by taking floor(v / step
// + 1/2) in whole numbers. With a step of 10, 15 gives 20, -15 gives -10 and -16 gives -20.
int32_t SnapToGridStep(int32_t v) {
  const int64_t twice = static_cast<int64_t>(v) * 2 + kGridStep;
  int64_t q = twice / (2 * kGridStep);
  // Integer division truncates toward zero, so a negative value with a remainder needs one less to
  // become a floor. Without this, rounding would change direction on the negative side of the
  // grid.
  if (twice % (2 * kGridStep) != 0 && twice < 0) --q;  // floor
  const int64_t r = q * kGridStep;
  // Rounding up near the top of the 32-bit range, or down near its bottom, can leave it.
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// Moves the points to a block of the given capacity, which must be at least m_count. The members
// change only after allocation and copy have succeeded, so a throw leaves the list as it was.
void PointList::Grow(int64_t capacity) {
  if (capacity > (INT32_MAX - 8) / 8) throw std::bad_alloc();
  std::unique_ptr<POINT[]> block(new POINT[static_cast<size_t>(capacity)]);
  if (m_count > 0) std::memcpy(block.get(), m_points.get(), sizeof(POINT) * static_cast<size_t>(m_count));
  m_points = std::move(block);
  m_capacity = static_cast<int32_t>(capacity);
}

// Adds n points to the count and returns the first of them for the caller to fill in. The pointer
// is good until the block is next replaced. For n of zero or less nothing is added and the answer
// is the end of the points, or null before any allocation.
POINT* PointList::AppendSpace(int32_t n) {
  if (n <= 0) return m_points ? m_points.get() + m_count : nullptr;
  if (!m_points) {
    Grow(n);
  } else if (static_cast<int64_t>(m_capacity) < static_cast<int64_t>(m_count) + n) {
    // The first block fits exactly; later ones take twice the need. A full list of 3 asked for 2
    // more gets room for 10.
    Grow(2 * (static_cast<int64_t>(m_count) + n));
  }
  POINT* added = m_points.get() + m_count;
  m_count += n;
  return added;
}

void PointList::Append(int32_t x, int32_t y) { InsertAt(x, y, -1); }

void PointList::InsertAt(int32_t x, int32_t y, int32_t i) {
  // A block, once allocated, has a capacity of at least 1, so the doubling in the next branch
  // makes room.
  if (!m_points) Grow(1);
  else if (m_count == m_capacity) Grow(2 * static_cast<int64_t>(m_capacity));
  // An index that is negative or past the end means append, which is how Append uses -1.
  if (i < 0 || i > m_count) i = m_count;
  std::memmove(m_points.get() + i + 1, m_points.get() + i, sizeof(POINT) * static_cast<size_t>(m_count - i));
  m_points[i] = {x, y};
  ++m_count;
}

void PointList::SetAt(int32_t i, int32_t x, int32_t y) noexcept {
  if (i >= 0 && i < m_count) m_points[i] = {x, y};
}

void PointList::RemoveAt(int32_t i) noexcept {
  if (i < 0 || i >= m_count) return;
  std::memmove(m_points.get() + i, m_points.get() + i + 1, sizeof(POINT) * static_cast<size_t>(m_count - i - 1));
  --m_count;
}

// Replaces the whole list; a negative n empties it.
void PointList::SetPoints(const POINT* points, int32_t n) {
  if (n < 0) n = 0;
  if (n > m_capacity) {
    // Zeroing the count first keeps Grow from copying points that are about to be replaced. If
    // Grow then throws, the list is left empty.
    m_count = 0;
    Grow(n);
  }
  // Source and target may overlap when the caller passes points of this same list, hence memmove.
  if (n > 0) std::memmove(m_points.get(), points, sizeof(POINT) * static_cast<size_t>(n));
  m_count = n;
}

void PointList::Reverse() noexcept {
  if (m_count >= 2) std::reverse(m_points.get(), m_points.get() + m_count);
}

// A single point counts as closed, an empty list does not.
bool PointList::IsClosed() const noexcept {
  return m_count > 0 && m_points[m_count - 1].x == m_points[0].x && m_points[m_count - 1].y == m_points[0].y;
}

// Because of the clamping, offsetting by the opposite amount need not bring back a point that
// reached the limit.
void PointList::Offset(int32_t dx, int32_t dy) noexcept {
  for (int32_t i = 0; i < m_count; ++i) {
    // A point a file placed near the edge of the coordinates stops there.
    m_points[i].x = ClampToInt32(int64_t{m_points[i].x} + dx);
    m_points[i].y = ClampToInt32(int64_t{m_points[i].y} + dy);
  }
}

void PointList::SnapToGrid() noexcept {
  for (int32_t i = 0; i < m_count; ++i) m_points[i] = {SnapToGridStep(m_points[i].x), SnapToGridStep(m_points[i].y)};
}

void PointList::Transform(const CScaleTransform& scale) noexcept {
  for (int32_t i = 0; i < m_count; ++i) m_points[i] = scale.ScalePoint(m_points[i].x, m_points[i].y);
}

namespace {

// Starts the rectangle at the first point and extends it by the others. The flag is needed because
// extending an all-zero rectangle would pull the origin into the bounds. Right and bottom are
// exclusive, so one point gives a rectangle of 1 by 1.
void IncludePoint(RECT& r, bool& any, POINT p) {
  if (!any) {
    r = {p.x, p.y, ClampToInt32(int64_t{p.x} + 1), ClampToInt32(int64_t{p.y} + 1)};
    any = true;
    return;
  }
  ExtendRectByPoint(r, p);
}

// A square test rather than a round one: each axis may differ by up to the tolerance, inclusive.
// The 64-bit differences cannot overflow for points at opposite limits.
bool Near(int32_t x, int32_t y, POINT p, int32_t tolerance) {
  return std::llabs(static_cast<int64_t>(x) - p.x) <= tolerance && std::llabs(static_cast<int64_t>(y) - p.y) <= tolerance;
}

// The sum is formed in 64 bits, and halves are cut toward zero.
POINT Midpoint(POINT a, POINT b) {
  return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
          static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
}

// The distance from the point to the segment is at most the tolerance.
bool OnSegment(int32_t x, int32_t y, POINT a, POINT b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double px = static_cast<double>(x) - a.x, py = static_cast<double>(y) - a.y;
  const double length2 = dx * dx + dy * dy;
  // t is where the point projects onto the segment, 0 at a and 1 at b; clamping it measures points
  // beyond an end from that end. Equal ends would divide by zero, so t is 0 and the distance is
  // taken from a.
  double t = length2 > 0 ? (px * dx + py * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey <= static_cast<double>(kHandleTolerance) * kHandleTolerance;
}

// A cheap first test for HitTestHandle. Either end, the midpoint and the body of the segment can
// be hit only inside this box, so a miss rules out all of them.
bool InGrownBox(int32_t x, int32_t y, POINT a, POINT b) {
  const int64_t lx = std::min(a.x, b.x), hx = std::max(a.x, b.x), ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
  return lx - kHandleTolerance <= x && x < hx + kHandleTolerance + 1 && ly - kHandleTolerance <= y &&
         y < hy + kHandleTolerance + 1;
}

// Covers p and 4 units on each side, 9 in all, since right and bottom are exclusive.
void DrawHandleSquare(IDrawDevice& dc, POINT p, COLORREF colour) {
  dc.FillSolidRect(RECT{ClampToInt32(int64_t{p.x} - 4), ClampToInt32(int64_t{p.y} - 4), ClampToInt32(int64_t{p.x} + 5),
                        ClampToInt32(int64_t{p.y} + 5)},
                   colour);
}

}  // namespace

RECT PointList::GetBounds() const noexcept {
  RECT r{0, 0, 0, 0};
  bool any = false;
  for (int32_t i = 0; i < m_count; ++i) IncludePoint(r, any, m_points[i]);
  return r;
}

// Null ends are left out; with no ends and no points the result is all zero.
RECT PointList::GetBoundsWithEnds(const POINT* start, const POINT* end) const noexcept {
  RECT r{0, 0, 0, 0};
  bool any = false;
  if (start) IncludePoint(r, any, *start);
  for (int32_t i = 0; i < m_count; ++i) IncludePoint(r, any, m_points[i]);
  if (end) IncludePoint(r, any, *end);
  return r;
}

// The 1 is taken off because right and bottom are exclusive: points at x 10 and 20 have bounds 10
// to 21 and centre 15. An empty list gives (0, 0), as -1 / 2 truncates to zero.
POINT PointList::GetCenter() const noexcept {
  const RECT r = GetBounds();
  return {static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right - 1) / 2),
          static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom - 1) / 2)};
}

// Enough length on either axis will do. Shorter segments get no midpoint handle, either in hit
// testing or in drawing.
bool PointList::SegmentLongEnough(POINT a, POINT b) const noexcept {
  return std::llabs(static_cast<int64_t>(a.x) - b.x) >= kMidpointMinLength ||
         std::llabs(static_cast<int64_t>(a.y) - b.y) >= kMidpointMinLength;
}

// Answers the handle code under the mouse, or 0. The ends are asked first, then the segments in
// order, each as its point, its midpoint and its body. The first segment to answer wins, even if a
// later point also lies under the mouse.
int32_t PointList::HitTestHandle(int32_t x, int32_t y, const POINT* start, const POINT* end) const {
  if (start && Near(x, y, *start, kHandleTolerance)) return kHandleStart;
  if (end && Near(x, y, *end, kHandleTolerance)) return kHandleEnd;
  for (int32_t i = 0; i < m_count; ++i) {
    const POINT p = m_points[i];
    const bool fromStart = i == 0 && start;
    // Without a start the first point has no segment before it, so the segment shrinks to the
    // point itself.
    const POINT q = i == 0 ? (start ? *start : p) : m_points[i - 1];
    if (!InGrownBox(x, y, q, p)) continue;
    if (Near(x, y, p, kHandleTolerance)) return kHandlePointBase + 2 * i;
    // The midpoint before point i has the code base + 1 + 2i, so between points 1 and 2 it is base
    // + 5. From the start to the first point it has a code of its own.
    if (SegmentLongEnough(q, p) && Near(x, y, Midpoint(q, p), kHandleTolerance))
      return fromStart ? kHandleStartMid : kHandlePointBase + 1 + 2 * i;
    if (OnSegment(x, y, q, p)) return kHandleBody;
  }
  if (!end) return 0;
  // With no points the line runs straight from start to end, and its middle answers as
  // kHandleEndMid.
  const POINT* last = m_count > 0 ? &m_points[m_count - 1] : start;
  if (!last) return 0;
  if (SegmentLongEnough(*last, *end) && Near(x, y, Midpoint(*last, *end), kHandleTolerance)) return kHandleEndMid;
  if (OnSegment(x, y, *last, *end)) return kHandleBody;
  return 0;
}

// The reverse of HitTestHandle: the position of a handle code. A code below the base that has no
// case here, an index past the last point or an absent end gives the origin.
POINT PointList::GetHandlePoint(int32_t code, const POINT* start, const POINT* end) const {
  const POINT origin{0, 0};
  switch (code) {
    case kHandleStart: return start ? *start : origin;
    case kHandleEnd: return end ? *end : origin;
    case kHandleStartMid: {
      const POINT a = start ? *start : origin;
      const POINT b = m_count > 0 ? m_points[0] : (end ? *end : origin);
      return Midpoint(a, b);
    }
    case kHandleEndMid: {
      const POINT a = m_count > 0 ? m_points[m_count - 1] : (start ? *start : origin);
      return Midpoint(a, end ? *end : origin);
    }
    default: break;
  }
  if (code < kHandlePointBase) return origin;
  const int32_t i = (code - kHandlePointBase) / 2;
  if (i >= m_count) return origin;
  // The parity test relies on kHandlePointBase being even, here and in the methods below.
  if ((code & 1) == 0) return m_points[i];
  if (i == 0) return start ? Midpoint(*start, m_points[0]) : m_points[0];
  return Midpoint(m_points[i - 1], m_points[i]);
}

// Moving a midpoint inserts a new point there and changes the code to that point, so that the next
// call of the same drag moves it instead of inserting another. Point codes just set the position.
// Other codes below the base do nothing, as the ends are not held here.
void PointList::MoveHandle(int32_t& code, int32_t x, int32_t y) {
  if (code == kHandleStartMid) {
    InsertAt(x, y, 0);
    code = kHandlePointBase;
    return;
  }
  if (code == kHandleEndMid) {
    Append(x, y);
    // The count already includes the new point, whose index is m_count - 1. With 3 points before,
    // the new one has index 3 and code base + 6.
    code = kHandlePointBase - 2 + 2 * m_count;
    return;
  }
  if (code < kHandlePointBase) return;
  const int32_t i = (code - kHandlePointBase) / 2;
  if (code & 1) {
    if (i > m_count) return;
    InsertAt(x, y, i);
    // The new point takes index i, pushing the old point i up by one, so the code drops by one to
    // the even value.
    code = kHandlePointBase + 2 * i;
    return;
  }
  SetAt(i, x, y);
}

// Finds the neighbour a moved point has come close enough to merge with: the one before it first,
// then the one after, where the ends stand in beyond the first and last points. Answers the
// neighbour's handle code, or 0 for none and for codes that name no stored point.
int32_t PointList::FindMergeNeighbour(int32_t code, const POINT* start, const POINT* end) const {
  if (code < kHandlePointBase || (code & 1)) return 0;
  const int32_t i = (code - kHandlePointBase) / 2;
  if (i >= m_count) return 0;
  const POINT p = m_points[i];
  if (i > 0) {
    if (Near(p.x, p.y, m_points[i - 1], kMergeDistance)) return code - 2;
  } else if (start && Near(p.x, p.y, *start, kMergeDistance)) {
    return kHandleStart;
  }
  if (i + 1 < m_count) {
    if (Near(p.x, p.y, m_points[i + 1], kMergeDistance)) return code + 2;
  } else if (end && Near(p.x, p.y, *end, kMergeDistance)) {
    return kHandleEnd;
  }
  return 0;
}

void PointList::RemoveHandlePoint(int32_t code) noexcept {
  if (code >= kHandlePointBase && (code & 1) == 0) RemoveAt((code - kHandlePointBase) / 2);
}

// Midpoints are drawn under the same length rule that HitTestHandle applies, so a visible handle
// can also be grabbed; the two must change together.
void PointList::DrawHandles(IDrawDevice& dc, const POINT* start, const POINT* end, bool selected) const {
  // COLORREF keeps red in the low byte, so these are red and dark blue.
  const COLORREF colour = selected ? 0x0000FF : 0x800000;
  if (start) DrawHandleSquare(dc, *start, colour);
  for (int32_t i = 0; i < m_count; ++i) {
    if (i > 0 || start) {
      const POINT q = i == 0 ? *start : m_points[i - 1];
      if (SegmentLongEnough(q, m_points[i])) DrawHandleSquare(dc, Midpoint(q, m_points[i]), colour);
    }
    DrawHandleSquare(dc, m_points[i], colour);
  }
  const POINT* last = m_count > 0 ? &m_points[m_count - 1] : start;
  if (last && end && SegmentLongEnough(*last, *end)) DrawHandleSquare(dc, Midpoint(*last, *end), colour);
  if (end) DrawHandleSquare(dc, *end, colour);
}

// Appends the points as "x,y, x,y"; a ySign of -1 turns the y axis over. The product is formed in
// 64 bits because negating the smallest 32-bit value would overflow.
void PointList::AppendText(TextBuffer& packedOut, int32_t ySign) const {
  std::string text;
  for (int32_t i = 0; i < m_count; ++i) {
    if (i) text += ", ";
    text += std::to_string(m_points[i].x) + "," + std::to_string(static_cast<int64_t>(m_points[i].y) * ySign);
  }
  AppendPacked8Bit(packedOut, text.c_str());
}

namespace {

// A number with an optional sign and decimals, rounded half away from zero;
// false when there is none.
bool ReadCoordinate(const char*& p, int32_t& out) {
  while (*p == ' ' || *p == '\t') ++p;
  const char* begin = p;
  char* after = nullptr;
  const double v = std::strtod(begin, &after);
  // The range is checked before rounding, so the conversion to 32 bits cannot overflow. Infinity
  // and NaN, which strtod accepts as words, are refused here.
  if (after == begin || !std::isfinite(v) || std::fabs(v) > 2147483647.0) return false;
  p = after;
  while (*p == ' ' || *p == '\t') ++p;
  out = static_cast<int32_t>(std::lround(v));
  return true;
}

// "x,y" or "(x,y)", blanks allowed around each number; false when malformed.
bool ReadPoint(const char*& p, int32_t& x, int32_t& y) {
  const bool paren = *p == '(';
  if (paren) ++p;
  if (!ReadCoordinate(p, x) || *p != ',') return false;
  ++p;
  if (!ReadCoordinate(p, y)) return false;
  if (paren) {
    if (*p != ')') return false;
    ++p;
  }
  return true;
}

}  // namespace

// Replaces the list with the points in the text, answering 0, or 13 when malformed. Points read
// before the error stay in the list. Null or blank text gives an empty list and 0, and a comma
// after the last point is accepted.
uint32_t PointList::FromText(const char* text, int32_t ySign) {
  RemoveAll();
  if (!text) return 0;
  const std::string narrow = PackedTextToNarrow(text);
  const char* p = narrow.c_str();
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return 0;
    int32_t x = 0, y = 0;
    if (!ReadPoint(p, x, y)) return 13;
    Append(x, ySign < 0 ? (y == INT32_MIN ? INT32_MAX : -y) : y);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ',') ++p;
    else if (*p) return 13;
  }
}

// Reads or writes depending on the archive: the count, then x and y of each point.
void PointList::Serialize(CObjectArchive& archive) {
  int32_t count = m_count;
  archive.TransferInt32(count);
  if (archive.IsReading()) {
    // Each point takes 8 bytes, so a count larger than the rest of the archive can hold is refused
    // before any memory is requested and before the list changes.
    if (count < 0 || static_cast<int64_t>(count) * 8 > (static_cast<int64_t>(archive.GetSize()) - archive.GetPosition()))
      throw CStorageException(CStorageException::kCorrupted);
    if (count > m_capacity) {
      m_count = 0;
      Grow(count);
    }
    m_count = count;
  }
  for (int32_t i = 0; i < m_count; ++i) {
    archive.TransferInt32(m_points[i].x);
    archive.TransferInt32(m_points[i].y);
  }
}

void PointList::ToText(TextBuffer& packedOut, const POINT* start, const POINT* end, int32_t ySign) const {
  std::string text;
  text.reserve(16 * static_cast<size_t>(m_count) + 40);
  auto add = [&text, ySign](POINT p) {
    if (!text.empty()) text += ", ";
    text += std::to_string(p.x) + "," + std::to_string(static_cast<int64_t>(p.y) * ySign);
  };
  if (start) add(*start);
  for (int32_t i = 0; i < m_count; ++i) add(m_points[i]);
  if (end) add(*end);
  AppendPacked8Bit(packedOut, text.c_str());
}

// Widens the rectangle by a margin around the first and last stored points, not around the ends of
// the line. A single point counts only as the first, so asking for the last alone then changes
// nothing.
void PointList::IncludeEndsInRect(RECT& r, int32_t margin, bool first, bool last) const noexcept {
  auto grow = [&r, margin](POINT p) {
    r.left = std::min(r.left, ClampToInt32(int64_t{p.x} - margin));
    r.top = std::min(r.top, ClampToInt32(int64_t{p.y} - margin));
    r.right = std::max(r.right, ClampToInt32(int64_t{p.x} + margin));
    r.bottom = std::max(r.bottom, ClampToInt32(int64_t{p.y} + margin));
  };
  if (first && m_count > 0) grow(m_points[0]);
  if (last && m_count >= 2) grow(m_points[m_count - 1]);
}

// Right and bottom are exclusive, and an empty list counts as inside.
bool PointList::IsInsideRect(const RECT& r) const noexcept {
  for (int32_t i = 0; i < m_count; ++i) {
    const POINT p = m_points[i];
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return false;
  }
  return true;
}

// Without a start, the first point becomes the place the pen moves to. An end alone draws nothing.
void PointList::DrawPolyline(PatternPen& pen, const POINT* start, const POINT* end) const {
  if (start) pen.MoveTo(start->x, start->y);
  for (int32_t i = 0; i < m_count; ++i) {
    if (!start && i == 0) pen.MoveTo(m_points[0].x, m_points[0].y);
    else pen.LineTo(m_points[i].x, m_points[i].y);
  }
  if (end && (start || m_count > 0)) pen.LineTo(end->x, end->y);
}

// Drops outer points that only continue the vertical through an end. With startX 10 and endX 50,
// points at x 10, 10, 50, 50 become 10, 50.
void PointList::TrimCollinearEnds(int32_t startX, int32_t endX) noexcept {
  // The guard of three holds for both loops: a route always keeps a bend to
  // turn on unless the single-point rule below removes it.
  while (m_count >= 3 && m_points[m_count - 1].x == endX && m_points[m_count - 2].x == endX) --m_count;
  while (m_count >= 3 && m_points[0].x == startX && m_points[1].x == startX) RemoveAt(0);
  // One point on the vertical shared by both ends is no bend at all, so the route becomes
  // straight.
  if (m_count == 1 && startX == endX && m_points[0].x == startX) m_count = 0;
}

namespace {

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// A decimal number without exponent; false when there is none.
bool ReadReal(const char*& p, double& out) {
  SkipBlanks(p);
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.') return false;
  while (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.') ++q;
  char* after = nullptr;
  // The digits are copied out before conversion because strtod would take the start of a size such
  // as "0x48" for a hexadecimal number. Text such as "1.2.3" fails below, since strtod stops
  // before the end of the copy.
  const std::string number(p, q);
  out = std::strtod(number.c_str(), &after);
  if (after == number.c_str() || *after) return false;
  p = q;
  return std::isfinite(out);
}

// Reads a number with an optional unit and gives it in pixels. The factor is inches per unit, and
// blanks on both sides are consumed so that callers can test the next character directly.
bool ReadLength(const char*& p, double dpi, double& out) {
  double v = 0;
  if (!ReadReal(p, v)) return false;
  SkipBlanks(p);
  double factor = 1;
  if (p[0] == 'c' && p[1] == 'm') factor = 0.39370078740157477, p += 2;
  else if (p[0] == 'm' && p[1] == 'm') factor = 0.03937007874015748, p += 2;
  else if (p[0] == 'i' && p[1] == 'n') factor = 1, p += 2;
  else if (p[0] == '"') factor = 1, p += 1;
  else if (p[0] == 'p' && p[1] == 't') factor = 1.0 / 72, p += 2;
  else if (p[0] == 'p' && p[1] == 'c') factor = 1.0 / 6, p += 2;
  else if (p[0] == 'p') factor = 1.0 / 72, p += 1;
  else if (p[0] == 'P') {
    ++p;
    // The number after P is optional, so it is read through a copy of the position. "1P6" is 12 +
    // 6 = 18 points, a quarter inch or 24 pixels at 96 dpi; "2P" alone is 2 picas, a third of an
    // inch.
    const char* q = p;
    double points = 0;
    if (ReadReal(q, points)) {
      p = q;
      v = v * 12 + points;
      factor = 1.0 / 72;
    } else {
      factor = 1.0 / 6;
    }
  } else {
    dpi = 1;  // pixels
  }
  // Truncated, but not below a whole number that the unit's factor misses
  // by a rounding error (2.54 cm is one inch, not 0.99999...).
  out = v * factor * dpi;
  out += out < 0 ? -1e-7 : 1e-7;
  SkipBlanks(p);
  // Refusing larger values here lets the callers cast the result to 32 bits.
  return std::fabs(out) < 2147483647.0;
}

}  // namespace

// Accepts exactly one point. Null or blank text answers 4306, anything malformed or followed by
// more text 13; out is set only on success.
uint32_t ParsePoint(const char* text, POINT& out) {
  if (!text) return 4306;
  const char* p = text;
  SkipBlanks(p);
  if (!*p) return 4306;
  int32_t x = 0, y = 0;
  if (!ReadPoint(p, x, y)) return 13;
  SkipBlanks(p);
  if (*p) return 13;
  out = {x, y};
  return 0;
}

// Unlike ParsePoint, blank text answers 13. The fraction is cut off: "0.5cm" at 96 dpi is 18.9 and
// gives 18.
uint32_t ParseLengthAtDpi(const char* text, double dpi, int32_t& out) {
  if (!text) return 4306;
  const char* p = text;
  double v = 0;
  if (!ReadLength(p, dpi, v) || *p) return 13;
  out = static_cast<int32_t>(v);
  return 0;
}

// Each side carries its own unit, so "2 x 3in" is 2 pixels by 3 inches. The separator must be a
// lowercase x.
uint32_t ParseSizeAtDpi(const char* text, double dpiX, double dpiY, SIZE& out) {
  if (!text) return 4306;
  const char* p = text;
  double w = 0, h = 0;
  if (!ReadLength(p, dpiX, w) || *p != 'x') return 13;
  ++p;
  if (!ReadLength(p, dpiY, h) || *p) return 13;
  out = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return 0;
}

bool IsValidSizeText(const char* text) {
  // The syntax does not depend on the resolution, so 1 serves for both; the size itself is
  // discarded.
  SIZE size{};
  return ParseSizeAtDpi(text, 1, 1, size) == 0;
}

// Stricter than ParseSizeAtDpi: whole numbers only, with no sign, decimals or unit.
uint32_t ParseSizeUnsigned(const char* text, SIZE& out) {
  if (!text) return 4306;
  const char* p = text;
  auto readUnsigned = [&p](int32_t& v) {
    SkipBlanks(p);
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      n = n * 10 + (*p++ - '0');
      // Checked after every digit, so a long run of digits stops before the 64-bit sum could
      // overflow.
      if (n > INT32_MAX) return false;
    }
    v = static_cast<int32_t>(n);
    SkipBlanks(p);
    return true;
  };
  int32_t w = 0, h = 0;
  if (!readUnsigned(w) || *p != 'x') return 13;
  ++p;
  if (!readUnsigned(h) || *p) return 13;
  out = {w, h};
  return 0;
}

uint32_t ParseSizeUnsignedW(const char16_t* text, SIZE& out) {
  if (!text) return 4306;
  std::string narrow;
  for (const char16_t* p = text; *p; ++p) {
    // Other characters would be cut to a different one by the narrowing below.
    if (*p > 0x7F) return 13;
    narrow += static_cast<char>(*p);
  }
  return ParseSizeUnsigned(narrow.c_str(), out);
}

// Either of the two masked bits selects "640x480" over "640 x 480"; ParseSizeUnsigned reads both
// forms.
std::string FormatSize(int32_t cx, int32_t cy, uint32_t flags) {
  return std::to_string(cx) + ((flags & 0x180000) ? "x" : " x ") + std::to_string(cy);
}

// The rectangle must already hold something, since an all-zero one would keep the origin. A point
// on the exclusive edge is still outside: with right at 10, an x of 10 moves it to 11.
void ExtendRectByPoint(RECT& r, POINT p) noexcept {
  r.left = std::min(r.left, p.x);
  r.top = std::min(r.top, p.y);
  // A point at the edge of the coordinates is included as far as they go.
  if (p.x >= r.right) r.right = ClampToInt32(int64_t{p.x} + 1);
  if (p.y >= r.bottom) r.bottom = ClampToInt32(int64_t{p.y} + 1);
}
