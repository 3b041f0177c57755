// The individual's property sheet on real windows: the pages the factory
// adds and their order, each page's fields edited as a user would and
// confirmed (one undo step) or cancelled (nothing changed), and the
// controls that act at once: gender, the Zarqgram causes, the deceased box,
// the name lines and formats, the pasted name, the hyperlink.
#include "controls/IndividualPages.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CatalogueWindows.h"
#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/IndividualRecordPages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/RecordListPage.h"
#include "controls/UrlControl.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/Clipboard.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"
#include "tests/controls/PropertySheetTest.h"

namespace {

namespace P = Props::Individual;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Converts to UTF-8, so the tests can compare a stored property with plain narrow literals. A
// property that was not set is expected to read as "".
std::string IndTextOf(CZarqObject& object, int32_t id) { return object.GetPropertyText(id).ToUtf8(); }

// A clipboard that holds what the test puts on it.
class IndTestClipboard final : public IClipboard {
 public:
  // Reports success but keeps nothing, so a later GetData still comes back empty. These tests read
  // the clipboard through its text alone.
  int32_t SetData(const char*, const void*, size_t, bool) override { return 0; }
  // Empties the caller's buffer before returning 30, the same code GetText gives when it has no
  // text, so no bytes from an earlier call remain in it.
  int32_t GetData(const char*, std::vector<uint8_t>& out) override {
    out.clear();
    return 30;
  }
  bool HasData(const char*) override { return false; }
  int32_t SetText(std::u16string_view t) override {
    text = t;
    return 0;
  }
  // Copies the text out even when it is empty, and the return value tells the two cases apart: 0
  // with text, 30 without. HasText rests on the same test, so the two agree.
  int32_t GetText(std::u16string& out) override {
    out = text;
    return text.empty() ? 30 : 0;
  }
  bool HasText() override { return !text.empty(); }
  std::u16string text;
};

// Gives each test one fresh individual, already added to the document, and holds the two hooks the
// pages use: the clipboard and the option for the Zarqgram page. Whatever a test does to these
// hooks, RestoreHooks puts back the values saved by InstallHooks.
class IndividualPagesWindow : public sheettest::SheetWindowTest {
 protected:
  IndividualPagesWindow() : SheetWindowTest("Individual sheet") {}
  // Both setters return the value they replace, which is what RestoreHooks needs later. The option
  // starts as nullptr, so a test that wants the Zarqgram page has to set it before it opens the
  // sheet.
  void InstallHooks() override {
    previousClipboard = SetClipboard(&clipboard);
    previousOption = SetZarqgramPageOption(nullptr);
  }
  void SetUp() override {
    SheetWindowTest::SetUp();
    // A skip in the base SetUp ends that function and not this one, so without this test the lines
    // below would go on to use the document.
    if (IsSkipped()) return;
    person = doc->NewIndividual();
    Add(person);
  }
  void RestoreHooks() override {
    // The clipboard is a member of the fixture, so the registered pointer has to be replaced
    // before the fixture is destroyed.
    SetClipboard(previousClipboard);
    SetZarqgramPageOption(previousOption);
  }
  // Uses EXPECT because the ASSERT macros of gtest return without a value and do not compile in a
  // function that returns a pointer. A missing page is therefore recorded as a failure here while
  // null still goes back to the caller.
  template <class Page>
  static Page* Show(CPropertySheetBase& sheet) {
    Page* page = sheettest::ShowPage<Page>(sheet, 10);
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Takes the snapshot after the last part is set, so all three names belong to the state the
  // sheet starts from. An empty middle name is passed as "" and also replaces whatever was there.
  void Name(const char* first, const char* middle, const char* last) {
    person->SetNamePart(kNameItemFirst, first);
    person->SetNamePart(kNameItemMiddle, middle);
    person->SetNamePart(kNameItemLast, last);
    person->TakeSnapshot();
  }

  // A raw pointer that the fixture does not delete. Tests may point it at another individual, as
  // the page edit test does for each page, and Name then works on that one.
  CIndividual* person = nullptr;
  IClipboard* previousClipboard = nullptr;
  ZarqgramPageOption previousOption = nullptr;
  IndTestClipboard clipboard;
};

bool ZarqgramOn() { return true; }

// ---------------------------------------------------------------------------

TEST_F(IndividualPagesWindow, ThePagesComeInTheirOrderWithTheZarqgramPageOnlyWithItsOption) {
  // Runs the sheet twice on the same individual, so the second pass also shows that closing the
  // first sheet left nothing behind that disturbs the next.
  for (bool option : {false, true}) {
    SCOPED_TRACE(option ? "with the option" : "without");
    SetZarqgramPageOption(option ? &ZarqgramOn : nullptr);
    std::vector<uint32_t> templates;
    RunSheet(*person, [&](CPropertySheetBase& sheet) {
      // The ids are copied out while the sheet is open, since the pages are gone by the time the
      // lists are compared below.
      for (int i = 0; i < sheet.GetPageCount(); ++i) templates.push_back(sheet.GetPage(i)->GetTemplateId());
      EXPECT_NE(person->GetChildOfType(kTypeDuplicateList), nullptr) << "the open sheet keeps the list";
    });
    // These are template ids in tab order. With the option on, 1785 goes in front of 150 and every
    // other page moves back by one place.
    std::vector<uint32_t> expected = {150, 106, 151, 1755, 1756, 1779, 1746, 1776, 1759, 152, 153};
    if (option) expected.insert(expected.begin(), 1785);
    // The pictures page comes from the record pages' hook; the rest are fixed.
    std::vector<uint32_t> known;
    // Keeps the sheet's own order while dropping unexpected ids, so the comparison below checks
    // order and presence together. A stray page 999 would pass that comparison, 11 ids against 11,
    // and then fail the size check, 12 against 11.
    for (uint32_t t : templates)
      if (std::find(expected.begin(), expected.end(), t) != expected.end()) known.push_back(t);
    // Template 1746 is the one page allowed to be absent. When the sheet does not have it, it must
    // leave the expected list too, or the comparison would fail for a page that its hook did not
    // add.
    if (std::find(templates.begin(), templates.end(), 1746u) == templates.end())
      expected.erase(std::find(expected.begin(), expected.end(), 1746u));
    EXPECT_EQ(known, expected);
    EXPECT_EQ(templates.size(), known.size()) << "no page of another kind";
    EXPECT_EQ(person->GetChildOfType(kTypeDuplicateList), nullptr) << "the list goes with the General page";
  }
}

// How each page is edited and what the model then holds.
struct IndPageEdit {
  // The text for SCOPED_TRACE, so a failure inside the shared loop names the page it came from.
  const char* what;
  // Runs twice for each page, once before Cancel and once before OK. It must therefore leave the
  // sheet open and give the same result when repeated on an individual that is back in its first
  // state.
  std::function<void(CPropertySheetBase&)> edit;
  // Checked after OK and again after Redo, so it should look only at the individual and not at any
  // window.
  std::function<void(CIndividual&)> expectEdited;
  // Checked after Cancel and again after Undo, which have to lead to the same state.
  std::function<void(CIndividual&)> expectOriginal;
};

// Drives every row of the table through the same course: edit and cancel, edit and confirm, undo,
// redo. To cover another page, add a row with its edit and its two checks; the loop needs no
// change.
TEST_F(IndividualPagesWindow, EachPageEditsOnOkAsOneStepAndCancelLeavesTheIndividualAsItWas) {
  SetZarqgramPageOption(&ZarqgramOn);
  Name("Ann", "", "Lee");
  const IndPageEdit edits[] = {
      {"general",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<CIndividualGeneralPage>(sheet);
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kFirst), "Anna");
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kMiddle), "Maria");
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kNick), "Annie");
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kBirthDate), "3 Mar 1901");
         sheettest::Leave(page->FindWindow(CIndividualGeneralPage::kBirthDate));
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kOccupation), "Weaver");
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kEmail), "anna@example.org");
         sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kComment), "Kept the farm");
         // Button 1501 is the one for kGenderFemale, as the table in the gender test shows. The
         // individual starts as kGenderUnknown, so the click is a real change.
         sheettest::ClickBox(*page, 1501);
       },
       [](CIndividual& p) {
         EXPECT_EQ(p.GetNamePart(kNameItemFirst), "Anna");
         EXPECT_EQ(p.GetNamePart(kNameItemMiddle), "Maria");
         EXPECT_EQ(IndTextOf(p, P::kNameNick), "Annie");
         EXPECT_EQ(IndTextOf(p, P::kBirthDate), "3 Mar 1901");
         EXPECT_EQ(IndTextOf(p, P::kOccupation), "Weaver");
         EXPECT_EQ(IndTextOf(p, P::kContactEmail), "anna@example.org");
         EXPECT_EQ(IndTextOf(p, P::kComment), "Kept the farm");
         EXPECT_EQ(p.GetGender(), kGenderFemale);
         // The full name is not typed on this page visit. Finding "Anna" in it shows that it was
         // made again from the changed name parts.
         EXPECT_NE(p.GetFullName().find("Anna"), std::string::npos) << p.GetFullName();
       },
       [](CIndividual& p) {
         EXPECT_EQ(p.GetNamePart(kNameItemFirst), "Ann");
         EXPECT_EQ(p.GetNamePart(kNameItemMiddle), "");
         EXPECT_EQ(IndTextOf(p, P::kBirthDate), "");
         EXPECT_EQ(IndTextOf(p, P::kContactEmail), "");
         EXPECT_EQ(p.GetGender(), kGenderUnknown);
         // Searching for "Anna" tells the two states apart: a name made from "Ann" and "Lee" does
         // not contain it, while the edited one does.
         EXPECT_EQ(p.GetFullName().find("Anna"), std::string::npos) << p.GetFullName();
       }},
      {"zarqgram",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<CZarqgramPage>(sheet);
         sheettest::TypeKeys(page->FindWindow(CZarqgramPage::kIllnesses), "Asthma");
         sheettest::TypeKeys(page->FindWindow(CZarqgramPage::kIncome), "1200");
         sheettest::ClickBox(*page, CZarqgramPage::kDeceased);
       },
       [](CIndividual& p) {
         EXPECT_EQ(IndTextOf(p, P::kIllnesses), "Asthma");
         EXPECT_EQ(IndTextOf(p, P::kIncome), "1200");
         EXPECT_TRUE(p.IsDeceased());
       },
       [](CIndividual& p) {
         EXPECT_EQ(IndTextOf(p, P::kIllnesses), "");
         EXPECT_FALSE(p.IsDeceased());
       }},
      {"birth",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<CIndividualBirthPage>(sheet);
         sheettest::TypeKeys(page->FindWindow(1017), "Dr Moss");
         sheettest::TypeKeys(page->FindWindow(1002), "Tom Reid");
         sheettest::TypeKeys(page->FindWindow(2331), "Born at home");
       },
       [](CIndividual& p) {
         EXPECT_EQ(IndTextOf(p, P::kBirthDoctor), "Dr Moss");
         EXPECT_EQ(IndTextOf(p, P::kBirthBaptismGodfather), "Tom Reid");
         EXPECT_EQ(IndTextOf(p, P::kBirthComment), "Born at home");
       },
       [](CIndividual& p) {
         EXPECT_EQ(IndTextOf(p, P::kBirthDoctor), "");
         EXPECT_EQ(IndTextOf(p, P::kBirthComment), "");
       }},
      {"death",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<CIndividualDeathPage>(sheet);
         sheettest::ClickBox(*page, CIndividualDeathPage::kDeceased);
         sheettest::TypeKeys(page->FindWindow(1013), "Fever");
         sheettest::TypeKeys(page->FindWindow(1014), "Hart & Sons");
       },
       [](CIndividual& p) {
         EXPECT_TRUE(p.IsDeceased());
         EXPECT_EQ(IndTextOf(p, P::kDeathCauseDescription), "Fever");
         EXPECT_EQ(IndTextOf(p, P::kDeathFuneralsAgency), "Hart & Sons");
       },
       [](CIndividual& p) {
         EXPECT_FALSE(p.IsDeceased());
         EXPECT_EQ(IndTextOf(p, P::kDeathCauseDescription), "");
       }},
      {"education",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<CEducationListPage>(sheet);
         sheettest::Press(*page, CRecordListPage::kNewButton);
         // Lets the events queued by the New button run first, because the fields typed into next
         // belong to the record that the button creates.
         PumpEvents(5);
         sheettest::TypeKeys(page->FindWindow(1050), "Botany");
         sheettest::TypeKeys(page->FindWindow(2479), "Kew College");
       },
       [](CIndividual& p) {
         // List 1 holds the education records and list 0 the occupation records. The ASSERT that
         // follows leaves only this lambda, so it protects the access to the first record but does
         // not end the loop over the pages.
         const PtrArray* records = p.GetRecords(1);
         ASSERT_TRUE(records && records->GetCount() == 1);
         auto* record = static_cast<CZarqObject*>(records->GetAt(0));
         EXPECT_EQ(IndTextOf(*record, Props::Education::kProgram), "Botany");
         EXPECT_EQ(IndTextOf(*record, Props::Education::kInstitution), "Kew College");
       },
       [](CIndividual& p) {
         // No list and an empty list both count as no records, so the check does not depend on
         // whether Cancel or Undo leaves an emptied list behind.
         const PtrArray* records = p.GetRecords(1);
         EXPECT_TRUE(!records || records->IsEmpty());
       }},
      {"occupation",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<COccupationListPage>(sheet);
         sheettest::Press(*page, CRecordListPage::kNewButton);
         PumpEvents(5);
         sheettest::TypeKeys(page->FindWindow(2376), "Miller");
         sheettest::TypeKeys(page->FindWindow(2377), "Ness Mill");
       },
       [](CIndividual& p) {
         const PtrArray* records = p.GetRecords(0);
         ASSERT_TRUE(records && records->GetCount() == 1);
         auto* record = static_cast<CZarqObject*>(records->GetAt(0));
         EXPECT_EQ(IndTextOf(*record, Props::Occupation::kTitle), "Miller");
         EXPECT_EQ(IndTextOf(*record, Props::Occupation::kCompany), "Ness Mill");
       },
       [](CIndividual& p) {
         const PtrArray* records = p.GetRecords(0);
         EXPECT_TRUE(!records || records->IsEmpty());
       }},
      {"hyperlink",
       [](CPropertySheetBase& sheet) {
         auto* page = Show<CIndividualHyperlinkPage>(sheet);
         sheettest::TypeKeys(page->FindWindow(CIndividualHyperlinkPage::kHyperlink), "https://example.org/lee");
       },
       [](CIndividual& p) { EXPECT_EQ(IndTextOf(p, P::kHyperlink), "https://example.org/lee"); },
       [](CIndividual& p) { EXPECT_EQ(IndTextOf(p, P::kHyperlink), ""); }},
  };
  UndoHistory& history = doc->History();
  for (const IndPageEdit& edit : edits) {
    SCOPED_TRACE(edit.what);
    // Each page edits a person of its own, named as the first.
    person = doc->NewIndividual();
    Add(person);
    Name("Ann", "", "Lee");
    // Read after the individual is added and named, so any steps that this preparation puts into
    // the history are not counted as the sheet's own.
    const int32_t steps = history.GetStepCount();
    // The cancelled run comes first and must leave both the individual and the number of steps
    // untouched.
    EXPECT_EQ(RunSheet(*person,
                       [&](CPropertySheetBase& sheet) {
                         edit.edit(sheet);
                         sheettest::Press(sheet, wxID_CANCEL);
                       }),
              kSheetCancel);
    edit.expectOriginal(*person);
    EXPECT_EQ(history.GetStepCount(), steps);

    // Opens the sheet again on the same individual, so leftovers of the cancelled run would show
    // here. If Cancel kept the new education record, for example, this run would end with two
    // records where the check asks for one.
    EXPECT_EQ(RunSheet(*person,
                       [&](CPropertySheetBase& sheet) {
                         edit.edit(sheet);
                         sheettest::Press(sheet, wxID_OK);
                       }),
              kSheetOk);
    edit.expectEdited(*person);
    // One step however many fields changed. The general page alone edits seven texts and the
    // gender, eight changes in all, and they must still count as one.
    EXPECT_EQ(history.GetStepCount(), steps + 1);
    PtrArray affected;
    // A single Undo has to take back everything the page did, and a single Redo has to bring all
    // of it back, which is why the complete checks are repeated after each.
    history.Undo(nullptr, affected);
    edit.expectOriginal(*person);
    history.Redo(nullptr, affected);
    edit.expectEdited(*person);
  }
}

