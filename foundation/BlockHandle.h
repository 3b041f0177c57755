#pragma once
// The one owning pointer behind the program's containers. An empty container
// costs one null pointer; blocks move between handles only through the
// explicit operations below, never by an implicit copy.

#include <cstdint>
#include <new>

class BlockHandle {
 public:
  BlockHandle() noexcept = default;
  ~BlockHandle() { FreeBlock(m_block); }

  BlockHandle(const BlockHandle&) = delete;
  BlockHandle& operator=(const BlockHandle&) = delete;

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
  // The first item (or byte) of the block: the address past its two 32-bit
  // header words; null without a block.
  void* GetData() const noexcept {
    return m_block ? static_cast<char*>(m_block) + kHeaderSize : nullptr;
  }
  bool HasBlock() const noexcept { return m_block != nullptr; }

  static constexpr int kHeaderSize = 8;

 protected:
  static void FreeBlock(void* block) noexcept { ::operator delete(block); }
  int32_t HeaderWord(int i) const noexcept { return static_cast<const int32_t*>(m_block)[i]; }
  int32_t& HeaderWord(int i) noexcept { return static_cast<int32_t*>(m_block)[i]; }

  void* m_block = nullptr;
};
