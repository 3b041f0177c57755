// The General pages of labels, shapes, secrets and the links on real
// windows, driven as a user drives them: the closed-figure toggle, the
// pedigree link's type and adoption controls, the label's padding, Swap on
// both relationships, the social relationship's default look, the
// emotional type list and its samples, the twin's type and siblings, and
// the union that shows its family.
#include "controls/LinkPages.h"
#include "controls/ObjectPages.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>

#include "controls/CatalogueWindows.h"
#include "controls/Combo.h"
#include "controls/WindowHandle.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/PicturePages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"
#include "tests/controls/PropertySheetTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// What a user does to a control, as the control's own events.
void OpClick(wxWindow* control) {
  // The assertion returns from this helper only. The calling test goes on after a missing control,
  // with the failure recorded.
  ASSERT_NE(control, nullptr);
  wxCommandEvent press(wxEVT_BUTTON, control->GetId());
  // Setting a wxCheckBox from code sends no event and a made-up event does not move the tick, so
  // both are done here. An unticked box is first ticked, then its handler gets an event with the
  // value 1, as after a real click.
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
    check->SetValue(!check->GetValue());
    press.SetEventType(wxEVT_CHECKBOX);
    press.SetInt(check->GetValue() ? 1 : 0);
  }
  // The sender is filled in for handlers that ask for it. ProcessEvent runs the handlers before it
  // returns, so a test can check the result on the next line.
  press.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(press);
}

std::string OpText(wxWindow* control) { return control ? U16ToUtf8(GetWxWindowText(*control)) : "<none>"; }

// Fixture for the object sheets. Tests build objects in the document, open a sheet with RunSheet
// and act on it inside the callback, then check the object and the number of undo steps once the
// sheet has closed.
class ObjectPagesWindow : public sheettest::SheetWindowTest {
 protected:
  ObjectPagesWindow() : SheetWindowTest("Object sheets") {}
  CIndividual* Person(const char* name, int32_t gender, int32_t x, int32_t y) {
    CIndividual* person = doc->NewIndividualAt(nullptr, x, y, gender);
    person->SetPropertyTextMarked(Props::Individual::kNameFirst, name);
    return person;
  }
  // Makes a link between a person and a family. The document and both ends are set before the link
  // is added, so it enters the document complete.
  CPedigreeLink* Link(CIndividual* person, CFamily* family, int32_t type) {
    auto* link = new CPedigreeLink;
    link->SetOwnerDocument(doc.get());
    link->SetEnds(person, family, type);
    doc->AddObjectUndoable(link, nullptr);
    return link;
  }
  template <class Page>
  static Page* OpenPage(CPropertySheetBase& sheet) {
    return sheettest::ShowPage<Page>(sheet);
  }
  // Tests take this count before a sheet and compare it afterwards, to show that all the edits of
  // one sheet make a single step.
  int32_t Steps() { return doc->History().GetStepCount(); }
  // Undo needs a list for the objects it touched; the tests look at the objects themselves, so the
  // list is dropped.
  void UndoOnce() {
    PtrArray affected;
    doc->History().Undo(nullptr, affected);
  }
};

// ---------------------------------------------------------------------------
// Shape

