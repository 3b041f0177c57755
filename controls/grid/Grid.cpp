/*
 * Keeps a grid's rows, columns, current cell, selection and edit history, and reports changes to a
 * callback. Every row record is in the master list, while the visible list holds the same records
 * in screen order after filtering; columns likewise have a storage order, which fixes the text
 * each one shows, and a separate display order. Changes edit these lists, correct the indices that
 * point into them and mark the layout as pending or ask for a repaint. Notifications pass through
 * one delivery step, and a callback may change the grid meanwhile, so code that continues
 * afterwards must look its rows up again.
 */
#include "controls/grid/Grid.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "controls/grid/GridEditors.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"

namespace {

// Rows are allocated in blocks of this many records. A block is not moved or resized while it
// lives, so the row pointers held by the lists, the history and the editor stay valid as rows are
// added.
constexpr int32_t kRowChunk = 1024;

// Bytes of the PackedText form of a UTF-8 text: ASCII is stored as plain
// 8-bit text, anything else behind the UTF-8 marker.
int32_t PackedSizeOfUtf8(const char* utf8, bool& marked) {
  // The result counts the terminator and, for non-ASCII text, the marker byte. "Ann" takes 3 + 1 =
  // 4 bytes; "é", two bytes in UTF-8, takes 2 + 1 + 1 = 4. A null or empty text takes 1 byte and
  // is not marked.
  marked = false;
  if (!utf8 || !*utf8) return 1;
  const char* p = utf8;
  for (; *p; ++p) {
    if (static_cast<uint8_t>(*p) >= 0x80) marked = true;
  }
  auto length = static_cast<int32_t>(p - utf8);
  return length + 1 + (marked ? 1 : 0);
}

// Size and marked must come from PackedSizeOfUtf8 for the same text. The return value is the byte
// after the written text, so calls can be chained to lay texts end to end.
char* WritePackedUtf8(char* out, const char* utf8, int32_t size, bool marked) {
  // Only an empty or null text has size 1, since any other needs a byte and a terminator. Leaving
  // here keeps a null pointer away from the memcpy below.
  if (size == 1) {
    *out = 0;
    return out + 1;
  }
  if (marked) *out++ = static_cast<char>(kPackedUtf8);
  // What is left after the marker includes the terminator: "é" has size 4, one byte goes to the
  // marker, and 3 are copied, the last being the zero.
  int32_t bytes = size - (marked ? 1 : 0);
  std::memcpy(out, utf8, static_cast<size_t>(bytes));
  return out + bytes;
}

// A new texts block from UTF-8 texts; `count` texts (null ones read empty).
char* BuildTexts(const char* const* texts, int32_t count) {
  // Two passes over the same texts: the first adds up the sizes so that one allocation holds them
  // all, the second writes them back to back. Both must measure in the same way or the writes
  // would overrun the block.
  int32_t total = 0;
  bool marked = false;
  for (int32_t i = 0; i < count; ++i) total += PackedSizeOfUtf8(texts[i], marked);
  // With no texts the block still has one byte, so the pointer is a real allocation. The caller
  // owns the block and releases it with delete[].
  char* block = new char[static_cast<size_t>(total > 0 ? total : 1)];
  char* at = block;
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = PackedSizeOfUtf8(texts[i], marked);
    at = WritePackedUtf8(at, texts[i], size, marked);
  }
  return block;
}

// A PackedText for a UTF-8 text, terminator counted.
void SetPackedUtf8(TextBuffer& buffer, const char* utf8) {
  bool marked = false;
  int32_t size = PackedSizeOfUtf8(utf8, marked);
  WritePackedUtf8(buffer.Allocate(size), utf8, size, marked);
}

// States 0 to 3 pass unchanged and anything larger counts as 1, so 5 is stored as 1 and not as the
// 3 that a plain upper limit would give.
uint32_t ClampCheck(uint32_t state) { return state > 3 ? 1 : state; }

}  // namespace

// ---------------------------------------------------------------------------
// GridRow

const char* GridRow::Text(int32_t n) const noexcept {
  // Texts have no index: the walk skips n packed texts from the start of the block, so the cost
  // grows with the column number. A column beyond the stored texts reads as empty. The pointer
  // leads into the row's block and dies when that block is replaced.
  if (!texts || n < 0 || n >= TextCount()) return kEmptyText;
  const char* at = texts;
  for (int32_t i = 0; i < n; ++i) at += PackedTextSize(at);
  return at;
}

int32_t GridRow::TextBytes() const noexcept {
  // The total covers markers and terminators, and is the length to copy when the block is rebuilt
  // for an inserted column or a longer cell text.
  if (!texts) return 0;
  const char* at = texts;
  for (int32_t i = 0, n = TextCount(); i < n; ++i) at += PackedTextSize(at);
  return static_cast<int32_t>(at - texts);
}

FILETIME GridStartupStamp() {
  // The time is taken at the first call, not when the program starts; later calls return that same
  // value.
  static const FILETIME stamp = FileTimeNow();
  return stamp;
}

// ---------------------------------------------------------------------------
// Construction

CGrid::CGrid(HWND window, int32_t controlId, HWND owner, uint32_t createFlags)
    : m_window(window), m_controlId(controlId), m_owner(owner) {
  // An owner window is what makes the grid a drop-down; both the member and the style bit record
  // it.
  if (owner) {
    m_dropDown = true;
    m_style |= kGridStyleDropDown;
  }
  // A list box is a grid with one ready-made column, fitted to its texts and without a vertical
  // line, so rows can be added without any column being set up first.
  if (createFlags & kGridCreateListBox) {
    GridColumnDesc desc;
    desc.mask = kGridColDescFlags | kGridColDescWidth;
    desc.flagsValue = desc.flagsMask = kGridColNoVertLine;
    desc.widthWord = kGridBestFitWidth;
    InsertColumn(-1, &desc);
    m_style |= kGridStyleListBox;
  }
  if (createFlags & kGridCreateTabCells) m_style |= kGridStyleTabCells;
  if (createFlags & kGridCreateEnterMovesDown) m_style |= kGridStyleEnterMovesDown;
  if (createFlags & kGridCreateDisabled) m_disabledLook = true;
}

CGrid::~CGrid() {
  // Owners that asked for it hear of every row going (style 0x20), as in a
  // clear; the callback object itself is never the grid's to free.
  DeleteAllRows(true);
  // The column list owns its columns through raw pointers, and the display list and filter chain
  // only borrow them. They go after the rows because a callback told of a deleted row may still
  // ask the grid about its columns.
  for (void* c : m_columns) delete static_cast<GridColumn*>(c);
}

// A freed record is reused first, then the next unused one in the newest block, and a new block is
// made only when that one is full. The record is reset before it is handed out, and it belongs to
// no list until the caller inserts it.
GridRow* CGrid::NewRow() {
  GridRow* row;
  if (m_freeRows) {
    row = m_freeRows;
    // While a record is free, its texts pointer holds the link to the next free record, so this
    // must be read before the record is reset.
    m_freeRows = reinterpret_cast<GridRow*>(row->texts);
  } else {
    if (m_rowChunks.empty() || m_chunkUsed == kRowChunk) {
      m_rowChunks.push_back(std::make_unique<GridRow[]>(kRowChunk));
      m_chunkUsed = 0;
    }
    row = &m_rowChunks.back()[m_chunkUsed++];
  }
  *row = GridRow();
  return row;
}

// The caller must already have taken the row out of both lists. The record's memory is not
// released but goes to the free list for NewRow.
void CGrid::FreeRow(GridRow* row) noexcept {
  if (!row) return;
  // The address will be used again for another row, so history entries and the editor must drop it
  // here; otherwise they would go on to act on an unrelated row.
  for (auto& entry : m_history) {
    if (entry->row == row) entry->row = nullptr;
  }
  if (m_editRow == row) m_editRow = nullptr;
  delete[] row->texts;
  row->flags = 0;
  row->texts = reinterpret_cast<char*>(m_freeRows);
  m_freeRows = row;
}

// ---------------------------------------------------------------------------
// Notifications

intptr_t CGrid::OnNotify(GridNotify& notify) {
  // Without an owner to ask, the preset result stands as the answer. The sender's preset is
  // therefore the default decision for questions such as whether a row may be deleted.
  if (m_ownerSink) return m_ownerSink(notify);
  return notify.result;
}

