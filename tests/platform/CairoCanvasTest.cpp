// The Cairo surface keeps GDI's pixel conventions: rectangles and lines
// exclude their right/bottom edges and last points, width-0 pens are one
// device pixel at any scale, odd widths are crisp, rubber bands invert.

#include "platform/CairoCanvas.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/PinnedFonts.h"

namespace {

const bool kFontsPinned = (testsupport::PinDejaVuFonts(), true);

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

std::unique_ptr<CairoCanvas> Blank(int32_t w = 40, int32_t h = 40) {
  std::unique_ptr<CairoCanvas> canvas = CairoCanvas::CreateImage(w, h);
  EXPECT_TRUE(canvas);
  canvas->SetPen(kBlack, 1, true);
  canvas->SetBrush(kWhite, false);
  return canvas;
}

TEST(CairoCanvas, RectanglesExcludeRightAndBottomEdges) {
  auto canvas = Blank();
  canvas->Rectangle(RECT{5, 5, 15, 12});
  EXPECT_EQ(canvas->GetPixel(5, 5), kBlack);
  EXPECT_EQ(canvas->GetPixel(14, 11), kBlack);
  EXPECT_EQ(canvas->GetPixel(15, 11), kWhite);
  EXPECT_EQ(canvas->GetPixel(14, 12), kWhite);
  EXPECT_EQ(canvas->GetPixel(10, 8), kWhite);  // null brush: the inside stays
  canvas->FillRect(RECT{20, 20, 25, 22}, 0x0000FF);
  EXPECT_EQ(canvas->GetPixel(24, 21), 0x0000FFu);
  EXPECT_EQ(canvas->GetPixel(25, 21), kWhite);
  EXPECT_EQ(canvas->GetPixel(24, 22), kWhite);
}

TEST(CairoCanvas, LinesExcludeTheirLastPoint) {
  auto canvas = Blank();
  canvas->MoveTo(2, 10);
  canvas->LineTo(12, 10);
  EXPECT_EQ(canvas->GetPixel(2, 10), kBlack);
  EXPECT_EQ(canvas->GetPixel(11, 10), kBlack);
  EXPECT_EQ(canvas->GetPixel(12, 10), kWhite);
  EXPECT_EQ(canvas->GetPixel(7, 9), kWhite);  // crisp: one row only
  EXPECT_EQ(canvas->GetPixel(7, 11), kWhite);
  canvas->MoveTo(30, 30);
  canvas->LineTo(30, 20);  // upwards: 30 down to 21
  EXPECT_EQ(canvas->GetPixel(30, 30), kBlack);
  EXPECT_EQ(canvas->GetPixel(30, 21), kBlack);
  EXPECT_EQ(canvas->GetPixel(30, 20), kWhite);
}

TEST(CairoCanvas, WidthZeroIsOneDevicePixelAtAnyScale) {
  auto canvas = Blank();
  canvas->SetTransform(4, 0, 0);
  canvas->SetPen(kBlack, 0, true);
  canvas->MoveTo(1, 2);
  canvas->LineTo(8, 2);  // device row 8, columns 4..31
  EXPECT_EQ(canvas->GetPixel(10, 8), kBlack);
  EXPECT_EQ(canvas->GetPixel(10, 7), kWhite);
  EXPECT_EQ(canvas->GetPixel(10, 9), kWhite);
  // Width 1 scales with the zoom: four device rows.
  canvas->SetPen(kBlack, 1, true);
  canvas->MoveTo(1, 6);
  canvas->LineTo(8, 6);
  for (int32_t y = 24; y < 28; ++y) EXPECT_EQ(canvas->GetPixel(10, y), kBlack) << y;
  EXPECT_EQ(canvas->GetPixel(10, 23), kWhite);
  EXPECT_EQ(canvas->GetPixel(10, 28), kWhite);
}

TEST(CairoCanvas, RubberBandsInvertAndUndoThemselves) {
  auto canvas = Blank();
  canvas->FillRect(RECT{0, 0, 20, 40}, 0x0000FF);
  canvas->SetRop2(R2_NOT);
  for (int pass = 0; pass < 2; ++pass) {
    canvas->MoveTo(0, 5);
    canvas->LineTo(40, 5);
    if (pass == 0) {
      EXPECT_EQ(canvas->GetPixel(10, 5), 0xFFFF00u);  // red inverted to cyan
      EXPECT_EQ(canvas->GetPixel(30, 5), kBlack);
    }
  }
  EXPECT_EQ(canvas->GetPixel(10, 5), 0x0000FFu);
  EXPECT_EQ(canvas->GetPixel(30, 5), kWhite);
}

TEST(CairoCanvas, ClipAndSavedState) {
  auto canvas = Blank();
  canvas->Save();
  canvas->IntersectClipRect(RECT{10, 10, 20, 20});
  canvas->SetPen(0x00FF00, 3, true);
  RECT box;
  EXPECT_EQ(canvas->GetClipBox(box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{10, 10, 20, 20}));
  canvas->FillRect(RECT{0, 0, 40, 40}, 0x0000FF);
  canvas->Restore();
  EXPECT_EQ(canvas->GetPixel(15, 15), 0x0000FFu);
  EXPECT_EQ(canvas->GetPixel(25, 25), kWhite);
  EXPECT_EQ(canvas->GetClipBox(box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 40, 40}));
  canvas->IntersectClipRect(RECT{5, 5, 5, 30});
  EXPECT_EQ(canvas->GetClipBox(box), NULLREGION);
}

