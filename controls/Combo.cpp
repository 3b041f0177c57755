/*
 * Builds a combo box from a painted face or an edit child, a drop button and a grid in a pop-up
 * window. Items are kept in a store and shown as grid rows; typing may leave fewer rows than
 * items, or hide some behind a "show all" row. Keys, typing and presses end in OpenDropDown,
 * TypingRefresh or ChooseRow, and the owner hears of them through SendToParent, whose result can
 * take over a key. State lies in m_flags and in two row pointers, m_current and m_showAll, which
 * must be cleared whenever their rows are deleted. Work that would change the list inside one of
 * its own events is queued with CallAfter.
 */
#include "controls/Combo.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "controls/EditW.h"
#include "controls/Menus.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridWindow.h"
#include "controls/WindowUtils.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TypeAhead.h"
#include "foundation/text/Unicode.h"

wxDEFINE_EVENT(EVT_ZQ_COMBO, CComboEvent);

namespace {

// The typed text is filtered on at most this many units.
constexpr size_t kComboTypedLimit = 300;

// One setting for the whole program, not one for each combo. Zero means an automatic list opens
// below the face.
uint32_t g_autoListPosition = 0;

std::u16string FoldForFilter(std::u16string_view text) {
  std::u16string in(text.substr(0, kComboTypedLimit));
  // Folding may lengthen the text, so the buffer has twice the room and 8 more: 300 units get 608.
  // The returned count is held between 0 and that size, and the result is then cut at its first
  // null, so a failed fold gives an empty string.
  std::u16string out(in.size() * 2 + 8, u'\0');
  const int32_t n = FoldAccentsLowerCaseW(out.data(), static_cast<int32_t>(out.size()), in.c_str());
  out.resize(static_cast<size_t>(std::max(0, std::min<int32_t>(n, static_cast<int32_t>(out.size())))));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

std::u16string Utf8ToWide(std::string_view utf8) { return Utf8ToU16(utf8); }

COLORREF SystemColour(wxSystemColour which) {
  const wxColour colour = wxSystemSettings::GetColour(which);
  return RGB(colour.Red(), colour.Green(), colour.Blue());
}

DrawFont FaceFont(const wxFont& font, int dpi) {
  DrawFont out;
  const std::string face = font.GetFaceName().utf8_string();
  if (!face.empty()) out.face = face;
  // Points become pixels at 72 points to the inch: 9 points at 96 dpi give 12. The minimum of 1
  // keeps a tiny font from rounding to a height of zero.
  out.height = std::max(1, static_cast<int32_t>(std::lround(font.GetFractionalPointSize() * dpi / 72.0)));
  out.weight = font.GetNumericWeight();
  out.italic = font.GetStyle() == wxFONTSTYLE_ITALIC;
  return out;
}

}  // namespace

uint32_t GetComboAutoListPosition() { return g_autoListPosition; }
void SetComboAutoListPosition(uint32_t choice) { g_autoListPosition = choice & (kComboAutoAbove | kComboAutoNever); }

// ---------------------------------------------------------------------------
// The item store

int32_t ComboItemStore::Add(std::string_view utf8, uintptr_t data) {
  const auto index = static_cast<int32_t>(m_items.size());
  m_items.push_back(Item{std::string(utf8), data});
  // emplace keeps the entry already there, so of several items with the same text Find gives the
  // first one added. The later ones are still in m_items.
  m_index.emplace(std::string(utf8), index);
  return index;
}

void ComboItemStore::Clear() noexcept {
  m_items.clear();
  m_index.clear();
}

int32_t ComboItemStore::Find(std::string_view utf8) const {
  const auto found = m_index.find(std::string(utf8));
  return found == m_index.end() ? -1 : found->second;
}

// ---------------------------------------------------------------------------
// The row filter of the typed text on the first column

class CComboBase::RowFilter final : public GridFilter {
 public:
  std::u16string prefix;  // folded
  bool TestRow(const CGrid&, const GridRow& row, const GridColumn& column) const override {
    // The show-all row is a placeholder and has to pass, or the filter would hide the one row that
    // lifts it.
    if (row.IsPlaceholder() || row.IsCallback()) return true;
    std::u16string text;
    AppendPackedToWide(text, row.Text(column.number));
    if (text.size() < prefix.size()) return false;
    // Both sides went through the same fold, so they compare unit by unit. An empty prefix matches
    // any row, which brings the full list back when the typed text is deleted.
    return FoldForFilter(text).compare(0, prefix.size(), prefix) == 0;
  }
};

// ---------------------------------------------------------------------------
// The combo's grid callback: choices in the list, the show-all row, and the
// cells passed on to the delegate.

class CComboBase::Callback final : public CGridCallback {
 public:
  explicit Callback(CComboBase& combo) : m_combo(combo) {}

  intptr_t OnNotify(GridNotify& notify) override {
    if (notify.code != GN_CLICK && notify.code != GN_BUTTONUP) return 0;
    CComboBase& combo = m_combo;
    const bool pressed = (combo.m_flags & kComboOpenedByPress) != 0;
    const bool inRow = notify.code == GN_BUTTONUP && notify.argB == 0x10001;
    // The mark is spent by the first click or release that arrives, so one press on the face
    // cannot answer for a later one.
    combo.m_flags &= ~kComboOpenedByPress;
    if (!pressed && !inRow) return 0;
    // Only a release over the list chooses: the canvas keeps the mouse
    // while the button is down and hears releases anywhere.
    wxWindow* canvas = combo.GridWindow().Canvas();
    if (!canvas || !canvas->GetScreenRect().Contains(wxGetMousePosition())) return 0;
    const int32_t row = combo.Grid().GetCurRow();
    // The choice is queued because ChooseRow hides the list or changes its rows, which must wait
    // until the grid has left its own notification. The row number is taken now, before the mouse
    // can move on.
    combo.CallAfter([&combo, row] { combo.ChooseRow(row); });
    return 0;
  }

  void GetCellData(int32_t code, GridCellContext& cell) override {
    // The test of cell.row matters: without a show-all row m_showAll is null, and a cell without a
    // row would otherwise match it.
    const bool showAll = cell.row && cell.row == m_combo.m_showAll;
    if (!showAll) {
      // A delegate takes the place of the combo's own PrepareCell; the two are not chained. The
      // show-all row is answered here and does not reach either.
      if (m_combo.m_delegate) m_combo.m_delegate->GetCellData(code, cell);
      else m_combo.PrepareCell(code, cell);
      return;
    }
    if (code == kGridCellDataText && cell.columnNumber == 0) {
      const char* text = GetMessageText(6);
      SetPackedFromUtf8(cell.text, text && *text ? text : "Show All...");
      cell.answered = true;
    } else if (code == kGridCellDataPrepare) {
      cell.bold = true;
      if (cell.painter) {
        cell.painter->font = nullptr;
        cell.painter->SetItalic();
      }
    }
  }

  bool PaintCell(GridCellContext& cell) override {
    if (cell.row && cell.row == m_combo.m_showAll) return false;
    if (m_combo.m_delegate) return m_combo.m_delegate->PaintCell(cell);
    return m_combo.PaintCell(cell);
  }

