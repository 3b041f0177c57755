#pragma once
// "FolderTab": a strip of tabs in the style of a spreadsheet's sheet tabs,
// with a horizontal scroll bar beside it. The diagram view shows one tab per
// diagram page and scrolls the diagram with the bar.
//
// - The strip runs from the left edge to the split; the scroll bar from 5
//   pixels right of the split (the splitter the user drags) to the right
//   edge. The split is kept as a ratio of the width in 1/10000 (default
//   5000, kept between 1000 and 9000), so a resize keeps the proportion;
//   dragging the splitter stores the new ratio.
// - Tabs are as wide as their text in the bold font plus half the strip's
//   height. When they do not all fit left of the split, four navigation
//   buttons (first, previous, next, last) appear at the start; previous and
//   next repeat every 150 ms while held, and "next" stops once the last tab
//   is fully visible.
// - A click selects a tab, a double click renames it in place (an EditW
//   over the tab: Tab or Enter confirms, Escape cancels; an empty name is
//   refused with a warning). The right button offers the parent a context
//   menu.
// - The owner hears of everything through one event, EVT_FOLDERTAB_NOTIFY,
//   processed synchronously by the parent so that the control can read the
//   parent's answer back from the record. The scroll bar's own events go to
//   the parent as well.
// - Right to left (the window's layout direction, or the program's right to
//   left language), the strip is mirrored: tabs run from the right edge and
//   the scroll bar sits on the left.
//
// Made and used on the main thread only. There is no window class to
// register: the control is a C++ class.

#include <wx/event.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCairoDevice;
class CEditW;
class CFolderTab;
class wxMenu;
class wxScrollBar;

// The program's private message numbers, kept for the owners that name them.
inline constexpr int WM_ZQ_FOLDERTAB_NOTIFY = 0x1551;
inline constexpr int WM_ZQ_FOLDERTAB_GETSCROLLBAR = 0x1552;
inline constexpr int WM_ZQ_FOLDERTAB_SETSPLITRATIO = 0x1553;
inline constexpr int WM_ZQ_FOLDERTAB_GETSPLITRATIO = 0x1554;
inline constexpr int WM_ZQ_FOLDERTAB_REMOVEALL = 0x1556;
inline constexpr int WM_ZQ_FOLDERTAB_SETCOUNT = 0x1557;
inline constexpr int WM_ZQ_FOLDERTAB_INVALIDATE = 0x1558;
inline constexpr int WM_ZQ_FOLDERTAB_SETTAB = 0x1559;
inline constexpr int WM_ZQ_FOLDERTAB_REMOVE = 0x155A;
inline constexpr int WM_ZQ_FOLDERTAB_SELECT = 0x155B;
inline constexpr int WM_ZQ_FOLDERTAB_GETSEL = 0x155C;
inline constexpr int WM_ZQ_FOLDERTAB_GETSELDATA = 0x155D;
inline constexpr int WM_ZQ_FOLDERTAB_BEGINRENAME = 0x155E;
inline constexpr int WM_ZQ_FOLDERTAB_ENDRENAME = 0x155F;

// Notification codes (FolderTabNotify::code).
inline constexpr int32_t kFolderTabSelChanged = 2;       // the user selected another tab
inline constexpr int32_t kFolderTabPrePaint = 3;         // about to paint (index -1)
inline constexpr int32_t kFolderTabRightButton = 4;      // right button on a tab or past the last
inline constexpr int32_t kFolderTabMenuCommand = 5;      // a command chosen from that menu
inline constexpr int32_t kFolderTabRenameBegan = 7;      // editor: the rename editor
inline constexpr int32_t kFolderTabRenameConfirm = 8;    // text: the new name; answer below
inline constexpr int32_t kFolderTabRenameCancelled = 9;  // text: the old name, given back to the tab
inline constexpr int32_t kFolderTabRenameEnded = 10;     // the selected tab

// Answers to kFolderTabRenameConfirm: accept the name, or keep the editor
// open (the rename then does not end). Any other answer leaves the tab with
// the text typed last and ends the rename.
inline constexpr int32_t kFolderTabAcceptName = 0;
inline constexpr int32_t kFolderTabKeepEditing = 2;

