/*
 * Gives dialogs one set of combo operations for two kinds of control. The combo functions first
 * ask CComboBase::FromHandle whether the handle is one of the program's own combos and then work
 * on its grid; otherwise they look for a wx control behind the handle. Selecting by data relies on
 * ComboFindItemData, so both share its search order. The last two functions work on any window.
 */
#include "controls/ComboHelpers.h"

#include <wx/combobox.h>
#include <wx/ctrlsub.h>

#include "controls/Combo.h"
#include "controls/WindowHandle.h"

namespace {

// wxItemContainer is a separate base beside wxWindow, so only a dynamic_cast can reach it; other
// windows give null.
wxItemContainer* Items(HWND combo) { return dynamic_cast<wxItemContainer*>(ToWindow(combo)); }

// The data of an item as the seam stored it; a container that keeps client
// objects (or none) holds no such data.
intptr_t ItemData(wxItemContainer& items, unsigned index) {
  // Asking a container for untyped data it does not hold would break wx's rules. Each item of such
  // a container reads as 0.
  if (!items.HasClientUntypedData()) return 0;
  return reinterpret_cast<intptr_t>(items.GetClientData(index));
}

}  // namespace

int32_t ComboAddText(HWND combo, std::u16string_view text, intptr_t data) {
  if (CComboBase::FromHandle(combo)) return ComboAddItemWide(combo, text, static_cast<uintptr_t>(data));
  wxItemContainer* items = Items(combo);
  // A wx container holds either client objects or untyped pointers, not both, so one that already
  // has objects is refused.
  if (!items || items->HasClientObjectData()) return -1;
  return items->Append(ToWxString(text), reinterpret_cast<void*>(data));
}

int32_t ComboDeleteString(HWND combo, int32_t index) {
  if (CComboBase* own = CComboBase::FromHandle(combo)) {
    // The range is tested first, because GetRowRecord's result is used without a null check.
    // Placeholder rows are not deleted.
    if (index < 0 || index >= own->GetCount() || own->Grid().GetRowRecord(index)->IsPlaceholder()) return -1;
    // Clears the selection while the row still exists, so that it does not go on naming a deleted
    // row.
    if (own->GetCurSel() == index) own->SetCurSel(-1);
    own->Grid().DeleteRow(index);
    return own->GetCount();
  }
  wxItemContainer* items = Items(combo);
  if (!items || index < 0 || static_cast<unsigned>(index) >= items->GetCount()) return -1;
  items->Delete(static_cast<unsigned>(index));
  return static_cast<int32_t>(items->GetCount());
}

int32_t ComboFindItemData(HWND combo, intptr_t data) {
  if (CComboBase* own = CComboBase::FromHandle(combo)) {
    for (int32_t i = own->GetCount(); i-- > 0;)
      if (!own->Grid().GetRowRecord(i)->IsPlaceholder() && own->GetItemData(i) == static_cast<uintptr_t>(data)) return i;
    return -1;
  }
  wxItemContainer* items = Items(combo);
  if (!items) return -1;
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping: three
  // items are visited as 2, 1, 0.
  for (unsigned i = items->GetCount(); i-- > 0;)
    if (ItemData(*items, i) == data) return static_cast<int32_t>(i);
  return -1;
}

int32_t ComboSelectItemData(HWND combo, intptr_t data) {
  if (CComboBase* own = CComboBase::FromHandle(combo)) {
    const int32_t index = ComboFindItemData(combo, data);
    own->SetCurSel(index);
    return index;
  }
  wxItemContainer* items = Items(combo);
  if (!items) return -1;
  const int32_t index = ComboFindItemData(combo, data);
  // A failed search gives -1, which is wxNOT_FOUND and deselects.
  items->SetSelection(index);
  return index;
}

// A result of 0 can also be the data of a selected item, so it does not prove that nothing is
// selected.
intptr_t ComboGetSelectedData(HWND combo) {
  if (CComboBase* own = CComboBase::FromHandle(combo))
    return own->GetCurSel() < 0 ? 0 : static_cast<intptr_t>(own->GetItemData(own->GetCurSel()));
  wxItemContainer* items = Items(combo);
  if (!items) return 0;
  const int selected = items->GetSelection();
  if (selected == wxNOT_FOUND || static_cast<unsigned>(selected) >= items->GetCount()) return 0;
  return ItemData(*items, static_cast<unsigned>(selected));
}

void ComboShowDropDown(HWND combo) {
  if (CComboBase* own = CComboBase::FromHandle(combo)) {
    own->CloseDropDown(false);
    return;
  }
  // Only a wxComboBox is closed here; other wx containers are left alone.
  if (auto* box = dynamic_cast<wxComboBox*>(ToWindow(combo))) box->Dismiss();
}

bool DisableWindow(HWND window) {
  wxWindow* w = ToWindow(window);
  if (!w) return false;
  // Read before the change, and from the window's own flag: a window that is enabled inside a
  // disabled parent counts as enabled.
  const bool wasDisabled = !w->IsThisEnabled();
  w->Enable(false);
  return wasDisabled;
}

bool EnableWindow(HWND window) {
  wxWindow* w = ToWindow(window);
  if (!w) return false;
  const bool wasDisabled = !w->IsThisEnabled();
  w->Enable(true);
  return wasDisabled;
}
