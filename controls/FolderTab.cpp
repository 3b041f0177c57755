/*
 * Draws and runs a strip of folder tabs with a splitter and a horizontal scroll bar to its right,
 * all custom painted through a cairo device. Changes to tabs, font or size mark the layout stale,
 * and Measure rebuilds widths, the start column and the need for navigation buttons before
 * anything is hit-tested or painted. Mouse presses become zones or tab indexes through HitTest,
 * which DoNavigation and SelectByUser then act on. The parent hears of events through Notify, a
 * synchronous call whose record also carries its answers back. Renaming puts a child editor over
 * the selected tab, and the tab list must not change under it, so changes to the list end the
 * rename first.
 */
#include "controls/FolderTab.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/services/Messages.h"

wxDEFINE_EVENT(EVT_FOLDERTAB_NOTIFY, FolderTabEvent);

// The event borrows the record, which Notify's callers keep on their stack. A handler may write
// answers into it but must not keep the pointer after it returns.
FolderTabEvent::FolderTabEvent(wxEventType type, int id, FolderTabNotify* record)
    : wxCommandEvent(type, id), m_record(record) {}

namespace {

// What the toolkit's entry adds around its text (padding, frame, caret).
constexpr int32_t kEditorPadding = 22;

// The general message shown when a tab is given an empty name.
constexpr uint32_t kMsgEmptyName = 71;

COLORREF SystemColour(wxSystemColour which) {
  const wxColour colour = wxSystemSettings::GetColour(which);
  return RGB(colour.Red(), colour.Green(), colour.Blue());
}

// The drawing font of a window font: Pango sizes in pixels (the em).
DrawFont ToDrawFont(const wxFont& font, int dpi, bool bold) {
  DrawFont out;
  const std::string face = font.GetFaceName().utf8_string();
  if (!face.empty()) out.face = face;
  // Points become pixels at 72 points to the inch: 9 points at 96 dpi give 12. The floor of 1
  // keeps a tiny or unset size from giving a height of 0.
  out.height = std::max(1, static_cast<int32_t>(std::lround(font.GetFractionalPointSize() * dpi / 72.0)));
  out.weight = bold ? FW_BOLD : font.GetNumericWeight();
  out.italic = font.GetStyle() == wxFONTSTYLE_ITALIC;
  return out;
}

// A window that reports no resolution is taken as 96 dpi, so the font height above cannot
// collapse.
int WindowDpi(const wxWindow& window) {
  const int dpi = window.GetDPI().y;
  return dpi > 0 ? dpi : 96;
}

// The strip is laid out from its start; right to left the device draws
// mirrored, with the text itself left as it reads. A pixel column c is
// column width - 1 - c; a rectangle [l, r) is [width - r, width - l).
class StripDevice {
 public:
  // Holds the device by reference, so the device must outlive it. Callers pass strip coordinates
  // throughout and leave the mirroring to the methods here.
  StripDevice(IDrawDevice& device, int32_t width, bool mirrored)
      : m_device(device), m_width(width), m_mirrored(mirrored) {}
  IDrawDevice& Device() { return m_device; }

  int32_t X(int32_t x) const { return m_mirrored ? m_width - 1 - x : x; }
  RECT Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    if (m_mirrored) return {m_width - right, top, m_width - left, bottom};
    return {left, top, right, bottom};
  }
  // Empty rectangles are dropped here so that callers need not check. Paint relies on it for the
  // gap after the navigation buttons, which is empty when a quarter of the height is 1 or less.
  void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour) {
    if (right <= left || bottom <= top) return;
    m_device.FillSolidRect(Rect(left, top, right, bottom), colour);
  }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF colour) {
    const DrawPen pen{colour, 0, false};
    ScopedPen hold(m_device, &pen);
    m_device.MoveTo(X(x1), y1);
    m_device.LineTo(X(x2), y2);
  }
  void Polygon(const std::vector<POINT>& points, COLORREF colour) {
    const DrawPen pen{colour, 0, false};
    const DrawBrush brush{colour, false};
    ScopedPen holdPen(m_device, &pen);
    ScopedBrush holdBrush(m_device, &brush);
    std::vector<POINT> shown(points);
    for (POINT& p : shown) p.x = X(p.x);
    m_device.Polygon(shown.data(), static_cast<int32_t>(shown.size()));
  }
  // Text centred on a strip column.
  void CentredText(int32_t centre, int32_t y, const std::u16string& text) {
    // A centre is an edge position, not a pixel column, so no 1 is taken off. In a width of 200 a
    // tab at [10, 70) has centre 40; mirrored it lies at [130, 190), whose centre is 160 = 200 -
    // 40.
    const int32_t x = m_mirrored ? m_width - centre : centre;
    m_device.ExtTextOut(x, y, 0, nullptr, text.data(), static_cast<int32_t>(text.size()));
  }
  // DrawEdge's two borders of a rectangle, each side in its colour:
  // top-left then bottom-right, outer ring then inner ring. Mirrored, the
  // light keeps coming from the top left of the screen.
  void Edge(int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF outerTopLeft,
            COLORREF outerBottomRight, COLORREF innerTopLeft, COLORREF innerBottomRight) {
    const RECT r = Rect(left, top, right, bottom);
    Ring(r, outerTopLeft, outerBottomRight);
    Ring({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, innerTopLeft, innerBottomRight);
  }

 private:
  // The bottom and right sides are filled last and so own the two corners they share with the top
  // and left sides. Rectangles too small for a ring are skipped, which happens to the inner ring
  // of a very small edge.
  void Ring(const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    m_device.FillSolidRect({r.left, r.top, r.right, r.top + 1}, topLeft);
    m_device.FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    m_device.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    m_device.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  }

  IDrawDevice& m_device;
  int32_t m_width;
  bool m_mirrored;
};

}  // namespace

// ---------------------------------------------------------------------------

