// The Display page of individuals on real windows, driven as a user would
// (the palette clicked, boxes clicked, text typed, entries chosen) inside a
// sheet run as the object sheets run: one undo step around the modal run,
// cancelled with the sheet. One individual, three of which one differs, and
// the defaults of new individuals; the model is checked after each action.
#include "controls/IndividualDisplayPage.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ColorPalette.h"
#include "controls/ColorPicker.h"
#include "controls/DialogBase.h"
#include "document/Global.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/DisplaySettings.h"
#include "foundation/drawing/CairoDevice.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/DisplaySnapshot.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"
#include "platform/CairoCanvas.h"
#include "support/ModalDialogs.h"
#include "tests/controls/PropertySheetTest.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;
using Page = CIndividualDisplayPage;

// The palette of a picker opened, an item clicked.
void DisplayPickItem(Page& page, int32_t pickerId, int32_t item) {
  // A fatal ASSERT returns from this helper alone: the failure is recorded, but the test that
  // called it goes on with its next line. The cast gives null both for a missing item and for a
  // control of another kind.
  auto* picker = dynamic_cast<CColorPicker*>(page.GetItem(pickerId));
  ASSERT_NE(picker, nullptr) << pickerId;
  ASSERT_TRUE(picker->IsEnabled()) << pickerId;
  picker->OpenDropDown();
  PumpEvents(10);
  ASSERT_TRUE(picker->IsPaletteOpen());
  CColorPalette& palette = picker->Palette();
  // The palette is asked where it laid the item out, so the click follows any change of layout. An
  // item without width fails here; otherwise left 10 and right 30 would give a click at x = 20.
  const RECT r = palette.State().ItemRect(item);
  ASSERT_LT(r.left, r.right) << "item " << item << " is shown";
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Press and release go straight to the palette at one point, which makes a single click without
  // moving the real mouse pointer.
  palette.MouseDown(centre);
  palette.MouseUp(centre);
  PumpEvents(10);
}

// The colour of swatch n, counted from 0, read without opening the palette. Tests read it before
// they pick the same swatch, so they compare the model with the palette's own value and not with a
// fixed colour. The result is 0 when the item is no colour picker.
uint32_t DisplaySwatch(Page& page, int32_t pickerId, int32_t n) {
  auto* picker = dynamic_cast<CColorPicker*>(page.GetItem(pickerId));
  return picker ? picker->Palette().State().ItemValue(kPaletteItemFirstSwatch + n) : 0;
}

// A click on a box: the next of its states, as the box itself moves on.
void DisplayClickBox(Page& page, int32_t id, wxCheckBoxState to) {
  auto* box = dynamic_cast<wxCheckBox*>(page.GetItem(id));
  ASSERT_NE(box, nullptr) << id;
  ASSERT_TRUE(box->IsEnabled()) << id;
  // In wxWidgets, setting the value from code sends no event, so the box is set first and the
  // click event is then sent by hand. The handler thus finds the box already in its new state. The
  // caller names that state; it is not worked out here from the old one.
  box->Set3StateValue(to);
  wxCommandEvent click(wxEVT_CHECKBOX, id);
  click.SetEventObject(box);
  click.SetInt(to);
  box->GetEventHandler()->ProcessEvent(click);
}

// An item that is missing or is no check box reads as unchecked.
wxCheckBoxState DisplayBoxState(Page& page, int32_t id) {
  auto* box = dynamic_cast<wxCheckBox*>(page.GetItem(id));
  return box ? box->Get3StateValue() : wxCHK_UNCHECKED;
}

// The tests look at the model straight after this call, so they count on the page having acted on
// the text by the time it returns.
void DisplayType(Page& page, int32_t id, const std::string& text) { sheettest::SetText(page.GetItem(id), text); }

// The "?" keeps a missing field apart from an empty one, since empty text is what the page shows
// when the individuals differ.
std::string DisplayFieldText(Page& page, int32_t id) {
  auto* edit = dynamic_cast<wxTextCtrl*>(page.GetItem(id));
  return edit ? edit->GetValue().utf8_string() : "?";
}

// Chooses the entry of a list whose data is `data`.
void DisplayChoose(Page& page, int32_t id, intptr_t data) {
  auto* list = dynamic_cast<wxChoice*>(page.GetItem(id));
  ASSERT_NE(list, nullptr);
  int at = wxNOT_FOUND;
  // Entries carry a number in their client data pointer, and the search goes by that number
  // because the labels are names that change with the individual. The loop runs to the end, so the
  // last of several equal entries would be taken.
  for (unsigned i = 0; i < list->GetCount(); ++i)
    if (reinterpret_cast<intptr_t>(list->GetClientData(i)) == data) at = static_cast<int>(i);
  ASSERT_NE(at, wxNOT_FOUND) << "no entry of data " << data;
  list->SetSelection(at);
  // SetSelection sends no event either, so the choice is announced by hand once the selection
  // stands.
  wxCommandEvent choose(wxEVT_CHOICE, id);
  choose.SetEventObject(list);
  choose.SetInt(at);
  list->GetEventHandler()->ProcessEvent(choose);
}

// Gives -100 when nothing is selected or the item is no list. This works as a mark as long as no
// entry carries -100 as its data.
intptr_t DisplaySelectedData(Page& page, int32_t id) {
  auto* list = dynamic_cast<wxChoice*>(page.GetItem(id));
  if (!list || list->GetSelection() == wxNOT_FOUND) return -100;
  return reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(list->GetSelection())));
}

