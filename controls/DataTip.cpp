/*
 * Shows one shared pop-up text tip at the cursor or a given point and hides it on a key, a button
 * press, a wheel turn or a pointer move away. The show functions for other encodings convert their
 * text to UTF-16 and end in ShowDataTip, which checks whether a tip may appear, keeps text and
 * font in the shared state, then measures, places and shows the window. Painting lays the same
 * text out again from that state. An event filter, installed before the window appears, watches
 * the program's input and calls HideDataTip; a DataTipMenuScope blocks tips while it lives.
 */
#include "controls/DataTip.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "controls/DialogBase.h"
#include "controls/Fonts.h"
#include "controls/HoverTracker.h"
#include "controls/Monitors.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/drawing/TextLayout.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/CairoCanvas.h"

namespace {

constexpr uint32_t kTipLayoutFlags = kTextLayoutMultiLine | kTextLayoutWidenInSteps;
// The gap between the cursor and a tip moved above it.
constexpr int32_t kAboveCursorGap = 4;

COLORREF FromWxColour(const wxColour& c) {
  return static_cast<COLORREF>(c.Red()) | (static_cast<COLORREF>(c.Green()) << 8) |
         (static_cast<COLORREF>(c.Blue()) << 16);
}

bool AnyWindowActive() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window); top && top->IsShown() && top->IsActive()) return true;
  return wxWindow::FindFocus() != nullptr;
}

std::atomic<ForegroundProbe> g_foreground{nullptr};

class CDataTipWindow;
// The weak reference turns null when wx destroys the window along with its owner, so a later show
// can make a new one.
wxWeakRef<CDataTipWindow> g_tip;

// hooksArmed says the filter should act, filterInstalled that wx holds it. They differ after a
// hide from inside the filter, until the deferred removal runs.
struct TipState {
  std::u16string text;
  DrawFont font;
  POINT shownAt{0, 0};  // the cursor at the last show
  bool everShown = false;
  bool filterInstalled = false;
  bool hooksArmed = false;
  bool inFilter = false;
  int menusOpen = 0;
};
TipState& State() {
  static TipState state;
  return state;
}

// The thread hooks of the tip: they watch every key and mouse event of the
// program while a tip shows.
class TipEventFilter final : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override;
};
TipEventFilter& Filter() {
  static TipEventFilter filter;
  return filter;
}

void RemoveHooks() {
  TipState& state = State();
  state.hooksArmed = false;
  if (!state.filterInstalled) return;
  if (state.inFilter) {
    // The filter list is being walked: let it go once the walk is over,
    // unless a new tip armed it again meanwhile.
    if (wxTheApp)
      wxTheApp->CallAfter([] {
        TipState& s = State();
        if (!s.hooksArmed && s.filterInstalled) {
          wxEvtHandler::RemoveFilter(&Filter());
          s.filterInstalled = false;
        }
      });
    return;
  }
  wxEvtHandler::RemoveFilter(&Filter());
  state.filterInstalled = false;
}

void InstallHooks() {
  TipState& state = State();
  state.hooksArmed = true;
  // A filter still waiting for its deferred removal is simply armed again; adding the same object
  // twice would break wx's list, which links filters through the objects themselves.
  if (state.filterInstalled) return;
  wxEvtHandler::AddFilter(&Filter());
  state.filterInstalled = true;
}

