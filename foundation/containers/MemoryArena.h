#pragma once
// A bump allocator for many small pieces that die together: the nodes and
// texts of a parsed XML tree, the locale sort keys of a key sort, copied
// keys. Nothing is freed piece by piece; the arena is reset or freed whole.
//
// The arena is a BlockHandle whose block is the newest chunk of a singly
// linked chain, so an empty arena costs one null pointer. A chunk is one
// allocation: {older chunk, capacity, used} followed by `capacity` data
// bytes; only the newest chunk is allocated from, older chunks keep their
// contents until Reset or FreeAll. The chunk sizes follow fixed rules that
// callers and tests rely on (see Reserve and Reset).
//
// Chunk data starts 16-byte aligned; the plain allocations keep the byte
// packing of the design (texts are not padded), while structures that hold
// pointers are carved with AllocAligned / AllocStruct, 8-byte aligned.

#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/containers/BlockHandle.h"

class CMemoryArena : public BlockHandle {
 public:
  // Header of every chunk; the data follows it.
  struct Chunk {
    Chunk* next;       // the previous (older) chunk, null for the oldest
    int32_t capacity;  // data bytes, a multiple of 4
    int32_t used;      // data bytes handed out
    char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
  };
  static_assert(sizeof(Chunk) == 16, "chunk data must stay 16-byte aligned");

  // Flags of MakeSortKey: the low 8 bits are a count of bytes left free in
  // front of the key for the caller's own use; kSortKeyLoose makes case,
  // non-spacing marks, symbols and character width count for nothing.
  static constexpr uint32_t kSortKeyRoomMask = 0xFF;
  static constexpr uint32_t kSortKeyLoose = 0x10000;

  CMemoryArena() noexcept = default;
  ~CMemoryArena() { FreeAll(); }

  // --- chunks
  // Pushes a new chunk of n bytes rounded up to a multiple of 4 (used 0).
  void AddChunk(int32_t n);
  // A first chunk of max(n, 1000) bytes when there is none.
  void EnsureChunk(int32_t n);
  void AddDefaultChunk() { AddChunk(1000); }

  // --- raw allocation
  // Room for n bytes at the newest chunk's end without taking them. No chunk:
  // a chunk of n + 4000 bytes. Too little room: a new chunk of n + min(newest
  // capacity, 100000) bytes (the rest of the old chunk is not used again).
  void* Reserve(int32_t n);
  // Reserve, then the bytes are taken; they are not zeroed. The common case
  // (room in the newest chunk) is a bounds test and an addition, inline.
  void* Alloc(int32_t n) {
    Chunk* chunk = Newest();
    if (chunk && n >= 0 && chunk->capacity - chunk->used >= n) {
      char* p = chunk->Data() + chunk->used;
      chunk->used += n;
      return p;
    }
    return AllocSlow(n, 1);
  }
  // Like Alloc, but the piece starts at a multiple of `alignment` (a power
  // of two up to 16); for records that hold pointers.
  void* AllocAligned(int32_t n, int32_t alignment = 8) {
    Chunk* chunk = Newest();
    if (chunk && n >= 0 && alignment > 0 && alignment <= 16 && (alignment & (alignment - 1)) == 0) {
      int32_t start = (chunk->used + alignment - 1) & -alignment;
      if (start <= chunk->capacity && chunk->capacity - start >= n) {
        chunk->used = start + n;
        return chunk->Data() + start;
      }
    }
    return AllocSlow(n, alignment);
  }
  // A zero-filled, suitably aligned record of type T (trivial types only).
  template <class T>
  T* AllocStruct() {
    static_assert(alignof(T) <= 16, "arena pieces are at most 16-byte aligned");
    void* p = AllocAligned(static_cast<int32_t>(sizeof(T)), alignof(T) < 8 ? 8 : static_cast<int32_t>(alignof(T)));
    return new (p) T();
  }
  // Rounds the newest chunk's used count up to a multiple of 4 (of
  // `alignment` for AlignTo; never beyond the chunk's capacity).
  void AlignTo4() noexcept { AlignTo(4); }
  void AlignTo(int32_t alignment) noexcept;

