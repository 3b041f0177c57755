#pragma once
// CGrid: the program's one table control without its window. It keeps the
// columns, the rows (a master list of every row and the visible list of the
// rows that pass the columns' filters, in display order), the current and
// anchor cells, the selection, the style word, the edit history and the
// saved column layouts, and it answers the grid's messages as methods. The
// grid's window draws and drives it; property grids, record lists, dialog
// lists and combo drop-downs fill it through these methods or the one-line
// wrappers of GridWrappers.h.
//
// Rows are addressed by their index in the visible list unless a method
// says otherwise; without an active filter the two lists hold the same rows
// in the same order. A row's texts are PackedTexts stored back to back in
// one block (text n belongs to column number n); a text index at or beyond
// the stored count reads as the empty text, so short rows show empty cells.
// Callback rows hold no texts: their cells come from the callback.
//
// The owner hears of the grid through one callback object (CGridCallback);
// the grid is its own default callback until SetCallback installs another.
// Around every notification the grid keeps its first visible row and its
// current row, and restores both when the callback left no current row.
//
// Main thread only, like every window of the program.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/grid/GridEditor.h"
#include "controls/grid/GridTypes.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"

// One column, owned by the grid.
struct GridColumn {
  int32_t id = 0;
  const char* keyName = nullptr;  // not owned (static tables)
  int32_t number = 0;             // creation index
  uint32_t flags = 0;
  int32_t width = 0;              // pixels, set by the layout pass
  uint32_t widthWord = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  TextBuffer header;       // PackedText, terminator counted
  TextBuffer secondName;
  TextBuffer description;
  uint32_t background = 0xFFFFFFFF;
  void* imageList = nullptr;
  GridCompareFunc compare = &GridDefaultCompare;
  void* compareContext = nullptr;
  GridEditorFactory editor = nullptr;
  std::unique_ptr<GridFilter> filter;
  GridTextTransform transform = nullptr;

  uint32_t Kind() const noexcept { return GridCellKindOf(flags); }
  bool IsHidden() const noexcept { return (flags & kGridColHidden) != 0; }
};

// One row: small on purpose (a grid holds hundreds of thousands); the sort
// keeps its keys in its own arena.
struct GridRow {
  uint32_t flags = 0;
  uintptr_t data = 0;
  char* texts = nullptr;  // owned: PackedTexts back to back

  int32_t TextCount() const noexcept { return static_cast<int32_t>(flags & kGridRowTextCountMask); }
  uint32_t Check() const noexcept { return (flags & kGridRowCheckMask) >> kGridRowCheckShift; }
  bool IsSelected() const noexcept { return (flags & kGridRowSelected) != 0; }
  bool IsPlaceholder() const noexcept { return (flags & kGridRowPlaceholder) != 0; }
  bool IsCallback() const noexcept { return (flags & kGridRowCallback) != 0; }
  // Stored text n, or the shared empty text.
  const char* Text(int32_t n) const noexcept;
  // Bytes of the texts block.
  int32_t TextBytes() const noexcept;
};

// What the grid asks of its owner.
class CGridCallback {
 public:
  virtual ~CGridCallback() = default;
  // Every notification; the result's meaning depends on the code.
  virtual intptr_t OnNotify(GridNotify& notify) = 0;
  // Code 1: the text of a callback cell; 2: prepare a cell for painting or
  // editing; 4: the sort key of a cell (sort-key kind 0x3000).
  virtual void GetCellData(int32_t code, GridCellContext& cell) {}
  // Paints one cell; false leaves the default painting to the grid.
  virtual bool PaintCell(GridCellContext& cell) { return false; }
};

// The start-up time stamp that saved layouts carry (FILETIME ticks since
// 1601, UTC): taken once, on the first call; the program takes it at start-up.
FILETIME GridStartupStamp();

// The sort key of a date (GetCellData code 4 of a date column): bytes that
// compare in the order of the dates, earliest first (years before Christ
// first); an empty date gives the empty key, which sorts last.
struct DateValue;
void GridDateSortKey(const DateValue& date, TextBuffer& out);

