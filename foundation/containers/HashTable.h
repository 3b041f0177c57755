#pragma once
// The program's one hash table: an intrusive chained table whose entries are
// carved from the table's own growing arena, so that building a large index
// costs few allocations and dropping it costs none per entry.
//
// Entries begin with a HashEntry header {hash, next}; the user's fields
// follow it (derive from HashEntry or put it first). A get-key callback maps
// an entry to its key; the key type chooses how keys compare and hash:
//
//   type 0 (and any unknown value)  8-bit text, exact bytes
//   type 1  8-bit text, ASCII letters without regard to case
//   type 2  UTF-16 text, exact units
//   type 3  UTF-16 text, locale comparison disregarding case and
//           non-spacing marks (CompareTextNoCaseW); while a table of this
//           type exists, the user's locale cannot change (IcuSetUserLocale
//           refuses), as every stored hash depends on it
//   type 4  UTF-16 text, ASCII letters without regard to case
//   type 5  pointer (or an integer cast to one), identity
//
// Hashes are h = h * 33 + c from 0 over the bytes or units (ASCII-lowered
// for types 1 and 4; type 1 also counts the terminating zero), with bit 28
// set so that a computed hash is never 0. Type 3 hashes the bytes of the
// locale's sort key made under the comparison's own rules (case and
// non-spacing marks disregarded), so that every two keys the locale calls
// equal hash alike; a lower-cased copy would not (accents, ligatures,
// ignorable characters). Pointers of 64 bits are folded to 32 (low half XOR
// high half) before the design's (low 16) x 33 + (high 16). Hashes are
// stored in the entries: growing never calls the callbacks again.
//
// Iteration order (ForEach, FindFirst, CopyToArray, GetFirstEntry and
// GetNextEntry) is stable and depends only on the keys, the order in which
// entries were linked and the bucket count: buckets in ascending index
// (hash AND mask), and inside a bucket the most recently linked entry
// first. Growing splits every bucket keeping that order. The hashes are
// fixed functions of the key (no per-run seed), so the same inserts give the
// same order in every run. Callers that write files in this order (the ZIP
// package) rely on it.
//
// Bucket counts are powers of two: 32 at the first insertion, then, when
// the count reaches the mask, the smallest power of two from 32 on that is
// at least 8 x count.

#include <cstddef>
#include <cstdint>

class PtrArray;

struct HashEntry {
  uint32_t hash;    // 0 while not linked (or not yet computed)
  // Set while the entry is in a table's bucket. Kept apart from the hash,
  // which callers may fill in before linking: linking an entry twice would
  // make its bucket a loop that no lookup leaves.
  uint32_t linked;
  HashEntry* next;  // next entry in the same bucket
};
static_assert(sizeof(HashEntry) == 16, "user fields start 8-byte aligned");

enum HashKeyType : int32_t {
  kHashKeyText = 0,
  kHashKeyTextNoCase = 1,
  kHashKeyWide = 2,
  kHashKeyWideLocale = 3,
  kHashKeyWideNoCase = 4,
  kHashKeyPointer = 5,
};

using HashGetKeyFunc = const void* (*)(const void* entry);
using HashCompareFunc = bool (*)(const void* storedKey, const void* askedKey);
using HashFunc = uint32_t (*)(const void* key);
using HashVisitFunc = void (*)(void* entry, void* user);
using HashFindFunc = void* (*)(void* entry, void* user);

// The whole state of a table moved out by CHashTable::DetachTo; frees what
// it still holds when it dies.
class CHashTableState {
 public:
  CHashTableState() noexcept = default;
  ~CHashTableState();
  CHashTableState(const CHashTableState&) = delete;
  CHashTableState& operator=(const CHashTableState&) = delete;
  bool IsEmpty() const noexcept { return m_buckets == nullptr && m_chunks == nullptr; }
  int32_t GetCount() const noexcept { return m_count; }

