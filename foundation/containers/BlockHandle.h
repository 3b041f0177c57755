#pragma once
// The one owning pointer behind the program's containers. An empty container
// costs one null pointer; blocks move between handles only through the
// explicit operations below, never by an implicit copy. Those operations are
// the containers' own business: each container offers typed transfers
// (TakeOver, Swap with its own kind), so that a block never reaches a
// container that lays it out differently (a text buffer's block in an arena,
// a pointer array's in a text buffer).

#include <cstddef>
#include <cstdint>
#include <new>

class BlockHandle {
 public:
  BlockHandle() noexcept = default;
  ~BlockHandle() { FreeBlock(m_block); }

  BlockHandle(const BlockHandle&) = delete;
  BlockHandle& operator=(const BlockHandle&) = delete;

  // The first item (or byte) of the block: the address past its two 32-bit
  // header words; null without a block.
  void* GetData() const noexcept {
    return m_block ? static_cast<char*>(m_block) + kHeaderSize : nullptr;
  }
  bool HasBlock() const noexcept { return m_block != nullptr; }

  static constexpr int kHeaderSize = 8;

 protected:
  // Frees the own block (if any) and adopts the given one.
  void Attach(void* block) noexcept {
    if (block != m_block) FreeBlock(m_block);
    m_block = block;
  }
  // Hands the block to the caller; the handle is left empty.
  void* Detach() noexcept {
    void* block = m_block;
    m_block = nullptr;
    return block;
  }
  void Swap(BlockHandle& other) noexcept {
    void* block = m_block;
    m_block = other.m_block;
    other.m_block = block;
  }
  // A block of the two header words plus `dataBytes` bytes; throws
  // std::bad_alloc like the global allocator.
  static void* AllocateBlock(size_t dataBytes) { return ::operator new(kHeaderSize + dataBytes); }
  static void FreeBlock(void* block) noexcept { ::operator delete(block); }
  // A size computed in 64 bits that must fit the signed 32-bit header words;
  // a larger one can never be allocated, so it fails the way allocation does.
  static int32_t CheckedSize(int64_t n) {
    if (n < 0 || n > INT32_MAX) throw std::bad_alloc();
    return static_cast<int32_t>(n);
  }
  int32_t HeaderWord(int i) const noexcept { return static_cast<const int32_t*>(m_block)[i]; }
  int32_t& HeaderWord(int i) noexcept { return static_cast<int32_t*>(m_block)[i]; }

  void* m_block = nullptr;
};

// The size of a buffer or array request, computed in 64 bits by the caller
// (2 x units + 2, 3 x units + 1, ...): the 32-bit count the containers take,
// or std::bad_alloc for a negative size or one beyond 32 bits, which no
// container can hold. Every size derived from a text's length goes through
// it, so a text of a gigabyte fails cleanly instead of wrapping around.
inline int32_t CheckedBufferSize(int64_t n) {
  if (n < 0 || n > INT32_MAX) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}
