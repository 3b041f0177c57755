#include "app/ZarqView.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "app/AppShell.h"
#include "app/CommandRegistry.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/MouseTool.h"
#include "app/MouseTools.h"
#include "app/PageTabs.h"
#include "app/ZoomDialog.h"
#include "app/StartUpTiming.h"
#include "controls/DataTip.h"
#include "controls/WindowUtils.h"
#include "controls/FolderTab.h"
#include "controls/WindowHandle.h"
#include "document/drawn/BitmapStrip.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "objects/families/FamilyBuilder.h"
#include "foundation/text/Unicode.h"
#include "platform/CairoCanvas.h"

wxIMPLEMENT_DYNAMIC_CLASS(CZarqView, wxView);

bool CZarqView::s_shift = false;
bool CZarqView::s_ctrl = false;
bool CZarqView::s_alt = false;
bool CZarqView::s_middle = false;
POINT CZarqView::s_cursor{};

namespace {

CZarqView* g_activeView = nullptr;
// The first view initialised in this run, until a second document's view
// has been initialised (or it went away).
CZarqView* g_firstView = nullptr;
bool g_firstDocumentChecked = false;
// The share of the tab strip beside the horizontal scroll bar, kept from
// the last view closed for the next one opened.
int32_t g_tabAreaRatio = kFolderTabDefaultRatio;

// The grid lines' spacing: every tenth grid step.
constexpr int32_t kGridLineSpacing = 10 * kGridStep;
constexpr COLORREF kGridLineColour = 0xE6E6E6;
constexpr int32_t kSelectionMargin = 40;

// A document nobody has worked on: new, never saved, unchanged, empty.
bool IsUntouched(CZarqDocument& doc) {
  return doc.Model().GetPath().empty() && !doc.IsModified() && doc.Global().DrawnObjects().GetCount() == 0 &&
         !doc.Global().History().CanUndo();
}

}  // namespace

// ---------------------------------------------------------------------------
// The canvas

CViewCanvas::CViewCanvas(wxWindow* parent, CZarqView& view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      m_view(&view) {
  // Everything is painted by the view; nothing is erased first (no flicker).
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    if (m_view) {
      m_view->HandlePaint();
      NoteStartUpPaint(true);
      return;
    }
    wxPaintDC done(this);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    if (m_view) m_view->HandleSize();
    event.Skip();
  });
  auto mouse = [this](wxMouseEvent& event) {
    if (m_view) m_view->HandleMouse(event);
  };
  Bind(wxEVT_LEFT_DOWN, mouse);
  Bind(wxEVT_LEFT_UP, mouse);
  Bind(wxEVT_LEFT_DCLICK, mouse);
  Bind(wxEVT_RIGHT_DOWN, mouse);
  Bind(wxEVT_RIGHT_UP, mouse);
  Bind(wxEVT_RIGHT_DCLICK, mouse);
  Bind(wxEVT_MIDDLE_DOWN, mouse);
  Bind(wxEVT_MIDDLE_UP, mouse);
  Bind(wxEVT_MOTION, mouse);
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    if (m_view) m_view->HandleWheel(event);
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (m_view) m_view->HandleKeyDown(event);
  });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
    if (m_view) m_view->HandleKeyUp(event);
  });
  Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
    if (m_view) m_view->HandleChar(event);
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    if (m_view) m_view->HandleFocus(true);
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    if (m_view) m_view->HandleFocus(false);
    event.Skip();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    if (m_view) m_view->HandleCaptureLost();
  });
  // A new screen depth: the off-screen image is made again for it.
  Bind(wxEVT_DISPLAY_CHANGED, [](wxDisplayChangedEvent& event) {
    ThreadOffscreenDC().OnDisplayChange(wxDisplayDepth());
    event.Skip();
  });
}

CViewCanvas::~CViewCanvas() {
  // The tracker must not send to a canvas that is gone.
  GetHoverTracker().Forget(ToHandle(this));
}

void CViewCanvas::OnHoverLeave(intptr_t, intptr_t) {
    if (m_view) m_view->HandleHoverLeave();
  }
void CViewCanvas::OnHoverShowTip(intptr_t, intptr_t) {
    if (m_view) m_view->HandleHoverShowTip();
  }
void CViewCanvas::OnHoverHideTip(intptr_t, intptr_t) {
    if (m_view) m_view->HandleHoverHideTip();
  }

// ---------------------------------------------------------------------------
// Creation and lifetime

CZarqView::CZarqView() : m_viewPages(std::make_unique<CViewPages>(*this)) {}

CZarqView::~CZarqView() {
  if (g_activeView == this) g_activeView = nullptr;
  if (g_firstView == this) g_firstView = nullptr;
}

CZarqView* CZarqView::GetActive() { return g_activeView; }

void CZarqView::StartRun() {
  g_firstView = nullptr;
  g_firstDocumentChecked = false;
}

bool CZarqView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp->GetTopWindow());
  if (!parent) parent = CMainFrame::Get();
  if (!parent) return false;
  auto* frame = new CChildFrame(doc, this, parent);
  BuildPane(*frame, frame->PaneParent(0));
  frame->AttachFirstPane(*this);
  OnInitialUpdate();
  FillPageTabs();
  frame->Show(true);
  frame->Activate();
  frame->Layout();
  if (CZarqDocument* zarq = GetZarqDocument()) zarq->RefreshTitles();
  return true;
}

