// The family's sheet and the individual's Family page on real windows: each
// family page edited as a user would, confirmed as one undo step or
// cancelled; the family-line explanations; Make Label emptying the children;
// the children and spouse order dialogs choosing what they edit, moving
// rows, storing and clearing the order.
#include "controls/FamilyPages.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CatalogueWindows.h"
#include "controls/ChildOrderDialogs.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/PicturePages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/RecordPages.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "support/ModalDialogs.h"
#include "tests/controls/PropertySheetTest.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

namespace FP = Props::Family;
namespace IP = Props::Individual;
using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// Makes a wrapped label comparable with its source text: line breaks become spaces and runs of
// spaces shrink to one, so "no \n more" reads "no more". After a full stop a second space is kept,
// because the test looks at the character before the last space: ". \nAt" gives ".  At", while a
// third space is dropped.
std::string FamWords(const wxString& text) {
  std::string out;
  // Walking the UTF-8 bytes singly does no harm to other scripts, as the bytes of a multi-byte
  // character are never equal to a space or a line break.
  for (char c : text.utf8_string()) {
    if (c == '\n') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ' && out.size() >= 2 && out[out.size() - 2] != '.') continue;
    out += c;
  }
  return out;
}

// Copies a property's list into a vector so that a whole order can be compared in one EXPECT_EQ.
// The entries are bare addresses: the comparison checks which objects are listed and in which
// order, not what they contain.
std::vector<void*> FamListOf(CZarqObject& object, int32_t id) {
  PtrArray list;
  object.GetPropertyList(id, list);
  std::vector<void*> out;
  for (void* item : list) out.push_back(item);
  return out;
}

// Builds a small family tree in the document and drives its sheets. A test makes people and
// families with Person, Couple, Child and Link, calls Settle once the tree stands, and then opens
// a sheet or an order dialog with queued actions that play the user. The calls that show a dialog
// return after it has closed, so the checks on the document follow them directly.
class FamilyPagesWindow : public sheettest::SheetWindowTest {
 protected:
  FamilyPagesWindow() : SheetWindowTest("Family sheets") {}

  // A null birth leaves the date unset, which the tests use where the order of births plays no
  // part. The new person is noted in made, so that Settle reaches it.
  CIndividual* Person(const char* name, int32_t gender, int32_t x, int32_t y, const char* birth) {
    CIndividual* person = doc->NewIndividualAt(nullptr, x, y, gender);
    person->SetPropertyTextMarked(IP::kNameFirst, name);
    if (birth) person->SetPropertyTextMarked(IP::kBirthDate, birth);
    made.push_back(person);
    return person;
  }
  CFamily* Family(int32_t x, int32_t y) {
    CFamily* family = doc->NewFamilyAt(nullptr, x, y);
    made.push_back(family);
    return family;
  }
  // The link gets its document before its ends, and takes the page of the family, so the family
  // must already be placed. It enters the document through the undoable call, which is why tests
  // count history steps from after the building and not from zero.
  void Link(CIndividual* person, CFamily* family, int32_t type) {
    auto* link = new CPedigreeLink;
    link->SetOwnerDocument(doc.get());
    link->SetEnds(person, family, type);
    link->SetPageIndex(family->GetPageIndex());
    doc->AddObjectUndoable(link, nullptr);
    made.push_back(link);
  }
  // Parents over a family at y 100, children under it at y 200.
  CFamily* Couple(CIndividual* father, CIndividual* mother, int32_t x) {
    // Either parent may be null, which gives a family with one known parent. The x places the
    // family alone; the parents keep the places given to Person.
    CFamily* family = Family(x, 100);
    if (father) Link(father, family, kLinkTypeParent);
    if (mother) Link(mother, family, kLinkTypeParent);
    return family;
  }
  // Every child is made female, Bob and Cid too, so no check should lean on a child's gender. The
  // biological link is what makes it a child of the family; an adoption is added with Link.
  CIndividual* Child(CFamily* family, const char* name, const char* birth, int32_t x) {
    CIndividual* child = Person(name, kGenderFemale, x, 200, birth);
    Link(child, family, kLinkTypeBiological);
    return child;
  }
  // The history starts from what was built.
  void Settle() {
    // References are brought up to date before the snapshots, so that the snapshots are taken of a
    // finished tree. Objects made after this call are not covered, and a test that later changes
    // an object directly takes that object's snapshot again where it needs a new starting point.
    doc->UpdateReferences();
    for (CZarqObject* object : made) object->TakeSnapshot();
  }

  // Each action answers the next modal dialog after the events so far, and
  // a dialog it leaves open is cancelled.
  static void QueueActions(ModalDialogs& dialogs, const std::vector<ModalDialogs::Action>& actions) {
    // Each action is captured by value, so the queued function does not depend on the vector or on
    // the loop's reference. The order of the vector is the order in which dialogs are answered.
    for (const auto& action : actions)
      dialogs.Queue([action](wxDialog& dialog) {
        // The pause before the action lets the dialog finish its pending events, and the one after
        // it lets a close asked for by the action take effect before the dialog's state is looked
        // at.
        PumpEvents(30);
        action(dialog);
        PumpEvents(20);
        // An action that only looks at the page may simply return. A failed ASSERT also returns
        // from the action alone, leaving the dialog open; without this the modal loop would go on
        // waiting. A dialog already ended by the action keeps its own result.
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
      });
  }
  // The sheet of the object; each action answers the next modal dialog
  // (the sheet first, then the dialogs its pages open).
  int RunSheetWith(CZarqObject& object, std::vector<ModalDialogs::Action> actions) {
    // The queue lives on the stack for one sheet, so actions left over from one run cannot answer
    // the dialogs of the next.
    ModalDialogs dialogs;
    QueueActions(dialogs, actions);
    return object.ShowProperties(0, frame, nullptr);
  }
  // The individual's Family page alone in a sheet.
  void RunFamilyPage(CIndividual& person, std::vector<ModalDialogs::Action> actions) {
    ModalDialogs dialogs;
    QueueActions(dialogs, actions);
    // The sheet is put together by hand here, with the Family page as its one page, so the result
    // does not depend on the individual's other pages. The result of DoModal is dropped: the tests
    // judge by the document.
    CPropertySheetBase sheet(frame);
    sheet.SetTitleForObject(person);
    AddIndividualFamilyPage(nullptr, sheet, person);
    sheet.DoModal();
  }
  template <class Page>
  static Page* PageOf(wxDialog& dialog) {
    // Gives null when the dialog is not a sheet, so callers assert on the result before using it.
    // The call also brings the page to the front, which the screenshots rely on.
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
    return sheet ? sheettest::ShowPage<Page>(*sheet) : nullptr;
  }

