// The user's own tags on real windows: the custom-tag pages of object
// sheets (rows, the 250-row cap, scrolling, hover descriptions, values in
// one undo step), the Tag Editor (name rules, layouts, preview, Cancel that
// asks and rolls everything back), the Tag Definitions sheet and the custom
// tag menus.
#include "controls/CustomTagPages.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CatalogueWindows.h"
#include "controls/Combo.h"
#include "controls/DataTip.h"
#include "controls/DialogBase.h"
#include "controls/PropertyPageFactory.h"
#include "controls/SmallControls.h"
#include "controls/TagEditor.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "support/ModalDialogs.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"
#include "tests/controls/PropertySheetTest.h"

namespace {

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

std::string TagGroupName(const CCollection& collection, int group) { return CustomTagGroupNameUtf8(collection, group); }

// Finds the editor page by the type of its collection, so tests do not depend on the page order.
// Answers null when the sheet has no such page.
CTagEditorPage* EditorPageFor(CPropertySheetBase& sheet, int32_t typeCode) {
  for (CTagEditorPage* page : sheettest::PagesOf<CTagEditorPage>(sheet))
    if (page->GetCollection().GetTypeId() == typeCode) return page;
  return nullptr;
}

class CustomTagPagesWindow : public sheettest::SheetWindowTest {
 protected:
  CustomTagPagesWindow() : SheetWindowTest("Custom tags", /*fixedDates=*/false) {}
  void InstallHooks() override {
    InstallPropertyPages();
    // Tips are told that the program is in the foreground, which a test run cannot count on. The
    // earlier probe is kept so that RestoreHooks can put it back.
    previousProbe = SetDataTipForegroundProbe([] { return true; });
  }
  void RestoreHooks() override {
    HideDataTip();
    SetDataTipForegroundProbe(previousProbe);
  }
  // A function with a return value cannot use ASSERT, so a failed creation is noted with EXPECT
  // and answered with null, and the callers assert on the result. The snapshot comes last, when
  // the object already belongs to the document.
  CZarqObject* AddObject(int32_t typeCode) {
    auto* object = dynamic_cast<CZarqObject*>(CreateObjectByType(typeCode));
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    doc->AddToLists(object);
    object->TakeSnapshot();
    return object;
  }
  CCollection& Collection(int32_t typeCode) {
    CCollection* collection = doc->GetCollection(typeCode);
    EXPECT_NE(collection, nullptr);
    return *collection;
  }
  // A layout named `name` holding `count` new tags "<prefix>1".. with
  // descriptions; answers the layout's index.
  int AddLayout(int32_t typeCode, const char* name, int count, const std::string& prefix) {
    CCollection& collection = Collection(typeCode);
    TagGroup& group = collection.AddTagGroup();
    SetPackedFromUtf8(group.name, name);
    for (int i = 1; i <= count; ++i) {
      const std::string tagName = prefix + std::to_string(i);
      CPropertyDef* tag = collection.AddCustomTag(tagName.c_str());
      collection.SetCustomTagDescription(*tag, ("About " + tagName).c_str());
      group.ids.push_back(tag->GetId());
    }
    return collection.GetTagGroupCount() - 1;
  }
  // Runs the Tag Editor with `body` inside its modal run.
  int RunTagEditor(const std::function<void(CPropertySheetBase&)>& body) {
    return sheettest::RunModalSheet([&] { return EditCustomTags(*doc, frame); }, body);
  }

