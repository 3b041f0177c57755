/*
 * Joins the child links of a family's twins with a bar, and lets the user move, style, select and
 * query it. The bar's level is not stored as a position: FindLowest compares the links on the
 * twin's page with the family's children line, and GetBarPoints places the bar between the two by
 * m_ratio, in thousandths. Drawing, hit testing and handle drags all ask GetBarPoints, so they
 * agree on where the bar is. m_links can hold links that now name another twin, so readers of it
 * keep only those whose GetTwin is this one.
 */
#include "objects/families/Twins.h"

#include <algorithm>
#include <climits>
#include <string>

#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PointList.h"
#include "document/pages/GridGeometry.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/lines/PatternLine.h"
#include "objects/records/RecordFields.h"

namespace {

// GetTypeText indexes this by the stored type, so the order of the texts must match the type
// numbers 1 to 3; entry 0 stands for no type.
const char* const kTypeTexts[] = {"", "Fraternal", "Identical", "Unknown"};
// Indexed by the number of twins: entry 2 is Twins, entry 8 is Octuplets. GetTwinCountText tests
// against a literal 9, so a longer table needs that test changed with it.
const char* const kCountTexts[] = {"Twin?",      "Single Twin?", "Twins",      "Triplets",  "Quadruplets",
                                   "Quintuplets", "Sextuplets",  "Septuplets", "Octuplets"};
// The most links a bar made from the links' own routes takes in.
constexpr int kMaxPerLinkPoints = 100;

// Only the low 24 bits of the scratch value count here; a mark held solely in higher bits reads as
// not alive.
bool Alive(const IArchiveObject* o) { return o && (o->GetScratch() & 0xFFFFFF) != 0; }

// Null and objects of another type both give null, so callers need a single test. The type code
// has to be checked before the cast because the lists hold untyped pointers.
CPedigreeLink* AsLink(void* item) {
  auto* o = static_cast<IRuntimeObject*>(item);
  return o && o->GetTypeCode() == kTypePedigreeLink ? static_cast<CPedigreeLink*>(o) : nullptr;
}

// A missing node or a missing date gives an empty string, so the comparison in ChildBefore
// receives a usable pointer either way.
std::string BirthOf(CNodeObject* node) {
  if (!node) return std::string();
  PropertyValue v;
  node->GetProperty(Props::Individual::kBirthDate, v, kPropFlagStorage);
  return v.GetDateData() ? std::string(v.GetDateData()) : std::string();
}

// Children in the order a family sorts them: birth, then x.
bool ChildBefore(CNodeObject* a, CNodeObject* b, int32_t* tieBreak) {
  // Equal dates return false and set tieBreak. It is not cleared in the other cases, so the caller
  // must start it at zero.
  const int c = CompareEncodedDates(BirthOf(a).c_str(), BirthOf(b).c_str());
  if (c != 0) return c < 0;
  if (tieBreak) *tieBreak = 1;
  return false;
}

// Multiplying before dividing keeps the fraction: Scale(50, 1000, 200) is 250, where dividing
// first would give 0. The 64-bit operands leave room for a coordinate times a thousand, and a zero
// divisor gives 0.
int64_t Scale(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : a * b / c; }


void DrawSquare(IDrawDevice& dc, POINT p, COLORREF colour) {
  dc.FillSolidRect(HandleRect(RECT{p.x, p.y, p.x, p.y}), colour);
}

// The individual's link that makes it a child (this appearance only),
// among the objects that refer to it.
CPedigreeLink* FindParentPedigreeLink(CDrawObject& individual) {
  PtrArray referring;
  // A document gathers the referring objects itself; without one, the individual's own back
  // references are searched instead.
  if (IDrawingDocument* document = GetDrawingDocument(individual.GetOwnerDocument())) {
    document->CollectDependents(individual, referring);
  } else {
    for (void* item : individual.BackReferences()) referring.Add(item);
  }
  for (void* item : referring) {
    CPedigreeLink* link = AsLink(item);
    // The individual can be a parent in one family and a child in another, so parent links are
    // passed over. The first child link found is returned.
    if (link && !link->IsParentLink() && static_cast<CDrawObject*>(link->GetIndividual()) == &individual) return link;
  }
  return nullptr;
}

}  // namespace

