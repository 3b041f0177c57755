#pragma once
// CGridWindow: the window of a grid. It owns the grid (controls/grid/Grid.h)
// and shows it: the header and the rows, painted through the program's
// drawing device by the cell painter, its own two scroll bars, the current
// cell and the selection, the keys, the mouse, the context menus and the
// drop-down mode of the combo boxes.
//
// The window is a container of three children: the canvas (header and rows;
// it takes the focus, the keys and the mouse), and the two scroll bars. The
// canvas has no children, so scrolling moves what it shows with the
// toolkit's ScrollWindow and paints only the rows that came into view (and
// the header, which the move disturbed). Painting reads only the visible
// rows and allocates nothing per row.
//
// Right to left (the layout direction of the parent, or SetRightToLeft), the
// grid mirrors itself: the first column on the right, the header's images at
// the left end of their cells, the vertical scroll bar on the left, the
// horizontal one running from the right. The toolkit's own mirroring stays
// off so that texts are never drawn mirrored.
//
// Main thread only.

#include <wx/bitmap.h>
#include <wx/popupwin.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <span>
#include <memory>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridCellPainter.h"

class CCairoDevice;
class wxMenu;

// The drawing font of a toolkit font (the face, the pixel height at the
// screen's resolution, weight, italic, underline).
DrawFont GridDrawFontOf(const wxFont& font);

// What a grid tells its owner, as one event that rises from the grid's
// window to its parents (the grid installs the sink that sends it while no
// callback of the owner's own is set): the notification record, and the
// handler's answer in `result` (the record's pre-set result unless a
// handler sets it). The event's id is the grid's.
class CGridEvent : public wxCommandEvent {
 public:
  CGridEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
  wxEvent* Clone() const override { return new CGridEvent(*this); }
  GridNotify* notify = nullptr;
  intptr_t result = 0;
};
wxDECLARE_EVENT(EVT_ZQ_GRID, CGridEvent);

// ---------------------------------------------------------------------------
// The pure parts, tested without a window.

// Row height: the requested one when positive; otherwise text height + 4,
// with style 0x40000 text height + 2 (text height alone in whole-row mode).
int32_t GridRowHeightFor(int32_t textHeight, int32_t requested, uint32_t style);
// Header height: text height + 3 with at least one column and no style 0x100.
int32_t GridHeaderHeightFor(int32_t textHeight, int32_t columnCount, uint32_t style);
// Rows of a page for scrolling: (data height + row height / 8) / row height.
int32_t GridPageRowsFor(int32_t dataHeight, int32_t rowHeight);

struct GridLayoutEnv {
  int32_t dataWidth = 0;
  int32_t dialogBaseUnitX = 8;  // low word of the dialog base units
  bool dropDown = false;
  int32_t screenWidth = 1920;
  bool stretchLast = false;
  // The widest prepared text of a best-fit column over every row (0 when
  // there are no rows; the row count is asked separately).
  std::function<int32_t(GridColumn&)> widestText;
  int32_t rowCount = 0;
};
struct GridLayoutResult {
  int32_t totalWidth = 0;
  bool dependsOnClientWidth = false;
};
// The column layout pass: every column's actual width from its width word,
// in display order (hidden columns add nothing). Widths are held to 0-4000.
GridLayoutResult RunGridColumnLayout(CGrid& grid, const GridLayoutEnv& env);

// Drop-down sizing: the rows to show (low 28 bits of the word, else half
// the free height beside the anchor in rows, minus one; with 0x40000000 no
// more than fit above the anchor; at least 2), the width (total + 2, plus
// the vertical bar when rows stay hidden; at least the anchor's, at most
// 7/8 of the work area, with a horizontal bar when cut), placed beside the
// anchor by the placement bits (top 4 bits) inside the work area.
struct GridDropDownPlace {
  RECT rect{};
  int32_t rows = 0;
  bool verticalBar = false;
  bool horizontalBar = false;
};
GridDropDownPlace ComputeGridDropDown(uint32_t word, const RECT& anchor, const RECT& workArea, int32_t rowCount,
                                      int32_t rowHeight, int32_t totalWidth, int32_t scrollBarSize);

