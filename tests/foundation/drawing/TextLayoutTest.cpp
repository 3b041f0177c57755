// The text layout: line breaking, fitting and the stored buffer, first with
// the recording device's fixed widths (6 units a character, lines of 13),
// then measured with the DejaVu fonts through Cairo and Pango.

#include "foundation/drawing/TextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/drawing/CairoDevice.h"
#include "foundation/text/Unicode.h"
#include "support/PinnedFonts.h"
#include "support/RecordingDevice.h"

namespace {

const bool kFontsPinned = (testsupport::PinDejaVuFonts(), true);

struct Laid {
  int32_t width = 0;
  int32_t lineHeight = 0;
  std::vector<std::string> lines;
};

Laid ReadBack(const TextBuffer& layout) {
  Laid laid;
  TextLayoutView view;
  if (!ReadTextLayout(layout, view)) return laid;
  laid.width = view.width;
  laid.lineHeight = view.lineHeight;
  const char16_t* at = view.chars;
  for (int32_t i = 0; i < view.lineCount; ++i) {
    laid.lines.push_back(U16ToUtf8(std::u16string_view(at, view.lineLengths[i])));
    at += view.lineLengths[i];
  }
  return laid;
}

Laid Layout(IDrawDevice& dc, const std::u16string& text, int32_t width, uint32_t flags) {
  TextBuffer layout;
  BuildTextLayout(dc, layout, text.data(), static_cast<int32_t>(text.size()), width, flags);
  return ReadBack(layout);
}

using Lines = std::vector<std::string>;

TEST(TextLayout, BufferHoldsWidthHeightCountsAndCharacters) {
  testsupport::RecordingDevice dc;
  TextBuffer layout;
  const std::u16string text = u"aaaa bbbb";
  BuildTextLayout(dc, layout, text.data(), -1, 30, 0);
  // width, height, count, two line lengths, then "aaaa" and "bbbb".
  ASSERT_EQ(layout.GetLength(), 2 * (3 + 2 + 8));
  const auto* words = reinterpret_cast<const uint16_t*>(layout.GetBytes());
  EXPECT_EQ(words[0], 24);
  EXPECT_EQ(words[1], 13);
  EXPECT_EQ(words[2], 2);
  EXPECT_EQ(words[3], 4);
  EXPECT_EQ(words[4], 4);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(words + 5), 8), u"aaaabbbb");
  EXPECT_EQ(GetTextLayoutSize(layout), (uint64_t{26} << 32) | 24);

  TextBuffer text2;
  TextLayoutToText(text2, layout);
  EXPECT_EQ(std::u16string(text2.GetWideChars()), u"aaaa\r\nbbbb");

  // An empty text clears the layout.
  BuildTextLayout(dc, layout, u"", 0, 30, 0);
  EXPECT_EQ(GetTextLayoutSize(layout), 0u);
}

TEST(TextLayout, OneLineFormKeepsTheTextUnchanged) {
  testsupport::RecordingDevice dc;
  Laid fits = Layout(dc, u"hello  world", 100, 0);
  EXPECT_EQ(fits.lines, Lines{"hello  world"});
  EXPECT_EQ(fits.width, 72);
  // A maximum of one line keeps a text that is too wide on one line.
  Laid forced = Layout(dc, u"hello world", 30, 1);
  EXPECT_EQ(forced.lines, Lines{"hello world"});
  EXPECT_EQ(forced.width, 66);
  // A line feed never stays inside a one-line layout.
  EXPECT_EQ(Layout(dc, u"a\nb", 100, 0).lines, (Lines{"a", "b"}));
}

TEST(TextLayout, WidthBelowEightIsEight) {
  testsupport::RecordingDevice dc;
  dc.charWidth = 4;
  EXPECT_EQ(Layout(dc, u"abcd", 3, 0).lines, (Lines{"ab", "cd"}));
  EXPECT_EQ(Layout(dc, u"abcd", 8, 0).lines, (Lines{"ab", "cd"}));
}

