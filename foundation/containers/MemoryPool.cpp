/*
 * Carves variable-sized blocks out of heap chunks and takes them back one at a time. Alloc picks a
 * free block through FindFree, adds a chunk when none fits, and cuts off a tail worth keeping;
 * Free puts the block back on the free list and joins it with free neighbours. Two lists must
 * agree: the one over all blocks, in address order inside a chunk, and the free list, whose links
 * lie in memory the caller used before. The sign of size and the tag change together at each
 * handover, and Free and CheckConsistency test that pair.
 */
#include "foundation/containers/MemoryPool.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/text/Unicode.h"
#include "platform/Errors.h"

struct CMemoryPool::Block {
  Block* next;  // all blocks
  Block* prev;
  int32_t size;  // header included; negative while in use
  uint32_t tag;  // tells a block in use from a free one and from stray memory
};

struct CMemoryPool::Chunk {
  Chunk* next;
  int64_t bytes;  // the one initial block's size
  Block* First() noexcept { return reinterpret_cast<Block*>(this + 1); }
};

namespace {

// Links of the free list, kept in a free block's own memory.
struct FreeLinks {
  void* nextFree;
  void* prevFree;
};
static_assert(sizeof(FreeLinks) + CMemoryPool::kHeaderSize <= CMemoryPool::kMinBlock);

constexpr uint32_t kInUseMark = 0x9E3779B9;
constexpr uint32_t kFreeMark = 0x7F4A7C15;
// Keeps the chunk arithmetic inside int32_t: the largest request gives a block of 536870936 bytes
// and a chunk of about 1.07 billion, which a block's size can still hold, negated as well.
constexpr int32_t kMaxRequest = INT32_MAX / 4;

// Mixes the block's own address into the mark, so a header copied to another place does not match
// there. The first shift takes address bits 3 to 34, the second the bits from 35 up.
uint32_t TagFor(const void* block, uint32_t mark) {
  uintptr_t a = reinterpret_cast<uintptr_t>(block);
  return mark ^ static_cast<uint32_t>(a >> 3) ^ static_cast<uint32_t>(static_cast<uint64_t>(a) >> 35);
}

}  // namespace

// The free-list links of a free block.
static FreeLinks* LinksOf(void* block) {
  return reinterpret_cast<FreeLinks*>(static_cast<char*>(block) + CMemoryPool::kHeaderSize);
}

// Overwrites the first 16 bytes behind the header, so the caller's data must be finished with. The
// block becomes the head and is the first one FindFree looks at.
void CMemoryPool::PushFree(Block* block) noexcept {
  FreeLinks* links = LinksOf(block);
  links->nextFree = m_freeHead;
  links->prevFree = nullptr;
  if (m_freeHead) LinksOf(m_freeHead)->prevFree = block;
  m_freeHead = block;
}

// The block must be on the free list: one without a prevFree is taken for the head. Size and tag
// stay untouched; the caller sets them.
void CMemoryPool::RemoveFree(Block* block) noexcept {
  FreeLinks* links = LinksOf(block);
  auto* next = static_cast<Block*>(links->nextFree);
  auto* prev = static_cast<Block*>(links->prevFree);
  if (prev)
    LinksOf(prev)->nextFree = next;
  else
    m_freeHead = next;
  if (next) LinksOf(next)->prevFree = prev;
  links->nextFree = links->prevFree = nullptr;
}

// Used when a merge swallows the block: its bytes go to the neighbour, so no list may reach it any
// more.
void CMemoryPool::RemoveFromAll(Block* block) noexcept {
  if (block->prev)
    block->prev->next = block->next;
  else
    m_first = block->next;
  if (block->next)
    block->next->prev = block->prev;
  else
    m_last = block->prev;
  block->next = block->prev = nullptr;
}

// A split tail must come directly after its front part here, because Free looks for adjacent
// blocks only through next and prev.
void CMemoryPool::InsertAfter(Block* at, Block* block) noexcept {
  block->prev = at;
  block->next = at->next;
  if (at->next)
    at->next->prev = block;
  else
    m_last = block;
  at->next = block;
}

// With free sizes 200, 128 and 40 in list order, a search for 128 returns the 128 block; with 200,
// 300 and 128 it returns 200, since only one block ahead is considered.
CMemoryPool::Block* CMemoryPool::FindFree(int32_t size) const noexcept {
  for (Block* b = m_freeHead; b; b = static_cast<Block*>(LinksOf(b)->nextFree)) {
    if (b->size < size) continue;
    // One look ahead: the next free block wins when it also fits and
    // leaves less over.
    auto* n = static_cast<Block*>(LinksOf(b)->nextFree);
    if (n && n->size >= size && n->size < b->size) return n;
    return b;
  }
  return nullptr;
}