void CZarqView::BuildPane(wxWindow& frame, wxWindow* parent) {
  m_pane = new wxWindow(parent, wxID_ANY);
  m_canvas = new CViewCanvas(m_pane, *this);
  m_vbar = new wxScrollBar(m_pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  m_vbar->Hide();
  // The page tabs share the horizontal bar's row: the strip's own bar is
  // the view's horizontal scroll bar. A pane above another one in its
  // column shows a plain bar there instead: the column's tabs are below.
  m_pageTabs = CreateFolderTabChild(m_pane, wxID_ANY);
  m_pageTabs->SetRenameDisabled(true);
  m_pageTabs->SetSplitRatio(g_tabAreaRatio);
  const int barHeight = std::max(17, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_pane));
  m_pageTabs->SetMinSize(wxSize(-1, barHeight));
  m_pageTabs->SetCursor(wxCursor(wxCURSOR_ARROW));
  m_plainHBar = new wxScrollBar(m_pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  m_plainHBar->SetMinSize(wxSize(LeastScrollBarSize(*m_plainHBar).x, barHeight));
  m_plainHBar->Hide();
  m_hbar = m_pageTabs->GetScrollBar();
  m_pane->Bind(EVT_FOLDERTAB_NOTIFY, [this](FolderTabEvent& event) { HandleTabNotify(event); });
  // The bars always show the arrow, whatever the tool shows over the page.
  m_vbar->SetCursor(wxCursor(wxCURSOR_ARROW));
  m_hbar->SetCursor(wxCursor(wxCURSOR_ARROW));
  m_plainHBar->SetCursor(wxCursor(wxCURSOR_ARROW));
  auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
  grid->AddGrowableCol(0);
  grid->AddGrowableRow(0);
  grid->Add(m_canvas, 1, wxEXPAND);
  grid->Add(m_vbar, 0, wxEXPAND);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(m_pageTabs, 1, wxEXPAND);
  bottom->Add(m_plainHBar, 1, wxEXPAND);
  grid->Add(bottom, 0, wxEXPAND);
  grid->AddSpacer(0);
  m_pane->SetSizer(grid);
  auto horizontal = [this](wxScrollEvent& e) { HandleScrollEvent(e, true); };
  auto vertical = [this](wxScrollEvent& e) { HandleScrollEvent(e, false); };
  for (auto [bar, handler] : {std::pair<wxScrollBar*, std::function<void(wxScrollEvent&)>>{m_hbar, horizontal},
                              {m_plainHBar, horizontal},
                              {m_vbar, vertical}}) {
    bar->Bind(wxEVT_SCROLL_THUMBTRACK, handler);
    bar->Bind(wxEVT_SCROLL_THUMBRELEASE, handler);
    bar->Bind(wxEVT_SCROLL_LINEUP, handler);
    bar->Bind(wxEVT_SCROLL_LINEDOWN, handler);
    bar->Bind(wxEVT_SCROLL_PAGEUP, handler);
    bar->Bind(wxEVT_SCROLL_PAGEDOWN, handler);
    bar->Bind(wxEVT_SCROLL_TOP, handler);
    bar->Bind(wxEVT_SCROLL_BOTTOM, handler);
  }
  SetFrame(&frame);
  m_viewPages->Attach(m_pageTabs, dynamic_cast<wxFrame*>(&frame));
}

bool CZarqView::CreatePane(CChildFrame& frame, wxWindow* parent, const CZarqView* like) {
  BuildPane(frame, parent);
  OnInitialUpdate();
  if (like) {
    // A new pane starts as the pane it was split from: its page, its zoom,
    // the same logical point at its top left corner.
    if (GetData().Pages().GetPageOrNull(like->m_page)) m_page = like->m_page;
    m_transform = like->m_transform;
    m_lastClientSize = like->GetClientSizeDevice();
    m_displayFlags = like->m_displayFlags;
    RecomputeExtent();
  }
  FillPageTabs();
  return true;
}

void CZarqView::SetPanePlace(int row, int column, bool showsTabs) {
  if (!m_pane) return;
  m_pane->SetId(WxCommandId(kFirstPaneId + row * 16 + column));
  m_vbar->SetId(WxCommandId(kFirstVScrollId + row));
  // The strip and its bar take the column's horizontal bar id, so that the
  // first column's bar is found by the first id again after a column went.
  m_pageTabs->SetId(WxCommandId(kFirstHScrollId + column));
  m_pageTabs->GetScrollBar()->SetId(WxCommandId(kFirstHScrollId + column));
  m_plainHBar->SetId(WxCommandId(kFirstHScrollId + column));
  m_pageTabs->Show(showsTabs);
  m_plainHBar->Show(!showsTabs);
  m_hbar = showsTabs ? m_pageTabs->GetScrollBar() : m_plainHBar;
  m_pane->Layout();
  UpdateScrollBars();
}

void CZarqView::DetachPane() {
  SaveViewStateToZarqMap();
  if (m_canvas && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
  if (m_canvas) m_canvas->DetachView();
  if (auto* doc = GetZarqDocument(); doc && doc->Global().GetActiveView() == this) doc->Global().SetActiveView(nullptr);
  if (g_activeView == this) g_activeView = nullptr;
  if (g_firstView == this) g_firstView = nullptr;
  if (m_pageTabs && m_pageTabs->IsShown()) g_tabAreaRatio = m_pageTabs->GetSplitRatio();
  m_pageTabs = nullptr;
  m_canvas = nullptr;
  m_hbar = m_vbar = m_plainHBar = nullptr;
  m_pane = nullptr;
  SetFrame(nullptr);
}

void CZarqView::OnInitialUpdate() {
  if (m_viewFlags & kViewStateUpdated) return;
  m_viewFlags |= kViewStateUpdated;
  CZarqDocument* doc = GetZarqDocument();
  if (!doc) return;
  // The first document of a run that nobody touched makes way for the
  // next document opened, once per run; it is looked at again when it is
  // closed, so a document changed meanwhile stays.
  if (!g_firstDocumentChecked) {
    if (!g_firstView) {
      g_firstView = this;
    } else if (g_firstView->GetDocument() != doc) {
      g_firstDocumentChecked = true;
      auto* first = g_firstView->GetZarqDocument();
      g_firstView = nullptr;
      if (first && IsUntouched(*first)) {
        wxDocManager* manager = first->GetDocumentManager();
        if (manager) {
          wxWeakRef<wxDocument> weak(first);
          wxTheApp->CallAfter([weak, manager] {
            auto* still = dynamic_cast<CZarqDocument*>(weak.get());
            if (still && IsUntouched(*still)) manager->CloseDocument(still, true);
          });
        }
      }
    }
  }
  CGlobal& data = doc->Global();
  // The display switches the document carries, else the defaults.
  uint32_t flags = data.GetViewFlags();
  if (!(flags & kViewExplicit)) flags = kViewFlagsAtBirth;
  flags &= ~(kViewPageMask | kViewExplicit | kViewTagNamePending);
  if (GetAppFlags() & kAppFlagGridOffByDefault) flags &= ~kDisplayGridLines;
  if (GetAppFlags() & kAppFlagDiagramDates) flags |= kDisplayDates;
  m_displayFlags = flags;
  TakeDisplayStateFromDocument();
  TakePageFromDocument();
}

void CZarqView::TakePageFromDocument() {
  // The page: the one the file names, else the first; shown as it was
  // left.
  CGlobal& data = GetData();
  CZarqMapList& pages = data.Pages();
  const int32_t named = static_cast<int32_t>(data.GetViewFlags() & kViewPageMask);
  m_page = pages.GetPageOrNull(named) ? named : pages.GetIndexAt(0);
  if (m_page < 0) m_page = 0;
  RestoreViewStateFromZarqMap();
}

bool CZarqView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  ForgetViewInTools(*this);
  SaveViewStateToZarqMap();
  if (m_canvas && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
  if (auto* doc = GetZarqDocument(); doc && doc->Global().GetActiveView() == this) doc->Global().SetActiveView(nullptr);
  Activate(false);
  if (g_activeView == this) g_activeView = nullptr;
  if (g_firstView == this) g_firstView = nullptr;
  if (m_pageTabs && m_pageTabs->IsShown()) g_tabAreaRatio = m_pageTabs->GetSplitRatio();
  // Only the frame's own view takes the frame with it; the other panes'
  // windows go with the frame.
  if (deleteWindow && GetFrame() && GetDocChildFrame()) {
    GetFrame()->Destroy();
    SetFrame(nullptr);
  }
  // The frames left are numbered again.
  if (CZarqDocument* zarq = GetZarqDocument()) zarq->RefreshTitles();
  m_pageTabs = nullptr;
  m_canvas = nullptr;
  m_hbar = m_vbar = m_plainHBar = nullptr;
  m_pane = nullptr;
  if (CMainFrame* main = CMainFrame::Get())
    main->CallAfter([main] {
      main->UpdateBackground();
      main->UpdateFrameTitle();
    });
  return true;
}

void CZarqView::OnActivateView(bool activate, wxView*, wxView*) {
  auto* doc = GetZarqDocument();
  if (!doc) return;
  if (activate) {
    // Ids typed or pasted resolve in the document in front.
    SetActiveDocumentLookup(&doc->Global());
    doc->Global().SetActiveView(this);
    g_activeView = this;
    m_viewFlags |= kViewStateActive;
    // The first click into a view just activated only activates it.
    m_mouseSeen = false;
    ShowSelectionStatus();
    HideDataTip();
  } else {
    m_viewFlags &= ~kViewStateActive;
  }
}

void CZarqView::OnDraw(wxDC*) {}

void CZarqView::OnUpdate(wxView*, wxObject*) {
  if (!m_canvas) return;
  // A file read after the view was made: its display state, its page and
  // that page's zoom and place.
  if (GetZarqDocument() && &GetData() != m_displayStateSource) {
    TakeDisplayStateFromDocument();
    m_selection.RemoveAll();
    TakePageFromDocument();
  }
  RecomputeExtent();
  InvalidateAll();
  FillPageTabs();
  if (wxWindow* frame = GetFrame(); frame && GetZarqDocument())
    frame->SetLabel(wxString::FromUTF8(GetZarqDocument()->FrameTitleText(this).c_str()));
}

void CZarqView::OnModelHint(int32_t hint, const RECT* rect, const PtrArray* objects) {
  if (!m_canvas) return;
  switch (hint) {
    case kHintInvalidateRect:
      if (rect) InvalidateLogicalRect(*rect);
      else InvalidateAll();
      return;
    case kHintDeselect:
      if (objects) ObjectsRemoved(*objects);
      return;
    case kHintClearSelection:
      m_selection.RemoveAll();
      ShowSelectionStatus();
      InvalidateAll();
      return;
    case kHintPageBounds:
      RecomputeExtent();
      m_hasSavedZoom = false;
      InvalidateAll();
      return;
    case kHintCentre:
      if (rect) CenterOn(POINT{rect->left, rect->top});
      return;
    default:
      OnUpdate(nullptr, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Accessors

CZarqDocument* CZarqView::GetZarqDocument() const { return dynamic_cast<CZarqDocument*>(GetDocument()); }
CGlobal& CZarqView::GetData() const { return GetZarqDocument()->Global(); }
UndoHistory& CZarqView::GetUndoHistory() const { return GetData().History(); }
CZarqMap* CZarqView::GetCurrentZarqMap() const { return GetData().Pages().GetPageOrNull(m_page); }

bool CZarqView::IsReadOnly() const {
  return (m_displayFlags & kDisplayReadOnly) || (GetData().GetViewFlags() & kViewReadOnly) ||
         (GetZarqDocument()->Model().GetFlags() & CZarqDoc::kFlagReadOnly);
}

bool CZarqView::IsReadOnlyRefused() {
  if (!IsReadOnly()) return false;
  ShowMessage(MB_ICONINFORMATION, kMsgReadOnly, 0);
  return true;
}

bool CZarqView::IsReadOnlyRefusedQuietly() {
  if (!IsReadOnly()) return false;
  SetStatusMessage(kMsgReadOnly);
  return true;
}

void CZarqView::SetStatusText(const std::u16string& text) { ::SetStatusText(text.c_str()); }

wxSize CZarqView::GetClientSizeDevice() const { return m_canvas ? m_canvas->GetClientSize() : m_detachedSize; }

RECT CZarqView::GetClientLogicalRect() const {
  const wxSize size = GetClientSizeDevice();
  return m_transform.DeviceToLogical(RECT{0, 0, size.x, size.y});
}

POINT CZarqView::GetClientCenter() const {
  const wxSize size = GetClientSizeDevice();
  return POINT{size.x / 2, size.y / 2};
}

POINT CZarqView::GetClientCenterLogical() const { return m_transform.DeviceToLogical(GetClientCenter()); }

POINT CZarqView::GetCenterLogicalPos() const {
  const POINT c = GetClientCenterLogical();
  return SnapPointToGrid(c.x, c.y);
}

POINT CZarqView::GetCursorLogicalPos() const { return m_transform.DeviceToLogical(s_cursor); }

void CZarqView::InvalidateLogicalRect(const RECT& rect) {
  if (!m_canvas) return;
  RECT r = m_transform.LogicalToDevice(rect);
  r.left -= 1, r.top -= 1, r.right += 1, r.bottom += 1;
  const int64_t width = int64_t{r.right} - r.left;
  const int64_t height = int64_t{r.bottom} - r.top;
  if (width <= 0 || height <= 0) return;
  const wxSize client = GetClientSizeDevice();
  // Clipped to the client first: a far rectangle must not make a huge one.
  const int32_t left = std::max(r.left, -1), top = std::max(r.top, -1);
  const int32_t right = std::min(r.right, client.x + 1), bottom = std::min(r.bottom, client.y + 1);
  if (right <= left || bottom <= top) return;
  m_canvas->RefreshRect(wxRect(left, top, right - left, bottom - top), false);
}

void CZarqView::InvalidateObjectsRect(const PtrArray& objects) { InvalidateLogicalRect(GetObjectsBoundingRect(objects)); }

void CZarqView::InvalidateAll() {
  if (m_canvas) m_canvas->Refresh(false);
}

// ---------------------------------------------------------------------------
// Extent and scroll bars

void CZarqView::InitLayoutContext(CDrawContext& dc) {
  DrawViewState state;
  state.document = GetData().GetDrawDocument();
  state.options[0] = m_displayFormat;
  state.options[1] = m_displayMode;
  state.options[2] = m_displayFlags | kDisplayMarkers;
  dc.Init(state.document, MeasuringDevice(), &state);
}

RECT CZarqView::PageBounds() {
  CDrawContext dc;
  InitLayoutContext(dc);
  return GetData().GetPageBounds(m_page, dc);
}

void CZarqView::RecomputeExtent() {
  if (!GetZarqDocument()) return;
  m_extent = ScrollExtentOf(PageBounds());
  m_extentKnown = true;
  UpdateScrollBars();
}

void CZarqView::UpdateScrollBars() {
  if (!m_canvas || !m_hbar || !m_vbar) return;
  static bool busy = false;
  if (busy) return;
  busy = true;
  const RECT client = GetClientLogicalRect();
  const ScrollAxis ax{m_extent.left, m_extent.right - m_extent.left, client.right - client.left};
  const ScrollAxis ay{m_extent.top, m_extent.bottom - m_extent.top, client.bottom - client.top};
  bool relayout = false;
  // A pane too low for the vertical bar (panes start at wx's 20 by 20,
  // before the frame gives them their size) shows none: a bar shorter than
  // GTK draws one makes the toolkit fail its size checks.
  const bool roomForBar = m_pane && m_pane->GetClientSize().y >= LeastScrollBarSize(*m_vbar).y + m_pane->FromDIP(20);
  auto set = [&](wxScrollBar* bar, const ScrollAxis& axis, int32_t position) {
    const bool show = !axis.Fits() && (bar != m_vbar || roomForBar);
    if (bar == m_hbar && m_pageTabs) {
      // Beside the page tabs the bar keeps its place, idle while the page
      // fits.
      bar->Enable(show);
    } else if (bar->IsShown() != show) {
      bar->Show(show);
      relayout = true;
    }
    if (show)
      bar->SetScrollbar(axis.Thumb(position), std::max(1, axis.clientSize), std::max(1, axis.extentSize),
                        std::max(1, axis.PageStep()), true);
  };
  set(m_hbar, ax, client.left);
  set(m_vbar, ay, client.top);
  if (relayout && m_pane) m_pane->Layout();
  busy = false;
  // The client changed size with the bars: the thumbs again.
  if (relayout) UpdateScrollBars();
}

void CZarqView::HandleScrollEvent(wxScrollEvent& event, bool horizontal) {
  const RECT client = GetClientLogicalRect();
  const int32_t size = horizontal ? client.right - client.left : client.bottom - client.top;
  const int32_t position = horizontal ? client.left : client.top;
  const int32_t start = horizontal ? m_extent.left : m_extent.top;
  const ScrollAxis axis{start, horizontal ? m_extent.right - m_extent.left : m_extent.bottom - m_extent.top, size};
  int32_t d = 0;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLL_LINEUP) d = -axis.LineStep();
  else if (type == wxEVT_SCROLL_LINEDOWN) d = axis.LineStep();
  else if (type == wxEVT_SCROLL_PAGEUP) d = -axis.PageStep();
  else if (type == wxEVT_SCROLL_PAGEDOWN) d = axis.PageStep();
  else if (type == wxEVT_SCROLL_TOP) d = start - position;
  else if (type == wxEVT_SCROLL_BOTTOM) d = start + axis.Range() - position;
  else d = static_cast<int32_t>(int64_t{start} + event.GetPosition() - position);  // the thumb
  if (horizontal) ScrollBy(d, 0);
  else ScrollBy(0, d);
}

// ---------------------------------------------------------------------------
// Scrolling

bool CZarqView::ScrollBy(int32_t dx, int32_t dy) {
  const RECT client = GetClientLogicalRect();
  const ScrollAxis ax{m_extent.left, m_extent.right - m_extent.left, client.right - client.left};
  const ScrollAxis ay{m_extent.top, m_extent.bottom - m_extent.top, client.bottom - client.top};
  dx = ax.ClampDelta(client.left, dx);
  dy = ay.ClampDelta(client.top, dy);
  if (dx == 0 && dy == 0) return false;
  // Whole pixels: the logical units at this zoom, so that the logical
  // point that was at a pixel is where the scroll says.
  const POINT origin = m_transform.Origin();
  const POINT target = m_transform.LogicalToDevice(POINT{origin.x + dx, origin.y + dy});
  const POINT now = m_transform.LogicalToDevice(origin);
  ApplyScroll(int64_t{target.x} - now.x, int64_t{target.y} - now.y, dx, dy);
  return true;
}

void CZarqView::ApplyScroll(int64_t dxDevice, int64_t dyDevice, int32_t dxLogical, int32_t dyLogical) {
  m_transform.ScrollDevice(dxDevice, dyDevice);
  m_viewFlags |= kViewStateScrolled;
  const RECT client = GetClientLogicalRect();
  const bool all = ScrollRepaintsAll(dxLogical, client.right - client.left) ||
                   ScrollRepaintsAll(dyLogical, client.bottom - client.top);
  if (m_canvas) {
    if (all) {
      m_lastScrollMovedBits = false;
      m_canvas->Refresh(false);
    } else {
      // The bits move and only the uncovered strip is drawn now; objects
      // that cross the seam are drawn whole by the deferred repaint.
      m_lastScrollMovedBits = true;
      m_canvas->ScrollWindow(static_cast<int>(-dxDevice), static_cast<int>(-dyDevice));
      m_canvas->Update();
      if (Editor* editor = GetEditor()) editor->ScheduleDeferredRepaint(m_canvas);
      else m_canvas->Refresh(false);
    }
  }
  UpdateScrollBars();
}

void CZarqView::ScrollLines(int32_t dx, int32_t dy) {
  const RECT client = GetClientLogicalRect();
  const ScrollAxis ax{0, 0, client.right - client.left};
  const ScrollAxis ay{0, 0, client.bottom - client.top};
  ScrollBy(dx * ax.LineStep(), dy * ay.LineStep());
}

void CZarqView::ScrollPages(int32_t dx, int32_t dy) {
  const RECT client = GetClientLogicalRect();
  const ScrollAxis ax{0, 0, client.right - client.left};
  const ScrollAxis ay{0, 0, client.bottom - client.top};
  ScrollBy(dx * ax.PageStep(), dy * ay.PageStep());
}

void CZarqView::CenterOn(POINT logical) {
  const POINT c = GetClientCenterLogical();
  ScrollBy(static_cast<int32_t>(std::clamp<int64_t>(int64_t{logical.x} - c.x, INT32_MIN, INT32_MAX)),
           static_cast<int32_t>(std::clamp<int64_t>(int64_t{logical.y} - c.y, INT32_MIN, INT32_MAX)));
}

// ---------------------------------------------------------------------------
// Zoom

void CZarqView::SaveZoomForReturn() {
  m_savedZoom = m_transform.Zoom();
  m_savedCentre = GetClientCenterLogical();
  m_hasSavedZoom = true;
}

void CZarqView::SetZoom(int32_t zoom, const POINT* devicePoint) {
  zoom = ViewTransform::ClampZoom(zoom);
  if (zoom == m_transform.Zoom()) return;
  // A tip would stand beside an object that moved away under it.
  HideDataTip();
  SaveZoomForReturn();
  const wxSize size = GetClientSizeDevice();
  POINT at = GetClientCenter();
  if (devicePoint && devicePoint->x >= 0 && devicePoint->y >= 0 && devicePoint->x < size.x && devicePoint->y < size.y)
    at = *devicePoint;
  m_transform.ZoomAbout(zoom, at);
  UpdateScrollBars();
  InvalidateAll();
}

void CZarqView::ZoomBy(int32_t step, const POINT* devicePoint) { SetZoom(m_transform.Zoom() + step, devicePoint); }

void CZarqView::ZoomToRect(const RECT& rect, int32_t maximum) {
  const wxSize size = GetClientSizeDevice();
  const int32_t zoom = ::ZoomToFit(size.x, size.y, rect, maximum);
  SaveZoomForReturn();
  m_transform.SetZoom(zoom);
  const int64_t cx = (int64_t{rect.left} + rect.right) / 2;
  const int64_t cy = (int64_t{rect.top} + rect.bottom) / 2;
  m_transform.SetOffset(cx * zoom / 100 - size.x / 2, cy * zoom / 100 - size.y / 2);
  UpdateScrollBars();
  InvalidateAll();
}

void CZarqView::RestorePreviousZoom() {
  if (!m_hasSavedZoom) return;
  const int32_t zoom = m_savedZoom;
  const POINT centre = m_savedCentre;
  SaveZoomForReturn();
  m_transform.SetZoom(zoom);
  const wxSize size = GetClientSizeDevice();
  m_transform.SetOffset(int64_t{centre.x} * zoom / 100 - size.x / 2, int64_t{centre.y} * zoom / 100 - size.y / 2);
  UpdateScrollBars();
  InvalidateAll();
}

// ---------------------------------------------------------------------------
// View state kept with the page

void CZarqView::SaveViewStateToZarqMap() {
  if (!GetZarqDocument() || !m_canvas) return;
  if (CZarqMap* page = GetCurrentZarqMap()) {
    page->SetZoom(m_transform.Zoom());
    page->SetScrollPosition(GetClientCenterLogical());
  }
}

void CZarqView::RestoreViewStateFromZarqMap() {
  CZarqMap* page = GetCurrentZarqMap();
  int32_t zoom = page ? page->GetZoom() : 100;
  if (zoom <= 0) zoom = 100;
  m_transform.SetZoom(zoom);
  RecomputeExtent();
  // The page keeps its centre; a page never shown (no centre kept) and one
  // whose kept centre would show none of its objects show the middle of its
  // objects instead: choosing a page must never show an empty area.
  const RECT bounds = PageBounds();
  const wxSize size = GetClientSizeDevice();
  POINT centre = page ? page->GetScrollPosition() : POINT{0, 0};
  if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
    const int64_t halfWidth = int64_t{m_transform.LengthToLogical(size.x)} / 2 + 1;
    const int64_t halfHeight = int64_t{m_transform.LengthToLogical(size.y)} / 2 + 1;
    const bool kept = centre.x != 0 || centre.y != 0;
    const bool showsObjects = centre.x + halfWidth > bounds.left && centre.x - halfWidth < bounds.right &&
                              centre.y + halfHeight > bounds.top && centre.y - halfHeight < bounds.bottom;
    if (!kept || !showsObjects)
      centre = POINT{static_cast<int32_t>((int64_t{bounds.left} + bounds.right) / 2),
                     static_cast<int32_t>((int64_t{bounds.top} + bounds.bottom) / 2)};
  }
  m_transform.SetOffset(int64_t{centre.x} * m_transform.Zoom() / 100 - size.x / 2,
                        int64_t{centre.y} * m_transform.Zoom() / 100 - size.y / 2);
  // The size the centre was placed for: a later size keeps it.
  m_lastClientSize = wxSize(std::max(size.x, 0), std::max(size.y, 0));
  UpdateScrollBars();
  InvalidateAll();
}

void CZarqView::RestoreViewState(int32_t pageValue, int32_t scrollX, int32_t scrollY) {
  if (GetData().Pages().GetPageOrNull(pageValue) && pageValue != m_page) {
    SaveViewStateToZarqMap();
    m_page = pageValue;
    RecomputeExtent();
  }
  const wxSize size = GetClientSizeDevice();
  m_transform.SetOffset(int64_t{scrollX} * m_transform.Zoom() / 100 - size.x / 2,
                        int64_t{scrollY} * m_transform.Zoom() / 100 - size.y / 2);
  UpdateScrollBars();
  InvalidateAll();
}

std::u16string CZarqView::GetDocumentName() {
  auto* doc = GetZarqDocument();
  return doc ? Utf8ToU16(doc->Model().GetPath().empty() ? doc->TitleText() : doc->Model().GetPath()) : std::u16string();
}

// ---------------------------------------------------------------------------
// Selection

CDrawObject* CZarqView::HitTest(POINT logical) const {
  return HitTestPage(GetData().DrawnObjects(), logical.x, logical.y, m_page);
}

void CZarqView::SelectObject(CDrawObject* object, bool add) {
  if (!add) {
    // Thousands of small invalid rectangles cost the toolkit far more than
    // one repaint of the window (their union is worked out rectangle by
    // rectangle).
    constexpr int32_t kRectanglesWorthRepaintingAll = 64;
    const bool many = m_selection.GetCount() > kRectanglesWorthRepaintingAll;
    for (void* item : m_selection) {
      auto* old = static_cast<CDrawObject*>(item);
      old->SetFlagBits(kDrawSelected, false);
      if (!many && !m_selectingMany) InvalidateLogicalRect(InflateRectBy20(old->GetBounds()));
    }
    if (many && !m_selectingMany) InvalidateAll();
    m_selection.RemoveAll();
  }
  if (object && m_selection.Find(object) < 0) {
    m_selection.Add(object);
    object->SetFlagBits(kDrawSelected, true);
    if (!m_selectingMany) InvalidateLogicalRect(InflateRectBy20(object->GetBounds()));
  }
  if (!m_selectingMany) ShowSelectionStatus();
}

void CZarqView::SelectObjects(const PtrArray& given, bool reveal) {
  // An undo hands over whatever it restored, pages among the drawn objects.
  PtrArray objects;
  for (void* item : given)
    if (IRuntimeObject* drawn = item ? static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject) : nullptr)
      objects.Add(drawn);
  SelectObject(nullptr, false);
  // Objects of the current page; when none lies on it, the page of the
  // first one that lies on a page.
  int32_t page = m_page;
  bool any = false;
  for (void* item : objects)
    if (auto* object = static_cast<CDrawObject*>(item); object && object->IsOnPage(m_page)) any = true;
  if (!any)
    for (void* item : objects)
      if (auto* object = static_cast<CDrawObject*>(item); object && GetData().Pages().GetPageOrNull(object->GetPageIndex())) {
        page = object->GetPageIndex();
        break;
      }
  if (page != m_page) {
    SaveViewStateToZarqMap();
    m_page = page;
    RestoreViewStateFromZarqMap();
  }
  m_selectingMany = true;
  for (void* item : objects)
    if (auto* object = static_cast<CDrawObject*>(item); object && object->IsOnPage(m_page)) SelectObject(object, true);
  m_selectingMany = false;
  InvalidateAll();
  ShowSelectionStatus();
  if (reveal) ScrollToSelection();
}

void CZarqView::ClearSelection() { SelectObject(nullptr, false); }

void CZarqView::ShowSelectionStatus() {
  const int32_t count = m_selection.GetCount();
  if (count == 0) return;
  std::u16string text;
  if (count == 1) {
    const RECT b = static_cast<CDrawObject*>(m_selection.GetAt(0))->GetBounds();
    const FormatArg args[] = {FormatArg(b.left), FormatArg(b.top)};
    text = FormatMessageText(4, 2, FormatArgs(args, 2));
    text += u"  " + Utf8ToU16(std::to_string(b.right - b.left) + " x " + std::to_string(b.bottom - b.top));
  } else {
    const FormatArg args[] = {FormatArg(count)};
    text = FormatMessageText(2, 1, FormatArgs(args, 1));
  }
  if (m_canvas && m_canvas->HasFocus()) text += u"   (" + FormatMessageText(5, 0, FormatArgs(nullptr, 0)) + u")";
  SetStatusText(text);
}

void CZarqView::ScrollToSelection() {
  if (m_selection.GetCount() == 0) return;
  if (wxWindow* frame = GetFrame())
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(frame->GetParent()); top && top->IsIconized()) top->Iconize(false);
  if (m_viewFlags & kViewStateNoAutoScroll) return;
  const RECT b = GetObjectsUnionRect(m_selection);
  RECT client = GetClientLogicalRect();
  client.left += kSelectionMargin, client.top += kSelectionMargin;
  client.right -= kSelectionMargin, client.bottom -= kSelectionMargin;
  if (b.left >= client.left && b.top >= client.top && b.right <= client.right && b.bottom <= client.bottom) return;
  CenterOn(POINT{static_cast<int32_t>((int64_t{b.left} + b.right) / 2), static_cast<int32_t>((int64_t{b.top} + b.bottom) / 2)});
}

// --- IUndoView

void CZarqView::ExtendPageBounds(const PtrArray&) { RecomputeExtent(); }

void CZarqView::SelectAndShow(const PtrArray& objects) { SelectObjects(objects, true); }

void CZarqView::ObjectsRemoved(const PtrArray& objects) {
  bool changed = false;
  for (void* item : objects) {
    const int32_t at = m_selection.Find(item);
    if (at >= 0) {
      m_selection.RemoveAt(at);
      changed = true;
    }
  }
  if (changed) {
    ShowSelectionStatus();
    InvalidateAll();
  }
}

void CZarqView::RestoreCursor() { GetCurrentTool()->UpdateCursor(*this, 0); }

// --- IPageCommandHost

void CZarqView::BeginTransaction(uint32_t descriptionId) { GetUndoHistory().BeginTransactionById(descriptionId); }

void CZarqView::EndTransaction() { GetUndoHistory().EndTransaction(this); }

IDrawDevice* CZarqView::MeasuringDevice() {
  // One small image for measuring texts, shared by the views: Pango measures
  // the same on it as on the window.
  static std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(8, 8);
  return device.get();
}

// ---------------------------------------------------------------------------
// Pages

void CZarqView::SwitchToPage(int32_t page) {
  if (!GetZarqDocument() || page == m_page || !GetData().Pages().GetPageOrNull(page)) return;
  const int32_t from = m_page;
  m_viewPages->LeavingPage(from);
  SaveViewStateToZarqMap();
  SelectObject(nullptr, false);
  m_page = page;
  m_hasSavedZoom = false;
  RestoreViewStateFromZarqMap();
  if (m_pageTabs) FolderTabSelectByData(*m_pageTabs, static_cast<uint32_t>(m_page + 1));
  m_viewPages->EnteredPage(from, m_page);
  ShowSelectionStatus();
}

void CZarqView::FillPageTabs() {
  if (!m_pageTabs || !GetZarqDocument()) return;
  CZarqMapList& pages = GetData().Pages();
  const int32_t count = pages.GetCount();
  m_pageTabs->SetTabCount(count);
  // The data of a tab is its page's index + 1: 0 means no tab.
  for (int32_t position = 0; position < count; ++position) {
    CZarqMap* page = pages.GetPageAt(position);
    if (!page) continue;
    m_pageTabs->SetTab(position, page->GetPageNameWide(), static_cast<uint32_t>(pages.GetIndexOf(page) + 1));
  }
  FolderTabSelectByData(*m_pageTabs, static_cast<uint32_t>(m_page + 1));
}

void CZarqView::HandleTabNotify(FolderTabEvent& event) {
  if (m_viewPages->HandleTabNotify(event)) return;
  FolderTabNotify& notify = event.GetNotify();
  if (notify.code == kFolderTabSelChanged) {
    const uint32_t data = notify.control ? notify.control->GetSelectedData() : notify.data;
    if (data > 0) {
      SwitchToPage(static_cast<int32_t>(data) - 1);
      // The column's tabs choose the page of every pane of the column.
      if (auto* frame = dynamic_cast<CChildFrame*>(GetFrame())) frame->PageChosenInColumn(*this, m_page);
    }
    if (m_canvas) m_canvas->SetFocus();
  }
}

// ---------------------------------------------------------------------------
// Display switches

void CZarqView::SetDisplayFlags(uint32_t flags) {
  if (flags == m_displayFlags) return;
  m_displayFlags = flags;
  InvalidateAll();
}

// ---------------------------------------------------------------------------
// Drawing

void CZarqView::HandlePaint() {
  if (!m_firstDrawDone) {
    m_firstDrawDone = true;
    CZarqDocument* doc = GetZarqDocument();
    // Not inside the paint: the content changes the extent and the zoom.
    if (doc && doc->TakeMarkedAsNew()) m_canvas->CallAfter([this] { AddFirstContent(); });
    // A file of another program's (an import) names no view of its pages:
    // its diagram is shown whole, once the window has its size.
    else if (doc && doc->Model().GetSourceFormat() != CZarqDoc::kSourceNative)
      if (CZarqMap* page = GetCurrentZarqMap()) {
        const POINT kept = page->GetScrollPosition();
        if (kept.x == 0 && kept.y == 0)
          m_canvas->CallAfter([this] {
            if (!GetZarqDocument()) return;
            RecomputeExtent();
            ZoomToRect(PageBounds(), 100);
          });
      }
  }
  wxPaintDC paint(m_canvas);
  wxGraphicsContext* context = paint.GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  if (!cr) return;
  std::unique_ptr<CairoCanvas> canvas = CairoCanvas::Wrap(cr);
  if (!canvas) return;
  CCairoDevice device(std::move(canvas));
  const wxRect box = m_canvas->GetUpdateRegion().GetBox();
  const wxSize size = GetClientSizeDevice();
  RECT area{0, 0, size.x, size.y};
  if (!box.IsEmpty()) area = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  // GTK hands every paint a context of its own back buffer: drawing
  // straight into it cannot flicker, and a second buffer of ours would only
  // add a copy of the client.
  DrawInto(device, area, true);
}

void CZarqView::AddFirstContent() {
  CZarqDocument* doc = GetZarqDocument();
  CGlobal& data = GetData();
  // A document that got objects meanwhile (a paste, a drop) keeps them alone.
  if (!doc || !data.DrawnObjects().IsEmpty()) return;
  CreateFirstContent(data, this);
  ClearSelection();
  RecomputeExtent();
  ZoomToRect(PageBounds(), 100);
  // Nothing of the user's is in it yet: closing asks nothing, while undo
  // still takes the content away.
  doc->Model().SetModified(false);
  doc->SetDocumentModified(false);
  InvalidateAll();
}

void CZarqView::DrawInto(IDrawDevice& device, const RECT& deviceRect, bool direct) {
  if (!GetZarqDocument()) return;
  if (!m_extentKnown) RecomputeExtent();
  device.SaveDC();
  device.SetMapping(m_transform.Scale(), m_transform.CairoOffsetX(), m_transform.CairoOffsetY());
  device.IntersectClipRect(m_transform.DeviceToLogical(deviceRect));
  CGlobal& data = GetData();
  DrawViewState state;
  state.document = data.GetDrawDocument();
  state.options[0] = m_displayFormat;
  state.options[1] = m_displayMode;
  // The small markers (hyperlinks, persons shown twice) are a help on the
  // screen; printing and pictures leave them out.
  state.options[2] = m_displayFlags | kDisplayMarkers;
  // The active view shows its selection's marks.
  if (m_viewFlags & kViewStateActive) state.options[2] |= kDisplayForOutput;
  state.zoom = m_transform.Zoom();
  {
    CDrawContext dc;
    dc.SetBackground(GetSystemWindowColor());
    dc.BeginView(state, device, !direct);
    if (m_displayFlags & kDisplayGridLines) DrawGrid(dc);
    CMouseTool* tool = GetCurrentTool();
    tool->Draw(*this, dc, false);
    if (m_viewFlags & kViewStatePageLayout) DrawPageLayout(dc);
    data.DrawPage(dc, m_page);
    if (data.DrawnObjects().GetCount() == 0) DrawEmptyDocumentText(dc);
    tool->Draw(*this, dc, true);
    dc.End();
  }
  device.RestoreDC();
}

void CZarqView::DrawGrid(CDrawContext& dc) {
  IDrawDevice& device = *dc.Device();
  RECT clip;
  if (device.GetClipBox(clip) == NULLREGION) return;
  ScopedPen pen(device, GetCachedPen(kGridLineColour, 0));
  const int64_t left = (int64_t{clip.left} / kGridLineSpacing - 1) * kGridLineSpacing;
  const int64_t top = (int64_t{clip.top} / kGridLineSpacing - 1) * kGridLineSpacing;
  for (int64_t x = left; x <= clip.right; x += kGridLineSpacing) {
    device.MoveTo(static_cast<int32_t>(x), clip.top);
    device.LineTo(static_cast<int32_t>(x), clip.bottom);
  }
  for (int64_t y = top; y <= clip.bottom; y += kGridLineSpacing) {
    device.MoveTo(clip.left, static_cast<int32_t>(y));
    device.LineTo(clip.right, static_cast<int32_t>(y));
  }
}

void CZarqView::DrawEmptyDocumentText(CDrawContext& dc) {
  IDrawDevice& device = *dc.Device();
  const std::u16string text = FormatMessageText(kMsgEmptyDocument, 0, FormatArgs(nullptr, 0));
  if (text.empty()) return;
  const RECT box{-295, -300, 350, 300};
  ScopedFont font(device, GetStockObjects().defaultFont);
  TextBuffer layout;
  BuildTextLayout(device, layout, text.data(), static_cast<int32_t>(text.size()), box.right - box.left, 0);
  DrawTextLayout(device, layout, box, kTextOpaque, GetSystemWindowTextColor());
}

// ---------------------------------------------------------------------------
// Hover tips

std::u16string CZarqView::TipTextAt(POINT devicePoint) const {
  if (!GetZarqDocument()) return {};
  const POINT logical = m_transform.DeviceToLogical(devicePoint);
  CDrawObject* object = HitTest(logical);
  if (!object) return {};
  TextBuffer packed;
  object->GetToolTipText(packed, const_cast<CZarqView*>(this), logical.x, logical.y);
  if (packed.GetLength() == 0) return {};
  std::u16string text;
  AppendPackedToWide(text, GetPacked(packed));
  return text;
}

void CZarqView::HandleHoverLeave() { HideDataTip(); }

void CZarqView::HandleHoverShowTip() {
  if (!m_canvas || !GetZarqDocument() || IsPanning()) return;
  if (m_displayFlags & kDisplayDataTipsOff) return;
  if (!GetCurrentTool()->AllowsDataTips(*this)) return;
  // Where the pointer rests now: the tracker only ticks while it rests.
  const wxPoint at = m_canvas->ScreenToClient(wxGetMousePosition());
  const wxSize size = GetClientSizeDevice();
  if (at.x < 0 || at.y < 0 || at.x >= size.x || at.y >= size.y) return;
  const std::u16string text = TipTextAt(POINT{at.x, at.y});
  if (!text.empty()) ShowDataTipWide(text.c_str());
}

void CZarqView::HandleHoverHideTip() { HideDataTip(); }

// ---------------------------------------------------------------------------
// Sizes, focus and capture

void CZarqView::HandleSize() {
  if (!m_canvas) return;
  // The point at the centre of the client stays there: a window made
  // larger or a pane split off shows around what was in the middle.
  // A view placed before its window had a size (placed for 0 x 0) keeps
  // that centre too.
  const wxSize size = GetClientSizeDevice();
  if (m_lastClientSize.x >= 0 && m_lastClientSize.y >= 0 && size.x > 0 && size.y > 0 && size != m_lastClientSize)
    m_transform.ScrollDevice((int64_t{m_lastClientSize.x} - size.x) / 2, (int64_t{m_lastClientSize.y} - size.y) / 2);
  if (size.x > 0 && size.y > 0) m_lastClientSize = size;
  UpdateScrollBars();
}

void CZarqView::HandleFocus(bool gained) {
  if (!GetZarqDocument()) return;
  if (gained) {
    // Commands of the frame go to the pane that has the focus.
    if (auto* frame = dynamic_cast<CChildFrame*>(GetFrame())) frame->SetActivePane(*this);
    g_activeView = this;
    GetData().SetActiveView(this);
    GetCurrentTool()->OnViewFocus(*this);
    ShowSelectionStatus();
  } else {
    GetCurrentTool()->OnViewKillFocus(*this);
  }
}

void CZarqView::CaptureMouse() {
  if (m_canvas && !m_canvas->HasCapture()) m_canvas->CaptureMouse();
}

void CZarqView::ReleaseMouse() {
  if (m_canvas && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
}

bool CZarqView::HasCapture() const { return m_canvas && m_canvas->HasCapture(); }

void CZarqView::SetToolCursor(const wxCursor& cursor) {
  if (m_canvas && !IsPanning()) m_canvas->SetCursor(cursor);
}

void CZarqView::HandleCaptureLost() {
  // Another window took the mouse: whatever the gesture was, it ends as Esc
  // ends it.
  m_viewFlags &= ~kViewStatePanCaptured;
  if (IsPanning()) EndPanning();
  GetCurrentTool()->Cancel(*this);
}

// ---------------------------------------------------------------------------
// Panning

void CZarqView::BeginPanning() {
  if (IsPanning()) return;
  const wxCursor* cursor = GetCurrentTool()->GetPanCursor(*this);
  if (!cursor) return;
  m_viewFlags |= kViewStatePanning;
  m_viewFlags &= ~kViewStatePanCaptured;
  m_panStart = s_cursor;
  SetPanAnchor(*this);
  SetStatusText(u"Move the mouse to scroll the view");
  if (m_canvas) m_canvas->SetCursor(*cursor);
}

void CZarqView::EndPanning() {
  if (!IsPanning()) return;
  if (m_viewFlags & kViewStatePanCaptured) ReleaseMouse();
  m_viewFlags &= ~(kViewStatePanning | kViewStatePanCaptured);
  SetStatusText(std::u16string());
  GetCurrentTool()->UpdateCursor(*this, 0);
}

void CZarqView::UpdateModifiers(bool shift, bool ctrl, bool alt) {
  const bool changed = shift != s_shift || ctrl != s_ctrl;
  const bool altChanged = alt != s_alt;
  s_shift = shift, s_ctrl = ctrl, s_alt = alt;
  // Shift held turns grid snapping the other way for as long as it is held.
  SetSnapToggle(shift);
  if (altChanged) {
    if (alt) BeginPanning();
    else if (!s_middle) EndPanning();
  }
  if (changed && !IsPanning())
    GetCurrentTool()->UpdateCursor(*this, (shift ? uint32_t{kToolModifierShift} : 0u) | (ctrl ? uint32_t{kToolModifierCtrl} : 0u));
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CZarqView::HandleMouse(wxMouseEvent& event) {
  if (!GetZarqDocument()) return;
  const POINT at{event.GetX(), event.GetY()};
  uint32_t flags = 0;
  if (event.LeftIsDown()) flags |= kToolButtonLeft;
  if (event.RightIsDown()) flags |= kToolButtonRight;
  if (event.MiddleIsDown()) flags |= kToolButtonMiddle;
  if (event.ShiftDown()) flags |= kToolButtonShift;
  if (event.ControlDown()) flags |= kToolButtonCtrl;
  SetSnapToggle(event.ShiftDown());
  CMouseTool* tool = GetCurrentTool();
  const wxEventType type = event.GetEventType();
  const bool active = g_activeView == this;

  if (type == wxEVT_MOTION) {
    const bool seen = m_mouseSeen;
    m_mouseSeen = true;
    if (m_swallowedButton) return;
    if (!active) {
      SetCoordinatesPane(nullptr);
      return;
    }
    if (seen && at.x == m_lastMove.x && at.y == m_lastMove.y) return;
    m_lastMove = at;
    s_cursor = at;
    if (IsPanning()) {
      if (!(m_viewFlags & kViewStatePanCaptured)) {
        if (std::abs(at.x - m_panStart.x) <= kPanThreshold && std::abs(at.y - m_panStart.y) <= kPanThreshold) return;
        // Held only while a button is: Alt alone pans without a grab.
        if (s_middle || event.LeftIsDown() || event.RightIsDown()) CaptureMouse();
        m_viewFlags |= kViewStatePanCaptured;
      }
      tool->OnPanMove(*this, flags, at.x, at.y);
      return;
    }
    // The tracker watches the pointer rest over the canvas from now on.
    if (m_canvas) GetHoverTracker().SetWindow(ToHandle(m_canvas));
    tool->OnMouseMove(*this, flags, at.x, at.y);
    return;
  }

  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
    if (m_canvas) m_canvas->SetFocus();
    if (!m_mouseSeen) {
      // The click that brings the view forward only does that.
      m_mouseSeen = true;
      m_swallowedButton = type == wxEVT_LEFT_DOWN ? 1 : 2;
      if (m_canvas) m_canvas->SetCursor(wxCursor(wxCURSOR_ARROW));
      return;
    }
    EndPanning();
    s_cursor = at;
    if (type == wxEVT_LEFT_DOWN) tool->OnLButtonDown(*this, flags | kToolButtonLeft, at.x, at.y);
    else tool->OnRButtonDown(*this, flags | kToolButtonRight, at.x, at.y);
    return;
  }
  if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) {
    const int button = type == wxEVT_LEFT_UP ? 1 : 2;
    if (m_swallowedButton) {
      if (m_swallowedButton == button) m_swallowedButton = 0;
      return;
    }
    if (button == 1) {
      tool->OnLButtonUp(*this, flags, at.x, at.y);
    } else {
      HideDataTip();
      tool->OnRButtonUp(*this, flags, at.x, at.y);
    }
    return;
  }
  if (type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK) {
    if (m_swallowedButton || !active) return;
    if (type == wxEVT_LEFT_DCLICK) tool->OnLButtonDblClk(*this, flags, at.x, at.y);
    else tool->OnRButtonDblClk(*this, flags, at.x, at.y);
    return;
  }
  if (type == wxEVT_MIDDLE_DOWN) {
    s_middle = true;
    s_cursor = at;
    BeginPanning();
    return;
  }
  if (type == wxEVT_MIDDLE_UP) {
    s_middle = false;
    if (!s_alt) EndPanning();
    return;
  }
}

void CZarqView::HandleWheel(wxMouseEvent& event) {
  if (!GetZarqDocument()) return;
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
  uint32_t keys = 0;
  if (event.ShiftDown()) keys |= kToolButtonShift;
  if (event.ControlDown()) keys |= kToolButtonCtrl;
  GetCurrentTool()->OnMouseWheel(*this, keys, event.GetWheelRotation(), event.GetX(), event.GetY());
}

void CZarqView::HandleKeyDown(wxKeyEvent& event) {
  if (!GetZarqDocument()) return;
  if (m_viewPages->HandleKey(event)) return;
  const int key = event.GetKeyCode();
  switch (key) {
    case WXK_SHIFT:
    case WXK_CONTROL:
    case WXK_ALT:
      UpdateModifiers(key == WXK_SHIFT || event.ShiftDown(), key == WXK_CONTROL || event.ControlDown(),
                      key == WXK_ALT || event.AltDown());
      return;
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_LEFT:
    case WXK_RIGHT:
      if (Editor* editor = GetEditor()) editor->Timer().SuppressRepaint(true);
      break;
    case WXK_WINDOWS_MENU:
    case WXK_MENU:
      GetCurrentTool()->OnRButtonUp(*this, 0, 0, 0);
      return;
    default:
      break;
  }
  s_ctrl = event.ControlDown();
  s_shift = event.ShiftDown();
  if (GetCurrentTool()->OnKeyDown(*this, key, 1, 0)) return;
  // Enter shows the properties of the selection, as the menu item does.
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
    ShowSelectionProperties();
    return;
  }
  event.Skip();
}

