#pragma once
// A table of values by a pair of object addresses (the second may be null
// for a key of one address): one open-addressing array, at most half full.
// A GEDCOM import asks it once per cross-reference (tens of thousands of
// times) whether an individual and a family are already linked, and the
// arrangement once per link for an object's place in its own lists and
// whether a large family already counts a person. A node-based map costs an
// allocation per entry and a chain of cache misses per lookup; this costs
// one or two misses and no allocation but growth.
//
// The addresses are kept and compared, never followed. The pair of two
// null addresses is no key: Insert refuses it and Find answers null.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

template <typename Value>
class CPointerPairTable {
 public:
  CPointerPairTable() = default;

  // Room for `count` entries without growing; std::bad_alloc for a count
  // no memory could hold.
  void Reserve(size_t count) {
    if (count > kMaximumSlots / 2) throw std::bad_alloc();
    size_t size = kMinimumSlots;
    while (size / 2 < count) size *= 2;
    if (size > m_slots.size()) Rehash(size);
  }

  // The value under the key, made from `value` when the key is new; the
  // flag says whether it was new. {nullptr, false} for the null key.
  std::pair<Value*, bool> Insert(const void* first, const void* second, Value value = Value()) {
    if (!first && !second) return {nullptr, false};
    if ((m_count + 1) * 2 > m_slots.size()) Rehash(m_slots.empty() ? kMinimumSlots : m_slots.size() * 2);
    Slot& slot = Probe(first, second);
    if (slot.first || slot.second) return {&slot.value, false};
    slot.first = first;
    slot.second = second;
    slot.value = std::move(value);
    ++m_count;
    return {&slot.value, true};
  }

  Value* Find(const void* first, const void* second) {
    if (m_slots.empty() || (!first && !second)) return nullptr;
    Slot& slot = Probe(first, second);
    return slot.first || slot.second ? &slot.value : nullptr;
  }

  size_t GetCount() const noexcept { return m_count; }

 private:
  static constexpr size_t kMinimumSlots = 16;
  static constexpr size_t kMaximumSlots = size_t{1} << 40;  // far beyond any document, and no overflow
  struct Slot {
    const void* first = nullptr;
    const void* second = nullptr;
    Value value{};
  };

  // Addresses differ mostly in their middle bits (objects of one size, one
  // alignment): both are multiplied through and folded, so that the low
  // bits the mask keeps depend on all of them.
  static size_t Hash(const void* first, const void* second) noexcept {
    uint64_t a = reinterpret_cast<uintptr_t>(first) * 0x9E3779B97F4A7C15ull;
    const uint64_t b = reinterpret_cast<uintptr_t>(second) * 0xC2B2AE3D27D4EB4Full;
    a ^= (b << 29) | (b >> 35);
    a ^= a >> 32;
    a *= 0xBF58476D1CE4E5B9ull;
    a ^= a >> 29;
    return static_cast<size_t>(a);
  }

  // The slot holding the key, else the free slot where it belongs.
  Slot& Probe(const void* first, const void* second) {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = Hash(first, second) & mask;; at = (at + 1) & mask) {
      Slot& slot = m_slots[at];
      if ((slot.first == first && slot.second == second) || (!slot.first && !slot.second)) return slot;
    }
  }

  void Rehash(size_t size) {
    if (size > kMaximumSlots) throw std::bad_alloc();
    std::vector<Slot> old(size);
    old.swap(m_slots);
    for (Slot& slot : old)
      if (slot.first || slot.second) Probe(slot.first, slot.second) = std::move(slot);
  }

  std::vector<Slot> m_slots;  // a power of two long, or empty
  size_t m_count = 0;
};
