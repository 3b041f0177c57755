#pragma once
// Connections between two drawn objects along a point list: the base of
// pedigree links, emotional and social relationships and shapes. The ends
// are not owned; either may be absent while a link is being drawn.
//
// Dragging: handles 90 and 92 move the first and the second end object so
// that its anchor lands on the mouse (the link's bounds grow to take in the
// end); midpoint handles insert a bend point and become that point's handle;
// when the drag is finished a bend point dropped within 7 units of a
// neighbour merges with it (the point goes and the handle becomes 0).

#include <cstdint>

#include "document/drawn/DrawObject.h"
#include "document/drawn/PointList.h"

// The anchors of a connection's ends.
struct LinkEnds {
  POINT start{0, 0};
  POINT end{0, 0};
  bool hasStart = false;
  bool hasEnd = false;
  const POINT* Start() const noexcept { return hasStart ? &start : nullptr; }
  const POINT* End() const noexcept { return hasEnd ? &end : nullptr; }
};

enum : int32_t {
  kPropLinkPoints = 50,
  kPropLinkPointCount = 51,
};
// Handle cursors of connections: bend points and ends, and midpoints.
enum : int32_t {
  kCursorLinkPoint = 314,
  kCursorLinkMidpoint = 315,
};
// Settle states in the scratch words.
enum : uintptr_t {
  kSettleGiven = 1,
  kSettleDependent = 2,
  kSettleReached = 3,
};

class CLinkObject : public CDrawObject {
 public:
  CLinkObject() noexcept = default;
  ~CLinkObject() override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  // Both ends present and neither being removed (scratch word set).
  bool IsValid() override;

  void MoveBy(int32_t dx, int32_t dy) override;
  void UpdateLayout(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  void SnapToGrid() override;
  int32_t HitTestRect(const RECT& rect) override;
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  int32_t GetHandleCursor(int32_t handle, uint32_t flags) override;
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void DragHandle(int32_t& handle, POINT point, uint32_t flags) override;
  void DrawSelection(IDrawDevice& dc) override;
  int32_t Settle(const PtrArray& list) override;
  int32_t SetPage(int32_t pageIndex) override;
  // 31, 32
  virtual void GetEndPoints(LinkEnds& out);
  virtual void ComputeBounds(RECT& out);

  // The linking tool starts a new connection at the object: each class
  // attaches it where that kind of end belongs (by default the first end).
  virtual void AttachStart(CDrawObject& source) { SetEnds(&source, nullptr); }

  CDrawObject* GetFirst() const noexcept { return m_first; }
  CDrawObject* GetSecond() const noexcept { return m_second; }
  void SetEnds(CDrawObject* first, CDrawObject* second) noexcept {
    m_first = first;
    m_second = second;
    InvalidateGeometry();
  }
  PointList& Points() noexcept { return m_points; }
  const PointList& Points() const noexcept { return m_points; }
  // Operation 32 into the bounds, then both validity bits set.
  void UpdateBounds();
  // Swaps the ends and reverses the points.
  void ReverseLink();
  // True when the code is bend point 0 without a start object or the last
  // bend point without an end object.
  bool IsFreeEndHandle(int32_t code) const noexcept;

 protected:
  // The small rings that mark a free end at its last bend point.
  void DrawFreeEndRings(IDrawDevice& dc, const LinkEnds& ends) const;
  // The pen colour of the route (black unless a class says otherwise).
  virtual uint32_t GetRouteColor() const { return kColorExplicitBlack; }
  // Moves an end object so that its anchor lands on the point.
  void DragEnd(CDrawObject* end, POINT point);

  PointList m_points;
  CDrawObject* m_first = nullptr;
  CDrawObject* m_second = nullptr;
};

// True when the segment from a to b meets the rectangle (right and bottom
// exclusive).
bool SegmentMeetsRect(POINT a, POINT b, const RECT& rect);