// Negative counts read as 0, and from 9 upwards one general text serves.
const char* GetTwinCountText(int32_t count) {
  if (count < 0) count = 0;
  return count < 9 ? kCountTexts[count] : "Multiple Births";
}

int32_t TwinTypeOfCommand(int32_t command) {
  switch (command) {
    case kCommandTwinFraternal: return kTwinFraternal;
    case kCommandTwinIdentical: return kTwinIdentical;
    case kCommandTwinUnknown: return kTwinUnknown;
    // An unlisted command gives 0, which is also the value of a twin with no type.
    default: return 0;
  }
}

CTwin::CTwin() { InitZOrder(); }

CTwin::~CTwin() {
  // Whatever the order objects are deleted in, no link keeps a dangling
  // twin.
  for (void* item : m_links) {
    // A link that has since been given to another twin keeps that one; only links still pointing
    // here are cleared.
    if (CPedigreeLink* link = static_cast<CPedigreeLink*>(item); link && link->GetTwin() == this) link->ForgetTwin();
  }
  m_refs.DeleteAll();
}

bool CTwin::SetTwinType(int32_t type) noexcept {
  // A value beyond the mask is refused because its extra bits would spill into the other flags
  // kept in m_typeWord. The line below replaces the type bits and leaves those flags alone.
  if (type < 0 || type > static_cast<int32_t>(kTwinTypeMask)) return false;
  m_typeWord = (m_typeWord & ~kTwinTypeMask) | static_cast<uint32_t>(type);
  return true;
}

void CTwin::SetX(int32_t x) noexcept {
  m_x = x;
  InvalidateGeometry();
  // The links start from the anchor: their routes moved with it.
  for (void* item : m_links) {
    if (CPedigreeLink* link = AsLink(item); link && link->GetTwin() == this) link->InvalidateGeometry();
  }
}

void CTwin::SetRatio(int32_t ratio) noexcept {
  // The value is taken as given; UpdateLayout brings it into range later, for a twin that has a
  // family.
  m_ratio = ratio;
  InvalidateGeometry();
}

void CTwin::SetFamily(CFamily* family) noexcept {
  m_family = family;
  InvalidateGeometry();
}

ColorValue CTwin::GetDefaultColor(int32_t type) noexcept {
  switch (type) {
    // Draw returns early for a colour with this bit, so a bar in this colour is not drawn.
    case kTwinFraternal: return kColorTransparent;
    case kTwinIdentical: return kColorExplicitBlack;
    default: return 0x808080;
  }
}

int32_t CTwin::GetLineStyle() const noexcept {
  // The solid line flag wins over whatever style the type would choose.
  if (IsSolidLine()) return 0;
  switch (GetTwinType()) {
    case 0: return 8;
    case kTwinIdentical: return 0;
    default: return 3;
  }
}

const char* CTwin::GetTypeText() const noexcept {
  const int32_t t = GetTwinType();
  return t >= 1 && t <= 3 ? kTypeTexts[t] : "";
}

std::vector<TwinMenuItem> CTwin::GetTypeMenu() const {
  std::vector<TwinMenuItem> menu;
  for (int32_t command : {kCommandTwinIdentical, kCommandTwinFraternal, kCommandTwinUnknown}) {
    const int32_t type = TwinTypeOfCommand(command);
    menu.push_back(TwinMenuItem{command, type, type == GetTwinType()});
  }
  return menu;
}

// --- links ------------------------------------------------------------------

void CTwin::AddLink(CPedigreeLink* link) {
  // A link listed twice would count twice in IsValid, and so let a single link pass for a pair.
  if (link) m_links.AddUnique(link);
  InvalidateGeometry();
}

void CTwin::RemoveLink(CPedigreeLink* link) {
  m_links.Remove(link);
  InvalidateGeometry();
}

