// The sheets of bookmarks, contacts, households, special symbols, places,
// educations, occupations and sources on real windows: each kind of the page
// factory opened, edited as a user would and confirmed (one undo step) or
// cancelled (nothing changed); the bookmark's target choice, the contact's
// links and date group, the household's member list and untouched colours.
#include "controls/SmallRecordPages.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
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
#include "controls/LinkPages.h"
#include "controls/ObjectPages.h"
#include "controls/DocumentSheet.h"
#include "controls/PropertyPageFactory.h"
#include "controls/RecordSheets.h"
#include "controls/UrlControl.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/NavigationHistory.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Shapes.h"
#include "objects/annotations/Symbols.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "support/ModalDialogs.h"
#include "tests/controls/PropertySheetTest.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"
#include "tests/controls/SmallRecordSheetKinds.h"

namespace {

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Reads a property as the text a user would see, in UTF-8, so that numbers, dates and choices are
// compared in the same way as plain strings.
std::string SmallTextOf(CZarqObject& object, int32_t id) { return object.GetPropertyText(id).ToUtf8(); }

// A static list, since the opener that fills it is a plain function. InstallHooks empties it for
// each test.
std::vector<std::u16string>& OpenedLinks() {
  static std::vector<std::u16string> links;
  return links;
}

// Takes the place of the real opener: the target is noted and no mail program or browser starts.
uint32_t RecordLink(const std::u16string& target) {
  OpenedLinks().push_back(target);
  return 0;
}

// Adds the recording link opener to the sheet fixture, which supplies the document, the frame and
// the helpers that run a sheet.
class SmallRecordPagesWindow : public sheettest::SheetWindowTest {
 protected:
  SmallRecordPagesWindow() : SheetWindowTest("Small sheets") {}
  void InstallHooks() override {
    // The former opener is kept so that RestoreHooks can put it back; the opener is shared by the
    // whole program.
    previousOpener = SetUrlTargetOpener(&RecordLink);
    OpenedLinks().clear();
  }
  void RestoreHooks() override { SetUrlTargetOpener(previousOpener); }

