// Differences of dates, dates moved by spans, and span lengths.

#include <gtest/gtest.h>

#include <string>

#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Unicode.h"
#include "support/DateFixture.h"

namespace {

using namespace testsupport::dateflags;
using testsupport::DescribeDate;
// Every expected result of date arithmetic below carries this flag, because equality also compares
// the flags: a result with the right year, month and day but without the flag would still fail.
constexpr uint32_t CMP = DateValue::kComputed;

class DateSpanTest : public testsupport::FixedDateSettingsTest {};

}  // namespace

// A span counts whole years, then whole months, then the remaining days. From 12 May 1850, 49
// years and 7 months reach 12 December 1899, and 20 more days reach 1 January 1900. There is no
// year 0, so crossing the era takes one year off: 10 + 10 - 1 = 19.
TEST_F(DateSpanTest, DifferencesBorrowAndKeepTheirSign) {
  const struct {
    DateValue earlier, later, expected;
  } cases[] = {
      // 1 March 2000 + 11 months is 1 February 2001; 27 more days reach 28 February.
      {{YMD, 2000, 3, 1}, {YMD, 2001, 2, 28}, {YMD | CMP, 0, 11, 27}},
      {{YMD, 2000, 3, 1}, {YMD, 2001, 3, 1}, {YMD | CMP, 1, 0, 0}},
      {{YMD, 1850, 5, 12}, {YMD, 1900, 1, 1}, {YMD | CMP, 49, 7, 20}},
      // Borrowing February: 29 days in 2000, 28 in 2001.
      {{YMD, 2000, 1, 30}, {YMD, 2000, 3, 1}, {YMD | CMP, 0, 1, 0}},
      {{YMD, 2001, 1, 30}, {YMD, 2001, 3, 2}, {YMD | CMP, 0, 1, 0}},
      // From 31 January to 1 March February is too short to borrow alone.
      {{YMD, 2001, 1, 31}, {YMD, 2001, 3, 1}, {YMD | CMP, 0, 0, 29}},
      {{YMD, 2001, 12, 31}, {YMD, 2002, 1, 1}, {YMD | CMP, 0, 0, 1}},
      // A later date before the earlier one: the same span, negative.
      {{YMD, 2001, 2, 28}, {YMD, 2000, 3, 1}, {NEG | YMD | CMP, 0, 11, 27}},
      {{YMD, 2000, 3, 15}, {YMD, 2000, 2, 20}, {NEG | YMD | CMP, 0, 0, 24}},
      {{YMD, 2000, 3, 1}, {YMD, 2000, 3, 1}, {YMD | CMP, 0, 0, 0}},
      // Only the parts both dates have count.
      {{YMD, 1850, 5, 12}, {Y, 1900, 0, 0}, {Y | CMP, 50, 0, 0}},
      {{Y | M, 1850, 11, 0}, {YMD, 1851, 2, 3}, {Y | M | CMP, 0, 3, 0}},
      {{M | D, 0, 5, 12}, {M | D, 0, 6, 15}, {M | D | CMP, 0, 1, 3}},
      {{D, 0, 0, 12}, {D, 0, 0, 15}, {CMP, 0, 0, 0}},
      // Across the start of the era: 10 BC to AD 10 is 19 years.
      {{NEG | Y, 10, 0, 0}, {Y, 10, 0, 0}, {Y | CMP, 19, 0, 0}},
      {{Y, 10, 0, 0}, {NEG | Y, 10, 0, 0}, {NEG | Y | CMP, 19, 0, 0}},
  };
  for (const auto& c : cases) {
    DateValue span;
    // Stale bits in every flag position show that SetDifference replaces the flags rather than
    // adding to them; one left over would break the equality.
    span.flags = 0xFFFF;
    span.SetDifference(c.earlier, c.later);
    EXPECT_EQ(span, c.expected) << DescribeDate(c.earlier) << " to " << DescribeDate(c.later) << " -> "
                                << DescribeDate(span);
    EXPECT_TRUE(span.IsComputed());
  }
  // The result may be one of its own inputs.
  DateValue a{YMD, 2000, 3, 1};
  // Both inputs must be read before the result is written, or the start date would be lost
  // halfway.
  a.SetDifference(a, DateValue{YMD, 2001, 3, 1});
  EXPECT_EQ(a, (DateValue{YMD | CMP, 1, 0, 0}));
}

