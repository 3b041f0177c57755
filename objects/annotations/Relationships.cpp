/*
 * Draws, stores and creates the two kinds of connection between nodes: emotional ones, whose look
 * follows from a type code alone, and social ones, which carry their own pattern, arrows and
 * colour. Both draw from RouteOf, which joins the end anchors and bend points into a path and
 * clips it at the nodes. The emotional kind passes that path to DrawEmotionalLink, where
 * LookPainter puts the look together piece by piece. The same type code selects colour, arrow
 * room, menu command and display text, so a new type has to be added in each of those places.
 */
#include "objects/annotations/Relationships.h"

#include <algorithm>
#include <cstdlib>

#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/LinkCreation.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/EnumTables.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "localisation/Translation.h"
#include "objects/lines/PatternLine.h"

namespace EP = Props::EmotionalRelationship;
namespace SR = Props::SocialRelationship;

namespace {

// The type codes that SplitMark tells apart by name. DrawEmotionalLink switches on the same codes
// as plain numbers, so a renumbering has to change both.
enum : int32_t {
  kCutoff = 1, kCutoffRepaired = 2, kNeverMet = 23, kOther = 24, kLove = 29, kInLove = 30, kLimerence = 31,
  kFan = 32, kControlling = 33, kManipulative = 34, kJealous = 35,
};

// Indexed directly by type code, with entry 0 for a link without a type, hence one entry more than
// there are types. The values are in COLORREF order, red in the lowest byte: 0xFF is red, 0x8000
// green and 0xFF0000 blue, so type 17 comes out blue.
constexpr ColorValue kLookColors[kEmotionalLinkCount + 1] = {
    kEmotionalGrey, 0xFF,     0x8000,   kEmotionalGrey, kEmotionalGrey, kEmotionalGrey, 0x8000,   0x8000,
    0xFF,           0xFF,     kEmotionalGrey, kEmotionalGrey, kEmotionalGrey, 0xFF, kEmotionalGrey, kEmotionalGrey,
    kEmotionalGrey, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, kEmotionalGrey, kEmotionalGrey,
    kEmotionalGrey, 0xFF,     0xFF,     kEmotionalGrey, 0x8000, 0x8000, 0x8000, kEmotionalGrey,
    kEmotionalGrey, 0xFF,     0xFF,     0xFF,     0x8000,   kEmotionalGrey,
};

// Keeps the 24 colour bits only; whatever a ColorValue holds in its top byte must not reach the
// pen cache or the text colour.
COLORREF Rgb(ColorValue c) { return c & 0xFFFFFF; }

// An offset side or a half of a split route can come back with fewer than two points; it has no
// segment to draw and is skipped.
void Polyline(IDrawDevice& dc, const std::vector<POINT>& p, int32_t style, int32_t w) {
  if (p.size() >= 2) DrawPatternPolyline(dc, p.data(), static_cast<int32_t>(p.size()), style, w);
}

void Line(IDrawDevice& dc, POINT a, POINT b) {
  dc.MoveTo(a.x, a.y);
  dc.LineTo(b.x, b.y);
}

// A route read from a file may lie anywhere in the coordinate range: the
// marks along it are worked out in 64 bits and stop at the edge of the range.
int32_t Shift(int32_t v, int64_t by) { return ClampToInt32(int64_t{v} + by); }
// The sum is taken in 64 bits because two large coordinates overflow 32: 2000000000 twice makes
// 4000000000, yet the mean, 2000000000, fits again.
POINT Middle(POINT a, POINT b) {
  return {static_cast<int32_t>((int64_t{a.x} + b.x) / 2), static_cast<int32_t>((int64_t{a.y} + b.y) / 2)};
}

// Drawn hollow, so that what lies under the ring stays visible; the outline uses whichever pen is
// selected. The radius is widened before it is negated and Shift clamps each edge.
void Circle(IDrawDevice& dc, POINT c, int32_t r) {
  ScopedBrush hollow(dc, GetStockObjects().nullBrush);
  dc.Ellipse(RECT{Shift(c.x, -int64_t{r}), Shift(c.y, -int64_t{r}), Shift(c.x, r), Shift(c.y, r)});
}

// The looks are assembled from these pieces, all at line weight w.
struct LookPainter {
  IDrawDevice& dc;
  int32_t type;
  int32_t w;
  // Borrowed from the caller of DrawEmotionalLink, which also makes sure that there are at least
  // two points; the painter does not check again.
  const POINT* p;
  int32_t n;

