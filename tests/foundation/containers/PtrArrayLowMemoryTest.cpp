// Sorting when memory runs out. This program replaces the non-throwing
// allocation functions, which is why it is a program of its own.
#include "foundation/containers/PtrArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <vector>

namespace {

std::atomic<bool> g_failNothrow{false};

}  // namespace

// While g_failNothrow is set every non-throwing allocation fails, the way
// they do when memory is exhausted; otherwise they are the throwing ones,
// so every pointer still goes back to the matching delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failNothrow) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failNothrow) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

struct LowMemRec {
  int key;
  int seq;
};

int CompareLowMemRecs(const void* a, const void* b, void*) {
  int ka = static_cast<const LowMemRec*>(a)->key, kb = static_cast<const LowMemRec*>(b)->key;
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

TEST(PtrArrayLowMemory, SortWithoutScratchMemoryStillSortsStably) {
  std::mt19937 gen(7);
  for (int n : {2, 3, 17, 1000, 5000}) {
    std::vector<LowMemRec> recs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) recs[static_cast<size_t>(i)] = LowMemRec{static_cast<int>(gen() % 40), i};
    for (bool ascending : {true, false}) {
      SCOPED_TRACE(testing::Message() << n << " items, ascending " << ascending);
      PtrArray a;
      for (LowMemRec& r : recs) a.Add(&r);
      g_failNothrow = true;
      a.Sort(ascending, CompareLowMemRecs, nullptr);
      g_failNothrow = false;
      std::vector<LowMemRec> expected = recs;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](const LowMemRec& x, const LowMemRec& y) {
                         return ascending ? x.key < y.key : x.key > y.key;
                       });
      ASSERT_EQ(a.GetCount(), n);
      for (int i = 0; i < n; ++i) {
        const LowMemRec* got = static_cast<const LowMemRec*>(a.GetAt(i));
        ASSERT_EQ(got->key, expected[static_cast<size_t>(i)].key) << "at " << i;
        ASSERT_EQ(got->seq, expected[static_cast<size_t>(i)].seq) << "at " << i;
      }
    }
  }
}

}  // namespace
