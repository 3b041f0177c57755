// AutoArrange beside Graphviz's dot on the public trees of tests/data/gedcom/
// (8 to 2,145 people) and on generated family trees of 1,000, 10,000 and
// 100,000 individuals (generations, remarriages, spouses marrying in). dot
// gets the individuals and families as nodes and the pedigree links as
// edges, each individual as large as its symbol with its name and dates as
// we draw them (dot's labelled drawing). dot runs twice: free to order
// siblings as it likes, and held to each family's order of children as our
// layout is (ordering=out, child edges written in that order), the fair
// peer for crossings. The layouts are then measured by one routine: edge
// crossings (straight segments between node centres), boxes on each other,
// total edge length and width. The time ratio and the figures are printed
// after each tree. dot is not run at 100,000 people (it
// takes far longer than the bench may). dot is required: without it the
// benchmark fails. The trees are looked for in ZQ_GEDCOM_DIR, else in
// tests/data/gedcom/ two folders above the program. The goal for the
// generated trees: at most 12 times the time for ten times the people.
//
// dot need not set partners side by side: where both partners of a couple
// have brothers and sisters and stand at the same end of their families'
// orders (both the eldest, say), dot sets each at that end of their own
// family's children, apart, with the couple's node in the rank below, and
// crosses nothing; side by side, one partner's link must pass the other's
// brothers and sisters, or the couple stands among them. Family-order dot
// is thus a floor such trees cannot quite reach.
//
// ZQ_DEBUG_ROWS=1 prints our rows person by person with their families'
// places and each family's children in order; ZQ_DEBUG_CROSS=1 every pair
// of links that cross: together they show where a tree's crossings come
// from.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Goal.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/MessageLog.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "objects/AutoArrange.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"

namespace {

struct Edge {
  int individual;
  int family;
};

// A generated tree: individual i, family j, and the links between them.
struct TreeShape {
  std::string name;
  std::vector<int> gender;
  std::vector<std::string> names;
  int families = 0;
  std::vector<Edge> parents, children;
  // Each family's children in the order our layout keeps them (the
  // family's order: explicit, then birth date, then the order of the links).
  std::vector<std::vector<int>> born;
};

TreeShape Generate(int individuals) {
  std::mt19937 random(1213);
  TreeShape t;
  const auto person = [&](int gender) {
    t.gender.push_back(gender);
    t.names.push_back("Person " + std::to_string(t.gender.size()));
    return static_cast<int>(t.gender.size()) - 1;
  };
  std::vector<int> open;  // families still to get children, oldest first
  const auto marry = [&](int a, int b) {
    const int f = t.families++;
    t.parents.push_back({a, f});
    t.parents.push_back({b, f});
    open.push_back(f);
    return f;
  };
  marry(person(1), person(2));
  size_t next = 0;
  while (static_cast<int>(t.gender.size()) < individuals && next < open.size()) {
    const int f = open[next++];
    const int count = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < count && static_cast<int>(t.gender.size()) < individuals; ++c) {
      const int gender = 1 + static_cast<int>(random() % 2);
      const int child = person(gender);
      t.children.push_back({child, f});
      // Most children marry a spouse from outside; some marry twice.
      if (random() % 10 < 7 && static_cast<int>(t.gender.size()) < individuals) {
        marry(child, person(3 - gender));
        if (random() % 10 == 0 && static_cast<int>(t.gender.size()) < individuals) marry(child, person(3 - gender));
      }
    }
  }
  return t;
}

struct Point {
  double x, y;
};
struct Layout {
  std::vector<Point> individuals, families;
  // Each individual's box about its point: left, right, up, down.
  std::vector<std::array<double, 4>> boxes;
};
struct Figures {
  double seconds = 0;
  long long crossings = 0;
  long long overlaps = 0;
  double length = 0;
  double width = 0;
  double height = 0;
};