// Row and column are optional. Without a row the data word is 0, and without a column the column
// fields keep the defaults of a new record.
GridNotify CGrid::MakeNotify(int32_t code, int32_t rowIndex, GridRow* row, const GridColumn* column) const {
  GridNotify n;
  n.window = m_window;
  n.controlId = m_controlId;
  n.code = code;
  n.row = row;
  n.rowIndex = rowIndex;
  n.rowData = row ? row->data : 0;
  if (column) {
    n.columnId = column->id;
    n.columnNumber = column->number;
    n.value1 = column->value1;
    n.value2 = column->value2;
    n.columnFlags = column->flags;
  }
  return n;
}

intptr_t CGrid::Deliver(GridNotify& notify) {
  // Both positions are saved before the callback runs, as a refill resets them. If row 7 was
  // current and the owner refills the grid with 5 rows, the current row becomes min(7, 4) = 4. If
  // the grid is left empty, it stays at -1.
  const int32_t firstRow = m_firstRow;
  const int32_t curRow = m_curRow;
  intptr_t result = m_callback->OnNotify(notify);
  // A callback that leaves no current row (an owner refilling the grid
  // from inside a notification) gets the former one back.
  if (m_curRow == -1 && curRow != -1 && GetRowCount() > 0) {
    m_curRow = std::min(curRow, GetRowCount() - 1);
    m_firstRow = std::clamp(firstRow, 0, GetRowCount() - 1);
  }
  return result;
}

intptr_t CGrid::NotifyCell(int32_t code, int32_t rowIndex, GridRow* row, const GridColumn* column, intptr_t argA,
                           intptr_t argB, intptr_t preset) {
  GridNotify n = MakeNotify(code, rowIndex, row, column);
  n.argA = argA;
  n.argB = argB;
  n.result = preset;
  return Deliver(n);
}

// Works as NotifyCell does, except that the record belongs to the caller, who can read what the
// callback wrote into it after the call returns.
intptr_t CGrid::NotifyCellRecord(GridNotify& record, int32_t code, int32_t rowIndex, GridRow* row,
                                 const GridColumn* column) {
  record = MakeNotify(code, rowIndex, row, column);
  return Deliver(record);
}

// Reports about the current cell. With no current row or column the record goes out without one.
intptr_t CGrid::Notify(int32_t code, intptr_t argA, intptr_t argB, intptr_t preset) {
  return NotifyCell(code, m_curRow, GetRowRecord(m_curRow), ColumnAtPosition(m_curCol), argA, argB, preset);
}

// Builds a fresh notification from one that came from elsewhere. The mask says which parts of the
// given record to believe; for the others the current cell is used, the arguments are 0 and the
// editor is left unset.
intptr_t CGrid::SendNotify(uint32_t mask, const GridNotify& record) {
  int32_t rowIndex = m_curRow;
  const GridColumn* column = ColumnAtPosition(m_curCol);
  if (mask & kGridSendRow) rowIndex = record.rowIndex;
  if (mask & kGridSendColumn) column = ColumnAt(record.columnNumber);
  intptr_t a = (mask & kGridSendArgs) ? record.argA : 0;
  intptr_t b = (mask & kGridSendArgs) ? record.argB : 0;
  GridNotify n = MakeNotify(record.code, rowIndex, GetRowRecord(rowIndex), column);
  if (mask & kGridSendEditor) {
    n.editor = record.editor;
    n.editorWindow = record.editorWindow;
  }
  n.argA = a;
  n.argB = b;
  return Deliver(n);
}

// ---------------------------------------------------------------------------
// Style, layout, metrics

int32_t CGrid::SetStyle(uint32_t bits, uint32_t mask) noexcept {
  // Mask names the bits to clear before bits is added. SetStyle(0x20, 0x20) sets that bit and
  // SetStyle(0, 0x20) clears it; a bit given outside the mask can be turned on but not off.
  m_style = bits | (m_style & ~mask);
  m_layoutPending = true;
  return 1;
}

// Only marks the layout as out of date and asks for a full repaint; the numbers, filter chain and
// widths are settled in RunLayoutPass.
int32_t CGrid::Relayout() noexcept {
  m_layoutPending = true;
  Repaint(-1);
  return 1;
}

// A column's number is its index in storage order and also the index of its text in each row. It
// is not the position on screen, which the display list gives, so moving a column on screen leaves
// the numbers alone.
void CGrid::Renumber() noexcept {
  for (int32_t i = 0, n = m_columns.GetCount(); i < n; ++i) ColumnAt(i)->number = i;
}

// The chain lists the columns whose filter is active, so testing a row skips the rest. It holds
// borrowed pointers and must be rebuilt whenever a column with a filter goes or a filter is
// replaced.
void CGrid::RebuildFilterChain() {
  m_filterChain.clear();
  for (void* item : m_columns) {
    auto* column = static_cast<GridColumn*>(item);
    if (column->filter && column->filter->IsActive()) {
      column->flags |= kGridColFilterActive;
      m_filterChain.push_back(column);
    } else {
      column->flags &= ~kGridColFilterActive;
    }
  }
}

void CGrid::RunLayoutPass() {
  Renumber();
  RebuildFilterChain();
  for (void* item : m_columns) {
    auto* column = static_cast<GridColumn*>(item);
    uint32_t mode = (column->widthWord & kGridWidthModeMask) >> kGridWidthModeShift;
    // Only pixel modes carry the width in the word itself, in its low 28 bits. The other modes
    // keep the width they have here, as it depends on the window or the texts.
    if (mode <= kGridWidthPixels1) column->width = static_cast<int32_t>(column->widthWord & 0x0FFFFFFF);
  }
  m_layoutPending = false;
}

int32_t CGrid::SetAltNameCaption(const char* utf8) {
  SetPackedUtf8(m_altNameCaption, utf8);
  return 0;
}

const char* CGrid::GetAltNameCaption() const noexcept { return GetPacked(m_altNameCaption); }

int32_t CGrid::SetEmptyText(const char16_t* text) {
  SetWide(m_emptyText, text);
  Repaint(-1);
  return 1;
}

const char16_t* CGrid::GetEmptyText() const noexcept { return GetWide(m_emptyText); }

int32_t CGrid::SetRowHeightPercent(int32_t percent) noexcept {
  int32_t automatic = m_metrics.textHeight + 4;
  // The percentage is of the automatic height, the text height plus 4. With a text height of 16,
  // 150 percent gives 150 * 20 / 100 = 30. The product is formed in 64 bits so that a large
  // percentage cannot overflow it. Zero or less stores 0, meaning no request.
  m_requestedRowHeight = percent > 0 ? static_cast<int32_t>(static_cast<int64_t>(percent) * automatic / 100) : 0;
  m_layoutPending = true;
  return 0;
}

int32_t CGrid::GetPageRows() const noexcept {
  int32_t h = m_metrics.rowHeight > 0 ? m_metrics.rowHeight : 1;
  // One row less than fits, so that paging leaves a row of the former page in sight: 200 pixels of
  // data at 20 a row gives (200 - 20) / 20 = 9. The row height is taken as at least 1 to avoid
  // dividing by zero.
  return std::max(0, (m_metrics.dataHeight - h) / h);
}

void CGrid::SetFirstVisibleRow(int32_t row) noexcept {
  m_firstRow = std::clamp(row, 0, std::max(0, GetRowCount() - 1));
}

void CGrid::ScrollIntoView(int32_t row) noexcept {
  if (row < 0) return;
  if (row < m_firstRow) {
    m_firstRow = row;
  } else {
    // The page is counted here with the row GetPageRows leaves out. With 10 rows in sight from row
    // 10, asking for row 25 sets the first row to 25 - 10 + 1 = 16, which puts row 25 last. Before
    // the data height is known, there is no scrolling down.
    int32_t page = std::max(1, GetPageRows() + 1);
    if (m_metrics.dataHeight > 0 && row >= m_firstRow + page) m_firstRow = row - page + 1;
  }
}

