#include "document/files/ObjectKeyTable.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kBlockBytes = 64 * 1024;
}

uint32_t CObjectKeyTable::Hash(std::string_view key) noexcept {
  // FNV-1a, then a final mix so that keys differing in their last digit
  // spread over the whole table.
  uint64_t h = 0xCBF29CE484222325ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

CObjectKeyTable::Entry CObjectKeyTable::MakeEntry(std::string_view key, IRuntimeObject* object, int32_t tag) {
  Entry entry{};
  entry.length = static_cast<uint32_t>(key.size());
  entry.hash = Hash(key);
  entry.object = object;
  entry.tag = tag;
  if (key.size() <= kInlineKey) {
    std::memcpy(entry.near, key.data(), key.size());
    return entry;
  }
  if (m_blocks.empty() || m_blockSize - m_blockUsed < key.size()) {
    m_blockSize = std::max(kBlockBytes, key.size());
    m_blocks.push_back(std::make_unique<char[]>(m_blockSize));
    m_blockUsed = 0;
  }
  char* at = m_blocks.back().get() + m_blockUsed;
  std::memcpy(at, key.data(), key.size());
  m_blockUsed += key.size();
  entry.kept = at;
  return entry;
}

void CObjectKeyTable::Place(uint32_t entryIndex) {
  const size_t mask = m_slots.size() - 1;
  size_t at = m_entries[entryIndex].hash & mask;
  while (m_slots[at] != 0) at = (at + 1) & mask;
  m_slots[at] = entryIndex + 1;
}

void CObjectKeyTable::Grow() {
  m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), 0);
  // Placed again in the order they were added, so that equal keys keep
  // their order along each probe sequence.
  for (uint32_t i = 0; i < m_entries.size(); ++i) Place(i);
}

void CObjectKeyTable::Add(std::string_view key, IRuntimeObject* object, int32_t tag) {
  if (m_entries.size() >= UINT32_MAX - 1 || key.size() >= UINT32_MAX) return;  // beyond any document
  m_entries.push_back(MakeEntry(key, object, tag));
  if (m_entries.size() * 2 > m_slots.size()) {
    Grow();
    return;
  }
  Place(static_cast<uint32_t>(m_entries.size() - 1));
}
