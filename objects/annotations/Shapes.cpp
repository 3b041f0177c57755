/*
 * Draws, edits and stores two annotations: free shapes, whose own points are the data, and
 * households, whose outline is derived from the objects they enclose. Both paint filled figures
 * through one shared helper. A shape is open or closed by whether its last point repeats its
 * first, and that decides between arrows and a fill. A household's members are its source:
 * changing them invalidates the geometry, and the next layout pass recomputes the individuals to
 * leave out, the outline and the bounds. Drawing and hit testing read those results, so layout has
 * to run before them.
 */
#include "objects/annotations/Shapes.h"

#include <algorithm>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/EnumTables.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "objects/annotations/HouseholdOutline.h"
#include "objects/lines/PatternLine.h"

namespace SP = Props::Shape;
namespace HP = Props::Household;

namespace {

// Nine points for eight corners: the last repeats the first, which is what makes the figure count
// as closed and so get a fill.
constexpr POINT kOctagon[] = {{-50, 150}, {50, 150},   {150, 50},  {150, -50}, {50, -150},
                              {-50, -150}, {-150, -50}, {-150, 50}, {-50, 150}};

// An 8-bit display code: a row of the table (by key, text or number) or any
// number up to 255; below 0 is refused.
uint32_t ToCode(const PropertyValue& value, const EnumEntry* table, uint8_t& out) {
  // The table is tried first; a negative result, or no table at all, falls through to the plain
  // number. On refusal `out` keeps its old value, so a bad property value leaves the field as it
  // was.
  int32_t n = table ? EnumValueIn(value, table) : -1;
  if (n < 0 && value.ToIntegerInRange(n, 0, 255) != kPropOk) return kPropWrongType;
  out = static_cast<uint8_t>(n);
  return kPropOk;
}

// The comment lives in item 0 of the list. A value without text is stored as an empty item, so
// this setter reports success for whatever it is given.
uint32_t SetCommentItem(TextBuffer& list, const PropertyValue& value) {
  SetItem(list, 0, value.ToText().GetOrEmpty());
  return kPropOk;
}

// Reads points[0] unconditionally, so `count` must be at least 1; the callers in this file turn
// away anything under 2.
void DrawPatternLine(IDrawDevice& dc, const POINT* points, int32_t count, int32_t pattern, int32_t w) {
  PatternPen pen(dc);
  pen.SetPattern(pattern, w);
  pen.MoveTo(points[0].x, points[0].y);
  for (int32_t i = 1; i < count; ++i) pen.LineTo(points[i].x, points[i].y);
}

}  // namespace

// Works in up to two passes. The fill goes first, and a solid visible outline is drawn by the same
// Polygon call. A patterned line can't come from that call, so the polygon then gets a null pen
// and the pattern is traced over the fill afterwards. With no fill, only the tracing pass runs.
// `points` must end with a repeat of its first point.
void DrawFilledFigure(IDrawDevice& dc, const POINT* points, int32_t count, int32_t pattern, ColorValue line,
                      ColorValue fill, int32_t sizeCode) {
  if (count < 2) return;
  ScopedPen selected(dc, GetPenForStyle(line, sizeCode));
  const int32_t w = kLineWeights[sizeCode & 0xF];
  bool patternPass = true;
  if (fill != kColorTransparent) {
    const bool nullPen = pattern != 0 || line == kColorTransparent;
    ScopedPen outline(dc, nullPen ? GetStockObjects().nullPen : GetPenForStyle(line, sizeCode));
    if (!nullPen) patternPass = false;
    ScopedBrush brush(dc, GetCachedBrush(fill));
    // Polygon joins the last point to the first by itself, so the repeated closing point is left
    // off: the octagon's 9 points are passed as 8.
    dc.Polygon(points, count - 1);
  }
  if (patternPass && line != kColorTransparent) DrawPatternLine(dc, points, count, pattern, w);
}

// ---------------------------------------------------------------------------
// Shapes

CShape::CShape() { SetZOrder(95); }

const char* CShape::GetComment() const { return GetItem(m_comment, 0); }