  void Route(int32_t style) const { DrawPatternPolyline(dc, p, n, style, w); }
  // The low bits of the flags carry the head's size, 2 * w + 2, and the higher ones its form. The
  // head lies beyond the last point, so the route must have been shortened first: BuildRoute does
  // so for links and DrawEmotionalLinkSample for samples. An open head takes no brush.
  void Arrow(bool filled, HBRUSH brush) const {
    const uint32_t flags = static_cast<uint32_t>(2 * w + 2) | kArrowBeyondEnd | (filled ? static_cast<uint32_t>(kArrowClosed) : 0u);
    DrawArrowHead(dc, n, p, flags, filled ? brush : nullptr);
  }
  // Two parallel lines at distance m on either side of the route. The route itself is not drawn;
  // looks with three lines add it through Route.
  void Sides(int32_t m, int32_t style) const {
    const OffsetSides sides = OffsetPath(m, p, n, nullptr, nullptr);
    Polyline(dc, sides.sideA, style, w);
    Polyline(dc, sides.sideB, style, w);
  }
  // The strokes run between the two offset sides, so the zigzag is 2 * offset wide. The given pen
  // holds only for this call, and the look's own pen is back for the pieces that follow.
  void ZigZag(int32_t offset, int32_t step, HPEN pen) const {
    ScopedPen selected(dc, pen);
    const OffsetSides sides = OffsetPath(offset, p, n, nullptr, nullptr);
    DrawZigZag(dc, step, sides.sideA, sides.sideB);
  }
  // The pen colour 255 is red whatever the type's own colour. For w = 2 and m = 2 the strokes
  // reach 4 to either side of the route.
  void RedZigZag(int32_t m, int32_t step) const { ZigZag(w + m, step, GetCachedPen(255, w)); }
  // The step is twice the offset: w = 2 and m = 2 give an offset of 4 and a step of 8.
  void OwnZigZag(int32_t m) const { ZigZag(w + m, 2 * (w + m), GetCachedPen(Rgb(EmotionalLinkColor(type)), w)); }
  // Draws the route once more in grey on top of a zigzag, so it has to come after the zigzag in
  // the look.
  void GreyRedraw() const {
    ScopedPen grey(dc, GetCachedPen(Rgb(kEmotionalGrey), w));
    Route(7);
  }
  // Cuts a gap into the route, draws the two halves in the given style and sets the type's mark in
  // the gap. All sizes grow with the line weight through h; g is the gap's reach along the line to
  // each side of the split point.
  void SplitMark(int32_t halvesStyle, bool halves) const {
    const int32_t h = 2 * w + 2;
    int32_t g = h;
    // For w = 2, h is 6. Type 1 narrows g to 3, which brings its two strokes close together, while
    // type 2 keeps g at 6 and so has room between them for its circle of radius 5.
    if (type == kCutoff) g = w + 1;
    else if (type == kInLove || type == kLimerence) g = h + 7 * h / 10;
    PathSplit s;
    // When the route cannot be split, neither the halves nor the mark are drawn.
    if (!SplitPath(s, p, n, 5000, g, h)) return;
    // Type 34 keeps its line unbroken: DrawEmotionalLink has already drawn the whole route, and
    // only the cross is laid over it.
    if (halves && type != kManipulative) {
      Polyline(dc, s.before, halvesStyle, w);
      Polyline(dc, s.after, halvesStyle, w);
    }
    const POINT* c = s.corners;
    const POINT P = s.split, S = s.gapStart, E = s.gapEnd;
    switch (type) {
      case kCutoff:
      case kCutoffRepaired:
        Line(dc, c[0], c[1]);
        Line(dc, c[2], c[3]);
        if (type == kCutoffRepaired) Circle(dc, P, h - 1);
        break;
      case kNeverMet:
      case kControlling:
      case kOther: {
        // An open polyline needs the first corner again as its fifth point to close the box;
        // unlike a polygon it fills nothing.
        const POINT box[5] = {c[0], c[1], c[2], c[3], c[0]};
        dc.Polyline(box, 5);
        // TA_CENTER centres the text across P.x only. Vertically the output point is the top of
        // the text, so it is moved up by half the text height. Alignment and colour are put back
        // for whoever draws next, and the break skips the diagonals that the other two types get.
        if (type == kOther) {
          const COLORREF oldColor = dc.SetTextColor(Rgb(kEmotionalGrey));
          const uint32_t oldAlign = dc.SetTextAlign(TA_CENTER);
          const TEXTMETRIC tm = dc.GetTextMetrics();
          dc.ExtTextOut(P.x, Shift(P.y, -(tm.tmHeight / 2)), 0, nullptr, u"?", 1);
          dc.SetTextAlign(oldAlign);
          dc.SetTextColor(oldColor);
          break;
        }
        Line(dc, c[0], c[2]);
        Line(dc, c[1], c[3]);
        break;
      }
      case kManipulative:
        Line(dc, c[0], c[2]);
        Line(dc, c[1], c[3]);
        break;
      case kLove:
      case kFan: Circle(dc, P, h); break;
      case kInLove:
      case kLimerence: {
        // Moves the two rings apart along the line so that together they fill the gap. For w = 2,
        // h is 6 and g is 6 + 42 / 10 = 10; over a gap of 20, 7 * 20 / 34 gives 4, and each ring
        // of radius 6 reaches 4 + 6 = 10 from the middle, exactly to the gap's edge. The products
        // are in 64 bits because the coordinates may be far apart.
        const int64_t dx = 7 * (int64_t{E.x} - S.x) / 34, dy = 7 * (int64_t{E.y} - S.y) / 34;
        Circle(dc, {Shift(P.x, dx), Shift(P.y, dy)}, h);
        Circle(dc, {Shift(P.x, -dx), Shift(P.y, -dy)}, h);
        break;
      }
      case kJealous: {
        // The points are the two ends of the gap, where the halves stop, and the middles of the
        // two box edges between them; the start is repeated to close the shape.
        const POINT diamond[5] = {S, Middle(c[0], c[3]), E, Middle(c[1], c[2]), S};
        dc.Polyline(diamond, 5);
        break;
      }
      default: break;
    }
  }
};

// Reads a code of one byte: first as a row of the table, if there is one, then as a number from 0
// to 255. A refused value leaves `out` unchanged, so callers may pass a member directly.
uint32_t ToCode8(const PropertyValue& value, const EnumEntry* table, uint8_t& out) {
  int32_t n = table ? EnumValueIn(value, table) : -1;
  if (n < 0 && value.ToIntegerInRange(n, 0, 255) != kPropOk) return kPropWrongType;
  out = static_cast<uint8_t>(n);
  return kPropOk;
}

// An enumerated int: a row of the table, or any number from 0.
uint32_t ToEnum(const PropertyValue& value, const EnumEntry* table, int32_t& out) {
  // Clearing the property means code 0, not an error.
  if (value.IsEmpty()) {
    out = 0;
    return kPropOk;
  }
  // Both attempts work on a local; `out` is written only after one has succeeded, so a refused
  // value leaves the member as it was.
  int32_t n = EnumValueIn(value, table);
  if (n < 0 && value.ToIntegerInRange(n, 0, INT32_MAX) != kPropOk) return kPropWrongType;
  out = n;
  return kPropOk;
}

// An empty value detaches the end. An object of another kind is refused and the old end stays,
// because `end` is assigned only in the last step. Callers drop the cached geometry afterwards,
// since the route depends on the ends.
uint32_t ToEnd(const PropertyValue& value, CDrawObject*& end) {
  if (value.IsEmpty()) {
    end = nullptr;
    return kPropOk;
  }
  IRuntimeObject* object = nullptr;
  const uint32_t r = value.ToObject(object, kKindNodeObject);
  if (r != kPropOk) return r;
  auto* node = object ? dynamic_cast<CDrawObject*>(object->QueryKind(kKindNodeObject)) : nullptr;
  if (object && !node) return kPropWrongType;
  end = node;
  return kPropOk;
}

// With no node at this end, or a node without a page name, the value is cleared and no empty text
// is set.
void GetEndPage(CDrawObject* end, PropertyValue& value) {
  const char* name = end ? end->GetPageName() : nullptr;
  if (name) value.SetText(name);
  else value.Clear();
}

// The computed name "#U: #U": the kind's singular name and the type text.
void SetRelationshipName(PropertyValue& value, int32_t typeCode, const std::string& typeText) {
  const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
  const char* singular = collection ? collection->GetSingularDisplayName() : nullptr;
  std::string name;
  // The marker byte is dropped because the parts are joined as plain UTF-8 and packed again as a
  // whole below; left in, it would become part of the name. Without a singular name the result
  // starts with the colon.
  if (singular) name = static_cast<unsigned char>(*singular) == 0xFE ? singular + 1 : singular;
  name += ": ";
  name += typeText;
  TextBuffer packed;
  AppendPackedUtf8(packed, name.c_str());
  value.SetHeldText(packed);
}

// Where a line leaves a node: its bounds (the symbol with its texts and
// margins); with `tight`, the symbol itself and a small margin, for nodes
// that stand so close that their bounds meet.
RECT ClipRectOf(CDrawObject& node, bool tight) {
  if (!tight) return node.GetBounds();
  // The symbol is taken as a square about handle point -1. If SymbolSizeFromCode gives 20, the
  // square reaches 23 to each side.
  POINT at{0, 0};
  node.GetHandlePoint(at, -1);
  const int32_t half = SymbolSizeFromCode(node.GetSizeCode()) + 3;
  return RECT{at.x - half, at.y - half, at.x + half, at.y + half};
}

// True as soon as one point differs from the first. The points (5,5) and (5,5) are no line; the
// loop (0,0), (9,0), (0,0) is one, although it ends where it began.
bool IsLine(const std::vector<POINT>& route) {
  if (route.size() < 2) return false;
  for (size_t i = 1; i < route.size(); ++i)
    if (route[i].x != route[0].x || route[i].y != route[0].y) return true;
  return false;
}

// The route from the first end's anchor through the bend points to the
// second's, each end clipped where it leaves its node. Two nodes whose
// bounds meet would leave no line between them: it is then clipped at
// their symbols. `tight` (when given) tells which was done.
std::vector<POINT> RouteOf(CLinkObject& link, bool* tight = nullptr) {
  // An end without an anchor adds no point, so a link with a loose end consists of its bend points
  // and the other anchor, and may have fewer than two points. Callers must check the size before
  // drawing.
  LinkEnds ends;
  link.GetEndPoints(ends);
  std::vector<POINT> whole;
  if (ends.hasStart) whole.push_back(ends.start);
  const PointList& pts = link.Points();
  for (int32_t i = 0; i < pts.GetCount(); ++i) whole.push_back(pts.GetAt(i));
  if (ends.hasEnd) whole.push_back(ends.end);
  std::vector<POINT> route;
  // Clips at the bounds first and, only if no line is left, at the symbols. Each pass starts again
  // from the unclipped route because clipping shortens it in place. The size is tested before each
  // clip, as the first one may have used up the points.
  for (bool close : {false, true}) {
    route = whole;
    if (link.GetFirst() && route.size() >= 2) ClipPathEnd(route, ClipRectOf(*link.GetFirst(), close), kClipFromStart);
    if (link.GetSecond() && route.size() >= 2) ClipPathEnd(route, ClipRectOf(*link.GetSecond(), close), 0);
    if (tight) *tight = close;
    // The second pass helps only where two nodes crowd each other; with one end loose the first
    // result stands. The second result is returned even if it is no line either.
    if (IsLine(route) || !link.GetFirst() || !link.GetSecond()) break;
  }
  return route;
}

}  // namespace