void CZarqView::HandleKeyUp(wxKeyEvent& event) {
  if (Editor* editor = GetEditor()) editor->Timer().SuppressRepaint(false);
  const int key = event.GetKeyCode();
  UpdateModifiers(key != WXK_SHIFT && event.ShiftDown(), key != WXK_CONTROL && event.ControlDown(),
                  key != WXK_ALT && event.AltDown());
  event.Skip();
}

void CZarqView::HandleChar(wxKeyEvent& event) {
  if (!GetZarqDocument()) return;
  s_shift = event.ShiftDown();
  int32_t code = event.GetUnicodeKey() != WXK_NONE ? static_cast<int32_t>(event.GetUnicodeKey()) : event.GetKeyCode();
  if (!GetCurrentTool()->OnChar(*this, code, 1, 0)) event.Skip();
}

// ---------------------------------------------------------------------------
// Commands

void CZarqView::ZoomToFit() { ZoomToRect(PageBounds(), 100); }

void CZarqView::ToggleReadOnlyProtect() {
  if (IsReadOnly()) {
    // Off clears the view's and the document's protection alike.
    m_displayFlags &= ~kDisplayReadOnly;
    GetData().SetViewFlags(GetData().GetViewFlags() & ~kViewReadOnly);
  } else {
    m_displayFlags |= kDisplayReadOnly;
  }
}

