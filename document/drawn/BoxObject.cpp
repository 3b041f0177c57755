/*
 * Keeps a diagram box: its rectangle, packed texts, picture, colours and border, with drawing, hit
 * tests, resizing, properties and storage. The corners stay as given in m_position, m_right and
 * m_bottom, while m_bounds holds them sorted. Wrapped text lives in m_layout and is built late:
 * changes call InvalidateText, and LayoutText runs from UpdateLayout or Draw while
 * kDrawLayoutValid is clear. Hit tests and the measuring properties read m_layout as it stands, so
 * they depend on one of those two having run first.
 */
#include "document/drawn/BoxObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/base/DocumentServices.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "objects/lines/ColorValue.h"

namespace {

BoxPictureHooks g_pictureHooks;
// Switched off, it makes UpdateLayout skip the text on this thread, while the bounds are still
// refreshed. Draw does not look at it and lays out text it is about to paint.
thread_local bool t_layoutSwitch = true;

// A box read from a file may stand anywhere in the coordinate range: sums
// over its corners are worked out in 64 bits and stop at the edge.
int32_t Shift(int32_t v, int64_t by) { return ClampToInt32(int64_t{v} + by); }

void SetEnumValue(PropertyValue& value, int32_t index, const EnumEntry* table, IRuntimeObject* owner, int32_t id) {
  value.SetEnumWithTable(index, table);
  value.SetBinding(owner, id);
}

}  // namespace

BoxPictureHooks SetBoxPictureHooks(BoxPictureHooks hooks) {
  const BoxPictureHooks previous = g_pictureHooks;
  g_pictureHooks = hooks;
  return previous;
}

bool SetBoxLayoutSwitch(bool on) {
  const bool previous = t_layoutSwitch;
  t_layoutSwitch = on;
  return previous;
}

CBoxObject::CBoxObject(Style style) {
  m_padding = kBoxDefaultPadding;
  m_textColor = kColorExplicitBlack;
  if (style == kStyleSocialEntity) {
    SetRect({0, 0, 160, 140});
    // Colours have red in the lowest byte: 0xDCC6FF is a pink fill, and 0xFFC8C8 below is a light
    // blue one with a dark blue border.
    m_fillColor = 0xDCC6FF;
    m_borderColor = kColorExplicitBlack;
  } else {
    SetRect({0, 0, 160, 40});
    m_fillColor = 0xFFC8C8;
    m_borderColor = 0x800000;
  }
  SetZOrder(kDefaultZOrder);
}

CBoxObject::~CBoxObject() = default;

IRuntimeObject* CBoxObject::QueryKind(int32_t kind) {
  return kind == kKindBoxObject ? this : CNodeObject::QueryKind(kind);
}

// Item 0 of m_texts is the box's text and item 1 its comment. The properties and the data level
// use the same two positions.
const char* CBoxObject::GetText() const { return GetItem(m_texts, 0); }
const char* CBoxObject::GetComment() const { return GetItem(m_texts, 1); }

void CBoxObject::SetText(const char* packed) {
  SetItem(m_texts, 0, packed ? packed : "");
  InvalidateText();
}

// The corners are stored in the order given, even when right lies left of left, and only m_bounds
// is sorted. InnerRect finds no room in such a reversed rectangle. The text must be invalidated
// because a new width changes where its lines break.
void CBoxObject::SetRect(const RECT& r) {
  m_position = {r.left, r.top};
  m_right = r.right;
  m_bottom = r.bottom;
  m_bounds = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
  InvalidateText();
}

// x is the middle and y the top edge. Halving drops the odd pixel: a width of 101 runs from x - 50
// to x + 50. The padding may be set after SetRect because the text is laid out later, with the
// padding then in force.
void CBoxObject::SetRectCentredTop(int32_t x, int32_t y, int32_t w, int32_t h) {
  SetRect({Shift(x, -(w / 2)), y, Shift(x, w / 2), Shift(y, h)});
  m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxAlignVMask) | kBoxAlignTop);
  m_padding = 0;
}

void CBoxObject::SetRectCentredBottom(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Here y is the bottom edge. The height is widened before it is negated, since the lowest 32-bit
  // value has no positive counterpart in 32 bits.
  SetRect({Shift(x, -(w / 2)), Shift(y, -int64_t{h}), Shift(x, w / 2), y});
  m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxAlignVMask) | kBoxAlignBottom);
  m_padding = 15;
}

