#pragma once
// The application's background work on the user-interface thread, one step
// every 250 ms: the hover tracker's tick, the deferred repaint (on the
// fourth tick after it was asked for, or earlier when the program is idle),
// the memory watch's housekeeping (every sixth tick, or at once when memory
// runs low) and today's date (every 2402nd tick).
//
// The work itself is the program's (TimerWork); the counting lives here,
// without windows, so that it can be run with a fake clock.

#include <cstdint>

class TimerWork {
 public:
  virtual ~TimerWork() = default;
  virtual void HoverTick() = 0;
  virtual void FlushRepaint() = 0;
  virtual bool IsMemoryLow() = 0;
  virtual void MemoryHousekeeping() = 0;
  virtual void RefreshToday() = 0;
};

class ApplicationTimer {
 public:
  explicit ApplicationTimer(TimerWork& work) : m_work(work) {}

  // One step of the timer; `now` is the clock in milliseconds.
  void Tick(uint32_t now);
  // A repaint is due: flushed on the fourth tick from now at the latest.
  void ScheduleRepaint() { m_repaintCountdown = 2; m_repaintPending = true; }
  // The program is idle: a pending repaint is done now (unless suppressed).
  void OnIdle();
  // While suppressed (a drag, a modal loop), pending repaints wait.
  void SuppressRepaint(bool on) { m_repaintSuppressed = on; }
  bool IsRepaintPending() const { return m_repaintPending; }
  uint32_t GetCurrentTick() const { return m_currentTick; }
  // Forgets a pending repaint (the window went away) without doing it.
  void CancelRepaint() { m_repaintPending = false; }

 private:
  void FlushRepaint();

  TimerWork& m_work;
  uint32_t m_currentTick = 0;
  int32_t m_repaintCountdown = 0;
  bool m_repaintPending = false;
  bool m_repaintSuppressed = false;
  int32_t m_housekeepingCountdown = 0;
  int32_t m_dateCountdown = 0;
};
