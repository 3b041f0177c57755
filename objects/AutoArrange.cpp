#include "objects/AutoArrange.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/drawn/PageObjects.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"

namespace {

std::unique_ptr<IDrawDevice> DefaultMeasurer() { return CCairoDevice::CreateImage(16, 16); }

std::atomic<ArrangeMeasurerFactory> g_measurer{nullptr};
std::atomic<ArrangeStatusSink> g_status{nullptr};
std::atomic<ITreeSizeAsker*> g_asker{nullptr};

// Within an open undo step, the page's bounds change with its objects.
void NotePage(CGlobal& global, int32_t page) {
  UndoHistory& history = global.History();
  if (!history.IsTransactionOpen()) return;
  if (CZarqMap* map = global.GetPage(page)) history.NoteChange(map);
}

void ShowStatus(const char* key) {
  ArrangeStatusSink sink = g_status.load();
  if (!sink) return;
  if (!key) {
    sink("");
    return;
  }
  const char* text = GetDictionaryText("Messages", key);
  sink(text ? text : key);
}

// The flags bits that hold the page and the taken-off mark, as an object
// stands on a page.
constexpr uint32_t kPageBitsKept = 0xFF800FFF;

uint32_t FlagsOnPage(uint32_t flags, int32_t page) {
  return (flags & kPageBitsKept) | ((static_cast<uint32_t>(page) & 0x3FF) << kDrawPageShift);
}

CDrawObject* AsDrawn(void* item) {
  auto* object = static_cast<IRuntimeObject*>(item);
  return object ? static_cast<CDrawObject*>(object->QueryKind(kKindDrawObject)) : nullptr;
}
CIndividual* AsPerson(IRuntimeObject* object) {
  return object && object->GetTypeCode() == kTypeIndividual ? dynamic_cast<CIndividual*>(object) : nullptr;
}
CFamily* AsFamily(IRuntimeObject* object) {
  return object && object->GetTypeCode() == kTypeFamily ? static_cast<CFamily*>(object) : nullptr;
}
CPedigreeLink* AsLink(IRuntimeObject* object) {
  return object && object->GetTypeCode() == kTypePedigreeLink ? static_cast<CPedigreeLink*>(object) : nullptr;
}

int32_t GenderOf(CNodeObject* node) {
  const CIndividual* person = AsPerson(node);
  return person ? person->GetGender() : kGenderUnknown;
}

void Unite(RECT& r, const RECT& with) {
  if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) {
    r = with;
    return;
  }
  r.left = std::min(r.left, with.left);
  r.top = std::min(r.top, with.top);
  r.right = std::max(r.right, with.right);
  r.bottom = std::max(r.bottom, with.bottom);
}

// ---------------------------------------------------------------------------
// Layout records

struct Group;

// The record of one arranged individual or family. The rectangle, margin
// and group live in the words of the 278 child (GetRowWidth reads them
// there); word 1 names the object, word 2 this record.
struct Record {
  CNodeObject* object = nullptr;
  CChildHolder* holder = nullptr;
  bool isFamily = false;
  std::vector<Record*> pending;
  Group* group = nullptr;
  // an individual: its families as a parent
  std::vector<CFamily*> unions;
  // a family
  CFamily* family = nullptr;
  Record* primary = nullptr;
  std::vector<CNodeObject*> parents;
  std::vector<CNodeObject*> children;
  int32_t minWidth = 60;

  RECT Rect() const {
    const intptr_t* w = holder->words;
    return RECT{static_cast<int32_t>(w[3]), static_cast<int32_t>(w[4]), static_cast<int32_t>(w[5]),
                static_cast<int32_t>(w[6])};
  }
  void SetRect(const RECT& r) {
    holder->words[3] = r.left;
    holder->words[4] = r.top;
    holder->words[5] = r.right;
    holder->words[6] = r.bottom;
  }
  int32_t Margin() const { return static_cast<int32_t>(holder->words[7]); }
  void SetGroup(Group* g) {
    group = g;
    holder->words[11] = reinterpret_cast<intptr_t>(g);
  }
  void Forget(Record* other) { pending.erase(std::remove(pending.begin(), pending.end(), other), pending.end()); }
};

struct Group {
  std::vector<Record*> members;
  Record* representative = nullptr;
};

Record* RecordOf(const CNodeObject* node) {
  if (!node) return nullptr;
  auto* holder = static_cast<CChildHolder*>(node->GetChildOfType(kLayoutRecordType));
  return holder ? reinterpret_cast<Record*>(holder->words[2]) : nullptr;
}

void RemoveLayoutRecords(PtrArray& list) {
  for (void* item : list) {
    auto* object = static_cast<IRuntimeObject*>(item);
    auto* owner = object ? static_cast<COwnerObject*>(object->QueryKind(kKindOwnerObject)) : nullptr;
    if (!owner) continue;
    while (owner->DeleteChild(kLayoutRecordType)) {
    }
  }
}

void RemoveAllLayoutRecords(CGlobal& global) {
  RemoveLayoutRecords(global.DrawnObjects());
  RemoveLayoutRecords(global.OtherObjects());
}

// ---------------------------------------------------------------------------
// One run

class Arranger {
 public:
  Arranger(CGlobal& global, int32_t page) : m_global(global), m_page(page) {}
  ~Arranger() {
    // Whatever happened, no record outlives the run.
    RemoveAllLayoutRecords(m_global);
  }

  int32_t Run(const PtrArray& objects, uint32_t options);

 private:
  Record* MakeRecord(CNodeObject& node, bool family);
  void FillRecords();
  void SplitIntoTrees();
  int32_t ArrangeTree(std::vector<Record*> families);
  void PlaceFamily(Record& f, int32_t level);
  void PlaceChildren(Record& f, Record* lastChildWithOthers);
  void PlaceParents(Record& f, Record* lastParentWithOthers);
  void PlaceParentsWithPrimary(Record& f, int32_t level, Record* lastParentWithOthers, Record* candidate);
  void Move(Record& r, int32_t dx, int32_t dy);
  void Merge(Record& a, Record& b);
  static void Attach(Record& f, Record& c);
  RECT GroupRect(const Record& r) const;
  int32_t ParentY(const Record& f, CNodeObject& parent, const Record& pr);
  // The bounds again; texts are measured again only when they changed.
  void Relayout(CDrawObject& object) {
    object.SetFlagBits(kDrawBoundsValid, false);
    object.UpdateLayout(m_dc);
  }
  CPedigreeLink* LinkBetween(const CNodeObject* individual, const CFamily& family) const;
  const std::vector<CPedigreeLink*>& LinksOf(const CNodeObject* individual) const {
    static const std::vector<CPedigreeLink*> none;
    const auto found = m_linksOf.find(individual);
    return found == m_linksOf.end() ? none : found->second;
  }
  static void OrderFromTheLeaves(std::vector<Record*>& families);
  void TidyLines();
  void SeparateRows();
  void SideBySide();

