// The installation's record and its limits: CR LF lines, an old record's
// files deleted only inside the folders (its shortcuts and other files
// left), read-only files replaced, Abort/Retry/Ignore, a full disk, "%" in
// folder names, the desktop entries, the system MIME package, and the
// uninstall that removes exactly what was recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "setup/Installer.h"
#include "setup/Payload.h"
#include "setup/SetupTesting.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using setup::FileErrorChoice;
using setuptest::Item;
using setuptest::RecordingUi;

// Splits the record at CR LF only, so a lone LF stays inside its line and makes a comparison fail.
// Text after the last CR LF becomes one entry with a mark in front: "da\r\nfb" gives "da" and
// "UNTERMINATED:fb". A text that ends in CR LF gives no empty last entry, and an empty text gives
// no entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("UNTERMINATED:" + text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Reads the record at the place PlanIn gives it. Tests that change plan.installFolder must build
// the path themselves.
std::string Record(const testsupport::TempDir& dir) { return testsupport::ReadFile(dir / "install/Uninstall.cfg"); }

// Compares whole lines, so the leading letter counts: "d/x" does not stand for "f/x".
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Returns the raw wait status of std::system, not the exit code. Only the comparison with 0 is
// meaningful here: a command that exits with 1 gives 256.
int Shell(const std::string& command) { return std::system(command.c_str()); }


}  // namespace

TEST(InstallRecord, AFirstInstallationRecordsItsFolderFoldersAndFilesInCrLfLines) {
  testsupport::TempDir dir;
  RecordingUi ui;
  setup::Installation installation(setuptest::PlanIn(dir), ui);
  // PrepareInstallFolder returns an error number, 0 for success, while ExtractPayload returns a
  // bool and leaves its number in ExitCode().
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  const std::vector<uint8_t> payload =
      setup::PackPayload({Item("zarquel", "program"), Item("Lang\\FR.xml", "<x/>"), Item(":S\\a.htm", "<p>")}, 6);
  ASSERT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
  installation.CloseRecord();
  const std::string text = Record(dir);
  // Equal counts alone do not prove that the pairs are in order. The comparison of the split lines
  // further down does that, because a stray CR or LF would stay inside a line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  // The order matters as much as the content: a folder's "d" line comes before the lines of what
  // lies in it. The item stored as ":S\a.htm" goes to the skins folder, which gets a "d" line of
  // its own before "skins/S". The / of TempDir binds tighter than +, so the letter is put before
  // the finished path.
  const std::vector<std::string> expected = {
      "d" + dir / "install",       "f" + dir / "install/zarquel", "d" + dir / "install/Lang",
      "f" + dir / "install/Lang/FR.xml", "d" + dir / "skins",    "d" + dir / "skins/S",
      "f" + dir / "skins/S/a.htm",
  };
  EXPECT_EQ(Lines(text), expected);
  EXPECT_EQ(setuptest::ModeOf(dir / "install/Uninstall.cfg"), 0644u) << "readable, as it always was";
  EXPECT_EQ(ui.steps.front(), "Creating uninstall file...");
  // The step shows the path relative to its folder and with the slashes already turned, not the
  // stored "Lang\FR.xml".
  EXPECT_TRUE(Contains(ui.steps, "Installing Lang/FR.xml..."));
}

