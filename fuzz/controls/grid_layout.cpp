// Reads any bytes as the saved column layout of a 20-column grid (the value
// a settings file holds, which anyone may have edited). The reader must
// answer 0 or the bytes it read, within the value; the grid must keep every
// column exactly once in its display order and stay consistent enough that
// its own layout, written and read again, reads whole.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "controls/grid/Grid.h"

namespace {

const char* const kKeys[20] = {"Name",  "First", "Last",  "Birth", "Death", "Place", "Age",
                               "Sex",   "Notes", "Id",    "Father", "Mother", "Spouse", "Job",
                               "Email", "Phone", "Url",   "Tags",  "Photo", "Extra"};

void BuildColumns(CGrid& grid) {
  for (int32_t i = 0; i < 20; ++i) {
    GridColumnDesc desc;
    desc.mask = kGridColDescId | kGridColDescKeyName | kGridColDescWidth | kGridColDescFlags | kGridColDescHeader;
    // A few ids beyond the lookup table and one column without an id.
    desc.id = i == 7 ? 0 : (i < 15 ? i + 1 : 100000 + i);
    desc.keyName = kKeys[i];
    desc.header = kKeys[i];
    desc.widthWord = static_cast<uint32_t>(40 + i);
    desc.flagsValue = desc.flagsMask = i == 3 ? (kGridCellCheck << kGridColKindShift) : 0;
    grid.InsertColumn(-1, &desc);
  }
}

void CheckGrid(const CGrid& grid) {
  if (grid.GetColumnCount() != 20) __builtin_trap();
  std::vector<int> seen(20, 0);
  for (int32_t p = 0; p < 20; ++p) {
    const GridColumn* column = grid.ColumnAtPosition(p);
    if (!column || column->number < 0 || column->number >= 20) __builtin_trap();
    if (++seen[static_cast<size_t>(column->number)] != 1) __builtin_trap();
  }
  if (grid.GetCurColumn() < -1 || grid.GetCurColumn() >= 20) __builtin_trap();
  if (grid.GetAnchorColumn() < -1 || grid.GetAnchorColumn() >= 20) __builtin_trap();
  if (grid.GetScrollX() < 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TextBuffer value;
  value.Assign(data, static_cast<int32_t>(size));
  CGrid grid;
  BuildColumns(grid);
  GridLayoutSource source;
  source.buffer = &value;
  const int32_t read = grid.LoadLayout(source);
  if (read < 0 || read > value.GetLength()) __builtin_trap();
  CheckGrid(grid);

  // Whatever it took, the grid's own layout reads back whole, in both the
  // program's form and one with every field.
  for (uint32_t mask : {kGridLayoutProgramMask, 0x011000D7u, 0x000000D6u}) {
    TextBuffer again;
    const int32_t written = grid.SaveLayout(mask, again);
    CGrid other;
    BuildColumns(other);
    GridLayoutSource back;
    back.buffer = &again;
    if (other.LoadLayout(back) != written) __builtin_trap();
    CheckGrid(other);
  }
  return 0;
}
