// Editing cells in place, and everything that changes cells the way typing
// does: programmatic cell texts, the edit history, pasting, erasing a
// column, find and replace. Every change of a cell ends in EndEdit, so the
// owner sees, and may refuse, each one.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/grid/Grid.h"
#include "controls/grid/GridEditor.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

std::u16string WideOf(const char* packed) {
  std::u16string out;
  if (packed) AppendPackedToWide(out, packed);
  return out;
}

std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  if (!out.empty()) UpperCaseW(out.data(), static_cast<int32_t>(out.size()) + 1, out.c_str());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The editor base

CGridCellEditor::CGridCellEditor(CGrid& grid, int32_t rowIndex, int32_t columnNumber, uint32_t kind)
    : m_grid(grid), m_rowIndex(rowIndex), m_columnNumber(columnNumber), m_kind(kind) {
  if (kind == kGridCellList || kind == kGridCellListFilled || kind == kGridCellCheck) m_leftInset = 0;
}

CGridCellEditor::~CGridCellEditor() = default;

void CGridCellEditor::SetText(std::u16string_view text) {
  m_text.assign(text);
  const auto n = static_cast<int32_t>(m_text.size());
  m_selFrom = std::min(m_selFrom, n);
  m_selTo = std::min(m_selTo, n);
}

void CGridCellEditor::SetSelection(int32_t from, int32_t to) {
  const auto n = static_cast<int32_t>(GetText().size());
  if (from < 0 || from > n) from = n;
  if (to < 0 || to > n) to = n;
  m_selFrom = from;
  m_selTo = to;
}

void CGridCellEditor::GetSelection(int32_t& from, int32_t& to) const {
  from = m_selFrom;
  to = m_selTo;
}

void CGridCellEditor::TypeChar(char16_t c) {
  std::u16string text = GetText();
  int32_t from = 0, to = 0;
  GetSelection(from, to);
  const auto n = static_cast<int32_t>(text.size());
  from = std::clamp(std::min(from, to), 0, n);
  to = std::clamp(std::max(from, to), from, n);
  text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), 1, c);
  SetText(text);
  SetSelection(from + 1, from + 1);
}

CGridCellEditor* GridHeadlessEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  const GridColumn* column = grid.ColumnAt(columnNumber);
  return new CGridCellEditor(grid, rowIndex, columnNumber, column ? column->Kind() : kGridCellEdit);
}

// ---------------------------------------------------------------------------
// Opening and closing the editor

bool CGrid::IsCellEditable(int32_t rowIndex, GridColumn* column) {
  GridRow* row = GetRowRecord(rowIndex);
  if (!row || !column || column->IsHidden() || !column->editor) return false;
  GridCellContext cell;
  cell.grid = this;
  cell.row = row;
  cell.rowIndex = rowIndex;
  cell.column = column;
  cell.columnNumber = column->number;
  m_callback->GetCellData(kGridCellDataPrepare, cell);
  return !cell.readOnly;
}