TEST(InstallRecord, AnOldRecordLosesItsFilesInsideTheFoldersOnlyAndHandsOnItsFoldersAndShortcuts) {
  testsupport::TempDir dir;
  const std::string install = dir / "install";
  fs::create_directories(install + "/Old");
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "skins");
  // The loop makes each file's parent folder first. That also creates "outside/linked", which the
  // link "escape" made after the loop needs as its target.
  for (const char* name : {"install/Old/gone.txt", "install/Zarquel.LNK", "install/menu.Desktop", "outside/victim",
                           "skins/old.htm", "outside/linked/victim2"}) {
    fs::create_directories(fs::path(dir / name).parent_path());
    testsupport::WriteFile(dir / name, "x");
  }
  fs::create_symlink(dir / "outside/linked", install + "/escape");
  // Each line tries one rule: a file to delete, two shortcuts in mixed case to keep, a file
  // outside named directly, through ".." and through the link "escape", a skins file whose line
  // ends in LF alone, a file that no longer exists, an unknown letter "x", and a folder that is
  // not absolute. The last three must not stop the installation.
  const std::string old = "d" + install + "\r\n" + "d" + install + "/Old\r\n" + "f" + install + "/Old/gone.txt\r\n" +
                          "f" + install + "/Zarquel.LNK\r\n" + "f" + install + "/menu.Desktop\r\n" + "f" +
                          dir / "outside/victim" + "\r\n" + "f" + install + "/../outside/victim\r\n" + "f" + install +
                          "/escape/victim2\r\n" + "f" + dir / "skins/old.htm" + "\n" + "f" + install +
                          "/never-there.txt\r\n" + "x" + install + "/Old\r\n" + "dsomewhere/relative\r\n";
  testsupport::WriteFile(install + "/Uninstall.cfg", old);

  RecordingUi ui;
  setup::Installation installation(setuptest::PlanIn(dir), ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  EXPECT_TRUE(fs::exists(install + "/Old/gone.txt")) << "nothing old goes before the new files are in place";
  const std::vector<uint8_t> payload = setup::PackPayload({Item("new.txt", "n")}, 6);
  ASSERT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
  installation.CloseRecord();
  EXPECT_FALSE(fs::exists(install + "/Old/gone.txt"));
  EXPECT_FALSE(fs::exists(dir / "skins/old.htm")) << "a line ending in LF alone still counts";
  // The first two lie inside the install folder and stay because of their endings; the two victims
  // stay because their real place is outside, whichever way the old record spelled it.
  for (const char* kept : {"install/Zarquel.LNK", "install/menu.Desktop", "outside/victim", "outside/linked/victim2"})
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  // The new record begins with the old "d" lines in their old order, even the relative one, and
  // the install folder is not listed twice. The new file follows, then the two shortcuts that were
  // kept. Deleted files, files outside, the missing file and the "x" line are not carried over.
  EXPECT_EQ(Lines(Record(dir)),
            (std::vector<std::string>{"d" + install, "d" + install + "/Old", "dsomewhere/relative",
                                      "f" + install + "/new.txt", "f" + install + "/Zarquel.LNK",
                                      "f" + install + "/menu.Desktop"}));
}

TEST(InstallRecord, ARecordPlantedAsALinkIsNotFollowed) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "install");
  testsupport::WriteFile(dir / "precious", "keep me");
  // Opening the record for writing through this link would empty the file "precious", which lies
  // outside the install folder.
  fs::create_symlink(dir / "precious", dir / "install/Uninstall.cfg");
  RecordingUi ui;
  setup::Installation installation(setuptest::PlanIn(dir), ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  const std::vector<uint8_t> payload = setup::PackPayload({Item("new.txt", "n")}, 6);
  ASSERT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
  installation.CloseRecord();
  EXPECT_EQ(testsupport::ReadFile(dir / "precious"), "keep me");
  // is_symlink looks at the entry itself and not at its target, so this shows that the link has
  // gone from the record's place.
  EXPECT_FALSE(fs::is_symlink(dir / "install/Uninstall.cfg"));
}

TEST(InstallFile, AReadOnlyFileOfAnEarlierInstallationIsReplacedAndReadOnlyAgain) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "install");
  // The old text is longer than the new one on purpose: writing "new" over it without cutting the
  // file would leave the old tail behind, and the comparison of the content would show it.
  testsupport::WriteFile(dir / "install/README.txt", "old words, longer than the new ones");
  chmod((dir / "install/README.txt").c_str(), 0444);
  testsupport::WriteFile(dir / "install/zarquel", "old program");
  chmod((dir / "install/zarquel").c_str(), 0555);
  RecordingUi ui;
  setup::Installation installation(setuptest::PlanIn(dir), ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  const std::vector<uint8_t> payload = setup::PackPayload({Item("README.txt", "new"), Item("zarquel", "new program")}, 6);
  ASSERT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
  EXPECT_EQ(testsupport::ReadFile(dir / "install/README.txt"), "new");
  EXPECT_EQ(setuptest::ModeOf(dir / "install/README.txt"), 0444u);
  EXPECT_EQ(testsupport::ReadFile(dir / "install/zarquel"), "new program");
  EXPECT_EQ(setuptest::ModeOf(dir / "install/zarquel"), 0555u);
  // The read-only mode of the old files must be dealt with without asking, so no
  // Abort/Retry/Ignore prompt may have been shown.
  EXPECT_TRUE(ui.fileErrors.empty());
}