TEST(TextLayout, BreakPriorities) {
  testsupport::RecordingDevice dc;
  struct Case {
    const char16_t* text;
    uint32_t flags;
    Lines lines;
  } cases[] = {
      // Width 60 is ten characters; half the width is the fifth.
      {u"aaaa bbbb-cccc", 0, {"aaaa", "bbbb-cccc"}},        // a space before a dash
      {u"aaaaaa-bbbbbbbb", 0, {"aaaaaa-", "bbbbbbbb"}},      // a dash stays on its line
      {u"aaaaa.b/cccccccc", 0, {"aaaaa.b/", "cccccccc"}},    // a slash before other marks
      {u"aaaaa.bbbbbbbb", 0, {"aaaaa.", "bbbbbbbb"}},        // other marks
      {u"aaaaab\\cccccccc", 0, {"aaaaab\\", "cccccccc"}},
      {u"a bbbbbbbbbbbbb", 0, {"a bbbbbbbb", "bbbbb"}},      // no break before half the width
      {u"abcdefghijklmnop", 0, {"abcdefghij", "klmnop"}},    // no break: cut
      // Breaking forward: the half-width rule is off, and a word is never cut.
      {u"a bbbbbbbbbbbbb", kTextLayoutBreakForward, {"a", "bbbbbbbbbbbbb"}},
      {u"bbbbbbbbbbbb.cc", kTextLayoutBreakForward, {"bbbbbbbbbbbb.", "cc"}},
      {u"bbbbbbbbbbbbb cc", kTextLayoutBreakForward, {"bbbbbbbbbbbbb", "cc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Layout(dc, c.text, 60, c.flags | kTextLayoutMultiLine).lines, c.lines) << U16ToUtf8(c.text);
  }
}

TEST(TextLayout, LineEndsBlankLinesAndLeadingSpaces) {
  testsupport::RecordingDevice dc;
  TextBuffer layout;
  const std::u16string text = u"ab\r\ncd\r\n\r\n  ef";
  BuildTextLayout(dc, layout, text.data(), -1, 200, 0);
  EXPECT_EQ(ReadBack(layout).lines, (Lines{"ab", "cd", "\n", "ef"}));
  TextBuffer joined;
  TextLayoutToText(joined, layout);
  EXPECT_EQ(std::u16string(joined.GetWideChars()), u"ab\r\ncd\r\n\r\nef");
}

TEST(TextLayout, OneCharacterPerLineTakesTheWidestCharacter) {
  testsupport::RecordingDevice dc;
  dc.widths[u'b'] = 9;
  const std::u16string text = u"ab\U0001F600c";  // the pair stays together
  Laid laid = Layout(dc, text, 100, kTextLayoutOneCharPerLine);
  EXPECT_EQ(laid.lines, (Lines{"a", "b", "\U0001F600", "c"}));
  EXPECT_EQ(laid.width, 12);  // the pair measures two units of 6
}

TEST(TextLayout, FittingWidensToTheMaximumLineCount) {
  testsupport::RecordingDevice dc;
  Laid two = Layout(dc, u"aaaa bbbb cccc dddd", 30, 2);
  EXPECT_EQ(two.lines, (Lines{"aaaa bbbb", "cccc dddd"}));
  EXPECT_EQ(two.width, 54);

  // More line feeds than the maximum: every line stays and widening stops.
  Laid feeds = Layout(dc, u"a\nb\nc\nd", 30, 2);
  EXPECT_EQ(feeds.lines, (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(feeds.width, 6);

  // Widening stops before the width passes 5000; the last layout stands.
  Laid capped = Layout(dc, std::u16string(1000, u'x'), 100, kTextLayoutMultiLine | 1);
  EXPECT_EQ(capped.lines.size(), 63u);  // 16 characters a line
  EXPECT_EQ(capped.width, 96);
}

TEST(TextLayout, WideningInStepsOfHalfTheWidthUpToSixHundred) {
  testsupport::RecordingDevice dc;
  // 1800 units: at 600 the text still takes 3 lines, so the width grows once
  // more to 650, where lines hold 108 characters.
  Laid laid = Layout(dc, std::u16string(300, u'x'), 100, kTextLayoutWidenInSteps);
  EXPECT_EQ(laid.lines.size(), 3u);
  EXPECT_EQ(laid.width, 648);
  // Two lines are left as they are.
  EXPECT_EQ(Layout(dc, std::u16string(30, u'x'), 100, kTextLayoutWidenInSteps).lines.size(), 2u);
}

TEST(TextLayout, HaloRoomAndTightLines) {
  testsupport::RecordingDevice dc;
  Laid laid = Layout(dc, u"ab", 100, kTextLayoutHaloRoom | kTextLayoutTightLines);
  EXPECT_EQ(laid.width, 14);
  EXPECT_EQ(laid.lineHeight, 12);
  dc.lineHeight = 20;
  EXPECT_EQ(Layout(dc, u"ab", 100, kTextLayoutTightLines).lineHeight, 18);
}

TEST(TextLayout, RectanglesByAlignment) {
  testsupport::RecordingDevice dc;
  TextBuffer layout;
  BuildTextLayout(dc, layout, u"aaaa bbbbb", -1, 30, 0);  // width 30, two lines of 13
  struct Case {
    uint32_t flags;
    RECT at;  // anchored at (100, 50)
    RECT in;  // inside (0, 0, 80, 60)
  } cases[] = {
      {0, {100, 50, 130, 76}, {0, 0, 30, 26}},
      {kTextAlignRight, {70, 50, 100, 76}, {50, 0, 80, 26}},
      {kTextAlignCenter, {85, 50, 115, 76}, {25, 0, 55, 26}},
      {kTextVCenter, {100, 37, 130, 63}, {0, 17, 30, 43}},
      {kTextBottom, {100, 24, 130, 50}, {0, 34, 30, 60}},
      {kTextVCenter | kTextBottom, {100, 11, 130, 37}, {0, 17, 30, 43}},
  };
  for (const Case& c : cases) {
    RECT rect;
    ASSERT_TRUE(GetTextLayoutRectAt(rect, layout, 100, 50, c.flags));
    EXPECT_EQ(rect, c.at) << std::hex << c.flags;
    ASSERT_TRUE(GetTextLayoutRectIn(rect, layout, RECT{0, 0, 80, 60}, c.flags));
    EXPECT_EQ(rect, c.in) << std::hex << c.flags;
  }
  // Never left of or above a box that is too small.
  RECT rect;
  GetTextLayoutRectIn(rect, layout, RECT{10, 10, 20, 20}, kTextAlignRight | kTextBottom);
  EXPECT_EQ(rect, (RECT{10, 10, 40, 36}));
  // No layout, no rectangle.
  EXPECT_FALSE(GetTextLayoutRectAt(rect, TextBuffer(), 5, 5, 0));
  EXPECT_EQ(rect, RECT());
}

TEST(TextLayout, DamagedBuffersAreRefused) {
  TextBuffer layout;
  const uint16_t tooManyLines[] = {10, 13, 500, 1};
  layout.Assign(tooManyLines, sizeof tooManyLines);
  TextLayoutView view;
  EXPECT_FALSE(ReadTextLayout(layout, view));
  const uint16_t charsMissing[] = {10, 13, 1, 40, u'a'};
  layout.Assign(charsMissing, sizeof charsMissing);
  EXPECT_FALSE(ReadTextLayout(layout, view));
  EXPECT_EQ(GetTextLayoutSize(layout), 0u);
  TextBuffer text;
  TextLayoutToText(text, layout);
  EXPECT_EQ(text.GetLength(), 0);
}

TEST(TextLayout, TextsLongerThanTheWordsHoldAreCut) {
  testsupport::RecordingDevice dc;
  std::u16string text(70000, u'y');
  text[65534] = u'\xD83D';  // a pair across the limit is left out whole
  text[65535] = u'\xDE00';
  TextBuffer layout;
  BuildTextLayout(dc, layout, text.data(), static_cast<int32_t>(text.size()), 100, 1);
  TextLayoutView view;
  ASSERT_TRUE(ReadTextLayout(layout, view));
  EXPECT_EQ(view.lineCount, 1);
  EXPECT_EQ(view.lineLengths[0], 65534);
  EXPECT_EQ(view.width, 0xFFFF);  // 393204 units saturate
}

TEST(TextLayout, RandomTextsKeepEveryCharacterAndNeverSplitPairs) {
  // Hostile mixes of break characters, line ends, spaces, surrogate pairs
  // (and lone halves) for every flag combination: the layout reads back,
  // every line holds a character, only line ends and spaces are dropped,
  // and no pair is cut in two.
  testsupport::RecordingDevice dc;
  dc.widths[u'W'] = 17;
  const char16_t alphabet[] = {u'a', u'W', u' ', u' ', u'\r', u'\n', u'-', u'/', u'.', u'_', u'~', u'\xD83D', u'\xDE00'};
  // Odd rounds may hold lone halves of pairs; even rounds only whole pairs,
  // so that any high half in the layout must be followed by its low half.
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const uint32_t flagSets[] = {0, 1, 3, kTextLayoutMultiLine, kTextLayoutBreakForward | 2, kTextLayoutOneCharPerLine,
                               kTextLayoutWidenInSteps, kTextLayoutHaloRoom | kTextLayoutTightLines | 5};
  auto kept = [](const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n' && c != u' ') out += c;
    return out;
  };
  for (int round = 0; round < 400; ++round) {
    std::u16string text;
    const uint32_t length = next() % 120;
    for (uint32_t i = 0; i < length; ++i) {
      const char16_t c = alphabet[next() % (sizeof alphabet / sizeof alphabet[0])];
      if (round % 2 == 0 && c == u'\xDE00') continue;
      if (c == u'\xD83D' && (round % 2 == 0 || next() % 4)) {
        text += u"\xD83D\xDE00";  // mostly whole pairs
      } else {
        text += c;
      }
    }
    const uint32_t flags = flagSets[round % (sizeof flagSets / sizeof flagSets[0])];
    const int32_t width = static_cast<int32_t>(next() % 90);
    TextBuffer layout;
    BuildTextLayout(dc, layout, text.data(), static_cast<int32_t>(text.size()), width, flags);
    TextLayoutView view;
    if (text.empty()) {
      EXPECT_FALSE(ReadTextLayout(layout, view));
      continue;
    }
    ASSERT_TRUE(ReadTextLayout(layout, view)) << round;
    std::u16string all;
    const char16_t* at = view.chars;
    for (int32_t i = 0; i < view.lineCount; ++i) {
      const int32_t n = view.lineLengths[i];
      ASSERT_GE(n, 1) << round;
      const std::u16string line(at, static_cast<size_t>(n));
      if (round % 2 == 0) {
        EXPECT_FALSE(IsHighSurrogate(line.back())) << "pair cut in round " << round;
      }
      EXPECT_LE(dc.GetTextExtent(line.data(), n).cx, view.width) << round;
      all += line;
      at += n;
    }
    EXPECT_EQ(kept(all), kept(text)) << round;
  }
}

// ---------------------------------------------------------------------------
// Measured with DejaVu Sans through Pango.

class DejaVuLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kFontsPinned);
    device = CCairoDevice::CreateImage(400, 200);
    ASSERT_TRUE(device);
    device->SelectFont(&font);
  }
  DrawFont font{"DejaVu Sans", 13, FW_NORMAL, false, false};
  std::unique_ptr<CCairoDevice> device;
};

TEST_F(DejaVuLayout, MeasuresLinesWithTheFont) {
  const TEXTMETRIC tm = device->GetTextMetrics();
  // DejaVu Sans: ascent 0.928 em, descent 0.236 em, at 13 pixels.
  EXPECT_EQ(tm.tmAscent, 13);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(tm.tmHeight, 17);
  // Advances of DejaVu Sans: 'i' 569/2048 em, 'W' 2025/2048 em.
  EXPECT_EQ(device->GetTextExtent(u"iiii", 4).cx, 14);
  EXPECT_EQ(device->GetTextExtent(u"WWWW", 4).cx, 51);
  std::vector<int32_t> extents;
  device->GetTextExtentExPoint(u"iW", 2, extents);
  EXPECT_EQ(extents, (std::vector<int32_t>{4, 16}));

  Laid laid = Layout(*device, u"The quick brown fox jumps over the lazy dog", 120, 0);
  EXPECT_EQ(laid.lineHeight, 17);
  EXPECT_EQ(laid.lines, (Lines{"The quick brown", "fox jumps over", "the lazy dog"}));
  EXPECT_EQ(laid.width, 107);
  EXPECT_EQ(PackedSizeHeight(MeasureTextWide(*device, u"The")), 17);
  EXPECT_EQ(MeasureTextWidthUtf8(*device, "The quick brown"), 107);
}

TEST_F(DejaVuLayout, BoldAndLargerFontsMeasureWider) {
  const int32_t normal = device->GetTextExtent(u"Family", 6).cx;
  DrawFont bold = font;
  bold.weight = FW_BOLD;
  device->SelectFont(&bold);
  EXPECT_GT(device->GetTextExtent(u"Family", 6).cx, normal);
  DrawFont large = font;
  large.height = 26;
  device->SelectFont(&large);
  EXPECT_NEAR(device->GetTextExtent(u"Family", 6).cx, 2 * normal, 2);
}

TEST_F(DejaVuLayout, RightToLeftTextsLayOutRightToLeft) {
  struct Sample {
    const char16_t* text;
  } samples[] = {{u"\u05E9\u05DC\u05D5\u05DD"},     // Hebrew
                 {u"\u0633\u0644\u0627\u0645"}};    // Arabic
  for (const Sample& s : samples) {
    const std::u16string text = s.text;
    std::vector<int32_t> lefts;
    device->Canvas().GetCharacterLefts(text.data(), static_cast<int32_t>(text.size()), true, lefts);
    ASSERT_EQ(lefts.size(), text.size());
    // The first character in reading order stands rightmost.
    EXPECT_GT(lefts.front(), lefts.back()) << U16ToUtf8(text);
    for (size_t i = 1; i < lefts.size(); ++i) EXPECT_LE(lefts[i], lefts[i - 1]) << U16ToUtf8(text);
    EXPECT_GT(device->GetTextExtent(text.data(), static_cast<int32_t>(text.size())).cx, 0);
  }
  // Latin text reads left to right.
  std::vector<int32_t> lefts;
  device->Canvas().GetCharacterLefts(u"abc", 3, false, lefts);
  EXPECT_LT(lefts[0], lefts[2]);

  // Breaking keeps reading order: a Hebrew sentence breaks between words.
  const std::u16string sentence = u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05D3\u05D5\u05DC";
  const int32_t oneWord = device->GetTextExtent(sentence.data(), 9).cx;
  Laid laid = Layout(*device, sentence, oneWord + 4, 0);
  EXPECT_EQ(laid.lines, (Lines{U16ToUtf8(sentence.substr(0, 9)), U16ToUtf8(sentence.substr(10))}));
}

}  // namespace
