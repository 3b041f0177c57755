#pragma once
// A fixture that runs each test in the fixed English date settings (the
// "d MMM y" template with the en_US names, as documents write dates) and
// puts the settings in force before the test back afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/dates/DateSettings.h"
#include "foundation/dates/DateValue.h"

namespace testsupport {

// The date parts and qualifiers by short names, so that tables of dates read
// as dates: {YMD | ABT, 1850, 5, 12}.
namespace dateflags {
inline constexpr uint32_t Y = DateValue::kYear, M = DateValue::kMonth, D = DateValue::kDay, YMD = DateValue::kFullDate;
inline constexpr uint32_t ABT = DateValue::kAbout, BEF = DateValue::kBefore, AFT = DateValue::kAfter,
                          NEG = DateValue::kNegative;
}  // namespace dateflags

// Every field of a date, for a failure message.
inline std::string DescribeDate(const DateValue& v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "flags %08X year %d month %d day %d", v.flags, v.year, v.month, v.day);
  return buffer;
}

class FixedDateSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDateLocaleId("en_US");
    UseFixedDateSettings(m_saved, false);
  }
  void TearDown() override { SetDateSettings(m_saved); }

  DateSettings m_saved;
};

}  // namespace testsupport