void CMemoryPool::AddChunk(int32_t blockSize) {
  // For a 40-byte block this gives 2 x 40 + 4000 = 4080 bytes; the rounding keeps block sizes
  // multiples of 8.
  int64_t bytes = (2 * static_cast<int64_t>(blockSize) + 4000 + 7) & ~int64_t{7};
  auto* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + static_cast<size_t>(bytes)));
  chunk->next = m_chunks;
  chunk->bytes = bytes;
  m_chunks = chunk;
  Block* block = chunk->First();
  block->size = static_cast<int32_t>(bytes);
  block->tag = TagFor(block, kFreeMark);
  block->next = nullptr;
  // The new chunk's block goes to the end of the list, so the blocks of one chunk stay consecutive
  // whatever the chunk's address.
  block->prev = m_last;
  if (m_last)
    m_last->next = block;
  else
    m_first = block;
  m_last = block;
  PushFree(block);
}

void* CMemoryPool::Alloc(int32_t n) {
  static_assert(sizeof(Block) == kHeaderSize);
  static_assert(sizeof(Chunk) == 16, "blocks start 16-byte aligned");
  if (n < 0) n = 0;
  if (n > kMaxRequest) throw std::bad_alloc();
  // A request of 10 bytes becomes 16 + 24 = 40, one of 100 becomes 104 + 24 = 128.
  int32_t size = ((n + 7) & ~7) + kHeaderSize;
  if (size < kMinBlock) size = kMinBlock;
  Block* b = FindFree(size);
  if (!b) {
    AddChunk(size);
    // This search succeeds: the new block is the head of the free list and larger than size, and
    // no other free block fits.
    b = FindFree(size);
  }
  RemoveFree(b);
  int32_t rest = b->size - size;
  // A 4080-byte block serving a size of 40 leaves a free tail of 4040; an 80-byte block would
  // leave 40 and is handed out whole, so GetBlockSize can report more than was asked for.
  if (rest >= kSplitThreshold) {
    auto* tail = reinterpret_cast<Block*>(reinterpret_cast<char*>(b) + size);
    tail->size = rest;
    tail->tag = TagFor(tail, kFreeMark);
    InsertAfter(b, tail);
    PushFree(tail);
    b->size = size;
  }
  b->size = -b->size;
  b->tag = TagFor(b, kInUseMark);
  return b + 1;
}

void* CMemoryPool::AllocZeroed(int32_t n) {
  void* p = Alloc(n);
  if (n > 0) std::memset(p, 0, static_cast<size_t>(n));
  return p;
}

void* CMemoryPool::AllocCopy(int32_t n, const void* src) {
  void* p = Alloc(n);
  if (n > 0) std::memcpy(p, src, static_cast<size_t>(n));
  return p;
}

char* CMemoryPool::CopyString(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  if (n > static_cast<size_t>(kMaxRequest)) throw std::bad_alloc();
  return static_cast<char*>(AllocCopy(static_cast<int32_t>(n), text));
}

char* CMemoryPool::AddUtf8Copy(const char* utf8) {
  if (!utf8) utf8 = "";
  size_t bytes = std::strlen(utf8);
  // Decoding gives at most one unit per byte and encoding at most three bytes per unit, so this
  // bound keeps the result with its terminator within kMaxRequest.
  if (bytes > static_cast<size_t>(kMaxRequest) / 3) throw std::bad_alloc();
  std::unique_ptr<char16_t[]> wide(new char16_t[bytes + 1]);
  int32_t units = Utf8DecodeLen(wide.get(), utf8, static_cast<int32_t>(bytes));
  wide[static_cast<size_t>(units)] = 0;
  // Lower-cases in place; the encoding below uses units again, so it covers as many units as were
  // decoded.
  LowerCaseW(wide.get());
  std::unique_ptr<char[]> back(new char[static_cast<size_t>(units) * 3 + 1]);
  int32_t n = Utf8EncodeN(back.get(), wide.get(), units);
  back[static_cast<size_t>(n)] = 0;
  return static_cast<char*>(AllocCopy(n + 1, back.get()));
}

