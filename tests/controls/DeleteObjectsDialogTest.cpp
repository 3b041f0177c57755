// Deleting the records of one kind under X, as a user does it: several
// places selected in the Delete dialog go without a question; one place
// used by a birth asks for a substitute (Confirm Delete), Cancel there
// leaves it, OK rewires the birth to the substitute; the dialog's OK keeps
// one undo step that undo takes back whole; a read-only view is refused
// before any dialog. Screenshots of Confirm Delete in English and Hebrew.

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ConfirmDeleteDialog.h"
#include "controls/DialogBase.h"
#include "controls/PickDialog.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "tests/support/FakeLanguagePack.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Drives the dialogs with simulated mouse and key input and then compares the document with its
// earlier state. Five places and an individual born in the first of them are built anew for each
// test, and the view handed to the calls supplies both the flags and the undo view. The call under
// test blocks in a modal loop, so handlers are queued on ModalDialogs beforehand and act while the
// dialogs show. They leave what they saw in locals, which the test checks once the call has
// returned.
class DeleteTestView final : public IDocumentView, public IUndoView {
 public:
  int32_t GetCurrentPage() override { return 0; }
  uint32_t GetViewFlags() override { return flags; }
  IUndoView* GetUndoView() override { return this; }
  // A plain public field, so that a test can add a flag such as kViewReadOnly before it passes the
  // view on.
  uint32_t flags = kViewFlagsAtBirth;
};

// Takes screen coordinates. The first pump lets the window notice the pointer before the press.
// The second lets the click be handled, so when the click opens a modal dialog this returns only
// after that dialog has closed.
void DeleteClickAt(const wxPoint& screen) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  PumpEvents(30);
  sim.MouseClick();
  PumpEvents(80);
}

void DeleteClickWindow(wxWindow& window) {
  const wxSize size = window.GetClientSize();
  DeleteClickAt(window.ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
}

// Rows are counted from the first visible one, and half a row is added to hit the middle. With a
// header of 20, rows of 18 and row 0 on top, row 2 gives 20 + 2 * 18 + 9 = 65. The layout is
// updated first because the heights are read from it.
wxPoint DeleteRowPoint(CGridWindow& grid, int32_t row) {
  grid.UpdateLayout();
  const int32_t y = grid.HeaderHeight() + (row - grid.Grid().GetFirstVisibleRow()) * grid.RowHeight() +
                    grid.RowHeight() / 2;
  return grid.Canvas()->ClientToScreen(wxPoint(grid.Canvas()->GetClientSize().x / 2, y));
}

class DeleteObjectsUi : public testsupport::WindowTest {
 public:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip inside the base SetUp leaves only that function, so it has to be asked for again here
    // before windows are made.
    if (IsSkipped()) return;
    InstallDocumentModel();
    doc = std::make_unique<CGlobal>();
    const char* names[] = {"Bristol", "Lyon", "Porto", "Genoa", "Nantes"};
    int n = 0;
    for (const char* name : names) {
      auto* place = new CPlace;
      place->SetIdText(testsupport::Numbered("P", ++n).c_str());
      doc->AddToLists(place);
      place->SetPropertyTextMarked(Props::Place::kName, name);
      // Kept in creation order, not in grid order: Lyon is places[1] but stands in row 2 of the
      // sorted grid, after Bristol and Genoa. Tests therefore go through RowOf.
      places.push_back(place);
    }
    person = new CIndividual;
    person->SetIdText("I1");
    doc->AddToLists(person);
    PropertyValue value;
    // Bristol becomes the one place with a dependent; the other four can be deleted without a
    // substitute.
    value.SetObject(places[0]);
    person->SetProperty(Props::Individual::kBirthPlace, value, 0);
    frame = new wxFrame(nullptr, wxID_ANY, "Delete", wxPoint(20, 20), wxSize(400, 300));
    frame->Show();
    PumpEvents(80);
  }
  void TearDown() override {
    // The frame is still null when SetUp was skipped. Destroy on a frame is carried out later by
    // the event loop, so events are pumped before the document goes.
    if (frame) frame->Destroy();
    PumpEvents(50);
    doc.reset();
    SetRightToLeftLayout(false);
  }

  // Asks the document rather than the grid, so it shows whether a deletion or an undo really
  // reached the data.
  int32_t PlaceCount() {
    PtrArray list;
    doc->CollectObjectsOfType(kTypePlace, list);
    return list.GetCount();
  }
  IRuntimeObject* BirthPlace() {
    CDocObject* birth = person;
    return birth->GetPropertyObject(Props::Individual::kBirthPlace);
  }
  // The grid's row of a place (rows are sorted by name).
  static int32_t RowOf(CGridWindow& grid, IRuntimeObject* place) {
    // Each row carries the address of its object as a number, so the search compares identity and
    // not names. A place without a row gives -1.
    for (int32_t row = 0; row < grid.Grid().GetRowCount(); ++row)
      if (grid.Grid().GetRowData(row) == reinterpret_cast<uintptr_t>(place)) return row;
    return -1;
  }
  static void Undo(CGlobal& global, DeleteTestView& view) {
    PtrArray affected;
    global.History().Undo(&view, affected);
  }

  std::unique_ptr<CGlobal> doc;
  std::vector<CPlace*> places;
  CIndividual* person = nullptr;
  wxFrame* frame = nullptr;
  DeleteTestView view;
};

