/*
 * Turns plain argument lists into calls on CGrid. Where a column or row is described, a wrapper
 * fills a GridColumnDesc or GridRowDesc, names the filled fields in its mask and passes it on;
 * elsewhere it forwards its arguments, sometimes with a fixed value for one of them. No state is
 * kept here, so the effects last in the grid, or in the settings for the collection layouts. The
 * two Show functions serve as column transforms, turning a stored text into the shown one.
 */
#include "controls/grid/GridWrappers.h"

#include <cstring>
#include <string>

#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"

// --- columns

int32_t GridInsertColumn(CGrid& grid, int32_t index, const GridColumnDesc& desc) {
  // The caller's record goes through as it is, so the caller must have set its mask to match the
  // fields it filled.
  return grid.InsertColumn(index, &desc);
}

// One word carries both flags and width: the two masks share no bit and together cover all 32. For
// example, 0x03200064 splits into flags 0x03200000 and width word 0x64, which is 100.
int32_t GridAddColumn(CGrid& grid, const char* header, uint32_t flagsAndWidth, int32_t value1) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags | kGridColDescHeader | kGridColDescWidth | kGridColDescValue1;
  // Value and mask are the same bits, so the mask names just the flags that are on. A flag that is
  // off in the word is not named as cleared; GridSetColumnFlags takes the two apart for that.
  desc.flagsValue = desc.flagsMask = flagsAndWidth & 0x8FFFFE00;
  desc.widthWord = flagsAndWidth & 0x700001FF;
  desc.header = header;
  desc.value1 = value1;
  return grid.InsertColumn(-1, &desc);
}

// Walks the table up to its null header; a null table gives 0. The result counts the rows walked,
// and what InsertColumn answers does not enter into it.
int32_t GridInsertColumns(CGrid& grid, const GridColumnTableRow* table) {
  int32_t added = 0;
  for (; table && table->header; ++table, ++added) {
    // A new record for each row, so that no field is carried over from the row before.
    GridColumnDesc desc;
    desc.mask = kGridColDescFlags | kGridColDescHeader | kGridColDescDescription | kGridColDescWidth |
                kGridColDescCompare | kGridColDescAddFlags;
    desc.flagsValue = desc.flagsMask = table->flagsAndWidth & 0x8FFFFE00;
    desc.widthWord = table->flagsAndWidth & 0x700001FF;
    desc.header = table->header;
    desc.description = table->description;
    desc.compare = table->compare;
    // A comparison of the table's own compares the stored texts.
    desc.addFlags = table->compare != &GridDefaultCompare ? kGridSortKeyStored : 0;
    grid.InsertColumn(-1, &desc);
  }
  return added;
}

// Inserts one column described by flags and width alone, without a header in the mask, and then
// turns on the check list style.
void GridSetupCheckList(CGrid& grid) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags | kGridColDescWidth;
  // These bits lie wholly inside 0x8FFFFE00, the flag part of a table word, so the width has to be
  // given separately.
  desc.flagsValue = desc.flagsMask = 0x3200000;
  desc.widthWord = kGridBestFitWidth;
  grid.InsertColumn(-1, &desc);
  GridAddStyle(grid, kGridStyleCheckList);
}

int32_t GridEnsureColumns(CGrid& grid, int32_t n, bool markLast) { return grid.EnsureColumns(n, markLast); }

int32_t GridSetColumn(CGrid& grid, int32_t column, const GridColumnDesc& desc) {
  return grid.SetColumn(column, &desc);
}

// The mask names the flags concerned and the value says what they become. A flag in the mask but
// not in the value is to be cleared; a flag outside the mask is not part of the request.
int32_t GridSetColumnFlags(CGrid& grid, int32_t column, uint32_t value, uint32_t mask) {
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags;
  desc.flagsValue = value;
  desc.flagsMask = mask;
  return grid.SetColumn(column, &desc);
}

int32_t GridSetColumnHidden(CGrid& grid, int32_t column, bool hidden) {
  // The mask holds the hidden flag in both directions. Showing a column passes 0 under that mask;
  // with an empty mask the request would name no flag at all.
  return GridSetColumnFlags(grid, column, hidden ? kGridColHidden : 0, kGridColHidden);
}

int32_t GridHideColumnById(CGrid& grid, int32_t id, bool hidden) {
  int32_t column = grid.FindColumn(nullptr, id);
  // An id that no column has gives 0 and leaves the grid alone, so callers can use this for
  // columns that may be absent.
  return column < 0 ? 0 : GridSetColumnHidden(grid, column, hidden);
}

