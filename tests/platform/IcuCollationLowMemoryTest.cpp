// Comparison when ICU cannot open a collator. ICU takes its memory functions
// only before its first allocation, so they are installed while the test
// program starts, before any test reaches ICU; they fail only while this
// test asks them to.
#include "platform/IcuCollation.h"

#include <gtest/gtest.h>
#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_failAllocations{false};

void* IcuAlloc(const void*, size_t size) { return g_failAllocations ? nullptr : std::malloc(size); }
void* IcuRealloc(const void*, void* p, size_t size) { return g_failAllocations ? nullptr : std::realloc(p, size); }
void IcuFree(const void*, void* p) { std::free(p); }

const bool g_installed = [] {
  UErrorCode status = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, IcuAlloc, IcuRealloc, IcuFree, &status);
  return U_SUCCESS(status);
}();

TEST(IcuCollationLowMemory, TextsAreNeverEqualForWantOfACollator) {
  ASSERT_TRUE(g_installed);
  // ICU loads its root collation once per process and keeps a failure to
  // load it for good: it is loaded here first, so that only the French
  // collator meets the failing allocations and every later test of the
  // program, whatever the order, still compares with a collator.
  ASSERT_LT(IcuCompare(0x409, 0, u"a", -1, u"b", -1), 0);
  g_failAllocations = true;
  // French has not been asked for before: its collator has to be opened now.
  const int less = IcuCompare(0x40C, 0, u"a", -1, u"b", -1);
  const int greater = IcuCompare(0x40C, 0, u"b", -1, u"a", -1);
  const int longer = IcuCompare(0x40C, 0, u"ab", -1, u"a", -1);
  const int counted = IcuCompare(0x40C, 0, u"abc", 2, u"abd", 2);
  const int same = IcuCompare(0x40C, 0, u"same", -1, u"same", -1);
  g_failAllocations = false;
  EXPECT_LT(less, 0);
  EXPECT_GT(greater, 0);
  EXPECT_GT(longer, 0);
  EXPECT_EQ(counted, 0) << "explicit lengths are kept";
  EXPECT_EQ(same, 0);
}

}  // namespace