TEST_F(ObjectPagesWindow, TheClosedFigureTogglesAtOnceAndTwiceRestoresTheArrows) {
  auto* shape = Add(new CShape);
  shape->MakeArrowLine();
  shape->TakeSnapshot();
  ASSERT_FALSE(shape->IsClosed());
  // Kept to show that closing the figure and undoing it brings back the arrow the line had, not
  // just its open state.
  const int32_t arrowEnd = shape->GetArrowEnd();
  const int32_t steps = Steps();
  // The callback runs while the sheet is open, and RunSheet returns how it was closed. Checks
  // inside the callback therefore see edits before OK, and checks after it see what was kept.
  EXPECT_EQ(RunSheet(*shape,
                     [&](CPropertySheetBase& sheet) {
                       auto* page = OpenPage<CShapePage>(sheet);
                       ASSERT_NE(page, nullptr);
                       EXPECT_FALSE(page->GetItem(CShapePage::kFillColor)->IsEnabled()) << "an open line has no fill";
                       EXPECT_TRUE(page->GetItem(CShapePage::kArrowBegin)->IsEnabled());
                       EXPECT_TRUE(page->GetItem(CShapePage::kArrowEnd)->IsEnabled());

                       // The first of three clicks: open to closed, back to open, then closed
                       // again before OK. Fill and arrows swap their enabled state each time,
                       // because a closed figure has a fill and an open one has arrow ends.
                       OpClick(page->GetItem(CShapePage::kClosed));
                       EXPECT_TRUE(shape->IsClosed()) << "closed at once, before OK";
                       EXPECT_TRUE(page->GetItem(CShapePage::kFillColor)->IsEnabled());
                       EXPECT_FALSE(page->GetItem(CShapePage::kArrowBegin)->IsEnabled());
                       EXPECT_FALSE(page->GetItem(CShapePage::kArrowEnd)->IsEnabled());
                       SaveScreenshot(sheet, "object-pages-shape-closed");

                       OpClick(page->GetItem(CShapePage::kClosed));
                       EXPECT_FALSE(shape->IsClosed());
                       EXPECT_FALSE(page->GetItem(CShapePage::kFillColor)->IsEnabled());
                       EXPECT_TRUE(page->GetItem(CShapePage::kArrowBegin)->IsEnabled());
                       EXPECT_TRUE(page->GetItem(CShapePage::kArrowEnd)->IsEnabled());
                       OpClick(page->GetItem(CShapePage::kClosed));
                       page->PressSheetOk();
                     }),
            kSheetOk);
  EXPECT_TRUE(shape->IsClosed());
  EXPECT_EQ(Steps(), steps + 1) << "the toggles are one step with the sheet";
  // One undo has to cover all three clicks, since they count as one step.
  UndoOnce();
  EXPECT_FALSE(shape->IsClosed());
  EXPECT_EQ(shape->GetArrowEnd(), arrowEnd);

  // Cancel takes a toggle back.
  RunSheet(*shape, [&](CPropertySheetBase& sheet) {
    auto* page = OpenPage<CShapePage>(sheet);
    ASSERT_NE(page, nullptr);
    // This callback never presses OK, so the sheet ends as cancelled and the toggle must not
    // survive it.
    OpClick(page->GetItem(CShapePage::kClosed));
    EXPECT_TRUE(shape->IsClosed());
  });
  EXPECT_FALSE(shape->IsClosed());
  EXPECT_EQ(Steps(), steps + 1) << "Cancel adds no step (the undone one stays redoable)";
}

// ---------------------------------------------------------------------------
// Pedigree link