TEST(InstallFile, AbortRetryAndIgnoreDecideAsTheUserSays) {
  using C = FileErrorChoice;
  // The number of prompts follows from the answers: each retry meets the same obstacle and asks
  // again, so two retries and an ignore make three prompts. The silent case has no answers and no
  // prompt, and ends as an abort does.
  struct Case {
    const char* name;
    std::vector<C> answers;
    bool silent;
    size_t prompts;
    bool ok;
    uint32_t exitCode;
  };
  const Case cases[] = {
      {"ignore", {C::kIgnore}, false, 1, true, 0},
      {"retry twice, then ignore", {C::kRetry, C::kRetry, C::kIgnore}, false, 3, true, 0},
      {"abort", {C::kAbort}, false, 1, false, 5},
      {"retry, then abort", {C::kRetry, C::kAbort}, false, 2, false, 5},
      {"silent", {}, true, 0, false, 5},
  };
  // The folder name carries printf's conversions: they must show as they are.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    setup::InstallPlan plan = setuptest::PlanIn(dir);
    plan.installFolder = dir / "100% sure %s%n%d";
    plan.silent = c.silent;
    // This call also creates the install folder itself, so it is there before the run and an abort
    // has no reason to remove it. The blocked file sits between two good ones, which shows what
    // happens to files before and after it.
    fs::create_directories(plan.installFolder + "/blocked.txt");  // a folder where the file goes
    RecordingUi ui;
    ui.fileAnswers.assign(c.answers.begin(), c.answers.end());
    setup::Installation installation(plan, ui);
    ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
    const std::vector<uint8_t> payload =
        setup::PackPayload({Item("first.txt", "1"), Item("blocked.txt", "2"), Item("last.txt", "3")}, 6);
    // An ignored file does not make the extraction fail: the result is true, the exit code stays 0
    // and the files after it are still installed.
    EXPECT_EQ(installation.ExtractPayload(payload.data(), payload.size()), c.ok);
    installation.CloseRecord();
    EXPECT_EQ(installation.ExitCode(), c.exitCode);
    ASSERT_EQ(ui.fileErrors.size(), c.prompts);
    if (c.prompts) {
      // The whole text is compared, with the folder's "%s%n%d" in it unchanged. The number in it,
      // 5, is also the exit code when the user aborts.
      EXPECT_EQ(ui.fileErrors[0], "Unable to install file '" + plan.installFolder +
                                      "/blocked.txt' (err=5).  Please make sure you have permission to write files in "
                                      "this folder.\n\nClick on the ignore button if you want to skip this error.");
    }
    // An abort puts back what was there: none of the new files stays.
    EXPECT_EQ(fs::exists(plan.installFolder + "/first.txt"), c.ok);
    EXPECT_EQ(fs::exists(plan.installFolder + "/last.txt"), c.ok);
    EXPECT_EQ(fs::exists(plan.installFolder + "/Uninstall.cfg"), c.ok);
    // After an abort the record is gone as well, so there is no line to find and both names are
    // expected to be absent. The blocked file must be absent in every case: an ignored file was
    // not installed, and an uninstall must not find it in the record.
    const std::vector<std::string> lines = Lines(testsupport::ReadFile(plan.installFolder + "/Uninstall.cfg"));
    EXPECT_EQ(Contains(lines, "f" + plan.installFolder + "/first.txt"), c.ok);
    EXPECT_FALSE(Contains(lines, "f" + plan.installFolder + "/blocked.txt"));
    EXPECT_EQ(Contains(lines, "f" + plan.installFolder + "/last.txt"), c.ok);
  }
}