// A value left out as a stored default still returns kPropOk with `value` untouched, so success
// doesn't mean that a value was set. The name and both comment ids read the same item 0.
uint32_t CShape::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    // The stored form leaves out what a new shape already has.
    case SP::kDisplayPattern:
      if (!IsStoredDefault(flags, m_pattern == 0)) value.SetEnumWithTable(m_pattern, Enums::PatternLine);
      return kPropOk;
    case SP::kDisplayArrowBegin:
      if (!IsStoredDefault(flags, m_arrowBegin == 0)) value.SetInteger(m_arrowBegin);
      return kPropOk;
    case SP::kDisplayArrowEnd:
      if (!IsStoredDefault(flags, m_arrowEnd == 0)) value.SetInteger(m_arrowEnd);
      return kPropOk;
    case SP::kDisplayIsClosed: value.SetBool(IsClosed()); return kPropOk;
    case SP::kDisplayColorLine:
      if (!IsStoredDefault(flags, m_lineColor == kColorExplicitBlack)) value.SetColor(m_lineColor);
      return kPropOk;
    case SP::kDisplayColorFill:
      if (!IsStoredDefault(flags, m_fillColor == kShapeDefaultFill)) value.SetColor(m_fillColor);
      return kPropOk;
    case SP::kComment:
    case kPropName:
    case kPropComment: value.SetTextItem(m_comment, 0); return kPropOk;
    case kPropDataLevel: value.SetInteger(CountNonEmptyItems(m_comment)); return kPropOk;
    default: return CLinkObject::GetProperty(id, value, flags);
  }
}

uint32_t CShape::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case SP::kDisplayPattern: return ToCode(value, Enums::PatternLine, m_pattern);
    case SP::kDisplayArrowBegin: return ToCode(value, nullptr, m_arrowBegin);
    case SP::kDisplayArrowEnd: return ToCode(value, nullptr, m_arrowEnd);
    // The bit starts from the present state, so a value that leaves the bit alone also leaves the
    // shape open or closed as it was.
    case SP::kDisplayIsClosed: {
      uint32_t bit = IsClosed() ? 1 : 0;
      value.SetBitFromTruth(bit, 1);
      SetClosed(bit != 0);
      return kPropOk;
    }
    case SP::kDisplayColorLine: return value.ToColorOrZero(m_lineColor);
    case SP::kDisplayColorFill: return value.ToColorOrZero(m_fillColor);
    case SP::kComment: return SetCommentItem(m_comment, value);
    default: return CLinkObject::SetProperty(id, value, flags);
  }
}

// One routine serves reading and writing, so the order of these calls is the stored layout. Moving
// a line or inserting a field between them would shift what follows when existing data is read.
void CShape::Serialize(CObjectArchive& archive) {
  CLinkObject::Serialize(archive);
  TransferLineStyle(archive, m_pattern, m_arrowBegin, m_arrowEnd);
  TransferColor(archive, m_lineColor);
  TransferColor(archive, m_fillColor);
  ArchiveTransferItems(archive, m_comment);
}

bool CShape::IsValid() { return m_points.GetCount() >= 2; }

// Closing appends a copy of the first point, and opening removes that copy. With fewer than two
// points there is nothing to close, so the octagon replaces them. Closing a two-point line also
// adds a corner that opening doesn't take away: the line comes back with three points.
void CShape::SetClosed(bool closed) {
  const int32_t n = m_points.GetCount();
  if (closed) {
    if (n < 2) {
      m_points.SetPoints(kOctagon, 9);
    } else if (!IsClosed()) {
      if (n == 2) {
        // Two points enclose no area, so a third is added at a right angle to the segment, as far
        // from b as a is. For a = (0, 0) and b = (100, 0) it is (100, -100), and the figure
        // becomes a right triangle. The sums are made in 64 bits so that they can't overflow
        // before the clamp.
        const POINT a = m_points.GetAt(0), b = m_points.GetAt(1);
        // The corner that squares the segment, stopped at the edge of the
        // coordinates for points a file placed near it.
        m_points.Append(ClampToInt32(int64_t{b.x} + b.y - a.y), ClampToInt32(int64_t{a.x} + b.y - b.x));
      }
      const POINT first = m_points.GetAt(0);
      m_points.Append(first.x, first.y);
    }
  } else if (n >= 2 && IsClosed()) {
    m_points.RemoveAt(n - 1);
  }
  InvalidateGeometry();
}

// The count is tested before IsClosed, so a shape with fewer than two points counts as open and
// toggles to the octagon.
void CShape::ToggleClosed() { SetClosed(!(m_points.GetCount() >= 2 && IsClosed())); }

// The presets replace the points and set just the attributes they name; colours and the other line
// settings stay as they are.
void CShape::MakeArrowLine() {
  const POINT p[] = {{-100, 50}, {100, -50}};
  m_points.SetPoints(p, 2);
  m_arrowEnd = 1;
  InvalidateGeometry();
}

void CShape::MakeStraightLine() {
  const POINT p[] = {{-100, 0}, {100, 0}};
  m_points.SetPoints(p, 2);
  m_pattern = 2;
  InvalidateGeometry();
}

