// The program itself, started as a user starts it: "--install" and
// "--uninstall" write and remove the desktop files under the data folder
// given and nowhere else; a GEDCOM file named on the command line opens in
// the main window; a second start hands its file to the running editor and
// ends. The windows are found by their titles on the X server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/xml/XmlDocument.h"
#include "support/BlackHolePort.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    env = {"HOME=" + dir.path() + "/home", "XDG_DATA_HOME=" + dir.path() + "/data",
           "XDG_CONFIG_HOME=" + dir.path() + "/config", "XDG_RUNTIME_DIR=" + dir.path(),
           "ZARQUEL_SETTINGS_DIR=" + dir.path() + "/settings", "PATH=/usr/bin:/bin"};
    if (const char* display = std::getenv("DISPLAY")) env.push_back(std::string("DISPLAY=") + display);
    if (const char* xauth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + xauth);
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
    fs::create_directories(dir.path() + "/home");
  }
  void TearDown() override {
    for (pid_t pid : running) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // `errorFile`: where the program's standard error goes (else ours).
  pid_t Spawn(const std::vector<std::string>& args, const std::string& errorFile = std::string()) {
    std::vector<std::string> argv = {ZQ_ZARQUEL_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av, ev;
    for (std::string& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (std::string& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, av[0], &actions, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
  }
  // How long the started program may take to reach any one state (a window
  // shown, its end): a hang detector, never a timing. A sanitizer-built
  // program on a loaded machine took over 30 s to end after handing its file
  // to the first one; a state that comes ends the wait at once.
  static constexpr int kProgramSeconds = 150;
  // The exit code, or -1 when it did not end within the time.
  int Wait(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // The titles of the windows on the X server.
  static std::string WindowTitles() {
    std::string titles;
    if (FILE* pipe = popen("xwininfo -root -tree 2>/dev/null", "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) titles.append(buffer, n);
      pclose(pipe);
    }
    return titles;
  }
  // A window whose title begins with `title`: the main window is titled
  // "Zarquel 2016" only until its first document names it, which may come
  // before the window is ever seen.
  bool WaitForTitle(const std::string& title, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (WindowTitles().find("\"" + title) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  testsupport::TempDir dir;
  std::vector<std::string> env;
  std::vector<pid_t> running;
};

}  // namespace

TEST_F(ProgramRun, InstallAndUninstallTouchOnlyTheirFiles) {
  const pid_t install = Spawn({"--install"});
  ASSERT_GT(install, 0);
  EXPECT_EQ(Wait(install, kProgramSeconds), 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/data/applications/zarquel.desktop"));
  EXPECT_TRUE(fs::exists(dir.path() + "/data/mime/packages/zarquel.xml"));
  EXPECT_TRUE(fs::exists(dir.path() + "/data/icons/hicolor/scalable/apps/zarquel.svg"));
  // Nothing in the home folder, the configuration or the settings.
  EXPECT_TRUE(fs::is_empty(dir.path() + "/home"));
  EXPECT_FALSE(fs::exists(dir.path() + "/config"));

  const pid_t uninstall = Spawn({"/UNINSTALL"});
  ASSERT_GT(uninstall, 0);
  EXPECT_EQ(Wait(uninstall, kProgramSeconds), 0);
  EXPECT_FALSE(fs::exists(dir.path() + "/data/applications/zarquel.desktop"));
  EXPECT_FALSE(fs::exists(dir.path() + "/data/mime/packages/zarquel.xml"));
  EXPECT_FALSE(fs::exists(dir.path() + "/data/icons/hicolor/scalable/apps/zarquel.svg"));
}

TEST_F(ProgramRun, AGedcomFileOpensAndASecondStartHandsItsFileOver) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  const std::string gedcom = dir.path() + "/family.ged";
  const std::string other = dir.path() + "/relatives.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", other);

  const pid_t first = Spawn({gedcom});
  ASSERT_GT(first, 0);
  running.push_back(first);
  EXPECT_TRUE(WaitForTitle("Zarquel 2016 - family", kProgramSeconds)) << WindowTitles();
  // The first start registered the document type for the user.
  EXPECT_TRUE(fs::exists(dir.path() + "/data/applications/zarquel.desktop"));

  // The second start ends at once; the first opens its file.
  const pid_t second = Spawn({other});
  ASSERT_GT(second, 0);
  EXPECT_EQ(Wait(second, kProgramSeconds), 0);
  EXPECT_TRUE(WaitForTitle("Zarquel 2016 - relatives", kProgramSeconds)) << WindowTitles();
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // still running
}

// With automatic updates on, the program asks the web service (here its
// stand-in, named by "/server=") for a newer version from a worker: the main
// window is up while the service still sits on the question, and the newer
// version it then offers shows in the Check for Updates window, without a
// second question.
TEST_F(ProgramRun, TheAutomaticUpdateCheckNeverHoldsTheStartUp) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  testsupport::SoapMock service;
  ASSERT_TRUE(service.Running()) << service.Why();
  service.SetScript("{\"GetUpdates\":[{\"stall\":6,\"result\":" +
                    testsupport::JsonText("<Version><Product>Zarquel</Product><VersionNumber>3.4.0.0</VersionNumber>"
                                          "<Title>Faster trees</Title><Size>1048576</Size><DownloadUrl>"
                                          "https://dl.example/zarquel-setup</DownloadUrl></Version>") +
                    "}]}");
  // The program's settings: automatic updates on, no tip at start.
  const std::string ours = GetSettingsFolder();
  SetSettingsFolder(dir.path() + "/settings");
  WriteProfileInt(kProfileSettings, "OptionalDialogs", 0x200);
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 0);
  FlushSettings();
  SetSettingsFolder(ours);
  auto asked = [&] {
    XmlDocument record;
    service.ReadRecord(record);
    int n = 0;
    for (const XmlNode* r = record.Root() ? record.Root()->firstChild : nullptr; r; r = r->next)
      n += r->NameIs("Request") && std::string(r->GetAttribute("operation")) == "GetUpdates";
    return n;
  };

  const pid_t program = Spawn({"/server=" + service.Url("http", "/svc/")});
  ASSERT_GT(program, 0);
  running.push_back(program);
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    shown = WindowTitles().find("\"Zarquel 2016") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(shown) << WindowTitles();
  for (int i = 0; i < kProgramSeconds * 20 && asked() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(asked(), 1) << "the check asks as the program starts";
  EXPECT_EQ(WindowTitles().find("\"Check for Updates\""), std::string::npos) << "the answer is still to come";
  EXPECT_TRUE(WaitForTitle("Check for Updates", kProgramSeconds)) << WindowTitles();
  EXPECT_EQ(asked(), 1) << "the window shows what the check found";
  if (std::system("command -v import >/dev/null 2>&1") == 0) {
    std::filesystem::create_directories(ZQ_TEST_TMP_DIR);
    const std::string shot = std::string(ZQ_TEST_TMP_DIR) + "/automatic-update-check.png";
    std::system(("import -window \"Check for Updates\" " + shot + " >/dev/null 2>&1").c_str());
  }
}


// A network that drops packets holds the automatic check's connect; SIGTERM
// (a session ending, the installer replacing the program) still ends the
// program at once, as a user's closing does, with its settings written.
TEST_F(ProgramRun, SigtermEndsTheProgramAtOnceWhileItsUpdateCheckCannotConnect) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  testsupport::BlackHolePort hole;
  ASSERT_TRUE(hole.Ready()) << "the loopback queue could not be filled";
  const std::string ours = GetSettingsFolder();
  SetSettingsFolder(dir.path() + "/settings");
  WriteProfileInt(kProfileSettings, "OptionalDialogs", 0x200);
  WriteProfileInt(kProfileSettings, "TipOfTheDayAtStartup", 0);
  FlushSettings();
  SetSettingsFolder(ours);
  // The toolkit's caches, kept to the end, are not what this test is about.
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) e += ":detect_leaks=0";

  const pid_t program = Spawn({"/server=" + hole.Url("/svc/")});
  ASSERT_GT(program, 0);
  running.push_back(program);
  ASSERT_TRUE(WaitForTitle("Zarquel 2016", kProgramSeconds)) << WindowTitles();
  ASSERT_TRUE(hole.WaitForConnect(30)) << "the check never tried to connect";
  ASSERT_EQ(hole.ConnectsWaiting(), 1) << "the check's connect still waits";
  const auto termAt = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  // A hang detector, not a timing: the connect alone could last minutes.
  EXPECT_EQ(Wait(program, kProgramSeconds), 0) << "the program did not end by itself soon after SIGTERM";
  RecordProperty("exit_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - termAt)
                                                 .count()));
  if (waitpid(program, nullptr, WNOHANG) == 0) return;  // still running: TearDown ends it
  running.clear();
  EXPECT_NE(testsupport::ReadFile(dir.path() + "/settings/settings.xml").find("Updates.LastCheck"), std::string::npos);
}

// SIGTERM sent the moment the main window is seen, in a fresh profile (the
// tip of the day on): the program closes as a user's closing does, whether
// the signal comes before the start-up has finished or before the tip's
// turn, and no window is left behind to keep it running.
TEST_F(ProgramRun, SigtermTheMomentTheWindowShowsStillClosesTheProgram) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) e += ":detect_leaks=0";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove_all(dir.path() + "/settings");
    const pid_t program = Spawn({});
    ASSERT_GT(program, 0);
    running.push_back(program);
    ASSERT_TRUE(WaitForTitle("Zarquel 2016", kProgramSeconds)) << WindowTitles();
    ASSERT_EQ(kill(program, SIGTERM), 0);
    const int code = Wait(program, kProgramSeconds);
    const std::string left = WindowTitles();
    if (waitpid(program, nullptr, WNOHANG) == 0) {
      ADD_FAILURE() << "still running " << kProgramSeconds << " s after SIGTERM, with " << left;
      return;  // TearDown ends it
    }
    running.clear();
    EXPECT_EQ(code, 0) << "ended by the signal rather than closed";
    EXPECT_TRUE(fs::exists(dir.path() + "/settings/settings.xml")) << "the settings were not written";
  }
}

