// The document type on the desktop and the one editor per user: files
// written and removed under a temporary data folder only, and paths handed
// from a second start to the first.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/ShellTypes.h"
#include "app/SingleInstance.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), folder).string());
  return files;
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DesktopShellTypes, InstallWritesExactlyItsFilesAndUninstallRemovesExactlyThem) {
  testsupport::TempDir dir;
  const std::string home = dir.path() + "/data";
  // Someone else's files in the same folders stay as they are.
  fs::create_directories(home + "/applications");
  std::ofstream(home + "/applications/other.desktop") << "[Desktop Entry]\nName=Other\n";
  std::ofstream(home + "/mime-notes.txt") << "mine";

  std::string error;
  ASSERT_TRUE(InstallShellTypes(home, "/opt/My Apps/zarquel", error)) << error;
  EXPECT_TRUE(AreShellTypesInstalled(home));
  for (const std::string& file : ShellTypeFiles()) EXPECT_TRUE(fs::exists(home + "/" + file)) << file;
  const std::string desktop = Read(home + "/applications/zarquel.desktop");
  EXPECT_NE(desktop.find("Exec=\"/opt/My Apps/zarquel\" %F\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-zarquel;"), std::string::npos);
  const std::string mime = Read(home + "/mime/packages/zarquel.xml");
  EXPECT_NE(mime.find("<glob pattern=\"*.zql\"/>"), std::string::npos);
  EXPECT_NE(mime.find("type=\"application/x-zarquel\""), std::string::npos);
  // Checked by the desktop's own tools where they are installed.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + home + "/applications/zarquel.desktop'").c_str()), 0);
  }
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + home + "/mime/packages/zarquel.xml' '" + home +
                           "/icons/hicolor/scalable/apps/zarquel.svg'")
                              .c_str()),
              0);
  }

  ASSERT_TRUE(UninstallShellTypes(home, error)) << error;
  EXPECT_FALSE(AreShellTypesInstalled(home));
  std::set<std::string> left = FilesUnder(home);
  for (const std::string& file : ShellTypeFiles()) EXPECT_EQ(left.count(file), 0u) << file;
  EXPECT_EQ(left.count("applications/other.desktop"), 1u);
  EXPECT_EQ(Read(home + "/mime-notes.txt"), "mine");
  // Whatever else is left are the caches the desktop's tools rebuilt.
  for (const std::string& file : left)
    EXPECT_TRUE(file == "applications/other.desktop" || file == "mime-notes.txt" || file.rfind("mime/", 0) == 0 ||
                file == "applications/mimeinfo.cache")
        << file;
  // Removing twice is no error.
  EXPECT_TRUE(UninstallShellTypes(home, error));
}

