// The General pages of places, sources, educations and occupations on real
// windows: names that must be given and unique, parents that would put a
// record within itself, the education's years, the source's location
// (Browse, a dropped file, Open) and the source sheet's page order; the four
// pages in English and Hebrew.
#include "controls/RecordSheets.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CatalogueWindows.h"
#include "controls/Combo.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/PickControl.h"
#include "controls/PicturePages.h"
#include "controls/RecordPages.h"
#include "controls/UrlControl.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"
#include "tests/controls/PropertySheetTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Reads the value stored in the record, whereas RecFieldText reads what a control shows; the tests
// compare the two to tell an edit on screen from one that has reached the record.
std::string RecText(CZarqObject& object, int32_t id) { return object.GetPropertyText(id).ToUtf8(); }

std::string RecFieldText(wxWindow* control) { return control ? U16ToUtf8(GetWxWindowText(*control)) : "<none>"; }

// A name typed into a pick control, then the field left: the control
// resolves the name and tells its page.
void RecPickByName(CPickControl* pick, const std::string& name) {
  // An ASSERT here leaves only this helper and the calling test runs on, so callers check the pick
  // control themselves first.
  ASSERT_NE(pick, nullptr);
  ASSERT_NE(pick->Edit(), nullptr);
  // Setting the text is not enough to choose a record: the name is resolved on the focus notice
  // sent below, so the notice has to come second.
  pick->Edit()->SetValue(wxString::FromUTF8(name));
  CComboEvent left;
  left.code = kComboNoticeFocusLeft;
  pick->SendToParent(left);
  PumpEvents(20);
}

// Links handed to RecRecordLink. That is a free function with no fixture to write to, so the list
// is a static that outlives each test; InstallHooks empties it.
std::vector<std::u16string>& RecOpenedLinks() {
  static std::vector<std::u16string> links;
  return links;
}

// Takes the place of the real opener, so pressing Open notes the target and launches nothing.
uint32_t RecRecordLink(const std::u16string& target) {
  RecOpenedLinks().push_back(target);
  return 0;
}

// The path the next Browse answers with; an empty one plays a cancelled file dialog. InstallHooks
// does not reset it, so a test sets it before each press of Browse.
std::u16string& RecChosenFile() {
  static std::u16string file;
  return file;
}

// Answers at once in place of a file dialog, which would block the test. The title check is an
// EXPECT because ASSERT macros cannot be used in a function that returns a value.
std::u16string RecChooseFile(wxWindow*, const std::u16string& title) {
  EXPECT_EQ(U16ToUtf8(title), "Browse Source File");
  return RecChosenFile();
}

// Routes the three ways a sheet reaches outside itself (opening a link, choosing a file, showing a
// message) into memory, where the tests can read or preset them. The earlier hooks are kept in the
// fixture and put back afterwards, so other tests in the same process are unaffected.
class RecordSheetsWindow : public sheettest::SheetWindowTest {
 protected:
  RecordSheetsWindow() : SheetWindowTest("Record sheets") {}
  // Called from SetUp before the frame and the document are created, so nothing here may use
  // `frame` or `doc`.
  void InstallHooks() override {
    previousOpener = SetUrlTargetOpener(&RecRecordLink);
    previousChooser = SetSourceFileChooser(&RecChooseFile);
    RecOpenedLinks().clear();
    // The sink notes the message and answers IDOK, so no box waits for a user. It captures `this`
    // and therefore must be replaced again before the fixture goes away, which RestoreHooks does.
    previousSink = SetMessageBoxSink([this](uint32_t type, const std::u16string& text) {
      messages.push_back({type, U16ToUtf8(text)});
      return IDOK;
    });
  }
  // Runs in TearDown after the document is gone and the frame destroyed, so messages raised while
  // they go still land in the sink. A skipped test runs neither this nor InstallHooks.
  void RestoreHooks() override {
    SetMessageBoxSink(previousSink);
    SetSourceFileChooser(previousChooser);
    SetUrlTargetOpener(previousOpener);
  }
  // A place with an optional name and parent. An empty name is left unset rather than stored as
  // empty text. The snapshot comes last so that the record's history starts with name and parent
  // in place; cancelling a sheet then returns to them.
  CPlace* NewPlace(const char* name, CPlace* parent = nullptr) {
    auto* place = new CPlace;
    doc->AddToLists(place);
    if (*name) place->SetPropertyTextMarked(kPlacePropName, name);
    if (parent) place->SetParentRecord(parent);
    place->TakeSnapshot();
    return place;
  }
  // As NewPlace, for sources. With an empty title the property is not set at all, so a source with
  // a parent shows the parent's title without owning one; the uniqueness test depends on that.
  CSourceCitation* NewSource(const char* title, CSourceCitation* parent = nullptr) {
    auto* source = new CSourceCitation;
    doc->AddToLists(source);
    if (parent) source->SetParentRecord(parent);
    if (*title) source->SetPropertyTextMarked(kSourcePropTitle, title);
    source->TakeSnapshot();
    return source;
  }
  struct Message {
    uint32_t type;
    std::string text;
  };
  // Grows through the whole test; a step that counts its messages clears it first.
  std::vector<Message> messages;
  UrlTargetOpener previousOpener = nullptr;
  SourceFileChooser previousChooser = nullptr;
  MessageBoxSink previousSink;
};

