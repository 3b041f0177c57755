/*
 * These tests follow a page from printer to paper. The printer's description and the user's
 * margins become metrics in pixels, and these, with the page's bounds, sheet size and layout
 * choice, become a grid of tiles. The page's print properties then answer from that grid. Printer
 * source, orientation and page settings are shared by the whole process, so the fixture resets
 * them around each test and keeps stored settings in a temporary folder.
 */
#include "document/pages/PrintTiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/pages/ZarqMap.h"
#include "document/values/PropertyValue.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "support/TestSupport.h"

namespace {

// US Letter at 600 dpi with a quarter inch the printer cannot reach.
PrinterDeviceInfo LetterAt600(int32_t orientation = kOrientationPortrait) {
  PrinterDeviceInfo d;
  d.orientation = orientation;
  d.ppiX = d.ppiY = 600;
  // 8.5 x 11 inches at 600 dpi give 5100 x 6600. Taking 150 pixels off both sides leaves 4800 x
  // 6300.
  d.physicalWidth = 5100, d.physicalHeight = 6600;
  d.printableWidth = 4800, d.printableHeight = 6300;
  d.offsetX = d.offsetY = 150;
  // The offsets are equal in both directions, so they need no swap.
  if (orientation == kOrientationLandscape) {
    std::swap(d.physicalWidth, d.physicalHeight);
    std::swap(d.printableWidth, d.printableHeight);
  }
  return d;
}

// Stands in for a real printer and records how it was used, so a test can tell whether the metrics
// were taken again and in which orientation.
class PrintTilesFakePrinter : public IPrinterSource {
 public:
  bool QueryDefaultPrinter(int32_t orientation, PrinterDeviceInfo& out) override {
    // Counted before the check for a printer, so failed queries count too.
    ++queries;
    if (!present) return false;
    out = LetterAt600(orientation);
    return true;
  }
  void SetDefaultOrientation(int32_t orientation) override { lastOrientation = orientation; }
  bool present = true;
  int queries = 0;
  int32_t lastOrientation = 0;
};

class PrintTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    GetPageSettings() = PageSettings{};
    // No test starts with a real printer. The source found here is kept so that TearDown can put
    // it back.
    previous = SetPrinterSource(nullptr);
  }
  void TearDown() override {
    // The source is cleared first because a test that stopped at a failed ASSERT may have left it
    // pointing to a printer local to its body, which no longer exists.
    SetPrinterSource(nullptr);
    SetPrinterOrientation(kOrientationPortrait);
    SetPrinterSource(previous);
    GetPageSettings() = PageSettings{};
    // The flush happens while the temporary folder still exists, since the fixture's members are
    // destroyed after TearDown.
    FlushSettings();
  }
  // 8 x 10 inch sheets at 100 dpi: numbers one can check by hand.
  static PrinterMetrics Simple() {
    PrinterDeviceInfo d;
    d.ppiX = d.ppiY = 100;
    d.physicalWidth = d.printableWidth = 800;
    d.physicalHeight = d.printableHeight = 1000;
    PageSettings none;
    // With no margins and no unprintable edge, the usable area is the full 800 x 1000.
    none.marginLeft = none.marginRight = none.marginTop = none.marginBottom = 0;
    return DerivePrinterMetrics(d, none);
  }
  testsupport::TempDir dir;
  IPrinterSource* previous = nullptr;
};

PropertyValue PrintTilesText(const char* text) {
  PropertyValue v;
  v.SetText(text);
  return v;
}

// Reads without the storage flag, so values worked out from the printer and the tiles are returned
// as well.
std::string PrintTilesRead(CZarqMap& page, int32_t id) {
  PropertyValue v;
  page.GetProperty(id, v, 0);
  return PackedTextToNarrow(v.ToText().GetOrEmpty());
}

