// Saving a tree that lies away from the origin, from the File menu of the
// running editor: the question comes once for a document; Cancel stops the
// save and leaves the file on disk as it was; Yes moves the tree to the
// origin as one undo step and saves it there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "controls/TreeSizeDialogs.h"
#include "document/Global.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "objects/AutoArrange.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TreeCentredSaveWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Away from the origin.zql", 40, wxSize(1100, 760)));
    // The whole tree dragged far to the right and down: one undo step.
    PtrArray all;
    CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
    UndoHistory& history = view->GetUndoHistory();
    history.BeginTransactionById(31560);
    history.MarkAllChanged();
    for (void* item : all) static_cast<CDrawObject*>(item)->MoveBy(20000, 9000);
    history.EndTransactionIf(view, true);
    testsupport::PumpEvents(50);
    ASSERT_TRUE(doc->IsModified());
  }
  RECT Bounds() {
    PtrArray all;
    CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
    return GetObjectsUnionRect(all);
  }
  void Save() {
    wxCommandEvent save(wxEVT_MENU, kCmdFileSave);
    doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(save);
    testsupport::PumpEvents(100);
  }
};

TEST_F(TreeCentredSaveWindow, CancelStopsTheSaveAndTheQuestionComesOnce) {
  const std::string before = Bytes(path);
  const fs::file_time_type written = fs::last_write_time(path);
  const RECT away = Bounds();
  {
    MessageBoxRecorder boxes(IDCANCEL);
    Save();
    // The question only: a save the user cancelled is no failure to report.
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.LastText();
    EXPECT_NE(boxes.LastText().find("not centered"), std::string::npos) << boxes.LastText();
    EXPECT_NE(boxes.LastText().find(path), std::string::npos) << "the document's path in the question";
  }
  EXPECT_EQ(Bytes(path), before) << "the file on disk as it was";
  EXPECT_EQ(fs::last_write_time(path), written);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Bounds().left, away.left) << "nothing moved";
  EXPECT_EQ(Bounds().top, away.top);

  // Saved again: no second question; the tree is saved where it is.
  {
    MessageBoxRecorder boxes(IDCANCEL);
    Save();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  }
  EXPECT_NE(Bytes(path), before);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(Bounds().left, away.left);
  const RECT kept = Bounds();
  view->CenterOn(POINT{(kept.left + kept.right) / 2, (kept.top + kept.bottom) / 2});
  testsupport::PumpEvents(100);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-save-not-centred-kept").empty());
}

TEST_F(TreeCentredSaveWindow, YesCentresTheTreeAsOneStepAndSavesIt) {
  const std::string before = Bytes(path);
  const RECT away = Bounds();
  const int32_t position = view->GetUndoHistory().GetPosition();
  {
    MessageBoxRecorder boxes(IDYES);
    Save();
    ASSERT_EQ(boxes.boxes().size(), 1u);
  }
  // The middle of the page's bounds on the origin, on the grid step.
  const RECT centred = Bounds();
  EXPECT_LE(std::abs(centred.left + centred.right), 2 * kArrangeGridStep);
  EXPECT_LE(std::abs(centred.top + centred.bottom), 2 * kArrangeGridStep);
  EXPECT_EQ(centred.right - centred.left, away.right - away.left) << "moved, not reshaped";
  EXPECT_EQ((centred.left - away.left) % kArrangeGridStep, 0);
  EXPECT_GT(view->GetUndoHistory().GetPosition(), position) << "the centring is an undo step";
  EXPECT_FALSE(doc->IsModified());
  EXPECT_NE(Bytes(path), before);
  // What was saved is the centred tree: reopened, it lies about the origin.
  const std::string saved = Bytes(path);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-save-centred").empty());
  // Undo takes the centring back whole; redo brings it again.
  Menu(kCmdEditUndo);
  EXPECT_EQ(Bounds().left, away.left);
  EXPECT_EQ(Bounds().top, away.top);
  Menu(kCmdEditRedo);
  EXPECT_EQ(Bounds().left, centred.left);
  EXPECT_EQ(Bounds().top, centred.top);
  CloseEditor();
  EXPECT_EQ(Bytes(path), saved) << "closing does not save again";
  ASSERT_NO_FATAL_FAILURE(StartEditor({path}, wxSize(1100, 760)));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  const RECT reopened = Bounds();
  EXPECT_EQ(reopened.left, centred.left);
  EXPECT_EQ(reopened.top, centred.top);
  // A tree already about the origin saves without a question.
  PtrArray all;
  CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
  UndoHistory& history = view->GetUndoHistory();
  history.BeginTransactionById(31560);
  history.MarkAllChanged();
  for (void* item : all) static_cast<CDrawObject*>(item)->MoveBy(10, 0);
  history.EndTransactionIf(view, true);
  {
    MessageBoxRecorder boxes(IDCANCEL);
    Save();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  }
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
