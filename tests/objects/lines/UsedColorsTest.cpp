// Used colours: the statistics, collecting a document of every kind that
// carries colours against a count kept by the test, the shared list (the
// swatches left out, the 33rd colour dropped, no rebuild for the same
// document) and the individual's colour sets.

#include "objects/lines/UsedColors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

std::string ColourText(ColorValue c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return text;
}

// A colour of a small set (so that colours repeat), never a swatch.
ColorValue SampleColour(int n) { return static_cast<ColorValue>(0x102030 + (n % 45) * 0x010203); }

class UsedColorsDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDocumentModel();
    ResetUsedColors();
  }
  void TearDown() override { ResetUsedColors(); }
};

}  // namespace

TEST(UsedColorStats, CountsByTheColourBitsAndSkipsNoColour) {
  CUsedColorStats stats;
  EXPECT_EQ(stats.AddColorUse(0), 0);
  EXPECT_EQ(stats.AddColorUse(kColorTransparent), 0);
  EXPECT_EQ(stats.GetUseCount(0), 0);
  EXPECT_EQ(stats.AddColorUse(kColorExplicitBlack), 1);
  // Flag bits above 24 do not make another colour.
  EXPECT_EQ(stats.AddColorUse(0x4000000), 2);
  EXPECT_EQ(stats.AddColorUse(0x480FFFF), 1);
  EXPECT_EQ(stats.AddColorUse(0x80FFFF), 2);
  const ColorValue several[] = {0x123456, 0x123456, 0x123456, 0, kColorTransparent};
  stats.AddColorUses(several, 5);
  stats.AddColorUses(nullptr, 3);
  EXPECT_EQ(stats.GetUseCount(0x123456), 3);

  std::vector<ColorValue> list;
  stats.BuildUsedColorList(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], 0x123456u);
  // The first value seen stands for its colour.
  EXPECT_TRUE((list[1] == kColorExplicitBlack && list[2] == 0x480FFFF) ||
              (list[1] == 0x480FFFF && list[2] == kColorExplicitBlack));

  const ColorValue cleared[] = {0x123456, 0xABCDEF};
  stats.ClearColorUses(cleared, 2);
  stats.ClearColorUse(0);
  EXPECT_EQ(stats.GetUseCount(0x123456), 0);
  stats.BuildUsedColorList(list);
  EXPECT_EQ(list.size(), 2u);
  // A cleared colour counts again from 0.
  EXPECT_EQ(stats.AddColorUse(0x123456), 1);
}

TEST_F(UsedColorsDoc, CollectsEveryKindAgainstAnIndependentCount) {
  CGlobal doc;
  std::map<uint32_t, int> expected;
  auto expect = [&](ColorValue c) {
    if (c != 0 && c != kColorTransparent) ++expected[c & 0xFFFFFF];
  };
  for (int i = 0; i < kObjectColorCount; ++i) expect(doc.Colors().Get(i));

  // 2,500 of each kind: individuals with their own records, families,
  // pedigree links, labels, shapes and social relationships.
  int n = 0;
  for (int i = 0; i < 2500; ++i) {
    auto* person = new CIndividual;
    doc.AddToLists(person);
    if (i % 2 == 0) {
      CObjectColors* record = doc.NewColorRecord();
      record->Set(i % kObjectColorCount, SampleColour(n));
      record->Set((i + 5) % kObjectColorCount, kColorTransparent);
      expect(SampleColour(n++));
      person->SetColors(record);
    }
    auto* family = new CFamily;
    doc.AddToLists(family);
    const ColorValue line = SampleColour(n++), label = SampleColour(n++);
    doc.SetPropertyFromText(*family, Props::Family::kDisplayColor, ColourText(line).c_str());
    doc.SetPropertyFromText(*family, Props::Family::kDisplayColorLabel, ColourText(label).c_str());
    expect(family->GetLineColor());
    expect(family->GetLabelColor());
    expect(family->GetLabelFill());
    EXPECT_EQ(family->GetLineColor() & 0xFFFFFF, line);

    auto* link = new CPedigreeLink;
    doc.AddToLists(link);
    link->SetColor(i % 3 ? SampleColour(n++) : 0);
    expect(link->GetColor());

    auto* box = new CLabel;
    doc.AddToLists(box);
    doc.SetPropertyFromText(*box, Props::TextBox::kDisplayColorFill, ColourText(SampleColour(n++)).c_str());
    expect(box->GetTextColor());
    expect(box->GetFillColor());
    expect(box->GetBorderColor());

    auto* shape = new CShape;
    doc.AddToLists(shape);
    shape->SetLineColor(SampleColour(n++));
    expect(shape->GetLineColor());
    expect(shape->GetFillColor());

    auto* social = new CSocialRelationship;
    doc.AddToLists(social);
    doc.SetPropertyFromText(*social, Props::SocialRelationship::kDisplayColorLine, ColourText(SampleColour(n++)).c_str());
    expect(social->GetLineColor());
  }
  ASSERT_GE(doc.DrawnObjects().GetCount(), 15000);

  CUsedColorStats stats;
  doc.CollectUsedColors(stats);
  std::vector<ColorValue> list;
  stats.BuildUsedColorList(list);
  ASSERT_EQ(list.size(), expected.size());
  for (const auto& [bits, count] : expected)
    EXPECT_EQ(stats.GetUseCount(bits ? bits : kColorExplicitBlack), count) << std::hex << bits;
  for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(stats.GetUseCount(list[i - 1]), stats.GetUseCount(list[i]));
}

