// Live retranslation and the "Translate this dialog" trigger on real wx
// windows (under Xvfb): open dialogs and sheets take a new pack's texts while
// they stay open and keep the texts they wrote themselves; the trigger sits
// at the top right, once, takes no focus, answers a click, its key and the
// context menu, and does nothing while a report runs.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/Retranslate.h"
#include "controls/TranslateTrigger.h"
#include "controls/WindowHandle.h"
#include "localisation/DialogTable.h"
#include "support/FakeLanguagePack.h"
#include "support/FakeReportRun.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"

namespace {

using testsupport::FakeLanguagePack;
using testsupport::PumpEvents;

// Control numbers of the test dialog and page. kEdit is left out of the binding table below, so no
// pack text belongs to it, and the keyboard tests use it as their starting point.
constexpr int32_t kLabel = 1001;
constexpr int32_t kEdit = 1002;
constexpr int32_t kCount = 1003;
constexpr int32_t kFirst = 1004;

// The custom-tags dialog's number: English has its caption and
// txtDescription; the other keys are the test's.
constexpr uint32_t kTemplate = 1556;
// Ties a text key to a control; together with the template number it forms the pack's key, so
// txtCount is looked up as 1556|txtCount. The null row ends the table. The numbers 1 and 2 are the
// Windows IDOK and IDCANCEL, while CreateButtonSizer makes its buttons with wxID_OK and
// wxID_CANCEL.
const DialogBinding kBindings[] = {
    {"txtDescription", kLabel}, {"txtCount", kCount}, {"btnFirst", kFirst},
    {"btnOK", 1},               {"btnCancel", 2},     {nullptr, 0},
};
// The name in the row is what the title is looked up by: Dialogs|CustomTags in the packs below.
const DialogTableRow kRow{kTemplate, "CustomTags", kBindings};
// A page of its own for the sheet.
constexpr uint32_t kPageTemplate = 64001;
const DialogBinding kPageBindings[] = {{"txtPage", kLabel}, {nullptr, 0}};
// For a page the same kind of name gives the text of its tab: Dialogs|RetranslatePage.
const DialogTableRow kPageRow{kPageTemplate, "RetranslatePage", kPageBindings};

// A small dialog with two places for a test to step in: onInit after the first translation and
// onRetranslate after each later one. The counter shows how often the program asked this dialog to
// take new texts.
class TestDialog : public CDialogBase {
 public:
  explicit TestDialog(wxWindow* parent = nullptr) : CDialogBase(kTemplate, parent) {}
  std::function<void(TestDialog&)> onInit;
  std::function<void(TestDialog&)> onRetranslate;
  int retranslations = 0;

  // The base class goes first, so that onRetranslate sees the new texts. The counter is raised
  // before the hook, which may do as it likes with other windows.
  void RetranslateTexts() override {
    CDialogBase::RetranslateTexts();
    ++retranslations;
    if (onRetranslate) onRetranslate(*this);
  }

 protected:
  // Tab follows the order in which the controls are created: the edit comes first, then the extra
  // button, then the buttons of the button sizer. The two static texts take no focus.
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kLabel, "label"), 0, wxALL, 5);
    sizer->Add(new wxTextCtrl(this, kEdit, wxString(), wxDefaultPosition, wxSize(200, -1)), 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxStaticText(this, kCount, "count"), 0, wxALL, 5);
    sizer->Add(new wxButton(this, kFirst, "first"), 0, wxALL, 5);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
  }
  bool OnInitDialog() override {
    // The translation must come before onInit. A text that onInit writes then counts as the
    // dialog's own; the other way round the translation would overwrite it.
    OnInitDialogTranslated();
    if (onInit) onInit(*this);
    return true;
  }
};

// A page with one bound label. Two of these are put into one sheet, so that a page that has been
// shown can be compared with one that has not.
class TestPage : public CPropertyPageBase {
 public:
  TestPage() : CPropertyPageBase(kPageTemplate) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kLabel, "page label"), 0, wxALL, 10);
    SetSizer(sizer);
  }
};

