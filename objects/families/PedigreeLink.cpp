#include "objects/families/PedigreeLink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/LinkCreation.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "objects/families/Family.h"
#include "objects/families/Twins.h"
#include "objects/lines/PatternLine.h"
#include "platform/WinTypes.h"

namespace P = Props::PedigreeLink;

namespace {

const char* const kLinkTypeTexts[] = {"", "Parent", "Biological Child", "Adopted Child", "Foster Child"};

int32_t Mid(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

// "This family already has parents. Do you want this family to have {0}
// parents?"
constexpr uint32_t kMsgTooManyParents = 291;

FamilyFormer g_familyFormer = nullptr;

CNodeObject* AsIndividual(CDrawObject* o) {
  if (!o || !o->QueryKind(kTypeIndividual)) return nullptr;
  return static_cast<CNodeObject*>(o->QueryKind(kKindNodeObject));
}

bool IsLinked(const CFamily& family, const CNodeObject* individual, const CPedigreeLink* except) {
  for (void* item : family.GetLinks()) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link && link != except && link->GetIndividual() == individual) return true;
  }
  return false;
}

}  // namespace

ColorValue GetPedigreeDefaultColor(int32_t linkType) {
  if (linkType <= 2) return kColorExplicitBlack;
  if (linkType == 3) return 0xFF0000;
  if (linkType == 4) return 0x8000;
  if (linkType < 32) return 0;
  return 0x808080;
}

int32_t GetPedigreeLineStyle(int32_t linkType) {
  return linkType == kLinkTypeAdopted ? 1 : linkType == kLinkTypeFoster ? 2 : 0;
}

CPedigreeLink::CPedigreeLink() { InitZOrder(); }

CPedigreeLink::~CPedigreeLink() {
  if (m_family) m_family->RemoveLink(this);
  if (m_twin) m_twin->RemoveLink(this);
  m_adoptionRefs.DeleteAll();
}

void CPedigreeLink::SetEnds(CNodeObject* individual, CFamily* family, int32_t linkType) {
  m_linkType = linkType;
  SetIndividual(individual);
  SetFamily(family);
}

void CPedigreeLink::SetIndividual(CNodeObject* individual) {
  m_individual = individual;
  if (individual) SetSizeCode(individual->GetSizeCode());
  CLinkObject::SetEnds(m_individual, m_family);
}

void CPedigreeLink::SetFamily(CFamily* family) {
  // The one place the family reference changes: the family's list of links
  // follows here, whichever path changed it (a property, a file or undo
  // image read, a pass that redirects or drops references, a copy).
  if (m_family != family) {
    if (m_family) m_family->RemoveLink(this);
    m_family = family;
    if (family) family->AddLink(this);
  }
  CLinkObject::SetEnds(m_individual, m_family);
}

CDrawObject* CPedigreeLink::GetOtherEnd(const CDrawObject* end) const noexcept {
  if (end && end == m_individual) return m_family;
  return m_individual;
}

CFamily* CPedigreeLink::GetChildFamily() const noexcept {
  return m_linkType == kLinkTypeBiological && m_family && m_family->GetRelationType() >= 0 ? m_family : nullptr;
}

CFamily* CPedigreeLink::GetNonBiologicalFamily() const noexcept {
  return m_linkType > kLinkTypeBiological && m_family && m_family->GetRelationType() >= 0 ? m_family : nullptr;
}

CFamily* CPedigreeLink::GetFamilyOfParent(const CDrawObject* individual) const noexcept {
  return individual && individual == m_individual && IsParentLink() ? m_family : nullptr;
}

CFamily* CPedigreeLink::GetFamilyOfChild(const CDrawObject* individual) const noexcept {
  return individual && individual == m_individual && !IsParentLink() ? m_family : nullptr;
}

CNodeObject* CPedigreeLink::GetParentOfFamily(const CDrawObject* family) const noexcept {
  return family && family == m_family && IsParentLink() ? m_individual : nullptr;
}

CNodeObject* CPedigreeLink::GetChildOfFamily(const CDrawObject* family) const noexcept {
  return family && family == m_family && !IsParentLink() ? m_individual : nullptr;
}

bool CPedigreeLink::IsValid() {
  auto alive = [](const CDrawObject* o) { return o && (o->GetScratch() & 0xFFFFFF) != 0; };
  return alive(m_individual) && alive(m_family);
}

// --- route ------------------------------------------------------------------

int32_t CPedigreeLink::FamilyLineY() const noexcept {
  if (!m_family) return 0;
  return IsParentLink() ? m_family->GetY() : m_family->GetChildLineY();
}

int32_t CPedigreeLink::GetIndividualX() const noexcept { return m_individual ? m_individual->GetX() : 0; }

int32_t CPedigreeLink::GetStartX() const noexcept {
  if (m_twin) return m_twin->GetX();
  if (!m_points.IsEmpty()) return m_points.GetAt(0).x;
  return GetIndividualX();
}

int32_t CPedigreeLink::GetColumnX() const noexcept {
  if ((m_options & kLinkAutoRoute) || m_points.IsEmpty()) return GetIndividualX();
  return m_points.GetAt(0).x;
}

