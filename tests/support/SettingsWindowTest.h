#pragma once
// A window test whose settings (user and machine) live in a folder of its
// own, written out at its end.

#include "foundation/settings/SettingsStore.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace testsupport {

class SettingsWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
  }
  void TearDown() override { FlushSettings(); }
  TempDir dir;
};

}  // namespace testsupport