 private:
  CComboBase& m_combo;
};

// ---------------------------------------------------------------------------
// Presses outside an open list close it.

class CComboBase::OutsideClicks final : public wxEventFilter {
 public:
  // A wxWidgets event filter sees events for windows anywhere in the program before their handlers
  // do. That is how a press in an unrelated window is noticed, and why the filter exists only
  // while a list is open.
  explicit OutsideClicks(CComboBase& combo) : m_combo(combo) { wxEvtHandler::AddFilter(this); }
  ~OutsideClicks() override { wxEvtHandler::RemoveFilter(this); }
  OutsideClicks(const OutsideClicks&) = delete;
  OutsideClicks& operator=(const OutsideClicks&) = delete;

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN) return Event_Skip;
    const auto* window = dynamic_cast<const wxWindow*>(event.GetEventObject());
    // The close is queued because CloseDropDown destroys this very filter, which is still running.
    // m_pending keeps a second press from queueing a second close.
    if (window && !m_combo.IsPartOfCombo(window) && !m_pending) {
      m_pending = true;
      CComboBase* combo = &m_combo;
      combo->CallAfter([combo] {
        // By the time this runs the list may have closed, or closed and opened again with a new
        // filter, so the filter is reached through the combo and tested for null.
        if (combo->m_outside) combo->m_outside->m_pending = false;
        combo->CloseDropDown(true);
      });
    }
    // The press is not used up: the window under the mouse still gets it.
    return Event_Skip;
  }

 private:
  CComboBase& m_combo;
  bool m_pending = false;
};

// ---------------------------------------------------------------------------
// Making and ending

CComboBase::CComboBase(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_SIMPLE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE), m_style(style) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Never mirrored: the drop button stays at the right whatever the
  // language; the text is drawn right to left instead.
  m_rtl = parent && parent->GetLayoutDirection() == wxLayout_RightToLeft;
  SetLayoutDirection(wxLayout_LeftToRight);
  // The two low bits are the combo type, a number and not separate flags: 1 is simple, 2 has an
  // edit and a button, 3 is a list without an edit.
  const uint32_t mode = style & 3;
  if (mode == CBS_SIMPLE) m_flags |= kComboAutoListMode | kComboNoButton;
  if ((style & CBS_OWNERDRAWVARIABLE) && mode != CBS_SIMPLE) m_flags |= kComboWantsAllKeys;
  // The base's SetFont is named outright because neither the edit nor the grid exists yet; each
  // gets the font after it is made.
  if (parent) wxControl::SetFont(parent->GetFont());
  if (mode != CBS_DROPDOWNLIST) {
    m_edit = new CEditW(this, id, wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB);
    m_edit->SetFont(GetFont());
    m_edit->Bind(wxEVT_KEY_DOWN, &CComboBase::OnEditKey, this);
    m_edit->Bind(wxEVT_KEY_UP, &CComboBase::OnEditKeyUp, this);
    m_edit->Bind(wxEVT_CHAR, &CComboBase::OnEditChar, this);
    m_edit->Bind(wxEVT_TEXT, &CComboBase::OnEditText, this);
    // Handling the event without Skip stops it from rising to the dialog. The owner learns of
    // Enter from OnEditKeyUp instead.
    m_edit->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    m_edit->Bind(wxEVT_KILL_FOCUS, &CComboBase::OnFocusLost, this);
  }
  // The drop-down comes before the callback and the style calls, since Grid() and GridWindow() go
  // through m_dropDown without a null check.
  m_dropDown = new CGridDropDown(this);
  m_callback = std::make_unique<Callback>(*this);
  Grid().SetCallback(m_callback.get());
  // A plain list has no header; the columns of 0x72D give the list-box look.
  Grid().SetStyle(kGridStyleDropDown | kGridStyleNoHeader, 0xFFFFFFFF);
  // The list follows the language.
  GridWindow().SetRightToLeft(m_rtl);
  GridWindow().SetFont(GetFont());

  Bind(wxEVT_PAINT, &CComboBase::OnPaint, this);
  Bind(wxEVT_SIZE, &CComboBase::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CComboBase::OnFaceDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CComboBase::OnFaceDown, this);
  Bind(wxEVT_KEY_DOWN, &CComboBase::OnFaceKey, this);
  Bind(wxEVT_CHAR, &CComboBase::OnFaceChar, this);
  Bind(wxEVT_KILL_FOCUS, &CComboBase::OnFocusLost, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Repaint();
    if (m_edit) {
      m_edit->SetFocus();
      // Moving in by keyboard or by code selects the text, so typing replaces it. Combos that want
      // all keys keep their caret and selection.
      if (!(m_flags & kComboWantsAllKeys)) m_edit->SelectAll();
    }
    event.Skip();
  });
  Bind(wxEVT_CONTEXT_MENU, &CComboBase::OnContextMenu, this);
  if (m_edit) m_edit->Bind(wxEVT_CONTEXT_MENU, &CComboBase::OnContextMenu, this);
  // The event is not skipped, so a turn of the wheel over the face ends here even when the list is
  // closed and does not scroll the parent.
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    if (IsDropped()) GridWindow().OnWheel(event.GetWheelRotation(), event.GetLinesPerAction());
  });
  OnSizeNow();
}

CComboBase::~CComboBase() {
  // The children go after this body: nothing they report may reach the
  // combo any more.
  m_dying = true;
  // These two handlers send notices to the owner, and destroying the edit could still raise their
  // events.
  if (m_edit) {
    m_edit->Unbind(wxEVT_KILL_FOCUS, &CComboBase::OnFocusLost, this);
    m_edit->Unbind(wxEVT_TEXT, &CComboBase::OnEditText, this);
  }
  // The popup goes before its combo: nothing of the grid may call back
  // into a half-destroyed combo.
  m_outside.reset();
  if (m_dropDown) {
    // A window must give the mouse back before it is destroyed. A combo can go while the button is
    // still held down in its list.
    if (m_dropDown->GridWindow().Canvas() && m_dropDown->GridWindow().Canvas()->HasCapture())
      m_dropDown->GridWindow().Canvas()->ReleaseMouse();
    Grid().SetCallback(nullptr);
    delete m_dropDown;
    m_dropDown = nullptr;
  }
}

// Gives null for a null cast, that is, for a window of another kind. The handle-based helpers at
// the end rely on this.
CComboBase* CComboBase::FromHandle(HWND window) { return dynamic_cast<CComboBase*>(ToWindow(window)); }

CGridWindow& CComboBase::GridWindow() const noexcept { return m_dropDown->GridWindow(); }
CGrid& CComboBase::Grid() const noexcept { return m_dropDown->GridWindow().Grid(); }

int32_t CComboBase::ShowAllRow() const noexcept { return Grid().GetRowIndex(m_showAll); }

intptr_t CComboBase::SendToParent(CComboEvent& event) {
  event.SetEventType(EVT_ZQ_COMBO);
  event.SetId(GetId());
  event.SetEventObject(this);
  event.combo = this;
  event.SetInt(event.code);
  // The handler writes its answer into the event. When nobody handles it, the result stays 0,
  // which callers read as "not taken".
  event.result = 0;
  // The combo hands the notice on to its owner (command events rise).
  GetEventHandler()->ProcessEvent(event);
  return event.result;
}

intptr_t CComboBase::Notice(int32_t code, intptr_t value) {
  CComboEvent event;
  event.code = code;
  event.value = value;
  return SendToParent(event);
}

// ---------------------------------------------------------------------------
// Items

void CComboBase::EnsureColumn() {
  CGrid& grid = Grid();
  // Columns added earlier with AddColumn are kept. The default one is made only for a combo that
  // has none.
  if (grid.GetColumnCount() == 0) grid.EnsureColumns(1, true);
}

