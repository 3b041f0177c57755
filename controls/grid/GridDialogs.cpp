/*
 * Builds and runs three modal dialogs over a grid: one arranges its columns, one searches and
 * replaces down a column, one lists a column's distinct texts. The column dialog changes the
 * target grid live through list rows that hold pointers to the target's column objects, so it
 * saves layout and visibility first and restores them on cancel. The search dialog hands its texts
 * to the grid's own search and opens the text list to fill its find box. The entry functions of
 * the first two commit an open cell edit and use the target's dialog-open flags to refuse a second
 * copy.
 */
#include "controls/grid/GridDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <map>

#include "controls/Combo.h"
#include "controls/DialogBase.h"
#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

// A text of one of the dialogs by its key, English when no pack has it.
wxString DialogText(uint32_t dialog, const char* key, const char* english) {
  const char* text = LookUpDialogText(dialog, key);
  return wxString::FromUTF8(text ? text : english);
}
std::string DialogTextUtf8(uint32_t dialog, const char* key, const char* english) {
  const char* text = LookUpDialogText(dialog, key);
  return text ? text : english;
}

// Null gives an empty string, so the result of a lookup can be passed in unchecked.
std::u16string WideOf(const char* packed) {
  std::u16string out;
  if (packed) AppendPackedToWide(out, packed);
  return out;
}

// The dialogs come up translated and, for a language written right to
// left, mirrored.
void TranslateAndMirror(wxDialog& dialog, uint32_t templateId) {
  TranslateDialog(ToHandle(&dialog), templateId);
  if (IsRightToLeftLayout()) ApplyRtlLayout(dialog);
}

// Builds a one-row table closed by a row with a null header and inserts it. The returned number is
// the column count less one, which relies on the insert appending: with 2 columns before, the
// count becomes 3 and the result is 2.
int32_t AddDialogColumn(CGrid& grid, const std::string& header, uint32_t flagsAndWidth, const std::string& description,
                        GridCompareFunc compare = &GridDefaultCompare) {
  const GridColumnTableRow table[] = {{header.c_str(), flagsAndWidth, description.empty() ? nullptr : description.c_str(),
                                       compare},
                                      {nullptr, 0, nullptr, nullptr}};
  GridInsertColumns(grid, table);
  return grid.GetColumnCount() - 1;
}

// The run's find history, shared by every grid.
TextBuffer& FindHistory() {
  static TextBuffer history;
  return history;
}

// Rebuilds the list from the history. Each entry is added with its history index plus one, so the
// value is never 0. Empty items are skipped without renumbering: when item 1 is empty, items 0 and
// 2 get the values 1 and 3.
void FillCombo(CComboBase& combo, const TextBuffer& items) {
  combo.ResetContent(true);
  for (int32_t i = 0, n = CountItems(items); i < n; ++i) {
    const std::u16string item = WideOf(GetItem(items, i));
    if (!item.empty()) ComboAddItemWide(ToHandle(&combo), item, static_cast<uintptr_t>(i + 1));
  }
}

}  // namespace

std::vector<std::u16string> GridFindHistory() {
  std::vector<std::u16string> out;
  for (int32_t i = 0, n = CountItems(FindHistory()); i < n; ++i) out.push_back(WideOf(GetItem(FindHistory(), i)));
  return out;
}

void ClearGridFindHistory() { FindHistory().Clear(); }

// The mode bits pick the unit and the low 28 bits are the value, which therefore cannot be
// negative. Percentages are held in hundredths: 3333 splits into 3333 / 100 = 33 and 3333 % 100 =
// 33 and reads "33.33 %".
std::u16string GridWidthText(uint32_t word) {
  const uint32_t mode = (word & kGridWidthModeMask) >> kGridWidthModeShift;
  const int32_t value = static_cast<int32_t>(word & 0x0FFFFFFF);
  std::string text;
  switch (mode) {
    case kGridWidthPixels1: text = std::to_string(value) + " px"; break;
    case kGridWidthPercent: {
      char hundredths[8];
      // The padding to two digits keeps 2505 from reading as 25.5: it gives "25" and ".05". The
      // remainder is at most 99, so the text needs four bytes with its terminator.
      std::snprintf(hundredths, sizeof hundredths, ".%02d", value % 100);
      text = std::to_string(value / 100) + hundredths + " %";
      break;
    }
    case kGridWidthProportional: text = std::to_string(value) + " prop"; break;
    case kGridWidthDialogUnits: text = std::to_string(value) + " DLU"; break;
    case kGridWidthBestFit: text = std::to_string(value) + " BF"; break;
    default: text = std::to_string(value); break;  // a plain pixel count
  }
  return Utf8ToU16(text);
}

