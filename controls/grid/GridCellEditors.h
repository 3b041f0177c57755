#pragma once
// The two editor windows a grid cell gets besides the edit box: the
// check-box editor (a "CheckBox" control over the cell) and the combo editor
// (a "ComboGrid" control over the cell, in the form the column's cell kind
// asks for). Both are children of the grid's canvas; the keys that end or
// leave an edit reach the grid before them (CGridWindow::OnEditorKey), and
// what they report (a click, a choice, the list closing) reaches the grid as
// the editor's commands (CGrid::OnEditorCommand).
//
// Main thread only.

#include <wx/weakref.h>

#include <cstdint>

#include "controls/Combo.h"
#include "controls/grid/GridCheckBox.h"
#include "controls/grid/GridEditor.h"

class CGridWindow;

// The ComboGrid style of each cell kind: 4 -> 0x40000023, 5 -> 0x40000123,
// 6 -> 0x40000022, 7 -> 0x40000122, any other -> 0x40000021 (the low bits
// are the combo's form: 1 a simple edit box, 2 an editable drop-down, 3 a
// drop-down list; 0x100 sorts the items).
uint32_t ComboEditorStyleOfKind(uint32_t kind);
// The pixels the combo starts right of the cell's left edge: 0 for the
// drop-down lists (kinds 4 and 5), 1 for the others.
int32_t ComboEditorInsetOfKind(uint32_t kind);
// The "CheckBox" editor's style: WS_CHILD alone.
inline constexpr uint32_t kCheckBoxEditorStyle = 0x40000000;

class CGridCheckBoxEditor final : public CGridCellEditor {
 public:
  CGridCheckBoxEditor(CGridWindow& window, int32_t rowIndex, int32_t columnNumber);
  ~CGridCheckBoxEditor() override;

  std::u16string GetText() const override;
  void SetText(std::u16string_view text) override;
  // The state and the label against the opening text's (a stored "Tyes"
  // reads back as "1yes" and is the same box).
  bool IsUnchanged() const override;
  // Space typed on the grid as the box opened: the box toggles (other
  // characters change nothing).
  void TypeChar(char16_t c) override;
  void Show(bool show) override;
  void Enable(bool enable) override;
  void Focus() override;
  void Move(const RECT& cell) override;
  HWND Window() const override;
  bool TakePress(int32_t x, int32_t y) override;
  void MovePress(int32_t x, int32_t y) override;
  void EndPress(int32_t x, int32_t y) override;
  CCheckBox* Control() const noexcept { return m_box.get(); }

 private:
  wxPoint BoxPoint(int32_t x, int32_t y) const;

  CGridWindow& m_window;
  wxWeakRef<CCheckBox> m_box;
};

class CGridComboEditor final : public CGridCellEditor {
 public:
  CGridComboEditor(CGridWindow& window, int32_t rowIndex, int32_t columnNumber, uint32_t kind);
  ~CGridComboEditor() override;

  std::u16string GetText() const override;
  void SetText(std::u16string_view text) override;
  void SetSelection(int32_t from, int32_t to) override;
  void GetSelection(int32_t& from, int32_t& to) const override;
  void Show(bool show) override;
  void Enable(bool enable) override;
  void Focus() override;
  void PostKey(char16_t key) override;
  void FillList() override;
  void DropDown() override;
  bool IsListOpen() const override;
  bool HasCaret() const override;
  void Move(const RECT& cell) override;
  HWND Window() const override;
  CComboBase* Control() const noexcept { return m_combo.get(); }
  uint32_t Style() const noexcept { return m_style; }

 private:
  void OnNotice(CComboEvent& event);

  CGridWindow& m_window;
  wxWeakRef<CComboBase> m_combo;
  uint32_t m_style;
};

// The factories the editor maker uses (SetGridEditorMaker): null for a
// grid without a window.
CGridCellEditor* NewComboEditor(CGrid& grid, int32_t rowIndex, int32_t columnNumber);
CGridCellEditor* NewCheckBoxEditor(CGrid& grid, int32_t rowIndex, int32_t columnNumber);
