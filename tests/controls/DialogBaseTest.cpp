// The dialog, page and sheet bases on real wx windows (under Xvfb when no
// display runs): translation by key in English, in a test pack and right to
// left, the open-window list and the sheet chain, read-only sheets, deferred
// start-up work and the control helpers. A screenshot of the translated
// dialogs is saved under the build's test-tmp folder.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "document/base/RuntimeObject.h"
#include "localisation/DialogTable.h"
#include "support/FakeLanguagePack.h"
#include "support/WxTest.h"

namespace {

using testsupport::FakeLanguagePack;
using testsupport::WindowTest;

// Builds small dialogs and sheets from known controls and runs them in real modal loops. A modal
// call blocks, so checks run inside the loop: RunAndCheck hangs them on the dialog's deferred
// start-up, and the sheet tests post them with CallAfter. The posted code must also end the
// window, or DoModal would not return. The fixture registers the table row that ties text keys to
// control ids before a test, and afterwards removes it and resets the shared layout direction.
// Pages report to counters owned by the test, which can still be read when the sheet is gone.
constexpr int32_t kLabel = 1001;
constexpr int32_t kEdit = 1002;
constexpr int32_t kCheck = 1003;
constexpr int32_t kFirstButton = 1004;
constexpr int32_t kSecondButton = 1005;

// The custom-tags dialog's number: the built-in English pack has its caption
// and the text of txtDescription.
constexpr uint32_t kTemplate = 1556;
// Ties text keys to control ids; the null entry marks the end. 1 and 2 are IDOK and IDCANCEL. The
// check box and the edit field have no entry, so translation leaves them alone.
const DialogBinding kBindings[] = {
    {"txtDescription", kLabel},
    {"btnFirst", kFirstButton},
    {"btnSecond", kSecondButton},
    {"btnOK", 1},
    {"btnCancel", 2},
    {nullptr, 0},
};
// Registered by address, so it has to outlive the registration, which its static lifetime ensures.
// "CustomTags" is the name under which a pack holds the caption, as in "Dialogs|CustomTags".
const DialogTableRow kRow{kTemplate, "CustomTags", kBindings};

class TestDialog : public CDialogBase {
 public:
  explicit TestDialog(uint32_t templateId = kTemplate) : CDialogBase(templateId) {}

  // Runs at the end of OnInitDialog, when the controls are translated and the deferred work is
  // already posted.
  std::function<void(TestDialog&)> onInit;
  std::function<void(TestDialog&)> onDeferred;
  // A count rather than a flag, so that a second run of the deferred work would be noticed.
  int deferredRuns = 0;

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, kLabel, "label"), 0, wxALL, 5);
    row->Add(new wxTextCtrl(this, kEdit, wxString(), wxDefaultPosition, wxSize(160, -1)), 1, wxALL, 5);
    sizer->Add(row, 0, wxEXPAND);
    sizer->Add(new wxCheckBox(this, kCheck, "option"), 0, wxALL, 5);
    auto* pair = new wxBoxSizer(wxHORIZONTAL);
    pair->Add(new wxButton(this, kFirstButton, "first"), 0, wxALL, 5);
    pair->Add(new wxButton(this, kSecondButton, "second"), 0, wxALL, 5);
    sizer->Add(pair, 0, wxEXPAND);
    // These buttons carry the wx ids, yet the tests reach them through GetItem with IDOK and
    // IDCANCEL.
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
  }
  // The order matters to the tests: translation first, then the post, then onInit. A post made by
  // onInit is thus the second one.
  bool OnInitDialog() override {
    OnInitDialogTranslated();
    PostDeferredInit();
    if (onInit) onInit(*this);
    return true;
  }
  void OnDeferredInit() override {
    ++deferredRuns;
    if (onDeferred) onDeferred(*this);
  }
};

class DialogBase : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterDialogRow(&kRow);
  }
  void TearDown() override {
    UnregisterDialogRow(kTemplate);
    SetRightToLeftLayout(false);
  }
  // A missing control gives a text of its own, so the comparison fails with a readable message
  // instead of following a null pointer.
  static std::u16string TextOf(wxWindow* window) { return window ? GetWxWindowText(*window) : u"<none>"; }
};

