// An installation or update never leaves the user without a working
// program: whatever is wrong with the setup file (its trailer, its
// directory, one file's stream, the file cut short) or with the disk (full
// half way), a first installation leaves nothing and an update leaves the
// earlier installation as it was, with a record that lists exactly what is
// on disk; and a setup killed after any one of its changes leaves either
// the earlier installation or one that a second run completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "foundation/settings/SettingsStore.h"
#include "setup/Installer.h"
#include "setup/Payload.h"
#include "setup/SetupFlow.h"
#include "setup/SetupTesting.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using setuptest::Item;

// Version 1 and version 2 of the installed files: a program that says its
// version, a text that changes, a file each version alone has, a skin;
// version 2 also carries a larger file (the one a full disk stops).
std::vector<setup::PackItem> Version(int v) {
  const std::string n = std::to_string(v);
  std::vector<setup::PackItem> items = {
      Item("zarquel", "#!/bin/sh\necho version " + n + "\n"),
      Item("README.txt", setuptest::Repetitive(6000, char('a' + v))),
      Item("Lang\\FR.xml", "<pack version=\"" + n + "\"/>"),
      Item(v == 1 ? "Old\\only-in-1.txt" : "New\\only-in-2.txt", "only " + n),
      Item(":Classic\\skin.xml", "<skin version=\"" + n + "\"/>"),
  };
  if (v == 2) {
    std::mt19937 random(7);
    std::string big(200000, '\0');
    for (char& c : big) c = char(random() & 0xFF);
    items.push_back(Item("Big.bin", big));
  }
  return items;
}

enum class Damage { kNone, kTrailer, kDirectory, kStream, kTruncated, kDiskFull };

const char kProgramBytes[] = "#!/bin/sh\nexit 0\n";

// The setup program's file carrying the items, damaged as asked.
std::string WriteSetup(const testsupport::TempDir& dir, const std::vector<setup::PackItem>& items, Damage damage) {
  const std::vector<uint8_t> program(kProgramBytes, kProgramBytes + sizeof kProgramBytes - 1);
  const std::vector<uint8_t> payload = setup::PackPayload(items, 6);
  std::vector<uint8_t> whole = setup::AppendBlocks(program, payload, setup::PackAgreement("Terms.", true, 6));
  const size_t at = program.size();
  std::vector<setup::PayloadEntry> entries;
  std::string message;
  EXPECT_TRUE(setup::ReadPayloadDirectory(payload.data(), payload.size(), entries, message)) << message;
  switch (damage) {
    case Damage::kTrailer:
      whole[whole.size() - setup::kTrailerSize + 3] ^= 0x01;  // one bit of the end marker
      break;
    case Damage::kDirectory:
      whole[at + 4] ^= 0x01;  // the directory's stated size
      break;
    case Damage::kStream:
      for (const setup::PayloadEntry& e : entries) {
        if (e.relativePath == "README.txt") whole[at + e.dataOffset + e.storedSize / 2] ^= 0xFF;
      }
      break;
    case Damage::kTruncated:
      whole.resize(whole.size() * 2 / 3);  // a download cut short
      break;
    default:
      break;
  }
  const std::string path = dir / "zarquel-setup";
  testsupport::WriteFile(path, std::string(whole.begin(), whole.end()));
  return path;
}

setup::SetupState StateIn(const testsupport::TempDir& dir, bool silent) {
  setup::SetupState state;
  state.switches.silent = silent;
  state.switches.update = silent;
  state.environment.dataHome = dir / "data";
  state.environment.shortcutHome = dir / "data";
  state.environment.desktopFolder = dir / "Desktop";
  state.installFolder = dir / "install";
  state.skinsFolder = dir / "skins";
  state.acceptedAgreement = true;
  state.desktopShortcut = true;
  state.launch = false;
  return state;
}

// Runs the setup file as the program runs it (its blocks read whole
// first, then the installation), in a child: `limit` bytes a file may
// grow to (0: no limit), `observer` watches every change. The child's exit
// code, -SIGNAL when it was killed; the messages it showed are written to
// dir/messages.txt.
int RunSetup(const testsupport::TempDir& dir, const std::string& setupPath, bool silent, rlim_t limit = 0,
             setup::ChangeObserver observer = nullptr) {
  const int status = testsupport::RunInChild([&] {
    SetSettingsFolder(dir / "settings");
    setup::SetChangeObserver(observer);
    setuptest::RecordingUi ui;
    setup::SetupState state = StateIn(dir, silent);
    setup::AppendedBlocks blocks;
    std::string message;
    uint32_t code = 0;
    if (!setup::LoadSetupBlocks(setupPath, blocks, message)) {
      code = 13;
      if (!silent) ui.ShowError(setup::DamagedSetupMessage(message));
    } else {
      if (limit) testsupport::LimitFileSize(limit, false);
      setup::RunInstall(state, ui, blocks.Payload(), blocks.PayloadSize(), blocks.Program(), blocks.ProgramSize());
      code = state.exitCode;
    }
    std::string shown;
    for (const auto* list : {&ui.errors, &ui.fileErrors}) {
      for (const std::string& text : *list) shown += text + "\n";
    }
    struct rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    testsupport::WriteFile(dir / "messages.txt", shown);
    return int(code & 0xFF);
  });
  return WIFSIGNALED(status) ? -WTERMSIG(status) : testsupport::ExitCodeOf(status);
}