TEST(CairoCanvas, ColoursReachCairoWithoutFlagBits) {
  const CanvasRgb rgb = CairoRgbFromColor(0x2FF8000);
  EXPECT_DOUBLE_EQ(rgb.red, 0);
  EXPECT_DOUBLE_EQ(rgb.green, 128 / 255.0);
  EXPECT_DOUBLE_EQ(rgb.blue, 1);
}

TEST(CairoCanvas, WorkerThreadsDrawOnTheirOwnImages) {
  // Each worker measures and draws text on its own surface; results match.
  ASSERT_TRUE(kFontsPinned);
  int32_t widths[4] = {};
  std::thread threads[4];
  for (int t = 0; t < 4; ++t) {
    threads[t] = std::thread([&widths, t] {
      auto canvas = CairoCanvas::CreateImage(100, 30);
      canvas->TextOut(2, 2, u"Worker", 6, 0, nullptr);
      widths[t] = canvas->MeasureText(u"Worker", 6).cx;
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(widths[t], widths[0]);
  EXPECT_GT(widths[0], 0);
}

TEST(CairoCanvas, AnyCairoContextCanBeDrawnInto) {
  // The window toolkit hands over its own context; a canvas wrapping it
  // draws there and gives it back as it was.
  auto image = Blank();
  image->SetTransform(2, 0, 0);
  {
    std::unique_ptr<CairoCanvas> wrapped = CairoCanvas::Wrap(image->NativeContext());
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetKind(), CairoCanvas::Kind::Borrowed);
    wrapped->Save();
    wrapped->IntersectClipRect(RECT{0, 0, 5, 5});
    wrapped->FillRect(RECT{0, 0, 40, 40}, 0x00FF00);  // in the context's own units: scale 2
  }
  EXPECT_EQ(image->GetPixel(9, 9), 0x00FF00u);
  EXPECT_EQ(image->GetPixel(10, 10), kWhite);
  // The context's clip and transformation are as they were.
  image->FillRect(RECT{10, 10, 12, 12}, 0x0000FF);
  EXPECT_EQ(image->GetPixel(23, 23), 0x0000FFu);
  EXPECT_FALSE(CairoCanvas::Wrap(nullptr));
}

TEST(CairoCanvas, BadSizesAndMissingPicturesGiveNoCanvas) {
  EXPECT_FALSE(CairoCanvas::CreateImage(0, 10));
  EXPECT_FALSE(CairoCanvas::CreateImage(40000, 10));
  EXPECT_FALSE(CairoCanvas::CreatePdf("", 0, 10));
  EXPECT_FALSE(CairoCanvas::LoadPng("/nonexistent/picture.png"));
  // Vector canvases have no pixels.
  auto svg = CairoCanvas::CreateSvg("", 10, 10);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->GetPixel(1, 1), 0u);
  EXPECT_EQ(svg->WritePng("/tmp/never.png"), 50u);
}

}  // namespace

// Pixels of an icon land one per logical unit at their place; a transparent
// pixel leaves the surface, a source rectangle outside the block is cut.
TEST(CairoCanvas, DrawPixelsPlacesAndBlends) {
  auto canvas = CairoCanvas::CreateImage(20, 20);
  ASSERT_TRUE(canvas);
  const uint32_t pixels[4] = {0xFFFF0000, 0x00000000, 0xFF0000FF, 0xFF00FF00};  // red, clear / blue, green
  canvas->DrawPixels(pixels, 2, 2, RECT{0, 0, 2, 2}, 5, 6);
  EXPECT_EQ(canvas->GetPixel(5, 6), 0x0000FFu);   // red as COLORREF
  EXPECT_EQ(canvas->GetPixel(6, 6), 0xFFFFFFu);   // transparent: the white stays
  EXPECT_EQ(canvas->GetPixel(5, 7), 0xFF0000u);   // blue
  EXPECT_EQ(canvas->GetPixel(6, 7), 0x00FF00u);
  EXPECT_EQ(canvas->GetPixel(7, 6), 0xFFFFFFu);
  canvas->DrawPixels(pixels, 2, 2, RECT{1, 1, 9, 9}, 0, 0);  // only (1,1) exists
  EXPECT_EQ(canvas->GetPixel(0, 0), 0x00FF00u);
  EXPECT_EQ(canvas->GetPixel(1, 0), 0xFFFFFFu);
}