uint32_t CMemoryPool::Free(void* memory) {
  if (!memory) return err::Success;
  Block* b = static_cast<Block*>(memory) - 1;
  if (b->size >= 0 || b->tag != TagFor(b, kInUseMark)) {
    // Freeing twice (or freeing foreign memory) must not link a block into
    // the free list a second time: that would hand it out twice later.
    std::fprintf(stderr, "CMemoryPool::Free: %p is not a block in use; nothing freed\n", memory);
    return err::InvalidParameter;
  }
  b->size = -b->size;
  b->tag = TagFor(b, kFreeMark);
  PushFree(b);
  Block* n = b->next;
  // The next block on the list may belong to another chunk, so being neighbours on the list is not
  // enough; the addresses must meet as well.
  if (n && n->size > 0 && reinterpret_cast<char*>(b) + b->size == reinterpret_cast<char*>(n)) {
    RemoveFree(n);
    RemoveFromAll(n);
    // The swallowed header is now plain memory inside b; clearing its tag keeps an old pointer to
    // it from passing as a block in use.
    n->tag = 0;
    b->size += n->size;
  }
  Block* p = b->prev;
  if (p && p->size > 0 && reinterpret_cast<char*>(p) + p->size == reinterpret_cast<char*>(b)) {
    // The previous block keeps its place on the free list and only grows, so b, pushed a moment
    // ago, leaves both lists again.
    RemoveFree(b);
    RemoveFromAll(b);
    b->tag = 0;
    p->size += b->size;
  }
  return err::Success;
}

void CMemoryPool::FreeAll() noexcept {
  for (Chunk* c = m_chunks; c;) {
    Chunk* next = c->next;
    ::operator delete(c);
    c = next;
  }
  m_chunks = nullptr;
  m_first = m_last = m_freeHead = nullptr;
}

int32_t CMemoryPool::GetBlockSize(const void* memory) const noexcept {
  if (!memory) return 0;
  const Block* b = static_cast<const Block*>(memory) - 1;
  return b->size < 0 ? -b->size : b->size;
}

int32_t CMemoryPool::GetChunkCount() const noexcept {
  int32_t n = 0;
  for (Chunk* c = m_chunks; c; c = c->next) ++n;
  return n;
}

int32_t CMemoryPool::GetFreeBlockCount() const noexcept {
  int32_t n = 0;
  for (Block* b = m_freeHead; b; b = static_cast<Block*>(LinksOf(b)->nextFree)) ++n;
  return n;
}

// Counts whole blocks with their headers, so a single allocation can get less than this sum.
int64_t CMemoryPool::GetFreeBytes() const noexcept {
  int64_t n = 0;
  for (Block* b = m_freeHead; b; b = static_cast<Block*>(LinksOf(b)->nextFree)) n += b->size;
  return n;
}

// Walks the list of all blocks first, adding up sizes and free blocks, then holds the chunk total
// and the free list against those figures. The cost grows with blocks times chunks.
bool CMemoryPool::CheckConsistency() const noexcept {
  int64_t chunkBytes = 0;
  for (Chunk* c = m_chunks; c; c = c->next) chunkBytes += c->bytes;
  int64_t blockBytes = 0;
  int32_t freeOnAll = 0;
  Block* prev = nullptr;
  for (Block* b = m_first; b; prev = b, b = b->next) {
    if (b->prev != prev) return false;
    bool inUse = b->size < 0;
    int32_t size = inUse ? -b->size : b->size;
    if (size < kMinBlock || (size & 7)) return false;
    if (b->tag != TagFor(b, inUse ? kInUseMark : kFreeMark)) return false;
    if (!inUse) ++freeOnAll;
    blockBytes += size;
    // Within a chunk the next block starts where this one ends; two free
    // neighbours there would have been merged.
    const Chunk* owner = nullptr;
    for (Chunk* c = m_chunks; c; c = c->next) {
      const char* start = reinterpret_cast<const char*>(c->First());
      if (reinterpret_cast<const char*>(b) >= start && reinterpret_cast<const char*>(b) < start + c->bytes) owner = c;
    }
    if (!owner) return false;
    const char* end = reinterpret_cast<const char*>(b) + size;
    const char* chunkEnd = reinterpret_cast<const char*>(const_cast<Chunk*>(owner)->First()) + owner->bytes;
    if (end > chunkEnd) return false;
    if (end < chunkEnd) {
      // A missing next block fails here too, as null differs from end, so the line below can
      // follow next.
      if (reinterpret_cast<const char*>(b->next) != end) return false;
      if (!inUse && b->next->size > 0) return false;
    }
  }
  if (prev != m_last || blockBytes != chunkBytes) return false;
  int32_t onFreeList = 0;
  Block* prevFree = nullptr;
  for (Block* b = m_freeHead; b; prevFree = b, b = static_cast<Block*>(LinksOf(b)->nextFree)) {
    if (b->size <= 0 || LinksOf(b)->prevFree != prevFree) return false;
    // Stopping once the count exceeds the free blocks found above also ends the walk on a list
    // that runs in a circle.
    if (++onFreeList > freeOnAll) return false;
  }
  return onFreeList == freeOnAll;
}
