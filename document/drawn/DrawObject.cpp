/*
 * Implements the shared behaviour of drawn objects: one packed flags word, a bounding rectangle
 * and, in CNodeObject, a position. Property writes and tool actions change that state through the
 * setters and the virtual MoveBy, clearing validity bits where the layout must be made again.
 * UpdateLayout sets those bits, and RedrawAfterChange joins the old and new bounds to decide what
 * is repainted. Pages, redraw requests and the measuring context come from the document that an
 * installed resolver finds for the owner, so the code here handles having no document. Coordinate
 * arithmetic runs in 64 bits and is clamped, since objects may lie at the very edge of the 32-bit
 * range.
 */
#include "document/drawn/DrawObject.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "document/base/DocumentServices.h"
#include "document/drawn/PointList.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/EnumTables.h"
#include "foundation/text/PackedText.h"

namespace {

// Both hooks are atomic so that one thread can install them while others read them without a lock.
// Null means nothing is installed.
std::atomic<DrawingDocumentResolver> g_resolver{nullptr};
std::atomic<ObjectFontFunc> g_fontFunc{nullptr};

}  // namespace

// Whatever form the value has, the resulting id must still be found in the table, so a stale enum
// index or a stray number gives -1, as does a null table. Text is tried as a key or text of the
// table first and as a number second: "7" that matches no key becomes the id 7 and is then looked
// up.
int32_t EnumValueIn(const PropertyValue& value, const EnumEntry* table) {
  int32_t id = -1;
  if (value.IsEnumerated()) {
    id = value.GetEnumIndex();
  } else if (value.IsTextKind()) {
    id = EnumIdFromKeyOrText(PackedTextToNarrow(value.GetText()).c_str(), table);
    if (id < 0 && value.ToInteger(id) != kPropOk) return -1;
  } else if (value.ToInteger(id) != kPropOk) {
    return -1;
  }
  for (const EnumEntry* row = table; row && row->key; ++row)
    if (row->id == id) return id;
  return -1;
}

// Hands back the previous resolver so that a caller can put it back later.
DrawingDocumentResolver SetDrawingDocumentResolver(DrawingDocumentResolver resolver) {
  return g_resolver.exchange(resolver);
}

IDrawingDocument* GetDrawingDocument(CGlobal* owner) {
  // The pointer is loaded once, so the null test and the call use the same function even if
  // another thread swaps it in between.
  const DrawingDocumentResolver resolver = g_resolver.load();
  return resolver ? resolver(owner) : nullptr;
}

ObjectFontFunc SetObjectFontFunc(ObjectFontFunc func) { return g_fontFunc.exchange(func); }

// An installed function may return null for a code it has no font for; the built-in font then
// steps in. That font lives in thread-local storage, so the handle must not be freed, nor kept
// beyond the life of the calling thread.
HFONT GetObjectFont(CDrawContext* dc, int32_t sizeCode) {
  if (const ObjectFontFunc func = g_fontFunc.load()) {
    if (HFONT font = func(dc, sizeCode)) return font;
  }
  // One font per size code, made once per thread and never changed after.
  thread_local DrawFont fonts[16];
  thread_local bool made[16] = {};
  // Masking keeps the index within the 16 slots: 16 becomes 0 and -1 becomes 15.
  const int32_t code = sizeCode & 0xF;
  if (!made[code]) {
    fonts[code].height = FontHeightFromCode(code);
    made[code] = true;
  }
  return &fonts[code];
}

// The list must hold CDrawObject pointers exactly, because a cast from void* adjusts no address.
// Equal z-orders give 0, which lets a stable sort keep their existing order.
int CompareZOrder(const void* a, const void* b, void*) {
  const int32_t za = static_cast<const CDrawObject*>(a)->GetZOrder();
  const int32_t zb = static_cast<const CDrawObject*>(b)->GetZOrder();
  return za < zb ? -1 : za > zb ? 1 : 0;
}

// ---------------------------------------------------------------------------

