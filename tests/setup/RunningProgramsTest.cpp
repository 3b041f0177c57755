// Programs found by what they run (/proc/<pid>/exe): a copy of a program
// at another path is another program, a deleted program still runs as its
// path, finding signals nobody, closing sends SIGTERM and ending SIGKILL;
// a program that will not close makes a silent close fail after its wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "setup/Installer.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A copy of sleep at `path`, started; with `ignoreTerm` it ignores SIGTERM
// (an ignored signal stays ignored across exec).
pid_t StartSleeper(const std::string& path, bool ignoreTerm) {
  if (!fs::exists(path)) fs::copy_file("/bin/sleep", path);
  std::string program = path, seconds = "60";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  struct sigaction old {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (ignoreTerm) sigaction(SIGTERM, &ignore, &old);
  pid_t pid = -1;
  posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (ignoreTerm) sigaction(SIGTERM, &old, nullptr);
  // Until it runs its program (the exec has happened).
  for (int i = 0; i < 200 && setup::RunningInstances(path).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pid;
}

// How the child ended: the signal that ended it, 0 for an exit, -1 when it
// still runs after a second.
int EndOf(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace

TEST(RunningPrograms, FoundByTheirProgramAndSignalledAsAsked) {
  testsupport::TempDir dir;
  const std::string path = dir / "zarquel";
  const std::string other = dir / "other";
  const pid_t first = StartSleeper(path, false);
  const pid_t second = StartSleeper(other, false);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(setup::RunningInstances(path), std::vector<pid_t>{first});
  EXPECT_EQ(setup::ApplyToRunningInstances(path, setup::InstanceAction::kFind), first);
  EXPECT_EQ(EndOf(first), -1) << "finding signals nothing";
  EXPECT_EQ(setup::ApplyToRunningInstances(dir / "nothing", setup::InstanceAction::kClose), 0);

  // Deleted while it runs: still the program of that path.
  fs::remove(path);
  EXPECT_EQ(setup::RunningInstances(path), std::vector<pid_t>{first});
  EXPECT_EQ(setup::ApplyToRunningInstances(path, setup::InstanceAction::kClose), first);
  EXPECT_EQ(EndOf(first), SIGTERM);
  EXPECT_TRUE(setup::RunningInstances(path).empty()) << "an ended program no longer counts";
  EXPECT_EQ(EndOf(second), -1) << "the other program was left alone";
  kill(second, SIGKILL);
  waitpid(second, nullptr, 0);
}

TEST(RunningPrograms, AProgramThatWillNotCloseFailsASilentCloseAndIsEndedOnRequest) {
  testsupport::TempDir dir;
  const std::string path = dir / "zarquel";
  const pid_t stubborn = StartSleeper(path, true);
  ASSERT_GT(stubborn, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(setup::CloseRunningProgram(path, nullptr, true, 400));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_EQ(EndOf(stubborn), -1) << "SIGTERM was ignored";
  EXPECT_EQ(setup::ApplyToRunningInstances(path, setup::InstanceAction::kTerminate), stubborn);
  EXPECT_EQ(EndOf(stubborn), SIGKILL);
  EXPECT_TRUE(setup::CloseRunningProgram(path, nullptr, true, 400)) << "nothing runs it any more";
}
