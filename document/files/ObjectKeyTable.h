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

#include <climits>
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

  // `tag` is the caller's word for the object (the loader: its kind), kept
  // beside it so that a lookup can tell by it without reaching the object.
  void Add(std::string_view key, IRuntimeObject* object, int32_t tag = 0);

  // The first object under `key`, in the order above, that `accept` takes;
  // null when none.
  template <typename Accept>
  IRuntimeObject* Find(std::string_view key, Accept&& accept) const {
    return Find(key, kNoTag, accept);
  }
  // The same, an object added with `tag` taken without asking `accept`.
  template <typename Accept>
  IRuntimeObject* Find(std::string_view key, int32_t tag, Accept&& accept) const {
    const Entry* found[kInlineMatches];
    size_t count = 0;
    std::vector<const Entry*> more;
    ForEachMatch(key, [&](const Entry& entry) {
      if (count < kInlineMatches) found[count++] = &entry;
      else more.push_back(&entry);
    });
    const auto takes = [&](const Entry* entry) { return (tag != kNoTag && entry->tag == tag) || accept(entry->object); };
    if (count == 0) return nullptr;
    if (takes(found[0])) return found[0]->object;
    for (size_t i = more.size(); i-- > 0;)
      if (takes(more[i])) return more[i]->object;
    for (size_t i = count; i-- > 1;)
      if (takes(found[i])) return found[i]->object;
    return nullptr;
  }
  size_t GetCount() const noexcept { return m_entries.size(); }

 private:
  static constexpr size_t kInlineMatches = 8;
  static constexpr int32_t kNoTag = INT32_MIN;
  static constexpr size_t kInlineKey = 8;
  // A short key (most IDs: "I1234") lies in the entry itself: a lookup
  // compares it without another miss.
  struct Entry {
    uint32_t length;
    uint32_t hash;
    union {
      const char* kept;
      char near[kInlineKey];
    };
    IRuntimeObject* object;
    int32_t tag;
    std::string_view Key() const noexcept {
      return {length <= kInlineKey ? near : kept, length};
    }
  };

  static uint32_t Hash(std::string_view key) noexcept;
  // Calls `visit` for each entry under `key`, oldest first.
  template <typename Visit>
  void ForEachMatch(std::string_view key, Visit&& visit) const {
    if (m_slots.empty()) return;
    const uint32_t hash = Hash(key);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint32_t slot = m_slots[at];
      if (slot == 0) return;
      const Entry& entry = m_entries[slot - 1];
      if (entry.hash == hash && entry.length == key.size() && entry.Key() == key) visit(entry);
    }
  }
  Entry MakeEntry(std::string_view key, IRuntimeObject* object, int32_t tag);
  void Place(uint32_t entryIndex);
  void Grow();

  std::vector<Entry> m_entries;  // in the order they were added
  std::vector<uint32_t> m_slots;  // 1 + entry index; 0 free; a power of two long
  std::vector<std::unique_ptr<char[]>> m_blocks;
  size_t m_blockUsed = 0;
  size_t m_blockSize = 0;
};
