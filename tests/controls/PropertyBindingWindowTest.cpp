// Property pages bound to document objects, on real wx windows (under Xvfb
// when no display runs): the sheets of every kind the page factory knows,
// opened, edited as a user would and confirmed or cancelled; the binders'
// promises (display-only bindings, refusals and their messages, nested
// exchanges); the record list's new, empty and shared records.
#include "controls/PropertyBinding.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls/CatalogueWindows.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/PickControl.h"
#include "controls/PicturePages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/RecordListPage.h"
#include "controls/RecordPages.h"
#include "controls/grid/GridCellEditors.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/DeveloperReport.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "tests/controls/PropertySheetTest.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"
#include "tests/controls/SmallRecordSheetKinds.h"

namespace {

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

std::string BindingTextOf(CZarqObject& object, int32_t id) { return object.GetPropertyText(id).ToUtf8(); }

// Sends the click event to the dialog without the mouse, so it works wherever the window stands.
// The handlers run before this returns, and for OK or Cancel the dialog may no longer be modal
// afterwards.
void BindingPress(wxDialog& dialog, int id) {
  wxCommandEvent press(wxEVT_BUTTON, id);
  press.SetEventObject(dialog.FindWindow(id));
  dialog.GetEventHandler()->ProcessEvent(press);
}

// Types into a text control as the keyboard would leave it.
void BindingType(wxWindow* control, const std::string& text) {
  // A null or other control fails here, but ASSERT leaves only this helper. The caller goes on and
  // its own checks then fail as well.
  auto* edit = dynamic_cast<wxTextCtrl*>(control);
  ASSERT_NE(edit, nullptr);
  edit->SetFocus();
  // SetValue sends the text event that typing would cause, where ChangeValue would stay silent and
  // a page waiting for edits would miss it.
  edit->SetValue(wxString::FromUTF8(text));
}

// Settings of their own: the pages keep their grids' layouts there.
class BindingWindow : public sheettest::SheetWindowTest {
 protected:
  BindingWindow() : SheetWindowTest("Bindings", /*fixedDates=*/false) {}
  // Puts an object in the document and returns the same pointer, so that creation and adding fit
  // in one expression. The snapshot is last, so the name given here belongs to the starting state
  // and not to the first undo step.
  template <class T>
  T* Add(T* object) {
    doc->AddToLists(object);
    // A place's sheet is saved only with a name of its own.
    if (object->GetTypeCode() == kTypePlace && object->GetPropertyText(Props::Place::kName).ToUtf8().empty())
      object->SetPropertyTextMarked(Props::Place::kName, ("Place " + std::to_string(++placesNamed)).c_str());
    object->TakeSnapshot();
    return object;
  }
  // Numbers the given names, "Place 1", "Place 2" and so on, so that no two places named here
  // share a name and a pick by name can find the wrong one.
  int placesNamed = 0;
  CSourceCitation* NewSource(const char* title) {
    auto* source = Add(new CSourceCitation);
    source->SetPropertyTextMarked(kSourcePropTitle, title);
    // Add took a snapshot before the title was set, so a second one is needed to make the title
    // part of the starting state.
    source->TakeSnapshot();
    return source;
  }
  // Replaces the whole list. Back references are not brought up to date here, so tests that look
  // at them call UpdateReferences on the document afterwards.
  static void SetSources(CZarqObject& object, std::initializer_list<CSourceCitation*> sources) {
    PtrArray list;
    for (CSourceCitation* source : sources) list.Add(source);
    ASSERT_EQ(object.SetPropertyList(kPropSources, list), kPropOk);
    object.TakeSnapshot();
  }
  // The object's sources as they stand (the first, or null, and the count).
  static IRuntimeObject* FirstSourceOf(CZarqObject& object, int32_t* count = nullptr) {
    // An empty list gives null and a count of 0. Callers that cast or read the result check the
    // count or the pointer first.
    PtrArray list;
    object.GetPropertyList(kPropSources, list);
    if (count) *count = list.GetCount();
    return list.IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(list.GetAt(0));
  }
  static int32_t SourceCountOf(CZarqObject& object) {
    int32_t n = 0;
    FirstSourceOf(object, &n);
    return n;
  }
  // Counts all sources the document holds, whether or not an object cites them. That is how a
  // record left behind by a page is noticed.
  int32_t SourcesInDocument() {
    PtrArray all;
    doc->CollectObjectsOfType(kTypeSourceCitation, all);
    return all.GetCount();
  }
};

// ---------------------------------------------------------------------------
// The factory's table: every kind with pages

TEST_F(BindingWindow, EveryKindOfTheFactoryEditsOnOkAsOneStepAndCancelLeavesAll) {
  // With an empty table the loop would run no checks and the test would pass for nothing.
  ASSERT_FALSE(PropertyPageRows().empty());
  for (const PropertyPageRow& row : PropertyPageRows()) {
    SCOPED_TRACE("kind " + std::to_string(row.typeCode));
    if (IsSmallRecordSheetKind(row.typeCode)) continue;  // walked with their own pages' edits
    auto* object = dynamic_cast<CZarqObject*>(CreateObjectByType(row.typeCode));
    ASSERT_NE(object, nullptr);
    Add(object);
    // Each kind gets a source of its own. With a second object citing it, the page would edit a
    // copy, as the shared source test shows, and `source` would keep its old title.
    CSourceCitation* source = NewSource("Parish register");
    SetSources(*object, {source});
    doc->UpdateReferences();
    UndoHistory& history = doc->History();
    // Read anew for each kind, because the steps of the kinds before it stay in the history.
    const int32_t steps = history.GetStepCount();

    // Cancel: every page edited, nothing stays.
    const int cancelled = RunSheet(*object, [&](CPropertySheetBase& sheet) {
      // Every page is made active before its fields are looked for. A page of another class gives
      // null from the cast, and a sources page without field 2353, the title, is passed over too.
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        if (auto* list = dynamic_cast<CSourcesPage*>(sheet.GetPage(i)); list && list->GetItem(2353))
          BindingType(list->GetItem(2353), "Cancelled title");
        if (auto* general = dynamic_cast<CPictureGeneralPage*>(sheet.GetPage(i)))
          BindingType(general->GetItem(PictureFieldIds::kName), "Cancelled name");
      }
      BindingPress(sheet, wxID_CANCEL);
    });
    EXPECT_EQ(cancelled, kSheetCancel);
    EXPECT_EQ(BindingTextOf(*source, kSourcePropTitle), "Parish register");
    EXPECT_EQ(history.GetStepCount(), steps);
    // The very same object is still cited: cancelling must not leave an equal copy in its place.
    EXPECT_EQ(FirstSourceOf(*object), source);

    // OK: each page's change is in the model, as one undo step.
    int edited = 0;
    // Runs on the object that was just cancelled, so it also shows that a cancelled sheet leaves
    // it fit to be opened again.
    const int confirmed = RunSheet(*object, [&](CPropertySheetBase& sheet) {
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        PumpEvents(10);
        if (auto* general = dynamic_cast<CPictureGeneralPage*>(sheet.GetPage(i))) {
          BindingType(general->GetItem(PictureFieldIds::kName), "Wedding, 1921");
          ++edited;
        }
        if (auto* list = dynamic_cast<CSourcesPage*>(sheet.GetPage(i)); list && list->GetItem(2353)) {
          BindingType(list->GetItem(2353), "Baptisms 1820-1840");
          ++edited;
          if (row.typeCode == kTypePlace) SaveScreenshot(sheet, "property-binding-sources-english");
        }
      }
      BindingPress(sheet, wxID_OK);
    });
    EXPECT_EQ(confirmed, kSheetOk);
    // Without this count a kind whose pages have neither of the two known fields would pass
    // without having been edited.
    EXPECT_GE(edited, 1) << "every kind of the table has an editing page";
    EXPECT_EQ(BindingTextOf(*source, kSourcePropTitle), "Baptisms 1820-1840");
    if (row.typeCode == kTypePicture) {
      EXPECT_EQ(BindingTextOf(*object, kPicturePropName), "Wedding, 1921");
    }
    // A single step, however many pages were changed: a picture with both pages edited still adds
    // one.
    EXPECT_EQ(history.GetStepCount(), steps + 1);
    PtrArray affected;
    history.Undo(nullptr, affected);
    EXPECT_EQ(BindingTextOf(*source, kSourcePropTitle), "Parish register") << "one step undoes it all";
    if (row.typeCode == kTypePicture) {
      EXPECT_EQ(BindingTextOf(*object, kPicturePropName), "");
    }
    // Puts the step back, so that redoing is exercised for every kind and the history ends as OK
    // had left it.
    history.Redo(nullptr, affected);
  }
}

