/*
 * Turns a size code into a symbol half-size or a character height through fixed tables, and moves
 * a code one step along the ladder.
 */
#include "foundation/drawing/SymbolSize.h"

int32_t SymbolSizeFromCode(int32_t code) {
  switch (code) {
    case 3: return 4;
    case 5: return 6;
    case 9: return 12;
    case 11: return 16;
    case 12: return 24;
    case 13: return 36;
    case 14: return 72;
    default: return 8;
  }
}

int32_t NextLargerSizeCode(int32_t code) {
  if (code == 0) return 0;
  if (code < 5) return 5;
  if (code <= 6) return 7;
  if (code <= 8) return 9;
  if (code <= 10) return 11;
  if (code == 11) return 12;
  if (code == 12) return 13;
  return 14;
}

// A code between two steps falls to the lower one, so 8 gives 7; 3 stays 3.
int32_t NextSmallerSizeCode(int32_t code) {
  if (code == 0) return 0;
  if (code <= 5) return 3;
  if (code <= 7) return 5;
  if (code <= 9) return 7;
  if (code <= 11) return 9;
  if (code == 12) return 11;
  if (code == 13) return 12;
  return 13;
}

int32_t FontHeightFromCode(int32_t code) {
  // The mask keeps the index inside the 16 entries.
  static constexpr int32_t kHeights[16] = {6, 6, 6, 6, 8, 8, 11, 11, 11, 16, 16, 22, 32, 48, 96, 96};
  return kHeights[static_cast<uint32_t>(code) & kSymbolSizeMask];
}