CFolderTab::CFolderTab(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style | wxCLIP_CHILDREN | wxBORDER_NONE, "FolderTab"),
      m_repeat(this) {
  // With this style wx does not erase the background itself, so the paint handler has to cover the
  // whole strip on each pass.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // One pixel is enough, as this image is not drawn on. It lets Measure get text extents outside a
  // paint event.
  m_measure = CCairoDevice::CreateImage(1, 1);
  // The base class is named on purpose: the override in this class calls PlaceSplit, which needs
  // the scroll bar, and that is made only further down.
  if (IsRightToLeftLayout()) wxWindow::SetLayoutDirection(wxLayout_RightToLeft);
  // The bar carries the control's identifier, so that the parent tells the
  // bars of several strips apart as it tells the strips apart.
  m_scrollBar = new wxScrollBar(this, id, wxPoint(0, 0), wxSize(0, std::max(1, size.y)), wxSB_HORIZONTAL);
  // Until the strip has a width the bar has no room to be drawn in.
  m_scrollBar->Hide();

  Bind(wxEVT_PAINT, &CFolderTab::OnPaint, this);
  Bind(wxEVT_SIZE, &CFolderTab::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CFolderTab::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CFolderTab::OnLeftDouble, this);
  Bind(wxEVT_LEFT_UP, &CFolderTab::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CFolderTab::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CFolderTab::OnLeave, this);
  Bind(wxEVT_RIGHT_DOWN, &CFolderTab::OnRightDown, this);
  Bind(wxEVT_MOUSEWHEEL, &CFolderTab::OnWheel, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CFolderTab::OnCaptureLost, this);
  Bind(wxEVT_TIMER, &CFolderTab::OnTimer, this, m_repeat.GetId());
  // The bar scrolls what the parent shows: its events are the parent's.
  Bind(wxEVT_SCROLL_TOP, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_BOTTOM, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_LINEUP, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_LINEDOWN, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_PAGEUP, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_PAGEDOWN, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_THUMBTRACK, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_THUMBRELEASE, &CFolderTab::OnScroll, this);
  Bind(wxEVT_SCROLL_CHANGED, &CFolderTab::OnScroll, this);
  // Has to come after the bar is made, because PlaceSplit moves it as soon as the window has a
  // width.
  PlaceSplit(-1);
}

CFolderTab::~CFolderTab() {
  // The timer and the mouse capture must not outlive the window: a tick would reach a dead object,
  // and wx expects the capture to be released before its window is destroyed.
  m_repeat.Stop();
  if (HasCapture()) ReleaseMouse();
  // The editor is a child and goes with the window.
  m_editor = nullptr;
}

// ---------------------------------------------------------------------------
// Layout

int32_t CFolderTab::ClientWidth() const { return GetClientSize().x; }

// Moves the split between tabs and scroll bar. A position of 0 or more is taken as it is and
// remembered as a ratio in ten-thousandths; a negative one recomputes the split from that ratio.
// Dragged to 200 in a width of 800, the ratio becomes 2500, and a later width of 1000 puts the
// split at 250.
void CFolderTab::PlaceSplit(int32_t position) {
  const int32_t width = ClientWidth();
  if (position >= 0) {
    m_split = position;
    if (width > 0) m_ratio = static_cast<int32_t>(static_cast<int64_t>(position) * 10000 / width);
  } else {
    m_split = static_cast<int32_t>(static_cast<int64_t>(width) * m_ratio / 10000);
  }
  // Without a width there is nothing to place. The ratio is also left alone in that case, so the
  // split comes back once the window gets a size.
  if (width <= 0) return;
  // wx places children from the right edge in a right-to-left window, so
  // the bar lands on the left there by itself.
  const int32_t barLeft = m_split + kFolderTabSplitterWidth;
  PlaceScrollBar(*m_scrollBar, wxRect(barLeft, 0, width - barLeft, GetClientSize().y));
  m_layoutValid = false;
}

// Zero or less asks for the default ratio, other values are clamped to the limits. The result is
// the ratio stored, which may differ from the one passed.
int32_t CFolderTab::SetSplitRatio(int32_t ratio) {
  if (ratio <= 0) ratio = kFolderTabDefaultRatio;
  m_ratio = std::clamp(ratio, kFolderTabMinRatio, kFolderTabMaxRatio);
  PlaceSplit(-1);
  UpdateEditorPlace();
  Refresh(false);
  return m_ratio;
}

// Brings the layout up to date and does nothing while it is still valid. Code that reads the
// height, the start column, tab widths or the button flag has to run it first.
void CFolderTab::Measure() {
  if (m_layoutValid) return;
  m_height = GetClientSize().y;
  const int32_t h4 = m_height / 4;
  if (m_measure) {
    // Widths are taken in bold for each tab, though only the selected one is painted bold.
    // Selecting another tab therefore moves none of its neighbours.
    const DrawFont bold = ToDrawFont(m_font, WindowDpi(*this), true);
    ScopedFont hold(*m_measure, &bold);
    for (Tab& tab : m_tabs) {
      // Only tabs whose width was reset to 0 are measured again, so a change to one name costs one
      // text measurement.
      if (tab.width) continue;
      tab.width = m_measure->GetTextExtent(tab.text.data(), static_cast<int32_t>(tab.text.size())).cx + m_height / 2;
      if (tab.width <= 0) tab.width = 1;  // 0 means "not measured"
    }
  }
  m_totalWidth = 0;
  for (const Tab& tab : m_tabs) m_totalWidth += tab.width;
  // The first tab's slanted side reaches h4 to the left of its start: a
  // margin of its own keeps that side whole instead of cut at the edge.
  const int32_t inset = h4 + std::max(2, h4 / 2);
  m_tabStart = h4 + inset;
  // Buttons appear when the tabs do not fit before the split, or while a rename holds them in
  // place. With a height of 16 the tabs start at column 10 without buttons and at 68 with them (4
  // + 4 * 16).
  if (m_tabStart + m_totalWidth <= m_split && !m_buttonsForced) {
    m_firstVisible = 0;
    m_buttons = false;
  } else {
    m_buttons = true;
    m_tabStart = h4 + 4 * m_height;
  }
  m_firstVisible = std::clamp(m_firstVisible, 0, std::max(0, GetTabCount() - 1));
  m_layoutValid = true;
}

