/*
 * Places a real child control, a check box or a combo, over the grid cell being edited and drives
 * it through the grid's editor interface. The constructors size the control from the cell's
 * rectangle and leave it hidden and disabled, so Show, Enable and Focus have to follow before it
 * can be used. Text, show, enable and focus calls go to the base editor first and then to the
 * control if it still exists, which the weak reference tells. Notices from the control become
 * OnEditorCommand calls on the grid, while work that needs the control shown, or may end the edit,
 * is queued with CallAfter.
 */
#include "controls/grid/GridCellEditors.h"

#include <algorithm>

#include "controls/EditW.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"

namespace {

bool IsCheckedCharacter(char16_t c) { return c == u'1' || c == u'T' || c == u'Y' || c == u't' || c == u'y'; }

// A check box's text as the box reads it back: the state, then the label.
std::u16string NormalisedCheckText(std::u16string_view text) {
  // A cell without a text compares equal to an unchecked box without a label.
  if (text.empty()) return u"0";
  // The first character is used up as the state even when it is part of a word: "Yellow" becomes
  // "1ellow", "Open" becomes "0pen".
  std::u16string out(1, IsCheckedCharacter(text.front()) ? u'1' : u'0');
  out.append(text.substr(1));
  return out;
}

wxRect ToWxRect(const RECT& r, int32_t inset) {
  // The inset moves the left edge only: left 10, right 60 and inset 1 give x 11 and width 49, so
  // the right edge stays at 60. Both sizes are held at 1 or more because wxWidgets reads a size of
  // -1 as "use the default".
  return wxRect(r.left + inset, r.top, std::max<int>(r.right - r.left - inset, 1), std::max<int>(r.bottom - r.top, 1));
}

}  // namespace

uint32_t ComboEditorStyleOfKind(uint32_t kind) {
  switch (kind) {
    case kGridCellList: return 0x40000023;
    case kGridCellListFilled: return 0x40000123;
    case kGridCellCombo: return 0x40000022;
    case kGridCellComboFilled: return 0x40000122;
    default: return 0x40000021;
  }
}

int32_t ComboEditorInsetOfKind(uint32_t kind) { return kind == kGridCellList || kind == kGridCellListFilled ? 0 : 1; }

// ---------------------------------------------------------------------------
// The check box

CGridCheckBoxEditor::CGridCheckBoxEditor(CGridWindow& window, int32_t rowIndex, int32_t columnNumber)
    : CGridCellEditor(window.Grid(), rowIndex, columnNumber, kGridCellCheck), m_window(window) {
  SetLeftInset(0);
  const GridColumn* column = window.Grid().ColumnAt(columnNumber);
  // EditorRect and PrepareCellAt take the column's position, not its number; a number without a
  // column gives -1.
  const int32_t position = column ? window.Grid().PositionOf(column) : -1;
  const RECT cell = window.EditorRect(rowIndex, position);
  CGridCellPainter& painter = window.Painter();
  COLORREF text = painter.colours.windowText;
  // The painter's foreground is read only after PrepareCellAt has succeeded, so the order of the
  // two tests matters. Otherwise the box keeps the window text colour.
  if (window.PrepareCellAt(rowIndex, position) && painter.foreground != kGridNoColour) text = painter.foreground;
  // The canvas owns the box as its parent window; m_box only watches it and turns empty when the
  // box is destroyed.
  auto* box = new CCheckBox(window.Canvas(), window.Grid().GetControlId(), text & 0xFFFFFF);
  box->SetSize(ToWxRect(cell, 0));
  box->SetDrawFont(painter.GetBaseFont());
  box->SetLayoutDirection(window.IsRightToLeft() ? wxLayout_RightToLeft : wxLayout_LeftToRight);
  box->Hide();
  box->Disable();
  // Asked for when the box needs it instead of being stored, so a changed cell colour is picked
  // up. The window is held by reference and has to outlive the box.
  box->background = [&window] { return window.CurrentCellColour(); };
  // Keys other than Space are the grid's (message 10927).
  box->forwardKey = [&window](int key, bool shift, bool ctrl, bool alt) {
    return window.OnForwardedEditorKey(key, shift, ctrl, alt);
  };
  box->Bind(EVT_ZQ_CHECKBOX, [this](wxCommandEvent& event) {
    if (event.GetInt() == kCheckBoxClickedCode)
      m_window.Grid().OnEditorCommand(this, kGridEditorClicked, event.GetExtraLong());
    // The notices end here: the dialog around the grid has no part in them.
  });
  m_box = box;
}

CGridCheckBoxEditor::~CGridCheckBoxEditor() {
  if (CCheckBox* box = m_box.get()) box->Destroy();
}

// The box is asked first because the user's clicks change its state without passing through
// SetText.
std::u16string CGridCheckBoxEditor::GetText() const { return m_box ? m_box->GetTextW() : CGridCellEditor::GetText(); }

void CGridCheckBoxEditor::SetText(std::u16string_view text) {
  CGridCellEditor::SetText(text);
  if (m_box) m_box->SetTextW(text);
}