  CGlobal& m_global;
  int32_t m_page;
  CDrawContext m_dc;
  std::unique_ptr<IDrawDevice> m_device;
  std::vector<CDrawObject*> m_set;
  std::unordered_map<const CNodeObject*, std::vector<CPedigreeLink*>> m_linksOf;
  std::deque<Record> m_records;
  std::deque<Group> m_groups;
  std::vector<CDrawObject*> m_twins;
  struct Tree {
    std::vector<Record*> records;
    std::vector<CDrawObject*> objects;
  };
  std::vector<Tree> m_trees;
  int32_t m_passes = 0;
  bool m_waitForChildren = true;
};

Record* Arranger::MakeRecord(CNodeObject& node, bool family) {
  if (Record* existing = RecordOf(&node)) return existing;
  auto* holder = static_cast<CChildHolder*>(node.GetOrCreateChild(kLayoutRecordType));
  if (!holder) return nullptr;
  Relayout(node);
  Record& r = m_records.emplace_back();
  r.object = &node;
  r.holder = holder;
  r.isFamily = family;
  holder->words[1] = reinterpret_cast<intptr_t>(&node);
  holder->words[2] = reinterpret_cast<intptr_t>(&r);
  holder->words[7] = SymbolSizeFromCode(node.GetSizeCode());
  r.SetRect(node.GetBounds());
  r.SetGroup(nullptr);
  if (family) r.family = static_cast<CFamily*>(&node);
  return &r;
}

CPedigreeLink* Arranger::LinkBetween(const CNodeObject* individual, const CFamily& family) const {
  for (void* item : family.GetLinks()) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link && link->GetIndividual() == individual) return link;
  }
  return nullptr;
}

void Arranger::Move(Record& r, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const auto shift = [dx, dy](Record& one) {
    one.object->MoveBy(dx, dy);
    RECT rect = one.Rect();
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    one.SetRect(rect);
  };
  if (r.group) {
    for (Record* member : r.group->members) shift(*member);
  } else {
    shift(r);
  }
}

void Arranger::Merge(Record& a, Record& b) {
  b.Forget(&a);
  a.Forget(&b);
  RECT rect = a.Rect();
  Unite(rect, b.Rect());
  a.SetRect(rect);
  if (!a.group) {
    Group& g = m_groups.emplace_back();
    g.members.push_back(&a);
    a.SetGroup(&g);
  }
  if (b.group == a.group) return;
  if (b.group) {
    Group* old = b.group;
    for (Record* member : old->members) {
      a.group->members.push_back(member);
      member->SetGroup(a.group);
    }
    old->members.clear();
    old->representative = nullptr;
  } else {
    a.group->members.push_back(&b);
    b.SetGroup(a.group);
  }
}

void Arranger::Attach(Record& f, Record& c) {
  RECT rect = c.Rect();
  Unite(rect, f.Rect());
  c.SetRect(rect);
}

RECT Arranger::GroupRect(const Record& r) const {
  if (!r.group) return r.Rect();
  RECT rect{0, 0, 0, 0};
  for (const Record* member : r.group->members) Unite(rect, member->Rect());
  return rect;
}

int32_t Arranger::ParentY(const Record& f, CNodeObject& parent, const Record& pr) {
  f.family->UpdateLayout(m_dc);
  const int32_t lineY = f.family->GetY();
  const int64_t above = static_cast<int64_t>(pr.Rect().bottom) + f.Margin() - f.family->GetBounds().top - parent.GetY() + lineY;
  const int64_t distance = std::max<int64_t>(8 * pr.Margin(), above);
  return static_cast<int32_t>(std::clamp<int64_t>(lineY - distance, INT32_MIN / 2, INT32_MAX / 2));
}

