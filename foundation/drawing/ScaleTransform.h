#pragma once
// Scaling of diagram coordinates about a fixed origin by one factor, keeping
// integer coordinates: a symbol, a family line or a point list shrinks or
// grows around a reference point.
//
// Each coordinate becomes (c - origin) x factor + origin, rounded to the
// nearest integer with halves rounded up (towards +infinity), so a figure
// lands on the same grid whether it lies at positive or at negative
// coordinates: 2.7 gives 3, -1.7 gives -2, -2.5 gives -2. Results beyond
// the 32-bit range are held at its ends.

#include <cstdint>

#include "platform/WinTypes.h"

class CScaleTransform {
 public:
  CScaleTransform() noexcept = default;
  CScaleTransform(int32_t originX, int32_t originY, double factor) noexcept
      : originX(originX), originY(originY), factor(factor) {}

  POINT ScalePoint(int32_t x, int32_t y) const noexcept { return {ScaleX(x), ScaleY(y)}; }
  int32_t ScaleX(int32_t x) const noexcept { return Scale(x, originX); }
  int32_t ScaleY(int32_t y) const noexcept { return Scale(y, originY); }

  int32_t originX = 0;
  int32_t originY = 0;
  double factor = 1.0;

 private:
  int32_t Scale(int32_t c, int32_t origin) const noexcept;
};
