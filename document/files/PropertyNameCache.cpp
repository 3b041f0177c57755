#include "document/files/PropertyNameCache.h"

#include "document/catalogue/PropertyCatalogue.h"

CPropertyNameCache::Slot& CPropertyNameCache::RootOf(const CCollection& collection) {
  if (m_lastRoot.first == &collection) return *m_lastRoot.second;
  for (const auto& root : m_roots) {
    if (root.first == &collection) {
      m_lastRoot = root;
      return *root.second;
    }
  }
  m_roots.emplace_back(&collection, &m_slots.emplace_back());
  m_lastRoot = m_roots.back();
  return *m_lastRoot.second;
}

const CPropertyNameCache::Slot* CPropertyNameCache::Find(const CCollection& collection, const Slot* parent,
                                                         std::string_view name, const char* fullPath) {
  // Slots are handed out const; only the cache changes them.
  Slot& owner = parent ? const_cast<Slot&>(*parent) : RootOf(collection);
  auto& children = owner.children;
  Slot* slot = nullptr;
  const size_t count = children.size();
  // Siblings come in the order met before: the name is most often the one
  // after the last found, then that one again (a repeated element); the
  // rest are tried in turn, wrapping around, without a division per step.
  size_t at = owner.lastFound + 1;
  for (size_t k = 0; k < count; ++k, ++at) {
    if (at >= count) at = 0;
    if (children[at].first == name) {
      slot = children[at].second;
      owner.lastFound = at;
      break;
    }
  }
  if (!slot) {
    slot = &m_slots.emplace_back();
    children.emplace_back(name, slot);
    owner.lastFound = children.size() - 1;
    slot->definition = collection.FindDefinitionByName(fullPath);
    slot->idCountAtLookup = collection.GetIdCount();
  } else if (!slot->definition && slot->idCountAtLookup != collection.GetIdCount()) {
    slot->definition = collection.FindDefinitionByName(fullPath);
    slot->idCountAtLookup = collection.GetIdCount();
  }
  return slot;
}
