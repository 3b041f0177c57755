#pragma once
// The calls by which code below the controls fills the program's own combo
// and grid controls and finds a dialog's items. The controls subsystem
// installs the real implementation over its windows; until one is installed
// every call does nothing and answers -1 (or null). RecordingControlSeam keeps
// what was sent, for tests and for code that fills a control before its
// window exists.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/ScopedInstall.h"
#include "platform/WindowHandle.h"

class IControlSeam {
 public:
  virtual ~IControlSeam() = default;
  // The combo's private message 0x726 (as CB_ADDSTRING, with item data):
  // adds a PackedText item; its index, or -1.
  virtual int32_t ComboAddPackedItem(HWND combo, const char* packed, intptr_t data) = 0;
  // CB_RESETCONTENT: the combo's list becomes empty.
  virtual void ComboResetContent(HWND combo) = 0;
  // Grid message 10074 with mask 0x1200: a row whose cells are the texts and
  // whose data word is rowData; its index, or -1.
  virtual int32_t GridAddRowTexts(HWND grid, const char16_t* const* cells, int32_t count, const void* rowData) = 0;
  // Grid message 10030: the grid has at least n columns afterwards.
  virtual void GridEnsureColumns(HWND grid, int32_t n, int32_t flag) = 0;
  // The item of a dialog by control identifier (GetDlgItem), or null.
  virtual HWND GetDialogItem(HWND dialog, int32_t controlId) = 0;
};

// Installs the implementation (null removes it); returns the previous one.
IControlSeam* SetControlSeam(IControlSeam* seam);
IControlSeam* GetControlSeam();

int32_t ComboAddPackedItem(HWND combo, const char* packed, intptr_t data = 0);
void ComboResetContent(HWND combo);
int32_t GridAddRowTexts(HWND grid, const char16_t* const* cells, int32_t count, const void* rowData);
inline int32_t GridAddRowTexts(HWND grid, std::initializer_list<const char16_t*> cells, const void* rowData) {
  return GridAddRowTexts(grid, cells.begin(), static_cast<int32_t>(cells.size()), rowData);
}
void GridEnsureColumns(HWND grid, int32_t n, int32_t flag = 0);
// GetDlgItem through the installed implementation; null without one.
HWND GetDlgItem(HWND dialog, int32_t controlId);

// Keeps every call in memory: the items of each combo (PackedText bytes as
// sent, with their data), the rows and column counts of each grid, and a
// table of dialog items that the user of the recorder fills.
class RecordingControlSeam : public IControlSeam {
 public:
  struct ComboItem {
    std::string packed;  // the PackedText's bytes, terminator included
    intptr_t data = 0;
  };
  struct GridRow {
    std::vector<std::u16string> cells;
    const void* data = nullptr;
  };

  int32_t ComboAddPackedItem(HWND combo, const char* packed, intptr_t data) override;
  void ComboResetContent(HWND combo) override;
  int32_t GridAddRowTexts(HWND grid, const char16_t* const* cells, int32_t count, const void* rowData) override;
  void GridEnsureColumns(HWND grid, int32_t n, int32_t flag) override;
  HWND GetDialogItem(HWND dialog, int32_t controlId) override;

  void SetDialogItem(HWND dialog, int32_t controlId, HWND item);
  std::vector<ComboItem> ComboItems(HWND combo) const;
  int32_t ComboResets(HWND combo) const;
  std::vector<GridRow> GridRows(HWND grid) const;
  int32_t GridColumns(HWND grid) const;

 private:
  mutable std::mutex m_lock;
  std::map<HWND, std::vector<ComboItem>> m_combos;
  std::map<HWND, int32_t> m_comboResets;
  std::map<HWND, std::vector<GridRow>> m_grids;
  std::map<HWND, int32_t> m_columns;
  std::map<std::pair<HWND, int32_t>, HWND> m_items;
};

// Installs a seam for the life of a scope and restores the previous one.
using ScopedControlSeam = ScopedInstall<IControlSeam, SetControlSeam>;