// Every file under the folders, with its bytes.
std::map<std::string, std::string> Tree(const testsupport::TempDir& dir) {
  std::map<std::string, std::string> tree;
  for (const char* top : {"install", "skins", "data/applications", "Desktop"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir / top, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file() || it->is_symlink())
        tree[fs::relative(it->path(), dir.path()).string()] = testsupport::ReadFile(it->path().string());
    }
  }
  return tree;
}

// The tree without what an interrupted run left under temporary names
// (the next run removes those; the program does not see them).
std::map<std::string, std::string> WithoutTemporaries(std::map<std::string, std::string> tree) {
  std::erase_if(tree, [](const auto& file) { return file.first.find(".zqtmp-") != std::string::npos; });
  return tree;
}

std::vector<std::string> TemporaryLeftovers(const testsupport::TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& [path, bytes] : Tree(dir)) {
    if (path.find(".zqtmp-") != std::string::npos) found.push_back(path);
  }
  return found;
}

// The record lists every file under the install and skins folders (and
// the desktop entries), and nothing that is not there.
void ExpectRecordMatchesDisk(const testsupport::TempDir& dir) {
  const std::string text = testsupport::ReadFile(dir / "install/Uninstall.cfg");
  ASSERT_FALSE(text.empty()) << "no record";
  std::set<std::string> recorded;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "an unterminated line";
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    if (line[0] == 'd') { EXPECT_TRUE(fs::is_directory(line.substr(1))) << line; }
    if (line[0] == 'f') recorded.insert(fs::relative(line.substr(1), dir.path()).string());
  }
  std::set<std::string> onDisk;
  for (const auto& [path, bytes] : Tree(dir)) {
    if (path != "install/Uninstall.cfg") onDisk.insert(path);
  }
  EXPECT_EQ(recorded, onDisk);
  // Every folder of the installation is recorded: an uninstall removes it.
  for (const char* top : {"install", "skins"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir / top, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) {
        EXPECT_NE(text.find("d" + it->path().string() + "\r\n"), std::string::npos) << it->path();
      }
    }
  }
}

int g_countdown = 0;
int g_changes = 0;
void DieAtZero() {
  if (--g_countdown == 0) raise(SIGKILL);
}
void Count() { ++g_changes; }

}  // namespace

TEST(InstallSafety, DamageBySituationLeavesNothingOrTheEarlierInstallationAsItWas) {
  struct Case {
    const char* what;
    Damage damage;
    int code;
    const char* message;  // shown when not silent
  };
  const Case cases[] = {
      {"a sound update", Damage::kNone, 0, ""},
      {"one bit of the trailer", Damage::kTrailer, 13, "carries no files to install"},
      {"the directory", Damage::kDirectory, 13, "directory does not unpack to its stated size"},
      {"one file's stream", Damage::kStream, 13, "The setup data of a file is damaged: README.txt"},
      {"the file cut short", Damage::kTruncated, 13, "carries no files to install"},
      {"a disk that fills half way", Damage::kDiskFull, 112, "there is enough free disk space"},
  };
  for (const Case& c : cases) {
    for (bool update : {false, true}) {
      for (bool silent : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (update ? ", update" : ", first installation") +
                     (silent ? ", silent" : ", asked"));
        testsupport::TempDir dir;
        std::map<std::string, std::string> before;
        std::string settingsBefore;
        if (update) {
          ASSERT_EQ(RunSetup(dir, WriteSetup(dir, Version(1), Damage::kNone), true), 0);
          before = Tree(dir);
          settingsBefore = testsupport::ReadFile(dir / "settings/settings.xml");
          ASSERT_FALSE(settingsBefore.empty());
        }
        const std::string setupPath = WriteSetup(dir, Version(2), c.damage);
        const int code = RunSetup(dir, setupPath, silent, c.damage == Damage::kDiskFull ? 100000 : 0);
        EXPECT_EQ(code, c.code);
        const std::string shown = testsupport::ReadFile(dir / "messages.txt");
        if (silent || c.code == 0) { EXPECT_EQ(shown, ""); }
        else { EXPECT_NE(shown.find(c.message), std::string::npos) << shown; }
        if (c.code == 13 && !silent) {
          EXPECT_NE(shown.find("Nothing was installed or changed"), std::string::npos) << shown;
        }
        EXPECT_EQ(TemporaryLeftovers(dir), std::vector<std::string>{});
        if (c.code == 0) {
          EXPECT_EQ(testsupport::ReadFile(dir / "install/zarquel"), "#!/bin/sh\necho version 2\n");
          EXPECT_FALSE(fs::exists(dir / "install/Old/only-in-1.txt")) << "the old file the new set lacks goes";
          EXPECT_TRUE(fs::exists(dir / "install/New/only-in-2.txt"));
          ExpectRecordMatchesDisk(dir);
        } else if (update) {
          EXPECT_EQ(Tree(dir), before) << "the earlier installation is as it was";
          EXPECT_EQ(testsupport::ReadFile(dir / "settings/settings.xml"), settingsBefore);
          ExpectRecordMatchesDisk(dir);
        } else {
          EXPECT_EQ(Tree(dir), (std::map<std::string, std::string>{}));
          EXPECT_FALSE(fs::exists(dir / "install"));
          EXPECT_FALSE(fs::exists(dir / "skins"));
          EXPECT_FALSE(fs::exists(dir / "settings/settings.xml")) << "nothing stored for a failed setup";
        }
        if (update && c.code != 0) {
          // The earlier program still runs.
          EXPECT_EQ(testsupport::ReadFile(dir / "install/zarquel"), "#!/bin/sh\necho version 1\n");
          EXPECT_EQ(std::system(("'" + dir / "install/zarquel" + "' > /dev/null").c_str()), 0);
        }
      }
    }
  }
}

