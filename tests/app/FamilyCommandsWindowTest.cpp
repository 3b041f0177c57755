// The family-building commands in the running editor: the Family Wizard
// over an empty selection (Cancel takes back everything, OK with three
// children makes the family that then follows the mouse), a family of three
// parents refused with the message, parents added with the adoption
// question answered Yes and No, and a new mate named in place with Enter or
// left unnamed with Escape. Screenshots of the wizard in English and Hebrew.

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/FamilyCommands.h"
#include "app/InPlaceNameEditor.h"
#include "app/MouseTool.h"
#include "app/CommandRegistry.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/DialogBase.h"
#include "controls/FamilyWizard.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/FamilyBuilder.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/support/FakeLanguagePack.h"
#include "tests/support/ModalDialogs.h"

namespace {

using testsupport::PumpEvents;

// Drives the real pointer to the middle of the window's client area, so the window must be visible
// and uncovered. Events are pumped between move and click so the toolkit sees the pointer arrive
// before the button goes down. The window is not touched after the click, which may have closed
// its dialog.
void FamilyClickWindow(wxWindow& window) {
  const wxSize size = window.GetClientSize();
  wxUIActionSimulator sim;
  sim.MouseMove(window.ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  PumpEvents(30);
  sim.MouseClick();
  PumpEvents(80);
}

// Simulated keys go to whichever window has the keyboard focus, so the field is focused first and
// the pump lets that change take effect before typing.
void TypeInto(wxWindow& field, const char* text) {
  field.SetFocus();
  PumpEvents(30);
  wxUIActionSimulator().Text(text);
  PumpEvents(60);
}

class FamilyCommandsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip raised in the base SetUp only returns from that function, so this one has to check
    // for it before it touches the document or the view.
    if (IsSkipped()) return;
    // A fatal failure inside OpenTree would likewise only leave OpenTree; the wrapper ends the
    // setup here instead of going on to use the view.
    ASSERT_NO_FATAL_FAILURE(OpenTree("Family tree.zql", 12, wxSize(1100, 760)));
    view->SetZoom(100);
    PumpEvents(150);
  }
  // Cleans up what a test that stopped halfway can leave behind: an open name editor, an active
  // tool, the right-to-left layout. This happens before the base class tears down the editor,
  // while the view can still be used. The view is checked because a failed setup may not have
  // provided one.
  void TearDown() override {
    if (!IsSkipped()) {
      EndInPlaceNameEditing(false);
      if (view && GetCurrentTool() != &GetDefaultTool()) GetCurrentTool()->Cancel(*view);
      SetRightToLeftLayout(false);
    }
    EditorFixture::TearDown();
  }

  CGlobal& Data() { return doc->Global(); }
  UndoHistory& History() { return Data().History(); }
  // Serialises the whole document, so two results can be compared to show that a command or an
  // undo left nothing behind. A failed write is recorded with EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  std::string SavedText() {
    TextBuffer xml;
    EXPECT_EQ(WriteDocument(Data(), xml, 0), kWriteOk);
    return std::string(xml.CStr(), static_cast<size_t>(xml.GetLength()));
  }
  void UndoOnce() {
    PtrArray affected;
    History().Undo(view, affected);
    PumpEvents(30);
  }
  // Collects the drawn objects with the given type code, in drawing order, into a separate list.
  // The cast is unchecked, so the caller must pass a T that fits the code. Tests take front() and
  // back() from the result and so depend on that order.
  template <class T>
  std::vector<T*> All(int32_t type) {
    std::vector<T*> out;
    for (void* item : Data().DrawnObjects())
      if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == type) out.push_back(static_cast<T*>(item));
    return out;
  }
  // An individual of the page that is a child of a family.
  CIndividual* SomeChild() {
    // Takes the first match in drawing order and returns null when the current page has none, so
    // callers assert on the result before using it.
    for (CIndividual* person : All<CIndividual>(kTypeIndividual)) {
      PtrArray families;
      FamiliesAsChild(Data(), *person, families, nullptr);
      if (!families.IsEmpty() && person->IsOnPage(view->GetPageIndex())) return person;
    }
    return nullptr;
  }
  // The New Child dialog: a first name typed, OK pressed.
  void QueueChild(testsupport::ModalDialogs& dialogs, const char* first) {
    // The handler runs later, when the dialog opens, and holds just the pointer to the name. The
    // text must live until then, as the string literals passed here do.
    dialogs.Queue([first](wxDialog& child) {
      if (wxWindow* field = child.FindWindow(ToWxId(kNewChildFirstId))) TypeInto(*field, first);
      FamilyClickWindow(*child.FindWindow(wxID_OK));
      // If the click on OK did not close the dialog, it is ended here, so the test fails on its
      // checks instead of hanging in the modal loop.
      if (child.IsModal()) child.EndModal(wxID_CANCEL);
    });
  }
};

