#pragma once
// The text layout: a UTF-16 text broken into lines that fit a width, measured
// once with the font selected in a drawing device and stored so that
// redrawing draws prepared lines without measuring again.
//
// The layout is a TextBuffer of 16-bit words:
//   word 0      width of the widest line (pixels; plus 2 with room for a halo)
//   word 1      line height
//   word 2      line count n
//   n words     the number of characters of each line
//   then        the characters of all lines one after the other (UTF-16),
//               the line breaks between them removed
// A text that fits on one line is stored as width, height, 1, its length and
// the text unchanged. An empty line of the text is a line holding just its
// line feed (such lines are not drawn). Texts longer than 65535 units are
// laid out up to that length (at a character boundary) and a width above
// 65535 is stored as 65535, so every word holds its value.
//
// Breaking: a line takes characters until a line feed, or until its measured
// extent passes the width; then a break is searched backwards from the
// character that overflowed, but not before the character at half the width:
// first a space, carriage return or line feed (the line ends before it),
// then '-', then '/', '\' or '_', then any of # % & ) * + . : = > @ ] } ~
// (the line ends after it); with none the line is cut where it overflowed.
// After a line, one line feed, any carriage returns and the spaces that
// follow are skipped; a carriage return before a line feed is dropped.
// Fitting widens the width until the text takes no more than the maximum
// number of lines (see kTextLayout... flags).

#include <cstdint>

#include "foundation/drawing/DrawDevice.h"
#include "foundation/text/TextBuffer.h"

// Flags of BuildTextLayout.
enum : uint32_t {
  kTextLayoutMaxLinesMask = 0xFFF,    // maximum lines; 0 means 4095
  kTextLayoutMultiLine = 0x1000,      // never the one-line form
  kTextLayoutBreakForward = 0x2000,   // no cut inside a word: extend to the next break
  kTextLayoutOneCharPerLine = 0x4000, // every character on its own line
  kTextLayoutHaloRoom = 0x10000,      // 2 added to the stored width
  kTextLayoutTightLines = 0x20000,    // line height less 2 (less 1 below 15)
  kTextLayoutWidenInSteps = 0x80000,  // from 3 lines up, widen by half the width up to 600
};

// Text drawing flags shared by the layout rectangles and the drawing calls.
enum : uint32_t {
  kTextAlignShift = 24,
  kTextAlignMask = 0x3000000,          // bits 24-25: 1 right, 2 centre
  kTextAlignRight = 0x1000000,
  kTextAlignCenter = 0x2000000,
  kTextVCenter = 0x4000000,
  kTextBottom = 0x8000000,
  kTextOpaque = 0x10000000,
  kTextThinHalo = 0x20000000,
  kTextClipWidened = 0x40000,           // DrawTextLayout: clip to the box widened by 3
};

// The fields of a stored layout. Valid only while the buffer is unchanged.
struct TextLayoutView {
  int32_t width = 0;
  int32_t lineHeight = 0;
  int32_t lineCount = 0;
  const uint16_t* lineLengths = nullptr;
  const char16_t* chars = nullptr;
  int32_t charCount = 0;
};
// False (and an empty view) when the buffer holds no layout or its counts do
// not fit its bytes.
bool ReadTextLayout(const TextBuffer& layout, TextLayoutView& view);

// Builds the layout of text (length units, -1: zero-terminated) for a width
// with the font selected in dc. An empty text clears the layout.
void BuildTextLayout(IDrawDevice& dc, TextBuffer& layout, const char16_t* text, int32_t length, int32_t width,
                     uint32_t flags);
void BuildTextLayoutUtf8(IDrawDevice& dc, TextBuffer& layout, const char* utf8, int32_t width, uint32_t flags);
void BuildTextLayoutPacked(IDrawDevice& dc, TextBuffer& layout, const char* packed, int32_t width,
                           uint32_t flags);

// Width and height of a zero-terminated text as one value (height in the
// high 32 bits), 0 for an empty text.
uint64_t MeasureTextWide(IDrawDevice& dc, const char16_t* text);
int32_t MeasureTextWidthUtf8(IDrawDevice& dc, const char* utf8);

// Width and (line count x line height) as one value (height in the high 32
// bits); 0 without a layout.
uint64_t GetTextLayoutSize(const TextBuffer& layout);
inline int32_t PackedSizeWidth(uint64_t size) { return static_cast<int32_t>(size & 0xFFFFFFFF); }
inline int32_t PackedSizeHeight(uint64_t size) { return static_cast<int32_t>(size >> 32); }

// The rectangle of the layout anchored at (x, y) by the alignment bits and
// kTextVCenter / kTextBottom; false and an empty rectangle without a layout.
bool GetTextLayoutRectAt(RECT& rect, const TextBuffer& layout, int32_t x, int32_t y, uint32_t flags);
// The layout placed inside a box (right, centre or left; vertically centre,
// bottom or top), never left of or above the box.
bool GetTextLayoutRectIn(RECT& rect, const TextBuffer& layout, const RECT& box, uint32_t flags);

// The lines joined with "\r\n", as a zero-terminated UTF-16 text.
void TextLayoutToText(TextBuffer& out, const TextBuffer& layout);
