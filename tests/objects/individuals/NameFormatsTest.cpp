// The name formatter: what an empty part takes with it, marks, initials,
// codes, and the presets by index and as the lists offer them.
#include "objects/individuals/NameFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>

namespace {

NameParts NamePartsOf(std::initializer_list<std::pair<int32_t, const char*>> given) {
  NameParts parts;
  for (const auto& [item, text] : given) parts[static_cast<size_t>(item)] = text;
  return parts;
}

}  // namespace

TEST(NameFormatRule, PartsSeparatorsMarksAndCodes) {
  const NameParts none;
  const NameParts all = NamePartsOf({{kNameItemFirst, "Anna"}, {kNameItemMiddle, "Maria"}, {kNameItemLast, "Berg"},
                                     {kNameItemLast2, "Lind"}, {kNameItemNick, "Ann"}, {kNameItemAlternative, "Alt"},
                                     {kNameItemTitle, "Dr."}, {kNameItemSuffix, "Jr."}, {kNameItemSpare, "Spare"}});
  const NameParts firstLast = NamePartsOf({{kNameItemFirst, "Anna"}, {kNameItemLast, "Berg"}});
  const NameParts firstNickLast = NamePartsOf({{kNameItemFirst, "Anna"}, {kNameItemNick, "Ann"}, {kNameItemLast, "Berg"}});
  const NameParts firstOnly = NamePartsOf({{kNameItemFirst, "Anna"}});
  const NameParts lastOnly = NamePartsOf({{kNameItemLast, "Berg"}});
  const NameParts last2Only = NamePartsOf({{kNameItemLast2, "Lind"}});
  const NameParts nickLast2 = NamePartsOf({{kNameItemNick, "Ann"}, {kNameItemLast2, "Lind"}});
  const NameParts accented = NamePartsOf({{kNameItemFirst, "\xC3\x89mile"}, {kNameItemMiddle, "E\xCC\x81lise"}});  // É, E + U+0301
  // U+1D49C MATHEMATICAL SCRIPT CAPITAL A: a surrogate pair in UTF-16.
  const NameParts astral = NamePartsOf({{kNameItemFirst, "\xF0\x9D\x92\x9C" "da"}, {kNameItemLast, "Berg"}});
  const NameParts lastAndSpare = NamePartsOf({{kNameItemLast, "Berg"}, {kNameItemLast2, "Lind"}, {kNameItemSpare, "Spare"}});
  const NameParts lastAndLast2 = NamePartsOf({{kNameItemLast, "Berg"}, {kNameItemLast2, "Lind"}});

  constexpr int32_t kByText = -1000;
  const char* const preset37 = "%T %F (%N) %M %L (%L2) %S";
  const struct {
    const char* templ;  // used when index is kByText
    int32_t index;
    const NameParts* parts;
    const char* expected;
  } cases[] = {
      // Nothing given: every separator and mark goes.
      {preset37, kByText, &none, ""},
      {nullptr, 106, &none, ""},
      {"(%F) \x03*", kByText, &none, "*"},  // only the always-written character
      // Separators and brackets around empty parts.
      {preset37, kByText, &firstLast, "Anna Berg"},
      {preset37, kByText, &firstNickLast, "Anna (Ann) Berg"},
      {preset37, kByText, &all, "Dr. Anna (Ann) Maria Berg (Lind) Jr."},
      {"%L, %F", kByText, &firstOnly, "Anna"},
      {"%L, %F", kByText, &lastOnly, "Berg"},
      {"%L (%L2), %F %M", kByText, &firstLast, "Berg, Anna"},
      {"%L (%L2), %F %M", kByText, &last2Only, "(Lind)"},
      {"%F %L2 o.s. %L", kByText, &lastOnly, "Berg"},
      {"%F %L2 o.s. %L", kByText, &lastAndLast2, "Lind o.s. Berg"},
      {"[%N] <%L2>", kByText, &nickLast2, "[Ann] <Lind>"},
      {"[%N] <%L2>", kByText, &last2Only, "<Lind>"},
      // Typographic quotes are marks too; so are the braces of a preset.
      {nullptr, 15, &lastOnly, "Berg"},
      {nullptr, 15, &lastAndLast2, "Berg \xE2\x80\x9CLind\xE2\x80\x9D"},
      {nullptr, 15, &last2Only, "\xE2\x80\x9CLind\xE2\x80\x9D"},
      {"\xC2\xAB%N\xC2\xBB \xE2\x80\x98%L\xE2\x80\x99 \xE2\x80\xB9%L2\xE2\x80\xBA", kByText, &nickLast2,
       "\xC2\xAB" "Ann\xC2\xBB \xE2\x80\xB9Lind\xE2\x80\xBA"},
      {nullptr, 99, &firstLast, "Anna Berg"},
      {nullptr, 99, &all, "Dr. Anna \xE2\x80\x9C" "Ann\xE2\x80\x9D Berg (Lind) {=Jr.} Alt"},
      // Control characters: the next character only before, only after, always.
      {"\x01*%F\x02!%L\x03-", kByText, &firstLast, "*Anna!Berg-"},
      {"%M\x02!%L\x01?", kByText, &lastOnly, "Berg"},  // no middle name before, no part after
      {"%F\x02!", kByText, &firstOnly, "Anna!"},
      {"\x01*%F\x02!", kByText, &none, ""},
      {"%F\x03", kByText, &firstOnly, "Anna"},  // nothing after the control character
      // Initials: the first character with its accent, a surrogate pair whole.
      {"%F. %M.", kByText, &accented, "\xC3\x89. E\xCC\x81."},
      {nullptr, 2, &astral, "\xF0\x9D\x92\x9C."},
      {nullptr, 7, &astral, "\xF0\x9D\x92\x9C. Berg"},
      {nullptr, 2, &lastOnly, ""},
      {"%L, %F.", kByText, &lastOnly, "Berg"},
      // "%%" and other characters after "%" are text of their own.
      {"%F%%%L", kByText, &firstLast, "Anna%Berg"},
      {"%F%%%L", kByText, &firstOnly, "Anna"},
      {"%F %x %L", kByText, &firstLast, "Anna x Berg"},
      {"%F%", kByText, &firstOnly, "Anna"},
      {"%%", kByText, &none, ""},
      // %L, %L2 and %LP read three parts.
      {"%L/%L2/%LP", kByText, &lastAndSpare, "Berg/Lind/Spare"},
      {"%LP %L2 %L", kByText, &lastAndSpare, "Spare Lind Berg"},
      {"%L2%L", kByText, &lastAndLast2, "LindBerg"},
      {"%LP (%L)", kByText, &lastOnly, "(Berg)"},
      {"%L %LP", kByText, &lastAndLast2, "Berg"},
      {"%LX%L2", kByText, &lastAndLast2, "BergXLind"},
      // Index 0 (custom), 107 and beyond format with preset 37.
      {nullptr, 0, &all, "Dr. Anna (Ann) Maria Berg (Lind) Jr."},
      {nullptr, 107, &firstNickLast, "Anna (Ann) Berg"},
      {nullptr, -5, &firstLast, "Anna Berg"},
      {nullptr, 255, &all, "Dr. Anna (Ann) Maria Berg (Lind) Jr."},
  };
  std::string out = "left over";
  for (const auto& c : cases) {
    if (c.index == kByText) {
      FormatPersonName(*c.parts, out, std::string_view(c.templ));
      EXPECT_EQ(out, c.expected) << "template \"" << c.templ << "\"";
    } else {
      FormatPersonName(*c.parts, out, c.index);
      EXPECT_EQ(out, c.expected) << "index " << c.index;
    }
  }
}

