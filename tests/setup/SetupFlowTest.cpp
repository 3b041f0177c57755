// The setup program's command line and default folders, the stored values
// it shares with the editor, and the Install button's flow: the
// documents-folder fallback on a folder that cannot be written, Cancel,
// and the silent end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "setup/SetupFlow.h"
#include "setup/SetupTesting.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Both settings stores in a temporary folder for the test's life.
class StoredSettings : public ::testing::Test {
 protected:
  // Both folders are settings of the whole process, so the old ones are kept before the redirect
  // and TearDown can put them back for the tests that follow.
  void SetUp() override {
    oldUser = GetSettingsFolder();
    oldMachine = GetMachineSettingsFolder();
    SetSettingsFolder(dir / "user-settings");
    SetMachineSettingsFolder(dir / "machine-settings");
  }
  void TearDown() override {
    SetSettingsFolder(oldUser);
    SetMachineSettingsFolder(oldMachine);
  }
  // The result only names folders and creates none of them; a test that needs one on disk makes it
  // itself. Root has no desktop folder and keeps its shortcuts apart from the data folder, while
  // for a user both homes are the same folder.
  setup::SetupEnvironment Environment(bool root) {
    setup::SetupEnvironment env;
    env.asRoot = root;
    env.dataHome = dir / "data";
    env.shortcutHome = root ? dir / "share" : dir / "data";
    env.desktopFolder = root ? std::string() : dir / "Desktop";
    env.documentsFolder = dir / "Documents";
    return env;
  }
  // As a fixture member it is destroyed after TearDown, when the stores no longer point into it.
  testsupport::TempDir dir;
  std::string oldUser, oldMachine;
};

}  // namespace

