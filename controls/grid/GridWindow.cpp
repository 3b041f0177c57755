/*
 * Puts a grid model in a window: it lays out columns, paints header and rows through Cairo, and
 * turns keys, mouse, scroll bars and menus into calls on the model. CGrid holds rows, columns,
 * selection and scroll position and calls back through hooks set in the constructor. UpdateLayout
 * fills the sizes that geometry, hit tests and scrolling rely on, and m_laidOut records that it
 * ran. Repaint requests gather rectangles in m_dirty; the canvas paints those into a bitmap kept
 * between frames, then shows it. Positions are computed left to right and mirrored for drawing and
 * for mouse input. An open editor must commit before the view scrolls or the mouse selects another
 * cell.
 */
#include "controls/grid/GridWindow.h"
#include "controls/WindowUtils.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstring>

#include "controls/ControlClasses.h"
#include "controls/DataTip.h"
#include "controls/Menus.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridClipboard.h"
#include "controls/grid/GridDialogs.h"
#include "controls/grid/GridEditor.h"
#include "controls/grid/GridLinkText.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TypeAhead.h"
#include "localisation/Translation.h"
#include "platform/CairoCanvas.h"

namespace {

// Limit in pixels for one column; ClampWidth applies it to each width the layout and
// SetColumnWidth produce.
constexpr int32_t kMaxColumnWidth = 4000;

// Takes 64 bits so that products such as a value times the data width are cut before they are
// narrowed: -4 gives 0 and 5000 gives 4000.
int32_t ClampWidth(int64_t w) { return static_cast<int32_t>(std::clamp<int64_t>(w, 0, kMaxColumnWidth)); }

// A width word holds two things: the mode in its upper bits, and below them a value whose unit
// depends on that mode.
uint32_t WidthModeOf(uint32_t word) { return (word & kGridWidthModeMask) >> kGridWidthModeShift; }
// The low 28 bits, so the result cannot be negative whatever the mode bits are.
int32_t WidthValueOf(uint32_t word) { return static_cast<int32_t>(word & 0x0FFFFFFF); }

using GridMenuItem = GridMenuEntry;
// The full set, in the order shown. BuildCellMenu appends it all and then removes what does not
// apply, so a new entry needs a rule there if it is not for every cell. A zero command is a
// separator; the last field is the key of the translated text.
constexpr GridMenuItem kCellItems[] = {
    {kGridCmdFind, "Find...", "GridFindText"},
    {kGridCmdFindReplace, "Find && Replace...", "GridFindAndReplaceText"},
    {0, nullptr, nullptr},
    {kGridCmdInvertSelection, "Invert Selection", "GridSelectionInvert"},
    {kGridCmdSelectAll, "Select All Rows\tCtrl+A", "GridSelectAllRows"},
    {kGridCmdClearSelection, "Clear Selection", "GridSelectionClear"},
    {kGridCmdRemove, "Remove\tShift+Del", "GridSelectionRemove"},
    {0, nullptr, nullptr},
    {kGridCmdCopyCell, "Copy Cell\tCtrl+C", "GridCopyCell"},
    {kGridCmdCopyRow, "Copy Row", "GridCopyRow"},
    {kGridCmdCopyColumn, "Copy Column", "GridCopyColumn"},
    {kGridCmdCopyTable, "Copy Table", "GridCopyTable"},
    {kGridCmdCopyFullTable, "Copy Full Table", "GridCopyTableWithHeader"},
    {kGridCmdPaste, "Paste\tCtrl+V", "GridPaste"},
    {kGridCmdEraseColumn, "Erase Column", "GridColumnErase"},
    {0, nullptr, nullptr},
    {kGridCmdDeleteRow, "Delete Row\tShift+Del", "GridRowDelete"},
    {kGridCmdMoveUp, "Move Up\tAlt+Up Arrow", "GridRowMoveUp"},
    {kGridCmdMoveDown, "Move Down\tAlt+Down Arrow", "GridRowMoveDown"},
};
// Used both for the menu of a header and for the "Column" submenu of a cell's menu, since both
// come from BuildHeaderMenu.
constexpr GridMenuItem kHeaderItems[] = {
    {kGridCmdHideColumn, "&Hide Column", "GridColumnHide"},
    {kGridCmdMoveColumnLeft, "Move Column Left\tAlt+Left Arrow", "GridColumnMoveLeft"},
    {kGridCmdMoveColumnRight, "Move Column Right\tAlt+Right Arrow", "GridColumnMoveRight"},
    {0, nullptr, nullptr},
    {kGridCmdSortAscending, "Sort Ascending", "GridColumnSortAscending"},
    {kGridCmdSortDescending, "Sort Descending", "GridColumnSortDescending"},
    {0, nullptr, nullptr},
    {kGridCmdFind, "Find...", "GridFindText"},
    {0, nullptr, nullptr},
    {kGridCmdColumnProperties, "Column Properties...", "GridColumnProperties"},
};

// Searches the cell table first, so a command that stands in both tables, such as Find, gives the
// cell entry. An unknown command gives null.
const GridMenuItem* FindItem(int command) {
  for (const GridMenuItem& item : kCellItems)
    if (item.command == command) return &item;
  for (const GridMenuItem& item : kHeaderItems)
    if (item.command == command) return &item;
  return nullptr;
}

// The item's text in the current language, by its key; the English text
// when the dictionary has none.
wxString MenuText(const GridMenuItem& item) {
  const char* accelerator = nullptr;
  const char* text = GetMenuItemTextAndHint(item.key, &accelerator);
  wxString out = wxString::FromUTF8(text && *text ? text : item.text);
  // The English text already carries its accelerator after a tab, so the dictionary's accelerator
  // is added to a translated text only.
  if (text && *text) {
    if (accelerator && *accelerator) out += wxS("\t") + wxString::FromUTF8(accelerator);
  }
  // The toolkit reads the arrow keys by their plain names.
  for (const char* side : {"Up", "Down", "Left", "Right"}) out.Replace(wxString(side) + " Arrow", wxString(side));
  return out;
}

// The ids made here by GridMenuIdOf are turned back into commands by GridCommandOfMenuId in
// OpenContextMenu.
void AppendItems(wxMenu& menu, const GridMenuItem* items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!items[i].command) menu.AppendSeparator();
    else menu.Append(GridMenuIdOf(items[i].command), MenuText(items[i]));
  }
}

// FindItem also looks into submenus, so the item is destroyed through the menu that holds it, and
// the loop goes on until no item with this id is left.
void RemoveCommand(wxMenu& menu, int command) {
  while (wxMenuItem* item = menu.FindItem(GridMenuIdOf(command))) {
    wxMenu* owner = item->GetMenu();
    if (!owner) break;
    owner->Destroy(item);
  }
}

}  // namespace

// Turns a toolkit font into the description the drawing code takes, with the height in pixels. An
// invalid font gives the default DrawFont.
DrawFont GridDrawFontOf(const wxFont& font) {
  DrawFont out;
  if (!font.IsOk()) return out;
  out.face = font.GetFaceName().utf8_string();
  if (out.face.empty()) out.face = "DejaVu Sans";
  // Without an application object the display is not asked and 96 dots per inch are assumed.
  const wxSize ppi = wxTheApp ? wxGetDisplayPPI() : wxSize(96, 96);
  const int dpi = ppi.y > 0 ? ppi.y : 96;
  // Points are 1/72 inch and the half rounds to the nearest pixel: 10 points at 96 dpi are 13.33,
  // plus 0.5, cut to 13.
  out.height = std::max(1, static_cast<int32_t>(font.GetFractionalPointSize() * dpi / 72.0 + 0.5));
  out.weight = font.GetNumericWeight();
  // A slanted face counts as italic too.
  out.italic = font.GetStyle() != wxFONTSTYLE_NORMAL;
  out.underline = font.GetUnderlined();
  return out;
}

wxDEFINE_EVENT(EVT_ZQ_GRID, CGridEvent);

