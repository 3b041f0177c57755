#pragma once
// Shapes and households: two drawn objects made of a free polygon or
// polyline. A shape is a user-drawn line or figure (closed when its last
// point equals its first) with a line pattern, optional arrows on an open
// figure and a fill on a closed one. A household groups the individuals who
// live together: it keeps its members and draws an outline around them that
// bends around the individuals of the same page who are not members.

#include <cstdint>

#include "document/drawn/LinkObject.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/ColorValue.h"

// The preset figures of the new-shape commands.
enum : int32_t {
  kShapeArrowLine = 0,
  kShapeStraightLine = 1,
  kShapePolygon = 2,
};
inline constexpr ColorValue kShapeDefaultFill = 0xDCFFDC;
inline constexpr int32_t kHouseholdDefaultPattern = 2;
inline constexpr ColorValue kHouseholdDefaultLine = 0x8000;
inline constexpr int32_t kShapeArrowMargin = 15;

class CShape : public CLinkObject {
 public:
  CShape();
  int32_t GetTypeCode() const override { return kTypeShape; }
  bool IsUnnumbered() const override { return true; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  // At least two points.
  bool IsValid() override;
  void Draw(CDrawContext& dc) override;
  int32_t GetDefaultZOrder() const override { return 95; }
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;
  void ComputeBounds(RECT& out) override;

  // Closed: at least one point and the last equal to the first.
  bool IsClosed() const noexcept { return m_points.IsClosed(); }
  // Closing a figure of fewer than two points makes it the octagon; a line
  // of two points gets a third at a right angle first. Closing a closed
  // figure and opening an open one change nothing.
  void SetClosed(bool closed);
  // A figure of fewer than two points counts as open here, so toggling it
  // makes the octagon rather than removing its only point.
  void ToggleClosed();
  void MakeArrowLine();
  void MakeStraightLine();
  void MakePolygon();
  void MakePreset(int32_t variant);

  int32_t GetPattern() const noexcept { return m_pattern; }
  int32_t GetArrowBegin() const noexcept { return m_arrowBegin; }
  int32_t GetArrowEnd() const noexcept { return m_arrowEnd; }
  ColorValue GetLineColor() const noexcept { return m_lineColor; }
  ColorValue GetFillColor() const noexcept { return m_fillColor; }
  void SetPattern(int32_t p) noexcept { m_pattern = static_cast<uint8_t>(p); }
  void SetFillColor(ColorValue c) noexcept { m_fillColor = c; }
  void SetLineColor(ColorValue c) noexcept { m_lineColor = c; }
  const char* GetComment() const;

 private:
  uint8_t m_pattern = 0;
  uint8_t m_arrowBegin = 0;
  uint8_t m_arrowEnd = 0;
  ColorValue m_lineColor = kColorExplicitBlack;
  ColorValue m_fillColor = kShapeDefaultFill;
  TextBuffer m_comment;  // item 0
};

class CHousehold : public CDrawObject {
 public:
  CHousehold();
  ~CHousehold() override;
  int32_t GetTypeCode() const override { return kTypeHousehold; }
  bool IsUnnumbered() const override { return true; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  // More than one member.
  bool IsValid() override;
  void MoveBy(int32_t dx, int32_t dy) override;
  void UpdateLayout(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  void SnapToGrid() override {}
  int32_t GetDefaultZOrder() const override { return 55; }
  int32_t HitTestRect(const RECT& rect) override;
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  int32_t GetHandleCursor(int32_t handle, uint32_t flags) override;
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void DrawSelection(IDrawDevice& dc) override;
  int32_t Settle(const PtrArray& list) override;
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;

  const PtrArray& Members() const noexcept { return m_members; }
  const PtrArray& Excluded() const noexcept { return m_excluded; }
  const PointList& Outline() const noexcept { return m_outline; }
  void SetMembers(const PtrArray& list);
  void AddMember(CDrawObject* object);
  int32_t GetPattern() const noexcept { return static_cast<int32_t>(m_pattern & 0x1F); }
  ColorValue GetLineColor() const noexcept { return m_lineColor; }
  ColorValue GetFillColor() const noexcept { return m_fillColor; }
  const char* GetComment() const;

 private:
  PtrArray m_members;   // not owned
  PtrArray m_excluded;  // not owned; recomputed by the layout
  PointList m_outline;
  int32_t m_pattern = kHouseholdDefaultPattern;
  ColorValue m_lineColor = kHouseholdDefaultLine;
  ColorValue m_fillColor = kColorTransparent;
  TextBuffer m_comment;  // item 0
};

// Handle cursor of a household's outline points.
inline constexpr int32_t kCursorHousehold = kCursorLinkPoint;
// Menu parts of the two kinds.
inline constexpr int32_t kMenuPartShape = 13;
inline constexpr int32_t kMenuPartHousehold = 14;

// Draws a closed figure: the fill (the outline through the polygon when the
// pattern is solid), then the pattern line. points holds the closing point.
void DrawFilledFigure(IDrawDevice& dc, const POINT* points, int32_t count, int32_t pattern, ColorValue line,
                      ColorValue fill, int32_t sizeCode);
