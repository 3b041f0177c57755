// The stream scrambler: the table's rules, round trips of every variant,
// the index choice and the refusal of indexes outside the table.

#include "foundation/storage/StreamScrambler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Each round holds all 256 values once, since XOR with a fixed round number only reorders them:
// round 1 starts 1, 0, 3, 2.
std::vector<uint8_t> AllBytes(size_t repeat) {
  std::vector<uint8_t> v;
  for (size_t r = 0; r < repeat; ++r)
    for (int b = 0; b < 256; ++b) v.push_back(static_cast<uint8_t>(b ^ r));
  return v;
}

TEST(StreamScrambler, TableFollowsItsRules) {
  using Op = ScrambleOperation;
  EXPECT_EQ(ScrambleTable[0].scramble.kind, Op::kNone);
  EXPECT_EQ(ScrambleTable[0].unscramble.kind, Op::kNone);
  // 1 and 7 share one constant, 2 and 4 another, with opposite operations.
  EXPECT_EQ(ScrambleTable[1].scramble.kind, Op::kSubtract);
  EXPECT_EQ(ScrambleTable[7].scramble.kind, Op::kAdd);
  // With a shared constant and opposite operations, scrambling with one of the pair undoes the
  // other.
  EXPECT_EQ(ScrambleTable[1].scramble.constant, ScrambleTable[7].scramble.constant);
  EXPECT_EQ(ScrambleTable[2].scramble.kind, Op::kAdd);
  EXPECT_EQ(ScrambleTable[4].scramble.kind, Op::kSubtract);
  EXPECT_EQ(ScrambleTable[2].scramble.constant, ScrambleTable[4].scramble.constant);
  std::set<uint8_t> xors;
  for (int i : {3, 5, 6, 8, 9}) {
    EXPECT_EQ(ScrambleTable[i].scramble.kind, Op::kXor) << i;
    EXPECT_EQ(ScrambleTable[i].unscramble.kind, Op::kXor) << i;
    // XOR is its own inverse, so both directions need the same constant.
    EXPECT_EQ(ScrambleTable[i].scramble.constant, ScrambleTable[i].unscramble.constant) << i;
    xors.insert(ScrambleTable[i].scramble.constant);
  }
  EXPECT_EQ(xors.size(), 5u) << "the XOR constants differ";
  // A zero constant would leave data unchanged under add, subtract and XOR alike; variant 0 is
  // exempt because it does nothing by design.
  for (int i = 1; i < kScrambleVariantCount; ++i) EXPECT_NE(ScrambleTable[i].scramble.constant, 0) << i;
}

TEST(StreamScrambler, EveryVariantRoundTripsAndChangesEveryByte) {
  const std::vector<uint8_t> original = AllBytes(16);
  // Kept as text: GCC 12 at -O3 sees a false overread in the ordering of
  // byte vectors.
  std::set<std::string> images;
  for (int32_t index = 0; index < kScrambleVariantCount; ++index) {
    std::vector<uint8_t> data = original;
    // Variant 0 goes through unscrambling only, because ScrambleBlock takes index 0 as a request
    // to pick a variant.
    if (index == 0) {
      ASSERT_TRUE(UnscrambleBlock(0, data.data(), data.size()));
      EXPECT_EQ(data, original) << "variant 0 leaves the bytes";
      continue;
    }
    EXPECT_EQ(ScrambleBlock(data.data(), data.size(), index), index);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_NE(data[i], original[i]) << "variant " << index << " byte " << i;
    images.emplace(data.begin(), data.end());
    ASSERT_TRUE(UnscrambleBlock(index, data.data(), data.size()));
    EXPECT_EQ(data, original) << "variant " << index;
  }
  // Different table entries can still act alike, as adding 0x80 and XOR with 0x80 do, so the
  // resulting images are compared rather than the constants.
  EXPECT_EQ(images.size(), 9u) << "no two variants give the same image";
}

TEST(StreamScrambler, IndexChoice) {
  // An index from 1 to 9 is kept as it is; anything else is replaced by a chosen one.
  for (int32_t i = 1; i <= 9; ++i) EXPECT_EQ(ChooseScrambleIndex(i), i);
  std::set<int32_t> seen;
  // Five bad indexes over 2000 rounds give 10,000 choices, ample for all nine variants to turn up.
  for (int round = 0; round < 2000; ++round) {
    for (int32_t bad : {0, 10, -1, 63, 1 << 30}) {
      const int32_t chosen = ChooseScrambleIndex(bad);
      ASSERT_GE(chosen, 1);
      ASSERT_LE(chosen, 9);
      seen.insert(chosen);
    }
  }
  EXPECT_EQ(seen.size(), 9u) << "every variant gets chosen";
  // The upper half of a seed must never be zero, so each is at least 0x10000.
  for (int i = 0; i < 1000; ++i) ASSERT_NE(NewScrambleSeed() >> 16, 0u);

  // An unchosen variant is picked and returned, and undoes with that index.
  std::vector<uint8_t> data = AllBytes(1);
  // The caller has to keep the returned index, as it is the only way to know which variant undoes
  // the data.
  const int32_t used = ScrambleBlock(data.data(), data.size(), 0);
  ASSERT_GE(used, 1);
  ASSERT_LE(used, 9);
  ASSERT_TRUE(UnscrambleBlock(used, data.data(), data.size()));
  EXPECT_EQ(data, AllBytes(1));
}

TEST(StreamScrambler, IndexesOutsideTheTableAreRefused) {
  std::vector<uint8_t> data = AllBytes(1);
  // 10 is the first index past the table. The refusal must come before any byte is touched, since
  // the work is done in place.
  for (int32_t bad : {10, 11, 63, -1, INT32_MIN}) {
    EXPECT_FALSE(UnscrambleBlock(bad, data.data(), data.size())) << bad;
    EXPECT_EQ(data, AllBytes(1));
  }
  // A null pointer is accepted with a length of zero, provided the index is valid.
  EXPECT_TRUE(UnscrambleBlock(5, nullptr, 0)) << "nothing to do is no error";
}

TEST(StreamScrambler, ByteOperationsWrap) {
  uint8_t b[3] = {0xFF, 0x00, 0x80};
  // Arithmetic is modulo 256: 0xFF + 1 gives 0x00.
  AddBytes(b, 3, 1);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(b[2], 0x81);
  // Borrowing wraps the same way: 0x00 - 2 gives 0xFE and 0x01 - 2 gives 0xFF.
  SubtractBytes(b, 3, 2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[2], 0x7F);
  // A length of 2 leaves the third byte at 0x7F, while 0xFE and 0xFF become 0x01 and 0x00.
  XorBytes(b, 2, 0xFF);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(b[2], 0x7F) << "only n bytes";
}

}  // namespace
