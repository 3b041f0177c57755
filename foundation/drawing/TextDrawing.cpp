/*
 * Draws texts in the font and text colour the device already has, adding alignment, shortening, a
 * halo or an opaque background. Calls that change the text state or the pen do so through scope
 * objects, which put them back on return. Layouts, anchored texts and halo texts share one path:
 * save the state, settle on a halo pen or none, stroke the outline, then paint the text over it.
 * Layouts and shortened texts also consult a per-thread right-to-left word.
 */
#include "foundation/drawing/TextDrawing.h"

#include <algorithm>
#include <vector>

#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/text/Unicode.h"

namespace {

// Zero means left to right; any other value switches the right-to-left handling on, and layouts
// also combine it into the device's alignment.
thread_local uint32_t t_rtlTextAlign = 0;

// The pen is centred on the glyph outline and the text then covers the inner half, so a width of 4
// shows about 2 units around a letter.
constexpr int32_t kHaloWidth = 4;
constexpr int32_t kThinHaloWidth = 2;

// Restores the device's text state when a drawing call ends.
class TextStateScope {
 public:
  // The same SetBkMode call yields the old mode and makes the background transparent, so text has
  // no filled box unless PrepareBackground asks for one.
  explicit TextStateScope(IDrawDevice& dc)
      : m_dc(dc), m_align(dc.GetTextAlign()), m_bkColor(dc.GetBkColor()), m_bkMode(dc.SetBkMode(TRANSPARENT)) {}
  ~TextStateScope() {
    m_dc.SetTextAlign(m_align);
    m_dc.SetBkColor(m_bkColor);
    m_dc.SetBkMode(m_bkMode);
  }
  TextStateScope(const TextStateScope&) = delete;
  TextStateScope& operator=(const TextStateScope&) = delete;

 private:
  IDrawDevice& m_dc;
  uint32_t m_align;
  COLORREF m_bkColor;
  int32_t m_bkMode;
};

// Opaque background or halo pen for a text call; null when no halo is due.
HPEN PrepareBackground(IDrawDevice& dc, uint32_t flags, COLORREF colour) {
  if (IsTransparentColor(colour)) return nullptr;
  if (flags & kTextOpaque) {
    // Must run inside a TextStateScope: the scope undoes these two settings, and one created
    // afterwards would switch the mode back to transparent.
    dc.SetBkColor(colour);
    dc.SetBkMode(OPAQUE);
    return nullptr;
  }
  return GetCachedPen(colour, (flags & kTextThinHalo) ? kThinHaloWidth : kHaloWidth);
}

// Selects the halo pen, when there is one, for the scope of a drawing call.
class HaloPenScope {
 public:
  HaloPenScope(IDrawDevice& dc, HPEN halo) : m_dc(dc), m_previous(halo ? dc.SelectPen(halo) : nullptr) {}
  ~HaloPenScope() {
    if (m_previous) m_dc.SelectPen(m_previous);
  }
  HaloPenScope(const HaloPenScope&) = delete;
  HaloPenScope& operator=(const HaloPenScope&) = delete;

 private:
  IDrawDevice& m_dc;
  HPEN m_previous;
};

// The text outlined with the selected halo pen, then the text itself.
void TextWithHalo(IDrawDevice& dc, HPEN halo, int32_t x, int32_t y, uint32_t options, const RECT* clip,
                  const char16_t* text, int32_t length) {
  if (halo) {
    // Inside the path the text is recorded as a shape instead of painted. The stroke must come
    // before the final text, or the halo would cover the letters.
    dc.BeginPath();
    dc.ExtTextOut(x, y, options, clip, text, length);
    dc.EndPath();
    dc.StrokePath();
  }
  dc.ExtTextOut(x, y, options, clip, text, length);
}

}  // namespace

uint32_t GetRightToLeftTextAlign() { return t_rtlTextAlign; }

uint32_t SetRightToLeftTextAlign(uint32_t word) {
  const uint32_t previous = t_rtlTextAlign;
  t_rtlTextAlign = word;
  return previous;
}