void CPedigreeLink::GetEndPoints(LinkEnds& out) {
  out = LinkEnds{};
  if (m_individual) {
    out.end = m_individual->GetPosition();
    out.hasEnd = true;
  }
  if (m_family) {
    out.start = {GetStartX(), FamilyLineY()};
    out.hasStart = true;
  }
}

int32_t CPedigreeLink::GetXAtY(int32_t y) const noexcept {
  // The route as drawn: the start on the family's line, the bend points, the
  // individual.
  std::vector<POINT> route;
  route.push_back({GetStartX(), FamilyLineY()});
  for (int32_t i = 0; i < m_points.GetCount(); ++i) route.push_back(m_points.GetAt(i));
  route.push_back(m_individual ? m_individual->GetPosition() : route.back());
  for (size_t i = route.size() - 1; i > 0; --i) {
    const POINT a = route[i - 1], b = route[i];
    if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
    if (a.y == b.y) return Mid(a.x, b.x);
    // Each difference takes 33 bits: their product can leave 64 bits when a
    // file places the ends at opposite edges of the range.
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(y) - a.y;
    const int64_t run = static_cast<int64_t>(b.y) - a.y;
    return ClampToInt32(a.x + static_cast<int64_t>(static_cast<__int128>(dx) * dy / run));
  }
  return route.back().x;
}

int32_t CPedigreeLink::GetLowestY() const noexcept {
  int32_t lowest = m_individual ? m_individual->GetY() : m_bounds.bottom;
  if (m_family) lowest = std::max(lowest, m_family->GetChildLineY());
  for (int32_t i = 0; i < m_points.GetCount(); ++i) lowest = std::max(lowest, m_points.GetAt(i).y);
  return lowest;
}

bool CPedigreeLink::IsInverted() const noexcept {
  if (!m_individual || !m_family) return false;
  if (IsParentLink()) {
    const int32_t fy = m_family->GetY();
    if (m_individual->GetY() < fy) return false;
    for (int32_t i = 0; i < m_points.GetCount(); ++i)
      if (m_points.GetAt(i).y < fy) return false;
    return true;
  }
  const int32_t cy = m_family->GetChildLineY();
  if (cy < m_individual->GetY()) return false;
  for (int32_t i = 0; i < m_points.GetCount(); ++i)
    if (m_points.GetAt(i).y > cy) return false;
  return true;
}

void CPedigreeLink::UpdateInvertedMark() noexcept { SetFlagBits(kLinkInverted, IsInverted()); }

void CPedigreeLink::SetAutoRoute(int32_t x) {
  if (!m_individual || !m_family) return;
  x = ::SnapToGrid(x);
  if (m_points.IsEmpty()) m_points.Append(x, ::SnapToGrid(Mid(m_family->GetY(), m_individual->GetY())));
  else m_points.SetAt(0, x, m_points.GetAt(0).y);
  m_options |= kLinkAutoRoute;
  InvalidateGeometry();
}

void CPedigreeLink::ClearAutoRoute() noexcept {
  if (!(m_options & kLinkAutoRoute)) return;
  m_options &= ~kLinkAutoRoute;
  m_points.RemoveAll();
  InvalidateGeometry();
}

int32_t CPedigreeLink::GetDataLevel() const {
  int32_t n = 0;
  if (!IsPackedTextNullOrEmpty(GetItem(m_adoption, 0)) || !IsPackedTextNullOrEmpty(GetItem(m_adoption, 5))) ++n;
  if (m_comment.GetLength() > 0 && !IsPackedTextNullOrEmpty(m_comment.CStr())) ++n;
  const PtrArray* sources = m_adoptionRefs.GetNested(2);
  if (sources && !sources->IsEmpty()) ++n;
  const PtrArray* places = m_adoptionRefs.GetNested(0);
  if (places && !places->IsEmpty()) ++n;
  return n;
}

// --- drawing ----------------------------------------------------------------

void CPedigreeLink::Draw(CDrawContext& context) {
  IDrawDevice* device = context.Device();
  if (!device) return;
  IDrawDevice& dc = *device;
  const int32_t s = GetSizeCode();
  const int32_t w = kLineWeights[s];
  ScopedPen selected(dc, GetPenForStyle(GetDrawColor(), s));
  LinkEnds ends;
  GetEndPoints(ends);
  PatternPen pen(dc);
  if (!(m_options & kLinkSolidLine) && m_linkType == kLinkTypeAdopted &&
      (GetAppDisplayFlags() & kAppDisplayTraditional) && m_points.IsEmpty() && ends.hasStart && ends.hasEnd) {
    const int32_t x = ends.end.x;
    pen.SetPattern(0, w);
    const int32_t left = ClampToInt32(int64_t{x} - w), right = ClampToInt32(int64_t{x} + w);
    pen.MoveTo(left, ends.start.y);
    pen.LineTo(left, ends.end.y);
    pen.SetPattern(1, w);
    pen.MoveTo(right, ends.start.y);
    pen.LineTo(right, ends.end.y);
  } else {
    pen.SetPattern((m_options & kLinkSolidLine) ? 0 : GetPedigreeLineStyle(m_linkType), w);
    m_points.DrawPolyline(pen, ends.Start(), ends.End());
    DrawFreeEndRings(dc, ends);
  }
  if (m_flags & kLinkInverted) {
    dc.SetBkColor(255);
    DrawSelection(dc);
  }
}

