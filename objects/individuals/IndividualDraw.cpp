// Layout, hit testing and drawing of an individual's symbol and labels.
//
// The symbol shapes are clipped to the gender outline (circle, diamond,
// triangle) by computing the clipped polygons here rather than through a
// device clip region: the drawing device offers rectangle clips only, and
// polygons make what is drawn the same on every device and readable on the
// recording device. The circle is a 48-sided polygon for that purpose only;
// its outline is drawn as a true ellipse.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "document/catalogue/PropertyIds.h"
#include "document/drawn/BitmapStrip.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/text/PackedText.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"

namespace P = Props::Individual;

namespace {

// While this is null no picture is drawn. Otherwise Paint calls it, and a true answer means the
// picture stands in for Paint's border, the top label and the symbol.
IndividualPictureHook g_pictureHook = nullptr;


// An individual read from a file may stand anywhere in the coordinate
// range: its bounds, labels, hit tests and marks are worked out in 64 bits
// and stop at the edge of the range.
int32_t Shift(int32_t v, int64_t by) { return ClampToInt32(int64_t{v} + by); }

// A negative d shrinks: edges 2..18 grown by -4 become 6..14. Each edge is clamped by itself, so a
// square at the end of the range comes out lopsided instead of wrapping round.
RECT Grow(const RECT& r, int32_t d) {
  return RECT{Shift(r.left, -int64_t{d}), Shift(r.top, -int64_t{d}), Shift(r.right, d), Shift(r.bottom, d)};
}

// The square of half-size h around a point.
RECT SquareAround(int32_t x, int32_t y, int32_t h) {
  return RECT{Shift(x, -int64_t{h}), Shift(y, -int64_t{h}), Shift(x, h), Shift(y, h)};
}

// A label's lines centred on x, hanging from y (or standing on it).
RECT LabelRectAt(const TextBuffer& layout, int32_t x, int32_t y, bool standing) {
  // Each edge is clamped by itself, so a label at the end of the range gets a box smaller than its
  // layout; paintLayout compares the two to find such labels. A layout that cannot be read gives
  // the empty rectangle, which Union passes over.
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return RECT{};
  const int64_t height = int64_t{view.lineCount} * view.lineHeight;
  // An odd width puts the extra unit left of x: for width 43 at x = 100, left is 100 - 22 = 78 and
  // right is 121.
  const int64_t left = int64_t{x} - (int64_t{view.width} + 1) / 2;
  const int64_t top = standing ? int64_t{y} - height : y;
  return RECT{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + view.width), ClampToInt32(top + height)};
}

// An empty rectangle is passed over, not merged: a hidden label returns RECT{} at 0,0, which would
// otherwise stretch the bounds to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so an empty
// rectangle contains no point.
bool Inside(const RECT& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

using Poly = std::vector<POINT>;

// Sutherland-Hodgman: a convex shape cut to a rectangle.
Poly ClipToRect(const Poly& shape, const RECT& r) {
  // Most symbols lie wholly inside their own square: nothing to cut.
  if (std::all_of(shape.begin(), shape.end(), [&](POINT p) {
        return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
      }))
    return shape;
  Poly out = shape;
  // Cuts the polygon against one side at a time, each pass working on the result of the one
  // before. Every corner inside the side is kept, and where an edge passes from one side to the
  // other its crossing point is added; the modulo closes the last corner to the first.
  auto clipEdge = [&](auto inside, auto cross) {
    Poly in = out;
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
      const POINT a = in[i];
      const POINT b = in[(i + 1) % in.size()];
      const bool ia = inside(a);
      const bool ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
  };
  // Called for edges that cross the line, so t lies between 0 and 1: from (0,0) to (10,20) at x =
  // 4, t is 0.4 and y is 8. The cut coordinate is set to x exactly, not rounded, so the next
  // passes see a point truly on the border.
  auto lerpX = [](POINT a, POINT b, int32_t x) {
    const double t = (b.x == a.x) ? 0 : (double(x) - a.x) / (double(b.x) - a.x);
    return POINT{x, static_cast<int32_t>(std::lround(a.y + t * (double(b.y) - a.y)))};
  };
  auto lerpY = [](POINT a, POINT b, int32_t y) {
    const double t = (b.y == a.y) ? 0 : (double(y) - a.y) / (double(b.y) - a.y);
    return POINT{static_cast<int32_t>(std::lround(a.x + t * (double(b.x) - a.x))), y};
  };
  clipEdge([&](POINT p) { return p.x >= r.left; }, [&](POINT a, POINT b) { return lerpX(a, b, r.left); });
  if (out.empty()) return out;
  clipEdge([&](POINT p) { return p.x <= r.right; }, [&](POINT a, POINT b) { return lerpX(a, b, r.right); });
  if (out.empty()) return out;
  clipEdge([&](POINT p) { return p.y >= r.top; }, [&](POINT a, POINT b) { return lerpY(a, b, r.top); });
  if (out.empty()) return out;
  clipEdge([&](POINT p) { return p.y <= r.bottom; }, [&](POINT a, POINT b) { return lerpY(a, b, r.bottom); });
  return out;
}

Poly EllipsePoly(const RECT& r) {
  // The circle's points once for all: every woman's symbol is drawn
  // through them on every paint.
  struct Unit {
    double cos[48], sin[48];
    Unit() {
      for (int i = 0; i < 48; ++i) {
        // 48 steps of pi/24, or 7.5 degrees, make one full turn; the last point is not a repeat of
        // the first, as Polygon closes the shape itself.
        const double a = i * 3.14159265358979323846 / 24.0;
        cos[i] = std::cos(a);
        sin[i] = std::sin(a);
      }
    }
  };
  static const Unit unit;
  Poly p;
  p.reserve(48);
  // Worked out in doubles because the sum or difference of two edges can exceed 32 bits, and
  // because a box of odd width has its centre on a half unit.
  const double cx = (double(r.left) + r.right) / 2.0;
  const double cy = (double(r.top) + r.bottom) / 2.0;
  const double rx = (double(r.right) - r.left) / 2.0;
  const double ry = (double(r.bottom) - r.top) / 2.0;
  for (int i = 0; i < 48; ++i) {
    p.push_back(POINT{static_cast<int32_t>(std::lround(cx + rx * unit.cos[i])),
                      static_cast<int32_t>(std::lround(cy + ry * unit.sin[i]))});
  }
  return p;
}

}  // namespace