// The spans point at constant tables and stay valid for the life of the program. Any number other
// than 0 or 1 gives an empty span.
std::span<const GridMenuEntry> GridMenuTable(int submenu) {
  switch (submenu) {
    case 0: return kCellItems;
    case 1: return kHeaderItems;
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// The pure parts

int32_t GridRowHeightFor(int32_t textHeight, int32_t requested, uint32_t style) {
  // A requested height wins over the style. Otherwise a text height of 15 gives 19 with horizontal
  // lines, 17 without them, and 15 without them in whole-row style, where rows touch.
  if (requested > 0) return requested;
  if (style & kGridStyleNoHorzLines) return (style & kGridStyleWholeRow) ? textHeight : textHeight + 2;
  return textHeight + 4;
}

// Zero means no header: the data area then starts at the top of the canvas and PaintTo skips the
// header.
int32_t GridHeaderHeightFor(int32_t textHeight, int32_t columnCount, uint32_t style) {
  return columnCount > 0 && !(style & kGridStyleNoHeader) ? textHeight + 3 : 0;
}

// The added eighth of a row lets a last row that is barely cut count as whole. With rows of 16
// pixels, 158 pixels count as 10 rows and 157 as 9.
int32_t GridPageRowsFor(int32_t dataHeight, int32_t rowHeight) {
  if (rowHeight <= 0) return 0;
  return std::max(0, (dataHeight + rowHeight / 8) / rowHeight);
}

// Writes the width of each column and returns their sum. The order matters: fixed kinds, then best
// fit, then proportional, then the stretch, because each step works with the total the earlier
// ones left. A hidden column gets a width as well but adds nothing to the total.
GridLayoutResult RunGridColumnLayout(CGrid& grid, const GridLayoutEnv& env) {
  GridLayoutResult result;
  const int32_t positions = grid.GetColumnCount();
  int64_t total = 0;
  int64_t weights = 0;
  int32_t proportional = 0;
  // Fixed kinds first; proportional and best-fit columns wait.
  for (int32_t p = 0; p < positions; ++p) {
    GridColumn& column = *grid.ColumnAtPosition(p);
    const uint32_t mode = WidthModeOf(column.widthWord);
    const int32_t value = WidthValueOf(column.widthWord);
    int64_t width = 0;
    switch (mode) {
      case kGridWidthPercent:
        // The value is in hundredths of a percent: 2500 of 800 pixels gives 200.
        width = int64_t{value} * env.dataWidth / 10000;
        result.dependsOnClientWidth = true;
        break;
      // UpdateLayout passes twice the pixels of four dialog units, so the division by eight gives
      // the pixels of the value. With 7 pixels for four units the base is 14, and 40 units give 70
      // pixels.
      case kGridWidthDialogUnits: width = int64_t{value} * env.dialogBaseUnitX / 8; break;
      case kGridWidthProportional:
        // The width stays zero for now and only the weight is counted; a hidden column takes no
        // share of the space.
        if (!column.IsHidden()) {
          weights += value;
          ++proportional;
        }
        break;
      case kGridWidthBestFit: break;
      default: width = value; break;
    }
    column.width = ClampWidth(width);
    if (!column.IsHidden()) total += column.width;
  }
  // Best fit: the widest text (at least max(value, 20)) + 5; an empty
  // single-column grid fills the data area less 4.
  for (int32_t p = 0; p < positions; ++p) {
    GridColumn& column = *grid.ColumnAtPosition(p);
    if (WidthModeOf(column.widthWord) != kGridWidthBestFit) continue;
    int64_t width;
    // With no rows there is no text to measure.
    if (env.rowCount == 0 && positions == 1) {
      width = env.dataWidth - 4;
    } else {
      // The value of a best-fit column is its least width, and below 20 it counts as 20.
      int64_t measure = std::max(WidthValueOf(column.widthWord), 20);
      if (env.rowCount > 0 && env.widestText) measure = std::max<int64_t>(measure, env.widestText(column));
      // In a drop-down a later column with a long text is cut to what three quarters of the screen
      // leave beside the columns counted so far. On a screen of 1920 with 500 taken that is 1440 -
      // 500 = 940, and never less than 20.
      if (env.dropDown && p > 0 && measure > 400)
        measure = std::max<int64_t>(20, std::min<int64_t>(measure, env.screenWidth * 3 / 4 - total));
      width = measure + 5;
    }
    column.width = ClampWidth(width);
    // Added at once, because the limit for the next drop-down column is reckoned from this total.
    if (!column.IsHidden()) total += column.width;
  }
  // Proportional columns share what is left by their weights; the last
  // takes the remainder so that they fill the width exactly.
  if (weights > 0) {
    // May be negative when the other columns are wider than the data area; the test below then
    // leaves the space unshared.
    const int64_t free = env.dataWidth - total;
    // The weights double as widths in pixels. Space is shared only when it covers them, give or
    // take the rounding of one pixel per column; otherwise each column keeps its value and the
    // grid scrolls. Weights 100 and 200 in 600 free pixels give 200 and 400; in 250 they stay 100
    // and 200.
    const bool share = free + proportional > weights;
    // Set only when the space is really shared, since widths kept at their values do not change
    // with the window.
    if (share) result.dependsOnClientWidth = true;
    // The last visible proportional column, which takes what the divisions of the others rounded
    // away.
    int32_t last = -1;
    for (int32_t p = 0; p < positions; ++p) {
      const GridColumn& column = *grid.ColumnAtPosition(p);
      if (!column.IsHidden() && WidthModeOf(column.widthWord) == kGridWidthProportional) last = p;
    }
    int64_t given = 0;
    for (int32_t p = 0; p < positions; ++p) {
      GridColumn& column = *grid.ColumnAtPosition(p);
      if (WidthModeOf(column.widthWord) != kGridWidthProportional) continue;
      const int64_t value = WidthValueOf(column.widthWord);
      int64_t width;
      // A hidden column keeps its value as its width and is left out of the sum given away, so the
      // last one still ends exactly at the edge.
      if (!share || column.IsHidden()) width = value;
      else if (p == last) width = free - given;
      else width = value * free / weights;
      column.width = ClampWidth(width);
      if (!column.IsHidden()) {
        given += column.width;
        total += column.width;
      }
    }
  }
  // Whatever the kinds of the columns, the one at the last position takes the space still left.
  if (env.stretchLast && positions > 0 && total < env.dataWidth) {
    GridColumn& last = *grid.ColumnAtPosition(positions - 1);
    const int64_t extra = env.dataWidth - total;
    // The total grows by what the column really gained, which can be less than the space left when
    // the width limit cuts it.
    const int32_t before = last.width;
    last.width = ClampWidth(last.width + extra);
    if (!last.IsHidden()) total += last.width - before;
  }
  // Summed in 64 bits and cut here, so that very many wide columns cannot turn the total negative.
  result.totalWidth = static_cast<int32_t>(std::min<int64_t>(total, 0x7FFFFFFF));
  return result;
}

// Works out size and place of a drop-down list from plain numbers. The low 28 bits of the word are
// the rows wanted, with zero leaving the choice to this function, and the top four bits are the
// placement flags for PlaceRectNear. Anchor and work area must be in the same coordinates.
GridDropDownPlace ComputeGridDropDown(uint32_t word, const RECT& anchor, const RECT& work, int32_t rowCount,
                                      int32_t rowHeight, int32_t totalWidth, int32_t scrollBarSize) {
  GridDropDownPlace place;
  // Both row counts below divide by the height.
  rowHeight = std::max(rowHeight, 1);
  int32_t rows = static_cast<int32_t>(word & 0x0FFFFFFF);
  const int32_t below = std::max(0, work.bottom - anchor.bottom);
  const int32_t above = std::max(0, anchor.top - work.top);
  // With no count given the list takes half of the larger side, less one row: 400 pixels below,
  // 300 above and rows of 20 give 400 / 2 / 20 - 1 = 9.
  if (rows == 0) {
    rows = std::max(below, above) / 2 / rowHeight - 1;
    // Above only: no more rows than fit there with the border.
    if (word & kPlaceNeverBelow) rows = std::min(rows, (above - 2) / rowHeight);
  }
  // Any count asked for is bounded by the larger side of the anchor, so the
  // list always fits beside it.
  rows = std::min(rows, std::max(2, (std::max(below, above) - 2) / rowHeight));
  // The least room is two rows, even where the sides are too small for them.
  rows = std::max(rows, 2);
  // An empty list still shows the height of one row, so that the window has a body.
  const int32_t shown = std::max(1, std::min(rows, rowCount));
  place.rows = shown;
  place.verticalBar = rowCount > shown;
  // The 2 is the border on both sides. The list is never narrower than the control it drops from,
  // unless the limit below cuts it.
  int32_t width = totalWidth + 2 + (place.verticalBar ? scrollBarSize : 0);
  width = std::max<int32_t>(width, anchor.right - anchor.left);
  // Seven eighths of the work area, so 1680 of 1920 pixels; what does not fit is reached with the
  // horizontal bar.
  const int32_t maxWidth = (work.right - work.left) * 7 / 8;
  if (width > maxWidth) {
    width = maxWidth;
    place.horizontalBar = true;
  }
  // Computed after the width, because a horizontal bar makes the list taller.
  const int32_t height = shown * rowHeight + 2 + (place.horizontalBar ? scrollBarSize : 0);
  RECT out{0, 0, width, height};
  PlaceRectNear(out, work, anchor, word & 0xF0000000);
  // Only the position is taken from the placed rectangle; the size is set again from the numbers
  // computed above.
  place.rect = RECT{out.left, out.top, out.left + width, out.top + height};
  return place;
}

// ---------------------------------------------------------------------------
// The canvas: header and rows

class CGridCanvas final : public wxWindow {
 public:
  // wxWANTS_CHARS brings Tab, Enter and the arrow keys here instead of leaving them to dialog
  // navigation. The handlers below do little themselves: they translate toolkit events into calls
  // on the owner.
  explicit CGridCanvas(CGridWindow& owner)
      : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
        m_owner(owner) {
    // The paint handler covers the whole area, so the toolkit need not erase it first, which would
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Called on the base class, because the canvas's own override ignores the direction.
    wxWindow::SetLayoutDirection(wxLayout_LeftToRight);
    Bind(wxEVT_PAINT, &CGridCanvas::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &CGridCanvas::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CGridCanvas::OnChar, this);
    Bind(wxEVT_CHAR_HOOK, &CGridCanvas::OnCharHook, this);
    Bind(wxEVT_LEFT_DOWN, &CGridCanvas::OnLeft, this);
    // The same handler as for a single click; it tells the two apart by the event type.
    Bind(wxEVT_LEFT_DCLICK, &CGridCanvas::OnLeft, this);
    Bind(wxEVT_LEFT_UP, &CGridCanvas::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CGridCanvas::OnRight, this);
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { m_owner.m_capture = 0; });
    Bind(wxEVT_MOTION, &CGridCanvas::OnMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &CGridCanvas::OnWheel, this);
    Bind(wxEVT_SET_FOCUS, &CGridCanvas::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CGridCanvas::OnFocus, this);
    // The toolkit demands a handler for this event from a window that captures the mouse. The
    // press is over then, whatever it was.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_owner.m_capture = 0; });
  }
  bool AcceptsFocus() const override { return true; }
  // Never mirrored by the toolkit: the grid mirrors what it draws.
  void SetLayoutDirection(wxLayoutDirection) override {}

 private:
  void OnPaint(wxPaintEvent&) {
    // The toolkit keeps nothing of what was shown between frames, so the
    // grid keeps its own picture: the parts that changed are painted into
    // it (after a scroll, the rows that came into view), then it is shown.
    const wxSize size = GetClientSize();
    // A bitmap cannot be made without an area.
    if (size.x <= 0 || size.y <= 0) return;
    wxBitmap& back = m_owner.m_back[m_owner.m_backIndex];
    // Both bitmaps are made anew together, because ScrollRowsBy copies from one to the other and
    // needs them equal in size.
    if (!back.IsOk() || back.GetWidth() != size.x || back.GetHeight() != size.y) {
      for (wxBitmap& b : m_owner.m_back) b.Create(size, 24);
      m_owner.m_backValid = false;
    }
    {
      // Lives in a block of its own: the bitmap must be out of the memory DC before it is drawn to
      // the window below.
      wxMemoryDC memory(back);
      wxGraphicsContext* context = memory.GetGraphicsContext();
      // The native context of the toolkit's graphics context is taken to be a Cairo one; without a
      // context nothing is painted into the picture this time.
      auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
      std::unique_ptr<CairoCanvas> canvas = cr ? CairoCanvas::Wrap(cr) : nullptr;
      if (canvas) {
        CCairoDevice device(std::move(canvas));
        if (!m_owner.m_backValid) {
          const RECT all{0, 0, size.x, size.y};
          m_owner.PaintTo(device, &all, 1);
          m_owner.m_backValid = true;
        } else {
          m_owner.PaintTo(device, m_owner.m_dirty.data(), static_cast<int32_t>(m_owner.m_dirty.size()));
        }
        // Cleared only after painting, so rectangles that could not be painted wait for the next
        // paint event.
        m_owner.m_dirty.clear();
      }
    }
    wxPaintDC dc(this);
    dc.DrawBitmap(back, 0, 0);
  }
  // A key that is not taken is skipped and so goes on to arrive as a character in OnChar.
  void OnKeyDown(wxKeyEvent& event) {
    if (!m_owner.OnKey(event.GetKeyCode(), event.ShiftDown(), event.ControlDown(), event.AltDown())) event.Skip();
  }
  void OnChar(wxKeyEvent& event) {
    // Keys with no Unicode character fall back to their key code.
    int c = static_cast<int>(event.GetUnicodeKey());
    if (c == WXK_NONE) c = event.GetKeyCode();
    if (!m_owner.OnCharacter(c, event.ShiftDown(), event.ControlDown())) event.Skip();
  }
  // This event starts at the focused window and rises to its parents, so keys of an editor inside
  // the canvas come through here as well. Returning without Skip ends the key; Skip lets it take
  // its normal course.
  void OnCharHook(wxKeyEvent& event) {
    // Every key of the grid is taken here, before a dialog sees it; Escape,
    // Enter and Tab go on to the dialog when the grid does not want them.
    const int key = event.GetKeyCode();
    if (event.GetEventObject() != this) {
      // A key of the open editor: the grid takes those that end or leave
      // the edit (before a dialog would take Escape or Enter); the rest are
      // the editor's own.
      if (!event.ControlDown() && !event.AltDown() && m_owner.OnEditorKey(key, event.ShiftDown())) return;
      event.Skip();
      return;
    }
    if (!m_owner.WantsKey(key)) {
      event.Skip();
      return;
    }
    if (m_owner.OnKey(key, event.ShiftDown(), event.ControlDown(), event.AltDown())) return;
    // The key as the character it types: letters by the Shift key, Ctrl
    // with a letter as its control character.
    int c = static_cast<int>(event.GetUnicodeKey());
    // Function keys and the like type nothing, and OnKey has already refused them.
    if (c == WXK_NONE) {
      event.Skip();
      return;
    }
    // Left to the window around, for instance as a menu mnemonic.
    if (event.AltDown()) {
      event.Skip();
      return;
    }
    // In this event letters come as capitals. Ctrl with C becomes 'C' - 'A' + 1 = 3, the code
    // OnCharacter takes as copy; a plain A becomes 'a'.
    if (c >= 'A' && c <= 'Z') {
      if (event.ControlDown()) c = c - 'A' + 1;
      else if (!event.ShiftDown()) c = c - 'A' + 'a';
    } else if (event.ControlDown()) {
      event.Skip();
      return;
    } else if (c < 0x80 && !event.ShiftDown()) {
      c = wxTolower(c);
    }
    if (!m_owner.OnCharacter(c, event.ShiftDown(), event.ControlDown())) event.Skip();
  }
  void OnLeft(wxMouseEvent& event) {
    m_owner.OnButtonDown(event.GetX(), event.GetY(), event.GetEventType() == wxEVT_LEFT_DCLICK, event.ShiftDown(),
                         event.ControlDown());
  }
  void OnLeftUp(wxMouseEvent& event) { m_owner.OnButtonUp(event.GetX(), event.GetY()); }
  void OnRight(wxMouseEvent& event) { m_owner.OnRightButtonDown(event.GetX(), event.GetY()); }
  void OnMotion(wxMouseEvent& event) { m_owner.OnMouseMove(event.GetX(), event.GetY(), event.LeftIsDown()); }
  void OnWheel(wxMouseEvent& event) { m_owner.OnWheel(event.GetWheelRotation(), event.GetLinesPerAction()); }
  // The marks of the current row look different with and without the focus, so its strip is
  // painted again on both events. Gaining the focus also notifies the grid and brings the current
  // cell into view.
  void OnFocus(wxFocusEvent& event) {
    CGrid& grid = m_owner.Grid();
    m_owner.RepaintRow(grid.GetCurRow());
    if (event.GetEventType() == wxEVT_SET_FOCUS) {
      grid.Notify(GN_FOCUS);
      if (grid.GetCurRow() >= 0) m_owner.EnsureCellVisible(grid.GetCurRow(), grid.GetCurColumn());
    }
    // The toolkit's own focus handling must still see the event.
    event.Skip();
  }

  CGridWindow& m_owner;
};

// The scroll bars run as the grid sets them, whatever the direction of the
// window around.
class CGridScrollBar final : public wxScrollBar {
 public:
  CGridScrollBar(wxWindow* parent, long style) : wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
    wxScrollBar::SetLayoutDirection(wxLayout_LeftToRight);
  }
  void SetLayoutDirection(wxLayoutDirection) override {}
  // A click on a bar thus leaves the keys with the canvas or the open editor.
  bool AcceptsFocus() const override { return false; }
};

// ---------------------------------------------------------------------------
// Construction

CGridWindow::CGridWindow(wxWindow* parent, wxWindowID id, uint32_t createFlags, HWND owner, const wxPoint& pos,
                         const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_THEME) {
  // Called on the base class to keep the toolkit from mirroring the children; the window's own
  // override only records the direction for drawing.
  wxWindow::SetLayoutDirection(wxLayout_LeftToRight);
  // Made before the canvas and the bars, because their handlers reach the grid through this
  // window.
  m_grid = std::make_unique<CGrid>(ToHandle(this), id, owner, createFlags);
  // A negative row stands for the whole grid. The hook can run before the canvas exists, so the
  // repaint methods test for it.
  m_grid->onRepaint = [this](int32_t row) {
    if (row < 0) RepaintAll();
    else RepaintRow(row);
  };
  m_canvas = new CGridCanvas(*this);
  m_grid->onGoToCell = [this](int32_t row, int32_t position) {
    GoToCell(row, position, kGridMoveScrollCell);
    EnsureCellVisible(row, position);
    const RECT cell = CellRect(row, position);
    // True when any part of the cell is inside the data area after scrolling. A hidden column has
    // no width, but its edges are tested like the others.
    return cell.bottom > m_headerHeight && cell.top < m_clientHeight && cell.right > 0 && cell.left < m_clientWidth;
  };
  // The toolkit counts these calls, so each begin needs its end; nested spells of work are fine.
  m_grid->onBusy = [](bool busy) {
    if (busy) wxBeginBusyCursor();
    else wxEndBusyCursor();
  };
  m_grid->isEscapeHeld = [] { return wxGetKeyState(WXK_ESCAPE); };
  m_grid->onFocusGrid = [this] { m_canvas->SetFocus(); };
  m_grid->onColumnProperties = [this](int32_t position) -> intptr_t { return RunGridColumnProperties(*this, position); };
  // The owner hears the grid through the window system: one event that
  // rises to the parents (a callback of the owner's own replaces it).
  m_grid->SetOwnerSink([this](GridNotify& notify) -> intptr_t {
    // The event is handled before ProcessEvent returns, so the pointer to the notification is good
    // during the call only and a handler must not keep it.
    CGridEvent event(EVT_ZQ_GRID, GetId());
    event.SetEventObject(this);
    event.SetInt(notify.code);
    event.notify = &notify;
    // Filled in beforehand, so that the default answer comes back when no handler changes it.
    event.result = notify.result;
    GetEventHandler()->ProcessEvent(event);
    return event.result;
  });
  m_vbar = new CGridScrollBar(this, wxSB_VERTICAL);
  m_hbar = new CGridScrollBar(this, wxSB_HORIZONTAL);
  // Both start hidden. LayoutChildren shows them once UpdateLayout finds that the content does not
  // fit.
  m_vbar->Hide();
  m_hbar->Hide();
  m_painter.colours = GridColoursFromSystem();
  m_painter.disabledLook = m_grid->IsDisabledLook();
  // The grid takes the font of the window around it; without a parent the system's font for
  // controls.
  m_painter.SetBaseFont(GridDrawFontOf(parent ? parent->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)));
  // Taken over from the parent until SetRightToLeft fixes a direction.
  if (parent && !m_rtlExplicit) m_rtl = parent->GetLayoutDirection() == wxLayout_RightToLeft;
  m_painter.rightToLeft = m_rtl;
  Bind(wxEVT_SIZE, &CGridWindow::OnSize, this);
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
    // The painter keeps a copy of the system colours, which has to be read again before the
    // repaint.
    m_painter.colours = GridColoursFromSystem();
    RepaintAll();
    event.Skip();
  });
  // Thumb tracking makes the view follow the thumb while it is dragged. OnScroll serves both bars
  // and tells them and the kinds of step apart by the event.
  m_vbar->Bind(wxEVT_SCROLL_THUMBTRACK, &CGridWindow::OnScroll, this);
  m_vbar->Bind(wxEVT_SCROLL_CHANGED, &CGridWindow::OnScroll, this);
  m_vbar->Bind(wxEVT_SCROLL_LINEUP, &CGridWindow::OnScroll, this);
  m_vbar->Bind(wxEVT_SCROLL_LINEDOWN, &CGridWindow::OnScroll, this);
  m_vbar->Bind(wxEVT_SCROLL_PAGEUP, &CGridWindow::OnScroll, this);
  m_vbar->Bind(wxEVT_SCROLL_PAGEDOWN, &CGridWindow::OnScroll, this);
  m_hbar->Bind(wxEVT_SCROLL_THUMBTRACK, &CGridWindow::OnScroll, this);
  m_hbar->Bind(wxEVT_SCROLL_CHANGED, &CGridWindow::OnScroll, this);
  m_hbar->Bind(wxEVT_SCROLL_LINEUP, &CGridWindow::OnScroll, this);
  m_hbar->Bind(wxEVT_SCROLL_LINEDOWN, &CGridWindow::OnScroll, this);
  m_hbar->Bind(wxEVT_SCROLL_PAGEUP, &CGridWindow::OnScroll, this);
  m_hbar->Bind(wxEVT_SCROLL_PAGEDOWN, &CGridWindow::OnScroll, this);
  // A window made with the default size is laid out when its size event comes.
  if (size != wxDefaultSize) LayoutChildren();
}