  UrlTargetOpener previousOpener = nullptr;
};

// How each kind's sheet is edited and what the model then holds.
struct SmallSheetEdit {
  int32_t typeCode;
  // Runs twice on the same object, first before Cancel and then before OK, so it has to give the
  // same result each time it starts from the original state.
  std::function<void(CPropertySheetBase&)> edit;
  // Asked after OK and again after Redo.
  std::function<void(CZarqObject&)> expectEdited;
  // Asked after Cancel and again after Undo, so it describes the object as the factory makes it.
  std::function<void(CZarqObject&)> expectOriginal;
};

// ---------------------------------------------------------------------------

TEST_F(SmallRecordPagesWindow, EachSmallKindOfTheFactoryEditsOnOkAsOneStepAndCancelLeavesAll) {
  // Opens, edits and ends a sheet for each small kind that the factory has a row for. The tables
  // say how a kind is edited; the loop at the end puts each through Cancel, OK, Undo and Redo.
  const SmallSheetEdit edits[] = {
      {kTypeBookmark,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CBookmarkPage>(sheet);
         // ASSERT leaves only this lambda. The sheet is still ended by the button press which
         // follows the edit in the loop.
         ASSERT_NE(page, nullptr);
         // Brings the page to the front before its controls are used, in case another page of the
         // sheet is showing.
         page->ActivateSelf();
         sheettest::TypeKeys(page->GetItem(CBookmarkPage::kName), "Harbour view");
         sheettest::TypeKeys(page->GetItem(CBookmarkPage::kHotKey), "4");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kBookmarkPropName), "Harbour view");
         EXPECT_EQ(static_cast<CBookmark&>(o).GetHotKey(), 4);
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kBookmarkPropName), "");
         EXPECT_EQ(static_cast<CBookmark&>(o).GetHotKey(), 0);
       }},
      {kTypeContact,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CContactPage>(sheet);
         ASSERT_NE(page, nullptr);
         page->ActivateSelf();
         sheettest::TypeKeys(page->GetItem(CContactFields::kEmail), "ann@example.org");
         sheettest::TypeKeys(page->GetItem(CContactFields::kDateStart), "1 Jan 1900");
         sheettest::TypeKeys(page->GetItem(CContactFields::kDateEnd), "1 Jan 1930");
         // Leaving the end date makes the date group work out the third value: from 1 Jan 1900 to
         // 1 Jan 1930 gives a duration of 30, which nobody typed.
         sheettest::Leave(page->GetItem(CContactFields::kDateEnd));
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kContactPropEmail), "ann@example.org");
         EXPECT_EQ(SmallTextOf(o, kContactPropDateStart), "1 Jan 1900");
         EXPECT_EQ(SmallTextOf(o, kContactPropDuration), "30") << "the derived duration is saved";
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kContactPropEmail), "");
         // The derived duration has to go as well. Undoing the typed fields alone would leave a 30
         // behind.
         EXPECT_EQ(SmallTextOf(o, kContactPropDuration), "");
       }},
      {kTypeHousehold,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CHouseholdPage>(sheet);
         ASSERT_NE(page, nullptr);
         sheettest::TypeKeys(page->GetItem(CHouseholdPage::kComment), "The farm at Ness");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, Props::Household::kComment), "The farm at Ness");
         // Only the comment was edited. A page that wrote its colour fields back on OK regardless
         // would replace the transparent fill by a real colour.
         EXPECT_EQ(static_cast<CHousehold&>(o).GetFillColor(), kColorTransparent) << "an untouched colour stays";
         EXPECT_EQ(static_cast<CHousehold&>(o).GetLineColor(), kHouseholdDefaultLine);
       },
       [](CZarqObject& o) { EXPECT_EQ(SmallTextOf(o, Props::Household::kComment), ""); }},
      {kTypeSpecialSymbol,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CSpecialSymbolPage>(sheet);
         ASSERT_NE(page, nullptr);
         sheettest::Choose(page->GetItem(CSpecialSymbolPage::kSymbol), kSymbolMultipleCultures, false);
         sheettest::TypeKeys(page->GetItem(CSpecialSymbolPage::kComment), "Came from two countries");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(static_cast<CSpecialSymbol&>(o).GetSymbol(), kSymbolMultipleCultures);
         EXPECT_EQ(SmallTextOf(o, Props::SpecialSymbol::kComment), "Came from two countries");
         // Changing the symbol and the comment must not touch the colour.
         EXPECT_EQ(static_cast<CSpecialSymbol&>(o).GetColor(), kColorExplicitBlack);
       },
       [](CZarqObject& o) {
         // A new special symbol starts as this one, so the edit has to choose a different one to
         // be noticed.
         EXPECT_EQ(static_cast<CSpecialSymbol&>(o).GetSymbol(), kSymbolImmigration);
         EXPECT_EQ(SmallTextOf(o, Props::SpecialSymbol::kComment), "");
       }},
      {kTypePlace,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CPlacePage>(sheet);
         ASSERT_NE(page, nullptr);
         // The name is stored as it is typed: Cancel must take it back.
         sheettest::TypeKeys(page->GetItem(CPlacePage::kName), "Ness");
         sheettest::TypeKeys(page->GetItem(CPlacePage::kCity), "Thurso");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kPlacePropName), "Ness");
         EXPECT_EQ(SmallTextOf(o, kPlacePropCity), "Thurso");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kPlacePropName), "");
         EXPECT_EQ(SmallTextOf(o, kPlacePropCity), "");
       }},
      {kTypeEducation,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CEducationPage>(sheet);
         ASSERT_NE(page, nullptr);
         sheettest::TypeKeys(page->GetItem(CEducationPage::kProgram), "Law");
         sheettest::TypeKeys(page->GetItem(CEducationPage::kYears), "4");
         // The choice is made by number and checked by its text: 2 reads back as Part Time.
         sheettest::Choose(page->GetItem(CEducationPage::kStudyType), 2, false);
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kEducationPropProgram), "Law");
         EXPECT_EQ(SmallTextOf(o, kEducationPropYears), "4");
         EXPECT_EQ(SmallTextOf(o, kEducationPropStudyType), "Part Time");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kEducationPropProgram), "");
         EXPECT_EQ(SmallTextOf(o, kEducationPropYears), "");
       }},
      {kTypeOccupation,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<COccupationPage>(sheet);
         ASSERT_NE(page, nullptr);
         sheettest::TypeKeys(page->GetItem(COccupationPage::kTitle), "Harbour master");
         // As with the study type, the number goes in and the text comes out: 3 reads back as
         // Seasonal / Summer Job.
         sheettest::Choose(page->GetItem(COccupationPage::kWorkType), 3, false);
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kOccupationPropTitle), "Harbour master");
         EXPECT_EQ(SmallTextOf(o, kOccupationPropWorkType), "Seasonal / Summer Job");
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kOccupationPropTitle), "");
         EXPECT_EQ(SmallTextOf(o, kOccupationPropWorkType), "");
       }},
      {kTypeSourceCitation,
       [](CPropertySheetBase& sheet) {
         auto* page = FindPage<CSourcePage>(sheet);
         ASSERT_NE(page, nullptr);
         sheettest::TypeKeys(page->GetItem(CSourcePage::kTitle), "Parish register");
         sheettest::Choose(page->GetItem(CSourcePage::kConfidence), 13, false);
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kSourcePropTitle), "Parish register");
         // Only the beginning of the level's text is compared, so the rest of its wording is left
         // open.
         EXPECT_EQ(SmallTextOf(o, kSourcePropConfidenceLevel).rfind("Direct and primary", 0), 0u);
       },
       [](CZarqObject& o) {
         EXPECT_EQ(SmallTextOf(o, kSourcePropTitle), "");
         EXPECT_EQ(SmallTextOf(o, kSourcePropConfidenceLevel), "");
       }},
  };
  // The drawn kinds: each General page's comment, and a label's text on its
  // General page with its comment on the Comments page.
  const auto commentEdit = [](int32_t typeCode, uint32_t templateId, int32_t commentId) {
    // Builds the same edit for a given kind, page and property. The lambdas copy the numbers,
    // because they are called long after this function has returned.
    return SmallSheetEdit{
        typeCode,
        [templateId](CPropertySheetBase& sheet) {
          // The page is found by its template number and not by its class, so one function serves
          // pages of different classes.
          for (int i = 0; i < sheet.GetPageCount(); ++i) {
            auto* page = dynamic_cast<CObjectPropertyPage*>(sheet.GetPage(i));
            // A page of another class gives null here and is passed over, as is one with another
            // template.
            if (!page || page->GetTemplateId() != templateId) continue;
            page->ActivateSelf();
            // The pages handled here share this control number for their comment field, which is
            // what lets one edit serve them.
            sheettest::TypeKeys(page->GetItem(2331), "Noted in the parish book");
            return;
          }
          // Reached when no page matched. Without it the sheet would be confirmed unedited, and
          // the failure would show up later as a missing comment.
          FAIL() << "no page " << templateId;
        },
        [commentId](CZarqObject& o) { EXPECT_EQ(SmallTextOf(o, commentId), "Noted in the parish book"); },
        [commentId](CZarqObject& o) { EXPECT_EQ(SmallTextOf(o, commentId), ""); }};
  };
  std::vector<SmallSheetEdit> drawnEdits = {
      commentEdit(kTypeShape, kShapePageTemplate, Props::Shape::kComment),
      commentEdit(kTypeSecret, kSecretPageTemplate, Props::Secret::kComment),
      commentEdit(kTypeSocialRelationship, kSocialRelationshipPageTemplate, Props::SocialRelationship::kComment),
      commentEdit(kTypeEmotionalRelationship, kEmotionalRelationshipPageTemplate,
                  Props::EmotionalRelationship::kComment),
      commentEdit(kTypePedigreeLink, kPedigreeLinkPageTemplate, Props::PedigreeLink::kComment),
      commentEdit(kTypeTwin, kTwinPageTemplate, Props::Twin::kComment),
  };
  // These two kinds share the label page and keep their comment on a separate page, so the common
  // comment edit is extended by a text on the first page.
  for (int32_t boxType : {kTypeLabel, kTypeSocialEntity}) {
    SmallSheetEdit edit = commentEdit(boxType, kCommentsPageTemplate, Props::TextBox::kComment);
    // The three functions are copied out before they are replaced. The new ones call the copies;
    // calling the members of edit instead would make them call themselves.
    auto comment = edit.edit;
    auto commented = edit.expectEdited;
    auto original = edit.expectOriginal;
    edit.edit = [comment](CPropertySheetBase& sheet) {
      auto* page = FindPage<CLabelPage>(sheet);
      ASSERT_NE(page, nullptr);
      page->ActivateSelf();
      sheettest::TypeKeys(page->GetItem(CLabelPage::kText), "Harbour notice");
      comment(sheet);
    };
    edit.expectEdited = [commented](CZarqObject& o) {
      commented(o);
      EXPECT_EQ(SmallTextOf(o, Props::TextBox::kText), "Harbour notice");
    };
    edit.expectOriginal = [original, boxType](CZarqObject& o) {
      original(o);
      // Unlike the comment, the text is not expected to be empty at the start; it just must not be
      // the one typed here.
      EXPECT_NE(SmallTextOf(o, Props::TextBox::kText), "Harbour notice") << boxType;
    };
    drawnEdits.push_back(edit);
  }
  int walked = 0;
  // Walks the factory's own rows and not the tables above, so a small kind that gets a row without
  // an edit here fails the test instead of being passed over.
  for (const PropertyPageRow& row : PropertyPageRows()) {
    // The document's sheet is walked below, as one step of its own history.
    if (!IsSmallRecordSheetKind(row.typeCode) || row.typeCode == kTypeGlobal) continue;
    // A union shows its family's sheet: ObjectPagesWindowTest.cpp walks it.
    if (row.typeCode == kTypeUnion) continue;
    SCOPED_TRACE("kind " + std::to_string(row.typeCode));
    // Looks the kind up in both tables. Staying null means that neither has an entry for it.
    const SmallSheetEdit* edit = nullptr;
    for (const SmallSheetEdit& e : edits)
      if (e.typeCode == row.typeCode) edit = &e;
    for (const SmallSheetEdit& e : drawnEdits)
      if (e.typeCode == row.typeCode) edit = &e;
    ASSERT_NE(edit, nullptr);
    ++walked;
    auto* object = dynamic_cast<CZarqObject*>(CreateObjectByType(row.typeCode));
    ASSERT_NE(object, nullptr);
    Add(object);
    UndoHistory& history = doc->History();
    // Counted after the object was added, so that adding it is not taken for an edit.
    const int32_t steps = history.GetStepCount();

    // Cancel comes first, while the object is still in its original state, and the OK run then
    // uses the same object. Something left over from the cancelled edit would be caught by the
    // checks between the two.
    EXPECT_EQ(RunSheet(*object,
                       [&](CPropertySheetBase& sheet) {
                         edit->edit(sheet);
                         sheettest::Press(sheet, wxID_CANCEL);
                       }),
              kSheetCancel);
    edit->expectOriginal(*object);
    EXPECT_EQ(history.GetStepCount(), steps);

    EXPECT_EQ(RunSheet(*object,
                       [&](CPropertySheetBase& sheet) {
                         edit->edit(sheet);
                         SaveScreenshot(sheet, "small-record-sheet-" + std::to_string(row.typeCode));
                         sheettest::Press(sheet, wxID_OK);
                       }),
              kSheetOk);
    edit->expectEdited(*object);
    // Several fields were changed, some of them on two pages, yet one step must cover them
    // together.
    EXPECT_EQ(history.GetStepCount(), steps + 1);
    PtrArray affected;
    // One Undo has to bring back the original and one Redo the edit, which shows that the step
    // holds both states in full.
    history.Undo(nullptr, affected);
    edit->expectOriginal(*object);
    history.Redo(nullptr, affected);
    edit->expectEdited(*object);
  }
  // Eight kinds come from the first table. The other eight are the six comment edits, shape,
  // secret, two relationships, pedigree link and twin, and the two boxes, label and social entity.
  EXPECT_EQ(walked, 16) << "bookmark, contact, household, special symbol, place, education, occupation, source and the eight drawn kinds have rows";
}

