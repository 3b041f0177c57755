#pragma once
// The property definitions a document's elements name, found once per
// distinct element: a loader meets the same few hundred element names tens of
// thousands of times, and each catalogue lookup by dotted name hashes the
// whole path without regard to case. Here a name is looked up among the
// names already met inside its enclosing element, by its bytes as they
// stand, starting after the one found last (elements come in the same order
// object after object); the full dotted path is asked of the catalogue only
// the first time.
//
// A slot stays valid while the cache lives; the names it was given must too
// (a loader's element names live in its parsed text). A name the catalogue
// did not know is asked again once the collection has gained definitions
// (custom tags added while loading), so a miss never hides a later tag.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

class CCollection;
class CPropertyDef;

class CPropertyNameCache {
 public:
  struct Slot {
    const CPropertyDef* definition = nullptr;
    int32_t idCountAtLookup = 0;  // the collection's id count when a miss was recorded

   private:
    friend class CPropertyNameCache;
    std::vector<std::pair<std::string_view, Slot*>> children;  // in the order first met
    size_t lastFound = 0;
  };

  // The slot of `name` inside the element of `parent` (null: directly inside
  // the object's element) of `collection`; `parent` is a slot this cache
  // gave for the same collection. `fullPath` is the dotted path of that
  // name, used only when the catalogue must be asked.
  const Slot* Find(const CCollection& collection, const Slot* parent, std::string_view name, const char* fullPath);

  std::size_t GetSize() const noexcept { return m_slots.size(); }

 private:
  Slot& RootOf(const CCollection& collection);

  std::deque<Slot> m_slots;  // never moves a slot
  std::vector<std::pair<const CCollection*, Slot*>> m_roots;
  std::pair<const CCollection*, Slot*> m_lastRoot{nullptr, nullptr};
};