CDrawObject::~CDrawObject() = default;

IRuntimeObject* CDrawObject::QueryKind(int32_t kind) {
  return kind == kKindDrawObject ? this : CZarqObject::QueryKind(kind);
}

void CDrawObject::SetSizeCode(int32_t code) noexcept {
  m_flags = (m_flags & ~kDrawSizeMask) | (static_cast<uint32_t>(code) & kDrawSizeMask);
}

// Does no range check: bits that do not fit the field are cut off, so 300 would be stored as 44.
// SetProperty checks the range before it calls this.
void CDrawObject::SetZOrder(int32_t z) noexcept {
  m_flags = (m_flags & ~kDrawZOrderMask) | ((static_cast<uint32_t>(z) << kDrawZOrderShift) & kDrawZOrderMask);
}

void CDrawObject::SetPageIndex(int32_t page) noexcept {
  m_flags = (m_flags & ~kDrawPageMask) | ((static_cast<uint32_t>(page) << kDrawPageShift) & kDrawPageMask);
}

uint32_t CDrawObject::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropDependents: {
      PtrArray& list = value.SetHeldList(this, id);
      if (IDrawingDocument* document = Document()) document->CollectDependents(*this, list);
      return kPropOk;
    }
    case kPropPositionZ:
      // For storage, a value equal to the default comes back empty. SetProperty takes an empty
      // value as "leave it alone", so a new object keeps its default on loading.
      if ((flags & kPropFlagStorage) && GetZOrder() == GetDefaultZOrder()) {
        value.Clear();
        return kPropOk;
      }
      value.SetInteger(GetZOrder());
      return kPropOk;
    case kPropPositionSize:
      if ((flags & kPropFlagStorage) && GetSizeCode() == kDefaultSymbolSizeCode) {
        value.Clear();
        return kPropOk;
      }
      value.SetEnumWithTable(GetSizeCode(), Enums::ObjectSize);
      value.SetBinding(this, id);
      return kPropOk;
    case kPropPositionPage: {
      IDrawingDocument* document = Document();
      const int32_t page = GetPageIndex();
      if (!document) {
        value.Clear();
        return kPropOk;
      }
      // This form refers to the page by its place in the page list, which need not equal the page
      // index. A page that is not available gives an empty value.
      if (flags & kPropFlagCountZero) {
        const PtrArray* pages = document->GetPageList();
        IRuntimeObject* object = document->GetPageObject(page);
        if (pages && object) value.InitListItem(pages, pages->Find(object), this, id);
        else value.Clear();
        return kPropOk;
      }
      const char* text = (flags & kPropFlagStorage) ? document->GetPageKey(page) : document->GetPageName(page);
      if (text) value.SetPooledText(text);
      else value.Clear();
      return kPropOk;
    }
    case kPropIsHidden:
      value.SetBool(IsHidden());
      return kPropOk;
    default: break;
  }
  return CZarqObject::GetProperty(id, value, flags);
}

uint32_t CDrawObject::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropDependents: return kPropNotHandled;
    case kPropPositionZ: {
      if (value.IsEmpty()) return kPropOk;
      int32_t z = 0;
      // The range is narrower than the eight bits of the field, which could hold 0 to 255.
      if (value.ToIntegerInRange(z, kZOrderMin, kZOrderMax) != kPropOk) return kPropWrongType;
      SetZOrder(z);
      return kPropOk;
    }
    case kPropPositionSize: {
      if (value.IsEmpty()) return kPropOk;
      const int32_t code = EnumValueIn(value, Enums::ObjectSize);
      if (code < 0) {
        int32_t n = -1;
        if (value.ToInteger(n) == kPropOk && n == 0) return kPropOk;  // 0 leaves the size
        return kPropWrongType;
      }
      // An unchanged size keeps the validity bits, so setting the same size again costs no new
      // layout.
      if (code != GetSizeCode()) {
        SetSizeCode(code);
        InvalidateGeometry();
      }
      return kPropOk;
    }
    case kPropPositionPage: {
      if (value.IsEmpty()) return kPropOk;
      IDrawingDocument* document = Document();
      const PropertyText name = value.ToText();
      const int32_t page = document ? document->FindPageIndex(name.GetOrEmpty()) : -1;
      // The upper limit protects the ten-bit field: index 1024 would otherwise be cut to 0 and put
      // the object on the first page. Without a document the lookup gives -1 and ends here too.
      if (page < 0 || page > kMaxPageIndex) return kPropNotFound;
      SetPageIndex(page);
      return kPropOk;
    }
    case kPropIsHidden:
      // Only the hidden bit changes. The page index stays, so an object shown again returns to the
      // page it was on.
      SetFlagBits(kDrawHidden, value.IsTrue());
      return kPropOk;
    default: break;
  }
  return CZarqObject::SetProperty(id, value, flags);
}

