#pragma once
// The small-block allocator of edited XML trees: variable-sized blocks taken
// from chunks, with reuse of free blocks, splitting and merging.
//
// Every block has a header {next block, previous block, size, tag}; the size
// counts the header and is positive while the block is free and negated
// while it is in use. The user's memory follows the header, 8-byte aligned.
// All blocks are on one list in address order within each chunk (a chunk's
// blocks are consecutive on it); free blocks are also on a free list, whose
// links live in the free block's own memory. A 64-bit header takes 24 bytes
// and the free-list links 16 more, so the smallest block is 40 bytes.
//
// Allocation: the block size is the request rounded up to 8 plus the header,
// at least 40. The free list is searched from its head: the first block that
// is large enough is taken, unless the next free block is also large enough
// and leaves less over. A block that would leave less than 48 bytes over is
// used whole, otherwise it is split and the rest stays free. When nothing
// fits, a chunk of 2 x block size + 4000 bytes is added. Freeing merges a
// block with its free neighbours that are directly adjacent in memory.

#include <cstddef>
#include <cstdint>

class CMemoryPool {
 public:
  CMemoryPool() noexcept = default;
  ~CMemoryPool() { FreeAll(); }
  CMemoryPool(const CMemoryPool&) = delete;
  CMemoryPool& operator=(const CMemoryPool&) = delete;

  // n bytes, 8-byte aligned, not zeroed (n <= 0 gives the smallest block).
  void* Alloc(int32_t n);
  // The same, zero-filled.
  void* AllocZeroed(int32_t n);
  void* AllocCopy(int32_t n, const void* src);
  // An 8-bit text with its terminator (null copies as an empty text).
  char* CopyString(const char* text);
  // A lower-cased copy of a UTF-8 text (decoded, lower-cased by the locale,
  // encoded back).
  char* AddUtf8Copy(const char* utf8);

  // Gives a block back. Null is ignored (0). A pointer that is not a block
  // in use (freed already, or never from a pool) changes nothing and gives
  // err::InvalidParameter; the free list stays intact.
  uint32_t Free(void* memory);
  // Frees every chunk; the lists are emptied.
  void FreeAll() noexcept;

  // --- state (for callers that measure and for tests)
  // Size of the block behind memory, header included; 0 for null.
  int32_t GetBlockSize(const void* memory) const noexcept;
  int32_t GetChunkCount() const noexcept;
  int32_t GetFreeBlockCount() const noexcept;
  int64_t GetFreeBytes() const noexcept;
  // Walks every list and checks sizes, marks, links and address order; for
  // tests and debugging.
  bool CheckConsistency() const noexcept;

  static constexpr int32_t kHeaderSize = 24;
  static constexpr int32_t kMinBlock = 40;
  static constexpr int32_t kSplitThreshold = 48;

 private:
  struct Block;
  struct Chunk;

  Block* FindFree(int32_t size) const noexcept;
  void AddChunk(int32_t blockSize);
  void PushFree(Block* block) noexcept;
  void RemoveFree(Block* block) noexcept;
  void RemoveFromAll(Block* block) noexcept;
  void InsertAfter(Block* at, Block* block) noexcept;

  Block* m_first = nullptr;  // all blocks
  Block* m_last = nullptr;
  Block* m_freeHead = nullptr;
  Chunk* m_chunks = nullptr;
};
