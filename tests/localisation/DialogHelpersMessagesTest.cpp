// The dialog's Close and Cancel buttons: the foundation's dialog helpers
// set their texts and focus; the language layer gives the English texts.

#include "foundation/services/DialogHelpers.h"

#include <gtest/gtest.h>

#include "support/FakeWindows.h"

namespace {

using testsupport::FakeWindows;

TEST(DialogHelpersTest, CloseAndCancelButtons) {
  FakeWindows fake;
  HWND close = fake.Make(fake.dialog, 1, u"OK");
  HWND cancel = fake.Make(fake.dialog, 2);
  EXPECT_TRUE(SetCloseButtonText(close));
  EXPECT_EQ(fake.W(close).text, u"Close");
  EXPECT_EQ(fake.focus, nullptr);
  EXPECT_TRUE(SetCloseButtonTextFocus(close));
  EXPECT_EQ(fake.focus, close);
  EXPECT_TRUE(SetCancelButtonTextFocus(cancel));
  EXPECT_EQ(fake.W(cancel).text, u"Cancel");
  EXPECT_EQ(fake.focus, cancel);
  EXPECT_FALSE(SetCloseButtonText(nullptr));
}

}  // namespace