// --- dragging ---------------------------------------------------------------

void CPedigreeLink::MoveIndividual(POINT to) {
  if (!m_individual) return;
  m_individual->MoveBy(CoordinateDelta(to.x, m_individual->GetX()), CoordinateDelta(to.y, m_individual->GetY()));
  const RECT& e = m_individual->GetBounds();
  m_bounds = {std::min(m_bounds.left, e.left), std::min(m_bounds.top, e.top), std::max(m_bounds.right, e.right),
              std::max(m_bounds.bottom, e.bottom)};
}

void CPedigreeLink::DragHandle(int32_t& handle, POINT point, uint32_t flags) {
  m_options &= ~kLinkAutoRoute;
  const bool finished = (flags & kDragFinished) != 0;
  if (handle == kHandleStart) {
    if (m_twin) {
      m_twin->SetX(point.x);
    } else if (!m_points.IsEmpty()) {
      const int32_t nextX = m_points.GetCount() > 1 ? m_points.GetAt(1).x : GetIndividualX();
      if (finished && point.x == m_points.GetAt(0).x && point.x == nextX) {
        m_points.RemoveAt(0);
      } else {
        m_points.SetAt(0, point.x, m_points.GetAt(0).y);
        handle = kHandlePointBase;
      }
    } else if (m_individual) {
      MoveIndividual({point.x, m_individual->GetY()});
    }
  } else if (handle == kHandleEnd) {
    MoveIndividual(point);
  } else if (handle > kHandleStart) {
    m_points.MoveHandle(handle, point.x, point.y);
    if (finished) {
      LinkEnds ends;
      GetEndPoints(ends);
      if (m_points.FindMergeNeighbour(handle, ends.Start(), ends.End()) != 0) {
        m_points.RemoveHandlePoint(handle);
        handle = 0;
      }
    }
  }
  if (finished) {
    const int32_t startX = m_twin ? m_twin->GetX() : (m_points.IsEmpty() ? GetIndividualX() : m_points.GetAt(0).x);
    m_points.TrimCollinearEnds(startX, GetIndividualX());
    const int32_t n = m_points.GetCount();
    if (n == 0) {
      if (handle != 0) handle = kHandleEnd;
    } else if (handle > kHandlePointBase + 2 * (n - 1)) {
      handle = kHandlePointBase + 2 * (n - 1);
    }
  }
  RECT r{};
  ComputeBounds(r);
  m_bounds = {std::min(m_bounds.left, r.left), std::min(m_bounds.top, r.top), std::max(m_bounds.right, r.right),
              std::max(m_bounds.bottom, r.bottom)};
  m_flags &= ~kDrawLayoutValid;
}

// --- the linking tool -------------------------------------------------------

FamilyFormer SetFamilyFormer(FamilyFormer former) {
  FamilyFormer previous = g_familyFormer;
  g_familyFormer = former;
  return previous;
}

int32_t IndividualLinkTargetTest(CNodeObject& individual, void* dragged, POINT& point) {
  auto* object = static_cast<IRuntimeObject*>(dragged);
  if (!object) return kHitNone;
  const int32_t type = object->GetTypeCode();
  if (type != kTypePedigreeLink && type != kTypeEmotionalRelationship && type != kTypeSocialRelationship)
    return kHitNone;
  if (individual.HitTestPoint(point.x, point.y, 0) == kHitNone) return kHitNone;
  if (type == kTypePedigreeLink) {
    auto* link = static_cast<CPedigreeLink*>(object);
    if (link->GetIndividual() == &individual) return kHitNone;
    switch (link->GetLinkingState()) {
      case kLinkingSeeksIndividual:
        if (IsLinked(*link->GetFamily(), &individual, link)) return kHitNone;
        break;
      case kLinkingSeeksFamily:
        if (!g_familyFormer) return kHitNone;
        break;
      default: return kHitNone;
    }
  } else {
    auto* link = static_cast<CLinkObject*>(object);
    if (link->GetFirst() == &individual || link->GetSecond() == &individual) return kHitNone;
  }
  point = individual.GetPosition();
  return kHitBody;
}

int32_t CPedigreeLink::GetLinkingState() const noexcept {
  if (m_individual && !m_family) return kLinkingSeeksFamily;
  if (m_family && !m_individual) return kLinkingSeeksIndividual;
  return 0;
}

void CPedigreeLink::AttachStart(CDrawObject& source) {
  if (auto* family = static_cast<CFamily*>(source.QueryKind(kTypeFamily))) {
    SetFamily(family);
  } else if (CNodeObject* individual = AsIndividual(&source)) {
    SetIndividual(individual);
  }
}

int32_t CPedigreeLink::HitTestLinkTarget(void* linkTool, POINT& point) {
  auto* object = static_cast<IRuntimeObject*>(linkTool);
  if (!object || object == this || object->GetTypeCode() != kTypePedigreeLink || !m_family) return kHitNone;
  auto* dragged = static_cast<CPedigreeLink*>(object);
  if (dragged->GetLinkingState() != kLinkingSeeksFamily) return kHitNone;
  if (IsLinked(*m_family, dragged->GetIndividual(), dragged)) return kHitNone;
  const RECT& b = m_bounds;
  if (point.x < b.left || point.x >= b.right || point.y < b.top || point.y >= b.bottom) return kHitNone;
  if (CLinkObject::HitTestPoint(point.x, point.y, 0) == kHitNone) return kHitNone;
  return kHitBody;
}

