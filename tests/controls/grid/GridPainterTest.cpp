// The cell painter on the recording device: preparation (backgrounds,
// selection and link colours, fonts), every cell kind, header cells with
// their images, the marks of the current cell and row, and the link texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridLinkText.h"
#include "controls/grid/GridWrappers.h"
#include "document/drawn/BitmapStrip.h"
#include "foundation/text/PackedText.h"
#include "tests/support/RecordingDevice.h"

namespace {

using testsupport::RecordingDevice;

// Appends a column of the given cell kind and returns what InsertColumn gives back, which callers
// here ignore because columns are numbered in the order they are added. The kind sits in a bit
// field of the flags word, so it is shifted into place and joined with the single-bit flags.
int32_t AddKindColumn(CGrid& grid, uint32_t kind, uint32_t extraFlags = 0) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags | kGridColDescWidth | kGridColDescHeader;
  desc.flagsValue = (kind << kGridColKindShift) | extraFlags;
  // The mask names every flag bit but kGridSortKeyStored, so kind and extra flags go in with one
  // description.
  desc.flagsMask = 0xFFFFFFFF & ~kGridSortKeyStored;
  desc.widthWord = 100;
  desc.header = "Name";
  return grid.InsertColumn(-1, &desc);
}

// A callback that changes the look of the cells it is asked about.
class LookCallback final : public CGridCallback {
 public:
  // Passing the result back unchanged keeps the callback neutral for every notification, so only
  // GetCellData influences what the tests see.
  intptr_t OnNotify(GridNotify& n) override { return n.result; }
  // Runs while Prepare sets up a cell. Other codes are left alone, and each wish is compared with
  // the cell's row, so one callback can ask for several looks on the same row.
  void GetCellData(int32_t code, GridCellContext& cell) override {
    if (code != kGridCellDataPrepare) return;
    if (boldRow == cell.rowIndex) cell.bold = true;
    if (greenRow == cell.rowIndex) cell.foreground = 0x008000;
    if (readOnlyRow == cell.rowIndex) cell.readOnly = true;
  }
  // A row of -1 matches no data row, so each look stays off until a test sets its row.
  int32_t boldRow = -1, greenRow = -1, readOnlyRow = -1;
};

// Joins a grid without a window to a painter that draws into a recording device. The painter holds
// the address of the fixture's own device, so a copied fixture would still draw into the first
// one.
struct PainterFixture {
  CGrid grid;
  CGridCellPainter painter;
  RecordingDevice dc;
  PainterFixture() {
    painter.SetBaseFont(DrawFont{"DejaVu Sans", 13, 400, false, false});
    painter.dc = &dc;
  }
  // Runs the two painting steps in their required order: Prepare settles colours, font and text
  // for the cell, then Paint draws from that state. The default rectangle is 100 pixels wide and
  // 17 high, and the expected coordinates in the tests are worked out from it.
  void Paint(int32_t row, int32_t column, bool selected = false, RECT rect = RECT{10, 20, 110, 37}) {
    // Old calls go first, so that calls[0] is the first call of this cell and the counts cover one
    // cell only.
    dc.calls.clear();
    painter.Prepare(grid, row, grid.ColumnAt(column), rect, selected);
    painter.Paint();
  }
  std::vector<std::string> Texts() const { return dc.Only("TextOut"); }
};