TEST_F(ObjectPagesWindow, ThePedigreeTypeDecidesTheFamilyBoxAndTheAdoptionControls) {
  CFamily* family = doc->NewFamilyAt(nullptr, 0, 100);
  family->SetPropertyTextMarked(kPropName, "Lindqvist");
  CIndividual* father = Person("Erik", kGenderMale, 0, 0);
  CIndividual* child = Person("Anna", kGenderFemale, 60, 220);
  CPedigreeLink* parentLink = Link(father, family, kLinkTypeParent);
  CPedigreeLink* childLink = Link(child, family, kLinkTypeBiological);
  // Runs after both links are in the document and before the family's texts are read, so that
  // those texts can take the new links into account.
  doc->UpdateReferences();
  const std::string children = family->GetPropertyText(Props::Family::kChildren).ToUtf8();
  const std::string name = family->GetPropertyText(kPropName).ToUtf8();
  // The two texts must differ, or the family box could not show whether it holds the children or
  // the family's name.
  ASSERT_NE(children, name);

  // One visit to a link's sheet: the type to choose, and what the page must then show. A parent
  // link names the children in the family box, a child link names the family.
  struct Case {
    CPedigreeLink* link;
    int32_t chooseType;  // 0: only look
    bool adoptionEnabled;
    std::string familyBox;
  };
  // The adoption controls are on for adopted and foster only. The last row chooses the biological
  // type the link already has, and they must stay off.
  const Case cases[] = {
      {parentLink, 0, false, children},
      {childLink, 0, false, name},
      {childLink, kLinkTypeAdopted, true, name},
      {childLink, kLinkTypeFoster, true, name},
      {childLink, kLinkTypeBiological, false, name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.chooseType) + " of link " + std::to_string(c.link->GetLinkType()));
    // Each visit ends in Cancel, so the next row for the same link starts from its first type
    // again and the rows do not depend on each other.
    const int32_t before = c.link->GetLinkType();
    RunSheet(*c.link, [&](CPropertySheetBase& sheet) {
      auto* page = OpenPage<CPedigreeLinkPage>(sheet);
      ASSERT_NE(page, nullptr);
      if (c.chooseType) {
        sheettest::Choose(page->GetItem(CPedigreeLinkPage::kType), c.chooseType);
        EXPECT_EQ(c.link->GetLinkType(), c.chooseType) << "stored at once";
      }
      EXPECT_EQ(OpText(page->GetItem(CPedigreeLinkPage::kIndividual)),
                c.link->GetIndividual() == father ? father->GetDisplayName() : child->GetDisplayName());
      EXPECT_EQ(OpText(page->GetItem(CPedigreeLinkPage::kFamily)), c.familyBox);
      // The five adoption controls switch together, while the birth date checked below stays
      // enabled for each type.
      for (int id : {CPedigreeLinkPage::kAdoptionDate, CPedigreeLinkPage::kAdoptionAge,
                     CPedigreeLinkPage::kAdoptionPlace, CPedigreeLinkPage::kAdoptionAgency,
                     CPedigreeLinkPage::kAdoptionSource})
        EXPECT_EQ(page->GetItem(id)->IsEnabled(), c.adoptionEnabled) << "control " << id;
      EXPECT_TRUE(page->GetItem(CPedigreeLinkPage::kBirthDate)->IsEnabled());
      // The colour shown is the type's own while the link has none.
      auto* picker = dynamic_cast<wxColourPickerCtrl*>(page->GetItem(CPedigreeLinkPage::kColor));
      ASSERT_NE(picker, nullptr);
      // The mask keeps the 24 colour bits, so a value in the top byte of the default colour cannot
      // upset the comparison with the picker.
      EXPECT_EQ(static_cast<uint32_t>(picker->GetColour().GetRGB()),
                GetPedigreeDefaultColor(c.link->GetLinkType()) & 0xFFFFFF);
      if (c.chooseType == kLinkTypeAdopted) SaveScreenshot(sheet, "object-pages-pedigree-adopted");
    });
    EXPECT_EQ(c.link->GetLinkType(), before) << "Cancel takes the chosen type back";
  }

  // OK keeps a chosen type, as one step, with the references built for it.
  const int32_t steps = Steps();
  RunSheet(*childLink, [&](CPropertySheetBase& sheet) {
    auto* page = OpenPage<CPedigreeLinkPage>(sheet);
    ASSERT_NE(page, nullptr);
    sheettest::Choose(page->GetItem(CPedigreeLinkPage::kType), kLinkTypeAdopted);
    page->PressSheetOk();
  });
  EXPECT_EQ(childLink->GetLinkType(), kLinkTypeAdopted);
  EXPECT_EQ(Steps(), steps + 1);
  // The test makes no UpdateReferences call after the sheet, so the family must be reported here
  // as a result of pressing OK alone.
  EXPECT_EQ(childLink->GetNonBiologicalFamily(), family);
  UndoOnce();
  EXPECT_EQ(childLink->GetLinkType(), kLinkTypeBiological);
}

// ---------------------------------------------------------------------------
// Label