int32_t CComboBase::AddItem(uintptr_t data, std::string_view utf8) {
  EnsureColumn();
  const std::string text(utf8);
  m_store.Add(text, data);
  m_flags &= ~kComboSorted;
  // Before the show-all row, which stays last.
  CGrid& grid = Grid();
  // With a show-all row at index 3 the new item goes in at 3 and the show-all row moves to 4.
  // Without one, -1 leaves the index out of the mask and the row is appended.
  const int32_t before = m_showAll ? grid.GetRowIndex(m_showAll) : -1;
  GridRowDesc desc;
  desc.mask = kGridRowDescText | kGridRowDescData | (before >= 0 ? kGridRowDescIndex : 0);
  desc.text = text.c_str();
  desc.data = data;
  desc.index = before;
  // This is the grid's row number. It need not equal the item's place in the store once rows are
  // sorted or filtered.
  const int32_t index = grid.AddRow(&desc);
  GridWindow().Refresh();
  return index;
}

void CComboBase::GiveStoreToGrid() {
  EnsureColumn();
  CGrid& grid = Grid();
  // Rows are appended without a look at what is there, so callers first make sure the grid is
  // empty, or the items would appear twice.
  for (int32_t i = 0; i < m_store.Count(); ++i) grid.AddComboItem(m_store.At(i).data, m_store.At(i).text.c_str());
  m_flags &= ~kComboSorted;
}

int32_t CComboBase::GetCount() const { return Grid().GetRowCount(); }

// The choice is held as a row record and not as a number, so the index is looked up afresh and
// follows the row when others are inserted before it.
int32_t CComboBase::GetCurSel() const noexcept { return m_current ? Grid().GetRowIndex(m_current) : -1; }

int32_t CComboBase::SetCurSel(int32_t row) {
  CGrid& grid = Grid();
  // A row out of range or the show-all row clears the choice but leaves the text on the face as it
  // was.
  if (row < 0 || row >= grid.GetRowCount() || grid.GetRowRecord(row) == m_showAll) {
    m_current = nullptr;
    return -1;
  }
  m_current = grid.GetRowRecord(row);
  // Setting the edit's text raises a text event; the flag makes OnEditText ignore it, so the owner
  // is not told of a change it made itself. No selection notice is sent either.
  m_flags |= kComboSettingText;
  const std::u16string text = Utf8ToWide(GetItemText(row));
  if (m_edit) m_edit->SetTextW(text);
  else m_faceText = text;
  m_flags &= ~kComboSettingText;
  Repaint();
  return row;
}

void CComboBase::ResetContent(bool keepText) {
  // The list closes and the filter goes while their rows still exist; both row pointers are
  // cleared once the rows are deleted.
  CloseSilently();
  RemoveTypingFilter();
  Grid().DeleteAllRows(true);
  m_store.Clear();
  m_showAll = nullptr;
  m_current = nullptr;
  m_filterValid = false;
  // keepText has an effect only with an edit. A list's face shows the chosen item, and that item
  // is now gone.
  if (!keepText || !m_edit) SetTextW(u"");
  GridWindow().Refresh();
}

uintptr_t CComboBase::GetItemData(int32_t row) const { return Grid().GetRowData(row); }

bool CComboBase::SetItemData(int32_t row, uintptr_t data) {
  GridRow* record = Grid().GetRowRecord(row);
  if (!record || record == m_showAll) return false;
  record->data = data;
  return true;
}

void CComboBase::SetTextW(std::u16string_view text) {
  m_flags |= kComboSettingText;
  if (m_edit) m_edit->SetTextW(text);
  else m_faceText.assign(text);
  m_flags &= ~kComboSettingText;
  Repaint();
}

std::u16string CComboBase::GetTextW() const { return m_edit ? m_edit->GetTextW() : m_faceText; }

int32_t CComboBase::SelectByData(uintptr_t data) {
  // The owner may not have been asked for its items yet, and without them the search would fail.
  FillOnDropDown(false);
  CGrid& grid = Grid();
  const int32_t row = grid.FindRowByData([](uintptr_t rowData, uintptr_t wanted) { return rowData == wanted; }, data);
  if (row < 0) return -1;
  grid.SetCurrentState(row, row, std::max(grid.GetCurColumn(), 0), std::max(grid.GetCurColumn(), 0));
  m_current = grid.GetRowRecord(row);
  // With an edit this sends the text-changed notice, unlike SetCurSel. Neither of them sends
  // CBN_SELCHANGE.
  CopyRowToFace(row);
  return row;
}

ComboItemStore& CComboBase::InvalidateFilter() noexcept {
  // The caller is about to change the store, so the same typed text must be matched again and not
  // be taken as already done.
  m_filterValid = false;
  return m_store;
}

void CComboBase::EmptyItems() {
  CloseSilently();
  RemoveTypingFilter();
  m_store.Clear();
  Grid().DeleteAllRows(true);
  m_showAll = nullptr;
  m_current = nullptr;
  // With the filled mark gone, the next FillOnDropDown asks the owner for items again.
  // ResetContent leaves that mark alone, and the face keeps its text here.
  m_flags &= ~(kComboFilled | kComboSorted);
  m_filterValid = false;
  GridWindow().Refresh();
}

void CComboBase::SortItems() {
  CGrid& grid = Grid();
  // The sorted mark stays unset here, so the sort is tried again when the list is next placed.
  if (grid.GetColumnCount() == 0) return;
  // The show-all row stays last: out while the rows are sorted.
  const bool hadShowAll = m_showAll != nullptr;
  if (hadShowAll) {
    grid.DeleteRow(grid.GetRowIndex(m_showAll));
    m_showAll = nullptr;
  }
  grid.Sort(0, 1);
  grid.ClearSortMarks();
  if (hadShowAll) m_showAll = grid.GetRowRecord(grid.InsertPlaceholder(-1, true));
  m_flags |= kComboSorted;
  GridWindow().Refresh();
}

