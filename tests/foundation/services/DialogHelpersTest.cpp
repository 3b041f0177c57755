/*
 * Checks the dialog helpers against a fake window system that holds the text, style, rectangle and
 * flags of each window. A test makes child windows under fake.dialog, calls a helper by handle or
 * by item id, and reads the result from the fake. The helpers reach the windows through a dialog
 * host, and one test runs them with no host to show that they then do nothing and return zero or
 * null.
 */
#include "foundation/services/DialogHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "support/DeveloperReports.h"
#include "support/FakeWindows.h"

namespace {

using testsupport::FakeWindows;

TEST(DialogHelpersTest, CheckBoxes) {
  FakeWindows fake;
  HWND box = fake.Make(fake.dialog, 10);
  SetButtonCheck(box, BST_CHECKED);
  EXPECT_EQ(GetButtonCheck(box), BST_CHECKED);
  EXPECT_TRUE(IsButtonChecked(box));
  // The item's check state counts only while the box is both enabled and visible; otherwise the
  // answer is 0, as it is for an item that does not exist.
  EXPECT_EQ(IsDlgCheckboxActive(fake.dialog, 10), BST_CHECKED);
  fake.W(box).enabled = false;
  EXPECT_EQ(IsDlgCheckboxActive(fake.dialog, 10), 0);
  fake.W(box).enabled = true;
  fake.W(box).visible = false;
  EXPECT_EQ(IsDlgCheckboxActive(fake.dialog, 10), 0);
  EXPECT_EQ(IsDlgCheckboxActive(fake.dialog, 99), 0);  // no such item
  SetButtonCheck(box, BST_INDETERMINATE);
  EXPECT_TRUE(IsButtonChecked(box));

  // Just the low button type changes, from 3 to 6, and the window bits 0x50010000 stay. The second
  // call finds type 6 and sets no style, so the change count stays at 1.
  fake.W(box).style = 0x50010003;  // BS_AUTOCHECKBOX with window bits
  MakeThreeState(box);
  EXPECT_EQ(fake.W(box).style, 0x50010006u);
  MakeThreeState(box);
  EXPECT_EQ(fake.styleChanges, 1);  // already three-state: left alone
}

TEST(DialogHelpersTest, EnableHideFocus) {
  FakeWindows fake;
  HWND a = fake.Make(fake.dialog, 1), b = fake.Make(fake.dialog, 2), c = fake.Make(fake.dialog, 3);
  // A 0 ends the list even inside a longer array, so item 2 behind it is never touched.
  const int32_t ids[] = {1, 3, 0, 2};
  EnableDlgItems(fake.dialog, ids, false);
  EXPECT_FALSE(fake.W(a).enabled);
  EXPECT_TRUE(fake.W(b).enabled);  // after the 0 that ends the list
  EXPECT_FALSE(fake.W(c).enabled);
  EnableDlgItem(fake.dialog, 1, true);
  EXPECT_TRUE(fake.W(a).enabled);

  // Hiding also disables the item, and showing it enables it again, so a hidden control cannot be
  // used.
  HideDlgItems(fake.dialog, ids, true);
  EXPECT_FALSE(fake.W(a).visible);
  EXPECT_FALSE(fake.W(a).enabled);
  HideDlgItem(fake.dialog, 3, false);
  EXPECT_TRUE(fake.W(c).visible);
  EXPECT_TRUE(fake.W(c).enabled);
  EnableAndShowWindow(a);
  EXPECT_TRUE(fake.W(a).visible && fake.W(a).enabled);

  EnableChildWindows(fake.dialog, false);
  EXPECT_FALSE(fake.W(a).enabled || fake.W(b).enabled || fake.W(c).enabled);

  FocusDlgItem(fake.dialog, 2);
  EXPECT_EQ(fake.focus, b);
  // An id without a window leaves the focus where it was.
  FocusDlgItem(fake.dialog, 77);
  EXPECT_EQ(fake.focus, b);

  fake.W(b).text = u"";
  // Item 1 is switched by the text of item 2, and the return value tells which way it went.
  EXPECT_FALSE(EnableIfNotEmpty(fake.dialog, 1, 2));
  EXPECT_FALSE(fake.W(a).enabled);
  fake.W(b).text = u"x";
  EXPECT_TRUE(EnableIfNotEmpty(fake.dialog, 1, 2));
  EXPECT_TRUE(fake.W(a).enabled);
}

TEST(DialogHelpersTest, FitAndStyles) {
  struct Case {
    RECT rect;
    int32_t width, extra;
    uint32_t style;
    RECT fitted;
  };
  // The new width is text width plus extra plus 2: 50 + 20 + 2 = 72 gives a right edge of 82.
  // Right-aligned text without extra keeps the right edge instead, so the left one moves to 200 -
  // 52 = 148.
  const Case cases[] = {
      {{10, 5, 200, 25}, 50, 20, 0, {10, 5, 82, 25}},
      {{10, 5, 200, 25}, 50, 0, 0, {10, 5, 62, 25}},
      {{10, 5, 200, 25}, 50, 0, kStyleRightAligned, {148, 5, 200, 25}},
      {{10, 5, 200, 25}, 50, 20, kStyleRightAligned, {10, 5, 82, 25}},  // extra keeps the left edge
  };
  for (const Case& c : cases) EXPECT_EQ(FitRectToTextWidth(c.rect, c.width, c.extra, c.style), c.fitted);

  FakeWindows fake;
  HWND label = fake.Make(fake.dialog, 5, u"Name:", RECT{100, 0, 300, 20}, kStyleRightAligned);
  FitWindowToText(label, 0);
  EXPECT_EQ(fake.W(label).rect, (RECT{263, 0, 300, 20}));  // 5 x 7 + 2
  // Without an argument the extra is 20, so the width is 35 + 20 + 2 = 57. The left edge stays at
  // 263 and the right one moves to 320, although the label is right-aligned.
  FitWindowToText(label);
  EXPECT_EQ(fake.W(label).rect, (RECT{263, 0, 320, 20}));

  fake.W(label).style = 0x50000001;
  // The second argument is cleared first and the third set afterwards: 0x50000001 loses 0x10000001
  // and gains 4. The new style is returned.
  EXPECT_EQ(ModifyWindowStyle(label, 0x10000001, 0x4), 0x40000004u);
  EXPECT_EQ(fake.W(label).style, 0x40000004u);
  static_assert(ModifiedStyle(0xF0, 0x30, 0x01) == 0xC1);
}

TEST(DialogHelpersTest, ReplaceWithStatic) {
  FakeWindows fake;
  HWND before = fake.Make(fake.dialog, 1);
  HWND edit = fake.Make(fake.dialog, 42, u"Smith", RECT{5, 6, 7, 8}, 0x50810082);
  HWND after = fake.Make(fake.dialog, 3);
  HWND label = ReplaceWithStatic(edit);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(fake.W(label).text, u"Smith");
  EXPECT_EQ(fake.W(label).rect, (RECT{5, 6, 7, 8}));
  EXPECT_EQ(fake.W(label).id, 42);
  // The label has exactly these three flags, so the other style bits of the edit field are not
  // copied.
  EXPECT_EQ(fake.W(label).style, kStyleChild | kStyleVisible | kStyleRightAligned);
  // The edit field stays in the dialog but gives up its id, otherwise a lookup of 42 would find it
  // before the label. The label is placed right behind it, which keeps its position among the
  // siblings.
  EXPECT_EQ(fake.W(edit).id, 0);
  EXPECT_EQ(fake.W(fake.dialog).children, (std::vector<HWND>{before, edit, label, after}));
  EXPECT_EQ(DlgItem(fake.dialog, 42), label);
}

TEST(DialogHelpersTest, Texts) {
  FakeWindows fake;
  HWND count = fake.Make(fake.dialog, 7);
  EXPECT_TRUE(SetDlgItemNumber(fake.dialog, 7, -1234));
  EXPECT_EQ(fake.W(count).text, u"-1234");
  EXPECT_FALSE(SetDlgItemNumber(fake.dialog, 8, 1));

  HWND status = fake.Make(fake.dialog, 8, u"%d of %d: #W");
  EXPECT_TRUE(FormatWindowText(status, 3, 10, u"Smith"));
  EXPECT_EQ(fake.W(status).text, u"3 of 10: Smith");
  fake.W(status).text = u"%d and %d";
  {
    testsupport::RecordedDeveloperReports reports;
    EXPECT_FALSE(FormatWindowText(status, 1));  // the second directive has no argument
    EXPECT_EQ(reports.Take().size(), 1u);
  }
  // A missing argument makes the call return false and report once, but the text made so far is
  // still set.
  EXPECT_EQ(fake.W(status).text, u"1 and ");

  // The result is cut to 2047 units, a surrogate pair kept whole.
  std::u16string longText(2046, u'x');
  longText += u"\U0001F600tail";
  fake.W(status).text = u"#W";
  EXPECT_TRUE(FormatWindowText(status, longText));
  EXPECT_EQ(fake.W(status).text, std::u16string(2046, u'x'));
  // Only the first 256 units of the window's text make the format.
  fake.W(status).text = std::u16string(254, u'a') + u"%d";
  EXPECT_TRUE(FormatWindowText(status, 5));
  EXPECT_EQ(fake.W(status).text, std::u16string(254, u'a') + u"5");
  fake.W(status).text = std::u16string(256, u'a') + u"%d";
  EXPECT_TRUE(FormatWindowText(status, 5));
  EXPECT_EQ(fake.W(status).text, std::u16string(256, u'a'));

  HWND found = fake.Make(fake.dialog, 9, u"Found {0} files");
  TextBuffer templateText;
  EXPECT_TRUE(SetWindowTextFromTemplate(found, templateText, FormatArg(12)));
  EXPECT_EQ(fake.W(found).text, u"Found 12 files");
  // The window now reads "Found 12 files" and has no placeholder left, so the second call must
  // work from the template that the first one stored in the buffer.
  EXPECT_TRUE(SetWindowTextFromTemplate(found, templateText, FormatArg(u"no")));
  EXPECT_EQ(fake.W(found).text, u"Found no files");  // the template was kept
}

TEST(DialogHelpersTest, WithoutHostNothingHappens) {
  ASSERT_EQ(GetDialogHost(), nullptr);
  // The variable's own address serves as a handle that is not null, so the results below come from
  // the missing host and not from a null window.
  HWND any = reinterpret_cast<HWND>(&any);
  EXPECT_EQ(GetButtonCheck(any), 0);
  EXPECT_EQ(ModifyWindowStyle(any, 1, 2), 0u);
  EXPECT_EQ(ReplaceWithStatic(any), nullptr);
  FitWindowToText(any);
  EnableAndShowWindow(any);
  EXPECT_EQ(DlgItem(nullptr, 1), nullptr);
}

TEST(DialogHelpersTest, WaitCursorIsLoadedOnce) {
  FakeWindows fake;
  void* cursor = LoadWaitCursorHandle();
  // The fake hands out the address of its load counter as the cursor, a value that is easy to
  // recognize.
  EXPECT_EQ(cursor, &fake.cursorLoads);
  EXPECT_EQ(LoadWaitCursorHandle(), cursor);
  EXPECT_EQ(GetWaitCursorHandle(), cursor);
  EXPECT_EQ(fake.cursorLoads, 1);
}

}  // namespace