// ---------------------------------------------------------------------------
// The binders and the page's exchange

// A page over two text controls: one shows the name only, one edits the
// description; the test decides what the exchange does besides.
class BindingTwoFieldPage final : public CObjectPropertyPage {
 public:
  // These ids reach the user's eyes in one case: the message for an unreported refusal names
  // control 2401, which a test below looks for.
  static constexpr int32_t kShown = 2400;
  static constexpr int32_t kEdited = 2401;
  // Made without a parent, since BindingRunPage hands the page to its sheet. Which properties the
  // two controls stand for is the test's choice.
  BindingTwoFieldPage(CZarqObject& object, int32_t shownId, int32_t editedId)
      : CObjectPropertyPage(nullptr, object, 9001), m_shownId(shownId), m_editedId(editedId) {}
  // Called at the end of every exchange, after both controls, whether loading or saving. It may
  // start another exchange or throw. Left empty, it does nothing.
  std::function<void(BindingTwoFieldPage&)> extra;
  // Counts the exchanges that really got to the controls, so a nested call that is turned away
  // leaves it unchanged.
  int runs = 0;
  int32_t shownId() const { return m_shownId; }
  using CObjectPropertyPage::ExchangeControl;

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxTextCtrl(this, kShown), 0, wxEXPAND | wxALL, 4);
    sizer->Add(new wxTextCtrl(this, kEdited), 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
  }
  // One list of bindings serves both directions: the mode given to ExchangeData decides whether
  // the controls are filled or read. The last argument sets the two apart, as -1 binds for display
  // only and 0 also writes back.
  void DoExchange(ExchangeContext&) override {
    ++runs;
    ExchangeControl(kShown, m_shownId, -1);
    ExchangeControl(kEdited, m_editedId, 0);
    if (extra) extra(*this);
  }

 private:
  int32_t m_shownId, m_editedId;
};

// Shows one page in a modal sheet and runs `body` while it is open. The page is made with new by
// the caller and given to the sheet. The sheet is gone on return, so what a test wants to know
// later must be copied out inside `body`.
int BindingRunPage(wxWindow* parent, BindingTwoFieldPage* page, std::function<void(CPropertySheetBase&, BindingTwoFieldPage&)> body) {
  CPropertySheetBase sheet(parent);
  sheet.AddPageTranslated(page);
  ModalDialogs dialogs;
  // Queued before DoModal, which does not return until the dialog ends. The function runs from
  // inside that modal loop.
  dialogs.Queue([&](wxDialog& dialog) {
    PumpEvents(20);
    body(sheet, *page);
    PumpEvents(20);
    // The body may have closed the sheet already by a button, and EndModal is valid only for a
    // dialog that is still modal. A sheet left open ends as cancelled.
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return sheet.DoModal();
}

TEST_F(BindingWindow, LoadingRecordsEachControlsPropertyAndADisplayOnlyBindingIsNeverWritten) {
  auto* place = Add(new CPlace);
  place->SetPropertyTextMarked(Props::Place::kName, "Leeds");
  BindingRunPage(frame, new BindingTwoFieldPage(*place, Props::Place::kName, Props::Place::kDescription),
          [&](CPropertySheetBase&, BindingTwoFieldPage& page) {
            // Loading has already taken place when the body runs, and it is what ties each control
            // to its property number.
            EXPECT_EQ(page.GetControlProperty(BindingTwoFieldPage::kShown), static_cast<uint32_t>(Props::Place::kName));
            EXPECT_EQ(page.GetControlProperty(BindingTwoFieldPage::kEdited),
                      static_cast<uint32_t>(Props::Place::kDescription));
            EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page.GetItem(BindingTwoFieldPage::kShown))), "Leeds");
            BindingType(page.GetItem(BindingTwoFieldPage::kShown), "Typed over");
            BindingType(page.GetItem(BindingTwoFieldPage::kEdited), "A market town");
            // Each saving mode gets its turn, since the display-only rule must hold in all three.
            // Each returns 1: text typed over a display-only control is ignored and not treated as
            // an error.
            for (uint32_t mode : {kExchangeSaveValidate, kExchangeSaveSilent, kExchangeSaveQuiet})
              EXPECT_EQ(page.ExchangeData(mode), 1);
          });
  EXPECT_EQ(BindingTextOf(*place, Props::Place::kName), "Leeds");
  EXPECT_EQ(BindingTextOf(*place, Props::Place::kDescription), "A market town");
}

