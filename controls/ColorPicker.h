#pragma once
// The colour picker ("ColorPicker"): a drop-down button whose face shows
// the current colour and whose drop-down is the colour palette
// (controls/ColorPalette.h). It takes the palette messages itself (select,
// options, link, value), so that a dialog speaks to it as to a palette;
// a choice or a cancel in the palette closes the drop-down, repaints the
// face and reaches the picker's parent as EVT_ZQ_COLOR_PALETTE (7705 or
// 7706) from the picker. Opening refreshes the used colours from the active
// document; the picker's end forgets them, so that the next document's are
// collected anew. Main thread only.

#include <wx/popupwin.h>

#include <cstdint>

#include "controls/ColorPalette.h"
#include "controls/Combo.h"

class CColorPicker final : public CComboBase, public IColorPaletteMessages {
 public:
  CColorPicker(wxWindow* parent, wxWindowID id, uint32_t style = 0, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~CColorPicker() override;

  CColorPalette& Palette() const noexcept { return *m_palette; }
  wxWindow* PopupWindow() const noexcept { return m_popup; }
  bool IsPaletteOpen() const noexcept { return m_open; }

  // IColorPaletteMessages (passed to the palette)
  void SelectColorValue(uint32_t value) override;
  void SetColorOptions(uint32_t options, uint32_t automatic) override;
  void LinkColorWindows(wxWindow* a, wxWindow* b) override;
  uint32_t GetColorValue() const override;

  // CComboBase
  void OpenDropDown() override;
  void CloseDropDown(bool leaveFocus) override;
  bool OnKey(int keyCode, bool shift, bool ctrl) override;
  bool DrawFace(ComboFaceRecord& record) override;

 private:
  void OnPaletteEvent(wxCommandEvent& event);

  wxPopupWindow* m_popup = nullptr;
  CColorPalette* m_palette = nullptr;
  bool m_open = false;
};

// Registers the "ColorPalette" and "ColorPicker" classes and fills the
// dialogs' colour hooks (link, and set: the automatic colour).
void InstallColorControls();
