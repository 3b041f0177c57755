// The program's fonts: the text font at two screen resolutions, the size
// ladder, the face cache and the fonts the model draws with.
#include "controls/Fonts.h"

#include <gtest/gtest.h>

#include "document/drawn/DrawObject.h"
#include "document/pages/DisplaySettings.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

// Text height is worked out as plain arithmetic: half the screen unit plus eight times it, divided
// by 72, with the fraction dropped. For -72 that is (-36 - 576) / 72 = -8.5, which gives -8, so
// rounding instead of truncating would fail here.
TEST(FontsArithmetic, TheTextFontIsEightAndAHalfPoints) {
  EXPECT_EQ(TextFontHeightFor(-96), -11) << "the ladder's -11 font at 96 dpi";
  EXPECT_EQ(TextFontHeightFor(-120), -14) << "(-120/2 - 960) / 72, truncated toward zero";
  EXPECT_EQ(TextFontHeightFor(-144), -17);
  EXPECT_EQ(TextFontHeightFor(-72), -8);
  // Sixteen size indices share eight ladder heights, so a size goes through two lookups: index 7
  // gives step 2, and step 2 gives height -11.
  const int steps[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 7};
  const int heights[8] = {-6, -8, -11, -16, -22, -32, -48, -96};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CFaceFonts::SizeIndexToStep(i), steps[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CFaceFonts::LadderHeight(i), heights[i]);
  EXPECT_EQ(CFaceFonts::SizeIndexToStep(99), 7) << "held to the range";
  EXPECT_EQ(CFaceFonts::SizeIndexToStep(-3), 0);
}

class FontsWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip in the base SetUp only returns to this override, so it has to be checked again before
    // going on.
    if (IsSkipped()) return;
    SetSettingsFolder(dir.path() + "/user");
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // The screen unit is shared by the whole program, and a failed ASSERT can leave a test at 120
    // dpi, so 96 is put back here. The temporary folder still exists at this point, as members are
    // destroyed after TearDown.
    InitFonts(96);
  }
  testsupport::TempDir dir;
};

TEST_F(FontsWindow, At96And120Dpi) {
  InitFonts(96);
  EXPECT_EQ(GetScreenHeightUnit(), -96);
  CFaceFonts* global = GetGlobalFaceFonts();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->GetFaceName(), "Arial") << "an empty FontName gives Arial";
  EXPECT_EQ(global->GetTextFontHeight(), -11);
  EXPECT_TRUE(global->GetTextFont().IsSameAs(global->GetFontBySize(7))) << "the -11 ladder font itself";
  EXPECT_DOUBLE_EQ(global->GetFontBySize(14).GetFractionalPointSize(), 72.0) << "96 pixels at 96 dpi";

  // The pointer fetched at 96 dpi is read again below, so InitFonts has to rebuild the global face
  // in place and not replace it.
  InitFonts(120);
  EXPECT_EQ(GetScreenHeightUnit(), -120);
  EXPECT_EQ(global->GetTextFontHeight(), -14);
  const wxFont& text = global->GetTextFont();
  ASSERT_TRUE(text.IsOk());
  EXPECT_NEAR(text.GetFractionalPointSize(), 14 * 72.0 / 120, 0.01) << "14 pixels at 120 dpi";
  // Index 6 shares step 2 with index 7, hence 11 pixels: 11 * 72 / 120 = 6.6 points.
  EXPECT_NEAR(global->GetFontBySize(6).GetFractionalPointSize(), 11 * 72.0 / 120, 0.01);
  EXPECT_EQ(global->GetTextFontItalic().GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_TRUE(global->GetTextFontUnderlined().GetUnderlined());
  EXPECT_TRUE(global->GetTextFontUnderlinedItalic().GetUnderlined());
  EXPECT_EQ(global->GetTextFontUnderlinedItalic().GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_TRUE(global->GetUnderlinedFontBySize(0).GetUnderlined());
  EXPECT_EQ(MakeBoldFont(text).GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_TRUE(MakeStrikeOutFont(text).GetStrikethrough());

  HKEY key = GetSettingsKey(true);
  RegWriteTextW(key, "FontName", u"DejaVu Serif");
  RegCloseKey(key);
  // The new FontName is expected to show only after the fonts are set up again.
  InitFonts(96);
  EXPECT_EQ(GetGlobalFaceFonts()->GetFaceName(), "DejaVu Serif");
  EXPECT_STREQ(GetDefaultFontName(), "DejaVu Serif") << "the model's default font";
}

TEST_F(FontsWindow, FacesAreSharedAndTheLastReleaseEndsThem) {
  CFaceFonts* a = GetFaceFonts("DejaVu Sans Mono");
  CFaceFonts* b = GetFaceFonts("DejaVu Sans Mono");
  EXPECT_EQ(a, b);
  // Each GetFaceFonts call adds a reference, even when it returns an existing face, and needs its
  // own Release.
  EXPECT_EQ(a->RefCount(), 2);
  CFaceFonts* other = GetFaceFonts("dejavu sans mono");
  EXPECT_NE(other, a) << "names compare exactly";
  other->Release();
  b->Release();
  EXPECT_EQ(a->RefCount(), 1);
  a->Release();

  // The model's shared records: one per name, holding the face.
  DisplayFontRef first = AcquireDisplayFont("DejaVu Sans");
  DisplayFontRef second = AcquireDisplayFont("DejaVu Sans");
  EXPECT_EQ(first, second);
  ASSERT_NE(first->handle, nullptr);
  EXPECT_EQ(static_cast<CFaceFonts*>(first->handle)->GetFaceName(), "DejaVu Sans");
  DisplayFontRef unnamed = AcquireDisplayFont("");
  EXPECT_EQ(unnamed->name, "") << "the document's name is kept as it was";

  // Drawn objects take the ladder of the global face by their size index.
  InitFonts(96);
  // Index 7 leads to the ladder's -11, while the HFONT record holds the height as positive 11.
  HFONT font = GetObjectFont(nullptr, 7);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->height, 11);
  EXPECT_EQ(font->face, GetGlobalFaceFonts()->GetFaceName());
  EXPECT_EQ(GetObjectFont(nullptr, 15)->height, 96);
}

TEST_F(FontsWindow, TheActiveDocumentChoosesTheEditFont) {
  InitFonts(96);
  EXPECT_EQ(GetDocumentEditFont(), nullptr) << "no document";
  // The upright edit font is null without a document, but the italic one falls back to the
  // dialog's italic, so only the former needs a null check.
  EXPECT_TRUE(GetDocumentEditFontItalic()->IsSameAs(GetDialogFontItalic()));
  CFaceFonts* faces = GetFaceFonts("DejaVu Serif");
  SetActiveDocumentFonts(faces, 0);
  ASSERT_NE(GetDocumentEditFont(), nullptr);
  EXPECT_TRUE(GetDocumentEditFont()->IsSameAs(faces->GetTextFont()));
  SetActiveDocumentFonts(faces, kDocumentEditFontSystem);
  EXPECT_EQ(GetDocumentEditFont(), nullptr) << "bit 0x40 asks for the system font";
  EXPECT_NE(GetDocumentFont1(), nullptr);
  EXPECT_TRUE(GetDocumentEditFontItalic()->IsSameAs(GetDialogFontItalic()));
  // The active document lets go of the face before this test gives up its reference.
  SetActiveDocumentFonts(nullptr, 0);
  faces->Release();
}

}  // namespace
