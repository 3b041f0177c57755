#pragma once
// One step of a large benchmark measured once: its time on the clock, the
// processor time of the thread that ran it (what a shared machine does not
// inflate) and the peak resident size of the process during it, less the
// resident size before it (the peak is reset before the step through
// /proc/self/clear_refs, after what earlier steps freed is given back).

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace benchsupport {

// "VmRSS" or "VmHWM" of the process, in bytes.
inline int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
  return 0;
}

inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Step {
  double seconds = 0;
  double cpuSeconds = 0;
  int64_t peakBytes = 0;  // above the resident size before the step
};

template <typename Work>
Step Measure(Work&& work) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const int64_t before = StatusBytes("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  work();
  Step step;
  step.cpuSeconds = ThreadCpuSeconds() - cpuStart;
  step.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  step.peakBytes = StatusBytes("VmHWM") - before;
  return step;
}

}  // namespace benchsupport