void CTwin::GetLinkList(PtrArray& out) const {
  out.RemoveAll();
  for (void* item : m_links) {
    if (CPedigreeLink* link = AsLink(item); link && link->GetTwin() == this) out.Add(link);
  }
}

void CTwin::GetLinksOnPage(std::vector<CPedigreeLink*>& out) const {
  out.clear();
  const int32_t page = GetPageIndex();
  for (void* item : m_links) {
    CPedigreeLink* link = AsLink(item);
    // The bar belongs to one page, so links on other pages must not affect its level or its ends.
    if (link && link->GetTwin() == this && link->GetPageIndex() == page) out.push_back(link);
  }
}

void CTwin::GetSiblings(PtrArray& out) const {
  out.RemoveAll();
  std::vector<CNodeObject*> twins;
  for (void* item : m_links) {
    CPedigreeLink* link = AsLink(item);
    if (link && link->GetTwin() == this && link->GetIndividual()) twins.push_back(link->GetIndividual());
  }
  std::stable_sort(twins.begin(), twins.end(), [](CNodeObject* a, CNodeObject* b) {
    int32_t tie = 0;
    if (ChildBefore(a, b, &tie)) return true;
    // Only equal birth dates fall through to the position. Two twins of the same date at x 300 and
    // x 120 come out with 120 first; if x is equal too, the stable sort keeps the order of
    // m_links.
    return tie && a->GetX() < b->GetX();
  });
  // The list holds untyped pointers, so the cast fixes which base is stored; GetToolTipText casts
  // the items back to the same base. AddUnique drops an individual reached through a second link.
  for (CNodeObject* t : twins) out.AddUnique(static_cast<IRuntimeObject*>(t));
}

int32_t CTwin::GetTwinCount() const {
  PtrArray twins;
  // Counts distinct individuals, not links, because GetSiblings removes repeats.
  GetSiblings(twins);
  return twins.GetCount();
}

void CTwin::CenterOnTwins() {
  PtrArray links;
  GetLinkList(links);
  // Without links there is no centre to take, and the anchor stays where it was.
  if (links.IsEmpty()) return;
  SetX(GetLinksCenterX(links));
}

void CenterTwinsOfList(const PtrArray& list) {
  for (void* item : list) {
    auto* o = static_cast<IRuntimeObject*>(item);
    if (o && o->GetTypeCode() == kTypeTwin) static_cast<CTwin*>(o)->CenterOnTwins();
  }
}

void SetTwinOfLinks(const PtrArray& links, CTwin* twin) {
  for (void* item : links) {
    if (CPedigreeLink* link = AsLink(item)) link->SetTwin(twin);
  }
}

// Reduces the selection to distinct child links of one family and asks for more than `count` of
// them: with a count of 1, two are needed. An individual selected together with its own child link
// counts once. Objects that are neither individuals, links nor twins are ignored.
bool CanSelectionBeTwins(const PtrArray& selection, int32_t count) {
  const CFamily* family = nullptr;
  bool first = true;
  int32_t twins = 0;
  PtrArray childLinks;
  for (void* item : selection) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    CPedigreeLink* link = nullptr;
    switch (object->GetTypeCode()) {
      case kTypeIndividual:
        link = FindParentPedigreeLink(*static_cast<CDrawObject*>(object->QueryKind(kKindDrawObject)));
        // An individual that is nobody's child here cannot be a twin, so it rules out the whole
        // selection, not just itself.
        if (!link) return false;
        break;
      case kTypePedigreeLink:
        link = static_cast<CPedigreeLink*>(object);
        // A link to a parent says nothing about twins and is skipped without rejecting the
        // selection.
        if (link->IsParentLink()) continue;
        break;
      case kTypeTwin:
        // One twin object may be part of the selection; a second makes the answer no.
        if (++twins > 1) return false;
        continue;
      default: continue;
    }
    // The separate flag is needed because a null family is a possible value for the first link and
    // cannot also mean that none has been seen.
    if (!first && link->GetFamily() != family) return false;
    family = link->GetFamily();
    first = false;
    childLinks.AddUnique(link);
  }
  return childLinks.GetCount() > count;
}