// Returns the hook that was set before, so a caller can put it back afterwards. Passing null turns
// pictures off.
IndividualPictureHook SetIndividualPictureHook(IndividualPictureHook hook) {
  IndividualPictureHook previous = g_pictureHook;
  g_pictureHook = hook;
  return previous;
}

// The painter keeps the quantities of one drawing together.
class IndividualPainter {
 public:
  // Holds references only: the person and the context must outlive the painter, which is made
  // afresh for each drawing.
  IndividualPainter(CIndividual& person, CDrawContext& context) : p(person), ctx(context) {}
  void Paint();
  void PaintLabels(bool pictureDrawn, bool borderDrawn);
  void PaintSymbol();
  ColorValue Colour(int32_t index) const;

  CIndividual& p;
  CDrawContext& ctx;
};

ColorValue IndividualPainter::Colour(int32_t index) const {
  // The fallback for a context without colours of its own. It is built on first use and kept for
  // the life of the program, so the pointer stays valid for every later call.
  static const CObjectColors* builtIn = [] {
    auto* c = new CObjectColors;
    c->SetDefaults();
    return c;
  }();
  const CObjectColors* defaults = ctx.Colors() ? ctx.Colors() : builtIn;
  return ResolveObjectColor(p.m_colors, *defaults, index);
}

// ---------------------------------------------------------------------------
// Layout

RECT CIndividual::GetTopLabelRect() const {
  if (m_displayA & kIndTopHidden) return RECT{};
  const int32_t h = SymbolSizeFromCode(GetSizeCode());
  // The label stands on a line above the symbol. For h = 8 the offset is 2 - 4 - 8 - 1 = -11,
  // which leaves 3 units to the symbol's top edge at -8. PaintLabels repeats this sum for the
  // years beside the dash, so both must change together.
  return LabelRectAt(m_topLines, m_position.x, Shift(m_position.y, h / 4 - h / 2 - h - 1), true);
}

RECT CIndividual::GetBottomLabelRect() const {
  if (m_displayA & kIndBottomHidden) return RECT{};
  const int32_t h = SymbolSizeFromCode(GetSizeCode());
  // For h = 8 the label hangs from 12 below the centre, 4 under the symbol's lower edge.
  return LabelRectAt(m_bottomLines, m_position.x, Shift(m_position.y, h / 2 + h), false);
}

// The labels wrap at 4h only between words: a name of the usual size code
// (4h = 32 units, 11-pixel text) breaks "Thomas" (43 pixels in DejaVu Sans,
// 40 in Arial) when lines are cut where they overflow, and a word cut in two
// no longer reads as a name. A word wider than the label stands on a line
// of its own, which the label widens to hold.
constexpr uint32_t kLabelBreaks = kTextLayoutBreakForward;

