#pragma once
// The start of a benchmark of windows: Google Benchmark takes its own
// arguments, then wx starts as a GUI application, so that GTK and its
// windows start too (a bare initializer would start wx without them).
// Without a display it says how to run the benchmark instead. The
// benchmark library is shut down before wx.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <optional>

namespace benchsupport {

class WxBench {
 public:
  WxBench(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    m_wx.emplace(argc, argv);
    if (!m_wx->IsOk()) std::fprintf(stderr, "wx could not start (no display?): run under xvfb-run\n");
  }
  ~WxBench() { benchmark::Shutdown(); }
  WxBench(const WxBench&) = delete;
  WxBench& operator=(const WxBench&) = delete;

  bool IsOk() const { return m_wx->IsOk(); }

 private:
  std::optional<wxInitializer> m_wx;
};

}  // namespace benchsupport
