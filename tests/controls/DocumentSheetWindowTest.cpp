// The document's own sheet on real windows: its pages and their order, the
// ZarqMaps grid that renames pages (a refused name keeps the old one) and
// chooses a page, the statistics of a selection, the document's texts and
// the font page's flags, one undo step on OK and nothing on Cancel; the
// font grid against fontconfig's own answer.
#include "controls/DocumentSheet.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/CatalogueWindows.h"
#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/FontGrid.h"
#include "controls/Fonts.h"
#include "controls/PropertyPageFactory.h"
#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/ZarqMap.h"
#include "document/values/PropertyValue.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "support/ModalDialogs.h"
#include "tests/controls/PropertySheetTest.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

using testsupport::ModalDialogs;
using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// A null answer from the grid and an empty text both come back as "", so a test that expects ""
// accepts either. The scratch buffer outlives the conversion, so a pointer into it is still good
// when the text is unpacked.
std::string DocSheetCell(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  const char* packed = GridGetCellText(grid, row, column, scratch);
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// Ticks a box as a click would. wxCheckBox::SetValue sends no event by itself, so the page would
// not hear of the change; the event is therefore built and sent by hand. A control that is no
// checkbox fails the assertion, which leaves this helper but not the test that called it.
void DocSheetTick(wxWindow* control, bool on) {
  auto* box = dynamic_cast<wxCheckBox*>(control);
  ASSERT_NE(box, nullptr);
  // The box takes its new state before the event goes out, so a handler that reads the box and one
  // that reads the event's int see the same answer.
  box->SetValue(on);
  wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
  click.SetEventObject(box);
  click.SetInt(on);
  box->GetEventHandler()->ProcessEvent(click);
}

// The document and the frame come from the base fixture. Title and PageName read the document
// itself, so a test can use them while the sheet is open, to see what is applied at once, and
// after it has closed, to see what OK or Cancel left behind.
class DocumentSheetWindow : public sheettest::SheetWindowTest {
 protected:
  DocumentSheetWindow() : SheetWindowTest("Document sheet", /*fixedDates=*/false) {}
  // Runs the sheet; `body` acts in it as a user would, and a sheet it leaves
  // open is cancelled.
  int Run(DocumentSheetRequest& request, const std::function<void(CPropertySheetBase&)>& body, uint32_t modes = 0) {
    // Hands back the sheet's result, kSheetOk after OK. The request goes in by reference: what the
    // sheet writes into it can be read by the body during the run and by the test afterwards, and
    // whatever its pointers name must live until Run returns.
    return sheettest::RunModalSheet([&] { return ShowDocumentSheet(*doc, frame, request, modes); }, body);
  }
  std::string Title() { return doc->GetPropertyText(CGlobal::kPropTitle).ToUtf8(); }
  // Takes a position in the page order, not a page's index, and the position must exist, since the
  // page found there is used without a test for null.
  std::string PageName(int32_t position) { return U16ToUtf8(doc->Pages().GetPageAt(position)->GetPageNameWide()); }
  // Types a page's new name into its Name cell and presses Enter: true when
  // the grid took it (the editor closed).
  static bool TypeName(CZarqMapsPage& page, int32_t row, const std::u16string& text) {
    // False can mean three things here: the grid has no Name column, typing did not open an
    // editor, or the editor was still open after Enter. In the last case the caller has to end the
    // edit before going on.
    CGridWindow* grid = page.PageGrid();
    CGrid& g = grid->Grid();
    // The column is found by its property id. Its number is then turned into its position, which
    // is what SetCurCell takes, so the helper still finds the cell if the columns are shown in
    // another order.
    const int32_t number = g.ColumnNumberById(CZarqMap::kPropPageName);
    if (number < 0) return false;
    grid->SetCurCell(row, g.PositionOf(g.ColumnAt(number)), 0);
    // Nothing opens the editor explicitly: the typed characters have to do it, as they would for a
    // user. An empty text sends no character, so this way cannot try out an empty name.
    for (char16_t c : text) grid->OnCharacter(c, false, false);
    PumpEvents(10);
    if (!g.IsEditing()) return false;
    // Enter asks the grid to store the text. An editor that stays open afterwards is the sign of a
    // refused name, which is what the return value reports.
    grid->OnEditorKey(WXK_RETURN, false);
    PumpEvents(10);
    return !g.IsEditing();
  }
};

TEST_F(DocumentSheetWindow, FivePagesTitleTheZarqMapsTabAndThePagesComeInOrderInEnglishAndHebrew) {
  // The document starts with one page, so four more make five. Passing the current count as the
  // position puts each new page at the end.
  for (int i = 0; i < 4; ++i) doc->AddPage(doc->Pages().GetCount(), u"");
  ASSERT_EQ(doc->Pages().GetCount(), 5);
  // Set beforehand so that the check inside the sheet has something to see cleared. It is set
  // once, before the loop, so the second pass finds it clear already.
  doc->SetGlobalFlag(kGlobalSheetKeepActivePage, true);
  for (bool hebrew : {false, true}) {
    // The direction is chosen before the sheet is built, so the sheet's windows are made with it.
    SetRightToLeftLayout(hebrew);
    DocumentSheetRequest request;
    request.fileName = "/home/ann/Family.zq";
    Run(request, [&](CPropertySheetBase& sheet) {
      // At least five, not exactly five: the positions 0 to 4 are fixed by the checks below, while
      // further pages may follow them.
      ASSERT_GE(sheet.GetPageCount(), 5);
      EXPECT_EQ(U16ToUtf8(sheet.GetPageTitle(0)), "ZarqMaps (5)");
      EXPECT_NE(dynamic_cast<CZarqMapsPage*>(sheet.GetPage(0)), nullptr);
      EXPECT_NE(dynamic_cast<CDocumentStatisticsPage*>(sheet.GetPage(1)), nullptr);
      EXPECT_NE(dynamic_cast<CDocumentPage*>(sheet.GetPage(2)), nullptr);
      EXPECT_NE(dynamic_cast<CDocumentFontPage*>(sheet.GetPage(3)), nullptr);
      EXPECT_NE(dynamic_cast<CDocumentGeneralPage*>(sheet.GetPage(4)), nullptr);
      EXPECT_EQ(U16ToUtf8(sheet.GetPageTitle(2)), "Document");
      // The request carries a whole path, but the search is for its last part, so the heading may
      // show the name with or without its folder.
      EXPECT_NE(U16ToUtf8(sheet.GetTitleWide()).find("Family.zq"), std::string::npos) << "the heading names the file";
      EXPECT_EQ(doc->GetGlobalFlags() & (kGlobalSheetKeepActivePage | kGlobalSheetChoosePage), 0u)
          << "the mode bits are cleared once the pages are added";
      auto* maps = sheettest::FindPage<CZarqMapsPage>(sheet);
      ASSERT_NE(maps, nullptr);
      EXPECT_EQ(GridGetRowCount(maps->PageGrid()->Grid()), 5);
      if (hebrew) {
        EXPECT_EQ(sheet.GetLayoutDirection(), wxLayout_RightToLeft);
      }
      const char* language = hebrew ? "hebrew" : "english";
      const char* names[] = {"zarqmaps", "statistics", "document", "font", "general"};
      for (int i = 0; i < 5; ++i) {
        // The page is brought to the front and events are pumped before the picture is taken, so
        // that the screenshot shows this page laid out and painted.
        sheet.SetActivePage(i);
        PumpEvents(30);
        SaveScreenshot(sheet, std::string("document-sheet-") + names[i] + "-" + language);
      }
    });
  }
}

// Three selected objects of two kinds give two rows. The kind's name follows the count: two make
// "Individuals", one makes "Family".
TEST_F(DocumentSheetWindow, StatisticsOfTwoIndividualsAndOneFamilyShowTwoRows) {
  CIndividual* ann = doc->NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  CIndividual* bob = doc->NewIndividualAt(nullptr, 200, 0, kGenderMale);
  CFamily* family = doc->NewFamilyAt(nullptr, 100, 100);
  ASSERT_TRUE(ann && bob && family);
  // The request holds just a pointer to this array, so it is declared in the test and outlives the
  // run.
  PtrArray selection;
  selection.Add(ann);
  selection.Add(bob);
  selection.Add(family);
  DocumentSheetRequest request;
  request.selection = &selection;
  Run(request, [&](CPropertySheetBase& sheet) {
    auto* page = sheettest::FindPage<CDocumentStatisticsPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(20);
    CGrid& grid = page->StatisticsGrid()->Grid();
    ASSERT_EQ(GridGetRowCount(grid), 2);
    EXPECT_EQ(DocSheetCell(grid, 0, 0), "Individuals");
    EXPECT_EQ(DocSheetCell(grid, 0, 1), "2");
    EXPECT_EQ(DocSheetCell(grid, 0, 2), "") << "no pictures: empty";
    // The note has a fixed wording that does not follow the number: a single male is still "1
    // males", and a count of zero is written out.
    EXPECT_EQ(DocSheetCell(grid, 0, 4), "0 hyperlinks, 1 males, 1 females");
    EXPECT_EQ(DocSheetCell(grid, 1, 0), "Family");
    EXPECT_EQ(DocSheetCell(grid, 1, 1), "1");
    SaveScreenshot(sheet, "document-sheet-statistics-selection");
  });
}

// Five individuals are made: Ann, her copy, Cal, Dai and Eve. The copy counts as the one hyperlink
// and is left out of the genders, otherwise there would be two females. Cal and Dai are the two
// males, Ann the one female, and Eve is in the total of five alone.
TEST_F(DocumentSheetWindow, TheNotesCountCopiesAsHyperlinksHoldersByGenderAndLinksByType) {
  CIndividual* ann = doc->NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  ASSERT_NE(ann, nullptr);
  CIndividual* copy = ann->CreateDuplicate();
  ASSERT_NE(copy, nullptr);
  // The duplicate joins the document's lists through this separate call; the total of five further
  // down includes it.
  doc->AddToLists(copy);
  CFamily* family = doc->NewFamilyAt(nullptr, 100, 100);
  ASSERT_NE(family, nullptr);
  // One child for each of three link types. The note names adopted and foster links, while the
  // biological one shows in the count of three alone.
  ASSERT_NE(doc->NewChildOf(nullptr, 0, 300, family, kLinkTypeAdopted, kGenderMale, "Cal"), nullptr);
  ASSERT_NE(doc->NewChildOf(nullptr, 200, 300, family, kLinkTypeFoster, kGenderMale, "Dai"), nullptr);
  ASSERT_NE(doc->NewChildOf(nullptr, 400, 300, family, kLinkTypeBiological, kGenderUnknown, "Eve"), nullptr);
  // An empty selection stands for the whole document: the rows computed from it below cover
  // everything made above.
  PtrArray none;
  const std::vector<DocumentStatisticsRow> rows = ComputeDocumentStatistics(*doc, none);
  // Both pointers go into the rows vector, which is const and lives to the end of the test. They
  // stay null if a kind has no row, and the assertions after the loop catch that before they are
  // used.
  const DocumentStatisticsRow* individuals = nullptr;
  const DocumentStatisticsRow* links = nullptr;
  for (const DocumentStatisticsRow& row : rows) {
    EXPECT_GT(row.count, 0) << row.name << ": collections without objects have no row";
    if (row.typeCode == kTypeIndividual) individuals = &row;
    if (row.typeCode == kTypePedigreeLink) links = &row;
  }
  ASSERT_NE(individuals, nullptr);
  EXPECT_EQ(individuals->count, 5);
  EXPECT_EQ(individuals->note, "1 hyperlinks, 2 males, 1 females") << "the unknown gender counts in neither";
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->count, 3);
  EXPECT_EQ(links->note, "1 adopted, 1 foster");
}