  // Raw pointers kept for Settle's snapshots. The fixture does not delete through them.
  std::vector<CZarqObject*> made;
};

// ---------------------------------------------------------------------------

TEST_F(FamilyPagesWindow, TheFamilySheetEditsEveryPageAsOneStepAndCancelLeavesAll) {
  CIndividual* father = Person("John", kGenderMale, 0, 0, "1 Jan 1900");
  CIndividual* mother = Person("Mary", kGenderFemale, 120, 0, "2 Feb 1902");
  CFamily* family = Couple(father, mother, 60);
  Child(family, "Ann", "3 Mar 1925", 40);
  Settle();
  // The count is taken after Settle, so the steps spent on building the tree do not enter the
  // comparisons.
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();

  std::string titleChosen;
  int32_t titleValue = -1;
  // The same edits are run twice, first cancelled and then confirmed. If Cancel left something
  // behind, the checks between the two runs would show it before the second run could hide it.
  auto edit = [&](wxDialog& dialog, bool screenshots) {
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    // Asserted and not just expected, since the next lines reach for pages 0 to 4 by index.
    ASSERT_EQ(sheet->GetPageCount(), 5) << "General, Unions, Summary, Pictures, Sources";
    EXPECT_EQ(sheet->GetPage(0)->GetTemplateId(), kFamilyGeneralTemplate);
    EXPECT_EQ(sheet->GetPage(1)->GetTemplateId(), kFamilyUnionsTemplate);
    EXPECT_EQ(sheet->GetPage(2)->GetTemplateId(), kFamilySummaryTemplate);
    EXPECT_EQ(sheet->GetPage(3)->GetTemplateId(), kPicturesPageTemplate);
    EXPECT_EQ(sheet->GetPage(4)->GetTemplateId(), kSourcesPageTemplate);

    auto* general = PageOf<CFamilyGeneralPage>(dialog);
    ASSERT_NE(general, nullptr);
    sheettest::TypeKeys(general->GetItem(CFamilyGeneralPage::kDisplayText), "The Hill farm");
    sheettest::Choose(general->GetItem(CFamilyGeneralPage::kRelation), 4);
    sheettest::Choose(general->GetItem(CFamilyGeneralPage::kFamilyLine), kFamilyLinePossiblyMore);
    sheettest::ClickBox(*general, CFamilyGeneralPage::kSolidLine, true);
    sheettest::TypeKeys(general->GetItem(CFamilyGeneralPage::kComment), "Married in the spring");
    if (screenshots) SaveScreenshot(dialog, "family-general-english");

    auto* unions = PageOf<CUnionsPage>(dialog);
    ASSERT_NE(unions, nullptr);
    // The family starts without unions, so a record has to be added before the type, date and
    // witnesses have something to belong to. The events are pumped so that the new row is in place
    // when the fields are filled.
    sheettest::Press(*unions, CRecordListPage::kNewButton, true);
    PumpEvents(10);
    sheettest::Choose(unions->GetItem(CUnionsPage::kType), kUnionCivil);
    sheettest::TypeKeys(unions->GetItem(CUnionsPage::kDate), "12 May 1924");
    sheettest::TypeKeys(unions->GetItem(CUnionsPage::kWitnesses), "Tom and Liz");
    auto* title = dynamic_cast<wxChoice*>(unions->GetItem(CUnionsPage::kOfficiatorTitle));
    ASSERT_NE(title, nullptr);
    ASSERT_GT(title->GetCount(), 1u);
    // Each entry carries its value as an integer in the client data pointer, and that value, not
    // the position in the list, is what is chosen. Taking the last of at least two entries makes
    // sure that it is not simply the first one.
    sheettest::Choose(title, static_cast<int32_t>(reinterpret_cast<intptr_t>(title->GetClientData(title->GetCount() - 1))));
    titleChosen = title->GetString(title->GetCount() - 1).utf8_string();
    // Kept outside the lambda for the check after OK, where the stored title must lead back to
    // this same value.
    titleValue = static_cast<int32_t>(reinterpret_cast<intptr_t>(title->GetClientData(title->GetCount() - 1)));
    if (screenshots) SaveScreenshot(dialog, "family-unions-english");

    // The Summary page is visited without an edit on purpose: it has a relation control of its
    // own, and the check after OK shows that this untouched control leaves the 4 chosen on the
    // General page alone.
    auto* summary = PageOf<CFamilySummaryPage>(dialog);
    ASSERT_NE(summary, nullptr);
    if (screenshots) SaveScreenshot(dialog, "family-summary-english");
  };

  EXPECT_EQ(RunSheetWith(*family, {[&](wxDialog& d) {
              edit(d, false);
              d.EndModal(wxID_CANCEL);
            }}),
            kSheetCancel);
  // After Cancel the text, relation, line code and unions are back at their starting values, and
  // the history has gained no step.
  EXPECT_EQ(family->GetPropertyText(FP::kDisplayText).ToUtf8(), "");
  EXPECT_EQ(family->GetRelationType(), 0);
  EXPECT_EQ(family->GetFamilyLineCode(), 0);
  EXPECT_TRUE(family->GetUnions().IsEmpty());
  EXPECT_EQ(history.GetStepCount(), steps);

  EXPECT_EQ(RunSheetWith(*family, {[&](wxDialog& d) {
              edit(d, true);
              sheettest::Press(d, wxID_OK, true);
            }}),
            kSheetOk);
  EXPECT_EQ(family->GetPropertyText(FP::kDisplayText).ToUtf8(), "The Hill farm");
  EXPECT_EQ(family->GetRelationType(), 4) << "the unchanged relation of the Summary page does not undo it";
  EXPECT_EQ(family->GetFamilyLineCode(), kFamilyLinePossiblyMore);
  EXPECT_TRUE(family->GetFamilyFlags() & kFamilySolidLine);
  EXPECT_EQ(family->GetPropertyText(FP::kComment).ToUtf8(), "Married in the spring");
  ASSERT_EQ(family->GetUnions().GetCount(), 1);
  auto* wedding = static_cast<CUnion*>(family->GetUnions().GetAt(0));
  EXPECT_EQ(wedding->GetUnionType(), kUnionCivil);
  EXPECT_EQ(wedding->GetPropertyText(Props::Marriage::kWitnesses).ToUtf8(), "Tom and Liz");
  // The typed date is checked for being present, not for its wording, so the check does not depend
  // on how dates are written out.
  EXPECT_FALSE(wedding->GetPropertyText(Props::Marriage::kDate).ToUtf8().empty());
  {
    PropertyValue title;
    // GetProperty fetches the stored value and GetEnumValue turns it into the entry's number, the
    // form in which the choice control's client data holds it.
    wedding->GetProperty(Props::Marriage::kOfficiatorTitle, title, 0);
    EXPECT_EQ(wedding->GetEnumValue(title, Props::Marriage::kOfficiatorTitle), titleValue)
        << "the title kept as text reads back as the entry chosen: " << titleChosen;
  }
  // Edits on two pages and a new union add a single step, so the one Undo below has to bring back
  // all of them.
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(family->GetRelationType(), 0) << "one step undoes every page";
  EXPECT_EQ(family->GetPropertyText(FP::kDisplayText).ToUtf8(), "");
  EXPECT_TRUE(family->GetUnions().IsEmpty());
}

