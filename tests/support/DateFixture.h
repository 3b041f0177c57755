#pragma once
// A fixture that runs each test in the fixed English date settings (the
// "d MMM y" template with the en_US names, as documents write dates) and
// puts the settings in force before the test back afterwards.

#include <gtest/gtest.h>

#include "foundation/dates/DateSettings.h"

namespace testsupport {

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
