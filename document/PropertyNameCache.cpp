/*
 * Resolves element names to catalogue definitions through a hash map keyed by collection, parent
 * slot and name, so that a repeated name costs one probe.
 */
#include "document/PropertyNameCache.h"

#include <functional>

#include "document/PropertyCatalogue.h"

std::size_t CPropertyNameCache::KeyHash::operator()(const Key& key) const noexcept {
  std::size_t h = std::hash<std::string_view>{}(key.name);
  h ^= reinterpret_cast<std::uintptr_t>(key.parent) * 0x9E3779B97F4A7C15ull;
  h ^= reinterpret_cast<std::uintptr_t>(key.collection) * 0xC2B2AE3D27D4EB4Full;
  return h;
}

const CPropertyNameCache::Slot* CPropertyNameCache::Find(const CCollection& collection, const Slot* parent,
                                                         std::string_view name, const char* fullPath) {
  auto [it, added] = m_slots.try_emplace(Key{&collection, parent, name});
  Slot& slot = it->second;
  // A known definition is final. A miss is asked again only when the id count differs from the one
  // recorded with it.
  if (added || (!slot.definition && slot.idCountAtLookup != collection.GetIdCount())) {
    slot.definition = collection.FindDefinitionByName(fullPath);
    slot.idCountAtLookup = collection.GetIdCount();
  }
  return &slot;
}