// The counterpart of the first test: there the relation was changed on the General page, here on
// the Summary page. Together they fix the rule that the page on which the user changed the
// relation decides, whichever of the two it is.
TEST_F(FamilyPagesWindow, TheRelationChangedOnTheSummaryPageWinsOverTheUntouchedGeneralPage) {
  CFamily* family = Couple(Person("John", kGenderMale, 0, 0, nullptr), Person("Mary", kGenderFemale, 120, 0, nullptr), 60);
  Settle();
  RunSheetWith(*family, {[&](wxDialog& d) {
    auto* summary = PageOf<CFamilySummaryPage>(d);
    ASSERT_NE(summary, nullptr);
    sheettest::Choose(summary->GetItem(CFamilySummaryPage::kRelation), 7);
    sheettest::Press(d, wxID_OK, true);
  }});
  EXPECT_EQ(family->GetRelationType(), 7);
}

// The text beside the family-line choice is checked twice: as it stands when the sheet opens on
// each stored code, and as it changes when another code is chosen in an open sheet.
TEST_F(FamilyPagesWindow, TheFamilyLineExplanationFollowsTheValueAndTheChoice) {
  CFamily* family = Couple(Person("John", kGenderMale, 0, 0, nullptr), nullptr, 60);
  Settle();
  const struct {
    int32_t stored;
    const char* starts;
  } cases[] = {
      {0, "The Family Line documents the completion"},
      {1, "The family is complete and there are no more children"},
      {2, "The family may have more children."},
      {3, "At the moment, it is impossible to know"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The code is set straight on the object, past the sheet, so a new snapshot follows to make it
    // the starting point for the sheet that opens next.
    family->SetFamilyLineCode(c.stored);
    family->TakeSnapshot();
    RunSheetWith(*family, {[&](wxDialog& d) {
      auto* general = PageOf<CFamilyGeneralPage>(d);
      ASSERT_NE(general, nullptr);
      // The label may be broken into lines to fit the page, so both sides go through FamWords
      // before they are compared.
      const std::string shown = FamWords(general->GetItem(CFamilyGeneralPage::kExplanation)->GetLabel());
      EXPECT_EQ(shown, FamWords(FamilyLineExplanation(c.stored)));
      // Searching backwards from position 0 can match at the very start or not at all, so a result
      // of 0 means that the text begins with these words.
      EXPECT_EQ(shown.rfind(c.starts, 0), 0u) << shown;
      if (c.stored == 3) SaveScreenshot(d, "family-general-line-3");
    }});
  }
  // 9 lies outside the codes 0 to 3 tried above. The comparison is of the characters, so the two
  // results need not be the same pointer.
  EXPECT_STREQ(FamilyLineExplanation(9), FamilyLineExplanation(0)) << "an unknown value gets the general text";
  // The automatic line colour shows as the relation's own colour.
  family->SetRelationType(4);
  RunSheetWith(*family, {[&](wxDialog& d) {
    auto* general = PageOf<CFamilyGeneralPage>(d);
    ASSERT_NE(general, nullptr);
    auto* picker = dynamic_cast<wxColourPickerCtrl*>(general->GetItem(CFamilyGeneralPage::kLineColor));
    ASSERT_NE(picker, nullptr);
    // A COLORREF keeps red in the lowest byte and blue in the third, so 0x112233 has red 0x33 and
    // blue 0x11. The mask drops the top byte, which is no part of the colour.
    const COLORREF expected = GetRelationStyle(4).colour & 0xFFFFFF;
    EXPECT_EQ(picker->GetColour().Red(), static_cast<int>(expected & 0xFF));
    EXPECT_EQ(picker->GetColour().Blue(), static_cast<int>((expected >> 16) & 0xFF));
    // The relation's rows are samples of the lines.
    auto* relation = dynamic_cast<CRelationSampleCombo*>(general->GetItem(CFamilyGeneralPage::kRelation));
    ASSERT_NE(relation, nullptr);
    EXPECT_GT(relation->GetCount(), 10u);
    relation->Popup();
    PumpEvents(30);
    // The popup window may be missing, in which case only the picture is left out. The list is
    // dismissed again before OK is pressed, so that it does not stand open over the sheet.
    if (wxWindow* popup = relation->GetPopupWindow()) SaveScreenshot(*popup, "family-general-relation-samples");
    relation->Dismiss();
    PumpEvents(10);
    // OK and not Cancel, because the point is what the page writes back: the picker shows a real
    // colour, yet the stored one must stay 0, the value for automatic.
    sheettest::Press(d, wxID_OK, true);
  }});
  EXPECT_EQ(family->GetLineColor(), 0u) << "an untouched picker keeps the colour automatic";
  family->SetRelationType(0);
  family->SetFamilyLineCode(0);
  RunSheetWith(*family, {[&](wxDialog& d) {
    auto* general = PageOf<CFamilyGeneralPage>(d);
    ASSERT_NE(general, nullptr);
    // Starting from code 0, the choice of 1 must change the text while the sheet is open, without
    // OK or a reopening.
    sheettest::Choose(general->GetItem(CFamilyGeneralPage::kFamilyLine), 1);
    EXPECT_EQ(FamWords(general->GetItem(CFamilyGeneralPage::kExplanation)->GetLabel()),
              FamWords(FamilyLineExplanation(1)))
        << "the choice shows its text at once";
  }});
}

// The label box works on the family while the sheet is still open, so Cancel has to undo a change
// already made and not merely drop an edit.
TEST_F(FamilyPagesWindow, MakeLabelEmptiesTheChildrenAndCancelTakesItBack) {
  CIndividual* father = Person("John", kGenderMale, 0, 0, nullptr);
  CIndividual* mother = Person("Mary", kGenderFemale, 120, 0, nullptr);
  CFamily* family = Couple(father, mother, 60);
  Child(family, "Ann", "3 Mar 1925", 20);
  Child(family, "Bob", "4 Apr 1927", 100);
  Settle();
  // Cancel comes first. It must bring the family back, or the second round would not find two
  // children and an unticked box; after OK the family stays a label, so the rounds cannot be
  // swapped.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    RunSheetWith(*family, {[&](wxDialog& d) {
      auto* summary = PageOf<CFamilySummaryPage>(d);
      ASSERT_NE(summary, nullptr);
      CGrid& grid = summary->ChildrenGrid()->Grid();
      EXPECT_EQ(GridGetRowCount(grid), 2);
      // The count belongs to the caption only while there are children to count: "Children (2)"
      // before the box is ticked, plain "Children" after.
      EXPECT_EQ(summary->GetItem(CChildrenSummaryPage::kGridCaption)->GetLabel(), "Children (2)");
      EXPECT_TRUE(summary->GetItem(CChildrenSummaryPage::kChangeChildrenOrder)->IsEnabled());
      sheettest::ClickBox(*summary, CChildrenSummaryPage::kMakeLabel, true);
      PumpEvents(10);
      EXPECT_TRUE(family->GetFamilyFlags() & kFamilyIsLabel) << "the box acts at once";
      EXPECT_EQ(GridGetRowCount(grid), 0);
      EXPECT_EQ(summary->GetItem(CChildrenSummaryPage::kGridCaption)->GetLabel(), "Children");
      EXPECT_FALSE(summary->ChildrenGrid()->IsEnabled());
      EXPECT_FALSE(summary->GetItem(CChildrenSummaryPage::kChangeChildrenOrder)->IsEnabled());
      EXPECT_FALSE(summary->GetItem(CFamilySummaryPage::kOrderUnknown)->IsEnabled());
      sheettest::Press(d, confirm ? wxID_OK : wxID_CANCEL, true);
    }});
    EXPECT_EQ((family->GetFamilyFlags() & kFamilyIsLabel) != 0, confirm);
  }
}