bool CGridCheckBoxEditor::IsUnchanged() const { return GetText() == NormalisedCheckText(InitialText()); }

void CGridCheckBoxEditor::TypeChar(char16_t c) {
  if (c == u' ' && m_box) m_box->Click(!m_box->GetCheck());
}

void CGridCheckBoxEditor::Show(bool show) {
  CGridCellEditor::Show(show);
  if (m_box) m_box->Show(show);
}

void CGridCheckBoxEditor::Enable(bool enable) {
  CGridCellEditor::Enable(enable);
  if (m_box) m_box->Enable(enable);
}

void CGridCheckBoxEditor::Focus() {
  CGridCellEditor::Focus();
  if (m_box) m_box->SetFocus();
}

void CGridCheckBoxEditor::Move(const RECT& cell) {
  if (!m_box) return;
  m_box->SetSize(ToWxRect(cell, 0));
  m_box->Refresh(false);
}

HWND CGridCheckBoxEditor::Window() const { return m_box ? ToHandle(m_box.get()) : nullptr; }

wxPoint CGridCheckBoxEditor::BoxPoint(int32_t x, int32_t y) const {
  // Goes from canvas to screen to box coordinates. m_box is not tested here, so callers must do
  // that first.
  return m_box->ScreenToClient(m_window.Canvas()->ClientToScreen(wxPoint(x, y)));
}

bool CGridCheckBoxEditor::TakePress(int32_t x, int32_t y) {
  if (!m_box || !m_box->IsShown()) return false;
  const wxPoint at = BoxPoint(x, y);
  // The point is relative to the box, so a rectangle at 0,0 of the client size is enough. A press
  // outside it is refused and left to the caller.
  if (!wxRect(m_box->GetClientSize()).Contains(at)) return false;
  m_box->BeginPress(at, false);
  return true;
}

void CGridCheckBoxEditor::MovePress(int32_t x, int32_t y) {
  // No bounds test, unlike TakePress: a drag may leave the box, and the box still has to learn
  // where the pointer is.
  if (m_box) m_box->MovePress(BoxPoint(x, y));
}

void CGridCheckBoxEditor::EndPress(int32_t x, int32_t y) {
  if (m_box) m_box->EndPress(BoxPoint(x, y));
}

// ---------------------------------------------------------------------------
// The combo

CGridComboEditor::CGridComboEditor(CGridWindow& window, int32_t rowIndex, int32_t columnNumber, uint32_t kind)
    : CGridCellEditor(window.Grid(), rowIndex, columnNumber, kind), m_window(window), m_style(ComboEditorStyleOfKind(kind)) {
  // Has to come before the rectangle below is worked out, which reads LeftInset().
  SetLeftInset(ComboEditorInsetOfKind(kind));
  const GridColumn* column = window.Grid().ColumnAt(columnNumber);
  const int32_t position = column ? window.Grid().PositionOf(column) : -1;
  const RECT cell = window.EditorRect(rowIndex, position);
  const wxRect place = ToWxRect(cell, LeftInset());
  // The mask drops the window style bit and passes the combo's form and sort bit: 0x40000123
  // becomes 0x123.
  CComboBase* combo = CreateComboGrid(window.Canvas(), window.Grid().GetControlId(), m_style & 0xFFFF,
                                      place.GetPosition(), place.GetSize());
  combo->SetFont(window.Canvas()->GetFont());
  combo->SetRightToLeft(window.IsRightToLeft());
  combo->Hide();
  combo->Disable();
  combo->Bind(EVT_ZQ_COMBO, &CGridComboEditor::OnNotice, this);
  m_combo = combo;
}

CGridComboEditor::~CGridComboEditor() {
  if (CComboBase* combo = m_combo.get()) {
    // Unbound before the list is closed, so that a close-up notice raised by this cannot reach an
    // editor that is being destroyed.
    combo->Unbind(EVT_ZQ_COMBO, &CGridComboEditor::OnNotice, this);
    if (combo->IsDropped()) combo->CloseDropDown(false);
    combo->Destroy();
  }
}

void CGridComboEditor::OnNotice(CComboEvent& event) {
  switch (event.code) {
    case CBN_SELCHANGE: Grid().OnEditorCommand(this, kGridEditorSelChange); break;
    case CBN_CLOSEUP: {
      Grid().OnEditorCommand(this, kGridEditorCloseUp);
      // A choice from the list is the edit: it is taken as soon as the
      // list closes (a list closed without one leaves the editor open).
      if (!IsUnchanged()) {
        CGrid* grid = &Grid();
        const CGridCellEditor* self = this;
        // Queued because EndEdit may delete this editor while its combo is still sending the
        // notice. By the time the call runs the editor may be gone, so self is only compared with
        // the grid's current editor and is not dereferenced.
        m_window.CallAfter([grid, self] {
          if (grid->GetEditor() == self) grid->EndEdit(kGridEndCommit, true);
        });
      }
      break;
    }
    default: break;
  }
  // The notices end here: a dialog handling combos of the grid's id must
  // not take the editor's for its own.
}

