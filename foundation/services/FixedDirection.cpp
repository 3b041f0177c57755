/*
 * Scales lengths by a vector's direction through table lookups and integer arithmetic, and
 * measures segments. Both scaling functions go through one helper with the vector's components in
 * opposite order, so they share the same rounding and sign rule. Nothing here keeps state between
 * calls.
 */
#include "foundation/services/FixedDirection.h"

#include <cmath>
#include <cstdlib>

const int32_t kFixedSinTable[65] = {
    2,   6,   10,  14,  18,  22,  26,  30,  34,  38,  41,  45,  49,  53,  57,  60,  64,  68,  71,  75,  78,  82,
    85,  88,  92,  95,  98,  101, 104, 107, 110, 113, 116, 119, 121, 124, 127, 129, 132, 134, 137, 139, 142, 144,
    146, 148, 150, 153, 155, 157, 159, 160, 162, 164, 166, 168, 169, 171, 173, 174, 176, 177, 179, 180, 181};

const int32_t kFixedCosTable[65] = {
    256, 256, 256, 256, 255, 255, 255, 254, 254, 253, 253, 252, 251, 250, 250, 249, 248, 247, 246, 245, 244, 243,
    242, 240, 239, 238, 237, 235, 234, 232, 231, 230, 228, 227, 225, 224, 222, 221, 219, 218, 216, 215, 213, 212,
    210, 209, 207, 206, 204, 202, 201, 199, 198, 196, 195, 193, 192, 190, 189, 187, 186, 185, 183, 182, 181};

namespace {

// Widening before taking the magnitude keeps INT32_MIN defined: it gives 2147483648, which int32_t
// cannot hold.
inline uint64_t Magnitude(int32_t v) { return static_cast<uint64_t>(std::llabs(static_cast<int64_t>(v))); }

// The part of v that lies along `along` when the other component is
// `across`: the ratio |along| / hypot picks the table.
int32_t ScaleAlong(int32_t along, int32_t across, int32_t v) {
  // This also catches the zero vector, which would otherwise reach the division below with
  // acrossMag 0.
  if (along == 0) return 0;
  const uint64_t alongMag = Magnitude(along);
  const uint64_t acrossMag = Magnitude(across);
  int32_t factor;
  // Dividing the smaller magnitude by the larger keeps the index within 0 to 64. For along 3,
  // across 4 and v 100 the index is 48, the factor 155, and (15500 + 128) >> 8 gives 61.
  if (alongMag <= acrossMag) factor = kFixedSinTable[64 * alongMag / acrossMag];
  else factor = kFixedCosTable[64 * acrossMag / alongMag];
  const uint64_t product = Magnitude(v) * static_cast<uint64_t>(factor);
  const auto rounded = static_cast<int64_t>((product + 128) >> 8);
  const bool negative = (along < 0) != (v < 0);
  return static_cast<int32_t>(negative ? -rounded : rounded);
}

}  // namespace

int32_t FixedSinScale(int32_t a, int32_t b, int32_t v) { return ScaleAlong(b, a, v); }

int32_t FixedCosScale(int32_t a, int32_t b, int32_t v) { return ScaleAlong(a, b, v); }

int32_t SegmentLength(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Widened first, since the difference of two 32-bit coordinates can reach 4294967295.
  const int64_t dx = static_cast<int64_t>(x2) - x1;
  const int64_t dy = static_cast<int64_t>(y2) - y1;
  uint64_t length;
  // Coinciding points end here too, with length 0.
  if (dy == 0) {
    length = static_cast<uint64_t>(std::llabs(dx));
  } else if (dx == 0) {
    length = static_cast<uint64_t>(std::llabs(dy));
  } else {
    // dx^2 + dy^2 needs up to 65 bits; the estimate from long double is
    // corrected to the exact integer root.
    using u128 = unsigned __int128;
    const u128 ax = static_cast<u128>(std::llabs(dx));
    const u128 ay = static_cast<u128>(std::llabs(dy));
    const u128 square = ax * ax + ay * ay;
    length = static_cast<uint64_t>(std::sqrt(static_cast<long double>(square)));
    while (length > 0 && static_cast<u128>(length) * length > square) --length;
    while (static_cast<u128>(length + 1) * (length + 1) <= square) ++length;
  }
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}
