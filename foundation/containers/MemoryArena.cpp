/*
 * Hands out memory by moving a used count forward in the newest of a chain of chunks; when a
 * request does not fit, a new chunk goes to the front. Text whose final size is unknown is written
 * in two steps: reserve the worst case, write, then advance the count by what was really used.
 * Nothing else may allocate from the arena between those steps. Single blocks are not given back:
 * Reset, FreeAll, TakeOver and Attach release chunks as a whole, and pointers into those chunks
 * end with them.
 */
#include "foundation/containers/MemoryArena.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

using Chunk = CMemoryArena::Chunk;

// Requests beyond this would overflow the 32-bit chunk arithmetic once the
// growth rules add their margins.
constexpr int32_t kMaxRequest = INT32_MAX - 200000;

int32_t RoundUp4(int32_t n) { return (n + 3) & ~3; }

void CheckRequest(int32_t n) {
  if (n < 0 || n > kMaxRequest) throw std::bad_alloc();
}

Chunk* NewChunk(int32_t n, Chunk* next) {
  CheckRequest(n);
  // Checked before rounding, so the sum cannot overflow; 1001 becomes 1004.
  int32_t capacity = RoundUp4(n);
  void* raw = ::operator new(sizeof(Chunk) + static_cast<size_t>(capacity));
  Chunk* chunk = static_cast<Chunk*>(raw);
  chunk->next = next;
  chunk->capacity = capacity;
  chunk->used = 0;
  return chunk;
}

// The alignment must be a power of two. With 13 used and alignment 8 the pad is 8 - 5 = 3; with 16
// used the outer mask turns 8 into 0.
int32_t PadFor(int32_t used, int32_t alignment) { return (alignment - (used & (alignment - 1))) & (alignment - 1); }

size_t WideLen(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

int32_t CheckedLength(size_t n) {
  // Tested as size_t, so that a huge length throws instead of wrapping when narrowed.
  if (n > static_cast<size_t>(kMaxRequest)) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}

}  // namespace

// The space left in the previous chunk is not used again before a Reset.
void CMemoryArena::AddChunk(int32_t n) { m_block = NewChunk(n, Newest()); }

void CMemoryArena::EnsureChunk(int32_t n) {
  // Acts only on an arena without chunks; an existing chunk is left as it is, however little room
  // it has.
  if (!m_block) AddChunk(std::max(n, 1000));
}

// Returns a place without moving the used count, so the same bytes are offered again until the
// caller commits them. A new chunk starts at its first data byte and ignores the pad.
char* CMemoryArena::ReserveAfterPad(int32_t n, int32_t pad) {
  CheckRequest(n);
  Chunk* chunk = Newest();
  if (!chunk) {
    AddChunk(n + 4000);
    return Newest()->Data();
  }
  if (chunk->capacity - chunk->used >= n + pad) return chunk->Data() + chunk->used + pad;
  // Growth follows the last chunk up to a margin of 100000: after a chunk of 4100, a request of
  // 200 that does not fit makes one of 4300. For n near kMaxRequest the sum still fits 32 bits,
  // and NewChunk then throws.
  AddChunk(n + std::min(chunk->capacity, 100000));
  return Newest()->Data();
}

void* CMemoryArena::Reserve(int32_t n) { return ReserveAfterPad(n, 0); }

void* CMemoryArena::AllocSlow(int32_t n, int32_t alignment) {
  // An alignment that is not a power of two from 1 to 16 is replaced by 8.
  if (alignment < 1 || alignment > 16 || (alignment & (alignment - 1))) alignment = 8;
  // A new chunk's data is 16-byte aligned, so padding matters only inside
  // the current chunk.
  char* p = ReserveAfterPad(n, m_block ? PadFor(Newest()->used, alignment) : 0);
  Chunk* chunk = Newest();
  // Measured from the chunk's start, so the pad is counted too: 13 used, alignment 8 and n = 10
  // give offset 16 and 26 used. The chunk is fetched after the reservation, which may have added
  // one.
  chunk->used = static_cast<int32_t>(p - chunk->Data()) + n;
  return p;
}