TEST_F(FamilyCommandsWindow, WizardCancelTakesBackEverythingItMade) {
  view->ClearSelection();
  const std::string before = SavedText();
  const int32_t steps = History().GetActionCount();
  testsupport::ModalDialogs dialogs;
  // Handlers are queued in the order the dialogs open, and before the command runs, because the
  // command does not return until the wizard closes. Clicking Add inside this handler opens the
  // New Child dialog, which the next queued handler answers while this one is still running.
  dialogs.Queue([](wxDialog& wizard) {
    TypeInto(*wizard.FindWindow(ToWxId(kWizardFatherFirstId)), "Adam");
    FamilyClickWindow(*wizard.FindWindow(ToWxId(kWizardAddId)));
    FamilyClickWindow(*wizard.FindWindow(wxID_CANCEL));
    if (wizard.IsModal()) wizard.EndModal(wxID_CANCEL);
  });
  QueueChild(dialogs, "Cain");
  EXPECT_TRUE(RunViewCommand(*view, kCmdFamilyWizard));
  // Two dialogs, the wizard and one New Child, prove that a child really was entered before
  // Cancel, so the checks below have something to take back.
  EXPECT_EQ(dialogs.Dialogs().size(), 2u);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(History().GetActionCount(), steps);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both complete documents, as
  // EXPECT_EQ would.
  EXPECT_TRUE(SavedText() == before) << "nothing of the wizard is left";
}

TEST_F(FamilyCommandsWindow, WizardOnNothingMakesAFamilyWithThreeChildrenThatFollowsTheMouse) {
  view->ClearSelection();
  const std::string before = SavedText();
  const size_t families = All<CFamily>(kTypeFamily).size();
  const size_t people = All<CIndividual>(kTypeIndividual).size();
  testsupport::ModalDialogs dialogs;
  std::string shot, caption;
  dialogs.Queue([&](wxDialog& wizard) {
    TypeInto(*wizard.FindWindow(ToWxId(kWizardFatherFirstId)), "Adam");
    TypeInto(*wizard.FindWindow(ToWxId(kWizardFatherLastId)), "Eden");
    TypeInto(*wizard.FindWindow(ToWxId(kWizardMotherFirstId)), "Eve");
    // Three clicks on Add open three New Child dialogs, answered in turn by the handlers queued
    // below for Cain, Abel and Seth.
    for (int i = 0; i < 3; ++i) FamilyClickWindow(*wizard.FindWindow(ToWxId(kWizardAddId)));
    // The caption is read while the wizard is still open and stored outside the handler, to be
    // checked after the command has returned.
    caption = wizard.FindWindow(ToWxId(kWizardChildrenCaptionId))->GetLabel().utf8_string();
    wizard.Raise();
    PumpEvents(150);
    shot = testsupport::SaveScreenshot(wizard, "family-wizard-en");
    FamilyClickWindow(*wizard.FindWindow(wxID_OK));
    if (wizard.IsModal()) wizard.EndModal(wxID_CANCEL);
  });
  QueueChild(dialogs, "Cain");
  QueueChild(dialogs, "Abel");
  QueueChild(dialogs, "Seth");
  EXPECT_TRUE(RunViewCommand(*view, kCmdFamilyWizard));
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(caption, "Children (3)");
  // The new family follows the mouse until a click drops it.
  EXPECT_TRUE(History().IsTransactionOpen());
  const wxSize size = view->GetClientSizeDevice();
  wxUIActionSimulator sim;
  // Moves the pointer over the canvas, slightly off its centre, so the carried family gets a mouse
  // move before the click that drops it and closes the transaction.
  sim.MouseMove(view->Canvas()->ClientToScreen(wxPoint(size.x / 2 + 40, size.y / 2 + 30)));
  PumpEvents(60);
  sim.MouseClick();
  PumpEvents(120);
  EXPECT_FALSE(History().IsTransactionOpen());
  ASSERT_EQ(All<CFamily>(kTypeFamily).size(), families + 1);
  // Two parents and three children make five new people.
  EXPECT_EQ(All<CIndividual>(kTypeIndividual).size(), people + 5);
  CFamily* made = nullptr;
  // The new family is recognised by its three children. Should the opened tree hold another such
  // family, the last one in drawing order would be taken.
  for (CFamily* family : All<CFamily>(kTypeFamily)) {
    std::vector<CNodeObject*> kids;
    family->GetChildren(kids);
    if (kids.size() == 3) made = family;
  }
  ASSERT_NE(made, nullptr);
  std::vector<CNodeObject*> parents;
  made->GetParents(parents);
  ASSERT_EQ(parents.size(), 2u);
  for (CNodeObject* parent : parents) {
    auto* person = static_cast<CIndividual*>(parent);
    // The expected name is chosen by gender, so the test does not depend on the order in which
    // GetParents lists the two.
    EXPECT_EQ(person->GetNamePart(kNameItemFirst), person->GetGender() == kGenderMale ? "Adam" : "Eve");
  }
  std::vector<CNodeObject*> kids;
  made->GetChildren(kids);
  // The New Child handlers typed first names only, so Eden must have come from the last name
  // entered for the father.
  for (CNodeObject* kid : kids) EXPECT_EQ(static_cast<CIndividual*>(kid)->GetNamePart(kNameItemLast), "Eden");
  UndoOnce();
  EXPECT_TRUE(SavedText() == before) << "the wizard is one undo step";
}

