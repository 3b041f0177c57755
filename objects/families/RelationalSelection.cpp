/*
 * Expands a selection of page objects to related ones, or inverts it. SelectRelational first
 * reduces the selection to distinct objects of the page, then handles one group of kinds:
 * inversion, generation walks, everything connected, or close kin, tested in that order. Except
 * for inversion, the start objects go into the result first and the finds follow. Items travel as
 * untyped pointers, and RelCollector keeps them unique and on the page.
 */
#include "objects/families/RelationalSelection.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PageObjects.h"
#include "objects/individuals/PersonFamilies.h"

namespace {

// Casts the untyped pointer straight to IRuntimeObject, so whatever enters these lists must have
// been stored as that type; null gives null.
CDrawObject* DrawnOf(void* item) {
  if (!item) return nullptr;
  return static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject));
}

bool IsPersonItem(void* item) {
  const CDrawObject* drawn = DrawnOf(item);
  return drawn && drawn->GetTypeCode() == kTypeIndividual;
}

bool IsFamilyItem(void* item) {
  const CDrawObject* drawn = DrawnOf(item);
  return drawn && drawn->GetTypeCode() == kTypeFamily;
}

// The kin one step up or down from an object; none for other kinds.
std::vector<void*> KinStep(void* item, bool up) {
  std::vector<void*> out;
  CDrawObject* drawn = DrawnOf(item);
  if (!drawn) return out;
  PtrArray kin, connections;
  CollectImmediateKin(*drawn, up, kin, connections);
  out.assign(kin.begin(), kin.end());
  return out;
}

// The objects two steps away (individual to family to individual), or one
// from a family, whichever the kind asks; individuals only.
std::vector<void*> CloseKin(void* item, uint32_t kind) {
  // Expects a single kind bit, since a combination matches no case and yields nothing. The result
  // may repeat a person reached through two families; the caller's collector drops the repeat.
  std::vector<void*> out;
  // For siblings of A in a family with children A, B and C, the step up gives the family, the step
  // down gives all three, and A itself is left out.
  auto twoSteps = [&](bool first, bool second) {
    for (void* family : KinStep(item, first))
      for (void* person : KinStep(family, second))
        if (person != item) out.push_back(person);
  };
  const bool family = IsFamilyItem(item);
  switch (kind) {
    case kSelectRelParents:
      if (family) out = KinStep(item, true);
      else twoSteps(true, true);
      break;
    case kSelectRelChildren:
      if (family) out = KinStep(item, false);
      else twoSteps(false, false);
      break;
    case kSelectRelMates:
      if (family) out = KinStep(item, true);
      else twoSteps(false, true);
      break;
    case kSelectRelSiblings:
      if (!family) twoSteps(true, false);
      break;
    default: break;
  }
  return out;
}

class RelCollector {
 public:
  RelCollector(int32_t page, PtrArray& out) : m_page(page), m_out(out) {}
  // False for an object of another page or one met before.
  bool Add(void* item) {
    const CDrawObject* drawn = DrawnOf(item);
    // The insert comes last, so an object refused for its page is never marked as met.
    if (!drawn || !drawn->IsOnPage(m_page) || !m_seen.insert(item).second) return false;
    m_out.Add(item);
    return true;
  }
  bool Has(void* item) const { return m_seen.count(item) != 0; }

 private:
  int32_t m_page;
  PtrArray& m_out;
  std::unordered_set<void*> m_seen;
};

// Everything reachable over pedigree links and the other connections of
// the page (relationships, shapes between objects...), breadth first.
void AddConnected(CGlobal& data, int32_t page, RelCollector& into, const PtrArray& start) {
  std::unordered_map<void*, std::vector<void*>> linksAt;
  PtrArray onPage;
  CollectOnPage(data.DrawnObjects(), page, onPage);
  for (void* item : onPage) {
    auto* link = dynamic_cast<CLinkObject*>(DrawnOf(item));
    if (!link) continue;
    // Keys are cast to IRuntimeObject before becoming untyped, so that they equal the item
    // pointers looked up later.
    for (CDrawObject* end : {link->GetFirst(), link->GetSecond()})
      if (end) linksAt[static_cast<IRuntimeObject*>(end)].push_back(item);
  }
  std::vector<void*> queue(start.begin(), start.end());
  // Walks by index because the queue grows inside the loop, which would invalidate iterators.
  for (size_t i = 0; i < queue.size(); ++i) {
    void* item = queue[i];
    std::vector<void*> next;
    for (bool up : {true, false}) {
      CDrawObject* drawn = DrawnOf(item);
      if (!drawn) break;
      PtrArray kin, connections;
      CollectImmediateKin(*drawn, up, kin, connections);
      next.insert(next.end(), kin.begin(), kin.end());
      next.insert(next.end(), connections.begin(), connections.end());
    }
    if (const auto found = linksAt.find(item); found != linksAt.end())
      next.insert(next.end(), found->second.begin(), found->second.end());
    if (auto* link = dynamic_cast<CLinkObject*>(DrawnOf(item))) {
      next.push_back(static_cast<IRuntimeObject*>(link->GetFirst()));
      next.push_back(static_cast<IRuntimeObject*>(link->GetSecond()));
    }
    for (void* other : next)
      if (other && into.Add(other)) queue.push_back(other);
  }
}

}  // namespace

void SelectRelational(CGlobal& data, int32_t page, uint32_t kind, const PtrArray& selection, PtrArray& out) {
  // The output is emptied before the selection is read, so the two must be different arrays.
  out.RemoveAll();
  PtrArray start;
  RelCollector collect(page, start);
  for (void* item : selection) collect.Add(item);
  if (kind & kSelectRelInvert) {
    PtrArray onPage;
    CollectOnPage(data.DrawnObjects(), page, onPage);
    for (void* item : onPage)
      if (!collect.Has(item)) out.Add(item);
    return;
  }
  RelCollector result(page, out);
  for (void* item : start) result.Add(item);
  constexpr uint32_t kWalks = kSelectRelAncestorsWithLinks | kSelectRelDescendantsWithLinks | kSelectRelAncestors |
                              kSelectRelDescendants | kSelectRelGenerationsMask;
  if (kind & kWalks) {
    PtrArray walked;
    walked.Copy(start);
    // The walk works on a copy, which keeps start intact; its finds are filtered by page again.
    data.SelectRelatives(kind & kWalks, walked);
    for (void* item : walked) result.Add(item);
    return;
  }
  if (kind & kSelectRelConnected) {
    AddConnected(data, page, result, start);
    return;
  }
  // These kinds can be combined, and each starts from the original selection: parents with
  // children does not add the parents' other children.
  for (const uint32_t close : {kSelectRelParents, kSelectRelChildren, kSelectRelMates, kSelectRelSiblings}) {
    if (!(kind & close)) continue;
    for (void* item : start)
      for (void* person : CloseKin(item, close))
        if (IsPersonItem(person)) result.Add(person);
  }
}
