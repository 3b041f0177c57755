#pragma once
// Reads an arranged page as a reader of the tree would and lists what does
// not read right: a child's link that does not start on its own family's
// children line, siblings out of birth order, symbols on each other or on a
// line or link of someone else, rows of different generations sharing a
// band (a children row running into another family's parents row), two
// families' lines on one stretch, and anything far away from the tree.
//
// A person the rules cannot place in one spot exempts the lines and bands of
// their families (and their own symbol from the line checks): a person who
// is their own ancestor (a loop through the families), a child of several
// families (they stand under one line only, the other links run to them
// from afar), a person linked twice to one family or as parent and child of
// it. Everything else is checked for every object of the page.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <numeric>
#include <tuple>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/LinkObject.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/SymbolSize.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "platform/CairoCanvas.h"

namespace arrangecheck {

struct Result {
  std::vector<std::string> faults;
  // People the rules cannot place in one spot (see above).
  int32_t exemptPeople = 0;
  std::string Text(size_t most = 25) const {
    std::string out;
    for (size_t i = 0; i < faults.size() && i < most; ++i) out += faults[i] + "\n";
    if (faults.size() > most) out += "... " + std::to_string(faults.size() - most) + " more\n";
    return out;
  }
};

namespace detail {

inline std::string NameOf(CDrawObject* object) {
  if (auto* person = dynamic_cast<CIndividual*>(object)) {
    const char* id = person->GetId();
    return person->GetDisplayName() + " (" + (id ? id : "?") + ")";
  }
  const char* id = object->GetId();
  return std::string(object->GetTypeCode() == kTypeFamily ? "family " : "object ") + (id ? id : "?");
}

inline bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A segment from a to b against a rectangle's inside.
inline bool SegmentMeets(POINT a, POINT b, const RECT& r) {
  // Clip the segment to the rectangle (Liang-Barsky on the open box).
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.x) - r.left, static_cast<double>(r.right) - a.x,
                       static_cast<double>(a.y) - r.top, static_cast<double>(r.bottom) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 >= t1) return false;
  }
  return true;
}

inline std::string BirthOf(CNodeObject* node) {
  PropertyValue v;
  node->GetProperty(Props::Individual::kBirthDate, v, 0);
  return v.GetDateData() ? v.GetDateData() : "";
}

}  // namespace detail