bool Cross(Point a, Point b, Point c, Point d) {
  const auto orient = [](Point p, Point q, Point r) {
    const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    return (v > 1e-9) - (v < -1e-9);
  };
  const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  return o1 * o2 < 0 && o3 * o4 < 0;
}

// The same measure for both layouts.
void Measure(const TreeShape& t, const Layout& l, Figures& out) {
  struct Segment {
    Point a, b;
    int individual, family;
    double minX, maxX;
  };
  std::vector<Segment> segments;
  for (const std::vector<Edge>* list : {&t.parents, &t.children}) {
    for (const Edge& e : *list) {
      const Point a = l.individuals[static_cast<size_t>(e.individual)], b = l.families[static_cast<size_t>(e.family)];
      segments.push_back({a, b, e.individual, e.family, std::min(a.x, b.x), std::max(a.x, b.x)});
    }
  }
  std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.minX < b.minX; });
  out.crossings = 0;
  out.length = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    out.length += std::hypot(s.a.x - s.b.x, s.a.y - s.b.y);
    for (size_t j = i + 1; j < segments.size() && segments[j].minX <= s.maxX; ++j) {
      const Segment& o = segments[j];
      if (o.individual == s.individual || o.family == s.family) continue;
      if (Cross(s.a, s.b, o.a, o.b)) {
        ++out.crossings;
        // Which links cross, to find where a tree's crossings come from.
        if (std::getenv("ZQ_DEBUG_CROSS"))
          std::printf("X i%d-f%d (%.0f,%.0f)-(%.0f,%.0f)  i%d-f%d (%.0f,%.0f)-(%.0f,%.0f)\n", s.individual, s.family,
                      s.a.x, s.a.y, s.b.x, s.b.y, o.individual, o.family, o.a.x, o.a.y, o.b.x, o.b.y);
      }
    }
  }
  double lo = 1e300, hi = -1e300;
  for (const Point& p : l.families) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  struct Box {
    double left, right, top, bottom;
  };
  std::vector<Box> boxes;
  for (size_t i = 0; i < l.individuals.size(); ++i) {
    const Point p = l.individuals[i];
    const std::array<double, 4> b = i < l.boxes.size() ? l.boxes[i] : std::array<double, 4>{0, 0, 0, 0};
    boxes.push_back({p.x - b[0], p.x + b[1], p.y - b[2], p.y + b[3]});
    lo = std::min(lo, p.x - b[0]);
    hi = std::max(hi, p.x + b[1]);
  }
  out.width = hi - lo;
  // The rows as they stand, left to right: each linked person with the
  // families they were born to and those they are a parent of, each with
  // the place of its line.
  if (std::getenv("ZQ_DEBUG_ROWS")) {
    std::vector<std::string> childOf(l.individuals.size()), parentOf(l.individuals.size());
    const auto note = [&](std::string& out, char kind, int family) {
      char text[64];
      std::snprintf(text, sizeof text, "%c%d@%.0f ", kind, family, l.families[size_t(family)].x);
      out.append(text);
    };
    for (const Edge& e : t.children) note(childOf[size_t(e.individual)], 'c', e.family);
    for (const Edge& e : t.parents) note(parentOf[size_t(e.individual)], 'p', e.family);
    std::vector<size_t> order(l.individuals.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return std::make_pair(l.individuals[a].y, l.individuals[a].x) < std::make_pair(l.individuals[b].y, l.individuals[b].x);
    });
    for (size_t i : order)
      if (!childOf[i].empty() || !parentOf[i].empty())
        std::printf("R %.0f %.0f i%zu %s| %s\n", l.individuals[i].y, l.individuals[i].x, i, childOf[i].c_str(),
                    parentOf[i].c_str());
  }
  if (std::getenv("ZQ_DEBUG_EDGES")) {
    std::vector<std::pair<double, std::string>> longest;
    for (const std::vector<Edge>* list : {&t.parents, &t.children})
      for (const Edge& e : *list) {
        const Point a = l.individuals[static_cast<size_t>(e.individual)], b = l.families[static_cast<size_t>(e.family)];
        longest.emplace_back(std::abs(a.x - b.x), std::to_string(e.individual) + (list == &t.parents ? " parent of " : " child of ") + std::to_string(e.family) + " at " + std::to_string(a.x) + "," + std::to_string(a.y) + " family " + std::to_string(b.x) + "," + std::to_string(b.y));
      }
    std::sort(longest.rbegin(), longest.rend());
    for (size_t i = 0; i < 8 && i < longest.size(); ++i) std::printf("%.0f %s\n", longest[i].first, longest[i].second.c_str());
  }
  double top = 1e300, bottom = -1e300;
  for (const Box& b : boxes) {
    top = std::min(top, b.top);
    bottom = std::max(bottom, b.bottom);
  }
  out.height = boxes.empty() ? 0 : bottom - top;
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
  out.overlaps = 0;
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size() && boxes[j].left < boxes[i].right; ++j)
      if (boxes[j].top < boxes[i].bottom && boxes[i].top < boxes[j].bottom) ++out.overlaps;
}

