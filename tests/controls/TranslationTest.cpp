// The translation of windows through the lower layers' seams: which rows of a
// binding table reach which controls, the English text for windows that
// cannot show a translation, the fallback dialog, menu access keys and the
// tool-tip map.
#include <gtest/gtest.h>

#include "controls/Translation.h"
#include "foundation/services/ControlSeam.h"
#include "localisation/DialogTable.h"
#include "support/FakeLanguagePack.h"
#include "support/FakeWindowTexts.h"
#include "support/FakeWindows.h"

namespace {

using testsupport::FakeLanguagePack;
using testsupport::FakeWindows;
using testsupport::FakeWindowTexts;
using testsupport::Window;

const DialogBinding kTestBindings[] = {
    {"txtName", 1001},
    {"chkOption", 1002},
    {"txtAbsent", 1003},            // no such control in the window
    {"msgNameMissing", 0x10004},    // a message, never a control
    {"btnOK", 1},
    {nullptr, 0},
};
const DialogTableRow kTestRow{9101, "TestTranslation", kTestBindings};

class Translation : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDialogRow(&kTestRow); }
  void TearDown() override { UnregisterDialogRow(kTestRow.resourceId); }
};

TEST_F(Translation, ControlsReceiveTheirTextsByKeyAndMessageRowsAndMissingControlsPass) {
  FakeWindows windows;
  HWND name = windows.Make(windows.dialog, 1001, u"template name");
  HWND option = windows.Make(windows.dialog, 1002, u"template option");
  HWND message = windows.Make(windows.dialog, 0x10004 & 0xFFFF, u"untouched");
  HWND ok = windows.Make(windows.dialog, 1, u"template OK");
  FakeLanguagePack pack;
  pack.texts = {{"9101|txtName", "Nom"},
                {"9101|msgNameMissing", "Le nom manque"},
                {"0|btnOK", "D'accord"},
                {"Dialogs|TestTranslation", "Essai"}};

  ASSERT_TRUE(TranslateDialog(windows.dialog, 9101));
  EXPECT_EQ(windows.W(name).text, u"Nom");
  EXPECT_EQ(windows.W(option).text, u"template option");  // no text anywhere: the template's stays
  EXPECT_EQ(windows.W(message).text, u"untouched");
  EXPECT_EQ(windows.W(ok).text, u"D'accord");  // from the shared dialog
  EXPECT_EQ(windows.W(windows.dialog).text, u"Essai");

  // A page keeps its caption.
  windows.W(windows.dialog).text = u"page";
  ASSERT_TRUE(TranslatePropertyPage(windows.dialog, 9101));
  EXPECT_EQ(windows.W(windows.dialog).text, u"page");
  // A dialog the table lacks is left as it is.
  EXPECT_FALSE(TranslateWindow(windows.dialog, 9199, true));
}

TEST_F(Translation, TheDialogsOwnTextBeatsTheSharedOne) {
  FakeLanguagePack pack;
  pack.texts = {{"9101|btnOK", "Import"}, {"0|btnOK", "OK!"}};
  EXPECT_STREQ(LookUpDialogText(9101, "btnOK"), "Import");
  EXPECT_STREQ(LookUpDialogText(9102, "btnOK"), "OK!");
  EXPECT_EQ(LookUpDialogText(9101, "txtNowhere"), nullptr);
}

TEST_F(Translation, AWindowOfEightBitTextShowsEnglishWhenTheAnsiCodePageCannotHoldTheText) {
  // Handles below 1000 are windows that know only 8-bit text.
  FakeWindowTexts texts(1000);
  RecordingControlSeam seam;
  ScopedControlSeam installed(&seam);
  HWND dialog = Window(5000);
  HWND foreignOk = Window(10);
  HWND foreignCancel = Window(11);
  seam.SetDialogItem(dialog, 1, foreignOk);
  seam.SetDialogItem(dialog, 2, foreignCancel);
  FakeLanguagePack hebrew;
  hebrew.texts = {{"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},  // Hebrew
                  {"0|btnCancel", "Annul\xC3\xA9"}};                     // Latin-1 can hold it

  EXPECT_EQ(TranslateSheetButtons(dialog), 2);
  EXPECT_EQ(texts.narrow[foreignOk], "OK");
  EXPECT_EQ(texts.narrow[foreignCancel], "Annul\xE9");
}

TEST(MenuAccessKeys, MarkedItemsFirstThenInitialsWithWrapping) {
  const std::vector<std::u16string> items = {u"&File", u"&Edit", u"E&xport", u"Export &as", u"&Format", u"Fo&&rm"};
  struct Case {
    char16_t typed;
    int highlighted;
    uint32_t expected;
  };
  const Case cases[] = {
      {u'e', -1, kMenuKeyExecute | 1},  // one marked item, any case
      {u'X', 3, kMenuKeyExecute | 2},
      {u'f', -1, kMenuKeySelect | 0},   // two marked: the first when none is highlighted
      {u'f', 0, kMenuKeySelect | 4},    // the next after the highlighted one
      {u'f', 4, kMenuKeySelect | 0},    // wrapping
      {u'r', -1, 0},                    // "&&" marks nothing, and no item begins with it
      {u'q', 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindMenuAccessKey(items, c.typed, c.highlighted), c.expected) << char(c.typed) << c.highlighted;
  // Without a marked match, the items beginning with the character.
  EXPECT_EQ(FindMenuAccessKey({u"Open", u"Options", u"Close"}, u'o', 0), kMenuKeySelect | 1);
  EXPECT_EQ(FindMenuAccessKey({u"Open", u"Close"}, u'c', -1), kMenuKeyExecute | 1);
  // Positions from 2000 on take no part.
  std::vector<std::u16string> many(2001, u"x");
  many[2000] = u"&Zed";
  EXPECT_EQ(FindMenuAccessKey(many, u'z', -1), 0u);
}

TEST(ToolTips, TheMapOfToolsToCommandsAndMessages) {
  struct Case {
    uint32_t tool;
    ToolTipSource expected;
  };
  const Case cases[] = {
      {1201, {512, 512, false, 0}},   {1209, {524, 524, false, 0}},     {1210, {516, 516, false, 0}},
      {978, {1113, 1113, false, 0}},  {1200, {511, 57600, false, 0}},   {809, {809, 949, true, 0}},
      {1079, {0x2080437, 40053, false, 0}}, {2039, {690, 690, true, 0}}, {2221, {0, 0, false, 0x98008AD}},
      {2225, {0, 0, false, 0x98008B1}}, {600, {}},                       {0, {}},
      {510, {510, 510, false, 0}},    {1300, {1300, 1300, false, 0}},   {40042, {40042, 949, false, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(GetToolTipSource(c.tool), c.expected) << c.tool;
}

TEST(ToolTips, TextIsTheCommandsLabelWithItsAccelerator) {
  ToolTipTexts texts;
  texts.commandText = [](uint32_t command) -> const char* {
    switch (command) {
      case 512: return "&Open...";
      case 809: return "&Link && Join...";
      default: return nullptr;
    }
  };
  texts.acceleratorText = [](uint32_t command) -> const char* { return command == 949 ? "Ctrl+L" : nullptr; };
  EXPECT_EQ(BuildToolTipText(1201, texts), u"Open");
  EXPECT_EQ(BuildToolTipText(809, texts), u"&Link && Join...  (Ctrl+L)");  // markup kept
  EXPECT_EQ(BuildToolTipText(600, texts), u"");
  EXPECT_EQ(BuildToolTipText(1300, texts), u"");  // a command without text
}

}  // namespace
