// The Problem Spotter's window in the running editor, opened by the view's
// commands 531 and 532 over a small tree with mistakes of its own: the
// eight columns, the caption, a click that selects the object, the fix that
// puts one copy on the family's page in one undo step, and the automatic
// count in the status bar, made again only after a change.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <string>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/ProblemSpotterWindow.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/grid/GridWindow.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/checks/ProblemSpotter.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace P = Props::Individual;

class ProblemSpotterWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    SetAppFlags(GetAppFlags() & ~kAppFlagNoAutoProblemSpotter);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Spotter tree.zql", 6, wxSize(1000, 700)));
    CGlobal& global = doc->Global();
    // A family on a page of its own, whose child is drawn on the first page.
    CZarqMap* second = global.AddPage(1, u"Second");
    ASSERT_NE(second, nullptr);
    page = global.Pages().GetIndexOf(second);
    family = global.NewFamilyAt(nullptr, 0, 100);
    family->SetPageIndex(page);
    carl = global.NewIndividualAt(nullptr, 4000, 4000, kGenderMale);
    carl->SetPropertyTextMarked(P::kNameFirst, "Carl");
    auto* link = new CPedigreeLink;
    link->SetOwnerDocument(&global);
    link->SetEnds(carl, family, kLinkTypeBiological);
    link->SetPageIndex(page);
    global.AddObjectUndoable(link, nullptr);
    link->SetPage(page);
    // Someone far too old and linked to nobody.
    old = global.NewIndividualAt(nullptr, 4400, 4000, kGenderFemale);
    old->SetPropertyTextMarked(P::kNameFirst, "Olga");
    old->SetPropertyTextMarked(P::kBirthDate, "1 Jan 1700");
    global.SetModified();
    testsupport::PumpEvents(100);
  }

  CProblemSpotterDlg& Open(int command) {
    MenuOf(*view, command, 150);
    CProblemSpotterDlg* window = CProblemSpotterDlg::Find(*doc);
    EXPECT_NE(window, nullptr);
    return *window;
  }
  static std::u16string Cell(CProblemSpotterDlg& window, int32_t row, int32_t column) {
    TextBuffer scratch;
    const char* packed = window.GridWindow().Grid().GetCellText(row, column, scratch);
    std::u16string out;
    if (packed) AppendPackedToWide(out, packed);
    return out;
  }
  // The row of a kind of problem (of that object, when one is given).
  int32_t RowOfKind(CProblemSpotterDlg& window, int32_t kind, IRuntimeObject* object = nullptr) {
    for (int32_t row = 0; row < window.RowCount(); ++row)
      if (window.KeyOfRow(row).kind == kind && (!object || window.KeyOfRow(row).object == object)) return row;
    return -1;
  }

  int32_t page = 0;
  CFamily* family = nullptr;
  CIndividual* carl = nullptr;
  CIndividual* old = nullptr;
};

