// The drawing context: passes through the off-screen buffer, the screen
// device, metafiles written as PDF and SVG (checked with pdfinfo, pdftotext
// and xmllint) and one whole page compared with a reference PNG.

#include "foundation/drawing/DrawContext.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/TextDrawing.h"
#include "support/PinnedFonts.h"
#include "support/RecordingDevice.h"
#include "support/ReferencePicture.h"
#include "support/TestSupport.h"

namespace {

const bool kFontsPinned = (testsupport::PinDejaVuFonts(), true);

const DrawFont kLabelFont{"DejaVu Sans", 12, FW_NORMAL, false, false};
const DrawFont kTitleFont{"DejaVu Sans", 16, FW_BOLD, false, false};

// A small page of the kinds of things a diagram holds: symbols, a
// relationship line, a dashed-looking rubber band, labels with halos and a
// text laid out in a box.
void DrawSamplePage(IDrawDevice& dc) {
  dc.SelectFont(&kTitleFont);
  dc.SetTextColor(0x202020);
  DrawTextAligned(dc, u"Family of Anna", 120, 6, kTextAlignCenter, 0x1000000);

  dc.SelectPen(GetCachedPen(0x000000, 2));
  dc.SelectBrush(GetCachedBrush(0xFFE0C0));
  dc.Rectangle(RECT{20, 40, 60, 80});  // a male symbol
  dc.SelectBrush(GetCachedBrush(0xC0C0FF));
  dc.Ellipse(RECT{180, 40, 220, 80});  // a female symbol
  dc.SelectPen(GetCachedPen(0x0000C0, 3));
  dc.MoveTo(60, 60);
  dc.LineTo(180, 60);  // the union line
  dc.MoveTo(120, 60);
  dc.LineTo(120, 100);
  dc.SelectPen(GetCachedPen(0x008000, 1));
  const POINT zigzag[] = {{20, 140}, {50, 120}, {80, 140}, {110, 120}, {140, 140}};
  dc.Polyline(zigzag, 5);  // an emotional relationship
  dc.SelectPen(GetStockObjects().blackPen);
  dc.Arc(RECT{160, 100, 220, 150}, POINT{220, 125}, POINT{160, 125});

  dc.SelectFont(&kLabelFont);
  dc.SetTextColor(0x000000);
  DrawTextAligned(dc, u"Anna", 200, 84, kTextAlignCenter, 0xFFFFFF);
  DrawTextAligned(dc, u"Ben", 40, 84, kTextAlignCenter, 0xFFFFFF);
  TextBuffer layout;
  BuildTextLayout(dc, layout, u"Married 1990 in Bern, Switzerland", -1, 90, 0);
  DrawTextLayout(dc, layout, RECT{125, 100, 235, 160}, kTextAlignRight | kTextBottom, 0x1000000);
}

// A tool's output with runs of blanks as one space.
std::string Tool(const std::string& command) {
  const std::string raw = testsupport::RunCommand(command + " 2>&1").output;
  std::string out;
  for (char c : raw)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

class DrawContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kFontsPinned); }
};

