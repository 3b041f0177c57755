// One property change with its undo transaction on a generated document of
// 10,000 objects, beside writing that document's archive in the memory form
// (the writer of the document file compares with a save later). The
// transaction is told which object it changes, so its close images that
// object only; the full-scan close is measured too, to show what telling
// saves.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/base/RuntimeObject.h"
#include "document/editing/ObjectStore.h"
#include "document/editing/UndoHistory.h"
#include "foundation/text/PackedText.h"

namespace {

constexpr int kObjects = 10000;

// A record with a name, a description and an ID, as the document's records
// and people carry them.
class Person final : public CDataRecord {
 public:
  int32_t GetTypeCode() const override { return 222; }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override {
    if (id == kPropName) {
      SetItem(GetTextProperties(), 0, value.ToText().GetOrEmpty());
      return 0;
    }
    return CDataRecord::SetProperty(id, value, flags);
  }
};

class Store final : public IObjectStore {
 public:
  PtrArray objects;
  Store() {
    for (int i = 0; i < kObjects; ++i) {
      auto* p = new Person;
      const std::string id = "ind" + std::to_string(10000 + i);
      p->SetIdText(id.c_str());
      SetItem(p->GetTextProperties(), 0, ("Person number " + std::to_string(i)).c_str());
      SetItem(p->GetTextProperties(), 1, "Born in a small town by the sea, moved to the city in later years.");
      objects.Add(p);
    }
  }
  ~Store() override {
    for (void* item : objects) delete static_cast<IRuntimeObject*>(item);
  }
  void GatherAll(PtrArray& out) override { out.Append(objects); }
  void AddList(const PtrArray& list) override { objects.Append(list); }
  void RemoveList(const PtrArray& list) override {
    for (void* item : list) objects.Remove(item);
  }
  void AfterChange() override {}
};

Store& TheStore() {
  static Store store;
  return store;
}

void BM_WriteDocumentMemoryForm(benchmark::State& state) {
  Store& store = TheStore();
  for (auto _ : state) {
    CObjectArchive archive;
    archive.SetMode(kArchiveModeWriteMemory);
    archive.TransferObjectArray(store.objects);
    benchmark::DoNotOptimize(archive.GetSize());
  }
}
BENCHMARK(BM_WriteDocumentMemoryForm)->Unit(benchmark::kMicrosecond);

void ChangeTransactions(benchmark::State& state, bool fullScan) {
  Store& store = TheStore();
  UndoHistory history;
  history.SetOwner(&store);
  history.SetFullScan(fullScan);
  // The first transaction images every object once, as opening the
  // document's first edit does; it is not what one change costs.
  history.BeginTransaction(u"Open", 0);
  history.EndTransaction(nullptr);
  PropertyValue value;
  // Every change is a real one, also in the later runs over the same store.
  static uint32_t serial = 0;
  char name[32];
  for (auto _ : state) {
    auto* person = static_cast<IRuntimeObject*>(store.objects.GetAt(static_cast<int32_t>(serial % kObjects)));
    std::snprintf(name, sizeof name, "Renamed %u", ++serial);
    value.SetText(name);
    history.BeginTransaction(u"Rename", 0);
    SetPropertyUndoable(*person, kPropName, value);
    history.EndTransaction(nullptr);
  }
  state.counters["steps"] = history.GetStepCount();
}

void BM_PropertyChangeTransaction(benchmark::State& state) { ChangeTransactions(state, false); }
BENCHMARK(BM_PropertyChangeTransaction)->Unit(benchmark::kMicrosecond);

void BM_PropertyChangeTransactionFullScan(benchmark::State& state) { ChangeTransactions(state, true); }
BENCHMARK(BM_PropertyChangeTransactionFullScan)->Unit(benchmark::kMicrosecond);

}  // namespace
