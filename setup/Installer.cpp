#include "setup/Installer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Errors.h"

extern char** environ;

namespace setup {

namespace {

constexpr char kMimeXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-zarquel">
    <comment>Zarquel Document</comment>
    <sub-class-of type="application/zip"/>
    <glob pattern="*.zql"/>
  </mime-type>
</mime-info>
)";

// Folder errors as the installation reports them: the user can only choose
// another folder, so every cause is either "access denied" or "invalid".
uint32_t FolderError(int e) { return (e == EACCES || e == EPERM || e == EROFS) ? err::AccessDenied : err::InvalidName; }

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasDotParts(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

// The canonical form of the longest existing start of the path, followed by
// the rest as it is.
std::string CanonicalAsFarAsExists(const std::string& path) {
  std::string head = path;
  std::string tail;
  while (!head.empty()) {
    char resolved[PATH_MAX];
    if (realpath(head.c_str(), resolved)) {
      std::string out = resolved;
      if (!tail.empty()) out += (out == "/" ? "" : "/") + tail;
      return out;
    }
    if (head == "/") break;
    tail = tail.empty() ? NameOf(head) : NameOf(head) + "/" + tail;
    head = ParentOf(head);
  }
  return path;
}

bool EndsWithCaseBlind(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
  }
  return true;
}

// Shortcuts of an old record stay: the new installation writes them again.
bool IsShortcutLine(const std::string& path) {
  return EndsWithCaseBlind(path, ".lnk") || EndsWithCaseBlind(path, ".desktop");
}

uint32_t WriteAllTo(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err::ErrorFromErrno(errno);
    }
    if (n == 0) return err::DiskFull;
    data += n;
    size -= size_t(n);
  }
  return 0;
}

bool IsRoot(const std::string& path, const InstallPlan& plan) {
  return IsInsideFolder(path, plan.installFolder) || (!plan.skinsFolder.empty() && IsInsideFolder(path, plan.skinsFolder));
}

void WaitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string FormatMessage(const char* format, const std::vector<std::string>& arguments) {
  std::string out;
  size_t next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      if (next < arguments.size()) out += arguments[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

uint32_t CreateParentFolders(const std::string& path, std::vector<std::string>* created) {
  if (path.empty() || path[0] != '/') return err::InvalidName;
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20) return err::InvalidName;
  }
  if (HasDotParts(path)) return err::InvalidName;
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : err::InvalidName;
  size_t at = 1;
  for (;;) {
    size_t slash = path.find('/', at);
    const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
    if (prefix.size() > 1 && prefix.back() != '/') {
      if (mkdir(prefix.c_str(), 0755) == 0) {
        if (created) created->push_back(prefix);
      } else if (errno != EEXIST) {
        // A folder that exists but may not be entered reads as denied.
        return FolderError(errno);
      } else if (stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return err::InvalidName;
      }
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return 0;
}

bool IsInsideFolder(const std::string& path, const std::string& folder, bool orEqual) {
  if (path.empty() || folder.empty() || path[0] != '/' || folder[0] != '/') return false;
  if (HasDotParts(path) || HasDotParts(folder)) return false;
  // The file itself is not resolved: a link inside the folder is removed or
  // replaced as a link; the folders above it are.
  std::string resolved = CanonicalAsFarAsExists(ParentOf(path));
  resolved += (resolved == "/" ? "" : "/") + NameOf(path);
  std::string root = CanonicalAsFarAsExists(folder);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (orEqual && CanonicalAsFarAsExists(path) == root) return true;
  if (root == "/") return resolved.size() > 1;
  return resolved.size() > root.size() + 1 && resolved.compare(0, root.size(), root) == 0 && resolved[root.size()] == '/';
}

std::vector<RecordLine> ReadRecord(const std::string& path, bool& whole) {
  std::vector<RecordLine> lines;
  whole = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return lines;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() > (64u << 20)) {
      close(fd);
      return {};
    }
    if (n == 0) break;
    text.append(buffer, size_t(n));
  }
  close(fd);
  whole = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.size() < 2 || (line[0] != 'd' && line[0] != 'f') || line.find('\0') != std::string::npos) continue;
    lines.push_back({line[0], line.substr(1)});
  }
  return lines;
}

