#pragma once
// Symbol-size codes: the low 4 bits of a diagram object's flags word choose
// the half-size of its symbol in drawing units. The codes in use form the
// ladder 3, 5, 7 (the usual), 9, 11, 12, 13, 14; the commands that make
// objects larger or smaller step along it.

#include <cstdint>

inline constexpr uint32_t kSymbolSizeMask = 0xF;
inline constexpr int32_t kDefaultSymbolSizeCode = 7;

// 3 -> 4, 5 -> 6, 9 -> 12, 11 -> 16, 12 -> 24, 13 -> 36, 14 -> 72; any
// other code -> 8.
int32_t SymbolSizeFromCode(int32_t code);
// The next code up or down the ladder; 0 stays 0.
int32_t NextLargerSizeCode(int32_t code);
int32_t NextSmallerSizeCode(int32_t code);
// The character height, in pixels, of the text drawn with an object of a
// size code: 0-3 -> 6, 4-5 -> 8, 6-8 -> 11, 9-10 -> 16, 11 -> 22, 12 -> 32,
// 13 -> 48, 14-15 -> 96. Names under a symbol of the usual code 7 (16
// units across) are thus 11 pixels high.
int32_t FontHeightFromCode(int32_t code);