// Lowers the order from the constructor's 95 to 60, which is still a higher number than a
// household's 55.
void CShape::MakePolygon() {
  m_points.SetPoints(kOctagon, 9);
  SetZOrder(60);
  InvalidateGeometry();
}

void CShape::MakePreset(int32_t variant) {
  switch (variant) {
    case kShapeArrowLine: MakeArrowLine(); break;
    case kShapeStraightLine: MakeStraightLine(); break;
    case kShapePolygon: MakePolygon(); break;
    default: break;
  }
}

// A closed shape has no ends, so it returns after the filled figure and its arrow codes, though
// kept, aren't drawn. An open shape gets its line first and the arrows after it.
void CShape::Draw(CDrawContext& context) {
  IDrawDevice* device = context.Device();
  const int32_t n = m_points.GetCount();
  if (!device || n < 2) return;
  IDrawDevice& dc = *device;
  const POINT* p = m_points.GetData();
  const int32_t size = GetSizeCode();
  const int32_t w = kLineWeights[size];
  if (IsClosed()) {
    DrawFilledFigure(dc, p, n, m_pattern, m_lineColor, m_fillColor, size);
    return;
  }
  ScopedPen selected(dc, GetPenForStyle(m_lineColor, size));
  if (m_lineColor != kColorTransparent) DrawPatternLine(dc, p, n, m_pattern, w);
  // The arrow grows with the line: a weight of 3 gives 2 * 3 + 2 = 8. The size shares a word with
  // the kArrowAtStart flag, so it is masked before the flag is added.
  const uint32_t arrowSize = static_cast<uint32_t>(2 * w + 2) & kArrowSizeMask;
  // Colour values can carry bits above the 24 of the RGB part; these are dropped for the device,
  // so 0x4404040 becomes 0x404040.
  const COLORREF colour = m_lineColor & 0xFFFFFF;
  if (m_arrowBegin) DrawArrowStyle(dc, m_arrowBegin, colour, n, p, arrowSize | kArrowAtStart);
  if (m_arrowEnd) DrawArrowStyle(dc, m_arrowEnd, colour, n, p, arrowSize);
}

// Room for arrowheads is added only at the ends of an open shape that have one, matching Draw,
// which puts no arrows on a closed shape.
void CShape::ComputeBounds(RECT& out) {
  out = m_points.GetBounds();
  if (!IsClosed()) m_points.IncludeEndsInRect(out, kShapeArrowMargin, m_arrowBegin != 0, m_arrowEnd != 0);
}

void CShape::BuildContextMenu(IObjectMenu& menu) { menu.AddViewMenuPart(kMenuPartShape); }

void CShape::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  const char* c = GetComment();
  if (!IsPackedTextNullOrEmpty(c)) AppendPacked(packedOut, c);
}

// ---------------------------------------------------------------------------
// Households

CHousehold::CHousehold() { SetZOrder(55); }

CHousehold::~CHousehold() = default;

const char* CHousehold::GetComment() const { return GetItem(m_comment, 0); }

uint32_t CHousehold::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case HP::kObjects: value.SetList(&m_members); return kPropOk;
    case HP::kObjectsExcluded: value.SetList(&m_excluded); return kPropOk;
    case HP::kPositionPoints: {
      TextBuffer text;
      m_outline.AppendText(text, GetYSign());
      if (m_outline.IsEmpty()) value.Clear();
      else value.SetHeldText(text);
      return kPropOk;
    }
    // The stored form leaves out what a new household already has.
    case HP::kDisplayPattern:
      if (IsStoredDefault(flags, GetPattern() == kHouseholdDefaultPattern)) return kPropOk;
      // The solid line (0) has no text in the table: as a number, so that a
      // file keeps it rather than the default.
      if (GetPattern() == 0) value.SetInteger(0);
      else value.SetEnumWithTable(GetPattern(), Enums::PatternLine);
      return kPropOk;
    case HP::kDisplayColorLine:
      if (!IsStoredDefault(flags, m_lineColor == kHouseholdDefaultLine)) value.SetColor(m_lineColor);
      return kPropOk;
    case HP::kDisplayColorFill:
      if (!IsStoredDefault(flags, m_fillColor == kColorTransparent)) value.SetColor(m_fillColor);
      return kPropOk;
    case HP::kComment:
    case kPropName:
    case kPropComment: value.SetTextItem(m_comment, 0); return kPropOk;
    case kPropDataLevel: value.SetInteger(CountNonEmptyItems(m_comment)); return kPropOk;
    default: return CDrawObject::GetProperty(id, value, flags);
  }
}

