// Property pages bound to document objects, on real wx windows (under Xvfb
// when no display runs): the sheets of every kind the page factory knows,
// opened, edited as a user would and confirmed or cancelled; the binders'
// promises (display-only bindings, refusals and their messages, nested
// exchanges); the record list's new, empty and shared records.
#include "controls/PropertyBinding.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls/CatalogueWindows.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/PicturePages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/RecordListPage.h"
#include "controls/RecordPages.h"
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
#include "support/ModalDialogs.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

std::string BindingTextOf(CZarqObject& object, int32_t id) { return object.GetPropertyText(id).ToUtf8(); }

void BindingPress(wxDialog& dialog, int id) {
  wxCommandEvent press(wxEVT_BUTTON, id);
  press.SetEventObject(dialog.FindWindow(id));
  dialog.GetEventHandler()->ProcessEvent(press);
}

// Types into a text control as the keyboard would leave it.
void BindingType(wxWindow* control, const std::string& text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(control);
  ASSERT_NE(edit, nullptr);
  edit->SetFocus();
  edit->SetValue(wxString::FromUTF8(text));
}

// Settings of their own: the pages keep their grids' layouts there.
class BindingWindow : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    if (IsSkipped()) return;
    InstallDocumentModel();
    previousWindows = SetCatalogueWindows(&GetGridCatalogueWindows());
    // The program's cell editors (another test may have taken them away).
    SetGridEditorMaker(&MakeGridEditorWindow);
    frame = new wxFrame(nullptr, wxID_ANY, "Bindings", wxDefaultPosition, wxSize(400, 300));
    frame->Show();
    doc = std::make_unique<CGlobal>();
  }
  void TearDown() override {
    doc.reset();
    if (frame) frame->Destroy();
    PumpEvents(10);
    SetRightToLeftLayout(false);
    SetCatalogueWindows(previousWindows);
    SettingsWindowTest::TearDown();
  }
  template <class T>
  T* Add(T* object) {
    doc->AddToLists(object);
    object->TakeSnapshot();
    return object;
  }
  CSourceCitation* NewSource(const char* title) {
    auto* source = Add(new CSourceCitation);
    source->SetPropertyTextMarked(kSourcePropTitle, title);
    source->TakeSnapshot();
    return source;
  }
  static void SetSources(CZarqObject& object, std::initializer_list<CSourceCitation*> sources) {
    PtrArray list;
    for (CSourceCitation* source : sources) list.Add(source);
    ASSERT_EQ(object.SetPropertyList(kPropSources, list), kPropOk);
    object.TakeSnapshot();
  }
  // The object's sources as they stand (the first, or null, and the count).
  static IRuntimeObject* FirstSourceOf(CZarqObject& object, int32_t* count = nullptr) {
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
  // Opens the object's sheet and runs `body` inside its modal run; a sheet
  // the body leaves open is cancelled. The sheet's answer.
  int RunSheet(CZarqObject& object, std::function<void(CPropertySheetBase&)> body) {
    ModalDialogs dialogs;
    dialogs.Queue([&](wxDialog& dialog) {
      auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      PumpEvents(30);
      body(*sheet);
      PumpEvents(20);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    return object.ShowProperties(0, frame, nullptr);
  }
  template <class Page>
  static Page* FindPage(CPropertySheetBase& sheet) {
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet.GetPage(i))) return page;
    return nullptr;
  }
  int32_t SourcesInDocument() {
    PtrArray all;
    doc->CollectObjectsOfType(kTypeSourceCitation, all);
    return all.GetCount();
  }

  wxFrame* frame = nullptr;
  std::unique_ptr<CGlobal> doc;
  ICatalogueWindows* previousWindows = nullptr;
};

// ---------------------------------------------------------------------------
// The factory's table: every kind with pages