// SetCurCell flags.
inline constexpr uint32_t kGridMoveExtend = 4;
inline constexpr uint32_t kGridMoveToggle = 8;
inline constexpr uint32_t kGridMoveKeepIfSelected = 0x200000;
inline constexpr uint32_t kGridMoveScrollRow = 0x2000000;
inline constexpr uint32_t kGridMoveScrollCell = 0x4000000;
inline constexpr uint32_t kGridMoveKeep = 0x8000000;

// Menu commands of the grid's context menus.
enum GridCommand : int {
  kGridCmdCopyCell = 40001,
  kGridCmdCopyRow = 40002,
  kGridCmdCopyColumn = 40003,
  kGridCmdCopyTable = 40004,
  kGridCmdCopyFullTable = 40005,
  kGridCmdPaste = 40007,
  kGridCmdDeleteRow = 40011,
  kGridCmdHideColumn = 40020,
  kGridCmdColumnProperties = 40021,
  kGridCmdSortDescending = 40022,
  kGridCmdSortAscending = 40023,
  kGridCmdEditFilter = 40024,
  kGridCmdClearFilter = 40025,
  kGridCmdClearAllFilters = 40026,
  kGridCmdClearSelection = 40040,
  kGridCmdSelectAll = 40041,
  kGridCmdInvertSelection = 40042,
  kGridCmdColourColumn = 40047,
  kGridCmdMoveUp = 40049,
  kGridCmdMoveDown = 40050,
  kGridCmdMoveColumnLeft = 40051,
  kGridCmdMoveColumnRight = 40052,
  kGridCmdRemove = 40053,
  kGridCmdFindReplace = 40054,
  kGridCmdEraseColumn = 40055,
  kGridCmdFind = 40056,
};

// The toolkit's menus take identifiers below 0x7FFF: a command's item in a
// grid menu carries command - 20000 (40001 is item 20001), and back. The
// callbacks that change a menu (7, 8, 9) find the items that way.
constexpr int GridMenuIdOf(int command) { return command >= 40000 && command < 41000 ? command - 20000 : command; }
constexpr int GridCommandOfMenuId(int id) { return id >= 20000 && id < 21000 ? id + 20000 : id; }

// The grid's context menus as data: submenu 0 "GridCell", 1 "Header", 2 the
// filter popup (empty: the program ships none). Separators have command 0.
struct GridMenuEntry {
  int command;
  const char* text;  // English, with its accelerator after a TAB
  const char* key;   // dictionary key
};
std::span<const GridMenuEntry> GridMenuTable(int submenu);

class CGridCanvas;

class CGridWindow : public wxWindow {
 public:
  // owner: a combo that owns a drop-down grid (drop-down mode).
  CGridWindow(wxWindow* parent, wxWindowID id, uint32_t createFlags = 0, HWND owner = nullptr,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~CGridWindow() override;

  static CGridWindow* FromHandle(HWND window);
  CGrid& Grid() noexcept { return *m_grid; }
  CGridCellPainter& Painter() noexcept { return m_painter; }
  wxWindow* Canvas() const noexcept;
  wxScrollBar* VerticalBar() const noexcept { return m_vbar; }
  wxScrollBar* HorizontalBar() const noexcept { return m_hbar; }

  // The grid mirrors itself; the toolkit's mirroring stays off.
  void SetLayoutDirection(wxLayoutDirection dir) override;
  wxLayoutDirection GetLayoutDirection() const override {
    return m_rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight;
  }
  void SetFocus() override;
  // A refresh from outside paints the whole picture anew.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override {
    m_backValid = false;
    wxWindow::Refresh(eraseBackground, rect);
  }
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
  bool SetFont(const wxFont& font) override;
  bool Enable(bool enable = true) override;

