// The export dialogs on real wx windows (under Xvfb when no display runs):
// what they show from the remembered settings, the byte-order-mark box that
// follows the code page, OK writing the file or, for characters the code
// page cannot hold, asking first; the text dialog's pages and columns.
#include "controls/ExportDialogs.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <wx/uiaction.h>

#include "controls/grid/GridEditWindow.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentWriter.h"
#include "document/files/TextExport.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "platform/WinTypes.h"
#include "support/TestSupport.h"
#include "support/SettingsWindowTest.h"
#include "support/WxTest.h"

namespace {

using testsupport::ReadFile;

class ExportDialogs : public testsupport::SettingsWindowTest {
 protected:
  void SetUp() override {
    SettingsWindowTest::SetUp();
    if (IsSkipped()) return;
    InstallGlobalServices();
    auto* person = new CIndividual;
    person->SetIdText("I1");
    doc.AddToLists(person);
    ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameFirst, "\xFE\xC5\x81ukasz"), 0u);
  }
  static void PressOk(wxDialog& dialog) {
    wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
    event.SetEventObject(dialog.FindWindow(wxID_OK));
    dialog.GetEventHandler()->ProcessEvent(event);
  }
  CGlobal doc;
};

TEST_F(ExportDialogs, GedcomShowsItsSettingsAndWritesOnOk) {
  auto dialog = std::make_unique<CGedcomExportDialog>(doc, u"Family");
  ASSERT_TRUE(dialog->CreateModeless());
  // No path yet: the documents folder and the document's title.
  const std::string documents(wxStandardPaths::Get().GetDocumentsDir().utf8_str());
  EXPECT_EQ(dialog->GetPathText(), documents + "/Family.ged");
  auto* mark = dynamic_cast<wxCheckBox*>(dialog->GetItem(kExportByteOrderMarkId));
  ASSERT_NE(mark, nullptr);
  // Caption and control texts from the language pack.
  EXPECT_EQ(dialog->GetTitle(), "Export GEDCOM");
  EXPECT_EQ(mark->GetLabel(), "Write the byte-order mark");
  ASSERT_TRUE(dialog->SelectCodePage(1252));
  EXPECT_FALSE(mark->IsEnabled());
  ASSERT_TRUE(dialog->SelectCodePage(1));  // ANSEL is offered
  ASSERT_TRUE(dialog->SelectCodePage(65001));
  EXPECT_TRUE(mark->IsEnabled());
  EXPECT_TRUE(mark->GetValue());
  testsupport::PumpEvents(100);
  testsupport::SaveScreenshot(*dialog, "gedcom-export-dialog");

  const std::string path = dir.path() + "/family.ged";
  dialog->SetPathText(path);
  {
    MessageBoxRecorder boxes;
    PressOk(*dialog);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  }
  EXPECT_FALSE(dialog->IsShown());
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF" "0 HEAD\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n1 CHAR UTF-8\r\n"), std::string::npos);
  // Remembered for the next time.
  ExportSettings stored;
  ASSERT_TRUE(stored.Load(kGedcomExportSection));
  EXPECT_EQ(stored.codePage, 65001u);
  EXPECT_EQ(stored.flags & kExportNoByteOrderMark, 0u);
  EXPECT_EQ(U16ToUtf8(stored.GetPath()), path);

  // A code page that cannot hold the name: asked; No writes nothing and
  // keeps the dialog open, Yes writes.
  std::remove(path.c_str());
  auto again = std::make_unique<CGedcomExportDialog>(doc, u"Family");
  ASSERT_TRUE(again->CreateModeless());
  EXPECT_EQ(again->GetPathText(), path);
  ASSERT_TRUE(again->SelectCodePage(1252));
  {
    MessageBoxRecorder boxes(IDNO);
    PressOk(*again);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].type, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
  }
  EXPECT_TRUE(again->IsShown());
  EXPECT_EQ(ReadFile(path), "");
  {
    MessageBoxRecorder boxes(IDYES);
    PressOk(*again);
  }
  EXPECT_FALSE(again->IsShown());
  EXPECT_NE(ReadFile(path).find("\r\n1 CHAR ANSI\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(path).find("?ukasz"), std::string::npos);
}

// The full form is the default; the form for other programs, once chosen,
// leaves out the program's own annex and is remembered as chosen.
TEST_F(ExportDialogs, GedcomForOtherProgramsIsAChoiceTheDialogRemembers) {
  const std::string path = dir.path() + "/others.ged";
  bool forOthers = false;
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick);
    auto dialog = std::make_unique<CGedcomExportDialog>(doc, u"Family");
    ASSERT_TRUE(dialog->CreateModeless());
    auto* box = dynamic_cast<wxCheckBox*>(dialog->GetItem(kExportForOtherProgramsId));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLabel().utf8_string(),
              "For other programs: without Zarquel's own data (the diagram, the document's settings)");
    EXPECT_EQ(box->GetValue(), forOthers);
    box->SetValue(tick);
    dialog->SetPathText(path);
    ASSERT_TRUE(dialog->SelectCodePage(65001));
    {
      MessageBoxRecorder boxes;
      PressOk(*dialog);
      EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
    }
    EXPECT_FALSE(dialog->IsShown());
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\r\n0 @I1@ INDI\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n0 _ZARQUEL\r\n") == std::string::npos, tick) << text;
    ExportSettings stored;
    ASSERT_TRUE(stored.Load(kGedcomExportSection));
    EXPECT_EQ((stored.flags & kExportForOtherPrograms) != 0, tick);
    forOthers = tick;
  }
  // Shown ticked the next time.
  auto last = std::make_unique<CGedcomExportDialog>(doc, u"Family");
  ASSERT_TRUE(last->CreateModeless());
  EXPECT_TRUE(dynamic_cast<wxCheckBox*>(last->GetItem(kExportForOtherProgramsId))->GetValue());
}

