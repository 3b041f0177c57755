// Text drawing recorded by the recording device: alignment, halos, opaque
// backgrounds, vertical overflow, right-to-left reading and the ellipsis.

#include "foundation/drawing/TextDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingDevice.h"

namespace {

using Calls = std::vector<std::string>;

// Lays the text out in the constructor and converts to the stored buffer, so a test can pass it
// straight to DrawTextLayout. The length -1 means up to the terminator. The reference is valid
// only as long as this object, which is why the tests keep it in a named variable.
struct LayoutOf {
  LayoutOf(IDrawDevice& dc, const char16_t* text, int32_t width) { BuildTextLayout(dc, layout, text, -1, width, 0); }
  operator const TextBuffer&() const { return layout; }
  TextBuffer layout;
};

TEST(TextDrawing, LayoutAlignmentAndHalo) {
  testsupport::RecordingDevice dc;
  // At 6 units a character the nine characters take 54, so the text breaks at the space.
  const LayoutOf layout(dc, u"aaaa bbbb", 30);  // two lines of 13
  const RECT box{10, 20, 110, 120};
  const struct {
    uint32_t flags;
    Calls text;  // the TextOut lines
  } cases[] = {
      {0, {"TextOut 10,20 \"aaaa\" align=0x0 opt=0x0 text=#000000", "TextOut 10,33 \"bbbb\" align=0x0 opt=0x0 text=#000000"}},
      {kTextAlignRight, {"TextOut 110,20 \"aaaa\" align=0x2 opt=0x0 text=#000000", "TextOut 110,33 \"bbbb\" align=0x2 opt=0x0 text=#000000"}},
      {kTextAlignCenter | kTextVCenter,
       {"TextOut 60,57 \"aaaa\" align=0x6 opt=0x0 text=#000000", "TextOut 60,70 \"bbbb\" align=0x6 opt=0x0 text=#000000"}},
      {kTextBottom | kTextClipWidened,
       {"TextOut 10,94 \"aaaa\" align=0x0 opt=0x4 clip=(7,20,113,120) text=#000000",
        "TextOut 10,107 \"bbbb\" align=0x0 opt=0x4 clip=(7,20,113,120) text=#000000"}},
  };
  for (const auto& c : cases) {
    dc.calls.clear();
    // The result is the y below the last line. The two lines take 26 of the box's 100 units, so
    // centring starts at 20 + 74 / 2 = 57 and ends at 83, while bottom alignment starts at 94 and
    // ends at 120. The colour 0x1000000 stands for none.
    const int32_t below = DrawTextLayout(dc, layout, box, c.flags, 0x1000000);
    EXPECT_EQ(dc.Only("TextOut"), c.text) << std::hex << c.flags;
    EXPECT_EQ(dc.Only("BeginPath").size(), 0u);  // transparent: no halo
    EXPECT_EQ(below, (c.flags & kTextBottom) ? 120 : (c.flags & kTextVCenter) ? 83 : 46);
  }

  // A halo: each line outlined with the pen of the colour, width 4 (2 thin).
  dc.calls.clear();
  // The order of calls matters: each outline is stroked before its own text, so the letters cover
  // the inner half of the stroke. The pen is selected once for both lines.
  DrawTextLayout(dc, layout, box, 0, 0xFFFFFF);
  EXPECT_EQ(dc.calls, (Calls{"SelectPen #FFFFFF w4", "BeginPath", "PathText 10,20 \"aaaa\" align=0x0 opt=0x0",
                             "EndPath", "StrokePath #FFFFFF w4",
                             "TextOut 10,20 \"aaaa\" align=0x0 opt=0x0 text=#000000", "BeginPath", "PathText 10,33 \"bbbb\" align=0x0 opt=0x0", "EndPath",
                             "StrokePath #FFFFFF w4", "TextOut 10,33 \"bbbb\" align=0x0 opt=0x0 text=#000000"}));
  dc.calls.clear();
  DrawTextLayout(dc, layout, box, kTextThinHalo, 0x00FF00);
  EXPECT_EQ(dc.Only("StrokePath"), (Calls{"StrokePath #00FF00 w2", "StrokePath #00FF00 w2"}));

  // Opaque: the colour is the background, and there is no halo.
  dc.calls.clear();
  DrawTextLayout(dc, layout, box, kTextOpaque, 0x00FFFF);
  EXPECT_EQ(dc.Only("BeginPath").size(), 0u);
  EXPECT_EQ(dc.Only("TextOut")[0], "TextOut 10,20 \"aaaa\" align=0x0 opt=0x0 text=#000000 opaque=#00FFFF");
}

TEST(TextDrawing, TallLayoutDrawsTheLinesThatFitPlusOne) {
  testsupport::RecordingDevice dc;
  const LayoutOf layout(dc, u"aa\nbb\ncc\ndd\nee", 100);  // five lines of 13
  const RECT box{0, 0, 50, 30};
  // The five lines take 65 units and the box has 30, so the bottom flag has no effect and drawing
  // starts at the top; otherwise the first lines would lie above the box.
  DrawTextLayout(dc, layout, box, kTextBottom, 0x1000000);
  // 30 / 13 + 1 = 3 lines, from the top.
  EXPECT_EQ(dc.Only("TextOut"), (Calls{"TextOut 0,0 \"aa\" align=0x0 opt=0x0 text=#000000",
                                       "TextOut 0,13 \"bb\" align=0x0 opt=0x0 text=#000000",
                                       "TextOut 0,26 \"cc\" align=0x0 opt=0x0 text=#000000"}));
  // Blank lines advance without drawing.
  dc.calls.clear();
  const LayoutOf blank(dc, u"a\n\nb", 100);
  // The blank line still counts for 13 units, so three lines end at 39 although only two are
  // drawn.
  EXPECT_EQ(DrawTextLayout(dc, blank, box, 0, 0x1000000), 39);
  EXPECT_EQ(dc.Only("TextOut").size(), 2u);
}

TEST(TextDrawing, RightToLeftWordReadsLinesRightToLeft) {
  testsupport::RecordingDevice dc;
  const LayoutOf layout(dc, u"\u05E9\u05DC\u05D5\u05DD\nabc", 100);
  const uint32_t previous = SetRightToLeftTextAlign(TA_RTLREADING);
  DrawTextLayout(dc, layout, RECT{0, 0, 80, 40}, 0, 0x1000000);
  // The setting is shared by the whole program, so it is put back before the checks; later tests
  // would otherwise draw from the right.
  SetRightToLeftTextAlign(previous);
  // With no alignment flag the lines still hang from the right edge at 80: 0x102 is TA_RTLREADING
  // with TA_RIGHT. The option 0x80, ETO_RTLREADING, goes only with the Hebrew line.
  EXPECT_EQ(dc.Only("TextOut"), (Calls{"TextOut 80,0 \"\u05E9\u05DC\u05D5\u05DD\" align=0x102 opt=0x80 text=#000000",
                                       "TextOut 80,13 \"abc\" align=0x102 opt=0x0 text=#000000"}));
}

TEST(TextDrawing, AlignedTextAndHalo) {
  testsupport::RecordingDevice dc;
  DrawTextAligned(dc, u"", 5, 5, 0, 0);
  EXPECT_TRUE(dc.calls.empty());
  // Both vertical flags take effect together: y moves up by half the line height, from 40 to 33,
  // and 0xE is TA_CENTER with TA_BOTTOM, so the text stands above that point.
  DrawTextAligned(dc, u"abc", 50, 40, kTextAlignCenter | kTextVCenter | kTextBottom, 0x1000000);
  EXPECT_EQ(dc.Only("TextOut"), (Calls{"TextOut 50,33 \"abc\" align=0xE opt=0x0 text=#000000"}));
  dc.calls.clear();
  DrawTextAligned(dc, u"abc", 50, 40, kTextAlignRight | kTextThinHalo, 0xFF0000);
  EXPECT_EQ(dc.Only("StrokePath"), (Calls{"StrokePath #FF0000 w2"}));
  EXPECT_EQ(dc.Only("TextOut"), (Calls{"TextOut 50,40 \"abc\" align=0x2 opt=0x0 text=#000000"}));
  dc.calls.clear();
  DrawTextHalo(dc, 1, 2, u"xy", 2, 0xFFFFFF);
  EXPECT_EQ(dc.Only("StrokePath"), (Calls{"StrokePath #FFFFFF w4"}));
  dc.calls.clear();
  // Without a halo colour the text is drawn plainly, with no pen selected and no path begun.
  DrawTextHalo(dc, 1, 2, u"xy", 2, 0x1000000);
  EXPECT_EQ(dc.calls, (Calls{"TextOut 1,2 \"xy\" align=0x0 opt=0x0 text=#000000"}));
}

TEST(TextDrawing, EllipsisShortensUntilTheTextFits) {
  testsupport::RecordingDevice dc;
  const std::u16string text = u"abcdefghij";  // 60 wide
  const struct {
    RECT rect;
    bool right;
    const char* line;
  } cases[] = {
      {{0, 0, 60, 20}, false, "TextOut 0,3 \"abcdefghij\" align=0x0 opt=0x4 clip=(0,0,60,20) text=#000000"},
      {{0, 0, 40, 20}, false, "TextOut 0,3 \"abc...\" align=0x0 opt=0x4 clip=(0,0,40,20) text=#000000"},
      {{0, 0, 40, 20}, true, "TextOut 38,3 \"abc...\" align=0x2 opt=0x4 clip=(-2,0,38,20) text=#000000"},
      // Not even one character and "..." fit: one character is kept.
      {{0, 0, 12, 20}, false, "TextOut 0,3 \"a...\" align=0x0 opt=0x4 clip=(0,0,12,20) text=#000000"},
      // Not one character fits: the whole text, clipped.
      {{0, 0, 5, 20}, false, "TextOut 0,3 \"abcdefghij\" align=0x0 opt=0x4 clip=(0,0,5,20) text=#000000"},
  };
  for (const auto& c : cases) {
    dc.calls.clear();
    // The result is the width of the whole text, 60, even when less is drawn. In 40 units "abc..."
    // takes 36 and one more letter would need 42. The y of 3 centres a line of 13 in a height of
    // 20. Aligned right, the text and its clip both move 2 units to the left.
    EXPECT_EQ(DrawTextEllipsis(dc, text.data(), 10, c.rect, c.right), 60);
    EXPECT_EQ(dc.Only("TextOut"), (Calls{c.line}));
  }
}

TEST(TextDrawing, StateIsRestoredAfterDrawing) {
  testsupport::RecordingDevice dc;
  dc.SetTextAlign(TA_BASELINE);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(0x123456);
  DrawTextAligned(dc, u"abc", 0, 0, kTextOpaque | kTextAlignRight, 0x00FF00);
  EXPECT_EQ(dc.GetTextAlign(), TA_BASELINE);
  EXPECT_EQ(dc.GetBkColor(), 0x123456u);
  // The old mode is read from the return value of SetBkMode, which changes the mode as well, so
  // this check comes last.
  EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
}

TEST(TextDrawing, SmallOperations) {
  testsupport::RecordingDevice dc;
  // The outline goes through the right and bottom coordinates themselves and returns to its start,
  // since GDI's LineTo leaves out the end point of a line.
  DrawRectOutline(dc, RECT{1, 2, 30, 40});
  FillRectBkColor(dc, RECT{0, 0, 5, 5});
  FillRectButtonFace(dc, RECT{0, 0, 5, 5});
  EXPECT_EQ(dc.calls, (Calls{"MoveTo 1,2", "LineTo 30,2", "LineTo 30,40", "LineTo 1,40", "LineTo 1,2",
                             "FillSolidRect (0,0,5,5) #FFFFFF", "FillSolidRect (0,0,5,5) #F0F0F0"}));
}

}  // namespace