// John has a second family with Rose, where Eve is the child, and Ann is also adopted into Carl's
// family. So each "other" field has one known answer, while Mary, who has one family, must leave
// hers blank.
TEST_F(FamilyPagesWindow, TheSummaryShowsParentsTheirOtherFamiliesAndTheChildrensOtherParents) {
  CIndividual* father = Person("John", kGenderMale, 0, 0, nullptr);
  CIndividual* mother = Person("Mary", kGenderFemale, 120, 0, nullptr);
  CIndividual* second = Person("Rose", kGenderFemale, 300, 0, nullptr);
  CIndividual* stranger = Person("Carl", kGenderMale, 500, 0, nullptr);
  CFamily* family = Couple(father, mother, 60);
  CFamily* earlier = Couple(father, second, 240);
  CFamily* other = Couple(stranger, nullptr, 480);
  CIndividual* ann = Child(family, "Ann", "3 Mar 1925", 20);
  Child(earlier, "Eve", "1 Jan 1920", 260);
  // This second link is what gives Ann another parent; without it the field for the children's
  // other parents would have nothing to show.
  Link(ann, other, kLinkTypeAdopted);
  Settle();
  // The same answers are expected in both layout directions: turning the layout must not change
  // what the fields hold.
  for (bool hebrew : {false, true}) {
    SetRightToLeftLayout(hebrew);
    RunSheetWith(*family, {[&](wxDialog& d) {
      auto* summary = PageOf<CFamilySummaryPage>(d);
      ASSERT_NE(summary, nullptr);
      auto text = [&](int32_t id) { return summary->GetItem(id)->GetLabel().utf8_string(); };
      auto value = [&](int32_t id) { return dynamic_cast<wxTextCtrl*>(summary->GetItem(id))->GetValue().utf8_string(); };
      EXPECT_EQ(value(CFamilySummaryPage::kFather), "John");
      EXPECT_EQ(value(CFamilySummaryPage::kMother), "Mary");
      EXPECT_FALSE(value(CFamilySummaryPage::kFatherFamilyNumber).empty());
      EXPECT_EQ(value(CFamilySummaryPage::kFatherOtherMates), "Rose");
      EXPECT_EQ(value(CFamilySummaryPage::kFatherOtherChildren), "Eve");
      EXPECT_EQ(value(CFamilySummaryPage::kMotherFamilyNumber), "") << "one family only";
      EXPECT_EQ(value(CFamilySummaryPage::kMotherOtherMates), "");
      EXPECT_EQ(value(CFamilySummaryPage::kChildrenOtherParents), "Ann: Carl");
      // Eve is listed as the father's other child but not counted here, as she belongs to his
      // other family.
      EXPECT_EQ(text(CChildrenSummaryPage::kGridCaption), "Children (1)");
      SaveScreenshot(d, hebrew ? "family-summary-hebrew" : "family-summary-two-families-english");
      if (hebrew) {
        auto* general = PageOf<CFamilyGeneralPage>(d);
        ASSERT_NE(general, nullptr);
        SaveScreenshot(d, "family-general-hebrew");
        // Called for showing the page; the pointer is needed only to know that the page was found.
        ASSERT_NE(PageOf<CUnionsPage>(d), nullptr);
        SaveScreenshot(d, "family-unions-hebrew");
      }
    }});
  }
}