// --- the bar ----------------------------------------------------------------

int32_t CTwin::GetChildLineY() const noexcept { return m_family ? m_family->GetChildLineY() : 0; }

CTwin::Lowest CTwin::FindLowest(int32_t& e) const {
  // Without a family there is no children line to measure from, so the bar can only follow the
  // links' own routes.
  if (!m_family) return Lowest::kPerLink;
  const int32_t c = GetChildLineY();
  std::vector<CPedigreeLink*> links;
  GetLinksOnPage(links);
  bool found = false;
  for (CPedigreeLink* link : links) {
    // y grows downwards, so a link reaches below the children line when g > c. The result is the
    // smallest such reach: with c at 100 and links reaching 180 and 150, e becomes 150, a depth
    // both links attain.
    const int32_t g = link->GetLowestY();
    if (!found) {
      if (g > c) {
        e = g;
        found = true;
      }
      continue;
    }
    if (g < e) {
      // A link that does not reach below the children line leaves no room
      // for a level bar.
      if (g <= c) return Lowest::kPerLink;
      e = g;
    }
  }
  return found ? Lowest::kFound : Lowest::kNone;
}

bool CTwin::GetBarY(int32_t& low, int32_t& high) const {
  int32_t e = 0;
  // A bar that follows the links' routes has no single level; the outputs are then left untouched.
  if (FindLowest(e) != Lowest::kFound) return false;
  low = GetChildLineY();
  high = e;
  return true;
}

// Fills the bar's points, or, given dragPoint, turns the pointer's height into a new ratio and
// leaves `out` empty. A level bar has exactly two points, its left and right ends; otherwise there
// is one point for each link, up to the limit.
void CTwin::GetBarPoints(std::vector<POINT>& out, const POINT* dragPoint) {
  out.clear();
  std::vector<CPedigreeLink*> links;
  GetLinksOnPage(links);
  int32_t e = 0;
  const Lowest lowest = FindLowest(e);
  if (lowest == Lowest::kNone) return;
  if (lowest == Lowest::kFound) {
    const int32_t c = GetChildLineY();
    if (dragPoint) {
      // FindLowest only finds e below c, so the division is safe; the
      // layout clamps the ratio.
      if (e > c) {
        // With c at 100 and e at 200, a pointer at y 150 gives a ratio of 500. Clamping keeps the
        // bar within the allowed part of the span however far the pointer goes.
        m_ratio = std::clamp(ClampToInt32(Scale(static_cast<int64_t>(dragPoint->y) - c, 1000, static_cast<int64_t>(e) - c)),
                             kTwinRatioMin, kTwinRatioMax);
      }
      m_flags |= kDrawLinkHighlight;
      // Clearing the flag before the call marks the geometry as stale, so the layout reflects the
      // new ratio during the drag.
      m_flags &= ~kDrawGeometryValid;
      UpdateLayoutNow();
      return;
    }
    // The reverse of the drag formula: with c at 100, e at 200 and a ratio of 300, the bar lies at
    // y 130.
    const int32_t f = ClampToInt32(c + Scale(static_cast<int64_t>(e) - c, m_ratio, 1000));
    // These starting values are sure to be replaced, since kFound means at least one link on the
    // page was examined.
    int32_t minX = INT32_MAX, maxX = INT32_MIN;
    for (CPedigreeLink* link : links) {
      // Links may slant, so each one's x is taken at the bar's own level and not at its end.
      const int32_t x = link->GetXAtY(f);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    out.push_back({minX, f});
    out.push_back({maxX, f});
    return;
  }
  // Without a common level a drag has no ratio to derive, so it changes nothing.
  if (dragPoint) return;
  int n = 0;
  for (CPedigreeLink* link : links) {
    if (++n > kMaxPerLinkPoints) break;
    out.push_back(link->GetPointAtFraction(m_ratio));
  }
}

// --- layout and drawing ---------------------------------------------------------

void CTwin::UpdateLayout(CDrawContext&) {
  if (m_flags & kDrawBoundsValid) return;
  if (m_family) {
    // A ratio from SetRatio or from storage may be out of range; it is corrected here before the
    // bar is placed by it.
    m_ratio = std::clamp(m_ratio, kTwinRatioMin, kTwinRatioMax);
    const int32_t c = GetChildLineY();
    // The box starts as the anchor point and grows to take in the links' bounds.
    RECT r{m_x, c, m_x, c};
    PtrArray links;
    GetLinkList(links);
    for (void* item : links) {
      const RECT& b = static_cast<CPedigreeLink*>(item)->GetBounds();
      // An empty box must not take part: one at 0,0 would stretch the bounds to the page origin.
      if (b.left >= b.right || b.top >= b.bottom) continue;
      r = {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right), std::max(r.bottom, b.bottom)};
    }
    // The anchor's handle stays inside.
    const RECT handle = HandleRect(RECT{m_x, c, m_x, c});
    r = {std::min(r.left, handle.left), std::min(r.top, handle.top), std::max(r.right, handle.right),
         std::max(r.bottom, handle.bottom)};
    m_bounds = r;
  }
  m_flags |= kDrawGeometryValid;
}

