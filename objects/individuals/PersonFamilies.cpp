/*
 * Answers which families, parents and children belong to a person by searching the pedigree links
 * that a document's families hold. Both the IPersonFamilies object and the single kinship step get
 * their links for an individual from LinksOfAppearances, which reads this thread's link table
 * while that is current and otherwise walks the families. A ScopedPersonLinkTable fills such a
 * table and publishes it through t_linkTable for its own lifetime. InstallFamilyTreeSeams
 * registers both entry points.
 */
#include "objects/individuals/PersonFamilies.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

CFamily* AsFamily(IRuntimeObject* object) {
  // The type code is checked before the cast, so a null or an object of another kind comes back as
  // null and callers need only one test.
  return object && object->GetTypeCode() == kTypeFamily ? static_cast<CFamily*>(object) : nullptr;
}

IRuntimeObject* AsRuntime(CNodeObject* node) { return static_cast<IRuntimeObject*>(node); }

}  // namespace

struct ScopedPersonLinkTable::Table {
  CGlobal* owner = nullptr;
  uint32_t stamp = 0;
  // Each individual end's links, with their place in the walk's order.
  std::unordered_map<const CNodeObject*, std::vector<std::pair<size_t, CPedigreeLink*>>> links;
};

namespace {

// The innermost table in force on this thread, or null. It is a borrowed pointer: the scope that
// built the table owns it.
thread_local ScopedPersonLinkTable::Table* t_linkTable = nullptr;

// Every pedigree link of the document, in the order of its families.
template <class F>
void WalkLinks(CGlobal& owner, F&& visit) {
  PtrArray families;
  owner.GetObjectsOfType(families, kTypeFamily);
  // The ordinal runs on across families and counts only non-null links, so it gives one order for
  // the whole document.
  size_t ordinal = 0;
  for (void* f : families) {
    CFamily* family = AsFamily(static_cast<IRuntimeObject*>(f));
    if (!family) continue;
    for (void* l : family->GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(l);
      if (link) visit(ordinal++, link);
    }
  }
}

// The pedigree links of a document whose individual end is one of the
// given appearances.
void LinksOfAppearances(CGlobal& owner, const std::vector<const CNodeObject*>& appearances,
                        std::vector<CPedigreeLink*>& out) {
  ScopedPersonLinkTable::Table* table = t_linkTable;
  // Both tests must pass before a stored link pointer is used: the table answers for one document
  // and only at the change count it was built at. Otherwise the full walk below answers.
  if (table && table->owner == &owner && table->stamp == owner.GetChangeCounter()) {
    std::vector<std::pair<size_t, CPedigreeLink*>> found;
    for (const CNodeObject* appearance : appearances) {
      auto it = table->links.find(appearance);
      if (it != table->links.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    }
    // Each appearance's list is already in walk order, but joined lists may not be. Places 5 and 9
    // from one appearance and 7 from another arrive as 5, 9, 7 and sort to 5, 7, 9, the order the
    // walk would give.
    if (appearances.size() > 1) std::sort(found.begin(), found.end());
    for (const auto& entry : found) out.push_back(entry.second);
    return;
  }
  WalkLinks(owner, [&](size_t, CPedigreeLink* link) {
    CNodeObject* end = link->GetIndividual();
    if (end && std::find(appearances.begin(), appearances.end(), end) != appearances.end()) out.push_back(link);
  });
}

class DocumentPersonFamilies final : public IPersonFamilies {
 public:
  void CollectFamilies(CIndividual& person, bool asChild, PtrArray& families, std::vector<int32_t>* linkTypes) override {
    families.RemoveAll();
    if (linkTypes) linkTypes->clear();
    // Every appearance, holder included, whichever page it is on; the
    // appearances of one person may belong to one document only.
    PtrArray duplicates;
    person.CollectDuplicates(duplicates);
    std::vector<const CNodeObject*> appearances{&person};
    for (void* d : duplicates) appearances.push_back(static_cast<CIndividual*>(d));
    CGlobal* owner = person.GetOwnerDocument();
    // The outputs are cleared by now, so a person without a document gets empty results, not stale
    // ones.
    if (!owner) return;
    std::vector<CPedigreeLink*> links;
    LinksOfAppearances(*owner, appearances, links);
    for (CPedigreeLink* link : links) {
      // With asChild true the parent links are skipped and the child links kept; with false it is
      // the reverse.
      if (link->IsParentLink() == asChild || !link->GetFamily()) continue;
      auto* family = static_cast<IRuntimeObject*>(link->GetFamily());
      // Skipping the link type together with the family keeps linkTypes parallel to families; the
      // first link in document order decides the type.
      if (families.Find(family) >= 0) continue;  // a person twice in one family counts once
      families.Add(family);
      if (linkTypes) linkTypes->push_back(link->GetLinkType());
    }
  }

  void GetParents(IRuntimeObject* family, PtrArray& out) override {
    out.RemoveAll();
    if (CFamily* f = AsFamily(family)) {
      std::vector<CNodeObject*> parents;
      f->GetParents(parents);
      for (CNodeObject* p : parents) out.Add(AsRuntime(p));
    }
  }

  void GetChildren(IRuntimeObject* family, PtrArray& out) override {
    out.RemoveAll();
    if (CFamily* f = AsFamily(family)) {
      std::vector<CNodeObject*> children;
      f->GetChildren(children);
      for (CNodeObject* c : children) out.Add(AsRuntime(c));
    }
  }

  bool IsLabelFamily(IRuntimeObject* family) override {
    const CFamily* f = AsFamily(family);
    return f && (f->GetFamilyFlags() & kFamilyIsLabel) != 0;
  }
};

DocumentPersonFamilies g_personFamilies;

}  // namespace

// Adds to both arrays without clearing them, so a caller can gather several steps into the same
// pair; AddUnique keeps repeats out.
void CollectImmediateKin(CDrawObject& from, bool towardsAncestors, PtrArray& kin, PtrArray& connections) {
  if (CFamily* family = AsFamily(&from)) {
    // Up: the partners over parent links; down: the children.
    for (void* l : family->GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(l);
      if (!link || !link->GetIndividual() || link->IsParentLink() != towardsAncestors) continue;
      kin.AddUnique(AsRuntime(link->GetIndividual()));
      connections.AddUnique(static_cast<IRuntimeObject*>(link));
    }
    return;
  }
  if (from.GetTypeCode() != kTypeIndividual) return;
  CGlobal* owner = from.GetOwnerDocument();
  auto* node = dynamic_cast<CNodeObject*>(&from);
  if (!owner || !node) return;
  std::vector<CPedigreeLink*> links;
  // Only the object itself is passed, not its duplicates, which keeps the step among links drawn
  // to this appearance.
  LinksOfAppearances(*owner, {node}, links);
  // Up: the families the individual is a child of; down: its own families.
  for (CPedigreeLink* link : links) {
    // The test is the reverse of the family branch: seen from an individual, a parent link leads
    // down to a family of its own, and a child link leads up.
    if (link->IsParentLink() == towardsAncestors || !link->GetFamily()) continue;
    kin.AddUnique(static_cast<IRuntimeObject*>(link->GetFamily()));
    connections.AddUnique(static_cast<IRuntimeObject*>(link));
  }
}

ScopedPersonLinkTable::ScopedPersonLinkTable(CGlobal& global) : m_previous(t_linkTable) {
  // A nested scope over the same unchanged document reuses the outer table: m_table stays null and
  // t_linkTable is left alone.
  if (m_previous && m_previous->owner == &global && m_previous->stamp == global.GetChangeCounter()) return;
  m_table = std::make_unique<Table>();
  m_table->owner = &global;
  m_table->stamp = global.GetChangeCounter();
  WalkLinks(global, [this](size_t ordinal, CPedigreeLink* link) {
    if (CNodeObject* end = link->GetIndividual()) m_table->links[end].emplace_back(ordinal, link);
  });
  // Published only once filled, so an exception during the walk leaves the previous table in
  // force.
  t_linkTable = m_table.get();
}

// The previous table is put back before m_table is freed, as members are destroyed after this
// body. Scopes must therefore end in the reverse order of their creation, on the thread that made
// them.
ScopedPersonLinkTable::~ScopedPersonLinkTable() { t_linkTable = m_previous; }

void InstallFamilyTreeSeams() {
  SetPersonFamilies(&g_personFamilies);
  SetKinshipFunc(&CollectImmediateKin);
}