std::string CComboBase::GetItemText(int32_t row) const {
  CGrid& grid = Grid();
  GridRow* record = grid.GetRowRecord(row);
  // The show-all row has no item text, so its words cannot reach the face or match a search.
  if (!record || record == m_showAll) return {};
  TextBuffer scratch;
  const char* packed = grid.GetCellText(row, 0, scratch);
  if (!packed) return {};
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

std::string CComboBase::GetSelectedText() const { return GetItemText(GetCurSel()); }

void CComboBase::SetCellDelegate(CGridCallback* delegate) {
  // The combo's own callback is taken as no delegate; otherwise GetCellData would pass the cell to
  // itself without end.
  m_delegate = delegate == m_callback.get() ? nullptr : delegate;
  GridWindow().Refresh();
}

int32_t CComboBase::AddColumn(uint32_t widthWord) {
  CGrid& grid = Grid();
  GridColumnDesc desc;
  desc.mask = kGridColDescWidth | kGridColDescAddFlags;
  desc.widthWord = widthWord;
  desc.addFlags = 0x200000;
  const int32_t index = grid.InsertColumn(grid.GetColumnCount(), &desc);
  grid.SetStyle(kGridStyleListBox, 0xFFFFFFFF);
  return index;
}

int32_t CComboBase::ReverseColumns() {
  const int32_t result = Grid().ReverseColumns();
  GridWindow().Refresh();
  return result;
}

// ---------------------------------------------------------------------------
// Opening, filling, placing, closing

void CComboBase::FillOnDropDown(bool keep) {
  CGrid& grid = Grid();
  if (!(m_flags & kComboFilled)) {
    // Set before the notice: a fill handler may call methods that come back here, and they must
    // not ask a second time.
    m_flags |= kComboFilled;
    // The owner is asked only when there is nothing at all. Items added beforehand count as the
    // fill.
    if (grid.GetRowCount() == 0 && m_store.Empty()) {
      ComboFillRecord record{this, GetId(), &grid, &m_store};
      CComboEvent event;
      event.code = kComboNoticeFill;
      event.fill = &record;
      SendToParent(event);
    }
  }
  // A fill that kept the store for later (a change of the text) still
  // leaves the list to show it when it is needed.
  if (!keep && grid.GetMasterRowCount() == 0 && !m_store.Empty()) GiveStoreToGrid();
}

void CComboBase::OpenDropDown() {
  if (m_flags & kComboOpen) return;
  // Set before anything is sent, so an owner that calls OpenDropDown from its handler finds the
  // list already open and returns at once.
  m_flags |= kComboOpen;
  CGrid& grid = Grid();
  RemoveTypingFilter();
  // An automatic list left only the matching items in the grid: the full
  // list is every stored item again.
  if ((m_flags & kComboAutoListMode) && grid.GetRowCount() != m_store.Count()) {
    grid.DeleteAllRows(true);
    // The record m_current points to was deleted with the other rows, so the choice is dropped
    // here.
    m_current = nullptr;
    GiveStoreToGrid();
  }
  FillOnDropDown(false);
  const int32_t current = GetCurSel();
  grid.SetCurrentState(current, current, current >= 0 ? 0 : -1, current >= 0 ? 0 : -1);
  // Sent before the list is sorted, measured and shown, so items the owner adds in its handler are
  // still counted in the size.
  Notice(CBN_DROPDOWN);
  if (!(m_flags & kComboOpen)) return;  // the owner closed it
  PlaceList(false);
}

void CComboBase::PlaceList(bool automatic) {
  // OnKey reads this mark: Enter or Tab in a list that typing brought up also goes on to the
  // owner, but in one the user opened it stops at closing.
  if (automatic) m_flags |= kComboAutoListShown;
  else m_flags &= ~kComboAutoListShown;
  if (automatic && (g_autoListPosition & kComboAutoNever)) {
    CloseSilently();
    return;
  }
  // Sorting waits until a list is shown, so adding many items costs one sort and not one for each
  // item. It comes before the measuring and scrolling, which need the final rows.
  if ((m_style & CBS_SORT) && !(m_flags & kComboSorted)) SortItems();
  FitColumnsToContent();
  const wxRect screen = GetScreenRect();
  const RECT anchor{screen.x, screen.y, screen.x + screen.width, screen.y + screen.height};
  const uint32_t word = automatic && (g_autoListPosition & kComboAutoAbove) ? 0x50000000u : 0u;
  m_dropDown->SizeToContent(word, anchor);
  WidenToColumns();
  const int32_t current = Grid().GetCurRow();
  if (current >= 0) GridWindow().EnsureRowVisible(current);
  if (!m_dropDown->IsShown()) m_dropDown->Show();
  if (!m_outside) m_outside = std::make_unique<OutsideClicks>(*this);
  GridWindow().Refresh();
  // Showing the list may take the focus, and the next typed character has to reach the edit or the
  // face.
  FocusFace();
  // OpenDropDown has set this already, but TypingRefresh comes here directly. An automatic list
  // therefore counts as open without a CBN_DROPDOWN notice.
  m_flags |= kComboOpen;
  Repaint();
}

void CComboBase::FitColumnsToContent() {
  CGrid& grid = Grid();
  const int32_t count = grid.GetColumnCount();
  if (count < 2) return;  // one column: best fit or the combo's width
  // The widths the columns were made with are kept, because the loop overwrites widthWord.
  // Starting from the fitted width instead would let a column grow and not shrink again when its
  // items change.
  if (m_columnWords.size() != static_cast<size_t>(count)) {
    m_columnWords.clear();
    for (int32_t number = 0; number < count; ++number) m_columnWords.push_back(grid.ColumnAt(number)->widthWord);
  }
  const int display = std::max(0, wxDisplay::GetFromWindow(this));
  const int32_t room = wxDisplay(static_cast<unsigned>(display)).GetClientArea().width * 7 / 8;
  bool changed = false;
  for (int32_t number = 0; number < count; ++number) {
    GridColumn* column = grid.ColumnAt(number);
    const uint32_t made = m_columnWords[static_cast<size_t>(number)];
    const uint32_t mode = (made & kGridWidthModeMask) >> kGridWidthModeShift;
    if (!column || column->IsHidden() || (mode != kGridWidthPixels && mode != kGridWidthPixels1)) continue;
    // The grid's best fit adds 5 to the widest text; so does this.
    int32_t width = static_cast<int32_t>(made & 0x0FFFFFFF);
    // A column made 80 wide whose widest text needs 120 becomes 125. On a display 1920 wide the
    // cap is 1680, so it stays at 125; with no rows it stays at 80.
    if (grid.GetRowCount() > 0) width = std::max(width, GridWindow().BestFitOf(*column) + 5);
    width = std::min(width, std::max(room, 20));
    const uint32_t word = GridWidthWord(kGridWidthPixels, static_cast<uint32_t>(width));
    if (column->widthWord == word) continue;
    column->widthWord = word;
    changed = true;
  }
  // A new layout is needed only when a width really changed, so reopening the same list skips it.
  if (changed) grid.Relayout();
}

void CComboBase::WidenToColumns() {
  // The list's frame and bars take more of the width than the sizing
  // reckoned with, or it was held to the combo's own width: widen it until
  // every column shows whole, on the screen.
  CGridWindow& window = GridWindow();
  // For columns 260 wide in all and 180 visible, 80 are missing, and a list 200 wide grows to 280
  // if seven eighths of the display allow it.
  const int32_t missing = window.TotalWidth() - window.DataWidth();
  if (missing <= 0) return;
  const int display = std::max(0, wxDisplay::GetFromWindow(this));
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  wxRect rect = m_dropDown->GetRect();
  const int widest = area.width * 7 / 8;
  // The inner max guards a list already wider than the cap: it keeps its width and is not made
  // narrower.
  const int width = std::min(rect.width + missing, std::max(widest, rect.width));
  if (width <= rect.width) return;
  // A list that opens toward the left (right to left) keeps its right edge.
  if (m_rtl) rect.x -= width - rect.width;
  rect.width = width;
  // The list is pushed back onto the display, and the left edge wins if both cannot fit.
  rect.x = std::max(area.x, std::min(rect.x, area.x + area.width - rect.width));
  m_dropDown->SetSize(rect);
  // The grid window is given the frame's new inner size by hand, and its layout is brought up to
  // date before the list is shown.
  window.SetSize(m_dropDown->GetClientSize());
  window.UpdateLayout();
}

void CComboBase::CloseSilently() {
  // Closes without CBN_CLOSEUP and without moving the focus, for cases the user did not ask for:
  // items being replaced, or typed text that matches nothing.
  m_outside.reset();
  m_flags &= ~(kComboOpen | kComboFiltering | kComboButtonPressed | kComboMouseOverRow);
  if (m_dropDown->IsShown()) m_dropDown->Hide();
  wxWindow* canvas = GridWindow().Canvas();
  // A hidden canvas that kept the mouse would go on swallowing presses meant for other windows.
  if (canvas && canvas->HasCapture()) canvas->ReleaseMouse();
}

void CComboBase::CloseDropDown(bool leaveFocus) {
  if (!(m_flags & kComboOpen)) return;
  m_outside.reset();
  // The open mark goes first. Moving the focus and hiding the list can raise focus events that
  // call this method again, and the second call then returns at the top.
  m_flags &= ~(kComboOpen | kComboFiltering | kComboButtonPressed | kComboMouseOverRow);
  // The focus moves while the list is still there; if a window with the focus were hidden, the
  // system would choose where it goes. leaveFocus is for closes caused by the user going
  // elsewhere.
  if (!leaveFocus) FocusFace();
  m_dropDown->Hide();
  Notice(CBN_CLOSEUP);
  Repaint();
  wxWindow* canvas = GridWindow().Canvas();
  if (canvas && canvas->HasCapture()) canvas->ReleaseMouse();
}

void CComboBase::FocusFace() {
  wxWindow* target = m_edit ? static_cast<wxWindow*>(m_edit) : this;
  if (wxWindow::FindFocus() != target) target->SetFocus();
}

void CComboBase::RemoveTypingFilter() {
  CGrid& grid = Grid();
  if (m_showAll) {
    grid.DeleteRow(grid.GetRowIndex(m_showAll));
    m_showAll = nullptr;
  }
  if (m_rowFilter && m_rowFilter->IsActive()) {
    // The filter stays attached to its column, merely inactive, and the next typing switches it on
    // again. Its hidden rows come back only with ApplyFilter.
    m_rowFilter->SetActive(false);
    grid.ApplyFilter();
  }
  m_filterValid = false;
}

void CComboBase::ChooseRow(int32_t row) {
  CGrid& grid = Grid();
  GridRow* record = grid.GetRowRecord(row);
  // The call was queued with a row number, and the rows may have changed since then.
  if (!record) return;
  // Picking the show-all row is not a choice: the filter is lifted, the list is placed again with
  // its full rows and stays open, and no selection notice is sent.
  if (record == m_showAll) {
    m_current = nullptr;
    m_flags &= ~kComboAutoListShown;
    RemoveTypingFilter();
    grid.SetCurrentState(-1, -1, -1, -1);
    PlaceList(false);
    return;
  }
  m_current = record;
  CopyRowToFace(row);
  // The owner hears, in this order, of the changed text (with an edit), of the closing and of the
  // selection, so the list is already gone when it acts on CBN_SELCHANGE.
  CloseDropDown(false);
  Notice(CBN_SELCHANGE);
}

void CComboBase::CopyRowToFace(int32_t row) {
  const std::u16string text = Utf8ToWide(GetItemText(row));
  m_flags |= kComboSettingText;
  if (m_edit) m_edit->SetTextW(text);
  else m_faceText = text;
  m_flags &= ~kComboSettingText;
  Repaint();
  if (m_edit) {
    if (!text.empty()) m_edit->SetInsertionPointEnd();
    // The text event was muted by the flag above, so the notice is sent by hand, and exactly once.
    Notice(kComboNoticeTextChanged);
  }
}

// ---------------------------------------------------------------------------
// Typing

void CComboBase::TypingRefresh(char16_t typed, bool filterAgain) {
  if (filterAgain) {
    m_filterValid = false;
    m_flags |= kComboFiltering;
  }
  if (!m_edit) {
    if (typed) NotifyParent(typed);
    return;
  }
  // Calls arrive through CallAfter, and the combo may have been hidden in the meantime. A list
  // must not appear for it then.
  if (!IsShownOnScreen()) return;
  std::u16string text = m_edit->GetTextW();
  if (text.size() > kComboTypedLimit) text.resize(kComboTypedLimit);
  const std::u16string folded = FoldForFilter(text);
  // The folded texts are compared, so a change that folds away, such as another letter case,
  // leaves the list as it is.
  if (m_filterValid && folded == m_filteredOn) return;
  m_filterValid = true;
  m_filteredOn = folded;
  CGrid& grid = Grid();
  if (m_flags & kComboAutoListMode) {
    // The items are only collected into the store here; the grid is to receive just the matching
    // ones.
    FillOnDropDown(true);
    std::vector<int32_t> matches;
    for (int32_t i = 0; i < m_store.Count(); ++i)
      if (FoldForFilter(Utf8ToWide(m_store.At(i).text)).compare(0, folded.size(), folded) == 0 &&
          FoldForFilter(Utf8ToWide(m_store.At(i).text)).size() >= folded.size())
        matches.push_back(i);
    // The grid is rebuilt only if the matches differ from its rows in number, data or text. With
    // the same matches the next letter leaves the rows alone.
    bool same = static_cast<int32_t>(matches.size()) == grid.GetRowCount();
    for (size_t k = 0; same && k < matches.size(); ++k)
      same = grid.GetRowData(static_cast<int32_t>(k)) == m_store.At(matches[k]).data &&
             GetItemText(static_cast<int32_t>(k)) == m_store.At(matches[k]).text;
    if (!matches.empty() && !same) {
      EnsureColumn();
      grid.DeleteAllRows(true);
      m_current = nullptr;
      for (int32_t i : matches) grid.AddComboItem(m_store.At(i).data, m_store.At(i).text.c_str());
      m_flags &= ~kComboSorted;
    }
    // The old rows stay in the grid when nothing matches. OpenDropDown sees that their number
    // differs from the store's and restores the full list.
    if (matches.empty() || grid.GetRowCount() == 0) {
      CloseSilently();
      return;
    }
  } else {
    // Only a key typed by the user sets this mark and starts the filter; closing the list clears
    // it.
    if (!(m_flags & kComboFiltering)) return;
    FillOnDropDown(false);
    EnsureColumn();
    // The items' texts are in column number 0, wherever it shows.
    GridColumn* first = grid.ColumnAt(0);
    if (!first) return;
    if (!m_rowFilter) {
      auto filter = std::make_unique<RowFilter>();
      // release() hands the filter over to the grid's column. m_rowFilter is kept only to reach it
      // and must not be deleted here.
      m_rowFilter = filter.get();
      GridColumnDesc desc;
      desc.mask = kGridColDescFilter;
      desc.filter = filter.release();
      grid.SetColumn(first->number, &desc);
    }
    m_rowFilter->prefix = folded;
    m_rowFilter->SetActive(true);
    grid.ApplyFilter();
    m_rowsShown = 0;
    m_rowsHidden = 0;
    for (void* item : grid.MasterRows()) {
      const auto* row = static_cast<const GridRow*>(item);
      if (row == m_showAll) continue;
      // The master rows include those the filter hid, which have no index in the shown grid, so
      // the sign of the index tells the two apart.
      if (grid.GetRowIndex(row) >= 0) ++m_rowsShown;
      else ++m_rowsHidden;
    }
    if (m_rowsShown == 0) {
      CloseSilently();
      return;
    }
    // The show-all row is there only while something is hidden. If 10 items leave 3 matches, it
    // appears as the fourth row; when all 10 match, it is removed.
    if (m_rowsHidden == 0) {
      if (m_showAll) grid.DeleteRow(grid.GetRowIndex(m_showAll));
      m_showAll = nullptr;
    } else if (!m_showAll) {
      m_showAll = grid.GetRowRecord(grid.InsertPlaceholder(-1, true));
    }
  }
  // Nothing is chosen until the user picks a row.
  grid.SetCurrentState(-1, -1, -1, -1);
  // The list is placed anew after each change, since its height depends on how many rows are left.
  PlaceList(true);
}

bool CComboBase::NotifyParent(char16_t character, bool ctrl) {
  if (m_edit) {
    // Ctrl+C copies and changes no text, so it must neither filter nor open the list. 3 is the
    // character code that Ctrl+C produces.
    if (ctrl && (character == 3 || character == u'c' || character == u'C')) return false;
    if (IsDropped()) Grid().SetCurrentState(-1, -1, -1, -1);
    // A nonzero answer means the owner took the character; the true passed back keeps it out of
    // the edit.
    if (Notice(kComboNoticeChar, character) != 0) return true;
    // The edit has not received the character yet, so the filter waits until the new text is in
    // place.
    CallAfter([this] { TypingRefresh(0, true); });
    return false;
  }
  // List mode: the type-ahead search of the list.
  static TypeAhead typedSoFar;
  // The typed run is static and so shared by the combos without an edit; how it starts over is up
  // to TypeAhead.
  typedSoFar.OnChar(character);
  FillOnDropDown(false);
  CGrid& grid = Grid();
  const int32_t before = grid.GetCurRow();
  // The grid is given a current cell before the search: the chosen row if it had none, or column 0
  // if only the column was missing.
  if (before < 0) {
    const int32_t current = GetCurSel();
    grid.SetCurrentState(current, current, 0, 0);
  } else if (grid.GetCurColumn() < 0) {
    grid.SetCurrentState(before, before, 0, 0);
  }
  const int32_t found =
      grid.TypeAheadSearch(std::u16string_view(typedSoFar.Text(), static_cast<size_t>(typedSoFar.Length())));
  // Typing that lands on the row already chosen sends nothing, so the owner sees real changes
  // only.
  if (found >= 0 && found != GetCurSel() && grid.GetRowRecord(found) != m_showAll) {
    m_current = grid.GetRowRecord(found);
    CopyRowToFace(found);
    if (IsDropped()) GridWindow().EnsureRowVisible(found);
    GridWindow().Refresh();
    Notice(CBN_SELCHANGE);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Keys

bool CComboBase::OnKey(int keyCode, bool shift, bool ctrl) {
  (void)shift, (void)ctrl;
  CGrid& grid = Grid();
  const int32_t rows = grid.GetRowCount();
  if (IsDropped()) {
    const int32_t cur = grid.GetCurRow();
    // -2 stands for "not a moving key". -1 would not do, since Up on row 0 gives -1, which is then
    // clamped back to 0.
    int32_t target = -2;
    switch (keyCode) {
      case WXK_PAGEUP: target = cur - std::max(1, GridWindow().PageRows()); break;
      case WXK_PAGEDOWN: target = cur + std::max(1, GridWindow().PageRows()); break;
      // With an edit, Home and End are left to its caret.
      case WXK_HOME: if (!m_edit) target = 0; break;
      case WXK_END: if (!m_edit) target = rows - 1; break;
      case WXK_UP: target = cur < 0 ? 0 : cur - 1; break;
      case WXK_DOWN: target = cur + 1; break;
      default: break;
    }
    if (target != -2) {
      if (rows > 0) {
        target = std::clamp(target, 0, rows - 1);
        // In an open list the keys only mark a row. Face and choice stay as they are until Enter
        // takes the row.
        grid.SetCurrentState(target, target, 0, 0);
        GridWindow().EnsureRowVisible(target);
        GridWindow().Refresh();
      }
      return true;
    }
    // Tested before the general Enter case, because the show-all row keeps the list open.
    if (keyCode == WXK_RETURN && cur >= 0 && grid.GetRowRecord(cur) == m_showAll) {
      ChooseRow(cur);
      return true;
    }
    if (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_TAB) {
      const bool automatic = (m_flags & kComboAutoListShown) != 0;
      // Enter takes the row the keys or the mouse marked in the list.
      if (keyCode != WXK_TAB && cur >= 0 && grid.GetRowRecord(cur) != GetCurSelRecord()) {
        ChooseRow(cur);
      } else {
        CloseDropDown(false);
      }
      // In an automatic list the user is still typing, so Enter or Tab goes on to the owner and to
      // the caller, which moves the focus for Tab.
      if (!automatic) return true;
    } else if (keyCode == WXK_ESCAPE) {
      CloseDropDown(false);
      return true;
    }
  }
  // The owner may take the key before the closed combo acts on it.
  if (Notice(kComboNoticeKey, keyCode) != 0) return true;
  if (keyCode == WXK_UP || keyCode == WXK_DOWN) {
    FillOnDropDown(false);
    if ((m_style & CBS_SORT) && !(m_flags & kComboSorted)) SortItems();
    // The show-all row comes last, so leaving one off the count keeps it out of reach of the
    // arrows.
    const int32_t count = grid.GetRowCount() - (m_showAll ? 1 : 0);
    if (count <= 0) return true;
    int32_t from = grid.GetCurRow() >= 0 ? grid.GetCurRow() : GetCurSel();
    int32_t target = from < 0 ? 0 : from + (keyCode == WXK_UP ? -1 : 1);
    // The arrows stop at the ends. With 5 rows and row 4 chosen, Down gives 5, is clamped to 4 and
    // so sends no notice.
    target = std::clamp(target, 0, count - 1);
    if (target != GetCurSel()) {
      FocusFace();
      grid.SetCurrentState(target, target, 0, 0);
      m_current = grid.GetRowRecord(target);
      CopyRowToFace(target);
      Notice(CBN_SELCHANGE);
      Repaint();
    }
    return true;
  }
  if (!m_edit && (keyCode == WXK_LEFT || keyCode == WXK_RIGHT)) {
    if (IsDropped()) {
      const int32_t step = keyCode == WXK_LEFT ? -10 : 10;
      GridWindow().ScrollToX(std::max(0, grid.GetScrollX() + step));
      return true;
    }
    const int32_t textWidth = GetTextExtent(ToWxString(m_faceText)).x;
    // Left and Right slide a long text by 10 pixels at a time. A text of 150 in a room of 100
    // moves up to an offset of 60, where 150 + 10 - 60 is no longer more than 100.
    const int32_t room = ButtonRect().left - 1 - 2;
    if (keyCode == WXK_LEFT) m_textOffset = std::max(0, m_textOffset - 10);
    else if (textWidth + 10 - m_textOffset > room) m_textOffset += 10;
    Repaint();
    return true;
  }
  return false;
}

GridRow* CComboBase::GetCurSelRecord() const noexcept { return m_current; }

bool CComboBase::SendSysKey(int keyCode, bool alt) {
  if (alt && keyCode == WXK_UP) {
    CloseDropDown(false);
    return true;
  }
  if (alt && keyCode == WXK_DOWN) {
    OpenDropDown();
    return true;
  }
  return Notice(kComboNoticeSysKey, keyCode) != 0;
}

void CComboBase::OnEditKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.AltDown()) {
    if (!SendSysKey(key, true)) event.Skip();
    return;
  }
  if (OnKey(key, event.ShiftDown(), event.ControlDown())) return;
  // Tab, Enter and Escape go no further than the combo, which handled them.
  if (key == WXK_TAB) {
    MoveFocusOn(event.ShiftDown());
    return;
  }
  if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // An open list has used Escape in OnKey already, so the first press closes the list and only
    // the next one reaches the dialog.
    if (key == WXK_ESCAPE) event.Skip();  // the dialog cancels
    return;
  }
  event.Skip();
}