class CGrid : public CGridCallback {
 public:
  // Create parameters: an owner window makes a drop-down grid; flags are the
  // kGridCreate* bits.
  explicit CGrid(HWND window = nullptr, int32_t controlId = 0, HWND owner = nullptr, uint32_t createFlags = 0);
  ~CGrid() override;
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  // --- the default callback: hands the notification to the owner's sink
  // (the window layer posts it as one event), else answers the pre-set
  // result.
  intptr_t OnNotify(GridNotify& notify) override;
  using OwnerSink = std::function<intptr_t(GridNotify&)>;
  void SetOwnerSink(OwnerSink sink) { m_ownerSink = std::move(sink); }

  // --- identity and callback
  HWND GetWindow() const noexcept { return m_window; }
  int32_t GetControlId() const noexcept { return m_controlId; }
  HWND GetOwner() const noexcept { return m_owner; }
  bool IsDropDown() const noexcept { return m_dropDown; }
  bool IsDisabledLook() const noexcept { return m_disabledLook; }
  void SetDisabledLook(bool disabled) noexcept { m_disabledLook = disabled; }
  // GM_SETCALLBACK: null restores the grid itself. The caller keeps it alive
  // as long as the grid (a grid with style 0x20 reports its rows to it as it
  // is destroyed), or installs null first.
  void SetCallback(CGridCallback* callback) noexcept { m_callback = callback ? callback : this; }
  CGridCallback* GetCallback() const noexcept { return m_callback; }
  // GM_SENDNOTIFY: a notification with the record's code; mask 2 takes the
  // row index, 4 the column number, 8 the editor fields, 0x10 the arguments.
  intptr_t SendNotify(uint32_t mask, const GridNotify& record);
  // A notification about the current cell (or the given row and column).
  intptr_t Notify(int32_t code, intptr_t argA = 0, intptr_t argB = 0, intptr_t preset = 0);
  intptr_t NotifyCell(int32_t code, int32_t rowIndex, GridRow* row, const GridColumn* column, intptr_t argA = 0,
                      intptr_t argB = 0, intptr_t preset = 0);
  // The same with the record left to the caller, who reads what the
  // callback put in it (GN_TOOLTIP: a UTF-16 text pointer in argA).
  intptr_t NotifyCellRecord(GridNotify& record, int32_t code, int32_t rowIndex, GridRow* row,
                            const GridColumn* column);

  // --- style and layout
  // GM_SETSTYLE: style = bits | (style & ~mask).
  int32_t SetStyle(uint32_t bits, uint32_t mask) noexcept;
  uint32_t GetStyle() const noexcept { return m_style; }
  // GM_RELAYOUT: marks the columns for a full layout pass.
  int32_t Relayout() noexcept;
  bool IsLayoutPending() const noexcept { return m_layoutPending; }
  // The model's part of the layout pass: column numbers, the filter chain and
  // the filter flags, check-box widths. The window adds the pixel widths.
  void RunLayoutPass();
  // Called whenever rows or cells need repainting (the window installs it).
  std::function<void(int32_t rowIndex)> onRepaint;
  // GM_SETLAYOUTVERSION, GM_SETALTNAMECAPTION, the empty-grid text.
  int32_t SetLayoutVersion(int32_t version) noexcept { m_layoutVersion = version; return 0; }
  int32_t GetLayoutVersion() const noexcept { return m_layoutVersion; }
  int32_t SetAltNameCaption(const char* utf8);
  const char* GetAltNameCaption() const noexcept;
  int32_t SetEmptyText(const char16_t* text);
  const char16_t* GetEmptyText() const noexcept;
  // Metrics that the window measures and the model uses for paging.
  struct Metrics {
    int32_t dataHeight = 0;
    int32_t rowHeight = 1;
    int32_t headerHeight = 0;
    int32_t textHeight = 1;
    int32_t dataLeft = 0, dataTop = 0, clientWidth = 0, clientHeight = 0;
  };
  Metrics& GetMetrics() noexcept { return m_metrics; }
  // GM_SETROWHEIGHT: requested height = percent x automatic / 100.
  int32_t SetRowHeightPercent(int32_t percent) noexcept;
  int32_t GetRequestedRowHeight() const noexcept { return m_requestedRowHeight; }
  // GM_GETPAGEROWS: (data height - row height) / row height, at least 0.
  int32_t GetPageRows() const noexcept;
  int32_t GetScrollX() const noexcept { return m_scrollX; }
  void SetScrollX(int32_t x) noexcept { m_scrollX = x < 0 ? 0 : x; }
  int32_t GetFirstVisibleRow() const noexcept { return m_firstRow; }
  void SetFirstVisibleRow(int32_t row) noexcept;
  // GM_HITTEST over the measured metrics and column widths (client
  // coordinates); the row index or -1.
  int32_t HitTest(GridHitInfo& info) const;

