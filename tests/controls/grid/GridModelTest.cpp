// The grid without its window: columns, rows, filters, current cell,
// selection, check states, sorting, the edit history and notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/text/PackedText.h"

namespace {

// Goes from packed text through UTF-16 to UTF-8, so expectations can be written as plain byte
// strings. Null becomes the visible text "<null>", which keeps "no text at all" apart from an
// empty cell in a comparison.
std::string Utf8(const char* packed) {
  if (!packed) return "<null>";
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  std::string out;
  for (char16_t c : wide) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two-byte form: U+00E9 gives 0xC0 | 3 = 0xC3 here and 0x80 | 0x29 = 0xA9 on the next line,
      // the "\xC3\xA9" used in the row tests.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The text returned by the grid may lie in scratch, so it is turned into an owned string before
// scratch goes out of scope.
std::string Cell(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  return Utf8(grid.GetCellText(row, column, scratch));
}

// The mask names the four fields filled in below. The key doubles as the header text, and the
// default index of -1 appends. The fixed width of 60 is what the hit test's coordinates are worked
// out from.
int32_t AddColumn(CGrid& grid, int32_t id, const char* key = nullptr, int32_t index = -1) {
  GridColumnDesc desc;
  desc.mask = kGridColDescId | kGridColDescKeyName | kGridColDescHeader | kGridColDescWidth;
  desc.id = id;
  desc.keyName = key;
  desc.header = key;
  desc.widthWord = 60;
  return grid.InsertColumn(index, &desc);
}

int32_t AddRow(CGrid& grid, std::initializer_list<const char*> texts, uintptr_t data) {
  std::vector<const char*> list(texts);
  // No count is passed on, so a null pointer has to end the list.
  list.push_back(nullptr);
  return GridAddRowTexts(grid, list.data(), data);
}

// Display order as column ids.
std::vector<int32_t> ModelOrder(const CGrid& grid) {
  std::vector<int32_t> ids;
  for (int32_t p = 0; p < grid.GetColumnCount(); ++p) ids.push_back(grid.ColumnAtPosition(p)->id);
  return ids;
}

// Reads the rows as currently shown, in order; passing true to GetAllData instead reads the master
// list, which a filter does not shorten.
std::vector<uintptr_t> Data(const CGrid& grid) {
  std::vector<uintptr_t> out;
  grid.GetAllData(false, out);
  return out;
}

// Records every notification; answers from a table by code.
class RecordingCallback : public CGridCallback {
 public:
  intptr_t OnNotify(GridNotify& n) override {
    // The copy is taken before the handler runs. It therefore holds the values the grid pre-set,
    // not what the handler writes into n, and a notification raised from inside the handler is
    // recorded after the outer one.
    seen.push_back(n);
    if (onNotify) return onNotify(n);
    // Without a handler the grid gets its own pre-set answer back, so a question is answered by
    // its default.
    return n.result;
  }
  // Answers only the text and sort key requests, with a value derived from the row's data word:
  // data 8 gives "cb8". Other requests are left with answered untouched.
  void GetCellData(int32_t code, GridCellContext& cell) override {
    if (code == kGridCellDataText || code == kGridCellDataSortKey) {
      std::string text = "cb" + std::to_string(cell.row->data);
      SetPackedFromUtf8(cell.text, text.c_str());
      cell.answered = true;
    }
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const GridNotify& n : seen) codes.push_back(n.code);
    return codes;
  }
  std::vector<GridNotify> seen;
  // Optional handler, replaced in mid-test to change the answers. It gets the grid's own record by
  // reference, so it can also write fields back, as the sort tests do with argB.
  std::function<intptr_t(GridNotify&)> onNotify;
};

// Passes the rows whose text in its column starts with a letter.
class PrefixFilter : public GridFilter {
 public:
  explicit PrefixFilter(char c) : m_c(c) {}
  bool TestRow(const CGrid&, const GridRow& row, const GridColumn& column) const override {
    // Texts are stored by column number, not by display position, so the number is the right index
    // even after columns have been moved.
    return FirstCharOfPacked(row.Text(column.number)) == static_cast<uint8_t>(m_c);
  }

 private:
  char m_c;
};

}  // namespace

TEST(GridModelColumns, NumbersFollowCreationAndPositionsFollowDisplay) {
  CGrid grid;
  AddColumn(grid, 10, "A");
  AddColumn(grid, 20, "B");
  AddColumn(grid, 30, "C");
  AddRow(grid, {"a", "b", "c"}, 1);
  // Insert before B: B and C are renumbered, the row's texts move with them.
  EXPECT_EQ(AddColumn(grid, 15, "AB", 1), 1);
  EXPECT_EQ(grid.ColumnAt(2)->id, 20);
  EXPECT_EQ(grid.ColumnAt(2)->number, 2);
  EXPECT_EQ(ModelOrder(grid), (std::vector<int32_t>{10, 20, 30, 15})) << "a new column is appended to the display";
  EXPECT_EQ(Cell(grid, 0, 1), "");
  EXPECT_EQ(Cell(grid, 0, 2), "b");
  EXPECT_EQ(Cell(grid, 0, 3), "c");

  // Move C to the front: numbers stay, positions change.
  EXPECT_EQ(grid.MoveColumn(2, 0), 0);
  EXPECT_EQ(ModelOrder(grid), (std::vector<int32_t>{30, 10, 20, 15}));
  EXPECT_EQ(grid.ColumnAtPosition(0)->number, 3);

  // Delete A (number 0): the others are renumbered, texts follow.
  EXPECT_EQ(grid.DeleteColumn(0, 10), 0);
  EXPECT_EQ(grid.GetColumnCount(), 3);
  EXPECT_EQ(ModelOrder(grid), (std::vector<int32_t>{30, 20, 15}));
  // With A gone the numbers close up: AB becomes 0, B 1 and C 2. Looking up B and C by key below
  // avoids relying on those numbers.
  EXPECT_EQ(grid.ColumnAt(0)->id, 15);
  EXPECT_EQ(Cell(grid, 0, grid.FindColumn("B", 0)), "b");
  EXPECT_EQ(Cell(grid, 0, grid.FindColumn("c", 0)), "c") << "key names compare ignoring case";

  // Reverse: display order reversed, display position 1 current.
  grid.ReverseColumns();
  EXPECT_EQ(ModelOrder(grid), (std::vector<int32_t>{15, 20, 30}));
  EXPECT_EQ(grid.GetCurColumn(), 1);
  EXPECT_EQ(grid.DeleteColumn(7), -1);
  // Column number 0 exists, but none has id 99; a given id that matches nothing makes the call
  // fail instead of falling back to the number.
  EXPECT_EQ(grid.DeleteColumn(0, 99), -1);
}