namespace {

bool RunZoomIn(CommandTarget& target, int) {
  target.view->ZoomBy(5);
  return true;
}

bool RunZoomOut(CommandTarget& target, int) {
  target.view->ZoomBy(-5);
  return true;
}

bool RunZoomToFit(CommandTarget& target, int) {
  target.view->ZoomToFit();
  return true;
}

bool RunZoomDialog(CommandTarget& target, int) {
  target.view->OpenZoomDialog();
  return true;
}

bool RunPreviousZoom(CommandTarget& target, int) {
  target.view->RestorePreviousZoom();
  return true;
}
void QueryPreviousZoom(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Enable(target.view->CanRestorePreviousZoom());
}

bool RunZoomPreset(CommandTarget& target, int id) {
  target.view->SetZoom(kZoomPresets[id - kCmdZoomPresetFirst]);
  return true;
}
// The preset nearest the zoom is checked, else the custom item.
void QueryZoomPreset(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check(ZoomMenuCheck(target.view->Transform().Zoom()) == event.GetId());
}

bool ToggleDisplay(CZarqView& view, uint32_t flag) {
  view.SetDisplayFlags(view.GetDisplayFlags() ^ flag);
  return true;
}

bool RunGridLines(CommandTarget& target, int) { return ToggleDisplay(*target.view, kDisplayGridLines); }
void QueryGridLines(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check((target.view->GetDisplayFlags() & kDisplayGridLines) != 0);
}

bool RunDataTips(CommandTarget& target, int) { return ToggleDisplay(*target.view, kDisplayDataTipsOff); }
void QueryDataTips(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check((target.view->GetDisplayFlags() & kDisplayDataTipsOff) == 0);
}

bool RunReadOnlyProtect(CommandTarget& target, int) {
  target.view->ToggleReadOnlyProtect();
  return true;
}
void QueryReadOnlyProtect(CommandTarget& target, wxUpdateUIEvent& event) { event.Check(target.view->IsReadOnly()); }

}  // namespace