namespace {

// Measurements are kept per font, direction and text: whatever was measured
// before on the canvas, a text measures as it does on a fresh canvas.
TEST(CairoCanvas, KeptMeasurementsMatchFreshOnes) {
  ASSERT_TRUE(kFontsPinned);
  const CanvasFont fonts[] = {CanvasFont{}, CanvasFont{"DejaVu Serif", 21, FW_BOLD, true, false},
                              CanvasFont{"DejaVu Sans", 13, FW_NORMAL, false, true}};
  struct Case {
    std::u16string text;
    bool rtl;
  };
  const Case cases[] = {
      {u"Smith", false},
      {u"Smithson", false},  // the first as its start
      {std::u16string(u"Ab\0cd", 5), false},  // a NUL inside
      {std::u16string(u"Ab\0ce", 5), false},
      {u"\U0001F600 John", false},  // a surrogate pair
      {u"\u05D3\u05D5\u05D3 David", true},
      {u"\u05D3\u05D5\u05D3 David", false},
      {u"1812 - 1870", false},
  };
  auto kept = CairoCanvas::CreateImage(50, 20);
  ASSERT_TRUE(kept);
  std::vector<int32_t> lefts, keptExtents, freshExtents;
  // Twice round, so that the second round reads what the first kept.
  for (int round = 0; round < 2; ++round) {
    for (const CanvasFont& font : fonts) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", font " << font.face << " " << font.height
                                        << ", case " << (&c - cases));
        const int32_t length = static_cast<int32_t>(c.text.size());
        auto fresh = CairoCanvas::CreateImage(50, 20);
        ASSERT_TRUE(fresh);
        for (CairoCanvas* canvas : {kept.get(), fresh.get()}) {
          canvas->SetFont(font);
          canvas->GetCharacterLefts(c.text.data(), length, c.rtl, lefts);
        }
        const SIZE keptSize = kept->MeasureText(c.text.data(), length);
        const SIZE freshSize = fresh->MeasureText(c.text.data(), length);
        EXPECT_EQ(keptSize.cx, freshSize.cx);
        EXPECT_EQ(keptSize.cy, freshSize.cy);
        kept->GetCumulativeExtents(c.text.data(), length, keptExtents);
        fresh->GetCumulativeExtents(c.text.data(), length, freshExtents);
        EXPECT_EQ(keptExtents, freshExtents);
        EXPECT_EQ(kept->GetTextMetrics().tmHeight, fresh->GetTextMetrics().tmHeight);
        EXPECT_EQ(kept->GetTextMetrics().tmAveCharWidth, fresh->GetTextMetrics().tmAveCharWidth);
      }
    }
  }
  // Different fonts measure differently: the kept measurements are not
  // shared between them.
  kept->SetFont(fonts[0]);
  const int32_t small = kept->MeasureText(u"Smith", 5).cx;
  kept->SetFont(fonts[1]);
  EXPECT_GT(kept->MeasureText(u"Smith", 5).cx, small);
}

// A text placed by its centre, baseline, right or bottom edge, or filled
// behind, is drawn by the extents kept with its shaping: after other texts
// and fonts on the same canvas it lands on the same pixels as on a fresh one.
TEST(CairoCanvas, KeptShapesDrawAsFreshOnes) {
  ASSERT_TRUE(kFontsPinned);
  const CanvasFont fonts[] = {CanvasFont{}, CanvasFont{"DejaVu Serif", 21, FW_BOLD, true, false},
                              CanvasFont{"DejaVu Sans", 13, FW_NORMAL, false, true}};
  const uint32_t aligns[] = {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM, TA_CENTER | TA_TOP};
  const std::u16string texts[] = {u"Smith", u"1812 - 1870", u"\u05D3\u05D5\u05D3 David"};
  auto kept = Blank(120, 60);
  for (int round = 0; round < 2; ++round) {
    for (const CanvasFont& font : fonts) {
      for (const uint32_t align : aligns) {
        for (const std::u16string& text : texts) {
          for (const int32_t mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", font " << font.height << ", align " << align
                                            << ", mode " << mode << ", text " << (&text - texts));
            auto fresh = Blank(120, 60);
            for (CairoCanvas* canvas : {kept.get(), fresh.get()}) {
              canvas->FillRect(RECT{0, 0, 120, 60}, kWhite);
              canvas->SetFont(font);
              canvas->SetTextAlign(align);
              canvas->SetBkMode(mode);
              canvas->SetBkColor(0x00FFCC);
              canvas->TextOut(60, 30, text.data(), static_cast<int32_t>(text.size()), 0, nullptr);
            }
            ASSERT_EQ(kept->GetPixels(), fresh->GetPixels());
          }
        }
      }
    }
  }
}

}  // namespace