TEST_F(BindingWindow, ARefusedValueKeepsThePageOpenOnItsControlWithOneMessage) {
  auto* place = Add(new CPlace);
  // Gives the place a valid ID first, so that the last check can tell a kept value from an empty
  // one.
  place->SetIdText("place1");
  MessageBoxRecorder boxes(IDOK);
  bool stillOpen = false;
  wxWindow* focused = nullptr;
  wxWindow* control = nullptr;
  // The ID refuses a blank and reports it itself.
  const int answer = BindingRunPage(frame, new BindingTwoFieldPage(*place, Props::Place::kName, kPropId),
                             [&](CPropertySheetBase& sheet, BindingTwoFieldPage& page) {
                               // The control, the focus and the open state are noted while the
                               // sheet lives. Afterwards the two pointers are only compared and
                               // not followed.
                               control = page.GetItem(BindingTwoFieldPage::kEdited);
                               BindingType(control, "bad id!");
                               BindingPress(sheet, wxID_OK);
                               PumpEvents(30);
                               stillOpen = sheet.IsModal();
                               focused = wxWindow::FindFocus();
                             });
  EXPECT_TRUE(stillOpen);
  // This answer comes from the helper, which ends the still open sheet as cancelled. Had OK been
  // accepted, it would be a different one.
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // The ID has told the user itself, so the page must not add its general message for a failure
  // nobody reported.
  EXPECT_EQ(boxes.LastText().find("internal error"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(focused, control);
  EXPECT_EQ(std::string(place->GetId()), "place1");
}

// An object whose one property refuses what it is given: unreported, or
// reported by itself.
class BindingRefusingPlace final : public CZarqObject {
 public:
  // Claims the code of a place without being a CPlace, so it has only the behaviour of CZarqObject
  // plus the refusal below.
  int32_t GetTypeCode() const override { return kTypePlace; }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override {
    // Property 50 refuses everything, before anything is stored. The other properties go to the
    // base as usual.
    if (id == 50) return refusal;
    return CZarqObject::SetProperty(id, value, flags);
  }
  uint32_t refusal = kPropWrongType;
};

TEST_F(BindingWindow, OnlyAnUnreportedRefusalGivesTheInternalErrorAndNeverInSilence) {
  struct Case {
    uint32_t refusal;
    uint32_t mode;
    size_t boxes;
  };
  // Two conditions must meet for a message: the refusal was not reported yet, and the mode is the
  // validating one. Only the first row has both. The second is already reported, and the last two
  // are silent modes.
  const Case cases[] = {
      {kPropWrongType, kExchangeSaveValidate, 1},
      {kPropNotFound, kExchangeSaveValidate, 0},  // bit 0x8000000: told already
      {kPropWrongType, kExchangeSaveSilent, 0},
      {kPropWrongType, kExchangeSaveQuiet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.refusal) + " in mode " + std::to_string(c.mode));
    // On the stack and in no document. It is declared before the sheet runs and so outlives the
    // page that edits it.
    BindingRefusingPlace place;
    place.refusal = c.refusal;
    MessageBoxRecorder boxes(IDOK);
    BindingRunPage(frame, new BindingTwoFieldPage(place, 7, 50), [&](CPropertySheetBase&, BindingTwoFieldPage& page) {
      BindingType(page.GetItem(BindingTwoFieldPage::kEdited), "anything");
      // The exchange fails with 0 in all four cases. Silence hides the message but not the result.
      EXPECT_EQ(page.ExchangeData(c.mode), 0);
      EXPECT_FALSE(page.IsExchanging());
    });
    // ASSERT, so that the text is read only when there is a box to read it from.
    ASSERT_EQ(boxes.boxes().size(), c.boxes);
    if (c.boxes) {
      const std::string text = boxes.LastText();
      // The one case with a box is the wrong type refusal, and its message carries the error, the
      // property (50) and the control (2401), which are enough to find the faulty binding.
      EXPECT_NE(text.find("err=13"), std::string::npos) << text;
      EXPECT_NE(text.find("ieTagData=50"), std::string::npos) << text;
      EXPECT_NE(text.find("idDlgItem=2401"), std::string::npos) << text;
    }
  }
}

TEST_F(BindingWindow, ANestedExchangeReturnsOneAndAnExceptionNeverLeavesTheExchange) {
  auto* place = Add(new CPlace);
  BindingRunPage(frame, new BindingTwoFieldPage(*place, Props::Place::kName, Props::Place::kDescription),
          [&](CPropertySheetBase&, BindingTwoFieldPage& page) {
            // Starts at -1, so that a nested exchange which was never reached cannot be taken for
            // one that returned 0 or 1.
            int nested = -1;
            // Opening the sheet has already run the exchange, so the count starts again here.
            page.runs = 0;
            // The nested call runs inside DoExchange. It must be turned away before it gets there,
            // or it would call `extra` again and never end.
            page.extra = [&](BindingTwoFieldPage& p) { nested = p.ExchangeData(kExchangeSaveValidate); };
            EXPECT_EQ(page.ExchangeData(kExchangeLoad), 1);
            EXPECT_EQ(nested, 1);
            EXPECT_EQ(page.runs, 1) << "the nested exchange did nothing";

            MessageBoxRecorder boxes(IDOK);
            // The hook is a plain function pointer and its lambda can capture nothing, so the
            // counter has to be static. A static keeps its value between runs, which is why it is
            // set to zero separately.
            static int developerLines = 0;
            developerLines = 0;
            const DeveloperReportHook previous = SetDeveloperReportHook([](const char*) { ++developerLines; });
            page.extra = [](BindingTwoFieldPage&) { throw std::runtime_error("broken page"); };
            EXPECT_EQ(page.ExchangeData(kExchangeSaveValidate), 0);
            // Put back before the checks, so that nothing reported later goes to this counter.
            SetDeveloperReportHook(previous);
            // The mark of a running exchange must be cleared on the way out of an exception too.
            // If it stayed, each later exchange would be taken for a nested one and do nothing
            // while returning 1.
            EXPECT_FALSE(page.IsExchanging());
            EXPECT_EQ(boxes.boxes().size(), 1u) << "the user hears of it";
            EXPECT_EQ(developerLines, 1) << "and so does the developer";
            // Cleared first, as the function would throw again and the next exchange could not
            // succeed.
            page.extra = nullptr;
            EXPECT_EQ(page.ExchangeData(kExchangeSaveValidate), 1) << "the next exchange runs";
          });
}

// ---------------------------------------------------------------------------
// The record list

TEST_F(BindingWindow, ApplyDropsAnEmptyNewRecordAndInsertsAFilledOne) {
  auto* place = Add(new CPlace);
  doc->UpdateReferences();
  const int32_t before = SourcesInDocument();
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    ASSERT_EQ(page->WorkingList().GetCount(), 1) << "an empty list shows one new record";
    ASSERT_EQ(page->CreatedList().GetCount(), 1);
    // The blank record is dropped, not saved, and a new blank one takes its place, so the working
    // list still counts one while the place has no source.
    EXPECT_TRUE(page->Apply());
    EXPECT_EQ(page->WorkingList().GetCount(), 1) << "a fresh empty record to type into";
    EXPECT_EQ(SourceCountOf(*place), 0);
    // The fresh record is on the page at this moment and still does not count here: a created
    // record stays out of the document until it has content.
    EXPECT_EQ(SourcesInDocument(), before);

    BindingType(page->GetItem(2353), "Census 1851");
    EXPECT_TRUE(page->Apply());
    // Once applied, the filled record is no longer the page's own creation, so nothing is left
    // that closing the sheet would have to free.
    EXPECT_TRUE(page->CreatedList().IsEmpty());
    BindingPress(sheet, wxID_OK);
  });
  // Must hold before the next line, which casts the first source and then reads it.
  ASSERT_EQ(SourceCountOf(*place), 1);
  auto* made = static_cast<CSourceCitation*>(FirstSourceOf(*place));
  EXPECT_EQ(BindingTextOf(*made, kSourcePropTitle), "Census 1851");
  EXPECT_EQ(SourcesInDocument(), before + 1);
}