void CBoxObject::SetRectLeftMiddle(int32_t x, int32_t y, int32_t w, int32_t h) {
  SetRect({x, Shift(y, -(h / 2)), Shift(x, w), Shift(y, h / 2)});
  m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxAlignHMask) | kBoxAlignLeft);
  m_padding = 0;
}

void CBoxObject::SetRectTopLeft(int32_t x, int32_t y, int32_t right, int32_t bottom) {
  SetRect({x, y, right, bottom});
  m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxAlignVMask) | kBoxAlignTop);
  m_padding = 0;
}

// A box of 160 x 40 with padding 10 leaves 140 x 20; at a height of 20 nothing is left and the
// answer is false. The rectangle is filled in either way, and the slack property uses it without
// asking for the result.
bool CBoxObject::InnerRect(RECT& out) const {
  out = {Shift(m_position.x, m_padding), Shift(m_position.y, m_padding), Shift(m_right, -int64_t{m_padding}),
         Shift(m_bottom, -int64_t{m_padding})};
  return out.right > out.left && out.bottom > out.top;
}

uint32_t CBoxObject::GetTextFormat() const noexcept {
  // Right is tested before left, and with neither bit set the third format word applies. The
  // vertical choice works alike: bottom wins over top, and neither means centred.
  uint32_t format = (m_textFlags & kBoxAlignRight) ? 0x1040000u : (m_textFlags & kBoxAlignLeft) ? 0x40000u : 0x2040000u;
  if (m_textFlags & kBoxAlignBottom) format |= kTextBottom;
  else if (!(m_textFlags & kBoxAlignTop)) format |= kTextVCenter;
  return format;
}

bool CBoxObject::TextRect(RECT& out) const {
  RECT inner;
  if (!InnerRect(inner)) {
    out = {0, 0, 0, 0};
    return false;
  }
  return GetTextLayoutRectIn(out, m_layout, inner, GetTextFormat());
}

void CBoxObject::LayoutText(IDrawDevice& dc) {
  // The flag is set before anything is known about the text, so a box with no text or no room
  // counts as laid out and is not tried again on every update. The old layout is freed in that
  // case, or its size would still be measured.
  m_flags |= kDrawLayoutValid;
  RECT inner;
  const char* text = GetText();
  if (IsPackedTextEmpty(text) || !InnerRect(inner)) {
    m_layout.Free();
    return;
  }
  ScopedFont font(dc, GetObjectFont(nullptr, GetSizeCode()));
  // Lines break at the inner width, which is why a change of rectangle or padding makes this
  // layout stale.
  BuildTextLayoutPacked(dc, m_layout, text, inner.right - inner.left, kTextLayoutMultiLine | kTextLayoutBreakForward);
}

void CBoxObject::UpdateLayout(CDrawContext& dc) {
  // Without a device the text cannot be measured, so its flag stays clear and a later call or Draw
  // does the work. The bounds need no device and are settled below in any case.
  if (t_layoutSwitch && !(m_flags & kDrawLayoutValid) && dc.Device()) LayoutText(*dc.Device());
  if (!(m_flags & kDrawBoundsValid)) {
    const RECT r = GetRect();
    m_bounds = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
    m_flags |= kDrawBoundsValid;
  }
}

void CBoxObject::MoveBy(int32_t dx, int32_t dy) {
  // The right and bottom edges belong to this class and have to follow the base's move, or the box
  // would change size. The inner width stays the same, so the text needs no new layout.
  CNodeObject::MoveBy(dx, dy);
  m_right = ClampToInt32(int64_t{m_right} + dx);
  m_bottom = ClampToInt32(int64_t{m_bottom} + dy);
}