// sideBySide: the page was arranged with its separate trees laid side by
// side (as an import does); without it every tree is arranged where it
// stood, and two trees (or a person without a family) may meet: only the
// objects of one tree are checked against each other then.
inline Result CheckArrangedPage(CGlobal& doc, int32_t page, bool sideBySide = true) {
  using namespace detail;
  Result result;
  std::vector<CIndividual*> people;
  std::vector<CFamily*> families;
  std::vector<CPedigreeLink*> links;
  for (void* item : doc.DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item));
    if (!object || !object->IsOnPage(page)) continue;
    if (object->GetTypeCode() == kTypeIndividual) {
      if (auto* person = dynamic_cast<CIndividual*>(object)) people.push_back(person);
    } else if (object->GetTypeCode() == kTypeFamily) {
      families.push_back(static_cast<CFamily*>(object));
    } else if (object->GetTypeCode() == kTypePedigreeLink) {
      auto* link = static_cast<CPedigreeLink*>(object);
      if (link->GetIndividual() && link->GetFamily() && link->GetIndividual()->IsOnPage(page) &&
          link->GetFamily()->IsOnPage(page))
        links.push_back(link);
    }
  }
  const auto fault = [&result](const std::string& text) { result.faults.push_back(text); };

  // The people the rules cannot place in one spot.
  std::unordered_set<const CDrawObject*> irregular;
  std::unordered_map<const CNodeObject*, int32_t> childLinks;
  std::unordered_map<const CNodeObject*, std::vector<CFamily*>> ownFamilies;
  for (CFamily* f : families) {
    std::unordered_map<const CNodeObject*, int32_t> seen;
    for (void* item : f->GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(item);
      if (!link || !link->GetIndividual()) continue;
      if (++seen[link->GetIndividual()] > 1) irregular.insert(link->GetIndividual());
      if (link->IsParentLink()) ownFamilies[link->GetIndividual()].push_back(f);
      else if (++childLinks[link->GetIndividual()] > 1) irregular.insert(link->GetIndividual());
    }
  }
  // A loop through the families: a depth-first walk from parents to children.
  {
    std::unordered_map<const CNodeObject*, int32_t> state;  // 1 open, 2 done
    std::vector<const CNodeObject*> path;
    const std::function<void(CNodeObject*)> walk = [&](CNodeObject* p) {
      state[p] = 1;
      path.push_back(p);
      for (CFamily* f : ownFamilies[p]) {
        std::vector<CNodeObject*> children;
        f->GetChildren(children);
        for (CNodeObject* c : children) {
          const int32_t s = state[c];
          if (s == 1) {
            // Everyone on the loop.
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
              irregular.insert(*it);
              if (*it == c) break;
            }
          } else if (s == 0) {
            walk(c);
          }
        }
      }
      path.pop_back();
      state[p] = 2;
    };
    for (CIndividual* p : people)
      if (state[p] == 0) walk(p);
  }
  std::unordered_map<const CDrawObject*, int32_t> treeDepth;
  std::unordered_map<const CDrawObject*, int32_t> tree;
  // A loop through people and families in any direction (cousins or
  // siblings who marry, a couple with two families, one family's parent
  // and child married): a tree layout draws one way round it, the link
  // closing the loop runs from afar. Everyone on such a loop is exempted.
  {
    std::unordered_map<const CDrawObject*, const CDrawObject*> up;  // in a spanning forest
    std::unordered_map<const CDrawObject*, int32_t>& depth = treeDepth;
    std::unordered_map<const CDrawObject*, std::vector<const CDrawObject*>> next;
    std::vector<std::pair<const CDrawObject*, const CDrawObject*>> closing;
    for (CPedigreeLink* link : links) {
      next[link->GetIndividual()].push_back(link->GetFamily());
      next[link->GetFamily()].push_back(link->GetIndividual());
    }
    for (const auto& start : next) {
      if (depth.count(start.first)) continue;
      depth[start.first] = 0;
      up[start.first] = nullptr;
      const int32_t number = static_cast<int32_t>(tree.size()) + 1;
      std::vector<const CDrawObject*> queue{start.first};
      std::unordered_map<const CDrawObject*, std::unordered_map<const CDrawObject*, int32_t>> used;
      for (size_t q = 0; q < queue.size(); ++q) {
        const CDrawObject* at = queue[q];
        tree[at] = number;
        for (const CDrawObject* to : next[at]) {
          if (!depth.count(to)) {
            depth[to] = depth[at] + 1;
            up[to] = at;
            queue.push_back(to);
          } else if (up[at] != to || used[at][to]++ > 0) {
            // Not the edge it was reached by (a second link along it closes
            // a loop as well); each closing edge is seen from both ends.
            if (at < to || up[at] == to) closing.emplace_back(at, to);
          }
        }
      }
    }
    for (auto [a, b] : closing) {
      while (a != b) {
        if (depth[a] < depth[b]) std::swap(a, b);
        if (a->GetTypeCode() == kTypeIndividual) irregular.insert(a);
        a = up[a];
      }
      if (a->GetTypeCode() == kTypeIndividual) irregular.insert(a);
    }
  }
  // Two objects that may not meet: in one tree, or on a page of trees side by
  // side.
  int32_t alone = 0;
  const auto treeOf = [&tree, &alone](const CDrawObject* o) {
    const auto found = tree.find(o);
    return found == tree.end() ? --alone : found->second;
  };
  const auto together = [&](const CDrawObject* a, const CDrawObject* b) {
    return sideBySide || treeOf(a) == treeOf(b);
  };
  result.exemptPeople = static_cast<int32_t>(irregular.size());
  // Their families, and everyone of those, move with them (a family's
  // people are merged into one group), so they are exempted as well.
  std::unordered_set<const CFamily*> irregularFamilies;
  for (CPedigreeLink* link : links)
    if (irregular.count(link->GetIndividual())) irregularFamilies.insert(link->GetFamily());
  for (CPedigreeLink* link : links)
    if (irregularFamilies.count(link->GetFamily())) irregular.insert(link->GetIndividual());
  // A family no one is linked to has nothing to be arranged by: it stays
  // where it was.
  std::unordered_set<const CFamily*> linked;
  for (CPedigreeLink* link : links) linked.insert(link->GetFamily());

  const auto symbol = [](CNodeObject* p) {
    const int32_t s = SymbolSizeFromCode(p->GetSizeCode());
    return RECT{p->GetX() - s, p->GetY() - s, p->GetX() + s, p->GetY() + s};
  };

  // Links: a child's starts on its family's children line, below which the
  // child stands; a parent stands above the family's line.
  for (CPedigreeLink* link : links) {
    CFamily* f = link->GetFamily();
    CNodeObject* p = link->GetIndividual();
    if (irregular.count(p) || irregularFamilies.count(f)) continue;
    POINT a[4];
    f->GetAnchorPoints(a);
    if (link->IsParentLink()) {
      if (p->GetY() >= a[0].y) fault("a parent not above the family line: " + NameOf(p) + " of " + NameOf(f));
      continue;
    }
    LinkEnds ends;
    link->GetEndPoints(ends);
    if (ends.start.y != a[2].y || ends.start.x < std::min(a[2].x, a[3].x) - 1 ||
        ends.start.x > std::max(a[2].x, a[3].x) + 1)
      fault("the link of " + NameOf(p) + " does not start on the children line of " + NameOf(f) + " (at x " +
            std::to_string(ends.start.x) + ", the line " + std::to_string(a[2].x) + ".." + std::to_string(a[3].x) + ")");
    if (p->GetY() <= a[2].y) fault("a child not below the children line: " + NameOf(p) + " of " + NameOf(f));
  }

  // Siblings left to right in the family's order: the explicit order, then
  // birth (unknown after known).
  for (CFamily* f : families) {
    if (irregularFamilies.count(f)) continue;
    std::vector<CNodeObject*> children;
    f->GetChildren(children);
    std::sort(children.begin(), children.end(),
              [](CNodeObject* x, CNodeObject* y) { return x->GetX() < y->GetX(); });
    const PtrArray& order = f->ChildrenOrder();
    const auto rank = [&order](CNodeObject* c) {
      const int32_t i = order.Find(c);
      return i < 0 ? INT32_MAX : i;
    };
    for (size_t i = 1; i < children.size(); ++i) {
      const int32_t r0 = rank(children[i - 1]), r1 = rank(children[i]);
      if (r0 < r1) continue;
      if (r0 > r1 || CompareEncodedDates(BirthOf(children[i - 1]).c_str(), BirthOf(children[i]).c_str()) > 0)
        fault("siblings out of order in " + NameOf(f) + ": " + NameOf(children[i - 1]) + " before " +
              NameOf(children[i]));
    }
  }

  // No symbol (with its texts) on another.
  for (size_t i = 0; i < people.size(); ++i)
    for (size_t j = i + 1; j < people.size(); ++j)
      if (!irregular.count(people[i]) && !irregular.count(people[j]) && together(people[i], people[j]) &&
          (Meets(symbol(people[i]), symbol(people[j])) || Meets(people[i]->GetBounds(), people[j]->GetBounds())))
        fault(NameOf(people[i]) + " and " + NameOf(people[j]) + " on each other");

  // No symbol on a line or link of someone else.
  for (CFamily* f : families) {
    if (irregularFamilies.count(f)) continue;
    std::vector<CNodeObject*> parents, children;
    f->GetParents(parents);
    f->GetChildren(children);
    POINT a[4];
    f->GetAnchorPoints(a);
    for (CIndividual* p : people) {
      if (irregular.count(p) || !together(p, f)) continue;
      const RECT s = symbol(p);
      if (std::find(parents.begin(), parents.end(), p) == parents.end() && SegmentMeets(a[0], a[1], s))
        fault(NameOf(p) + " on the family line of " + NameOf(f));
      if (std::find(children.begin(), children.end(), p) == children.end() && SegmentMeets(a[2], a[3], s))
        fault(NameOf(p) + " on the children line of " + NameOf(f));
    }
  }
  for (CPedigreeLink* link : links) {
    if (irregular.count(link->GetIndividual()) || irregularFamilies.count(link->GetFamily())) continue;
    LinkEnds ends;
    link->GetEndPoints(ends);
    std::vector<POINT> route{ends.start};
    for (int32_t i = 0; i < link->Points().GetCount(); ++i) route.push_back(link->Points().GetAt(i));
    route.push_back(ends.end);
    for (CIndividual* p : people) {
      if (p == link->GetIndividual() || irregular.count(p) || !together(p, link->GetFamily())) continue;
      for (size_t i = 1; i < route.size(); ++i)
        if (SegmentMeets(route[i - 1], route[i], symbol(p))) {
          fault(NameOf(p) + " on the link of " + NameOf(link->GetIndividual()) + " to " + NameOf(link->GetFamily()));
          break;
        }
    }
  }

  // Bands: the stretch a family's parents' links drop through (from the
  // parents down to the line) and the one its children's links drop through
  // (from the children line down to the children) belong to one generation
  // each; another family's stretch must not run into them, and no two
  // families' lines share a stretch at one height (a person's families
  // stand side by side and only touch end to end).
  struct Band {
    RECT area;
    CFamily* family;
    const char* what;
    int32_t lineY;
  };
  std::vector<Band> bands;
  struct Line {
    int32_t y, left, right;
    CFamily* family;
  };
  std::vector<Line> lines;
  for (CFamily* f : families) {
    if (irregularFamilies.count(f)) continue;
    std::vector<CNodeObject*> parents, children;
    f->GetParents(parents);
    f->GetChildren(children);
    POINT a[4];
    f->GetAnchorPoints(a);
    lines.push_back({a[0].y, std::min(a[0].x, a[1].x), std::max(a[0].x, a[1].x), f});
    if (f->HasChildLine()) lines.push_back({a[2].y, std::min(a[2].x, a[3].x), std::max(a[2].x, a[3].x), f});
    if (!parents.empty()) {
      int32_t lowest = INT32_MIN;
      for (CNodeObject* p : parents) lowest = std::max(lowest, symbol(p).bottom);
      bands.push_back({RECT{std::min(a[0].x, a[1].x), lowest, std::max(a[0].x, a[1].x), a[0].y}, f, "parents", a[0].y});
    }
    if (!children.empty()) {
      int32_t highest = INT32_MAX;
      int32_t left = std::min(a[2].x, a[3].x), right = std::max(a[2].x, a[3].x);
      for (CNodeObject* c : children) {
        highest = std::min(highest, symbol(c).top);
        left = std::min(left, c->GetX());
        right = std::max(right, c->GetX());
      }
      bands.push_back({RECT{left, a[2].y, right, highest}, f, "children", a[2].y});
    }
  }
  for (size_t i = 0; i < bands.size(); ++i)
    for (size_t j = i + 1; j < bands.size(); ++j) {
      const Band& x = bands[i];
      const Band& y = bands[j];
      if (x.family == y.family || !together(x.family, y.family) || x.area.left >= x.area.right || x.area.top >= x.area.bottom ||
          y.area.left >= y.area.right || y.area.top >= y.area.bottom)
        continue;
      // Two families' lines (or two children lines) at different heights
      // are told apart: a person's third family, a line whose parents
      // stand around another couple, hangs a little lower than the lines
      // it would lie on, and its stretch takes in theirs.
      if (x.what[0] == y.what[0] && x.lineY != y.lineY) continue;
      if (Meets(x.area, y.area))
        fault(std::string("the ") + x.what + " row of " + NameOf(x.family) + " runs into the " + y.what +
              " row of " + NameOf(y.family) + " (" + std::to_string(x.area.left) + "," + std::to_string(x.area.top) +
              ".." + std::to_string(x.area.right) + "," + std::to_string(x.area.bottom) + " and " +
              std::to_string(y.area.left) + "," + std::to_string(y.area.top) + ".." + std::to_string(y.area.right) +
              "," + std::to_string(y.area.bottom) + ")");
    }
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size(); ++j)
      if (lines[i].family != lines[j].family && together(lines[i].family, lines[j].family) && lines[i].y == lines[j].y && lines[i].left < lines[j].right &&
          lines[j].left < lines[i].right)
        fault("the lines of " + NameOf(lines[i].family) + " and " + NameOf(lines[j].family) + " share a stretch");

  // Nothing far from the tree: every object within the people's box and a
  // margin, and the box no larger than the people's widths side by side
  // (a person the rules cannot place in one spot unites the room of every
  // place they are pulled to, so only a tree without them is measured).
  if (!people.empty() && result.exemptPeople == 0 && sideBySide) {
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int64_t widths = 0;
    for (CIndividual* p : people) {
      const RECT& b = p->GetBounds();
      box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
             std::max(box.bottom, b.bottom)};
      widths += static_cast<int64_t>(b.right - b.left) + 4 * SymbolSizeFromCode(p->GetSizeCode());
    }
    widths += 200LL * static_cast<int64_t>(families.size()) + 200;
    if (static_cast<int64_t>(box.right) - box.left > widths)
      fault("the tree is " + std::to_string(static_cast<int64_t>(box.right) - box.left) + " wide, more than " +
            std::to_string(widths));
    const int32_t reach = 500;
    const RECT near{box.left - reach, box.top - reach, box.right + reach, box.bottom + reach};
    for (CFamily* f : families) {
      if (!linked.count(f)) continue;
      const RECT& b = f->GetBounds();
      if (b.left < near.left || b.right > near.right || b.top < near.top || b.bottom > near.bottom)
        fault(NameOf(f) + " far outside the tree");
    }
  }
  return result;
}