int32_t CPedigreeLink::OnLinkDrag(int32_t step, void* creation) {
  if (!creation) return step;
  auto& state = *static_cast<CLinkCreation*>(creation);
  const int32_t linking = GetLinkingState();
  if (linking == 0) return step;
  POINT point = state.GetPoint();
  CDrawObject* target = HitTestLinkTargetOnPage(state.Data().DrawnObjects(), this, this, GetPageIndex(), point);
  state.SetTarget(target);
  state.SetMessage(target ? LinkStatusText("statusLinkIndividualToFamily") : nullptr);
  // The free end follows the mouse: the first bend point while the family
  // side is free, the last while the individual side is.
  const bool familyFree = linking == kLinkingSeeksFamily;
  if (m_points.IsEmpty()) m_points.Append(point.x, point.y);
  const int32_t moving = familyFree ? 0 : m_points.GetCount() - 1;
  m_points.SetAt(moving, point.x, point.y);
  int32_t answer = step;
  if (step == kLinkStepRelease) {
    if (target && Attach(*target, state)) {
      m_points.RemoveAt(familyFree ? 0 : m_points.GetCount() - 1);
      // A first bend point on the individual's column is no bend at all.
      if (!m_points.IsEmpty() && m_individual && m_points.GetAt(0).x == m_individual->GetX()) {
        m_options |= kLinkOnColumn;
        m_points.RemoveAt(0);
      }
      state.SetTarget(nullptr);
      answer = kLinkDragComplete;
    } else if (!target) {
      // A bend point stays where the mouse was released; a new one follows.
      if (familyFree) m_points.InsertAt(point.x, point.y, 0);
      else m_points.Append(point.x, point.y);
    }
  }
  UpdateBounds();
  return answer;
}

bool CPedigreeLink::Attach(CDrawObject& target, CLinkCreation& state) {
  UndoHistory& history = state.Data().History();
  CFamily* family = static_cast<CFamily*>(target.QueryKind(kTypeFamily));
  if (!family && target.GetTypeCode() == kTypePedigreeLink) family = static_cast<CPedigreeLink&>(target).GetFamily();
  CNodeObject* individual = family ? m_individual : AsIndividual(&target);
  if (!family && !individual) return false;
  if (GetLinkingState() == kLinkingSeeksFamily && !family) {
    // Individual onto individual: a new family of the two.
    return g_familyFormer && g_familyFormer(state.Data(), *this, *m_individual, *individual);
  }
  if (!family) family = m_family;
  if (!family || !individual || IsLinked(*family, individual, this)) return false;
  if (IsParentLink()) {
    std::vector<CNodeObject*> parents;
    family->GetParents(parents);
    if (parents.size() >= 2) {
      const std::string count = std::to_string(parents.size() + 1);
      if (ShowMessage(MB_ICONQUESTION | MB_YESNO, kMsgTooManyParents, MSGF_KIND_UTF8 | 1, count) != IDYES) return false;
    }
  }
  history.NoteChange(family);
  history.NoteChange(individual);
  if (m_family != family) SetFamily(family);
  if (m_individual != individual) SetIndividual(individual);
  return true;
}

// --- settling ---------------------------------------------------------------

int32_t CPedigreeLink::Settle(const PtrArray& list) {
  auto mark = [](CDrawObject* o) { return o ? o->GetScratch() : uintptr_t{0}; };
  auto setIfZero = [](CDrawObject* o, uintptr_t v) {
    if (o && o->GetScratch() == 0) o->SetScratch(v);
  };
  const uintptr_t mi = mark(m_individual);
  if (mi == kSettleGiven || mi == kSettleReached) {
    setIfZero(this, kSettleDependent);
    setIfZero(m_family, kSettleDependent);
  }
  if (mark(m_family) == kSettleGiven) setIfZero(this, kSettleDependent);
  if (GetScratch() == kSettleGiven && list.GetCount() == 1) {
    setIfZero(m_family, kSettleDependent);
    if (m_individual && m_individual->GetScratch() == 0) {
      m_individual->SetScratch(kSettleReached);
      return 1;
    }
  }
  return 0;
}

