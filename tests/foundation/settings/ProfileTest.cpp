/*
 * Values are written to a temporary settings folder and read back through typed functions for
 * binary data, numbers, texts and table columns. Setting the same folder again between writing and
 * reading stands for a restart of the program. A read that finds nothing usable returns the
 * caller's default or leaves the caller's buffer alone.
 */
#include "foundation/settings/Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/TextBuffer.h"
#include "support/TestSupport.h"

namespace {

class ProfileValues : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
  }
  // Flushing here comes before the fixture's temporary folder is destroyed, while its path still
  // exists.
  void TearDown() override { FlushSettings(); }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(ProfileValues, CustomColorsAreReadOnlyWhenTheyHaveExactlyTheirSize) {
  uint8_t colours[kCustomColorsSize];
  // The fill value shows whether a failed read has touched the buffer.
  std::memset(colours, 0x5A, sizeof colours);
  EXPECT_FALSE(GetProfileBinary(kProfileSettings, kProfileCustomColors, colours, kCustomColorsSize));
  EXPECT_EQ(colours[0], 0x5A);

  uint8_t mine[kCustomColorsSize];
  for (uint32_t i = 0; i < kCustomColorsSize; ++i) mine[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteProfileBinary(kProfileSettings, kProfileCustomColors, mine, kCustomColorsSize));
  SetSettingsFolder(dir.path() + "/user");  // a new start
  ASSERT_TRUE(GetProfileBinary(kProfileSettings, kProfileCustomColors, colours, kCustomColorsSize));
  EXPECT_EQ(std::memcmp(colours, mine, sizeof mine), 0);

  // Only 60 bytes are stored now. A shorter value is refused whole, so neither the first byte nor
  // byte 63 changes.
  ASSERT_TRUE(WriteProfileBinary(kProfileSettings, kProfileCustomColors, mine, 60));
  std::memset(colours, 0x5A, sizeof colours);
  EXPECT_FALSE(GetProfileBinary(kProfileSettings, kProfileCustomColors, colours, kCustomColorsSize));
  EXPECT_EQ(colours[0], 0x5A);
  EXPECT_EQ(colours[63], 0x5A);
}

TEST_F(ProfileValues, ProfileNumbersAndTexts) {
  EXPECT_EQ(GetProfileInt("Print", "Orientation", 7), 7);
  EXPECT_EQ(GetProfileString("Print", "Printer", u"none"), u"none");
  ASSERT_TRUE(WriteProfileInt("Print", "Orientation", -2));
  ASSERT_TRUE(WriteProfileString("Print", "Printer", u"Laser \u00E9"));
  SetSettingsFolder(dir.path() + "/user");
  EXPECT_EQ(GetProfileInt("Print", "Orientation", 7), -2);
  EXPECT_EQ(GetProfileString("Print", "Printer", u"none"), u"Laser \u00E9");
  // The stored printer name makes the number read fall back to its default, 3.
  EXPECT_EQ(GetProfileInt("Print", "Printer", 3), 3);  // a text is not a number
}

TEST_F(ProfileValues, TableLayoutColumnsAreKeptUnderTheirCollectionName) {
  ASSERT_EQ(WriteTableLayoutColumns("Individuals", "abc", 3), 0u);
  TextBuffer out;
  // Reading by path shows where the columns land: the collection name is appended to "Columns."
  // and becomes part of the value's name.
  ASSERT_TRUE(RegReadPathValue("TableLayout\\Columns.Individuals", out));
  EXPECT_EQ(std::string(out.GetChars(), static_cast<size_t>(out.GetLength())), "abc");
  ASSERT_TRUE(ReadTableLayoutColumns("Individuals", out));
  EXPECT_EQ(out.GetLength(), 3);
  EXPECT_FALSE(ReadTableLayoutColumns("Families", out));
  // A name that would reach another key, or none at all, is refused.
  for (const char* bad : {"", "..\\Settings", "a\nb"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(WriteTableLayoutColumns(bad, "x", 1), 87u);
    EXPECT_FALSE(ReadTableLayoutColumns(bad, out));
  }
  EXPECT_EQ(WriteTableLayoutColumns(nullptr, "x", 1), 87u);
}
