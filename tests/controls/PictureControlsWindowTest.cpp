// Pictures in dialogs: the picture control, the floating preview and the
// Pictures page, driven as a user would under Xvfb with real PNG files that
// wx's own encoder writes.

#include "controls/PictureControls.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "controls/CatalogueWindows.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/Menus.h"
#include "controls/PicturePages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/DataTip.h"
#include "controls/HoverTracker.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/pictures/BackgroundJobs.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"
#include "support/ModalDialogs.h"
#include "tests/controls/PropertySheetTest.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

namespace {

// A PNG of one colour with a darker frame, written by wx's encoder.
std::string WritePng(const std::string& path, int width, int height, unsigned char r, unsigned char g,
                     unsigned char b) {
  // The PNG handler must be registered before this runs, which SetUp does ahead of its own calls.
  // The edges are three pixels wide on each side, so for the 400 x 100 picture they cover x 0 to 2
  // and 397 to 399, and y 0 to 2 and 97 to 99.
  wxImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      image.SetRGB(x, y, edge ? r / 2 : r, edge ? g / 2 : g, edge ? b / 2 : b);
    }
  // SaveFile makes no folders, and the tests write into subfolders of a fresh directory. A folder
  // that exists already is no error here.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only return from a void function.
  // After a failed save the path is still returned, so the failure shows here first and again
  // where the picture is read.
  EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
  return path;
}

// A frame, a document and two PNG files for each test. The preview, the job queue, the catalogue
// windows and the layout direction live outside the fixture and outlast a test, so SetUp and
// TearDown put them back to a known state.
class PictureWindow : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    // A skip in the base's SetUp returns only from the base, so it is asked for again here.
    // TearDown still runs after a skip, which is why it tests the frame for null.
    if (IsSkipped()) return;
    InstallDocumentModel();
    previousWindows = SetCatalogueWindows(&GetGridCatalogueWindows());
    // wx keeps its image handlers in one list for the whole process and owns those added to it.
    // Asking first keeps every further test from adding another PNG handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // A preview left by an earlier test would bring its own size and place along, and the opening
    // rules could not be seen.
    DestroyPicturePreview();
    frame = new wxFrame(nullptr, wxID_ANY, "Pictures", wxPoint(0, 0), wxSize(1100, 760));
    frame->Show();
    doc = std::make_unique<CGlobal>();
    wide = WritePng(dir.path() + "/pics/wide.png", 400, 100, 60, 140, 220);
    square = WritePng(dir.path() + "/pics/square.png", 120, 120, 230, 150, 40);
  }
  // The order matters: windows first, then the workers, then the document. The controls and the
  // preview were handed plain pointers to the document's pictures, so the document must outlive
  // them and any read still under way.
  void TearDown() override {
    // The pointer leaves nothing under it for the next test's windows.
    wxUIActionSimulator().MouseMove(1900, 1060);
    PumpEvents(20);
    DestroyPicturePreview();
    // Destroy on a top-level window only marks it for deletion, and wx deletes it when events are
    // next processed. The pump that follows is what really removes the frame and its controls.
    if (frame) frame->Destroy();
    PumpEvents(10);
    // Reads may still be running for controls that have just gone. They are waited for, and the
    // pump after it uses up their wake-ups, before the document is released.
    GetBackgroundJobQueue().WaitIdle();
    PumpEvents(10);
    doc.reset();
    // Done here as well as in the tests, because a failed ASSERT leaves a test before its own
    // reset and the next one would open mirrored.
    SetRightToLeftLayout(false);
    SetCatalogueWindows(previousWindows);
    SettingsWindowTest::TearDown();
  }
  // The picture is put in the document before it is filled in. The snapshot comes last, so that it
  // holds both the file and the name and neither counts as a later edit. With a null name the name
  // property is not touched here.
  CPicture* NewPicture(const std::string& path, const char* name = nullptr) {
    auto* picture = new CPicture;
    doc->AddToLists(picture);
    picture->SetFile(Utf8ToU16(path).c_str(), true);
    if (name) picture->SetPropertyTextMarked(kPicturePropName, name);
    picture->TakeSnapshot();
    return picture;
  }
  // Waits for the reads under way and delivers them, until `done` or about
  // two seconds.
  static bool WaitFor(const std::function<bool()>& done) {
    // 80 rounds of 25 ms make the two seconds; the time spent in WaitIdle comes on top. Waiting
    // for the workers first means that the pump of the same round can already hand their results
    // to the windows.
    for (int i = 0; i < 80; ++i) {
      GetBackgroundJobQueue().WaitIdle();
      PumpEvents(25);
      if (done()) return true;
    }
    // The condition is asked once more after the last round, so `done` must be a plain question
    // that can be repeated without effect.
    return done();
  }
  // The text is left, top, right, bottom, not a width and a height. It goes straight to the
  // profile, so it must be written before the preview opens to have an effect there.
  static void SavePosition(const char* text) {
    WriteProfileString(kProfileSettings, kPreviewPositionSetting, Utf8ToU16(text).c_str());
  }
  // The empty default makes a position that was never saved come back as an empty string.
  static std::string SavedPosition() {
    return U16ToUtf8(GetProfileString(kProfileSettings, kPreviewPositionSetting, u""));
  }

  // A plain pointer, because wx deletes the window itself after Destroy.
  wxFrame* frame = nullptr;
  std::unique_ptr<CGlobal> doc;
  ICatalogueWindows* previousWindows = nullptr;
  std::string wide;
  std::string square;
};

}  // namespace

