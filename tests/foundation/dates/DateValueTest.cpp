// The value itself: weekdays and day numbers of partial dates, today's date,
// SYSTEMTIME and FILETIME, qualifier texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"
#include "platform/LocaleDates.h"
#include "support/DateFixture.h"

namespace {

using namespace testsupport::dateflags;

// Sets the time zone of the process for one test and puts the old one back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (m_had) setenv("TZ", m_old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

}  // namespace

TEST(DateValueTest, LayoutAndState) {
  static_assert(sizeof(DateValue) == 16);
  DateValue v;
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(v.GetWeekday(), -1);
  v = DateValue{DateValue::kAbout | Y | M, 1850, 5, 0};
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_FALSE(v.IsFullDate());
  EXPECT_EQ(v.GetWeekday(), -1);
  // A partial date counts from the first of its month or year.
  EXPECT_EQ(v.GetDayNumber(), GregorianToDayNumber(1850, 5, 1));
  EXPECT_EQ((DateValue{Y, 1850, 0, 0}).GetDayNumber(), GregorianToDayNumber(1850, 1, 1));
  EXPECT_EQ((DateValue{DateValue::kNegative | Y, 44, 0, 0}).GetSignedYear(), -44);
  v.SetFromDayNumber(GregorianToDayNumber(1850, 5, 12));
  EXPECT_EQ(v, (DateValue{DateValue::kAbout | YMD, 1850, 5, 12}));  // the qualifier stays
  EXPECT_EQ(v.GetWeekday(), 6);                                       // a Sunday

  EXPECT_EQ(QualifierToBstr(DateValue::kAbout).View(), u"~");
  EXPECT_EQ(QualifierToBstr(DateValue::kBefore).View(), u"<");
  EXPECT_EQ(QualifierToBstr(DateValue::kAfter).View(), u">");
  EXPECT_EQ(QualifierToBstr(Y).View(), u"");
  EXPECT_FALSE(QualifierToBstr(0).IsNull());

  DateValue computed{YMD | DateValue::kComputed, 1, 2, 3};
  EXPECT_TRUE(computed.IsComputed());
}

TEST(DateValueTest, Today) {
  SYSTEMTIME now = GetLocalSystemTime();
  DateValue today;
  today.SetToday();
  EXPECT_TRUE(today.IsFullDate());
  EXPECT_EQ(today, DateValue::Today());
  // Unless the test runs across midnight, it is the clock's date.
  SYSTEMTIME later = GetLocalSystemTime();
  if (now.wDay == later.wDay) {
    EXPECT_EQ(today.year, now.wYear);
    EXPECT_EQ(today.month, now.wMonth);
    EXPECT_EQ(today.day, now.wDay);
    EXPECT_EQ((today.GetWeekday() + 1) % 7, now.wDayOfWeek);  // SYSTEMTIME counts from Sunday
  }
  DateValue::RefreshToday();
  EXPECT_TRUE(DateValue::Today().IsFullDate());
}

TEST(DateValueTest, SystemTimeAndFileTime) {
  constexpr uint64_t kTicksPerDay = 864000000000ULL;
  EXPECT_EQ(FileTimeTicks((DateValue{YMD, 1601, 1, 1}).ToFileTime()), 0u);
  EXPECT_EQ(FileTimeTicks((DateValue{YMD, 1601, 1, 2}).ToFileTime()), kTicksPerDay);
  EXPECT_EQ(FileTimeTicks((DateValue{YMD, 1970, 1, 1}).ToFileTime()), 116444736000000000ULL);
  // Missing month and day count as 1; the time of a time stamp counts when hour and minute are there.
  EXPECT_EQ(FileTimeTicks((DateValue{Y, 1970, 0, 0}).ToFileTime()), 116444736000000000ULL);
  DateValue stamp;
  ASSERT_TRUE(stamp.ParseIsoTimestamp(std::string_view("1970-01-01T12:30:15")));
  EXPECT_EQ(FileTimeTicks(stamp.ToFileTime()), 116444736000000000ULL + (12 * 3600 + 30 * 60 + 15) * 10000000ULL);
  SYSTEMTIME st;
  ASSERT_TRUE(stamp.ToSystemTime(st));
  EXPECT_EQ(st.wHour, 12);
  EXPECT_EQ(st.wMinute, 30);
  EXPECT_EQ(st.wSecond, 15);
  EXPECT_EQ(st.wDayOfWeek, 4);  // 1 January 1970 was a Thursday
  // No year, a year before 1601 or before the era: zero.
  EXPECT_EQ(FileTimeTicks((DateValue{M | D, 0, 5, 12}).ToFileTime()), 0u);
  EXPECT_EQ(FileTimeTicks((DateValue{YMD, 1600, 12, 31}).ToFileTime()), 0u);
  EXPECT_EQ(FileTimeTicks((DateValue{DateValue::kNegative | YMD, 1700, 1, 1}).ToFileTime()), 0u);
  EXPECT_FALSE((DateValue{M | D, 0, 5, 12}).ToSystemTime(st));

  // Back from FILETIME, across four centuries.
  for (int32_t n = GregorianToDayNumber(1601, 1, 1); n < GregorianToDayNumber(2400, 1, 1); n += 997) {
    DateValue v;
    v.SetFromDayNumber(n);
    DateValue back;
    ASSERT_TRUE(back.SetFromFileTime(v.ToFileTime()));
    ASSERT_EQ(back, v);
  }

  // Local time: a zone five hours behind UTC.
  ZoneGuard zone("EST5");
  DateValue noon;
  ASSERT_TRUE(noon.ParseIsoTimestamp(std::string_view("2016-01-21T12:00:00")));
  EXPECT_EQ(FileTimeTicks(noon.ToLocalFileTime()), FileTimeTicks(noon.ToFileTime()) + 5 * 3600 * 10000000ULL);
  FILETIME lateEvening = (DateValue{YMD, 2016, 1, 22}).ToFileTime();  // midnight UTC is the evening before here
  DateValue local;
  ASSERT_TRUE(local.SetFromFileTime(lateEvening, true));
  EXPECT_EQ(local, (DateValue{YMD, 2016, 1, 21}));
  ASSERT_TRUE(local.SetFromFileTime(lateEvening, false));
  EXPECT_EQ(local, (DateValue{YMD, 2016, 1, 22}));
  EXPECT_EQ(FileTimeTicks((DateValue{Y, 1500, 0, 0}).ToLocalFileTime()), 0u);
}