// Runs the dialog modally; while it shows (after its deferred start-up),
// `check` looks at it and the dialog ends with OK.
int RunAndCheck(TestDialog& dialog, const std::function<void(TestDialog&)>& check) {
  // The callback is copied into the dialog, where it stays after this function has returned.
  // Events are pumped first so that the window is laid out and painted when the check looks at it.
  dialog.onDeferred = [check](TestDialog& d) {
    testsupport::PumpEvents(100);
    check(d);
    d.EndDialogOk();
  };
  return dialog.DoModal();
}

TEST_F(DialogBase, TranslatesItsControlsByKeyInEnglish) {
  TestDialog dialog;
  std::u16string label, caption, ok, cancel, first;
  EXPECT_EQ(RunAndCheck(dialog,
                        [&](TestDialog& d) {
                          label = TextOf(d.GetItem(kLabel));
                          caption = FromWxString(d.GetTitle());
                          ok = TextOf(d.GetItem(IDOK));
                          cancel = TextOf(d.GetItem(IDCANCEL));
                          first = TextOf(d.GetItem(kFirstButton));
                        }),
            IDOK);
  EXPECT_EQ(dialog.deferredRuns, 1);
  EXPECT_EQ(label, u"Description");
  EXPECT_EQ(caption, u"Custom Tags");
  EXPECT_EQ(ok, u"OK");
  EXPECT_EQ(cancel, u"Cancel");
  EXPECT_EQ(first, u"first");  // no text for its key anywhere: the dialog's own stays
}