TEST_F(ExportDialogs, TextHasItsPagesColumnsAndTypes) {
  auto dialog = std::make_unique<CTextExportDialog>(doc, u"Family");
  ASSERT_TRUE(dialog->CreateModeless());
  auto* pages = dynamic_cast<wxNotebook*>(dialog->GetItem(kExportPagesId));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetPageCount(), static_cast<size_t>(1 + kTextExportTypeCount));
  EXPECT_EQ(dialog->GetTypeFlags(), 0u);
  // The individuals' page: the default columns by their display names, then
  // by their tag names once the headings radio says so.
  CCollection& individuals = *doc.GetCollection(kTypeIndividual);
  const std::vector<std::string> shown = dialog->GetColumnTitles(0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], individuals.GetDisplayName(Props::Individual::kID));
  auto* second = dynamic_cast<wxRadioButton*>(dialog->FindWindow(kExportHeadingsSecondId));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Export Text");
  EXPECT_EQ(second->GetLabel(), "Column headings: tag names");
  second->SetValue(true);
  wxCommandEvent changed(wxEVT_RADIOBUTTON, kExportHeadingsSecondId);
  changed.SetEventObject(second);
  second->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(dialog->GetColumnTitles(0)[0], "ID");
  pages->SetSelection(1);
  testsupport::PumpEvents(100);
  testsupport::SaveScreenshot(*dialog, "text-export-dialog");

  // Every type left out: an empty file.
  for (int n = 0; n < kTextExportTypeCount; ++n) {
    auto* include = dynamic_cast<wxCheckBox*>(dialog->FindWindow(kExportTypeIncludeId + n));
    ASSERT_NE(include, nullptr);
    include->SetValue(false);
  }
  EXPECT_EQ(dialog->GetTypeFlags(), static_cast<uint32_t>(kExportTypeMask));
  const std::string path = dir.path() + "/family.txt";
  dialog->SetPathText(path);
  ASSERT_TRUE(dialog->SelectCodePage(65001));
  {
    MessageBoxRecorder boxes;
    PressOk(*dialog);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  }
  EXPECT_FALSE(dialog->IsShown());
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(ReadFile(path), "");
  ExportSettings stored;
  ASSERT_TRUE(stored.Load(kTextExportSection));
  EXPECT_EQ(stored.flags & (kExportTypeMask | kExportSecondHeadings), kExportTypeMask | kExportSecondHeadings);
}

