// Relink Pictures: the path rule as one table, then the dialog driven as a
// user would (source, destination, Relink, Close or Cancel) with the model
// and its undo history checked.

#include "controls/RelinkPictures.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/pictures/PictureRecord.h"
#include "support/ModalDialogs.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Needs neither window nor document: both functions under test work on plain strings. The table
// drives RelinkedPath, and the lists after it check the folders that RelinkSourceChoices offers
// for a set of picture paths.
TEST(PictureRelinkRules, WhichPathsMoveAndWhere) {
  struct Case {
    const char16_t* path;
    const char16_t* source;
    const char16_t* destination;
    const char16_t* expected;  // null: untouched
  };
  // A match takes the source folder off the front and joins what is left to the destination with
  // one separator. C:\Pics\2019\a.jpg with source C:\Pics leaves 2019\a.jpg, which becomes
  // D:\Archive\2019\a.jpg. Extra separators at the end of either folder, or after the source in
  // the path, must not double up in the result. A path equal to the source has no remainder and
  // does not move.
  const Case cases[] = {
      // "*": every picture, the destination plus its file name.
      {u"C:\\Pics\\2019\\a.jpg", u"*", u"D:\\Archive", u"D:\\Archive\\a.jpg"},
      {u"photos\\b.png", u"*", u"D:\\Archive\\", u"D:\\Archive\\b.png"},
      {u"c.png", u"*", u"E:\\New", u"E:\\New\\c.png"},
      // A folder: only below it, on a separator boundary.
      {u"C:\\Pics\\2019\\a.jpg", u"C:\\Pics", u"D:\\Archive", u"D:\\Archive\\2019\\a.jpg"},
      {u"C:\\Pics\\a.jpg", u"C:\\Pics\\", u"D:\\Archive\\", u"D:\\Archive\\a.jpg"},
      {u"C:\\Pictures\\a.jpg", u"C:\\Pics", u"D:\\Archive", nullptr},
      {u"C:\\Pics", u"C:\\Pics", u"D:\\Archive", nullptr},
      {u"C:\\Other\\a.jpg", u"C:\\Pics", u"D:\\Archive", nullptr},
      {u"c:\\pics\\a.jpg", u"C:\\Pics", u"D:\\Archive", nullptr},  // paths compare exactly
      {u"C:\\Pics\\\\a.jpg", u"C:\\Pics", u"D:\\Archive\\\\", u"D:\\Archive\\a.jpg"},
      // Paths written with '/' match too; the destination's form wins.
      {u"/home/ann/pics/a.jpg", u"/home/ann/pics", u"/srv/pics", u"/srv/pics/a.jpg"},
      {u"C:/Pics/a.jpg", u"C:\\Pics", u"D:\\Archive", u"D:\\Archive\\a.jpg"},
      // The relative entry: relative paths only.
      {u"photos\\b.png", kRelinkAllRelative, u"D:\\Archive", u"D:\\Archive\\photos\\b.png"},
      {u"C:\\Pics\\a.jpg", kRelinkAllRelative, u"D:\\Archive", nullptr},
      // An empty destination leaves the rest (relative to the document).
      {u"C:\\Pics\\2019\\a.jpg", u"C:\\Pics", u"", u"2019\\a.jpg"},
      {u"", u"*", u"D:\\Archive", nullptr},
      {u"D:\\Archive\\a.jpg", u"*", u"D:\\Archive", nullptr},  // already there: not counted
  };
  for (const Case& c : cases) {
    // The function's verdict is its return value. The out string is compared only for rows that
    // expect a move; what it holds after a false return is not checked.
    std::u16string out = u"unchanged";
    const bool moved = RelinkedPath(c.path, c.source, c.destination, out);
    SCOPED_TRACE(U16ToUtf8(c.path) + " | " + U16ToUtf8(c.source) + " | " + U16ToUtf8(c.destination));
    EXPECT_EQ(moved, c.expected != nullptr);
    // The guard is needed because a null expected text cannot be turned into a string for the
    // comparison.
    if (c.expected) {
      EXPECT_EQ(U16ToUtf8(out), U16ToUtf8(c.expected));
    }
  }

  // Three paths and an empty one give six entries: the two fixed ones first, then each folder
  // above a picture, parents before children. C:\Pics lies above two of the pictures but is listed
  // once, and the empty path adds nothing.
  const std::vector<std::u16string> choices =
      RelinkSourceChoices({u"C:\\Pics\\2019\\a.jpg", u"C:\\Pics\\b.jpg", u"photos\\c.png", u""});
  const std::vector<std::u16string> expected{u"*",        kRelinkAllRelative, u"C:\\",
                                             u"C:\\Pics", u"C:\\Pics\\2019",  u"photos"};
  EXPECT_EQ(choices, expected);
  // A picture directly in the drive's root has only the root itself to offer.
  EXPECT_EQ(RelinkSourceChoices({u"C:\\a.jpg"}), (std::vector<std::u16string>{u"*", u"C:\\"}))
      << "no relative entry without a relative path";
}

