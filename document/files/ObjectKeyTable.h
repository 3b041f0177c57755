#pragma once
// The loader's table of objects by key (zqID, else ID): one open-addressing
// array of entry numbers over the entries in the order they were added, the
// key bytes kept in the table's own blocks. A load looks every reference up
// here, tens of thousands of times; a node-based map costs a chain of cache
// misses per lookup, this costs one or two.
//
// Several objects may share a key (objects of different collections); a
// lookup offers the first one added, then the others newest first: the order
// in which references between such objects have always been resolved.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class IRuntimeObject;

class CObjectKeyTable {
 public:
  CObjectKeyTable() = default;
  CObjectKeyTable(const CObjectKeyTable&) = delete;
  CObjectKeyTable& operator=(const CObjectKeyTable&) = delete;

  void Add(std::string_view key, IRuntimeObject* object);

  // The first object under `key`, in the order above, that `accept` takes;
  // null when none.
  template <typename Accept>
  IRuntimeObject* Find(std::string_view key, Accept&& accept) const {
    IRuntimeObject* found[kInlineMatches];
    size_t count = 0;
    std::vector<IRuntimeObject*> more;
    ForEachMatch(key, [&](IRuntimeObject* object) {
      if (count < kInlineMatches) found[count++] = object;
      else more.push_back(object);
    });
    if (count == 0) return nullptr;
    if (accept(found[0])) return found[0];
    for (size_t i = more.size(); i-- > 0;)
      if (accept(more[i])) return more[i];
    for (size_t i = count; i-- > 1;)
      if (accept(found[i])) return found[i];
    return nullptr;
  }

  size_t GetCount() const noexcept { return m_entries.size(); }

 private:
  static constexpr size_t kInlineMatches = 8;
  struct Entry {
    const char* key;
    uint32_t length;
    uint32_t hash;
    IRuntimeObject* object;
  };

  static uint32_t Hash(std::string_view key) noexcept;
  // Calls `visit` for each object under `key`, oldest first.
  template <typename Visit>
  void ForEachMatch(std::string_view key, Visit&& visit) const {
    if (m_slots.empty()) return;
    const uint32_t hash = Hash(key);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint32_t slot = m_slots[at];
      if (slot == 0) return;
      const Entry& entry = m_entries[slot - 1];
      if (entry.hash == hash && entry.length == key.size() && std::string_view(entry.key, entry.length) == key)
        visit(entry.object);
    }
  }
  const char* Keep(std::string_view key);
  void Place(uint32_t entryIndex);
  void Grow();

  std::vector<Entry> m_entries;  // in the order they were added
  std::vector<uint32_t> m_slots;  // 1 + entry index; 0 free; a power of two long
  std::vector<std::unique_ptr<char[]>> m_blocks;
  size_t m_blockUsed = 0;
  size_t m_blockSize = 0;
};