// The buttons write to the individual at once, so the checks inside the sheet read the model
// before OK. The lambda presses neither OK nor Cancel, and the sheet then ends as a cancelled one.
TEST_F(IndividualPagesWindow, GenderButtonsSetTheGenderAtOnceAndShowWhatTheIndividualHolds) {
  const struct {
    int button;
    int32_t gender;
  } cases[] = {{1500, kGenderMale}, {1501, kGenderFemale}, {1502, kGenderPet}, {1503, kGenderUnknown}};
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualGeneralPage>(sheet);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.button);
      sheettest::ClickBox(*page, c.button);
      EXPECT_EQ(person->GetGender(), c.gender) << "before OK";
      // Exactly one of the four buttons may be on. After a click on 1501, the loop expects true
      // for 1501 and false for 1500, 1502 and 1503.
      for (int id = 1500; id <= 1503; ++id)
        EXPECT_EQ(dynamic_cast<wxRadioButton*>(page->FindWindow(id))->GetValue(), id == c.button);
    }
    // The last case leaves the gender at kGenderUnknown, which is also the starting value. This
    // extra click moves it to female, so the check after the sheet closes can tell a cancelled
    // change from no change.
    sheettest::ClickBox(*page, 1501);
  });
  EXPECT_EQ(person->GetGender(), kGenderUnknown) << "Cancel takes the click back";
}

