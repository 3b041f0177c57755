// Printing a page as a mosaic through the framework's printing, to a PDF
// file (no dialog), checked with poppler's tools; the print area on the
// view, the print preview and Page Setup driven as a user drives them.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/dcmemory.h>
#include <wx/gtk/print.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/DiagramPrintout.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/PageSetupDialog.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/editing/UndoHistory.h"
#include "document/drawn/DrawObject.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/PrintTiles.h"
#include "document/pages/ZarqMap.h"
#include "objects/annotations/Labels.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "support/GeneratedDocuments.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

// Whether a span [low, high) reaches into the tile [from, to) by more than
// a sliver: one that meets no other tile of the mosaic [first, last) in
// this direction always does.
bool IntoTileBeyondASliver(int64_t low, int64_t high, int64_t from, int64_t to, int64_t first, int64_t last) {
  const bool alone = (low >= from || from == first) && (high <= to || to == last);
  const int64_t depth = std::min(high, to) - std::max(low, from);
  if (alone || depth > kTileSliver) return true;
  // A sliver on both sides of one edge: the side it reaches deeper keeps
  // it, the earlier one on a tie.
  const int64_t tile = to - from;
  if (high > to && high <= to + tile) return depth >= std::min(high, last) - to;
  if (low < from && low >= from - tile) return depth > from - std::max(low, first);
  return false;
}

PropertyValue PrintoutText(const char* text) {
  PropertyValue v;
  v.SetText(text);
  return v;
}

// The framework's preview renders each page into a bitmap of its own;
// this one hands that bitmap to the test.
class PreviewIntoBitmap : public wxGtkPrintPreview {
 public:
  using wxGtkPrintPreview::wxGtkPrintPreview;
  bool Render(wxBitmap& bitmap, int page) { return RenderPageIntoBitmap(bitmap, page); }
};

int NonWhitePixels(const wxImage& image, const wxRect& area) {
  const wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  int count = 0;
  for (int y = r.y; y < r.GetBottom(); ++y)
    for (int x = r.x; x < r.GetRight(); ++x)
      if (image.GetRed(x, y) < 200 || image.GetGreen(x, y) < 200 || image.GetBlue(x, y) < 200) ++count;
  return count;
}

// Printing to a PDF file with poppler's tools at hand.
class PrintingFixture : public apptest::EditorFixture {
 protected:
  void TearDown() override {
    GetPageSettings() = PageSettings{};
    EditorFixture::TearDown();
  }
  static bool HavePoppler() {
    return testsupport::RunCommand("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null").exitCode == 0;
  }
  // The page's drawing made square, so that n tiles across give n down.
  void SquarePage(int32_t across) {
    CZarqMap* page = view->GetCurrentZarqMap();
    const RECT b = view->GetPrintPageBounds();
    const int32_t side = ((std::max(b.right - b.left, b.bottom - b.top) + 99) / 100) * 100;
    page->SetBounds({b.left, b.top, b.left + side, b.top + side}, page->GetBoundsStamp());
    ASSERT_EQ(page->SetProperty(CZarqMap::kPropPrintDimensionPaper, PrintoutText("10 x 10"), 0), kPropOk);
    ASSERT_EQ(page->SetProperty(CZarqMap::kPropPrintPagesHorizontal, PrintoutText(std::to_string(across).c_str()), 0),
              kPropOk);
  }
  bool PrintToPdf(const std::string& pdf, int* pages = nullptr, PrintJobSummary* summary = nullptr) {
    wxPrintData data;
    data.SetPaperId(wxPAPER_A4);
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(pdf);
    const bool ok = PrintViewWithoutDialog(*view, data, summary);
    testsupport::PumpEvents(100);
    if (pages) {
      const std::string info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(pdf) + " 2>&1").output;
      const size_t at = info.find("Pages:");
      *pages = at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    return ok;
  }
  // Pixels of exactly the cut marks' grey in a page rendered by poppler.
  int GreyPixels(const std::string& pdf, int page, const std::string& png) {
    const std::string stem = png.substr(0, png.size() - 4);
    const std::string command = "pdftoppm -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " -r 60 -png -singlefile " + testsupport::ShellQuote(pdf) + " " +
                                testsupport::ShellQuote(stem);
    if (testsupport::RunCommand(command).exitCode != 0) return -1;
    wxLogNull quiet;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG)) return -1;
    int grey = 0;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
      if (p[0] >= 120 && p[0] <= 136 && p[1] == p[0] && p[2] == p[0]) ++grey;
    return grey;
  }
};

class DiagramPrintoutWindow : public PrintingFixture {
 protected:
  void SetUp() override {
    PrintingFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Printed tree.zql", 60, wxSize(1100, 760)));
    testsupport::PumpEvents(200);
  }
};

