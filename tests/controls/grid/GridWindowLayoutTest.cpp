// The grid window's pure parts: the metrics formulas, the column layout
// pass for every width mode, and the sizing of a drop-down grid beside its
// anchor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridWindow.h"
#include "foundation/drawing/Geometry.h"

namespace {

// Checks the height and page formulas as plain functions, then the page count the grid works out
// from its stored metrics.
TEST(GridWindowMetrics, RowHeaderAndPageFormulas) {
  struct Case {
    int32_t textHeight, requested;
    uint32_t style;
    int32_t columns;
    int32_t rowHeight, headerHeight;
  };
  // For a text height of 13 the row adds 4 pixels, or 2 without horizontal lines, or none when
  // whole-row mode is set as well. A requested height replaces the computed one. The header adds 3
  // pixels and disappears with its style or when there are no columns.
  const Case cases[] = {
      {13, 0, 0, 2, 17, 16},
      {13, 0, kGridStyleNoHorzLines, 2, 15, 16},
      {13, 0, kGridStyleNoHorzLines | kGridStyleWholeRow, 2, 13, 16},
      {13, 0, kGridStyleWholeRow, 2, 17, 16},  // whole-row mode alone changes nothing
      {13, 30, kGridStyleNoHorzLines, 2, 30, 16},
      {13, 0, kGridStyleNoHeader, 2, 17, 0},
      {13, 0, 0, 0, 17, 0},  // no columns, no header
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridRowHeightFor(c.textHeight, c.requested, c.style), c.rowHeight) << c.style << " " << c.requested;
    EXPECT_EQ(GridHeaderHeightFor(c.textHeight, c.columns, c.style), c.headerHeight) << c.style;
  }
  // Page rows for scrolling: (data + row / 8) / row; the message's page is
  // (data - row) / row.
  struct Page {
    int32_t data, row, page;
  };
  // The eighth of a row lets a nearly complete last row count: (169 + 2) / 17 gives 10, but (167 +
  // 2) / 17 gives 9. A row height of 0 must give 0 pages and not divide.
  for (const Page& p : {Page{170, 17, 10}, Page{169, 17, 10}, Page{167, 17, 9}, Page{0, 17, 0}, Page{10, 0, 0}})
    EXPECT_EQ(GridPageRowsFor(p.data, p.row), p.page) << p.data << "/" << p.row;
  CGrid grid;
  grid.GetMetrics().dataHeight = 170;
  grid.GetMetrics().rowHeight = 17;
  // This page is one row smaller than the one above for the same metrics: (170 - 17) / 17 = 9.
  EXPECT_EQ(grid.GetPageRows(), 9);
  grid.GetMetrics().dataHeight = 5;
  // 5 - 17 is negative, but integer division rounds towards zero, so -12 / 17 is 0 and not -1.
  EXPECT_EQ(grid.GetPageRows(), 0);
}

// The width word holds the mode and the value together, and a bare number such as 100 means
// pixels.
struct WindowColumnSpec {
  uint32_t widthWord;
  uint32_t flags = 0;
};

// One layout run: the columns and surroundings that go in, and the width of each column and the
// total that must come out. A hidden column keeps an entry in the widths but adds nothing to the
// total.
struct LayoutCase {
  const char* name;
  std::vector<WindowColumnSpec> columns;
  int32_t dataWidth;
  int32_t rows;          // rows the grid holds
  int32_t widest;        // what measuring a best-fit column gives
  std::vector<int32_t> widths;
  int32_t total;
  bool dropDown = false;
  bool stretchLast = false;
};

// Adds the case's columns in table order. No column is moved later, so display positions match the
// order of the expected widths.
void Build(CGrid& grid, const LayoutCase& c) {
  for (const WindowColumnSpec& spec : c.columns) {
    GridColumnDesc desc;
    desc.mask = kGridColDescWidth | kGridColDescFlags;
    desc.widthWord = spec.widthWord;
    desc.flagsValue = spec.flags;
    desc.flagsMask = 0x0FFFFFFF;
    grid.InsertColumn(-1, &desc);
  }
}