// The result is the row index, or -1 where no row is hit. A header hit also returns -1, yet info
// still holds the area and the column, so callers must look at info and not just at the result.
int32_t CGrid::HitTest(GridHitInfo& info) const {
  const int32_t x = info.x, y = info.y;
  // Only the coordinates survive from the caller's record; the rest is cleared so that nothing
  // from an earlier test is left behind.
  info = GridHitInfo();
  info.x = x;
  info.y = y;
  if (x < 0 || y < 0 || x >= m_metrics.clientWidth || y >= m_metrics.clientHeight) return -1;
  const int32_t header = (m_style & kGridStyleNoHeader) ? 0 : m_metrics.headerHeight;
  // The column under x, and whether x is within 5 pixels of a right border.
  int32_t left = -m_scrollX;
  GridColumn* border = nullptr;
  int32_t borderLeft = 0;
  for (void* item : m_display) {
    auto* column = static_cast<GridColumn*>(item);
    if (column->IsHidden()) continue;
    int32_t right = left + column->width;
    // For a border at 100, x from 95 to 104 counts. At 102 the point lies in the next column, but
    // the border belongs to the column on its left, so the two are tracked separately. Where
    // narrow columns put two borders in reach, the later one wins.
    if (x >= right - 5 && x < right + 5) {
      border = column;
      borderLeft = left;
    }
    if (!info.column && x >= left && x < right) {
      info.column = column;
      info.columnLeft = left;
      info.columnRight = right;
    }
    left = right;
  }
  if (y < header) {
    info.area = kGridHitHeader;
    // In the header a border takes precedence over the column under the point, because dragging it
    // resizes the column to its left. The filter button is tested only away from a border.
    if (border) {
      info.area |= kGridHitBorder;
      info.column = border;
      info.columnLeft = borderLeft;
      info.columnRight = borderLeft + border->width;
    } else if (info.column && (info.column->flags & kGridColFilterActive) &&
               x >= info.columnRight - m_metrics.textHeight - 2) {
      info.area = kGridHitFilterButton;
    }
  }
  if (info.column) {
    info.columnId = info.column->id;
    info.columnNumber = info.column->number;
    info.value1 = info.column->value1;
    info.columnFlags = info.column->flags;
  }
  if (y < header) return -1;
  int32_t rowHeight = std::max(1, m_metrics.rowHeight);
  // With first row 10, a header of 20 pixels and rows of 18, y = 60 gives 10 + 40 / 18 = 12.
  int32_t index = m_firstRow + (y - header) / rowHeight;
  if (index >= GetRowCount()) return -1;
  info.rowIndex = index;
  info.row = GetRowRecord(index);
  info.rowData = info.row->data;
  info.area = kGridHitRow;
  if (index == m_curRow && info.column && PositionOf(info.column) == m_curCol) info.area = kGridHitCurrentCell;
  return index;
}

// ---------------------------------------------------------------------------
// Columns

void CGrid::ApplyWidthWord(GridColumn& column, uint32_t word) {
  // Flags must be set before this runs, since a check column's default width depends on its line
  // flag: 17 pixels without the vertical line and 18 with it.
  uint32_t mode = (word & kGridWidthModeMask) >> kGridWidthModeShift;
  // A check box has one size: a check column given no width gets it.
  if (column.Kind() == kGridCellCheck && (word & 0x0FFFFFFF) == 0 && mode != kGridWidthBestFit)
    word = (column.flags & kGridColNoVertLine) ? 17u : 18u;
  column.widthWord = word;
  // The mode is read again because the word may just have been replaced by a check column's
  // default.
  mode = (word & kGridWidthModeMask) >> kGridWidthModeShift;
  if (mode <= kGridWidthPixels1) column.width = static_cast<int32_t>(word & 0x0FFFFFFF);
}

// Only the fields named in the mask are taken. The order matters where steps touch the same field:
// flags pick a default editor that an explicit one then replaces, and they come before the width
// that reads them.
void CGrid::ApplyColumnDesc(GridColumn& column, const GridColumnDesc& desc, bool creating) {
  const uint32_t mask = desc.mask;
  if (mask & kGridColDescId) column.id = desc.id;
  if (mask & kGridColDescKeyName) column.keyName = desc.keyName;
  if (mask & kGridColDescFlags) {
    column.flags = (column.flags & ~desc.flagsMask) | (desc.flagsValue & desc.flagsMask);
    column.editor = DefaultEditorOfKind(column.Kind(), column.editor);
  }
  if (mask & kGridColDescCompare) {
    column.compare = desc.compare;
    column.compareContext = desc.compareContext;
    // A compare function takes the place of the built-in sort key, so the key bits are cleared.
    // The added flags come next and can still set them.
    column.flags &= ~kGridColSortKeyMask;
  }
  if (mask & kGridColDescAddFlags) column.flags |= desc.addFlags;
  if (mask & kGridColDescHeader) SetPackedUtf8(column.header, desc.header);
  if (mask & kGridColDescSecondName) SetPackedUtf8(column.secondName, desc.secondName);
  if (mask & kGridColDescDescription) SetPackedUtf8(column.description, desc.description);
  if (mask & kGridColDescWidth) ApplyWidthWord(column, desc.widthWord);
  if (mask & kGridColDescValue1) column.value1 = desc.value1;
  if (mask & kGridColDescValue2) column.value2 = desc.value2;
  if (mask & kGridColDescImageList) column.imageList = desc.imageList;
  if (mask & kGridColDescEditor) column.editor = desc.editor;
  if (mask & kGridColDescTransform) column.transform = desc.transform;
  if (mask & kGridColDescFilter) {
    // The column takes ownership of the filter and deletes the one it had. The chain is rebuilt at
    // once for columns already in the grid; a column still being created is not in the list yet
    // and joins the chain in the next layout pass.
    column.filter.reset(desc.filter);
    RebuildFilterChain();
  }
  if (mask & kGridColDescColour) column.background = desc.background;
  (void)creating;
  m_layoutPending = true;
}

// The index is a place in storage order, and a value out of range appends. On screen the new
// column comes last whatever the index.
int32_t CGrid::InsertColumn(int32_t index, const GridColumnDesc* desc) {
  if (!desc) return -1;
  auto column = std::make_unique<GridColumn>();
  ApplyColumnDesc(*column, *desc, true);
  const int32_t count = GetColumnCount();
  if (index < 0 || index > count) index = count;
  // Rows keep text n in column number n: a column put before others takes
  // an empty text in the rows that hold texts beyond it.
  if (index < count) {
    // The master list is walked so that rows hidden by a filter shift as well. Inserting at 1
    // turns the texts a, b, c into a, empty, b, c: one zero byte goes in at b's offset. A row with
    // no text at that index needs no change, as missing texts read as empty.
    for (void* item : m_master) {
      auto* row = static_cast<GridRow*>(item);
      if (row->TextCount() <= index) continue;
      const char* at = row->Text(index);
      int32_t offset = static_cast<int32_t>(at - row->texts);
      int32_t total = row->TextBytes();
      char* block = new char[static_cast<size_t>(total + 1)];
      std::memcpy(block, row->texts, static_cast<size_t>(offset));
      block[offset] = 0;
      std::memcpy(block + offset + 1, at, static_cast<size_t>(total - offset));
      delete[] row->texts;
      row->texts = block;
      // The text count sits in the low bits of the flags, so adding 1 counts the new text.
      row->flags += 1;
    }
  }
  GridColumn* raw = column.release();
  m_columns.InsertAt(index, raw);
  m_display.Add(raw);
  Renumber();
  Relayout();
  return index;
}

// A non-zero id takes precedence over the number. The result is the number the column had, or -1
// if there is no such column.
int32_t CGrid::DeleteColumn(int32_t number, int32_t id) {
  if (id != 0) number = ColumnNumberById(id);
  GridColumn* column = ColumnAt(number);
  if (!column) return -1;
  // The screen position must be read while the column is still in the display list; it is needed
  // below for the removal and for correcting the current and anchor columns.
  const int32_t position = PositionOf(column);
  for (void* item : m_master) {
    auto* row = static_cast<GridRow*>(item);
    if (row->TextCount() <= number) continue;
    char* at = const_cast<char*>(row->Text(number));
    int32_t size = PackedTextSize(at);
    int32_t tail = row->TextBytes() - static_cast<int32_t>(at - row->texts) - size;
    // The later texts slide down over the removed one within the same block. The block keeps its
    // allocated size and only the count drops.
    std::memmove(at, at + size, static_cast<size_t>(tail));
    row->flags -= 1;
  }
  m_columns.RemoveAt(number);
  m_display.RemoveAt(position);
  // Positions right of the deleted column move one to the left. One that stood on it passes to the
  // column that takes its place, or to the new last column, or to -1 when none is left.
  for (int32_t* pos : {&m_curCol, &m_anchorCol}) {
    if (*pos > position) --*pos;
    else if (*pos == position) *pos = std::min(position, GetColumnCount() - 1);
  }
  if (column->filter) {
    delete column;
    RebuildFilterChain();
  } else {
    delete column;
  }
  Renumber();
  Relayout();
  return number;
}

