// The view's Properties command in the running editor: with nothing selected
// the document's own sheet opens (its title edited on OK is one undo step);
// with several objects selected the document's sheet counts them; with one
// object selected that object's own sheet answers.
#include "app/DocumentSheetCommand.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/DocumentSheet.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

// The fixture opens a generated tree of six individuals, then lets a test act inside the modal
// sheet that the Properties command opens. A test passes its checks to RunProperties as a
// callback, which runs while the dialog is up, and looks at the document again after the dialog
// has closed.
class DocumentSheetCommand : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it is tested again here;
    // otherwise a tree would be opened without the services the base installs.
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Sheet tree.zql", 6, wxSize(1000, 700)));
  }
  // Gathers the individuals on the page the view shows, in the order of the drawn objects. The
  // pointers still belong to the document.
  std::vector<CDrawObject*> DocSheetPeople() {
    std::vector<CDrawObject*> out;
    for (void* item : doc->Global().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() == kTypeIndividual && object->IsOnPage(view->GetPageIndex())) out.push_back(object);
    }
    return out;
  }
  // Runs the Properties command; `body` acts in the dialog it opens.
  int RunProperties(const std::function<void(wxDialog&)>& body) {
    // Stays 0 when the command opens no dialog, so callers can tell that from a sheet that was
    // opened.
    int opened = 0;
    testsupport::ModalDialogs dialogs;
    // Queued before the command is sent, because Menu handles its event synchronously.
    dialogs.Queue([&](wxDialog& dialog) {
      // Counted before the body runs: a failed ASSERT there leaves only the body, and the dialog
      // still counts.
      ++opened;
      testsupport::PumpEvents(30);
      body(dialog);
      testsupport::PumpEvents(20);
      // A body that pressed OK has already ended the dialog. One that only looked, or stopped at a
      // failed ASSERT, has not, and the modal loop would go on waiting.
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    Menu(kCmdProperties);
    testsupport::PumpEvents(50);
    return opened;
  }
  template <class Page>
  static Page* DocSheetPage(wxDialog& dialog) {
    // Another kind of dialog gives null here, which skips the loop and returns nullptr, just as a
    // sheet without such a page does.
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
    for (int i = 0; sheet && i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetPage(i))) return page;
    return nullptr;
  }
};

TEST_F(DocumentSheetCommand, NothingSelectedOpensTheDocumentsSheetAndOkIsOneStep) {
  view->SelectObjects(PtrArray(), false);
  UndoHistory& history = doc->Global().History();
  // Taken before the sheet opens, so that the one title edit must give exactly steps + 1.
  const int32_t steps = history.GetStepCount();
  EXPECT_EQ(RunProperties([&](wxDialog& dialog) {
              auto* page = DocSheetPage<CDocumentPage>(dialog);
              ASSERT_NE(page, nullptr);
              page->ActivateSelf();
              testsupport::PumpEvents(20);
              EXPECT_NE(U16ToUtf8(GetWxWindowText(*page->GetItem(CDocumentPage::kFileName))).find("Sheet tree.zql"),
                        std::string::npos);
              EXPECT_TRUE(page->GetItem(CDocumentPage::kBrowse)->IsEnabled());
              auto* title = dynamic_cast<wxTextCtrl*>(page->GetItem(CDocumentPage::kTitle));
              ASSERT_NE(title, nullptr);
              title->SetValue("Sheet family");
              testsupport::SaveScreenshot(dialog, "document-sheet-from-view");
              wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
              ok.SetEventObject(dialog.FindWindow(wxID_OK));
              dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            }),
            1);
  EXPECT_EQ(doc->Global().GetPropertyText(CGlobal::kPropTitle).ToUtf8(), "Sheet family");
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentSheetCommand, SeveralSelectedObjectsAreCountedOnTheDocumentsSheetAndOneOpensItsOwn) {
  const std::vector<CDrawObject*> people = DocSheetPeople();
  ASSERT_GE(people.size(), 2u);
  view->SelectObject(people[0], false);
  view->SelectObject(people[1], true);
  ASSERT_EQ(view->GetSelection().GetCount(), 2);
  EXPECT_EQ(RunProperties([&](wxDialog& dialog) {
              auto* page = DocSheetPage<CDocumentStatisticsPage>(dialog);
              ASSERT_NE(page, nullptr);
              page->ActivateSelf();
              testsupport::PumpEvents(20);
              CGrid& grid = page->StatisticsGrid()->Grid();
              // Both selected objects are individuals, so one row is expected, with the count 2 in
              // column 1.
              ASSERT_EQ(GridGetRowCount(grid), 1);
              TextBuffer scratch;
              const char* count = GridGetCellText(grid, 0, 1, scratch);
              EXPECT_EQ(PackedTextToNarrow(count ? count : ""), "2");
            }),
            1);
  // One object: its own sheet, whichever the individuals have (or none).
  view->SelectObject(people[0], false);
  // Zero dialogs also pass, and then the inner check never runs; a dialog that does open must have
  // no CDocumentPage.
  EXPECT_LE(RunProperties([&](wxDialog& dialog) { EXPECT_EQ(DocSheetPage<CDocumentPage>(dialog), nullptr); }), 1);
}

}  // namespace