void CTwin::Draw(CDrawContext& context) {
  IDrawDevice* device = context.Device();
  if (!device) return;
  const ColorValue colour = GetDrawColor();
  if (colour & kColorTransparent) return;
  std::vector<POINT> bar;
  GetBarPoints(bar);
  // A line needs two points. A single link following its own route gives only one, and then
  // nothing is drawn.
  if (bar.size() < 2) return;
  IDrawDevice& dc = *device;
  const int32_t s = GetSizeCode();
  ScopedPen pen(dc, GetPenForStyle(colour, s));
  PatternPen patterned(dc);
  patterned.SetPattern(GetLineStyle(), kLineWeights[s]);
  patterned.MoveTo(bar[0].x, bar[0].y);
  for (size_t i = 1; i < bar.size(); ++i) patterned.LineTo(bar[i].x, bar[i].y);
}

void CTwin::DrawSelection(IDrawDevice& dc) {
  const bool highlighted = HasFlags(kDrawLinkHighlight);
  if (highlighted) {
    dc.SetBkColor(255);
    PtrArray links;
    GetLinkList(links);
    // While the twin is being dragged or highlighted, its links show their selection too, so the
    // user sees what belongs to it.
    for (void* item : links) static_cast<CPedigreeLink*>(item)->DrawSelection(dc);
  }
  // COLORREF keeps red in the low byte: the highlighted square is red, the ordinary one dark blue.
  DrawSquare(dc, {m_x, GetChildLineY()}, highlighted ? 0x0000FF : 0x800000);
  std::vector<POINT> bar;
  GetBarPoints(bar);
  PointList points;
  if (!bar.empty()) points.SetPoints(bar.data(), static_cast<int32_t>(bar.size()));
  points.DrawHandles(dc, nullptr, nullptr, highlighted);
}

void CTwin::MoveBy(int32_t dx, int32_t dy) {
  // Only x is held here; the anchor's height comes from the family's children line. The sum is
  // made in 64 bits and clamped so that a large move cannot wrap round.
  m_x = ClampToInt32(static_cast<int64_t>(m_x) + dx);
  CDrawObject::MoveBy(dx, dy);
}

void CTwin::SnapToGrid() {
  // The leading :: is needed: without it the name would find this member, which takes no argument.
  m_x = ::SnapToGrid(m_x);
  InvalidateGeometry();
}

// --- hit testing and handles ------------------------------------------------

int32_t CTwin::HitTestPoint(int32_t x, int32_t y, uint32_t flags) {
  const int32_t c = GetChildLineY();
  // The anchor is tested before the bar, so it wins where the two overlap. The subtraction is done
  // in 64 bits to avoid overflow with extreme coordinates.
  if ((flags & kHitHandles) && std::abs(static_cast<int64_t>(x) - m_x) <= kHandleTolerance &&
      std::abs(static_cast<int64_t>(y) - c) <= kHandleTolerance) {
    return kTwinHandleAnchor;
  }
  std::vector<POINT> bar;
  GetBarPoints(bar);
  if (bar.empty()) return kHitNone;
  PointList points;
  points.SetPoints(bar.data(), static_cast<int32_t>(bar.size()));
  const int32_t hit = points.HitTestHandle(x, y, nullptr, nullptr);
  // A caller that did not ask for handles still learns that the bar was hit, but as a hit on the
  // body.
  if (hit > 0) return (flags & kHitHandles) ? hit : kHitBody;
  return hit;
}