// The document's own row of the factory, walked as the kinds above are: its
// title changed on OK is one undo step, Cancel leaves it.
TEST_F(SmallRecordPagesWindow, TheDocumentRowOfTheFactoryEditsOnOkAsOneStepAndCancelLeavesAll) {
  // This kind was left out of the walk above, so its row is checked here.
  ASSERT_NE(FindPropertyPages(kTypeGlobal), nullptr);
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  // Does what RunSheet does for the other kinds, but through ShowDocumentSheet. The callback is
  // queued first, since that call returns only when the sheet has ended.
  const auto run = [&](int button) {
    ModalDialogs dialogs;
    dialogs.Queue([&](wxDialog& dialog) {
      auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      PumpEvents(30);
      auto* page = FindPage<CDocumentPage>(*sheet);
      ASSERT_NE(page, nullptr);
      page->ActivateSelf();
      sheettest::TypeKeys(page->GetItem(CDocumentPage::kTitle), "The Ness family");
      if (button == wxID_OK) SaveScreenshot(*sheet, "small-record-sheet-document");
      sheettest::Press(*sheet, button);
      PumpEvents(20);
      // If the press did not end the sheet, for example because a check kept it open, it is ended
      // here so that the test cannot hang.
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    DocumentSheetRequest request;
    return ShowDocumentSheet(*doc, frame, request);
  };
  // Cancel runs first for the same reason as above: the title must still be empty afterwards, and
  // the OK run starts from there.
  EXPECT_EQ(run(wxID_CANCEL), kSheetCancel);
  EXPECT_EQ(SmallTextOf(*doc, CGlobal::kPropTitle), "");
  EXPECT_EQ(history.GetStepCount(), steps);
  EXPECT_EQ(run(wxID_OK), kSheetOk);
  EXPECT_EQ(SmallTextOf(*doc, CGlobal::kPropTitle), "The Ness family");
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(SmallTextOf(*doc, CGlobal::kPropTitle), "");
}

TEST_F(SmallRecordPagesWindow, TheContactPageWithItsDateGroupInEnglishAndHebrew) {
  auto* contact = Add(new CContact);
  // The page works the duration out from these two dates: 12 May 1850 to 12 May 1861 is 11 years,
  // to 12 June one month more, and to the 20th another 8 days, hence 11y 1m 8d.
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropDateStart, "12 May 1850"), kPropOk);
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropDateEnd, "20 Jun 1861"), kPropOk);
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropTelephone, "+44 1632 960000"), kPropOk);
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropEmail, "ann@example.org"), kPropOk);
  // Makes the values set above the starting state of the contact, before a sheet is opened on it.
  contact->TakeSnapshot();
  for (bool hebrew : {false, true}) {
    // Set before the sheet is made, so that the sheet is laid out in this direction from the
    // start.
    SetRightToLeftLayout(hebrew);
    RunSheet(*contact, [&](CPropertySheetBase& sheet) {
      auto* page = FindPage<CContactPage>(sheet);
      ASSERT_NE(page, nullptr);
      page->ActivateSelf();
      PumpEvents(50);
      auto* duration = dynamic_cast<CDateField*>(page->GetItem(CContactFields::kDuration));
      ASSERT_NE(duration, nullptr);
      EXPECT_EQ(U16ToUtf8(duration->GetTextW()), "11y 1m 8d");
      // Italics tell the reader that the value was worked out and not entered.
      EXPECT_EQ(duration->GetFont().GetStyle(), wxFONTSTYLE_ITALIC) << "the derived duration";
      EXPECT_TRUE(page->GetItem(CContactFields::kMailButton)->IsEnabled());
      // The contact has a mail address but no home page, so of the two buttons just one can be
      // pressed.
      EXPECT_FALSE(page->GetItem(CContactFields::kHomePageButton)->IsEnabled()) << "no home page";
      if (hebrew) {
        EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
        SaveScreenshot(sheet, "small-record-contact-hebrew");
      } else {
        SaveScreenshot(sheet, "small-record-contact-english");
      }
    });
  }
}