  ForegroundProbe previousProbe = nullptr;
};

// ---------------------------------------------------------------------------
// Custom Tags page

TEST_F(CustomTagPagesWindow, AGroupOf260TagsShows250RowsThatScrollWithinTheirRange) {
  AddLayout(kTypePlace, "Survey", 260, "field");
  CZarqObject* place = AddObject(kTypePlace);
  ASSERT_NE(place, nullptr);
  for (bool rightToLeft : {false, true}) {
    SetRightToLeftLayout(rightToLeft);
    sheettest::RunSheet(frame, *place, [&](CPropertySheetBase& sheet) {
      auto pages = sheettest::PagesOf<CCustomTagsPage>(sheet);
      ASSERT_EQ(pages.size(), 1u);
      CCustomTagsPage& page = *pages[0];
      page.ActivateSelf();
      PumpEvents(40);
      EXPECT_EQ(sheet.GetPageTitle(sheet.GetPageIndex(&page)), u"Survey");
      ASSERT_EQ(page.GetRowCount(), CCustomTagsPage::kMaxRows);
      EXPECT_EQ(U16ToUtf8(page.GetRowLabel(249)->GetTextW()), "field250");
      EXPECT_EQ(page.GetRowLabel(249)->GetStaticStyles() & kStaticNoPrefix, kStaticNoPrefix);
      EXPECT_EQ(page.GetRowsPanel()->FindWindow(CCustomTagsPage::kFirstEdit + 250), nullptr) << "no 251st field";
      ASSERT_NE(page.GetScrollBar(), nullptr);
      ASSERT_TRUE(page.GetScrollBar()->IsShown());
      const int range = page.GetRowScrollRange();
      ASSERT_GT(range, 0);
      const int height = page.GetRowsPanel()->GetClientSize().y;
      // The top of the first field at scroll position 0 is the base that later positions are
      // measured from.
      const int firstTop = page.GetEdit(0)->GetPosition().y;

      // Line, page, thumb, top and bottom, each clamped to the range.
      struct Step {
        wxEventType request;
        int thumb;
        int expected;
      };
      // The steps build on each other, each starting where the last one stopped. With a panel 400
      // high, a line down gives 40, a page down 40 + 360 = 400, and a page up 40 again. Thumb
      // requests are absolute positions: 5000 past the range ends at the range, and -40 ends at 0.
      const Step steps[] = {
          {wxEVT_SCROLL_LINEUP, 0, 0},
          {wxEVT_SCROLL_LINEDOWN, 0, height / 10},
          {wxEVT_SCROLL_PAGEDOWN, 0, height / 10 + height * 9 / 10},
          {wxEVT_SCROLL_PAGEUP, 0, height / 10},
          {wxEVT_SCROLL_THUMBTRACK, 123, 123},
          {wxEVT_SCROLL_THUMBTRACK, range + 5000, range},
          {wxEVT_SCROLL_BOTTOM, 0, range},
          {wxEVT_SCROLL_LINEDOWN, 0, range},
          {wxEVT_SCROLL_TOP, 0, 0},
          {wxEVT_SCROLL_THUMBTRACK, -40, 0},
      };
      for (const Step& step : steps) {
        page.Scroll(step.request, step.thumb);
        EXPECT_EQ(page.GetScrollPosition(), step.expected) << step.request;
        // Scroll positions are pixels: at position 123 the first field stands 123 pixels above its
        // starting place. This catches a page that updates its position but leaves the rows where
        // they were.
        EXPECT_EQ(page.GetEdit(0)->GetPosition().y, firstTop - step.expected) << "the rows move with the bar";
      }
      // The bar's own notices take the same way.
      wxScrollEvent lineDown(wxEVT_SCROLL_LINEDOWN, page.GetScrollBar()->GetId(), 0, wxVERTICAL);
      lineDown.SetEventObject(page.GetScrollBar());
      page.GetScrollBar()->GetEventHandler()->ProcessEvent(lineDown);
      EXPECT_EQ(page.GetScrollPosition(), height / 10);
      // At the bottom the last field shows whole.
      page.Scroll(wxEVT_SCROLL_BOTTOM);
      // A range that is too short would leave field 250 cut off at the lower edge, and one that is
      // far too long would push it out above the panel. The two checks below cover both.
      const wxRect last = page.GetEdit(249)->GetRect();
      EXPECT_GE(last.GetTop(), 0);
      EXPECT_LE(last.GetBottom(), height);
      page.Scroll(wxEVT_SCROLL_TOP);
      EXPECT_EQ(page.GetScrollBar()->GetThumbPosition(), 0);
      PumpEvents(10);
      // Labels stand right-aligned before their fields, in the first quarter.
      const wxRect label = page.GetRowLabel(0)->GetRect();
      const wxRect edit = page.GetEdit(0)->GetRect();
      // The side-by-side order is checked for the left-to-right sheet only. There the label ends
      // between 1 and 8 pixels before its field begins.
      if (!rightToLeft) {
        EXPECT_LT(label.GetRight(), edit.GetLeft());
        EXPECT_GE(label.GetRight(), edit.GetLeft() - 8);
      }
      SaveScreenshot(sheet, rightToLeft ? "custom-tags-page-hebrew" : "custom-tags-page-english");
    });
  }
}

TEST_F(CustomTagPagesWindow, RestingOnALabelShowsItsTagsDescription) {
  AddLayout(kTypePlace, "Notes", 3, "note");
  CZarqObject* place = AddObject(kTypePlace);
  ASSERT_NE(place, nullptr);
  sheettest::RunSheet(frame, *place, [&](CPropertySheetBase& sheet) {
    auto pages = sheettest::PagesOf<CCustomTagsPage>(sheet);
    ASSERT_EQ(pages.size(), 1u);
    pages[0]->ActivateSelf();
    PumpEvents(20);
    // A page whose rows fit may have no scroll bar at all or a hidden one, and either is right.
    EXPECT_TRUE(!pages[0]->GetScrollBar() || !pages[0]->GetScrollBar()->IsShown()) << "three rows fit";
    // The hover handler is called directly, so the test neither moves the mouse nor waits for a
    // delay. Row 1 is the second tag, whose description AddLayout wrote as "About note2".
    pages[0]->GetRowLabel(1)->OnHoverShowTip(0, 0);
    PumpEvents(10);
    EXPECT_EQ(U16ToUtf8(GetDataTipText()), "About note2");
    pages[0]->GetRowLabel(1)->OnHoverLeave(0, 0);
  });
}

TEST_F(CustomTagPagesWindow, ATypedValueIsKeptOnOkAsOneUndoStepAndDroppedOnCancel) {
  AddLayout(kTypePlace, "Research", 2, "ref");
  const CCollection& places = Collection(kTypePlace);
  // The id of ref2, the tag behind row 1. The tests type into that row and then read the object's
  // property by this id.
  const int32_t second = places.GetTagGroup(0)->ids[1];
  CZarqObject* place = AddObject(kTypePlace);
  ASSERT_NE(place, nullptr);
  // A place's sheet is saved only with a name.
  place->SetPropertyTextMarked(Props::Place::kName, "Haifa");
  // A second snapshot, so that the name just set belongs to the state the sheet starts from. The
  // undo steps are counted only after this.
  place->TakeSnapshot();
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  // Types into row 1 as a user would and leaves the value in the field. Whether it reaches the
  // place is decided by the button pressed afterwards. A failed ASSERT in here leaves only this
  // lambda, not the test.
  const auto type = [](CPropertySheetBase& sheet, const char16_t* text) {
    auto pages = sheettest::PagesOf<CCustomTagsPage>(sheet);
    ASSERT_EQ(pages.size(), 1u);
    pages[0]->ActivateSelf();
    PumpEvents(10);
    pages[0]->GetEdit(1)->SetTextW(text);
  };
  EXPECT_EQ(sheettest::RunSheet(frame, *place,
                                [&](CPropertySheetBase& sheet) {
                                  type(sheet, u"Parish book 4");
                                  sheettest::Press(sheet, wxID_CANCEL, true);
                                }),
            kSheetCancel);
  EXPECT_EQ(place->GetPropertyText(second).ToUtf8(), "");
  EXPECT_EQ(history.GetStepCount(), steps);

  EXPECT_EQ(sheettest::RunSheet(frame, *place,
                                [&](CPropertySheetBase& sheet) {
                                  type(sheet, u"Kirchenbuch 4 \u00FC");
                                  sheettest::Press(sheet, wxID_OK, true);
                                }),
            kSheetOk);
  EXPECT_EQ(place->GetPropertyText(second).ToUtf8(), "Kirchenbuch 4 \xC3\xBC");
  // The typed value must cost exactly one step, so that a single Undo empties the property again
  // and a single Redo brings back the whole text, with its non-ASCII letter.
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(place->GetPropertyText(second).ToUtf8(), "");
  history.Redo(nullptr, affected);
  EXPECT_EQ(place->GetPropertyText(second).ToUtf8(), "Kirchenbuch 4 \xC3\xBC");

  // The page shows the stored value when it opens again.
  sheettest::RunSheet(frame, *place, [&](CPropertySheetBase& sheet) {
    auto pages = sheettest::PagesOf<CCustomTagsPage>(sheet);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(U16ToUtf8(pages[0]->GetEdit(1)->GetTextW()), "Kirchenbuch 4 \xC3\xBC");
  });
}

// ---------------------------------------------------------------------------
// Tag Editor

TEST_F(CustomTagPagesWindow, TagNamesFollowTheRulesAndRefusalsSayWhy) {
  AddLayout(kTypeIndividual, "Looks", 1, "eye");
  CCollection& individuals = Collection(kTypeIndividual);
  // This tag is in the collection but in no layout. Its id is kept to show later that typing its
  // name brings in this very tag.
  CPropertyDef* spare = individuals.AddCustomTag("hair");  // a tag outside the layout
  const int32_t spareId = spare->GetId();
  // Records each message box and answers it with OK, so a refusal does not stop the test to wait
  // for a user.
  MessageBoxRecorder boxes(IDOK);
  struct NameCase {
    const char16_t* typed;
    bool accepted;
    const char* messageStart;  // of the refusal
    const char* reason;        // the rule's own text, in the refusal
  };
  // All names are typed into row 0, one after the other. Letters outside ASCII are refused even
  // where they are letters in their language, and the text depends on whether one stands first or
  // later. The literal for the third name is split before its last letter, because "e" is a hex
  // digit and would otherwise become part of the escape.
  const NameCase cases[] = {
      {u"2nd_eye", false, "The tag name '2nd_eye' is not valid.", "must begin with a letter"},
      {u"eye colour", false, "The tag name 'eye colour' is not valid.", "only letters, digits"},
      {u"Gr\u00F6\u00DFe", false, "The tag name 'Gr\xC3\xB6\xC3\x9F" "e' is not valid.", "only letters, digits"},
      {u"\u00C9tat", false, "The tag name '\xC3\x89tat' is not valid.", "must begin with a letter"},
      {u"Birth", false, "The tag name 'Birth' is reserved by Zarquel", nullptr},
      {u"Eye.Colour", true, nullptr, nullptr},
      {u"_note2", true, nullptr, nullptr},
  };
  RunTagEditor([&](CPropertySheetBase& sheet) {
    EXPECT_EQ(sheet.GetActivePageIndex(), 1) << "the second page first";
    CTagEditorPage* page = EditorPageFor(sheet, kTypeIndividual);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    page->SelectLayout(0);
    PumpEvents(10);
    CGrid& tags = page->TagGrid()->Grid();
    for (const NameCase& c : cases) {
      SCOPED_TRACE(U16ToUtf8(c.typed));
      const size_t before = boxes.boxes().size();
      const int32_t customBefore = individuals.CountCustomTags();
      tags.SetCellText(0, CTagEditorPage::kTagName, c.typed);
      // A refused name can leave the cell in edit. Cancelling that edit lets the next case start
      // from a closed cell and adds no further message.
      if (tags.IsEditing()) tags.EndEdit(kGridEndCancel, false);
      // Read again for each case, since an accepted name puts another tag's id into the row.
      const int32_t inRow = individuals.GetTagGroup(0)->ids[0];
      if (c.accepted) {
        EXPECT_EQ(boxes.boxes().size(), before);
        EXPECT_STREQ(individuals.GetDefinition(inRow)->GetName(), U16ToUtf8(c.typed).c_str());
        // The count goes up by one, so the typed name made a new tag. The tag that stood in the
        // row before was not renamed and stays in the collection.
        EXPECT_EQ(individuals.CountCustomTags(), customBefore + 1) << "a new tag";
      } else {
        ASSERT_EQ(boxes.boxes().size(), before + 1);
        const std::string text = boxes.LastText();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the expected words.
        EXPECT_EQ(text.rfind(c.messageStart, 0), 0u) << text;
        if (c.reason) {
          EXPECT_NE(text.find(std::string("\n\n")), std::string::npos) << text;
          EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
        EXPECT_EQ(individuals.CountCustomTags(), customBefore);
      }
    }
    // The name's list offers the collection's tags, not the built-in names.
    tags.SetCurrent(0, CTagEditorPage::kTagName);
    ASSERT_EQ(tags.BeginEdit(GridEditRequest{}), 1);
    ASSERT_NE(tags.GetEditor(), nullptr);
    // The suggestions are copied out before the edit ends, so the checks below do not need the
    // editor any more.
    const std::vector<std::u16string> offered = tags.GetEditor()->Suggestions();
    tags.EndEdit(kGridEndCancel, false);
    EXPECT_NE(std::find(offered.begin(), offered.end(), u"hair"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), u"Eye.Colour"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), u"Birth"), offered.end());
    // A tag of the collection comes into the row; twice in one layout is
    // refused, naming the layout.
    const int32_t tagsBefore = individuals.CountCustomTags();
    tags.SetCellText(0, CTagEditorPage::kTagName, u"hair");
    EXPECT_EQ(individuals.GetTagGroup(0)->ids[0], spareId);
    EXPECT_EQ(individuals.CountCustomTags(), tagsBefore) << "the existing tag, not a new one";
    // The first new tag takes the plain name and the second gets a 1 added, because the plain one
    // is in use. The rows are now hair, new_custom_tag and new_custom_tag1.
    sheettest::Press(*page, CTagEditorPage::kNewTag, true);
    ASSERT_EQ(individuals.GetTagGroup(0)->ids.size(), 2u);
    EXPECT_STREQ(individuals.GetDefinition(individuals.GetTagGroup(0)->ids[1])->GetName(), "new_custom_tag");
    sheettest::Press(*page, CTagEditorPage::kNewTag, true);
    EXPECT_STREQ(individuals.GetDefinition(individuals.GetTagGroup(0)->ids[2])->GetName(), "new_custom_tag1");
    // Row 0 already holds hair, so entering it in row 1 would list the tag twice. The refusal
    // names both the tag and the layout.
    tags.SetCellText(1, CTagEditorPage::kTagName, u"hair");
    if (tags.IsEditing()) tags.EndEdit(kGridEndCancel, false);
    EXPECT_EQ(boxes.LastText(), "The tag 'hair' is already in the dialog layout 'Looks'.");
    // An empty name takes the tag out of the layout, not out of the collection.
    const int32_t count = individuals.CountCustomTags();
    // Row 0 goes and the layout shrinks from three ids to two, while the collection's count stays
    // the same.
    tags.SetCellText(0, CTagEditorPage::kTagName, u"");
    EXPECT_EQ(individuals.GetTagGroup(0)->ids.size(), 2u);
    EXPECT_EQ(individuals.CountCustomTags(), count);
    SaveScreenshot(sheet, "tag-editor-english");
    sheettest::Press(sheet, wxID_OK, true);
  });
}