TEST_F(DiagramPrintoutWindow, AHundredTileMosaicPrintsAHundredPagesOfThePaper) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing (tools/install-deps.sh installs them)";
  PageSettings& settings = GetPageSettings();
  settings.marginLeft = settings.marginRight = settings.marginTop = settings.marginBottom = 0;
  settings.flags = kPageSettingsDefaultFlags & ~kPageSkipBlankPages;
  SquarePage(10);
  const std::string pdf = dir / "mosaic.pdf";
  int pages = 0;
  ASSERT_TRUE(PrintToPdf(pdf, &pages));
  EXPECT_EQ(pages, 100);
  const std::string info = testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(pdf)).output;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  EXPECT_FALSE(CDiagramPrintout::IsPrinting()) << "the job is over";

  // One tile kept with the test output, to look at.
  const fs::path out = fs::path(ZQ_TEST_TMP_DIR) / "print-mosaic-tile-12.png";
  fs::create_directories(out.parent_path());
  EXPECT_GE(GreyPixels(pdf, 12, out.string()), 0);
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(DiagramPrintoutWindow, CutMarksOnlyWithTheirFlagAndBlankTilesSkipped) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  PageSettings& settings = GetPageSettings();
  settings.flags = kPageNoCenterHorizontally | kPageNoCenterVertically;
  SquarePage(2);
  const std::string plain = dir / "plain.pdf", marked = dir / "marked.pdf";
  int pages = 0;
  ASSERT_TRUE(PrintToPdf(plain, &pages));
  EXPECT_EQ(pages, 4);
  settings.flags |= kPagePrintMarginLines;
  ASSERT_TRUE(PrintToPdf(marked, &pages));
  EXPECT_EQ(pages, 4);
  const std::string tmp = ZQ_TEST_TMP_DIR;
  const int without = GreyPixels(plain, 1, tmp + "/print-no-cut-marks.png");
  const int with = GreyPixels(marked, 1, tmp + "/print-cut-marks.png");
  ASSERT_GE(without, 0);
  EXPECT_GT(with, without + 50) << "the grey cut marks are drawn only with their flag";

  // Skipping blank tiles leaves their sheets out of the job.
  settings.flags = kPageSkipBlankPages;
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_EQ(page->SetProperty(CZarqMap::kPropPrintPagesHorizontal, PrintoutText("6"), 0), kPropOk);
  ASSERT_TRUE(PrintToPdf(dir / "skipped.pdf", &pages));
  const TileGrid grid = ComputeTiles(*page);
  ASSERT_EQ(grid.TileCount(), 36);
  const size_t inked = TilesWithInk(view->GetData(), view->GetPageIndex(), grid, settings.flags).size();
  EXPECT_LT(inked, 36u) << "the square page leaves tiles without objects";
  EXPECT_EQ(pages, static_cast<int>(inked));
}

TEST_F(DiagramPrintoutWindow, LabelsAndThePrintedOnLine) {
  EXPECT_EQ(TileLabelText(2, 2, 3, 4), "Tile[2,2] of Mosaic[3,4]");
  EXPECT_EQ(PageNumberText(5, 12), "Page 5 of 12");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(PrintedOnText("/tmp/Tree.zql", 1797151500), "/tmp/Tree.zql Printed Sunday, December 13, 2026 at 08:45");
}

TEST_F(DiagramPrintoutWindow, PrintAreaOnTheViewAndThePrintPreview) {
  SquarePage(3);
  const int layout = 4168;
  wxCommandEvent toggle(wxEVT_MENU, layout);
  view->GetFrame()->GetEventHandler()->ProcessEvent(toggle);
  testsupport::PumpEvents(100);
  EXPECT_TRUE(view->IsPageLayoutShown());
  view->SetZoom(25);
  view->CenterOn({view->GetPrintPageBounds().left + 500, view->GetPrintPageBounds().top + 500});
  view->Canvas()->Refresh(false);
  view->Canvas()->Update();
  testsupport::PumpEvents(200);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "print-area-on-view").empty());

  view->PrintPage(true);
  testsupport::PumpEvents(500);
  wxWindow* preview = wxWindow::FindWindowByName("PrintPreview");
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(CDiagramPrintout::IsPrinting()) << "Print is disabled while the preview is open";
  wxUpdateUIEvent update(WxCommandId(57607));
  view->GetFrame()->GetEventHandler()->ProcessEvent(update);
  EXPECT_FALSE(update.GetEnabled());
  EXPECT_FALSE(testsupport::SaveScreenshot(*preview, "print-preview").empty());
  preview->Close(true);
  testsupport::PumpEvents(200);
  EXPECT_FALSE(CDiagramPrintout::IsPrinting());
}