  // --- copies
  void* AllocCopy(int32_t n, const void* src);
  void* AllocCopyAligned(int32_t n, const void* src);  // then AlignTo4
  // An 8-bit text with its terminator (null copies as an empty text).
  char* CopyString(const char* text);
  // Null or empty: the shared empty text (kEmptyText); else a copy.
  const char* CopyStringOrEmpty(const char* text);
  // As CopyStringOrEmpty, then AlignTo4.
  const char* CopyStringAligned(const char* text);
  // A UTF-16 text stored as UTF-8 with its terminator.
  char* CopyWideAsUtf8(const char16_t* text);
  // A UTF-16 text with its terminator, 2-byte aligned.
  char16_t* CopyWideString(const char16_t* text);
  // A UTF-8 text whose bytes are all 126 or below comes back unchanged (no
  // copy); otherwise an arena copy behind the PackedText UTF-8 marker 0xFE.
  // Null gives the shared empty text.
  const char* CopyAsPackedUtf8(const char* text);
  // A PackedText copied whole (PackedTextSize bytes); null or empty gives
  // the shared empty text.
  const char* CopyMarkedString(const char* packed);
  // A PackedText decoded to UTF-16 (2-byte aligned); null or empty gives
  // the shared empty text.
  const char16_t* WidenMarkedString(const char* packed);
  // A UTF-8 text decoded to UTF-16 (2-byte aligned); null or empty gives
  // the shared empty text.
  const char16_t* WidenUtf8String(const char* text);
  // A UTF-16 text in the ANSI code page with its terminator, in as many
  // bytes as the UTF-16 text takes.
  char* CopyWideToAnsi(const char16_t* text);
  // An 8-bit text with A-Z lower-cased, in a block that has 4 free bytes in
  // front of the text; returns the block (the text starts 4 bytes in).
  char* CopyLowerAscii(const char* text);

  // --- locale sort keys
  // The user locale's sort key of a UTF-16 text (string sort), compared
  // bytewise as unsigned bytes up to the terminating zero. The low 8 bits of
  // flags are a count b of bytes left free in front of the key (the caller's
  // own data); kSortKeyLoose disregards case, marks, symbols and width.
  // A null or empty text with b = 0 gives the shared empty key (which must
  // not be written to); with b > 0 the empty text is keyed. When the mapping
  // fails the key is a single zero byte.
  uint8_t* MakeSortKey(const char16_t* text, uint32_t flags = 0);
  // The PackedText decoded to UTF-16, then MakeSortKey.
  uint8_t* MakeSortKeyMarked(const char* packed, uint32_t flags = 0);

  // The text at a dotted path of an XML node as CopyAsPackedUtf8 gives it.
  // A template so that the arena does not depend on the XML tree.
  template <class Node>
  const char* GetNodeValuePacked(const Node* node, const char* path) {
    return CopyAsPackedUtf8(node->GetPathValueOrEmpty(path));
  }

  // --- life cycle
  // Keeps only the largest chunk (of equal sizes, the older) with used 0.
  void Reset() noexcept;
  // Frees every chunk; the arena is empty.
  void FreeAll() noexcept;
  // Frees the own chunks and takes the other arena's; the other is empty.
  void TakeOver(CMemoryArena& other) noexcept;
  void Swap(CMemoryArena& other) noexcept { BlockHandle::Swap(other); }
  // Attach, Swap and GetData hide the plain handle's forms: the arena's block
  // is a chain, which those would treat as one block.
  // Hands the chunks to the caller as one chain; the arena is empty.
  void* Detach() noexcept { return BlockHandle::Detach(); }
  // Frees the own chunks and adopts a chain that Detach gave.
  void Attach(void* chain) noexcept;
  // Frees a chain that Detach gave.
  static void FreeChain(void* chain) noexcept;

  // --- state (for callers that measure and for tests)
  // The data start of the newest chunk; null without a chunk.
  void* GetData() const noexcept { return m_block ? Newest()->Data() : nullptr; }
  int32_t GetChunkCount() const noexcept;
  // Capacity of chunk i, counted from the newest (0); -1 when absent.
  int32_t GetChunkCapacity(int32_t i) const noexcept;
  int32_t GetCapacity() const noexcept { return m_block ? Newest()->capacity : 0; }
  int32_t GetUsed() const noexcept { return m_block ? Newest()->used : 0; }
  // Bytes free at the end of the newest chunk.
  int32_t GetRoom() const noexcept { return m_block ? Newest()->capacity - Newest()->used : 0; }

 private:
  Chunk* Newest() const noexcept { return static_cast<Chunk*>(m_block); }
  // Alloc and AllocAligned when the newest chunk cannot serve them.
  void* AllocSlow(int32_t n, int32_t alignment);
  // Room for n bytes after `pad` bytes of padding when the newest chunk has
  // them; else a new chunk by the rule of Reserve.
  char* ReserveAfterPad(int32_t n, int32_t pad);
  // The key pieces of MakeSortKey.
  uint8_t* MakeSortKeyN(const char16_t* text, int32_t units, uint32_t flags);
};