// Edits in the Tag Editor change the collection at once, before OK is pressed. Cancel therefore
// has to undo real changes, and the test compares names, order, tag count and undo steps with what
// they were before.
TEST_F(CustomTagPagesWindow, CancelAfterChangesAsksAndYesRollsEverythingBackAtOnce) {
  AddLayout(kTypePlace, "Research", 2, "ref");
  AddLayout(kTypePlace, "Census", 1, "census");
  CCollection& places = Collection(kTypePlace);
  UndoHistory& history = doc->History();
  const int32_t steps = history.GetStepCount();
  const int32_t tags = places.CountCustomTags();
  MessageBoxRecorder boxes(IDNO);
  // The queued answers are used in order: No for the first Cancel and Yes for the second.
  boxes.QueueAnswer(IDNO);
  boxes.QueueAnswer(IDYES);
  bool stayedOpen = false;
  const int answer = RunTagEditor([&](CPropertySheetBase& sheet) {
    CTagEditorPage* page = EditorPageFor(sheet, kTypePlace);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(10);
    CGrid& layouts = page->LayoutGrid()->Grid();
    layouts.SetCellText(0, CTagEditorPage::kLayoutName, u"Archives");
    // The new name can already be read from the collection while the editor is still open.
    EXPECT_EQ(TagGroupName(places, 0), "Archives");
    page->SelectLayout(1);
    // Adds a tag to the selected layout, Census. Moving that layout up then brings it from index 1
    // to 0, ahead of the renamed one, so the rollback has to restore the order as well as the
    // names.
    sheettest::Press(*page, CTagEditorPage::kNewTag, true);
    sheettest::Press(*page, CTagEditorPage::kLayoutUp, true);
    EXPECT_EQ(TagGroupName(places, 0), "Census");
    sheettest::Press(*page, CTagEditorPage::kNewLayout, true);
    EXPECT_EQ(places.GetTagGroupCount(), 3);
    sheettest::Press(sheet, wxID_CANCEL, true);
    PumpEvents(10);
    // Taken after the first Cancel was answered with No. It is checked only after the run, when
    // the sheet itself is no longer there to ask.
    stayedOpen = sheet.IsModal();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.LastText(), "Are you sure you want to cancel the changes you made?");
    // The low byte holds the buttons and the icon, here 4 and 0x20. The mask drops higher flags
    // such as the choice of the default button.
    EXPECT_EQ(boxes.boxes()[0].type & 0xFF, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
    sheettest::Press(sheet, wxID_CANCEL, true);
  });
  EXPECT_TRUE(stayedOpen) << "No keeps the editor open";
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  ASSERT_EQ(places.GetTagGroupCount(), 2);
  EXPECT_EQ(TagGroupName(places, 0), "Research");
  EXPECT_EQ(TagGroupName(places, 1), "Census");
  EXPECT_EQ(places.CountCustomTags(), tags);
  EXPECT_EQ(history.GetStepCount(), steps);
  // A rolled back editor must also leave no transaction open, or later edits would be collected
  // into it.
  EXPECT_FALSE(history.IsTransactionOpen());

  // Without a change Cancel asks nothing; with OK the edits are one step.
  const size_t asked = boxes.boxes().size();
  // Nothing is changed in this run, so Cancel must close the editor without a further box.
  RunTagEditor([&](CPropertySheetBase& sheet) { sheettest::Press(sheet, wxID_CANCEL, true); });
  EXPECT_EQ(boxes.boxes().size(), asked);
  EXPECT_EQ(RunTagEditor([&](CPropertySheetBase& sheet) {
              CTagEditorPage* page = EditorPageFor(sheet, kTypePlace);
              ASSERT_NE(page, nullptr);
              page->ActivateSelf();
              PumpEvents(10);
              page->LayoutGrid()->Grid().SetCellText(0, CTagEditorPage::kLayoutName, u"Archives");
              sheettest::Press(sheet, wxID_OK, true);
            }),
            IDOK);
  EXPECT_EQ(TagGroupName(places, 0), "Archives");
  // Counted from before the first run: the cancelled run and the unchanged one added nothing, and
  // the OK run added one step for its rename.
  EXPECT_EQ(history.GetStepCount(), steps + 1);
  PtrArray affected;
  history.Undo(nullptr, affected);
  EXPECT_EQ(TagGroupName(places, 0), "Research");
  history.Redo(nullptr, affected);
  EXPECT_EQ(TagGroupName(places, 0), "Archives");
}