// ---------------------------------------------------------------------------
// The order dialogs

TEST_F(FamilyPagesWindow, ChangeChildrenOrderWithOneChildOffersOnlyTheBirthDates) {
  // One child leaves nothing to arrange, so choosing the list is disabled along with both move
  // buttons, and the dates are what is selected.
  CFamily* family = Couple(Person("John", kGenderMale, 0, 0, nullptr), nullptr, 60);
  Child(family, "Ann", "3 Mar 1925", 20);
  Settle();
  ModalDialogs dialogs;
  // Actions queued directly have no fallback Cancel as QueueActions gives, so each one must end
  // its dialog itself.
  dialogs.Queue([](wxDialog& d) {
    PumpEvents(20);
    EXPECT_FALSE(d.FindWindow(COrderDialog::kByList)->IsEnabled());
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(COrderDialog::kByDate))->GetValue());
    EXPECT_FALSE(d.FindWindow(COrderDialog::kMoveBefore)->IsEnabled());
    EXPECT_FALSE(d.FindWindow(COrderDialog::kMoveAfter)->IsEnabled());
    d.EndModal(wxID_CANCEL);
  });
  // The function reports whether the dialog was confirmed, so Cancel gives false.
  EXPECT_FALSE(ShowChildrenOrderDialog(frame, *family));
}

// Follows one order through its life: none stored, stored by OK, kept by Cancel, cleared by
// choosing the dates, and brought back by Undo.
TEST_F(FamilyPagesWindow, MovingChildrenStoresTheFamilysOrderAndTheBirthDatesClearIt) {
  CFamily* family = Couple(Person("John", kGenderMale, 0, 0, nullptr), Person("Mary", kGenderFemale, 120, 0, nullptr), 60);
  CIndividual* ann = Child(family, "Ann", "3 Mar 1925", 20);
  CIndividual* bob = Child(family, "Bob", "4 Apr 1927", 60);
  CIndividual* cid = Child(family, "Cid", "5 May 1929", 100);
  Settle();
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& d) {
    PumpEvents(20);
    auto* dialog = dynamic_cast<CChildrenOrderDialog*>(&d);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(COrderDialog::kByDate))->GetValue()) << "no order yet";
    EXPECT_FALSE(d.FindWindow(COrderDialog::kMoveBefore)->IsEnabled()) << "only with the list";
    EXPECT_FALSE(dialog->Grid()->IsEnabled());
    sheettest::ClickBox(d, COrderDialog::kByList, true);
    EXPECT_TRUE(dialog->Grid()->IsEnabled());
    EXPECT_TRUE(d.FindWindow(COrderDialog::kHint)->IsEnabled());
    EXPECT_FALSE(d.FindWindow(COrderDialog::kMoveBefore)->IsEnabled()) << "the first row has nothing before it";
    EXPECT_TRUE(d.FindWindow(COrderDialog::kMoveAfter)->IsEnabled());
    // Cid to the top, then Ann after Bob.
    GridSetCurRowIndex(dialog->Grid()->Grid(), 2);
    PumpEvents(5);
    // By birth the rows are Ann, Bob, Cid. The moved row stays current, so the second press moves
    // Cid again: Ann, Cid, Bob and then Cid, Ann, Bob.
    sheettest::Press(d, COrderDialog::kMoveBefore, true);
    sheettest::Press(d, COrderDialog::kMoveBefore, true);
    EXPECT_FALSE(d.FindWindow(COrderDialog::kMoveBefore)->IsEnabled());
    GridSetCurRowIndex(dialog->Grid()->Grid(), 1);
    PumpEvents(5);
    // Row 1 now holds Ann, and moving her down gives Cid, Bob, Ann, the order expected after OK.
    sheettest::Press(d, COrderDialog::kMoveAfter, true);
    EXPECT_FALSE(d.FindWindow(COrderDialog::kMoveAfter)->IsEnabled()) << "the last row";
    SaveScreenshot(d, "change-children-order-english");
    sheettest::Press(d, wxID_OK, true);
  });
  EXPECT_TRUE(ShowChildrenOrderDialog(frame, *family));
  // The first list is the stored order, the second the children as the family gives them. Both are
  // checked because an order that is stored but not followed would pass the first alone.
  EXPECT_EQ(FamListOf(*family, FP::kChildrenOrder), (std::vector<void*>{cid, bob, ann}));
  EXPECT_EQ(FamListOf(*family, FP::kChildren), (std::vector<void*>{cid, bob, ann}));
  EXPECT_EQ(history.GetStepCount(), steps + 1) << "OK is one step";

  // Opened again: the list is chosen; Cancel keeps the order, the dates clear it.
  SetRightToLeftLayout(true);
  dialogs.Queue([&](wxDialog& d) {
    PumpEvents(20);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(COrderDialog::kByList))->GetValue());
    SaveScreenshot(d, "change-children-order-hebrew");
    // The dates are chosen and then cancelled, so the three stored entries below prove that the
    // radio button itself does not touch the family.
    sheettest::ClickBox(d, COrderDialog::kByDate, true);
    d.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(ShowChildrenOrderDialog(frame, *family));
  EXPECT_EQ(FamListOf(*family, FP::kChildrenOrder).size(), 3u);
  dialogs.Queue([&](wxDialog& d) {
    PumpEvents(20);
    sheettest::ClickBox(d, COrderDialog::kByDate, true);
    EXPECT_FALSE(dynamic_cast<CChildrenOrderDialog&>(d).Grid()->IsEnabled());
    sheettest::Press(d, wxID_OK, true);
  });
  EXPECT_TRUE(ShowChildrenOrderDialog(frame, *family));
  EXPECT_TRUE(FamListOf(*family, FP::kChildrenOrder).empty());
  EXPECT_EQ(FamListOf(*family, FP::kChildren), (std::vector<void*>{ann, bob, cid})) << "by birth again";
  // One Undo takes back the clearing alone, so the stored order returns and not the state before
  // there was one.
  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(FamListOf(*family, FP::kChildrenOrder), (std::vector<void*>{cid, bob, ann}));
}