// The pending neighbours of a family are placed by kind: the children
// below the line, or the parents above it.
void Arranger::PlaceFamily(Record& f, int32_t level) {
  int32_t ep = 0, ec = 0;
  int32_t pendingParents = 0, pendingChildren = 0;
  Record* lastParentWithOthers = nullptr;
  Record* candidate = nullptr;
  Record* lastChildWithOthers = nullptr;
  for (size_t i = 0; i < f.pending.size(); ++i) {
    Record* n = f.pending[i];
    CPedigreeLink* link = LinkBetween(n->object, *f.family);
    if (!link) {
      n->Forget(&f);
      f.pending.erase(f.pending.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    const int32_t others = static_cast<int32_t>(n->pending.size()) - 1;
    const int32_t extra = n->pending.size() >= 2 ? others : 0;
    if (link->IsParentLink()) {
      ++pendingParents;
      if (extra > 0) {
        ep += extra;
        lastParentWithOthers = n;
        if (n != f.primary) candidate = n;
      }
    } else {
      ++pendingChildren;
      if (extra > 0) {
        ec += extra;
        lastChildWithOthers = n;
      }
    }
  }
  // While any family of the tree can still progress without it, a family
  // waits for every child's own families: a row of children measured before
  // a child's later marriage (or its descendants) stood would be too narrow,
  // and the late family would run over the siblings' families.
  bool readyForChildren = pendingChildren > 0 && ec <= (m_waitForChildren ? 0 : level);
  if (pendingChildren > 0 && pendingParents > 0) {
    if (ep > 0) {
      if (2LL * ep * ec > static_cast<int64_t>(level) * level) return;
    } else if (!f.primary) {
      readyForChildren = false;
    }
  }
  if (pendingParents > 0 && ep > level && ep - (f.primary ? 1 : 0) > level) return;
  if (readyForChildren) {
    PlaceChildren(f, lastChildWithOthers);
  } else if (pendingParents > 0) {
    if (f.primary) {
      PlaceParentsWithPrimary(f, level, lastParentWithOthers, candidate);
    } else {
      PlaceParents(f, lastParentWithOthers);
    }
  }
}

void Arranger::PlaceChildren(Record& f, Record* lastChildWithOthers) {
  CFamily& family = *f.family;
  if (f.children.empty()) return;
  POINT a[4];
  family.GetAnchorPoints(a);
  const int32_t left = a[0].x, right = a[1].x;
  const int32_t h = 6 * SymbolSizeFromCode(f.children.front()->GetSizeCode());
  int32_t d = 0;
  PtrArray row;
  for (CNodeObject* child : f.children) row.Add(static_cast<IRuntimeObject*>(child));
  const int64_t length = static_cast<int64_t>(right) - left;
  if (f.primary) {
    const std::vector<CFamily*>& unions = f.primary->unions;
    const auto at = std::find(unions.begin(), unions.end(), &family);
    if (at == unions.end()) return;
    const size_t i = static_cast<size_t>(at - unions.begin());
    for (size_t j = 0; j < i; ++j) {
      const Record* earlier = RecordOf(unions[j]);
      if (earlier && !earlier->pending.empty()) return;
    }
    bool before = i > 0, after = i + 1 < unions.size();
    const bool female = GenderOf(f.primary->object) == kGenderFemale;
    if (female) std::swap(before, after);
    if (before) {
      const Record* first = RecordOf(f.children.front());
      if (first) d = f.children.front()->GetX() - first->Rect().left;
    }
    const int64_t w = static_cast<int64_t>(GetRowWidth(row, before, after)) + h;
    if (w > length) {
      const int32_t grown = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX / 4));
      if (female) family.SetLineEnds(right - grown, right);
      else family.SetLineEnds(left, left + grown);
    }
  } else {
    const int64_t w = GetRowWidth(row, false, false);
    if (w + h > length && f.children.size() > 1) {
      const int32_t grow = static_cast<int32_t>((w - length) / 2);
      const POINT at{family.GetX(), family.GetY() + 30};
      family.SetChildLine(at, left - grow - at.x, right + grow - at.x);
    }
  }
  Relayout(family);
  family.GetAnchorPoints(a);
  const int32_t lineY = family.GetChildLineY();
  int64_t x = static_cast<int64_t>(a[2].x) + d;
  if (family.GetY() >= lineY) x += h / 2;
  // One row: every child as low as the one that needs most room above it.
  int64_t below = 0;
  for (CNodeObject* child : f.children) {
    if (const Record* c = RecordOf(child)) {
      const int32_t margin = c->Margin();
      below = std::max<int64_t>({below, 2LL * margin + child->GetY() - c->Rect().top, 6LL * margin});
    }
  }
  const int64_t y = lineY + below;
  const Record* previous = nullptr;
  for (CNodeObject* child : f.children) {
    Record* c = RecordOf(child);
    if (!c) continue;
    if (previous) {
      x = static_cast<int64_t>(child->GetX()) + previous->Rect().right + previous->Margin() + c->Margin() - c->Rect().left;
    }
    Move(*c, static_cast<int32_t>(std::clamp<int64_t>(x - child->GetX(), INT32_MIN / 4, INT32_MAX / 4)),
         static_cast<int32_t>(std::clamp<int64_t>(y - child->GetY(), INT32_MIN / 4, INT32_MAX / 4)));
    Merge(f, *c);
    previous = c;
  }
  if (lastChildWithOthers) Attach(f, *lastChildWithOthers);
}

void Arranger::PlaceParents(Record& f, Record* lastParentWithOthers) {
  CFamily& family = *f.family;
  const bool onlyFemale = f.parents.size() == 1 && GenderOf(f.parents.front()) == kGenderFemale;
  const Record* previous = nullptr;
  int32_t placed = 0;
  int32_t lastX = 0;
  for (CNodeObject* parent : f.parents) {
    Record* p = RecordOf(parent);
    if (!p) continue;
    int64_t x;
    if (!previous) {
      x = onlyFemale ? family.GetRightEnd() : family.GetLeftEnd();
    } else {
      x = static_cast<int64_t>(parent->GetX()) + previous->Rect().right + previous->Margin() + p->Margin() - p->Rect().left;
      if (placed == 1) x = std::max<int64_t>(x, static_cast<int64_t>(family.GetLeftEnd()) + f.minWidth);
    }
    const int32_t y = ParentY(f, *parent, *p);
    const int32_t dx = static_cast<int32_t>(std::clamp<int64_t>(x - parent->GetX(), INT32_MIN / 4, INT32_MAX / 4));
    Move(*p, dx, y - parent->GetY());
    Merge(f, *p);
    lastX = parent->GetX();
    previous = p;
    ++placed;
  }
  if (f.parents.size() > 1 && placed > 0 && lastX > family.GetRightEnd()) {
    family.SetLineEnds(family.GetLeftEnd(), lastX);
    Relayout(family);
  }
  if (lastParentWithOthers) Attach(f, *lastParentWithOthers);
}