TEST_F(FamilyCommandsWindow, WizardReadsRightToLeftInHebrew) {
  testsupport::FakeLanguagePack hebrew;
  hebrew.texts = {{"163|txtCaption", "\xD7\x90\xD7\xA9\xD7\xA3 \xD7\x9E\xD7\xA9\xD7\xA4\xD7\x97\xD7\x94"},
                  {"163|txtFather", "\xD7\x90\xD7\x91"},
                  {"163|txtMother", "\xD7\x90\xD7\x9D"},
                  {"163|txtFirstName", "\xD7\xA9\xD7\x9D \xD7\xA4\xD7\xA8\xD7\x98\xD7\x99:"},
                  {"163|txtLastName", "\xD7\xA9\xD7\x9D \xD7\x9E\xD7\xA9\xD7\xA4\xD7\x97\xD7\x94:"},
                  {"163|txtChildren", "\xD7\x99\xD7\x9C\xD7\x93\xD7\x99\xD7\x9D"},
                  {"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},
                  {"0|btnCancel", "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C"}};
  SetRightToLeftLayout(true);
  view->ClearSelection();
  const std::string before = SavedText();
  testsupport::ModalDialogs dialogs;
  std::string shot;
  dialogs.Queue([&](wxDialog& wizard) {
    EXPECT_EQ(wizard.GetLayoutDirection(), wxLayout_RightToLeft);
    for (int i = 0; i < 3; ++i) FamilyClickWindow(*wizard.FindWindow(ToWxId(kWizardAddId)));
    // The father's column stands right of the mother's.
    const wxRect father = wizard.FindWindow(ToWxId(kWizardFatherFirstId))->GetScreenRect();
    // Both fields are compared in screen coordinates, where a larger left edge means further right
    // even when the dialog's own layout is mirrored.
    const wxRect mother = wizard.FindWindow(ToWxId(kWizardMotherFirstId))->GetScreenRect();
    EXPECT_GT(father.GetLeft(), mother.GetLeft());
    wizard.Raise();
    PumpEvents(150);
    shot = testsupport::SaveScreenshot(wizard, "family-wizard-he");
    FamilyClickWindow(*wizard.FindWindow(wxID_CANCEL));
    if (wizard.IsModal()) wizard.EndModal(wxID_CANCEL);
  });
  QueueChild(dialogs, "Cain");
  QueueChild(dialogs, "Abel");
  QueueChild(dialogs, "Seth");
  EXPECT_TRUE(RunViewCommand(*view, kCmdFamilyWizard));
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(SavedText() == before);
}

TEST_F(FamilyCommandsWindow, AFamilyOfThreeParentsIsRefusedWithTheMessage) {
  CFamily* family = All<CFamily>(kTypeFamily).front();
  CIndividual* stranger = nullptr;
  for (CIndividual* person : All<CIndividual>(kTypeIndividual)) {
    std::vector<CNodeObject*> parents;
    family->GetParents(parents);
    // Leaves the last person who is not yet a parent of this family. That person may be one of its
    // children, which does not matter for counting parents.
    if (std::find(parents.begin(), parents.end(), person) == parents.end()) stranger = person;
  }
  ASSERT_NE(stranger, nullptr);
  History().BeginTransaction(u"Third parent");
  auto* link = new CPedigreeLink;
  link->SetEnds(stranger, family, kLinkTypeParent);
  Data().AddObject(link, view);
  History().EndTransaction(view);
  view->SelectObject(family, false);
  // Counted after the third parent has been added, so that the step made by the test itself is not
  // mistaken for one made by the command.
  const int32_t steps = History().GetActionCount();
  testsupport::ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDOK);
  // The command reports true even though it refuses the family, so the refusal has to be seen in
  // the message and in the unchanged history.
  EXPECT_TRUE(RunViewCommand(*view, kCmdFamilyWizard));
  EXPECT_TRUE(dialogs.Dialogs().empty()) << "no wizard";
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find('3'), std::string::npos) << boxes.LastText();
  EXPECT_EQ(History().GetActionCount(), steps);
}