std::vector<CommandInfo> ViewCommandRows() {
  constexpr auto kView = CommandScope::kView;
  constexpr auto kNone = UndoPolicy::kNone;
  constexpr auto kAllowed = ReadOnlyPolicy::kAllowed;
  std::vector<CommandInfo> rows = {
      {kCmdZoomIn, "ZoomIn", kView, RunZoomIn, nullptr, kNone, kAllowed, "Ctrl++"},
      {kCmdZoomOut, "ZoomOut", kView, RunZoomOut, nullptr, kNone, kAllowed, "Ctrl+-"},
      {kCmdZoomToFit, "ZoomToFit", kView, RunZoomToFit, nullptr, kNone, kAllowed, "Ctrl+0"},
      {kCmdZoomCustom, "ZoomCustom", kView, RunZoomDialog, QueryZoomPreset},
      {kCmdSetZoom, "ZoomSet", kView, RunZoomDialog, nullptr},
      {kCmdPreviousZoom, "ZoomPrevious", kView, RunPreviousZoom, QueryPreviousZoom},
      // Ctrl+G is the view's own key, not an accelerator of the item.
      {kCmdGridLines, "DisplayGridLines", kView, RunGridLines, QueryGridLines},
      {kCmdDataTips, "DisplayDataTips", kView, RunDataTips, QueryDataTips},
      {kCmdReadOnlyProtect, "ReadOnlyProtect", kView, RunReadOnlyProtect, QueryReadOnlyProtect},
  };
  for (int i = 0; i < kCmdZoomCustom - kCmdZoomPresetFirst; ++i) {
    static const char* const names[] = {"Zoom25",  "Zoom50",  "Zoom75",  "Zoom100", "Zoom125",
                                        "Zoom150", "Zoom200", "Zoom250", "Zoom300", "Zoom400"};
    static_assert(std::size(names) == std::size(kZoomPresets));
    rows.push_back({kCmdZoomPresetFirst + i, names[i], kView, RunZoomPreset, QueryZoomPreset});
  }
  return rows;
}