// The type may be a number outside the table, since ToEnum accepts any from 0 and a stored one is
// not checked here; such a type is drawn in grey.
ColorValue EmotionalLinkColor(int32_t type) {
  return type >= 0 && type <= kEmotionalLinkCount ? kLookColors[type] : kEmotionalGrey;
}

// The room kept for a head in a sample: 6 is the head size 2 * w + 2 at the sample's weight of 2.
// BuildRoute only asks whether the result is above 0. The list must match the types for which
// DrawEmotionalLink calls Arrow, or a head would overlap the node.
int32_t GetArrowLength(int32_t type) {
  return (type >= 17 && type <= 22) || (type >= 31 && type <= 35) || type == 37 ? 6 : 0;
}

const char* GetEmotionalLinkKey(int32_t type) { return EnumKeyFromId(type, Enums::EmotionalLink); }

namespace {

// A dictionary text is PackedText: a leading 0xFE marks UTF-8 beyond ASCII.
std::string PlainUtf8(const char* text) {
  if (!text) return {};
  if (static_cast<unsigned char>(*text) == 0xFE) ++text;
  return text;
}

// The table ends at a row without a key. Rows without a text are passed over, so a type that has
// only such rows gives null, like an unknown one.
const EnumEntry* EmotionalLinkRow(int32_t type) {
  for (const EnumEntry* row = Enums::EmotionalLink; row->key; ++row)
    if (row->id == type && row->text) return row;
  return nullptr;
}

// The display text of a social connection; an unknown one as its number.
std::string SocialConnectionText(int32_t connection) {
  for (const EnumEntry* row = Enums::SocialConnection; row->key; ++row)
    if (row->id == connection && row->text) return PlainUtf8(EnumDisplayText(*row, Enums::SocialConnection));
  return connection == 0 ? std::string() : std::to_string(connection);
}

}  // namespace