void CBoxObject::Draw(CDrawContext& context) {
  IDrawDevice* device = context.Device();
  if (!device) return;
  IDrawDevice& dc = *device;
  const RECT box = GetRect();
  RECT inner{};
  const bool hasInner = InnerRect(inner);
  const bool outline = GetOutline();
  // 1. Fill (an outlined box uses its fill colour for the text's outline).
  if (!outline && !IsTransparentColor(m_fillColor)) FillRectColor(dc, box, m_fillColor);
  // 2. Picture, or the red cross of one that cannot be drawn.
  if (IRuntimeObject* picture = GetPrimaryPicture() ? GetPrimaryPicture() : GetFirstPicture()) {
    // A missing hook, a box without inner room and a hook that fails all count as not drawn. The
    // cross then spans the whole box, not just the inner rectangle.
    const bool drawn = g_pictureHooks.draw && hasInner && g_pictureHooks.draw(picture, context, inner);
    if (!drawn) {
      ScopedPen pen(dc, GetCachedPen(0x0000FF, 1));
      dc.MoveTo(box.left, box.top);
      dc.LineTo(box.right, box.bottom);
      dc.MoveTo(box.right, box.top);
      dc.LineTo(box.left, box.bottom);
    }
    if (IsSelected()) {
      const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(box.left) + box.right) / 2);
      const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(box.top) + box.bottom) / 2);
      // The mark is 9 pixels square, from 4 before the centre to 4 after it. HitTestPoint accepts
      // a click in the same range when the picture hook gives no answer.
      dc.FillSolidRect(RECT{Shift(cx, -4), Shift(cy, -4), Shift(cx, 5), Shift(cy, 5)}, 0x800000);
    }
  }
  // 3. Border.
  if (!IsTransparentColor(m_borderColor)) {
    ScopedPen pen(dc, GetPenForStyle(m_borderColor, BorderSizeCode()));
    // Rectangle also fills with the current brush, so the null brush is what keeps the fill and
    // the picture visible inside the border.
    ScopedBrush brush(dc, GetStockObjects().nullBrush);
    dc.Rectangle(box);
  }
  // 4. Text.
  const char* text = GetText();
  if (!IsPackedTextEmpty(text) && hasInner) {
    ScopedFont font(dc, GetObjectFont(&context, GetSizeCode()));
    if (!(m_flags & kDrawLayoutValid)) LayoutText(dc);
    const int32_t previousMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF previousColour = dc.SetTextColor(m_textColor & kColorMask);
    // Painting and measuring both use the inner rectangle and the same format word, so TextRect
    // finds the text where it is drawn here.
    DrawTextLayout(dc, m_layout, inner, GetTextFormat(), outline ? m_fillColor : kColorTransparent);
    dc.SetTextColor(previousColour);
    dc.SetBkMode(previousMode);
    const int32_t height = PackedSizeHeight(GetTextLayoutSize(m_layout));
    // The heights are compared in 64 bits, as the box may span the whole coordinate range. Printed
    // output never gets the mark.
    if (height > int64_t{inner.bottom} - inner.top && !context.IsPrinting()) {
      // The text does not fit: a red mark under the inner rectangle.
      const int64_t quarter = (int64_t{inner.right} - inner.left) / 4;
      const int32_t y = Shift(inner.bottom, 1);
      const int32_t from = Shift(inner.left, quarter), to = Shift(inner.right, -quarter);
      ScopedPen pen(dc, GetCachedPen(0x0000FF, 1));
      dc.MoveTo(from, y);
      dc.LineTo(to, y);
      // The line covers the middle half: an inner rectangle from 0 to 100 is marked from 25 to 75.
      // The small upright ends need a quarter of at least 6, so an inner width of 24 or more.
      if (quarter > 5) {
        dc.MoveTo(from, Shift(y, -3));
        dc.LineTo(from, Shift(y, 1));
        dc.MoveTo(to, Shift(y, -3));
        dc.LineTo(to, Shift(y, 1));
      }
    }
  }
  // 5. Link-target highlight.
  if (m_flags & kDrawLinkHighlight) {
    dc.SetBkColor(0x0000FF);
    DrawHandles(dc);
  }
}

int32_t CBoxObject::HitTestRect(const RECT& rect) {
  RECT inner{};
  RECT target{};
  // With a picture the inner rectangle has to be enclosed, otherwise the laid-out text does. A
  // selection frame can therefore take a wide box by its short text without surrounding the
  // border.
  const bool hasTarget = HasPicture() ? InnerRect(target) : (TextRect(target) && InnerRect(inner));
  if (hasTarget && target.right > target.left && target.left >= rect.left && target.right <= rect.right &&
      target.top >= rect.top && target.bottom <= rect.bottom)
    return kRectCentreInside;
  const int32_t base = CDrawObject::HitTestRect(rect);
  // The base judges the box as a whole, so its centre-inside answer is lowered to partly: only an
  // enclosed picture area or text earns the full one here.
  return base == kRectCentreInside ? kRectPartly : base;
}