// ---------------------------------------------------------------------------
// Names

TEST_F(RecordSheetsWindow, APlaceNameMustBeGivenAndUniqueAndARefusalKeepsThePageOpenOnTheName) {
  // This place exists only to hold the name; the one under test starts without any.
  NewPlace("Springfield");
  CPlace* place = NewPlace("");
  // Taken from the message catalogue, so the wording is not repeated here. The string has to
  // outlive `cases`, which keeps pointers into it.
  const std::string empty = U16ToUtf8(FormatMessageText(kMsgValueEmpty, 0, FormatArgs()));
  // All cases run in one opening of the sheet, so the accepted name must stay last: it closes the
  // sheet, and a case after it would press OK on a sheet no longer modal.
  struct Case {
    const char* typed;
    const char* message;  // the message shown ("" none: the sheet closes)
  } cases[] = {
      {"", empty.c_str()},
      {"   ", empty.c_str()},
      {"Springfield", "The place name 'Springfield' is already used; place names must be unique."},
      {"  Springfield ", "The place name 'Springfield' is already used; place names must be unique."},
      {"Shelbyville", ""},
  };
  const int answer = RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CPlacePage>(sheet);
    // A failed ASSERT in a body returns from the body alone; RunModalSheet then cancels the open
    // sheet, and the checks after RunSheet still run.
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("typed '") + c.typed + "'");
      messages.clear();
      sheettest::SetText(page->GetItem(CPlacePage::kName), c.typed);
      sheettest::Press(sheet, wxID_OK);
      PumpEvents(20);
      if (!*c.message) {
        EXPECT_TRUE(messages.empty());
        // The modal state ends as soon as OK is accepted, while this body is still running;
        // RunModalSheet sees the same and does not end the dialog twice.
        EXPECT_FALSE(sheet.IsModal());
        continue;
      }
      // Stops before messages[0] is read from an empty list. The padded "  Springfield " must give
      // the same text as the plain name, so blanks around a name neither make it unique nor appear
      // in the message.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, c.message);
      // The mask keeps the icon bits of the message box type and drops the button bits, so the
      // check holds whichever buttons the box has.
      EXPECT_EQ(messages[0].type & 0xF0, static_cast<uint32_t>(MB_ICONWARNING)) << "the exclamation icon";
      EXPECT_TRUE(sheet.IsModal()) << "the sheet stays open";
      // A refusal must leave the user where the mistake is: the page in front and the focus in the
      // name field.
      EXPECT_EQ(sheet.GetActivePageIndex(), sheet.GetPageIndex(page));
      EXPECT_EQ(wxWindow::FindFocus(), page->GetItem(CPlacePage::kName));
      if (std::string(c.typed) == "Springfield") SaveScreenshot(sheet, "record-sheets-place-refused");
    }
  });
  EXPECT_EQ(answer, kSheetOk);
  EXPECT_EQ(RecText(*place, kPlacePropName), "Shelbyville");
}