TEST_F(ProblemSpotterWindow, ListsTheProblemsAndFixesOneInOneStep) {
  CProblemSpotterDlg& window = Open(kCmdProblemSpotter);
  ASSERT_TRUE(window.IsShown());
  const size_t listed = GetProblems(doc->Global()).size();
  ASSERT_EQ(window.RowCount(), static_cast<int32_t>(listed));
  EXPECT_EQ(Utf8ToU16(window.GetTitle().utf8_string()),
            u"Problem Spotter found " + Utf8ToU16(std::to_string(listed)) + u" potential problems from document " +
                Utf8ToU16(doc->TitleText()));

  // The rows: number, name, ID, page, data or display, message, related, fix.
  const int32_t aged = RowOfKind(window, kProblemOldAndAlive, old);
  ASSERT_GE(aged, 0);
  EXPECT_EQ(Cell(window, aged, kProblemColumnRow), Utf8ToU16(std::to_string(aged + 1)));
  EXPECT_EQ(Cell(window, aged, kProblemColumnKind), u"Data");
  EXPECT_EQ(Cell(window, aged, kProblemColumnMessage).rfind(u"The individual is ", 0), 0u);
  const int32_t misplaced = RowOfKind(window, kProblemFamilyOnOtherPage);
  ASSERT_GE(misplaced, 0);
  EXPECT_EQ(Cell(window, misplaced, kProblemColumnKind), u"Display");
  EXPECT_EQ(Cell(window, misplaced, kProblemColumnPage), u"Second");
  EXPECT_EQ(Cell(window, misplaced, kProblemColumnFix), u"\tClick to fix the problem");
  EXPECT_FALSE(window.GridWindow().Grid().ColumnAt(kProblemColumnFix)->IsHidden());
  // The longest message (a family missing on a map) reads whole at the
  // window's first size: its column is as wide as its widest text and every
  // column fits beside the others.
  {
    CGridWindow& gridWindow = window.GridWindow();
    testsupport::PumpEvents(50);
    CGrid& grid = gridWindow.Grid();
    GridColumn& message = *grid.ColumnAt(kProblemColumnMessage);
    EXPECT_GE(message.width, gridWindow.BestFitOf(message));
    GridColumn& fix = *grid.ColumnAt(kProblemColumnFix);
    EXPECT_GE(fix.width, gridWindow.BestFitOf(fix));
    int32_t total = 0;
    for (int32_t p = 0; p < grid.GetColumnCount(); ++p)
      if (!grid.ColumnAtPosition(p)->IsHidden()) total += grid.ColumnAtPosition(p)->width;
    EXPECT_LE(total, gridWindow.DataWidth());
  }
  testsupport::SaveScreenshot(window, "ProblemSpotter");

  // A click on the message selects the object in the diagram.
  window.ClickCell(aged, kProblemColumnMessage);
  testsupport::PumpEvents(50);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), static_cast<void*>(old));

  // The fix: one copy of Carl on the family's page, one undo step.
  const int32_t steps = doc->Global().History().GetStepCount();
  const int32_t drawn = doc->Global().DrawnObjects().GetCount();
  window.ClickCell(misplaced, kProblemColumnFix);
  testsupport::PumpEvents(50);
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps + 1);
  EXPECT_EQ(doc->Global().DrawnObjects().GetCount(), drawn + 1);
  EXPECT_NE(carl->FindAppearanceOnPage(page), nullptr);
  EXPECT_EQ(RowOfKind(window, kProblemFamilyOnOtherPage), -1) << "listed again without it";
  EXPECT_TRUE(window.GridWindow().Grid().ColumnAt(kProblemColumnFix)->IsHidden()) << "nothing left to fix";

  // The remembered row whose object is deleted: a click changes nothing.
  const int32_t agedNow = RowOfKind(window, kProblemOldAndAlive, old);
  ASSERT_GE(agedNow, 0);
  PtrArray gone;
  gone.Add(old);
  doc->Global().DeleteObjects(gone, view);
  view->ClearSelection();
  window.ClickCell(agedNow, kProblemColumnMessage);
  testsupport::PumpEvents(100);
  EXPECT_EQ(view->GetSelection().GetCount(), 0);
  EXPECT_EQ(RowOfKind(window, kProblemOldAndAlive, old), -1);
}

TEST_F(ProblemSpotterWindow, TheSelectionListsOnlyItsProblems) {
  PtrArray selection;
  selection.Add(old);
  view->SelectObjects(selection, false);
  CProblemSpotterDlg& window = Open(kCmdProblemSpotterSelection);
  ASSERT_GT(window.RowCount(), 0);
  for (int32_t row = 0; row < window.RowCount(); ++row) {
    const ProblemKey& key = window.KeyOfRow(row);
    EXPECT_TRUE(key.object == old || key.related == old) << row;
  }
  EXPECT_EQ(Utf8ToU16(window.GetTitle().utf8_string()),
            u"Problem Spotter found " + Utf8ToU16(std::to_string(window.RowCount())) +
                u" potential problems from selection");
  EXPECT_TRUE(window.GridWindow().Grid().ColumnAt(kProblemColumnFix)->IsHidden());
}