  // --- columns
  int32_t InsertColumn(int32_t index, const GridColumnDesc* desc);
  int32_t DeleteColumn(int32_t number, int32_t id = 0);
  int32_t DeleteAllColumns();
  int32_t GetColumnCount() const noexcept { return m_columns.GetCount(); }
  int32_t SetColumn(int32_t number, const GridColumnDesc* desc);
  int32_t SetAllColumns(const GridColumnDesc* desc);
  // Negative number: the current column.
  int32_t GetColumn(int32_t number, GridColumnDesc* desc) const;
  int32_t GetColumnById(int32_t id, GridColumnDesc* desc) const;
  int32_t GetColumnByValue(int32_t value1, GridColumnDesc* desc) const;
  // GM_FINDCOLUMN: by key name (ASCII case-blind), or by id when name is null.
  int32_t FindColumn(const char* keyName, int32_t id) const;
  int32_t EnsureColumns(int32_t n, bool markLast);
  int32_t ShowColumn(int32_t number, bool hide, intptr_t argument = 0);
  int32_t ReverseColumns();
  // Moves the column at display position `from` to display position `to`.
  int32_t MoveColumn(int32_t from, int32_t to);
  int32_t SetColumnWidth(int32_t number, int32_t width);
  int32_t SetSortKeyKind(uint32_t kind);
  GridColumn* ColumnAt(int32_t number) const noexcept { return m_columns.At<GridColumn>(number); }
  GridColumn* ColumnAtPosition(int32_t position) const noexcept { return m_display.At<GridColumn>(position); }
  int32_t PositionOf(const GridColumn* column) const noexcept { return m_display.Find(column); }
  int32_t ColumnNumberById(int32_t id) const noexcept;

  // --- sorting
  // GM_SORT (SortByColumn): descending when direction is -1. The column
  // must have a comparison; 0.
  int32_t Sort(int32_t number, int32_t direction);
  int32_t Resort(int32_t number);
  int32_t ClearSortMarks();
  int32_t GetSortColumn() const noexcept;

  // --- rows
  int32_t AddRow(const GridRowDesc* desc);
  // The row from UTF-8 texts, without a record (the wrappers' fast path).
  int32_t AddRowTexts(const char* const* texts, int32_t count, uintptr_t data, int32_t index = -1);
  int32_t SetCallbackRows(const uintptr_t* data, int32_t count);
  int32_t InsertPlaceholder(int32_t index, bool callbackRow);
  int32_t DeleteRow(int32_t index, uintptr_t data = 0);
  int32_t DeleteRows(const uintptr_t* data, int32_t count);
  int32_t RemoveRow(int32_t index, uintptr_t data = 0);
  int32_t DeleteAllRows(bool clearHistory);
  int32_t GetRowCount() const noexcept { return m_visible.GetCount(); }
  int32_t GetMasterRowCount() const noexcept { return m_master.GetCount(); }
  int32_t SetRow(const GridRowDesc* desc);
  int32_t GetRow(GridCellQuery* query);
  GridRow* GetRowRecord(int32_t index) const noexcept { return m_visible.At<GridRow>(index); }
  int32_t GetRowIndex(const GridRow* row) const noexcept { return row ? m_visible.Find(row) : -1; }
  int32_t FindRowByText(int32_t start, GridFindText* find);
  using MatchFunc = bool (*)(uintptr_t rowData, uintptr_t word);
  int32_t FindRowByData(MatchFunc match, uintptr_t data) const;
  int32_t DeleteSelected();
  uintptr_t GetRowData(int32_t index) const noexcept;
  // Visible rows (or the master list), a trailing placeholder excluded.
  int32_t GetAllData(bool master, std::vector<uintptr_t>& out) const;
  int32_t ApplyFilter();
  int32_t MoveRow(int32_t index, int32_t offset);
  int32_t MoveCurRow(int32_t offset);
  int32_t GetChecked(uint32_t state, std::vector<uintptr_t>& out) const;
  int32_t SetChecked(uint32_t state, const uintptr_t* data, int32_t count);
  int32_t RepaintRow(int32_t index);
  // GM_GETCELLTEXT: the shown PackedText of a cell (the callback's for a
  // callback row, through the column's transform), written into `scratch`
  // when it is not the stored text; null for a bad row or a row without
  // texts.
  const char* GetCellText(int32_t index, int32_t column, TextBuffer& scratch);
  // Stored text of a row, the transform not applied; text index checked.
  bool SetCellText(GridRow& row, int32_t column, const char* packed);
  // 0x726: a text row with that data.
  int32_t AddComboItem(uintptr_t data, const char* text);

