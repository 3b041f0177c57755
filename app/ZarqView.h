#pragma once
// The diagram view: one page (ZarqMap) of a document in its child frame. It
// maps the page's logical units to the window through one ViewTransform,
// scrolls, zooms and pans, draws the page through the model's page drawing
// and our Cairo device, keeps the view's selection, and hands every mouse
// and key event to the current mouse tool.
//
// The window is a pane of our own: the drawing surface (CViewCanvas) with a
// vertical scroll bar beside it and a horizontal one below, each a
// wxScrollBar child, so that the page tabs can later share the horizontal
// bar's row. Scroll positions and ranges are in logical units.
//
// The view holds view state only (zoom, offset, page, selection, display
// switches, tool state); the document data stays in the model, which the
// view reaches through the seams it implements: IDocumentView (its page and
// display switches), IUndoView (selection and page bounds after an edit or
// undo), IPageCommandHost (the box commands) and INavigationView (Back and
// Forward). The model's update hints reach it through the document's
// IDocumentHost with their own numbers: 1 a logical rectangle to repaint,
// 2 objects to drop from the selection, 3 clear the selection, 4 the page
// bounds changed, 5 centre on a logical point.

#include <wx/docview.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/ViewTransform.h"
#include "controls/HoverTracker.h"
#include "document/Global.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/ObjectStore.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/NavigationHistory.h"
#include "platform/WinTypes.h"

class CChildFrame;
class CDrawContext;
class CDrawObject;
class CFolderTab;
class CViewPages;
class FolderTabEvent;
class CZarqDocument;
class CZarqView;
class UndoHistory;

// The view's commands (the program's numbers).
enum : int {
  kCmdGridLines = 1019,
  kCmdDataTips = 1020,
  kCmdPreviousZoom = 1040,
  kCmdSetZoom = 1045,
  kCmdReadOnlyProtect = 1082,
  kCmdZoomIn = 1925,
  kCmdZoomOut = 1926,
  kCmdZoomToFit = 1927,  // the whole page in view, at most 100%
  // Display symbols, formats and bookmarks (ViewDisplayCommands.cpp).
  kCmdProperties = 1038,
  kCmdRenamePage = 4027,
  kCmdKinshipDiagram = 4119,
  kCmdSingleDiagonal = 4120,
  kCmdDiamondUnknown = 4121,
  kCmdAdoptedBrackets = 4122,
  kCmdMedicalPedigree = 4123,
  kCmdBookmarkPrevious = 4200,
  kCmdBookmarkGoFirst = 4201,  // to 4209: go to bookmark 1-9
  kCmdBookmarkSetFirst = 4211,  // to 4219: set bookmark 1-9
  kCmdBookmarkAskName = 4220,
  kCmdDisplayPictures = 4898,
  kCmdDisplayDates = 4899,
  kCmdDisplayModeFirst = 4900,  // to 4909
  kCmdDisplayFormatFirst = 5000,  // to 6000: 5000 + the property shown
  kCmdDisplayFormatLast = 6000,
};

// Display-flag bits of the view (the third option word of its drawing).
enum : uint32_t {
  kDisplayGridLines = 0x10000,
  kDisplayDataTipsOff = 0x20000,
  kDisplayReadOnly = 0x200000,
  kDisplayDates = 0x400000,
  kDisplayNamelessBookmarks = 0x100000,
  kDisplayPictures = 0x800000,
  kDisplayKinship = 0x2000000,
  kDisplaySingleDiagonal = 0x10000000,
  kDisplayDiamondUnknown = 0x20000000,
  kDisplayAdoptedBrackets = 0x40000000,
  // All four symbols of a medical pedigree.
  kDisplayMedicalPedigree = 0xF0000000,
  kDisplayMarkers = 0x80000000,
};

// View-flag bits.
enum : uint32_t {
  kViewStateUpdated = 0x10000,
  kViewStateActive = 0x40000,
  kViewStatePanning = 0x100000,
  kViewStatePanCaptured = 0x200000,
  kViewStateScrolled = 0x400000,
  kViewStateNoAutoScroll = 0x800000,
  kViewStatePageTabBar = 0x1000000,
  kViewStatePageLayout = 0x2000000,
};