void Arranger::PlaceParentsWithPrimary(Record& f, int32_t level, Record* lastParentWithOthers, Record* candidate) {
  (void)lastParentWithOthers;
  CFamily& family = *f.family;
  Record& primary = *f.primary;
  const bool female = GenderOf(primary.object) == kGenderFemale;
  const std::vector<CFamily*>& unions = primary.unions;
  const auto at = std::find(unions.begin(), unions.end(), &family);
  if (at == unions.end()) return;
  const size_t i = static_cast<size_t>(at - unions.begin());
  const size_t n = unions.size();
  CNodeObject* spouse = nullptr;
  int64_t s = 0;
  const int64_t ownPending = static_cast<int64_t>(f.pending.size());
  for (size_t j = 0; j < i; ++j) {
    const Record* earlier = RecordOf(unions[j]);
    if (!earlier) continue;
    if (!earlier->pending.empty()) return;
    if (earlier->parents.size() > 1) spouse = female ? earlier->parents.front() : earlier->parents.back();
    for (CNodeObject* p : earlier->parents)
      if (p != primary.object && ownPending >= 2) s += ownPending - 1;
  }
  if (s >= level && primary.group && primary.group->representative &&
      std::find(f.parents.begin(), f.parents.end(), primary.group->representative->object) == f.parents.end())
    return;
  std::vector<CNodeObject*> measured = f.parents;
  if (i > 0) {
    CFamily& previous = *unions[i - 1];
    const int32_t dx = female ? previous.GetLeftEnd() - family.GetRightEnd() : previous.GetRightEnd() - family.GetLeftEnd();
    Move(f, dx, previous.GetY() - family.GetY());
    for (CNodeObject*& p : measured) {
      if (p != primary.object) continue;
      p = spouse;
      if (Record* c = RecordOf(spouse)) c->SetRect(GroupRect(*c));
    }
  }
  PtrArray parentsRow, childrenRow;
  for (CNodeObject* p : measured) parentsRow.Add(p ? static_cast<IRuntimeObject*>(p) : nullptr);
  for (CNodeObject* c : f.children) childrenRow.Add(static_cast<IRuntimeObject*>(c));
  bool before = i > 0, after = i + 1 < n;
  if (female) std::swap(before, after);
  const int64_t w = std::max(GetRowWidth(parentsRow, false, false), GetRowWidth(childrenRow, before, after));
  const int64_t length = static_cast<int64_t>(family.GetRightEnd()) - family.GetLeftEnd();
  if (w > length) {
    const int32_t grown = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX / 4));
    if (female) family.SetLineEnds(family.GetRightEnd() - grown, family.GetRightEnd());
    else family.SetLineEnds(family.GetLeftEnd(), family.GetLeftEnd() + grown);
    Relayout(family);
    Record* first = nullptr;
    Record* last = nullptr;
    for (CNodeObject* child : f.children) {
      if (Record* c = RecordOf(child)) {
        if (!first) first = c;
        last = c;
      }
    }
    int32_t shift = 0;
    if (before && first && first->Rect().left < family.GetLeftEnd()) shift = family.GetLeftEnd() - first->Rect().left;
    if (after && last && last->Rect().right > family.GetRightEnd()) shift = family.GetRightEnd() - last->Rect().right;
    if (shift != 0) {
      for (CNodeObject* child : f.children)
        if (Record* c = RecordOf(child)) Move(*c, shift, 0);
    }
  }
  int32_t pendingChildren = 0;
  for (Record* r : f.pending) {
    const CPedigreeLink* link = LinkBetween(r->object, family);
    if (link && !link->IsParentLink()) ++pendingChildren;
  }
  if (pendingChildren >= level) return;
  for (CNodeObject* parent : f.parents) {
    Record* p = RecordOf(parent);
    if (!p) continue;
    const int32_t y = ParentY(f, *parent, *p);
    if (p == &primary) {
      if (i != 0) continue;
      const int32_t x = female ? family.GetRightEnd() : family.GetLeftEnd();
      Move(*p, x - parent->GetX(), y - parent->GetY());
      continue;
    }
    const int32_t x = female ? family.GetLeftEnd() : family.GetRightEnd();
    Move(*p, x - parent->GetX(), y - parent->GetY());
    Merge(f, *p);
  }
  Merge(primary, f);
  const RECT r = GroupRect(primary);
  for (size_t j = 0; j <= i; ++j) {
    const Record* earlier = RecordOf(unions[j]);
    if (!earlier) continue;
    for (CNodeObject* p : earlier->parents)
      if (Record* pr = RecordOf(p)) pr->SetRect(r);
  }
  if (candidate) {
    candidate->SetRect(r);
    if (primary.group) primary.group->representative = candidate;
  }
}

// Higher than any count of neighbours, low enough to square.
constexpr int32_t kForcedLevel = 1 << 15;

int32_t Arranger::ArrangeTree(std::vector<Record*> list) {
  int32_t most = 0;
  for (const Record* r : list) most = std::max(most, static_cast<int32_t>(r->pending.size()));
  // Every pass with progress lowers the pending total and a pass without it
  // raises the level towards the largest count (first with the families
  // waiting for their children's own families, then without): this many
  // passes are more than a sound tree ever needs.
  const int64_t cap = 3 * static_cast<int64_t>(std::max<size_t>(list.size(), 1)) * (most + 1) + 1;
  int64_t passes = 0;
  int32_t level = 1;
  m_waitForChildren = true;
  while (!list.empty()) {
    if (++passes > cap) {
      const std::string line = "AutoArrange stopped after " + std::to_string(cap) + " passes with " +
                               std::to_string(list.size()) + " families still waiting.";
      if (LogControl* log = GetMessageLogEdit()) LogAppendUtf8Line(log, LogColourOfKind(4), line.c_str());
      else std::fprintf(stderr, "%s\n", line.c_str());
      break;
    }
    bool progress = false;
    int32_t largest = 0;
    for (Record* f : list) {
      const size_t before = f->pending.size();
      if (before > 0) PlaceFamily(*f, level);
      const size_t after = f->pending.size();
      if (after > 0) largest = std::max(largest, static_cast<int32_t>(after));
      if (after < before) {
        level = 1;
        progress = true;
      }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const Record* r) { return r->pending.empty(); }), list.end());
    if (largest == 0) break;
    if (progress) {
      level = 1;
      m_waitForChildren = true;
      continue;
    }
    if (level == kForcedLevel) break;
    if (++level > largest) {
      // Only a loop or a child of several families holds every family back:
      // the rows are placed as the levels allow, and a family still waiting
      // then (for a neighbour with more families than any family has
      // neighbours) is placed as if the level had climbed that far, rather
      // than left where it stood away from its people.
      if (!m_waitForChildren) {
        level = kForcedLevel;
        continue;
      }
      m_waitForChildren = false;
      level = 1;
    }
  }
  return static_cast<int32_t>(passes);
}