TEST_F(BindingWindow, NewRecordsOfACancelledSheetGoAndLeaveNoTrace) {
  auto* place = Add(new CPlace);
  CSourceCitation* kept = NewSource("Kept");
  SetSources(*place, {kept});
  doc->UpdateReferences();
  const int32_t before = SourcesInDocument();
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    // The button's event is sent to the page. The list already holds one source, so no blank
    // record was made on opening and this one is the only created record.
    wxCommandEvent press(wxEVT_BUTTON, CRecordListPage::kNewButton);
    page->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(page->CreatedList().GetCount(), 1);
    // With text in it the record is not blank, so it goes because of Cancel and not because empty
    // records are dropped.
    BindingType(page->GetItem(2353), "Never kept");
    BindingPress(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(SourcesInDocument(), before);
  EXPECT_EQ(FirstSourceOf(*place), kept);
  // The document's count alone would not show a stale reference, so the kept source is checked for
  // pointing back to this place and nothing else.
  EXPECT_EQ(kept->BackReferences().GetSingle(), place);
}

// The page frees its blank new record without looking through the document
// only while nothing outside the page has had it: one opened in a sheet of
// its own goes the long way, and either way nothing is left of it.
TEST_F(BindingWindow, ABlankNewRecordOpenedInASheetOfItsOwnGoesAndLeavesNoTrace) {
  auto* place = Add(new CPlace);
  CSourceCitation* kept = NewSource("Kept");
  doc->UpdateReferences();
  const int32_t before = SourcesInDocument();
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    // The place has no sources, so the page has made a blank record by itself. `kept` is cited by
    // nothing and only has to stay that way.
    ASSERT_EQ(page->CreatedList().GetCount(), 1);
    // A second queue inside the running sheet: it answers the record's own dialog, which opens
    // from EditCurrentRecord. It must be ready before that call, which waits for the dialog to
    // end.
    ModalDialogs dialogs;
    dialogs.Queue([](wxDialog& dialog) {
      PumpEvents(20);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    // False, because the record's sheet was cancelled.
    EXPECT_FALSE(page->EditCurrentRecord());
    // Each round drops the blank record and makes another. Several rounds show that they do not
    // pile up and that replacing a record works after the first one went the long way.
    for (int round = 0; round < 3; ++round) EXPECT_TRUE(page->Apply()) << round;
    EXPECT_EQ(page->CreatedList().GetCount(), 1) << "one fresh blank record to type into";
    EXPECT_EQ(SourceCountOf(*place), 0);
    EXPECT_EQ(SourcesInDocument(), before);
    BindingPress(sheet, wxID_OK);
  });
  EXPECT_EQ(SourceCountOf(*place), 0);
  EXPECT_EQ(SourcesInDocument(), before);
  EXPECT_TRUE(kept->BackReferences().IsEmpty());
}

TEST_F(BindingWindow, ASharedSourceEditedOnOneObjectIsCopiedForThatObjectOnly) {
  auto* first = Add(new CPlace);
  auto* second = Add(new CPlace);
  CSourceCitation* shared = NewSource("Shared register");
  SetSources(*first, {shared});
  SetSources(*second, {shared});
  doc->UpdateReferences();
  // The copying depends on the number of objects that cite the source, so the test makes sure of
  // the two before it relies on them.
  ASSERT_EQ(shared->BackReferences().GetCount(), 2);
  const int32_t before = SourcesInDocument();
  RunSheet(*first, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    // Already true before anything is typed: the copy is made when the records are loaded, so
    // typing never reaches the shared one.
    EXPECT_TRUE(page->RecordsWereCopied());
    BindingType(page->GetItem(2353), "Register, first place's copy");
    BindingPress(sheet, wxID_OK);
  });
  ASSERT_EQ(SourceCountOf(*first), 1);
  auto* copy = static_cast<CSourceCitation*>(FirstSourceOf(*first));
  EXPECT_NE(copy, shared);
  EXPECT_EQ(BindingTextOf(*copy, kSourcePropTitle), "Register, first place's copy");
  EXPECT_EQ(FirstSourceOf(*second), shared);
  EXPECT_EQ(BindingTextOf(*shared, kSourcePropTitle), "Shared register");
  // Exactly one source more: the copy for the first place. The shared one lives on for the second.
  EXPECT_EQ(SourcesInDocument(), before + 1);
}