CGridWindow::~CGridWindow() {
  // The grid may notify its owner while it goes; nothing may repaint then,
  // and no event may go to parents that are going too.
  m_grid->onRepaint = nullptr;
  m_grid->SetOwnerSink(nullptr);
  // Done here and not left to the members' own destruction, so that the grid goes while the rest
  // of this window is still whole.
  m_grid.reset();
}

// Gives null when the handle belongs to another kind of window.
CGridWindow* CGridWindow::FromHandle(HWND window) { return dynamic_cast<CGridWindow*>(ToWindow(window)); }

wxWindow* CGridWindow::Canvas() const noexcept { return m_canvas; }

// The canvas holds the key handlers, so the focus goes to it and not to this frame around it.
void CGridWindow::SetFocus() { m_canvas->SetFocus(); }

// The cached text height is dropped because row and header heights come from it, and the columns
// are laid out again because best-fit widths depend on the font.
bool CGridWindow::SetFont(const wxFont& font) {
  const bool changed = wxWindow::SetFont(font);
  m_painter.SetBaseFont(GridDrawFontOf(font));
  m_measured = false;
  m_grid->Relayout();
  return changed;
}

// The disabled look is kept in the grid and in the painter, and both must change before the
// repaint.
bool CGridWindow::Enable(bool enable) {
  const bool changed = wxWindow::Enable(enable);
  m_grid->SetDisabledLook(!enable);
  m_painter.disabledLook = !enable;
  RepaintAll();
  return changed;
}

// Fixes the direction for good: from here on SetLayoutDirection, which the toolkit calls when a
// parent changes, is ignored.
void CGridWindow::SetRightToLeft(bool rtl) {
  m_rtlExplicit = true;
  m_rtl = rtl;
  m_painter.rightToLeft = rtl;
  LayoutChildren();
  RepaintAll();
}

// The base class is not called, since it would have the toolkit mirror the canvas on top of what
// the grid mirrors itself.
void CGridWindow::SetLayoutDirection(wxLayoutDirection dir) {
  if (dir == wxLayout_Default || m_rtlExplicit) return;
  const bool rtl = dir == wxLayout_RightToLeft;
  if (rtl == m_rtl) return;
  m_rtl = rtl;
  m_painter.rightToLeft = rtl;
  LayoutChildren();
  // The thumb of the horizontal bar runs from the other end now. Before the first layout there is
  // nothing to set it from.
  if (m_laidOut) UpdateScrollBars();
  RepaintAll();
}

void CGridWindow::SetStretchLastColumn(bool stretch) {
  m_stretchLast = stretch;
  m_grid->Relayout();
}

// ---------------------------------------------------------------------------
// Metrics and layout

IDrawDevice& CGridWindow::MeasureDevice() {
  // A tiny image made at first need. Nothing is drawn on it; it exists to measure text without a
  // paint in progress.
  if (!m_measure) m_measure = CCairoDevice::CreateImage(4, 4);
  // The font of the cell prepared last, if there is one. Callers that want the base font must
  // select it after this call.
  m_measure->SelectFont(m_painter.font ? m_painter.font : &m_painter.GetBaseFont());
  return *m_measure;
}

// One line of the base font sets the height for all rows. At least 1, so that heights derived from
// it are never zero.
void CGridWindow::Measure() {
  IDrawDevice& dc = MeasureDevice();
  dc.SelectFont(&m_painter.GetBaseFont());
  m_textHeight = std::max(1, static_cast<int32_t>(dc.GetTextExtent(u"DM", 2).cy));
  m_measured = true;
}

int32_t CGridWindow::PageRows() const noexcept { return GridPageRowsFor(m_dataHeight, m_rowHeight); }

// Loads the painter with text, look and rectangle of one cell, so that it can be measured or asked
// about. Callers set m_painter.dc first. The rectangle is not mirrored, unlike the one used for
// painting, which is why mouse positions go through MirrorX before they are compared. False for a
// missing column or row.
bool CGridWindow::PrepareCell(int32_t row, int32_t position) {
  GridColumn* column = m_grid->ColumnAtPosition(position);
  if (!column || row < 0 || row >= m_grid->GetRowCount()) return false;
  m_painter.Prepare(*m_grid, row, column, CellRect(row, position), IsRowDrawnSelected(row));
  return true;
}

// Measures every row, so the cost grows with the row count. The result is the bare text width, to
// which the callers add 5. The painter's device is put back at the end, since the painter is
// shared with the paint code.
int32_t CGridWindow::BestFitOf(GridColumn& column) {
  IDrawDevice& dc = MeasureDevice();
  IDrawDevice* previous = m_painter.dc;
  m_painter.dc = &dc;
  int32_t widest = 0;
  const int32_t position = m_grid->PositionOf(&column);
  for (int32_t r = 0, n = m_grid->GetRowCount(); r < n; ++r) {
    if (!PrepareCell(r, position)) continue;
    widest = std::max(widest, m_painter.MeasureText());
  }
  m_painter.dc = previous;
  return widest;
}

// Places canvas and bars from the two shown flags, without deciding them; UpdateLayout does that.
// Right to left the vertical bar stands on the left and the canvas starts after it.
void CGridWindow::LayoutChildren() {
  const wxSize size = GetClientSize();
  const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  const int hbarHeight = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
  // A theme can report no size or a very small one; 8 pixels are the least a shown bar gets.
  const int vw = m_vbarShown ? std::max(bar, 8) : 0;
  const int hh = m_hbarShown ? std::max(hbarHeight, 8) : 0;
  const int canvasWidth = std::max(0, size.x - vw);
  const int canvasHeight = std::max(0, size.y - hh);
  const int canvasLeft = m_rtl ? vw : 0;
  m_canvas->SetSize(canvasLeft, 0, canvasWidth, canvasHeight);
  // A bar with less room than GTK draws one in stays hidden (a grid of a
  // sheet starts tiny, before its page is laid out).
  if (m_vbarShown) PlaceScrollBar(*m_vbar, wxRect(m_rtl ? 0 : canvasWidth, 0, vw, canvasHeight));
  else m_vbar->Hide();
  if (m_hbarShown) PlaceScrollBar(*m_hbar, wxRect(canvasLeft, canvasHeight, canvasWidth, hh));
  else m_hbar->Hide();
}

// Brings all measurements up to date: text height, the grid's own pending pass, row and header
// heights, then widths and bars together, and last the copy for the grid. Cheap steps are skipped
// when still valid, but column widths are computed on every call, including best fit.
void CGridWindow::UpdateLayout() {
  if (!m_measured) Measure();
  CGrid& grid = *m_grid;
  const uint32_t style = grid.GetStyle();
  const int32_t rowsPerFirst = grid.GetRowCount();
  const bool columnsPending = grid.IsLayoutPending();
  // Runs before the header height is set, which depends on the column count.
  if (columnsPending) grid.RunLayoutPass();
  m_rowHeight = GridRowHeightFor(m_textHeight, grid.GetRequestedRowHeight(), style);
  m_headerHeight = GridHeaderHeightFor(m_textHeight, grid.GetColumnCount(), style);
  // Twice at most: a bar that appears narrows the other dimension.
  for (int pass = 0; pass < 3; ++pass) {
    // Read anew in each turn, since LayoutChildren may have shrunk the canvas. With fixed columns
    // of 495 in 500 pixels, the first turn adds a vertical bar of 15, the second finds 495 too
    // wide for 485 and adds the horizontal bar, and the third confirms both. The limit also stops
    // bars that would switch each other on and off.
    const wxSize canvas = m_canvas->GetClientSize();
    m_clientWidth = canvas.x;
    m_clientHeight = canvas.y;
    m_dataWidth = m_clientWidth;
    m_dataHeight = std::max(0, m_clientHeight - m_headerHeight);
    GridLayoutEnv env;
    env.dataWidth = m_dataWidth;
    env.dialogBaseUnitX = ConvertDialogToPixels(wxSize(4, 8)).x * 2;
    env.dropDown = grid.IsDropDown();
    // A window that lies on no display gives a negative index; the first display is used then.
    env.screenWidth = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this)))).GetGeometry().width;
    env.stretchLast = m_stretchLast;
    env.rowCount = rowsPerFirst;
    // Passed as a function so that only best-fit columns pay for measuring all their rows.
    env.widestText = [this](GridColumn& column) { return BestFitOf(column); };
    m_totalWidth = RunGridColumnLayout(grid, env).totalWidth;
    const wxSize whole = GetClientSize();
    // Multiplied in 64 bits, because many rows can pass the range of 32. One pixel too many does
    // not bring a bar yet.
    const bool wantV = int64_t{grid.GetRowCount()} * m_rowHeight > m_dataHeight + 1;
    bool wantH = m_totalWidth > m_dataWidth + 1;
    // A horizontal bar no longer needed goes only when nothing is scrolled.
    if (!wantH && m_hbarShown && grid.GetScrollX() > 0) wantH = true;
    // Neither bar changes, so the measurements of this turn match the canvas and the loop is done.
    if (wantV == m_vbarShown && wantH == m_hbarShown) break;
    m_vbarShown = wantV;
    m_hbarShown = wantH;
    (void)whole;
    LayoutChildren();
  }
  // The grid's copy, in left-to-right coordinates: the left edge of the data is 0 even when the
  // drawing is mirrored.
  CGrid::Metrics& metrics = grid.GetMetrics();
  metrics.dataHeight = m_dataHeight;
  metrics.rowHeight = m_rowHeight;
  metrics.headerHeight = m_headerHeight;
  metrics.textHeight = m_textHeight;
  metrics.dataLeft = 0;
  metrics.dataTop = m_headerHeight;
  metrics.clientWidth = m_clientWidth;
  metrics.clientHeight = m_clientHeight;
  // From here on scrolling and hit tests use these values without a layout of their own.
  m_laidOut = true;
  UpdateScrollBars();
}

// Also pulls the scroll position back into range after rows went away or the window grew: with 100
// rows, a page of 10 and first row 95, the first row becomes 90. The bars are set after that, so
// they show the corrected position.
void CGridWindow::UpdateScrollBars() {
  CGrid& grid = *m_grid;
  const int32_t rows = grid.GetRowCount();
  const int32_t page = std::max(1, PageRows());
  const int32_t maxFirst = std::max(0, rows - PageRows());
  if (grid.GetFirstVisibleRow() > maxFirst) grid.SetFirstVisibleRow(maxFirst);
  // Page and range are kept at 1 or more, which an empty grid or a tiny window would not give.
  if (m_vbarShown) m_vbar->SetScrollbar(grid.GetFirstVisibleRow(), page, std::max(rows, 1), page);
  const int32_t maxX = std::max(0, m_totalWidth - m_dataWidth);
  if (grid.GetScrollX() > maxX) grid.SetScrollX(maxX);
  if (m_hbarShown) {
    const int32_t range = std::max(m_totalWidth, 1);
    // With 300 pixels to scroll and the view at 100, the thumb stands at 100 left to right and at
    // 200 right to left.
    const int32_t x = grid.GetScrollX();
    // Right to left the bar runs from the right.
    m_hbar->SetScrollbar(m_rtl ? maxX - x : x, std::max(1, m_dataWidth), range, std::max(1, m_dataWidth));
  }
  const bool enabled = !grid.IsDisabledLook();
  m_vbar->Enable(enabled);
  m_hbar->Enable(enabled);
}

// The children are placed first because UpdateLayout reads the size of the canvas.
void CGridWindow::OnSize(wxSizeEvent& event) {
  LayoutChildren();
  m_grid->Relayout();
  UpdateLayout();
  event.Skip();
}

// Takes the column's number, not its position, and returns -1 when there is no such column. A
// negative width asks for the best fit.
int32_t CGridWindow::SetColumnWidth(int32_t number, int32_t width) {
  GridColumn* column = m_grid->ColumnAt(number);
  if (!column) return -1;
  // The widths that fix the proportional columns below come from the last layout, so there must
  // have been one.
  if (!m_laidOut) UpdateLayout();
  if (width < 0) {
    width = BestFitOf(*column) + 5;
    // A check box column with hardly any text gets a set width instead of its text's.
    if (column->Kind() == kGridCellCheck && width - 5 < 10) width = 17;
  }
  width = ClampWidth(width);
  if (WidthModeOf(column->widthWord) == kGridWidthProportional) {
    // A proportional column dragged fixes all of them where they are.
    for (int32_t i = 0; i < m_grid->GetColumnCount(); ++i) {
      GridColumn* other = m_grid->ColumnAt(i);
      if (WidthModeOf(other->widthWord) == kGridWidthProportional)
        other->widthWord = GridWidthWord(kGridWidthPixels, static_cast<uint32_t>(ClampWidth(other->width)));
    }
  }
  // Set through the grid after the modes are fixed; the layout that follows would otherwise share
  // the space out again and undo the new width.
  const int32_t result = m_grid->SetColumnWidth(number, width);
  UpdateLayout();
  return result;
}

// ---------------------------------------------------------------------------
// Geometry

int32_t CGridWindow::ColumnLeft(int32_t position) const {
  // In left-to-right canvas coordinates, so it is negative for columns scrolled out on the left.
  // Hidden columns take no room. A position equal to the column count gives the right end of the
  // last column.
  int32_t left = -m_grid->GetScrollX();
  for (int32_t p = 0; p < position; ++p) {
    const GridColumn* column = m_grid->ColumnAtPosition(p);
    if (column && !column->IsHidden()) left += column->width;
  }
  return left;
}

// Rows out of view are reckoned like the others, so the top can lie above the header or below the
// canvas. Without a column the rectangle spans the data width; a hidden column gives one without
// width. Not mirrored: callers that draw pass it through MirrorRect.
RECT CGridWindow::CellRect(int32_t row, int32_t position) const {
  const GridColumn* column = m_grid->ColumnAtPosition(position);
  const int32_t top = m_headerHeight + (row - m_grid->GetFirstVisibleRow()) * m_rowHeight;
  if (!column) return RECT{0, top, m_dataWidth, top + m_rowHeight};
  const int32_t left = ColumnLeft(position);
  return RECT{left, top, left + (column->IsHidden() ? 0 : column->width), top + m_rowHeight};
}

// In a canvas 500 wide, 10 to 110 becomes 390 to 490. The edges change places so that left stays
// below right, and a second call gives the first rectangle back.
RECT CGridWindow::MirrorRect(const RECT& r) const noexcept {
  if (!m_rtl) return r;
  return RECT{m_clientWidth - r.right, r.top, m_clientWidth - r.left, r.bottom};
}