int32_t GridSetColumnImageList(CGrid& grid, int32_t column, void* imageList) {
  GridColumnDesc desc;
  desc.mask = kGridColDescImageList;
  desc.imageList = imageList;
  return grid.SetColumn(column, &desc);
}

// The function receives the stored text and fills the text to show. GridShowDateText and
// GridShowNumberText below are two such functions.
int32_t GridSetColumnTransform(CGrid& grid, int32_t column, GridTextTransform transform) {
  GridColumnDesc desc;
  desc.mask = kGridColDescTransform;
  desc.transform = transform;
  return grid.SetColumn(column, &desc);
}

// Widens the stored text, parses it as a date and formats the date. `text` stays empty if any of
// these steps yields nothing, and that emptiness is what selects the stored text below.
void GridShowDateText(const char* stored, TextBuffer& shown) {
  std::u16string wide;
  AppendPackedToWide(wide, stored);
  DateValue date;
  std::u16string text;
  // The order matters: an empty text is not parsed, and the date is formatted only after a
  // successful parse, so an unset date is not shown.
  if (!wide.empty() && date.Parse(wide)) date.FormatInCalendar(text);
  // A text that is not a date is shown as it is stored.
  if (text.empty()) SetPacked(shown, stored ? stored : kEmptyText);
  else SetPackedFromWide(shown, text.c_str());
}

// Groups the digits of whole numbers and shows other texts as stored. "-1234567" passes the check
// because its minus is skipped, while "12.5" stops at the point and "+5" at the plus.
void GridShowNumberText(const char* stored, TextBuffer& shown) {
  const char* text = PackedUtf8View(stored);
  bool digits = text && *text;
  // For a null text `digits` is already false, so the loop ends before p is read.
  for (const char* p = text && *text == '-' ? text + 1 : text; digits && *p; ++p) digits = *p >= '0' && *p <= '9';
  // `digits` is tested first because strlen must not be given a null text. Texts of more than 40
  // characters are also left as stored.
  if (!digits || std::strlen(text) > 40) {
    SetPacked(shown, stored ? stored : kEmptyText);
    return;
  }
  FormatThousands(shown, text);
}

int32_t GridSetDateColumn(CGrid& grid, int32_t column) { return GridSetColumnTransform(grid, column, &GridShowDateText); }
int32_t GridSetNumberColumn(CGrid& grid, int32_t column) {
  return GridSetColumnTransform(grid, column, &GridShowNumberText);
}
int32_t GridSetDateColumns(CGrid& grid, int32_t first, int32_t second) {
  // The single & is deliberate in effect: both calls are made even if the first gives 0, which &&
  // would prevent. With answers of 0 and 1 the result is 1 only when both are 1.
  return GridSetDateColumn(grid, first) & GridSetDateColumn(grid, second);
}
int32_t GridSetDateColumns3(CGrid& grid, int32_t first, int32_t second, int32_t third) {
  return GridSetDateColumns(grid, first, second) & GridSetDateColumn(grid, third);
}
int32_t GridSetNumberColumns(CGrid& grid, int32_t first, int32_t second) {
  return GridSetNumberColumn(grid, first) & GridSetNumberColumn(grid, second);
}

// Sends a null editor for the whole grid; the mask bit makes the null count as a value being set.
// Having an editor is one of the conditions in GridIsColumnEditable.
int32_t GridMakeAllColumnsReadOnly(CGrid& grid) {
  GridColumnDesc desc;
  desc.mask = kGridColDescEditor;
  desc.editor = nullptr;
  return grid.SetAllColumns(&desc);
}

int32_t GridGetColumn(const CGrid& grid, int32_t column, GridColumnDesc& desc) { return grid.GetColumn(column, &desc); }

// Null can mean a column that GetColumn refuses or a column whose header is null.
const char* GridGetColumnHeader(const CGrid& grid, int32_t column) {
  GridColumnDesc desc;
  return grid.GetColumn(column, &desc) ? desc.header : nullptr;
}

// A column that GetColumn refuses counts as not visible, so false does not prove that the column
// exists and is hidden.
bool GridIsColumnVisible(const CGrid& grid, int32_t column) {
  GridColumnDesc desc;
  return grid.GetColumn(column, &desc) && !(desc.flagsValue & kGridColHidden);
}

// Three things must hold: the column exists, it has an editor, and its read-only flag is clear.
// The editor and the flag are independent, so lifting one bar does not lift the other.
bool GridIsColumnEditable(const CGrid& grid, int32_t column) {
  GridColumnDesc desc;
  return grid.GetColumn(column, &desc) && desc.editor && !(desc.flagsValue & kGridColReadOnly);
}