TEST_F(BindingWindow, ASharedSourceLeftAsItWasStaysShared) {
  auto* first = Add(new CPlace);
  auto* second = Add(new CPlace);
  CSourceCitation* shared = NewSource("Shared register");
  SetSources(*first, {shared});
  SetSources(*second, {shared});
  doc->UpdateReferences();
  const int32_t before = SourcesInDocument();
  // OK without an edit. The first place must end with the original source and the document with no
  // more sources than before, so looking at a shared source does not split it.
  EXPECT_EQ(RunSheet(*first, [&](CPropertySheetBase& sheet) { BindingPress(sheet, wxID_OK); }), kSheetOk);
  EXPECT_EQ(FirstSourceOf(*first), shared);
  EXPECT_EQ(SourcesInDocument(), before);
}

TEST_F(BindingWindow, TheSourcesPageInEnglishAndHebrewAndTheReferencesPageListsReferrers) {
  auto* place = Add(new CPlace);
  place->SetPropertyTextMarked(Props::Place::kName, "York");
  CSourceCitation* a = NewSource("Parish register of St Mary");
  CSourceCitation* b = NewSource("Census 1851");
  SetSources(*place, {a, b});
  auto* other = Add(new CPlace);
  other->SetPropertyTextMarked(Props::Place::kName, "Leeds");
  doc->UpdateReferences();
  // The function does nothing, so the sheet is closed as cancelled. That it gives this answer
  // shows that a sheet for a source did open.
  EXPECT_EQ(RunSheet(*a, [](CPropertySheetBase&) {}), kSheetCancel) << "a source opens its own sheet";
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(50);
    EXPECT_EQ(page->WorkingList().GetCount(), 2);
    EXPECT_FALSE(SaveScreenshot(sheet, "property-binding-sources-page").empty());
    // The user moves to the second row: its citation shows below.
    BindingType(page->GetItem(2360), "Vicar");
    // Moving the grid's current row is what saves the fields of the row being left. Only then are
    // they filled from row 1, so a wrong order would put "Vicar" on the wrong record or lose it.
    page->GetGridWindow()->Grid().SetCurrent(1, 0);
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(2353))), "Census 1851");
    EXPECT_EQ(BindingTextOf(*a, kSourcePropOriginator), "Vicar") << "the row left was saved first";
    // A cell typed in the grid goes to its record.
    EXPECT_EQ(page->GetGridWindow()->Grid().SetCellText(1, 0, u"Census of 1851"), 1);
    // Read while the sheet is still open: a cell typed in the grid reaches its record without
    // waiting for OK.
    EXPECT_EQ(BindingTextOf(*b, kSourcePropTitle), "Census of 1851");
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(2353))), "Census of 1851") << "the fields follow";
  });
  // Declared outside the sheet's function, so the texts are in place when the sheet builds its
  // labels and stay there until it closes.
  testsupport::FakeLanguagePack pack;
  pack.texts = {{"1776|txtTitle", "\xD7\x9B\xD7\x95\xD7\xAA\xD7\xA8\xD7\xAA"},
                {"1776|txtMediaType", "\xD7\xA1\xD7\x95\xD7\x92 \xD7\x9E\xD7\x93\xD7\x99\xD7\x94"},
                {"1776|txtOriginator", "\xD7\x99\xD7\x95\xD7\xA6\xD7\xA8"},
                {"1776|txtReferenceNumber", "\xD7\x9E\xD7\xA1\xD7\xA4\xD7\xA8 \xD7\xA1\xD7\x99\xD7\x9E\xD7\x95\xD7\x9B\xD7\x99\xD7\x9F"},
                {"1776|txtWhereInSource", "\xD7\x9E\xD7\x99\xD7\xA7\xD7\x95\xD7\x9D \xD7\x91\xD7\x9E\xD7\xA7\xD7\x95\xD7\xA8"},
                {"1776|txtConfidenceLevel", "\xD7\xA8\xD7\x9E\xD7\xAA \xD7\x9E\xD7\x94\xD7\x99\xD7\x9E\xD7\xA0\xD7\x95\xD7\xAA"},
                {"1776|txtPublisher", "\xD7\x9E\xD7\x95\xD7\xA6\xD7\x99\xD7\x90 \xD7\x9C\xD7\x90\xD7\x95\xD7\xA8"},
                {"1776|txtPublicationDate", "\xD7\xAA\xD7\x90\xD7\xA8\xD7\x99\xD7\x9A \xD7\xA4\xD7\xA8\xD7\xA1\xD7\x95\xD7\x9D"},
                {"1776|txtPublicationPlace", "\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9D \xD7\xA4\xD7\xA8\xD7\xA1\xD7\x95\xD7\x9D"},
                {"1776|txtRepository", "\xD7\x9E\xD7\x90\xD7\x92\xD7\xA8"},
                {"1776|txtParentSource", "\xD7\x9E\xD7\xA7\xD7\x95\xD7\xA8 \xD7\x90\xD7\x91"},
                {"1776|txtQuotedText", "\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98 \xD7\x9E\xD7\xA6\xD7\x95\xD7\x98\xD7\x98"},
                {"1776|txtComment", "\xD7\x94\xD7\xA2\xD7\xA8\xD7\x94"}};
  // Set before the sheet is created, because a window's direction is taken when it is made.
  SetRightToLeftLayout(true);
  b->SetPropertyTextMarked(kSourcePropTitle, "\xD7\xA8\xD7\x99\xD7\xA9\xD7\x95\xD7\x9D \xD7\x94\xD7\x9C\xD7\x99\xD7\x93\xD7\x95\xD7\xAA");
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    page->SelectRecord(1);
    PumpEvents(50);
    EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
    // A label has no name to look for. Its id is the field's id on top of a common base, here for
    // field 2353.
    wxWindow* label = page->FindWindow(ToWxId(kSourceLabelBase + 2353));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel().utf8_string(), "\xD7\x9B\xD7\x95\xD7\xAA\xD7\xA8\xD7\xAA") << "the labels are the language's";
    EXPECT_FALSE(SaveScreenshot(sheet, "property-binding-sources-hebrew").empty());
  });
  SetRightToLeftLayout(false);

  // The source's References page names the place that cites it.
  CReferencesPage* references = nullptr;
  CPropertySheetBase sheet(frame);
  // Made for source `a`, which only the first place cites. The second place exists to show that it
  // is not listed.
  references = new CReferencesPage(nullptr, *a);
  sheet.AddPageTranslated(references);
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    PumpEvents(30);
    EXPECT_EQ(references->Referrers().GetSingle(), place);
    const std::string label = U16ToUtf8(GetWxWindowText(*references->GetItem(CReferencesPage::kLabelId)));
    EXPECT_NE(label.find("Source"), std::string::npos) << label;
    SaveScreenshot(dialog, "property-binding-references");
    // Nothing else closes this sheet, and DoModal below returns only after it.
    dialog.EndModal(wxID_CANCEL);
  });
  sheet.DoModal();
}