void Arranger::SplitIntoTrees() {
  // Connected pieces over the pedigree links between recorded objects, in
  // the order of their first object.
  std::unordered_set<const Record*> seen;
  for (Record& start : m_records) {
    if (seen.count(&start)) continue;
    Tree& tree = m_trees.emplace_back();
    std::vector<Record*> stack{&start};
    seen.insert(&start);
    std::vector<Record*> members;
    while (!stack.empty()) {
      Record* r = stack.back();
      stack.pop_back();
      members.push_back(r);
      const auto visit = [&](CNodeObject* other, CPedigreeLink* link) {
        Record* o = RecordOf(other);
        if (!o) return;
        if (link) tree.objects.push_back(link);
        if (seen.insert(o).second) stack.push_back(o);
      };
      if (r->isFamily) {
        for (void* item : r->family->GetLinks()) {
          auto* link = static_cast<CPedigreeLink*>(item);
          if (link) visit(link->GetIndividual(), nullptr);
        }
      } else {
        for (CPedigreeLink* link : LinksOf(r->object)) visit(link->GetFamily(), link);
      }
    }
    // The tree's families in the order of the run's records.
    std::sort(members.begin(), members.end(), [](const Record* a, const Record* b) {
      return a->holder->words[8] < b->holder->words[8];
    });
    for (Record* r : members) {
      tree.objects.push_back(r->object);
      if (r->isFamily) tree.records.push_back(r);
    }
    OrderFromTheLeaves(tree.records);
  }
}

// Once a pass without progress raises the level, the families ready at it
// are placed in the order of the list. Taken from the top of the tree, a
// family could set its children in a row before their own families had
// placed them with their spouses and descendants: the row was measured
// without them, a spouse placed later went past the whole row of siblings,
// and people of one row ended on each other. The walk lists the families
// from the leaves up instead (the fewest generations below first, in the
// order of the run's records among equals), so a family's row is measured
// once the families below it stand.
void Arranger::OrderFromTheLeaves(std::vector<Record*>& families) {
  std::unordered_map<const Record*, int32_t> below;
  std::unordered_set<const Record*> open;
  // Generations below a family: through its children to their own families.
  // A loop of records (a person their own ancestor) counts no further.
  const std::function<int32_t(const Record*)> depth = [&](const Record* f) -> int32_t {
    const auto known = below.find(f);
    if (known != below.end()) return known->second;
    if (!open.insert(f).second) return 0;
    int32_t most = 0;
    for (CNodeObject* child : f->children) {
      const Record* c = RecordOf(child);
      if (!c) continue;
      for (CFamily* own : c->unions) {
        const Record* g = RecordOf(own);
        if (g && g != f) most = std::max(most, depth(g) + 1);
      }
    }
    open.erase(f);
    below[f] = most;
    return most;
  };
  for (const Record* f : families) depth(f);
  std::stable_sort(families.begin(), families.end(),
                   [&below](const Record* a, const Record* b) { return below[a] < below[b]; });
}

// A tree the rules cannot lay out without collisions (a person their own
// ancestor, a child of several families) may leave two people of one row on
// each other: the later one moves right until it stands clear. A sound tree
// has no such pair and nothing moves.
void Arranger::SeparateRows() {
  // Trees arranged where they stood may meet each other: only the people of
  // one tree are separated.
  std::unordered_map<const CDrawObject*, size_t> treeOf;
  for (size_t t = 0; t < m_trees.size(); ++t)
    for (CDrawObject* object : m_trees[t].objects) treeOf.emplace(object, t);
  std::vector<std::pair<size_t, CNodeObject*>> people;
  for (Record& r : m_records) {
    if (r.isFamily) continue;
    Relayout(*r.object);
    const auto found = treeOf.find(r.object);
    people.emplace_back(found == treeOf.end() ? SIZE_MAX : found->second, r.object);
  }
  std::stable_sort(people.begin(), people.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second->GetY() != b.second->GetY()) return a.second->GetY() < b.second->GetY();
    return a.second->GetBounds().left < b.second->GetBounds().left;
  });
  for (size_t i = 1; i < people.size(); ++i) {
    CNodeObject& previous = *people[i - 1].second;
    CNodeObject& person = *people[i].second;
    if (people[i - 1].first != people[i].first || previous.GetY() != person.GetY() ||
        previous.GetBounds().right <= person.GetBounds().left)
      continue;
    const int64_t gap = 2LL * SymbolSizeFromCode(person.GetSizeCode());
    const int64_t dx = static_cast<int64_t>(previous.GetBounds().right) - person.GetBounds().left + gap;
    person.MoveBy(static_cast<int32_t>(std::min<int64_t>(dx, INT32_MAX / 4)), 0);
    Relayout(person);
  }
}

void Arranger::TidyLines() {
  const auto snap = [](int32_t& a, int32_t b) {
    if (std::abs(static_cast<int64_t>(a) - b) <= 5) a = b;
  };
  for (Record& r : m_records) {
    if (!r.isFamily) continue;
    CFamily& family = *r.family;
    POINT a[4];
    family.GetAnchorPoints(a);
    if (!r.primary && !r.parents.empty()) {
      snap(a[0].x, r.parents.front()->GetX());
      snap(a[1].x, r.parents.back()->GetX());
    }
    if (!r.children.empty()) {
      snap(a[2].x, r.children.front()->GetX());
      snap(a[3].x, r.children.back()->GetX());
    }
    family.SetAnchorPoints(a);
  }
}

void Arranger::SideBySide() {
  for (void* item : m_global.DrawnObjects()) {
    CDrawObject* object = AsDrawn(item);
    if (object && object->IsOnPage(m_page)) Relayout(*object);
  }
  const auto boundsOf = [this](const Tree& tree) {
    RECT r{0, 0, 0, 0};
    for (CDrawObject* object : tree.objects) {
      object->UpdateLayout(m_dc);
      Unite(r, object->GetBounds());
    }
    return r;
  };
  RECT previous{};
  bool first = true;
  for (Tree& tree : m_trees) {
    if (tree.objects.empty()) continue;
    const RECT r = boundsOf(tree);
    if (first) {
      previous = r;
      first = false;
      continue;
    }
    const int64_t dx = static_cast<int64_t>(previous.right) - r.left;
    const int64_t dy = static_cast<int64_t>(previous.top) +
                       (static_cast<int64_t>(previous.bottom - previous.top) - (r.bottom - r.top)) / 2 - r.top;
    std::unordered_set<CDrawObject*> moved;
    for (CDrawObject* object : tree.objects) {
      // A link's route follows its ends.
      if (object->GetTypeCode() == kTypePedigreeLink || !moved.insert(object).second) continue;
      object->MoveBy(static_cast<int32_t>(std::clamp<int64_t>(dx, INT32_MIN / 4, INT32_MAX / 4)),
                     static_cast<int32_t>(std::clamp<int64_t>(dy, INT32_MIN / 4, INT32_MAX / 4)));
    }
    for (CDrawObject* object : tree.objects) object->SetFlagBits(kDrawBoundsValid, false);
    previous = boundsOf(tree);
  }
}