int32_t CPedigreeLink::SettleFlags(uint32_t mode) {
  CDrawObject* const ind = m_individual;
  CDrawObject* const fam = m_family;
  auto markOf = [](CDrawObject* o) { return o ? o->GetScratch() : uintptr_t{0}; };
  const uintptr_t m = GetScratch() | markOf(ind) | markOf(fam);
  if (m == 0 || (m & kSpreadExcluded)) return 0;
  int32_t changed = 0;
  auto markOne = [&changed, this](CDrawObject* o, uintptr_t v) {
    if (!o || o->GetScratch() != 0) return;
    o->SetScratch(v);
    changed = 1;
    (void)this;
  };
  // A family that is reached takes its twin bar along.
  auto markTwin = [this] {
    if (m_twin) m_twin->SetScratch(kSpreadSecond);
  };
  auto markFamily = [&](uintptr_t v) {
    if (fam && fam->GetScratch() == 0) markTwin();
    markOne(fam, v);
  };
  auto reached = [](CDrawObject* o) { return o && (o->GetScratch() & kSpreadReached); };
  const bool anyReached = (m & kSpreadReached) != 0;
  const bool parent = IsParentLink();
  if (mode == kSpreadConnected) {
    if (anyReached) markOne(this, kSpreadReached), markOne(ind, kSpreadReached), markFamily(kSpreadReached);
    return changed;
  }
  if (mode & kSpreadGenerationMask) {
    if (!anyReached) return 0;
    const uintptr_t c = std::max({GetScratch() & 0xFF, markOf(ind) & 0xFF, markOf(fam) & 0xFF});
    if (c != 0) {
      const uintptr_t v = (c - 1) | kSpreadReached;
      markOne(this, v), markOne(ind, v), markFamily(v);
    }
    return changed;
  }
  if (!anyReached) return 0;
  const bool famReached = reached(fam), indReached = reached(ind), selfReached = reached(this);
  switch (mode) {
    case kSpreadUpward:
    case kSpreadParentGeneration:
      if (parent) {
        if (mode == kSpreadUpward) {
          if (famReached) markOne(this, kSpreadReached);
          markOne(ind, kSpreadReached);
        } else {
          markOne(ind, kSpreadSecond);
          if (famReached) markOne(this, kSpreadSecond);
        }
      } else {
        markFamily(kSpreadReached);
        if (indReached) markOne(this, kSpreadReached);
      }
      break;
    case kSpreadDownward:
    case kSpreadChildGeneration:
      if (!parent) {
        if (mode == kSpreadDownward) {
          if (!famReached) {
            markOne(ind, kSpreadReached);
          } else {
            markTwin();
            markOne(this, kSpreadReached), markOne(ind, kSpreadReached);
          }
        } else {
          markOne(ind, kSpreadSecond);
          if (famReached) markOne(this, kSpreadSecond);
        }
      } else {
        markFamily(kSpreadReached);
        if (indReached) markOne(this, kSpreadReached);
      }
      break;
    case kSpreadFamilyOf:
      if (!parent) {
        if (selfReached) markOne(ind, kSpreadReached);
      } else if (indReached) {
        markOne(this, kSpreadReached), markOne(ind, kSpreadReached), markFamily(kSpreadReached);
      } else if (selfReached) {
        markFamily(kSpreadReached);
        markOne(ind, kSpreadSecond);
      }
      break;
    case kSpreadChildren:
      if (!parent && (ind || (GetScratch() & 0x10000)))
        markOne(this, kSpreadReached), markOne(ind, kSpreadReached), markFamily(kSpreadReached);
      break;
    default: break;
  }
  return changed;
}

int32_t CPedigreeLink::SetPage(int32_t) {
  if (!m_individual || !m_family) return CLinkObject::SetPage(-1);
  const int32_t familyPage = m_family->GetPageIndex();
  if (m_individual->GetPageIndex() != familyPage) {
    CDrawObject* copy = m_individual->FindDuplicateOnPage(familyPage);
    auto* node = copy ? static_cast<CNodeObject*>(copy->QueryKind(kKindNodeObject)) : nullptr;
    if (!node) {
      // Kept where its individual is and marked; the stored flags stay as
      // they were, so the link does not reload hidden.
      m_misplaced = true;
      return 0;
    }
    m_individual = node;
    CLinkObject::SetEnds(m_individual, m_family);
  }
  m_misplaced = false;
  SetPageIndex(familyPage);
  return 1;
}

const char* CPedigreeLink::GetLinkTypeText() const noexcept {
  return kLinkTypeTexts[m_linkType >= 1 && m_linkType <= 4 ? m_linkType : 0];
}

void CPedigreeLink::BuildContextMenu(IObjectMenu& menu) {
  CLinkObject::BuildContextMenu(menu);
  if (m_twin) {
    m_twin->BuildContextMenu(menu);
    menu.RemoveCommand(824);
  }
}

void CPedigreeLink::GetToolTipText(TextBuffer& packedOut, void*, int32_t, int32_t) {
  std::string text = std::string("PedigreeLink: ") + GetLinkTypeText();
  if (m_individual) {
    PropertyValue n;
    m_individual->GetProperty(3, n, 0);
    const PropertyText t = n.ToText();
    if (!IsPackedTextNullOrEmpty(t.GetOrEmpty())) text += " (" + PackedTextToNarrow(t.GetOrEmpty()) + ")";
  }
  const std::string comment = PackedTextToNarrow(m_comment.CStr());
  if (!comment.empty()) text += "\r\n" + comment;
  AppendPacked8Bit(packedOut, text.c_str());
}

// --- properties -------------------------------------------------------------