// Follows one chain of clicks, so each step depends on the state left by the one before. The model
// and the boxes are both checked, because a click on one box has to change others: a cause sets
// the deceased box and clears the pregnancy box.
TEST_F(IndividualPagesWindow, AbortionAndMiscarriageToggleTheCauseAndTheDeceasedState) {
  SetZarqgramPageOption(&ZarqgramOn);
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CZarqgramPage>(sheet);
    auto checked = [&](int id) { return dynamic_cast<wxCheckBox*>(page->FindWindow(id))->GetValue(); };
    sheettest::ClickBox(*page, CZarqgramPage::kPregnancy);
    EXPECT_NE(person->GetDisplayB() & kIndPregnancy, 0);
    sheettest::ClickBox(*page, CZarqgramPage::kAbortion);
    EXPECT_EQ(person->GetCauseOfDeath(), kCauseAbortion);
    EXPECT_TRUE(person->IsDeceased());
    EXPECT_EQ(person->GetDisplayB() & kIndPregnancy, 0) << "a loss ends the pregnancy";
    EXPECT_TRUE(checked(CZarqgramPage::kAbortion));
    EXPECT_TRUE(checked(CZarqgramPage::kDeceased));
    EXPECT_FALSE(checked(CZarqgramPage::kPregnancy));
    // Choosing the other cause replaces the first in one click. The individual stays deceased, and
    // the abortion box has to clear by itself.
    sheettest::ClickBox(*page, CZarqgramPage::kMiscarriage);
    EXPECT_EQ(person->GetCauseOfDeath(), kCauseMiscarriage);
    EXPECT_FALSE(checked(CZarqgramPage::kAbortion));
    EXPECT_TRUE(checked(CZarqgramPage::kMiscarriage));
    // Three clicks walk through the toggle: miscarriage goes off, abortion goes on, abortion goes
    // off again. The cause ends at 0 and the deceased state goes with it.
    sheettest::ClickBox(*page, CZarqgramPage::kMiscarriage);
    sheettest::ClickBox(*page, CZarqgramPage::kAbortion);
    sheettest::ClickBox(*page, CZarqgramPage::kAbortion);
    EXPECT_EQ(person->GetCauseOfDeath(), 0) << "the same cause chosen twice";
    EXPECT_FALSE(person->IsDeceased());
    EXPECT_FALSE(checked(CZarqgramPage::kAbortion));
    EXPECT_FALSE(checked(CZarqgramPage::kDeceased));
    auto* transgender = dynamic_cast<wxChoice*>(page->FindWindow(CZarqgramPage::kTransgender));
    ASSERT_TRUE(transgender && transgender->GetCount() > 1);
    // The client data of an entry carries the enum value, which need not equal its position in the
    // list. Entry 1 is used, hence the check above that there is more than one entry.
    const auto value = reinterpret_cast<intptr_t>(transgender->GetClientData(1));
    sheettest::Choose(page->FindWindow(CZarqgramPage::kTransgender), value);
    // Reads the value back from the individual while the sheet is still open, which shows that the
    // choice did not wait for OK.
    PropertyValue stored;
    person->GetProperty(P::kTransgender, stored, 0);
    EXPECT_EQ(person->GetEnumValue(stored, P::kTransgender), value) << "stored when chosen";
    SaveScreenshot(sheet, "individual-zarqgram-english");
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(person->GetCauseOfDeath(), 0);
}