// Const queries measure on demand through the cast, so owners get current answers without having
// to wait for a paint.
bool CFolderTab::HasNavigationButtons() const {
  const_cast<CFolderTab*>(this)->Measure();
  return m_buttons;
}

// Tells whether the tabs from `first` to the end finish before the split. It uses the start column
// and widths as they stand, so the layout must be measured already, as DoNavigation does.
bool CFolderTab::AllFitFrom(int32_t first) const {
  int32_t right = m_tabStart;
  for (size_t i = static_cast<size_t>(std::max(0, first)); i < m_tabs.size(); ++i) right += m_tabs[i].width;
  return right <= m_split;
}

void CFolderTab::InvalidateLayout() { m_layoutValid = false; }

bool CFolderTab::IsMirrored() const { return GetLayoutDirection() == wxLayout_RightToLeft; }

// The split is placed again because wx puts the bar on the other side in the new direction.
void CFolderTab::SetLayoutDirection(wxLayoutDirection direction) {
  wxWindow::SetLayoutDirection(direction);
  PlaceSplit(-1);
  Refresh(false);
}

bool CFolderTab::SetFont(const wxFont& font) {
  wxWindow::SetFont(font);
  m_font = font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // BeginRename makes the bold font again when it next needs it. Without the reset the editor
  // would go on using the old font.
  m_boldFont = wxFont();
  for (Tab& tab : m_tabs) tab.width = 0;
  InvalidateLayout();
  RefreshTabs();
  return true;
}

// ---------------------------------------------------------------------------
// Geometry for owners and tests

uint32_t CFolderTab::HitTest(wxPoint point, int32_t* tab) const {
  const_cast<CFolderTab*>(this)->Measure();
  if (tab) *tab = -1;
  const int32_t x = point.x;
  // The splitter is tested first, so where a narrow strip makes it overlap the buttons or tabs,
  // the splitter wins. Only x is looked at in this method; callers that care about y check it
  // themselves.
  if (x >= m_split && x < m_split + kFolderTabSplitterWidth) return kFolderTabZoneSplitter;
  if (x < m_tabStart) {
    if (!m_buttons || x < 0 || m_height <= 0) return kFolderTabZoneNone;
    // The buttons are squares as wide as the strip is high, and button n answers as bit n. With a
    // height of 16, x = 35 gives button 2 and zone 4; x = 65 gives 4, which is the gap before the
    // first tab and no zone.
    const int32_t button = x / m_height;
    return button < 4 ? (1u << button) : kFolderTabZoneNone;
  }
  int32_t left = m_tabStart;
  for (int32_t i = m_firstVisible; i < GetTabCount() && left < m_split; ++i) {
    const int32_t right = left + m_tabs[static_cast<size_t>(i)].width;
    // A point on the border of two tabs belongs to the left one. The part of a tab that runs past
    // the split does not count as that tab.
    if (x <= right) {
      if (x < m_split && tab) *tab = i;
      return kFolderTabZoneNone;
    }
    left = right;
  }
  return kFolderTabZoneNone;
}

// Empty for a tab scrolled out to the left or starting at or after the split. A tab that is cut by
// the split still gets its full width.
wxRect CFolderTab::GetTabRect(int32_t index) const {
  const_cast<CFolderTab*>(this)->Measure();
  if (index < m_firstVisible || index >= GetTabCount()) return {};
  int32_t left = m_tabStart;
  for (int32_t i = m_firstVisible; i < index; ++i) left += m_tabs[static_cast<size_t>(i)].width;
  if (left >= m_split) return {};
  return wxRect(left, 0, m_tabs[static_cast<size_t>(index)].width, m_height);
}

wxRect CFolderTab::GetZoneRect(uint32_t zone) const {
  const_cast<CFolderTab*>(this)->Measure();
  if (zone == kFolderTabZoneSplitter) return wxRect(m_split, 0, kFolderTabSplitterWidth, m_height);
  if (!m_buttons) return {};
  for (int i = 0; i < 4; ++i)
    if (zone == (1u << i)) return wxRect(i * m_height, 0, m_height, m_height);
  return {};
}

std::u16string CFolderTab::GetTabText(int32_t index) const {
  return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<size_t>(index)].text : std::u16string();
}

uint32_t CFolderTab::GetTabData(int32_t index) const {
  return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<size_t>(index)].data : 0;
}

uint32_t CFolderTab::GetSelectedData() const { return GetTabData(m_selected); }

// ---------------------------------------------------------------------------
// The tabs

void CFolderTab::RefreshTabs() {
  // Only the strip: the bar repaints itself.
  const wxRect strip(0, 0, std::max(0, m_split), GetClientSize().y);
  if (!strip.IsEmpty()) Refresh(false, &strip);
}

// Repaints from the left edge to the first tab. The measuring comes first because the start column
// depends on whether the buttons are shown.
void CFolderTab::RefreshButtons() {
  Measure();
  const wxRect buttons(0, 0, std::min(m_tabStart, m_split), GetClientSize().y);
  if (!buttons.IsEmpty()) Refresh(false, &buttons);
}

void CFolderTab::InvalidateTabs() {
  for (Tab& tab : m_tabs) tab.width = 0;
  InvalidateLayout();
  RefreshTabs();
}

// The rename is cancelled before the tabs are cleared, because ending it writes the old name back
// into the selected tab.
void CFolderTab::RemoveAllTabs() {
  CancelRenameForChange();
  m_tabs.clear();
  m_firstVisible = 0;
  m_selected = 0;
  InvalidateLayout();
  RefreshTabs();
}

// Grows or shrinks the list; SetTab fills in the new tabs. An open rename survives when the count
// stays the same.
void CFolderTab::SetTabCount(int32_t count) {
  if (std::max(0, count) != GetTabCount()) CancelRenameForChange();
  m_tabs.resize(static_cast<size_t>(std::max(0, count)));
  // A selection past the end would name a tab that is gone.
  m_selected = std::clamp(m_selected, 0, std::max(0, GetTabCount() - 1));
  InvalidateLayout();
  RefreshTabs();
}

