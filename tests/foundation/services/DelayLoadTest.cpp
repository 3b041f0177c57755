/*
 * Checks libraries that are loaded on first use, name lookup among them, and the search for the
 * shell opener. A provider pairs a probe, which says whether the library is there, with a table of
 * exports. The first question to a library runs the probe and settles its state for good, so each
 * test builds its own library and resets the shared probe counter and answer first.
 */
#include "foundation/services/DelayLoad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Atomic because the threaded test may reach the probe from several threads. The plain answer flag
// is set before those threads start.
std::atomic<int> g_probeCalls{0};
bool g_probeAnswer = false;

bool CountingProbe() {
  ++g_probeCalls;
  return g_probeAnswer;
}

int Seven() { return 7; }
int Eight() { return 8; }

// The functions are stored under a generic pointer type, so a caller must cast back to the real
// signature before calling, as GetProcAs<int (*)()> does below.
const DelayLoadedExport kExports[] = {
    {"Seven", reinterpret_cast<DelayLoadedProc>(&Seven)},
    {"Eight", reinterpret_cast<DelayLoadedProc>(&Eight)},
};

TEST(DelayLoadTest, FailedLoadIsNeverRetried) {
  g_probeCalls = 0;
  g_probeAnswer = false;
  const DelayLoadedProvider provider{&CountingProbe, kExports, 2};
  CDelayLoadedLibrary library("feature", &provider);
  // Building the library does not run the probe; the GetProc on the next line does.
  EXPECT_EQ(library.GetState(), CDelayLoadedLibrary::kNotTried);
  EXPECT_EQ(library.GetProc("Seven"), nullptr);
  EXPECT_EQ(library.GetState(), CDelayLoadedLibrary::kFailed);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.GetProc("Eight"), nullptr);
  EXPECT_EQ(g_probeCalls, 1);

  // Even a provider that would now succeed is not asked again.
  g_probeAnswer = true;
  const DelayLoadedProvider another{nullptr, kExports, 2};
  // The new provider has no probe that could refuse, yet the lookup still gives null because the
  // failed state is final.
  library.SetProvider(&another);
  EXPECT_EQ(library.GetProc("Seven"), nullptr);
  EXPECT_EQ(g_probeCalls, 1);
}

TEST(DelayLoadTest, WithoutProviderTheLibraryIsMissing) {
  CDelayLoadedLibrary library("missing");
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.GetProc("Anything"), nullptr);
  EXPECT_EQ(library.GetState(), CDelayLoadedLibrary::kFailed);
}

TEST(DelayLoadTest, LoadedLibraryGivesItsEntryPointsOrNull) {
  g_probeCalls = 0;
  g_probeAnswer = true;
  const DelayLoadedProvider provider{&CountingProbe, kExports, 2};
  CDelayLoadedLibrary library("feature");
  library.SetProvider(&provider);

  // Many threads asking at once still run the test once.
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // The threads capture locals by reference, so they must be joined before the test leaves
      // this scope. Each one adds to found after a successful call, which gives 8 for one probe
      // run.
      auto seven = library.GetProcAs<int (*)()>("Seven");
      if (seven && seven() == 7) ++found;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(found, 8);
  EXPECT_EQ(g_probeCalls, 1);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_EQ(library.GetProcAs<int (*)()>("Eight")(), 8);
  EXPECT_EQ(library.GetProc("eight"), nullptr);  // entry points are exact
  EXPECT_EQ(library.GetProc("Nine"), nullptr);
  EXPECT_EQ(library.GetProc(nullptr), nullptr);
}

// Library names ignore case and may carry a .dll ending, unlike entry point names, which must
// match exactly. An ending with no name before it matches nothing.
TEST(DelayLoadTest, NamesOfTheProgram) {
  EXPECT_EQ(FindDelayLoadedLibrary("wininet"), &g_libWininet);
  EXPECT_EQ(FindDelayLoadedLibrary("WININET.DLL"), &g_libWininet);
  EXPECT_EQ(FindDelayLoadedLibrary("Comdlg32.dll"), &g_libComdlg32);
  EXPECT_EQ(FindDelayLoadedLibrary("JScript"), &g_libJScript);
  EXPECT_EQ(FindDelayLoadedLibrary("User32"), &GetUser32());
  EXPECT_EQ(FindDelayLoadedLibrary("vbscript"), nullptr);
  EXPECT_EQ(FindDelayLoadedLibrary("psapi.dll"), nullptr);
  EXPECT_EQ(FindDelayLoadedLibrary(".dll"), nullptr);
  EXPECT_EQ(FindDelayLoadedLibrary(nullptr), nullptr);
  EXPECT_STREQ(GetUser32().GetName(), "user32");
}

// The shell opener is found on the PATH exactly when an executable xdg-open
// is there.
TEST(DelayLoadTest, ShellOpenerFollowsThePath) {
  testsupport::TempDir dir;
  // PATH belongs to the whole process, so the old value is put back at the end. The checks in
  // between are EXPECT ones, which let a failing test go on to that line.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string bin = dir / "bin";
  std::filesystem::create_directories(bin);
  testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\n");

  // Neither entry holds the opener: the first is the parent of bin, the second is bin with an x
  // added. This catches a search that goes into subfolders or matches part of a path.
  setenv("PATH", (dir.path() + ":" + bin + "x").c_str(), 1);
  EXPECT_FALSE(IsShellOpenerPresent());
  setenv("PATH", bin.c_str(), 1);
  EXPECT_FALSE(IsShellOpenerPresent());  // not executable
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  // The empty entries at the start and in the middle must not end the search before it gets to
  // bin.
  setenv("PATH", (std::string(":") + dir.path() + "::" + bin).c_str(), 1);
  EXPECT_TRUE(IsShellOpenerPresent());
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
