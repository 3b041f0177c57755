/*
 * Implements a link as a window of its own, shown as underlined blue text or as a picture. The
 * mouse handlers all test against LinkRect: hovering shows the target in the main window's status
 * bar and starts the hover tracker, a press captures the mouse, and a release over the link
 * activates it, as the space bar does. Activation asks the owner's callback first and then passes
 * the target to one opener shared by all links. The class is registered for dialogs under the name
 * "URL", and the free functions at the end do nothing for other windows.
 */
#include "controls/UrlControl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <atomic>

#include "controls/ControlClasses.h"
#include "controls/DataTip.h"
#include "controls/DialogHooks.h"
#include "controls/WindowHandle.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/text/Unicode.h"
#include "platform/CairoCanvas.h"

namespace {

// May be null, in which case activating a link ends after its callback.
std::atomic<UrlTargetOpener> g_opener{nullptr};

// A COLORREF holds blue in its high byte and red in its low byte, so this is pure blue.
constexpr COLORREF kLinkBlue = 0xFF0000;

// Only `text` is folded to lower case, and only A to Z, so `prefix` has to be given in lower case:
// "HTTP:" matches "http:".
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Runs the painting or measuring of `use` on a device over a bitmap.
template <class F>
void WithDevice(wxBitmap& bitmap, F&& use) {
  // When no cairo context can be had, `use` is not run and the caller keeps the values it started
  // with.
  wxMemoryDC memory(bitmap);
  wxGraphicsContext* context = memory.GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  std::unique_ptr<CairoCanvas> canvas = cr ? CairoCanvas::Wrap(cr) : nullptr;
  if (!canvas) return;
  CCairoDevice device(std::move(canvas));
  use(device);
}

// Underlines a copy, so the caller's font stays as it is; an invalid font is replaced by the
// system's GUI font.
wxFont UnderlinedFont(const wxFont& font) {
  wxFont copy = font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  copy.SetUnderlined(true);
  return copy;
}

wxFrame* MainFrame() { return wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr; }

}  // namespace

// Returns the opener that was set before, so a caller can put it back.
UrlTargetOpener SetUrlTargetOpener(UrlTargetOpener opener) { return g_opener.exchange(opener); }

UrlTargetOpener GetUrlTargetOpener() { return g_opener.load(); }

const wxCursor& CUrlControl::HandCursor() {
  // Created at the first call, not at program load, because a cursor needs the toolkit to be
  // running.
  static const wxCursor hand(wxCURSOR_HAND);
  return hand;
}

CUrlControl::CUrlControl(wxWindow* parent, wxWindowID id, const std::u16string& text, uint32_t style,
                         const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_style(style),
      m_text(text),
      m_font(UnderlinedFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT))) {
  wxControl::SetFont(m_font);
  // The parent's direction is only remembered here. The window itself stays left to right, so
  // drawing and mouse coordinates are not mirrored, and TextLeft places the text for right-to-left
  // layouts.
  m_rtl = parent && parent->GetLayoutDirection() == wxLayout_RightToLeft;
  wxControl::SetLayoutDirection(wxLayout_LeftToRight);
  SetLabel(wxString::FromUTF8(U16ToUtf8(text)));
  Bind(wxEVT_PAINT, &CUrlControl::OnPaint, this);
  Bind(wxEVT_MOTION, &CUrlControl::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CUrlControl::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CUrlControl::OnLeftDown, this);
  // The second press of a double click arrives as this event instead of a left-down, so it needs
  // the same handler to count as a press.
  Bind(wxEVT_LEFT_DCLICK, &CUrlControl::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CUrlControl::OnLeftUp, this);
  Bind(wxEVT_CHAR, &CUrlControl::OnChar, this);
  Bind(wxEVT_SET_FOCUS, &CUrlControl::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CUrlControl::OnFocus, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CUrlControl::OnCaptureLost, this);
}

CUrlControl::~CUrlControl() {
  // wxWidgets requires the capture to be released before the window is destroyed. The hover
  // tracker and the status bar are then cleared of what this link left there.
  if (HasCapture()) ReleaseMouse();
  GetHoverTracker().Forget(ToHandle(this));
  ShowStatus(false);
}

void CUrlControl::SetLayoutDirection(wxLayoutDirection direction) {
  // Records the side only; the base class is not told, which keeps the coordinates unmirrored as
  // set up in the constructor.
  m_rtl = direction == wxLayout_RightToLeft;
  Refresh(false);
}