bool CFolderTab::SetTab(int32_t index, std::u16string_view text, uint32_t data) {
  if (index < 0 || index >= GetTabCount()) return false;
  Tab& tab = m_tabs[static_cast<size_t>(index)];
  tab.data = data;
  // Only a new text needs measuring and painting, since the data is not shown. Setting the same
  // text again is therefore cheap.
  if (tab.text != text) {
    tab.text.assign(text);
    tab.width = 0;
    InvalidateLayout();
    RefreshTabs();
  }
  return true;
}

// Data takes precedence over the index: the lookup by data runs when the index is negative or the
// data is not 0, and the first match wins. FindTab(3, 7) gives 1 if tab 1 holds 7, and 3 if no tab
// does. With a valid index and data 0 the index is used directly.
int32_t CFolderTab::FindTab(int32_t index, uint32_t data) const {
  if (index < 0 || data != 0)
    for (size_t i = 0; i < m_tabs.size(); ++i)
      if (m_tabs[i].data == data) return static_cast<int32_t>(i);
  return index >= 0 && index < GetTabCount() ? index : -1;
}

// Returns the new selection, or -1 if no tab was found. With tab 3 selected, removing tab 1 makes
// it 2. Removing the selected tab itself keeps the number, so the next tab takes over, unless it
// was the last one.
int32_t CFolderTab::RemoveTab(int32_t index, uint32_t data) {
  const int32_t found = FindTab(index, data);
  if (found < 0) return -1;
  CancelRenameForChange();
  m_tabs.erase(m_tabs.begin() + found);
  // The same tab stays selected when one before it goes; the selected last
  // tab hands over to the one before it.
  if (found < m_selected || m_selected >= GetTabCount()) --m_selected;
  // Removing the only tab would leave -1; an empty strip keeps selection 0, as RemoveAllTabs does.
  m_selected = std::max(0, m_selected);
  if (m_firstVisible > 0 && m_firstVisible >= GetTabCount()) m_firstVisible = std::max(0, GetTabCount() - 1);
  InvalidateLayout();
  RefreshTabs();
  return m_selected;
}

// Selection by the owner: the tab is scrolled into view, but kFolderTabSelChanged is not sent, as
// SelectByUser does for the user's clicks. An unknown tab gives -1 and changes nothing.
int32_t CFolderTab::SelectTab(int32_t index, uint32_t data) {
  const int32_t found = FindTab(index, data);
  if (found < 0) return -1;
  if (found != m_selected) CancelRenameForChange();
  m_selected = found;
  ScrollIntoView(found);
  RefreshTabs();
  return found;
}

// The index of -1 forces the lookup by data, so data 0 can be searched for as well.
int32_t FolderTabSelectByData(CFolderTab& folderTab, uint32_t data) { return folderTab.SelectTab(-1, data); }

// Scrolls no further than needed. With the start at 68, the split at 200 and tabs 60 wide, tab 3
// ends at 308 with tab 0 first, at 248 with tab 1 and at 188 with tab 2, so tab 2 becomes the
// first shown. A tab wider than the strip ends up first itself, and the loop stops there.
void CFolderTab::ScrollIntoView(int32_t index) {
  Measure();
  if (index < m_firstVisible) {
    m_firstVisible = index;
    return;
  }
  auto rightEdge = [&] {
    int32_t right = m_tabStart;
    for (int32_t i = m_firstVisible; i <= index; ++i) right += m_tabs[static_cast<size_t>(i)].width;
    return right;
  };
  while (m_firstVisible < index && rightEdge() > m_split) ++m_firstVisible;
}

// Moves the first shown tab and leaves the selection alone. The splitter zone also arrives here
// from a mouse press and changes nothing.
void CFolderTab::DoNavigation(uint32_t zone) {
  Measure();
  const int32_t before = m_firstVisible;
  const int32_t count = GetTabCount();
  switch (zone) {
    case kFolderTabZoneFirst: m_firstVisible = 0; break;
    case kFolderTabZonePrevious: m_firstVisible = std::max(0, m_firstVisible - 1); break;
    case kFolderTabZoneNext:
      // Only while something is still hidden past the split, so the last
      // tab stops fully visible.
      if (!AllFitFrom(m_firstVisible) && m_firstVisible < count - 1) ++m_firstVisible;
      break;
    case kFolderTabZoneLast: {
      // Walks back from the last tab as long as everything from there still fits, so the strip
      // ends filled. With five tabs 60 wide, the start at 68 and the split at 200, tabs 3 and 4
      // fit (188) but 2 to 4 do not (248), so tab 3 comes first.
      int32_t first = std::max(0, count - 1);
      while (first > 0 && AllFitFrom(first - 1)) --first;
      m_firstVisible = first;
      break;
    }
    default: break;
  }
  if (m_firstVisible != before) RefreshTabs();
}

// Clicking the tab already selected sends nothing. The selection is stored before the parent is
// told, so a parent that asks for it in its handler gets the new one.
void CFolderTab::SelectByUser(int32_t index) {
  if (index < 0 || index >= GetTabCount() || index == m_selected) return;
  m_selected = index;
  RefreshTabs();
  FolderTabNotify record;
  record.code = kFolderTabSelChanged;
  record.index = index;
  record.data = m_tabs[static_cast<size_t>(index)].data;
  Notify(record);
}

// ProcessEvent returns only after the handlers have run, so the answers are in the record when
// this returns. The parent may change the tabs or end a rename meanwhile; callers must look up
// tabs again afterwards instead of keeping references.
int32_t CFolderTab::Notify(FolderTabNotify& record) {
  record.control = this;
  record.id = GetId();
  wxWindow* parent = GetParent();
  if (!parent) return record.answer;
  FolderTabEvent event(EVT_FOLDERTAB_NOTIFY, GetId(), &record);
  event.SetEventObject(this);
  parent->GetEventHandler()->ProcessEvent(event);
  return record.answer;
}

// ---------------------------------------------------------------------------
// Painting