// ---------------------------------------------------------------------------
// Placement and sizing rules

TEST(PictureWindowRules, OpeningRectSettingTextAndAutomaticGrowth) {
  // The fallback is a 200 x 200 window placed 5 right of the cursor and 5 above it: 300 + 5 = 305,
  // 400 - 5 = 395, then 505 and 595.
  const POINT cursor{300, 400};
  struct Opening {
    RECT saved;
    RECT expected;
  };
  const Opening openings[] = {
      {{10, 10, 50, 310}, {305, 395, 505, 595}},    // 40 wide: at the cursor
      {{10, 10, 310, 50}, {305, 395, 505, 595}},    // 40 high
      {{0, 0, 0, 0}, {305, 395, 505, 595}},         // nothing saved
      {{50, 60, 250, 260}, {50, 60, 250, 260}},     // a real rectangle is kept
      {{500, 60, 400, 260}, {305, 395, 505, 595}},  // upside down
  };
  for (const Opening& o : openings) {
    const RECT r = PreviewOpeningRect(o.saved, cursor);
    EXPECT_EQ(r.left, o.expected.left);
    EXPECT_EQ(r.top, o.expected.top);
    EXPECT_EQ(r.right, o.expected.right);
    EXPECT_EQ(r.bottom, o.expected.bottom);
  }

  struct Text {
    const char16_t* text;
    bool ok;
  };
  // Exactly four whole numbers are wanted. Blanks around them and a minus sign are accepted, while
  // three or five numbers, letters and an empty text are refused. The last text has four numbers,
  // but its fourth does not fit in 32 bits.
  const Text texts[] = {{u"10,20,210,220", true}, {u" -5, 7 ,100,300", true}, {u"1,2,3", false},
                        {u"1,2,3,4,5", false},    {u"a,b,c,d", false},         {u"", false},
                        {u"1,2,3,99999999999", false}};
  for (const Text& t : texts) {
    RECT r{1, 1, 1, 1};
    EXPECT_EQ(ParsePreviewRect(t.text, r), t.ok) << U16ToUtf8(t.text);
  }
  // Writing and reading must agree for negative values too, since a window on a screen to the left
  // of the main one has a negative left edge.
  RECT back{};
  ASSERT_TRUE(ParsePreviewRect(FormatPreviewRect(RECT{-20, 30, 180, 330}), back));
  EXPECT_EQ(back.left, -20);
  EXPECT_EQ(back.bottom, 330);

  // Only a direction smaller than the image grows, to the image plus 6.
  EXPECT_EQ(PreviewGrownClientSize(wxSize(200, 200), 400, 100), wxSize(406, 200));
  // Height alone grows here: 400 is more than 200, so it becomes 400 + 6 = 406, while the width of
  // 100 already fits.
  EXPECT_EQ(PreviewGrownClientSize(wxSize(200, 200), 100, 400), wxSize(200, 406));
  EXPECT_EQ(PreviewGrownClientSize(wxSize(200, 200), 100, 100), wxSize(200, 200));
  // The boundary: a width of 200 in 200 fits and stays, but a height of 201 is one too many and
  // gives 201 + 6 = 207.
  EXPECT_EQ(PreviewGrownClientSize(wxSize(200, 200), 200, 201), wxSize(200, 207));
}