std::string GetEmotionalLinkText(int32_t type) {
  const EnumEntry* row = EmotionalLinkRow(type);
  // An unknown type shows as its number, for instance "99"; 0 without a row shows nothing.
  if (!row) return type == 0 ? std::string() : std::to_string(type);
  return PlainUtf8(EnumDisplayText(*row, Enums::EmotionalLink));
}

// Appends the types in table order and does not clear the menu first. The range test in the loop
// has to come before seen[] is read, since the row's id is the index.
void FillEmotionalLinkMenu(std::vector<EmotionalLinkMenuItem>& menu, int32_t current, bool enabled) {
  bool seen[kEmotionalLinkCount + 1] = {};
  for (const EnumEntry* row = Enums::EmotionalLink; row->key; ++row) {
    // Alias rows carry no text; a value is listed once, at its first row.
    if (!row->text || row->id < 1 || row->id > kEmotionalLinkCount || seen[row->id]) continue;
    seen[row->id] = true;
    EmotionalLinkMenuItem item;
    // ApplyTypeCommand and ShowEmotionalLinkTip subtract the same base to get the type back, so
    // the commands must stay consecutive.
    item.command = kEmotionalLinkCommandBase + row->id;
    item.text = PlainUtf8(EnumDisplayText(*row, Enums::EmotionalLink));
    item.enabled = enabled;
    item.checked = row->id == current;
    menu.push_back(std::move(item));
  }
}

std::vector<EmotionalLinkMenuItem> CreateEmotionalLinkMenu(int32_t current) {
  std::vector<EmotionalLinkMenuItem> menu;
  menu.reserve(kEmotionalLinkCount);
  FillEmotionalLinkMenu(menu, current);
  return menu;
}

void AddEmotionalLinkMenu(IObjectMenu& menu, int32_t current) {
  for (const EmotionalLinkMenuItem& item : CreateEmotionalLinkMenu(current))
    menu.AddItem(item.command, item.text.c_str(), item.enabled, item.checked);
}

void CEmotionalRelationship::BuildContextMenu(IObjectMenu& menu) { AddEmotionalLinkMenu(menu, m_type); }

// Looks up the tip under the row's key. A type without a tip falls back to its display text, and a
// command outside the range of types gives an empty string.
std::string ShowEmotionalLinkTip(int32_t command) {
  const int32_t type = command - kEmotionalLinkCommandBase;
  const EnumEntry* row = type >= 1 && type <= kEmotionalLinkCount ? EmotionalLinkRow(type) : nullptr;
  if (!row) return {};
  const char* tip = GetEnumerationTip(EnumTableName(Enums::EmotionalLink), row->key);
  if (tip && *tip) return PlainUtf8(tip);
  return GetEmotionalLinkText(type);
}