TEST_F(DiagramPrintoutWindow, ThePreviewBitmapShowsTheTreeWhereItsTileIs) {
  SquarePage(2);
  SetPrinterOrientation(PageOrientation(*view->GetCurrentZarqMap()));
  wxPrintDialogData data(ProgramPrintData());
  auto* printout = new CDiagramPrintout(*view);
  PreviewIntoBitmap preview(printout, nullptr, &data);
  ASSERT_TRUE(preview.IsOk());
  ASSERT_TRUE(printout->IsPreview());
  int pageWidth = 0, pageHeight = 0;
  printout->GetPageSizePixels(&pageWidth, &pageHeight);
  ASSERT_GT(pageWidth, 0);
  // Far smaller than the sheet in printer pixels, as the preview shows it.
  const int bitmapWidth = 400;
  const int bitmapHeight = static_cast<int>(static_cast<int64_t>(bitmapWidth) * pageHeight / pageWidth);
  wxBitmap first(bitmapWidth, bitmapHeight, 24);
  ASSERT_TRUE(preview.Render(first, 1));  // lays the job out

  const TileGrid& grid = printout->Grid();
  ASSERT_EQ(grid.across, 2);
  const uint32_t flags = GetPageSettings().flags;
  const PrinterMetrics& metrics = GetPrinterMetrics();
  const int32_t pageIndex = view->GetPageIndex();
  int checked = 0;
  for (int page = 1; page <= static_cast<int>(grid.TileCount()); ++page) {
    const int column = (page - 1) % grid.across, row = (page - 1) / grid.across;
    const RECT tile = TileRect(grid, flags, column, row);
    wxBitmap bitmap(bitmapWidth, bitmapHeight, 24);
    ASSERT_TRUE(preview.Render(bitmap, page));
    const wxImage image = bitmap.ConvertToImage();
    // Where the page's boxes fall on the sheet: the tile scaled into the
    // margins, the sheet scaled into the bitmap.
    const double areaW = pageWidth - metrics.marginLeft - metrics.marginRight;
    const double areaH = pageHeight - metrics.marginTop - metrics.marginBottom;
    const double s = std::min(areaW / grid.tileWidth, areaH / grid.tileHeight);
    const double toBitmap = static_cast<double>(bitmapWidth) / pageWidth;
    int inside = 0, inked = 0;
    for (void* item : view->GetData().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (!object || !object->IsOnPage(pageIndex)) continue;
      const RECT& b = object->GetBounds();
      if (b.left < tile.left || b.right > tile.right || b.top < tile.top || b.bottom > tile.bottom) continue;
      // Boxes only: a line's one-unit bounds need not hold its ink.
      if (b.right - b.left < 10 || b.bottom - b.top < 10) continue;
      ++inside;
      const wxRect where(static_cast<int>((metrics.marginLeft + (b.left - tile.left) * s) * toBitmap) - 1,
                         static_cast<int>((metrics.marginTop + (b.top - tile.top) * s) * toBitmap) - 1,
                         static_cast<int>((b.right - b.left) * s * toBitmap) + 3,
                         static_cast<int>((b.bottom - b.top) * s * toBitmap) + 3);
      if (NonWhitePixels(image, where) > 0) ++inked;
    }
    // The first tile holds the tree's top-left: its boxes are drawn where
    // they lie (a faint small text may stay lighter than the ink test);
    // every other tile with boxes shows ink where they are.
    if (page == 1) {
      EXPECT_GE(inked * 10, inside * 9) << "the first tile's boxes are drawn where they lie";
    }
    if (inside > 0) {
      EXPECT_GT(inked, 0) << "page " << page;
    }
    checked += inside;
    if (page == 1) {
      EXPECT_GT(NonWhitePixels(image, wxRect(0, 0, bitmapWidth, bitmapHeight)), 0);
      image.SaveFile(std::string(ZQ_TEST_TMP_DIR) + "/print-preview-page-1.png", wxBITMAP_TYPE_PNG);
    }
  }
  EXPECT_GT(checked, 10) << "the tree's boxes lie whole inside some tile";
}

TEST_F(DiagramPrintoutWindow, PageSetupValidatesRestoresAndKeeps) {
  GetPageSettings() = PageSettings{};
  {
    CPageSetupDialog dialog(view->GetFrame(), view);
    dialog.Show();
    testsupport::PumpEvents(200);
    auto* left = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDialog::kIdMarginLeft));
    auto* threshold = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDialog::kIdThreshold));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(left->GetValue(), "0.500");
    EXPECT_EQ(threshold->GetValue(), "0.100");
    EXPECT_TRUE(view->IsPageLayoutShown()) << "the print area shows while the dialog is open";
    // The print area it shows is watched while editing: the dialog leaves
    // the middle of the diagram in sight.
    const wxRect canvas = view->Canvas()->GetScreenRect();
    EXPECT_FALSE(dialog.GetScreenRect().Contains(wxPoint(canvas.x + canvas.width / 3, canvas.y + canvas.height / 2)))
        << "dialog " << dialog.GetScreenRect().x << "," << dialog.GetScreenRect().width << " canvas " << canvas.x
        << "," << canvas.width;
    EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "page-setup-view").empty());
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "page-setup").empty());

    MessageBoxRecorder boxes(IDOK);
    left->SetValue("4.001");
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(dialog.LastRefusal(), u"Please enter a number between 0.000 and 4.000.");
    left->SetValue("4.000");
    threshold->SetValue("0.501");
    EXPECT_FALSE(dialog.Accept());
    threshold->SetValue("0.500");
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(GetPageSettings().marginLeft, 4000);
    EXPECT_EQ(GetPageSettings().threshold, 500);
    EXPECT_EQ(GetProfileInt(kPrintSection, "Margin.Left", 0), 4000) << "kept in the settings";
    dialog.Hide();
  }
  {
    const PageSettings before = GetPageSettings();
    CPageSetupDialog dialog(view->GetFrame(), view);
    dialog.Show();
    testsupport::PumpEvents(100);
    auto* centre = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CPageSetupDialog::kIdCenterHorizontally));
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->GetValue());
    centre->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, CPageSetupDialog::kIdCenterHorizontally);
    click.SetEventObject(centre);
    centre->GetEventHandler()->ProcessEvent(click);
    EXPECT_NE(GetPageSettings().flags & kPageNoCenterHorizontally, 0u) << "applied live";
    dialog.Close();  // the window's close box is Cancel
    testsupport::PumpEvents(50);
    EXPECT_EQ(GetPageSettings(), before);
    EXPECT_FALSE(view->IsPageLayoutShown());
  }
}