// What a reader sees on the whole page, with no one exempted: label boxes
// (a symbol with its name and dates as drawn) on each other, symbols on each
// other, links that do not start on the line they hang from, stretches of
// two lines laid on each other (family lines, children lines, their
// connectors and links; only a family's own lines and one link with its own
// family's lines may share a stretch: two links never, a person's two links
// included), lines crossing, lines across a name other than the one a link
// ends at, a person standing between siblings where they read as one of
// them, a child in its parents' row, and the page's size against its widest
// row of people.
struct Reading {
  int64_t labelOverlaps = 0;
  int64_t symbolOverlaps = 0;
  int64_t linksOffLine = 0;
  int64_t linesOnLines = 0;
  // Stretches where one person's links to two families lie on each other.
  int64_t ownLinksOnEachOther = 0;
  int64_t crossings = 0;
  // Stretches of lines drawn across the label box of a person who is none
  // of their family's (counted once for each stretch and person).
  int64_t linesOnNames = 0;
  // People standing between two siblings in their row who are none of the
  // family's children and not a partner of a sibling with siblings on that
  // side (an end sibling's partner stands on the outer side).
  int64_t partnersBetweenSiblings = 0;
  // Children standing in the row of one of their family's parents.
  int64_t childrenInParentsRow = 0;
  int64_t width = 0;
  int64_t height = 0;
  // The widest row of people: their label boxes side by side.
  int64_t widestRow = 0;
  std::vector<std::string> examples;
  bool Clean() const { return labelOverlaps == 0 && symbolOverlaps == 0 && linksOffLine == 0 && linesOnLines == 0; }
  // Everything a reader could misread: Clean, and no line across a name,
  // no partner between siblings, no child in its parents' row.
  bool ReadsRight() const {
    return Clean() && ownLinksOnEachOther == 0 && linesOnNames == 0 && partnersBetweenSiblings == 0 && childrenInParentsRow == 0;
  }
  std::string Text() const {
    std::string out = "label overlaps " + std::to_string(labelOverlaps) + ", symbol overlaps " +
                      std::to_string(symbolOverlaps) + ", links off their line " + std::to_string(linksOffLine) +
                      ", lines on lines " + std::to_string(linesOnLines) +
                      " (and " + std::to_string(ownLinksOnEachOther) + " of one person's links)" + ", crossings " + std::to_string(crossings) + ", lines on names " + std::to_string(linesOnNames) +
                      ", partners between siblings " + std::to_string(partnersBetweenSiblings) +
                      ", children in parents' row " + std::to_string(childrenInParentsRow) +
                      ", " + std::to_string(width) + " x " + std::to_string(height) + " (widest row " +
                      std::to_string(widestRow) + ")\n";
    for (size_t i = 0; i < examples.size() && i < 12; ++i) out += "  " + examples[i] + "\n";
    return out;
  }
};

