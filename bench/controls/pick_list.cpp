// Opening the list of a place picker in a document of 20,000 places, against
// sorting the same names alone in the same run. Ours fills the list as the
// first drop-down does: every place's name and second text read from the
// document, the repeated names told apart, the rows added to the list's
// grid and sorted by the locale's collation, the command rows added. The
// peer takes the 20,000 names already in hand (UTF-16), makes the same
// collation keys and sorts them with std::stable_sort and the grid's own
// comparison. Target: ours at most 2x the peer.
//
// The control is a window: wx must start with a display (run under
// xvfb-run when there is none). No window is shown.

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "bench/support/WxBench.h"
#include "controls/PickControl.h"
#include "controls/grid/Grid.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"

namespace {

constexpr int kPlaces = 20000;

struct Fixture {
  std::unique_ptr<CGlobal> doc;
  std::vector<std::u16string> names;
  wxFrame* frame = nullptr;
  CPickControl* picker = nullptr;
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    InstallDocumentModel();
    f->doc = std::make_unique<CGlobal>();
    std::mt19937 gen(47);
    const char* stems[] = {"Saint-", "Bad ", "Nieder", "Ober", "San ", "Port ", "New ", "\xC3\x89glise-", "",
                           "Sankt "};
    const char* roots[] = {"bourg", "Lyon", "M\xC3\xBCnchen", "Wald", "Pedro", "Hafen", "Haven", "Z\xC3\xBCrich",
                           "Krak\xC3\xB3w", "Orlea"};
    CPlace* first = nullptr;
    for (int i = 0; i < kPlaces; ++i) {
      auto* place = new CPlace;
      // Appended, not "P" + std::string: GCC 12 at -O3 warns falsely on that (-Wrestrict).
      const std::string id = std::string("P").append(std::to_string(i + 1));
      place->SetIdText(id.c_str());
      f->doc->AddToLists(place);
      // Some names repeat, as real documents' do.
      const std::string name = std::string(stems[gen() % 10]) + roots[gen() % 10] + " " + std::to_string(gen() % 5000);
      place->SetPropertyTextMarked(Props::Place::kName, name.c_str());
      if (i % 3 == 0) place->SetPropertyTextMarked(Props::Place::kCity, "Region");
      f->names.push_back(Utf8ToU16(name));
      if (!first) first = place;
    }
    auto* person = new CIndividual;
    person->SetIdText("I1");
    f->doc->AddToLists(person);
    PropertyValue value;
    value.SetObject(first);
    person->SetProperty(Props::Individual::kBirthPlace, value, 0);
    f->frame = new wxFrame(nullptr, wxID_ANY, "bench");
    f->picker = static_cast<CPickControl*>(CreatePickControl(f->frame, 100, CBS_DROPDOWN));
    f->picker->BindProperty(person, Props::Individual::kBirthPlace);
    return f;
  }();
  return *fixture;
}

void BM_PlacePickerListOpens(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    f.picker->MarkListUnfilled();
    f.picker->FillOnDropDown(false);
    benchmark::DoNotOptimize(f.picker->GetCount());
  }
  if (f.picker->GetCount() < kPlaces) state.SkipWithError("the list lacks places");
}

struct PeerItem {
  uintptr_t data;
  GridSortKey key;
};

void BM_SortTheNamesAlone(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::vector<uint8_t> arena;
  std::vector<PeerItem> items;
  std::vector<size_t> offsets;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    arena.clear();
    items.clear();
    offsets.clear();
    for (size_t i = 0; i < f.names.size(); ++i) {
      const int32_t size = MakeSortKeyW(nullptr, 0, f.names[i].c_str());
      size_t length = 0;
      if (size > 1) {
        bytes.resize(static_cast<size_t>(size));
        MakeSortKeyW(bytes.data(), size, f.names[i].c_str());
        arena.insert(arena.end(), bytes.begin(), bytes.end() - 1);
        length = static_cast<size_t>(size - 1);
      }
      offsets.push_back(arena.size() - length);
      items.push_back(PeerItem{i, GridSortKey{nullptr, static_cast<int32_t>(length), false}});
    }
    for (size_t i = 0; i < items.size(); ++i) items[i].key.data = arena.data() + offsets[i];
    std::stable_sort(items.begin(), items.end(), [](const PeerItem& a, const PeerItem& b) {
      GridSortRecord record;
      record.key1 = a.key;
      record.key2 = b.key;
      return GridDefaultCompare(a.data, b.data, record) < 0;
    });
    benchmark::DoNotOptimize(items.data());
  }
}

BENCHMARK(BM_PlacePickerListOpens)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SortTheNamesAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::WxBench bench(argc, argv);
  if (!bench.IsOk()) return 1;
  benchsupport::RatioReporter reporter({{"PlacePickerListOpens", "SortTheNamesAlone", "place picker list of 20,000 / sorting the names alone", 2, benchsupport::Clock::kReal}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Fixture& f = TheFixture();
  f.frame->Destroy();
  return 0;
}
