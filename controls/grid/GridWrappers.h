#pragma once
// The one-line helpers through which the program fills and asks its grids.
// Each packs its arguments into the record of one grid method; texts are
// UTF-8 unless said otherwise.

#include <cstdint>
#include <vector>

#include "controls/grid/Grid.h"

// --- columns
// A static column table row: {header, flags-and-width, description,
// comparison}; a null header ends the table. The flags are the word's bits
// 0x8FFFFE00, the width word its bits 0x700001FF (widths up to 511 in any
// mode).
struct GridColumnTableRow {
  const char* header;
  uint32_t flagsAndWidth;
  const char* description;
  GridCompareFunc compare;
};
int32_t GridInsertColumn(CGrid& grid, int32_t index, const GridColumnDesc& desc);
int32_t GridInsertColumns(CGrid& grid, const GridColumnTableRow* table);
int32_t GridAddColumn(CGrid& grid, const char* header, uint32_t flagsAndWidth, int32_t value1);
void GridSetupCheckList(CGrid& grid);
int32_t GridEnsureColumns(CGrid& grid, int32_t n, bool markLast = false);
int32_t GridSetColumn(CGrid& grid, int32_t column, const GridColumnDesc& desc);
int32_t GridSetColumnFlags(CGrid& grid, int32_t column, uint32_t value, uint32_t mask);
// Hides or shows without notifying.
int32_t GridSetColumnHidden(CGrid& grid, int32_t column, bool hidden);
int32_t GridHideColumnById(CGrid& grid, int32_t id, bool hidden);
int32_t GridSetColumnImageList(CGrid& grid, int32_t column, void* imageList);
int32_t GridSetColumnTransform(CGrid& grid, int32_t column, GridTextTransform transform);
// Stored dates ("yyyy-mm-dd" and the program's other stored forms) shown in
// the user's date format; stored integers with thousands separators.
int32_t GridSetDateColumn(CGrid& grid, int32_t column);
int32_t GridSetNumberColumn(CGrid& grid, int32_t column);
int32_t GridSetDateColumns(CGrid& grid, int32_t first, int32_t second);
int32_t GridSetDateColumns3(CGrid& grid, int32_t first, int32_t second, int32_t third);
int32_t GridSetNumberColumns(CGrid& grid, int32_t first, int32_t second);
void GridShowDateText(const char* stored, TextBuffer& shown);
void GridShowNumberText(const char* stored, TextBuffer& shown);
int32_t GridMakeAllColumnsReadOnly(CGrid& grid);
int32_t GridGetColumn(const CGrid& grid, int32_t column, GridColumnDesc& desc);
// The header PackedText, null for a bad column.
const char* GridGetColumnHeader(const CGrid& grid, int32_t column);
bool GridIsColumnVisible(const CGrid& grid, int32_t column);
bool GridIsColumnEditable(const CGrid& grid, int32_t column);
int32_t GridFindColumnById(const CGrid& grid, int32_t id);
int32_t GridGetColumnCount(const CGrid& grid);
int32_t GridDeleteAllColumns(CGrid& grid);
int32_t GridSetColumnWidth(CGrid& grid, int32_t column, int32_t width);

// --- style, layout
int32_t GridSetCallback(CGrid& grid, CGridCallback* callback);
int32_t GridRelayout(CGrid& grid);
int32_t GridAddStyle(CGrid& grid, uint32_t bits);
int32_t GridSetRowHeightPercent(CGrid& grid, int32_t percent);
int32_t GridWriteLayout(CGrid& grid, uint32_t mask, TextBuffer& out);
int32_t GridLoadLayout(CGrid& grid, const TextBuffer& layout, int32_t offset = 0,
                       GridLayoutColumnFunc perColumn = nullptr, void* context = nullptr);
// The layout of a grid over a collection's records, kept in the settings
// ("DefaultLayout\Columns.<plural>", or "DialogLayout\Columns.<plural>" for
// a grid inside a dialog), with the program's own fields.
bool GridSaveCollectionLayout(CGrid& grid, int32_t typeId, bool inDialog);
bool GridRestoreCollectionLayout(CGrid& grid, int32_t typeId, bool inDialog);

// --- sorting
int32_t GridSortByColumn(CGrid& grid, int32_t column, bool descending = false);
int32_t GridResort(CGrid& grid, int32_t column);
int32_t GridClearSortMarks(CGrid& grid);
int32_t GridGetSortColumn(const CGrid& grid);
int32_t GridSetSortKeyKind(CGrid& grid, uint32_t kind);
int32_t GridSortIgnoringCase(CGrid& grid);

