#pragma once
// The edit box that edits a grid cell in place: a borderless text control
// over the cell (its rectangle less one pixel right and bottom), a child of
// the grid's canvas. The keys that leave or end the edit (Enter, Escape,
// Tab, the arrows at the text's ends) go to the grid; the rest are typed.
//
// Main thread only.

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "controls/grid/GridEditor.h"
#include "controls/grid/GridEditors.h"

class CGridWindow;

class CGridEditBox : public CGridCellEditor {
 public:
  CGridEditBox(CGridWindow& window, int32_t rowIndex, int32_t columnNumber, uint32_t kind);
  ~CGridEditBox() override;

  std::u16string GetText() const override;
  void SetText(std::u16string_view text) override;
  void SetSelection(int32_t from, int32_t to) override;
  void GetSelection(int32_t& from, int32_t& to) const override;
  void Show(bool show) override;
  void Enable(bool enable) override;
  void Focus() override;
  HWND Window() const override;
  wxTextCtrl* Control() const noexcept { return m_control.get(); }

 private:
  CGridWindow& m_window;
  wxWeakRef<wxTextCtrl> m_control;
};

// The editor maker of the grid windows (SetGridEditorMaker): over a grid
// with a window, edit boxes for the edit kinds, the "CheckBox" editor for
// check boxes and the "ComboGrid" editor for the drop-downs; the headless
// editor for a grid without one.
CGridCellEditor* MakeGridEditorWindow(GridEditorKind kind, CGrid& grid, int32_t rowIndex, int32_t columnNumber);