// ---------------------------------------------------------------------------
// Column Properties

class CGridColumnPropertiesDialog::Callback final : public CGridCallback {
 public:
  explicit Callback(CGridColumnPropertiesDialog& dialog) : m_dialog(dialog) {}

  // Supplies the list's cells from the target's column objects. A row stores no text, only a
  // GridColumn pointer as its data, so a repaint shows the column's present state. The pointers
  // must stay valid for as long as the rows exist.
  void GetCellData(int32_t code, GridCellContext& cell) override {
    const auto* column = reinterpret_cast<const GridColumn*>(cell.row ? cell.row->data : 0);
    if (!column) return;
    if (code == kGridCellDataText) {
      std::u16string text;
      switch (cell.columnNumber) {
        // One character, not a literal copied in: GCC's copy check misreads
        // the latter's size.
        case 0: text.assign(1, column->IsHidden() ? u'N' : u'Y'); break;
        case 1: text = WideOf(GetPacked(column->header)); break;
        case 2: text = WideOf(GetPacked(column->secondName)); break;
        case 3: text = GridWidthText(column->widthWord); break;
        case 4: text = WideOf(GetPacked(column->description)); break;
        // Leaves before answered is set, so a column number outside 0 to 4 is not reported as
        // filled in.
        default: return;
      }
      SetPackedFromWide(cell.text, text.c_str());
      cell.answered = true;
    } else if (code == kGridCellDataPrepare && cell.columnNumber == 3) {
      // A width that hides the column even when it is shown.
      if ((column->widthWord & 0x0FFFFFFF) == 0 || column->width <= 10) cell.bold = true;
    }
  }

  // Applies what happens in the list to the target grid. List row n stands for display position n:
  // Fill adds the rows in that order and a moved row is followed by a moved column. Codes without
  // a case pass the incoming result through.
  intptr_t OnNotify(GridNotify& notify) override {
    CGrid& target = m_dialog.m_target.Grid();
    auto* column = reinterpret_cast<GridColumn*>(notify.rowData);
    switch (notify.code) {
      case GN_CHECKCLICKED: {
        if (!column) return 0;
        const bool show = notify.argA != 0;
        // A column shown with no width would stay invisible: 50 pixels.
        if (show && ((column->widthWord & 0x0FFFFFFF) == 0 || column->width <= 10))
          column->widthWord = GridWidthWord(kGridWidthPixels1, 50);
        // The second argument is the hidden state, hence the negation of show.
        target.ShowColumn(column->number, !show);
        m_dialog.RelayoutTarget();
        m_dialog.m_changed = true;
        return 0;
      }
      case GN_CURCELLCHANGED:
        if (column) {
          // The target's cursor moves to the column of the list's current row, while its current
          // and anchor rows stay as they are.
          const int32_t position = target.PositionOf(column);
          target.SetCurrentState(target.GetCurRow(), target.GetAnchorRow(), position, position);
          m_dialog.m_target.Refresh();
        }
        return notify.result;
      case GN_ENDEDITCOMMIT: return kGridEditRowChanged;
      case GN_MAYMOVEROW: return notify.argB;
      case GN_ROWMOVED: {
        // The target's display order follows the rows.
        CGrid& grid = m_dialog.m_grid->Grid();
        // Settles the positions from the first upward. With target order A, B, C and list order C,
        // A, B, column C is found at 2 and moved to 0 in the first pass. A column that already
        // sits at its index is left alone.
        for (int32_t i = 0; i < grid.GetRowCount(); ++i) {
          auto* c = reinterpret_cast<GridColumn*>(grid.GetRowData(i));
          const int32_t from = target.PositionOf(c);
          if (c && from >= 0 && from != i) target.MoveColumn(from, i);
        }
        m_dialog.RelayoutTarget();
        m_dialog.m_changed = true;
        return 0;
      }
      case GN_HEADERMENU:
        // The item is removed and deleted, so this list's header menu does not offer Column
        // Properties for the list itself.
        if (auto* menu = reinterpret_cast<wxMenu*>(notify.argA))
          if (wxMenuItem* item = menu->FindItem(GridMenuIdOf(kGridCmdColumnProperties))) menu->Destroy(item);
        return notify.result;
      // Clears only the paste bit and keeps the other menu flags.
      case GN_CELLMENU: return notify.result & ~kGridMenuPaste;
      default: return notify.result;
    }
  }

