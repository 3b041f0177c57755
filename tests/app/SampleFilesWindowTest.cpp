// The sample documents the build makes and the Sample Files dialog: each
// sample is a sound package (unzip -t) whose Data.xml is well-formed
// (xmllint), loads and draws its pages to PNG; Help > Sample Files opens
// each one from a click on its link, and a sample that is not installed is
// said so. Screenshots of the dialog and of each opened sample are saved.
#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/PageExport.h"
#include "app/SampleFilesDialog.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/files/DocumentImporter.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/checks/ProblemSpotter.h"
#include "objects/families/PedigreeLink.h"
#include "tests/app/EditorTestFixture.h"

namespace {

const int kSamples[] = {kSampleElmwoodId, kSampleZarqgramId, kSampleTutorialsId};

int Shell(const std::string& command) { return std::system(command.c_str()); }

class SampleFilesWindow : public apptest::EditorFixture {};

}  // namespace

TEST(SampleFiles, EachSampleIsASoundPackageThatLoadsAndDraws) {
  InstallDocumentModel();
  testsupport::TempDir out;
  for (int id : kSamples) {
    const std::string path = SampleFilePath(id);
    SCOPED_TRACE(path);
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "made by the build";
    EXPECT_EQ(Shell("unzip -tq '" + path + "' >/dev/null"), 0);
    EXPECT_EQ(Shell("unzip -p '" + path + "' Data.xml | xmllint --noout -"), 0);
    std::unique_ptr<CGlobal> doc = LoadDocumentFile(path.c_str(), nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(doc->DrawnObjects().GetCount(), 10);
    // A sample a new user opens shows no problem at all: dates, ages and
    // links agree, and a legend's sample symbols are no people to link.
    std::vector<ProblemRecord> problems;
    ComputeProblems(*doc, problems);
    std::string listed;
    for (const ProblemRecord& problem : problems) listed += "\n  " + U16ToUtf8(problem.text);
    EXPECT_EQ(listed, "");
    // Every link came back with both its ends.
    for (void* item : doc->DrawnObjects())
      if (auto* link = dynamic_cast<CPedigreeLink*>(static_cast<CDrawObject*>(item))) {
        EXPECT_TRUE(link->GetIndividual() && link->GetFamily());
      }
    // Every page that holds objects draws them.
    std::set<int32_t> pages;
    for (void* item : doc->DrawnObjects()) pages.insert(static_cast<CDrawObject*>(item)->GetPageIndex());
    EXPECT_EQ(static_cast<int32_t>(pages.size()), doc->Pages().GetCount());
    for (int32_t page : pages) {
      const std::string png = out / (std::filesystem::path(path).stem().string() + "-" + std::to_string(page) + ".png");
      PagePicture drawn;
      ASSERT_EQ(SavePagePicture(*doc, page, png, &drawn), 0u) << page;
      EXPECT_GT(drawn.width, 200) << page;
      EXPECT_GT(std::filesystem::file_size(png), 1000u) << page;
    }
  }
  EXPECT_EQ(SampleFilePath(0), "");
}

TEST_F(SampleFilesWindow, EachLinkOpensItsSample) {
  for (int id : kSamples) {
    SCOPED_TRACE(id);
    ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1100, 760)));
    // The dialog is modal: the click on its link is made from a timer inside
    // its loop; a second timer closes it should the click miss.
    bool clicked = false;
    wxTimer click, escape;
    click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CSampleFilesDialog*>(window)) {
          if (id == kSampleElmwoodId) testsupport::SaveScreenshot(*dialog, "sample-files-dialog");
          wxWindow* link = dialog->FindWindow(id);
          if (!link) return;
          wxUIActionSimulator sim;
          sim.MouseMove(link->GetScreenRect().GetPosition() + wxPoint(10, link->GetSize().y / 2));
          wxYield();
          sim.MouseClick();
          clicked = true;
        }
    });
    escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    click.StartOnce(800);
    escape.StartOnce(8000);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Help", "Sample Files..."}, 300));
    escape.Stop();
    EXPECT_TRUE(clicked);
    EXPECT_NE(editor->FindOpenDocument(SampleFilePath(id)), nullptr);
    testsupport::PumpEvents(300);
    testsupport::SaveScreenshot(*editor->Frame(), "sample-opened-" + std::to_string(id));
    CloseEditor();
  }
}

TEST_F(SampleFilesWindow, ALinkWithoutItsSampleSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(900, 600)));
  MessageBoxRecorder boxes;
  const size_t open = editor->GetOpenDocuments().size();
  CSampleFilesDialog dialog(editor->Frame());
  EXPECT_FALSE(dialog.OpenSample(4711));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("is not installed"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(editor->GetOpenDocuments().size(), open);
}
