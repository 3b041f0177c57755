#pragma once
// The calls by which code below the controls selects items of the program's
// combo boxes, fills list controls and builds popup menus. Like the control
// seam (ControlSeam.h) the controls subsystem installs the implementation
// over its windows and menus; until one is installed every call does nothing
// and answers -1, false or null. RecordingListMenuSeam keeps what was sent,
// for tests.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/services/ScopedInstall.h"
#include "platform/WindowHandle.h"

// The handle by which the program's code names a menu; the controls
// subsystem gives it meaning.
struct ZqMenu;
using HMENU = ZqMenu*;

class IListMenuSeam {
 public:
  virtual ~IListMenuSeam() = default;
  // CB_SETCURSEL: selects the item of that index (-1: none); false when the
  // combo has no such item.
  virtual bool ComboSetCurSel(HWND combo, int32_t index) = 0;
  // LB_ADDSTRING with item data: adds a PackedText item to a list control;
  // its index, or -1.
  virtual int32_t ListAddItem(HWND list, const char* packed, intptr_t data) = 0;
  // A new, empty popup menu, or null.
  virtual HMENU CreatePopupMenu() = 0;
  // Appends a command item with its UTF-16 text; false on failure.
  virtual bool AppendMenuItem(HMENU menu, uint32_t command, const char16_t* text) = 0;
  virtual void DestroyMenu(HMENU menu) = 0;
};

// Installs the implementation (null removes it); returns the previous one.
IListMenuSeam* SetListMenuSeam(IListMenuSeam* seam);
IListMenuSeam* GetListMenuSeam();

bool ComboSetCurSel(HWND combo, int32_t index);
int32_t ListAddItem(HWND list, const char* packed, intptr_t data = 0);
HMENU CreatePopupMenu();
bool AppendMenuItem(HMENU menu, uint32_t command, const char16_t* text);
void DestroyMenu(HMENU menu);

// Keeps every call in memory. Menus it creates live as long as the recorder
// (or until DestroyMenu); the selection of a combo is its last
// ComboSetCurSel. Combo selections are accepted for any index: the recorder
// does not know the combos' items (they go through the control seam).
class RecordingListMenuSeam : public IListMenuSeam {
 public:
  struct ListItem {
    std::string packed;  // the PackedText's bytes, terminator included
    intptr_t data = 0;
  };
  struct MenuItem {
    uint32_t command = 0;
    std::u16string text;
  };

  RecordingListMenuSeam();
  ~RecordingListMenuSeam() override;

  bool ComboSetCurSel(HWND combo, int32_t index) override;
  int32_t ListAddItem(HWND list, const char* packed, intptr_t data) override;
  HMENU CreatePopupMenu() override;
  bool AppendMenuItem(HMENU menu, uint32_t command, const char16_t* text) override;
  void DestroyMenu(HMENU menu) override;

  // -2 when the combo was never selected.
  int32_t ComboSelection(HWND combo) const;
  std::vector<ListItem> ListItems(HWND list) const;
  // Empty for an unknown menu.
  std::vector<MenuItem> MenuItems(HMENU menu) const;
  bool IsLiveMenu(HMENU menu) const;

 private:
  struct Menu;
  mutable std::mutex m_lock;
  std::map<HWND, int32_t> m_selections;
  std::map<HWND, std::vector<ListItem>> m_lists;
  std::map<HMENU, std::unique_ptr<Menu>> m_menus;
};

// Installs a seam for the life of a scope and restores the previous one.
using ScopedListMenuSeam = ScopedInstall<IListMenuSeam, SetListMenuSeam>;