  // --- metrics and layout (run when pending; painting runs them too)
  void UpdateLayout();
  int32_t TextHeight() const noexcept { return m_textHeight; }
  int32_t RowHeight() const noexcept { return m_rowHeight; }
  int32_t HeaderHeight() const noexcept { return m_headerHeight; }
  int32_t DataWidth() const noexcept { return m_dataWidth; }
  int32_t DataHeight() const noexcept { return m_dataHeight; }
  int32_t TotalWidth() const noexcept { return m_totalWidth; }
  int32_t PageRows() const noexcept;
  bool IsRightToLeft() const noexcept { return m_rtl; }
  void SetRightToLeft(bool rtl);
  void SetStretchLastColumn(bool stretch);
  // GM_SETCOLUMNWIDTH through the window: 0-4000; a proportional column
  // first fixes every proportional column at its width; negative: best fit
  // of the column's texts.
  int32_t SetColumnWidth(int32_t number, int32_t width);
  int32_t BestFitOf(GridColumn& column);

  // --- scrolling (each commits an open edit first)
  void ScrollToRow(int32_t first);
  void ScrollToX(int32_t x);
  void EnsureRowVisible(int32_t row);
  void EnsureCellVisible(int32_t row, int32_t position);

  // --- the current cell and the selection
  void SetCurCell(int32_t row, int32_t position, uint32_t flags);
  void GoToCell(int32_t row, int32_t position, uint32_t flags);

  // --- editing in place
  // Where a cell's editor goes: the cell less one pixel right and bottom,
  // in canvas coordinates (mirrored right to left).
  RECT EditorRect(int32_t row, int32_t position) const;
  // A key the open editor hands on (Enter, Escape, Tab, the arrows); true
  // when the grid took it.
  bool OnEditorKey(int keyCode, bool shift);
  // Message 10927: any other key an editor does not use itself (a check
  // box's keys but Space). The open edit is committed before the key moves
  // the grid. True when the grid took it.
  bool OnForwardedEditorKey(int keyCode, bool shift, bool ctrl, bool alt);
  // GM_GETCURCELLCOLOUR: the background the current cell is painted with.
  COLORREF CurrentCellColour();
  // Prepares the painter for a cell (display position), as for measuring;
  // false for a cell that is not there.
  bool PrepareCellAt(int32_t row, int32_t position);
  // Copy (the cell alone also in the grid's own clipboard format), paste
  // and cut through the clipboard; the clipboard's code (0, 14, 30).
  int32_t CopyCells(int32_t firstRow, int32_t lastRow, int32_t firstPosition, int32_t lastPosition, bool withHeader);
  int32_t Paste();
  int32_t Cut();

  // --- keys as the toolkit delivers them (true: handled)
  bool OnKey(int keyCode, bool shift, bool ctrl, bool alt);
  bool OnCharacter(int character, bool shift, bool ctrl);
  // Whether the grid keeps a key that a dialog would otherwise take
  // (Escape, Enter, Tab).
  bool WantsKey(int keyCode) const;