int32_t CGrid::DeleteAllColumns() {
  for (void* c : m_columns) delete static_cast<GridColumn*>(c);
  m_columns.RemoveAll();
  m_display.RemoveAll();
  m_filterChain.clear();
  m_curCol = m_anchorCol = -1;
  Relayout();
  return 0;
}

int32_t CGrid::SetColumn(int32_t number, const GridColumnDesc* desc) {
  GridColumn* column = ColumnAt(number);
  if (!column || !desc) return 0;
  ApplyColumnDesc(*column, *desc, false);
  Relayout();
  return 1;
}

int32_t CGrid::SetAllColumns(const GridColumnDesc* desc) {
  if (!desc) return 0;
  for (void* c : m_columns) {
    // A filter can belong to one column only.
    GridColumnDesc each = *desc;
    each.mask &= ~kGridColDescFilter;
    ApplyColumnDesc(*static_cast<GridColumn*>(c), each, false);
  }
  Relayout();
  return 0;
}

// Texts, filter and key name are lent, not copied: the filter still belongs to the column, and the
// description must not be used after the column has changed or gone.
void CGrid::FillColumnDesc(const GridColumn& column, GridColumnDesc& desc) const {
  desc.id = column.id;
  desc.keyName = column.keyName;
  desc.flagsValue = column.flags;
  desc.flagsMask = 0xFFFFFFFF;
  desc.widthWord = column.widthWord;
  desc.header = GetPacked(column.header);
  desc.secondName = GetPacked(column.secondName);
  desc.description = GetPacked(column.description);
  desc.value1 = column.value1;
  desc.value2 = column.value2;
  desc.background = column.background;
  desc.imageList = column.imageList;
  desc.compare = column.compare;
  desc.compareContext = column.compareContext;
  desc.editor = column.editor;
  desc.filter = column.filter.get();
  desc.transform = column.transform;
}

int32_t CGrid::GetColumn(int32_t number, GridColumnDesc* desc) const {
  // A negative number asks for the current column; otherwise the number is in storage order.
  const GridColumn* column = number < 0 ? ColumnAtPosition(m_curCol) : ColumnAt(number);
  if (!column || !desc) return 0;
  FillColumnDesc(*column, *desc);
  return 1;
}

int32_t CGrid::GetColumnById(int32_t id, GridColumnDesc* desc) const {
  const GridColumn* column = ColumnAt(ColumnNumberById(id));
  if (!column || !desc) return 0;
  FillColumnDesc(*column, *desc);
  return 1;
}

int32_t CGrid::GetColumnByValue(int32_t value1, GridColumnDesc* desc) const {
  for (int32_t i = 0, n = GetColumnCount(); i < n; ++i) {
    if (ColumnAt(i)->value1 == value1) return GetColumn(i, desc);
  }
  return 0;
}

int32_t CGrid::ColumnNumberById(int32_t id) const noexcept {
  for (int32_t i = 0, n = GetColumnCount(); i < n; ++i) {
    if (ColumnAt(i)->id == id) return i;
  }
  return -1;
}

int32_t CGrid::FindColumn(const char* keyName, int32_t id) const {
  // A key name decides alone when given, and the id is not tried if the name is missing. Names are
  // compared without regard to case.
  if (!keyName) return ColumnNumberById(id);
  for (int32_t i = 0, n = GetColumnCount(); i < n; ++i) {
    if (ColumnAt(i)->keyName && EqualNoCaseA(ColumnAt(i)->keyName, keyName)) return i;
  }
  return -1;
}

int32_t CGrid::EnsureColumns(int32_t n, bool markLast) {
  // Asking for 0 or fewer columns still gives one. With one column present, asking for 3 adds
  // numbers 1 and 2, and markLast then right-aligns number 2. Where no column had to be added, the
  // last one keeps its alignment.
  n = std::max(n, 1);
  const int32_t before = GetColumnCount();
  while (GetColumnCount() < n) {
    GridColumnDesc desc;
    desc.mask = kGridColDescFlags | kGridColDescWidth;
    desc.flagsValue = desc.flagsMask = kGridColNoVertLine;
    desc.widthWord = kGridBestFitWidth;
    InsertColumn(-1, &desc);
  }
  if (markLast && n > 1 && GetColumnCount() > before) ColumnAt(GetColumnCount() - 1)->flags |= kGridColRightAligned;
  return GetColumnCount();
}

int32_t CGrid::ShowColumn(int32_t number, bool hide, intptr_t argument) {
  GridColumn* column = ColumnAt(number);
  if (!column) return 0;
  uint32_t flags = hide ? (column->flags | kGridColHidden) : (column->flags & ~kGridColHidden);
  // Nothing is reported or laid out when the column already is as asked, so repeated calls do not
  // trouble the owner.
  if (flags == column->flags) return 0;
  column->flags = flags;
  NotifyCell(GN_COLUMNSHOWN, m_curRow, GetRowRecord(m_curRow), column, argument);
  Relayout();
  return 0;
}

int32_t CGrid::ReverseColumns() {
  m_display.Reverse();
  m_curCol = std::min(1, GetColumnCount() - 1);
  Relayout();
  return 0;
}

int32_t CGrid::MoveColumn(int32_t from, int32_t to) {
  // The current and anchor cells follow their columns and not their positions, so the columns are
  // remembered here and looked up again after the move.
  GridColumn* current = ColumnAtPosition(m_curCol);
  GridColumn* anchor = ColumnAtPosition(m_anchorCol);
  int32_t moved = m_display.MoveItem(from, to - from);
  if (moved < 0) return -1;
  m_curCol = current ? PositionOf(current) : -1;
  m_anchorCol = anchor ? PositionOf(anchor) : -1;
  Relayout();
  return moved;
}

int32_t CGrid::SetColumnWidth(int32_t number, int32_t width) {
  GridColumn* column = ColumnAt(number);
  if (!column) return -1;
  if (width < 0) {
    // Best fit to the texts: the window measures them in its layout pass.
    column->widthWord = kGridBestFitWidth;
  } else {
    // Widths are limited to 4000 pixels.
    width = std::min(width, 4000);
    uint32_t mode = (column->widthWord & kGridWidthModeMask) >> kGridWidthModeShift;
    // The share is kept in hundredths of a percent of the client width: 150 pixels of 600 give 150
    // * 10000 / 600 = 2500, that is 25 percent. Until the client width is known, the width is
    // stored as pixels.
    if (mode == kGridWidthPercent && m_metrics.clientWidth > 0) {
      // A percentage column stays one.
      column->widthWord = GridWidthWord(kGridWidthPercent,
                                        static_cast<uint32_t>(int64_t{width} * 10000 / m_metrics.clientWidth));
    } else {
      column->widthWord = static_cast<uint32_t>(width);
    }
    column->width = width;
  }
  Relayout();
  return column->width;
}

int32_t CGrid::SetSortKeyKind(uint32_t kind) {
  for (void* c : m_columns) {
    auto* column = static_cast<GridColumn*>(c);
    column->flags = (column->flags & ~kGridColSortKeyMask) | (kind & kGridColSortKeyMask);
  }
  return 0;
}

int32_t CGrid::ClearSortMarks() {
  for (void* c : m_columns) static_cast<GridColumn*>(c)->flags &= ~kGridColSortMarks;
  Repaint(-1);
  return 0;
}

int32_t CGrid::GetSortColumn() const noexcept {
  for (int32_t i = 0, n = GetColumnCount(); i < n; ++i) {
    if (ColumnAt(i)->flags & kGridColSortMarks) return i;
  }
  return -1;
}

int32_t CGrid::Resort(int32_t number) {
  GridColumn* column = ColumnAt(number);
  if (!column) return -1;
  // Sorts again in the direction the column is marked with; a column without a downward mark is
  // sorted upwards.
  Sort(number, (column->flags & kGridColSortedDown) ? -1 : 1);
  return number;
}

// ---------------------------------------------------------------------------
// Rows