// The page grid of Page Setup: a cell typed as a user types it, ended with
// Enter, and what the dialog's end makes of it.
class DiagramPrintoutPageGrid : public DiagramPrintoutWindow {
 protected:
  static int32_t PositionOf(CGridWindow& grid, int32_t propertyId) {
    CGrid& g = grid.Grid();
    const int32_t number = g.ColumnNumberById(propertyId);
    return number < 0 ? -1 : g.PositionOf(g.ColumnAt(number));
  }
  // Types text into the page's cell of a column and presses Enter; the
  // grid's answer (true: the editor closed, the value taken).
  static bool TypeCell(CPageSetupDialog& dialog, CZarqMap* page, int32_t propertyId, const std::u16string& text) {
    CGridWindow* grid = dialog.PageGrid();
    const auto& pages = dialog.Pages();
    const auto row = std::find(pages.begin(), pages.end(), page);
    const int32_t column = PositionOf(*grid, propertyId);
    if (row == pages.end() || column < 0) return false;
    grid->SetCurCell(static_cast<int32_t>(row - pages.begin()), column, 0);
    for (char16_t c : text) grid->OnCharacter(c, false, false);
    testsupport::PumpEvents(10);
    if (!grid->Grid().IsEditing()) return false;
    grid->OnEditorKey(WXK_RETURN, false);
    testsupport::PumpEvents(10);
    return !grid->Grid().IsEditing();
  }
  static std::string Item(CZarqMap* page, int32_t item) {
    return PackedTextToNarrow(GetItem(page->GetTexts(), item));
  }
  std::u16string CellText(CPageSetupDialog& dialog, int32_t row, int32_t propertyId) {
    CGrid& g = dialog.PageGrid()->Grid();
    TextBuffer scratch;
    const char* packed = g.GetCellText(row, g.ColumnNumberById(propertyId), scratch);
    std::u16string out;
    if (packed) AppendPackedToWide(out, packed);
    return out;
  }
};

// Margins of more digits than a 64-bit integer holds (in thousandths) are
// refused with the range message, never taken as some other number.
TEST_F(DiagramPrintoutWindow, PageSetupRefusesMarginsOfManyDigits) {
  GetPageSettings() = PageSettings{};
  CPageSetupDialog dialog(view->GetFrame(), view);
  dialog.Show();
  testsupport::PumpEvents(100);
  auto* left = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDialog::kIdMarginLeft));
  auto* threshold = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPageSetupDialog::kIdThreshold));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(threshold, nullptr);
  MessageBoxRecorder boxes(IDOK);
  for (wxTextCtrl* edit : {left, threshold}) {
    for (const char* text : {"9999999999999999", "12345678901234567", "99999999999999999999999999", "4.0006"}) {
      SCOPED_TRACE(text);
      edit->SetValue(text);
      EXPECT_FALSE(dialog.Accept());
      EXPECT_EQ(dialog.LastRefusal().rfind(u"Please enter a number between 0.000 and ", 0), 0u);
    }
    edit->SetValue(edit == left ? "0.5" : "0.1");
  }
  EXPECT_TRUE(dialog.Accept());
  EXPECT_EQ(GetPageSettings().marginLeft, 500);
  dialog.Hide();
}