int32_t CTwin::GetHandleCursor(int32_t handle, uint32_t flags) {
  if (!(flags & 1)) return 0;
  if (handle == kTwinHandleAnchor) return kCursorTwinAnchor;
  return handle >= kTwinHandleBarBase ? kCursorTwinBar : 0;
}

bool CTwin::GetHandlePoint(POINT& out, int32_t handle) {
  // Handle -1 asks for the middle of the bounds, which needs neither a family nor a bar.
  if (handle == -1) {
    out = {ClampToInt32((static_cast<int64_t>(m_bounds.left) + m_bounds.right) / 2),
           ClampToInt32((static_cast<int64_t>(m_bounds.top) + m_bounds.bottom) / 2)};
    return true;
  }
  if (handle == kTwinHandleAnchor) {
    out = {m_x, GetChildLineY()};
    return true;
  }
  out = {0, 0};
  if (handle < kTwinHandleBarBase) return false;
  std::vector<POINT> bar;
  GetBarPoints(bar);
  // Two handle numbers belong to each bar point, so the halved offset is the point's index. The
  // test below refuses an index past the end and an odd handle at index 0; `out` is then 0,0.
  const int32_t i = (handle - kTwinHandleBarBase) / 2;
  if (bar.empty() || i >= static_cast<int32_t>(bar.size()) || ((handle & 1) && i == 0)) return false;
  PointList points;
  points.SetPoints(bar.data(), static_cast<int32_t>(bar.size()));
  out = points.GetHandlePoint(handle, nullptr, nullptr);
  return true;
}

void CTwin::DragHandle(int32_t& handle, POINT point, uint32_t) {
  if (handle == kTwinHandleAnchor) {
    SetX(point.x);
    m_flags |= kDrawLinkHighlight;
    m_flags &= ~kDrawGeometryValid;
    UpdateLayoutNow();
  } else if (handle >= kTwinHandleBarBase) {
    std::vector<POINT> unused;
    // The drag does its work by changing m_ratio, so the points vector stays empty and is thrown
    // away.
    GetBarPoints(unused, &point);
  }
}

// --- validity, pages and settling -------------------------------------------

bool CTwin::IsValid() {
  if (!Alive(m_family)) return false;
  PtrArray links;
  GetLinkList(links);
  int32_t present = 0;
  for (void* item : links) present += Alive(static_cast<CPedigreeLink*>(item)) ? 1 : 0;
  // A twin needs a living family and at least two living links; a link counts as living by its
  // scratch mark.
  return present >= 2;
}

// The requested page is ignored: the twin goes where its family is, and only if each linked
// individual is on that page. Otherwise it is marked misplaced and its page index is left alone.
int32_t CTwin::SetPage(int32_t) {
  if (!m_family) {
    m_misplaced = true;
    return 0;
  }
  const int32_t page = m_family->GetPageIndex();
  PtrArray links;
  GetLinkList(links);
  for (void* item : links) {
    CNodeObject* twin = static_cast<CPedigreeLink*>(item)->GetIndividual();
    if (!twin || twin->GetPageIndex() != page) {
      // Kept and marked; the stored flags stay as they were, so the twin
      // does not reload hidden.
      m_misplaced = true;
      return 0;
    }
  }
  m_misplaced = false;
  SetPageIndex(page);
  return 1;
}