TEST(InstallFile, AFullDiskNamesTheFreeSpaceAndLeavesNothingOfTheRun) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> payload =
      setup::PackPayload({Item("small.txt", "s"), Item("large.bin", setuptest::Repetitive(300000))}, 9);
  // The limit on file size holds for a whole process, so the run happens in a child and the other
  // tests keep their own limits. The child reports through its exit code, and the numbers 1 to 4
  // tell which check failed.
  const int status = testsupport::RunInChild([&] {
    RecordingUi ui;
    setup::Installation installation(setuptest::PlanIn(dir), ui);
    if (installation.PrepareInstallFolder() != 0) return 1;
    // The limit comes after the folder and the record are prepared. It lets the one byte of
    // small.txt through and stops large.bin, whose 300000 bytes are three times what is allowed,
    // so the failure comes with one file already written.
    testsupport::LimitFileSize(100000, false);
    if (installation.ExtractPayload(payload.data(), payload.size())) return 2;
    if (installation.ExitCode() != 112) return 3;
    // No answer was queued for the prompt, and the run ends after a single one. The text must
    // speak of disk space, not of permissions as it does for error 5.
    if (ui.fileErrors.size() != 1 || ui.fileErrors[0].find("there is enough free disk space") == std::string::npos)
      return 4;
    return 0;
  });
  EXPECT_EQ(testsupport::ExitCodeOf(status), 0);
  // The child has ended, so this looks at what it left on the disk: small.txt, the record and the
  // folder must all be gone.
  EXPECT_FALSE(fs::exists(dir / "install")) << "a first installation that failed leaves no folder behind";
}

TEST(InstallFile, ALinkInsideTheFolderDoesNotCarryAFileOutside) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "install");
  fs::create_directories(dir / "outside");
  // If the link were followed, the item "Lang\FR.xml" would be written as outside/FR.xml.
  fs::create_symlink(dir / "outside", dir / "install/Lang");
  RecordingUi ui;
  setup::InstallPlan plan = setuptest::PlanIn(dir);
  // A silent plan has the refusal end the run at once, with the same exit code 5 as any file that
  // cannot be written.
  plan.silent = true;
  setup::Installation installation(plan, ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  const std::vector<uint8_t> payload = setup::PackPayload({Item("Lang\\FR.xml", "<planted/>")}, 6);
  EXPECT_FALSE(installation.ExtractPayload(payload.data(), payload.size()));
  EXPECT_EQ(installation.ExitCode(), 5u);
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(InstallFolders, CreateParentFoldersCreatesEachMissingFolderAndRefusesOddPaths) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "file", "x");
  std::vector<std::string> created;
  // Despite its name, the function creates the last part of the path too. The list receives the
  // folders it really made, outermost first, so they can be recorded in that order.
  EXPECT_EQ(setup::CreateParentFolders(dir / "a/b/c", &created), 0u);
  EXPECT_EQ(created, (std::vector<std::string>{dir / "a", dir / "a/b", dir / "a/b/c"}));
  created.clear();
  // Folders that exist already count as success but are not listed, so a caller does not take them
  // for its own.
  EXPECT_EQ(setup::CreateParentFolders(dir / "a/b", &created), 0u);
  EXPECT_TRUE(created.empty());
  // All six get the same number, 123. A plain file is refused both as the last part and as a part
  // in between, and ".." is refused even where it would lead to an ordinary place. A line break in
  // a folder's name would split its line in the record.
  for (const std::string& bad : {std::string("relative/folder"), std::string(""), dir / "file",
                                 dir / "file/below", dir / "line\nbreak", dir / "a/../b"}) {
    // The list is optional: a null pointer is accepted when the caller does not need the names.
    EXPECT_EQ(setup::CreateParentFolders(bad, nullptr), 123u) << bad;
  }
}