 private:
  CGridColumnPropertiesDialog& m_dialog;
};

CGridColumnPropertiesDialog::CGridColumnPropertiesDialog(CGridWindow& target, int32_t position)
    : wxDialog(target.GetParent() ? wxGetTopLevelParent(&target) : nullptr, wxID_ANY, "Column Properties",
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_target(target),
      m_current(position) {
  // The snapshot is taken before any control exists that could change the target. The callback and
  // the columns of the list follow, and the rows come last, because showing them needs both.
  CGrid& grid = target.Grid();
  grid.SaveLayout(kGridLayoutProgramMask, m_savedLayout);
  // Visibility is saved apart from the layout, indexed by column number, because cancelling puts
  // it back through ShowColumn one column at a time.
  for (int32_t i = 0; i < grid.GetColumnCount(); ++i) m_savedHidden.push_back(grid.ColumnAt(i)->IsHidden());
  // Cleared again in the destructor; RunGridColumnProperties reads it to refuse a second dialog
  // over the same grid.
  grid.SetDialogOpen(kGridDialogColumnProperties, true);

  constexpr uint32_t d = kGridColumnPropertiesTemplate;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, kGridColumnsSelectText,
                              DialogText(d, "txtColumnsSelect", "Check the columns to show; select a column to move it:")),
             0, wxALL, 6);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_grid = new CGridWindow(this, kGridColumnsGrid, 0, nullptr, wxDefaultPosition, wxSize(660, 240));
  row->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
  auto* moves = new wxBoxSizer(wxVERTICAL);
  const struct {
    int id;
    const char* key;
    const char* english;
  } buttons[] = {{kGridMoveFirst, "btnMoveFirst", "Move &First"},
                 {kGridMoveBefore, "btnMoveBefore", "Move &Up"},
                 {kGridMoveAfter, "btnMoveAfter", "Move &Down"},
                 {kGridMoveLast, "btnMoveLast", "Move &Last"}};
  for (const auto& b : buttons) moves->Add(new wxButton(this, b.id, DialogText(d, b.key, b.english)), 0, wxEXPAND | wxBOTTOM, 4);
  row->Add(moves, 0, wxRIGHT, 6);
  sizer->Add(row, 1, wxEXPAND);
  sizer->Add(new wxStaticText(this, kGridColumnsMoveText,
                              DialogText(d, "txtColumnsMove", "The columns show in the order of this list.")),
             0, wxALL, 6);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  m_reset = new wxButton(this, kGridResetLayout, DialogText(d, "btnResetLayout", "&Reset Layout"));
  bottom->Add(m_reset, 0, wxRIGHT, 6);
  bottom->AddStretchSpacer();
  bottom->Add(new wxButton(this, wxID_OK, DialogText(0, "btnOK", "OK")), 0, wxRIGHT, 6);
  bottom->Add(new wxButton(this, wxID_CANCEL, DialogText(0, "btnCancel", "Cancel")), 0);
  sizer->Add(bottom, 0, wxEXPAND | wxALL, 6);

  CGrid& list = m_grid->Grid();
  m_callback = std::make_unique<Callback>(*this);
  // Set before the rows arrive, since the list has no other source for their texts.
  list.SetCallback(m_callback.get());
  // The check boxes' column as wide as its title (the automatic 17 pixels
  // would cut it to a letter).
  const std::string visible = DialogTextUtf8(d, "colVisible", "Visible");
  // Title width plus 12 pixels, held between 17 and 511. A title of 40 pixels gives 52, and one of
  // 600 stops at 511, which fits in nine bits and so cannot run into the flag bits combined with
  // it below.
  const uint32_t visibleWidth =
      static_cast<uint32_t>(std::clamp(m_grid->GetTextExtent(wxString::FromUTF8(visible)).x + 12, 17, 0x1FF));
  AddDialogColumn(list, visible, 0x3000000 | visibleWidth, "");
  AddDialogColumn(list, DialogTextUtf8(d, "colName", "Name"), 0x30000064, "");
  const char* altCaption = grid.GetAltNameCaption();
  const std::string alt = altCaption ? U16ToUtf8(WideOf(altCaption)) : std::string();
  // Without a caption for the second name the column is still added, with an empty header and a
  // different flag word. GetCellData answers by fixed column numbers, so leaving it out would
  // shift Width and Description.
  AddDialogColumn(list, alt, alt.empty() ? 0x30040064u : 0x30000064u, "");
  // Wider than 50 of 500: "100 prop" is cut at 50.
  AddDialogColumn(list, DialogTextUtf8(d, "colWidth", "Width"), 0x30000046, "");
  AddDialogColumn(list, DialogTextUtf8(d, "colDescription", "Description"), 0x3000015E, "");
  list.SetStyle(kGridStyleEnterMovesDown, kGridStyleEnterMovesDown);
  Fill();
  // Reset Layout only where the owner has a layout to go back to.
  m_reset->Enable(grid.Notify(GN_RESETLAYOUT, 1) != 0);

  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CGridColumnPropertiesDialog::OnButton, this);
  TranslateAndMirror(*this, d);
  // Runs after the translation, which can change the length of the labels that the sizer arranged.
  Layout();
  CentreOnParent();
  m_grid->SetFocus();
}

