#include "objects/AutoArrange.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <numeric>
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

// The record of one arranged individual or family. The rectangle and the
// margin live in the words of the 278 child (GetRowWidth reads them there);
// word 1 names the object, word 2 this record.
struct Record {
  CNodeObject* object = nullptr;
  CChildHolder* holder = nullptr;
  bool isFamily = false;
  // an individual: its families as a parent
  std::vector<CFamily*> unions;
  // a family
  CFamily* family = nullptr;
  std::vector<CNodeObject*> parents;
  std::vector<CNodeObject*> children;
  int32_t minWidth = 60;
  // Its place among its tree's people (or families) while the tree is
  // placed; whether the split into trees has reached it.
  int32_t index = -1;
  bool reached = false;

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

// Thrown through the run when the progress answers stop; the run's guards
// clean up on the way out.
struct ArrangeStop {};

class Arranger {
 public:
  Arranger(CGlobal& global, int32_t page, const ArrangeProgress& progress)
      : m_global(global), m_page(page), m_progress(progress) {}
  ~Arranger() {
    // Whatever happened, no record outlives the run.
    RemoveAllLayoutRecords(m_global);
  }

  int32_t Run(const PtrArray& objects, uint32_t options);

 private:
  Record* MakeRecord(CNodeObject& node, bool family);
  void FillRecords();
  void SplitIntoTrees();
  // The bounds again; texts are measured again only when they changed.
  void Relayout(CDrawObject& object) {
    object.SetFlagBits(kDrawBoundsValid, false);
    object.UpdateLayout(m_dc);
  }
  std::span<CPedigreeLink* const> LinksOf(const CNodeObject* individual) const {
    const auto [from, to] = std::equal_range(m_linksOf.begin(), m_linksOf.end(), individual, std::less<const CNodeObject*>{});
    return {m_links.data() + (from - m_linksOf.begin()), static_cast<size_t>(to - from)};
  }
  void SideBySide();
  // Reports the run's progress: the trees placed so far plus `within` of
  // the tree being placed; a small step is reported only once enough work
  // has gathered. Throws ArrangeStop when the answer is stop.
  void Report(double within, bool always = false);

  CGlobal& m_global;
  int32_t m_page;
  const ArrangeProgress& m_progress;
  double m_total = 0;          // records of every tree
  double m_placed = 0;         // records of the trees placed
  double m_treeSize = 0;       // records of the tree being placed
  double m_lastReported = -1;  // records done at the last report
  double m_lastFraction = 0;
  CDrawContext m_dc;
  std::unique_ptr<IDrawDevice> m_device;
  std::vector<CDrawObject*> m_set;
  // Every individual's pedigree links, in the document's order: the
  // individuals sorted (a table the size of the document, where a map of
  // lists would take an allocation for each individual), each with its
  // link beside it in m_links.
  std::vector<const CNodeObject*> m_linksOf;
  std::vector<CPedigreeLink*> m_links;
  std::deque<Record> m_records;
  std::vector<CDrawObject*> m_twins;
  struct Tree {
    std::vector<Record*> records;
    std::vector<CDrawObject*> objects;
  };
  std::vector<Tree> m_trees;
  void PlaceTree(const Tree& tree);
  int32_t m_passes = 0;
};

void Arranger::Report(double within, bool always) {
  if (!m_progress) return;
  // Reporting costs a call into the windows: a few thousand people's work
  // between two reports keeps it out of the run's time.
  constexpr double kReportGrain = 2000;
  const double done = m_placed + std::clamp(within, 0.0, 1.0) * m_treeSize;
  if (!always && m_lastReported >= 0 && done - m_lastReported < kReportGrain) return;
  m_lastReported = done;
  // Before the trees are known (the run's first report) nothing is done.
  const double part = m_total > 0 ? std::min(done / m_total, 1.0) : (within >= 1 ? 1.0 : 0.0);
  const double fraction = std::max(m_lastFraction, part);
  m_lastFraction = fraction;
  if (!m_progress(fraction)) throw ArrangeStop{};
}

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
  holder->words[11] = 0;  // no group
  if (family) r.family = static_cast<CFamily*>(&node);
  return &r;
}