TEST(InstallFolders, InsideMeansInsideAfterLinksAndNeverWithDotParts) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "root/sub");
  fs::create_directories(dir / "elsewhere");
  fs::create_symlink(dir / "elsewhere", dir / "root/link");
  fs::create_symlink(dir / "root", dir / "alias");
  struct Case {
    std::string path;
    bool inside;
  };
  // The answer depends on the real place, and both arguments may contain links. Parts that do not
  // exist yet are accepted, since files are checked before they are written. "rootless" starts
  // with the same letters as "root" but is another folder, and "." or ".." is refused wherever it
  // would lead.
  const Case cases[] = {
      {dir / "root/sub/file", true},
      {dir / "root/new/deeper/file", true},
      {dir / "root/file", true},
      {dir / "alias/file", true},
      {dir / "root", false},
      {dir / "rootless/file", false},
      {dir / "root/../elsewhere/file", false},
      {dir / "root/./file", false},
      {dir / "root/link/file", false},
      {"/etc/passwd", false},
      {"root/file", false},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::IsInsideFolder(c.path, dir / "root"), c.inside) << c.path;
  // The third argument lets the folder itself count as inside; without it the same question gets
  // false, as in the table. A slash at the end and a link to the folder make no difference.
  EXPECT_TRUE(setup::IsInsideFolder(dir / "root", dir / "root", true));
  EXPECT_TRUE(setup::IsInsideFolder(dir / "root/", dir / "alias/", true));
}

TEST(Messages, PathsAreArgumentsNeverTheFormat) {
  // An argument is copied in and not scanned again, so its "%%" stays two characters. Arguments
  // are strings even for %d, a conversion with no argument left gives nothing, and a "%" that
  // starts no known conversion stays as it is.
  EXPECT_EQ(setup::FormatMessage("Installing %s...", {"%s%n%d%%"}), "Installing %s%n%d%%...");
  EXPECT_EQ(setup::FormatMessage("'%s' (err=%d) %s", {"a", "5"}), "'a' (err=5) ");
  EXPECT_EQ(setup::FormatMessage("100% done", {}), "100% done");
}

TEST(FinishInstall, MenuAndDesktopEntriesAreValidAndRecordedAndTheMessageSaysWhere) {
  struct Case {
    bool desktop;
    bool silent;
    bool update;
    const char* message;
  };
  // A null message means that nothing may be shown. Silent and update runs still create and record
  // the entries; they only leave out the closing message.
  const Case cases[] = {
      {true, false, false, "Installation Complete!\n\nA shortcut to the Start menu and to your desktop has been created."},
      {false, false, false, "Installation Complete!\n\nA shortcut to the Start menu has been created."},
      {true, false, true, nullptr},
      {true, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop) + std::to_string(c.silent) + std::to_string(c.update));
    testsupport::TempDir dir;
    setup::InstallPlan plan = setuptest::PlanIn(dir);
    // A blank, double quotes and a dollar sign are the characters that need quoting in the Exec
    // line of a desktop entry.
    plan.installFolder = dir / "with blank and \"quote\" $HOME";
    plan.desktopShortcut = c.desktop;
    plan.silent = c.silent;
    plan.updateMode = c.update;
    const std::string uninstaller = "#!/bin/sh\nexit 0\n";
    // The plan holds only a pointer into this string. It is declared before the installation and
    // so outlives it.
    plan.uninstallerBytes = reinterpret_cast<const uint8_t*>(uninstaller.data());
    plan.uninstallerSize = uninstaller.size();
    RecordingUi ui;
    setup::Installation installation(plan, ui);
    // No payload is extracted here: FinishInstall needs only the prepared folder, and writes the
    // uninstaller and the entries itself.
    ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
    ASSERT_TRUE(installation.FinishInstall());
    installation.CloseRecord();
    const std::string menu = dir / "data/applications/zarquel.desktop";
    const std::string desktop = dir / "Desktop/zarquel.desktop";
    EXPECT_TRUE(fs::exists(menu));
    EXPECT_EQ(fs::exists(desktop), c.desktop);
    EXPECT_EQ(testsupport::ReadFile(plan.installFolder + "/zarquel-uninstall"), uninstaller);
    EXPECT_EQ(setuptest::ModeOf(plan.installFolder + "/zarquel-uninstall"), 0555u);
    const std::vector<std::string> lines = Lines(testsupport::ReadFile(plan.installFolder + "/Uninstall.cfg"));
    EXPECT_TRUE(Contains(lines, "f" + menu));
    EXPECT_EQ(Contains(lines, "f" + desktop), c.desktop);
    EXPECT_TRUE(Contains(lines, "f" + plan.installFolder + "/zarquel-uninstall"));
    if (c.message) {
      ASSERT_EQ(ui.information.size(), 1u);
      EXPECT_EQ(ui.information[0], c.message);
    } else {
      EXPECT_TRUE(ui.information.empty());
    }
    EXPECT_EQ(ui.steps.back(), "Creating shortcut...");
    const std::string entry = testsupport::ReadFile(menu);
    // The desktop entry format escapes twice. Inside the quoted argument a quote becomes \" and a
    // dollar sign \$, and then each backslash is doubled because the value is a string. The file
    // therefore holds \\" and \\$, which take still more backslashes in this literal. %F stays
    // outside the quotes, since it stands for a list of files.
    EXPECT_NE(entry.find("Exec=\"" + dir.path() + "/with blank and \\\\\"quote\\\\\" \\\\$HOME/zarquel\" %F\n"),
              std::string::npos)
        << entry;
    // A missing validator fails the test instead of skipping it, so a machine without it cannot
    // pass by accident.
    if (setuptest::HaveTool("desktop-file-validate")) {
      EXPECT_EQ(Shell("desktop-file-validate '" + menu + "'"), 0);
      if (c.desktop) { EXPECT_EQ(Shell("desktop-file-validate '" + desktop + "'"), 0); }
    } else {
      ADD_FAILURE() << "desktop-file-validate (desktop-file-utils) is missing: tools/install-deps.sh installs it";
    }
  }
}