void CGrid::InsertRowRecord(GridRow* row, int32_t index) {
  // The index is a visible one. The row must not be in either list yet, and the grid takes it
  // over. Both lists are changed together, because a row that is only in the visible list would be
  // lost at the next filtering.
  const int32_t count = GetRowCount();
  if (index < 0 || index > count) index = count;
  // The master list takes the row before the one it precedes on screen.
  if (index == count) {
    m_master.Add(row);
    m_visible.Add(row);
  } else {
    m_master.InsertAt(m_master.Find(GetRowRecord(index)), row);
    m_visible.InsertAt(index, row);
  }
  // The current and anchor rows stay on the same records: with row 4 current, an insert at 2 makes
  // it row 5. At -1 neither moves, as the index is 0 or more here.
  if (m_curRow >= index) ++m_curRow;
  if (m_anchorRow >= index) ++m_anchorRow;
}

// One source of texts is used, in this order of precedence: the list ending in a null pointer, the
// single text, no texts, then texts supplied by the callback. A new row is put in the visible list
// without being tested against the filters.
int32_t CGrid::AddRow(const GridRowDesc* desc) {
  if (!desc) return -1;
  const uint32_t mask = desc->mask;
  GridRow* row = NewRow();
  if (mask & kGridRowDescTexts) {
    int32_t count = 0;
    if (desc->texts) {
      while (desc->texts[count]) ++count;
    }
    row->texts = BuildTexts(desc->texts, count);
    row->flags = static_cast<uint32_t>(count);
  } else if (mask & kGridRowDescText) {
    row->texts = BuildTexts(&desc->text, 1);
    row->flags = 1;
  } else if (mask & kGridRowDescNoTexts) {
    row->flags = kGridRowNoTexts;
  } else if (mask & kGridRowDescCallback) {
    row->flags = kGridRowCallback | kGridRowNoTexts;
  }
  if (mask & kGridRowDescCheck) row->flags |= ClampCheck(desc->check) << kGridRowCheckShift;
  if (mask & kGridRowDescData) row->data = desc->data;
  int32_t index = (mask & kGridRowDescIndex) ? desc->index : -1;
  if (index < 0 || index > GetRowCount()) index = GetRowCount();
  InsertRowRecord(row, index);
  Repaint(index);
  return index;
}

int32_t CGrid::AddRowTexts(const char* const* texts, int32_t count, uintptr_t data, int32_t index) {
  GridRow* row = NewRow();
  // The count is kept in a limited number of flag bits, so it is cut to the largest value they
  // hold; a larger one would spill into the other flags.
  count = std::clamp(count, 0, static_cast<int32_t>(kGridRowTextCountMask));
  row->texts = BuildTexts(texts, count);
  row->flags = static_cast<uint32_t>(count);
  row->data = data;
  if (index < 0 || index > GetRowCount()) index = GetRowCount();
  InsertRowRecord(row, index);
  Repaint(index);
  return index;
}

int32_t CGrid::AddComboItem(uintptr_t data, const char* text) {
  GridRowDesc desc;
  desc.mask = kGridRowDescText | kGridRowDescData;
  desc.text = text;
  desc.data = data;
  return AddRow(&desc);
}

// Replaces all rows without reporting the old ones. The new rows hold just a data word, and
// GetCellText asks the callback for their texts when needed. Appending to both lists directly is
// enough here, since they start empty and no current row needs shifting.
int32_t CGrid::SetCallbackRows(const uintptr_t* data, int32_t count) {
  ClearRows(false);
  m_master.Reserve(count);
  m_visible.Reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    GridRow* row = NewRow();
    row->flags = kGridRowCallback | kGridRowNoTexts;
    row->data = data[i];
    m_master.Add(row);
    m_visible.Add(row);
  }
  Repaint(-1);
  return 0;
}

int32_t CGrid::InsertPlaceholder(int32_t index, bool callbackRow) {
  GridRow* row = NewRow();
  // ApplyFilter keeps a placeholder in sight whatever the filters say, and GetAllData and
  // GetChecked leave it out when it is the last row.
  row->flags = kGridRowPlaceholder | kGridRowNoTexts | (callbackRow ? kGridRowCallback : 0);
  if (index < 0 || index > GetRowCount()) index = GetRowCount();
  InsertRowRecord(row, index);
  Repaint(index);
  return index;
}

// Must run after the row has left the visible list, as it relies on the new count. Removing row 3
// turns a current row 5 into 4. Removing the current row itself leaves its successor current, or
// the new last row, or -1 in an empty grid.
void CGrid::AfterRowRemoved(int32_t index) {
  const int32_t count = GetRowCount();
  for (int32_t* row : {&m_curRow, &m_anchorRow}) {
    if (*row > index) --*row;
    else if (*row == index) *row = std::min(index, count - 1);
  }
  if (m_firstRow > index) --m_firstRow;
  m_firstRow = std::clamp(m_firstRow, 0, std::max(0, count - 1));
}

// Returns the index the row had, or -1 when it was not removed. With notify set, the owner can
// refuse or do the removal itself; without it the row goes silently.
int32_t CGrid::RemoveAt(int32_t index, bool notify) {
  GridRow* row = GetRowRecord(index);
  if (!row) return -1;
  if (notify) {
    if (m_editRow == row && m_editor) EndEdit(kGridEndCancel, true);
    // A row with data must be allowed to go; the owner then hears of it
    // while the record still holds its data, and may remove it itself.
    if (row->data != 0 && !NotifyCell(GN_MAYDELETEROW, index, row, ColumnAtPosition(m_curCol))) return -1;
    // The callback may have moved or removed rows while answering, so the old index can no longer
    // be relied on.
    index = GetRowIndex(row);
    if (index < 0) return -1;
    const int32_t before = GetRowCount();
    NotifyCell(GN_ROWDELETED, index, row, ColumnAtPosition(m_curCol), static_cast<intptr_t>(row->data));
    // A changed row count is taken to mean that the owner removed the row itself; removing by the
    // old record would then touch one already freed.
    if (GetRowCount() != before) {
      Repaint(-1);
      return index;
    }
    // The callback may have reordered the rows: find the record again.
    index = GetRowIndex(row);
    if (index < 0) return -1;
  }
  m_visible.RemoveAt(index);
  m_master.Remove(row);
  // The selection count covers visible rows, and the row has just left them. This must be read
  // before FreeRow clears the flags.
  if (row->IsSelected()) --m_selCount;
  AfterRowRemoved(index);
  FreeRow(row);
  Repaint(-1);
  return index;
}

int32_t CGrid::DeleteRow(int32_t index, uintptr_t data) {
  // A non-zero data word overrides the index, and the first visible row with that word is taken.
  // Rows hidden by a filter are not found this way.
  if (data != 0) index = FindRowByData(nullptr, data);
  return RemoveAt(index, false);
}

int32_t CGrid::DeleteRows(const uintptr_t* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) DeleteRow(-1, data[i]);
  return 0;
}

int32_t CGrid::RemoveRow(int32_t index, uintptr_t data) {
  if (data != 0) index = FindRowByData(nullptr, data);
  return RemoveAt(index, true);
}

int32_t CGrid::DeleteAllRows(bool clearHistory) {
  // The rows are reported one by one only where the style asks for it. History entries survive
  // unless the caller has them cleared, but they no longer point at a row.
  ClearRows((m_style & kGridStyleNotifyEachDeleted) != 0);
  if (clearHistory) ClearHistory();
  if (m_style & kGridStyleWholeRow) m_layoutPending = true;
  return 0;
}

void CGrid::ClearRows(bool notifyEach) {
  if (notifyEach) {
    // Each row is reported while it still exists; a copy of the list keeps
    // the walk safe from a callback that changes the grid.
    PtrArray rows;
    rows.Copy(m_master);
    for (void* item : rows) {
      auto* row = static_cast<GridRow*>(item);
      // A row the callback has removed since the copy was made is passed over, because its record
      // may already be free.
      if (m_master.Find(row) < 0) continue;
      NotifyCell(GN_ROWDELETED, GetRowIndex(row), row, nullptr);
    }
  }
  for (auto& entry : m_history) entry->row = nullptr;
  m_editRow = nullptr;
  // Only rows in the master list own their texts. A free record uses that pointer as a link to
  // another record, so walking the blocks instead would delete record addresses.
  for (void* item : m_master) delete[] static_cast<GridRow*>(item)->texts;
  m_master.RemoveAll();
  m_visible.RemoveAll();
  // The free list points into the blocks, so it must be emptied together with them, or NewRow
  // would hand out released memory.
  m_rowChunks.clear();
  m_freeRows = nullptr;
  m_chunkUsed = 0;
  m_curRow = m_anchorRow = -1;
  m_selCount = 0;
  m_firstRow = 0;
  m_newRowData = 0;
  Repaint(-1);
}