 private:
  friend class CHashTable;
  int32_t m_count = 0;
  uint32_t m_mask = 0;
  HashEntry** m_buckets = nullptr;
  struct HashChunk* m_chunks = nullptr;
  struct HashChunk* m_outsideChunk = nullptr;
};

class CHashTable {
 public:
  CHashTable() noexcept = default;
  CHashTable(HashGetKeyFunc getKey, int32_t keyType) noexcept { Init(getKey, keyType); }
  ~CHashTable() {
    Destroy();
    HoldUserLocale(false);
  }
  CHashTable(const CHashTable&) = delete;
  CHashTable& operator=(const CHashTable&) = delete;

  // --- set-up
  // Empty table with the callbacks of the key type. A null get-key callback
  // reads the key pointer from the first user field (KeyInField), the layout
  // AddIfAbsent writes.
  void Init(HashGetKeyFunc getKey, int32_t keyType) noexcept;
  // The same with room for about `bucketCount` entries before the first
  // growth (the bucket count is rounded up to a power of two).
  void Init(int32_t keyType, int32_t bucketCount, HashGetKeyFunc getKey = nullptr) noexcept;
  // A table with the caller's own comparison and hash (bit 28 is added to
  // every hash the callback gives).
  void InitCustom(HashGetKeyFunc getKey, HashCompareFunc compare, HashFunc hash) noexcept;
  // Keys stored inline in the entries, `offset` bytes after the header
  // ({hash, next, other fields, key bytes}); replaces the get-key callback.
  void SetInlineKey(int32_t offset) noexcept;
  // Entry size in bytes (at least the header) and the arena growth factor,
  // kept as one layout word (low 16 bits size, high 16 bits growth).
  void SetEntryLayout(int32_t entrySize, int32_t growthFactor) noexcept;
  // Frees buckets and chunks; the callbacks stay.
  void Destroy() noexcept;

  // --- standard get-key callbacks
  // The key pointer held in the first user field: {hash, next, key, ...}.
  static const void* KeyInField(const void* entry) noexcept;
  // The key stored inline right after the header: {hash, next, key bytes}.
  static const void* KeyInline(const void* entry) noexcept;

  // --- entries
  // A zero-filled entry of entry size + extra bytes (rounded up to 4) from
  // the arena, 8-byte aligned; not linked.
  HashEntry* NewEntry(int32_t extraBytes = 0);
  // Links an entry at the head of its bucket (an entry whose hash is 0 gets
  // the hash of its key first); returns the new count. An entry that is
  // already linked in this table is refused: nothing changes and -1 is
  // returned.
  int32_t InsertEntry(HashEntry* entry);
  // Removes the entry from its bucket and clears its hash; false (and
  // nothing changed) when the entry is not linked in this table.
  bool UnlinkEntry(HashEntry* entry) noexcept;
  // Unlink and insert again, for an entry whose key changed.
  void RehashEntry(HashEntry* entry);

  // --- lookup
  // The most recently linked entry with an equal key, or null (null at once,
  // without any callback, when the table is empty).
  HashEntry* Lookup(const void* key) const;
  // The same, also giving the key's hash (computed even when the table is
  // empty).
  HashEntry* LookupWithHash(const void* key, uint32_t* hash) const;
  // The next entry after `entry` in its bucket whose key equals `key`: the
  // way to walk several entries that share one key.
  HashEntry* LookupNext(const HashEntry* entry, const void* key) const;
  // The entry of that key, or a new linked entry of the table's entry size
  // (plus extraBytes, for a key stored inline) with its user fields zeroed
  // (*added set to true); the caller stores the key in it before the next
  // lookup.
  HashEntry* FindOrAdd(const void* key, bool* added, int32_t extraBytes = 0);
  // Lookup, then UnlinkEntry; the entry's memory stays in the arena.
  HashEntry* RemoveKey(const void* key);
  // A new entry {hash, next, key, value} unless the key is present (the key
  // pointer is stored as given, not copied); 1 when added, 0 when present.
  int AddIfAbsent(const void* key, void* value);
  // The key's hash by the table's key type.
  uint32_t HashOf(const void* key) const;

