// CHashTable against std::unordered_map<std::string, void*> on one million
// UTF-8 keys: inserts (the table copies each key into its arena, the map
// into its nodes) and lookups in shuffled order, for the exact (type 0) and
// ASCII case-blind (type 1) key types, with the key beside the entry or
// inline in it. Destroying a filled container is not timed for either side.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/containers/HashTable.h"

namespace {

constexpr int kKeys = 1000000;

// Two layouts: the key copied into the arena beside the entry and pointed
// to ({hash, next, key, value}), or stored inline behind the value.
struct Entry : HashEntry {
  const char* key;
  void* value;
};
struct InlineEntry {
  HashEntry header;
  void* value;
  // the key's bytes follow
  char* Key() { return reinterpret_cast<char*>(this + 1); }
};
enum Layout { kKeyPointer = 0, kKeyInline = 1 };

void SetUp(CHashTable& table, int32_t type, int64_t layout) {
  table.Init(nullptr, type);
  if (layout == kKeyInline) {
    table.SetInlineKey(sizeof(InlineEntry) - sizeof(HashEntry));
    table.SetEntryLayout(sizeof(InlineEntry), 0);
  } else {
    table.SetEntryLayout(sizeof(Entry), 0);
  }
}

// Names and paths as the program meets them: mixed scripts, some capitals,
// 10 to 40 bytes.
const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    const char* stems[] = {"M\xC3\xBCller", "Jos\xC3\xA9", "\xC5\x81ukasz", "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
                           "\xE7\x94\xB0\xE4\xB8\xAD", "Smith", "O'Brien", "Pictures/Family", "Data.xml", "Nguy\xE1\xBB\x85n"};
    std::mt19937 gen(2024);
    std::vector<std::string> out;
    out.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      std::string k = stems[gen() % 10];
      k += (gen() % 2) ? '/' : ' ';
      k += std::to_string(gen() % 100000);
      k += '-';
      k += std::to_string(i);
      out.push_back(std::move(k));
    }
    return out;
  }();
  return keys;
}

// The same texts in other memory and shuffled, so that lookups compare
// bytes rather than pointers and do not walk the insertion order.
const std::vector<std::string>& LookupKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out(Keys().begin(), Keys().end());
    std::shuffle(out.begin(), out.end(), std::mt19937(99));
    return out;
  }();
  return keys;
}

void FillTable(CHashTable& table, int64_t layout, const std::vector<std::string>& keys) {
  bool added;
  if (layout == kKeyInline) {
    for (const std::string& k : keys) {
      auto* e = reinterpret_cast<InlineEntry*>(table.FindOrAdd(k.c_str(), &added, static_cast<int32_t>(k.size() + 1)));
      if (added) std::memcpy(e->Key(), k.c_str(), k.size() + 1);
      e->value = e;
    }
    return;
  }
  for (const std::string& k : keys) {
    auto* e = static_cast<Entry*>(table.FindOrAdd(k.c_str(), &added));
    if (added) e->key = table.AllocCopyString(k.c_str());
    e->value = e;
  }
}

void BM_Insert_CHashTable(benchmark::State& state) {
  const auto& keys = Keys();
  int32_t type = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    auto* table = new CHashTable();
    SetUp(*table, type, state.range(1));
    FillTable(*table, state.range(1), keys);
    benchmark::DoNotOptimize(table->GetCount());
    state.PauseTiming();
    delete table;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_Insert_UnorderedMap(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    auto* map = new std::unordered_map<std::string, void*>();
    for (const std::string& k : keys) map->emplace(k, map);
    benchmark::DoNotOptimize(map->size());
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_Lookup_CHashTable(benchmark::State& state) {
  CHashTable table;
  SetUp(table, static_cast<int32_t>(state.range(0)), state.range(1));
  FillTable(table, state.range(1), Keys());
  const auto& lookups = LookupKeys();
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& k : lookups) found += table.Lookup(k.c_str()) != nullptr;
    if (found != lookups.size()) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_Lookup_UnorderedMap(benchmark::State& state) {
  std::unordered_map<std::string, void*> map;
  for (const std::string& k : Keys()) map.emplace(k, &map);
  const auto& lookups = LookupKeys();
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& k : lookups) found += map.find(k) != map.end();
    if (found != lookups.size()) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

// Arguments: key type, layout.
BENCHMARK(BM_Insert_CHashTable)
    ->ArgsProduct({{kHashKeyText, kHashKeyTextNoCase}, {kKeyPointer, kKeyInline}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup_CHashTable)
    ->ArgsProduct({{kHashKeyText, kHashKeyTextNoCase}, {kKeyPointer, kKeyInline}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup_UnorderedMap)->Unit(benchmark::kMillisecond);
