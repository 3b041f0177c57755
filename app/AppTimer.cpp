/*
 * Tick lowers countdowns that set off repaint, housekeeping and date work; OnIdle can flush a
 * repaint sooner.
 */
#include "app/AppTimer.h"

void ApplicationTimer::FlushRepaint() {
  m_repaintPending = false;
  m_work.FlushRepaint();
}

void ApplicationTimer::Tick(uint32_t now) {
  m_currentTick = now;
  m_work.HoverTick();
  if (m_repaintPending && !m_repaintSuppressed) {
    // Tested before it is lowered: 2, 1, 0, -1 flushes on the fourth tick.
    if (m_repaintCountdown-- < 0) FlushRepaint();
  }
  if (m_housekeepingCountdown-- < 0 || m_work.IsMemoryLow()) {
    m_housekeepingCountdown = 4;
    m_work.MemoryHousekeeping();
  }
  if (m_dateCountdown-- < 0) {
    m_dateCountdown = 2400;
    m_work.RefreshToday();
  }
}

void ApplicationTimer::OnIdle() {
  if (m_repaintPending && !m_repaintSuppressed) FlushRepaint();
}