TEST_F(DeleteObjectsUi, ThreeSelectedPlacesGoWithoutAQuestionInOneStep) {
  testsupport::ModalDialogs dialogs;
  // Starts at a value no grid can report, so a handler that gave up early makes the later
  // comparison fail.
  int32_t rowsAfter = -1;
  std::string title, button;
  dialogs.Queue([&](wxDialog& dialog) {
    title = dialog.GetTitle().utf8_string();
    auto* grid = dynamic_cast<CGridWindow*>(dialog.FindWindow(kPickGridId));
    wxWindow* remove = dialog.FindWindow(ToWxId(kPickButtonId));
    // Ending the dialog lets the blocked call return, and the expectations after it then report
    // the missing control.
    if (!grid || !remove) return dialog.EndModal(wxID_CANCEL);
    button = remove->GetLabel().utf8_string();
    wxUIActionSimulator sim;
    // The first click is made without Control to start the selection with this row; the two clicks
    // that follow add theirs to it.
    DeleteClickAt(DeleteRowPoint(*grid, RowOf(*grid, places[1])));
    sim.KeyDown(WXK_CONTROL);
    PumpEvents(30);
    DeleteClickAt(DeleteRowPoint(*grid, RowOf(*grid, places[2])));
    DeleteClickAt(DeleteRowPoint(*grid, RowOf(*grid, places[4])));
    // Released before the button is clicked, or the simulated key would stay down for the input
    // that follows.
    sim.KeyUp(WXK_CONTROL);
    PumpEvents(60);
    DeleteClickWindow(*remove);
    // Read while the dialog is still open: the rows go at once, 5 - 3 = 2, and not first when OK
    // is pressed.
    rowsAfter = grid->Grid().GetRowCount();
    DeleteClickWindow(*dialog.FindWindow(wxID_OK));
    PumpEvents(60);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  const int32_t steps = doc->History().GetActionCount();
  EXPECT_TRUE(DeleteObjectsOfKind(frame, &view, *doc, kTypePlace));
  EXPECT_EQ(dialogs.Dialogs().size(), 1u) << "no Confirm Delete for several places";
  EXPECT_EQ(title, "Delete Places");
  EXPECT_EQ(button, "&Delete Place");
  EXPECT_EQ(rowsAfter, 2);
  EXPECT_EQ(PlaceCount(), 2);
  std::u16string description;
  ASSERT_TRUE(doc->History().GetUndoDescription(description));
  EXPECT_EQ(U16ToUtf8(description), "Delete Places");
  // Asks only for growth, since the count of actions need not rise by exactly one. That it is a
  // single step is shown by the one Undo below.
  EXPECT_GT(doc->History().GetActionCount(), steps);
  Undo(*doc, view);
  EXPECT_EQ(PlaceCount(), 5) << "one undo step gives all three back";
}

TEST_F(DeleteObjectsUi, AUsedPlaceAsksForASubstituteCancelKeepsItOkRewiresIt) {
  testsupport::ModalDialogs dialogs;
  int32_t rowsAfterCancel = -1, rowsAfterReplace = -1;
  std::string confirmTitle, dependents;
  std::string shot;
  // Handlers are used in the order the dialogs open. This one is still running when its two clicks
  // on the delete button bring up the confirmations, which take the second and third handlers.
  dialogs.Queue([&](wxDialog& dialog) {
    auto* grid = dynamic_cast<CGridWindow*>(dialog.FindWindow(kPickGridId));
    wxWindow* remove = dialog.FindWindow(ToWxId(kPickButtonId));
    if (!grid || !remove) return dialog.EndModal(wxID_CANCEL);
    DeleteClickAt(DeleteRowPoint(*grid, RowOf(*grid, places[0])));
    DeleteClickWindow(*remove);  // Confirm Delete: cancelled
    rowsAfterCancel = grid->Grid().GetRowCount();
    DeleteClickAt(DeleteRowPoint(*grid, RowOf(*grid, places[0])));
    DeleteClickWindow(*remove);  // Confirm Delete: Lyon instead
    rowsAfterReplace = grid->Grid().GetRowCount();
    DeleteClickWindow(*dialog.FindWindow(wxID_OK));
    PumpEvents(60);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  dialogs.Queue([&](wxDialog& confirm) {
    confirmTitle = confirm.GetTitle().utf8_string();
    if (wxWindow* text = confirm.FindWindow(ToWxId(kConfirmDeleteDependentsTextId)))
      dependents = text->GetLabel().utf8_string();
    confirm.Raise();
    PumpEvents(150);
    shot = SaveScreenshot(confirm, "confirm-delete-en");
    DeleteClickWindow(*confirm.FindWindow(wxID_CANCEL));
    if (confirm.IsModal()) confirm.EndModal(wxID_CANCEL);
  });
  dialogs.Queue([&](wxDialog& confirm) {
    auto* combo = dynamic_cast<wxChoice*>(confirm.FindWindow(ToWxId(kConfirmDeleteComboId)));
    if (!combo) return confirm.EndModal(wxID_CANCEL);
    EXPECT_EQ(combo->GetSelection(), 0) << "<None> first";
    EXPECT_EQ(combo->GetString(0).utf8_string(), "<None>");
    // SetSelection sends no wx event, unlike a choice made by the user, so the dialog has to read
    // the control when OK is pressed.
    combo->SetSelection(combo->FindString("Lyon"));
    DeleteClickWindow(*confirm.FindWindow(wxID_OK));
    if (confirm.IsModal()) confirm.EndModal(wxID_CANCEL);
  });
  EXPECT_TRUE(DeleteObjectsOfKind(frame, &view, *doc, kTypePlace));
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(confirmTitle, "Confirm Delete Place");
  EXPECT_EQ(dependents, "The Place 'Bristol' you are about to delete has the following 1 dependents:");
  EXPECT_EQ(rowsAfterCancel, 5) << "Cancel keeps the place and its row";
  EXPECT_EQ(rowsAfterReplace, 4);
  EXPECT_EQ(PlaceCount(), 4);
  EXPECT_EQ(BirthPlace(), places[1]) << "the birth now names the substitute";
  // One undo must restore both the place and the birth's reference to it, so deletion and rewiring
  // have to share a step.
  Undo(*doc, view);
  EXPECT_EQ(PlaceCount(), 5);
  EXPECT_EQ(BirthPlace(), places[0]) << "undo gives the birth its place back";
}

TEST_F(DeleteObjectsUi, ConfirmDeleteReadsRightToLeftInHebrew) {
  testsupport::FakeLanguagePack hebrew;
  hebrew.texts = {{"125|txtCaption", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8 \xD7\x9E\xD7\x97\xD7\x99\xD7\xA7\xD7\x94 #U"},
                  {"125|txtDependents", "\xD7\x9C-#U '#X' \xD7\x99\xD7\xA9 %d \xD7\xAA\xD7\x9C\xD7\x95\xD7\x99\xD7\x99\xD7\x9D:"},
                  {"125|txtSubstitute", "\xD7\x91\xD7\x97\xD7\xA8 #U \xD7\x97\xD7\x9C\xD7\x95\xD7\xA4\xD7\x99 \xD7\x9C-'#X':"},
                  {"125|txtNone", "<\xD7\x9C\xD7\x9C\xD7\x90>"},
                  {"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},
                  {"0|btnCancel", "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C"}};
  // Set before the dialog is created, since a window takes its direction when it is built.
  // TearDown switches it back for the tests that follow.
  SetRightToLeftLayout(true);
  doc->UpdateReferences();
  testsupport::ModalDialogs dialogs;
  std::string shot;
  dialogs.Queue([&](wxDialog& confirm) {
    EXPECT_EQ(confirm.GetLayoutDirection(), wxLayout_RightToLeft);
    // The grid reads from the right: its left edge lies left of the text's
    // right edge, and the OK button stands left of Cancel.
    const wxRect ok = confirm.FindWindow(wxID_OK)->GetScreenRect();
    const wxRect cancel = confirm.FindWindow(wxID_CANCEL)->GetScreenRect();
    // In screen coordinates the mirrored row has Cancel to the left of OK.
    EXPECT_LT(cancel.GetLeft(), ok.GetLeft());
    confirm.Raise();
    PumpEvents(150);
    shot = SaveScreenshot(confirm, "confirm-delete-he");
    confirm.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(ConfirmDelete(frame, &view, *doc, *places[0], nullptr));
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(PlaceCount(), 5);
  EXPECT_EQ(BirthPlace(), places[0]);
}

TEST_F(DeleteObjectsUi, AReadOnlyViewIsRefusedBeforeAnyDialog) {
  view.flags |= kViewReadOnly;
  testsupport::ModalDialogs dialogs;
  // Records the message box and answers it with IDOK, so the refusal does not wait for a user.
  MessageBoxRecorder boxes(IDOK);
  const int32_t steps = doc->History().GetActionCount();
  EXPECT_FALSE(DeleteObjectsOfKind(frame, &view, *doc, kTypePlace));
  EXPECT_TRUE(dialogs.Dialogs().empty());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // The expected text is formatted from the same message constant, so a change of its wording does
  // not break the test.
  EXPECT_EQ(boxes.LastText(), U16ToUtf8(FormatMessageText(kPickReadOnlyMessage, 0, FormatArgs(nullptr, 0))));
  // The refusal must come before the history is touched: no action is added and no transaction is
  // left open.
  EXPECT_EQ(doc->History().GetActionCount(), steps);
  EXPECT_FALSE(doc->History().IsTransactionOpen());
  EXPECT_EQ(PlaceCount(), 5);
}

}  // namespace
