#pragma once
// Runs a piece of a test in a forked child, where it may limit itself (a
// full disk through RLIMIT_FSIZE, another user) or die without taking the
// test program with it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace testsupport {

// The wait status of a child that ran `body`; the child exits with what
// body returns (0-255). -1 when the child could not be started.
template <class Body>
int RunInChild(Body&& body) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(body() & 0xFF);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return status;
}

inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Inside a child: files may grow to at most `bytes`, as on a disk that is
// full. With `die`, a write past that kills the process (SIGXFSZ), as a
// crash in the middle of a save would; otherwise the write fails (EFBIG).
inline void LimitFileSize(rlim_t bytes, bool die) {
  std::signal(SIGXFSZ, die ? SIG_DFL : SIG_IGN);
  struct rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Inside a child: run as the unprivileged user (65534) when started as
// root, so that file permissions hold. False when that failed.
inline bool BecomeUnprivileged() {
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

}  // namespace testsupport