TEST_F(DialogBase, TranslatesItsControlsFromALanguagePackAndSavesAScreenshot) {
  // Stands before the dialog is made, because the texts are fetched while the dialog initialises.
  FakeLanguagePack pack;
  // Control texts are keyed by dialog number and key, the caption by "Dialogs" and the row's name,
  // and OK and Cancel under number 0, which the sheets use as well.
  pack.texts = {{"1556|txtDescription", "Beschreibung"},
                {"1556|btnFirst", "Erster"},
                {"Dialogs|CustomTags", "Eigene Merkmale"},
                {"0|btnOK", "Gut"},
                {"0|btnCancel", "Abbrechen"}};
  TestDialog dialog;
  std::string shot;
  EXPECT_EQ(RunAndCheck(dialog,
                        [&](TestDialog& d) {
                          EXPECT_EQ(TextOf(d.GetItem(kLabel)), u"Beschreibung");
                          EXPECT_EQ(FromWxString(d.GetTitle()), u"Eigene Merkmale");
                          EXPECT_EQ(TextOf(d.GetItem(IDOK)), u"Gut");
                          EXPECT_EQ(TextOf(d.GetItem(IDCANCEL)), u"Abbrechen");
                          EXPECT_EQ(TextOf(d.GetItem(kFirstButton)), u"Erster");
                          d.Raise();
                          testsupport::PumpEvents(200);
                          shot = testsupport::SaveScreenshot(d, "translated-dialog");
                        }),
            IDOK);
  ASSERT_FALSE(shot.empty());
  // Rules out an empty or stub image file; what the picture shows is not tested.
  EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

TEST_F(DialogBase, LaysOutRightToLeftForHebrewAndBackAgain) {
  FakeLanguagePack hebrew;
  hebrew.texts = {{"1556|txtDescription", "\xD7\xAA\xD7\x99\xD7\x90\xD7\x95\xD7\xA8"},
                  {"1556|btnFirst", "\xD7\xA8\xD7\x90\xD7\xA9\xD7\x95\xD7\x9F"},
                  {"1556|btnSecond", "\xD7\xA9\xD7\xA0\xD7\x99"},
                  {"Dialogs|CustomTags", "\xD7\xAA\xD7\x92\xD7\x99\xD7\x95\xD7\xAA"},
                  {"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},
                  {"0|btnCancel", "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C"}};
  SetRightToLeftLayout(IsRightToLeftLanguageCode("he"));
  ASSERT_TRUE(IsRightToLeftLayout());
  std::string shot;
  {
    // The block destroys this dialog before the direction is switched back, so the second one is
    // built entirely under the new setting.
    TestDialog dialog;
    RunAndCheck(dialog, [&](TestDialog& d) {
      EXPECT_EQ(d.GetLayoutDirection(), wxLayout_RightToLeft);
      EXPECT_EQ(d.GetItem(kLabel)->GetLayoutDirection(), wxLayout_RightToLeft);
      EXPECT_EQ(TextOf(d.GetItem(kLabel)), u"\u05EA\u05D9\u05D0\u05D5\u05E8");
      // The first button of a row stands right of the second.
      const wxRect first = d.GetItem(kFirstButton)->GetScreenRect();
      // Screen rectangles are compared because client coordinates are themselves mirrored in a
      // right-to-left window and would hide the swap.
      const wxRect second = d.GetItem(kSecondButton)->GetScreenRect();
      EXPECT_GT(first.GetLeft(), second.GetLeft());
      d.Raise();
      testsupport::PumpEvents(200);
      shot = testsupport::SaveScreenshot(d, "translated-dialog-hebrew");
    });
  }
  EXPECT_FALSE(shot.empty());

  // A left-to-right language lays the next dialog out left to right again.
  SetRightToLeftLayout(IsRightToLeftLanguageCode("EN"));
  TestDialog dialog;
  RunAndCheck(dialog, [&](TestDialog& d) {
    EXPECT_EQ(d.GetLayoutDirection(), wxLayout_LeftToRight);
    EXPECT_LT(d.GetItem(kFirstButton)->GetScreenRect().GetLeft(), d.GetItem(kSecondButton)->GetScreenRect().GetLeft());
  });
}

TEST_F(DialogBase, IsInTheOpenWindowListForItsWholeLifeWindowOrNot) {
  const int32_t before = GetOpenWindowList().GetCount();
  {
    TestDialog dialog;
    // Already listed after construction, before any window is shown: membership follows the object
    // and not its window.
    EXPECT_EQ(GetOpenWindowList().GetCount(), before + 1);
    // A base class pointer may differ in address from the object's own, so the cast settles which
    // pointer is looked up.
    EXPECT_GE(GetOpenWindowList().Find(static_cast<wxWindow*>(&dialog)), 0);
    RunAndCheck(dialog, [&](TestDialog& d) {
      EXPECT_GE(GetOpenWindowList().Find(static_cast<wxWindow*>(&d)), 0);
    });
    // Ended, but the object lives.
    EXPECT_GE(GetOpenWindowList().Find(static_cast<wxWindow*>(&dialog)), 0);
  }
  EXPECT_EQ(GetOpenWindowList().GetCount(), before);
}

TEST_F(DialogBase, DeferredWorkRunsOnceAfterTheDialogShows) {
  TestDialog dialog;
  bool shownWhenRun = false;
  dialog.onInit = [](TestDialog& d) { d.PostDeferredInit(); };  // a second post changes nothing
  RunAndCheck(dialog, [&](TestDialog& d) { shownWhenRun = d.IsShown(); });
  EXPECT_TRUE(shownWhenRun);
  EXPECT_EQ(dialog.deferredRuns, 1);
  // Gives a second post, had one been queued, the chance to run before the count is read again.
  testsupport::PumpEvents(50);
  EXPECT_EQ(dialog.deferredRuns, 1);
}

TEST_F(DialogBase, AnExceptionDuringTheRunEndsItWithMinusOne) {
  TestDialog dialog;
  // Set directly and not through RunAndCheck, which would put its own callback here and end the
  // dialog with OK.
  dialog.onDeferred = [](TestDialog&) { throw std::runtime_error("broken page"); };
  // wx rethrows an exception of an event handler out of the modal loop.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.IsShown());
}

// --- control helpers

class ControlHelpers : public DialogBase {
 protected:
  void SetUp() override {
    DialogBase::SetUp();
    if (IsSkipped()) return;
    dialog = std::make_unique<TestDialog>();
    // A modeless dialog has its controls at once and needs no loop, so the helpers can be called
    // straight from the test body.
    ASSERT_TRUE(dialog->CreateModeless());
  }
  void TearDown() override {
    // The dialog goes first, while its table row is still registered; the base TearDown removes
    // that row.
    dialog.reset();
    DialogBase::TearDown();
  }
  // The reference is valid only while the control with this id is a text field, as CreateControls
  // makes it.
  wxTextCtrl& Edit() { return *dynamic_cast<wxTextCtrl*>(dialog->GetItem(kEdit)); }
  wxCheckBox& Check() { return *dynamic_cast<wxCheckBox*>(dialog->GetItem(kCheck)); }
  std::unique_ptr<TestDialog> dialog;
};

TEST_F(ControlHelpers, IsItemEmptyCountsBlanksAndTabsAsEmpty) {
  const std::pair<const char*, bool> cases[] = {{"", true}, {"   ", true}, {" \t \t", true}, {" x ", false}, {"0", false}};
  for (const auto& [text, empty] : cases) {
    Edit().ChangeValue(wxString::FromUTF8(text));
    EXPECT_EQ(dialog->IsItemEmpty(kEdit), empty) << '"' << text << '"';
  }
  // An unknown id counts as empty rather than as an error.
  EXPECT_TRUE(dialog->IsItemEmpty(4711));  // no such control
}

TEST_F(ControlHelpers, IsItemCheckedOnlyForAVisibleEnabledBox) {
  Check().SetValue(true);
  EXPECT_EQ(dialog->IsItemChecked(kCheck), 1);
  dialog->DisableItem(kCheck);
  // The box is still ticked here; being disabled is enough to make the answer 0.
  EXPECT_EQ(dialog->IsItemChecked(kCheck), 0);
  dialog->EnableItem(kCheck);
  dialog->HideItem(kCheck);  // hidden and disabled
  EXPECT_EQ(dialog->IsItemChecked(kCheck), 0);
  // Showing the item enables it again too, since the next check gives 1 without a call to
  // EnableItem.
  dialog->HideItem(kCheck, false);
  EXPECT_EQ(dialog->IsItemChecked(kCheck), 1);
  Check().SetValue(false);
  EXPECT_EQ(dialog->IsItemChecked(kCheck), 0);
}

TEST_F(ControlHelpers, SetItemTextWithSuffixNeverPilesUpSuffixes) {
  Check().SetLabel("Members");
  // The same buffer goes into each call. Were the suffix simply added to the text on show, the
  // second call would give "Members (3) (12)".
  TextBuffer own;
  ASSERT_TRUE(dialog->SetItemTextWithSuffix(kCheck, own, u"3"));
  EXPECT_EQ(GetWxWindowText(Check()), u"Members (3)");
  ASSERT_TRUE(dialog->SetItemTextWithSuffix(kCheck, own, u"12"));
  EXPECT_EQ(GetWxWindowText(Check()), u"Members (12)");
  // An empty suffix, like a null one below, takes the brackets away as well and brings back the
  // plain label.
  ASSERT_TRUE(dialog->SetItemTextWithSuffix(kCheck, own, u""));
  EXPECT_EQ(GetWxWindowText(Check()), u"Members");
  ASSERT_TRUE(dialog->SetItemTextWithSuffix(kCheck, own, nullptr));
  EXPECT_EQ(GetWxWindowText(Check()), u"Members");
}

TEST_F(ControlHelpers, GetItemScaledRefusesWhatIsNotANumberInRange) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Values are scaled by 1000 and must fit 32 bits: 2147483.647 becomes 2147483647, the largest
  // possible, while 2147484 would need 2147484000 and is refused. 0.0004 is a valid number that
  // comes out as 0. A decimal comma is not accepted.
  const Case cases[] = {
      {"1.5", true, 1500},  {" 2 ", true, 2000},   {"-0.25", true, -250}, {"0.0004", true, 0},
      {"abc", false, 0},    {"", false, 0},        {"1,5", false, 0},     {"1e30", false, 0},
      {"2147484", false, 0}, {"-2147484", false, 0}, {"2147483.647", true, 2147483647},
  };
  for (const Case& c : cases) {
    Edit().ChangeValue(wxString::FromUTF8(c.text));
    // A value none of the cases yields, to show that a refused text leaves the output untouched.
    int32_t out = 77;
    EXPECT_EQ(dialog->GetItemThousandths(kEdit, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 77) << c.text;
  }
  // Writing rounds: 1234567 / 1000 is 1234.567 but appears as 1234.57, so reading the field back
  // would give 1234570.
  dialog->SetItemThousandths(kEdit, 1234567);
  EXPECT_EQ(GetWxWindowText(Edit()), u"1234.57");
  dialog->SetItemScaled(kEdit, -5, 10);
  EXPECT_EQ(GetWxWindowText(Edit()), u"-0.5");
}

TEST_F(ControlHelpers, TextsInEveryFormRoundTrip) {
  // The literal is split before the "e" because a hex escape takes in as many hex digits as
  // follow, and e is one of them.
  ASSERT_TRUE(dialog->SetItemTextUtf8(kEdit, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8C\xB3"));
  char utf8[32];
  // The length is in bytes without the terminator: 2 for "Gr", 2 each for the two accented
  // letters, 2 for "e" and the space, 4 for the tree.
  EXPECT_EQ(dialog->GetItemTextUtf8(kEdit, utf8, sizeof utf8), 12);
  EXPECT_STREQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8C\xB3");
  ASSERT_TRUE(dialog->SetItemTextFormat(kEdit, "#W has %d", u"Anna", 3));
  char16_t wide[8];
  // The size of 8 includes the terminator, which leaves 7 characters of "Anna has 3".
  EXPECT_EQ(dialog->GetItemTextWide(kEdit, wide, 8), 7);  // cut to the buffer
  EXPECT_EQ(std::u16string(wide), u"Anna ha");
  Edit().ChangeValue("  pad\t");
  EXPECT_EQ(dialog->GetItemTextWideTrimmed(kEdit, wide, 8), 3);
  Edit().ChangeValue(" padded ");
  // Serves as both input and output: the field is compared without its outer blanks, so " padded "
  // counts as unchanged, and a real change is written back into the buffer.
  char16_t held[16] = u"padded";
  EXPECT_FALSE(dialog->ItemTextChanged(kEdit, held, 16));
  Edit().ChangeValue("changed");
  EXPECT_TRUE(dialog->ItemTextChanged(kEdit, held, 16));
  EXPECT_EQ(std::u16string(held), u"changed");
  dialog->SetCancelCloseText();
  EXPECT_EQ(GetWxWindowText(*dialog->GetItem(IDCANCEL)), u"Close");
}

// --- sheets

class TestPage : public CPropertyPageBase {
 public:
  // The counter is optional. When given, it must outlive the page, whose destructor writes to it.
  explicit TestPage(uint32_t templateId, int* destroyed = nullptr)
      : CPropertyPageBase(templateId), m_destroyed(destroyed) {}
  ~TestPage() override {
    if (m_destroyed) ++*m_destroyed;
  }

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kLabel, "page label"), 0, wxALL, 5);
    SetSizer(sizer);
  }

 private:
  int* m_destroyed;
};

using PropertySheet = DialogBase;

TEST_F(PropertySheet, TheChainOfNestedSheets) {
  EXPECT_FALSE(CPropertySheetBase::IsNestedSheetOpen());
  bool nestedInside = false;
  bool nestedAfterInner = true;
  {
    CPropertySheetBase outer;
    // A sheet joins the chain when constructed, not when shown, and one sheet alone does not count
    // as nested.
    EXPECT_EQ(CPropertySheetBase::GetNewestSheet(), &outer);
    EXPECT_FALSE(CPropertySheetBase::IsNestedSheetOpen());
    outer.AddPageTranslated(new TestPage(kTemplate));
    // A sheet opened from the outer sheet while it runs.
    outer.CallAfter([&] {
      {
        // Kept in a block of its own so that its destructor has run when nestedAfterInner is read.
        CPropertySheetBase inner;
        inner.AddPageTranslated(new TestPage(kTemplate));
        inner.CallAfter([&] {
          nestedInside = CPropertySheetBase::IsNestedSheetOpen() &&
                         CPropertySheetBase::GetNewestSheet() == &inner && inner.GetNextOpenSheet() == &outer;
          inner.EndDialog(IDCANCEL);
        });
        // Runs a second modal loop inside a handler of the first; the outer sheet goes on only
        // when the inner one has ended.
        EXPECT_EQ(inner.DoModal(), IDCANCEL);
        EXPECT_TRUE(CPropertySheetBase::IsNestedSheetOpen());  // until the inner sheet is destroyed
      }
      nestedAfterInner = CPropertySheetBase::IsNestedSheetOpen();
      outer.EndDialog(IDOK);
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
  }
  EXPECT_TRUE(nestedInside);
  EXPECT_FALSE(nestedAfterInner);
  EXPECT_EQ(CPropertySheetBase::GetNewestSheet(), nullptr);

  // Destroyed out of order, the chain stays whole.
  auto* a = new CPropertySheetBase;
  auto* b = new CPropertySheetBase;
  auto* c = new CPropertySheetBase;
  // Takes out the middle of the chain c, b, a, so c must afterwards lead straight to a.
  delete b;
  EXPECT_EQ(c->GetNextOpenSheet(), a);
  EXPECT_TRUE(CPropertySheetBase::IsNestedSheetOpen());
  delete c;
  EXPECT_FALSE(CPropertySheetBase::IsNestedSheetOpen());
  EXPECT_EQ(CPropertySheetBase::GetNewestSheet(), a);
  delete a;
  EXPECT_EQ(CPropertySheetBase::GetNewestSheet(), nullptr);
}

TEST_F(PropertySheet, AReadOnlySheetDisablesOkOnEveryPageAndCancelStillCloses) {
  CPropertySheetBase sheet(nullptr, true);
  auto* first = new TestPage(kTemplate);
  auto* second = new TestPage(1746);
  sheet.AddPageTranslated(first);
  sheet.AddPageWithTitle(second, "Zweite \xE2\x9C\x93");
  // Pages learn of the read-only state when they are added, before the sheet runs.
  EXPECT_TRUE(first->IsReadOnly());
  EXPECT_TRUE(second->IsReadOnly());
  std::vector<bool> okEnabled;
  std::u16string title0, title1;
  bool stillOpenAfterOk = false;
  sheet.CallAfter([&] {
    // Each page is visited in turn, since a change of page could enable the button again.
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
      sheet.SetActivePage(i);
      testsupport::PumpEvents(20);
      okEnabled.push_back(sheet.FindWindow(wxID_OK)->IsEnabled());
    }
    title0 = sheet.GetPageTitle(0);
    title1 = sheet.GetPageTitle(1);
    // OK pressed anyway (by a page) does not end a read-only sheet.
    first->PressSheetOk();
    // Gives a close request time to take effect, so that the sheet still being shown means
    // something.
    testsupport::PumpEvents(50);
    stillOpenAfterOk = sheet.IsShown();
    sheet.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(okEnabled, (std::vector<bool>{false, false}));
  EXPECT_TRUE(stillOpenAfterOk);
  EXPECT_EQ(title0, u"Custom Tags");  // the dictionary caption of the page's template
  EXPECT_EQ(title1, u"Zweite \u2713");
}

TEST_F(PropertySheet, OkEndsAWritableSheetAndItsButtonsAreTranslated) {
  FakeLanguagePack pack;
  pack.texts = {{"0|btnOK", "Gut"}, {"0|btnCancel", "Abbrechen"}};
  CPropertySheetBase sheet;
  auto* page = new TestPage(kTemplate);
  sheet.AddPageTranslated(page);
  sheet.SetTitleForName(u"Anna");
  std::u16string ok, cancel;
  sheet.CallAfter([&] {
    ok = GetWxWindowText(*sheet.FindWindow(wxID_OK));
    cancel = GetWxWindowText(*sheet.FindWindow(wxID_CANCEL));
    page->PressSheetOk();
  });
  EXPECT_TRUE(sheet.DoModalIsOk());
  EXPECT_EQ(ok, u"Gut");
  EXPECT_EQ(cancel, u"Abbrechen");
  EXPECT_FALSE(std::u16string(sheet.GetTitleWide()).empty());
}

TEST_F(PropertySheet, PagesThatNeverBecameWindowsAreDeletedWithTheSheet) {
  int destroyed = 0;
  {
    // DoModal is not called, so the pages have no parent window to destroy them and the sheet has
    // to delete them itself.
    CPropertySheetBase sheet;
    sheet.AddPageTranslated(new TestPage(kTemplate, &destroyed));
    sheet.AddPageTranslated(new TestPage(1746, &destroyed));
    // A page can be chosen by its template number before any page exists as a window; the index is
    // then 1.
    sheet.SetActivePageByTemplate(1746);
    EXPECT_EQ(sheet.GetActivePageIndex(), 1);
    sheet.SetActivePageByTemplate(4711);  // none: nothing changes
    EXPECT_EQ(sheet.GetActivePageIndex(), 1);
  }
  EXPECT_EQ(destroyed, 2);
}

// A sheet builds only the page it shows first, with the book frozen so the
// controls' arrival costs no layout work, and the others when first shown:
// a sheet of a dozen pages over a large document opened seconds late when
// every page was built (and filled) at once. OK applies exactly the pages
// that were built; a page never shown has nothing to apply.
class LazyPage final : public TestPage {
 public:
  // Owned by the test and held by reference in the page, so the numbers can be read after the
  // sheet has ended.
  struct Seen {
    int built = 0;
    bool builtFrozen = false;
    int applied = 0;
    bool refuse = false;
  };
  explicit LazyPage(Seen& seen) : TestPage(kTemplate), m_seen(seen) {}

 protected:
  void CreateControls() override {
    ++m_seen.built;
    // Looks at the parent before any control is added, as that is the moment at which the book
    // should be frozen.
    m_seen.builtFrozen = GetParent() && GetParent()->IsFrozen();
    TestPage::CreateControls();
  }
  bool OnApply() override {
    // Counted before the answer is given, so a page that refuses is still recorded as asked.
    ++m_seen.applied;
    return !m_seen.refuse;
  }

 private:
  Seen& m_seen;
};

TEST_F(PropertySheet, OnlyPagesShownAreBuiltAndOkAppliesExactlyThose) {
  struct Case {
    const char* what;
    int initial;                // the page the sheet opens on
    std::vector<int> visits;    // pages the user then shows, in order
    std::vector<int> reached;   // pages a test reaches into unseen (BuildPage)
    std::vector<bool> built;    // built when OK is pressed
  };
  // In the third case pages 3, 1 and 3 are visited after page 0, so only page 2 stays unbuilt. In
  // the last, 2 is requested twice and 9 and -1 lie outside the sheet's four pages.
  const Case cases[] = {
      {"opened and confirmed", 0, {}, {}, {true, false, false, false}},
      {"opened on the third page", 2, {}, {}, {false, false, true, false}},
      {"two pages visited, one twice", 0, {3, 1, 3}, {}, {true, true, false, true}},
      {"a page built unseen", 0, {}, {2, 2, 9, -1}, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LazyPage::Seen seen[4];
    bool openedThawed = false;
    CPropertySheetBase sheet;
    for (LazyPage::Seen& s : seen) sheet.AddPageTranslated(new LazyPage(s));
    sheet.SetActivePage(c.initial);
    sheet.CallAfter([&] {
      // By the time the posted call runs, the book must be thawed again, or the opened sheet would
      // not repaint.
      openedThawed = sheet.IsShown() && !sheet.GetBookCtrl()->IsFrozen();
      for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i].built, i == c.initial ? 1 : 0) << "page " << i << " at opening";
      EXPECT_TRUE(seen[c.initial].builtFrozen);
      for (int page : c.visits) {
        // SetSelection sends the page-change events that ChangeSelection would leave out, and so
        // takes the same path as the user's click.
        sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(page));  // as a click on its tab
        EXPECT_NE(sheet.GetPage(page)->FindWindow(kLabel), nullptr) << "page " << page << " shown with its controls";
      }
      // A valid index returns the page, also on a repeated call; one out of range returns null.
      for (int page : c.reached) EXPECT_EQ(sheet.BuildPage(page) != nullptr, page >= 0 && page < 4);
      testsupport::PumpEvents(20);
      // The OK click is made as an event and handled before ProcessWindowEvent returns, with the
      // real button named as its source.
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(sheet.FindWindow(wxID_OK));
      sheet.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(openedThawed);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(seen[i].built, c.built[static_cast<size_t>(i)] ? 1 : 0) << "page " << i << " built once or never";
      // Both numbers are 1 for a built page and 0 for the others, which covers a page left out as
      // well as one applied twice.
      EXPECT_EQ(seen[i].applied, seen[i].built) << "page " << i << " applied when built, only then";
    }
  }
}

// A built page that refuses OK keeps the sheet open on it; pages never
// built are not asked.
TEST_F(PropertySheet, ABuiltPageThatRefusesKeepsTheSheetOpenOnIt) {
  LazyPage::Seen seen[3];
  seen[1].refuse = true;
  seen[2].refuse = true;  // never shown: never asked
  CPropertySheetBase sheet;
  for (LazyPage::Seen& s : seen) sheet.AddPageTranslated(new LazyPage(s));
  int activeAfterOk = -1;
  bool stillOpen = false;
  sheet.CallAfter([&] {
    sheet.GetBookCtrl()->SetSelection(1);
    // Going back to page 0 means the refusal itself must bring page 1 to the front for the later
    // check to hold.
    sheet.GetBookCtrl()->SetSelection(0);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(sheet.FindWindow(wxID_OK));
    sheet.ProcessWindowEvent(ok);
    testsupport::PumpEvents(20);
    activeAfterOk = sheet.GetActivePageIndex();
    stillOpen = sheet.IsModal();
    // The refused OK leaves the loop running, so the handler has to end it.
    sheet.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(activeAfterOk, 1);
  EXPECT_EQ(seen[2].built, 0);
  EXPECT_EQ(seen[2].applied, 0);
}

TEST_F(PropertySheet, CustomTagPagesForGroupsWithTagsOrForEveryGroup) {
  // An object whose collection has three custom-tag groups, the second
  // without tags.
  struct Object : CZarqObject {
    int32_t GetTypeCode() const override { return 200; }
  } object;
  DialogHooks hooks;
  hooks.customTagGroupCount = [](IRuntimeObject&) { return 3; };
  // Group 1 has no tags; it is skipped by AddCustomTagPages but included by
  // AddCustomTagPagesAndActivate.
  hooks.customTagGroupTagCount = [](IRuntimeObject&, int group) { return group == 1 ? 0 : 2; };
  hooks.customTagGroupName = [](IRuntimeObject&, int group) -> const char* {
    // Static, because the hook returns a pointer into it that must stay valid after the call.
    static const char* const names[] = {"Medical", "Empty", "Military"};
    return names[group];
  };
  // The pages share one template, so the different titles checked below can only come from the
  // name hook.
  hooks.makeCustomTagPage = [](void*, IRuntimeObject&, int) -> CPropertyPageBase* { return new TestPage(1556); };
  // The hooks are shared state; the former set is kept and put back before the last check, which
  // relies on it.
  const DialogHooks previous = SetDialogHooks(hooks);
  {
    CPropertySheetBase sheet;
    sheet.AddPageTranslated(new TestPage(kTemplate));
    EXPECT_EQ(sheet.AddCustomTagPages(nullptr, object), 2);
    // One ordinary page and the two groups with tags make three.
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.GetPageTitle(1), u"Medical");
    EXPECT_EQ(sheet.GetPageTitle(2), u"Military");
  }
  {
    CPropertySheetBase sheet;
    sheet.AddPageTranslated(new TestPage(kTemplate));
    EXPECT_EQ(sheet.AddCustomTagPagesAndActivate(nullptr, object, 1), 3);
    EXPECT_EQ(sheet.GetPageTitle(2), u"Empty");
    // Group 1 follows one ordinary page, so its index in the sheet is 1 + 1 = 2.
    EXPECT_EQ(sheet.GetActivePageIndex(), 2);  // counted from the first custom-tag page
  }
  SetDialogHooks(previous);
  // Until the custom-tag pages exist, an object gets none.
  CPropertySheetBase sheet;
  EXPECT_EQ(sheet.AddCustomTagPages(nullptr, object), 0);
}

TEST_F(DialogBase, TranslateMenuBarGivesTheTopItemsTheirTexts) {
  FakeLanguagePack pack;
  pack.texts = {{"MenuItems|File", "&Datei"}, {"MenuItems|View", "&Ansicht"}};
  wxMenuBar bar;
  bar.Append(new wxMenu, "&File");
  // No pack, English included, has a text for "Extras": it keeps its label.
  bar.Append(new wxMenu, "&Extras");
  bar.Append(new wxMenu, "&View");
  // Names are matched to menus by position. The double space must not count as an empty name, or
  // View would miss the third menu. Help has no menu to go to, and the result of 2 counts the
  // labels replaced, File and View.
  EXPECT_EQ(TranslateMenuBar(bar, "File Extras  View Help"), 2);
  EXPECT_EQ(bar.GetMenuLabel(0), "&Datei");
  EXPECT_EQ(bar.GetMenuLabel(1), "&Extras");
  EXPECT_EQ(bar.GetMenuLabel(2), "&Ansicht");
}

}  // namespace