  // GM_COPYTEXT with 0x40000000: appends the whole table as tab-separated
  // UTF-16 text (terminator counted) — the visible columns' headers (unless
  // the style hides the header), then each row (a trailing placeholder
  // excluded), lines ended by CR LF between them. Within a cell CR, LF and
  // (except in multi-link columns) TAB become spaces; a text opening a
  // double quote it does not close gets the closing one. 0.
  int32_t CopyTableText(TextBuffer& out);

  // GM_TYPEAHEAD with the typed text: one character repeated cycles through
  // the rows after the current one whose cell in the current column starts
  // with it (leading tabs skipped); otherwise the row sharing the longest
  // prefix with the text (ignoring case), from the current row down, then
  // from the top, becomes current. The current row.
  int32_t TypeAheadSearch(std::u16string_view typed);

  // --- current cell and selection
  int32_t GetCurRow() const noexcept { return m_curRow; }
  int32_t GetCurColumn() const noexcept { return m_curCol; }  // display position
  int32_t GetAnchorRow() const noexcept { return m_anchorRow; }
  int32_t GetAnchorColumn() const noexcept { return m_anchorCol; }
  uintptr_t GetCurData() const noexcept { return GetRowData(m_curRow); }
  // Makes the cell current (row clamped; column a display position, -1
  // none); GN_CURCELLCHANGED when it changed. The current row.
  int32_t SetCurrent(int32_t row, int32_t position);
  int32_t SetCurRow(int32_t index);
  int32_t SelectRowByData(MatchFunc match, uintptr_t data);
  // mode & 0xF: 0 clear, 1 all, 2 invert, 3 keep; then the listed rows are
  // selected; 0x80 notifies GN_CURCELLCHANGED at the end.
  int32_t SelectRows(uint32_t mode, const uintptr_t* data, int32_t count);
  int32_t SetCurByDataAndId(int32_t columnId, uintptr_t data);
  // The data word of the current row.
  uintptr_t SetCurCell(int32_t index, int32_t columnId);
  int32_t SetCurByData(int32_t columnId, uintptr_t data);
  int32_t SetCurByIndex(int32_t columnId, int32_t index);
  int32_t GetSelected(std::vector<uintptr_t>* out) const;
  int32_t GetSelectionCount() const noexcept { return m_selCount; }
  bool HasSelection() const noexcept;
  void SelectRow(GridRow& row, bool selected) noexcept;
  uintptr_t GetPendingNewRowData() const noexcept { return m_newRowData; }
  // The window's moves: the current and anchor cells as they are, without
  // notifying or scrolling (positions are display positions, -1 none).
  void SetCurrentState(int32_t row, int32_t anchorRow, int32_t position, int32_t anchorPosition) noexcept {
    m_curRow = row;
    m_anchorRow = anchorRow;
    m_curCol = position;
    m_anchorCol = anchorPosition;
  }

  // --- saved column layouts
  int32_t SaveLayout(uint32_t mask, TextBuffer& out);
  int32_t LoadLayout(const GridLayoutSource& source);

  // --- edit history
  // A new entry drops the entries after the current position (nothing with
  // style 0x10).
  void PushUndo(GridRow& row, int32_t column, const char* before);
  bool CanUndo() const noexcept { return m_undoPos > 0; }
  bool CanRedo() const noexcept { return m_undoPos < static_cast<int32_t>(m_history.size()); }
  // Swaps the cell's text with the entry's; the row index or -1.
  int32_t Undo();
  int32_t Redo();
  void ClearHistory() noexcept;
  int32_t HistorySize() const noexcept { return static_cast<int32_t>(m_history.size()); }
  // The edits pushed between these two are one step of the history (they
  // nest: the outermost pair counts).
  void BeginUndoGroup() noexcept;
  void EndUndoGroup() noexcept;