// ---------------------------------------------------------------------------
// The preview

TEST_F(PictureWindow, ASavedSlimRectangleOpensAtTheCursorAndTheWideImageGrowsOnlyTheWidth) {
  SavePosition("10,10,50,310");  // 40 x 300
  SetPicturePreviewAutoResize(true);
  wxUIActionSimulator mouse;
  mouse.MouseMove(300, 400);
  PumpEvents(50);
  // The pointer's place is read back instead of assumed, so the expected corner follows from where
  // it really is.
  const wxPoint cursor = wxGetMousePosition();
  CPicture* picture = NewPicture(wide, "Harbour");

  ShowPicturePreview(picture, frame);
  wxFrame* preview = GetPicturePreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(IsPicturePreviewVisible());
  EXPECT_EQ(preview->GetPosition(), wxPoint(cursor.x + 5, cursor.y - 5));
  // The client area may be smaller than the 200 x 200 window because of its border and title, so
  // its height is remembered for the comparison after the image arrives.
  const wxSize before = preview->GetClientSize();
  EXPECT_EQ(preview->GetSize(), wxSize(200, 200));
  EXPECT_EQ(preview->GetTitle(), "Harbour");

  // Once read, the 400 x 100 image widens the window; the height stays.
  ASSERT_TRUE(WaitFor([&] { return preview->GetClientSize().x == 406; })) << preview->GetClientSize().x;
  EXPECT_EQ(preview->GetClientSize().y, before.y);
  EXPECT_EQ(preview->GetPosition(), wxPoint(cursor.x + 5, cursor.y - 5)) << "the top-left corner stays";
  EXPECT_FALSE(SaveScreenshot(*preview, "picture-preview-wide").empty());

  // The context menu's Close: hidden, place saved, the owner told.
  int told = 0;
  // Bound on the frame because that is the owner given to ShowPicturePreview. The count tells
  // closings by the user, which are announced, from ClosePicturePreview, which is not.
  frame->Bind(EVT_PICTURE_PREVIEW_CLOSED, [&](wxCommandEvent&) { ++told; });
  wxCommandEvent close(wxEVT_MENU, MenuItemId(kCmdPreviewClose));
  // The command is sent straight to the window. A real popup menu would hold the test in its own
  // loop until someone chose an item.
  preview->ProcessWindowEvent(close);
  PumpEvents(20);
  EXPECT_FALSE(IsPicturePreviewVisible());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(GetPicturePreviewPicture(), nullptr);
  // The closed window is only hidden, so its rectangle can still be read. The saved right and
  // bottom are x + width and y + height, in the form that ParsePreviewRect reads.
  const wxRect r = preview->GetRect();
  EXPECT_EQ(SavedPosition(), std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.x + r.width) +
                                 "," + std::to_string(r.y + r.height));

  // Opened again: where it was left. ClosePicturePreview tells nobody.
  ShowPicturePreview(picture, frame);
  PumpEvents(20);
  // The same window comes back, so `preview` stays usable. Its client area is already 406 wide,
  // and the image asks for no further growth.
  EXPECT_EQ(preview->GetRect(), r);
  ClosePicturePreview();
  PumpEvents(20);
  EXPECT_EQ(told, 1);

  // Menu 1059 turns the automatic resize off, and the setting with it.
  ShowPicturePreview(picture, frame);
  PumpEvents(20);
  wxCommandEvent toggle(wxEVT_MENU, MenuItemId(kCmdPreviewAutoResize));
  // The resize was switched on at the start of the test, so a single toggle must leave it off.
  preview->ProcessWindowEvent(toggle);
  EXPECT_FALSE(IsPicturePreviewAutoResize());
  // The default of 7 is neither on nor off, so a 0 can only come from a stored setting.
  EXPECT_EQ(GetProfileInt(kProfileSettings, kPreviewAutoResizeSetting, 7), 0);
  // Escape closes as the user's close does.
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  preview->ProcessWindowEvent(escape);
  PumpEvents(20);
  EXPECT_FALSE(IsPicturePreviewVisible());
  EXPECT_EQ(told, 2);
}

