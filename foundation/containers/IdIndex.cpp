/*
 * Keeps a hash table from names to untyped item pointers. Adding and looking up both turn the
 * PackedText into a NameKey first, and an empty key ends the call there. Lookups with a type test
 * walk the entries that share a key and cast each item to IArchiveObject, so an index filled with
 * plain records through AddItemsByText may be asked only through FindAny. The index copies its
 * keys but never deletes the items it points at, so these must outlive their use through it.
 * ClearDuplicateIds works on two temporary indexes of its own.
 */
#include "foundation/containers/IdIndex.h"

#include <string>
#include <vector>

#include "foundation/text/PackedText.h"

namespace {

// The key form of a PackedText: its UTF-8 text; plain ASCII stays in place.
class NameKey {
 public:
  // The key may point into the caller's text or into m_buffer, so it is used in place, while that
  // text is unchanged, and not copied.
  explicit NameKey(const char* packed) {
    if (IsPackedTextNullOrEmpty(packed)) return;
    const uint8_t first = static_cast<uint8_t>(packed[0]);
    if (first < kPackedEscaped) {
      bool ascii = true;
      // One byte of 0x80 or above sends unmarked text to the conversion, because its 8-bit form
      // would not equal the UTF-8 key of the same name.
      for (const char* p = packed; *p && ascii; ++p) ascii = static_cast<uint8_t>(*p) < 0x80;
      if (ascii) {
        m_text = packed;
        return;
      }
    }
    m_buffer.resize(static_cast<size_t>(PackedTextUtf8Size(packed)) + 1);
    m_text = PackedTextToUtf8(m_buffer.data(), packed);
  }
  bool IsEmpty() const { return !m_text || !*m_text; }
  const char* Get() const { return m_text; }

 private:
  const char* m_text = nullptr;
  std::vector<char> m_buffer;
};

// The cast goes sideways between two separate interfaces, so it needs the runtime check; it gives
// null for an object without IIndexedObject.
IIndexedObject* Indexed(IArchiveObject* object) { return dynamic_cast<IIndexedObject*>(object); }

// The item must have been stored as an IArchiveObject pointer, since a cast from void* adjusts
// nothing.
int32_t TypeOf(const void* item) { return static_cast<const IArchiveObject*>(item)->GetTypeCode(); }

}  // namespace

const char* GetObjectIdText(IArchiveObject* object) {
  IIndexedObject* indexed = object ? Indexed(object) : nullptr;
  return indexed ? GetItem(indexed->GetTextList(), kTextItemId) : kEmptyText;
}

const char* GetObjectIdentityText(IArchiveObject* object) {
  IIndexedObject* indexed = object ? Indexed(object) : nullptr;
  return indexed ? GetItem(indexed->GetTextList(), kTextItemIdentity) : kEmptyText;
}

bool ObjectMatchesTypeOrQuery(IArchiveObject* object, int32_t typeOrQuery) {
  if (!object) return false;
  // The whole value, bit included, goes to QueryKind: 260 is 0x104, so it asks for a kind, while 5
  // would be compared with the type code.
  if (typeOrQuery & kQueryKindBit) return object->QueryKind(typeOrQuery) != nullptr;
  return object->GetTypeCode() == typeOrQuery;
}

IdIndex::IdIndex() noexcept {
  // The entry size is set before the first NewEntry, which must return room for a whole Entry. The
  // header is Entry's first member, so a HashEntry pointer can be cast back to its Entry.
  m_table.Init(nullptr, kHashKeyTextNoCase);
  m_table.SetEntryLayout(static_cast<int32_t>(sizeof(Entry)), 0);
}

void IdIndex::AddKey(const char* key, void* item) {
  auto* entry = reinterpret_cast<Entry*>(m_table.NewEntry());
  // The key is copied because the caller's NameKey, and its buffer, end with the calling method.
  entry->key = m_table.AllocCopyString(key);
  entry->item = item;
  m_table.InsertEntry(&entry->header);
}

void IdIndex::Add(const char* name, void* item) {
  NameKey key(name);
  if (!key.IsEmpty()) AddKey(key.Get(), item);
}

IArchiveObject* IdIndex::FindByName(const char* name, int32_t typeOrQuery) const {
  NameKey key(name);
  if (key.IsEmpty()) return nullptr;
  // Entries of other types under the same name are passed over, not taken as a miss.
  for (HashEntry* e = m_table.Lookup(key.Get()); e; e = m_table.LookupNext(e, key.Get())) {
    auto* object = static_cast<IArchiveObject*>(reinterpret_cast<Entry*>(e)->item);
    if (ObjectMatchesTypeOrQuery(object, typeOrQuery)) return object;
  }
  return nullptr;
}