// ---------------------------------------------------------------------------
// The Sources page's pick controls and its grid's events, as a user works

void BindingClickAt(const wxPoint& screen, int button = wxMOUSE_BTN_LEFT) {
  // Uses the real pointer in screen coordinates, so what lies on top there gets the click. The
  // pump between moving and clicking lets the window see the pointer arrive first.
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  PumpEvents(20);
  sim.MouseClick(button);
  PumpEvents(60);
}

// The middle of a grid cell on the screen (left to right layout).
wxPoint BindingCellPoint(CGridWindow& window, int32_t row, int32_t position) {
  // Scrolling into view comes first, because it can change the scroll position that is read below.
  window.EnsureCellVisible(row, position);
  window.UpdateLayout();
  PumpEvents(20);
  CGrid& grid = window.Grid();
  // Starts left of the canvas by the amount scrolled and adds the visible columns before the
  // wanted one. With a scroll of 30 and widths of 100 and 60, the middle of position 1 is at -30 +
  // 100 + 30 = 100. Hidden columns take no room and are passed over.
  int32_t x = -grid.GetScrollX();
  for (int32_t p = 0; p < position; ++p)
    if (!grid.ColumnAtPosition(p)->IsHidden()) x += grid.ColumnAtPosition(p)->width;
  x += grid.ColumnAtPosition(position)->width / 2;
  // Rows lie below the header. With a header of 24 and rows of 20, row 1 has its middle at 24 + 20
  // + 10 = 54. Vertical scrolling is not taken off, so this suits a grid that shows its first row
  // at the top.
  const int32_t y = window.HeaderHeight() + row * window.RowHeight() + window.RowHeight() / 2;
  return window.Canvas()->ClientToScreen(wxPoint(x, y));
}

wxPoint BindingHeaderPoint(CGridWindow& window, int32_t position) {
  wxPoint cell = BindingCellPoint(window, 0, position);
  // From the middle of row 0, half a row up reaches the header's lower edge and half a header more
  // its middle. With 24 and 20 as heights: 34 - 10 - 12 = 12.
  cell.y -= window.RowHeight() / 2 + window.HeaderHeight() / 2;
  return cell;
}

void BindingTypeInto(CPickControl& picker, const char* text) {
  ASSERT_NE(picker.Edit(), nullptr);
  picker.Edit()->SetFocus();
  // All is selected so that the first key replaces what was there and the rest is added to it.
  picker.Edit()->SelectAll();
  PumpEvents(30);
  wxUIActionSimulator sim;
  // Real key presses, which go to whatever has the focus, so the control must have it by now. The
  // longer pump after them gives the picker time to react to the text.
  sim.Text(text);
  PumpEvents(120);
}

// The object a reference property names, whether kept alone or as a list
// of one.
IRuntimeObject* BindingReferenceOf(CZarqObject& object, int32_t id) {
  // The single object is tried first, then the list. Null means that neither holds anything.
  if (IRuntimeObject* single = object.GetPropertyObject(id)) return single;
  PtrArray list;
  object.GetPropertyList(id, list);
  return list.IsEmpty() ? nullptr : static_cast<IRuntimeObject*>(list.GetAt(0));
}

// Turns a property into the place where its column stands now, since positions follow the order on
// the screen. -1 means that the grid has no such column, and callers must check it.
int32_t BindingColumnPosition(CGrid& grid, int32_t id) {
  for (int32_t p = 0; p < grid.GetColumnCount(); ++p)
    if (grid.ColumnAtPosition(p)->id == id) return p;
  return -1;
}