// Replaces one text and leaves the others as they are. Pointers obtained earlier from the row's
// Text may be dead afterwards. False means that there is no such column and nothing was changed.
bool CGrid::SetCellText(GridRow& row, int32_t column, const char* packed) {
  // Text n belongs to column number n: anything beyond the columns would
  // only pad the row with texts nobody shows.
  if (column < 0 || column >= GetColumnCount()) return false;
  if (!packed) packed = kEmptyText;
  const int32_t size = PackedTextSize(packed);
  const int32_t count = row.TextCount();
  if (column < count) {
    char* at = const_cast<char*>(row.Text(column));
    const int32_t oldSize = PackedTextSize(at);
    const int32_t total = row.TextBytes();
    const int32_t offset = static_cast<int32_t>(at - row.texts);
    const int32_t tail = total - offset - oldSize;
    // A text that is no longer than the old one is written in place, and the tail closes the gap.
    // The new text must lie outside the row's own block, as overlapping bytes would break the
    // copy; a text taken from the same row goes to a new block.
    if (size <= oldSize && (packed < row.texts || packed >= row.texts + total)) {
      std::memcpy(at, packed, static_cast<size_t>(size));
      std::memmove(at + size, at + oldSize, static_cast<size_t>(tail));
    } else {
      char* block = new char[static_cast<size_t>(total - oldSize + size)];
      std::memcpy(block, row.texts, static_cast<size_t>(offset));
      std::memcpy(block + offset, packed, static_cast<size_t>(size));
      std::memcpy(block + offset + size, at + oldSize, static_cast<size_t>(tail));
      // The old block is released only after the copying, since the new text may itself lie inside
      // it.
      delete[] row.texts;
      row.texts = block;
    }
  } else {
    const int32_t total = row.TextBytes();
    // The columns between the stored texts and the new one get empty texts, one zero byte each. A
    // row with 1 text that is given text 3 gets 2 padding bytes, and its count becomes 4.
    const int32_t pad = column - count;
    char* block = new char[static_cast<size_t>(total + pad + size)];
    if (total) std::memcpy(block, row.texts, static_cast<size_t>(total));
    std::memset(block + total, 0, static_cast<size_t>(pad));
    std::memcpy(block + total + pad, packed, static_cast<size_t>(size));
    delete[] row.texts;
    row.texts = block;
    row.flags = (row.flags & ~kGridRowTextCountMask) | static_cast<uint32_t>(column + 1);
  }
  row.flags &= ~kGridRowNoTexts;
  return true;
}

int32_t CGrid::SetRow(const GridRowDesc* desc) {
  if (!desc) return 0;
  GridRow* row = GetRowRecord(desc->index);
  if (!row) return 0;
  const uint32_t mask = desc->mask;
  const int32_t column = (mask & kGridRowDescColumn) ? desc->column : 0;
  const bool oneText = (mask & (kGridRowDescText | kGridRowDescCheckText)) != 0;
  // A bad column is refused before anything is written, so the row is not left with new data or a
  // new check state but the old text.
  if (oneText && (mask & (kGridRowDescColumn | kGridRowDescCheckText)) &&
      (column < 0 || column >= GetColumnCount()))
    return 0;
  if (mask & kGridRowDescData) row->data = desc->data;
  if (mask & kGridRowDescCheck)
    row->flags = (row->flags & ~kGridRowCheckMask) | (ClampCheck(desc->check) << kGridRowCheckShift);
  if (mask & kGridRowDescTexts) {
    int32_t count = 0;
    if (desc->texts) {
      while (desc->texts[count]) ++count;
    }
    delete[] row->texts;
    row->texts = BuildTexts(desc->texts, count);
    row->flags = (row->flags & ~(kGridRowTextCountMask | kGridRowNoTexts)) | static_cast<uint32_t>(count);
  } else if (mask & kGridRowDescText) {
    TextBuffer packed;
    SetPackedUtf8(packed, desc->text);
    // With a column given, only that text changes. Without one the text becomes the row's only
    // text and the others are dropped.
    if (mask & kGridRowDescColumn) {
      SetCellText(*row, column, GetPacked(packed));
    } else {
      delete[] row->texts;
      row->texts = BuildTexts(&desc->text, 1);
      row->flags = (row->flags & ~(kGridRowTextCountMask | kGridRowNoTexts)) | 1u;
    }
  } else if (mask & kGridRowDescCheckText) {
    SetCellText(*row, column, desc->text ? "1" : "0");
  }
  Repaint(desc->index);
  return 1;
}

// Null means no such row, a negative column, or a row marked as having no texts. Otherwise the
// pointer leads into the row's block or into scratch, so it lasts no longer than the next change
// to either.
const char* CGrid::GetCellText(int32_t index, int32_t column, TextBuffer& scratch) {
  GridRow* row = GetRowRecord(index);
  GridColumn* col = ColumnAt(column);
  if (!row || column < 0) return nullptr;
  const char* stored;
  // A callback row also carries the no-texts flag, so it must be tested first or its texts would
  // never be asked for.
  if (row->IsCallback()) {
    GridCellContext cell;
    cell.grid = this;
    cell.row = row;
    cell.rowIndex = index;
    cell.column = col;
    cell.columnNumber = column;
    m_callback->GetCellData(kGridCellDataText, cell);
    scratch.TakeOver(cell.text);
    stored = GetPacked(scratch);
  } else if (row->flags & kGridRowNoTexts) {
    return nullptr;
  } else {
    stored = row->Text(column);
  }
  if (col && col->transform) {
    // The transform writes to a separate buffer because the stored text may lie in scratch;
    // writing there directly would destroy its input.
    TextBuffer shown;
    col->transform(stored, shown);
    scratch.TakeOver(shown);
    return GetPacked(scratch);
  }
  return stored;
}

int32_t CGrid::GetRow(GridCellQuery* query) {
  if (!query) return 0;
  GridRow* row = GetRowRecord(query->row);
  if (!row) return 0;
  query->data = row->data;
  query->check = row->Check();
  // Without a column in the query, column 0 is read. Data and check state are filled in whatever
  // the mask says.
  const int32_t column = (query->mask & kGridQueryColumn) ? query->column : 0;
  if (query->mask & (kGridQueryLength | kGridQueryText)) {
    // The text handed back in the query may point into this buffer, so it is kept beyond the call.
    // It is overwritten by a later query on the same thread; callers who keep the text must copy
    // it.
    static thread_local TextBuffer scratch;
    const char* text = GetCellText(query->row, column, scratch);
    if (!text) text = kEmptyText;
    TextBuffer utf8;
    utf8.ResetWithCapacity(PackedTextUtf8Size(text) + 1);
    const char* bytes = PackedTextToUtf8(utf8.GetChars(), text);
    const auto length = static_cast<int32_t>(std::strlen(bytes));
    if (query->mask & kGridQueryLength) query->length = length;
    // The whole bit pattern must be present for a copy, so a query that sets only part of it is
    // not taken for one.
    if ((query->mask & kGridQueryCopy) == kGridQueryCopy) {
      if (query->buffer && query->bufferSize > 0) {
        // Cut on a character boundary so the copy stays valid UTF-8.
        int32_t n = std::min(length, query->bufferSize - 1);
        while (n > 0 && n < length && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80) --n;
        // With the 3 bytes of "aé" and a buffer of 3, n starts at 2, which would split the é. Byte
        // 2 is a continuation byte, so n drops to 1 and just "a" is copied. The reported length
        // remains the full 3.
        std::memcpy(query->buffer, bytes, static_cast<size_t>(n));
        query->buffer[n] = 0;
      }
    } else if (query->mask & kGridQueryText) {
      query->text = text;
    }
  }
  return 1;
}

