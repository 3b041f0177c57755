#include "foundation/containers/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "platform/Errors.h"

namespace {

TEST(MemoryPoolTest, BlockSizesAndTheFirstChunk) {
  struct Case {
    int32_t request;
    int32_t block;
  } cases[] = {{1, 40}, {0, 40}, {-5, 40}, {16, 40}, {17, 48}, {100, 128}, {4096, 4120}};
  for (const Case& c : cases) {
    CMemoryPool pool;
    void* p = pool.Alloc(c.request);
    EXPECT_EQ(pool.GetBlockSize(p), c.block) << c.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    // The first chunk holds 2 x block size + 4000 bytes; the rest of it is
    // one free block.
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_EQ(pool.GetFreeBlockCount(), 1);
    EXPECT_EQ(pool.GetFreeBytes(), 2 * c.block + 4000 - c.block);
    EXPECT_TRUE(pool.CheckConsistency());
  }
}

TEST(MemoryPoolTest, FreeingAdjacentBlocksMergesThem) {
  CMemoryPool pool;
  void* a = pool.Alloc(1);
  void* b = pool.Alloc(1);
  void* c = pool.Alloc(100);  // keeps b apart from the chunk's free tail
  int64_t tail = pool.GetFreeBytes();
  EXPECT_EQ(pool.Free(a), err::Success);
  EXPECT_EQ(pool.Free(b), err::Success);
  EXPECT_EQ(pool.GetFreeBlockCount(), 2);
  EXPECT_EQ(pool.GetBlockSize(a), 80);  // one free block of their total size
  EXPECT_EQ(pool.GetFreeBytes(), tail + 80);
  EXPECT_TRUE(pool.CheckConsistency());
  // Freeing the middle block of three free neighbours merges all of them.
  EXPECT_EQ(pool.Free(c), err::Success);
  EXPECT_EQ(pool.GetFreeBlockCount(), 1);
  EXPECT_EQ(pool.GetFreeBytes(), 2 * 40 + 4000);
  EXPECT_TRUE(pool.CheckConsistency());
  // Freed in the other order, the earlier block absorbs the later one.
  void* x = pool.Alloc(8);
  void* y = pool.Alloc(8);
  pool.Alloc(8);
  pool.Free(y);
  pool.Free(x);
  EXPECT_EQ(pool.GetBlockSize(x), 80);
  EXPECT_TRUE(pool.CheckConsistency());
}

TEST(MemoryPoolTest, FreeIgnoresNullAndRefusesBlocksNotInUse) {
  CMemoryPool pool;
  EXPECT_EQ(pool.Free(nullptr), err::Success);
  void* a = pool.Alloc(32);
  void* b = pool.Alloc(32);
  pool.Alloc(32);
  EXPECT_EQ(pool.Free(a), err::Success);
  int32_t freeBlocks = pool.GetFreeBlockCount();
  int64_t freeBytes = pool.GetFreeBytes();
  EXPECT_EQ(pool.Free(a), err::InvalidParameter);
  EXPECT_EQ(pool.GetFreeBlockCount(), freeBlocks);
  EXPECT_EQ(pool.GetFreeBytes(), freeBytes);
  EXPECT_TRUE(pool.CheckConsistency());
  // After b merged with a, neither address is a block in use.
  EXPECT_EQ(pool.Free(b), err::Success);
  EXPECT_EQ(pool.Free(b), err::InvalidParameter);
  EXPECT_TRUE(pool.CheckConsistency());
  // Memory that never came from a pool is refused too.
  alignas(8) char stray[64] = {};
  EXPECT_EQ(pool.Free(stray + 24), err::InvalidParameter);
  // A refused free never makes the pool hand out one block twice.
  void* p1 = pool.Alloc(32);
  void* p2 = pool.Alloc(32);
  EXPECT_NE(p1, p2);
  EXPECT_TRUE(pool.CheckConsistency());
}

TEST(MemoryPoolTest, FreeListSearchLooksOneBlockAhead) {
  CMemoryPool pool;
  void* big = pool.Alloc(200);  // block 224
  pool.Alloc(1);
  void* mid = pool.Alloc(100);  // block 128
  pool.Alloc(1);
  void* huge = pool.Alloc(400);  // block 424
  pool.Alloc(1);
  // Free list from its head: big, mid, huge, the chunk's tail.
  pool.Free(huge);
  pool.Free(mid);
  pool.Free(big);
  // Both big and mid fit 90 bytes; mid leaves less over and is next to big.
  EXPECT_EQ(pool.Alloc(90), mid);
  pool.Free(mid);
  // mid is too small for 150 bytes; big fits and huge, next to it, leaves more over.
  void* again = pool.Alloc(150);
  EXPECT_EQ(again, big);
  EXPECT_TRUE(pool.CheckConsistency());
}

TEST(MemoryPoolTest, SmallRestsAreNotSplitOff) {
  CMemoryPool pool;
  void* a = pool.Alloc(100);  // block 128
  pool.Alloc(1);
  pool.Free(a);
  // 128 - 88 = 40 left over: below the split threshold, the whole block.
  void* b = pool.Alloc(64);
  EXPECT_EQ(b, a);
  EXPECT_EQ(pool.GetBlockSize(b), 128);
  pool.Free(b);
  // 128 - 80 = 48 left over: split.
  void* c = pool.Alloc(56);
  EXPECT_EQ(c, a);
  EXPECT_EQ(pool.GetBlockSize(c), 80);
  EXPECT_TRUE(pool.CheckConsistency());
}

TEST(MemoryPoolTest, ChunksForRequestsThatDoNotFit) {
  CMemoryPool pool;
  pool.Alloc(1);
  void* large = pool.Alloc(10000);
  EXPECT_EQ(pool.GetChunkCount(), 2);
  EXPECT_EQ(pool.GetBlockSize(large), 10024);
  EXPECT_TRUE(pool.CheckConsistency());
  pool.Free(large);
  EXPECT_EQ(pool.Alloc(9000), large);  // reused from the free list
  EXPECT_THROW(pool.Alloc(INT32_MAX), std::bad_alloc);
  pool.FreeAll();
  EXPECT_EQ(pool.GetChunkCount(), 0);
  EXPECT_EQ(pool.GetFreeBlockCount(), 0);
  EXPECT_NE(pool.Alloc(5), nullptr);
  EXPECT_TRUE(pool.CheckConsistency());
}

TEST(MemoryPoolTest, CopiesAndZeroedBlocks) {
  CMemoryPool pool;
  char* s = pool.CopyString("text");
  EXPECT_STREQ(s, "text");
  EXPECT_STREQ(pool.CopyString(nullptr), "");
  unsigned char bytes[3] = {9, 0, 7};
  EXPECT_EQ(std::memcmp(pool.AllocCopy(3, bytes), bytes, 3), 0);
  void* dirty = pool.Alloc(64);
  std::memset(dirty, 0xAB, 64);
  pool.Free(dirty);
  auto* zeroed = static_cast<unsigned char*>(pool.AllocZeroed(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0);
  // The lower-cased UTF-8 copy goes through the locale's case mapping.
  EXPECT_STREQ(pool.AddUtf8Copy("\xC3\x84RGER Stra\xC3\x9F" "E"), "\xC3\xA4rger stra\xC3\x9F" "e");
  EXPECT_STREQ(pool.AddUtf8Copy("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"), "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1");
  EXPECT_STREQ(pool.AddUtf8Copy(""), "");
}

TEST(MemoryPoolTest, RandomUseKeepsContentsAndLists) {
  CMemoryPool pool;
  std::mt19937 gen(11);
  std::map<unsigned char*, std::pair<int32_t, unsigned char>> live;
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || gen() % 3 != 0) {
      int32_t n = static_cast<int32_t>(gen() % (gen() % 10 == 0 ? 3000 : 120));
      auto* p = static_cast<unsigned char*>(pool.Alloc(n));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
      ASSERT_GE(pool.GetBlockSize(p), n + CMemoryPool::kHeaderSize);
      auto fill = static_cast<unsigned char>(step);
      std::memset(p, fill, static_cast<size_t>(n));
      ASSERT_TRUE(live.emplace(p, std::make_pair(n, fill)).second) << "block handed out twice";
    } else {
      auto it = live.begin();
      std::advance(it, gen() % live.size());
      for (int32_t i = 0; i < it->second.first; ++i) ASSERT_EQ(it->first[i], it->second.second);
      ASSERT_EQ(pool.Free(it->first), err::Success);
      live.erase(it);
    }
    if (step % 1000 == 0) {
      ASSERT_TRUE(pool.CheckConsistency());
    }
  }
  for (auto& [p, info] : live) ASSERT_EQ(pool.Free(p), err::Success);
  EXPECT_TRUE(pool.CheckConsistency());
  // Everything merged back: one free block per chunk.
  EXPECT_EQ(pool.GetFreeBlockCount(), pool.GetChunkCount());
}

}  // namespace