TEST_F(DrawContextTest, ViewPassDrawsThroughTheOffscreenBuffer) {
  std::unique_ptr<CCairoDevice> window = CCairoDevice::CreateImage(240, 170);
  ASSERT_TRUE(window);
  window->IntersectClipRect(RECT{10, 10, 100, 60});
  COffscreenDC& offscreen = ThreadOffscreenDC();
  offscreen.Destroy();
  {
    DrawViewState view;
    CDrawContext dc;
    dc.SetBackground(0x00FFFF);
    dc.BeginView(view, *window, true);
    ASSERT_NE(dc.Device(), window.get());
    // The clip inflated by 2, and the buffer as large as its device corner
    // plus 32 in each short dimension.
    EXPECT_EQ(dc.DrawRect(), (RECT{8, 8, 102, 62}));
    EXPECT_EQ(offscreen.GetWidth(), 102 + 32);
    EXPECT_EQ(offscreen.GetHeight(), 62 + 32);
    // A second pass inside an open one draws on its target.
    CDrawContext inner;
    inner.BeginView(view, *window, true);
    EXPECT_EQ(inner.Device(), window.get());
    inner.End();
    dc.Device()->SelectBrush(GetCachedBrush(0x0000FF));
    dc.Device()->SelectPen(GetStockObjects().nullPen);
    dc.Device()->Rectangle(RECT{20, 20, 40, 40});
    EXPECT_EQ(window->Canvas().GetPixel(30, 30), 0xFFFFFFu);  // not yet on the window
  }
  EXPECT_EQ(window->Canvas().GetPixel(30, 30), 0x0000FFu);
  EXPECT_EQ(window->Canvas().GetPixel(15, 15), 0x00FFFFu);  // the background
  EXPECT_EQ(window->Canvas().GetPixel(150, 100), 0xFFFFFFu);  // outside the clip
  EXPECT_FALSE(offscreen.IsOpen());

  // A smaller pass keeps the buffer; an empty clip draws on the target.
  std::unique_ptr<CCairoDevice> small = CCairoDevice::CreateImage(50, 50);
  {
    CDrawContext dc;
    dc.BeginView(DrawViewState(), *small, true);
    EXPECT_NE(dc.Device(), small.get());
  }
  EXPECT_EQ(offscreen.GetWidth(), 134);
  small->IntersectClipRect(RECT{0, 0, 0, 0});
  {
    CDrawContext dc;
    dc.BeginView(DrawViewState(), *small, true);
    EXPECT_EQ(dc.Device(), small.get());
  }
  // Trimming frees an unused buffer once it is old enough.
  static uint32_t tick = 1000;
  const DrawTickSource previous = SetDrawTickSource([] { return tick; });
  offscreen.Trim(10);  // stamped at tick 0 before the source was set: old
  EXPECT_EQ(offscreen.GetBitsPerPixel(), 0);
  SetDrawTickSource(previous);
}

TEST_F(DrawContextTest, ContextStateAndScreen) {
  testsupport::RecordingDevice device;
  SetRightToLeftTextAlign(TA_RTLREADING);
  {
    CDrawContext dc;
    EXPECT_EQ(GetRightToLeftTextAlign(), 0u);  // diagrams draw the same in every language
    DrawViewState view;
    view.options[2] |= kDisplayForOutput;
    view.zoom = 150;
    dc.BeginView(view, device, false);
    EXPECT_EQ(dc.Device(), &device);
    EXPECT_TRUE(dc.IsOutputQuality());
    EXPECT_EQ(dc.Zoom(), 150);
    EXPECT_EQ(device.calls.front(), "FillSolidRect (-2,-2,10002,10002) #FFFFFF");
  }
  EXPECT_EQ(GetRightToLeftTextAlign(), static_cast<uint32_t>(TA_RTLREADING));
  SetRightToLeftTextAlign(0);

  // The drawing override replaces the view's document.
  DrawDocument other;
  other.outputState = true;
  {
    DrawingOverrideScope scope(other);
    CDrawContext dc;
    dc.BeginView(DrawViewState(), device, false);
    EXPECT_TRUE(dc.IsOutputQuality());
  }

  // Pens and brushes of the document's table.
  struct Table : IDrawObjectTable {
    HPEN GetPen(int32_t index) override { return GetCachedPen(0x010101 * static_cast<uint32_t>(index), 1); }
    HBRUSH GetBrush(int32_t) override { return GetStockObjects().magentaBrush; }
  } table;
  DrawDocument doc;
  doc.drawObjects = &table;
  device.calls.clear();
  CDrawContext dc;
  dc.Init(doc, &device, nullptr);
  dc.SelectCachedPen(3);
  dc.SelectCachedBrush(0);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"SelectPen #030303 w1", "SelectBrush #FF00FF"}));

  // The screen: nothing until the application installs its source.
  CDrawContext none;
  EXPECT_FALSE(none.BeginScreen(doc, kDefaultDisplayOptions));
  static testsupport::RecordingDevice* screen = &device;
  static int released = 0;
  const ScreenDeviceSource previous =
      SetScreenDeviceSource({[]() -> IDrawDevice* { return screen; }, [](IDrawDevice*) { ++released; }});
  {
    CDrawContext onScreen;
    DrawViewState view;
    view.options[0] = 7;
    ASSERT_TRUE(onScreen.BeginScreenForView(view));
    EXPECT_EQ(onScreen.Device(), &device);
    EXPECT_EQ(onScreen.Option(0), 7u);
  }
  EXPECT_EQ(released, 1);
  SetScreenDeviceSource(previous);
}

