// Sorting and searching the grid, against a plain std::stable_sort in the
// same run. 100,000 rows with a date column (keys from the owner: the
// date's sort value) and a text column (keys from the locale's collation).
// Ours sorts through the grid: notifications, keys made per row into the
// sort's arena, the stable sort of row pointers, the new order put in place.
// The peer makes the very same keys for the same rows and sorts them with
// std::stable_sort and the same comparison. Before each timed sort the rows
// are put back into a random order (untimed), so every sort starts from the
// same shuffle. The search walks every cell of the grid for a text that is
// in the last row only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

constexpr int kRows = 100000;
enum : int32_t { kDateColumn = 0, kTextColumn = 1, kShuffleColumn = 2 };

struct Data {
  std::vector<DateValue> dates;
  std::vector<std::string> dateTexts, names, shuffle;
  std::vector<int> shuffled;  // the rows in the order of their shuffle keys
};

const Data& TheData() {
  static const Data data = [] {
    Data d;
    std::mt19937 gen(45);
    const char* first[] = {"Émile", "anna", "Zoë", "Ørjan", "Marie", "björn", "Çelik", "O'Neil", "de la Cruz", "Łukasz"};
    const char* last[] = {"Andersson", "Kowalski", "Nguyen", "Müller", "smith", "Ødegaard", "van Dijk", "García"};
    for (int i = 0; i < kRows; ++i) {
      DateValue date;
      if (gen() % 10) {
        date.flags = DateValue::kFullDate;
        date.year = 1600 + static_cast<int32_t>(gen() % 420);
        date.month = 1 + static_cast<int32_t>(gen() % 12);
        date.day = 1 + static_cast<int32_t>(gen() % 28);
      }
      d.dates.push_back(date);
      d.dateTexts.push_back(date.IsEmpty() ? std::string()
                                           : std::to_string(date.day) + "." + std::to_string(date.month) + "." +
                                                 std::to_string(date.year));
      d.names.push_back(std::string(first[gen() % 10]) + " " + last[gen() % 8] + " " + std::to_string(gen() % 1000));
      char key[16];
      std::snprintf(key, sizeof key, "%010u", static_cast<unsigned>(gen()));
      d.shuffle.push_back(key);
    }
    d.names.back() = "Needle in the haystack";
    for (int i = 0; i < kRows; ++i) d.shuffled.push_back(i);
    std::stable_sort(d.shuffled.begin(), d.shuffled.end(), [&](int a, int b) { return d.shuffle[a] < d.shuffle[b]; });
    return d;
  }();
  return data;
}

// The owner: a date column's keys are the dates' sort values.
class DateOwner final : public CGridCallback {
 public:
  intptr_t OnNotify(GridNotify& n) override { return n.result; }
  void GetCellData(int32_t code, GridCellContext& cell) override {
    if (code == kGridCellDataSortKey) GridDateSortKey(TheData().dates[cell.row->data], cell.text);
  }
};

struct BenchGrid {
  CGrid grid;
  DateOwner owner;
  BenchGrid() {
    grid.SetCallback(&owner);
    GridEnsureColumns(grid, 3);
    const Data& d = TheData();
    for (int i = 0; i < kRows; ++i) {
      const char* texts[] = {d.dateTexts[i].c_str(), d.names[i].c_str(), d.shuffle[i].c_str(), nullptr};
      GridAddRowTexts(grid, texts, static_cast<uintptr_t>(i));
    }
    GridColumnDesc desc;
    desc.mask = kGridColDescFlags;
    desc.flagsMask = kGridColSortKeyMask;
    desc.flagsValue = kGridSortKeyCallback;
    grid.SetColumn(kDateColumn, &desc);
    desc.flagsValue = kGridSortKeyLocale;
    grid.SetColumn(kTextColumn, &desc);
    desc.flagsValue = kGridSortKeyStored;
    grid.SetColumn(kShuffleColumn, &desc);
  }
  ~BenchGrid() { grid.SetCallback(nullptr); }
};

BenchGrid& Grid() {
  static BenchGrid* grid = new BenchGrid;
  return *grid;
}

// The peer: the same keys for the same rows, std::stable_sort, the same
// comparison.
struct PeerItem {
  uintptr_t data;
  GridSortKey key;
};

