/*
 * Installs the files of a payload into a folder, keeps a record of what was put there, and removes
 * it again by that record. ExtractPayload checks the whole payload, writes its files under
 * temporary names beside their targets and then renames them into place, so that Rollback can undo
 * a failure up to the end of that switch. The steps share open folder descriptors, the list of
 * staged files and the record's lines. PrepareInstallFolder sets these up and ExtractPayload calls
 * it when needed; FinishInstall comes after and adds the uninstaller, the document type and the
 * shortcuts.
 */
#include "setup/Installer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/Errors.h"

// POSIX leaves this declaration to the program. StartProgram passes it on, so that children get
// the installer's own environment.
extern char** environ;

namespace setup {

namespace {

// FinishInstall writes this text when installing as root, without the closing zero byte of the
// array.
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

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".", so the
// result can be opened as a folder in each case.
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
  // Runs up to and including the size, so that the part after the last slash is looked at too.
  // "/a/../b" is caught, while "/a..b/c" and empty parts between double slashes pass.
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
  // Moves names from the end of `head` to the front of `tail` until `head` resolves. If "/home/a"
  // is a link to "/data/a" and holds no "x", "/home/a/x/y" passes through "/home/a/x" and comes
  // out as "/data/a/x/y". If nothing resolves, the path is returned unchanged.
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

// Only the text is lowered, so `suffix` must be lower case already. The unsigned cast is needed
// because tolower is undefined for negative values other than EOF.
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

// write may take only part of the data or be interrupted, so the loop goes on from where it
// stopped. Zero bytes taken counts as a full disk; otherwise the loop might not end.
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

// True for a path strictly inside the install folder or the skins folder, not for the folders
// themselves. An empty skins folder means there is none.
bool IsRoot(const std::string& path, const InstallPlan& plan) {
  return IsInsideFolder(path, plan.installFolder) || (!plan.skinsFolder.empty() && IsInsideFolder(path, plan.skinsFolder));
}

void WaitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::atomic<ChangeObserver> g_observer{nullptr};

// Called after a step has changed something on disk, such as a staged file, a switch or a
// deletion. With no observer set it does nothing.
void NoteChange() {
  if (ChangeObserver observer = g_observer.load()) observer();
}

// The most unpacked bytes the payload's check hands on to the writing.
constexpr size_t kKeptUnpackedBytes = size_t(256) << 20;

// Temporary names carry this mark: ".<name>.zqtmp-<random>".
constexpr char kTemporaryMark[] = ".zqtmp-";

// Must keep matching the names CreateTemporaryIn builds, because RemoveLeftovers deletes by this
// test.
bool IsTemporaryName(const char* name) {
  return name[0] == '.' && std::strstr(name, kTemporaryMark) != nullptr;
}

// A new file of a random name in the folder, never through a link and
// never an existing file; -1 and errno on failure.
int CreateTemporaryIn(int folder, const std::string& name, std::string& temporary) {
  // A name already taken leads to another try with new random bytes; any other error ends the
  // search at once. If getrandom fails, the clock plus the attempt number takes its place, so that
  // the tries still differ.
  for (int attempt = 0; attempt < 64; ++attempt) {
    uint8_t random[6] = {};
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
      const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) + uint64_t(attempt);
      std::memcpy(random, &now, sizeof random);
    }
    char hex[16];
    for (size_t i = 0; i < sizeof random; ++i) std::snprintf(hex + 2 * i, 3, "%02x", random[i]);
    // Appended step by step: GCC 12 warns falsely (-Wrestrict) on
    // "literal" + std::string.
    temporary.assign(1, '.');
    // The name is cut at 200 bytes: with the dot, the 7 bytes of the mark and 12 hexadecimal
    // digits that makes 220, below the usual limit of 255 for a file name.
    temporary.append(name, 0, 200);
    temporary += kTemporaryMark;
    temporary += hex;
    // O_EXCL makes the creation fail if the name exists, even as a link. The file is private to
    // its owner until the caller sets the final mode.
    const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Removes what an interrupted run left under temporary names.
void RemoveLeftovers(int folder) {
  // closedir closes the descriptor it was given, so the listing gets a duplicate and the caller's
  // stays open.
  const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  DIR* listing = fdopendir(copy);
  if (!listing) {
    close(copy);
    return;
  }
  // The names are gathered before anything is deleted, because changing a folder while reading it
  // may upset the listing.
  std::vector<std::string> found;
  while (dirent* entry = readdir(listing)) {
    if (IsTemporaryName(entry->d_name)) found.push_back(entry->d_name);
  }
  closedir(listing);
  for (const std::string& name : found) {
    struct stat st{};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      unlinkat(folder, name.c_str(), 0);
  }
}

// An unreadable file and an empty one both give an empty text; PrepareInstallFolder calls this
// only after ReadRecord has read the record whole.
std::string ReadWhole(int folder, const char* name) {
  std::string text;
  const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  close(fd);
  return text;
}

// One line per entry: the kind, the path straight after it, then CR and LF, as in
// "f/opt/zarquel/a". ReadRecord takes this apart again.
std::string RecordText(const std::vector<RecordLine>& lines) {
  std::string text;
  for (const RecordLine& line : lines) text += std::string(1, line.kind) + line.path + "\r\n";
  return text;
}

}  // namespace

void SetChangeObserver(ChangeObserver observer) { g_observer = observer; }

// The text promises that nothing was changed, so it suits only a failure found before files are
// put in place, as in ExtractPayload's check.
std::string DamagedSetupMessage(const std::string& why) {
  return "The setup program is damaged or incomplete: " + why +
         "\n\nNothing was installed or changed. Please download the setup program again.";
}

// Fills "%s" and "%d" alike with the next argument's text. A placeholder without an argument
// vanishes, and surplus arguments are ignored. Inserted text is not scanned again, so a "%s"
// within a file name stays as it is.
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

// Creates the path itself as well as the folders above it. Folders made here are added to
// `created` parents first, which lets Rollback remove them in reverse; with only "/opt" there,
// "/opt/a/b" adds "/opt/a" and then "/opt/a/b". They are listed even when a later one fails.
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
    // Skips the empty parts that double or trailing slashes leave.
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

// Compares resolved paths, so links in the folders above cannot make an outside path look inside.
// Relative paths, and paths with "." or ".." parts, are refused.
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
  // The slash at the end of the root matters: "/opt/zarquel2/a" starts with "/opt/zarquel" but is
  // not inside it. The size test asks for at least one character after that slash.
  return resolved.size() > root.size() + 1 && resolved.compare(0, root.size(), root) == 0 && resolved[root.size()] == '/';
}