TEST(FinishInstall, AShortcutThatCannotBeMadeIsReported) {
  testsupport::TempDir dir;
  setup::InstallPlan plan = setuptest::PlanIn(dir);
  // With a file in its place the desktop folder cannot be created, while the menu entry is not
  // affected.
  testsupport::WriteFile(dir / "Desktop", "a file where the desktop folder should be");
  RecordingUi ui;
  setup::Installation installation(plan, ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  EXPECT_FALSE(installation.FinishInstall());
  // The report takes the place of the closing message; the two are not shown together. The menu
  // entry stays although FinishInstall returns false.
  ASSERT_EQ(ui.information.size(), 1u);
  EXPECT_EQ(ui.information[0], "Unable to create shortcut to " + dir / "Desktop/zarquel.desktop");
  EXPECT_TRUE(fs::exists(dir / "data/applications/zarquel.desktop"));
}

TEST(FinishInstall, AsRootTheSystemMimePackageIsWrittenAndTheTypeIsKnown) {
  if (!setuptest::HaveTool("update-mime-database") || !setuptest::HaveTool("xdg-mime") || !setuptest::HaveTool("gio"))
    GTEST_SKIP() << "shared-mime-info, xdg-utils and libglib2.0-bin are needed";
  testsupport::TempDir dir;
  setup::InstallPlan plan = setuptest::PlanIn(dir);
  plan.asRoot = true;
  plan.dataHome = dir / "share";  // stands for /usr/share
  // Without a desktop folder no desktop entry is expected, and FinishInstall must still succeed.
  plan.desktopFolder.clear();
  RecordingUi ui;
  setup::Installation installation(plan, ui);
  ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
  ASSERT_TRUE(installation.FinishInstall());
  installation.CloseRecord();
  EXPECT_TRUE(Contains(Lines(Record(dir)), "f" + dir / "share/mime/packages/zarquel.xml"));
  EXPECT_EQ(Shell("xmllint --noout '" + dir / "share/mime/packages/zarquel.xml" + "'"), 0);
  testsupport::WriteFile(dir / "x.zql", std::string("PK\x03\x04", 4) + "rest of a package");
  // The environment is emptied and the data folders point into the test's own folder, so the types
  // known to the machine cannot answer. With GNOME as the desktop, xdg-mime asks gio. The test
  // does not run update-mime-database itself, so a right answer shows that FinishInstall brought
  // the database up to date.
  const std::string query = "cd '" + dir.path() + "' && env -i HOME='" + dir.path() + "' XDG_DATA_HOME='" +
                            dir.path() + "/nothing' XDG_DATA_DIRS='" + dir.path() +
                            "/share' XDG_CURRENT_DESKTOP=GNOME PATH=/usr/bin:/bin xdg-mime query filetype x.zql > '" +
                            dir.path() + "/type.txt' 2>/dev/null";
  EXPECT_EQ(Shell(query), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "type.txt"), "application/x-zarquel\n");
}