uint32_t CPedigreeLink::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case 3: {
      std::string name = std::string("PedigreeLink: ") + GetLinkTypeText();
      if (m_individual) {
        PropertyValue n;
        m_individual->GetProperty(3, n, 0);
        const PropertyText t = n.ToText();
        if (!IsPackedTextNullOrEmpty(t.GetOrEmpty())) name += " (" + PackedTextToNarrow(t.GetOrEmpty()) + ")";
      }
      value.SetPooledText(std::string_view(name));
      return kPropOk;
    }
    case P::kDataLevel: value.SetInteger(GetDataLevel()); return kPropOk;
    case P::kPositionZarqMap:
      // A read puts the link on the page of its family and individual: only
      // a link whose ends lie apart keeps a page of its own in the file.
      if ((flags & kPropFlagStorage) && !m_misplaced && m_family && m_individual &&
          GetPageIndex() == m_family->GetPageIndex() && m_individual->GetPageIndex() == GetPageIndex()) {
        value.Clear();
        return kPropOk;
      }
      return CLinkObject::GetProperty(id, value, flags);
    case P::kPositionPoints: {
      if (m_points.IsEmpty()) {
        value.Clear();
        return kPropOk;
      }
      TextBuffer text;
      m_points.AppendText(text, GetYSign());
      value.SetHeldText(text);
      return kPropOk;
    }
    case P::kPedigreeLink:
    case P::kPedigree_link:
      if (m_linkType > 0) value.SetEnum(m_linkType);
      else value.Clear();
      return kPropOk;
    case P::kTwin: value.SetObject(m_twin); return kPropOk;
    case P::kFamily: value.SetObject(m_family); return kPropOk;
    case P::kIndividual: value.SetObject(m_individual); return kPropOk;
    case P::kParent: value.SetObject(IsParentLink() ? m_individual : nullptr); return kPropOk;
    case P::kChild: value.SetObject(IsParentLink() ? nullptr : m_individual); return kPropOk;
    case P::kPositionAuto: value.SetBool((m_options & kLinkAutoRoute) != 0); return kPropOk;
    case P::kDisplayColor:
      if ((flags & kPropFlagStorage) && m_color == 0) value.Clear();
      else value.SetColor(m_color);
      return kPropOk;
    case P::kDisplaySolidLine: value.SetBool((m_options & kLinkSolidLine) != 0); return kPropOk;
    case P::kComment:
      if (m_comment.GetLength() == 0) value.Clear();
      else value.SetText(m_comment.CStr());
      return kPropOk;
    case P::kAdoptionDate: value.SetCompactDateFromItem(m_adoption, 0); return kPropOk;
    case P::kAdoptionAgency: value.SetTextItem(m_adoption, 5); return kPropOk;
    case P::kAdoptionPlace: value.SetListElement(&m_adoptionRefs, 0, this, id); return kPropOk;
    case P::kAdoptionSource: value.SetListElement(&m_adoptionRefs, 2, this, id); return kPropOk;
    case P::kBirthDate:
    case P::kAdoptionAge:
      if (!m_individual) {
        value.Clear();
        return kPropOk;
      }
      if (id == P::kBirthDate) return m_individual->GetProperty(Props::Individual::kBirthDate, value, flags);
      // No age without the date of the adoption: the individual's birth is
      // not looked up for nothing.
      if (IsEncodedDateEmpty(GetItem(m_adoption, 0))) {
        value.Clear();
        return kPropOk;
      }
      {
        PropertyValue birth;
        m_individual->GetProperty(Props::Individual::kBirthDate, birth, 0);
        value.SetAgeBetweenTexts(birth.GetDateData(), GetItem(m_adoption, 0));
      }
      return kPropOk;
    default:
      if (id < P::kBuiltInBound && id >= 50) return kPropNotHandled;
      return CLinkObject::GetProperty(id, value, flags);
  }
}

void CPedigreeLink::MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) {
  if (!(flags & kPropFlagStorage)) return;
  auto mark = [&empty](int32_t id) { empty.Set(id); };
  auto noRecords = [this](int32_t slot) {
    const PtrArray* list = m_adoptionRefs.GetNested(slot);
    return !list || list->IsEmpty();
  };
  if (m_points.IsEmpty()) mark(P::kPositionPoints);
  if (m_linkType <= 0) {
    mark(P::kPedigreeLink);
    mark(P::kPedigree_link);
  }
  if (!m_twin) mark(P::kTwin);
  if (m_color == 0) mark(P::kDisplayColor);
  if (m_comment.GetLength() == 0) mark(P::kComment);
  // An item with no byte at all reads as empty whether a date or a text.
  const char* items[6] = {};
  SplitItems(m_adoption, items, 6, nullptr);
  if (!items[0] || !*items[0]) {
    mark(P::kAdoptionDate);
    mark(P::kAdoptionAge);
  }
  if (!items[5] || !*items[5]) mark(P::kAdoptionAgency);
  if (noRecords(0)) mark(P::kAdoptionPlace);
  if (noRecords(2)) mark(P::kAdoptionSource);
  // Yes-or-no values a file leaves out when false.
  if (flags & kPropFlagOmitFalse) {
    if (!(m_options & kLinkAutoRoute)) mark(P::kPositionAuto);
    if (!(m_options & kLinkSolidLine)) mark(P::kDisplaySolidLine);
    if (!IsHidden()) mark(P::kPositionIsHidden);
  }
  MarkUnstoredBaseProperties(empty, flags, true);
}