int32_t CBoxObject::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  const int32_t base = CDrawObject::HitTestPoint(x, y, flags);
  // Only a plain body hit is refined below. Every other answer of the base class, a miss included,
  // goes back unchanged.
  if (base != kHitBody) return base;
  const RECT box = GetRect();
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(box.left) + box.right) / 2);
  const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(box.top) + box.bottom) / 2);
  if (IRuntimeObject* picture = GetPrimaryPicture() ? GetPrimaryPicture() : GetFirstPicture()) {
    RECT inner{};
    InnerRect(inner);
    const int32_t hit = g_pictureHooks.hitTest ? g_pictureHooks.hitTest(picture, inner, x, y) : -1;
    // A negative answer, or no hook, means the picture cannot tell. The centre mark is then tried,
    // and after it the border and text tests used for boxes without a picture. Zero is a weak hit
    // and a positive number a full one.
    if (hit >= 0) return hit ? kHitBody : kHitWeak;
    if (std::llabs(static_cast<int64_t>(x) - cx) <= 4 && std::llabs(static_cast<int64_t>(y) - cy) <= 4)
      return kHitBody;
  }
  RECT text{};
  const bool inText = TextRect(text) && x >= text.left && x < text.right && y >= text.top && y < text.bottom;
  const int64_t area = (static_cast<int64_t>(box.right) - box.left) * (static_cast<int64_t>(box.bottom) - box.top);
  // A small box has too little border to aim at, so a click beside its text still counts, but only
  // weakly.
  if (area < kBoxSmallArea) return inText ? kHitBody : kHitWeak;
  // The band is five pixels deep on each side. In a box from 0 to 160 it takes x from 0 to 4 and
  // from 155 to 159, since the right edge itself lies outside.
  const bool nearBorder = int64_t{x} - box.left <= 4 || int64_t{box.right} - 1 - x <= 4 ||
                          int64_t{y} - box.top <= 4 || int64_t{box.bottom} - 1 - y <= 4;
  if (nearBorder || inText) return kHitBody;
  return kHitNone;  // the interior of a large box lets clicks through
}

bool CBoxObject::GetHandlePoint(POINT& out, int32_t handle) {
  // Handle -1 stands for the centre, worked out in 64 bits because the sum of two far edges may
  // not fit in 32.
  if (handle == -1) {
    const RECT box = GetRect();
    out = {static_cast<int32_t>((static_cast<int64_t>(box.left) + box.right) / 2),
           static_cast<int32_t>((static_cast<int64_t>(box.top) + box.bottom) / 2)};
    return true;
  }
  return CDrawObject::GetHandlePoint(out, handle);
}