TEST_F(PictureWindow, WithoutAutomaticResizeTheWindowKeepsItsSize) {
  SavePosition("100,100,300,300");
  SetPicturePreviewAutoResize(false);
  CPicture* picture = NewPicture(wide);
  // No owner is given, which the preview accepts. The saved 100,100,300,300 is a 200 x 200
  // rectangle, large enough to be kept.
  ShowPicturePreview(picture, nullptr);
  wxFrame* preview = GetPicturePreviewWindow();
  ASSERT_NE(preview, nullptr);
  // No change of size tells here that the read is over, so the wait looks for the thumbnail in the
  // cache record. Checking the size earlier would prove nothing, as the image would not have been
  // there to grow the window to 406.
  ASSERT_TRUE(WaitFor([&] { return picture->GetCacheRecord() && picture->GetCacheRecord()->GetThumbnail(); }));
  EXPECT_EQ(preview->GetRect(), wxRect(100, 100, 200, 200));
}

// ---------------------------------------------------------------------------
// The picture control

TEST_F(PictureWindow, ClosingTheLastPictureControlClosesThePreview) {
  // The count covers the whole process, so the test compares with what it found and not with zero.
  const int before = GetPictureControlCount();
  auto* a = new CPictureControl(frame, 1056, wxPoint(10, 10), wxSize(160, 160));
  auto* b = new CPictureControl(frame, 1057, wxPoint(200, 10), wxSize(160, 160));
  EXPECT_EQ(GetPictureControlCount(), before + 2);
  CPicture* picture = NewPicture(square, "Garden");
  SetControlPicture(a, picture);
  SetControlPicture(b, picture);
  ASSERT_TRUE(WaitFor([&] { return a->GetShownImage() != nullptr; }));

  // A click on the image opens the preview with its picture.
  RECT image{};
  // The rectangle is known only once the image is shown, hence the wait before it. It is in the
  // control's own coordinates, while the simulator needs screen ones.
  ASSERT_TRUE(a->GetImageRect(image));
  wxUIActionSimulator mouse;
  const wxPoint at = a->ClientToScreen(wxPoint((image.left + image.right) / 2, (image.top + image.bottom) / 2));
  mouse.MouseMove(at);
  PumpEvents(30);
  mouse.MouseClick();
  PumpEvents(50);
  EXPECT_TRUE(IsPicturePreviewVisible());
  EXPECT_EQ(GetPicturePreviewPicture(), picture);

  // The picture goes from the preview together with the control that opened it, although the other
  // control still shows the same picture. The window itself closes only with the last control.
  a->Destroy();
  PumpEvents(20);
  EXPECT_TRUE(IsPicturePreviewVisible()) << "another picture control is open";
  EXPECT_EQ(GetPicturePreviewPicture(), nullptr) << "but the preview shows nothing";
  b->Destroy();
  PumpEvents(20);
  EXPECT_EQ(GetPictureControlCount(), before);
  EXPECT_FALSE(IsPicturePreviewVisible());
}

