// Pictures drawn to a frame: fitted (centred, shrunk only when too large,
// framed), stretched (the largest rectangle of the image's shape) and tiled
// (a grid anchored at the origin), checked in the calls a recording device
// sees and in the pixels of a real image surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/ImageTiling.h"
#include "objects/pictures/ImageCache.h"
#include "platform/CairoCanvas.h"
#include "support/RecordingDevice.h"

namespace {

// A width x height image: left half red, right half blue, opaque.
void FillHalves(CImageCacheEntry& entry, int32_t width, int32_t height) {
  ImagePixels pixels;
  ASSERT_TRUE(pixels.Allocate(width, height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) pixels.Set(x, y, x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu);
  entry.SetBitmap(std::move(pixels));
}

}  // namespace

TEST(ImageScalingCalls, FittedShrinksOnlyWhatIsTooLargeAndFramesIt) {
  struct Row {
    int32_t width, height;
    RECT box;
    bool scaled;
    std::string call;  // the image call made
    RECT frame;        // one unit outside the image
  };
  const Row rows[] = {
      // 20 x 10 in a 100 x 100 box (room 96 x 96): centred, not scaled.
      {20, 10, {0, 0, 100, 100}, false, "DrawImage 20x10 (0,0,20,10) at 40,45 first=FFFF0000", {39, 44, 61, 56}},
      // 200 x 100 in the same box: shrunk to 96 x 48, centred in the room.
      {200, 100, {0, 0, 100, 100}, true, "DrawImageScaled 200x100 (0,0,200,100) into (2,26,98,74)", {1, 25, 99, 75}},
      // Just the room's size: drawn as it is.
      {96, 96, {10, 10, 110, 110}, false, "DrawImage 96x96 (0,0,96,96) at 12,12 first=FFFF0000", {11, 11, 109, 109}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    CImageCacheEntry entry;
    FillHalves(entry, row.width, row.height);
    testsupport::RecordingDevice device;
    bool scaled = !row.scaled;
    ASSERT_TRUE(entry.DrawFitted(device, row.box, scaled));
    EXPECT_EQ(scaled, row.scaled);
    const std::vector<std::string> images = device.Only(row.scaled ? "DrawImageScaled" : "DrawImage");
    ASSERT_EQ(images.size(), 1u) << device.Joined();
    EXPECT_EQ(images[0], row.call);
    const std::vector<std::string> frames = device.Only("Rectangle");
    ASSERT_EQ(frames.size(), 1u) << device.Joined();
    EXPECT_NE(frames[0].find(testsupport::RecordingDevice::Rc(row.frame)), std::string::npos) << frames[0];
  }
}

TEST(ImageScalingCalls, StretchedKeepsTheShapeAndNothingIsDrawnWithoutAnImage) {
  CImageCacheEntry entry;
  FillHalves(entry, 40, 20);
  testsupport::RecordingDevice device;
  ASSERT_TRUE(entry.DrawStretched(device, RECT{0, 0, 100, 100}));
  ASSERT_TRUE(entry.DrawStretched(device, RECT{0, 0, 10, 300}));
  const std::vector<std::string> calls = device.Only("DrawImageScaled");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "DrawImageScaled 40x20 (0,0,40,20) into (0,25,100,75)");
  EXPECT_EQ(calls[1], "DrawImageScaled 40x20 (0,0,40,20) into (0,147,10,152)");

  device.calls.clear();
  EXPECT_FALSE(entry.DrawStretched(device, RECT{10, 10, 10, 50})) << "an empty box";
  CImageCacheEntry missing;
  missing.SetPath(u"/no/such/picture.png");
  bool scaled = true;
  EXPECT_FALSE(missing.DrawStretched(device, RECT{0, 0, 50, 50}));
  EXPECT_FALSE(missing.DrawFitted(device, RECT{0, 0, 50, 50}, scaled));
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(device.calls.empty()) << device.Joined();
}

TEST(ImageScalingCalls, TilesSitOnTheOriginGridAndOnlyVisibleOnesAreDrawn) {
  const std::vector<uint32_t> pixels(10 * 10, 0xFF00FF00u);
  const DrawImageData image{pixels.data(), 10, 10};
  testsupport::RecordingDevice device;
  device.clipBox = RECT{-1000, -1000, 1000, 1000};
  // -15..15 across: tiles at -20, -10, 0 and 10; -5..5 down: -10 and 0.
  ASSERT_TRUE(TileBitmap(device, image, RECT{-15, -5, 15, 5}));
  std::vector<std::string> tiles = device.Only("DrawImage");
  ASSERT_EQ(tiles.size(), 8u) << device.Joined();
  EXPECT_NE(tiles.front().find(" at -20,-10 "), std::string::npos) << tiles.front();
  EXPECT_NE(tiles.back().find(" at 10,0 "), std::string::npos) << tiles.back();
  EXPECT_EQ(device.Only("IntersectClipRect").size(), 1u);

  // A rectangle spanning the coordinate range with a clip of 25 x 25: the
  // visible tiles only (3 x 3), not billions.
  device.calls.clear();
  device.clipBox = RECT{0, 0, 25, 25};
  ASSERT_TRUE(TileBitmap(device, image, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(device.Only("DrawImage").size(), 9u);

  device.calls.clear();
  device.clipBox = RECT{100, 100, 200, 200};
  EXPECT_FALSE(TileBitmap(device, image, RECT{0, 0, 50, 50})) << "nothing of it can show";
  EXPECT_FALSE(TileBitmap(device, DrawImageData{}, RECT{0, 0, 50, 50}));
  EXPECT_TRUE(device.calls.empty()) << device.Joined();
}

// The scaled image lands where the calls say, on a real surface with a
// zoom: red on the left, blue on the right, the page around it untouched.
TEST(ImageScalingPixels, AStretchedImageFillsItsRectangleOnAnImageSurface) {
  std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(200, 200);
  ASSERT_TRUE(device);
  device->SetMapping(2.0, 0, 0);  // 200 %
  CImageCacheEntry entry;
  FillHalves(entry, 8, 4);
  ASSERT_TRUE(entry.DrawStretched(*device, RECT{10, 10, 90, 90}));  // into (10,30)-(90,70) logical
  CairoCanvas& canvas = device->Canvas();
  EXPECT_EQ(canvas.GetPixel(40, 100), RGB(255, 0, 0));   // logical (20, 50)
  EXPECT_EQ(canvas.GetPixel(160, 100), RGB(0, 0, 255));  // logical (80, 50)
  EXPECT_EQ(canvas.GetPixel(100, 50), RGB(255, 255, 255)) << "above the image's shape";
  EXPECT_EQ(canvas.GetPixel(100, 150), RGB(255, 255, 255)) << "below it";
  EXPECT_EQ(canvas.GetPixel(10, 100), RGB(255, 255, 255)) << "left of the box";
}