class CDataTipWindow final : public wxPopupWindow {
 public:
  explicit CDataTipWindow(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetName("DataTip");
    Bind(wxEVT_PAINT, &CDataTipWindow::OnPaint, this);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    wxGraphicsContext* context = dc.GetGraphicsContext();
    // The native context is a cairo_t where wx draws through cairo, as on GTK; the cast depends on
    // that.
    auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (!cr) return;
    std::unique_ptr<CairoCanvas> canvas = CairoCanvas::Wrap(cr);
    if (!canvas) return;
    CCairoDevice device(std::move(canvas));
    const wxSize size = GetClientSize();
    const RECT whole{0, 0, size.x, size.y};
    device.FillSolidRect(whole, FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    // Half way between the tip's text and background colours: a frame that
    // shows on light tips and on the dark tips of dark themes alike.
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
    const wxColour paper = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    const wxColour frame((ink.Red() + paper.Red()) / 2, (ink.Green() + paper.Green()) / 2,
                         (ink.Blue() + paper.Blue()) / 2);
    const DrawPen border{FromWxColour(frame), 0, false};
    const DrawBrush hollow{0, true};
    const HPEN oldPen = device.SelectPen(&border);
    const HBRUSH oldBrush = device.SelectBrush(&hollow);
    device.Rectangle(whole);
    // The device outlives border and hollow, whose addresses it was given, so the old pen and
    // brush go back first.
    device.SelectPen(oldPen);
    device.SelectBrush(oldBrush);

    const TipState& state = State();
    const HFONT oldFont = device.SelectFont(&state.font);
    device.SetBkMode(TRANSPARENT);
    device.SetTextColor(FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT)));
    // ShowDataTip must cut and wrap the text in the same way, or the painted lines would not fit
    // the measured window.
    const int32_t length =
        static_cast<int32_t>(std::min<size_t>(state.text.size(), kDataTipMaxPaintedChars));
    TextBuffer layout;
    BuildTextLayout(device, layout, state.text.data(), static_cast<int32_t>(CodePointCutLength(state.text, length)),
                    kDataTipWrapWidth, kTipLayoutFlags);
    // Inside the one-pixel border, 2 pixels from the left edge (and from the
    // right one when the text reads right to left).
    const uint32_t previous = SetRightToLeftTextAlign(IsRightToLeftLayout() ? TA_RTLREADING : 0);
    DrawTextLayout(device, layout, RECT{3, 1, size.x - 3, size.y - 1}, 0, kColorTransparent);
    SetRightToLeftTextAlign(previous);
    device.SelectFont(oldFont);
  }
};

CDataTipWindow* TipWindow() {
  if (CDataTipWindow* tip = g_tip.get(); tip && !tip->IsBeingDeleted()) return tip;
  RegisterDataTip();
  return g_tip.get();
}

POINT CursorOf(const wxEvent& event) {
  if (const auto* mouse = dynamic_cast<const wxMouseEvent*>(&event))
    if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject())) {
      const wxPoint p = window->ClientToScreen(mouse->GetPosition());
      return POINT{p.x, p.y};
    }
  const wxPoint p = wxGetMousePosition();
  return POINT{p.x, p.y};
}

int TipEventFilter::FilterEvent(wxEvent& event) {
  TipState& state = State();
  if (!state.hooksArmed) return Event_Skip;
  const wxEventType type = event.GetEventType();
  bool hide = false;
  if (type == wxEVT_KEY_DOWN) {
    const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
    hide = key != WXK_SHIFT && key != WXK_CONTROL && key != WXK_RAW_CONTROL;
  } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
             type == wxEVT_AUX1_DOWN || type == wxEVT_AUX2_DOWN || type == wxEVT_MOUSEWHEEL) {
    hide = true;
  } else if (type == wxEVT_MOTION) {
    const POINT at = CursorOf(event);
    // A motion event at the spot where the tip was shown is no movement. With the tip shown at
    // 200,150 a motion to 201,150 hides it, unless that point lies over the tip itself.
    const bool moved = at.x != state.shownAt.x || at.y != state.shownAt.y;
    CDataTipWindow* tip = g_tip.get();
    const bool overTip = tip && tip->IsShown() && tip->GetScreenRect().Contains(at.x, at.y);
    hide = moved && !overTip;
  }
  if (hide) {
    state.inFilter = true;
    HideDataTip();
    state.inFilter = false;
  }
  return Event_Skip;
}

}  // namespace