TEST_F(PictureWindow, ChangingTheFileWithTheSameANewAndAnEmptyPath) {
  auto* control = new CPictureControl(frame, 1056, wxPoint(10, 10), wxSize(160, 160));
  CPicture* picture = NewPicture(square);
  SetControlPicture(control, picture);
  ASSERT_TRUE(WaitFor([&] { return control->GetShownImage() != nullptr; }));
  // The record's address serves as its identity: the same pointer later means that the cache entry
  // was kept, a different one that the picture moved to another.
  CPictureFileInfo* record = picture->GetCacheRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(control->GetShownImage()->GetWidth(), 120);

  // The same file: nothing is read again, the record stays.
  SetControlPicturePath(control, Utf8ToU16(square).c_str());
  // Asked at once, before events are pumped or the workers are waited for, so that a newly queued
  // read has little chance to slip by.
  EXPECT_EQ(GetBackgroundJobQueue().GetPendingCount(), 0u);
  EXPECT_EQ(control->GetWaitingReads(), 0u);
  EXPECT_EQ(picture->GetCacheRecord(), record);
  EXPECT_NE(control->GetShownImage(), nullptr);

  // A new file: the picture takes it and shows the new image; the old
  // record stays for any other picture of that file.
  SetControlPicturePath(control, Utf8ToU16(wide).c_str());
  // The path changes at once, but the image needs a read, so only the image is waited for. Width
  // tells the two files apart: 120 for the square one, 400 for the wide one.
  EXPECT_EQ(U16ToUtf8(picture->GetStoredPath()), wide);
  ASSERT_TRUE(WaitFor([&] { return control->GetShownImage() && control->GetShownImage()->GetWidth() == 400; }));
  EXPECT_NE(picture->GetCacheRecord(), record);
  // The old record is read through the pointer kept from before, after the picture has left it.
  // This relies on the cache keeping records that no longer belong to this picture.
  EXPECT_EQ(U16ToUtf8(record->GetPath()), square);
  EXPECT_FALSE(SaveScreenshot(*control, "picture-control-wide").empty());

  // An empty path: nothing shown and nothing read.
  SetControlPicturePath(control, u"");
  EXPECT_TRUE(picture->GetStoredPath().empty());
  EXPECT_EQ(control->GetShownImage(), nullptr);
  EXPECT_EQ(picture->GetCacheRecord(), nullptr);
  EXPECT_EQ(GetBackgroundJobQueue().GetPendingCount(), 0u);
  PumpEvents(20);
  EXPECT_EQ(control->GetWaitingReads(), 0u);

  // A window that is no picture control is left alone.
  wxWindow plain(frame, wxID_ANY);
  // The picture's path is empty from the step before, so either call would show by filling it if
  // it took this window for a picture control.
  SetControlPicturePath(&plain, Utf8ToU16(square).c_str());
  SetControlPictureCancel(&plain, picture);
  EXPECT_TRUE(picture->GetStoredPath().empty());
}

TEST_F(PictureWindow, AReadFinishingAfterItsControlWentIsNeverDelivered) {
  // Many pictures, so that reads are still under way when the control goes.
  std::vector<CPicture*> pictures;
  for (int i = 0; i < 6; ++i)
    pictures.push_back(NewPicture(WritePng(dir.path() + "/many/p" + std::to_string(i) + ".png", 900, 700, 20 * i, 90, 40)));
  // Each control is deleted directly after its read was asked for, with no events pumped between.
  // Results reach a window only through events, so even a read that finishes early cannot be
  // delivered first.
  for (CPicture* picture : pictures) {
    auto* control = new CPictureControl(frame, wxID_ANY, wxPoint(10, 10), wxSize(80, 80));
    SetControlPicture(control, picture);
    delete control;
  }
  // The workers finish; their wake-ups find no control and do nothing.
  GetBackgroundJobQueue().WaitIdle();
  // Without this pump the wake-ups would still be waiting, and the null thumbnails below would
  // prove nothing about dropping them.
  PumpEvents(50);
  for (CPicture* picture : pictures) {
    CPictureFileInfo* record = picture->GetCacheRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetThumbnail(), nullptr) << "a result with no window to take it is dropped";
  }
}

// ---------------------------------------------------------------------------
// The Pictures page

