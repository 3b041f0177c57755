/*
 * Checks comparison, sort keys, folding and character properties built on ICU. Comparisons take a
 * locale number, a set of flags, and two texts with lengths, where -1 means the text ends at its
 * zero. The number kUser stands for whatever locale IcuSetUserLocale was last given, which is
 * state that outlives a test, so the fixture sets it around each of its tests.
 */
#include "platform/IcuCollation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/IcuText.h"

namespace {

constexpr uint32_t kUser = 0x400;

class IcuCollationTest : public ::testing::Test {
 protected:
  // Fixed here so that the results do not depend on the locale of the machine.
  void SetUp() override { IcuSetUserLocale("en_US"); }
  void TearDown() override { IcuSetUserLocale(""); }
};

// Each flag set disregards exactly its own kind of difference.
TEST_F(IcuCollationTest, StrengthFollowsTheFlags) {
  struct Case {
    uint32_t flags;
    const char16_t* a;
    const char16_t* b;
    bool equal;
  };
  const Case cases[] = {
      {0, u"a", u"A", false},
      {0x1, u"a", u"A", true},
      {0x1, u"e", u"\u00E9", false},
      {0x2, u"e", u"\u00E9", true},
      {0x2, u"e", u"E", false},  // accents disregarded, case still counts
      {0x3, u"\u00C9", u"e", true},
      {0x0, u"a-b", u"ab", false},
      {0x4, u"a-b", u"ab", true},
      {0x4, u"a b$", u"ab", true},
      {0x4, u"ab", u"ac", false},
      {0x20000, u"\uFF21", u"A", true},
      {0, u"e\u0301", u"\u00E9", true},  // canonically equivalent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IcuCompare(kUser, c.flags, c.a, -1, c.b, -1) == 0, c.equal)
        << std::hex << c.flags << " " << std::string(c.a, c.a + 1);
  }
  EXPECT_LT(IcuCompare(kUser, 0, u"apple", -1, u"Banana", -1), 0);
  // Lengths 1 and 2 of the same text compare "a" with "ab".
  EXPECT_LT(IcuCompare(kUser, 0, u"ab", 1, u"ab", 2), 0);  // explicit lengths
  // A null text counts as an empty one.
  EXPECT_EQ(IcuCompare(kUser, 0, nullptr, -1, u"", -1), 0);
}

TEST_F(IcuCollationTest, SortKeysMatchComparisonAtEachStrength) {
  const char16_t* words[] = {u"a", u"A", u"\u00E1", u"a-b", u"ab", u"b", u"\uFF41"};
  // The last value joins 0x1, 0x2, 0x4 and 0x20000, each tried alone above, with two further bits.
  for (uint32_t flags : {0u, 0x1u, 0x3u, 0x21407u}) {
    for (const char16_t* a : words)
      for (const char16_t* b : words) {
        uint8_t ka[64], kb[64];
        int32_t na = IcuSortKey(kUser, flags, a, -1, ka, 64);
        int32_t nb = IcuSortKey(kUser, flags, b, -1, kb, 64);
        ASSERT_GT(na, 0);
        ASSERT_GT(nb, 0);
        // std::string compares its characters as unsigned bytes, which is the order sort keys are
        // made for.
        int byKey = std::string(reinterpret_cast<char*>(ka), static_cast<size_t>(na))
                        .compare(std::string(reinterpret_cast<char*>(kb), static_cast<size_t>(nb)));
        // Reduced to its sign, since compare may return any magnitude while the test expects
        // exactly -1, 0 or 1.
        byKey = byKey < 0 ? -1 : byKey > 0 ? 1 : 0;
        EXPECT_EQ(byKey, IcuCompare(kUser, flags, a, -1, b, -1)) << std::hex << flags;
      }
  }
  // Without a buffer the call returns the size the key needs.
  EXPECT_GT(IcuSortKey(kUser, 0, u"abc", -1, nullptr, 0), 1);  // measuring
}

TEST_F(IcuCollationTest, LocalesTailorTheOrder) {
  // Swedish sorts the letter a-ring after z; English does not.
  EXPECT_GT(IcuCompare(0x41D, 0, u"\u00E5", -1, u"z", -1), 0);
  EXPECT_LT(IcuCompare(0x409, 0, u"\u00E5", -1, u"z", -1), 0);
  EXPECT_STREQ(IcuLocaleName(0x41D), "sv");
  EXPECT_STREQ(IcuLocaleName(0x7F), "root");
  IcuSetUserLocale("sv");
  // The Swedish result now has to come through kUser as well; a collator kept for the earlier
  // locale would give the opposite sign.
  EXPECT_GT(IcuCompare(kUser, 0, u"\u00E5", -1, u"z", -1), 0);
}

TEST(IcuTextTest, FoldingAndProperties) {
  std::u16string out;
  // The accents go with the marks, the spaces, dash and exclamation mark with the symbols, and the
  // full-width A becomes a plain "a".
  IcuFoldText(u"\u00C9t\u00E9 \u2013 \uFF21!", -1, ICU_FOLD_MARKS | ICU_FOLD_SYMBOLS | ICU_FOLD_WIDTH | ICU_FOLD_LOWER, out);
  EXPECT_EQ(out, u"etea");
  out.clear();
  // The length of 2 covers the "a" and its combining mark, so the "b" is not read.
  IcuFoldText(u"a\u0308b", 2, ICU_FOLD_MARKS, out);
  EXPECT_EQ(out, u"a");
  EXPECT_EQ(IcuToUpper(u'\u00E9'), 0xC9u);
  // The functions take whole code points, so letters beyond 16 bits have case too.
  EXPECT_EQ(IcuToLower(0x10400), 0x10428u);
  // Left-to-right letters give 1, Hebrew and Arabic ones 2, and digits and quotes 0.
  EXPECT_EQ(IcuBidiStrength(u'a'), 1);
  EXPECT_EQ(IcuBidiStrength(0x05D0), 2);
  EXPECT_EQ(IcuBidiStrength(0x0627), 2);
  EXPECT_EQ(IcuBidiStrength(u'1'), 0);
  EXPECT_EQ(IcuBidiStrength(u'"'), 0);
  // Only the bit in question is tested, since a character can carry several.
  EXPECT_EQ(IcuCharType3(0x0301) & 0x1, 0x1);
  EXPECT_EQ(IcuCharType3(0x30A2) & 0x10, 0x10);
  EXPECT_EQ(IcuCharType3(0x4E2D) & 0x100, 0x100);
}

}  // namespace