int32_t DrawTextLayout(IDrawDevice& dc, const TextBuffer& layout, const RECT& rect, uint32_t flags, COLORREF colour) {
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return rect.top;
  TextStateScope state(dc);
  const uint32_t rtl = t_rtlTextAlign;
  int32_t x = rect.left;
  switch ((flags & kTextAlignMask) >> kTextAlignShift) {
    case 1:
      dc.SetTextAlign(TA_RIGHT | TA_TOP | rtl);
      x = rect.right;
      break;
    case 2:
      dc.SetTextAlign(TA_CENTER | TA_TOP);
      x = static_cast<int32_t>((int64_t{rect.left} + rect.right) / 2);  // a box at the edge of the range
      break;
    default:
      if (rtl) {
        dc.SetTextAlign(TA_RIGHT | TA_TOP | rtl);
        x = rect.right;
      } else {
        dc.SetTextAlign(TA_LEFT | TA_TOP);
      }
      break;
  }
  // A box at the edge of the coordinate range: the sums are 64-bit and the
  // lines past the edge are not drawn.
  int64_t y = rect.top;
  int32_t lines = view.lineCount;
  const int64_t boxHeight = int64_t{rect.bottom} - rect.top;
  if (flags & (kTextVCenter | kTextBottom)) {
    const int64_t free = boxHeight - int64_t{view.lineCount} * view.lineHeight;
    if (free < 0) {
      // Five lines of 16 in a box 50 high overflow by 30, so 50 / 16 + 1 = 4 lines are drawn from
      // the top. The test on lineHeight prevents a division by zero.
      if (view.lineHeight > 0) lines = static_cast<int32_t>(std::min<int64_t>(lines, boxHeight / view.lineHeight + 1));
    } else {
      y += (flags & kTextVCenter) ? free / 2 : free;
    }
  }
  uint32_t options = 0;
  RECT clip = rect;
  if (flags & kTextClipWidened) {
    clip.left = ClampToInt32(int64_t{clip.left} - 3);
    clip.right = ClampToInt32(int64_t{clip.right} + 3);
    options |= ETO_CLIPPED;
  }
  const HPEN halo = PrepareBackground(dc, flags, colour);
  HaloPenScope pen(dc, halo);
  const char16_t* at = view.chars;
  for (int32_t i = 0; i < view.lineCount; ++i) {
    const int32_t n = view.lineLengths[i];
    if (i < lines && y <= INT32_MAX) {
      // A line that holds only its line feed draws nothing, but y still moves down.
      if (n > 0 && at[0] != u'\n') {
        uint32_t lineOptions = options;
        if (rtl && ContainsRightToLeftText(at, n)) lineOptions |= ETO_RTLREADING;
        TextWithHalo(dc, halo, x, static_cast<int32_t>(y), lineOptions, (options & ETO_CLIPPED) ? &clip : nullptr, at,
                     n);
      }
      y += view.lineHeight;
    }
    at += n;
  }
  return ClampToInt32(y);
}

void DrawTextAligned(IDrawDevice& dc, const char16_t* text, int32_t x, int32_t y, uint32_t flags, COLORREF colour) {
  const int32_t length = WideLength(text);
  if (length == 0) return;
  TextStateScope state(dc);
  // Half the height is rounded up: a height of 15 moves the text up by 8.
  if (flags & kTextVCenter) y = ClampToInt32(int64_t{y} - (dc.GetTextMetrics().tmHeight + 1) / 2);
  uint32_t align = TA_LEFT;
  switch ((flags & kTextAlignMask) >> kTextAlignShift) {
    case 1: align = TA_RIGHT; break;
    case 2: align = TA_CENTER; break;
    default: break;
  }
  if (flags & kTextBottom) align |= TA_BOTTOM;
  dc.SetTextAlign(align);
  const HPEN halo = PrepareBackground(dc, flags, colour);
  HaloPenScope pen(dc, halo);
  TextWithHalo(dc, halo, x, y, 0, nullptr, text, length);
}