  // --- walking (in the stable order described above; `fn` may unlink the
  // entry it is given but must not link new ones)
  void ForEach(HashVisitFunc fn, void* user) const;
  void* FindFirst(HashFindFunc fn, void* user) const;
  template <class F>
  void ForEachEntry(F&& f) const {
    for (HashEntry* e = GetFirstEntry(); e;) {
      HashEntry* next = GetNextEntry(e);
      f(e);
      e = next;
    }
  }
  HashEntry* GetFirstEntry() const noexcept;
  HashEntry* GetNextEntry(const HashEntry* entry) const noexcept;
  // Reserves the count and appends every entry.
  void CopyToArray(PtrArray& out) const;
  // The same, ordered by the 32-bit signed number in the first user field,
  // largest first (entries with equal numbers keep the walking order).
  void CopyToArraySorted(PtrArray& out) const;

  // --- emptying and moving
  // Count 0, buckets cleared (their number kept). When the arena has more
  // than one chunk, all are freed and one chunk of their total used size is
  // made; the arena is then empty but keeps that chunk.
  void RemoveAll() noexcept;
  // Moves count, buckets and arena into the holder (whose own former
  // contents are freed); the table is left empty with its callbacks.
  void DetachTo(CHashTableState& holder) noexcept;
  // Frees the table's contents and moves the holder's state back; an empty
  // holder gives RemoveAll.
  void RestoreFrom(CHashTableState& holder) noexcept;

  // --- the table's arena
  // n bytes taken from the arena, 8-byte aligned, not zeroed.
  void* AllocEntryBytes(int32_t n);
  void* AllocCopy(const void* bytes, int32_t n);
  // An 8-bit text with its terminator; null gives null.
  char* AllocCopyString(const char* text);
  // A UTF-16 text with its terminator (2-byte aligned); null gives null.
  char16_t* AllocCopyWide(const char16_t* text);
  // From a PackedText: marked UTF-8 stored without its marker, UTF-16
  // converted to UTF-8, 8-bit text copied (after an escape byte); null or
  // empty gives null.
  char* AllocCopyPacked(const char* packed);
  // A UTF-16 text behind the 16-bit marker 0xFFFF; returns the text.
  char16_t* AllocMarkedWide(const char16_t* text);
  // A UTF-16 copy of a PackedText, or of an unmarked UTF-8 text.
  char16_t* AllocWideFromMarked(const char* text);
  // Rounds the newest chunk's used count up to a multiple of 4.
  void AlignArena() noexcept;
  // An outside buffer becomes the arena's first chunk (it is never freed by
  // the table). Refused (false) unless the arena has no chunk yet and the
  // buffer is 8-byte aligned with room for the chunk header.
  bool AttachChunk(void* buffer, int32_t bytes) noexcept;
  // Drops the arena: the table's own chunks are freed, an attached outside
  // buffer is forgotten, and the table is emptied (its entries lived there).
  void ForgetArena() noexcept;

  // --- state
  int32_t GetCount() const noexcept { return m_count; }
  bool IsEmpty() const noexcept { return m_count == 0; }
  // Bucket count (0 before the first insertion unless presized).
  int32_t GetBucketCount() const noexcept { return m_mask ? static_cast<int32_t>(m_mask) + 1 : 0; }
  int32_t GetKeyType() const noexcept { return m_keyType; }
  int32_t GetEntrySize() const noexcept { return static_cast<int32_t>(m_layout & 0xFFFF); }
  int32_t GetGrowthFactor() const noexcept { return static_cast<int32_t>(m_layout >> 16); }
  int32_t GetChunkCount() const noexcept;
  // Capacity of arena chunk i counted from the newest (0); -1 when absent.
  int32_t GetChunkCapacity(int32_t i) const noexcept;
  const void* KeyOf(const HashEntry* entry) const noexcept {
    return m_inlineKey >= 0 ? reinterpret_cast<const char*>(entry) + sizeof(HashEntry) + m_inlineKey
                            : m_getKey(entry);
  }