// The same calls read and write, so their order is the stored format and must not change.
void CDrawObject::Serialize(CObjectArchive& archive) {
  CZarqObject::Serialize(archive);
  uint32_t stored = m_flags & kDrawStoredMask;
  archive.TransferUInt32(stored);
  // Replaces the whole word, so selection and validity marks the object held before reading do not
  // survive.
  if (archive.IsReading()) m_flags = stored;
  archive.TransferInt32(m_bounds.left);
  archive.TransferInt32(m_bounds.top);
  archive.TransferInt32(m_bounds.right);
  archive.TransferInt32(m_bounds.bottom);
}

// Each edge is clamped on its own, so a rectangle pushed against the limit gets narrower. With
// right 5 below the maximum and dx 10, right advances 5 while left advances 10.
void CDrawObject::MoveBy(int32_t dx, int32_t dy) {
  // A move past the edge of the coordinate space stops there.
  m_bounds.left = ClampToInt32(int64_t{m_bounds.left} + dx);
  m_bounds.right = ClampToInt32(int64_t{m_bounds.right} + dx);
  m_bounds.top = ClampToInt32(int64_t{m_bounds.top} + dy);
  m_bounds.bottom = ClampToInt32(int64_t{m_bounds.bottom} + dy);
}

// The base has nothing to measure, so it simply declares bounds and text layout valid.
void CDrawObject::UpdateLayout(CDrawContext&) { m_flags |= kDrawGeometryValid; }
void CDrawObject::DrawBackground(CDrawContext&) {}
void CDrawObject::Draw(CDrawContext&) {}
void CDrawObject::SnapToGrid() {}
void CDrawObject::Transform(const CScaleTransform&) {}
int32_t CDrawObject::GetDefaultZOrder() const { return kDefaultZOrder; }

// Against a rectangle from 0 to 100 both ways, bounds 60 to 130 across and 10 to 60 down have
// their centre at (95, 35) and give kRectCentreInside. Starting at 80 instead, the centre is at
// 105 and the answer is kRectPartly.
int32_t CDrawObject::HitTestRect(const RECT& r) {
  const RECT& b = m_bounds;
  // Right and bottom edges are exclusive on both rectangles.
  if (b.right <= r.left || b.left >= r.right || b.bottom <= r.top || b.top >= r.bottom) return kRectOutside;
  if (b.left >= r.left && b.right <= r.right && b.top >= r.top && b.bottom <= r.bottom) return kRectWhollyInside;
  const int64_t cx = (static_cast<int64_t>(b.left) + b.right) / 2;
  const int64_t cy = (static_cast<int64_t>(b.top) + b.bottom) / 2;
  if (cx < r.left) return kRectPartly;
  if (cx < r.right && cy >= r.top && cy < r.bottom) return kRectCentreInside;
  return kRectPartly;
}