int32_t CTwin::Settle(const PtrArray&) {
  int32_t changed = 0;
  auto mark = [&changed](CDrawObject* o) {
    // Only an unmarked object is marked, so existing marks survive, and repeated passes come to an
    // end once nothing changes.
    if (o && o->GetScratch() == 0) {
      o->SetScratch(kSettleDependent);
      changed = 1;
    }
  };
  if (m_family && m_family->GetScratch() != 0) mark(this);
  // The scratch value is read again here on purpose: a twin just marked through its family passes
  // the mark on to its individuals in the same call.
  if (GetScratch() != 0) {
    mark(m_family);
    PtrArray links;
    GetLinkList(links);
    for (void* item : links) mark(static_cast<CPedigreeLink*>(item)->GetIndividual());
  }
  return changed;
}

// Spreads a relational selection through the twin: upward and connected modes reach the family,
// the children and downward modes the linked individuals. An unmarked or excluded twin passes
// nothing on, and the result tells whether anything new was marked.
int32_t CTwin::SettleFlags(uint32_t mode) {
  const uintptr_t own = GetScratch();
  if (own == 0 || (own & kSpreadExcluded)) return 0;
  int32_t changed = 0;
  auto mark = [&changed](CDrawObject* o, uintptr_t v) {
    if (o && o->GetScratch() == 0) {
      o->SetScratch(v);
      changed = 1;
    }
  };
  if (mode & (kSpreadParentGeneration | kSpreadUpward | kSpreadConnected)) mark(m_family, kSpreadReached);
  if (mode == kSpreadChildren || mode == kSpreadDownward) {
    PtrArray links;
    GetLinkList(links);
    // In the children mode the individuals get a mark of their own, distinct from the one for
    // plainly reached objects.
    const uintptr_t v = mode == kSpreadChildren ? kSpreadSecond : kSpreadReached;
    for (void* item : links) mark(static_cast<CPedigreeLink*>(item)->GetIndividual(), v);
  }
  return changed;
}

// --- menu and tip -------------------------------------------------------------

void CTwin::BuildContextMenu(IObjectMenu& menu) {
  CDrawObject::BuildContextMenu(menu);
  menu.AddViewMenuPart(kMenuPartTwin);
}

// Builds a text such as "Identical Twins: A, B", with names in the order of GetSiblings. Without a
// type the text starts at the count; a comment, if present, follows on a new line.
void CTwin::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  std::string text = GetTypeText();
  if (!text.empty()) text += ' ';
  text += GetTwinCountText(GetTwinCount());
  text += ": ";
  PtrArray twins;
  GetSiblings(twins);
  bool firstName = true;
  for (void* item : twins) {
    auto* doc = static_cast<CDocObject*>(static_cast<IRuntimeObject*>(item)->QueryKind(kKindDocObject));
    if (!doc) continue;
    if (!firstName) text += ", ";
    text += PackedTextToNarrow(doc->GetPropertyText(kPropName).GetOrEmpty());
    firstName = false;
  }
  AppendPackedUtf8(packedOut, text.c_str());
  if (!IsPackedTextNullOrEmpty(m_comment.CStr())) {
    AppendPacked8Bit(packedOut, "\r\n");
    AppendPacked(packedOut, m_comment.CStr());
  }
}

// --- properties ---------------------------------------------------------------

uint32_t CTwin::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kTwinPropX:
    case kTwinPropPositionX: value.SetInteger(m_x); return kPropOk;
    case kPropName:
    case kTwinPropMultiples: value.SetPooledText(std::string_view(GetTwinCountText(GetTwinCount()))); return kPropOk;
    case kTwinPropType:
    case kTwinPropTypeAlias:
      // With no type the value is left as the caller passed it, still with kPropOk.
      if (GetTwinType() != 0) {
        value.SetEnum(GetTwinType());
        value.SetBinding(this, kTwinPropType);
      }
      return kPropOk;
    case kTwinPropFamily: value.SetObject(m_family); return kPropOk;
    case kTwinPropSiblings:
    case kTwinPropIndividuals: {
      PtrArray& list = value.SetHeldList(this, id);
      GetSiblings(list);
      return kPropOk;
    }
    case kTwinPropColor:
      if ((flags & kPropFlagStorage) && m_color == 0) value.Clear();
      else value.SetColor(m_color);
      return kPropOk;
    case kTwinPropSolidLine: value.SetBool(IsSolidLine()); return kPropOk;
    case kTwinPropRatio:
      if ((flags & kPropFlagStorage) && m_ratio == kTwinRatioDefault) value.Clear();
      else value.SetInteger(m_ratio);
      return kPropOk;
    case kTwinPropComment:
      if (m_comment.GetLength() == 0) value.Clear();
      else value.SetText(m_comment.CStr());
      return kPropOk;
    case kTwinPropFamilyName:
      if (m_family) m_family->GetProperty(kPropName, value, flags);
      return kPropOk;
    default: return CDrawObject::GetProperty(id, value, flags);
  }
}