  // --- the hash functions of the key types (bit 28 set)
  static uint32_t HashText(const char* text) noexcept;
  static uint32_t HashTextNoCase(const char* text) noexcept;
  static uint32_t HashWide(const char16_t* text) noexcept;
  static uint32_t HashWideLocale(const char16_t* text);
  static uint32_t HashWideNoCase(const char16_t* text) noexcept;
  static uint32_t HashPointer(const void* key) noexcept;
  // h * 33 + byte over a block of bytes (bit 28 set).
  static uint32_t HashBytes(const void* data, size_t n) noexcept;

 protected:
  // How the bucket array grows: the general rule, or the string sets' rule
  // (128 buckets first, then 8 x the bucket count).
  enum class Growth : uint8_t { General, StringSet };
  Growth m_growth = Growth::General;

  void GrowIfNeeded();
  void Link(HashEntry* entry) noexcept;
  // Raw arena: room for n bytes after aligning to `alignment`, committed.
  void* ArenaAlloc(int32_t n, int32_t alignment);

 private:
  void Resize(uint32_t bucketCount);
  // The key's entry (hash given back when asked); instantiated per key type.
  HashEntry* Find(const void* key, uint32_t* hashOut) const;
  template <class Keys>
  HashEntry* LookupAs(const void* key, uint32_t* hashOut) const;
  template <class Keys>
  HashEntry* WalkAs(HashEntry* e, uint32_t hash, const void* key) const;
  HashEntry* FindInChain(HashEntry* e, uint32_t hash, const void* key) const;
  // Holds the user's locale while the key type hashes by it.
  void HoldUserLocale(bool hold) noexcept;
  bool m_holdsLocale = false;
  void FreeChunks() noexcept;

  HashGetKeyFunc m_getKey = KeyInField;
  int32_t m_inlineKey = -1;  // offset of an inline key after the header, or -1
  HashCompareFunc m_compare = nullptr;
  HashFunc m_hash = nullptr;
  uint32_t m_layout = 32;  // entry size 32 (header, key, value), growth 0
  int32_t m_keyType = 0;   // -1: the caller's own callbacks
  struct HashChunk* m_chunks = nullptr;        // newest first
  struct HashChunk* m_outsideChunk = nullptr;  // attached buffer, never freed
  int32_t m_count = 0;
  uint32_t m_mask = 0;
  HashEntry** m_buckets = nullptr;
};

// A set of 8-bit texts stored inline in the table's entries {hash, next,
// bytes}. Equal texts are stored once; the stored copy lives as long as the
// set (or until RemoveAll).
class StringSet : public CHashTable {
 public:
  // Key type 0 (exact) unless another text type is asked for.
  explicit StringSet(int32_t keyType = kHashKeyText) noexcept;
  // The stored copy of an equal text, or a new stored copy of this one.
  const char* Add(const char* text);
  // The same from a PackedText (its UTF-8 or 8-bit form); empty gives null.
  const char* AddPacked(const char* packed);
  // The stored copy, or null.
  const char* Find(const char* text) const;
};

// A set of UTF-16 names compared without regard to ASCII case (key type 4),
// stored inline behind the entry header; for unique output names.
class WideNameSet : public CHashTable {
 public:
  WideNameSet() noexcept;
  // Null when an equal name is present; else stores it and returns the copy.
  const char16_t* Add(const char16_t* text);
  // Inserts a decimal counter before the extension's dot (the last '.' after
  // the last '/' or '\\'; at the end when there is none), starting from
  // *counter (0 when counter is null) and counting up until the name is
  // free; stores and returns it and gives back the next counter value.
  const char16_t* AddNumbered(const char16_t* text, int32_t* counter);
  bool Contains(const char16_t* text) const { return Lookup(text) != nullptr; }
};