CGridColumnPropertiesDialog::~CGridColumnPropertiesDialog() {
  m_target.Grid().SetDialogOpen(kGridDialogColumnProperties, false);
  if (m_grid) {
    // The edit ends while the callback is still attached to answer the list.
    m_grid->Grid().EndEdit(kGridEndCancel, false);
    // The members, m_callback among them, are destroyed before the base class destroys the child
    // windows. Without this the list would be left with a pointer to a dead callback.
    m_grid->Grid().SetCallback(nullptr);
  }
}

// Rebuilds the rows from the target's present columns, one for each display position. The column
// to select is the one at m_current, or the target's current column when m_current is negative.
void CGridColumnPropertiesDialog::Fill() {
  CGrid& grid = m_target.Grid();
  CGrid& list = m_grid->Grid();
  std::vector<uintptr_t> rows;
  for (int32_t p = 0; p < grid.GetColumnCount(); ++p) rows.push_back(reinterpret_cast<uintptr_t>(grid.ColumnAtPosition(p)));
  list.DeleteAllRows(true);
  list.SetCallbackRows(rows.data(), static_cast<int32_t>(rows.size()));
  const GridColumn* current = grid.ColumnAtPosition(m_current >= 0 ? m_current : grid.GetCurColumn());
  const int32_t at = current ? std::max(0, grid.PositionOf(current)) : 0;
  // Keeps the index inside the list, and an empty list gives min(at, max(0, -1)) = 0. Column 1 is
  // the name, so the cursor does not start on the check box.
  list.SetCurrent(std::min(at, std::max(0, list.GetRowCount() - 1)), 1);
  m_grid->Refresh();
}

// The list is redrawn along with the target because its cells read the same column objects.
void CGridColumnPropertiesDialog::RelayoutTarget() {
  m_target.Grid().Relayout();
  m_target.UpdateLayout();
  m_target.Refresh();
  m_grid->Refresh();
}

// The move buttons only move the list's row; the resulting GN_ROWMOVED makes the callback move the
// target's column. Cases that break redraw the list, OK and Cancel end the dialog with 1 and 2,
// and other buttons are passed on by Skip.
void CGridColumnPropertiesDialog::OnButton(wxCommandEvent& event) {
  CGrid& list = m_grid->Grid();
  switch (event.GetId()) {
    // A distance of a million stands for "as far as it goes" and relies on MoveCurRow stopping at
    // the ends of the list.
    case kGridMoveFirst: list.MoveCurRow(-1000000); break;
    case kGridMoveBefore: list.MoveCurRow(-1); break;
    case kGridMoveAfter: list.MoveCurRow(1); break;
    case kGridMoveLast: list.MoveCurRow(1000000); break;
    case kGridResetLayout:
      // The rows point into the target's columns, so the edit and the rows go before the owner is
      // asked to reset, which may replace those columns. Fill then collects fresh pointers.
      // Filling before the notification would leave the list with the old ones.
      list.EndEdit(kGridEndCancel, false);
      list.DeleteAllRows(true);
      m_target.Grid().Notify(GN_RESETLAYOUT, 0);
      // Read after the reset, as the position given at the start may now belong to another column.
      m_current = m_target.Grid().GetCurColumn();
      RelayoutTarget();
      Fill();
      m_changed = true;
      break;
    case wxID_OK:
      list.EndEdit(kGridEndCommit, false);
      EndModal(1);
      return;
    case wxID_CANCEL: {
      list.EndEdit(kGridEndCancel, false);
      // Every column as visible as it was (its owner hears of each).
      CGrid& grid = m_target.Grid();
      // Bounded by both counts, because a reset may have left the target with more or fewer
      // columns than were saved.
      for (int32_t i = 0; i < grid.GetColumnCount() && i < static_cast<int32_t>(m_savedHidden.size()); ++i)
        grid.ShowColumn(i, m_savedHidden[static_cast<size_t>(i)]);
      EndModal(2);
      return;
    }
    default: event.Skip(); return;
  }
  m_grid->Refresh();
}

