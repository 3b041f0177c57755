#pragma once
// Colour values of the diagram objects: 32-bit words with the colour in
// bits 0-23 in COLORREF order (red in the low byte) and three special
// values: 0 automatic (no colour chosen: the owner's default applies; for a
// pen, black), 0x1000000 transparent (nothing is drawn; any value with bit
// 24 set draws as transparent) and 0x2000000 black chosen explicitly
// (stored and shown apart from automatic, drawn black). Other flag bits may
// stand in stored values (the default border fill is 0x480FFFF); drawing
// reads only bits 0-23 and bit 24, and storage keeps the rest unchanged.
//
// The text form reads red first ("#FF0000" is pure red), as in the document
// XML and the property grid; "Automatic", "Transparent" and "none" name the
// special values.

#include <cstdint>

#include "foundation/drawing/DrawDevice.h"
#include "foundation/storage/ObjectArchive.h"

using ColorValue = uint32_t;

// Result of ParseColor for an empty text (the property value's "no value").
inline constexpr int kColorNoValue = 4306;
inline constexpr int kColorBadText = 13;

// The text of a colour into buffer (at least 8 bytes), or null for 0
// (automatic: the property is left out). Exactly 0x1000000 gives
// "Transparent"; any other value "#RRGGBB" of bits 0-23, so flag bits other
// than 24 are not in the text (0x2000000 gives "#000000").
inline constexpr int kColorTextSize = 16;
const char* ColorToText(ColorValue value, char* buffer);

// Reads a colour text: "Automatic" 0, "Transparent" or "none" 0x1000000
// (ASCII case-blind), else "#" and hexadecimal digits, red first; a scanned
// 0 is explicit black (0x2000000). Returns 0, kColorNoValue for null or
// empty text and kColorBadText for anything else; out is set only on 0.
int ParseColor(ColorValue& out, const char* text);

// Files written by the beta "2.b7" stored colour numbers in COLORREF order.
// While the document loader reads such a file it holds this scope, and
// ParseColor takes the numbers as they stand (per thread).
class ColorrefOrderScope {
 public:
  explicit ColorrefOrderScope(bool active = true);
  ~ColorrefOrderScope();
  ColorrefOrderScope(const ColorrefOrderScope&) = delete;
  ColorrefOrderScope& operator=(const ColorrefOrderScope&) = delete;

 private:
  bool m_previous;
};

// Moves one colour value as 4 bytes in the archive's direction.
void TransferColor(CObjectArchive& archive, ColorValue& value);
// A line's pattern and its two arrow styles as one stored word (pattern in
// bits 0-7, the first arrow in bits 8-15, the second in bits 16-23).
void TransferLineStyle(CObjectArchive& archive, uint8_t& pattern, uint8_t& arrowBegin, uint8_t& arrowEnd);

// Colour arithmetic: per channel on bits 0-23, integer division truncating,
// results without flag bits.
ColorValue SwapRedBlue(ColorValue c);
ColorValue AverageColor(ColorValue a, ColorValue b);
ColorValue MixColor2to1(ColorValue a, ColorValue b);  // (2a + b) / 3
ColorValue MixColor3to1(ColorValue a, ColorValue b);  // (3a + b) / 4
ColorValue MixColor4to1(ColorValue a, ColorValue b);  // (4a + b) / 5
// 4:1 from a distance of 57600, 3:1 from 40000, else 2:1: the further b is
// from a, the less of it is mixed in.
ColorValue MixColors(ColorValue a, ColorValue b);
// Squared distance of the three channels, 0 to 195075.
int32_t ColorDistance(ColorValue a, ColorValue b);
bool IsColorNear(ColorValue a, ColorValue b);  // distance below 16384
// White when c is strictly nearer to dark grey 0x404040 than to white, else
// black.
ColorValue ContrastColor(ColorValue c);
// ContrastColor when c is near the device's background colour, else c: for
// text and lines that would vanish on their background.
ColorValue ContrastWithBackground(IDrawDevice& dc, ColorValue c);
// The grey of a disabled picture: g = (r + g + b) / 6 + 120, 120 to 247.
ColorValue GreyedColor(ColorValue c);

// Pens by object size: the size code (0-15) picks the width from
// 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8, 8.
inline constexpr int32_t kLineWeights[16] = {1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8, 8};
HPEN GetPenForStyle(ColorValue colour, int32_t sizeCode);
// Selects the cached pen of width 1 and returns the previous pen.
HPEN SelectColorPen(IDrawDevice& dc, ColorValue colour);
// Fills with the cached brush; a transparent colour fills nothing.
void FillRectColor(IDrawDevice& dc, const RECT& rect, ColorValue colour);
// An ellipse outlined and filled in one colour; the previous pen is put back
// (the brush stays selected).
void DrawColorEllipse(IDrawDevice& dc, const RECT& rect, ColorValue colour);
struct ColorEllipse {
  IDrawDevice* dc;
  RECT rect;
  ColorValue colour;
};
void DrawColorEllipse(ColorEllipse ellipse);