// Control 1013 is the description of the cause, the field the page edit test fills with "Fever".
// It follows the deceased box through each change, while the box itself has to stay enabled, since
// otherwise a page for a living person could not be opened up.
TEST_F(IndividualPagesWindow, TheDeceasedBoxOfTheDeathPageEnablesThePage) {
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualDeathPage>(sheet);
    EXPECT_FALSE(page->FindWindow(1013)->IsEnabled()) << "alive: nothing to fill in";
    EXPECT_FALSE(page->FindWindow(CIndividualDeathPage::kCause)->IsEnabled());
    EXPECT_TRUE(page->FindWindow(CIndividualDeathPage::kDeceased)->IsEnabled());
    sheettest::ClickBox(*page, CIndividualDeathPage::kDeceased);
    EXPECT_TRUE(person->IsDeceased()) << "at once";
    EXPECT_TRUE(page->FindWindow(1013)->IsEnabled());
    EXPECT_TRUE(page->FindWindow(1021)->IsEnabled());
    sheettest::Choose(page->FindWindow(CIndividualDeathPage::kCause), kCauseStillbirth);
    EXPECT_EQ(person->GetCauseOfDeath(), kCauseStillbirth) << "the cause is stored when chosen";
    // Clears the box and ticks it again before OK. The checks after the sheet closes expect the
    // stillbirth cause, chosen before the box was cleared, to be there still.
    sheettest::ClickBox(*page, CIndividualDeathPage::kDeceased);
    EXPECT_FALSE(person->IsDeceased());
    EXPECT_FALSE(page->FindWindow(1013)->IsEnabled());
    sheettest::ClickBox(*page, CIndividualDeathPage::kDeceased);
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_TRUE(person->IsDeceased());
  EXPECT_EQ(person->GetCauseOfDeath(), kCauseStillbirth);
}