// A null list ends the loop before its first round, so a missing control counts as having no such
// entry.
bool DisplayHasData(Page& page, int32_t id, intptr_t data) {
  auto* list = dynamic_cast<wxChoice*>(page.GetItem(id));
  for (unsigned i = 0; list && i < list->GetCount(); ++i)
    if (reinterpret_cast<intptr_t>(list->GetClientData(i)) == data) return true;
  return false;
}

// The first preset of a list other than the two given.
intptr_t DisplayPresetExcept(Page& page, int32_t id, intptr_t a, intptr_t b) {
  auto* list = dynamic_cast<wxChoice*>(page.GetItem(id));
  for (unsigned i = 0; list && i < list->GetCount(); ++i) {
    const auto data = reinterpret_cast<intptr_t>(list->GetClientData(i));
    // Entries with data of 0 or below are passed over as no presets; Restore and Custom are told
    // apart by constants of their own. When nothing is left the result is 0, which can't be
    // mistaken for a preset.
    if (data > 0 && data != a && data != b) return data;
  }
  return 0;
}

// Fixture for the tests below. They build people with AddPerson, run a page through RunPage or
// RunOne, act on it inside the body they pass in, and check the model both during the run and
// after it. The document and the parent frame come from the base class.
class IndividualDisplayPageWindow : public sheettest::SheetWindowTest {
 protected:
  IndividualDisplayPageWindow() : SheetWindowTest("Display page", /*fixedDates=*/false, /*catalogueWindows=*/false) {}

  // Puts a person into the document at height 100 and the given x. The snapshot comes last, when
  // gender, names and position are in place; tests that go on to set display values usually take
  // it again.
  CIndividual* AddPerson(const char* first, const char* last, int32_t gender, int32_t x) {
    auto* person = new CIndividual;
    doc->AddToLists(person);
    person->SetGender(gender);
    person->SetNamePart(kNameItemFirst, first);
    person->SetNamePart(kNameItemLast, last);
    person->SetPosition(x, 100);
    person->TakeSnapshot();
    return person;
  }