TEST(GridModelColumns, GetColumnMinusOneReadsTheCurrentColumn) {
  CGrid grid;
  AddColumn(grid, 1, "One");
  AddColumn(grid, 2, "Two");
  GridColumnDesc desc;
  EXPECT_EQ(grid.GetColumn(-1, &desc), 0) << "no current column";
  EXPECT_EQ(grid.Dispatch(GM_GETCOLUMN, -1, reinterpret_cast<intptr_t>(&desc)), 0);
  // A row is needed before a cell can be made current, and column -1 has nothing to refer to until
  // then.
  AddRow(grid, {"x"}, 1);
  grid.SetCurrent(0, 1);
  // An assertion that stops the test, since the fields read next are only meaningful if the call
  // filled them in.
  ASSERT_EQ(grid.Dispatch(GM_GETCOLUMN, -1, reinterpret_cast<intptr_t>(&desc)), 1);
  EXPECT_EQ(desc.id, 2);
  EXPECT_EQ(Utf8(desc.header), "Two");
  EXPECT_EQ(grid.GetColumn(2, &desc), 0);
  EXPECT_EQ(grid.GetColumn(0, nullptr), 0);
}

// A check column with no usable width gets 18, or 17 when it draws no vertical line, so the line
// accounts for one. A percent width of 0 counts as no width too, while best fit and an explicit 40
// are kept.
TEST(GridModelColumns, CheckBoxColumnWithoutWidthGetsTheBoxWidth) {
  struct Case {
    uint32_t extraFlags;
    uint32_t width;
    uint32_t expected;
  } cases[] = {
      {0, 0, 18},
      {kGridColNoVertLine, 0, 17},
      {0, GridWidthWord(kGridWidthPercent, 0), 18},
      {0, kGridBestFitWidth, kGridBestFitWidth},  // best fit keeps its mode
      {0, 40, 40},
  };
  for (const Case& c : cases) {
    CGrid grid;
    GridColumnDesc desc;
    desc.mask = kGridColDescFlags | kGridColDescWidth;
    // The cell kind is a number shifted into the flags. Using the same bits as value and mask sets
    // exactly these bits and leaves the others at their defaults.
    desc.flagsValue = desc.flagsMask = (kGridCellCheck << kGridColKindShift) | c.extraFlags;
    desc.widthWord = c.width;
    grid.InsertColumn(-1, &desc);
    EXPECT_EQ(grid.ColumnAt(0)->widthWord, c.expected) << c.width;
    EXPECT_NE(grid.ColumnAt(0)->editor, nullptr) << "a check column has an editor";
  }
}

TEST(GridModelColumns, DescriptionMasksApplyOnlyTheirFields) {
  CGrid grid;
  // The table is ended by a row with a null name. The temporary list lives until the end of the
  // full expression, so the pointer from begin() stays valid during the call but must not be kept
  // after it.
  GridInsertColumns(grid, std::initializer_list<GridColumnTableRow>{
                              {"Name", 0x01000000u | 120u, "the name", &GridDefaultCompare},
                              {"Count", 0x00010000u | 40u, nullptr, &GridNumericCompare},
                              {nullptr, 0, nullptr, nullptr}}
                              .begin());
  ASSERT_EQ(grid.GetColumnCount(), 2);
  EXPECT_EQ(grid.ColumnAt(0)->Kind(), kGridCellEdit);
  EXPECT_EQ(grid.ColumnAt(0)->widthWord, 120u);
  // The default comparison leaves the sort key bits at 0; the numeric one in the second row
  // switches its column to the stored text.
  EXPECT_EQ(grid.ColumnAt(0)->flags & kGridColSortKeyMask, 0u);
  EXPECT_EQ(grid.ColumnAt(1)->flags & kGridColSortKeyMask, kGridSortKeyStored)
      << "a table's own comparison sorts by the stored text";
  EXPECT_TRUE(grid.ColumnAt(1)->flags & kGridColRightAligned);
  EXPECT_TRUE(GridIsColumnEditable(grid, 0));
  GridMakeAllColumnsReadOnly(grid);
  EXPECT_FALSE(GridIsColumnEditable(grid, 0));
  EXPECT_EQ(Utf8(GridGetColumnHeader(grid, 0)), "Name");
  // A link kind clears the editor; kind 0 keeps what was there.
  GridSetColumnFlags(grid, 0, kGridCellEdit << kGridColKindShift, kGridColKindMask);
  // A kind of 0 under the full kind mask does not reset the kind: the column stays editable from
  // the line before.
  GridSetColumnFlags(grid, 0, 0, kGridColKindMask);
  EXPECT_TRUE(GridIsColumnEditable(grid, 0));
  GridSetColumnFlags(grid, 0, kGridCellLink << kGridColKindShift, kGridColKindMask);
  EXPECT_FALSE(GridIsColumnEditable(grid, 0));
  EXPECT_EQ(grid.Dispatch(GM_RESERVED, 0, 0), -1);
}