class CFolderTab::Painter {
 public:
  // Works on the members as they stand, so OnPaint measures before it calls Paint. The later steps
  // paint over the earlier ones, and their order matters.
  Painter(CFolderTab& tab, StripDevice& strip) : m_tab(tab), m_strip(strip) {}

  void Paint() {
    IDrawDevice& device = m_strip.Device();
    const int32_t H = m_tab.m_height;
    const int32_t split = m_tab.m_split;
    const int32_t h4 = H / 4;
    const COLORREF face = SystemColour(wxSYS_COLOUR_BTNFACE);
    const COLORREF text = SystemColour(wxSYS_COLOUR_BTNTEXT);
    const COLORREF shadow = SystemColour(wxSYS_COLOUR_BTNSHADOW);
    const COLORREF highlight = SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const COLORREF black = RGB(0, 0, 0);
    const int dpi = WindowDpi(m_tab);
    const DrawFont normalFont = ToDrawFont(m_tab.m_font, dpi, false);
    const DrawFont boldFont = ToDrawFont(m_tab.m_font, dpi, true);

    device.SetBkMode(TRANSPARENT);
    device.SetTextAlign(TA_CENTER);
    device.SetTextColor(text);

    // 3. The strip's background.
    m_strip.Fill(0, 0, split, H, face);

    // 4. The navigation buttons.
    if (m_tab.m_buttons) {
      for (int i = 0; i < 4; ++i) {
        const uint32_t zone = 1u << i;
        const bool down = m_tab.m_pressed == zone && m_tab.m_pressedUnderMouse;
        // Each button is drawn one pixel wider on both sides than its click zone, so neighbours
        // overlap by 2 pixels. With a height of 16 the first covers [-1, 17) and the second [15,
        // 33).
        const int32_t left = -1 + i * H;
        const int32_t right = left + H + 2;
        m_strip.Fill(left, 0, right, H, face);
        if (down)  // flat: one shadow ring
          m_strip.Edge(left, 0, right, H, shadow, shadow, face, face);
        else  // etched: a sunken outer and a raised inner ring
          m_strip.Edge(left, 0, right, H, shadow, highlight, highlight, shadow);
        Arrow(left, right, zone, down ? 1 : 0, text);
      }
      m_strip.Fill(-1 + 3 * H + H + 2, 0, m_tab.m_tabStart, H, face);
    }

    // 5. The tabs, from the first shown one while they start before the split.
    const int32_t textY = [&] {
      // The line is worked out once with the normal font and used for the bold selected name too,
      // so both sit at the same height.
      ScopedFont hold(device, &normalFont);
      return (H - device.GetTextMetrics().tmHeight) / 2;
    }();
    // Stays -1 when the selected tab is scrolled out of view, and step 7 is then left out.
    int32_t selectedLeft = -1;
    {
      ScopedFont hold(device, &normalFont);
      int32_t left = m_tab.m_tabStart;
      for (int32_t i = m_tab.m_firstVisible; i < m_tab.GetTabCount() && left < split; ++i) {
        const Tab& tab = m_tab.m_tabs[static_cast<size_t>(i)];
        const int32_t right = left + tab.width;
        if (i == m_tab.m_selected) selectedLeft = left;
        // Tabs are painted from left to right, so this fill wipes the upper half of the previous
        // tab's right side, which leans over this tab. This tab's own left side then crosses
        // there. A last tab running past the split is covered by the splitter in step 8.
        m_strip.Fill(left, 0, right, H, face);
        m_strip.CentredText((left + right) / 2, textY, tab.text);
        // Slanted sides from the bottom corners up to the top line.
        m_strip.Line(left + h4, H - 1, left - h4, -1, black);
        m_strip.Line(right - h4, H - 1, right + h4, -1, black);
        m_strip.Line(left + h4 + 1, H - 1, left - h4 + 1, -1, highlight);
        m_strip.Line(left + h4, H - 1, right - h4, H - 1, shadow);
        m_strip.Line(right - h4 - 1, H - 1, right + h4 - 1, -1, shadow);
        left = right;
      }
    }

    // 6. The line along the top.
    m_strip.Line(0, 0, split, 0, shadow);

    // 7. The selected tab, over its neighbours, joined to what lies above.
    if (selectedLeft >= 0) {
      const Tab& tab = m_tab.m_tabs[static_cast<size_t>(m_tab.m_selected)];
      const int32_t left = selectedLeft, right = left + tab.width;
      const COLORREF window = SystemColour(wxSYS_COLOUR_WINDOW);
      COLORREF selectedText = SystemColour(wxSYS_COLOUR_WINDOWTEXT);
      // Some colour schemes give the window text and its background the same colour. The button
      // text and then the button face are tried so that the selected name stays readable.
      if (selectedText == window) selectedText = text;
      if (selectedText == window) selectedText = face;
      m_strip.Polygon({{left - h4, 0}, {right + h4, 0}, {right - h4, H - 1}, {left + h4, H - 1}}, window);
      ScopedFont hold(device, &boldFont);
      device.SetTextColor(selectedText);
      m_strip.CentredText((left + right) / 2, textY, tab.text);
      device.SetTextColor(text);
      m_strip.Line(left + h4, H - 1, left - h4, -1, black);
      m_strip.Line(right - h4, H - 1, right + h4, -1, black);
      m_strip.Line(left + h4, H - 1, right - h4 + 1, H - 1, black);
    }

    // 8. The splitter beside the bar, raised.
    if (m_tab.m_scrollBar) {
      const int32_t l = split, r = split + kFolderTabSplitterWidth;
      m_strip.Fill(l, 0, r, H, face);
      m_strip.Edge(l, 0, r, H, SystemColour(wxSYS_COLOUR_3DLIGHT), SystemColour(wxSYS_COLOUR_3DDKSHADOW), highlight,
                   shadow);
    }
  }

