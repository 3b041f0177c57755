#pragma once
// A speed target is judged by the time of our run over the time of its
// peer's, both measured in the same process: this reporter prints that
// figure under Google Benchmark's table, a line per pair.

#include <benchmark/benchmark.h>

#include "bench/support/Goal.h"

#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

enum class Clock { kCpu, kReal };

struct Ratio {
  const char* ours;   // a part of our benchmark's name
  const char* peer;   // a part of the peer's
  const char* label;  // what the printed line calls the ratio
  double target;      // at most this
  Clock clock = Clock::kCpu;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios)
      : m_ratios(std::move(ratios)), m_ours(m_ratios.size()), m_peer(m_ratios.size()) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      for (size_t i = 0; i < m_ratios.size(); ++i) {
        const double time = m_ratios[i].clock == Clock::kReal ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        if (name.find(m_ratios[i].ours) != std::string::npos) m_ours[i] = time;
        if (name.find(m_ratios[i].peer) != std::string::npos) m_peer[i] = time;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (size_t i = 0; i < m_ratios.size(); ++i)
      if (m_ours[i] > 0 && m_peer[i] > 0)
        AtMost(m_ratios[i].label, m_ours[i] / m_peer[i], m_ratios[i].target);
  }

 private:
  std::vector<Ratio> m_ratios;
  std::vector<double> m_ours, m_peer;
};

}  // namespace benchsupport