TEST(GridModelRows, AddPastTheCountAppendsAndShortRowsReadEmpty) {
  CGrid grid;
  GridEnsureColumns(grid, 3);
  AddRow(grid, {"r0a", "r0b", "r0c"}, 100);
  GridRowDesc desc;
  desc.mask = kGridRowDescIndex | kGridRowDescText | kGridRowDescData;
  // Far past the single existing row, so the row lands at index 1 rather than leaving a gap. The
  // same descriptor is then reused with index 0 to show a real insertion.
  desc.index = 50;
  desc.text = "only";
  desc.data = 101;
  EXPECT_EQ(grid.Dispatch(GM_ADDROW, 0, reinterpret_cast<intptr_t>(&desc)), 1);
  desc.index = 0;
  desc.data = 99;
  EXPECT_EQ(grid.AddRow(&desc), 0) << "an index inside the rows inserts";
  EXPECT_EQ(grid.AddRow(nullptr), -1);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{99, 100, 101}));
  EXPECT_EQ(Cell(grid, 2, 0), "only");
  EXPECT_EQ(Cell(grid, 2, 2), "") << "a short row reads empty";
  // A row that does not exist reads null, unlike a missing text in an existing row, which reads
  // empty. The temporary buffer lives to the end of the statement, long enough for the comparison.
  EXPECT_EQ(grid.GetCellText(7, 0, *std::make_unique<TextBuffer>()), nullptr);

  // Setting text 2 of a 1-text row pads; the column count bounds the index.
  EXPECT_EQ(GridSetCellText(grid, 2, 2, "third"), 1);
  EXPECT_EQ(grid.GetRowRecord(2)->TextCount(), 3);
  EXPECT_EQ(Cell(grid, 2, 1), "");
  EXPECT_EQ(Cell(grid, 2, 2), "third");
  EXPECT_EQ(GridSetCellText(grid, 2, 3, "beyond"), 0) << "no text past the columns";
  // The index is checked against the three columns before any padding; otherwise this call would
  // make the row grow to millions of empty texts.
  EXPECT_EQ(GridSetCellText(grid, 2, 5000000, "far"), 0);
  EXPECT_EQ(grid.GetRowRecord(2)->TextCount(), 3);

  // In place when shorter, rebuilt when longer; UTF-8 kept.
  GridSetCellText(grid, 1, 1, "b");
  GridSetCellText(grid, 1, 0, "a much longer first text");
  GridSetCellText(grid, 1, 2, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Cell(grid, 1, 0), "a much longer first text");
  EXPECT_EQ(Cell(grid, 1, 1), "b");
  EXPECT_EQ(Cell(grid, 1, 2), "\xC3\xA9t\xC3\xA9");

  // A no-text row reads null; GM_GETROW copies UTF-8 cut on a character.
  GridRowDesc none;
  // A row made without texts is a third case beside full and short rows: its cells read null, not
  // empty.
  none.mask = kGridRowDescNoTexts;
  int32_t bare = grid.AddRow(&none);
  EXPECT_EQ(grid.GetCellText(bare, 0, *std::make_unique<TextBuffer>()), nullptr);
  char small[4];
  GridCellQuery query;
  query.mask = kGridQueryCopy | kGridQueryLength | kGridQueryColumn;
  query.row = 1;
  query.column = 2;
  query.buffer = small;
  query.bufferSize = sizeof small;
  ASSERT_EQ(grid.GetRow(&query), 1);
  // The length is that of the whole text, two 2-byte characters and "t", whatever the buffer can
  // hold.
  EXPECT_EQ(query.length, 5);
  // Four bytes leave room for three and the terminator: the first character takes two and "t" one.
  // The last character needs two more, so it is dropped whole.
  EXPECT_STREQ(small, "\xC3\xA9t");
  // With size 2 only one byte is free beside the terminator, too little for the 2-byte first
  // character, so the result is empty.
  query.bufferSize = 2;
  grid.GetRow(&query);
  EXPECT_STREQ(small, "") << "never half a character";
  query.row = 9;
  EXPECT_EQ(grid.GetRow(&query), 0);
}

TEST(GridModelRows, CallbackRowsAndTransformsGiveTheShownText) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 2);
  // The numbers are the data words of three rows without texts of their own; the text comes from
  // GetCellData, so row 1 with data 8 shows "cb8".
  GridSetCallbackRows(grid, {7, 8, 9});
  EXPECT_EQ(grid.GetRowCount(), 3);
  EXPECT_EQ(Cell(grid, 1, 0), "cb8");
  AddRow(grid, {"1234567", "2024-03-05"}, 10);
  GridSetNumberColumn(grid, 0);
  EXPECT_EQ(Cell(grid, 3, 0), "1,234,567");
  EXPECT_EQ(Cell(grid, 1, 0), "cb8") << "not a number: shown as stored";
  GridSetDateColumn(grid, 1);
  // Only the year is looked for, so the expectation does not depend on how the other date parts
  // are written or ordered.
  EXPECT_NE(Cell(grid, 3, 1).find("2024"), std::string::npos) << Cell(grid, 3, 1);
  GridSetCellText(grid, 3, 1, "sometime");
  EXPECT_EQ(Cell(grid, 3, 1), "sometime") << "not a date: shown as stored";
  int32_t placeholder = GridAddPlaceholderRow(grid);
  EXPECT_TRUE(grid.GetRowRecord(placeholder)->IsPlaceholder());
  std::vector<uintptr_t> all;
  // The grid has five rows by now: three callback rows, one with texts and the placeholder.
  EXPECT_EQ(GridGetAllRowData(grid, all), 4) << "the trailing placeholder is left out";
}