 private:
  // A filled triangle of one-pixel columns, 2 pixels taller per column from
  // the tip, centred on the button; first and last get a bar at the tip.
  void Arrow(int32_t left, int32_t right, uint32_t zone, int32_t shift, COLORREF colour) {
    const int32_t H = m_tab.m_height;
    // With a height of 16 there are 6 columns, 1, 3, 5, 7, 9 and 11 pixels tall, and the bar is 11
    // tall as well. Heights of 4 or less leave no room and draw no arrow.
    const int32_t columns = (H + 1) / 2 - 2;
    if (columns <= 0) return;
    const bool towardsStart = zone == kFolderTabZoneFirst || zone == kFolderTabZonePrevious;
    const bool bar = zone == kFolderTabZoneFirst || zone == kFolderTabZoneLast;
    const int32_t total = columns + (bar ? 1 : 0);
    const int32_t start = (left + right - total) / 2 + shift;
    const int32_t middle = H / 2 + shift;
    for (int32_t j = 0; j < columns; ++j) {
      // Column j counts from the tip.
      const int32_t x = towardsStart ? start + (bar ? 1 : 0) + j : start + columns - 1 - j;
      m_strip.Fill(x, middle - j, x + 1, middle + j + 1, colour);
    }
    if (bar) {
      const int32_t x = towardsStart ? start : start + columns;
      m_strip.Fill(x, middle - (columns - 1), x + 1, middle + columns, colour);
    }
  }

  CFolderTab& m_tab;
  StripDevice& m_strip;
};

void CFolderTab::OnPaint(wxPaintEvent&) {
  // wx needs a paint DC to be made in each paint handler, even when the method returns early
  // below.
  wxPaintDC dc(this);
  {
    FolderTabNotify record;
    // The parent hears of the paint before the layout is measured, so tabs it changes in its
    // handler are already in this picture.
    record.code = kFolderTabPrePaint;
    Notify(record);
  }
  Measure();
  wxGraphicsContext* context = dc.GetGraphicsContext();
  if (!context) return;
  std::unique_ptr<CairoCanvas> canvas = CairoCanvas::Wrap(static_cast<cairo_t*>(context->GetNativeContext()));
  if (!canvas) return;
  CCairoDevice screen(std::move(canvas));
  const int32_t width = ClientWidth(), height = GetClientSize().y;
  if (!IsMirrored()) {
    StripDevice strip(screen, width, false);
    Painter(*this, strip).Paint();
    return;
  }
  // Right to left wx hands over a context that mirrors everything drawn,
  // the letters too. The strip is drawn as it must look into an image,
  // and the image goes over reversed, so that the context's mirror puts
  // it back the right way round.
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(width, height);
  if (!image) return;
  {
    StripDevice strip(*image, width, true);
    Painter(*this, strip).Paint();
  }
  const std::vector<COLORREF> pixels = image->Canvas().GetPixels();
  std::vector<uint32_t> reversed(pixels.size());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const COLORREF c = pixels[static_cast<size_t>(y * width + (width - 1 - x))];
      // COLORREF keeps red in the lowest byte while the image wants it in bits 16 to 23 under an
      // opaque alpha. Pure red 0x000000FF becomes 0xFFFF0000.
      reversed[static_cast<size_t>(y * width + x)] =
          0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
          GetBValue(c);
    }
  screen.DrawImage({reversed.data(), width, height}, RECT{0, 0, width, height}, 0, 0);
}

// ---------------------------------------------------------------------------
// Mouse

void CFolderTab::OnSize(wxSizeEvent& event) {
  PlaceSplit(-1);
  UpdateEditorPlace();
  Refresh(false);
  event.Skip();
}

// Tries to finish an open rename as confirmed before a click is handled. False means that the
// parent wants the editing to go on, and the click is then dropped.
bool CFolderTab::CanEndOpenRename() { return !m_editor || EndRename(false); }

void CFolderTab::OnLeftDown(wxMouseEvent& event) {
  if (!CanEndOpenRename()) return;
  int32_t tab = -1;
  const uint32_t zone = HitTest(event.GetPosition(), &tab);
  if (zone != kFolderTabZoneNone) {
    // The first step happens at once on the press; the timer then repeats it for the previous and
    // next buttons. The capture brings the release and the moves here even when the mouse leaves
    // the strip, so a drag or a repeat cannot be left hanging.
    m_pressed = zone;
    m_pressedUnderMouse = true;
    DoNavigation(zone);
    if (!HasCapture()) CaptureMouse();
    if (zone == kFolderTabZonePrevious || zone == kFolderTabZoneNext) m_repeat.Start(kFolderTabRepeatMs);
    RefreshButtons();
    return;
  }
  if (tab >= 0) SelectByUser(tab);
}

void CFolderTab::OnLeftDouble(wxMouseEvent& event) {
  // The second click of a fast pair counts as an ordinary press, so quick clicks on a button each
  // take a step. The tab is looked up again afterwards because that press may have changed the
  // selection or the layout.
  OnLeftDown(event);
  int32_t tab = -1;
  if (HitTest(event.GetPosition(), &tab) == kFolderTabZoneNone && tab >= 0 && tab == m_selected && !m_editor)
    BeginRename();
}

void CFolderTab::OnLeftUp(wxMouseEvent&) {
  if (HasCapture()) ReleaseMouse();
  m_repeat.Stop();
  if (m_pressed) {
    m_pressed = 0;
    m_pressedUnderMouse = false;
    RefreshTabs();
  }
}

// The capture is already gone here, so it must not be released again; only the press is forgotten.
// wx requires a window that captures the mouse to handle this event.
void CFolderTab::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_repeat.Stop();
  m_pressed = 0;
  m_pressedUnderMouse = false;
  RefreshTabs();
}