bool CGridWindow::IsRowDrawnSelected(int32_t row) const {
  const GridRow* record = m_grid->GetRowRecord(row);
  if (!record) return false;
  const uint32_t style = m_grid->GetStyle();
  if (row == m_grid->GetCurRow()) {
    // In full-row style the current row is shown as selected whatever its own selection bit says.
    if (style & kGridStyleFullRow) return true;
    if (style & kGridStyleMultiSelect) return record->IsSelected() || false;
  }
  return record->IsSelected();
}

// ---------------------------------------------------------------------------
// Painting

void CGridWindow::RepaintAll() {
  // The next paint draws the whole picture, so single rectangles collected so far no longer
  // matter.
  m_backValid = false;
  m_dirty.clear();
  if (m_canvas) m_canvas->Refresh(false);
}

void CGridWindow::RepaintStrip(int32_t top, int32_t bottom) {
  // An empty strip (a grid not sized yet) is nothing to repaint, and an
  // empty rectangle is an invalid one to the X drawing code.
  if (!m_canvas || bottom <= top || m_clientWidth <= 0) return;
  // Both lines are needed: the list tells the paint handler what to draw into the kept picture,
  // and the refresh makes the paint event come.
  m_dirty.push_back(RECT{0, std::max(top, 0), m_clientWidth, bottom});
  m_canvas->RefreshRect(wxRect(0, top, m_clientWidth, bottom - top), false);
}

void CGridWindow::RepaintRow(int32_t row) {
  if (!m_canvas) return;
  const int32_t first = m_grid->GetFirstVisibleRow();
  // The margin of one covers a last row that is only partly in view. Row -1, for no current row,
  // ends here too.
  if (row < first || row > first + PageRows() + 1) {
    // Rows out of view change only the scroll bars.
    if (m_laidOut) UpdateScrollBars();
    return;
  }
  const int32_t top = m_headerHeight + (row - first) * m_rowHeight;
  // The row and the marks around it.
  RepaintStrip(top - 2, top + m_rowHeight + 2);
}

void CGridWindow::PaintTo(IDrawDevice& dc, const RECT& update) { PaintTo(dc, &update, 1); }

// Draws the given parts, in canvas coordinates, on any device. Makes up a missing layout first,
// then paints the header, the rows, and the marks of the current row on top. The grid's callback
// may paint a cell in place of the painter.
void CGridWindow::PaintTo(IDrawDevice& dc, const RECT* rects, int32_t count) {
  if (!m_laidOut || m_grid->IsLayoutPending() || !m_measured) UpdateLayout();
  CGrid& grid = *m_grid;
  CGridCellPainter& painter = m_painter;
  painter.dc = &dc;
  painter.rightToLeft = m_rtl;
  painter.disabledLook = grid.IsDisabledLook();
  uint32_t style = grid.GetStyle();
  if (!grid.IsDropDown()) {
    const bool focused = m_canvas && wxWindow::FindFocus() == m_canvas;
    // The focus is looked up at each paint and kept as a style bit, which the marks below depend
    // on. A drop-down list is left alone, as its focus stays elsewhere.
    style = focused ? (style | kGridStyleFocused) : (style & ~kGridStyleFocused);
    grid.SetStyle(style, kGridStyleFocused);
    if (grid.IsLayoutPending() && !grid.GetColumnCount()) grid.RunLayoutPass();
  }
  // Sent before anything is drawn, so a handler can still prepare for this device.
  grid.Notify(GN_PAINTSTART, reinterpret_cast<intptr_t>(&dc));
  const int32_t positions = grid.GetColumnCount();

  // Header.
  bool header = false;
  // The header has no finer parts: one rectangle reaching above the data area repaints all of it.
  for (int32_t i = 0; i < count; ++i) header = header || rects[i].top < m_headerHeight;
  if (m_headerHeight > 0 && header) {
    int32_t left = -grid.GetScrollX();
    for (int32_t p = 0; p < positions; ++p) {
      const GridColumn* column = grid.ColumnAtPosition(p);
      if (column->IsHidden()) continue;
      const RECT cell{left, 0, left + column->width, m_headerHeight};
      // Moved on before the visibility test, so that columns out of view still push the later ones
      // to their places.
      left = cell.right;
      if (cell.right <= 0 || cell.left >= m_clientWidth) continue;
      painter.PaintHeaderCell(column, &column->header, MirrorRect(cell));
    }
    // The space after the last column is drawn as a header cell without a column. Two pixels more
    // put its far edge outside the canvas.
    if (left < m_clientWidth)
      painter.PaintHeaderCell(nullptr, nullptr, MirrorRect(RECT{left, 0, m_clientWidth + 2, m_headerHeight}));
  }

  // Rows, clipped to the data area.
  dc.SaveDC();
  // Keeps rows and the marks around them from running into the header. The matching RestoreDC is
  // at the end.
  dc.IntersectClipRect(RECT{0, m_headerHeight, m_clientWidth, m_clientHeight});
  const char16_t* empty = grid.GetEmptyText();
  m_paintedRows = 0;
  // A text set for the empty grid takes the place of rows and marks altogether.
  if (empty && *empty) {
    FillSolidRect(dc, RECT{0, m_headerHeight, m_clientWidth, m_clientHeight}, 0xDCDCDC);
    dc.SelectFont(&painter.GetBaseFont());
    dc.SetTextColor(0x404040);
    dc.SetBkMode(TRANSPARENT);
    const int32_t length = static_cast<int32_t>(std::char_traits<char16_t>::length(empty));
    // Centred at the top of the data area.
    const int32_t width = dc.GetTextExtent(empty, length).cx;
    const int32_t left = std::max(2, (m_clientWidth - width) / 2);
    DrawTextEllipsis(dc, empty, length, RECT{left, m_headerHeight + 2, m_clientWidth - 2, m_headerHeight + 2 + m_rowHeight},
                     false);
  } else {
    const int32_t first = grid.GetFirstVisibleRow();
    const int32_t rowCount = grid.GetRowCount();
    // The rows under the parts to paint, in order, each once.
    m_rowRanges.clear();
    // Used as a divisor below.
    const int32_t rowHeight = std::max(1, m_rowHeight);
    for (int32_t i = 0; i < count; ++i) {
      // Parts inside the header and parts without height touch no row.
      if (rects[i].bottom <= m_headerHeight || rects[i].bottom <= rects[i].top) continue;
      // With a header of 20, rows of 16 and first row 5, a part from 50 to 80 covers (50 - 20) /
      // 16 = 1 to (80 - 20 - 1) / 16 = 3, so rows 6 to 8. The bottom edge itself is outside the
      // part, hence the 1.
      m_rowRanges.emplace_back(first + std::max(0, (rects[i].top - m_headerHeight) / rowHeight),
                               first + std::max(0, (rects[i].bottom - m_headerHeight - 1) / rowHeight));
    }
    // Sorted so that one running number is enough to skip rows that overlapping parts share.
    std::sort(m_rowRanges.begin(), m_rowRanges.end());
    CGridCallback* callback = grid.GetCallback();
    // The last row painted so far; it starts just above the first visible row.
    int32_t done = first - 1;
    for (const auto& range : m_rowRanges)
    for (int32_t r = std::max(range.first, done + 1); r <= range.second; done = r, ++r) {
      const int32_t top = m_headerHeight + (r - first) * m_rowHeight;
      if (top >= m_clientHeight) break;
      int32_t left = -grid.GetScrollX();
      // Rows after the last one are painted as well, as empty cells under row -1, which fills the
      // area down to the bottom.
      const bool real = r < rowCount;
      if (real) ++m_paintedRows;
      // A grid without columns shows each row as one cell over the whole width.
      if (positions == 0) {
        const RECT cell{0, top, m_dataWidth, top + m_rowHeight};
        painter.Prepare(grid, real ? r : -1, nullptr, MirrorRect(cell), real && IsRowDrawnSelected(r));
        // A true answer means that the callback has drawn the cell and the painter must not draw
        // over it.
        if (!callback->PaintCell(painter)) painter.Paint();
        continue;
      }
      for (int32_t p = 0; p < positions; ++p) {
        GridColumn* column = grid.ColumnAtPosition(p);
        if (column->IsHidden()) continue;
        const RECT cell{left, top, left + column->width, top + m_rowHeight};
        left = cell.right;
        if (cell.right <= 0 || cell.left >= m_clientWidth) continue;
        painter.Prepare(grid, real ? r : -1, column, MirrorRect(cell), real && IsRowDrawnSelected(r));
        // There is no record behind this row, so the text is set here.
        if (!real) painter.cellText = kEmptyText;
        if (!callback->PaintCell(painter)) painter.Paint();
      }
      if (left < m_clientWidth) {
        // The rest of the row: an empty cell without lines.
        const RECT rest = MirrorRect(RECT{left, top, m_clientWidth, top + m_rowHeight});
        // Painted in the window colour, so that a column made narrower leaves no trace of its old
        // cells.
        FillSolidRect(dc, rest, painter.colours.window);
      }
    }

    // Marks of the current cell and row.
    const int32_t cur = grid.GetCurRow();
    const bool focused = (style & kGridStyleFocused) != 0 && !grid.IsDropDown();
    int32_t markRow = cur;
    // With no current row the first visible one carries the mark, so that the focus can still be
    // seen.
    if (markRow < 0 && !grid.IsDropDown() && rowCount > 0) markRow = first;
    if (markRow >= first && markRow < rowCount && markRow <= first + PageRows() + 1) {
      const int32_t top = m_headerHeight + (markRow - first) * m_rowHeight;
      const bool fullRowWidth = (style & kGridStyleFullRow) != 0;
      const RECT rowRect = MirrorRect(RECT{fullRowWidth ? 0 : -grid.GetScrollX(), top,
                                           fullRowWidth ? m_clientWidth : std::min(m_totalWidth - grid.GetScrollX(), m_clientWidth),
                                           top + m_rowHeight});
      if (focused) {
        const GridColumn* column = grid.ColumnAtPosition(grid.GetCurColumn());
        // Styles that mark the row as a whole, or want no cell frame, get the row's frame alone.
        if (cur >= 0 && column && !column->IsHidden() &&
            !(style & (kGridStyleNoCellFrame | kGridStyleFullRow | kGridStyleWholeRow))) {
          painter.rect = MirrorRect(CellRect(cur, grid.GetCurColumn()));
          painter.DrawCurrentCellFrame();
        }
        painter.rect = rowRect;
        painter.style = style;
        // Follows the cell frame because both use the painter's single rectangle, which was set
        // anew for the row in between.
        painter.DrawFocusFrame();
      } else if (cur >= 0 && !(style & kGridStyleNoFrameUnfocused) && !grid.IsDropDown()) {
        painter.rect = rowRect;
        painter.DrawHighlightFrame();
      }
    }
  }
  dc.RestoreDC();
  // The device belongs to the caller and may be gone after this call.
  painter.dc = nullptr;
}

// ---------------------------------------------------------------------------
// Scrolling

void CGridWindow::OnScroll(wxScrollEvent& event) {
  // An open editor lies over its cell and would stay behind. If the edit cannot be committed, the
  // view does not move.
  if (!CommitEdit()) return;
  if (event.GetEventObject() == m_vbar) {
    const wxEventType type = event.GetEventType();
    // Line and page steps count from the grid's own first row; only the thumb events use the
    // position of the bar.
    int32_t first = m_grid->GetFirstVisibleRow();
    const int32_t page = std::max(1, m_grid->GetPageRows());
    if (type == wxEVT_SCROLL_LINEUP) first -= 1;
    else if (type == wxEVT_SCROLL_LINEDOWN) first += 1;
    else if (type == wxEVT_SCROLL_PAGEUP) first -= page;
    else if (type == wxEVT_SCROLL_PAGEDOWN) first += page;
    else first = event.GetPosition();
    ScrollToRow(first);
  } else {
    const wxEventType type = event.GetEventType();
    int32_t x = m_grid->GetScrollX();
    // The bar is mirrored right to left, so a step towards its start means a larger scroll
    // position.
    if (type == wxEVT_SCROLL_LINEUP) x += m_rtl ? m_dataWidth / 8 : -m_dataWidth / 8;
    else if (type == wxEVT_SCROLL_LINEDOWN) x += m_rtl ? -m_dataWidth / 8 : m_dataWidth / 8;
    else if (type == wxEVT_SCROLL_PAGEUP) x += m_rtl ? m_dataWidth : -m_dataWidth;
    else if (type == wxEVT_SCROLL_PAGEDOWN) x += m_rtl ? -m_dataWidth : m_dataWidth;
    else {
      const int32_t maxX = std::max(0, m_totalWidth - m_dataWidth);
      // The reverse of what UpdateScrollBars does when it sets the thumb.
      x = m_rtl ? maxX - event.GetPosition() : event.GetPosition();
    }
    ScrollToX(x);
  }
}

// Takes any number and clamps it, so callers may pass a row before the start or past the end. With
// 100 rows and a page of 10, asking for 97 gives 90.
void CGridWindow::ScrollToRow(int32_t first) {
  if (!m_laidOut) UpdateLayout();
  const int32_t maxFirst = std::max(0, m_grid->GetRowCount() - PageRows());
  first = std::clamp(first, 0, maxFirst);
  const int32_t delta = first - m_grid->GetFirstVisibleRow();
  if (delta == 0) return;
  m_grid->SetFirstVisibleRow(first);
  // Called after the new first row is set, because the strips it requests are painted with the new
  // position.
  ScrollRowsBy(delta);
  if (m_vbarShown) m_vbar->SetThumbPosition(first);
}

void CGridWindow::ScrollRowsBy(int32_t delta) {
  const int64_t pixels = int64_t{delta} * m_rowHeight;
  // When nothing of the old rows stays in view, or the kept picture is stale, copying gains
  // nothing and all is painted.
  if (!m_backValid || std::abs(pixels) >= m_dataHeight || !m_back[m_backIndex].IsOk()) {
    RepaintAll();
    return;
  }
  // The painted rows move in the grid's picture; only the rows that came
  // into view are painted anew (and the marks of the current row, which
  // moved with it).
  const int dy = static_cast<int>(-pixels);
  // Three rows of 16 down give dy = -48. With 320 pixels of data, 272 are moved: copied from 48
  // below the header to right under it, which leaves the lowest 48 to be painted.
  const int width = m_back[m_backIndex].GetWidth();
  const int height = m_back[m_backIndex].GetHeight();
  const int moved = m_dataHeight - std::abs(dy);
  {
    wxMemoryDC from(m_back[m_backIndex]);
    // Source and target would overlap within one bitmap, so the moved picture is put together in
    // the second one.
    wxMemoryDC to(m_back[1 - m_backIndex]);
    // The header does not move with the rows.
    to.Blit(0, 0, width, std::min(m_headerHeight, height), &from, 0, 0);
    const int sourceTop = m_headerHeight + (dy < 0 ? -dy : 0);
    const int targetTop = m_headerHeight + (dy > 0 ? dy : 0);
    to.Blit(0, targetTop, width, moved, &from, 0, sourceTop);
  }
  // The copy becomes the current picture; the other one is overwritten at the next scroll. Both
  // DCs are gone by now.
  m_backIndex = 1 - m_backIndex;
  // One row more than came into view, as the row at the seam may have been cut off before the
  // scroll.
  if (dy < 0) RepaintStrip(m_headerHeight + moved - m_rowHeight, m_clientHeight);
  else RepaintStrip(m_headerHeight, m_headerHeight + dy + m_rowHeight);
}