TEST_F(PictureWindow, ThePicturesPageBesideThePreviewInEnglishAndHebrew) {
  InstallPropertyPages();
  auto* place = new CPlace;
  doc->AddToLists(place);
  place->SetPropertyTextMarked(Props::Place::kName, "Haifa");
  CPicture* harbour = NewPicture(wide, "Harbour");
  CPicture* garden = NewPicture(square, "Garden");
  // The order in the list is the order of the page's records: index 0 is Harbour and index 1 is
  // Garden, which SelectRecord(1) picks below.
  PtrArray list;
  list.Add(harbour);
  list.Add(garden);
  ASSERT_EQ(place->SetPropertyList(kPropPictures, list), kPropOk);
  place->TakeSnapshot();
  doc->UpdateReferences();
  SavePosition("640,40,900,300");
  SetPicturePreviewAutoResize(false);

  for (bool hebrew : {false, true}) {
    SCOPED_TRACE(hebrew ? "Hebrew" : "English");
    // The direction is set before the sheet is built, because windows take their layout when they
    // are created.
    SetRightToLeftLayout(hebrew);
    if (hebrew) garden->SetPropertyTextMarked(kPicturePropName, "\xD7\x92\xD7\x9F \xD7\x94\xD7\x91\xD7\x99\xD7\xAA");
    sheettest::RunSheet(frame, *place, [&](CPropertySheetBase& sheet) {
      auto* page = sheettest::FindPage<CPicturesPage>(sheet);
      // An ASSERT inside this function leaves only the function, not the test, so the loop still
      // goes on to the next language.
      ASSERT_NE(page, nullptr);
      page->ActivateSelf();
      sheet.Move(10, 10);
      ASSERT_TRUE(page->SelectRecord(1));
      PumpEvents(30);
      EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(PictureFieldIds::kName))),
                hebrew ? "\xD7\x92\xD7\x9F \xD7\x94\xD7\x91\xD7\x99\xD7\xAA" : "Garden");
      auto* control = CPictureControl::From(page->GetItem(PictureFieldIds::kImage));
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->GetLayoutDirection(), wxLayout_LeftToRight) << "pictures are never mirrored";
      ASSERT_TRUE(WaitFor([&] { return control->GetShownImage() != nullptr; }));
      EXPECT_EQ(control->GetShownImage()->GetWidth(), 120);
      OpenPreviewFromControl(control);
      PumpEvents(30);
      ASSERT_TRUE(IsPicturePreviewVisible());
      wxFrame* preview = GetPicturePreviewWindow();
      // Placed from the sheet's real right edge, as its width may differ between the languages.
      // The 12 pixels keep the two windows apart in the picture of the screen.
      preview->Move(sheet.GetScreenRect().GetRight() + 12, 40);
      ASSERT_TRUE(WaitFor([&] { return GetPicturePreviewPicture() != nullptr; }));
      PumpEvents(50);
      // Refresh only marks the window as needing paint; Update paints it now, before the
      // screenshots are taken.
      preview->Refresh();
      preview->Update();
      EXPECT_EQ(sheet.GetLayoutDirection(), hebrew ? wxLayout_RightToLeft : wxLayout_LeftToRight);
      EXPECT_EQ(page->GetGridWindow()->Grid().GetRowCount(), 2);
      EXPECT_FALSE(SaveScreenshot(sheet, hebrew ? "pictures-page-hebrew" : "pictures-page-english").empty());
      EXPECT_FALSE(SaveScreenshot(*frame, hebrew ? "pictures-page-preview-hebrew" : "pictures-page-preview-english").empty());
      // Closed inside the sheet's run, so that the next language starts without a preview.
      ClosePicturePreview();
    });
  }
  SetRightToLeftLayout(false);
}