TEST_F(DocumentSheetWindow, RenamingAPageInTheGridTakesAFreeNameAndRefusesATakenOne) {
  // With the page the document starts with at position 0, the order becomes that page, Harbour,
  // Mill. The grid rows 0, 1 and 2 used below follow it.
  doc->AddPage(1, u"Harbour");
  doc->AddPage(2, u"Mill");
  DocumentSheetRequest request;
  // Counted after the two pages are added, so that any steps they made are left out and the
  // difference belongs to the sheet.
  const int32_t steps = doc->History().GetStepCount();
  EXPECT_EQ(Run(request,
                [&](CPropertySheetBase& sheet) {
                  auto* page = sheettest::FindPage<CZarqMapsPage>(sheet);
                  ASSERT_NE(page, nullptr);
                  EXPECT_TRUE(TypeName(*page, 0, u"Quay"));
                  EXPECT_EQ(PageName(0), "Quay") << "the page is renamed at once";
                  // Mill is the name of the page in row 2, so giving it to row 1 would make a
                  // duplicate.
                  EXPECT_FALSE(TypeName(*page, 1, u"Mill")) << "a name another page has is refused";
                  // The refused text is still in an open editor. Cancelling drops it, so the next
                  // calls and the OK button do not meet an edit in progress.
                  page->PageGrid()->Grid().EndEdit(kGridEndCancel, false);
                  EXPECT_EQ(PageName(1), "Harbour");
                  // Calls the page's rename directly, because TypeName cannot send an empty text.
                  EXPECT_FALSE(page->RenameFromGrid(2, u"")) << "an empty name is refused";
                  EXPECT_EQ(PageName(2), "Mill");
                  SaveScreenshot(sheet, "document-sheet-zarqmaps-renamed");
                  sheettest::Press(sheet, wxID_OK);
                }),
            kSheetOk);
  EXPECT_EQ(PageName(0), "Quay");
  // One accepted rename and two refused ones add up to a single step: the refusals leave no trace
  // in the history.
  EXPECT_EQ(doc->History().GetStepCount(), steps + 1);
  PtrArray affected;
  doc->History().Undo(nullptr, affected);
  EXPECT_EQ(PageName(0), U16ToUtf8(doc->Pages().GetPageAt(0)->GetPageNameWide()));
  EXPECT_NE(PageName(0), "Quay") << "one undo step takes the rename back";

  // Cancel takes a rename back too.
  const std::string before = PageName(1);
  // A rename reaches the document while the sheet is still open, as the first run showed, so
  // Cancel has to restore the old name and cannot just drop the sheet.
  Run(request, [&](CPropertySheetBase& sheet) {
    auto* page = sheettest::FindPage<CZarqMapsPage>(sheet);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(TypeName(*page, 1, u"Ness"));
    sheettest::Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(PageName(1), before);
}

TEST_F(DocumentSheetWindow, ThePageChoiceModeHandsBackTheChosenPageAndCancelChoosesNone) {
  doc->AddPage(1, u"Harbour");
  doc->AddPage(2, u"Mill");
  // The sheet answers with the page's index as GetIndexOf gives it, which is not the same notion
  // as a position in the order or a grid row. Comparing with the position 2 would mix the two.
  const int32_t millIndex = doc->Pages().GetIndexOf(doc->Pages().GetPageAt(2));
  DocumentSheetRequest request;
  EXPECT_EQ(Run(
                request,
                [&](CPropertySheetBase& sheet) {
                  // The body captures the request by reference, so this reads the live value that
                  // the sheet set before showing itself.
                  EXPECT_EQ(request.chosenPage, -1) << "-1 while the sheet runs";
                  auto* page = sheettest::FindPage<CZarqMapsPage>(sheet);
                  ASSERT_NE(page, nullptr);
                  // Moving the current row is all the choosing there is; OK then takes the page of
                  // that row, here row 2 with Mill.
                  GridSetCurRowIndex(page->PageGrid()->Grid(), 2);
                  sheettest::Press(sheet, wxID_OK);
                },
                kGlobalSheetChoosePage),
            kSheetOk);
  EXPECT_EQ(request.chosenPage, millIndex);
  // The same request is used again on purpose: it still holds Mill's index from the first run, so
  // the -1 afterwards shows that the sheet resets it and that Cancel does not fill it.
  Run(
      request, [&](CPropertySheetBase& sheet) { sheettest::Press(sheet, wxID_CANCEL); }, kGlobalSheetChoosePage);
  EXPECT_EQ(request.chosenPage, -1);
  // The mode was passed in as an argument, yet it travels through the document's global flags; no
  // trace of it may remain there once the sheet is gone.
  EXPECT_EQ(doc->GetGlobalFlags() & kGlobalSheetChoosePage, 0u);
}

TEST_F(DocumentSheetWindow, APresetListLeavesOutTheZarqMapsAndCountsOnlyItsObjects) {
  CIndividual* ann = doc->NewIndividualAt(nullptr, 0, 0, kGenderFemale);
  // A second individual that is not in the preset. If the statistics looked at the whole document,
  // the row would read "Individuals" and not the singular.
  doc->NewIndividualAt(nullptr, 200, 0, kGenderMale);
  PtrArray preset;
  preset.Add(ann);
  DocumentSheetRequest request;
  request.preset = &preset;
  Run(request, [&](CPropertySheetBase& sheet) {
    // A preset removes the page list altogether, so a caller that looks for that page must be
    // ready for null.
    EXPECT_EQ(sheettest::FindPage<CZarqMapsPage>(sheet), nullptr);
    auto* page = sheettest::FindPage<CDocumentStatisticsPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    CGrid& grid = page->StatisticsGrid()->Grid();
    ASSERT_EQ(GridGetRowCount(grid), 1);
    EXPECT_EQ(DocSheetCell(grid, 0, 0), "Individual") << "one object: the singular name";
  });
}

TEST_F(DocumentSheetWindow, TheDocumentTextsAndFastSaveAreOneUndoStepAndCancelKeepsThem) {
  DocumentSheetRequest request;
  // Both runs make exactly the same changes through this function, so the differences found
  // afterwards come from the button alone.
  const auto edit = [&](CPropertySheetBase& sheet) {
    auto* page = sheettest::FindPage<CDocumentPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(10);
    // The request has no file name, and the Browse button depends on one.
    EXPECT_FALSE(page->GetItem(CDocumentPage::kBrowse)->IsEnabled()) << "no file name";
    sheettest::SetText(page->GetItem(CDocumentPage::kTitle), "The Ness family");
    // The blanks on both sides are there to show the trimming: what is stored after OK is
    // "Crofters".
    sheettest::SetText(page->GetItem(CDocumentPage::kDescription), "  Crofters  ");
    DocSheetTick(page->GetItem(CDocumentPage::kFastSave), true);
  };
  // Read once for both runs. Cancel must leave the count as it is, and OK may then add no more
  // than one, although two texts and an option change.
  const int32_t steps = doc->History().GetStepCount();
  Run(request, [&](CPropertySheetBase& sheet) {
    edit(sheet);
    sheettest::Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(Title(), "");
  // The option is a bit in the document's options word and not a text property, so it is checked
  // separately from the title.
  EXPECT_EQ(doc->GetOptions() & kOptionFastSave, 0u);
  EXPECT_EQ(doc->History().GetStepCount(), steps);

  EXPECT_EQ(Run(request,
                [&](CPropertySheetBase& sheet) {
                  edit(sheet);
                  sheettest::Press(sheet, wxID_OK);
                }),
            kSheetOk);
  EXPECT_EQ(Title(), "The Ness family");
  EXPECT_EQ(doc->GetPropertyText(CGlobal::kPropDescription).ToUtf8(), "Crofters") << "trimmed";
  EXPECT_NE(doc->GetOptions() & kOptionFastSave, 0u);
  EXPECT_EQ(doc->History().GetStepCount(), steps + 1);
  PtrArray affected;
  doc->History().Undo(nullptr, affected);
  EXPECT_EQ(Title(), "");
  // Redo brings the title back, so the step holds the new value as well as the old one.
  doc->History().Redo(nullptr, affected);
  EXPECT_EQ(Title(), "The Ness family");
}

// The boxes are the reverse of the bits: a ticked box means the bit is clear. Starting from 0x1
// and the dates bit, Names and Labels show ticked and Dates does not. Flipping all three sets the
// names and labels bits and clears the dates bit, and 0x1 stays.
TEST_F(DocumentSheetWindow, TheFontPageBoxesShowTheClearBitsAndAChosenFontReachesTheDocument) {
  struct Case {
    int32_t control;
    uint32_t bit;
  };
  const Case cases[] = {{CDocumentFontPage::kNamesBox, CDocumentFontPage::kNamesBit},
                        {CDocumentFontPage::kDatesBox, CDocumentFontPage::kDatesBit},
                        {CDocumentFontPage::kLabelsBox, CDocumentFontPage::kLabelsBit}};
  // Other bits of the word stay as they are.
  doc->Settings().SetFlags(0x1 | CDocumentFontPage::kDatesBit);
  // Kept from before the run, because a later generation is how the drawing learns that its text
  // has to be measured again.
  const uint32_t generation = doc->GetFontGeneration();
  DocumentSheetRequest request;
  EXPECT_EQ(Run(request,
                [&](CPropertySheetBase& sheet) {
                  auto* page = sheettest::FindPage<CDocumentFontPage>(sheet);
                  ASSERT_NE(page, nullptr);
                  page->ActivateSelf();
                  PumpEvents(20);
                  for (const Case& c : cases) {
                    auto* box = dynamic_cast<wxCheckBox*>(page->GetItem(c.control));
                    ASSERT_NE(box, nullptr);
                    // Dates is the one bit set at the start, so it is the one box expected to be
                    // clear.
                    EXPECT_EQ(box->GetValue(), c.bit != CDocumentFontPage::kDatesBit) << c.control;
                    DocSheetTick(box, !box->GetValue());
                  }
                  page->ChooseFont("DejaVu Sans");
                  const std::string sample = U16ToUtf8(GetWxWindowText(*page->GetItem(CDocumentFontPage::kSample)));
                  EXPECT_EQ(sample, "Use the 'DejaVu Sans' font to display text for:");
                  EXPECT_EQ(U16ToUtf8(GetWxWindowText(*page->GetItem(CDocumentFontPage::kFontName))), "DejaVu Sans");
                  SaveScreenshot(sheet, "document-sheet-font-chosen");
                  sheettest::Press(sheet, wxID_OK);
                }),
            kSheetOk);
  EXPECT_EQ(doc->Settings().GetFlags(), 0x1u | CDocumentFontPage::kNamesBit | CDocumentFontPage::kLabelsBit);
  EXPECT_EQ(doc->GetPropertyText(CGlobal::kPropFont).ToUtf8(), "DejaVu Sans");
  EXPECT_GT(doc->GetFontGeneration(), generation) << "the drawing lays out again";
  PtrArray affected;
  doc->History().Undo(nullptr, affected);
  EXPECT_EQ(doc->Settings().GetFlags(), 0x1u | CDocumentFontPage::kDatesBit) << "one step takes both back";
}

TEST_F(DocumentSheetWindow, DefaultFontMakesTheDocumentsFontTheProgramsOnOkOnly) {
  // Null until the program's fonts are first made.
  const auto face = []() { return GetGlobalFaceFonts() ? GetGlobalFaceFonts()->GetFaceName() : std::string(); };
  const std::string before = face();
  // Reads the saved name straight from the settings. A missing key, a missing value and an empty
  // value all give "", which is what the Cancel pass expects. The key is closed whether or not the
  // read succeeds.
  const auto savedName = []() {
    char16_t name[201] = {};
    HKEY key = GetSettingsKey(false);
    const bool read = key && RegReadTextW(key, "FontName", name, 201);
    if (key) RegCloseKey(key);
    return read ? U16ToUtf8(name) : std::string();
  };
  // Cancel has to come first: once OK has saved the name, the check that nothing is stored could
  // not hold.
  for (int button : {wxID_CANCEL, wxID_OK}) {
    DocumentSheetRequest request;
    Run(request, [&](CPropertySheetBase& sheet) {
      auto* page = sheettest::FindPage<CDocumentFontPage>(sheet);
      ASSERT_NE(page, nullptr);
      page->ActivateSelf();
      PumpEvents(10);
      page->ChooseFont("DejaVu Serif");
      DocSheetTick(page->GetItem(CDocumentFontPage::kDefaultFont), true);
      sheettest::Press(sheet, button);
    });
    if (button == wxID_CANCEL) {
      EXPECT_EQ(savedName(), "");
      EXPECT_EQ(face(), before);
      EXPECT_NE(doc->GetPropertyText(CGlobal::kPropFont).ToUtf8(), "DejaVu Serif") << "Cancel takes the font back";
    }
  }
  // After the OK pass the name is both saved and in use: the running program's fonts change at
  // once, without a call to InitFonts from here.
  EXPECT_EQ(savedName(), "DejaVu Serif");
  EXPECT_EQ(face(), "DejaVu Serif");
  // The program's face as it was, for the tests that follow.
  HKEY key = GetSettingsKey(true);
  // The order matters from here on: the old name is written back and the key closed, and then
  // InitFonts makes the fonts from the settings. If there was no face at the start, an empty name
  // is written and the fonts fall back to Arial.
  ASSERT_NE(key, nullptr);
  RegWriteTextW(key, "FontName", Utf8ToU16(before).c_str());
  RegCloseKey(key);
  InitFonts();
  EXPECT_EQ(face(), before.empty() ? std::string("Arial") : before);
}

TEST_F(DocumentSheetWindow, EachDisplayOptionOfTheGeneralPageFlipsItsPropertyOnOk) {
  // Asks the document and not the page, so the same function serves before the sheet opens and
  // after it has closed.
  const auto truth = [&](int32_t id) {
    PropertyValue value;
    doc->GetProperty(id, value, 0);
    return value.IsTrue();
  };
  std::vector<bool> before;
  // The id list ends with a zero, and every loop over it relies on that. Each id serves twice, as
  // the document's property and as the page's control.
  for (const int32_t* id = CDocumentGeneralPage::kOptionIds; *id; ++id) before.push_back(truth(*id));
  ASSERT_EQ(before.size(), 9u);
  DocumentSheetRequest request;
  Run(request, [&](CPropertySheetBase& sheet) {
    auto* page = sheettest::FindPage<CDocumentGeneralPage>(sheet);
    ASSERT_NE(page, nullptr);
    page->ActivateSelf();
    PumpEvents(10);
    // Runs in step with the id list, since the remembered values were stored in that same order.
    size_t i = 0;
    for (const int32_t* id = CDocumentGeneralPage::kOptionIds; *id; ++id, ++i) {
      auto* box = dynamic_cast<wxCheckBox*>(page->GetItem(*id));
      ASSERT_NE(box, nullptr) << *id;
      EXPECT_EQ(box->GetValue(), before[i]) << *id;
      DocSheetTick(box, !before[i]);
    }
    sheettest::Press(sheet, wxID_OK);
  });
  size_t i = 0;
  for (const int32_t* id = CDocumentGeneralPage::kOptionIds; *id; ++id, ++i) EXPECT_EQ(truth(*id), !before[i]) << *id;
}

// fontconfig's own list of the families that cover a language.
std::set<std::string> FontconfigFamiliesFor(const char* language) {
  std::set<std::string> out;
  // Error output is thrown away, so where the tool is absent the set is simply empty and the
  // caller skips its test.
  const std::string command = std::string("fc-list :lang=") + language + " family 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A line "A,B" gives A inside the loop, which then moves past the comma, and B from the insert
    // after the loop. A line without a comma goes in whole. The set folds the repeats that come
    // from several faces of one family.
    size_t start = 0;
    // One line per face: its family names separated by commas.
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
      out.insert(text.substr(start, comma - start));
    out.insert(text.substr(start));
  }
  pclose(pipe);
  return out;
}

TEST(DocumentFontGrid, TheFamiliesAndTheirHebrewMarksAgreeWithFontconfig) {
  const std::set<std::string> hebrew = FontconfigFamiliesFor("he");
  if (hebrew.empty()) GTEST_SKIP() << "fc-list names no Hebrew font here";
  const std::vector<FontFamilyAlphabets> families = ListFontFamilies();
  ASSERT_FALSE(families.empty());
  std::set<std::string> names;
  // Inserting into a set reports false for a name already there, so this finds a family listed
  // twice.
  for (const FontFamilyAlphabets& f : families) EXPECT_TRUE(names.insert(f.family).second) << "twice: " << f.family;
  std::set<std::string> marked;
  for (const FontFamilyAlphabets& f : families)
    if (f.alphabets & (1u << 2)) marked.insert(f.family);
  // The sets must be equal, so a missing mark and a mark too many both fail. Bit 2 is the Hebrew
  // one, as the name check on the next line ties down.
  EXPECT_EQ(marked, hebrew);
  EXPECT_EQ(std::string(FontAlphabetName(2)), "Hebrew");
  if (hebrew.count("DejaVu Sans")) {
    // Without this flag the loop would pass silently if the family were missing from the list.
    bool found = false;
    for (const FontFamilyAlphabets& f : families) {
      if (f.family != "DejaVu Sans") continue;
      found = true;
      EXPECT_TRUE(f.alphabets & 1u) << "Western";
      EXPECT_TRUE(f.alphabets & (1u << 5)) << "Cyrillic";
      EXPECT_FALSE(f.alphabets & (1u << 6)) << "no Japanese";
    }
    EXPECT_TRUE(found);
  }
  // Compares neighbours from the second entry on: no family may sort before the one ahead of it,
  // while equal ranks are allowed.
  for (size_t i = 1; i < families.size(); ++i)
    EXPECT_FALSE(FontFamilySortsBefore(families[i].family, families[i - 1].family)) << families[i].family;
}

TEST(DocumentFontGrid, NamesBeginningWithAtSortAfterAllOthersAndCaseDoesNotDecide) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  // By character code '@' comes before 'Z' and 'B' before 'a', so the first and third cases would
  // fail under a plain comparison. Equal names give false, as a strict order for sorting requires.
  const Case cases[] = {
      {"Zapf", "@Arial", true},     {"@Arial", "Zapf", false}, {"arial", "Bitstream", true},
      {"Bitstream", "arial", false}, {"@A", "@B", true},        {"", "A", true},
      {"Same", "Same", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FontFamilySortsBefore(c.a, c.b), c.before) << c.a << " / " << c.b;
}

TEST_F(DocumentSheetWindow, TheFontGridListsEveryFamilyWithItsMarksAndToolTips) {
  const std::vector<FontFamilyAlphabets> families = ListFontFamilies();
  CGridWindow* window = new CGridWindow(frame, 2042, 0, nullptr, wxDefaultPosition, wxSize(600, 300));
  CGrid& grid = window->Grid();
  FontGridAddCharsetColumns(grid);
  // One column for the name, one for each alphabet and a last one for "Other". The name column
  // shifts the alphabets by one, so alphabet 2, Hebrew, is column 3.
  EXPECT_EQ(grid.GetColumnCount(), 1 + kFontAlphabetCount + 1);
  EXPECT_STREQ(GridGetColumnHeader(grid, 0), "Font Name");
  EXPECT_STREQ(GridGetColumnHeader(grid, 3), "Hebrew");
  EXPECT_STREQ(GridGetColumnHeader(grid, kFontAlphabetCount + 1), "Other");
  GridColumnDesc desc;
  // The mask says which part of the column's description is wanted; only that field is read
  // afterwards.
  desc.mask = kGridColDescDescription;
  GridGetColumn(grid, 3, desc);
  EXPECT_STREQ(desc.description, "Can the font displays the Hebrew alphabet?");
  EXPECT_EQ(FontGridAddFontRows(grid, families), static_cast<int>(families.size()));
  ASSERT_EQ(GridGetRowCount(grid), static_cast<int32_t>(families.size()));
  // Rows 0, 7, 14 and so on are compared. Row i has to hold family i, so the grid keeps the order
  // of the list.
  for (size_t i = 0; i < families.size(); i += 7) {
    EXPECT_EQ(DocSheetCell(grid, static_cast<int32_t>(i), 0), families[i].family);
    // 4u is the same bit as 1u << 2. A covered alphabet shows as "1", an uncovered one as an empty
    // cell and not as "0".
    EXPECT_EQ(DocSheetCell(grid, static_cast<int32_t>(i), 3), families[i].alphabets & 4u ? "1" : "");
  }
  window->Destroy();
}

}  // namespace