TEST(GridWindowLayout, EveryWidthModeInATableOfCases) {
  using W = GridWidthMode;
  const auto word = [](W mode, uint32_t value) { return GridWidthWord(mode, value); };
  // Worked examples: 2500 hundredths of a percent of 400 is 100. Of 211 pixels shared 100 to 50,
  // the first gets 211 * 100 / 150 = 140 and the last the remaining 71. Beside a fixed 40, 250
  // leaves 210, shared as 140 and 70. A best fit from 90 with texts of 40 keeps 90 and adds 5.
  const LayoutCase cases[] = {
      {"pixels", {{100}, {word(W::kGridWidthPixels1, 50)}}, 500, 0, 0, {100, 50}, 150},
      {"hundredths of a percent", {{word(W::kGridWidthPercent, 2500)}, {50}}, 400, 0, 0, {100, 50}, 150},
      {"dialog units (base 8)", {{word(W::kGridWidthDialogUnits, 40)}}, 400, 0, 0, {40}, 40},
      {"two proportional columns share 2:1, the last takes the remainder",
       {{word(W::kGridWidthProportional, 100)}, {word(W::kGridWidthProportional, 50)}}, 211, 0, 0, {140, 71}, 211},
      {"proportional beside fixed ones",
       {{40}, {word(W::kGridWidthProportional, 100)}, {word(W::kGridWidthProportional, 50)}}, 250, 0, 0,
       {40, 140, 70}, 250},
      {"no room: proportional columns get their values",
       {{word(W::kGridWidthProportional, 100)}, {word(W::kGridWidthProportional, 50)}}, 120, 0, 0, {100, 50}, 150},
      {"a hidden proportional column takes no share",
       {{word(W::kGridWidthProportional, 100)}, {word(W::kGridWidthProportional, 50), kGridColHidden}}, 300, 0, 0,
       {300, 50}, 300},
      {"best fit of an empty one-column grid", {{kGridBestFitWidth}}, 300, 0, 0, {296}, 296},
      {"best fit with rows: widest text + 5", {{kGridBestFitWidth}, {60}}, 300, 3, 73, {78, 60}, 138},
      {"best fit without rows: max(value, 20) + 5", {{kGridBestFitWidth}, {60}}, 300, 0, 0, {25, 60}, 85},
      {"best fit starts at its value", {{word(W::kGridWidthBestFit, 90)}, {10}}, 300, 2, 40, {95, 10}, 105},
      {"drop-down: a column after the first wider than 400 is held",
       {{100}, {kGridBestFitWidth}}, 800, 2, 2000, {100, 1345}, 1445, true},
      {"the clamp: no column is wider than 4000", {{9000}, {word(W::kGridWidthPercent, 10000)}}, 5000, 0, 0,
       {4000, 4000}, 8000},
      {"stretch the last column", {{100}, {50}}, 300, 0, 0, {100, 200}, 300, false, true},
  };
  for (const LayoutCase& c : cases) {
    CGrid grid;
    Build(grid, c);
    // The rows matter only by their number, since the widest text is given by the case.
    for (int32_t r = 0; r < c.rows; ++r) {
      const char* texts[] = {"x", nullptr};
      grid.AddRowTexts(texts, 1, static_cast<uintptr_t>(r + 1));
    }
    grid.RunLayoutPass();
    // The layout gets everything it needs to know about its window through this record, so it can
    // run here without one.
    GridLayoutEnv env;
    env.dataWidth = c.dataWidth;
    env.rowCount = grid.GetRowCount();
    env.dropDown = c.dropDown;
    env.screenWidth = 1920;
    env.stretchLast = c.stretchLast;
    // Stands in for measuring with a font. It captures the case by reference, which is fine as the
    // record does not outlive this turn of the loop.
    env.widestText = [&](GridColumn&) { return c.widest; };
    const GridLayoutResult result = RunGridColumnLayout(grid, env);
    std::vector<int32_t> widths;
    for (int32_t p = 0; p < grid.GetColumnCount(); ++p) widths.push_back(grid.ColumnAtPosition(p)->width);
    EXPECT_EQ(widths, c.widths) << c.name;
    EXPECT_EQ(result.totalWidth, c.total) << c.name;
  }
}