int32_t CGrid::FindRowByText(int32_t start, GridFindText* find) {
  if (!find) return -1;
  TextBuffer scratch;
  std::u16string wide;
  // The search begins after start, so the last result can be passed to find the next match, and -1
  // begins at the first row.
  for (int32_t i = std::max(start + 1, 0), n = GetRowCount(); i < n; ++i) {
    const char* text = GetCellText(i, find->column, scratch);
    wide.clear();
    AppendPackedToWide(wide, text);
    if (CompareTextW(wide.c_str(), find->text ? find->text : u"") == 0) {
      find->data = GetRowData(i);
      return i;
    }
  }
  return -1;
}

int32_t CGrid::FindRowByDataIn(const PtrArray& list, MatchFunc match, uintptr_t data) const {
  for (int32_t i = 0, n = list.GetCount(); i < n; ++i) {
    uintptr_t word = list.At<GridRow>(i)->data;
    // Without a match function the words are compared for equality; with one, it gets the row's
    // word first and the wanted one second.
    if (match ? match(word, data) : word == data) return i;
  }
  return -1;
}

int32_t CGrid::FindRowByData(MatchFunc match, uintptr_t data) const { return FindRowByDataIn(m_visible, match, data); }

int32_t CGrid::DeleteSelected() {
  // Where the style allows it, a grid with no selected rows treats the current row as the
  // selection.
  if (m_selCount == 0 && (m_style & kGridStyleMultiSelectCurrent)) {
    RemoveAt(m_curRow, false);
    return 0;
  }
  // Going backwards keeps the indices of the rows still to be checked valid as others are removed.
  for (int32_t i = GetRowCount() - 1; i >= 0; --i) {
    if (GetRowRecord(i)->IsSelected()) RemoveAt(i, false);
  }
  // Selected rows hidden by a filter go too.
  for (int32_t i = m_master.GetCount() - 1; i >= 0; --i) {
    auto* row = m_master.At<GridRow>(i);
    if (row->IsSelected()) {
      m_master.RemoveAt(i);
      FreeRow(row);
    }
  }
  m_selCount = 0;
  return 0;
}

uintptr_t CGrid::GetRowData(int32_t index) const noexcept {
  GridRow* row = GetRowRecord(index);
  return row ? row->data : 0;
}

int32_t CGrid::GetAllData(bool master, std::vector<uintptr_t>& out) const {
  const PtrArray& list = master ? m_master : m_visible;
  int32_t n = list.GetCount();
  // A trailing placeholder is no real entry, so its data word is left out of the result and the
  // count.
  if (n > 0 && list.At<GridRow>(n - 1)->IsPlaceholder()) --n;
  out.clear();
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(list.At<GridRow>(i)->data);
  return n;
}

bool CGrid::RowPassesFilters(const GridRow& row) const {
  // A row must pass every active filter, and the first refusal ends the test.
  for (const GridColumn* column : m_filterChain) {
    if (!column->filter->TestRow(*this, row, *column)) return false;
  }
  return true;
}

int32_t CGrid::ApplyFilter() {
  RebuildFilterChain();
  // Indices lose their meaning once the visible list is rebuilt, so the current and anchor rows
  // are remembered as records and looked up again afterwards.
  GridRow* current = GetRowRecord(m_curRow);
  GridRow* anchor = GetRowRecord(m_anchorRow);
  m_visible.RemoveAll();
  m_visible.Reserve(m_master.GetCount());
  // Counted afresh, since only selected rows in sight are included. A hidden row keeps its
  // selected flag and is counted again when a later filtering shows it.
  m_selCount = 0;
  for (void* item : m_master) {
    auto* row = static_cast<GridRow*>(item);
    row->flags &= ~kGridRowOutOfFilter;
    if (row->IsPlaceholder() || RowPassesFilters(*row)) {
      m_visible.Add(row);
      if (row->IsSelected()) ++m_selCount;
    }
  }
  m_curRow = GetRowIndex(current);
  m_anchorRow = GetRowIndex(anchor);
  m_firstRow = std::clamp(m_firstRow, 0, std::max(0, GetRowCount() - 1));
  ScrollIntoView(m_curRow);
  Repaint(-1);
  return 0;
}

int32_t CGrid::MoveRow(int32_t index, int32_t offset) {
  // The value -999 stands for the current row.
  if (index == -999) index = m_curRow;
  GridRow* row = GetRowRecord(index);
  if (!row) return -1;
  GridRow* current = GetRowRecord(m_curRow);
  int32_t moved = m_visible.MoveItem(index, offset);
  if (moved < 0) return -1;
  // Under an active filter the visible index does not match the master index, so only the order on
  // screen changes, and the next ApplyFilter brings the master order back.
  if (!HasActiveFilter()) m_master.MoveItem(index, moved - index);
  m_curRow = GetRowIndex(current);
  Repaint(-1);
  return moved;
}

int32_t CGrid::MoveCurRow(int32_t offset) {
  if (m_curRow < 0) return -1;
  const int32_t from = m_curRow;
  // The move stops at the ends of the grid: from row 3 of 6, an offset of 5 gives target 5. If
  // that leaves the row where it is, the owner is not asked.
  const int32_t target = std::clamp(from + offset, 0, GetRowCount() - 1);
  if (target == from) return -1;
  // The owner allows the move by answering with the target index. The preset is the present index,
  // so leaving the answer untouched refuses it.
  if (Notify(GN_MAYMOVEROW, 0, target, from) != target) return -1;
  int32_t moved = MoveRow(GetRowIndex(GetRowRecord(from)), target - from);
  if (moved < 0) return -1;
  Notify(GN_ROWMOVED, from);
  return moved;
}

// Reads the master list, so checked rows hidden by a filter are included.
int32_t CGrid::GetChecked(uint32_t state, std::vector<uintptr_t>& out) const {
  state = ClampCheck(state);
  out.clear();
  int32_t n = m_master.GetCount();
  if (n > 0 && m_master.At<GridRow>(n - 1)->IsPlaceholder()) --n;
  for (int32_t i = 0; i < n; ++i) {
    const auto* row = m_master.At<GridRow>(i);
    if (row->Check() == state) out.push_back(row->data);
  }
  return static_cast<int32_t>(out.size());
}

int32_t CGrid::SetChecked(uint32_t state, const uintptr_t* data, int32_t count) {
  state = ClampCheck(state);
  // Putting the words in a set means each row needs one lookup instead of a pass through the whole
  // list. Rows whose word is not listed keep their state, and hidden rows are changed too.
  std::unordered_set<uintptr_t> words(data, data + std::max(count, 0));
  for (void* item : m_master) {
    auto* row = static_cast<GridRow*>(item);
    if (words.count(row->data))
      row->flags = (row->flags & ~kGridRowCheckMask) | (state << kGridRowCheckShift);
  }
  Repaint(-1);
  return 0;
}

int32_t CGrid::RepaintRow(int32_t index) {
  if (index < 0) index = m_curRow >= 0 ? m_curRow : m_firstRow;
  Repaint(index);
  return 0;
}

// ---------------------------------------------------------------------------
// Current cell and selection

int32_t CGrid::SetCurrent(int32_t row, int32_t position) {
  // Out-of-range values are brought to the nearest valid one, and -1 means no row or column; in an
  // empty grid the row always becomes -1.
  row = std::clamp(row, -1, GetRowCount() - 1);
  position = std::clamp(position, -1, GetColumnCount() - 1);
  const bool changed = row != m_curRow || position != m_curCol;
  m_curRow = m_anchorRow = row;
  m_curCol = m_anchorCol = position;
  ScrollIntoView(row);
  if (changed) {
    Repaint(-1);
    Notify(GN_CURCELLCHANGED);
  }
  // The member is returned and not the argument, because the callback may have moved the current
  // row during the notification.
  return m_curRow;
}

int32_t CGrid::SetCurRow(int32_t index) { return SetCurrent(index, m_curCol); }

int32_t CGrid::SelectRowByData(MatchFunc match, uintptr_t data) {
  int32_t index = FindRowByData(match, data);
  if (index < 0) return m_curRow;
  return SetCurRow(index);
}

void CGrid::SelectRow(GridRow& row, bool selected) noexcept {
  // The count changes only when the flag does, so selecting a row twice does not count it twice.
  if (row.IsSelected() == selected) return;
  if (selected) {
    row.flags |= kGridRowSelected;
    ++m_selCount;
  } else {
    row.flags &= ~kGridRowSelected;
    --m_selCount;
  }
}

