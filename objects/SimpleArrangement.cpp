#include "objects/SimpleArrangement.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "foundation/containers/PointerPairTable.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

struct Person {
  CIndividual* individual = nullptr;
  int32_t generation = 0;
  bool hasParents = false;
  size_t birthFamily = SIZE_MAX;  // the first family the person is a child of
  std::string last, first;
  int32_t x = 0;
  bool placed = false;
};

// The persons a family's parents or children are once they are many.
using HeldMembers = std::unique_ptr<CPointerPairTable<bool>>;

struct Group {
  CFamily* family = nullptr;
  std::vector<size_t> parents, children;
  HeldMembers heldParents, heldChildren;
  int32_t x = 0;
  bool placed = false;
};

// Adds a person to a family's parents or children once. A short list is
// searched; a long one (thousands of children in a file made to be slow)
// is kept free of repeats by a table of the persons it holds, so that a
// family costs the number of its links, not that number squared.
void AddOnce(std::vector<size_t>& list, HeldMembers& held, size_t person, const std::vector<Person>& people) {
  constexpr size_t kSearched = 16;
  if (list.size() >= kSearched) {
    if (held->Insert(people[person].individual, nullptr).second) list.push_back(person);
    return;
  }
  if (std::find(list.begin(), list.end(), person) != list.end()) return;
  list.push_back(person);
  if (list.size() == kSearched) {
    held = std::make_unique<CPointerPairTable<bool>>();
    for (size_t p : list) held->Insert(people[p].individual, nullptr);
  }
}

}  // namespace