void CComboBase::OnEditKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // Enter is reported on its release and not on its press. The list is put away without a
    // closing notice, so the owner gets the Enter notice alone.
    CloseSilently();
    Notice(kComboNoticeEnter, GetId());
    return;
  }
  if (key == WXK_TAB || key == WXK_ESCAPE) return;
  event.Skip();
}

void CComboBase::OnEditChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // These keys were dealt with when they went down; their characters must not get into the edit.
  if (key == WXK_TAB || key == WXK_RETURN || key == WXK_ESCAPE || key == WXK_NUMPAD_ENTER) return;
  const wxChar c = event.GetUnicodeKey();
  if (c == WXK_NONE || c < 32) {
    event.Skip();
    // Backspace is not reported as a character, but it shortens the text, so the list is matched
    // again once the edit has removed the letter.
    if (key == WXK_BACK) CallAfter([this] { TypingRefresh(0, true); });
    return;
  }
  if (!NotifyParent(static_cast<char16_t>(c), event.ControlDown())) event.Skip();
}

void CComboBase::OnEditText(wxCommandEvent&) {
  if (m_flags & kComboSettingText) return;
  // Text put in by other means than typing can arrive before the list was ever opened. The items
  // go to the store without being shown.
  if (!(m_flags & kComboFilled)) FillOnDropDown(true);
  Notice(kComboNoticeTextChanged);
}