// For two across on a 1000-unit drawing, a tile is 1000 / 2 = 500 wide and keeps the sheet's
// shape, so it is 500 * 1000 / 800 = 625 high. Two are then needed down, and the scale is 800 /
// 500 = 160 percent. Working from a count down goes the same way with the sides exchanged.
TEST_F(PrintTilesTest, ComputeTilesTable) {
  struct Case {
    const char* what;
    // The values stand for fit to one sheet, scale, pages across and pages down, and zero means no
    // choice. Fit wins over a page count: the tall drawing asks for 3 across and still gets one
    // tile.
    PageLayoutChoice choice;
    RECT bounds;
    // A scale sets the tile size directly: at 50 percent a sheet covers 800 * 100 / 50 = 1600
    // units. For fit, the tighter side decides: 2000 x 500 needs 2000 / 800 = 2.5 units per pixel,
    // so the tile is 2000 x 2500 at 40 percent.
    int32_t tileW, tileH, across, down, scale;
    // Set when the grid would have too many tiles: 1000 x 100 passes and 1000 x 1000 does not.
    // Tiles stop shrinking at 1 unit, so no division by zero can follow from a huge count or
    // scale.
    bool tooMany;
  } const cases[] = {
      {"two across", {false, 0, 2, 0}, {0, 0, 1000, 1000}, 500, 625, 2, 2, 160, false},
      {"across, one unit more rounds up", {false, 0, 2, 0}, {0, 0, 1001, 1000}, 501, 626, 2, 2, 160, false},
      {"four down", {false, 0, 0, 4}, {0, 0, 1000, 1000}, 200, 250, 5, 4, 400, false},
      {"down, exact", {false, 0, 0, 2}, {0, 0, 800, 2000}, 800, 1000, 1, 2, 100, false},
      {"scale 0 is 100", {false, 0, 0, 0}, {0, 0, 1000, 1000}, 800, 1000, 2, 1, 100, false},
      {"scale, exactly one sheet", {false, 100, 0, 0}, {0, 0, 800, 1000}, 800, 1000, 1, 1, 100, false},
      {"scale, one unit more", {false, 100, 0, 0}, {0, 0, 801, 1001}, 800, 1000, 2, 2, 100, false},
      {"scale 50", {false, 50, 0, 0}, {0, 0, 3200, 2000}, 1600, 2000, 2, 1, 50, false},
      {"negative scale is 100", {false, -5, 0, 0}, {0, 0, 800, 1000}, 800, 1000, 1, 1, 100, false},
      {"fit, wide drawing", {true, 0, 0, 0}, {0, 0, 2000, 500}, 2000, 2500, 1, 1, 40, false},
      {"fit, tall drawing", {true, 0, 3, 0}, {0, 0, 400, 2000}, 1600, 2000, 1, 1, 50, false},
      {"the 100-unit minimum", {false, 100, 0, 0}, {5, 5, 10, 10}, 800, 1000, 1, 1, 100, false},
      {"huge across refused", {false, 0, 1000000, 0}, {0, 0, 1000, 1000}, 1, 1, 1000000, 1000, 80000, true},
      {"huge scale refused", {false, 1000000000, 0, 0}, {0, 0, 1000, 1000}, 1, 1, 1000, 1000, 1000000000, true},
      {"100,000 tiles allowed", {false, 0, 1000, 0}, {0, 0, 1000, 100}, 1, 1, 1000, 100, 80000, false},
  };
  const PrinterMetrics m = Simple();
  ASSERT_TRUE(m.valid);
  for (const Case& c : cases) {
    const TileGrid g = ComputeTileGrid(c.choice, c.bounds, {800, 1000}, m);
    EXPECT_EQ(g.tileWidth, c.tileW) << c.what;
    EXPECT_EQ(g.tileHeight, c.tileH) << c.what;
    EXPECT_EQ(g.across, c.across) << c.what;
    EXPECT_EQ(g.down, c.down) << c.what;
    EXPECT_EQ(g.scale, c.scale) << c.what;
    EXPECT_EQ(g.tooMany, c.tooMany) << c.what;
    // Drawings smaller than 100 units count as 100, as the row with a 5-unit drawing shows.
    EXPECT_GE(g.documentWidth, 100) << c.what;
    EXPECT_GE(g.documentHeight, 100) << c.what;
  }
}

TEST_F(PrintTilesTest, WithoutPrinterOrSheetOnePageIsOneTile) {
  // The 7 pages asked for are ignored without metrics, and the one tile covers the whole 5000-unit
  // drawing.
  const TileGrid none = ComputeTileGrid({false, 0, 7, 0}, {0, 0, 5000, 5000}, {800, 1000}, PrinterMetrics{});
  EXPECT_EQ(none.TileCount(), 1);
  EXPECT_EQ(none.tileWidth, 5000);
  const TileGrid zero = ComputeTileGrid({false, 0, 7, 0}, {0, 0, 5000, 5000}, {0, 1000}, Simple());
  EXPECT_EQ(zero.TileCount(), 1) << "a sheet of no width never divides";
  // No printer source at all: the page properties answer one tile.
  CZarqMap page;
  // The fixture has left the source null, so a 9000-unit page set to 3 across still answers a
  // total of 1.
  page.SetBounds({0, 0, 9000, 9000}, 1);
  ASSERT_EQ(page.SetProperty(CZarqMap::kPropPrintPagesHorizontal, PrintTilesText("3"), 0), kPropOk);
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintPagesTotal), "1");
}