// Sideways the header moves along with the cells, so all is painted anew; rows and header are not
// shifted as in ScrollRowsBy.
void CGridWindow::ScrollToX(int32_t x) {
  if (!m_laidOut) UpdateLayout();
  x = std::clamp(x, 0, std::max(0, m_totalWidth - m_dataWidth));
  if (x == m_grid->GetScrollX()) return;
  m_grid->SetScrollX(x);
  UpdateScrollBars();
  RepaintAll();
}

// Counts only rows that fit whole, so the target is not left cut at the bottom. With first row 10
// and 8 whole rows, row 20 makes the first row 20 - 8 + 1 = 13. Does nothing before the first
// layout.
void CGridWindow::EnsureRowVisible(int32_t row) {
  if (!m_laidOut || row < 0) return;
  const int32_t first = m_grid->GetFirstVisibleRow();
  const int32_t fit = std::max(1, m_dataHeight / std::max(1, m_rowHeight));
  if (row < first) ScrollToRow(row);
  else if (row >= first + fit) ScrollToRow(row - fit + 1);
}

void CGridWindow::EnsureCellVisible(int32_t row, int32_t position) {
  EnsureRowVisible(row);
  // In full-row style the column does not matter and the view stays where it is sideways.
  if (!m_laidOut || (m_grid->GetStyle() & kGridStyleFullRow)) return;
  const GridColumn* column = m_grid->ColumnAtPosition(position);
  if (!column) return;
  // The scroll position is added back, so left and right count from the start of the content, as x
  // does.
  const int32_t left = ColumnLeft(position) + m_grid->GetScrollX();
  const int32_t right = left + column->width;
  // In a view of 300 at x 0, a cell from 250 to 400 gives min(250, 100) = 100 and shows at the
  // right edge. One from 250 to 650 gives min(250, 350) = 250: a cell wider than the view shows
  // its start.
  int32_t x = m_grid->GetScrollX();
  if (left < x) x = left;
  else if (right > x + m_dataWidth) x = std::min(left, right - m_dataWidth);
  ScrollToX(x);
}

void CGridWindow::OnWheel(int32_t delta, int32_t linesPerNotch) {
  if (!CommitEdit()) return;
  // One notch of the wheel counts as 120. Turning it up by a notch with three lines lowers the
  // first row by 3.
  const int32_t lines = linesPerNotch > 0 ? linesPerNotch : 1;
  ScrollToRow(m_grid->GetFirstVisibleRow() - delta * lines / 120);
}

// ---------------------------------------------------------------------------
// The current cell and the selection

void CGridWindow::SetCurCell(int32_t row, int32_t position, uint32_t flags) {
  CGrid& grid = *m_grid;
  const uint32_t style = grid.GetStyle();
  // Without multiple selection, Shift and Ctrl act like a plain move.
  if (!(style & kGridStyleMultiSelect)) flags &= ~(kGridMoveExtend | kGridMoveToggle);
  const int32_t rows = grid.GetRowCount();
  // An empty grid has no current row, which is -1 throughout.
  row = rows > 0 ? std::clamp(row, 0, rows - 1) : -1;
  GridRow* target = grid.GetRowRecord(row);
  if (flags & kGridMoveExtend) {
    // The range runs from the current row to the target, both included: from 3 to 6 selects 3, 4,
    // 5 and 6. With no current row it starts at the target. Rows selected before stay selected.
    const int32_t from = std::clamp(grid.GetCurRow() < 0 ? row : grid.GetCurRow(), 0, std::max(0, rows - 1));
    for (int32_t r = std::min(from, row); r <= std::max(from, row) && r >= 0; ++r) grid.SelectRow(*grid.GetRowRecord(r), true);
    RepaintAll();
  } else if (flags & kGridMoveToggle) {
    // The count follows the bit (a row toggled off counts down).
    if (target) grid.SelectRow(*target, !target->IsSelected());
    RepaintRow(row);
  } else if (style & kGridStyleMultiSelect) {
    // The second flag narrows the first: the selection is kept only if the target belongs to it. A
    // right click on a selected row so keeps all of them for the menu, and one on another row
    // starts over.
    const bool keep = (flags & kGridMoveKeep) &&
                      (!(flags & kGridMoveKeepIfSelected) || (target && target->IsSelected()));
    if (!keep) {
      // The count spares the walk through all rows when nothing is selected.
      if (grid.GetSelectionCount() > 0) {
        for (int32_t r = 0; r < rows; ++r) grid.SelectRow(*grid.GetRowRecord(r), false);
        RepaintAll();
      }
      if (target && (style & kGridStyleMultiSelectCounted) == 0) grid.SelectRow(*target, true);
      else if (target) grid.SelectRow(*target, true);
    }
  }
  // In whole-row style the current column does not follow the move.
  const bool wholeRow = (style & kGridStyleWholeRow) != 0;
  if (row != grid.GetCurRow() || (!wholeRow && position != grid.GetCurColumn())) {
    const int32_t old = grid.GetCurRow();
    const int32_t column = wholeRow ? grid.GetCurColumn() : position;
    const int32_t anchorColumn = wholeRow ? grid.GetAnchorColumn() : position;
    grid.SetCurrentState(row, row, column, anchorColumn);
    // The old row loses its marks and the new one gains them, so both strips are painted.
    RepaintRow(old);
    RepaintRow(row);
  }
  if (m_laidOut) {
    if (flags & kGridMoveScrollCell) {
      if (style & kGridStyleFullRow) EnsureRowVisible(row);
      else EnsureCellVisible(row, grid.GetCurColumn());
    } else if (flags & kGridMoveScrollRow) {
      EnsureRowVisible(row);
    }
  }
  HideTip();
}

void CGridWindow::GoToCell(int32_t row, int32_t position, uint32_t flags) {
  CGrid& grid = *m_grid;
  // The way most moves go: it adds to SetCurCell the check for no change, the end of a pending new
  // row and the notification. A plain move to the cell that is already current does nothing and
  // notifies nobody.
  if (!(flags & (kGridMoveExtend | kGridMoveToggle | kGridMoveKeep)) && row == grid.GetCurRow() &&
      position == grid.GetCurColumn())
    return;
  // Leaving the pending new row may discard it.
  GridRow* current = grid.GetRowRecord(grid.GetCurRow());
  if (current && current->IsPlaceholder() && row != grid.GetCurRow()) {
    // A nonzero answer means that the pending row is to go.
    if (grid.Notify(GN_LEAVENEWROW, 0, 0, 1) != 0) {
      const int32_t index = grid.GetCurRow();
      // Rows below the removed one move up: a move from pending row 5 to row 7 ends at row 6.
      if (grid.RemoveRow(index) >= 0 && row > index) --row;
    }
  }
  SetCurCell(row, position, flags);
  grid.Notify(GN_CURCELLCHANGED);
}

// ---------------------------------------------------------------------------
// Keys

int32_t CGridWindow::NearestVisibleColumn(int32_t position, int direction) const {
  // Finds a column that is not hidden, starting with the position itself. A direction of 0 looks
  // to both sides and prefers the left one at equal distance; otherwise the given way is tried
  // first and then the other. The position may lie outside the grid, so callers can pass the
  // current column plus or minus one. Gives -1 when every column is hidden.
  const int32_t count = m_grid->GetColumnCount();
  if (count == 0) return -1;
  position = std::clamp(position, 0, count - 1);
  auto visible = [&](int32_t p) { return p >= 0 && p < count && !m_grid->ColumnAtPosition(p)->IsHidden(); };
  if (direction == 0) {
    for (int32_t d = 0; d < count; ++d) {
      if (visible(position - d)) return position - d;
      if (visible(position + d)) return position + d;
    }
    return -1;
  }
  for (int32_t p = position; p >= 0 && p < count; p += direction)
    if (visible(p)) return p;
  // Nothing that way: the nearest the other way.
  for (int32_t p = position; p >= 0 && p < count; p -= direction)
    if (visible(p)) return p;
  return -1;
}

// Looks in the current column, starting after the given row. When no text follows, the answer is
// the last or the first row, so Ctrl with an arrow still moves.
int32_t CGridWindow::NextNonEmptyRow(int32_t from, int direction) const {
  const GridColumn* column = m_grid->ColumnAtPosition(m_grid->GetCurColumn());
  const int32_t number = column ? column->number : 0;
  TextBuffer scratch;
  for (int32_t r = from + direction; r >= 0 && r < m_grid->GetRowCount(); r += direction) {
    if (!IsPackedTextNullOrEmpty(m_grid->GetCellText(r, number, scratch))) return r;
  }
  return direction > 0 ? m_grid->GetRowCount() - 1 : 0;
}

// Unlike the search by rows, this one stays where it is when nothing is found.
int32_t CGridWindow::NextNonEmptyColumn(int32_t row, int32_t from, int direction) const {
  TextBuffer scratch;
  for (int32_t p = from + direction; p >= 0 && p < m_grid->GetColumnCount(); p += direction) {
    const GridColumn* column = m_grid->ColumnAtPosition(p);
    if (column->IsHidden()) continue;
    if (!IsPackedTextNullOrEmpty(m_grid->GetCellText(row, column->number, scratch))) return p;
  }
  return from;
}

// An editor on the column is not enough: whether the single cell is read-only is known only after
// the painter has prepared it. The painter's device is cleared at the end and not restored, so
// this must not run during a paint.
bool CGridWindow::IsCellEditable(int32_t row, int32_t position) {
  GridColumn* column = m_grid->ColumnAtPosition(position);
  if (!column || column->IsHidden() || !column->editor || row < 0 || row >= m_grid->GetRowCount()) return false;
  IDrawDevice& dc = MeasureDevice();
  m_painter.dc = &dc;
  PrepareCell(row, position);
  m_painter.dc = nullptr;
  return !m_painter.readOnly;
}

void CGridWindow::LeaveByTab(int direction) {
  // To the next or previous control of the dialog, counted from the grid
  // itself (not from its canvas, which the dialog does not know).
  wxWindow* parent = GetParent();
  if (!parent) return;
  const wxWindowList& siblings = parent->GetChildren();
  std::vector<wxWindow*> order(siblings.begin(), siblings.end());
  auto at = std::find(order.begin(), order.end(), static_cast<wxWindow*>(this));
  if (at == order.end()) return;
  const ptrdiff_t self = at - order.begin();
  const ptrdiff_t n = static_cast<ptrdiff_t>(order.size());
  for (ptrdiff_t step = 1; step < n; ++step) {
    // The remainder of a negative number is negative, hence the added n: going back from place 0
    // of 4 gives (-1 + 4) % 4 = 3. The walk goes once around and leaves out the grid itself.
    wxWindow* next = order[static_cast<size_t>(((self + direction * step) % n + n) % n)];
    // Dialogs can be children of the same parent, but they are no stop for Tab.
    if (next->IsTopLevel() || !next->IsShown() || !next->IsEnabled()) continue;
    if (next->AcceptsFocusFromKeyboard()) {
      next->SetFocus();
      return;
    }
    // A panel does not take the focus itself; it is entered at its first or last control according
    // to the direction. If it has none to offer, the walk goes on.
    if (next->AcceptsFocusRecursively() &&
        next->NavigateIn(direction > 0 ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward))
      return;
  }
}

// Translates a key or typed character into the grid's request and tells whether an editor opened.
// A character goes along as its own code, so that the editor can start with it.
bool CGridWindow::BeginEditFromKey(int key) {
  GridEditRequest request;
  request.mask = kGridEditKey;
  switch (key) {
    case 0: request.key = 0; break;  // a click on the current cell
    case WXK_BACK: request.key = kGridKeyBackspace; break;
    case WXK_END: request.key = kGridKeyEnd; break;
    case WXK_HOME: request.key = kGridKeyHome; break;
    case WXK_DELETE: request.key = kGridKeyDelete; break;
    // Enter opens the editor in the same way as F2.
    case WXK_F2: case WXK_RETURN: case WXK_NUMPAD_ENTER: request.key = kGridKeyF2; break;
    default:
      // The range of printable characters that fit one UTF-16 unit; control characters open
      // nothing.
      if (key < 32 || key >= 0x10000) return false;
      request.key = static_cast<uint32_t>(key);
      break;
  }
  // A capture left on the canvas would keep the mouse from the editor that opens.
  if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
  return m_grid->BeginEdit(request) != 0;
}

// One pixel at the right and bottom leaves the grid lines in view. Mirroring comes last, so right
// to left the free pixel is on the left.
RECT CGridWindow::EditorRect(int32_t row, int32_t position) const {
  RECT cell = CellRect(row, position);
  cell.right -= 1;
  cell.bottom -= 1;
  return MirrorRect(cell);
}

// True when the grid has used the key, also when the commit was refused and the editor stays open.
// False leaves the key to the editor.
bool CGridWindow::OnEditorKey(int key, bool shift) {
  CGrid& grid = *m_grid;
  CGridCellEditor* editor = grid.GetEditor();
  if (!editor) return false;
  const int32_t row = grid.GetCurRow();
  const int32_t col = grid.GetCurColumn();
  switch (key) {
    case WXK_TAB:
      MoveToEditable(shift ? -1 : 1, true, false);
      return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // An open list takes its row first.
      if (editor->IsListOpen()) return false;
      // A refused commit keeps the editor open; the key is still used up, so that no dialog takes
      // the Enter.
      if (!grid.EndEdit(kGridEndCommit, true)) return true;
      if (grid.GetStyle() & kGridStyleEnterMovesDown) MoveToEditable(1, false, true);
      return true;
    case WXK_ESCAPE:
      if (editor->IsListOpen()) return false;
      grid.EndEdit(kGridEndCancel, true);
      return true;
    case WXK_LEFT:
    case WXK_RIGHT: {
      // An editor without a caret has no use for these keys, so they leave the cell at once.
      if (editor->HasCaret()) {
        int32_t from = 0, to = 0;
        editor->GetSelection(from, to);
        const auto length = static_cast<int32_t>(editor->GetText().size());
        // The caret moves inside the text until it stands at the end it
        // moves towards (right to left the keys swap their sides).
        const bool towardsStart = (key == WXK_LEFT) != m_rtl;
        // In a text of 5, Right stays in the editor with the caret at 3 and leaves the cell with
        // the caret at 5. With a selection the key stays with the editor in any case.
        if (from != to || (towardsStart ? from != 0 : to != length)) return false;
      }
      if (!CommitEdit()) return true;
      const int direction = key == WXK_LEFT ? -1 : 1;
      // At the outermost column this gives the same column again and the move below does nothing;
      // the edit has ended all the same.
      const int32_t target = NearestVisibleColumn(col + direction, direction);
      if (target >= 0) GoToCell(row, target, kGridMoveScrollCell);
      return true;
    }
    case WXK_UP:
    case WXK_DOWN: {
      // Up and Down choose in the list of such an editor.
      if (editor->IsDropDown()) return false;
      if (!CommitEdit()) return true;
      const int32_t target = std::clamp(row + (key == WXK_UP ? -1 : 1), 0, std::max(0, grid.GetRowCount() - 1));
      GoToCell(target, col, kGridMoveScrollCell);
      return true;
    }
    default: return false;
  }
}