void CZarqView::OpenZoomDialog() {
  CZoomDialog dialog(*this, m_canvas);
  dialog.DoModal();
}

// ---------------------------------------------------------------------------
// The program's cursors and the view's services

namespace {

struct CursorRow {
  int32_t id;
  wxStockCursor stock;
};
// The images are ours to choose: the nearest of the desktop's own cursors.
// The model names the handle cursors by these ids (a side handle sizes
// across its side, a corner along its diagonal; a link's point moves, its
// midpoint makes a bend), so each id shows what dragging there does.
constexpr CursorRow kCursorRows[] = {
    {300, wxCURSOR_CROSS},         {301, wxCURSOR_HAND},         {302, wxCURSOR_PENCIL},
    {303, wxCURSOR_BULLSEYE},      {304, wxCURSOR_POINT_LEFT},   {310, wxCURSOR_SIZENS},
    {311, wxCURSOR_SIZEWE},        {312, wxCURSOR_SIZENWSE},     {313, wxCURSOR_SIZENESW},
    {314, wxCURSOR_SIZING},        {315, wxCURSOR_CROSS},        {316, wxCURSOR_NO_ENTRY},
    {317, wxCURSOR_ARROW},         {328, wxCURSOR_QUESTION_ARROW}, {1120, wxCURSOR_PAINT_BRUSH},
    {324, wxCURSOR_CHAR},          {322, wxCURSOR_SIZING},       {327, wxCURSOR_RIGHT_ARROW},
    {326, wxCURSOR_MAGNIFIER},     {320, wxCURSOR_MAGNIFIER},    {321, wxCURSOR_MAGNIFIER},
};

}  // namespace