// Draws the look of one type along the route at weight w. The pen in the type's colour stays
// selected for the whole call; pieces in another colour swap it for themselves and restore it.
// Later pieces lie over earlier ones, so the order within a case is part of the look. Fewer than
// two points draw nothing.
void DrawEmotionalLink(IDrawDevice& dc, int32_t type, int32_t w, const POINT* p, int32_t n) {
  if (n < 2) return;
  ScopedPen pen(dc, GetCachedPen(Rgb(EmotionalLinkColor(type)), w));
  const LookPainter look{dc, type, w, p, n};
  const HBRUSH blue = GetCachedBrush(0xFF0000);
  const HBRUSH white = GetStockObjects().whiteBrush;
  switch (type) {
    case 1:
    case 2: look.SplitMark(7, true); break;
    case 3: look.Route(8); break;
    case 4: look.Route(7); break;
    // Double and triple lines have the same spacing. For w = 2 the double lines lie at -2 and 2,
    // the triple ones at -4, 0 and 4: in both, neighbours are 4 apart, which leaves 2 clear
    // between strokes 2 wide.
    case 6: look.Sides(w, 0); break;
    case 7:
      look.Sides(w, 0);
      look.ZigZag(3 * w / 2, 2 * w, GetCachedPen(Rgb(EmotionalLinkColor(type)), w));
      break;
    case 8:
      look.Sides(2 * w, 0);
      look.Route(0);
      break;
    case 9:
    // The types from 9 to 16 come in pairs that differ only in the step of the red zigzag: for w =
    // 2 it is 14 for type 9 and 6 for type 13, which makes the second much denser.
    case 13: look.RedZigZag(w, type == 9 ? 7 * w : 3 * w); break;
    case 10:
    case 14:
      look.RedZigZag(w, type == 10 ? 7 * w : 3 * w);
      look.GreyRedraw();
      break;
    case 11:
    case 15:
      look.Sides(w, 0);
      look.RedZigZag(w, type == 11 ? 7 * w : 3 * w);
      break;
    case 12:
    case 16:
      // With three lines the outer ones lie at 2 * w, so the zigzag is widened by the same amount
      // to reach past them: for w = 2, 6 against 4.
      look.Sides(2 * w, 0);
      look.Route(0);
      look.RedZigZag(2 * w, type == 12 ? 7 * w : 3 * w);
      break;
    case 17:
      look.Arrow(true, white);
      look.OwnZigZag(w);
      look.GreyRedraw();
      break;
    case 18:
      look.Arrow(true, blue);
      look.OwnZigZag(w);
      break;
    case 19:
      look.Arrow(true, blue);
      look.Sides(2 * w, 0);
      look.OwnZigZag(2 * w);
      break;
    case 20:
      look.Arrow(true, white);
      look.OwnZigZag(w);
      break;
    case 21:
      look.Route(7);
      look.Arrow(false, nullptr);
      break;
    case 22:
      look.Route(0);
      look.Arrow(false, nullptr);
      break;
    case 23:
    case 24:
    case 29:
    case 30: look.SplitMark(0, true); break;
    case 25: look.Sides(w, 1); break;
    case 26:
      look.Sides(2 * w, 1);
      look.Route(1);
      break;
    case 27:
      look.Route(0);
      look.ZigZag(w + 1, 2 * w, GetCachedPen(255, w));
      break;
    case 31:
    case 32:
    case 33:
    case 35:
      look.Arrow(false, nullptr);
      look.SplitMark(0, true);
      break;
    case 34:
      look.Arrow(false, nullptr);
      // The line is drawn whole here, and SplitMark is told to leave out the halves.
      look.Route(0);
      look.SplitMark(0, false);
      break;
    case 36: {
      // DrawEllipseDotLine uses the brush that is selected, so the hollow one is set here to leave
      // the dots as rings.
      ScopedBrush hollow(dc, GetStockObjects().nullBrush);
      DrawEllipseDotLine(dc, 2 * w + 1, p, n);
      break;
    }
    case 37:
      look.Route(0);
      look.Arrow(false, nullptr);
      look.OwnZigZag(w);
      break;
    default: look.Route(0); break;  // 0, 5, 28 and anything unknown
  }
}

void DrawEmotionalLinkSample(IDrawDevice& dc, int32_t type, int32_t x1, int32_t x2, int32_t y) {
  // The dots are centred on the line's points, so the first reaches out to the left of x1. With x1
  // = 10 and x2 = 50 the line runs from 6 to 46, and the rings of radius 5 stand at 6, 16, 26 and
  // 36.
  if (type == 36) {
    x1 -= 4;
    x2 -= 4;
  }
  const POINT p[2] = {{x1, y}, {x2 - GetArrowLength(type), y}};
  DrawEmotionalLink(dc, type, 2, p, 2);
}

// Sets circles of radius r along each segment, 2 * r apart, so that neighbours touch. Each segment
// starts afresh with a dot on its own first point.
void DrawEllipseDotLine(IDrawDevice& dc, int32_t r, const POINT* points, int32_t count) {
  for (int32_t i = 0; i + 1 < count; ++i) {
    // Widened to 64 bits, as differences of far coordinates and the products below do not fit into
    // 32.
    const int64_t x0 = points[i].x, y0 = points[i].y, x1 = points[i + 1].x, y1 = points[i + 1].y;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    // A segment without length has no direction, and the branch for steep segments would divide by
    // dy = 0.
    if (dx == 0 && dy == 0) continue;
    LineDirection dir;
    dir.Set(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    const POINT step = dir.Components(2 * r);
    auto dot = [&](int64_t x, int64_t y) {
      dc.Ellipse(RECT{static_cast<int32_t>(x - r), static_cast<int32_t>(y - r), static_cast<int32_t>(x + r),
                      static_cast<int32_t>(y + r)});
    };
    // Walks along the longer axis, whose difference cannot be 0, and works out the other
    // coordinate from the segment's start each time, so rounding errors do not add up.
    if (std::llabs(dy) < std::llabs(dx)) {
      // A step rounded to 0 would never end the loop; one unit towards the end replaces it.
      const int64_t sx = step.x != 0 ? step.x : (dx > 0 ? 1 : -1);
      // Stops 4 short of the end, so that the last dot does not crowd the next segment's first
      // one. From 0 to 52 with r = 5 the dots stand at 0, 10, 20, 30 and 40; 50 is left out
      // because it is not below 48.
      for (int64_t x = x0; dx > 0 ? x < x1 - 4 : x > x1 + 4; x += sx) dot(x, y0 + (x - x0) * dy / dx);
    } else {
      const int64_t sy = step.y != 0 ? step.y : (dy > 0 ? 1 : -1);
      for (int64_t y = y0; dy > 0 ? y < y1 - 4 : y > y1 + 4; y += sy) dot(x0 + (y - y0) * dx / dy, y);
    }
  }
}

// ---------------------------------------------------------------------------
// Emotional relationships

uint32_t CEmotionalRelationship::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case EP::kEmotionalLink:
    case EP::kEmotional_link: value.SetEnumWithTable(m_type, Enums::EmotionalLink); return kPropOk;
    case EP::kEntity1:
    case EP::kIndividual1: value.SetObject(m_first); return kPropOk;
    case EP::kEntity2:
    case EP::kIndividual2: value.SetObject(m_second); return kPropOk;
    case EP::kComment: value.SetTextItem(m_comment, 0); return kPropOk;
    case EP::kEntity1ZarqMap: GetEndPage(m_first, value); return kPropOk;
    case EP::kEntity2ZarqMap: GetEndPage(m_second, value); return kPropOk;
    case kPropName: SetRelationshipName(value, GetTypeCode(), GetEmotionalLinkText(m_type)); return kPropOk;
    // The general comment property stays empty; this class's own comment is read through
    // EP::kComment.
    case kPropComment: value.Clear(); return kPropOk;
    case kPropDataLevel: value.SetInteger(CountNonEmptyItems(m_comment)); return kPropOk;
    default: return CLinkObject::GetProperty(id, value, flags);
  }
}