TEST_F(DiagramPrintoutPageGrid, OkKeepsTheGridEditsAsOneUndoStep) {
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  UndoHistory& history = view->GetUndoHistory();
  const int32_t steps = history.GetStepCount();
  const std::string acrossBefore = Item(page, CZarqMap::kItemPrintAcross);
  const std::string scaleBefore = Item(page, CZarqMap::kItemPrintScale);
  ASSERT_NE(acrossBefore, "3");
  CPageSetupDialog dialog(view->GetFrame(), view);
  dialog.Show();
  testsupport::PumpEvents(200);
  ASSERT_NE(dialog.PageGrid(), nullptr);
  EXPECT_EQ(dialog.PageGrid()->GetId(), CPageSetupDialog::kIdPageGrid);
  const auto& pages = dialog.Pages();
  ASSERT_EQ(static_cast<int32_t>(pages.size()), view->GetData().Pages().GetCount());
  const int32_t row = static_cast<int32_t>(std::find(pages.begin(), pages.end(), page) - pages.begin());
  // Every layout column is there, the page's name in the first.
  for (int32_t id : {CZarqMap::kPropPrintSinglePage, CZarqMap::kPropPrintLandscape, CZarqMap::kPropPrintScale,
                     CZarqMap::kPropPrintPagesHorizontal, CZarqMap::kPropPrintPagesVertical,
                     CZarqMap::kPropPrintPagesTotal, CZarqMap::kPropPrintIndividualsPerPage,
                     CZarqMap::kPropPrintDimensionPaper, CZarqMap::kPropPrintArea, CZarqMap::kPropHardwareMargins})
    EXPECT_GE(PositionOf(*dialog.PageGrid(), id), 0) << id;

  ASSERT_TRUE(TypeCell(dialog, page, CZarqMap::kPropPrintPagesHorizontal, u"3"));
  ASSERT_TRUE(TypeCell(dialog, page, CZarqMap::kPropPrintDimensionPaper, u"216 x 279 mm"));
  EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), "3") << "set while the dialog is open";
  EXPECT_EQ(CellText(dialog, row, CZarqMap::kPropPrintPagesHorizontal), u"3");
  EXPECT_EQ(CellText(dialog, row, CZarqMap::kPropPrintDimensionPaper), u"216 x 279 mm");
  EXPECT_TRUE(view->IsPageLayoutShown());
  const CZarqMap::PrintCounts counts = page->CurrentPrintLayout();
  EXPECT_EQ(counts.pagesAcross, 3);
  testsupport::PumpEvents(100);
  EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "page-setup-grid").empty());
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "page-setup-grid-view").empty());
  EXPECT_EQ(history.GetStepCount(), steps) << "nothing is kept before OK";

  ASSERT_TRUE(dialog.Accept());
  dialog.Hide();
  EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), "3");
  EXPECT_EQ(history.GetStepCount(), steps + 1) << "both edits are one step";
  EXPECT_FALSE(history.IsTransactionOpen());

  PtrArray affected;
  std::u16string name;
  EXPECT_TRUE(history.GetUndoDescription(name));
  EXPECT_EQ(name, Utf8ToU16(GetMessageText(1044))) << "the step is named after the command";
  EXPECT_EQ(history.Undo(view, affected), 1044) << "reported as undone";
  EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), acrossBefore);
  EXPECT_EQ(Item(page, CZarqMap::kItemPrintScale), scaleBefore);
  EXPECT_EQ(Item(page, CZarqMap::kItemPaper), "");
}

// A protected document keeps its pages' print layout: the page grid takes
// no edit (the read-only message instead), while the program's margins
// still change.
TEST_F(DiagramPrintoutPageGrid, AProtectedDocumentKeepsItsPagesLayout) {
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  MenuOf(*view, kCmdReadOnlyProtect);
  ASSERT_TRUE(view->IsReadOnly());
  const std::string across = Item(page, CZarqMap::kItemPrintAcross);
  ASSERT_NE(across, "3");
  const int32_t steps = view->GetUndoHistory().GetStepCount();
  CPageSetupDialog dialog(view->GetFrame(), view);
  dialog.Show();
  testsupport::PumpEvents(150);
  MessageBoxRecorder boxes(IDOK);
  EXPECT_FALSE(TypeCell(dialog, page, CZarqMap::kPropPrintPagesHorizontal, u"3"));
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.LastText(), U16ToUtf8(FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0))));
  EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), across);
  EXPECT_TRUE(dialog.Accept());
  dialog.Hide();
  EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), across);
  EXPECT_LE(view->GetUndoHistory().GetStepCount(), steps + 1);
  EXPECT_FALSE(view->GetUndoHistory().IsTransactionOpen());
  MenuOf(*view, kCmdReadOnlyProtect);
}

TEST_F(DiagramPrintoutPageGrid, CancelAndTheCloseBoxUndoTheGridEdits) {
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  UndoHistory& history = view->GetUndoHistory();
  const int32_t steps = history.GetStepCount();
  const std::string acrossBefore = Item(page, CZarqMap::kItemPrintAcross);
  PropertyValue landscapeBefore;
  page->GetProperty(CZarqMap::kPropPrintLandscape, landscapeBefore, 0);
  const int endings[] = {wxID_CANCEL, 0};
  for (const int how : endings) {
    SCOPED_TRACE(how == wxID_CANCEL ? "Cancel" : "close box");
    CPageSetupDialog dialog(view->GetFrame(), view);
    dialog.Show();
    testsupport::PumpEvents(100);
    ASSERT_TRUE(TypeCell(dialog, page, CZarqMap::kPropPrintPagesHorizontal, u"7"));
    ASSERT_TRUE(TypeCell(dialog, page, CZarqMap::kPropPrintDimensionPaper, u"21.6 x 27.9 cm"));
    // An edit left open when the dialog ends is dropped with the rest.
    CGridWindow* grid = dialog.PageGrid();
    grid->SetCurCell(0, PositionOf(*grid, CZarqMap::kPropPrintPagesVertical), 0);
    grid->OnCharacter('9', false, false);
    EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), "7");
    if (how == wxID_CANCEL) {
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      dialog.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
    } else {
      dialog.Close();
    }
    testsupport::PumpEvents(50);
    EXPECT_EQ(Item(page, CZarqMap::kItemPrintAcross), acrossBefore);
    EXPECT_EQ(Item(page, CZarqMap::kItemPrintDown), "") << "the open edit is not taken";
    EXPECT_EQ(Item(page, CZarqMap::kItemPaper), "");
    EXPECT_EQ(history.GetStepCount(), steps) << "no step";
    EXPECT_FALSE(history.IsTransactionOpen());
  }
  PropertyValue landscapeAfter;
  page->GetProperty(CZarqMap::kPropPrintLandscape, landscapeAfter, 0);
  EXPECT_EQ(landscapeAfter.IsTrue(), landscapeBefore.IsTrue());
}