void CFolderTab::OnMotion(wxMouseEvent& event) {
  const wxPoint point = event.GetPosition();
  const int32_t height = GetClientSize().y;
  if (m_pressed == kFolderTabZoneSplitter) {
    // Keeps the whole splitter inside the window so that it can be grabbed again. The limits in
    // SetSplitRatio do not apply to a drag.
    const int32_t position = std::clamp(point.x, 0, std::max(0, ClientWidth() - kFolderTabSplitterWidth));
    if (position != m_split) {
      PlaceSplit(position);
      UpdateEditorPlace();
      Refresh(false);
    }
  } else if (m_pressed) {
    int32_t tab = -1;
    // HitTest ignores y, so the height is checked here. Sliding off a pressed button lets it
    // spring up and pauses the repeat in OnTimer; sliding back resumes both.
    const bool under = point.y >= 0 && point.y < height && HitTest(point, &tab) == m_pressed;
    if (under != m_pressedUnderMouse) {
      m_pressedUnderMouse = under;
      RefreshButtons();
    }
  }
  const bool overSplitter = m_pressed == kFolderTabZoneSplitter ||
                            (point.y >= 0 && point.y < height && HitTest(point, nullptr) == kFolderTabZoneSplitter);
  if (overSplitter != m_splitCursor) {
    m_splitCursor = overSplitter;
    SetCursor(wxCursor(overSplitter ? wxCURSOR_SIZEWE : wxCURSOR_ARROW));
  }
}

void CFolderTab::OnLeave(wxMouseEvent& event) {
  if (!m_pressed && m_splitCursor) {
    m_splitCursor = false;
    SetCursor(wxCursor(wxCURSOR_ARROW));
  }
  event.Skip();
}

void CFolderTab::OnTimer(wxTimerEvent&) {
  if (!m_pressed) {
    m_repeat.Stop();
    return;
  }
  if (m_pressedUnderMouse) DoNavigation(m_pressed);
}

void CFolderTab::OnRightDown(wxMouseEvent& event) {
  if (!CanEndOpenRename()) return;
  int32_t tab = -1;
  const uint32_t zone = HitTest(event.GetPosition(), &tab);
  if (zone != kFolderTabZoneNone) return;
  if (tab >= 0) SelectByUser(tab);
  FolderTabNotify record;
  record.code = kFolderTabRightButton;
  // A click beside the tabs reports the tab count as its index and 0 as its data, which tells the
  // parent that no tab was hit.
  record.index = tab >= 0 ? tab : GetTabCount();
  record.data = GetTabData(tab);
  Notify(record);
  wxMenu* menu = record.menu;
  // The parent decides who owns the menu: what it puts in menuToDestroy is deleted at the end,
  // after the chosen command has been reported. A menu given only in `menu` is not deleted here.
  wxMenu* toDestroy = record.menuToDestroy;
  if (menu) {
    const int command = GetPopupMenuSelectionFromUser(*menu, ScreenToClient(wxGetMousePosition()));
    if (command != wxID_NONE) {
      FolderTabNotify chosen;
      chosen.code = kFolderTabMenuCommand;
      chosen.index = record.index;
      chosen.data = record.data;
      chosen.command = command;
      Notify(chosen);
    }
  }
  delete toDestroy;
}

void CFolderTab::OnWheel(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || !HandleWheel(rotation, ClientToScreen(event.GetPosition())))
    event.Skip();
}

// Takes screen coordinates, so a wheel event caught by another window can be passed on. It refuses
// while a rename is open, since scrolling would move the tab away from under its editor. Each call
// moves one tab whatever the size of the delta.
bool CFolderTab::HandleWheel(int delta, wxPoint screenPoint) {
  if (m_editor) return false;
  const wxPoint point = ScreenToClient(screenPoint);
  const wxSize size = GetClientSize();
  if (point.x < 0 || point.x >= m_split || point.y < 0 || point.y >= size.y) return false;
  DoNavigation(delta <= 0 ? kFolderTabZoneNext : kFolderTabZonePrevious);
  return true;
}

void CFolderTab::OnScroll(wxScrollEvent& event) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  // The original event is not skipped and so ends here; the parent receives just this copy, once.
  wxScrollEvent copy(event);
  parent->GetEventHandler()->ProcessEvent(copy);
}

// ---------------------------------------------------------------------------
// Renaming

void CFolderTab::SetRenameDisabled(bool disabled) { m_renameDisabled = disabled; }

void CFolderTab::UpdateEditorPlace() {
  if (!m_editor) return;
  // GetTabRect measures first, so the height read below is current. If the tab is out of view the
  // editor keeps its last place.
  const wxRect tab = GetTabRect(m_selected);
  if (tab.IsEmpty()) return;
  const int32_t H = m_height;
  // Fits the editor between the slanted sides: with a height of 16 a tab 60 wide gives an editor
  // 54 wide, 4 pixels in. If the name needs 80, the editor moves 13 to the left and becomes 80
  // wide.
  int32_t left = tab.x + H / 4, width = std::max(1, tab.width - H / 2 + 2);
  // The toolkit's entry pads its text: widen the editor, around the tab's
  // centre, until the name shows whole.
  const int32_t needed = m_editor->GetTextExtent(ToWxString(m_tabs[static_cast<size_t>(m_selected)].text)).x +
                         kEditorPadding;
  if (needed > width) {
    left -= (needed - width) / 2;
    width = needed;
  }
  m_editor->SetSize(left, 1, width, std::max(1, H - 2));
}

void CFolderTab::BeginRename() {
  if (m_renameDisabled || !CanEndOpenRename()) return;
  if (m_selected < 0 || m_selected >= GetTabCount()) return;
  Measure();
  // Holds the buttons for the length of the rename. Otherwise a name getting shorter could make
  // all tabs fit, and the strip would jump under the editor. Each way out of the rename has to
  // clear the flag again.
  if (m_buttons) m_buttonsForced = true;
  ScrollIntoView(m_selected);
  const wxRect tab = GetTabRect(m_selected);
  if (tab.IsEmpty()) {
    m_buttonsForced = false;
    return;
  }
  if (!m_boldFont.IsOk()) m_boldFont = m_font.Bold();
  const int32_t H = m_height;
  CEditW* editor = CreateEditWInThread(0, tab.x + H / 4, 1, std::max(1, tab.width - H / 2 + 2), std::max(1, H - 2),
                                      this, wxID_ANY, &m_boldFont);
  if (!editor) {
    m_buttonsForced = false;
    return;
  }
  editor->SetLayoutDirection(GetLayoutDirection());
  // The text is set before the handlers are bound, so filling the editor does not count as typing.
  editor->SetTextW(m_tabs[static_cast<size_t>(m_selected)].text);
  m_editor = editor;
  UpdateEditorPlace();
  // The whole name, however long, comes back on a cancel.
  m_oldText = m_tabs[static_cast<size_t>(m_selected)].text;
  m_editor = editor;
  editor->Bind(wxEVT_TEXT, &CFolderTab::OnEditorText, this);
  editor->Bind(wxEVT_CHAR_HOOK, &CFolderTab::OnEditorChar, this);
  FolderTabNotify record;
  record.code = kFolderTabRenameBegan;
  record.index = m_selected;
  record.data = GetSelectedData();
  record.editor = editor;
  Notify(record);
  if (m_editor != editor) return;  // the parent ended it already
  editor->SelectAll();
  editor->SetFocus();
}