// `whole` tells an empty record from one that could not be read: it turns true only when the end
// of the file was reached. A missing file, a read error or a text beyond 64 MiB leaves it false
// and gives no lines.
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
    // A line needs a known kind and at least one character of path. A zero byte would cut the path
    // short in system calls, so such a line is dropped as well.
    if (line.size() < 2 || (line[0] != 'd' && line[0] != 'f') || line.find('\0') != std::string::npos) continue;
    lines.push_back({line[0], line.substr(1)});
  }
  return lines;
}

std::vector<pid_t> RunningInstances(const std::string& path) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  // Linux adds this suffix to the link of a process whose program file has been removed; without
  // it an editor still running from a deleted file would be missed.
  const std::string deleted = path + " (deleted)";
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Only wholly numeric names in /proc are processes. The installer leaves itself out, so that
    // it cannot wait for or signal its own process.
    if (pid <= 0 || *end || pid == self) continue;
    char link[PATH_MAX];
    const std::string exe = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t n = readlink(exe.c_str(), link, sizeof link - 1);
    // Links that may not be read are passed over, so processes closed to this user do not show up
    // in the result.
    if (n <= 0) continue;
    const std::string target(link, size_t(n));
    if (target == path || target == deleted) found.push_back(pid_t(pid));
  }
  closedir(proc);
  return found;
}

// Returns the last process found, or 0 when there is none. The result tells that an instance was
// running, not that the signal reached it or that it has ended.
pid_t ApplyToRunningInstances(const std::string& path, InstanceAction action) {
  pid_t last = 0;
  for (pid_t pid : RunningInstances(path)) {
    if (action == InstanceAction::kClose) kill(pid, SIGTERM);
    if (action == InstanceAction::kTerminate) kill(pid, SIGKILL);
    last = pid;
  }
  return last;
}

// Asks the instances to end with SIGTERM and then looks every 50 ms; a wait of 200 ms gives four
// looks. After that the decision goes to the user interface, or is false when silent or without
// one. Nothing is killed by force here.
bool CloseRunningProgram(const std::string& path, InstallUi* ui, bool silent, int waitMs) {
  if (ApplyToRunningInstances(path, InstanceAction::kClose) == 0) return true;
  for (int waited = 0; waited < waitMs; waited += 50) {
    WaitMs(50);
    if (RunningInstances(path).empty()) return true;
  }
  if (silent || !ui) return false;
  return ui->WaitForProgramEnd(path);
}