TEST(GridPainterPrepare, BackgroundsSelectionAndLinksFollowTheColumnAndTheRow) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellText);
  AddKindColumn(f.grid, kGridCellText, kGridColReadOnly);
  AddKindColumn(f.grid, kGridCellLink);
  // The list of texts ends at the null pointer, one text for each column before it.
  const char* texts[] = {"plain", "fixed", "http://example.org", nullptr};
  GridAddRowTexts(f.grid, texts, 1);
  LookCallback look;
  f.grid.SetCallback(&look);

  struct Case {
    int32_t column;
    bool selected;
    COLORREF background;
    COLORREF text;
    GridFontVariant font;
  };
  // Expected colours are read from the painter itself, so the table does not depend on the actual
  // system palette.
  const GridColours& c = f.painter.colours;
  const Case cases[] = {
      {0, false, c.window, c.windowText, kGridFontBase},
      {1, false, kGridReadOnlyBackground, c.windowText, kGridFontBase},  // read-only column
      {2, false, c.window, kGridLinkColour, kGridFontUnderlined},       // links: blue, underlined
      {0, true, c.highlight, c.highlightText, kGridFontBase},            // a selected row
      {2, true, c.highlight, c.highlightText, kGridFontUnderlined},
  };
  for (const Case& k : cases) {
    f.Paint(0, k.column, k.selected);
    EXPECT_EQ(f.painter.background, k.background) << "column " << k.column << " selected " << k.selected;
    EXPECT_EQ(f.painter.foreground, k.text) << "column " << k.column;
    EXPECT_EQ(f.painter.font, f.painter.Variant(k.font)) << "column " << k.column;
    ASSERT_FALSE(f.dc.calls.empty());
    // The background must be the first call and cover the whole rectangle, since a later fill
    // would wipe out the text and lines.
    EXPECT_EQ(f.dc.calls[0], "FillSolidRect (10,20,110,37) " + RecordingDevice::Hex(k.background));
  }
  // The link's text is drawn in blue.
  f.Paint(0, 2);
  ASSERT_EQ(f.Texts().size(), 1u);
  // The device prints a colour as its COLORREF number, which has blue in the high byte, so #FF0000
  // means blue and not red.
  EXPECT_NE(f.Texts()[0].find("text=#FF0000"), std::string::npos) << f.Texts()[0];

  // The callback's set-up: bold, its own colour, read-only on a plain column.
  look.boldRow = look.greenRow = look.readOnlyRow = 0;
  // Column 0 has no read-only flag and no link kind, so all three differences from its plain look
  // must come from the callback.
  f.Paint(0, 0);
  EXPECT_EQ(f.painter.font, f.painter.Variant(kGridFontBold));
  EXPECT_EQ(f.painter.foreground, 0x008000u);
  EXPECT_EQ(f.painter.background, kGridReadOnlyBackground);
  // The disabled look clears the read-only flag (and its background).
  f.painter.disabledLook = true;
  // Row 0 is read-only twice over here, by the flag of column 1 and by the callback, which is
  // still set. Both have to give way to the disabled look.
  f.Paint(0, 1);
  EXPECT_FALSE(f.painter.readOnly);
  EXPECT_EQ(f.painter.background, c.window);
  // The callback is declared after the fixture and is therefore destroyed before it, so the grid
  // must let go of the pointer first.
  f.grid.SetCallback(nullptr);
}

TEST(GridPainterPrepare, PreparedOnceSkipsTheResetAndOutOfFilterRowsTurnItalic) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellText);
  AddKindColumn(f.grid, kGridCellLink);
  const char* texts[] = {"a", "b", nullptr};
  GridAddRowTexts(f.grid, texts, 1);
  f.painter.background = 0x123456;
  // With this mark set, Prepare leaves colours chosen beforehand in place, so 0x123456 has to
  // survive the first Paint. Prepare also takes the mark away, and the second Paint falls back to
  // the window colour.
  f.painter.prepared = true;
  f.Paint(0, 0);
  EXPECT_EQ(f.painter.background, 0x123456u) << "a prepared cell keeps what was chosen";
  EXPECT_FALSE(f.painter.prepared) << "once";
  f.Paint(0, 0);
  EXPECT_EQ(f.painter.background, f.painter.colours.window);

  // A row edited out of an active filter is italic; in a link column the
  // underlined italic.
  f.grid.GetRowRecord(0)->flags |= kGridRowOutOfFilter;
  f.grid.ColumnAt(0)->flags |= kGridColFilterActive;
  f.grid.ColumnAt(1)->flags |= kGridColFilterActive;
  // The row's mark and the filter mark of both columns are in place before either cell is painted.
  // Prepare then adds italic to the font the kind asks for, plain in column 0 and underlined in
  // column 1.
  f.Paint(0, 0);
  EXPECT_EQ(f.painter.font, f.painter.Variant(kGridFontItalic));
  f.Paint(0, 1);
  EXPECT_EQ(f.painter.font, f.painter.Variant(kGridFontUnderlinedItalic));
}

