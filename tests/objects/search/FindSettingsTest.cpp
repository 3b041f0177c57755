// The Find dialog's settings: the recent texts kept and saved at once,
// newest first, and what is read back held to what the dialog can use.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/PackedText.h"
#include "objects/search/FindSettings.h"
#include "support/TestSupport.h"

namespace {

class FindSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    saved.CopyFrom(GetSavedSettingsBlock().findWhat);
    savedWhere = GetSavedSettingsBlock().findSearchWhere;
    savedPercent = GetSavedSettingsBlock().findFuzzyMatchPercent;
    GetSavedSettingsBlock().findWhat.Clear();
  }
  void TearDown() override {
    FlushSettings();
    SavedSettingsBlock& block = GetSavedSettingsBlock();
    block.findWhat.CopyFrom(saved);
    block.findSearchWhere = savedWhere;
    block.findFuzzyMatchPercent = savedPercent;
  }
  testsupport::TempDir dir;
  TextBuffer saved;
  uint32_t savedWhere = 0, savedPercent = 0;
};

TEST_F(FindSettingsTest, TheDefaultsAreThoseOfAFirstStart) {
  const SavedSettingsBlock fresh;
  EXPECT_EQ(fresh.findSearchWhere, 255u);
  EXPECT_EQ(fresh.findFuzzyMatchPercent, 70u);
}

TEST_F(FindSettingsTest, RecentTextsAreKeptNewestFirstAndSavedAtOnce) {
  for (int i = 0; i < 25; ++i) ASSERT_EQ(RememberFindText(u"text " + std::u16string(1, char16_t(u'a' + i))), 0u);
  EXPECT_EQ(RememberFindText(u""), 0u);  // nothing
  ASSERT_EQ(RememberFindText(u"text k"), 0u);  // again: to the front
  const FindSettings settings = LoadFindSettings();
  ASSERT_EQ(settings.recent.size(), 20u);
  EXPECT_EQ(settings.recent[0], u"text k");
  EXPECT_EQ(settings.recent[1], u"text y");
  EXPECT_EQ(std::count(settings.recent.begin(), settings.recent.end(), u"text k"), 1);
  // The settings file holds them already.
  TextBuffer stored;
  ASSERT_TRUE(LoadItemsFromProfile(stored, "Find.What"));
  EXPECT_EQ(CountItems(stored), 20);
}

TEST_F(FindSettingsTest, WhatIsReadBackIsHeldToWhatTheDialogUses) {
  // A damaged file: an endless text (with a character outside the basic
  // plane where the cut falls) and more than 20 entries.
  std::u16string huge(999, u'x');
  huge += u"\U0001D400";
  huge += std::u16string(5000, u'y');
  TextBuffer& list = GetSavedSettingsBlock().findWhat;
  for (int i = 0; i < 30; ++i) AppendPackedTextItem(list, "short");
  TextBuffer packed;
  SetPackedFromWide(packed, huge.c_str());
  SetItem(list, 0, GetPacked(packed));
  GetSavedSettingsBlock().findFuzzyMatchPercent = 250;
  const FindSettings settings = LoadFindSettings();
  ASSERT_EQ(settings.recent.size(), 20u);
  EXPECT_EQ(settings.recent[0], std::u16string(999, u'x').append(u"\U0001D400"));
  EXPECT_EQ(settings.fuzzyPercent, 100);
  // Stored and read: the percentage as the dialog reads it.
  StoreFindOptions(0x200001, -5);
  EXPECT_EQ(LoadFindSettings().fuzzyPercent, 100);
  EXPECT_EQ(LoadFindSettings().searchWhere, 0x200001u);
  StoreFindOptions(3, 42);
  EXPECT_EQ(LoadFindSettings().fuzzyPercent, 42);
  EXPECT_EQ(ClampFuzzyPercent(0), 0);
  EXPECT_EQ(ClampFuzzyPercent(100), 100);
  EXPECT_EQ(ClampFuzzyPercent(101), 100);
}

}  // namespace