TEST_F(CustomTagPagesWindow, AnEmptyLayoutHasNoSheetPageButItsPreviewShowsIt) {
  AddLayout(kTypePlace, "Empty", 0, "");
  AddLayout(kTypePlace, "Full", 2, "full");
  CZarqObject* place = AddObject(kTypePlace);
  ASSERT_NE(place, nullptr);
  sheettest::RunSheet(frame, *place, [&](CPropertySheetBase& sheet) {
    auto pages = sheettest::PagesOf<CCustomTagsPage>(sheet);
    ASSERT_EQ(pages.size(), 1u);
    // The one page belongs to group 1, "Full". Group numbers count every layout, so leaving out
    // the empty one does not renumber the rest.
    EXPECT_EQ(pages[0]->GetGroup(), 1);
  });

  PtrArray before;
  doc->GetObjectsOfType(before, kTypePlace);
  const int32_t steps = doc->History().GetStepCount();
  bool previewed = false;
  ModalDialogs dialogs;
  // The handlers run in the order in which the dialogs open: this one for the editor, the next for
  // its preview. Both are queued first because EditCustomTags blocks. Pressing Preview opens the
  // second dialog inside this handler, so the EndModal below runs only after the preview has
  // closed.
  dialogs.Queue([&](wxDialog& dialog) {
    auto& sheet = dynamic_cast<CPropertySheetBase&>(dialog);
    PumpEvents(30);
    CTagEditorPage* page = EditorPageFor(sheet, kTypePlace);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    page->SelectLayout(0);
    PumpEvents(10);
    // The first of two layouts cannot move up but can move down, and an empty layout has no tag to
    // delete.
    EXPECT_FALSE(page->FindWindow(CTagEditorPage::kLayoutUp)->IsEnabled());
    EXPECT_TRUE(page->FindWindow(CTagEditorPage::kLayoutDown)->IsEnabled());
    EXPECT_FALSE(page->FindWindow(CTagEditorPage::kDeleteTag)->IsEnabled()) << "no tag to delete";
    SaveScreenshot(sheet, "tag-editor-preview-owner");
    sheettest::Press(*page, CTagEditorPage::kPreview, true);
    dialog.EndModal(wxID_CANCEL);
  });
  dialogs.Queue([&](wxDialog& dialog) {
    auto& preview = dynamic_cast<CPropertySheetBase&>(dialog);
    PumpEvents(30);
    auto pages = sheettest::PagesOf<CCustomTagsPage>(preview);
    // The preview has two pages where the object's own sheet above had one, since it shows a
    // layout even when it has no tags.
    ASSERT_EQ(pages.size(), 2u) << "every layout, the empty one too";
    CPropertyPageBase* active = preview.GetPage(preview.GetActivePageIndex());
    ASSERT_EQ(active, pages[0]) << "the previewed layout's page is current";
    EXPECT_EQ(pages[0]->GetRowCount(), 0);
    EXPECT_TRUE(preview.IsReadOnly());
    // If the preview never opened, none of the checks in its handler would run. This flag makes
    // that case fail too.
    previewed = true;
    SaveScreenshot(preview, "tag-editor-preview");
    preview.EndModal(wxID_CANCEL);
  });
  EditCustomTags(*doc, frame);
  EXPECT_TRUE(previewed);
  PtrArray after;
  doc->GetObjectsOfType(after, kTypePlace);
  // The preview needs a place to show. The number of places and of undo steps must be the same
  // afterwards, so that place left no trace in the document.
  EXPECT_EQ(after.GetCount(), before.GetCount()) << "the scratch place never joined the document";
  EXPECT_EQ(doc->History().GetStepCount(), steps);
}