uint32_t CEmotionalRelationship::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case EP::kEmotionalLink:
    case EP::kEmotional_link: {
      int32_t n = m_type;
      const uint32_t r = ToEnum(value, Enums::EmotionalLink, n);
      // SetLinkType runs only for an accepted value; on an error the link keeps its type.
      if (r == kPropOk) SetLinkType(n);
      return r;
    }
    case EP::kEntity1:
    case EP::kIndividual1: {
      const uint32_t r = ToEnd(value, m_first);
      // Route and bounds depend on the ends. A refused value also comes through here, which costs
      // no more than working the geometry out again.
      InvalidateGeometry();
      return r;
    }
    case EP::kEntity2:
    case EP::kIndividual2: {
      const uint32_t r = ToEnd(value, m_second);
      InvalidateGeometry();
      return r;
    }
    case EP::kComment: SetItem(m_comment, 0, value.ToText().GetOrEmpty()); return kPropOk;
    case EP::kEntity1ZarqMap:
    // The page names are read from the end nodes, so there is nothing here to store them in.
    case EP::kEntity2ZarqMap: return kPropNotHandled;
    default: return CLinkObject::SetProperty(id, value, flags);
  }
}

// The order of these calls is the layout in the stream: moving, adding or dropping one shifts
// everything after it. That is why m_extra is carried along although the drawing does not use it.
void CEmotionalRelationship::Serialize(CObjectArchive& archive) {
  CLinkObject::Serialize(archive);
  archive.TransferInt32(m_type);
  archive.TransferInt32(m_extra[0]);
  archive.TransferInt32(m_extra[1]);
  TransferColor(archive, m_color);
  archive.TransferArrayOfRefArrays(m_references);
  ArchiveTransferItems(archive, m_comment);
}

// False tells the caller that the command is not one of the type commands; the link is then
// untouched.
bool CEmotionalRelationship::ApplyTypeCommand(int32_t command) {
  const int32_t type = command - kEmotionalLinkCommandBase;
  if (type < 1 || type > kEmotionalLinkCount) return false;
  SetLinkType(type);
  return true;
}

// The route as drawn: for types with an arrow head the second end is taken back to make room for
// it. It is clipped against the same rectangle that RouteOf settled on, hence the `tight` flag.
std::vector<POINT> CEmotionalRelationship::BuildRoute() {
  bool tight = false;
  std::vector<POINT> route = RouteOf(*this, &tight);
  if (route.size() >= 2 && m_second && GetArrowLength(m_type) > 0) {
    // At w = 2 the room is 3 * w = 6, the same as the head's size 2 * w + 2. The mask keeps the
    // distance in the low byte, away from the flags that share the argument.
    const int32_t w = kLineWeights[GetSizeCode()];
    ClipPathEnd(route, ClipRectOf(*m_second, tight), static_cast<uint32_t>(3 * w) & 0xFF);
  }
  return route;
}

void CEmotionalRelationship::Draw(CDrawContext& context) {
  IDrawDevice* dc = context.Device();
  if (!dc) return;
  const std::vector<POINT> route = BuildRoute();
  if (route.size() < 2) return;
  DrawEmotionalLink(*dc, m_type, kLineWeights[GetSizeCode()], route.data(), static_cast<int32_t>(route.size()));
}

void CEmotionalRelationship::ComputeBounds(RECT& out) {
  // Uses the route before it is shortened for an arrow head, so the area the head covers is
  // included. The offset sides then widen the bounds for the zigzags and marks beside the line.
  const std::vector<POINT> route = RouteOf(*this);
  LinkEnds ends;
  GetEndPoints(ends);
  out = m_points.GetBoundsWithEnds(ends.Start(), ends.End());
  const OffsetSides sides =
      OffsetPath(kRelationshipBoundsMargin, route.data(), static_cast<int32_t>(route.size()), nullptr, nullptr);
  for (const auto* side : {&sides.sideA, &sides.sideB})
    for (POINT p : *side) ExtendRectByPoint(out, p);
  // With no second node the loose end is among the bend points, and no node covers its
  // surroundings, so it is included with the margin.
  if (!m_second && !m_points.IsEmpty()) m_points.IncludeEndsInRect(out, kRelationshipBoundsMargin, false, true);
}

void CEmotionalRelationship::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  AppendPackedUtf8(packedOut, GetEmotionalLinkText(m_type).c_str());
  const char* c = GetItem(m_comment, 0);
  if (!IsPackedTextNullOrEmpty(c)) {
    AppendPackedUtf8(packedOut, "\n");
    // The comment is already packed text and is appended as it is, while the type text is plain
    // UTF-8 and has to be packed.
    AppendPacked(packedOut, c);
  }
}

