#include "foundation/containers/HashTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/containers/PtrArray.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/IcuCollation.h"

// One chunk of a table's arena: {older chunk, capacity, used}, then data.
struct HashChunk {
  HashChunk* next;
  int32_t capacity;
  int32_t used;
  char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(HashChunk) == 16, "chunk data must stay 8-byte aligned");

namespace {

constexpr uint32_t kHashBit = 0x10000000;
// The largest bucket array (entries beyond it share buckets) and the
// largest arena chunk; both keep the 32-bit arithmetic of the layout safe.
constexpr uint32_t kMaxBuckets = 1u << 30;
constexpr int64_t kMaxChunk = INT32_MAX - 64;

int32_t PadFor(int32_t used, int32_t alignment) { return (alignment - (used & (alignment - 1))) & (alignment - 1); }

// Branch-free: names mix capitals and small letters at random places, where
// a branch per character would be mispredicted.
inline uint8_t LowerAscii(uint8_t c) { return static_cast<uint8_t>(c + ((static_cast<uint8_t>(c - 'A') < 26) << 5)); }
inline char16_t LowerAscii(char16_t c) {
  return static_cast<char16_t>(c + ((static_cast<char16_t>(c - u'A') < 26) << 5));
}

// Sets 0x20 in every byte 'A'-'Z' of a word (bytes from 0x80 on are left
// alone): eight bytes lowered without a branch.
inline uint64_t LowerAscii8(uint64_t w) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  // With bit 7 set in every byte the subtractions cannot borrow across
  // bytes; bit 7 then survives exactly where the low seven bits reach 'A'
  // (or '[').
  uint64_t high = w | kHigh;
  uint64_t atLeastA = high - 0x4141414141414141ULL;
  uint64_t aboveZ = high - 0x5B5B5B5B5B5B5B5BULL;
  uint64_t upper = atLeastA & ~aboveZ & ~w & kHigh;
  return w | (upper >> 2);
}

// 33 to the powers 0..16, modulo 2^32.
constexpr std::array<uint32_t, 17> kPow33 = [] {
  std::array<uint32_t, 17> powers{};
  uint32_t p = 1;
  for (uint32_t& x : powers) {
    x = p;
    p *= 33;
  }
  return powers;
}();

// b0 x 33^7 + b1 x 33^6 + ... + b7 (modulo 2^32) for the eight bytes of a
// word, b0 being the first byte in memory: the djb2 steps of eight bytes
// folded into a few multiplications on lanes of the word.
inline uint32_t Sum33Of8(uint64_t w) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kBytes = 0x00FF00FF00FF00FFULL;
  constexpr uint64_t kPairs = 0x0000FFFF0000FFFFULL;
  // Four 16-bit lanes of b(2k) x 33 + b(2k+1) (at most 8670).
  uint64_t pairs = (w & kBytes) * 33 + ((w >> 8) & kBytes);
  // Two 32-bit lanes of the four-byte sums (at most 9450300).
  uint64_t quads = (pairs & kPairs) * kPow33[2] + ((pairs >> 16) & kPairs);
  return static_cast<uint32_t>(quads) * kPow33[4] + static_cast<uint32_t>(quads >> 32);
}

#if defined(__SSE2__)
// The same for sixteen bytes on the vector unit: pairs, then quads by
// multiply-add of 16-bit lanes, then the four quads by 33^12, 33^8, 33^4, 1.
inline uint32_t Sum33Of16(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i by33 = _mm_set1_epi32((1 << 16) | 33);
  const __m128i by1089 = _mm_set1_epi32((1 << 16) | 1089);
  __m128i pairsLow = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), by33);  // at most 8670 each
  __m128i pairsHigh = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), by33);
  __m128i quads = _mm_madd_epi16(_mm_packs_epi32(pairsLow, pairsHigh), by1089);
  __m128i even = _mm_mul_epu32(quads, _mm_set_epi32(0, static_cast<int32_t>(kPow33[4]), 0, static_cast<int32_t>(kPow33[12])));
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(quads, 32), _mm_set_epi32(0, 1, 0, static_cast<int32_t>(kPow33[8])));
  __m128i sum = _mm_add_epi64(even, odd);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum)));
}

inline __m128i LowerAscii16(__m128i v) {
  __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  return _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}