// For keys that an editor hands over. A refused commit reports the key as used, so that nothing
// else acts on it.
bool CGridWindow::OnForwardedEditorKey(int key, bool shift, bool ctrl, bool alt) {
  if (!ctrl && !alt && OnEditorKey(key, shift)) return true;
  // Keys that would move away or act on the grid end the edit first.
  if (m_grid->IsEditing() && !CommitEdit()) return true;
  const bool handled = OnKey(key, shift, ctrl, alt);
  // The editor that had the focus is gone, unless the key has opened another one.
  if (handled && !m_grid->IsEditing()) m_canvas->SetFocus();
  return handled;
}

// As PrepareCell, but brings its own measuring device and puts the previous one back. What the
// painter found stays in its fields for the caller to read.
bool CGridWindow::PrepareCellAt(int32_t row, int32_t position) {
  IDrawDevice& dc = MeasureDevice();
  IDrawDevice* previous = m_painter.dc;
  m_painter.dc = &dc;
  const bool prepared = PrepareCell(row, position);
  m_painter.dc = previous;
  return prepared;
}

COLORREF CGridWindow::CurrentCellColour() {
  // Without a current cell the colour of the window stands in.
  if (!PrepareCellAt(m_grid->GetCurRow(), m_grid->GetCurColumn())) return m_painter.colours.window;
  // Cuts the result to the 24 colour bits.
  return m_painter.background & 0xFFFFFF;
}

// Returns the clipboard's code, where 0 is success. Rows and positions include both ends.
int32_t CGridWindow::CopyCells(int32_t firstRow, int32_t lastRow, int32_t firstPosition, int32_t lastPosition,
                               bool withHeader) {
  std::u16string text;
  m_grid->CopyRange(firstRow, lastRow, firstPosition, lastPosition, withHeader, text);
  if (firstRow == lastRow && firstPosition == lastPosition && !withHeader) {
    // One cell also goes as it is, so that pasting it back gives it whole.
    const GridColumn* column = m_grid->ColumnAtPosition(firstPosition);
    TextBuffer scratch;
    const char* packed = column ? m_grid->GetCellText(firstRow, column->number, scratch) : nullptr;
    std::u16string raw;
    if (packed) AppendPackedToWide(raw, packed);
    // Two forms go out together: the text as CopyRange writes it for other programs, and the
    // cell's own text for Paste.
    return GridClipboardSetText(text, &raw);
  }
  return GridClipboardSetText(text);
}

// The form for a single cell comes first and fills the current cell; otherwise the text is spread
// over the cells by the grid. Returns 0 also when an open edit could not be committed and nothing
// was pasted.
int32_t CGridWindow::Paste() {
  CGrid& grid = *m_grid;
  if (!CommitEdit()) return 0;
  std::u16string text;
  int32_t code = GridClipboardGetCell(text);
  if (code == 0 && !text.empty()) {
    grid.SetCellText(grid.GetCurRow(), grid.GetCurColumn(), text);
  } else {
    code = GridClipboardGetText(text);
    if (code != 0) return code;
    grid.PasteText(text);
  }
  // An Escape held down to stop a long paste still arrives as a key afterwards. The mark makes
  // WantsKey take it, so that it does not close the dialog.
  if (grid.EscapeStopped()) m_escapePressed = true;
  // OnKey reads this so that Home or End right after a paste opens the editor.
  m_lastKeyPaste = true;
  RepaintAll();
  return 0;
}

int32_t CGridWindow::Cut() {
  CGrid& grid = *m_grid;
  const int32_t row = grid.GetCurRow(), col = grid.GetCurColumn();
  if (row < 0 || col < 0) return 0;
  const int32_t code = CopyCells(row, row, col, col, false);
  // Erased only when the copy succeeded, so the text is not lost.
  if (code == 0) grid.SetCellText(row, col, u"");
  return code;
}

// Looks for the next cell that can be edited, down the column or along the row, with wrapping into
// the next one if asked. The search only looks; nothing moves until the open edit is committed.
void CGridWindow::MoveToEditable(int direction, bool wrap, bool rows) {
  CGrid& grid = *m_grid;
  const int32_t rowCount = grid.GetRowCount();
  const int32_t columns = grid.GetColumnCount();
  int32_t r = std::max(grid.GetCurRow(), 0);
  int32_t p = grid.GetCurColumn();
  const bool tabCells = (grid.GetStyle() & kGridStyleTabCells) != 0;
  int32_t target = -1, targetRow = -1;
  // One step for each cell and one more, so the search ends even when no cell can be edited.
  for (int32_t step = 0; step < rowCount * std::max(columns, 1) + 1; ++step) {
    if (rows) {
      r += direction;
    } else {
      p += direction;
      if (p >= columns || p < 0) {
        if (!wrap) break;
        r += direction;
        // Going back, the row before is entered at its last column.
        p = direction > 0 ? 0 : columns - 1;
      }
    }
    if (r < 0 || r >= rowCount) break;
    if (IsCellEditable(r, p)) {
      target = p;
      targetRow = r;
      break;
    }
  }
  // A refused commit stops the move, even though a target is known.
  if (!CommitEdit()) return;
  if (target < 0 || (wrap && !tabCells)) {
    // Tab leaves the grid: no editable cell ahead, or no style 4.
    if (wrap) LeaveByTab(direction);
    return;
  }
  GoToCell(targetRow, target, kGridMoveScrollCell);
}

// Asked before a key is used: false lets the dialog around have it. Keys other than Escape and
// Enter belong to the grid.
bool CGridWindow::WantsKey(int keyCode) const {
  CGrid& grid = *m_grid;
  switch (keyCode) {
    case WXK_ESCAPE:
      if (m_escapePressed) return true;
      // The dialog gets Escape unless there is a selection to clear.
      return (grid.GetStyle() & kGridStyleMultiSelect) && grid.GetSelectionCount() > 0;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Enter is kept when at least one column has an editor, even if the current cell is not in
      // it.
      for (int32_t i = 0; i < grid.GetColumnCount(); ++i)
        if (grid.ColumnAt(i)->editor) return true;
      return false;
    default: return true;
  }
}

// Handles keys that are commands; false means that the key may still type a character, which then
// goes to OnCharacter.
bool CGridWindow::OnKey(int key, bool shift, bool ctrl, bool alt) {
  CGrid& grid = *m_grid;
  // Keys that reach the grid while its editor is open (typed before the
  // editor took the focus) act as in the editor.
  if (grid.IsEditing() && !ctrl && !alt && OnEditorKey(key, shift)) return true;
  const bool afterPaste = m_lastKeyPaste;
  // Read and cleared in one go, so a paste affects only the key that follows it.
  m_lastKeyPaste = false;
  const int32_t rows = grid.GetRowCount();
  const int32_t cur = grid.GetCurRow();
  const int32_t col = grid.GetCurColumn();
  const uint32_t style = grid.GetStyle();
  uint32_t flags = kGridMoveScrollCell | (shift ? kGridMoveExtend : 0);
  // In this style moving about leaves the selection as it is; Space and clicks change it.
  if (style & kGridStyleMultiSelectCounted) flags |= kGridMoveKeep;
  // Rows past either end are clamped and hidden columns stepped over, so the cases below can pass
  // plain sums.
  auto move = [&](int32_t row, int32_t position, int direction) {
    GoToCell(std::clamp(row, 0, std::max(0, rows - 1)), NearestVisibleColumn(position, direction), flags);
  };
  if (alt) {
    switch (key) {
      case WXK_LEFT: MoveColumnBy(col, -1); return true;
      case WXK_RIGHT: MoveColumnBy(col, 1); return true;
      case WXK_UP: grid.MoveCurRow(-1); return true;
      case WXK_DOWN: grid.MoveCurRow(1); return true;
      default: return false;
    }
  }
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_F2:
      // When no editor opens, the owner is told that Enter or F2 was pressed on such a cell.
      if (!BeginEditFromKey(key)) grid.Notify(GN_ENTERREADONLY);
      return true;
    case WXK_PAGEUP:
      if (rows) move(ctrl ? 0 : cur - grid.GetPageRows(), col, 0);
      return true;
    case WXK_PAGEDOWN:
      if (rows) move(ctrl ? rows - 1 : cur + grid.GetPageRows(), col, 0);
      return true;
    case WXK_END: {
      // Goes to the editor of the cell just filled instead of moving away from it.
      if (afterPaste && BeginEditFromKey(key)) return true;
      const int32_t last = NearestVisibleColumn(grid.GetColumnCount() - 1, -1);
      // Two stages: the first press goes to the last visible column, and a press there goes to the
      // last row.
      if (col == last || last < 0) move(rows - 1, col, 0);
      else move(cur, last, -1);
      return true;
    }
    case WXK_HOME: {
      if (afterPaste && BeginEditFromKey(key)) return true;
      const int32_t first = NearestVisibleColumn(0, 1);
      if (col == first || first < 0) move(0, col, 0);
      else move(cur, first, 1);
      return true;
    }
    case WXK_LEFT:
    case WXK_RIGHT: {
      const int direction = key == WXK_LEFT ? -1 : 1;
      const RECT cell = CellRect(std::max(cur, 0), col);
      // A cell cut off on the left is first scrolled into view by eighths of the width before Left
      // moves to another column. In full-row style, where columns do not count, both keys just
      // scroll.
      if ((style & kGridStyleFullRow) || (col >= 0 && cell.left < 0 && direction < 0)) {
        ScrollToX(grid.GetScrollX() + direction * m_dataWidth / 8);
        return true;
      }
      if (ctrl) move(cur, NextNonEmptyColumn(cur, col, direction), direction);
      else move(cur, col < 0 ? 0 : col + direction, direction);
      return true;
    }
    case WXK_UP:
    case WXK_DOWN: {
      const int direction = key == WXK_UP ? -1 : 1;
      if (!rows) return true;
      move(ctrl ? NextNonEmptyRow(cur, direction) : cur + direction, col < 0 ? 0 : col, 0);
      return true;
    }
    case WXK_DELETE:
      // Ctrl+Del is taken and does nothing.
      if (ctrl) return true;
      if (shift) {
        // Shift+Del removes the current row; Del alone opens the editor.
        if (cur >= 0) grid.RemoveRow(cur);
      } else {
        BeginEditFromKey(key);
      }
      return true;
    case WXK_MENU:
    case WXK_WINDOWS_MENU: {
      if (cur < 0) return true;
      // The menu is placed over the cell, so the cell has to be in view first.
      EnsureCellVisible(cur, col);
      const RECT cell = MirrorRect(CellRect(cur, col));
      OpenContextMenu(cur, col, false,
                      wxPoint(cell.left + (cell.right - cell.left) * 3 / 4, cell.top + (cell.bottom - cell.top) * 3 / 4));
      return true;
    }
    case WXK_TAB:
      MoveToEditable(shift ? -1 : 1, true, false);
      return true;
    default: return false;
  }
}

// Tries in turn: an open editor, the control codes, an edit of the current cell, and last a search
// for the typed text.
bool CGridWindow::OnCharacter(int c, bool shift, bool ctrl) {
  CGrid& grid = *m_grid;
  // Characters typed before the new editor has the focus arrive here and are passed on, so none is
  // lost.
  if (CGridCellEditor* editor = grid.GetEditor(); editor && !ctrl && c >= 32 && c < 0x10000) {
    editor->TypeChar(static_cast<char16_t>(c));
    return true;
  }
  // Fed before the cases below, so the search text is complete when a later character falls
  // through to the search.
  SharedTypeAhead().OnChar(static_cast<char16_t>(c));
  const int32_t cur = grid.GetCurRow();
  const int32_t col = grid.GetCurColumn();
  switch (c) {
    case 1:  // Ctrl+A
      // The first argument picks the action: 0 clears, 1 selects all, 2 inverts, as RunCommand
      // uses it too.
      grid.SelectRows(1, nullptr, 0);
      grid.Notify(GN_CURCELLCHANGED);
      return true;
    case 3:  // Ctrl+C
      CopyCell(cur, col);
      return true;
    case 9:  // Tab (when the key did not take it)
      MoveToEditable(shift ? -1 : 1, true, false);
      return true;
    case 22:  // Ctrl+V
      Paste();
      return true;
    case 24:  // Ctrl+X
      Cut();
      return true;
    case 25:  // Ctrl+Y
      grid.Redo();
      return true;
    case 26:  // Ctrl+Z
      grid.Undo();
      return true;
    case 27:  // Escape
      // The Escape that stopped a paste or a search was the grid's to take.
      m_escapePressed = false;
      grid.SelectRows(0, nullptr, 0);
      // Draws the anchor back to the current cell.
      grid.SetCurrentState(cur, cur, col, col);
      grid.Notify(GN_CURCELLCHANGED);
      return true;
    case ' ':
      // Space toggles the row in this style or with Shift or Ctrl held; otherwise it acts on the
      // cell.
      if ((grid.GetStyle() & kGridStyleMultiSelectCounted) || shift || ctrl) {
        if (GridRow* row = grid.GetRowRecord(cur)) {
          grid.SelectRow(*row, !row->IsSelected());
          RepaintRow(cur);
        }
        return true;
      }
      // An image cell is activated by Space, and the key still goes on to the lines below.
      if (const GridColumn* column = grid.ColumnAtPosition(col); column && column->Kind() == kGridCellImage)
        grid.Notify(GN_IMAGEACTIVATED);
      if (BeginEditFromKey(c)) {
        // Space on a check box cell toggles it as the box opens.
        if (CGridCellEditor* editor = grid.GetEditor(); editor && editor->Kind() == kGridCellCheck) editor->TypeChar(u' ');
        return true;
      }
      break;
    case 8:  // Backspace
      BeginEditFromKey(WXK_BACK);
      return true;
    default:
      if (ctrl || c < 32) return false;
      if (BeginEditFromKey(c)) return true;
      // A cell that cannot be edited lets the character fall through to the search.
      break;
  }
  if (c == '\r') {
    grid.Notify(GN_ENTERREADONLY);
    return true;
  }
  const TypeAhead& typed = SharedTypeAhead();
  const int32_t before = grid.GetCurRow();
  // The model's search makes the row current; the window then brings it
  // into view and reports the move.
  const int32_t found = grid.TypeAheadSearch(std::u16string_view(typed.Text(), static_cast<size_t>(typed.Length())));
  if (found != before && found >= 0) {
    RepaintAll();
    EnsureRowVisible(found);
  }
  return true;
}