void CBoxObject::DragHandle(int32_t& handle, POINT p, uint32_t) {
  if (handle < 1 || handle > 8) return;
  RECT r = GetRect();
  // Handles run clockwise from the top left corner: 1 top left, 2 top, 3 top right, 4 right, and
  // so on to 8 on the left. A corner moves two edges, a side handle one.
  const bool moveLeft = handle == 1 || handle == 7 || handle == 8;
  const bool moveRight = handle == 3 || handle == 4 || handle == 5;
  const bool moveTop = handle == 1 || handle == 2 || handle == 3;
  const bool moveBottom = handle == 5 || handle == 6 || handle == 7;
  bool swapX = false, swapY = false;
  if (moveLeft) {
    if (p.x > r.right) { r.left = r.right; r.right = p.x; swapX = true; }
    else r.left = p.x;
  } else if (moveRight) {
    // Dragging past the fixed edge turns the box over and keeps left below right. With edges 100
    // and 200, pulling the right one to 60 gives 60 to 100, and the left edge is now the moving
    // one.
    if (p.x < r.left) { r.right = r.left; r.left = p.x; swapX = true; }
    else r.right = p.x;
  }
  if (moveTop) {
    if (p.y > r.bottom) { r.top = r.bottom; r.bottom = p.y; swapY = true; }
    else r.top = p.y;
  } else if (moveBottom) {
    if (p.y < r.top) { r.bottom = r.top; r.top = p.y; swapY = true; }
    else r.bottom = p.y;
  }
  // The moving edge (after any swap) keeps the minimum size from the fixed one.
  const bool leftMoves = moveLeft != swapX && (moveLeft || moveRight);
  const bool topMoves = moveTop != swapY && (moveTop || moveBottom);
  // The edge that stays put must not shift when the minimum is applied, so the correction goes to
  // whichever edge the pointer holds after a swap.
  if ((moveLeft || moveRight) && int64_t{r.right} - r.left < kBoxMinimumSize) {
    if (leftMoves) r.left = Shift(r.right, -kBoxMinimumSize);
    else r.right = Shift(r.left, kBoxMinimumSize);
  }
  if ((moveTop || moveBottom) && int64_t{r.bottom} - r.top < kBoxMinimumSize) {
    if (topMoves) r.top = Shift(r.bottom, -kBoxMinimumSize);
    else r.bottom = Shift(r.top, kBoxMinimumSize);
  }
  // Each table gives the handle on the opposite side. Handle 1 pulled past both fixed edges
  // becomes 3 and then 5. The caller's handle is updated, so the next drag step continues with the
  // corner now under the pointer.
  static constexpr int32_t kMirrorX[9] = {0, 3, 2, 1, 8, 7, 6, 5, 4};
  static constexpr int32_t kMirrorY[9] = {0, 7, 6, 5, 4, 3, 2, 1, 8};
  if (swapX) handle = kMirrorX[handle];
  if (swapY) handle = kMirrorY[handle];
  SetRect(r);
  m_flags |= kDrawBoundsValid;
  if (handle > 0) InvalidateText();
}

void CBoxObject::BuildContextMenu(IObjectMenu& menu) { menu.AddViewMenuPart(kMenuPartBox); }

void CBoxObject::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  const char* comment = GetComment();
  if (!IsPackedTextEmpty(comment)) AppendPacked(packedOut, comment);
}

void CBoxObject::FitToText(IDrawDevice& dc) {
  ScopedFont font(dc, GetObjectFont(nullptr, GetSizeCode()));
  TextBuffer layout;
  // The text is measured in a layout of its own with a very wide limit, so in practice only its
  // own line ends break it. m_layout is left alone and becomes stale through SetRect.
  BuildTextLayoutPacked(dc, layout, GetText(), 0x7FFF, kTextLayoutMultiLine);
  const uint64_t size = GetTextLayoutSize(layout);
  // The top left corner stays. A text of 100 x 30 with padding 10 gives a box of 124 x 50, which
  // leaves 4 spare pixels in the inner width.
  SetRect({m_position.x, m_position.y, Shift(m_position.x, int64_t{PackedSizeWidth(size)} + 2 * m_padding + 4),
           Shift(m_position.y, int64_t{PackedSizeHeight(size)} + 2 * m_padding)});
}

void CBoxObject::FitToPicture() {
  IRuntimeObject* picture = GetPrimaryPicture() ? GetPrimaryPicture() : GetFirstPicture();
  int32_t pw = 0, ph = 0;
  RECT inner{};
  // Sizes of zero or less must be turned away here, as both are divisors below.
  if (!picture || !g_pictureHooks.size || !g_pictureHooks.size(picture, pw, ph) || pw <= 0 || ph <= 0) return;
  if (!InnerRect(inner)) return;
  // The shorter inner side is kept and the other follows the picture's proportions. A picture of
  // 200 x 100 in an inner area of 80 x 120 gets a height of 40, plus the padding twice.
  const int64_t iw = int64_t{inner.right} - inner.left, ih = int64_t{inner.bottom} - inner.top;
  RECT r = GetRect();
  if (iw <= ih) {  // the width stays, the height follows the picture
    r.bottom = Shift(r.top, 2LL * m_padding + std::llround(static_cast<double>(iw) * ph / pw));
  } else {
    r.right = Shift(r.left, 2LL * m_padding + std::llround(static_cast<double>(ih) * pw / ph));
  }
  SetRect(r);
}

void CBoxObject::StyleAsPlainText() {
  m_padding = 0;
  m_borderColor = kColorTransparent;
  m_fillColor = 0xFFFFFF;
  // With the outline on, Draw leaves the box unfilled and uses the white fill colour around the
  // letters instead, so the text stays readable over lines behind it.
  m_outline = 1;
  SetZOrder(165);
  InvalidateText();
}