void CUrlControl::SetTextW(const std::u16string& text) {
  m_text = text;
  SetLabel(wxString::FromUTF8(U16ToUtf8(text)));
  Refresh(false);
}

// Replaces the tip together with the target, so a caller that wants to keep the tip has to pass
// the present one.
void CUrlControl::SetTarget(const std::string& target, const std::string& tip) {
  m_target = target;
  m_tip = tip;
}

void CUrlControl::SetTip(const std::string& tip) { m_tip = tip; }

void CUrlControl::SetCallback(UrlCallback callback, void* context) {
  m_callback = callback;
  m_context = context;
}

void CUrlControl::SetPicture(const wxBitmap& picture) {
  m_picture = picture;
  Refresh(false);
}

bool CUrlControl::SetFont(const wxFont& font) {
  m_font = UnderlinedFont(font);
  const bool changed = wxControl::SetFont(m_font);
  Refresh(false);
  return changed;
}

SIZE CUrlControl::MeasureText(const std::u16string& text) const {
  SIZE extent{0, 0};
  // One pixel is enough, since the device is only asked for extents and nothing is drawn.
  wxBitmap bitmap(1, 1, 24);
  DrawFont font = ToDrawFont(m_font);
  // Cut to the same length as in PaintLink, so the measured width matches the text that is drawn.
  const std::u16string shown = text.substr(0, kUrlPaintedChars);
  WithDevice(bitmap, [&](IDrawDevice& dc) {
    dc.SelectFont(&font);
    extent = dc.GetTextExtent(shown.c_str(), static_cast<int32_t>(shown.size()));
    dc.SelectFont(nullptr);
  });
  return extent;
}

wxSize CUrlControl::DoGetBestSize() const {
  if (m_picture.IsOk()) return m_picture.GetSize();
  const SIZE extent = MeasureText(m_text);
  // Leaves 2 pixels before the text and 4 after it, as LinkRect does: a text of 100 by 16 asks for
  // 106 by 18.
  return wxSize(extent.cx + 6, extent.cy + 2);
}

void CUrlControl::SizeToText() {
  const SIZE extent = MeasureText(m_text);
  // Only the width follows the text; the height stays as the dialog laid it out.
  SetSize(wxSize(extent.cx + 6, GetSize().y));
}

// The area that reacts to the mouse: the whole client area if the style asks for it, else the
// picture cut to the client area, else the text with a small margin. In a client 200 wide, a text
// 100 wide covers 50 to 152 when centred and 2 to 106 at the left.
RECT CUrlControl::LinkRect() {
  const wxSize client = GetClientSize();
  if (m_style & kUrlWholeWindow) return RECT{0, 0, client.x, client.y};
  if (m_picture.IsOk()) return RECT{0, 0, std::min(client.x, m_picture.GetWidth()), std::min(client.y, m_picture.GetHeight())};
  const SIZE extent = MeasureText(m_text);
  const bool centred = (m_style & kUrlCentreHorizontally) != 0;
  const int32_t left = centred ? (client.x - extent.cx) / 2 : TextLeft(client.x, extent.cx);
  const int32_t top = (m_style & kUrlCentreVertically) ? (client.y - extent.cy) / 2 : 0;
  return RECT{left, top, left + extent.cx + (centred ? 2 : 4), top + extent.cy + 1};
}

// Right to left the text starts at the right end.
int32_t CUrlControl::TextLeft(int32_t clientWidth, int32_t textWidth) const {
  // Keeps a margin of 2 pixels on the starting side: with a client of 200 and a text of 60, right
  // to left starts at 138.
  return m_rtl ? clientWidth - 2 - textWidth : 2;
}

POINT CUrlControl::EventPoint(const wxMouseEvent& event) const {
  return POINT{event.GetX(), event.GetY()};
}

bool CUrlControl::IsOverLink(POINT p) {
  const RECT r = LinkRect();
  // The right and bottom edges are outside, as usual for a RECT, so an empty rectangle is never
  // hit.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool CUrlControl::TargetIsAddress() const {
  // The colon is part of each prefix, so a file name that merely begins with "http" is not taken
  // for an address.
  for (const char* scheme : {"http:", "https:", "ftp:", "mailto:", "file:"})
    if (StartsNoCase(m_target, scheme)) return true;
  return false;
}