int32_t CGrid::BeginEdit(const GridEditRequest& request, GridEditorFactory factory) {
  if (m_editor) return 0;
  int32_t rowIndex = m_curRow;
  if (request.mask & kGridEditRow) rowIndex = request.row;
  else if ((request.mask & kGridEditNewRow) && m_newRowData) rowIndex = FindRowByData(nullptr, m_newRowData);
  GridColumn* column = (request.mask & kGridEditColumn) ? ColumnAt(ColumnNumberById(request.columnId))
                                                        : ColumnAtPosition(m_curCol);
  if (!column) return 0;
  if (!factory) {
    if (!IsCellEditable(rowIndex, column)) return 0;
    factory = column->editor;
  } else if (!GetRowRecord(rowIndex)) {
    return 0;
  }
  GridRow* row = GetRowRecord(rowIndex);
  if (row->IsPlaceholder()) {
    // The owner makes the row that the placeholder stands for.
    const auto data = static_cast<uintptr_t>(NotifyCell(GN_CREATENEWROW, rowIndex, row, column));
    if (data == 0) return 0;
    GridRow* made = nullptr;
    const int32_t found = FindRowByData(nullptr, data);
    if (found >= 0) {
      made = GetRowRecord(found);
    } else {
      for (void* item : m_master)
        if (static_cast<GridRow*>(item)->data == data) made = static_cast<GridRow*>(item);
      if (!made) return 0;
      const int32_t at = std::clamp(GetRowIndex(row), 0, GetRowCount());
      m_visible.InsertAt(at, made);
    }
    made->flags &= ~kGridRowPlaceholder;
    m_newRowData = data;
    row = made;
    rowIndex = GetRowIndex(made);
    if (rowIndex < 0) return 0;
  }
  const int32_t position = PositionOf(column);
  const bool shown = onGoToCell ? onGoToCell(rowIndex, position) : (SetCurrent(rowIndex, position), true);
  if (!shown) return 0;
  rowIndex = GetRowIndex(row);
  if (rowIndex < 0) return 0;

  TextBuffer scratch;
  const std::u16string cellText = WideOf(GetCellText(rowIndex, column->number, scratch));
  std::u16string start = cellText;
  int32_t caret = -1;  // the end
  bool clear = false;
  char16_t postKey = 0;
  if (request.mask & kGridEditText) {
    start.clear();
    if (request.text) AppendUtf8ToWide(start, request.text);
  }
  if (request.mask & kGridEditKey) {
    switch (request.key) {
      case 0: break;
      case kGridKeyBackspace:
      case kGridKeyDelete: clear = true; break;
      case kGridKeyEnd:
      case kGridKeyF2: break;
      case kGridKeyHome: caret = 0; break;
      default:
        if (request.key < 0x10000 && column->Kind() != kGridCellCheck) {
          start.assign(1, static_cast<char16_t>(request.key));
          postKey = static_cast<char16_t>(request.key);
        }
        break;
    }
  }
  std::unique_ptr<CGridCellEditor> editor(factory(*this, rowIndex, column->number));
  if (!editor) return 0;
  editor->SetInitialText(cellText);
  editor->SetText(start);
  if (clear) editor->SetText(u"");
  const int32_t length = static_cast<int32_t>(editor->GetText().size());
  const int32_t at = caret < 0 ? length : std::min(caret, length);
  m_editor = std::move(editor);
  m_editRow = row;
  m_editUndoPushed = false;
  if (!m_replaying && !(m_style & kGridStyleNoHistory)) {
    TextBuffer before;
    SetPackedFromWide(before, cellText.c_str());
    PushUndo(*row, column->number, GetPacked(before));
    m_editUndoPushed = true;
  }
  if (postKey) m_editor->PostKey(postKey);

  GridNotify created = MakeNotify(GN_EDITORCREATED, rowIndex, row, column);
  created.editor = m_editor.get();
  created.editorWindow = m_editor->Window();
  created.result = kGridEditShow;
  const intptr_t result = Deliver(created);
  if (!m_editor) return 0;  // the owner ended the edit meanwhile
  if (column->Kind() == kGridCellEditSuggest) {
    std::vector<std::u16string>& list = m_editor->Suggestions();
    GridNotify ask = MakeNotify(GN_SUGGESTIONS, rowIndex, row, column);
    ask.editor = m_editor.get();
    ask.argA = reinterpret_cast<intptr_t>(&list);
    if (Deliver(ask) == 0 && m_editor && list.empty()) {
      for (int32_t i = 0; i < GetRowCount(); ++i) {
        std::u16string text = WideOf(GetCellText(i, column->number, scratch));
        if (!text.empty()) list.push_back(std::move(text));
      }
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    if (!m_editor) return 0;
  }
  if (column->Kind() == kGridCellListFilled || column->Kind() == kGridCellComboFilled) m_editor->FillList();
  if (m_editor->IsDropDown()) m_editor->DropDown();
  if (result & kGridEditShow) {
    m_editor->Enable(true);
    m_editor->Show(true);
    // The focus first: a text control may select all of its text as it
    // takes the focus, which would override the caret.
    m_editor->Focus();
    m_editor->SetSelection(clear ? 0 : at, clear ? 0 : at);
  }
  if (result & (kGridEditShow | kGridEditKeep)) return 1;
  // Not wanted: closed at once, and the history forgets it.
  if (m_editUndoPushed && m_undoPos > 0 && m_undoPos == static_cast<int32_t>(m_history.size())) {
    m_history.pop_back();
    m_undoPos = static_cast<int32_t>(m_history.size());
  }
  m_editUndoPushed = false;
  DropEditor(false);
  return 0;
}

void CGrid::DropEditor(bool focusGrid) {
  if (!m_editor) return;
  m_editor->Show(false);
  m_editor->Enable(false);
  // The former previous editor goes now; this one stays until the next
  // closes, since the toolkit may still be inside one of its handlers.
  m_previousEditor = std::move(m_editor);
  m_editRow = nullptr;
  if (focusGrid && onFocusGrid) onFocusGrid();
}

int32_t CGrid::EndEdit(int32_t code, bool focusGrid) {
  if (!m_editor) return 1;
  if (m_ending) return 0;
  m_ending = true;
  CGridCellEditor& editor = *m_editor;
  GridRow* row = m_editRow;
  GridColumn* column = ColumnAt(editor.ColumnNumber());
  if (code != kGridEndCommit) {
    code = kGridEndCancel;
    editor.RestoreText();
    Notify(GN_EDITCANCELLED);
  } else if (editor.IsUnchanged()) {
    code = kGridEndCancel;
  }
  const int32_t rowIndex = GetRowIndex(row);
  GridNotify end = MakeNotify(code, rowIndex, row, column);
  end.editor = m_editor.get();
  end.editorWindow = editor.Window();
  intptr_t result = Deliver(end);
  if (code == kGridEndCancel || m_disabledLook) result = 0;
  if (result < 0 && m_editor) {
    // Refused: the editor keeps its text and the focus.
    m_editor->Focus();
    m_ending = false;
    return 0;
  }
  bool stored = false;
  // The owner may have removed the row meanwhile: write only into a row
  // the grid still holds.
  if (m_editor && row && m_master.Find(row) >= 0 && column && (result & (kGridEditStoreText | kGridEditRowChanged))) {
    if (!RowPassesFilters(*row)) row->flags |= kGridRowOutOfFilter;
    if (result & kGridEditStoreText) {
      TextBuffer packed;
      SetPackedFromWide(packed, m_editor->GetText().c_str());
      SetCellText(*row, column->number, GetPacked(packed));
      stored = true;
    }
  }
  if (!stored && m_editUndoPushed && m_undoPos > 0 && m_undoPos == static_cast<int32_t>(m_history.size())) {
    // Nothing changed: an undo step that does nothing would only confuse.
    m_history.pop_back();
    m_undoPos = static_cast<int32_t>(m_history.size());
  }
  m_editUndoPushed = false;
  DropEditor(focusGrid);
  if (row && m_master.Find(row) >= 0) Repaint(GetRowIndex(row));
  m_ending = false;
  return 1;
}

bool CGrid::OnEditorCommand(const CGridCellEditor* editor, int32_t command, intptr_t checked) {
  if (!editor || (editor != m_editor.get() && editor != m_previousEditor.get())) return false;
  const uint32_t kind = editor->Kind();
  if (kind == kGridCellCheck && (command == kGridEditorClicked || command == kGridEditorDoubleClicked)) {
    Notify(GN_CHECKCLICKED, checked);
    return true;
  }
  if (editor->IsDropDown()) {
    if (command == kGridEditorSelChange) Notify(GN_DROPDOWNSELCHANGE);
    else if (command == kGridEditorCloseUp) Notify(GN_DROPDOWNCLOSED);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Programmatic cell changes

int32_t CGrid::SetCellText(int32_t rowIndex, int32_t position, std::u16string_view text) {
  GridColumn* column = ColumnAtPosition(position);
  GridRow* row = GetRowRecord(rowIndex);
  if (m_editor && !EndEdit(kGridEndCommit, false)) return 0;
  rowIndex = GetRowIndex(row);
  if (!IsCellEditable(rowIndex, column)) return 1;
  GridEditRequest request;
  request.mask = kGridEditRow | kGridEditColumn | kGridEditCellText;
  request.row = rowIndex;
  request.columnId = column->id;
  // Columns share ids at times: the column by id must be this one.
  if (ColumnAt(ColumnNumberById(column->id)) != column) {
    request.mask &= ~kGridEditColumn;
    if (!onGoToCell) SetCurrent(rowIndex, position);
    else if (!onGoToCell(rowIndex, position)) return 0;
  }
  if (!BeginEdit(request) || !m_editor) return 0;
  m_editor->SetText(text);
  Repaint(rowIndex);
  const int32_t result = EndEdit(kGridEndCommit, true);
  if (!result) {
    // A programmatic change that the owner refuses leaves the cell as it
    // was: no editor stays open with a text nobody typed.
    EndEdit(kGridEndCancel, true);
  }
  return result;
}

// ---------------------------------------------------------------------------
// The edit history

GridRow* CGrid::HistoryRow(const GridUndoEntry& entry) const {
  // Among the visible rows: the record with the same data, else the first
  // row with that data, else the record.
  GridRow* byData = nullptr;
  bool recordShown = false;
  for (void* item : m_visible) {
    auto* row = static_cast<GridRow*>(item);
    if (row == entry.row) {
      if (row->data == entry.data) return row;
      recordShown = true;
    }
    if (!byData && entry.data != 0 && row->data == entry.data) byData = row;
  }
  if (byData) return byData;
  return recordShown ? entry.row : nullptr;
}

// A step of the history is one entry, or every entry of its group.
int32_t CGrid::StepHistory(bool back) {
  int32_t group = 0;
  int32_t index = StepHistoryOnce(back, group);
  while (index >= 0 && group != 0) {
    const int32_t next = back ? m_undoPos - 1 : m_undoPos;
    if (next < 0 || next >= static_cast<int32_t>(m_history.size()) || m_history[static_cast<size_t>(next)]->group != group)
      break;
    int32_t nextGroup = 0;
    const int32_t stepped = StepHistoryOnce(back, nextGroup);
    if (stepped < 0) break;
    index = stepped;
  }
  return index;
}

// Undo and redo differ only in the direction they walk the history: each
// puts the entry's text back in its cell and keeps the cell's text for the
// way back. Entries whose row is gone are passed over.
int32_t CGrid::StepHistoryOnce(bool back, int32_t& group) {
  if (m_editor && !EndEdit(kGridEndCommit, true)) return -1;
  while (back ? m_undoPos > 0 : m_undoPos < static_cast<int32_t>(m_history.size())) {
    const int32_t at = back ? m_undoPos - 1 : m_undoPos;
    GridUndoEntry& entry = *m_history[static_cast<size_t>(at)];
    GridRow* row = HistoryRow(entry);
    GridColumn* column = ColumnAt(entry.column);
    if (!row || !column) {
      m_undoPos += back ? -1 : 1;
      continue;
    }
    TextBuffer now;
    SetPacked(now, row->Text(entry.column));
    int32_t index = GetRowIndex(row);
    if (column->editor) {
      // Through the commit path, as the user's edit went; the owner may
      // refuse, and then the history stays where it is.
      m_replaying = true;
      const int32_t done = SetCellText(index, PositionOf(column), WideOf(GetPacked(entry.before)));
      m_replaying = false;
      if (!done) return -1;
    } else {
      // An entry the owner pushed for a cell it changes itself.
      SetCellText(*row, entry.column, GetPacked(entry.before));
    }
    m_undoPos += back ? -1 : 1;
    entry.before.Swap(now);
    entry.row = row;
    group = entry.group;
    index = GetRowIndex(row);
    Repaint(index);
    return index;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Paste and erase

bool CGrid::EscapeHeld() {
  if (isEscapeHeld && isEscapeHeld()) {
    m_escapeStopped = true;
    return true;
  }
  return false;
}

int32_t CGrid::PasteText(std::u16string_view text) {
  if (m_editor && !EndEdit(kGridEndCommit, true)) return 0;
  m_escapeStopped = false;
  // The owner may refuse the whole operation (a protected document).
  if (Notify(GN_MULTICHANGEBEGIN, kGridArgPaste) < 0) return 0;
  const int32_t startRow = std::max(m_curRow, 0);
  const int32_t startPosition = std::max(m_curCol, 0);
  int32_t row = startRow, position = startPosition, set = 0;
  std::u16string cell;
  auto nextColumn = [&](int32_t p) {
    for (++p; p < GetColumnCount() && ColumnAtPosition(p)->IsHidden(); ++p) {
    }
    return p;
  };
  size_t i = 0;
  const size_t n = text.size();
  bool stop = false;
  while (i <= n && !stop) {
    char16_t c = i < n ? text[i] : 0;
    if (i < n && c != u'\t' && c != u'\n' && c != u'\r') {
      cell += c;
      ++i;
      continue;
    }
    // A cell ends here: at a TAB, a line break (LF, CR LF or a lone CR),
    // or the end of the text, unless a line break ended the text already.
    const bool atEnd = i >= n;
    if (!(atEnd && cell.empty() && i > 0 && (text[i - 1] == u'\n' || text[i - 1] == u'\r'))) {
      const int32_t result = SetCellText(row, position, cell);
      if (result) {
        ++set;
      } else if (!atEnd) {
        const std::u16string shown = cell;
        const int answer = ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, kMsgGridCellRefused, 1,
                                       shown.c_str());
        if (answer != IDYES) stop = true;
      }
    }
    cell.clear();
    if (atEnd) break;
    if (c == u'\t') {
      position = nextColumn(position);
    } else {
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      ++row;
      position = startPosition;
    }
    ++i;
    if (EscapeHeld()) stop = true;
  }
  Notify(GN_MULTICHANGEEND, kGridArgPaste);
  return set;
}

int32_t CGrid::EraseColumn(int32_t row, int32_t position) {
  const int32_t rows = GetRowCount();
  if (row < 0 || row >= rows || !ColumnAtPosition(position)) return 0;
  if (m_editor && !EndEdit(kGridEndCommit, true)) return 0;
  SetCurrent(row, position);
  // An empty text down the column from the row: a paste of empty lines,
  // announced as the erase command.
  m_escapeStopped = false;
  // The owner may refuse the whole operation (a protected document).
  if (Notify(GN_MULTICHANGEBEGIN, kGridArgEraseColumn) < 0) return 0;
  int32_t set = 0;
  for (int32_t i = row; i < rows; ++i) {
    if (SetCellText(i, position, u"")) ++set;
    if (EscapeHeld()) break;
  }
  Notify(GN_MULTICHANGEEND, kGridArgEraseColumn);
  return set;
}

// ---------------------------------------------------------------------------
// Copy

namespace {

void AppendCellForCopy(std::u16string& out, const char* packed, bool keepTabs) {
  const size_t start = out.size();
  AppendPackedToWide(out, packed);
  for (size_t i = start; i < out.size(); ++i) {
    if (out[i] == u'\r' || out[i] == u'\n' || (out[i] == u'\t' && !keepTabs)) out[i] = u' ';
  }
  if (out.size() > start && out[start] == u'"' && (out.size() == start + 1 || out.back() != u'"')) out += u'"';
}

}  // namespace

void CGrid::CopyRange(int32_t firstRow, int32_t lastRow, int32_t firstPosition, int32_t lastPosition, bool withHeader,
                      std::u16string& out) {
  std::vector<const GridColumn*> shown;
  firstPosition = std::max(firstPosition, 0);
  lastPosition = std::min(lastPosition, GetColumnCount() - 1);
  for (int32_t p = firstPosition; p <= lastPosition; ++p)
    if (!ColumnAtPosition(p)->IsHidden()) shown.push_back(ColumnAtPosition(p));
  bool firstLine = true;
  if (withHeader && !(m_style & kGridStyleNoHeader)) {
    for (size_t c = 0; c < shown.size(); ++c) {
      if (c) out += u'\t';
      AppendCellForCopy(out, GetPacked(shown[c]->header), false);
    }
    firstLine = false;
  }
  int32_t rows = GetRowCount();
  if (rows > 0 && GetRowRecord(rows - 1)->IsPlaceholder()) --rows;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, rows - 1);
  TextBuffer scratch;
  for (int32_t r = firstRow; r <= lastRow; ++r) {
    if (!firstLine) out += u"\r\n";
    firstLine = false;
    for (size_t c = 0; c < shown.size(); ++c) {
      if (c) out += u'\t';
      const char* cell = GetCellText(r, shown[c]->number, scratch);
      AppendCellForCopy(out, cell ? cell : "", shown[c]->Kind() == kGridCellMultiLink);
    }
  }
}

// ---------------------------------------------------------------------------
// Find and replace

int32_t CGrid::FindReplace(GridSearch& search) {
  const int32_t rows = GetRowCount();
  if (rows == 0) return 0;
  if (m_editor && !EndEdit(kGridEndCommit, true)) return 0;
  m_escapeStopped = false;
  // The owner may refuse a replace (a protected document); a search that
  // only finds is told apart by its second argument (0).
  if (Notify(GN_MULTICHANGEBEGIN, kGridArgFindReplace, search.replacement ? 1 : 0) < 0) return 0;
  // The cells walked: one column, or every shown column left to right.
  std::vector<int32_t> positions;
  if (search.column < 0) {
    for (int32_t p = 0; p < GetColumnCount(); ++p)
      if (!ColumnAtPosition(p)->IsHidden()) positions.push_back(p);
  } else if (GridColumn* column = ColumnAt(search.column)) {
    positions.push_back(PositionOf(column));
  }
  int32_t count = 0;
  int32_t stopRow = search.startRow;
  // Every cell a replace-all changes is undone in one step.
  const bool grouped = search.replacement && (search.options & kGridFindReplaceAll);
  if (grouped) BeginUndoGroup();
  if (!positions.empty()) {
    const auto width = static_cast<int64_t>(positions.size());
    const int64_t cells = width * rows;
    const bool replacing = search.replacement != nullptr;
    const bool matchCase = (search.options & kGridFindMatchCase) != 0;
    const std::u16string find = search.find ? std::u16string(search.find) : std::u16string();
    const std::u16string wanted = matchCase ? find : Upper(find);
    const bool whole = (search.options & kGridFindEntireCells) || find.empty();
    const bool replaceAll = (search.options & kGridFindReplaceAll) != 0;
    bool stillReplacing = replacing;
    int64_t startColumn = 0;
    if (search.column < 0 && search.startPosition >= 0) {
      startColumn = std::find(positions.begin(), positions.end(), search.startPosition) - positions.begin();
      if (startColumn >= width) startColumn = 0;
    }
    int64_t start;
    if (search.startRow < 0 || search.startRow >= rows) start = 0;
    else start = search.startRow * width + startColumn + (replacing ? 0 : 1);
    TextBuffer scratch;
    for (int64_t step = 0; step < cells; ++step) {
      const int64_t at = (start + step) % cells;
      const auto r = static_cast<int32_t>(at / width);
      const int32_t position = positions[static_cast<size_t>(at % width)];
      stopRow = r;
      const std::u16string text = WideOf(GetCellText(r, ColumnAtPosition(position)->number, scratch));
      const std::u16string seen = matchCase ? text : Upper(text);
      size_t found = std::u16string::npos;
      if (whole) found = seen == wanted ? 0 : std::u16string::npos;
      else found = seen.find(wanted);
      if (found == std::u16string::npos) {
        if (EscapeHeld()) break;
        continue;
      }
      ++count;
      if (!stillReplacing) {
        if (onGoToCell) onGoToCell(r, position);
        else {
          SetCurrent(r, position);
          ScrollIntoView(r);
        }
        break;
      }
      std::u16string changed;
      if (whole) changed = search.replacement;
      else changed = text.substr(0, found) + search.replacement + text.substr(found + find.size());
      if (!SetCellText(r, position, changed)) break;
      // Without replace-all the search goes on to the next match only to
      // show it.
      if (!replaceAll) stillReplacing = false;
      if (EscapeHeld()) break;
    }
  }
  if (grouped) EndUndoGroup();
  Notify(GN_MULTICHANGEEND, kGridArgFindReplace);
  search.startRow = stopRow;
  return count;
}