TEST_F(IndividualPagesWindow, TheNameLinesStayBetweenOneAndSeven) {
  // The rows share one sheet, so their order matters. "12" is too large: 7 is stored and the field
  // is rewritten to 7. "0", "-3" and "x" are not accepted: the stored 7 stays and the text is left
  // as typed. The "1" before the last row makes that row telling, because "99999999999" leaves 1
  // in place, where treating it as merely too large would store 7.
  const struct {
    const char* typed;
    int32_t stored;
    const char* shown;
  } cases[] = {{"5", 5, "5"}, {"12", 7, "7"}, {"0", 7, "0"}, {"-3", 7, "-3"}, {"x", 7, "x"}, {"1", 1, "1"},
               {"99999999999", 1, "99999999999"}};
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualGeneralPage>(sheet);
    wxWindow* lines = page->FindWindow(CIndividualGeneralPage::kLines);
    // Before anything is typed, the field has to show the individual's own number of lines.
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*lines)), std::to_string(person->GetDisplayLines()));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      sheettest::TypeKeys(lines, c.typed);
      EXPECT_EQ(person->GetDisplayLines(), c.stored);
      EXPECT_EQ(U16ToUtf8(GetWxWindowText(*lines)), c.shown);
    }
    sheettest::Press(sheet, wxID_OK);
  });
  // The field still holds the refused "99999999999" when OK is pressed, so this shows that OK does
  // not write unaccepted text over the last good value.
  EXPECT_EQ(person->GetDisplayLines(), 1);
}

// The two combos are put into different modes, the display name on a preset and the full name on
// custom text. One change of the first name then shows both behaviours side by side.
TEST_F(IndividualPagesWindow, TheNameCombosStoreATypedNameAsCustomAndAChosenPresetByItsIndex) {
  Name("Anna", "Maria", "Berg");
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualGeneralPage>(sheet);
    auto* full = dynamic_cast<wxComboBox*>(page->FindWindow(CIndividualGeneralPage::kFullName));
    auto* display = dynamic_cast<wxComboBox*>(page->FindWindow(CIndividualGeneralPage::kDisplayName));
    ASSERT_TRUE(full && display);
    ASSERT_GT(display->GetCount(), 5u) << "the presets, formatted with the person's parts";
    // Each entry carries its format index as client data, and this has to be above 0. Code that
    // picks an entry must read the index from there and not use the position in the list.
    for (unsigned i = 0; i < display->GetCount(); ++i)
      EXPECT_GT(reinterpret_cast<intptr_t>(display->GetClientData(i)), 0);

    // A preset: its index is stored and the name follows the parts.
    const unsigned pick = 2;
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(display->GetClientData(pick)));
    // Copied before the choice is made, because the entries are formatted from the name parts and
    // may be rewritten once something changes.
    const std::string made = display->GetString(pick).ToStdString(wxConvUTF8);
    // SetSelection sends no event in wxWidgets, so the combo event is built and processed by hand,
    // with the same source and position a user's choice would give it.
    display->SetSelection(static_cast<int>(pick));
    wxCommandEvent chosen(wxEVT_COMBOBOX, CIndividualGeneralPage::kDisplayName);
    chosen.SetEventObject(display);
    chosen.SetInt(static_cast<int>(pick));
    display->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(person->GetDisplayNameFormat(), index);
    EXPECT_EQ(person->GetDisplayNameRaw(), made);
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->FindWindow(CIndividualGeneralPage::kPreview))), made);

    // Typed: the custom format, and the parts no longer change it.
    sheettest::TypeKeys(full, "Granny Anne");
    EXPECT_EQ(person->GetFullNameFormat(), kNameFormatCustom);
    EXPECT_EQ(person->GetFullName(), "Granny Anne");
    const std::u16string title = sheet.GetTitleWide();
    EXPECT_NE(U16ToUtf8(title).find("Granny Anne"), std::string::npos) << U16ToUtf8(title);
    // Changes a part while the full name is custom. The full name must keep "Granny Anne", while
    // the display name, still on its preset, has to take up "Annie" in the model and in its combo.
    sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kFirst), "Annie");
    EXPECT_EQ(person->GetFullName(), "Granny Anne");
    EXPECT_NE(person->GetDisplayNameRaw().find("Annie"), std::string::npos) << "the preset follows the parts";
    EXPECT_EQ(display->GetValue().ToStdString(wxConvUTF8), person->GetDisplayNameRaw()) << "the other combo follows";
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(person->GetFullName(), "Granny Anne");
  EXPECT_EQ(person->GetFullNameFormat(), kNameFormatCustom);
  // The part itself is stored even though the custom full name does not use it, so nothing typed
  // in the first name field is lost.
  EXPECT_EQ(person->GetNamePart(kNameItemFirst), "Annie");
}

