/*
 * Puts a native text control over a grid cell and keeps it in step with the editor base class,
 * whose stored text and selection serve as the fallback once the control is gone. BeginEdit
 * creates the editor, fills in its text, and only then enables, shows and focuses it, setting the
 * caret last. Key presses are offered to the grid window first and reach the control only if the
 * window declines them. The factory at the end chooses the editor for a column, or a headless one
 * when the grid has no window.
 */
#include "controls/grid/GridEditWindow.h"

#include <algorithm>

#include "controls/WindowHandle.h"
#include "controls/grid/GridCellEditors.h"
#include "controls/grid/GridWindow.h"

CGridEditBox::CGridEditBox(CGridWindow& window, int32_t rowIndex, int32_t columnNumber, uint32_t kind)
    : CGridCellEditor(window.Grid(), rowIndex, columnNumber, kind), m_window(window) {
  const GridColumn* column = window.Grid().ColumnAt(columnNumber);
  const int32_t position = column ? window.Grid().PositionOf(column) : -1;
  const RECT cell = window.EditorRect(rowIndex, position);
  auto* control = new wxTextCtrl(window.Canvas(), wxID_ANY, wxString(), wxPoint(cell.left, cell.top),
                                 wxSize(std::max<int>(cell.right - cell.left, 1), std::max<int>(cell.bottom - cell.top, 1)),
                                 wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxWANTS_CHARS |
                                     ((column && (column->flags & kGridColRightAligned)) ? wxTE_RIGHT : 0));
  control->SetFont(window.Canvas()->GetFont());
  // Stays hidden and disabled until BeginEdit has delivered GN_EDITORCREATED, since the owner's
  // answer decides whether it is shown at all.
  control->Hide();
  control->Disable();
  // Keys that end or leave the edit belong to the grid.
  control->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (!m_window.OnEditorKey(event.GetKeyCode(), event.ShiftDown())) event.Skip();
  });
  control->Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
    // Enter and Tab were handled as keys; their characters add nothing.
    const int c = event.GetKeyCode();
    if (c == WXK_RETURN || c == WXK_TAB || c == WXK_ESCAPE) return;
    event.Skip();
  });
  m_control = control;
}

// The canvas, as parent, may have destroyed the control already; the weak reference is then null
// and nothing is destroyed twice.
CGridEditBox::~CGridEditBox() {
  if (wxTextCtrl* control = m_control.get()) control->Destroy();
}

std::u16string CGridEditBox::GetText() const {
  return m_control ? FromWxString(m_control->GetValue()) : CGridCellEditor::GetText();
}

void CGridEditBox::SetText(std::u16string_view text) {
  CGridCellEditor::SetText(text);
  // ChangeValue: no text event, as no key was typed.
  if (m_control) m_control->ChangeValue(ToWxString(text));
}

void CGridEditBox::SetSelection(int32_t from, int32_t to) {
  CGridCellEditor::SetSelection(from, to);
  if (!m_control) return;
  const long last = m_control->GetLastPosition();
  // Negative or too large offsets mean the end: with five characters, -1 and 9 both become 5.
  m_control->SetSelection(from < 0 ? last : std::min<long>(from, last), to < 0 ? last : std::min<long>(to, last));
}

void CGridEditBox::GetSelection(int32_t& from, int32_t& to) const {
  if (!m_control) return CGridCellEditor::GetSelection(from, to);
  long a = 0, b = 0;
  m_control->GetSelection(&a, &b);
  from = static_cast<int32_t>(a);
  to = static_cast<int32_t>(b);
}

void CGridEditBox::Show(bool show) {
  CGridCellEditor::Show(show);
  if (m_control) m_control->Show(show);
}

void CGridEditBox::Enable(bool enable) {
  CGridCellEditor::Enable(enable);
  if (m_control) m_control->Enable(enable);
}

void CGridEditBox::Focus() {
  CGridCellEditor::Focus();
  if (m_control) m_control->SetFocus();
}

HWND CGridEditBox::Window() const { return m_control ? ToHandle(m_control.get()) : nullptr; }

CGridCellEditor* MakeGridEditorWindow(GridEditorKind kind, CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  CGridWindow* window = CGridWindow::FromHandle(grid.GetWindow());
  if (!window) return GridHeadlessEditorFactory(grid, rowIndex, columnNumber);
  const GridColumn* column = grid.ColumnAt(columnNumber);
  switch (kind) {
    case GridEditorKind::kEdit:
    case GridEditorKind::kSuggest:
      // Suggestions need no control of their own here: BeginEdit fills the editor's list according
      // to the column's kind.
      return new CGridEditBox(*window, rowIndex, columnNumber, column ? column->Kind() : kGridCellEdit);
    case GridEditorKind::kCheck:
      return NewCheckBoxEditor(grid, rowIndex, columnNumber);
    case GridEditorKind::kCombo:
      return NewComboEditor(grid, rowIndex, columnNumber);
    default:
      return nullptr;
  }
}