DrawFont ToDrawFont(const wxFont& font) {
  DrawFont out;
  if (!font.IsOk()) return out;
  out.face = font.GetFaceName().utf8_string();
  const int dpi = -GetScreenHeightUnit();
  // A point is 1/72 inch, so 9 points at 96 dpi give a height of 12; tiny sizes are raised to 1.
  out.height = std::max(1, static_cast<int32_t>(std::lround(font.GetFractionalPointSize() * dpi / 72.0)));
  out.weight = font.GetNumericWeight();
  out.italic = font.GetStyle() != wxFONTSTYLE_NORMAL;
  out.underline = font.GetUnderlined();
  return out;
}

uint32_t DataTipDisplayTime(size_t characters) {
  // 50 characters give 6400, raised to 10000; 1000 give 128000; from 2344 on the cap of 300000
  // holds. The product is 64 bits wide, so a long text cannot wrap round to a short time.
  const uint64_t time = static_cast<uint64_t>(characters) * 128;
  return static_cast<uint32_t>(std::clamp<uint64_t>(time, 10000, 300000));
}

POINT PlaceDataTip(POINT anchor, bool pointGiven, uint32_t options, SIZE size, const RECT& work, bool rightToLeft) {
  POINT p = anchor;
  if (pointGiven) {
    // Moves the window back by the text's inset, so that the text rectangle, not the border,
    // starts at the given point.
    if (options & kDataTipAdjustPoint) {
      p.x -= 3;
      p.y -= 1;
    }
  } else {
    p.x = rightToLeft ? anchor.x + 10 - size.cx : anchor.x - 10;
    // For a cursor at y 1000, a tip 50 high and a work area of 0 to 1040, the tip would start at
    // 1025 and end at 1075, so it moves up to 946 and ends 4 pixels above the cursor.
    p.y = anchor.y + 25;
    // Pulled up into the work area the tip would cover the cursor and what
    // it points at: it goes above the cursor instead where there is room.
    if (p.y + size.cy > work.bottom && anchor.y - kAboveCursorGap - size.cy >= work.top)
      p.y = anchor.y - kAboveCursorGap - size.cy;
  }
  if (p.x + size.cx > work.right) p.x = work.right - size.cx;
  if (p.y + size.cy > work.bottom) p.y = work.bottom - size.cy;
  // Left and top are applied last, so a tip larger than the work area keeps its top left corner
  // visible and runs off at the right or bottom.
  p.x = std::max(p.x, work.left);
  p.y = std::max(p.y, work.top);
  return p;
}

ForegroundProbe SetDataTipForegroundProbe(ForegroundProbe probe) { return g_foreground.exchange(probe); }

// Makes the window hidden, as a child of the program's top window, which owns it; fails while
// there is no such window.
bool RegisterDataTip() {
  if (g_tip.get()) return true;
  wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!owner || owner->IsBeingDeleted()) return false;
  auto* tip = new CDataTipWindow(owner);
  tip->Hide();
  g_tip = tip;
  return true;
}