TEST(GridModelRows, FilterLimitsTheVisibleRows) {
  CGrid grid;
  GridEnsureColumns(grid, 2);
  const char* names[] = {"apple", "banana", "avocado", "cherry", "apricot"};
  for (uintptr_t i = 0; i < 5; ++i) AddRow(grid, {names[i], "x"}, i + 1);
  grid.SetCurRow(2);  // avocado
  GridColumnDesc desc;
  desc.mask = kGridColDescFilter;
  // The test does not delete the filter; later it reaches it through the column's filter pointer.
  desc.filter = new PrefixFilter('a');
  grid.SetColumn(0, &desc);
  // Setting the filter marks the column at once, but the row list changes only when
  // GridApplyFilter runs, hence the count of 5 that follows.
  EXPECT_TRUE(grid.ColumnAt(0)->flags & kGridColFilterActive);
  EXPECT_EQ(grid.GetRowCount(), 5) << "the filter applies when asked";
  GridApplyFilter(grid);
  EXPECT_EQ(grid.GetRowCount(), 3);
  EXPECT_EQ(grid.Dispatch(GM_GETROWCOUNT, 0, 0), 3);
  EXPECT_EQ(grid.GetMasterRowCount(), 5);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{1, 3, 5}));
  // Avocado has data 3 and moves from index 2 to index 1 of the filtered list; the current row is
  // tied to the record and not to the index.
  EXPECT_EQ(grid.GetCurData(), 3u) << "the current row follows its record";
  std::vector<uintptr_t> master;
  grid.GetAllData(true, master);
  EXPECT_EQ(master.size(), 5u);
  // A row added while filtering goes into both lists where it is shown.
  AddRow(grid, {"zebra", "y"}, 6);
  EXPECT_EQ(grid.GetRowCount(), 4);
  GridApplyFilter(grid);
  EXPECT_EQ(grid.GetRowCount(), 3);
  // The filter switched off: every row again.
  grid.ColumnAt(0)->filter->SetActive(false);
  GridApplyFilter(grid);
  // The five original rows and the zebra row, which stayed in the master list while it was
  // filtered out.
  EXPECT_EQ(grid.GetRowCount(), 6);
  EXPECT_FALSE(grid.ColumnAt(0)->flags & kGridColFilterActive);
}

TEST(GridModelRows, CheckStatesAndSelectionByData) {
  CGrid grid;
  GridSetupCheckList(grid);
  EXPECT_EQ(grid.GetStyle() & kGridStyleCheckList, kGridStyleCheckList);
  for (uintptr_t i = 1; i <= 6; ++i) {
    GridRowDesc desc;
    desc.mask = kGridRowDescText | kGridRowDescData | kGridRowDescCheck;
    desc.text = "1label";
    desc.data = i * 16;
    // Rows 1, 3 and 5 end up checked with state 1, row 3 by way of the out-of-range 7. With data
    // words of i * 16 these are 16, 48 and 80.
    desc.check = i == 3 ? 7 : (i % 2);  // above 3 is stored as 1
    grid.AddRow(&desc);
  }
  GridAddPlaceholderRow(grid);
  std::vector<uintptr_t> checked;
  EXPECT_EQ(GridGetCheckedData(grid, checked), 3);
  EXPECT_EQ(checked, (std::vector<uintptr_t>{16, 48, 80}));
  // The word 999 belongs to no row and is passed over. Rows 16 and 48 move to state 2, which
  // leaves 80 as the only row in state 1.
  GridSetCheckedData(grid, {16, 48, 999}, 2);
  GridGetCheckedData(grid, checked, 2);
  EXPECT_EQ(checked, (std::vector<uintptr_t>{16, 48}));
  // A state above 3 is treated as 1 in a query too, so asking for 9 finds the one row still in
  // state 1.
  GridGetCheckedData(grid, checked, 9);
  EXPECT_EQ(checked, (std::vector<uintptr_t>{80}));

  EXPECT_EQ(GridSelectRowByData(grid, 64), 3);
  EXPECT_EQ(grid.GetCurData(), 64u);
  EXPECT_EQ(GridSelectRowByData(grid, 12345), 3) << "an unknown word leaves the current row";
  grid.SetStyle(kGridStyleMultiSelectCounted, kGridStyleMultiSelect);
  EXPECT_FALSE(GridHasSelection(grid)) << "with counted selection the current row is not a selection";
  std::vector<uintptr_t> wanted{32, 80};
  GridSelectRowsByData(grid, &wanted);
  std::vector<uintptr_t> selected;
  EXPECT_EQ(GridGetSelectedData(grid, selected), 2);
  EXPECT_EQ(selected, wanted);
  EXPECT_EQ(grid.GetCurRow(), 1) << "the first selected row becomes current";
  GridInvertSelection(grid);
  // The placeholder takes part in the inversion: seven rows less the two selected leaves 16, 48,
  // 64, 96 and the placeholder.
  EXPECT_EQ(GridGetSelectedData(grid, selected), 5);
  GridDeleteSelectedRows(grid);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{32, 80}));
  EXPECT_EQ(grid.GetSelectionCount(), 0);
  // A null list clears the selection.
  GridSelectRowsByData(grid, nullptr);
  EXPECT_FALSE(GridHasSelection(grid));
}