// A record's sheet says whether the record was just made.
TEST_F(RecordSheetsWindow, TheSheetOfARecordJustMadeIsTitledNew) {
  CPlace* place = NewPlace("Ness");
  for (const bool made : {false, true}) {
    std::string title;
    testsupport::ModalDialogs dialogs;
    // The body reads the title and closes the dialog itself, as RunModalSheet is not used here:
    // RunSheet passes 0 for the flags, and this test needs to vary them.
    dialogs.Queue([&](wxDialog& dialog) {
      title = dialog.GetTitle().utf8_string();
      dialog.EndModal(wxID_CANCEL);
    });
    place->ShowProperties(made ? CZarqObject::kSheetForNewObject : 0, frame, nullptr);
    EXPECT_EQ(title, made ? "New Place" : "Place Properties");
  }
}

TEST_F(RecordSheetsWindow, ASourceTitleMustBeUniqueUnlessItIsInheritedOrTheSheetIsNested) {
  // Serves twice: as the owner of the disputed title, and as the parent from which the citation
  // below inherits that same title.
  CSourceCitation* census = NewSource("Census 1881");
  CSourceCitation* source = NewSource("Letters");
  messages.clear();
  // A duplicate title is refused with the sources' message.
  RunSheet(*source, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcePage>(sheet);
    ASSERT_NE(page, nullptr);
    sheettest::SetText(page->GetItem(CSourcePage::kTitle), "Census 1881");
    sheettest::Press(sheet, wxID_OK);
    PumpEvents(20);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The source name 'Census 1881' is already used; source names must be unique.");
    // The sheet is left open on purpose; RunModalSheet cancels it, which is why the title reads
    // "Letters" again afterwards.
    EXPECT_TRUE(sheet.IsModal());
    SaveScreenshot(sheet, "record-sheets-source-refused");
  });
  EXPECT_EQ(RecText(*source, kSourcePropTitle), "Letters");

  // A citation showing its source's title owns no title: nothing to test.
  CSourceCitation* citation = NewSource("", census);
  // Makes sure the citation really shows a title that another source owns; otherwise the empty
  // message list below would prove nothing.
  ASSERT_EQ(RecText(*citation, kSourcePropTitle), "Census 1881");
  messages.clear();
  EXPECT_EQ(RunSheet(*citation,
                     [&](CPropertySheetBase& sheet) {
                       auto* page = FindPage<CSourcePage>(sheet);
                       ASSERT_NE(page, nullptr);
                       // Only another field is edited, so OK has to accept the sheet while the
                       // inherited title still matches the census.
                       sheettest::SetText(page->GetItem(CSourcePage::kWhereInSource), "Page 4");
                       sheettest::Press(sheet, wxID_OK);
                     }),
            kSheetOk);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(RecText(*citation, kSourcePropWhereInSource), "Page 4");

  // Opened with Edit from the source field of an education's sheet, the
  // source's sheet takes a title another source has.
  auto* education = Add(new CEducation);
  PtrArray sources;
  sources.Add(source);
  ASSERT_EQ(education->SetPropertyList(kEducationPropSource, sources), kPropOk);
  education->TakeSnapshot();
  // Done after the source list is set, so the document's references include the education's link
  // to its source before the sheet opens.
  doc->UpdateReferences();
  messages.clear();
  // Two bodies are queued, and each dialog takes the next one as it opens: the education's sheet
  // the first, the source's sheet the second. RunSheet queues a single body, so it does not fit
  // here.
  testsupport::ModalDialogs dialogs;
  // Set by the inner body; without it the test could pass with no nested sheet having opened.
  bool innerOpened = false;
  dialogs.Queue([&](wxDialog& outer) {
    PumpEvents(30);
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&outer);
    ASSERT_NE(sheet, nullptr);
    auto* page = FindPage<CEducationPage>(*sheet);
    ASSERT_NE(page, nullptr);
    auto* pick = dynamic_cast<CPickControl*>(page->GetItem(CEducationPage::kSource));
    ASSERT_NE(pick, nullptr);
    // Returns after the nested sheet has closed, since that sheet is modal too, so the inner body
    // has finished by the next line.
    pick->RunEdit();
    EXPECT_TRUE(innerOpened);
    sheettest::Press(outer, wxID_OK);
  });
  dialogs.Queue([&](wxDialog& inner) {
    PumpEvents(30);
    innerOpened = true;
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&inner);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(CPropertySheetBase::IsNestedSheetOpen());
    auto* page = FindPage<CSourcePage>(*sheet);
    ASSERT_NE(page, nullptr);
    // The title refused in the first part of this test; now it must be stored without a message.
    sheettest::SetText(page->GetItem(CSourcePage::kTitle), "Census 1881");
    sheettest::Press(inner, wxID_OK);
    PumpEvents(10);
    EXPECT_FALSE(inner.IsModal()) << "the nested sheet closed";
    // If the title was refused after all, this closes the nested sheet so that RunEdit returns and
    // the outer body can finish.
    if (inner.IsModal()) inner.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(education->ShowProperties(0, frame, nullptr), kSheetOk);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(RecText(*source, kSourcePropTitle), "Census 1881");
}