TEST_F(ObjectPagesWindow, TheLabelPaddingIsStoredAsTypedAndNeverAboveOneHundred) {
  // The parser skips a leading space, reads digits up to the first other character and caps the
  // result at 100, so " 042x" gives 42. Negative or empty text gives -1, which stays apart from a
  // real padding of 0.
  EXPECT_EQ(CLabelPage::PaddingFromText(u"150"), 100);
  // Twenty nines do not fit in a 64-bit integer, so the cap must hold even where a plain
  // conversion would overflow.
  EXPECT_EQ(CLabelPage::PaddingFromText(u"99999999999999999999"), 100) << "no overflow";
  EXPECT_EQ(CLabelPage::PaddingFromText(u" 042x"), 42);
  EXPECT_EQ(CLabelPage::PaddingFromText(u"-5"), -1);
  EXPECT_EQ(CLabelPage::PaddingFromText(u""), -1);

  auto* label = Add(new CLabel);
  const int32_t original = label->GetPadding();
  struct Case {
    const char* typed;
    int32_t stored;
    const char* shown;
  };
  // Only "150" is rewritten in the field, to the 100 that was stored. "abc" stays as typed while
  // the padding is 0, the value the row before it stored. The last row leaves 100, which is what
  // the check after OK expects.
  const Case cases[] = {{"150", 100, "100"}, {"7", 7, "7"}, {"0", 0, "0"}, {"abc", 0, "abc"}, {"100", 100, "100"}};
  const int32_t steps = Steps();
  RunSheet(*label, [&](CPropertySheetBase& sheet) {
    auto* page = OpenPage<CLabelPage>(sheet);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(OpText(page->GetItem(CLabelPage::kPadding)), std::to_string(original)) << "loading stores nothing";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      auto* field = dynamic_cast<wxTextCtrl*>(page->GetItem(CLabelPage::kPadding));
      ASSERT_NE(field, nullptr);
      // SetValue on a wxTextCtrl sends a text event, as typing does, so the page reacts before the
      // next line. ChangeValue would send none.
      field->SetValue(c.typed);
      EXPECT_EQ(label->GetPadding(), c.stored) << "stored at once";
      EXPECT_EQ(OpText(field), c.shown);
    }
    SaveScreenshot(sheet, "object-pages-label-padding");
    page->PressSheetOk();
  });
  EXPECT_EQ(label->GetPadding(), 100);
  // Five texts were entered in one sheet, and they still count as one step. The undo below must go
  // back past all of them to the original padding.
  EXPECT_EQ(Steps(), steps + 1);
  UndoOnce();
  EXPECT_EQ(label->GetPadding(), original);

  // The outline is set at once and offers the fill it gave the box.
  RunSheet(*label, [&](CPropertySheetBase& sheet) {
    auto* page = OpenPage<CLabelPage>(sheet);
    ASSERT_NE(page, nullptr);
    // Read inside the sheet, so the check holds whether the label started with an outline or
    // without one.
    const bool was = label->GetOutline();
    OpClick(page->GetItem(CLabelPage::kOutline));
    EXPECT_NE(label->GetOutline(), was);
    auto* fill = dynamic_cast<wxColourPickerCtrl*>(page->GetItem(CLabelPage::kFillColor));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(fill->GetColour().GetRGB()), label->GetFillColor() & 0xFFFFFF);
  });
  EXPECT_EQ(label->GetPadding(), original) << "Cancel";
}

// ---------------------------------------------------------------------------
// Swap

TEST_F(ObjectPagesWindow, SwapReversesASocialAndAnEmotionalRelationshipAtOnce) {
  auto* school = Add(new CSocialEntity);
  // The second line is there to show that the page names an entity by the first line of its text:
  // the box must read "Village school".
  school->SetPropertyTextMarked(Props::TextBox::kText, "Village school\nfounded 1850");
  auto* church = Add(new CSocialEntity);
  church->SetPropertyTextMarked(Props::TextBox::kText, "Parish church");
  CIndividual* anna = Person("Anna", kGenderFemale, 0, 0);
  CIndividual* erik = Person("Erik", kGenderMale, 200, 0);
  auto* social = Add(new CSocialRelationship);
  social->SetEnds(school, church);
  social->TakeSnapshot();
  auto* emotional = Add(new CEmotionalRelationship);
  emotional->SetEnds(anna, erik);
  // A type is set so that the last check of the test can show that swapping changes the ends and
  // not the type.
  emotional->SetLinkType(5);
  emotional->TakeSnapshot();

  struct Case {
    CLinkObject* link;
    CDrawObject* first;
    CDrawObject* second;
    int box1, box2;
  };
  // Both links are handled through their common base class, so the same steps run on each. Only
  // the numbers of the two name boxes differ between the pages.
  const Case cases[] = {
      {social, school, church, CSocialRelationshipPage::kEntity1, CSocialRelationshipPage::kEntity2},
      {emotional, anna, erik, CEmotionalRelationshipPage::kEntity1, CEmotionalRelationshipPage::kEntity2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link->GetTypeCode());
    // Gives the text a box should show for an end: the first line for the two social entities, the
    // display name for the two people.
    const auto name = [&](CDrawObject* o) -> std::string {
      if (o == school) return "Village school";
      if (o == church) return "Parish church";
      return dynamic_cast<CZarqObject*>(o)->GetDisplayName();
    };
    // Cancel comes first and must leave the ends as they were, so the confirmed round starts from
    // the same order and can use the same opening checks.
    for (bool confirm : {false, true}) {
      RunSheet(*c.link, [&](CPropertySheetBase& sheet) {
        // The two pages are different classes, so the page is taken by position and through its
        // base class instead of with OpenPage.
        auto* page = dynamic_cast<CObjectPropertyPage*>(sheet.GetPage(0));
        ASSERT_NE(page, nullptr);
        page->ActivateSelf();
        EXPECT_EQ(OpText(page->GetItem(c.box1)), name(c.first));
        EXPECT_EQ(OpText(page->GetItem(c.box2)), name(c.second));
        // Both pages use this same number for the control that reverses the ends, so one click
        // line serves both cases.
        OpClick(page->GetItem(1011));
        EXPECT_EQ(c.link->GetFirst(), c.second) << "reversed at once";
        EXPECT_EQ(c.link->GetSecond(), c.first);
        EXPECT_EQ(OpText(page->GetItem(c.box1)), name(c.second)) << "the boxes follow";
        EXPECT_EQ(OpText(page->GetItem(c.box2)), name(c.first));
        if (confirm) {
          SaveScreenshot(sheet, "object-pages-swapped-" + std::to_string(c.link->GetTypeCode()));
          page->PressSheetOk();
        }
      });
      // After Cancel the first end is the old one again; after OK it is the former second end.
      EXPECT_EQ(c.link->GetFirst(), confirm ? c.second : c.first);
    }
    // One undo is enough for both rounds, because only the confirmed one changed the link for
    // good.
    UndoOnce();
    EXPECT_EQ(c.link->GetFirst(), c.first) << "undo reverses it back";
  }
  EXPECT_EQ(emotional->GetLinkType(), 5) << "a swap keeps the look";
}