int32_t Arranger::Run(const PtrArray& objects, uint32_t options) {
  UndoHistory& history = m_global.History();
  const bool noting = history.IsTransactionOpen();
  // Every individual's pedigree links, in the document's order.
  for (void* item : m_global.DrawnObjects()) {
    CPedigreeLink* link = AsLink(static_cast<IRuntimeObject*>(item));
    if (link && link->GetIndividual() && link->GetFamily()) m_linksOf[link->GetIndividual()].push_back(link);
  }
  // The set, completed by the links and families taken off the page.
  std::unordered_set<CDrawObject*> inSet;
  for (void* item : objects) {
    CDrawObject* object = AsDrawn(item);
    if (object && inSet.insert(object).second) m_set.push_back(object);
  }
  const size_t given = m_set.size();
  for (size_t k = 0; k < given; ++k) {
    CIndividual* person = AsPerson(m_set[k]);
    if (!person) continue;
    for (CPedigreeLink* link : LinksOf(person)) {
      for (CDrawObject* taken : {static_cast<CDrawObject*>(link), static_cast<CDrawObject*>(link->GetFamily())}) {
        if (!taken->HasFlags(kDrawHidden)) continue;
        if (noting) history.NoteChange(taken);
        taken->SetFlags(FlagsOnPage(taken->GetFlags(), m_page));
        if (inSet.insert(taken).second) m_set.push_back(taken);
      }
    }
  }
  if (m_set.size() < 2) return 0;
  if (noting) {
    for (CDrawObject* object : m_set) history.NoteChange(object);
  }

  m_global.SetGlobalFlag(kGlobalArranging, true);
  ArrangeMeasurerFactory factory = g_measurer.load();
  m_device = factory ? factory() : DefaultMeasurer();
  DrawDocument document;
  document.data = &m_global;
  document.colors = &m_global.Colors();
  m_dc.Init(document, m_device.get(), nullptr);

  int32_t families = 0;
  intptr_t order = 0;
  std::vector<CIndividual*> people;
  for (CDrawObject* object : m_set) {
    if (CIndividual* person = AsPerson(object)) {
      if (person->IsLabel() && LinksOf(person).empty()) continue;
      if (Record* r = MakeRecord(*person, false)) {
        r->holder->words[8] = ++order;
        people.push_back(person);
      }
    } else if (CFamily* family = AsFamily(object)) {
      ++families;
      Relayout(*family);
      const int32_t w = std::max(family->GetLabelSize().cx + 30, 60);
      family->SetLineEnds(family->GetX() - (w - w / 2), family->GetX() + w / 2);
      family->SetChildLine(family->GetPosition(), family->GetChildLeft(), family->GetChildRight());
      if (Record* r = MakeRecord(*family, true)) {
        r->minWidth = w;
        r->holder->words[8] = ++order;
      }
    } else if (CPedigreeLink* link = AsLink(object)) {
      link->Points().RemoveAll();
      link->ClearAutoRoute();
      link->InvalidateGeometry();
    } else if (object->GetTypeCode() == kTypeTwin) {
      m_twins.push_back(object);
    }
  }
  if (families == 0) {
    for (CIndividual* person : people) {
      for (CPedigreeLink* link : LinksOf(person)) {
        if (RecordOf(link->GetFamily())) continue;
        if (noting) history.NoteChange(link->GetFamily());
        if (Record* r = MakeRecord(*link->GetFamily(), true)) r->holder->words[8] = ++order;
      }
    }
  }
  FillRecords();
  SplitIntoTrees();
  for (Tree& tree : m_trees) m_passes += ArrangeTree(tree.records);
  SeparateRows();
  for (void* item : m_global.DrawnObjects()) {
    CDrawObject* object = AsDrawn(item);
    if (object && (object->GetFlags() & kDrawPageTestMask) == (static_cast<uint32_t>(m_page) << kDrawPageShift))
      Relayout(*object);
  }
  TidyLines();
  for (CDrawObject* twin : m_twins) Relayout(*twin);
  if (options & kArrangeSideBySide) {
    SideBySide();
    BalanceTreeAtOrigin(m_global, m_page);
  }
  return std::max(m_passes, 1);
}

