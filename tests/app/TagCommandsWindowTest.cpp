// The document's tag commands in the running program: the Tools menu's Tag
// Editor edits the open document in one undo step, Tag Definitions lists
// its properties.
#include "app/TagCommands.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "foundation/services/Messages.h"
#include "controls/CustomTagPages.h"
#include "controls/TagEditor.h"
#include "controls/grid/GridWindow.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/text/Unicode.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

// Drives the tag commands through the menu against an open document and checks the effect on the
// document's own collections and undo history. Each test queues a handler for the modal dialog
// first and then sends the command, because the handler has to act while the dialog is up. Results
// come back through captured locals, which are checked once the command has returned.
class TagCommandsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip in the base SetUp only ends that function, so without this check the tree would still
    // be opened in a skipped test.
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Tagged tree.zql", 6));
  }
};

TEST_F(TagCommandsWindow, TheMenuCommandsOpenTheTagEditorAndTheDefinitionsOnTheDocument) {
  CGlobal& global = doc->Global();
  CCollection* individuals = global.GetCollection(kTypeIndividual);
  ASSERT_NE(individuals, nullptr);
  // Taken before the edit, this serves as the baseline count and later as the zero-based index of
  // the added group: with 3 groups before, the new one is at index 3.
  const int32_t groups = individuals->GetTagGroupCount();
  const int32_t steps = global.History().GetStepCount();
  bool edited = false;
  {
    testsupport::ModalDialogs dialogs;
    dialogs.Queue([&](wxDialog& dialog) {
      auto* sheet = dynamic_cast<CTagEditorSheet*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      testsupport::PumpEvents(50);
      auto* page = dynamic_cast<CTagEditorPage*>(sheet->GetPage(sheet->GetActivePageIndex()));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetCollection().GetTypeId(), kTypeIndividual);
      page->NewLayout();
      page->LayoutGrid()->Grid().SetCellText(page->SelectedLayout(), CTagEditorPage::kLayoutName, u"Health");
      page->NewTag();
      testsupport::PumpEvents(30);
      testsupport::SaveScreenshot(*sheet, "app-tag-editor");
      // A failed ASSERT inside the lambda leaves only the lambda, so this flag tells the test body
      // that the handler got this far.
      edited = true;
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(sheet->FindWindow(wxID_OK));
      sheet->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    });
    Menu(kCmdTagEditor);
  }
  ASSERT_TRUE(edited);
  ASSERT_EQ(individuals->GetTagGroupCount(), groups + 1);
  EXPECT_EQ(CustomTagGroupNameUtf8(*individuals, groups), "Health");
  // The new layout, its name and the new tag together may add only one step.
  EXPECT_EQ(global.History().GetStepCount(), steps + 1);
  EXPECT_TRUE(doc->IsModified());

  bool listed = false;
  {
    testsupport::ModalDialogs dialogs;
    dialogs.Queue([&](wxDialog& dialog) {
      auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      testsupport::PumpEvents(50);
      EXPECT_EQ(U16ToUtf8(sheet->GetTitleWide()), "Tag Definitions");
      EXPECT_NE(dynamic_cast<CTagDefinitionsPage*>(sheet->GetPage(sheet->GetActivePageIndex())), nullptr);
      testsupport::SaveScreenshot(*sheet, "app-tag-definitions");
      listed = true;
      dialog.EndModal(wxID_CANCEL);
    });
    Menu(kCmdTagDefinitions);
  }
  EXPECT_TRUE(listed);
}

// A protected document: the Tag Editor is refused with the read-only
// message and opens no sheet; the definitions, which change nothing, open.
TEST_F(TagCommandsWindow, AProtectedDocumentRefusesTheTagEditor) {
  Menu(kCmdReadOnlyProtect);
  ASSERT_TRUE(view->IsReadOnly());
  const int32_t steps = doc->Global().History().GetStepCount();
  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs dialogs;
  int opened = 0;
  // This single handler serves both commands: the refused Tag Editor must leave it unused, so
  // opened stays 0, and Tag Definitions then takes it, making opened 1.
  dialogs.Queue([&](wxDialog& dialog) {
    ++opened;
    dialog.EndModal(wxID_CANCEL);
  });
  Menu(kCmdTagEditor);
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.LastText(), U16ToUtf8(FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0))));
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps);
  Menu(kCmdTagDefinitions);
  EXPECT_EQ(opened, 1);
  Menu(kCmdReadOnlyProtect);
}

}  // namespace