// The null first argument leaves the id as the sole search term. A negative result means not
// found, which callers must test before using it as a column number.
int32_t GridFindColumnById(const CGrid& grid, int32_t id) { return grid.FindColumn(nullptr, id); }
int32_t GridGetColumnCount(const CGrid& grid) { return grid.GetColumnCount(); }
int32_t GridDeleteAllColumns(CGrid& grid) { return grid.DeleteAllColumns(); }
int32_t GridSetColumnWidth(CGrid& grid, int32_t column, int32_t width) { return grid.SetColumnWidth(column, width); }

// --- style, layout

int32_t GridSetCallback(CGrid& grid, CGridCallback* callback) {
  grid.SetCallback(callback);
  // The 0 is fixed and tells nothing about the call, so it must not be read as a failure.
  return 0;
}
int32_t GridRelayout(CGrid& grid) { return grid.Relayout(); }
// The same bits serve as value and mask, so styles can be turned on here but not off.
int32_t GridAddStyle(CGrid& grid, uint32_t bits) { return grid.SetStyle(bits, bits); }
int32_t GridSetRowHeightPercent(CGrid& grid, int32_t percent) { return grid.SetRowHeightPercent(percent); }
int32_t GridWriteLayout(CGrid& grid, uint32_t mask, TextBuffer& out) { return grid.SaveLayout(mask, out); }

// The source record keeps the address of the caller's buffer, not a copy, and lives for this one
// call. The context pointer travels beside perColumn untouched.
int32_t GridLoadLayout(CGrid& grid, const TextBuffer& layout, int32_t offset, GridLayoutColumnFunc perColumn,
                       void* context) {
  GridLayoutSource source;
  source.buffer = &layout;
  source.offset = offset;
  source.perColumn = perColumn;
  source.context = context;
  return grid.LoadLayout(source);
}

// If the grid yields no layout, the function returns before writing, and the layout kept earlier
// stays in the settings. True means that the write reported error 0.
bool GridSaveCollectionLayout(CGrid& grid, int32_t typeId, bool inDialog) {
  TextBuffer layout;
  if (grid.SaveLayout(kGridLayoutProgramMask, layout) <= 0) return false;
  uint32_t error = inDialog ? CCollectionSet::WriteDialogLayout(typeId, layout)
                            : CCollectionSet::WriteColumnLayout(typeId, layout);
  return error == 0;
}

// Reads from the same place that GridSaveCollectionLayout writes to, provided typeId and inDialog
// are the same as then. If nothing is found, the grid is not touched, so its present columns
// remain.
bool GridRestoreCollectionLayout(CGrid& grid, int32_t typeId, bool inDialog) {
  TextBuffer layout;
  bool found = inDialog ? CCollectionSet::ReadDialogLayout(typeId, layout)
                        : CCollectionSet::ReadColumnLayout(typeId, layout);
  return found && GridLoadLayout(grid, layout) > 0;
}

// --- sorting

int32_t GridSortByColumn(CGrid& grid, int32_t column, bool descending) { return grid.Sort(column, descending ? -1 : 1); }
int32_t GridResort(CGrid& grid, int32_t column) { return grid.Resort(column); }
int32_t GridClearSortMarks(CGrid& grid) { return grid.ClearSortMarks(); }
int32_t GridGetSortColumn(const CGrid& grid) { return grid.GetSortColumn(); }
int32_t GridSetSortKeyKind(CGrid& grid, uint32_t kind) { return grid.SetSortKeyKind(kind); }
// A fixed choice of GridSetSortKeyKind. Neither function calls Sort or Resort itself.
int32_t GridSortIgnoringCase(CGrid& grid) { return grid.SetSortKeyKind(kGridSortKeyLocaleLoose); }

// --- rows

int32_t GridAddRow(CGrid& grid, const GridRowDesc& desc) { return grid.AddRow(&desc); }

// Describes the row by one text and its data word; no column is named.
int32_t GridAddRowText(CGrid& grid, const char* text, uintptr_t data) {
  GridRowDesc desc;
  desc.mask = kGridRowDescText | kGridRowDescData;
  desc.text = text;
  desc.data = data;
  return grid.AddRow(&desc);
}

