// The grid against wxGrid, part 1: building a grid of 100,000 rows x 10
// columns of texts of 6 to 20 characters. Ours takes the UTF-8 texts row by
// row as the program's lists do; wxGrid gets a virtual wxGridTableBase that
// holds the same texts (as wxStrings, which is what its GetValue answers)
// and is attached with SetTable. Both sides start from the same UTF-8 texts
// and end with a grid that can show them; both tear their grid down inside
// the timed loop. The memory each of our rows costs is printed for text rows
// and for callback rows (whose cells come from the owner).
//
// wxGrid is a window: it needs wx started with a display (run under
// xvfb-run when there is none). No window is shown.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "bench/support/WxBench.h"
#include "controls/grid/Grid.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;

// Names, places and dates as the program's lists show them.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    const char* pieces[] = {"Anderson", "Marie", "Lyon", "1887-04-12", "Kowalski", "Farmer", "Ottawa", "Nurse",
                            "Hildegard", "Boston", "Teacher", "Nguyen", "Sao Paulo", "Baker", "1923", "Lisbon"};
    std::mt19937 gen(43);
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(kRows) * kColumns);
    for (int i = 0; i < kRows * kColumns; ++i) {
      const size_t length = 6 + gen() % 15;  // 6 to 20
      std::string text;
      while (text.size() < length) {
        if (!text.empty()) text += ' ';
        text += pieces[gen() % 16];
      }
      text.resize(length);
      if (text.back() == ' ') text.back() = 'x';
      out.push_back(std::move(text));
    }
    return out;
  }();
  return texts;
}

const std::vector<const char*>& TextPointers() {
  static const std::vector<const char*> pointers = [] {
    std::vector<const char*> out;
    for (const std::string& s : Texts()) out.push_back(s.c_str());
    return out;
  }();
  return pointers;
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void FillZq(CGrid& grid) {
  GridEnsureColumns(grid, kColumns);
  const char* const* texts = TextPointers().data();
  for (int r = 0; r < kRows; ++r) grid.AddRowTexts(texts + static_cast<size_t>(r) * kColumns, kColumns, r + 1);
}

// The peer: a virtual table holding the texts, as a program over wxGrid
// would keep them.
class TextTable : public wxGridTableBase {
 public:
  explicit TextTable(const std::vector<std::string>& texts) {
    m_cells.reserve(texts.size());
    for (const std::string& s : texts) m_cells.push_back(wxString::FromUTF8(s.data(), s.size()));
  }
  int GetNumberRows() override { return kRows; }
  int GetNumberCols() override { return kColumns; }
  wxString GetValue(int row, int col) override { return m_cells[static_cast<size_t>(row) * kColumns + col]; }
  void SetValue(int row, int col, const wxString& value) override {
    m_cells[static_cast<size_t>(row) * kColumns + col] = value;
  }
  bool IsEmptyCell(int row, int col) override { return m_cells[static_cast<size_t>(row) * kColumns + col].empty(); }

 private:
  std::vector<wxString> m_cells;
};

wxFrame* Parent() {
  static wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "grid bench");  // never shown
  return frame;
}

