// Command images: which toolbar picture a command shows, and the pictures
// themselves.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "controls/CommandImages.h"
#include "document/drawn/BitmapStrip.h"

namespace {

// FindCommandImage answers a toolbar and a cell index, and GetCommandImage answers the strip that
// holds that cell. Both are asked for the same commands and must agree on the index. The index
// counts buttons only, so a separator in front of a button does not shift its picture.
TEST(CommandImageLookup, FirstToolbarInSearchOrderWinsAndSeparatorsDoNotCount) {
  struct Case {
    uint32_t command;
    int32_t toolbar;
    int32_t index;
  };
  const Case cases[] = {
      {4173, 268, 0},    {57604, 268, 3},  {4240, 268, 54},  {57600, 128, 0},   {890, 128, 31},
      {760, 128, 30},    // also on 265: 128 comes first
      {759, 265, 2},     {510, 144, 5},    {691, 144, 7},    // also on 143
      {525, 270, 10},    // also on 143
      {4220, 270, 20},   {1077, 143, 31},  {769, 271, 31},   {872, 145, 31},    {853, 145, 0},
      // borrowed images
      {503, 144, 30},    {511, 143, 2},    {550, 143, 4},    {31552, 143, 4},   {9997, 268, 48},
      {9995, 268, 47},   {10500, 268, 47}, {11000, 268, 47}, {12000, 144, 0},   {11997, 144, 0},
      {65280, 268, 1},   {57620, 268, 1},  {450, 268, 25},   {400, 268, 25},    {4300, 268, 54},
      {4030, 268, 22},   {1038, 143, 27},  {3000, 268, 14},  {3001, 144, 25},   {57642, 268, 28},
  };
  for (const Case& c : cases) {
    int32_t toolbar = -1, index = -1;
    ASSERT_TRUE(FindCommandImage(c.command, toolbar, index)) << c.command;
    EXPECT_EQ(toolbar, c.toolbar) << c.command;
    EXPECT_EQ(index, c.index) << c.command;
    int32_t stripIndex = -1;
    CBitmapStrip* strip = GetCommandImage(c.command, &stripIndex);
    ASSERT_NE(strip, nullptr) << c.command;
    EXPECT_EQ(stripIndex, c.index) << c.command;
    EXPECT_EQ(strip->GetCellWidth(), kCommandImageWidth);
    EXPECT_EQ(strip->GetHeight(), kCommandImageHeight);
    // The strip covers the whole toolbar, one cell to a button, so the index is a cell number
    // within it. For command 4173 that is cell 0 of the 76 cells of toolbar 268.
    EXPECT_EQ(strip->GetCellCount(), static_cast<int32_t>(ToolbarButtons(c.toolbar).size()));
  }
  // No image: command 0, commands of no toolbar, the gap between mapped ranges.
  for (uint32_t command : {0u, 1u, 399u, 500u, 9994u, 11001u, 13001u, 65279u}) {
    int32_t toolbar = 0, index = 0;
    EXPECT_FALSE(FindCommandImage(command, toolbar, index)) << command;
    // 77 is a marker: a lookup that finds nothing answers null and must leave the caller's index
    // as it was.
    int32_t untouched = 77;
    EXPECT_EQ(GetCommandImage(command, &untouched), nullptr) << command;
    EXPECT_EQ(untouched, 77);
  }
}

TEST(CommandImageLookup, TheToolbarsAreSearchedInTheirOrder) {
  EXPECT_EQ(std::vector<int32_t>(CommandImageToolbars().begin(), CommandImageToolbars().end()),
            (std::vector<int32_t>{268, 128, 144, 145, 265, 270, 271, 143}));
  // The sizes stand in the same order as the toolbars above: 76 buttons for 268, 3 for 265, 32 for
  // 143.
  const size_t sizes[] = {76, 32, 32, 32, 3, 21, 32, 32};
  size_t i = 0;
  for (int32_t toolbar : CommandImageToolbars()) EXPECT_EQ(ToolbarButtons(toolbar).size(), sizes[i++]) << toolbar;
  EXPECT_TRUE(ToolbarButtons(101).empty());
}

TEST(CommandImagePictures, EveryButtonHasAPictureOfItsOwn) {
  for (int32_t toolbar : CommandImageToolbars()) {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(LoadToolbarBitmap(toolbar, pixels, width, height));
    const size_t cells = ToolbarButtons(toolbar).size();
    ASSERT_EQ(width, static_cast<int32_t>(cells) * kCommandImageWidth);
    ASSERT_EQ(height, kCommandImageHeight);
    // Whole pictures are the keys, so an insert that adds nothing means an earlier cell of this
    // toolbar has the same pixels.
    std::set<std::vector<uint32_t>> seen;
    for (size_t cell = 0; cell < cells; ++cell) {
      std::vector<uint32_t> picture;
      int opaque = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < kCommandImageWidth; ++x) {
          // The cells lie side by side in one bitmap stored row by row. With three cells of width
          // W a row is 3W pixels long, so row 1 of cell 2 starts at 3W + 2W = 5W.
          const uint32_t p = pixels[static_cast<size_t>(y * width) + cell * kCommandImageWidth + static_cast<size_t>(x)];
          picture.push_back(p);
          // The top byte is the alpha value. Only fully opaque pixels count, each adding 1, and a
          // cell with exactly 20 of them still fails.
          opaque += (p >> 24) == 0xFF;
        }
      EXPECT_GT(opaque, 20) << "toolbar " << toolbar << " cell " << cell << " is almost empty";
      EXPECT_TRUE(seen.insert(picture).second) << "toolbar " << toolbar << " cell " << cell << " repeats another";
    }
  }
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  EXPECT_FALSE(LoadToolbarBitmap(104, pixels, width, height));
}

}  // namespace