TEST_F(DiagramPrintoutPageGrid, ABadPaperDimensionIsRefusedAndTheCellKeepsItsValue) {
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  CPageSetupDialog dialog(view->GetFrame(), view);
  dialog.Show();
  testsupport::PumpEvents(100);
  ASSERT_TRUE(TypeCell(dialog, page, CZarqMap::kPropPrintDimensionPaper, u"8.5 x 11"));
  for (const char16_t* bad : {u"wide", u"0 x 11", u"8.5 by 11", u"-3 x 4 cm"}) {
    SCOPED_TRACE(U16ToUtf8(bad));
    MessageBoxRecorder boxes(IDOK);
    CGridWindow* grid = dialog.PageGrid();
    EXPECT_FALSE(TypeCell(dialog, page, CZarqMap::kPropPrintDimensionPaper, bad)) << "the editor stays open";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, PaperDimensionRefusal());
    EXPECT_NE(boxes.LastText().find("The paper dimension is not valid!"), std::string::npos);
    EXPECT_NE(boxes.LastText().find("216 x 279 mm"), std::string::npos);
    EXPECT_EQ(Item(page, CZarqMap::kItemPaper), "8.5 x 11");
    grid->Grid().EndEdit(kGridEndCancel, false);
  }
  // OK with a refused cell still open keeps the dialog open.
  {
    MessageBoxRecorder boxes(IDOK);
    EXPECT_FALSE(TypeCell(dialog, page, CZarqMap::kPropPrintDimensionPaper, u"nonsense"));
    EXPECT_FALSE(dialog.Accept());
    EXPECT_TRUE(view->GetUndoHistory().IsTransactionOpen());
    dialog.PageGrid()->Grid().EndEdit(kGridEndCancel, false);
  }
  EXPECT_TRUE(dialog.Accept());
  EXPECT_EQ(Item(page, CZarqMap::kItemPaper), "8.5 x 11");
  dialog.Hide();
}

TEST_F(DiagramPrintoutPageGrid, TheColumnLayoutLastsFromOneOkToTheNextOpening) {
  const auto hiddenIn = [](CPageSetupDialog& dialog) {
    CGrid& g = dialog.PageGrid()->Grid();
    return g.ColumnAt(g.ColumnNumberById(CZarqMap::kPropPrintIndividualsPerPage))->IsHidden();
  };
  for (const bool hide : {true, false}) {
    {
      CPageSetupDialog dialog(view->GetFrame(), view);
      dialog.Show();
      testsupport::PumpEvents(50);
      EXPECT_EQ(hiddenIn(dialog), !hide);
      CGrid& g = dialog.PageGrid()->Grid();
      GridSetColumnHidden(g, g.ColumnNumberById(CZarqMap::kPropPrintIndividualsPerPage), hide);
      ASSERT_TRUE(dialog.Accept());
      dialog.Hide();
    }
    CPageSetupDialog again(view->GetFrame(), view);
    again.Show();
    testsupport::PumpEvents(50);
    EXPECT_EQ(hiddenIn(again), hide) << "kept for the next opening";
    again.Close();
  }
}

// The largest real tree at hand, printed on A4 as the program's default
// settings have it: the sheets without ink are left out, and only they.
class DiagramPrintoutRealTree : public PrintingFixture {
 protected:
  void OpenPresidents() {
    const std::string ged = dir.path() + "/US Presidents.ged";
    fs::copy_file(testsupport::DataPath("gedcom/US+Presidents+Trees+I.ged"), ged);
    {
      MessageBoxRecorder boxes(IDNO);
      ASSERT_NO_FATAL_FAILURE(StartEditor({ged}, wxSize(1100, 760)));
    }
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
    ASSERT_EQ(CountDocument(doc->Global()).individuals, 2145);
    GetPageSettings() = PageSettings{};
    // The sheets Page Setup counts are those of the default printer: A4,
    // as the PDF is printed here.
    ProgramPrintData().SetPaperId(wxPAPER_A4);
    ClearPrinterMetrics();
  }
  // For each page of a PDF rendered small in grey: whether any pixel is
  // darker than paper.
  static std::vector<bool> InkedPages(const std::string& pdf, const std::string& stem) {
    std::vector<bool> inked;
    const std::string command =
        "pdftoppm -r 12 -gray " + testsupport::ShellQuote(pdf) + " " + testsupport::ShellQuote(stem);
    if (testsupport::RunCommand(command).exitCode != 0) return inked;
    const fs::path folder = fs::path(stem).parent_path();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(fs::path(stem).filename().string() + "-", 0) == 0)
        files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      // "stem-7.pgm" before "stem-12.pgm": by the number, not the text.
      const auto number = [](const fs::path& p) {
        const std::string name = p.stem().string();
        return std::atoi(name.c_str() + name.rfind('-') + 1);
      };
      return number(a) < number(b);
    });
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::string magic;
      int width = 0, height = 0, maximum = 0;
      in >> magic >> width >> height >> maximum;
      in.get();
      std::string pixels(static_cast<size_t>(width) * static_cast<size_t>(height), '\xff');
      in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
      bool any = false;
      for (unsigned char p : pixels) any = any || p < 250;
      inked.push_back(magic == "P5" && any);
    }
    return inked;
  }
};