// At a start the type is written only when the user has none of it (the
// user's own edits stay); the install switch writes it again.
TEST(DesktopShellTypes, RegisteringWritesAMissingTypeAndForcingWritesItAgain) {
  testsupport::TempDir dir;
  const std::string home = dir.path() + "/data";
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  std::string error;
  ASSERT_TRUE(RegisterDocumentType(false, error)) << error;
  ASSERT_TRUE(AreShellTypesInstalled(home));
  const std::string entry = home + "/applications/zarquel.desktop";
  std::ofstream(entry, std::ios::app) << "X-Edited=yes\n";
  ASSERT_TRUE(RegisterDocumentType(false, error)) << error;
  EXPECT_NE(Read(entry).find("X-Edited=yes"), std::string::npos) << "a start rewrote the user's entry";
  ASSERT_TRUE(RegisterDocumentType(true, error)) << error;
  EXPECT_EQ(Read(entry).find("X-Edited=yes"), std::string::npos) << "the install switch kept the old entry";
  EXPECT_TRUE(UninstallShellTypes(home, error));
  if (before) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST(DesktopShellTypes, AFolderThatCannotBeWrittenFailsWithItsName) {
  testsupport::TempDir dir;
  const std::string home = dir.path() + "/data";
  std::ofstream(home) << "a file where the folder should be";
  std::string error;
  EXPECT_FALSE(InstallShellTypes(home, "/usr/bin/zarquel", error));
  EXPECT_NE(error.find(home), std::string::npos);
}

// The socket's folder without a runtime folder of the user's: made private,
// and used only when it is a real folder of this user's that nobody else
// may enter; one made first by someone else, or opened to others, or a
// link, is refused (no socket at all rather than one others can reach).
TEST(DesktopSingleEditor, TheSocketFolderIsTheUsersOwnOrNone) {
  testsupport::TempDir dir;
  const std::string base = dir.path();
  const std::string own = base + "/zarquel-" + std::to_string(getuid());
  // Made afresh: mode 0700.
  EXPECT_EQ(InstanceSocketFolder(nullptr, base), own);
  struct stat info {};
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(InstanceSocketFolder("", base), own) << "an empty runtime folder is none";
  // Opened to others since.
  ASSERT_EQ(chmod(own.c_str(), 0777), 0);
  EXPECT_EQ(InstanceSocketFolder(nullptr, base), "");
  ASSERT_EQ(chmod(own.c_str(), 0700), 0);
  // Someone else's (where the test may give it away).
  if (getuid() == 0 && chown(own.c_str(), 65534, 65534) == 0) {
    EXPECT_EQ(InstanceSocketFolder(nullptr, base), "");
    ASSERT_EQ(chown(own.c_str(), 0, 0), 0);
  }
  // A link to a private folder is not that folder.
  fs::remove(own);
  const std::string elsewhere = base + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), own.c_str()), 0);
  EXPECT_EQ(InstanceSocketFolder(nullptr, base), "");
  fs::remove(own);
  // A file where the folder should be.
  std::ofstream(own) << "x";
  EXPECT_EQ(InstanceSocketFolder(nullptr, base), "");
  fs::remove(own);
  // A runtime folder is used when it is private, passed over when not.
  const std::string runtime = base + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  EXPECT_EQ(InstanceSocketFolder(runtime.c_str(), base), runtime);
  ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
  EXPECT_EQ(InstanceSocketFolder(runtime.c_str(), base), own);

  // No socket: no hand-over and no listener, and nothing of the shared
  // abstract space is taken.
  EXPECT_FALSE(HandOverToRunningEditor("", {"a.zql"}));
  InstanceListener none("");
  EXPECT_FALSE(none.Listening());
}

TEST(DesktopSingleEditor, ASecondStartHandsItsPathsOver) {
  testsupport::TempDir dir;
  const std::string socket = dir.path() + "/editor.socket";
  EXPECT_FALSE(HandOverToRunningEditor(socket, {"a.zql"}));  // nobody listens
  {
    InstanceListener first(socket);
    ASSERT_TRUE(first.Listening());
    // Another listener on the same socket is refused: one editor.
    InstanceListener second(socket);
    EXPECT_FALSE(second.Listening());

    int calls = -1;
    EXPECT_TRUE(first.TakeHandedOverPaths(&calls).empty());
    EXPECT_EQ(calls, 0);
    // A second start in a process of its own, as the program does.
    const pid_t child = fork();
    if (child == 0) _exit(HandOverToRunningEditor(socket, {"/tmp/x y.zql", "rel.ged"}) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(HandOverToRunningEditor(socket, {}));
    const std::vector<std::string> paths = first.TakeHandedOverPaths(&calls);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/tmp/x y.zql");
    EXPECT_EQ(paths[1], (fs::current_path() / "rel.ged").string());
  }
  // The socket goes with its editor; one left by a crash is taken over.
  EXPECT_FALSE(fs::exists(socket));
  {
    // What an editor that crashed leaves: a socket nobody answers on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  ASSERT_TRUE(fs::exists(socket));
  InstanceListener again(socket);
  EXPECT_TRUE(again.Listening());
}