void Arranger::SplitIntoTrees() {
  // Connected pieces over the pedigree links between recorded objects, in
  // the order of their first object.
  for (Record& start : m_records) {
    if (start.reached) continue;
    Tree& tree = m_trees.emplace_back();
    std::vector<Record*> stack{&start};
    start.reached = true;
    std::vector<Record*> members;
    while (!stack.empty()) {
      Record* r = stack.back();
      stack.pop_back();
      members.push_back(r);
      const auto visit = [&](CNodeObject* other, CPedigreeLink* link) {
        Record* o = RecordOf(other);
        if (!o) return;
        if (link) tree.objects.push_back(link);
        if (!o->reached) {
          o->reached = true;
          stack.push_back(o);
        }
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
  }
}

// ---------------------------------------------------------------------------
// Placement of one tree in rows of generations
//
// Every person stands in the row of their generation; partners stand side
// by side in the row (a person's first partner on one side, the later ones
// on the other, each partner's own other partners further out), so a chain
// of remarriages grows by one person's room per link. Each family's line
// joins its parents in their row; lines that would lie on each other (a
// person's third partner, a family with one parent beside a couple's line)
// go to a lane a little lower. Each family's children hang below it from a
// children line over exactly its children; children lines of one row that
// would share a stretch get lanes of their own as well. A family without
// parents in the tree gets a line above its children.
//
// The order within the rows keeps siblings in the family's order and is
// found by sweeping the rows down and up, ordering each row by the places of
// its people's parents (or children); the places along a row are the ones
// nearest to those wished for (children centred under their parents, parents
// over their children) that keep the order and the room every label needs,
// found by pooling adjacent violators, which is linear in the row.

namespace placement {

// Rounds of placing the rows down and up: each round moves every row
// towards the places its neighbours wish for.
constexpr int kPlacementSweeps = 12;
// Rounds of ordering the rows down and up.
constexpr int kOrderSweeps = 4;
// Rounds of moving single clusters to their best places, down and up.
constexpr int kSiftRounds = 4;
// The distance between two runs of links along the gap between two rows:
// closer, drawn lines would melt into one band.
constexpr int64_t kTrackStep = 7;

struct Person {
  Record* record = nullptr;
  int32_t gen = INT32_MIN;
  int32_t cluster = -1;
  int64_t x = 0;
  int32_t leftExt = 0, rightExt = 0, margin = 8, top = 0, bottom = 0;
  std::vector<int32_t> own;   // families as a parent, in the person's order
  std::vector<int32_t> born;  // families as a child
};

struct Family {
  Record* record = nullptr;
  int32_t gen = INT32_MIN;
  std::vector<int32_t> parents, children;  // children in the family's order
  int32_t minWidth = 60;
};

struct Cluster {
  std::vector<int32_t> members;  // left to right
  std::vector<int64_t> offsets;  // of each member from the first
  int32_t row = 0;
  double key = 0;
  int32_t rank = 0;
  int32_t index = 0;
};

// The places nearest to the targets (least squares, weighted) with
// x[i + 1] >= x[i] + gap[i]: adjacent violators pooled.
inline void PoolAdjacent(const std::vector<double>& target, const std::vector<double>& weight,
                         const std::vector<int64_t>& gap, std::vector<int64_t>& out) {
  const size_t n = target.size();
  out.assign(n, 0);
  if (n == 0) return;
  std::vector<double> shifted(n);
  double c = 0;
  for (size_t i = 0; i < n; ++i) {
    shifted[i] = target[i] - c;
    if (i < gap.size()) c += static_cast<double>(gap[i]);
  }
  struct Pool {
    double w, wt;
    size_t first, count;
  };
  std::vector<Pool> pools;
  for (size_t i = 0; i < n; ++i) {
    pools.push_back({weight[i], weight[i] * shifted[i], i, 1});
    while (pools.size() > 1) {
      Pool& b = pools.back();
      Pool& a = pools[pools.size() - 2];
      if (a.wt / a.w <= b.wt / b.w) break;
      a.w += b.w;
      a.wt += b.wt;
      a.count += b.count;
      pools.pop_back();
    }
  }
  c = 0;
  size_t i = 0;
  for (const Pool& p : pools) {
    const double y = p.wt / p.w;
    for (size_t k = 0; k < p.count; ++k, ++i) {
      out[i] = static_cast<int64_t>(std::llround(y + c));
      if (i < gap.size()) c += static_cast<double>(gap[i]);
    }
  }
  // Rounding never takes back room a label needs.
  for (size_t k = 1; k < n; ++k) out[k] = std::max(out[k], out[k - 1] + gap[k - 1]);
}

}  // namespace placement

void Arranger::PlaceTree(const Tree& tree) {
  using namespace placement;
  std::vector<Person> people;
  std::vector<Family> families;
  people.reserve(tree.objects.size());
  families.reserve(tree.records.size());
  // The place of a node among this tree's people or families; -1 for none.
  const auto indexOf = [&](const CNodeObject* node, bool family) -> int32_t {
    const Record* r = RecordOf(node);
    if (!r || r->isFamily != family || r->index < 0) return -1;
    const size_t i = static_cast<size_t>(r->index);
    if (family ? i >= families.size() || families[i].record != r : i >= people.size() || people[i].record != r)
      return -1;
    return r->index;
  };
  for (CDrawObject* object : tree.objects) {
    if (object->GetTypeCode() != kTypeIndividual) continue;
    Record* r = RecordOf(static_cast<CNodeObject*>(object));
    if (!r || r->isFamily || indexOf(r->object, false) >= 0) continue;
    r->index = static_cast<int32_t>(people.size());
    Person& p = people.emplace_back();
    p.record = r;
  }
  for (Record* r : tree.records) {
    if (indexOf(r->object, true) >= 0) continue;
    r->index = static_cast<int32_t>(families.size());
    families.emplace_back().record = r;
  }
  if (families.empty() || people.empty()) return;
  const auto personIndex = [&](CNodeObject* node) { return indexOf(node, false); };
  for (size_t f = 0; f < families.size(); ++f) {
    Family& family = families[f];
    family.minWidth = family.record->minWidth;
    for (CNodeObject* node : family.record->parents) {
      const int32_t p = personIndex(node);
      if (p >= 0 && std::find(family.parents.begin(), family.parents.end(), p) == family.parents.end())
        family.parents.push_back(p);
    }
    for (CNodeObject* node : family.record->children) {
      const int32_t p = personIndex(node);
      if (p >= 0 && std::find(family.parents.begin(), family.parents.end(), p) == family.parents.end() &&
          std::find(family.children.begin(), family.children.end(), p) == family.children.end())
        family.children.push_back(p);
    }
    for (int32_t c : family.children) people[static_cast<size_t>(c)].born.push_back(static_cast<int32_t>(f));
  }
  for (Person& p : people) {
    for (CFamily* u : p.record->unions) {
      const int32_t found = indexOf(u, true);
      if (found >= 0 &&
          std::find(p.own.begin(), p.own.end(), found) == p.own.end())
        p.own.push_back(found);
    }
    CNodeObject& node = *p.record->object;
    const RECT& b = node.GetBounds();
    p.margin = p.record->Margin();
    p.leftExt = std::max(node.GetX() - b.left, p.margin);
    p.rightExt = std::max(b.right - node.GetX(), p.margin);
    p.top = std::max(node.GetY() - b.top, p.margin);
    p.bottom = std::max(b.bottom - node.GetY(), p.margin);
  }
  // Where the tree stood, so that a tree arranged where it is stays there.
  int64_t oldLeft = INT64_MAX, oldTop = INT64_MAX;
  for (const Person& p : people) {
    oldLeft = std::min<int64_t>(oldLeft, p.record->object->GetX());
    oldTop = std::min<int64_t>(oldTop, p.record->object->GetY());
  }

  // Generations: parents one above their children, partners in one row.
  const size_t np = people.size(), nf = families.size();
  {
    std::vector<std::pair<bool, int32_t>> queue;
    for (size_t start = 0; start < np; ++start) {
      if (people[start].gen != INT32_MIN) continue;
      people[start].gen = 0;
      queue.assign(1, {false, static_cast<int32_t>(start)});
      for (size_t q = 0; q < queue.size(); ++q) {
        const auto [isFamily, i] = queue[q];
        if (!isFamily) {
          const Person& p = people[static_cast<size_t>(i)];
          for (int32_t f : p.own)
            if (families[static_cast<size_t>(f)].gen == INT32_MIN) {
              families[static_cast<size_t>(f)].gen = p.gen;
              queue.push_back({true, f});
            }
          for (int32_t f : p.born)
            if (families[static_cast<size_t>(f)].gen == INT32_MIN) {
              families[static_cast<size_t>(f)].gen = p.gen - 1;
              queue.push_back({true, f});
            }
        } else {
          const Family& f = families[static_cast<size_t>(i)];
          for (int32_t p : f.parents)
            if (people[static_cast<size_t>(p)].gen == INT32_MIN) {
              people[static_cast<size_t>(p)].gen = f.gen;
              queue.push_back({false, p});
            }
          for (int32_t c : f.children)
            if (people[static_cast<size_t>(c)].gen == INT32_MIN) {
              people[static_cast<size_t>(c)].gen = f.gen + 1;
              queue.push_back({false, c});
            }
        }
      }
    }
    // Children stand below their parents and partners in one row: taken in
    // the order of descent (a loop in the data, a person their own
    // ancestor, last), each child goes below its families and each family's
    // parents to the row of the lowest; a few rounds settle what a partner
    // moved down asks of their own children. Loops ask more and get no more
    // than those rounds.
    const auto familyGen = [&](const Family& f) {
      if (!f.parents.empty()) {
        int32_t g = INT32_MIN;
        for (int32_t p : f.parents) g = std::max(g, people[static_cast<size_t>(p)].gen);
        return g;
      }
      int32_t g = INT32_MAX;
      for (int32_t c : f.children) g = std::min(g, people[static_cast<size_t>(c)].gen - 1);
      return g == INT32_MAX ? (f.gen == INT32_MIN ? 0 : f.gen) : g;
    };
    std::vector<int32_t> descent;
    {
      std::vector<int32_t> waiting(np, 0), parentsSeen(nf, 0);
      for (const Family& f : families)
        for (int32_t c : f.children) ++waiting[static_cast<size_t>(c)];
      std::vector<char> taken(np, 0);
      for (size_t i = 0; i < np; ++i)
        if (waiting[i] == 0) descent.push_back(static_cast<int32_t>(i));
      for (size_t q = 0;; ++q) {
        if (q == descent.size()) {
          // What is left waits on a loop: the first of it goes on.
          size_t next = 0;
          while (next < np && (taken[next] || waiting[next] == 0)) ++next;
          if (next >= np) break;
          waiting[next] = 0;
          descent.push_back(static_cast<int32_t>(next));
        }
        const int32_t p = descent[q];
        if (taken[static_cast<size_t>(p)]) continue;
        taken[static_cast<size_t>(p)] = 1;
        for (int32_t f : people[static_cast<size_t>(p)].own) {
          const Family& family = families[static_cast<size_t>(f)];
          if (++parentsSeen[static_cast<size_t>(f)] != static_cast<int32_t>(family.parents.size())) continue;
          for (int32_t c : family.children)
            if (--waiting[static_cast<size_t>(c)] == 0) descent.push_back(c);
        }
      }
      for (size_t i = 0; i < np; ++i)
        if (!taken[i]) descent.push_back(static_cast<int32_t>(i));
    }
    // Each child below every family it was born to; true when one moved.
    const auto belowFamilies = [&](Person& person) {
      bool moved = false;
      for (int32_t f : person.born) {
        const int32_t g = familyGen(families[static_cast<size_t>(f)]);
        if (person.gen <= g) {
          person.gen = g + 1;
          moved = true;
        }
      }
      return moved;
    };
    for (int round = 0; round < 8; ++round) {
      bool changed = false;
      for (int32_t p : descent) {
        Person& person = people[static_cast<size_t>(p)];
        changed = belowFamilies(person) || changed;
        for (int32_t f : person.own) {
          const Family& family = families[static_cast<size_t>(f)];
          const int32_t g = familyGen(family);
          for (int32_t q : family.parents)
            if (people[static_cast<size_t>(q)].gen < g) {
              people[static_cast<size_t>(q)].gen = g;
              changed = true;
            }
        }
      }
      if (!changed) break;
    }
    // What those rounds left unsettled (a person married to someone of
    // their parents' generation) settles with children alone moving down:
    // a partner may then stand a row apart from the other, reached by a
    // link from their line, but no child stands in a parent's row, where
    // a reader takes them for a partner. A loop in the data (a person their
    // own ancestor) keeps moving and stops after a bounded number of rounds.
    for (size_t round = 0; round < 64; ++round) {
      bool changed = false;
      for (int32_t p : descent) changed = belowFamilies(people[static_cast<size_t>(p)]) || changed;
      if (!changed) break;
    }
    for (Family& f : families) f.gen = familyGen(f);
  }
  int32_t lowest = INT32_MAX, highest = INT32_MIN;
  for (const Person& p : people) {
    lowest = std::min(lowest, p.gen);
    highest = std::max(highest, p.gen);
  }
  for (const Family& f : families) lowest = std::min(lowest, f.gen);
  for (Person& p : people) p.gen -= lowest;
  for (Family& f : families) f.gen -= lowest;
  const size_t rows = static_cast<size_t>(highest - lowest) + 1;

  // Partners of one row form a cluster that stays together.
  std::vector<int32_t> up(np);
  for (size_t i = 0; i < np; ++i) up[i] = static_cast<int32_t>(i);
  const auto rootOf = [&up](int32_t i) {
    while (up[static_cast<size_t>(i)] != i) {
      up[static_cast<size_t>(i)] = up[static_cast<size_t>(up[static_cast<size_t>(i)])];
      i = up[static_cast<size_t>(i)];
    }
    return i;
  };
  const auto inRow = [&](const Family& f, int32_t p) { return people[static_cast<size_t>(p)].gen == f.gen; };
  for (const Family& f : families) {
    int32_t first = -1;
    for (int32_t p : f.parents) {
      if (!inRow(f, p)) continue;
      if (first < 0) first = p;
      else up[static_cast<size_t>(rootOf(p))] = rootOf(first);
    }
  }
  std::vector<Cluster> clusters;
  {
    std::unordered_map<int32_t, int32_t> clusterOfRoot;
    std::vector<std::vector<int32_t>> groups;
    for (size_t i = 0; i < np; ++i) {
      const int32_t root = rootOf(static_cast<int32_t>(i));
      const auto [at, added] = clusterOfRoot.emplace(root, static_cast<int32_t>(groups.size()));
      if (added) groups.emplace_back();
      groups[static_cast<size_t>(at->second)].push_back(static_cast<int32_t>(i));
    }
    std::vector<char> placed(np, 0);
    // One person with their partners around them: the first partner on
    // one side, the others on the other, each partner's other partners
    // further out on their side.
    const std::function<void(int32_t, int32_t, std::vector<int32_t>&)> line = [&](int32_t p, int32_t side,
                                                                                 std::vector<int32_t>& out) {
      std::vector<int32_t> partners;
      for (int32_t f : people[static_cast<size_t>(p)].own) {
        const Family& family = families[static_cast<size_t>(f)];
        if (!inRow(family, p)) continue;
        for (int32_t q : family.parents)
          if (q != p && inRow(family, q) && !placed[static_cast<size_t>(q)]) {
            placed[static_cast<size_t>(q)] = 1;
            partners.push_back(q);
          }
      }
      std::vector<int32_t> left, right;
      for (size_t k = 0; k < partners.size(); ++k) {
        if (side < 0 || (side == 0 && k == 0)) left.push_back(partners[k]);
        else right.push_back(partners[k]);
      }
      // A woman's families run the other way, as a man's mirrored.
      if (side == 0 && GenderOf(people[static_cast<size_t>(p)].record->object) == kGenderFemale) std::swap(left, right);
      for (auto it = left.rbegin(); it != left.rend(); ++it) line(*it, -1, out);
      out.push_back(p);
      for (int32_t q : right) line(q, 1, out);
    };
    for (std::vector<int32_t>& group : groups) {
      Cluster& c = clusters.emplace_back();
      int32_t root = group.front();
      for (int32_t p : group)
        if (people[static_cast<size_t>(p)].own.size() > people[static_cast<size_t>(root)].own.size()) root = p;
      placed[static_cast<size_t>(root)] = 1;
      line(root, 0, c.members);
      for (int32_t p : group)
        if (!placed[static_cast<size_t>(p)]) {
          placed[static_cast<size_t>(p)] = 1;
          c.members.push_back(p);
        }
      c.row = people[static_cast<size_t>(root)].gen;
      for (int32_t p : c.members) people[static_cast<size_t>(p)].cluster = static_cast<int32_t>(clusters.size() - 1);
    }
  }

  // First order: a walk from the first person through partners, children
  // and then parents, so that a family's descendants come together.
  std::vector<std::vector<int32_t>> order(rows);
  {
    std::vector<int32_t> seen(np, -1);
    int32_t counter = 0;
    std::vector<int32_t> stack;
    for (size_t start = 0; start < np; ++start) {
      if (seen[start] >= 0) continue;
      stack.assign(1, static_cast<int32_t>(start));
      while (!stack.empty()) {
        const int32_t p = stack.back();
        stack.pop_back();
        if (seen[static_cast<size_t>(p)] >= 0) continue;
        seen[static_cast<size_t>(p)] = counter++;
        const Person& person = people[static_cast<size_t>(p)];
        for (int32_t f : person.born)
          for (int32_t q : families[static_cast<size_t>(f)].parents) stack.push_back(q);
        for (auto f = person.own.rbegin(); f != person.own.rend(); ++f) {
          const std::vector<int32_t>& children = families[static_cast<size_t>(*f)].children;
          for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
        }
        for (int32_t q : clusters[static_cast<size_t>(person.cluster)].members) stack.push_back(q);
      }
    }
    for (Cluster& c : clusters) {
      c.key = INT32_MAX;
      for (int32_t p : c.members) c.key = std::min<double>(c.key, seen[static_cast<size_t>(p)]);
    }
    for (size_t c = 0; c < clusters.size(); ++c)
      order[static_cast<size_t>(clusters[c].row)].push_back(static_cast<int32_t>(c));
    for (std::vector<int32_t>& row : order)
      std::sort(row.begin(), row.end(), [&](int32_t a, int32_t b) {
        return clusters[static_cast<size_t>(a)].key < clusters[static_cast<size_t>(b)].key;
      });
  }
  std::vector<double> slot(np, 0);
  const auto numberRow = [&](size_t r) {
    double s = 0;
    for (size_t i = 0; i < order[r].size(); ++i) {
      Cluster& c = clusters[static_cast<size_t>(order[r][i])];
      c.index = static_cast<int32_t>(i);
      for (int32_t p : c.members) slot[static_cast<size_t>(p)] = s++;
    }
  };
  for (size_t r = 0; r < rows; ++r) numberRow(r);
  // The place of a family in its parents' row, in slots.
  const auto familySlot = [&](const Family& f, double& out) {
    double sum = 0;
    int32_t n = 0;
    for (int32_t p : f.parents)
      if (inRow(f, p)) {
        sum += slot[static_cast<size_t>(p)];
        ++n;
      }
    if (n == 0) return false;
    out = sum / n;
    return true;
  };
  const auto sortRow = [&](size_t r) {
    std::vector<int32_t>& row = order[r];
    double last = -1e300;
    for (int32_t id : row) {
      Cluster& c = clusters[static_cast<size_t>(id)];
      if (c.key != c.key) c.key = last;  // none: stays after its left neighbour
      last = c.key;
    }
    std::stable_sort(row.begin(), row.end(), [&](int32_t a, int32_t b) {
      const Cluster& x = clusters[static_cast<size_t>(a)];
      const Cluster& y = clusters[static_cast<size_t>(b)];
      if (x.key != y.key) return x.key < y.key;
      return x.rank < y.rank;
    });
    numberRow(r);
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const auto downSweep = [&](size_t r) {
    for (int32_t id : order[r]) {
      Cluster& c = clusters[static_cast<size_t>(id)];
      // Partners face their own parents: the cluster turns round when its
      // last member's parents stand left of its first member's.
      double firstKey = none, lastKey = none, sum = 0;
      int32_t n = 0;
      c.rank = INT32_MAX;
      for (size_t k = 0; k < c.members.size(); ++k) {
        const Person& p = people[static_cast<size_t>(c.members[k])];
        for (int32_t f : p.born) {
          const Family& family = families[static_cast<size_t>(f)];
          double at = 0;
          if (family.gen + 1 != static_cast<int32_t>(r) || !familySlot(family, at)) continue;
          sum += at;
          ++n;
          if (firstKey != firstKey) firstKey = at;
          lastKey = at;
          const auto pos = std::find(family.children.begin(), family.children.end(), c.members[k]);
          c.rank = std::min(c.rank, static_cast<int32_t>(pos - family.children.begin()));
          break;
        }
      }
      if (c.members.size() > 1 && n > 1 && firstKey > lastKey) std::reverse(c.members.begin(), c.members.end());
      c.key = n > 0 ? sum / n : none;
    }
    sortRow(r);
    // Siblings in their family's order: the places the clusters holding a
    // family's children took are handed out again in that order.
    std::vector<std::pair<int32_t, int32_t>> held;  // (rank, cluster)
    std::vector<int32_t> places;
    // A cluster holding children of two families (a couple of cousins)
    // moves with either family's order: a few rounds settle what can be
    // settled.
    for (int round = 0; round < 4; ++round) {
      bool moved = false;
      for (size_t f = 0; f < nf; ++f) {
        const Family& family = families[f];
        if (family.gen + 1 != static_cast<int32_t>(r) || family.children.size() < 2) continue;
        held.clear();
        for (size_t k = 0; k < family.children.size(); ++k) {
          const Person& child = people[static_cast<size_t>(family.children[k])];
          if (child.gen != static_cast<int32_t>(r)) continue;
          bool known = false;
          for (const auto& h : held) known = known || h.second == child.cluster;
          if (!known) held.emplace_back(static_cast<int32_t>(k), child.cluster);
        }
        if (held.size() < 2) continue;
        places.clear();
        for (const auto& h : held) places.push_back(clusters[static_cast<size_t>(h.second)].index);
        std::sort(places.begin(), places.end());
        for (size_t k = 0; k < held.size(); ++k) {
          moved = moved || order[r][static_cast<size_t>(places[k])] != held[k].second;
          order[r][static_cast<size_t>(places[k])] = held[k].second;
        }
        for (size_t k = 0; k < held.size(); ++k) clusters[static_cast<size_t>(order[r][static_cast<size_t>(places[k])])].index = places[k];
      }
      if (!moved) break;
    }
    numberRow(r);
  };
  const auto upSweep = [&](size_t r) {
    for (int32_t id : order[r]) {
      Cluster& c = clusters[static_cast<size_t>(id)];
      double sum = 0;
      int32_t n = 0;
      for (int32_t m : c.members)
        for (int32_t f : people[static_cast<size_t>(m)].own)
          for (int32_t ch : families[static_cast<size_t>(f)].children)
            if (people[static_cast<size_t>(ch)].gen == static_cast<int32_t>(r) + 1) {
              sum += slot[static_cast<size_t>(ch)];
              ++n;
            }
      c.key = n > 0 ? sum / n : none;
      c.rank = 0;
    }
    sortRow(r);
  };
  // Crossings between row r's families and the children in the row below:
  // pairs of links in the opposite order at their two ends, counted with a
  // tree of counts over the children's places.
  std::vector<std::vector<int32_t>> familiesOfRow(rows);
  for (size_t f = 0; f < nf; ++f)
    if (families[f].gen >= 0 && static_cast<size_t>(families[f].gen) < rows)
      familiesOfRow[static_cast<size_t>(families[f].gen)].push_back(static_cast<int32_t>(f));
  std::vector<std::pair<double, double>> rowLinks;
  std::vector<int64_t> rowCounts;
  const auto rowCrossing = [&](size_t r) {
    rowLinks.clear();
    for (int32_t f : familiesOfRow[r]) {
      const Family& family = families[static_cast<size_t>(f)];
      double at = 0;
      if (!familySlot(family, at)) continue;
      for (int32_t c : family.children)
        if (people[static_cast<size_t>(c)].gen == family.gen + 1) rowLinks.emplace_back(at, slot[static_cast<size_t>(c)]);
    }
    std::sort(rowLinks.begin(), rowLinks.end());
    size_t most = 0;
    for (const auto& l : rowLinks) most = std::max(most, static_cast<size_t>(l.second) + 1);
    rowCounts.assign(most + 1, 0);
    int64_t total = 0, seen = 0;
    for (const auto& l : rowLinks) {
      int64_t notRight = 0;
      for (size_t i = static_cast<size_t>(l.second) + 1; i > 0; i -= i & (~i + 1)) notRight += rowCounts[i];
      total += seen - notRight;
      for (size_t i = static_cast<size_t>(l.second) + 1; i <= most; i += i & (~i + 1)) ++rowCounts[i];
      ++seen;
    }
    return total;
  };
  // The crossings of the last count between each row and the next.
  std::vector<int64_t> rowCrossings(rows, 0);
  const auto crossings = [&]() {
    int64_t total = 0;
    for (size_t r = 0; r < rows; ++r) total += rowCrossings[r] = rowCrossing(r);
    return total;
  };
  // The order with the fewest crossings found by the sweeps is kept.
  // The first order, a walk through the tree, does not keep siblings in
  // their order: only orders the sweeps made are kept.
  int64_t fewest = INT64_MAX;
  std::vector<std::vector<int32_t>> bestOrder = order;
  std::vector<std::vector<int32_t>> bestMembers(clusters.size());
  for (size_t c = 0; c < clusters.size(); ++c) bestMembers[c] = clusters[c].members;
  const auto keepBest = [&]() {
    const int64_t now = crossings();
    if (now >= fewest) return;
    fewest = now;
    bestOrder = order;
    for (size_t c = 0; c < clusters.size(); ++c) bestMembers[c] = clusters[c].members;
  };
  // Neighbours in a row change places when that makes fewer crossings
  // with the rows above and below (siblings of one family never do: their
  // order is the family's). Two clusters' links cross, before and after,
  // only with each other's, so the change is counted from their ends.
  std::vector<double> endsA, endsB;
  const auto upEnds = [&](const Cluster& c, size_t r, std::vector<double>& out) {
    out.clear();
    for (int32_t m : c.members)
      for (int32_t f : people[static_cast<size_t>(m)].born) {
        const Family& family = families[static_cast<size_t>(f)];
        double at = 0;
        if (family.gen + 1 == static_cast<int32_t>(r) && familySlot(family, at)) out.push_back(at);
      }
  };
  const auto downEnds = [&](const Cluster& c, size_t r, std::vector<double>& out) {
    out.clear();
    for (int32_t m : c.members)
      for (int32_t f : people[static_cast<size_t>(m)].own) {
        const Family& family = families[static_cast<size_t>(f)];
        if (family.gen != static_cast<int32_t>(r)) continue;
        // Each family once: from its first parent in the row.
        int32_t first = -1;
        for (int32_t q : family.parents)
          if (inRow(family, q)) {
            first = q;
            break;
          }
        if (first != m) continue;
        for (int32_t ch : family.children)
          if (people[static_cast<size_t>(ch)].gen == static_cast<int32_t>(r) + 1)
            out.push_back(slot[static_cast<size_t>(ch)]);
      }
  };
  // Pairs of ends (a of the left cluster, b of the right, sorted) that
  // cross once b stands left of a, less those that cross now.
  const auto pairChange = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return int64_t{0};
    int64_t change = 0;
    for (double x : a) {
      const int64_t below = std::lower_bound(b.begin(), b.end(), x) - b.begin();
      const int64_t above = static_cast<int64_t>(b.end() - std::upper_bound(b.begin(), b.end(), x));
      change += above - below;
    }
    return change;
  };
  const auto gain = [&pairChange](std::vector<double>& a, std::vector<double>& b) {
    std::sort(b.begin(), b.end());
    return pairChange(a, b);
  };
  const auto siblings = [&](const Cluster& a, const Cluster& b, size_t r) {
    for (int32_t m : a.members)
      for (int32_t f : people[static_cast<size_t>(m)].born) {
        if (families[static_cast<size_t>(f)].gen + 1 != static_cast<int32_t>(r)) continue;
        for (int32_t n : b.members)
          for (int32_t g : people[static_cast<size_t>(n)].born)
            if (g == f) return true;
      }
    return false;
  };
  const auto transpose = [&](size_t r) {
    std::vector<int32_t>& row = order[r];
    for (int pass = 0; pass < 4; ++pass) {
      bool swapped = false;
      for (size_t i = 0; i + 1 < row.size(); ++i) {
        Cluster& a = clusters[static_cast<size_t>(row[i])];
        Cluster& b = clusters[static_cast<size_t>(row[i + 1])];
        int64_t change = 0;
        if (r > 0) {
          upEnds(a, r, endsA);
          upEnds(b, r, endsB);
          change += gain(endsA, endsB);
        }
        if (r + 1 < rows) {
          downEnds(a, r, endsA);
          downEnds(b, r, endsB);
          change += gain(endsA, endsB);
        }
        if (change >= 0 || siblings(a, b, r)) continue;
        // b takes a's first slot, a follows it.
        double first = slot[static_cast<size_t>(a.members.front())];
        for (int32_t m : b.members) slot[static_cast<size_t>(m)] = first++;
        for (int32_t m : a.members) slot[static_cast<size_t>(m)] = first++;
        std::swap(row[i], row[i + 1]);
        a.index = static_cast<int32_t>(i + 1);
        b.index = static_cast<int32_t>(i);
        swapped = true;
      }
      if (!swapped) break;
    }
  };
  // A cluster moves to the place in its row, between its nearest siblings,
  // where its links cross fewest others: unlike the swaps above, a move
  // may pass neighbours one of which alone would cost a crossing, so a
  // married-in partner's family comes to the side its links reach. Each
  // cluster looks a bounded number of places each way, which keeps the
  // pass linear in the row.
  constexpr size_t kSiftReach = 48;
  std::vector<std::vector<double>> siftUp, siftDown;
  std::vector<int32_t> siftOrder;
  const auto sift = [&](size_t r) {
    std::vector<int32_t>& row = order[r];
    const size_t n = row.size();
    if (n < 2) return false;
    siftUp.resize(n);
    siftDown.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const Cluster& c = clusters[static_cast<size_t>(row[i])];
      siftUp[i].clear();
      siftDown[i].clear();
      if (r > 0) upEnds(c, r, siftUp[i]);
      if (r + 1 < rows) downEnds(c, r, siftDown[i]);
      std::sort(siftUp[i].begin(), siftUp[i].end());
      std::sort(siftDown[i].begin(), siftDown[i].end());
    }
    const auto change = [&](size_t left, size_t right) {
      return pairChange(siftUp[left], siftUp[right]) + pairChange(siftDown[left], siftDown[right]);
    };
    // Nor into another family's children, where it would read as one of
    // them: between row[k - 1] and row[k] when those two are siblings.
    const auto between = [&](size_t k) {
      return k > 0 && k < n &&
             siblings(clusters[static_cast<size_t>(row[k - 1])], clusters[static_cast<size_t>(row[k])], r);
    };
    siftOrder = row;
    bool moved = false;
    for (int32_t id : siftOrder) {
      const size_t i = static_cast<size_t>(clusters[static_cast<size_t>(id)].index);
      const Cluster& c = clusters[static_cast<size_t>(id)];
      if (siftUp[i].empty() && siftDown[i].empty()) continue;
      int64_t sum = 0, best = 0;
      size_t to = i;
      for (size_t k = i; k-- > 0 && i - k <= kSiftReach;) {
        if (siblings(clusters[static_cast<size_t>(row[k])], c, r)) break;
        sum += change(k, i);
        if (sum < best && !between(k)) {
          best = sum;
          to = k;
        }
      }
      sum = 0;
      for (size_t k = i + 1; k < n && k - i <= kSiftReach; ++k) {
        if (siblings(c, clusters[static_cast<size_t>(row[k])], r)) break;
        sum += change(i, k);
        if (sum < best && !between(k + 1)) {
          best = sum;
          to = k;
        }
      }
      if (to == i) continue;
      moved = true;
      const size_t lo = std::min(i, to), hi = std::max(i, to);
      double first = slot[static_cast<size_t>(clusters[static_cast<size_t>(row[lo])].members.front())];
      const auto turn = [&](auto& list) {
        if (to < i) std::rotate(list.begin() + static_cast<std::ptrdiff_t>(to), list.begin() + static_cast<std::ptrdiff_t>(i),
                                list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        else std::rotate(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         list.begin() + static_cast<std::ptrdiff_t>(to) + 1);
      };
      turn(row);
      turn(siftUp);
      turn(siftDown);
      for (size_t k = lo; k <= hi; ++k) {
        Cluster& m = clusters[static_cast<size_t>(row[k])];
        m.index = static_cast<int32_t>(k);
        for (int32_t p : m.members) slot[static_cast<size_t>(p)] = first++;
      }
    }
    return moved;
  };
  constexpr double kSteps = kOrderSweeps + kPlacementSweeps;
  for (int sweep = 0; sweep < kOrderSweeps; ++sweep) {
    Report(sweep / kSteps);
    for (size_t r = 1; r < rows; ++r) downSweep(r);
    keepBest();
    for (size_t r = rows - 1; r-- > 0;) upSweep(r);
    for (size_t r = 1; r < rows; ++r) downSweep(r);
    keepBest();
    for (size_t r = 0; r < rows; ++r) transpose(r);
    keepBest();
  }
  order = bestOrder;
  for (size_t c = 0; c < clusters.size(); ++c) clusters[c].members = bestMembers[c];
  for (size_t r = 0; r < rows; ++r) numberRow(r);
  for (int round = 0; round < kSiftRounds; ++round) {
    bool moved = false;
    // Rows whose links cross nothing above or below stay as they are.
    crossings();
    const auto crossed = [&](size_t r) { return rowCrossings[r] > 0 || (r > 0 && rowCrossings[r - 1] > 0); };
    for (size_t r = 0; r < rows; ++r) moved = (crossed(r) && sift(r)) || moved;
    for (size_t r = rows; r-- > 0;) moved = (crossed(r) && sift(r)) || moved;
    if (!moved) break;
  }
  keepBest();
  order = bestOrder;
  for (size_t c = 0; c < clusters.size(); ++c) clusters[c].members = bestMembers[c];
  for (size_t r = 0; r < rows; ++r) numberRow(r);
  // A couple turns so that each partner with brothers or sisters in the row
  // stands on their side: a partner standing between them would read as
  // one more of them. A partner whose parents are in the tree but who has
  // no brother or sister in the row keeps the side the ordering gave them,
  // for their own links' sake.
  // The one member of a cluster with siblings in the row, when every other
  // member is their partner: -1 when the siblings stand left only, 1 right
  // only, else 0 (lone names the member).
  int32_t lone = -1;
  const auto sideOnly = [&](const Cluster& c, int32_t id, size_t r) {
    int32_t found = 0, side = 0;
    for (int32_t m : c.members) {
      int32_t left = 0, right = 0;
      for (int32_t f : people[static_cast<size_t>(m)].born)
        for (int32_t s : families[static_cast<size_t>(f)].children) {
          const Person& sib = people[static_cast<size_t>(s)];
          if (sib.gen != static_cast<int32_t>(r) || sib.cluster == id) continue;
          (clusters[static_cast<size_t>(sib.cluster)].index < c.index ? left : right) += 1;
        }
      if (left + right == 0) continue;
      ++found;
      lone = m;
      side = right == 0 ? -1 : left == 0 ? 1 : 0;
    }
    if (found != 1) return 0;
    for (int32_t m : c.members) {
      if (m == lone) continue;
      bool partner = false;
      for (int32_t f : people[static_cast<size_t>(m)].own) {
        const auto& ps = families[static_cast<size_t>(f)].parents;
        partner = partner || std::find(ps.begin(), ps.end(), lone) != ps.end();
      }
      if (!partner) return 0;
    }
    return side;
  };
  // A cluster turned round keeps its places in the row: only its own
  // people's slots change (the whole row numbered again for each turn
  // would take time in the square of the row).
  const auto renumber = [&](const Cluster& c) {
    double s = std::numeric_limits<double>::infinity();
    for (int32_t p : c.members) s = std::min(s, slot[static_cast<size_t>(p)]);
    for (int32_t p : c.members) slot[static_cast<size_t>(p)] = s++;
  };
  const auto turnCouples = [&]() {
    for (size_t r = 1; r < rows; ++r)
      for (int32_t id : order[r]) {
        Cluster& c = clusters[static_cast<size_t>(id)];
        if (c.members.size() < 2) continue;
        const int64_t n = static_cast<int64_t>(c.members.size());
        int64_t cost = 0, reversed = 0;
        bool keep = false;
        for (int64_t k = 0; k < n; ++k) {
          int32_t left = 0, right = 0;
          for (int32_t f : people[static_cast<size_t>(c.members[static_cast<size_t>(k)])].born)
            for (int32_t s : families[static_cast<size_t>(f)].children) {
              const Person& sib = people[static_cast<size_t>(s)];
              if (sib.gen != static_cast<int32_t>(r) || sib.cluster == id) continue;
              (clusters[static_cast<size_t>(sib.cluster)].index < c.index ? left : right) += 1;
            }
          if (left + right == 0) {
            for (int32_t f : people[static_cast<size_t>(c.members[static_cast<size_t>(k)])].born)
              keep = keep || !families[static_cast<size_t>(f)].parents.empty();
            continue;
          }
          // The partners standing between this one and their siblings.
          if (right == 0) {
            cost += k;
            reversed += n - 1 - k;
          } else if (left == 0) {
            cost += n - 1 - k;
            reversed += k;
          }
        }
        if (!keep && reversed < cost) {
          std::reverse(c.members.begin(), c.members.end());
          renumber(c);
        } else if (!keep && cost > 0 && n > 2 && sideOnly(c, id, r) != 0) {
          // One married several times, their siblings on one side only: all
          // their partners stand on the other side, each line at a height of
          // its own.
          const int32_t side = sideOnly(c, id, r);
          const auto at = std::find(c.members.begin(), c.members.end(), lone);
          std::vector<int32_t> others(c.members.begin(), at);
          others.insert(others.end(), at + 1, c.members.end());
          c.members.clear();
          if (side < 0) c.members.push_back(lone);
          c.members.insert(c.members.end(), others.begin(), others.end());
          if (side > 0) c.members.push_back(lone);
          renumber(c);
        }
      }
  };
  turnCouples();
  // Brothers and sisters stand together: whoever stands among a family's
  // children without being one of them (the brothers and sisters of a
  // partner, their partners) reads as one more. Rows where that happens
  // become a chain, one partner's family, the couple, the other partner's
  // family: such a run moves out past the family's first or last child
  // when no family's order of children breaks and no more links cross.
  {
    // The families with two or more children in each row.
    std::vector<std::vector<int32_t>> sibRows(rows);
    {
      // Each row's count of the family's children, valid where the row was
      // last counted for this family.
      std::vector<int32_t> countedFor(rows, -1), inRow(rows, 0);
      for (size_t f = 0; f < nf; ++f)
        for (int32_t c : families[f].children) {
          const size_t g = static_cast<size_t>(people[static_cast<size_t>(c)].gen);
          if (countedFor[g] != static_cast<int32_t>(f)) {
            countedFor[g] = static_cast<int32_t>(f);
            inRow[g] = 0;
          }
          if (++inRow[g] == 2) sibRows[g].push_back(static_cast<int32_t>(f));
        }
    }
    std::vector<int32_t> rowPos(np, -1), atPos, trial, sib;
    const auto place = [&](const std::vector<int32_t>& ord) {
      atPos.clear();
      for (int32_t id : ord)
        for (int32_t m : clusters[static_cast<size_t>(id)].members) {
          rowPos[static_cast<size_t>(m)] = static_cast<int32_t>(atPos.size());
          atPos.push_back(m);
        }
    };
    // The children of family f in row r, by their places.
    const auto siblingsAt = [&](size_t f, size_t r) {
      sib.clear();
      for (int32_t c : families[f].children)
        if (people[static_cast<size_t>(c)].gen == static_cast<int32_t>(r)) sib.push_back(rowPos[static_cast<size_t>(c)]);
      std::sort(sib.begin(), sib.end());
      sib.erase(std::unique(sib.begin(), sib.end()), sib.end());
    };
    // People among siblings who are not one of them, nor the partner of a
    // sibling who has brothers or sisters on that side (the last place the
    // order leaves them).
    const auto strangers = [&](size_t r, const std::vector<int32_t>& ord) {
      place(ord);
      int64_t total = 0;
      for (int32_t f : sibRows[r]) {
        siblingsAt(static_cast<size_t>(f), r);
        for (size_t k = 0; k + 1 < sib.size(); ++k) {
          const int32_t left = people[static_cast<size_t>(atPos[static_cast<size_t>(sib[k])])].cluster;
          const int32_t right = people[static_cast<size_t>(atPos[static_cast<size_t>(sib[k + 1])])].cluster;
          for (int32_t at = sib[k] + 1; at < sib[k + 1]; ++at) {
            const int32_t c = people[static_cast<size_t>(atPos[static_cast<size_t>(at)])].cluster;
            if ((k > 0 && c == left) || (k + 2 < sib.size() && c == right)) continue;
            ++total;
          }
        }
      }
      return total;
    };
    // Each family's children in tiers of its order: siblings of one tier
    // (no explicit place, born on one date or on none) may change places.
    // Asked only for the rows where someone stands among siblings: most
    // rows have nobody there, and the order reads each child's birth.
    std::vector<std::vector<int32_t>> tiers(nf);
    const auto findTiers = [&](size_t r) {
      for (int32_t f : sibRows[r]) {
        const Family& family = families[static_cast<size_t>(f)];
        std::vector<int32_t>& tier = tiers[static_cast<size_t>(f)];
        if (!tier.empty()) continue;
        tier.assign(family.children.size(), 0);
        for (size_t k = 1; k < family.children.size(); ++k)
          tier[k] = tier[k - 1] + (family.record->family->CompareChildren(
                                       people[static_cast<size_t>(family.children[k - 1])].record->object,
                                       people[static_cast<size_t>(family.children[k])].record->object) != 0);
      }
    };
    // Siblings standing against their family's order: neighbours (by
    // their places) of which the left one is of a later tier.
    std::vector<std::pair<int32_t, int32_t>> kids;
    const auto againstOrder = [&](size_t r, const std::vector<int32_t>& ord) {
      place(ord);
      int64_t total = 0;
      for (int32_t f : sibRows[r]) {
        const Family& family = families[static_cast<size_t>(f)];
        kids.clear();
        for (size_t k = 0; k < family.children.size(); ++k)
          if (people[static_cast<size_t>(family.children[k])].gen == static_cast<int32_t>(r))
            kids.emplace_back(rowPos[static_cast<size_t>(family.children[k])], tiers[static_cast<size_t>(f)][k]);
        std::sort(kids.begin(), kids.end());
        for (size_t k = 1; k < kids.size(); ++k) total += kids[k].second < kids[k - 1].second;
      }
      return total;
    };
    // The change in crossings when the clusters ord[a..b) and ord[b..c)
    // change places.
    std::vector<double> leftEnds, rightEnds, oneEnds;
    const auto swapChange = [&](size_t r, const std::vector<int32_t>& ord, size_t a, size_t b, size_t c) {
      int64_t change = 0;
      for (const bool upward : {true, false}) {
        if (upward ? r == 0 : r + 1 >= rows) continue;
        const auto gather = [&](size_t from, size_t to, std::vector<double>& out) {
          out.clear();
          for (size_t k = from; k < to; ++k) {
            const Cluster& cl = clusters[static_cast<size_t>(ord[k])];
            if (upward) upEnds(cl, r, oneEnds);
            else downEnds(cl, r, oneEnds);
            out.insert(out.end(), oneEnds.begin(), oneEnds.end());
          }
        };
        gather(a, b, leftEnds);
        gather(b, c, rightEnds);
        change += gain(leftEnds, rightEnds);
      }
      return change;
    };
    // Each row looks at a bounded number of moves, each at most the row's
    // work, which keeps the pass linear in the tree.
    constexpr int32_t kChainTries = 4096;
    // How far a single cluster looks each way.
    constexpr size_t kChainReach = 24;
    constexpr int64_t kStrangerWeight = 2;
    std::vector<std::array<size_t, 3>> moves;
    std::vector<int32_t> chosen;
    std::vector<int64_t> holder(clusters.size(), -1);
    int64_t stamp = 0;
    for (size_t r = 0; r < rows; ++r) {
      std::vector<int32_t>& ord = order[r];
      int64_t now = sibRows[r].empty() ? 0 : strangers(r, ord);
      if (now > 0) findTiers(r);
      // The siblings standing against their family's order in the row as
      // it stands, counted when a move first needs it: a move may not add
      // to them.
      int64_t nowAgainst = -1;
      for (int32_t tries = 0; now > 0 && tries < kChainTries;) {
        bool improved = false;
        for (int32_t f : sibRows[r]) {
          if (tries >= kChainTries || now == 0) break;
          // The clusters holding the family's children, and the runs of
          // others among them.
          size_t first = ord.size(), last = 0;
          ++stamp;
          for (int32_t c : families[static_cast<size_t>(f)].children) {
            const Person& child = people[static_cast<size_t>(c)];
            if (child.gen != static_cast<int32_t>(r)) continue;
            const size_t at = static_cast<size_t>(clusters[static_cast<size_t>(child.cluster)].index);
            holder[static_cast<size_t>(child.cluster)] = stamp;
            first = std::min(first, at);
            last = std::max(last, at);
          }
          const auto holds = [&](size_t at) { return holder[static_cast<size_t>(ord[at])] == stamp; };
          // Moves that exchange the clusters ord[a..b) and ord[b..c): each
          // run of others among the children out past the first child or
          // the last, then each cluster of the stretch to a place nearby.
          moves.clear();
          bool among = false;
          for (size_t a = first + 1; a < last && !among; ++a) among = !holds(a);
          if (!among) continue;
          for (size_t a = first + 1; a < last; ++a) {
            if (holds(a)) continue;
            size_t b = a;
            while (b < last && !holds(b)) ++b;
            moves.push_back({first, a, b});
            moves.push_back({a, b, last + 1});
            a = b;
          }
          for (size_t i = first; i <= last && i < ord.size(); ++i)
            for (size_t d = 1; d <= kChainReach; ++d) {
              if (i >= d) moves.push_back({i - d, i, i + 1});
              if (i + d < ord.size()) moves.push_back({i, i + 1, i + d + 1});
            }
          // A stranger fewer is worth two crossings more, no more.
          int64_t best = now, bestScore = 0;
          for (const std::array<size_t, 3>& m : moves) {
            if (tries >= kChainTries) break;
            ++tries;
            const int64_t crossing = swapChange(r, ord, m[0], m[1], m[2]);
            if (crossing >= now * kStrangerWeight) continue;
            trial = ord;
            std::rotate(trial.begin() + static_cast<std::ptrdiff_t>(m[0]), trial.begin() + static_cast<std::ptrdiff_t>(m[1]),
                        trial.begin() + static_cast<std::ptrdiff_t>(m[2]));
            const int64_t after = strangers(r, trial);
            const int64_t score = (after - now) * kStrangerWeight + crossing;
            if (after >= now || score >= bestScore) continue;
            if (nowAgainst < 0) nowAgainst = againstOrder(r, ord);
            if (againstOrder(r, trial) > nowAgainst) continue;
            best = after;
            bestScore = score;
            chosen = trial;
          }
          if (best < now) {
            ord = chosen;
            numberRow(r);
            now = best;
            nowAgainst = -1;
            improved = true;
          }
        }
        if (!improved) break;
      }
    }
  // A row's people move with their lines of ancestors: the people of row q
  // and the rows above it who are joined through families lying wholly in
  // those rows form blocks, each reaching the rows below only through its
  // people of row q. Two blocks standing side by side in every row they
  // share change places in all those rows at once when that makes fewer of
  // row q's links to the row below cross and none of them longer: within
  // the rows above nothing new crosses, for each block keeps its own order
  // and the two together hold the places they held. A cluster swapped or
  // sifted alone cannot do this: in the first row it moves it crosses the
  // links of its whole line above. The ordering passes leave such couples
  // where their own children pulled them, and the chain pass after them
  // moves people for brothers' and sisters' sake. Children keep their
  // family's order (a family's children are all of one block) and a couple
  // never parts (a cluster lies in one block). At least one of the two has
  // a line of ancestors: lone clusters are the swaps' and the sifting's.
  {
    // Larger blocks stay where they are: checking that a block stands
    // together takes time in its size.
    constexpr size_t kBlockMost = 4096;
    constexpr int kBlockRounds = 2;
    std::vector<std::vector<int32_t>> byLowest(rows);
    for (size_t f = 0; f < nf; ++f) {
      int32_t lowestRow = -1;
      for (int32_t p : families[f].parents) lowestRow = std::max(lowestRow, people[static_cast<size_t>(p)].gen);
      for (int32_t c : families[f].children) lowestRow = std::max(lowestRow, people[static_cast<size_t>(c)].gen);
      if (lowestRow >= 0) byLowest[static_cast<size_t>(lowestRow)].push_back(static_cast<int32_t>(f));
    }
    // Blocks joined as the rows come: each block's people in a ring.
    std::vector<int32_t> blockOf(np), blockSize(np), nextInBlock(np);
    const auto findBlock = [&blockOf](int32_t i) {
      while (blockOf[static_cast<size_t>(i)] != i) {
        blockOf[static_cast<size_t>(i)] = blockOf[static_cast<size_t>(blockOf[static_cast<size_t>(i)])];
        i = blockOf[static_cast<size_t>(i)];
      }
      return i;
    };
    const auto join = [&](int32_t a, int32_t b) {
      a = findBlock(a);
      b = findBlock(b);
      if (a == b) return;
      if (blockSize[static_cast<size_t>(a)] < blockSize[static_cast<size_t>(b)]) std::swap(a, b);
      blockOf[static_cast<size_t>(b)] = a;
      blockSize[static_cast<size_t>(a)] += blockSize[static_cast<size_t>(b)];
      std::swap(nextInBlock[static_cast<size_t>(a)], nextInBlock[static_cast<size_t>(b)]);
    };
    std::vector<std::vector<int32_t>> peopleByRow(rows);
    for (size_t p = 0; p < np; ++p) peopleByRow[static_cast<size_t>(people[p].gen)].push_back(static_cast<int32_t>(p));
    // Per row of a block: its first and last cluster's places and how many
    // of its clusters stand there.
    struct Span {
      int32_t first, last, count;
    };
    std::vector<Span> spanA(rows), spanB(rows);
    std::vector<int64_t> clusterSeen(clusters.size(), -1);
    int64_t seenStamp = 0;
    const auto spans = [&](int32_t block, size_t q, std::vector<Span>& out) {
      for (size_t k = 0; k <= q; ++k) out[k] = {INT32_MAX, -1, 0};
      ++seenStamp;
      int32_t p = block;
      do {
        const int32_t id = people[static_cast<size_t>(p)].cluster;
        p = nextInBlock[static_cast<size_t>(p)];
        if (clusterSeen[static_cast<size_t>(id)] == seenStamp) continue;
        clusterSeen[static_cast<size_t>(id)] = seenStamp;
        const Cluster& c = clusters[static_cast<size_t>(id)];
        Span& s = out[static_cast<size_t>(c.row)];
        s.first = std::min(s.first, c.index);
        s.last = std::max(s.last, c.index);
        ++s.count;
      } while (p != block);
    };
    struct Run {
      size_t first, end;
      int32_t block;
    };
    // The clusters order[k][from..mid) and order[k][mid..to) change
    // places; only their own places and slots are numbered again (the whole
    // row again for each move would take time in the square of the row).
    const auto swapSpans = [&](size_t k, size_t from, size_t mid, size_t to) {
      std::vector<int32_t>& list = order[k];
      double s = slot[static_cast<size_t>(clusters[static_cast<size_t>(list[from])].members.front())];
      std::rotate(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(mid),
                  list.begin() + static_cast<std::ptrdiff_t>(to));
      for (size_t i = from; i < to; ++i) {
        Cluster& c = clusters[static_cast<size_t>(list[i])];
        c.index = static_cast<int32_t>(i);
        for (int32_t p : c.members) slot[static_cast<size_t>(p)] = s++;
      }
    };
    std::vector<Run> runs;
    std::vector<int64_t> blockRow(np, -1);
    // What a joint move of row q's blocks is judged by: the crossings it
    // can change and the people it can bring among another family's
    // children in the row below. Only that row is sorted again: sorting
    // the rows further down too undid more than the move gained there.
    // Someone brought among another family's children weighs more here
    // than in the chain pass: the row sorted again puts them there with
    // nothing to route round, and the links drawn round them then cross
    // more than the straight links the move saved.
    constexpr int64_t kJointStrangerWeight = 8;
    const auto jointScore = [&](size_t q) {
      int64_t score = rowCrossing(q) + kJointStrangerWeight * strangers(q + 1, order[q + 1]);
      if (q + 2 < rows) score += rowCrossing(q + 1);
      return score;
    };
    // Whether a cluster of row q + 1 holds a child of run a's people and
    // one of run b's.
    std::vector<int64_t> coupleMark(clusters.size(), -1);
    int64_t coupleStamp = 0;
    // Each row tries a bounded number of joint moves, each at most a few
    // rows' work, which keeps the pass linear in the tree.
    constexpr int32_t kJointTries = 256;
    int32_t jointTries = 0;
    std::vector<std::pair<size_t, std::vector<int32_t>>> saved;
    std::vector<std::vector<int32_t>> savedMembers;
    for (int round = 0; round < kBlockRounds; ++round) {
      bool moved = false;
      crossings();
      for (size_t p = 0; p < np; ++p) {
        blockOf[p] = nextInBlock[p] = static_cast<int32_t>(p);
        blockSize[p] = 1;
      }
      for (size_t q = 0; q + 1 < rows; ++q) {
        for (int32_t f : byLowest[q]) {
          const Family& family = families[static_cast<size_t>(f)];
          int32_t first = family.parents.empty() ? -1 : family.parents.front();
          if (first < 0 && !family.children.empty()) first = family.children.front();
          for (int32_t p : family.parents) join(first, p);
          for (int32_t c : family.children) join(first, c);
        }
        for (int32_t p : peopleByRow[q]) join(p, clusters[static_cast<size_t>(people[static_cast<size_t>(p)].cluster)].members.front());
        if (rowCrossings[q] == 0) continue;
        // The row's runs of clusters of one block; a block standing in two
        // runs of the row stays.
        std::vector<int32_t>& row = order[q];
        runs.clear();
        for (size_t i = 0; i < row.size(); ++i) {
          const int32_t block = findBlock(clusters[static_cast<size_t>(row[i])].members.front());
          if (!runs.empty() && runs.back().block == block) runs.back().end = i + 1;
          else runs.push_back({i, i + 1, block});
        }
        for (const Run& run : runs) blockRow[static_cast<size_t>(run.block)] = -1;
        for (const Run& run : runs) {
          int64_t& seen = blockRow[static_cast<size_t>(run.block)];
          seen = seen == -1 ? 0 : -2;
        }
        const auto movable = [&](const Run& run) {
          return blockRow[static_cast<size_t>(run.block)] == 0 &&
                 static_cast<size_t>(blockSize[static_cast<size_t>(run.block)]) <= kBlockMost;
        };
        // How much longer, counted in places along the rows, the links from
        // the runs a and b to the row below grow when the runs change
        // places.
        const auto longer = [&](const Run& a, const Run& b) {
          double sizeA = 0, sizeB = 0, grow = 0;
          for (size_t k = a.first; k < a.end; ++k) sizeA += static_cast<double>(clusters[static_cast<size_t>(row[k])].members.size());
          for (size_t k = b.first; k < b.end; ++k) sizeB += static_cast<double>(clusters[static_cast<size_t>(row[k])].members.size());
          const auto reach = [&](const Run& run, double shift) {
            for (size_t k = run.first; k < run.end; ++k)
              for (int32_t m : clusters[static_cast<size_t>(row[k])].members)
                for (int32_t f : people[static_cast<size_t>(m)].own) {
                  const Family& family = families[static_cast<size_t>(f)];
                  double at = 0;
                  if (family.gen != static_cast<int32_t>(q) || family.parents.front() != m || !familySlot(family, at))
                    continue;
                  for (int32_t ch : family.children)
                    if (people[static_cast<size_t>(ch)].gen == static_cast<int32_t>(q) + 1) {
                      const double c = slot[static_cast<size_t>(ch)];
                      grow += std::abs(at + shift - c) - std::abs(at - c);
                    }
                }
          };
          reach(a, sizeB);
          reach(b, -sizeA);
          return grow;
        };
        std::vector<double> leftEnds, rightEnds, oneEnds;
        const auto ends = [&](const Run& run, std::vector<double>& out) {
          out.clear();
          for (size_t k = run.first; k < run.end; ++k) {
            downEnds(clusters[static_cast<size_t>(row[k])], q, oneEnds);
            out.insert(out.end(), oneEnds.begin(), oneEnds.end());
          }
        };
        const auto childClusters = [&](const Run& run, bool mark) {
          for (size_t k = run.first; k < run.end; ++k)
            for (int32_t m : clusters[static_cast<size_t>(row[k])].members)
              for (int32_t f : people[static_cast<size_t>(m)].own) {
                const Family& family = families[static_cast<size_t>(f)];
                if (family.gen != static_cast<int32_t>(q)) continue;
                for (int32_t ch : family.children) {
                  const Person& child = people[static_cast<size_t>(ch)];
                  if (child.gen != static_cast<int32_t>(q) + 1) continue;
                  int64_t& at = coupleMark[static_cast<size_t>(child.cluster)];
                  if (!mark && at == coupleStamp) return true;
                  if (mark) at = coupleStamp;
                }
              }
          return false;
        };
        const auto coupled = [&](const Run& a, const Run& b) {
          ++coupleStamp;
          childClusters(a, true);
          return childClusters(b, false);
        };
        jointTries = 0;
        for (size_t i = 0; i + 1 < runs.size(); ++i) {
          Run& a = runs[i];
          Run& b = runs[i + 1];
          if (!movable(a) || !movable(b)) continue;
          ends(a, leftEnds);
          ends(b, rightEnds);
          const int64_t change = gain(leftEnds, rightEnds);
          const bool plain = change < 0 && longer(a, b) <= 0;
          // A couple of the next row whose partners come one from each
          // block: the blocks' swap pays only together with that row sorted
          // again under them (the couple's brothers and sisters then come
          // to the sides their parents now stand on).
          const bool joint = !plain && q + 1 < rows && jointTries < kJointTries && coupled(a, b);
          if (!plain && !joint) continue;
          if (siblings(clusters[static_cast<size_t>(row[a.end - 1])], clusters[static_cast<size_t>(row[b.first])], q))
            continue;
          // In every row above, each block stands together and, where both
          // stand, side by side; each reaches at least one row up.
          spans(a.block, q, spanA);
          spans(b.block, q, spanB);
          bool together = true, upA = false, upB = false;
          for (size_t k = 0; k < q && together; ++k) {
            const Span& x = spanA[k];
            const Span& y = spanB[k];
            upA = upA || x.count > 0;
            upB = upB || y.count > 0;
            if (x.count > 0 && x.last - x.first + 1 != x.count) together = false;
            if (y.count > 0 && y.last - y.first + 1 != y.count) together = false;
            if (x.count > 0 && y.count > 0 && x.last + 1 != y.first) together = false;
          }
          if (!together || !(upA || upB)) continue;
          int64_t before = 0;
          if (joint) {
            ++jointTries;
            saved.clear();
            for (size_t k = 0; k < q; ++k)
              if (spanA[k].count > 0 && spanB[k].count > 0) saved.emplace_back(k, order[k]);
            saved.emplace_back(q, order[q]);
            saved.emplace_back(q + 1, order[q + 1]);
            savedMembers.clear();
            for (int32_t id : order[q + 1]) savedMembers.push_back(clusters[static_cast<size_t>(id)].members);
            before = jointScore(q);
          }
          for (size_t k = 0; k < q; ++k) {
            const Span& x = spanA[k];
            const Span& y = spanB[k];
            if (x.count == 0 || y.count == 0) continue;
            swapSpans(k, static_cast<size_t>(x.first), static_cast<size_t>(y.first), static_cast<size_t>(y.last) + 1);
          }
          swapSpans(q, a.first, b.first, b.end);
          if (joint) {
            downSweep(q + 1);
            if (jointScore(q) >= before) {
              // Not better: everything goes back as it stood.
              for (auto& [k, list] : saved) order[k] = std::move(list);
              for (size_t k = 0; k < order[q + 1].size(); ++k)
                clusters[static_cast<size_t>(order[q + 1][k])].members = std::move(savedMembers[k]);
              for (const auto& entry : saved) numberRow(entry.first);
              continue;
            }
            rowCrossings[q] = rowCrossing(q);
            if (q + 2 < rows) rowCrossings[q + 1] = rowCrossing(q + 1);
          } else {
            rowCrossings[q] += change;
          }
          // The runs as they now stand: b first, then a.
          const Run left{a.first, a.first + (b.end - b.first), b.block};
          const Run right{left.end, b.end, a.block};
          a = left;
          b = right;
          moved = true;
        }
      }
      if (!moved) break;
    }
  }
  }  // the chain pass's counts of people among siblings end here
  turnCouples();

  // Room: within a cluster each person's labels and both margins, and a
  // couple's line at least its family's width; between clusters the labels
  // and margins alone. The margins keep neighbours' labels apart; any room
  // beyond them only widened the widest generation, which sets the width of
  // the whole tree.
  for (Cluster& c : clusters) {
    c.offsets.assign(c.members.size(), 0);
    for (size_t k = 1; k < c.members.size(); ++k) {
      const Person& a = people[static_cast<size_t>(c.members[k - 1])];
      const Person& b = people[static_cast<size_t>(c.members[k])];
      int64_t room = static_cast<int64_t>(a.rightExt) + b.leftExt + a.margin + b.margin;
      for (int32_t f : a.own) {
        const Family& family = families[static_cast<size_t>(f)];
        if (std::find(family.parents.begin(), family.parents.end(), c.members[k]) != family.parents.end())
          room = std::max<int64_t>(room, family.minWidth);
      }
      c.offsets[k] = c.offsets[k - 1] + room;
    }
  }
  const auto gapAfter = [&](const Cluster& a, const Cluster& b) {
    const Person& l = people[static_cast<size_t>(a.members.back())];
    const Person& r = people[static_cast<size_t>(b.members.front())];
    return a.offsets.back() + l.rightExt + r.leftExt + l.margin + r.margin;
  };
  std::vector<double> target, weight;
  std::vector<int64_t> gaps, placed;
  const auto setRow = [&](size_t r, const std::vector<double>& wish, const std::vector<double>& count) {
    const std::vector<int32_t>& row = order[r];
    target.assign(row.size(), 0);
    weight.assign(row.size(), 0);
    gaps.assign(row.size() > 0 ? row.size() - 1 : 0, 0);
    for (size_t i = 0; i < row.size(); ++i) {
      const Cluster& c = clusters[static_cast<size_t>(row[i])];
      const int64_t first = people[static_cast<size_t>(c.members.front())].x;
      if (count[i] > 0) {
        target[i] = wish[i] / count[i];
        weight[i] = count[i];
      } else {
        target[i] = static_cast<double>(first);
        weight[i] = 1e-3;
      }
      if (i + 1 < row.size()) gaps[i] = gapAfter(c, clusters[static_cast<size_t>(row[i + 1])]);
    }
    PoolAdjacent(target, weight, gaps, placed);
    for (size_t i = 0; i < row.size(); ++i) {
      const Cluster& c = clusters[static_cast<size_t>(row[i])];
      for (size_t k = 0; k < c.members.size(); ++k) people[static_cast<size_t>(c.members[k])].x = placed[i] + c.offsets[k];
    }
  };
  // Children of one parent who stand alone in the next row (no partner
  // beside them) stand under that parent, not under the middle of the
  // line: a line of descent through such families then goes straight down
  // instead of drifting half a line sideways with each generation. Not
  // where a link of the parent reaches further down than its own row's
  // lines (a loop in the data), nor for a child of another family too:
  // the child's links could run along the parent's.
  std::vector<char> underParent(nf, 0);
  for (size_t f = 0; f < nf; ++f) {
    const Family& family = families[f];
    if (family.parents.size() != 1 || family.children.empty() || !inRow(family, family.parents.front())) continue;
    bool straight = true;
    for (int32_t g : people[static_cast<size_t>(family.parents.front())].own)
      straight = straight && families[static_cast<size_t>(g)].gen == family.gen;
    for (int32_t c : family.children) {
      const Person& child = people[static_cast<size_t>(c)];
      straight = straight && child.gen == family.gen + 1 && child.born.size() == 1 &&
                 clusters[static_cast<size_t>(child.cluster)].members.size() == 1;
    }
    underParent[f] = straight;
  }
  // The middle of a family's parents in their row.
  const auto familyX = [&](const Family& f, double& out) {
    double sum = 0;
    int32_t n = 0;
    for (int32_t p : f.parents)
      if (inRow(f, p)) {
        sum += static_cast<double>(people[static_cast<size_t>(p)].x);
        ++n;
      }
    if (n == 0) return false;
    out = sum / n;
    // A family of one parent: the middle of its line, which starts at the
    // parent (ends there, for a woman).
    if (f.parents.size() == 1 && !underParent[static_cast<size_t>(&f - families.data())]) {
      const double half = f.minWidth / 2.0;
      out += GenderOf(people[static_cast<size_t>(f.parents.front())].record->object) == kGenderFemale ? -half : half;
    }
    return true;
  };
  std::vector<double> wish, count;
  for (size_t r = 0; r < rows; ++r) {
    wish.assign(order[r].size(), 0);
    count.assign(order[r].size(), 0);
    setRow(r, wish, count);
  }
  // Children wish to stand centred under their family, parents over their
  // children; each row takes the places nearest to both wishes.
  const auto wishDown = [&](size_t r) {
    for (size_t f = 0; f < nf; ++f) {
      const Family& family = families[f];
      if (family.gen + 1 != static_cast<int32_t>(r)) continue;
      double centre = 0;
      if (!familyX(family, centre)) continue;
      std::vector<int32_t> row;
      for (int32_t c : family.children)
        if (people[static_cast<size_t>(c)].gen == static_cast<int32_t>(r)) row.push_back(c);
      if (row.empty()) continue;
      std::sort(row.begin(), row.end(), [&](int32_t a, int32_t b) { return slot[static_cast<size_t>(a)] < slot[static_cast<size_t>(b)]; });
      double spread = 0;
      for (int32_t c : row) {
        const Person& p = people[static_cast<size_t>(c)];
        spread += p.leftExt + p.rightExt + 2.0 * p.margin;
      }
      spread /= static_cast<double>(row.size());
      for (size_t k = 0; k < row.size(); ++k) {
        const Person& p = people[static_cast<size_t>(row[k])];
        const Cluster& c = clusters[static_cast<size_t>(p.cluster)];
        const size_t at = static_cast<size_t>(std::find(c.members.begin(), c.members.end(), row[k]) - c.members.begin());
        const double want = centre + (static_cast<double>(k) - (static_cast<double>(row.size()) - 1) / 2) * spread;
        wish[static_cast<size_t>(c.index)] += want - static_cast<double>(c.offsets[at]);
        count[static_cast<size_t>(c.index)] += 1;
      }
    }
  };
  const auto wishUp = [&](size_t r) {
    for (size_t f = 0; f < nf; ++f) {
      const Family& family = families[f];
      if (family.gen != static_cast<int32_t>(r)) continue;
      double centre = 0;
      if (!familyX(family, centre)) continue;
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      for (int32_t c : family.children)
        if (people[static_cast<size_t>(c)].gen == static_cast<int32_t>(r) + 1) {
          lo = std::min(lo, people[static_cast<size_t>(c)].x);
          hi = std::max(hi, people[static_cast<size_t>(c)].x);
        }
      if (lo > hi) continue;
      const double shift = (static_cast<double>(lo) + static_cast<double>(hi)) / 2 - centre;
      for (int32_t p : family.parents) {
        if (!inRow(family, p)) continue;
        const Person& person = people[static_cast<size_t>(p)];
        const Cluster& c = clusters[static_cast<size_t>(person.cluster)];
        wish[static_cast<size_t>(c.index)] += static_cast<double>(people[static_cast<size_t>(c.members.front())].x) + shift;
        count[static_cast<size_t>(c.index)] += 1;
      }
    }
  };
  const auto placeRow = [&](size_t r) {
    wish.assign(order[r].size(), 0);
    count.assign(order[r].size(), 0);
    if (r > 0) wishDown(r);
    if (r + 1 < rows) wishUp(r);
    setRow(r, wish, count);
  };
  for (int sweep = 0; sweep < kPlacementSweeps; ++sweep) {
    Report((kOrderSweeps + sweep) / kSteps);
    for (size_t r = 1; r < rows; ++r) placeRow(r);
    for (size_t r = rows - 1; r-- > 0;) placeRow(r);
  }
  // A row's end cluster that stands out beyond every other row (a couple
  // centred over a child at the end of the row below) moves in as far as
  // the rows allow, so long as each of its family lines still reaches over
  // its children and each of its people's parents' lines over them: the
  // page is no wider than its rows need and no link comes to slant.
  {
    // The ends of a family's line and children (only those of the next row).
    const auto lineSpan = [&](const Family& f, int64_t shift, int32_t moved, int64_t& lo, int64_t& hi) {
      lo = INT64_MAX;
      hi = INT64_MIN;
      int32_t n = 0, single = -1;
      for (int32_t p : f.parents) {
        if (!inRow(f, p)) continue;
        const int64_t x = people[static_cast<size_t>(p)].x + (people[static_cast<size_t>(p)].cluster == moved ? shift : 0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        ++n;
        single = p;
      }
      if (n == 1) {
        if (GenderOf(people[static_cast<size_t>(single)].record->object) == kGenderFemale) lo = hi - f.minWidth;
        else hi = lo + f.minWidth;
      }
      return n > 0;
    };
    const auto childSpan = [&](const Family& f, int64_t shift, int32_t moved, int64_t& lo, int64_t& hi) {
      lo = INT64_MAX;
      hi = INT64_MIN;
      for (int32_t c : f.children) {
        const Person& child = people[static_cast<size_t>(c)];
        if (child.gen != f.gen + 1) continue;
        const int64_t x = child.x + (child.cluster == moved ? shift : 0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      return lo <= hi;
    };
    // Whether the cluster's lines still meet their children's, and its
    // people's parents' lines theirs, once it moves by shift.
    const auto linksHold = [&](int32_t id, int64_t shift) {
      const Cluster& c = clusters[static_cast<size_t>(id)];
      for (int32_t m : c.members) {
        const Person& p = people[static_cast<size_t>(m)];
        for (const std::vector<int32_t>* list : {&p.own, &p.born})
          for (int32_t fi : *list) {
            const Family& f = families[static_cast<size_t>(fi)];
            if (underParent[static_cast<size_t>(fi)]) return false;
            int64_t lo = 0, hi = 0, clo = 0, chi = 0;
            if (!lineSpan(f, shift, id, lo, hi) || !childSpan(f, shift, id, clo, chi)) continue;
            if (hi < clo || lo > chi) return false;
          }
      }
      return true;
    };
    std::vector<int64_t> rowLeft(rows), rowRight(rows);
    for (size_t r = 0; r < rows; ++r) {
      rowLeft[r] = INT64_MAX;
      rowRight[r] = INT64_MIN;
      for (int32_t id : order[r])
        for (int32_t m : clusters[static_cast<size_t>(id)].members) {
          const Person& p = people[static_cast<size_t>(m)];
          rowLeft[r] = std::min(rowLeft[r], p.x - p.leftExt);
          rowRight[r] = std::max(rowRight[r], p.x + p.rightExt);
        }
    }
    for (size_t r = 0; r < rows && rows > 1; ++r) {
      if (order[r].empty()) continue;
      int64_t othersLeft = INT64_MAX, othersRight = INT64_MIN;
      for (size_t o = 0; o < rows; ++o)
        if (o != r && !order[o].empty()) {
          othersLeft = std::min(othersLeft, rowLeft[o]);
          othersRight = std::max(othersRight, rowRight[o]);
        }
      if (othersLeft > othersRight) continue;
      for (const bool right : {true, false}) {
        const std::vector<int32_t>& row = order[r];
        const int32_t id = right ? row.back() : row.front();
        const Cluster& c = clusters[static_cast<size_t>(id)];
        int64_t want = right ? rowRight[r] - othersRight : othersLeft - rowLeft[r];
        // Room to the neighbour in the row.
        if (row.size() > 1) {
          const Cluster& next = clusters[static_cast<size_t>(right ? row[row.size() - 2] : row[1])];
          const int64_t first = people[static_cast<size_t>(c.members.front())].x;
          const int64_t other = people[static_cast<size_t>(next.members.front())].x;
          want = std::min(want, right ? first - other - gapAfter(next, c) : other - first - gapAfter(c, next));
        }
        // The most the links allow: found by halving.
        int64_t lo = 0, hi = want;
        while (lo < hi) {
          const int64_t mid = (lo + hi + 1) / 2;
          if (linksHold(id, right ? -mid : mid)) lo = mid;
          else hi = mid - 1;
        }
        if (lo <= 0) continue;
        for (int32_t m : c.members) people[static_cast<size_t>(m)].x += right ? -lo : lo;
        if (right) rowRight[r] -= lo;
        else rowLeft[r] += lo;
        if (row.size() == 1) break;
      }
    }
  }

  // Lines, lanes and heights.
  struct Span {
    int64_t left, right;
    int32_t family;
  };
  const auto lanes = [](std::vector<Span>& spans, std::vector<int32_t>& laneOf, int64_t pad) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
      return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    std::vector<int64_t> ends;
    int32_t most = 0;
    for (const Span& s : spans) {
      size_t k = 0;
      while (k < ends.size() && ends[k] + pad > s.left) ++k;
      if (k == ends.size()) ends.push_back(s.right);
      else ends[k] = s.right;
      laneOf[static_cast<size_t>(s.family)] = static_cast<int32_t>(k);
      most = std::max(most, static_cast<int32_t>(k) + 1);
    }
    return most;
  };
  // Children lines that share a stretch of their row: the wider ones
  // above, so that the drops of the narrower one's children do not cross
  // the wider line (only its own few drops and the narrower one's
  // connector can). Each line takes the highest lane where it meets no
  // other line.
  const auto barLanesOf = [](std::vector<Span>& spans, std::vector<int32_t>& laneOf, int64_t pad) {
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
      return a.right - a.left != b.right - b.left ? a.right - a.left > b.right - b.left : a.left < b.left;
    });
    std::vector<std::map<int64_t, int64_t>> taken;  // per lane: left -> right
    const auto fits = [pad](const std::map<int64_t, int64_t>& lane, const Span& s) {
      auto next = lane.lower_bound(s.left);
      if (next != lane.end() && next->first < s.right + pad) return false;
      if (next == lane.begin()) return true;
      --next;
      return next->second + pad <= s.left;
    };
    for (const Span& s : spans) {
      size_t k = 0;
      while (k < taken.size() && !fits(taken[k], s)) ++k;
      if (k == taken.size()) taken.emplace_back();
      taken[k].emplace(s.left, s.right);
      laneOf[static_cast<size_t>(s.family)] = static_cast<int32_t>(k);
    }
    return static_cast<int32_t>(taken.size());
  };
  std::vector<int64_t> lineLeft(nf), lineRight(nf), barLeft(nf), barRight(nf);
  std::vector<double> centreOf(nf);
  std::vector<int32_t> lineLane(nf, 0), barLane(nf, -1);
  std::vector<char> oneParent(nf, 0), hasBar(nf, 0);
  std::vector<std::vector<Span>> lineSpans(rows), barSpans(rows);
  std::vector<int32_t> labelHeight(rows, 0);
  for (size_t f = 0; f < nf; ++f) {
    const Family& family = families[f];
    int64_t lo = INT64_MAX, hi = INT64_MIN, clo = INT64_MAX, chi = INT64_MIN;
    // The line joins the parents of its row; a parent of another row (a
    // loop in the data) is reached by a slanting link from its end.
    int32_t inRowParents = 0, single = -1;
    for (int32_t p : family.parents) {
      if (!inRow(family, p)) continue;
      ++inRowParents;
      single = p;
      lo = std::min(lo, people[static_cast<size_t>(p)].x);
      hi = std::max(hi, people[static_cast<size_t>(p)].x);
    }
    for (int32_t c : family.children) {
      if (people[static_cast<size_t>(c)].gen != family.gen + 1) continue;
      clo = std::min(clo, people[static_cast<size_t>(c)].x);
      chi = std::max(chi, people[static_cast<size_t>(c)].x);
    }
    const int64_t w = family.minWidth;
    oneParent[f] = inRowParents == 1;
    if (inRowParents == 1) {
      // One parent stands at the line's left end, a woman at its right.
      if (GenderOf(people[static_cast<size_t>(single)].record->object) == kGenderFemale) lo = hi - w;
      else hi = lo + w;
    } else if (inRowParents == 0) {
      const int64_t middle = clo <= chi ? (clo + chi) / 2 : family.record->object->GetX();
      lo = middle - (w - w / 2);
      hi = middle + w / 2;
    }
    lineLeft[f] = lo;
    lineRight[f] = hi;
    centreOf[f] = (static_cast<double>(lo) + static_cast<double>(hi)) / 2;
    const size_t r = static_cast<size_t>(family.gen);
    lineSpans[r].push_back({lo, hi, static_cast<int32_t>(f)});
    labelHeight[r] = std::max(labelHeight[r], static_cast<int32_t>(family.record->family->GetLabelSize().cy));
    if (clo <= chi) {
      hasBar[f] = 1;
      barLeft[f] = clo;
      barRight[f] = chi;
      barSpans[r].push_back({clo, chi, static_cast<int32_t>(f)});
    }
  }
  // Each connector from a family line down to its children line drops
  // where no other connector of the row drops and no parent's link hangs
  // (a family of one parent would drop along its parent's link).
  {
    std::vector<std::vector<std::pair<double, int32_t>>> byRow(rows);
    std::vector<std::vector<int64_t>> used(rows);
    for (size_t f = 0; f < nf; ++f) {
      // A family of one parent drops over the middle of its children
      // where its line reaches there (beside the parent, when they stand
      // under the parent), so the drop is short.
      if (oneParent[f] && hasBar[f] && lineRight[f] - lineLeft[f] > 2)
        centreOf[f] = std::clamp((static_cast<double>(barLeft[f]) + static_cast<double>(barRight[f])) / 2,
                                 static_cast<double>(lineLeft[f] + 1), static_cast<double>(lineRight[f] - 1));
      byRow[static_cast<size_t>(families[f].gen)].emplace_back(centreOf[f], static_cast<int32_t>(f));
    }
    // Nor where a child of the row below hangs: a connector drops past the
    // children lines of other families of its row.
    for (const Person& p : people) {
      used[static_cast<size_t>(p.gen)].push_back(p.x);
      if (p.gen > 0) used[static_cast<size_t>(p.gen - 1)].push_back(p.x);
    }
    for (size_t r = 0; r < rows; ++r) {
      std::sort(byRow[r].begin(), byRow[r].end());
      std::sort(used[r].begin(), used[r].end());
      std::vector<int64_t> taken;
      for (const auto& [centre, f] : byRow[r]) {
        int64_t x = std::llround(centre);
        const auto busy = [&](int64_t at) {
          const auto near = [at](const std::vector<int64_t>& list) {
            const auto it = std::lower_bound(list.begin(), list.end(), at - 2);
            return it != list.end() && *it <= at + 2;
          };
          return near(used[r]) || near(taken);
        };
        const int64_t lo = lineLeft[static_cast<size_t>(f)] + 1, hi = lineRight[static_cast<size_t>(f)] - 1;
        for (int64_t step = 5; busy(x) && step < 200; step += 5) {
          if (x + step <= hi && !busy(x + step)) x += step;
          else if (x - step >= lo && !busy(x - step)) x -= step;
        }
        taken.insert(std::upper_bound(taken.begin(), taken.end(), x), x);
        centreOf[static_cast<size_t>(f)] = static_cast<double>(x);
      }
    }
  }
  std::vector<int32_t> lineLanes(rows, 0), barLanes(rows, 0), rowTop(rows, 0), rowBottom(rows, 0), rowMargin(rows, 8);
  for (size_t r = 0; r < rows; ++r) {
    lineLanes[r] = lanes(lineSpans[r], lineLane, 0);
    barLanes[r] = barLanesOf(barSpans[r], barLane, 3);
  }
  for (const Person& p : people) {
    const size_t r = static_cast<size_t>(p.gen);
    rowTop[r] = std::max(rowTop[r], p.top);
    rowBottom[r] = std::max(rowBottom[r], p.bottom);
    rowMargin[r] = std::max(rowMargin[r], p.margin);
  }
  // The links to people of other rows that may run along the gap below
  // each row (see the routing below): each gets room for a track there.
  std::vector<int64_t> farRuns(rows, 0);
  {
    const auto note = [&](int64_t k) {
      if (k >= 0 && static_cast<size_t>(k) < rows) ++farRuns[static_cast<size_t>(k)];
    };
    for (const Family& family : families) {
      const int64_t line = family.gen;
      for (int32_t p : family.parents) {
        const int64_t g = people[static_cast<size_t>(p)].gen;
        if (g > line) {
          note(line);
          note(g - 1);
        } else if (g < line) {
          note(line - 1);
          note(line);
          note(g);
        }
      }
      for (int32_t c : family.children) {
        const int64_t g = people[static_cast<size_t>(c)].gen;
        if (g > line + 1) {
          note(line);
          note(g - 1);
        } else if (g <= line) {
          note(line - 1);
          note(line);
          note(g);
        }
      }
    }
  }
  std::vector<int64_t> rowY(rows + 1, 0), laneBase(rows, 0), laneStep(rows, 12), barBase(rows, 0);
  for (size_t r = 0; r < rows; ++r) {
    laneStep[r] = std::max<int64_t>(12, labelHeight[r] + 8);
    laneBase[r] = rowY[r] + std::max<int64_t>(rowBottom[r] + labelHeight[r] + 10, 4LL * rowMargin[r]);
    const int64_t lastLane = laneBase[r] + static_cast<int64_t>(std::max(lineLanes[r], 1) - 1) * laneStep[r];
    barBase[r] = lastLane + 16;
    const int64_t lastBar = barBase[r] + static_cast<int64_t>(std::max(barLanes[r], 1) - 1) * 10;
    const int64_t nextTop =
        r + 1 < rows ? std::max<int64_t>(rowTop[r + 1] + 12 + kTrackStep * farRuns[r], 3LL * rowMargin[r + 1]) : 0;
    rowY[r + 1] = lastBar + nextTop;
  }
  const int64_t dx0 = oldLeft == INT64_MAX ? 0 : oldLeft, dy0 = oldTop == INT64_MAX ? 0 : oldTop;
  int64_t newLeft = INT64_MAX;
  for (const Person& p : people) newLeft = std::min(newLeft, p.x);
  // The highest person keeps their height, also when the top row holds
  // only the line of a family without parents.
  int64_t newTop = INT64_MAX;
  for (const Person& p : people) newTop = std::min(newTop, rowY[static_cast<size_t>(p.gen)]);
  const int64_t sx = dx0 - newLeft, sy = dy0 - newTop;
  const auto clampCoord = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4)); };

  for (const Person& p : people) {
    CNodeObject& node = *p.record->object;
    const int32_t x = clampCoord(p.x + sx), y = clampCoord(rowY[static_cast<size_t>(p.gen)] + sy);
    node.MoveBy(x - node.GetX(), y - node.GetY());
    Relayout(node);
  }
  for (size_t f = 0; f < nf; ++f) {
    const Family& family = families[f];
    CFamily& object = *family.record->family;
    const size_t r = static_cast<size_t>(family.gen);
    const int32_t y = clampCoord(laneBase[r] + lineLane[f] * laneStep[r] + sy);
    const int32_t x = clampCoord(static_cast<int64_t>(std::llround(centreOf[f])) + sx);
    object.MoveBy(x - object.GetX(), y - object.GetY());
    object.SetLineEnds(clampCoord(lineLeft[f] + sx), clampCoord(lineRight[f] + sx));
    object.Connector().RemoveAll();
    if (barLane[f] >= 0 && !family.children.empty()) {
      const int32_t by = clampCoord(barBase[r] + barLane[f] * 10LL + sy);
      const int32_t bl = clampCoord(barLeft[f] + sx), br = clampCoord(barRight[f] + sx);
      const POINT at{std::clamp(x, bl, br), std::max(by, y + 1)};
      object.SetChildLine(at, bl - at.x, br - at.x);
    } else {
      object.SetChildLine(object.GetPosition(), object.GetLeft(), object.GetRight());
    }
    Relayout(object);
  }
  // A link that reaches past whole rows (to a person two generations or
  // more below its line) would cross the names of the rows between when
  // it slants straight there: it drops instead through a column free of
  // every label of those rows (the one nearest the person), from the gap
  // below its line to the gap above the person's row. The boxes of each
  // row are gathered on the first such link.
  std::vector<std::vector<std::pair<int64_t, int64_t>>> rowBoxes;
  // Columns a routed link or a family's drop already takes, by row.
  std::vector<std::vector<int64_t>> rowColumns;
  std::vector<int32_t> rowRouted(rows, 0);
  const auto routeAroundLabels = [&](PointList& bends, POINT from, CNodeObject& target, int32_t lineRow,
                                     int32_t targetRow) {
    if (targetRow < lineRow + 2 || lineRow < 0 || static_cast<size_t>(targetRow) >= rows) return;
    if (rowBoxes.empty()) {
      rowBoxes.resize(rows);
      for (const Person& p : people)
        rowBoxes[static_cast<size_t>(p.gen)].emplace_back(p.x + sx - p.leftExt, p.x + sx + p.rightExt);
      for (auto& row : rowBoxes) std::sort(row.begin(), row.end());
      rowColumns.resize(rows);
      for (size_t f = 0; f < nf; ++f)
        rowColumns[static_cast<size_t>(families[f].gen)].push_back(static_cast<int64_t>(std::llround(centreOf[f])) + sx);
    }
    const int64_t tx = target.GetX(), ty = target.GetY();
    const auto band = [&](size_t k, int64_t& top, int64_t& bottom) {
      top = rowY[k] + sy - rowTop[k];
      bottom = rowY[k] + sy + rowBottom[k];
    };
    // Whether the straight link meets a label of a row between.
    bool meets = false;
    for (size_t k = static_cast<size_t>(lineRow) + 1; k < static_cast<size_t>(targetRow) && !meets; ++k) {
      int64_t top = 0, bottom = 0;
      band(k, top, bottom);
      const auto xAt = [&](int64_t y) {
        const double t = ty == from.y ? 0 : static_cast<double>(y - from.y) / static_cast<double>(ty - from.y);
        return static_cast<double>(from.x) + t * static_cast<double>(tx - from.x);
      };
      const double a = xAt(top), b = xAt(bottom);
      const int64_t left = static_cast<int64_t>(std::floor(std::min(a, b))) - 2;
      const int64_t right = static_cast<int64_t>(std::ceil(std::max(a, b))) + 2;
      for (const auto& [l, r] : rowBoxes[k]) {
        if (l > right) break;
        if (r >= left) meets = true;
      }
    }
    if (!meets) return;
    // The free column nearest the person: every box of the rows between
    // (with room on each side) is closed to it.
    constexpr int64_t kRoom = 6;
    std::vector<std::pair<int64_t, int64_t>> closed;
    for (size_t k = static_cast<size_t>(lineRow) + 1; k < static_cast<size_t>(targetRow); ++k) {
      for (const auto& [l, r] : rowBoxes[k]) closed.emplace_back(l - kRoom, r + kRoom);
      for (int64_t c : rowColumns[k]) closed.emplace_back(c - 3, c + 3);
    }
    // In the person's own row only the others' names: the link's last
    // stretch then passes none of them.
    for (const auto& [l, r] : rowBoxes[static_cast<size_t>(targetRow)])
      if (tx < l || tx > r) closed.emplace_back(l - kRoom, r + kRoom);
    std::sort(closed.begin(), closed.end());
    // Between the link's two ends, as the straight link was: the tree's
    // outline, which trees beside it move in to, stays as it was.
    const int64_t treeLeft = std::min<int64_t>(from.x, tx), treeRight = std::max<int64_t>(from.x, tx);
    int64_t best = INT64_MAX, column = tx;
    const auto consider = [&](int64_t at) {
      if (at >= treeLeft && at <= treeRight && std::abs(at - tx) < best) {
        best = std::abs(at - tx);
        column = at;
      }
    };
    int64_t reach = INT64_MIN;  // the right end of the closed stretches so far
    for (const auto& [l, r] : closed) {
      if (reach == INT64_MIN) consider(l - 1);
      else if (l > reach + 1) {
        consider(reach + 1);
        consider(l - 1);
        if (tx > reach && tx < l) consider(tx);
      }
      reach = std::max(reach, r);
    }
    consider(reach == INT64_MIN ? tx : reach + 1);
    if (best == INT64_MAX) return;
    int64_t firstTop = 0, firstBottom = 0, lastTop = 0, lastBottom = 0;
    band(static_cast<size_t>(lineRow) + 1, firstTop, firstBottom);
    band(static_cast<size_t>(targetRow), lastTop, lastBottom);
    const int64_t below = std::max<int64_t>(from.y + 1, (from.y + firstTop) / 2);
    // The last stretch runs along the gap above the person's row and drops
    // to them, passing over the names beside them; each link into a row
    // takes a height of its own there.
    int32_t& into = rowRouted[static_cast<size_t>(targetRow)];
    const int64_t above = std::min<int64_t>(ty - 1, lastTop - 3 - 2LL * into);
    if (below >= above || above <= lastTop - 12) return;
    ++into;
    bends.Append(static_cast<int32_t>(column), static_cast<int32_t>(below));
    bends.Append(static_cast<int32_t>(column), static_cast<int32_t>(above));
    if (column != tx) bends.Append(static_cast<int32_t>(tx), static_cast<int32_t>(above));
    for (size_t k = static_cast<size_t>(lineRow) + 1; k < static_cast<size_t>(targetRow); ++k)
      rowColumns[k].push_back(column);
  };
  // A person's links to several families of their row leave them apart:
  // drawn down one column they would read as one stroke, and whose partner
  // is whose could not be told. The link to the lowest line drops
  // straight; the others leave a step further out each, towards their
  // lines (the lower lines nearer), so that none crosses a line it passes.
  std::map<std::pair<const void*, const void*>, int32_t> linkStart;
  for (const Person& p : people) {
    std::vector<std::pair<int32_t, size_t>> mine;  // (lane, family)
    for (int32_t f : p.own)
      if (families[static_cast<size_t>(f)].gen == p.gen) mine.emplace_back(lineLane[static_cast<size_t>(f)], static_cast<size_t>(f));
    if (mine.size() < 2) continue;
    std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const int64_t x = p.record->object->GetX();
    int64_t steps[2] = {0, 0};
    for (size_t i = 1; i < mine.size(); ++i) {
      const size_t f = mine[i].second;
      const int64_t lo = lineLeft[f] + sx + 1, hi = lineRight[f] + sx - 1;
      const int side = (lineLeft[f] + lineRight[f]) / 2 + sx < x ? 0 : 1;
      const int64_t at = x + (side == 0 ? -6 : 6) * ++steps[side];
      linkStart[{p.record->object, families[f].record->family}] = static_cast<int32_t>(lo <= hi ? std::clamp(at, lo, hi) : x);
    }
  }
  // A link to a person of another row than its line serves (a partner of
  // another generation, a child two generations down, a child standing
  // above its family in a loop) runs at right angles through free space: it
  // leaves its line in a column where nothing else runs and no name stands,
  // runs along the gap between two rows on a track of its own, drops (or
  // climbs) through a column free of every name of the rows it passes, runs
  // along the gap beside the person's row on another track of its own, and
  // comes in to the person at a slight slant, so that it never lies on the
  // person's other links. The gap below row k runs from under its lowest
  // children line to above the names of row k + 1.
  rowBoxes.resize(rows);
  for (const Person& p : people)
    rowBoxes[static_cast<size_t>(p.gen)].emplace_back(p.x + sx - p.leftExt, p.x + sx + p.rightExt);
  for (auto& row : rowBoxes) std::sort(row.begin(), row.end());
  rowColumns.resize(rows);
  for (size_t f = 0; f < nf; ++f)
    rowColumns[static_cast<size_t>(families[f].gen)].push_back(static_cast<int64_t>(std::llround(centreOf[f])) + sx);
  std::vector<std::vector<int64_t>> rowXs(rows);  // where each row's people stand
  for (const Person& p : people) rowXs[static_cast<size_t>(p.gen)].push_back(p.x + sx);
  for (auto& row : rowXs) std::sort(row.begin(), row.end());
  std::vector<std::vector<std::vector<std::pair<int64_t, int64_t>>>> tracks(rows);  // per gap: runs per track
  std::vector<std::vector<int64_t>> gapColumns(rows);  // columns taken in the gap below each row
  const auto gapTop = [&](size_t k) {
    return barBase[k] + static_cast<int64_t>(std::max(barLanes[k], 1) - 1) * 10 + 3 + sy;
  };
  const auto gapBottom = [&](size_t k) {
    return k + 1 < rows ? rowY[k + 1] - rowTop[k + 1] - 2 + sy : gapTop(k) + 40;
  };
  // A track of the gap below row k for a run from a to b: the first whose
  // runs it meets none of (tracks a step apart down the gap); none
  // (INT64_MIN) when the gap is full.
  const auto trackIn = [&](size_t k, int64_t a, int64_t b) {
    const int64_t lo = std::min(a, b) - 3, hi = std::max(a, b) + 3;
    auto& list = tracks[k];
    size_t t = 0;
    for (; t < list.size(); ++t) {
      bool free = true;
      for (const auto& [l, r] : list[t]) free = free && (r < lo || l > hi);
      if (free) break;
    }
    const int64_t top = gapTop(k), bottom = gapBottom(k);
    if (top + static_cast<int64_t>(t) * kTrackStep > bottom) return INT64_MIN;
    if (t == list.size()) list.emplace_back();
    list[t].emplace_back(lo, hi);
    return top + static_cast<int64_t>(t) * kTrackStep;
  };
  // Whether column x is clear of every name of row k (with room) and of
  // the columns taken through it.
  const auto columnsClear = [&](size_t k, int64_t x) {
    for (int64_t c : rowColumns[k])
      if (std::abs(c - x) < 3) return false;
    return true;
  };
  const auto rowClear = [&](size_t k, int64_t x, int64_t room) {
    // A row's boxes do not meet: sorted by their left ends, they are
    // sorted by their right ends too.
    const auto& boxes = rowBoxes[k];
    const auto it = std::partition_point(boxes.begin(), boxes.end(),
                                         [&](const std::pair<int64_t, int64_t>& b) { return b.second + room < x; });
    if (it != boxes.end() && x >= it->first - room && x <= it->second + room) return false;
    for (int64_t c : rowColumns[k])
      if (std::abs(c - x) < 3) return false;
    return true;
  };
  // Whether column x is free across the gap below row k: no column taken
  // there, and no child's link dropping through it to row k + 1.
  const auto gapClear = [&](size_t k, int64_t x) {
    for (int64_t c : gapColumns[k])
      if (std::abs(c - x) < 3) return false;
    if (k + 1 < rows) {
      const auto& xs = rowXs[k + 1];
      const auto it = std::lower_bound(xs.begin(), xs.end(), x - 2);
      if (it != xs.end() && *it <= x + 2) return false;
    }
    return true;
  };
  const auto routeFar = [&](PointList& bends, int64_t lo, int64_t hi, int64_t lineY, CNodeObject& target, size_t lineRow,
                            size_t targetRow, bool down) {
    const int64_t tx = target.GetX();
    // The column the link leaves its line in: nearest the person, clear of
    // the connectors and drops below the line (leaving downwards) or of the
    // names of the line's row (upwards). A link to a person above whose
    // line lies under names leaves downwards and climbs beside them.
    const auto leaveAt = [&](bool below) {
      const int64_t from = std::clamp(tx, lo + 2, std::max(lo + 2, hi - 2));
      for (int64_t step = 0; step <= hi - lo; step += 3)
        for (const int64_t at : {from - step, from + step}) {
          if (at < lo + 2 || at > hi - 2 || !gapClear(below ? lineRow : lineRow - 1, at)) continue;
          if (below ? !columnsClear(lineRow, at) : !rowClear(lineRow, at, 6)) continue;
          return at;
        }
      return INT64_MIN;
    };
    bool below = true;
    int64_t leave = INT64_MIN;
    if (!down) {
      leave = leaveAt(false);
      below = leave == INT64_MIN;
    }
    // No clear column on a short line (the children line over one child):
    // the link leaves from the line's nearest point at a slight slant.
    bool slant = false;
    if (below) {
      leave = leaveAt(true);
      if (leave == INT64_MIN) {
        leave = std::clamp(tx, lo, hi);
        slant = true;
      }
    }
    const size_t leaveGap = below ? lineRow : lineRow - 1;
    // The gap the link reaches the person's row by, and the rows its
    // column passes between the two gaps.
    const size_t arriveGap = down ? targetRow - 1 : targetRow;
    const size_t first = std::min(leaveGap, arriveGap) + 1, last = std::max(leaveGap, arriveGap);
    int64_t column = tx;
    if (arriveGap != leaveGap) {
      int64_t best = INT64_MAX;
      for (int64_t step = 0; step < 4000 && best == INT64_MAX; step += 3)
        for (const int64_t at : {tx - step, tx + step}) {
          bool clear = gapClear(leaveGap, at) && gapClear(arriveGap, at);
          for (size_t k = first; k <= last && clear; ++k) clear = rowClear(k, at, 6) && (k == last || gapClear(k, at));
          if (clear) {
            best = at;
            break;
          }
        }
      if (best == INT64_MAX) return false;
      column = best;
    }
    const int64_t off = slant ? (column < leave || (column == leave && tx < leave) ? -4 : 4) : 0;
    const int64_t come = tx + (column < tx || (column == tx && leave < tx) ? -4 : 4);
    // A gap without a free track leaves the link as it was.
    const int64_t y1 = trackIn(leaveGap, leave + off, arriveGap == leaveGap ? come : column);
    if (y1 == INT64_MIN) return false;
    const int64_t y2 = arriveGap != leaveGap ? trackIn(arriveGap, column, come) : y1;
    if (y2 == INT64_MIN) return false;
    bends.Append(static_cast<int32_t>(leave), static_cast<int32_t>(lineY));
    bends.Append(static_cast<int32_t>(leave + off), static_cast<int32_t>(y1));
    gapColumns[leaveGap].push_back(leave + off);
    if (arriveGap != leaveGap) {
      bends.Append(static_cast<int32_t>(column), static_cast<int32_t>(y1));
      bends.Append(static_cast<int32_t>(column), static_cast<int32_t>(y2));
      for (size_t k = first - 1; k <= last; ++k) gapColumns[k].push_back(column);
      for (size_t k = first; k <= last; ++k) rowColumns[k].push_back(column);
      bends.Append(static_cast<int32_t>(come), static_cast<int32_t>(y2));
    } else {
      bends.Append(static_cast<int32_t>(come), static_cast<int32_t>(y1));
    }
    return true;
  };
  // A link that would start beside its line (a child of two families, a
  // partner in another row) starts at the nearest point of the line.
  for (CDrawObject* object : tree.objects) {
    CPedigreeLink* link = AsLink(object);
    if (!link || !link->GetIndividual() || !link->GetFamily()) continue;
    CFamily& family = *link->GetFamily();
    POINT a[4];
    family.GetAnchorPoints(a);
    const POINT l = link->IsParentLink() ? a[0] : a[2];
    const POINT r = link->IsParentLink() ? a[1] : a[3];
    const int32_t x = link->GetIndividual()->GetX();
    const int32_t lo = std::min(l.x, r.x), hi = std::max(l.x, r.x);
    link->Points().RemoveAll();
    // A person in the next row (a child) or in the line's own row (a
    // parent) drops straight from the line; one further away (a child of
    // two generations, a partner of another generation) is reached from
    // the line's nearer end, slanting, so that the link never runs down
    // along another person's links.
    const int32_t person = personIndex(link->GetIndividual());
    const int32_t owner = indexOf(link->GetFamily(), true);
    const bool known = person >= 0 && owner >= 0;
    bool near = true;
    if (known) {
      const int32_t gen = people[static_cast<size_t>(person)].gen;
      const int32_t line = families[static_cast<size_t>(owner)].gen;
      near = gen == (link->IsParentLink() ? line : line + 1);
    }
    bool routed = false;
    if (!near && known) {
      const int32_t gen = people[static_cast<size_t>(person)].gen;
      const int32_t line = families[static_cast<size_t>(owner)].gen;
      const bool down = gen > line;
      if (down || line > 0) {
        routed = routeFar(link->Points(), lo, hi, l.y, *link->GetIndividual(), static_cast<size_t>(line),
                          static_cast<size_t>(gen), down);
        if (!routed) link->Points().RemoveAll();
      }
    }
    if (routed) {
    } else if (!near) {
      int32_t start = std::abs(x - lo) <= std::abs(x - hi) ? lo : hi;
      if (start == x) start = start == lo ? hi : lo;
      link->Points().Append(start, l.y);
      if (known)
        routeAroundLabels(link->Points(), POINT{start, l.y}, *link->GetIndividual(),
                          families[static_cast<size_t>(owner)].gen, people[static_cast<size_t>(person)].gen);
    } else if (const auto apart = link->IsParentLink()
                                      ? linkStart.find({link->GetIndividual(), link->GetFamily()})
                                      : linkStart.end();
               apart != linkStart.end()) {
      link->Points().Append(apart->second, l.y);
    } else if (x < lo || x > hi) {
      link->Points().Append(std::clamp(x, lo, hi), l.y);
    }
    link->InvalidateGeometry();
    link->UpdateInvertedMark();
  }
  ++m_passes;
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
  // The trees stand side by side, each vertically centred on the one
  // before it, in shelves no wider than the widest tree or twice the side of
  // a square of their area, whichever is more: many small trees beside
  // one large one make a page, not a band. A tree moves in as close as the
  // outlines of the trees already on its shelf allow, band by band of
  // height, rather than beside their bounding box: a small family then sits
  // in the room a large tree leaves beside its narrower generations. The
  // bands make this linear in the objects and the shelf's height.
  std::vector<RECT> bounds;
  int64_t widest = 0;
  double area = 0;
  for (const Tree& tree : m_trees) {
    const RECT r = tree.objects.empty() ? RECT{0, 0, 0, 0} : boundsOf(tree);
    bounds.push_back(r);
    if (tree.objects.empty()) continue;
    widest = std::max<int64_t>(widest, static_cast<int64_t>(r.right) - r.left);
    area += (static_cast<double>(r.right) - r.left) * (static_cast<double>(r.bottom) - r.top);
  }
  const int64_t shelf = std::max<int64_t>(widest, static_cast<int64_t>(2 * std::sqrt(area)));
  constexpr int64_t kShelfGap = 60;
  // Room kept between the outlines of two trees, across and up and down.
  constexpr int64_t kTreeGap = 24, kBand = 16;
  const auto bandOf = [](int64_t y) { return y >= 0 ? y / kBand : -((-y + kBand - 1) / kBand); };
  // The right edge of the shelf's trees in each band of height.
  std::unordered_map<int64_t, int64_t> shelfRight;
  const auto addToShelf = [&](const Tree& tree) {
    for (CDrawObject* object : tree.objects) {
      const RECT& b = object->GetBounds();
      for (int64_t band = bandOf(b.top); band <= bandOf(b.bottom); ++band) {
        auto [at, added] = shelfRight.try_emplace(band, b.right);
        if (!added) at->second = std::max<int64_t>(at->second, b.right);
      }
    }
  };
  // How far right a tree must move (dy already applied to its bands) so
  // that it clears the shelf's outline; INT64_MIN when no band meets it.
  std::unordered_map<int64_t, int64_t> treeLeft;
  const auto clearance = [&](const Tree& tree, int64_t dy) {
    treeLeft.clear();
    for (CDrawObject* object : tree.objects) {
      const RECT& b = object->GetBounds();
      for (int64_t band = bandOf(b.top + dy - kTreeGap); band <= bandOf(b.bottom + dy + kTreeGap); ++band) {
        auto [at, added] = treeLeft.try_emplace(band, b.left);
        if (!added) at->second = std::min<int64_t>(at->second, b.left);
      }
    }
    int64_t need = INT64_MIN;
    for (const auto& [band, left] : treeLeft) {
      const auto found = shelfRight.find(band);
      if (found != shelfRight.end()) need = std::max(need, found->second + kTreeGap - left);
    }
    return need;
  };
  RECT previous{};
  int64_t shelfLeft = 0, shelfBottom = 0, shelfTop = 0, shelfUpper = 0;
  bool first = true, laterShelf = false;
  for (size_t t = 0; t < m_trees.size(); ++t) {
    Tree& tree = m_trees[t];
    if (tree.objects.empty()) continue;
    const RECT r = bounds[t];
    if (first) {
      previous = r;
      shelfLeft = r.left;
      shelfBottom = r.bottom;
      shelfUpper = r.top;
      first = false;
      addToShelf(tree);
      continue;
    }
    int64_t dy = static_cast<int64_t>(previous.top) +
                 (static_cast<int64_t>(previous.bottom - previous.top) - (r.bottom - r.top)) / 2 - r.top;
    // Below the first shelf a tree hangs from its shelf's top, clear of
    // the trees above.
    if (laterShelf) dy = shelfTop - r.top;
    // Clear of the shelf's outline, or touching the tree before it where
    // nothing of the shelf reaches further out at that height (an earlier,
    // larger tree may), and never further left than the tree before it
    // starts, so the trees keep their order along the shelf.
    const int64_t beside = static_cast<int64_t>(previous.right) - r.left;
    const auto inward = [&](int64_t down) {
      int64_t at = clearance(tree, down);
      if (at == INT64_MIN || at - kTreeGap <= beside) at = std::min(at, beside);
      return std::max(at, static_cast<int64_t>(previous.left) - r.left);
    };
    int64_t dx = inward(dy);
    // A tree less tall than its shelf may also stand higher or lower than
    // that, within the shelf's height, where it moves further in: a small
    // tree then fills the room a large tree leaves beside its narrower
    // generations wherever they are, not only halfway down. A few heights
    // are tried, so the cost stays a small multiple of the tree's size.
    const int64_t room = shelfBottom - shelfUpper - (static_cast<int64_t>(r.bottom) - r.top);
    if (room > 0) {
      constexpr int64_t kHeightsTried = 16;
      for (int64_t k = 0; k <= kHeightsTried; ++k) {
        const int64_t down = shelfUpper + room * k / kHeightsTried - r.top;
        const int64_t in = inward(down);
        if (in < dx) {
          dx = in;
          dy = down;
        }
      }
    }
    if (static_cast<int64_t>(r.right) + dx - shelfLeft > shelf) {
      dx = shelfLeft - r.left;
      shelfTop = shelfBottom + kShelfGap;
      shelfUpper = shelfTop;
      laterShelf = true;
      dy = shelfTop - r.top;
      shelfRight.clear();
    }
    std::unordered_set<CDrawObject*> moved;
    for (CDrawObject* object : tree.objects) {
      if (!moved.insert(object).second) continue;
      object->MoveBy(static_cast<int32_t>(std::clamp<int64_t>(dx, INT32_MIN / 4, INT32_MAX / 4)),
                     static_cast<int32_t>(std::clamp<int64_t>(dy, INT32_MIN / 4, INT32_MAX / 4)));
    }
    for (CDrawObject* object : tree.objects) object->SetFlagBits(kDrawBoundsValid, false);
    previous = boundsOf(tree);
    shelfBottom = std::max<int64_t>(shelfBottom, previous.bottom);
    addToShelf(tree);
  }
}