// Shows where an order is kept. With children in two families the list belongs to the individual,
// since no single family holds all the rows; with children in one family it belongs to that
// family.
TEST_F(FamilyPagesWindow, AnIndividualWithChildrenInTwoFamiliesOrdersItsOwnListAndWithOneTheFamilys) {
  CIndividual* father = Person("John", kGenderMale, 0, 0, nullptr);
  CFamily* first = Couple(father, Person("Mary", kGenderFemale, 120, 0, nullptr), 60);
  CFamily* second = Couple(father, Person("Rose", kGenderFemale, 300, 0, nullptr), 240);
  CIndividual* ann = Child(first, "Ann", "3 Mar 1925", 20);
  CIndividual* eve = Child(second, "Eve", "1 Jan 1920", 260);
  Settle();

  ChildOrderTarget both = FindChildOrderTarget(*father);
  EXPECT_EQ(both.owner, father);
  EXPECT_EQ(both.propertyId, IP::kChildrenOrder);
  EXPECT_EQ(both.rows.size(), 2u);

  // The individual's own order: Ann before Eve, against the dates.
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& d) {
    PumpEvents(20);
    auto& dialog = dynamic_cast<CChildrenOrderDialog&>(d);
    sheettest::ClickBox(d, COrderDialog::kByList, true);
    const std::vector<void*> shown = dialog.GridRows();
    ASSERT_EQ(shown.size(), 2u);
    // By birth Eve comes before Ann, but the test does not count on the opening order: it moves
    // Ann up only if she is not first already, so the result is Ann, Eve either way.
    if (shown[0] != ann) {
      GridSetCurRowIndex(dialog.Grid()->Grid(), 1);
      PumpEvents(5);
      sheettest::Press(d, COrderDialog::kMoveBefore, true);
    }
    sheettest::Press(d, wxID_OK, true);
  });
  EXPECT_TRUE(ShowChildrenOrderDialog(frame, *father));
  EXPECT_EQ(FamListOf(*father, IP::kChildrenOrder), (std::vector<void*>{ann, eve}));
  // The individual's order must not spill over into the order of a family.
  EXPECT_TRUE(FamListOf(*first, FP::kChildrenOrder).empty());

  // Mary has children in one family only: that family's order is edited,
  // and a list of her own (left from older files) goes on OK only.
  CIndividual* mary = nullptr;
  PtrArray parentsOfFirst;
  first->GetPropertyList(FP::kParents, parentsOfFirst);
  // Mary was created inline, so she is found as the parent who is not the father. The list holds
  // untyped pointers, which go back through IRuntimeObject before being narrowed to the
  // individual.
  for (void* p : parentsOfFirst)
    if (p != father) mary = static_cast<CIndividual*>(static_cast<IRuntimeObject*>(p));
  ASSERT_NE(mary, nullptr);
  PtrArray stale;
  stale.Add(ann);
  // Gives Mary a list of her own although her one family decides the order. The snapshot after it
  // makes this list part of the starting state, so that Cancel has something to keep.
  ASSERT_EQ(mary->SetPropertyList(IP::kChildrenOrder, stale), kPropOk);
  mary->TakeSnapshot();
  ChildOrderTarget one = FindChildOrderTarget(*mary);
  EXPECT_EQ(one.owner, first);
  EXPECT_EQ(one.propertyId, FP::kChildrenOrder);
  // The target names the individual whose own list gives way to the family's, which is how OK
  // knows what to remove.
  EXPECT_EQ(one.replacedOwnOrder, mary);
  dialogs.Queue([](wxDialog& d) { d.EndModal(wxID_CANCEL); });
  EXPECT_FALSE(ShowChildrenOrderDialog(frame, *mary));
  EXPECT_EQ(FamListOf(*mary, IP::kChildrenOrder).size(), 1u) << "Cancel keeps her list";
  dialogs.Queue([](wxDialog& d) {
    PumpEvents(20);
    // Nothing is rearranged before OK: confirming is enough to remove her own list.
    sheettest::Press(d, wxID_OK, true);
  });
  EXPECT_TRUE(ShowChildrenOrderDialog(frame, *mary));
  EXPECT_TRUE(FamListOf(*mary, IP::kChildrenOrder).empty()) << "OK removes it";
}