TEST_F(DrawContextTest, MetafilesAsPdfAndSvg) {
  testsupport::TempDir dir;
  DrawViewState view;
  view.document.pageBounds = RECT{0, 0, 240, 170};

  const std::string pdf = dir / "page.pdf";
  {
    CDrawContext dc;
    ASSERT_TRUE(dc.BeginMetafile(view, pdf, nullptr, MetafileFormat::Pdf));
    DrawSamplePage(*dc.Device());
    EXPECT_EQ(dc.CloseMetafile(nullptr), 0u);
  }
  const std::string info = Tool("pdfinfo " + testsupport::ShellQuote(pdf));
  EXPECT_NE(info.find("Pages: 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size: 180 x 127.5 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator: Zarquel"), std::string::npos) << info;
  const std::string text = Tool("pdftotext " + testsupport::ShellQuote(pdf) + " -");
  EXPECT_NE(text.find("Family of Anna"), std::string::npos) << text;
  EXPECT_NE(text.find("Switzerland"), std::string::npos) << text;

  // An SVG of a part of the page, kept in memory (as for the clipboard).
  std::string svg;
  {
    CDrawContext dc;
    const RECT part{10, 30, 130, 110};
    ASSERT_TRUE(dc.BeginMetafile(view, "", &part, MetafileFormat::Svg));
    DrawSamplePage(*dc.Device());
    EXPECT_EQ(dc.CloseMetafile(&svg), 0u);
  }
  testsupport::WriteFile(dir / "part.svg", svg);
  const testsupport::CommandResult lint =
      testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(dir / "part.svg") + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  EXPECT_NE(svg.find("width=\"90pt\" height=\"60pt\""), std::string::npos) << svg.substr(0, 300);

  // A folder as the target: the error comes with the closing.
  CDrawContext bad;
  ASSERT_TRUE(bad.BeginMetafile(view, dir.path(), nullptr, MetafileFormat::Pdf));
  EXPECT_EQ(bad.CloseMetafile(nullptr), 5u);
  EXPECT_EQ(bad.CloseMetafile(nullptr), 87u);  // nothing left to close
  // An empty page cannot be a picture.
  CDrawContext empty;
  const RECT none{5, 5, 5, 40};
  EXPECT_FALSE(empty.BeginMetafile(view, "", &none, MetafileFormat::Svg));
}

TEST_F(DrawContextTest, FullDiskIsReportedNotHidden) {
  testsupport::TempDir dir;
  const std::string pdf = dir / "full.pdf";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &limit);
    DrawViewState view;
    view.document.pageBounds = RECT{0, 0, 240, 170};
    CDrawContext dc;
    if (!dc.BeginMetafile(view, pdf, nullptr, MetafileFormat::Pdf)) _exit(2);
    for (int i = 0; i < 20; ++i) DrawSamplePage(*dc.Device());
    _exit(dc.CloseMetafile(nullptr) != 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write that failed was reported as success";
  EXPECT_FALSE(std::filesystem::exists(pdf));  // nothing half-written is left
}

int CountPixels(CairoCanvas& canvas, const RECT& area, COLORREF colour) {
  int n = 0;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) n += canvas.GetPixel(x, y) == colour;
  return n;
}

// Pixels brighter than mid-grey (antialiased halo edges included).
int CountBright(CairoCanvas& canvas, const RECT& area) {
  int n = 0;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) n += GetGValue(canvas.GetPixel(x, y)) > 128;
  return n;
}