void Arranger::FillRecords() {
  for (Record& r : m_records) {
    if (r.isFamily) {
      for (void* item : r.family->GetLinks()) {
        auto* link = static_cast<CPedigreeLink*>(item);
        if (!link || !link->GetIndividual()) continue;
        Record* other = RecordOf(link->GetIndividual());
        if (other && std::find(r.pending.begin(), r.pending.end(), other) == r.pending.end()) r.pending.push_back(other);
      }
      r.family->GetParents(r.parents);
      r.family->GetChildren(r.children);
    } else {
      for (CPedigreeLink* link : LinksOf(r.object)) {
        if (link->IsParentLink() &&
            std::find(r.unions.begin(), r.unions.end(), link->GetFamily()) == r.unions.end())
          r.unions.push_back(link->GetFamily());
        Record* other = RecordOf(link->GetFamily());
        if (other && std::find(r.pending.begin(), r.pending.end(), other) == r.pending.end()) r.pending.push_back(other);
      }
    }
  }
  // The primary parent: the first of the parents with most families, when
  // that is more than one.
  for (Record& r : m_records) {
    if (!r.isFamily) continue;
    size_t most = 0;
    for (CNodeObject* p : r.parents) {
      Record* pr = RecordOf(p);
      if (!pr) continue;
      if (pr->unions.size() > most) {
        most = pr->unions.size();
        r.primary = pr;
      }
    }
    if (most < 2) r.primary = nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

ArrangeMeasurerFactory SetArrangeMeasurer(ArrangeMeasurerFactory factory) { return g_measurer.exchange(factory); }
ArrangeStatusSink SetArrangeStatusSink(ArrangeStatusSink sink) { return g_status.exchange(sink); }
ITreeSizeAsker* SetTreeSizeAsker(ITreeSizeAsker* asker) { return g_asker.exchange(asker); }

int32_t AutoArrange(CGlobal& global, const PtrArray& objects, int32_t page, uint32_t options) {
  CursorGuard cursor;
  SetWaitCursor();
  ShowStatus("logAutoArranging");
  struct Finish {
    CGlobal& global;
    int32_t page;
    ~Finish() {
      global.SetGlobalFlag(kGlobalArranging, false);
      global.RecalcPageBounds(page);
      ShowStatus(nullptr);
    }
  } finish{global, page};
  global.UpdateReferences();
  NotePage(global, page);
  RemoveAllLayoutRecords(global);
  Arranger arranger(global, page);
  return arranger.Run(objects, options);
}

void AutoArrangeKeepingAnchor(CGlobal& global, const PtrArray& objects, int32_t page, CDrawObject* anchor) {
  POINT before{};
  if (anchor) anchor->GetHandlePoint(before, -1);
  AutoArrange(global, objects, page, 0);
  if (!anchor) return;
  POINT after{};
  anchor->GetHandlePoint(after, -1);
  const int32_t dx = SnapToGrid(before.x - after.x);
  const int32_t dy = SnapToGrid(before.y - after.y);
  if (dx == 0 && dy == 0) return;
  for (void* item : objects)
    if (CDrawObject* object = AsDrawn(item)) object->MoveBy(dx, dy);
}

namespace {

void CollectPage(CGlobal& global, int32_t page, PtrArray& out) {
  for (void* item : global.DrawnObjects()) {
    CDrawObject* object = AsDrawn(item);
    if (object && (object->GetFlags() & kDrawPageMask) == (static_cast<uint32_t>(page) << kDrawPageShift) &&
        page >= 0 && page <= kMaxPageIndex)
      out.Add(item);
  }
}

}  // namespace

void AutoArrangePage(CGlobal& global, int32_t page, uint32_t options) {
  PtrArray objects;
  CollectPage(global, page, objects);
  AutoArrange(global, objects, page, options);
}

int32_t TrivialAutoArrange(CGlobal& global, int32_t page) {
  NotePage(global, page);
  UndoHistory& history = global.History();
  const bool noting = history.IsTransactionOpen();
  std::vector<CIndividual*> people;
  for (void* item : global.DrawnObjects()) {
    CDrawObject* object = AsDrawn(item);
    if (!object || !object->IsOnPage(page)) continue;
    if (CIndividual* person = AsPerson(object)) {
      people.push_back(person);
    } else if (object->GetTypeCode() == kTypeFamily || object->GetTypeCode() == kTypePedigreeLink) {
      // Only the kinds a later AutoArrange takes back leave the page.
      if (noting) history.NoteChange(object);
      object->SetFlagBits(kDrawHidden, true);
    }
  }
  struct Keyed {
    CIndividual* person;
    std::u16string key[4];
  };
  std::vector<Keyed> keyed;
  keyed.reserve(people.size());
  for (CIndividual* person : people) {
    Keyed k{person, {}};
    const int32_t items[4] = {kNameItemLast, kNameItemLast2, kNameItemFirst, kNameItemMiddle};
    for (int i = 0; i < 4; ++i) k.key[i] = Utf8ToU16(person->GetNamePart(items[i]));
    keyed.push_back(std::move(k));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    for (int i = 0; i < 4; ++i) {
      const int c = CompareTextW(a.key[i].c_str(), b.key[i].c_str());
      if (c != 0) return c < 0;
    }
    return false;
  });
  const int64_t n = static_cast<int64_t>(keyed.size());
  const int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  const int64_t half = ((s + 1) / 2 * 400) / 2;
  int64_t x = -half, y = -half;
  for (Keyed& k : keyed) {
    if (noting) history.NoteChange(k.person);
    k.person->MoveTo(static_cast<int32_t>(x), static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)));
    x += 200;
    if (x > half) {
      x = -half;
      y += 200;
    }
  }
  global.RecalcPageBounds(page);
  return static_cast<int32_t>(n);
}

namespace {

std::u16string CommandName(uint32_t command) {
  const char* text = GetCommandText(command);
  return Utf8ToU16(text && *text ? text : "AutoArrange");
}

RECT MeasuredPageBounds(CGlobal& global, int32_t page) {
  ArrangeMeasurerFactory factory = g_measurer.load();
  std::unique_ptr<IDrawDevice> device = factory ? factory() : DefaultMeasurer();
  CDrawContext dc;
  DrawDocument document;
  document.data = &global;
  document.colors = &global.Colors();
  dc.Init(document, device.get(), nullptr);
  return GetPageBoundingRect(global.DrawnObjects(), page, dc, nullptr);
}

}  // namespace

POINT BalanceTreeAtOrigin(CGlobal& global, int32_t page) {
  NotePage(global, page);
  const RECT r = MeasuredPageBounds(global, page);
  const int32_t dx = SnapToGrid(static_cast<int32_t>(-(static_cast<int64_t>(r.left) + r.right) / 2));
  const int32_t dy = SnapToGrid(static_cast<int32_t>(-(static_cast<int64_t>(r.top) + r.bottom) / 2));
  if (dx != 0 || dy != 0) {
    UndoHistory& history = global.History();
    const bool noting = history.IsTransactionOpen();
    for (void* item : global.DrawnObjects()) {
      CDrawObject* object = AsDrawn(item);
      if (!object || !object->IsOnPage(page)) continue;
      if (noting) history.NoteChange(object);
      object->MoveBy(dx, dy);
    }
  }
  global.ContentChanged(false);
  global.RecalcPageBounds(page);
  return POINT{dx, dy};
}