TEST_F(CustomTagPagesWindow, TheTagEditorInHebrewReadsRightToLeft) {
  AddLayout(kTypeIndividual, "Looks", 3, "eye");
  // The direction is set before the editor is opened, and the sheet takes it over while it is
  // being built.
  SetRightToLeftLayout(true);
  RunTagEditor([&](CPropertySheetBase& sheet) {
    EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
    CTagEditorPage* page = EditorPageFor(sheet, kTypeIndividual);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(30);
    SaveScreenshot(sheet, "tag-editor-hebrew");
  });
}

// ---------------------------------------------------------------------------
// Tag Definitions and menus

TEST_F(CustomTagPagesWindow, TagDefinitionsListTheVisiblePropertiesAndFollowReferences) {
  AddLayout(kTypeIndividual, "Looks", 1, "eye");
  CCollection& individuals = Collection(kTypeIndividual);
  // A hidden tag in the same collection as eye1, so that its absence from the list can be told
  // from the absence of custom tags altogether.
  individuals.SetCustomTagHidden(individuals.AddCustomTag("secret")->GetId(), true);
  for (bool rightToLeft : {false, true}) {
    SetRightToLeftLayout(rightToLeft);
    ModalDialogs dialogs;
    // Queued before ShowTagDefinitions, which returns only when the dialog has been closed. The
    // handler does all the checks and then ends the dialog.
    dialogs.Queue([&](wxDialog& dialog) {
      auto& sheet = dynamic_cast<CPropertySheetBase&>(dialog);
      PumpEvents(30);
      EXPECT_EQ(U16ToUtf8(sheet.GetTitleWide()), "Tag Definitions");
      EXPECT_EQ(sheet.GetActivePageIndex(), 1);
      auto* page = dynamic_cast<CTagDefinitionsPage*>(sheet.GetPage(sheet.GetActivePageIndex()));
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(page->GetCollection().GetTypeId(), kTypeIndividual);
      CGrid& grid = page->Grid()->Grid();
      TextBuffer scratch;
      int eye = -1, secret = -1, reference = -1;
      for (int row = 0; row < grid.GetRowCount(); ++row) {
        std::u16string name;
        // Cell texts come as packed text, with the scratch buffer lent to the grid for them. They
        // are turned into UTF-16 so they can be compared. The name is a fresh string in each row,
        // because the call appends.
        AppendPackedToWide(name, grid.GetCellText(row, CTagDefinitionsPage::kColName, scratch));
        if (name == u"eye1") eye = row;
        if (name == u"secret") secret = row;
        // The data of a row is the id of its definition, which leads from the list back to the
        // collection.
        const CPropertyDef* definition = individuals.GetDefinition(static_cast<int32_t>(grid.GetRowData(row)));
        ASSERT_NE(definition, nullptr);
        EXPECT_FALSE(definition->IsGroup());
        const int32_t kind = definition->GetReferencedKind();
        // Takes the first row that refers to a kind other than individuals and whose collection
        // exists and takes custom tags. A reference to individuals would stay on the same page, so
        // it could not show that activating a row changes the page.
        if (reference < 0 && kind && kind != kTypeIndividual && doc->GetCollection(kind) &&
            CollectionTakesCustomTags(*doc->GetCollection(kind)))
          reference = row;
      }
      ASSERT_GE(eye, 0);
      EXPECT_EQ(secret, -1) << "hidden tags are not listed";
      std::u16string mark;
      AppendPackedToWide(mark, grid.GetCellText(eye, CTagDefinitionsPage::kColCustom, scratch));
      EXPECT_FALSE(mark.empty());
      SaveScreenshot(sheet, rightToLeft ? "tag-definitions-hebrew" : "tag-definitions-english");
      ASSERT_GE(reference, 0);
      // Activating the row has to report success and also move the sheet away from page 1, where
      // it opened.
      EXPECT_TRUE(page->ActivateRow(reference));
      EXPECT_NE(sheet.GetActivePageIndex(), 1) << "the referenced collection's page";
      dialog.EndModal(wxID_CANCEL);
    });
    ShowTagDefinitions(doc->Collections(), frame);
  }
}

