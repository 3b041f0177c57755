/*
 * Registers the program with a freedesktop desktop for one user, by placing a desktop entry, a
 * MIME description and two icons below the user's data folder. RegisterDocumentType finds that
 * folder and hands over to InstallShellTypes, which builds the entry's text and sends each file
 * through WriteFileAtomically. Install and uninstall both end with RefreshCaches, which runs the
 * desktop's database tools after the files have changed. Failures come back as false with a text
 * in the error argument, except those of the cache tools, which are ignored.
 */
#include "app/ShellTypes.h"
#include "app/Editor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// These paths are relative to the data folder.
constexpr char kDesktopFile[] = "applications/zarquel.desktop";
constexpr char kMimeFile[] = "mime/packages/zarquel.xml";
// The base name has to stay equal to the Icon value in the desktop entry, since themes look icons
// up by name without folder or extension. In the same way the next path's base name matches the
// icon element in kMimeXml.
constexpr char kAppIcon[] = "icons/hicolor/scalable/apps/zarquel.svg";
constexpr char kMimeIcon[] = "icons/hicolor/scalable/mimetypes/application-x-zarquel.svg";

// The program's mark: two symbols of a family diagram, a square and a
// circle joined by a line, with a child below.
constexpr char kIconSvg[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="2" y="2" width="60" height="60" rx="10" fill="#2f6f9f"/>
  <path d="M17 27 V34 H47 V27 M32 34 V44" stroke="#ffffff" stroke-width="3" fill="none"/>
  <rect x="8" y="9" width="18" height="18" fill="#ffffff"/>
  <circle cx="47" cy="18" r="9.5" fill="#ffffff"/>
  <circle cx="32" cy="52" r="7" fill="#ffd24a"/>
</svg>
)";

constexpr char kMimeXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-zarquel">
    <comment>Zarquel Document</comment>
    <sub-class-of type="application/zip"/>
    <icon name="application-x-zarquel"/>
    <glob pattern="*.zql"/>
  </mime-type>
</mime-info>
)";

// A desktop entry's Exec value quotes a path that holds blanks or the
// characters the desktop entry format reserves.
std::string ExecQuoted(const std::string& path) {
  // A plain path such as /usr/bin/zarquel is returned unchanged; /opt/my apps/zarquel goes on to
  // be wrapped in double quotes.
  if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return path;
  std::string out = "\"";
  for (char c : path) {
    // Quoting escapes these with a backslash, and the entry's string rule
    // doubles every backslash again.
    if (c == '\\') out += "\\\\\\\\";
    else if (c == '"' || c == '`' || c == '$') out += std::string("\\\\") + c;
    else out += c;
  }
  return out + "\"";
}

// Writes to a neighbour with the suffix .new and renames it over the target, so a reader finds
// either the old file or the complete new one. The neighbour is in the same folder because a
// rename can't cross file systems.
bool WriteFileAtomically(const fs::path& path, const std::string& text, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    error = "Unable to create folder '" + path.parent_path().string() + "': " + ec.message();
    return false;
  }
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows up in the stream state tested next, before
    // the rename.
    out.close();
    if (!out) {
      error = "Unable to write file '" + path.string() + "'.";
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    // The message is built before the removal, which overwrites ec.
    error = "Unable to write file '" + path.string() + "': " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// Runs a desktop tool with an argument vector when it is installed; its
// absence or failure leaves the caches to the next login.
void RunTool(const char* tool, const std::string& argument) {
  // The argument vector takes non-const pointers, hence the local copies. No shell is involved, so
  // blanks in the argument need no quoting.
  std::string name = tool;
  std::string arg = argument;
  char* argv[] = {name.data(), arg.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Reaps the child and makes the caller wait until the tool has finished.
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void RefreshCaches(const fs::path& home) {
  std::error_code ec;
  if (fs::is_directory(home / "mime", ec)) RunTool("update-mime-database", (home / "mime").string());
  if (fs::is_directory(home / "applications", ec)) RunTool("update-desktop-database", (home / "applications").string());
}

}  // namespace

std::string UserDataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the base directory rules require. With HOME=/home/u
  // the result is then /home/u/.local/share.
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::vector<std::string> ShellTypeFiles() { return {kDesktopFile, kMimeFile, kAppIcon, kMimeIcon}; }

bool InstallShellTypes(const std::string& dataHome, const std::string& programPath, std::string& error) {
  const fs::path home(dataHome);
  const std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Zarquel\n"
      "GenericName=Family Diagram Editor\n"
      "Comment=Draw and edit family trees as family diagrams\n"
      "Exec=" + ExecQuoted(programPath) + " %F\n"
      "Icon=zarquel\n"
      "Terminal=false\n"
      "Categories=Office;Graphics;\n"
      "MimeType=" + std::string(kDocumentMimeType) + ";application/x-gedcom;\n";
  // The first failure ends the installation; files written before it stay in place.
  if (!WriteFileAtomically(home / kDesktopFile, desktop, error)) return false;
  if (!WriteFileAtomically(home / kMimeFile, kMimeXml, error)) return false;
  if (!WriteFileAtomically(home / kAppIcon, kIconSvg, error)) return false;
  if (!WriteFileAtomically(home / kMimeIcon, kIconSvg, error)) return false;
  RefreshCaches(home);
  return true;
}

bool UninstallShellTypes(const std::string& dataHome, std::string& error) {
  const fs::path home(dataHome);
  bool ok = true;
  for (const std::string& file : ShellTypeFiles()) {
    std::error_code ec;
    // Removing a file that doesn't exist sets no error, so uninstalling twice succeeds. After a
    // real failure the loop still tries the remaining files, and error keeps the last failure's
    // text.
    fs::remove(home / file, ec);
    if (ec) {
      error = "Unable to remove file '" + (home / file).string() + "': " + ec.message();
      ok = false;
    }
  }
  RefreshCaches(home);
  return ok;
}

// The desktop entry alone stands for the whole set; a failed lookup counts as not installed.
bool AreShellTypesInstalled(const std::string& dataHome) {
  std::error_code ec;
  return fs::exists(fs::path(dataHome) / kDesktopFile, ec);
}

// Without force, an existing desktop entry means success with nothing written; force writes the
// four files again.
bool RegisterDocumentType(bool force, std::string& error) {
  const std::string dataHome = UserDataHome();
  if (!force && AreShellTypesInstalled(dataHome)) return true;
  return InstallShellTypes(dataHome, MakeProgramFolderPath("zarquel"), error);
}