// Sixteen zero bytes, then sixteen 0xFF bytes: a window of it keeps the last
// n bytes of a vector.
alignas(16) constexpr uint8_t kTailMask[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                               0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

// h = h * 33 + byte over the bytes of a text, lowered when asked. Once the
// length is known the bytes are taken sixteen (or eight) at a time: the hash
// is the same, with a short instruction stream, so that neighbouring
// lookups overlap their memory waits.
template <bool kLower>
inline uint32_t HashBytes33(const char* text) {
  uint32_t h = 0;
  if (!text) return h;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t n = std::strlen(text);
  if (n < 8) {
    for (; n > 0; --n, ++p) h = h * 33 + (kLower ? LowerAscii(*p) : *p);
    return h;
  }
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i v;
    for (; n >= 16; n -= 16, p += 16) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if constexpr (kLower) v = LowerAscii16(v);
      h = h * kPow33[16] + Sum33Of16(v);
    }
    if (n > 0) {
      // The last sixteen bytes of the text, of which the first 16 - n were
      // hashed already: cleared, they add nothing to the sum.
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
      v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTailMask + n)));
      if constexpr (kLower) v = LowerAscii16(v);
      h = h * kPow33[n] + Sum33Of16(v);
    }
    return h;
  }
#endif
  uint64_t w;
  for (; n >= 8; n -= 8, p += 8) {
    std::memcpy(&w, p, 8);
    if constexpr (kLower) w = LowerAscii8(w);
    h = h * kPow33[8] + Sum33Of8(w);
  }
  if (n > 0) {
    // The last eight bytes of the text, of which the first 8 - n were
    // hashed already: cleared, they add nothing to the sum.
    std::memcpy(&w, p + n - 8, 8);
    w &= ~uint64_t{0} << (8 * (8 - n));
    if constexpr (kLower) w = LowerAscii8(w);
    h = h * kPow33[n] + Sum33Of8(w);
  }
  return h;
}

inline uint32_t HashTextInline(const char* text) { return HashBytes33<false>(text) | kHashBit; }

inline uint32_t HashTextNoCaseInline(const char* text) {
  // The terminating zero counts too.
  return (HashBytes33<true>(text) * 33) | kHashBit;
}

inline uint32_t HashWideInline(const char16_t* text, bool foldAscii) {
  uint32_t h = 0;
  if (text) {
    if (foldAscii)
      for (const char16_t* p = text; *p; ++p) h = h * 33 + LowerAscii(*p);
    else
      for (const char16_t* p = text; *p; ++p) h = h * 33 + *p;
  }
  return h | kHashBit;
}

inline bool EqualText(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  return std::strcmp(a, b) == 0;
}

inline bool EqualTextNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  // Most keys are asked for in the spelling they were stored under.
  if (std::strcmp(a, b) == 0) return true;
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  for (;; ++pa, ++pb) {
    uint8_t ca = *pa, cb = *pb;
    if (ca == cb) {
      if (!ca) return true;
    } else if (LowerAscii(ca) != LowerAscii(cb)) {
      return false;
    }
  }
}

inline bool EqualWide(const char16_t* a, const char16_t* b, bool foldAscii) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    char16_t ca = *a, cb = *b;
    if (ca != cb && (!foldAscii || LowerAscii(ca) != LowerAscii(cb))) return false;
    if (!ca) return true;
  }
}

size_t WideLen(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

HashEntry** NewBuckets(uint32_t count) {
  auto** buckets = static_cast<HashEntry**>(::operator new(sizeof(HashEntry*) * count));
  std::memset(buckets, 0, sizeof(HashEntry*) * count);
  return buckets;
}

void FreeChunkChain(HashChunk* chunk, HashChunk* outside) noexcept {
  while (chunk) {
    HashChunk* next = chunk->next;
    if (chunk != outside) ::operator delete(chunk);
    chunk = next;
  }
}

// A signed 32-bit number in the first user field: the count of counting
// tables, by which CopyToArraySorted orders.
int32_t FirstField(const void* entry) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(entry) + sizeof(HashEntry), sizeof v);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Holder

CHashTableState::~CHashTableState() {
  ::operator delete(m_buckets);
  FreeChunkChain(m_chunks, m_outsideChunk);
}

// ---------------------------------------------------------------------------
// Hash functions

uint32_t CHashTable::HashText(const char* text) noexcept { return HashTextInline(text); }
uint32_t CHashTable::HashTextNoCase(const char* text) noexcept { return HashTextNoCaseInline(text); }
uint32_t CHashTable::HashWide(const char16_t* text) noexcept { return HashWideInline(text, false); }
uint32_t CHashTable::HashWideNoCase(const char16_t* text) noexcept { return HashWideInline(text, true); }

uint32_t CHashTable::HashBytes(const void* data, size_t n) noexcept {
  uint32_t h = 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = h * 33 + p[i];
  return h | kHashBit;
}

uint32_t CHashTable::HashPointer(const void* key) noexcept {
  // Both halves of a 64-bit pointer take part, folded into the 32-bit word
  // the hash was designed on.
  uint64_t v = reinterpret_cast<uintptr_t>(key);
  uint32_t x = static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 32);
  return ((x & 0xFFFF) * 33 + (x >> 16)) | kHashBit;
}