TEST_F(DrawContextTest, HaloIsDrawnAroundTheGlyphs) {
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(120, 40);
  ASSERT_TRUE(image);
  const RECT all{0, 0, 120, 40};
  image->FillSolidRect(all, 0);
  image->SelectFont(&kTitleFont);
  image->SetTextColor(0);
  // Black text on black: only a halo can show.
  DrawTextAligned(*image, u"Halo", 10, 10, 0, 0x1000000);
  EXPECT_EQ(CountBright(image->Canvas(), all), 0);
  DrawTextAligned(*image, u"Halo", 10, 10, kTextThinHalo, 0xFFFFFF);
  const int thin = CountBright(image->Canvas(), all);
  EXPECT_GT(thin, 50);
  image->FillSolidRect(all, 0);
  DrawTextAligned(*image, u"Halo", 10, 10, 0, 0xFFFFFF);
  EXPECT_GT(CountBright(image->Canvas(), all), thin + 50);  // width 4 against 2
  // Opaque: a box in the colour behind the text, no outline.
  image->FillSolidRect(all, 0);
  DrawTextAligned(*image, u"Halo", 10, 10, kTextOpaque, 0x00FF00);
  EXPECT_GT(CountPixels(image->Canvas(), all, 0x00FF00), 200);
}

TEST_F(DrawContextTest, RightToLeftLinesStartAtTheRight) {
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(200, 30);
  ASSERT_TRUE(image);
  image->SelectFont(&kLabelFont);
  TextBuffer layout;
  BuildTextLayout(*image, layout, u"\u05E9\u05DC\u05D5\u05DD", -1, 200, 0);
  const uint32_t previous = SetRightToLeftTextAlign(TA_RTLREADING);
  DrawTextLayout(*image, layout, RECT{0, 0, 200, 30}, 0, 0x1000000);
  SetRightToLeftTextAlign(previous);
  // Unaligned text in a right-to-left interface stands at the right edge.
  EXPECT_EQ(CountPixels(image->Canvas(), RECT{0, 0, 140, 30}, 0xFFFFFF), 140 * 30);
  EXPECT_LT(CountPixels(image->Canvas(), RECT{150, 0, 200, 30}, 0xFFFFFF), 50 * 30);
}

std::vector<COLORREF> RenderSamplePage() {
  std::unique_ptr<CCairoDevice> window = CCairoDevice::CreateImage(240, 170);
  {
    CDrawContext dc;
    dc.BeginView(DrawViewState(), *window, true);
    DrawSamplePage(*dc.Device());
  }
  return window->Canvas().GetPixels();
}

TEST_F(DrawContextTest, WorkersDrawPagesBesideTheMainThread) {
  // Report workers draw with their own caches, off-screen buffer and
  // override: the same page comes out the same on every thread.
  const std::vector<COLORREF> main = RenderSamplePage();
  std::vector<COLORREF> results[3];
  std::thread workers[3];
  for (int t = 0; t < 3; ++t) workers[t] = std::thread([&results, t] {
    for (int round = 0; round < 3; ++round) results[t] = RenderSamplePage();
  });
  for (int round = 0; round < 3; ++round) EXPECT_EQ(RenderSamplePage(), main);
  for (std::thread& w : workers) w.join();
  for (const auto& result : results) EXPECT_EQ(result, main);
}

TEST_F(DrawContextTest, WholePageMatchesTheReferencePicture) {
  std::unique_ptr<CCairoDevice> window = CCairoDevice::CreateImage(240, 170);
  ASSERT_TRUE(window);
  {
    CDrawContext dc;
    dc.BeginView(DrawViewState(), *window, true);
    DrawSamplePage(*dc.Device());
  }
  // At most 0.5% of the page may differ by more than 64 levels.
  const int differing = testsupport::CountDifferingPixels(window->Canvas(), "drawing/sample-page.png", 64);
  ASSERT_GE(differing, 0) << "the reference picture is missing or has another size";
  EXPECT_LE(differing, 240 * 170 / 200);
}

}  // namespace
