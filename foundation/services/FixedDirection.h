#pragma once
// Integer scaling of a length by the direction of a vector, without floating
// point: the line drawer uses it for arrow heads, offset paths, ticks and
// zig-zags, so its rounding decides where those pixels fall.

#include <cstdint>

// The direction tables in units of 1/256: entry i (0..63) holds 256 x sin and
// 256 x cos of atan((i + 0.5) / 64), rounded; entry 64 holds 181 (45 degrees)
// in both.
extern const int32_t kFixedSinTable[65];
extern const int32_t kFixedCosTable[65];

// v x b / sqrt(a^2 + b^2): the table entry is chosen by 64 x the smaller
// magnitude / the larger one, the product divided by 256 rounding half away
// from zero. 0 when b is 0; the sign is that of b (times that of v); a counts
// by its magnitude.
int32_t FixedSinScale(int32_t a, int32_t b, int32_t v);
// v x a / sqrt(a^2 + b^2) the same way: 0 when a is 0, the sign that of a.
int32_t FixedCosScale(int32_t a, int32_t b, int32_t v);

// The length of a segment: the exact difference when it is horizontal or
// vertical, else the square root of dx^2 + dy^2 truncated. Lengths beyond the
// 32-bit range give INT32_MAX.
int32_t SegmentLength(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