// ---------------------------------------------------------------------------
// The social relationship's default look

TEST_F(ObjectPagesWindow, SetAsDefaultValueShowsAndStoresTheLookNewSocialRelationshipsTake) {
  // The defaults are shared by the whole program, so they are saved here and put back on the last
  // line. The assertions of this test sit inside callbacks and return only from those, so that
  // last line is still reached when one fails.
  const SocialLinkLook saved = GetSocialRelationshipDefaults();
  auto* plain = Add(new CSocialRelationship);
  EXPECT_EQ(SocialLinkLook::Of(*plain), saved) << "the program starts with a new link's look";
  auto* caretaker = Add(new CSocialRelationship);
  caretaker->MakeCaretaker();
  caretaker->TakeSnapshot();

  // Opens the link's sheet and returns whether the box was ticked on opening, which is read before
  // any click. With tick it ticks an unticked box but never clears one; without confirm the sheet
  // is cancelled.
  const auto checkedFor = [&](CSocialRelationship& link, bool tick, bool confirm) {
    bool shown = false;
    RunSheet(link, [&](CPropertySheetBase& sheet) {
      auto* page = OpenPage<CSocialRelationshipPage>(sheet);
      ASSERT_NE(page, nullptr);
      auto* box = dynamic_cast<wxCheckBox*>(page->GetItem(CSocialRelationshipPage::kSetAsDefault));
      ASSERT_NE(box, nullptr);
      shown = box->GetValue();
      if (tick && !box->GetValue()) OpClick(box);
      if (confirm) page->PressSheetOk();
    });
    return shown;
  };
  // The box tells whether the link's look equals the current defaults. The plain link has them at
  // the start, so its box opens ticked.
  EXPECT_TRUE(checkedFor(*plain, false, false));
  EXPECT_FALSE(checkedFor(*caretaker, true, false)) << "another look";
  EXPECT_EQ(GetSocialRelationshipDefaults(), saved) << "a checked box that is cancelled changes nothing";
  // Still unticked on opening, because the round before was cancelled. This time OK stores the
  // look, so the two checks that follow find the answers turned round: ticked for the caretaker,
  // unticked for the plain link.
  EXPECT_FALSE(checkedFor(*caretaker, true, true));
  EXPECT_EQ(GetSocialRelationshipDefaults(), SocialLinkLook::Of(*caretaker)) << "OK stores the look";
  EXPECT_TRUE(checkedFor(*caretaker, false, false));
  EXPECT_FALSE(checkedFor(*plain, false, false));

  // Each named field counts; the connection is no part of the look.
  SocialLinkLook look = SocialLinkLook::Of(*plain);
  for (int field = 0; field < 5; ++field) {
    // A fresh copy for each round, so that exactly one field differs. Flipping one bit always
    // changes a value, for example a pattern of 0 becomes 1, so a comparison that left a field out
    // would fail here.
    SocialLinkLook other = look;
    switch (field) {
      case 0: other.pattern ^= 1; break;
      case 1: other.arrowBegin ^= 1; break;
      case 2: other.arrowEnd ^= 1; break;
      case 3: other.lineColor ^= 0x10; break;
      default: other.sizeCode ^= 1; break;
    }
    EXPECT_NE(other, look) << "field " << field;
  }
  // Without this, social relationships made by later tests in the same run would start from the
  // caretaker's look.
  SetSocialRelationshipDefaults(saved);
}

