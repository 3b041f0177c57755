#pragma once
// Runs the peer program a benchmark measures beside ours: found on PATH,
// given its words directly (no shell), waited for. Its figure means
// nothing when it could not start or failed, so either ends the benchmark
// with a message naming the benchmark.

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

// The seconds the program took.
inline double TimedPeerRun(const char* bench, std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "%s: %s is not installed\n", bench, argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: %s failed (exit status %d)\n", bench, argv[0], status);
    std::exit(1);
  }
  return seconds;
}

}  // namespace benchsupport