void BM_BuildZqGrid(benchmark::State& state) {
  TextPointers();
  for (auto _ : state) {
    CGrid grid;
    FillZq(grid);
    benchmark::DoNotOptimize(grid.GetRowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BuildZqGrid)->Unit(benchmark::kMillisecond);

void BM_BuildWxGrid(benchmark::State& state) {
  Texts();
  wxFrame* parent = Parent();
  for (auto _ : state) {
    auto* grid = new wxGrid(parent, wxID_ANY);
    grid->SetTable(new TextTable(Texts()), true);
    benchmark::DoNotOptimize(grid->GetNumberRows());
    delete grid;
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BuildWxGrid)->Unit(benchmark::kMillisecond);

void BM_MemoryPerRow(benchmark::State& state) {
  TextPointers();
  double textRow = 0, callbackRow = 0, wxRow = 0;
  for (auto _ : state) {
    malloc_trim(0);
    size_t before = HeapInUse();
    {
      CGrid grid;
      FillZq(grid);
      textRow = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / kRows;
    }
    malloc_trim(0);
    before = HeapInUse();
    {
      CGrid grid;
      GridEnsureColumns(grid, kColumns);
      std::vector<uintptr_t> data(kRows);
      for (int r = 0; r < kRows; ++r) data[static_cast<size_t>(r)] = static_cast<uintptr_t>(r + 1);
      const size_t withData = HeapInUse();
      grid.SetCallbackRows(data.data(), kRows);
      callbackRow = (static_cast<double>(HeapInUse()) - static_cast<double>(withData)) / kRows;
    }
    malloc_trim(0);
    before = HeapInUse();
    {
      auto* grid = new wxGrid(Parent(), wxID_ANY);
      grid->SetTable(new TextTable(Texts()), true);
      wxRow = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / kRows;
      delete grid;
    }
  }
  state.counters["text_row_bytes"] = textRow;
  state.counters["callback_row_bytes"] = callbackRow;
  state.counters["wx_row_bytes"] = wxRow;
}
BENCHMARK(BM_MemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// Part 2: the grids as windows. Both show the same 100,000 x 10 texts in a
// shown 1920 x 1080 window (ten columns of 190 pixels, a header, no row
// labels). At 200 random rows each grid is first placed there (not
// timed), then two things are timed until the screen is painted: scrolling
// down by a page, and repainting the whole screenful. The mean and the
// 99th percentile of each are printed as ours / wxGrid.
struct Timings {
  std::vector<double> page, repaint;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

template <class Step>
double TimeMs(Step step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Lets the window system map and expose the windows.
void Pump() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int round = 0; round < 30 && loop; ++round) {
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxMilliSleep(10);
  }
}

std::vector<int> Positions(int pageRows) {
  std::mt19937 gen(7);
  std::vector<int> out;
  for (int i = 0; i < 200; ++i) out.push_back(static_cast<int>(gen() % static_cast<unsigned>(kRows - 3 * pageRows)));
  return out;
}

Timings TimeZqWindow(int& rowHeight) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "ours", wxPoint(0, 0), wxSize(1920, 1080));
  auto* window = new CGridWindow(frame, wxID_ANY, 0, nullptr, wxDefaultPosition, frame->GetClientSize());
  CGrid& grid = window->Grid();
  for (int c = 0; c < kColumns; ++c) {
    GridColumnDesc desc;
    desc.mask = kGridColDescWidth | kGridColDescHeader;
    desc.widthWord = 190;
    desc.header = "Column";
    grid.InsertColumn(-1, &desc);
  }
  const char* const* texts = TextPointers().data();
  for (int r = 0; r < kRows; ++r) grid.AddRowTexts(texts + static_cast<size_t>(r) * kColumns, kColumns, r + 1);
  frame->Show();
  Pump();
  window->UpdateLayout();
  window->Refresh();
  window->Canvas()->Update();
  Pump();
  Timings t;
  const int page = window->PageRows();
  rowHeight = window->RowHeight();
  long paintedRows = 0;
  for (int row : Positions(page)) {
    window->ScrollToRow(row);
    window->Canvas()->Update();
    t.page.push_back(TimeMs([&] {
      window->ScrollToRow(row + page);
      window->Canvas()->Update();
    }));
    t.repaint.push_back(TimeMs([&] {
      window->Refresh();
      window->Canvas()->Update();
    }));
    paintedRows += window->PaintedRowCount();
  }
  std::printf("ours: %d rows a page, %.1f rows painted by each repaint\n", page,
              static_cast<double>(paintedRows) / 200.0);
  frame->Destroy();
  Pump();
  return t;
}

Timings TimeWxWindow(int ourRowHeight) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "wxGrid", wxPoint(0, 0), wxSize(1920, 1080));
  auto* grid = new wxGrid(frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize());
  grid->SetTable(new TextTable(Texts()), true);
  grid->SetRowLabelSize(0);
  // The same rows a screen as ours.
  grid->SetDefaultRowSize(ourRowHeight, true);
  for (int c = 0; c < kColumns; ++c) grid->SetColSize(c, 190);
  frame->Show();
  Pump();
  grid->ForceRefresh();
  grid->Update();
  Pump();
  int unitX = 0, unitY = 0;
  grid->GetScrollPixelsPerUnit(&unitX, &unitY);
  unitY = std::max(unitY, 1);
  const int rowHeight = std::max(grid->GetDefaultRowSize(), 1);
  const int page = grid->GetGridWindow()->GetClientSize().y / rowHeight;
  Timings t;
  long paints = 0;
  grid->GetGridWindow()->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  });
  for (int row : Positions(page)) {
    grid->Scroll(0, row * rowHeight / unitY);
    grid->Update();
    t.page.push_back(TimeMs([&] {
      grid->Scroll(0, (row + page) * rowHeight / unitY);
      grid->Update();
    }));
    t.repaint.push_back(TimeMs([&] {
      grid->ForceRefresh();
      grid->Update();
    }));
  }
  std::printf("wxGrid: %d rows a page, %ld paints of its cells\n", page, paints);
  frame->Destroy();
  Pump();
  return t;
}

void RunWindowComparison() {
  // The windows need a running event loop to be mapped and painted.
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  TextPointers();
  int rowHeight = 0;
  const Timings ours = TimeZqWindow(rowHeight);
  const Timings theirs = TimeWxWindow(rowHeight);
  const auto compare = [](const char* what, double mine, double peer) {
    std::printf("%s: ours %.3f ms, wxGrid %.3f ms\n", what, mine, peer);
    benchsupport::AtMost((std::string(what) + ": ours / wxGrid").c_str(), mine / peer, 1);
  };
  compare("scroll by a page, mean", Mean(ours.page), Mean(theirs.page));
  compare("scroll by a page, p99", Percentile(ours.page, 0.99), Percentile(theirs.page, 0.99));
  compare("repaint a screenful, mean", Mean(ours.repaint), Mean(theirs.repaint));
  compare("repaint a screenful, p99", Percentile(ours.repaint, 0.99), Percentile(theirs.repaint, 0.99));
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      if (name.find("BuildZqGrid") != std::string::npos) m_zq = run.GetAdjustedRealTime();
      if (name.find("BuildWxGrid") != std::string::npos) m_wx = run.GetAdjustedRealTime();
      for (const char* key : {"text_row_bytes", "callback_row_bytes", "wx_row_bytes"}) {
        auto found = run.counters.find(key);
        if (found != run.counters.end()) m_memory.emplace_back(key, found->second.value);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (m_zq > 0 && m_wx > 0)
      benchsupport::AtMost("grid build 100,000 x 10: ours / wxGrid", m_zq / m_wx, 1);
    for (const auto& [key, value] : m_memory) std::printf("memory per row, %s = %.1f\n", key.c_str(), value);
  }

 private:
  double m_zq = 0, m_wx = 0;
  std::vector<std::pair<std::string, double>> m_memory;
};

}  // namespace

int main(int argc, char** argv) {
  benchsupport::WxBench bench(argc, argv);
  if (!bench.IsOk()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  RunWindowComparison();
  Parent()->Destroy();
  return 0;
}