// ---------------------------------------------------------------------------
// Emotional relationship type list

TEST_F(ObjectPagesWindow, TheEmotionalTypeIsStoredAtOnceWithItsDescriptionAndItsListDrawsSamples) {
  CIndividual* anna = Person("Anna", kGenderFemale, 0, 0);
  CIndividual* erik = Person("Erik", kGenderMale, 200, 0);
  auto* link = Add(new CEmotionalRelationship);
  link->SetEnds(anna, erik);
  link->SetLinkType(1);
  link->TakeSnapshot();
  RunSheet(*link, [&](CPropertySheetBase& sheet) {
    auto* page = OpenPage<CEmotionalRelationshipPage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* combo = dynamic_cast<CEmotionalTypeCombo*>(page->GetItem(CEmotionalRelationshipPage::kType));
    ASSERT_NE(combo, nullptr);
    int looks = 0;
    // Each row with a look above 0 adds one to the sum. Rows without a look may stand in the list
    // and are not counted, so the total is compared with the number of looks and not with the
    // number of rows.
    for (unsigned i = 0; i < combo->GetCount(); ++i) looks += combo->LookOf(static_cast<int>(i)) > 0;
    EXPECT_EQ(looks, kEmotionalLinkCount) << "every look";
    // The selection is a row number, so LookOf turns it into a type before it is compared.
    EXPECT_EQ(combo->LookOf(combo->GetSelection()), 1);
    EXPECT_EQ(OpText(page->GetItem(CEmotionalRelationshipPage::kDescription)),
              CEmotionalRelationshipPage::DescriptionOf(1));
    sheettest::Choose(combo, 12);
    EXPECT_EQ(link->GetLinkType(), 12) << "stored at once";
    const std::string description = CEmotionalRelationshipPage::DescriptionOf(12);
    // Guards the next check, which would pass without showing anything if both texts were empty.
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(OpText(page->GetItem(CEmotionalRelationshipPage::kDescription)), description);
    // The list must be open and have had time to paint before its picture is taken. It is closed
    // again while the sheet is still there.
    combo->Popup();
    PumpEvents(60);
    SaveScreenshot(*combo->GetPopupWindow(), "object-pages-emotional-list");
    SaveScreenshot(sheet, "object-pages-emotional-general");
    combo->Dismiss();
    PumpEvents(20);
  });
  EXPECT_EQ(link->GetLinkType(), 1) << "Cancel";
}

// ---------------------------------------------------------------------------
// Twin

TEST_F(ObjectPagesWindow, TheTwinListsItsSiblingsAndItsTypeBringsItsColour) {
  CFamily* family = doc->NewFamilyAt(nullptr, 0, 100);
  auto* twin = new CTwin;
  // There is no helper for twins, so the steps of Link are repeated: the document is set, then the
  // twin is added, and only then do links refer to it.
  twin->SetOwnerDocument(doc.get());
  doc->AddObjectUndoable(twin, nullptr);
  for (const char* name : {"Ada", "Ida"}) {
    // Puts Ada at 20 and Ida at 80 across, so the siblings do not lie on top of each other.
    CPedigreeLink* link = Link(Person(name, kGenderFemale, name[0] == 'A' ? 20 : 80, 220), family, kLinkTypeBiological);
    // This makes the child a sibling of the twin. Two such links give the two rows expected in the
    // grid.
    link->SetTwin(twin);
  }
  twin->SetFamily(family);
  // Starts as fraternal, so choosing identical in the sheet is a real change.
  twin->SetTwinType(kTwinFraternal);
  twin->TakeSnapshot();
  RunSheet(*twin, [&](CPropertySheetBase& sheet) {
    auto* page = OpenPage<CTwinPage>(sheet);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SiblingGrid(), nullptr);
    EXPECT_EQ(page->SiblingGrid()->Grid().GetRowCount(), 2);
    sheettest::Choose(page->GetItem(CTwinPage::kType), kTwinIdentical);
    EXPECT_EQ(twin->GetTwinType(), kTwinIdentical) << "stored at once";
    auto* picker = dynamic_cast<wxColourPickerCtrl*>(page->GetItem(CTwinPage::kColor));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(picker->GetColour().GetRGB()), CTwin::GetDefaultColor(kTwinIdentical) & 0xFFFFFF);
    SaveScreenshot(sheet, "object-pages-twin");
    page->PressSheetOk();
  });
  EXPECT_EQ(twin->GetTwinType(), kTwinIdentical);
  // The picker shows the default colour of the type, but 0 stays stored and stands for automatic.
  // If OK saved the shown colour, the twin would keep it when its type changed later.
  EXPECT_EQ(twin->GetColor(), 0u) << "an untouched picker leaves the colour automatic";
}

