// Drawing a page of 5,000 diagram symbols with names and dates onto a
// 1920x1080 image through our drawing device (GDI-shaped calls, pen and
// brush caches, stored text layouts drawn line by line), against replaying
// the same page's Cairo calls recorded once (no state keeping, no text
// shaping). The ratio is our overhead over Cairo itself; the design allows
// 1.5. Texts reach Cairo as glyphs shaped once and kept by the surface, so
// a redraw shapes nothing (measured at about 1.3 on the machine this was
// written on, 2.2 before the shaped texts were kept).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/text/TextBuffer.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kColumns = 100;
constexpr int32_t kRows = 50;  // 5,000 symbols

const DrawFont kFont{"DejaVu Sans", 7, FW_NORMAL, false, false};

struct Page {
  std::vector<TextBuffer> layouts;  // name and dates of each symbol, measured once

  explicit Page(IDrawDevice& measure) : layouts(kColumns * kRows) {
    measure.SelectFont(&kFont);
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
      // Every name and every pair of years differs, as in a real tree.
      const std::string name = "Person " + std::to_string(i) + "\n" + std::to_string(1800 + i % 150) + "-" +
                               std::to_string(1850 + i / 150 % 150);
      const std::u16string text(name.begin(), name.end());
      BuildTextLayout(measure, layouts[static_cast<size_t>(i)], text.data(), static_cast<int32_t>(text.size()), 40, 2);
    }
  }

  void Draw(IDrawDevice& dc) const {
    dc.FillSolidRect(RECT{0, 0, kWidth, kHeight}, 0xFFFFFF);
    dc.SelectFont(&kFont);
    for (int32_t row = 0; row < kRows; ++row) {
      for (int32_t column = 0; column < kColumns; ++column) {
        const int32_t i = row * kColumns + column;
        const int32_t x = column * 19;
        const int32_t y = row * 21;
        dc.SelectPen(GetCachedPen(0, 1));
        dc.SelectBrush(GetCachedBrush(i % 2 ? 0xFFE0C0 : 0xC0C0FF));
        const RECT symbol{x + 4, y, x + 14, y + 10};
        if (i % 2) dc.Rectangle(symbol);
        else dc.Ellipse(symbol);
        DrawTextLayout(dc, layouts[static_cast<size_t>(i)], RECT{x, y + 10, x + 19, y + 21}, kTextAlignCenter,
                       0x1000000);
      }
    }
  }
};

void BM_DrawThroughDevice(benchmark::State& state) {
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  const Page page(*image);
  for (auto _ : state) page.Draw(*image);
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_DrawThroughDevice)->Unit(benchmark::kMillisecond);

void BM_ReplayRecordedCairoCalls(benchmark::State& state) {
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  const Page page(*image);
  CCairoDevice recording(CairoCanvas::CreateRecording(kWidth, kHeight));
  page.Draw(recording);
  for (auto _ : state) recording.Canvas().ReplayOnto(image->Canvas());
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_ReplayRecordedCairoCalls)->Unit(benchmark::kMillisecond);

// Laying out the longest texts a layout holds (65,000 units): one long
// paragraph, and thousands of short lines (which the shaper must still see
// as one paragraph to stay fast).
void BM_LayoutLongText(benchmark::State& state) {
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(10, 10);
  std::u16string text;
  while (text.size() < 65000) text += state.range(0) ? u"a\n" : u"abcdefgh ";
  for (auto _ : state) {
    TextBuffer layout;
    BuildTextLayout(*image, layout, text.data(), static_cast<int32_t>(text.size()), 60, 10);
    benchmark::DoNotOptimize(layout.GetLength());
  }
}
BENCHMARK(BM_LayoutLongText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