// Differs from GridAddRowText in the mask bit, which tells the grid to read `texts` rather than
// `text`. No count is passed, so the null at the end of the array is needed to stop the reading.
int32_t GridAddRowTexts(CGrid& grid, const char* const* texts, uintptr_t data) {
  GridRowDesc desc;
  desc.mask = kGridRowDescTexts | kGridRowDescData;
  desc.texts = texts;
  desc.data = data;
  return grid.AddRow(&desc);
}

// The row brings only its data word; no text field is filled or named in the mask.
int32_t GridAddCallbackRow(CGrid& grid, uintptr_t data) {
  GridRowDesc desc;
  desc.mask = kGridRowDescCallback | kGridRowDescData;
  desc.data = data;
  return grid.AddRow(&desc);
}

int32_t GridSetCallbackRows(CGrid& grid, const std::vector<uintptr_t>& data) {
  return grid.SetCallbackRows(data.data(), static_cast<int32_t>(data.size()));
}

int32_t GridAddPlaceholderRow(CGrid& grid, int32_t index, bool callbackRow) {
  return grid.InsertPlaceholder(index, callbackRow);
}

int32_t GridAddComboItem(CGrid& grid, uintptr_t data, const char* text) { return grid.AddComboItem(data, text); }
int32_t GridDeleteRow(CGrid& grid, int32_t index) { return grid.DeleteRow(index); }
// The index -1 goes with the data word, so here the row is picked by its data and not by position.
int32_t GridDeleteRowByData(CGrid& grid, uintptr_t data) { return grid.DeleteRow(-1, data); }
int32_t GridDeleteCurRow(CGrid& grid) { return grid.DeleteRow(grid.GetCurRow()); }
int32_t GridRemoveRow(CGrid& grid, int32_t index) { return grid.RemoveRow(index); }
int32_t GridRemoveCurRow(CGrid& grid) { return grid.RemoveRow(grid.GetCurRow()); }
int32_t GridDeleteAllRows(CGrid& grid) { return grid.DeleteAllRows(false); }
int32_t GridDeleteAllRowsAndHistory(CGrid& grid) { return grid.DeleteAllRows(true); }
int32_t GridDeleteSelectedRows(CGrid& grid) { return grid.DeleteSelected(); }
int32_t GridGetRowCount(const CGrid& grid) { return grid.GetRowCount(); }

// The index says which row is meant and the data word is the change; the mask must hold both bits.
// Texts are not in the mask.
int32_t GridSetRowData(CGrid& grid, int32_t index, uintptr_t data) {
  GridRowDesc desc;
  desc.mask = kGridRowDescIndex | kGridRowDescData;
  desc.index = index;
  desc.data = data;
  return grid.SetRow(&desc);
}

// Index and column address the cell and the text is its new content, so three mask bits are
// needed.
int32_t GridSetCellText(CGrid& grid, int32_t index, int32_t column, const char* text) {
  GridRowDesc desc;
  desc.mask = kGridRowDescIndex | kGridRowDescColumn | kGridRowDescText;
  desc.index = index;
  desc.column = column;
  desc.text = text;
  return grid.SetRow(&desc);
}

GridRow* GridGetRowRecord(const CGrid& grid, int32_t index) { return grid.GetRowRecord(index); }
int32_t GridGetRowIndex(const CGrid& grid, const GridRow* row) { return grid.GetRowIndex(row); }
uintptr_t GridGetRowData(const CGrid& grid, int32_t index) { return grid.GetRowData(index); }
int32_t GridGetAllRowData(const CGrid& grid, std::vector<uintptr_t>& out, bool master) {
  return grid.GetAllData(master, out);
}

// The returned text may lie in `scratch`, so keep that buffer alive and unchanged while using the
// result.
const char* GridGetCellText(CGrid& grid, int32_t index, int32_t column, TextBuffer& scratch) {
  return grid.GetCellText(index, column, scratch);
}
const char* GridGetCurRowText(CGrid& grid, int32_t column, TextBuffer& scratch) {
  return grid.GetCellText(grid.GetCurRow(), column, scratch);
}
// Passes -1 instead of asking GetCurRow for an index.
int32_t GridRepaintCurRow(CGrid& grid) { return grid.RepaintRow(-1); }
int32_t GridApplyFilter(CGrid& grid) { return grid.ApplyFilter(); }
int32_t GridMoveCurRow(CGrid& grid, int32_t offset) { return grid.MoveCurRow(offset); }
int32_t GridMoveCurRowUp(CGrid& grid) { return grid.MoveCurRow(-1); }
int32_t GridMoveCurRowDown(CGrid& grid) { return grid.MoveCurRow(1); }