// The window ids of the panes of a child frame: pane (row, column) is
// kFirstPaneId + 16 x row + column; the horizontal bars of column c (the
// page tab strip and its bar) kFirstHScrollId + c, the vertical bars of row
// r kFirstVScrollId + r (the program's numbers; see WxCommandId).
inline constexpr int kFirstPaneId = 0xE900;
inline constexpr int kFirstHScrollId = 0xEA00;
inline constexpr int kFirstVScrollId = 0xEA10;

// The general message of a refused edit on a protected document.
inline constexpr uint32_t kMsgReadOnly = 68;
// The text drawn on an empty document.
inline constexpr uint32_t kMsgEmptyDocument = 1;
// The program's cursor that shows panning (its image is ours).
inline constexpr int32_t kCursorPan = 322;
// The pan threshold: the pointer must leave this square (pixels) first.
inline constexpr int32_t kPanThreshold = 5;

// The drawing surface of a view: paints, and passes every input event and
// the hover tracker's messages to its view.
class CViewCanvas : public wxWindow, public IHoverTarget {
 public:
  CViewCanvas(wxWindow* parent, CZarqView& view);
  ~CViewCanvas() override;
  CZarqView& View() { return *m_view; }
  // The view goes before the canvas: the events the canvas still receives
  // while it is taken down reach nobody.
  void DetachView() { m_view = nullptr; }

  void OnHoverLeave(intptr_t wParam, intptr_t lParam) override;
  void OnHoverShowTip(intptr_t wParam, intptr_t lParam) override;
  void OnHoverHideTip(intptr_t wParam, intptr_t lParam) override;

 private:
  CZarqView* m_view;
};