void CComboBase::OnFaceKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.AltDown()) {
    if (!SendSysKey(key, true)) event.Skip();
    return;
  }
  if (OnKey(key, event.ShiftDown(), event.ControlDown())) return;
  // The face wants every key; Tab still moves on.
  if (key == WXK_TAB) {
    MoveFocusOn(event.ShiftDown());
    return;
  }
  event.Skip();
}

void CComboBase::OnFaceChar(wxKeyEvent& event) {
  const wxChar c = event.GetUnicodeKey();
  if (m_edit || c == WXK_NONE || c < 32) {
    event.Skip();
    return;
  }
  NotifyParent(static_cast<char16_t>(c), event.ControlDown());
}

// ---------------------------------------------------------------------------
// Mouse, focus and the context menu

void CComboBase::OnFaceDown(wxMouseEvent&) {
  // A double click comes here too, so the second of two quick presses closes what the first one
  // opened. The outside-press filter leaves presses on the face alone, or the list would be closed
  // twice.
  if (IsDropped()) {
    CloseDropDown(false);
  } else {
    FocusFace();
    m_flags |= kComboButtonPressed | kComboOpenedByPress;
    OpenDropDown();
    // A press that opened the list is not a choice; the release over a row
    // is (handled by the list).
    m_flags &= ~kComboOpenedByPress;
  }
  Repaint();
}