// Must run after ShowModal but while the dialog still exists, since it uses the saved layout and
// the list window. On cancel the button has already restored visibility, and loading the layout
// brings back the rest. The owner is notified after that, so it finds the final layout.
void CGridColumnPropertiesDialog::Finish(int result) {
  CGrid& grid = m_target.Grid();
  if (result == 1) {
    if (m_changed) grid.MarkLayoutChangedByUser();
  } else {
    // Order and widths back as they were.
    GridLoadLayout(grid, m_savedLayout);
    RelayoutTarget();
  }
  grid.Notify(GN_COLUMNPROPERTIESCLOSED, result);
  m_target.SetFocus();
}

// Returns 2, the same as a cancel, without showing anything when the dialog is already open over
// this grid or the current cell edit does not end.
int RunGridColumnProperties(CGridWindow& target, int32_t position) {
  if (target.Grid().IsDialogOpen(kGridDialogColumnProperties)) return 2;
  if (!target.Grid().EndEdit(kGridEndCommit, true)) return 2;
  int result;
  {
    CGridColumnPropertiesDialog dialog(target, position);
    result = dialog.ShowModal();
    // Any way of closing other than OK counts as a cancel, so Finish restores the layout.
    if (result != 1) result = 2;
    dialog.Finish(result);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Find & Replace

CGridFindReplaceDialog::CGridFindReplaceDialog(CGridWindow& target, int32_t row, int32_t position)
    : wxDialog(wxGetTopLevelParent(&target), wxID_ANY, "Find & Replace"), m_target(target) {
  CGrid& grid = target.Grid();
  // The caller gives a display position but the search works by column number, so it is converted
  // once here and later column moves do not matter. With no column at the position the number is 0
  // and the dialog only finds.
  const GridColumn* column = grid.ColumnAtPosition(position);
  m_columnNumber = column ? column->number : 0;
  m_editable = column && GridIsColumnEditable(grid, m_columnNumber);
  grid.SetDialogOpen(kGridDialogFindReplace, true);
  // Without a clicked row the cursor goes to row 0. In a grid with no rows neither branch runs and
  // the cursor stays put.
  if (row < 0 && grid.GetRowCount() > 0) grid.SetCurrentState(0, 0, position, position);
  else if (row >= 0) grid.SetCurrentState(row, row, position, position);
  target.Refresh();

  constexpr uint32_t d = kGridFindReplaceTemplate;
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* fields = new wxFlexGridSizer(3, 4, 6);
  fields->AddGrowableCol(1);
  fields->Add(new wxStaticText(this, kGridFindText, DialogText(d, "txtFind", "Fi&nd what:")), 0, wxALIGN_CENTER_VERTICAL);
  m_find = CreateComboW(this, kGridFindCombo, CBS_DROPDOWN, wxDefaultPosition, wxSize(240, -1));
  fields->Add(m_find, 1, wxEXPAND);
  fields->Add(new wxButton(this, kGridPickTextButton, DialogText(d, "txtPickText", "&Pick..."), wxDefaultPosition,
                           wxDefaultSize, wxBU_EXACTFIT),
              0);
  fields->Add(new wxStaticText(this, kGridReplaceText, DialogText(d, "txtReplaceWith", "Re&place with:")), 0,
              wxALIGN_CENTER_VERTICAL);
  m_replace = CreateComboW(this, kGridReplaceCombo, CBS_DROPDOWN, wxDefaultPosition, wxSize(240, -1));
  fields->Add(m_replace, 1, wxEXPAND);
  fields->AddSpacer(1);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(fields, 0, wxEXPAND | wxBOTTOM, 8);
  m_matchCase = new wxCheckBox(this, kGridMatchCase, DialogText(d, "chkMatchCase", "Match &case"));
  m_entireCells = new wxCheckBox(this, kGridEntireCells, DialogText(d, "chkEntireCells", "Find &entire cells only"));
  left->Add(m_matchCase, 0, wxBOTTOM, 4);
  left->Add(m_entireCells, 0);
  sizer->Add(left, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* findNext = new wxButton(this, wxID_OK, DialogText(d, "btnFindNext", "&Find Next"));
  // Enter therefore searches, and pressing it again goes on searching, as the dialog stays open.
  findNext->SetDefault();
  buttons->Add(findNext, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, kGridReplaceButton, DialogText(d, "btnReplace", "&Replace")), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, kGridReplaceAllButton, DialogText(d, "btnReplaceAll", "Replace &All")), 0,
               wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, DialogText(0, "btnClose", "Close")), 0, wxEXPAND);
  sizer->Add(buttons, 0, wxALL, 8);

  // The histories and the options as the last run left them.
  FillCombo(*m_find, FindHistory());
  // Item 0 is the most recent text, so the box opens with the last search filled in.
  if (CountItems(FindHistory()) > 0) m_find->SetTextW(WideOf(GetItem(FindHistory(), 0)));
  LoadItemsFromProfile(m_replaceHistory, kFindReplaceWithValue);
  // The stored list may hold more than the limit of 20, so it is cut before it reaches the combo.
  TruncateItems(m_replaceHistory, kFindHistoryMax);
  FillCombo(*m_replace, m_replaceHistory);
  if (CountItems(m_replaceHistory) > 0) m_replace->SetTextW(WideOf(GetItem(m_replaceHistory, 0)));
  // Starts at 0, so both boxes are clear when there is no settings key.
  uint32_t flags = 0;
  if (HKEY key = GetSettingsKey(false)) RegReadDword(key, kFindReplaceFlagsValue, flags);
  m_matchCase->SetValue((flags & kFindReplaceMatchCase) != 0);
  m_entireCells->SetValue((flags & kFindReplaceEntireCells) != 0);

  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CGridFindReplaceDialog::OnButton, this);
  TranslateAndMirror(*this, d);
  if (!m_editable) {
    // Nothing to replace in a column that cannot be edited.
    for (int id : {kGridReplaceText, kGridReplaceCombo, kGridReplaceButton, kGridReplaceAllButton})
      if (wxWindow* w = FindWindow(id)) {
        // Hidden rather than left out: m_replace has to stay a valid pointer because Run reads its
        // text in find-only mode too.
        w->Hide();
        w->Disable();
      }
    SetTitle(DialogText(d, "txtCaptionFind", "Find"));
  }
  Layout();
  // The size is worked out again, since translated labels and hidden controls change the space
  // that is needed.
  GetSizer()->SetSizeHints(this);
  CentreOnParent();
  m_find->SetFocus();
}