TEST_F(PictureWindow, ThePicturesPageEditsOnOkAsOneStepAndRefusesAFileThatIsNoPicture) {
  InstallPropertyPages();
  auto* place = new CPlace;
  doc->AddToLists(place);
  // A place's sheet is saved only with a name.
  place->SetPropertyTextMarked(Props::Place::kName, "Haifa");
  place->TakeSnapshot();
  CPicture* harbour = NewPicture(wide, "Harbour");
  CPicture* garden = NewPicture(square, "Garden");
  PtrArray list;
  list.Add(harbour);
  list.Add(garden);
  ASSERT_EQ(place->SetPropertyList(kPropPictures, list), kPropOk);
  place->TakeSnapshot();
  doc->UpdateReferences();
  const std::string text = dir.path() + "/pics/notes.txt";
  {
    std::FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture at all", f);
    std::fclose(f);
  }
  std::vector<std::u16string> messages;
  // The sink stands in for the message box, which would otherwise wait for an answer. It holds a
  // reference to `messages`, so the former sink must be put back before this test ends.
  MessageBoxSink previous = SetMessageBoxSink([&](uint32_t, const std::u16string& message) {
    messages.push_back(message);
    return IDOK;
  });
  UndoHistory& history = doc->History();
  // Counted after all the preparation, so that only what the sheet does can add to it.
  const int32_t steps = history.GetStepCount();

  sheettest::RunSheet(frame, *place, [&](CPropertySheetBase& sheet) {
    auto* page = sheettest::FindPage<CPicturesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    ASSERT_TRUE(page->SelectRecord(1));
    PumpEvents(20);
    // A dropped file that is no picture changes nothing and says why.
    EXPECT_FALSE(page->DropFile(Utf8ToU16(text)));
    // ASSERT, because the next line reads the first message and there must be one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Utf8ToU16(text)), std::u16string::npos) << U16ToUtf8(messages[0]);
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(PictureFieldIds::kName))), "Garden");
    EXPECT_EQ(U16ToUtf8(garden->GetStoredPath()), square);
    // A real picture: the fields follow it, the name (the old file's title
    // or a name of the user's) as the rule says; the model waits for OK.
    EXPECT_TRUE(page->DropFile(Utf8ToU16(wide)));
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(PictureFieldIds::kRelative))), wide);
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(PictureFieldIds::kName))), "Garden") << "the user's own name stays";
    EXPECT_EQ(U16ToUtf8(garden->GetStoredPath()), square) << "nothing changes before OK";
    // Garden becomes the primary picture.
    auto* primary = dynamic_cast<wxCheckBox*>(page->GetItem(PictureFieldIds::kPrimary));
    ASSERT_NE(primary, nullptr);
    EXPECT_FALSE(primary->GetValue());
    // SetValue changes a wxCheckBox without sending an event, so the page would not notice. The
    // event a click causes is built and sent by hand with the same id, state and source.
    primary->SetValue(true);
    wxCommandEvent check(wxEVT_CHECKBOX, PictureFieldIds::kPrimary);
    check.SetInt(1);
    check.SetEventObject(primary);
    primary->ProcessWindowEvent(check);
    page->PressSheetOk();
  });
  SetMessageBoxSink(previous);
  // The picture object itself got the new file; no other object took its place in the list.
  EXPECT_EQ(U16ToUtf8(garden->GetStoredPath()), wide);
  EXPECT_EQ(place->GetPrimaryPicture(), garden);
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(U16ToUtf8(garden->GetStoredPath()), square) << "one step undoes the file and the primary";
  EXPECT_NE(place->GetPrimaryPicture(), garden);
}

namespace {

// The icon's texts show when the mouse rests on it, the first above the
// second, and go when it leaves.
TEST_F(PictureWindow, TheIconShowsItsTextsWhileTheMouseRestsOnIt) {
  // Ticks of the hover tracker are made by hand here, so the test does not depend on when a timer
  // fires.
  auto* icon = new CIconControl(frame, 7301, 0);
  icon->SetSize(40, 40, 32, 32);
  icon->SetTextA(u"Index person");
  icon->SetTextB(u"The person the diagram is about");
  // The two texts are joined by a line break. With only one of them set, as further down, the
  // break goes too.
  EXPECT_EQ(icon->GetTipText(), u"Index person\nThe person the diagram is about");
  PumpEvents(30);
  wxUIActionSimulator mouse;
  mouse.MouseMove(icon->GetScreenRect().GetPosition() + wxPoint(10, 10));
  PumpEvents(60);
  // The pointer moves by one pixel inside the icon, so that the control gets a movement of its own
  // after the one that entered it.
  mouse.MouseMove(icon->GetScreenRect().GetPosition() + wxPoint(11, 11));
  PumpEvents(60);
  ASSERT_EQ(GetHoverTracker().GetWindow(), ToHandle(icon));
  // Up to four ticks, each after 260 ms, give the tip about one second (4 x 260 = 1,040 ms) and
  // stop as soon as it shows.
  for (int tick = 0; tick < 4 && !IsDataTipShown(); ++tick) {
    wxMilliSleep(260);
    HoverTrackerTick();
    PumpEvents(10);
  }
  ASSERT_TRUE(IsDataTipShown());
  EXPECT_EQ(GetDataTipText(), icon->GetTipText());
  icon->OnHoverLeave(0, 0);
  EXPECT_FALSE(IsDataTipShown());
  // One text alone is the tip; none shows nothing.
  icon->SetTextA(u"");
  EXPECT_EQ(icon->GetTipText(), u"The person the diagram is about");
  icon->SetTextB(u"");
  // The tip is asked for directly, with both texts empty, so its absence comes from the missing
  // text and not from a mouse that did not rest.
  icon->OnHoverShowTip(0, 0);
  EXPECT_FALSE(IsDataTipShown());
}

}  // namespace
