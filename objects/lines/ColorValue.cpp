/*
 * Converts colour words to and from text, moves them through the archive, computes mixes and
 * contrasts, and draws with cached pens and brushes. The arithmetic is built on Red, Green, Blue
 * and Pack, so flag bits above bit 23 drop out of its results. SwapRedBlue bridges the stored
 * order, red lowest, and the text order, red first; a ColorrefOrderScope turns that swap off for
 * ParseColor on its thread.
 */
#include "objects/lines/ColorValue.h"

#include <cstdio>

#include "foundation/drawing/PenBrushCache.h"
#include "foundation/text/Numbers.h"

namespace {

thread_local bool t_colorrefOrder = false;

constexpr int32_t Red(ColorValue c) { return static_cast<int32_t>(c & 0xFF); }
constexpr int32_t Green(ColorValue c) { return static_cast<int32_t>((c >> 8) & 0xFF); }
constexpr int32_t Blue(ColorValue c) { return static_cast<int32_t>((c >> 16) & 0xFF); }
// Does not clamp: each channel must already be 0 to 255, or it spills into the next one.
constexpr ColorValue Pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<ColorValue>(r) | (static_cast<ColorValue>(g) << 8) | (static_cast<ColorValue>(b) << 16);
}

// (weight * a + b) / (weight + 1) per channel.
ColorValue Weighted(ColorValue a, ColorValue b, int32_t weight) {
  // The divisor is the sum of the weights, so a result never exceeds 255. With weight 2, channels
  // 200 and 50 give (400 + 50) / 3 = 150.
  const int32_t d = weight + 1;
  return Pack((weight * Red(a) + Red(b)) / d, (weight * Green(a) + Green(b)) / d, (weight * Blue(a) + Blue(b)) / d);
}

bool EqualsAsciiNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb + 32);
    if (ca != cb) return false;
  }
  // Equal only when both texts ended together; a mere prefix such as "non" does not match "none".
  return *a == *b;
}

}  // namespace

const char* ColorToText(ColorValue value, char* buffer) {
  if (value == kColorAutomatic) return nullptr;
  if (value == kColorTransparent) {
    std::snprintf(buffer, kColorTextSize, "Transparent");
    return buffer;
  }
  std::snprintf(buffer, kColorTextSize, "#%06X", static_cast<unsigned>(SwapRedBlue(value & kColorMask)));
  return buffer;
}

int ParseColor(ColorValue& out, const char* text) {
  if (!text || !*text) return kColorNoValue;
  if (EqualsAsciiNoCase(text, "Automatic")) {
    out = kColorAutomatic;
    return 0;
  }
  if (EqualsAsciiNoCase(text, "Transparent") || EqualsAsciiNoCase(text, "none")) {
    out = kColorTransparent;
    return 0;
  }
  // Scanning goes into a local, so out stays untouched when the text is bad.
  uint32_t number = 0;
  ScanRecord record;
  record.input = text;
  if (!ScanText(record, "#%x", &number)) return kColorBadText;
  // A plain 0 would mean automatic and lose the choice of black, so it gets its own value.
  // Otherwise "#FF0000" scans as 0xFF0000 and is swapped to 0x0000FF.
  if (number == 0) {
    out = kColorExplicitBlack;
  } else {
    out = t_colorrefOrder ? number : SwapRedBlue(number);
  }
  return 0;
}

// Saving the old setting lets scopes nest; an inner scope with active false restores the normal
// order for its duration.
ColorrefOrderScope::ColorrefOrderScope(bool active) : m_previous(t_colorrefOrder) { t_colorrefOrder = active; }
ColorrefOrderScope::~ColorrefOrderScope() { t_colorrefOrder = m_previous; }

void TransferColor(CObjectArchive& archive, ColorValue& value) { archive.TransferUInt32(value); }

ColorValue SwapRedBlue(ColorValue c) { return Pack(Blue(c), Green(c), Red(c)); }