  // --- the mouse (canvas coordinates, mirrored for right to left inside)
  void OnButtonDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool ctrl);
  void OnButtonUp(int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y, bool buttonDown);
  void OnRightButtonDown(int32_t x, int32_t y);
  void OnWheel(int32_t delta, int32_t linesPerNotch);
  int32_t HitTest(int32_t x, int32_t y, GridHitInfo& info);

  // --- context menus: built for a cell or a header cell; the chosen
  // command runs with RunCommand. The tests read the built menus.
  std::unique_ptr<wxMenu> BuildCellMenu(int32_t row, int32_t position);
  std::unique_ptr<wxMenu> BuildHeaderMenu(int32_t position);
  void RunCommand(int command, int32_t row, int32_t position);
  // Opens the cell (or header) menu at the point; tests may replace how a
  // menu is shown (the default pops it up and waits).
  std::function<int(wxMenu&, const wxPoint&)> showMenu;

  // --- drop-down mode: sizes and places the popup that holds the grid.
  GridDropDownPlace SizeToContent(uint32_t word, const RECT& anchor);

  // --- tool tips: the text shown in the DataTip over a cell or header cell
  // and where (canvas coordinates); empty when none shows.
  struct TipRequest {
    std::u16string text;
    wxPoint at;
  };
  const TipRequest& LastTip() const noexcept { return m_tip; }

  // --- painting into any device (the canvas paints through it): the
  // header, the rows between the update rectangle's top and bottom, and
  // the marks of the current cell and row.
  void PaintTo(IDrawDevice& dc, const RECT& update);
  void PaintTo(IDrawDevice& dc, const RECT* rects, int32_t count);

  // The link part under the mouse at button down (-1 none), and what the
  // last type-ahead search started from: for the tests.
  int32_t LinkPartAtButtonDown() const noexcept { return m_linkPartDown; }
  uint32_t CaptureState() const noexcept { return m_capture; }
  int32_t PaintedRowCount() const noexcept { return m_paintedRows; }

 private:
  friend class CGridCanvas;
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollEvent& event);
  void LayoutChildren();
  void UpdateScrollBars();
  void Measure();
  IDrawDevice& MeasureDevice();
  void RepaintRow(int32_t row);
  void RepaintAll();
  void RepaintStrip(int32_t top, int32_t bottom);
  void ScrollRowsBy(int32_t delta);
  RECT CellRect(int32_t row, int32_t position) const;
  int32_t ColumnLeft(int32_t position) const;
  int32_t MirrorX(int32_t x) const noexcept { return m_rtl ? m_clientWidth - 1 - x : x; }
  RECT MirrorRect(const RECT& r) const noexcept;
  bool IsRowDrawnSelected(int32_t row) const;
  int32_t NearestVisibleColumn(int32_t position, int direction) const;
  int32_t NextNonEmptyRow(int32_t from, int direction) const;
  int32_t NextNonEmptyColumn(int32_t row, int32_t from, int direction) const;
  bool IsCellEditable(int32_t row, int32_t position);
  void MoveToEditable(int direction, bool wrap, bool rows);
  void LeaveByTab(int direction);
  bool BeginEditFromKey(int key);
  bool CommitEdit() { return m_grid->EndEdit(kGridEndCommit, true) != 0; }
  void ShowTip(const std::u16string& text, wxPoint at);
  void HideTip();
  void OpenContextMenu(int32_t row, int32_t position, bool header, wxPoint at);
  void CopyCell(int32_t row, int32_t position);
  bool PrepareCell(int32_t row, int32_t position);
  void MoveColumnBy(int32_t position, int direction);

  std::unique_ptr<CGrid> m_grid;
  CGridCellPainter m_painter;
  CGridCanvas* m_canvas = nullptr;
  wxScrollBar* m_vbar = nullptr;
  wxScrollBar* m_hbar = nullptr;
  std::unique_ptr<CCairoDevice> m_measure;
  bool m_rtl = false;
  bool m_rtlExplicit = false;
  bool m_stretchLast = false;
  bool m_laidOut = false;
  bool m_measured = false;
  bool m_vbarShown = false, m_hbarShown = false;
  bool m_lastKeyPaste = false;
  bool m_pressToEditor = false;  // the editor took the last press
  bool m_escapePressed = false;
  int32_t m_clientWidth = 0, m_clientHeight = 0;
  int32_t m_textHeight = 1, m_rowHeight = 1, m_headerHeight = 0;
  int32_t m_dataWidth = 0, m_dataHeight = 0, m_totalWidth = 0;
  uint32_t m_capture = 0;
  int32_t m_columnDown = -1;  // display position
  int32_t m_linkPartDown = -1;
  int32_t m_dragLeft = 0;
  int32_t m_paintedRows = 0;
  TipRequest m_tip;
  std::vector<std::pair<int32_t, int32_t>> m_rowRanges;
  // The grid's own picture of the canvas (two, for moving rows between
  // them), whether it is whole, and the strips to paint anew.
  wxBitmap m_back[2];
  int m_backIndex = 0;
  bool m_backValid = false;
  std::vector<RECT> m_dirty;  // kept: painting allocates nothing per row
};

// A grid in drop-down mode inside a popup, as the combo boxes show their
// lists.
class CGridDropDown : public wxPopupWindow {
 public:
  CGridDropDown(wxWindow* owner, uint32_t createFlags = 0);
  CGridWindow& GridWindow() noexcept { return *m_window; }
  // Sizes and places the popup beside the anchor (screen coordinates).
  GridDropDownPlace SizeToContent(uint32_t word, const RECT& anchor);

 private:
  CGridWindow* m_window;
};

// Widens every titled column of the window's grid to its title in the
// window's font (a column already wider stays as it was made).
void GridFitColumnsToTitles(CGridWindow& window);