// ---------------------------------------------------------------------------
// Labels with pictures, unions

TEST_F(ObjectPagesWindow, ALabelOpensOnItsPicturesAndAUnionOnItsFamilysPages) {
  auto* label = Add(new CLabel);
  RunSheet(*label, [&](CPropertySheetBase& sheet) {
    EXPECT_EQ(sheet.GetActivePageIndex(), 0);
    // Stops the callback before pages 1 and 2 are read, should the sheet have fewer than three.
    ASSERT_GE(sheet.GetPageCount(), 3);
    EXPECT_NE(dynamic_cast<CLabelPage*>(sheet.GetPage(0)), nullptr);
    EXPECT_NE(dynamic_cast<CCommentsPage*>(sheet.GetPage(1)), nullptr);
    EXPECT_EQ(sheet.GetPage(2)->GetTemplateId(), kPicturesPageTemplate);
  });
  auto* picture = Add(new CPicture);
  label->SetPictureFile(picture);
  label->TakeSnapshot();
  // The second sheet opens on the pictures only if the label has a picture to show, so this is
  // settled first.
  ASSERT_NE(label->GetPrimaryPicture(), nullptr);
  RunSheet(*label, [&](CPropertySheetBase& sheet) {
    EXPECT_EQ(sheet.GetActivePageIndex(), 2) << "the Pictures page";
  });

  CFamily* family = doc->NewFamilyAt(nullptr, 0, 100);
  // Two unions for the two answers of FindFamilyOfUnion: this one belongs to the family, while the
  // loose one below is in the document but in no family, which gives null.
  CUnion* held = family->FindUnion(kUnionCivil, true);
  ASSERT_NE(held, nullptr);
  auto* loose = Add(new CUnion);
  EXPECT_EQ(FindFamilyOfUnion(*doc, *held), family);
  EXPECT_EQ(FindFamilyOfUnion(*doc, *loose), nullptr);
  // This sheet is never run. Pages are only added and counted, and DeletePages at the end of the
  // test removes them.
  CPropertySheetBase sheet(frame);
  EXPECT_EQ(AddUnionPages(&sheet, *loose, true), 0) << "no family, no pages";
  // May be null when no pages are registered for families, so both outcomes are accepted below: no
  // pages at all, or as many as the family has.
  const PropertyPagesFunc familyPages = FindPropertyPages(kTypeFamily);
  const int added = AddUnionPages(&sheet, *held, true);
  if (!familyPages) {
    EXPECT_EQ(added, 0) << "without the family's row a union has no sheet";
  } else {
    // A second sheet gets the family's pages directly, so the count to expect comes from the
    // family and no number has to be kept up to date here.
    CPropertySheetBase direct(frame);
    EXPECT_EQ(added, familyPages(&direct, *family, true)) << "the family's own pages";
    direct.DeletePages();
  }
  sheet.DeletePages();
}

// ---------------------------------------------------------------------------
// Each kind's General page, English and Hebrew