// ---------------------------------------------------------------------------
// Social relationships

CSocialRelationship::Style CSocialRelationship::GetStyle() const noexcept {
  Style style;
  // Puts three one-byte codes into one number that can be compared at once: pattern in bits 0 to
  // 7, begin arrow in 8 to 15, end arrow in 16 to 23. Pattern 1 with end arrow 2 gives 0x020001.
  style.packed = m_pattern | (static_cast<uint32_t>(m_arrowBegin) << 8) | (static_cast<uint32_t>(m_arrowEnd) << 16);
  style.lineColor = m_lineColor;
  style.sizeCode = GetSizeCode();
  return style;
}

// Adds the colour only if it is not listed yet. The list may already hold colours of other objects
// and keeps the order in which they were first met.
void CSocialRelationship::AddUsedColors(std::vector<ColorValue>& used) const {
  if (std::find(used.begin(), used.end(), m_lineColor) == used.end()) used.push_back(m_lineColor);
}

// The second end stays null while the link is being drawn, and the size follows the node it starts
// from.
void CEmotionalRelationship::SetStart(CDrawObject& node, int32_t toolType) {
  SetEnds(&node, nullptr);
  SetLinkType(toolType);
  SetSizeCode(node.GetSizeCode());
}

void CSocialRelationship::SetStart(CDrawObject& node, const ToolState& tool, int32_t command) {
  m_connection = tool.connection;
  m_lineColor = tool.lineColor;
  m_pattern = tool.pattern;
  m_arrowBegin = tool.arrowBegin;
  m_arrowEnd = tool.arrowEnd;
  // A last width of 0 means that none is set; the size then comes from the start node.
  SetSizeCode(tool.lastWidth != 0 ? tool.lastWidth : node.GetSizeCode());
  // Has to follow the copying of the tool's settings, because it overrides three of them: end
  // arrow, connection and colour. Pattern and begin arrow remain the tool's.
  if (command == kCommandNewCaretaker) MakeCaretaker();
  SetEnds(&node, nullptr);
  // On top while it follows the mouse (z-order 200); placed below its ends
  // when it is dropped.
  m_flags = (m_flags & ~0x370u) | 0xC80u;
}

void CSocialRelationship::MakeCaretaker() {
  m_arrowEnd = 2;
  m_connection = kSocialCaretaker;
  m_lineColor = 0x8000;
}

uint32_t CSocialRelationship::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case SR::kConnection: value.SetEnumWithTable(m_connection, Enums::SocialConnection); return kPropOk;
    case SR::kEntity1: value.SetObject(m_first); return kPropOk;
    case SR::kEntity2: value.SetObject(m_second); return kPropOk;
    // None (0) is each one's default: the storage form leaves it out.
    case SR::kDisplayPattern:
      if (!IsStoredDefault(flags, m_pattern == 0)) value.SetEnumWithTable(m_pattern, Enums::PatternLine);
      return kPropOk;
    case SR::kDisplayArrowBegin:
      if (!IsStoredDefault(flags, m_arrowBegin == 0)) value.SetInteger(m_arrowBegin);
      return kPropOk;
    case SR::kDisplayArrowEnd:
      if (!IsStoredDefault(flags, m_arrowEnd == 0)) value.SetInteger(m_arrowEnd);
      return kPropOk;
    case SR::kDisplayColorLine:
      // Black is left out only in the storage form; any other reader gets the colour itself.
      if ((flags & kPropFlagStorage) && m_lineColor == kColorExplicitBlack) value.Clear();
      else value.SetColor(m_lineColor);
      return kPropOk;
    case SR::kComment: value.SetText(m_comment.CStr()); return kPropOk;
    case SR::kEntity1ZarqMap: GetEndPage(m_first, value); return kPropOk;
    case SR::kEntity2ZarqMap: GetEndPage(m_second, value); return kPropOk;
    case kPropName: SetRelationshipName(value, GetTypeCode(), SocialConnectionText(m_connection)); return kPropOk;
    case kPropComment: value.Clear(); return kPropOk;
    case kPropDataLevel: value.SetInteger(IsPackedTextNullOrEmpty(m_comment.CStr()) ? 0 : 1); return kPropOk;
    default: return CLinkObject::GetProperty(id, value, flags);
  }
}

uint32_t CSocialRelationship::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case SR::kConnection: return ToEnum(value, Enums::SocialConnection, m_connection);
    case SR::kEntity1: {
      const uint32_t r = ToEnd(value, m_first);
      InvalidateGeometry();
      return r;
    }
    case SR::kEntity2: {
      const uint32_t r = ToEnd(value, m_second);
      InvalidateGeometry();
      return r;
    }
    // The pattern may be given as a table entry or a number; the arrows have no table and take
    // numbers from 0 to 255 only.
    case SR::kDisplayPattern: return ToCode8(value, Enums::PatternLine, m_pattern);
    case SR::kDisplayArrowBegin: return ToCode8(value, nullptr, m_arrowBegin);
    case SR::kDisplayArrowEnd: return ToCode8(value, nullptr, m_arrowEnd);
    case SR::kDisplayColorLine: return value.ToColorOrZero(m_lineColor);
    case SR::kComment: {
      // The whole PackedText: a UTF-16 text holds zero bytes before its end.
      const PropertyText t = value.ToText();
      const char* packed = t.GetOrEmpty();
      if (IsPackedTextEmpty(packed)) m_comment.Clear();
      else m_comment.Assign(packed, PackedTextSize(packed));
      return kPropOk;
    }
    case SR::kEntity1ZarqMap:
    case SR::kEntity2ZarqMap: return kPropNotHandled;
    default: return CLinkObject::SetProperty(id, value, flags);
  }
}

