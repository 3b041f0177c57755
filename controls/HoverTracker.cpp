#include "controls/HoverTracker.h"

#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "controls/DataTip.h"
#include "controls/WindowHandle.h"

wxDEFINE_EVENT(EVT_ZQ_HOVER, HoverEvent);

HoverEvent::HoverEvent(uint32_t message, intptr_t wParam, intptr_t lParam)
    : wxEvent(0, EVT_ZQ_HOVER), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

bool DispatchHoverMessage(IHoverTarget& target, uint32_t message, intptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kHoverLeave: target.OnHoverLeave(wParam, lParam); return true;
    case kHoverRest: target.OnHoverRest(wParam, lParam); return true;
    case kHoverShowTip: target.OnHoverShowTip(wParam, lParam); return true;
    case kHoverHideTip: target.OnHoverHideTip(wParam, lParam); return true;
    default: return false;
  }
}

void CHoverTracker::Restart() {
  m_stage = 0;
  m_start = m_host.TickCount();
  m_last = m_host.CursorPos();
}

void CHoverTracker::Send(uint32_t message) { m_host.Send(m_window, message, m_wParam, m_lParam); }

void CHoverTracker::SetWindow(HWND window) {
  if (window == m_window) return;
  const HWND old = m_window;
  const bool oldExists = old && m_host.IsWindow(old);
  const intptr_t oldW = m_wParam, oldL = m_lParam;
  // The new state is complete before the old window hears of it, so that
  // what it does in answer (tracking itself again, hiding its tip) meets a
  // consistent tracker.
  m_window = window;
  m_wParam = m_lParam = 0;
  m_displayTime = kHoverDefaultDisplayTime;
  Restart();
  if (window) m_host.PointerMoved();
  if (oldExists) m_host.Send(old, kHoverLeave, oldW, oldL);
  // Watched after the message: the old window's existence was read above.
  if (m_window == window) m_host.Watch(window);
}

void CHoverTracker::SetWindowAndParams(HWND window, intptr_t wParam, intptr_t lParam) {
  SetWindow(window);
  if (m_window != window) return;  // the old window's answer tracked another
  m_wParam = wParam;
  m_lParam = lParam;
  Restart();
}

void CHoverTracker::Forget(HWND window) {
  if (!window || window != m_window) return;
  m_window = nullptr;
  m_host.Watch(nullptr);
}

void CHoverTracker::Tick() {
  if (!m_window) return;
  if (!m_host.IsWindow(m_window)) {
    m_window = nullptr;
    m_host.Watch(nullptr);
    return;
  }
  if (m_stage != 3) {
    const POINT cursor = m_host.CursorPos();
    if (m_stage != 2 && !m_host.HasCapture(m_window) && !m_host.IsUnderCursor(m_window, cursor)) {
      const HWND left = m_window;
      const intptr_t w = m_wParam, l = m_lParam;
      m_window = nullptr;
      m_host.Watch(nullptr);
      m_host.Send(left, kHoverLeave, w, l);
      return;
    }
    if (std::abs(cursor.x - m_last.x) > 3 || std::abs(cursor.y - m_last.y) > 3) {
      const bool wasShown = m_stage == 2;
      m_stage = 0;
      m_last = cursor;
      m_start = m_host.TickCount();
      m_host.PointerMoved();
      if (wasShown) Send(kHoverHideTip);
      return;
    }
  }
  const uint32_t now = m_host.TickCount();
  // A clock that wrapped counts as no time at all, and the wait starts again
  // from now: measured from the old start the mouse would have to move
  // before anything could happen again.
  if (now < m_start) {
    m_start = now;
    return;
  }
  const uint32_t elapsed = now - m_start;
  if (elapsed < kHoverDelay) return;
  switch (m_stage) {
    case 0:
      m_stage = 1;
      Send(kHoverRest);
      break;
    case 1:
      if (elapsed > 2 * kHoverDelay) {
        m_stage = 2;
        m_start = now;
        const HWND shown = m_window;
        Send(kHoverShowTip);
        // A window that captured the mouse meanwhile keeps its tip until the
        // time is over, wherever the cursor goes.
        if (m_window == shown && m_stage == 2 && m_host.HasCapture(m_window)) m_stage = 3;
      }
      break;
    case 2:
    case 3:
      if (elapsed > m_displayTime) {
        m_stage = 4;
        m_start = now;
        Send(kHoverHideTip);
      }
      break;
    default:
      break;
  }
}

// --- the program's tracker

namespace {

std::atomic<HoverClock> g_clock{nullptr};

class WxHoverHost final : public IHoverHost {
 public:
  uint32_t TickCount() override {
    if (const HoverClock clock = g_clock.load()) return clock();
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  POINT CursorPos() override {
    const wxPoint p = wxGetMousePosition();
    return POINT{p.x, p.y};
  }
  void Watch(HWND window) override { m_watched = ToWindow(window); }
  bool IsWindow(HWND window) override {
    wxWindow* watched = m_watched.get();
    return window && watched == ToWindow(window) && !watched->IsBeingDeleted();
  }
  bool IsUnderCursor(HWND window, POINT cursor) override {
    wxWindow* at = wxFindWindowAtPoint(wxPoint(cursor.x, cursor.y));
    // The tip lets the pointer through to what lies below it: over the tip
    // the mouse is still over the window that showed it.
    if (at && IsDataTipWindow(at)) return true;
    return at == ToWindow(window);
  }
  bool HasCapture(HWND window) override { return window && wxWindow::GetCapture() == ToWindow(window); }
  void PointerMoved() override { ForgetDataTipPlace(); }
  void Send(HWND handle, uint32_t message, intptr_t wParam, intptr_t lParam) override {
    wxWindow* window = ToWindow(handle);
    if (!window) return;
    if (auto* target = dynamic_cast<IHoverTarget*>(window)) {
      DispatchHoverMessage(*target, message, wParam, lParam);
      return;
    }
    HoverEvent event(message, wParam, lParam);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }

 private:
  wxWeakRef<wxWindow> m_watched;
};

}  // namespace

CHoverTracker& GetHoverTracker() {
  static WxHoverHost host;
  static CHoverTracker tracker(host);
  return tracker;
}

void HoverTrackerTick() { GetHoverTracker().Tick(); }

HoverClock SetHoverClock(HoverClock clock) { return g_clock.exchange(clock); }