// ---------------------------------------------------------------------------
// Parents

TEST(RecordSheetParents, ALoopIsFoundThroughTheRecordOnlyAndAnOldLoopAboveEnds) {
  // Plain records on the stack, with no document or window: the check needs nothing but the parent
  // links. The chain is grandchild, child, record, so going up from the grandchild meets the
  // record after two steps.
  CPlace record, child, grandchild, other, loopA, loopB;
  child.SetParentRecord(&record);
  grandchild.SetParentRecord(&child);
  // These two are each other's parent, so a walk up from loopA goes loopB, loopA, loopB and never
  // meets `record`. The check must still end, and answer false because the loop does not pass
  // through the record.
  loopA.SetParentRecord(&loopB);
  loopB.SetParentRecord(&loopA);
  CSourceCitation source;
  struct Case {
    const char* what;
    const IRuntimeObject* parent;
    bool loop;
  } cases[] = {
      {"none", nullptr, false},
      {"itself", &record, true},
      {"its child", &child, true},
      {"its grandchild", &grandchild, true},
      {"an unrelated place", &other, false},
      {"a place in a loop of its own", &loopA, false},
      {"a record of another kind", &source, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WouldParentMakeLoop(record, c.parent), c.loop) << c.what;
}

TEST_F(RecordSheetsWindow, AParentIsStoredAtOnceUnlessItLiesWithinTheRecord) {
  // Kent holds Dover, which holds Castle Street; Sussex stands apart. Kent's sheet is opened, so
  // the first two are refused as its parent and Sussex is allowed.
  CPlace* county = NewPlace("Kent");
  CPlace* town = NewPlace("Dover", county);
  CPlace* street = NewPlace("Castle Street", town);
  CPlace* other = NewPlace("Sussex");
  // Creating the places may have marked the document; cleared here, the flag shows whether a
  // refused pick changed anything.
  doc->SetModifiedFlag(false);
  const int answer = RunSheet(*county, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CPlacePage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* pick = dynamic_cast<CPickControl*>(page->GetItem(CPlacePage::kParent));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->GetKindDisplayName(), "Parent Place");
    // Tries the place two levels down as well as the direct child, since a check of direct
    // children alone would let Castle Street through.
    for (const char* within : {"Castle Street", "Dover"}) {
      SCOPED_TRACE(within);
      messages.clear();
      RecPickByName(pick, within);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, std::string("'") + within +
                                      "' lies within this place, so it cannot be the place this one lies within.");
      EXPECT_EQ(county->GetParentRecord(), nullptr);
      EXPECT_EQ(pick->GetReferencedObject(false), nullptr) << "the field shows the parent kept";
    }
    EXPECT_FALSE(doc->IsModified());
    messages.clear();
    RecPickByName(pick, "Sussex");
    EXPECT_TRUE(messages.empty());
    // Compared while the sheet is still open; the Cancel below then has a stored change to undo.
    EXPECT_EQ(county->GetParentRecord(), other) << "stored before OK";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(RecFieldText(page->GetItem(CPlacePage::kName)), "Kent") << "the page was read again";
    sheettest::Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(answer, kSheetCancel);
  EXPECT_EQ(county->GetParentRecord(), nullptr) << "Cancel takes the parent back";
  EXPECT_EQ(street->GetParentRecord(), town);

  // Sources go through the same rule on their own page, with their own wording, of which only the
  // distinguishing part is compared. Here the sheet is closed with OK, showing that a refused
  // parent does not come back on acceptance.
  CSourceCitation* register1 = NewSource("Register");
  CSourceCitation* entry = NewSource("Entry 12", register1);
  RunSheet(*register1, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CSourcePage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* pick = dynamic_cast<CPickControl*>(page->GetItem(CSourcePage::kParent));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->GetKindDisplayName(), "Parent Source");
    messages.clear();
    RecPickByName(pick, "Entry 12");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("cannot be the source this one is cited from"), std::string::npos);
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(register1->GetParentRecord(), nullptr);
  EXPECT_EQ(entry->GetParentRecord(), register1);
}