TEST_F(ProblemSpotterWindow, TheStatusPaneCountsAgainOnlyAfterAChange) {
  EXPECT_EQ(ProblemPaneText(0), u"");
  EXPECT_EQ(ProblemPaneText(1), u"1 problem");
  EXPECT_EQ(ProblemPaneText(1234567), u"1,234,567 problems");
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  const int32_t count = static_cast<int32_t>(GetProblems(doc->Global()).size());
  EXPECT_EQ(ProblemPaneCount(), count);
  EXPECT_EQ(Utf8ToU16(editor->Frame()->GetStatusBar()->GetStatusText(1).utf8_string()), ProblemPaneText(count));
  ProblemList& list = GetProblemList(doc->Global());
  const int32_t made = list.GetComputeCount();
  for (int i = 0; i < 5; ++i) wxTheApp->ProcessIdle();
  testsupport::PumpEvents(100);
  EXPECT_EQ(list.GetComputeCount(), made) << "nothing changed: the list stays";
  // A change: one more person linked to nobody.
  CIndividual* lonely = doc->Global().NewIndividualAt(nullptr, 5000, 4000, kGenderMale);
  ASSERT_NE(lonely, nullptr);
  doc->Global().SetModified();
  wxTheApp->ProcessIdle();
  testsupport::PumpEvents(50);
  EXPECT_EQ(list.GetComputeCount(), made + 1);
  EXPECT_EQ(ProblemPaneCount(), count + 1);
  // Switched off: the pane is empty.
  SetAppFlags(GetAppFlags() | kAppFlagNoAutoProblemSpotter);
  wxTheApp->ProcessIdle();
  EXPECT_EQ(ProblemPaneCount(), -1);
  EXPECT_TRUE(editor->Frame()->GetStatusBar()->GetStatusText(1).empty());
  SetAppFlags(GetAppFlags() & ~kAppFlagNoAutoProblemSpotter);
}

// A protected document: the click on "Click to fix the problem" is refused
// with the diagram's read-only message, and the document keeps its objects
// and its undo history.
TEST_F(ProblemSpotterWindow, AFixIsRefusedOnAReadOnlyDocument) {
  CProblemSpotterDlg& window = Open(kCmdProblemSpotter);
  MenuOf(*view, kCmdReadOnlyProtect);
  ASSERT_TRUE(view->IsReadOnly());
  const int32_t misplaced = RowOfKind(window, kProblemFamilyOnOtherPage);
  ASSERT_GE(misplaced, 0);
  CGridWindow& grid = window.GridWindow();
  const int32_t position = grid.Grid().PositionOf(grid.Grid().ColumnAt(kProblemColumnFix));
  window.SetSize(0, 0, 1400, 700);
  testsupport::PumpEvents(100);
  grid.EnsureRowVisible(misplaced);
  testsupport::PumpEvents(50);
  const RECT cell = grid.EditorRect(misplaced, position);
  const wxPoint at = grid.Canvas()->ClientToScreen(wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  const int32_t steps = doc->Global().History().GetStepCount();
  const int32_t position0 = doc->Global().History().GetPosition();
  const int32_t drawn = doc->Global().DrawnObjects().GetCount();

  MessageBoxRecorder boxes(IDOK);
  window.Raise();
  wxUIActionSimulator mouse;
  mouse.MouseMove(at);
  for (int i = 0; i < 20 && wxGetMousePosition() != at; ++i) testsupport::PumpEvents(10);
  mouse.MouseClick();
  testsupport::PumpEvents(200);
  ASSERT_EQ(boxes.boxes().size(), 1u) << "the click reached the fix";
  EXPECT_EQ(boxes.LastText(), U16ToUtf8(FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0))));
  EXPECT_EQ(doc->Global().DrawnObjects().GetCount(), drawn);
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps);
  EXPECT_EQ(doc->Global().History().GetPosition(), position0);
  EXPECT_EQ(carl->FindAppearanceOnPage(page), nullptr);
  EXPECT_GE(RowOfKind(window, kProblemFamilyOnOtherPage), 0) << "still listed";
  testsupport::SaveScreenshot(window, "app-problem-spotter-read-only");

  // Protection off: the same click fixes it.
  MenuOf(*view, kCmdReadOnlyProtect);
  ASSERT_FALSE(view->IsReadOnly());
  window.Raise();
  mouse.MouseMove(at);
  for (int i = 0; i < 20 && wxGetMousePosition() != at; ++i) testsupport::PumpEvents(10);
  mouse.MouseClick();
  testsupport::PumpEvents(200);
  EXPECT_EQ(doc->Global().DrawnObjects().GetCount(), drawn + 1);
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps + 1);
}

}  // namespace
