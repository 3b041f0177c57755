// zarquel-setup itself, started as a user starts it with a payload packed
// from a few files: "/Hidden" installs into the XDG folders of a temporary
// home without a window, starts the editor with "/install", and leaves
// desktop entries that pass desktop-file-validate and a document type the
// desktop knows; its uninstaller removes exactly what was recorded. A
// running editor of this build is closed through SIGTERM and its program
// replaced whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "setup/Installer.h"
#include "setup/Payload.h"
#include "setup/SetupTesting.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string SetupProgramPath() { return std::string(ZQ_TEST_TMP_DIR) + "/../setup/zarquel-setup"; }

std::vector<std::string> RecordLines(const std::string& path) {
  const std::string text = testsupport::ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class SetupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    env = {"HOME=" + dir / "home",
           "XDG_DATA_HOME=" + dir / "data",
           "XDG_CONFIG_HOME=" + dir / "config",
           "XDG_RUNTIME_DIR=" + dir.path(),
           "XDG_DATA_DIRS=" + dir / "system",
           "ZARQUEL_SETTINGS_DIR=" + dir / "settings",
           "ZARQUEL_MACHINE_SETTINGS_DIR=" + dir / "machine",
           "ZARQUEL_SETUP_PER_USER=1",
           "PATH=/usr/bin:/bin"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    fs::create_directories(dir / "home");
    // An editor started here never asks the real service for a newer
    // version, whatever its options: its profile checked a moment ago.
    const std::string ours = GetSettingsFolder();
    SetSettingsFolder(dir / "settings");
    WriteProfileString(kProfileSettings, "Updates.LastCheck",
                       Utf8ToU16(std::to_string(static_cast<long long>(std::time(nullptr)))).c_str());
    FlushSettings();
    SetSettingsFolder(ours);
  }
  void TearDown() override {
    for (pid_t pid : running) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    std::vector<char*> av, ev;
    for (std::string& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    for (std::string& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, av[0], nullptr, nullptr, av.data(), ev.data()) != 0) return -1;
    return pid;
  }
  // The wait status, or -1 when it did not end within the time.
  static int WaitStatus(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  int Run(const std::vector<std::string>& argv, int seconds = 120) {
    const pid_t pid = Spawn(argv);
    if (pid <= 0) return -2;
    const int status = WaitStatus(pid, seconds);
    if (status == -1) running.push_back(pid);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The setup program with the items appended, in the temporary folder.
  std::string PackedSetup(const std::vector<setup::PackItem>& items) {
    const std::string base = testsupport::ReadFile(SetupProgramPath());
    EXPECT_FALSE(base.empty()) << SetupProgramPath();
    const std::vector<uint8_t> whole =
        setup::AppendBlocks(std::vector<uint8_t>(base.begin(), base.end()), setup::PackPayload(items, 6),
                            setup::PackAgreement("The terms.", true, 6));
    const std::string path = dir / "zarquel-setup";
    testsupport::WriteFile(path, std::string(whole.begin(), whole.end()));
    chmod(path.c_str(), 0755);
    return path;
  }

  testsupport::TempDir dir;
  std::vector<std::string> env;
  std::vector<pid_t> running;
};

}  // namespace

TEST_F(SetupProgram, AHiddenInstallIntoTheUsersFoldersAndItsUninstall) {
  // The editor in the payload notes how it was started, then runs as the
  // editor of this build (which registers the document type).
  std::string editor = "#!/bin/sh\necho \"$@\" >> '" + dir / "editor-args" + "'\n";
  if (*ZQ_ZARQUEL_EXE) editor += std::string("exec '") + ZQ_ZARQUEL_EXE + "' \"$@\"\n";
  const std::string setupPath = PackedSetup({setuptest::Item("zarquel", editor),
                                             setuptest::Item("README.txt", setuptest::Repetitive(5000)),
                                             setuptest::Item("Lang\\FR.xml", "<pack/>"),
                                             setuptest::Item(":Classic\\skin.xml", "<skin/>")});
  ASSERT_EQ(Run({setupPath, "/Hidden"}), 0);

  const std::string install = dir / "data/zarquel";
  struct Expect {
    std::string path;
    mode_t mode;
  };
  for (const Expect& e : {Expect{install + "/zarquel", 0555}, Expect{install + "/README.txt", 0444},
                          Expect{install + "/Lang/FR.xml", 0444}, Expect{install + "/Skins/Classic/skin.xml", 0444},
                          Expect{install + "/zarquel-uninstall", 0555}}) {
    SCOPED_TRACE(e.path);
    struct stat st{};
    ASSERT_EQ(stat(e.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, e.mode);
    if (e.path.find("uninstall") == std::string::npos) { EXPECT_EQ(st.st_mtim.tv_sec, setuptest::kSomeTimeSeconds); }
  }
  EXPECT_EQ(testsupport::ReadFile(install + "/README.txt"), setuptest::Repetitive(5000));
  const std::vector<std::string> lines = RecordLines(install + "/Uninstall.cfg");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "d" + install);
  const std::string menu = dir / "data/applications/zarquel.desktop";
  const std::string desktop = dir / "home/Desktop/zarquel.desktop";
  for (const std::string& recorded : {"f" + install + "/zarquel", "f" + install + "/Skins/Classic/skin.xml", "f" + menu,
                                      "f" + desktop, "f" + install + "/zarquel-uninstall"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), recorded), lines.end()) << recorded;
  EXPECT_EQ(testsupport::ReadFile(dir / "editor-args"), "/install\n") << "started once, to register, not launched";
  EXPECT_NE(testsupport::ReadFile(dir / "settings/settings.xml").find(install), std::string::npos);
  if (setuptest::HaveTool("desktop-file-validate")) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + menu + "'").c_str()), 0);
    EXPECT_EQ(std::system(("desktop-file-validate '" + desktop + "'").c_str()), 0);
  } else {
    ADD_FAILURE() << "desktop-file-validate (desktop-file-utils) is missing";
  }
  if (*ZQ_ZARQUEL_EXE && setuptest::HaveTool("update-mime-database") && setuptest::HaveTool("xdg-mime") && setuptest::HaveTool("gio")) {
    ASSERT_TRUE(fs::exists(dir / "data/mime/packages/zarquel.xml")) << "the editor registers the type";
    ASSERT_EQ(std::system(("update-mime-database '" + dir / "data/mime" + "'").c_str()), 0);
    testsupport::WriteFile(dir / "x.zql", std::string("PK\x03\x04", 4) + "a package");
    const std::string query = "cd '" + dir.path() + "' && env -i HOME='" + dir / "home" + "' XDG_DATA_HOME='" +
                              dir / "data" + "' XDG_DATA_DIRS='" + dir / "system" +
                              "' XDG_CURRENT_DESKTOP=GNOME PATH=/usr/bin:/bin xdg-mime query filetype x.zql > '" +
                              dir / "type.txt" + "' 2>/dev/null";
    EXPECT_EQ(std::system(query.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "type.txt"), "application/x-zarquel\n");
  }

  // A second installation over the first: the old files go, the shortcuts
  // stay, the folders carry over.
  ASSERT_EQ(Run({setupPath, "/hidden", "/ND"}), 0);
  const std::vector<std::string> again = RecordLines(install + "/Uninstall.cfg");
  EXPECT_EQ(again[0], "d" + install);
  EXPECT_EQ(std::count(again.begin(), again.end(), "d" + install), 1);
  EXPECT_TRUE(fs::exists(desktop)) << "the old shortcut is left in place";

  // The uninstaller ignores a planted line for a file outside its folders.
  fs::create_directories(dir / "outside");
  testsupport::WriteFile(dir / "outside/victim", "not ours");
  {
    std::string record = testsupport::ReadFile(install + "/Uninstall.cfg");
    record += "f" + dir / "outside/victim" + "\r\nf" + install + "/../outside/victim\r\n";
    testsupport::WriteFile(install + "/Uninstall.cfg", record);
  }
  testsupport::WriteFile(install + "/Lang/DE.xml", "a pack the user added");
  ASSERT_EQ(Run({install + "/zarquel-uninstall", "/Uninstall"}), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "outside/victim"), "not ours");
  for (const std::string& gone : {install + "/zarquel", install + "/README.txt", install + "/Lang/FR.xml",
                                  install + "/Skins", install + "/Uninstall.cfg", install + "/zarquel-uninstall", menu})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_TRUE(fs::exists(install + "/Lang/DE.xml"));
  // The editor's own uninstall took its document type away again.
  if (*ZQ_ZARQUEL_EXE) { EXPECT_FALSE(fs::exists(dir / "data/mime/packages/zarquel.xml")); }
}

