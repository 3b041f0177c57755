#pragma once
// Drawing texts: stored layouts, single texts anchored at a point, texts cut
// with "..." to fit a cell, and texts with a halo (a wide outline in a
// background colour that keeps them readable over lines and fills).
//
// The colour argument of these calls is the halo or opaque-background
// colour, never the text colour (that is the device's, set by the caller).
// The colour 0x1000000 (transparent) draws no halo and no background.
//
// The right-to-left alignment word: while the user interface reads right to
// left it is TA_RTLREADING, and texts left unaligned are drawn from the right
// and read right to left when they hold right-to-left characters. It is kept
// per thread; a drawing context clears it for its life, so diagrams are
// drawn the same in every language.

#include <cstdint>

#include "foundation/drawing/DrawDevice.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/text/TextBuffer.h"

uint32_t GetRightToLeftTextAlign();
// Returns the previous word.
uint32_t SetRightToLeftTextAlign(uint32_t word);

// Draws the lines of a layout in rect by the alignment flags; returns the y
// below the last line drawn. A layout taller than rect with vertical centre
// or bottom alignment draws from the top the lines that fit, plus one.
int32_t DrawTextLayout(IDrawDevice& dc, const TextBuffer& layout, const RECT& rect, uint32_t flags, COLORREF colour);
// A zero-terminated text at (x, y) by the alignment flags.
void DrawTextAligned(IDrawDevice& dc, const char16_t* text, int32_t x, int32_t y, uint32_t flags, COLORREF colour);
// The text in rect, vertically centred and clipped, cut with "..." when it is
// too wide; returns the full width of the text.
int32_t DrawTextEllipsis(IDrawDevice& dc, const char16_t* text, int32_t length, const RECT& rect, bool rightAlign);
// A halo of width 4 in the colour (none for 0x1000000), then the text, at the
// device's current alignment.
void DrawTextHalo(IDrawDevice& dc, int32_t x, int32_t y, const char16_t* text, int32_t length, COLORREF colour);

// Small drawing operations.
void DrawRectOutline(IDrawDevice& dc, const RECT& rect);  // clockwise from the top-left
void FillSolidRect(IDrawDevice& dc, const RECT& rect, COLORREF colour);
void FillRectBkColor(IDrawDevice& dc, const RECT& rect);
void FillRectButtonFace(IDrawDevice& dc, const RECT& rect);