TEST_F(BindingWindow, EveryKindOfTheFactoryEditsOnOkAsOneStepAndCancelLeavesAll) {
  ASSERT_FALSE(PropertyPageRows().empty());
  for (const PropertyPageRow& row : PropertyPageRows()) {
    SCOPED_TRACE("kind " + std::to_string(row.typeCode));
    auto* object = dynamic_cast<CZarqObject*>(CreateObjectByType(row.typeCode));
    ASSERT_NE(object, nullptr);
    Add(object);
    CSourceCitation* source = NewSource("Parish register");
    SetSources(*object, {source});
    doc->UpdateReferences();
    UndoHistory& history = doc->History();
    const int32_t steps = history.GetStepCount();

    // Cancel: every page edited, nothing stays.
    const int cancelled = RunSheet(*object, [&](CPropertySheetBase& sheet) {
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        if (auto* list = dynamic_cast<CRecordListPage*>(sheet.GetPage(i)); list && list->GetItem(2353))
          BindingType(list->GetItem(2353), "Cancelled title");
        if (auto* general = dynamic_cast<CPictureGeneralPage*>(sheet.GetPage(i)))
          BindingType(general->GetItem(PictureFieldIds::kName), "Cancelled name");
      }
      BindingPress(sheet, wxID_CANCEL);
    });
    EXPECT_EQ(cancelled, kSheetCancel);
    EXPECT_EQ(BindingTextOf(*source, kSourcePropTitle), "Parish register");
    EXPECT_EQ(history.GetStepCount(), steps);
    EXPECT_EQ(FirstSourceOf(*object), source);

    // OK: each page's change is in the model, as one undo step.
    int edited = 0;
    const int confirmed = RunSheet(*object, [&](CPropertySheetBase& sheet) {
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        PumpEvents(10);
        if (auto* general = dynamic_cast<CPictureGeneralPage*>(sheet.GetPage(i))) {
          BindingType(general->GetItem(PictureFieldIds::kName), "Wedding, 1921");
          ++edited;
        }
        if (auto* list = dynamic_cast<CRecordListPage*>(sheet.GetPage(i)); list && list->GetItem(2353)) {
          BindingType(list->GetItem(2353), "Baptisms 1820-1840");
          ++edited;
          if (row.typeCode == kTypePlace) SaveScreenshot(sheet, "property-binding-sources-english");
        }
      }
      BindingPress(sheet, wxID_OK);
    });
    EXPECT_EQ(confirmed, kSheetOk);
    EXPECT_GE(edited, 1) << "every kind of the table has an editing page";
    EXPECT_EQ(BindingTextOf(*source, kSourcePropTitle), "Baptisms 1820-1840");
    if (row.typeCode == kTypePicture) {
      EXPECT_EQ(BindingTextOf(*object, kPicturePropName), "Wedding, 1921");
    }
    EXPECT_EQ(history.GetStepCount(), steps + 1);
    PtrArray affected;
    history.Undo(nullptr, affected);
    EXPECT_EQ(BindingTextOf(*source, kSourcePropTitle), "Parish register") << "one step undoes it all";
    if (row.typeCode == kTypePicture) {
      EXPECT_EQ(BindingTextOf(*object, kPicturePropName), "");
    }
    history.Redo(nullptr, affected);
  }
}

// ---------------------------------------------------------------------------
// The binders and the page's exchange

// A page over two text controls: one shows the name only, one edits the
// description; the test decides what the exchange does besides.
class BindingTwoFieldPage final : public CObjectPropertyPage {
 public:
  static constexpr int32_t kShown = 2400;
  static constexpr int32_t kEdited = 2401;
  BindingTwoFieldPage(CZarqObject& object, int32_t shownId, int32_t editedId)
      : CObjectPropertyPage(nullptr, object, 9001), m_shownId(shownId), m_editedId(editedId) {}
  std::function<void(BindingTwoFieldPage&)> extra;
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
  void DoExchange(ExchangeContext&) override {
    ++runs;
    ExchangeControl(kShown, m_shownId, -1);
    ExchangeControl(kEdited, m_editedId, 0);
    if (extra) extra(*this);
  }

 private:
  int32_t m_shownId, m_editedId;
};

int BindingRunPage(wxWindow* parent, BindingTwoFieldPage* page, std::function<void(CPropertySheetBase&, BindingTwoFieldPage&)> body) {
  CPropertySheetBase sheet(parent);
  sheet.AddPageTranslated(page);
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    PumpEvents(20);
    body(sheet, *page);
    PumpEvents(20);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return sheet.DoModal();
}

TEST_F(BindingWindow, LoadingRecordsEachControlsPropertyAndADisplayOnlyBindingIsNeverWritten) {
  auto* place = Add(new CPlace);
  place->SetPropertyTextMarked(Props::Place::kName, "Leeds");
  BindingRunPage(frame, new BindingTwoFieldPage(*place, Props::Place::kName, Props::Place::kDescription),
          [&](CPropertySheetBase&, BindingTwoFieldPage& page) {
            EXPECT_EQ(page.GetControlProperty(BindingTwoFieldPage::kShown), static_cast<uint32_t>(Props::Place::kName));
            EXPECT_EQ(page.GetControlProperty(BindingTwoFieldPage::kEdited),
                      static_cast<uint32_t>(Props::Place::kDescription));
            EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page.GetItem(BindingTwoFieldPage::kShown))), "Leeds");
            BindingType(page.GetItem(BindingTwoFieldPage::kShown), "Typed over");
            BindingType(page.GetItem(BindingTwoFieldPage::kEdited), "A market town");
            for (uint32_t mode : {kExchangeSaveValidate, kExchangeSaveSilent, kExchangeSaveQuiet})
              EXPECT_EQ(page.ExchangeData(mode), 1);
          });
  EXPECT_EQ(BindingTextOf(*place, Props::Place::kName), "Leeds");
  EXPECT_EQ(BindingTextOf(*place, Props::Place::kDescription), "A market town");
}