std::vector<pid_t> RunningInstances(const std::string& path) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const std::string deleted = path + " (deleted)";
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end || pid == self) continue;
    char link[PATH_MAX];
    const std::string exe = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t n = readlink(exe.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    const std::string target(link, size_t(n));
    if (target == path || target == deleted) found.push_back(pid_t(pid));
  }
  closedir(proc);
  return found;
}

pid_t ApplyToRunningInstances(const std::string& path, InstanceAction action) {
  pid_t last = 0;
  for (pid_t pid : RunningInstances(path)) {
    if (action == InstanceAction::kClose) kill(pid, SIGTERM);
    if (action == InstanceAction::kTerminate) kill(pid, SIGKILL);
    last = pid;
  }
  return last;
}

bool CloseRunningProgram(const std::string& path, InstallUi* ui, bool silent, int waitMs) {
  if (ApplyToRunningInstances(path, InstanceAction::kClose) == 0) return true;
  for (int waited = 0; waited < waitMs; waited += 50) {
    WaitMs(50);
    if (RunningInstances(path).empty()) return true;
  }
  if (silent || !ui) return false;
  return ui->WaitForProgramEnd(path);
}

pid_t StartProgram(const std::vector<std::string>& argv, int waitMs) {
  if (argv.empty()) return -1;
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, copy[0].c_str(), nullptr, nullptr, args.data(), environ) != 0) return -1;
  if (waitMs >= 0) {
    for (int waited = 0;; waited += 20) {
      int status = 0;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) break;
      if (waited >= waitMs) break;
      WaitMs(20);
    }
  }
  return pid;
}

std::string DesktopExecQuoted(const std::string& path) {
  if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos) return path;
  std::string out = "\"";
  for (char c : path) {
    // The Exec rule escapes these with a backslash, and the entry's string
    // rule doubles every backslash again; a percent sign is doubled.
    if (c == '\\') out += "\\\\\\\\";
    else if (c == '"' || c == '`' || c == '$') out += std::string("\\\\") + c;
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out + "\"";
}