int32_t DrawTextEllipsis(IDrawDevice& dc, const char16_t* text, int32_t length, const RECT& rect, bool rightAlign) {
  if (!text || length <= 0) return 0;
  const int32_t fullWidth = dc.GetTextExtent(text, length).cx;
  const int32_t room = rect.right - rect.left;
  std::u16string shortened;
  const char16_t* drawn = text;
  int32_t drawnLength = length;
  if (fullWidth > room) {
    std::vector<int32_t> extents;
    dc.GetTextExtentExPoint(text, length, extents);
    // Extents are cumulative, so n becomes the number of leading units that fit without the dots.
    // If even the first is too wide, n stays 0 and the whole text is drawn, cut by the clip.
    int32_t n = 0;
    while (n < length && n < static_cast<int32_t>(extents.size()) && extents[static_cast<size_t>(n)] <= room) ++n;
    if (n > 0) {
      // Shorten until the text with its "..." fits, keeping one character
      // at least.
      for (;;) {
        // With ten characters 10 wide, dots 15 wide in all and room for 50, n starts at 5 and the
        // widths run 65, 55, 45: three characters and the dots are drawn.
        shortened.assign(text, static_cast<size_t>(n));
        shortened += u"...";
        if (n <= 1 || dc.GetTextExtent(shortened.data(), static_cast<int32_t>(shortened.size())).cx <= room) break;
        --n;
        if (n > 0 && IsLowSurrogate(text[n]) && IsHighSurrogate(text[n - 1])) --n;
        if (n == 0) n = 1;
      }
      drawn = shortened.data();
      drawnLength = static_cast<int32_t>(shortened.size());
    }
  }
  TextStateScope state(dc);
  const int32_t y = rect.top + (rect.bottom - rect.top - dc.GetTextMetrics().tmHeight) / 2;
  RECT clip = rect;
  int32_t x = rect.left;
  if (rightAlign) {
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    x = rect.right - 2;
    // The clip moves with the text: a cell from 10 to 110 anchors at 108 and clips from 8 to 108,
    // so a text that fills the room keeps its first letter.
    clip.left -= 2;
    clip.right -= 2;
  } else {
    uint32_t align = TA_LEFT | TA_TOP;
    if (t_rtlTextAlign && ContainsRightToLeftText(text, length)) align |= TA_RTLREADING;
    dc.SetTextAlign(align);
  }
  dc.ExtTextOut(x, y, ETO_CLIPPED, &clip, drawn, drawnLength);
  return fullWidth;
}

void DrawTextHalo(IDrawDevice& dc, int32_t x, int32_t y, const char16_t* text, int32_t length, COLORREF colour) {
  if (!text || length <= 0) return;
  // An opaque background would cover the halo.
  TextStateScope state(dc);
  const HPEN halo = IsTransparentColor(colour) ? nullptr : GetCachedPen(colour, kHaloWidth);
  HaloPenScope pen(dc, halo);
  TextWithHalo(dc, halo, x, y, 0, nullptr, text, length);
}

// The lines run along rect.right and rect.bottom themselves, not one unit inside. The last one
// closes the outline and leaves the current position at the top-left.
void DrawRectOutline(IDrawDevice& dc, const RECT& rect) {
  dc.MoveTo(rect.left, rect.top);
  dc.LineTo(rect.right, rect.top);
  dc.LineTo(rect.right, rect.bottom);
  dc.LineTo(rect.left, rect.bottom);
  dc.LineTo(rect.left, rect.top);
}

void FillSolidRect(IDrawDevice& dc, const RECT& rect, COLORREF colour) { dc.FillSolidRect(rect, colour); }
// Uses the device's background colour at the time of the call; the text calls above restore it, so
// an opaque text does not change this fill.
void FillRectBkColor(IDrawDevice& dc, const RECT& rect) { dc.FillSolidRect(rect, dc.GetBkColor()); }
void FillRectButtonFace(IDrawDevice& dc, const RECT& rect) { dc.FillSolidRect(rect, GetSystemButtonFaceColor()); }