// The first argument is the program's path; PATH is not searched. A negative wait returns at once,
// otherwise the child is polled every 20 ms until it ends or the time is up. It is not stopped
// when the time runs out, so a positive result means started, not finished or successful.
pid_t StartProgram(const std::vector<std::string>& argv, int waitMs) {
  if (argv.empty()) return -1;
  // The argument pointers refer into this copy, so it must stay alive and unchanged until the
  // spawn.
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

// Without special characters the path is used bare. "/opt/My $App" becomes "/opt/My \\$App" within
// double quotes, and "/opt/50%" becomes "/opt/50%%" within them.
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

// Path is a plain string, where only backslashes are doubled; the two Exec lines need the full
// quoting. " %F" and " /Uninstall" stand outside the quotes, so they remain arguments of their
// own.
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

// The files outside the install and skins folders that UninstallRecorded may delete. A path
// FinishInstall writes elsewhere must be listed here too, or it is left behind on removal.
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

// Staged files are deleted through their folder descriptors, so this has to come before
// CloseFolders.
Installation::~Installation() {
  // Files written and never switched in (an installation given up half
  // way) do not stay behind.
  for (Staged& staged : m_staged) {
    if (staged.state == Staged::kWritten) unlinkat(staged.folder, staged.temporary.c_str(), 0);
  }
  CloseFolders();
}

void Installation::CloseFolders() {
  for (auto& [path, fd] : m_folders) close(fd);
  m_folders.clear();
}

// Ends the recording without touching the record on disk. With the folders closed, WriteRecord
// fails until PrepareInstallFolder has run again.
void Installation::CloseRecord() {
  m_recording = false;
  CloseFolders();
}

// Keeps each pair of kind and path once, in the order first added, so callers may add a line again
// freely.
void Installation::AddLine(char kind, const std::string& path) {
  for (const RecordLine& line : m_lines) {
    if (line.kind == kind && line.path == path) return;
  }
  m_lines.push_back({kind, path});
}

// Writes a new file and renames it over the record, so that a reader finds either the old record
// or the new one, not half of one. The install folder must already be open in m_folders.
bool Installation::WriteRecord(const std::string& text) {
  auto root = m_folders.find(m_plan.installFolder);
  if (root == m_folders.end()) return false;
  std::string temporary;
  const int fd = CreateTemporaryIn(root->second, kRecordName, temporary);
  if (fd < 0) return false;
  bool ok = WriteAllTo(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size()) == 0;
  // Each call stands before "&& ok" so that it runs even after an earlier failure; for close that
  // keeps the descriptor from leaking.
  ok = fchmod(fd, 0644) == 0 && ok;
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // A rename replaces a link planted as the record, never what it points at.
  if (ok) ok = renameat(root->second, temporary.c_str(), root->second, kRecordName) == 0;
  if (!ok) {
    unlinkat(root->second, temporary.c_str(), 0);
    return false;
  }
  m_recordTouched = true;
  NoteChange();
  return true;
}

// Adds the line and writes the whole record anew rather than extending the file. While nothing is
// being recorded it succeeds without doing anything.
bool Installation::AppendLogLine(char kind, const std::string& path) {
  if (!m_recording) return true;
  // A line break in a path would split its line: such a path cannot be
  // recorded (nor installed: the folders refuse control characters).
  if (path.find_first_of("\r\n") != std::string::npos) {
    m_exitCode = kWriteFault;
    return false;
  }
  AddLine(kind, path);
  if (!WriteRecord(RecordText(m_lines))) {
    m_exitCode = kWriteFault;
    return false;
  }
  return true;
}

bool Installation::MakeSureNotRunning(const std::string& path) {
  if (RunningInstances(path).empty()) return true;
  return CloseRunningProgram(path, &m_ui, m_plan.silent, m_plan.closeWaitMs);
}

// Resets the state of an earlier run, opens the install folder and reads the record of an older
// installation. It must succeed before files are staged, since WriteRecord needs the folder's
// descriptor and Rollback needs the old record's text.
uint32_t Installation::PrepareInstallFolder() {
  m_ui.ShowStep("Creating uninstall file...");
  CloseRecord();
  m_lines.clear();
  m_oldLines.clear();
  m_keep.clear();
  m_staged.clear();
  m_createdFolders.clear();
  m_hadRecord = m_recordTouched = false;
  const std::string& folder = m_plan.installFolder;
  if (uint32_t e = CreateParentFolders(folder, &m_createdFolders)) return e;
  const int root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return FolderError(errno);
  m_folders[folder] = root;
  // Whether files can be written here at all, before anything is.
  std::string probe;
  const int fd = CreateTemporaryIn(root, kRecordName, probe);
  if (fd < 0) {
    const uint32_t e = FolderError(errno);
    Rollback();
    return e;
  }
  close(fd);
  unlinkat(root, probe.c_str(), 0);
  RemoveLeftovers(root);
  bool whole = false;
  m_oldLines = ReadRecord(folder + "/" + kRecordName, whole);
  m_hadRecord = whole;
  if (whole) {
    m_oldRecordText = ReadWhole(root, kRecordName);
    for (const RecordLine& line : m_oldLines) {
      // Only folders carry over. Old files are left out, so that RemoveOldFiles can tell which of
      // them the new set no longer has.
      if (line.kind == 'd') AddLine('d', line.path);
    }
  } else {
    AddLine('d', folder);
  }
  m_recording = true;
  return 0;
}

void Installation::EntryPlace(const PayloadEntry& entry, std::string& root, std::string& relative) const {
  root = entry.underSkins ? m_plan.skinsFolder : m_plan.installFolder;
  relative = entry.relativePath;
  const std::string& install = m_plan.installFolder;
  // A skins folder inside the install folder is treated as part of it: with "/opt/zarquel" and
  // "/opt/zarquel/Skins", the entry "blue" becomes "Skins/blue" under "/opt/zarquel". OpenFolder
  // then makes and records the skins folder like any other.
  if (entry.underSkins && root.size() > install.size() && root.compare(0, install.size(), install) == 0 &&
      root[install.size()] == '/' && !HasDotParts(root)) {
    relative = root.substr(install.size() + 1) + "/" + relative;
    root = install;
  }
}

// Opens one level at a time from the root, each relative to its parent's descriptor, so "a/b"
// opens the root, then "a", then "b". The root itself may be a link, the levels below may not. The
// descriptors belong to m_folders, so callers must not close them.
uint32_t Installation::OpenFolder(const std::string& root, const std::string& relative, bool create, int& fd) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  if (auto known = m_folders.find(path); known != m_folders.end()) {
    fd = known->second;
    return 0;
  }
  if (relative.empty()) {
    fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FolderError(errno);
  } else {
    const size_t slash = relative.rfind('/');
    int parent = -1;
    if (uint32_t e = OpenFolder(root, slash == std::string::npos ? std::string() : relative.substr(0, slash), create, parent))
      return e;
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    fd = openat(parent, name.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT && create) {
      if (mkdirat(parent, name.c_str(), 0755) == 0) {
        m_createdFolders.push_back(path);
        AddLine('d', path);
        NoteChange();
      } else if (errno != EEXIST) {
        return FolderError(errno);
      }
      fd = openat(parent, name.c_str(), kFlags);
    }
    // A link (or a file) where a folder belongs is never gone through.
    if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? err::AccessDenied : FolderError(errno);
  }
  // Leftovers are cleared only when a folder is first opened. Later calls return from the lookup
  // above, so temporary files staged since then are not swept away.
  m_folders[path] = fd;
  RemoveLeftovers(fd);
  return 0;
}