// Only the order of the columns changes, by one visible place.
void CGridWindow::MoveColumnBy(int32_t position, int direction) {
  CGrid& grid = *m_grid;
  const GridColumn* column = grid.ColumnAtPosition(position);
  if (!column) return;
  // Hidden columns are passed over, so that the move can be seen: with a hidden column at 1, the
  // column at 0 goes to 2. At the edge nothing happens.
  int32_t target = position + direction;
  while (target >= 0 && target < grid.GetColumnCount() && grid.ColumnAtPosition(target)->IsHidden()) target += direction;
  if (target < 0 || target >= grid.GetColumnCount()) return;
  grid.MoveColumn(position, target);
}

void CGridWindow::CopyCell(int32_t row, int32_t position) {
  // With no current column the whole row goes, from the first column.
  if (position < 0) CopyCells(row, row, 0, m_grid->GetColumnCount() - 1, false);
  else CopyCells(row, row, position, position, false);
}

// ---------------------------------------------------------------------------
// The mouse

int32_t CGridWindow::HitTest(int32_t x, int32_t y, GridHitInfo& info) {
  // The grid answers from the measurements the layout gave it, so they must be current.
  if (!m_laidOut || m_grid->IsLayoutPending()) UpdateLayout();
  // The grid knows only left-to-right positions. The column edges it returns are in the same
  // coordinates and must not be compared with the raw mouse position.
  info.x = MirrorX(x);
  info.y = y;
  return m_grid->HitTest(info);
}

// Sorts a press into border, header, list or cell. Header and list only note the press and act on
// move and release; on a cell the open edit is committed, the cell becomes current and may open
// its editor.
void CGridWindow::OnButtonDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool ctrl) {
  CGrid& grid = *m_grid;
  m_capture = 0;
  m_pressToEditor = false;
  HideTip();
  GridHitInfo hit;
  const int32_t row = HitTest(x, y, hit);
  const int32_t position = hit.column ? grid.PositionOf(hit.column) : -1;
  if (hit.area & kGridHitHeader) {
    if ((hit.area & kGridHitBorder) && hit.column && !(hit.column->flags & kGridColFixedWidth)) {
      if (doubleClick) {
        // A double click on a border fits the column to its text, but not wider than the data
        // area.
        SetColumnWidth(hit.column->number, std::min(BestFitOf(*hit.column) + 5, m_dataWidth));
      } else {
        // The value tells the later events what kind of press this is: here the drag of a border,
        // 0x20001 a header, 0x10001 a press in a drop-down list, and 1 a press on a cell.
        m_capture = 0x10020001;
        m_columnDown = position;
        // The left edge stays put during the drag, so the new width is the distance from it to the
        // mouse.
        m_dragLeft = hit.columnLeft;
      }
    } else if (hit.column && !doubleClick && !(hit.area & kGridHitBorder)) {
      // Only the look changes now; the sort waits for the release in OnButtonUp.
      hit.column->flags |= kGridColPressed;
      m_capture = 0x20001;
      m_columnDown = position;
      RepaintAll();
    }
    if (m_capture && !m_canvas->HasCapture()) m_canvas->CaptureMouse();
    return;
  }
  if (grid.IsDropDown()) {
    m_capture = 0x10001;
    if (!m_canvas->HasCapture()) m_canvas->CaptureMouse();
    return;
  }
  if (!CommitEdit()) return;
  bool editorTookPress = false;
  if (row >= 0) {
    // In this style each click toggles its row, as if Ctrl were held.
    if (grid.GetStyle() & kGridStyleMultiSelectCounted) ctrl = true;
    m_linkPartDown = -1;
    bool onLink = false;
    if (hit.column && (hit.column->Kind() == kGridCellLink || hit.column->Kind() == kGridCellMultiLink)) {
      IDrawDevice& dc = MeasureDevice();
      m_painter.dc = &dc;
      PrepareCell(row, position);
      // Remembers which part of a link was pressed, as the click counts only if the release is on
      // the same part. A plain link has the single part 0, and -1 means no link.
      if (hit.column->Kind() == kGridCellMultiLink) m_linkPartDown = m_painter.HitTestLinkPart(MirrorX(x));
      else if (m_painter.IsOverLinkText(MirrorX(x))) m_linkPartDown = 0;
      m_painter.dc = nullptr;
      onLink = m_linkPartDown >= 0;
    }
    // Asked before GoToCell, which makes the cell current.
    const bool wasCurrent = row == grid.GetCurRow() && position == grid.GetCurColumn();
    // On a link the view does not scroll, so the text stays under the mouse until the button is
    // released.
    if (onLink) GoToCell(row, position, 0);
    else GoToCell(row, position, kGridMoveScrollCell | (shift ? kGridMoveExtend : 0) | (ctrl ? kGridMoveToggle : 0));
    // Editing starts with a click on the cell that is already current. A check box, or a cell of a
    // callback row, opens with the first click.
    if (!shift && !ctrl && hit.column &&
        (wasCurrent || (hit.row && hit.row->IsCallback()) || hit.column->Kind() == kGridCellCheck)) {
      BeginEditFromKey(0);
      // A check box opened under the mouse takes this very press: it
      // toggles when the button is released over it.
      if (CGridCellEditor* editor = grid.GetEditor(); editor && editor->TakePress(x, y)) editorTookPress = true;
    }
  }
  const bool hadFocus = wxWindow::FindFocus() == m_canvas;
  // An editor opened by the click keeps the focus.
  if (!grid.IsEditing()) m_canvas->SetFocus();
  if (!hadFocus || true) {
    if (row >= 0 && !doubleClick) {
      grid.Notify(GN_CLICK, reinterpret_cast<intptr_t>(&hit), 0);
      if (hit.column && hit.column->Kind() == kGridCellImage) grid.Notify(GN_IMAGEACTIVATED);
    }
  }
  if (doubleClick && row >= 0) grid.Notify(GN_DBLCLICK, 0);
  m_pressToEditor = editorTookPress;
  // The editor handles the rest of this press, so the canvas must not capture the mouse.
  if (editorTookPress) return;
  if (!m_canvas->HasCapture()) m_canvas->CaptureMouse();
  m_capture = m_capture ? m_capture : 1;
}

void CGridWindow::OnMouseMove(int32_t x, int32_t y, bool) {
  CGrid& grid = *m_grid;
  // A press taken by the editor is passed on until the release, wherever the mouse goes.
  if (m_pressToEditor) {
    if (CGridCellEditor* editor = grid.GetEditor()) editor->MovePress(x, y);
    return;
  }
  const int32_t lx = MirrorX(x);
  if (m_capture == 0x10020001) {
    const GridColumn* column = grid.ColumnAtPosition(m_columnDown);
    if (column) SetColumnWidth(column->number, lx - m_dragLeft);
    RepaintAll();
    return;
  }
  if (m_capture == 0x20001) {
    GridColumn* column = grid.ColumnAtPosition(m_columnDown);
    if (!column) return;
    const int32_t left = ColumnLeft(m_columnDown);
    // Leaving the header while the button is down takes the pressed look away and coming back
    // restores it. The release sorts only when the look is still there.
    const bool inside = lx >= left && lx < left + column->width && y >= 0 && y < m_headerHeight;
    const uint32_t before = column->flags;
    column->flags = inside ? (column->flags | kGridColPressed) : (column->flags & ~kGridColPressed);
    if (before != column->flags) RepaintAll();
    return;
  }
  GridHitInfo hit;
  const int32_t row = HitTest(x, y, hit);
  if (grid.IsDropDown()) {
    // In a drop-down list the current row follows the mouse without a button.
    if (row >= 0 && row != grid.GetCurRow()) GoToCell(row, grid.GetCurColumn(), 0);
    return;
  }
  wxCursor cursor = GetGridCursor(GridCursor::kArrow);
  if (hit.area & kGridHitHeader) {
    if ((hit.area & kGridHitBorder) && hit.column && !(hit.column->flags & kGridColFixedWidth))
      cursor = GetGridCursor(GridCursor::kColumnResize);
    else if (hit.column) {
      // A header text that does not fit shows whole in a tip.
      std::u16string text;
      AppendPackedToWide(text, GetPacked(hit.column->header));
      IDrawDevice& dc = MeasureDevice();
      dc.SelectFont(&m_painter.GetBaseFont());
      const int32_t width = dc.GetTextExtent(text.data(), static_cast<int32_t>(text.size())).cx;
      // The 4 pixels are the cell's margins. The tip starts where the text starts.
      if (width > hit.columnRight - hit.columnLeft - 4) ShowTip(text, wxPoint(hit.columnLeft + 2, 0));
      else HideTip();
    }
  } else if (row >= 0 && hit.column) {
    const int32_t position = grid.PositionOf(hit.column);
    IDrawDevice& dc = MeasureDevice();
    m_painter.dc = &dc;
    PrepareCell(row, position);
    // A cursor chosen for the cell comes before the one that shows an editable cell; over a link
    // the hand replaces both.
    if (m_painter.cursor) cursor = wxCursor(static_cast<wxStockCursor>(m_painter.cursor));
    else if (hit.column->editor && hit.column->Kind() != kGridCellCheck) cursor = GetGridCursor(GridCursor::kCellEdit);
    if (m_painter.IsOverLinkText(lx) || m_painter.HitTestLinkPart(lx) >= 0) cursor = wxCursor(wxCURSOR_HAND);
    // The tip: the callback's first, else the whole text of a cut cell.
    const RECT cell = CellRect(row, position);
    // Measured now, while the painter still has a device.
    const int32_t textWidth = m_painter.MeasureText();
    m_painter.dc = nullptr;
    GridNotify asked{};
    if (grid.NotifyCellRecord(asked, GN_TOOLTIP, row, hit.row, hit.column) == 1) {
      // The callback's own text, at the cell's right - 2, top + 5.
      const auto* own = reinterpret_cast<const char16_t*>(asked.argA);
      ShowTip(own ? std::u16string(own) : std::u16string(), wxPoint(cell.right - 2, cell.top + 5));
    } else if (textWidth > (cell.right - cell.left) - 4 || cell.bottom > m_clientHeight || cell.left < 0 ||
               cell.right > m_clientWidth) {
      std::u16string text = m_painter.WideText();
      int32_t left = cell.left + 2;
      // The first character of such a cell's text is left out of the tip, which moves right by 14
      // pixels to lie over the rest.
      if (hit.column->Kind() == kGridCellCheck && !text.empty()) {
        text.erase(0, 1);
        left += 14;
      }
      ShowTip(text, wxPoint(left, cell.top + 2));
    } else {
      HideTip();
    }
    // The hit record is local, so a handler may use it only during the call.
    if (hit.column->flags & kGridColHover) grid.NotifyCell(GN_HOVERMOVE, row, hit.row, hit.column, reinterpret_cast<intptr_t>(&hit));
  }
  m_canvas->SetCursor(cursor);
}

// Ends whatever OnButtonDown began: the editor's press, a header press with its sort, or a click
// on a link.
void CGridWindow::OnButtonUp(int32_t x, int32_t y) {
  CGrid& grid = *m_grid;
  if (m_pressToEditor) {
    // The release of the press the editor took is the editor's.
    m_pressToEditor = false;
    if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    if (CGridCellEditor* editor = grid.GetEditor()) editor->EndPress(x, y);
    return;
  }
  // Kept for the notification below, since m_capture is reset before it is sent.
  const uint32_t before = m_capture;
  if (m_capture == 0x20001) {
    GridColumn* column = grid.ColumnAtPosition(m_columnDown);
    if (column && (column->flags & kGridColPressed)) {
      column->flags &= ~kGridColPressed;
      // A column already sorted upwards is turned round; otherwise it is sorted upwards.
      grid.Sort(column->number, (column->flags & kGridColSortedUp) ? -1 : 1);
      RepaintAll();
    }
  }
  // A drop-down list keeps the capture, so its row goes on following the mouse.
  if (!grid.IsDropDown()) {
    m_capture = 0;
    if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    // Cursor and tip were frozen during the press and are brought up to date for the place of the
    // release.
    OnMouseMove(x, y, false);
  }
  grid.Notify(GN_BUTTONUP, 0, before);
  GridHitInfo hit;
  // Tested after the notification, so the result fits the grid as the handlers left it.
  const int32_t row = HitTest(x, y, hit);
  if (row >= 0 && hit.column) {
    const int32_t position = grid.PositionOf(hit.column);
    if (m_linkPartDown >= 0) {
      IDrawDevice& dc = MeasureDevice();
      m_painter.dc = &dc;
      PrepareCell(row, position);
      const int32_t lx = MirrorX(x);
      const int32_t part = hit.column->Kind() == kGridCellMultiLink ? m_painter.HitTestLinkPart(lx)
                                                                     : (m_painter.IsOverLinkText(lx) ? 0 : -1);
      m_painter.dc = nullptr;
      // A press on one part and a release on another is no click.
      if (part == m_linkPartDown) grid.NotifyCell(GN_LINKCLICKED, row, hit.row, hit.column, part);
    }
    if (hit.column->flags & kGridColHover) grid.NotifyCell(GN_HOVERUP, row, hit.row, hit.column, reinterpret_cast<intptr_t>(&hit));
  }
  m_linkPartDown = -1;
}

void CGridWindow::OnRightButtonDown(int32_t x, int32_t y) {
  CGrid& grid = *m_grid;
  if (grid.IsDropDown()) {
    // The list has no menu of its own; the request goes to its owner as the usual context menu
    // event, in screen coordinates.
    if (wxWindow* owner = ToWindow(grid.GetOwner())) {
      wxContextMenuEvent event(wxEVT_CONTEXT_MENU, owner->GetId(), m_canvas->ClientToScreen(wxPoint(x, y)));
      event.SetEventObject(owner);
      owner->GetEventHandler()->ProcessEvent(event);
    }
    return;
  }
  if (!CommitEdit()) return;
  GridHitInfo hit;
  const int32_t row = HitTest(x, y, hit);
  const int32_t position = hit.column ? grid.PositionOf(hit.column) : grid.GetCurColumn();
  bool current = true;
  if (row >= 0) {
    // Makes the clicked row current and keeps a selection of several rows if it contains this one.
    GoToCell(row, position, kGridMoveScrollCell | kGridMoveKeep | kGridMoveKeepIfSelected);
    // The move can end on another row, for example when a pending new row above was removed. Then
    // no menu opens, as its commands would act on a different row.
    current = grid.GetCurRow() == row;
  }
  m_canvas->SetFocus();
  // Nonzero while the right button is down; the canvas sets it back to 0 on release.
  m_capture = hit.area + 2;
  if (current) OpenContextMenu(row, position, (hit.area & kGridHitHeader) != 0, wxPoint(x, y));
}

// ---------------------------------------------------------------------------
// Tool tips

void CGridWindow::ShowTip(const std::u16string& text, wxPoint at) {
  // In the DataTip, at the place given in the canvas (mirrored right to
  // left); the request is kept for the tests.
  m_tip.text = text;
  // Callers give the place left to right, so it is turned into a real canvas position here.
  m_tip.at = m_rtl ? wxPoint(MirrorX(at.x), at.y) : at;
  if (text.empty()) {
    HideTip();
    return;
  }
  const wxPoint screen = m_canvas->ClientToScreen(m_tip.at);
  const POINT point{screen.x, screen.y};
  ShowDataTip(text.c_str(), &point, &m_painter.GetBaseFont(), 0);
}

