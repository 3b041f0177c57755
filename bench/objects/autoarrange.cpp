// AutoArrange beside Graphviz's dot on generated family trees of 1,000 and
// 10,000 individuals (generations, remarriages, spouses marrying in). dot
// gets the individuals and families as nodes and the pedigree links as
// edges, with our symbol sizes and separations; both layouts are then
// measured by one routine: edge crossings (straight segments between node
// centres), total edge length and width. The time ratio and the figures are
// printed after each size. dot is required: without it the benchmark fails.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/Global.h"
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
  std::vector<int> gender;
  std::vector<std::string> names;
  int families = 0;
  std::vector<Edge> parents, children;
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
};
struct Figures {
  double seconds = 0;
  long long crossings = 0;
  double length = 0;
  double width = 0;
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
      if (Cross(s.a, s.b, o.a, o.b)) ++out.crossings;
    }
  }
  double lo = 1e300, hi = -1e300;
  for (const std::vector<Point>* nodes : {&l.individuals, &l.families})
    for (const Point& p : *nodes) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
  out.width = hi - lo;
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

Layout OurLayout(const Built& b) {
  Layout l;
  for (CIndividual* p : b.people) l.individuals.push_back({double(p->GetX()), double(p->GetY())});
  for (CFamily* f : b.families) l.families.push_back({(f->GetLeftEnd() + f->GetRightEnd()) / 2.0, double(f->GetY())});
  return l;
}

std::map<int, Figures> g_ours, g_dot;

void BM_AutoArrange(benchmark::State& state) {
  InstallDocumentModel();
  SetArrangeMeasurer(Measurer);
  const TreeShape t = Generate(static_cast<int>(state.range(0)));
  double total = 0;
  int runs = 0;
  Built last;
  for (auto _ : state) {
    state.PauseTiming();
    Built b = Build(t);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    AutoArrangePage(*b.doc, 0, kArrangeSideBySide);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    state.PauseTiming();
    last = std::move(b);
    state.ResumeTiming();
  }
  Figures& f = g_ours[static_cast<int>(state.range(0))];
  f.seconds = total / std::max(runs, 1);
  Measure(t, OurLayout(last), f);
  state.counters["individuals"] = static_cast<double>(t.gender.size());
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

void BM_GraphvizDot(benchmark::State& state) {
  if (std::system("dot -V >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "FATAL: Graphviz dot is not installed (tools/install-deps.sh installs graphviz)\n");
    std::exit(2);
  }
  const int n = static_cast<int>(state.range(0));
  const TreeShape t = Generate(n);
  // Our sizes in points (one drawing unit each): a symbol of half-size 8 with
  // its name below, a family line of the minimum width; separations of two
  // margins between neighbours and a parent distance between ranks.
  std::ostringstream dot;
  dot << "digraph tree {\n nodesep=" << 16.0 / 72 << "; ranksep=" << 64.0 / 72 << ";\n";
  dot << " node [shape=box, fixedsize=true, label=\"\"];\n";
  for (size_t i = 0; i < t.gender.size(); ++i) dot << " i" << i << " [width=" << 60.0 / 72 << ", height=" << 48.0 / 72 << "];\n";
  for (int f = 0; f < t.families; ++f) dot << " f" << f << " [width=" << 60.0 / 72 << ", height=" << 8.0 / 72 << "];\n";
  for (const Edge& e : t.parents) dot << " i" << e.individual << " -> f" << e.family << ";\n";
  for (const Edge& e : t.children) dot << " f" << e.family << " -> i" << e.individual << ";\n";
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
    return;
  }
  Layout l;
  l.individuals.resize(t.gender.size());
  l.families.resize(static_cast<size_t>(t.families));
  std::istringstream lines(plain);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name;
    double x = 0, y = 0;
    words >> kind >> name >> x >> y;
    if (kind != "node" || name.size() < 2) continue;
    const size_t index = std::stoul(name.substr(1));
    // dot's y grows upwards; ours downwards. Inches to points.
    const Point p{x * 72, -y * 72};
    if (name[0] == 'i' && index < l.individuals.size()) l.individuals[index] = p;
    if (name[0] == 'f' && index < l.families.size()) l.families[index] = p;
  }
  Figures& f = g_dot[n];
  f.seconds = total / std::max(runs, 1);
  Measure(t, l, f);
  const Figures& o = g_ours[n];
  std::printf(
      "\n[%d individuals] AutoArrange %.4f s, dot %.4f s: AutoArrange is %.1fx faster (target >= 10x)\n"
      "  edge crossings: AutoArrange %lld, dot %lld\n  total edge length: AutoArrange %.0f, dot %.0f\n"
      "  width: AutoArrange %.0f, dot %.0f\n\n",
      n, o.seconds, f.seconds, f.seconds / std::max(o.seconds, 1e-9), o.crossings, f.crossings, o.length, f.length,
      o.width, f.width);
  std::fflush(stdout);
}

BENCHMARK(BM_AutoArrange)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphvizDot)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoArrange)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphvizDot)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