void CUrlControl::ShowStatus(bool show) {
  // The status bar is touched only when the state changes, so a link that showed nothing does not
  // wipe a text somebody else put there.
  if (show == m_statusShown) return;
  if (show && !TargetIsAddress()) return;
  m_statusShown = show;
  if (wxFrame* frame = MainFrame())
    if (frame->GetStatusBar()) frame->SetStatusText(show ? wxString::FromUTF8(m_target.c_str()) : wxString());
}

void CUrlControl::Activate() {
  // A callback that returns 0 has dealt with the click and ends it here; any other result goes on
  // to the opener.
  if (m_callback && m_callback(this, m_context) == 0) return;
  // Without a target the visible text serves as one, cut to its own limit.
  const std::u16string target =
      m_target.empty() ? m_text.substr(0, kUrlTextTargetChars) : Utf8ToU16(m_target);
  if (target.empty()) return;
  // Loaded once, so the pointer tested is the pointer called even if the opener is exchanged
  // meanwhile.
  if (UrlTargetOpener opener = g_opener.load()) opener(target);
}

void CUrlControl::OnHoverLeave(intptr_t, intptr_t) {
  HideDataTip();
  ShowStatus(false);
}

void CUrlControl::OnHoverShowTip(intptr_t, intptr_t) {
  if (!m_tip.empty()) ShowDataTipUtf8(m_tip.c_str());
}

void CUrlControl::OnHoverHideTip(intptr_t, intptr_t) { HideDataTip(); }

void CUrlControl::OnMotion(wxMouseEvent& event) {
  if (IsOverLink(EventPoint(event))) {
    SetCursor(HandCursor());
    GetHoverTracker().SetWindow(ToHandle(this));
    ShowStatus(true);
  } else {
    SetCursor(*wxSTANDARD_CURSOR);
    // Another window may be the tracked one by now, and its tracking must not be cancelled from
    // here.
    if (GetHoverTracker().GetWindow() == ToHandle(this)) GetHoverTracker().Forget(ToHandle(this));
    OnHoverLeave(0, 0);
  }
}

void CUrlControl::OnLeave(wxMouseEvent& event) {
  // During a press the link holds the capture, and the status text stays even when the pointer
  // leaves the window.
  if (!HasCapture()) ShowStatus(false);
  event.Skip();
}

void CUrlControl::OnLeftDown(wxMouseEvent& event) {
  if (!IsOverLink(EventPoint(event))) return;
  SetCursor(HandCursor());
  // The capture is also the record that the press began on the link; OnLeftUp ignores a release
  // without it.
  if (!HasCapture()) CaptureMouse();
}

void CUrlControl::OnLeftUp(wxMouseEvent& event) {
  if (!HasCapture()) return;
  // Released before Activate, so the callback or opener does not run while this window holds the
  // mouse.
  ReleaseMouse();
  HideDataTip();
  SetFocus();
  // Dragging off the link before letting go cancels the click.
  if (IsOverLink(EventPoint(event))) Activate();
}

// wxWidgets expects a window that captures the mouse to handle this event. Nothing has to be
// undone, because the press is remembered only by the capture itself.
void CUrlControl::OnCaptureLost(wxMouseCaptureLostEvent&) {}

void CUrlControl::OnChar(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_SPACE) {
    Activate();
    return;
  }
  event.Skip();
}

void CUrlControl::OnFocus(wxFocusEvent& event) {
  // The dotted frame in PaintLink depends on the focus, so gaining and losing it both need a
  // repaint.
  Refresh(false);
  event.Skip();
}

// Draws on a device of the caller's, filling the background first. OnPaint does not come through
// here but calls PaintLink directly, which leaves the window's own background in place.
void CUrlControl::Paint(IDrawDevice& dc) {
  const wxSize client = GetClientSize();
  const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  dc.FillSolidRect(RECT{0, 0, client.x, client.y}, RGB(back.Red(), back.Green(), back.Blue()));
  PaintLink(dc);
}

