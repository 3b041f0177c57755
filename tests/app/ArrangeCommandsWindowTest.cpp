// The automatic layout's commands as a user gives them from the menus of the
// running editor: each changes the page in one undo step that undo takes
// back whole, and the information shown before an arrangement is skipped
// once the user said so.

#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "app/ZarqView.h"
#include "controls/ExportProgress.h"
#include "controls/TreeSizeDialogs.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "foundation/settings/Profile.h"
#include "objects/AutoArrange.h"
#include "objects/individuals/Individual.h"
#include "tests/app/EditorTestFixture.h"

namespace {

class ArrangeCommandsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    // The information dialog is modal: the user has turned it off.
    SetOptionalDialogs(GetOptionalDialogs() | kOptionalNoArrangeInfo);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Arranged tree.zql", 40, wxSize(1100, 760)));
  }
  using Places = std::map<const void*, std::tuple<int32_t, int32_t, int32_t, int32_t>>;
  Places Positions() {
    Places out;
    for (void* item : view->GetData().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (!object || !object->IsOnPage(view->GetPageIndex())) continue;
      const RECT b = object->GetBounds();
      out[item] = {b.left, b.top, b.right, b.bottom};
    }
    return out;
  }
  // The undo steps done (a step may hold several actions of one group).
  int32_t Position() {
    UndoHistory& history = view->GetUndoHistory();
    int32_t steps = 0;
    for (int32_t i = 0; i < history.GetPosition(); ++i)
      if (i == 0 || history.GetAction(i)->GetGroup() != history.GetAction(i - 1)->GetGroup()) ++steps;
    return steps;
  }
  void SelectAll() {
    PtrArray all;
    CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
    view->SelectObjects(all, false);
  }
};

TEST_F(ArrangeCommandsWindow, EachCommandIsOneStepThatUndoTakesBack) {
  // Moved away from the tree's arrangement first, so each command has
  // something to change.
  const Places arranged = Positions();
  SelectAll();
  struct Case {
    int command;
    bool needsSelection;
  };
  for (const Case c : {Case{kCommandArrangeTrivial, false}, Case{kCommandArrangePage, false},
                       Case{kCommandArrangeSelection, true}, Case{kCommandBalanceTree, false}}) {
    SCOPED_TRACE(c.command);
    if (c.command == kCommandArrangeSelection) {
      // The page was just arranged, and arranging an arranged tree changes
      // nothing: one individual dragged aside first (a step of its own).
      PtrArray all;
      CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
      UndoHistory& history = view->GetUndoHistory();
      history.BeginTransactionById(31560);
      history.MarkAllChanged();
      for (void* item : all) {
        auto* object = static_cast<CDrawObject*>(item);
        if (object->GetTypeCode() != kTypeIndividual) continue;
        object->MoveBy(700, 300);
        break;
      }
      history.EndTransactionIf(view, true);
    }
    if (c.command == kCommandBalanceTree) {
      // Off the origin (a move of its own, as a drag makes it), so
      // balancing moves the tree back.
      PtrArray all;
      CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
      UndoHistory& history = view->GetUndoHistory();
      history.BeginTransactionById(31560);
      history.MarkAllChanged();
      for (void* item : all) static_cast<CDrawObject*>(item)->MoveBy(5000, 3000);
      history.EndTransactionIf(view, true);
    }
    const Places before = Positions();
    const int32_t position = Position();
    Menu(c.command);
    EXPECT_EQ(Position(), position + 1) << "one undo step";
    EXPECT_NE(Positions(), before) << "the page changed";
    Menu(kCmdEditUndo);
    EXPECT_EQ(Position(), position);
    EXPECT_EQ(Positions(), before) << "undo gives every position back";
    Menu(kCmdEditRedo);
    EXPECT_EQ(Position(), position + 1);
  }
  (void)arranged;
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-arrange-commands").empty());
}

TEST_F(ArrangeCommandsWindow, ARefusedOrEmptyCommandLeavesNoStep) {
  const Places before = Positions();
  const int32_t position = Position();
  // The selection's arrangement and moving a family need a selection.
  view->ClearSelection();
  Menu(kCommandArrangeSelection);
  Menu(kCommandMoveFamilyHere);
  EXPECT_EQ(Position(), position);
  // A read-only document refuses every arrangement with its message.
  view->SetDisplayFlags(view->GetDisplayFlags() | kDisplayReadOnly);
  for (int command : {kCommandBalanceTree, kCommandArrangePage, kCommandArrangeTrivial}) {
    MessageBoxRecorder boxes(IDOK);
    Menu(command);
    EXPECT_EQ(boxes.boxes().size(), 1u) << command;
  }
  EXPECT_EQ(Position(), position);
  EXPECT_EQ(Positions(), before);
}

