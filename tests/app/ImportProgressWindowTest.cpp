// A large family tree opened with File > Open as a user opens it: its
// layout shows the progress window, and Cancel pressed with the pointer
// leaves the tree with its names on a grid and the log saying that the
// layout was cancelled (not that the tree was too big).

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include <fstream>
#include <string>
#include <vector>

#include "controls/ExportProgress.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "support/LargeTree.h"
#include "tests/app/EditorTestFixture.h"

namespace {

// Answers the Open dialog with the file a user picks.
class OpenFileAnswer final : public wxModalDialogHook {
 public:
  explicit OpenFileAnswer(std::string path) : m_path(std::move(path)) { Register(); }
  ~OpenFileAnswer() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (!files) return wxID_NONE;
    ++asked;
    files->SetPath(wxString::FromUTF8(m_path.c_str()));
    // The chooser selects the file once it has read the folder.
    wxArrayString paths;
    for (int wait = 0; wait < 40 && paths.empty(); ++wait) {
      testsupport::PumpEvents(25);
      files->GetPaths(paths);
    }
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
  int asked = 0;

 private:
  std::string m_path;
};

class ImportProgressWindow : public apptest::EditorFixture {
 protected:
};

TEST_F(ImportProgressWindow, CancelWhileAnOpenedTreeIsArrangedLeavesItOnTheGrid) {
  // Large enough for the layout to report between its sweeps.
  constexpr int32_t kPeople = 8000;
  const std::string ged = dir.path() + "/Large family.ged";
  std::ofstream(ged, std::ios::binary) << testsupport::LargeTreeGedcom(kPeople);
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1100, 760)));
  GetMessageLogEdit()->Clear();

  int steps = 0;
  bool cancelled = false;
  std::string shot, title, message;
  CExportProgress::SetStepHookForTests([&](wxProgressDialog& window) {
    ++steps;
    if (steps == 1) {
      EXPECT_TRUE(window.IsShown());
      title = window.GetTitle().utf8_string();
      message = window.GetMessage().utf8_string();
      testsupport::PumpEvents(150);
      shot = testsupport::SaveScreenshot(window, "app-import-arrange-progress");
      return;
    }
    if (steps != 2) return;
    wxWindow* cancel = window.FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    const wxSize size = cancel->GetClientSize();
    wxUIActionSimulator sim;
    sim.MouseMove(cancel->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
    testsupport::PumpEvents(50);
    sim.MouseClick();
    for (int wait = 0; wait < 40 && !window.WasCancelled(); ++wait) testsupport::PumpEvents(50);
    cancelled = window.WasCancelled();
  });
  {
    OpenFileAnswer answer(ged);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Open..."}));
    EXPECT_EQ(answer.asked, 1);
  }
  CExportProgress::SetStepHookForTests(nullptr);
  testsupport::PumpEvents(200);

  EXPECT_EQ(title, "AutoArrange");
  EXPECT_EQ(message, "AutoArranging...");
  EXPECT_FALSE(shot.empty());
  EXPECT_GE(steps, 2) << "the layout reported between its start and its end";
  EXPECT_TRUE(cancelled) << "the pointer's click reached Cancel";
  EXPECT_EQ(wxWindow::FindWindowByName("ExportProgress"), nullptr) << "the window went with the layout";

  // The tree is open, its people on the grid of names, its families and
  // links off the page until an arrangement brings them back.
  // (It takes the place of the empty document the editor started with.)
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  doc = editor->GetOpenDocuments().back();
  EXPECT_EQ(doc->TitleText(), "Large family");
  view = dynamic_cast<CZarqView*>(doc->GetFirstView());
  ASSERT_NE(view, nullptr);
  int32_t people = 0, offGrid = 0, familiesShown = 0;
  for (void* item : doc->Global().DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(item);
    if (object->GetTypeCode() == kTypeIndividual) {
      ++people;
      POINT at{};
      object->GetHandlePoint(at, -1);
      if (at.x % 200 != 0 || at.y % 200 != 0) ++offGrid;
    } else if (object->GetTypeCode() == kTypeFamily && !object->HasFlags(kDrawHidden)) {
      ++familiesShown;
    }
  }
  EXPECT_EQ(people, kPeople);
  EXPECT_EQ(offGrid, 0);
  EXPECT_EQ(familiesShown, 0);
  const std::string log = U16ToUtf8(GetMessageLogEdit()->Text());
  EXPECT_NE(log.find("The AutoArrange of the family tree (" + std::to_string(kPeople) +
                     " individuals) was cancelled"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("too big"), std::string::npos) << log;
  EXPECT_NE(log.find("Sorting Names..."), std::string::npos) << log;
  testsupport::PumpEvents(200);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-import-arrange-cancelled").empty());
}

}  // namespace
