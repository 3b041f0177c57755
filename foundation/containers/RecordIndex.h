#pragma once
// The record index: objects found by their content, so that equal records
// (two copies of one place or source) can become one. An object's content is
// its image in the object archive's save form (the root chunk written by
// CObjectArchive::SaveObjectToBlock); images compare with EqualBodies and
// hash with HashBody. References inside an image are the identity numbers
// of the referenced objects (their scratch words): callers that want two
// records referring to different objects told apart number the objects
// first.

#include <cstdint>

#include "foundation/containers/HashTable.h"
#include "foundation/containers/IdIndex.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/storage/ObjectArchive.h"

class RecordIndex {
 public:
  RecordIndex() noexcept;
  RecordIndex(const RecordIndex&) = delete;
  RecordIndex& operator=(const RecordIndex&) = delete;

  // An indexed object of that type whose image equals the block's body (a
  // whole archive block of this process); null when none.
  IArchiveObject* FindSame(const void* block, int32_t typeCode) const;
  // The equal object already indexed, or null after adding this one. An
  // object that cannot be written (the archive reports why) is neither
  // found nor added: null.
  IArchiveObject* AddUnique(IArchiveObject* object);
  // Every object's scratch word first points at the object itself; then
  // each object that may be shared (IIndexedObject::IsMergeable) and equals
  // an object indexed before it (an earlier one of the list, or one added
  // earlier) points at that one instead. The images are taken before any
  // scratch word changes. Returns the number of objects merged.
  int32_t MergeDuplicates(const PtrArray& objects);

  int32_t GetCount() const noexcept { return m_table.GetCount(); }
  void RemoveAll() noexcept { m_table.RemoveAll(); }

 private:
  struct Entry {
    HashEntry header;
    const uint8_t* block;  // the object's image, in the table's arena
    IArchiveObject* object;
  };
  // The object's image copied into the table's arena, or null.
  const uint8_t* ImageOf(IArchiveObject* object);
  IArchiveObject* Find(const void* block, int32_t typeCode, uint32_t* hash) const;
  void Insert(const uint8_t* block, IArchiveObject* object, uint32_t hash);

  CHashTable m_table;
  CObjectArchive m_archive;
};