void CGridWindow::HideTip() {
  // The tip is hidden only if this grid has asked for one, so that a tip of another control stays.
  if (!m_tip.text.empty() && IsDataTipShown()) HideDataTip();
  m_tip.text.clear();
}

// ---------------------------------------------------------------------------
// Context menus

std::unique_ptr<wxMenu> CGridWindow::BuildCellMenu(int32_t row, int32_t position) {
  CGrid& grid = *m_grid;
  auto menu = std::make_unique<wxMenu>();
  const uint32_t style = grid.GetStyle();
  // Away from the rows the owner alone fills the menu; if it stays empty, OpenContextMenu shows
  // nothing.
  if (row < 0) {
    grid.Notify(GN_EMPTYMENU, reinterpret_cast<intptr_t>(menu.get()));
    return menu;
  }
  AppendItems(*menu, kCellItems, std::size(kCellItems));
  // Clearing is offered only in the style where moving about does not clear the selection, and
  // only when something is selected.
  if (!((style & kGridStyleMultiSelectCounted) && grid.GetSelectionCount() > 0)) RemoveCommand(*menu, kGridCmdClearSelection);
  if (!(style & kGridStyleMultiSelect)) {
    RemoveCommand(*menu, kGridCmdSelectAll);
    RemoveCommand(*menu, kGridCmdInvertSelection);
  }
  // Starts as a proposal, one bit for each command allowed. The GN_CELLMENU answer replaces it,
  // and what is missing there is removed. kGridMenuRemove is not proposed here, so it appears only
  // if a handler adds it.
  intptr_t options = 0;
  bool editable = false;
  for (int32_t p = 0; p < grid.GetColumnCount(); ++p)
    if (!grid.ColumnAtPosition(p)->IsHidden() && grid.ColumnAtPosition(p)->editor) editable = true;
  // Needs a visible column with an editor as well as text on the clipboard.
  if (editable && wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) options |= kGridMenuPaste;
  const int32_t rows = grid.GetRowCount();
  // A pending new row at the end is enough; the owner is asked only when there is none.
  if ((rows > 0 && grid.GetRowRecord(rows - 1)->IsPlaceholder()) || grid.Notify(GN_MAYDELETEROW, 0, 0, 0) != 0)
    options |= kGridMenuDeleteRow;
  // Asks with an example move: at row 4 the question is about going to 5, and the same 5 as the
  // answer allows moving.
  if (grid.Notify(GN_MAYMOVEROW, 0, grid.GetCurRow() + 1, grid.GetCurRow()) == grid.GetCurRow() + 1)
    options |= kGridMenuMove;
  const GridColumn* column = grid.ColumnAtPosition(position);
  // A column with an editor offers Find & Replace and erasing; any other column only Find.
  if (column && column->editor) RemoveCommand(*menu, kGridCmdFind);
  else {
    RemoveCommand(*menu, kGridCmdFindReplace);
    RemoveCommand(*menu, kGridCmdEraseColumn);
  }
  for (int command : {kGridCmdFind, kGridCmdFindReplace, kGridCmdEraseColumn})
    if (wxMenuItem* item = menu->FindItem(GridMenuIdOf(command))) item->Enable(rows > 0);
  // The menu goes along, so a handler can add items of its own, which RunCommand passes back as
  // GN_COMMAND.
  options = grid.Notify(GN_CELLMENU, reinterpret_cast<intptr_t>(menu.get()), 0, options);
  if (!(options & kGridMenuPaste)) RemoveCommand(*menu, kGridCmdPaste);
  if (!(options & kGridMenuDeleteRow)) RemoveCommand(*menu, kGridCmdDeleteRow);
  if (!(options & kGridMenuRemove)) RemoveCommand(*menu, kGridCmdRemove);
  if (!(options & kGridMenuMove) || rows == 0) {
    RemoveCommand(*menu, kGridCmdMoveUp);
    RemoveCommand(*menu, kGridCmdMoveDown);
  } else {
    // Looked up again, because the handler had the menu in its hands and may have taken the item
    // out.
    if (wxMenuItem* up = menu->FindItem(GridMenuIdOf(kGridCmdMoveUp))) up->Enable(grid.GetCurRow() > 0);
    if (wxMenuItem* down = menu->FindItem(GridMenuIdOf(kGridCmdMoveDown))) down->Enable(grid.GetCurRow() < rows - 1);
  }
  // The column's header menu as the submenu "Column".
  if (column) {
    // Added after all removals: RemoveCommand also finds items in submenus and would take Find out
    // of this one too.
    std::unique_ptr<wxMenu> header = BuildHeaderMenu(position);
    menu->AppendSeparator();
    // The menu takes the submenu over, hence the release.
    menu->AppendSubMenu(header.release(), wxString::FromUTF8("Column"));
  }
  // Removed items can leave separators next to each other or at the ends.
  TrimMenuSeparators(*menu);
  return menu;
}

std::unique_ptr<wxMenu> CGridWindow::BuildHeaderMenu(int32_t position) {
  CGrid& grid = *m_grid;
  auto menu = std::make_unique<wxMenu>();
  const GridColumn* column = grid.ColumnAtPosition(position);
  if (column && column->filter) {
    // The filter items: the program ships none of its own texts for them,
    // so they read as the commands they run.
    menu->Append(GridMenuIdOf(kGridCmdEditFilter), wxString::FromUTF8("Filter..."));
    menu->Append(GridMenuIdOf(kGridCmdClearFilter), wxString::FromUTF8("Clear Filter"));
    menu->Append(GridMenuIdOf(kGridCmdClearAllFilters), wxString::FromUTF8("Clear All Filters"));
    menu->AppendSeparator();
  }
  AppendItems(*menu, kHeaderItems, std::size(kHeaderItems));
  // The same rule as in MoveColumnBy: with only hidden columns on a side the command would do
  // nothing, so it is greyed.
  auto visibleOnSide = [&](int direction) {
    for (int32_t p = position + direction; p >= 0 && p < grid.GetColumnCount(); p += direction)
      if (!grid.ColumnAtPosition(p)->IsHidden()) return true;
    return false;
  };
  if (wxMenuItem* left = menu->FindItem(GridMenuIdOf(kGridCmdMoveColumnLeft))) left->Enable(visibleOnSide(-1));
  if (wxMenuItem* right = menu->FindItem(GridMenuIdOf(kGridCmdMoveColumnRight))) right->Enable(visibleOnSide(1));
  // Without a comparison there is no order to sort by.
  if (!column || !column->compare) {
    RemoveCommand(*menu, kGridCmdSortAscending);
    RemoveCommand(*menu, kGridCmdSortDescending);
  }
  const int32_t rows = grid.GetRowCount();
  if (column && column->editor) {
    RemoveCommand(*menu, kGridCmdFind);
    // Both commands stand in the cell table, so neither search comes back empty. They are added at
    // the end of the menu, since the header table does not have them.
    const GridMenuItem* replace = FindItem(kGridCmdFindReplace);
    const GridMenuItem* erase = FindItem(kGridCmdEraseColumn);
    menu->Append(GridMenuIdOf(replace->command), MenuText(*replace))->Enable(rows > 0);
    menu->Append(GridMenuIdOf(erase->command), MenuText(*erase))->Enable(rows > 0);
  } else if (wxMenuItem* find = menu->FindItem(GridMenuIdOf(kGridCmdFind))) {
    find->Enable(rows > 0);
  }
  // The notification names the column whose header was clicked: its menu
  // may carry commands of that column (a custom tag's deletion).
  intptr_t options = grid.NotifyCell(GN_HEADERMENU, grid.GetCurRow(), grid.GetRowRecord(grid.GetCurRow()), column,
                                     reinterpret_cast<intptr_t>(menu.get()), 0, 0);
  (void)options;
  TrimMenuSeparators(*menu);
  return menu;
}

void CGridWindow::OpenContextMenu(int32_t row, int32_t position, bool header, wxPoint at) {
  std::unique_ptr<wxMenu> menu = header ? BuildHeaderMenu(position) : BuildCellMenu(row, position);
  // An empty menu is not shown.
  if (menu->GetMenuItemCount() == 0) return;
  int command = wxID_NONE;
  // A hook that stands in for the popup: it gets the menu and the place and returns the chosen id.
  if (showMenu) {
    command = showMenu(*menu, at);
  } else {
    // Waits until the menu closes, and the menu is destroyed only when this function ends.
    command = m_canvas->GetPopupMenuSelectionFromUser(*menu, at);
  }
  // A menu closed without a choice gives wxID_NONE. Row and position are those the menu was opened
  // for.
  if (command != wxID_NONE && command > 0) RunCommand(GridCommandOfMenuId(command), row, position);
}

// Copying and erasing use the row and position given; removing and moving rows use the grid's
// current row, which the right click has set. The whole grid is repainted afterwards, whatever the
// command.
void CGridWindow::RunCommand(int command, int32_t row, int32_t position) {
  CGrid& grid = *m_grid;
  GridColumn* column = grid.ColumnAtPosition(position);
  switch (command) {
    case kGridCmdInvertSelection: grid.SelectRows(2, nullptr, 0); grid.Notify(GN_CURCELLCHANGED); break;
    case kGridCmdSelectAll: grid.SelectRows(1, nullptr, 0); grid.Notify(GN_CURCELLCHANGED); break;
    case kGridCmdClearSelection: grid.SelectRows(0, nullptr, 0); grid.Notify(GN_CURCELLCHANGED); break;
    case kGridCmdRemove:
    case kGridCmdDeleteRow:
      if (grid.GetCurRow() >= 0) grid.RemoveRow(grid.GetCurRow());
      break;
    case kGridCmdCopyCell: CopyCell(row, position); break;
    case kGridCmdCopyRow: CopyCells(row, row, 0, grid.GetColumnCount() - 1, false); break;
    // All rows, from the first to the last, whether in view or not.
    case kGridCmdCopyColumn: CopyCells(0, grid.GetRowCount() - 1, position, position, false); break;
    case kGridCmdCopyTable: CopyCells(0, grid.GetRowCount() - 1, 0, grid.GetColumnCount() - 1, false); break;
    case kGridCmdCopyFullTable: CopyCells(0, grid.GetRowCount() - 1, 0, grid.GetColumnCount() - 1, true); break;
    case kGridCmdPaste: Paste(); break;
    case kGridCmdEraseColumn: grid.EraseColumn(row, position); break;
    case kGridCmdMoveUp: grid.MoveCurRow(-1); break;
    case kGridCmdMoveDown: grid.MoveCurRow(1); break;
    case kGridCmdHideColumn:
      if (column) grid.ShowColumn(column->number, true);
      break;
    case kGridCmdMoveColumnLeft: MoveColumnBy(position, -1); break;
    case kGridCmdMoveColumnRight: MoveColumnBy(position, 1); break;
    case kGridCmdSortAscending:
      if (column) grid.Sort(column->number, 1);
      break;
    case kGridCmdSortDescending:
      if (column) grid.Sort(column->number, -1);
      break;
    case kGridCmdEditFilter:
      // The filter is applied only when its dialog reports a change; either way the focus comes
      // back to the grid.
      if (column && column->filter && column->filter->Edit(grid, *column)) grid.ApplyFilter();
      m_canvas->SetFocus();
      break;
    case kGridCmdClearFilter:
      if (column && column->filter) {
        column->filter->SetActive(false);
        grid.Relayout();
        // Run at once and not left to the next paint, so that it comes before the filter is
        // applied.
        grid.RunLayoutPass();
        grid.ApplyFilter();
      }
      break;
    case kGridCmdClearAllFilters:
      // All filters are switched off first, so the rows are filtered once and not once for each
      // column.
      for (int32_t i = 0; i < grid.GetColumnCount(); ++i)
        if (grid.ColumnAt(i)->filter) grid.ColumnAt(i)->filter->SetActive(false);
      grid.Relayout();
      grid.RunLayoutPass();
      grid.ApplyFilter();
      break;
    case kGridCmdFind:
    case kGridCmdFindReplace:
      // Both open Find & Replace: over a column that cannot be edited it
      // shows only the find controls.
      if (column) RunGridFindReplace(*this, row, position);
      break;
    case kGridCmdColumnProperties:
      RunGridColumnProperties(*this, position);
      break;
    case kGridCmdColourColumn:
      if (column) {
        column->background = 0xDCDCFF;
        RepaintAll();
      }
      break;
    // Commands not known here go to the owner, among them those of items a handler has added to
    // the menu.
    default: grid.Notify(GN_COMMAND, 0, command); break;
  }
  RepaintAll();
}

// ---------------------------------------------------------------------------
// Drop-down mode

GridDropDownPlace CGridWindow::SizeToContent(uint32_t word, const RECT& anchor) {
  // Row height and total width must be current before they are used below. This method only
  // computes; moving and sizing the window is left to the caller.
  UpdateLayout();
  // The display that holds the top left corner of the anchor, or the first one if the anchor lies
  // outside all of them.
  const int display = std::max(0, wxDisplay::GetFromPoint(wxPoint(anchor.left, anchor.top)));
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  const RECT work{area.x, area.y, area.x + area.width, area.y + area.height};
  const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  GridDropDownPlace place =
      ComputeGridDropDown(word, anchor, work, m_grid->GetRowCount(), m_rowHeight, m_totalWidth, std::max(bar, 8));
  return place;
}

// A popup window around a grid window that fills it. The grid gets the handle of the control it
// drops from as its owner.
CGridDropDown::CGridDropDown(wxWindow* owner, uint32_t createFlags) : wxPopupWindow(owner, wxBORDER_SIMPLE) {
  m_window = new CGridWindow(this, wxID_ANY, createFlags, ToHandle(owner));
  // The list may have to be as wide as its control, and the last column then takes the spare
  // width.
  m_window->SetStretchLastColumn(true);
}

// Lays the grid out twice: first to learn how much room the content needs, then again in the size
// the popup really got.
GridDropDownPlace CGridDropDown::SizeToContent(uint32_t word, const RECT& anchor) {
  GridDropDownPlace place = m_window->SizeToContent(word, anchor);
  SetSize(place.rect.left, place.rect.top, place.rect.right - place.rect.left, place.rect.bottom - place.rect.top);
  // The client size leaves out the border that the computed rectangle includes.
  m_window->SetSize(GetClientSize());
  m_window->UpdateLayout();
  return place;
}

// Measures each title in the window's font and adds 14 pixels. Columns without a title are left as
// they are.
void GridFitColumnsToTitles(CGridWindow& window) {
  CGrid& grid = window.Grid();
  for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
    const char* header = GridGetColumnHeader(grid, c);
    if (!header || !*header) continue;
    GridColumnDesc made;
    // Tells GridGetColumn which field to fill.
    made.mask = kGridColDescWidth;
    GridGetColumn(grid, c, made);
    const int32_t wanted = window.GetTextExtent(wxString::FromUTF8(header)).x + 14;
    if (wanted > static_cast<int32_t>(made.widthWord & 0x1FF)) grid.SetColumnWidth(c, wanted);
  }
}