CGridFindReplaceDialog::~CGridFindReplaceDialog() { m_target.Grid().SetDialogOpen(kGridDialogFindReplace, false); }

uint32_t CGridFindReplaceDialog::Options() const {
  return (m_matchCase->GetValue() ? kFindReplaceMatchCase : 0) | (m_entireCells->GetValue() ? kFindReplaceEntireCells : 0);
}

// Does the work of Find Next, Replace and Replace All. It records the texts, runs one search from
// the current row and returns the grid's result; a result of zero or less also brings up the
// not-found message.
int32_t CGridFindReplaceDialog::Run(bool replacing, bool all) {
  CGrid& grid = m_target.Grid();
  // Both texts are copied before the combos are refilled. The search below holds bare pointers
  // into these strings, so they have to live until FindReplace returns.
  const std::u16string find = m_find->GetTextW();
  const std::u16string replacement = m_replace->GetTextW();
  // Both texts join their histories, most recent first.
  PushRecentWide(FindHistory(), find.c_str(), kFindHistoryMax);
  FillCombo(*m_find, FindHistory());
  // Set again after the refill, so the box shows the searched text whatever the refill did to it.
  m_find->SetTextW(find);
  if (m_editable) {
    PushRecentWide(m_replaceHistory, replacement.c_str(), kFindHistoryMax);
    FillCombo(*m_replace, m_replaceHistory);
    m_replace->SetTextW(replacement);
  }
  const uint32_t options = Options();
  GridSearch search;
  // A grid without a current row reports a negative index, and the search then starts at row 0.
  search.startRow = std::max(grid.GetCurRow(), 0);
  search.column = m_columnNumber;
  // The option bits kept in the settings and the flags of the search are separate sets, so each
  // bit is mapped on its own. Passing the options straight through would mix the two.
  search.options = ((options & kFindReplaceMatchCase) ? kGridFindMatchCase : 0) |
                   ((options & kFindReplaceEntireCells) ? kGridFindEntireCells : 0) | (all ? kGridFindReplaceAll : 0);
  search.find = find.c_str();
  // A null replacement makes this a plain find. An empty replacement is not null, so it deletes
  // the found text instead.
  search.replacement = replacing && m_editable ? replacement.c_str() : nullptr;
  const int32_t found = grid.FindReplace(search);
  m_target.Refresh();
  if (found <= 0) {
    const GridColumn* column = grid.ColumnAt(m_columnNumber);
    const std::u16string header = column ? WideOf(GetPacked(column->header)) : std::u16string();
    ShowMessage(MB_OK | MB_ICONINFORMATION, kMsgGridNotFound, 2, find.c_str(), header.c_str());
  }
  return found;
}