TEST_F(UsedColorsDoc, SharedListLeavesOutSwatchesAndTheThirtyThirdColour) {
  CGlobal doc;
  // The defaults hold only black, white and red-ish swatch colours plus
  // the border's two; make them swatches so that nothing is listed.
  for (int i = 0; i < kObjectColorCount; ++i) doc.Colors().Set(i, i % 2 ? 0xFFFFFF : kColorExplicitBlack);
  EXPECT_TRUE(RefreshUsedColors(&doc));
  EXPECT_TRUE(GetUsedColorList().empty());

  // 33 colours used 33, 32, ..., 1 times.
  for (int c = 0; c < 33; ++c) {
    for (int k = 0; k < 33 - c; ++k) {
      auto* shape = new CShape;
      doc.AddToLists(shape);
      shape->SetLineColor(static_cast<ColorValue>(0x010101 * (c + 1) + 0x400000));
      shape->SetFillColor(kColorTransparent);
    }
  }
  // Same document: nothing changes until the list is reset.
  EXPECT_FALSE(RefreshUsedColors(&doc));
  EXPECT_TRUE(GetUsedColorList().empty());
  ResetUsedColors();
  EXPECT_TRUE(RefreshUsedColors(&doc));
  const std::vector<ColorValue>& list = GetUsedColorList();
  ASSERT_EQ(list.size(), 32u);
  for (int c = 0; c < 32; ++c) EXPECT_EQ(list[static_cast<size_t>(c)], 0x010101u * (c + 1) + 0x400000) << c;

  // Picked colours join once (not a swatch, not twice), up to 40.
  AppendUsedColor(0xFF);
  AppendUsedColor(list[3]);
  AppendUsedColor(0);
  EXPECT_EQ(GetUsedColorList().size(), 32u);
  for (int k = 0; k < 10; ++k) AppendUsedColor(static_cast<ColorValue>(0x0A0B00 + k));
  ASSERT_EQ(GetUsedColorList().size(), 40u);
  EXPECT_EQ(GetUsedColorList().back(), 0x0A0B09u);

  // Another document rebuilds; null empties.
  CGlobal other;
  EXPECT_TRUE(RefreshUsedColors(&other));
  EXPECT_TRUE(RefreshUsedColors(nullptr));
  EXPECT_TRUE(GetUsedColorList().empty());
}