// The insets differ because right and bottom are exclusive. For a rectangle 0 to 100 the handle
// centres are 4 and 95, so squares reaching 4 each way cover 0 to 8 and 91 to 99, just inside both
// edges. Any other number, -1 included, gives the centre.
POINT CDrawObject::HandleOfRect(const RECT& r, int32_t handle) {
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) / 2);
  const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) / 2);
  // Bounds that stopped at the edge of the coordinate range keep their
  // handles inside it.
  const int32_t left = ClampToInt32(int64_t{r.left} + 4), top = ClampToInt32(int64_t{r.top} + 4);
  const int32_t right = ClampToInt32(int64_t{r.right} - 5), bottom = ClampToInt32(int64_t{r.bottom} - 5);
  switch (handle) {
    case 1: return {left, top};
    case 2: return {cx, top};
    case 3: return {right, top};
    case 4: return {right, cy};
    case 5: return {right, bottom};
    case 6: return {cx, bottom};
    case 7: return {left, bottom};
    case 8: return {left, cy};
    default: return {cx, cy};
  }
}

// The reach of 4 each way matches the drawn 9 x 9 squares. Where handles overlap on a small
// rectangle the lowest number wins: at width and height 10, the point (5, 5) is within reach of
// all eight and gives 1.
int32_t CDrawObject::HandleAtPoint(const RECT& r, int32_t x, int32_t y) {
  for (int32_t h = 1; h <= 8; ++h) {
    const POINT p = HandleOfRect(r, h);
    if (std::llabs(static_cast<int64_t>(x) - p.x) <= 4 && std::llabs(static_cast<int64_t>(y) - p.y) <= 4) return h;
  }
  return 0;
}

int32_t CDrawObject::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  const RECT& b = m_bounds;
  // The bounds are tested before the handles, so parts of a handle square that stick out of bounds
  // narrower than 9 do not respond.
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return kHitNone;
  if (!(flags & kHitHandles)) return kHitBody;
  const int32_t handle = HandleAtPoint(b, x, y);
  return handle ? handle : kHitBody;
}

int32_t CDrawObject::GetHandleCursor(int32_t handle, uint32_t flags) {
  if (!(flags & 1)) return 0;
  switch (handle) {
    case 1: case 5: return kCursorSizeNWSE;
    case 2: case 6: return kCursorSizeNS;
    case 3: case 7: return kCursorSizeNESW;
    case 4: case 8: return kCursorSizeWE;
    default: return 0;
  }
}

bool CDrawObject::GetHandlePoint(POINT& out, int32_t handle) {
  // The point is filled in even when the result is false; MoveTo depends on this for handle -1.
  out = HandleOfRect(m_bounds, handle);
  return handle >= 1 && handle <= 8;
}

void CDrawObject::GetHandleRect(CDrawContext&, int32_t, RECT&) {}
void CDrawObject::DragHandle(int32_t&, POINT, uint32_t) {}

void CDrawObject::DrawHandles(IDrawDevice& dc) {
  // The colour is whatever the device holds at the moment, which is why DrawSelection sets it
  // first.
  const COLORREF colour = dc.GetBkColor();
  for (int32_t h = 1; h <= 8; ++h) {
    const POINT p = HandleOfRect(m_bounds, h);
    dc.FillSolidRect(HandleRect(RECT{p.x, p.y, p.x, p.y}), colour);
  }
}

void CDrawObject::DrawSelection(IDrawDevice& dc) {
  // The background colour is not restored afterwards, so later drawing on this device must set its
  // own.
  dc.SetBkColor(0x800000);
  DrawHandles(dc);
}

int32_t CDrawObject::HitTestLinkTarget(void*, POINT&) { return 0; }
int32_t CDrawObject::OnLinkDrag(int32_t step, void*) { return step; }
int32_t CDrawObject::Settle(const PtrArray&) { return 0; }
int32_t CDrawObject::SettleFlags(uint32_t) { return 0; }
void CDrawObject::BuildContextMenu(IObjectMenu&) {}
void CDrawObject::GetToolTipText(TextBuffer&, void*, int32_t, int32_t) {}
// The argument is ignored and the page bits stay as they are; SetPageIndex is what writes them.
int32_t CDrawObject::SetPage(int32_t) { return 1; }
CDrawObject* CDrawObject::FindDuplicateOnPage(int32_t) { return nullptr; }