int32_t Arranger::Run(const PtrArray& objects, uint32_t options) {
  UndoHistory& history = m_global.History();
  const bool noting = history.IsTransactionOpen();
  // A stop before anything moved leaves even an unnoted run untouched.
  Report(0, true);
  // Every individual's pedigree links, in the document's order.
  {
    std::vector<std::pair<const CNodeObject*, CPedigreeLink*>> links;
    for (void* item : m_global.DrawnObjects()) {
      CPedigreeLink* link = AsLink(static_cast<IRuntimeObject*>(item));
      if (link && link->GetIndividual() && link->GetFamily()) links.emplace_back(link->GetIndividual(), link);
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const auto& a, const auto& b) { return std::less<const CNodeObject*>{}(a.first, b.first); });
    m_linksOf.reserve(links.size());
    m_links.reserve(links.size());
    for (const auto& [owner, link] : links) {
      m_linksOf.push_back(owner);
      m_links.push_back(link);
    }
  }
  // The set, completed by the links and families taken off the page.
  // Membership by a sorted copy: a set of the whole page's objects would
  // take an allocation for each of them.
  for (void* item : objects)
    if (CDrawObject* object = AsDrawn(item)) m_set.push_back(object);
  std::vector<CDrawObject*> sorted = m_set;
  std::sort(sorted.begin(), sorted.end(), std::less<CDrawObject*>{});
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    // An object given twice is arranged once, at its first place.
    std::unordered_set<CDrawObject*> once;
    std::erase_if(m_set, [&once](CDrawObject* object) { return !once.insert(object).second; });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  }
  std::unordered_set<CDrawObject*> added;
  const auto addToSet = [&](CDrawObject* object) {
    if (std::binary_search(sorted.begin(), sorted.end(), object, std::less<CDrawObject*>{})) return;
    if (added.insert(object).second) m_set.push_back(object);
  };
  const size_t given = m_set.size();
  for (size_t k = 0; k < given; ++k) {
    CIndividual* person = AsPerson(m_set[k]);
    if (!person) continue;
    for (CPedigreeLink* link : LinksOf(person)) {
      for (CDrawObject* taken : {static_cast<CDrawObject*>(link), static_cast<CDrawObject*>(link->GetFamily())}) {
        if (!taken->HasFlags(kDrawHidden)) continue;
        if (noting) history.NoteChange(taken);
        taken->SetFlags(FlagsOnPage(taken->GetFlags(), m_page));
        addToSet(taken);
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
  for (const Tree& tree : m_trees) m_total += static_cast<double>(tree.records.size());
  for (const Tree& tree : m_trees) {
    m_treeSize = static_cast<double>(tree.records.size());
    Report(0);
    PlaceTree(tree);
    m_placed += m_treeSize;
  }
  m_treeSize = 0;
  for (void* item : m_global.DrawnObjects()) {
    CDrawObject* object = AsDrawn(item);
    if (object && (object->GetFlags() & kDrawPageTestMask) == (static_cast<uint32_t>(m_page) << kDrawPageShift))
      Relayout(*object);
  }
  for (CDrawObject* twin : m_twins) Relayout(*twin);
  if (options & kArrangeSideBySide) {
    SideBySide();
    BalanceTreeAtOrigin(m_global, m_page);
  }
  // The page's bounds are taken from its objects' bounds as they are after
  // every move, so that nothing drawn lies outside them.
  for (void* item : m_global.DrawnObjects()) {
    CDrawObject* object = AsDrawn(item);
    if (object && object->IsOnPage(m_page)) Relayout(*object);
  }
  Report(1, true);
  return std::max(m_passes, 1);
}

void Arranger::FillRecords() {
  for (Record& r : m_records) {
    if (r.isFamily) {
      // Parents and children in orders that do not depend on where they
      // stand now: an arranged tree arranged again must come out the same,
      // also where siblings could not stand in their order (in two rows).
      r.parents.clear();
      for (void* item : r.family->GetLinks()) {
        auto* link = static_cast<CPedigreeLink*>(item);
        if (link && link->IsParentLink() && link->GetIndividual()) r.parents.push_back(link->GetIndividual());
      }
      r.family->GetChildren(r.children, false);
    } else {
      for (CPedigreeLink* link : LinksOf(r.object)) {
        if (link->IsParentLink() &&
            std::find(r.unions.begin(), r.unions.end(), link->GetFamily()) == r.unions.end())
          r.unions.push_back(link->GetFamily());
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

ArrangeMeasurerFactory SetArrangeMeasurer(ArrangeMeasurerFactory factory) { return g_measurer.exchange(factory); }
ArrangeStatusSink SetArrangeStatusSink(ArrangeStatusSink sink) { return g_status.exchange(sink); }
ITreeSizeAsker* SetTreeSizeAsker(ITreeSizeAsker* asker) { return g_asker.exchange(asker); }

int32_t AutoArrange(CGlobal& global, const PtrArray& objects, int32_t page, uint32_t options,
                    const ArrangeProgress& progress) {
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
  try {
    Arranger arranger(global, page, progress);
    return arranger.Run(objects, options);
  } catch (const ArrangeStop&) {
    return kArrangeStopped;
  }
}

bool AutoArrangeKeepingAnchor(CGlobal& global, const PtrArray& objects, int32_t page, CDrawObject* anchor,
                              const ArrangeProgress& progress) {
  POINT before{};
  if (anchor) anchor->GetHandlePoint(before, -1);
  if (AutoArrange(global, objects, page, 0, progress) == kArrangeStopped) return false;
  if (!anchor) return true;
  POINT after{};
  anchor->GetHandlePoint(after, -1);
  const int32_t dx = SnapToGrid(before.x - after.x);
  const int32_t dy = SnapToGrid(before.y - after.y);
  if (dx == 0 && dy == 0) return true;
  for (void* item : objects)
    if (CDrawObject* object = AsDrawn(item)) object->MoveBy(dx, dy);
  return true;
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

int32_t AutoArrangePage(CGlobal& global, int32_t page, uint32_t options, const ArrangeProgress& progress) {
  PtrArray objects;
  CollectPage(global, page, objects);
  return AutoArrange(global, objects, page, options, progress);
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

int32_t CheckDiagramExtents(CGlobal& global, int32_t page, const std::string& pathName) {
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

// A stopped arrangement takes back its whole undo step there and then (the
// command's own close then finds nothing open and does nothing).
bool KeepUnlessStopped(CGlobal& global, bool finished) {
  if (!finished) global.History().CancelTransaction(nullptr);
  return finished;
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

bool AutoArrangePageCommand(CGlobal& global, IPageCommandHost& host, int32_t page,
                            const ArrangeProgress& progress) {
  return RunCommand(host, kCommandArrangePage, [&] {
    return KeepUnlessStopped(global, AutoArrangePage(global, page, 0, progress) != kArrangeStopped);
  });
}

bool TrivialArrangeCommand(CGlobal& global, IPageCommandHost& host, int32_t page) {
  return RunCommand(host, kCommandArrangeTrivial, [&] {
    TrivialAutoArrange(global, page);
    return true;
  });
}

bool AutoArrangeSelectionCommand(CGlobal& global, IPageCommandHost& host, int32_t page, const PtrArray& selection,
                                 const ArrangeProgress& progress) {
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
    return KeepUnlessStopped(
        global, AutoArrangeKeepingAnchor(global, objects, page, FindSelectionAnchor(global, selection), progress));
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