TEST(Uninstall, RemovesExactlyWhatWasRecordedInsideItsFolders) {
  testsupport::TempDir dir;
  setup::InstallPlan plan = setuptest::PlanIn(dir);
  RecordingUi ui;
  {
    // The installation lives in a block of its own and CloseRecord is not called: its end must
    // leave a complete record on the disk before the uninstall reads it.
    setup::Installation installation(plan, ui);
    ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
    const std::vector<uint8_t> payload = setup::PackPayload(
        {Item("zarquel", "p"), Item("Lang\\FR.xml", "f"), Item("SampleFiles\\A.zql", "a"), Item(":Skin\\x.htm", "x")},
        6);
    ASSERT_TRUE(installation.ExtractPayload(payload.data(), payload.size()));
    ASSERT_TRUE(installation.FinishInstall());
    // AppendLogLine takes these lines without judging the path, which puts the whole decision on
    // the uninstall. They name places outside directly, as file and as folder, and through "..".
    ASSERT_TRUE(installation.AppendLogLine('f', dir / "outside/victim"));
    ASSERT_TRUE(installation.AppendLogLine('f', "/etc"));
    ASSERT_TRUE(installation.AppendLogLine('d', "/etc"));
    ASSERT_TRUE(installation.AppendLogLine('d', dir / "outside"));
    ASSERT_TRUE(installation.AppendLogLine('f', plan.installFolder + "/../outside/victim"));
  }
  fs::create_directories(dir / "outside");
  // These three files are made after the installation and are in no way its own. One is named by
  // the record but lies outside; the other two lie in its folders but were not recorded.
  testsupport::WriteFile(dir / "outside/victim", "not ours");
  testsupport::WriteFile(dir / "install/SampleFiles/Mine.zql", "the user's own document");
  testsupport::WriteFile(dir / "data/applications/other.desktop", "another program's entry");

  const setup::UninstallReport report = setup::UninstallRecorded(plan, nullptr);
  EXPECT_TRUE(report.failed.empty());
  // One entry for each refused line, in the order of the record, which is why "/etc" appears
  // twice. Lines left alone are not failures, and neither is a folder that stays because it is not
  // empty.
  EXPECT_EQ(report.leftAlone, (std::vector<std::string>{dir / "outside/victim", "/etc", "/etc", dir / "outside",
                                                         plan.installFolder + "/../outside/victim"}));
  EXPECT_TRUE(fs::exists("/etc"));
  EXPECT_EQ(testsupport::ReadFile(dir / "outside/victim"), "not ours");
  EXPECT_TRUE(fs::exists(dir / "install/SampleFiles/Mine.zql"));
  EXPECT_TRUE(fs::exists(dir / "data/applications/other.desktop"));
  // A recorded folder goes once it is empty: Lang and the whole skins folder do, while SampleFiles
  // still holds the user's document.
  for (const char* gone : {"install/zarquel", "install/Lang", "install/SampleFiles/A.zql", "install/Uninstall.cfg",
                           "skins", "data/applications/zarquel.desktop", "Desktop/zarquel.desktop"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  // The install folder holds the user's document: it stays, with it.
  EXPECT_TRUE(fs::is_directory(dir / "install/SampleFiles"));
}

TEST(Uninstall, WithoutARecordNothingIsRemoved) {
  testsupport::TempDir dir;
  setup::InstallPlan plan = setuptest::PlanIn(dir);
  fs::create_directories(dir / "install");
  testsupport::WriteFile(dir / "install/zarquel", "p");
  const setup::UninstallReport report = setup::UninstallRecorded(plan, nullptr);
  // A missing record is reported as a failure under its own path. The program stays although its
  // name is well known: without a record the uninstall does not guess what belongs to it.
  EXPECT_EQ(report.failed, std::vector<std::string>{dir / "install/Uninstall.cfg"});
  EXPECT_TRUE(fs::exists(dir / "install/zarquel"));
}