TEST_F(RecordSheetsWindow, ThePlaceNameAndPrefixAreStoredAsTypedAndTheNarrativeFollows) {
  CPlace* place = NewPlace("Ness");
  RunSheet(*place, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CPlacePage>(sheet);
    ASSERT_NE(page, nullptr);
    sheettest::SetText(page->GetItem(CPlacePage::kName), "Old Ness");
    EXPECT_EQ(RecText(*place, kPlacePropName), "Old Ness") << "stored at once";
    // Choose looks for the row whose data is 6, not for the sixth row, so the order of the list
    // does not matter. With the name edited above, the narrative becomes "at the" plus "Old Ness".
    sheettest::Choose(page->GetItem(CPlacePage::kPrefix), 6);  // "at the"
    EXPECT_EQ(place->GetPrefix(), 6);
    EXPECT_EQ(RecFieldText(page->GetItem(CPlacePage::kNarrative)), "at the Old Ness");
    // Value 1 is a choice in its own right, distinct from the 0 a place has before any prefix is
    // chosen and returns to after Cancel.
    sheettest::Choose(page->GetItem(CPlacePage::kPrefix), 1);  // no words before the name
    EXPECT_EQ(RecFieldText(page->GetItem(CPlacePage::kNarrative)), "Old Ness");
    sheettest::Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(RecText(*place, kPlacePropName), "Ness");
  EXPECT_EQ(place->GetPrefix(), 0);
}

// ---------------------------------------------------------------------------
// Education

TEST_F(RecordSheetsWindow, TheYearsKeepTheirLeadingDigitsAndTheLevelListIsSorted) {
  auto* education = Add(new CEducation);
  // The field is treated as text, not as a number: "007 years" keeps its zeros, and "3.5" stops at
  // the point. In the case with escapes, the character after the 1 takes two UTF-8 bytes and is
  // cut off, leaving "1".
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {{"12abc", "12"}, {"abc", ""}, {"007 years", "007"}, {"3.5", "3"}, {"1\xD9\xA3", "1"}, {"", ""}};
  RunSheet(*education, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CEducationPage>(sheet);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
      sheettest::SetText(page->GetItem(CEducationPage::kYears), c.typed);
      // Read straight after the text event, so the page must correct the field while the user
      // types and not wait for OK.
      EXPECT_EQ(RecFieldText(page->GetItem(CEducationPage::kYears)), c.kept) << c.typed;
    }
    auto* level = dynamic_cast<wxComboBox*>(page->GetItem(CEducationPage::kLevel));
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetCount(), 12u);
    // Starts at 1 to compare each entry with the one before it. The comparison is strict, so a
    // repeated level would fail as well.
    for (unsigned i = 1; i < level->GetCount(); ++i) EXPECT_LT(level->GetString(i - 1), level->GetString(i));
    level->SetValue("Masters");
    // Stored as "2" below: the trimmed text is what reaches the record, not what was typed.
    sheettest::SetText(page->GetItem(CEducationPage::kYears), "2 years");
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(RecText(*education, kEducationPropYears), "2");
  EXPECT_EQ(RecText(*education, kEducationPropLevel), "Masters");
}

// ---------------------------------------------------------------------------
// Source