uint32_t CTwin::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kTwinPropX:
    case kTwinPropPositionX: {
      if (value.IsEmpty()) return kPropOk;
      int32_t x = 0;
      // A value that holds no number leaves the position unchanged and is not reported as an
      // error; other failures are passed on.
      if (const uint32_t r = value.ToInteger(x)) return r == kPropNoValue ? kPropOk : r;
      SetX(x);
      return kPropOk;
    }
    case kPropName:
    case kTwinPropMultiples:
    case kTwinPropSiblings:
    case kTwinPropIndividuals:
    // These are worked out from the links and the family, so a write is accepted and dropped.
    case kTwinPropFamilyName: return kPropOk;  // computed
    case kTwinPropType:
    case kTwinPropTypeAlias: {
      if (value.IsEmpty()) {
        SetTwinType(0);
        return kPropOk;
      }
      const int32_t type = EnumValueOf(*this, value, kTwinPropType);
      if (!SetTwinType(type)) return kPropWrongType;
      InvalidateGeometry();
      return kPropOk;
    }
    case kTwinPropFamily: {
      IRuntimeObject* o = nullptr;
      const uint32_t r = value.ToObject(o, kTypeFamily);
      if (r == kPropNoValue) {
        SetFamily(nullptr);
        return kPropOk;
      }
      if (r != kPropOk) return r;
      // The type is checked again because the cast below relies on it.
      if (o && o->GetTypeCode() != kTypeFamily) return kPropWrongType;
      SetFamily(static_cast<CFamily*>(o));
      return kPropOk;
    }
    case kTwinPropColor: {
      if (value.IsEmpty()) {
        m_color = 0;
        return kPropOk;
      }
      uint32_t c = 0;
      if (const uint32_t r = value.ToColorOrZero(c)) return r;
      m_color = c;
      return kPropOk;
    }
    // Only the solid line bit of the word changes; the type in the same word is kept.
    case kTwinPropSolidLine: value.SetBitFromTruth(m_typeWord, kTwinSolidLine); return kPropOk;
    case kTwinPropRatio: {
      int32_t ratio = kTwinRatioDefault;
      if (!value.IsEmpty()) {
        const uint32_t r = value.ToInteger(ratio);
        // A value without a number resets the ratio to its default, just as an empty one does.
        if (r == kPropNoValue) ratio = kTwinRatioDefault;
        else if (r != kPropOk) return r;
      }
      SetRatio(ratio);
      return kPropOk;
    }
    case kTwinPropComment: {
      const PropertyText t = value.ToText();
      m_comment.Clear();
      if (t.Get()) m_comment.Assign(t.Get(), PackedTextSize(t.Get()) - 1);
      return kPropOk;
    }
    default: return CDrawObject::SetProperty(id, value, flags);
  }
}

// The order of the transfers is the stored layout, so a field moved or inserted here would make
// existing data read wrongly. m_links is not transferred here.
void CTwin::Serialize(CObjectArchive& archive) {
  CDrawObject::Serialize(archive);
  archive.TransferUInt32(m_typeWord);
  TransferColor(archive, m_color);
  archive.TransferInt32(m_x);
  archive.TransferInt32(m_ratio);
  archive.TransferObjectRef(m_family);
  archive.TransferArrayOfRefArrays(m_refs);
  archive.TransferText(m_comment);
}