TEST_F(UsedColorsDoc, ColourSummaryAndUniformQuadrants) {
  CGlobal doc;
  CObjectColors defaults;
  defaults.SetDefaults();
  auto* person = new CIndividual;
  doc.AddToLists(person);

  ColorSummary summary;
  GetColorSummary(*person, defaults, summary);
  for (ColorValue v : summary.values) EXPECT_EQ(v, 0u);
  EXPECT_FALSE(IsUniformQuadrantFill(*person, defaults));

  // Quadrants only for their mask bits, resolved through the defaults.
  person->SetFillMask(0b0101);
  GetColorSummary(*person, defaults, summary);
  EXPECT_EQ(summary.values[kColorSlotQuadrantFirst], 0xFFu);
  EXPECT_EQ(summary.values[kColorSlotQuadrantFirst + 1], 0u);
  EXPECT_EQ(summary.values[kColorSlotQuadrantFirst + 2], 0xFFu);

  // The border with its bit, unless a transparent fill equals the outline.
  person->SetDisplayA(static_cast<uint8_t>(person->GetDisplayA() | kIndBorder));
  GetColorSummary(*person, defaults, summary);
  EXPECT_EQ(summary.values[kColorSlotBorderFill], 0x480FFFFu);
  EXPECT_EQ(summary.values[kColorSlotBorderOutline], 0xFF6E6Eu);
  person->SetColors(doc.NewColorRecord());
  person->GetColors()->Set(kColorSlotBorderFill, kColorTransparent);
  person->GetColors()->Set(kColorSlotBorderOutline, kColorTransparent);
  GetColorSummary(*person, defaults, summary);
  EXPECT_EQ(summary.values[kColorSlotBorderFill], 0u);
  EXPECT_EQ(summary.values[kColorSlotBorderOutline], 0u);

  // The own record's symbol and fill colours, and person byte D bits 6-7.
  person->GetColors()->Set(kColorSlotGenderSymbol, 0x123456);
  person->SetPersonByteD(static_cast<uint8_t>(kPersonLineH | kPersonManToWoman));
  GetColorSummary(*person, defaults, summary);
  EXPECT_EQ(summary.values[kColorSlotGenderSymbol], 0x123456u);
  EXPECT_EQ(summary.word, static_cast<uint32_t>(kPersonLineH));

  // All four bits in one colour; a single differing quarter breaks it.
  person->SetFillMask(15);
  EXPECT_TRUE(IsUniformQuadrantFill(*person, defaults));
  person->GetColors()->Set(kColorSlotQuadrantFirst + 3, 0xFF00);
  EXPECT_FALSE(IsUniformQuadrantFill(*person, defaults));

  // Another person takes the look: record made, quadrant bits and border.
  auto* copy = new CIndividual;
  doc.AddToLists(copy);
  ColorSummary given;
  given.values[kColorSlotQuadrantFirst + 1] = 0xFF00;
  given.values[kColorSlotBorderFill] = 0xFFFF;
  given.word = kPersonLineV;
  ASSERT_TRUE(SetColorSummary(*copy, given));
  ASSERT_NE(copy->GetColors(), nullptr);
  EXPECT_EQ(copy->GetFillMask(), 0b0010);
  EXPECT_TRUE(copy->GetDisplayA() & kIndBorder);
  EXPECT_EQ(copy->GetPersonByteD() & 0xC0, kPersonLineV);
  EXPECT_EQ(copy->GetColors()->Get(kColorSlotQuadrantFirst + 1), 0xFF00u);

  // Outside a document no record can be made.
  CIndividual loose;
  EXPECT_FALSE(SetColorSummary(loose, given));
}

TEST_F(UsedColorsDoc, ColourSetRoundTrip) {
  CGlobal doc;
  auto* a = new CIndividual;
  auto* b = new CIndividual;
  doc.AddToLists(a);
  doc.AddToLists(b);
  a->SetColors(doc.NewColorRecord());
  a->GetColors()->Set(2, 0x445566);
  a->SetFillMask(9);
  a->SetPersonByteD(static_cast<uint8_t>(kPersonLineH | kPersonLineV | 3));
  a->SetDisplayA(static_cast<uint8_t>(a->GetDisplayA() | kIndBorder));
  IndividualColorSet set;
  GetColorSet(*a, set);
  EXPECT_EQ(set.record, a->GetColors());
  EXPECT_EQ(set.values[2], 0x445566u);
  EXPECT_EQ(set.personD, kPersonLineH | kPersonLineV);

  b->SetPersonByteD(2);
  SetColorSet(*b, set);
  EXPECT_EQ(b->GetColors(), a->GetColors());
  EXPECT_EQ(b->GetFillMask(), 9);
  EXPECT_EQ(b->GetPersonByteD(), kPersonLineH | kPersonLineV | 2);
  EXPECT_TRUE(b->GetDisplayA() & kIndBorder);

  IndividualColorSet none;
  SetColorSet(*b, none);
  EXPECT_EQ(b->GetColors(), nullptr);
  EXPECT_FALSE(b->GetDisplayA() & kIndBorder);
  EXPECT_EQ(b->GetPersonByteD(), 2);
}