namespace detail {

struct Segment {
  POINT a, b;
  const void* family;  // the family the stretch belongs to
  const void* person;  // a link's individual, else null
};

// Stretches that may lie on each other: a family's own lines, and a link
// with its own family's lines (never two links).
inline bool Together(const Segment& s, const Segment& t) {
  return s.family == t.family && (!s.person || !t.person || s.person == t.person);
}
// Two links of one person to two families: drawn as one stroke, a reader
// cannot tell which family is whose.
inline bool OnePersons(const Segment& s, const Segment& t) { return s.person && s.person == t.person; }

// Pairs of boxes that meet, by a sweep over their left edges.
template <class Box, class Found>
void MeetingPairs(std::vector<std::pair<RECT, Box>> boxes, Found found) {
  std::sort(boxes.begin(), boxes.end(), [](const auto& x, const auto& y) { return x.first.left < y.first.left; });
  std::vector<size_t> active;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const RECT& r = boxes[i].first;
    size_t kept = 0;
    for (size_t k = 0; k < active.size(); ++k) {
      const RECT& o = boxes[active[k]].first;
      if (o.right <= r.left) continue;
      active[kept++] = active[k];
      if (Meets(o, r)) found(boxes[active[k]].second, boxes[i].second);
    }
    active.resize(kept);
    active.push_back(i);
  }
}

}  // namespace detail

