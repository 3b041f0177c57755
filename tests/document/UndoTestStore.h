#pragma once
// A small document for the undo tests: a store that owns a list of
// records, a view that counts what it is told, and a record kind that
// counts its living instances.

#include <cstring>

#include "document/editing/ObjectStore.h"
#include "document/values/PropertyValue.h"
#include "tests/document/DocumentTestKinds.h"

namespace testkinds {

class Counted : public Record<222> {
 public:
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};

inline PropertyValue Text(const char* text) {
  PropertyValue v;
  v.SetText(text);
  return v;
}

class UndoTestStore : public IObjectStore {
 public:
  PtrArray objects;
  int commits = 0;
  int afterChanges = 0;
  int contentChanges = 0;
  int staleMarks = 0;

  ~UndoTestStore() override {
    for (void* item : objects) delete static_cast<IRuntimeObject*>(item);
  }
  Counted* Add(const char* name) {
    auto* record = new Counted;
    record->SetName(name);
    objects.Add(record);
    return record;
  }
  void GatherAll(PtrArray& out) override { out.Append(objects); }
  void AddList(const PtrArray& list) override { objects.Append(list); }
  void RemoveList(const PtrArray& list) override { RemoveObjects(list); }
  void AfterChange() override { ++afterChanges; }
  void MarkReferencesStale() override { ++staleMarks; }
  void ContentChanged(bool) override { ++contentChanges; }
  void HistoryCommitted() override { ++commits; }

 private:
  void RemoveObjects(const PtrArray& list) {
    for (void* item : list) objects.Remove(item);
  }
};

class UndoTestView : public IUndoView {
 public:
  int selections = 0;
  int removals = 0;
  void SelectAndShow(const PtrArray&) override { ++selections; }
  void ObjectsRemoved(const PtrArray&) override { ++removals; }
};

}  // namespace testkinds