// Goes through the virtual GetHandlePoint and MoveBy, so a derived class decides what its anchor
// is and what moves along. With the base anchor, bounds (0, 0, 100, 50) have it at (50, 25), and
// MoveTo(60, 25) moves by (10, 0).
void CDrawObject::MoveTo(int32_t x, int32_t y) {
  POINT anchor{};
  GetHandlePoint(anchor, -1);
  MoveBy(CoordinateDelta(x, anchor.x), CoordinateDelta(y, anchor.y));
}

// Leaves the text layout bit alone, so a text already measured can be kept; InvalidateLayout
// clears both bits.
void CDrawObject::InvalidateBounds(CDrawContext& dc) {
  m_flags &= ~kDrawBoundsValid;
  UpdateLayout(dc);
}

void CDrawObject::InvalidateLayout(CDrawContext& dc) {
  m_flags &= ~kDrawGeometryValid;
  UpdateLayout(dc);
}

void CDrawObject::InvalidateArea() {
  if (IDrawingDocument* document = Document())
    document->InvalidateRect(InflateRectBy20(m_bounds));
}

void CDrawObject::UpdateLayoutNow() {
  // Cleared before the document is looked up, so that without a view the object is still marked
  // for layout at the next drawing.
  m_flags &= ~kDrawGeometryValid;
  IDrawingDocument* document = Document();
  CDrawContext dc;
  if (document && document->BeginLayoutContext(dc)) UpdateLayout(dc);
}

void CDrawObject::RedrawAfterChange() {
  // Must be copied before UpdateLayoutNow, which may overwrite the bounds; otherwise the area the
  // object has left would not be repainted.
  const RECT old = m_bounds;
  UpdateLayoutNow();
  IDrawingDocument* document = Document();
  if (!document) return;
  RECT area = m_bounds;
  // Empty old bounds are left out, since the (0, 0, 0, 0) of a new object would stretch the
  // redrawn area to the origin.
  if (old.right > old.left && old.bottom > old.top) {
    area.left = std::min(area.left, old.left);
    area.top = std::min(area.top, old.top);
    area.right = std::max(area.right, old.right);
    area.bottom = std::max(area.bottom, old.bottom);
  }
  document->InvalidateRect(area);
}

const char* CDrawObject::GetPageName() {
  IDrawingDocument* document = Document();
  return document ? document->GetPageName(GetPageIndex()) : nullptr;
}

const char* CDrawObject::GetPageNameForStorage(uint32_t flags) {
  if ((flags & kPropFlagStorage) || IsHidden()) return nullptr;
  return GetPageName();
}

void CDrawObject::DrawPlain(CDrawContext& dc) {
  const uint32_t saved = m_flags & kDrawClassBit;
  m_flags &= ~kDrawClassBit;
  Draw(dc);
  // Puts back bit 29 alone, so other flags that Draw changed, such as the validity bits, keep
  // their new state.
  m_flags = (m_flags & ~kDrawClassBit) | saved;
}

// The list holds untyped pointers, so null entries and other types are skipped before the cast.
// Links are invalidated even when their size code was already the same.
void CDrawObject::ApplySizeToPedigreeLinks(int32_t sizeCode) {
  for (void* item : BackReferences()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || object->GetTypeCode() != kTypePedigreeLink) continue;
    auto* link = static_cast<CDrawObject*>(object->QueryKind(kKindDrawObject));
    if (!link) continue;
    link->SetSizeCode(sizeCode);
    link->InvalidateGeometry();
  }
}

// ---------------------------------------------------------------------------

IRuntimeObject* CNodeObject::QueryKind(int32_t kind) {
  return kind == kKindNodeObject ? this : CDrawObject::QueryKind(kind);
}