TEST_F(PrintTilesTest, MarginsAgainstTheUnprintableEdgeAndTheOneInchFloor) {
  // Margins are in thousandths of an inch: 500 is 300 pixels at 600 dpi. They are measured from
  // the paper's edge, so the unprintable 150 is taken off, leaving 4800 - 2 * 150 = 4500 usable.
  PageSettings s;  // half an inch all round
  PrinterMetrics m = DerivePrinterMetrics(LetterAt600(), s);
  ASSERT_TRUE(m.valid);
  EXPECT_EQ(m.unprintableRight, 150);
  EXPECT_EQ(m.unprintableBottom, 150);
  EXPECT_EQ(m.marginLeft, 150) << "300 pixels less the 150 the printer cannot reach";
  EXPECT_EQ(m.marginBottom, 150);
  EXPECT_EQ(m.usableWidth, 4500);
  EXPECT_EQ(m.usableHeight, 6000);

  s.marginLeft = s.marginRight = 100;  // inside the unprintable edge
  m = DerivePrinterMetrics(LetterAt600(), s);
  // 100 thousandths are 60 pixels, less than the 150 already lost, so the margin stops at 0 and
  // does not go negative.
  EXPECT_EQ(m.marginLeft, 0);
  EXPECT_EQ(m.usableWidth, 4800);

  s.marginLeft = s.marginRight = s.marginTop = s.marginBottom = 4000;
  m = DerivePrinterMetrics(LetterAt600(), s);
  // 4 inches are 2400 pixels, or 2250 beyond the unprintable edge. 4800 - 4500 leaves 300, which
  // is raised to 600, one inch at this resolution.
  EXPECT_EQ(m.usableWidth, 600) << "never under one inch";
  EXPECT_EQ(m.usableHeight, 6300 - 4500) << "the long side still has room";

  PrinterDeviceInfo broken = LetterAt600();
  // The resolution is a divisor when pixels become inches, so zero makes the metrics invalid.
  broken.ppiX = 0;
  EXPECT_FALSE(DerivePrinterMetrics(broken, PageSettings{}).valid);
}

TEST_F(PrintTilesTest, LandscapeSwapsThePrinterSheetAndThePaperDimension) {
  const PrinterMetrics portrait = DerivePrinterMetrics(LetterAt600(), PageSettings{});
  CZarqMap page;
  SIZE s = GetPageSize(page, portrait);
  EXPECT_EQ(s.cx, 4500);
  EXPECT_EQ(s.cy, 6000);
  ASSERT_EQ(page.SetProperty(CZarqMap::kPropPrintLandscape, PrintTilesText("Y"), 0), kPropOk);
  // The same portrait metrics are passed again: the swap is made for the page, and the metrics
  // stay as they are.
  s = GetPageSize(page, portrait);
  EXPECT_EQ(s.cx, 6000) << "a landscape page on a portrait printer";
  EXPECT_EQ(s.cy, 4500);
  const PrinterMetrics landscape = DerivePrinterMetrics(LetterAt600(kOrientationLandscape), PageSettings{});
  s = GetPageSize(page, landscape);
  EXPECT_EQ(s.cx, 6000) << "already landscape: no swap";

  ASSERT_EQ(page.SetProperty(CZarqMap::kPropPrintDimensionPaper, PrintTilesText("24 x 36"), 0), kPropOk);
  s = GetPageSize(page, portrait);
  // A paper size set on the page loses just the two 150-pixel margins. The printer's own sheet
  // loses its unprintable edges as well: 5100 - 600 = 4500.
  EXPECT_EQ(s.cx, 36 * 600 - 300) << "the paper's long side across, less the margins";
  EXPECT_EQ(s.cy, 24 * 600 - 300);
  page.SetProperty(CZarqMap::kPropPrintLandscape, PrintTilesText("N"), 0);
  s = GetPageSize(page, portrait);
  EXPECT_EQ(s.cx, 24 * 600 - 300);
}

