// File > New in the running editor: the new document opens with a man, his
// parents and a label, fitted in the window, unchanged in the user's eyes
// and taken back by one undo; the empty document of the program's start
// stays empty and makes way for it.

#include <gtest/gtest.h>

#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

class FirstContentWindow : public apptest::EditorFixture {
 protected:
  int CountOf(CZarqDocument& document, int32_t kind) {
    int count = 0;
    for (void* item : document.Global().DrawnObjects())
      if (static_cast<CDrawObject*>(item)->GetTypeCode() == kind) ++count;
    return count;
  }
  void FrameCommand(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(editor->Frame());
    editor->Frame()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(400);
  }
};

TEST_F(FirstContentWindow, FileNewGivesAManHisParentsAndALabelAsOneUnchangedStep) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 760)));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  testsupport::PumpEvents(200);
  EXPECT_TRUE(doc->Global().DrawnObjects().IsEmpty()) << "the start's document shows its help text, no content";

  FrameCommand(kCmdFileNew);
  // The untouched document of the start made way for the new one.
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  EXPECT_EQ(CountOf(*doc, kTypeIndividual), 3);
  EXPECT_EQ(CountOf(*doc, kTypeFamily), 1);
  EXPECT_EQ(CountOf(*doc, kTypeLabel), 1);
  EXPECT_FALSE(doc->IsModified()) << "closing asks nothing while nothing is the user's";
  EXPECT_EQ(doc->TitleText().find('*'), std::string::npos);
  // Fitted: every object's box is inside the client.
  const wxSize client = view->GetClientSizeDevice();
  for (void* item : doc->Global().DrawnObjects()) {
    const RECT box = static_cast<CDrawObject*>(item)->GetBounds();
    const POINT topLeft = view->LogicalToDevice(POINT{box.left, box.top});
    const POINT bottomRight = view->LogicalToDevice(POINT{box.right, box.bottom});
    EXPECT_GE(topLeft.x, 0);
    EXPECT_GE(topLeft.y, 0);
    EXPECT_LE(bottomRight.x, client.x);
    EXPECT_LE(bottomRight.y, client.y);
  }
  CanvasImage();
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-file-new-first-content").empty());

  Menu(kCmdEditUndo);
  EXPECT_TRUE(doc->Global().DrawnObjects().IsEmpty()) << "one undo takes the whole content back";
  Menu(kCmdEditRedo);
  EXPECT_EQ(CountOf(*doc, kTypeIndividual), 3);
  EXPECT_FALSE(doc->IsModified()) << "redo comes back to the state that counts as saved";

  // A second File > New: its own content; the first document stays.
  FrameCommand(kCmdFileNew);
  ASSERT_EQ(editor->GetOpenDocuments().size(), 2u);
  for (CZarqDocument* each : editor->GetOpenDocuments()) EXPECT_EQ(CountOf(*each, kTypeIndividual), 3);
}

}  // namespace