// An uncertain start shifts the length the opposite way: a start after 1850 with an exact end in
// 1900 leaves less than 50 years, hence BEF. An uncertain end shifts it the same way. When the two
// pull against each other, as with AFT and AFT, the direction is unknown and the result is ABT; an
// ABT on either side also wins.
TEST_F(DateSpanTest, DifferenceQualifiers) {
  const struct {
    uint32_t earlier, later, expected;
  } cases[] = {
      {0, 0, 0},     {0, ABT, ABT},   {0, BEF, BEF},   {0, AFT, AFT},
      {AFT, ABT, ABT}, {AFT, AFT, ABT}, {AFT, BEF, BEF}, {AFT, 0, BEF},
      {BEF, ABT, ABT}, {BEF, BEF, ABT}, {BEF, AFT, AFT}, {BEF, 0, AFT},
      {ABT, 0, ABT}, {ABT, BEF, ABT}, {ABT, AFT, ABT}, {ABT, ABT, ABT},
  };
  for (const auto& c : cases) {
    DateValue span;
    span.SetDifference(DateValue{c.earlier | Y, 1850, 0, 0}, DateValue{c.later | Y, 1900, 0, 0});
    // The span also holds the year and computed flags, so this checks too that GetQualifier masks
    // them out.
    EXPECT_EQ(span.GetQualifier(), c.expected) << std::hex << c.earlier << " " << c.later;
  }
}

// Years and months move first, then days. 31 January 2001 plus one month is a 31 February, three
// days past the 28th, so 3 March. Across the era the missing year 0 is skipped: -44 + 50 = 6
// becomes AD 7, and 5 - 10 = -5 becomes 6 BC.
TEST_F(DateSpanTest, AddingSpans) {
  const struct {
    DateValue date;
    int32_t years, months, days;
    // Qualifier of the span, not of the date. Going back by less than 10 years from 1850 ends
    // after 1840, so BEF turns into AFT when the span is negative; the date's own qualifier keeps
    // its direction.
    uint32_t qualifier;
    DateValue expected;
  } cases[] = {
      {{YMD, 1850, 5, 12}, 1, 2, 3, 0, {YMD | CMP, 1851, 7, 15}},
      {{YMD, 1850, 11, 15}, 0, 3, 0, 0, {YMD | CMP, 1851, 2, 15}},
      {{YMD, 1851, 7, 15}, -1, -2, -3, 0, {YMD | CMP, 1850, 5, 12}},
      // A day beyond the end of the month runs on, as the difference counts it.
      {{YMD, 2001, 1, 31}, 0, 1, 0, 0, {YMD | CMP, 2001, 3, 3}},
      {{YMD, 2001, 1, 31}, 0, 0, 29, 0, {YMD | CMP, 2001, 3, 1}},
      {{YMD, 2000, 2, 29}, 1, 0, 0, 0, {YMD | CMP, 2001, 3, 1}},
      // Months and days only move the parts the date has.
      {{Y, 1850, 0, 0}, 2, 14, 40, 0, {Y | CMP, 1852, 0, 0}},
      {{Y | M, 1850, 12, 0}, 0, 1, 40, 0, {Y | M | CMP, 1851, 1, 0}},
      // Across the start of the era.
      {{NEG | Y, 1, 0, 0}, 1, 0, 0, 0, {Y | CMP, 1, 0, 0}},
      {{NEG | Y, 44, 0, 0}, 50, 0, 0, 0, {Y | CMP, 7, 0, 0}},
      {{Y, 5, 0, 0}, -10, 0, 0, 0, {NEG | Y | CMP, 6, 0, 0}},
      {{NEG | YMD, 1, 12, 31}, 0, 0, 1, 0, {YMD | CMP, 1, 1, 1}},
      // Qualifiers.
      {{Y, 1850, 0, 0}, 10, 0, 0, ABT, {ABT | Y | CMP, 1860, 0, 0}},
      {{ABT | Y, 1850, 0, 0}, 10, 0, 0, BEF, {ABT | Y | CMP, 1860, 0, 0}},
      {{Y, 1850, 0, 0}, 10, 0, 0, BEF, {BEF | Y | CMP, 1860, 0, 0}},
      {{Y, 1850, 0, 0}, -10, 0, 0, BEF, {AFT | Y | CMP, 1840, 0, 0}},
      {{Y, 1850, 0, 0}, -10, 0, 0, AFT, {BEF | Y | CMP, 1840, 0, 0}},
      {{BEF | Y, 1850, 0, 0}, -10, 0, 0, 0, {BEF | Y | CMP, 1840, 0, 0}},
      {{AFT | Y, 1850, 0, 0}, 10, 0, 0, 0, {AFT | Y | CMP, 1860, 0, 0}},
  };
  for (const auto& c : cases) {
    DateValue v = c.date;
    ASSERT_TRUE(v.AddSpan(c.years, c.months, c.days, c.qualifier)) << DescribeDate(c.date);
    EXPECT_EQ(v, c.expected) << DescribeDate(c.date) << " + " << c.years << "y " << c.months << "m " << c.days
                             << "d -> " << DescribeDate(v);
  }
  // Without a year there is nothing to add to. A refused move must leave the date as it was,
  // without even the computed flag.
  DateValue noYear{M | D, 0, 5, 12};
  EXPECT_FALSE(noYear.AddSpan(1, 0, 0));
  EXPECT_EQ(noYear, (DateValue{M | D, 0, 5, 12}));
  DateValue huge{YMD, 1850, 5, 12};
  // The sum 2000001850 would still fit in an int32_t, so the refusal has to come from a tighter
  // limit than overflow of that addition.
  EXPECT_FALSE(huge.AddSpan(2000000000, 0, 0));
  EXPECT_EQ(huge, (DateValue{YMD, 1850, 5, 12}));
}