// Rounding must not leave a gap or an overrun. At width 120 with weights 70, 30 and 13 the shares
// are 74 and 31, and the last column takes the remaining 15.
TEST(GridWindowLayout, ProportionalShareFillsTheWidthExactlyForAnyWidth) {
  CGrid grid;
  for (uint32_t weight : {70u, 30u, 13u}) {
    GridColumnDesc desc;
    desc.mask = kGridColDescWidth;
    desc.widthWord = GridWidthWord(kGridWidthProportional, weight);
    grid.InsertColumn(-1, &desc);
  }
  // The weights add up to 113, so from 120 on there is room to share. The same grid is laid out
  // again each time, so a result may not depend on the widths of the pass before.
  for (int32_t width = 120; width < 2000; width += 7) {
    GridLayoutEnv env;
    env.dataWidth = width;
    const GridLayoutResult result = RunGridColumnLayout(grid, env);
    EXPECT_EQ(result.totalWidth, width);
    // Proportional columns have to be laid out again when the window changes its width, and this
    // result says so.
    EXPECT_TRUE(result.dependsOnClientWidth);
    EXPECT_GE(grid.ColumnAtPosition(0)->width, 70) << width;
  }
}

TEST(GridWindowDropDown, SizedBesideTheAnchorInsideTheWorkArea) {
  const RECT work{0, 0, 1920, 1040};
  struct Case {
    const char* name;
    uint32_t word;
    RECT anchor;
    int32_t rowCount, totalWidth;
    RECT expected;
    int32_t rows;
    bool vbar, hbar;
  };
  // The list adds 2 pixels to its rows and 16 for a bar. Five rows are 5 * 20 + 2 = 102 high, from
  // 120 to 222, and a content of 250 becomes 250 + 16 + 2 = 268 wide, from 100 to 368. Narrower
  // content keeps the anchor's width of 200. When placed above, 24 rows take 482, so the top is
  // 1000 - 482 = 518.
  const Case cases[] = {
      // Rows from the free height: (1040 - 120) / 2 / 20 - 1 = 22.
      {"below the anchor", 0, {100, 100, 300, 120}, 100, 150, {100, 120, 300, 562}, 22, true, false},
      {"few rows shrink it", 0, {100, 100, 300, 120}, 3, 150, {100, 120, 300, 182}, 3, false, false},
      {"a count asked for", 5, {100, 100, 300, 120}, 100, 250, {100, 120, 368, 222}, 5, true, false},
      {"at least two rows", 1, {100, 100, 300, 120}, 100, 150, {100, 120, 300, 162}, 2, true, false},
      // Near the bottom edge: 1000 / 2 / 20 - 1 rows above the anchor.
      {"near the bottom edge", 0, {100, 1000, 300, 1020}, 100, 150, {100, 518, 300, 1000}, 24, true, false},
      // Near the right edge: pulled left to end inside.
      {"near the right edge", 4, {1850, 100, 1910, 120}, 100, 300, {1602, 120, 1920, 202}, 4, true, false},
      // Wider than 7/8 of the work area: cut, with a horizontal bar.
      {"cut at 7/8", 4, {0, 100, 100, 120}, 4, 3000, {0, 120, 1680, 218}, 4, false, true},
      // 0x40000000: no more rows than fit above.
      {"above only", 0x50000000, {100, 200, 300, 220}, 100, 150, {100, 18, 300, 200}, 9, true, false},
      // An absurd count is held to the larger side of the anchor.
      {"absurd count", 0x0FFFFFFF, {100, 100, 300, 120}, 1000000, 150, {100, 120, 300, 1022}, 45, true, false},
  };
  for (const Case& c : cases) {
    // The arguments after the row count are the row height of 20, the content width and the bar
    // thickness of 16.
    const GridDropDownPlace place = ComputeGridDropDown(c.word, c.anchor, work, c.rowCount, 20, c.totalWidth, 16);
    EXPECT_EQ(place.rows, c.rows) << c.name;
    EXPECT_EQ(place.verticalBar, c.vbar) << c.name;
    EXPECT_EQ(place.horizontalBar, c.hbar) << c.name;
    EXPECT_EQ(place.rect.left, c.expected.left) << c.name;
    EXPECT_EQ(place.rect.top, c.expected.top) << c.name;
    EXPECT_EQ(place.rect.right, c.expected.right) << c.name;
    EXPECT_EQ(place.rect.bottom, c.expected.bottom) << c.name;
    // Besides the exact numbers, each case must stay inside the work area.
    EXPECT_GE(place.rect.left, work.left) << c.name;
    EXPECT_LE(place.rect.right, work.right) << c.name;
    EXPECT_GE(place.rect.top, work.top) << c.name;
    EXPECT_LE(place.rect.bottom, work.bottom) << c.name;
  }
}

}  // namespace