  // The page in a sheet of its own, run modally inside one undo step as an
  // object's sheet runs; OK ends the step, anything else cancels it.
  int RunPage(CPropertyPageBase* page, const std::function<void(CPropertySheetBase&, Page&)>& body,
              bool readOnly = false) {
    // ASSERT can't be used in a function that returns a value, so the failure is recorded and the
    // run is left by hand. The -1 matches neither IDOK nor IDCANCEL.
    EXPECT_NE(page, nullptr);
    if (!page) return -1;
    UndoHistory& history = doc->History();
    CPropertySheetBase sheet(frame, readOnly);
    sheet.AddPageTranslated(page);
    testsupport::ModalDialogs dialogs;
    // The body has to be queued before DoModal, which does not return until the dialog has ended.
    // It runs inside the modal loop, while the locals it captures by reference are still alive.
    dialogs.Queue([&](wxDialog& dialog) {
      PumpEvents(30);
      body(sheet, *static_cast<Page*>(page));
      PumpEvents(20);
      // A body may return without pressing a button, by design or because an ASSERT in it failed.
      // Without this the modal loop would wait forever. After OK or Cancel was pressed the dialog
      // is no longer modal and its answer stands.
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    // The step is opened before the sheet runs, so changes the page makes at once, long before OK,
    // fall inside it. From here the code reaches exactly one of the two calls that close it.
    history.BeginTransaction(u"Properties", 0);
    const int answer = sheet.DoModal();
    if (answer == IDOK) history.EndTransaction(nullptr);
    else history.CancelTransaction(nullptr);
    return answer;
  }
  // Builds a new page for the run, in a sheet that may edit. The read-only case calls RunPage
  // itself.
  int RunOne(CIndividual& person, const std::function<void(CPropertySheetBase&, Page&)>& body) {
    return RunPage(new Page(nullptr, person), body);
  }

  // Counts by type code over what the document lists. An individual that exists but was never
  // added to the lists does not show up, which is what the defaults test relies on.
  size_t CountIndividuals() {
    PtrArray all;
    doc->GetAllObjects(all);
    size_t n = 0;
    for (void* item : all)
      if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual) ++n;
    return n;
  }
};

// ---------------------------------------------------------------------------

TEST_F(IndividualDisplayPageWindow, OneIndividualActsAtOnceAndOkIsOneUndoStepWhileCancelLeavesAll) {
  CIndividual* ann = AddPerson("Ann", "Lee", kGenderFemale, 100);
  // Her own value is 2, so that what typing 0 gives back can be told from the limit of 7 and from
  // the 5 typed at the end.
  ann->SetDisplayLines(2);
  ann->TakeSnapshot();
  const uint8_t displayA = ann->GetDisplayA();
  const int32_t displayFormat = ann->GetDisplayNameFormat();
  UndoHistory& history = doc->History();
  // Taken before both runs: the cancelled one must leave this number as it is, the accepted one
  // must raise it by exactly one.
  const int32_t steps = history.GetStepCount();
  uint32_t red = 0, blue = 0;
  int32_t chosenFormat = 0;
  CObjectColors* pageRecord = nullptr;  // the document owns it

  // The same edits are made twice, first cancelled and then accepted. The colours and the format
  // found here are kept outside the lambda, because the checks after the sheet has closed compare
  // with them.
  const auto edit = [&](Page& page) {
    red = DisplaySwatch(page, Page::kTopLeftColor, 1);
    blue = DisplaySwatch(page, Page::kBottomLabelFill, 2);
    // The two colours must differ, or a colour written to the wrong slot could go unnoticed.
    ASSERT_NE(red, blue);
    // A quarter's colour fills that quarter.
    EXPECT_EQ(DisplayBoxState(page, Page::kTopLeftFill), wxCHK_UNCHECKED);
    DisplayPickItem(page, Page::kTopLeftColor, kPaletteItemFirstSwatch + 1);
    // She starts without a colour record, so this first pick is what makes the page create one.
    ASSERT_NE(ann->GetColors(), nullptr);
    pageRecord = ann->GetColors();
    // Find gives a position, so 0 means that she is found as the first entry of the record's back
    // references.
    EXPECT_EQ(pageRecord->BackReferences().Find(ann), 0);
    EXPECT_EQ(ann->GetColors()->Get(8), red);
    EXPECT_EQ(ann->GetFillMask(), 1);
    EXPECT_EQ(DisplayBoxState(page, Page::kTopLeftFill), wxCHK_CHECKED);
    // The bottom label hidden, then its fill chosen: shown again.
    DisplayClickBox(page, Page::kBottomLabel, wxCHK_UNCHECKED);
    // Box and flag run opposite ways: the box is checked when the label is shown, the bit is set
    // when it is hidden.
    EXPECT_TRUE(ann->GetDisplayA() & kIndBottomHidden);
    DisplayPickItem(page, Page::kBottomLabelFill, kPaletteItemFirstSwatch + 2);
    EXPECT_EQ(ann->GetColors()->Get(6), blue);
    EXPECT_FALSE(ann->GetDisplayA() & kIndBottomHidden);
    EXPECT_EQ(DisplayBoxState(page, Page::kBottomLabel), wxCHK_CHECKED);
    // The top label hidden by its box.
    DisplayClickBox(page, Page::kTopLabel, wxCHK_UNCHECKED);
    EXPECT_TRUE(ann->GetDisplayA() & kIndTopHidden);
    // Lines: above 7 is 7; 0 gives back the individual's own.
    DisplayType(page, Page::kLines, "12");
    // The line count goes from 2 to 7 for a typed 12, back to 2 for 0, then to 5. The 2 can't come
    // from the model, which held 7 by then; it comes from what the page kept when it opened. The
    // field is rewritten to the value really used.
    EXPECT_EQ(ann->GetDisplayLines(), 7);
    EXPECT_EQ(DisplayFieldText(page, Page::kLines), "7");
    DisplayType(page, Page::kLines, "0");
    EXPECT_EQ(ann->GetDisplayLines(), 2);
    EXPECT_EQ(DisplayFieldText(page, Page::kLines), "2");
    DisplayType(page, Page::kLines, "5");
    EXPECT_EQ(ann->GetDisplayLines(), 5);
    // A display-name format other than the one it has.
    auto* list = dynamic_cast<wxChoice*>(page.GetItem(Page::kDisplayNameFormat));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 3u);
    // Entries are labelled with this person's name in their format, so a preset showing the last
    // name alone reads "Lee". In the second run chosenFormat is still set from the first, so the
    // loop ends at once and the same preset is chosen again.
    for (unsigned i = 0; i < list->GetCount() && !chosenFormat; ++i) {
      const auto data = reinterpret_cast<intptr_t>(list->GetClientData(i));
      if (data > 0 && data != displayFormat && list->GetString(i).utf8_string() == "Lee") chosenFormat = int32_t(data);
    }
    ASSERT_GT(chosenFormat, 0) << "a preset that shows the last name only";
    DisplayChoose(page, Page::kDisplayNameFormat, chosenFormat);
    EXPECT_EQ(ann->GetDisplayNameFormat(), chosenFormat);
    EXPECT_EQ(ann->GetDisplayNameRaw(), "Lee");
    EXPECT_NE(FindDisplaySnapshot(*ann), nullptr) << "the page keeps what it found";
  };

  EXPECT_EQ(RunOne(*ann,
                   [&](CPropertySheetBase& sheet, Page& page) {
                     edit(page);
                     sheettest::Press(sheet, wxID_CANCEL);
                   }),
            IDCANCEL);
  EXPECT_EQ(history.GetStepCount(), steps);
  EXPECT_EQ(ann->GetColors(), nullptr) << "the record the page made is no longer the individual's";
  ASSERT_NE(pageRecord, nullptr);
  // Cancelling takes away the links in both directions, but the record itself can still be read
  // here because the document holds it.
  EXPECT_EQ(pageRecord->BackReferences().GetCount(), 0) << "nobody refers to it";
  EXPECT_EQ(ann->GetFillMask(), 0);
  EXPECT_EQ(ann->GetDisplayA(), displayA);
  EXPECT_EQ(ann->GetDisplayLines(), 2);
  EXPECT_EQ(ann->GetDisplayNameFormat(), displayFormat);
  EXPECT_EQ(FindDisplaySnapshot(*ann), nullptr);