// Types the same text into both fields and notes what each button hands to the opener. This fixes
// which texts lead anywhere: mail addresses for one button, web addresses for the other.
TEST_F(SmallRecordPagesWindow, TheContactButtonsOpenMailAndWebAddressesOnly) {
  struct Case {
    const char* text;
    const char* mail;  // what the mail button opens ("" nothing)
    const char* web;   // what the home-page button opens
  };
  const Case cases[] = {
      {"ann@example.org", "mailto:ann@example.org", "http://ann@example.org"},
      {" mailto:bob@example.org ", "mailto:bob@example.org", ""},
      {"www.example.org/family", "", "http://www.example.org/family"},
      {"https://example.org/a?b=c", "", "https://example.org/a?b=c"},
      {"HTTP://EXAMPLE.ORG", "", "HTTP://EXAMPLE.ORG"},
      {"file:///etc/passwd", "", ""},
      {"javascript:alert(1)", "", ""},
      {"ftp://example.org", "", ""},
      {"/usr/bin/xterm", "", ""},
      {"-e foo", "", ""},
      {"ann@example.org; rm -rf ~", "", ""},
      {"a@b@c", "", "http://a@b@c"},
      {"", "", ""},
  };
  auto* contact = Add(new CContact);
  RunSheet(*contact, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CContactPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      sheettest::TypeKeys(page->GetItem(CContactFields::kEmail), c.text);
      sheettest::TypeKeys(page->GetItem(CContactFields::kHomePage), c.text);
      const bool filled = std::string(c.text).find_first_not_of(' ') != std::string::npos;
      EXPECT_EQ(page->GetItem(CContactFields::kMailButton)->IsEnabled(), filled);
      EXPECT_EQ(page->GetItem(CContactFields::kHomePageButton)->IsEnabled(), filled);
      // Emptied for each row, so that the list holds the links of this row alone.
      OpenedLinks().clear();
      // Mail first, then web; the expected list is filled in the same order, so the two can be
      // compared as a whole.
      sheettest::Press(*page, CContactFields::kMailButton);
      sheettest::Press(*page, CContactFields::kHomePageButton);
      std::vector<std::string> opened;
      for (const std::u16string& link : OpenedLinks()) opened.push_back(U16ToUtf8(link));
      std::vector<std::string> expected;
      if (*c.mail) expected.push_back(c.mail);
      if (*c.web) expected.push_back(c.web);
      EXPECT_EQ(opened, expected);
    }
  });
}

