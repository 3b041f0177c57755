/*
 * Ties grid columns to editor windows through a single function pointer. A column holds one of the
 * factories here, picked by DefaultEditorOfKind; when called, the factory adds its own
 * GridEditorKind and passes the cell to whatever maker is set at that moment. Columns can
 * therefore be given their factories before a maker exists, and changing the maker affects them
 * all at once.
 */
#include "controls/grid/GridEditors.h"

namespace {

GridEditorMaker g_maker = nullptr;

CGridCellEditor* Make(GridEditorKind kind, CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  return g_maker ? g_maker(kind, grid, rowIndex, columnNumber) : nullptr;
}

}  // namespace

CGridCellEditor* GridEditEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  return Make(GridEditorKind::kEdit, grid, rowIndex, columnNumber);
}
CGridCellEditor* GridSuggestEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  return Make(GridEditorKind::kSuggest, grid, rowIndex, columnNumber);
}
CGridCellEditor* GridCheckEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  return Make(GridEditorKind::kCheck, grid, rowIndex, columnNumber);
}
CGridCellEditor* GridComboEditorFactory(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  return Make(GridEditorKind::kCombo, grid, rowIndex, columnNumber);
}

void SetGridEditorMaker(GridEditorMaker maker) { g_maker = maker; }

// Handing back `current` keeps a factory the column already had; null takes it away. Kind 5, for
// instance, gives the combo factory whatever `current` was.
GridEditorFactory DefaultEditorOfKind(uint32_t kind, GridEditorFactory current) {
  switch (kind) {
    case kGridCellText:
    case kGridCellKeep:
      return current;
    case kGridCellEdit:
      return &GridEditEditorFactory;
    case kGridCellEditSuggest:
      return &GridSuggestEditorFactory;
    case kGridCellCheck:
      return &GridCheckEditorFactory;
    case kGridCellList:
    case kGridCellListFilled:
    case kGridCellCombo:
    case kGridCellComboFilled:
      return &GridComboEditorFactory;
    default:
      return nullptr;
  }
}
