#pragma once
// The one program-wide lock: the image cache's list and the closing and
// cancelling of network handles run inside it. It does nothing until the
// application enables it at start-up, so code that runs before (and tests
// that need no threads) pays nothing. The lock is recursive: a holder may
// enter again.

// Turns the lock on (or off, for tests that reset the process state).
void EnableGlobalLock(bool enabled);
void EnterGlobalLock();
void LeaveGlobalLock();

// Holds the lock for one scope.
class GlobalLockScope {
 public:
  GlobalLockScope();
  ~GlobalLockScope();
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;

 private:
  bool m_entered;
};