uint32_t CHashTable::HashWideLocale(const char16_t* text) {
  // Keys that the locale calls equal (case and accents disregarded) must
  // hash alike; a lower-cased copy would not do that for accents, ligatures
  // or ignorable characters. The loose sort key disregards at least as much
  // as the comparison, so equal keys always give equal sort keys.
  if (!text) text = u"";
  int32_t units = static_cast<int32_t>(std::min<size_t>(WideLen(text), INT32_MAX / 8));
  uint8_t stack[512];
  int32_t size = (units + 1) * 4;
  std::unique_ptr<uint8_t[]> heap;
  uint8_t* key = stack;
  if (size > static_cast<int32_t>(sizeof stack)) {
    heap.reset(new uint8_t[static_cast<size_t>(size)]);
    key = heap.get();
  }
  const uint32_t flags = LCMAP_SORTKEY | SORT_STRINGSORT | NORM_IGNORECASE | NORM_IGNORENONSPACE;
  int32_t length = MakeSortKeyFlagsW(key, size, text, units, flags);
  if (length <= 1 && units > 0) {
    int32_t needed = MakeSortKeyFlagsW(nullptr, 0, text, units, flags);
    if (needed > size) {
      heap.reset(new uint8_t[static_cast<size_t>(needed)]);
      key = heap.get();
      length = MakeSortKeyFlagsW(key, needed, text, units, flags);
    }
  }
  if (length <= 0) return kHashBit;
  return HashBytes(key, static_cast<size_t>(length));
}

// ---------------------------------------------------------------------------
// Set-up

void CHashTable::Init(HashGetKeyFunc getKey, int32_t keyType) noexcept {
  Destroy();
  m_getKey = getKey ? getKey : KeyInField;
  m_inlineKey = m_getKey == KeyInline ? 0 : -1;
  m_keyType = (keyType >= kHashKeyText && keyType <= kHashKeyPointer) ? keyType : kHashKeyText;
  m_compare = nullptr;
  m_hash = nullptr;
  HoldUserLocale(m_keyType == kHashKeyWideLocale);
}

void CHashTable::HoldUserLocale(bool hold) noexcept {
  if (hold == m_holdsLocale) return;
  if (hold) IcuHoldUserLocale();
  else IcuReleaseUserLocale();
  m_holdsLocale = hold;
}

void CHashTable::Init(int32_t keyType, int32_t bucketCount, HashGetKeyFunc getKey) noexcept {
  Init(getKey, keyType);
  if (bucketCount > 1) {
    uint32_t n = 32;
    while (n < static_cast<uint32_t>(bucketCount) && n < kMaxBuckets) n <<= 1;
    m_mask = n - 1;  // the bucket array itself comes with the first entry
  }
}

void CHashTable::InitCustom(HashGetKeyFunc getKey, HashCompareFunc compare, HashFunc hash) noexcept {
  Init(getKey, kHashKeyText);
  if (compare && hash) {
    m_keyType = -1;
    m_compare = compare;
    m_hash = hash;
  }
}

void CHashTable::SetInlineKey(int32_t offset) noexcept {
  m_inlineKey = std::max(offset, 0);
  m_getKey = KeyInline;
}

void CHashTable::SetEntryLayout(int32_t entrySize, int32_t growthFactor) noexcept {
  uint32_t size = static_cast<uint32_t>(std::clamp<int32_t>(entrySize, sizeof(HashEntry), 0xFFFF));
  uint32_t growth = static_cast<uint32_t>(std::clamp<int32_t>(growthFactor, 0, 0xFFFF));
  m_layout = size | (growth << 16);
}

void CHashTable::Destroy() noexcept {
  ::operator delete(m_buckets);
  m_buckets = nullptr;
  m_mask = 0;
  m_count = 0;
  FreeChunks();
}

void CHashTable::FreeChunks() noexcept {
  FreeChunkChain(m_chunks, m_outsideChunk);
  m_chunks = nullptr;
  m_outsideChunk = nullptr;
}

const void* CHashTable::KeyInField(const void* entry) noexcept {
  const void* key;
  std::memcpy(&key, static_cast<const char*>(entry) + sizeof(HashEntry), sizeof key);
  return key;
}

const void* CHashTable::KeyInline(const void* entry) noexcept {
  return static_cast<const char*>(entry) + sizeof(HashEntry);
}

// ---------------------------------------------------------------------------
// Keys

