#pragma once
// Saves objects as one archive graph and loads it back, the way the
// clipboard and the undo history keep them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "document/base/ObjectFactory.h"
#include "document/base/RuntimeObject.h"
#include "foundation/storage/ObjectArchive.h"

class FactoryScope {
 public:
  FactoryScope() : m_previous(SetArchiveObjectFactory(&CreateObjectByType)) {}
  ~FactoryScope() { SetArchiveObjectFactory(m_previous); }
  FactoryScope(const FactoryScope&) = delete;
  FactoryScope& operator=(const FactoryScope&) = delete;

 private:
  ArchiveObjectFactory m_previous;
};

// The loaded copies of `roots` first, in their order, found by kind and ID;
// then every other loaded object, kept alive.
inline std::vector<std::unique_ptr<IRuntimeObject>> SaveAndLoad(std::initializer_list<CDocObject*> roots) {
  FactoryScope factory;
  CObjectArchive out;
  for (CDocObject* o : roots) out.AddRoot(o);
  const uint8_t* block = out.SaveGraphToBlock(true);
  EXPECT_NE(block, nullptr);
  std::vector<std::unique_ptr<IRuntimeObject>> result;
  if (!block) return result;
  const std::vector<uint8_t> bytes(block, block + out.GetSize());
  CObjectArchive in;
  PtrArray* loaded = in.LoadGraphFromBlock(bytes.data(), bytes.size());
  EXPECT_NE(loaded, nullptr);
  if (!loaded) return result;
  std::vector<std::unique_ptr<IRuntimeObject>> all;
  for (void* item : *loaded) all.emplace_back(static_cast<IRuntimeObject*>(static_cast<IArchiveObject*>(item)));
  for (CDocObject* root : roots) {
    for (auto& o : all) {
      if (!o) continue;
      auto* doc = static_cast<CDocObject*>(o->QueryKind(kKindDocObject));
      if (doc && std::string(doc->GetId()) == root->GetId() && o->GetTypeCode() == root->GetTypeCode()) {
        result.push_back(std::move(o));
        break;
      }
    }
  }
  for (auto& o : all) {
    if (o) result.push_back(std::move(o));
  }
  return result;
}

// One object saved alone and loaded back through the factory; null when
// the graph does not come back as exactly one object.
template <class T>
std::unique_ptr<T> Reload(T& object) {
  CObjectArchive out;
  out.AddRoot(&object);
  const uint8_t* data = out.SaveGraphToBlock(false);
  if (!data) return nullptr;
  std::vector<uint8_t> block(data, data + out.GetSize());
  CObjectArchive in;
  in.SetObjectFactory(CreateObjectByType);
  PtrArray* objects = in.LoadGraphFromBlock(block.data(), block.size());
  if (!objects || objects->GetCount() != 1) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(static_cast<IArchiveObject*>(objects->GetAt(0))));
}
