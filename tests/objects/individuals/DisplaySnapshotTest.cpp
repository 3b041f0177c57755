// The display snapshot of an individual (what a Display page restores from)
// and the colour record's property table: each colour property reads and
// writes its own slot of the record.

#include "objects/individuals/DisplaySnapshot.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/base/RuntimeObject.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"

namespace {

// Fills a person with distinct values, snapshots it, changes the person and its colour record,
// then restores one masked group of bits at a time. The snapshot has to stay as taken throughout,
// because every later expectation is computed from it.
TEST(DisplaySnapshot, HoldsWhatTheIndividualShowedAndRestoresOnlyTheMaskedBits) {
  CIndividual person;
  person.SetNamePart(kNameItemFirst, "Ann");
  person.SetDisplayLines(5);
  person.SetDisplayB(kIndAgeHidden | kIndCrossHidden);
  person.SetMedicalSymbol(3);
  person.SetFillMask(0x5);
  person.SetPersonByteD(kPersonLineH);
  person.SetCustomDisplayName("Annie");
  // A local record declared after the person, so it is destroyed first. That is why the test takes
  // it off the person again at the end.
  CObjectColors record;
  record.Set(4, 0x00AA00);
  person.SetColors(&record);

  CDisplaySnapshot* snapshot = TakeDisplaySnapshot(person);
  ASSERT_NE(snapshot, nullptr);
  // (the individual's GetChildren names its relatives)
  EXPECT_EQ(static_cast<const COwnerObject&>(person).GetChildren().GetFirst(), snapshot)
      << "first among the owned objects";
  EXPECT_EQ(TakeDisplaySnapshot(person), snapshot) << "one that exists is kept";
  EXPECT_EQ(snapshot->GetColor(4), 0x00AA00u);
  EXPECT_EQ(snapshot->GetDisplayLines(), 5);
  EXPECT_EQ(snapshot->GetMedicalSymbol(), 3);
  // Both halves of the symbol byte at once: fill mask 0x5 in the high four bits and medical symbol
  // 3 in the low ones give 0x53.
  EXPECT_EQ(snapshot->Bits(DisplayBits::kSymbol), 0x53);
  // Only a custom display name was set above, no format, yet the snapshot must hold the custom
  // format.
  EXPECT_EQ(snapshot->GetDisplayNameFormat(), kNameFormatCustom);
  EXPECT_EQ(snapshot->GetCustomDisplayName(), "Annie");
  EXPECT_EQ(snapshot->GetCustomFullName(), "") << "the full name follows a preset";

  // The record changes after the snapshot: the snapshot keeps its copy.
  record.Set(4, 0x0000FF);
  EXPECT_EQ(snapshot->GetColor(4), 0x00AA00u);

  struct Case {
    DisplayBits which;
    uint8_t mask;
  };
  // The symbol byte comes twice, once per half: 0x40 is one bit of the fill mask, 0x07 the medical
  // symbol. The person's line bits are restored as a pair of which only the horizontal one was
  // set, so one must come back set and the other clear.
  const Case cases[] = {{DisplayBits::kDisplayB, kIndAgeHidden},
                        {DisplayBits::kDisplayA, kIndTopHidden},
                        {DisplayBits::kSymbol, 0x40},
                        {DisplayBits::kSymbol, 0x07},
                        {DisplayBits::kPersonD, kPersonLineH | kPersonLineV},
                        {DisplayBits::kDisplayA, kIndOneLine}};
  for (const Case& c : cases) {
    // A mask is below 1000, so the number in a failure message shows both the byte and the mask.
    SCOPED_TRACE(static_cast<int>(c.which) * 1000 + c.mask);
    // Every bit the other way, then only the masked ones given back.
    SetDisplayBits(person, c.which, 0xFF, true);
    // Clearing the snapshot's bits from a full byte leaves the opposite of each. The medical
    // symbol 3 (011) becomes 4 (100), so a restore that did nothing would be noticed.
    SetDisplayBits(person, c.which, snapshot->Bits(c.which), false);
    const uint8_t flipped = GetDisplayBits(person, c.which);
    RestoreDisplayBits(person, *snapshot, c.which, c.mask);
    const uint8_t now = GetDisplayBits(person, c.which);
    EXPECT_EQ(now & c.mask, snapshot->Bits(c.which) & c.mask);
    EXPECT_EQ(now & ~c.mask & 0xFF, flipped & ~c.mask & 0xFF) << "the other bits stay";
  }
  // The symbol byte keeps medical symbol and fill mask apart.
  SetDisplayBits(person, DisplayBits::kSymbol, 0xF7, false);
  EXPECT_EQ(person.GetMedicalSymbol(), 0);
  EXPECT_EQ(person.GetFillMask(), 0);
  // Starting from zero, 0x84 splits into fill mask 8 and medical symbol 4.
  SetDisplayBits(person, DisplayBits::kSymbol, 0x84, true);
  EXPECT_EQ(person.GetMedicalSymbol(), 4);
  EXPECT_EQ(person.GetFillMask(), 8);

  // Adopted directly, since TakeDisplaySnapshot would hand back the existing one. Deleting must
  // then count two, and the snapshot pointer above may not be used afterwards.
  person.AdoptChild(new CDisplaySnapshot(person));
  EXPECT_EQ(DeleteDisplaySnapshots(person), 2) << "every one of them";
  EXPECT_EQ(FindDisplaySnapshot(person), nullptr);
  EXPECT_EQ(DeleteDisplaySnapshots(person), 0);
  person.SetColors(nullptr);
}

TEST(DisplaySnapshot, WithoutARecordAllColoursAreAutomatic) {
  CIndividual person;
  const CDisplaySnapshot snapshot(person);
  for (int32_t slot = 0; slot < kObjectColorCount; ++slot) EXPECT_EQ(snapshot.GetColor(slot), 0u) << slot;
  EXPECT_EQ(snapshot.GetTypeCode(), kTypeDisplaySnapshot);
  // Pins the number itself, as the line above would still pass if the constant changed.
  EXPECT_EQ(kTypeDisplaySnapshot, 281);
}

TEST(DisplayColorRecord, EachColourPropertyHasItsOwnSlot) {
  struct Row {
    int32_t property;
    const char* name;
    int32_t slot;
  };
  // Properties 82 to 94 cover slots 0 to 12 once each but not in order (82 is slot 4, 90 is slot
  // 0), so no fixed offset can replace the mapping.
  const Row rows[] = {{82, "Display.Colors.Gender.Symbol", 4},
                      {83, "Display.Colors.Gender.Text", 3},
                      {84, "Display.Colors.Gender.Fill", 7},
                      {85, "Display.Colors.Gender.Fill.Top.Left", 8},
                      {86, "Display.Colors.Gender.Fill.Top.Right", 9},
                      {87, "Display.Colors.Gender.Fill.Bottom.Left", 10},
                      {88, "Display.Colors.Gender.Fill.Bottom.Right", 11},
                      {89, "Display.Colors.Border.Outline", 12},
                      {90, "Display.Colors.Border.Fill", 0},
                      {91, "Display.Colors.Label.Top", 1},
                      {92, "Display.Colors.Label.Bottom", 2},
                      {93, "Display.Colors.Label.Fill.Top", 5},
                      {94, "Display.Colors.Label.Fill.Bottom", 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    EXPECT_EQ(ColorIndexFromPropertyId(row.property), row.slot);
    EXPECT_STREQ(kColorSlots[static_cast<size_t>(row.slot)].name, row.name);
    // A fresh record for each row, so a colour left by an earlier row cannot hide a write to the
    // wrong slot.
    CObjectColors record;
    ASSERT_EQ(record.SetColorProperty(row.property, 0x123456), 0);
    for (int32_t slot = 0; slot < kObjectColorCount; ++slot)
      EXPECT_EQ(record.Get(slot), slot == row.slot ? 0x123456u : 0u) << "only its slot: " << slot;
    ColorValue out = 0;
    EXPECT_EQ(record.GetColorProperty(row.property, out), 0);
    EXPECT_EQ(out, 0x123456u);
  }
  // Other properties belong to the record's base: none is a colour here.
  CObjectColors record;
  ColorValue out = 7;
  // 81 and 95 lie just outside the range, -82 catches a lost sign, and 82 + 256 would pass for 82
  // if the id were cut to one byte.
  for (int32_t other : {0, 81, 95, -82, 82 + 256}) {
    // Here 87 is the code returned for a refusal, where 0 means success; it is not property 87 of
    // the table.
    EXPECT_EQ(record.SetColorProperty(other, 1), 87) << other;
    EXPECT_EQ(record.GetColorProperty(other, out), 87) << other;
  }
  EXPECT_EQ(out, 7u) << "a refused read leaves the value alone";
}

}  // namespace