TEST(SetupSwitches, TheTableOfSwitches) {
  struct Case {
    std::vector<std::string> args;
    const char* path;
    const char* pathDefault;
    const char* saveAs;
    bool update, silent, hidden, currentUser, noDesktop, uninstall;
  };
  // Either "/" or "-" introduces a switch and letter case does not matter. The quiet switches
  // build on each other: "/u" sets update alone, "-USILENT" update and silent, "/Hidden" all
  // three.
  const Case cases[] = {
      {{}, nullptr, nullptr, nullptr, false, false, false, false, false, false},
      {{"/path", "/a"}, "/a", nullptr, nullptr, false, false, false, false, false, false},
      {{"-PATH", "/a"}, "/a", nullptr, nullptr, false, false, false, false, false, false},
      {{"/Path"}, nullptr, nullptr, nullptr, false, false, false, false, false, false},
      // A trailing Path stops the scan: nothing after it counts, nothing before is lost.
      {{"/ND", "/Path"}, nullptr, nullptr, nullptr, false, false, false, false, true, false},
      {{"/PathSaveAs"}, nullptr, nullptr, nullptr, false, false, false, false, false, false},
      {{"/PathDefault", "/d", "-pathsaveas", "/docs"}, nullptr, "/d", "/docs", false, false, false, false, false, false},
      // The folder after Path is taken as it is, even when it looks like a switch.
      {{"/Path", "/U"}, "/U", nullptr, nullptr, false, false, false, false, false, false},
      {{"/u"}, nullptr, nullptr, nullptr, true, false, false, false, false, false},
      {{"-USILENT"}, nullptr, nullptr, nullptr, true, true, false, false, false, false},
      {{"/Hidden"}, nullptr, nullptr, nullptr, true, true, true, false, false, false},
      {{"/cu", "-nd"}, nullptr, nullptr, nullptr, false, false, false, true, true, false},
      {{"/Uninstall"}, nullptr, nullptr, nullptr, false, false, false, false, false, true},
      // Other arguments are skipped, unknown switches ignored.
      {{"U", "Hidden", "/Unknown", "--U", "/", "-", "/UU"}, nullptr, nullptr, nullptr, false, false, false, false, false,
       false},
      {{"/Path", "/first", "/Path", "/second"}, "/second", nullptr, nullptr, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const setup::SetupSwitches s = setup::ParseSwitches(c.args);
    EXPECT_EQ(s.path.value_or("<none>"), c.path ? c.path : "<none>");
    EXPECT_EQ(s.pathDefault.value_or("<none>"), c.pathDefault ? c.pathDefault : "<none>");
    EXPECT_EQ(s.pathSaveAs.value_or("<none>"), c.saveAs ? c.saveAs : "<none>");
    EXPECT_EQ(s.update, c.update);
    EXPECT_EQ(s.silent, c.silent);
    EXPECT_EQ(s.hidden, c.hidden);
    EXPECT_EQ(s.currentUser, c.currentUser);
    EXPECT_EQ(s.noDesktop, c.noDesktop);
    EXPECT_EQ(s.uninstall, c.uninstall);
  }
}

TEST_F(StoredSettings, TheFolderComesFromPathThenTheStoredValueThenPathDefaultThenTheDefault) {
  // The checks without a stored value must come first in each round. The root round can expect the
  // default again although the user round has stored "/stored", because the two use separate
  // stores.
  for (bool root : {false, true}) {
    SCOPED_TRACE(root ? "root" : "user");
    const setup::SetupEnvironment env = Environment(root);
    // Root's default is only compared as text; nothing is written under /opt.
    const std::string fallback = root ? std::string("/opt/zarquel") : dir / "data/zarquel";
    EXPECT_EQ(setup::StartState(setup::ParseSwitches({}), env).installFolder, fallback);
    // The closing slash is dropped, and the folder is otherwise taken as given, without the
    // program's name added.
    EXPECT_EQ(setup::StartState(setup::ParseSwitches({"/PathDefault", "/pd/"}), env).installFolder, "/pd");
    // A Path without a folder counts as no Path at all, so the default applies.
    EXPECT_EQ(setup::StartState(setup::ParseSwitches({"/Path"}), env).installFolder, fallback);

    // From here on this round has a stored folder, which beats PathDefault but loses to Path.
    setup::StoreInstallValues(root, "/stored", true);
    EXPECT_EQ(setup::StartState(setup::ParseSwitches({"/PathDefault", "/pd"}), env).installFolder, "/stored");
    EXPECT_EQ(setup::StartState(setup::ParseSwitches({"/Path", "/p", "/PathDefault", "/pd"}), env).installFolder, "/p");
    EXPECT_TRUE(setup::StartState(setup::ParseSwitches({}), env).acceptedAgreement);
    // The same folder is stored again with only the agreement changed, which shows that a later
    // call replaces the earlier answer.
    setup::StoreInstallValues(root, "/stored", false);
    EXPECT_FALSE(setup::StartState(setup::ParseSwitches({}), env).acceptedAgreement);
  }
  // The user's values went to the user's store and root's to the machine's.
  EXPECT_NE(testsupport::ReadFile(dir / "user-settings/settings.xml").find("/stored"), std::string::npos);
  // The files are read from disk and the test itself flushes nothing, so the values must already
  // have been written out.
  EXPECT_NE(testsupport::ReadFile(dir / "machine-settings/settings.xml").find("/stored"), std::string::npos);
}

TEST_F(StoredSettings, TheSkinsFolderIsTheEditorsOrUnderTheDataFolder) {
  const setup::SetupEnvironment env = Environment(false);
  EXPECT_EQ(setup::StartState(setup::ParseSwitches({}), env).skinsFolder, dir / "data/zarquel/Skins");
  // Without a stored skins folder it follows the install folder: Path "/p" gives "/p/Skins".
  EXPECT_EQ(setup::StartState(setup::ParseSwitches({"/Path", "/p"}), Environment(true)).skinsFolder, "/p/Skins");
  // The editor's own value is written only now, since the two checks above need it to be absent.
  // It then wins over the derived folder, again without its closing slash.
  HKEY key = RegCreateKeyWrite(HKEY_CURRENT_USER, "Software\\zarquel.org\\Zarquel\\ReportGenerator");
  ASSERT_NE(key, nullptr);
  RegWriteTextUtf8(key, "Path.Skins", "/my/skins/");
  RegCloseKey(key);
  EXPECT_EQ(setup::StartState(setup::ParseSwitches({}), env).skinsFolder, "/my/skins");
  EXPECT_FALSE(setup::StartState(setup::ParseSwitches({"/ND", "/U"}), env).desktopShortcut);
  EXPECT_FALSE(setup::StartState(setup::ParseSwitches({"/ND", "/U"}), env).launch);
}

// Each answer runs in a child process that gives up its privileges, so the test process keeps its
// own. The child checks the flow and reports a single number as its exit code.
TEST_F(StoredSettings, AFolderThatCannotBeWrittenOffersTheDocumentsFolder) {
  // The locked folder may not be written by the user running the child.
  fs::permissions(dir.path(), fs::perms::all);
  fs::create_directories(dir / "locked");
  fs::create_directories(dir / "Documents");
  // The mode is set after creation because the umask would trim it, and the child, running as
  // another user, must be able to create files here.
  fs::permissions(dir / "Documents", fs::perms::all);
  fs::create_directories(dir / "user-settings");
  fs::permissions(dir / "user-settings", fs::perms::all);
  // Reading and searching stay allowed but writing does not (0555), so creating "zarquel" inside
  // fails.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::vector<uint8_t> payload = setup::PackPayload({setuptest::Item("README.txt", "r")}, 6);
  struct Case {
    setup::Answer answer;
    bool silent;
    int result;  // the child's summary
  };
  // 10 + exit code's case: 1 installed in Documents, 2 not installed and
  // the dialog stays, 3 cancelled, 4 ended silently with access denied.
  const Case cases[] = {{setup::Answer::kYes, false, 1}, {setup::Answer::kNo, false, 2},
                        {setup::Answer::kCancel, false, 3}, {setup::Answer::kYes, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // 1 to 4 are the expected outcomes; 90 and 97 to 99 each name the check that went wrong, so a
    // failure shows where it happened.
    const int status = testsupport::RunInChild([&] {
      // This has to come before the install, because root may write to the locked folder whatever
      // its mode.
      if (!testsupport::BecomeUnprivileged()) return 99;
      SetSettingsFolder(dir / "user-settings");
      setup::SetupSwitches switches;
      // The switches are filled in by hand, so silent needs update set with it, as the parser does
      // for "/USilent".
      switches.silent = c.silent;
      switches.update = c.silent;
      setup::SetupState state = setup::StartState(switches, Environment(false));
      // Set after StartState, so these replace whatever folders it worked out.
      state.installFolder = dir / "locked/zarquel";
      state.skinsFolder = dir / "locked/zarquel/Skins";
      state.acceptedAgreement = true;
      state.desktopShortcut = false;
      state.launch = false;
      setuptest::RecordingUi ui;
      ui.yesNoAnswer = c.answer;
      // True means setup is finished, as after Yes or a silent end; false leaves the dialog open,
      // as after No or Cancel.
      const bool over = setup::RunInstall(state, ui, payload.data(), payload.size(), nullptr, 0);
      const std::string denied = "Error installing Zarquel in folder '" + dir / "locked/zarquel" + "': Access Denied.";
      // The question only has to begin with the message, since more text may follow it.
      if (!c.silent && (ui.questions.size() != 1 || ui.questions[0].rfind(denied, 0) != 0)) return 98;
      if (c.silent && !ui.questions.empty()) return 97;
      if (over && state.exitCode == 0 && state.installFolder == dir / "Documents/Zarquel" &&
          state.skinsFolder == dir / "Documents/Zarquel/Skins" && ui.information.size() == 1)
        return 1;
      // The plain error is the same message without its final full stop.
      if (!over && state.exitCode == 5 && ui.errors.size() == 1 && ui.errors[0] == denied.substr(0, denied.size() - 1))
        return 2;
      if (!over && state.exitCode == 1223 && ui.errors.empty()) return 3;
      if (over && state.exitCode == 5 && ui.errors.empty()) return 4;
      return 90;
    });
    EXPECT_EQ(testsupport::ExitCodeOf(status), c.result);
  }
  // Only the first case may install, so this file must have survived the other three.
  EXPECT_EQ(testsupport::ReadFile(dir / "Documents/Zarquel/README.txt"), "r");
  EXPECT_FALSE(fs::exists(dir / "locked/zarquel"));
}