TEST_F(BindingWindow, TheSourcesPagePicksTypedAndNewReferencesInTheSheetsOneStep) {
  auto* owner = Add(new CPlace);
  owner->SetPropertyTextMarked(Props::Place::kName, "Leeds");
  auto* york = Add(new CPlace);
  york->SetPropertyTextMarked(Props::Place::kName, "York");
  CSourceCitation* parent = NewSource("Parish registers");
  CSourceCitation* source = NewSource("Baptisms 1820");
  SetSources(*owner, {source});
  doc->UpdateReferences();
  PtrArray places;
  doc->CollectObjectsOfType(kTypePlace, places);
  // Counted with both places already added, so that the new one made by the picker is the only
  // thing that can change it.
  const int32_t placesBefore = places.GetCount();
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  // Collects anew at each call. The list gathered above would not show places made or removed
  // since.
  const auto placeCount = [&] {
    PtrArray now;
    doc->CollectObjectsOfType(kTypePlace, now);
    return now.GetCount();
  };

  // Cancel: a place typed as new leaves nothing behind.
  RunSheet(*owner, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(30);
    auto* repository = dynamic_cast<CPickControl*>(page->GetItem(2370));
    ASSERT_NE(repository, nullptr) << "the repository is picked, not only shown";
    // The name belongs to no place, so keeping it would mean making one. Cancel must prevent that,
    // or take the place away again.
    BindingTypeInto(*repository, "Record Office");
    BindingPress(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(placeCount(), placesBefore);
  EXPECT_EQ(history.GetStepCount(), steps);

  // OK: an exact name, a new name and a parent source, all in one step.
  const int answer = RunSheet(*owner, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(30);
    auto* where = dynamic_cast<CPickControl*>(page->GetItem(2366));
    auto* repository = dynamic_cast<CPickControl*>(page->GetItem(2370));
    auto* up = dynamic_cast<CPickControl*>(page->GetItem(2368));
    // All three are checked at once, as every one of them is used below.
    ASSERT_TRUE(where && repository && up);
    EXPECT_EQ(page->GetControlProperty(2366), static_cast<uint32_t>(kSourcePropPublicationPlace));
    // The picker for the parent looks among sources, not places, so the same kind of typing finds
    // a source there.
    EXPECT_EQ(up->GetReferencedKind(), kTypeSourceCitation);
    // Three ways to fill a reference: the name of an existing place, a name that no place has, and
    // the title of an existing source.
    BindingTypeInto(*where, "York");
    BindingTypeInto(*repository, "County Record Office");
    BindingTypeInto(*up, "Parish registers");
    SaveScreenshot(sheet, "property-binding-sources-pickers");
    BindingPress(sheet, wxID_OK);
  });
  EXPECT_EQ(answer, kSheetOk);
  EXPECT_EQ(BindingReferenceOf(*source, kSourcePropPublicationPlace), york) << "an exact name takes that place";
  auto* office = dynamic_cast<CZarqObject*>(BindingReferenceOf(*source, kSourcePropRepository));
  ASSERT_NE(office, nullptr) << "a new name makes a place";
  EXPECT_EQ(BindingTextOf(*office, Props::Place::kName), "County Record Office");
  EXPECT_EQ(BindingReferenceOf(*source, kSourcePropParent), parent);
  // "York" must not have made a second York, and the source's title must not have made a place.
  EXPECT_EQ(placeCount(), placesBefore + 1) << "exactly one new place";
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  PtrArray affected;
  // After this the new place is out of the document, so `office` is no longer looked at.
  history.Undo(nullptr, affected);
  EXPECT_EQ(BindingReferenceOf(*source, kSourcePropPublicationPlace), nullptr);
  EXPECT_EQ(placeCount(), placesBefore) << "the new place goes with the same step";
}

TEST_F(BindingWindow, TheRecordGridSortsChoosesOffersTheLinkAndOpensByThePropertysType) {
  auto* owner = Add(new CPlace);
  CSourceCitation* primary = NewSource("Will of J. Smith");
  CSourceCitation* unreliable = NewSource("Family story");
  // The levels' values: 10 unreliable, 11 questionable, 12 secondary, 13
  // primary.
  ASSERT_EQ(primary->SetPropertyEnumIndex(kSourcePropConfidenceLevel, 13), kPropOk);
  ASSERT_EQ(unreliable->SetPropertyEnumIndex(kSourcePropConfidenceLevel, 10), kPropOk);
  ASSERT_EQ(primary->SetPropertyTextMarked(kSourcePropUrl, "https://example.org/will"), kPropOk);
  // The primary source is put first, so the expected order, unreliable before primary, can come
  // about only by sorting.
  SetSources(*owner, {primary, unreliable});
  doc->UpdateReferences();
  RunSheet(*owner, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(50);
    CGridWindow& window = *page->GetGridWindow();
    CGrid& grid = window.Grid();
    const int32_t confidence = BindingColumnPosition(grid, kSourcePropConfidenceLevel);
    ASSERT_GE(confidence, 0);

    // A click on the header sorts by the levels' order, not their names
    // ("Primary" would come first by its text).
    // The grid's layout is kept between openings, its sort with it: an
    // earlier case in the same run may have left this column sorted up, and
    // a click on it would then turn the order round.
    grid.ClearSortMarks();
    // A loaded display may still be placing the sheet when the header's
    // point is taken, and a click that lands elsewhere sorts nothing: the
    // point is taken again and the click repeated until the grid shows a
    // sorted column (a click that did land is never repeated, so the order
    // is not turned round).
    for (int attempt = 0; attempt < 4 && grid.GetSortColumn() < 0; ++attempt) {
      // The point is worked out anew in each round, because the sheet may have moved since the
      // last one.
      BindingClickAt(BindingHeaderPoint(window, confidence));
      testsupport::PumpUntil([&] { return grid.GetSortColumn() >= 0; }, 10000);
    }
    ASSERT_GE(grid.GetSortColumn(), 0) << "no click on the header reached the grid";
    // The mark on the column can be there before the rows are in their new order, so the order is
    // waited for separately.
    testsupport::PumpUntil([&] { return grid.GetRowData(0) == reinterpret_cast<uintptr_t>(unreliable); }, 15000);
    // A row's data is the address of its record. Ascending by level, 10 comes before 13.
    EXPECT_EQ(grid.GetRowData(0), reinterpret_cast<uintptr_t>(unreliable));
    EXPECT_EQ(grid.GetRowData(1), reinterpret_cast<uintptr_t>(primary));

    // The cell's list holds the levels with the record's own chosen; a row
    // chosen is stored at once.
    grid.SetCurrent(0, confidence);
    PumpEvents(30);
    EXPECT_EQ(page->GetCurrentRecord(), unreliable) << "the row made current is the record shown";
    // Keys go to the window with the focus, and after the header click and the change of row that
    // has to be the grid's canvas for F2 to open the editor.
    window.Canvas()->SetFocus();
    PumpEvents(30);
    wxUIActionSimulator sim;
    sim.Char(WXK_F2);
    PumpEvents(80);
    auto* editor = dynamic_cast<CGridComboEditor*>(grid.GetEditor());
    ASSERT_NE(editor, nullptr);
    CComboBase& combo = *editor->Control();
    EXPECT_EQ(combo.GetCount(), 5) << "no level, then the four levels";
    ASSERT_GE(combo.GetCurSel(), 0);
    // Each entry carries its level as data, so the choice is checked by value and not by its text
    // or position.
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 10u);
    EXPECT_TRUE(combo.IsDropped());
    SaveScreenshot(sheet, "property-binding-sources-grid-list");
    // One entry down from 10 is 11, and Return takes it. The record is checked with the sheet
    // still open, so the value was not waiting for OK.
    sim.Char(WXK_DOWN);
    PumpEvents(30);
    sim.Char(WXK_RETURN);
    PumpEvents(60);
    EXPECT_EQ(unreliable->GetPropertyIndex(kSourcePropConfidenceLevel), 11) << "Questionable, stored";
    // An editor that stays open after Return would take the coming changes of row for itself, so
    // it is closed first.
    if (grid.GetEditor() && grid.GetEditor()->IsShown()) {
      sim.Char(WXK_ESCAPE);
      PumpEvents(30);
    }

    // The cell menu of a source offers its link, greyed without one.
    for (int32_t row : {0, 1}) {
      // Worked out from the row's record, not its number, so the check holds whatever order the
      // rows are in after the edit.
      const bool withLink = grid.GetRowData(row) == reinterpret_cast<uintptr_t>(primary);
      // A right click makes its row current first.
      grid.SetCurrent(row, 0);
      PumpEvents(20);
      // The menu is built but not shown, because a shown popup would wait for a choice. The
      // pointer owns it and frees it at the end of each round.
      std::unique_ptr<wxMenu> menu = window.BuildCellMenu(row, 0);
      ASSERT_NE(menu, nullptr);
      wxMenuItem* item = menu->FindItem(CRecordListPage::kCmdOpenSource);
      ASSERT_NE(item, nullptr) << "row " << row;
      const std::string label = item->GetItemLabelText().utf8_string();
      EXPECT_EQ(label.find("https://example.org/will") != std::string::npos, withLink) << label;
      EXPECT_EQ(item->IsEnabled(), withLink) << "a source without a link greys the item";
    }
    SaveScreenshot(sheet, "property-binding-sources-grid");
  });
}

