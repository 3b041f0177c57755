#pragma once
// The in-place editors a column gets from its cell kind. The factories here
// are what a column holds (a column with none is read-only); each makes its
// editor through the maker that the editor windows install, and refuses
// (null) while none is installed, as in a grid without a window.

#include <cstdint>

#include "controls/grid/GridTypes.h"

CGridCellEditor* GridEditEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber);
CGridCellEditor* GridSuggestEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber);
CGridCellEditor* GridCheckEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber);
CGridCellEditor* GridComboEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber);

enum class GridEditorKind { kEdit, kSuggest, kCheck, kCombo };
using GridEditorMaker = CGridCellEditor* (*)(GridEditorKind kind, CGrid& grid, int32_t rowIndex, int32_t columnNumber);
// Installed by the editor windows; null uninstalls.
void SetGridEditorMaker(GridEditorMaker maker);

// The factory that a column of that cell kind gets when its flags are set:
// kinds 0 and 0xB keep `current`; 1 edit, 2 edit with suggestions, 3 check
// box, 4-7 drop-down; every other kind none.
GridEditorFactory DefaultEditorOfKind(uint32_t kind, GridEditorFactory current);