TEST_F(FamilyPagesWindow, ChangeSpouseOrderStoresTheFamiliesAndKeepsTheGridLayout) {
  CIndividual* father = Person("John", kGenderMale, 0, 0, nullptr);
  CFamily* first = Couple(father, Person("Mary", kGenderFemale, 120, 0, nullptr), 60);
  CFamily* second = Couple(father, Person("Rose", kGenderFemale, 300, 0, nullptr), 240);
  Settle();
  // The starting order is read from the document and not assumed, so the expected result is simply
  // these two entries swapped.
  const std::vector<void*> before = FamListOf(*father, IP::kFamilies);
  ASSERT_EQ(before.size(), 2u);
  ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& d) {
    PumpEvents(20);
    auto& dialog = dynamic_cast<CSpouseOrderDialog&>(d);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(COrderDialog::kByDate))->GetValue());
    sheettest::ClickBox(d, COrderDialog::kByList, true);
    GridSetCurRowIndex(dialog.Grid()->Grid(), 1);
    PumpEvents(5);
    // Moving row 1 up turns before[0], before[1] into before[1], before[0].
    sheettest::Press(d, COrderDialog::kMoveBefore, true);
    SaveScreenshot(d, "change-spouse-order-english");
    sheettest::Press(d, wxID_OK, true);
  });
  EXPECT_TRUE(ShowSpouseOrderDialog(frame, *father));
  EXPECT_EQ(FamListOf(*father, IP::kFamiliesOrder), (std::vector<void*>{before[1], before[0]}));
  TextBuffer layout;
  EXPECT_TRUE(RegReadPathValue(kSpouseOrderLayoutSetting, layout)) << "the grid's layout is kept";
  dialogs.Queue([&](wxDialog& d) {
    PumpEvents(20);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d.FindWindow(COrderDialog::kByList))->GetValue());
    // Going back to the dates and confirming empties the stored list, just as with the children's
    // order.
    sheettest::ClickBox(d, COrderDialog::kByDate, true);
    sheettest::Press(d, wxID_OK, true);
  });
  EXPECT_TRUE(ShowSpouseOrderDialog(frame, *father));
  EXPECT_TRUE(FamListOf(*father, IP::kFamiliesOrder).empty());
  (void)first;
  (void)second;
}


// Two kinds of "nothing to order" are kept apart: a null owner means that the object has no such
// order, while an owner with no rows means that there is nothing to arrange yet.
TEST_F(FamilyPagesWindow, TheOrderDialogsRefuseWhatCannotBeOrderedAndLeaveALoneIndividualAlone) {
  CIndividual* alone = Person("Solo", kGenderMale, 0, 0, nullptr);
  CFamily* empty = Family(300, 100);
  Settle();
  // Kinds without children or mates have no order.
  auto* link = new CPedigreeLink;
  EXPECT_EQ(FindChildOrderTarget(*link).owner, nullptr);
  EXPECT_EQ(FindSpouseOrderTarget(*empty).owner, nullptr);
  // No action is queued for this call, because it must return false without opening a dialog.
  EXPECT_FALSE(ShowSpouseOrderDialog(frame, *empty)) << "no dialog for a family";
  // This link was never added to the document, so the test deletes it itself.
  delete link;
  // An individual without families orders nothing: the list cannot be chosen.
  ModalDialogs dialogs;
  dialogs.Queue([](wxDialog& d) {
    PumpEvents(20);
    EXPECT_FALSE(d.FindWindow(COrderDialog::kByList)->IsEnabled());
    sheettest::Press(d, wxID_OK, true);
  });
  // OK still counts as confirmed with an empty grid, but no order is stored.
  EXPECT_TRUE(ShowChildrenOrderDialog(frame, *alone));
  EXPECT_TRUE(FamListOf(*alone, IP::kChildrenOrder).empty());
  ChildOrderTarget none = FindChildOrderTarget(*empty);
  EXPECT_EQ(none.owner, empty);
  EXPECT_TRUE(none.rows.empty());
}

// The order dialog has its own OK inside the sheet's. What it confirms shows on the page at once,
// yet the sheet's Cancel must still take it back.
TEST_F(FamilyPagesWindow, AnOrderChangedFromTheSummaryGoesWithTheSheetsCancel) {
  CFamily* family = Couple(Person("John", kGenderMale, 0, 0, nullptr), nullptr, 60);
  CIndividual* ann = Child(family, "Ann", "3 Mar 1925", 20);
  CIndividual* bob = Child(family, "Bob", "4 Apr 1927", 100);
  Settle();
  // Cancel runs first so that the second round starts from the birth order again; only then is row
  // 1 Bob, the child that the inner dialog moves to the top.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    RunSheetWith(*family, {[&](wxDialog& d) {
                             auto* summary = PageOf<CFamilySummaryPage>(d);
                             ASSERT_NE(summary, nullptr);
                             // This press opens the order dialog, which is answered by the second
                             // action while the first is still running. The press returns when
                             // that dialog has closed, so the next line already sees the new
                             // order.
                             sheettest::Press(*summary, CChildrenSummaryPage::kChangeChildrenOrder, true);
                             EXPECT_EQ(summary->ShownChildren().GetAt(0), bob) << "the page shows the new order";
                             sheettest::Press(d, confirm ? wxID_OK : wxID_CANCEL, true);
                           },
                           [&](wxDialog& d) {
                             auto& dialog = dynamic_cast<CChildrenOrderDialog&>(d);
                             sheettest::ClickBox(d, COrderDialog::kByList, true);
                             GridSetCurRowIndex(dialog.Grid()->Grid(), 1);
                             PumpEvents(5);
                             sheettest::Press(d, COrderDialog::kMoveBefore, true);
                             sheettest::Press(d, wxID_OK, true);
                           }});
    if (confirm) { EXPECT_EQ(FamListOf(*family, FP::kChildrenOrder), (std::vector<void*>{bob, ann})); }
    else { EXPECT_TRUE(FamListOf(*family, FP::kChildrenOrder).empty()) << "the sheet's Cancel takes the order back"; }
  }
}