class CZarqView : public wxView,
                  public IDocumentView,
                  public IUndoView,
                  public IPageCommandHost,
                  public INavigationView {
 public:
  CZarqView();
  ~CZarqView() override;

  // The view of the active child frame, or null.
  static CZarqView* GetActive();
  // A new run of the editor: the first document opened from now on is the
  // one that may make way for the next (when nobody touched it).
  static void StartRun();

  // --- accessors for the rest of the program
  CZarqDocument* GetZarqDocument() const;
  CGlobal& GetData() const;
  UndoHistory& GetUndoHistory() const;
  CZarqMap* GetCurrentZarqMap() const;
  int32_t GetPageIndex() const { return m_page; }
  // True (after message 68, information icon) when the view or the
  // document is read-only protected.
  bool IsReadOnlyRefused() override;
  // The same, with message 68 in the status bar only.
  bool IsReadOnlyRefusedQuietly();
  bool IsReadOnly() const;
  // Converts, grows by one pixel on each side, invalidates without erasing.
  void InvalidateLogicalRect(const RECT& rect);
  void InvalidateObjectsRect(const PtrArray& objects);
  void InvalidateAll();
  POINT GetCursorLogicalPos() const;
  POINT GetClientCenter() const;  // device
  // The client centre in logical units, snapped to the grid: where new
  // objects go.
  POINT GetCenterLogicalPos() const;
  void SetStatusText(const std::u16string& text);

  // --- coordinates
  const ViewTransform& Transform() const { return m_transform; }
  POINT DeviceToLogical(POINT p) const { return m_transform.DeviceToLogical(p); }
  POINT LogicalToDevice(POINT p) const { return m_transform.LogicalToDevice(p); }
  wxSize GetClientSizeDevice() const;
  // The client rectangle in logical units.
  RECT GetClientLogicalRect() const;
  const RECT& GetScrollExtent() const { return m_extent; }

  // --- zoom and scrolling
  // z clamped to 5..1000; a point inside the client keeps its logical point
  // under it, otherwise the client centre stays.
  void SetZoom(int32_t zoom, const POINT* devicePoint = nullptr);
  int32_t GetZoom() const { return m_transform.Zoom(); }
  void ZoomBy(int32_t step, const POINT* devicePoint = nullptr);
  // Zooms so the logical rectangle fits (at most maximum), centred on it.
  void ZoomToRect(const RECT& rect, int32_t maximum);
  bool CanRestorePreviousZoom() const { return m_hasSavedZoom; }
  void RestorePreviousZoom();
  // Scrolls by logical units (clamped to the extent), by the half-client
  // rule; returns true when anything moved.
  bool ScrollBy(int32_t dx, int32_t dy);
  void CenterOn(POINT logical);
  // The last scroll moved the window's bits (false: a full repaint).
  bool LastScrollMovedBits() const { return m_lastScrollMovedBits; }
  void RecomputeExtent();
  // Keyboard scrolling (the base tool's keys).
  void ScrollLines(int32_t dx, int32_t dy);
  void ScrollPages(int32_t dx, int32_t dy);

  // --- selection
  const PtrArray& GetSelection() const { return m_selection; }
  void SelectObject(CDrawObject* object, bool add);
  void SelectObjects(const PtrArray& objects, bool reveal);
  void ClearSelection() override;
  void ShowSelectionStatus();
  void ScrollToSelection();
  CDrawObject* HitTest(POINT logical) const;

  // --- display switches
  uint32_t GetDisplayFlags() const { return m_displayFlags; }
  void SetDisplayFlags(uint32_t flags);
  uint32_t GetViewState() const { return m_viewFlags; }
  // The property shown above the individuals (5000-6000 less 5000) and the
  // display-mode index (4900-4909 less 4900).
  uint32_t GetDisplayFormat() const { return m_displayFormat; }
  uint32_t GetDisplayMode() const { return m_displayMode; }
  void SetDisplayFormat(uint32_t format);
  void SetDisplayMode(uint32_t mode);
  // The display switches, format and mode go to the document (its data
  // object and the view state it saves), so that a save keeps them.
  void StoreDisplayStateInDocument();
  // The zoom and the point in the middle go to the current page, as a
  // switch of pages keeps them and a save writes them.
  void SaveViewStateToZarqMap();
  // The display switches, format and mode the document carries (a file
  // that named them), taken by a new view and again when the document's
  // data object was replaced (a file read after the view was made).
  void TakeDisplayStateFromDocument();

  // --- links and bookmarks
  // Selects the object (on its page, switching to it) and scrolls it into
  // view.
  void SelectAndReveal(CDrawObject* object);
  // A link's location with "?id=<ID>" (either case) selects and reveals
  // that object; otherwise the target names a bookmark, an object's ID or
  // name. False when nothing was found.
  bool NavigateHyperlink(const std::u16string& location, const std::u16string& target);
  // Bookmark 1-9 set at the selection (one undo step), gone to; key 0
  // goes back to the place before the last jump.
  bool SetBookmark(int32_t key);
  bool GoToBookmark(int32_t key);
  bool HasPreviousLocation() const { return m_hasPreviousLocation; }
  // The page tab of the current page in rename (the page is renamed as one
  // undo step when the new name is confirmed).
  void BeginRenamePage();
  // The properties of the selection, else of the document.
  void ShowSelectionProperties();

  // --- input (the canvas and the tests call these)
  void HandleMouse(wxMouseEvent& event);
  void HandleWheel(wxMouseEvent& event);
  void HandleKeyDown(wxKeyEvent& event);
  void HandleKeyUp(wxKeyEvent& event);
  void HandleChar(wxKeyEvent& event);
  void HandleFocus(bool gained);
  void HandleCaptureLost();
  void HandlePaint();
  // The first content of a document marked as new, once, after its first
  // drawing: one undo step, the view fitted to it, the document unchanged.
  void AddFirstContent();
  void HandleSize();
  void HandleScrollEvent(wxScrollEvent& event, bool horizontal);
  // The hover messages: the mouse left, the tip of the object under the
  // pointer (when the tool allows tips and they are on), the tip's time is
  // over.
  void HandleHoverLeave();
  void HandleHoverShowTip();
  void HandleHoverHideTip();
  // The tip text of the object under a client point (empty: none).
  std::u16string TipTextAt(POINT devicePoint) const;
  bool IsPanning() const { return (m_viewFlags & kViewStatePanning) != 0; }
  bool IsPanCaptured() const { return (m_viewFlags & kViewStatePanCaptured) != 0; }
  // Mouse capture for the tools: only while a button is held.
  void CaptureMouse();
  void ReleaseMouse();
  bool HasCapture() const;
  void SetToolCursor(const wxCursor& cursor);

  // The zoom of the whole page; the zoom dialog; read-only protection on
  // or off (off clears the document's protection too).
  void ZoomToFit();
  void OpenZoomDialog();
  void ToggleReadOnlyProtect();
  // A display switch (a group of them turns on whole unless all are on),
  // kept in the document's display state.
  void ToggleDisplayFlags(uint32_t bits);

  // Draws the rectangle of the client (device pixels) through the device,
  // as a paint does (through the off-screen buffer unless `direct`): the
  // tests and the benchmark draw into images with it.
  void DrawInto(IDrawDevice& device, const RECT& deviceRect, bool direct = false);
  // A view without a window (a benchmark, a picture of the view) takes its
  // client size from here.
  void SetDetachedClientSize(int32_t width, int32_t height) { m_detachedSize = wxSize(width, height); }

  // --- panes of a split frame
  // Builds the view's window in a pane of the frame (a view made for a
  // split, `like` the pane it was split from); the frame places it.
  bool CreatePane(CChildFrame& frame, wxWindow* parent, const CZarqView* like);
  // The pane's place: its ids, and whether it shows its column's page tabs
  // (the lowest pane of a column) or a plain horizontal bar.
  void SetPanePlace(int row, int column, bool showsTabs);
  // Before a pane view is deleted: its state is kept, nothing points to
  // it, and its window is left to the frame to destroy.
  void DetachPane();
  wxWindow* PaneWindow() const { return m_pane; }

  // --- wxView
  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC* dc) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnClose(bool deleteWindow) override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  // The model's hint with its rectangle or objects.
  void OnModelHint(int32_t hint, const RECT* rect, const PtrArray* objects);
  // A context measuring as this view draws (its display format, mode and
  // flags), for objects that lay themselves out outside a paint.
  void InitLayoutContext(CDrawContext& dc);
  void OnInitialUpdate();

  // --- pages
  // Shows another page: the view state of the current one is kept in its
  // ZarqMap, the new one's is restored (a zoom of 0 or less is 100 %).
  void SwitchToPage(int32_t page);
  // The page tabs again from the document's pages, the current selected.
  void FillPageTabs();
  // The page tab strip beside the horizontal scroll bar (whose bar is the
  // view's), null without a window.
  CFolderTab* PageTabs() const { return m_pageTabs; }
  // A notification of a page tab strip of the view's frame.
  void HandleTabNotify(FolderTabEvent& event);
  // The page operations: history, tab menu and page commands.
  CViewPages& ViewPages() { return *m_viewPages; }

  // --- printing and the page layout (app/ViewPrinting.cpp)
  RECT GetPrintPageBounds() { return PageBounds(); }
  // The page's objects for paper: no grid, no marks of the screen.
  void DrawPageForOutput(IDrawDevice& device);
  bool IsPageLayoutShown() const { return (m_viewFlags & kViewStatePageLayout) != 0; }
  void ShowPageLayout(bool on);
  void PrintPage(bool preview);
  void ShowPrintSetup();
  void ShowPageSetup();

  CViewCanvas* Canvas() const { return m_canvas; }
  wxScrollBar* HorizontalBar() const { return m_hbar; }
  wxScrollBar* VerticalBar() const { return m_vbar; }

  // --- IDocumentView
  int32_t GetCurrentPage() override { return m_page; }
  uint32_t GetViewFlags() override { return m_displayFlags; }
  int32_t GetDisplayTag() override { return static_cast<int32_t>(m_displayFormat); }
  int32_t GetDisplayLines() override { return static_cast<int32_t>(m_displayMode); }
  IUndoView* GetUndoView() override { return this; }
  // --- IUndoView
  void ExtendPageBounds(const PtrArray& objects) override;
  void SelectAndShow(const PtrArray& objects) override;
  void ObjectsRemoved(const PtrArray& objects) override;
  void RestoreCursor() override;
  // --- IPageCommandHost
  void SelectObject(CDrawObject* object) override { SelectObject(object, false); }
  void BeginTransaction(uint32_t descriptionId) override;
  void EndTransaction() override;
  IDrawDevice* MeasuringDevice() override;
  // --- INavigationView
  std::u16string GetDocumentName() override;
  int32_t GetPageValue() override { return m_page; }
  int32_t GetScrollX() override { return GetClientCenterLogical().x; }
  int32_t GetScrollY() override { return GetClientCenterLogical().y; }
  void RestoreViewState(int32_t pageValue, int32_t scrollX, int32_t scrollY) override;

  // Program-wide modifier state kept by the views and read by the tools.
  static bool s_shift, s_ctrl, s_alt, s_middle;
  // Program-wide: the cursor position at the last mouse move (client
  // pixels of the view that saw it).
  static POINT s_cursor;

 private:
  void BuildPane(wxWindow& frame, wxWindow* parent);
  void DrawPageLayout(CDrawContext& dc);
  void RememberLocation();
  void UpdateScrollBars();
  POINT GetClientCenterLogical() const;
  void SaveZoomForReturn();
  void ApplyScroll(int64_t dxDevice, int64_t dyDevice, int32_t dxLogical, int32_t dyLogical);
  void BeginPanning();
  void EndPanning();
  void UpdateModifiers(bool shift, bool ctrl, bool alt);
  void RestoreViewStateFromZarqMap();
  void TakePageFromDocument();
  void DrawGrid(CDrawContext& dc);
  void DrawEmptyDocumentText(CDrawContext& dc);
  RECT PageBounds();

  wxWindow* m_pane = nullptr;
  CViewCanvas* m_canvas = nullptr;
  CFolderTab* m_pageTabs = nullptr;
  wxScrollBar* m_hbar = nullptr;
  wxScrollBar* m_vbar = nullptr;
  wxScrollBar* m_plainHBar = nullptr;

  ViewTransform m_transform;
  int32_t m_page = 0;
  PtrArray m_selection;
  uint32_t m_displayFormat = 121;
  uint32_t m_displayMode = 0;
  uint32_t m_displayFlags = 0x1010000;
  uint32_t m_viewFlags = 0;
  RECT m_extent{};
  bool m_extentKnown = false;
  bool m_firstDrawDone = false;
  bool m_hasSavedZoom = false;
  int32_t m_savedZoom = 100;
  POINT m_savedCentre{};
  bool m_lastScrollMovedBits = false;
  // Set while SelectObjects selects many objects: the view is repainted and
  // the status written once at the end, not once per object.
  bool m_selectingMany = false;
  // Panning.
  POINT m_panStart{};
  // The first-click rule: the mouse has moved over the view since it was
  // activated; a swallowed press holds back moves until its release.
  bool m_mouseSeen = false;
  int m_swallowedButton = 0;
  POINT m_lastMove{-1000000, -1000000};
  wxSize m_detachedSize{0, 0};
  std::unique_ptr<CViewPages> m_viewPages;
  // The data object the display state was last taken from.
  const CGlobal* m_displayStateSource = nullptr;
  // The place before the last bookmark jump.
  bool m_hasPreviousLocation = false;
  int32_t m_previousPage = 0;
  int32_t m_previousZoom = 100;
  POINT m_previousCentre{};
  // The client's size at the last resize, whose centre a new size keeps.
  wxSize m_lastClientSize{0, 0};

  wxDECLARE_DYNAMIC_CLASS(CZarqView);
};

// The window-level switch of a displayed cursor (the program's cursor ids
// as wx cursors).
const wxCursor& GetProgramCursor(int32_t cursorId);
// The desktop cursor shown for a program cursor id (the arrow for an unknown id).
wxStockCursor GetProgramCursorImage(int32_t cursorId);
// The Display menu's items of the view: the symbols, the property shown
// above the individuals (a submenu from the individuals' property menu,
// "<Nothing>" first) and the display lines.
void AppendDisplayMenuItems(wxMenu& menu);
// The Edit menu's bookmark and properties items.
void AppendEditMenuItems(wxMenu& menu);
// Installs the view's seams for the model and the foundation: the cursors,
// the screen device, the icon strips, the snap toggle.
void InstallViewServices();