// The windows the trigger opened the editor on.
std::vector<wxWindow*>& Opened() {
  // Kept in a function static because the action that fills it is a plain function with no fixture
  // at hand. The list outlives a test, so SetUp empties it.
  static std::vector<wxWindow*> opened;
  return opened;
}
// Takes the editor's place as the trigger's action: it notes the window it was given and opens
// nothing.
bool RecordOpen(wxWindow& window) {
  Opened().push_back(&window);
  return true;
}

// Installs the dialog rows, the trigger and counting hooks for one test and puts the former ones
// back. These are settings of the whole program, so a test that left them behind would change how
// later dialogs are built.
class RetranslateWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    RegisterDialogRow(&kRow);
    RegisterDialogRow(&kPageRow);
    // Starts from the hooks in force and changes one member, so the others keep working. The
    // unchanged copy is kept for TearDown.
    DialogHooks hooks = GetDialogHooks();
    previousHooks = hooks;
    hooks.addCaptionButton = &AddTranslateTrigger;
    SetDialogHooks(hooks);
    previousAction = SetTranslateTriggerAction(&RecordOpen);
    // The lambdas capture nothing, which is why the counters live in the static Calls() and not in
    // the fixture.
    previousRetranslate = SetRetranslateHooks({[] { ++Calls().catalogue; }, [] { ++Calls().menus; }});
    Opened().clear();
    Calls() = {};
  }
  void TearDown() override {
    // The saved hooks are filled in only after SetUp has passed its skip check. Without windows
    // they still have their empty defaults, and restoring those would wipe the real ones.
    if (!testsupport::WindowsAvailable()) return;
    // Undone in the reverse order of SetUp, with the dialog rows last.
    SetRetranslateHooks(previousRetranslate);
    SetTranslateTriggerAction(previousAction);
    SetDialogHooks(previousHooks);
    UnregisterDialogRow(kPageTemplate);
    UnregisterDialogRow(kTemplate);
  }
  struct HookCalls {
    int catalogue = 0;
    int menus = 0;
  };
  static HookCalls& Calls() {
    static HookCalls calls;
    return calls;
  }
  // A missing control gives a text of its own, so the comparison fails with a readable message
  // instead of following a null pointer.
  static std::u16string TextOf(wxWindow* window) { return window ? GetWxWindowText(*window) : u"<none>"; }

  DialogHooks previousHooks;
  TranslateTriggerAction previousAction = nullptr;
  RetranslateHooks previousRetranslate;
};