void CComboBase::MoveFocusOn(bool backward) {
  // Once the key is done with: the toolkit would otherwise keep the focus
  // in the edit that had the key.
  const int flags = backward ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward;
  CallAfter([this, flags] { Navigate(flags); });
}

bool CComboBase::IsPartOfCombo(const wxWindow* window) const {
  for (const wxWindow* w = window; w; w = w->GetParent())
    if (w == this || w == m_dropDown) return true;
  // A null window also ends here, so focus that went to no window of the program counts as having
  // left the combo.
  return false;
}

void CComboBase::OnFocusLost(wxFocusEvent& event) {
  event.Skip();
  if (m_dying) return;
  Repaint();
  auto settle = [this](wxWindow* to) {
    if (IsPartOfCombo(to)) return;
    // The focus already belongs to another window, and the close must not pull it back.
    CloseDropDown(true);
    // Moving to Cancel is no reason to check what was typed.
    const int id = to ? to->GetId() : 0;
    if (id == 2 || id == wxID_CANCEL) return;
    Notice(kComboNoticeFocusLeft, GetId());
    Notice(CBN_KILLFOCUS);
  };
  if (wxWindow* to = event.GetWindow()) {
    settle(to);
    return;
  }
  // The toolkit does not always say where the focus went: look once it is
  // there.
  CallAfter([this, settle] {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && IsPartOfCombo(focus)) return;
    settle(focus);
  });
}

std::unique_ptr<wxMenu> CComboBase::BuildContextMenu() {
  std::unique_ptr<wxMenu> menu(m_edit ? m_edit->BuildContextMenu() : new wxMenu);
  if (const wxMenu* combo = GetContextMenu(kContextCombo)) {
    if (m_edit) {
      MergeMenu(*menu, *combo, kMenuSeparatorFirst);
      const uint32_t choice = g_autoListPosition;
      // One of the three entries gets the check mark. Never outranks above, and neither bit set
      // means below.
      const int checked = (choice & kComboAutoNever) ? kComboCmdAutoNever
                          : (choice & kComboAutoAbove) ? kComboCmdAutoAbove
                                                       : kComboCmdAutoBelow;
      for (int command : {kComboCmdAutoBelow, kComboCmdAutoAbove, kComboCmdAutoNever})
        if (wxMenuItem* item = menu->FindItem(MenuItemId(static_cast<uint32_t>(command))))
          if (item->IsCheckable()) item->Check(command == checked);
    } else {
      CopyMenuItem(*menu, *combo, kComboCmdCopyList);
    }
  }
  CComboEvent event;
  event.code = kComboNoticeContextMenu;
  event.menu = menu.get();
  // The owner may add to the menu or change it here, before it is shown. The menu still belongs to
  // this function's pointer, so the owner must not delete it.
  SendToParent(event);
  return menu;
}

void CComboBase::RunCommand(int command) {
  switch (command) {
    case kComboCmdCopyList: {
      // Opening fills the grid and lifts the filter, so the copied table holds the full list and
      // not just the rows that matched the typing.
      OpenDropDown();
      TextBuffer text;
      Grid().CopyTableText(text);
      // The length is in bytes and is halved for 16-bit units: 10 bytes make 5. Null units at the
      // end are then cut off, so they do not get into the clipboard.
      std::u16string wide(text.GetWideChars() ? text.GetWideChars() : u"",
                          static_cast<size_t>(text.GetLength()) / sizeof(char16_t));
      while (!wide.empty() && wide.back() == u'\0') wide.pop_back();
      if (wxTheClipboard->Open()) {
        // The clipboard takes over the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(ToWxString(wide)));
        wxTheClipboard->Close();
      }
      break;
    }
    case kComboCmdAutoBelow: SetComboAutoListPosition(0); break;
    case kComboCmdAutoAbove: SetComboAutoListPosition(kComboAutoAbove); break;
    case kComboCmdAutoNever: SetComboAutoListPosition(kComboAutoNever); break;
    default:
      if (!command) break;
      for (int edit : {ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL, ID_EDIT_UNDO,
                       ID_EDIT_REDO}) {
        if (m_edit && command == edit) {
          m_edit->CarryOutCommand(command);
          // An edit command ends here and is not reported. Other nonzero commands, such as entries
          // the owner added to the menu, go back to it as a notice.
          return;
        }
      }
      Notice(kComboNoticeCommand, command);
      break;
  }
}

void CComboBase::OnContextMenu(wxContextMenuEvent& event) {
  std::unique_ptr<wxMenu> menu = BuildContextMenu();
  wxPoint at = event.GetPosition();
  // A menu called up from the keyboard has no mouse position, so null is passed and the place is
  // left to ShowPopupMenuAt.
  const int id = ShowPopupMenuAt(menu.get(), at == wxDefaultPosition ? nullptr : &at);
  if (id > 0) RunCommand(static_cast<int>(MenuCommand(id)));
}

// ---------------------------------------------------------------------------
// The face

bool CComboBase::SetFont(const wxFont& font) {
  const bool changed = wxControl::SetFont(font);
  if (m_edit) m_edit->SetFont(font);
  if (m_dropDown) GridWindow().SetFont(font);
  Repaint();
  return changed;
}

void CComboBase::SetFaceFont(const wxFont& font) {
  // Unlike SetFont, this leaves the list's font alone.
  wxControl::SetFont(font);
  if (m_edit) m_edit->SetFont(font);
  Repaint();
}

bool CComboBase::Enable(bool enable) {
  // The list closes before the combo is disabled, as it could otherwise stay open above a face
  // that takes no input.
  if (!enable) CloseDropDown(true);
  const bool changed = wxControl::Enable(enable);
  Repaint();
  return changed;
}

void CComboBase::SetRightToLeft(bool rtl) {
  m_rtl = rtl;
  GridWindow().SetRightToLeft(rtl);
  Repaint();
}

RECT CComboBase::ButtonRect() const {
  const wxSize size = GetClientSize();
  // Without a button the rectangle is empty but still lies at the right edge, so its left side
  // serves as the limit of the text for callers either way.
  if (m_flags & kComboNoButton) return RECT{size.x, 0, size.x, size.y};
  int32_t width = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 12);
  // In a narrow combo the button gives up 4 pixels: at a width of 17 in a combo 30 wide, 34 is not
  // less than 30, so it becomes 13.
  if ((m_flags & kComboNarrowButton) || width * 2 >= size.x) width -= 4;
  width = std::max(width, 0);
  return RECT{size.x - width, 0, size.x, size.y};
}