TEST_F(ObjectPagesWindow, EveryKindsGeneralPageInEnglishAndHebrew) {
  // One object of each kind is built with its ends, family or twin in place, so that its General
  // page has something to show.
  CFamily* family = doc->NewFamilyAt(nullptr, 0, 100);
  family->SetPropertyTextMarked(kPropName, "Lindqvist");
  CIndividual* anna = Person("Anna", kGenderFemale, 0, 220);
  CIndividual* erik = Person("Erik", kGenderMale, 200, 0);
  auto* entity = Add(new CSocialEntity);
  entity->InitAsNew();
  auto* label = Add(new CLabel);
  MakeTextLabel(*label, true);
  auto* shape = Add(new CShape);
  shape->MakePolygon();
  auto* social = Add(new CSocialRelationship);
  social->SetEnds(entity, erik);
  auto* emotional = Add(new CEmotionalRelationship);
  emotional->SetEnds(anna, erik);
  emotional->SetLinkType(3);
  CPedigreeLink* link = Link(anna, family, kLinkTypeAdopted);
  auto* twin = new CTwin;
  twin->SetOwnerDocument(doc.get());
  doc->AddObjectUndoable(twin, nullptr);
  link->SetTwin(twin);
  twin->SetFamily(family);
  // The secret is made from its type code through the factory. The cast is checked before the
  // object is added, because a wrong type would give null.
  auto* secret = dynamic_cast<CZarqObject*>(CreateObjectByType(kTypeSecret));
  ASSERT_NE(secret, nullptr);
  Add(secret);
  // Runs once all links, ends and the twin are set, so the sheets open on up-to-date references.
  doc->UpdateReferences();
  CZarqObject* objects[] = {label, entity, shape, secret, social, emotional, link, twin};
  for (bool hebrew : {false, true}) {
    // Set before the sheets of this round are opened, so that each is laid out in this direction.
    // Eight objects in two rounds give sixteen sheets.
    SetRightToLeftLayout(hebrew);
    for (CZarqObject* object : objects) {
      object->TakeSnapshot();
      SCOPED_TRACE(object->GetTypeCode());
      RunSheet(*object, [&](CPropertySheetBase& sheet) {
        ASSERT_GE(sheet.GetPageCount(), 1);
        // A sheet can open on another page, as a label with a picture does, so the first one is
        // chosen explicitly.
        sheet.SetActivePage(0);
        PumpEvents(40);
        EXPECT_EQ(sheet.GetLayoutDirection(), hebrew ? wxLayout_RightToLeft : wxLayout_LeftToRight);
        // The title is expected to hold the English word in both rounds: the setting turns the
        // layout round but does not translate the title.
        EXPECT_EQ(U16ToUtf8(sheet.GetTitleWide()).find("Properties") != std::string::npos, true)
            << U16ToUtf8(sheet.GetTitleWide());
        // Type code and direction are both in the name, so no picture overwrites another.
        SaveScreenshot(sheet, std::string("object-pages-general-") + std::to_string(object->GetTypeCode()) +
                                  (hebrew ? "-hebrew" : "-english"));
      });
    }
  }
}

}  // namespace

namespace {

// The pattern and arrow lists show samples; solid and "no arrow" are the
// value 0, which must save like any other row.
TEST_F(ObjectPagesWindow, ThePatternAndArrowSampleListsSaveEveryRowSolidIncluded) {
  auto* shape = Add(new CShape);
  shape->MakeArrowLine();
  shape->TakeSnapshot();
  auto* social = Add(new CSocialRelationship);
  struct Case {
    CZarqObject* object;
    int pattern;
    int arrowEnd;
  };
  // For each object a row with values above 0 comes before the row of zeros, so 0 is a real
  // change. A save that took 0 for "nothing chosen" would leave the shape at pattern 3 and arrow
  // 2.
  const Case cases[] = {{shape, 3, 2}, {shape, 0, 0}, {social, 12, 4}, {social, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.object->GetTypeCode()) + " pattern " + std::to_string(c.pattern));
    RunSheet(*c.object, [&](CPropertySheetBase& sheet) {
      // The shape and the social relationship have different page classes, but both number these
      // two lists 2411 and 2415, so the base class is enough.
      auto* page = dynamic_cast<CObjectPropertyPage*>(sheet.GetPage(0));
      ASSERT_NE(page, nullptr);
      page->ActivateSelf();
      PumpEvents(10);
      for (const auto& [id, value] : {std::pair{2411, c.pattern}, std::pair{2415, c.arrowEnd}}) {
        CComboBase* list = CComboBase::FromHandle(ToHandle(page->GetItem(id)));
        ASSERT_NE(list, nullptr) << id;
        ASSERT_GE(list->GetCurSel(), 0) << "the stored value has its row";
        // The row is found by the value it carries, not by its position. If no row carries the
        // value, the selection stays where it was.
        for (int32_t row = 0; row < list->GetCount(); ++row)
          if (static_cast<int>(list->GetItemData(row)) == value) list->SetCurSel(row);
      }
      page->PressSheetOk();
    });
    // The cases hold only shapes and social relationships, so one of the two casts succeeds and
    // the other gives null, which picks the getter below.
    auto* asShape = dynamic_cast<CShape*>(c.object);
    auto* asSocial = dynamic_cast<CSocialRelationship*>(c.object);
    EXPECT_EQ(asShape ? asShape->GetPattern() : asSocial->GetPattern(), c.pattern);
    EXPECT_EQ(asShape ? asShape->GetArrowEnd() : asSocial->GetArrowEnd(), c.arrowEnd);
  }
}

}  // namespace
