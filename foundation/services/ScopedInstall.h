#pragma once
// Installs an implementation into one of the program's process-wide slots (a
// seam, a host, a dictionary) for the life of a scope and puts the one before
// back. Install is the slot's setter, which returns the implementation it
// replaces.

template <class Slot, Slot* (*Install)(Slot*)>
class ScopedInstall {
 public:
  explicit ScopedInstall(Slot* implementation) : m_previous(Install(implementation)) {}
  ~ScopedInstall() { Install(m_previous); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  Slot* m_previous;
};