// A sheet whose tile only a neighbour's object reaches, by a sliver (a
// line's end, a frame's edge), counts as blank; one the object reaches
// deeper, or lies in, carries ink. Tiles of 1000 units, three across and
// two down.
TEST(DiagramPrintoutTiles, ASheetOnlyASliverOfANeighboursObjectReachesIsBlank) {
  CGlobal doc;
  TileGrid grid;
  grid.across = 3, grid.down = 2;
  grid.tileWidth = grid.tileHeight = 1000;
  grid.document = {0, 0, 3000, 2000};
  grid.documentWidth = 3000, grid.documentHeight = 2000;
  const uint32_t flags = kPageSkipBlankPages | kPageNoCenterHorizontally | kPageNoCenterVertically;
  struct Case {
    const char* what;
    RECT bounds;
    std::vector<int32_t> tiles;
  } cases[] = {
      {"inside one tile", {100, 100, 400, 400}, {0}},
      {"a tiny object inside one tile", {500, 500, 503, 501}, {0}},
      {"into the next tile by 6", {900, 1500, 1006, 1520}, {3}},
      {"into the tile above by 5", {2500, 995, 2600, 1100}, {5}},
      {"into both neighbours by 5", {995, 200, 2005, 210}, {1}},
      {"into the next tile by 40", {900, 1500, 1040, 1520}, {3, 4}},
      {"along a tile's edge, astride it", {1100, 998, 1900, 1002}, {1}},
      {"along a tile's edge, deeper below", {1100, 999, 1900, 1004}, {4}},
      {"a corner's sliver", {995, 995, 1200, 1200}, {4}},
      {"beyond the mosaic's edge", {-500, 100, 5, 300}, {0}},
      {"across the whole mosaic", {-10, 1500, 3010, 1510}, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    auto* label = new CLabel;
    doc.AddObject(label, nullptr);
    label->SetBounds(c.bounds);
    EXPECT_EQ(TilesWithInk(doc, label->GetPageIndex(), grid, flags), c.tiles) << c.what;
    PtrArray gone;
    gone.Add(label);
    doc.DeleteObjects(gone, nullptr);
  }
}

TEST_F(DiagramPrintoutRealTree, SkipBlankPagesPrintsExactlyTheTilesWithInk) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(OpenPresidents());
  ASSERT_NE(GetPageSettings().flags & kPageSkipBlankPages, 0u) << "ticked by default";
  // Each sheet shows its own tile only: with the overlap of easy clipping a
  // sheet also shows a strip of its neighbours' tiles, which their own
  // sheets print, and a sheet with nothing but such a strip is blank.
  GetPageSettings().flags &= ~kPageEasyClipping;

  // Every tile first, to see which sheets carry ink.
  GetPageSettings().flags &= ~kPageSkipBlankPages;
  const std::string all = dir / "all.pdf";
  int allPages = 0;
  PrintJobSummary whole;
  ASSERT_TRUE(PrintToPdf(all, &allPages, &whole));
  ASSERT_EQ(allPages, whole.grid.TileCount());
  ASSERT_GT(allPages, 20) << "a tree this size takes many sheets";
  const std::vector<bool> rendered = InkedPages(all, dir / "all");
  ASSERT_EQ(static_cast<int>(rendered.size()), allPages);

  GetPageSettings().flags |= kPageSkipBlankPages;
  const std::string skipped = dir / "skipped.pdf";
  int pages = 0;
  PrintJobSummary job;
  ASSERT_TRUE(PrintToPdf(skipped, &pages, &job));
  ASSERT_EQ(job.grid.TileCount(), whole.grid.TileCount());

  // The tiles with ink counted the plain way: every tile against every
  // object of the page.
  const int32_t pageIndex = view->GetPageIndex();
  std::vector<int32_t> expected;
  const RECT mosaic = MosaicRect(job.grid, GetPageSettings().flags);
  for (int32_t row = 0; row < job.grid.down; ++row) {
    for (int32_t column = 0; column < job.grid.across; ++column) {
      const RECT tile = TileRect(job.grid, GetPageSettings().flags, column, row);
      bool any = false;
      for (void* item : view->GetData().DrawnObjects()) {
        auto* object = static_cast<CDrawObject*>(item);
        if (!object || !object->IsOnPage(pageIndex)) continue;
        const RECT& b = object->GetBounds();
        const int32_t left = b.left - kTileInkMargin, top = b.top - kTileInkMargin;
        const int32_t right = std::max(b.right, b.left + 1) + kTileInkMargin;
        const int32_t bottom = std::max(b.bottom, b.top + 1) + kTileInkMargin;
        if (left < tile.right && tile.left < right && top < tile.bottom && tile.top < bottom &&
            IntoTileBeyondASliver(left, right, tile.left, tile.right, mosaic.left, mosaic.right) &&
            IntoTileBeyondASliver(top, bottom, tile.top, tile.bottom, mosaic.top, mosaic.bottom)) {
          any = true;
          break;
        }
      }
      if (any) expected.push_back(row * job.grid.across + column);
    }
  }
  EXPECT_EQ(job.sheets, expected);
  EXPECT_EQ(pages, static_cast<int>(expected.size())) << "pdfinfo counts one page per tile with ink";
  EXPECT_LT(pages, allPages) << "a tree's mosaic has empty tiles";
  // No sheet that shows ink was left out, but for those that only a
  // neighbour's object reaches, by a sliver.
  int shown = 0, slivers = 0;
  for (int i = 0; i < allPages; ++i) {
    if (!rendered[static_cast<size_t>(i)]) continue;
    ++shown;
    if (std::binary_search(job.sheets.begin(), job.sheets.end(), i)) continue;
    ++slivers;
    const RECT tile = TileRect(job.grid, GetPageSettings().flags, i % job.grid.across, i / job.grid.across);
    for (void* item : view->GetData().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (!object || !object->IsOnPage(pageIndex)) continue;
      const RECT& b = object->GetBounds();
      const RECT into{std::max(b.left, tile.left), std::max(b.top, tile.top), std::min(b.right, tile.right),
                      std::min(b.bottom, tile.bottom)};
      if (into.right <= into.left || into.bottom <= into.top) continue;
      const bool sliver = (b.left < tile.left || b.right > tile.right) && into.right - into.left <= kTileSliver;
      const bool sliverDown = (b.top < tile.top || b.bottom > tile.bottom) && into.bottom - into.top <= kTileSliver;
      EXPECT_TRUE(sliver || sliverDown) << "tile " << i << " shows more than a sliver of an object";
    }
  }
  std::printf("[ figures ] %d tiles (%d x %d), %d with ink printed, %d blank left out, %d rendered with ink, "
              "%d with a neighbour's sliver only\n",
              allPages, job.grid.across, job.grid.down, pages, allPages - pages, shown, slivers);
  const fs::path out = fs::path(ZQ_TEST_TMP_DIR) / "print-presidents-first-sheet.png";
  fs::create_directories(out.parent_path());
  testsupport::RunCommand("pdftoppm -f 1 -l 1 -r 40 -png -singlefile " + testsupport::ShellQuote(skipped) + " " +
                          testsupport::ShellQuote(out.parent_path() / "print-presidents-first-sheet"));
  EXPECT_TRUE(fs::exists(out));
}

