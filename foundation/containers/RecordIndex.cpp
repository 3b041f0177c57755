/*
 * Finds objects by content: each object is saved to an archive block, the block is copied into the
 * hash table's arena, and that copy becomes the key. Lookups go through Find, which also hands
 * back the hash for Insert to store. Entries hold plain object pointers that Find dereferences, so
 * an indexed object must outlive its entry. The key is a snapshot, and later changes to the object
 * do not reach it.
 */
#include "foundation/containers/RecordIndex.h"

#include <vector>

namespace {

bool EqualImages(const void* stored, const void* asked) { return CObjectArchive::EqualBodies(stored, asked); }
uint32_t HashImage(const void* block) { return CObjectArchive::HashBody(block); }

bool MayBeShared(IArchiveObject* object) {
  auto* indexed = dynamic_cast<IIndexedObject*>(object);
  return indexed && indexed->IsMergeable();
}

}  // namespace

RecordIndex::RecordIndex() noexcept {
  m_table.InitCustom(CHashTable::KeyInField, EqualImages, HashImage);
  m_table.SetEntryLayout(static_cast<int32_t>(sizeof(Entry)), 0);
}

const uint8_t* RecordIndex::ImageOf(IArchiveObject* object) {
  if (!object || !m_archive.SaveObjectToBlock(object, false)) return nullptr;
  return static_cast<const uint8_t*>(m_table.AllocCopy(m_archive.GetData(), m_archive.GetSize()));
}

IArchiveObject* RecordIndex::Find(const void* block, int32_t typeCode, uint32_t* hash) const {
  for (HashEntry* e = m_table.LookupWithHash(block, hash); e; e = m_table.LookupNext(e, block)) {
    IArchiveObject* object = reinterpret_cast<Entry*>(e)->object;
    // Equal bytes are not enough: on a type mismatch the walk goes on, since another entry with
    // the same image may have the right type.
    if (object->GetTypeCode() == typeCode) return object;
  }
  return nullptr;
}

void RecordIndex::Insert(const uint8_t* block, IArchiveObject* object, uint32_t hash) {
  auto* entry = reinterpret_cast<Entry*>(m_table.NewEntry());
  entry->block = block;
  entry->object = object;
  entry->header.hash = hash;
  m_table.InsertEntry(&entry->header);
}

IArchiveObject* RecordIndex::FindSame(const void* block, int32_t typeCode) const {
  if (!block) return nullptr;
  uint32_t hash = 0;
  return Find(block, typeCode, &hash);
}

IArchiveObject* RecordIndex::AddUnique(IArchiveObject* object) {
  const uint8_t* image = ImageOf(object);
  if (!image) return nullptr;
  uint32_t hash = 0;
  if (IArchiveObject* same = Find(image, object->GetTypeCode(), &hash)) return same;
  Insert(image, object, hash);
  return nullptr;
}

int32_t RecordIndex::MergeDuplicates(const PtrArray& objects) {
  const int32_t count = objects.GetCount();
  // Images first: references in them are read from the scratch words that
  // the representatives overwrite below.
  std::vector<const uint8_t*> images(static_cast<size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    auto* object = static_cast<IArchiveObject*>(objects.GetAt(i));
    if (object && MayBeShared(object)) images[static_cast<size_t>(i)] = ImageOf(object);
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* object = static_cast<IArchiveObject*>(objects.GetAt(i));
    if (object) object->SetScratch(reinterpret_cast<uintptr_t>(object));
  }
  int32_t merged = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* image = images[static_cast<size_t>(i)];
    // No image means an empty slot, an object that may not be shared or a failed save, so object
    // is not null below.
    if (!image) continue;
    auto* object = static_cast<IArchiveObject*>(objects.GetAt(i));
    uint32_t hash = 0;
    IArchiveObject* same = Find(image, object->GetTypeCode(), &hash);
    // Finding the object itself (listed twice, or indexed by an earlier call) is neither a merge
    // nor a new entry. With an empty index and mergeable A, B, C where only C equals A, A and B
    // are inserted, C's scratch word gets A, and the result is 1.
    if (same && same != object) {
      object->SetScratch(reinterpret_cast<uintptr_t>(same));
      ++merged;
    } else if (!same) {
      Insert(image, object, hash);
    }
  }
  return merged;
}