  // --- the grid's dialogs (Column Properties, Find & Replace) mark the
  // grid while they run over it; GM_ISDIALOGOPEN asks.
  void SetDialogOpen(uint32_t dialog, bool open) noexcept {
    m_dialogsOpen = open ? (m_dialogsOpen | dialog) : (m_dialogsOpen & ~dialog);
  }
  bool IsDialogOpen(uint32_t dialog) const noexcept { return (m_dialogsOpen & dialog) != 0; }
  // Column Properties ended with OK after a change: the layout is the
  // user's own now (the owner stores it rather than its default).
  void MarkLayoutChangedByUser(bool changed = true) noexcept { m_layoutChangedByUser = changed; }
  bool IsLayoutChangedByUser() const noexcept { return m_layoutChangedByUser; }

  // --- editing in place (at most one editor is open)
  // Opens the editor of a cell: the request's row (mask 1), the pending new
  // row (mask 4) or the current row; the column by id (mask 0x10) or the
  // current one. A forced factory skips the editable check. 1 when the
  // editor stays open, else 0.
  int32_t BeginEdit(const GridEditRequest& request, GridEditorFactory factory = nullptr);
  // Ends the open edit: kGridEndCommit or kGridEndCancel. 1 when no editor
  // is left open; 0 when the owner refused the commit (the editor stays open
  // with its text and the focus) or an end is already running.
  int32_t EndEdit(int32_t code, bool focusGrid);
  CGridCellEditor* GetEditor() const noexcept { return m_editor.get(); }
  bool IsEditing() const noexcept { return m_editor != nullptr; }
  // WM_COMMAND of the open or the previous editor: a check box's click
  // (29, argA the checked state), a list's selection change (27) or close
  // (28); false for an editor the grid does not know.
  bool OnEditorCommand(const CGridCellEditor* editor, int32_t command, intptr_t checked = 0);
  // A cell changed as if typed: a cell that cannot be edited is skipped
  // (1); otherwise an editor opens on it, takes the text and is committed.
  // The commit's result.
  int32_t SetCellText(int32_t rowIndex, int32_t position, std::u16string_view text);
  // Pastes tab-separated text cell by cell from the current cell (TAB: next
  // column, LF, CR LF or a lone CR: next row at the starting column). A
  // refused cell with text still to come asks the user whether to go on.
  // The cells taken (those that cannot be edited are passed over as taken).
  // Paste, erase and find-and-replace announce themselves first (GN_MULTI-
  // CHANGEBEGIN); an owner answering below zero refuses the operation, which
  // then changes nothing, sends no end and takes 0 cells.
  int32_t PasteText(std::u16string_view text);
  // As many empty lines as there are rows from `row` down `position`.
  int32_t EraseColumn(int32_t row, int32_t position);
  // The range as tab-separated lines (CR LF between lines): positions are
  // display positions (hidden columns left out), a trailing placeholder row
  // left out; with the header first unless the style hides it.
  void CopyRange(int32_t firstRow, int32_t lastRow, int32_t firstPosition, int32_t lastPosition, bool withHeader,
                 std::u16string& out);
  // Find and replace down a column (or, with column -1, across every shown
  // column, cell by cell), wrapping once; the matches counted.
  int32_t FindReplace(GridSearch& search);
  // Sorts by a column as the user asks (header click, menu, GM_SORT): the
  // open edit is committed first, a refusal stops (0).
  int32_t SortByColumn(int32_t number, int32_t direction);

  // --- what the window lends the model (each has a headless default)
  // Makes the cell current with scrolling; true when its rectangle shows.
  std::function<bool(int32_t row, int32_t position)> onGoToCell;
  // True while the user holds Escape (paste and search stop).
  std::function<bool()> isEscapeHeld;
  // The wait cursor around long work (true on, false off).
  std::function<void(bool busy)> onBusy;
  // The grid takes the focus back from its editor.
  std::function<void()> onFocusGrid;
  // GM_COLUMNPROPERTIES: the window runs its Column Properties dialog on
  // the column at that display position (-1 the current one); its result.
  std::function<intptr_t(int32_t position)> onColumnProperties;
  // Escape stopped the last paste or search.
  bool EscapeStopped() const noexcept { return m_escapeStopped; }
  void ClearEscapeStopped() noexcept { m_escapeStopped = false; }
  // The editor closed last (its commands are still accepted).
  const CGridCellEditor* PreviousEditor() const noexcept { return m_previousEditor.get(); }