void CBoxObject::StyleWithBorder() {
  m_borderColor = kColorExplicitBlack;
  m_borderPattern = 2;
  m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxBorderWidthMask) | 3);
}

void CBoxObject::SetColours(uint32_t fill, uint32_t border) {
  m_fillColor = fill;
  m_borderColor = border;
  // This replaces the whole byte, alignment included, and not just the border width. 0x53 holds
  // width 3 in the low bits, 1 as the horizontal and 1 as the vertical value.
  m_textFlags = 0x53;
}

void CBoxObject::StyleAsPictureBox(IRuntimeObject* picture) {
  StyleAsPlainText();
  // The plain text style has just set the padding to 0, so the picture gets the full 100 x 100.
  // Without a picture the box still takes this size.
  SetRect({m_position.x, m_position.y, Shift(m_position.x, 100), Shift(m_position.y, 100)});
  if (picture) AddPrimaryPicture(picture);
}

int32_t CBoxObject::TextWidth(IDrawDevice& dc, const char* packed) {
  ScopedFont font(dc, GetObjectFont(nullptr, GetSizeCode()));
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  // A text the device cannot measure is no width, never a negative one.
  return std::max<int32_t>(0, dc.GetTextExtent(wide.c_str(), static_cast<int32_t>(wide.size())).cx);
}

void CBoxObject::StyleAsLegendTitle(IDrawDevice& dc, uint32_t messageId, bool widen) {
  // Message 0 leaves the frame untitled.
  const char* title = messageId ? GetMessageText(messageId) : nullptr;
  TextBuffer text;
  AppendPackedUtf8(text, title ? title : "");
  SetText(GetPacked(text));
  m_fillColor = 0xE0FFFF;
  m_borderColor = kColorExplicitBlack;
  m_textFlags = 0x43;
  m_padding = 10;
  // The low twelve bits are replaced together, with the size in the lowest four and the z-order
  // above them: 40 * 16 + 11 is 0x28B.
  m_flags = (m_flags & ~0xFFFu) | 0x28B;  // size 11, z-order 40
  if (widen) {
    const int32_t least = TextWidth(dc, GetText()) + 40;
    // The box only grows, and only to the right. A title 150 wide needs 190, so a box of 160 is
    // widened and one of 200 is left as it is.
    if (int64_t{m_right} - m_position.x < least) SetRect({m_position.x, m_position.y, Shift(m_position.x, least), m_bottom});
  }
}

void CBoxObject::SetTextNoColours(const char* packed) {
  SetText(packed);
  m_fillColor = kColorTransparent;
  m_borderColor = kColorTransparent;
}

int32_t CBoxObject::MakeCountLabel(IDrawDevice& dc, int32_t x, int32_t y, int32_t h, const char* utf8, int32_t count) {
  // A count of zero or less is left out, and the label is then the bare text.
  const std::string text = count > 0 ? std::to_string(count) + " " + (utf8 ? utf8 : "") : std::string(utf8 ? utf8 : "");
  TextBuffer packed;
  AppendPackedUtf8(packed, text.c_str());
  SetText(GetPacked(packed));
  // The text itself stays visible: only its box is see-through.
  m_fillColor = kColorTransparent;
  m_borderColor = kColorTransparent;
  SetRectLeftMiddle(x, y, TextWidth(dc, GetText()) + 10, h);
  // The right edge lets the caller place something after the label. At x 20 a text 50 wide ends at
  // 80, with the 10 spare pixels included.
  return m_right;
}