uint32_t CNodeObject::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropPosition: value.SetPoint(m_position.x, m_position.y); return kPropOk;
    case kPropPositionX: value.SetInteger(m_position.x); return kPropOk;
    case kPropPositionY: value.SetYCoordinate(m_position.y); return kPropOk;
    default: return CDrawObject::GetProperty(id, value, flags);
  }
}

namespace {

// A y read from outside (growing upwards) to the stored form; the sign is
// applied the same way as on reading.
bool ToStoredY(int64_t external, int32_t& out) {
  // The product is formed in 64 bits because turning the sign of the smallest 32-bit value gives
  // 2147483648, which does not fit and is refused.
  const int64_t v = external * GetYSign();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// Position writes become moves, never plain assignments, so the bounds and whatever a derived
// class carries shift along: x from 30 to 100 is a move by 70.
uint32_t CNodeObject::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropPosition: {
      if (value.IsEmpty()) return kPropOk;
      POINT p{};
      int32_t y = 0;
      if (value.IsKind(kPvPoint)) {
        p = {value.GetWord1(), value.GetWord2()};
      } else if (value.ToPair(p) != kPropOk) {
        return kPropWrongType;
      }
      if (!ToStoredY(p.y, y)) return kPropWrongType;
      MoveBy(CoordinateDelta(p.x, m_position.x), CoordinateDelta(y, m_position.y));
      // The marks are added to the existing scratch bits. The separate X and Y properties set one
      // each, so a half-read position can be told from a complete one.
      SetScratch(GetScratch() | kScratchXRead | kScratchYRead);
      return kPropOk;
    }
    case kPropPositionX: {
      int32_t x = 0;
      const uint32_t r = value.ToInteger(x);
      // No value counts as success but leaves both the position and the read mark untouched; other
      // failures go back to the caller as they are.
      if (r == kPropNoValue) return kPropOk;
      if (r != kPropOk) return r;
      // The distance itself is clamped: from -10 to 2147483647 it would be 2147483657, so the move
      // stops 10 short of the target.
      MoveBy(CoordinateDelta(x, m_position.x), 0);
      SetScratch(GetScratch() | kScratchXRead);
      return kPropOk;
    }
    case kPropPositionY: {
      int32_t n = 0, y = 0;
      const uint32_t r = value.ToInteger(n);
      if (r == kPropNoValue) return kPropOk;
      if (r != kPropOk) return r;
      if (!ToStoredY(n, y)) return kPropWrongType;
      MoveBy(0, CoordinateDelta(y, m_position.y));
      SetScratch(GetScratch() | kScratchYRead);
      return kPropOk;
    }
    default: return CDrawObject::SetProperty(id, value, flags);
  }
}

// Position and bounds are stored separately and neither is derived from the other on reading.
void CNodeObject::Serialize(CObjectArchive& archive) {
  CDrawObject::Serialize(archive);
  archive.TransferInt32(m_position.x);
  archive.TransferInt32(m_position.y);
}

// The position takes the same distance as the bounds, so their offset holds except where one of
// them is stopped at the limit.
void CNodeObject::MoveBy(int32_t dx, int32_t dy) {
  CDrawObject::MoveBy(dx, dy);
  m_position.x = ClampToInt32(int64_t{m_position.x} + dx);
  m_position.y = ClampToInt32(int64_t{m_position.y} + dy);
}

void CNodeObject::SnapToGrid() {
  // The position is what lands on the grid, not the edges of the bounds. Both distances are worked
  // out before the single move, so the object shifts as a whole.
  MoveBy(CoordinateDelta(SnapToGridStep(m_position.x), m_position.x),
         CoordinateDelta(SnapToGridStep(m_position.y), m_position.y));
}

// Only the position is scaled; the bounds follow without changing size. A position mapped from
// (100, 50) to (200, 100) moves the object by (100, 50), and bounds 40 wide stay 40 wide.
void CNodeObject::Transform(const CScaleTransform& scale) {
  const POINT p = scale.ScalePoint(m_position.x, m_position.y);
  MoveBy(CoordinateDelta(p.x, m_position.x), CoordinateDelta(p.y, m_position.y));
}
