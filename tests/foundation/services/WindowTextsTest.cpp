/*
 * Texts in several encodings are written to windows and read back through a fake that keeps two
 * stores: UTF-16 for the program's own windows and 8-bit text for foreign ones. The handle decides
 * which store is used, with 0x10 as the border. Dialog items take one step more, because the
 * control seam first turns dialog and item number into a window handle. Both fakes must be in
 * place before the calls they serve.
 */
#include "foundation/services/WindowTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/services/ControlSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "support/DeveloperReports.h"
#include "support/FakeWindowTexts.h"

namespace {

using testsupport::FakeWindowTexts;
using testsupport::Window;

// Window 0x10 and up are the program's own; below that, foreign windows that
// only take 8-bit text.
constexpr uintptr_t kFirstOwn = 0x10;

TEST(WindowTextsTest, SettingTexts) {
  FakeWindowTexts windows(kFirstOwn);
  const HWND own = Window(0x10), foreign = Window(0x1);
  // The leading FE byte marks the rest as UTF-8, so the three bytes after it become the euro sign.
  EXPECT_TRUE(SetWindowTextPacked(own, "\xFE\xE2\x82\xAC 5"));
  EXPECT_EQ(windows.texts[own], u"\u20AC 5");
  EXPECT_TRUE(SetWindowTextPacked(own, nullptr));
  EXPECT_EQ(windows.texts[own], u"") << "empty clears the text";
  EXPECT_TRUE(SetWindowTextFromWide(foreign, u"\u20AC\u00E9"));
  // The code page has the euro sign at 0x80, so two characters become two bytes.
  EXPECT_EQ(windows.narrow[foreign], "\x80\xE9") << "foreign windows get the ANSI form";
  EXPECT_TRUE(SetWindowTextFromUtf8(own, "caf\xC3\xA9"));
  EXPECT_EQ(windows.texts[own], u"caf\u00E9");
  EXPECT_TRUE(SetWindowTextFormat(own, "#W: %D", u"Total", 1234567));
  EXPECT_EQ(windows.texts[own], u"Total: 1,234,567");
  {
    testsupport::RecordedDeveloperReports reports;
    // The mismatch yields false and one report, and the earlier "Total" text is gone from the
    // window afterwards.
    EXPECT_FALSE(SetWindowTextFormat(own, "%d items", "seven")) << "a directive that does not match";
    EXPECT_EQ(reports.Take().size(), 1u);
  }
  EXPECT_EQ(windows.texts[own], u"");
}

TEST(WindowTextsTest, DialogItems) {
  FakeWindowTexts windows(kFirstOwn);
  RecordingControlSeam controls;
  ScopedControlSeam installed(&controls);
  const HWND dialog = Window(0x20), edit = Window(0x21);
  controls.SetDialogItem(dialog, 1001, edit);

  EXPECT_TRUE(SetDlgItemTextWide(dialog, 1001, u"wide"));
  EXPECT_EQ(windows.texts[edit], u"wide");
  EXPECT_TRUE(SetDlgItemTextUtf8(dialog, 1001, "\xC3\xA9"));
  EXPECT_EQ(windows.texts[edit], u"\u00E9");
  // After a leading FD the next byte stands for itself, so a text can begin with U+00FE without
  // being taken for marked UTF-8.
  EXPECT_TRUE(SetDlgItemTextPacked(dialog, 1001, "\xFD\xFE"));
  EXPECT_EQ(windows.texts[edit], u"\u00FE");
  EXPECT_TRUE(SetDlgItemTextFormat(dialog, 1001, "%d%%", 50));
  EXPECT_EQ(windows.texts[edit], u"50%");
  EXPECT_FALSE(SetDlgItemTextWide(dialog, 1002, u"no such item"));

  windows.texts[edit] = u"  padded\t";
  char16_t out[16];
  // Untrimmed, the two spaces and the tab count too: 2 + 6 + 1 = 9. The last argument, 1, turns
  // trimming on and leaves 6.
  EXPECT_EQ(GetDlgItemTextWide(dialog, 1001, out, 16), 9);
  EXPECT_EQ(GetDlgItemTextWide(dialog, 1001, out, 16, 1), 6);
  EXPECT_EQ(std::u16string(out), u"padded");
  // A missing item also empties the buffer, so the "padded" of the earlier call can't be mistaken
  // for its text.
  EXPECT_EQ(GetDlgItemTextWide(dialog, 1002, out, 16), 0);
  EXPECT_EQ(out[0], 0);
  TextBuffer buffer;
  EXPECT_EQ(std::u16string(GetDlgItemTextToBuffer(dialog, 1001, buffer, 1)), u"padded");
  EXPECT_EQ(GetLengthWide(buffer), 6);
}

TEST(WindowTextsTest, ReadingAndComparing) {
  FakeWindowTexts windows(kFirstOwn);
  const HWND own = Window(0x30);
  windows.texts[own] = u"abc";
  char16_t held[8] = u"abc";
  EXPECT_FALSE(WindowTextChanged(own, held, 8));
  windows.texts[own] = u"abd";
  // A change is copied into the caller's buffer as it is reported, so asking again at once returns
  // false.
  EXPECT_TRUE(WindowTextChanged(own, held, 8));
  EXPECT_EQ(std::u16string(held), u"abd");
  EXPECT_FALSE(WindowTextChanged(own, held, 8));

  EXPECT_FALSE(IsWindowTextEmpty(own));
  windows.texts[own] = u"";
  EXPECT_TRUE(IsWindowTextEmpty(own));

  // The only difference sits at index 3000, so a comparison that stopped early would take the two
  // texts as equal.
  std::u16string longText(3000, u'z');
  longText += u"\u20AC";
  windows.texts[own] = longText;
  EXPECT_TRUE(WindowTextEquals(own, longText.c_str())) << "compared whole";
  EXPECT_FALSE(WindowTextEquals(own, std::u16string(3000, u'z').c_str()));
  windows.texts[own] = u"\u00E9t\u00E9";
  EXPECT_TRUE(WindowTextEqualsUtf8("\xC3\xA9t\xC3\xA9", own));
  EXPECT_FALSE(WindowTextEqualsUtf8("ete", own));

  // The foreign windows' text comes through the marked compact form or the
  // ANSI code page.
  const HWND foreign = Window(0x2);
  windows.narrow[foreign] = "\x80";
  EXPECT_TRUE(WindowTextEquals(foreign, u"\u20AC"));
}

}  // namespace