// The arrows that step through positions: never one that leads nowhere.
TEST_F(BindingWindow, ScrollArrowsAreGreyedWhereTheyWouldLeadNowhere) {
  auto* up = new wxButton(frame, wxID_ANY, "Up");
  auto* down = new wxButton(frame, wxID_ANY, "Down");
  struct Case {
    int32_t position, count;
    bool up, down;
  };
  // Up needs a position above 0, down a position below count - 1. At 4 of 5 the last one is
  // reached, so only up is on. A position past the end, 7 of 5, still offers the way back up, and
  // 0 of 0 offers neither.
  const Case cases[] = {{0, 5, false, true}, {2, 5, true, true}, {4, 5, true, false},
                        {0, 1, false, false}, {0, 0, false, false}, {7, 5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.count));
    // Both start out the wrong way round, so a call that changed nothing would fail in every case.
    up->Enable(!c.up);
    down->Enable(!c.down);
    UpdateScrollArrows(up, down, c.position, c.count);
    EXPECT_EQ(up->IsEnabled(), c.up);
    EXPECT_EQ(down->IsEnabled(), c.down);
  }
  UpdateScrollArrows(nullptr, down, 1, 3);  // one arrow alone
  // The last case left this button greyed, so it is this call that turned it on: 1 is below 3 - 1.
  // The missing other arrow is simply passed over.
  EXPECT_TRUE(down->IsEnabled());
}

// ---------------------------------------------------------------------------
// The view's commands over the pick

struct BindingPickRecord {
  int calls = 0;
  int32_t typeCode = 0;
  int32_t excluded = 0;
  PtrArray answer;
};
BindingPickRecord* g_bindingPick = nullptr;

bool BindingFakePick(wxWindow*, CGlobal&, int32_t typeCode, const PtrArray& exclude, PtrArray& chosen) {
  ++g_bindingPick->calls;
  g_bindingPick->typeCode = typeCode;
  g_bindingPick->excluded = exclude.GetCount();
  chosen.Append(g_bindingPick->answer);
  // An empty answer returns false, like a dialog closed without a choice.
  return !chosen.IsEmpty();
}

TEST_F(BindingWindow, AddingSourcesAndContactsIsOneStepAndAReadOnlyDocumentRefusesBeforeAnyDialog) {
  BindingPickRecord pick;
  g_bindingPick = &pick;
  const PickObjectsFunc previous = SetPickObjectsFunc(&BindingFakePick);
  auto* place = Add(new CPlace);
  CSourceCitation* had = NewSource("Had");
  CSourceCitation* added = NewSource("Added");
  SetSources(*place, {had});
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  pick.answer.Add(added);

  doc->SetViewFlags(kViewReadOnly);
  EXPECT_FALSE(AddSourcesToObject(frame, *doc, nullptr, *place));
  // The count is what proves the order: a refusal after the dialog would give the same false.
  EXPECT_EQ(pick.calls, 0) << "refused before the pick";
  doc->SetViewFlags(0);

  EXPECT_TRUE(AddSourcesToObject(frame, *doc, nullptr, *place));
  EXPECT_EQ(pick.typeCode, kTypeSourceCitation);
  EXPECT_EQ(pick.excluded, 1) << "the sources it has are not offered";
  // The new source is added to the one the place had; the list is not replaced.
  EXPECT_EQ(SourceCountOf(*place), 2);
  EXPECT_EQ(history.GetStepCount(), steps + 1);

  CIndividual* first = doc->NewIndividual();
  Add(first);
  CIndividual* second = doc->NewIndividual();
  Add(second);
  auto* contact = Add(new CContact);
  // The same record is used for the second command, so the source has to go or it would be offered
  // as a contact.
  pick.answer.RemoveAll();
  pick.answer.Add(contact);
  PtrArray selection;
  selection.Add(first);
  selection.Add(place);  // not an individual: left alone
  selection.Add(second);
  // Both individuals get the very same contact object, not a copy each, and the place between them
  // does not stop the command.
  EXPECT_TRUE(AddContactsToSelection(frame, *doc, nullptr, selection));
  EXPECT_EQ(pick.typeCode, kTypeContact);
  for (CIndividual* person : {first, second}) {
    PtrArray contacts;
    person->GetPropertyList(Props::Individual::kContacts, contacts);
    EXPECT_EQ(contacts.GetSingle(), contact);
  }
  // One step for the sources and one for the contacts, however many individuals the selection
  // holds.
  EXPECT_EQ(history.GetStepCount(), steps + 2);
  PtrArray affected;
  history.Undo(nullptr, affected);
  PtrArray contacts;
  first->GetPropertyList(Props::Individual::kContacts, contacts);
  EXPECT_TRUE(contacts.IsEmpty()) << "one step for every individual";
  // The former function goes back before `pick` leaves scope, so that no later pick can reach a
  // record that is gone.
  SetPickObjectsFunc(previous);
  g_bindingPick = nullptr;
}

}  // namespace