// A view of the document as the model and the navigation history see it.
class SmallBookmarkView final : public IDocumentView, public INavigationView {
 public:
  int32_t GetCurrentPage() override { return 0; }
  uint32_t GetViewFlags() override { return 0; }
  std::u16string GetDocumentName() override { return u"Family"; }
  int32_t GetPageValue() override { return 0; }
  // Together with the vertical value these are the numbers the bookmark page has to show as its
  // view location, Position 300,200.
  int32_t GetScrollX() override { return 300; }
  int32_t GetScrollY() override { return 200; }
  void RestoreViewState(int32_t, int32_t, int32_t) override {}
};

TEST_F(SmallRecordPagesWindow, ABookmarkWithATargetCanBeTurnedIntoAPositionAndOneWithoutCannotTakeOne) {
  SmallBookmarkView view;
  // The document holds on to this local view, so it is taken away again at the end of the test.
  doc->SetActiveView(&view);
  auto* target = Add(new CSpecialSymbol);
  auto* bookmark = Add(new CBookmark);
  // Zoom 150 and the point 120,80. They differ from the view's scroll position on purpose of the
  // checks below, which tell the two apart.
  bookmark->SetLocation(target, 150, 0, 120, 80);
  bookmark->TakeSnapshot();
  RunSheet(*bookmark, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CBookmarkPage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* onTarget = dynamic_cast<wxRadioButton*>(page->GetItem(CBookmarkPage::kTargetRadio));
    auto* onPosition = dynamic_cast<wxRadioButton*>(page->GetItem(CBookmarkPage::kPositionRadio));
    ASSERT_TRUE(onTarget && onPosition);
    EXPECT_TRUE(onTarget->GetValue());
    EXPECT_TRUE(onTarget->IsEnabled());
    const std::string location = U16ToUtf8(GetWxWindowText(*page->GetItem(CBookmarkPage::kViewLocation)));
    // The page shows where the view stands now, 300,200, and not the bookmark's own point 120,80.
    EXPECT_EQ(location.rfind("Position 300,200 @", 0), 0u) << location;
    SaveScreenshot(sheet, "small-record-bookmark-target");
    // SetValue sends no event in wxWidgets, so this also shows that the page reads the radio
    // button when OK is pressed and does not depend on a click having been handled.
    onPosition->SetValue(true);
    sheettest::Press(sheet, wxID_OK);
  });
  EXPECT_EQ(bookmark->GetTarget(), nullptr) << "the position alone is kept";
  // Giving up the target leaves the stored point and zoom as they were; the view's 300,200 does
  // not replace them.
  EXPECT_EQ(bookmark->GetPoint().x, 120);
  EXPECT_EQ(bookmark->GetZoom(), 150);
  PtrArray affected;
  doc->History().Undo(nullptr, affected);
  // The same object is expected back, not a copy of it.
  EXPECT_EQ(bookmark->GetTarget(), target) << "undo gives the target back";

  // Without a target there is nothing to choose: the target button is greyed and the position is
  // already selected.
  auto* plain = Add(new CBookmark);
  RunSheet(*plain, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CBookmarkPage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* onTarget = dynamic_cast<wxRadioButton*>(page->GetItem(CBookmarkPage::kTargetRadio));
    auto* onPosition = dynamic_cast<wxRadioButton*>(page->GetItem(CBookmarkPage::kPositionRadio));
    EXPECT_FALSE(onTarget->IsEnabled());
    EXPECT_TRUE(onPosition->GetValue());
  });
  // The view is about to go out of scope while the document lives on until the fixture ends.
  doc->SetActiveView(nullptr);
}