void PeerSort(int32_t column, std::vector<uint8_t>& arena, std::vector<PeerItem>& items, std::vector<uintptr_t>& order) {
  const Data& d = TheData();
  arena.clear();
  items.clear();
  order.clear();
  std::vector<size_t> offsets;
  std::vector<uintptr_t> empty;
  std::u16string wide;
  TextBuffer key;
  std::vector<uint8_t> bytes;
  // From the order every timed grid sort starts from.
  for (int i : d.shuffled) {
    size_t length = 0;
    if (column == kDateColumn) {
      GridDateSortKey(d.dates[i], key);
      length = static_cast<size_t>(key.GetLength());
      if (length) arena.insert(arena.end(), key.GetChars(), key.GetChars() + length);
    } else {
      wide = Utf8ToU16(d.names[i]);
      const int32_t size = MakeSortKeyW(nullptr, 0, wide.c_str());
      if (size > 1) {
        bytes.resize(static_cast<size_t>(size));
        MakeSortKeyW(bytes.data(), size, wide.c_str());
        arena.insert(arena.end(), bytes.begin(), bytes.end() - 1);
        length = static_cast<size_t>(size - 1);
      }
    }
    if (!length) {
      empty.push_back(static_cast<uintptr_t>(i));
      continue;
    }
    offsets.push_back(arena.size() - length);
    items.push_back(PeerItem{static_cast<uintptr_t>(i), GridSortKey{nullptr, static_cast<int32_t>(length), false}});
  }
  for (size_t i = 0; i < items.size(); ++i) items[i].key.data = arena.data() + offsets[i];
  std::stable_sort(items.begin(), items.end(), [](const PeerItem& a, const PeerItem& b) {
    GridSortRecord record;
    record.key1 = a.key;
    record.key2 = b.key;
    return GridDefaultCompare(a.data, b.data, record) < 0;
  });
  for (const PeerItem& item : items) order.push_back(item.data);
  order.insert(order.end(), empty.begin(), empty.end());
}

void SortThroughGrid(benchmark::State& state, int32_t column) {
  BenchGrid& g = Grid();
  for (auto _ : state) {
    state.PauseTiming();
    g.grid.Sort(kShuffleColumn, 1);
    state.ResumeTiming();
    g.grid.Sort(column, 1);
    benchmark::DoNotOptimize(g.grid.GetRowData(0));
  }
}

void SortWithStableSort(benchmark::State& state, int32_t column) {
  std::vector<uint8_t> arena;
  std::vector<PeerItem> items;
  std::vector<uintptr_t> order;
  for (auto _ : state) {
    PeerSort(column, arena, items, order);
    benchmark::DoNotOptimize(order.data());
  }
  // Both sides give the same order.
  BenchGrid& g = Grid();
  g.grid.Sort(kShuffleColumn, 1);
  g.grid.Sort(column, 1);
  for (int i = 0; i < kRows; ++i) {
    if (g.grid.GetRowData(i) != order[static_cast<size_t>(i)]) {
      state.SkipWithError("the grid's order differs from the peer's");
      break;
    }
  }
}

void BM_GridSortByDate(benchmark::State& state) { SortThroughGrid(state, kDateColumn); }
void BM_StableSortByDate(benchmark::State& state) { SortWithStableSort(state, kDateColumn); }
void BM_GridSortByText(benchmark::State& state) { SortThroughGrid(state, kTextColumn); }
void BM_StableSortByText(benchmark::State& state) { SortWithStableSort(state, kTextColumn); }
BENCHMARK(BM_GridSortByDate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StableSortByDate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GridSortByText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StableSortByText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A search of every cell (300,000) for a text in the last row only; the
// peer upper-cases and searches the same texts in a plain loop.
void BM_GridSearchAcross(benchmark::State& state) {
  BenchGrid& g = Grid();
  g.grid.Sort(kShuffleColumn, 1);
  g.grid.SetCurrent(0, 0);
  for (auto _ : state) {
    GridSearch search;
    search.column = -1;
    search.startRow = 0;
    search.startPosition = 0;
    search.find = u"needle";
    const int32_t found = g.grid.FindReplace(search);
    if (found != 1) state.SkipWithError("the needle was not found");
    benchmark::DoNotOptimize(found);
  }
}

void BM_PlainSearchAcross(benchmark::State& state) {
  const Data& d = TheData();
  std::vector<std::u16string> cells;
  for (int i = 0; i < kRows; ++i)
    for (const std::string* text : {&d.dateTexts[i], &d.names[i], &d.shuffle[i]}) cells.push_back(Utf8ToU16(*text));
  const std::u16string wanted = u"NEEDLE";
  for (auto _ : state) {
    int found = 0;
    std::u16string upper;
    for (const std::u16string& cell : cells) {
      upper = cell;
      if (!upper.empty()) UpperCaseW(upper.data(), static_cast<int32_t>(upper.size()) + 1, upper.c_str());
      if (upper.find(wanted) != std::u16string::npos) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_GridSearchAcross)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSearchAcross)->Unit(benchmark::kMillisecond)->UseRealTime();

class SortRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      m_times.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto time = [&](const char* part) {
      for (const auto& [name, value] : m_times)
        if (name.find(part) != std::string::npos) return value;
      return 0.0;
    };
    const std::pair<const char*, const char*> pairs[] = {{"BM_GridSortByDate", "BM_StableSortByDate"},
                                                         {"BM_GridSortByText", "BM_StableSortByText"},
                                                         {"BM_GridSearchAcross", "BM_PlainSearchAcross"}};
    for (const auto& [ours, peer] : pairs) {
      const double a = time(ours), b = time(peer);
      if (a > 0 && b > 0) std::printf("%s / %s = %.2f\n", ours, peer, a / b);
    }
  }

 private:
  std::vector<std::pair<std::string, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SortRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
