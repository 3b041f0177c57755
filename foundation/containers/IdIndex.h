#pragma once
// The name index: document objects found by their names, IDs or identity
// texts while a document is loaded, merged and written. It is one hash table
// whose entries point at objects; several entries may share one key (two
// kinds may use the same name) and are found by walking on from the first
// match. Keys are compared without regard to ASCII case.
//
// Names come as PackedTexts and are keyed by their UTF-8 form, so that the
// same name stored as 8-bit, UTF-8 or UTF-16 text finds the same entry.
//
// The index knows objects through the archive's view of them (type code,
// kind query) and through IIndexedObject below, which the document model's
// object base implements beside it.

#include <cstdint>

#include "foundation/containers/HashTable.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/TextBuffer.h"

// What the indexes need of a document object besides IArchiveObject. An
// object that does not implement it has no ID, no identity text and is never
// merged.
class IIndexedObject {
 public:
  virtual ~IIndexedObject() = default;
  // The object's text list: item 0 its ID, item 1 its identity (zqID), each
  // possibly empty.
  virtual TextBuffer& GetTextList() = 0;
  // Whether equal copies of the object may become one (places, sources,
  // contacts).
  virtual bool IsMergeable() const { return false; }
  // The name of the object's collection ("Individuals"), for messages.
  virtual const char* GetCollectionName() const { return ""; }
};

// Item numbers of the text list.
inline constexpr int32_t kTextItemId = 0;
inline constexpr int32_t kTextItemIdentity = 1;
// The kind every document object with an ID and an identity answers.
inline constexpr int32_t kKindIdentified = 260;
// A type-or-query value with this bit is a kind to ask the object for;
// without it, a type code to compare.
inline constexpr int32_t kQueryKindBit = 0x100;

// The object's ID and identity texts (the shared empty text when it has
// none).
const char* GetObjectIdText(IArchiveObject* object);
const char* GetObjectIdentityText(IArchiveObject* object);

// True when the object's type code is the value, or, for a value with bit
// 0x100, when the object answers that kind.
bool ObjectMatchesTypeOrQuery(IArchiveObject* object, int32_t typeOrQuery);

class IdIndex {
 public:
  IdIndex() noexcept;
  IdIndex(const IdIndex&) = delete;
  IdIndex& operator=(const IdIndex&) = delete;

  // The most recently added object under an equal name that matches the
  // type or query; null when none (or for an empty name).
  IArchiveObject* FindByName(const char* name, int32_t typeOrQuery) const;
  // An empty name is accepted (1) without an entry; a name already held by
  // an object of the same type gives 0; otherwise the object is added (1).
  int AddIfUnique(const char* name, IArchiveObject* object);
  // Adds an entry without a check (an empty name adds nothing).
  void Add(const char* name, void* item);

  // Another object that answers the query and is indexed under this
  // object's ID: returns the ID text and puts the object's collection name
  // into `out` (for the caller's message); null when there is no such
  // object or the ID is empty. `other` receives the object found.
  const char* FindOtherWithSameName(IArchiveObject* object, int32_t typeOrQuery, TextBuffer& out,
                                    IArchiveObject** other = nullptr) const;

  // Each object with a non-empty identity text, under that text; returns
  // how many were added.
  int32_t AddObjectsByName(const PtrArray& objects);
  // Each item whose text (as the callback reads it from the item's record)
  // is not empty, under that text; returns how many were added.
  using ItemTextFunc = const char* (*)(const void* item);
  int32_t AddItemsByText(const PtrArray& items, ItemTextFunc textOf);
  // The most recently added item or object under the name, whatever its
  // kind; null when none.
  void* FindAny(const char* name) const;

  // For each object that answers kind 260, in order: when its identity text
  // is already held by an earlier object, its whole text list is emptied
  // (a copy of another object); otherwise, when its ID is already held by an
  // earlier object of the same type, the ID is emptied. Returns the number
  // of changes.
  static int32_t ClearDuplicateIds(const PtrArray& objects);

  int32_t GetCount() const noexcept { return m_table.GetCount(); }
  void RemoveAll() noexcept { m_table.RemoveAll(); }

 private:
  struct Entry {
    HashEntry header;
    const char* key;  // the name in UTF-8, in the table's arena
    void* item;
  };
  void AddKey(const char* key, void* item);
  CHashTable m_table;
};