TEST_F(BindingWindow, ARefusedValueKeepsThePageOpenOnItsControlWithOneMessage) {
  auto* place = Add(new CPlace);
  place->SetIdText("place1");
  MessageBoxRecorder boxes(IDOK);
  bool stillOpen = false;
  wxWindow* focused = nullptr;
  wxWindow* control = nullptr;
  // The ID refuses a blank and reports it itself.
  const int answer = BindingRunPage(frame, new BindingTwoFieldPage(*place, Props::Place::kName, kPropId),
                             [&](CPropertySheetBase& sheet, BindingTwoFieldPage& page) {
                               control = page.GetItem(BindingTwoFieldPage::kEdited);
                               BindingType(control, "bad id!");
                               BindingPress(sheet, wxID_OK);
                               PumpEvents(30);
                               stillOpen = sheet.IsModal();
                               focused = wxWindow::FindFocus();
                             });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.LastText().find("internal error"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(focused, control);
  EXPECT_EQ(std::string(place->GetId()), "place1");
}

// An object whose one property refuses what it is given: unreported, or
// reported by itself.
class BindingRefusingPlace final : public CZarqObject {
 public:
  int32_t GetTypeCode() const override { return kTypePlace; }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override {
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
  const Case cases[] = {
      {kPropWrongType, kExchangeSaveValidate, 1},
      {kPropNotFound, kExchangeSaveValidate, 0},  // bit 0x8000000: told already
      {kPropWrongType, kExchangeSaveSilent, 0},
      {kPropWrongType, kExchangeSaveQuiet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.refusal) + " in mode " + std::to_string(c.mode));
    BindingRefusingPlace place;
    place.refusal = c.refusal;
    MessageBoxRecorder boxes(IDOK);
    BindingRunPage(frame, new BindingTwoFieldPage(place, 7, 50), [&](CPropertySheetBase&, BindingTwoFieldPage& page) {
      BindingType(page.GetItem(BindingTwoFieldPage::kEdited), "anything");
      EXPECT_EQ(page.ExchangeData(c.mode), 0);
      EXPECT_FALSE(page.IsExchanging());
    });
    ASSERT_EQ(boxes.boxes().size(), c.boxes);
    if (c.boxes) {
      const std::string text = boxes.LastText();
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
            int nested = -1;
            page.runs = 0;
            page.extra = [&](BindingTwoFieldPage& p) { nested = p.ExchangeData(kExchangeSaveValidate); };
            EXPECT_EQ(page.ExchangeData(kExchangeLoad), 1);
            EXPECT_EQ(nested, 1);
            EXPECT_EQ(page.runs, 1) << "the nested exchange did nothing";

            MessageBoxRecorder boxes(IDOK);
            static int developerLines = 0;
            developerLines = 0;
            const DeveloperReportHook previous = SetDeveloperReportHook([](const char*) { ++developerLines; });
            page.extra = [](BindingTwoFieldPage&) { throw std::runtime_error("broken page"); };
            EXPECT_EQ(page.ExchangeData(kExchangeSaveValidate), 0);
            SetDeveloperReportHook(previous);
            EXPECT_FALSE(page.IsExchanging());
            EXPECT_EQ(boxes.boxes().size(), 1u) << "the user hears of it";
            EXPECT_EQ(developerLines, 1) << "and so does the developer";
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
    EXPECT_TRUE(page->Apply());
    EXPECT_EQ(page->WorkingList().GetCount(), 1) << "a fresh empty record to type into";
    EXPECT_EQ(SourceCountOf(*place), 0);
    EXPECT_EQ(SourcesInDocument(), before);

    BindingType(page->GetItem(2353), "Census 1851");
    EXPECT_TRUE(page->Apply());
    EXPECT_TRUE(page->CreatedList().IsEmpty());
    BindingPress(sheet, wxID_OK);
  });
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
    wxCommandEvent press(wxEVT_BUTTON, CRecordListPage::kNewButton);
    page->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(page->CreatedList().GetCount(), 1);
    BindingType(page->GetItem(2353), "Never kept");
    BindingPress(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(SourcesInDocument(), before);
  EXPECT_EQ(FirstSourceOf(*place), kept);
  EXPECT_EQ(kept->BackReferences().GetSingle(), place);
}

TEST_F(BindingWindow, ASharedSourceEditedOnOneObjectIsCopiedForThatObjectOnly) {
  auto* first = Add(new CPlace);
  auto* second = Add(new CPlace);
  CSourceCitation* shared = NewSource("Shared register");
  SetSources(*first, {shared});
  SetSources(*second, {shared});
  doc->UpdateReferences();
  ASSERT_EQ(shared->BackReferences().GetCount(), 2);
  const int32_t before = SourcesInDocument();
  RunSheet(*first, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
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
  EXPECT_EQ(a->ShowProperties(0, frame, nullptr), 0) << "a kind without a row has no sheet yet";
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(50);
    EXPECT_EQ(page->WorkingList().GetCount(), 2);
    EXPECT_FALSE(SaveScreenshot(sheet, "property-binding-sources-page").empty());
    // The user moves to the second row: its citation shows below.
    BindingType(page->GetItem(2360), "Vicar");
    page->GetGridWindow()->Grid().SetCurrent(1, 0);
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(2353))), "Census 1851");
    EXPECT_EQ(BindingTextOf(*a, kSourcePropOriginator), "Vicar") << "the row left was saved first";
    // A cell typed in the grid goes to its record.
    EXPECT_EQ(page->GetGridWindow()->Grid().SetCellText(1, 0, u"Census of 1851"), 1);
    EXPECT_EQ(BindingTextOf(*b, kSourcePropTitle), "Census of 1851");
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(2353))), "Census of 1851") << "the fields follow";
  });
  SetRightToLeftLayout(true);
  b->SetPropertyTextMarked(kSourcePropTitle, "\xD7\xA8\xD7\x99\xD7\xA9\xD7\x95\xD7\x9D \xD7\x94\xD7\x9C\xD7\x99\xD7\x93\xD7\x95\xD7\xAA");
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcesPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    page->SelectRecord(1);
    PumpEvents(50);
    EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
    EXPECT_FALSE(SaveScreenshot(sheet, "property-binding-sources-hebrew").empty());
  });
  SetRightToLeftLayout(false);

  // The source's References page names the place that cites it.
  CReferencesPage* references = nullptr;
  CPropertySheetBase sheet(frame);
  references = new CReferencesPage(nullptr, *a);
  sheet.AddPageTranslated(references);
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    PumpEvents(30);
    EXPECT_EQ(references->Referrers().GetSingle(), place);
    const std::string label = U16ToUtf8(GetWxWindowText(*references->GetItem(CReferencesPage::kLabelId)));
    EXPECT_NE(label.find("Source"), std::string::npos) << label;
    SaveScreenshot(dialog, "property-binding-references");
    dialog.EndModal(wxID_CANCEL);
  });
  sheet.DoModal();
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
  EXPECT_EQ(pick.calls, 0) << "refused before the pick";
  doc->SetViewFlags(0);

  EXPECT_TRUE(AddSourcesToObject(frame, *doc, nullptr, *place));
  EXPECT_EQ(pick.typeCode, kTypeSourceCitation);
  EXPECT_EQ(pick.excluded, 1) << "the sources it has are not offered";
  EXPECT_EQ(SourceCountOf(*place), 2);
  EXPECT_EQ(history.GetStepCount(), steps + 1);

  CIndividual* first = doc->NewIndividual();
  Add(first);
  CIndividual* second = doc->NewIndividual();
  Add(second);
  auto* contact = Add(new CContact);
  pick.answer.RemoveAll();
  pick.answer.Add(contact);
  PtrArray selection;
  selection.Add(first);
  selection.Add(place);  // not an individual: left alone
  selection.Add(second);
  EXPECT_TRUE(AddContactsToSelection(frame, *doc, nullptr, selection));
  EXPECT_EQ(pick.typeCode, kTypeContact);
  for (CIndividual* person : {first, second}) {
    PtrArray contacts;
    person->GetPropertyList(Props::Individual::kContacts, contacts);
    EXPECT_EQ(contacts.GetSingle(), contact);
  }
  EXPECT_EQ(history.GetStepCount(), steps + 2);
  PtrArray affected;
  history.Undo(nullptr, affected);
  PtrArray contacts;
  first->GetPropertyList(Props::Individual::kContacts, contacts);
  EXPECT_TRUE(contacts.IsEmpty()) << "one step for every individual";
  SetPickObjectsFunc(previous);
  g_bindingPick = nullptr;
}

}  // namespace
