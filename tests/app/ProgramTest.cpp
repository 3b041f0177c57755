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

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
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

// What a shell command printed on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// An X display of the test's own (Xvfb picks a free number and writes it
// to a pipe), with a window manager when asked: keys typed from outside and
// the windows' places are then the program's alone, whatever other cases
// of the run left on the shared display. The server (and the window
// manager) end with the object, also when the test fails.
class OwnDisplay {
 public:
  explicit OwnDisplay(bool windowManager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
    server_ = SpawnQuiet(args, fds[0]);
    close(fds[1]);
    std::string number;
    char c;
    while (server_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    if (windowManager && std::system("command -v openbox >/dev/null 2>&1") == 0) {
      manager_ = SpawnQuiet({"openbox", "--sm-disable"}, -1, name_);
      // Up once it owns the screen's selection.
      for (int i = 0; i < 300 && !Run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~OwnDisplay() {
    for (pid_t pid : {manager_, server_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
  }
  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  // A shell command run against this display; true when it succeeded.
  bool Run(const std::string& command) const {
    return std::system(("DISPLAY=" + name_ + " " + command + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  static pid_t SpawnQuiet(const std::vector<std::string>& args, int keepOpen, const std::string& display = "") {
    std::vector<std::string> argv = args;
    std::vector<char*> av;
    for (std::string& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> ev;
    for (std::string& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (keepOpen >= 0) posix_spawn_file_actions_addclose(&actions, keepOpen);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, av[0], &actions, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
  }

  pid_t server_ = -1, manager_ = -1;
  std::string name_;
};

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
    if (swapped) {
      if (shared.empty()) unsetenv("DISPLAY");
      else setenv("DISPLAY", shared.c_str(), 1);
    }
  }

  // No leak check in the program the test starts.
  void WithoutLeakChecks() {
    for (std::string& e : env)
      if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
        e += ":detect_leaks=0";
        return;
      }
    // Run outside the project's test script, with no options of its own.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
  }
  // The first of `tools` not on the PATH; "" when all are.
  static std::string MissingTool(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
      if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) return tool;
    return "";
  }
  // The program's windows go to `display` (and the test's X tools with it).
  // Settings the program finds at its start, written where it reads them.
  void WriteStartSettings(std::initializer_list<std::pair<const char*, int>> values) {
    const std::string ours = GetSettingsFolder();
    SetSettingsFolder(dir.path() + "/settings");
    for (const auto& [name, value] : values) WriteProfileInt(kProfileSettings, name, value);
    FlushSettings();
    SetSettingsFolder(ours);
  }
  // The program's windows go to a display of the test's own, with a window
  // manager, until the test ends; false when it did not start.
  bool UseOwnDisplay() {
    ownDisplay.emplace(true);
    if (!ownDisplay->Ready()) return false;
    UseDisplay(*ownDisplay);
    return true;
  }
  void UseDisplay(const OwnDisplay& display) {
    for (std::string& e : env)
      if (e.rfind("DISPLAY=", 0) == 0) e = "DISPLAY=" + display.Name();
    if (std::find(env.begin(), env.end(), "DISPLAY=" + display.Name()) == env.end())
      env.push_back("DISPLAY=" + display.Name());
    if (!swapped) {
      const char* now = std::getenv("DISPLAY");
      shared = now ? now : "";
      swapped = true;
    }
    setenv("DISPLAY", display.Name().c_str(), 1);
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
    return CommandOutput("xwininfo -root -tree 2>/dev/null");
  }
  // A window whose title begins with `title`: the main window is titled
  // "Zarquel 2016" only until its first document names it, which may come
  // before the window is ever seen.
  bool WaitForTitle(const std::string& title, int seconds) {
    return WaitFor([&] { return WindowTitles().find("\"" + title) != std::string::npos; }, seconds);
  }
  // Polls `done` until it holds or the time (an upper bound) is up.
  static bool WaitFor(const std::function<bool()>& done, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // A window's place on the screen: x, y, width, height (all -1 when
  // there is no such window).
  static std::array<int, 4> Geometry(const std::string& title) {
    std::array<int, 4> g{-1, -1, -1, -1};
    const std::string info = CommandOutput("xwininfo -name '" + title + "' 2>/dev/null");
    const char* keys[] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
    for (size_t i = 0; i < 4; ++i) {
      const size_t at = info.find(keys[i]);
      if (at != std::string::npos) g[i] = std::atoi(info.c_str() + at + std::strlen(keys[i]));
    }
    return g;
  }
  // The title of the window the window manager made active.
  static std::string ActiveTitle() {
    std::string title = CommandOutput("xdotool getactivewindow getwindowname 2>/dev/null");
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
  }
  // "": any window but a file dialog.
  bool WaitForActive(const std::string& prefix, int seconds) {
    return WaitFor(
        [&] {
          const std::string active = ActiveTitle();
          return prefix.empty() ? !active.empty() && active != "Open" : active.rfind(prefix, 0) == 0;
        },
        seconds);
  }
  // Types `keys` to the active window until `done` holds: a key typed in
  // the moment the start-up hands the keys to the document window can be
  // lost, and a user would press it again. Each try waits for its answer
  // first, so a late one is never typed over.
  bool TypeUntil(const std::string& keys, const std::function<bool()>& done, int seconds) {
    constexpr int kTrySeconds = 15;
    for (int tried = 0; tried < seconds; tried += kTrySeconds) {
      if (std::system(("xdotool key " + keys).c_str()) != 0) return false;
      if (WaitFor(done, kTrySeconds)) return true;
    }
    return false;
  }
  bool WaitForNoTitle(const std::string& title, int seconds) {
    return WaitFor([&] { return WindowTitles().find("\"" + title) == std::string::npos; }, seconds);
  }
  // The whole screen, as the user sees it.
  static void Screenshot(const std::string& name) {
    if (std::system("command -v import >/dev/null 2>&1") != 0) return;
    std::filesystem::create_directories(ZQ_TEST_TMP_DIR);
    std::system(("import -window root " + std::string(ZQ_TEST_TMP_DIR) + "/" + name + ".png >/dev/null 2>&1").c_str());
  }

  // The whole screen once each window titled in `titles` has drawn itself:
  // a window is black until its first paint, which a loaded machine
  // delays past the moment the window manager shows it. False when one
  // stays black for the program's whole time.
  bool ScreenshotOnceDrawn(const std::string& name, std::initializer_list<const char*> titles) {
    if (std::system("command -v import >/dev/null 2>&1") != 0) return true;
    const std::string png = std::string(ZQ_TEST_TMP_DIR) + "/" + name + ".png";
    return WaitFor([&] {
      Screenshot(name);
      for (const char* title : titles) {
        const std::array<int, 4> g = Geometry(title);
        if (g[2] <= 0 || g[3] <= 0) return false;
        const std::string mean = CommandOutput("convert '" + png + "' -crop " + std::to_string(g[2]) + "x" +
                                               std::to_string(g[3]) + "+" + std::to_string(g[0]) + "+" +
                                               std::to_string(g[1]) + " +repage -format '%[fx:mean]' info: 2>/dev/null");
        if (std::atof(mean.c_str()) < 0.2) return false;
      }
      return true;
    }, kProgramSeconds);
  }

  // The smallest rectangle (x, y, width, height on the screen) holding the
  // pixels of `rgb` (each channel within 6) inside `area` of a screenshot;
  // width 0 when there is none.
  static std::array<int, 4> InkOf(const std::string& png, const std::array<int, 4>& area, int rgb) {
    const std::string pixels = CommandOutput("convert '" + png + "' -crop " + std::to_string(area[2]) + "x" +
                                             std::to_string(area[3]) + "+" + std::to_string(area[0]) + "+" +
                                             std::to_string(area[1]) + " +repage txt:- 2>/dev/null");
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    size_t at = 0;
    while (at < pixels.size()) {
      const size_t end = pixels.find('\n', at);
      const std::string line = pixels.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? pixels.size() : end + 1;
      int x, y, r, g, b;
      if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) != 5) continue;
      if (std::abs(r - (rgb >> 16)) > 6 || std::abs(g - ((rgb >> 8) & 0xff)) > 6 || std::abs(b - (rgb & 0xff)) > 6)
        continue;
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
    if (right < 0) return {0, 0, 0, 0};
    return {area[0] + left, area[1] + top, right - left + 1, bottom - top + 1};
  }

  testsupport::TempDir dir;
  std::vector<std::string> env;
  std::vector<pid_t> running;
  // The display the run shares, while a test uses one of its own.
  std::string shared;
  bool swapped = false;
  std::optional<OwnDisplay> ownDisplay;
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
  WriteStartSettings({{"OptionalDialogs", 0x200}, {"TipOfTheDayAtStartup", 0}});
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
  WriteStartSettings({{"OptionalDialogs", 0x200}, {"TipOfTheDayAtStartup", 0}});
  // The toolkit's caches, kept to the end, are not what this test is about.
  WithoutLeakChecks();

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
  WithoutLeakChecks();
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
// no empty rectangle to draw into). Then again on a display with a window
// manager, which tells a window its frame only once it is made: the toolkit
// lays a window out before and after that answer.
TEST_F(ProgramRun, StartsWithNothingOnStandardErrorFromTheToolkit) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the program's windows cannot be started";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo (x11-utils) is missing";
  WithoutLeakChecks();
  const std::string gedcom = dir.path() + "/family.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  // The last run names a file that cannot be opened: its box and the
  // Message Log come up at start, and SIGTERM finds the box open.
  const std::string notes = dir.path() + "/notes.ged";
  std::ofstream(notes) << "These are my notes about the family.\n";
  const size_t plain = env.size();
  auto runs = [&](const std::string& display, int count) {
    for (int run = 0; run < count; ++run) {
      SCOPED_TRACE(display + ", run " + std::to_string(run));
      const bool unreadable = run == count - 1;
      const bool toFirstPaint = run % 2 == 0 && !unreadable;
      env.resize(plain);
      if (toFirstPaint) env.push_back("ZARQUEL_EXIT_AFTER_FIRST_PAINT=1");
      // Each display's first run is a first start: no size saved before.
      if (run == 0) fs::remove_all(dir.path() + "/settings");
      const std::string errors = dir.path() + "/stderr-" + display + "-" + std::to_string(run) + ".txt";
      const pid_t program = Spawn({unreadable ? notes : gedcom}, errors);
      ASSERT_GT(program, 0);
      running.push_back(program);
      if (unreadable) {
        ASSERT_TRUE(WaitForTitle("Message Log", kProgramSeconds)) << WindowTitles();
        ASSERT_TRUE(WaitForTitle("Zarquel\"", kProgramSeconds)) << WindowTitles();
        EXPECT_TRUE(ScreenshotOnceDrawn("start-unreadable-file-" + display, {"Zarquel", "Message Log"}));
        ASSERT_EQ(kill(program, SIGTERM), 0);
      } else if (!toFirstPaint) {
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
  };
  runs("shared-display", 5);
  if (HasFailure()) return;
  if (const std::string tool = MissingTool({"Xvfb", "openbox"}); !tool.empty()) {
    std::cerr << tool << " is missing: the run under a window manager is left out\n";
    return;
  }
  ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
  runs("window-manager", 3);
}

// SIGTERM while the Problem Spotter is open ends the program as a user's
// closing does: the spotter goes with its document and holds nothing up.
// On a display of its own, with a window manager: keys typed from outside
// on the shared display went astray when an earlier case left a grab
// behind, and with no window manager the main window never becomes the
// active one, so the toolkit let Alt+T (the menu bar's access key) go
// nowhere although the window had the X focus.
TEST_F(ProgramRun, SigtermWithTheProblemSpotterOpenEndsTheProgram) {
  if (const std::string tool = MissingTool({"Xvfb", "openbox", "xdotool", "xwininfo"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing";
  ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
  WithoutLeakChecks();
  // No tip at start: the keys go to the main window.
  WriteStartSettings({{"TipOfTheDayAtStartup", 0}});
  const std::string gedcom = dir.path() + "/family.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  const pid_t program = Spawn({gedcom});
  ASSERT_GT(program, 0);
  running.push_back(program);
  ASSERT_TRUE(WaitForTitle("Zarquel 2016 - family", kProgramSeconds)) << WindowTitles();
  ASSERT_TRUE(WaitForActive("Zarquel 2016 - family", kProgramSeconds)) << "active: " << ActiveTitle();
  // Tools > Problem Spotter by its access keys, typed to the active window
  // as a user types them: P only once the Tools menu is open (a window of
  // the program's more is on the screen).
  const std::string windows = "xdotool search --onlyvisible --pid " + std::to_string(program) + " 2>/dev/null | wc -l";
  const int before = std::atoi(CommandOutput(windows).c_str());
  ASSERT_EQ(std::system("xdotool key alt+t"), 0);
  ASSERT_TRUE(WaitFor([&] { return std::atoi(CommandOutput(windows).c_str()) > before; }, kProgramSeconds))
      << "Alt+T opened no menu; active: " << ActiveTitle();
  Screenshot("problem-spotter-tools-menu");
  ASSERT_EQ(std::system("xdotool key p"), 0);
  ASSERT_TRUE(WaitForTitle("Problem Spotter", kProgramSeconds)) << WindowTitles();
  Screenshot("problem-spotter-open");
  const auto termAt = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  // A hang detector, not a timing: the time it took is recorded.
  const int code = Wait(program, kProgramSeconds);
  RecordProperty("exit_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - termAt)
                                                 .count()));
  if (waitpid(program, nullptr, WNOHANG) == 0) {
    ADD_FAILURE() << "still running " << kProgramSeconds << " s after SIGTERM, with " << WindowTitles();
    return;  // TearDown ends it
  }
  running.clear();
  EXPECT_EQ(code, 0) << "ended by the signal rather than closed";
}

// The first start, with a window manager as a user has one: the tip of the
// day comes up in front of the main window, over its client area, and
// active; once it is closed the main window is active and its keys work.
TEST_F(ProgramRun, TheFirstStartsTipIsActiveAndTheMainWindowsKeysWorkOnceItIsClosed) {
  if (const std::string tool = MissingTool({"Xvfb", "openbox", "xdotool", "xwininfo"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing";
  ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
  WithoutLeakChecks();
  const pid_t program = Spawn({});
  ASSERT_GT(program, 0);
  running.push_back(program);
  ASSERT_TRUE(WaitForTitle("Tip of the Day", kProgramSeconds)) << WindowTitles();
  ASSERT_TRUE(WaitForActive("Tip of the Day", kProgramSeconds)) << "active: " << ActiveTitle();
  const std::array<int, 4> main = Geometry("Zarquel 2016 - unnamed1");
  const std::array<int, 4> tip = Geometry("Tip of the Day");
  Screenshot("first-start-tip-active");
  // Over the main window, below its title and menu bar.
  EXPECT_GE(tip[0], main[0]);
  EXPECT_GT(tip[1], main[1] + 40) << "over the main window's menu bar";
  EXPECT_LE(tip[0] + tip[2], main[0] + main[2]);
  EXPECT_LE(tip[1] + tip[3], main[1] + main[3]);

  // Escape closes the tip; the main window is then active and its keys
  // work: Ctrl+O as a user types it, to the window that is active.
  ASSERT_EQ(std::system("xdotool key Escape"), 0);
  ASSERT_TRUE(WaitForActive("Zarquel 2016", kProgramSeconds)) << "active: " << ActiveTitle();
  ASSERT_TRUE(TypeUntil("ctrl+o", [&] { return ActiveTitle() == "Open"; }, kProgramSeconds))
      << "Ctrl+O gave no file dialog; active: " << ActiveTitle();
  Screenshot("first-start-ctrl-o-after-tip");
  ASSERT_EQ(std::system("xdotool key Escape"), 0);
  ASSERT_TRUE(WaitForNoTitle("Open\"", kProgramSeconds)) << WindowTitles();
  EXPECT_TRUE(WaitForNoTitle("Tip of the Day", 10)) << WindowTitles();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  EXPECT_EQ(Wait(program, kProgramSeconds), 0);
  if (waitpid(program, nullptr, WNOHANG) != 0) running.clear();
}

// The main window's close button, pressed through the window manager
// (wmctrl asks it to close the window, as the button does) while the Open
// dialog is up: the dialog ends first, then the program closes as its own
// close does; never a main window gone from under the dialog.
TEST_F(ProgramRun, TheCloseButtonWhileTheOpenDialogIsUpEndsTheDialogAndTheProgram) {
  if (const std::string tool = MissingTool({"Xvfb", "openbox", "xdotool", "xwininfo", "wmctrl"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing";
  ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
  // No tip at start: the main window is the one Ctrl+O goes to.
  WriteStartSettings({{"TipOfTheDayAtStartup", 0}});
  WithoutLeakChecks();
  const pid_t program = Spawn({}, dir.path() + "/stderr.txt");
  ASSERT_GT(program, 0);
  running.push_back(program);
  ASSERT_TRUE(WaitForActive("Zarquel 2016", kProgramSeconds)) << "active: " << ActiveTitle();
  ASSERT_TRUE(TypeUntil("ctrl+o", [&] { return ActiveTitle() == "Open"; }, kProgramSeconds))
      << "Ctrl+O gave no file dialog; active: " << ActiveTitle();
  EXPECT_TRUE(ScreenshotOnceDrawn("close-button-over-open-dialog", {"Open"}));
  ASSERT_EQ(std::system("wmctrl -c 'Zarquel 2016'"), 0);
  const int code = Wait(program, kProgramSeconds);
  if (waitpid(program, nullptr, WNOHANG) == 0) {
    ADD_FAILURE() << "still running " << kProgramSeconds << " s after the close button, with " << WindowTitles();
    return;  // TearDown ends it
  }
  running.clear();
  EXPECT_EQ(code, 0) << testsupport::ReadFile(dir.path() + "/stderr.txt");
}

// A file that cannot be opened, named on the command line, with a window
// manager that places new windows by rules of its own: the box about it
// comes over the main window's client area, never over its title, the
// Message Log beside it also inside the main window, and the main window
// where the program put it; SIGTERM while the box is open closes the
// program cleanly.
TEST_F(ProgramRun, AFileThatCannotBeOpenedAtStartIsToldOverThePlacedMainWindow) {
  if (const std::string tool = MissingTool({"Xvfb", "openbox", "xdotool", "xwininfo"}); !tool.empty())
    GTEST_SKIP() << tool << " is missing";
  ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
  WithoutLeakChecks();
  const std::string notes = dir.path() + "/notes.ged";
  std::ofstream(notes) << "These are my notes about the family.\n";
  const pid_t program = Spawn({notes}, dir.path() + "/stderr.txt");
  ASSERT_GT(program, 0);
  running.push_back(program);
  // Which window the window manager makes active depends on when each was
  // mapped on a loaded machine; what counts here is where they stand.
  ASSERT_TRUE(WaitForTitle("Zarquel 2016", kProgramSeconds)) << WindowTitles();
  ASSERT_TRUE(WaitForTitle("Message Log", kProgramSeconds)) << WindowTitles();
  // The box is the window named after the program alone.
  ASSERT_TRUE(WaitForTitle("Zarquel\"", kProgramSeconds)) << WindowTitles();
  std::array<int, 4> main{}, box{}, log{};
  // Until the window manager has done with them (each is asked to take its
  // place again once it was mapped).
  auto placed = [&] {
    main = Geometry("Zarquel 2016");
    box = Geometry("Zarquel");
    log = Geometry("Message Log");
    auto inside = [&](const std::array<int, 4>& w) {
      return w[0] >= main[0] && w[1] > main[1] + 40 && w[0] + w[2] <= main[0] + main[2] &&
             w[1] + w[3] <= main[1] + main[3];
    };
    return main[0] > 0 && inside(box) && inside(log);
  };
  const bool ok = WaitFor(placed, kProgramSeconds);
  Screenshot("start-unreadable-file-box");
  EXPECT_TRUE(ok) << "main " << main[0] << "," << main[1] << " " << main[2] << "x" << main[3] << "; box " << box[0]
                  << "," << box[1] << " " << box[2] << "x" << box[3] << "; log " << log[0] << "," << log[1] << " "
                  << log[2] << "x" << log[3];
  // The first start centres the main window on the screen (1600x1000).
  EXPECT_NEAR(main[0] + main[2] / 2, 800, 40);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  const int code = Wait(program, kProgramSeconds);
  if (waitpid(program, nullptr, WNOHANG) == 0) {
    ADD_FAILURE() << "still running " << kProgramSeconds << " s after SIGTERM, with " << WindowTitles();
    return;
  }
  running.clear();
  EXPECT_EQ(code, 0) << testsupport::ReadFile(dir.path() + "/stderr.txt");
}

// The Message Log that a file which cannot be opened brings up at start
// stands inside the main window, where the user looks, but leaves the
// version text the background draws at its bottom right (the link to the
// update check) in sight: its frame and the text's ink do not meet, and the
// text is seen up to its right end.
TEST_F(ProgramRun, TheMessageLogAtStartLeavesTheVersionTextInSight) {
  if (const std::string tool = MissingTool({"Xvfb", "openbox", "xdotool", "xwininfo", "import", "convert"});
      !tool.empty())
    GTEST_SKIP() << tool << " is missing";
  ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
  WithoutLeakChecks();
  const std::string notes = dir.path() + "/notes.ged";
  std::ofstream(notes) << "These are my notes about the family.\n";
  const pid_t program = Spawn({notes}, dir.path() + "/stderr.txt");
  ASSERT_GT(program, 0);
  running.push_back(program);
  ASSERT_TRUE(WaitForTitle("Message Log", kProgramSeconds)) << WindowTitles();
  std::array<int, 4> main{}, log{}, text{};
  // Until the window manager has placed both and the background has drawn
  // its text where the log leaves it to be seen.
  const std::string shot = dir.path() + "/screen.png";
  auto seen = [&] {
    main = Geometry("Zarquel 2016");
    log = Geometry("Message Log");
    if (main[2] <= 0 || log[2] <= 0) return false;
    if (std::system(("import -window root '" + shot + "' >/dev/null 2>&1").c_str()) != 0) return false;
    // The right half of the main window's lowest 80 pixels; the text is
    // drawn in the background's own colour, which nothing else there has.
    text = InkOf(shot, {main[0] + main[2] / 2, main[1] + main[3] - 80, main[2] / 2, 80}, 0x203050);
    // Whole: as tall as a line of text, and up to its right end.
    return text[2] > 0 && text[3] >= 8 && text[0] + text[2] >= main[0] + main[2] - 12;
  };
  // Each look takes a screenshot: the bound is on the clock, not on looks.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kProgramSeconds);
  bool ok = seen();
  while (!ok && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ok = seen();
  }
  Screenshot("start-message-log-and-version-text");
  ASSERT_TRUE(ok) << "the version text is hidden; main " << main[0] << "," << main[1] << " " << main[2] << "x"
                  << main[3] << "; log " << log[0] << "," << log[1] << " " << log[2] << "x" << log[3] << "; text "
                  << text[0] << "," << text[1] << " " << text[2] << "x" << text[3];
  // The log with the frame the window manager draws round it (a title bar
  // above, a border on the other sides).
  const int frameLeft = log[0] - 4, frameTop = log[1] - 30, frameRight = log[0] + log[2] + 4,
            frameBottom = log[1] + log[3] + 8;
  const bool apart = text[0] >= frameRight || text[0] + text[2] <= frameLeft || text[1] >= frameBottom ||
                     text[1] + text[3] <= frameTop;
  EXPECT_TRUE(apart) << "log " << log[0] << "," << log[1] << " " << log[2] << "x" << log[3] << " over the text "
                     << text[0] << "," << text[1] << " " << text[2] << "x" << text[3];
  // Still where the user looks: inside the main window, below its menu bar.
  EXPECT_GE(log[0], main[0]);
  EXPECT_GT(log[1], main[1] + 40);
  EXPECT_LE(log[0] + log[2], main[0] + main[2]);
  EXPECT_LE(log[1] + log[3], main[1] + main[3]);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  const int code = Wait(program, kProgramSeconds);
  if (waitpid(program, nullptr, WNOHANG) == 0) {
    ADD_FAILURE() << "still running " << kProgramSeconds << " s after SIGTERM, with " << WindowTitles();
    return;
  }
  running.clear();
  EXPECT_EQ(code, 0) << testsupport::ReadFile(dir.path() + "/stderr.txt");
}