int32_t CheckTreeCentredBeforeSave(CGlobal& global, int32_t page, const std::string& pathName) {
  if (global.GetGlobalFlags() & kGlobalExtentsTested) return 1;
  global.SetGlobalFlag(kGlobalExtentsTested, true);
  const RECT r = MeasuredPageBounds(global, page);
  if (r.left >= -kCentredLimit && r.right <= kCentredLimit && r.top >= -kCentredLimit && r.bottom <= kCentredLimit)
    return 1;
  ITreeSizeAsker* asker = g_asker.load();
  const int64_t width = static_cast<int64_t>(r.right) - r.left;
  const int64_t height = static_cast<int64_t>(r.bottom) - r.top;
  if (asker && (width >= kTooLargeSize || height >= kTooLargeSize)) {
    const bool tall = width < kTooLargeSize;
    asker->WarnTooLarge(pathName, static_cast<int32_t>(std::min<int64_t>(tall ? height : width, INT32_MAX)), tall);
  }
  const int64_t cx = (static_cast<int64_t>(r.left) + r.right) / 2;
  const int64_t cy = (static_cast<int64_t>(r.top) + r.bottom) / 2;
  if (cx >= -kCentredLimit && cx <= kCentredLimit && cy >= -kCentredLimit && cy <= kCentredLimit) return 1;
  const int32_t answer = asker ? asker->AskNotCentred(pathName) : kAnswerLeave;
  if (answer == kAnswerCancel) return 0;
  if (answer == kAnswerCentre) {
    UndoHistory& history = global.History();
    history.BeginTransaction(CommandName(kCommandBalanceTree), kCommandBalanceTree);
    BalanceTreeAtOrigin(global, page);
    IDocumentView* view = global.GetActiveView();
    history.EndTransaction(view ? view->GetUndoView() : nullptr);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The view's commands

namespace {

bool InsideSet(const std::unordered_set<const void*>& set, const void* object) { return set.count(object) != 0; }

// The pedigree links of a drawn individual or family.
void LinksOfObject(CGlobal& global, CDrawObject& object, std::vector<CPedigreeLink*>& out) {
  out.clear();
  if (CFamily* family = AsFamily(&object)) {
    for (void* item : family->GetLinks())
      if (auto* link = static_cast<CPedigreeLink*>(item)) out.push_back(link);
    return;
  }
  if (!AsPerson(&object)) return;
  for (void* item : global.DrawnObjects()) {
    CPedigreeLink* link = AsLink(static_cast<IRuntimeObject*>(item));
    if (link && link->GetIndividual() == &object) out.push_back(link);
  }
}

// Runs one command as one undo step.
template <class Body>
bool RunCommand(IPageCommandHost& host, uint32_t command, Body body) {
  if (host.IsReadOnlyRefused()) return false;
  host.BeginTransaction(command);
  struct Close {
    IPageCommandHost& host;
    ~Close() { host.EndTransaction(); }
  } close{host};
  return body();
}

}  // namespace

CDrawObject* FindSelectionAnchor(CGlobal& global, const PtrArray& selection) {
  std::unordered_set<const void*> selected;
  for (void* item : selection)
    if (CDrawObject* object = AsDrawn(item)) selected.insert(object);
  CDrawObject* anchor = nullptr;
  std::vector<CPedigreeLink*> links;
  for (void* item : selection) {
    CDrawObject* object = AsDrawn(item);
    if (!object) continue;
    LinksOfObject(global, *object, links);
    for (CPedigreeLink* link : links) {
      CDrawObject* other = link->GetOtherEnd(object);
      if (!other || InsideSet(selected, other)) continue;
      if (anchor && anchor != object) return nullptr;
      anchor = object;
    }
  }
  return anchor;
}

bool BalanceTreeCommand(CGlobal& global, IPageCommandHost& host, int32_t page) {
  return RunCommand(host, kCommandBalanceTree, [&] {
    BalanceTreeAtOrigin(global, page);
    return true;
  });
}

bool AutoArrangePageCommand(CGlobal& global, IPageCommandHost& host, int32_t page) {
  return RunCommand(host, kCommandArrangePage, [&] {
    AutoArrangePage(global, page, 0);
    return true;
  });
}

bool TrivialArrangeCommand(CGlobal& global, IPageCommandHost& host, int32_t page) {
  return RunCommand(host, kCommandArrangeTrivial, [&] {
    TrivialAutoArrange(global, page);
    return true;
  });
}

bool AutoArrangeSelectionCommand(CGlobal& global, IPageCommandHost& host, int32_t page, const PtrArray& selection) {
  return RunCommand(host, kCommandArrangeSelection, [&] {
    PtrArray objects;
    std::unordered_set<const void*> selected;
    for (void* item : selection) {
      if (AsDrawn(item) && selected.insert(item).second) objects.Add(item);
    }
    // The links between two selected objects come with them.
    for (void* item : global.DrawnObjects()) {
      CPedigreeLink* link = AsLink(static_cast<IRuntimeObject*>(item));
      if (!link || InsideSet(selected, static_cast<IRuntimeObject*>(link))) continue;
      const void* individual = static_cast<IRuntimeObject*>(link->GetIndividual());
      const void* family = static_cast<IRuntimeObject*>(link->GetFamily());
      if (individual && family && InsideSet(selected, individual) && InsideSet(selected, family)) objects.Add(item);
    }
    AutoArrangeKeepingAnchor(global, objects, page, FindSelectionAnchor(global, selection));
    return true;
  });
}

bool MoveFamilyToPageCommand(CGlobal& global, IPageCommandHost& host, int32_t page, const PtrArray& selection) {
  CFamily* family = nullptr;
  for (void* item : selection) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if ((family = AsFamily(object))) break;
    if (CIndividual* person = AsPerson(object)) {
      family = AsFamily(person->GetBirthFamily());
      if (!family) {
        PtrArray unions;
        person->GetFamilies(unions);
        if (!unions.IsEmpty()) family = AsFamily(static_cast<IRuntimeObject*>(unions.GetAt(0)));
      }
      if (family) break;
    }
  }
  if (!family) return false;
  return RunCommand(host, kCommandMoveFamilyHere, [&] {
    // The family, its links and their individuals.
    std::vector<CDrawObject*> related{family};
    for (void* item : family->GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(item);
      if (!link) continue;
      related.push_back(link);
      if (link->GetIndividual()) related.push_back(link->GetIndividual());
    }
    PtrArray moved;
    CDrawObject* anchor = nullptr;
    UndoHistory& history = global.History();
    for (CDrawObject* object : related) {
      history.NoteChange(object);
      object->SetFlagBits(kDrawLinkHighlight, false);
      if (object->IsOnPage(page)) {
        if (!anchor && object->GetTypeCode() != kTypePedigreeLink) anchor = object;
        continue;
      }
      object->SetFlags(FlagsOnPage(object->GetFlags(), page));
      moved.Add(static_cast<IRuntimeObject*>(object));
    }
    if (moved.IsEmpty()) return false;
    PtrArray arranged;
    for (CDrawObject* object : related) arranged.Add(static_cast<IRuntimeObject*>(object));
    AutoArrangeKeepingAnchor(global, arranged, page, anchor);
    return true;
  });
}
