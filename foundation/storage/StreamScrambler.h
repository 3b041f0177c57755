#pragma once
// The byte scrambler of stored blocks: the object archive scrambles the body
// of every archive it finishes (the variant goes into the archive header) and
// keyed stored blocks of text buffers carry the variant as their key byte.
// Scrambling hides the bytes from casual reading; it is not encryption.
//
// The table has ten entries of {scramble, unscramble}. Entry 0 leaves the
// bytes alone; entries 1 and 7 subtract / add one constant, entries 2 and 4
// add / subtract a second one, entries 3, 5, 6, 8 and 9 XOR with constants of
// their own. The seven constants are this program's own choice and are fixed
// for good: every archive and keyed block written so far depends on them.
// Archives and keyed blocks written by any other program, which used other
// constants, are not readable here (they unscramble to garbage and are then
// refused as corrupted data).

#include <cstddef>
#include <cstdint>

// One byte operation applied to every byte of a buffer.
struct ScrambleOperation {
  enum Kind : uint8_t { kNone, kAdd, kSubtract, kXor };
  Kind kind;
  uint8_t constant;
};

struct ScrambleEntry {
  ScrambleOperation scramble;
  ScrambleOperation unscramble;
};

inline constexpr int32_t kScrambleVariantCount = 10;
extern const ScrambleEntry ScrambleTable[kScrambleVariantCount];

// Byte operations over n bytes; additions and subtractions wrap within a byte.
void XorBytes(uint8_t* data, size_t n, uint8_t k);
void AddBytes(uint8_t* data, size_t n, uint8_t k);
void SubtractBytes(uint8_t* data, size_t n, uint8_t k);
void ApplyScrambleOperation(const ScrambleOperation& operation, uint8_t* data, size_t n);

// A fresh 32-bit seed whose high 16 bits are not 0, mixed from the run-time
// pseudo-random generator and the tick count.
uint32_t NewScrambleSeed();

// An index from 1 to 9 is kept; any other value is replaced by a random one
// from 1 to 9.
int32_t ChooseScrambleIndex(int32_t index);

// Scrambles the bytes with the entry ChooseScrambleIndex(index) and returns
// the index used (1 to 9).
int32_t ScrambleBlock(uint8_t* data, size_t length, int32_t index);

// Undoes ScrambleBlock with the index it returned. An index outside 0..9
// leaves the bytes unchanged and gives false; 0 leaves them unchanged and
// gives true.
bool UnscrambleBlock(int32_t index, uint8_t* data, size_t length);