TEST(GridPainterFonts, VariantsAreMadeWhenAskedAndDroppedWithTheBaseFont) {
  CGridCellPainter painter;
  painter.SetBaseFont(DrawFont{"DejaVu Sans", 13, 400, false, false});
  // Asking HasVariant must not create the font, otherwise the check after the change of base font
  // could not tell a dropped variant from a present one.
  for (int v = kGridFontUnderlined; v < kGridFontVariants; ++v)
    EXPECT_FALSE(painter.HasVariant(static_cast<GridFontVariant>(v)));
  struct Case {
    GridFontVariant variant;
    int32_t weight;
    bool italic, underline;
  };
  // The strike-out entry expects the same weight, slant and underline as the base font, because
  // Paint draws the strike line itself as a filled rectangle.
  const Case cases[] = {{kGridFontUnderlined, 400, false, true},     {kGridFontUnderlinedItalic, 400, true, true},
                        {kGridFontBold, 700, false, false},          {kGridFontBoldItalic, 700, true, false},
                        {kGridFontItalic, 400, true, false},         {kGridFontStrikeOut, 400, false, false}};
  for (const Case& c : cases) {
    HFONT font = painter.Variant(c.variant);
    EXPECT_EQ(font->weight, c.weight) << c.variant;
    EXPECT_EQ(font->italic, c.italic) << c.variant;
    EXPECT_EQ(font->underline, c.underline) << c.variant;
    // The same pointer on the second request shows that the variant was kept and not built again.
    EXPECT_EQ(painter.Variant(c.variant), font) << "made once";
  }
  painter.bold = true;
  // SetItalic takes the current bold state into account, so bold has to be set before it to get
  // the combined variant.
  painter.SetItalic();
  EXPECT_EQ(painter.font, painter.Variant(kGridFontBoldItalic));
  painter.SetBaseFont(DrawFont{"DejaVu Sans", 16, 400, false, false});
  EXPECT_FALSE(painter.HasVariant(kGridFontBold)) << "a new base font drops the variants";
  // The variant is built afresh from the new base font and takes over its height of 16 instead of
  // the former 13. HFONT pointers fetched before SetBaseFont should not be used after it.
  EXPECT_EQ(painter.Variant(kGridFontBold)->height, 16);
}