std::unique_ptr<IDrawDevice> Measurer() { return CCairoDevice::CreateImage(16, 16); }

struct Built {
  std::unique_ptr<CGlobal> doc = std::make_unique<CGlobal>();
  std::vector<CIndividual*> people;
  std::vector<CFamily*> families;
};

Built Build(const TreeShape& t) {
  Built b;
  for (size_t i = 0; i < t.gender.size(); ++i) {
    auto* p = new CIndividual;
    b.doc->AddToLists(p);
    p->SetGender(t.gender[i]);
    p->SetNamePart(kNameItemFirst, t.names[i].c_str());
    b.people.push_back(p);
  }
  for (int f = 0; f < t.families; ++f) {
    auto* family = new CFamily;
    b.doc->AddToLists(family);
    b.families.push_back(family);
  }
  for (const std::vector<Edge>* list : {&t.parents, &t.children}) {
    for (const Edge& e : *list) {
      auto* link = new CPedigreeLink;
      link->SetEnds(b.people[static_cast<size_t>(e.individual)], b.families[static_cast<size_t>(e.family)],
                    list == &t.parents ? kLinkTypeParent : kLinkTypeBiological);
      b.doc->AddToLists(link);
    }
  }
  return b;
}

// A tree read from a file: its individuals, families and links as they are.
Built Load(const std::string& path, TreeShape& shape) {
  Built b;
  LogControl log;
  b.doc = LoadDocumentFile(path.c_str(), &log, 0);
  if (!b.doc) return b;
  std::map<const void*, int> people, families;
  for (void* item : b.doc->DrawnObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object->GetTypeCode() == kTypeIndividual) {
      auto* p = dynamic_cast<CIndividual*>(object);
      if (!p) continue;
      people[p] = static_cast<int>(b.people.size());
      b.people.push_back(p);
      shape.gender.push_back(p->GetGender());
    } else if (object->GetTypeCode() == kTypeFamily) {
      families[object] = static_cast<int>(b.families.size());
      b.families.push_back(static_cast<CFamily*>(object));
    }
  }
  shape.families = static_cast<int>(b.families.size());
  for (void* item : b.doc->DrawnObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object->GetTypeCode() != kTypePedigreeLink) continue;
    auto* link = static_cast<CPedigreeLink*>(object);
    const auto p = people.find(static_cast<IRuntimeObject*>(link->GetIndividual()));
    const auto f = families.find(static_cast<IRuntimeObject*>(link->GetFamily()));
    if (p == people.end() || f == families.end()) continue;
    (link->IsParentLink() ? shape.parents : shape.children).push_back({p->second, f->second});
  }
  return b;
}

