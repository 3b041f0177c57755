#pragma once
// The drawing vocabulary the program's design takes from GDI: text
// alignment, text-output options, background modes, raster operations and
// the font metrics drawing code asks for. The numbers keep their GDI values
// because stored options and the drawing code's flag words combine them.

#include <cstdint>

#include "platform/WinTypes.h"

// Text alignment (SetTextAlign).
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;
inline constexpr uint32_t TA_RTLREADING = 256;
inline constexpr uint32_t TA_HORIZONTAL_MASK = TA_LEFT | TA_RIGHT | TA_CENTER;
inline constexpr uint32_t TA_VERTICAL_MASK = TA_TOP | TA_BOTTOM | TA_BASELINE;

// Text output options (ExtTextOut).
inline constexpr uint32_t ETO_OPAQUE = 0x0002;
inline constexpr uint32_t ETO_CLIPPED = 0x0004;
inline constexpr uint32_t ETO_RTLREADING = 0x0080;

// Background modes.
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;

// Raster operations of lines and fills. Rubber bands use R2_NOT (inverts
// what is under the line) so that drawing them twice removes them.
inline constexpr int32_t R2_NOT = 6;
inline constexpr int32_t R2_XORPEN = 7;
inline constexpr int32_t R2_COPYPEN = 13;

// Clip box results.
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;

// Font weights.
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;

// The metrics of the selected font, in logical units.
struct TEXTMETRIC {
  int32_t tmHeight = 0;  // ascent + descent: the height of one line
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmAveCharWidth = 0;
};