  // This run starts from the state the cancel left. The check at the top of the edits, that the
  // quarter is not filled, would fail if anything of the fill had stayed behind.
  EXPECT_EQ(RunOne(*ann,
                   [&](CPropertySheetBase& sheet, Page& page) {
                     edit(page);
                     page.ActivateSelf();
                     PumpEvents(50);
                     SaveScreenshot(sheet, "individual-display-one");
                     sheettest::Press(sheet, wxID_OK);
                   }),
            IDOK);
  EXPECT_EQ(FindDisplaySnapshot(*ann), nullptr);
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  // Used after OK and again after Redo, so both must lead to the same model.
  const auto expectEdited = [&] {
    ASSERT_NE(ann->GetColors(), nullptr);
    EXPECT_EQ(ann->GetColors()->Get(8), red);
    EXPECT_EQ(ann->GetColors()->Get(6), blue);
    EXPECT_EQ(ann->GetFillMask(), 1);
    EXPECT_TRUE(ann->GetDisplayA() & kIndTopHidden);
    EXPECT_FALSE(ann->GetDisplayA() & kIndBottomHidden);
    EXPECT_EQ(ann->GetDisplayLines(), 5);
    EXPECT_EQ(ann->GetDisplayNameFormat(), chosenFormat);
  };
  expectEdited();
  PtrArray affected;
  // One Undo has to take back colours, flags and format together, as they were made in one step.
  // The array of affected objects is required by the call and not looked at.
  history.Undo(nullptr, affected);
  EXPECT_EQ(ann->GetColors(), nullptr);
  EXPECT_EQ(ann->GetDisplayA(), displayA);
  EXPECT_EQ(ann->GetDisplayNameFormat(), displayFormat);
  history.Redo(nullptr, affected);
  expectEdited();
}

