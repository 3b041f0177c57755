#pragma once
// Hover tracking: which window the mouse rests over, and when that window
// should show or hide its tip. One window is tracked at a time; the window
// makes itself the tracked one on every mouse move (SetWindow), and the
// application timer ticks the tracker every 250 ms. The tracker then tells
// the window, by the hover messages below:
//
//   0x843  the mouse left the window, or another window is tracked now
//   0x844  the mouse has rested for the hover delay (200 ms)
//   0x845  the mouse has rested for twice the delay: show the tip
//   0x846  the tip's time is over, or the mouse moved while it was shown:
//          hide it
//
// Each message carries the two parameters the window gave with
// SetWindowAndParams (both 0 after SetWindow), so that a grid can name the
// cell the tip is for.
//
// The stages: 0 resting not yet long enough, 1 rested (0x844 sent), 2 tip
// shown, 3 tip shown while the window has the mouse captured (the cursor is
// not watched then), 4 tip timed out (nothing until the mouse moves). A move
// of more than 3 pixels on either axis starts again at stage 0. Leaving the
// window ends the tracking (0x843), except while a tip is shown or the
// window has the mouse captured.
//
// The tip's display time starts at 15000 ms for a newly tracked window; a
// shown DataTip sets it from its text (controls/DataTip.h).
//
// The tracker reaches the windows, the cursor and the clock only through its
// host, so the stages can be run with a fake clock and fake windows; the
// program's tracker (GetHoverTracker) has a host over wx. Main thread only.

#include <wx/event.h>

#include <cstdint>

#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

inline constexpr uint32_t kHoverLeave = 0x843;
inline constexpr uint32_t kHoverRest = 0x844;
inline constexpr uint32_t kHoverShowTip = 0x845;
inline constexpr uint32_t kHoverHideTip = 0x846;

inline constexpr uint32_t kHoverDelay = 200;
inline constexpr uint32_t kHoverDefaultDisplayTime = 15000;

// What a window does with the hover messages. A window of ours that shows
// tips implements it; the wx host calls these methods, and windows that do
// not implement it receive a HoverEvent (wxEVT_ZQ_HOVER) instead.
class IHoverTarget {
 public:
  virtual ~IHoverTarget() = default;
  virtual void OnHoverLeave(intptr_t wParam, intptr_t lParam) { (void)wParam, (void)lParam; }
  virtual void OnHoverRest(intptr_t wParam, intptr_t lParam) { (void)wParam, (void)lParam; }
  virtual void OnHoverShowTip(intptr_t wParam, intptr_t lParam) { (void)wParam, (void)lParam; }
  virtual void OnHoverHideTip(intptr_t wParam, intptr_t lParam) { (void)wParam, (void)lParam; }
};
// The hover message of a window that is no IHoverTarget: GetMessage() is
// 0x843-0x846.
class HoverEvent : public wxEvent {
 public:
  HoverEvent(uint32_t message = 0, intptr_t wParam = 0, intptr_t lParam = 0);
  wxEvent* Clone() const override { return new HoverEvent(*this); }
  uint32_t GetMessage() const { return m_message; }
  intptr_t GetWParam() const { return m_wParam; }
  intptr_t GetLParam() const { return m_lParam; }

 private:
  uint32_t m_message;
  intptr_t m_wParam;
  intptr_t m_lParam;
};
wxDECLARE_EVENT(EVT_ZQ_HOVER, HoverEvent);

// Calls the method of a hover message; false for any other message.
bool DispatchHoverMessage(IHoverTarget& target, uint32_t message, intptr_t wParam, intptr_t lParam);

class IHoverHost {
 public:
  virtual ~IHoverHost() = default;
  // Milliseconds; may wrap.
  virtual uint32_t TickCount() = 0;
  // Screen coordinates.
  virtual POINT CursorPos() = 0;
  // The tracker names the window it tracks from now on (null: none), so
  // that the host can tell when it is destroyed.
  virtual void Watch(HWND window) = 0;
  // False once the window was destroyed.
  virtual bool IsWindow(HWND window) = 0;
  virtual bool IsUnderCursor(HWND window, POINT cursor) = 0;
  virtual bool HasCapture(HWND window) = 0;
  virtual void Send(HWND window, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
  // The tracker saw the pointer go somewhere else: into a window it had not
  // tracked, or more than its slack away from where it rested.
  virtual void PointerMoved() {}
};

class CHoverTracker {
 public:
  explicit CHoverTracker(IHoverHost& host) : m_host(host) {}

  // A window that differs from the tracked one: the old one (when it still
  // exists) receives 0x843, and the new one is tracked from stage 0 with
  // both parameters 0 and the display time back at 15000 ms. The same
  // window again changes nothing.
  void SetWindow(HWND window);
  // SetWindow, then the new parameters and a restart at stage 0.
  void SetWindowAndParams(HWND window, intptr_t wParam, intptr_t lParam);
  // Stops tracking when that window is the tracked one (no message).
  void Forget(HWND window);
  // One step of the application timer.
  void Tick();

  // Clamped by the caller (DataTipDisplayTime).
  void SetDisplayTime(uint32_t milliseconds) { m_displayTime = milliseconds; }
  uint32_t GetDisplayTime() const { return m_displayTime; }
  HWND GetWindow() const { return m_window; }
  int GetStage() const { return m_stage; }
  intptr_t GetWParam() const { return m_wParam; }
  intptr_t GetLParam() const { return m_lParam; }

 private:
  void Restart();
  void Send(uint32_t message);

  IHoverHost& m_host;
  HWND m_window = nullptr;
  intptr_t m_wParam = 0;
  intptr_t m_lParam = 0;
  int m_stage = 0;
  uint32_t m_start = 0;
  POINT m_last{0, 0};
  uint32_t m_displayTime = kHoverDefaultDisplayTime;
};

// The program's tracker, over wx windows, the pointer and the program's
// clock. Created on first use.
CHoverTracker& GetHoverTracker();
// The application timer's tick of the program's tracker.
void HoverTrackerTick();
// The clock of the program's tracker (null: the program's tick counter);
// tests run the stages over real windows with a clock of their own.
using HoverClock = uint32_t (*)();
HoverClock SetHoverClock(HoverClock clock);
