/*
 * Gives the document tests light objects whose type code, mergeability and ID prefix are fixed by
 * the class, and a lookup to find them in. The records answer their name out of the packed text
 * properties and pass other property numbers to their base class. MakeKind builds some of them by
 * type code. FakeDocument searches a plain list by type and ID, and ScopedActiveDocument makes a
 * lookup the active one for the length of a scope.
 */
#pragma once
// Small concrete kinds over the object base classes for the document tests,
// and a fake document that finds objects by ID.

#include <cstring>

#include "document/base/DocumentServices.h"
#include "document/base/RuntimeObject.h"
#include "foundation/text/PackedText.h"

namespace testkinds {

// A record whose name is text property 0 (property 3).
template <int32_t Type, bool Mergeable = false>
class Record : public CDataRecord {
 public:
  int32_t GetTypeCode() const override { return Type; }
  bool IsMergeable() const override { return Mergeable; }
  const char* GetIdPrefix() const override { return "rec"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override {
    if (id == kPropName) {
      value.SetTextItem(GetTextProperties(), 0);
      return kPropOk;
    }
    return CDataRecord::GetProperty(id, value, flags);
  }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override {
    if (id == kPropName) {
      SetItem(GetTextProperties(), 0, value.ToText().GetOrEmpty());
      return kPropOk;
    }
    return CDataRecord::SetProperty(id, value, flags);
  }
};

using Picture = Record<210>;
using Contact = Record<222, true>;
using Source = Record<219>;

// A hierarchical record with two own text properties: 3 name, 40 country.
class Place : public CHierarchicalRecord {
 public:
  int32_t GetTypeCode() const override { return 217; }
  bool IsMergeable() const override { return true; }
  const char* GetIdPrefix() const override { return "pl"; }
  uint32_t GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags) override {
    if (id == kPropName || id == 40) {
      // Item 0 holds the name and item 1 property 40. SetProperty uses the same mapping, and the
      // two must change together or a value is read back from the wrong item.
      value.SetTextItem(GetTextProperties(), id == kPropName ? 0 : 1);
      return kPropOk;
    }
    return CHierarchicalRecord::GetOwnProperty(id, value, flags);
  }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override {
    if (id == kPropName || id == 40) {
      SetItem(GetTextProperties(), id == kPropName ? 0 : 1, value.ToText().GetOrEmpty());
      return kPropOk;
    }
    return CHierarchicalRecord::SetProperty(id, value, flags);
  }
};

// A kind that numbers no IDs.
class Unnumbered : public CZarqObject {
 public:
  int32_t GetTypeCode() const override { return 202; }
  bool IsUnnumbered() const override { return true; }
};

// A plain runtime object (not a document object).
class Plain : public IRuntimeObject {
 public:
  int32_t GetTypeCode() const override { return 273; }
};

inline IArchiveObject* MakeKind(int32_t type) {
  switch (type) {
    case 210: return new Picture;
    case 222: return new Contact;
    case 219: return new Source;
    case 217: return new Place;
    default: return nullptr;
  }
}

// A document of objects that answers lookups by ID.
class FakeDocument : public IObjectLookup {
 public:
  PtrArray objects;
  // Counts misses as well as hits, since it rises before the search.
  int lookups = 0;
  IRuntimeObject* FindObjectById(const char* id, int32_t typeCode) override {
    ++lookups;
    for (void* item : objects) {
      auto* doc = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
      // Type 0 means any type. The cast comes first because the list may hold runtime objects such
      // as Plain, which are no document objects and have no ID to compare.
      if (doc && (typeCode == 0 || doc->GetTypeCode() == typeCode) && EqualPackedTexts(doc->GetId(), id)) return doc;
    }
    return nullptr;
  }
  void CollectObjectsOfType(int32_t typeCode, PtrArray& out) override {
    for (void* item : objects) {
      if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == typeCode) out.Add(item);
    }
  }
};

class ScopedActiveDocument {
 public:
  // The setter returns the lookup active until now and the destructor puts it back, so nested
  // scopes unwind correctly.
  explicit ScopedActiveDocument(IObjectLookup* lookup) : m_previous(SetActiveDocumentLookup(lookup)) {}
  ~ScopedActiveDocument() { SetActiveDocumentLookup(m_previous); }

 private:
  IObjectLookup* m_previous;
};

}  // namespace testkinds