// One set of key rules per key type; the lookups are instantiated per set,
// so that hashing and comparing run inline without a dispatch per entry.
namespace {

struct TextKeys {
  static uint32_t Hash(const void* k, HashFunc) { return HashTextInline(static_cast<const char*>(k)); }
  static bool Equal(const void* a, const void* b, HashCompareFunc) {
    return EqualText(static_cast<const char*>(a), static_cast<const char*>(b));
  }
};
struct TextNoCaseKeys {
  static uint32_t Hash(const void* k, HashFunc) { return HashTextNoCaseInline(static_cast<const char*>(k)); }
  static bool Equal(const void* a, const void* b, HashCompareFunc) {
    return EqualTextNoCase(static_cast<const char*>(a), static_cast<const char*>(b));
  }
};
struct WideKeys {
  static uint32_t Hash(const void* k, HashFunc) { return HashWideInline(static_cast<const char16_t*>(k), false); }
  static bool Equal(const void* a, const void* b, HashCompareFunc) {
    return EqualWide(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b), false);
  }
};
struct WideLocaleKeys {
  static uint32_t Hash(const void* k, HashFunc) { return CHashTable::HashWideLocale(static_cast<const char16_t*>(k)); }
  static bool Equal(const void* a, const void* b, HashCompareFunc) {
    return CompareTextNoCaseW(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b)) == 0;
  }
};
struct WideNoCaseKeys {
  static uint32_t Hash(const void* k, HashFunc) { return HashWideInline(static_cast<const char16_t*>(k), true); }
  static bool Equal(const void* a, const void* b, HashCompareFunc) {
    return EqualWide(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b), true);
  }
};
struct PointerKeys {
  static uint32_t Hash(const void* k, HashFunc) { return CHashTable::HashPointer(k); }
  static bool Equal(const void* a, const void* b, HashCompareFunc) { return a == b; }
};
struct CustomKeys {
  static uint32_t Hash(const void* k, HashFunc fn) { return fn(k) | kHashBit; }
  static bool Equal(const void* a, const void* b, HashCompareFunc fn) { return fn(a, b); }
};

}  // namespace

template <class Keys>
[[gnu::always_inline]] inline HashEntry* CHashTable::WalkAs(HashEntry* e, uint32_t hash, const void* key) const {
  // The stored hash settles almost every mismatch before a key is read; the
  // two standard key layouts are read without a call.
  if (m_inlineKey >= 0) {
    // The key's address follows from the entry's without a further load.
    size_t offset = sizeof(HashEntry) + static_cast<size_t>(m_inlineKey);
    for (; e; e = e->next)
      if (e->hash == hash && Keys::Equal(reinterpret_cast<const char*>(e) + offset, key, m_compare)) return e;
  } else if (m_getKey == KeyInField) {
    for (; e; e = e->next)
      if (e->hash == hash && Keys::Equal(KeyInField(e), key, m_compare)) return e;
  } else {
    for (; e; e = e->next)
      if (e->hash == hash && Keys::Equal(m_getKey(e), key, m_compare)) return e;
  }
  return nullptr;
}

template <class Keys>
[[gnu::always_inline]] inline HashEntry* CHashTable::LookupAs(const void* key, uint32_t* hashOut) const {
  uint32_t hash = Keys::Hash(key, m_hash);
  if (hashOut) *hashOut = hash;
  if (m_count == 0) return nullptr;
  return WalkAs<Keys>(m_buckets[hash & m_mask], hash, key);
}

HashEntry* CHashTable::Find(const void* key, uint32_t* hashOut) const {
  switch (m_keyType) {
    case kHashKeyText: return LookupAs<TextKeys>(key, hashOut);
    case kHashKeyTextNoCase: return LookupAs<TextNoCaseKeys>(key, hashOut);
    case kHashKeyWide: return LookupAs<WideKeys>(key, hashOut);
    case kHashKeyWideLocale: return LookupAs<WideLocaleKeys>(key, hashOut);
    case kHashKeyWideNoCase: return LookupAs<WideNoCaseKeys>(key, hashOut);
    case kHashKeyPointer: return LookupAs<PointerKeys>(key, hashOut);
    default: return LookupAs<CustomKeys>(key, hashOut);
  }
}

HashEntry* CHashTable::FindInChain(HashEntry* e, uint32_t hash, const void* key) const {
  switch (m_keyType) {
    case kHashKeyText: return WalkAs<TextKeys>(e, hash, key);
    case kHashKeyTextNoCase: return WalkAs<TextNoCaseKeys>(e, hash, key);
    case kHashKeyWide: return WalkAs<WideKeys>(e, hash, key);
    case kHashKeyWideLocale: return WalkAs<WideLocaleKeys>(e, hash, key);
    case kHashKeyWideNoCase: return WalkAs<WideNoCaseKeys>(e, hash, key);
    case kHashKeyPointer: return WalkAs<PointerKeys>(e, hash, key);
    default: return WalkAs<CustomKeys>(e, hash, key);
  }
}

uint32_t CHashTable::HashOf(const void* key) const {
  switch (m_keyType) {
    case kHashKeyText: return TextKeys::Hash(key, m_hash);
    case kHashKeyTextNoCase: return TextNoCaseKeys::Hash(key, m_hash);
    case kHashKeyWide: return WideKeys::Hash(key, m_hash);
    case kHashKeyWideLocale: return WideLocaleKeys::Hash(key, m_hash);
    case kHashKeyWideNoCase: return WideNoCaseKeys::Hash(key, m_hash);
    case kHashKeyPointer: return PointerKeys::Hash(key, m_hash);
    default: return CustomKeys::Hash(key, m_hash);
  }
}