void CComboBase::OnSizeNow() {
  if (!m_edit) return;
  const wxSize size = GetClientSize();
  const RECT button = ButtonRect();
  const int top = (m_flags & kComboWantsAllKeys) ? 2 : 1;
  m_edit->SetSize(0, top, std::max(0, static_cast<int>(button.left)), std::max(0, size.y - top));
}

void CComboBase::OnSize(wxSizeEvent& event) {
  OnSizeNow();
  Repaint();
  event.Skip();
}

void CComboBase::PaintFace(IDrawDevice& dc) {
  const wxSize size = GetClientSize();
  const bool enabled = IsEnabled();
  const COLORREF window = SystemColour(wxSYS_COLOUR_WINDOW);
  dc.FillSolidRect(RECT{0, 0, size.x, size.y}, enabled ? window : SystemColour(wxSYS_COLOUR_BTNFACE));
  // The edit draws its own text over this background.
  if (m_edit) return;
  const RECT button = ButtonRect();
  const bool focusLook = !IsDropped() && wxWindow::FindFocus() == this;
  const RECT highlight{1, 1, button.left - 1, size.y - 1};
  COLORREF textColour = enabled ? SystemColour(wxSYS_COLOUR_WINDOWTEXT) : SystemColour(wxSYS_COLOUR_GRAYTEXT);
  if (focusLook && enabled && !(m_flags & kComboNoFocusFill)) {
    dc.FillSolidRect(highlight, SystemColour(wxSYS_COLOUR_HIGHLIGHT));
    textColour = SystemColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  }
  DrawFont font = FaceFont(GetFont(), GetDPI().y > 0 ? GetDPI().y : 96);
  dc.SelectFont(&font);
  ComboFaceRecord record;
  record.combo = this;
  record.controlId = GetId();
  record.style = m_style;
  record.dropDown = m_dropDown;
  // The record carries a copy, cut to 1000 units, so a painter may change the text without
  // touching the face's own.
  record.text = m_faceText.substr(0, 1000);
  record.textLength = static_cast<int32_t>(record.text.size());
  record.dc = &dc;
  record.highlight = focusLook && !(m_flags & kComboNoFocusFill) ? SystemColour(wxSYS_COLOUR_HIGHLIGHT) : -1;
  record.textRect = RECT{2 - m_textOffset, 0, button.left - 1, size.y};
  record.disabled = !enabled;
  // Three painters are asked in turn: a derived class, then the owner if the style asks for it,
  // then the plain text below. The first to report success ends the chain.
  bool painted = DrawFace(record);
  if (!painted && (m_style & CBS_OWNERDRAWFIXED)) {
    CComboEvent event;
    event.code = kComboNoticeOwnerDraw;
    event.face = &record;
    painted = SendToParent(event) != 0;
  }
  if (!painted && record.textLength > 0) {
    dc.SaveDC();
    dc.IntersectClipRect(RECT{1, 0, button.left - 1, size.y});
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(textColour);
    const uint32_t previousAlign = dc.SetTextAlign(m_rtl ? TA_RTLREADING : 0);
    RECT textRect = record.textRect;
    // Right to left the text hangs from its right side, so sliding it moves that edge to the
    // right, where the usual direction moves the left edge to the left.
    if (m_rtl) textRect = RECT{2, 0, button.left - 3 + m_textOffset, size.y};
    DrawTextEllipsis(dc, record.text.c_str(), std::min<int32_t>(record.textLength, static_cast<int32_t>(record.text.size())),
                     textRect, m_rtl);
    dc.SetTextAlign(previousAlign);
    dc.RestoreDC();
  }
  // The font is a local object that the device still points to, so it is deselected before it
  // goes.
  dc.SelectFont(nullptr);
  if (focusLook && enabled) {
    // The dotted focus frame around the highlight.
    DrawDottedFrame(dc, highlight);
  }
}

void CComboBase::OnPaint(wxPaintEvent&) {
  wxPaintDC paint(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  PaintThroughDevice(*this, paint, [this](IDrawDevice& device) { PaintFace(device); });
  // The button is drawn after the face, whose background covers the whole client area and would
  // otherwise hide it.
  if (!(m_flags & kComboNoButton)) {
    const RECT button = ButtonRect();
    int flags = 0;
    if (!IsEnabled()) flags |= wxCONTROL_DISABLED;
    if (m_flags & kComboButtonPressed) flags |= wxCONTROL_PRESSED;
    wxRendererNative::Get().DrawComboBoxDropButton(
        this, paint, wxRect(button.left, button.top, button.right - button.left, button.bottom - button.top), flags);
  }
}

// ---------------------------------------------------------------------------
// Factories and the small operations

CComboBase* CreateComboGrid(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  return new CComboBase(parent, id, style, pos, size);
}

CComboBase* CreateComboW(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  return new CComboBase(parent, id, style, pos, size);
}

CComboBase* CreateEditLB(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  // Never the variable owner-drawn style: an EditLB is always a simple
  // combo with its automatic list.
  return new CComboBase(parent, id, (style & ~(3u | CBS_OWNERDRAWVARIABLE)) | CBS_SIMPLE, pos, size);
}

int32_t ComboAddItemUtf8(HWND combo, const char* utf8, uintptr_t data) {
  CComboBase* c = CComboBase::FromHandle(combo);
  // A null text is added as an empty item, and -1 means the handle is not one of these combos.
  return c ? c->AddItem(data, utf8 ? utf8 : "") : -1;
}

int32_t ComboAddItemWide(HWND combo, std::u16string_view text, uintptr_t data) {
  CComboBase* c = CComboBase::FromHandle(combo);
  return c ? c->AddItem(data, U16ToUtf8(text)) : -1;
}

std::u16string ComboGetSelectedText(HWND combo) {
  CComboBase* c = CComboBase::FromHandle(combo);
  return c ? Utf8ToWide(c->GetSelectedText()) : std::u16string();
}

void ComboSetupTwoColumns(HWND combo, CGridCallback* ownerCallback, bool tallerRows) {
  CComboBase* c = CComboBase::FromHandle(combo);
  if (!c) return;
  c->SetCellDelegate(ownerCallback);
  // Columns have to be set up before the first item. AddItem makes a default column when it finds
  // none, and these two would then come on top of it.
  c->AddColumn(kGridBestFitWidth);
  c->AddColumn(0x10000050);
  c->ReverseColumns();
  if (tallerRows) {
    // The percentage is of the measured text: measure first.
    c->GridWindow().UpdateLayout();
    c->Grid().SetRowHeightPercent(160);
    c->GridWindow().UpdateLayout();
  }
}

int32_t ComboFindByData(HWND combo, uintptr_t data) {
  CComboBase* c = CComboBase::FromHandle(combo);
  return c ? c->SelectByData(data) : -1;
}

int32_t ComboFindByWindowText(HWND combo, std::u16string_view text) {
  CComboBase* c = CComboBase::FromHandle(combo);
  if (!c) return -1;
  // Items the owner supplies on demand are fetched before the search.
  c->FillOnDropDown(false);
  const std::string wanted = U16ToUtf8(text);
  for (int32_t row = 0, n = c->GetCount(); row < n; ++row) {
    // The whole text must match exactly, including letter case, and the first such row wins. If
    // none does, the earlier choice stays.
    if (c->GetItemText(row) == wanted) {
      c->SetCurSel(row);
      return row;
    }
  }
  return -1;
}