TEST(GridModelRows, SelectingByALongListAsksTheCallbackForAPredicate) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  for (uintptr_t i = 1; i <= 10; ++i) AddRow(grid, {"r"}, i);
  // Static, so that the handler below can use it without capturing it. The function pointer
  // travels back to the grid as the notification's integer result.
  static bool (*const even)(uintptr_t) = [](uintptr_t d) { return d % 2 == 0; };
  callback.onNotify = [](GridNotify& n) -> intptr_t {
    return n.code == GN_SELECTBYLIST ? reinterpret_cast<intptr_t>(even) : n.result;
  };
  std::vector<uintptr_t> list{1, 2, 3, 4, 5, 6};
  grid.SelectRows(0x80, list.data(), 6);
  std::vector<uintptr_t> selected;
  grid.GetSelected(&selected);
  // Rows 8 and 10 are not in the list, and 1, 3 and 5 are in it but odd. The result shows that the
  // returned predicate replaces the list instead of narrowing it.
  EXPECT_EQ(selected, (std::vector<uintptr_t>{2, 4, 6, 8, 10}));
  EXPECT_EQ(callback.Codes(), (std::vector<int32_t>{GN_SELECTBYLIST, GN_CURCELLCHANGED}));
}

TEST(GridModelRows, DefaultComparisonPutsEmptyKeysLast) {
  // The key only points at the given characters, here literals that outlive it; null gets length 0
  // and compares equal to an empty text.
  auto key = [](const char* s) {
    GridSortKey k;
    k.data = s;
    k.length = s ? static_cast<int32_t>(std::strlen(s)) : 0;
    return k;
  };
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"", "", 0},       {nullptr, "", 0},   {"", "a", 1},      {"a", "", -1},
      {"a", "b", -1},    {"b", "a", 1},      {"ab", "a", 1},    {"a", "ab", -1},
      {"\xE9", "z", 1},  // unsigned bytes
      {"same", "same", 0},
  };
  for (const Case& c : cases) {
    GridSortRecord record;
    record.key1 = key(c.a);
    record.key2 = key(c.b);
    EXPECT_EQ(GridDefaultCompare(0, 0, record), c.expected) << (c.a ? c.a : "null") << " / " << c.b;
  }
  GridSortRecord numbers;
  numbers.key1 = key("item 10");
  numbers.key2 = key("item 9");
  // Byte by byte "item 10" would come first, since '1' is below '9'; comparing the digits as
  // numbers puts 10 after 9.
  EXPECT_EQ(GridNumericCompare(0, 0, numbers), 1);
}

TEST(GridModelSort, SortsByTheColumnWithEmptyCellsAndPlaceholderLast) {
  for (bool descending : {false, true}) {
    CGrid grid;
    RecordingCallback callback;
    grid.SetCallback(&callback);
    GridEnsureColumns(grid, 2);
    AddRow(grid, {"pear", "1"}, 1);
    AddRow(grid, {"", "2"}, 2);
    AddRow(grid, {"Apple", "3"}, 3);
    AddRow(grid, {"fig", "4"}, 4);
    GridAddPlaceholderRow(grid);
    grid.SetCurRow(0);
    // Making row 0 current may itself be reported; clearing the record lets the front of the list
    // be checked as the sort's first notification.
    callback.seen.clear();
    GridSortByColumn(grid, 0, descending);
    std::vector<uintptr_t> all;
    grid.GetAllData(false, all);
    // Descending is not simply the reverse of ascending. The texts pear, fig and Apple turn round,
    // but row 2 with its empty text stays behind them both ways, and the placeholder stays last at
    // index 4.
    EXPECT_EQ(all, descending ? (std::vector<uintptr_t>{1, 4, 3, 2}) : (std::vector<uintptr_t>{3, 4, 1, 2}));
    EXPECT_TRUE(grid.GetRowRecord(4)->IsPlaceholder());
    EXPECT_EQ(grid.GetCurData(), 1u) << "the current row stays current";
    EXPECT_EQ(GridGetSortColumn(grid), 0);
    EXPECT_EQ(grid.ColumnAt(0)->flags & kGridColSortMarks, descending ? kGridColSortedDown : kGridColSortedUp);
    EXPECT_EQ(callback.Codes().front(), GN_BEFORESORT);
    EXPECT_EQ(callback.Codes().back(), GN_AFTERSORT);
    std::vector<uintptr_t> master;
    grid.GetAllData(true, master);
    EXPECT_EQ(master, all) << "no filter: the master list takes the order";
  }
}

TEST(GridModelSort, ColumnWithoutComparisonIsNotSortable) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  AddRow(grid, {"b"}, 1);
  AddRow(grid, {"a"}, 2);
  GridColumnDesc desc;
  desc.mask = kGridColDescCompare;
  // The mask bit is what makes the null count: it takes away the comparison the column had.
  desc.compare = nullptr;
  grid.SetColumn(0, &desc);
  EXPECT_EQ(grid.Dispatch(GM_SORT, 0, 1), 0);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{1, 2}));
  // The refusal comes before any question to the callback, so not even GN_BEFORESORT is sent.
  EXPECT_TRUE(callback.seen.empty());
  EXPECT_EQ(GridGetSortColumn(grid), -1);
  EXPECT_EQ(grid.Resort(3), -1);
}

TEST(GridModelSort, CallbackMayChangeTheKeyKind) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  // Stored texts make the byte order case-sensitive: "B" before "a".
  AddRow(grid, {"a"}, 1);
  AddRow(grid, {"B"}, 2);
  callback.onNotify = [](GridNotify& n) -> intptr_t {
    // The grid passes the key kind in argB and reads it back after the handler returns, so writing
    // it here changes the keys of this one sort.
    if (n.code == GN_BEFORESORT) n.argB = kGridSortKeyStored;
    return 0;
  };
  GridSortByColumn(grid, 0);
  // 'B' is 0x42 and 'a' is 0x61, so comparing the stored bytes puts row 2 first.
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{2, 1}));
  // Callback keys: "cb<data>".
  callback.onNotify = [](GridNotify& n) -> intptr_t {
    if (n.code == GN_BEFORESORT) n.argB = kGridSortKeyCallback;
    return 0;
  };
  GridSortByColumn(grid, 0, true);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{2, 1}));
  // The rows already stood as 2, 1 before the descending sort, so this ascending pass is the one
  // that shows the keys "cb1" and "cb2" really being used.
  GridSortByColumn(grid, 0, false);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{1, 2}));
}