// --- rows
int32_t GridAddRow(CGrid& grid, const GridRowDesc& desc);
int32_t GridAddRowText(CGrid& grid, const char* text, uintptr_t data);
// texts ends with a null.
int32_t GridAddRowTexts(CGrid& grid, const char* const* texts, uintptr_t data);
int32_t GridAddCallbackRow(CGrid& grid, uintptr_t data);
int32_t GridSetCallbackRows(CGrid& grid, const std::vector<uintptr_t>& data);
int32_t GridAddPlaceholderRow(CGrid& grid, int32_t index = -1, bool callbackRow = false);
int32_t GridAddComboItem(CGrid& grid, uintptr_t data, const char* text);
int32_t GridDeleteRow(CGrid& grid, int32_t index);
int32_t GridDeleteRowByData(CGrid& grid, uintptr_t data);
int32_t GridDeleteCurRow(CGrid& grid);
int32_t GridRemoveRow(CGrid& grid, int32_t index);
int32_t GridRemoveCurRow(CGrid& grid);
int32_t GridDeleteAllRows(CGrid& grid);
int32_t GridDeleteAllRowsAndHistory(CGrid& grid);
int32_t GridDeleteSelectedRows(CGrid& grid);
int32_t GridGetRowCount(const CGrid& grid);
int32_t GridSetRowData(CGrid& grid, int32_t index, uintptr_t data);
int32_t GridSetCellText(CGrid& grid, int32_t index, int32_t column, const char* text);
GridRow* GridGetRowRecord(const CGrid& grid, int32_t index);
int32_t GridGetRowIndex(const CGrid& grid, const GridRow* row);
uintptr_t GridGetRowData(const CGrid& grid, int32_t index);
int32_t GridGetAllRowData(const CGrid& grid, std::vector<uintptr_t>& out, bool master = false);
// The shown PackedText of a cell (see CGrid::GetCellText).
const char* GridGetCellText(CGrid& grid, int32_t index, int32_t column, TextBuffer& scratch);
const char* GridGetCurRowText(CGrid& grid, int32_t column, TextBuffer& scratch);
int32_t GridRepaintCurRow(CGrid& grid);
int32_t GridApplyFilter(CGrid& grid);
int32_t GridMoveCurRow(CGrid& grid, int32_t offset);
int32_t GridMoveCurRowUp(CGrid& grid);
int32_t GridMoveCurRowDown(CGrid& grid);
// Data words of the rows in that check state (placeholder excluded).
int32_t GridGetCheckedData(const CGrid& grid, std::vector<uintptr_t>& out, uint32_t state = 1);
int32_t GridSetCheckedData(CGrid& grid, const std::vector<uintptr_t>& data, uint32_t state = 1);

// --- finding
// The first row after `start` whose cell equals the text; its data in *data.
int32_t GridFindRowByText(CGrid& grid, const char16_t* text, int32_t column, int32_t start = -1,
                          uintptr_t* data = nullptr);
int32_t GridFindRowByTextUtf8(CGrid& grid, const char* text, int32_t column, int32_t start = -1,
                              uintptr_t* data = nullptr);
int32_t GridSelectRowByCellText(CGrid& grid, const char16_t* text, int32_t column);

// --- current cell and selection
int32_t GridGetCurRow(const CGrid& grid);
uintptr_t GridGetCurRowData(const CGrid& grid);
int32_t GridSetCurRowIndex(CGrid& grid, int32_t index);
uintptr_t GridSetCurRow(CGrid& grid, int32_t index, int32_t columnId = -1);
int32_t GridSetCurRowByData(CGrid& grid, int32_t columnId, uintptr_t data);
int32_t GridSetCurCellByData(CGrid& grid, int32_t columnId, uintptr_t data);
int32_t GridSetCurCellByIndex(CGrid& grid, int32_t columnId, int32_t index);
int32_t GridSelectRowByData(CGrid& grid, uintptr_t data);
int32_t GridSelectRowByMatch(CGrid& grid, CGrid::MatchFunc match, uintptr_t data);
// The data words are UTF-8 texts, compared as texts.
int32_t GridSelectRowByDataText(CGrid& grid, const char* text);
int32_t GridSelectRowsByData(CGrid& grid, const std::vector<uintptr_t>* data);
int32_t GridInvertSelection(CGrid& grid);
int32_t GridGetSelectedData(const CGrid& grid, std::vector<uintptr_t>& out);
bool GridHasSelection(const CGrid& grid);