int32_t CGridFindReplaceDialog::FindNext() { return Run(false, false); }
// In find-only mode this returns 0 before Run, so neither the histories nor the grid are touched.
int32_t CGridFindReplaceDialog::Replace(bool all) { return m_editable ? Run(true, all) : 0; }

void CGridFindReplaceDialog::Pick() {
  std::u16string chosen;
  // A cancelled pick leaves the find box as it was; the focus returns to it either way.
  if (RunGridPickText(this, m_target.Grid(), m_columnNumber, m_find->GetTextW(), chosen)) m_find->SetTextW(chosen);
  m_find->SetFocus();
}

// Called when the Close button ends the dialog, not after each search, so the options stored are
// those set at that moment.
void CGridFindReplaceDialog::StoreSettings() {
  SaveItemsToProfile(m_replaceHistory, kFindReplaceWithValue);
  if (HKEY key = GetSettingsKey(true)) {
    RegWriteDword(key, kFindReplaceFlagsValue, Options());
    RegCloseKey(key);
  }
}

void CGridFindReplaceDialog::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    // The event is not skipped, which keeps the default wxDialog handling of wxID_OK from closing
    // the dialog after a search.
    case wxID_OK: FindNext(); break;
    case kGridReplaceButton: Replace(false); break;
    case kGridReplaceAllButton: Replace(true); break;
    case kGridPickTextButton: Pick(); break;
    case wxID_CANCEL:
      StoreSettings();
      EndModal(wxID_CANCEL);
      break;
    default: event.Skip(); break;
  }
}

// 0 means the dialog did not run, because one is already open or the cell edit did not end.
// Otherwise the result is that of ShowModal.
int RunGridFindReplace(CGridWindow& target, int32_t row, int32_t position) {
  if (target.Grid().IsDialogOpen(kGridDialogFindReplace)) return 0;
  if (!target.Grid().EndEdit(kGridEndCommit, true)) return 0;
  int result;
  {
    CGridFindReplaceDialog dialog(target, row, position);
    result = dialog.ShowModal();
  }
  // Comes after the inner block has destroyed the dialog, so closing it cannot take the focus away
  // again.
  target.SetFocus();
  return result;
}

// ---------------------------------------------------------------------------
// Pick Text

class CGridPickTextDialog::Callback final : public CGridCallback {
 public:
  explicit Callback(CGridPickTextDialog& dialog) : m_dialog(dialog) {}
  intptr_t OnNotify(GridNotify& notify) override {
    if (notify.code == GN_DBLCLICK && notify.rowIndex >= 0) {
      // Closing waits until the list has finished handling the double-click, as it is still inside
      // its own notification here. By then the dialog may have been closed another way, hence the
      // IsModal check.
      m_dialog.CallAfter([dialog = &m_dialog] {
        if (dialog->IsModal()) dialog->EndModal(wxID_OK);
      });
    }
    return notify.result;
  }