// Writes the data beside its target under a temporary name and leaves the target alone; SwitchIn
// makes the change. `full` must lie below `root` by its text. On failure the temporary file is
// removed, and `hint` changes only for a full disk.
uint32_t Installation::StageFile(const std::string& root, const std::string& full, const uint8_t* data, size_t size,
                                 uint32_t mode, int64_t seconds, long nanoseconds, std::string& hint, Staged& staged) {
  if (full.size() <= root.size() + 1 || full.compare(0, root.size(), root) != 0 || full[root.size()] != '/')
    return err::AccessDenied;
  const std::string relative = full.substr(root.size() + 1);
  int folder = -1;
  if (uint32_t e = OpenFolder(root, relative == NameOf(relative) ? std::string() : ParentOf(relative), true, folder))
    return e;
  staged = Staged();
  staged.folder = folder;
  staged.name = NameOf(full);
  staged.full = full;
  staged.mode = mode;
  struct stat st{};
  if (fstatat(folder, staged.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return err::AccessDenied;
  const int fd = CreateTemporaryIn(folder, staged.name, staged.temporary);
  if (fd < 0) return err::ErrorFromErrno(errno);
  uint32_t e = WriteAllTo(fd, data, size);
  if (e == err::DiskFull || e == err::HandleDiskFull) hint = "there is enough free disk space";
  // The mode is set explicitly because the file was created with 0600; fchmod is not subject to
  // the umask either.
  if (!e && fchmod(fd, mode) != 0) e = err::ErrorFromErrno(errno);
  if (!e) {
    // The times come after the writing, which would otherwise set the modification time to now.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (futimens(fd, times) != 0) e = err::ErrorFromErrno(errno);
  }
  if (close(fd) != 0 && !e) e = err::ErrorFromErrno(errno);
  if (e) {
    unlinkat(folder, staged.temporary.c_str(), 0);
    return e;
  }
  NoteChange();
  return 0;
}

// Puts a staged file under its real name. An existing file ends up under the temporary name, where
// PutBack can fetch it, and the state becomes kReplaced; with no file there the state becomes
// kNew. The state stays as it was when the switch fails.
uint32_t Installation::SwitchIn(Staged& staged) {
  const char* name = staged.name.c_str();
  struct stat st{};
  if (fstatat(staged.folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return err::AccessDenied;
    // The old file takes the temporary name in the same step.
    if (renameat2(staged.folder, staged.temporary.c_str(), staged.folder, name, RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return err::ErrorFromErrno(errno);
      // A file system without the exchange: the old file steps aside first.
      std::string aside;
      const int fd = CreateTemporaryIn(staged.folder, staged.name, aside);
      if (fd < 0) return err::ErrorFromErrno(errno);
      close(fd);
      if (renameat(staged.folder, name, staged.folder, aside.c_str()) != 0) {
        const int e = errno;
        unlinkat(staged.folder, aside.c_str(), 0);
        return err::ErrorFromErrno(e);
      }
      if (renameat(staged.folder, staged.temporary.c_str(), staged.folder, name) != 0) {
        const int e = errno;
        renameat(staged.folder, aside.c_str(), staged.folder, name);
        return err::ErrorFromErrno(e);
      }
      // From here on the temporary name means the old file, just as after an exchange.
      staged.temporary = aside;
    }
    staged.state = Staged::kReplaced;
  } else {
    if (errno != ENOENT) return err::ErrorFromErrno(errno);
    // NOREPLACE refuses to overwrite a file that has appeared since the look above; the plain
    // rename is used only where the flag is not supported.
    if (renameat2(staged.folder, staged.temporary.c_str(), staged.folder, name, RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return err::ErrorFromErrno(errno);
      if (renameat(staged.folder, staged.temporary.c_str(), staged.folder, name) != 0) return err::ErrorFromErrno(errno);
    }
    staged.state = Staged::kNew;
  }
  NoteChange();
  return 0;
}

void Installation::PutBack(Staged& staged) {
  const char* name = staged.name.c_str();
  if (staged.state == Staged::kReplaced) {
    // The old file comes back over the new one.
    renameat(staged.folder, staged.temporary.c_str(), staged.folder, name);
  } else if (staged.state == Staged::kNew) {
    unlinkat(staged.folder, name, 0);
  } else {
    unlinkat(staged.folder, staged.temporary.c_str(), 0);
  }
  staged.state = Staged::kWritten;
  // Rollback passes over an entry without a temporary name, so nothing is put back twice.
  staged.temporary.clear();
}

// Undoes the run in reverse: files first, then the record, then the folders, because a folder can
// be removed only once it is empty.
void Installation::Rollback() {
  for (auto it = m_staged.rbegin(); it != m_staged.rend(); ++it) {
    if (!it->temporary.empty()) PutBack(*it);
  }
  m_staged.clear();
  if (m_recordTouched) {
    auto root = m_folders.find(m_plan.installFolder);
    // The old record returns with the exact text it had; if there was none, the new one is
    // deleted.
    if (m_hadRecord) WriteRecord(m_oldRecordText);
    else if (root != m_folders.end()) unlinkat(root->second, kRecordName, 0);
    m_recordTouched = false;
  }
  // The folders this run made go again when nothing else lies in them.
  for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it) {
    if (auto known = m_folders.find(*it); known != m_folders.end()) {
      close(known->second);
      m_folders.erase(known);
    }
    auto parent = m_folders.find(ParentOf(*it));
    if (parent != m_folders.end()) unlinkat(parent->second, NameOf(*it).c_str(), AT_REMOVEDIR);
    else rmdir(it->c_str());
  }
  m_createdFolders.clear();
  m_recording = false;
}

// Deletes the files the old record names and the new lines do not. It runs after the switch, when
// m_lines holds the complete new set.
void Installation::RemoveOldFiles() {
  std::set<std::string> now;
  for (const RecordLine& line : m_lines) {
    if (line.kind == 'f') now.insert(line.path);
  }
  for (const RecordLine& line : m_oldLines) {
    if (line.kind != 'f' || now.count(line.path)) continue;
    struct stat st{};
    // Shortcuts, and files the user chose to leave as they were, stay
    // (and stay recorded) when they are there.
    if (IsShortcutLine(line.path) || m_keep.count(line.path)) {
      if (lstat(line.path.c_str(), &st) == 0) AddLine('f', line.path);
      continue;
    }
    std::string root;
    for (const std::string* folder : {&m_plan.installFolder, &m_plan.skinsFolder}) {
      if (!folder->empty() && line.path.size() > folder->size() + 1 &&
          line.path.compare(0, folder->size(), *folder) == 0 && line.path[folder->size()] == '/')
        root = *folder;
    }
    // Not ours to remove: not recorded again either.
    if (root.empty() || HasDotParts(line.path)) continue;
    const std::string relative = line.path.substr(root.size() + 1);
    int folder = -1;
    // Nothing is created here: if the folder is gone or cannot be opened, the file is passed over.
    if (OpenFolder(root, relative == NameOf(relative) ? std::string() : ParentOf(relative), false, folder) != 0)
      continue;
    if (unlinkat(folder, NameOf(relative).c_str(), 0) == 0) NoteChange();
    // A file that cannot be deleted stays, and stays recorded.
    else if (errno != ENOENT && fstatat(folder, NameOf(relative).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      AddLine('f', line.path);
  }
}

void Installation::ClaimUnrecordedFolders() {
  std::set<std::string> recorded;
  for (const RecordLine& line : m_lines) recorded.insert(line.kind + line.path);
  auto inside = [](const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
  };
  // Deepest first, so that a folder holding only claimed folders is claimed too.
  for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) {
    const std::string& path = it->first;
    if (recorded.count("d" + path) || !(inside(path, m_plan.installFolder) || inside(path, m_plan.skinsFolder)))
      continue;
    const int copy = fcntl(it->second, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy < 0 ? nullptr : fdopendir(copy);
    if (!listing) {
      if (copy >= 0) close(copy);
      continue;
    }
    bool ours = true;
    while (dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string full = path + "/" + name;
      if (!recorded.count("f" + full) && !recorded.count("d" + full)) ours = false;
    }
    closedir(listing);
    if (!ours) continue;
    AddLine('d', path);
    recorded.insert("d" + path);
  }
}

// Stages one entry and, on failure, lets the user retry, ignore or abort; a silent run stops at
// the first error. The real file is not touched yet, and undoing the work is left to
// ExtractPayload.
bool Installation::InstallFile(const PayloadEntry& entry, const uint8_t* payload, size_t size,
                               const std::vector<uint8_t>& unpacked) {
  std::string root, relative;
  EntryPlace(entry, root, relative);
  const std::string full = root + "/" + relative;
  for (;;) {
    m_ui.ShowStep(FormatMessage("Installing %s...", {entry.relativePath}));
    std::string hint = "you have permission to write files in this folder";
    std::vector<uint8_t> bytes;
    // An empty vector means the bytes were not kept or the entry has none; both cases go through
    // EntryBytes.
    const bool given = !unpacked.empty() && unpacked.size() == entry.size;
    uint32_t e = given ? 0 : EntryBytes(payload, size, entry, bytes);
    const std::vector<uint8_t>& data = given ? unpacked : bytes;
    if (e) {
      hint = "the setup program is complete and not damaged";
    } else {
      int64_t seconds = 0;
      long nanoseconds = 0;
      UnixTimeFromTicks(entry.fileTime, seconds, nanoseconds);
      Staged staged;
      e = StageFile(root, full, data.data(), data.size(), ModeForPayloadPath(entry.relativePath, entry.underSkins),
                    seconds, nanoseconds, hint, staged);
      if (!e) {
        if (full.find_first_of("\r\n") != std::string::npos) {
          unlinkat(staged.folder, staged.temporary.c_str(), 0);
          m_exitCode = kWriteFault;
          return false;
        }
        m_staged.push_back(std::move(staged));
        AddLine('f', full);
        return true;
      }
    }
    // An editor the user would not let close ends the installation at once.
    if (m_plan.silent || e == err::Cancelled) {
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
        // An ignored file gets no line of its own; m_keep stops RemoveOldFiles from deleting an
        // older copy, and keeps that copy recorded if the old record named it.
        m_keep.insert(full);
        return true;
      case FileErrorChoice::kAbort:
        m_exitCode = e;
        return false;
    }
  }
}

// Runs in a fixed order: check the payload, prepare the folder, stage every file, write a record
// of old and new files, switch the files in, delete what was replaced, write the final record.
// Until the switch is complete, each failure goes back through Rollback.
bool Installation::ExtractPayload(const uint8_t* payload, size_t size) {
  std::vector<PayloadEntry> entries;
  std::vector<std::vector<uint8_t>> unpacked;
  std::string message;
  // The check unpacks every file: what it unpacked is written as it is
  // rather than unpacked a second time, within a bound on the memory held.
  if (!UnpackWholePayload(payload, size, entries, unpacked, kKeptUnpackedBytes, message)) {
    m_exitCode = err::InvalidData;
    Rollback();
    if (!m_plan.silent) m_ui.ShowError(DamagedSetupMessage(message));
    return false;
  }
  if (!m_recording) {
    if (uint32_t e = PrepareInstallFolder()) {
      m_exitCode = e;
      return false;
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const PayloadEntry& entry = entries[i];
    if (entry.underSkins && m_plan.skinsFolder.empty()) {
      // Swapping with an empty vector frees the memory at once; clear would keep the capacity.
      std::vector<uint8_t>().swap(unpacked[i]);
      continue;
    }
    if (entry.underSkins) {
      std::string root, relative;
      EntryPlace(entry, root, relative);
      // A skins folder outside the install folder is not made by OpenFolder, which opens a root
      // but does not create it. Folders made here are noted for Rollback as well as for the
      // record.
      if (root == m_plan.skinsFolder && !m_folders.count(root)) {
        std::vector<std::string> created;
        const uint32_t e = CreateParentFolders(root, &created);
        for (const std::string& folder : created) {
          m_createdFolders.push_back(folder);
          AddLine('d', folder);
        }
        if (e) {
          m_exitCode = e;
          Rollback();
          return false;
        }
      }
    }
    if (!InstallFile(entry, payload, size, unpacked[i])) {
      Rollback();
      return false;
    }
    std::vector<uint8_t>().swap(unpacked[i]);
  }
  // Until the switch is over the record names the old files and the new.
  std::vector<RecordLine> both = m_oldLines;
  // The views point into m_oldLines, which must not change while this set is in use.
  std::set<std::pair<char, std::string_view>> old;
  for (const RecordLine& line : m_oldLines) old.emplace(line.kind, line.path);
  for (const RecordLine& line : m_lines) {
    if (!old.count({line.kind, line.path})) both.push_back(line);
  }
  if (!WriteRecord(RecordText(both))) {
    m_exitCode = kWriteFault;
    Rollback();
    return false;
  }
  // The switch starts only after all files are staged, so a full disk or a damaged entry shows up
  // before an installed file changes.
  for (Staged& staged : m_staged) {
    uint32_t e = 0;
    if (staged.mode == 0555 && !MakeSureNotRunning(staged.full)) e = err::Cancelled;
    if (!e) e = SwitchIn(staged);
    if (e) {
      m_exitCode = e;
      if (!m_plan.silent && e != err::Cancelled)
        m_ui.ShowError(FormatMessage("Unable to install file '%s' (err=%d).", {staged.full, std::to_string(e)}));
      Rollback();
      return false;
    }
  }
  // The new set is in place: the old files it replaced, and those it no
  // longer has, go.
  for (Staged& staged : m_staged) {
    // If a replaced file cannot be deleted, it keeps its temporary name and RemoveLeftovers tries
    // again the next time its folder is opened.
    if (staged.state == Staged::kReplaced && unlinkat(staged.folder, staged.temporary.c_str(), 0) == 0) NoteChange();
  }
  // From here Rollback has no file or folder left to undo: the new set stays.
  m_staged.clear();
  m_createdFolders.clear();
  RemoveOldFiles();
  ClaimUnrecordedFolders();
  // A failure here is not rolled back, since old files are already gone. The record on disk is
  // then still the joint one, which names the new files as well.
  if (!WriteRecord(RecordText(m_lines))) {
    m_exitCode = kWriteFault;
    return false;
  }
  m_oldLines = m_lines;
  return true;
}

// Stages and switches in a single file, outside the undo list: once this succeeds, Rollback does
// not bring the old file back. Recording the file is the caller's task.
uint32_t Installation::WriteOneFile(const std::string& root, const std::string& full, const uint8_t* data, size_t size,
                                    uint32_t mode, int64_t seconds, long nanoseconds, std::string& hint) {
  Staged staged;
  if (uint32_t e = StageFile(root, full, data, size, mode, seconds, nanoseconds, hint, staged)) return e;
  uint32_t e = 0;
  if (mode == 0555 && !MakeSureNotRunning(full)) e = err::Cancelled;
  if (!e) e = SwitchIn(staged);
  if (e) {
    unlinkat(staged.folder, staged.temporary.c_str(), 0);
    return e;
  }
  if (staged.state == Staged::kReplaced && unlinkat(staged.folder, staged.temporary.c_str(), 0) == 0) NoteChange();
  return 0;
}

// The line is recorded before the file is written, so an interruption in between leaves a line
// without a file rather than a file nobody removes.
bool Installation::WriteShortcut(const std::string& path, const std::string& text) {
  if (!AppendLogLine('f', path)) return false;
  std::string hint;
  // Desktops start an entry on the desktop only when it is executable.
  const bool written = CreateParentFolders(ParentOf(path), nullptr) == 0 &&
                       WriteOneFile(ParentOf(path), path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                    0755, time(nullptr), 0, hint) == 0;
  struct stat st{};
  // The record names the entry only while there is one.
  if (!written && lstat(path.c_str(), &st) != 0) {
    std::erase_if(m_lines, [&](const RecordLine& line) { return line.kind == 'f' && line.path == path; });
    WriteRecord(RecordText(m_lines));
  }
  return written;
}

// Expects the files and the open record that ExtractPayload leaves behind. Errors collect in
// m_exitCode: a failure to write the uninstaller ends it at once, while a missing shortcut is
// reported only at the end.
bool Installation::FinishInstall() {
  m_ui.ShowStep("Creating shortcut...");
  const std::string program = m_plan.installFolder + "/" + kProgramName;
  // Without uninstaller bytes this step is left out and the rest goes on.
  if (m_plan.uninstallerBytes && m_plan.uninstallerSize) {
    const std::string uninstaller = m_plan.installFolder + "/" + kUninstallerName;
    std::string hint;
    const uint32_t e = WriteOneFile(m_plan.installFolder, uninstaller, m_plan.uninstallerBytes, m_plan.uninstallerSize,
                                    0555, time(nullptr), 0, hint);
    if (e || !AppendLogLine('f', uninstaller)) {
      // A code already set by AppendLogLine is kept.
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
      // The tool builds the MIME database from the packages on disk, so it runs only once the
      // package is written. Whether it succeeds is not checked.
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
    // The negative wait lets the program run on while the installer finishes.
    const pid_t pid = StartProgram({program}, -1);
    if (pid > 0) {
      m_started.push_back(pid);
      m_launched = true;
    }
  }
  if (m_exitCode != 0) return false;
  if (!failed.empty()) {
    if (!m_plan.silent) m_ui.ShowInformation(FormatMessage("Unable to create shortcut to %s", {failed.front()}));
    // Any shortcut failure ends with this one code, and the message names only the first path that
    // failed.
    m_exitCode = err::AccessDenied;
    return false;
  }
  // The argument brings its own trailing space: with a desktop shortcut the text reads "Start menu
  // and to your desktop has been created", without one "Start menu has been created".
  if (!m_launched && !m_plan.updateMode && !m_plan.silent)
    m_ui.ShowInformation(FormatMessage("Installation Complete!\n\nA shortcut to the Start menu %shas been created.",
                                       {m_desktopMade ? "and to your desktop " : ""}));
  return true;
}

// Removes only what the record names and the plan allows; other lines go to `leftAlone`. If the
// record cannot be read or the program does not end, nothing is deleted and the report names the
// path at fault.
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
  // The program undoes its own registration, so it has to run before its file is deleted.
  if (!plan.asRoot && access(program.c_str(), X_OK) == 0) StartProgram({program, "/uninstall"}, plan.registerWaitMs);
  const std::vector<std::string> shortcuts = ShortcutFiles(plan);
  std::vector<std::string> folders;
  for (const RecordLine& line : lines) {
    const bool allowed = IsRoot(line.path, plan) ||
                         std::find(shortcuts.begin(), shortcuts.end(), line.path) != shortcuts.end();
    if (line.kind == 'd') {
      // Unlike files, a folder may also be the install or skins folder itself, which is why
      // equality is allowed here.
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
    // A file already gone is neither counted nor reported as a failure.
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