// A unit at the end applies to both numbers, and inches are assumed without one. 72 points or 6
// picas make an inch, and 12 points a pica, so 17pc6pt is 17.5 picas. A comma separates the two
// sizes, which is why "8,5 x 11" is refused and not read as a decimal.
TEST_F(PrintTilesTest, PaperDimensionForms) {
  struct Case {
    const char* text;
    bool ok;
    double w, h;
  } const cases[] = {
      {"8.5 x 11", true, 8.5, 11},
      {"  8.5X11 in ", true, 8.5, 11},
      {"216 x 279 mm", true, 216 / 25.4, 279 / 25.4},
      {"21.6 x 27.9 cm", true, 21.6 / 2.54, 27.9 / 2.54},
      {"612 x 792 pt", true, 8.5, 11},
      {"17pc6pt x 47pc", true, 17.5 / 6, 47.0 / 6},
      {"17p6 x 47", true, 17.5 / 6, 47.0 / 6},
      {"210,297", true, 210, 297},
      {"0 x 11", false, 0, 0},
      {"8.5 x 0.0", false, 0, 0},
      {"-8.5 x 11", false, 0, 0},
      {"8.5", false, 0, 0},
      {"8,5 x 11", false, 0, 0},
      {"8.5 x 11 furlongs", false, 0, 0},
      {"1e3 x 2", false, 0, 0},
      {"20000 x 1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    double w = -1, h = -1;
    EXPECT_EQ(ParsePaperDimension(c.text, w, h), c.ok) << c.text;
    // What the sizes hold after a refusal is not checked, so callers should go by the result
    // alone.
    if (!c.ok) continue;
    EXPECT_NEAR(w, c.w, 1e-9) << c.text;
    EXPECT_NEAR(h, c.h, 1e-9) << c.text;
  }
  CZarqMap page;
  // The page property follows the same rules and reports a refused text as a wrong type.
  EXPECT_EQ(page.SetProperty(CZarqMap::kPropPrintDimensionPaper, PrintTilesText("0 x 11"), 0), kPropWrongType);
  EXPECT_EQ(page.SetProperty(CZarqMap::kPropPrintDimensionPaper, PrintTilesText("17p6 x 47"), 0), kPropOk);
}

TEST_F(PrintTilesTest, MosaicIsCentredUnlessTheFlagsSayNot) {
  // A 900 x 1200 drawing takes 2 x 2 tiles of 800 x 1000, together 1600 x 2000. The spare 700 and
  // 800 are split evenly, so the mosaic starts at (-350, -400).
  const TileGrid g = ComputeTileGrid({false, 100, 0, 0}, {0, 0, 900, 1200}, {800, 1000}, Simple());
  ASSERT_EQ(g.across, 2);
  ASSERT_EQ(g.down, 2);
  EXPECT_EQ(MosaicRect(g, 0), (RECT{-350, -400, 1250, 1600}));
  // Without centring in one direction, the mosaic starts at the drawing's own edge there, and all
  // the spare room falls at the far end.
  EXPECT_EQ(MosaicRect(g, kPageNoCenterHorizontally), (RECT{0, -400, 1600, 1600}));
  EXPECT_EQ(MosaicRect(g, kPageNoCenterVertically), (RECT{-350, 0, 1250, 2000}));
  // Column 1, row 1 starts one tile further on: -350 + 800 = 450 and -400 + 1000 = 600.
  EXPECT_EQ(TileRect(g, 0, 1, 1), (RECT{450, 600, 1250, 1600}));
}

TEST_F(PrintTilesTest, SettingsDefaultsClampAndRoundTrip) {
  // The temporary folder holds no settings yet, so this load must give the built-in defaults.
  LoadPageSettings();
  const PageSettings fresh = GetPageSettings();
  EXPECT_EQ(fresh, PageSettings{});
  EXPECT_EQ(fresh.flags, 0x4008u) << "skip blank pages and easy clipping, centred both ways";
  EXPECT_EQ(fresh.marginLeft, 500);
  EXPECT_EQ(fresh.threshold, 100);

  WriteProfileInt(kPrintSection, "PageClippingThreshold", 800);
  LoadPageSettings();
  EXPECT_EQ(GetPageSettings().threshold, 800);
  // Two limits apply: loading accepts up to 1000, while the dialog is given at most 500. The
  // stored 800 is kept and merely shown as 500.
  EXPECT_EQ(ThresholdForDialog(GetPageSettings()), 500) << "the dialog never shows what it would refuse";
  WriteProfileInt(kPrintSection, "PageClippingThreshold", 5000);
  WriteProfileInt(kPrintSection, "Margin.Top", -7);
  LoadPageSettings();
  EXPECT_EQ(GetPageSettings().threshold, 1000);
  // A negative margin in the store is read as 0.
  EXPECT_EQ(GetPageSettings().marginTop, 0);

  // The values all differ, so two keys exchanged between saving and loading would show.
  PageSettings mine{0x10F, 250, 1000, 2000, 3000, 4000};
  GetPageSettings() = mine;
  SavePageSettings();
  // Clearing the settings in memory makes sure the next load takes them from the store.
  GetPageSettings() = PageSettings{};
  LoadPageSettings();
  EXPECT_EQ(GetPageSettings(), mine);
  EXPECT_EQ(GetProfileInt(kPrintSection, "Margin.Right", 0), 3000);
}

TEST_F(PrintTilesTest, PagePropertiesAnswerThroughTheTiles) {
  PrintTilesFakePrinter printer;
  SetPrinterSource(&printer);
  CZarqMap page;
  page.SetBounds({0, 0, 3000, 2000}, 1);
  ASSERT_EQ(page.SetProperty(CZarqMap::kPropPrintPagesHorizontal, PrintTilesText("4"), 0), kPropOk);
  // 4500 x 6000 pixel sheets: tiles 750 wide, 1000 high.
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintPagesVertical), "2");
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintPagesTotal), "8");
  // This is not the grid's scale, which would be 4500 / 750 = 600 percent: choosing pages across
  // leaves the scale property at 100.
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintScale), "100");
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintDimensionPaper), "8.5 x 11");
  // The usable 4500 x 6000 pixels divided by 600 dpi.
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintArea), "7.5 x 10");
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropHardwareMargins), "left=0.25, right=0.25, top=0.25, bottom=0.25");
  PropertyValue stored;
  page.GetProperty(CZarqMap::kPropPrintDimensionPaper, stored, kPropFlagStorage);
  // Without a size of its own, the page shows the printer's paper but must not store it, or the
  // document would be tied to this printer.
  EXPECT_TRUE(stored.IsEmpty()) << "the printer's paper is not the page's own";

  // Landscape: the metrics are taken again in the other orientation.
  const int before = printer.queries;
  page.SetProperty(CZarqMap::kPropPrintLandscape, PrintTilesText("Y"), 0);
  // 750 * 4500 / 6000 is 562.5, rounded to 563, and 2000 / 563 rounds up to 4 rows.
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintPagesVertical), "4") << "6000 x 4500 sheets: tiles 563 high";
  EXPECT_GT(printer.queries, before);
  EXPECT_EQ(printer.lastOrientation, kOrientationLandscape);
  SetPrinterOrientation(kOrientationPortrait);

  printer.present = false;
  // Metrics are kept between reads, so they are dropped here to make the next read ask the printer
  // again and find it gone.
  ClearPrinterMetrics();
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintPagesTotal), "1") << "no printer: one tile";
  EXPECT_EQ(PrintTilesRead(page, CZarqMap::kPropPrintArea), "");
  // The printer is local to this test, so the shared pointer is cleared before it goes out of
  // scope.
  SetPrinterSource(nullptr);
}