// Tests the cutting on its own first and then the paste command that fills the fields, so a
// failure shows which of the two is at fault.
TEST_F(IndividualPagesWindow, APastedNameIsCutIntoFirstMiddleAndLast) {
  const struct {
    const char16_t* text;
    const char* first;
    const char* middle;
    const char* last;
  } cases[] = {
      {u"Anna Maria van der Berg", "Anna", "Maria", "van der Berg"},
      {u"Anna Berg", "Anna", "", "Berg"},
      {u"  Anna\t\tMaria\r\nvan  der Berg \n", "Anna", "Maria", "van  der Berg"},
      {u"Anna", "Anna", "", ""},
      {u" \t\r\n", "", "", ""},
      {u"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text));
    const SplitName name = SplitPastedName(c.text);
    EXPECT_EQ(U16ToUtf8(name.first), c.first);
    EXPECT_EQ(U16ToUtf8(name.middle), c.middle);
    EXPECT_EQ(U16ToUtf8(name.last), c.last);
  }
  Name("Old", "Mid", "Name");
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualGeneralPage>(sheet);
    // With an empty clipboard the command has to be unavailable, and a direct call has to refuse
    // without touching the names already there.
    clipboard.text.clear();
    EXPECT_FALSE(page->CanPasteSplitName()) << "the command is offered only with text";
    EXPECT_FALSE(page->PasteSplitName()) << "nothing on the clipboard";
    EXPECT_EQ(person->GetNamePart(kNameItemFirst), "Old");
    clipboard.text = u"Anna Maria van der Berg";
    EXPECT_TRUE(page->CanPasteSplitName());
    // The clipboard holds text at this point, so the refusal comes from the page itself. The birth
    // page is looked up in the sheet without being shown.
    EXPECT_FALSE(sheettest::FindPage<CIndividualBirthPage>(sheet)->CanPasteSplitName()) << "no name fields";
    wxCommandEvent paste(wxEVT_MENU, kCmdPasteSplitName);
    page->GetEventHandler()->ProcessEvent(paste);
    EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->FindWindow(CIndividualGeneralPage::kLast))), "van der Berg");
    EXPECT_EQ(person->GetNamePart(kNameItemMiddle), "Maria");
    EXPECT_NE(person->GetFullName().find("van der Berg"), std::string::npos) << "the full name is made again";
    // Pastes two words over a name of three parts. The middle name has to become empty, since
    // keeping "Maria" would mix the old name with the new one.
    clipboard.text = u"Bo Lind";
    page->GetEventHandler()->ProcessEvent(paste);
    EXPECT_EQ(person->GetNamePart(kNameItemFirst), "Bo");
    EXPECT_EQ(person->GetNamePart(kNameItemMiddle), "");
    EXPECT_EQ(person->GetNamePart(kNameItemLast), "Lind");
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(person->GetNamePart(kNameItemLast), "Lind");
}

// The lists draw on the whole document: "Rev" and "Sr" are set on another individual, "Dr" on the
// one being edited. "Mr" and "Jr" are expected as well, although the test sets neither.
TEST_F(IndividualPagesWindow, TitlesAndSuffixesOfferTheDocumentsTextsSorted) {
  CIndividual* other = doc->NewIndividual();
  Add(other);
  other->SetNamePart(kNameItemTitle, "Rev");
  other->SetNamePart(kNameItemSuffix, "Sr");
  person->SetNamePart(kNameItemTitle, "Dr");
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualGeneralPage>(sheet);
    // Fills the lists by a direct call, so no drop-down has to be opened. Filling a combo must not
    // disturb its edit field, which is why the value "Dr" is checked at the end.
    page->FillNamePartList(CIndividualGeneralPage::kTitle);
    page->FillNamePartList(CIndividualGeneralPage::kSuffix);
    auto items = [&](int id) {
      auto* combo = dynamic_cast<wxComboBox*>(page->FindWindow(id));
      std::vector<std::string> out;
      for (unsigned i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetString(i).ToStdString(wxConvUTF8));
      return out;
    };
    EXPECT_EQ(items(CIndividualGeneralPage::kTitle), (std::vector<std::string>{"Dr", "Mr", "Rev"}));
    EXPECT_EQ(items(CIndividualGeneralPage::kSuffix), (std::vector<std::string>{"Jr", "Sr"}));
    EXPECT_EQ(dynamic_cast<wxComboBox*>(page->FindWindow(CIndividualGeneralPage::kTitle))->GetValue(), "Dr")
        << "the field keeps its text";
  });
}