// A setup whose data is damaged anywhere, run hidden, ends with 13 and
// writes nothing at all: no uninstaller, record, settings or desktop entry
// on a first installation; over an installation, that one stays as it was,
// and its editor still starts.
TEST_F(SetupProgram, DamagedSetupDataEndsWithItsCodeAndWritesNothing) {
  const std::string base = testsupport::ReadFile(SetupProgramPath());
  ASSERT_FALSE(base.empty());
  const std::vector<uint8_t> program(base.begin(), base.end());
  const std::vector<setup::PackItem> items = {setuptest::Item("README.txt", setuptest::Repetitive(3000))};
  const std::vector<uint8_t> payload = setup::PackPayload(items, 6);
  std::vector<setup::PayloadEntry> entries;
  std::string message;
  ASSERT_TRUE(setup::ReadPayloadDirectory(payload.data(), payload.size(), entries, message));
  struct Case {
    const char* what;
    size_t at;  // the byte flipped, from the end of the payload's start
    bool fromEnd;
    size_t cut;  // bytes cut off the end
  };
  const Case cases[] = {
      {"one bit of the end marker", setup::kTrailerSize - 1, true, 0},
      {"the directory's stated size", 4, false, 0},
      {"one file's stream", entries[0].dataOffset + entries[0].storedSize / 2, false, 0},
      {"cut short", 0, false, 100},
  };
  // The fixture's own settings (no update check from the editor) are all
  // the settings there are.
  const std::string settings = testsupport::ReadFile(dir / "settings/settings.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> whole = setup::AppendBlocks(program, payload, setup::PackAgreement("", false, 0));
    if (c.cut) whole.resize(whole.size() - c.cut);
    else if (c.fromEnd) whole[whole.size() - c.at] ^= 1;
    else whole[program.size() + c.at] ^= 1;
    testsupport::WriteFile(dir / "damaged-setup", std::string(whole.begin(), whole.end()));
    chmod((dir / "damaged-setup").c_str(), 0755);
    EXPECT_EQ(Run({dir / "damaged-setup", "/Hidden"}), 13);
    for (const char* none : {"data/zarquel", "data/applications", "home/Desktop"})
      EXPECT_FALSE(fs::exists(dir / none)) << none;
    EXPECT_EQ(testsupport::ReadFile(dir / "settings/settings.xml"), settings) << "nothing stored";
  }

  // Over a working installation: the update refuses, the editor stays.
  std::string editor = "#!/bin/sh\n";
  if (*ZQ_ZARQUEL_EXE) editor += std::string("exec '") + ZQ_ZARQUEL_EXE + "' \"$@\"\n";
  const std::string good = PackedSetup({setuptest::Item("zarquel", editor)});
  ASSERT_EQ(Run({good, "/Hidden"}), 0);
  const std::string install = dir / "data/zarquel";
  const std::string record = testsupport::ReadFile(install + "/Uninstall.cfg");
  std::vector<uint8_t> damaged = setup::AppendBlocks(program, payload, setup::PackAgreement("", false, 0));
  damaged[program.size() + entries[0].dataOffset + 1] ^= 0x10;
  testsupport::WriteFile(dir / "damaged-setup", std::string(damaged.begin(), damaged.end()));
  EXPECT_EQ(Run({dir / "damaged-setup", "/Hidden"}), 13);
  EXPECT_EQ(testsupport::ReadFile(install + "/zarquel"), editor);
  EXPECT_EQ(testsupport::ReadFile(install + "/Uninstall.cfg"), record);
  EXPECT_FALSE(fs::exists(install + "/README.txt"));
  if (!*ZQ_ZARQUEL_EXE || !std::getenv("DISPLAY")) return;
  // The editor installed before still starts and paints its window.
  std::erase_if(env, [](const std::string& e) { return e.rfind("XDG_DATA_DIRS=", 0) == 0; });
  bool asanOptions = false;
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
      e += ":detect_leaks=0";
      asanOptions = true;
    }
  if (!asanOptions) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  env.push_back("ZARQUEL_EXIT_AFTER_FIRST_PAINT=1");
  EXPECT_EQ(Run({install + "/zarquel"}, 300), 0);
}