TEST_F(PrintTilesTest, TextsIgnoreTheUsersLocale) {
  // A null argument only asks for the current locale. The text is copied at once because a later
  // setlocale call may overwrite it.
  const char* previousLocale = setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previousLocale ? previousLocale : "C";
  // The German locale writes a decimal comma. If it is not installed, the checks still run under
  // the current locale, and the test is marked as skipped at the end.
  const bool german = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(FormatFixed(4.0, 3), "4.000");
  EXPECT_EQ(FormatFixed(0.5, 4), "0.5000");
  EXPECT_EQ(FormatGeneral(8.5), "8.5");
  EXPECT_EQ(FormatGeneral(11.0), "11");
  double v = 0;
  EXPECT_TRUE(ParseDecimal("4.001", v));
  EXPECT_DOUBLE_EQ(v, 4.001);
  // The comma must fail even while the locale uses it, since these texts are stored in documents
  // that others open.
  EXPECT_FALSE(ParseDecimal("4,001", v));
  EXPECT_FALSE(ParseDecimal("4.0.1", v));
  const TileGrid g = ComputeTileGrid({false, 0, 2, 0}, {0, 0, 1000, 1000}, {800, 1000}, Simple());
  // 800 / 1000 is 0.8000, the 2 x 2 grid has 4 pages, and 100 dpi makes the usable area 8 x 10
  // inches.
  EXPECT_EQ(PrinterAspectText(g, Simple()), "Printer Aspect Ratio: 0.8000 (4 pages having a printable area of 8 x 10 inches)");
  EXPECT_EQ(DocumentAspectText(g), "Document Aspect Ratio: 1.0000");
  // The locale belongs to the whole process. The checks above are EXPECT and not ASSERT, so a
  // failing one still reaches this line.
  setlocale(LC_NUMERIC, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale here to prove it against";
}

}  // namespace
