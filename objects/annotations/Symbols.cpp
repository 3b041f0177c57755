/*
 * Implements two marks that stand at a single point: a filled triangle and a symbol of one or two
 * waves. The layout turns the position and the size code into bounds, and hit testing and
 * selection measure the triangle with the same minimum size as its bounds, while drawing uses the
 * plain size. Coordinates derived from the position go through a clamped 64-bit sum, so a mark
 * near the edge of the range cannot wrap around. Both classes answer their own property ids first
 * and hand the rest to CNodeObject, and their comments go through one shared setter.
 */
#include "objects/annotations/Symbols.h"

#include <algorithm>
#include <cstdlib>

#include "document/catalogue/PropertyIds.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/EnumTables.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/PackedText.h"

namespace S = Props::Secret;
namespace Y = Props::SpecialSymbol;

namespace {

// A symbol read from a file may stand anywhere in the coordinate range: its
// sums are worked out in 64 bits and stop at the edge of the range.
int32_t Shift(int32_t v, int64_t by) { return ClampToInt32(int64_t{v} + by); }

// Accepts a square of 4 units each way around the corner, so for x = 100 a corner from 96 to 104
// matches. The differences are taken in 64 bits because two far points could overflow 32.
bool Near(POINT p, int32_t x, int32_t y) {
  return std::llabs(int64_t{p.x} - x) <= 4 && std::llabs(int64_t{p.y} - y) <= 4;
}

// A null comment is left out, but the head and the colon are still written.
void AppendToolTip(TextBuffer& out, const char* head, const char* comment) {
  AppendPackedUtf8(out, head);
  AppendPackedUtf8(out, ": ");
  if (comment) AppendPacked(out, comment);
}

// Reports success whatever the value holds; a value without text empties the comment.
uint32_t SetComment(TextBuffer& comment, const PropertyValue& value) {
  const PropertyText t = value.ToText();
  // The whole PackedText: a UTF-16 text holds zero bytes before its end.
  const char* packed = t.GetOrEmpty();
  if (IsPackedTextEmpty(packed)) comment.Clear();
  else comment.Assign(packed, PackedTextSize(packed));
  return kPropOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// The secret

CSecret::CSecret() { SetZOrder(170); }

// The position lies inside the triangle's height, not on its base. With s = 14 the apex is 7 above
// it, and the base corners are 7 to either side and 3 below, since 14 / 4 drops the remainder.
SecretTriangle CSecret::GetTriangle(int32_t s) const noexcept {
  const int32_t x = m_position.x, y = m_position.y;
  return {{x, Shift(y, -(s / 2))}, {Shift(x, -(s / 2)), Shift(y, s / 4)}, {Shift(x, s / 2), Shift(y, s / 4)}};
}

// Small size codes are raised to the minimum so that a tiny triangle can still be hit. Drawing
// does not use this, so the area that reacts may be larger than the figure.
int32_t CSecret::HitSize() const noexcept { return std::max(SymbolSizeFromCode(GetSizeCode()), kSecretMinimumHitSize); }

uint32_t CSecret::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case S::kColor: value.SetColor(m_color); return kPropOk;
    case S::kComment: value.SetText(m_comment.CStr()); return kPropOk;
    // The general name and comment are answered as empty here and do not reach the base class; the
    // text is read through S::kComment.
    case kPropName:
    case kPropComment: value.Clear(); return kPropOk;
    case kPropDataLevel: value.SetInteger(IsPackedTextEmpty(m_comment.CStr()) ? 0 : 1); return kPropOk;
    default: return CNodeObject::GetProperty(id, value, flags);
  }
}

uint32_t CSecret::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case S::kColor: return value.ToColorOrZero(m_color);
    case S::kComment: return SetComment(m_comment, value);
    default: return CNodeObject::SetProperty(id, value, flags);
  }
}

// The order of the transfers is the stored layout: the base part, the extra number, the colour,
// then the comment. Changing it would make existing data read into the wrong fields.
void CSecret::Serialize(CObjectArchive& archive) {
  CNodeObject::Serialize(archive);
  archive.TransferInt32(m_extra);
  TransferColor(archive, m_color);
  archive.TransferText(m_comment);
}

void CSecret::UpdateLayout(CDrawContext&) {
  if (HasFlags(kDrawBoundsValid)) return;
  const int32_t s = HitSize();
  const int32_t x = m_position.x, y = m_position.y;
  // The box has the triangle's extents at the hit size, so a corner that HitTestPoint looks for is
  // not cut off by its first test on the bounds.
  m_bounds = HandleRect(RECT{Shift(x, -(s / 2)), Shift(y, -(s / 2)), Shift(x, s / 2), Shift(y, s / 4)});
  m_flags |= kDrawGeometryValid;
}

void CSecret::Draw(CDrawContext& context) {
  IDrawDevice* dc = context.Device();
  if (!dc) return;
  const SecretTriangle t = GetTriangle(SymbolSizeFromCode(GetSizeCode()));
  ScopedBrush brush(*dc, GetCachedBrush(m_color));
  ScopedPen pen(*dc, GetPenForStyle(m_color, 3));
  const POINT corners[3] = {t.apex, t.left, t.right};
  dc->Polygon(corners, 3);
}

int32_t CSecret::HitTestRect(const RECT& rect) {
  const RECT& b = m_bounds;
  // Rectangles that merely share an edge count as outside, whereas equal edges still count as
  // wholly inside in the next test.
  if (b.right <= rect.left || b.left >= rect.right || b.bottom <= rect.top || b.top >= rect.bottom) return kRectOutside;
  if (b.left >= rect.left && b.right <= rect.right && b.top >= rect.top && b.bottom <= rect.bottom)
    return kRectWhollyInside;
  return kRectPartly;
}