void CFolderTab::OnEditorText(wxCommandEvent& event) {
  event.Skip();
  if (!m_editor || m_selected < 0 || m_selected >= GetTabCount()) return;
  Tab& tab = m_tabs[static_cast<size_t>(m_selected)];
  std::u16string text = m_editor->GetTextW();
  if (text == tab.text) return;
  // The typed text goes straight into the tab, so the tab grows and shrinks with it. That is why
  // the old name is kept apart in m_oldText for a cancel.
  tab.text = std::move(text);
  tab.width = 0;
  InvalidateLayout();
  UpdateEditorPlace();
  RefreshTabs();
}

void CFolderTab::OnEditorChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool confirm = key == WXK_TAB || key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
  const bool cancel = key == WXK_ESCAPE;
  if (!confirm && !cancel) {
    event.Skip();
    return;
  }
  // The key is swallowed; the rename ends once the editor's handler has
  // returned, because ending it destroys the editor.
  CallAfter([this, cancel] { EndRename(cancel); });
}

// True means that no rename is open any more; false means that the parent keeps the editor open or
// that an ending is already under way. An empty or unchanged name ends as a cancel, even when the
// user confirmed it.
bool CFolderTab::EndRename(bool cancel) {
  if (!m_editor) return true;
  // The parent may call back while it hears how the rename ends (end it
  // itself, change the tabs): the first ending goes on alone.
  if (m_ending) return false;
  m_ending = true;
  CEditW* editor = m_editor;
  const std::u16string text = editor->GetTextW();
  // The tab is looked up anew after each notification because the parent may have removed or
  // resized the tabs in its handler.
  auto renamed = [this]() -> Tab* {
    return m_selected >= 0 && m_selected < GetTabCount() ? &m_tabs[static_cast<size_t>(m_selected)] : nullptr;
  };
  if (!cancel && text.empty()) ShowMessage(MB_ICONWARNING, kMsgEmptyName, 0);
  if (cancel || text.empty() || text == m_oldText) {
    FolderTabNotify record;
    record.code = kFolderTabRenameCancelled;
    record.index = m_selected;
    record.data = GetSelectedData();
    record.text = m_oldText;
    Notify(record);
    if (Tab* tab = renamed()) {
      tab->text = m_oldText;
      tab->width = 0;
    }
  } else {
    FolderTabNotify record;
    record.code = kFolderTabRenameConfirm;
    record.index = m_selected;
    record.data = GetSelectedData();
    record.text = text;
    // The parent decides: kFolderTabKeepEditing leaves the editor open with the typed text, and
    // kFolderTabAcceptName stores the name. Any other answer leaves the tab's text as it stands at
    // that moment.
    const int32_t answer = Notify(record);
    if (answer == kFolderTabKeepEditing) {
      m_ending = false;
      if (m_editor == editor) editor->SetFocus();
      return false;
    }
    if (Tab* tab = renamed(); tab && answer == kFolderTabAcceptName) {
      tab->text = text;
      tab->width = 0;
    }
  }
  m_oldText.clear();
  m_oldText.shrink_to_fit();
  // The member is cleared and the handlers are unbound before the editor goes, so events sent
  // while it closes find no open rename.
  m_editor = nullptr;
  editor->Unbind(wxEVT_TEXT, &CFolderTab::OnEditorText, this);
  editor->Unbind(wxEVT_CHAR_HOOK, &CFolderTab::OnEditorChar, this);
  EndEditWThread(editor);
  m_buttonsForced = false;
  m_ending = false;
  InvalidateLayout();
  RefreshTabs();
  // Sent last, after a cancel as after a confirm, when the editor is gone and the flags are reset.
  // The parent can therefore change tabs or start another rename from its handler.
  FolderTabNotify ended;
  ended.code = kFolderTabRenameEnded;
  ended.index = m_selected;
  ended.data = GetSelectedData();
  Notify(ended);
  return true;
}

void CFolderTab::CancelRenameForChange() {
  // The owner changes the tabs under an open editor: the name typed so far
  // would land on another tab, so the rename gives way first.
  if (m_editor && !m_ending) EndRename(true);
}

// ---------------------------------------------------------------------------
// Creation

CFolderTab* CreateFolderTab(wxWindow* parent, long style, int x, int y, int width, int height, int id) {
  // The strip becomes a child of the parent, which destroys it; callers must not delete it.
  if (!parent) return nullptr;
  auto* tab = new CFolderTab(parent, id, wxPoint(x, y), wxSize(width, height), style);
  tab->Show();
  return tab;
}

CFolderTab* CreateFolderTabAtBottom(wxWindow* parent) {
  if (!parent) return nullptr;
  const wxSize client = parent->GetClientSize();
  // The strip is as high as a horizontal scroll bar, since it contains one. wx gives a negative
  // value for a metric it does not know, hence the fallback of 16.
  int height = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, parent);
  if (height <= 0) height = 16;
  return CreateFolderTab(parent, 0, 0, std::max(0, client.y - height), client.x, height, 0);
}

// Starts without a size, for a parent that places the strip itself; OnSize then lays out the split
// and the bar.
CFolderTab* CreateFolderTabChild(wxWindow* parent, int id) { return CreateFolderTab(parent, 0, 0, 0, 0, 0, id); }