void CIndividual::UpdateLayout(CDrawContext& dc) {
  const int32_t mode = static_cast<int32_t>(dc.Option(0));
  if (mode >= 121 && mode <= 126 && mode != m_dateMode) m_flags &= ~kDrawBoundsValid;
  if (m_flags & kDrawBoundsValid) return;
  const int32_t h = SymbolSizeFromCode(GetSizeCode());
  IDrawDevice* device = dc.Device();
  if (!(m_flags & kDrawLayoutValid)) {
    UpdateFormattedNames();
    if (mode >= 121 && mode <= 126) m_dateMode = mode;
    if (device) {
      ScopedFont font(*device, GetObjectFont(&dc, GetSizeCode()));
      PropertyValue v;
      GetProperty(m_dateMode, v, 0);
      const PropertyText top = v.ToText();
      // When the years go beside the dash the top layout is left empty on purpose: an empty top
      // rectangle is what sends PaintLabels to the branch that draws them.
      const bool beside = m_dateMode == P::kYoB_YoD && (dc.Option(2) & kIndDrawYearsBeside) && !dc.Data();
      if (beside || top.IsEmpty()) {
        m_topLines.Clear();
      } else {
        uint32_t lines = 0;
        if (m_dateMode == P::kDoB_DoD_2lines) lines = 2;
        if (m_dateMode == P::kYoB_YoD) lines = 1;
        // The years are one line and get the widest limit, so they are not wrapped at 4h like the
        // other date texts.
        BuildTextLayoutPacked(*device, m_topLines, top.Get(), m_dateMode == P::kYoB_YoD ? 0xFFFF : 4 * h,
                              lines | kLabelBreaks);
      }
      const std::string name = GetDisplayNameRaw();
      TextBuffer packed;
      SetPackedFromUtf8(packed, name.c_str());
      // Compared with the whole of kIndOneLine, not just tested for non-zero, so the option holds
      // only when all of its bits are set.
      if ((m_displayA & kIndOneLine) == kIndOneLine)
        BuildTextLayoutPacked(*device, m_bottomLines, GetPacked(packed), 0xFFFF, 1);
      else
        BuildTextLayoutPacked(*device, m_bottomLines, GetPacked(packed), 4 * h,
                              static_cast<uint32_t>(GetDisplayLines()) | kLabelBreaks);
    }
    m_ageText = ComputeAgeText();
  }
  // The room round the symbol is h + (h + 3) each way, 19 for h = 8, even without labels. It
  // leaves space for what PaintSymbol draws outside the symbol's square.
  RECT bounds = Grow(SquareAround(m_position.x, m_position.y, h), h + 3);
  bounds = Union(bounds, GetTopLabelRect());
  bounds = Union(bounds, GetBottomLabelRect());
  // The margin is added after the labels are merged, so it surrounds them too. The border is drawn
  // 4 units inside these bounds, and the wider margin keeps it further from the text.
  m_bounds = Grow(bounds, (m_displayA & kIndBorder) ? 9 : 7);
  m_flags |= kDrawBoundsValid | kDrawLayoutValid | 0x4000000;
}

// The array must have room for four icons: three are filled in each time, the fourth only for a
// person without parents. The places hang on m_bounds, so the layout has to be up to date.
int32_t CIndividual::GetCommandIcons(IconItem* out) {
  const int32_t x = m_position.x;
  const int32_t bottom = m_bounds.bottom;
  int32_t n = 0;
  // This icon is on the left for a woman and on the right for everyone else; the other two lower
  // icons keep their places.
  out[n++] = IconItem{GetGender() == kGenderFemale ? Shift(x, -40) : Shift(x, 24), Shift(bottom, 1), 816};
  out[n++] = IconItem{Shift(x, -20), bottom, 817};
  out[n++] = IconItem{Shift(x, 4), bottom, 818};
  PtrArray parents;
  GetParents(parents);
  if (parents.GetCount() == 0) out[n++] = IconItem{Shift(x, -8), Shift(m_bounds.top, -16), 815};
  return n;
}

int32_t CIndividual::HitTestLinkTarget(void* linkTool, POINT& point) {
  return IndividualLinkTargetTest(*this, linkTool, point);
}