TEST_F(SetupProgram, ARunningEditorIsClosedThroughSigtermAndItsProgramReplacedWhole) {
  if (!*ZQ_ZARQUEL_EXE) GTEST_SKIP() << "the build has no editor";
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: the editor cannot be started";
  const std::string install = dir / "install";
  fs::create_directories(install);
  fs::copy_file(ZQ_ZARQUEL_EXE, install + "/zarquel");
  chmod((install + "/zarquel").c_str(), 0755);
  // The toolkit's libraries keep their caches to the end: the editor's exit
  // status is what counts here, not what the leak check says of them.
  bool asanOptions = false;
  for (std::string& e : env)
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
      e += ":detect_leaks=0";
      asanOptions = true;
    }
  if (!asanOptions) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  // The system's data (GTK's icons and their types) as a user has it.
  std::erase_if(env, [](const std::string& e) { return e.rfind("XDG_DATA_DIRS=", 0) == 0; });
  const pid_t editor = Spawn({install + "/zarquel"});
  ASSERT_GT(editor, 0);
  running.push_back(editor);
  // Until the editor's main loop runs (its handler of SIGTERM with it): its
  // window is on the screen.
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (FILE* pipe = popen("xwininfo -root -tree 2>/dev/null", "r")) {
      std::string titles;
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) titles.append(buffer, n);
      pclose(pipe);
      shown = titles.find("\"Zarquel 2016") != std::string::npos;
    }
  }
  ASSERT_TRUE(shown) << "the editor's window did not appear";
  ASSERT_EQ(setup::RunningInstances(install + "/zarquel"), std::vector<pid_t>{editor});

  std::mt19937 random(5);
  std::string program(3 << 20, '\0');
  for (char& c : program) c = char(random() & 0xFF);
  const std::vector<uint8_t> payload =
      setup::PackPayload({setuptest::Item("zarquel", program), setuptest::Item("README.txt", "r")}, 1);
  setuptest::RecordingUi ui;
  setup::InstallPlan plan = setuptest::PlanIn(dir);
  plan.installFolder = install;
  plan.closeWaitMs = 60000;
  setup::Installation installation(plan, ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  EXPECT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
  EXPECT_TRUE(ui.inUse.empty()) << "the editor closed without the file-in-use dialog";
  const int status = WaitStatus(editor, 30);
  running.clear();
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status)) << "the editor closed itself rather than being killed by the signal";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(testsupport::ReadFile(install + "/zarquel"), program);
  EXPECT_EQ(setuptest::ModeOf(install + "/zarquel"), 0555u);
}