TEST_F(CustomTagPagesWindow, CustomTagMenusHaveAGroupSubmenuEachThenAllTags) {
  AddLayout(kTypeIndividual, "Looks", 2, "eye");
  AddLayout(kTypeIndividual, "Work", 1, "job");
  CCollection& individuals = Collection(kTypeIndividual);
  individuals.SetCustomTagHidden(individuals.AddCustomTag("secret")->GetId(), true);
  wxMenu menu;
  menu.Append(1, "Before");
  GetCatalogueWindows()->AddCustomTagMenus(individuals, &menu);
  // The five items are "Before", the separator, one submenu for each of the two layouts and the
  // one for all tags.
  ASSERT_EQ(menu.GetMenuItemCount(), 5u);
  EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
  struct Expected {
    const char* title;
    std::vector<std::string> items;
  };
  // Four custom tags exist but "All Custom Tags" has three, because the hidden one is left out
  // there as well.
  const Expected expected[] = {{"Looks", {"eye1  (eye1)", "eye2  (eye2)"}},
                               {"Work", {"job1  (job1)"}},
                               {"All Custom Tags", {"eye1  (eye1)", "eye2  (eye2)", "job1  (job1)"}}};
  for (size_t i = 0; i < 3; ++i) {
    // Positions 0 and 1 are "Before" and the separator, so the submenus start at 2.
    wxMenuItem* item = menu.FindItemByPosition(2 + i);
    ASSERT_TRUE(item->IsSubMenu());
    EXPECT_EQ(item->GetItemLabelText().utf8_string(), expected[i].title);
    wxMenu* sub = item->GetSubMenu();
    ASSERT_EQ(sub->GetMenuItemCount(), expected[i].items.size());
    for (size_t k = 0; k < expected[i].items.size(); ++k)
      EXPECT_EQ(sub->FindItemByPosition(k)->GetItemLabelText().utf8_string(), expected[i].items[k]);
  }
  // Ids below this bound belong to built-in properties, so it is the id of the first custom tag,
  // eye1. The menu item carries the low 16 bits of the tag's command.
  const int32_t firstTag = individuals.GetBuiltInBound();
  EXPECT_EQ(menu.FindItemByPosition(2)->GetSubMenu()->FindItemByPosition(0)->GetId(),
            static_cast<int>(PropertyMenuCommand(firstTag) & 0xFFFF));

  wxMenu none;
  // The place collection got no tags in this test, and the menu passed in must stay completely
  // empty.
  GetCatalogueWindows()->AddCustomTagMenus(Collection(kTypePlace), &none);
  EXPECT_EQ(none.GetMenuItemCount(), 0u) << "no tags: no separator either";
}

}  // namespace