TEST_F(RecordSheetsWindow, TheSourceSheetEndsWithReferencesAndItsLocationTakesBrowsedAndDroppedFiles) {
  CSourceCitation* source = NewSource("Parish register");
  const int answer = RunSheet(*source, [&](CPropertySheetBase& sheet) {
    // With at least three pages, the first, the second and the last are different pages, so the
    // checks below cannot meet on one.
    ASSERT_GE(sheet.GetPageCount(), 3);
    EXPECT_NE(dynamic_cast<CSourcePage*>(sheet.GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<CPicturesPage*>(sheet.GetPage(1)), nullptr);
    EXPECT_NE(dynamic_cast<CReferencesPage*>(sheet.GetPage(sheet.GetPageCount() - 1)), nullptr);
    auto* page = FindPage<CSourcePage>(sheet);
    ASSERT_NE(page, nullptr);
    wxWindow* open = page->GetItem(CSourcePage::kOpenUrl);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->IsEnabled()) << "nothing to open";
    // Press sends the event even to a disabled button, so this shows that the page itself declines
    // to open an empty location.
    sheettest::Press(*page, CSourcePage::kOpenUrl);
    EXPECT_TRUE(RecOpenedLinks().empty());

    // Browse cancelled: the field stays as it is.
    RecChosenFile().clear();
    sheettest::Press(*page, CSourcePage::kBrowse);
    EXPECT_EQ(RecFieldText(page->GetItem(CSourcePage::kUrl)), "");
    EXPECT_FALSE(open->IsEnabled());
    // What RecChooseFile will answer on the next press; the chosen path must both fill the field
    // and enable Open.
    RecChosenFile() = u"/home/ann/scans/register.pdf";
    sheettest::Press(*page, CSourcePage::kBrowse);
    EXPECT_EQ(RecFieldText(page->GetItem(CSourcePage::kUrl)), "/home/ann/scans/register.pdf");
    EXPECT_TRUE(open->IsEnabled());
    sheettest::Press(*page, CSourcePage::kOpenUrl);
    ASSERT_EQ(RecOpenedLinks().size(), 1u);
    EXPECT_EQ(U16ToUtf8(RecOpenedLinks()[0]), "/home/ann/scans/register.pdf");

    // A dropped file replaces it.
    auto* drop = dynamic_cast<wxFileDropTarget*>(page->GetDropTarget());
    // The drop target belongs to the page, not to the location field, and is called directly
    // because no real drag takes place.
    ASSERT_NE(drop, nullptr);
    wxArrayString files;
    // A drop that carries no file is refused and leaves the browsed path in place.
    EXPECT_FALSE(drop->OnDropFiles(0, 0, files));
    files.Add("/home/ann/scans/baptisms 1820.jpg");
    EXPECT_TRUE(drop->OnDropFiles(0, 0, files));
    EXPECT_EQ(RecFieldText(page->GetItem(CSourcePage::kUrl)), "/home/ann/scans/baptisms 1820.jpg");
    SaveScreenshot(sheet, "record-sheets-source-location");

    // Two lines are never handed on; cleared, Open is off again.
    sheettest::SetText(page->GetItem(CSourcePage::kUrl), "https://example.org\n--help");
    // Drops the link recorded by the earlier press of Open, so an empty list now means that
    // nothing was handed on.
    RecOpenedLinks().clear();
    EXPECT_FALSE(page->OpenLocation());
    EXPECT_TRUE(RecOpenedLinks().empty());
    // Blanks alone count as no location, so Open must go off just as for an empty field.
    sheettest::SetText(page->GetItem(CSourcePage::kUrl), "  ");
    EXPECT_FALSE(open->IsEnabled());
    sheettest::SetText(page->GetItem(CSourcePage::kUrl), "https://example.org/register");
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(answer, kSheetOk);
  EXPECT_EQ(RecText(*source, kSourcePropUrl), "https://example.org/register");
}

// ---------------------------------------------------------------------------
// The four pages in both directions

TEST_F(RecordSheetsWindow, TheFourGeneralPagesInEnglishAndHebrew) {
  CPlace* county = NewPlace("Kent");
  CPlace* place = NewPlace("Dover", county);
  place->SetPropertyTextMarked(kPlacePropStreet, "Castle Street 4");
  place->SetPropertyTextMarked(kPlacePropComment, "The family's house from 1840.");
  CSourceCitation* book = NewSource("Parish register of St Mary");
  CSourceCitation* source = NewSource("Baptisms 1820-1840", book);
  source->SetPropertyTextMarked(kSourcePropUrl, "https://example.org/register");
  source->SetPropertyTextMarked(kSourcePropWhereInSource, "Page 12");
  auto* education = Add(new CEducation);
  education->SetPropertyTextMarked(kEducationPropProgram, "Law");
  education->SetPropertyTextMarked(kEducationPropInstitution, "Balliol College");
  education->SetPropertyTextMarked(kEducationPropDateStart, "1 Oct 1890");
  education->SetPropertyTextMarked(kEducationPropDateEnd, "30 Jun 1894");
  auto* occupation = Add(new COccupation);
  occupation->SetPropertyTextMarked(kOccupationPropTitle, "Harbour master");
  occupation->SetPropertyTextMarked(kOccupationPropCompany, "Dover Harbour Board");
  occupation->SetPropertyTextMarked(kOccupationPropDateStart, "1 Mar 1901");
  // NewPlace and NewSource took their snapshots before the details above were set. Each sheet
  // below is cancelled and each record is opened once per language, so the filled state has to be
  // the one its history starts from.
  for (CZarqObject* o : std::initializer_list<CZarqObject*>{place, source, education, occupation}) o->TakeSnapshot();
  doc->UpdateReferences();

  struct Kind {
    const char* name;
    CZarqObject* object;
    uint32_t templateId;
  } kinds[] = {{"place", place, kPlacePageTemplate},
               {"source", source, kSourcePageTemplate},
               {"education", education, kEducationPageTemplate},
               {"occupation", occupation, kOccupationPageTemplate}};
  for (bool hebrew : {false, true}) {
    // Declared inside the loop so that the pack lasts for its own round; the English round runs
    // first and has none.
    std::unique_ptr<testsupport::FakeLanguagePack> pack;
    if (hebrew) {
      pack = std::make_unique<testsupport::FakeLanguagePack>();
      pack->texts = {{"Dialogs|Place", "כללי"},          {"Dialogs|Source", "כללי"},
                     {"Dialogs|Education", "כללי"},      {"Dialogs|Occupation", "כללי"},
                     {"1745|txtParentPlace", "מקום אב"}, {"1745|grpAddress", "כתובת"},
                     {"1752|txtParentSource", "מקור אב"}, {"1752|btnBrowse", "&עיון..."},
                     {"1752|btnOpenUrl", "&פתיחה"},     {"1777|grpDates", "תאריכים"},
                     {"1778|grpDates", "תאריכים"},      {"0|btnOK", "אישור"},
                     {"0|btnCancel", "ביטול"}};
    }
    // Set before any sheet of the round is created, so that each is laid out in this direction
    // from the start.
    SetRightToLeftLayout(hebrew);
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.name) + (hebrew ? " hebrew" : " english"));
      RunSheet(*k.object, [&](CPropertySheetBase& sheet) {
        ASSERT_GE(sheet.GetPageCount(), 1);
        // The four pages are reached through their common base class, which lets one body serve
        // all kinds; the sheet is left open and RunModalSheet cancels it.
        auto* page = dynamic_cast<CObjectPropertyPage*>(sheet.GetPage(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(sheet.GetLayoutDirection(), hebrew ? wxLayout_RightToLeft : wxLayout_LeftToRight);
        if (hebrew) { EXPECT_EQ(U16ToUtf8(sheet.GetPageTitle(0)), "כללי"); }
        else { EXPECT_EQ(U16ToUtf8(sheet.GetPageTitle(0)), "General"); }
        PumpEvents(30);
        // An empty answer counts as a failed screenshot. The names carry kind and language, for
        // example "record-sheets-place-hebrew", so the eight pictures do not overwrite each other.
        EXPECT_FALSE(SaveScreenshot(sheet, std::string("record-sheets-") + k.name + (hebrew ? "-hebrew" : "-english"))
                         .empty());
      });
    }
  }
  SetRightToLeftLayout(false);
}

}  // namespace
