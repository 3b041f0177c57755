#include "foundation/drawing/GlobalLock.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

std::recursive_mutex g_lock;
std::atomic<bool> g_enabled{false};
// Per thread, whether each open entry took the mutex: the lock may be
// enabled between an Enter and its Leave, and a Leave must unlock exactly
// what its Enter locked. Bit i is entry i (deeper nesting is counted only).
thread_local uint64_t t_lockedBits = 0;
thread_local int t_depth = 0;

}  // namespace

void EnableGlobalLock(bool enabled) { g_enabled = enabled; }

void EnterGlobalLock() {
  const bool lock = g_enabled.load();
  if (lock) g_lock.lock();
  if (t_depth < 64 && lock) t_lockedBits |= uint64_t{1} << t_depth;
  else if (t_depth < 64) t_lockedBits &= ~(uint64_t{1} << t_depth);
  ++t_depth;
  // Beyond 64 nested entries every entry locks while enabled; the switch
  // is only flipped at start-up, before anything nests that deep.
}

void LeaveGlobalLock() {
  if (t_depth == 0) return;  // a Leave without its Enter changes nothing
  --t_depth;
  const bool locked = t_depth < 64 ? (t_lockedBits >> t_depth) & 1 : g_enabled.load();
  if (locked) g_lock.unlock();
}

GlobalLockScope::GlobalLockScope() : m_entered(true) { EnterGlobalLock(); }
GlobalLockScope::~GlobalLockScope() {
  if (m_entered) LeaveGlobalLock();
}