TEST_F(DiagramPrintoutRealTree, PageSetupFitsTheTreeToPagesAcrossAndCountsTheSheets) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(OpenPresidents());
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  std::string label;
  {
    CPageSetupDialog dialog(view->GetFrame(), view);
    dialog.Show();
    testsupport::PumpEvents(200);
    auto* mode = dynamic_cast<wxChoice*>(dialog.FindWindow(CPageSetupDialog::kIdFitMode));
    auto* value = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(CPageSetupDialog::kIdFitValue));
    auto* sheets = dynamic_cast<wxStaticText*>(dialog.FindWindow(CPageSetupDialog::kIdFitSheets));
    ASSERT_TRUE(mode && value && sheets);
    EXPECT_EQ(mode->GetSelection(), CPageSetupDialog::kFitScale) << "a new page prints by scale";
    EXPECT_NE(sheets->GetLabel().Find(" sheets ("), wxNOT_FOUND) << sheets->GetLabel();
    // The user picks "Fit to pages across" and sets 40.
    mode->SetSelection(CPageSetupDialog::kFitAcross);
    wxCommandEvent choose(wxEVT_CHOICE, CPageSetupDialog::kIdFitMode);
    choose.SetEventObject(mode);
    choose.SetInt(CPageSetupDialog::kFitAcross);
    mode->GetEventHandler()->ProcessEvent(choose);
    value->SetValue(40);
    wxSpinEvent spin(wxEVT_SPINCTRL, CPageSetupDialog::kIdFitValue);
    spin.SetEventObject(value);
    spin.SetPosition(40);
    value->GetEventHandler()->ProcessEvent(spin);
    testsupport::PumpEvents(100);
    EXPECT_EQ(PackedTextToNarrow(GetItem(page->GetTexts(), CZarqMap::kItemPrintAcross)), "40");
    label = std::string(sheets->GetLabel().utf8_str());
    EXPECT_NE(label.find("(40 across,"), std::string::npos) << label;
    EXPECT_NE(label.find("with ink"), std::string::npos) << label;
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "page-setup-fit").empty());
    ASSERT_TRUE(dialog.Accept());
    dialog.Hide();
  }
  // What the dialog said is what the printer gets.
  int total = 0, across = 0, down = 0, inked = 0;
  ASSERT_EQ(std::sscanf(label.c_str(), "%d sheets (%d across, %d down)", &total, &across, &down), 3) << label;
  const size_t comma = label.find("%, ");
  ASSERT_NE(comma, std::string::npos) << label;
  inked = std::atoi(label.c_str() + comma + 3);
  EXPECT_EQ(total, across * down);
  EXPECT_GT(down, 1);
  EXPECT_LT(inked, total) << "a tree this wide leaves sheets blank above or below it";
  int pages = 0;
  PrintJobSummary job;
  ASSERT_TRUE(PrintToPdf(dir / "fitted.pdf", &pages, &job));
  EXPECT_EQ(job.grid.across, 40);
  EXPECT_EQ(job.grid.down, down);
  EXPECT_EQ(pages, inked);
}

}  // namespace