// The progress window of an arrangement (shown at once here, where a real
// one waits for a long run) and its Cancel, pressed with the pointer once
// every person has moved: the page is as it was and no undo step is left.
TEST_F(ArrangeCommandsWindow, CancelInTheProgressWindowTakesTheArrangementBack) {
  UndoHistory& history = view->GetUndoHistory();
  PtrArray all;
  CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
  // A person dragged aside first (a step of its own), so the arrangement
  // has something to move.
  history.BeginTransactionById(31560);
  history.MarkAllChanged();
  for (void* item : all) {
    auto* object = static_cast<CDrawObject*>(item);
    if (object->GetTypeCode() != kTypeIndividual) continue;
    object->MoveBy(700, 300);
    break;
  }
  history.EndTransactionIf(view, true);
  const Places before = Positions();
  const int32_t position = Position();

  int steps = 0;
  bool cancelled = false;
  bool movedWhenCancelled = false;
  std::string shot;
  CExportProgress::SetStepHookForTests([&](wxProgressDialog& window) {
    ++steps;
    if (steps == 1) {
      EXPECT_TRUE(window.IsShown());
      EXPECT_EQ(window.GetTitle(), "AutoArrange");
      testsupport::PumpEvents(100);
      shot = testsupport::SaveScreenshot(window, "app-arrange-progress");
    }
    if (steps == 2) {
      movedWhenCancelled = Positions() != before;
      wxWindow* cancel = window.FindWindow(wxID_CANCEL);
      ASSERT_NE(cancel, nullptr);
      const wxSize size = cancel->GetClientSize();
      wxUIActionSimulator sim;
      sim.MouseMove(cancel->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
      testsupport::PumpEvents(50);
      sim.MouseClick();
      for (int wait = 0; wait < 40 && !window.WasCancelled(); ++wait) testsupport::PumpEvents(50);
      cancelled = window.WasCancelled();
    }
  });
  Menu(kCommandArrangePage);
  CExportProgress::SetStepHookForTests(nullptr);
  EXPECT_EQ(steps, 2) << "the run starts and ends with a report";
  EXPECT_TRUE(cancelled) << "the pointer's click reached Cancel";
  EXPECT_TRUE(movedWhenCancelled) << "Cancel came after the people had moved";
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(Positions(), before) << "every position is back";
  EXPECT_EQ(Position(), position) << "no undo step";
  EXPECT_FALSE(history.IsTransactionOpen());
  EXPECT_EQ(wxWindow::FindWindowByName("ExportProgress"), nullptr) << "the window went with the run";
  // Without Cancel the same command arranges, as one step.
  Menu(kCommandArrangePage);
  EXPECT_EQ(Position(), position + 1);
  EXPECT_NE(Positions(), before);
}

}  // namespace

namespace {

// A GEDCOM file of 200 people (several marriages, half-siblings, people
// without families) as the program opens it: arranged on import. Pictures
// of the whole tree and of a part of it at a readable size.
class ImportedTreeWindow : public apptest::EditorFixture {};

TEST_F(ImportedTreeWindow, A200PersonTreeIsArrangedOnImport) {
  const std::string ged = dir.path() + "/tree200.ged";
  std::filesystem::copy_file(testsupport::DataPath("document/tree200.ged"), ged);
  ASSERT_NO_FATAL_FAILURE(StartEditor({ged}, wxSize(1280, 900)));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  PtrArray all;
  CollectOnPage(view->GetData().DrawnObjects(), view->GetPageIndex(), all);
  ASSERT_GT(all.GetCount(), 200);
  view->ZoomToRect(GetObjectsUnionRect(all), 100);
  testsupport::PumpEvents(200);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-imported-tree200-whole").empty());
  view->SetZoom(100);
  view->CenterOn(POINT{(GetObjectsUnionRect(all).left + GetObjectsUnionRect(all).right) / 2,
                       (GetObjectsUnionRect(all).top + GetObjectsUnionRect(all).bottom) / 2});
  testsupport::PumpEvents(200);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-imported-tree200-zoomed").empty());
  // At full size about the people whose rows once ran into other families'.
  for (const char* name : {"Ellen Lewis", "Edith Taylor", "Peter Harris", "Albert Harris"}) {
    CIndividual* person = nullptr;
    for (void* item : all) {
      auto* p = dynamic_cast<CIndividual*>(static_cast<CDrawObject*>(item));
      if (p && p->GetDisplayName() == name) person = p;
    }
    ASSERT_NE(person, nullptr) << name;
    view->CenterOn(person->GetPosition());
    testsupport::PumpEvents(200);
    std::string file = std::string("app-imported-tree200-") + name;
    std::replace(file.begin(), file.end(), ' ', '-');
    EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), file).empty());
  }
}

}  // namespace