namespace {

// The lines of the toolkit's own checks and of the drawing library that a
// run wrote to its standard error.
std::string ToolkitComplaints(const std::string& errors) {
  std::string found;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    const std::string line = errors.substr(start, end - start);
    if (line.find("Gtk-CRITICAL") != std::string::npos || line.find("Gtk-WARNING") != std::string::npos ||
        line.find("GLib-GObject-CRITICAL") != std::string::npos || line.find("pixman") != std::string::npos)
      found += line + "\n";
    start = end + 1;
  }
  return found;
}

}  // namespace

// Started several times, to its first paint and on to a document shown and
// closed by SIGTERM: the toolkit and the drawing library find nothing wrong
// with the windows the program makes (no negative space handed to a box,
// no empty rectangle to draw into).
TEST_F(ProgramRun, StartsWithNothingOnStandardErrorFromTheToolkit) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) e += ":detect_leaks=0";
  const std::string gedcom = dir.path() + "/family.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  const size_t plain = env.size();
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const bool toFirstPaint = run % 2 == 0;
    env.resize(plain);
    if (toFirstPaint) env.push_back("ZARQUEL_EXIT_AFTER_FIRST_PAINT=1");
    const std::string errors = dir.path() + "/stderr-" + std::to_string(run) + ".txt";
    const pid_t program = Spawn({gedcom}, errors);
    ASSERT_GT(program, 0);
    running.push_back(program);
    if (!toFirstPaint) {
      ASSERT_TRUE(WaitForTitle("Zarquel 2016 - family", kProgramSeconds)) << WindowTitles();
      ASSERT_EQ(kill(program, SIGTERM), 0);
    }
    const int code = Wait(program, kProgramSeconds);
    if (waitpid(program, nullptr, WNOHANG) == 0) {
      ADD_FAILURE() << "still running";
      return;  // TearDown ends it
    }
    running.clear();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ToolkitComplaints(testsupport::ReadFile(errors)), "");
  }
}