void CMemoryArena::AlignTo(int32_t alignment) noexcept {
  if (!m_block || alignment < 2 || (alignment & (alignment - 1))) return;
  Chunk* chunk = Newest();
  // Never adds a chunk; the count stops at the capacity instead. With capacity 1004 and 1001 used,
  // aligning to 16 would reach 1008 and is cut to 1004. Aligning to 4 is never cut, as capacities
  // are multiples of 4.
  chunk->used = std::min(chunk->used + PadFor(chunk->used, alignment), chunk->capacity);
}

void* CMemoryArena::AllocCopy(int32_t n, const void* src) {
  void* p = Alloc(n);
  // With n = 0 the source is not touched and may be null.
  if (n > 0) std::memcpy(p, src, static_cast<size_t>(n));
  return p;
}

void* CMemoryArena::AllocCopyAligned(int32_t n, const void* src) {
  void* p = AllocCopy(n, src);
  AlignTo4();
  return p;
}

char* CMemoryArena::CopyString(const char* text) {
  if (!text) text = "";
  return static_cast<char*>(AllocCopy(CheckedLength(std::strlen(text) + 1), text));
}

const char* CMemoryArena::CopyStringOrEmpty(const char* text) {
  // The shared empty text lies outside the arena and must not be written to, unlike the result of
  // CopyString.
  if (!text || !*text) return kEmptyText;
  return CopyString(text);
}

const char* CMemoryArena::CopyStringAligned(const char* text) {
  const char* copy = CopyStringOrEmpty(text);
  AlignTo4();
  return copy;
}

char* CMemoryArena::CopyWideAsUtf8(const char16_t* text) {
  if (!text) text = u"";
  int32_t units = CheckedLength(WideLen(text));
  // Three bytes per unit hold every UTF-8 form of a UTF-16 text (a pair
  // takes four bytes for two units).
  char* p = static_cast<char*>(Reserve(CheckedLength(static_cast<size_t>(units) * 3 + 1)));
  int32_t bytes = Utf8EncodeN(p, text, units);
  p[bytes] = 0;
  // Commits the bytes already written, so it must come directly after the Reserve, to land on the
  // same place. Two units such as "éa" reserve 7 bytes and keep 4.
  Alloc(bytes + 1);
  return p;
}

char16_t* CMemoryArena::CopyWideString(const char16_t* text) {
  if (!text) text = u"";
  size_t units = WideLen(text) + 1;
  void* p = AllocAligned(CheckedLength(units * 2), 2);
  std::memcpy(p, text, units * 2);
  return static_cast<char16_t*>(p);
}

const char* CMemoryArena::CopyAsPackedUtf8(const char* text) {
  if (!text) return kEmptyText;
  size_t n = 0;
  bool plain = true;
  for (; text[n]; ++n)
    if (static_cast<uint8_t>(text[n]) > 126) plain = false;
  // Plain text is returned as it is, not copied, so the caller's text must live as long as the
  // result.
  if (plain) return text;
  // Room for the marker, the n bytes and the terminator: "Zoë" has 4 bytes in UTF-8 and takes 6.
  char* p = static_cast<char*>(Alloc(CheckedLength(n + 2)));
  p[0] = static_cast<char>(0xFE);
  std::memcpy(p + 1, text, n + 1);
  return p;
}

const char16_t* CMemoryArena::WidenUtf8String(const char* text) {
  if (!text || !*text) return EmptyWideText();
  int32_t bytes = CheckedLength(std::strlen(text));
  // One unit per byte is always enough: invalid bytes become one unit each.
  char16_t* p = reinterpret_cast<char16_t*>(
      ReserveAfterPad(CheckedLength((static_cast<size_t>(bytes) + 1) * 2), m_block ? PadFor(Newest()->used, 2) : 0));
  int32_t units = Utf8DecodeLen(p, text, bytes);
  p[units] = 0;
  Chunk* chunk = Newest();
  // Only the real length is kept: "Zoë" reserves 10 bytes for its 4, but 3 units and the
  // terminator use 8.
  chunk->used = static_cast<int32_t>(reinterpret_cast<char*>(p) - chunk->Data()) + (units + 1) * 2;
  return p;
}