// ---------------------------------------------------------------------------
// Buckets

void CHashTable::Resize(uint32_t bucketCount) {
  HashEntry** buckets = NewBuckets(bucketCount);
  uint32_t mask = bucketCount - 1;
  if (m_buckets) {
    // Entries of one new bucket all come from one old bucket (the masks
    // nest), so relinking each old chain in its own order keeps every chain
    // newest first: reverse the old chain, then push each entry to the head
    // of its new bucket.
    for (uint32_t i = 0; i <= m_mask; ++i) {
      HashEntry* reversed = nullptr;
      for (HashEntry* e = m_buckets[i]; e;) {
        HashEntry* next = e->next;
        e->next = reversed;
        reversed = e;
        e = next;
      }
      for (HashEntry* e = reversed; e;) {
        HashEntry* next = e->next;
        HashEntry*& head = buckets[e->hash & mask];
        e->next = head;
        head = e;
        e = next;
      }
    }
    ::operator delete(m_buckets);
  }
  m_buckets = buckets;
  m_mask = mask;
}

void CHashTable::GrowIfNeeded() {
  if (!m_buckets && m_mask) {
    // Presized by Init: the array is made with the first entry.
    m_buckets = NewBuckets(m_mask + 1);
  }
  if (m_buckets && static_cast<uint32_t>(m_count) < m_mask) return;
  uint64_t target;
  if (m_growth == Growth::StringSet) {
    target = m_mask <= 126 ? 128 : 8 * (static_cast<uint64_t>(m_mask) + 1);
    m_layout = 16;
  } else if (m_mask == 0) {
    target = 32;
  } else {
    target = 32;
    while (target < 8 * static_cast<uint64_t>(m_count)) target <<= 1;
  }
  target = std::min<uint64_t>(target, kMaxBuckets);
  if (m_buckets && target <= static_cast<uint64_t>(m_mask) + 1) return;  // at the largest size
  Resize(static_cast<uint32_t>(target));
}

void CHashTable::Link(HashEntry* entry) noexcept {
  HashEntry*& head = m_buckets[entry->hash & m_mask];
  entry->next = head;
  entry->linked = 1;
  head = entry;
  ++m_count;
}

// ---------------------------------------------------------------------------
// Entries

HashEntry* CHashTable::NewEntry(int32_t extraBytes) {
  if (extraBytes < 0) extraBytes = 0;
  int64_t n = (static_cast<int64_t>(GetEntrySize()) + extraBytes + 3) & ~int64_t{3};
  if (n > kMaxChunk / 2) throw std::bad_alloc();
  void* p = ArenaAlloc(static_cast<int32_t>(n), 8);
  std::memset(p, 0, static_cast<size_t>(n));
  return static_cast<HashEntry*>(p);
}

int32_t CHashTable::InsertEntry(HashEntry* entry) {
  // The mark may be left over from a table that was emptied or freed since:
  // only the chain the entry would be in tells.
  if (entry->linked && m_buckets && m_count > 0) {
    for (const HashEntry* e = m_buckets[entry->hash & m_mask]; e; e = e->next) {
      if (e == entry) return -1;
    }
  }
  GrowIfNeeded();
  if (entry->hash == 0) entry->hash = HashOf(KeyOf(entry));
  Link(entry);
  return m_count;
}

bool CHashTable::UnlinkEntry(HashEntry* entry) noexcept {
  if (!entry || entry->hash == 0 || !m_buckets || m_count == 0) return false;
  for (HashEntry** link = &m_buckets[entry->hash & m_mask]; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      entry->next = nullptr;
      entry->hash = 0;
      entry->linked = 0;
      --m_count;
      return true;
    }
  }
  return false;
}

void CHashTable::RehashEntry(HashEntry* entry) {
  if (UnlinkEntry(entry)) InsertEntry(entry);
}

HashEntry* CHashTable::Lookup(const void* key) const { return m_count ? Find(key, nullptr) : nullptr; }

HashEntry* CHashTable::LookupWithHash(const void* key, uint32_t* hash) const {
  uint32_t h;
  HashEntry* e = Find(key, &h);
  if (hash) *hash = h;
  return e;
}

HashEntry* CHashTable::LookupNext(const HashEntry* entry, const void* key) const {
  if (!entry) return nullptr;
  return FindInChain(entry->next, entry->hash, key);
}

HashEntry* CHashTable::FindOrAdd(const void* key, bool* added, int32_t extraBytes) {
  uint32_t hash;
  HashEntry* e = LookupWithHash(key, &hash);
  if (added) *added = (e == nullptr);
  if (e) return e;
  GrowIfNeeded();
  e = NewEntry(extraBytes);
  e->hash = hash;
  Link(e);
  return e;
}