uint32_t CPedigreeLink::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropLoadFixup: {
      if (!m_typeGiven && m_linkType == 0) m_linkType = kLinkTypeBiological;
      if (GetScratch() & kScratchTakeEndSize) {
        if (m_family) SetSizeCode(m_family->GetSizeCode());
        else if (m_individual) SetSizeCode(m_individual->GetSizeCode());
      }
      int32_t file = 0;
      if (value.ToInteger(file) == kPropOk && (file & (kFixupReversedConnections | kFixupEarlyBeta))) {
        m_points.Reverse();
        InvalidateGeometry();
      }
      return kPropOk;
    }
    case P::kPositionPoints: {
      const PropertyText t = value.ToText();
      const uint32_t r = m_points.FromText(t.Get(), GetYSign());
      InvalidateGeometry();
      return r;
    }
    case P::kPedigreeLink:
    case P::kPedigree_link: {
      int32_t n = 0;
      // The type as the lists give it (an enumerated value) or as a number.
      if (value.IsEnumerated()) n = value.GetWord1();
      else if (value.ToInteger(n) != kPropOk) return kPropWrongType;
      if (n <= 0) return kPropWrongType;
      m_linkType = n;
      m_typeGiven = true;
      return kPropOk;
    }
    case P::kTwin: {
      IRuntimeObject* o = nullptr;
      if (value.IsEmpty()) {
        SetTwin(nullptr);
        return kPropOk;
      }
      if (const uint32_t r = value.ToObject(o, kTypeTwin)) return r;
      if (o && o->GetTypeCode() != kTypeTwin) return kPropWrongType;
      SetTwin(static_cast<CTwin*>(o));
      return kPropOk;
    }
    case P::kFamily: {
      IRuntimeObject* o = nullptr;
      if (value.IsEmpty()) {
        SetFamily(nullptr);
        return kPropOk;
      }
      if (const uint32_t r = value.ToObject(o, kTypeFamily)) return r;
      auto* family = o ? static_cast<CFamily*>(o->QueryKind(kTypeFamily)) : nullptr;
      if (!family) return kPropWrongType;
      SetFamily(family);
      return kPropOk;
    }
    case P::kIndividual: {
      IRuntimeObject* o = nullptr;
      if (value.IsEmpty()) {
        SetIndividual(nullptr);
        return kPropOk;
      }
      if (const uint32_t r = value.ToObject(o, kTypeIndividual)) return r;
      auto* node = o && o->QueryKind(kTypeIndividual) ? static_cast<CNodeObject*>(o->QueryKind(kKindNodeObject)) : nullptr;
      if (!node) return kPropWrongType;
      SetIndividual(node);
      return kPropOk;
    }
    case P::kParent:
    case P::kChild:
    case P::kBirthDate: return kPropNotHandled;
    case P::kPositionAuto: value.SetBitFromTruth(m_options, kLinkAutoRoute); return kPropOk;
    case P::kDisplaySolidLine: value.SetBitFromTruth(m_options, kLinkSolidLine); return kPropOk;
    case P::kDisplayColor: {
      uint32_t c = 0;
      if (value.IsEmpty()) {
        m_color = 0;
        return kPropOk;
      }
      if (const uint32_t r = value.ToColorOrZero(c)) return r;
      m_color = c;
      return kPropOk;
    }
    case P::kComment: {
      const PropertyText t = value.ToText();
      m_comment.Clear();
      // With its whole terminator: a UTF-16 text ends in two zero bytes.
      if (t.Get() && !IsPackedTextEmpty(t.Get())) m_comment.Assign(t.Get(), PackedTextSize(t.Get()));
      return kPropOk;
    }
    case P::kAdoptionDate: {
      const PropertyText t = value.ToText();
      if (!t.Get() || !*t.Get()) {
        SetItem(m_adoption, 0, "");
        return kPropOk;
      }
      // A text that is no date is kept as free text: nothing typed is lost.
      StoreDateTextItem(m_adoption, 0, PackedTextToNarrow(t.Get()).c_str(), false);
      return kPropOk;
    }
    case P::kAdoptionAgency: {
      const PropertyText t = value.ToText();
      SetItem(m_adoption, 5, t.GetOrEmpty());
      return kPropOk;
    }
    case P::kAdoptionPlace:
    case P::kAdoptionSource: {
      PtrArray& list = *m_adoptionRefs.GetOrCreate(id == P::kAdoptionPlace ? 0 : 2);
      return SetReferenceList(list, value, id == P::kAdoptionPlace ? kTypePlace : kTypeSourceCitation);
    }
    default:
      if (id < P::kBuiltInBound && id >= 50) return kPropNotHandled;
      return CLinkObject::SetProperty(id, value, flags);
  }
}

// --- archive ----------------------------------------------------------------

