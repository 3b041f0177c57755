/*
 * Draws and hit-tests one-line cell text, either segments in two fonts or a single link with a
 * shadow. Drawing and hit-testing share their measuring, SegmentWidth for segments and PlaceText
 * for links, so a click lands on what was painted as long as both get the same fonts, flags and
 * rectangle.
 */
#include "controls/grid/GridLinkText.h"

#include <algorithm>

#include "foundation/drawing/TextDrawing.h"

namespace {

struct SegmentFonts {
  IDrawDevice* dc;
  HFONT fonts[2];
};

// Leaves the measured font selected in the device, so callers save the earlier font first and put
// it back after the layout. A null font measures with whatever is selected.
int32_t SegmentWidth(const char16_t* text, size_t length, int font, void* context) {
  auto* fonts = static_cast<SegmentFonts*>(context);
  if (length == 0) return 0;
  if (fonts->fonts[font]) fonts->dc->SelectFont(fonts->fonts[font]);
  return fonts->dc->GetTextExtent(text, static_cast<int32_t>(length)).cx;
}

// Bottom wins over centre when both flags are set. In a box from 10 to 30, text 14 high starts at
// 16 for bottom and at 13 for centre.
RECT PlaceText(IDrawDevice& dc, const RECT& box, const char16_t* text, int32_t length, uint32_t flags) {
  const SIZE size = dc.GetTextExtent(text, length);
  RECT r{};
  r.left = (flags & kLinkTextRight) ? box.right - size.cx : box.left;
  if (flags & kLinkTextBottom) r.top = box.bottom - size.cy;
  else if (flags & kLinkTextVCentre) r.top = box.top + (box.bottom - box.top - size.cy) / 2;
  else r.top = box.top;
  r.right = r.left + size.cx;
  r.bottom = r.top + size.cy;
  return r;
}

}  // namespace

void DrawSegmentedText(IDrawDevice& dc, const char16_t* segments, size_t length, const RECT& rect, HFONT font1,
                       COLORREF colour1, HFONT font2, COLORREF colour2, std::vector<TextSegmentPlace>& places) {
  if (!segments || length == 0) return;
  HFONT previous = dc.SelectFont(font1);
  SegmentFonts fonts{&dc, {font1, font2}};
  const bool ended = LayoutSegmentedText(segments, length, rect.left, rect.right, &SegmentWidth, &fonts, places);
  const int32_t saveMode = dc.SetBkMode(TRANSPARENT);
  for (const TextSegmentPlace& place : places) {
    if (place.length == 0 || place.width <= 0) continue;
    // The same index picks the font in SegmentWidth, so each piece is drawn in the font its width
    // was measured with.
    dc.SelectFont(place.font ? font2 : font1);
    dc.SetTextColor(place.font ? colour2 : colour1);
    const RECT cell{place.left, rect.top, place.left + place.width, rect.bottom};
    DrawTextEllipsis(dc, segments + place.start, static_cast<int32_t>(place.length), cell, false);
  }
  if (ended) {
    // The rest of the line does not fit: it ends with "...".
    const int32_t x = places.empty() ? rect.left : places.back().left + places.back().width;
    // The loop may have ended on font2, so the dots select their own font and colour.
    dc.SelectFont(font1);
    dc.SetTextColor(colour1);
    const RECT cell{x, rect.top, rect.right, rect.bottom};
    DrawTextEllipsis(dc, u"...", 3, cell, false);
  }
  dc.SetBkMode(saveMode);
  if (previous) dc.SelectFont(previous);
}

int32_t HitTestSegmentedText(IDrawDevice& dc, const char16_t* segments, size_t length, int32_t left, int32_t x,
                             HFONT font1, HFONT font2) {
  HFONT previous = dc.SelectFont(font1);
  SegmentFonts fonts{&dc, {font1, font2}};
  // Calls the overload that takes a measuring callback, not this function again.
  const int32_t hit = HitTestSegmentedText(segments, length, left, x, &SegmentWidth, &fonts);
  if (previous) dc.SelectFont(previous);
  return hit;
}

// Measures and draws in the font already selected in the device; HitTestLinkText needs that same
// font selected to agree.
void DrawShadowedLinkText(IDrawDevice& dc, const RECT& rect, const char16_t* text, int32_t length, uint32_t flags) {
  if (!text || length <= 0) return;
  const RECT at = PlaceText(dc, rect, text, length, flags);
  const int32_t saveMode = dc.SetBkMode(TRANSPARENT);
  // PlaceText gives a top left corner, so the alignment must make ExtTextOut read its point as
  // one.
  const uint32_t saveAlign = dc.SetTextAlign(TA_LEFT | TA_TOP);
  const COLORREF saveColour = dc.SetTextColor(0xC0C0C0);
  // The grey copy goes first, one pixel right and down, so that the blue text covers it where they
  // overlap.
  dc.ExtTextOut(at.left + 1, at.top + 1, 0, nullptr, text, length);
  dc.SetTextColor(0xFF0000);
  dc.ExtTextOut(at.left, at.top, 0, nullptr, text, length);
  dc.SetTextColor(saveColour);
  dc.SetTextAlign(saveAlign);
  dc.SetBkMode(saveMode);
}

bool HitTestLinkText(IDrawDevice& dc, int32_t x, int32_t y, const RECT& box, const char16_t* text, int32_t length,
                     uint32_t flags) {
  if (!text || length <= 0) return false;
  RECT at = PlaceText(dc, box, text, length, flags);
  // The text as far as it shows in the box.
  at.left = std::max(at.left, box.left);
  at.right = std::min(at.right, box.right);
  // Right and bottom edges are outside: text clipped to 10-60 is hit at x 59 but not at 60.
  return x >= at.left && x < at.right && y >= at.top && y < at.bottom;
}