// The type pages' grids: the user picks the columns with their check boxes
// and orders them with the page's buttons; OK stores that choice and the
// export writes it. The types' grid follows the inclusion boxes.
TEST_F(ExportDialogs, TypePagesChooseAndOrderColumnsInAGrid) {
  SetGridEditorMaker(&MakeGridEditorWindow);
  auto dialog = std::make_unique<CTextExportDialog>(doc, u"Family");
  ASSERT_TRUE(dialog->CreateModeless());
  auto* pages = dynamic_cast<wxNotebook*>(dialog->GetItem(kExportPagesId));
  ASSERT_NE(pages, nullptr);
  CCollection& individuals = *doc.GetCollection(kTypeIndividual);
  const std::vector<std::string> defaults = dialog->GetColumnTitles(0);
  ASSERT_GE(defaults.size(), 3u);
  CGridWindow* columns = dialog->ColumnGrid(0);
  ASSERT_NE(columns, nullptr);
  CGrid& grid = columns->Grid();
  EXPECT_GT(grid.GetRowCount(), static_cast<int32_t>(defaults.size())) << "the other properties offered too";
  pages->SetSelection(1);
  dialog->Raise();
  testsupport::PumpEvents(120);

  auto cellPoint = [&](int32_t row, int32_t dx) {
    columns->UpdateLayout();
    int32_t x = dx;
    if (columns->IsRightToLeft()) x = columns->Canvas()->GetClientSize().x - 1 - x;
    const int32_t y = columns->HeaderHeight() + (row - grid.GetFirstVisibleRow()) * columns->RowHeight() + columns->RowHeight() / 2;
    return columns->Canvas()->ClientToScreen(wxPoint(x, y));
  };
  auto click = [](wxPoint at) {
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    testsupport::PumpEvents(40);
    sim.MouseClick();
    testsupport::PumpEvents(80);
  };
  // Uncheck the second column: one click on its box.
  click(cellPoint(1, 8));
  // Check the first property that is not exported: its row goes with the
  // rest at its place.
  const int32_t offered = static_cast<int32_t>(defaults.size());
  TextBuffer scratch;
  std::u16string added;
  AppendPackedToWide(added, grid.GetCellText(offered, 1, scratch));
  click(cellPoint(offered, 8));
  // Move the third column to the top (the page's button, twice).
  grid.SetCurrent(2, 1);
  auto* up = dynamic_cast<wxButton*>(dialog->FindWindow(kExportColumnUpId));
  ASSERT_NE(up, nullptr);
  const wxRect r = up->GetScreenRect();
  click(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
  click(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
  EXPECT_EQ(grid.GetCurRow(), 0);
  testsupport::SaveScreenshot(*dialog, "text-export-type-grid");
  std::vector<std::string> expected = {defaults[2], defaults[0]};
  for (size_t i = 3; i < defaults.size(); ++i) expected.push_back(defaults[i]);
  expected.push_back(U16ToUtf8(added));
  EXPECT_EQ(dialog->GetColumnTitles(0), expected);

  // The general page's types grid and the inclusion boxes follow each other.
  auto* include = dynamic_cast<wxCheckBox*>(dialog->FindWindow(kExportTypeIncludeId + 1));
  ASSERT_NE(include, nullptr);
  include->SetValue(false);
  wxCommandEvent toggled(wxEVT_CHECKBOX, kExportTypeIncludeId + 1);
  toggled.SetEventObject(include);
  include->GetEventHandler()->ProcessEvent(toggled);
  std::u16string typeCell;
  AppendPackedToWide(typeCell, dialog->TypeGrid()->Grid().GetCellText(1, 0, scratch));
  EXPECT_EQ(typeCell, u"0");
  EXPECT_EQ(dialog->GetTypeFlags(), 2u);

  // OK: the choice is stored and written in that order.
  const std::string path = dir.path() + "/columns.txt";
  dialog->SetPathText(path);
  ASSERT_TRUE(dialog->SelectCodePage(65001));
  {
    MessageBoxRecorder boxes;
    PressOk(*dialog);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  }
  const std::vector<ColumnDef> stored = LoadTextExportColumns(individuals);
  ASSERT_EQ(stored.size(), expected.size());
  EXPECT_EQ(individuals.GetDisplayName(stored[0].id), defaults[2]);
  const std::string text = ReadFile(path);
  std::string heading;
  for (size_t i = 0; i < expected.size(); ++i) heading += (i ? "\t" : "") + expected[i];
  EXPECT_NE(text.find(heading + "\r\n"), std::string::npos) << text.substr(0, 300);
  SetGridEditorMaker(nullptr);
}

}  // namespace