// ---------------------------------------------------------------------------
// The individual's Family page

TEST_F(FamilyPagesWindow, TheIndividualsFamilyPageShowsRelativesAndOpensTheOrderDialogs) {
  // Ann stands in the middle: a child of John and Mary with Bob as sibling, and with Carl the
  // parent of Dot. So parents, siblings, mates and children on her page each have one expected
  // name.
  CIndividual* father = Person("John", kGenderMale, 0, 0, nullptr);
  CIndividual* mother = Person("Mary", kGenderFemale, 120, 0, nullptr);
  CFamily* parents = Couple(father, mother, 60);
  CIndividual* ann = Child(parents, "Ann", "3 Mar 1925", 20);
  CIndividual* bob = Child(parents, "Bob", "4 Apr 1927", 100);
  CIndividual* husband = Person("Carl", kGenderMale, 300, 200, nullptr);
  CFamily* own = Couple(husband, ann, 200);
  CIndividual* kid = Child(own, "Dot", "1 Jan 1950", 200);
  Settle();
  for (bool hebrew : {false, true}) {
    SetRightToLeftLayout(hebrew);
    RunFamilyPage(*ann, {[&](wxDialog& d) {
      auto* page = PageOf<CIndividualFamilyPage>(d);
      ASSERT_NE(page, nullptr);
      auto value = [&](int32_t id) { return dynamic_cast<wxTextCtrl*>(page->GetItem(id))->GetValue().utf8_string(); };
      EXPECT_EQ(value(CIndividualFamilyPage::kFathers), "John");
      EXPECT_EQ(value(CIndividualFamilyPage::kMothers), "Mary");
      EXPECT_EQ(value(CIndividualFamilyPage::kSiblings), "Bob");
      EXPECT_EQ(value(CIndividualFamilyPage::kMates), "Carl");
      // Ann is born before Bob, so with no stored order she ranks first among her parents'
      // children.
      EXPECT_EQ(value(CIndividualFamilyPage::kFamilyRank), "1");
      EXPECT_TRUE(page->GetItem(CIndividualFamilyPage::kChangeFamilyRank)->IsEnabled());
      CGrid& grid = page->ChildrenGrid()->Grid();
      ASSERT_EQ(GridGetRowCount(grid), 1);
      TextBuffer scratch;
      EXPECT_STREQ(PackedTextToNarrow(GridGetCellText(grid, 0, 2, scratch)).c_str(), "Carl")
          << "the child's other parent";
      SaveScreenshot(d, hebrew ? "individual-family-hebrew" : "individual-family-english");
    }});
  }
  SetRightToLeftLayout(false);
  // Change Family Rank orders the parents' family: Ann after Bob.
  RunFamilyPage(*ann, {[&](wxDialog& d) {
                         auto* page = PageOf<CIndividualFamilyPage>(d);
                         ASSERT_NE(page, nullptr);
                         // Opens the order dialog, which the second action answers. Moving Ann
                         // from row 0 below Bob makes her the second child, and the page must show
                         // this without being reopened.
                         sheettest::Press(*page, CIndividualFamilyPage::kChangeFamilyRank, true);
                         EXPECT_EQ(dynamic_cast<wxTextCtrl*>(page->GetItem(CIndividualFamilyPage::kFamilyRank))
                                       ->GetValue()
                                       .utf8_string(),
                                   "2")
                             << "the page shows the new rank";
                         d.EndModal(wxID_OK);
                       },
                       [&](wxDialog& d) {
                         auto& dialog = dynamic_cast<CChildrenOrderDialog&>(d);
                         // The rank is a place among the parents' children, so the dialog must
                         // work on the parents' family and not on the one Ann has with Carl.
                         EXPECT_EQ(dialog.Target().owner, parents);
                         sheettest::ClickBox(d, COrderDialog::kByList, true);
                         GridSetCurRowIndex(dialog.Grid()->Grid(), 0);
                         PumpEvents(5);
                         sheettest::Press(d, COrderDialog::kMoveAfter, true);
                         sheettest::Press(d, wxID_OK, true);
                       }});
  EXPECT_EQ(FamListOf(*parents, FP::kChildrenOrder), (std::vector<void*>{bob, ann}));
  // Make Label on the person: no children shown, the order cannot change.
  RunFamilyPage(*ann, {[&](wxDialog& d) {
    auto* page = PageOf<CIndividualFamilyPage>(d);
    ASSERT_NE(page, nullptr);
    sheettest::ClickBox(*page, CChildrenSummaryPage::kMakeLabel, true);
    // As on the family's sheet, the box reaches the object before the sheet is confirmed.
    EXPECT_TRUE(ann->IsLabel());
    EXPECT_EQ(GridGetRowCount(page->ChildrenGrid()->Grid()), 0);
    EXPECT_FALSE(page->GetItem(CChildrenSummaryPage::kChangeChildrenOrder)->IsEnabled());
    d.EndModal(wxID_OK);
  }});
  (void)kid;
}

}  // namespace