TEST(GridPainterCells, CheckCharactersInEveryPackedForm) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellCheck);
  // 8-bit, UTF-8 and UTF-16 forms of the same first characters.
  struct Case {
    // A std::string is used as a byte container here, since the UTF-16 form has zero bytes inside
    // it.
    std::string packed;
    bool checked;
  };
  // Builds the UTF-16 form through the packing function and copies it by PackedTextSize. A copy up
  // to the first zero byte would cut the text short.
  auto wide = [](const char16_t* text) {
    TextBuffer b;
    SetPackedFromWide(b, text);
    return std::string(GetPacked(b), static_cast<size_t>(PackedTextSize(GetPacked(b))));
  };
  // In the packed form a leading 0xFE byte marks UTF-8 text. The 8-bit form made by the next
  // helper has no such mark and starts with its first character.
  auto utf8 = [](const char* text) { return std::string("\xFE") + text + std::string(1, '\0'); };
  auto plain = [](const char* text) { return std::string(text) + std::string(1, '\0'); };
  // The state comes from the first character alone: T, Y or 1 in either case is checked, N and 0
  // are not. The same rule must hold after each form is unpacked, so the marker byte may not be
  // mistaken for that character.
  const Case cases[] = {
      {plain("TFather"), true},   {plain("YFather"), true},   {plain("1Father"), true},  {plain("tFather"), true},
      {plain("yFather"), true},   {plain("0Father"), false},  {plain("NFather"), false}, {utf8("T\xC3\xA9l\xC3\xA8ne"), true},
      {utf8("N\xC3\xA9l"), false}, {wide(u"Y\u05D0\u05D1"), true}, {wide(u"0\u05D0"), false},
  };
  const char* row[] = {"x", nullptr};
  GridAddRowTexts(f.grid, row, 1);
  for (const Case& c : cases) {
    ASSERT_TRUE(f.grid.SetCellText(*f.grid.GetRowRecord(0), 0, c.packed.data()));
    // In the default rectangle the box starts at 10 + 2 = 12 and ends at 25. Its top is 20 + (17 -
    // 13) / 2 = 22 and its bottom 35, and the label begins at 25 + 1 = 26.
    f.Paint(0, 0);
    // The 13 x 13 box at left + 2, centred; a tick (three polylines) only
    // when checked; the label from the box's right + 1.
    EXPECT_NE(f.dc.Joined().find("FillSolidRect (12,22,25,35) #FFFFFF"), std::string::npos) << f.dc.Joined();
    EXPECT_EQ(f.dc.Only("Polyline").size(), c.checked ? 3u : 0u) << c.packed;
    ASSERT_EQ(f.Texts().size(), 1u) << c.packed;
    EXPECT_EQ(f.Texts()[0].find("TextOut 26,"), 0u) << f.Texts()[0];
  }
  // A read-only check box is drawn pushed (greyed).
  f.grid.ColumnAt(0)->flags |= kGridColReadOnly;
  // The cell still holds the last case of the table, an unchecked one, so only the fill of the box
  // is compared: button face instead of white.
  f.Paint(0, 0);
  EXPECT_NE(f.dc.Joined().find("FillSolidRect (12,22,25,35) " + RecordingDevice::Hex(f.painter.colours.buttonFace)),
            std::string::npos);
}

TEST(GridPainterCells, ImagesTextsAndLines) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellImage);
  AddKindColumn(f.grid, kGridCellText, kGridColRightAligned | kGridColNoVertLine);
  AddKindColumn(f.grid, kGridCellText);
  CBitmapStrip strip;
  std::vector<uint32_t> pixels(32 * 16, 0xFF00FF00);
  // The 32 by 16 pixels are divided into two images of 16 by 16, so the valid indices are 0 and 1.
  ASSERT_TRUE(strip.LoadPixels(pixels, 32, 16, 2));
  f.grid.ColumnAt(0)->imageList = &strip;
  const char* images[] = {"1", "right", "A text far too wide for its cell", nullptr};
  const char* beyond[] = {"2", "", "", nullptr};
  // Twenty digits exceed even a 64-bit integer. The number must not wrap round to an index that
  // happens to be valid.
  const char* huge[] = {"99999999999999999999", "", "", nullptr};
  GridAddRowTexts(f.grid, images, 1);
  GridAddRowTexts(f.grid, beyond, 2);
  GridAddRowTexts(f.grid, huge, 3);

  f.Paint(0, 0);
  ASSERT_EQ(f.dc.Only("DrawImage").size(), 1u) << f.dc.Joined();
  // Index 1 takes the right half of the strip, from x = 16 to 32. It lands at 10 + 2 = 12, and the
  // one spare pixel of height halves to 0, so y stays at 20.
  EXPECT_EQ(f.dc.Only("DrawImage")[0], "DrawImage 32x16 (16,0,32,16) at 12,20 first=FF00FF00");
  // An index at or beyond the image count draws nothing but the cell.
  for (int32_t row : {1, 2}) {
    // Row 1 asks for index 2, which equals the image count and is the first one outside. Row 2
    // holds the overflowing number.
    f.Paint(row, 0);
    EXPECT_TRUE(f.dc.Only("DrawImage").empty()) << row;
    EXPECT_EQ(f.dc.calls[0], "FillSolidRect (10,20,110,37) #FFFFFF");
  }
  // Lines: the bottom one and the right one (none for flag 0x200000).
  f.Paint(0, 2);
  // The bottom line lies at y = 37 - 1 = 36 and the right one at x = 110 - 1 = 109. LineTo leaves
  // out its end point, so the vertical line must aim at 19 to include the pixel at 20.
  EXPECT_NE(f.dc.Joined().find("MoveTo 10,36\nLineTo 110,36\nMoveTo 109,36\nLineTo 109,19"), std::string::npos)
      << f.dc.Joined();
  f.Paint(0, 1);
  // Column 1 has kGridColNoVertLine, so the only MoveTo left is that of the bottom line.
  EXPECT_EQ(f.dc.Only("MoveTo").size(), 1u);
  ASSERT_EQ(f.Texts().size(), 1u);
  EXPECT_NE(f.Texts()[0].find("align=0x2"), std::string::npos) << "right-aligned: " << f.Texts()[0];
  // A text wider than its cell ends with "...".
  f.Paint(0, 2);
  // The text has 32 characters, at 6 pixels each 192 pixels, for a cell of 100.
  ASSERT_EQ(f.Texts().size(), 1u);
  EXPECT_NE(f.Texts()[0].find("...\""), std::string::npos) << f.Texts()[0];
  // No horizontal lines with style 0x40000.
  f.grid.SetStyle(kGridStyleNoHorzLines, kGridStyleNoHorzLines);
  f.Paint(0, 2);
  // Column 2 has no flag against its vertical line, so that one remains.
  EXPECT_EQ(f.dc.Only("MoveTo").size(), 1u);
}