TEST(GridModelNotify, RemoveAsksAndReportsAndMoveNeedsAgreement) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  for (uintptr_t i = 1; i <= 4; ++i) AddRow(grid, {"r"}, i * 10);
  grid.SetCurRow(1);
  callback.seen.clear();
  // Refused: nothing removed.
  EXPECT_EQ(GridRemoveCurRow(grid), -1);
  EXPECT_EQ(grid.GetRowCount(), 4);
  callback.onNotify = [](GridNotify& n) -> intptr_t { return n.code == GN_MAYDELETEROW ? 1 : n.result; };
  EXPECT_EQ(GridRemoveCurRow(grid), 1);
  // The refused attempt leaves one question and the agreed one a question plus a report; seen[2]
  // is therefore the deletion of the row with data 20.
  ASSERT_EQ(callback.Codes(), (std::vector<int32_t>{GN_MAYDELETEROW, GN_MAYDELETEROW, GN_ROWDELETED}));
  EXPECT_EQ(callback.seen[2].rowData, 20u);
  EXPECT_EQ(grid.GetCurData(), 30u) << "the next row becomes current";

  callback.seen.clear();
  // 37 pre-set to the current index: without agreement nothing moves.
  callback.onNotify = nullptr;
  EXPECT_EQ(GridMoveCurRowDown(grid), -1);
  EXPECT_EQ(callback.seen[0].code, GN_MAYMOVEROW);
  // argB is the index the row would move to, while result starts as the index it has now. Agreeing
  // means returning argB, as the handler below does; returning the pre-set 1 keeps the row in
  // place.
  EXPECT_EQ(callback.seen[0].argB, 2);
  EXPECT_EQ(callback.seen[0].result, 1);
  callback.onNotify = [](GridNotify& n) -> intptr_t { return n.code == GN_MAYMOVEROW ? n.argB : 0; };
  EXPECT_EQ(GridMoveCurRowDown(grid), 2);
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{10, 40, 30}));
  EXPECT_EQ(grid.GetCurData(), 30u);
  EXPECT_EQ(callback.seen.back().code, GN_ROWMOVED);
  // The report carries the old index in argA: row 30 went from 1 to 2.
  EXPECT_EQ(callback.seen.back().argA, 1);
  EXPECT_EQ(grid.MoveRow(-999, -5), 0) << "an offset past the top is clamped";
  // Row 0 is already at the top, so there is nowhere to move it.
  EXPECT_EQ(grid.MoveRow(0, -1), -1);
}

TEST(GridModelNotify, CurrentRowIsRestoredWhenTheCallbackLeavesNone) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  for (uintptr_t i = 1; i <= 5; ++i) AddRow(grid, {"r"}, i);
  grid.SetCurRow(3);
  grid.SetFirstVisibleRow(2);
  callback.onNotify = [&grid](GridNotify& n) -> intptr_t {
    // The handler drops the current cell in the middle of the grid's own operation. Afterwards row
    // 3 must be current again and row 2 first visible, and putting them back sends no further
    // notification.
    if (n.code == GN_COLUMNSHOWN) grid.SetCurrent(-1, -1);
    return 0;
  };
  grid.ShowColumn(0, true, 77);
  // The callback's own change of the current cell is reported inside it.
  ASSERT_EQ(callback.Codes(), (std::vector<int32_t>{GN_CURCELLCHANGED, GN_COLUMNSHOWN, GN_CURCELLCHANGED}));
  EXPECT_EQ(callback.seen[1].argA, 77);
  EXPECT_EQ(grid.GetCurRow(), 3);
  EXPECT_EQ(grid.GetFirstVisibleRow(), 2);
  grid.ShowColumn(0, true);
  EXPECT_EQ(callback.seen.size(), 3u) << "no change, no notification";
  // GM_SENDNOTIFY takes the fields its mask names.
  GridNotify record;
  record.code = 39;
  record.rowIndex = 1;
  record.argA = 5;
  // The mask names only the row and the arguments. The record never sets rowData, so the 2 checked
  // below is looked up by the grid from row index 1.
  grid.Dispatch(GM_SENDNOTIFY, kGridSendRow | kGridSendArgs, reinterpret_cast<intptr_t>(&record));
  EXPECT_EQ(callback.seen.back().code, 39);
  EXPECT_EQ(callback.seen.back().rowData, 2u);
  EXPECT_EQ(callback.seen.back().argA, 5);
}

TEST(GridModelNotify, ClearingWithStyleReportsEveryRow) {
  CGrid grid;
  RecordingCallback callback;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  for (uintptr_t i = 1; i <= 3; ++i) AddRow(grid, {"r"}, i);
  GridDeleteAllRows(grid);
  EXPECT_TRUE(callback.seen.empty());
  for (uintptr_t i = 1; i <= 3; ++i) AddRow(grid, {"r"}, i);
  GridAddStyle(grid, kGridStyleNotifyEachDeleted);
  // A callback that deletes a row while the clear walks the list.
  callback.onNotify = [&grid](GridNotify& n) -> intptr_t {
    // With -1 as the row, the data word decides which row goes. The handler thus removes a row the
    // clear has not reached yet.
    if (n.rowData == 1) grid.DeleteRow(-1, 2);
    return 0;
  };
  grid.Dispatch(GM_COMBO_RESETCONTENT, 0, 0);
  std::vector<uintptr_t> reported;
  for (const GridNotify& n : callback.seen) reported.push_back(n.rowData);
  // Row 2 was already gone when the walk got past row 1, so it is neither reported nor read; the
  // walk has to allow for the list changing under each report.
  EXPECT_EQ(reported, (std::vector<uintptr_t>{1, 3}));
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetCurRow(), -1);
}