 private:
  CGridPickTextDialog& m_dialog;
};

CGridPickTextDialog::CGridPickTextDialog(wxWindow* parent, CGrid& target, int32_t columnNumber,
                                         const std::u16string& current)
    : wxDialog(parent, wxID_ANY, "Pick Text", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  constexpr uint32_t d = kGridPickTextTemplate;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Wide enough for the proportional widths to share it.
  m_grid = new CGridWindow(this, kGridPickGrid, 0, nullptr, wxDefaultPosition, wxSize(620, 260));
  sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, DialogText(0, "btnOK", "OK")), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, DialogText(0, "btnCancel", "Cancel")), 0);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

  CGrid& list = m_grid->Grid();
  m_callback = std::make_unique<Callback>(*this);
  // Attached for the double-click only; unlike the rows of Column Properties, the rows here hold
  // their own texts.
  list.SetCallback(m_callback.get());
  list.SetStyle(kGridStyleFullRow | kGridStyleWholeRow, kGridStyleFullRow | kGridStyleWholeRow);
  AddDialogColumn(list, DialogTextUtf8(d, "colText", "Text"), 0x300001F4,
                  DialogTextUtf8(d, "colTextDescription", "Text to select"));
  // 100 of 600 rather than 50 of 550: the title fits.
  AddDialogColumn(list, DialogTextUtf8(d, "colInstances", "# Instances"), 0x30000064 | kGridColRightAligned,
                  DialogTextUtf8(d, "colInstancesDescription", "Number of instances the string is found"),
                  &GridNumericCompare);
  // Every text of the column, counted.
  std::map<std::u16string, int32_t> counts;
  TextBuffer scratch;
  int32_t rows = target.GetRowCount();
  // A placeholder row at the end is not counted, as it would add a text that no real row holds.
  // The test for rows above zero keeps the index from becoming -1.
  if (rows > 0 && target.GetRowRecord(rows - 1)->IsPlaceholder()) --rows;
  // A text seen for the first time starts at 0 and goes to 1. A column holding red, blue, red
  // gives blue 1 and red 2.
  for (int32_t r = 0; r < rows; ++r) ++counts[WideOf(target.GetCellText(r, columnNumber, scratch))];
  for (const auto& [text, count] : counts) {
    const std::string utf8 = U16ToUtf8(text);
    const std::string number = std::to_string(count);
    // One text for each column, ended by null. The pointers refer to the two strings above, which
    // live through the call.
    const char* texts[] = {utf8.c_str(), number.c_str(), nullptr};
    GridAddRowTexts(list, texts, 0);
  }
  list.Sort(0, 1);
  // Looked up after the sort, because sorting changes the row indexes. When the find text matches
  // no row exactly, row 0 is selected.
  int32_t at = 0;
  for (int32_t r = 0; r < list.GetRowCount(); ++r)
    if (WideOf(list.GetRowRecord(r)->Text(0)) == current) at = r;
  if (list.GetRowCount() > 0) list.SetCurrent(at, 0);

  SetSizerAndFit(sizer);
  TranslateAndMirror(*this, d);
  Layout();
  CentreOnParent();
  m_grid->SetFocus();
  // Scrolling waits until the layout has given the list its final height, which decides the rows
  // that are visible.
  m_grid->EnsureRowVisible(at);
}

CGridPickTextDialog::~CGridPickTextDialog() {
  // As in Column Properties, the callback is destroyed before the child window, so the list has to
  // let go of it first.
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
}

// Gives an empty string when there is no row record for the current row, as in an empty list.
std::u16string CGridPickTextDialog::Chosen() {
  CGrid& list = m_grid->Grid();
  const GridRow* row = list.GetRowRecord(list.GetCurRow());
  return row ? WideOf(row->Text(0)) : std::u16string();
}

bool RunGridPickText(wxWindow* parent, CGrid& target, int32_t columnNumber, const std::u16string& current,
                     std::u16string& chosen) {
  CGridPickTextDialog dialog(parent, target, columnNumber, current);
  if (dialog.ShowModal() != wxID_OK) return false;
  // Read while the dialog still exists, since the text comes from its list. After a cancel chosen
  // keeps the value the caller gave it.
  chosen = dialog.Chosen();
  return true;
}
