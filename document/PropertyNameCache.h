#pragma once
// The property definitions a document's elements name, found once per
// distinct element: a loader meets the same few hundred element names tens of
// thousands of times, and each catalogue lookup by dotted name hashes the
// whole path without regard to case. Here a name is looked up under the slot
// of its enclosing element, by the name's bytes as they stand; the full
// dotted path is asked of the catalogue only the first time.
//
// A slot stays valid while the cache lives; the names it was given must too
// (a loader's element names live in its parsed text). A name the catalogue
// did not know is asked again once the collection has gained definitions
// (custom tags added while loading), so a miss never hides a later tag.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

class CCollection;
class CPropertyDef;

class CPropertyNameCache {
 public:
  struct Slot {
    const CPropertyDef* definition = nullptr;
    int32_t idCountAtLookup = 0;  // the collection's id count when a miss was recorded
  };

  // The slot of `name` inside the element of `parent` (null: directly inside
  // the object's element) of `collection`; `fullPath` is the dotted path of
  // that name, used only when the catalogue must be asked.
  const Slot* Find(const CCollection& collection, const Slot* parent, std::string_view name, const char* fullPath);

  std::size_t GetSize() const noexcept { return m_slots.size(); }

 private:
  struct Key {
    const CCollection* collection;
    const Slot* parent;
    std::string_view name;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };
  // Node-based: a slot's address is the key of its children.
  std::unordered_map<Key, Slot, KeyHash> m_slots;
};
