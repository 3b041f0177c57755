/*
 * Checks the settings object that carries a view's state between a live ViewState and the archive.
 * Capture copies a view in and Apply writes it back, with an optional list of living objects that
 * filters the selection. The valid flag steers Apply: a fresh object returns just part of its
 * state, while one that was loaded is valid. The last test saves and reloads the settings in both
 * archive formats.
 */
#include "document/pages/ViewSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "foundation/storage/ObjectArchive.h"

namespace {

TEST(ViewSettings, StartsAsANewViewShows) {
  EXPECT_EQ(CViewSettings().GetViewFlags(), 0x1010000u);
  EXPECT_EQ(CViewSettings(true).GetViewFlags(), 0x1000000u);
  CViewSettings settings;
  EXPECT_EQ(settings.GetTypeCode(), kTypeDocumentSettings);
  EXPECT_EQ(settings.GetDisplayTag(), 121);
  EXPECT_FALSE(settings.IsValid());
  // Not valid: only tag, lines and flags go back; the view keeps the rest.
  ViewState view;
  view.zoomPercent = 250;
  view.scrollX = 9;
  settings.Apply(view);
  EXPECT_EQ(view.displayTag, 121);
  EXPECT_EQ(view.zoomPercent, 250);
  EXPECT_EQ(view.scrollX, 9);
  std::unique_ptr<IArchiveObject> made(CreateObjectByType(kTypeDocumentSettings));
  ASSERT_NE(dynamic_cast<CViewSettings*>(made.get()), nullptr);
}

TEST(ViewSettings, CaptureKeepsThePageInTheFlagsAndApplySkipsObjectsThatWent) {
  CViewSettings a, b;  // stand-ins for selected objects
  ViewState view;
  view.displayTag = 5;
  view.displayLines = 2;
  view.viewFlags = 0x20010007;
  view.pageIndex = 3;
  view.zoomPercent = 75;
  view.scrollX = -4;
  view.scrollY = 12;
  view.selection = {&a, nullptr, &b};
  CViewSettings settings;
  settings.Capture(view);
  // The page index replaces the low bits of the flags word: 0x20010007 captured with page 3
  // becomes 0x20010003, and the high bits stay.
  EXPECT_EQ(settings.GetViewFlags(), 0x20010003u);
  EXPECT_EQ(settings.GetSelection().GetCount(), 2);
  PtrArray alive;
  // Only b is listed as alive, so Apply must drop a, although Capture stored both. The null entry
  // was already skipped at capture, hence the count of 2.
  alive.Add(static_cast<IArchiveObject*>(&b));
  ViewState back;
  settings.Apply(back, &alive);
  EXPECT_EQ(back.displayTag, 5);
  EXPECT_EQ(back.displayLines, 2);
  EXPECT_EQ(back.pageIndex, 3);
  EXPECT_EQ(back.zoomPercent, 75);
  EXPECT_EQ(back.scrollX, -4);
  EXPECT_EQ(back.scrollY, 12);
  EXPECT_EQ(back.selection, std::vector<IRuntimeObject*>{&b});
}

// The older form keeps three words; the current one flags, zoom and
// position around reserved bytes, then the selection.
TEST(ViewSettings, StoredFormsReadBackAndSetValid) {
  for (const bool old : {true, false}) {
    CViewSettings settings;
    ViewState view;
    view.displayTag = 44;
    view.displayLines = 6;
    view.pageIndex = 1;
    view.zoomPercent = 125;
    view.scrollX = 100;
    view.scrollY = 200;
    settings.Capture(view);
    CObjectArchive writer;
    if (old) writer.SetFormatVersion(kArchiveFormatOld);
    const uint8_t* block = writer.SaveObjectToBlock(&settings, false);
    ASSERT_NE(block, nullptr);
    // Header, root length, chunk length and 4-byte type code in the older
    // form; the chunk's own data follows.
    const int32_t header = old ? 12 : 20;
    // Framing takes 12 + 8 = 20 bytes in the older form and 20 + 5 = 25 in the current one. The
    // current payload gets just a lower bound, 53 bytes.
    const int32_t chunkData = writer.GetSize() - header - (old ? 8 : 5);
    if (old) { EXPECT_EQ(chunkData, 12); }
    else { EXPECT_GE(chunkData, 4 + 4 + 4 + 8 + 32 + 1); }
    CObjectArchive reader;
    CViewSettings back;
    ASSERT_NE(reader.LoadObject(block, static_cast<size_t>(writer.GetSize()), &back), nullptr);
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetViewFlags(), settings.GetViewFlags());
    EXPECT_EQ(back.GetDisplayTag(), old ? 44 : 121) << "the current form keeps the tag with the tree";
    // Three words leave no room for zoom or scroll, so an older block leaves them at 100 and 0.
    EXPECT_EQ(back.GetZoomPercent(), old ? 100 : 125);
    EXPECT_EQ(back.GetScrollY(), old ? 0 : 200);
  }
}

}  // namespace
