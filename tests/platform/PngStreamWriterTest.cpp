// A PNG written band by band from canvases side by side reads back as the
// picture they make together; every call that would make a wrong picture
// (too many rows, pieces of the wrong width, rows left missing) is refused
// and the writer stays refused.

#include "platform/PngStreamWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CairoCanvas.h"
#include "platform/Errors.h"
#include "platform/ImageCodecs.h"

namespace {

std::unique_ptr<CairoCanvas> PngFilled(int32_t width, int32_t height, COLORREF colour) {
  std::unique_ptr<CairoCanvas> canvas = CairoCanvas::CreateImage(width, height);
  canvas->FillRect({0, 0, width, height}, colour);
  return canvas;
}

ImageDecodeRequest PngDecoded(const std::string& png, bool pixels = true) {
  ImageDecodeRequest request;
  request.makeImage = pixels;
  EXPECT_EQ(DecodePng(request, reinterpret_cast<const uint8_t*>(png.data()), png.size()), 0u);
  return request;
}

TEST(PngStreamWriter, PiecesSideBySideAndBandsAfterEachOtherMakeOnePicture) {
  std::string png;
  auto writer = PngStreamWriter::Create(30, 7, png);
  ASSERT_TRUE(writer);
  // Two bands of 4 and 3 rows, each of a red piece 10 wide and a blue one
  // 20 wide; the second band has a green dot.
  auto red = PngFilled(10, 4, 0x0000FF), blue = PngFilled(20, 4, 0xFF0000);
  ASSERT_EQ(writer->AppendCanvasRows({red.get(), blue.get()}), 0u);
  auto red2 = PngFilled(10, 3, 0x0000FF), blue2 = PngFilled(20, 3, 0xFF0000);
  blue2->FillRect({5, 1, 6, 2}, 0x00FF00);
  ASSERT_EQ(writer->AppendCanvasRows({red2.get(), blue2.get()}), 0u);
  EXPECT_EQ(writer->RowsWritten(), 7);
  ASSERT_EQ(writer->Finish(), 0u);

  const ImageDecodeRequest image = PngDecoded(png);
  ASSERT_EQ(image.width, 30);
  ASSERT_EQ(image.height, 7);
  EXPECT_EQ(image.image.Get(0, 0), OpaquePixel(255, 0, 0));
  EXPECT_EQ(image.image.Get(9, 6), OpaquePixel(255, 0, 0));
  EXPECT_EQ(image.image.Get(10, 0), OpaquePixel(0, 0, 255));
  EXPECT_EQ(image.image.Get(29, 6), OpaquePixel(0, 0, 255));
  EXPECT_EQ(image.image.Get(15, 5), OpaquePixel(0, 255, 0)) << "the second band's row 1 is the picture's row 5";
}

TEST(PngStreamWriter, WiderThanAnImageSurfaceAndWithAlpha) {
  // 40,000 pixels: more than one image surface holds, as two pieces.
  std::string png;
  auto writer = PngStreamWriter::Create(40000, 2, png, 1);
  ASSERT_TRUE(writer);
  auto left = PngFilled(32767, 2, 0xFFFFFF), right = PngFilled(40000 - 32767, 2, 0);
  ASSERT_EQ(writer->AppendCanvasRows({left.get(), right.get()}), 0u);
  ASSERT_EQ(writer->Finish(), 0u);
  const ImageDecodeRequest header = PngDecoded(png, false);
  EXPECT_EQ(header.width, 40000);
  EXPECT_EQ(header.height, 2);

  std::string rgba;
  auto alpha = PngStreamWriter::Create(2, 1, rgba, 6, true);
  ASSERT_TRUE(alpha);
  const uint32_t pixels[2] = {0x80FF0000u, 0xFF00FF00u};
  ASSERT_EQ(alpha->AppendPixelRows(pixels, 1), 0u);
  ASSERT_EQ(alpha->Finish(), 0u);
  const ImageDecodeRequest decoded = PngDecoded(rgba);
  ASSERT_EQ(decoded.width, 2);
  EXPECT_EQ(decoded.bitsPerPixel, 32) << "the alpha channel is written";
  EXPECT_EQ(decoded.image.Get(1, 0), 0xFF00FF00u);
}

TEST(PngStreamWriter, WrongCallsAreRefused) {
  std::string png;
  EXPECT_FALSE(PngStreamWriter::Create(0, 5, png));
  EXPECT_FALSE(PngStreamWriter::Create(5, -1, png));
  auto writer = PngStreamWriter::Create(10, 4, png);
  ASSERT_TRUE(writer);
  auto narrow = PngFilled(9, 2, 0), wide = PngFilled(10, 5, 0), fits = PngFilled(10, 2, 0), other = PngFilled(1, 3, 0);
  EXPECT_EQ(writer->AppendCanvasRows({narrow.get()}), err::InvalidParameter) << "the widths must add up";
  EXPECT_EQ(writer->AppendCanvasRows({wide.get()}), err::InvalidParameter) << "more rows than the picture";
  EXPECT_EQ(writer->AppendCanvasRows({narrow.get(), other.get()}), err::InvalidParameter) << "unequal heights";
  EXPECT_EQ(writer->AppendCanvasRows({}), err::InvalidParameter);
  EXPECT_EQ(writer->AppendCanvasRows({fits.get(), nullptr}), err::InvalidParameter);
  EXPECT_EQ(writer->AppendPixelRows(nullptr, 1), err::InvalidParameter);
  ASSERT_EQ(writer->AppendCanvasRows({fits.get()}), 0u);
  EXPECT_NE(writer->Finish(), 0u) << "two rows are missing";
  ASSERT_EQ(writer->AppendCanvasRows({fits.get()}), 0u);
  ASSERT_EQ(writer->Finish(), 0u);
  EXPECT_NE(writer->Finish(), 0u) << "finished once";
  EXPECT_NE(writer->AppendCanvasRows({fits.get()}), 0u);
}

}  // namespace