inline Reading ReadPage(CGlobal& doc, int32_t page) {
  using namespace detail;
  Reading out;
  std::vector<CIndividual*> people;
  std::vector<CFamily*> families;
  std::vector<CPedigreeLink*> links;
  RECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const auto grow = [&all](const RECT& b) {
    all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
           std::max(all.bottom, b.bottom)};
  };
  for (void* item : doc.DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item));
    if (!object || !object->IsOnPage(page)) continue;
    if (object->GetTypeCode() == kTypeIndividual) {
      if (auto* person = dynamic_cast<CIndividual*>(object)) {
        people.push_back(person);
        grow(person->GetBounds());
      }
    } else if (object->GetTypeCode() == kTypeFamily) {
      families.push_back(static_cast<CFamily*>(object));
      grow(object->GetBounds());
    } else if (object->GetTypeCode() == kTypePedigreeLink) {
      auto* link = static_cast<CPedigreeLink*>(object);
      if (link->GetIndividual() && link->GetFamily() && link->GetIndividual()->IsOnPage(page) &&
          link->GetFamily()->IsOnPage(page))
        links.push_back(link);
    }
  }
  const auto example = [&out](const std::string& text) {
    if (out.examples.size() < 40) out.examples.push_back(text);
  };
  if (all.left < all.right) {
    out.width = static_cast<int64_t>(all.right) - all.left;
    out.height = static_cast<int64_t>(all.bottom) - all.top;
  }
  {
    std::unordered_map<int32_t, int64_t> rows;
    for (CIndividual* p : people) rows[p->GetY()] += static_cast<int64_t>(p->GetBounds().right) - p->GetBounds().left;
    for (const auto& row : rows) out.widestRow = std::max(out.widestRow, row.second);
  }

  // Label boxes and symbols.
  std::vector<std::pair<RECT, CIndividual*>> labels, symbols;
  for (CIndividual* p : people) {
    labels.emplace_back(p->GetBounds(), p);
    const int32_t s = SymbolSizeFromCode(p->GetSizeCode());
    symbols.emplace_back(RECT{p->GetX() - s, p->GetY() - s, p->GetX() + s, p->GetY() + s}, p);
  }
  MeetingPairs(labels, [&](CIndividual* a, CIndividual* b) {
    ++out.labelOverlaps;
    example("labels on each other: " + NameOf(a) + " and " + NameOf(b));
  });
  MeetingPairs(symbols, [&](CIndividual* a, CIndividual* b) {
    ++out.symbolOverlaps;
    example("symbols on each other: " + NameOf(a) + " and " + NameOf(b));
  });

  // Links start on their line; every stretch drawn is collected.
  std::vector<Segment> segments;
  for (CFamily* f : families) {
    POINT a[4];
    f->GetAnchorPoints(a);
    segments.push_back({a[0], a[1], f, nullptr});
    if (f->HasChildLine()) {
      segments.push_back({a[2], a[3], f, nullptr});
      POINT from = f->GetPosition();
      for (int32_t i = 0; i < f->Connector().GetCount(); ++i) {
        segments.push_back({from, f->Connector().GetAt(i), f, nullptr});
        from = f->Connector().GetAt(i);
      }
      segments.push_back({from, f->GetChildPoint(), f, nullptr});
    }
  }
  for (CPedigreeLink* link : links) {
    CFamily* f = link->GetFamily();
    POINT a[4];
    f->GetAnchorPoints(a);
    LinkEnds ends;
    link->GetEndPoints(ends);
    const POINT l = link->IsParentLink() ? a[0] : a[2];
    const POINT r = link->IsParentLink() ? a[1] : a[3];
    if (ends.start.y != l.y || ends.start.x < std::min(l.x, r.x) - 1 || ends.start.x > std::max(l.x, r.x) + 1) {
      ++out.linksOffLine;
      example("the link of " + NameOf(link->GetIndividual()) + " starts off the line of " + NameOf(f));
    }
    POINT from = ends.start;
    for (int32_t i = 0; i < link->Points().GetCount(); ++i) {
      segments.push_back({from, link->Points().GetAt(i), f, link->GetIndividual()});
      from = link->Points().GetAt(i);
    }
    segments.push_back({from, ends.end, f, link->GetIndividual()});
  }
  segments.erase(std::remove_if(segments.begin(), segments.end(),
                                [](const Segment& s) { return s.a.x == s.b.x && s.a.y == s.b.y; }),
                 segments.end());

  // Stretches on one straight line: keyed by the line, ordered along it.
  {
    struct Along {
      int64_t from, to;
      size_t index;
    };
    std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<Along>> onLine;
    for (size_t i = 0; i < segments.size(); ++i) {
      const Segment& s = segments[i];
      int64_t dx = static_cast<int64_t>(s.b.x) - s.a.x, dy = static_cast<int64_t>(s.b.y) - s.a.y;
      int64_t g = std::gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
      dx /= g;
      dy /= g;
      if (dx < 0 || (dx == 0 && dy < 0)) {
        dx = -dx;
        dy = -dy;
      }
      const int64_t c = dy * s.a.x - dx * s.a.y;
      const int64_t p = dx != 0 ? s.a.x : s.a.y, q = dx != 0 ? s.b.x : s.b.y;
      onLine[{dx, dy, c}].push_back({std::min(p, q), std::max(p, q), i});
    }
    for (auto& line : onLine) {
      std::vector<Along>& list = line.second;
      std::sort(list.begin(), list.end(), [](const Along& x, const Along& y) { return x.from < y.from; });
      std::vector<Along> active;
      for (const Along& s : list) {
        size_t kept = 0;
        for (size_t k = 0; k < active.size(); ++k) {
          if (active[k].to <= s.from) continue;
          active[kept++] = active[k];
          const Segment& x = segments[active[k].index];
          const Segment& y = segments[s.index];
          if (Together(x, y)) continue;
          if (OnePersons(x, y)) ++out.ownLinksOnEachOther;
          else ++out.linesOnLines;
          const auto whose = [](const Segment& g) {
            return NameOf(static_cast<CDrawObject*>(const_cast<void*>(g.family))) +
                   (g.person ? " (the link of " + NameOf(static_cast<CDrawObject*>(const_cast<void*>(g.person))) + ")"
                             : std::string());
          };
          example("lines on each other: " + whose(x) + " and " + whose(y) + " along (" + std::to_string(x.a.x) +
                  "," + std::to_string(x.a.y) + ")-(" + std::to_string(x.b.x) + "," + std::to_string(x.b.y) + ") and (" +
                  std::to_string(y.a.x) + "," + std::to_string(y.a.y) + ")-(" + std::to_string(y.b.x) + "," +
                  std::to_string(y.b.y) + ")");
        }
        active.resize(kept);
        active.push_back(s);
      }
    }
  }

  // Lines across names: each stretch against the label boxes of the bands
  // of height it passes (sorted by their left edges), leaving out the
  // people of its own family.
  {
    constexpr int64_t band = 400;
    const auto floorDiv = [](int64_t v) { return v >= 0 ? v / band : -((-v + band - 1) / band); };
    std::unordered_map<int64_t, std::vector<std::pair<RECT, CIndividual*>>> bands;
    int64_t widest = 0;
    for (CIndividual* p : people) {
      const RECT& b = p->GetBounds();
      widest = std::max<int64_t>(widest, static_cast<int64_t>(b.right) - b.left);
      for (int64_t cy = floorDiv(b.top); cy <= floorDiv(b.bottom); ++cy) bands[cy].emplace_back(b, p);
    }
    for (auto& entry : bands)
      std::sort(entry.second.begin(), entry.second.end(),
                [](const auto& x, const auto& y) { return x.first.left < y.first.left; });
    std::vector<const void*> seen;
    for (const Segment& g : segments) {
      const int64_t lo = std::min(g.a.x, g.b.x), hi = std::max(g.a.x, g.b.x);
      const int64_t y0 = floorDiv(std::min(g.a.y, g.b.y)), y1 = floorDiv(std::max(g.a.y, g.b.y));
      if (y1 - y0 > 4096) continue;
      seen.clear();
      for (int64_t cy = y0; cy <= y1; ++cy) {
        const auto found = bands.find(cy);
        if (found == bands.end()) continue;
        const auto& list = found->second;
        auto it = std::upper_bound(list.begin(), list.end(), hi,
                                   [](int64_t x, const auto& e) { return x < e.first.left; });
        while (it != list.begin()) {
          --it;
          if (it->first.left < lo - widest) break;
          CIndividual* p = it->second;
          if (p == g.person || std::find(seen.begin(), seen.end(), p) != seen.end() ||
              !SegmentMeets(g.a, g.b, it->first))
            continue;
          seen.push_back(p);
          ++out.linesOnNames;
          example("a line across the name of " + NameOf(p) + " (" +
                  NameOf(static_cast<CDrawObject*>(const_cast<void*>(g.family))) +
                  (g.person ? ", the link of " + NameOf(static_cast<CDrawObject*>(const_cast<void*>(g.person))) : "") +
                  ") from " + std::to_string(g.a.x) + "," + std::to_string(g.a.y) + " to " + std::to_string(g.b.x) + "," +
                  std::to_string(g.b.y));
        }
      }
    }
  }

  // People where a reader takes them for someone else: a child in a
  // parent's row reads as a partner; a person between siblings (not a
  // partner of one with siblings on that side) reads as a sibling.
  {
    std::unordered_map<const CNodeObject*, const CNodeObject*> up;
    const std::function<const CNodeObject*(const CNodeObject*)> root = [&](const CNodeObject* p) {
      auto it = up.find(p);
      if (it == up.end() || it->second == p) return p;
      const CNodeObject* r = root(it->second);
      up[p] = r;
      return r;
    };
    std::unordered_map<int32_t, std::vector<std::pair<int32_t, const CNodeObject*>>> rows;
    for (CIndividual* p : people) rows[p->GetY()].emplace_back(p->GetX(), p);
    for (auto& row : rows) std::sort(row.second.begin(), row.second.end());
    std::vector<CNodeObject*> parents, children;
    for (CFamily* f : families) {
      f->GetParents(parents);
      for (size_t i = 1; i < parents.size(); ++i)
        if (parents[i]->GetY() == parents[0]->GetY()) up[root(parents[i])] = root(parents[0]);
    }
    for (CFamily* f : families) {
      f->GetParents(parents);
      f->GetChildren(children);
      std::unordered_set<const CNodeObject*> own(children.begin(), children.end());
      for (CNodeObject* c : children)
        for (CNodeObject* p : parents)
          if (c != p && c->GetY() == p->GetY()) {
            ++out.childrenInParentsRow;
            example(NameOf(c) + " stands in the row of a parent, " + NameOf(p));
            break;
          }
      std::map<int32_t, std::vector<std::pair<int32_t, const CNodeObject*>>> byRow;
      for (CNodeObject* c : children) byRow[c->GetY()].emplace_back(c->GetX(), c);
      for (auto& entry : byRow) {
        auto& sib = entry.second;
        if (sib.size() < 2) continue;
        std::sort(sib.begin(), sib.end());
        const auto& row = rows[entry.first];
        for (size_t k = 0; k + 1 < sib.size(); ++k) {
          auto it = std::upper_bound(row.begin(), row.end(), std::make_pair(sib[k].first, sib[k].second),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
          for (; it != row.end() && it->first < sib[k + 1].first; ++it) {
            const CNodeObject* x = it->second;
            if (own.count(x)) continue;
            // The partner of a sibling that has siblings on the side it stands.
            const bool ofLeft = k > 0 && root(x) == root(sib[k].second);
            const bool ofRight = k + 2 < sib.size() && root(x) == root(sib[k + 1].second);
            if (ofLeft || ofRight) continue;
            ++out.partnersBetweenSiblings;
            example(NameOf(static_cast<CDrawObject*>(const_cast<CNodeObject*>(x))) + " stands between the siblings " +
                    NameOf(static_cast<CDrawObject*>(const_cast<CNodeObject*>(sib[k].second))) + " and " +
                    NameOf(static_cast<CDrawObject*>(const_cast<CNodeObject*>(sib[k + 1].second))));
          }
        }
      }
    }
  }

  // Crossings: two stretches meeting at a point inside both, found in the
  // cells of a grid and counted in the cell that holds the point.
  {
    constexpr int64_t cell = 400;
    std::unordered_map<int64_t, std::vector<size_t>> cells;
    const auto key = [](int64_t cx, int64_t cy) { return cx * 1000003LL + cy; };
    const auto floorDiv = [](int64_t v) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); };
    for (size_t i = 0; i < segments.size(); ++i) {
      const Segment& s = segments[i];
      const int64_t x0 = floorDiv(std::min(s.a.x, s.b.x)), x1 = floorDiv(std::max(s.a.x, s.b.x));
      const int64_t y0 = floorDiv(std::min(s.a.y, s.b.y)), y1 = floorDiv(std::max(s.a.y, s.b.y));
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) continue;  // a stretch far out of the tree
      for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) cells[key(cx, cy)].push_back(i);
    }
    for (const auto& entry : cells) {
      const std::vector<size_t>& list = entry.second;
      for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
          const Segment& s = segments[list[i]];
          const Segment& t = segments[list[j]];
          if (s.family == t.family || OnePersons(s, t)) continue;
          const double d1x = s.b.x - static_cast<double>(s.a.x), d1y = s.b.y - static_cast<double>(s.a.y);
          const double d2x = t.b.x - static_cast<double>(t.a.x), d2y = t.b.y - static_cast<double>(t.a.y);
          const double den = d1x * d2y - d1y * d2x;
          if (den == 0) continue;
          const double ex = t.a.x - static_cast<double>(s.a.x), ey = t.a.y - static_cast<double>(s.a.y);
          const double u = (ex * d2y - ey * d2x) / den, v = (ex * d1y - ey * d1x) / den;
          const double eps = 1e-9;
          if (u <= eps || u >= 1 - eps || v <= eps || v >= 1 - eps) continue;
          const int64_t px = static_cast<int64_t>(std::floor(s.a.x + u * d1x));
          const int64_t py = static_cast<int64_t>(std::floor(s.a.y + u * d1y));
          if (key(floorDiv(px), floorDiv(py)) != entry.first) continue;
          ++out.crossings;
        }
    }
  }
  return out;
}

// The page's part from (left, top), scale device pixels a unit, drawn as the
// program draws it into a PNG (for a look at an arrangement). False when the
// picture could not be made or written.
inline bool DrawToPng(CGlobal& doc, const RECT& area, double scale, const std::string& path) {
  const int32_t w = static_cast<int32_t>((area.right - area.left) * scale) + 1;
  const int32_t h = static_cast<int32_t>((area.bottom - area.top) * scale) + 1;
  std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(w, h);
  if (!device) return false;
  DrawViewState view;
  view.document.data = &doc;
  view.document.colors = &doc.Colors();
  CDrawContext dc;
  dc.Init(view.document, device.get(), &view);
  device->SetMapping(scale, -area.left * scale, -area.top * scale);
  dc.FillBackground(area);
  doc.DrawPage(dc, 0);
  dc.End();
  return device->Canvas().WritePng(path) == 0;
}

}  // namespace arrangecheck