Layout OurLayout(const Built& b) {
  Layout l;
  for (CIndividual* p : b.people) {
    l.individuals.push_back({double(p->GetX()), double(p->GetY())});
    const RECT& r = p->GetBounds();
    l.boxes.push_back({double(p->GetX() - r.left), double(r.right - p->GetX()), double(p->GetY() - r.top),
                       double(r.bottom - p->GetY())});
  }
  for (CFamily* f : b.families) l.families.push_back({(f->GetLeftEnd() + f->GetRightEnd()) / 2.0, double(f->GetY())});
  return l;
}

std::map<std::string, Figures> g_ours;
// The boxes of the individuals as we draw them, handed to dot.
std::map<std::string, std::vector<std::array<double, 4>>> g_boxes;

std::string GedcomDir() {
  if (const char* dir = std::getenv("ZQ_GEDCOM_DIR")) return dir;
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
  path = path.substr(0, path.find_last_of('/'));
  return path + "/../../tests/data/gedcom";
}

const char* const kFiles[] = {"Sopranos.ged", "Lincoln+Family.ged", "Harry_Potter.ged", "shakespeare.ged", "bach.ged",
                              "Yuan+Dynasty.ged", "Hawaiian+Kings.ged", "Japanese+Imperial+Family.ged",
                              "EnglishTudorRoyalFamily.ged", "washington.ged", "US+Presidents+Trees+I.ged"};
constexpr int kGenerated[] = {1000, 10000, 100000};
// Above this many individuals dot is not run.
constexpr size_t kDotLimit = 20000;

std::map<std::string, TreeShape> g_shapes;

void ArrangeAndMeasure(benchmark::State& state, const std::string& key, const std::function<Built(TreeShape&)>& make) {
  InstallDocumentModel();
  SetArrangeMeasurer(Measurer);
  double total = 0;
  int runs = 0;
  Built last;
  TreeShape shape;
  for (auto _ : state) {
    state.PauseTiming();
    shape = TreeShape{};
    Built b = make(shape);
    if (!b.doc) {
      state.SkipWithError("the tree did not open");
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    AutoArrangePage(*b.doc, 0, kArrangeImportOptions);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    state.PauseTiming();
    last = std::move(b);
    state.ResumeTiming();
  }
  Figures& f = g_ours[key];
  f.seconds = total / std::max(runs, 1);
  const Layout layout = OurLayout(last);
  Measure(shape, layout, f);
  {
    std::map<const void*, int> index;
    for (size_t i = 0; i < last.people.size(); ++i) index[static_cast<IRuntimeObject*>(last.people[i])] = static_cast<int>(i);
    shape.born.assign(last.families.size(), {});
    std::vector<CNodeObject*> children;
    for (size_t f = 0; f < last.families.size(); ++f) {
      last.families[f]->GetChildren(children, false);
      for (CNodeObject* c : children) {
        const auto found = index.find(static_cast<IRuntimeObject*>(c));
        if (found != index.end()) shape.born[f].push_back(found->second);
      }
      // Each family's children in its own order, with their places.
      if (std::getenv("ZQ_DEBUG_ROWS")) {
        std::printf("B f%zu:", f);
        for (int c : shape.born[f]) std::printf(" i%d@%ld", c, long(last.people[size_t(c)]->GetX()));
        std::printf("\n");
      }
    }
  }
  g_boxes[key] = layout.boxes;
  shape.name = key;
  g_shapes[key] = shape;
  state.counters["individuals"] = static_cast<double>(shape.gender.size());
}

void BM_AutoArrange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ArrangeAndMeasure(state, "generated " + std::to_string(n), [n](TreeShape& shape) {
    shape = Generate(n);
    return Build(shape);
  });
  const auto smaller = g_ours.find("generated " + std::to_string(n / 10));
  const auto larger = g_ours.find("generated " + std::to_string(n));
  if (smaller != g_ours.end() && larger != g_ours.end() && smaller->second.seconds > 0) {
    const std::string name = "AutoArrange, " + std::to_string(n) + " / " + std::to_string(n / 10) + " individuals";
    benchsupport::AtMost(name.c_str(), larger->second.seconds / smaller->second.seconds, 12);
  }
}