void CPedigreeLink::Serialize(CObjectArchive& archive) {
  const bool reading = archive.IsReading();
  // The archive writes the family into this copy; SetFamily below takes it,
  // so that the family's list agrees after every kind of pass.
  CFamily* family = m_family;
  CTwin* oldTwin = m_twin;
  if (archive.IsOldFormat()) {
    CDrawObject::Serialize(archive);
    uint8_t skipped[8] = {};
    archive.Transfer(skipped, 8);
    // The old order of the points is the reverse of ours.
    if (!reading) m_points.Reverse();
    m_points.Serialize(archive);
    m_points.Reverse();
    archive.TransferUInt32(m_options);
    int32_t type = std::min(m_linkType, 3);
    archive.TransferInt32(type);
    if (reading) m_linkType = type;
    archive.TransferObjectRef(m_individual);
    archive.Transfer(skipped, 4);
    archive.TransferObjectRef(family);
  } else {
    CDrawObject::Serialize(archive);
    m_points.Serialize(archive);
    archive.TransferObjectRef(m_individual);
    archive.TransferObjectRef(family);
    archive.TransferObjectRef(m_twin);
    archive.TransferUInt32(m_options);
    TransferColor(archive, m_color);
    archive.TransferInt32(m_linkType);
    archive.TransferText(m_comment);
    ArchiveTransferItems(archive, m_adoption);
    archive.TransferArrayOfRefArrays(m_adoptionRefs);
  }
  if (reading && m_linkType > 0) m_typeGiven = true;
  // Any pass may change the ends (a read, or a pass that redirects or drops
  // references): the generic ends follow too, never naming a freed object.
  SetFamily(family);
  // Any pass may change the twin (reading, or a pass that redirects or
  // drops references): the twins' lists follow, so that none keeps a link
  // that no longer hangs from it.
  if (m_twin != oldTwin) {
    if (oldTwin) oldTwin->RemoveLink(this);
    if (m_twin) m_twin->AddLink(this);
  }
}

// --- twins ------------------------------------------------------------------

void CPedigreeLink::SetTwin(CTwin* twin) {
  if (m_twin == twin) return;
  if (m_twin) m_twin->RemoveLink(this);
  m_twin = twin;
  if (twin) twin->AddLink(this);
  InvalidateGeometry();
}

POINT CPedigreeLink::GetPointAtFraction(int32_t ratio) const {
  LinkEnds ends;
  const_cast<CPedigreeLink*>(this)->GetEndPoints(ends);
  std::vector<POINT> route;
  if (ends.hasStart) route.push_back(ends.start);
  for (int32_t i = 0; i < m_points.GetCount(); ++i) route.push_back(m_points.GetAt(i));
  if (ends.hasEnd) route.push_back(ends.end);
  if (route.empty()) return POINT{0, 0};
  if (ratio >= 1000 || route.size() < 2) return route.back();
  auto length = [](POINT a, POINT b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  double total = 0;
  for (size_t i = 1; i < route.size(); ++i) total += length(route[i - 1], route[i]);
  const double target = total * std::max(ratio, 0) / 1000.0;
  double run = 0;
  for (size_t i = 1; i < route.size(); ++i) {
    const double segment = length(route[i - 1], route[i]);
    if (segment > 0 && run + segment >= target) {
      const double t = (target - run) / segment;
      const POINT a = route[i - 1], b = route[i];
      return POINT{static_cast<int32_t>(std::lround(a.x + (static_cast<double>(b.x) - a.x) * t)),
                   static_cast<int32_t>(std::lround(a.y + (static_cast<double>(b.y) - a.y) * t))};
    }
    run += segment;
  }
  return route.back();
}

// --- link arrays ------------------------------------------------------------

void SortLinksByChild(PtrArray& links) {
  auto birth = [](const CPedigreeLink* l) {
    if (!l->GetIndividual()) return std::string();
    PropertyValue v;
    l->GetIndividual()->GetProperty(Props::Individual::kBirthDate, v, kPropFlagStorage);
    return std::string(v.GetDateData() ? v.GetDateData() : "");
  };
  std::stable_sort(links.begin(), links.end(), [&birth](void* a, void* b) {
    auto* la = static_cast<CPedigreeLink*>(a);
    auto* lb = static_cast<CPedigreeLink*>(b);
    const int c = CompareEncodedDates(birth(la).c_str(), birth(lb).c_str());
    if (c != 0) return c < 0;
    if (la->GetStartX() != lb->GetStartX()) return la->GetStartX() < lb->GetStartX();
    return la->GetIndividualX() < lb->GetIndividualX();
  });
}

void SortLinksByColumn(PtrArray& links) {
  std::stable_sort(links.begin(), links.end(), [](void* a, void* b) {
    auto* la = static_cast<CPedigreeLink*>(a);
    auto* lb = static_cast<CPedigreeLink*>(b);
    if (la->GetColumnX() != lb->GetColumnX()) return la->GetColumnX() < lb->GetColumnX();
    return la->GetIndividualX() < lb->GetIndividualX();
  });
}

void GetLinksXRange(const PtrArray& links, int32_t& minX, int32_t& maxX) {
  minX = INT32_MAX;
  maxX = INT32_MIN;
  for (void* item : links) {
    const int32_t x = static_cast<CPedigreeLink*>(item)->GetIndividualX();
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  if (links.IsEmpty()) minX = maxX = 0;
}

int32_t GetLinksCenterX(const PtrArray& links) {
  if (links.IsEmpty()) return 0;
  int64_t sum = 0;
  for (void* item : links) sum += static_cast<CPedigreeLink*>(item)->GetIndividualX();
  return static_cast<int32_t>(sum / links.GetCount());
}
