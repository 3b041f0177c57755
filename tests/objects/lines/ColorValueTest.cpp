// Colour values: the text form both ways with the special values, the
// arithmetic, pens by object size, fills, and the colour record.

#include "objects/lines/ColorValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/drawing/PenBrushCache.h"
#include "objects/lines/ObjectColors.h"
#include "support/RecordingDevice.h"

namespace {

std::string ColorText(ColorValue value) {
  char buffer[kColorTextSize];
  const char* text = ColorToText(value, buffer);
  return text ? text : "<none>";
}

TEST(ColorValue, TextOfEveryKindOfValue) {
  const struct {
    ColorValue value;
    const char* text;
  } cases[] = {
      {0, "<none>"},                  // automatic: the property is left out
      {0x1000000, "Transparent"},
      {0x2000000, "#000000"},         // explicit black
      {0x0000FF, "#FF0000"},          // red first
      {0xFF6E6E, "#6E6EFF"},
      {0x1FFFFFF, "#FFFFFF"},         // bit 24 with a colour is not "Transparent"
      {0x480FFFF, "#FFFF80"},         // other flag bits are not in the text
  };
  // The values are printed in hex so that a failing row can be matched with the table.
  for (const auto& c : cases) EXPECT_EQ(ColorText(c.value), c.text) << std::hex << c.value;
}

TEST(ColorValue, ParsingTextsAndSpecialValues) {
  const struct {
    const char* text;
    int result;
    ColorValue value;
  } cases[] = {
      {"Automatic", 0, 0},         {"AUTOMATIC", 0, 0},           {"automatic", 0, 0},
      {"Transparent", 0, 0x1000000}, {"none", 0, 0x1000000},       {"NONE", 0, 0x1000000},
      {"#000000", 0, 0x2000000},   {"#FF0000", 0, 0x0000FF},      {"#ff6e6e", 0, 0x6E6EFF},
      {"#FFFFFF", 0, 0xFFFFFF},    {"FF0000", 13, 0xABCDEF},       {"#", 13, 0xABCDEF},
      {"#xyz", 13, 0xABCDEF},      {"red", 13, 0xABCDEF},          {"", 4306, 0xABCDEF},
      {"Automatically", 13, 0xABCDEF},
  };
  for (const auto& c : cases) {
    // Each row starts from 0xABCDEF, a value that no text in the table produces. The rows that
    // expect an error expect this value back, so a failed parse must leave the output alone rather
    // than reset it to automatic.
    ColorValue value = 0xABCDEF;
    EXPECT_EQ(ParseColor(value, c.text), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  ColorValue untouched = 5;
  EXPECT_EQ(ParseColor(untouched, nullptr), 4306);
  EXPECT_EQ(untouched, 5u);
}

TEST(ColorValue, TextRoundTripsKeepTheSpecialValues) {
  // Automatic (0) is not in this list because it has no text to parse back. Black is listed as
  // 0x2000000: "#000000" has to come back with that flag, or it would turn into automatic.
  for (ColorValue value : {0x1000000u, 0x2000000u, 0x0000FFu, 0x123456u, 0xFFFFFFu, 0x010000u}) {
    ColorValue back = 0;
    ASSERT_EQ(ParseColor(back, ColorText(value).c_str()), 0);
    EXPECT_EQ(back, value);
  }
}

TEST(ColorValue, BetaFilesStoredColorrefOrder) {
  ColorValue value = 0;
  {
    // While the scope object lives, the digits are taken as the value itself, so "#0000FF" gives
    // 0x0000FF. Black still gets its explicit flag. The closing brace ends the scope, and the same
    // text then gives 0xFF0000 again.
    ColorrefOrderScope beta;
    ASSERT_EQ(ParseColor(value, "#0000FF"), 0);
    EXPECT_EQ(value, 0x0000FFu);
    ASSERT_EQ(ParseColor(value, "#000000"), 0);
    EXPECT_EQ(value, 0x2000000u);
  }
  ASSERT_EQ(ParseColor(value, "#0000FF"), 0);
  EXPECT_EQ(value, 0xFF0000u);
}

TEST(ColorValue, Arithmetic) {
  // The top byte is dropped, and 0x12 and 0x56 change places around 0x34.
  EXPECT_EQ(SwapRedBlue(0x7F123456), 0x563412u);
  // Channels are averaged one by one and rounded down: (255 + 0) / 2 is 0x7F and (255 + 1) / 2 is
  // 0x80. No carry passes into the next channel.
  EXPECT_EQ(AverageColor(0xFFFFFF, 0x000001), 0x7F7F80u);
  // The distance is the sum of the squared channel differences, here 3 * 255^2.
  EXPECT_EQ(ColorDistance(0, 0xFFFFFF), 195075);
  EXPECT_EQ(ColorDistance(0x2000000, 0), 0);  // flag bits are no colour
  EXPECT_TRUE(IsColorNear(0, 0x00007F));      // 16129
  EXPECT_FALSE(IsColorNear(0, 0x000080));     // 16384

  // The mix follows the distance: 240^2 = 57600 is 4:1, 200^2 = 40000 3:1.
  EXPECT_EQ(MixColors(0, 0x0000F0), 0x000030u);
  // One step below each limit the mix changes: 239 at 3:1 gives 239 / 4 = 59 (0x3B), while 240 at
  // 4:1 gave 240 / 5 = 48. In the same way 200 / 4 is 50 (0x32), and 199 at 2:1 gives 199 / 3 = 66
  // (0x42).
  EXPECT_EQ(MixColors(0, 0x0000EF), 0x00003Bu);
  EXPECT_EQ(MixColors(0, 0x0000C8), 0x000032u);
  EXPECT_EQ(MixColors(0, 0x0000C7), 0x000042u);
  EXPECT_EQ(MixColor2to1(0x1000000, 0x000003), 0x000001u);

  // Contrast: the midpoint between 0x404040 and white is grey 0x9F/0xA0.
  EXPECT_EQ(ContrastColor(0x000000), 0xFFFFFFu);
  // 0x9F is 95 away from 0x40 and 96 from 0xFF, so it still counts as dark and gets white. At 0xA0
  // the two distances are swapped and the answer is black.
  EXPECT_EQ(ContrastColor(0x9F9F9F), 0xFFFFFFu);
  EXPECT_EQ(ContrastColor(0xA0A0A0), 0u);
  EXPECT_EQ(ContrastColor(0xFFFFFF), 0u);

  // Both results equal an average with 0xF0F0F0, rounded down: 240 / 2 = 0x78 and (255 + 240) / 2
  // = 0xF7.
  EXPECT_EQ(GreyedColor(0), 0x787878u);
  EXPECT_EQ(GreyedColor(0xFFFFFF), 0xF7F7F7u);
}

TEST(ColorValue, ContrastAgainstTheBackground) {
  testsupport::RecordingDevice dc;
  dc.SetBkColor(0xFFFFFF);
  EXPECT_EQ(ContrastWithBackground(dc, 0xF0F0F0), 0u);  // would vanish on white
  // Red is far from white (2 * 255^2 = 130050) and is kept, while 0xF0F0F0 is only 3 * 15^2 = 675
  // away and is replaced.
  EXPECT_EQ(ContrastWithBackground(dc, 0x0000FF), 0x0000FFu);
  dc.SetBkColor(0);
  EXPECT_EQ(ContrastWithBackground(dc, 0x101010), 0xFFFFFFu);
}

TEST(ColorValue, PensFollowTheObjectSizeAndFillsSkipTransparent) {
  const int32_t expected[16] = {1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8, 8};
  for (int32_t code = 0; code < 16; ++code) EXPECT_EQ(GetPenForStyle(0x123456, code)->width, expected[code]);
  EXPECT_EQ(GetPenForStyle(0x2000000, 7)->colour, 0u);  // explicit black draws black

  testsupport::RecordingDevice dc;
  FillRectColor(dc, RECT{0, 0, 10, 10}, 0x1000000);
  // Bit 24 alone stops the fill, even with a colour in the low bytes. The text form differs: there
  // such a value is written as its colour. Only the third fill may reach the device.
  FillRectColor(dc, RECT{0, 0, 10, 10}, 0x10000FF);
  FillRectColor(dc, RECT{0, 0, 10, 10}, 0x0000FF);
  DrawColorEllipse(ColorEllipse{&dc, RECT{1, 2, 3, 4}, 0x00FF00});
  EXPECT_EQ(dc.Joined(),
            "FillRect (0,0,10,10) #0000FF\n"
            "SelectPen #00FF00 w1\n"
            "SelectBrush #00FF00\n"
            "Ellipse (1,2,3,4)\n");
}

TEST(ObjectColors, DefaultsIdsAndClearing) {
  CObjectColors defaults;
  defaults.SetDefaults();
  EXPECT_EQ(defaults.Get(0), 0x480FFFFu);
  EXPECT_EQ(defaults.Get(12), 0xFF6E6Eu);
  ColorValue value = 0;
  EXPECT_EQ(defaults.GetColorProperty(82, value), 0);  // 'R': gender symbol, index 4
  EXPECT_EQ(value, 0x2000000u);
  EXPECT_EQ(defaults.GetColorProperty(85, value), 0);
  EXPECT_EQ(value, 0xFFu);
  // 81 and 95 lie just outside the valid ids 82 to 94 and answer 87.
  EXPECT_EQ(defaults.GetColorProperty(81, value), 87);
  EXPECT_EQ(defaults.GetColorProperty(95, value), 87);
  for (int32_t id = 82; id <= 94; ++id) EXPECT_GE(ColorIndexFromPropertyId(id), 0) << id;

  CObjectColors own;
  own.CopyFrom(defaults);
  ASSERT_EQ(own.SetColorProperty(89, 0x00FF00), 0);
  // Entries equal to the defaults become 0, automatic, so only the changed entry stays (id 89 is
  // index 12). Later lookups take a cleared entry from the defaults, as index 5 shows below.
  own.ClearMatching(defaults);
  for (int32_t i = 0; i < kObjectColorCount; ++i) EXPECT_EQ(own.Get(i), i == 12 ? 0x00FF00u : 0u) << i;
  EXPECT_EQ(ResolveObjectColor(&own, defaults, 12), 0x00FF00u);
  EXPECT_EQ(ResolveObjectColor(&own, defaults, 5), 0xFFFFFFu);
  EXPECT_EQ(ResolveObjectColor(nullptr, defaults, 0), 0x480FFFFu);

  // With false the answer is white. With true it is entry 0, here the default because the own
  // entry was cleared. A transparent entry 0 falls back to white, whatever colour its low bytes
  // hold.
  EXPECT_EQ(ResolveBorderFill(&own, defaults, false), 0xFFFFFFu);
  EXPECT_EQ(ResolveBorderFill(&own, defaults, true), 0x480FFFFu);
  own.Set(0, 0x10000FF);
  EXPECT_EQ(ResolveBorderFill(&own, defaults, true), 0xFFFFFFu);
  EXPECT_FALSE(own.IsValid());  // nothing refers to it
}

TEST(ObjectColors, MakingColorsPrivate) {
  CObjectColors defaults;
  defaults.SetDefaults();
  // No record yet: a new one, all automatic.
  std::unique_ptr<CObjectColors> fresh = MakeColorsPrivate(nullptr, defaults);
  ASSERT_TRUE(fresh);
  for (int32_t i = 0; i < kObjectColorCount; ++i) EXPECT_EQ(fresh->Get(i), 0u);

  CObjectColors shared;
  shared.SetDefaults();
  shared.Set(3, 0x00FF00);
  CObjectColors personA, personB;  // stand-ins for the individuals referring to it
  shared.BackReferences().Add(&personA);
  EXPECT_FALSE(MakeColorsPrivate(&shared, defaults));  // only one owner: kept
  shared.BackReferences().Add(&personB);
  // With a second reference the caller receives a separate record. It keeps what differs from the
  // defaults (index 3), has the rest cleared to automatic, and starts without back references.
  std::unique_ptr<CObjectColors> own = MakeColorsPrivate(&shared, defaults);
  ASSERT_TRUE(own);
  for (int32_t i = 0; i < kObjectColorCount; ++i) EXPECT_EQ(own->Get(i), i == 3 ? 0x00FF00u : 0u) << i;
  EXPECT_EQ(own->BackReferences().GetCount(), 0);
}

TEST(ObjectColors, ArchiveHoldsTheWordAndThirteenValues) {
  CObjectColors colors;
  colors.SetDefaults();
  colors.SetWord(0x11223344);
  CObjectArchive out;
  out.SetMode(kArchiveModeWriteMemory);
  // The size is read after the mode is set, so bytes the archive already holds do not count. The
  // record itself is 4 + 13 * 4 = 56 bytes.
  const size_t header = out.GetSize();
  colors.Serialize(out);
  ASSERT_EQ(out.GetSize() - header, 56u);
  const uint8_t* data = out.GetData() + header;
  // Both numbers are stored low byte first: the word 0x11223344, then entry 0, 0x0480FFFF, with
  // its flag bits included.
  EXPECT_EQ(std::memcmp(data, "\x44\x33\x22\x11\xFF\xFF\x80\x04", 8), 0);

  // Saved and loaded whole, as the binary archive moves objects.
  CObjectArchive saver;
  ASSERT_TRUE(saver.SaveObjectToBlock(&colors, false));
  CObjectColors back;
  CObjectArchive loader;
  loader.LoadObject(saver.GetData(), saver.GetSize(), &back);
  EXPECT_EQ(back.GetWord(), 0x11223344u);
  for (int32_t i = 0; i < kObjectColorCount; ++i) EXPECT_EQ(back.Get(i), colors.Get(i));
}

}  // namespace