TEST(GridModelNotify, CallbacksThatEmptyTheGridMidwayAreSurvived) {
  // The callback outlives the grid: with style 0x20 the grid reports its
  // rows as it is destroyed.
  RecordingCallback callback;
  CGrid grid;
  grid.SetCallback(&callback);
  GridEnsureColumns(grid, 1);
  for (uintptr_t i = 1; i <= 4; ++i) AddRow(grid, {"r"}, i);
  grid.SetCurRow(2);
  // Asked whether row 3 may go, the owner deletes it itself and agrees.
  callback.onNotify = [&grid](GridNotify& n) -> intptr_t {
    // The handler deletes the very row it is asked about and then agrees. The grid has to look the
    // row up again after the question; trusting the old index would take away row 4 as well.
    if (n.code == GN_MAYDELETEROW) grid.DeleteRow(-1, n.rowData);
    return 1;
  };
  EXPECT_EQ(GridRemoveCurRow(grid), -1) << "the row is gone: nothing more to remove";
  EXPECT_EQ(Data(grid), (std::vector<uintptr_t>{1, 2, 4}));
  // Told a sort begins, the owner empties the grid.
  callback.onNotify = [&grid](GridNotify& n) -> intptr_t {
    // Runs between the announcement and the sort itself, so the sort must not use rows or counts
    // it took before sending the notification.
    if (n.code == GN_BEFORESORT) grid.DeleteAllRows(true);
    return 0;
  };
  GridSortByColumn(grid, 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetCurRow(), -1);
  // Callback rows replace everything without reporting deletions.
  grid.SetStyle(kGridStyleNotifyEachDeleted, kGridStyleNotifyEachDeleted);
  for (uintptr_t i = 1; i <= 2; ++i) AddRow(grid, {"r"}, i);
  callback.seen.clear();
  GridSetCallbackRows(grid, {5, 6, 7});
  EXPECT_TRUE(callback.seen.empty());
  EXPECT_EQ(Cell(grid, 2, 0), "cb7");
}

TEST(GridModelHistory, UndoAndRedoSwapTheCellText) {
  CGrid grid;
  GridEnsureColumns(grid, 2);
  AddRow(grid, {"one", "two"}, 1);
  AddRow(grid, {"three"}, 2);
  // The old text is recorded before it is overwritten. PushUndo does not change the cell, so this
  // order matters: pushed afterwards, the entry would hold the new text.
  grid.PushUndo(*grid.GetRowRecord(0), 1, grid.GetRowRecord(0)->Text(1));
  GridSetCellText(grid, 0, 1, "TWO");
  grid.PushUndo(*grid.GetRowRecord(1), 0, grid.GetRowRecord(1)->Text(0));
  GridSetCellText(grid, 1, 0, "THREE");
  // Undo and Redo return the row of the cell they changed, or -1 when there is nothing left to do.
  // The newest entry goes first, so row 1 comes back before row 0.
  EXPECT_EQ(grid.Undo(), 1);
  EXPECT_EQ(Cell(grid, 1, 0), "three");
  EXPECT_EQ(grid.Undo(), 0);
  EXPECT_EQ(Cell(grid, 0, 1), "two");
  EXPECT_EQ(grid.Undo(), -1);
  EXPECT_EQ(grid.Redo(), 0);
  EXPECT_EQ(Cell(grid, 0, 1), "TWO");
  // A new entry drops the redo tail.
  grid.PushUndo(*grid.GetRowRecord(0), 0, "one");
  EXPECT_FALSE(grid.CanRedo());
  // One of the two entries was undone and redone and the other was still undone. The push drops
  // the latter and adds its own: 1 + 1 = 2.
  EXPECT_EQ(grid.HistorySize(), 2);
  // A deleted row's entries are skipped, never followed into freed memory.
  GridDeleteRowByData(grid, 1);
  EXPECT_EQ(grid.Undo(), -1);
  // With this style set PushUndo stores nothing; the history is cleared first so that the size of
  // 0 is down to the ignored push.
  grid.SetStyle(kGridStyleNoHistory, kGridStyleNoHistory);
  grid.ClearHistory();
  grid.PushUndo(*grid.GetRowRecord(0), 0, "x");
  EXPECT_EQ(grid.HistorySize(), 0);
}

TEST(GridModelRows, FindByTextAndByData) {
  CGrid grid;
  GridEnsureColumns(grid, 2);
  AddRow(grid, {"Smith", "a"}, 1);
  AddRow(grid, {"Jones", "b"}, 2);
  AddRow(grid, {"Smith", "c"}, 3);
  uintptr_t data = 0;
  // The start row itself is not searched, so -1 is the value that takes in row 0.
  EXPECT_EQ(GridFindRowByText(grid, u"Smith", 0, -1, &data), 0);
  EXPECT_EQ(data, 1u);
  EXPECT_EQ(GridFindRowByText(grid, u"Smith", 0, 0, &data), 2) << "the search begins after the start";
  EXPECT_EQ(GridFindRowByTextUtf8(grid, "Nobody", 0), -1);
  EXPECT_EQ(GridSelectRowByCellText(grid, u"Jones", 0), 1);
  EXPECT_EQ(grid.FindRowByData(nullptr, 3), 2);
  EXPECT_EQ(GridAddComboItem(grid, 55, "combo"), 3);
  EXPECT_EQ(grid.Dispatch(GM_GETROWDATA, 3, 0), 55);

  // A grid whose data words are texts.
  CGrid texts;
  GridEnsureColumns(texts, 1);
  // The grid holds only the addresses as data words, so the characters must outlive the rows;
  // static storage takes care of that.
  static const char kFirst[] = "first";
  static const char kKey[] = "key";
  AddRow(texts, {"a"}, reinterpret_cast<uintptr_t>(kFirst));
  AddRow(texts, {"b"}, reinterpret_cast<uintptr_t>(kKey));
  // The same characters at another address, so comparing the data words as numbers would find
  // nothing.
  std::string copy = kKey;
  EXPECT_EQ(GridSelectRowByDataText(texts, copy.c_str()), 1) << "data words compared as texts";
}