TEST_F(IndividualPagesWindow, TheHyperlinkIsStoredAtOnceAndDuplicatesAreListed) {
  // The duplicate is returned without being part of the document yet, so the test adds it itself
  // before the sheet opens.
  CIndividual* second = person->CreateDuplicate();
  ASSERT_NE(second, nullptr);
  Add(second);
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualHyperlinkPage>(sheet);
    auto* test = dynamic_cast<CUrlControl*>(page->FindWindow(CIndividualHyperlinkPage::kTest));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetTip(), "Click here to test the hyperlink");
    sheettest::TypeKeys(page->FindWindow(CIndividualHyperlinkPage::kHyperlink), "https://example.org/a");
    EXPECT_EQ(IndTextOf(*person, P::kHyperlink), "https://example.org/a") << "before OK";
    // The link follows the resolved form of the stored hyperlink, so it is compared with the
    // individual's own answer and not with the typed text.
    EXPECT_EQ(test->GetTarget(), person->ResolvedTarget());
    // The individual counts as one of its own appearances: itself and the one duplicate make two.
    // Index 5 lies beyond these and has to be refused.
    EXPECT_EQ(page->Duplicates().GetCount(), 2);
    EXPECT_TRUE(page->DuplicateGrid()->IsEnabled()) << "two appearances";
    EXPECT_FALSE(page->SelectDuplicate(5));
    SaveScreenshot(sheet, "individual-hyperlink-duplicates");
  });
  EXPECT_EQ(IndTextOf(*person, P::kHyperlink), "") << "Cancel";
}

TEST_F(IndividualPagesWindow, ABrowsedPathIsKeptWholeOrMadeRelativeToTheDocumentsFolder) {
  // Gives the document a folder, the base against which StoredPath makes a path relative.
  doc->AttachDocument(nullptr, "/home/ann/trees");
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualHyperlinkPage>(sheet);
    auto* keep = dynamic_cast<wxCheckBox*>(page->FindWindow(CIndividualHyperlinkPage::kPreserveFullPath));
    ASSERT_NE(keep, nullptr);
    keep->SetValue(false);
    // With the box off there are three cases. A file below the folder loses the folder's part; one
    // in a neighbouring folder climbs one level, since both share /home/ann; and a path that is
    // already relative stays as it is.
    EXPECT_EQ(U16ToUtf8(page->StoredPath(u"/home/ann/trees/notes/lee.pdf")), "notes/lee.pdf");
    EXPECT_EQ(U16ToUtf8(page->StoredPath(u"/home/ann/other/lee.pdf")), "../other/lee.pdf");
    EXPECT_EQ(U16ToUtf8(page->StoredPath(u"lee.pdf")), "lee.pdf");
    keep->SetValue(true);
    EXPECT_EQ(U16ToUtf8(page->StoredPath(u"/home/ann/trees/notes/lee.pdf")), "/home/ann/trees/notes/lee.pdf");
    // OK is needed for the check that follows the sheet, because the column layout of the grid is
    // expected in the settings after a confirmed sheet.
    sheettest::Press(sheet, wxID_OK);
  });
  TextBuffer layout;
  EXPECT_TRUE(RegReadPathValue("DialogLayout\\Columns.Hyperlinks", layout)) << "the grid's columns are kept at OK";
}

TEST_F(IndividualPagesWindow, ABirthAfterTheDeathThatTheUserRefusesKeepsTheSheetOpen) {
  // The death date is stored first, so the later birth date of 1950 contradicts it and raises the
  // question.
  ASSERT_EQ(person->SetPropertyTextMarked(P::kDeathDate, "1 Jan 1900"), kPropOk);
  person->TakeSnapshot();
  MessageBoxRecorder boxes;
  // Has to be queued before the sheet runs, since the message box appears during the press of OK
  // and takes its answer from here.
  boxes.QueueAnswer(IDNO);
  bool stillOpen = false;
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualBirthPage>(sheet);
    sheettest::TypeKeys(page->FindWindow(1007), "1 Jan 1950");
    sheettest::Press(sheet, wxID_OK);
    PumpEvents(10);
    // Noted inside the lambda, because the sheet has ended in either case by the time RunSheet
    // returns. The events are pumped first, so that an accepted OK would have had time to close
    // it.
    stillOpen = sheet.IsModal();
  });
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("prior"), std::string::npos);
  EXPECT_TRUE(stillOpen) << "the refused date keeps the sheet";
  // The refused date must not reach the individual either, so its birth date is still empty.
  EXPECT_EQ(IndTextOf(*person, P::kBirthDate), "");
}

// Fills in both dates, the gender and the deceased state, so that the captured pages have content,
// then shows five pages in each direction. The screenshots are for the eye; the test itself checks
// the layout direction and that each page exists.
TEST_F(IndividualPagesWindow, PagesInEnglishAndHebrew) {
  Name("Anna", "Maria", "Berg");
  person->SetGender(kGenderFemale);
  ASSERT_EQ(person->SetPropertyTextMarked(P::kBirthDate, "3 Mar 1901"), kPropOk);
  ASSERT_EQ(person->SetPropertyTextMarked(P::kDeathDate, "9 Oct 1980"), kPropOk);
  person->SetDeceased(true);
  person->TakeSnapshot();
  for (bool hebrew : {false, true}) {
    // Declared outside the branch so that the pack lives until the sheet has closed. In the
    // English pass it stays null and no pack is created.
    std::unique_ptr<testsupport::FakeLanguagePack> pack;
    if (hebrew) {
      pack = std::make_unique<testsupport::FakeLanguagePack>();
      pack->texts = {{"150|txtFirst", "\xD7\xA9\xD7\x9D \xD7\xA4\xD7\xA8\xD7\x98\xD7\x99:"},
                     {"150|txtLast", "\xD7\xA9\xD7\x9D \xD7\x9E\xD7\xA9\xD7\xA4\xD7\x97\xD7\x94:"},
                     {"150|grpGender", "\xD7\x9E\xD7\x99\xD7\x9F"}};
    }
    SetRightToLeftLayout(hebrew);
    const std::string language = hebrew ? "hebrew" : "english";
    RunSheet(*person, [&](CPropertySheetBase& sheet) {
      if (hebrew) {
        EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
      }
      Show<CIndividualGeneralPage>(sheet);
      // Gives the page time to lay out and paint before it is captured, which is repeated after
      // each change of page.
      PumpEvents(30);
      SaveScreenshot(sheet, "individual-general-" + language);
      Show<CIndividualBirthPage>(sheet);
      PumpEvents(30);
      SaveScreenshot(sheet, "individual-birth-" + language);
      Show<CIndividualDeathPage>(sheet);
      PumpEvents(30);
      SaveScreenshot(sheet, "individual-death-" + language);
      Show<CEducationListPage>(sheet);
      PumpEvents(30);
      SaveScreenshot(sheet, "individual-education-" + language);
      Show<CIndividualHyperlinkPage>(sheet);
      PumpEvents(30);
      SaveScreenshot(sheet, "individual-hyperlink-" + language);
    });
  }
}

}  // namespace