ColorValue AverageColor(ColorValue a, ColorValue b) { return Weighted(a, b, 1); }
ColorValue MixColor2to1(ColorValue a, ColorValue b) { return Weighted(a, b, 2); }
ColorValue MixColor3to1(ColorValue a, ColorValue b) { return Weighted(a, b, 3); }
ColorValue MixColor4to1(ColorValue a, ColorValue b) { return Weighted(a, b, 4); }

ColorValue MixColors(ColorValue a, ColorValue b) {
  // The thresholds are squared distances, 240 and 200 squared. Black and a pure red of 220 are
  // 48400 apart, so 3:1 applies and the red becomes 220 / 4 = 55.
  const int32_t d = ColorDistance(a, b);
  if (d >= 57600) return MixColor4to1(a, b);
  if (d >= 40000) return MixColor3to1(a, b);
  return MixColor2to1(a, b);
}

int32_t ColorDistance(ColorValue a, ColorValue b) {
  const int32_t r = Red(a) - Red(b);
  const int32_t g = Green(a) - Green(b);
  const int32_t bl = Blue(a) - Blue(b);
  return r * r + g * g + bl * bl;
}

// 0x4000 is 128 squared, so colours differing by 128 in one channel alone are just not near.
bool IsColorNear(ColorValue a, ColorValue b) { return ColorDistance(a, b) < 0x4000; }

ColorValue ContrastColor(ColorValue c) {
  // For greys the answer turns between 159 and 160: 159 is 95 from dark grey and 96 from white,
  // giving white; 160 is 96 and 95, giving black.
  return ColorDistance(c, 0x404040) < ColorDistance(c, 0xFFFFFF) ? 0xFFFFFF : 0;
}

ColorValue ContrastWithBackground(IDrawDevice& dc, ColorValue c) {
  return IsColorNear(c, dc.GetBkColor()) ? ContrastColor(c) : c;
}

ColorValue GreyedColor(ColorValue c) {
  // Dividing by 6 halves the average and so flattens contrast: pure red gives 255 / 6 + 120 = 162.
  const int32_t g = (Red(c) + Green(c) + Blue(c)) / 6 + 120;
  return Pack(g, g, g);
}

HPEN GetPenForStyle(ColorValue colour, int32_t sizeCode) {
  // The mask keeps any size code inside the table: 16 wraps to entry 0, and -1 to entry 15, width
  // 8.
  return GetCachedPen(colour, kLineWeights[static_cast<uint32_t>(sizeCode) & 0xF]);
}

HPEN SelectColorPen(IDrawDevice& dc, ColorValue colour) { return dc.SelectPen(GetCachedPen(colour, 1)); }

void FillRectColor(IDrawDevice& dc, const RECT& rect, ColorValue colour) {
  if (IsTransparentColor(colour)) return;
  dc.FillRect(rect, GetCachedBrush(colour));
}

void DrawColorEllipse(IDrawDevice& dc, const RECT& rect, ColorValue colour) {
  const HPEN previous = dc.SelectPen(GetCachedPen(colour, 1));
  dc.SelectBrush(GetCachedBrush(colour));
  dc.Ellipse(rect);
  if (previous) dc.SelectPen(previous);
}

void DrawColorEllipse(ColorEllipse ellipse) {
  if (ellipse.dc) DrawColorEllipse(*ellipse.dc, ellipse.rect, ellipse.colour);
}

void TransferLineStyle(CObjectArchive& archive, uint8_t& pattern, uint8_t& arrowBegin, uint8_t& arrowEnd) {
  // Packed in both directions, but unpacked only when reading. Pattern 2 with arrows 1 and 3 makes
  // 0x030102; bits 24 to 31 are written as zero and ignored on reading.
  uint32_t word = pattern | (static_cast<uint32_t>(arrowBegin) << 8) | (static_cast<uint32_t>(arrowEnd) << 16);
  archive.TransferUInt32(word);
  if (archive.IsReading()) {
    pattern = static_cast<uint8_t>(word);
    arrowBegin = static_cast<uint8_t>(word >> 8);
    arrowEnd = static_cast<uint8_t>(word >> 16);
  }
}