TEST_F(FamilyCommandsWindow, AddParentsAsksWhetherTheyAdoptYesAdoptedNoBiological) {
  CIndividual* child = SomeChild();
  ASSERT_NE(child, nullptr);
  for (int answer : {IDYES, IDNO}) {
    view->SelectObject(child, false);
    const std::string before = SavedText();
    MessageBoxRecorder boxes(answer);
    EXPECT_TRUE(RunViewCommand(*view, kCmdAddParents));
    ASSERT_EQ(boxes.boxes().size(), 1u) << "the adoption question";
    PtrArray families;
    std::vector<int32_t> types;
    FamiliesAsChild(Data(), *child, families, &types);
    // The family the child already had plus the new one makes two, so the child found must start
    // with exactly one. The new family comes last, which is why types.back() and GetAt(1) describe
    // the same one.
    ASSERT_EQ(families.GetCount(), 2);
    EXPECT_EQ(types.back(), answer == IDYES ? kLinkTypeAdopted : kLinkTypeBiological);
    std::vector<CNodeObject*> parents;
    static_cast<CFamily*>(families.GetAt(1))->GetParents(parents);
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_FALSE(History().IsTransactionOpen());
    // Returns the child to a single family; without this, the IDNO round would count three
    // families instead of two.
    UndoOnce();
    EXPECT_TRUE(SavedText() == before);
  }
  // Cancel adds nothing.
  view->SelectObject(child, false);
  const std::string before = SavedText();
  MessageBoxRecorder boxes(IDCANCEL);
  RunViewCommand(*view, kCmdAddParents);
  EXPECT_TRUE(SavedText() == before);
}