uint32_t CBoxObject::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropBoxText: value.SetTextItem(m_texts, 0); return kPropOk;
    case kPropComment:
    case kPropBoxComment: value.SetTextItem(m_texts, 1); return kPropOk;
    case kPropBoxTextDisplay: {
      // The display text, the dimension and the slack come from the last layout. Nothing is laid
      // out here, so after a change they hold the old values until UpdateLayout or Draw has run.
      TextBuffer lines;
      TextLayoutToText(lines, m_layout);
      if (lines.GetLength() <= 2) {
        value.Clear();
        return kPropOk;
      }
      TextBuffer packed;
      AppendPackedWide(packed, reinterpret_cast<const char16_t*>(lines.GetData()));
      value.SetHeldText(packed);
      return kPropOk;
    }
    case kPropBoxTextDimension: {
      const uint64_t size = GetTextLayoutSize(m_layout);
      value.SetDimension(PackedSizeWidth(size), PackedSizeHeight(size));
      return kPropOk;
    }
    case kPropBoxSlack: {
      RECT inner{};
      InnerRect(inner);
      // The slack turns negative when the text is too tall: 20 pixels of room and 30 of text give
      // -10, the state Draw marks in red.
      value.SetInteger((inner.bottom - inner.top) - PackedSizeHeight(GetTextLayoutSize(m_layout)));
      return kPropOk;
    }
    case kPropBoxWidth: value.SetInteger(CoordinateDelta(m_right, m_position.x)); return kPropOk;
    case kPropBoxHeight: value.SetInteger(CoordinateDelta(m_bottom, m_position.y)); return kPropOk;
    case kPropBoxTextColor: value.SetColor(m_textColor); return kPropOk;
    case kPropBoxFillColor: value.SetColor(m_fillColor); return kPropOk;
    case kPropBoxBorderColor: value.SetColor(m_borderColor); return kPropOk;
    case kPropBoxDrawOutline: value.SetBool(GetOutline()); return kPropOk;
    case kPropBoxPadding: value.SetInteger(m_padding); return kPropOk;
    case kPropBoxAlignH:
      SetEnumValue(value, (m_textFlags & kBoxAlignHMask) >> 4, Enums::TextAlignmentHorizontal, this, id);
      return kPropOk;
    case kPropBoxAlignV:
      SetEnumValue(value, (m_textFlags & kBoxAlignVMask) >> 6, Enums::TextAlignmentVertical, this, id);
      return kPropOk;
    case kPropBoxBorderPattern: SetEnumValue(value, m_borderPattern, Enums::PatternLine, this, id); return kPropOk;
    case kPropBoxBorderWidth:
      SetEnumValue(value, m_textFlags & kBoxBorderWidthMask, Enums::ObjectSize, this, id);
      return kPropOk;
    case kPropName: {
      IPropertyCatalogue* catalogue = GetPropertyCatalogue();
      const char* name = catalogue ? catalogue->GetCollectionName(GetTypeCode()) : "";
      value.SetPooledText(std::string_view(name ? name : ""));
      return kPropOk;
    }
    case kPropDataLevel: {
      int32_t level = 0;
      for (int32_t i = 0; i < 2; ++i) level += IsPackedTextEmpty(GetItem(m_texts, i)) ? 0 : 1;
      value.SetInteger(level);
      return kPropOk;
    }
    default: break;
  }
  // Fourteen consecutive ids map onto the items of the class's text properties. SetProperty uses
  // the same range, so the two have to change together.
  if (id >= kPropBoxClassTexts && id < kPropBoxClassTexts + 14) {
    value.SetTextItem(GetTextProperties(), id - kPropBoxClassTexts);
    return kPropOk;
  }
  return CNodeObject::GetProperty(id, value, flags);
}