// Hit-test zones (also the pressed zone while the mouse is captured).
inline constexpr uint32_t kFolderTabZoneNone = 0;
inline constexpr uint32_t kFolderTabZoneFirst = 1;
inline constexpr uint32_t kFolderTabZonePrevious = 2;
inline constexpr uint32_t kFolderTabZoneNext = 4;
inline constexpr uint32_t kFolderTabZoneLast = 8;
inline constexpr uint32_t kFolderTabZoneSplitter = 0x20;

inline constexpr int32_t kFolderTabDefaultRatio = 5000;
inline constexpr int32_t kFolderTabMinRatio = 1000;
inline constexpr int32_t kFolderTabMaxRatio = 9000;
inline constexpr int32_t kFolderTabSplitterWidth = 5;
inline constexpr int kFolderTabRepeatMs = 150;

// The record of one notification, made afresh (all zero) for each.
struct FolderTabNotify {
  CFolderTab* control = nullptr;
  int32_t id = 0;
  int32_t code = 0;
  int32_t index = -1;  // the tab (code 4: one past the last on the empty part)
  uint32_t data = 0;   // the tab's data
  std::u16string text;  // codes 8 and 9
  CEditW* editor = nullptr;  // code 7
  // Code 4: the parent may give a menu to show at the cursor (it stays the
  // parent's), and a menu the control deletes once the menu has closed
  // (often the one shown, or the menu bar it was taken from).
  wxMenu* menu = nullptr;
  wxMenu* menuToDestroy = nullptr;
  int32_t command = 0;  // code 5: the command chosen
  int32_t answer = 0;   // code 8: kFolderTabAcceptName or kFolderTabKeepEditing
};

// The one event of the control. The record lives in the control while the
// parent handles the event; a handler changes it through GetNotify().
class FolderTabEvent : public wxCommandEvent {
 public:
  FolderTabEvent(wxEventType type, int id, FolderTabNotify* record);
  FolderTabNotify& GetNotify() const { return *m_record; }
  int32_t GetCode() const { return m_record->code; }
  wxEvent* Clone() const override { return new FolderTabEvent(*this); }

 private:
  FolderTabNotify* m_record;
};
wxDECLARE_EVENT(EVT_FOLDERTAB_NOTIFY, FolderTabEvent);

