/*
 * Scrambles and restores byte blocks in place with one of ten table entries, each a pair of
 * inverse operations. ScrambleBlock settles the index through ChooseScrambleIndex, applies that
 * entry and returns the index, which the caller must keep: UnscrambleBlock needs the same one to
 * undo the work. Random indexes come from NewScrambleSeed, which mixes a per-thread generator with
 * the clock.
 */
#include "foundation/storage/StreamScrambler.h"

#include <chrono>
#include <random>

namespace {

// The seven constants. Neither add/subtract constant is 0x80 (adding and
// subtracting it would be the same operation, making entries 1 and 7 equal),
// and the five XOR constants differ from one another.
constexpr uint8_t kAddSubtractA = 0x5B;  // entries 1 and 7
constexpr uint8_t kAddSubtractB = 0x2D;  // entries 2 and 4
constexpr uint8_t kXor3 = 0xA7;
constexpr uint8_t kXor5 = 0x3C;
constexpr uint8_t kXor6 = 0xC9;
constexpr uint8_t kXor8 = 0x71;
constexpr uint8_t kXor9 = 0xE4;

using Op = ScrambleOperation;

// The run-time generator's 15-bit values, one generator per thread so that
// workers never share its state.
uint32_t RuntimeRandom() {
  thread_local std::minstd_rand generator{std::random_device{}()};
  return static_cast<uint32_t>(generator()) & 0x7FFFu;
}

uint32_t TickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// The position of a row is the index handed to callers, so reordering rows would break blocks
// already scrambled. Entry 2 turns 0xF0 into 0x1D by adding 0x2D with wrap, and subtracting 0x2D
// gives 0xF0 again.
const ScrambleEntry ScrambleTable[kScrambleVariantCount] = {
    {{Op::kNone, 0}, {Op::kNone, 0}},
    {{Op::kSubtract, kAddSubtractA}, {Op::kAdd, kAddSubtractA}},
    {{Op::kAdd, kAddSubtractB}, {Op::kSubtract, kAddSubtractB}},
    {{Op::kXor, kXor3}, {Op::kXor, kXor3}},
    {{Op::kSubtract, kAddSubtractB}, {Op::kAdd, kAddSubtractB}},
    {{Op::kXor, kXor5}, {Op::kXor, kXor5}},
    {{Op::kXor, kXor6}, {Op::kXor, kXor6}},
    {{Op::kAdd, kAddSubtractA}, {Op::kSubtract, kAddSubtractA}},
    {{Op::kXor, kXor8}, {Op::kXor, kXor8}},
    {{Op::kXor, kXor9}, {Op::kXor, kXor9}},
};

void XorBytes(uint8_t* data, size_t n, uint8_t k) {
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(data[i] ^ k);
}

void AddBytes(uint8_t* data, size_t n, uint8_t k) {
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(data[i] + k);
}

void SubtractBytes(uint8_t* data, size_t n, uint8_t k) {
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(data[i] - k);
}

void ApplyScrambleOperation(const ScrambleOperation& operation, uint8_t* data, size_t n) {
  if (!data || n == 0) return;
  switch (operation.kind) {
    case Op::kAdd: AddBytes(data, n, operation.constant); break;
    case Op::kSubtract: SubtractBytes(data, n, operation.constant); break;
    case Op::kXor: XorBytes(data, n, operation.constant); break;
    case Op::kNone: break;
  }
}

uint32_t NewScrambleSeed() {
  for (;;) {
    const uint32_t a = RuntimeRandom();
    const uint32_t b = RuntimeRandom();
    uint32_t t = TickCount();
    // Both a + 17 and b + 87 fit in 16 bits, so they fill separate halves. The mix is skipped when
    // it would make the low half 0. For t = 0x00051234, a = 3 and b = 0x1000 it gives 0x00110263.
    // A zero high half leads to another draw.
    if (((t ^ (b + 87)) & 0xFFFFu) != 0) t ^= ((a + 17) << 16) | (b + 87);
    if ((t >> 16) != 0) return t;
  }
}

// The remainder can be 0, which the loop draws again; entry 0 is thus never picked for scrambling.
int32_t ChooseScrambleIndex(int32_t index) {
  while (index < 1 || index > 9) index = static_cast<int32_t>(NewScrambleSeed() % 10);
  return index;
}

int32_t ScrambleBlock(uint8_t* data, size_t length, int32_t index) {
  index = ChooseScrambleIndex(index);
  ApplyScrambleOperation(ScrambleTable[index].scramble, data, length);
  return index;
}

bool UnscrambleBlock(int32_t index, uint8_t* data, size_t length) {
  // The index is tested before it reaches the table, as a value from outside may exceed it.
  if (index < 0 || index >= kScrambleVariantCount) return false;
  ApplyScrambleOperation(ScrambleTable[index].unscramble, data, length);
  return true;
}
