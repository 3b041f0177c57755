// The Message Log window against a plain wxTextCtrl, side by side in one
// run: N coloured lines are written (ours: to the log's model, which the
// window then follows; the peer: SetDefaultStyle and AppendText per line,
// the way a window without a model writes a log) and the view scrolls to
// the end, all pending drawing work done. Counters: "ratio" (ours / peer,
// at most 1 wanted) and, for 100,000 lines, "growth" (the time for 100,000
// lines over the time for 10,000; about 10 when the cost is linear).
// The goal at 100,000 lines: at most half the peer's time, and under a
// second.
// Needs a display (xvfb-run).

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "bench/support/Goal.h"
#include "controls/EditW.h"
#include "controls/WindowHandle.h"
#include "foundation/services/MessageLog.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

wxFrame* Frame() {
  static wxFrame* frame = [] {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
      std::fprintf(stderr, "no display: run under xvfb-run\n");
      std::exit(1);
    }
    auto* f = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(700, 500));
    f->Show();
    return f;
  }();
  return frame;
}

// Every pending event and GTK's idle work (line layout, scrolling).
void Settle() {
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  for (int rounds = 0; rounds < 1000; ++rounds) {
    bool any = false;
    while (loop.Pending()) {
      loop.Dispatch();
      any = true;
    }
    wxTheApp->ProcessPendingEvents();
    any |= loop.YieldFor(wxEVT_CATEGORY_ALL);
    if (!any && !loop.Pending()) break;
  }
}

std::u16string Line(int i) {
  char text[96];
  std::snprintf(text, sizeof text, "Line %d: reading the family of record %d, nothing unusual\r\n", i, i * 7);
  return Utf8ToU16(text);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Ours(int lines) {
  LogControl log;
  log.SetTrimLimit(0);  // both sides hold every line
  auto* edit = new CEditW(Frame(), wxID_ANY, wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxPoint(0, 0),
                          wxSize(700, 500));
  edit->ShowLog(&log);
  Settle();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < lines; ++i) LogAppendKind(&log, 1 + i % 7, Line(i).c_str());
  Settle();  // the window catches up, scrolled to the end
  const double seconds = Seconds(start);
  if (edit->GetNumberOfLines() < lines) {
    std::fprintf(stderr, "the window shows %d of %d lines\n", edit->GetNumberOfLines(), lines);
    std::exit(1);
  }
  edit->ShowLog(nullptr);
  delete edit;
  return seconds;
}

double Peer(int lines) {
  auto* text = new wxTextCtrl(Frame(), wxID_ANY, wxString(), wxPoint(0, 0), wxSize(700, 500),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
  Settle();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < lines; ++i) {
    const int32_t word = LogColourOfKind(1 + i % 7);
    wxTextAttr attr(ToWxColour(static_cast<uint32_t>(word) & 0xFFFFFF));
    attr.SetFontWeight(word & kLogBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    text->SetDefaultStyle(attr);
    std::u16string line = Line(i);
    line.erase(line.size() - 2, 1);  // the text view breaks at the line feed
    text->AppendText(ToWxString(line));
  }
  text->ShowPosition(text->GetLastPosition());
  Settle();
  const double seconds = Seconds(start);
  delete text;
  return seconds;
}

// The floor any log window over GTK's text view meets: the same text put
// in with one insertion and no colours, then laid out and scrolled to the
// end. What the text view spends laying out every line is in it.
double PlainFloor(int lines) {
  auto* text = new wxTextCtrl(Frame(), wxID_ANY, wxString(), wxPoint(0, 0), wxSize(700, 500),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
  Settle();
  const auto start = std::chrono::steady_clock::now();
  std::u16string all;
  for (int i = 0; i < lines; ++i) {
    std::u16string line = Line(i);
    line.erase(line.size() - 2, 1);
    all += line;
  }
  text->AppendText(ToWxString(all));
  text->ShowPosition(text->GetLastPosition());
  Settle();
  const double seconds = Seconds(start);
  delete text;
  return seconds;
}

std::map<int, double> g_ours;
double g_floorAtLargest = 0, g_peerAtLargest = 0;
double g_ratioAtLargest = 0;

void BM_MessageLogAgainstTextCtrl(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  double ours = 0, peer = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double o = Ours(lines);
    const double p = Peer(lines);
    ours += o;
    peer += p;
    ++n;
    state.SetIterationTime(o);
  }
  state.counters["ours_ms"] = ours / static_cast<double>(n) * 1000;
  state.counters["peer_ms"] = peer / static_cast<double>(n) * 1000;
  state.counters["ratio"] = ours / peer;
  g_ours[lines] = ours / static_cast<double>(n);
  if (lines == 100000 && g_ours.count(10000)) state.counters["growth"] = g_ours[100000] / g_ours[10000];
  if (lines == 100000 && n > 0) {
    g_ratioAtLargest = ours / peer;
    g_peerAtLargest = peer / static_cast<double>(n);
    g_floorAtLargest = PlainFloor(lines);
  }
}
BENCHMARK(BM_MessageLogAgainstTextCtrl)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_ratioAtLargest > 0) {
    benchsupport::AtMost("Message Log / wxTextCtrl, 100,000 lines", g_ratioAtLargest, 0.5);
    benchsupport::AtMost("Message Log, 100,000 lines", g_ours[100000], 1, " s");
    std::printf("floor, one plain insertion of the same 100,000 lines laid out: %.2f s, %.2f of wxTextCtrl's time\n",
                g_floorAtLargest, g_floorAtLargest / g_peerAtLargest);
  }
  benchmark::Shutdown();
  return 0;
}