TEST_F(IndividualDisplayPageWindow, ASharedRecordIsCopiedOnWriteAndRestoreGivesBackTheOwnValue) {
  CIndividual* ann = AddPerson("Ann", "Lee", kGenderFemale, 100);
  CIndividual* bob = AddPerson("Bob", "Lee", kGenderMale, 300);
  CObjectColors* shared = doc->NewColorRecord();
  // Slot 4 is the symbol's colour, which the page will change. Slot 7 is set to show later that
  // the private copy was made from the whole record and not started empty.
  shared->Set(4, 0x00AA00);
  shared->Set(7, 0x123456);
  for (CIndividual* person : {ann, bob}) {
    // The link has two halves, the person's pointer and the record's back reference, and both are
    // set here. With two people behind one record, a change for Ann must not write into it.
    person->SetColors(shared);
    shared->BackReferences().Add(person);
    person->TakeSnapshot();
  }
  uint32_t chosen = 0;
  RunOne(*ann, [&](CPropertySheetBase& sheet, Page& page) {
    EXPECT_EQ(GetColorPaletteValue(page.GetItem(Page::kSymbolColor)), 0x00AA00u) << "the individual's own colour";
    chosen = DisplaySwatch(page, Page::kSymbolColor, 3);
    DisplayPickItem(page, Page::kSymbolColor, kPaletteItemFirstSwatch + 3);
    ASSERT_NE(ann->GetColors(), shared) << "copied before the first change";
    EXPECT_EQ(ann->GetColors()->Get(4), chosen);
    EXPECT_EQ(ann->GetColors()->Get(7), 0x123456u) << "the copy keeps the other colours";
    EXPECT_EQ(shared->Get(4), 0x00AA00u) << "the other individual's colours are untouched";
    EXPECT_EQ(bob->GetColors(), shared);
    EXPECT_EQ(page.CreatedRecordCount(), 1u);
    // A second colour goes to the same private record.
    DisplayPickItem(page, Page::kTextColor, kPaletteItemFirstSwatch + 4);
    EXPECT_EQ(page.CreatedRecordCount(), 1u);
    // Restore in the palette: the value the individual had.
    DisplayPickItem(page, Page::kSymbolColor, kPaletteItemRestore);
    // Restore brings back the colour she had when the page opened, not the swatch picked before.
    // It is written into her private record; she does not go back to the shared one, as the check
    // after the run confirms.
    EXPECT_EQ(ann->GetColors()->Get(4), 0x00AA00u);
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(shared->Get(4), 0x00AA00u);
  EXPECT_EQ(bob->GetColors(), shared);
  ASSERT_NE(ann->GetColors(), shared);
  EXPECT_EQ(ann->GetColors()->Get(4), 0x00AA00u);
}

TEST_F(IndividualDisplayPageWindow, ThreeIndividualsShowMixedStatesAndTheThirdStateRestoresEachOne) {
  CIndividual* ann = AddPerson("Ann", "Lee", kGenderFemale, 100);
  CIndividual* bob = AddPerson("Bob", "Lee", kGenderMale, 300);
  CIndividual* cid = AddPerson("Cid", "Lee", kGenderMale, 500);
  // For each setting that is to look mixed one person stands out: Bob by the hidden age and 4
  // lines, Cid by symbol 1, the colour in slot 4 and the name format. Settings left alone here
  // stay common to the three.
  SetDisplayBits(*bob, DisplayBits::kDisplayB, kIndAgeHidden, true);
  bob->SetDisplayLines(4);
  cid->SetMedicalSymbol(1);
  CObjectColors* own = doc->NewColorRecord();
  own->Set(4, 0x0000FF);
  cid->SetColors(own);
  own->BackReferences().Add(cid);
  cid->SetDisplayNameFormat(kDefaultFullNameFormat);
  for (CIndividual* person : {ann, bob, cid}) person->TakeSnapshot();
  // Bob is listed twice and the document is no individual, so five entries must come down to three
  // people.
  const std::vector<CZarqObject*> list{ann, bob, cid, bob, doc.get()};

  // The checks up to the screenshot run in both passes. That works because the first pass ends its
  // changes with a restore, so the second opens on the same mixed values.
  for (bool hebrew : {false, true}) {
    SetRightToLeftLayout(hebrew);
    const int answer = RunPage(MakeIndividualsDisplayPage(nullptr, *doc, list), [&](CPropertySheetBase& sheet,
                                                                                      Page& page) {
      ASSERT_EQ(page.EditedIndividuals().size(), 3u) << "each individual once, other objects left out";
      auto* age = dynamic_cast<wxCheckBox*>(page.GetItem(Page::kNoAge));
      ASSERT_NE(age, nullptr);
      EXPECT_TRUE(age->Is3State());
      EXPECT_EQ(age->Get3StateValue(), wxCHK_UNDETERMINED);
      EXPECT_FALSE(dynamic_cast<wxCheckBox*>(page.GetItem(Page::kNoCross))->Is3State()) << "they agree on it";
      // A picker shows the restore value when the colours differ. Where the three agree on
      // automatic, as for the text, it shows 0.
      EXPECT_EQ(GetColorPaletteValue(page.GetItem(Page::kSymbolColor)), kPaletteValueRestore);
      EXPECT_EQ(GetColorPaletteValue(page.GetItem(Page::kTextColor)), 0u) << "all automatic";
      EXPECT_EQ(DisplaySelectedData(page, Page::kDisplayNameFormat), -100) << "no common format: no selection";
      EXPECT_TRUE(DisplayHasData(page, Page::kDisplayNameFormat, Page::kFormatRestore));
      EXPECT_FALSE(DisplayHasData(page, Page::kFullNameFormat, Page::kFormatRestore)) << "they agree on it";
      EXPECT_EQ(DisplayFieldText(page, Page::kLines), "");
      EXPECT_TRUE(page.GetItem(Page::kMedicalRestore)->IsShown());
      page.ActivateSelf();
      PumpEvents(50);
      SaveScreenshot(sheet, hebrew ? "individual-display-mixed-hebrew" : "individual-display-mixed-english");
      if (hebrew) {
        EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
        // No button is pressed in this pass, so RunPage cancels the sheet; the IDOK check further
        // down is therefore limited to the first pass.
        return;
      }

      DisplayClickBox(page, Page::kNoAge, wxCHK_CHECKED);
      for (CIndividual* p : {ann, bob, cid}) EXPECT_TRUE(p->GetDisplayB() & kIndAgeHidden);
      DisplayClickBox(page, Page::kNoAge, wxCHK_UNCHECKED);
      for (CIndividual* p : {ann, bob, cid}) EXPECT_FALSE(p->GetDisplayB() & kIndAgeHidden);
      // By now the bit has been set and then cleared for the three, so the model no longer tells
      // who had it. The third state must bring it back for Bob alone, from what the page kept at
      // opening.
      DisplayClickBox(page, Page::kNoAge, wxCHK_UNDETERMINED);
      EXPECT_FALSE(ann->GetDisplayB() & kIndAgeHidden);
      EXPECT_TRUE(bob->GetDisplayB() & kIndAgeHidden);
      EXPECT_FALSE(cid->GetDisplayB() & kIndAgeHidden);

      // A symbol for all, then each one's own again.
      DisplayClickBox(page, Page::kNoMedical, wxCHK_UNCHECKED);
      auto* carrier = dynamic_cast<wxRadioButton*>(page.GetItem(Page::kMedicalCarrier));
      // As with the check boxes, setting a radio button from code sends no event, so the pick is
      // sent by hand after it.
      carrier->SetValue(true);
      wxCommandEvent pick(wxEVT_RADIOBUTTON, Page::kMedicalCarrier);
      pick.SetEventObject(carrier);
      carrier->GetEventHandler()->ProcessEvent(pick);
      for (CIndividual* p : {ann, bob, cid}) EXPECT_EQ(p->GetMedicalSymbol(), 4);
      auto* restore = dynamic_cast<wxRadioButton*>(page.GetItem(Page::kMedicalRestore));
      restore->SetValue(true);
      wxCommandEvent back(wxEVT_RADIOBUTTON, Page::kMedicalRestore);
      back.SetEventObject(restore);
      restore->GetEventHandler()->ProcessEvent(back);
      EXPECT_EQ(ann->GetMedicalSymbol(), 0);
      EXPECT_EQ(cid->GetMedicalSymbol(), 1);

      // A colour for all: each gets a record of its own, none shares.
      const uint32_t green = DisplaySwatch(page, Page::kSymbolColor, 5);
      DisplayPickItem(page, Page::kSymbolColor, kPaletteItemFirstSwatch + 5);
      for (CIndividual* p : {ann, bob, cid}) {
        ASSERT_NE(p->GetColors(), nullptr);
        EXPECT_EQ(p->GetColors()->Get(4), green);
      }
      EXPECT_NE(cid->GetColors(), own);
      EXPECT_EQ(own->Get(4), 0x0000FFu);
      DisplayPickItem(page, Page::kSymbolColor, kPaletteItemRestore);
      // Ann had no record when the page opened. Restoring does not remove the one she was given
      // but sets its slot to 0, the automatic colour.
      EXPECT_EQ(ann->GetColors()->Get(4), 0u);
      EXPECT_EQ(cid->GetColors()->Get(4), 0x0000FFu);

      // Lines for all; 0 gives each its own.
      DisplayType(page, Page::kLines, "6");
      for (CIndividual* p : {ann, bob, cid}) EXPECT_EQ(p->GetDisplayLines(), 6);
      // A negative number acts like 0: Ann returns to 3 and Bob to 4. As they differ again, the
      // field goes blank.
      DisplayType(page, Page::kLines, "-1");
      EXPECT_EQ(ann->GetDisplayLines(), 3);
      EXPECT_EQ(bob->GetDisplayLines(), 4);
      EXPECT_EQ(DisplayFieldText(page, Page::kLines), "");

      // A format for all, then Restore.
      const intptr_t other = DisplayPresetExcept(page, Page::kDisplayNameFormat, kDefaultDisplayNameFormat,
                                                 kDefaultFullNameFormat);
      DisplayChoose(page, Page::kDisplayNameFormat, other);
      for (CIndividual* p : {ann, bob, cid}) EXPECT_EQ(p->GetDisplayNameFormat(), other);
      ASSERT_TRUE(DisplayHasData(page, Page::kDisplayNameFormat, Page::kFormatRestore)) << "still offered";
      DisplayChoose(page, Page::kDisplayNameFormat, Page::kFormatRestore);
      EXPECT_EQ(cid->GetDisplayNameFormat(), kDefaultFullNameFormat);
      EXPECT_EQ(ann->GetDisplayNameFormat(), kDefaultDisplayNameFormat);
      sheettest::Press(sheet, wxID_OK);
    });
    if (!hebrew) {
      EXPECT_EQ(answer, IDOK);
    }
  }
  // The loop ends with right to left switched on, so it is put back here.
  SetRightToLeftLayout(false);
  for (CIndividual* p : {ann, bob, cid}) EXPECT_EQ(FindDisplaySnapshot(*p), nullptr);
  // The sheet was accepted with OK, yet the values are the old ones, because the restored values
  // were what the model held when the step ended.
  EXPECT_TRUE(bob->GetDisplayB() & kIndAgeHidden);
  EXPECT_EQ(cid->GetMedicalSymbol(), 1);
}

TEST_F(IndividualDisplayPageWindow, DefaultsModeChangesTheDocumentsDefaultsAndLeavesNoScratchIndividual) {
  AddPerson("Ann", "Lee", kGenderFemale, 100);
  DisplaySettings& settings = doc->Settings();
  // The starting defaults are set by hand, so that the preset chosen later and the 5 lines are
  // sure to differ from them.
  settings.SetDisplayNameFormat(kDefaultDisplayNameFormat);
  settings.SetFullNameFormat(kDefaultFullNameFormat);
  settings.SetDisplayLines(3);
  const size_t individuals = CountIndividuals();
  // Kept to prove that slot 4 of the document's own colours comes back after the cancel and after
  // the undo.
  const ColorValue symbolDefault = doc->Colors().Get(4);
  int32_t chosen = 0;
  uint32_t colour = 0;

  // Run once before Cancel and once before OK. An empty list of objects is what asks for this
  // mode; the page then works on an individual of its own, which stands in for the ones to come.
  const auto edit = [&](Page& page) {
    ASSERT_TRUE(page.IsDefaultsMode());
    CIndividual* scratch = page.ScratchIndividual();
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->GetGender(), kGenderMale);
    EXPECT_EQ(scratch->GetNamePart(kNameItemNick), "Nick");
    EXPECT_EQ(CountIndividuals(), individuals) << "the scratch individual is in no list of the document";
    EXPECT_FALSE(page.GetItem(Page::kNoAge)->IsEnabled()) << "no default flags exist";
    chosen = static_cast<int32_t>(
        DisplayPresetExcept(page, Page::kDisplayNameFormat, kDefaultDisplayNameFormat, kDefaultFullNameFormat));
    ASSERT_GT(chosen, 0);
    DisplayChoose(page, Page::kDisplayNameFormat, chosen);
    DisplayType(page, Page::kLines, "5");
    colour = DisplaySwatch(page, Page::kSymbolColor, 2);
    DisplayPickItem(page, Page::kSymbolColor, kPaletteItemFirstSwatch + 2);
    EXPECT_EQ(doc->Colors().Get(4), colour) << "the defaults' colours are the document's record";
    // The two kinds of change travel differently: the colour is in the document by now, while the
    // format has so far reached only the scratch individual.
    EXPECT_EQ(settings.GetDisplayNameFormat(), kDefaultDisplayNameFormat) << "only Apply sets the defaults";
  };

  RunPage(MakeIndividualsDisplayPage(nullptr, *doc, {}), [&](CPropertySheetBase& sheet, Page& page) {
    edit(page);
    sheettest::Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(settings.GetDisplayNameFormat(), kDefaultDisplayNameFormat);
  EXPECT_EQ(settings.GetDisplayLines(), 3);
  // This colour had already been written, so cancelling the undo step is what brings it back.
  EXPECT_EQ(doc->Colors().Get(4), symbolDefault);

  RunPage(MakeIndividualsDisplayPage(nullptr, *doc, {}), [&](CPropertySheetBase& sheet, Page& page) {
    edit(page);
    // The list's menu makes the chosen preset the document's default.
    std::unique_ptr<wxMenu> menu = page.MakeNameFormatMenu(Page::kDisplayNameFormat);
    ASSERT_TRUE(menu);
    wxMenuItem* item = menu->FindItem(Page::kSetDefaultNameFormat);
    ASSERT_NE(item, nullptr);
    auto* list = dynamic_cast<wxChoice*>(page.GetItem(Page::kDisplayNameFormat));
    EXPECT_EQ(item->GetItemLabelText().utf8_string(),
              "Set as Default Name Format: " + list->GetStringSelection().utf8_string());
    EXPECT_FALSE(item->IsChecked());
    wxCommandEvent command(wxEVT_MENU, Page::kSetDefaultNameFormat);
    // The command goes to the page with the menu item's id, as if the item had been picked. The
    // default changes at once, without waiting for OK.
    page.GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(settings.GetDisplayNameFormat(), chosen);
    // A second menu is built because the first was made while the preset was not yet the default.
    EXPECT_TRUE(page.MakeNameFormatMenu(Page::kDisplayNameFormat)->FindItem(Page::kSetDefaultNameFormat)->IsChecked());
    page.ActivateSelf();
    PumpEvents(50);
    SaveScreenshot(sheet, "individual-display-defaults");
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(settings.GetDisplayNameFormat(), chosen);
  EXPECT_EQ(settings.GetFullNameFormat(), kDefaultFullNameFormat);
  EXPECT_EQ(settings.GetDisplayLines(), 5);
  EXPECT_EQ(doc->Colors().Get(4), colour);
  EXPECT_EQ(CountIndividuals(), individuals);
  PtrArray affected;
  doc->History().Undo(nullptr, affected);
  // The format set through the menu, the line count and the colour went into the same step, so a
  // single Undo brings back the three of them.
  EXPECT_EQ(settings.GetDisplayNameFormat(), kDefaultDisplayNameFormat);
  EXPECT_EQ(settings.GetDisplayLines(), 3);
  EXPECT_EQ(doc->Colors().Get(4), symbolDefault);
}

TEST_F(IndividualDisplayPageWindow, TheEntryPointsTakeIndividualsOnlyAndTheToolbarSetsTheSymbol) {
  CIndividual* ann = AddPerson("Ann", "Lee", kGenderFemale, 100);
  {
    CPropertySheetBase sheet(frame);
    AddIndividualDisplayPage(nullptr, sheet, *doc);
    EXPECT_EQ(sheet.GetPageCount(), 0) << "the document is no individual";
  }
  // An empty list opens the page on the defaults, as the test above shows. A list that has entries
  // but no individual gives no page at all, so choosing other objects can't end in editing the
  // defaults.
  EXPECT_EQ(MakeIndividualsDisplayPage(nullptr, *doc, {doc.get()}), nullptr)
      << "a list without individuals asks for no defaults";
  EXPECT_EQ(CountIndividuals(), 1u);

  ann->SetCustomDisplayName("Annie");
  RunOne(*ann, [&](CPropertySheetBase& sheet, Page& page) {
    EXPECT_FALSE(page.GetItem(Page::kMedicalRestore)->IsShown()) << "one individual is never mixed";
    EXPECT_EQ(DisplaySelectedData(page, Page::kDisplayNameFormat), kNameFormatCustom) << "a typed name";
    EXPECT_FALSE(DisplayHasData(page, Page::kDisplayNameFormat, Page::kFormatRestore));
    DisplayChoose(page, Page::kDisplayNameFormat, kNameFormatCustom);
    EXPECT_EQ(ann->GetDisplayNameRaw(), "Annie") << "Custom keeps the typed name";
    // The toolbar's buttons are numbered from 0, and the one at 2 sets symbol 2. The radio button
    // must follow, as both show the same value.
    sheettest::Press(page, Page::kMedicalButtonFirst + 2);
    EXPECT_EQ(ann->GetMedicalSymbol(), 2);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(page.GetItem(Page::kMedicalPossibly))->GetValue());
    // Never showing the symbol leaves nothing to choose.
    DisplayClickBox(page, Page::kNoMedical, wxCHK_CHECKED);
    EXPECT_FALSE(page.GetItem(Page::kMedicalToolbar)->IsEnabled());
    EXPECT_FALSE(page.GetItem(Page::kMedicalAffected)->IsEnabled());
    // Without the gender symbol its colours and boxes rest.
    DisplayClickBox(page, Page::kGenderSymbol, wxCHK_UNCHECKED);
    EXPECT_TRUE(ann->GetDisplayB() & kIndGenderHidden);
    EXPECT_FALSE(page.GetItem(Page::kSymbolColor)->IsEnabled());
    EXPECT_FALSE(page.GetItem(Page::kTopLeftFill)->IsEnabled());
    // Always drawing the pregnancy symbol leaves the cause alone.
    auto* always = dynamic_cast<wxRadioButton*>(page.GetItem(Page::kAlwaysPregnancy));
    always->SetValue(true);
    wxCommandEvent pick(wxEVT_RADIOBUTTON, Page::kAlwaysPregnancy);
    pick.SetEventObject(always);
    always->GetEventHandler()->ProcessEvent(pick);
    EXPECT_TRUE(ann->GetDisplayB() & kIndPregnancy);
    EXPECT_FALSE(page.GetItem(Page::kCauseOfDeath)->IsEnabled());
    sheettest::Press(sheet, wxID_OK);
  });
  // The symbol stays 2 although it is hidden: hiding is a flag of its own and does not clear the
  // choice.
  EXPECT_EQ(ann->GetMedicalSymbol(), 2);
  EXPECT_TRUE(ann->GetDisplayB() & kIndMedicalHidden);

  // A sheet that may not edit: everything shown, nothing acts.
  const uint8_t displayB = ann->GetDisplayB();
  RunPage(
      new Page(nullptr, *ann),
      [&](CPropertySheetBase& sheet, Page& page) {
        // The casts give the list one element type. IsEnabled also takes the parents into account,
        // so a control that is off only because its parent is disabled passes as well.
        for (int32_t id : {int32_t(Page::kNoAge), int32_t(Page::kSymbolColor), int32_t(Page::kLines),
                           int32_t(Page::kDisplayNameFormat), int32_t(Page::kMedicalCarrier)})
          EXPECT_FALSE(page.GetItem(id)->IsThisEnabled() && page.GetItem(id)->IsEnabled()) << id;
        // The helper for clicks can't be used, as it insists on an enabled box. An event sent by
        // hand reaches the handler of a disabled control too, so this checks that the page itself
        // refuses the change.
        auto* box = dynamic_cast<wxCheckBox*>(page.GetItem(Page::kNoAge));
        box->SetValue(true);
        wxCommandEvent click(wxEVT_CHECKBOX, Page::kNoAge);
        click.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(click);
        DisplayType(page, Page::kLines, "6");
        EXPECT_EQ(ann->GetDisplayB(), displayB);
        EXPECT_NE(ann->GetDisplayLines(), 6);
        sheettest::Press(sheet, wxID_CANCEL);
      },
      true);
}

TEST_F(IndividualDisplayPageWindow, ThePreviewDrawsTheFirstIndividualRaisedAndRepaintsWithItsColours) {
  // At x = 4000 he lies far outside a picture 200 wide, so he can appear only if the page moves
  // him into the preview.
  CIndividual* bob = AddPerson("Bob", "Lee", kGenderMale, 4000);
  RunOne(*bob, [&](CPropertySheetBase&, Page& page) {
    const int32_t w = 200, h = 170;
    // Paints into a fresh image on each call, so the picture after the pick holds nothing of the
    // one before.
    const auto paint = [&] {
      std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(w, h);
      page.PaintPreview(*device, w, h);
      return device;
    };
    // The symbol's middle, where the page maps the individual's position.
    const auto symbolPixel = [&](CCairoDevice& device) {
      const RECT b = bob->GetBounds();
      // This repeats the page's own mapping and must change with it: the middle of the bounds goes
      // to x = 100 and, a tenth of the height above the centre, to y = 85 - 17 = 68. A person
      // placed in the middle of his bounds is thus read at 68 * 200 + 100 + 3 = 13703, three
      // pixels to the right.
      const int32_t x = w / 2 + (bob->GetPosition().x - (b.left + b.right) / 2);
      const int32_t y = h / 2 - h / 10 + (bob->GetPosition().y - (b.top + b.bottom) / 2);
      return device.GetCanvas()->GetPixels()[static_cast<size_t>(y) * w + static_cast<size_t>(x) + 3];
    };
    std::unique_ptr<CCairoDevice> before = paint();
    const std::vector<COLORREF> pixels = before->GetCanvas()->GetPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w * h));
    EXPECT_EQ(pixels[0], 0xFFFFFFu) << "white around";
    EXPECT_EQ(pixels[static_cast<size_t>(w * h - 1)], 0xFFFFFFu);
    size_t inked = 0;
    // The comparison counts as 1 for a pixel that is not white and as 0 otherwise.
    for (COLORREF p : pixels) inked += p != 0xFFFFFF;
    EXPECT_GT(inked, 100u) << "the individual far from the origin is drawn in the preview";
    const uint32_t fill = DisplaySwatch(page, Page::kBackgroundColor, 1);
    // A white swatch would look like the empty background and prove nothing. The mask drops the
    // top byte, since the pixels are compared as 24-bit colours.
    ASSERT_NE(fill & 0xFFFFFF, 0xFFFFFFu);
    DisplayPickItem(page, Page::kBackgroundColor, kPaletteItemFirstSwatch + 1);
    std::unique_ptr<CCairoDevice> after = paint();
    EXPECT_EQ(symbolPixel(*after), fill & 0xFFFFFF) << "the symbol's fill follows the chosen colour";
  });
  // The same page read right to left.
  SetRightToLeftLayout(true);
  RunOne(*bob, [&](CPropertySheetBase& sheet, Page& page) {
    EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
    page.ActivateSelf();
    PumpEvents(50);
    SaveScreenshot(sheet, "individual-display-one-hebrew");
  });
}

}  // namespace
