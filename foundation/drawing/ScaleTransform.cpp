#include "foundation/drawing/ScaleTransform.h"

#include <cmath>
#include <limits>

int32_t CScaleTransform::Scale(int32_t c, int32_t origin) const noexcept {
  // The offset is taken in double so that coordinates far apart never wrap.
  const double v = std::floor((static_cast<double>(c) - origin) * factor + origin + 0.5);
  if (std::isnan(v)) return origin;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