namespace {

// The opener is handed over as the address of a plain function, which cannot reach variables of a
// test. The links are therefore kept in this static list, which lasts from one use to the next and
// has to be cleared by the test.
std::vector<std::u16string>& IndOpenedLinks() {
  static std::vector<std::u16string> links;
  return links;
}

// Notes the target and returns 0 without launching anything, so pressing the button in a test does
// not start a mail program.
uint32_t IndRecordLink(const std::u16string& target) {
  IndOpenedLinks().push_back(target);
  return 0;
}

TEST_F(IndividualPagesWindow, SendMailOpensOnlyAnAddressThatIsOne) {
  // The whole text has to be one address. The third row begins with a good one and is still
  // refused because of what follows it; a file link and a leading dash are refused too. An empty
  // "opened" means that no link may be recorded.
  const struct {
    const char* typed;
    bool enabled;
    const char* opened;
  } cases[] = {{"ann@example.org", true, "mailto:ann@example.org"},
               {"", false, ""},
               {"ann@example.org; rm -rf ~", false, ""},
               {"file:///etc/passwd", false, ""},
               {"-x@example.org", false, ""}};
  const UrlTargetOpener previous = SetUrlTargetOpener(&IndRecordLink);
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* page = Show<CIndividualGeneralPage>(sheet);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      sheettest::TypeKeys(page->FindWindow(CIndividualGeneralPage::kEmail), c.typed);
      EXPECT_EQ(page->FindWindow(CIndividualGeneralPage::kSendMail)->IsEnabled(), c.enabled);
      // Cleared for each row, so the link recorded for the first address cannot be taken for the
      // result of a later one.
      IndOpenedLinks().clear();
      // The button is pressed in the rows where it is disabled as well, to show that nothing is
      // opened then.
      sheettest::Press(*page, CIndividualGeneralPage::kSendMail);
      EXPECT_EQ(IndOpenedLinks().empty() ? std::string() : U16ToUtf8(IndOpenedLinks().front()), c.opened);
    }
  });
  // The opener is set outside the fixture's hooks, so RestoreHooks does not cover it and the test
  // has to put it back itself.
  SetUrlTargetOpener(previous);
}

// Moves between pages that share fields. Field 1030 of the Zarqgram page is the first name also
// found on the General page, and 1007 is the birth date on both the Zarqgram and the Birth page.
TEST_F(IndividualPagesWindow, APageShowsWhatAnotherPageChangedAndOnlyTheCurrentPageWritesAtOk) {
  SetZarqgramPageOption(&ZarqgramOn);
  Name("Ann", "", "Lee");
  RunSheet(*person, [&](CPropertySheetBase& sheet) {
    auto* general = Show<CIndividualGeneralPage>(sheet);
    EXPECT_EQ(GetWxWindowText(*general->FindWindow(CIndividualGeneralPage::kFirst)), u"Ann");
    auto* zarqgram = Show<CZarqgramPage>(sheet);
    sheettest::TypeKeys(zarqgram->FindWindow(1030), "Anneli");
    sheettest::TypeKeys(zarqgram->FindWindow(1007), "5 May 1905");
    Show<CIndividualBirthPage>(sheet);
    EXPECT_EQ(GetWxWindowText(*sheettest::FindPage<CIndividualBirthPage>(sheet)->FindWindow(1007)), u"5 May 1905");
    // The General page was filled with "Ann" on its first visit. Showing it again has to refill it
    // from the individual, which gives "Anneli".
    Show<CIndividualGeneralPage>(sheet);
    EXPECT_EQ(GetWxWindowText(*general->FindWindow(CIndividualGeneralPage::kFirst)), u"Anneli");
    Show<CZarqgramPage>(sheet);
    // From here the General page still holds "Anneli" while the current page says "Annika". If
    // every visited page wrote its fields at OK, the older name could win, which the check after
    // the sheet rules out.
    sheettest::TypeKeys(zarqgram->FindWindow(1030), "Annika");
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(person->GetNamePart(kNameItemFirst), "Annika") << "the General page shown earlier keeps out";
  // The date was typed before two other pages were shown, so it has to have reached the individual
  // by then and must survive the later visits and OK.
  EXPECT_EQ(IndTextOf(*person, P::kBirthDate), "5 May 1905");
}

}  // namespace
