/*
 * Keeps one process-wide set of window hooks behind a lock and hands out copies, so that callers
 * run them without holding it.
 */
#include "online/OnlineWindowHooks.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_hooksLock;

OnlineWindowHooks& Installed() {
  static OnlineWindowHooks hooks;
  return hooks;
}

}  // namespace

OnlineWindowHooks SetOnlineWindowHooks(OnlineWindowHooks hooks) {
  std::lock_guard<std::mutex> hold(g_hooksLock);
  // After the swap the parameter holds the previous set, which is what the caller gets back.
  std::swap(Installed(), hooks);
  return hooks;
}

OnlineWindowHooks GetOnlineWindowHooks() {
  std::lock_guard<std::mutex> hold(g_hooksLock);
  return Installed();
}

OnlineBusyCursor::OnlineBusyCursor() {
  OnlineWindowHooks hooks = GetOnlineWindowHooks();
  // The end that goes with this begin, even should the hooks change meanwhile.
  if (hooks.beginBusy && hooks.endBusy && hooks.beginBusy()) m_end = std::move(hooks.endBusy);
}

OnlineBusyCursor::~OnlineBusyCursor() {
  if (m_end) m_end();
}