TEST(NameFormatRule, PresetsLookupAndPreviewOrder) {
  EXPECT_STREQ(GetNameFormatString(0), "Custom");
  EXPECT_STREQ(GetNameFormatString(37), "%T %F (%N) %M %L (%L2) %S");
  EXPECT_EQ(GetNameFormatString(-1), nullptr);
  EXPECT_EQ(GetNameFormatString(107), nullptr);
  // Every text is found as itself (so no two presets are equal), case and all.
  for (int32_t i = 0; i < kNameFormatCount; ++i) EXPECT_EQ(FindNameFormat(GetNameFormatString(i)), i);
  EXPECT_EQ(FindNameFormat("%l, %f"), -1);
  EXPECT_EQ(FindNameFormat("%L, %F "), -1);
  EXPECT_EQ(FindNameFormat(""), -1);
  EXPECT_EQ(FindNameFormat("%N %L \xE2\x80\x9C%L2\xE2\x80\x9D"), 15);

  // The order offers each preset once.
  const auto& order = NameFormatPreviewOrder();
  std::set<int32_t> seen(order.begin(), order.end());
  EXPECT_EQ(seen.size(), 106u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 106);
  const std::vector<int32_t> head(order.begin(), order.begin() + 12);
  EXPECT_EQ(head, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 104, 7, 8, 105, 88, 9}));
  EXPECT_EQ(order.back(), 93);
}

TEST(NameFormatRule, PreviewsOfferEachTextOnceUnderTheFirstIndex) {
  // The samples give every preset a text of its own, in the preview order.
  const std::vector<NameFormatPreview> samples = NameFormatPreviews(NameFormatSampleParts());
  ASSERT_EQ(samples.size(), 106u);
  EXPECT_EQ(samples[0].index, 1);
  EXPECT_EQ(samples[0].text, "First");
  EXPECT_EQ(samples[6].index, 104);
  EXPECT_EQ(samples[6].text, "First Last2");
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(samples[i].index, NameFormatPreviewOrder()[i]);

  // A person with a first and a last name only: many presets agree.
  const NameParts firstLast = NamePartsOf({{kNameItemFirst, "Anna"}, {kNameItemLast, "Berg"}});
  const std::vector<NameFormatPreview> previews = NameFormatPreviews(firstLast);
  std::map<std::string, int32_t> firstIndexOf;
  for (uint8_t index : NameFormatPreviewOrder()) {
    const std::string text = FormatPersonName(firstLast, index);
    if (!text.empty()) firstIndexOf.emplace(text, index);
  }
  ASSERT_EQ(previews.size(), firstIndexOf.size());
  std::set<std::string> texts;
  for (const NameFormatPreview& p : previews) {
    EXPECT_TRUE(texts.insert(p.text).second) << p.text;
    EXPECT_EQ(p.index, firstIndexOf[p.text]) << p.text;
  }
  // "%F %L" (6) comes before "%F %M %L" (106); "%F" (1) before "%F %M" (3).
  EXPECT_EQ(firstIndexOf["Anna Berg"], 6);
  EXPECT_EQ(firstIndexOf["Anna"], 1);
  EXPECT_EQ(previews[0].index, 1);

  // Only a nick name: the presets without one make nothing and are left out.
  const std::vector<NameFormatPreview> nickOnly = NameFormatPreviews(NamePartsOf({{kNameItemNick, "Ann"}}));
  ASSERT_FALSE(nickOnly.empty());
  EXPECT_EQ(nickOnly[0].index, 11);
  for (const NameFormatPreview& p : nickOnly) EXPECT_FALSE(p.text.empty());
}