std::string DesktopEntryText(const std::string& installFolder) {
  std::string folder;
  for (char c : installFolder) {
    if (c == '\\') folder += "\\\\";
    else folder += c;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Zarquel\n"
         "GenericName=Family Diagram Editor\n"
         "Comment=Powerful graphical editor capable to create the most complex family tree\n"
         "Exec=" + DesktopExecQuoted(installFolder + "/" + kProgramName) + " %F\n"
         "Path=" + folder + "\n"
         "Icon=zarquel\n"
         "Terminal=false\n"
         "Categories=Office;Chart;\n"
         "MimeType=application/x-zarquel;\n"
         "Actions=Uninstall;\n"
         "\n"
         "[Desktop Action Uninstall]\n"
         "Name=Uninstall Zarquel\n"
         "Exec=" + DesktopExecQuoted(installFolder + "/" + kUninstallerName) + " /Uninstall\n";
}

std::vector<std::string> ShortcutFiles(const InstallPlan& plan) {
  std::vector<std::string> files;
  if (!plan.dataHome.empty()) {
    files.push_back(plan.dataHome + "/applications/" + kDesktopEntryName);
    if (plan.asRoot) files.push_back(plan.dataHome + "/" + kMimePackagePath);
  }
  if (!plan.desktopFolder.empty()) files.push_back(plan.desktopFolder + "/" + kDesktopEntryName);
  return files;
}

Installation::Installation(InstallPlan plan, InstallUi& ui) : m_plan(std::move(plan)), m_ui(ui) {}

Installation::~Installation() { CloseRecord(); }

void Installation::CloseRecord() {
  if (m_record >= 0) close(m_record);
  m_record = -1;
}

bool Installation::AppendLogLine(char kind, const std::string& path) {
  if (m_record < 0) return true;
  // A line break in a path would split its line: such a path cannot be
  // recorded (nor installed: the folders refuse control characters).
  if (path.find_first_of("\r\n") != std::string::npos) {
    m_exitCode = kWriteFault;
    return false;
  }
  const std::string line = std::string(1, kind) + path + "\r\n";
  if (WriteAllTo(m_record, reinterpret_cast<const uint8_t*>(line.data()), line.size()) != 0) {
    m_exitCode = kWriteFault;
    return false;
  }
  return true;
}

bool Installation::MakeSureNotRunning(const std::string& path) {
  if (RunningInstances(path).empty()) return true;
  return CloseRunningProgram(path, &m_ui, m_plan.silent, m_plan.closeWaitMs);
}

uint32_t Installation::PrepareInstallFolder() {
  m_ui.ShowStep("Creating uninstall file...");
  CloseRecord();
  const std::string& folder = m_plan.installFolder;
  if (uint32_t e = CreateParentFolders(folder, nullptr)) return e;
  const std::string recordPath = folder + "/" + kRecordName;
  bool whole = false;
  const std::vector<RecordLine> old = ReadRecord(recordPath, whole);
  std::vector<std::string> keptFolders;
  if (whole) {
    for (const RecordLine& line : old) {
      if (line.kind == 'd') {
        keptFolders.push_back(line.path);
        continue;
      }
      if (IsShortcutLine(line.path) || !IsRoot(line.path, m_plan)) continue;
      if (ModeForPayloadPath(NameOf(line.path), false) == 0555 && !MakeSureNotRunning(line.path))
        return err::Cancelled;
      // A file that cannot be deleted stays: the new installation
      // overwrites it or fails on it.
      unlink(line.path.c_str());
    }
  }
  // A new record, never through a link planted in its place.
  if (unlink(recordPath.c_str()) != 0 && errno != ENOENT) return FolderError(errno);
  m_record = open(recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (m_record < 0) return errno == EACCES || errno == EPERM || errno == EROFS ? err::AccessDenied : err::InvalidName;
  if (!whole) keptFolders.push_back(folder);
  for (const std::string& kept : keptFolders) {
    if (!AppendLogLine('d', kept)) {
      m_exitCode = 0;
      CloseRecord();
      return err::AccessDenied;
    }
  }
  return 0;
}

uint32_t Installation::WriteOneFile(const std::string& root, const std::string& full, const uint8_t* data, size_t size,
                                    uint32_t mode, int64_t seconds, long nanoseconds, std::string& hint) {
  std::vector<std::string> created;
  const uint32_t folders = CreateParentFolders(ParentOf(full), &created);
  for (const std::string& folder : created) {
    if (!AppendLogLine('d', folder)) return kWriteFault;
  }
  if (folders) return folders;
  // A link inside the install folder must not carry the file elsewhere.
  if (!IsInsideFolder(full, root)) return err::AccessDenied;
  struct stat st{};
  if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return err::AccessDenied;
  if (mode == 0555 && !MakeSureNotRunning(full)) return err::Cancelled;
  std::string temporary = ParentOf(full) + "/." + NameOf(full) + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return err::ErrorFromErrno(errno);
  uint32_t e = WriteAllTo(fd, data, size);
  if (e == err::DiskFull || e == err::HandleDiskFull) hint = "there is enough free disk space";
  if (!e && fchmod(fd, mode) != 0) e = err::ErrorFromErrno(errno);
  if (!e) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (futimens(fd, times) != 0) e = err::ErrorFromErrno(errno);
  }
  if (close(fd) != 0 && !e) e = err::ErrorFromErrno(errno);
  if (!e && rename(temporary.c_str(), full.c_str()) != 0) e = err::ErrorFromErrno(errno);
  if (e) unlink(temporary.c_str());
  return e;
}

bool Installation::InstallFile(const PayloadEntry& entry, const uint8_t* payload, size_t size) {
  const std::string& root = entry.underSkins ? m_plan.skinsFolder : m_plan.installFolder;
  const std::string full = root + "/" + entry.relativePath;
  for (;;) {
    m_ui.ShowStep(FormatMessage("Installing %s...", {entry.relativePath}));
    std::string hint = "you have permission to write files in this folder";
    std::vector<uint8_t> bytes;
    uint32_t e = EntryBytes(payload, size, entry, bytes);
    if (e) {
      hint = "the setup program is complete and not damaged";
    } else {
      int64_t seconds = 0;
      long nanoseconds = 0;
      UnixTimeFromTicks(entry.fileTime, seconds, nanoseconds);
      e = WriteOneFile(root, full, bytes.data(), bytes.size(), ModeForPayloadPath(entry.relativePath, entry.underSkins),
                       seconds, nanoseconds, hint);
      if (!e) return AppendLogLine('f', full);
    }
    if (e == 0) e = kWriteFault;
    // A record that could not be written, or an editor the user would not
    // let close, ends the installation at once.
    if (m_plan.silent || e == kWriteFault || e == err::Cancelled) {
      m_exitCode = e;
      return false;
    }
    const std::string text = FormatMessage(
        "Unable to install file '%s' (err=%d).  Please make sure %s.\n\n"
        "Click on the ignore button if you want to skip this error.",
        {full, std::to_string(e), hint});
    switch (m_ui.AskFileError(text)) {
      case FileErrorChoice::kRetry:
        continue;
      case FileErrorChoice::kIgnore:
        return true;
      case FileErrorChoice::kAbort:
        m_exitCode = e;
        return false;
    }
  }
}

bool Installation::ExtractPayload(const uint8_t* payload, size_t size) {
  if (!payload || size == 0) return true;
  std::vector<PayloadEntry> entries;
  std::string message;
  if (!ReadPayloadDirectory(payload, size, entries, message)) {
    m_exitCode = err::InvalidData;
    if (!m_plan.silent) m_ui.ShowError(message);
    return false;
  }
  for (const PayloadEntry& entry : entries) {
    if (entry.underSkins && m_plan.skinsFolder.empty()) continue;
    if (!InstallFile(entry, payload, size)) return false;
  }
  return true;
}

bool Installation::WriteShortcut(const std::string& path, const std::string& text) {
  if (!AppendLogLine('f', path)) return false;
  if (CreateParentFolders(ParentOf(path), nullptr) != 0) return false;
  std::string hint;
  // Desktops start an entry on the desktop only when it is executable.
  return WriteOneFile(ParentOf(path), path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0755,
                      time(nullptr), 0, hint) == 0;
}

bool Installation::FinishInstall() {
  m_ui.ShowStep("Creating shortcut...");
  const std::string program = m_plan.installFolder + "/" + kProgramName;
  if (m_plan.uninstallerBytes && m_plan.uninstallerSize) {
    const std::string uninstaller = m_plan.installFolder + "/" + kUninstallerName;
    std::string hint;
    const uint32_t e = WriteOneFile(m_plan.installFolder, uninstaller, m_plan.uninstallerBytes, m_plan.uninstallerSize,
                                    0555, time(nullptr), 0, hint);
    if (e || !AppendLogLine('f', uninstaller)) {
      if (!m_exitCode) m_exitCode = e ? e : kWriteFault;
      if (!m_plan.silent)
        m_ui.ShowError(FormatMessage("Unable to install file '%s' (err=%d).", {uninstaller, std::to_string(m_exitCode)}));
      return false;
    }
  }
  const bool haveProgram = access(program.c_str(), X_OK) == 0;
  // The document type: the editor registers it for the user; as root the
  // system's MIME package is written here (the editor would register it
  // in root's own folder).
  if (m_plan.asRoot) {
    const std::string package = m_plan.dataHome + "/" + kMimePackagePath;
    std::string hint;
    if (AppendLogLine('f', package) && CreateParentFolders(ParentOf(package), nullptr) == 0 &&
        WriteOneFile(ParentOf(package), package, reinterpret_cast<const uint8_t*>(kMimeXml), sizeof kMimeXml - 1, 0644,
                     time(nullptr), 0, hint) == 0) {
      StartProgram({"/usr/bin/update-mime-database", m_plan.dataHome + "/mime"}, m_plan.registerWaitMs);
    }
  } else if (haveProgram) {
    const pid_t pid = StartProgram({program, "/install"}, m_plan.registerWaitMs);
    if (pid > 0) m_started.push_back(pid);
  }
  // The menu entry is written after the editor's registration, which
  // writes an entry of the same name without the uninstall action.
  std::vector<std::string> failed;
  const std::string entry = DesktopEntryText(m_plan.installFolder);
  const std::string menu = m_plan.dataHome + "/applications/" + kDesktopEntryName;
  if (m_exitCode == 0 && !WriteShortcut(menu, entry)) failed.push_back(menu);
  if (m_plan.desktopShortcut && !m_plan.desktopFolder.empty() && m_exitCode == 0) {
    const std::string desktop = m_plan.desktopFolder + "/" + kDesktopEntryName;
    if (WriteShortcut(desktop, entry)) m_desktopMade = true;
    else failed.push_back(desktop);
  }
  if (m_plan.launch && haveProgram) {
    const pid_t pid = StartProgram({program}, -1);
    if (pid > 0) {
      m_started.push_back(pid);
      m_launched = true;
    }
  }
  if (m_exitCode != 0) return false;
  if (!failed.empty()) {
    if (!m_plan.silent) m_ui.ShowInformation(FormatMessage("Unable to create shortcut to %s", {failed.front()}));
    m_exitCode = err::AccessDenied;
    return false;
  }
  if (!m_launched && !m_plan.updateMode && !m_plan.silent)
    m_ui.ShowInformation(FormatMessage("Installation Complete!\n\nA shortcut to the Start menu %shas been created.",
                                       {m_desktopMade ? "and to your desktop " : ""}));
  return true;
}

UninstallReport UninstallRecorded(const InstallPlan& plan, InstallUi* ui) {
  UninstallReport report;
  const std::string recordPath = plan.installFolder + "/" + kRecordName;
  bool whole = false;
  const std::vector<RecordLine> lines = ReadRecord(recordPath, whole);
  if (!whole) {
    report.failed.push_back(recordPath);
    return report;
  }
  const std::string program = plan.installFolder + "/" + kProgramName;
  if (!CloseRunningProgram(program, ui, plan.silent || !ui, plan.closeWaitMs)) {
    report.failed.push_back(program);
    return report;
  }
  if (!plan.asRoot && access(program.c_str(), X_OK) == 0) StartProgram({program, "/uninstall"}, plan.registerWaitMs);
  const std::vector<std::string> shortcuts = ShortcutFiles(plan);
  std::vector<std::string> folders;
  for (const RecordLine& line : lines) {
    const bool allowed = IsRoot(line.path, plan) ||
                         std::find(shortcuts.begin(), shortcuts.end(), line.path) != shortcuts.end();
    if (line.kind == 'd') {
      if (IsInsideFolder(line.path, plan.installFolder, true) ||
          (!plan.skinsFolder.empty() && IsInsideFolder(line.path, plan.skinsFolder, true)))
        folders.push_back(line.path);
      else
        report.leftAlone.push_back(line.path);
      continue;
    }
    if (!allowed) {
      report.leftAlone.push_back(line.path);
      continue;
    }
    if (unlink(line.path.c_str()) == 0) ++report.removed;
    else if (errno != ENOENT) report.failed.push_back(line.path);
  }
  if (unlink(recordPath.c_str()) == 0) ++report.removed;
  // The deepest folders first; a folder that still holds something (the
  // user's own files) stays.
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& folder : folders) {
    if (rmdir(folder.c_str()) == 0) ++report.removed;
  }
  return report;
}

}  // namespace setup