// The centre of a window on the screen.
wxPoint CentreOf(const wxWindow& window) {
  // Screen coordinates, since that is what the mouse simulator moves in. A window at x 100 with a
  // width of 51 has its centre at 125, the half being cut off.
  const wxRect r = window.GetScreenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

void Click(const wxWindow& window) {
  wxUIActionSimulator sim;
  sim.MouseMove(CentreOf(window));
  // The window gets time to notice the pointer before the button goes down, and time after the
  // click for its handler to run.
  PumpEvents(60);
  sim.MouseClick();
  PumpEvents(120);
}

// Goes through three packs with one open dialog: the first fills it, the second replaces the texts
// that came from the first, and the third lacks most keys.
TEST_F(RetranslateWindow, AnOpenDialogTakesTheNewTextsAndKeepsTheOnesItWroteItself) {
  FakeLanguagePack pack;
  pack.texts = {{"1556|txtDescription", "Beschreibung"},
                {"1556|txtCount", "Anzahl"},
                {"1556|btnFirst", "Erster"},
                {"Dialogs|CustomTags", "Eigene Merkmale"}};
  TestDialog dialog;
  // After its translation the dialog writes a count of its own into one
  // control.
  dialog.onInit = [](TestDialog& d) { d.SetItemTextUtf8(kCount, "3 tags"); };
  ASSERT_TRUE(dialog.CreateModeless());
  PumpEvents(80);
  ASSERT_EQ(TextOf(dialog.GetItem(kLabel)), u"Beschreibung");

  // The second pack does have a text for txtCount. That is the point of the row: Cantidad must not
  // replace the 3 tags which the dialog wrote.
  pack.texts = {{"1556|txtDescription", "Descripci\xC3\xB3n"},
                {"1556|txtCount", "Cantidad"},
                {"1556|btnFirst", "Primero"},
                // No ANSI code page holds both: the title takes it whole.
                {"Dialogs|CustomTags", "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB5\xCF\x82 \xE6\xA8\x99\xE7\xB1\xA4"}};
  RetranslateAll();
  EXPECT_EQ(TextOf(dialog.GetItem(kLabel)), u"Descripci\u00F3n");
  EXPECT_EQ(TextOf(dialog.GetItem(kFirst)), u"Primero");
  EXPECT_EQ(TextOf(dialog.GetItem(kCount)), u"3 tags");
  EXPECT_EQ(FromWxString(dialog.GetTitle()), u"\u0395\u03C4\u03B9\u03BA\u03AD\u03C4\u03B5\u03C2 \u6A19\u7C64");
  // One call of RetranslateAll reaches the dialog once and each of the two hooks once, so none of
  // the work is done twice.
  EXPECT_EQ(dialog.retranslations, 1);
  EXPECT_EQ(Calls().catalogue, 1);
  EXPECT_EQ(Calls().menus, 1);

  // A title the dialog gave itself stays; a key the pack loses falls back
  // to English.
  dialog.SetTitle("Tags of Smith");
  // The whole pack is replaced, not added to. txtDescription and the title are now missing; the
  // label returns to its English text, while the title is no longer the translation's to change.
  pack.texts = {{"1556|btnFirst", "Premier"}};
  RetranslateAll();
  EXPECT_EQ(FromWxString(dialog.GetTitle()), u"Tags of Smith");
  EXPECT_EQ(TextOf(dialog.GetItem(kLabel)), u"Description");
  EXPECT_EQ(TextOf(dialog.GetItem(kFirst)), u"Premier");
  dialog.Hide();
}

TEST_F(RetranslateWindow, AWindowThatClosesAnotherWhileItRetranslatesBreaksNothing) {
  FakeLanguagePack pack;
  pack.texts = {{"1556|btnFirst", "Eins"}};
  // Owned by one frame, so that neither dialog is the other's child.
  wxFrame owner(nullptr, wxID_ANY, "owner");
  // Made with new because one dialog has to be deleted while the other still stands, in the middle
  // of the walk over the open dialogs.
  auto* older = new TestDialog(&owner);
  auto* newer = new TestDialog(&owner);
  ASSERT_TRUE(older->CreateModeless());
  ASSERT_TRUE(newer->CreateModeless());
  PumpEvents(60);
  // The newest goes first and deletes the older one, still in the list.
  newer->onRetranslate = [&older](TestDialog&) {
    delete older;
    older = nullptr;
  };
  pack.texts = {{"1556|btnFirst", "Zwei"}};
  // The count is 1, since the older dialog was gone before its turn came. A walk that kept plain
  // pointers to the dialogs it found at the start would call into a deleted one here.
  EXPECT_EQ(RetranslateOpenDialogs(), 1);
  EXPECT_EQ(older, nullptr);
  EXPECT_EQ(TextOf(newer->GetItem(kFirst)), u"Zwei");
  newer->onRetranslate = nullptr;
  delete newer;
  PumpEvents(30);
}

TEST_F(RetranslateWindow, ASheetRetranslatesItsButtonsTitleTabsAndBuiltPages) {
  FakeLanguagePack pack;
  // The sheet has no template of its own in this test: its OK button is found under the number 0,
  // whereas the page's label is found under 64001.
  pack.texts = {{"Dialogs|RetranslatePage", "Seite"}, {"64001|txtPage", "Erste Seite"}, {"0|btnOK", "Gut"}};
  CPropertySheetBase sheet;
  sheet.AddPageTranslated(new TestPage);
  sheet.AddPageTranslated(new TestPage);
  // The title is taken from a menu command, so a retranslation has to look it up among the
  // MenuItems texts and not under Dialogs.
  sheet.SetTitleFromCommand(57600);
  testsupport::ModalDialogs modal;
  // The callback copies what it sees into these locals and the checks follow after DoModal,
  // because the texts have to be read while the sheet is open.
  std::u16string tab0, tab1, label0, ok, title;
  // Starts as true, the opposite of what is expected, so the check cannot pass if the callback
  // never ran.
  bool secondBuilt = true;
  modal.Queue([&](wxDialog&) {
    PumpEvents(80);
    pack.texts = {{"Dialogs|RetranslatePage", "Pagina"},
                  {"64001|txtPage", "Prima pagina"},
                  {"0|btnOK", "Bene"},
                  {"MenuItems|FileNew", "&Nuovo"}};
    RetranslateAll();
    tab0 = sheet.GetPageTitle(0);
    tab1 = sheet.GetPageTitle(1);
    label0 = TextOf(sheet.GetPage(0)->GetItem(kLabel));
    secondBuilt = sheet.GetPage(1)->IsBuilt();
    ok = TextOf(sheet.FindWindow(wxID_OK));
    title = FromWxString(sheet.GetTitle());
    sheet.EndDialog(IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(tab0, u"Pagina");
  // The second tab takes its new text although its page does not exist as controls yet: the tab
  // belongs to the sheet.
  EXPECT_EQ(tab1, u"Pagina");
  EXPECT_EQ(label0, u"Prima pagina");
  EXPECT_FALSE(secondBuilt);  // a page never shown is translated when it is built
  EXPECT_EQ(ok, u"Bene");
  // The name is searched for and not compared with the whole title, which leaves open what else
  // the title contains.
  EXPECT_NE(title.find(u"Nuovo"), std::u16string::npos) << std::string(title.begin(), title.end());
}

TEST_F(RetranslateWindow, TheTriggerSitsOnceAtTheTopRightAndCoversNoControl) {
  TestDialog dialog;
  // Building the dialog already adds the trigger through the addCaptionButton hook, so the
  // explicit calls that follow are the second and third attempts.
  ASSERT_TRUE(dialog.CreateModeless());
  // A second installation adds nothing.
  AddTranslateTrigger(dialog);
  AddTranslateTrigger(dialog);
  dialog.Layout();
  PumpEvents(80);
  int triggers = 0;
  for (wxWindow* child : dialog.GetChildren())
    if (child == FindTranslateTrigger(dialog)) ++triggers;
  ASSERT_EQ(triggers, 1);
  wxWindow* trigger = FindTranslateTrigger(dialog);
  const wxRect at = trigger->GetRect();
  const wxSize client = dialog.GetClientSize();
  EXPECT_LE(at.GetRight(), client.x);
  // The trigger may end at most 8 pixels short of the right edge. In a client area 300 wide its
  // right side has to lie between 292 and 300.
  EXPECT_GE(at.GetRight(), client.x - 8);
  EXPECT_LE(at.GetTop(), 4);
  EXPECT_EQ(FromWxString(trigger->GetToolTipText()), u"Translate this dialog");
  EXPECT_FALSE(trigger->AcceptsFocus());
  // The check before this one asks whether the trigger can take the focus at all, this one whether
  // Tab may stop on it. Both must say no, or a click or the keyboard would draw the focus away
  // from the user's field.
  EXPECT_FALSE(trigger->AcceptsFocusFromKeyboard());
  // Hidden children are left out, since their rectangles may lie anywhere without covering
  // something the user sees.
  for (wxWindow* child : dialog.GetChildren())
    if (child != trigger && child->IsShown()) { EXPECT_FALSE(child->GetRect().Intersects(at)) << child->GetName(); }
  dialog.Hide();
}

// Runs the dialog modally with the trigger; `act` presses keys or clicks
// inside the run (with the edit focused). Returns the dialog's result.
int RunWithTrigger(TestDialog& dialog, const std::function<void(TestDialog&)>& act) {
  testsupport::ModalDialogs modal;
  modal.Queue([&dialog, act](wxDialog&) {
    dialog.Raise();
    // A fixed starting point: keys pressed by act go to the edit and not to a button that happened
    // to get the focus first.
    dialog.GetItem(kEdit)->SetFocus();
    PumpEvents(120);
    act(dialog);
    PumpEvents(120);
    // Keeps DoModal from waiting for ever when act did not end the dialog. The result 999 is
    // neither IDOK nor IDCANCEL, so a key that had no effect shows up as a wrong result.
    if (dialog.IsModal()) dialog.EndDialog(999);
  });
  return dialog.DoModal();
}

// Tab walks the dialog's controls and never stops on the trigger; Enter on
// the button Tab reached presses it, Escape cancels from anywhere.
TEST_F(RetranslateWindow, WithTheTriggerTabSkipsItAndEnterAndEscapeStillPressOkAndCancel) {
  struct Case {
    int key;
    int result;
    bool trigger;
  };
  // Each key runs with and without the trigger. The runs without it show that the same keys give
  // the same results in a plain dialog.
  for (const Case& c : {Case{WXK_RETURN, IDOK, true}, Case{WXK_ESCAPE, IDCANCEL, true}, Case{WXK_RETURN, IDOK, false},
                        Case{WXK_ESCAPE, IDCANCEL, false}}) {
    // The hook has to be set before the dialog is made, because the trigger is added while the
    // dialog is built. TearDown puts the former hooks back after the last case.
    DialogHooks hooks = GetDialogHooks();
    hooks.addCaptionButton = c.trigger ? &AddTranslateTrigger : nullptr;
    SetDialogHooks(hooks);
    TestDialog dialog;
    std::vector<wxWindow*> visited;
    wxWindow* trigger = nullptr;
    const int result = RunWithTrigger(dialog, [&](TestDialog& d) {
      trigger = FindTranslateTrigger(d);
      EXPECT_EQ(trigger != nullptr, c.trigger);
      // Adding a further button must not take the default role away from OK.
      EXPECT_EQ(d.GetDefaultItem(), d.FindWindow(wxID_OK));
      wxUIActionSimulator sim;
      if (c.key == WXK_RETURN) {
        // Tabs from the edit until OK has the focus and notes each stop. The limit of 12 ends the
        // loop if Tab goes round without reaching OK; Return then goes to some other control and
        // the result tells.
        for (int i = 0; i < 12 && wxWindow::FindFocus() != d.FindWindow(wxID_OK); ++i) {
          sim.Char(WXK_TAB);
          PumpEvents(40);
          visited.push_back(wxWindow::FindFocus());
        }
      }
      // Escape is sent while the focus is still in the edit, since the Tab loop runs for Return
      // alone.
      sim.Char(c.key);
    });
    EXPECT_EQ(result, c.result) << c.key << (c.trigger ? " with" : " without") << " the trigger";
    if (c.key == WXK_RETURN) {
      EXPECT_FALSE(visited.empty());
      for (wxWindow* focus : visited) {
        // A null entry would mean that a Tab press left the dialog with no focused control.
        EXPECT_NE(focus, nullptr);
        if (trigger) {
          EXPECT_NE(focus, trigger);
        }
      }
    }
  }
  // No keyboard walk may have set the trigger off by the way, in any of the four cases.
  EXPECT_TRUE(Opened().empty());
}

// Uses the three ways to the editor one after the other in a single run of the dialog; each of
// them must add one entry for this dialog.
TEST_F(RetranslateWindow, AClickTheKeyAndTheContextMenuOpenTheEditorOnThatDialog) {
  TestDialog dialog;
  wxWindow* focusAfterClick = nullptr;
  std::string shot;
  RunWithTrigger(dialog, [&](TestDialog& d) {
    wxWindow* trigger = FindTranslateTrigger(d);
    ASSERT_NE(trigger, nullptr);
    // Hovering shows the tool tip.
    wxUIActionSimulator sim;
    sim.MouseMove(CentreOf(*trigger));
    // The tip opens below the pointer after the toolkit's delay: the screen
    // below the button changes.
    const wxRect trig = trigger->GetScreenRect();
    const wxRect below(trig.x - 100, trig.GetBottom() + 4, 260, 40);
    PumpEvents(30);
    // The picture to compare with is taken shortly after the pointer arrives, before the tip is
    // due.
    const wxImage before = testsupport::GrabScreen(below);
    bool tipShown = false;
    // Looks again every 50 milliseconds, at most 60 times, so it waits about three seconds. The
    // outcome only ends the wait early; no check depends on it.
    for (int i = 0; i < 60 && !tipShown; ++i) {
      PumpEvents(50);
      const wxImage now = testsupport::GrabScreen(below);
      // Compares the raw pixels, three bytes each: 260 by 40 pixels make 31200 bytes. Both grabs
      // have to be valid before their data may be read.
      tipShown = before.IsOk() && now.IsOk() &&
                 !std::equal(now.GetData(), now.GetData() + now.GetWidth() * now.GetHeight() * 3, before.GetData());
    }
    const wxRect r = d.GetScreenRect();
    // Wider than the dialog on both sides and longer at the bottom, so that a tip reaching past
    // its edge is in the picture.
    const wxRect around(r.x - 40, r.y, r.width + 200, r.height + 60);
    shot = testsupport::SaveScreenshotOfRect(around, "translate-trigger-tip");
    sim.MouseClick();
    PumpEvents(150);
    // Read straight after the click, before the key and the menu have a chance to move the focus.
    focusAfterClick = wxWindow::FindFocus();
    // The key.
    sim.KeyDown(WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT);
    sim.KeyUp(WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT);
    PumpEvents(120);
    // The context menu of the dialog's background: its one item.
    d.Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& event) {
      // Skip lets the usual handling of the event go on. The keys are sent through CallAfter,
      // because the menu has to be open before Down can mark its item and Return choose it.
      event.Skip();
      wxTheApp->CallAfter([] {
        wxUIActionSimulator keys;
        keys.Char(WXK_DOWN);
        keys.Char(WXK_RETURN);
      });
    });
    const wxRect label = d.GetItem(kLabel)->GetScreenRect();
    // A point 30 pixels to the right of the label lies on the dialog's background. Over a control
    // the right click would go to that control instead.
    sim.MouseMove(wxPoint(label.GetRight() + 30, label.y + label.height / 2));
    PumpEvents(60);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpEvents(400);
  });
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(focusAfterClick, dialog.GetItem(kEdit));  // the click took no focus
  // One entry each for the click, the key and the context menu.
  ASSERT_EQ(Opened().size(), 3u);
  for (wxWindow* window : Opened()) EXPECT_EQ(window, &dialog);
}

TEST_F(RetranslateWindow, WhileAReportRunsTheTriggerIsDisabledAndOpensNothing) {
  TestDialog dialog;
  // Both flags start with the opposite of the expected value, so neither check can pass unless the
  // callback got as far as setting them.
  bool enabledWhileRunning = true;
  bool enabledAfter = false;
  RunWithTrigger(dialog, [&](TestDialog& d) {
    wxWindow* trigger = FindTranslateTrigger(d);
    ASSERT_NE(trigger, nullptr);
    {
      // The report counts as running for as long as this object lives; the inner block ends it.
      testsupport::FakeReportRun report;
      // Brings the enabled state up to date at once instead of waiting for the program to become
      // idle.
      d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
      enabledWhileRunning = trigger->IsEnabled();
      // The action is tried in three ways while the report runs: by a direct call, by a click and
      // by the key. The direct call shows that the refusal does not rest on the greyed button
      // alone.
      EXPECT_FALSE(RunTranslateTrigger(d));
      Click(*trigger);
      wxUIActionSimulator sim;
      sim.KeyDown(WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT);
      sim.KeyUp(WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT);
      PumpEvents(120);
      testsupport::SaveScreenshot(d, "translate-trigger-disabled");
    }
    // The report has ended, but the button learns of it only through another update.
    d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    enabledAfter = trigger->IsEnabled();
  });
  EXPECT_FALSE(enabledWhileRunning);
  EXPECT_TRUE(enabledAfter);
  EXPECT_TRUE(Opened().empty());
}

TEST_F(RetranslateWindow, ASheetCarriesTheTriggerToo) {
  CPropertySheetBase sheet;
  sheet.AddPageTranslated(new TestPage);
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&](wxDialog&) {
    PumpEvents(100);
    wxWindow* trigger = FindTranslateTrigger(sheet);
    ASSERT_NE(trigger, nullptr);
    // Above the tabs: it covers none of them.
    EXPECT_LT(trigger->GetScreenRect().GetBottom(), sheet.GetBookCtrl()->GetScreenRect().GetTop());
    Click(*trigger);
    shot = testsupport::SaveScreenshot(sheet, "translate-trigger-sheet");
    sheet.EndDialog(IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_FALSE(shot.empty());
  ASSERT_EQ(Opened().size(), 1u);
  // The editor gets the sheet itself and not the page that is showing.
  EXPECT_EQ(Opened()[0], &sheet);
}

}  // namespace
