#include "objects/annotations/HouseholdOutline.h"

#include <algorithm>
#include <cstdint>
#include <list>

namespace {

// Points a file places at opposite edges of the coordinate range differ by
// 33 bits: their products need more than 64.
using Wide = __int128;

Wide Cross(POINT o, POINT a, POINT b) {
  return Wide{int64_t{a.x} - o.x} * (int64_t{b.y} - o.y) - Wide{int64_t{a.y} - o.y} * (int64_t{b.x} - o.x);
}

// A chain that turns only clockwise on the screen (y down): over the top
// from left to right, under the bottom from right to left.
std::vector<POINT> Chain(std::vector<POINT> points, bool leftToRight) {
  std::sort(points.begin(), points.end(), [leftToRight](POINT a, POINT b) {
    if (a.x != b.x) return leftToRight ? a.x < b.x : a.x > b.x;
    return leftToRight ? a.y < b.y : a.y > b.y;
  });
  std::vector<POINT> chain;
  for (POINT p : points) {
    while (chain.size() >= 2 && Cross(chain[chain.size() - 2], chain.back(), p) <= 0) chain.pop_back();
    chain.push_back(p);
  }
  return chain;
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Even-odd test; a point on a vertex counts as inside.
bool InsidePolygon(const std::vector<POINT>& poly, POINT p) {
  for (POINT v : poly)
    if (Same(v, p)) return true;
  bool inside = false;
  const size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const POINT a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      // x of the edge at p.y, compared without division.
      const Wide lhs = Wide{int64_t{p.x} - a.x} * (int64_t{b.y} - a.y);
      const Wide rhs = Wide{int64_t{b.x} - a.x} * (int64_t{p.y} - a.y);
      if ((b.y > a.y) ? lhs < rhs : lhs > rhs) inside = !inside;
    }
  }
  return inside;
}

// Squared distance to the edge's line plus twice the squared overshoot past
// the edge's ends along each axis.
double EdgeDistance(POINT a, POINT b, POINT p) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  double d;
  if (len2 == 0) {
    const double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
    d = px * px + py * py;
  } else {
    const double c = static_cast<double>(Cross(a, b, p));
    d = c * c / len2;
  }
  const double ox = std::max({0.0, static_cast<double>(std::min(a.x, b.x)) - p.x,
                              static_cast<double>(p.x) - std::max(a.x, b.x)});
  const double oy = std::max({0.0, static_cast<double>(std::min(a.y, b.y)) - p.y,
                              static_cast<double>(p.y) - std::max(a.y, b.y)});
  return d + 2 * (ox * ox + oy * oy);
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

struct Obstacle {
  POINT centre;
  std::vector<POINT> corners;
};

}  // namespace

void BuildHouseholdOutline(const std::vector<RECT>& members, const std::vector<RECT>& others,
                           std::vector<POINT>& out) {
  out.clear();
  if (members.empty()) return;
  std::vector<POINT> upper, lower;
  for (const RECT& r : members) {
    upper.push_back({r.left, r.top});
    upper.push_back({r.right, r.top});
    lower.push_back({r.right, r.bottom});
    lower.push_back({r.left, r.bottom});
  }
  std::vector<POINT> hull = Chain(upper, true);
  for (POINT p : Chain(lower, false)) hull.push_back(p);

  std::vector<Obstacle> obstacles;
  for (const RECT& o : others) {
    const POINT corners[4] = {{o.left, o.top}, {o.right, o.top}, {o.right, o.bottom}, {o.left, o.bottom}};
    Obstacle ob;
    ob.centre = {static_cast<int32_t>((static_cast<int64_t>(o.left) + o.right) / 2),
                 static_cast<int32_t>((static_cast<int64_t>(o.top) + o.bottom) / 2)};
    const RECT* over = nullptr;
    for (const RECT& m : members)
      if (Overlap(o, m)) {
        over = &m;
        break;
      }
    for (POINT c : corners)
      if (!over || Contains(*over, c)) ob.corners.push_back(c);
    std::erase_if(ob.corners, [&hull](POINT c) { return !InsidePolygon(hull, c); });
    if (!ob.corners.empty()) obstacles.push_back(std::move(ob));
  }

  // The polygon as a closed ring; each obstacle pulls one corner into the
  // edge nearest to it.
  std::list<POINT> ring(hull.begin(), hull.end());
  for (const Obstacle& ob : obstacles) {
    auto best = ring.end();
    double bestDistance = 0;
    for (auto it = ring.begin(); it != ring.end(); ++it) {
      auto next = std::next(it) == ring.end() ? ring.begin() : std::next(it);
      const double d = EdgeDistance(*it, *next, ob.centre);
      if (best == ring.end() || d <= bestDistance) {
        best = it;
        bestDistance = d;
      }
    }
    auto next = std::next(best) == ring.end() ? ring.begin() : std::next(best);
    POINT far = ob.corners.front();
    double farDistance = -1;
    for (POINT c : ob.corners) {
      const double d = EdgeDistance(*best, *next, c);
      if (d > farDistance) {
        far = c;
        farDistance = d;
      }
    }
    ring.insert(std::next(best), far);
  }
  out.assign(ring.begin(), ring.end());
  out.push_back(out.front());
}