// Symbols serve as members here because the page lists whatever objects the household holds; two
// members must give two rows.
TEST_F(SmallRecordPagesWindow, TheHouseholdPageListsItsMembers) {
  auto* a = Add(new CSpecialSymbol);
  auto* b = Add(new CSpecialSymbol(kSymbolMultipleCultures));
  auto* household = Add(new CHousehold);
  household->AddMember(a);
  household->AddMember(b);
  // Taken after both members were added, so that the sheet opens on a household that already has
  // them.
  household->TakeSnapshot();
  RunSheet(*household, [&](CPropertySheetBase& sheet) {
    auto* page = FindPage<CHouseholdPage>(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->MemberGrid(), nullptr);
    EXPECT_EQ(page->MemberGrid()->Grid().GetRowCount(), 2);
    SaveScreenshot(sheet, "small-record-household");
  });
}

}  // namespace

namespace {

// The contact page above edits a contact by itself; this one edits contacts through the list
// property of the object that owns them, and shows the fields of the current one.
TEST_F(SmallRecordPagesWindow, TheContactListPageShowsTheCurrentContactWithItsDateGroup) {
  auto* entity = dynamic_cast<CZarqObject*>(CreateObjectByType(kTypeSocialEntity));
  ASSERT_NE(entity, nullptr);
  Add(entity);
  auto* contact = Add(new CContact);
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropDateStart, "1 Mar 1901"), kPropOk);
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropDateEnd, "1 Mar 1911"), kPropOk);
  contact->TakeSnapshot();
  PtrArray list;
  list.Add(contact);
  // The contact is hung on the entity through its list property, the same property number that the
  // page is given below.
  ASSERT_EQ(entity->SetPropertyList(Props::SocialEntity::kContacts, list), kPropOk);
  entity->TakeSnapshot();
  doc->UpdateReferences();

  // The sheet is put together by hand with this single page, so the factory's choice of pages
  // plays no part.
  CPropertySheetBase sheet(frame);
  auto* page = new CContactListPage(nullptr, *entity, Props::SocialEntity::kContacts);
  sheet.AddPageTranslated(page);
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    PumpEvents(50);
    // The page works on a list of its own, which has to start with the one contact of the entity.
    EXPECT_EQ(page->WorkingList().GetCount(), 1);
    auto* duration = dynamic_cast<CDateField*>(page->GetItem(CContactFields::kDuration));
    ASSERT_NE(duration, nullptr);
    // Exactly ten years, from 1 Mar 1901 to 1 Mar 1911, is shown as a bare number. Units appear
    // when months or days are left over, as in 11y 1m 8d above.
    EXPECT_EQ(U16ToUtf8(duration->GetTextW()), "10");
    EXPECT_EQ(duration->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
    SaveScreenshot(dialog, "small-record-contact-list");
    // Ends the sheet as cancelled, since this test only looks at what the page shows.
    dialog.EndModal(wxID_CANCEL);
  });
  sheet.DoModal();
}

}  // namespace