TEST(GridModelColumns, HitTestOverTheMeasuredLayout) {
  CGrid grid;
  AddColumn(grid, 1, "A");
  AddColumn(grid, 2, "B");
  for (uintptr_t i = 1; i <= 3; ++i) AddRow(grid, {"a", "b"}, i);
  grid.RunLayoutPass();
  // There is no window to supply sizes, so they are written straight into the grid's metrics,
  // after the layout pass has placed the columns.
  CGrid::Metrics& m = grid.GetMetrics();
  m.clientWidth = 200;
  m.clientHeight = 100;
  m.headerHeight = 20;
  m.rowHeight = 18;
  m.textHeight = 14;
  m.dataHeight = 80;
  grid.SetCurrent(1, 1);
  GridHitInfo hit;
  hit.x = 70;
  // Past the header of 20 the rows are 18 high: y = 43 gives (43 - 20) / 18 = 1, and y = 57
  // further down gives row 2. The columns are 60 wide, so x = 70 falls in the second one.
  hit.y = 20 + 18 + 5;
  EXPECT_EQ(grid.HitTest(hit), 1);
  EXPECT_EQ(hit.area, kGridHitCurrentCell);
  EXPECT_EQ(hit.columnId, 2);
  hit.x = 10;
  hit.y = 20 + 2 * 18 + 1;
  EXPECT_EQ(grid.HitTest(hit), 2);
  EXPECT_EQ(hit.area, kGridHitRow);
  // Two short of the boundary at 60 and within the header's height, so it counts as the border and
  // belongs to the column on its left.
  hit.x = 58;
  hit.y = 5;
  EXPECT_EQ(grid.HitTest(hit), -1);
  EXPECT_EQ(hit.area, kGridHitHeader | kGridHitBorder);
  EXPECT_EQ(hit.columnId, 1) << "the column left of the border";
  // Both columns together end at 120, so this lies beyond the last one; y is still in the header.
  hit.x = 500;
  EXPECT_EQ(grid.HitTest(hit), -1);
  EXPECT_EQ(hit.area, 0u);
  EXPECT_EQ(grid.GetPageRows(), 3);
}

TEST(GridModelRows, TypeAheadCyclesOnARepeatedCharacterElseTakesTheLongestPrefix) {
  CGrid grid;
  GridEnsureColumns(grid, 1);
  const char* names[] = {"Baker", "\tbrown", "Adams", "Bell", "Carter", "Bellamy"};
  for (uintptr_t i = 0; i < 6; ++i) AddRow(grid, {names[i]}, i);
  grid.SetCurRow(0);
  // Each search starts after the current row and makes its match current, so the calls build on
  // one another: 0 to 1, 3, 5, and then round to 0.
  EXPECT_EQ(grid.TypeAheadSearch(u"b"), 1) << "leading tabs skipped, case ignored";
  EXPECT_EQ(grid.TypeAheadSearch(u"bb"), 3) << "a repeated character cycles on";
  EXPECT_EQ(grid.TypeAheadSearch(u"bbb"), 5);
  EXPECT_EQ(grid.TypeAheadSearch(u"b"), 0) << "past the end to the top";
  // "Bell" at 3 shares four letters with the search and "Bellamy" at 5 all five, so the longer
  // match wins although it comes later.
  EXPECT_EQ(grid.TypeAheadSearch(u"bella"), 5);
  EXPECT_EQ(grid.TypeAheadSearch(u"Ca"), 4);
  EXPECT_EQ(grid.TypeAheadSearch(u"zz"), 4) << "nothing matches: the current row stays";
  EXPECT_EQ(grid.TypeAheadSearch(u""), 4);
}

TEST(GridModelRows, TableTextIsTabSeparatedWithCellsCleaned) {
  CGrid grid;
  GridAddColumn(grid, "Name", 60, 0);
  // One number carries both the width in its low part and the kind or flags above it, here a
  // multi-link column 60 wide.
  GridAddColumn(grid, "Links", (kGridCellMultiLink << kGridColKindShift) | 60, 0);
  GridAddColumn(grid, "Hidden", kGridColHidden | 60, 0);
  AddRow(grid, {"two\r\nlines", "a\tb", "secret"}, 1);
  AddRow(grid, {"\"quoted", "tab\there"}, 2);
  GridAddPlaceholderRow(grid);
  TextBuffer out;
  EXPECT_EQ(grid.Dispatch(GM_COPYTEXT, 0x60000000, reinterpret_cast<intptr_t>(&out)), 0);
  // The hidden column and the placeholder are left out, and the last row has no line end. The
  // carriage return and the line feed each become a space, the opening quote gets a closing one,
  // and tabs inside the multi-link cells stay.
  EXPECT_EQ(std::u16string(GetWide(out)), u"Name\tLinks\r\ntwo  lines\ta\tb\r\n\"quoted\"\ttab\there");
  grid.SetStyle(kGridStyleNoHeader, kGridStyleNoHeader);
  TextBuffer bare;
  grid.CopyTableText(bare);
  // Without the header the text starts directly with the first row; its first nine characters are
  // enough to show that.
  EXPECT_EQ(std::u16string(GetWide(bare)).substr(0, 9), u"two  line");
}