TEST(GridPainterCells, StrikeOutDrawsALineThroughTheText) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellText);
  const char* row[] = {"gone", nullptr};
  GridAddRowTexts(f.grid, row, 1);
  // Prepare and Paint are called separately here because the strike-out has to be set between
  // them: Prepare chooses the font anew, and Paint uses the last choice.
  f.painter.Prepare(f.grid, 0, f.grid.ColumnAt(0), RECT{0, 0, 100, 17}, false);
  f.painter.SetStrikeOut();
  f.dc.calls.clear();
  f.painter.Paint();
  // 4 characters of 6 pixels from x = 2, at the middle of the row.
  EXPECT_NE(f.dc.Joined().find("FillSolidRect (2,8,26,9)"), std::string::npos) << f.dc.Joined();
}

TEST(GridPainterCells, MultiLinkPartsAreLinksAndHitTestedByPart) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellMultiLink);
  // Builds the packed text of a cell with several links. AppendLinkPart puts the tab between the
  // parts, and the painter shows a comma and a space in its place.
  TextBuffer parts;
  CGridCellPainter::AppendLinkPart(parts, "101");
  CGridCellPainter::AppendLinkPart(parts, "2002");
  const char* row[] = {GetPacked(parts), nullptr};
  // The packed text goes in as it is.
  GridRowDesc desc;
  desc.mask = kGridRowDescText | kGridRowDescData;
  // The row is added with a placeholder text, and SetCellText then replaces it with the packed
  // parts.
  desc.text = "x";
  desc.data = 1;
  f.grid.AddRow(&desc);
  ASSERT_TRUE(f.grid.SetCellText(*f.grid.GetRowRecord(0), 0, row[0]));
  f.Paint(0, 0, false, RECT{0, 0, 200, 17});
  const std::vector<std::string> texts = f.Texts();
  // Two parts give three texts, because the separator is drawn on its own and in no link colour.
  // At 6 pixels a character \"101\" spans 2 to 20, the separator 20 to 32 and \"2002\" 32 to 56.
  ASSERT_EQ(texts.size(), 3u) << f.dc.Joined();
  EXPECT_EQ(texts[0].find("TextOut 2,2 \"101\""), 0u) << texts[0];
  EXPECT_NE(texts[0].find("text=#FF0000"), std::string::npos);
  EXPECT_EQ(texts[1].find("TextOut 20,2 \", \""), 0u) << texts[1];
  EXPECT_EQ(texts[2].find("TextOut 32,2 \"2002\""), 0u) << texts[2];
  // Parts by x: the first from 2 to 20, the separator, the second from 32.
  struct Hit {
    int32_t x;
    int32_t part;
  };
  // The hit test gets only an x and relies on the cell the painter was last prepared for. Each
  // part includes its left edge and excludes its right one, so 19 is still part 0 and 20 is
  // already the separator.
  for (const Hit& h : {Hit{1, -1}, Hit{2, 0}, Hit{19, 0}, Hit{20, -1}, Hit{31, -1}, Hit{32, 1}, Hit{55, 1}, Hit{56, -1}})
    EXPECT_EQ(f.painter.HitTestLinkPart(h.x), h.part) << h.x;
  // Best fit measures the parts without their tabs.
  EXPECT_EQ(f.painter.MeasureText(), 7 * 6);
}