uint32_t CBoxObject::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropBoxText:
      SetText(value.ToText().GetOrEmpty());
      return kPropOk;
    case kPropComment:
    case kPropBoxComment: SetItem(m_texts, 1, value.ToText().GetOrEmpty()); return kPropOk;
    case kPropBoxTextDisplay:
    case kPropBoxTextDimension:
    case kPropBoxSlack:
    case kPropName:
    // These values are worked out from other fields, so there is nothing to store and the request
    // is refused.
    case kPropDataLevel: return kPropNotHandled;
    case kPropBoxWidth:
    case kPropBoxHeight: {
      int32_t n = 0;
      const uint32_t r = value.ToInteger(n);
      // A value that holds nothing leaves the size as it was and still counts as success. The
      // colours below follow the same rule.
      if (r == kPropNoValue) return kPropOk;
      if (r != kPropOk) return r;
      RECT box = GetRect();
      if (id == kPropBoxWidth) box.right = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(box.left) + n, INT32_MIN, INT32_MAX));
      else box.bottom = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(box.top) + n, INT32_MIN, INT32_MAX));
      SetRect(box);
      return kPropOk;
    }
    case kPropBoxTextColor:
    case kPropBoxFillColor:
    case kPropBoxBorderColor: {
      uint32_t colour = 0;
      const uint32_t r = value.ToColor(colour);
      if (r == kPropNoValue) return kPropOk;
      if (r != kPropOk) return r;
      (id == kPropBoxTextColor ? m_textColor : id == kPropBoxFillColor ? m_fillColor : m_borderColor) = colour;
      return kPropOk;
    }
    case kPropBoxDrawOutline: {
      const bool on = value.IsTrue();
      m_outline = static_cast<uint8_t>((m_outline & ~1) | (on ? 1 : 0));
      // Outlined text is surrounded in the fill colour, so a transparent fill would show no
      // outline. A contrasting colour is chosen only for typed input; other callers keep the fill
      // they set.
      if (on && (flags & kPropFlagTyped) && IsTransparentColor(m_fillColor)) m_fillColor = ContrastColor(m_textColor);
      return kPropOk;
    }
    case kPropBoxPadding: {
      int32_t n = 0;
      if (value.IsEmpty()) return kPropOk;
      if (value.ToIntegerInRange(n, 0, 100) != kPropOk) return kPropWrongType;
      m_padding = static_cast<uint8_t>(n);
      InvalidateText();
      return kPropOk;
    }
    case kPropBoxAlignH:
    case kPropBoxAlignV:
    case kPropBoxBorderPattern:
    case kPropBoxBorderWidth: {
      if (value.IsEmpty()) return kPropOk;
      const EnumEntry* table = id == kPropBoxAlignH   ? Enums::TextAlignmentHorizontal
                               : id == kPropBoxAlignV ? Enums::TextAlignmentVertical
                               : id == kPropBoxBorderPattern ? Enums::PatternLine
                                                             : Enums::ObjectSize;
      int32_t n = EnumValueIn(value, table);
      // A negative result is taken as not found. The number 0 is still accepted for the pattern
      // and, below, the width, but a text that merely converts to 0 is not. The alignments have no
      // such exception.
      if (n < 0 && id == kPropBoxBorderPattern && value.ToIntegerQuick() == 0 && !value.IsTextKind()) n = 0;
      if (n < 0 && id == kPropBoxBorderWidth && value.ToIntegerQuick() == 0 && !value.IsTextKind()) n = 0;
      if (n < 0) return kPropWrongType;
      // Only the two bits of this field change: setting 2 in 0x53 gives 0x63, and the border width
      // and vertical alignment survive.
      if (id == kPropBoxAlignH) m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxAlignHMask) | (n << 4));
      else if (id == kPropBoxAlignV) m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxAlignVMask) | (n << 6));
      else if (id == kPropBoxBorderPattern) m_borderPattern = static_cast<uint8_t>(n);
      else m_textFlags = static_cast<uint8_t>((m_textFlags & ~kBoxBorderWidthMask) | (n & kBoxBorderWidthMask));
      InvalidateText();
      return kPropOk;
    }
    default: break;
  }
  if (id >= kPropBoxClassTexts && id < kPropBoxClassTexts + 14) {
    SetItem(GetTextProperties(), id - kPropBoxClassTexts, value.ToText().GetOrEmpty());
    return kPropOk;
  }
  return CNodeObject::SetProperty(id, value, flags);
}

void CBoxObject::Serialize(CObjectArchive& archive) {
  // The same calls read and write, so their order and widths are the stored format. Moving one
  // would make existing data load into the wrong fields.
  CNodeObject::Serialize(archive);
  archive.TransferInt32(m_right);
  archive.TransferInt32(m_bottom);
  archive.TransferUInt8(m_borderPattern);
  archive.TransferUInt8(m_textFlags);
  archive.TransferUInt8(m_padding);
  archive.TransferUInt8(m_outline);
  TransferColor(archive, m_textColor);
  TransferColor(archive, m_fillColor);
  TransferColor(archive, m_borderColor);
  ArchiveTransferItems(archive, m_texts);
  if (archive.IsReading()) {
    // A stored byte can reach 255, while SetProperty accepts at most 100, so the same limit is
    // applied on reading.
    if (m_padding > 100) m_padding = 100;
    // The layout and the sorted bounds are not transferred here, so they are marked stale and
    // UpdateLayout rebuilds them from the corners just read.
    m_flags &= ~kDrawGeometryValid;
  }
}