const char* CMemoryArena::CopyMarkedString(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return kEmptyText;
  // The size comes from the PackedText itself, since its UTF-16 form holds zero bytes that would
  // end a strlen early.
  return static_cast<const char*>(AllocCopy(PackedTextSize(packed), packed));
}

const char16_t* CMemoryArena::WidenMarkedString(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return EmptyWideText();
  int32_t bytes = PackedTextDecodedSize(packed);
  auto* p = reinterpret_cast<char16_t*>(ReserveAfterPad(bytes, m_block ? PadFor(Newest()->used, 2) : 0));
  int32_t units = 0;
  DecodePackedText(p, packed, &units);
  Chunk* chunk = Newest();
  // The decoded count leaves out the terminator, hence the extra unit.
  chunk->used = static_cast<int32_t>(reinterpret_cast<char*>(p) - chunk->Data()) + (units + 1) * 2;
  return p;
}

char* CMemoryArena::CopyWideToAnsi(const char16_t* text) {
  if (!text) text = u"";
  size_t units = WideLen(text);
  int32_t size = CheckedLength((units + 1) * 2);
  // The converter takes a PackedText: the UTF-16 form is the marker 0xFF and
  // the units with their terminator.
  std::unique_ptr<char[]> packed(new char[static_cast<size_t>(size) + 1]);
  packed[0] = static_cast<char>(0xFF);
  std::memcpy(packed.get() + 1, text, static_cast<size_t>(size));
  // Two bytes per unit leave room for double-byte code pages; what the converter does not fill
  // stays allocated.
  char* out = static_cast<char*>(Alloc(size));
  PackedTextToAnsi(out, size, packed.get());
  return out;
}

uint8_t* CMemoryArena::MakeSortKeyMarked(const char* packed, uint32_t flags) {
  // Goes through MakeSortKeyN so that an empty text still gets the room asked for in the flags.
  if (IsPackedTextNullOrEmpty(packed)) return MakeSortKeyN(u"", 0, flags);
  // Decoded outside the arena: only the key itself stays there.
  int32_t bytes = PackedTextDecodedSize(packed);
  char16_t stack[256];
  std::unique_ptr<char16_t[]> heap;
  char16_t* text = stack;
  // The array holds 512 bytes; a decoded size of 600 takes a heap block of 301 units.
  if (bytes > static_cast<int32_t>(sizeof stack)) {
    heap.reset(new char16_t[static_cast<size_t>(bytes) / 2 + 1]);
    text = heap.get();
  }
  int32_t units = 0;
  DecodePackedText(text, packed, &units);
  return MakeSortKeyN(text, units, flags);
}

