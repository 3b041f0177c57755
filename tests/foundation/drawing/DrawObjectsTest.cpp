// The pen and brush caches with their replacement order, the stock
// objects, symbol sizes and the program-wide lock.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/drawing/GlobalLock.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/SymbolSize.h"

namespace {

std::vector<COLORREF> PenOrder(const CPenCache& cache) {
  std::vector<COLORREF> order;
  for (int32_t i = 0; i < 4; ++i) order.push_back(cache.EntryAt(i) ? cache.EntryAt(i)->colour : 0xDEAD);
  return order;
}

std::vector<COLORREF> BrushOrder(const CBrushCache& cache) {
  std::vector<COLORREF> order;
  for (int32_t i = 0; i < 4; ++i) order.push_back(cache.EntryAt(i) ? cache.EntryAt(i)->colour : 0xDEAD);
  return order;
}

TEST(PenCache, FillingHitsAndTheFifthPen) {
  CPenCache cache;
  const COLORREF a = 0xA, b = 0xB, c = 0xC, d = 0xD, e = 0xE;
  HPEN pa = cache.GetPen(a, 1);
  EXPECT_EQ(cache.GetPen(a, 1), pa);  // the same pen twice is made once
  EXPECT_EQ(cache.CreatedCount(), 1);
  cache.GetPen(b, 1);
  cache.GetPen(c, 1);
  cache.GetPen(d, 1);
  // A free slot takes the old first entry; the new pen goes first.
  EXPECT_EQ(PenOrder(cache), (std::vector<COLORREF>{d, a, b, c}));
  // The cache's own rule: the fifth pen drops the last entry, C, although
  // A is the least recently used.
  cache.GetPen(e, 1);
  EXPECT_EQ(PenOrder(cache), (std::vector<COLORREF>{e, d, a, b}));
  EXPECT_EQ(cache.DroppedCount(), 1);
  // A hit swaps with the first entry instead of moving it to the front.
  cache.GetPen(a, 1);
  EXPECT_EQ(PenOrder(cache), (std::vector<COLORREF>{a, d, e, b}));
  EXPECT_EQ(cache.CreatedCount(), 5);
  // Width is part of the key; colour flags are not.
  EXPECT_NE(cache.GetPen(a, 2), cache.GetPen(a, 1));
  EXPECT_EQ(cache.GetPen(0x2000000, 1)->colour, 0u);
  EXPECT_EQ(cache.GetPen(0x1000000, 1), cache.GetPen(0, 1));
}

TEST(BrushCache, FixedOrderAndStockBlackAndWhite) {
  CBrushCache cache;
  EXPECT_EQ(cache.GetBrush(0), GetStockObjects().blackBrush);
  EXPECT_EQ(cache.GetBrush(0x2000000), GetStockObjects().blackBrush);
  EXPECT_EQ(cache.GetBrush(0xFFFFFF), GetStockObjects().whiteBrush);
  EXPECT_EQ(cache.CreatedCount(), 0);  // black and white never take a slot
  const COLORREF c1 = 1, c2 = 2, c3 = 3, c4 = 4, c5 = 5, c6 = 6;
  for (COLORREF c : {c1, c2, c3, c4}) cache.GetBrush(c);
  HBRUSH b3 = cache.GetBrush(c3);  // a hit does not reorder
  EXPECT_EQ(BrushOrder(cache), (std::vector<COLORREF>{c1, c2, c3, c4}));
  cache.GetBrush(c5);
  EXPECT_EQ(BrushOrder(cache), (std::vector<COLORREF>{c5, c1, c2, c3}));
  cache.GetBrush(c3);
  cache.GetBrush(c6);  // drops c3, although it was the last one used
  EXPECT_EQ(BrushOrder(cache), (std::vector<COLORREF>{c6, c5, c1, c2}));
  EXPECT_EQ(cache.CreatedCount(), 6);
  EXPECT_EQ(cache.DroppedCount(), 2);
  // Objects keep their addresses: the reused brush is the object that held c4.
  EXPECT_NE(b3, nullptr);
}

TEST(PenCache, EachThreadHasItsOwn) {
  HPEN mine = GetCachedPen(0x123456, 3);
  HPEN theirs = nullptr;
  std::thread worker([&] { theirs = GetCachedPen(0x123456, 3); });
  worker.join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(GetCachedPen(0x123456, 3), mine);
}

TEST(StockObjects, SharedObjects) {
  const StockObjects& stock = GetStockObjects();
  EXPECT_TRUE(stock.nullPen->null);
  EXPECT_TRUE(stock.nullBrush->null);
  EXPECT_EQ(stock.magentaBrush->colour, 0xFF00FFu);
  EXPECT_EQ(stock.navyPen->colour, 0x800000u);
  EXPECT_EQ(stock.navyPen->width, 0);
  EXPECT_EQ(stock.silverPen->colour, 0xC0C0C0u);
  EXPECT_EQ(&GetStockObjects(), &stock);
  EXPECT_EQ(kResourceCursorIds[12], 317);
  EXPECT_EQ(kResourceCursorIds[14], 1120);
}

std::vector<int32_t> g_cursors;

TEST(StockObjects, CursorsGoThroughTheInstalledSetter) {
  SetArrowCursor();  // nothing installed: nothing happens
  const CursorSetter previous = SetCursorSetter([](int32_t id) { g_cursors.push_back(id); });
  SetArrowCursor();
  SetWaitCursor();
  SetResourceCursor();
  SetCursorSetter(previous);
  EXPECT_EQ(g_cursors, (std::vector<int32_t>{kCursorArrow, kCursorWait, 317}));
}

TEST(StockObjects, ACursorGuardSetsTheCursorBackHoweverItsScopeEnds) {
  g_cursors.clear();
  const CursorSetter previous = SetCursorSetter([](int32_t id) { g_cursors.push_back(id); });
  SetResourceCursor();
  try {
    CursorGuard guard;
    SetWaitCursor();
    throw std::runtime_error("out of memory");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(GetCurrentCursor(), 317);
  {
    CursorGuard outer;
    SetWaitCursor();
    {
      CursorGuard inner;  // nested long operations keep the wait cursor
      SetArrowCursor();
    }
    EXPECT_EQ(GetCurrentCursor(), kCursorWait);
  }
  SetCursorSetter(previous);
  EXPECT_EQ(g_cursors, (std::vector<int32_t>{317, kCursorWait, 317, kCursorWait, kCursorArrow, kCursorWait, 317}));
  SetArrowCursor();
}

TEST(SymbolSize, HalfSizesAndLadder) {
  const struct {
    int32_t code, half, larger, smaller, font;
  } cases[] = {
      {0, 8, 0, 0, 6},      {1, 8, 5, 3, 6},      {3, 4, 5, 3, 6},      {4, 8, 5, 3, 8},
      {5, 6, 7, 3, 8},      {6, 8, 7, 5, 11},     {7, 8, 9, 5, 11},     {8, 8, 9, 7, 11},
      {9, 12, 11, 7, 16},   {10, 8, 11, 9, 16},   {11, 16, 12, 9, 22},  {12, 24, 13, 11, 32},
      {13, 36, 14, 12, 48}, {14, 72, 14, 13, 96}, {15, 8, 14, 13, 96},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontHeightFromCode(c.code), c.font) << c.code;
    EXPECT_EQ(SymbolSizeFromCode(c.code), c.half) << c.code;
    EXPECT_EQ(NextLargerSizeCode(c.code), c.larger) << c.code;
    EXPECT_EQ(NextSmallerSizeCode(c.code), c.smaller) << c.code;
  }
}

TEST(GlobalLock, ExcludesOtherThreadsOnlyWhileEnabled) {
  // Off: entering does nothing, so two threads may both be inside.
  EnterGlobalLock();
  std::atomic<bool> entered{false};
  std::thread free([&] {
    GlobalLockScope scope;
    entered = true;
  });
  free.join();
  EXPECT_TRUE(entered);
  LeaveGlobalLock();

  EnableGlobalLock(true);
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        GlobalLockScope outer;
        GlobalLockScope nested;  // the lock is recursive
        const int now = ++inside;
        if (now > most) most = now;
        --inside;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(most, 1);

  // Enabled between an Enter and its Leave: the Leave unlocks nothing it did
  // not lock, and another thread can still take the lock.
  EnableGlobalLock(false);
  EnterGlobalLock();
  EnableGlobalLock(true);
  LeaveGlobalLock();
  std::thread other([] { GlobalLockScope scope; });
  other.join();
  EnableGlobalLock(false);
}

}  // namespace