int32_t CIndividual::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  (void)flags;
  // Tested ahead of the bounds, because the icons lie at or beyond the edges of m_bounds and the
  // next test would turn them away.
  if (m_flags & kDrawClassBit) {
    IconItem icons[4];
    const int32_t count = GetCommandIcons(icons);
    if (FindIcon(x, y, icons, count)) return kHitIcon;
  }
  if (!Inside(m_bounds, x, y)) return kHitNone;
  if (Inside(GetTopLabelRect(), x, y)) return kHitBody;
  // The labels come before the symbol, so a point on a bottom label that is a hyperlink is
  // reported as the link even where the symbol's square reaches it.
  if (Inside(GetBottomLabelRect(), x, y)) return IsBottomLabelHyperlink() ? kHitHyperlink : kHitBody;
  const int32_t h = SymbolSizeFromCode(GetSizeCode()) + 3;
  // The square is tested whatever the drawn shape is, 3 units wider than the symbol: for h = 8, up
  // to 11 from the centre. The subtraction is in 64 bits since the two coordinates may be at
  // opposite ends of the range.
  if (std::llabs(int64_t{x} - m_position.x) <= h && std::llabs(int64_t{y} - m_position.y) <= h) return kHitBody;
  // Inside the bounds but on neither a label nor the symbol.
  return kHitWeak;
}

bool CIndividual::GetHandlePoint(POINT& out, int32_t handle) {
  // Handle -1 is the centre of the symbol; other numbers are left to the base class.
  if (handle == -1) {
    out = m_position;
    return true;
  }
  return CNodeObject::GetHandlePoint(out, handle);
}

// ---------------------------------------------------------------------------
// Drawing

void CIndividual::DrawBackground(CDrawContext& dc) {
  // With kIndBorderBox set the box is drawn here, and Paint leaves its own border out, so it is
  // not painted twice. Nothing here updates the layout: m_bounds must already be current.
  if (!(m_displayB & kIndBorderBox) || !dc.Device()) return;
  IndividualPainter painter(*this, dc);
  IDrawDevice& dev = *dc.Device();
  const RECT r = Grow(m_bounds, -4);
  const ColorValue fill = painter.Colour(0);
  const ColorValue outline = painter.Colour(12);
  // Transparency is tested on the full value before kColorMask strips the flag bits; the device
  // gets the plain colour.
  if (!IsTransparentColor(fill)) dev.FillSolidRect(r, fill & kColorMask);
  if (!IsTransparentColor(outline)) {
    ScopedPen pen(dev, GetCachedPen(outline & kColorMask, kLineWeights[GetSizeCode()]));
    ScopedBrush brush(dev, GetStockObjects().nullBrush);
    dev.Rectangle(r);
  }
}

void CIndividual::Draw(CDrawContext& dc) {
  if (!dc.Device()) return;
  IndividualPainter(*this, dc).Paint();
}

void IndividualPainter::Paint() {
  IDrawDevice& dev = *ctx.Device();
  // Everything below reads m_bounds or the label layouts, so they are brought up to date first.
  if (!(p.m_flags & kDrawBoundsValid)) p.UpdateLayout(ctx);
  if (p.m_flags & kDrawClassBit) {
    IconItem icons[4];
    // The array is filled while the arguments are evaluated, before DrawIconList starts, so it
    // sees finished icons and their count.
    DrawIconList(dev, icons, p.GetCommandIcons(icons));
    return;
  }
  const int32_t s = p.GetSizeCode();
  const int32_t w = kLineWeights[s];
  bool picture = false;
  if ((ctx.Option(2) & kDisplayDrawPictures) && g_pictureHook) {
    RECT r = p.m_bounds;
    const RECT bottom = p.GetBottomLabelRect();
    // The picture gets the bounds down to the top of the bottom label, which is still drawn under
    // it; without a bottom label it gets the whole bounds.
    if (bottom.bottom > bottom.top) r.bottom = std::min(r.bottom, bottom.top);
    picture = g_pictureHook(p, ctx, r);
  }
  bool border = false;
  if (!picture && (p.m_displayA & kIndBorder) && !(p.m_displayB & kIndBorderBox)) {
    border = true;
    const RECT r = Grow(p.m_bounds, -4);
    const ColorValue fill = Colour(0);
    const ColorValue outline = Colour(12);
    if (!IsTransparentColor(fill)) dev.FillSolidRect(r, fill & kColorMask);
    if (!IsTransparentColor(outline)) {
      ScopedPen pen(dev, GetCachedPen(outline & kColorMask, w));
      ScopedBrush brush(dev, GetStockObjects().nullBrush);
      dev.Rectangle(r);
    }
  }
  // The order is border, labels, symbol: the border's fill would cover anything drawn before it.
  // PaintLabels is told about the border because its fill becomes the labels' background.
  PaintLabels(picture, border);
  if (!picture && !(p.m_displayB & kIndGenderHidden)) PaintSymbol();
}