void CUrlControl::PaintLink(IDrawDevice& dc) {
  const wxSize client = GetClientSize();
  if (m_picture.IsOk()) return;  // drawn by the window over the device's picture
  const std::u16string shown = m_text.substr(0, kUrlPaintedChars);
  DrawFont font = ToDrawFont(m_font);
  dc.SelectFont(&font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kLinkBlue);
  const SIZE extent = dc.GetTextExtent(shown.c_str(), static_cast<int32_t>(shown.size()));
  const bool centred = (m_style & kUrlCentreHorizontally) != 0;
  const int32_t x = centred ? (client.x - extent.cx) / 2 : TextLeft(client.x, extent.cx);
  const int32_t y = (m_style & kUrlCentreVertically) ? (client.y - extent.cy) / 2 : 0;
  // Changes the reading order only; x is still the left edge of the text. The former alignment is
  // put back after drawing.
  const uint32_t align = dc.SetTextAlign(m_rtl ? TA_RTLREADING : 0);
  dc.ExtTextOut(x, y, 0, nullptr, shown.c_str(), static_cast<int32_t>(shown.size()));
  dc.SetTextAlign(align);
  dc.SelectFont(nullptr);
  // Frames the text while the link has the focus. With a client of 200 and a text of 100, the
  // frame starts at 0 and is 105 wide, or at 49 and 104 wide when centred.
  if (HasFocus()) {
    const int32_t left = centred ? std::max(1, (client.x - extent.cx) / 2 - 1) : x - 2;
    const int32_t width = std::min(centred ? extent.cx + 4 : extent.cx + 5, client.x - 1);
    const RECT r{left, y, left + width, y + extent.cy + 2};
    // Steps of two pixels give the dotted line.
    for (int32_t px = r.left; px < r.right; px += 2) {
      dc.FillSolidRect(RECT{px, r.top, px + 1, r.top + 1}, 0);
      dc.FillSolidRect(RECT{px, r.bottom - 1, px + 1, r.bottom}, 0);
    }
    for (int32_t py = r.top; py < r.bottom; py += 2) {
      dc.FillSolidRect(RECT{r.left, py, r.left + 1, py + 1}, 0);
      dc.FillSolidRect(RECT{r.right - 1, py, r.right, py + 1}, 0);
    }
  }
}

void CUrlControl::OnPaint(wxPaintEvent&) {
  // Created before the size test, because a paint handler has to make a wxPaintDC even when it
  // draws nothing.
  wxPaintDC paint(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // Straight onto the window, over the dialog's own background (whatever
  // the theme paints there).
  {
    // The block ends this context before the picture is drawn through `paint`, so the two do not
    // draw on the window at the same time.
    wxGCDC gc(paint);
    wxGraphicsContext* context = gc.GetGraphicsContext();
    auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    std::unique_ptr<CairoCanvas> canvas = cr ? CairoCanvas::Wrap(cr) : nullptr;
    if (canvas) {
      CCairoDevice device(std::move(canvas));
      PaintLink(device);
    }
  }
  if (m_picture.IsOk()) paint.DrawBitmap(m_picture, 0, 0, true);
}

// ---------------------------------------------------------------------------
// Registration and the wrappers

namespace {
// Gives null for a null window as well as for one of another class, so the wrappers below accept
// either.
CUrlControl* AsUrl(wxWindow* window) { return dynamic_cast<CUrlControl*>(window); }
}  // namespace

bool RegisterUrlControl() {
  RegisterControlClassFactory("URL", [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return new CUrlControl(parent, id, {}, style);
  });
  // The present hooks are read, one is changed and all are set again, so hooks installed by others
  // survive.
  DialogHooks hooks = GetDialogHooks();
  hooks.setUrl = [](wxWindow& control, const char16_t* text, const char16_t* target) {
    CUrlControl* url = AsUrl(&control);
    if (!url) return;
    // A null text keeps the one shown, while a null target clears the target; the tip is kept in
    // both cases.
    if (text) url->SetTextW(text);
    url->SetTarget(U16ToUtf8(target ? target : u""), url->GetTip());
  };
  SetDialogHooks(hooks);
  return true;
}

void UrlSetTarget(wxWindow* window, const char* target, const char* tip) {
  // A null target or tip becomes empty, so passing null for the tip removes it.
  if (CUrlControl* url = AsUrl(window)) url->SetTarget(target ? target : "", tip ? tip : "");
}

void UrlSetTargetWide(wxWindow* window, const char16_t* target, const char16_t* tip) {
  // The control stores target and tip as UTF-8, so both are converted here.
  if (CUrlControl* url = AsUrl(window)) url->SetTarget(U16ToUtf8(target ? target : u""), U16ToUtf8(tip ? tip : u""));
}

void UrlSetCallback(wxWindow* window, UrlCallback callback, void* context) {
  if (CUrlControl* url = AsUrl(window)) url->SetCallback(callback, context);
}

void UrlSetTip(wxWindow* window, const char* tip) {
  if (CUrlControl* url = AsUrl(window)) url->SetTip(tip ? tip : "");
}

void UrlSizeToText(wxWindow* window) {
  if (CUrlControl* url = AsUrl(window)) url->SizeToText();
}