HashEntry* CHashTable::RemoveKey(const void* key) {
  HashEntry* e = Lookup(key);
  if (e) UnlinkEntry(e);
  return e;
}

int CHashTable::AddIfAbsent(const void* key, void* value) {
  uint32_t hash;
  if (LookupWithHash(key, &hash)) return 0;
  GrowIfNeeded();
  constexpr int32_t kPairSize = sizeof(HashEntry) + 2 * sizeof(void*);
  HashEntry* e = NewEntry(std::max(0, kPairSize - GetEntrySize()));
  void* fields[2] = {const_cast<void*>(key), value};
  std::memcpy(reinterpret_cast<char*>(e) + sizeof(HashEntry), fields, sizeof fields);
  e->hash = hash;
  Link(e);
  return 1;
}

// ---------------------------------------------------------------------------
// Walking

HashEntry* CHashTable::GetFirstEntry() const noexcept {
  if (m_count == 0) return nullptr;
  for (uint32_t i = 0; i <= m_mask; ++i)
    if (m_buckets[i]) return m_buckets[i];
  return nullptr;
}

HashEntry* CHashTable::GetNextEntry(const HashEntry* entry) const noexcept {
  if (!entry) return nullptr;
  if (entry->next) return entry->next;
  if (!m_buckets) return nullptr;
  for (uint32_t i = (entry->hash & m_mask) + 1; i <= m_mask && i != 0; ++i)
    if (m_buckets[i]) return m_buckets[i];
  return nullptr;
}

void CHashTable::ForEach(HashVisitFunc fn, void* user) const {
  ForEachEntry([&](HashEntry* e) { fn(e, user); });
}

void* CHashTable::FindFirst(HashFindFunc fn, void* user) const {
  for (HashEntry* e = GetFirstEntry(); e;) {
    HashEntry* next = GetNextEntry(e);
    if (void* result = fn(e, user)) return result;
    e = next;
  }
  return nullptr;
}

void CHashTable::CopyToArray(PtrArray& out) const {
  out.Reserve(m_count);
  for (HashEntry* e = GetFirstEntry(); e; e = GetNextEntry(e)) out.Add(e);
}

void CHashTable::CopyToArraySorted(PtrArray& out) const {
  int32_t first = out.GetCount();
  CopyToArray(out);
  void** items = out.GetItems();
  if (!items) return;
  std::stable_sort(items + first, items + out.GetCount(),
                   [](void* a, void* b) { return FirstField(a) > FirstField(b); });
}

// ---------------------------------------------------------------------------
// Emptying and moving

void CHashTable::RemoveAll() noexcept {
  m_count = 0;
  if (m_buckets) std::memset(m_buckets, 0, sizeof(HashEntry*) * (static_cast<size_t>(m_mask) + 1));
  if (!m_chunks) return;
  if (!m_chunks->next) {
    m_chunks->used = 0;
    return;
  }
  // Several chunks become one that holds what they held, so that refilling
  // the table to its former size needs no further chunk.
  // Each chunk began aligned; in one chunk the same pieces may need up to 7
  // bytes of padding where a chunk began.
  int64_t total = 0;
  for (HashChunk* c = m_chunks; c; c = c->next) total += c->used + 8;
  FreeChunks();
  total = std::min<int64_t>((total + 3) & ~int64_t{3}, kMaxChunk);
  if (total <= 0) return;
  void* raw = ::operator new(sizeof(HashChunk) + static_cast<size_t>(total), std::nothrow);
  if (!raw) return;  // the next allocation makes a chunk by the usual rule
  auto* chunk = static_cast<HashChunk*>(raw);
  chunk->next = nullptr;
  chunk->capacity = static_cast<int32_t>(total);
  chunk->used = 0;
  m_chunks = chunk;
}

void CHashTable::DetachTo(CHashTableState& holder) noexcept {
  ::operator delete(holder.m_buckets);
  FreeChunkChain(holder.m_chunks, holder.m_outsideChunk);
  holder.m_count = m_count;
  holder.m_mask = m_mask;
  holder.m_buckets = m_buckets;
  holder.m_chunks = m_chunks;
  holder.m_outsideChunk = m_outsideChunk;
  m_count = 0;
  m_mask = 0;
  m_buckets = nullptr;
  m_chunks = nullptr;
  m_outsideChunk = nullptr;
}

void CHashTable::RestoreFrom(CHashTableState& holder) noexcept {
  if (holder.IsEmpty()) {
    RemoveAll();
    return;
  }
  Destroy();
  m_count = holder.m_count;
  m_mask = holder.m_mask;
  m_buckets = holder.m_buckets;
  m_chunks = holder.m_chunks;
  m_outsideChunk = holder.m_outsideChunk;
  holder.m_count = 0;
  holder.m_mask = 0;
  holder.m_buckets = nullptr;
  holder.m_chunks = nullptr;
  holder.m_outsideChunk = nullptr;
}

