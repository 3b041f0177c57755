#include "foundation/containers/PointerPairTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

// Addresses that are never followed: the table only keeps and compares them.
const void* At(uintptr_t address) { return reinterpret_cast<const void*>(address); }

TEST(PointerPairTableTest, EveryKeyFindsItsOwnValueThroughGrowth) {
  // Addresses as the allocator hands them out (one stride apart), page
  // aligned ones that agree in all their low bits, keys of one address, and
  // pairs whose halves are swapped: none may take another's slot.
  struct Case {
    const char* name;
    uintptr_t base, stride;
    bool pairs;
  } cases[] = {
      {"objects of one size", 0x7f0000001000u, 0x70, false},
      {"page aligned", 0x7f0000000000u, 0x1000, false},
      {"pairs", 0x5500000000u, 0x40, true},
      {"megabyte aligned pairs", 0x7f0000000000u, 0x100000, true},
  };
  constexpr size_t kCount = 5000;
  for (const Case& c : cases) {
    CPointerPairTable<size_t> table;
    const auto key = [&c](size_t i) {
      return std::pair{At(c.base + i * c.stride), c.pairs ? At(c.base + (2 * kCount - i) * c.stride) : nullptr};
    };
    for (size_t i = 0; i < kCount; ++i) {
      const auto [first, second] = key(i);
      const auto [value, made] = table.Insert(first, second, i);
      ASSERT_TRUE(made) << c.name << " " << i;
      ASSERT_EQ(*value, i) << c.name;
    }
    EXPECT_EQ(table.GetCount(), kCount) << c.name;
    for (size_t i = 0; i < kCount; ++i) {
      const auto [first, second] = key(i);
      const size_t* found = table.Find(first, second);
      ASSERT_NE(found, nullptr) << c.name << " " << i;
      EXPECT_EQ(*found, i) << c.name;
      // The same key again keeps the first value.
      const auto [value, made] = table.Insert(first, second, kCount + i);
      EXPECT_FALSE(made) << c.name;
      EXPECT_EQ(*value, i) << c.name;
      if (c.pairs) {
        EXPECT_EQ(table.Find(second, first), nullptr) << c.name;
      }
    }
    EXPECT_EQ(table.GetCount(), kCount) << c.name;
    EXPECT_EQ(table.Find(At(c.base + kCount * c.stride), nullptr), nullptr) << c.name;
  }
}

TEST(PointerPairTableTest, TheNullPairIsNoKeyAndOneNullHalfIs) {
  CPointerPairTable<std::string> table;
  EXPECT_EQ(table.Find(nullptr, nullptr), nullptr);  // an empty table
  const auto refused = table.Insert(nullptr, nullptr, "lost");
  EXPECT_EQ(refused.first, nullptr);
  EXPECT_FALSE(refused.second);
  EXPECT_EQ(table.GetCount(), 0u);
  EXPECT_TRUE(table.Insert(At(0x1000), nullptr, "first only").second);
  EXPECT_TRUE(table.Insert(nullptr, At(0x1000), "second only").second);
  EXPECT_EQ(table.Find(nullptr, nullptr), nullptr);
  ASSERT_NE(table.Find(At(0x1000), nullptr), nullptr);
  EXPECT_EQ(*table.Find(At(0x1000), nullptr), "first only");
  EXPECT_EQ(*table.Find(nullptr, At(0x1000)), "second only");
  // Values that own memory move with their slots when the table grows.
  table.Reserve(1000);
  for (uintptr_t i = 2; i < 600; ++i) table.Insert(At(i * 0x1000), At(0x1000), std::to_string(i));
  EXPECT_EQ(*table.Find(At(0x1000), nullptr), "first only");
  EXPECT_EQ(*table.Find(At(599 * 0x1000), At(0x1000)), "599");
  EXPECT_EQ(table.GetCount(), 600u);
  // A count no memory could hold is refused, and the table stays as it was.
  EXPECT_THROW(table.Reserve(SIZE_MAX), std::bad_alloc);
  EXPECT_THROW(table.Reserve(SIZE_MAX / 2 + 1), std::bad_alloc);
  EXPECT_EQ(*table.Find(At(0x1000), nullptr), "first only");
  EXPECT_EQ(table.GetCount(), 600u);
}

}  // namespace