uint32_t CHousehold::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    // No value empties the household, while any other failure returns before the members are
    // touched. Null entries and objects that can't be drawn are filtered into a second list first,
    // because layout later casts each member to CDrawObject.
    case HP::kObjects: {
      PtrArray list;
      const uint32_t r = value.ToList(list, kKindDrawObject);
      if (r == kPropNoValue) {
        m_members.RemoveAll();
      } else if (r != kPropOk) {
        return r;
      } else {
        PtrArray drawn;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
          auto* o = static_cast<IRuntimeObject*>(list.GetAt(i));
          if (o && o->QueryKind(kKindDrawObject)) drawn.Add(o);
        }
        m_members.TakeOver(drawn);
      }
      InvalidateGeometry();
      return kPropOk;
    }
    case HP::kPositionPoints: {
      const PropertyText text = value.ToText();
      const uint32_t r = m_outline.FromText(text.Get(), GetYSign());
      if (r == kPropOk) {
        // The outline was just replaced by the given points, so the bounds are taken from it here
        // rather than from the members.
        m_bounds = HandleRect(m_outline.GetBounds());
        m_flags |= kDrawLayoutValid;
      }
      return r;
    }
    // Read-only: UpdateLayout rebuilds this list from the page on each recomputation, so a value
    // set here would not last.
    case HP::kObjectsExcluded: return kPropNotHandled;
    case HP::kDisplayPattern: {
      uint8_t code = 0;
      const uint32_t r = ToCode(value, Enums::PatternLine, code);
      // The pattern occupies the low five bits, and the bits above must survive the change: 0x42
      // with code 3 becomes 0x43.
      if (r == kPropOk) m_pattern = (m_pattern & ~0x1F) | (code & 0x1F);
      return r;
    }
    case HP::kDisplayColorLine: return value.ToColorOrZero(m_lineColor);
    case HP::kDisplayColorFill: return value.ToColorOrZero(m_fillColor);
    case HP::kComment: return SetCommentItem(m_comment, value);
    default: return CDrawObject::SetProperty(id, value, flags);
  }
}

void CHousehold::Serialize(CObjectArchive& archive) {
  CDrawObject::Serialize(archive);
  archive.TransferRefArray(m_members, kKindDrawObject);
  m_outline.Serialize(archive);
  TransferColor(archive, m_lineColor);
  TransferColor(archive, m_fillColor);
  ArchiveTransferItems(archive, m_comment);
  // The stored form has no room for the pattern; the memory form (undo,
  // the clipboard within the program) carries it so a change can be undone.
  if (archive.IsMemoryForm()) archive.TransferInt32(m_pattern);
  // The excluded individuals aren't archived, so after reading they have to be found again by the
  // next layout.
  if (archive.IsReading()) InvalidateGeometry();
}

bool CHousehold::IsValid() { return m_members.GetCount() > 1; }

// The offset is ignored because a household has no position of its own; its outline follows
// wherever the members are.
void CHousehold::MoveBy(int32_t, int32_t) { InvalidateGeometry(); }

// Recomputes in dependency order: the members' area, the outsiders overlapping it, then an outline
// built from both sets of boxes. It returns at once while the bounds are valid, so whatever
// changes the members must call InvalidateGeometry. Without an owner document no outsiders are
// looked for.
void CHousehold::UpdateLayout(CDrawContext& dc) {
  if (HasFlags(kDrawBoundsValid)) return;
  const int32_t page = GetPageIndex();
  const RECT area = GetPageBoundingRect(m_members, page, dc, nullptr);
  m_excluded.RemoveAll();
  if (CGlobal* global = GetOwnerDocument()) {
    const PtrArray& drawn = global->DrawnObjects();
    for (int32_t i = 0; i < drawn.GetCount(); ++i) {
      auto* o = static_cast<CDrawObject*>(drawn.GetAt(i));
      // Only individuals on the household's own page that aren't members can be excluded; other
      // kinds of object don't affect the outline.
      if (!o || o->GetTypeCode() != kTypeIndividual || !o->IsOnPage(page) || m_members.Find(o) >= 0) continue;
      // The neighbour is laid out first, since its box could be out of date. The comparison is
      // strict, so touching doesn't count: a box starting at x = 200 doesn't overlap an area
      // ending at 200.
      o->UpdateLayout(dc);
      const RECT& b = o->GetBounds();
      if (b.left < area.right && area.left < b.right && b.top < area.bottom && area.top < b.bottom) m_excluded.Add(o);
    }
  }
  std::vector<RECT> members, others;
  for (int32_t i = 0; i < m_members.GetCount(); ++i) {
    auto* o = static_cast<CDrawObject*>(m_members.GetAt(i));
    // Members on other pages stay in the household but don't shape this page's outline.
    if (!o || !o->IsOnPage(page)) continue;
    o->UpdateLayout(dc);
    members.push_back(o->GetBounds());
  }
  for (int32_t i = 0; i < m_excluded.GetCount(); ++i) others.push_back(static_cast<CDrawObject*>(m_excluded.GetAt(i))->GetBounds());
  std::vector<POINT> outline;
  BuildHouseholdOutline(members, others, outline);
  m_outline.SetPoints(outline.data(), static_cast<int32_t>(outline.size()));
  m_bounds = outline.empty() ? RECT{0, 0, 0, 0} : HandleRect(m_outline.GetBounds());
  m_flags |= kDrawGeometryValid;
}