// ---------------------------------------------------------------------------
// Arena

void* CHashTable::ArenaAlloc(int32_t n, int32_t alignment) {
  if (n < 0) n = 0;
  HashChunk* chunk = m_chunks;
  if (chunk) {
    int32_t pad = PadFor(chunk->used, alignment);
    if (static_cast<int64_t>(chunk->capacity) - chunk->used >= static_cast<int64_t>(n) + pad) {
      char* p = chunk->Data() + chunk->used + pad;
      chunk->used += pad + n;
      return p;
    }
  }
  // The first chunk has room for about a hundred entries; later chunks grow
  // with the newest one, so a table of n entries needs O(log n) chunks.
  int64_t size = chunk ? static_cast<int64_t>(n) + chunk->capacity
                       : static_cast<int64_t>(n) + 100 * (static_cast<int64_t>(GetEntrySize()) + GetGrowthFactor());
  if (n > kMaxChunk) throw std::bad_alloc();
  size = std::min<int64_t>((size + 3) & ~int64_t{3}, kMaxChunk & ~int64_t{3});
  auto* fresh = static_cast<HashChunk*>(::operator new(sizeof(HashChunk) + static_cast<size_t>(size)));
  fresh->next = chunk;
  fresh->capacity = static_cast<int32_t>(size);
  fresh->used = n;
  m_chunks = fresh;
  return fresh->Data();
}

void* CHashTable::AllocEntryBytes(int32_t n) { return ArenaAlloc(n, 8); }

void* CHashTable::AllocCopy(const void* bytes, int32_t n) {
  void* p = ArenaAlloc(n, 1);
  if (n > 0) std::memcpy(p, bytes, static_cast<size_t>(n));
  return p;
}

char* CHashTable::AllocCopyString(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  if (n > static_cast<size_t>(kMaxChunk)) throw std::bad_alloc();
  return static_cast<char*>(AllocCopy(text, static_cast<int32_t>(n)));
}

char16_t* CHashTable::AllocCopyWide(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = (WideLen(text) + 1) * 2;
  if (n > static_cast<size_t>(kMaxChunk)) throw std::bad_alloc();
  void* p = ArenaAlloc(static_cast<int32_t>(n), 2);
  std::memcpy(p, text, n);
  return static_cast<char16_t*>(p);
}

char16_t* CHashTable::AllocMarkedWide(const char16_t* text) {
  if (!text) text = u"";
  size_t n = (WideLen(text) + 2) * 2;
  if (n > static_cast<size_t>(kMaxChunk)) throw std::bad_alloc();
  auto* p = static_cast<char16_t*>(ArenaAlloc(static_cast<int32_t>(n), 2));
  p[0] = 0xFFFF;
  std::memcpy(p + 1, text, n - 2);
  return p + 1;
}

char* CHashTable::AllocCopyPacked(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return nullptr;
  if (static_cast<uint8_t>(packed[0]) != kPackedWide) {
    // Plain 8-bit text is copied as it is; the UTF-8 and escaped forms
    // without their marker.
    const char* text = static_cast<uint8_t>(packed[0]) >= kPackedEscaped ? packed + 1 : packed;
    return AllocCopyString(text);
  }
  int32_t room = PackedWideUtf8Size(packed);
  auto* p = static_cast<char*>(ArenaAlloc(room, 1));
  const char* utf8 = PackedTextTo8BitOrUtf8(p, packed);
  // Give back what the conversion did not need.
  if (utf8 == p && m_chunks) m_chunks->used -= room - static_cast<int32_t>(std::strlen(p) + 1);
  return p;
}

char16_t* CHashTable::AllocWideFromMarked(const char* text) {
  if (!text) return nullptr;
  uint8_t first = static_cast<uint8_t>(text[0]);
  if (first == kPackedWide || first == kPackedUtf8 || first == kPackedEscaped || first == 0) {
    int32_t bytes = PackedTextDecodedSize(text);
    auto* p = static_cast<char16_t*>(ArenaAlloc(bytes, 2));
    int32_t units = 0;
    DecodePackedText(p, text, &units);
    m_chunks->used -= bytes - (units + 1) * 2;
    return p;
  }
  // Unmarked: UTF-8 (not the plain 8-bit form of a PackedText).
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kMaxChunk) / 2 - 2) throw std::bad_alloc();
  auto* p = static_cast<char16_t*>(ArenaAlloc(static_cast<int32_t>((n + 1) * 2), 2));
  int32_t units = Utf8DecodeLen(p, text, static_cast<int32_t>(n));
  p[units] = 0;
  m_chunks->used -= static_cast<int32_t>(n - static_cast<size_t>(units)) * 2;
  return p;
}

void CHashTable::AlignArena() noexcept {
  if (m_chunks) m_chunks->used = std::min(m_chunks->used + PadFor(m_chunks->used, 4), m_chunks->capacity);
}