void BM_AutoArrangeFile(benchmark::State& state, const char* file) {
  const std::string path = GedcomDir() + "/" + file;
  ArrangeAndMeasure(state, file, [&path](TreeShape& shape) { return Load(path, shape); });
}

std::string RunDot(const std::string& input) {
  char dir[] = "/tmp/zq-dot-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string in = std::string(dir) + "/tree.dot", out = std::string(dir) + "/tree.plain";
  std::ofstream(in) << input;
  const std::string command = "dot -Tplain -o " + out + " " + in + " 2>/dev/null";
  const int rc = std::system(command.c_str());
  std::stringstream text;
  if (rc == 0) text << std::ifstream(out).rdbuf();
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  return text.str();
}

// dot's figures on each tree: plain, and keeping each family's children in
// their order as our layout must.
std::map<std::string, Figures> g_dot, g_dotOrdered;

void Report(const std::string& key) {
  const Figures& o = g_ours[key];
  const TreeShape& t = g_shapes[key];
  const auto dot = g_dot.find(key);
  const auto ordered = g_dotOrdered.find(key);
  if (dot == g_dot.end() || ordered == g_dotOrdered.end()) {
    std::printf("\n[%s, %zu individuals] AutoArrange %.4f s (dot not run above %zu individuals)\n"
                "  edge crossings %lld, boxes on each other %lld, total edge length %.0f, width %.0f, height %.0f\n\n",
                key.c_str(), t.gender.size(), o.seconds, kDotLimit, o.crossings, o.overlaps, o.length, o.width,
                o.height);
  } else {
    const Figures& d = dot->second;
    const Figures& k = ordered->second;
    std::printf(
        "\n[%s, %zu individuals] AutoArrange %.4f s, dot %.4f s (children in order %.4f s): AutoArrange is %.1fx "
        "faster\n"
        "                       AutoArrange        dot  dot, children in order\n"
        "  edge crossings      %11lld %10lld %10lld\n  boxes on each other %11lld %10lld %10lld\n"
        "  total edge length   %11.0f %10.0f %10.0f\n  width               %11.0f %10.0f %10.0f\n"
        "  height              %11.0f %10.0f %10.0f\n\n",
        key.c_str(), t.gender.size(), o.seconds, d.seconds, k.seconds, d.seconds / std::max(o.seconds, 1e-9),
        o.crossings, d.crossings, k.crossings, o.overlaps, d.overlaps, k.overlaps, o.length, d.length, k.length,
        o.width, d.width, k.width, o.height, d.height, k.height);
    if (key == "generated 10000")
      benchsupport::AtLeast("AutoArrange, 10,000 individuals: dot / ours", d.seconds / std::max(o.seconds, 1e-9), 100);
  }
  std::fflush(stdout);
}

