#pragma once
// One way for every bench to state a figure beside the goal it is held to,
// so that a reader of a long run (and tools/bench.sh, which gathers these
// lines into its closing table) sees at once what was met and what missed.
// Each figure is one line of its own:
//
//   [figure] <name> = <value><unit> | goal: at most <goal><unit> | met
//   [figure] <name> = <value><unit> | goal: at least <goal><unit> | MISSED
//
// A name holds neither " = " nor " | ".

#include <cmath>
#include <cstdio>

namespace benchsupport {

enum class Bound { kAtMost, kAtLeast };

// Prints the figure's line and says whether the goal is met. A figure that
// is not a number (a side did not run) is printed as missed.
inline bool ReportFigure(const char* name, double value, Bound bound, double goal, const char* unit = "") {
  const bool met = std::isfinite(value) && (bound == Bound::kAtMost ? value <= goal : value >= goal);
  // Three significant digits, but no exponent for counts such as bytes.
  const char* format = std::fabs(value) >= 1000 ? "[figure] %s = %.0f%s | goal: %s %g%s | %s\n"
                                                : "[figure] %s = %.3g%s | goal: %s %g%s | %s\n";
  std::printf(format, name, value, unit, bound == Bound::kAtMost ? "at most" : "at least", goal, unit,
              met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

inline bool AtMost(const char* name, double value, double goal, const char* unit = "") {
  return ReportFigure(name, value, Bound::kAtMost, goal, unit);
}

inline bool AtLeast(const char* name, double value, double goal, const char* unit = "") {
  return ReportFigure(name, value, Bound::kAtLeast, goal, unit);
}

}  // namespace benchsupport