int32_t CSecret::HitTestPoint(int32_t x, int32_t y, uint32_t) {
  const RECT& b = m_bounds;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return kHitNone;
  const SecretTriangle t = GetTriangle(HitSize());
  if (Near(t.apex, x, y)) return kSecretHitApex;
  if (Near(t.left, x, y)) return kSecretHitLeft;
  if (Near(t.right, x, y)) return kSecretHitRight;
  // The corners were tried first and win over the body. The body is the whole band between the
  // apex and the base within the bounds, so points beside the sloping sides count too.
  return (y >= t.apex.y && y <= t.left.y) ? kHitBody : kHitNone;
}

bool CSecret::GetHandlePoint(POINT& out, int32_t handle) {
  if (handle == -1) {
    out = m_position;
    return true;
  }
  out = {0, 0};
  return false;
}

void CSecret::DrawSelection(IDrawDevice& dc) {
  const SecretTriangle t = GetTriangle(HitSize());
  const HBRUSH brush = GetCachedBrush(0x800000);
  for (POINT c : {t.apex, t.left, t.right}) dc.FillRect(HandleRect(RECT{c.x, c.y, c.x, c.y}), brush);
}

void CSecret::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  if (!IsPackedTextEmpty(m_comment.CStr())) AppendPacked(packedOut, m_comment.CStr());
}

// ---------------------------------------------------------------------------
// The special symbol

CSpecialSymbol::CSpecialSymbol(int32_t symbol) : m_symbol(symbol) { SetZOrder(170); }

uint32_t CSpecialSymbol::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case Y::kSymbol: value.SetEnumWithTable(m_symbol, Enums::Immigration); return kPropOk;
    case Y::kColor: value.SetColor(m_color); return kPropOk;
    case Y::kComment: value.SetText(m_comment.CStr()); return kPropOk;
    case kPropName:
    case kPropComment: value.Clear(); return kPropOk;
    case kPropDataLevel: value.SetInteger(IsPackedTextEmpty(m_comment.CStr()) ? 0 : 1); return kPropOk;
    default: return CNodeObject::GetProperty(id, value, flags);
  }
}

uint32_t CSpecialSymbol::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case Y::kSymbol: {
      // An empty value leaves the symbol as it is and still reports success.
      if (value.IsEmpty()) return kPropOk;
      // Only the table's rows have a drawing: anything else is refused so
      // that a stored value always reads back as one of them.
      const int32_t n = EnumValueIn(value, Enums::Immigration);
      if (n < kSymbolImmigration || n > kSymbolMultipleCultures) return kPropWrongType;
      SetSymbol(n);
      return kPropOk;
    }
    case Y::kColor: return value.ToColorOrZero(m_color);
    case Y::kComment: return SetComment(m_comment, value);
    default: return CNodeObject::SetProperty(id, value, flags);
  }
}

void CSpecialSymbol::Serialize(CObjectArchive& archive) {
  CNodeObject::Serialize(archive);
  archive.TransferInt32(m_symbol);
  TransferColor(archive, m_color);
  archive.TransferText(m_comment);
}

void CSpecialSymbol::UpdateLayout(CDrawContext&) {
  if (HasFlags(kDrawBoundsValid)) return;
  // The half box is wider than the waves need: with a size of 14 it is 32, while Draw uses r = 8
  // and reaches 16 from the position.
  const int32_t h = 2 * SymbolSizeFromCode(GetSizeCode()) + 4;
  m_bounds = {Shift(m_position.x, -h), Shift(m_position.y, -h), Shift(m_position.x, h), Shift(m_position.y, h)};
  m_flags |= kDrawGeometryValid;
}

void DrawWave(IDrawDevice& dc, int32_t x, int32_t y, int32_t r) {
  // The device's arcs run counter-clockwise (y down, as on the screen): the
  // clockwise right half is the counter-clockwise arc with its ends swapped.
  const int32_t top = Shift(y, -r), bottom = Shift(y, r), right = Shift(x, 2LL * r), left = Shift(x, -2LL * r);
  // Each box is 2r wide and high, so each arc is half a circle. For r = 8 at (100, 100) the right
  // box runs from 100 to 116 across and from 92 to 108 down, and both arcs meet at (100, 100).
  dc.Arc(RECT{x, top, right, bottom}, POINT{right, y}, POINT{x, y});
  dc.Arc(RECT{left, top, x, bottom}, POINT{left, y}, POINT{x, y});
}

void CSpecialSymbol::Draw(CDrawContext& context) {
  IDrawDevice* dc = context.Device();
  if (!dc) return;
  const int32_t size = GetSizeCode();
  ScopedPen pen(*dc, GetPenForStyle(m_color, size));
  const int32_t r = SymbolSizeFromCode(size) / 2 + 1;
  if (m_symbol == kSymbolMultipleCultures) {
    // Moving the two waves by r up and down makes their boxes meet at the position's height
    // without overlapping.
    DrawWave(*dc, m_position.x, Shift(m_position.y, -r), r);
    DrawWave(*dc, m_position.x, Shift(m_position.y, r), r);
  } else {
    DrawWave(*dc, m_position.x, m_position.y, r);
  }
}

bool CSpecialSymbol::GetHandlePoint(POINT& out, int32_t handle) {
  if (handle == -1) {
    out = m_position;
    return true;
  }
  return CNodeObject::GetHandlePoint(out, handle);
}

void CSpecialSymbol::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  AppendToolTip(packedOut, EnumTextFromId(m_symbol, Enums::Immigration), m_comment.CStr());
}