void CHousehold::Draw(CDrawContext& context) {
  IDrawDevice* dc = context.Device();
  if (!dc || m_outline.GetCount() <= 1) return;
  DrawFilledFigure(*dc, m_outline.GetData(), m_outline.GetCount(), GetPattern(), m_lineColor, m_fillColor,
                   GetSizeCode());
}

// Compares bounding boxes, not the outline. For a household box from 0 to 100, a rectangle from
// 100 to 200 merely touches it and is outside, while one with exactly the same edges holds it
// wholly.
int32_t CHousehold::HitTestRect(const RECT& rect) {
  const RECT& b = m_bounds;
  if (b.right <= rect.left || b.left >= rect.right || b.bottom <= rect.top || b.top >= rect.bottom) return kRectOutside;
  if (b.left >= rect.left && b.right <= rect.right && b.top >= rect.top && b.bottom <= rect.bottom)
    return kRectWhollyInside;
  return kRectPartly;
}

// The box is a quick first test, with left and top inside and right and bottom outside; the
// outline then decides. Without kHitHandles, any hit on the outline is reported as the body.
int32_t CHousehold::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  const RECT& b = m_bounds;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return kHitNone;
  const int32_t hit = m_outline.HitTestHandle(x, y, nullptr, nullptr);
  if (hit == 0) return kHitNone;
  return (flags & kHitHandles) ? hit : kHitBody;
}

int32_t CHousehold::GetHandleCursor(int32_t, uint32_t) { return kCursorHousehold; }

bool CHousehold::GetHandlePoint(POINT& out, int32_t handle) {
  // Handle -1 means the centre of the bounds. The sum is made in 64 bits: edges at 2000000000 and
  // 2100000000 would overflow 32 bits before the halving.
  if (handle == -1) {
    out = {static_cast<int32_t>((static_cast<int64_t>(m_bounds.left) + m_bounds.right) / 2),
           static_cast<int32_t>((static_cast<int64_t>(m_bounds.top) + m_bounds.bottom) / 2)};
    return true;
  }
  out = m_outline.GetHandlePoint(handle, nullptr, nullptr);
  return true;
}

void CHousehold::DrawSelection(IDrawDevice& dc) {
  m_outline.DrawHandles(dc, nullptr, nullptr, HasFlags(kDrawLinkHighlight));
}

// Marks as dependent just the members whose scratch value is still 0, so a mark already set on an
// object isn't overwritten.
int32_t CHousehold::Settle(const PtrArray&) {
  for (int32_t i = 0; i < m_members.GetCount(); ++i) {
    auto* o = static_cast<CDrawObject*>(m_members.GetAt(i));
    if (o && o->GetScratch() == 0) o->SetScratch(kSettleDependent);
  }
  return 0;
}

void CHousehold::BuildContextMenu(IObjectMenu& menu) { menu.AddViewMenuPart(kMenuPartHousehold); }

// The label is added even without a comment, so the tip of a household is not empty.
void CHousehold::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  AppendPackedUtf8(packedOut, "Household: ");
  const char* c = GetComment();
  if (!IsPackedTextNullOrEmpty(c)) AppendPacked(packedOut, c);
}

// Replaces the whole list and takes the members' joint box as provisional bounds; the next layout
// replaces it with the outline's.
void CHousehold::SetMembers(const PtrArray& list) {
  m_members.Copy(list);
  m_bounds = GetObjectsBoundingRect(m_members);
  InvalidateGeometry();
}

// Null and objects already in the list are ignored, so adding twice is harmless and doesn't force
// a new layout.
void CHousehold::AddMember(CDrawObject* object) {
  if (!object || m_members.Find(object) >= 0) return;
  m_members.Add(object);
  InvalidateGeometry();
}
