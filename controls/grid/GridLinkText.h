#pragma once
// Link texts of grid cells and of the main window's background: a run of
// NUL-separated segments alternating two fonts and colours (the even ones
// plain, the odd ones links), and a single link text with a shadow.
//
// The segmented layout itself (where each segment goes, and which odd
// segment lies under x) is the model's (objects/pictures/ImageCache.h);
// here it meets the drawing device: segments are measured and drawn in
// their own fonts, each cut with "..." at the right edge, and when less
// than 10 pixels remain "..." ends the line.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/drawing/DrawDevice.h"
#include "objects/pictures/ImageCache.h"

// Draws the segments from rect's left; even segments in font1 and colour1,
// odd ones in font2 and colour2, vertically centred. `places` is the
// caller's scratch (kept between calls, so that drawing allocates nothing
// once it has grown).
void DrawSegmentedText(IDrawDevice& dc, const char16_t* segments, size_t length, const RECT& rect, HFONT font1,
                       COLORREF colour1, HFONT font2, COLORREF colour2, std::vector<TextSegmentPlace>& places);
// The number of the odd segment under x (odd segments counted from 1), -1
// otherwise; measured as DrawSegmentedText draws from `left`.
int32_t HitTestSegmentedText(IDrawDevice& dc, const char16_t* segments, size_t length, int32_t left, int32_t x,
                             HFONT font1, HFONT font2);

// Link text flags: 2 right-aligned, 4 vertically centred, 8 bottom-aligned
// (else top).
inline constexpr uint32_t kLinkTextRight = 2;
inline constexpr uint32_t kLinkTextVCentre = 4;
inline constexpr uint32_t kLinkTextBottom = 8;
// The text in 0xC0C0C0 one pixel down and right, then in the link colour
// 0xFF0000 (blue), placed in rect by the flags, in the selected font.
void DrawShadowedLinkText(IDrawDevice& dc, const RECT& rect, const char16_t* text, int32_t length, uint32_t flags);
// True when (x, y) lies on the text as DrawShadowedLinkText places it in
// box, measured in the selected font.
bool HitTestLinkText(IDrawDevice& dc, int32_t x, int32_t y, const RECT& box, const char16_t* text, int32_t length,
                     uint32_t flags);