TEST(InstallSafety, KilledAfterAnyChangeTheEarlierProgramStaysOrASecondRunCompletes) {
  // How many changes a sound update makes.
  int changes = 0;
  {
    testsupport::TempDir dir;
    ASSERT_EQ(RunSetup(dir, WriteSetup(dir, Version(1), Damage::kNone), true), 0);
    const std::string setupPath = WriteSetup(dir, Version(2), Damage::kNone);
    const int status = testsupport::RunInChild([&] {
      g_changes = 0;
      SetSettingsFolder(dir / "settings");
      setup::SetChangeObserver(&Count);
      setuptest::RecordingUi ui;
      setup::SetupState state = StateIn(dir, true);
      setup::AppendedBlocks blocks;
      std::string message;
      if (!setup::LoadSetupBlocks(setupPath, blocks, message)) return 255;
      setup::RunInstall(state, ui, blocks.Payload(), blocks.PayloadSize(), blocks.Program(), blocks.ProgramSize());
      return state.exitCode == 0 ? std::min(g_changes, 250) : 254;
    });
    changes = testsupport::ExitCodeOf(status);
    ASSERT_GT(changes, 10);
    ASSERT_LT(changes, 250);
  }
  int intact = 0;
  int completed = 0;
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE("killed after change " + std::to_string(k) + " of " + std::to_string(changes));
    testsupport::TempDir dir;
    ASSERT_EQ(RunSetup(dir, WriteSetup(dir, Version(1), Damage::kNone), true), 0);
    const std::map<std::string, std::string> before = Tree(dir);
    const std::string setupPath = WriteSetup(dir, Version(2), Damage::kNone);
    g_countdown = k;
    ASSERT_EQ(RunSetup(dir, setupPath, true, 0, &DieAtZero), -SIGKILL);
    if (WithoutTemporaries(Tree(dir)) == before) {
      ++intact;
      EXPECT_EQ(std::system(("'" + dir / "install/zarquel" + "' > /dev/null").c_str()), 0);
    }
    // A second run completes the update from whatever the first one left.
    ASSERT_EQ(RunSetup(dir, setupPath, true), 0);
    ++completed;
    EXPECT_EQ(testsupport::ReadFile(dir / "install/zarquel"), "#!/bin/sh\necho version 2\n");
    EXPECT_EQ(testsupport::ReadFile(dir / "skins/Classic/skin.xml"), "<skin version=\"2\"/>");
    EXPECT_FALSE(fs::exists(dir / "install/Old/only-in-1.txt"));
    EXPECT_EQ(TemporaryLeftovers(dir), std::vector<std::string>{});
    ExpectRecordMatchesDisk(dir);
  }
  std::printf("[ figures ] %d changes; killed after each: %d left the earlier installation whole, %d completed by a "
              "second run\n",
              changes, intact, completed);
}

// A link swapped in for a folder of the installation while the setup runs
// carries no write elsewhere: every file is written through the handles of
// its folders, opened from the install folder down without following links.
TEST(InstallSafety, AFolderSwappedForALinkMidwayCarriesNoWriteOutside) {
  testsupport::TempDir dir;
  ASSERT_EQ(RunSetup(dir, WriteSetup(dir, Version(1), Damage::kNone), true), 0);
  fs::create_directories(dir / "outside");
  // After the first change of the update, Lang is replaced by a link to a
  // folder the setup must never write into.
  static std::string s_lang, s_outside;
  s_lang = dir / "install/Lang";
  s_outside = dir / "outside";
  const std::string setupPath = WriteSetup(dir, Version(2), Damage::kNone);
  const int code = RunSetup(dir, setupPath, true, 0, [] {
    static bool done = false;
    if (done) return;
    done = true;
    fs::remove_all(s_lang);
    fs::create_directory_symlink(s_outside, s_lang);
  });
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
  // The link stands where a folder was: the update refuses that file, and
  // the rest is put back.
  EXPECT_EQ(code, 5);
  EXPECT_EQ(testsupport::ReadFile(dir / "install/zarquel"), "#!/bin/sh\necho version 1\n");
}