TEST_F(DateSpanTest, SpansFromTextMoveDatesBothWays) {
  // The date fields' group: end = start + duration and start = end - duration.
  DateValue start, end, duration;
  ASSERT_TRUE(start.Parse(u"12 May 1850"));
  ASSERT_TRUE(duration.ParseSpan(u"~1y 2m 3d"));
  end = start;
  ASSERT_TRUE(end.AddDateValueSpan(duration));
  EXPECT_EQ(end, (DateValue{ABT | YMD | CMP, 1851, 7, 15}));
  DateValue back = end;
  // With the qualifier of the end removed, the ABT expected after the subtraction can only come
  // from the duration.
  back.flags &= ~ABT;
  ASSERT_TRUE(back.SubtractSpan(duration));
  EXPECT_EQ(back, (DateValue{ABT | YMD | CMP, 1850, 5, 12}));

  // Two weeks are 14 days, so 12 May goes back to 28 April, and subtracting the negative span goes
  // forward again. The expected dates have no ABT: parsing must drop the qualifier left from the
  // previous text.
  ASSERT_TRUE(duration.ParseSpan(u"-2w"));
  end = start;
  ASSERT_TRUE(end.AddDateValueSpan(duration));
  EXPECT_EQ(end, (DateValue{YMD | CMP, 1850, 4, 28}));
  ASSERT_TRUE(end.SubtractSpan(duration));
  EXPECT_EQ(end, (DateValue{YMD | CMP, 1850, 5, 12}));

  // Difference, then the start moved by it, gives the end again.
  for (int32_t n = 0; n < 400; n += 7) {
    // Starting on the 31st makes shorter months run over, and 399 days pass both the 29-day
    // February of 2000 and the 28-day one of 2001. This holds only while SetDifference and
    // AddDateValueSpan treat month ends alike.
    DateValue from{YMD, 2000, 1, 31}, to;
    to.SetFromDayNumber(from.GetDayNumber() + n);
    DateValue span;
    span.SetDifference(from, to);
    DateValue moved = from;
    ASSERT_TRUE(moved.AddDateValueSpan(span));
    // The moved date is marked as computed, but the one set from a day number is not.
    moved.flags &= ~CMP;
    ASSERT_EQ(moved, to) << n;
  }
}

// Lengths are nominal, with 365 days to a year and 30 to a month: 2 years and 3 months are 730 +
// 90 = 820 days.
TEST_F(DateSpanTest, LengthTests) {
  const struct {
    DateValue span;
    int32_t days;
    // Longer is not simply the opposite of atMost: with an unknown year all three tests answer
    // false.
    bool atMost, atLeast, longer;
  } cases[] = {
      {{Y, 1, 0, 0}, 365, true, true, false},
      {{Y, 1, 0, 0}, 364, false, true, true},
      {{Y, 1, 0, 0}, 366, true, false, false},
      {{Y | M | D, 0, 1, 5}, 35, true, true, false},
      {{Y | M | D, 0, 1, 5}, 34, false, true, true},
      {{NEG | Y, 5, 0, 0}, 0, true, false, false},   // negative: at most anything, at least nothing
      {{M, 0, 3, 0}, 1000, false, false, false},     // the year is unknown
      {{Y | M, 2, 3, 0}, 820, true, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.span.IsAtMost(c.days), c.atMost) << DescribeDate(c.span) << " " << c.days;
    EXPECT_EQ(c.span.IsAtLeast(c.days), c.atLeast) << DescribeDate(c.span) << " " << c.days;
    EXPECT_EQ(c.span.IsLongerThan(c.days), c.longer) << DescribeDate(c.span) << " " << c.days;
  }
  DateValue span{Y, 3, 0, 0};
  // Negate toggles the sign rather than setting it, so a second call restores the span.
  span.Negate();
  EXPECT_TRUE(span.IsNegative());
  span.Negate();
  EXPECT_FALSE(span.IsNegative());
}

// Only the largest unit is shown, cut off and not rounded: 49 years, 7 months and 20 days give
// "49". Months appear below one year, and less than a month gives "0". A start with only a year
// compares years alone, so 1850 to 1900 gives 50.
TEST_F(DateSpanTest, AgeTexts) {
  const struct {
    DateValue earlier, later;
    const char* expected;
  } cases[] = {
      {{YMD, 1850, 5, 12}, {YMD, 1900, 1, 1}, "49"},
      {{YMD, 1900, 1, 2}, {YMD, 1900, 7, 5}, "6m"},
      {{YMD, 1900, 1, 2}, {YMD, 1900, 1, 7}, "0"},
      {{Y, 1850, 0, 0}, {YMD, 1900, 1, 1}, "50"},
      {{YMD, 1900, 1, 1}, {YMD, 1850, 5, 12}, "-49"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    AgeText(c.earlier, c.later, out);
    EXPECT_EQ(U16ToUtf8(out), c.expected);
  }
}
