// Differences of dates and dates moved by spans. Years are counted
// astronomically inside (1 BC is year 0), so that spans across the start of
// the era come out right: from 10 BC to AD 10 is 19 years.

#include <utility>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateValue.h"

namespace {

// The qualifier of a difference from the qualifiers of its two dates.
uint32_t DifferenceQualifier(uint32_t earlier, uint32_t later) {
  switch (earlier) {
    case 0: return later;
    case DateValue::kAfter:
      return (later == DateValue::kAbout || later == DateValue::kAfter) ? DateValue::kAbout : DateValue::kBefore;
    case DateValue::kBefore:
      return (later == DateValue::kAbout || later == DateValue::kBefore) ? DateValue::kAbout : DateValue::kAfter;
    default: return DateValue::kAbout;
  }
}

struct Parts {
  int64_t year;
  int64_t month;
  int64_t day;
};

bool IsBefore(const Parts& a, const Parts& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

constexpr uint32_t kTimeBits = DateValue::kHour | DateValue::kMinute | DateValue::kSecond | DateValue::kHourMask |
                               DateValue::kMinuteMask | DateValue::kSecondMask;

}  // namespace

void DateValue::SetDifference(const DateValue& earlierDate, const DateValue& laterDate) {
  uint32_t parts = earlierDate.flags & laterDate.flags & kPartsMask;
  if (!(parts & kMonth)) parts &= ~kDay;  // days cannot be counted without their months
  const uint32_t qualifier = DifferenceQualifier(earlierDate.GetQualifier(), laterDate.GetQualifier());

  auto partsOf = [parts](const DateValue& d) {
    return Parts{(parts & kYear) ? AstronomicalYear(d.year, d.IsNegative()) : 0, (parts & kMonth) ? d.month : 0,
                 (parts & kDay) ? d.day : 0};
  };
  Parts earlier = partsOf(earlierDate);
  Parts later = partsOf(laterDate);
  // A later date before the earlier one gives the same span with the sign
  // flag, so that the borrows below always run on a forward difference.
  const bool negative = IsBefore(later, earlier);
  if (negative) std::swap(earlier, later);

  int64_t y = later.year - earlier.year;
  int64_t m = later.month - earlier.month;
  int64_t d = later.day - earlier.day;
  // A negative day count borrows the month before the later date's month
  // (and, from 31 January to 1 March, the one before that too).
  int64_t borrowMonth = later.month;
  int64_t borrowYear = later.year;
  while (d < 0) {
    if (--borrowMonth < 1) {
      borrowMonth = 12;
      --borrowYear;
    }
    d += GregorianMonthLength(static_cast<int32_t>(borrowYear), static_cast<int32_t>(borrowMonth));
    --m;
  }
  if (m < 0) {
    m += 12;
    --y;
  }
  Clear();
  year = static_cast<int32_t>(y);
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(d);
  flags = qualifier | parts | kComputed | (negative && (y || m || d) ? kNegative : 0);
}

bool DateValue::AddSpan(int32_t years, int32_t months, int32_t days, uint32_t qualifier) {
  if (!HasYear()) return false;
  int64_t astro = static_cast<int64_t>(AstronomicalYear(year, IsNegative())) + years;
  int64_t m = month;
  int64_t d = day;
  if (HasMonth()) {
    int64_t total = m - 1 + months;
    astro += FloorDiv(total, 12);
    m = FloorMod(total, 12) + 1;
    if (HasDay()) {
      // Through the day number, so that a day beyond the end of the month
      // (31 January plus one month) runs on into the next one.
      if (astro < -200000 || astro > 200000) return false;
      int64_t n = static_cast<int64_t>(GregorianToDayNumber(static_cast<int32_t>(astro), static_cast<int32_t>(m),
                                                              static_cast<int32_t>(d))) + days;
      if (n < -80000000 || n > 80000000) return false;
      int32_t ya = 0, ma = 0, da = 0;
      DayNumberToGregorian(static_cast<int32_t>(n), ya, ma, da);
      astro = ya;
      m = ma;
      d = da;
    }
  }
  if (astro < -99998 || astro > 99999) return false;

  bool negative = false;
  year = SignedYearOfAstronomical(static_cast<int32_t>(astro), negative);
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(d);

  // An uncertain span makes the date uncertain; a span bounded from one
  // side bounds the result from the side it points to; an exact span keeps
  // the date's own qualifier.
  uint32_t result = GetQualifier();
  const bool spanNegative = years < 0 || months < 0 || days < 0;
  qualifier &= kQualifierMask;
  if (qualifier == kAbout) result = kAbout;
  else if (result != kAbout && qualifier != 0) result = spanNegative ? (qualifier == kBefore ? kAfter : kBefore) : qualifier;
  // A moved date is no longer the year the text gave in two reckonings.
  flags = (flags & ~(kQualifierMask | kNegative | kTimeBits | kDualYearMask | kJulian)) | result | (negative ? kNegative : 0) | kComputed;
  return true;
}

bool DateValue::AddDateValueSpan(const DateValue& span) {
  const int32_t sign = span.IsNegative() ? -1 : 1;
  return AddSpan(sign * span.year, sign * span.month, sign * span.day, span.GetQualifier());
}

bool DateValue::SubtractSpan(const DateValue& span) {
  const int32_t sign = span.IsNegative() ? 1 : -1;
  return AddSpan(sign * span.year, sign * span.month, sign * span.day, span.GetQualifier());
}
