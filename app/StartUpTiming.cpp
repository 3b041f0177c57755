/*
 * Measures the program's start on one steady clock and writes each phase to standard error, ending
 * with the first paint. StartUpTimingBegin must run first: it sets the zero and reads both
 * switches. After the first paint no more marks are printed.
 */
#include "app/StartUpTiming.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  Clock::time_point zero = Clock::now();
  bool report = false;
  bool exitAfterPaint = false;
  bool painted = false;
  double last = 0;
};

Timing& State() {
  static Timing timing;
  return timing;
}

}  // namespace

void StartUpTimingBegin() {
  Timing& timing = State();
  timing.zero = Clock::now();
  timing.exitAfterPaint = std::getenv("ZARQUEL_EXIT_AFTER_FIRST_PAINT") != nullptr;
  // Ending after the paint switches the report on too, since NoteStartUpPaint returns early
  // without it.
  timing.report = timing.exitAfterPaint || std::getenv("ZARQUEL_STARTUP_TIMING") != nullptr;
}

double StartUpMilliseconds() {
  return std::chrono::duration<double, std::milli>(Clock::now() - State().zero).count();
}

void MarkStartUp(const char* phase) {
  Timing& timing = State();
  if (!timing.report || timing.painted) return;
  const double now = StartUpMilliseconds();
  // The second figure is the time since the previous mark: 150 ms after a mark at 120 ms prints
  // +30.0.
  std::fprintf(stderr, "start-up %8.1f ms  %+8.1f ms  %s\n", now, now - timing.last, phase);
  timing.last = now;
}

void NoteStartUpPaint(bool diagram) {
  Timing& timing = State();
  if (!timing.report || timing.painted) return;
  MarkStartUp(diagram ? "first paint of the diagram" : "first paint of the main window");
  timing.painted = true;
  if (!timing.exitAfterPaint) return;
  std::fprintf(stderr, "start-up to first paint: %.1f ms\n", StartUpMilliseconds());
  std::fflush(stderr);
  // Nothing of the run is kept: the benchmark times the start alone.
  _exit(0);
}