int32_t ArrangeByGenerations(CGlobal& global) {
  PtrArray individuals, families, links;
  global.GetObjectsOfType(individuals, kTypeIndividual);
  global.GetObjectsOfType(families, kTypeFamily);
  global.GetObjectsOfType(links, kTypePedigreeLink);

  // Each object's place in the lists below, found without a node per entry
  // or a chain of misses per link.
  std::vector<Person> people;
  people.reserve(static_cast<size_t>(individuals.GetCount()));
  CPointerPairTable<size_t> personAt;
  personAt.Reserve(static_cast<size_t>(individuals.GetCount()));
  for (void* item : individuals) {
    auto* individual = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item));
    if (!individual || !personAt.Insert(individual, nullptr, people.size()).second) continue;
    Person& person = people.emplace_back();
    person.individual = individual;
    person.last = individual->GetNamePart(kNameItemLast);
    person.first = individual->GetNamePart(kNameItemFirst);
  }
  std::vector<Group> groups;
  groups.reserve(static_cast<size_t>(families.GetCount()));
  CPointerPairTable<size_t> groupAt;
  groupAt.Reserve(static_cast<size_t>(families.GetCount()));
  for (void* item : families) {
    auto* family = dynamic_cast<CFamily*>(static_cast<IRuntimeObject*>(item));
    if (!family || !groupAt.Insert(family, nullptr, groups.size()).second) continue;
    groups.emplace_back().family = family;
  }
  for (void* item : links) {
    auto* link = dynamic_cast<CPedigreeLink*>(static_cast<IRuntimeObject*>(item));
    if (!link) continue;
    const CIndividual* individual = dynamic_cast<const CIndividual*>(link->GetIndividual());
    const CFamily* family = link->GetFamily();
    const size_t* person = individual ? personAt.Find(individual, nullptr) : nullptr;
    const size_t* group = family ? groupAt.Find(family, nullptr) : nullptr;
    if (!person || !group) continue;
    if (link->IsParentLink()) {
      AddOnce(groups[*group].parents, groups[*group].heldParents, *person, people);
    } else {
      AddOnce(groups[*group].children, groups[*group].heldChildren, *person, people);
      Person& child = people[*person];
      child.hasParents = true;
      child.birthFamily = std::min(child.birthFamily, *group);
    }
  }

  // Children one row below their lowest parent; a partner who has no parents
  // of their own stands in the row of the other. Generations only grow: a
  // family is looked at again only when one of its parents moved down, so a
  // long line of descent costs its length, not its length times the
  // families. One that makes someone their own ancestor would grow for ever:
  // rows stop at the last one any real line of descent could need.
  const int32_t lastRow = static_cast<int32_t>(std::min<size_t>(people.size(), kArrangeMaxGenerations));
  std::vector<std::vector<size_t>> parentIn(people.size());
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t p : groups[g].parents) parentIn[p].push_back(g);
  std::vector<size_t> pending;
  std::vector<char> queued(groups.size(), 1);
  pending.reserve(groups.size());
  for (size_t g = groups.size(); g-- > 0;) pending.push_back(g);  // taken from the back: first family first
  const auto moved = [&](size_t p) {
    for (size_t g : parentIn[p]) {
      if (queued[g]) continue;
      queued[g] = 1;
      pending.push_back(g);
    }
  };
  while (!pending.empty()) {
    const size_t g = pending.back();
    pending.pop_back();
    queued[g] = 0;
    const Group& group = groups[g];
    int32_t top = -1;
    for (size_t p : group.parents) top = std::max(top, people[p].generation);
    if (top < 0) continue;
    for (size_t p : group.parents) {
      if (!people[p].hasParents && people[p].generation < top) {
        people[p].generation = top;
        moved(p);
      }
    }
    const int32_t below = std::min(top + 1, lastRow);
    for (size_t c : group.children) {
      if (people[c].generation < below) {
        people[c].generation = below;
        moved(c);
      }
    }
  }
  const auto familyRow = [&people](const Group& group) {
    int32_t row = INT32_MIN;
    for (size_t p : group.parents) row = std::max(row, people[p].generation);
    if (row != INT32_MIN) return row;
    row = INT32_MAX;
    for (size_t c : group.children) row = std::min(row, people[c].generation - 1);
    return row == INT32_MAX ? 0 : row;
  };
  // Each family's row, and the row in which it is placed: that of its
  // parents, or for one without parents, the row of its lowest child (all
  // its children stand by then). Looked up per row, not searched for.
  std::vector<int32_t> rowOf(groups.size());
  std::map<int32_t, std::vector<size_t>> groupsInRow, groupsPlacedInRow;
  for (size_t g = 0; g < groups.size(); ++g) {
    rowOf[g] = familyRow(groups[g]);
    groupsInRow[rowOf[g]].push_back(g);
    if (!groups[g].parents.empty()) {
      groupsPlacedInRow[rowOf[g]].push_back(g);
    } else if (!groups[g].children.empty()) {
      int32_t lowest = INT32_MIN;
      for (size_t c : groups[g].children) lowest = std::max(lowest, people[c].generation);
      groupsPlacedInRow[lowest].push_back(g);
    }
  }
  const std::vector<size_t> none;
  const auto inRow = [&none](const std::map<int32_t, std::vector<size_t>>& map, int32_t row) -> const std::vector<size_t>& {
    const auto found = map.find(row);
    return found == map.end() ? none : found->second;
  };

  std::map<int32_t, std::vector<size_t>> rows;
  for (size_t i = 0; i < people.size(); ++i) rows[people[i].generation].push_back(i);
  for (auto& [generation, members] : rows) {
    // A unit is a couple (the parents of a family of this row) or a single
    // person; units stand under their birth family, then by name.
    std::vector<std::vector<size_t>> units;
    for (size_t g : inRow(groupsInRow, generation)) {
      std::vector<size_t> couple;
      for (size_t p : groups[g].parents)
        if (people[p].generation == generation && !people[p].placed) couple.push_back(p);
      for (size_t p : couple) people[p].placed = true;
      if (!couple.empty()) units.push_back(std::move(couple));
    }
    for (size_t p : members) {
      if (people[p].placed) continue;
      people[p].placed = true;
      units.push_back({p});
    }
    // Each unit's anchor is found once, not once per comparison.
    using Anchored = std::pair<int64_t, size_t>;  // the anchor, the unit
    std::vector<Anchored> order(units.size());
    for (size_t u = 0; u < units.size(); ++u) {
      int64_t x = INT64_MAX;
      for (size_t p : units[u]) {
        const size_t family = people[p].birthFamily;
        if (family != SIZE_MAX && groups[family].placed) x = std::min<int64_t>(x, groups[family].x);
      }
      order[u] = {x, u};
    }
    std::stable_sort(order.begin(), order.end(), [&](const Anchored& a, const Anchored& b) {
      if (a.first != b.first) return a.first < b.first;
      const Person& pa = people[units[a.second].front()];
      const Person& pb = people[units[b.second].front()];
      return std::tie(pa.last, pa.first) < std::tie(pb.last, pb.first);
    });
    int32_t column = 0;
    const int64_t y = static_cast<int64_t>(generation) * kArrangeRowHeight;
    for (const auto& [x, u] : order) {
      for (size_t p : units[u]) {
        people[p].x = column * kArrangeColumnWidth;
        people[p].individual->MoveTo(people[p].x, static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
        ++column;
      }
    }
    // The families of this row, between their parents, half a row lower;
    // a family without parents over its children once those stand.
    for (size_t g : inRow(groupsPlacedInRow, generation)) {
      Group& group = groups[g];
      if (group.placed) continue;
      const bool byParents = !group.parents.empty();
      const std::vector<size_t>& around = byParents ? group.parents : group.children;
      if (!byParents && std::any_of(around.begin(), around.end(), [&](size_t c) { return !people[c].placed; }))
        continue;
      int32_t left = INT32_MAX, right = INT32_MIN;
      for (size_t p : around) {
        left = std::min(left, people[p].x);
        right = std::max(right, people[p].x);
      }
      group.x = left + (right - left) / 2;
      group.placed = true;
      const int64_t familyY = static_cast<int64_t>(rowOf[g]) * kArrangeRowHeight + kArrangeRowHeight / 2;
      group.family->MoveTo(group.x, static_cast<int32_t>(std::clamp<int64_t>(familyY, INT32_MIN, INT32_MAX)));
      if (byParents && right > left) group.family->SetWidth(right - left);
    }
  }
  // Families with nobody linked keep a place of their own, in one row above.
  int32_t column = 0;
  for (Group& group : groups) {
    if (group.placed) continue;
    group.family->MoveTo(column++ * kArrangeColumnWidth, -kArrangeRowHeight / 2);
    group.placed = true;
  }
  return static_cast<int32_t>(people.size());
}
