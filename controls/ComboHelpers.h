#pragma once
// The small combo-box and window operations of the program's dialogs, over
// the program's own combos (controls/Combo.h) and wx's item containers
// (wxComboBox, wxChoice, wxListBox...). Adding,
// emptying and selecting go through the control seam that code below the
// controls already uses (foundation/services/ControlSeam.h and
// ListMenuSeam.h: ComboAddPackedItem, ComboResetContent, ComboSetCurSel), so that
// both fill a combo the same way; the operations here complete them. An
// item's data is the pointer-sized value the seam stores with it. A handle
// that names no item container does nothing and answers -1, 0 or false.

#include <cstdint>
#include <string_view>

#include "foundation/services/ControlSeam.h"
#include "foundation/services/ListMenuSeam.h"
#include "platform/WindowHandle.h"

// CB_ADDSTRING then CB_SETITEMDATA, for a UTF-16 text; the new index or -1.
int32_t ComboAddText(HWND combo, std::u16string_view text, intptr_t data);
// CB_DELETESTRING: the number of items left, -1 for an index out of range.
int32_t ComboDeleteString(HWND combo, int32_t index);
// The index of the item with that data, searching from the last item to the
// first (so the last of equal data is found); -1 when none has it.
int32_t ComboFindItemData(HWND combo, intptr_t data);
// Selects the item ComboFindItemData finds; -1 (no such item) clears the
// selection. Returns the index.
int32_t ComboSelectItemData(HWND combo, intptr_t data);
// The data of the selected item, 0 when nothing is selected.
intptr_t ComboGetSelectedData(HWND combo);
// CB_SHOWDROPDOWN FALSE: closes the list when it is open.
void ComboShowDropDown(HWND combo);
// EnableWindow FALSE / TRUE; true when the window was disabled before.
bool DisableWindow(HWND window);
bool EnableWindow(HWND window);