void ShowDataTip(const char16_t* text, const POINT* point, const DrawFont* font, uint32_t options) {
  if (!text || !*text) return;
  TipState& state = State();
  if (state.menusOpen > 0) return;
  const wxPoint mouse = wxGetMousePosition();
  const POINT cursor{mouse.x, mouse.y};
  // A tip is not shown again while the cursor rests where the last one appeared, even with other
  // text, so one dismissed by a key or click does not come straight back. ForgetDataTipPlace lifts
  // this.
  if (state.everShown && cursor.x == state.shownAt.x && cursor.y == state.shownAt.y) return;
  const ForegroundProbe probe = g_foreground.load();
  if (!(probe ? probe() : AnyWindowActive())) return;
  CDataTipWindow* tip = TipWindow();
  if (!tip) return;

  if (font) {
    state.font = *font;
  } else if (const wxFont* documentFont = GetDocumentFont1()) {
    state.font = ToDrawFont(*documentFont);
  } else {
    state.font = ToDrawFont(GetDialogFont());
  }
  state.text = text;

  // Measured where it is painted: text measures the same on every surface.
  SIZE size{0, 0};
  if (std::unique_ptr<CCairoDevice> measure = CCairoDevice::CreateImage(1, 1)) {
    measure->SelectFont(&state.font);
    TextBuffer layout;
    const int32_t length = static_cast<int32_t>(
        CodePointCutLength(state.text, std::min<size_t>(state.text.size(), kDataTipMaxPaintedChars)));
    BuildTextLayout(*measure, layout, state.text.data(), length, kDataTipWrapWidth, kTipLayoutFlags);
    // The margins match the paint rectangle: a layout 100 by 20 gives a window of 106 by 23, with
    // the text running from x 3 to 103.
    const uint64_t measured = GetTextLayoutSize(layout);
    size = SIZE{PackedSizeWidth(measured) + 6, PackedSizeHeight(measured) + 3};
  }
  const POINT anchor = point ? *point : cursor;
  const RECT work = GetMonitorWorkRect(MonitorFromPointNearest(anchor.x, anchor.y));
  const POINT at = PlaceDataTip(anchor, point != nullptr, options, size, work, IsRightToLeftLayout());

  // Set before the hooks go in, as the filter compares motion with it. Refused calls return above
  // and leave the old place untouched.
  state.shownAt = cursor;
  state.everShown = true;
  GetHoverTracker().SetDisplayTime(DataTipDisplayTime(state.text.size()));
  InstallHooks();
  tip->SetSize(at.x, at.y, size.cx, size.cy);
  // An already visible tip that keeps its size could otherwise go on showing the old text.
  tip->Refresh();
  if (!tip->IsShown()) tip->Show();  // a pop-up shows without taking the focus
}

void ShowDataTipWide(const char16_t* text) { ShowDataTip(text, nullptr, nullptr, 0); }

void ShowDataTipUtf8(const char* text) {
  if (!text || !*text) return;
  const std::u16string wide = Utf8ToU16(text);
  ShowDataTip(wide.c_str(), nullptr, nullptr, 0);
}

void ShowDataTipAnsi(const char* text) {
  if (!text || !*text) return;
  TextBuffer buffer;
  buffer.AssignString(text);
  // Non-zero means the conversion failed; Latin-1 then gives each byte a character, so some text
  // still appears.
  if (ConvertToWide(buffer, GetAnsiCodePage()) != 0) {
    std::u16string latin;
    AppendLatin1ToWide(latin, text);
    ShowDataTip(latin.c_str(), nullptr, nullptr, 0);
    return;
  }
  ShowDataTip(buffer.GetWideChars(), nullptr, nullptr, 0);
}

void ShowDataTipPacked(const char* packed) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  ShowDataTip(wide.c_str(), nullptr, nullptr, 0);
}

void ShowDataTipPackedAt(const char* packed, POINT point, const DrawFont* font, uint32_t options) {
  if (IsPackedTextNullOrEmpty(packed)) return;
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  ShowDataTip(wide.c_str(), &point, font, options);
}

void HideDataTip() {
  RemoveHooks();
  if (CDataTipWindow* tip = g_tip.get(); tip && tip->IsShown()) tip->Hide();
}

DataTipMenuScope::DataTipMenuScope() {
  // A count, not a flag, so nested menus keep tips blocked until the outermost closes.
  ++State().menusOpen;
  HideDataTip();
}

DataTipMenuScope::~DataTipMenuScope() { --State().menusOpen; }

bool IsDataTipMenuOpen() { return State().menusOpen > 0; }

void ForgetDataTipPlace() { State().everShown = false; }

bool IsDataTipShown() {
  const CDataTipWindow* tip = g_tip.get();
  return tip && tip->IsShown();
}

std::u16string GetDataTipText() { return State().text; }

wxWindow* GetDataTipWindow() { return g_tip.get(); }

bool IsDataTipWindow(const wxWindow* window) {
  const wxWindow* tip = g_tip.get();
  // Climbs the parents, so a window inside the tip counts as well; without a tip the answer is
  // false.
  for (; tip && window; window = window->GetParent())
    if (window == tip) return true;
  return false;
}