wxStockCursor GetProgramCursorImage(int32_t cursorId) {
  if (cursorId == kCursorWait) return wxCURSOR_WAIT;
  for (const CursorRow& row : kCursorRows)
    if (row.id == cursorId) return row.stock;
  return wxCURSOR_ARROW;
}

const wxCursor& GetProgramCursor(int32_t cursorId) {
  static std::vector<std::pair<int32_t, wxCursor>> cursors;
  if (cursors.empty()) {
    cursors.emplace_back(kCursorArrow, wxCursor(wxCURSOR_ARROW));
    cursors.emplace_back(kCursorWait, wxCursor(wxCURSOR_WAIT));
    for (const CursorRow& row : kCursorRows) cursors.emplace_back(row.id, wxCursor(GetProgramCursorImage(row.id)));
  }
  for (const auto& [id, cursor] : cursors)
    if (id == cursorId) return cursor;
  return cursors.front().second;
}

namespace {

// The cursor of the model and the foundation: on the view under the pointer
// (or the active one), the wait cursor for the whole program.
void SetViewCursor(int32_t cursorId) {
  if (!wxTheApp) return;
  if (cursorId == kCursorWait) {
    wxBeginBusyCursor();
    return;
  }
  while (wxIsBusy()) wxEndBusyCursor();
  if (CZarqView* view = CZarqView::GetActive(); view && view->Canvas()) {
    view->Canvas()->SetCursor(GetProgramCursor(cursorId));
    return;
  }
  if (CMainFrame* frame = CMainFrame::Get()) frame->SetCursor(GetProgramCursor(cursorId));
}

// The device of the active view for drawing outside a paint: a client DC of
// its canvas with the view's mapping, kept until it is released.
struct ScreenDevice {
  std::unique_ptr<wxClientDC> dc;
  std::unique_ptr<CCairoDevice> device;
};
std::vector<ScreenDevice>& ScreenDevices() {
  static std::vector<ScreenDevice> devices;
  return devices;
}

IDrawDevice* AcquireViewDevice() {
  if (!wxTheApp) return nullptr;
  wxWindow* window = nullptr;
  CZarqView* view = CZarqView::GetActive();
  if (view && view->Canvas()) window = view->Canvas();
  else if (CMainFrame* frame = CMainFrame::Get()) window = frame;
  if (!window) return nullptr;
  ScreenDevice screen;
  screen.dc = std::make_unique<wxClientDC>(window);
  wxGraphicsContext* context = screen.dc->GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  if (!cr) return nullptr;
  std::unique_ptr<CairoCanvas> canvas = CairoCanvas::Wrap(cr);
  if (!canvas) return nullptr;
  screen.device = std::make_unique<CCairoDevice>(std::move(canvas));
  if (view && window == view->Canvas()) {
    const ViewTransform& t = view->Transform();
    screen.device->SetMapping(t.Scale(), t.CairoOffsetX(), t.CairoOffsetY());
  }
  IDrawDevice* device = screen.device.get();
  ScreenDevices().push_back(std::move(screen));
  return device;
}

void ReleaseViewDevice(IDrawDevice* device) {
  auto& devices = ScreenDevices();
  for (auto it = devices.begin(); it != devices.end(); ++it)
    if (it->device.get() == device) {
      devices.erase(it);
      return;
    }
}

// The command icons of the diagram (a family's and an individual's small
// buttons): one strip of 16 x 16 cells drawn here, so that the program
// needs no image files for them.
CBitmapStrip& CommandIconStrip() {
  static CBitmapStrip strip;
  if (!strip.IsLoaded()) {
    constexpr int32_t kCell = 16, kCells = 5;
    std::vector<uint32_t> pixels(static_cast<size_t>(kCell * kCells * kCell), 0xFFFFFFFFu);
    auto put = [&](int32_t cell, int32_t x, int32_t y, uint32_t colour) {
      if (x < 0 || y < 0 || x >= kCell || y >= kCell) return;
      pixels[static_cast<size_t>(y * kCell * kCells + cell * kCell + x)] = colour;
    };
    for (int32_t cell = 0; cell < kCells; ++cell) {
      // A grey frame around each button.
      for (int32_t i = 1; i < 15; ++i) {
        put(cell, i, 1, 0xFF808080), put(cell, i, 14, 0xFF808080);
        put(cell, 1, i, 0xFF808080), put(cell, 14, i, 0xFF808080);
      }
      const uint32_t ink = 0xFF202060;
      switch (cell) {
        case 0:  // family: the properties
          for (int32_t i = 4; i < 12; ++i) put(cell, i, 5, ink), put(cell, i, 8, ink), put(cell, i, 11, ink);
          break;
        case 1:  // parents: a plus over a bar
        case 4:  // unions
          for (int32_t i = 4; i < 12; ++i) put(cell, i, 8, ink), put(cell, 8, i, ink);
          break;
        case 2:  // partner
          for (int32_t i = 4; i < 12; ++i) put(cell, i, 4, ink), put(cell, i, 11, ink), put(cell, 4, i, ink), put(cell, 11, i, ink);
          break;
        case 3:  // children: an arrow down
          for (int32_t i = 4; i < 12; ++i) put(cell, 8, i, ink);
          for (int32_t i = 0; i < 4; ++i) put(cell, 8 - i, 11 - i, ink), put(cell, 8 + i, 11 - i, ink);
          break;
      }
    }
    strip.LoadPixels(std::move(pixels), kCell * kCells, kCell, kCells);
  }
  return strip;
}

bool LookupIconStrip(int32_t iconId, CBitmapStrip*& strip, uint32_t& cell) {
  // 814 family, 815 parents, 816 partner, 817 children, 818 unions.
  if (iconId < 814 || iconId > 818) return false;
  strip = &CommandIconStrip();
  cell = static_cast<uint32_t>(iconId - 814);
  return strip->IsLoaded();
}

}  // namespace

void InstallViewServices() {
  SetCursorSetter(&SetViewCursor);
  SetScreenDeviceSource(ScreenDeviceSource{&AcquireViewDevice, &ReleaseViewDevice});
  SetIconStripLookup(&LookupIconStrip);
}