int32_t CGrid::SelectRows(uint32_t mode, const uintptr_t* data, int32_t count) {
  for (void* item : m_visible) {
    auto* row = static_cast<GridRow*>(item);
    // The low four bits act first on all visible rows: 0 clears, 1 selects, 2 inverts, and other
    // values leave the selection alone. The listed rows are then added to the result.
    switch (mode & 0xF) {
      case 0: SelectRow(*row, false); break;
      case 1: SelectRow(*row, true); break;
      case 2: SelectRow(*row, !row->IsSelected()); break;
      default: break;
    }
  }
  if (data && count > 0) {
    using Predicate = bool (*)(uintptr_t);
    Predicate predicate = nullptr;
    // For more than 5 words the owner may answer with the address of a test function, which is
    // then called for each row. An answer of 0 falls back to a set of the words. Any other answer
    // must be a real function of this type.
    if (count > 5) predicate = reinterpret_cast<Predicate>(Notify(GN_SELECTBYLIST, reinterpret_cast<intptr_t>(data), count));
    std::unordered_set<uintptr_t> words;
    if (!predicate) words.insert(data, data + count);
    for (void* item : m_visible) {
      auto* row = static_cast<GridRow*>(item);
      if (predicate ? predicate(row->data) : words.count(row->data) != 0) SelectRow(*row, true);
    }
  }
  for (int32_t i = 0, n = GetRowCount(); i < n; ++i) {
    if (GetRowRecord(i)->IsSelected()) {
      // The first selected row becomes current. This does not go through SetCurrent, so the owner
      // is told only when the mode has bit 0x80.
      m_curRow = m_anchorRow = i;
      ScrollIntoView(i);
      break;
    }
  }
  Repaint(-1);
  if (mode & 0x80) Notify(GN_CURCELLCHANGED);
  return 0;
}

int32_t CGrid::SetCurByDataAndId(int32_t columnId, uintptr_t data) {
  int32_t position = m_curCol;
  // A negative id selects no column, 0 keeps the current one, and an unknown id keeps it too.
  if (columnId < 0) position = -1;
  else if (columnId > 0) {
    int32_t number = ColumnNumberById(columnId);
    if (number >= 0) position = PositionOf(ColumnAt(number));
  }
  int32_t index = FindRowByData(nullptr, data);
  if (index < 0) return m_curRow;
  return SetCurrent(index, position);
}

uintptr_t CGrid::SetCurCell(int32_t index, int32_t columnId) {
  int32_t position = m_curCol;
  // Unlike in SetCurByDataAndId, an id of 0 is looked up here like the others, and a negative one
  // keeps the current column.
  if (columnId >= 0) {
    int32_t number = ColumnNumberById(columnId);
    if (number >= 0) position = PositionOf(ColumnAt(number));
  }
  if (GetRowCount() > 0) SetCurrent(std::clamp(index, 0, GetRowCount() - 1), position);
  return GetCurData();
}

int32_t CGrid::SetCurByData(int32_t columnId, uintptr_t data) {
  int32_t index = FindRowByData(nullptr, data);
  if (index < 0) return m_curRow;
  return SetCurByIndex(columnId, index);
}

int32_t CGrid::SetCurByIndex(int32_t columnId, int32_t index) {
  int32_t position = m_curCol;
  int32_t number = ColumnNumberById(columnId);
  if (number >= 0) position = PositionOf(ColumnAt(number));
  return SetCurrent(index, position);
}

// Only visible rows are reported. A null output gives just the count.
int32_t CGrid::GetSelected(std::vector<uintptr_t>* out) const {
  int32_t count = 0;
  if (out) out->clear();
  for (void* item : m_visible) {
    auto* row = static_cast<GridRow*>(item);
    if (!row->IsSelected()) continue;
    ++count;
    if (out) out->push_back(row->data);
  }
  return count;
}

bool CGrid::HasSelection() const noexcept {
  // With the counted style, rows must be marked as selected; otherwise having a current row is
  // enough.
  if (m_style & kGridStyleMultiSelectCounted) return m_selCount > 0;
  return m_curRow >= 0;
}

// ---------------------------------------------------------------------------
// Edit history

void CGrid::PushUndo(GridRow& row, int32_t column, const char* before) {
  if (m_style & kGridStyleNoHistory) return;
  // Steps that were undone lie beyond the undo position. A new edit drops them, since redoing them
  // after it would no longer fit the contents.
  m_history.resize(static_cast<size_t>(m_undoPos));
  GridUndoEntry& entry = *m_history.emplace_back(std::make_unique<GridUndoEntry>());
  SetPacked(entry.before, before ? before : kEmptyText);
  entry.data = row.data;
  entry.row = &row;
  entry.column = column;
  entry.group = m_undoGroup;
  m_undoPos = static_cast<int32_t>(m_history.size());
}

void CGrid::BeginUndoGroup() noexcept {
  // Groups nest: only the outermost call takes a new number, and edits made inside inner groups
  // share it. EndUndoGroup returns to 0, meaning no group, when the outermost one closes, so each
  // begin needs its end.
  if (m_undoGroupDepth++ == 0) m_undoGroup = ++m_lastUndoGroup;
}

void CGrid::EndUndoGroup() noexcept {
  if (m_undoGroupDepth > 0 && --m_undoGroupDepth == 0) m_undoGroup = 0;
}

int32_t CGrid::Undo() { return StepHistory(true); }

int32_t CGrid::Redo() { return StepHistory(false); }

void CGrid::ClearHistory() noexcept {
  m_history.clear();
  m_undoPos = 0;
}

// ---------------------------------------------------------------------------
// Type-ahead

int32_t CGrid::TypeAheadSearch(std::u16string_view typed) {
  // Repeating one letter steps through the rows that begin with it, while mixed letters look for
  // the longest shared beginning. Both ignore case and leading tabs, and go round from the last
  // row to the first.
  const int32_t count = GetRowCount();
  if (typed.empty() || count == 0) return m_curRow;
  const GridColumn* column = ColumnAtPosition(m_curCol);
  const int32_t number = column ? column->number : 0;
  const std::u16string wanted = LowerCase(typed);
  // A single typed letter counts as repeated as well, so it moves on to the next match instead of
  // staying on the current row.
  const bool repeated = std::all_of(wanted.begin(), wanted.end(), [&](char16_t c) { return c == wanted[0]; });
  TextBuffer scratch;
  std::u16string text;
  auto cellAt = [&](int32_t row) -> const std::u16string& {
    text.clear();
    AppendPackedToWide(text, GetCellText(row, number, scratch));
    size_t tabs = text.find_first_not_of(u'\t');
    text.erase(0, tabs == std::u16string::npos ? text.size() : tabs);
    text = LowerCase(text);
    return text;
  };
  const int32_t start = std::max(m_curRow, 0);
  int32_t found = -1;
  if (repeated) {
    for (int32_t step = 1; step <= count && found < 0; ++step) {
      // Adding count keeps the sum from going negative. With no current row, step 1 gives (-1 + 1
      // + count) % count = 0, the first row. The last step comes back to the current row.
      const int32_t row = (m_curRow + step + count) % count;
      const std::u16string& cell = cellAt(row);
      if (!cell.empty() && cell[0] == wanted[0]) found = row;
    }
  } else {
    size_t best = 0;
    // Starting at the current row lets it keep its place while further letters still fit it. From
    // "Adam", typing "an" shares 1 letter there and 2 with "Anna", which ends the search.
    for (int32_t step = 0; step < count; ++step) {
      const int32_t row = (start + step) % count;
      const std::u16string& cell = cellAt(row);
      size_t shared = 0;
      while (shared < cell.size() && shared < wanted.size() && cell[shared] == wanted[shared]) ++shared;
      // Only a longer match replaces the best one, so among equal matches the first after the
      // start wins. If nothing shares even one letter, the current row stays.
      if (shared > best) {
        best = shared;
        found = row;
        if (shared == wanted.size()) break;
      }
    }
  }
  if (found >= 0 && found != m_curRow) SetCurRow(found);
  return m_curRow;
}

// ---------------------------------------------------------------------------
// Copying as text

int32_t CGrid::CopyTableText(TextBuffer& out) {
  std::u16string text;
  // Takes in all visible rows and all columns; the result is appended to what the buffer already
  // holds.
  CopyRange(0, GetRowCount() - 1, 0, GetColumnCount() - 1, true, text);
  AppendWideText(out, text.c_str());
  return 0;
}
