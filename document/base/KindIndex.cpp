/*
 * Answers which objects of a type code two pointer lists hold, by grouping them once and reusing
 * the groups. Both append methods go through Lookup, which compares the lists with the saved
 * copies and the count of ended objects, and rebuilds on a difference. The groups only borrow
 * addresses: nothing here deletes an object, and checking for a match reads none.
 */
#include "document/base/KindIndex.h"

#include <cstring>

#include "document/base/RuntimeObject.h"

namespace {

bool KindIndexSameItems(const PtrArray& list, const std::vector<void*>& copy) noexcept {
  const auto count = static_cast<size_t>(list.GetCount());
  if (count != copy.size()) return false;
  // An empty vector may give a null data(), which memcmp must not get even for zero bytes.
  return count == 0 || std::memcmp(list.GetItems(), copy.data(), count * sizeof(void*)) == 0;
}

void KindIndexAppend(PtrArray& out, const std::vector<void*>& items) {
  if (items.empty()) return;
  const int32_t before = out.GetCount();
  // `out` never aliases the index's own storage, so one copy is enough.
  out.SetSize(before + static_cast<int32_t>(items.size()), false);
  std::memcpy(out.GetItems() + before, items.data(), items.size() * sizeof(void*));
}

}  // namespace

bool ObjectKindIndex::Matches(const PtrArray& drawn, const PtrArray& other) const noexcept {
  return m_valid && RuntimeObjectsEnded() == m_endedAtBuild && KindIndexSameItems(drawn, m_drawnCopy) &&
         KindIndexSameItems(other, m_otherCopy);
}

void ObjectKindIndex::Rebuild(const PtrArray& drawn, const PtrArray& other) {
  ++m_scans;
  m_byType.clear();
  m_endedAtBuild = RuntimeObjectsEnded();
  m_drawnCopy.assign(drawn.begin(), drawn.end());
  m_otherCopy.assign(other.begin(), other.end());
  // Nulls stay in the copies, so the lists compare slot by slot, but they get no bucket.
  for (void* item : m_drawnCopy)
    if (item) m_byType[static_cast<IRuntimeObject*>(item)->GetTypeCode()].drawn.push_back(item);
  for (void* item : m_otherCopy)
    if (item) m_byType[static_cast<IRuntimeObject*>(item)->GetTypeCode()].other.push_back(item);
  m_valid = true;
}

const ObjectKindIndex::Buckets* ObjectKindIndex::Lookup(const PtrArray& drawn, const PtrArray& other,
                                                         int32_t typeCode) {
  if (!Matches(drawn, other)) Rebuild(drawn, other);
  auto found = m_byType.find(typeCode);
  // The pointer holds only until the next Rebuild or Clear, so the callers copy from it at once.
  return found == m_byType.end() ? nullptr : &found->second;
}

void ObjectKindIndex::AppendDrawnElseOther(const PtrArray& drawn, const PtrArray& other, int32_t typeCode,
                                           PtrArray& out) {
  const Buckets* buckets = Lookup(drawn, other, typeCode);
  if (!buckets) return;
  // With drawn {A: 200, B: 201} and other {C: 200, D: 219}, type 200 gives A alone and type 219
  // gives D.
  KindIndexAppend(out, buckets->drawn.empty() ? buckets->other : buckets->drawn);
}

void ObjectKindIndex::AppendBoth(const PtrArray& drawn, const PtrArray& other, int32_t typeCode, PtrArray& out) {
  const Buckets* buckets = Lookup(drawn, other, typeCode);
  if (!buckets) return;
  KindIndexAppend(out, buckets->drawn);
  KindIndexAppend(out, buckets->other);
}

void ObjectKindIndex::Clear() noexcept {
  m_valid = false;
  m_byType.clear();
  std::vector<void*>().swap(m_drawnCopy);
  std::vector<void*>().swap(m_otherCopy);
}