int32_t GridGetCheckedData(const CGrid& grid, std::vector<uintptr_t>& out, uint32_t state) {
  return grid.GetChecked(state, out);
}
int32_t GridSetCheckedData(CGrid& grid, const std::vector<uintptr_t>& data, uint32_t state) {
  return grid.SetChecked(state, data.data(), static_cast<int32_t>(data.size()));
}

// --- finding

int32_t GridFindRowByText(CGrid& grid, const char16_t* text, int32_t column, int32_t start, uintptr_t* data) {
  GridFindText find;
  find.text = text;
  find.column = column;
  // The record works both ways: text and column go in, and the data word of the row found comes
  // out.
  int32_t row = grid.FindRowByText(start, &find);
  // A failed search writes 0, so the caller's variable does not keep an old value. A row can carry
  // 0 as well, so test the returned index to learn whether something was found.
  if (data) *data = row >= 0 ? find.data : 0;
  return row;
}

int32_t GridFindRowByTextUtf8(CGrid& grid, const char* text, int32_t column, int32_t start, uintptr_t* data) {
  std::u16string wide;
  AppendUtf8ToWide(wide, text);
  // `wide` owns the converted text and lives until the search has returned, so the pointer stays
  // valid throughout.
  return GridFindRowByText(grid, wide.c_str(), column, start, data);
}

// Searches with the default start of -1, that is from the first row. On a miss the negative index
// is returned and the current row is not changed.
int32_t GridSelectRowByCellText(CGrid& grid, const char16_t* text, int32_t column) {
  int32_t row = GridFindRowByText(grid, text, column);
  return row < 0 ? row : grid.SetCurRow(row);
}

// --- current cell and selection

int32_t GridGetCurRow(const CGrid& grid) { return grid.GetCurRow(); }
uintptr_t GridGetCurRowData(const CGrid& grid) { return grid.GetCurData(); }
int32_t GridSetCurRowIndex(CGrid& grid, int32_t index) { return grid.SetCurRow(index); }
uintptr_t GridSetCurRow(CGrid& grid, int32_t index, int32_t columnId) { return grid.SetCurCell(index, columnId); }
int32_t GridSetCurRowByData(CGrid& grid, int32_t columnId, uintptr_t data) { return grid.SetCurByData(columnId, data); }
int32_t GridSetCurCellByData(CGrid& grid, int32_t columnId, uintptr_t data) {
  return grid.SetCurByDataAndId(columnId, data);
}
int32_t GridSetCurCellByIndex(CGrid& grid, int32_t columnId, int32_t index) {
  return grid.SetCurByIndex(columnId, index);
}
// Without a match function the comparison is left to the grid. GridSelectRowByDataText is for data
// words that must be compared in a way of their own.
int32_t GridSelectRowByData(CGrid& grid, uintptr_t data) { return grid.SelectRowByData(nullptr, data); }
int32_t GridSelectRowByMatch(CGrid& grid, CGrid::MatchFunc match, uintptr_t data) {
  return grid.SelectRowByData(match, data);
}

namespace {

// Reads both words as addresses of null-terminated texts and compares the bytes, so case counts. A
// null on either side is no match, not even with another null. Each row's data word must be 0 or
// such an address: with a plain number in it, strcmp would read from that number as an address.
bool SameDataText(uintptr_t rowData, uintptr_t word) {
  const auto* a = reinterpret_cast<const char*>(rowData);
  const auto* b = reinterpret_cast<const char*>(word);
  return a && b && std::strcmp(a, b) == 0;
}

}  // namespace

// Finds a row by content: two copies of "abc" at different addresses match here, although their
// words differ. The text must stay valid during the call, and a null text matches no row.
int32_t GridSelectRowByDataText(CGrid& grid, const char* text) {
  return grid.SelectRowByData(&SameDataText, reinterpret_cast<uintptr_t>(text));
}

// A null vector and an empty one are different requests: null calls SelectRows with 0 and no data,
// while an empty vector calls it with 3 and a count of 0.
int32_t GridSelectRowsByData(CGrid& grid, const std::vector<uintptr_t>* data) {
  if (!data) return grid.SelectRows(0, nullptr, 0);
  return grid.SelectRows(3, data->data(), static_cast<int32_t>(data->size()));
}
int32_t GridInvertSelection(CGrid& grid) { return grid.SelectRows(2, nullptr, 0); }
int32_t GridGetSelectedData(const CGrid& grid, std::vector<uintptr_t>& out) { return grid.GetSelected(&out); }
bool GridHasSelection(const CGrid& grid) { return grid.HasSelection(); }