// As with the emotional kind, the order of the calls is the stream layout and must not change.
void CSocialRelationship::Serialize(CObjectArchive& archive) {
  CLinkObject::Serialize(archive);
  TransferLineStyle(archive, m_pattern, m_arrowBegin, m_arrowEnd);
  archive.TransferInt32(m_connection);
  TransferColor(archive, m_lineColor);
  archive.TransferInt32(m_extra);
  archive.TransferText(m_comment);
  archive.TransferArrayOfRefArrays(m_references);
}

void CSocialRelationship::Draw(CDrawContext& context) {
  IDrawDevice* dc = context.Device();
  if (!dc) return;
  bool tight = false;
  std::vector<POINT> route = RouteOf(*this, &tight);
  if (route.size() < 2) return;
  const int32_t size = GetSizeCode();
  const int32_t w = kLineWeights[size];
  ScopedPen pen(*dc, GetPenForStyle(m_lineColor, size));
  // Masked so that a large weight cannot spill into the flag bits combined with the size below.
  const uint32_t arrowSize = static_cast<uint32_t>(2 * w + 2) & kArrowSizeMask;
  // Each end with an arrow is taken back by the head's size, so that the line stops short of the
  // node. A loose end has no node to clip against and is left alone.
  if (m_arrowBegin && m_first) ClipPathEnd(route, ClipRectOf(*m_first, tight), arrowSize | kClipFromStart);
  if (m_arrowEnd && m_second && route.size() >= 2) ClipPathEnd(route, ClipRectOf(*m_second, tight), arrowSize);
  // On a short link the arrow clipping may have used up what was left of the line.
  if (route.size() < 2) return;
  const int32_t n = static_cast<int32_t>(route.size());
  // The two calls differ in bit 0x10000, which is set for the head at the route's start.
  if (m_arrowBegin) DrawArrowStyle(*dc, m_arrowBegin, Rgb(m_lineColor), n, route.data(), arrowSize | 0x30000);
  if (m_arrowEnd) DrawArrowStyle(*dc, m_arrowEnd, Rgb(m_lineColor), n, route.data(), arrowSize | 0x20000);
  DrawPatternPolyline(*dc, route.data(), n, m_pattern, w);
}

void CSocialRelationship::ComputeBounds(RECT& out) {
  LinkEnds ends;
  GetEndPoints(ends);
  out = m_points.GetBoundsWithEnds(ends.Start(), ends.End());
  // This kind has no marks beside its line, so only arrow heads call for a margin.
  if (m_arrowBegin || m_arrowEnd) {
    out.left -= kRelationshipBoundsMargin;
    out.top -= kRelationshipBoundsMargin;
    out.right += kRelationshipBoundsMargin;
    out.bottom += kRelationshipBoundsMargin;
  }
}

void CSocialRelationship::BuildContextMenu(IObjectMenu& menu) { menu.AddViewMenuPart(kMenuPartSocialRelationship); }

void CSocialRelationship::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  AppendPackedUtf8(packedOut, SocialConnectionText(m_connection).c_str());
  if (!IsPackedTextNullOrEmpty(m_comment.CStr())) {
    AppendPackedUtf8(packedOut, "\n");
    AppendPacked(packedOut, m_comment.CStr());
  }
}

// ---------------------------------------------------------------------------
// Linking with the mouse

int32_t CEmotionalRelationship::OnLinkDrag(int32_t step, void* creation) {
  // Without a creation state there is nothing to link, and the step is handed back unchanged. The
  // cast relies on the caller passing a CLinkCreation behind the void pointer.
  if (!creation) return step;
  return RelationshipLinkDrag(*this, step, *static_cast<CLinkCreation*>(creation));
}

int32_t CSocialRelationship::OnLinkDrag(int32_t step, void* creation) {
  if (!creation) return step;
  auto& state = *static_cast<CLinkCreation*>(creation);
  const int32_t answer = RelationshipLinkDrag(*this, step, state);
  // Set after the step, because the step may change the target; with no target under way the
  // message is taken away again.
  state.SetMessage(state.GetTarget() ? LinkStatusText("statusLinkSocialEntities") : nullptr);
  return answer;
}

// ---------------------------------------------------------------------------
// Creating a relationship between two existing nodes

std::unique_ptr<CEmotionalRelationship> MakeEmotionalRelationship(CDrawObject* first, CDrawObject* second,
                                                                  int32_t type) {
  auto link = std::make_unique<CEmotionalRelationship>();
  link->SetEnds(first, second);
  link->SetLinkType(type);
  const int32_t a = first ? first->GetSizeCode() : 0;
  const int32_t b = second ? second->GetSizeCode() : 0;
  // Between two nodes the smaller size wins: 3 and 5 give 3. With one end missing its size counts
  // as 0 and the maximum picks the other: 3 and none give 3, and no ends at all give 0.
  link->SetSizeCode(first && second ? std::min(a, b) : std::max(a, b));
  // Comes last, as the bounds depend on the ends, type and size set above.
  link->UpdateBounds();
  return link;
}

CEmotionalRelationship* CreateEmotionalRelationship(CGlobal& global, IDocumentView* view, CDrawObject* first,
                                                    CDrawObject* second, int32_t type) {
  std::unique_ptr<CEmotionalRelationship> link = MakeEmotionalRelationship(first, second, type);
  // Ownership is given up before AddObject, so the document answers for the link from there on;
  // the returned pointer is for use only and must not be deleted.
  CEmotionalRelationship* added = link.release();
  global.AddObject(added, view);
  return added;
}
