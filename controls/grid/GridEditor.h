#pragma once
// CGridCellEditor: the in-place editor of one grid cell, as a column's editor
// factory makes it. The grid opens at most one (CGrid::BeginEdit), hands it
// the cell's text and reads the typed text back when the edit ends
// (CGrid::EndEdit). This base keeps the text and the caret range itself, so
// that a grid without a window (a dialog's model under test, a programmatic
// cell change) edits through the very same path; the editor windows build on
// it and keep the text in their control instead.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/grid/GridTypes.h"
#include "platform/WinTypes.h"

class CGridCellEditor {
 public:
  CGridCellEditor(CGrid& grid, int32_t rowIndex, int32_t columnNumber, uint32_t kind);
  virtual ~CGridCellEditor();
  CGridCellEditor(const CGridCellEditor&) = delete;
  CGridCellEditor& operator=(const CGridCellEditor&) = delete;

  CGrid& Grid() const noexcept { return m_grid; }
  int32_t RowIndex() const noexcept { return m_rowIndex; }
  int32_t ColumnNumber() const noexcept { return m_columnNumber; }
  // The column's cell kind (0-0xB) when the editor was made.
  uint32_t Kind() const noexcept { return m_kind; }
  // Kinds 1 and 2 (and text cells opened by a forced factory) edit in a
  // box; 3 is a check box; 4-7 drop down a list.
  bool IsEditBox() const noexcept { return m_kind <= kGridCellEditSuggest || m_kind >= kGridCellLink; }
  bool IsDropDown() const noexcept { return m_kind >= kGridCellList && m_kind <= kGridCellComboFilled; }
  int32_t LeftInset() const noexcept { return m_leftInset; }
  void SetLeftInset(int32_t inset) noexcept { m_leftInset = inset; }

  // The text the editor was opened with; a commit of the same text is a
  // cancel.
  const std::u16string& InitialText() const noexcept { return m_initial; }
  void SetInitialText(std::u16string_view text) { m_initial.assign(text); }
  // Two empty texts are equal; otherwise unit by unit. A check box
  // compares its state and label only (a stored "Tyes" is the same box as
  // the "1yes" it reads back).
  virtual bool IsUnchanged() const { return GetText() == m_initial; }
  void RestoreText() { SetText(m_initial); }
  // A drop-down whose list is open keeps Enter and Escape for the list.
  virtual bool IsListOpen() const { return false; }
  // Whether the arrow keys move a caret inside the editor's text (edit
  // boxes, and combos with an edit field).
  virtual bool HasCaret() const { return IsEditBox(); }
  // Places the window over the cell (the editor keeps its insets), without
  // repainting first.
  virtual void Move(const RECT& cell) { (void)cell; }
  // The press of the click that opened the editor, at that canvas point:
  // true when the editor takes it (a check box toggles on its release).
  // The grid then hands on the moves and the release of that press.
  virtual bool TakePress(int32_t x, int32_t y) { (void)x, (void)y; return false; }
  virtual void MovePress(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void EndPress(int32_t x, int32_t y) { (void)x, (void)y; }

  // The text shown in the editor (UTF-16).
  virtual std::u16string GetText() const { return m_text; }
  virtual void SetText(std::u16string_view text);
  // Caret range in UTF-16 units (from == to: a caret).
  virtual void SetSelection(int32_t from, int32_t to);
  virtual void GetSelection(int32_t& from, int32_t& to) const;
  virtual void Show(bool show) { m_shown = show; }
  virtual void Enable(bool enable) { m_enabled = enable; }
  virtual void Focus() { m_focused = true; }
  // A character typed while the grid still had the keyboard (keys typed
  // fast follow the first before the editor has the focus): it replaces
  // the selection.
  virtual void TypeChar(char16_t c);
  // Message 0x724: a typed key handed on to the editor for its own
  // handling (completion, the list's type-ahead).
  virtual void PostKey(char16_t key) { m_postedKey = key; }
  // Message 0x725 (fill the list) and CB_SHOWDROPDOWN for the drop-downs.
  virtual void FillList() {}
  virtual void DropDown() {}
  // The suggestions of an edit-with-suggestions cell: notification 26
  // carries this list in argA; the owner may fill it, else the grid fills it
  // with the column's texts, sorted.
  std::vector<std::u16string>& Suggestions() noexcept { return m_suggestions; }
  // The editor's window (null for the headless editor).
  virtual HWND Window() const { return nullptr; }

  bool IsShown() const noexcept { return m_shown; }
  bool IsEnabled() const noexcept { return m_enabled; }
  bool HasFocus() const noexcept { return m_focused; }
  char16_t PostedKey() const noexcept { return m_postedKey; }

 protected:
  CGrid& m_grid;

 private:
  int32_t m_rowIndex;
  int32_t m_columnNumber;
  uint32_t m_kind;
  int32_t m_leftInset = 1;
  std::u16string m_initial;
  std::u16string m_text;
  std::vector<std::u16string> m_suggestions;
  int32_t m_selFrom = 0, m_selTo = 0;
  bool m_shown = false, m_enabled = false, m_focused = false;
  char16_t m_postedKey = 0;
};

// The name older callers know.
using CGridEditor = CGridCellEditor;

// The factory of the headless editor: any column can carry it, and the
// grid's own programmatic edits work without a window with it.
CGridCellEditor* GridHeadlessEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber);