TEST_F(FamilyCommandsWindow, ANewMateIsNamedWithEnterOrLeftUnnamedWithEscape) {
  CIndividual* person = All<CIndividual>(kTypeIndividual).front();
  view->CenterOn(person->GetPosition());
  PumpEvents(80);
  for (bool enter : {true, false}) {
    view->SelectObject(person, false);
    const size_t people = All<CIndividual>(kTypeIndividual).size();
    EXPECT_TRUE(RunViewCommand(*view, kCmdAddMate));
    PumpEvents(80);
    wxTextCtrl* editor = GetInPlaceNameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(History().IsTransactionOpen()) << "the step waits for the name";
    ASSERT_EQ(All<CIndividual>(kTypeIndividual).size(), people + 1);
    // The new mate is expected at the end of the drawing order. The count just above shows that
    // exactly one person was added.
    CIndividual* mate = All<CIndividual>(kTypeIndividual).back();
    EXPECT_NE(mate->GetGender(), person->GetGender());
    editor->SetFocus();
    PumpEvents(30);
    wxUIActionSimulator sim;
    sim.Text("Lilith Stone");
    PumpEvents(40);
    if (enter) sim.Char(WXK_RETURN);
    else sim.Char(WXK_ESCAPE);
    PumpEvents(120);
    EXPECT_EQ(GetInPlaceNameEditor(), nullptr);
    EXPECT_FALSE(History().IsTransactionOpen());
    // The mate is read after Escape as well: giving up the name keeps the person and ends the
    // transaction, leaving the mate without the typed text.
    const std::string name = mate->GetPropertyText(kPropName).ToUtf8();
    if (enter) {
      EXPECT_NE(name.find("Lilith"), std::string::npos) << name;
      EXPECT_EQ(mate->GetNamePart(kNameItemFirst), "Lilith");
      EXPECT_EQ(mate->GetNamePart(kNameItemLast), "Stone");
    } else {
      EXPECT_EQ(name.find("Lilith"), std::string::npos) << name;
    }
    // Repaints the canvas at once, so the screenshot shows the state after the editor has closed.
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    PumpEvents(100);
    EXPECT_FALSE(testsupport::SaveScreenshot(*view->Canvas(), enter ? "new-mate-named" : "new-mate-unnamed").empty());
  }
  // Both mates went in as steps of their own; undo takes the last one.
  const size_t people = All<CIndividual>(kTypeIndividual).size();
  UndoOnce();
  EXPECT_EQ(All<CIndividual>(kTypeIndividual).size(), people - 1);
}

// One child selected for twins is no pair: its name opens on the diagram,
// Enter renames it in one step, Escape leaves it and the history as they were.
TEST_F(FamilyCommandsWindow, TwinsOfOneChildNameThatChildOnTheSpot) {
  CIndividual* child = SomeChild();
  ASSERT_NE(child, nullptr);
  view->CenterOn(child->GetPosition());
  PumpEvents(80);
  const std::string before = child->GetFullName();
  // Escape goes first because it must change nothing, and the Enter round undoes its rename, so
  // both rounds start from the same name.
  for (bool enter : {false, true}) {
    view->SelectObject(child, false);
    const int32_t steps = History().GetStepCount();
    const size_t twins = All<CDrawObject>(kTypeTwin).size();
    EXPECT_TRUE(RunViewCommand(*view, 824));
    PumpEvents(80);
    wxTextCtrl* editor = GetInPlaceNameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue().utf8_string(), before) << "the editor starts from the child's name";
    editor->SetFocus();
    PumpEvents(30);
    wxUIActionSimulator sim;
    // The editor opens with the child's present name, yet the parts must come out as exactly Esau
    // and Twin, so the typing has to replace that text and not add to it.
    sim.Text("Esau Twin");
    PumpEvents(40);
    sim.Char(enter ? WXK_RETURN : WXK_ESCAPE);
    PumpEvents(120);
    EXPECT_EQ(GetInPlaceNameEditor(), nullptr);
    EXPECT_FALSE(History().IsTransactionOpen());
    EXPECT_EQ(All<CDrawObject>(kTypeTwin).size(), twins) << "no twin object for one child";
    if (enter) {
      EXPECT_EQ(child->GetNamePart(kNameItemFirst), "Esau");
      EXPECT_EQ(child->GetNamePart(kNameItemLast), "Twin");
      // Exactly one more step than before, which the single undo below takes back to restore the
      // full name.
      EXPECT_EQ(History().GetStepCount(), steps + 1);
      UndoOnce();
      EXPECT_EQ(child->GetFullName(), before);
    } else {
      EXPECT_EQ(child->GetFullName(), before);
      EXPECT_EQ(History().GetStepCount(), steps) << "an unchanged name leaves no step";
    }
  }
}

}  // namespace