class CFolderTab : public wxWindow {
 public:
  // style: wx window styles added to the control's own.
  CFolderTab(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
  ~CFolderTab() override;

  // 0x1552
  wxScrollBar* GetScrollBar() const { return m_scrollBar; }
  // 0x1553: 0 or less gives 5000, then kept between 1000 and 9000; lays the
  // control out again and returns the ratio kept.
  int32_t SetSplitRatio(int32_t ratio);
  // 0x1554
  int32_t GetSplitRatio() const { return m_ratio; }
  // 0x1556
  void RemoveAllTabs();
  // 0x1557: new tabs are empty, surplus tabs go from the end; a negative
  // count is 0.
  void SetTabCount(int32_t count);
  // 0x1558: measures the tabs again (after a font or text change made
  // behind the control's back) and repaints them.
  void InvalidateTabs();
  // 0x1559: text and data of an existing tab; the layout is redone only
  // when the text changed. False for an index out of range.
  bool SetTab(int32_t index, std::u16string_view text, uint32_t data);
  // 0x155A: removes the tab given by index, or by data when index is
  // negative or data is non-zero (data that no tab has falls back to the
  // index). Returns the new selection, -1 when there was no such tab.
  int32_t RemoveTab(int32_t index, uint32_t data = 0);
  // 0x155B: selects a tab chosen as RemoveTab chooses, without a
  // notification, and scrolls it into view; its index or -1.
  int32_t SelectTab(int32_t index, uint32_t data = 0);
  // 0x155C, 0x155D (0 when no tab is selected).
  int32_t GetSelectedTab() const { return m_selected; }
  uint32_t GetSelectedData() const;
  // 0x155E: renames the selected tab in place.
  void BeginRename();
  // 0x155F: ends an open rename (cancel: without taking the new name);
  // true when no rename is open afterwards. Changing the tabs under an
  // open rename (another selection, a removal, a new count) cancels it
  // first, so that the typed name never lands on another tab.
  bool EndRename(bool cancel);
  // 0x921: the mouse wheel offered by a neighbour (an EditW's
  // EVT_EDITW_WHEEL, the view): when not renaming and the screen point
  // lies over the strip before the split, scrolls the tabs by one (a delta
  // of 0 or less towards the end) and answers true.
  bool HandleWheel(int delta, wxPoint screenPoint);

  // What the control holds and shows, for owners and tests.
  int32_t GetTabCount() const { return static_cast<int32_t>(m_tabs.size()); }
  std::u16string GetTabText(int32_t index) const;  // empty out of range
  uint32_t GetTabData(int32_t index) const;        // 0 out of range
  int32_t GetFirstVisibleTab() const { return m_firstVisible; }
  bool HasNavigationButtons() const;
  // The split in pixels from the strip's start (the window's left edge,
  // or its right edge right to left).
  int32_t GetSplitPosition() const { return m_split; }
  bool IsRenaming() const { return m_editor != nullptr; }
  CEditW* GetRenameEditor() const { return m_editor; }
  // Where a tab, a navigation button or the splitter is, in client
  // coordinates as the window shows them (mirrored right to left); an
  // empty rectangle when it is not shown.
  wxRect GetTabRect(int32_t index) const;
  wxRect GetZoneRect(uint32_t zone) const;
  // The zone under a client point (kFolderTabZone*), and the tab under it
  // (-1: none).
  uint32_t HitTest(wxPoint point, int32_t* tab) const;
  // The strip runs right to left (mirrored).
  bool IsMirrored() const;
  // Renaming refused (the control ignores BeginRename and double clicks).
  void SetRenameDisabled(bool disabled);

  bool SetFont(const wxFont& font) override;
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
  // Lays the strip out again for the new direction.
  void SetLayoutDirection(wxLayoutDirection direction) override;

 private:
  struct Tab {
    std::u16string text;
    int32_t width = 0;  // 0: not measured
    uint32_t data = 0;
  };
  class Painter;

  void PlaceSplit(int32_t position);
  void Measure();
  int32_t ClientWidth() const;
  int32_t StripX(int32_t clientX) const;
  int32_t FindTab(int32_t index, uint32_t data) const;
  bool AllFitFrom(int32_t first) const;
  void DoNavigation(uint32_t zone);
  void ScrollIntoView(int32_t index);
  void InvalidateLayout();
  void RefreshTabs();
  void RefreshButtons();
  int32_t Notify(FolderTabNotify& record);
  bool CanEndOpenRename();
  void CancelRenameForChange();
  void UpdateEditorPlace();
  void SelectByUser(int32_t index);

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftDouble(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnScroll(wxScrollEvent& event);
  void OnEditorText(wxCommandEvent& event);
  void OnEditorChar(wxKeyEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);

  wxScrollBar* m_scrollBar = nullptr;
  CEditW* m_editor = nullptr;
  std::u16string m_oldText;
  uint32_t m_pressed = 0;  // a kFolderTabZone* while the mouse is captured
  bool m_pressedUnderMouse = false;
  bool m_buttonsForced = false;
  bool m_renameDisabled = false;
  bool m_layoutValid = false;
  std::vector<Tab> m_tabs;
  int32_t m_selected = 0;
  int32_t m_firstVisible = 0;
  wxFont m_font;
  mutable wxFont m_boldFont;
  int32_t m_height = 0;     // H
  int32_t m_tabStart = 0;   // where the tab area starts
  int32_t m_totalWidth = 0;
  int32_t m_split = 0;
  int32_t m_ratio = kFolderTabDefaultRatio;
  bool m_buttons = false;
  wxTimer m_repeat;
  std::unique_ptr<CCairoDevice> m_measure;  // measures texts outside painting
  bool m_splitCursor = false;
  bool m_ending = false;  // a rename is ending
};

// 0x155B by data alone.
int32_t FolderTabSelectByData(CFolderTab& folderTab, uint32_t data);

// A visible folder tab at the place given.
CFolderTab* CreateFolderTab(wxWindow* parent, long style, int x, int y, int width, int height, int id);
// A visible folder tab across the bottom of the parent's client area, as
// high as a horizontal scroll bar, identifier 0.
CFolderTab* CreateFolderTabAtBottom(wxWindow* parent);
// A visible folder tab with an empty rectangle, for the owner to place.
CFolderTab* CreateFolderTabChild(wxWindow* parent, int id);