void IndividualPainter::PaintLabels(bool pictureDrawn, bool borderDrawn) {
  IDrawDevice& dev = *ctx.Device();
  ScopedFont font(dev, GetObjectFont(&ctx, p.GetSizeCode()));
  const int32_t previousMode = dev.SetBkMode(TRANSPARENT);
  const bool halo = (p.m_displayB & kIndHalo) != 0;
  // The background is chosen in three steps: the person's own colour, where 0 counts as not set;
  // then the fill of a border just drawn, or white if that fill is transparent; then the default
  // colour.
  auto background = [&](int32_t index) -> COLORREF {
    ColorValue own = p.m_colors ? p.m_colors->Get(index) : 0;
    if (own) return own & (kColorMask | kColorTransparent);
    if (borderDrawn) {
      const ColorValue f = Colour(0);
      return IsTransparentColor(f) ? 0xFFFFFF : (f & kColorMask);
    }
    const ColorValue d = Colour(index);
    return d & (kColorMask | kColorTransparent);
  };
  const uint32_t opaque = halo ? kTextThinHalo : kTextOpaque;
  // An opaque label is one box filled behind all its lines: filled line by
  // line, each fill is only as wide as its line and as high as the font's own
  // line box, which the device rounds apart from the layout's line step, so
  // thin gaps showed between the lines and at the box's edges.
  const auto paintLayout = [&](const TextBuffer& layout, const RECT& r, uint32_t flags, COLORREF fill) {
    // A label that runs past the edge of the coordinate range (its box
    // stopped there) has lines no device can reach: it is left out.
    const uint64_t size = GetTextLayoutSize(layout);
    // LabelRectAt stops each edge at the range, so a shortened box no longer matches its layout. A
    // label 100 wide with its left edge at 2147483600 ends at 2147483647, not at left + 100.
    if (int64_t{r.left} + PackedSizeWidth(size) != r.right || int64_t{r.top} + PackedSizeHeight(size) != r.bottom)
      return;
    // Once the box is filled, the opaque flag and the fill are taken away so that the text does
    // not paint its own background over it again.
    if (!halo && !IsTransparentColor(fill)) {
      dev.FillSolidRect(r, fill & kColorMask);
      flags &= ~kTextOpaque;
      fill = kColorTransparent;
    }
    DrawTextLayout(dev, layout, r, flags, fill);
  };
  if (!pictureDrawn && !(p.m_displayA & kIndTopHidden)) {
    const COLORREF old = dev.SetTextColor(Colour(1) & kColorMask);
    const RECT r = p.GetTopLabelRect();
    if (r.right > r.left) {
      paintLayout(p.m_topLines, r, kTextAlignCenter | kTextBottom | opaque, background(5));
    } else if (p.m_dateMode == P::kYoB_YoD && (ctx.Option(2) & kIndDrawYearsBeside)) {
      // The years left and right of a "-" above the symbol.
      PropertyValue v;
      p.GetProperty(P::kYoB_YoD, v, 0);
      const std::u16string text = v.ToText().ToWide();
      // In "1900 - 1980" the separator is found at 4, so the first part is "1900" and the second
      // starts at 4 + 3 = 7. Without a separator the whole text goes to the left and nothing to
      // the right.
      const size_t dash = text.find(u" - ");
      const std::u16string born = dash == std::u16string::npos ? text : text.substr(0, dash);
      const std::u16string died = dash == std::u16string::npos ? std::u16string() : text.substr(dash + 3);
      const int32_t h = SymbolSizeFromCode(p.GetSizeCode());
      const uint64_t size = MeasureTextWide(dev, u"-");
      const int32_t height = PackedSizeHeight(size);
      // The same line as in GetTopLabelRect, less the text height, because this text is placed by
      // its top edge.
      const int32_t top = Shift(p.m_position.y, int64_t{h / 4 - h / 2 - h - 1} - height);
      // Half the gap between the two years: a quarter of the height, at least 2, on each side of
      // the centre.
      const int32_t f = std::max(2, height / 4);
      DrawTextAligned(dev, u"-", p.m_position.x, top, kTextAlignCenter | opaque, background(5));
      if (!born.empty())
        DrawTextAligned(dev, born.c_str(), Shift(p.m_position.x, -f), top, kTextAlignRight | opaque, background(5));
      if (!died.empty()) DrawTextAligned(dev, died.c_str(), Shift(p.m_position.x, f), top, opaque, background(5));
    }
    dev.SetTextColor(old);
  }
  if (!(p.m_displayA & kIndBottomHidden)) {
    const bool link = p.IsBottomLabelHyperlink() && !ctx.IsPrinting();
    ColorValue colour = Colour(2);
    // Blue in COLORREF order, where the high byte is blue. It marks a link on screen, but gives
    // way to a label colour the person has been given, and is not used in print.
    if (link && !(p.m_colors && p.m_colors->Get(2))) colour = 0xFF0000;
    const COLORREF old = dev.SetTextColor(colour & kColorMask);
    const RECT r = p.GetBottomLabelRect();
    // The white box is laid over the picture first, since the label's own background may be
    // transparent.
    if (pictureDrawn && !halo) dev.FillSolidRect(r, 0xFFFFFF);
    if (r.right > r.left) paintLayout(p.m_bottomLines, r, kTextAlignCenter | opaque, background(6));
    dev.SetTextColor(old);
  }
  dev.SetBkMode(previousMode);
}