void* IdIndex::FindAny(const char* name) const {
  NameKey key(name);
  if (key.IsEmpty()) return nullptr;
  HashEntry* e = m_table.Lookup(key.Get());
  return e ? reinterpret_cast<Entry*>(e)->item : nullptr;
}

int IdIndex::AddIfUnique(const char* name, IArchiveObject* object) {
  NameKey key(name);
  if (key.IsEmpty()) return 1;
  // The object must not be null here; only an empty name returns before it is used.
  const int32_t type = object->GetTypeCode();
  for (HashEntry* e = m_table.Lookup(key.Get()); e; e = m_table.LookupNext(e, key.Get())) {
    if (TypeOf(reinterpret_cast<Entry*>(e)->item) == type) return 0;
  }
  AddKey(key.Get(), object);
  return 1;
}

const char* IdIndex::FindOtherWithSameName(IArchiveObject* object, int32_t typeOrQuery, TextBuffer& out,
                                           IArchiveObject** other) const {
  // Cleared first, so that each return of null also leaves a null here.
  if (other) *other = nullptr;
  const char* id = GetObjectIdText(object);
  NameKey key(id);
  if (key.IsEmpty()) return nullptr;
  for (HashEntry* e = m_table.Lookup(key.Get()); e; e = m_table.LookupNext(e, key.Get())) {
    auto* candidate = static_cast<IArchiveObject*>(reinterpret_cast<Entry*>(e)->item);
    // The object itself is often indexed under its own ID and must not count as its own double.
    if (candidate == object || !ObjectMatchesTypeOrQuery(candidate, typeOrQuery)) continue;
    IIndexedObject* indexed = Indexed(object);
    out.AssignString(indexed ? indexed->GetCollectionName() : "");
    if (other) *other = candidate;
    // This is the text obtained from the object, not the index's copy of the key.
    return id;
  }
  return nullptr;
}

int32_t IdIndex::AddObjectsByName(const PtrArray& objects) {
  int32_t added = 0;
  for (int32_t i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<IArchiveObject*>(objects.GetAt(i));
    if (!object) continue;
    const char* identity = GetObjectIdentityText(object);
    if (IsPackedTextEmpty(identity)) continue;
    // Objects that share an identity each get an entry and are each counted.
    Add(identity, object);
    ++added;
  }
  return added;
}

int32_t IdIndex::AddItemsByText(const PtrArray& items, ItemTextFunc textOf) {
  int32_t added = 0;
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    void* item = items.GetAt(i);
    if (!item) continue;
    const char* text = textOf(item);
    // The callback sees no null item, but may itself return null for an item without text.
    if (IsPackedTextNullOrEmpty(text)) continue;
    Add(text, item);
    ++added;
  }
  return added;
}

// Array order decides who keeps a text. Take A (type 1, ID I1, identity X), B (type 1, I2, X), C
// (type 1, I1, Y) and D (type 2, I1, Z): B loses its whole list, C only its ID, D keeps both, and
// the result is 2.
int32_t IdIndex::ClearDuplicateIds(const PtrArray& objects) {
  IdIndex ids;
  IdIndex identities;
  int32_t changes = 0;
  for (int32_t i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<IArchiveObject*>(objects.GetAt(i));
    if (!object || !object->QueryKind(kKindIdentified)) continue;
    IIndexedObject* indexed = Indexed(object);
    if (!indexed) continue;
    TextBuffer& list = indexed->GetTextList();
    // An identity is one object's whatever its kind: a second holder is a
    // copy, and loses its ID with it. Checked first, so that the ID of a
    // copy never enters the ID index.
    const char* identity = GetItem(list, kTextItemIdentity);
    if (!IsPackedTextEmpty(identity)) {
      if (identities.FindAny(identity)) {
        list.Clear();
        ++changes;
        continue;
      }
      identities.Add(identity, object);
    }
    // IDs are numbered per kind: only an object of the same type clashes.
    const char* id = GetItem(list, kTextItemId);
    // AddIfUnique enters the ID when it is free, so this test also records it for the objects that
    // follow.
    if (!IsPackedTextEmpty(id) && ids.AddIfUnique(id, object) == 0) {
      ClearItem(list, kTextItemId);
      ++changes;
    }
  }
  return changes;
}