bool CHashTable::AttachChunk(void* buffer, int32_t bytes) noexcept {
  if (m_chunks || !buffer || (reinterpret_cast<uintptr_t>(buffer) & 7) != 0 ||
      bytes < static_cast<int32_t>(sizeof(HashChunk)) + 4)
    return false;
  auto* chunk = static_cast<HashChunk*>(buffer);
  chunk->next = nullptr;
  chunk->capacity = (bytes - static_cast<int32_t>(sizeof(HashChunk))) & ~3;
  chunk->used = 0;
  m_chunks = chunk;
  m_outsideChunk = chunk;
  return true;
}

void CHashTable::ForgetArena() noexcept {
  m_count = 0;
  if (m_buckets) std::memset(m_buckets, 0, sizeof(HashEntry*) * (static_cast<size_t>(m_mask) + 1));
  FreeChunks();
}

int32_t CHashTable::GetChunkCount() const noexcept {
  int32_t n = 0;
  for (HashChunk* c = m_chunks; c; c = c->next) ++n;
  return n;
}

int32_t CHashTable::GetChunkCapacity(int32_t i) const noexcept {
  if (i < 0) return -1;
  HashChunk* c = m_chunks;
  for (; c && i > 0; --i) c = c->next;
  return c ? c->capacity : -1;
}

// ---------------------------------------------------------------------------
// String sets

StringSet::StringSet(int32_t keyType) noexcept {
  Init(KeyInline, keyType == kHashKeyTextNoCase ? kHashKeyTextNoCase : kHashKeyText);
  m_growth = Growth::StringSet;
  SetEntryLayout(sizeof(HashEntry), 0);
}

const char* StringSet::Add(const char* text) {
  if (!text) return nullptr;
  uint32_t hash;
  if (HashEntry* e = LookupWithHash(text, &hash)) return static_cast<const char*>(KeyInline(e));
  size_t n = std::strlen(text) + 1;
  if (n > static_cast<size_t>(kMaxChunk) / 2) throw std::bad_alloc();
  GrowIfNeeded();
  auto* e = static_cast<HashEntry*>(ArenaAlloc(static_cast<int32_t>(sizeof(HashEntry) + n), 8));
  e->hash = hash;
  char* copy = reinterpret_cast<char*>(e) + sizeof(HashEntry);
  std::memcpy(copy, text, n);
  Link(e);
  return copy;
}

const char* StringSet::AddPacked(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return nullptr;
  uint8_t first = static_cast<uint8_t>(packed[0]);
  if (first == kPackedUtf8 || first == kPackedEscaped) return Add(packed + 1);
  if (first != kPackedWide) return Add(packed);
  std::unique_ptr<char[]> buf(new char[static_cast<size_t>(PackedWideUtf8Size(packed))]);
  return Add(PackedTextTo8BitOrUtf8(buf.get(), packed));
}

const char* StringSet::Find(const char* text) const {
  HashEntry* e = text ? Lookup(text) : nullptr;
  return e ? static_cast<const char*>(KeyInline(e)) : nullptr;
}

WideNameSet::WideNameSet() noexcept {
  Init(KeyInline, kHashKeyWideNoCase);
  SetEntryLayout(sizeof(HashEntry), 0);
}

const char16_t* WideNameSet::Add(const char16_t* text) {
  if (!text) text = u"";
  uint32_t hash;
  if (LookupWithHash(text, &hash)) return nullptr;
  size_t n = (WideLen(text) + 1) * 2;
  if (n > static_cast<size_t>(kMaxChunk) / 2) throw std::bad_alloc();
  GrowIfNeeded();
  auto* e = static_cast<HashEntry*>(ArenaAlloc(static_cast<int32_t>(sizeof(HashEntry) + n), 8));
  e->hash = hash;
  auto* copy = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(e) + sizeof(HashEntry));
  std::memcpy(copy, text, n);
  Link(e);
  return copy;
}

const char16_t* WideNameSet::AddNumbered(const char16_t* text, int32_t* counter) {
  if (!text) text = u"";
  std::u16string name(text);
  size_t split = name.size();
  size_t lastSeparator = name.find_last_of(u"/\\");
  size_t lastDot = name.rfind(u'.');
  if (lastDot != std::u16string::npos && (lastSeparator == std::u16string::npos || lastDot > lastSeparator))
    split = lastDot;
  std::u16string candidate;
  for (int64_t n = counter ? std::max(*counter, 0) : 0; n <= INT32_MAX; ++n) {
    candidate.assign(name, 0, split);
    for (char c : std::to_string(n)) candidate.push_back(static_cast<char16_t>(c));
    candidate.append(name, split, std::u16string::npos);
    if (const char16_t* stored = Add(candidate.c_str())) {
      if (counter) *counter = n < INT32_MAX ? static_cast<int32_t>(n + 1) : INT32_MAX;
      return stored;
    }
  }
  return nullptr;
}