void IndividualPainter::PaintSymbol() {
  IDrawDevice& dev = *ctx.Device();
  const uint32_t flags = ctx.Option(2);
  const int32_t x = p.m_position.x;
  const int32_t y = p.m_position.y;
  const int32_t s = p.GetSizeCode();
  const int32_t h = SymbolSizeFromCode(s);
  RECT S = SquareAround(x, y, h);
  const RECT E = Grow(S, 1);
  int32_t w = kLineWeights[s];
  int32_t w2 = std::max(1, w / 2);
  const int32_t k = std::max(1, s / 4);
  // How far a triangle is shifted down and its tip raised, and also how much a loss symbol
  // shrinks; 3 for h = 8.
  int32_t i = (2 * h) / 5;
  int32_t textSize = s;
  // From here state picks the shape: 1 a square, 2 a circle, 3 a diamond, 4 and 5 a triangle. 0 is
  // a square with a question mark, unless it is turned into a diamond below.
  int32_t state = p.GetGender();
  bool cross = p.IsDeceased() && !(p.m_displayB & kIndCrossHidden);
  const int32_t t = p.GetCauseOfDeath();
  bool reduced = false;
  bool stillbirth = false;
  RECT crossRect = S;
  const ColorValue SC = Colour(4);
  const COLORREF sc = SC & kColorMask;
  auto drawCross = [&](const RECT& r, int32_t width) {
    ScopedPen pen(dev, GetCachedPen(sc, width));
    if (flags & (kIndDrawSingleStroke | kIndDrawSingleStroke2)) {
      // The single stroke runs from top right to bottom left and sticks out by a quarter of the
      // width at both ends: 4 units for a square 16 wide.
      const int64_t q = (int64_t{r.right} - r.left) / 4;
      dev.MoveTo(Shift(r.right, q), Shift(r.top, -q));
      dev.LineTo(Shift(r.left, -q), Shift(r.bottom, q));
    } else {
      dev.MoveTo(r.left, r.top);
      dev.LineTo(r.right, r.bottom);
      dev.MoveTo(r.right, r.top);
      dev.LineTo(r.left, r.bottom);
    }
    if (t == kCauseAbortion) {
      dev.MoveTo(Shift(r.left, -2), y);
      dev.LineTo(Shift(r.right, 2), y);
    }
  };
  if (p.m_displayB & kIndPregnancy) {
    state = 4;
  } else if ((t == kCauseAbortion || t == kCauseMiscarriage) && !(flags & kIndDrawReducedLoss)) {
    cross = true;
    state = 4;
  } else if (t == kCauseStillbirth || ((t == kCauseAbortion || t == kCauseMiscarriage) && (flags & kIndDrawReducedLoss))) {
    // The larger i makes this symbol one unit smaller on each side than the other two.
    if (t == kCauseMiscarriage) ++i;
    cross = true;
    stillbirth = true;
    drawCross(E, w2);
    const int32_t v = i + k;
    // The large cross is drawn on E first and the symbol then shrinks inside it. With h = 8, i = 3
    // and k = 1, E reaches 9 from the centre and S becomes 9 - 4 = 5.
    S = Grow(E, -v);
    if (flags & kIndDrawReducedLoss) drawCross(S, w2);
    if (t == kCauseMiscarriage) {
      DrawColorEllipse(dev, S, 0x2000000);
      // This symbol is complete: the fills, text, dot and link markers below are not drawn for it.
      return;
    }
    cross = false;  // drawn over E already
    reduced = true;
    w = w2;
    textSize = NextSmallerSizeCode(s);
  }
  (void)reduced;
  if (state == 1 && (flags & kIndDrawSingleStroke) && t != kCauseStillbirth) state = 5;
  const bool diamond = state == 0 && (flags & kIndDrawUnknownDiamond);
  if (diamond) state = 3;
  // Read before the cross is drawn early and its flag cleared below. Moved after that step, the
  // age would vanish in the kBirthday_DoD mode for those symbols.
  const bool ageShown = !p.m_ageText.empty() && !(p.m_displayB & kIndAgeHidden) &&
                        (p.m_dateMode != P::kBirthday_DoD || cross);
  ColorValue F = Colour(7);
  // Bit q stands for quads[q] further down: top left, top right, bottom left, bottom right. A mask
  // of 5 fills the left half.
  int32_t mask = p.GetFillMask();
  ColorValue quad[4] = {};
  if (mask) {
    for (int32_t q = 0; q < 4; ++q) quad[q] = Colour(8 + q);
    if (mask == 15) F = 0x1000000;
    // Only a symbol whose four quarters are all filled becomes one plain
    // fill: a single chosen quarter must stay a quarter even when the
    // colours happen to be equal (they are, by default).
    if (mask == 15 && quad[0] == quad[1] && quad[1] == quad[2] && quad[2] == quad[3]) {
      F = quad[0];
      mask = 0;
    }
  }
  // A cross in the colour of the fill, or over coloured quarters, would be hard to see on the
  // symbol. It is drawn before the fills and larger, so its ends show outside: for h = 8 it
  // reaches 9 + 3 = 12. Clearing the flag stops the second cross below.
  if ((F == SC || mask) && cross) {
    drawCross(stillbirth ? E : Grow(E, i), w2);
    cross = false;
  }
  const uint8_t d = p.GetPersonByteD();
  if (d & (kPersonManToWoman | kPersonWomanToMan)) {
    // The frame stands two line widths outside the symbol and is painted first, as its fill would
    // cover the shape.
    const RECT frame = Grow(S, 2 * w);
    ScopedPen pen(dev, GetCachedPen(sc, w));
    ScopedBrush brush(dev, IsTransparentColor(F) ? GetStockObjects().nullBrush : GetCachedBrush(F & kColorMask));
    if (d & kPersonManToWoman) dev.Rectangle(frame);
    else dev.Ellipse(frame);
  }
  // The shape as a polygon for the fills.
  int32_t yc = y;
  Poly shape;
  switch (state) {
    case 2: shape = EllipsePoly(Grow(S, k)); break;
    case 3: shape = {{E.left, y}, {x, E.top}, {E.right, y}, {x, E.bottom}}; break;
    case 4:
    case 5:
      // With h = 8 and i = 3 the tip is 12 above y and the base 9 below. The quarters and lines
      // meet at yc, 3 below y, where the triangle is wide enough to show all four.
      shape = {{x, Shift(E.top, -int64_t{i})}, {E.right, E.bottom}, {E.left, E.bottom}};
      yc = Shift(y, i);
      break;
    default: shape = {{S.left, S.top}, {S.right, S.top}, {S.right, S.bottom}, {S.left, S.bottom}}; break;
  }
  // An unknown gender drawn as a diamond has state 3 by now and so gets no question mark.
  const bool question = state == 0 && !(p.m_displayB & kIndQuestionHidden);
  auto fillPoly = [&](const Poly& poly, ColorValue c) {
    // A quarter that misses the shape can clip to fewer than three points, which is no area to
    // fill. The null pen keeps a fill from drawing an edge of its own.
    if (poly.size() < 3 || IsTransparentColor(c)) return;
    ScopedPen pen(dev, GetStockObjects().nullPen);
    ScopedBrush brush(dev, GetCachedBrush(c & kColorMask));
    dev.Polygon(poly.data(), static_cast<int32_t>(poly.size()));
  };
  fillPoly(ClipToRect(shape, S), F);
  const RECT quads[4] = {{S.left, S.top, x, yc}, {x, S.top, S.right, yc}, {S.left, yc, x, S.bottom}, {x, yc, S.right, S.bottom}};
  for (int32_t q = 0; q < 4; ++q)
    if (mask & (1 << q)) fillPoly(ClipToRect(shape, quads[q]), quad[q]);
  const int32_t medical = (p.m_displayB & kIndMedicalHidden) ? 0 : p.GetMedicalSymbol();
  if (medical) {
    ScopedPen pen(dev, GetCachedPen(sc, w));
    // Clipping to a rectangle without height or width leaves the points where that line crosses
    // the shape, and their extremes are the ends of the stroke. A square from 2 to 18 cut at yc =
    // 10 gives (2,10) to (18,10).
    auto chord = [&](const RECT& line) {
      const Poly cut = ClipToRect(shape, line);
      if (cut.empty()) return;
      int32_t l = cut[0].x, r = cut[0].x, tp = cut[0].y, b = cut[0].y;
      for (POINT pt : cut) l = std::min(l, pt.x), r = std::max(r, pt.x), tp = std::min(tp, pt.y), b = std::max(b, pt.y);
      dev.MoveTo(l, tp);
      dev.LineTo(r, b);
    };
    if (medical == 1) chord(RECT{S.left, yc, S.right, yc});
    if (medical == 1 || medical == 3) chord(RECT{x, S.top, x, S.bottom});
    if (medical == 4) DrawColorEllipse(dev, SquareAround(x, yc, i + k), SC);
  }
  {
    // The outline follows the fills and inner lines, so they cannot cover it.
    ScopedPen pen(dev, GetCachedPen(sc, w));
    ScopedBrush brush(dev, GetStockObjects().nullBrush);
    switch (state) {
      case 1: dev.Rectangle(S); break;
      case 2: dev.Ellipse(Grow(S, k)); break;
      case 0:
        if (!diamond) dev.Rectangle(S);
        break;
      default: dev.Polygon(shape.data(), static_cast<int32_t>(shape.size())); break;
    }
  }
  if ((d & kPersonOrientationMask) > 1) {
    const int32_t m = w + k + (state == 1 ? 0 : 1);
    ScopedPen pen(dev, GetCachedPen(AverageColor(SC, 0xFFFFFF) & kColorMask, w));
    const RECT inner = Grow(S, -m);
    // Polyline does not close a figure, so the first corner is repeated as the fourth point.
    const POINT tri[4] = {{inner.left, inner.top}, {inner.right, inner.top}, {x, Shift(S.bottom, -(int64_t{w} + k))},
                          {inner.left, inner.top}};
    dev.Polyline(tri, 4);
  }
  if (d & (kPersonLineH | kPersonLineV)) {
    ScopedPen pen(dev, GetCachedPen(sc, w2));
    if (d & kPersonLineH) {
      dev.MoveTo(S.left, yc);
      dev.LineTo(S.right, yc);
    }
    if (d & kPersonLineV) {
      dev.MoveTo(x, S.top);
      dev.LineTo(x, S.bottom);
    }
  }
  if (cross) {
    // The circle is drawn k larger than S, and its cross grows with it to reach the same box.
    crossRect = state == 2 ? Grow(S, k) : S;
    drawCross(crossRect, w2);
  }
  // The text is centred in the wide part of a triangle: with y = 100, h = 8 and i = 3 the middle
  // of 97 and 108 is 102.
  const int32_t top = (state == 4 || state == 5) ? Shift(y, -int64_t{i}) : S.top;
  const int32_t cy = static_cast<int32_t>((int64_t{top} + S.bottom) / 2);
  const COLORREF oldColour = dev.SetTextColor(Colour(3) & kColorMask);
  // One text fits in the symbol. The age comes first and hides the question mark; any medical
  // symbol hides the age, and symbol 2 is itself a question mark.
  if (ageShown && !medical) {
    ScopedFont font(dev, GetObjectFont(&ctx, NextSmallerSizeCode(textSize)));
    const std::u16string age = PropertyText::FromPacked("").ToWide();
    TextBuffer packed;
    SetPackedFromUtf8(packed, p.m_ageText.c_str());
    const std::u16string wide = PropertyText::FromPacked(GetPacked(packed)).ToWide();
    DrawTextAligned(dev, wide.c_str(), x, cy, kTextAlignCenter | kTextVCenter,
                    mask ? (F & (kColorMask | kColorTransparent)) : kColorTransparent);
  } else if ((question && (d & kPersonOrientationMask) <= 1) || medical == 2) {
    ScopedFont font(dev, GetObjectFont(&ctx, NextLargerSizeCode(textSize)));
    DrawTextAligned(dev, u"?", x, cy, kTextAlignCenter | kTextVCenter, kColorTransparent);
  }
  dev.SetTextColor(oldColour);
  if (p.GetPersonByte() & kPersonChildless) {
    const COLORREF dot = (p.GetPersonByte() & 0x20) ? 0x808080 : 0;
    // A square of 5 by 5 units, beginning 4 to the right of the symbol and centred near its lower
    // edge.
    dev.FillSolidRect(RECT{Shift(S.right, 4), Shift(S.bottom, -2), Shift(S.right, 9), Shift(S.bottom, 3)}, dot);
  }
  if (flags & kIndDrawLinkMarkers) {
    // Red at the top right: the label leads somewhere. Blue at the bottom
    // right: the person is shown elsewhere too, while no label here says so.
    if (p.IsBottomLabelHyperlink())
      dev.FillSolidRect(RECT{Shift(S.right, -2), Shift(S.top, -3), Shift(S.right, 3), Shift(S.top, 2)}, 0x0000FF);
    const RECT label = p.GetBottomLabelRect();
    const bool noLabel = (p.m_displayA & kIndBottomHidden) || label.right <= label.left || label.bottom <= label.top;
    if (noLabel && p.IsShownTwice())
      dev.FillSolidRect(RECT{Shift(S.right, -2), Shift(S.bottom, -1), Shift(S.right, 3), Shift(S.bottom, 4)}, 0xFF0000);
  }
}