// SIGTERM while the Problem Spotter is open ends the program as a user's
// closing does: the spotter goes with its document and holds nothing up.
// Disabled in the shared run: the keys it types from outside go astray
// when an earlier case of the same shard, on the same display, left a grab
// behind; it passes run alone (--gtest_also_run_disabled_tests) until it
// gets a display of its own.
TEST_F(ProgramRun, DISABLED_SigtermWithTheProblemSpotterOpenEndsTheProgram) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) e += ":detect_leaks=0";
  const std::string gedcom = dir.path() + "/family.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  const pid_t program = Spawn({gedcom});
  ASSERT_GT(program, 0);
  running.push_back(program);
  ASSERT_TRUE(WaitForTitle("Zarquel 2016 - family", kProgramSeconds)) << WindowTitles();
  // Tools > Problem Spotter, by its access keys, as a user opens it; asked
  // again until the window is there (the menu bar may still be settling).
  bool open = false;
  for (int attempt = 0; attempt < 20 && !open; ++attempt) {
    // By the program's own process: the test's own windows share the display.
    const std::string keys = "xdotool search --pid " + std::to_string(program) +
                             " --name '^Zarquel 2016 - family' windowfocus --sync %1 key --delay 150 alt+t p >/dev/null 2>&1";
    std::system(keys.c_str());
    for (int i = 0; i < 30 && !open; ++i) {
      open = WindowTitles().find("\"Problem Spotter") != std::string::npos;
      if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(open) << WindowTitles();
  const auto termAt = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  // A hang detector, not a timing: the time it took is recorded.
  const int code = Wait(program, kProgramSeconds);
  RecordProperty("exit_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - termAt)
                                                 .count()));
  if (waitpid(program, nullptr, WNOHANG) == 0) {
    ADD_FAILURE() << "still running 30 s after SIGTERM, with " << WindowTitles();
    return;  // TearDown ends it
  }
  running.clear();
  EXPECT_EQ(code, 0) << "ended by the signal rather than closed";
}