TEST(GridPainterHeader, FilterAndSortImagesTakeTheirRoomWhenItIsThere) {
  CGridCellPainter painter;
  RecordingDevice dc;
  painter.dc = &dc;
  // Header cells need no grid: a column record with flags and a packed header text is enough.
  GridColumn column;
  SetPackedFromUtf8(column.header, "Born");
  struct Case {
    uint32_t flags;
    int32_t width;
    // Each string holds the source rectangle in the strip of header images and the target x. The
    // filter image is the cell from 0 to 9, the upward arrow 9 to 18 and the downward one 18 to
    // 27.
    std::vector<std::string> images;  // the cells drawn, with their x
    int32_t textRight;                // -1: no text drawn
  };
  // Images are 9 pixels wide; each takes 10 off the text's room.
  const Case cases[] = {
      {0, 100, {}, 98},
      {kGridColFilterActive, 100, {"(0,0,9,9) at 89"}, 88},
      {kGridColFilterActive | kGridColSortedUp, 100, {"(0,0,9,9) at 89", "(9,0,18,9) at 79"}, 78},
      {kGridColSortedDown, 100, {"(18,0,27,9) at 89"}, 88},
      {kGridColFilterActive, 15, {}, 13},                     // not wider than 15: no filter image
      {kGridColFilterActive | kGridColSortedUp, 26, {"(0,0,9,9) at 15"}, 14},  // 14 left: no arrow
  };
  // The text's room ends 2 pixels before the right edge. At width 100 that is 98, so the filter
  // image goes to 98 - 9 = 89 and leaves 88, then the arrow goes to 79 and leaves 78. At width 26
  // the filter image leaves 14, which is too little for an arrow.
  for (const Case& c : cases) {
    column.flags = c.flags;
    dc.calls.clear();
    painter.PaintHeaderCell(&column, &column.header, RECT{0, 0, c.width, 16});
    std::vector<std::string> images = dc.Only("DrawImage");
    ASSERT_EQ(images.size(), c.images.size()) << c.flags << " " << c.width;
    for (size_t i = 0; i < images.size(); ++i) EXPECT_NE(images[i].find(c.images[i]), std::string::npos) << images[i];
    const std::vector<std::string> texts = dc.Only("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("clip=(2,0," + std::to_string(c.textRight) + ",16)"), std::string::npos)
        << texts[0] << " for " << c.flags << " " << c.width;
  }
  // Pressed: the content shifts one pixel right and down.
  column.flags = kGridColPressed;
  dc.calls.clear();
  painter.PaintHeaderCell(&column, &column.header, RECT{0, 0, 100, 16});
  // Compared with the first case of the table, the clip moves as a whole from (2,0,98,16) to
  // (3,1,99,17), so the text keeps its room.
  EXPECT_NE(dc.Only("TextOut")[0].find("clip=(3,1,99,17)"), std::string::npos) << dc.Only("TextOut")[0];
  // Disabled: embossed, white one pixel down and right, then grey.
  column.flags = 0;
  painter.disabledLook = true;
  dc.calls.clear();
  painter.PaintHeaderCell(&column, &column.header, RECT{0, 0, 100, 16});
  // The order counts: the white copy is drawn first and the grey one over it, otherwise the
  // highlight would cover the text.
  ASSERT_EQ(dc.Only("TextOut").size(), 2u);
  EXPECT_NE(dc.Only("TextOut")[0].find("text=#FFFFFF"), std::string::npos);
  EXPECT_NE(dc.Only("TextOut")[1].find("text=" + RecordingDevice::Hex(painter.colours.grayText)), std::string::npos);
}

TEST(GridPainterMarks, FramesOfTheCurrentCellAndRow) {
  CGridCellPainter painter;
  RecordingDevice dc;
  painter.dc = &dc;
  painter.rect = RECT{10, 20, 50, 37};
  painter.DrawCurrentCellFrame();
  // Inner: one pixel inside left/top, two inside right/bottom; outer: two
  // outside left/top, at right/bottom.
  EXPECT_EQ(dc.calls[0], "FillSolidRect (11,21,48,22) #000000");
  // Each frame is four fills, one for each edge, so the outer frame starts at index 4. Its left
  // and top are 10 - 2 = 8 and 20 - 2 = 18.
  EXPECT_EQ(dc.calls[4], "FillSolidRect (8,18,50,19) #000000");
  EXPECT_EQ(dc.calls[7], "FillSolidRect (49,18,50,37) #000000");
  dc.calls.clear();
  painter.DrawHighlightFrame();
  // This frame stops at right - 1 and bottom - 1, which leaves the last pixel column and row to
  // the grid lines.
  EXPECT_EQ(dc.calls[0], "FillSolidRect (10,20,49,21) " + RecordingDevice::Hex(painter.colours.highlight));
  EXPECT_EQ(dc.calls[3], "FillSolidRect (48,20,49,36) " + RecordingDevice::Hex(painter.colours.highlight));
  dc.calls.clear();
  painter.DrawFocusFrame();
  // Dots every other pixel, to right - 1 and bottom - 1.
  EXPECT_EQ(dc.calls[0], "FillSolidRect (10,20,11,21) #000000");
  // Top and bottom dots are drawn in turn for the same x, so the second call is the first dot of
  // the bottom edge, at 37 - 2 = 35.
  EXPECT_EQ(dc.calls[1], "FillSolidRect (10,35,11,36) #000000");
  painter.style = kGridStyleNoHorzLines;
  dc.calls.clear();
  painter.DrawFocusFrame();
  EXPECT_EQ(dc.calls[1], "FillSolidRect (10,36,11,37) #000000") << "no bottom line: the frame reaches the bottom";
}

TEST(GridPainterRightToLeft, ContentMirrorsWithinTheCell) {
  PainterFixture f;
  AddKindColumn(f.grid, kGridCellCheck);
  AddKindColumn(f.grid, kGridCellText);
  const char* row[] = {"1\xD7\x90", "\xD7\xA9\xD7\x9D", nullptr};
  GridAddRowTexts(f.grid, row, 1);
  f.painter.rightToLeft = true;
  f.Paint(0, 0);
  // A span is mirrored about the cell as left + right - x. With 10 + 110 = 120 the box from 12 to
  // 25 becomes 95 to 108, while its height stays the same.
  EXPECT_NE(f.dc.Joined().find("FillSolidRect (95,22,108,35) #FFFFFF"), std::string::npos) << f.dc.Joined();
  f.Paint(0, 1);
  EXPECT_NE(f.Texts()[0].find("align=0x2"), std::string::npos) << "right to left texts align right";
  // The right line is at the cell's left edge.
  EXPECT_NE(f.dc.Joined().find("MoveTo 10,36\nLineTo 10,19"), std::string::npos) << f.dc.Joined();
}

TEST(GridLinkTexts, SegmentsShadowedLinksAndTheirHitTests) {
  RecordingDevice dc;
  DrawFont plain{"DejaVu Sans", 13, 400, false, false};
  DrawFont link{"DejaVu Sans", 13, 400, false, true};
  const char16_t segments[] = u"see\0Smith\0 and\0Jones";
  // The literal contains zero characters between its segments, so its length comes from the array
  // size, less the final terminator: 20 characters. Segments alternate, plain text first and then
  // a link.
  const size_t length = sizeof(segments) / sizeof(char16_t) - 1;
  std::vector<TextSegmentPlace> places;
  DrawSegmentedText(dc, segments, length, RECT{0, 0, 200, 17}, &plain, 0x000000, &link, 0xFF0000, places);
  const std::vector<std::string> texts = dc.Only("TextOut");
  ASSERT_EQ(texts.size(), 4u);
  // The line starts at the rectangle's left edge without a margin, so three characters of \"see\"
  // put the first link at 18.
  EXPECT_EQ(texts[1].find("TextOut 18,2 \"Smith\""), 0u) << texts[1];
  EXPECT_NE(texts[1].find("text=#FF0000"), std::string::npos);
  // The result numbers the links from 1 and is -1 on plain text. \"Smith\" spans 18 to 48, \"
  // and\" 48 to 72 and \"Jones\" 72 to 102, so the x values 20, 50 and 80 fall into one each.
  EXPECT_EQ(HitTestSegmentedText(dc, segments, length, 0, 20, &plain, &link), 1);
  EXPECT_EQ(HitTestSegmentedText(dc, segments, length, 0, 50, &plain, &link), -1);
  EXPECT_EQ(HitTestSegmentedText(dc, segments, length, 0, 80, &plain, &link), 2);
  // Too narrow: "..." ends the line.
  dc.calls.clear();
  // The 17 visible characters need 102 pixels and get 40.
  DrawSegmentedText(dc, segments, length, RECT{0, 0, 40, 17}, &plain, 0x000000, &link, 0xFF0000, places);
  EXPECT_NE(dc.Only("TextOut").back().find("...\""), std::string::npos) << dc.Joined();

  dc.calls.clear();
  DrawShadowedLinkText(dc, RECT{10, 10, 110, 40}, u"Home", 4, kLinkTextRight | kLinkTextBottom);
  ASSERT_EQ(dc.Only("TextOut").size(), 2u);
  // The text is 24 pixels wide and 13 high, so in the bottom right corner it starts at 110 - 24 =
  // 86 and 40 - 13 = 27. The grey shadow lies one pixel further right and down and is drawn first,
  // so the blue text covers it.
  EXPECT_EQ(dc.Only("TextOut")[0].find("TextOut 87,28 \"Home\""), 0u) << dc.Only("TextOut")[0];
  EXPECT_NE(dc.Only("TextOut")[0].find("text=#C0C0C0"), std::string::npos);
  EXPECT_EQ(dc.Only("TextOut")[1].find("TextOut 86,27 \"Home\""), 0u);
  EXPECT_NE(dc.Only("TextOut")[1].find("text=#FF0000"), std::string::npos);
  EXPECT_TRUE(HitTestLinkText(dc, 90, 30, RECT{10, 10, 110, 40}, u"Home", 4, kLinkTextRight | kLinkTextBottom));
  // Only the text's own box reacts, not the whole rectangle: x = 80 is left of 86, and in the next
  // check y = 20 is above 27.
  EXPECT_FALSE(HitTestLinkText(dc, 80, 30, RECT{10, 10, 110, 40}, u"Home", 4, kLinkTextRight | kLinkTextBottom));
  EXPECT_FALSE(HitTestLinkText(dc, 90, 20, RECT{10, 10, 110, 40}, u"Home", 4, kLinkTextRight | kLinkTextBottom));
  // A null text of length 0 is accepted and hits nothing.
  EXPECT_FALSE(HitTestLinkText(dc, 90, 30, RECT{10, 10, 110, 40}, nullptr, 0, 0));
}

}  // namespace