char* CMemoryArena::CopyLowerAscii(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  // Returns the block, not the text: four zero bytes come first and the text starts at offset 4.
  // "Ab" takes 7 bytes. Only A to Z change, so the bytes of UTF-8 sequences stay intact.
  char* block = static_cast<char*>(Alloc(CheckedLength(n + 4)));
  std::memset(block, 0, 4);
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    block[4 + i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return block;
}

uint8_t* CMemoryArena::MakeSortKey(const char16_t* text, uint32_t flags) {
  int32_t units = text ? CheckedLength(WideLen(text)) : 0;
  return MakeSortKeyN(text ? text : u"", units, flags);
}

// The result points past the room, whose bytes lie directly before the key and are left for the
// caller to fill.
uint8_t* CMemoryArena::MakeSortKeyN(const char16_t* text, int32_t units, uint32_t flags) {
  int32_t room = static_cast<int32_t>(flags & kSortKeyRoomMask);
  // This shared result is not arena memory and must not be written to.
  if (units == 0 && room == 0) return reinterpret_cast<uint8_t*>(const_cast<char*>(kEmptyText));
  uint32_t mapFlags = LCMAP_SORTKEY | SORT_STRINGSORT;
  if (flags & kSortKeyLoose) mapFlags |= NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREWIDTH;
  // The design's room is 4 bytes per unit with the terminator; a key that
  // needs more (long expansions in some scripts) is measured and given its
  // room instead of being cut.
  int32_t size = CheckedLength((static_cast<size_t>(units) + 1) * 4);
  uint8_t* piece = static_cast<uint8_t*>(Reserve(CheckedLength(static_cast<size_t>(room) + size)));
  int32_t keyLength = MakeSortKeyFlagsW(piece + room, size, text, units, mapFlags);
  // So short a key for a text that is not empty can mean a failure or characters without weight.
  // The measuring call tells them apart, and only a size above the reserved one leads to a second
  // try.
  if (keyLength <= 1 && units > 0) {
    int32_t needed = MakeSortKeyFlagsW(nullptr, 0, text, units, mapFlags);
    if (needed > size) {
      size = needed;
      // The first reservation was not committed, so this one may reuse its place or move to a new
      // chunk; the piece pointer must be replaced either way.
      piece = static_cast<uint8_t*>(Reserve(CheckedLength(static_cast<size_t>(room) + size)));
      keyLength = MakeSortKeyFlagsW(piece + room, size, text, units, mapFlags);
    }
  }
  if (keyLength <= 0) {
    // A failed mapping is the empty key, which sorts after every other key.
    piece[room] = 0;
    keyLength = 1;
  }
  Chunk* chunk = Newest();
  // Only the room and the real key are kept; the rest of the reservation is free for the next
  // request.
  chunk->used = static_cast<int32_t>(reinterpret_cast<char*>(piece) - chunk->Data()) + room + keyLength;
  return piece + room;
}

// Keeps the largest chunk for reuse and frees the others, so every earlier pointer into the arena
// is dead. With capacities 5000, 9000 and 4000 from the newest on, 9000 replaces 5000 and 4000 is
// freed. The kept bytes are not zeroed.
void CMemoryArena::Reset() noexcept {
  Chunk* keep = Newest();
  if (!keep) return;
  for (Chunk* older = keep->next; older;) {
    Chunk* next = older->next;
    if (older->capacity >= keep->capacity) {
      ::operator delete(keep);
      keep = older;
    } else {
      ::operator delete(older);
    }
    older = next;
  }
  // The link may still name a freed chunk and has to be cut before the chain is used.
  keep->next = nullptr;
  keep->used = 0;
  m_block = keep;
}

void CMemoryArena::FreeChain(void* chain) noexcept {
  for (Chunk* chunk = static_cast<Chunk*>(chain); chunk;) {
    // Read before the chunk is freed, as the link lies inside it.
    Chunk* next = chunk->next;
    ::operator delete(chunk);
    chunk = next;
  }
}

void CMemoryArena::FreeAll() noexcept {
  FreeChain(m_block);
  m_block = nullptr;
}

void CMemoryArena::TakeOver(CMemoryArena& other) noexcept {
  // Without this test, FreeAll would free the very chunks to be taken.
  if (&other == this) return;
  FreeAll();
  // The chunks change owner without moving, so pointers into them remain valid.
  m_block = other.m_block;
  other.m_block = nullptr;
}

void CMemoryArena::Attach(void* chain) noexcept {
  // Attaching the chain already held must not free it. Any other chain becomes the arena's own and
  // has to consist of chunks made as in NewChunk.
  if (chain == m_block) return;
  FreeAll();
  m_block = chain;
}

int32_t CMemoryArena::GetChunkCount() const noexcept {
  int32_t n = 0;
  for (Chunk* chunk = Newest(); chunk; chunk = chunk->next) ++n;
  return n;
}

// Index 0 is the newest chunk; an index outside the chain gives -1.
int32_t CMemoryArena::GetChunkCapacity(int32_t i) const noexcept {
  if (i < 0) return -1;
  Chunk* chunk = Newest();
  for (; chunk && i > 0; --i) chunk = chunk->next;
  return chunk ? chunk->capacity : -1;
}