namespace {

// Gives each test a fresh document with three pictures. Two lie below C:\Pics at different depths;
// the one between them lies in C:\Pictures, which begins with the same letters but is another
// folder, so a plain prefix match would show up as a wrong rename.
class PictureRelinkWindow : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so the derived one has to stop by
    // itself before it builds a document.
    if (IsSkipped()) return;
    InstallDocumentModel();
    doc = std::make_unique<CGlobal>();
    for (const char16_t* path : {u"C:\\Pics\\2019\\a.jpg", u"C:\\Pictures\\b.jpg", u"C:\\Pics\\c.jpg"}) {
      auto* picture = new CPicture;
      doc->AddToLists(picture);
      picture->SetPath(path);
      // Taken after SetPath, so that the snapshot holds the starting path, which the Undo and
      // Cancel checks expect to find again.
      picture->TakeSnapshot();
      pictures.push_back(picture);
    }
  }
  void TearDown() override {
    // The document goes before the base class takes its own set-up down. After a skipped SetUp the
    // pointer is still null and the reset does nothing.
    doc.reset();
    SettingsWindowTest::TearDown();
  }
  // The index follows the order of the paths in SetUp: 0 is the picture in 2019, 1 the one in
  // C:\Pictures, 2 the one directly in C:\Pics.
  std::string PathOf(int i) const { return U16ToUtf8(pictures[static_cast<size_t>(i)]->GetStoredPath()); }
  // Runs the dialog: fills source and destination, presses Relink, checks
  // the log, and ends with the button given.
  bool Run(const char* source, const char* destination, int endButton, std::string* log,
           const char* screenshot = nullptr) {
    ModalDialogs dialogs;
    // Queued before the dialog is opened, because RunRelinkPicturesDialog does not return until
    // the dialog has ended. The callback runs inside that call, so the locals it captures by
    // reference are still there.
    dialogs.Queue([&](wxDialog& dialog) {
      auto* relink = dynamic_cast<CRelinkPicturesDialog*>(&dialog);
      ASSERT_NE(relink, nullptr);
      PumpEvents(30);
      relink->SetItemTextUtf8(CRelinkPicturesDialog::kSource, source);
      relink->SetItemTextUtf8(CRelinkPicturesDialog::kDestination, destination);
      // The event is handed straight to the button, without a mouse. It is processed before the
      // call returns, so the renames are done when the log is read.
      wxCommandEvent press(wxEVT_BUTTON, CRelinkPicturesDialog::kRelink);
      relink->GetItem(CRelinkPicturesDialog::kRelink)->ProcessWindowEvent(press);
      PumpEvents(20);
      // Read before the end button is pressed. The log therefore still tells of the renames even
      // when Cancel takes them back afterwards.
      if (log) *log = U16ToUtf8(GetWxWindowText(*relink->GetItem(CRelinkPicturesDialog::kLog)));
      if (screenshot) {
        EXPECT_FALSE(SaveScreenshot(dialog, screenshot).empty());
      }
      wxCommandEvent end(wxEVT_BUTTON, endButton);
      relink->GetItem(endButton)->ProcessWindowEvent(end);
    });
    // True means that changes were accepted. Cancel gives false, and so does Close when nothing
    // was renamed.
    return RunRelinkPicturesDialog(*doc, nullptr);
  }

  std::unique_ptr<CGlobal> doc;
  std::vector<CPicture*> pictures;
};

}  // namespace