std::u16string CGridComboEditor::GetText() const { return m_combo ? m_combo->GetTextW() : CGridCellEditor::GetText(); }

void CGridComboEditor::SetText(std::u16string_view text) {
  CGridCellEditor::SetText(text);
  if (!m_combo) return;
  m_combo->SetTextW(text);
  // With an empty text the search is skipped, and the choice stays as SetTextW left it.
  if (m_combo->IsListMode() && !text.empty()) {
    // The list's row of that text becomes the current choice.
    ComboFindByWindowText(ToHandle(m_combo.get()), text);
  }
}

void CGridComboEditor::SetSelection(int32_t from, int32_t to) {
  CGridCellEditor::SetSelection(from, to);
  CEditW* edit = m_combo ? m_combo->Edit() : nullptr;
  if (!edit) return;
  const long last = edit->GetLastPosition();
  // A negative position means the end of the text, and larger ones are capped there: with 5
  // characters, 0 and -1 select 0 to 5, and -1 and -1 put the caret at 5. Passed on as they are,
  // two values of -1 would make wxWidgets select everything.
  edit->SetSelection(from < 0 ? last : std::min<long>(from, last), to < 0 ? last : std::min<long>(to, last));
}

void CGridComboEditor::GetSelection(int32_t& from, int32_t& to) const {
  CEditW* edit = m_combo ? m_combo->Edit() : nullptr;
  // A drop-down list has no edit part, so the base editor's selection stands in.
  if (!edit) return CGridCellEditor::GetSelection(from, to);
  long a = 0, b = 0;
  edit->GetSelection(&a, &b);
  from = static_cast<int32_t>(a);
  to = static_cast<int32_t>(b);
}

void CGridComboEditor::Show(bool show) {
  CGridCellEditor::Show(show);
  if (!m_combo) return;
  // Closed first, so that no list stays open under a hidden face.
  if (!show && m_combo->IsDropped()) m_combo->CloseDropDown(false);
  m_combo->Show(show);
}

void CGridComboEditor::Enable(bool enable) {
  CGridCellEditor::Enable(enable);
  if (m_combo) m_combo->Enable(enable);
}

void CGridComboEditor::Focus() {
  CGridCellEditor::Focus();
  if (!m_combo) return;
  // An editable combo types in its inner edit box, so that takes the focus; a drop-down list takes
  // it itself.
  if (CEditW* edit = m_combo->Edit()) edit->SetFocus();
  else m_combo->SetFocus();
}

void CGridComboEditor::PostKey(char16_t key) {
  CGridCellEditor::PostKey(key);
  if (!m_combo) return;
  // Message 0x724 once the combo is up: the typed key filters an edit
  // combo's list and searches a drop-down list.
  wxWeakRef<CComboBase> combo = m_combo.get();
  // The weak reference is copied into the queued call, which does nothing if the combo is
  // destroyed before it runs.
  m_window.CallAfter([combo, key] {
    if (CComboBase* c = combo.get()) c->TypingRefresh(key, true);
  });
}

void CGridComboEditor::FillList() {
  // Adds no items; it only has the combo sort those it already holds.
  if (m_combo) m_combo->SortItems();
}

void CGridComboEditor::DropDown() {
  if (!m_combo) return;
  // Once shown: the list is placed under the face.
  wxWeakRef<CComboBase> combo = m_combo.get();
  m_window.CallAfter([combo] {
    // Tested when the call runs, since the combo may have been hidden, opened or destroyed in the
    // meantime.
    if (CComboBase* c = combo.get(); c && c->IsShown() && !c->IsDropped()) c->OpenDropDown();
  });
}

bool CGridComboEditor::IsListOpen() const { return m_combo && m_combo->IsDropped(); }

bool CGridComboEditor::HasCaret() const { return m_combo && m_combo->Edit() != nullptr; }

void CGridComboEditor::Move(const RECT& cell) {
  if (!m_combo) return;
  m_combo->SetSize(ToWxRect(cell, LeftInset()));
  m_combo->Refresh(false);
}

HWND CGridComboEditor::Window() const { return m_combo ? ToHandle(m_combo.get()) : nullptr; }

// ---------------------------------------------------------------------------
// The factories

CGridCellEditor* NewComboEditor(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  CGridWindow* window = CGridWindow::FromHandle(grid.GetWindow());
  if (!window) return nullptr;
  const GridColumn* column = grid.ColumnAt(columnNumber);
  // An unknown column counts as a plain edit cell, which gives the combo its simple edit form.
  return new CGridComboEditor(*window, rowIndex, columnNumber, column ? column->Kind() : kGridCellEdit);
}

CGridCellEditor* NewCheckBoxEditor(CGrid& grid, int32_t rowIndex, int32_t columnNumber) {
  CGridWindow* window = CGridWindow::FromHandle(grid.GetWindow());
  if (!window) return nullptr;
  return new CGridCheckBoxEditor(*window, rowIndex, columnNumber);
}