  // --- the message interface by number (wparam, lparam as the records'
  // pointers or values); -1/0 for a message the model does not answer.
  intptr_t Dispatch(uint32_t message, intptr_t wparam, intptr_t lparam);

  // --- lists, for the window and the tests
  const PtrArray& MasterRows() const noexcept { return m_master; }
  const PtrArray& VisibleRows() const noexcept { return m_visible; }
  bool HasActiveFilter() const noexcept { return !m_filterChain.empty(); }
  bool RowPassesFilters(const GridRow& row) const;

 private:
  int32_t StepHistory(bool back);
  int32_t StepHistoryOnce(bool back, int32_t& group);
  bool IsCellEditable(int32_t rowIndex, GridColumn* column);
  GridRow* HistoryRow(const GridUndoEntry& entry) const;
  bool EscapeHeld();
  void DropEditor(bool focusGrid);
  friend struct GridLayoutCodec;

  GridNotify MakeNotify(int32_t code, int32_t rowIndex, GridRow* row, const GridColumn* column) const;
  // Every notification goes through here (the current row kept, above).
  intptr_t Deliver(GridNotify& notify);
  GridRow* NewRow();
  void FreeRow(GridRow* row) noexcept;
  void InsertRowRecord(GridRow* row, int32_t index);
  void ApplyColumnDesc(GridColumn& column, const GridColumnDesc& desc, bool creating);
  void ApplyWidthWord(GridColumn& column, uint32_t word);
  void FillColumnDesc(const GridColumn& column, GridColumnDesc& desc) const;
  void Renumber() noexcept;
  void RebuildFilterChain();
  int32_t RemoveAt(int32_t index, bool notify);
  // Frees every row; with notifyEach the owner hears of each first.
  void ClearRows(bool notifyEach);
  void AfterRowRemoved(int32_t index);
  void Repaint(int32_t rowIndex) { if (onRepaint) onRepaint(rowIndex); }
  void ScrollIntoView(int32_t row) noexcept;
  int32_t FindRowByDataIn(const PtrArray& list, MatchFunc match, uintptr_t data) const;

  HWND m_window = nullptr;
  int32_t m_controlId = 0;
  HWND m_owner = nullptr;
  bool m_dropDown = false;
  bool m_disabledLook = false;
  uint32_t m_style = 0;
  TextBuffer m_altNameCaption;
  TextBuffer m_emptyText;  // UTF-16, terminator counted
  PtrArray m_columns;      // GridColumn*, creation order (owned)
  PtrArray m_display;      // the same records in display order
  PtrArray m_master;       // GridRow*, every row (owned)
  PtrArray m_visible;      // the rows passing the filters, in display order
  std::vector<GridColumn*> m_filterChain;
  Metrics m_metrics;
  int32_t m_requestedRowHeight = 0;
  int32_t m_scrollX = 0;
  int32_t m_firstRow = 0;
  int32_t m_curRow = -1;
  int32_t m_anchorRow = -1;
  int32_t m_curCol = -1;
  int32_t m_anchorCol = -1;
  int32_t m_layoutVersion = 0;
  int32_t m_selCount = 0;
  uintptr_t m_newRowData = 0;
  bool m_layoutPending = true;
  CGridCallback* m_callback = this;
  OwnerSink m_ownerSink;
  std::vector<std::unique_ptr<GridUndoEntry>> m_history;
  int32_t m_undoPos = 0;
  int32_t m_undoGroup = 0;       // the open group's number, 0 none
  int32_t m_undoGroupDepth = 0;
  int32_t m_lastUndoGroup = 0;
  uint32_t m_dialogsOpen = 0;
  bool m_layoutChangedByUser = false;
  bool m_replaying = false;
  std::unique_ptr<CGridCellEditor> m_editor;
  std::unique_ptr<CGridCellEditor> m_previousEditor;
  GridRow* m_editRow = nullptr;  // the open editor's row (null once freed)
  bool m_editUndoPushed = false;
  bool m_ending = false;
  bool m_escapeStopped = false;
  // Rows come from chunks of the grid's own: a row costs its record and
  // nothing more, and clearing a large grid frees a few blocks.
  std::vector<std::unique_ptr<GridRow[]>> m_rowChunks;
  GridRow* m_freeRows = nullptr;
  int32_t m_chunkUsed = 0;
};