TEST_F(PictureRelinkWindow, CloseKeepsOneUndoStepAndTheLogSaysWhatMoved) {
  UndoHistory& history = doc->History();
  // Steps are counted from here, so whatever SetUp may have put into the history does not matter.
  const int32_t steps = history.GetStepCount();
  std::string log;
  EXPECT_TRUE(Run("C:\\Pics", "D:\\Archive", wxID_OK, &log, "relink-pictures-close"));
  EXPECT_EQ(PathOf(0), "D:\\Archive\\2019\\a.jpg");
  EXPECT_EQ(PathOf(1), "C:\\Pictures\\b.jpg") << "C:\\Pics is no folder of C:\\Pictures";
  EXPECT_EQ(PathOf(2), "D:\\Archive\\c.jpg");
  // The whole log is compared: one line for each renamed picture in document order, none for the
  // picture that stayed, then the count and the invitation to close.
  EXPECT_EQ(log,
            "Renamed 'C:\\Pics\\2019\\a.jpg' to 'D:\\Archive\\2019\\a.jpg'\n"
            "Renamed 'C:\\Pics\\c.jpg' to 'D:\\Archive\\c.jpg'\n"
            "2 files renamed.\n"
            "Press the \"Close\" button to accept the changes.\n");
  // Two pictures changed, yet the history grows by one step: the whole session in the dialog is a
  // single edit.
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  // Closing also stores the source and destination in the profile, as they were typed.
  EXPECT_EQ(U16ToUtf8(GetProfileString(kProfileSettings, kRelinkSourceSetting, u"")), "C:\\Pics");
  EXPECT_EQ(U16ToUtf8(GetProfileString(kProfileSettings, kRelinkDestinationSetting, u"")), "D:\\Archive");

  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(PathOf(0), "C:\\Pics\\2019\\a.jpg") << "one step undoes every path";
  EXPECT_EQ(PathOf(2), "C:\\Pics\\c.jpg");
}

TEST_F(PictureRelinkWindow, CancelPutsEveryPathBackAndNothingMatchingSaysSo) {
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  std::string log;
  // The source * covers the three pictures whatever their folder, so the count in the log is 3 and
  // each of them has to be put back.
  EXPECT_FALSE(Run("*", "E:\\All", wxID_CANCEL, &log));
  // A search limited to position 0 tests how the log begins; the lines after the first are left
  // open.
  EXPECT_EQ(log.rfind("Renamed 'C:\\Pics\\2019\\a.jpg' to 'E:\\All\\a.jpg'\n", 0), 0u) << log;
  EXPECT_NE(log.find("3 files renamed.\n"), std::string::npos) << log;
  EXPECT_EQ(PathOf(0), "C:\\Pics\\2019\\a.jpg");
  EXPECT_EQ(PathOf(1), "C:\\Pictures\\b.jpg");
  EXPECT_EQ(PathOf(2), "C:\\Pics\\c.jpg");
  // A cancelled session must leave no step behind, not even one that changes nothing.
  EXPECT_EQ(history.GetStepCount(), steps);

  // A source that covers nothing: no rename, no invitation to Close.
  EXPECT_FALSE(Run("C:\\Nowhere", "E:\\All", wxID_OK, &log));
  EXPECT_EQ(log, "0 files renamed.\n");
  // wxID_OK ended this run, but without a rename there is nothing to undo, so no step may be
  // added.
  EXPECT_EQ(history.GetStepCount(), steps);
}