// With `ordered`, dot keeps the order in which each node's out-edges are
// written (ordering=out) and each family's child edges are written in the
// family's order: the constraint our layout works under.
void GraphvizDot(benchmark::State& state, const std::string& key, bool ordered) {
  if (std::system("dot -V >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "FATAL: Graphviz dot is not installed (tools/install-deps.sh installs graphviz)\n");
    std::exit(2);
  }
  const auto found = g_shapes.find(key);
  if (found == g_shapes.end()) {
    state.SkipWithError("AutoArrange did not run on this tree");
    return;
  }
  const TreeShape& t = found->second;
  if (t.gender.size() > kDotLimit) {
    for (auto _ : state) {
    }
    if (ordered) Report(key);
    return;
  }
  const std::vector<std::array<double, 4>>& boxes = g_boxes[key];
  // Our sizes in points (one drawing unit each): each individual as wide and
  // tall as its symbol with its texts, a family line of the minimum width;
  // separations of two margins between neighbours and a parent distance
  // between ranks.
  std::ostringstream dot;
  dot << "digraph tree {\n nodesep=" << 16.0 / 72 << "; ranksep=" << 64.0 / 72 << ";\n";
  if (ordered) dot << " ordering=out;\n";
  dot << " node [shape=box, fixedsize=true, label=\"\"];\n";
  for (size_t i = 0; i < t.gender.size(); ++i) {
    const std::array<double, 4> b = i < boxes.size() ? boxes[i] : std::array<double, 4>{30, 30, 24, 24};
    dot << " i" << i << " [width=" << (b[0] + b[1]) / 72 << ", height=" << (b[2] + b[3]) / 72 << "];\n";
  }
  for (int f = 0; f < t.families; ++f) dot << " f" << f << " [width=" << 60.0 / 72 << ", height=" << 8.0 / 72 << "];\n";
  for (const Edge& e : t.parents) dot << " i" << e.individual << " -> f" << e.family << ";\n";
  if (ordered) {
    for (size_t f = 0; f < t.born.size(); ++f)
      for (int c : t.born[f]) dot << " f" << f << " -> i" << c << ";\n";
  } else {
    for (const Edge& e : t.children) dot << " f" << e.family << " -> i" << e.individual << ";\n";
  }
  dot << "}\n";
  const std::string input = dot.str();
  std::string plain;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    plain = RunDot(input);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
  if (plain.empty()) {
    state.SkipWithError("dot failed");
    if (ordered) Report(key);
    return;
  }
  Layout l;
  l.individuals.resize(t.gender.size());
  l.families.resize(static_cast<size_t>(t.families));
  l.boxes.resize(t.gender.size());
  std::istringstream lines(plain);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name;
    double x = 0, y = 0, w = 0, h = 0;
    words >> kind >> name >> x >> y >> w >> h;
    if (kind != "node" || name.size() < 2) continue;
    const size_t index = std::stoul(name.substr(1));
    // dot's y grows upwards; ours downwards. Inches to points.
    const Point p{x * 72, -y * 72};
    if (name[0] == 'i' && index < l.individuals.size()) {
      l.individuals[index] = p;
      l.boxes[index] = {w * 36, w * 36, h * 36, h * 36};
    }
    if (name[0] == 'f' && index < l.families.size()) l.families[index] = p;
  }
  Figures& f = (ordered ? g_dotOrdered : g_dot)[key];
  f.seconds = total / std::max(runs, 1);
  Measure(t, l, f);
  if (ordered) Report(key);
}

void BM_GraphvizDot(benchmark::State& state) {
  GraphvizDot(state, "generated " + std::to_string(state.range(0)), false);
}
void BM_GraphvizDotFile(benchmark::State& state, const char* file) { GraphvizDot(state, file, false); }
void BM_GraphvizDotOrdered(benchmark::State& state) {
  GraphvizDot(state, "generated " + std::to_string(state.range(0)), true);
}
void BM_GraphvizDotOrderedFile(benchmark::State& state, const char* file) { GraphvizDot(state, file, true); }

const bool g_registered = [] {
  for (const char* file : kFiles) {
    benchmark::RegisterBenchmark((std::string("BM_AutoArrange/") + file).c_str(), BM_AutoArrangeFile, file)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_GraphvizDot/") + file).c_str(), BM_GraphvizDotFile, file)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_GraphvizDotOrdered/") + file).c_str(), BM_GraphvizDotOrderedFile,
                                 file)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const int n : kGenerated) {
    benchmark::RegisterBenchmark("BM_AutoArrange", BM_AutoArrange)->Arg(n)->Iterations(n > 10000 ? 1 : 3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GraphvizDot", BM_GraphvizDot)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GraphvizDotOrdered", BM_GraphvizDotOrdered)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
