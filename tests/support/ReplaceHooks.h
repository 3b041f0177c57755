#pragma once
// Hooks for the moment between writing a replacement file and renaming it
// over its target (platform/FileReplace.h).

#include <csignal>

#include "platform/FileReplace.h"

namespace testsupport {

// Kills the process where a crash would do the most harm.
inline bool CrashBeforeRename(const char*, const char*, void*) {
  std::raise(SIGKILL);
  return true;
}

// Counts the files saved while it lives; the saves go ahead.
class CountingSaves {
 public:
  CountingSaves() { fileio::SetReplaceHookForTests(&Count, this); }
  ~CountingSaves() { fileio::SetReplaceHookForTests(nullptr, nullptr); }
  CountingSaves(const CountingSaves&) = delete;
  CountingSaves& operator=(const CountingSaves&) = delete;

  int count() const { return m_count; }

 private:
  static bool Count(const char*, const char*, void* self) {
    ++static_cast<CountingSaves*>(self)->m_count;
    return true;
  }
  int m_count = 0;
};

}  // namespace testsupport
